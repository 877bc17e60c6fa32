// The teachers' "Prise de présence" under each OLDBULPROF: inside the
// grade-entry workspace of generations 1 to 3 (the first for other values),
// opened for the teacher when needed, and alone in the dock with the
// competence workspace (4); docked inside, the wall follows the workspace's
// tree.

#include "app/DockageEspaceProfesseur.h"

#include "absences/AbsencesSchema.h"
#include "absences/ui/Frm_PresenceEleve.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/Frm_BulletinProfesseur3.h"
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

using namespace espacefixture;

// Checks where the attendance window ends up when a teacher presses its button, and that it then
// works with the workspace around it. Session opens a fresh main window with a chosen OLDBULPROF,
// Declenche presses a command of the module bar, and Presence and HoteDe report what is docked and
// in which workspace. The first test goes through the settings one by one; the second stays in
// generation 1 and follows the tree, the wall of pupils and the return from the grade sheet.
// GlobalParams, the clock, the docking hook and the commands are process-wide, so the destructor
// puts them back.
enum class Hote { Generation1, Generation2, Generation3, Seule };

class PresenceEspace : public ::testing::Test
{
protected:
    PresenceEspace()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterAbsencesSchema();
        Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeEspace + 1, 2, 11, 10, 30, 0));
        // env is a pointer so that it can be created here, after the schemas are registered; as a
        // plain member it would be built before this body runs. The school is then written into
        // it.
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
        InstallPresence();
        InstallDockageEspaceProfesseur();
    }
    ~PresenceEspace() override
    {
        // The window goes first, while the docking hook, its commands and its settings are still
        // in place.
        main.reset();
        DockageEspaceProfesseur() = nullptr;
        UnregisterModuleCommand(QStringLiteral("btnPriseDePresence"));
        UnregisterModuleCommand(QStringLiteral("btnPriseDePresenceProf"));
        UnregisterEspaceProfesseurCommands();
        GlobalParams = reglages;
        Clock::Reset();
    }

    // The teacher's session on his own tab; the settings are read at login,
    // the test's come after.
    void Session(int generation)
    {
        // Closes the previous session before the next one opens; assignment alone would build the
        // new window while the old one still exists.
        main.reset();
        main = OuvreSessionProfesseur(QStringLiteral("PRESPROF"), fixture.profA, QStringLiteral("Prof"),
                                      QSize(1600, 900));
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = generation;
        // Both are set explicitly so that the result does not depend on the values read at login.
        GlobalParams.BUL_GROUPE = false;
        GlobalParams.ALLELV_PRF = false;
        AfficheOngletModule(*main, kModuleProfesseur);
    }

    void Declenche(const char *commande)
    {
        QAction *a = main->barModule->findChild<QAction *>(QLatin1String(commande));
        ASSERT_NE(a, nullptr) << commande;
        a->trigger();
        // Lets events posted by the command run before the caller looks at the dock.
        QCoreApplication::processEvents();
    }

    // The presence window wherever it is docked, and the workspace holding it.
    TFrmPresence *Presence(QWidget **hote = nullptr) const
    {
        // Looks in the dock itself first, then one level down in either kind of workspace. hote
        // stays null when the window is docked alone or when the workspace holds nothing. The
        // result is null if whatever is found is not a TFrmPresence.
        QWidget *docke = main->DockedForm();
        if (hote)
            *hote = nullptr;
        if (auto *f = qobject_cast<TFrmPresence *>(docke))
            return f;
        QWidget *interieur = nullptr;
        if (auto *e = qobject_cast<TEspaceProfesseur *>(docke))
            interieur = e->DockedWindow();
        else if (auto *e3 = qobject_cast<TFrmBulletinProfesseur3 *>(docke))
            interieur = e3->DockedWindow();
        if (hote && interieur)
            *hote = docke;
        return qobject_cast<TFrmPresence *>(interieur);
    }

    static Hote HoteDe(QWidget *docke)
    {
        if (qobject_cast<TFrmBulletinProfesseurOld *>(docke))
            return Hote::Generation1;
        if (qobject_cast<TFrmBulletinProfesseur *>(docke))
            return Hote::Generation2;
        if (qobject_cast<TFrmBulletinProfesseur3 *>(docke))
            return Hote::Generation3;
        // Also the answer for a null or unexpected window, so the test separately compares the
        // docked form with the presence window.
        return Hote::Seule;
    }

    static QTreeWidgetItem *NoeudEleve(QTreeWidget *arbre, int eleveId)
    {
        // NodeEleve gives null for nodes that carry no pupil, such as classes; the first node with
        // the id wins.
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId)
                return *it;
        return nullptr;
    }

    TQuioGlobalParams reglages = GlobalParams;
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
};

} // namespace

TEST_F(PresenceEspace, TheTeachersPresenceDocksAsOldbulprofSays)
{
    // 0 and 7 lie on either side of the range 1 to 4 and must both give the first generation.
    const struct
    {
        int oldbulprof;
        Hote hote;
    } cas[] = {{1, Hote::Generation1}, {0, Hote::Generation1}, {7, Hote::Generation1},
               {2, Hote::Generation2}, {3, Hote::Generation3}, {4, Hote::Seule}};
    ScriptedMessageResponder boites;
    for (const auto &c : cas) {
        SCOPED_TRACE("OLDBULPROF " + std::to_string(c.oldbulprof));
        Session(c.oldbulprof);
        Declenche("btnPriseDePresenceProf");
        QWidget *hote = nullptr;
        TFrmPresence *f = Presence(&hote);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(HoteDe(main->DockedForm()), c.hote);
        if (c.hote == Hote::Seule) {
            EXPECT_EQ(hote, nullptr);
            EXPECT_EQ(main->DockedForm(), f);
        } else {
            ASSERT_NE(hote, nullptr);
            // Each of the two workspace classes has its own PanRight, so the expected generation
            // picks the cast: TEspaceProfesseur serves generations 1 and 2.
            QWidget *panneau = c.hote == Hote::Generation3
                                   ? static_cast<TFrmBulletinProfesseur3 *>(hote)->PanRight
                                   : static_cast<TEspaceProfesseur *>(hote)->PanRight;
            EXPECT_EQ(f->parentWidget(), panneau);
            EXPECT_TRUE(f->isVisible());
        }
        ASSERT_NE(f->Professeur(), nullptr);
        EXPECT_EQ(f->Professeur()->Id, fixture.profA);

        // Pressed again: the same window, nothing docked twice.
        const QPointer<TFrmPresence> premier = f;
        Declenche("btnPriseDePresenceProf");
        // premier becomes null if the first window is destroyed, so a replacement fails here even
        // if it were created at the same address.
        EXPECT_EQ(Presence(), premier.data());
    }
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(PresenceEspace, InsideTheOpenWorkspaceTheWallFollowsItsTree)
{
    ScriptedMessageResponder boites;
    Session(1);
    Declenche("btnBulletinScolaireProfesseur");
    const QPointer<TEspaceProfesseur> espace = qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    ASSERT_NE(espace, nullptr);
    Declenche("btnPriseDePresenceProf");
    // The tracked pointer shows that the second command did not destroy and rebuild the workspace.
    ASSERT_FALSE(espace.isNull());
    ASSERT_EQ(main->DockedForm(), espace.data()) << "the workspace already open holds it";
    TFrmPresence *f = Presence();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(espace->DockedWindow(), f);
    EXPECT_EQ(espace->pileDroite->currentWidget(), espace->PanRight);

    // The workspace's class node: its pupils' photos.
    QTreeWidgetItem *eleve = NoeudEleve(espace->TreeNT1, fixture.elevesA.at(0));
    ASSERT_NE(eleve, nullptr);
    QTreeWidgetItem *classe = eleve->parent();
    espace->TreeNT1->setCurrentItem(classe);
    // Setting the current item from code is not a click, so the click handler is called directly.
    espace->TreeNT1Click();
    QCoreApplication::processEvents();
    QList<int> attendus;
    // The expected ids come from the tree itself, leaving out child nodes without a pupil. The
    // list must not be empty, or two empty lists would pass as equal.
    for (int i = 0; i < classe->childCount(); ++i)
        if (TEleve *e = NodeEleve(classe->child(i)))
            attendus << e->ELEVE_ID;
    ASSERT_FALSE(attendus.isEmpty());
    QList<int> montres;
    for (TEleve *e : f->ElevesAffiches())
        montres << e->ELEVE_ID;
    // Both lists are sorted because only the set of pupils matters here, not their order on the
    // wall.
    std::sort(attendus.begin(), attendus.end());
    std::sort(montres.begin(), montres.end());
    EXPECT_EQ(montres, attendus);
    EXPECT_EQ(f->Cadres().size(), attendus.size());

    // Back to the grades, then the button again: the wall comes forward.
    espace->ShowGradeSheet();
    // Without this check the last comparison would prove nothing, as the wall might never have
    // left the front.
    ASSERT_NE(espace->pileDroite->currentWidget(), espace->PanRight);
    Declenche("btnPriseDePresenceProf");
    EXPECT_EQ(Presence(), f);
    EXPECT_EQ(espace->pileDroite->currentWidget(), espace->PanRight);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// "Gestion des Grilles" docked while the "Debug" menu shows, and the annex
// check opened from its menu entry: its lists, its refusals and its prints.

#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "pedagogy/tests/FixtureAnnexes.h"
#include "pedagogy/ui/Frm_GestionGrille.h"
#include "pedagogy/ui/Frm_VerificationAnnexe.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/Frm_Preview_Bul.h"
#include "shell/Frm_Main.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolBar>
#include <QTreeWidget>

namespace {

// Opens two windows through commands registered with the main window and checks what they show.
// Each test adds its data first and only then calls OuvreSession, which builds the main window.
// The first test docks the grid browser and follows the tree selection into the detail page. The
// second drives the annex dialog from a modal handler and records the report card previews through
// TForm2's display hook. The destructor undoes the hook and both registrations, which would
// otherwise outlast the test.
class FenetresGrillesAnnexes : public AnnexesDb
{
protected:
    FenetresGrillesAnnexes()
    {
        RegisterGestionGrilleCommand();
        RegisterVerificationAnnexeCommand();
    }
    ~FenetresGrillesAnnexes() override
    {
        // The main window goes first, while the commands it was built with are still registered.
        main.reset();
        // The annex test's hook refers to a list local to that test, so it must not stay set for
        // the next one.
        TForm2::CrochetAffichage() = nullptr;
        UnregisterModuleCommand(QStringLiteral("SpeedButton8"));
        UnregisterMenuCommand(QStringLiteral("VerificationAnnexes1"));
    }

    // Sets one bit for each of the two modules: indexes 1 and 3, for example, would give 2 | 8 =
    // 10. A module of 0 starts on "Etablissement", any other value on "Bulletins".
    void OuvreSession(int module)
    {
        const int etablissement = ModuleIndex(QStringLiteral("Etablissement"));
        const int bulletins = ModuleIndex(QStringLiteral("Bulletins"));
        main = OuvreSessionPrincipale(QStringLiteral("SECRET"), (1 << etablissement) | (1 << bulletins),
                                      ModuleIndex(QLatin1String(module == 0 ? "Etablissement" : "Bulletins")),
                                      QSize(1200, 800));
    }

    // Searches the module bar as it is at the time of the call and gives null when the command is
    // not there. Needs an open session.
    QAction *Commande(const char *nom) const
    {
        return main->barModule->findChild<QAction *>(QLatin1String(nom));
    }

    std::unique_ptr<TFrmMain> main;
};

TEST_F(FenetresGrillesAnnexes, TheGridBrowserShowsTheChosenGridOnly)
{
    // Both codes belong to year 4 with "P", so the two grids must land under one year node. The
    // last argument is the code expected in the tree's second column.
    AddClassCode(QStringLiteral("1 D2 4 P"), QStringLiteral("4PA"), 1, 4, QStringLiteral("1234"));
    AddClassCode(QStringLiteral("1 DQ 4 P"), QStringLiteral("4PZ"), 1, 4, QStringLiteral("4321"));
    // Each grid gets one pupil with a study in its matching class.
    for (const char *g : {"4PA", "4PZ"}) {
        Etude e;
        e.classe = QLatin1String(g) == QLatin1String("4PA") ? QStringLiteral("1 D2 4 P")
                                                            : QStringLiteral("1 DQ 4 P");
        e.grille = QLatin1String(g);
        AddStudy(AddPupil(QStringLiteral("Grille"), e.grille), e);
    }
    OuvreSession(0);
    // The ordinary grid-code window only while the "Debug" menu is hidden.
    EXPECT_EQ(Commande("SpeedButton8"), nullptr);
    main->mnuDebug->menuAction()->setVisible(true);
    // Leaving the module and coming back lets the bar take in the menu's new state before the
    // command is looked for again.
    AfficheOngletModule(*main, ModuleIndex(QStringLiteral("Bulletins")));
    AfficheOngletModule(*main, ModuleIndex(QStringLiteral("Etablissement")));
    QAction *commande = Commande("SpeedButton8");
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    auto *f = qobject_cast<TFrmGestionGrille *>(main->DockedForm());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Notebook->currentWidget(), f->PageVide);

    // The year is found by its label, since its position depends on the other years in the tree.
    QTreeWidgetItem *annee = nullptr;
    for (int i = 0; i < f->tvGrille->topLevelItemCount(); ++i)
        if (f->tvGrille->topLevelItem(i)->text(0) == QStringLiteral("4e année professionnelle"))
            annee = f->tvGrille->topLevelItem(i);
    ASSERT_NE(annee, nullptr);
    ASSERT_EQ(annee->childCount(), 2);
    EXPECT_EQ(annee->child(0)->text(0), QStringLiteral("4PA"));
    // The tree puts eight spaces before the code; the detail field checked further down holds it
    // bare.
    EXPECT_EQ(annee->child(1)->text(1), QStringLiteral("        4321"));

    // A year node chooses nothing.
    f->tvGrille->setCurrentItem(annee);
    EXPECT_EQ(f->GrilleCourante(), nullptr);
    EXPECT_EQ(f->Notebook->currentWidget(), f->PageVide);

    f->tvGrille->setCurrentItem(annee->child(1));
    ASSERT_NE(f->GrilleCourante(), nullptr);
    EXPECT_EQ(f->Notebook->currentWidget(), f->EnseignementOrdinaire);
    // Choosing a grid turns its year node bold.
    EXPECT_TRUE(annee->font(0).bold());
    EXPECT_EQ(f->edtCodeGrille->text(), QStringLiteral("4PZ"));
    EXPECT_EQ(f->edtLibelleOfficiel->text(), QStringLiteral("Libellé 4PZ"));
    EXPECT_EQ(f->edtCodeOBG->text(), QStringLiteral("4321"));
    EXPECT_EQ(f->cmbAnFoFi->currentIndex(), f->cmbAnFoFi->findText(QStringLiteral("1 DQ 4 P")));

    // Back on a year node: the detail stays.
    f->tvGrille->setCurrentItem(f->tvGrille->topLevelItem(0));
    EXPECT_EQ(f->edtCodeGrille->text(), QStringLiteral("4PZ"));
    EXPECT_EQ(f->Notebook->currentWidget(), f->EnseignementOrdinaire);
}

TEST_F(FenetresGrillesAnnexes, TheAnnexCheckRefusesWithoutChoiceAndPrintsForTheHolderOrThePupil)
{
    int titulaire = 0;
    {
        // Only the pupil's id is kept from this loaded school; the dialog works on the data of the
        // session opened afterwards.
        auto ecole = Load();
        titulaire = ClassesSecondaire(*ecole).constLast()->GetEleve(0)->ELEVE_ID;
    }
    // Written before the session opens, so that the session's data can include it.
    SetAttestation(titulaire, kAnnexe5);
    OuvreSession(1);
    QAction *menu = main->mnuEleves->findChild<QAction *>(QStringLiteral("VerificationAnnexes1"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->text(), QStringLiteral("Verification Annexes"));

    QList<int> sessions;
    // Called when a preview would be shown; notes the session of the report card that owns it. A
    // preview with another parent adds -1, which makes the final comparison fail.
    TForm2::CrochetAffichage() = [&](TForm2 &apercu) {
        auto *bulletin = qobject_cast<TFrmBulletinEleve *>(apercu.parentWidget());
        sessions << (bulletin ? bulletin->SessionCourante : -1);
        return 0;
    };
    bool vue = false;
    // The dialog is modal, so its handler must be set before the menu entry is triggered. Other
    // dialogs are rejected, and vue proves that the expected one came up.
    ScopedModalHandler reponse([&](QDialog &d) {
        auto *f = qobject_cast<TFrmVerificationAnnexe *>(&d);
        if (!f)
            return int(QDialog::Rejected);
        vue = true;
        EXPECT_EQ(f->windowTitle(), QStringLiteral("Ecran de vérificaiton des annexes"));
        EXPECT_EQ(f->lvAnnexes->topLevelItemCount(), 7);
        EXPECT_EQ(f->cmbSession->currentText(), QStringLiteral("1re session"));
        // Entry 0 is the empty choice, so more than one entry means at least one pupil.
        EXPECT_GT(f->cmbEleve->count(), 1);
        EXPECT_TRUE(f->cmbEleve->itemText(0).isEmpty());
        for (int i = 1; i < f->cmbEleve->count(); ++i) {
            // The combo box stores each pupil as a void pointer, so the cast back must name the
            // same type.
            auto *e = static_cast<TEleve *>(f->cmbEleve->itemData(i).value<void *>());
            EXPECT_TRUE(e && !e->IsClasseDASPA()) << f->cmbEleve->itemText(i).toStdString();
        }
        // Finds an annex by its number, null if absent. The cast on the last return gives both
        // returns one type, which the lambda's deduced return type requires.
        auto ligne = [f](const QString &numero) {
            for (int i = 0; i < f->lvAnnexes->topLevelItemCount(); ++i)
                if (f->lvAnnexes->topLevelItem(i)->text(0) == numero)
                    return f->lvAnnexes->topLevelItem(i);
            return static_cast<QTreeWidgetItem *>(nullptr);
        };

        // One answer for each of the three refusals; the two prints that follow must ask nothing,
        // so the count stays at 3.
        ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok});
        f->Button1->click(); // no annex chosen
        f->lvAnnexes->setCurrentItem(ligne(QStringLiteral("OA")));
        f->Button1->click(); // a fixed annex finds nobody
        f->lvAnnexes->setCurrentItem(ligne(QStringLiteral("12")));
        f->Button1->click(); // nobody holds that attestation
        EXPECT_TRUE(sessions.isEmpty());
        EXPECT_EQ(boites.Shown().size(), 3);
        for (int i = 0; i < boites.Shown().size(); ++i)
            EXPECT_EQ(boites.Shown()[i].text, i == 0 ? kAnnexeNonChoisie : kAnnexeSansEleve);

        // The holder, found on the second session.
        f->cmbSession->setCurrentIndex(1);
        f->lvAnnexes->setCurrentItem(ligne(QStringLiteral("05")));
        f->Button1->click();
        // A fixed annex for a chosen pupil.
        f->cmbSession->setCurrentIndex(0);
        f->cmbEleve->setCurrentIndex(1);
        f->lvAnnexes->setCurrentItem(ligne(QStringLiteral("Cefa3")));
        f->Button1->click();
        EXPECT_EQ(boites.Shown().size(), 3);
        return int(QDialog::Accepted);
    });
    menu->trigger();
    EXPECT_TRUE(vue);
    // Exactly two previews, in order: the holder's in session 2, then the chosen pupil's in
    // session 1.
    EXPECT_EQ(sessions, (QList<int>{2, 1}));
}

} // namespace

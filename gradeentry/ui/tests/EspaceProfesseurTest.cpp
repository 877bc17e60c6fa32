// The teacher workspace docked from the "Bulletins" tab ("Bulletin
// Professeur", "Créer un carnet de notes professeur") and from the teachers'
// tab ("Bulletin Scolaire"), on the fixture school with three teachers of
// report-card subjects.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "gradeentry/ui/PanDisquette.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <memory>

using namespace espacefixture;

namespace espaceprofesseurtest {

// Records the selection messages in the order they arrive.
class TEcouteSelection : public QObject
{
public:
    // Registration lasts as long as the object, so a listener created after a selection hears only
    // what follows it. Tests create it once the window is open and the teacher is chosen.
    TEcouteSelection() { RegisterMessageReceiver(this); }
    ~TEcouteSelection() override { UnregisterMessageReceiver(this); }
    QList<int> Recus;
    // -1 means that no class message has arrived yet, or that the global list was null when one
    // did. An empty list would give 0 instead.
    int ElevesGroupe = -1;

protected:
    void customEvent(QEvent *event) override
    {
        // Only the class and pupil messages are kept. Other events are ignored, so the tests can
        // compare the whole list without being disturbed by unrelated traffic.
        if (event->type() == QEvent::Type(MSG_GROUPE_SELECTIONNE)) {
            Recus << MSG_GROUPE_SELECTIONNE;
            // The count is read while the message is being handled, not afterwards. It therefore
            // proves that the global list was already filled when the class message arrived.
            ElevesGroupe = GlobalVar.ElevesGroupe ? GlobalVar.ElevesGroupe->Count() : -1;
        } else if (event->type() == QEvent::Type(MSG_ELEVE_SELECTIONNE)) {
            Recus << MSG_ELEVE_SELECTIONNE;
        }
    }
};

// Shared setup for the tests below. Each test opens a session with Ouvre or OuvreProfesseur, which
// apply the settings and trigger the command, then drives the returned window directly. The
// returned pointer is borrowed from the main window and must not be used after main.reset().
class EspaceProfesseur : public ::testing::Test
{
protected:
    EspaceProfesseur()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // 10 February of the second calendar year is the default date. Tests about September set
        // the clock again before opening a session, because the content of the tree depends on the
        // date.
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        RegisterEspaceProfesseurCommands();
    }
    ~EspaceProfesseur() override
    {
        // The main window goes first, while the commands, the fixed clock and the data module it
        // was opened with are still in place.
        main.reset();
        UnregisterEspaceProfesseurCommands();
        Clock::Reset();
    }

    // A fatal assertion needs a function returning void, so this cannot be done in the
    // constructor. Failing here also keeps the test body from running, so the tests can index the
    // class lists.
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // The session's settings are read again at login: the test's come after.
    void Reglages(int generation)
    {
        // The class-group and whole-school modes start switched off for each session. A test that
        // wants one sets it after Ouvre, which would overwrite it, and before ChoisitProf, which
        // fills the tree.
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = generation;
        GlobalParams.BUL_GROUPE = false;
        GlobalParams.ALLELV_PRF = false;
        // Copied from the member, so a test must change profVision before it opens the session. A
        // later change has no effect.
        GlobalParams.PROFVISION = profVision;
    }

    TEspaceProfesseur *Commande(const QString &nom)
    {
        // The button is looked up by object name in the module toolbar, so the right module tab
        // must be showing first.
        QAction *commande = main->barModule->findChild<QAction *>(nom);
        EXPECT_NE(commande, nullptr) << nom.toStdString();
        // ASSERT cannot be used in a function that returns a value. The failure is recorded and
        // null is returned, which callers catch with their own ASSERT_NE.
        if (!commande)
            return nullptr;
        commande->trigger();
        // The cast gives null when the docked form is of another type or when nothing is docked,
        // so one null check in the caller covers both cases.
        return qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    }

    TEspaceProfesseur *Ouvre(int generation,
                             const QString &commande = QStringLiteral("btnBulletinProfesseur"))
    {
        const int module = ModuleIndex(QStringLiteral("Bulletins"));
        // The mask has only the bit of the Bulletins module: an index of 3 would give 8. The
        // counter gives each session of a test its own name, ESPACE1, then ESPACE2. The new
        // session is built before the assignment deletes an old one, which is why tests that open
        // several call main.reset() in between.
        main = OuvreSessionPrincipale(QStringLiteral("ESPACE%1").arg(++sessions), 1 << module, module,
                                      QSize(1600, 900));
        Reglages(generation);
        return Commande(commande);
    }

    TEspaceProfesseur *OuvreProfesseur(int generation, int professeurId)
    {
        main = OuvreSessionProfesseur(QStringLiteral("PROF%1").arg(++sessions), professeurId,
                                      QStringLiteral("Prof"), QSize(1600, 900));
        Reglages(generation);
        // The login does not choose a tab here as Ouvre does, so the teachers' tab is brought up
        // before Commande searches the toolbar for its button.
        AfficheOngletModule(*main, kModuleProfesseur);
        return Commande(QStringLiteral("btnBulletinScolaireProfesseur"));
    }

    // Finds the combo line of a teacher by id, or -1 when he is not listed. Callers that expect
    // him to be listed pass the result straight to ChoisitProf.
    static int LigneProf(const TEspaceProfesseur &f, int professeurId)
    {
        for (int i = 1; i < f.cmbProf->count(); ++i) {
            // The items hold untyped pointers and the static cast checks nothing. It is right only
            // as long as the combo stores TProfBulletin pointers.
            auto *p = static_cast<TProfBulletin *>(f.cmbProf->itemData(i).value<void *>());
            if (p && p->Professeur && p->Professeur->Id == professeurId)
                return i;
        }
        return -1;
    }

    // Changing the index from code does not emit the signal Qt reserves for a choice by the user,
    // so the click handler is called explicitly after the index is set.
    static void ChoisitProf(TEspaceProfesseur &f, int ligne)
    {
        f.cmbProf->setCurrentIndex(ligne);
        f.cmbProfClick();
    }

    // Collects the pupil ids of the whole tree, whatever the depth, so it works for subject, class
    // and pupil levels as well as with groups in between. A pupil shown under two nodes is counted
    // twice.
    static QList<int> ElevesArbre(const QTreeWidget *arbre)
    {
        QList<int> ids;
        QList<const QTreeWidgetItem *> pile;
        for (int i = 0; i < arbre->topLevelItemCount(); ++i)
            pile << arbre->topLevelItem(i);
        // Nodes are taken from the front and children added at the back, so the walk goes level by
        // level without recursion.
        while (!pile.isEmpty()) {
            const QTreeWidgetItem *n = pile.takeFirst();
            // NodeEleve gives null for subject, class and group nodes, which are passed over while
            // their children are still visited.
            if (TEleve *e = NodeEleve(n))
                ids << e->ELEVE_ID;
            for (int i = 0; i < n->childCount(); ++i)
                pile << n->child(i);
        }
        // Sorting makes the result independent of the display order. The lists it is compared with
        // must be in ascending order too.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Returns the first node for this pupil from top to bottom, or null. A pupil present under
    // several nodes is always reached through the first one.
    static QTreeWidgetItem *NoeudEleve(QTreeWidget *arbre, int eleveId)
    {
        for (QTreeWidgetItemIterator it(arbre); *it; ++it)
            if (TEleve *e = NodeEleve(*it); e && e->ELEVE_ID == eleveId)
                return *it;
        return nullptr;
    }

    // Stands for a click on a node: the item becomes current, then the handler runs. A null node
    // ends only this helper; the calling test records the failure and goes on.
    static void Clique(TEspaceProfesseur &f, QTreeWidgetItem *noeud)
    {
        ASSERT_NE(noeud, nullptr);
        f.TreeNT1->setCurrentItem(noeud);
        f.TreeNT1Click();
    }

    // Tabs are found by their exact label because their positions differ between generations. A
    // missing label gives -1, which QTabBar ignores, so the current tab would simply stay.
    static int IndexOnglet(const TEspaceProfesseur &f, const QString &texte)
    {
        for (int i = 0; i < f.TabVue->count(); ++i)
            if (f.TabVue->tabText(i) == texte)
                return i;
        return -1;
    }

    static QStringList Onglets(const TEspaceProfesseur &f)
    {
        QStringList l;
        for (int i = 0; i < f.TabVue->count(); ++i)
            l << f.TabVue->tabText(i);
        return l;
    }

    // Members are destroyed in reverse order of declaration, so this snapshot goes last, after the
    // main window, the school and the data module.
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TFrmMain> main;
    int sessions = 0;
    int profVision = 0;
};

// Checks the view of a user who is not a teacher: the whole list with its heading, the tree of one
// teacher, the return to the heading, then the read-only state.
TEST_F(EspaceProfesseur, SecretariatListsEveryActiveTeacherAndLineZeroEmptiesTheTree)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    // Setting OLDBULPROF to 1 must yield the older window class; the test for generation 2 checks
    // the other one.
    EXPECT_NE(qobject_cast<TFrmBulletinProfesseurOld *>(f), nullptr);
    EXPECT_EQ(f->Label1->text(), QStringLiteral("Bulletin Scolaire"));
    ASSERT_GT(f->cmbProf->count(), 2);
    EXPECT_EQ(f->cmbProf->itemText(0), QStringLiteral("   ~   LISTE DES PROFESSEURS   ~"));
    EXPECT_EQ(f->cmbProf->itemData(0).value<void *>(), nullptr);
    EXPECT_TRUE(f->cmbProf->isEnabled());
    EXPECT_EQ(f->cmbProf->currentIndex(), 0);
    EXPECT_EQ(LigneProf(*f, fixture.school.obsoleteTeacherId), -1) << "a retired teacher is not listed";
    const int ligneB = LigneProf(*f, fixture.profB);
    // Strictly above 0 rules out both the heading at 0 and the -1 of a teacher not found.
    ASSERT_GT(ligneB, 0);

    ChoisitProf(*f, ligneB);
    ASSERT_EQ(f->TreeNT1->topLevelItemCount(), 1);
    QTreeWidgetItem *sujet = f->TreeNT1->topLevelItem(0);
    ASSERT_NE(NodeMatiere(sujet), nullptr);
    // Teacher B gives the second subject of the fixture, index 1, and teacher A the first, index
    // 0. Other tests rely on the same pairing.
    EXPECT_EQ(NodeMatiere(sujet)->Id, fixture.school.subjectIds.at(1));
    EXPECT_EQ(ImageEtat(sujet), kImageMatiere);
    ASSERT_EQ(sujet->childCount(), 1);
    EXPECT_NE(NodeClasse(sujet->child(0)), nullptr);
    EXPECT_EQ(ElevesArbre(f->TreeNT1), fixture.elevesB);

    ChoisitProf(*f, 0);
    EXPECT_EQ(f->TreeNT1->topLevelItemCount(), 0);
    EXPECT_EQ(f->ProfCourant, nullptr);

    // A user without the change right gets the grid disabled.
    EXPECT_TRUE(f->grdBulletin->isEnabled());
    // The flag is changed on the school object already in use, and InitModule is run again so that
    // the window takes it into account.
    main->Ecole()->LectureSeule = true;
    f->InitModule(main->Ecole(), 0, false);
    EXPECT_FALSE(f->grdBulletin->isEnabled());
}

TEST_F(EspaceProfesseur, ShiftRightClickOnTheTitleListsEachTeachersSubjectsAndPupils)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    // The line is kept because the listing must leave this teacher selected, with his tree, once
    // it is done.
    const int ligneB = LigneProf(*f, fixture.profB);
    ChoisitProf(*f, ligneB);
    QTest::mouseClick(f->Label1, Qt::RightButton);
    EXPECT_EQ(f->memListing, nullptr) << "a right click without Shift does nothing";
    QTest::mouseClick(f->Label1, Qt::RightButton, Qt::ShiftModifier);
    ASSERT_NE(f->memListing, nullptr);
    EXPECT_EQ(f->memListing->size(), QSize(500, 300));
    const QStringList lignes = f->memListing->toPlainText().split(QLatin1Char('\n'));
    const QString sujetB = f->TreeNT1->topLevelItem(0)->text(0);
    // A line reads teacher, subject and number of pupils, separated by " : ". The expected text is
    // built from the combo and the tree, so it follows the labels they show.
    EXPECT_TRUE(lignes.contains(f->cmbProf->itemText(ligneB) + QStringLiteral(" : ") + sujetB +
                                QStringLiteral(" : ") + QString::number(fixture.elevesB.size())))
        << f->memListing->toPlainText().toStdString();
    // Each comparison adds 0 or 1. Teacher A has pupils in more than one class but one subject, so
    // exactly one line shows that the listing counts by subject and not by class.
    int lignesA = 0;
    for (const QString &l : lignes)
        lignesA += l.startsWith(f->cmbProf->itemText(LigneProf(*f, fixture.profA)) + QStringLiteral(" : "));
    EXPECT_EQ(lignesA, 1);
    EXPECT_EQ(f->cmbProf->currentIndex(), ligneB) << "the chosen teacher comes back";
    EXPECT_EQ(ElevesArbre(f->TreeNT1), fixture.elevesB);
}

// Runs the same login under both generations, then with an id that matches no teacher.
TEST_F(EspaceProfesseur, TeacherSeesOnlyHimselfSelectedAndLocked)
{
    for (int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        TEspaceProfesseur *f = OuvreProfesseur(generation, fixture.profB);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->Generation.Generation, generation);
        // Two lines are the heading and the teacher himself, which is why index 1 is expected
        // next.
        ASSERT_EQ(f->cmbProf->count(), 2);
        EXPECT_EQ(f->cmbProf->currentIndex(), 1);
        EXPECT_FALSE(f->cmbProf->isEnabled());
        EXPECT_TRUE(f->cmbProf->font().bold());
        EXPECT_TRUE(f->ProfesseurUtilisateur);
        EXPECT_EQ(ElevesArbre(f->TreeNT1), fixture.elevesB);

        // "Bulletin Scolaire" again shows the docked workspace, not a new one.
        TEspaceProfesseur *encore = Commande(QStringLiteral("btnBulletinScolaireProfesseur"));
        EXPECT_EQ(encore, f);
        // Still two lines: showing the window again must not add the teacher a second time.
        EXPECT_EQ(f->cmbProf->count(), 2);
        main.reset();
    }

    // A teacher login without a teacher of the year: only line 0, an empty tree.
    TEspaceProfesseur *f = OuvreProfesseur(1, 999999);
    ASSERT_NE(f, nullptr);
    // The id 999999 belongs to no teacher of the fixture, so the heading stays alone. The list is
    // locked all the same, which keeps this user from reaching another teacher.
    EXPECT_EQ(f->cmbProf->count(), 1);
    EXPECT_EQ(f->cmbProf->currentIndex(), 0);
    EXPECT_FALSE(f->cmbProf->isEnabled());
    EXPECT_EQ(f->TreeNT1->topLevelItemCount(), 0);
    EXPECT_EQ(f->ProfCourant, nullptr);
}

TEST_F(EspaceProfesseur, LateSummerTreeHoldsOnlyRetakesAndGenerationOneDropsEmptySubjects)
{
    // The first two rows differ only by the date: on 10 September teacher A sees one retake pupil,
    // on the 15th the full list again. The next two differ only by the generation: teacher B has
    // no retake pupil, so generation 1 drops his subject while generation 2 keeps it with nobody
    // below.
    const struct
    {
        QDate jour;
        int generation;
        int professeur;
        int sujetsAttendus;
        int elevesAttendus; // -1: every pupil of A's subject
    } cas[] = {
        {QDate(kAnneeEspace + 1, 9, 10), 1, fixture.profA, 1, 1},
        {QDate(kAnneeEspace + 1, 9, 15), 1, fixture.profA, 1, -1},
        {QDate(kAnneeEspace + 1, 9, 10), 1, fixture.profB, 0, 0},
        {QDate(kAnneeEspace + 1, 9, 10), 2, fixture.profB, 1, 0},
        {QDate(kAnneeEspace + 1, 9, 10), 2, fixture.profA, 1, 1},
    };
    // The full count is taken in a February session and serves as the reference for the row marked
    // -1.
    int tous = 0;
    {
        TEspaceProfesseur *f = Ouvre(1);
        ASSERT_NE(f, nullptr);
        ChoisitProf(*f, LigneProf(*f, fixture.profA));
        tous = int(ElevesArbre(f->TreeNT1).size());
        // The count must reach at least the two classes together. With 3 and 2 pupils the bound is
        // above 4, so 5 passes and 4 fails.
        EXPECT_GT(tous, int(fixture.elevesA.size() + fixture.elevesB.size()) - 1);
        main.reset();
    }
    for (const auto &c : cas) {
        SCOPED_TRACE(c.jour.toString(Qt::ISODate).toStdString() + " gen " + std::to_string(c.generation));
        // The date is set before the session opens, so the login, the window and the tree all see
        // the same day.
        Clock::SetFixed(TDateTime::FromDate(c.jour));
        TEspaceProfesseur *f = Ouvre(c.generation);
        ASSERT_NE(f, nullptr);
        ChoisitProf(*f, LigneProf(*f, c.professeur));
        EXPECT_EQ(f->TreeNT1->topLevelItemCount(), c.sujetsAttendus);
        const QList<int> eleves = ElevesArbre(f->TreeNT1);
        EXPECT_EQ(int(eleves.size()), c.elevesAttendus < 0 ? tous : c.elevesAttendus);
        if (c.elevesAttendus == 1)
            EXPECT_EQ(eleves, QList<int>{fixture.eleveRattrapage});
        main.reset();
    }
}

TEST_F(EspaceProfesseur, ClassMessageComesBeforeThePupilsAndOnlyWhenTheClassChanges)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profA));
    TEcouteSelection ecoute; // registered last: the last window hears 6040 too

    // The rows depend on their order: each expectation compares a pupil's class with that of the
    // row before. Two pupils of A then two of B give a class message on the first and third rows
    // only.
    const struct
    {
        int eleve;
        QList<int> attendus;
    } cas[] = {
        {fixture.elevesA.at(0), {MSG_GROUPE_SELECTIONNE, MSG_ELEVE_SELECTIONNE}},
        {fixture.elevesA.at(2), {MSG_ELEVE_SELECTIONNE}},
        {fixture.elevesB.at(0), {MSG_GROUPE_SELECTIONNE, MSG_ELEVE_SELECTIONNE}},
        {fixture.elevesB.at(1), {MSG_ELEVE_SELECTIONNE}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.eleve);
        // Emptied before each click so that the comparison covers that click alone.
        ecoute.Recus.clear();
        Clique(*f, NoeudEleve(f->TreeNT1, c.eleve));
        EXPECT_EQ(ecoute.Recus, c.attendus);
        ASSERT_NE(f->EleveCourant, nullptr);
        EXPECT_EQ(f->EleveCourant->ELEVE_ID, c.eleve);
        EXPECT_EQ(f->lblNom->text(), f->EleveCourant->NOM.toUpper());
        EXPECT_FALSE(f->PanInfoRight->isHidden());
        EXPECT_EQ(main->MatiereSelectionneeId(), fixture.school.subjectIds.at(0))
            << "6044 to the main window";
    }
    // The last class message came with the third row, the first pupil of B. The fourth sent none,
    // so the count still describes class B.
    EXPECT_EQ(ecoute.ElevesGroupe, int(fixture.elevesB.size()));

    // A class node sends 6040 alone, with its pupils listed, and clears the pupil.
    ecoute.Recus.clear();
    // The parent of a pupil node is his class node here, since the class-group mode is off.
    QTreeWidgetItem *classeA = NoeudEleve(f->TreeNT1, fixture.elevesA.at(0))->parent();
    Clique(*f, classeA);
    EXPECT_EQ(ecoute.Recus, QList<int>{MSG_GROUPE_SELECTIONNE});
    EXPECT_EQ(ecoute.ElevesGroupe, classeA->childCount());
    EXPECT_EQ(f->EleveCourant, nullptr);
    EXPECT_TRUE(f->lblNom->text().isEmpty());
    EXPECT_EQ(f->NoeudClasseCourant, classeA);
    // The current subject is taken from the parent of the class node, so it stays known although
    // no pupil is selected.
    EXPECT_EQ(f->MatiereCourante, NodeMatiere(classeA->parent()));
}

TEST_F(EspaceProfesseur, ClassGroupModeListsGroupsAndSelectsByGroup)
{
    const QList<QList<int>> groupes = AjouteGroupesEspace(fixture);
    // The sizes matter to the cases below: a second pupil in group 2 shows that no class message
    // is repeated, and the single pupil of group 1 gives a count of 1.
    ASSERT_EQ(groupes[0].size(), 1);
    ASSERT_GE(groupes[1].size(), 2);
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    // Set after Ouvre, which has just reset it to false, and before the choice of teacher, which
    // builds the tree by groups.
    GlobalParams.BUL_GROUPE = true;
    ChoisitProf(*f, LigneProf(*f, fixture.profA));
    // Subject, class code, group, pupils; only the pupils of a group.
    ASSERT_EQ(f->TreeNT1->topLevelItemCount(), 1);
    QTreeWidgetItem *sujet = f->TreeNT1->topLevelItem(0);
    EXPECT_NE(NodeMatiere(sujet), nullptr);
    ASSERT_EQ(sujet->childCount(), 1);
    QTreeWidgetItem *classe = sujet->child(0);
    EXPECT_EQ(classe->text(0), fixture.classeA);
    // In this mode the class level only shows the code and carries no object. Selection therefore
    // relies on the group node below it.
    EXPECT_EQ(NodeData(classe).Type, TTypeNoeud::Aucun);
    ASSERT_EQ(classe->childCount(), 2);
    EXPECT_EQ(classe->child(0)->text(0), QStringLiteral("G1"));
    EXPECT_NE(NodeGroupeClasseProf(classe->child(0)), nullptr);
    // The two groups are joined and sorted to match the order ElevesArbre returns. Pupils of the
    // class who belong to no group must not appear.
    EXPECT_EQ(ElevesArbre(f->TreeNT1), [&] {
        QList<int> tous = groupes[0] + groupes[1];
        std::sort(tous.begin(), tous.end());
        return tous;
    }());

    TEcouteSelection ecoute;
    // Here the class message follows the group: moving within group 2 sends the pupil alone, while
    // moving to group 1 sends both, although the class is the same.
    const struct
    {
        int eleve;
        QList<int> attendus;
        int groupe;
    } cas[] = {
        {groupes[1].at(0), {MSG_GROUPE_SELECTIONNE, MSG_ELEVE_SELECTIONNE}, int(groupes[1].size())},
        {groupes[1].at(1), {MSG_ELEVE_SELECTIONNE}, int(groupes[1].size())},
        {groupes[0].at(0), {MSG_GROUPE_SELECTIONNE, MSG_ELEVE_SELECTIONNE}, 1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.eleve);
        ecoute.Recus.clear();
        Clique(*f, NoeudEleve(f->TreeNT1, c.eleve));
        EXPECT_EQ(ecoute.Recus, c.attendus);
        EXPECT_EQ(ecoute.ElevesGroupe, c.groupe);
        EXPECT_EQ(f->MatiereCourante, NodeMatiere(sujet));
        EXPECT_NE(NodeGroupeClasseProf(f->NoeudClasseCourant), nullptr);
    }
    // The grid is built for the group's pupils.
    EXPECT_EQ(f->Grille->RangeeEleve(f->EleveCourant), TGrilleProfesseur::kPremiereLigne);

    // Generation 2 has no class-group mode.
    main.reset();
    TEspaceProfesseur *g = Ouvre(2);
    ASSERT_NE(g, nullptr);
    // Set again because the second Ouvre cleared it. Without this the test would pass without
    // showing that generation 2 ignores the setting.
    GlobalParams.BUL_GROUPE = true;
    ChoisitProf(*g, LigneProf(*g, fixture.profA));
    ASSERT_EQ(g->TreeNT1->topLevelItemCount(), 1);
    // The subject has class nodes directly below it, more than two of them, where the group mode
    // had a single class code.
    EXPECT_GT(g->TreeNT1->topLevelItem(0)->childCount(), 2);
    EXPECT_NE(NodeClasse(g->TreeNT1->topLevelItem(0)->child(0)), nullptr);
}

TEST_F(EspaceProfesseur, DockedFollowerWindowHearsTheTreeButTheGridStays)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profA));
    QTreeWidgetItem *premier = NoeudEleve(f->TreeNT1, fixture.elevesA.at(0));
    // Selecting the class builds its grid. The row count taken next is the reference for showing
    // that the grid is left alone while a window is docked.
    Clique(*f, premier->parent());
    const int rangees = f->grdBulletin->rowCount();

    // The factory gives the widget the same object name as the one passed to DockForm, as a real
    // window would have.
    auto fabrique = [](QWidget *parent) {
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("FrmPresence"));
        return w;
    };
    // The result tells whether a window was docked by this call: true the first time, false when
    // one of that name is already there.
    EXPECT_TRUE(f->DockForm(fabrique, QStringLiteral("FrmPresence"), false));
    EXPECT_FALSE(f->DockForm(fabrique, QStringLiteral("FrmPresence"), false)) << "already docked";
    ASSERT_NE(f->DockedWindow(), nullptr);
    EXPECT_EQ(f->DockedWindow()->parentWidget(), f->PanRight);
    EXPECT_EQ(f->pileDroite->currentWidget(), f->PanRight);

    TEcouteSelection ecoute;
    Clique(*f, NoeudEleve(f->TreeNT1, fixture.elevesB.at(0)));
    EXPECT_EQ(ecoute.Recus, (QList<int>{MSG_GROUPE_SELECTIONNE, MSG_ELEVE_SELECTIONNE}));
    EXPECT_EQ(f->pileDroite->currentWidget(), f->PanRight) << "the docked window stays in front";
    EXPECT_EQ(f->grdBulletin->rowCount(), rangees) << "no rebuild for the other class";

    // A QPointer becomes null when its object is destroyed, so the check after closing proves that
    // the window was deleted before the call returned, not merely hidden.
    QPointer<QWidget> docke = f->DockedWindow();
    f->CloseDockedForm();
    EXPECT_TRUE(docke.isNull());
    EXPECT_EQ(f->pileDroite->currentWidget(), f->PanCoteDroit);
    QTreeWidgetItem *noeudB = NoeudEleve(f->TreeNT1, fixture.elevesB.at(0));
    // Rows follow the order of the pupils under the class node: the third child, index 2, is
    // expected at kPremiereLigne + 2.
    EXPECT_EQ(f->Grille->RangeeEleve(f->EleveCourant),
              TGrilleProfesseur::kPremiereLigne + noeudB->parent()->indexOfChild(noeudB))
        << "closing replays the selection: the grid shows the pupil's class";
}

TEST_F(EspaceProfesseur, InfoButtonFoldsThePupilPanel)
{
    for (int generation : {1, 2}) {
        SCOPED_TRACE(generation);
        TEspaceProfesseur *f = Ouvre(generation);
        ASSERT_NE(f, nullptr);
        // Generation 1 folds the panel in height and generation 2 in width, so one test measures
        // whichever dimension changes.
        const bool flottant = generation == 1;
        auto taille = [&] { return flottant ? f->PanInfoRight->height() : f->PanInfoRight->width(); };
        EXPECT_EQ(taille(), flottant ? 207 : 128);
        EXPECT_EQ(f->btnInfo->text(), flottant ? QStringLiteral("6") : QStringLiteral("4"));
        f->btnInfoClick();
        EXPECT_EQ(f->btnInfo->text(), flottant ? QStringLiteral("5") : QStringLiteral("3"));
        // For generation 1 only an upper limit is checked, while generation 2 must fold to exactly
        // 20 pixels.
        if (flottant)
            EXPECT_LT(taille(), 60);
        else
            EXPECT_EQ(taille(), 20);
        f->btnInfoClick();
        EXPECT_EQ(taille(), flottant ? 207 : 128);
        main.reset();
    }
}

TEST_F(EspaceProfesseur, WholeSchoolTabWhenTheTeachersTreeIsEmpty)
{
    // On this date teacher B's tree is empty under generation 1, which is the condition for moving
    // to the whole-school tab.
    Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 9, 10)));
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    // Like the group mode, this must come after Ouvre and before the teacher is chosen.
    GlobalParams.ALLELV_PRF = true;
    ASSERT_NE(f->TabListe, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profB)); // no retake pupil: empty
    EXPECT_EQ(f->TreeNT1->topLevelItemCount(), 0);
    EXPECT_EQ(f->TabListe->currentIndex(), 1);
    EXPECT_FALSE(f->TreeFullEcole->isHidden());
    EXPECT_TRUE(f->TreeNT1->isHidden());

    // The school's pupils of the teacher's cycle.
    const bool fondamental = f->ProfCourant->Professeur->FLG_FONDAMENTAL;
    QTreeWidgetItem *noeud = nullptr;
    int eleves = 0;
    for (QTreeWidgetItemIterator it(f->TreeFullEcole); *it; ++it)
        if (TEleve *e = NodeEleve(*it)) {
            // Pupils are counted while each one is checked against the teacher's cycle. The first
            // node found is kept for the click below.
            ++eleves;
            EXPECT_EQ(e->IsClasseFondamental(), fondamental) << e->ELEVE_ID;
            if (!noeud)
                noeud = *it;
        }
    ASSERT_NE(noeud, nullptr);
    EXPECT_GT(eleves, 2);
    TEcouteSelection ecoute;
    f->TreeFullEcole->setCurrentItem(noeud);
    f->TreeFullEcoleClick();
    // A pupil chosen in the whole-school tree sends no class message, unlike the first pupil of a
    // class in the teacher's tree.
    EXPECT_EQ(ecoute.Recus, QList<int>{MSG_ELEVE_SELECTIONNE});
    EXPECT_EQ(f->EleveCourant, NodeEleve(noeud));
    EXPECT_EQ(f->lblNom->text(), NodeEleve(noeud)->NOM.toUpper());

    // Changing the tab is enough to swap the two trees; no handler is called by hand here.
    f->TabListe->setCurrentIndex(0);
    EXPECT_TRUE(f->TreeFullEcole->isHidden());
    EXPECT_FALSE(f->TreeNT1->isHidden());
}

TEST_F(EspaceProfesseur, ReportCardTabsEmbedTheWindowAndGridTabsFreeIt)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profA));
    EXPECT_EQ(Onglets(*f),
              (QStringList{QStringLiteral("Période Active"), QStringLiteral("Aperçu Annuel"),
                           QStringLiteral("Bulletin élève"), QStringLiteral("Synthèse de période"),
                           QStringLiteral("Évaluations")}));

    // Without a pupil the report-card tabs embed nothing.
    f->TabVue->setCurrentIndex(IndexOnglet(*f, QStringLiteral("Bulletin élève")));
    EXPECT_EQ(f->BulletinIntegre, nullptr);
    // Returns to the grid tab before a pupil is selected, so that the cases start from a state
    // with no embedded window.
    f->TabVue->setCurrentIndex(IndexOnglet(*f, QStringLiteral("Période Active")));

    Clique(*f, NoeudEleve(f->TreeNT1, fixture.elevesA.at(0)));
    TEleve *eleve = f->EleveCourant;
    ASSERT_NE(eleve, nullptr);
    // The order covers each kind of move: grid to report card, one report-card tab to another,
    // back to a grid tab, and again to a report card after the window was freed.
    const struct
    {
        const char *onglet;
        bool integre;
        int vue;
    } cas[] = {
        {"Bulletin élève", true, TFrmBulletinEleve::OngletAnnuel},
        {"Synthèse de période", true, TFrmBulletinEleve::OngletPeriodique},
        {"Évaluations", true, TFrmBulletinEleve::OngletEvaluations},
        {"Aperçu Annuel", false, 0},
        {"Évaluations", true, TFrmBulletinEleve::OngletEvaluations},
        {"Période Active", false, 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.onglet);
        f->TabVue->setCurrentIndex(IndexOnglet(*f, QString::fromUtf8(c.onglet)));
        // This has to be fatal, because the checks below dereference the embedded window.
        ASSERT_EQ(f->BulletinIntegre != nullptr, c.integre);
        if (!c.integre) {
            EXPECT_EQ(f->pileDroite->currentWidget(), f->PanCoteDroit);
            continue;
        }
        EXPECT_FALSE(f->BulletinIntegre->isHidden());
        EXPECT_EQ(f->BulletinIntegre->EleveCourant, eleve);
        EXPECT_TRUE(f->BulletinIntegre->VueProfesseur);
        EXPECT_EQ(f->BulletinIntegre->parentWidget(), f->PanCoteDroit);
        EXPECT_TRUE(f->grdBulletin->isHidden());
        // The embedded window has a tab bar of its own. Each outer tab must put it on the matching
        // page.
        EXPECT_EQ(f->BulletinIntegre->TabVue->currentIndex(), c.vue);
    }
    EXPECT_EQ(f->EleveCourant, eleve) << "switching tabs keeps the pupil";
}

TEST_F(EspaceProfesseur, LeavingTheActivePeriodTabStoresTheCellBeingTyped)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profB));
    QTreeWidgetItem *noeud = NoeudEleve(f->TreeNT1, fixture.elevesB.at(0));
    ASSERT_NE(noeud, nullptr);
    Clique(*f, noeud->parent());
    TEleve *eleve = NodeEleve(noeud);
    const int rangee = f->Grille->RangeeEleve(eleve);
    ASSERT_GE(rangee, 0);
    // The column is found by its kind rather than by a fixed position. If several columns had that
    // kind, the last one would be used.
    int colonne = -1;
    for (int c = 0; c < f->grdBulletin->columnCount(); ++c)
        if (f->grdBulletin->columnKind(c) == QLatin1String("COTATION_MATIERE"))
            colonne = c;
    ASSERT_GE(colonne, 0);

    const QModelIndex index = f->grdBulletin->model()->index(rangee, colonne);
    f->grdBulletin->setCurrentIndex(index);
    f->grdBulletin->edit(index);
    // The cell editor is a child of the grid's viewport. Hidden editors may remain there, so only
    // a visible one is accepted.
    QLineEdit *editeur = nullptr;
    for (QLineEdit *e : f->grdBulletin->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            editeur = e;
    ASSERT_NE(editeur, nullptr);
    // The text is placed in the editor without Enter or a change of cell, so nothing has been
    // confirmed when the tab is clicked.
    editeur->setText(QStringLiteral("7,5"));

    // A click on another tab stores the cell before the tab changes.
    const int apercu = IndexOnglet(*f, QStringLiteral("Aperçu Annuel"));
    // A real mouse click is sent instead of calling setCurrentIndex, so that the tab bar receives
    // the same events as from a user.
    QTest::mouseClick(f->TabVue, Qt::LeftButton, {}, f->TabVue->tabRect(apercu).center());
    EXPECT_EQ(f->TabVue->currentIndex(), apercu);
    QSqlQuery q(DataModule1->DBItm->Connection());
    // The grade row refers to the subject through its class entry, hence the join on
    // MATIERES_CLASSES to get back to the subject id. The filter on period 2 picks the period in
    // which the grade is expected.
    q.prepare(QStringLiteral(
        "SELECT bem.COTE FROM BULLETIN_ELEVE_MATIERE bem JOIN BULLETIN_ELEVE be ON be.BULLETINID = "
        "bem.BULLETINID JOIN MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = bem.MATIEREID WHERE "
        "be.ELEVEID = ? AND bem.PERIODE_NUM = 2 AND mc.MATIEREID = ?"));
    q.addBindValue(fixture.elevesB.at(0));
    q.addBindValue(fixture.school.subjectIds.at(1));
    ASSERT_TRUE(q.exec());
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(), 7.5)
        << q.value(0).toString().toStdString();
    // A second row would mean that the grade had been stored twice.
    EXPECT_FALSE(q.next());
}

TEST_F(EspaceProfesseur, GenerationTwoWithProfVisionKeepsThreeTabs)
{
    // Must be set before Ouvre, which copies it into the global settings.
    profVision = 2;
    TEspaceProfesseur *f = Ouvre(2);
    ASSERT_NE(f, nullptr);
    EXPECT_NE(qobject_cast<TFrmBulletinProfesseur *>(f), nullptr);
    EXPECT_EQ(f->Label1->text(), QStringLiteral("Module Professeur"));
    EXPECT_EQ(Onglets(*f), (QStringList{QStringLiteral("Période Active"), QStringLiteral("Aperçu Annuel"),
                                        QStringLiteral("Évaluations")}));
    ChoisitProf(*f, LigneProf(*f, fixture.profB));
    // This first selection is made before the listener exists. The next pupil is in the same
    // class, so only a pupil message is expected from the arrow key.
    Clique(*f, NoeudEleve(f->TreeNT1, fixture.elevesB.at(0)));

    // Arrow keys in the tree replay the selection.
    TEcouteSelection ecoute;
    // Releasing a key does not move the current item, so it is moved by code and the release only
    // triggers the replay.
    f->TreeNT1->setCurrentItem(NoeudEleve(f->TreeNT1, fixture.elevesB.at(1)));
    QTest::keyRelease(f->TreeNT1, Qt::Key_Down);
    EXPECT_EQ(ecoute.Recus, QList<int>{MSG_ELEVE_SELECTIONNE});
    ASSERT_NE(f->EleveCourant, nullptr);
    EXPECT_EQ(f->EleveCourant->ELEVE_ID, fixture.elevesB.at(1));
    ecoute.Recus.clear();
    // A letter key must not replay the selection, even though the tree has a current pupil.
    QTest::keyRelease(f->TreeNT1, Qt::Key_A);
    EXPECT_TRUE(ecoute.Recus.isEmpty());

    f->TabVue->setCurrentIndex(IndexOnglet(*f, QStringLiteral("Évaluations")));
    ASSERT_NE(f->BulletinIntegre, nullptr);
    EXPECT_EQ(f->BulletinIntegre->TabVue->currentIndex(), int(TFrmBulletinEleve::OngletEvaluations));
}

TEST_F(EspaceProfesseur, GradebookCommandShowsTheGradebookPanelWithTheListLocked)
{
    // Opens the same window through the other command, which puts it in gradebook mode from the
    // start.
    TEspaceProfesseur *f = Ouvre(1, QStringLiteral("btnCarnetProfesseur"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->ModeCarnet);
    EXPECT_EQ(f->pileDroite->currentWidget(), f->PanDisquette);
    EXPECT_FALSE(f->cmbProf->isEnabled());
    EXPECT_TRUE(f->grdBulletin->isHidden());
    // "Bulletin Professeur" brings the grade entry back on the same window.
    TEspaceProfesseur *g = Commande(QStringLiteral("btnBulletinProfesseur"));
    // The same pointer shows that the command switches the mode of the docked window instead of
    // creating another.
    EXPECT_EQ(g, f);
    EXPECT_FALSE(f->ModeCarnet);
    EXPECT_EQ(f->pileDroite->currentWidget(), f->PanCoteDroit);
    EXPECT_TRUE(f->cmbProf->isEnabled());
}

TEST_F(EspaceProfesseur, LockFromAnotherWindowHidesTheGridOnReload)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profB));
    Clique(*f, NoeudEleve(f->TreeNT1, fixture.elevesB.at(0))->parent());
    // The starting state is checked first, with a period open and no warning, so that the later
    // change can only come from the reload.
    EXPECT_TRUE(f->lblAucunePeriode->isHidden());
    EXPECT_GE(f->Grille->IndexPeriodeOuverte(), 0);

    // The lock window of another workstation closed every period.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0'"));
    TWindowMessage recharge(MSG_BULLETINS_MODIFIES);
    SendToAllWindows(recharge);
    EXPECT_FALSE(f->lblAucunePeriode->isHidden());
    EXPECT_EQ(f->lblAucunePeriode->text(), QStringLiteral("Aucune période d'encodage n'est dévérrouillée !"));
    EXPECT_TRUE(f->grdBulletin->isHidden());
}

TEST_F(EspaceProfesseur, ScreenshotOfTheFirstGeneration)
{
    TEspaceProfesseur *f = Ouvre(1);
    ASSERT_NE(f, nullptr);
    ChoisitProf(*f, LigneProf(*f, fixture.profA));
    QTreeWidgetItem *noeud = NoeudEleve(f->TreeNT1, fixture.elevesA.at(0));
    ASSERT_NE(noeud, nullptr);
    // Both levels above the pupil are opened so that the picture shows him in the tree.
    noeud->parent()->parent()->setExpanded(true);
    noeud->parent()->setExpanded(true);
    Clique(*f, noeud->parent());
    Clique(*f, noeud);
    // Lets pending layout and paint events run before the window is captured.
    QCoreApplication::processEvents();
    // The folder comes from a macro set at build time, which must be a string literal for
    // QStringLiteral to accept it.
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // The folder is created first because saving the image does not create it. An existing folder
    // is accepted.
    QDir().mkpath(dossier);
    EXPECT_TRUE(main->grab().save(dossier + QStringLiteral("/EspaceProfesseurGeneration1.png")));
}

} // namespace espaceprofesseurtest

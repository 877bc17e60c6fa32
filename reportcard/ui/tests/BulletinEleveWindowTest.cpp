// The report-card window docked from the "Bulletins" tab on the fixture
// school, the clock in the second period (Pâques) of the year.

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ColonnesBulletin.h"
#include "reportcard/ResultatsBulletin.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "reportcard/ui/GrilleBulletin.h"
#include "reportcard/ui/PanelMatiere.h"
#include "reportcard/ui/tests/OuvertureBulletin.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>

namespace bulletinwindowtest {

// Holds what must be in place before the test database exists. As the first base class of
// BulletinWindow it is built before the fixture's members, so the schemas are registered and the
// clock is fixed when TestDataModule and the school are made. It is also destroyed after them, so
// the clock stays fixed while the windows and the data module go away.
struct SchemasFirst
{
    SchemasFirst()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        // The deliberation reads the attestations catalogue.
        RegisterInternshipsSchema();
        // The second period of the current school year holds today.
        const int annee = SchoolYearOf(Clock::Now());
        // The date is derived from the real school year, so the tests do not age: in school year
        // 2024 the clock stands at 10 February 2025. Tests that expect one open period, or the
        // first grade column closed, depend on this date lying in the second period.
        Clock::SetFixed(TDateTime::FromDate(QDate(annee + 1, 2, 10)));
    }
    ~SchemasFirst() { Clock::Reset(); }
};

// The base of the tests here: a small school with report cards, a main window opened on demand and
// helpers that drive the report-card window as a user would, through the tree, the module bar and
// window messages. A test first changes the rows it needs, then calls Ouvre, then docks the window
// with Bulletin or Deliberation. SchemasFirst is a private base because just its construction
// order matters.
class BulletinWindow : private SchemasFirst, public ::testing::Test
{
protected:
    // The school is built in the initialiser list, after globals and env because they are declared
    // before it: BuildSchoolFixture needs the database that env provides. The year is left to the
    // fixture (the last 0) and read back into GlobalParams.ANNEE, so that session and rows agree
    // on it.
    BulletinWindow() : school(BuildSchoolFixture({24, 0, 0}))
    {
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
        GlobalParams.ANNEE = school.year;
        RegisterBulletinEleveCommands();
    }
    // The loading hook is static and a test's lambda captures locals by reference, so it is
    // cleared here even when a failed ASSERT left the test early. The main window is destroyed by
    // hand before the commands are unregistered; left to the member's own destruction it would go
    // after them.
    ~BulletinWindow() override
    {
        TFrmBulletinEleve::CrochetChargement() = nullptr;
        main.reset();
        UnregisterBulletinEleveCommands();
    }

    // Has to come before Eleve, Secondaires and the selection helpers, which all dereference main.
    // Most tests that alter rows by SQL do it before this call, so that the session reads the
    // altered rows; a test that alters them afterwards has to make the window or the school read
    // again.
    void Ouvre() { main = ouverturebulletin::SessionBulletins(); }

    // The secondary pupils present, in creation order.
    QList<int> Secondaires() const
    {
        QList<int> ids;
        for (int id : school.studentIds) {
            // Pupils who left would have no current class to show, and the class changer is kept
            // for the BulletinPrecedent tests, where he gets a second card in the same year.
            if (school.leftIds.contains(id) || id == school.classChangerId)
                continue;
            TEleve *e = main->Ecole()->GetEleveById(id);
            // A pupil may be missing from the opened school or have no class, hence the two null
            // checks before the class code is read. Codes that begin with M or P are not taken as
            // secondary; 1G, for instance, passes.
            if (e && e->Classe && !e->Classe->ClasseCode.startsWith(QLatin1Char('M')) &&
                !e->Classe->ClasseCode.startsWith(QLatin1Char('P')))
                ids << id;
        }
        return ids;
    }

    TEleve *Eleve(int id) const { return main->Ecole()->GetEleveById(id); }

    // Makes the pupil the tree's current item, so the selection reaches the docked window by the
    // same way as a click. The function is void because ASSERT_NE returns from it; that return
    // leaves just this helper, and the calling test goes on with the former selection.
    void SelectionneArbre(int id)
    {
        QTreeWidgetItem *noeud = SelectionneEleveArbre(main->tvArbreItm, id, true);
        ASSERT_NE(noeud, nullptr);
        main->tvArbreItm->setCurrentItem(noeud);
    }

    // Triggers a module-bar command, found by its object name, and returns the window it docked.
    // The function returns a value, so gtest's ASSERT macros cannot be used in it: a missing
    // command is reported with EXPECT and gives null, and so does a docked form of another type.
    // Callers therefore test the result with ASSERT_NE before they use it.
    TFrmBulletinEleve *Commande(const QString &nom, const QString &libelle)
    {
        QAction *command = main->barModule->findChild<QAction *>(nom);
        EXPECT_NE(command, nullptr) << nom.toStdString();
        if (!command)
            return nullptr;
        EXPECT_EQ(command->text(), libelle);
        command->trigger();
        return qobject_cast<TFrmBulletinEleve *>(main->DockedForm());
    }

    // The pupil is selected before the command runs, so the window opens on him. Calling
    // Deliberation afterwards docks a window for the other mode: take the pointer it returns and
    // drop the one from here.
    TFrmBulletinEleve *Bulletin(int eleveId)
    {
        SelectionneArbre(eleveId);
        return Commande(QStringLiteral("btnBulletinEleve"), QStringLiteral("Bulletin Scolaire"));
    }

    TFrmBulletinEleve *Deliberation(int eleveId)
    {
        SelectionneArbre(eleveId);
        return Commande(QStringLiteral("btnDeliberation"), QStringLiteral("Délibérations"));
    }

    // Sends the selection message straight to one window, past the tree and the main window.
    // sendEvent runs the handler before it returns and does not take the event over, so the
    // message can live on the stack and its effects can be checked on the next line. A null pupil
    // gives two null pointers, which stands for no selection.
    static void Envoie(QWidget *fenetre, TEleve *eleve)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(eleve ? eleve->Classe : nullptr));
        QCoreApplication::sendEvent(fenetre, &m);
    }

    // Delivers the focus-out event by hand, since a test run may have no active window and real
    // focus changes would then not arrive. The window stores its texts on this event, so a setText
    // without it leaves the database as it was.
    static void Quitte(QWidget *controle)
    {
        QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(controle, &sortie);
    }

    // The grade columns whose period is open for typing.
    static int ColonnesOuvertes(TFrmBulletinEleve &f)
    {
        // GetPeriodeColonne gives null for a closed column, so the comparison adds 1 for an open
        // one and 0 otherwise: in the annual view with the lock on, 0 + 1 + 0 = 1.
        int n = 0;
        for (int c : f.grdBulletin->columnsOfKind(ColonnesBulletin::kCotationMatiere))
            n += f.GetPeriodeColonne(c) != nullptr;
        return n;
    }

    static void Capture(QWidget &w, const QString &nom)
    {
        ouverturebulletin::CaptureEcran(w, QStringLiteral("bulletin_") + nom);
    }

    // The order of these members matters. They are built from top to bottom and destroyed from
    // bottom to top: globals comes before the data module and outlives it, the school's rows need
    // env, and main, the last one, goes first while the database is still there.
    GlobalsSnapshot globals;
    TestDataModule env;
    SchoolFixtureResult school;
    std::unique_ptr<TFrmMain> main;
};

TEST_F(BulletinWindow, DockedFromTheTabFollowsTheSelection)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_GE(ids.size(), 2);
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LabelModule->text(), QStringLiteral("Bulletin Scolaire"));
    EXPECT_FALSE(f->ModeDeliberation);
    EXPECT_EQ(f->SessionCourante, 1);
    // The extra panel's height tells the two modes apart: 84 here, 111 in deliberation and in the
    // teacher view, which the tests for those check.
    EXPECT_EQ(f->PanSupplement->height(), 84);
    EXPECT_FALSE(f->PanInfoEleve->isVisible());
    ASSERT_EQ(f->TabVue->count(), 3);
    EXPECT_EQ(f->TabVue->tabText(0), QStringLiteral("Aperçu Périodique"));
    EXPECT_EQ(f->TabVue->tabText(1), QStringLiteral("Aperçu Annuel"));
    EXPECT_EQ(f->TabVue->tabText(2), QStringLiteral("Evaluations"));
    TEleve *premier = Eleve(ids[0]);
    EXPECT_EQ(f->EleveCourant, premier);
    // Compares pointers, not contents: the window must show the card cached by the pupil and not a
    // copy, or a grade typed in the grid would not be seen by the rest of the session.
    EXPECT_EQ(f->BulletinAffiche, premier->GetBulletin());
    EXPECT_TRUE(f->CaptionPanMain().isEmpty());
    EXPECT_TRUE(f->grdBulletin->isVisible());
    // The periodic view: the period of today (Pâques) and its remarks column.
    EXPECT_EQ(f->grdBulletin->columnsOfKind(ColonnesBulletin::kCotationMatiere).size(), 1);
    EXPECT_EQ(f->grdBulletin->columnsOfKind(ColonnesBulletin::kRemarques).size(), 1);
    EXPECT_EQ(f->lblNom->text(), premier->GetNomMajuscule() + QLatin1Char(' ') + premier->PRENOM);
    EXPECT_EQ(f->lblClasse->text(), premier->Classe->GetLibelle());

    // Another pupil chosen in the tree must refill the docked window. The same pointer from
    // DockedForm proves that no second window was made, and the card and the two labels must have
    // followed.
    SelectionneArbre(ids[1]);
    EXPECT_EQ(main->DockedForm(), f);
    EXPECT_EQ(f->EleveCourant, Eleve(ids[1]));
    EXPECT_EQ(f->BulletinAffiche, Eleve(ids[1])->GetBulletin());
    EXPECT_EQ(f->lblNom->text(), Eleve(ids[1])->GetNomMajuscule() + QLatin1Char(' ') + Eleve(ids[1])->PRENOM);
}

// The window decides how long a pupil's cards stay in memory. Selecting the same pupil again must
// keep the very same object, which the pointer in carte shows; selecting another must empty the
// first one's cache and fill the second's. After that change carte is not read again, since its
// owner has released it.
TEST_F(BulletinWindow, TheSamePupilKeepsItsCardsAnotherReleasesThem)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_GE(ids.size(), 2);
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    TEleve *premier = Eleve(ids[0]);
    TBulletinEleve *carte = f->BulletinAffiche;
    ASSERT_NE(carte, nullptr);
    Envoie(f, premier);
    EXPECT_EQ(f->BulletinAffiche, carte);
    EXPECT_FALSE(premier->Cache.IsEmpty(TCacheEleve::Bulletins));
    Envoie(f, Eleve(ids[1]));
    EXPECT_TRUE(premier->Cache.IsEmpty(TCacheEleve::Bulletins));
    EXPECT_FALSE(Eleve(ids[1])->Cache.IsEmpty(TCacheEleve::Bulletins));
}

TEST_F(BulletinWindow, TheModulesTabFollowsTheSetting)
{
    // Set before the window is opened, because the tab numbers are fixed from it. With the modules
    // tab at 3, the earlier card's tab moves to 4 and the full number becomes 5, yet the bar holds
    // 4 tabs here: this pupil has no earlier card.
    GlobalParams.BUL_MODULE = true;
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->OngletModules, 3);
    EXPECT_EQ(f->OngletPrecedent, 4);
    EXPECT_EQ(f->NbOngletsAvecPrecedent, 5);
    ASSERT_EQ(f->TabVue->count(), 4);
    EXPECT_EQ(f->TabVue->tabText(3), QStringLiteral("Modules"));
    f->TabVue->setCurrentIndex(3);
    EXPECT_TRUE(f->PanModule->isVisible());
    EXPECT_FALSE(f->grdBulletin->isVisible());
}

// Runs in the annual view because it shows the three periods side by side. With the lock on, just
// today's period accepts typing; with the lock off all three do, and locking again must bring the
// number back to 1.
TEST_F(BulletinWindow, ThePeriodLockOpensAndClosesTheOtherPeriods)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    f->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletAnnuel);
    ASSERT_EQ(f->grdBulletin->columnsOfKind(ColonnesBulletin::kCotationMatiere).size(), 3);
    EXPECT_EQ(f->LockPeriode->text(), QStringLiteral("&Actif"));
    EXPECT_EQ(f->UnlockPeriode->text(), QStringLiteral("&Inactif"));
    EXPECT_TRUE(f->LockPeriode->isChecked());
    EXPECT_EQ(ColonnesOuvertes(*f), 1);

    f->UnlockPeriode->trigger();
    EXPECT_TRUE(f->UnlockPeriode->isChecked());
    EXPECT_EQ(ColonnesOuvertes(*f), 3);
    EXPECT_FALSE(f->memSynthese->isReadOnly());
    EXPECT_FALSE(f->PanCadenas->isVisible());

    f->LockPeriode->trigger();
    EXPECT_EQ(ColonnesOuvertes(*f), 1);
    // A closed column's cell: the communications are locked.
    const int fermee = f->grdBulletin->columnsOfKind(ColonnesBulletin::kCotationMatiere).value(0);
    // For a closed column GetPeriodeColonne returns null, and it is this null that makes the panel
    // show the request to unlock, with the pupil's text read-only and hidden.
    f->AfficheCommunications(f->GetPeriodeColonne(fermee));
    EXPECT_EQ(f->lblPanCommunicationTitre->text(), QStringLiteral("Veuillez déverouiller les périodes"));
    EXPECT_TRUE(f->edComEleve->isReadOnly());
    EXPECT_FALSE(f->edComEleve->isVisible());
}

// Deliberation opens on the annual tab in the first session, and btnSession goes back and forth
// between the two sessions. An adjournment can be chosen in the first one alone, so its button
// must be off in the second and usable again after the way back; testing one direction would miss
// a button that stays off.
TEST_F(BulletinWindow, TheSessionSwitchInDeliberation)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Deliberation(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->LabelModule->text(), QStringLiteral("Délibérations"));
    EXPECT_TRUE(f->ModeDeliberation);
    EXPECT_EQ(f->TabVue->currentIndex(), TFrmBulletinEleve::OngletAnnuel);
    EXPECT_EQ(f->PanSupplement->height(), 111);
    EXPECT_TRUE(f->PanInfoEleve->isVisible());
    EXPECT_FALSE(f->panToolBarBulletinPeriode->isVisible());
    EXPECT_TRUE(f->btnMotivation->isVisible());
    EXPECT_FALSE(f->btnCommunication->isVisible());
    EXPECT_EQ(f->SessionCourante, 1);
    EXPECT_EQ(f->btnSession->text(), QStringLiteral("1re Session"));
    EXPECT_TRUE(f->rbAjourne->isEnabled());
    EXPECT_TRUE(f->lblPourcent->text().startsWith(QStringLiteral("Pourcentage Annuel : ")));

    f->btnSession->click();
    EXPECT_EQ(f->SessionCourante, 2);
    EXPECT_EQ(f->btnSession->text(), QStringLiteral("2e Session"));
    // The second session proposes 15 September of the calendar year in which the school year ends:
    // for 2024 that is 15 September 2025.
    EXPECT_EQ(f->DateTimePicker1->date(), QDate(school.year + 1, 9, 15));
    EXPECT_FALSE(f->rbAjourne->isEnabled());
    EXPECT_FALSE(f->rbAjourne->isVisible());
    f->btnSession->click();
    EXPECT_EQ(f->btnSession->text(), QStringLiteral("1re Session"));
    EXPECT_TRUE(f->rbAjourne->isEnabled());
    // In deliberation the previous card's tab is never added.
    EXPECT_EQ(f->TabVue->count(), 3);
}

// Goes through the four texts of the window, which are stored in different places: the pupil's
// period row, the class's row for the period, a general parameter and the class teacher's comment.
// The first three are checked with SQL right after focus leaves the field; the comment is checked
// after the cards have been read again.
TEST_F(BulletinWindow, CommunicationsAreStoredOnLeaving)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    const int colonne = f->grdBulletin->findColumn(ColonnesBulletin::kCotationMatiere);
    TBulletinElevePeriode *periode = f->GetPeriodeColonne(colonne);
    ASSERT_NE(periode, nullptr);
    // The current cell is put in the open column before the texts are shown, so that the grid and
    // the panel stand on the same period when a text is stored.
    f->grdBulletin->setCurrentCell(1, colonne);
    f->AfficheCommunications(periode);
    EXPECT_EQ(f->lblPanCommunicationTitre->text(),
              QStringLiteral("Communications (") + periode->GetLibelle() + QLatin1Char(')'));
    EXPECT_EQ(f->lblPanSynthese->text(), QStringLiteral("Commentaire du titulaire ou du conseil de classe (") +
                                             periode->GetLibelle() + QLatin1Char(')'));
    EXPECT_TRUE(f->edComEleve->isVisible());
    // The card's number is copied because the SQL needs it, and a number stays valid whatever
    // becomes of the card object.
    const int carte = f->BulletinAffiche->Id;

    f->edComEleve->setText(QStringLiteral("Bravo pour tes efforts"));
    Quitte(f->edComEleve);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT REMCOMPETDISCIPLINE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = "
                                        "%1 AND PERIODE_NUM = %2")
                             .arg(carte)
                             .arg(periode->PERIODE_NUM))
                  .toString(),
              QStringLiteral("Bravo pour tes efforts"));

    // This text belongs to the class and not to the pupil, hence the lookup by year, period and
    // class code.
    f->edComClasse->setText(QStringLiteral("Excursion le 3 mars"));
    Quitte(f->edComClasse);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COMMUNICATION FROM BULLETIN_SOUSCLASSE WHERE ANNEE_SCOLAIRE = %1 "
                                        "AND PERIODE = %2 AND CLASSE_CODE = '%3'")
                             .arg(school.year)
                             .arg(periode->PERIODE_NUM)
                             .arg(f->ClasseCourante->ClasseCode))
                  .toString(),
              QStringLiteral("Excursion le 3 mars"));

    // With the row deleted first, the value read below can come from nowhere but this store, which
    // has to create the parameter and not just update it.
    ExecSql(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'"));
    f->edComGenerale->setText(QStringLiteral("Bonne fin d'année"));
    // QLineEdit::setText clears the modified flag, whereas typing sets it. It is set by hand here
    // so that leaving the field looks like leaving after typing; the two line edits above are
    // stored without it.
    f->edComGenerale->setModified(true);
    Quitte(f->edComGenerale);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'COMM_BULLE'")).toString(),
              QStringLiteral("Bonne fin d'année"));

    f->memSynthese->setPlainText(QStringLiteral("Élève sérieux"));
    Quitte(f->memSynthese);
    // The number is kept because periode belongs to the card that the reload replaces. After the
    // message the period is looked up again by this number in the new card, which proves that the
    // texts came from the database and not from the old object.
    const int numero = periode->PERIODE_NUM;
    // 6054: the cards are read again from the database.
    TWindowMessage recharge(MSG_BULLETINS_MODIFIES);
    QCoreApplication::sendEvent(f, &recharge);
    ASSERT_NE(f->BulletinAffiche, nullptr);
    TBulletinElevePeriode *relue = f->BulletinAffiche->GetPeriodes()->FindPeriode(numero);
    ASSERT_NE(relue, nullptr);
    EXPECT_EQ(relue->GetCommentaireTitulaire(), QStringLiteral("Élève sérieux"));
    EXPECT_EQ(relue->REMCOMPETDISCIPLINE, QStringLiteral("Bravo pour tes efforts"));
}


TEST_F(BulletinWindow, AMissingCardIsCreatedOnce)
{
    // The pupil's card is gone before the year is read.
    SchoolFixtureResult &s = school;
    // The loop does not stop at the first match, so the last fitting pupil is taken. The first
    // pupil, the class changer and those who left are passed over; 0 means that nobody fitted and
    // fails the ASSERT below.
    int cible = 0;
    for (int id : s.studentIds)
        if (!s.leftIds.contains(id) && id != s.classChangerId && id != s.studentIds.first())
            cible = id;
    ASSERT_GT(cible, 0);
    // Lines and periods are deleted before the card itself, because both subselects find the card
    // by its pupil: with the card gone first they would match nothing and leave orphan rows.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                           "BULLETIN_ELEVE WHERE ELEVEID = %1)")
                .arg(cible));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                           "BULLETIN_ELEVE WHERE ELEVEID = %1)")
                .arg(cible));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(cible));
    Ouvre();
    TFrmBulletinEleve *f = Bulletin(cible);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->CaptionPanMain().isEmpty()) << f->CaptionPanMain().toStdString();
    ASSERT_NE(f->BulletinAffiche, nullptr);
    EXPECT_TRUE(f->grdBulletin->isVisible());
    // Opening the window must have created the card, and once: a count of 2 would mean that a
    // second step of the opening did not see the card made by the first. The three periods below
    // show that the new card is complete.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(cible)).toInt(),
              1);
    EXPECT_EQ(f->BulletinAffiche->GetPeriodes()->Count(), 3);
}

// Without a definition for the pupil's grid no card can be made, and the window must say so
// instead of showing an empty grid. The expected text is put together from the pupil's own class
// and grid codes, so it holds for whichever pupil comes first.
TEST_F(BulletinWindow, AGridWithoutModelShowsWhyInThePanel)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TEleve *eleve = Eleve(ids[0]);
    // The pupil's grid loses its report-card definition.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE_PERIODE WHERE BULLETINCLASSEID IN (SELECT BULLETINCLASSEID "
                           "FROM BULLETIN_CLASSE WHERE CODEETUDE = '%1' AND CODEGRILLE = '%2')")
                .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_CLASSE WHERE CODEETUDE = '%1' AND CODEGRILLE = '%2'")
                .arg(eleve->CLASSE_CODE, eleve->GRILLE_CODE));
    // The school was already open when the definition was deleted, so it is told to release its
    // cards before the window is docked; a card already in memory would hide the missing
    // definition.
    main->Ecole()->ReleaseBulletinsEleves();
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    // The window names where the models are assigned.
    EXPECT_EQ(f->CaptionPanMain(), QStringLiteral("Aucun modèle de bulletin n'est assigné à la grille : ") +
                                       eleve->CLASSE_CODE + QStringLiteral(" - ") + eleve->GRILLE_CODE +
                                       QStringLiteral("\n") + AideAttributionModeles());
    EXPECT_FALSE(f->grdBulletin->isVisible());
    EXPECT_EQ(f->BulletinAffiche, nullptr);
}

// The read-only state belongs to the school and the window takes it over when it shows a pupil.
// Setting the flag back is therefore not enough: another selection is needed before the grid can
// be expected to be enabled.
TEST_F(BulletinWindow, AReadOnlyYearDisablesTheGridAndTheDecision)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    main->Ecole()->LectureSeule = true;
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->grdBulletin->isEnabled());
    EXPECT_FALSE(f->PanResultat->isEnabled());
    main->Ecole()->LectureSeule = false;
    // value() with a default takes the second pupil when there is one and the first otherwise, as
    // the test asks for no more than one.
    SelectionneArbre(ids.value(1, ids[0]));
    EXPECT_TRUE(f->grdBulletin->isEnabled());
}

// Covers a selection that arrives while a card is still being loaded. The order must be: the load
// of the first pupil starts, the hook sends the second, the first load ends with its card intact,
// then the second pupil is loaded and the first one's cards are released. Applying the selection
// at once would free the card that the running load still uses.
TEST_F(BulletinWindow, ASelectionDuringALoadIsAppliedAfterIt)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_GE(ids.size(), 2);
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    TEleve *premier = Eleve(ids[0]);
    TEleve *second = Eleve(ids[1]);
    int appels = 0;
    TFrmBulletinEleve::CrochetChargement() = [&](TFrmBulletinEleve &fenetre) {
        // The counter lets just the first load send the nested message. The deferred load calls
        // the hook again, which brings appels to 2; sending there too would change the sequence
        // under test.
        if (appels++ == 0) {
            Envoie(&fenetre, second);
            // The load in progress still shows its own pupil's card.
            EXPECT_EQ(fenetre.EleveCourant, premier);
            EXPECT_FALSE(premier->Cache.IsEmpty(TCacheEleve::Bulletins));
        }
    };
    f->AfficheBulletin(premier);
    // The lambda holds references to locals of this test, so it is taken out before they go.
    TFrmBulletinEleve::CrochetChargement() = nullptr;
    EXPECT_EQ(appels, 2);
    EXPECT_EQ(f->EleveCourant, second);
    EXPECT_EQ(f->BulletinAffiche, second->GetBulletin());
    EXPECT_TRUE(premier->Cache.IsEmpty(TCacheEleve::Bulletins));
}

TEST_F(BulletinWindow, TheCommentsViewShowsOneCardPerRemark)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    // The button toggles the comments view. At this first click no line of the period has a
    // remark, so the panel that says so must be visible and no card may exist.
    f->btnVueCommentaire->click();
    EXPECT_TRUE(f->PanVueCommentaire->isVisible());
    QWidget *contenu = f->scrollCommentaires->widget();
    EXPECT_TRUE(contenu->findChildren<TPanelMatiere *>().isEmpty());
    EXPECT_TRUE(f->PanNoComment->isVisible());

    // The period shown (Pâques): grades S, I, 11 and NC, each with a remark.
    TBulletinElevePeriode *periode = f->BulletinAffiche->GetPeriodes()->GetPeriodeALaDate(Clock::Today());
    ASSERT_NE(periode, nullptr);
    TBulletinEleveMatieres *lignes = periode->GetMatieres();
    ASSERT_EQ(lignes->Count(), 4);
    const char *cotes[] = {"S", "I", "11", "NC"};
    for (int i = 0; i < 4; ++i) {
        // Grades and remarks are set on the objects in memory, without going through the grid or
        // the database: the view has to be built from the card that is shown.
        lignes->GetItem(i)->COTE = QString::fromLatin1(cotes[i]);
        lignes->GetItem(i)->SetRemarques(QStringLiteral("Remarque %1").arg(i + 1));
    }
    // The first click leaves the view and the second enters it again, which rebuilds the cards
    // from the remarks just set. A single click would leave the view closed.
    f->btnVueCommentaire->click();
    f->btnVueCommentaire->click();
    QList<TPanelMatiere *> cartes = contenu->findChildren<TPanelMatiere *>();
    ASSERT_EQ(cartes.size(), 4);
    // findChildren promises nothing about the order on screen, so the cards are sorted by their
    // top edge before they are matched with the lines.
    std::sort(cartes.begin(), cartes.end(), [](TPanelMatiere *a, TPanelMatiere *b) { return a->y() < b->y(); });
    EXPECT_FALSE(f->PanNoComment->isVisible());
    EXPECT_EQ(cartes[0]->y(), 20);
    // Cards are stacked with 20 pixels before the first and 20 between neighbours, so a card's top
    // is the former one's top plus its height plus 20.
    EXPECT_EQ(cartes[1]->y(), cartes[0]->y() + cartes[0]->height() + 20);
    EXPECT_EQ(cartes[0]->lblMatiere->text(), lignes->GetItem(0)->GetLibelleMatiere());
    EXPECT_EQ(cartes[0]->Memo->toPlainText(), QStringLiteral("Remarque 1"));
    // The number is a Windows colour, with red in the lowest byte: 33023 = 128 * 256 + 255, which
    // gives red 255, green 128 and blue 0. The next line checks this conversion before the colour
    // is used as a reference.
    const QColor orange = ColonnesBulletin::CouleurWindows(33023);
    EXPECT_EQ(orange, QColor(255, 128, 0));
    EXPECT_EQ(cartes[0]->Bande->palette().color(QPalette::Window), orange);
    // The band's colour follows the grade: orange for S and for 11, red for I, and for NC the
    // colour of the card's own header, so that no band stands out. A number is shown out of 20,
    // and NC is written in words.
    EXPECT_EQ(cartes[1]->Bande->palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_EQ(cartes[1]->lblCote->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(cartes[2]->lblCote->text(), QStringLiteral("11/20"));
    EXPECT_EQ(cartes[2]->Bande->palette().color(QPalette::Window), orange);
    EXPECT_EQ(cartes[3]->lblCote->text(), QStringLiteral("non coté"));
    EXPECT_EQ(cartes[3]->Bande->palette().color(QPalette::Window),
              cartes[3]->Entete->palette().color(QPalette::Window));
}

TEST_F(BulletinWindow, ADecisionIsStoredAndTold)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Deliberation(ids[0]);
    ASSERT_NE(f, nullptr);
    TEleve *eleve = f->EleveCourant;
    ASSERT_NE(eleve, nullptr);
    QList<qintptr> recus;
    // A plain QObject is enough to listen: window messages arrive as custom events whose type is
    // the message number. It declares no signals or slots, so Q_OBJECT is not needed and the
    // struct can be local to the test.
    struct Ecoute : QObject
    {
        QList<qintptr> *recus;
        void customEvent(QEvent *e) override
        {
            if (int(e->type()) == MSG_RAFRAICHIR_ELEVE)
                recus->append(static_cast<TWindowMessage *>(e)->WParam);
        }
    } ecoute;
    ecoute.recus = &recus;
    RegisterMessageReceiver(&ecoute);
    f->SetDecision(3);
    // Unregistered as soon as the decision is taken, so that later messages do not reach the list,
    // and before the local object is destroyed, as the register would otherwise keep a dangling
    // receiver.
    UnregisterMessageReceiver(&ecoute);
    // One message is expected, with the pupil's number in WParam: a list with two entries would
    // mean that the other windows refresh twice for one decision.
    EXPECT_EQ(recus, QList<qintptr>{eleve->ELEVE_ID});
    EXPECT_EQ(eleve->GetEtude().TYPE_RESULTAT, 3);
    // The decision is checked in memory and then in the study row. DATE_SORTIE IS NULL picks the
    // current study, since a pupil can have several in one year.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT TYPE_RESULTAT FROM ETUDES WHERE ELEVE_ID = %1 AND DATE_SORTIE IS NULL "
                                        "AND ANNEE_SCOLAIRE = %2")
                             .arg(eleve->ELEVE_ID)
                             .arg(school.year))
                  .toInt(),
              3);
    EXPECT_TRUE(f->Grille()->AjourneVisible());

    // Another session's decision: a refusal leaves it stored.
    f->btnSession->click();
    QStringList questions;
    // Replaces the question put to the user: it notes the text and answers no. The two cases that
    // follow are told apart by the number of questions.
    f->ConfirmeAutreSession = [&](const QString &q) {
        questions << q;
        return false;
    };
    // In the second session, decision 1 replaces the stored 3, an adjournment, without a question.
    // Back in the first session, decision 2 meets a decision made in the other one: the question
    // is asked, the answer is no, and the study keeps TYPE_RESULTAT 1 and RESULTAT 2.
    f->SetDecision(1);
    EXPECT_EQ(questions.size(), 0) << "an adjournment is replaced without asking";
    EXPECT_EQ(eleve->GetEtude().TYPE_RESULTAT, 1);
    f->btnSession->click();
    f->SetDecision(2);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(eleve->GetEtude().TYPE_RESULTAT, 1);
    EXPECT_EQ(eleve->GetEtude().RESULTAT, 2);
}


// The class changer gets a card of his first class too.
class BulletinPrecedent : public BulletinWindow
{
protected:
    // Adds the earlier card by SQL before a session is open, so that it is simply there when the
    // year is read. A constructor cannot use ASSERT, so on a missing precondition it returns and
    // leaves ancienneCarte at 0; the tests begin by asserting that it is above 0.
    BulletinPrecedent()
    {
        eleveId = school.classChangerId;
        if (eleveId <= 0)
            return;
        // His first class shares the class code of the second: the earlier
        // card is of another definition of the year.
        const QVariant definition = FirstValue(
            QStringLiteral("SELECT MIN(B.BULLETINCLASSEID) FROM BULLETIN_CLASSE B WHERE B.ANNEESCOLAIRE = %2 AND "
                           "B.MODELEID = 320 AND NOT EXISTS (SELECT 1 FROM ETUDES E WHERE E.ELEVE_ID = %1 AND "
                           "E.ANNEE_SCOLAIRE = %2 AND E.CLASSE_CODE = B.CODEETUDE AND E.GRILLE_CODE = B.CODEGRILLE)")
                .arg(eleveId)
                .arg(school.year));
        if (!definition.isValid())
            return;
        // The new card's number is drawn from the counter in a transaction of its own, committed
        // before the rows are inserted.
        DataModule1->DBItm->StartTransaction();
        const int carte = DataModule1->NextCounters(QStringLiteral("BULLETIN_ELEVE"), 1);
        DataModule1->DBItm->Commit();
        ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                               "VALUES (%1, %2, %3, %4)")
                    .arg(carte)
                    .arg(eleveId)
                    .arg(school.year)
                    .arg(definition.toInt()));
        // A card needs its period rows for the window to show columns: these three give the three
        // grade columns that the tab's test expects.
        for (int p = 1; p <= 3; ++p)
            ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM, COTETOTALE) "
                                   "VALUES (%1, %2, 0)")
                        .arg(carte)
                        .arg(p));
        // Set as the last step, so a value above 0 means that the inserts above have been run.
        ancienneCarte = carte;
    }

    int eleveId = 0;
    int ancienneCarte = 0;
};

// Follows the extra tab through its life: it is there for a pupil with an earlier card, it shows
// that card with all its periods closed, and it goes when a pupil without one is selected. As the
// tab that goes is the current one, the window has to fall back on another, the annual view.
TEST_F(BulletinPrecedent, TheEarlierCardOfTheYearHasItsOwnTab)
{
    ASSERT_GT(ancienneCarte, 0);
    Ouvre();
    TFrmBulletinEleve *f = Bulletin(eleveId);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->EleveCourant, Eleve(eleveId));
    ASSERT_NE(Eleve(eleveId)->GetAncienBulletin(), nullptr);
    ASSERT_EQ(f->TabVue->count(), 4);
    EXPECT_EQ(f->TabVue->tabText(3), QStringLiteral("Bulletin Précédent"));
    f->TabVue->setCurrentIndex(3);
    TEleve *eleve = Eleve(eleveId);
    ASSERT_NE(eleve->GetAncienBulletin(), nullptr);
    EXPECT_EQ(f->BulletinAffiche, eleve->GetAncienBulletin());
    EXPECT_EQ(f->BulletinAffiche->Id, ancienneCarte);
    EXPECT_EQ(f->grdBulletin->columnsOfKind(ColonnesBulletin::kCotationMatiere).size(), 3);
    // Every period of the earlier card is closed, whatever the lock.
    EXPECT_EQ(ColonnesOuvertes(*f), 0);
    // The lock is taken off on purpose: the periods of the earlier card stay closed for another
    // reason than the lock, so the number of open columns must remain 0.
    f->UnlockPeriode->trigger();
    EXPECT_EQ(ColonnesOuvertes(*f), 0);
    // The menu entry's visibility is brought up to date by the popup's handler, so the handler is
    // called before the entry is read, here and again below for the pupil without an earlier card.
    f->popBulletinElevePopup();
    EXPECT_TRUE(f->mnuRecopier->isVisible());

    // A pupil without earlier card: the tab goes, the annual view is shown.
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    SelectionneArbre(ids[0]);
    EXPECT_EQ(f->TabVue->count(), 3);
    EXPECT_EQ(f->TabVue->currentIndex(), TFrmBulletinEleve::OngletAnnuel);
    EXPECT_EQ(f->BulletinAffiche, Eleve(ids[0])->GetBulletin());
    f->popBulletinElevePopup();
    EXPECT_FALSE(f->mnuRecopier->isVisible());
}

// Both optional tabs at once. The earlier card must come after the modules, at index 4 and not 3,
// or code that compares the current tab with OngletPrecedent would take one for the other.
TEST_F(BulletinPrecedent, WithModulesTheEarlierCardIsTheFifthTab)
{
    ASSERT_GT(ancienneCarte, 0);
    GlobalParams.BUL_MODULE = true;
    Ouvre();
    TFrmBulletinEleve *f = Bulletin(eleveId);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->TabVue->count(), 5);
    EXPECT_EQ(f->TabVue->tabText(3), QStringLiteral("Modules"));
    EXPECT_EQ(f->TabVue->tabText(4), QStringLiteral("Bulletin Précédent"));
}

// The same pupil who gets a fourth tab in the ordinary window gets three here, and the card on
// show is the one of his present class: a decision concerns that card.
TEST_F(BulletinPrecedent, DeliberationNeverAddsTheEarlierCard)
{
    ASSERT_GT(ancienneCarte, 0);
    Ouvre();
    TFrmBulletinEleve *f = Deliberation(eleveId);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->TabVue->count(), 3);
    EXPECT_EQ(f->BulletinAffiche, Eleve(eleveId)->GetBulletin());
}

TEST_F(BulletinWindow, EvaluationsShowThePrimaryPanelForAFundamentalPupil)
{
    Ouvre();
    int fondamental = 0;
    // The last pupil present in a class whose code begins with P is kept. The class is tested for
    // null first, as a pupil can be without one.
    for (int id : school.studentIds) {
        TEleve *e = Eleve(id);
        if (!school.leftIds.contains(id) && e && e->Classe && e->Classe->ClasseCode.startsWith(QLatin1Char('P')))
            fondamental = id;
    }
    ASSERT_GT(fondamental, 0);
    TFrmBulletinEleve *f = Bulletin(fondamental);
    ASSERT_NE(f, nullptr);
    f->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletEvaluations);
    EXPECT_TRUE(f->PanPrimaire->isVisible());
    EXPECT_FALSE(f->PanPIA->isVisible());
    EXPECT_FALSE(f->grdBulletin->isVisible());
    EXPECT_FALSE(f->panToolBarBulletinPeriode->isVisible());

    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    // The current tab does not change here, just the pupil: going from a fundamental to a
    // secondary one must swap the two panels by itself. Going back to the periodic tab then has to
    // restore the grid and its toolbar, which the evaluations had hidden.
    SelectionneArbre(ids[0]);
    EXPECT_FALSE(f->PanPrimaire->isVisible());
    EXPECT_TRUE(f->PanPIA->isVisible());
    f->TabVue->setCurrentIndex(TFrmBulletinEleve::OngletPeriodique);
    EXPECT_TRUE(f->grdBulletin->isVisible());
    EXPECT_TRUE(f->panToolBarBulletinPeriode->isVisible());
    EXPECT_FALSE(f->PanPIA->isVisible());
}


TEST_F(BulletinWindow, TheTeacherViewIsLockedAndWithoutTabs)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_GE(ids.size(), 2);
    // The window is made by hand and not docked, as the teachers' windows do. It has main as
    // parent but gets the Window flag, so it is a top-level window that can be shown at its own
    // size. Being a local object, it is destroyed, and leaves its parent, before the fixture
    // destroys main.
    TFrmBulletinEleve f(main.get());
    f.setWindowFlag(Qt::Window);
    f.resize(1000, 700);
    f.show();
    // The last argument asks for the teacher view. The starting tab and the pupil are passed in
    // because this view hides the tabs and the top panel, so the user cannot choose them in the
    // window.
    f.InitBulletin(main->Ecole(), false, 0, nullptr, TFrmBulletinEleve::OngletAnnuel, Eleve(ids[0]), true);
    EXPECT_TRUE(f.VueProfesseur);
    EXPECT_EQ(f.CouleurPeriodeFermee, QColor(Qt::white));
    EXPECT_EQ(f.CouleurEchecFerme, QColor(Qt::red));
    EXPECT_EQ(f.CouleurTexteFerme, QColor(Qt::black));
    EXPECT_FALSE(f.PanTop->isVisible());
    EXPECT_FALSE(f.TabVue->isVisible());
    EXPECT_EQ(f.TabVue->currentIndex(), TFrmBulletinEleve::OngletAnnuel);
    EXPECT_FALSE(f.btnCommunication->isEnabled());
    EXPECT_EQ(f.PanSupplement->height(), 111);
    EXPECT_EQ(f.EleveCourant, Eleve(ids[0]));
    ASSERT_NE(f.BulletinAffiche, nullptr);
    f.popBulletinElevePopup();
    EXPECT_FALSE(f.mnuVerrouillage->isEnabled());

    f.SetSyntheseEditable(false);
    EXPECT_TRUE(f.memSynthese->isReadOnly());
    // isHidden tells whether the panel itself was hidden, whereas isVisible is false as well when
    // one of its parents is hidden. With so many panels hidden in this view, the first is the one
    // that speaks of the padlock alone.
    EXPECT_FALSE(f.PanCadenas->isHidden());
    f.SetSyntheseEditable(true);
    EXPECT_FALSE(f.memSynthese->isReadOnly());
    EXPECT_TRUE(f.PanCadenas->isHidden());

    // The teachers' windows walk their pupils through ShowEleve.
    TEleve *premier = Eleve(ids[0]);
    f.ShowEleve(Eleve(ids[1]), TFrmBulletinEleve::OngletPeriodique);
    EXPECT_EQ(f.EleveCourant, Eleve(ids[1]));
    EXPECT_EQ(f.TabVue->currentIndex(), TFrmBulletinEleve::OngletPeriodique);
    // ShowEleve must release the pupil it leaves, just as a selection message does; a teacher's
    // walk through a class would otherwise keep all the cards in memory.
    EXPECT_TRUE(premier->Cache.IsEmpty(TCacheEleve::Bulletins));
    f.ShowSynthese(true);
    // isVisibleTo(&f) asks whether the panel would be seen if f were shown, so the answer depends
    // on the panels inside the window and not on the state of the window itself.
    EXPECT_TRUE(f.PanSynthese->isVisibleTo(&f));
    f.ShowSynthese(false);
    EXPECT_FALSE(f.PanSynthese->isVisibleTo(&f));
}

TEST_F(BulletinWindow, ClassSelectionAndClosingTellTheOtherWindows)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    QList<QPair<int, qintptr>> recus;
    struct Ecoute : QObject
    {
        QList<QPair<int, qintptr>> *recus;
        void customEvent(QEvent *e) override
        {
            // Keeps the two messages under test and drops the others, so that the sizes checked
            // below count just these. Type and WParam are stored together because the two messages
            // carry different things there.
            if (int(e->type()) == MSG_RAFRAICHIR_CLASSE || int(e->type()) == MSG_POLICES_ARBRE)
                recus->append({int(e->type()), static_cast<TWindowMessage *>(e)->WParam});
        }
    } ecoute;
    ecoute.recus = &recus;
    RegisterMessageReceiver(&ecoute);
    TClasse *classe = Eleve(ids[0])->Classe;
    // The incoming message carries the class in its second parameter, and the refresh that the
    // window sends out carries it in WParam, the first one. The comparison below is with the same
    // pointer.
    TWindowMessage m(MSG_CLASSE_SELECTIONNEE, 0, TWindowMessage::FromPointer(classe));
    QCoreApplication::sendEvent(f, &m);
    EXPECT_EQ(f->ClasseCourante, classe);
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0].first, int(MSG_RAFRAICHIR_CLASSE));
    EXPECT_EQ(recus[0].second, TWindowMessage::FromPointer(classe));
    // Emptied so that the message sent on closing is counted apart from the class refresh. From
    // the undocking on, f is not used any more.
    recus.clear();
    EXPECT_TRUE(main->UndockModuleForm());
    UnregisterMessageReceiver(&ecoute);
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0].first, int(MSG_POLICES_ARBRE));
    EXPECT_EQ(recus[0].second, 0);
}


TEST_F(BulletinWindow, ScienceAveragesInDeliberationOnly)
{
    // Two science courses and one history course in every secondary grid.
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '8' WHERE POS IN (1, 2)"));
    // The course types are changed before the school is opened, so that the subjects are read with
    // them. Two science courses and one history course give panels of different length, which the
    // line counts below depend on.
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '9' WHERE POS = 3"));
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->PanMoyenneSciences->isVisible());
    EXPECT_FALSE(f->PanMoyenneHistoireGeo->isVisible());
    EXPECT_TRUE(f->lblPourcent->text().isEmpty());

    // The same pupil, now in the other window: the averages belong to the deliberation, so the
    // panels that were hidden a moment ago must be visible. f is assigned again, as the ordinary
    // window's pointer no longer serves.
    f = Deliberation(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->PanMoyenneSciences->isVisible());
    EXPECT_TRUE(f->PanMoyenneHistoireGeo->isVisible());
    EXPECT_EQ(f->lblMoyenneSciences->text(), QStringLiteral("Moyennes cours de sciences"));
    const QStringList sciences = f->RichInfo->toPlainText().split(QLatin1Char('\n'));
    // A panel has two lines more than it has courses, and the total is the last one: two science
    // courses give 4 lines with the total at index 3, one history course gives 3 lines with the
    // total at index 2.
    ASSERT_EQ(sciences.size(), 4);
    EXPECT_TRUE(sciences[3].startsWith(QStringLiteral("   Total cours de sciences : ")));
    const QStringList histoire = f->RichHistoireGeo->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(histoire.size(), 3);
    EXPECT_TRUE(histoire[2].startsWith(QStringLiteral("   Total cours histoire - géo : ")));
    f->btnSession->click();
    EXPECT_EQ(f->lblMoyenneSciences->text(), QStringLiteral("Moyennes cours de sciences (2e session)"));
    EXPECT_EQ(f->lblMoyenneHistoireGeo->text(), QStringLiteral("Moyennes cours histoire - géo (2e session)"));
    // The comparison is case-sensitive and the second session writes its total with capitals,
    // "Histoire - Géo", unlike the first session's "histoire - géo". Changing either text breaks
    // the matching check.
    EXPECT_TRUE(f->RichHistoireGeo->toPlainText().contains(QStringLiteral("   Total cours Histoire - Géo : ")));
}


// The teachers' windows have the comment stored by a message and do not wait for the field to lose
// focus. The test therefore sends no focus-out event, so the stored text can come from the message
// alone.
TEST_F(BulletinWindow, TheTeachersWindowsCommitTheTitularComment)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    const int colonne = f->grdBulletin->findColumn(ColonnesBulletin::kCotationMatiere);
    TBulletinElevePeriode *periode = f->GetPeriodeColonne(colonne);
    ASSERT_NE(periode, nullptr);
    f->grdBulletin->setCurrentCell(1, colonne);
    f->AfficheCommunications(periode);
    ASSERT_FALSE(f->memSynthese->isReadOnly());
    f->memSynthese->setPlainText(QStringLiteral("Très bon trimestre"));
    TWindowMessage m(MSG_VALIDER_COMMENTAIRE);
    QCoreApplication::sendEvent(f, &m);
    EXPECT_EQ(periode->GetCommentaireTitulaire(), QStringLiteral("Très bon trimestre"));
    const int numero = periode->PERIODE_NUM;
    TWindowMessage recharge(MSG_BULLETINS_MODIFIES);
    QCoreApplication::sendEvent(f, &recharge);
    ASSERT_NE(f->BulletinAffiche, nullptr);
    // Read from the period found again by number in the reloaded card, as the former object may be
    // gone. This separates a comment that was saved from one that was just set in memory.
    EXPECT_EQ(f->BulletinAffiche->GetPeriodes()->FindPeriode(numero)->GetCommentaireTitulaire(),
              QStringLiteral("Très bon trimestre"));
    // The memo keeps what the column holds: 255 characters here.
    f->memSynthese->setPlainText(QString(300, QLatin1Char('x')));
    // The limit works when the text is put in the memo, before it is stored: of 300 characters the
    // first check already sees 255, so nothing longer can reach the column.
    EXPECT_EQ(f->memSynthese->toPlainText().size(), 255);
}


// The swap needs three things at once: a model with TYPE_TOTAL 14, the school's FASE and the same
// value in the setting. The window then asks the main window to exchange it, and passes its own
// address so that the receiver knows which one to replace. A handler of the test takes the
// request, so the exchange itself does not happen and f stays usable.
TEST_F(BulletinWindow, TheConfiguredSchoolSwapsToTheCompetenceCard)
{
    ExecSql(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 14 WHERE MODELEID = 320"));
    Ouvre();
    GlobalParams.FASE = QStringLiteral("5678");
    QSettings().setValue(QStringLiteral("Deploiement/EcoleBasculeBulletin"), QStringLiteral("5678"));
    QList<qintptr> demandes;
    RegisterMainWindowHandler(MSG_PERMUTER_BULLETINS,
                              [&](TFrmMain &, TWindowMessage &m) { demandes << m.WParam; });
    const QList<int> ids = Secondaires();
    // No ASSERT until the cleanup below has run: it would leave the test with a handler that
    // refers to a dead local list, and with a setting that QSettings keeps beyond this test. An
    // empty list of pupils thus becomes a null f, which is asserted after the cleanup.
    TFrmBulletinEleve *f = ids.isEmpty() ? nullptr : Bulletin(ids[0]);
    // Lets the events still waiting in the queue be delivered while the test's handler is in
    // place; once it is taken out, a late request would miss the list.
    QCoreApplication::processEvents();
    RegisterMainWindowHandler(MSG_PERMUTER_BULLETINS, nullptr);
    QSettings().remove(QStringLiteral("Deploiement/EcoleBasculeBulletin"));
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->BasculeFaite);
    EXPECT_EQ(demandes, QList<qintptr>{TWindowMessage::FromPointer(f)});
    // That school's window is only hidden on closing: nobody is told.
    QList<int> recus;
    struct Ecoute : QObject
    {
        QList<int> *recus;
        void customEvent(QEvent *e) override
        {
            if (int(e->type()) == MSG_POLICES_ARBRE)
                recus->append(int(e->type()));
        }
    } ecoute;
    ecoute.recus = &recus;
    RegisterMessageReceiver(&ecoute);
    // For the swapped window, closing means hiding: f must remain a valid object, as isVisible is
    // called on it afterwards, and the listener must not receive the tree's message that an
    // ordinary closing sends.
    f->close();
    UnregisterMessageReceiver(&ecoute);
    EXPECT_TRUE(recus.isEmpty());
    EXPECT_FALSE(f->isVisible());
}

// The counterpart of the test above, with the same model and the same FASE but no setting. It
// shows that the setting decides, and that the window then goes on to show the usual card.
TEST_F(BulletinWindow, WithoutTheSettingNoSchoolSwaps)
{
    ExecSql(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 14 WHERE MODELEID = 320"));
    Ouvre();
    GlobalParams.FASE = QStringLiteral("5678");
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(f->BasculeFaite);
    EXPECT_EQ(f->BulletinAffiche, Eleve(ids[0])->GetBulletin());
}


TEST_F(BulletinWindow, GradesTypedInTheWindowRefreshTheResultsOrAreRefused)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Deliberation(ids[0]);
    ASSERT_NE(f, nullptr);
    // The open period's grade column (Pâques), first subject.
    int colonne = -1;
    // With the lock on one column is open, and the loop finds it. The -1 stays when none is open,
    // and the ASSERT then stops the test before a cell is addressed with it.
    for (int c : f->grdBulletin->columnsOfKind(ColonnesBulletin::kCotationMatiere))
        if (f->GetPeriodeColonne(c))
            colonne = c;
    ASSERT_GT(colonne, 0);
    const int rangee = TGrilleBulletin::kPremiereLigne;
    TBulletinEleveMatiere *ligne = f->Grille()->LigneCellule(rangee, colonne);
    ASSERT_NE(ligne, nullptr);
    const QString stocke = ligne->COTE;
    const QString avant = f->lblPourcent->text();
    // The new grade must differ from the stored one, or the percentage could stay the same and the
    // last checks would prove nothing: a stored 20 becomes 0, and anything else becomes 20.
    const QString nouvelle = stocke == QLatin1String("20") ? QStringLiteral("0") : QStringLiteral("20");

    {
        // Answers the message box in place of a user, as an open box would otherwise block the
        // run. The block ends its life before the valid grade is typed, so that entry is made
        // without a prepared answer.
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        QString texte = QStringLiteral("25");
        EXPECT_FALSE(f->Grille()->SaisitCellule(rangee, colonne, texte));
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown()[0].text,
                  QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et 20"));
    }
    // A refusal must leave no trace in the three places that could have changed: the line's
    // object, the cell's text and the percentage.
    EXPECT_EQ(ligne->COTE, stocke);
    EXPECT_EQ(f->grdBulletin->cellText(rangee, colonne), stocke);
    EXPECT_EQ(f->lblPourcent->text(), avant);

    QString texte = nouvelle;
    EXPECT_TRUE(f->Grille()->SaisitCellule(rangee, colonne, texte));
    EXPECT_EQ(ligne->COTE, nouvelle);
    // The accepted grade must be in the database at once, without a separate save. The row is
    // found by card, period and subject, as one card has a line per subject in each period.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COTE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1 AND "
                                        "PERIODE_NUM = %2 AND MATIEREID = %3")
                             .arg(f->BulletinAffiche->Id)
                             .arg(ligne->Periode->PERIODE_NUM)
                             .arg(ligne->MATIEREID))
                  .toString(),
              nouvelle);
    // The results panel follows the accepted grade.
    EXPECT_NE(f->lblPourcent->text(), avant);
    // A percentage that merely changed could still be wrong, so the label is also compared with
    // the text built from the card's own annual percentage.
    EXPECT_EQ(f->lblPourcent->text(), TextePourcentageAnnuel(f->BulletinAffiche->GetPourcentageAnnuel()));
}


// One row of the table below: the school name in the settings, the name and year of the session,
// and whether the modules display is expected.
struct CasEcole
{
    const char *reglage;
    const char *nom;
    int annee;
    bool attendu;
};

TEST_F(BulletinWindow, TheModulesDisplayOfTheConfiguredSchool)
{
    Ouvre();
    // The first two rows put the limit between 2021 and 2022 for a school whose name matches the
    // setting. The third has a late enough year but another name, so the year alone must not turn
    // the display on.
    const CasEcole cas[] = {
        {"Athénée Royal", "Athénée Royal", 2022, true},
        {"Athénée Royal", "Athénée Royal", 2021, false},
        {"Athénée Royal", "Lycée", 2024, false},
        {"", "", 2024, false},
    };
    for (const CasEcole &c : cas) {
        SCOPED_TRACE(std::string(c.nom) + " " + std::to_string(c.annee));
        QSettings().setValue(QStringLiteral("Deploiement/EcoleAffichageModules"), QString::fromUtf8(c.reglage));
        GlobalParams.NOM_OFFIC = QString::fromUtf8(c.nom);
        GlobalParams.ANNEE = c.annee;
        // A new window for each case, with FormShow called directly: the settings are read there,
        // so a window made before the values were changed would tell nothing about them.
        TFrmBulletinEleve f;
        f.FormShow();
        EXPECT_EQ(TFrmBulletinEleve::AffichageModulesEcole, c.attendu);
    }
    QSettings().remove(QStringLiteral("Deploiement/EcoleAffichageModules"));

    // The setting holds several schools separated by semicolons. 2222 is the second entry, so the
    // list has to be split and not compared as a whole; 3333 is not in it and must leave the hint
    // empty.
    QSettings().setValue(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"), QStringLiteral("1111;2222"));
    GlobalParams.FASE = QStringLiteral("2222");
    TFrmBulletinEleve avec;
    avec.FormShow();
    EXPECT_EQ(avec.HintDateModules, QStringLiteral("Affiche le total d'évaluation"));
    GlobalParams.FASE = QStringLiteral("3333");
    TFrmBulletinEleve sans;
    sans.FormShow();
    EXPECT_TRUE(sans.HintDateModules.isEmpty());
    QSettings().remove(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"));
    // This flag is static and outlives the windows, so it is put back by hand; otherwise a later
    // test in the same process would start with the last value left here.
    TFrmBulletinEleve::AffichageModulesEcole = false;
}


// The right is asked again at the moment of storing, even when the fields were opened for typing.
// The school becomes read-only after the window has shown its pupil, so the texts can still be
// changed and the refusal has to come when the field is left.
TEST_F(BulletinWindow, TheEditRightIsAskedBeforeATextIsStored)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    const int colonne = f->grdBulletin->findColumn(ColonnesBulletin::kCotationMatiere);
    TBulletinElevePeriode *periode = f->GetPeriodeColonne(colonne);
    ASSERT_NE(periode, nullptr);
    f->grdBulletin->setCurrentCell(1, colonne);
    f->AfficheCommunications(periode);
    const QString stocke = periode->REMCOMPETDISCIPLINE;
    main->Ecole()->LectureSeule = true;
    {
        // Two answers are prepared, one for each field that is left. The count of 2 below shows
        // that both stores asked, and that neither refusal went by in silence.
        ScriptedMessageResponder boites{MessageAnswer::Ok, MessageAnswer::Ok};
        f->edComEleve->setText(QStringLiteral("Refusé"));
        Quitte(f->edComEleve);
        f->memSynthese->setPlainText(QStringLiteral("Refusé aussi"));
        Quitte(f->memSynthese);
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_TRUE(boites.Shown()[0].text.startsWith(QStringLiteral("Vous n'avez pas le droit de modifier les données.")));
    }
    main->Ecole()->LectureSeule = false;
    // After a refusal the field must go back to the stored text; if it kept the typed one, the
    // user would take it for saved. The object and the database row are checked as well.
    EXPECT_EQ(f->edComEleve->text(), stocke);
    EXPECT_EQ(periode->REMCOMPETDISCIPLINE, stocke);
    EXPECT_NE(f->memSynthese->toPlainText(), QStringLiteral("Refusé aussi"));
    EXPECT_FALSE(FirstValue(QStringLiteral("SELECT REMCOMPETDISCIPLINE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = "
                                           "%1 AND PERIODE_NUM = %2")
                                .arg(f->BulletinAffiche->Id)
                                .arg(periode->PERIODE_NUM))
                     .isValid());
}


TEST_F(BulletinWindow, TheSpecialisedPanelFollowsThePhase)
{
    // The secondary model becomes a specialised one (model set C).
    for (const char *table : {"BULLETIN_MODELE_PERIODE", "BULLETIN_CLASSE", "BULLETIN_MODELE"})
        ExecSql(QStringLiteral("UPDATE %1 SET MODELEID = 339 WHERE MODELEID = 320").arg(QLatin1String(table)));
    // The pupils are chosen with SQL and not with Secondaires, which needs the open session: the
    // phases have to be written to the study rows before Ouvre reads them.
    QList<int> eleves;
    for (int id : school.studentIds) {
        if (school.leftIds.contains(id) || id == school.classChangerId)
            continue;
        const QString classe = FirstValue(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND "
                                                         "DATE_SORTIE IS NULL")
                                              .arg(id))
                                   .toString();
        if (!classe.isEmpty() && !classe.startsWith(QLatin1Char('M')) && !classe.startsWith(QLatin1Char('P')))
            eleves << id;
    }
    ASSERT_GE(eleves.size(), 3);
    // Each case gives the phase, the mark to ignore a year, the title expected, the decision
    // number kept in the memo's "tag" property and whether the jury has its panel. Number 2, the
    // end of phase 1, is missing here because it needs a card of last year; the next test covers
    // it.
    const struct
    {
        const char *phase;
        const char *ignore;
        const char *titre;
        int decision;
        bool jury;
    } cas[] = {{"1", "1", "Avis d'orientation à l'issue de l'observation", 1, false},
               {"2", "0", "Décision à l'issue de la phase 2", 3, false},
               {"3", "0", "Décision à l'issue de la phase 3", 4, true}};
    for (int i = 0; i < 3; ++i)
        ExecSql(QStringLiteral("UPDATE ETUDES SET PHASE_SP = '%1', IGNORE_AN_PHASE = '%2' WHERE ELEVE_ID = %3")
                    .arg(QLatin1String(cas[i].phase), QLatin1String(cas[i].ignore))
                    .arg(eleves[i]));
    Ouvre();
    TFrmBulletinEleve *f = Deliberation(eleves[0]);
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(cas[i].phase);
        SelectionneArbre(eleves[i]);
        ASSERT_EQ(f->EleveCourant, Eleve(eleves[i]));
        EXPECT_TRUE(f->PanSpecialise->isVisible());
        EXPECT_FALSE(f->PanResultat->isVisible());
        EXPECT_TRUE(f->lblPourcent->text().isEmpty());
        EXPECT_EQ(f->lblTitreDecisionSpecialise->text(), QString::fromUtf8(cas[i].titre));
        EXPECT_EQ(f->memDecisionSpecialise->property("tag").toInt(), cas[i].decision);
        EXPECT_EQ(f->PanJuryQualification->isVisible(), cas[i].jury);
        // The jury's memo under its caption; the prolongation's buttons after theirs, on one row.
        EXPECT_EQ(f->lblJuryQualification->isVisible(), cas[i].jury);
        EXPECT_EQ(f->lblJuryQualification->text(), QStringLiteral("Décision du jury de qualification"));
        if (cas[i].jury)
            EXPECT_LT(f->lblJuryQualification->mapTo(f, QPoint()).y(),
                      f->memJuryQualificationSpecial->mapTo(f, QPoint()).y());
        ASSERT_TRUE(f->lblProlongationPhase->isVisible());
        EXPECT_EQ(f->lblProlongationPhase->text(), QStringLiteral("Prolongation de phase:"));
        // The label and the buttons can have different parents, so their own coordinates cannot be
        // compared. Both rectangles are mapped to the window first.
        const QRect libelle(f->lblProlongationPhase->mapTo(f, QPoint()), f->lblProlongationPhase->size());
        QRadioButton *const boutons[] = {f->RbProlongPhaseOui, f->RbProlongPhaseNon};
        for (QRadioButton *b : boutons) {
            ASSERT_TRUE(b->isVisible());
            const QRect r(b->mapTo(f, QPoint()), b->size());
            EXPECT_GE(r.left(), libelle.right()) << b->text().toStdString();
            // Label and button need not have the same height, so equal tops are not asked for:
            // they count as being on one row when the label's middle lies between the button's top
            // and bottom.
            EXPECT_TRUE(r.top() <= libelle.center().y() && libelle.center().y() <= r.bottom());
        }
        EXPECT_EQ(f->RbProlongPhaseOui->text(), QStringLiteral("Oui"));
        EXPECT_EQ(f->RbProlongPhaseNon->text(), QStringLiteral("Non"));
    }
}

// In phase 1, a pupil with a card of last year (and not told to ignore it)
// is at the end of phase 1; otherwise he is at the end of the observation.
TEST_F(BulletinWindow, PhaseOneDecisionFollowsLastYearsCard)
{
    for (const char *table : {"BULLETIN_MODELE_PERIODE", "BULLETIN_CLASSE", "BULLETIN_MODELE"})
        ExecSql(QStringLiteral("UPDATE %1 SET MODELEID = 339 WHERE MODELEID = 320").arg(QLatin1String(table)));
    QList<int> eleves;
    for (int id : school.studentIds) {
        if (school.leftIds.contains(id) || id == school.classChangerId)
            continue;
        const QString classe = FirstValue(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %1 AND "
                                                         "DATE_SORTIE IS NULL")
                                              .arg(id))
                                   .toString();
        if (!classe.isEmpty() && !classe.startsWith(QLatin1Char('M')) && !classe.startsWith(QLatin1Char('P')))
            eleves << id;
    }
    ASSERT_GE(eleves.size(), 3);
    const int anneePrecedente = school.year - 1;
    // Three pupils separate the two conditions. The first has last year's card and no mark to
    // ignore it, so he gets decision 2; the second has the card but is told to ignore it, the
    // third has no card, and both get decision 1.
    const struct
    {
        bool carte;
        const char *ignore;
        const char *titre;
        int decision;
    } cas[] = {{true, "0", "Décision à l'issue de la phase 1", 2},
               {true, "1", "Avis d'orientation à l'issue de l'observation", 1},
               {false, "0", "Avis d'orientation à l'issue de l'observation", 1}};
    for (int i = 0; i < 3; ++i) {
        ExecSql(QStringLiteral("UPDATE ETUDES SET PHASE_SP = '1', IGNORE_AN_PHASE = '%1' WHERE ELEVE_ID = %2")
                    .arg(QLatin1String(cas[i].ignore))
                    .arg(eleves[i]));
        if (!cas[i].carte)
            continue;
        // Last year in the same class and grid.
        TQueryInternal q;
        // Copies the pupil's current study into last year, with a new number and 1 September of
        // that year as the entry date, so that class and grid stay the same. DATE_SORTIE IS NULL
        // restricts the copy to one study, which RowsAffected confirms.
        q.SQL().Add(QStringLiteral(
            "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, SOUS_CLASSE, "
            "CODE_IMPLANTATION, INSCRIPTION_DATE) SELECT :iId, ELEVE_ID, :iAnnee, CLASSE_CODE, GRILLE_CODE, "
            "SOUS_CLASSE, CODE_IMPLANTATION, :dtInscription FROM ETUDES WHERE ELEVE_ID = :iEleve AND "
            "ANNEE_SCOLAIRE = :iCourante AND DATE_SORTIE IS NULL"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(DataModule1->NextCounter(QStringLiteral("ETUDES")));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(anneePrecedente);
        q.ParamByName(QStringLiteral("dtInscription"))
            .SetAsDateTime(TDateTime::FromDate(QDate(anneePrecedente, 9, 1)));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleves[i]);
        q.ParamByName(QStringLiteral("iCourante")).SetAsInteger(school.year);
        q.ExecSQL();
        ASSERT_EQ(q.RowsAffected(), 1);
    }
    {
        // A second school, opened on last year, creates the cards through the model's own code.
        // The block closes it before Ouvre opens the current year, so the two are not in memory
        // together and the window reads last year's card from the database.
        TEcole precedente(QStringLiteral("0"), anneePrecedente, QString(), false, TDateTime(), std::nullopt, false);
        QStringList definies;
        for (int i = 0; i < 3; ++i) {
            if (!cas[i].carte)
                continue;
            TEleve *ancien = precedente.GetEleveById(eleves[i]);
            ASSERT_NE(ancien, nullptr);
            // Two pupils may share a class and grid, and the definition belongs to the pair, not
            // to the pupil. The key records the pairs already done, so the definition is created
            // and saved once before the cards that depend on it.
            const QString cle = ancien->CLASSE_CODE + QLatin1Char('|') + ancien->GRILLE_CODE;
            if (!definies.contains(cle)) {
                TClassesBulletins *definitions = precedente.GetClassesBulletins();
                ASSERT_NE(definitions->CreeDepuisModele(ancien->CLASSE_CODE, ancien->GRILLE_CODE,
                                                        precedente.GetModelesBulletins()->FindById(339)),
                          nullptr);
                ASSERT_TRUE(definitions->Save());
                definies << cle;
            }
            ASSERT_NE(ancien->CreeBulletin(), nullptr);
        }
    }
    Ouvre();
    TFrmBulletinEleve *f = Deliberation(eleves[0]);
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(std::string(cas[i].titre) + " ignore " + cas[i].ignore);
        SelectionneArbre(eleves[i]);
        ASSERT_EQ(f->EleveCourant, Eleve(eleves[i]));
        // Checks the premise before the outcome: the second pupil does have last year's card, so
        // his title can differ from the first one's just because of the mark to ignore it.
        EXPECT_EQ(Eleve(eleves[i])->GetBulletinAnneePrecedente() != nullptr, cas[i].carte);
        EXPECT_TRUE(f->PanSpecialise->isVisible());
        EXPECT_FALSE(f->PanJuryQualification->isVisible());
        EXPECT_EQ(f->lblTitreDecisionSpecialise->text(), QString::fromUtf8(cas[i].titre));
        EXPECT_EQ(f->memDecisionSpecialise->property("tag").toInt(), cas[i].decision);
    }
}

// Takes a picture of the main window in both modes and compares nothing but the pointers.
// processEvents lets the pending layout and paint events run first, or the pictures could show a
// half-drawn window.
TEST_F(BulletinWindow, Screenshots)
{
    Ouvre();
    const QList<int> ids = Secondaires();
    ASSERT_FALSE(ids.isEmpty());
    TFrmBulletinEleve *f = Bulletin(ids[0]);
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    Capture(*main, QStringLiteral("ordinaire"));
    f = Deliberation(ids[0]);
    ASSERT_NE(f, nullptr);
    QApplication::processEvents();
    Capture(*main, QStringLiteral("deliberation"));
}

} // namespace bulletinwindowtest

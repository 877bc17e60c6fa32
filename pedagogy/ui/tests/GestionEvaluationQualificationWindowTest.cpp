// The qualifying tests definition window, offscreen: the tree of qualifying
// sections, editing dates, types, locks and subjects under the toolbar's
// edit, save and cancel, the pupils' tests brought in line, the grid's
// deletion refused while pupils hold results, and the year buttons.

#include "pedagogy/ui/Frm_GestionEvaluationQualification.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "organisation/ui/Frm_CreationClasse.h"
#include "pedagogy/EpreuvesQualification.h"
#include "pedagogy/ui/Frm_GestionModule.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The school year is named by its first calendar year, so a test in February of this year is dated
// 2026.
constexpr int kGeqAnnee = 2025;

// Sends one of the toolbar's messages (edit, save, cancel) straight to the window. sendEvent
// delivers at once, so the effects can be checked on the next line and the event may live on the
// stack.
void EnvoieGeq(QWidget &w, TMessageFenetre message)
{
    TWindowMessage m(message);
    QCoreApplication::sendEvent(&w, &m);
}

int CompteGeq(const QString &sql)
{
    return FirstValue(sql).toInt();
}

// Takes the row first, then the column. visualRect is in viewport coordinates and item views take
// their mouse events there, so the click goes to the viewport; the cell has to be laid out and in
// view.
void CliqueCelluleGeq(TStringGrid *g, int ligne, int colonne)
{
    const QRect r = g->visualRect(g->model()->index(ligne, colonne));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
}

class FenetreEpreuvesQualif : public ::testing::Test
{
protected:
    // Classes, subjects and global settings are all prepared before the window is created, because
    // it fills its tree from them when shown.
    FenetreEpreuvesQualif()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = kGeqAnnee});
        // The two global settings are saved before being replaced, and the destructor puts them
        // back.
        ancienneAnnee = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kGeqAnnee;
        ancienOldBulProf = GlobalParams.OLDBULPROF;
        GlobalParams.OLDBULPROF = 4;
        // Counts the current enrolments by class and grid, the largest group first and ties by
        // class code, so the choice is the same at each run and the class chosen has pupils.
        const QString grilles =
            QStringLiteral("SELECT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = "
                           "%1 AND DATE_SORTIE IS NULL GROUP BY CLASSE_CODE, GRILLE_CODE ORDER "
                           "BY COUNT(*) DESC, CLASSE_CODE")
                .arg(kGeqAnnee);
        classe5 = FirstValue(grilles + QStringLiteral(" LIMIT 1")).toString();
        // Wraps the same one-row query, so that the grid belongs to the class just read.
        grille5 =
            FirstValue(QStringLiteral("SELECT GRILLE_CODE FROM (") + grilles + QStringLiteral(" LIMIT 1) g"))
                .toString();
        // Another class that has pupils, the one with the lowest code. The school must therefore
        // have at least two classes in use.
        classe6 =
            FirstValue(QStringLiteral("SELECT MIN(CLASSE_CODE) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                      "DATE_SORTIE IS NULL AND CLASSE_CODE <> '%2'")
                           .arg(kGeqAnnee)
                           .arg(classe5))
                .toString();
        // A fifth-year and a sixth-year qualification class.
        ExecSql(
            QStringLiteral("UPDATE CLASSE SET NIVEAU = '5', TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '%1'")
                .arg(classe5));
        ExecSql(
            QStringLiteral("UPDATE CLASSE SET NIVEAU = '6', TYPE_ENSEIGNEMENT = 3 WHERE CLASSE_CODE = '%1'")
                .arg(classe6));
        // Subjects 96000 to 96002 at positions 1 to 3. The first two have TYPE_EI 1 and the third
        // NULL, so the grid has a subject to leave out. The class and grid codes are filled in by
        // one arg call, which replaces %2 and %3 together.
        for (int i = 0; i < 3; ++i)
            ExecSql(QStringLiteral(
                        "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                        "ANNEESCOLAIRE, MATIEREID, POS, TYPE_MATIERE, SEUIL, TYPE_EI) VALUES (%1, '%2', "
                        "'%3', %4, %5, %6, '0', 0, %7)")
                        .arg(96000 + i)
                        .arg(classe5, grille5)
                        .arg(kGeqAnnee)
                        .arg(school.subjectIds.at(i))
                        .arg(i + 1)
                        .arg(i < 2 ? QStringLiteral("1") : QStringLiteral("NULL")));
        w = std::make_unique<TfrmGestionEvaluationQualification>();
        w->resize(1100, 500);
        // The reference year is set before FormShow, which loads the window. It is the latest year
        // the window can go to: at that year the plus button is disabled.
        w->SetAnneeReference(kGeqAnnee);
        w->FormShow();
        w->show();
    }

    ~FenetreEpreuvesQualif() override
    {
        // The window goes first, while the global settings it was opened with and the database are
        // still there.
        w.reset();
        GlobalParams.OLDBULPROF = ancienOldBulProf;
        GlobalParams.ANNEE = ancienneAnnee;
    }

    // Nodes that carry no class are skipped. The loop has no break, so when several nodes carry
    // the class the last in tree order is selected. A failed ASSERT leaves this helper only, not
    // the test that called it.
    void Selectionne(const QString &classe)
    {
        QTreeWidgetItem *noeud = nullptr;
        for (QTreeWidgetItemIterator it(w->treeGrilleQualifiante); *it; ++it)
            if (TClasse *c = NodeClasse(*it); c && c->ClasseCode == classe)
                noeud = *it;
        ASSERT_TRUE(noeud) << classe.toStdString();
        w->treeGrilleQualifiante->setCurrentItem(noeud);
    }

    // Test 1 formative on the 15/02, locked, covering the first subject.
    void DefinitEpreuve1()
    {
        TStringGrid *g = w->grdEpreuve;
        EnvoieGeq(*w, MSG_MODIFIER);
        // Column n holds test n; column 0 holds the row labels.
        EXPECT_TRUE(g->commitCellText(TfrmGestionEvaluationQualification::kLigneDate, 1,
                                      QStringLiteral("15/02/2026")));
        w->ComboType(1)->setCurrentIndex(w->ComboType(1)->findText(QStringLiteral("formative")));
        // textActivated is emitted only when a user picks an entry, not by setCurrentIndex, so it
        // is emitted by hand to let the window record the type.
        Q_EMIT w->ComboType(1)->textActivated(QStringLiteral("formative"));
        // One click flips the lock cell; the tests then expect Ouvert to be true for test 1.
        CliqueCelluleGeq(g, TfrmGestionEvaluationQualification::kLigneVerrou, 1);
        CliqueCelluleGeq(g, TfrmGestionEvaluationQualification::kPremiereMatiere, 1);
        // Twice on the same cell: the coverage is as before.
        CliqueCelluleGeq(g, TfrmGestionEvaluationQualification::kPremiereMatiere + 1, 2);
        // The second click takes the subject off again, but the first has already created test 2.
        // It stays defined with no subject, which is why later checks find two tests and only one
        // covered subject.
        CliqueCelluleGeq(g, TfrmGestionEvaluationQualification::kPremiereMatiere + 1, 2);
    }

    // Declared first and so destroyed last, after everything that may use the database.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // classe5 with grille5 is the fifth-year grid most tests edit; classe6 is the sixth-year class
    // that needs a predecessor.
    QString classe5, grille5, classe6;
    int ancienOldBulProf = 0;
    int ancienneAnnee = 0;
    std::unique_ptr<TfrmGestionEvaluationQualification> w;
};

} // namespace

TEST_F(FenetreEpreuvesQualif, TreeColumnsAndEditing)
{
    // The single answer is for the information box about the unreadable date.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    QStringList classes;
    for (QTreeWidgetItemIterator it(w->treeGrilleQualifiante); *it; ++it)
        if (TClasse *c = NodeClasse(*it))
            classes << c->ClasseCode;
    // A class can be met on more than one node of the tree, so the codes are reduced to one each
    // before comparing.
    classes.removeDuplicates();
    classes.sort();
    QStringList attendues{classe5, classe6};
    attendues.sort();
    // The school's other classes were not turned into qualification classes and must not appear.
    EXPECT_EQ(classes, attendues);
    EXPECT_TRUE(w->lblTitre->text().startsWith(QStringLiteral("Récapitulatif des épreuves intégrées : année "
                                                              "scolaire ")));
    EXPECT_FALSE(w->btnPlus->isEnabled());

    Selectionne(classe5);
    TStringGrid *g = w->grdEpreuve;
    EXPECT_TRUE(g->isVisibleTo(w.get()));
    // The label column and ten possible tests.
    EXPECT_EQ(g->columnCount(), 11);
    EXPECT_EQ(g->headerText(10), QStringLiteral("10"));
    // Three fixed rows, for the date, the type and the lock, plus one row for each of the two
    // subjects.
    ASSERT_EQ(g->rowCount(), 5); // the two subjects taking part in tests
    EXPECT_EQ(g->cellText(TfrmGestionEvaluationQualification::kLigneType, 0),
              QStringLiteral("Type d'évaluation"));
    EXPECT_FALSE(g->isEnabled());
    // Read-only: nothing is taken.
    EXPECT_FALSE(
        g->commitCellText(TfrmGestionEvaluationQualification::kLigneDate, 1, QStringLiteral("01/03/2026")));

    DefinitEpreuve1();
    EXPECT_TRUE(g->isEnabled());
    // A date that does not read: an information box, nothing stored.
    EXPECT_FALSE(
        g->commitCellText(TfrmGestionEvaluationQualification::kLigneDate, 3, QStringLiteral("32/13/2026")));
    // Stops the test if no box was shown, since the next line reads the first one.
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Information);
    TEpreuvesIntegreesClasse *definitions = w->GrilleSelectionnee()->GetEpreuvesIntegreesClasse();
    // A definition comes into being with the first accepted input of its column. The refused date
    // must not have created test 3.
    EXPECT_FALSE(definitions->FindByNum(3));
    TEpreuveIntegreeClasse *d1 = definitions->FindByNum(1);
    ASSERT_TRUE(d1);
    EXPECT_EQ(d1->TypeEvaluation, kEpreuveFormative);
    EXPECT_TRUE(d1->Ouvert);
    // The text is read day first: 15/02/2026 is 15 February.
    EXPECT_EQ(d1->DateEpreuve.ToDate(), QDate(2026, 2, 15));
    EXPECT_EQ(d1->GetMatieres()->Count(), 1);
    EXPECT_EQ(definitions->FindByNum(2)->GetMatieres()->Count(), 0);

    QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
    w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) +
                   QStringLiteral("/GestionEvaluationQualification.png"));

    // Saving writes the definitions, creates the pupils' tests from them and puts the window back
    // to read-only; the checks below follow these three effects.
    EnvoieGeq(*w, MSG_ENREGISTRER);
    EXPECT_TRUE(w->LectureSeule());
    EXPECT_FALSE(g->isEnabled());
    EXPECT_EQ(CompteGeq(QStringLiteral(
                            "SELECT COUNT(*) FROM EI_CLASSE WHERE CODE_CLASSE = '%1' AND NUM_EPREUVE = 1 "
                            "AND TYPE_EVALUATION = 1 AND OUVERT = 1")
                            .arg(classe5)),
              1);
    // Test 1 with its first subject is the only pair; test 2 has no subject and adds no row.
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), 1);
    const int eleves = int(ElevesDeLaGrille(*w->Ecole(), *w->GrilleSelectionnee()).size());
    // Without pupils the next check would compare 0 with 0 and prove nothing.
    EXPECT_GT(eleves, 0);
    // Every pupil of the grid gets a row for test 1, though no result has been entered.
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE WHERE CODE_ETUDE = '%1' AND "
                                       "EPREUVE_NUM = '1'")
                            .arg(classe5)),
              eleves);
}

// Cancel reads the grid's definitions again from the database.
TEST_F(FenetreEpreuvesQualif, CancelReloadsFromDatabase)
{
    ScriptedMessageResponder boites;
    Selectionne(classe5);
    DefinitEpreuve1();
    // Gives the database a known state for the cancel to return to.
    EnvoieGeq(*w, MSG_ENREGISTRER);

    EnvoieGeq(*w, MSG_MODIFIER);
    w->grdEpreuveComboSelection(1, QStringLiteral("UAA"));
    CliqueCelluleGeq(w->grdEpreuve, TfrmGestionEvaluationQualification::kLigneVerrou, 1);
    // An edit changes the definitions in memory at once, before any save, so cancelling has to
    // reload them and not just redraw the grid.
    EXPECT_EQ(w->GrilleSelectionnee()->GetEpreuvesIntegreesClasse()->FindByNum(1)->TypeEvaluation,
              kEpreuveUAA);
    EnvoieGeq(*w, MSG_ANNULER);
    EXPECT_TRUE(w->LectureSeule());
    // Looked up again after the cancel, as reloading may replace the definition objects; a pointer
    // taken earlier must not be kept.
    TEpreuveIntegreeClasse *d1 = w->GrilleSelectionnee()->GetEpreuvesIntegreesClasse()->FindByNum(1);
    EXPECT_EQ(d1->TypeEvaluation, kEpreuveFormative);
    EXPECT_TRUE(d1->Ouvert);
    // The combo box and the date cell are checked as well, since they hold their own copy of what
    // the definitions say.
    EXPECT_EQ(w->ComboType(1)->currentText(), QStringLiteral("formative"));
    EXPECT_EQ(w->grdEpreuve->cellText(TfrmGestionEvaluationQualification::kLigneDate, 1),
              QStringLiteral("15/02/2026"));
    // The next save has nothing of the cancelled change to write.
    EnvoieGeq(*w, MSG_MODIFIER);
    EnvoieGeq(*w, MSG_ENREGISTRER);
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE WHERE TYPE_EVALUATION = 3")), 0);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// A save that would delete pupils' results is refused with a warning and the
// window stays in editing; the grid's deletion is refused while pupils hold
// results and goes through once they hold none.
TEST_F(FenetreEpreuvesQualif, RefusalsKeepPupilsResults)
{
    ScriptedMessageResponder boites;
    Selectionne(classe5);
    DefinitEpreuve1();
    EnvoieGeq(*w, MSG_ENREGISTRER);
    // value(0) gives a null pointer for an empty list, which the ASSERT below catches before it is
    // used.
    TEleve *eleve = ElevesDeLaGrille(*w->Ecole(), *w->GrilleSelectionnee()).value(0);
    ASSERT_TRUE(eleve);
    TEpreuvesEleve *epreuves = eleve->GetEpreuves();
    // One saved result for test 1 in the first subject is enough to block both the removal of that
    // subject and the deletion of the grid's tests.
    epreuves->SetResultatMatiere(1, school.subjectIds.at(0), QStringLiteral("2"));
    epreuves->Save();

    EnvoieGeq(*w, MSG_MODIFIER);
    boites.Script(MessageAnswer::Ok);
    // The subject is already covered by test 1, so this click takes it off, and with it the
    // pupil's result if the save went through.
    CliqueCelluleGeq(w->grdEpreuve, TfrmGestionEvaluationQualification::kPremiereMatiere, 1);
    EnvoieGeq(*w, MSG_ENREGISTRER);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Warning);
    EXPECT_TRUE(boites.Shown().at(0).text.contains(QStringLiteral("L'épreuve n° 1")));
    // The refused save leaves the user in editing with the change still pending, while the
    // database keeps its row.
    EXPECT_FALSE(w->LectureSeule());
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EI_MATIERES_CLASSE")), 1);
    // Drops the pending removal and leaves editing, so the deletion below starts from the saved
    // state.
    EnvoieGeq(*w, MSG_ANNULER);

    // Answers are used in order: Yes to the confirmation, then Ok to the refusal. With the earlier
    // warning this makes three messages shown.
    boites.Script(MessageAnswer::Yes);
    boites.Script(MessageAnswer::Ok);
    w->Effacerlespreuvesintermdiaresdelagrille1->trigger();
    ASSERT_EQ(boites.Shown().size(), 3);
    EXPECT_EQ(
        boites.Shown().at(1).text,
        QStringLiteral("Confirmez-vous la suppression de toutes les épreuves intermédiaires de la grille ") +
            classe5 + QStringLiteral(" ") + grille5 +
            QStringLiteral(
                " ?\r\nCette opération n'est possible que si aucune évaluation n'a été atribuée aux "
                "élèves."));
    EXPECT_EQ(boites.Shown().at(2).kind, MessageKind::Warning);
    // Tests 1 and 2 (the second made by the clicks on its subject) stay.
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE")), 2);

    // A result of '0' counts as no result, so the rows can stay and the deletion is allowed. Only
    // the confirmation is shown this time, the fourth message.
    ExecSql(QStringLiteral("UPDATE EPREUVE_ELEVE_MATIERE SET RESULTAT = '0'"));
    boites.Script(MessageAnswer::Yes);
    w->Effacerlespreuvesintermdiaresdelagrille1->trigger();
    EXPECT_EQ(boites.Shown().size(), 4);
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EI_CLASSE")), 0);
    // The pupils' tests go together with the definitions they were created from.
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM EPREUVE_ELEVE")), 0);
    // The grid is refreshed after the deletion: the type of test 1 is blank again.
    EXPECT_EQ(w->grdEpreuve->cellText(TfrmGestionEvaluationQualification::kLigneType, 1), QString());
}

// A sixth-year class without predecessor shows its fixed rows only; editing
// opens the grid choice on the fifth years, and cancelling it records nothing.
TEST_F(FenetreEpreuvesQualif, SixthYearAsksForPredecessor)
{
    ScriptedMessageResponder boites;
    Selectionne(classe6);
    // Only the date, type and lock rows: with no predecessor there are no subjects to list.
    EXPECT_EQ(w->grdEpreuve->rowCount(), 3);
    int demandes = 0;
    {
        // The handler answers in place of the user and is removed at the end of the block. Its
        // lambda returns an int, which rules out ASSERT macros inside it, so the cast is checked
        // with EXPECT and an if.
        ScopedModalHandler choix([&](QDialog &d) {
            auto *dialogue = qobject_cast<TFrmCreationClasse *>(&d);
            EXPECT_TRUE(dialogue);
            if (dialogue) {
                EXPECT_EQ(dialogue->windowTitle(), QStringLiteral("Choix de grille"));
                EXPECT_TRUE(dialogue->ModeChoix());
                // One level below the class's own 6, as the predecessor is last year's class.
                EXPECT_EQ(dialogue->FiltreNiveau(), 5);
            }
            ++demandes;
            return int(QDialog::Rejected);
        });
        EnvoieGeq(*w, MSG_MODIFIER);
    }
    EXPECT_EQ(demandes, 1);
    EXPECT_EQ(w->grdEpreuve->rowCount(), 3);
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM GRILLE_PRECEDENTE")), 0);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// One step back from 2025 gives 2024 and frees the plus button; one step forward returns to the
// reference year and disables it again. No grid is selected after a change of year, so the test
// grid is hidden.
TEST_F(FenetreEpreuvesQualif, YearButtons)
{
    EXPECT_FALSE(w->btnPlus->isEnabled());
    w->btnMoins->click();
    EXPECT_EQ(w->Ecole()->AnneeScolaire, kGeqAnnee - 1);
    EXPECT_TRUE(w->btnPlus->isEnabled());
    EXPECT_TRUE(w->lblTitre->text().endsWith(w->Ecole()->GetLibelleAnneeScolaire()));
    w->btnPlus->click();
    EXPECT_EQ(w->Ecole()->AnneeScolaire, kGeqAnnee);
    EXPECT_FALSE(w->btnPlus->isEnabled());
    EXPECT_FALSE(w->grdEpreuve->isVisibleTo(w.get()));
}

// Choosing last year's grid in the dialog records the predecessor; with no
// test defined last year the plain message says so, and the class is not
// asked again.
TEST_F(FenetreEpreuvesQualif, PredecessorChosenInDialog)
{
    // The answer is for the message saying that nothing was defined last year.
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    Selectionne(classe6);
    int demandes = 0;
    {
        ScopedModalHandler choix([&](QDialog &d) {
            ++demandes;
            auto *dialogue = qobject_cast<TFrmCreationClasse *>(&d);
            // Another kind of dialog is rejected, so that it cannot block the run.
            if (!dialogue)
                return int(QDialog::Rejected);
            EXPECT_TRUE(dialogue->ClassesOffertes().contains(classe5));
            dialogue->cmbCodeClasse->setCurrentText(classe5);
            // Setting the combo's text does not stand for the window's own handling, so the change
            // handler is called by hand. It comes before the grid is chosen, because the grids on
            // offer depend on the class.
            dialogue->cmbCodeClasseChange();
            dialogue->cmbCodeGrille->setCurrentText(grille5);
            dialogue->btnValider->click();
            // The dialog is never really executed here, so the result left by the click on
            // btnValider is handed back as if it had been.
            return dialogue->result();
        });
        EnvoieGeq(*w, MSG_MODIFIER);
    }
    EXPECT_EQ(demandes, 1);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().at(0).kind, MessageKind::Plain);
    EXPECT_EQ(
        boites.Shown().at(0).text,
        QStringLiteral("Aucune epreuve intégrée n'a été définie l'année précédente pour cette grille."));
    // Checked before any save: the predecessor is recorded as soon as the dialog is accepted, and
    // the cancel below does not take it back.
    EXPECT_EQ(CompteGeq(QStringLiteral("SELECT COUNT(*) FROM GRILLE_PRECEDENTE WHERE CODE_CLASSE = '%1' AND "
                                       "CODE_CLASSE_PREC = '%2' AND CODE_GRILLE_PREC = '%3'")
                            .arg(classe6, classe5, grille5)),
              1);
    EnvoieGeq(*w, MSG_ANNULER);
    EnvoieGeq(*w, MSG_MODIFIER); // recorded: not asked again
    EXPECT_EQ(demandes, 1);
}

// The two commands of the "Bulletins" tab dock their windows; the definition
// window takes the main window's year as its reference.
TEST_F(FenetreEpreuvesQualif, MainWindowCommands)
{
    ScriptedMessageResponder boites;
    // Both commands are registered before the main window opens, so that its module bar contains
    // their buttons.
    RegisterGestionEvaluationQualificationCommand();
    RegisterGestionModuleCommand();
    const int bulletins = ModuleIndex(QStringLiteral("Bulletins"));
    {
        // The block closes the main window before the commands are unregistered.
        std::unique_ptr<TFrmMain> main =
            OuvreSessionPrincipale(QStringLiteral("EPREUVES"), 1 << bulletins, bulletins, QSize(1200, 800));
        auto *epreuves = main->barModule->findChild<QAction *>(QStringLiteral("btnEpreuveIntegree"));
        ASSERT_NE(epreuves, nullptr);
        epreuves->trigger();
        auto *f = qobject_cast<TfrmGestionEvaluationQualification *>(main->DockedForm());
        ASSERT_NE(f, nullptr);
        // The main window's year serves both as the reference and as the year first shown.
        EXPECT_EQ(f->AnneeReference(), main->Ecole()->AnneeScolaire);
        EXPECT_EQ(f->Ecole()->AnneeScolaire, main->Ecole()->AnneeScolaire);
        auto *modules = main->barModule->findChild<QAction *>(QStringLiteral("btnGestionModule"));
        ASSERT_NE(modules, nullptr);
        // Docks the second window in place of the first, so f is not used from here on.
        modules->trigger();
        EXPECT_NE(qobject_cast<TFrmGestionModule *>(main->DockedForm()), nullptr);
    }
    // The registrations outlive the main window and would otherwise still be there for the next
    // test.
    UnregisterModuleCommand(QStringLiteral("btnEpreuveIntegree"));
    UnregisterModuleCommand(QStringLiteral("btnGestionModule"));
}

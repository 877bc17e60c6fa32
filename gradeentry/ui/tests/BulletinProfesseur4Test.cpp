/*
 * Drives the fourth-generation teacher's report-card window against a test database and checks
 * both what it displays and what it stores. Each test creates evaluations through the competence
 * fixture, opens the window on a freshly built school, then calls the window's own handlers or
 * sends it the shell's messages. Results are read back with plain SQL, so a cell that merely looks
 * right is not enough. Message boxes and dialogs are answered by scripted responders, which also
 * record the texts shown. The window takes the subject, the teacher and the pupil group from
 * global variables, so these must be set before a selection message is sent and cleared before the
 * objects they point to disappear.
 */
#include "gradeentry/ui/Frm_BulletinProfesseur4.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "gradeentry/EvaluationsCompetences.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "core/base/ui/ModalRunner.h"
#include "gradeentry/ui/Frm_AjoutEvaluation.h"
#include "gradeentry/ui/Frm_BulletinProfesseur.h"
#include "gradeentry/ui/Frm_BulletinProfesseurOLD.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

#include <memory>

using namespace competencesfixture;

namespace {

// Holds the database, the school and the window for one test, and puts back the process-wide
// settings it changes. The window keeps a raw pointer to the school, so wherever either is
// replaced or released the window has to go first.
class BulletinProfesseur4 : public ::testing::Test
{
protected:
    BulletinProfesseur4()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // Pins today to 10 February of the calendar year after kAnneeEspace, so results do not
        // depend on the day the tests run. The destructor releases the clock again.
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        // Fills the database that the line above has just created. The ids kept in c are what the
        // tests use to find pupils, teachers and competences.
        c = ConstruitEcoleCompetences();
        GlobalParams.ANNEE = kAnneeEspace;
        GlobalParams.OLDBULPROF = 4;
    }
    // These two initialisers run before the constructor body, so they capture the global values
    // before the body overwrites them. Moving the assignments into the body, after the overwrites,
    // would make the destructor restore the test's own values.
    const int anneeAvant = GlobalParams.ANNEE;
    const int generationAvant = GlobalParams.OLDBULPROF;
    ~BulletinProfesseur4() override
    {
        // The selected subject and teacher are objects of the school, so both globals are emptied
        // before the school is released. Otherwise the next test would start with dangling
        // pointers.
        GlobalVar.MatiereSelectionnee = nullptr;
        GlobalVar.ProfesseurSelectionne = nullptr;
        // The window goes before the school it points to. The data module is not reset here: as
        // the first declared member it is destroyed last, after everything that may still use the
        // database.
        f.reset();
        ecole.reset();
        main.reset();
        GlobalParams.ANNEE = anneeAvant;
        GlobalParams.OLDBULPROF = generationAvant;
        Clock::Reset();
    }

    // Stands in SetUp because ASSERT macros return from the function, which a constructor does not
    // allow. A failure here also keeps the test body from running.
    void SetUp() override { ASSERT_FALSE(c.espace.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // The window alone on its own year, for teacher `prof`, shown A's first pupil.
    TFrmBulletinProfesseur4 &Ouvre(int prof)
    {
        // Drops any earlier window before the next line replaces the school it points to. A
        // reference returned by a previous call is therefore invalid after a new one, which
        // matters to the tests that call this in a loop.
        f.reset();
        // A new school object for each opening, so rows that a test changed by SQL beforehand are
        // not hidden by objects loaded earlier.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The administration follows the teacher selected in the tree: A.
        GlobalVar.ProfesseurSelectionne = prof <= 0 ? ecole->GetProfesseurs()->FindById(c.espace.profA) : nullptr;
        f = std::make_unique<TFrmBulletinProfesseur4>();
        f->resize(1400, 700);
        f->Init(ecole.get(), prof);
        f->show();
        // The subject must be in place before the selection message below, because the window
        // shows the pupil under the subject selected at that moment.
        GlobalVar.MatiereSelectionnee = ecole->GetMatieres()->FindById(c.matiere);
        Selectionne(c.espace.elevesA.at(0));
        return *f;
    }

    // Plays the shell's part when a pupil is picked in the tree. The event is sent, not posted, so
    // the window has finished reacting when this returns. Ouvre must have run first, since both
    // the window and the school are used.
    void Selectionne(int eleveId)
    {
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(ecole->GetEleveById(eleveId)));
        QCoreApplication::sendEvent(f.get(), &m);
    }

    // The column of the evaluation's level (1-4) or points (0).
    int Colonne(int evaluationId, int niveau) const
    {
        // Starts at 1 because column 0 holds the names. A column may belong to no evaluation,
        // hence the null test before the id is read.
        for (int col = 1; col < f->TreePIA->columnCount(); ++col)
            if (f->EvaluationColonne(col) && f->EvaluationColonne(col)->Id == evaluationId &&
                f->NiveauColonne(col) == niveau)
                return col;
        // Means the evaluation has no such column in the current view, which a test can expect:
        // the first tab leaves out all but the last evaluation.
        return -1;
    }

    // Searches only under the first pupil's row, matching the competence id kept in the item data
    // of column 0. Gives null when the tree is empty or the competence is not displayed.
    QTreeWidgetItem *LigneCompetence(int competenceId) const
    {
        QTreeWidgetItem *haut = f->TreePIA->topLevelItem(0);
        for (int i = 0; haut && i < haut->childCount(); ++i)
            if (haut->child(i)->data(0, Qt::UserRole + 1).toInt() == competenceId)
                return haut->child(i);
        return nullptr;
    }

    // Runs a query and returns the first column of its first row as text; the values are bound to
    // the question marks in list order. The marker "<aucune>" comes back when no row matches and
    // also when the statement fails, whereas a NULL column gives an empty string.
    static QString Valeur(const QString &sql, const QVariantList &valeurs)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(sql);
        for (const QVariant &v : valeurs)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QStringLiteral("<aucune>");
        return q.value(0).toString();
    }

    // Points are compared as the text stored in the table, so a decimal comma or a code such as
    // "nc" shows up exactly as written.
    QString Points(int eleve, int evaluation) const
    {
        return Valeur(QStringLiteral("SELECT POINTS FROM EVALUATION_ELEVE WHERE ELEVE_ID = ? AND "
                                     "EVALUATION_MATIERE_ID = ?"),
                      {eleve, evaluation});
    }

    // A level hangs on the pupil's result row for the evaluation, not directly on the pupil, so
    // the lookup passes through EVALUATION_ELEVE to reach it.
    QString Niveau(int eleve, int evaluation, int competence) const
    {
        return Valeur(QStringLiteral("SELECT n.RESULTAT FROM EVALUATION_ELEVE_COMPETENCE n JOIN EVALUATION_ELEVE r "
                                     "ON r.EVALUATION_ELEVE_ID = n.EVALUATION_ELEVE_ID WHERE r.ELEVE_ID = ? AND "
                                     "r.EVALUATION_MATIERE_ID = ? AND n.COMPETENCE_MATIERE_ID = ?"),
                      {eleve, evaluation, competence});
    }

    // Declaration order matters: members are destroyed in reverse, so the data module outlives the
    // school and both windows.
    std::unique_ptr<TestDataModule> env;
    TEcoleCompetences c;
    std::unique_ptr<TFrmMain> main;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmBulletinProfesseur4> f;
};

TEST_F(BulletinProfesseur4, TypedPointsAreStoredOrRefusedWithTheCellEmptied)
{
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationRessources, 20, {});
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    const int col = Colonne(eval, 0);
    // Column 0 is the name column and -1 means not found, so a usable points column is strictly
    // positive.
    ASSERT_GT(col, 0);
    EXPECT_EQ(w.TreePIA->headerItem()->text(col), QStringLiteral("/20"));
    QTreeWidgetItem *ligne = w.TreePIA->topLevelItem(0);
    const int eleve = c.espace.elevesA.at(0);
    struct Cas
    {
        const char *saisie;
        const char *cellule;
        // Value expected in the database after the row has run. For a refused entry it is the
        // value of the last accepted one.
        const char *stocke;
        // Null when the entry is accepted and no box may appear.
        const char *avertissement;
    };
    // The rows build on one another and cannot be reordered freely. "21" is refused with a maximum
    // of 20: the cell is emptied, yet the database keeps the "nc" of the row before. In the same
    // way "-2" leaves the "A" stored just above it.
    const Cas cas[] = {
        {"12.5", "12,5", "12,5", nullptr},
        {"nc", "nc", "nc", nullptr},
        {"21", "", "nc", "La cote introduite doit être comprise entre 0 et 20"},
        {"douze", "", "nc", "La cote introduite est incorrecte !\nVous pouvez indiquer NC pour Non Coté"},
        {"A", "A", "A", nullptr},
        {"-2", "", "A", "La cote introduite doit être comprise entre 0 et 20"},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(std::string("saisie: ") + k.saisie);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Calls the edit handler directly with the typed text, as the tree would at the end of an
        // edit.
        w.TreePIAEdited(ligne, col, QString::fromUtf8(k.saisie));
        EXPECT_EQ(ligne->text(col), QString::fromUtf8(k.cellule));
        EXPECT_EQ(Points(eleve, eval), QString::fromUtf8(k.stocke));
        if (k.avertissement) {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().text, QString::fromUtf8(k.avertissement));
        } else {
            EXPECT_TRUE(boites.Shown().isEmpty());
        }
    }
    // Typing is offered on pupil rows of points columns only.
    EXPECT_TRUE(w.TreePIA->Editable(ligne, col));
    EXPECT_FALSE(w.TreePIA->Editable(ligne, 0));
}

TEST_F(BulletinProfesseur4, LockRuleForTeacherAndAdministration)
{
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 1, kEvaluationMixte, 10,
                                                 {c.competences[0]});
    const int eleve = c.espace.elevesA.at(0);
    struct Cas
    {
        const char *nom;
        int professeur; // 0: administration, A selected in the tree
        int periode;    // displayed
        bool ouverte;   // the model has period 2 open
        bool permis;
    };
    // Period 1 is displayed in all four rows and is never the open one, so the outcome depends
    // only on who is working: the teacher is refused, the administration is not.
    const Cas cas[] = {
        {"teacher on another period", 1, 1, true, false},
        {"administration on another period", 0, 1, true, true},
        {"teacher without open period", 1, 1, false, false},
        {"administration without open period", 0, 1, false, true},
    };
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.nom);
        // Opens period 2 alone when the flag is 1 and closes every period of the model when it is
        // 0.
        ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = CASE WHEN PERIODENUM = 2 AND ? = 1 "
                                  "THEN '1' ELSE '0' END WHERE MODELEID = ?"),
                   {k.ouverte ? 1 : 0, kModeleCompetences});
        // Clears what the previous row stored. The second row writes level 2 and 7 points, which
        // would otherwise make the third row's expectation of no result fail. Levels go first
        // because they refer to the pupil results deleted next.
        ExecEspace(QStringLiteral("DELETE FROM EVALUATION_ELEVE_COMPETENCE"));
        ExecEspace(QStringLiteral("DELETE FROM EVALUATION_ELEVE"));
        // Any non-zero value in the table stands for teacher A; the 1 is not an id.
        TFrmBulletinProfesseur4 &w = Ouvre(k.professeur == 0 ? 0 : c.espace.profA);
        // The window starts on the open period of the pupil's model (320,
        // outside 500-550), or on none.
        EXPECT_EQ(w.PeriodeAffichee, k.ouverte ? 2 : 0);
        EXPECT_EQ(w.PeriodeOuverte, k.ouverte ? 2 : 0);
        // With no open period the window starts on period 0, and asking for a new evaluation there
        // is refused for the teacher and the administration alike.
        if (!k.ouverte) {
            ScriptedMessageResponder boites{MessageAnswer::Ok};
            w.SpeedButton2Click();
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().text, kMessageAucunePeriodeEncodage);
        }
        // The index in the list equals the period number, entry 0 being no period. The change
        // handler is called explicitly after the index is set.
        w.cmbPeriode->setCurrentIndex(k.periode);
        w.cmbPeriodeChange();
        ASSERT_EQ(w.Selection().size(), 1);
        EXPECT_EQ(w.memCommentaire->isReadOnly(), !k.permis);
        EXPECT_EQ(w.chkMaitrise->isEnabled(), k.permis);
        {
            // A level click on a locked period is ignored without a word.
            ScriptedMessageResponder boites;
            // Aims at the level 2 column of the first competence, so an accepted click must store
            // "2".
            w.TreePIAClick(LigneCompetence(c.competences[0]), Colonne(eval, 2), true);
            EXPECT_TRUE(boites.Shown().isEmpty());
        }
        EXPECT_EQ(Niveau(eleve, eval, c.competences[0]), k.permis ? QStringLiteral("2") : QStringLiteral("<aucune>"));
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // Unlike a level click, typed points on a locked period do raise a box. 7 lies within the
        // maximum of 10, so the lock is the only possible ground for refusal.
        w.TreePIAEdited(w.TreePIA->topLevelItem(0), Colonne(eval, 0), QStringLiteral("7"));
        EXPECT_EQ(Points(eleve, eval), k.permis ? QStringLiteral("7") : QStringLiteral("<aucune>"));
        if (!k.permis) {
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().text, QStringLiteral("La période affichée est verrouillée."));
        }
    }
}

// Without open period the administration creates an evaluation in the period
// it picks; a teacher stays refused.
TEST_F(BulletinProfesseur4, NewEvaluationInAPickedPeriodOnlyForTheAdministration)
{
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID = ?"),
               {kModeleCompetences});
    // Counts the dialogs opened over both passes. It is never reset, so the teacher must come
    // first: 0 after that pass, 1 after the administration's.
    int dialogues = 0;
    // Fills in and confirms the new-evaluation dialog in place of a user. Any other dialog is
    // rejected, and the count still reveals that it was opened.
    ScopedModalHandler modal([&](QDialog &d) {
        ++dialogues;
        auto *a = qobject_cast<TFrmAjoutEvaluation *>(&d);
        if (!a)
            return int(QDialog::Rejected);
        a->edtTitre->setText(QStringLiteral("Géométrie"));
        a->rbMixte->click();
        a->edtCoteMax->setText(QStringLiteral("25"));
        a->btnValider->click();
        return d.result();
    });
    for (const bool administration : {false, true}) {
        SCOPED_TRACE(administration ? "administration" : "teacher");
        TFrmBulletinProfesseur4 &w = Ouvre(administration ? 0 : c.espace.profA);
        EXPECT_EQ(w.PeriodeAffichee, 0);
        w.cmbPeriode->setCurrentIndex(3);
        w.cmbPeriodeChange();
        // No evaluation exists in period 3 yet, so the window shows its empty page until one is
        // created.
        EXPECT_EQ(w.PageBook->currentWidget(), w.TabInfoVide);
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        w.SpeedButton2Click();
        if (!administration) {
            EXPECT_EQ(dialogues, 0);
            ASSERT_EQ(boites.Shown().size(), 1);
            EXPECT_EQ(boites.Shown().first().text, kMessagePeriodeAfficheeVerrouillee);
            continue;
        }
        EXPECT_EQ(dialogues, 1);
        // The new evaluation must appear at once, without selecting the pupil again.
        ASSERT_EQ(w.Selection().size(), 1);
        EXPECT_EQ(w.PageBook->currentWidget(), w.TabEncodageCompetence);
        // Checks three columns in one string: the period picked in the list, the maximum typed in
        // the dialog, and the teacher. The last must be A, the teacher selected in the tree, even
        // though the administration did the work.
        EXPECT_EQ(Valeur(QStringLiteral("SELECT PERIODE_NUM || '/' || POINT_MAX || '/' || PROFESSEUR_ID FROM "
                                        "EVALUATION_MATIERE WHERE LIBELLE = ?"),
                         {QStringLiteral("Géométrie")}),
                  QStringLiteral("3/25/%1").arg(c.espace.profA));
    }
}

TEST_F(BulletinProfesseur4, AnotherWorkstationsLockHoldsAtTheNextWrite)
{
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationRessources, 20, {});
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    ASSERT_EQ(w.PeriodeAffichee, 2);
    // Closes the period behind the window's back, after it has opened with period 2 as the open
    // one. The refusal below therefore shows that the right to write is read again from the
    // database at each entry, not taken from what the window knew on opening.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID = ?"),
               {kModeleCompetences});
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    w.TreePIAEdited(w.TreePIA->topLevelItem(0), Colonne(eval, 0), QStringLiteral("15"));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text, kMessagePeriodeAfficheeVerrouillee);
    EXPECT_EQ(Points(c.espace.elevesA.at(0), eval), QStringLiteral("<aucune>"));
}

TEST_F(BulletinProfesseur4, ALevelClickClearsTheOtherThreeAndDeleteAsksFirst)
{
    const int e1 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationCompetences, 0,
                                               {c.competences[0], c.competences[1]});
    const int e2 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 10, {c.competences[0]});
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    // The first tab shows only the last evaluation; the second is needed to have the columns of e1
    // and e2 side by side.
    w.TabVue->setCurrentIndex(1);
    w.TabVueClick();
    QTreeWidgetItem *ligne = LigneCompetence(c.competences[0]);
    ASSERT_NE(ligne, nullptr);
    const int eleve = c.espace.elevesA.at(0);
    // The click on e2 falls between the two on e1. The second e1 click must replace level 1 by
    // level 3 while leaving e2's level 4 alone, although both are on the same competence row.
    w.TreePIAClick(ligne, Colonne(e1, 1), true);
    w.TreePIAClick(ligne, Colonne(e2, 4), true);
    w.TreePIAClick(ligne, Colonne(e1, 3), true);
    QStringList e1Cells, e2Cells;
    // Collects the four level cells of each evaluation. A level is written as its number in its
    // own column, so level 3 reads as empty, empty, "3", empty.
    for (int n = 1; n <= 4; ++n) {
        e1Cells << ligne->text(Colonne(e1, n));
        e2Cells << ligne->text(Colonne(e2, n));
    }
    EXPECT_EQ(e1Cells, (QStringList{"", "", "3", ""}));
    // The other evaluation's levels stay.
    EXPECT_EQ(e2Cells, (QStringList{"", "", "", "4"}));
    EXPECT_EQ(Niveau(eleve, e1, c.competences[0]), QStringLiteral("3"));
    EXPECT_EQ(Niveau(eleve, e2, c.competences[0]), QStringLiteral("4"));
    // The detail panel counts the pupil's levels of the period.
    EXPECT_EQ(w.lblNiveau3->text(), QStringLiteral("1"));
    EXPECT_EQ(w.lblNiveau4->text(), QStringLiteral("1"));

    // The Delete key acts on the current cell, so row and column are both set first.
    w.TreePIA->setCurrentItem(ligne, Colonne(e1, 3));
    QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        w.TreePIAKeyDown(&suppr);
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, QStringLiteral("Confirmez-vous la suppression de ce résultat ?"));
        EXPECT_EQ(boites.Shown().first().buttons, MessageButtons::YesNo);
    }
    // After No, both the stored level and the cell must be as before.
    EXPECT_EQ(Niveau(eleve, e1, c.competences[0]), QStringLiteral("3"));
    EXPECT_EQ(ligne->text(Colonne(e1, 3)), QStringLiteral("3"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        w.TreePIAKeyDown(&suppr);
    }
    // After Yes no stored level is found for e1, while e2's level on the same competence survives.
    EXPECT_EQ(Niveau(eleve, e1, c.competences[0]), QStringLiteral("<aucune>"));
    EXPECT_EQ(ligne->text(Colonne(e1, 3)), QString());
    EXPECT_EQ(Niveau(eleve, e2, c.competences[0]), QStringLiteral("4"));
}

TEST_F(BulletinProfesseur4, TabsShowTheLastOrEveryEvaluation)
{
    const int e1 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationCompetences, 0,
                                               {c.competences[0], c.competences[1]}, QStringLiteral("Lecture"));
    const int e2 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 20,
                                               {c.competences[2]}, QStringLiteral("Rédaction"));
    // Another teacher's evaluation is not shown.
    AjouteEvaluationCompetences(c, c.espace.profB, 2, kEvaluationRessources, 10, {});
    {
        // Writes the results through a separate school object, released at the end of this block,
        // so the window opened afterwards has to find them in the database.
        auto annee = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                              std::nullopt, false);
        EnregistrePoints(*annee->GetEleveById(c.espace.elevesA.at(0)), e2, QStringLiteral("15"));
        AppliqueNiveau(*annee->GetEleveById(c.espace.elevesA.at(0)), e1, c.competences[1], kNiveauAcquis);
    }
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    ASSERT_EQ(w.PageBook->currentWidget(), w.TabEncodageCompetence);
    EXPECT_EQ(w.TabVue->currentIndex(), 0);
    // The first tab keeps only the last evaluation: e1 has no column, and the only competence row
    // is the one attached to e2.
    EXPECT_EQ(Colonne(e1, 1), -1);
    EXPECT_GT(Colonne(e2, 0), 0);
    EXPECT_FALSE(w.PanBulletin->isVisibleTo(&w));
    QTreeWidgetItem *haut = w.TreePIA->topLevelItem(0);
    ASSERT_EQ(haut->childCount(), 1);
    EXPECT_EQ(haut->child(0)->text(0), QStringLiteral("C03 Compétence numéro 3"));

    w.TabVue->setCurrentIndex(1);
    w.TabVueClick();
    EXPECT_TRUE(w.PanBulletin->isVisibleTo(&w));
    ASSERT_EQ(w.Selection().size(), 2);
    // One name column, four levels for e1, then four levels and one points column for e2: 10 in
    // all. The second header block thus spans 4 + 1 = 5 columns.
    EXPECT_EQ(w.TreePIA->columnCount(), 1 + 4 + 4 + 1);
    EXPECT_EQ(w.TreePIA->groupedHeader()->blockCaption(0), QStringLiteral("Evaluation 1"));
    EXPECT_EQ(w.TreePIA->groupedHeader()->blockColumnCount(1), 5);
    haut = w.TreePIA->topLevelItem(0);
    // The rows are the competences of both evaluations together: two from e1 and one from e2.
    ASSERT_EQ(haut->childCount(), 3);
    EXPECT_EQ(haut->text(Colonne(e2, 0)), QStringLiteral("15"));
    EXPECT_EQ(LigneCompetence(c.competences[1])->text(Colonne(e1, 2)), QStringLiteral("2"));
    // A click in the name column fills the panel with the pupil's totals for the period; a click
    // in an evaluation's column, further down, describes that evaluation.
    w.TreePIAClick(haut, 0, true);
    // 20 × 15 ÷ 20 over the period maximum of 20.
    EXPECT_EQ(w.lblPoints->text(), QStringLiteral("15 / 20"));
    EXPECT_EQ(w.lblNiveau2->text(), QStringLiteral("1"));
    w.TreePIAClick(haut, Colonne(e2, 0), true);
    EXPECT_EQ(w.lblTitreEvaluation->text(), QStringLiteral("Rédaction"));
    EXPECT_EQ(w.lblEvaluation->text(), QStringLiteral("Evaluation n°2"));

    // The global result: one box at a time, stored as COTE_3.
    w.chkEnVoie->setChecked(true);
    w.chkEnVoieClick();
    // Ticking the second box must untick the first, and the stored value must be that of the box
    // ticked last.
    w.chkAcquis->setChecked(true);
    w.chkAcquisClick();
    EXPECT_FALSE(w.chkEnVoie->isChecked());
    // The card line refers to the subject as taught in a class, so the query goes through
    // MATIERES_CLASSES to compare with the plain subject id.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT l.COTE_3 FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON "
                                    "b.BULLETINID = l.BULLETINID JOIN MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = "
                                    "l.MATIEREID WHERE b.ELEVEID = ? AND l.PERIODE_NUM = 2 AND mc.MATIEREID = ?"),
                     {c.espace.elevesA.at(0), c.matiere}),
              QStringLiteral("2"));

    // Lets pending layout and paint events run before the window is captured as an image.
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(w.grab().save(dossier + QStringLiteral("/BulletinProfesseur4.png")));
}

TEST_F(BulletinProfesseur4, DeletingTheLastEvaluationAsksAndErasesItsResults)
{
    const int e1 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationCompetences, 0, {c.competences[0]},
                                               QStringLiteral("Première"));
    const int e2 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 10, {c.competences[0]},
                                               QStringLiteral("Seconde"));
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    w.TreePIAClick(LigneCompetence(c.competences[0]), Colonne(e2, 1), true);
    ASSERT_EQ(Niveau(c.espace.elevesA.at(0), e2, c.competences[0]), QStringLiteral("1"));
    // The question must name the evaluation about to go, here the later of the two.
    const QString question = QStringLiteral("Voulez-vous effacer la dernière évaluation : \"Seconde\" ?\n\nTous les "
                                            "résultats attribués aux élèves seront définitivement effacés.");
    {
        ScriptedMessageResponder boites{MessageAnswer::No};
        w.SpeedButton4Click();
        ASSERT_EQ(boites.Shown().size(), 1);
        EXPECT_EQ(boites.Shown().first().text, question);
    }
    // Selection lists all the period's evaluations of this teacher, even while the first tab
    // displays only the last.
    EXPECT_EQ(w.Selection().size(), 2);
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        w.SpeedButton4Click();
    }
    // Confirming removes e2 and the level given in it; e1 moves up as the last evaluation and is
    // what the next press deletes.
    ASSERT_EQ(w.Selection().size(), 1);
    EXPECT_EQ(w.Selection().first()->Id, e1);
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID = ?"), {e2}),
              QStringLiteral("0"));
    EXPECT_EQ(Niveau(c.espace.elevesA.at(0), e2, c.competences[0]), QStringLiteral("<aucune>"));
    {
        ScriptedMessageResponder boites{MessageAnswer::Yes};
        w.SpeedButton4Click();
    }
    EXPECT_EQ(w.PageBook->currentWidget(), w.TabInfoVide);
    // Once nothing is left the current evaluation must be null rather than point to the deleted
    // one. A further press then only informs, without asking for confirmation.
    EXPECT_EQ(w.EvaluationCourante, nullptr);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    w.SpeedButton4Click();
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text, QStringLiteral("Il n'y a pas d'évaluation à supprimer."));
}

TEST_F(BulletinProfesseur4, AGroupShowsEveryPupilAndAnotherSubjectItsOwnEvaluations)
{
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationRessources, 20, {});
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    TListeEleves groupe;
    for (int id : c.espace.elevesA)
        groupe.Lignes.append({QString(), ecole->GetEleveById(id)});
    // Points to a local list, so it is set back to null before the test ends. The group message
    // itself carries no data: the window reads the group from this global.
    GlobalVar.ElevesGroupe = &groupe;
    TWindowMessage m(MSG_GROUPE_SELECTIONNE);
    QCoreApplication::sendEvent(&w, &m);
    ASSERT_EQ(w.TreePIA->topLevelItemCount(), c.espace.elevesA.size());
    // The first pupil of the group becomes the current one, and each pupil has a top-level row in
    // the group's order.
    EXPECT_EQ(w.EleveCourant, groupe.Lignes.first().second);
    EXPECT_EQ(w.TreePIA->topLevelItem(1)->text(0), groupe.Lignes.at(1).second->GetNomPrenom());
    // Points typed on the second pupil's row are his.
    {
        ScriptedMessageResponder boites;
        w.TreePIAEdited(w.TreePIA->topLevelItem(1), Colonne(eval, 0), QStringLiteral("9"));
    }
    // The row edited decides who receives the points, not the current pupil, so the first pupil
    // must still have none.
    EXPECT_EQ(Points(c.espace.elevesA.at(1), eval), QStringLiteral("9"));
    EXPECT_EQ(Points(c.espace.elevesA.at(0), eval), QStringLiteral("<aucune>"));

    // The comment of the pupil's card line.
    w.memCommentaire->setPlainText(QStringLiteral("  Bon travail  "));
    // Leaving the field is what saves the comment. The surrounding spaces are trimmed, and the
    // line written belongs to the current pupil, whom the query below looks up.
    w.memCommentaireExit();
    EXPECT_EQ(Valeur(QStringLiteral("SELECT l.REMARQUE1 FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON "
                                    "b.BULLETINID = l.BULLETINID JOIN MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = "
                                    "l.MATIEREID WHERE b.ELEVEID = ? AND l.PERIODE_NUM = 2 AND mc.MATIEREID = ?"),
                     {w.EleveCourant->ELEVE_ID, c.matiere}),
              QStringLiteral("Bon travail"));

    // The same pupil under another subject: that subject's evaluations (none).
    GlobalVar.ElevesGroupe = nullptr;
    Selectionne(c.espace.elevesA.at(1));
    EXPECT_EQ(w.TreePIA->topLevelItemCount(), 1);
    // Only the subject changes and the same pupil is selected again. The window must still
    // refresh, and finds no evaluation under this subject.
    GlobalVar.MatiereSelectionnee = ecole->GetMatieres()->FindById(c.espace.school.subjectIds.at(1));
    Selectionne(c.espace.elevesA.at(1));
    EXPECT_EQ(w.PageBook->currentWidget(), w.TabInfoVide);
    // No pupil: the page book hides.
    TWindowMessage aucun(MSG_ELEVE_SELECTIONNE, 0);
    QCoreApplication::sendEvent(&w, &aucun);
    EXPECT_FALSE(w.PageBook->isVisibleTo(&w));
}

TEST_F(BulletinProfesseur4, PrintDataTreeOfTheCompetenceForm)
{
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    std::unique_ptr<TRapport2> r = w.PrepareRapport();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->Name(), QStringLiteral("Bulletin compétence"));
    // One pupil is selected, so the data tree has a single root bearing his name.
    ASSERT_EQ(r->NodeCount(), 1);
    TEleve *eleve = ecole->GetEleveById(c.espace.elevesA.at(0));
    QTreeWidgetItem *racine = r->Tree()->topLevelItem(0);
    ASSERT_NE(racine, nullptr);
    EXPECT_EQ(racine->text(0), eleve->GetNomPrenom());

    QStringList textes;
    // Receives the document instead of a preview on screen and gathers the texts of every page. It
    // captures a local list, so it is removed right after the print message has been handled.
    SetReportPreviewHandler([&](TReportDocument &d) {
        for (const TReportPage &p : d.Pages())
            textes << p.Texts();
        return true;
    });
    TWindowMessage m(MSG_IMPRESSION);
    QCoreApplication::sendEvent(&w, &m);
    SetReportPreviewHandler(nullptr);
    const QString matiere = ecole->GetMatieres()->FindById(c.matiere)->LIBELLE_OFFICIEL;
    // The comparison is on whole text items, not fragments. For instance, the pupil's name must be
    // printed as one item, surname in capitals followed by the first name.
    for (const QString &attendu :
         {QStringLiteral("Elève :"), QString(eleve->NOM.toUpper() + QLatin1Char(' ') + eleve->PRENOM), QStringLiteral("Classe :"),
          matiere, QStringLiteral("Partie 2 : commentaires"), QStringLiteral("Commentaires disciplinaires"),
          QStringLiteral("Commentaires du conseil de classe"), QStringLiteral("Absences justifiées"),
          QStringLiteral("Absences injustifiées"), QStringLiteral("Signature de l'élève"),
          QStringLiteral("Signature des parents")})
        EXPECT_TRUE(textes.contains(attendu)) << attendu.toStdString() << " in " << textes.join('|').toStdString();
    // Without a subject there is nothing to print.
    w.MatiereCourante = nullptr;
    // Nothing to print is signalled by a null pointer, not by a report without nodes, so callers
    // have to test the result.
    EXPECT_EQ(w.PrepareRapport(), nullptr);
}

TEST_F(BulletinProfesseur4, ADaspaPupilAsksForTheDaspaCard)
{
    TFrmBulletinProfesseur4 &w = Ouvre(c.espace.profA);
    TEleve *eleve = ecole->GetEleveById(c.espace.elevesA.at(1));
    // Changed on the object in memory only; the message below passes this same object to the
    // window.
    eleve->CLASSE_CODE = QStringLiteral("DASPA1");
    main = OuvreSessionPrincipale(QStringLiteral("DASPA"), 1, 0);
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve));
    QCoreApplication::sendEvent(&w, &m);
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text, kMessageDaspaIndisponible);
    // The pupil is refused, not just announced: after the box he must not have become the current
    // one.
    EXPECT_NE(w.EleveCourant, eleve);
}

// 6064: a pupil of a model of another type docks generation 1, a pupil of
// a type-14 model brings generation 4 back, each once.
TEST_F(BulletinProfesseur4, MainWindowSwapsGenerationFourAndOne)
{
    // classeB's grid gets the primary model (type 0).
    ExecEspace(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = 520 WHERE ANNEESCOLAIRE = ? AND CODEETUDE = ?"),
               {kAnneeEspace, c.espace.classeB});
    // The commands are registered before the main window is opened, and withdrawn only once it is
    // closed.
    RegisterEspaceProfesseurCommands();
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    // The mask has just the bit of this module set, and the same index is passed again beside it.
    main = OuvreSessionPrincipale(QStringLiteral("PERMUTE"), 1 << module, module, QSize(1600, 900));
    // Set again once the session is open, just before the command is triggered, so that the
    // generation docked first is certainly the fourth.
    GlobalParams.OLDBULPROF = 4;
    QAction *commande = main->barModule->findChild<QAction *>(QStringLiteral("btnBulletinProfesseur"));
    ASSERT_NE(commande, nullptr);
    commande->trigger();
    ASSERT_NE(qobject_cast<TFrmBulletinProfesseur4 *>(main->DockedForm()), nullptr);
    // Selects a pupil in the main tree and delivers posted events, as no event loop is running to
    // do it. A failed ASSERT leaves only this lambda, not the whole test.
    auto choisit = [&](int eleveId) {
        QTreeWidgetItem *n = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
        ASSERT_NE(n, nullptr);
        main->tvArbreItm->setCurrentItem(n);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
    };
    choisit(c.espace.elevesB.at(0));
    auto *g1 = qobject_cast<TEspaceProfesseur *>(main->DockedForm());
    ASSERT_NE(g1, nullptr);
    EXPECT_NE(qobject_cast<TFrmBulletinProfesseurOld *>(g1), nullptr);
    EXPECT_EQ(g1->Ecole, main->Ecole());
    // Another pupil of the same kind keeps generation 1.
    choisit(c.espace.elevesB.at(1));
    // The same pointer, not merely the same type: the form must be kept, not rebuilt, when the
    // next pupil needs the same generation.
    EXPECT_EQ(main->DockedForm(), g1);
    // Brings generation 4 back. From here on g1 is no longer used, since its form has been
    // replaced.
    choisit(c.espace.elevesA.at(0));
    auto *g4 = qobject_cast<TFrmBulletinProfesseur4 *>(main->DockedForm());
    ASSERT_NE(g4, nullptr);
    EXPECT_EQ(g4->Ecole, main->Ecole());
    EXPECT_TRUE(g4->Administratif);
    // The new form must already show the pupil whose selection caused the swap, without a second
    // click.
    EXPECT_EQ(g4->EleveCourant, main->EleveSelectionne());
    choisit(c.espace.elevesA.at(1));
    EXPECT_EQ(main->DockedForm(), g4);
    // Closes the main window here instead of leaving it to the destructor, so that it is gone
    // before its commands are withdrawn.
    main.reset();
    UnregisterEspaceProfesseurCommands();
}

} // namespace

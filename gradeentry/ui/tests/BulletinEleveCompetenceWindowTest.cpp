// The competence report card window offscreen, on the teacher workspace's
// school whose model 320 is of calculation type 14: the grid and its cells,
// the comment, the swap with the ordinary card, the deliberation decisions
// and the certificates.

#include "gradeentry/ui/Frm_BulletinEleveCompetence.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "gradeentry/ImpressionBulletinCompetence.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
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
#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>

using namespace competencesfixture;

namespace {

// Opens the competence card window on a freshly built school and drives it by messages and direct
// calls. Most checks read the database back rather than trusting the widgets, since a cell can
// show a value that was never stored.
class BulletinEleveCompetence : public ::testing::Test
{
protected:
    BulletinEleveCompetence()
    {
        // The three schemas are registered before the data module is created, and the school is
        // built last because it needs the database.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        // Freezes the date on 10 February of the year after the school year begins: for a school
        // year of 2023 that is 10 February 2024. Ages and other dated results then don't drift
        // with the day of the run.
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        c = ConstruitEcoleCompetences();
        GlobalParams.ANNEE = kAnneeEspace;
        // With 4 the main window opens the competence card; the last main window test sets 2 to
        // get the ordinary one.
        GlobalParams.OLDBULPROF = 4;
    }
    // Member initialisers run before the constructor's body, so these four keep the settings as
    // they were before the fixture changed them, although they are written below it.
    const int anneeAvant = GlobalParams.ANNEE;
    const int generationAvant = GlobalParams.OLDBULPROF;
    const QString sourceAvant = GlobalParams.SRCINFELEV;
    const QString faseAvant = GlobalParams.FASE;
    ~BulletinEleveCompetence() override
    {
        // The form was given a raw pointer to the school, so it must go first. The settings come
        // back only once neither of them exists.
        f.reset();
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
        GlobalParams.OLDBULPROF = generationAvant;
        GlobalParams.SRCINFELEV = sourceAvant;
        GlobalParams.FASE = faseAvant;
        Clock::Reset();
    }

    void SetUp() override
    {
        // A fatal assertion can't be used in a constructor. Placed here, a failure also keeps the
        // test body from running without a second class.
        ASSERT_FALSE(c.espace.classeB.isEmpty()) << "the fixture lacks two full classes";
    }

    // Replaces the current form and returns a reference that is valid until the next call or
    // f.reset(). The school is kept between calls, with what it has already loaded; a test that
    // changes rows behind its back must reset both f and ecole first.
    TFrmBulletinEleveCompetence &Ouvre(bool deliberation, TProfesseur *professeur = nullptr)
    {
        f.reset();
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                             std::nullopt, false);
        f = std::make_unique<TFrmBulletinEleveCompetence>();
        f->resize(1200, 760);
        f->Init(ecole.get(), professeur, deliberation);
        f->show();
        return *f;
    }

    // Selects a pupil by sending the window the selection message directly, without a main window.
    // Ouvre must have run, because the pupil has to come from the very school object the form
    // uses. An unknown id sends a null pupil and a null class.
    void Selectionne(int eleveId)
    {
        TEleve *eleve = ecole->GetEleveById(eleveId);
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(eleve ? eleve->Classe : nullptr));
        // sendEvent returns only after the window has handled the message, so a message on the
        // stack is enough and the result can be checked at once.
        QCoreApplication::sendEvent(f.get(), &m);
    }

    // Reads the first column of the first row as text and keeps three cases apart: "<aucune>" when
    // the query fails or finds no row, an empty string for NULL, and the value otherwise. A
    // cleared column is thus told from a missing record.
    static QString Valeur(const QString &sql, const QVariantList &valeurs)
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(sql);
        for (const QVariant &v : valeurs)
            q.addBindValue(v);
        if (!q.exec() || !q.next())
            return QStringLiteral("<aucune>");
        // PostgreSQL's NULL integers read as 0 otherwise.
        return q.value(0).isNull() ? QString() : q.value(0).toString();
    }

    // Reads one column of the pupil's study record for the fixture's year. A column name can't be
    // bound as a parameter, so it is put into the text; the values are bound.
    QString Etude(const char *colonne, int eleveId) const
    {
        return Valeur(QStringLiteral("SELECT %1 FROM ETUDES WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?")
                          .arg(QLatin1String(colonne)),
                      {eleveId, kAnneeEspace});
    }

    // Reads the stored global evaluation of the fixture's subject. Card lines refer to a class
    // subject, hence the join through MATIERES_CLASSES. The period counts from 1 here but from 0
    // in ColonnePeriode, so period 2 here is ColonnePeriode(1, ...).
    QString Cote3(int eleveId, int periode) const
    {
        return Valeur(
            QStringLiteral("SELECT l.COTE_3 FROM BULLETIN_ELEVE_MATIERE l JOIN BULLETIN_ELEVE b ON "
                           "b.BULLETINID = l.BULLETINID JOIN MATIERES_CLASSES mc ON mc.MATIERESCLASSEID = "
                           "l.MATIEREID WHERE b.ELEVEID = ? AND l.PERIODE_NUM = ? AND mc.MATIEREID = ?"),
            {eleveId, periode, c.matiere});
    }

    // The row of A's subject.
    QTreeWidgetItem *LigneSujet() const
    {
        // Matches on the first six characters of the official label only. If no row matches, the
        // first row is returned, and null only when the grid is empty, so a non-null result alone
        // does not prove that the subject was found.
        const QString libelle =
            Valeur(QStringLiteral("SELECT LIBELLE_OFFICIEL FROM MATIERES WHERE MATIEREID = ?"), {c.matiere});
        for (int i = 0; i < f->TreePIA->topLevelItemCount(); ++i)
            if (f->TreePIA->topLevelItem(i)->text(0).startsWith(libelle.left(6)))
                return f->TreePIA->topLevelItem(i);
        return f->TreePIA->topLevelItemCount() > 0 ? f->TreePIA->topLevelItem(0) : nullptr;
    }

    // Members are destroyed in reverse order, so the database declared first outlives the school
    // and the form that use it.
    std::unique_ptr<TestDataModule> env;
    TEcoleCompetences c;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmBulletinEleveCompetence> f;
};

// ---------------------------------------------------------------- the card

TEST_F(BulletinEleveCompetence, TheGridShowsThePeriodsCellsAndStoresTheGlobalEvaluation)
{
    // Created without a script: no box is expected until an answer is added further down.
    ScriptedMessageResponder boites;
    // Both evaluations belong to period 2, but only the first gets a result, which gives the "1 /
    // 2" checked below.
    const int evaluation = AjouteEvaluationCompetences(c, c.espace.profA, 2, 1, 0, {c.competences[0]},
                                                       QStringLiteral("Première"));
    AjouteEvaluationCompetences(c, c.espace.profA, 2, 1, 0, {c.competences[1]}, QStringLiteral("Seconde"));
    RemplitResultats({c.espace.elevesA.at(0)}, {evaluation}, {c.competences[0]}, QStringLiteral("NC"));
    TFrmBulletinEleveCompetence &w = Ouvre(false);
    Selectionne(c.espace.elevesA.at(0));
    ASSERT_EQ(w.Notebook1->currentWidget(), w.TabBulletinCompetenceAnnuel);
    EXPECT_TRUE(w.PanInfo->isVisibleTo(&w));
    EXPECT_EQ(w.LabelModule->text(), QStringLiteral("Bulletin Scolaire"));
    EXPECT_FALSE(w.PanInfoEleveDetail->isVisibleTo(&w));
    EXPECT_EQ(w.Notebook2->currentWidget(), w.TabCommentaireTitulaire);
    EXPECT_EQ(w.TreePIA->headerItem()->text(1), QStringLiteral("Professeur"));
    EXPECT_EQ(w.TreePIA->columnWidth(1), 150);
    const int periodes = w.cmbPeriode->count();
    ASSERT_GE(periodes, 2);
    // Two fixed columns, three for each period and one at the end. With 2 periods that makes 2 + 3
    // * 2 + 1 = 9 columns, and ColonneA is the last, index 8.
    EXPECT_EQ(w.TreePIA->columnCount(), 2 + 3 * periodes + 1);
    EXPECT_EQ(w.ColonneA, w.TreePIA->columnCount() - 1);
    // Column A exists in every mode; a zero width hides it here. Its index stays the same whether
    // it shows or not.
    EXPECT_EQ(w.TreePIA->columnWidth(w.ColonneA), 0);
    EXPECT_EQ(w.headPIA->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Discipline"));

    QTreeWidgetItem *ligne = LigneSujet();
    ASSERT_NE(ligne, nullptr);
    const int nev = w.ColonnePeriode(1, QStringLiteral("N. Ev."));
    ASSERT_GT(nev, 0);
    // Two evaluations in period 2, one encoded with a level.
    EXPECT_EQ(ligne->text(nev), QStringLiteral("1 / 2"));
    // A period without evaluations leaves the cell empty instead of showing "0 / 0".
    EXPECT_EQ(ligne->text(w.ColonnePeriode(0, QStringLiteral("N. Ev."))), QString());

    // "Ev. G." of period 2 stored, then refused with the model's French message.
    const int evg = w.ColonnePeriode(1, QStringLiteral("Ev. G."));
    // Called directly with the text an editor would deliver. An accepted value is stored at once,
    // so the table and the cell are both checked.
    w.TreePIAEdited(ligne, evg, QStringLiteral("3"));
    EXPECT_EQ(Cote3(c.espace.elevesA.at(0), 2), QStringLiteral("3"));
    EXPECT_EQ(ligne->text(evg), QStringLiteral("3"));
    // The answer is scripted only now, so that a box raised by the valid value above would not
    // pass as the expected one.
    boites.Script(MessageAnswer::Ok);
    w.TreePIAEdited(ligne, evg, QStringLiteral("9"));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(boites.Shown().first().text, QStringLiteral("La valeur introduite est incorrecte"));
    // A refused 9 must change neither side: the table keeps 3, and the cell goes back to 3 instead
    // of showing what was typed.
    EXPECT_EQ(Cote3(c.espace.elevesA.at(0), 2), QStringLiteral("3"));
    EXPECT_EQ(ligne->text(evg), QStringLiteral("3"));
}

TEST_F(BulletinEleveCompetence, APupilWithoutCardGetsOneAndANonCompetenceCardAsksForTheSwapOnce)
{
    ScriptedMessageResponder boites;
    const int sansCarte = c.espace.elevesA.at(2);
    // The card's subject lines and periods are deleted before the card itself, because both
    // subqueries find them through the card's row.
    ExecEspace(
        QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                       "BULLETIN_ELEVE WHERE ELEVEID = ?)"),
        {sansCarte});
    ExecEspace(
        QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID IN (SELECT BULLETINID FROM "
                       "BULLETIN_ELEVE WHERE ELEVEID = ?)"),
        {sansCarte});
    ExecEspace(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = ?"), {sansCarte});
    // Gives class B a model that is not a competence one, before the form opens. Selecting one of
    // its pupils then calls for the other window.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = 520 WHERE ANNEESCOLAIRE = ? AND CODEETUDE = ?"),
        {kAnneeEspace, c.espace.classeB});
    TFrmBulletinEleveCompetence &w = Ouvre(false);
    Selectionne(sansCarte);
    EXPECT_EQ(w.Notebook1->currentWidget(), w.TabBulletinCompetenceAnnuel);
    // Selecting the pupil is enough to create the card, and exactly one is stored.
    EXPECT_EQ(Valeur(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE WHERE ELEVEID = ?"), {sansCarte}),
              QStringLiteral("1"));
    EXPECT_GT(w.TreePIA->topLevelItemCount(), 0);

    // The swap request goes to the main window, once a selection.
    QList<qintptr> demandes;
    // The handler records each request and holds a reference to the local list, so it is removed
    // before the test ends.
    RegisterMainWindowHandler(MSG_PERMUTER_BULLETINS,
                              [&](TFrmMain &, TWindowMessage &m) { demandes << m.WParam; });
    // The request is addressed to the main window, so one must exist before the class B pupil is
    // selected.
    auto main = std::make_unique<TFrmMain>();
    Selectionne(c.espace.elevesB.at(0));
    // The flag is already set when ShowBulletin runs again for the same pupil, and that second
    // showing must not add another request.
    EXPECT_TRUE(w.BasculeDemandee);
    w.ShowBulletin(w.EleveCourant);
    // The request is posted, not handled on the spot, so the queue has to be emptied first. The
    // extra rounds would also bring out a late duplicate.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents();
    // Exactly one request arrives, and its first parameter carries the pointer of the window that
    // asks to be replaced.
    EXPECT_EQ(demandes, QList<qintptr>{TWindowMessage::FromPointer(&w)});
    main.reset();
    RegisterMainWindowHandler(MSG_PERMUTER_BULLETINS, nullptr);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(BulletinEleveCompetence, TheTeacherCommentFollowsThePadlockRule)
{
    ScriptedMessageResponder boites;
    // Outside teacher mode the comment is written on leaving the memo.
    TFrmBulletinEleveCompetence &w = Ouvre(false);
    Selectionne(c.espace.elevesA.at(0));
    ASSERT_GE(w.cmbPeriode->count(), 1);
    w.cmbPeriode->setCurrentIndex(0);
    EXPECT_FALSE(w.memSynthese->isReadOnly());
    EXPECT_FALSE(w.PanCadenas->isVisibleTo(&w));
    // Setting the text stores nothing by itself; memSyntheseExit does what leaving the memo would
    // do.
    w.memSynthese->setPlainText(QStringLiteral("Bon premier trimestre"));
    w.memSyntheseExit();
    // Releases the cards held in memory. Selecting another pupil and coming back then rebuilds the
    // card, so the text read below comes from the database and not from the object that was
    // edited.
    ecole->ReleaseBulletinsEleves();
    Selectionne(c.espace.elevesA.at(1));
    Selectionne(c.espace.elevesA.at(0));
    w.cmbPeriode->setCurrentIndex(0);
    EXPECT_EQ(w.memSynthese->toPlainText(), QStringLiteral("Bon premier trimestre"));
    EXPECT_EQ(w.PeriodeChoisie, 0);

    // Only "Ev. G." opens an editor, and never in teacher mode.
    const auto editeur = [](TFrmBulletinEleveCompetence &x, int colonne) {
        // Asks the delegate for an editor on the first row, as the view would. No editor means
        // that the cell can't be edited; one that is created is deleted on return.
        const QModelIndex index = x.TreePIA->model()->index(0, colonne);
        std::unique_ptr<QWidget> e(
            x.TreePIA->itemDelegate()->createEditor(x.TreePIA->viewport(), QStyleOptionViewItem(), index));
        return e != nullptr;
    };
    EXPECT_TRUE(editeur(w, w.ColonnePeriode(0, QStringLiteral("Ev. G."))));
    EXPECT_FALSE(editeur(w, w.ColonnePeriode(0, QStringLiteral("N. Ev."))));
    EXPECT_FALSE(editeur(w, 0));

    // A teacher who is not titular never writes it; nothing is saved.
    TProfesseur *prof = ecole->GetProfesseurs()->FindById(c.espace.profB);
    ASSERT_NE(prof, nullptr);
    // The previous form is destroyed here, so w must not be used from this point on.
    TFrmBulletinEleveCompetence &t = Ouvre(false, prof);
    EXPECT_TRUE(t.ModeProfesseur);
    Selectionne(c.espace.elevesA.at(0));
    for (int i = 0; i < t.cmbPeriode->count(); ++i) {
        t.cmbPeriode->setCurrentIndex(i);
        EXPECT_TRUE(t.memSynthese->isReadOnly()) << i;
        EXPECT_TRUE(t.PanCadenas->isVisibleTo(&t)) << i;
    }
    EXPECT_FALSE(editeur(t, t.ColonnePeriode(0, QStringLiteral("Ev. G."))));
    t.cmbPeriode->setCurrentIndex(0);
    // setPlainText works even on a read-only memo. This shows that memSyntheseExit itself refuses
    // to save, not just that the user can't type.
    t.memSynthese->setPlainText(QStringLiteral("Pas le sien"));
    t.memSyntheseExit();
    ecole->ReleaseBulletinsEleves();
    // Read through the school after its cards were released, so the value is the stored one: the
    // text written earlier outside teacher mode.
    EXPECT_EQ(ecole->GetEleveById(c.espace.elevesA.at(0))
                  ->GetBulletin()
                  ->GetPeriodes()
                  ->GetItem(0)
                  ->GetCommentaireTitulaire(),
              QStringLiteral("Bon premier trimestre"));

    // The titular writes it in the period open for teachers only.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID BETWEEN 500 AND 550"));
    // All periods of these models have just been closed, so period 2 becomes the only open one.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '1' WHERE MODELEID BETWEEN 500 AND 550 "
                       "AND PERIODENUM = 2"));
    // Makes teacher A the titular of this one pupil for the year, which the writing rule depends
    // on.
    ExecEspace(QStringLiteral("UPDATE ETUDES SET TITULAIRE_ID = ? WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID = ?"),
               {c.espace.profA, kAnneeEspace, c.espace.elevesA.at(0)});
    // The school loaded before these updates still holds the old rows. Both objects go, the form
    // first, so that the next Ouvre reads the new state.
    f.reset();
    ecole.reset();
    // Opened without a teacher first, because the teacher must come from the new school and Ouvre
    // is what creates it. Init is then called again with that teacher.
    TFrmBulletinEleveCompetence &titulaire = Ouvre(false, nullptr);
    TProfesseur *profA = ecole->GetProfesseurs()->FindById(c.espace.profA);
    ASSERT_NE(profA, nullptr);
    titulaire.Init(ecole.get(), profA, false);
    Selectionne(c.espace.elevesA.at(0));
    ASSERT_EQ(ecole->GetEleveById(c.espace.elevesA.at(0))->GetTitulaire(), profA);
    // The open period is chosen first.
    ASSERT_EQ(titulaire.cmbPeriode->currentIndex(), 1);
    EXPECT_FALSE(titulaire.memSynthese->isReadOnly());
    EXPECT_FALSE(titulaire.PanCadenas->isVisibleTo(&titulaire));
    titulaire.memSynthese->setPlainText(QStringLiteral("Progrès nets"));
    titulaire.memSyntheseExit();
    // Period 1 is closed, so the same titular who could write in period 2 is locked out here. The
    // padlock follows the period as well as the person.
    titulaire.cmbPeriode->setCurrentIndex(0);
    EXPECT_TRUE(titulaire.memSynthese->isReadOnly());
    EXPECT_TRUE(titulaire.PanCadenas->isVisibleTo(&titulaire));
    // Counts a row holding both the right period and the exact text, so a comment saved under
    // another period would give 0.
    EXPECT_EQ(
        Valeur(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_PERIODE p JOIN BULLETIN_ELEVE b ON "
                              "b.BULLETINID = p.BULLETINID WHERE b.ELEVEID = ? AND p.PERIODE_NUM = 2 AND "
                              "p.REMCOMPETTRANSVERS = ?"),
               {c.espace.elevesA.at(0), QStringLiteral("Progrès nets")}),
        QStringLiteral("1"));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// ---------------------------------------------------------------- deliberation

TEST_F(BulletinEleveCompetence, DeliberationHidesTheTeacherRefusesEvGAndTogglesColumnA)
{
    // Nothing is scripted: in deliberation the refused edit and the toggles below must all pass
    // without a box.
    ScriptedMessageResponder boites;
    TFrmBulletinEleveCompetence &w = Ouvre(true);
    EXPECT_EQ(w.Session, 1);
    EXPECT_EQ(w.LabelModule->text(), QStringLiteral("Délibérations"));
    EXPECT_EQ(w.btnSession->text(), QStringLiteral("1re Session"));
    EXPECT_TRUE(w.btnCommunication->isHidden());
    const int eleve = c.espace.elevesA.at(0);
    Selectionne(eleve);
    EXPECT_TRUE(w.PanInfoEleveDetail->isVisibleTo(&w));
    // The teacher column is hidden by its width, so the column numbers stay the same as in the
    // ordinary mode, where it is 150 wide.
    EXPECT_EQ(w.TreePIA->columnWidth(1), 0);
    EXPECT_NE(w.Notebook2->currentWidget(), w.TabCommentaireTitulaire);
    TEleve *e = ecole->GetEleveById(eleve);
    EXPECT_EQ(w.lblNom->text(), e->NOM.toUpper() + QLatin1Char(' ') + e->PRENOM);
    EXPECT_TRUE(w.lblAge->text().startsWith(QString::number(e->GetAge()) + QStringLiteral(" ans")));
    // Compares two conditions instead of fixing one result: the age line contains "le " exactly
    // when the pupil's level is 2 or lower, whatever level the fixture gives.
    EXPECT_EQ(w.lblAge->text().contains(QStringLiteral("le ")), e->GetEtude().NIVEAU <= 2);

    QTreeWidgetItem *ligne = LigneSujet();
    ASSERT_NE(ligne, nullptr);
    const QString avant = Cote3(eleve, 2);
    // The edit is dropped silently in this mode: no box, and the stored mark of period 2 stays
    // what it was.
    w.TreePIAEdited(ligne, w.ColonnePeriode(1, QStringLiteral("Ev. G.")), QStringLiteral("2"));
    EXPECT_EQ(Cote3(eleve, 2), avant);

    const auto ajourne = [&] {
        // Reads the flag from the period 1 line. COALESCE turns a flag that was never set into
        // '0', so switching it on and off again compares equal to the start even if the column
        // held NULL.
        return Valeur(
            QStringLiteral("SELECT COALESCE(l.AJOURNE, '0') FROM BULLETIN_ELEVE_MATIERE l JOIN "
                           "BULLETIN_ELEVE b ON b.BULLETINID = l.BULLETINID JOIN MATIERES_CLASSES mc ON "
                           "mc.MATIERESCLASSEID = l.MATIEREID WHERE b.ELEVEID = ? AND l.PERIODE_NUM = 1 "
                           "AND mc.MATIEREID = ?"),
            {eleve, c.matiere});
    };
    const QString initial = ajourne();
    w.TreePIA->setCurrentItem(ligne);
    // A first release on column A sets the flag, in the table and in the cell, and a second one
    // takes it back to "0".
    w.TreePIAMouseUp(ligne, w.ColonneA);
    EXPECT_NE(ajourne(), initial);
    EXPECT_EQ(ligne->text(w.ColonneA), QStringLiteral("1"));
    w.TreePIAMouseUp(ligne, w.ColonneA);
    EXPECT_EQ(ajourne(), initial);
    EXPECT_EQ(ligne->text(w.ColonneA), QStringLiteral("0"));
    // Another column does nothing.
    w.TreePIAMouseUp(ligne, 0);
    EXPECT_EQ(ajourne(), initial);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(BulletinEleveCompetence, TheInternshipsRadiosWriteAndClear)
{
    ScriptedMessageResponder boites;
    TFrmBulletinEleveCompetence &w = Ouvre(true);
    const int eleve = c.espace.elevesA.at(0);
    Selectionne(eleve);
    // Model 320 is one of the models with internships.
    EXPECT_TRUE(w.PanStage->isVisibleTo(&w));
    // Clicks run in this order on one form: "1" for yes, "2" for no, then a second click on the
    // button already ticked, which clears the answer. A radio button on its own would stay ticked,
    // so the form has to handle that last case.
    const struct
    {
        QRadioButton *bouton;
        const char *stocke;
        bool oui, non;
    } clics[] = {{w.rbOui, "1", true, false}, {w.rbNOn, "2", false, true}, {w.rbNOn, "", false, false}};
    for (const auto &clic : clics) {
        clic.bouton->click();
        // The cleared answer reads as an empty string, which Valeur gives for NULL. A stored 0
        // would fail here.
        EXPECT_EQ(Etude("STAGE_EFFECTUE", eleve), QString::fromLatin1(clic.stocke));
        EXPECT_EQ(w.rbOui->isChecked(), clic.oui);
        EXPECT_EQ(w.rbNOn->isChecked(), clic.non);
    }
    // An answer is set again so that the Delete key has something to erase.
    w.rbOui->click();
    QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Sent to the button itself, without needing the focus. Both radios must end up unticked and
    // the column NULL.
    QCoreApplication::sendEvent(w.rbOui, &suppr);
    EXPECT_EQ(Etude("STAGE_EFFECTUE", eleve), QString());
    EXPECT_FALSE(w.rbOui->isChecked() || w.rbNOn->isChecked());
    EXPECT_TRUE(boites.Shown().isEmpty());
}

TEST_F(BulletinEleveCompetence, DecisionsAskForTheOtherSessionEmptyBuffersAndAreDeleted)
{
    ScriptedMessageResponder boites;
    const int eleve = c.espace.elevesA.at(0);
    // Removes any decision the fixture gave the pupil, so the first save below has no other
    // session to ask about.
    ExecEspace(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = NULL, RESULTAT = NULL WHERE ELEVE_ID = ?"),
               {eleve});
    TFrmBulletinEleveCompetence &w = Ouvre(true);
    Selectionne(eleve);

    // An AOB with a restriction, then an AOA empties it.
    w.Restrictions[0] = TRestriction{QStringLiteral("Sciences"), 4};
    // Type 2 is the AOB. RESULTAT holds the session the decision was taken in, here 1, and the
    // restriction goes from the form's buffer to the record.
    ASSERT_TRUE(w.SaveDecision(2));
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QStringLiteral("2"));
    EXPECT_EQ(Etude("RESULTAT", eleve), QStringLiteral("1"));
    EXPECT_EQ(Etude("RESTRICTION1", eleve), QStringLiteral("Sciences"));
    w.rbAoa->click();
    // Type 1 takes no restriction, so both the column and the form's buffer must be emptied. A
    // buffer left full could be written again by a later save.
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QStringLiteral("1"));
    EXPECT_EQ(Etude("RESTRICTION1", eleve), QString());
    EXPECT_TRUE(w.Restrictions[0].Texte.isEmpty());

    // The reservation flag: with AOA, not with the postponement.
    w.cbSousReserve->click();
    // The flag is stored as "1" when ticked and goes back to NULL, not 0, when unticked.
    EXPECT_EQ(Etude("FLG_SOUS_RESERVE", eleve), QStringLiteral("1"));
    w.cbSousReserve->click();
    EXPECT_EQ(Etude("FLG_SOUS_RESERVE", eleve), QString());

    // The second session over a first-session AOA asks; No keeps it.
    w.btnSessionClick();
    // Each call to btnSessionClick switches between sessions 1 and 2, and the postponement button
    // is hidden in the second.
    EXPECT_EQ(w.Session, 2);
    EXPECT_EQ(w.btnSession->text(), QStringLiteral("2e Session"));
    EXPECT_TRUE(w.rbAjourne->isHidden());
    boites.Script(MessageAnswer::No);
    // With No, the save returns false and the table keeps type 1. The tick must go back to AOA
    // too, or the form would show a decision that isn't stored.
    EXPECT_FALSE(w.SaveDecision(4));
    ASSERT_EQ(boites.Shown().size(), 1);
    EXPECT_EQ(
        boites.Shown().last().text,
        QStringLiteral("Les résultats de cet élèves ont été encodés pour une autre session. Souhaitez-vous "
                       "remplacer ceux-ci ?"));
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QStringLiteral("1"));
    EXPECT_TRUE(w.rbAoa->isChecked());
    boites.Script(MessageAnswer::Yes);
    // With Yes, both columns change together: type 4 for the AOC and 2 for the session.
    EXPECT_TRUE(w.SaveDecision(4));
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QStringLiteral("4"));
    EXPECT_EQ(Etude("RESULTAT", eleve), QStringLiteral("2"));
    EXPECT_TRUE(w.rbAoc->isChecked());

    // Over a first-session postponement nothing is asked (the postponement
    // itself replaces the second session's AOC after the question).
    w.btnSessionClick();
    // Back in session 1, type 3 replaces a decision of session 2, so the question comes a third
    // time.
    boites.Script(MessageAnswer::Yes);
    ASSERT_TRUE(w.SaveDecision(3));
    // Three boxes in all: the No, the Yes for the AOC, and the Yes for this postponement.
    EXPECT_EQ(boites.Shown().size(), 3);
    // A postponement opens column A at width 40; the AOA saved further down closes it again.
    EXPECT_EQ(w.TreePIA->columnWidth(w.ColonneA), 40);
    w.btnSessionClick();
    // Takes the count before the save, so the next check proves that replacing a first-session
    // postponement adds no box.
    const qsizetype vues = boites.Shown().size();
    EXPECT_TRUE(w.SaveDecision(1));
    EXPECT_EQ(boites.Shown().size(), vues);
    EXPECT_EQ(w.TreePIA->columnWidth(w.ColonneA), 0);

    // Delete on a decision button, after the warning.
    boites.Script(MessageAnswer::No);
    // One key event serves both attempts, since sendEvent handles it before returning and does not
    // take ownership.
    QKeyEvent suppr(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(w.rbAoa, &suppr);
    // After No the decision is still stored.
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QStringLiteral("1"));
    boites.Script(MessageAnswer::Yes);
    QCoreApplication::sendEvent(w.rbAoa, &suppr);
    EXPECT_EQ(boites.Shown().last().text,
              QStringLiteral("Voulez-vous effacer les résultats de cet élève pour l'année affichée ?"));
    // The type and the session are erased together, and the button and the attestation list
    // follow.
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QString());
    EXPECT_EQ(Etude("RESULTAT", eleve), QString());
    EXPECT_FALSE(w.rbAoa->isChecked());
    EXPECT_TRUE(w.cmbAttestation->isHidden());
}

TEST_F(BulletinEleveCompetence, TheDynamicPageOffersTheAttestationsAndKeepsTheFormsAndSections)
{
    ScriptedMessageResponder boites;
    GlobalParams.SRCINFELEV = QStringLiteral("Siel (ordinaire)");
    const int eleve = c.espace.elevesA.at(0);
    ExecEspace(QStringLiteral("UPDATE ETUDES SET TYPE_RESULTAT = NULL, RESULTAT = NULL WHERE ELEVE_ID = ?"),
               {eleve});
    // The attestations are looked up by class code, so the pupil's own code is read and used for
    // both the inserts and the page.
    const QString code = Valeur(QStringLiteral("SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = ? AND "
                                               "ANNEE_SCOLAIRE = ?"),
                                {eleve, kAnneeEspace});
    // Ids follow the order of the list: type 1 gets 900, type 2 gets 901, type 16 gets 902 and
    // type 28 gets 903.
    int id = 900;
    for (const auto &[type, annexe, remarque] :
         {std::tuple{1, "7", ""}, std::tuple{2, "8", ""}, std::tuple{16, "9", "Pour l'alternance"},
          std::tuple{28, "10", ""}}) {
        ExecEspace(
            QStringLiteral("INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, "
                           "NUMERO_ANNEXE, REMARQUES, SESSION, OPTIONS_TYPE) VALUES (?, ?, ?, ?, ?, 0, 1)"),
            {id++, code, type, QString::fromUtf8(annexe), QString::fromUtf8(remarque)});
    }
    TFrmBulletinEleveCompetence &w = Ouvre(true);
    Selectionne(eleve);
    w.Notebook2->setCurrentWidget(w.TabResulatDynamique);
    // Builds the buttons directly for this class code, after its page has been brought to the
    // front.
    w.BuildDecisionsDynamiques(code);
    QList<int> types;
    // Each button carries its decision type in the "tag" property, so the check does not depend on
    // captions.
    for (QRadioButton *b : w.DecisionsDynamiquesAffichees())
        types << b->property("tag").toInt();
    EXPECT_TRUE(types.contains(1) && types.contains(16) && types.contains(28)) << types.size();

    // Buttons are named after their type, so the one for type 16 can be found whatever its
    // position.
    QRadioButton *alternance =
        w.sbDecision->widget()->findChild<QRadioButton *>(QStringLiteral("rbDecision16"));
    ASSERT_NE(alternance, nullptr);
    EXPECT_TRUE(alternance->isEnabled());
    alternance->click();
    EXPECT_EQ(Etude("TYPE_RESULTAT", eleve), QStringLiteral("16"));
    // One annex: preselected and stored with every form and section.
    EXPECT_EQ(w.cmbAttestation->count(), 1);
    // 902 is the third attestation inserted, the one for type 16. With a single choice it is
    // stored without any action in the list.
    EXPECT_EQ(Etude("ATTESTATION_ID", eleve), QStringLiteral("902"));
    // Each of the six entries has a bit, starting at 2: 2 + 4 + 8 + 16 + 32 + 64 = 126 when all
    // are ticked. Unticking the first takes away 2 and leaves 124.
    EXPECT_EQ(Etude("FORME_SECTION_AUTORISE", eleve), QStringLiteral("126"));
    EXPECT_TRUE(w.lnkInformation->isVisibleTo(&w));
    ASSERT_EQ(w.ccbFormeSection->count(), 6);
    w.ccbFormeSection->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(Etude("FORME_SECTION_AUTORISE", eleve), QStringLiteral("124"));

    // The stored byte comes back on the next showing.
    Selectionne(c.espace.elevesA.at(2));
    Selectionne(eleve);
    w.Notebook2->setCurrentWidget(w.TabResulatDynamique);
    w.BuildDecisionsDynamiques(code);
    w.CheckDecisionDynamique(16);
    ASSERT_EQ(w.ccbFormeSection->count(), 6);
    // 124 read back bit by bit: the first entry, worth 2, is unticked and the second, worth 4, is
    // ticked.
    EXPECT_EQ(w.ccbFormeSection->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(w.ccbFormeSection->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(w.TypeDecisionCourant(), 16);
    EXPECT_TRUE(
        w.sbDecision->widget()->findChild<QRadioButton *>(QStringLiteral("rbDecision16"))->isChecked());

    // Lets pending layout and paint events run before the window is captured.
    QCoreApplication::processEvents();
    const QString dossier = QStringLiteral(QUIO_SCREENSHOT_DIR);
    QDir().mkpath(dossier);
    EXPECT_TRUE(w.grab().save(dossier + QStringLiteral("/BulletinEleveCompetenceDeliberation.png")));

    // A first-degree class of teaching type 8 without C.E.B. record: only the invitation.
    TEleve *e = ecole->GetEleveById(eleve);
    ASSERT_NE(e->Classe, nullptr);
    ASSERT_LE(e->Classe->Niveau, 2);
    // The class object is altered in memory only for the duration of the build, and restored
    // before the assertions, so that a failing check can't leave it changed.
    const auto typeAvant = e->Classe->TypeEnseignement;
    e->Classe->TypeEnseignement = 8;
    w.BuildDecisionsDynamiques(code);
    e->Classe->TypeEnseignement = typeAvant;
    // The invitation takes the place of every decision button; none may be offered beside it.
    EXPECT_TRUE(w.DecisionsDynamiquesAffichees().isEmpty());
    auto *invitation = w.sbDecision->widget()->findChild<QLabel *>(QStringLiteral("lblInvitationCEB"));
    ASSERT_NE(invitation, nullptr);
    EXPECT_TRUE(
        invitation->text().startsWith(QStringLiteral("Veuillez indiquer si l'élève a obtenu son CEB")));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// ---------------------------------------------------------------- certificates

TEST_F(BulletinEleveCompetence, ACertificateResultCreatesThePupilsRecord)
{
    ScriptedMessageResponder boites;
    const int eleve = c.espace.elevesA.at(0);
    // A separate school object gives the pupil's level and teaching type before the form exists,
    // since the parameter rows below have to be in place when it opens. It lives until the end, so
    // e stays valid.
    TEcole annee(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *e = annee.GetEleveById(eleve);
    ASSERT_NE(e, nullptr);
    ASSERT_NE(e->Classe, nullptr);
    // Clears the parameters for this level and teaching type, so that only types 2 and 6 are
    // configured for the pupil.
    ExecEspace(QStringLiteral("DELETE FROM PARAM_CERTIFICAT WHERE NIVEAU = ? AND TYPE_ENSEIGNEMENT = ?"),
               {e->Classe->Niveau, int(e->Classe->TypeEnseignement)});
    for (int type : {2, 6})
        ExecEspace(QStringLiteral("INSERT INTO PARAM_CERTIFICAT (NIVEAU, TYPE_ENSEIGNEMENT, TYPE_CERTIFICAT) "
                                  "VALUES (?, ?, ?)"),
                   {e->Classe->Niveau, int(e->Classe->TypeEnseignement), type});
    ExecEspace(QStringLiteral("DELETE FROM PARAM_RESULTAT_CERTIFICAT WHERE TYPE_CERTIFICAT = 6"));
    // Results 1, 3 and 4 become the choices offered for certificate type 6.
    for (int r : {1, 3, 4})
        ExecEspace(
            QStringLiteral("INSERT INTO PARAM_RESULTAT_CERTIFICAT (TYPE_CERTIFICAT, TYPE_RESULTAT, LIBELLE) "
                           "VALUES (6, ?, 'x')"),
            {r});
    TFrmBulletinEleveCompetence &w = Ouvre(true);
    Selectionne(eleve);
    QWidget *contenu = w.sbCertificat->widget();
    // Type 2 is never shown on this page.
    EXPECT_EQ(contenu->findChild<QWidget *>(QStringLiteral("PanCertificat2")), nullptr);
    ASSERT_NE(contenu->findChild<QWidget *>(QStringLiteral("PanCertificat6")), nullptr);
    // The name holds the certificate type, then the result: type 6, result 3, the postponement.
    QRadioButton *ajourne = contenu->findChild<QRadioButton *>(QStringLiteral("rbCertificat6_3"));
    ASSERT_NE(ajourne, nullptr);
    ajourne->click();
    // The column name is filled in by each check, so one query text serves all the columns of the
    // record.
    const QString sql = QStringLiteral("SELECT %1 FROM DIPLOME WHERE ELEVE_ID = ? AND TYPE_CERTIFICAT = 6");
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("TYPE_RESULTAT")), {eleve}), QStringLiteral("3"));
    // The record takes the form's current session, 1 at this point, along with the year and the
    // pupil's class and grid codes.
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("TYPE_SESSION")), {eleve}), QStringLiteral("1"));
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("ANNEE_SCOLAIRE")), {eleve}), QString::number(kAnneeEspace));
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("CLASSE_CODE")), {eleve}), e->CLASSE_CODE);
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("GRILLE_CODE")), {eleve}), e->GRILLE_CODE);

    // Second session: "Ajourné" disabled, the others offered; a result there
    // changes the same record.
    w.btnSessionClick();
    // Looked up again by name after the session change, rather than relying on the pointer found
    // before it.
    ajourne = contenu->findChild<QRadioButton *>(QStringLiteral("rbCertificat6_3"));
    ASSERT_NE(ajourne, nullptr);
    EXPECT_FALSE(ajourne->isEnabled());
    QRadioButton *obtenu = contenu->findChild<QRadioButton *>(QStringLiteral("rbCertificat6_1"));
    ASSERT_NE(obtenu, nullptr);
    EXPECT_FALSE(obtenu->isHidden());
    obtenu->click();
    // The count comes first: a second record would make the value checks below depend on which row
    // the database returns first.
    EXPECT_EQ(
        Valeur(QStringLiteral("SELECT COUNT(*) FROM DIPLOME WHERE ELEVE_ID = ? AND TYPE_CERTIFICAT = 6"),
               {eleve}),
        QStringLiteral("1"));
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("TYPE_RESULTAT")), {eleve}), QStringLiteral("1"));
    // The same record now says result 1 in session 2; neither the earlier result nor its session
    // is kept.
    EXPECT_EQ(Valeur(sql.arg(QLatin1String("TYPE_SESSION")), {eleve}), QStringLiteral("2"));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// ---------------------------------------------------------------- main window

TEST_F(BulletinEleveCompetence, TheMainWindowOpensTheCardAndSwapsItWithTheOrdinaryOne)
{
    ScriptedMessageResponder boites;
    // classeB's grid gets the primary model (not a competence one).
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = 520 WHERE ANNEESCOLAIRE = ? AND CODEETUDE = ?"),
        {kAnneeEspace, c.espace.classeB});
    // Both sets of commands are registered before the main window opens and removed after it is
    // destroyed, so the window never exists without them.
    RegisterBulletinEleveCommands();
    RegisterBulletinEleveCompetenceCommands();
    const int module = ModuleIndex(QStringLiteral("Bulletins"));
    std::unique_ptr<TFrmMain> main =
        OuvreSessionPrincipale(QStringLiteral("CARTE"), 1 << module, module, QSize(1600, 900));
    // The ordinary window of this school swaps back to the competence card.
    GlobalParams.FASE = QStringLiteral("4321");
    // The school number in the setting must equal GlobalParams.FASE set just above. The setting
    // outlives the test, so it is removed at the end.
    QSettings().setValue(QStringLiteral("Deploiement/EcoleBasculeBulletin"), QStringLiteral("4321"));
    const auto commande = [&](const char *nom) {
        return main->barModule->findChild<QAction *>(QString::fromLatin1(nom));
    };
    const auto choisit = [&](int eleveId) {
        // Goes through the tree as a user would, so the main window itself passes the selection to
        // the docked window.
        QTreeWidgetItem *n = SelectionneEleveArbre(main->tvArbreItm, eleveId, true);
        ASSERT_NE(n, nullptr);
        main->tvArbreItm->setCurrentItem(n);
        // The swap travels by posted messages, and handling one may post another, so the queue is
        // emptied several times before the docked window is examined.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::sendPostedEvents();
    };
    ASSERT_NE(commande("btnBulletinEleve"), nullptr);
    ASSERT_NE(commande("btnResultatsDeliberation"), nullptr);
    commande("btnBulletinEleve")->trigger();
    auto *carte = qobject_cast<TFrmBulletinEleveCompetence *>(main->DockedForm());
    ASSERT_NE(carte, nullptr);
    EXPECT_FALSE(carte->ModeDeliberation);
    EXPECT_EQ(carte->Ecole, main->Ecole());

    choisit(c.espace.elevesA.at(0));
    // Compares pointers: a competence pupil must keep the same window, not get a new one of the
    // same class.
    EXPECT_EQ(main->DockedForm(), carte);
    EXPECT_EQ(carte->Notebook1->currentWidget(), carte->TabBulletinCompetenceAnnuel);
    // A pupil of the primary model: the ordinary window takes the dock.
    choisit(c.espace.elevesB.at(0));
    // The docked window is fetched again after each swap, because the pointer held before may
    // refer to a window that is gone.
    auto *ordinaire = qobject_cast<TFrmBulletinEleve *>(main->DockedForm());
    ASSERT_NE(ordinaire, nullptr);
    EXPECT_FALSE(ordinaire->ModeDeliberation);
    // And a competence pupil brings the competence card back.
    choisit(c.espace.elevesA.at(1));
    carte = qobject_cast<TFrmBulletinEleveCompetence *>(main->DockedForm());
    ASSERT_NE(carte, nullptr);
    // After the swap back, the card must already show the pupil that caused it, without a second
    // selection.
    EXPECT_EQ(carte->EleveCourant, main->EleveSelectionne());

    // "Résultats de délibérations" opens the card in deliberation mode.
    commande("btnResultatsDeliberation")->trigger();
    // The cast alone would also pass for the window opened before, so the mode and the title are
    // checked as well.
    carte = qobject_cast<TFrmBulletinEleveCompetence *>(main->DockedForm());
    ASSERT_NE(carte, nullptr);
    EXPECT_TRUE(carte->ModeDeliberation);
    EXPECT_EQ(carte->LabelModule->text(), QStringLiteral("Délibérations"));

    // Before 2018 (or another generation) the ordinary window opens.
    GlobalParams.OLDBULPROF = 2;
    // With generation 2 the same command that opened the competence card at the start opens the
    // ordinary window.
    commande("btnBulletinEleve")->trigger();
    EXPECT_NE(qobject_cast<TFrmBulletinEleve *>(main->DockedForm()), nullptr);
    // The window goes before the setting is removed and before the commands it uses are withdrawn.
    main.reset();
    QSettings().remove(QStringLiteral("Deploiement/EcoleBasculeBulletin"));
    UnregisterBulletinEleveCompetenceCommands();
    UnregisterBulletinEleveCommands();
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// ---------------------------------------------------------------- print offer

class TEcouteOffresCompetence : public QObject
{
public:
    // The object puts itself on the list of message receivers and takes itself off when destroyed,
    // so no offer can reach it after the test.
    TEcouteOffresCompetence() { RegisterMessageReceiver(this); }
    ~TEcouteOffresCompetence() override { UnregisterMessageReceiver(this); }
    QList<QStringList> Offres;
    QObject *Emetteur = nullptr;

protected:
    // Offers arrive as custom events. Events of another kind give null here and are ignored, so
    // Offres counts print offers only.
    void customEvent(QEvent *event) override
    {
        if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
            Offres << o->Reports;
            Emetteur = o->Sender;
            // Checked on each offer, whatever the mode: pupils and classes can be chosen, but not
            // periods, teachers or staff.
            EXPECT_TRUE(o->ChooseStudents && o->ChooseClasses);
            EXPECT_FALSE(o->ChoosePeriod || o->ChooseTeachers || o->ChooseStaff);
        }
    }
};

TEST_F(BulletinEleveCompetence, ThePrintOfferFollowsTheMode)
{
    ScriptedMessageResponder boites;
    TEcouteOffresCompetence ecoute;
    const auto demande = [&] {
        // Reads f at the time of the call, so the same lambda asks whichever form the last Ouvre
        // created.
        TWindowMessage m(MSG_IMPRESSION);
        QCoreApplication::sendEvent(f.get(), &m);
    };
    TFrmBulletinEleveCompetence &w = Ouvre(false);
    demande();
    ASSERT_EQ(ecoute.Offres.size(), 1);
    // The expected names come from the function that builds them, so the next line also makes sure
    // that the list is not empty; two empty lists would compare equal.
    EXPECT_EQ(ecoute.Offres.last(), ImpressionBulletinCompetence::NomsRapports(false, false, 0));
    EXPECT_FALSE(ecoute.Offres.last().isEmpty());
    EXPECT_EQ(ecoute.Emetteur, &w);
    Ouvre(true);
    demande();
    ASSERT_EQ(ecoute.Offres.size(), 2);
    // The last two arguments change with the mode: false and 0 for the ordinary card, true and 1
    // in deliberation.
    EXPECT_EQ(ecoute.Offres.last(), ImpressionBulletinCompetence::NomsRapports(false, true, 1));
    // Teachers are offered nothing.
    Ouvre(false, ecole->GetProfesseurs()->FindById(c.espace.profA));
    demande();
    // The count still being 2 shows that a teacher's window sends no offer at all, not an empty
    // one.
    EXPECT_EQ(ecoute.Offres.size(), 2);
    EXPECT_TRUE(boites.Shown().isEmpty());
}

} // namespace

// The discipline file docked in the main window of a logged-in secretary on
// the "Discipline" tab: the selection messages, the register tree, new facts
// and their questions, deletion, grouping and bad input.
#include "discipline/ui/Frm_Discipline2.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/tests/FausseSynchroDiscipline.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

using M = MessageAnswer;

// As the first base class of the fixture it runs before the fixture's members are built, so both
// schemas are registered by the time the TestDataModule member is constructed. Turning it into a
// member declared after env would reverse that order.
struct SchemaFenetreDiscipline
{
    SchemaFenetreDiscipline()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// Counts the 6050 that reach the open windows.
class Ecouteur : public QObject
{
public:
    // Registration and unregistration are tied to the object's lifetime, so a listener local to a
    // test leaves the receiver list when the test ends.
    Ecouteur() { RegisterMessageReceiver(this); }
    ~Ecouteur() override { UnregisterMessageReceiver(this); }
    int faitsModifies = 0;

protected:
    void customEvent(QEvent *e) override
    {
        // The message number is itself the event type, hence the cast to int before comparing.
        if (int(e->type()) == MSG_FAITS_MODIFIES)
            ++faitsModifies;
    }
};

// The order of the members matters: env is built before the school, and main, declared last, is
// filled only by Ouvre(). Whatever changes a global in the constructor or in a test is put back in
// the destructor.
class FenetreDiscipline : private SchemaFenetreDiscipline, public ::testing::Test
{
protected:
    FenetreDiscipline()
    {
        // The whole structure is copied so that a test may change a flag, as the validation test
        // does with FAIT_LMV, without passing it on to the next test.
        savedParams = GlobalParams;
        // The fixed day lies inside the school year used by the tests, and a new fact takes it as
        // its default date (15/01/2025).
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        InstallDiscipline2Command();
        eleve1 = school.studentIds.at(0);
        eleve2 = school.studentIds.at(1);
    }
    ~FenetreDiscipline() override
    {
        // The windows go first, while the module command, the parameters, the fixed clock, the
        // message responder and the database are all still in place for whatever closing them
        // triggers.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnDiscipline"));
        GlobalParams = savedParams;
        Clock::Reset();
    }
    static TDateTime Jour(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }
    static int Scalaire(const QString &sql) { return FirstValue(sql).toInt(); }
    // Reads the table and not the tree, and counts grouped and recapitulative facts alike: two
    // facts grouped under a third give 3.
    static int NbFaits(int eleve)
    {
        return Scalaire(
            QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE ELEVE_ID = %1").arg(eleve));
    }
    static void Execute(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // Writes the row straight into the database, without telling an open window, and returns its
    // FAIT_ID. The initializer is positional: only the pupil, the day, the summary and the
    // teacher's name are filled, the other fields stay empty.
    int Fait(int eleve, TDateTime jour, const QString &resume, const QString &prof = {})
    {
        return AddDisciplineFact(
            {eleve, jour, TDateTime(), resume, QString(), QString(), QString(), prof, QString(), QString()});
    }

    // Logs in, docks the window through the tab's command.
    TFrmDiscipline2 *Ouvre()
    {
        return OuvreFenetreDiscipline<TFrmDiscipline2>(main, QStringLiteral("SECR"), "btnDiscipline",
                                                       QSize(1200, 800));
    }
    void Selectionne(int eleveId)
    {
        // A fatal assertion in a helper leaves only the helper: the test is marked as failed but
        // continues with its next line.
        ASSERT_TRUE(SelectionneEleveArbre(*main, eleveId)) << "pupil not in the tree";
    }
    // Flattens the tree depth first into one string per row, "date|summary|sanction", with one ">
    // " for each ancestor. A postponed sanction under a fact thus reads "> repport||Retenue".
    // Comparing the list checks order, nesting and text at once.
    static QStringList Textes(const QTreeWidget *t)
    {
        QStringList r;
        // The iterator takes a non-const tree although nothing is changed here, hence the
        // const_cast.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(t)); *it; ++it) {
            QString indent;
            for (QTreeWidgetItem *p = (*it)->parent(); p; p = p->parent())
                indent += QStringLiteral("> ");
            r << indent + (*it)->text(0) + QLatin1Char('|') + (*it)->text(1) + QLatin1Char('|') +
                     (*it)->text(2).trimmed();
        }
        return r;
    }

    TQuioGlobalParams savedParams;
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    // Answers have to be scripted before the action that opens the box. Shown() keeps growing
    // during a test, so tests that need the boxes of one step note its size beforehand.
    ScriptedMessageResponder boxes;
    std::unique_ptr<TFrmMain> main;
    int eleve1 = 0;
    int eleve2 = 0;
};

// 6024 shows the pupil's facts, 6025 and 6039 empty the tree and forget the
// pupil (a later selection reads the register again), 6049 selects a fact.
TEST_F(FenetreDiscipline, FollowsTheMainWindowsSelectionMessages)
{
    // The older fact is inserted first, so the expected latest-first order below cannot come from
    // the order of insertion.
    const int ancien = Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Bavardage"));
    const int recent = Fait(eleve1, Jour(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Registre de discipline"));
    Selectionne(eleve1);
    EXPECT_EQ(Textes(w->LstRegistre), (QStringList{QStringLiteral("05/11/2024|Insolence|"),
                                                   QStringLiteral("01/10/2024|Bavardage|")}));
    // Choosing a pupil also makes the first row, the latest fact, the current one. Several tests
    // below rely on this instead of selecting a row themselves.
    EXPECT_EQ(w->FaitCourant()->Id, recent);

    TWindowMessage classe(MSG_CLASSE_SELECTIONNEE, 0, 0);
    SendToAllWindows(classe);
    EXPECT_EQ(w->LstRegistre->topLevelItemCount(), 0);
    EXPECT_EQ(w->EleveCourant(), nullptr);
    EXPECT_EQ(w->FaitCourant(), nullptr);
    EXPECT_FALSE(w->btnDeleteFait->isEnabled());
    // The refusal opens no new fact: the window stays on the summary tab and the fact tab remains
    // hidden as long as no pupil is known.
    boxes.Script(M::Ok);
    w->btnAjoutFait->click();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez sélectionner un élève au préalable."));
    EXPECT_FALSE(w->NouveauFaitEnCours());
    EXPECT_EQ(w->PgDiscipline->currentWidget(), w->TabResume);
    EXPECT_FALSE(w->PgDiscipline->isTabVisible(w->PgDiscipline->indexOf(w->TabFaits)));

    // A fact written elsewhere meanwhile: the pupil's register is read again.
    Fait(eleve1, Jour(2024, 12, 2), QStringLiteral("Retard"));
    // The message carries the pupil and then the fact. The older fact is asked for because the
    // latest would be current by default and would prove nothing.
    TWindowMessage montre(MSG_MONTRER_FAIT, eleve1, ancien);
    SendToAllWindows(montre);
    // Three rows show that the pupil was read again: the third was written straight to the table
    // after the first reading.
    EXPECT_EQ(w->LstRegistre->topLevelItemCount(), 3);
    ASSERT_NE(w->FaitCourant(), nullptr);
    EXPECT_EQ(w->FaitCourant()->Id, ancien);
    EXPECT_EQ(TFrmDiscipline2::FaitDuNoeud(w->LstRegistre->currentItem())->Id, ancien);
    EXPECT_EQ(w->PgDiscipline->currentWidget(), w->TabResume);

    // The year is the one already open, yet the change message is sent and the register must still
    // be emptied.
    main->ChangeAnnee(main->Ecole()->AnneeScolaire);
    EXPECT_EQ(w->EleveCourant(), nullptr);
    EXPECT_EQ(w->LstRegistre->topLevelItemCount(), 0);
    Selectionne(eleve2);
    EXPECT_EQ(w->EleveCourant(), main->Ecole()->GetEleveById(eleve2));
    // Over the whole test only the click without a pupil opened a box; the selection messages
    // themselves ask nothing.
    EXPECT_EQ(boxes.Shown().size(), 1);
}

// Grouped facts under their recapitulative fact, a fact whose parent is of
// another year at the top, "repport" rows and the state pictures.
TEST_F(FenetreDiscipline, TreeGroupsFactsAndShowsPostponementsAndStates)
{
    const int recap = Fait(eleve1, Jour(2024, 10, 10), QStringLiteral("Récapitulatif"));
    // The line break in the summary must appear as a space in the tree, which holds one line per
    // fact.
    const int groupe = Fait(eleve1, Jour(2024, 10, 8), QStringLiteral("Oubli\nde matériel"));
    const int orphelin = Fait(eleve1, Jour(2024, 9, 20), QStringLiteral("Ancien groupe"));
    const int reporte = Fait(eleve1, Jour(2024, 11, 12), QStringLiteral("Bagarre"));
    const int aggrave = Fait(eleve1, Jour(2024, 12, 1), QStringLiteral("Récidive"));
    const int libre = Fait(eleve1, Jour(2024, 9, 2), QStringLiteral("Libre"));
    Execute(QStringLiteral("UPDATE FAIT_DISCIPLINE SET FAIT_PARENT = %1 WHERE FAIT_ID = %2")
                .arg(recap)
                .arg(groupe));
    // No fact has this id, so the parent cannot be found in the register that is loaded, just as
    // for a parent belonging to another year.
    Execute(
        QStringLiteral("UPDATE FAIT_DISCIPLINE SET FAIT_PARENT = 999999 WHERE FAIT_ID = %1").arg(orphelin));
    Execute(QStringLiteral("UPDATE FAIT_DISCIPLINE SET AGRAVATION = '1' WHERE FAIT_ID = %1").arg(aggrave));
    // Two sanctions on one fact, told apart by the last argument: the one with 1 is shown on the
    // fact's own row, the one with 0 goes beneath it as a "repport" row.
    AddDisciplineSanction(reporte, QStringLiteral("Retenue"), 0);
    AddDisciplineSanction(reporte, QStringLiteral("Retenue du mercredi"), 1);
    const int s = AddDisciplineSanction(aggrave, QStringLiteral("Renvoi"), 0);
    // The planned day is marked as not carried out. It feeds both the state picture of this fact
    // and the grid of its sanction tab.
    Execute(QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                           "DATESANCTION, REALISE) VALUES (1, %1, '2024-12-10 00:00:00', '0')")
                .arg(s));

    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    // Top rows run from the latest to the oldest, children follow their parent, and the fact
    // without a loaded parent comes last: 20/09/2024 stands after 02/09/2024 despite its later
    // date.
    EXPECT_EQ(
        Textes(w->LstRegistre),
        (QStringList{QStringLiteral("01/12/2024|Récidive|Renvoi"),
                     QStringLiteral("12/11/2024|Bagarre|Retenue du mercredi"),
                     QStringLiteral("> repport||Retenue"), QStringLiteral("10/10/2024|Récapitulatif|"),
                     QStringLiteral("> 08/10/2024|Oubli de matériel|"), QStringLiteral("02/09/2024|Libre|"),
                     QStringLiteral("20/09/2024|Ancien groupe|")}));
    // The picture number is kept in the first column under Qt::UserRole + 1, so the state can be
    // checked without comparing pixels.
    auto image = [w](int fait) { return w->NoeudDuFait(fait)->data(0, Qt::UserRole + 1).toInt(); };
    EXPECT_EQ(image(aggrave), 9);
    EXPECT_EQ(image(reporte), 17); // carried out
    EXPECT_EQ(image(recap), 17);
    // Row 1 is the fact of 12/11/2024 and its only child is the "repport" row, which is shown in
    // bold.
    EXPECT_EQ(w->LstRegistre->topLevelItem(1)->child(0)->font(0).bold(), true);
    // The sanction's tab shows its days.
    w->LstRegistre->setCurrentItem(w->NoeudDuFait(aggrave));
    EXPECT_TRUE(w->PgDiscipline->isTabVisible(w->PgDiscipline->indexOf(w->TabSanction)));
    // The grid has 10 rows whatever the number of planned days: the single day fills the first
    // cell and the rest stay blank.
    ASSERT_EQ(w->HyperGrid2->rowCount(), 10);
    EXPECT_EQ(w->HyperGrid2->cellText(0, 0), QStringLiteral("10/12/2024"));
    EXPECT_EQ(w->HyperGrid2->cellText(1, 0), QString());
    // The current fact decides whether the sanction tab is there: this one has no sanction, so the
    // tab disappears again.
    w->LstRegistre->setCurrentItem(w->NoeudDuFait(recap));
    EXPECT_FALSE(w->PgDiscipline->isTabVisible(w->PgDiscipline->indexOf(w->TabSanction)));

    // With the selection mode, grouped, grouping and sanctioned facts get no box.
    w->btnSelectionFait->setChecked(true);
    // setChecked() does not emit clicked(), so the handler is called by hand. Tests that use
    // click() on the button do not need this call.
    w->btnSelectionFaitClick();
    // An item without a box has no check state at all, whereas an unticked box holds the valid
    // value Qt::Unchecked. Validity therefore tells whether the box exists, not whether it is
    // ticked.
    auto coche = [w](int fait) { return w->NoeudDuFait(fait)->data(0, Qt::CheckStateRole).isValid(); };
    EXPECT_FALSE(coche(recap));
    EXPECT_FALSE(coche(groupe));
    EXPECT_FALSE(coche(reporte));
    EXPECT_FALSE(coche(aggrave));
    EXPECT_FALSE(coche(orphelin)); // grouped, under a fact of another year
    EXPECT_TRUE(coche(libre));
    w->btnSelectionFait->setChecked(false);
    w->btnSelectionFaitClick();
    // Leaving the mode must remove the check state itself; unticking the boxes would leave them
    // visible.
    for (QTreeWidgetItemIterator it(w->LstRegistre); *it; ++it)
        EXPECT_FALSE((*it)->data(0, Qt::CheckStateRole).isValid());
    CaptureFenetre(main.get(), QStringLiteral("discipline_registre.png"));
}

// A new fact: the cleared tab, the save with its number drawn, 6050; an
// existing teacher's fact: the validation questions as answered.
TEST_F(FenetreDiscipline, NewFactIsSavedAndTeachersFactAsksForValidation)
{
    Ecouteur ecoute;
    const int prof =
        Fait(eleve1, Jour(2024, 11, 4), QStringLiteral("Rapport"), QStringLiteral("DUPONT Jean"));
    // Gives the fact a teacher, a writer and a platform id, which make the save ask about
    // validation. The 77 comes back below in the call expected by the fake platform.
    Execute(QStringLiteral("UPDATE FAIT_DISCIPLINE SET PROF_ID = 5, CODE_USER = 'PROF', ID_LMV = 77 "
                           "WHERE FAIT_ID = %1")
                .arg(prof));
    // Set before the window opens; the fixture's destructor restores the former value.
    GlobalParams.FAIT_LMV = true;
    FausseSynchroDiscipline plateforme;
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);

    w->btnAjoutFait->click();
    EXPECT_TRUE(w->NouveauFaitEnCours());
    EXPECT_EQ(w->PgDiscipline->currentWidget(), w->TabFaits);
    EXPECT_TRUE(w->Memo1->toPlainText().isEmpty());
    EXPECT_EQ(w->edNbAnnexes->text(), QStringLiteral("0"));
    // The default date is the day of the fixed clock, not that of the machine running the test.
    EXPECT_EQ(w->dtDateFait->date(), QDate(2025, 1, 15));
    w->Memo1->setPlainText(QStringLiteral("Insulte"));
    ASSERT_GT(w->cmbDocDisc->count(), 0);
    w->cmbDocDisc->setCurrentIndex(0);
    w->btnSave->click();
    // No answer was scripted for this save, so it has to go through without a question.
    EXPECT_TRUE(boxes.Shown().isEmpty()) << "no teacher, no writer: nothing to validate";
    EXPECT_FALSE(w->NouveauFaitEnCours());
    // One row is the teacher's fact inserted above, the other is the new one.
    EXPECT_EQ(NbFaits(eleve1), 2);
    EXPECT_EQ(ecoute.faitsModifies, 1);
    // The fact just saved has the highest id, since numbers are drawn in increasing order. The
    // other tests find their new row in the same way.
    const int nouveau = Scalaire(QStringLiteral("SELECT MAX(FAIT_ID) FROM FAIT_DISCIPLINE"));
    EXPECT_FALSE(
        FirstValue(QStringLiteral("SELECT NUM_DOCUMENT FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(nouveau))
            .toString()
            .isEmpty());
    EXPECT_EQ(w->FaitCourant()->Id, nouveau);

    // One run of the save: the answers in the order the boxes appear, whether VALIDATION_PROVISEUR
    // ends up filled, and how many validations reach the platform.
    struct Cas
    {
        QList<M> reponses;
        bool valide;
        int envois;
    };
    // A Yes to the first question validates and sends, so no second question follows. After a
    // first No a second question is asked: No leaves the fact unvalidated, Yes validates it
    // without sending.
    const QList<Cas> cas = {{{M::No, M::No}, false, 0}, {{M::No, M::Yes}, true, 0}, {{M::Yes}, true, 1}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.reponses.size()));
        // An earlier case may have validated the fact, and each case must start from an
        // unvalidated one.
        Execute(QStringLiteral("UPDATE FAIT_DISCIPLINE SET VALIDATION_PROVISEUR = NULL WHERE FAIT_ID = %1")
                    .arg(prof));
        plateforme.appels.clear();
        // Makes the window forget the pupil, so that the next message reads the row again with the
        // column just reset. Without it the window could go on with the fact it loaded for the
        // previous case.
        TWindowMessage autre(MSG_CLASSE_SELECTIONNEE);
        SendToAllWindows(autre);
        TWindowMessage montre(MSG_MONTRER_FAIT, eleve1, prof);
        SendToAllWindows(montre);
        ASSERT_EQ(w->FaitCourant()->Id, prof);
        w->PgDiscipline->setCurrentWidget(w->TabFaits);
        w->Memo2->setPlainText(QStringLiteral("Détail revu"));
        // Shown() still holds the boxes of earlier cases, so this size is also the index of the
        // first box of this case.
        const qsizetype avant = boxes.Shown().size();
        for (M r : c.reponses)
            boxes.Script(r);
        w->btnSave->click();
        EXPECT_EQ(boxes.Shown().size() - avant, c.reponses.size());
        EXPECT_EQ(boxes.Shown().at(avant).text,
                  QStringLiteral("Voulez-vous indiquer ce fait comme étant validé pour les professeurs ?"));
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT VALIDATION_PROVISEUR FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1")
                           .arg(prof))
                .isNull(),
            !c.valide);
        // The answers concern validation only: the edited details are written in every case, two
        // refusals included.
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT DETAILS FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(prof))
                .toString(),
            QStringLiteral("Détail revu"));
        EXPECT_EQ(plateforme.appels.filter(QStringLiteral("Validation 77")).size(), c.envois);
    }
}

// The answer alone decides: No keeps both rows in the table, Yes removes the selected fact from
// the table and from the tree, leaving the other untouched.
TEST_F(FenetreDiscipline, DeleteAsksAndRemovesTheFact)
{
    Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Garde"));
    const int efface = Fait(eleve1, Jour(2024, 11, 1), QStringLiteral("Efface"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    // The later fact is current right after the pupil is chosen, so the deletion below applies to
    // it without any further selection.
    ASSERT_EQ(w->FaitCourant()->Id, efface);
    boxes.Script(M::No);
    w->btnDeleteFait->click();
    EXPECT_EQ(NbFaits(eleve1), 2);
    boxes.Script(M::Yes);
    w->btnDeleteFait->click();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Désirez-vous supprimer ce fait ?"));
    EXPECT_EQ(NbFaits(eleve1), 1);
    EXPECT_EQ(Textes(w->LstRegistre), QStringList{QStringLiteral("01/10/2024|Garde|")});
}

// Ticked facts fill "Faits multiples:" (latest last) and the save groups them.
TEST_F(FenetreDiscipline, NewFactOverTickedFactsGroupsThem)
{
    const int a = Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Oubli"), QStringLiteral("MARTIN Paul"));
    const int b = Fait(eleve1, Jour(2024, 10, 3), QStringLiteral("Retard"), QStringLiteral("DURAND Anne"));
    // Only the first fact gets details. The text built for the group uses the details when there
    // are some and otherwise falls back on the summary: "Sans cartable" for the first, "Retard"
    // for the second.
    Execute(QStringLiteral("UPDATE FAIT_DISCIPLINE SET DETAILS = 'Sans cartable' WHERE FAIT_ID = %1").arg(a));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    // click() both toggles the button and runs its handler, so the boxes exist when the facts are
    // ticked below.
    w->btnSelectionFait->click();
    ASSERT_TRUE(w->btnSelectionFait->isChecked());
    w->NoeudDuFait(a)->setCheckState(0, Qt::Checked);
    w->NoeudDuFait(b)->setCheckState(0, Qt::Checked);
    w->btnAjoutFait->click();
    EXPECT_EQ(w->Memo2->toPlainText(),
              QStringLiteral("Faits multiples:\n\nmardi 01 octobre 2024 : (MARTIN Paul)\nSans cartable\n\n"
                             "jeudi 03 octobre 2024 : (DURAND Anne)\nRetard\n"));
    w->Memo1->setPlainText(QStringLiteral("Récapitulatif"));
    w->btnSave->click();
    const int recap = Scalaire(QStringLiteral("SELECT MAX(FAIT_ID) FROM FAIT_DISCIPLINE"));
    // Each grouped fact must point to the new one and also be marked as validated, although no
    // validation was typed for it.
    for (int f : {a, b}) {
        EXPECT_EQ(
            Scalaire(QStringLiteral("SELECT FAIT_PARENT FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(f)),
            recap);
        EXPECT_FALSE(
            FirstValue(
                QStringLiteral("SELECT VALIDATION_PROVISEUR FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(f))
                .isNull());
    }
    // The recapitulative fact belongs to the logged-in user, not to the teachers of the facts it
    // groups.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT CODE_USER FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(recap))
            .toString(),
        QStringLiteral("SECR"));
    // Saving the group also ends the selection mode.
    EXPECT_FALSE(w->btnSelectionFait->isChecked());
    EXPECT_EQ(w->NoeudDuFait(a)->parent(), w->NoeudDuFait(recap));
}

// The popup's grouping and ungrouping with their messages.
TEST_F(FenetreDiscipline, PopupGroupsAndUngroupsWithItsMessages)
{
    const int principal = Fait(eleve1, Jour(2024, 11, 20), QStringLiteral("Principal"));
    const int x = Fait(eleve1, Jour(2024, 11, 2), QStringLiteral("X"));
    const int y = Fait(eleve1, Jour(2024, 11, 1), QStringLiteral("Y"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    w->btnSelectionFait->click();
    boxes.Script(M::Ok);
    // The latest fact is already current here, so what is missing is the ticked facts, and the
    // message says so.
    w->RegroupeFaitsCoches();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez cocher le(s) fait(s) à regrouper"));
    w->NoeudDuFait(x)->setCheckState(0, Qt::Checked);
    w->NoeudDuFait(y)->setCheckState(0, Qt::Checked);
    // The current row is the main fact and the ticked ones join it. The main fact is not ticked,
    // so the question counts 2.
    w->LstRegistre->setCurrentItem(w->NoeudDuFait(principal));
    boxes.Script(M::No);
    w->RegroupeFaitsCoches();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral(
                  "Confirmez-vous le regroupement des faits cochés (2) avec le fait sélectionné en date du "
                  "20/11/2024 ?"));
    EXPECT_EQ(
        Scalaire(
            QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FAIT_PARENT = %1").arg(principal)),
        0);
    // Nothing is ticked again: the refusal above must have kept both the ticks and the current
    // row.
    boxes.Script(M::Yes);
    w->RegroupeFaitsCoches();
    EXPECT_EQ(
        Scalaire(
            QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FAIT_PARENT = %1").arg(principal)),
        2);
    EXPECT_EQ(w->NoeudDuFait(principal)->childCount(), 2);

    // The node is looked up again because grouping rearranges the tree; a pointer kept from before
    // could be stale.
    w->LstRegistre->setCurrentItem(w->NoeudDuFait(x));
    boxes.Script(M::Yes);
    w->EnleveDuGroupe();
    EXPECT_EQ(
        boxes.Shown().last().text,
        QStringLiteral("Confirmez-vous la suppression du lien entre ce fait et le fait de regroupement ?"));
    // COALESCE makes the check accept either NULL or 0 as "no parent".
    EXPECT_EQ(
        Scalaire(
            QStringLiteral("SELECT COALESCE(FAIT_PARENT, 0) FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(x)),
        0);
    EXPECT_EQ(w->NoeudDuFait(x)->parent(), nullptr);

    // With no current row both commands stop at a message, each naming the fact it lacks: the one
    // to remove from its group, or the main one.
    w->LstRegistre->setCurrentItem(nullptr);
    boxes.Script(M::Ok);
    w->EnleveDuGroupe();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Veuillez mettre en surbrillance le fait à enlever du groupe"));
    boxes.Script(M::Ok);
    w->RegroupeFaitsCoches();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez mettre en surbrillance le fait principal"));
}

// A pending new fact is offered for saving when another pupil is chosen;
// a read-only year disables the toolbar and asks nothing.
TEST_F(FenetreDiscipline, PendingChangesAreOfferedExceptInAReadOnlyYear)
{
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // No comes first so that the counts tell the answers apart: 0 rows after the refusal, then 1
    // after the acceptance.
    for (M reponse : {M::No, M::Yes}) {
        Selectionne(eleve1);
        w->btnAjoutFait->click();
        w->Memo1->setPlainText(QStringLiteral("En attente"));
        boxes.Script(reponse);
        // The question appears while the window leaves the first pupil, so an accepted fact is
        // written for that pupil and not for the one being chosen.
        Selectionne(eleve2);
        EXPECT_EQ(boxes.Shown().last().text,
                  QStringLiteral("Voulez-vous Sauvegarder les modifications apportées à ce fait ?"));
        EXPECT_EQ(NbFaits(eleve1), reponse == M::Yes ? 1 : 0);
        // Neither answer holds the selection back: the window moves to the second pupil in both
        // cases.
        EXPECT_EQ(w->EleveCourant(), main->Ecole()->GetEleveById(eleve2));
    }

    // Set on the loaded school only; main, and the school with it, is dropped at the end of the
    // test.
    main->Ecole()->LectureSeule = true;
    Selectionne(eleve1);
    EXPECT_FALSE(w->PanToolBar->isEnabled());
    w->PgDiscipline->setCurrentWidget(w->TabFaits);
    // The text is changed by code in order to show that even a modified fact raises no question in
    // a read-only year.
    w->Memo1->setPlainText(QStringLiteral("Changé"));
    const qsizetype avant = boxes.Shown().size();
    Selectionne(eleve2);
    EXPECT_EQ(boxes.Shown().size(), avant);
}

// An annex count that is not a whole number, or a day outside the year: a
// French message, nothing saved, no number drawn, the typing kept.
TEST_F(FenetreDiscipline, BadInputIsRefusedWithoutSavingOrDrawing)
{
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    // The sum over all document types reveals a drawn number whichever type stands first in the
    // list.
    const int compteurs = Scalaire(QStringLiteral("SELECT SUM(COMPTEUR) FROM DOCUMENT_DISCIPLINE"));
    struct Cas
    {
        QString annexes;
        QDate jour;
    };
    // Each case has one fault only: "1.5" comes with a day inside the year, and the day in 2023
    // with a correct count. A refusal can therefore be traced to its own check.
    for (const Cas &c :
         {Cas{QStringLiteral("1.5"), QDate(2025, 1, 10)}, Cas{QStringLiteral("2"), QDate(2023, 5, 2)}}) {
        SCOPED_TRACE(c.annexes.toStdString());
        // In the second case a refused fact is still pending. Starting another one opens no box,
        // which the index used after the loop relies on.
        w->btnAjoutFait->click();
        w->Memo1->setPlainText(QStringLiteral("Texte gardé"));
        w->cmbDocDisc->setCurrentIndex(0);
        w->edNbAnnexes->setText(c.annexes);
        w->dtDateFait->setDate(c.jour);
        boxes.Script(M::Ok);
        w->btnSave->click();
        EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Warning);
        EXPECT_FALSE(boxes.Shown().last().text.isEmpty());
        EXPECT_EQ(NbFaits(eleve1), 0);
        EXPECT_EQ(Scalaire(QStringLiteral("SELECT SUM(COMPTEUR) FROM DOCUMENT_DISCIPLINE")), compteurs);
        // A refused entry stays open as a new fact so that the user can correct it; a database
        // error, tested further down, drops it instead.
        EXPECT_TRUE(w->NouveauFaitEnCours());
        EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Texte gardé"));
    }
    // One box per case: index 0 is the annex count, index 1 the day outside the year.
    EXPECT_EQ(boxes.Shown().at(1).text,
              QStringLiteral("La date du fait est en dehors des limites de l'année scolaire en cours."));
    // The refused fact is still pending, so this answer stands ready for the question that closing
    // the window may ask.
    boxes.Script(M::No);
}

// The mode leaves a single button on the toolbar, and that button needs at least two ticked
// reports before it starts anything.
TEST_F(FenetreDiscipline, GroupingModeShowsOnlyRegrouper)
{
    Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Un"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    w->SetGroupingMode(true);
    // isVisibleTo(w) tells whether the widget would be seen if the window were shown, so the
    // result does not depend on the window being on screen.
    EXPECT_TRUE(w->PanToolBar->isVisibleTo(w));
    EXPECT_TRUE(w->btnRegrouper->isVisibleTo(w));
    for (QToolButton *b :
         {w->btnAjoutFait, w->btnDeleteFait, w->btnSave, w->btnSelectionFait, w->btnAssistant})
        EXPECT_FALSE(b->isVisibleTo(w)) << b->objectName().toStdString();
    Selectionne(eleve1);
    boxes.Script(M::Ok);
    w->btnRegrouper->click();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Veuillez cocher au moins 2 rapports"));
    // GroupingMode() tells whether a grouping has been started, not whether SetGroupingMode(true)
    // was called: it is still false here after the refusal, and becomes true once two ticked
    // reports are accepted.
    EXPECT_FALSE(w->GroupingMode());
    w->SetGroupingMode(false);
    // Outside the mode the toolbar as a whole is hidden while the ordinary buttons get their own
    // visibility back, hence isHidden() for the buttons, which ignores the state of the parent.
    EXPECT_FALSE(w->PanToolBar->isVisibleTo(w));
    EXPECT_TRUE(w->btnRegrouper->isHidden());
    EXPECT_FALSE(w->btnAjoutFait->isHidden());
}

// The head's validation window: an embedded file in grouping mode shows the
// pupil's fact with 6049; "Regrouper" over two ticked reports writes one
// recapitulative fact grouping both, asking nothing.
TEST_F(FenetreDiscipline, EmbeddedRegrouperWritesTheRecapitulativeFact)
{
    const int a = Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Oubli"), QStringLiteral("MARTIN Paul"));
    const int b = Fait(eleve1, Jour(2024, 10, 3), QStringLiteral("Retard"), QStringLiteral("DURAND Anne"));
    // Needed for the login and for the loaded school, which the second window borrows from main.
    // The docked window stays open beside it.
    ASSERT_NE(Ouvre(), nullptr);
    Ecouteur ecoute;
    auto w = std::make_unique<TFrmDiscipline2>();
    w->SetEcole(main->Ecole());
    w->OpenOnFact(QStringLiteral("SECR"), true, nullptr);
    w->FormShow();
    w->SetGroupingMode(true);
    // The message goes to both windows; the checks are made on the embedded one.
    TWindowMessage montre(MSG_MONTRER_FAIT, eleve1, b);
    SendToAllWindows(montre);
    ASSERT_EQ(w->FaitCourant()->Id, b);
    // The selection button is hidden in this mode, so its handler is called directly to give the
    // facts their boxes.
    w->btnSelectionFaitClick();
    w->NoeudDuFait(a)->setCheckState(0, Qt::Checked);
    w->NoeudDuFait(b)->setCheckState(0, Qt::Checked);
    const qsizetype avant = boxes.Shown().size();
    // With two reports ticked the click starts the recapitulative fact, fills its details and
    // brings back the save button, which the mode had hidden.
    w->btnRegrouper->click();
    EXPECT_TRUE(w->GroupingMode());
    EXPECT_FALSE(w->btnSave->isHidden());
    EXPECT_TRUE(
        w->Memo2->toPlainText().startsWith(QStringLiteral("Faits multiples:\n\nmardi 01 octobre 2024")));
    w->Memo1->setPlainText(QStringLiteral("Regroupement"));
    w->btnSave->click();
    // The grouped facts carry teachers' names, yet neither the grouping nor the save opens a box.
    EXPECT_EQ(boxes.Shown().size(), avant);
    EXPECT_EQ(NbFaits(eleve1), 3);
    const int recap = Scalaire(QStringLiteral("SELECT MAX(FAIT_ID) FROM FAIT_DISCIPLINE"));
    EXPECT_EQ(
        Scalaire(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE FAIT_PARENT = %1").arg(recap)),
        2);
    // One message for the whole operation, although a row was added and two others were changed.
    EXPECT_EQ(ecoute.faitsModifies, 1);

    // Out of grouping mode a new fact is still a new row, the shown one kept.
    w->SetGroupingMode(false);
    w->AjoutFait();
    w->Memo1->setPlainText(QStringLiteral("Nouveau"));
    w->Valider();
    EXPECT_EQ(NbFaits(eleve1), 4);
    // The recapitulative fact was the one shown when the new one was started; its unchanged
    // summary proves that the save inserted a row instead of overwriting it.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT RESUMES FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(recap))
                  .toString(),
              QStringLiteral("Regroupement"));
    EXPECT_EQ(boxes.Shown().size(), avant);
    // The window uses the school owned by main, so it is destroyed here, before the fixture drops
    // main.
    w.reset();
}

// Leaving the fact tab with a changed fact, moving to the next fact and
// closing the window ask first; the answer decides what is written.
TEST_F(FenetreDiscipline, LeavingTheTabMovingOnAndClosingAskAboutChanges)
{
    const int recent = Fait(eleve1, Jour(2024, 11, 5), QStringLiteral("Avant"));
    const int ancien = Fait(eleve1, Jour(2024, 10, 5), QStringLiteral("Autre"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    // Reads the stored summary from the table, so the checks show what was written and not what
    // the window displays.
    auto resume = [](int fait) {
        return FirstValue(QStringLiteral("SELECT RESUMES FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(fait))
            .toString();
    };
    const QString question =
        QStringLiteral("Voulez-vous Sauvegarder les modifications apportées à ce fait ?");

    w->PgDiscipline->setCurrentWidget(w->TabFaits);
    w->Memo1->setPlainText(QStringLiteral("Abandonné"));
    boxes.Script(M::No);
    w->PgDiscipline->setCurrentWidget(w->TabResume);
    EXPECT_EQ(boxes.Shown().last().text, question);
    EXPECT_EQ(resume(recent), QStringLiteral("Avant"));

    w->PgDiscipline->setCurrentWidget(w->TabFaits);
    // After the No the typed text is gone from the window too: the tab shows the stored summary
    // again.
    EXPECT_EQ(w->Memo1->toPlainText(), QStringLiteral("Avant"));
    w->Memo1->setPlainText(QStringLiteral("Gardé"));
    // The latest fact is the first row, so there is a next one but no previous one. btnPlus goes
    // down the list, towards the older facts.
    EXPECT_TRUE(w->btnPlus->isEnabled());
    EXPECT_FALSE(w->btnMoins->isEnabled());
    boxes.Script(M::Yes);
    w->btnPlus->click();
    EXPECT_EQ(resume(recent), QStringLiteral("Gardé"));

    // The move has made the older fact current. The new one is started over it, and the last check
    // makes sure that closing did not write the typed text into it.
    w->btnAjoutFait->click();
    w->Memo1->setPlainText(QStringLiteral("À la fermeture"));
    boxes.Script(M::Yes);
    // Closing puts the same question; after the Yes the fact is written and the undocking goes
    // through, which makes 3 rows.
    EXPECT_TRUE(main->UndockModuleForm());
    EXPECT_EQ(boxes.Shown().last().text, question);
    EXPECT_EQ(NbFaits(eleve1), 3);
    EXPECT_EQ(resume(ancien), QStringLiteral("Autre"));
}

// The annexes are typed only for a whole count other than 0; an urgent fact
// is marked in bold.
TEST_F(FenetreDiscipline, AnnexCountEnablesTheAnnexes)
{
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    w->btnAjoutFait->click();
    const QList<QPair<QString, bool>> cas = {{QStringLiteral("0"), false},
                                             {QStringLiteral("2"), true},
                                             {QStringLiteral("1.5"), false},
                                             {QString(), false}};
    for (const auto &[texte, actif] : cas) {
        // Setting the text is enough to update the annexes box, without leaving the field. "2"
        // enables it, then "1.5" must disable it again.
        w->edNbAnnexes->setText(texte);
        EXPECT_EQ(w->memAnnexes->isEnabled(), actif) << texte.toStdString();
    }
    w->cbUrgent->setChecked(true);
    EXPECT_TRUE(w->cbUrgent->font().bold());
    w->cbUrgent->setChecked(false);
    EXPECT_FALSE(w->cbUrgent->font().bold());
    // The new fact was never saved, so an answer is left for the question that may come when the
    // window closes.
    boxes.Script(M::No);
}

// The teachers of the year without the obsolete one; a teacher's fact
// without a name shows its teacher.
TEST_F(FenetreDiscipline, TeachersListAndTheTeacherOfAFact)
{
    ASSERT_FALSE(school.teacherIds.isEmpty());
    const int prof = school.teacherIds.first();
    // No teacher's name is given: the fact knows its teacher only through PROF_ID, set just below.
    const int fait = Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Rapport"));
    Execute(QStringLiteral("UPDATE FAIT_DISCIPLINE SET PROF_ID = %1 WHERE FAIT_ID = %2").arg(prof).arg(fait));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->cmbProfs->findData(school.obsoleteTeacherId), -1);
    const int index = w->cmbProfs->findData(prof);
    // Fatal on purpose: with -1 here, an empty selection further down would compare equal and
    // pass.
    ASSERT_GE(index, 0);
    Selectionne(eleve1);
    EXPECT_EQ(w->cmbProfs->currentIndex(), index);
    EXPECT_FALSE(w->cmbProfs->currentText().isEmpty());
}

// A database error during the save: its message, nothing written, and the
// window goes on over the register read again.
TEST_F(FenetreDiscipline, FailedSaveLeavesNothingAndTheWindowUsable)
{
    const int garde = Fait(eleve1, Jour(2024, 10, 1), QStringLiteral("Garde"));
    // Read after the first fact has been inserted, so the value plus one is the id the next save
    // will draw.
    const int compteur = Scalaire(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'FAIT'"));
    // Takes that id in advance, so the insert made by the save collides with an existing key. The
    // row belongs to the other pupil and does not disturb the counts of the first.
    Execute(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT) "
                           "VALUES (%1, %2, '2024-10-02 00:00:00')")
                .arg(compteur + 1)
                .arg(eleve2));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    w->btnAjoutFait->click();
    w->Memo1->setPlainText(QStringLiteral("Refusé par la base"));
    boxes.Script(M::Ok);
    w->btnSave->click();
    EXPECT_EQ(boxes.Shown().last().kind, MessageKind::Warning);
    EXPECT_EQ(NbFaits(eleve1), 1);
    // Unlike refused input, the failed fact is given up: the window falls back on the register as
    // the database holds it.
    EXPECT_FALSE(w->NouveauFaitEnCours());
    ASSERT_EQ(w->LstRegistre->topLevelItemCount(), 1);
    ASSERT_NE(w->FaitCourant(), nullptr);
    EXPECT_EQ(w->FaitCourant()->Id, garde);
    // A deletion that works shows that the failed save left no state blocking later writes.
    boxes.Script(M::Yes);
    w->btnDeleteFait->click();
    EXPECT_EQ(NbFaits(eleve1), 0);
}

} // namespace

// The room is typed up to its column's width and stored as the box shows it;
// the place of the sanction likewise, through its list's text.
TEST_F(FenetreDiscipline, TypedTextStopsAtItsColumnAndIsStoredAsShown)
{
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Selectionne(eleve1);
    w->btnAjoutFait->click();
    ASSERT_TRUE(w->NouveauFaitEnCours());
    w->Memo1->setPlainText(QStringLiteral("Bagarre"));
    w->edLocal->setFocus();
    // The keys are sent one by one, as a user would type them. Of the 32 characters the box keeps
    // the first 10, "Cour de re".
    QTest::keyClicks(w->edLocal, QStringLiteral("Cour de recreation du batiment B"));
    EXPECT_EQ(w->edLocal->text(), QStringLiteral("Cour de re"));
    // Of the 120 characters typed the box keeps 100, and the same 100 must come back from the
    // table.
    QTest::keyClicks(w->edCours, QString(120, QLatin1Char('m')));
    EXPECT_EQ(w->edCours->text().size(), 100);
    w->btnSave->click();
    ASSERT_FALSE(w->NouveauFaitEnCours());
    const int nouveau = Scalaire(QStringLiteral("SELECT MAX(FAIT_ID) FROM FAIT_DISCIPLINE"));
    // Compared with the box and not with a literal, because the rule is that what is stored equals
    // what the user sees.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT LOCAL FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(nouveau))
                  .toString(),
              w->edLocal->text());
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COURS FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(nouveau))
                  .toString(),
              QString(100, QLatin1Char('m')));
}

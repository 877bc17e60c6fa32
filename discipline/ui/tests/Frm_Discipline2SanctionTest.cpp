// The sanction tab of the discipline file and its two dialogs, docked in the
// main window of a logged-in secretary.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "demo/SchoolFixture.h"
#include "discipline/Class_Discipline.h"
#include "discipline/SanctionSaisie.h"
#include "discipline/tests/DisciplineFixture.h"
#include "discipline/tests/FausseSynchroDiscipline.h"
#include "discipline/ui/Frm_Agravation2.h"
#include "discipline/ui/Frm_Discipline2.h"
#include "discipline/ui/Frm_RepportSanction.h"
#include "discipline/ui/GrilleHoraires.h"
#include "discipline/ui/tests/OuvertureFenetres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

using MS = MessageAnswer;

// Kept apart as a base class, because bases are built before the members of the derived class:
// both schemas are registered before env and school below are constructed.
struct SchemaOngletSanction
{
    SchemaOngletSanction()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// The schema base stands first in the list, so its constructor runs before the members that build
// the school. Each test gets a fresh object of this class; what it changes in process-wide state
// (parameters, clock, command) is put back by the destructor.
class OngletSanction : private SchemaOngletSanction, public ::testing::Test
{
protected:
    OngletSanction()
    {
        // The members are already built when this body runs, so the copy holds the parameters as
        // env and school left them. Tests such as those that set FAIT_LMV can then change
        // GlobalParams freely.
        savedParams = GlobalParams;
        // Today is fixed at 15/01/2025, 10:00. The November and December 2024 entries used below
        // therefore lie in the past and those of February and March 2025 in the future, whatever
        // day the tests run.
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        // The command is registered here and removed under the name btnDiscipline in the
        // destructor; Ouvre() opens the window through that same name.
        InstallDiscipline2Command();
        eleve = school.studentIds.at(0);
    }
    ~OngletSanction() override
    {
        // The main window goes first, while its command, the test's parameters and the fixed clock
        // are still in place. Member destruction would come only after this whole body, too late
        // for that order.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnDiscipline"));
        GlobalParams = savedParams;
        Clock::Reset();
    }
    // Serves for any single number as well as for counts: tests also read AGRAV_LVL, FLG_SEND_LMV
    // or a FAIT_ID with it. Only the first value counts, so a query without WHERE needs a table
    // whose content the test knows.
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }
    // Adds a fact for the fixture's pupil and returns its FAIT_ID. Only the day and the summary
    // matter to these tests; the other texts stay empty. The tests add their facts before Ouvre(),
    // so that they exist when the window reads the pupil.
    int Fait(TDateTime jour, const QString &resume)
    {
        return AddDisciplineFact({eleve, jour, TDateTime(), resume, QString(), QString(), QString(),
                                  QString(), QString(), QString()});
    }
    // The window docked, the fixture's pupil selected.
    TFrmDiscipline2 *Ouvre()
    {
        // The call fills main and hands back the docked window inside it, so the pointer must not
        // be used after main.reset().
        auto *w = OuvreFenetreDiscipline<TFrmDiscipline2>(main, QStringLiteral("SECR"), "btnDiscipline",
                                                          QSize(1200, 800));
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value;
        // callers follow with ASSERT_NE on the pointer. The && also keeps *main from being
        // dereferenced when no window was opened.
        EXPECT_TRUE(w && SelectionneEleveArbre(*main, eleve));
        return w;
    }
    // A new sanction of that type with those typed rows (date, start, end).
    void Saisit(TFrmDiscipline2 *w, const QString &type, const QList<QStringList> &lignes)
    {
        // The click must come first, as it starts the new sanction that the type and the rows then
        // fill.
        w->btnAjoutSanc->click();
        // findText gives -1 for a type missing from the list, which would leave the combo box
        // without a selection. A test with its own type must therefore insert it before the window
        // is opened.
        w->cmbTypeSanction->setCurrentIndex(w->cmbTypeSanction->findText(type));
        // Rows may be shorter than three cells: {"22/11/2024"} commits only the date and leaves
        // the start and end alone. An empty list types no entry at all.
        for (int r = 0; r < lignes.size(); ++r)
            for (int c = 0; c < lignes[r].size(); ++c)
                w->HyperGrid2->commitCellText(r, c, lignes[r][c]);
    }

    TQuioGlobalParams savedParams;
    TestDataModule env;
    // Declared after env, so that the data module exists when the school is built.
    SchoolFixtureResult school = BuildSchoolFixture({12, 0, 2024});
    // Answers the message boxes from a script. A test queues an answer before the action that
    // raises the box, then reads the text back with Shown(). Being declared before main, it is
    // still alive if the window is destroyed as a member.
    ScriptedMessageResponder boxes;
    // Owned here rather than by Ouvre(), so a test can call main.reset() and open a second window
    // on the same database.
    std::unique_ptr<TFrmMain> main;
    int eleve = 0;
};

// A family-less type needs no date, a "Retenue" does; the refusal keeps the
// tab's content and writes nothing.
TEST_F(OngletSanction, SavingNeedsADateOnlyForATypeWithAFamily)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // No fact was chosen by hand: selecting the pupil is enough to make a fact current.
    ASSERT_NE(w->FaitCourant(), nullptr);

    // No row is typed, so the type is the only thing that can decide whether the save passes.
    Saisit(w, QStringLiteral("Retenue 1H"), {});
    boxes.Script(MS::Ok);
    w->btnSave->click();
    ASSERT_FALSE(boxes.Shown().isEmpty());
    EXPECT_EQ(
        boxes.Shown().last().text,
        QStringLiteral("La sanction attribuée et une date de sanction sont des informations obligatoires"));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), 0);
    // The type and the pending state survive the refusal, which lets the next step go on with the
    // same sanction instead of starting another.
    EXPECT_EQ(w->cmbTypeSanction->currentText(), QStringLiteral("Retenue 1H"));
    EXPECT_TRUE(w->NouvelleSanctionEnCours());

    // Only the type changes. The same save, still without a date, now goes through and ends the
    // entry of the new sanction.
    w->cmbTypeSanction->setCurrentIndex(w->cmbTypeSanction->findText(QStringLiteral("Réprimande orale")));
    w->btnSave->click();
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(fait)),
              1);
    EXPECT_FALSE(w->NouvelleSanctionEnCours());
}

// Typed dates and times are checked (a bad one is removed), entries are
// written with the sanction, "Réalisée" toggles twice back to open with no
// checker, and an entry and then the sanction are deleted.
TEST_F(OngletSanction, ScheduleEntriesTypedToggledAndDeleted)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // Row 0 has a good date and start but an impossible end, row 1 a day that does not exist, row
    // 2 a good date with an unfinished time. One bad cell must not spoil its neighbours.
    Saisit(w, QStringLiteral("Retenue 2H"),
           {{QStringLiteral("20/11/2024"), QStringLiteral("13:30"), QStringLiteral("25:00")},
            {QStringLiteral("31/02/2024")},
            {QStringLiteral("27/11/2024"), QStringLiteral("14:")}});
    EXPECT_EQ(w->HyperGrid2->cellText(0, chFin), QString()) << "invalid time removed";
    EXPECT_EQ(w->HyperGrid2->cellText(1, chDate), QString()) << "invalid date removed";
    // Lets posted events run before the current cell is read. The expected cell is the last one
    // refused, in row 1, although row 2 was typed after it.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->HyperGrid2->currentRow(), 1);
    EXPECT_EQ(w->HyperGrid2->currentColumn(), int(chDate)) << "the wrong cell is current again";
    EXPECT_TRUE(w->HasHoraireDate());
    w->btnSave->click();
    // Rows 0 and 2 have a date and are written; row 1 lost its only text and is skipped, hence 2
    // and not 3.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 2)
        << "a row whose only text was wrong holds no dated entry";

    ASSERT_NE(w->FaitCourant(), nullptr);
    // The tab is selected again before the grid is read, so the checks do not depend on which tab
    // the save left in front.
    w->PgDiscipline->setCurrentWidget(w->TabSanction);
    ASSERT_EQ(w->HyperGrid2->cellText(0, chDate), QStringLiteral("20/11/2024"));
    CaptureFenetre(w, QStringLiteral("discipline_sanction_tab.png"));
    // The first toggle marks the entry as carried out and fills in a checker; the second must undo
    // both, not just the tick.
    w->BasculeRealise(0);
    EXPECT_FALSE(w->HyperGrid2->cellText(0, chControleur).isEmpty());
    w->BasculeRealise(0);
    EXPECT_EQ(w->HyperGrid2->cellText(0, chControleur), QString());
    // HoraireDeLigne gives the entry behind the row, so this checks the data that a save would
    // write and not only the text of the cells.
    EXPECT_FALSE(HoraireDeLigne(w->HyperGrid2, 0)->Realise);

    // Answers the confirmation asked before the entry is deleted.
    boxes.Script(MS::Yes);
    w->SupprimeHoraire(0);
    // This entry was typed in row 2 and now fills the first row, so a row number is not a lasting
    // key for an entry.
    EXPECT_EQ(w->HyperGrid2->cellText(0, chDate), QStringLiteral("27/11/2024")) << "rows move up";
    // Deleting an entry in the grid is still only typing; the row leaves the table with this save.
    // LeavingAFactAsksAboutItsSanctionTyping shows the other side, where answering Non keeps it.
    w->btnSave->click();
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 1);

    boxes.Script(MS::Yes);
    // Unlike the deletion of an entry, this one reaches the database without a save, and it takes
    // the remaining planned entry with it.
    w->btnDeleteSanc->click();
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(fait)),
              0);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 0);
}

// A grouped fact refuses a sanction; a sanction without open entries refuses
// aggravation and postponement.
TEST_F(OngletSanction, RefusalsOfGroupedFactsAndCarriedOutSanctions)
{
    const int parent = Fait(TDateTime::EncodeDate(2024, 11, 6), QStringLiteral("Récapitulatif"));
    const int enfant = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Bavardage"));
    // The grouping is written straight into the table, before the window opens and reads the
    // facts.
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE FAIT_DISCIPLINE SET FAIT_PARENT = :iParent WHERE FAIT_ID = :iFait"));
    q.ParamByName(QStringLiteral("iParent")).SetAsInteger(parent);
    q.ParamByName(QStringLiteral("iFait")).SetAsInteger(enfant);
    q.ExecSQL();
    // The sanction gets no row in SANCTION_PLANIFICATION. With no open entry it counts as carried
    // out, which is what both refusals at the end rest on.
    AddDisciplineSanction(parent, QStringLiteral("Réprimande orale"), 0);
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // The message makes the open window show a given fact of a given pupil. The assertion on the
    // current Id then makes sure that the refusal concerns the grouped fact and not its parent.
    TWindowMessage montre(MSG_MONTRER_FAIT, eleve, enfant);
    SendToAllWindows(montre);
    ASSERT_NE(w->FaitCourant(), nullptr);
    ASSERT_EQ(w->FaitCourant()->Id, enfant);
    boxes.Script(MS::Ok);
    w->AjoutSanction();
    ASSERT_FALSE(boxes.Shown().isEmpty());
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("Ce fait a été regroupé dans un fait récapitulatif.\n"
                             "La sanction ne peut être appliquée que sur le fait récapitulatif."));
    // The refusal comes before a new sanction is started, so nothing is left pending.
    EXPECT_FALSE(w->NouvelleSanctionEnCours());

    TWindowMessage montreParent(MSG_MONTRER_FAIT, eleve, parent);
    SendToAllWindows(montreParent);
    ASSERT_EQ(w->FaitCourant()->Id, parent);
    // The buttons only tell the two passes apart; the commands are called directly, so the check
    // does not depend on a button being enabled.
    for (QToolButton *b : {w->btnAgravSanc, w->btnRepport}) {
        boxes.Script(MS::Ok);
        // Both refusals have the same text. Counting the boxes proves that each pass raised its
        // own, and that the text read is not left over from the pass before.
        const qsizetype avant = boxes.Shown().size();
        if (b == w->btnAgravSanc)
            w->AggraveSanctionCourante();
        else
            w->ReporteSanctionCourante();
        ASSERT_EQ(boxes.Shown().size(), avant + 1);
        EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Cette sanction a déjà été effectuée."));
    }
}

// Aggravation through the dialog: its reason and a date are required; OK
// closes the open entry and records the aggravation fact; postponement with
// an empty start time stores 0.
TEST_F(OngletSanction, AggravationAndPostponementThroughTheirDialogs)
{
    Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // Two open entries, so that postponing one still leaves another for the aggravation to close.
    Saisit(w, QStringLiteral("Retenue 1H"),
           {{QStringLiteral("20/11/2024"), QStringLiteral("13:30")}, {QStringLiteral("22/11/2024")}});
    w->btnSave->click();
    ASSERT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 2);

    {
        int vues = 0;
        // The handler stands in for the user while the dialog is modal: it fills the fields,
        // clicks, and returns the result code. It lasts only for this block, so the aggravation
        // dialog further down meets its own handler.
        ScopedModalHandler h([&](QDialog &d) {
            auto *dlg = qobject_cast<TFrmRepportSanction *>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            // Counted because the checks inside the handler would simply not run if no dialog
            // opened, and the test would then pass on them without proof.
            ++vues;
            dlg->dtDateRepportSanction->setDate(QDate(2024, 12, 4));
            // An emptied start means no start time; the end is typed so that the two are seen to
            // be handled separately.
            dlg->MaskEdit1->clear();
            dlg->MaskEdit2->setText(QStringLiteral("15:00"));
            dlg->BitBtn1->click();
            return dlg->result();
        });
        w->ReporteSanctionCourante();
        EXPECT_EQ(vues, 1);
    }
    // Both original dates are in November, so the date condition picks out the postponed entry
    // alone. Its empty start must be read back as NULL and not as midnight.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE HEURE_DEBUT IS NULL "
                                    "AND DATESANCTION > '2024-12-01'")),
              1);
    // The postponement leaves its mark on the sanction too, with AGRAV_LVL at 1. No WHERE is
    // needed, as the test has only one sanction.
    EXPECT_EQ(Compte(QStringLiteral("SELECT AGRAV_LVL FROM SANCTION_DISCIPLINE")), 1);

    // Taken after the postponement, so that the one extra fact found later can come only from the
    // aggravation.
    const int faitsAvant = Compte(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE"));
    {
        ScopedModalHandler h([&](QDialog &d) {
            auto *dlg = qobject_cast<TFrmAgravation2 *>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg)
                return int(QDialog::Rejected);
            // A type without a family is chosen on purpose: the tab would save it without a date,
            // while this dialog asks for one all the same.
            dlg->cmbTypeSanction->setCurrentIndex(
                dlg->cmbTypeSanction->findText(QStringLiteral("Réprimande orale")));
            boxes.Script(MS::Ok);
            dlg->BitBtn1->click(); // no date: refused even without family
            EXPECT_EQ(boxes.Shown().last().text,
                      QStringLiteral("Le motif, la sanction attribuée et une date de sanction sont des "
                                     "informations obligatoires."));
            // The date goes into the last of the six rows, which shows that any row can supply it
            // and that the first may stay empty. The reason field is left as the dialog opened it.
            EXPECT_EQ(dlg->HyperGrid2->rowCount(), 6);
            dlg->HyperGrid2->commitCellText(5, chDate, QStringLiteral("10/12/2024"));
            // The refusal left the dialog open with its typing, so a second click is enough; the
            // result returned is the one set by this accepted click.
            dlg->BitBtn1->click();
            return dlg->result();
        });
        w->AggraveSanctionCourante();
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), faitsAvant + 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE WHERE AGRAVATION = '1'")), 1);
    // The strict comparison leaves out the new entry of 10/12/2024, so only the old sanction's
    // entries, the postponed one included, are tested. NULL is named separately because REALISE <>
    // '1' is not true for NULL in SQL.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE DATESANCTION < '2024-12-10' "
                              "AND (REALISE IS NULL OR REALISE <> '1')")),
        0);

    // The old sanction is carried out now; cancelling the new one's aggravation changes nothing.
    boxes.Script(MS::Ok);
    w->AggraveSanctionCourante();
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("Cette sanction a déjà été effectuée."));
    // The window is still on the old fact after the aggravation. The new fact is found by its
    // AGRAVATION mark and shown by message, since its own sanction has an open entry and can be
    // aggravated.
    TWindowMessage montre(
        MSG_MONTRER_FAIT, eleve,
        Compte(QStringLiteral("SELECT FAIT_ID FROM FAIT_DISCIPLINE WHERE AGRAVATION = '1'")));
    SendToAllWindows(montre);
    int ouverts = 0;
    // Counted before the cancelled dialog, so that the date typed in it would show up if it were
    // written.
    const int planifs = Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION"));
    {
        ScopedModalHandler h([&](QDialog &d) {
            auto *dlg = qobject_cast<TFrmAgravation2 *>(&d);
            // Counted outside the test on dlg, which skips a wrong dialog silently; the check on
            // ouverts after the block proves that exactly one dialog appeared.
            ++ouverts;
            if (dlg) {
                dlg->HyperGrid2->commitCellText(0, chDate, QStringLiteral("11/12/2024"));
                dlg->BitBtn2->click();
            }
            return int(QDialog::Rejected);
        });
        w->AggraveSanctionCourante();
    }
    EXPECT_EQ(ouverts, 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), faitsAvant + 1);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), planifs);
}

// A day chosen in the calendar on a holiday is refused with the warning and
// the cell is unchanged; the same day typed is taken.
TEST_F(OngletSanction, CalendarRefusesAHolidayTypedDayIsTaken)
{
    // A holiday from 3 to 7 March 2025, put in the table before the window opens.
    TQueryInternal c;
    c.SQL().Add(
        QStringLiteral("INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, "
                       "TYPE_ENSEIGNEMENT_CONCERNE, FLG_REPAS, AJOUT_MODULE_REPAS) VALUES (9001, :dDebut, "
                       ":dFin, 'Carnaval', 0, 0, 0)"));
    c.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(TDateTime::EncodeDate(2025, 3, 3));
    c.ParamByName(QStringLiteral("dFin")).SetAsDateTime(TDateTime::EncodeDate(2025, 3, 7));
    c.ExecSQL();
    Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Saisit(w, QStringLiteral("Retenue 1H"), {{QStringLiteral("20/02/2025")}});
    // Builds a handler for a given day. The inner lambda copies jour, because it runs after this
    // outer call has returned. It only selects the day and accepts; the holiday check comes after
    // that, in the window.
    auto choisit = [](QDate jour) {
        return [jour](QDialog &d) {
            auto *cal = d.findChild<QCalendarWidget *>(QStringLiteral("Calendrier"));
            EXPECT_NE(cal, nullptr);
            if (cal)
                cal->setSelectedDate(jour);
            return int(QDialog::Accepted);
        };
    };
    {
        // 5 March lies inside the holiday. Accepting the calendar is not enough: the warning is
        // raised and the cell keeps 20/02/2025.
        ScopedModalHandler h(choisit(QDate(2025, 3, 5)));
        boxes.Script(MS::Ok);
        w->ChoisitDateHoraire(0);
    }
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("La date choisie (05/03/2025) est un jour de congé !"));
    EXPECT_EQ(w->HyperGrid2->cellText(0, chDate), QStringLiteral("20/02/2025"));
    {
        // 10 March is after the holiday's last day, so no answer is scripted for a box.
        ScopedModalHandler h(choisit(QDate(2025, 3, 10)));
        w->ChoisitDateHoraire(0);
    }
    EXPECT_EQ(w->HyperGrid2->cellText(0, chDate), QStringLiteral("10/03/2025"));
    EXPECT_EQ(HoraireDeLigne(w->HyperGrid2, 0)->DateSanction, TDateTime::EncodeDate(2025, 3, 10));
    // The same 5 March goes in when typed: the holiday check belongs to the calendar path and not
    // to the cell itself.
    w->HyperGrid2->commitCellText(1, chDate, QStringLiteral("05/03/2025"));
    EXPECT_EQ(w->HyperGrid2->cellText(1, chDate), QStringLiteral("05/03/2025"));
}

// "Exclusion définitive" saved on two facts of the pupil writes one exclusion.
TEST_F(OngletSanction, DefinitiveExclusionWrittenOnce)
{
    // The type is added before Ouvre() so that the window's list offers it. Its FAMILLE is NULL,
    // so both saves pass without a date.
    TQueryInternal t;
    t.SQL().Add(QStringLiteral("INSERT INTO TYPE_SANCTION (LIBELLE, FAMILLE, TYPE_SANCTION_ID) "
                               "VALUES ('Exclusion définitive', NULL, 900)"));
    t.ExecSQL();
    const int premier = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Violence"));
    const int second = Fait(TDateTime::EncodeDate(2024, 11, 8), QStringLiteral("Récidive"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    // Each fact gets its own sanction row, 2 in all, but the second save finds the pupil already
    // excluded and adds no second exclusion.
    for (int fait : {premier, second}) {
        TWindowMessage montre(MSG_MONTRER_FAIT, eleve, fait);
        SendToAllWindows(montre);
        ASSERT_EQ(w->FaitCourant()->Id, fait);
        Saisit(w, QStringLiteral("Exclusion définitive"), {});
        w->btnSave->click();
    }
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), 2);
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM EXCLUSION_DEFINITIVE WHERE ELEVE_ID = %1").arg(eleve)),
        1);
    // The exclusion keeps the fact that caused it first; the later save does not move it to the
    // second fact.
    EXPECT_EQ(Compte(QStringLiteral("SELECT FAIT_ID FROM EXCLUSION_DEFINITIVE")), premier);
}

// The dialog for a fact records the sanction itself: no family, no date
// needed; a "Retenue" needs one.
TEST_F(OngletSanction, DialogForAFactRecordsItsSanction)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->FaitCourant(), nullptr);
    // Set only on the fact in memory, not in the table: the dialog must take its proposed type
    // from the object it is given.
    w->FaitCourant()->SanctionProposee = QStringLiteral("Retenue 2H");
    // Built directly and not run as a modal dialog, so no ScopedModalHandler is needed and
    // Valide() is called as the OK button's work.
    TFrmAgravation2 dlg(w);
    dlg.InitForFact(main->Ecole(), w->FaitCourant());
    // isVisibleTo asks whether the panel would show if the dialog did. isVisible() would be false
    // here in any case, because the dialog is not shown.
    EXPECT_FALSE(dlg.PanTop->isVisibleTo(&dlg));
    EXPECT_EQ(dlg.cmbTypeSanction->currentText(), QStringLiteral("Retenue 2H"));
    // The proposed "Retenue 2H" has a family and no date was typed, so it is refused, with a
    // wording of its own that differs from the tab's and from the aggravation's.
    boxes.Script(MS::Ok);
    dlg.Valide();
    EXPECT_EQ(boxes.Shown().last().text,
              QStringLiteral("L'attribution d'un sanction type et une date de sanction sont des informations "
                             "obligatoires."));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), 0);
    // Without a family the same call passes with no date. This differs from the aggravation
    // dialog, which refuses that very type when no date is given.
    dlg.cmbTypeSanction->setCurrentIndex(dlg.cmbTypeSanction->findText(QStringLiteral("Réprimande orale")));
    dlg.Valide();
    EXPECT_EQ(dlg.result(), int(QDialog::Accepted));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1 AND "
                                    "TYPE = 'Réprimande orale'")
                         .arg(fait)),
              1);
    // The sanction is recorded alone: the empty grid rows do not become planned entries.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION")), 0);
}

// A bad time typed in the postponement dialog is refused with the error.
TEST_F(OngletSanction, PostponementRefusesABadTime)
{
    TFrmRepportSanction dlg;
    // The start is passed as a zero value and must come back as zero, so a missing time stays
    // distinct from a typed one.
    dlg.SetDates(TDateTime::EncodeDate(2024, 11, 20), TDateTime(), TDateTime::EncodeTime(15, 0, 0));
    EXPECT_TRUE(dlg.HeureDebut().IsZero());
    // A bare hour is completed in the field itself, from "14" to "14:00", and is valid.
    dlg.MaskEdit1->setText(QStringLiteral("14"));
    EXPECT_TRUE(dlg.ValideHeure(dlg.MaskEdit1));
    EXPECT_EQ(dlg.MaskEdit1->text(), QStringLiteral("14:00"));
    // 27 is beyond the last hour of a day. The false result comes with a message box, which is why
    // an answer is queued first.
    dlg.MaskEdit2->setText(QStringLiteral("27:30"));
    boxes.Script(MS::Ok);
    EXPECT_FALSE(dlg.ValideHeure(dlg.MaskEdit2));
    EXPECT_EQ(boxes.Shown().last().text, QStringLiteral("L'heure introduite est incorrecte."));
}

// With the platform on, saving and deleting a sanction send the fact's
// validation, with and then without its sanction.
TEST_F(OngletSanction, SanctionSaveAndDeletionSentToThePlatform)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Rapport"));
    TQueryInternal q;
    // The number 77 is set directly so that it can be recognised in the recorded calls below.
    q.SQL().Add(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 77 WHERE FAIT_ID = :iFait"));
    q.ParamByName(QStringLiteral("iFait")).SetAsInteger(fait);
    q.ExecSQL();
    // Switched on before the window opens; the destructor restores the saved parameters.
    GlobalParams.FAIT_LMV = true;
    FausseSynchroDiscipline plateforme;
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Saisit(w, QStringLiteral("Réprimande orale"), {});
    w->btnSave->click();
    ASSERT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE")), 1);
    // The calls are recorded as text. The final 1 stands for the fact sent with its sanction, and
    // it becomes 0 once the sanction is deleted.
    EXPECT_TRUE(plateforme.appels.contains(QStringLiteral("Validation 77 aucun 1")))
        << plateforme.appels.join(QLatin1Char(';')).toStdString();
    // Emptied so that the next check can be met only by a call made during the deletion.
    plateforme.appels.clear();
    boxes.Script(MS::Yes);
    w->btnDeleteSanc->click();
    EXPECT_TRUE(plateforme.appels.contains(QStringLiteral("Validation 77 aucun 0")))
        << plateforme.appels.join(QLatin1Char(';')).toStdString();
}

// No engine installed: the sanction is saved, the tab says nothing was sent
// and the fact stays marked to send; with an engine the deletion sends it and
// clears the mark.
TEST_F(OngletSanction, SanctionWithoutEngineStaysToSend)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Rapport"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("UPDATE FAIT_DISCIPLINE SET ID_LMV = 78 WHERE FAIT_ID = :iFait"));
    q.ParamByName(QStringLiteral("iFait")).SetAsInteger(fait);
    q.ExecSQL();
    GlobalParams.FAIT_LMV = true;
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Saisit(w, QStringLiteral("Réprimande orale"), {});
    // The box count is the reference for both halves: avant + 1 after the save's notice, avant + 2
    // after the deletion's confirmation.
    const int avant = boxes.Shown().size();
    boxes.Script(MS::Ok);
    w->btnSave->click();
    ASSERT_EQ(boxes.Shown().size(), avant + 1);
    EXPECT_EQ(
        boxes.Shown().last().text,
        QStringLiteral("La synchronisation avec la plateforme n'est pas installée : rien n'a été envoyé."));
    // The missing engine does not undo the save: the sanction is written first and only the
    // sending is left over.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(fait)),
              1);
    // Kept as a text because the same flag is read twice, 1 while the fact waits to be sent and 0
    // once it has been.
    const QString envoi =
        QStringLiteral("SELECT FLG_SEND_LMV FROM FAIT_DISCIPLINE WHERE FAIT_ID = %1").arg(fait);
    EXPECT_EQ(Compte(envoi), 1);

    // From here on an engine is present. It is created after the save on purpose, so that the
    // first half runs without one.
    FausseSynchroDiscipline plateforme;
    boxes.Script(MS::Yes);
    w->btnDeleteSanc->click();
    EXPECT_EQ(boxes.Shown().size(), avant + 2) << "the confirmation alone";
    EXPECT_TRUE(plateforme.appels.contains(QStringLiteral("Validation 78 aucun 0")))
        << plateforme.appels.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(Compte(envoi), 0);
}

// The grid shows ten entries; an eleventh stays in the sanction, untouched by
// a save of the tab.
TEST_F(OngletSanction, TenEntriesShownFurtherOnesKept)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    const int sanction = AddDisciplineSanction(fait, QStringLiteral("Retenue 1H"), 0);
    // Entries dated 1 to 11 December 2024, with Ids 100 to 110, one more than the grid can show.
    for (int i = 0; i < 11; ++i) {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                           "DATESANCTION, REALISE) VALUES (:iId, :iSanction, :dJour, '0')"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(100 + i);
        q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(sanction);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime::EncodeDate(2024, 12, 1 + i));
        q.ExecSQL();
    }
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->FaitCourant()->Id, fait);
    w->PgDiscipline->setCurrentWidget(w->TabSanction);
    EXPECT_EQ(w->HyperGrid2->rowCount(), 10);
    // Row 9 is the tenth entry, 10/12/2024; the one of 11/12/2024 has no row.
    EXPECT_EQ(w->HyperGrid2->cellText(9, chDate), QStringLiteral("10/12/2024"));
    // A real change is typed so that the save has something to write; a save without any change
    // would prove little about the hidden entry.
    w->HyperGrid2->commitCellText(0, chDebut, QStringLiteral("08:30"));
    w->btnSave->click();
    // Still 11: the save must not take the grid's ten rows for the whole sanction and drop the
    // entry that has none.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE SANCTION_ID = %1")
                         .arg(sanction)),
              11);
    // Only the entry in row 0 received a time, so the others were not altered by the save.
    EXPECT_EQ(
        Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE HEURE_DEBUT IS NOT NULL")),
        1);
}

// ---------------------------------------------------------------- pending typing

const QString kQuestionFait =
    QStringLiteral("Voulez-vous Sauvegarder les modifications apportées à ce fait ?");
// Two separate texts, so a test can tell which typing was asked about: this one when only the
// sanction is pending, the fact's when a new fact is pending over it.
const QString kQuestionSanction =
    QStringLiteral("Voulez-vous Sauvegarder les modifications apportées à cette sanction ?");

// Entries of an existing sanction ticked and deleted in the grid, or a new
// sanction typed: leaving the fact asks once; Oui stores the typing, Non
// leaves the database and the window's register as they were read.
TEST_F(OngletSanction, LeavingAFactAsksAboutItsSanctionTyping)
{
    // The ways of leaving the fact shown in the sanction tab.
    struct SortieFait
    {
        const char *nom;
        // The window is passed in, because each case opens a new one. The pupil change ignores it
        // and works through the fixture's main instead.
        std::function<void(TFrmDiscipline2 &)> quitte;
    };
    const SortieFait kSorties[] = {
        {"fait suivant", [](TFrmDiscipline2 &w) { w.btnPlus->click(); }},
        {"onglet du registre", [](TFrmDiscipline2 &w) { w.PgDiscipline->setCurrentWidget(w.TabResume); }},
        {"autre élève",
         [this](TFrmDiscipline2 &) { EXPECT_TRUE(SelectionneEleveArbre(*main, school.studentIds.at(1))); }},
        {"fermeture", [](TFrmDiscipline2 &w) { EXPECT_TRUE(w.close()); }},
    };
    // The 16 cases share one database, so each takes two fresh days. Days are added to 30/09/2024
    // rather than passed to EncodeDate: the last case, with jour at 31, gives 31/10 and then
    // 01/11/2024, where a 32nd of October would not exist.
    int jour = 1;
    for (const SortieFait &sortie : kSorties)
        for (const bool existante : {true, false})
            for (const bool oui : {true, false}) {
                SCOPED_TRACE(std::string(sortie.nom) + (existante ? " existante" : " nouvelle") +
                             (oui ? " oui" : " non"));
                // A second fact of the same pupil, so that the step to another fact has somewhere
                // to go.
                Fait(TDateTime::EncodeDate(2024, 9, 30) + double(jour), QStringLiteral("Voisin"));
                const int fait =
                    Fait(TDateTime::EncodeDate(2024, 9, 30) + double(jour + 1), QStringLiteral("Insolence"));
                jour += 2;
                int sanction = 0;
                if (existante) {
                    sanction = AddDisciplineSanction(fait, QStringLiteral("Retenue 1H"), 0);
                    for (int i = 0; i < 2; ++i) {
                        TQueryInternal q;
                        q.SQL().Add(QStringLiteral(
                            "INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                            "DATESANCTION, REALISE) VALUES (:iId, :iSanction, :dJour, '0')"));
                        // jour has already moved on by 2, so the first case uses Ids 1030 and 1031
                        // and the next one that inserts entries stays clear of them. The factor 10
                        // leaves room for i.
                        q.ParamByName(QStringLiteral("iId")).SetAsInteger(1000 + 10 * jour + i);
                        q.ParamByName(QStringLiteral("iSanction")).SetAsInteger(sanction);
                        q.ParamByName(QStringLiteral("dJour"))
                            .SetAsDateTime(TDateTime::EncodeDate(2024, 12, 2 + i));
                        q.ExecSQL();
                    }
                }
                TFrmDiscipline2 *w = Ouvre();
                ASSERT_NE(w, nullptr);
                TWindowMessage montre(MSG_MONTRER_FAIT, eleve, fait);
                SendToAllWindows(montre);
                ASSERT_EQ(w->FaitCourant()->Id, fait);
                if (existante) {
                    w->PgDiscipline->setCurrentWidget(w->TabSanction);
                    // Two kinds of change on the same sanction, a tick on entry 0 and the removal
                    // of entry 1, so that Non has both to undo.
                    w->BasculeRealise(0);
                    boxes.Script(MS::Yes);
                    w->SupprimeHoraire(1);
                } else {
                    Saisit(w, QStringLiteral("Retenue 1H"),
                           {{QStringLiteral("20/11/2024"), QStringLiteral("13:30")}});
                }
                // Without pending typing the exit would ask nothing, and the checks below would be
                // about the wrong thing.
                ASSERT_TRUE(w->SanctionModifiee() || w->NouvelleSanctionEnCours());
                // Read after the deletion's confirmation, so that only the question raised by
                // leaving is counted.
                const qsizetype avant = boxes.Shown().size();
                boxes.Script(oui ? MS::Yes : MS::No);
                sortie.quitte(*w);
                ASSERT_EQ(boxes.Shown().size(), avant + 1) << "one question";
                EXPECT_EQ(boxes.Shown().last().text, kQuestionSanction);
                // Either answer ends the typing. In the closing case too, w is read after close(),
                // so the window object has to outlive that call.
                EXPECT_FALSE(w->SanctionModifiee());
                EXPECT_FALSE(w->NouvelleSanctionEnCours());
                if (existante) {
                    // Oui keeps the one entry that was not deleted; Non keeps both.
                    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE "
                                                    "SANCTION_ID = %1")
                                         .arg(sanction)),
                              oui ? 1 : 2);
                    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION WHERE "
                                                    "SANCTION_ID = %1 AND REALISE = '1'")
                                         .arg(sanction)),
                              oui ? 1 : 0);
                    // Non: the register still holds both entries open, as read.
                    TFaitDiscipline *f =
                        main->Ecole()->GetEleveById(eleve)->GetRegistreDiscipline()->FindFaitById(fait);
                    // Read from the objects held by the main window, not from the table: after
                    // Non, the tick and the deletion must be gone there as well, or a later save
                    // could write them.
                    ASSERT_NE(f, nullptr);
                    ASSERT_NE(f->GetSanction(), nullptr);
                    EXPECT_EQ(f->GetSanction()->GetTotalHorairePlanifie(), oui ? 1 : 2);
                    EXPECT_EQ(f->GetSanction()->GetHoraire(0)->Realise, oui);
                } else {
                    EXPECT_EQ(
                        Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1")
                                   .arg(fait)),
                        oui ? 1 : 0);
                    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_PLANIFICATION P JOIN "
                                                    "SANCTION_DISCIPLINE S ON S.SANCTION_ID = P.SANCTION_ID "
                                                    "WHERE S.FAIT_ID = %1")
                                         .arg(fait)),
                              oui ? 1 : 0);
                }
                // The next case opens a new window that reads the database afresh, with nothing
                // carried over in memory.
                main.reset();
            }
}

// A new fact started over a sanction's typing: leaving asks the fact's
// question once, and Oui stores both in one save: a fault on the sanction
// keeps the fact out too.
TEST_F(OngletSanction, NewFactAndSanctionTypingSavedTogether)
{
    struct Cas
    {
        const char *nom;
        MessageAnswer reponse;
        bool panne;
        // Rows expected on top of those already there: facts in the whole table, sanctions on the
        // case's own fact.
        int faits, sanctions;
    };
    const Cas cas[] = {
        {"oui", MS::Yes, false, 1, 1},
        {"non", MS::No, false, 0, 0},
        {"panne", MS::Yes, true, 0, 0},
    };
    int jour = 1;
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        const int fait = Fait(TDateTime::EncodeDate(2024, 10, jour++), QStringLiteral("Insolence"));
        // Counted after the case's own fact was added, so that only the new fact typed in the
        // window can raise it.
        const int faits = Compte(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE"));
        TDatabase *db = DataModule1->DBItm;
        const bool pg = db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
        // The fault is a trigger that makes the insertion of the sanction fail inside the
        // database. The fact itself could be written, so finding no new fact shows that both
        // belong to one transaction.
        if (c.panne) {
            if (pg) {
                // PostgreSQL triggers call a function, which must exist first. OR REPLACE accepts
                // one that is already there, as the end of the loop drops only the trigger. The
                // other branch raises the error in the trigger's own body.
                db->Execute(
                    QStringLiteral("CREATE OR REPLACE FUNCTION panne_sanction() RETURNS trigger "
                                   "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
                db->Execute(
                    QStringLiteral("CREATE TRIGGER panne_sanction BEFORE INSERT ON SANCTION_DISCIPLINE "
                                   "FOR EACH ROW EXECUTE FUNCTION panne_sanction()"));
            } else {
                db->Execute(
                    QStringLiteral("CREATE TRIGGER panne_sanction BEFORE INSERT ON SANCTION_DISCIPLINE "
                                   "BEGIN SELECT RAISE(ABORT, 'panne simulée'); END"));
            }
        }
        TFrmDiscipline2 *w = Ouvre();
        ASSERT_NE(w, nullptr);
        TWindowMessage montre(MSG_MONTRER_FAIT, eleve, fait);
        SendToAllWindows(montre);
        // The sanction belongs to the fact already shown. Starting a new fact afterwards keeps
        // that typing pending, so its row is later looked for under fait and not under the new
        // fact.
        Saisit(w, QStringLiteral("Réprimande orale"), {});
        w->btnAjoutFait->click();
        ASSERT_TRUE(w->NouveauFaitEnCours());
        w->Memo1->setPlainText(QStringLiteral("Nouveau fait"));
        const qsizetype avant = boxes.Shown().size();
        boxes.Script(c.reponse);
        // A second answer, for the warning that follows the failed save.
        if (c.panne)
            boxes.Script(MS::Ok);
        w->PgDiscipline->setCurrentWidget(w->TabResume);
        ASSERT_GE(boxes.Shown().size(), avant + 1);
        // Index avant is the first box raised by leaving. The last one would be the warning in the
        // failing case.
        EXPECT_EQ(boxes.Shown().at(avant).text, kQuestionFait);
        EXPECT_EQ(boxes.Shown().size(), avant + (c.panne ? 2 : 1)) << "one question, a warning on failure";
        EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM FAIT_DISCIPLINE")), faits + c.faits);
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(fait)),
            c.sanctions);
        // Both typings end even when the write fails. A save refused for its content behaves
        // differently, as RefusedTypingKeepsTheUserOnTheTab shows.
        EXPECT_FALSE(w->NouveauFaitEnCours());
        EXPECT_FALSE(w->NouvelleSanctionEnCours());
        main.reset();
        // The trigger would make later sanction insertions fail too. PostgreSQL needs the table's
        // name to drop it, while the other dialect takes the trigger's name alone.
        if (c.panne)
            db->Execute(pg ? QStringLiteral("DROP TRIGGER panne_sanction ON SANCTION_DISCIPLINE")
                           : QStringLiteral("DROP TRIGGER panne_sanction"));
    }
}

// Oui on a typing the save refuses: the warning is shown, the user stays on
// the tab with the typing, and saves it once corrected.
TEST_F(OngletSanction, RefusedTypingKeepsTheUserOnTheTab)
{
    const int fait = Fait(TDateTime::EncodeDate(2024, 11, 5), QStringLiteral("Insolence"));
    TFrmDiscipline2 *w = Ouvre();
    ASSERT_NE(w, nullptr);
    Saisit(w, QStringLiteral("Retenue 1H"), {});
    // Answers are used in order: Yes to the question about saving, then Ok to the warning that
    // refuses the missing date.
    boxes.Script(MS::Yes);
    boxes.Script(MS::Ok);
    w->PgDiscipline->setCurrentWidget(w->TabResume);
    ASSERT_GE(boxes.Shown().size(), 2);
    EXPECT_EQ(
        boxes.Shown().last().text,
        QStringLiteral("La sanction attribuée et une date de sanction sont des informations obligatoires"));
    // The change of tab was asked for but must not hold: the sanction tab is in front again, with
    // the type still chosen.
    EXPECT_EQ(w->PgDiscipline->currentWidget(), w->TabSanction);
    EXPECT_TRUE(w->NouvelleSanctionEnCours());
    EXPECT_EQ(w->cmbTypeSanction->currentText(), QStringLiteral("Retenue 1H"));
    // The missing date is added to the same pending sanction. One row in the table then shows that
    // the refused attempt wrote nothing.
    w->HyperGrid2->commitCellText(0, chDate, QStringLiteral("20/11/2024"));
    w->btnSave->click();
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM SANCTION_DISCIPLINE WHERE FAIT_ID = %1").arg(fait)),
              1);
    EXPECT_FALSE(w->NouvelleSanctionEnCours());
}

} // namespace

// The absence grids docked in the main window of a logged-in secretary, on
// the demo school's month of absences: which grid the selection docks, the
// tool bars, the triggers of recording, the week view and the dialogs.
#include "absences/tests/AbsencesFixture.h"
#include "absences/ui/Frm_Absence.h"
#include "absences/ui/Frm_Absence2.h"
#include "absences/ui/Frm_DetailJustificatif.h"
#include "absences/ui/Frm_InfoAbsence.h"
#include "absences/ui/Frm_InfoAbsence2.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "shell/WindowMessages.h"
#include "shell/tests/MainSession.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using M = MessageAnswer;

// Each test gets its own database and a main window opened on the Absences module, and then drives
// that window as a user would: a pupil chosen in the tree, the tab's command, keys, clicks. The
// results are read back both from the grid's cells and from the ABSENCES table, so a mark that is
// drawn but not stored, or stored but not drawn, shows up.
class GrilleAbsencesUi : public AbsencesMoisDb
{
protected:
    GrilleAbsencesUi()
    {
        // The grids register their commands and the docking handler before the session opens, so
        // the window built on the next line can find them. The mask (1 << 15) - 1 is 32767, the
        // fifteen low bits set.
        InstallGrillesAbsences();
        main = OuvreSessionPrincipale(QStringLiteral("SECR"), (1 << 15) - 1,
                                      ModuleIndex(QStringLiteral("Absences")), QSize(1200, 800));
    }
    ~GrilleAbsencesUi() override
    {
        // The window goes first, while its commands and handler are still registered. Left to the
        // member's own destruction, it would outlive them. The registrations and GlobalParams are
        // global, so what is not undone here would reach the next test.
        main.reset();
        UnregisterModuleCommand(QStringLiteral("btnGrilleAbsences"));
        UnregisterModuleCommand(QStringLiteral("btnDetailAbsences"));
        RegisterMainWindowHandler(MSG_ANCRER_GRILLE_ABSENCES, nullptr);
        GlobalParams.PRJ_ABS_FO = false;
    }

    // A pupil of a nursery or primary class (or not), without the demo's marks.
    TEleve *Eleve(bool fondamental)
    {
        // The first match in the order of the school's ids wins. A class of at least two pupils is
        // required because some tests need a neighbour: a row to move to with the arrow keys, or a
        // second pupil for a class-wide mark.
        for (int id : school.studentIds) {
            TEleve *e = main->Ecole()->GetEleveById(id);
            if (e && e->Classe->IsFondamental() == fondamental && !mois.marquesIds.contains(id) &&
                e->Classe->NbEleves() >= 2)
                return e;
        }
        return nullptr;
    }
    void Selectionne(TEleve *e)
    {
        // The tree is walked node by node, and NodeEleve tells which pupil an item stands for. The
        // comparison is by pointer, so e must come from the year the window is showing.
        for (QTreeWidgetItemIterator it(main->tvArbreItm); *it; ++it)
            if (NodeEleve(*it) == e) {
                main->tvArbreItm->setCurrentItem(*it);
                // The change handler is called directly as well, because Qt signals nothing when
                // the item is already the current one. A test that changes a global setting and
                // selects the same pupil again depends on this.
                main->tvArbreItmChange(*it);
                return;
            }
        // FAIL returns from a void function only, which is why this helper has no result. It ends
        // the helper and marks the test as failed, but the caller carries on.
        FAIL() << "pupil not in the tree";
    }
    // The command of the Absences tab, then the queued 6065.
    TGrilleAbsencesForm *Grille()
    {
        QAction *a = main->barModule->findChild<QAction *>(QStringLiteral("btnGrilleAbsences"));
        // EXPECT is used instead of ASSERT because the function returns a value. The null test
        // below then does the early return.
        EXPECT_NE(a, nullptr);
        if (!a)
            return nullptr;
        a->trigger();
        // Docking is asked for by a queued message, so DockedForm would still give the former form
        // without this turn of the event loop. The cast gives null when the docked form is not an
        // absence grid.
        QCoreApplication::processEvents();
        return qobject_cast<TGrilleAbsencesForm *>(main->DockedForm());
    }
    static void ClicEntete(TStringGrid *g, int column)
    {
        // sectionViewportPosition already takes horizontal scrolling into account, so the point is
        // valid in the header's viewport. It lies halfway across the column and five pixels above
        // the bottom edge.
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseClick(
            h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() - 5));
    }
    // A press first, as a user's double click has: the view acts on the pressed cell.
    static void DoubleClic(TStringGrid *g, int row, int column)
    {
        // Mouse events go to the viewport, in whose coordinates visualRect answers. Sent to the
        // grid itself they would miss the cell by the size of the headers.
        const QPoint p = g->visualRect(g->model()->index(row, column)).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, p);
    }
    static QRect Cellule(TStringGrid *g, int row, int column)
    {
        return g->visualRect(g->model()->index(row, column));
    }
    int RowsOf(TEleve *e, TDateTime d, int type)
    {
        // The day is a half-open range, so rows with a time of day count too: for 19 November,
        // from '2024-11-19' included to '2024-11-20' excluded. The count comes from the table and
        // not from the objects in memory, which proves the mark was saved.
        return FirstValue(
                   QStringLiteral("SELECT COUNT(*) FROM ABSENCES WHERE ELEVE_ID = %1 AND TYPE_ABSENCE = %2 "
                                  "AND DATE_ABS >= '%3' AND DATE_ABS < '%4'")
                       .arg(e->ELEVE_ID)
                       .arg(type)
                       .arg(d.ToDate().toString(Qt::ISODate), (d + 1).ToDate().toString(Qt::ISODate)))
            .toInt();
    }
    static void Capture(QWidget *w, const QString &nom)
    {
#ifdef QUIO_SCREENSHOT_DIR
        // Pictures are written only in a build that defines the directory, which must be a string
        // literal to fit in QStringLiteral. Otherwise the casts below just keep the unused
        // parameters from raising warnings.
        QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
        w->grab().save(QStringLiteral(QUIO_SCREENSHOT_DIR) + QLatin1Char('/') + nom);
#else
        (void)w;
        (void)nom;
#endif
    }

    std::unique_ptr<TFrmMain> main;
    const TDateTime jour = TDateTime::EncodeDate(2024, 11, 19); // a Tuesday
};

TEST_F(GrilleAbsencesUi, TheSelectionDocksTheGridItCallsFor)
{
    ASSERT_EQ(main->Ecole()->AnneeScolaire, kYear);
    TEleve *primaire = Eleve(true), *secondaire = Eleve(false);
    ASSERT_TRUE(primaire && secondaire);
    // The order of the rows matters, since they share one window. The newer grid needs both the
    // flag and a nursery or primary pupil: with the flag on, the secondary pupil of the third row
    // still gets the older grid, and the fourth row checks the way back.
    struct Cas
    {
        bool prjAbsFo;
        TEleve *eleve;
        const char *classe;
    } cas[] = {{false, primaire, "TFrmAbsence"},
               {true, primaire, "TFrmAbsence2"},
               {true, secondaire, "TFrmAbsence"},
               {true, primaire, "TFrmAbsence2"}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.classe);
        // The flag is set before the selection, because choosing a pupil can by itself change the
        // docked grid.
        GlobalParams.PRJ_ABS_FO = c.prjAbsFo;
        Selectionne(c.eleve);
        TGrilleAbsencesForm *g = Grille();
        ASSERT_NE(g, nullptr);
        QCoreApplication::processEvents();
        // The docked form is read again after the events, since a swap during them would have
        // replaced the one Grille returned.
        g = qobject_cast<TGrilleAbsencesForm *>(main->DockedForm());
        EXPECT_STREQ(g->metaObject()->className(), c.classe);
        EXPECT_EQ(g->ClasseCourante(), c.eleve->Classe);
        EXPECT_EQ(g->EleveSelectionne(), c.eleve);
    }
    // A secondary pupil chosen while the newer grid is docked swaps it.
    Selectionne(secondaire);
    QCoreApplication::processEvents();
    EXPECT_STREQ(main->DockedForm()->metaObject()->className(), "TFrmAbsence");
}

TEST_F(GrilleAbsencesUi, ToolBarsOfBothGrids)
{
    TModeleJustificatifs &m = *main->Ecole()->GetModeleJustificatifs();
    // Both flags are changed in memory before a grid is docked, so the buttons are built from
    // them. The model marked Fondamental must give "M" in the newer bar and leave the older one,
    // while the obsolete model must appear in neither.
    m.FindById(medical)->Fondamental = true;
    m.FindById(refused)->Obsolete = true;
    GlobalParams.PRJ_ABS_FO = true;
    const auto captions = [](TGrilleAbsencesForm *g) {
        QStringList c;
        for (QAbstractButton *b : g->groupeOutils->buttons())
            c << b->text();
        return c;
    };
    Selectionne(Eleve(true));
    TGrilleAbsencesForm *nouvelle = Grille();
    ASSERT_NE(nouvelle, nullptr);
    // The whole list is compared, order included: the arrow and the eraser come first, then absent
    // and late, then the models. An extra model would fail here.
    EXPECT_EQ(captions(nouvelle), (QStringList{QStringLiteral("↖"), QStringLiteral("⌫"), QStringLiteral("O"),
                                               QStringLiteral("R"), QStringLiteral("M")}));
    EXPECT_EQ(nouvelle->btnFleche->toolTip(), QStringLiteral("Consulter"));
    EXPECT_EQ(nouvelle->btnDelete->toolTip(), QStringLiteral("Effacer un pointage"));
    // The week tab opens first under PRJ_ABS_FO, with the arrow as tool.
    EXPECT_EQ(nouvelle->TabVue->currentIndex(), 1);
    EXPECT_TRUE(nouvelle->TabVue->tabText(0).isEmpty());
    EXPECT_EQ(nouvelle->GetCurrentTool().genre, TOutilSaisie::Fleche);

    Selectionne(Eleve(false));
    QCoreApplication::processEvents();
    auto *ancienne = qobject_cast<TGrilleAbsencesForm *>(main->DockedForm());
    ASSERT_NE(ancienne, nullptr);
    const QStringList c = captions(ancienne);
    // The older bar has neither arrow nor eraser, so it starts directly with the two basic marks.
    // Only these two are compared by position; the models after them are looked up by caption.
    EXPECT_EQ(c.mid(0, 2), (QStringList{QStringLiteral("O"), QStringLiteral("R")}));
    EXPECT_TRUE(c.contains(QStringLiteral("E")));
    EXPECT_FALSE(c.contains(QStringLiteral("M")));
    EXPECT_FALSE(c.contains(QStringLiteral("X")));
    EXPECT_EQ(ancienne->GetCurrentTool().genre, TOutilSaisie::Absent);
}

// The steps build on one another: each count below includes the rows left by the earlier keys and
// clicks, so moving or removing a step changes the numbers that follow.
TEST_F(GrilleAbsencesUi, DayGridTriggersRecordAndErase)
{
    TEleve *e = Eleve(false);
    Selectionne(e);
    TGrilleAbsencesForm *g = Grille();
    ASSERT_NE(g, nullptr);
    g->SetDateAffichee(jour);
    QCoreApplication::processEvents();
    TStringGrid *grd = g->GrdAbsence;
    const int r = g->LigneEleve(grd, e);
    ASSERT_GE(r, 0);
    // Only the row matters for the first key. The current cell is in column 1, yet 0x33, the code
    // of "3", marks period 3 in column 3, the column number being the period.
    grd->setCurrentCell(r, 1);
    // No answer is scripted because none of the steps up to the check of Shown should open a
    // message box. The responder has to exist before the first key to notice one.
    ScriptedMessageResponder boxes;

    // Main-window keys: a period, the morning, the whole day.
    TWindowMessage trois(MSG_TOUCHE, 0x33);
    SendToAllWindows(trois);
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 1);
    EXPECT_EQ(grd->cellText(r, 3), QStringLiteral("O"));
    EXPECT_EQ(grd->cellAttributes(r, 3).foreground, QColor(255, 0, 0));

    // "r" typed in the window chooses the late tool; a double click records it.
    QTest::keyClick(grd, Qt::Key_R, Qt::NoModifier);
    EXPECT_EQ(g->GetCurrentTool().genre, TOutilSaisie::Retard);
    // The double click marks the cell under the mouse, period 5, while the period key above took
    // its period from the key itself.
    DoubleClic(grd, r, 5);
    EXPECT_EQ(RowsOf(e, jour, kRetard), 1);
    EXPECT_EQ(grd->cellText(r, 5), QStringLiteral("R"));
    EXPECT_EQ(grd->cellAttributes(r, 5).foreground, QColor(0x80, 0, 0));

    // Down released in the grid selects the next pupil in the tree, and back.
    grd->setFocus();
    // A pupil on the last row has no row below, so the test goes up instead. The class has at
    // least two pupils, hence one of the two moves is possible.
    QTest::keyClick(grd, r + 1 < grd->rowCount() ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_NE(g->EleveSelectionne(), e);
    EXPECT_EQ(NodeEleve(main->tvArbreItm->currentItem()), g->EleveSelectionne());
    Selectionne(e);

    // Delete erases the selected period.
    grd->setCurrentCell(r, 3);
    TWindowMessage suppr(MSG_TOUCHE, 0x2E);
    SendToAllWindows(suppr);
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 0);
    EXPECT_EQ(grd->cellText(r, 3), QString());

    // Numeric pad "/" records the morning with the late tool still chosen.
    TWindowMessage matin(MSG_TOUCHE, 0x6F);
    SendToAllWindows(matin);
    // The morning is periods 1 to 5. Period 5 was already late from the double click and still
    // counts once, so the total is 5 and not 6.
    EXPECT_EQ(RowsOf(e, jour, kRetard), 5);
    // "*" the afternoon, then "0" the whole day with the absent tool ("o" typed).
    TWindowMessage apresMidi(MSG_TOUCHE, 0x6A);
    SendToAllWindows(apresMidi);
    // The afternoon adds periods 6, 7 and 8 to the five of the morning: 5 + 3 = 8.
    EXPECT_EQ(RowsOf(e, jour, kRetard), 8);
    QTest::keyClick(grd, Qt::Key_O, Qt::NoModifier);
    TWindowMessage zero(MSG_TOUCHE, 0x60);
    SendToAllWindows(zero);
    // The eight periods were late before this key, so the whole-day mark has to take the place of
    // existing marks and not only fill empty periods.
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 8);
    // "-" goes back a day, past the weekend from a Monday.
    g->SetDateAffichee(TDateTime::EncodeDate(2024, 11, 25));
    TWindowMessage moins(MSG_TOUCHE, 0x6D);
    SendToAllWindows(moins);
    // 25 November 2024 is a Monday. Going back one calendar day would stop on Sunday the 24th; the
    // step continues to Friday the 22nd.
    EXPECT_EQ(g->DateAffichee(), TDateTime::EncodeDate(2024, 11, 22));

    // "+" moves a day on, past the weekend from a Friday.
    g->SetDateAffichee(TDateTime::EncodeDate(2024, 11, 22));
    TWindowMessage plus(MSG_TOUCHE, 0x6B);
    SendToAllWindows(plus);
    EXPECT_EQ(g->DateAffichee(), TDateTime::EncodeDate(2024, 11, 25));
    EXPECT_EQ(g->btnPlus->toolTip(), QStringLiteral("+ 1 jour"));
    EXPECT_TRUE(boxes.Shown().isEmpty());

    // A past year refuses the double click.
    main->Ecole()->AnneePassee = true;
    ScriptedMessageResponder refus{M::Ok};
    DoubleClic(grd, r, 2);
    ASSERT_EQ(refus.Shown().size(), 1);
    EXPECT_EQ(refus.Shown()[0].text,
              QStringLiteral("Impossible de mettre une absence dans une année antérieure"));
    main->Ecole()->AnneePassee = false;
}

TEST_F(GrilleAbsencesUi, ModelToolOpensTheDialogAndTheHeadingAsksTheClass)
{
    TEleve *e = Eleve(false);
    // MAXDEMIJOU reached: the buttons of the counted excuses are greyed, a pressed one released.
    GlobalParams.MAXDEMIJOU = 0;
    Selectionne(e);
    TGrilleAbsencesForm *g = Grille();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->BoutonOutil(QStringLiteral("E")), nullptr);
    EXPECT_FALSE(g->BoutonOutil(QStringLiteral("E"))->isEnabled());
    EXPECT_TRUE(g->BoutonOutil(QStringLiteral("M"))->isEnabled());
    EXPECT_TRUE(g->HtmLstRecap->toHtml().contains(QStringLiteral("#ff0000"), Qt::CaseInsensitive));
    GlobalParams.MAXDEMIJOU = 10;
    // Changing the limit does not touch the buttons by itself. Showing the recap again compares
    // the pupil's count with the new limit of 10 and enables "E".
    g->ShowRecap(e);
    EXPECT_TRUE(g->BoutonOutil(QStringLiteral("E"))->isEnabled());
    g->SetDateAffichee(jour);
    TStringGrid *grd = g->GrdAbsence;
    const int r = g->LigneEleve(grd, e);
    grd->setCurrentCell(r, 2);
    g->BoutonOutil(QStringLiteral("E"))->click();
    ASSERT_EQ(g->GetCurrentTool().genre, TOutilSaisie::Modele);

    // The older dialog: caption, the new justification offered first, Valider.
    QString titre;
    {
        // The handler stands in for the dialog's modal loop: it presses the button and returns the
        // result the press left. It is scoped to the block so that it answers this dialog only,
        // and the title is kept outside the block for the check after it.
        ScopedModalHandler h([&](QDialog &d) {
            titre = d.windowTitle();
            d.findChild<QPushButton *>(QStringLiteral("BitBtn1"))->click();
            return d.result();
        });
        DoubleClic(grd, r, 2);
    }
    EXPECT_EQ(titre, QStringLiteral("Saisie des Justificatifs"));
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 1);
    EXPECT_EQ(grd->cellText(r, 2), QStringLiteral("E"));

    // Annuler records nothing.
    {
        ScopedModalHandler h([&](QDialog &d) {
            d.findChild<QPushButton *>(QStringLiteral("BitBtn2"))->click();
            return d.result();
        });
        DoubleClic(grd, r, 4);
    }
    // The one row is still that of period 2. Had the cancelled dialog recorded period 4, the count
    // would be 2.
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 1);

    // The heading of period 4: the question, then every pupil of the class.
    g->BoutonOutil(QStringLiteral("O"))->click();
    ScriptedMessageResponder boxes{M::Yes};
    ClicEntete(grd, 4);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QuestionClasse(kSelPeriode, 4));
    // The class has no mark in period 4, the cancelled entry having left the pupil's cell empty,
    // so the rows are checked without exception.
    for (int i = 0; i < grd->rowCount(); ++i)
        EXPECT_EQ(grd->cellText(i, 4), QStringLiteral("O")) << i;

    // The popup: the model's captions, "Modifier le justificatif" on a justified cell only.
    g->BoutonOutil(QStringLiteral("E"))->click();
    grd->setCurrentCell(r, 2);
    // The popup's preparation is called directly, which sets the captions and the visibility
    // without a menu to close. It reads both the current tool and the current cell: "E" on the
    // justified period 2 here, then "O" on the unmarked period 6.
    g->popPeriodePopup();
    EXPECT_EQ(g->Matin1->text(), QStringLiteral("Mot des parents le matin"));
    EXPECT_EQ(g->duau1->text(), QStringLiteral("Mot des parents du .. au .."));
    EXPECT_TRUE(g->Modifierlejustificatif1->isVisible());
    g->BoutonOutil(QStringLiteral("O"))->click();
    grd->setCurrentCell(r, 6);
    g->popPeriodePopup();
    EXPECT_EQ(g->Journe1->text(), QStringLiteral("Absent la journée"));
    EXPECT_FALSE(g->Modifierlejustificatif1->isVisible());
    // "&Apres Midi": periods 6 to 8 of the pupil.
    g->ApresMidi1->trigger();
    EXPECT_EQ(grd->cellText(r, 6), QStringLiteral("O"));
    EXPECT_EQ(grd->cellText(r, 8), QStringLiteral("O"));
}

TEST_F(GrilleAbsencesUi, WeekViewRecordsHalfDaysAndGreysWednesdayAfternoon)
{
    GlobalParams.PRJ_ABS_FO = true;
    // This setting is what greys column 6. After the name column each day takes two columns,
    // morning then afternoon: Monday 1 and 2, Tuesday 3 and 4, Wednesday 5 and 6.
    GlobalParams.MERCRED_PM = true;
    TEleve *e = Eleve(true);
    Selectionne(e);
    auto *g = qobject_cast<TFrmAbsence2 *>(Grille());
    ASSERT_NE(g, nullptr);
    g->SetDateAffichee(TDateTime::EncodeDate(2024, 11, 24)); // a Sunday: the week of the 18th
    QCoreApplication::processEvents();
    // A Sunday belongs to the week that ends with it, so the first date is Monday the 18th and not
    // the 25th.
    EXPECT_EQ(g->DatesDeLaSemaine()[0], TDateTime::EncodeDate(2024, 11, 18));
    TStringGrid *sem = g->grdSemaine;
    EXPECT_EQ(sem->headingCaption(0), QStringLiteral("lundi 18 nov."));
    EXPECT_EQ(sem->headerText(1), QStringLiteral("AM"));
    EXPECT_EQ(sem->headerText(2), QStringLiteral("PM"));
    EXPECT_EQ(sem->cellAttributes(0, 6).background, QColor(0xF4, 0xF4, 0xF4));
    EXPECT_NE(sem->cellAttributes(0, 4).background, QColor(0xF4, 0xF4, 0xF4));

    // With the arrow a click only selects; with "O" it records Tuesday's afternoon.
    const int r = g->LigneEleve(sem, e);
    ASSERT_GE(r, 0);
    ScriptedMessageResponder boxes;
    QTest::mouseClick(sem->viewport(), Qt::LeftButton, {}, Cellule(sem, r, 4).center());
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 0);
    EXPECT_EQ(sem->viewport()->cursor().shape(), Qt::ArrowCursor);
    g->BoutonOutil(QStringLiteral("O"))->click();
    EXPECT_EQ(sem->viewport()->cursor().shape(), Qt::BitmapCursor); // the pencil
    QTest::mouseClick(sem->viewport(), Qt::LeftButton, {}, Cellule(sem, r, 4).center());
    // One click on a half day writes a row per period: the afternoon's periods 6, 7 and 8 make
    // three. The week cell sums them up as "A", where the day grid shows "O" in each period.
    EXPECT_EQ(RowsOf(e, jour, kAbsent), 3);
    EXPECT_EQ(sem->cellText(r, 4), QStringLiteral("A"));

    // The Tuesday afternoon heading for the class skips the marked pupil.
    ScriptedMessageResponder classe{M::Yes};
    g->BoutonOutil(QStringLiteral("R"))->click();
    ClicEntete(sem, 4);
    EXPECT_EQ(classe.Shown().size(), 1);
    EXPECT_EQ(RowsOf(e, jour, kRetard), 0);
    EXPECT_EQ(sem->cellText(r, 4), QStringLiteral("A"));
    // Another pupil's row is needed to show that the class was marked at all. Row 1 serves when
    // the pupil is on row 0, row 0 otherwise, which holds because the class has at least two
    // pupils.
    const int autre = r == 0 ? 1 : 0;
    EXPECT_EQ(sem->cellText(autre, 4), QStringLiteral("R"));
    EXPECT_EQ(g->btnPlus->toolTip(), QStringLiteral("+ 1 semaine"));
    g->btnPlusClick();
    EXPECT_EQ(g->DatesDeLaSemaine()[0], TDateTime::EncodeDate(2024, 11, 25));
    // Put back here because the fixture's destructor does not restore this setting.
    GlobalParams.MERCRED_PM = false;
}

TEST_F(GrilleAbsencesUi, HistoryAndScreenshots)
{
    GlobalParams.PRJ_ABS_FO = true;
    TEleve *e = nullptr;
    // The loop has no break, so the last marked pupil of a nursery or primary class is kept. A
    // marked one is needed, as the history of an unmarked pupil would hold no day to click.
    for (int id : mois.marquesIds)
        if (TEleve *x = main->Ecole()->GetEleveById(id); x && x->Classe->IsFondamental())
            e = x;
    ASSERT_NE(e, nullptr);
    Selectionne(e);
    auto *g = qobject_cast<TFrmAbsence2 *>(Grille());
    ASSERT_NE(g, nullptr);
    g->SetDateAffichee(DebutMoisDemoAbsences(kYear) + 7);
    QCoreApplication::processEvents();
    Capture(main.get(), QStringLiteral("Frm_Absence2_semaine.png"));
    // In the newer grid the tabs are day 0, week 1 and history 2. In the older one the history is
    // tab 1, which is the index used further down.
    g->TabVue->setCurrentIndex(0);
    QCoreApplication::processEvents();
    Capture(main.get(), QStringLiteral("Frm_Absence2_jour.png"));
    g->TabVue->setCurrentIndex(2);
    QCoreApplication::processEvents();
    const QString html = g->HtmLstDetail->toHtml();
    EXPECT_TRUE(html.contains(QStringLiteral("Octobre"))) << html.toStdString();
    // A day's anchor shows its detail beside the list.
    const QStringList items = HistoriqueAbsences(*e->GetAbsences(), main->Ecole()->GetDateDebutAnnee(),
                                                 main->Ecole()->GetDateFinAnnee(), false, false);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("href=\"([0-9/]+)\"")).match(items.join(QString()));
    ASSERT_TRUE(m.hasMatch());
    g->HtmLstDetailAnchorClick(QUrl(m.captured(1)));
    EXPECT_TRUE(g->HtmlLstJustif2->toPlainText().contains(QStringLiteral("h: ")));
    Capture(main.get(), QStringLiteral("Frm_Absence2_historique.png"));

    // The older grid's history, for a secondary pupil.
    GlobalParams.PRJ_ABS_FO = false;
    Selectionne(e);
    QCoreApplication::processEvents();
    TGrilleAbsencesForm *ancienne = Grille();
    ASSERT_NE(ancienne, nullptr);
    ancienne->TabVue->setCurrentIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ancienne->HtmLstDetail->toHtml().contains(QStringLiteral("Octobre")));
    Capture(main.get(), QStringLiteral("Frm_Absence_historique.png"));
}

TEST_F(GrilleAbsencesUi, NewerDialogCaptionsAndPeriodChoice)
{
    // The dialog is filled and read without being shown. InitSaisie is called twice on the same
    // object, so the second call must replace the title and the choices set by the first.
    TFrmInfoAbsence2 dlg;
    TDemandeJustificatif d;
    d.dates = true;
    d.du = jour;
    d.au = jour + 1;
    d.codeDemiJour = kSelJour;
    dlg.InitSaisie(d);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Saisie d'une période non justifiée"));
    EXPECT_TRUE(dlg.rbPeriode->isChecked());
    // isVisible would be false for any child of a dialog that is not shown. isVisibleTo asks
    // whether the panel would appear once the dialog does.
    EXPECT_FALSE(dlg.PanNumero->isVisibleTo(&dlg));
    d.dates = true;
    d.liste = true;
    d.codeDemiJour = kSelApresMidi;
    dlg.InitSaisie(d);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Saisie des Justificatifs"));
    EXPECT_EQ(dlg.rbDemiJournee->text(), QStringLiteral("L'après-midi du mardi 19 novembre 2024"));
    EXPECT_EQ(dlg.cmbJustificatif->itemText(0), QStringLiteral("< Nouveau Justificatif >"));
    // Qt refuses to uncheck the checked button of an exclusive set. Lifting the exclusivity first
    // is the only way to reach the state with no period chosen.
    dlg.rbPeriode->setAutoExclusive(false);
    dlg.rbPeriode->setChecked(false);
    ScriptedMessageResponder boxes{M::Ok};
    dlg.bntValiderClick();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Veuillez sélectionner un choix de période."));
    EXPECT_FALSE(dlg.Reponse().ok);
}

// The window works on its own year: a change of year forgets the class and
// the pupil, and the tool bar shows the new year's models.
TEST_F(GrilleAbsencesUi, YearChangeForgetsTheClassAndRebuildsTheTools)
{
    TEleve *e = Eleve(false);
    Selectionne(e);
    TGrilleAbsencesForm *g = Grille();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->ClasseCourante(), e->Classe);
    // The number of tools is noted before the change. Both years have as many models to offer, so
    // the rebuilt bar must hold the same number; buttons added without removing the old ones would
    // exceed it.
    const int outils = int(g->groupeOutils->buttons().size());
    // The pupil e belongs to the year being left and is not used after this line. The docked form
    // must be the same object afterwards, emptied and not replaced.
    main->ChangeAnnee(kYear - 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(main->DockedForm(), g);
    EXPECT_EQ(g->ClasseCourante(), nullptr);
    EXPECT_EQ(g->EleveSelectionne(), nullptr);
    EXPECT_FALSE(g->PanTop->isVisible());
    EXPECT_EQ(g->GrdAbsence->rowCount(), 0);
    EXPECT_EQ(int(g->groupeOutils->buttons().size()), outils);
    // A key pressed now records nothing and reaches nothing of the old year.
    ScriptedMessageResponder boxes;
    TWindowMessage trois(MSG_TOUCHE, 0x33);
    SendToAllWindows(trois);
    EXPECT_TRUE(boxes.Shown().isEmpty());
}

// The teachers' "Détail des absences" docks the older grid on its history.
TEST_F(GrilleAbsencesUi, TeachersSeeTheHistoryOfTheOlderGrid)
{
    // The secretary's window from the fixture is closed before the teacher's opens. The destructor
    // resets the pointer again, which does nothing on an empty one.
    main.reset();
    auto prof = OuvreSessionProfesseur(QStringLiteral("PROF"), school.teacherIds.value(0),
                                       QStringLiteral("Prof"), QSize(1200, 800));
    QAction *a = prof->barModule->findChild<QAction *>(QStringLiteral("btnDetailAbsences"));
    ASSERT_NE(a, nullptr);
    a->trigger();
    // The form is read straight after the trigger, without running the event loop, so this command
    // has to dock the grid at once.
    auto *g = qobject_cast<TFrmAbsence *>(prof->DockedForm());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->TabVue->currentIndex(), 1);
    EXPECT_FALSE(g->TabVue->isVisible());
    EXPECT_FALSE(g->PanLeft->isVisible());
    EXPECT_EQ(g->Notebook1->currentWidget(), g->TabDetail);
}

// The school that gives late arrivals their time: no day tab, the time asked.
TEST_F(GrilleAbsencesUi, TheLateTimeSchoolWorksByWeek)
{
    GlobalParams.FASE = QStringLiteral("4321");
    // The setting holds the same number as FASE, and both are written before the grid is docked,
    // since its tabs already depend on them.
    QSettings().setValue(QStringLiteral("Deploiement/EcoleHeureRetard"), QStringLiteral("4321"));
    GlobalParams.PRJ_ABS_FO = true;
    TEleve *e = Eleve(true);
    Selectionne(e);
    auto *g = qobject_cast<TFrmAbsence2 *>(Grille());
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->TabVue->tabText(0).isEmpty());
    // Choosing the day tab from code must be undone: the index comes back to the week.
    g->TabVue->setCurrentIndex(0);
    EXPECT_EQ(g->TabVue->currentIndex(), 1);
    g->SetDateAffichee(jour);
    QCoreApplication::processEvents();
    const int r = g->LigneEleve(g->grdSemaine, e);
    g->BoutonOutil(QStringLiteral("R"))->click();
    QString question;
    {
        // The handler plays the user in the time prompt: it types 09:10 and accepts. The title is
        // only noted here and checked once the key has been handled.
        ScopedModalHandler h([&](QDialog &d) {
            question = d.windowTitle();
            auto *in = qobject_cast<QInputDialog *>(&d);
            in->setTextValue(QStringLiteral("09:10"));
            d.accept();
            return int(QDialog::Accepted);
        });
        // Key "1" in the week tab: the first period of the displayed date.
        g->grdSemaine->setCurrentCell(r, 3);
        TWindowMessage un(MSG_TOUCHE, 0x31);
        SendToAllWindows(un);
    }
    EXPECT_EQ(question, QStringLiteral("Retard"));
    EXPECT_EQ(RowsOf(e, jour, kRetard), 1);
    // The time is read from the pupil's absences in memory, item 1 being period 1. The count above
    // has already checked the table.
    EXPECT_EQ(e->GetAbsences()->GetDay(jour)->GetItem(1)->HeureRetard, TDateTime::EncodeTime(9, 10, 0));
}

// The older dialog and the detail dialog: the late default, remarks emptied
// by an existing justification, the number checked first and the No.
TEST_F(GrilleAbsencesUi, OlderAndDetailDialogs)
{
    TModeleJustificatif *medicalModel = main->Ecole()->GetModeleJustificatifs()->FindById(medical);
    // The justification is declared before the dialog and handed over by address, so it is
    // destroyed after the dialog that lists it.
    TJustificatifAbsence existant;
    existant.Modele = medicalModel;
    existant.Numero = 0;
    TFrmInfoAbsence old;
    TDemandeJustificatif d;
    d.liste = true;
    d.remarques = true;
    d.type = true;
    d.retardParDefaut = true;
    d.du = jour;
    d.existants = JustificatifsOfferts({&existant}, TGrilleAbsences::Ancienne);
    old.InitSaisie(d);
    EXPECT_TRUE(old.rbRetard->isChecked());
    // Two entries: the new justification at index 0, then the existing one at index 1. Number 0 is
    // displayed like any other number.
    EXPECT_EQ(old.cmbJustificatif->count(), 2);
    EXPECT_EQ(old.cmbJustificatif->itemText(1), QStringLiteral("Certificat médical (n° 0)"));
    // No end date was given in the request, so the dialog proposes the day after the start: 20
    // November for the 19th.
    EXPECT_EQ(old.dtpDate2->date(), (jour + 1).ToDate());
    old.memRemarques->setPlainText(QStringLiteral("à effacer"));
    old.cmbJustificatif->setCurrentIndex(1);
    EXPECT_TRUE(old.memRemarques->toPlainText().isEmpty());

    TJustificatifAbsence j;
    j.Modele = medicalModel;
    j.Numero = 3;
    j.Remarques = QStringLiteral("avant");
    // The dialog works on j through its address, so an accepted change would be visible in j
    // itself. The checks at the end rely on this.
    TFrmDetailJustificatif detail(main->Ecole()->GetModeleJustificatifs(), &j);
    EXPECT_EQ(detail.windowTitle(), QStringLiteral("Détail du Justificatif"));
    EXPECT_EQ(detail.edNumero->text(), QStringLiteral("3"));
    detail.edNumero->setText(QStringLiteral("3b"));
    {
        ScriptedMessageResponder boxes{M::Ok};
        detail.BitBtn1->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text,
                  QStringLiteral("Le numéro du justificatif doit être un nombre entier."));
    }
    // A whole number passes the first check, which lets the confirmation come up. Answering No
    // must leave j with number 3 and its remarks, although the field shows 4.
    detail.edNumero->setText(QStringLiteral("4"));
    {
        ScriptedMessageResponder boxes{M::No};
        detail.BitBtn1->click();
        EXPECT_EQ(boxes.Shown()[0].text,
                  QStringLiteral("Confirmez-vous la modification de ce justificatif ?"));
    }
    EXPECT_EQ(detail.result(), int(QDialog::Rejected));
    EXPECT_EQ(j.Numero, 3);
    EXPECT_EQ(j.Remarques, QStringLiteral("avant"));
}

} // namespace

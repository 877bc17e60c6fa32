/*
 * Exercises the routines that lock, clear, check and watch the controls of a window, then key
 * filters, date pickers, small helpers and the two combo classes. Tests on a whole window build a
 * fresh TestWindow, run a routine and compare the controls with a table of expected outcomes;
 * those tables record which containers a routine enters and how it treats tags. Tests that look at
 * the focus first show and activate their window, and blinking is observed by replacing the pause
 * function for the time of the check.
 */
#include "core/ui/InputControls.h"
#include "core/ui/QuioCombos.h"
#include "core/ui/StringGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>

#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// A window holding every kind of control, each container with an edit.
struct TestWindow
{
    QWidget window;
    QLineEdit *edit, *mask, *edit9999;
    QPlainTextEdit *memo;
    QTextEdit *rich;
    QComboBox *combo;
    TLUCombo *lookup;
    TCheckedComboBox *checkedCombo;
    TComboBoxEx *comboEx;
    QDateTimeEdit *date;
    QCheckBox *check;
    QRadioButton *radio;
    QSpinBox *upDown;
    QSlider *trackBar;
    QListWidget *checkList;
    QTreeWidget *tree;
    TStringGrid *grid;
    QLabel *label;
    QPushButton *button;
    QToolButton *speedButton;
    QFrame *panel, *innerPanel, *panel999, *panel9998;
    QGroupBox *group;
    QTabWidget *pages;
    QWidget *page;
    QScrollArea *scroll;
    QLineEdit *panelEdit, *innerPanelEdit, *panel999Edit, *panel9998Edit, *groupEdit, *pageEdit, *pageGroupEdit,
        *pagePanelEdit, *scrollEdit;

    // The parent owns the new control. The tag property is set only when it is not zero, so an
    // untagged control has no such property.
    template <class T> T *Add(QWidget *parent, int tag = 0)
    {
        auto *w = new T(parent);
        if (tag)
            w->setProperty("tag", tag);
        return w;
    }

    // The order of creation is the order of the window's children, and DirectChildControlsTest
    // relies on it: edit must stay first, scroll last, and a control added directly to the window
    // changes the expected count.
    TestWindow()
    {
        edit = Add<QLineEdit>(&window);
        mask = Add<QLineEdit>(&window);
        mask->setInputMask(QStringLiteral("99/99/9999"));
        edit9999 = Add<QLineEdit>(&window, kTagLeaveAlone);
        memo = Add<QPlainTextEdit>(&window);
        rich = Add<QTextEdit>(&window);
        combo = Add<QComboBox>(&window);
        lookup = Add<TLUCombo>(&window);
        checkedCombo = Add<TCheckedComboBox>(&window);
        comboEx = Add<TComboBoxEx>(&window);
        // A QComboBox that receives its first items moves to index 0, so a later
        // setCurrentIndex(1) or Down key is a real change. The checked combo is left out because
        // its items go in through AddCheckItem.
        for (QComboBox *c : {combo, static_cast<QComboBox *>(lookup), static_cast<QComboBox *>(comboEx)})
            c->addItems({QStringLiteral("un"), QStringLiteral("deux")});
        checkedCombo->AddCheckItem(QStringLiteral("lundi"));
        checkedCombo->AddCheckItem(QStringLiteral("mardi"));
        date = Add<QDateTimeEdit>(&window);
        check = Add<QCheckBox>(&window);
        radio = Add<QRadioButton>(&window);
        upDown = Add<QSpinBox>(&window);
        trackBar = Add<QSlider>(&window);
        checkList = Add<QListWidget>(&window);
        tree = Add<QTreeWidget>(&window);
        grid = Add<TStringGrid>(&window);
        label = Add<QLabel>(&window);
        button = Add<QPushButton>(&window);
        speedButton = Add<QToolButton>(&window);
        panel = Add<QFrame>(&window);
        panelEdit = Add<QLineEdit>(panel);
        innerPanel = Add<QFrame>(panel);
        innerPanelEdit = Add<QLineEdit>(innerPanel);
        panel999 = Add<QFrame>(&window, kTagPanelEnable);
        panel999Edit = Add<QLineEdit>(panel999);
        panel9998 = Add<QFrame>(&window, kTagPanelRecolour);
        panel9998Edit = Add<QLineEdit>(panel9998);
        group = Add<QGroupBox>(&window);
        groupEdit = Add<QLineEdit>(group);
        pages = Add<QTabWidget>(&window);
        // Created without a parent because addTab takes it over; the scroll area below does the
        // same with its inner widget.
        page = new QWidget;
        pages->addTab(page, QStringLiteral("Page"));
        pageEdit = Add<QLineEdit>(page);
        pageGroupEdit = Add<QLineEdit>(Add<QGroupBox>(page));
        pagePanelEdit = Add<QLineEdit>(Add<QFrame>(page));
        scroll = Add<QScrollArea>(&window);
        scroll->setWidget(new QWidget);
        scrollEdit = Add<QLineEdit>(scroll->widget());
    }

    QList<QLineEdit *> ContainerEdits() const
    {
        return {panelEdit, innerPanelEdit, panel999Edit, panel9998Edit, groupEdit, pageEdit, pageGroupEdit,
                pagePanelEdit, scrollEdit};
    }
};

// Looks at the three text kinds only. Other controls give false, even a spin box or a date edit,
// which have a read-only state of their own, so for those the tests look at isEnabled.
bool IsReadOnly(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return e->isReadOnly();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return e->isReadOnly();
    return false;
}

TEST(DirectChildControlsTest, OnlyTheControlsTheWindowBuilt)
{
    TestWindow t;
    // The 26 are the 20 simple controls and the 6 containers placed directly on the window;
    // innerPanel is missing since it sits in panel. Qt's own helper widgets must not appear: a tab
    // widget gives its page, a scroll area gives what its inner widget holds, and a combo or a
    // memo gives nothing.
    const QList<QWidget *> top = DirectChildControls(&t.window);
    EXPECT_EQ(top.size(), 26);
    EXPECT_EQ(top.first(), t.edit);
    EXPECT_EQ(top.last(), t.scroll);
    EXPECT_EQ(DirectChildControls(t.pages), QList<QWidget *>{t.page});
    EXPECT_EQ(DirectChildControls(t.scroll), QList<QWidget *>{t.scrollEdit});
    EXPECT_TRUE(DirectChildControls(t.combo).isEmpty());
    EXPECT_TRUE(DirectChildControls(t.memo).isEmpty());
}

TEST(ReadOnlyTest, SwitchingFollowsKindsAndTags)
{
    TestWindow t;
    const QColor white(Qt::white);
    // Read before the switch, to show afterwards that the tagged edit kept its colour.
    const QColor before = ControlColour(t.edit9999);
    SetControlsReadOnly(&t.window, true);

    // ReadOnlyPainted controls stay enabled, so their text can still be selected. DisabledPainted
    // and Disabled both lose the enabled state, but the colour is checked only for the first.
    // Untouched expects neither state to change.
    enum What { ReadOnlyPainted, DisabledPainted, Disabled, Untouched };
    // The edit placed directly on a tab page is reached, while edits in an untagged panel, a group
    // box or a scroll box are not. The panel tagged kTagPanelEnable is disabled as a whole, which
    // also disables what it holds.
    const struct {
        const char *name;
        QWidget *w;
        What what;
    } cases[] = {
        {"edit", t.edit, ReadOnlyPainted},
        {"mask edit", t.mask, ReadOnlyPainted},
        {"memo", t.memo, ReadOnlyPainted},
        {"rich edit", t.rich, ReadOnlyPainted},
        {"combo", t.combo, DisabledPainted},
        {"lookup combo", t.lookup, DisabledPainted},
        {"checked combo", t.checkedCombo, DisabledPainted},
        {"combo with flag", t.comboEx, DisabledPainted},
        {"date-time picker", t.date, DisabledPainted},
        {"check box", t.check, Disabled},
        {"radio button", t.radio, Disabled},
        {"up-down", t.upDown, Disabled},
        {"track bar", t.trackBar, Disabled},
        {"check-list box", t.checkList, Disabled},
        {"tree", t.tree, Disabled},
        {"panel tagged 999", t.panel999, Disabled},
        {"edit on a tab page", t.pageEdit, ReadOnlyPainted},
        {"edit tagged 9999", t.edit9999, Untouched},
        {"edit of a panel", t.panelEdit, Untouched},
        {"edit of a group box", t.groupEdit, Untouched},
        {"edit of a group box on a page", t.pageGroupEdit, Untouched},
        {"edit of a panel on a page", t.pagePanelEdit, Untouched},
        {"edit of a scroll box", t.scrollEdit, Untouched},
        {"grid", t.grid, Untouched},
        {"label", t.label, Untouched},
        {"button", t.button, Untouched},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsReadOnly(c.w), c.what == ReadOnlyPainted);
        // isEnabled is also false when an ancestor is disabled, so an untouched edit of a panel
        // proves that its panel was left enabled too.
        EXPECT_EQ(c.w->isEnabled(), c.what == ReadOnlyPainted || c.what == Untouched);
        if (c.what == ReadOnlyPainted || c.what == DisabledPainted)
            EXPECT_EQ(ControlColour(c.w), ButtonFaceColour());
    }
    EXPECT_EQ(ControlColour(t.edit9999), before);

    // The same table serves for the way back: whatever the kind, the control must be writable and
    // enabled, and the painted ones must be white.
    SetControlsReadOnly(&t.window, false);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(IsReadOnly(c.w));
        EXPECT_TRUE(c.w->isEnabled());
        if (c.what == ReadOnlyPainted || c.what == DisabledPainted)
            EXPECT_EQ(ControlColour(c.w), white);
    }
}

TEST(ReadOnlyTest, PanelReadOnlyAlsoDisablesLabelsAndButtons)
{
    TestWindow t;
    // SetControlsReadOnly leaves the label and the button alone; this routine must disable them as
    // well, while the edit is still made read-only.
    SetPanelReadOnly(&t.window, true);
    for (QWidget *w : {static_cast<QWidget *>(t.label), static_cast<QWidget *>(t.button),
                       static_cast<QWidget *>(t.speedButton), static_cast<QWidget *>(t.check)})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_TRUE(t.edit->isReadOnly());
    SetPanelReadOnly(&t.window, false);
    EXPECT_TRUE(t.label->isEnabled());
    EXPECT_TRUE(t.speedButton->isEnabled());
}

TEST(ReadOnlyTest, LockAndUnlockEditControls)
{
    TestWindow t;
    const QColor groupBefore = ControlColour(t.groupEdit);
    // Goes deeper than SetControlsReadOnly: edits in a panel, in a panel within a panel and in a
    // panel on a page are locked too. The edit of the group box and the one tagged kTagLeaveAlone
    // must stay writable.
    LockEditControls(&t.window);
    for (QWidget *w : {static_cast<QWidget *>(t.edit), static_cast<QWidget *>(t.mask), static_cast<QWidget *>(t.memo),
                       static_cast<QWidget *>(t.panelEdit), static_cast<QWidget *>(t.innerPanelEdit),
                       static_cast<QWidget *>(t.pageEdit), static_cast<QWidget *>(t.pagePanelEdit)}) {
        EXPECT_TRUE(IsReadOnly(w)) << w->metaObject()->className();
        EXPECT_EQ(ControlColour(w), ButtonFaceColour());
    }
    EXPECT_FALSE(t.edit9999->isReadOnly());
    EXPECT_FALSE(t.groupEdit->isReadOnly());
    EXPECT_EQ(ControlColour(t.groupEdit), groupBefore);
    // The grid is judged by its Base palette role, and after unlocking by SystemWindowColour,
    // where the edits are expected to be white.
    EXPECT_EQ(t.grid->palette().color(QPalette::Base), ButtonFaceColour());
    // The panel tagged kTagPanelRecolour is painted along with the edits.
    EXPECT_EQ(ControlColour(t.panel9998), ButtonFaceColour());
    EXPECT_FALSE(t.panel->autoFillBackground()); // untagged panels keep their colour

    UnlockEditControls(&t.window);
    EXPECT_FALSE(t.pagePanelEdit->isReadOnly());
    EXPECT_EQ(ControlColour(t.edit), QColor(Qt::white));
    EXPECT_EQ(ControlColour(t.panel9998), QColor(Qt::white));
    EXPECT_EQ(t.grid->palette().color(QPalette::Base), SystemWindowColour());
}

// Gives every control listed by ClearCases a value that IsFilled recognises. A control added to
// that table needs a value here and a branch there, or the assertion made before clearing fails.
void FillAll(TestWindow &t)
{
    for (QLineEdit *e : t.ContainerEdits() + QList<QLineEdit *>{t.edit, t.edit9999})
        e->setText(QStringLiteral("texte"));
    // The mask supplies the slashes, so these eight digits read back as 01/02/2024.
    t.mask->setText(QStringLiteral("01022024"));
    t.memo->setPlainText(QStringLiteral("memo"));
    t.rich->setPlainText(QStringLiteral("riche"));
    for (QComboBox *c : {t.combo, static_cast<QComboBox *>(t.lookup), static_cast<QComboBox *>(t.comboEx)})
        c->setCurrentIndex(1);
    t.checkedCombo->SetChecked(1, true);
    t.date->setDate(QDate(2024, 5, 1));
    t.check->setChecked(true);
    t.radio->setChecked(true);
    // Inside the default range of 0 to 99 of both the spin box and the slider, and different from
    // their initial 0, so IsFilled can tell whether it was kept.
    t.upDown->setValue(7);
    t.trackBar->setValue(7);
}

// Tells whether a control still holds what FillAll gave it. Text, ticks and choices count by their
// presence; the date, the slider and the spin box are never empty, so they are compared with the
// exact values set there.
bool IsFilled(QWidget *w)
{
    // An empty edit with the date mask still returns its two slashes as text, so they are removed
    // before the test.
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return !e->text().remove(u'/').isEmpty();
    if (auto *e = qobject_cast<QPlainTextEdit *>(w))
        return !e->toPlainText().isEmpty();
    if (auto *e = qobject_cast<QTextEdit *>(w))
        return !e->toPlainText().isEmpty();
    // Must stay ahead of the QComboBox branch, so that the ticks decide and not the current index.
    if (auto *c = qobject_cast<TCheckedComboBox *>(w))
        return c->CheckedCount() > 0;
    // Index 0 counts as filled, so a cleared combo must be at -1 and show no text.
    if (auto *c = qobject_cast<QComboBox *>(w))
        return c->currentIndex() >= 0 || !c->currentText().isEmpty();
    if (auto *d = qobject_cast<QDateTimeEdit *>(w))
        return d->date() == QDate(2024, 5, 1);
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        return b->isChecked();
    if (auto *s = qobject_cast<QAbstractSlider *>(w))
        return s->value() == 7;
    if (auto *s = qobject_cast<QSpinBox *>(w))
        return s->value() == 7;
    return false;
}

// Points to a control owned by a TestWindow, so a row must not be used after that window is gone.
struct ClearCase
{
    const char *name;
    QWidget *w;
    bool edits, controls, container; // cleared by ClearEditsAndCombos, ClearControls, ClearContainerControls
};

// ClearEditsAndCombos enters no container and ignores the tag on edit9999. ClearControls respects
// the tag, also unticks check boxes, and enters group boxes and tab pages, even a group box on a
// page. ClearContainerControls adds the panels placed directly on the window, but neither a panel
// within a panel nor one on a page. The radio button, date, spin box, slider and scroll box
// content are left by all three.
QList<ClearCase> ClearCases(TestWindow &t)
{
    return {
        {"edit", t.edit, true, true, true},
        {"mask edit", t.mask, true, true, true},
        {"memo", t.memo, true, true, true},
        {"rich edit", t.rich, true, true, true},
        {"combo", t.combo, true, true, true},
        {"lookup combo", t.lookup, true, true, true},
        {"checked combo", t.checkedCombo, true, true, true},
        {"combo with flag", t.comboEx, true, true, true},
        {"edit tagged 9999", t.edit9999, true, false, false},
        {"date-time picker", t.date, false, false, false},
        {"check box", t.check, false, true, true},
        {"radio button", t.radio, false, false, false},
        {"up-down", t.upDown, false, false, false},
        {"track bar", t.trackBar, false, false, false},
        {"edit of a panel", t.panelEdit, false, false, true},
        {"edit of a panel in a panel", t.innerPanelEdit, false, false, false},
        {"edit of a group box", t.groupEdit, false, true, true},
        {"edit of a tab page", t.pageEdit, false, true, true},
        {"edit of a group box on a page", t.pageGroupEdit, false, true, true},
        {"edit of a panel on a page", t.pagePanelEdit, false, false, false},
        {"edit of a scroll box", t.scrollEdit, false, false, false},
    };
}

TEST(ClearingTest, WhatEachRoutineEntersAndLeaves)
{
    // Routines 0, 1 and 2 follow the order of the three flags in ClearCase. The edit of a panel,
    // with false, false, true, must therefore keep its text in the first two rounds and lose it in
    // the third.
    for (int routine = 0; routine < 3; ++routine) {
        TestWindow t;
        FillAll(t);
        const QList<ClearCase> cases = ClearCases(t);
        // Without this check, a control that was never filled would pass as cleared.
        for (const auto &c : cases)
            ASSERT_TRUE(IsFilled(c.w)) << c.name;
        (routine == 0 ? ClearEditsAndCombos : routine == 1 ? ClearControls : ClearContainerControls)(&t.window);
        for (const auto &c : cases) {
            const bool cleared = routine == 0 ? c.edits : routine == 1 ? c.controls : c.container;
            EXPECT_EQ(IsFilled(c.w), !cleared) << "routine " << routine << ": " << c.name;
        }
    }
}

// Takes the place of the blink pause while it lives, noting the control and the colour it has at
// that moment. It returns at once, so the tests do not wait. The installed function holds this
// object's address, so a recorder must not be copied or moved.
struct BlinkRecorder
{
    QList<QPair<QWidget *, QColor>> seen;
    BlinkPause previous;
    BlinkRecorder()
    {
        previous = SetBlinkPause([this](QWidget *w, int ms) {
            EXPECT_EQ(ms, 250);
            seen << qMakePair(w, ControlColour(w));
        });
    }
    // Puts the former pause back, as the installed one would otherwise write into a destroyed
    // list.
    ~BlinkRecorder() { SetBlinkPause(previous); }
};

TEST(RequiredTest, OnlyTheFirstEmptyRequiredFieldBlinksAndTakesTheFocus)
{
    QWidget window;
    // The colour is what marks a field as required here: the optional edit is just as empty but
    // lacks it, and is never expected to blink.
    auto required = [&](QWidget *w, int tag = 0) {
        SetControlColour(w, RequiredColour());
        if (tag)
            w->setProperty("tag", tag);
        return w;
    };
    // The order of creation decides which field is found first. The tagged edit comes before the
    // others and is empty, yet the first round must pass over it and stop at the mask.
    auto *skipped = qobject_cast<QLineEdit *>(required(new QLineEdit(&window), kTagLeaveAlone));
    auto *optional = new QLineEdit(&window);
    auto *filled = qobject_cast<QLineEdit *>(required(new QLineEdit(&window)));
    auto *mask = qobject_cast<QLineEdit *>(required(new QLineEdit(&window)));
    // The text of this empty field is its two slashes, which must still count as empty.
    mask->setInputMask(QStringLiteral("99/99/9999"));
    auto *combo = qobject_cast<QComboBox *>(required(new QComboBox(&window)));
    combo->addItems({QStringLiteral("un")});
    // Adding the first item selected it, so the choice is taken back to leave the combo empty.
    combo->setCurrentIndex(-1);
    auto *memo = qobject_cast<QPlainTextEdit *>(required(new QPlainTextEdit(&window)));
    auto *group = new QGroupBox(&window);
    // Stays empty to the end, and the last round must nevertheless return true.
    required(new QLineEdit(group));
    filled->setText(QStringLiteral("ok"));
    (void)skipped;
    (void)optional;
    window.show();
    window.activateWindow();
    // A widget has the focus only in an active window, so the hasFocus checks below would mean
    // nothing without this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Each round fills the field that blinked; the group box is not entered.
    const struct {
        QWidget *blinks;
        void (*fill)(QWidget *);
    } rounds[] = {
        {mask, [](QWidget *w) { qobject_cast<QLineEdit *>(w)->setText(QStringLiteral("01022024")); }},
        {combo, [](QWidget *w) { qobject_cast<QComboBox *>(w)->setCurrentIndex(0); }},
        {memo, [](QWidget *w) { qobject_cast<QPlainTextEdit *>(w)->setPlainText(QStringLiteral("  x ")); }},
        {nullptr, nullptr},
    };
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.blinks ? round.blinks->metaObject()->className() : "none");
        BlinkRecorder recorder;
        EXPECT_EQ(CheckRequiredControls(&window), round.blinks == nullptr);
        if (!round.blinks) {
            EXPECT_TRUE(recorder.seen.isEmpty());
            continue;
        }
        ASSERT_EQ(recorder.seen.size(), 1);
        EXPECT_EQ(recorder.seen.first().first, round.blinks);
        // The colour noted during the pause is red; once the call has returned, the control must
        // have its required colour again.
        EXPECT_EQ(recorder.seen.first().second, QColor(Qt::red));
        EXPECT_EQ(ControlColour(round.blinks), RequiredColour());
        EXPECT_TRUE(round.blinks->hasFocus());
        // Lets the next round move on: mask, then combo, then memo, whose text counts as filled
        // thanks to the x between its blanks.
        round.fill(round.blinks);
    }
}

TEST(RequiredTest, OneControlBlinksBackToItsOwnColour)
{
    QWidget window;
    auto *plain = new QLineEdit(&window);
    auto *lookup = new TLUCombo(&window);
    SetControlColour(lookup, RequiredColour());
    auto *blank = new QLineEdit(&window);
    blank->setText(QStringLiteral("   "));
    auto *filled = new QLineEdit(&window);
    filled->setText(QStringLiteral("x"));
    auto *combo = new QComboBox(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // A single control is judged without regard to the required colour when it is an edit: the
    // white one fails too if it is empty or holds blanks. The lookup combo, painted as required,
    // fails without a choice, while an ordinary empty combo passes.
    const struct {
        const char *name;
        QWidget *w;
        bool result;
        QColor after;
    } cases[] = {
        {"empty edit", plain, false, QColor(Qt::white)},
        {"required lookup combo", lookup, false, RequiredColour()},
        {"blanks only", blank, false, QColor(Qt::white)},
        {"filled edit", filled, true, QColor(Qt::white)},
        {"other combo", combo, true, QColor(Qt::white)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the other controls a known colour to return to; the lookup combo keeps the
        // required colour set above.
        if (c.w != lookup)
            SetControlColour(c.w, Qt::white);
        BlinkRecorder recorder;
        EXPECT_EQ(CheckRequiredControl(c.w), c.result);
        EXPECT_EQ(recorder.seen.size(), c.result ? 0 : 1);
        if (!c.result) {
            EXPECT_EQ(recorder.seen.first().second, QColor(Qt::red));
            EXPECT_TRUE(c.w->hasFocus());
        }
        EXPECT_EQ(ControlColour(c.w), c.after);
    }
}

TEST(ModifiedTest, UserChangesInEditsPanelsAndGroupBoxesUntilReset)
{
    // Keys sent by QTest stand for the user. Text set by the program does not count, since setText
    // clears the modified flag of a QLineEdit. Choosing in a TComboBoxEx counts, but not in a
    // plain combo. Nested panels and group boxes are entered, tab pages and scroll boxes are not,
    // and the tag on edit9999 does not exempt it.
    const struct {
        const char *name;
        void (*change)(TestWindow &);
        bool modified;
    } cases[] = {
        {"nothing", [](TestWindow &) {}, false},
        {"typed in an edit", [](TestWindow &t) { QTest::keyClicks(t.edit, QStringLiteral("a")); }, true},
        {"text set by the program", [](TestWindow &t) { t.edit->setText(QStringLiteral("a")); }, false},
        {"typed in a memo", [](TestWindow &t) { QTest::keyClicks(t.memo, QStringLiteral("a")); }, true},
        {"typed in a rich edit", [](TestWindow &t) { QTest::keyClicks(t.rich, QStringLiteral("a")); }, true},
        {"typed in an edit tagged 9999", [](TestWindow &t) { QTest::keyClicks(t.edit9999, QStringLiteral("a")); },
         true},
        {"combo with flag chosen", [](TestWindow &t) { QTest::keyClick(t.comboEx, Qt::Key_Down); }, true},
        {"combo with flag set by the program", [](TestWindow &t) { t.comboEx->setCurrentIndex(1); }, false},
        {"plain combo chosen", [](TestWindow &t) { QTest::keyClick(t.combo, Qt::Key_Down); }, false},
        {"edit of a panel in a panel", [](TestWindow &t) { QTest::keyClicks(t.innerPanelEdit, QStringLiteral("a")); },
         true},
        {"edit of a group box", [](TestWindow &t) { QTest::keyClicks(t.groupEdit, QStringLiteral("a")); }, true},
        {"edit of a tab page", [](TestWindow &t) { QTest::keyClicks(t.pageEdit, QStringLiteral("a")); }, false},
        {"edit of a scroll box", [](TestWindow &t) { QTest::keyClicks(t.scrollEdit, QStringLiteral("a")); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new window for each case, so that a flag raised by one change cannot show up in the
        // next.
        TestWindow t;
        c.change(t);
        EXPECT_EQ(ContainerIsModified(&t.window), c.modified);
        ResetContainerModified(&t.window);
        EXPECT_FALSE(ContainerIsModified(&t.window));
    }
}

TEST(KeyFilterTest, NumericAndFileNameKeys)
{
    // A filter receives the key by reference and makes it null to refuse it. The numeric one lets
    // through digits, the comma and backspace, but not the dot, signs, letters or the space.
    const struct {
        void (*filter)(QChar &);
        QString keys, passed;
    } cases[] = {
        {FilterNumericKey, QStringLiteral("0123456789,\b.-a +"), QStringLiteral("0123456789,\b")},
        {FilterFileNameKey, QStringLiteral("a.b c-\"*/:?\\|é"), QStringLiteral("a.b c-é")},
    };
    for (const auto &c : cases) {
        QString passed;
        for (QChar key : c.keys) {
            c.filter(key);
            if (!key.isNull())
                passed += key;
        }
        EXPECT_EQ(passed, c.passed);
    }

    QLineEdit edit;
    InstallKeyFilter(&edit, FilterNumericKey);
    // The dot, the minus and the letter are dropped, which leaves 125,3. Backspace must pass the
    // filter as well, or the last digit could not be erased.
    QTest::keyClicks(&edit, QStringLiteral("12.5,-3a"));
    EXPECT_EQ(edit.text(), QStringLiteral("125,3"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    EXPECT_EQ(edit.text(), QStringLiteral("125,"));
}

TEST(PickerTest, SecondDateKeptAfterTheFirstWhenShown)
{
    const struct {
        const char *name;
        QDate from, to;
        bool hidden;
        QDate expected;
    } cases[] = {
        {"first after second", QDate(2024, 9, 10), QDate(2024, 9, 1), false, QDate(2024, 9, 10)},
        {"already in order", QDate(2024, 9, 1), QDate(2024, 9, 10), false, QDate(2024, 9, 10)},
        {"same day", QDate(2024, 9, 1), QDate(2024, 9, 1), false, QDate(2024, 9, 1)},
        {"second hidden", QDate(2024, 9, 10), QDate(2024, 9, 1), true, QDate(2024, 9, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto *from = new QDateTimeEdit(c.from, &window);
        auto *to = new QDateTimeEdit(c.to, &window);
        // A time of its own shows that moving the date leaves the time alone.
        to->setTime(QTime(8, 30));
        // The window is never shown, so isVisible is false for both pickers in every case. What
        // sets the last case apart is the explicit hiding of the second picker, and that is what
        // the routine has to look at.
        to->setVisible(!c.hidden);
        KeepDatePickersOrdered(from, to);
        EXPECT_EQ(to->date(), c.expected);
        EXPECT_EQ(to->time(), QTime(8, 30));
    }
    QDateTimeEdit picker;
    SetTimePickerFormat(&picker);
    // With a single H the hour has no leading zero, hence 7:05, while the minutes keep theirs.
    picker.setTime(QTime(7, 5));
    EXPECT_EQ(picker.displayFormat(), QStringLiteral("H:mm"));
    EXPECT_EQ(picker.text(), QStringLiteral("7:05"));
}

TEST(ConvenienceTest, SilentCheckScrollBoxFreeingAndFreeAndClear)
{
    QCheckBox box;
    int handled = 0;
    QObject::connect(&box, &QCheckBox::toggled, [&] { ++handled; });
    SetCheckBoxSilently(&box, true);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(handled, 0);
    box.setChecked(false);
    EXPECT_EQ(handled, 1); // the handler is back

    QScrollArea scroll;
    scroll.setWidget(new QWidget);
    // A QPointer becomes null when its object is destroyed, which lets the test see the deletion
    // without touching freed memory.
    QList<QPointer<QWidget>> children;
    for (int i = 0; i < 3; ++i)
        children << new QLabel(scroll.widget());
    // No event loop runs before the checks, so the labels must be deleted at once and not later.
    // The inner widget and the viewport have to survive.
    FreeScrollBoxControls(&scroll);
    for (const auto &child : children)
        EXPECT_TRUE(child.isNull());
    EXPECT_NE(scroll.widget(), nullptr);
    EXPECT_NE(scroll.viewport(), nullptr);

    auto *object = new QObject;
    QPointer<QObject> watch(object);
    // Takes the pointer by reference: the object is destroyed and the caller's variable becomes
    // null.
    FreeAndClear(object);
    EXPECT_EQ(object, nullptr);
    EXPECT_TRUE(watch.isNull());
}

TEST(ConvenienceTest, ImageFromListWithWhiteTransparentAndRotatedText)
{
    QPixmap picture(4, 4);
    picture.fill(Qt::white);
    {
        // The painter has a block of its own so that it is finished before the pixmap is used.
        QPainter p(&picture);
        p.fillRect(0, 0, 2, 2, Qt::blue);
    }
    QLabel image;
    image.setPixmap(picture);
    // Index 3 is outside a list of one picture, so the picture set just before must be removed
    // rather than kept.
    LoadImageFromImageList(&image, {picture}, 3);
    EXPECT_TRUE(image.pixmap().isNull());
    LoadImageFromImageList(&image, {picture}, 0);
    const QImage shown = image.pixmap().toImage();
    // The corner at 3,3 was white and must now be transparent, while the blue square at 0,0 keeps
    // its colour.
    EXPECT_EQ(qAlpha(shown.pixel(3, 3)), 0);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));

    // Ink right of the point at 0 degrees, above it at 90.
    for (int angle : {0, 90}) {
        QImage canvas(200, 200, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        const QFont font = p.font();
        TextOutRotated(&p, angle, 100, 100, 0, QStringLiteral("MMMMMM"));
        EXPECT_EQ(p.font(), font);
        // Painting has to be finished before the pixels of the canvas are read.
        p.end();
        int right = 0, above = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x)
                if (canvas.pixelColor(x, y) != QColor(Qt::white)) {
                    // The text starts at 100,100 and a pixel counts only when it is more than 30
                    // away, to the right or upwards. The height of the letters around the starting
                    // point is thus not taken for text running in that direction.
                    right += x > 130 ? 1 : 0;
                    above += y < 70 ? 1 : 0;
                }
        EXPECT_EQ(right > 0, angle == 0) << angle;
        EXPECT_EQ(above > 0, angle == 90) << angle;
    }
}

} // namespace

namespace {

TEST(CombosTest, CheckedComboTicksWithTheListOpenAndShowsTheTicks)
{
    QWidget window;
    auto *combo = new TCheckedComboBox(&window);
    for (const char *day : {"lundi", "mardi", "mercredi"})
        combo->AddCheckItem(QString::fromLatin1(day));
    // The last day is ticked first, so the expected texts show that they follow the order of the
    // list and not the order of ticking.
    combo->SetChecked(2, true);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    combo->showPopup();
    QAbstractItemView *list = combo->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // The rectangle is in viewport coordinates, so the click goes to the viewport and not to the
    // list itself.
    const QRect first = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    // An ordinary combo closes its list on such a click; this one must leave it open for further
    // ticks.
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(combo->CheckedTexts(), (QStringList{"lundi", "mercredi"}));
    EXPECT_EQ(combo->CheckedText(), QStringLiteral("lundi, mercredi"));
    combo->hidePopup();
    EXPECT_FALSE(list->isVisible());
}

TEST(CombosTest, ModifiedFlagOfTypedText)
{
    TComboBoxEx combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("programme"));
    EXPECT_FALSE(combo.IsModified());
    // The combo passes the key on to its line edit, so this counts as typing, unlike setEditText
    // before and after it.
    QTest::keyClicks(&combo, QStringLiteral("x"));
    EXPECT_TRUE(combo.IsModified());
    combo.SetModified(false);
    combo.setEditText(QStringLiteral("encore"));
    EXPECT_FALSE(combo.IsModified());
}

} // namespace

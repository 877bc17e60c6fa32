/*
 * Checks the functions that fill the school's combo boxes and lay out its toggle buttons, on real
 * widgets. The combo tests add rows that are obsolete, not obsolete or NULL to the year database,
 * then compare the entries with lists built from SQL and the added codes. The button test needs no
 * database: it adds buttons to scroll areas one after the other, so positions and pressed states
 * depend on the order of the calls.
 */
#include "model/school/ui/SchoolCombos.h"
#include "model/school/tests/year/YearFixture.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

namespace {

QStringList Entries(const QComboBox &combo)
{
    QStringList entries;
    for (int i = 0; i < combo.count(); ++i)
        entries << combo.itemText(i);
    return entries;
}

class SchoolCombos : public YearDb
{
protected:
    // Reads the codes before a test inserts its own, so that a test can expect these plus what it
    // added. The query does not look at OBSOLETE, so the comparison assumes that the fixture has
    // no class marked obsolete.
    SchoolCombos()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT CLASSE_CODE FROM CLASSE"));
        q.Open();
        for (; !q.Eof(); q.Next())
            fixtureClasses << q.Fields(0).AsString();
    }
    QStringList fixtureClasses;
};

TEST_F(SchoolCombos, ClassesAndGridsLeaveOutTheObsoleteOnes)
{
    ASSERT_FALSE(fixtureClasses.isEmpty());
    // One row for each state of the column: '1' has to be left out, while NULL and '0' both count
    // as active.
    Exec(QStringLiteral("INSERT INTO CLASSE (CLASSE_CODE, OBSOLETE) VALUES ('ZOBS', '1'), ('ZNUL', NULL), "
                        "('ZZERO', '0')"));
    Exec(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, OBSOLETE) VALUES ('1G', 'ZOBS', '1'), "
                        "('1G', 'ZNUL', NULL), ('1G', 'ZZERO', '0'), ('2G', 'AUTRE', NULL)"));
    QComboBox combo;
    // A stale entry: the exact comparison below would show it if the filler added to the combo
    // instead of replacing its content.
    combo.addItem(QStringLiteral("ancienne entrée"));
    FillClassCombo(&combo);
    QStringList expected = fixtureClasses;
    expected << QStringLiteral("ZNUL") << QStringLiteral("ZZERO");
    expected.sort();
    EXPECT_EQ(Entries(combo), expected);

    QStringList grids;
    TQueryInternal q;
    // This runs after the inserts, so the pattern '1%' is what keeps the added codes, which start
    // with Z, out of the base list.
    q.SQL().Add(
        QStringLiteral("SELECT GRILLE_CODE FROM GRILLE WHERE CLASSE_CODE = '1G' AND GRILLE_CODE LIKE '1%'"));
    q.Open();
    for (; !q.Eof(); q.Next())
        grids << q.Fields(0).AsString();
    ASSERT_FALSE(grids.isEmpty()); // the fixture's own grids of 1G
    QStringList all = grids;
    all << QStringLiteral("ZNUL") << QStringLiteral("ZOBS") << QStringLiteral("ZZERO");
    all.sort();
    QStringList active = grids;
    active << QStringLiteral("ZNUL") << QStringLiteral("ZZERO");
    active.sort();
    FillClassGridsCombo(&combo, QStringLiteral("1G"));
    EXPECT_EQ(Entries(combo), all);
    FillClassActiveGridsCombo(&combo, QStringLiteral("1G"));
    EXPECT_EQ(Entries(combo), active);
    FillClassGridsCombo(&combo, QStringLiteral("INCONNUE"));
    EXPECT_EQ(combo.count(), 0);
    // A quote in the code is a value, not SQL.
    FillClassGridsCombo(&combo, QStringLiteral("1G' OR '1'='1"));
    EXPECT_EQ(combo.count(), 0);
}

TEST_F(SchoolCombos, TheCountryCombo)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("ancienne entrée"));
    FillCountryCombo(&combo);
    // One empty entry at index 0, then 200 names, which puts the last one at index 200.
    ASSERT_EQ(combo.count(), 201);
    EXPECT_EQ(combo.itemText(0), QString());
    EXPECT_EQ(combo.itemText(23), QStringLiteral("BELGIQUE"));
    EXPECT_EQ(combo.itemText(200), QStringLiteral("ZIMBABWE"));
}

TEST(ToggleButtons, PlacedInARowOfWhichOneIsPressed)
{
    QScrollArea box;
    box.setWidget(new QWidget);
    box.resize(300, 40);
    box.show();
    struct Add
    {
        const char *caption;
        bool down;
        QColor colour;
    };
    const Add adds[] = {
        {"A", true, Qt::red}, {"B", false, Qt::blue}, {"C", false, Qt::darkGreen}, {"D", true, Qt::black}};
    QList<QToolButton *> buttons;
    // The size is read before the new button is appended, so the tags run 40, 41, 42, 43.
    for (const Add &a : adds)
        buttons << AddToggleButton(&box, QStringLiteral("Bouton ") + QLatin1String(a.caption),
                                   QLatin1String(a.caption), 40 + static_cast<int>(buttons.size()), a.down,
                                   a.colour);
    // Joins the captions of all the pressed buttons, so a result of one letter also proves that
    // the others are released.
    auto pressed = [&] {
        QString s;
        for (QToolButton *b : buttons)
            if (b->isChecked())
                s += b->text();
        return s;
    };
    for (int i = 0; i < buttons.size(); ++i) {
        QToolButton *b = buttons[i];
        SCOPED_TRACE(b->text().toStdString());
        // Buttons are 20 wide with a gap of 3, hence a step of 23 from a left margin of 10: the
        // fourth starts at 10 + 69 = 79.
        EXPECT_EQ(b->geometry(), QRect(10 + 23 * i, 4, 20, 20));
        EXPECT_EQ(b->parentWidget(), box.widget());
        EXPECT_TRUE(b->isCheckable());
        EXPECT_TRUE(b->autoRaise());
        EXPECT_TRUE(b->font().bold());
        EXPECT_EQ(b->palette().color(QPalette::ButtonText), adds[i].colour);
        EXPECT_EQ(b->toolTip(), QStringLiteral("Bouton ") + b->text());
        EXPECT_EQ(b->property("tag").toInt(), 40 + i);
    }
    EXPECT_EQ(buttons[3]->x(), 79);
    // The last one added pressed released the first.
    EXPECT_EQ(pressed(), QStringLiteral("D"));
    QTest::mouseClick(buttons[1], Qt::LeftButton);
    EXPECT_EQ(pressed(), QStringLiteral("B"));
    QTest::mouseClick(buttons[1], Qt::LeftButton); // not released by itself
    EXPECT_EQ(pressed(), QStringLiteral("B"));
    EXPECT_TRUE(ToggleButtonByCaption(&box, QStringLiteral("C")));
    EXPECT_EQ(pressed(), QStringLiteral("C"));
    EXPECT_TRUE(ToggleButtonByCaption(&box, QStringLiteral("C")));
    EXPECT_EQ(pressed(), QStringLiteral("C"));
    EXPECT_FALSE(ToggleButtonByCaption(&box, QStringLiteral("Z")));
    EXPECT_EQ(pressed(), QStringLiteral("C"));

    // Another control already in the box takes its place in the row.
    QScrollArea other;
    other.setWidget(new QWidget);
    new QLabel(QStringLiteral("Filtre"), other.widget());
    // The label counts as one control already in the row, so the button starts at 10 + 23 = 33.
    EXPECT_EQ(AddToggleButton(&other, QString(), QStringLiteral("X"), 0, false, Qt::black)->x(), 33);
    // The rows of two boxes are two groups.
    EXPECT_TRUE(ToggleButtonByCaption(&other, QStringLiteral("X")));
    EXPECT_EQ(pressed(), QStringLiteral("C"));
}

} // namespace

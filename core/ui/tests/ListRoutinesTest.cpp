/*
 * Checks the helpers that fill, search, check, sort, copy and paste in list, grid and tree
 * widgets, by calling them on real widgets and reading the result back. Grids are written and read
 * as rows of cells joined by "|", so an expected state fits in one string per row. Many tests run
 * a table of cases, each named in the trace of a failure. The objects attached to items and cells
 * are addresses of local ints, compared as pointers and never read through.
 */
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QSignalSpy>
#include <QTreeWidget>

namespace {

// Goes by the item's own column count, not the view's: an item made from three texts gives three,
// even in a view of four columns.
QStringList RowTexts(const QTreeWidgetItem *item)
{
    QStringList texts;
    for (int c = 0; c < item->columnCount(); ++c)
        texts << item->text(c);
    return texts;
}

// The view owns the item from its construction. Writing the state, even Unchecked, gives the item
// a check box, whereas an item without that role has none.
QTreeWidgetItem *AddItem(QTreeWidget &view, const QStringList &texts, Qt::CheckState state = Qt::Unchecked)
{
    auto *item = new QTreeWidgetItem(&view, texts);
    item->setCheckState(0, state);
    return item;
}

// Each row's cells joined by "|".
QStringList GridRows(const TStringGrid &grid)
{
    QStringList rows;
    for (int r = 0; r < grid.rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < grid.columnCount(); ++c)
            cells << grid.cellText(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

void FillGrid(TStringGrid &grid, const QStringList &rows)
{
    grid.setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList cells = rows.at(r).split(u'|');
        // The grid only widens, so the longest row decides the number of columns. split keeps
        // empty parts: "||" makes three empty cells.
        grid.setColumnCount(std::max(grid.columnCount(), int(cells.size())));
        for (int c = 0; c < cells.size(); ++c)
            grid.setCellText(r, c, cells.at(c));
    }
}

TEST(ListViewTest, FillSplitsEachLineKeepingEmptyFields)
{
    QTreeWidget view;
    view.setColumnCount(4);
    AddItem(view, {QStringLiteral("ancien")});
    // An empty field comes out as a single space, and a line break inside a field as one space.
    // The second line has three fields and its item gets three texts, without filling up to the
    // view's four columns. The row added before must be gone.
    FillListViewFromList({QStringLiteral("Dupont;Jean;;1A"), QStringLiteral("Durand;Ligne\r\ncoupée;x")}, &view, u';');
    ASSERT_EQ(view.topLevelItemCount(), 2);
    EXPECT_EQ(RowTexts(view.topLevelItem(0)),
              (QStringList{QStringLiteral("Dupont"), QStringLiteral("Jean"), QStringLiteral(" "), QStringLiteral("1A")}));
    EXPECT_EQ(RowTexts(view.topLevelItem(1)),
              (QStringList{QStringLiteral("Durand"), QStringLiteral("Ligne coupée"), QStringLiteral("x")}));
    ClearListView(&view);
    EXPECT_EQ(view.topLevelItemCount(), 0);
}

TEST(ListViewTest, CheckMarksCountsAndSelection)
{
    QTreeWidget view;
    view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < 4; ++i)
        items << AddItem(view, {QString::number(i)});
    // A child is not an item of a list view.
    (new QTreeWidgetItem(items[0], {QStringLiteral("enfant")}))->setCheckState(0, Qt::Checked);

    EXPECT_FALSE(ListViewHasChecked(&view));
    EXPECT_EQ(ListViewCheckedCount(&view), 0);
    items[1]->setSelected(true);
    items[3]->setSelected(true);
    // Only items 1 and 3 are selected, so the count goes from 0 to 2. The checked child of item 0
    // counts in none of the figures here, and checking all gives 4, not 5.
    SetSelectedListItemsChecked(&view, true);
    EXPECT_TRUE(ListViewHasChecked(&view));
    EXPECT_EQ(ListViewCheckedCount(&view), 2);
    EXPECT_EQ(items[0]->checkState(0), Qt::Unchecked);
    SetListViewChecked(&view, true);
    EXPECT_EQ(ListViewCheckedCount(&view), 4);
    SetListViewChecked(&view, false);
    EXPECT_FALSE(ListViewHasChecked(&view));
}

TEST(ListViewTest, FindByDataSelectsOnlyWhenAskedAndFound)
{
    int a = 0, b = 0, absent = 0;
    QTreeWidget view;
    QTreeWidgetItem *first = AddItem(view, {QStringLiteral("a")});
    QTreeWidgetItem *second = AddItem(view, {QStringLiteral("b")});
    SetItemObject(first, &a);
    SetItemObject(second, &b);
    view.setCurrentItem(first);

    // With false the search only returns the item and leaves the current one alone. With true, a
    // search that finds nothing must leave the current item and the selection as they were, which
    // the absent pointer checks.
    EXPECT_EQ(FindListItemByData(&view, &b, false), second);
    EXPECT_EQ(view.currentItem(), first);
    EXPECT_EQ(FindListItemByData(&view, &absent, true), nullptr);
    EXPECT_EQ(view.currentItem(), first);
    EXPECT_TRUE(first->isSelected());
    EXPECT_EQ(FindListItemByData(&view, &b, true), second);
    EXPECT_EQ(view.currentItem(), second);
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
}

// The first item's caption would match "ÉCOLE" without case and comes earlier, so getting the
// second item proves that column 0 is skipped. Accents still count: "ecole" finds nothing.
TEST(ListViewTest, FindBySubItemIgnoresCaseButNotTheCaption)
{
    QTreeWidget view;
    view.setColumnCount(3);
    AddItem(view, {QStringLiteral("École"), QStringLiteral("x"), QStringLiteral("y")});
    QTreeWidgetItem *second = AddItem(view, {QStringLiteral("b"), QStringLiteral("z"), QStringLiteral("école")});
    EXPECT_EQ(FindListItemBySubItem(&view, QStringLiteral("ÉCOLE")), second);
    EXPECT_EQ(FindListItemBySubItem(&view, QStringLiteral("ecole")), nullptr);
    EXPECT_EQ(FindListItemBySubItem(&view, QStringLiteral("b")), nullptr);
}

TEST(ListViewTest, CopyNeedsTheSameNumberOfColumns)
{
    QTreeWidget source, same, narrower;
    source.setColumnCount(3);
    same.setColumnCount(3);
    narrower.setColumnCount(2);
    QTreeWidgetItem *item = AddItem(source, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, Qt::Checked);

    // The copy takes the texts but not the check mark, and the source keeps its item. When the
    // column counts differ, 3 against 2 here, the answer is null and nothing is added to the
    // target.
    QTreeWidgetItem *copy = CopyListItemToListView(&same, item);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->treeWidget(), &same);
    EXPECT_EQ(RowTexts(copy), RowTexts(item));
    EXPECT_EQ(copy->checkState(0), Qt::Unchecked);
    EXPECT_EQ(source.topLevelItemCount(), 1);
    EXPECT_EQ(CopyListItemToListView(&narrower, item), nullptr);
    EXPECT_EQ(narrower.topLevelItemCount(), 0);
}

TEST(ListViewTest, CheckListBoxAllChecked)
{
    QListWidget box;
    for (const char *t : {"a", "b"}) {
        auto *item = new QListWidgetItem(QString::fromLatin1(t), &box);
        item->setCheckState(Qt::Unchecked);
    }
    SetCheckListBoxChecked(&box, true);
    EXPECT_EQ(box.item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(box.item(1)->checkState(), Qt::Checked);
    SetCheckListBoxChecked(&box, false);
    EXPECT_EQ(box.item(1)->checkState(), Qt::Unchecked);
}

// The last argument means something different to each comparison: the column for CompareColumn and
// CompareColumnNumeric, a direction for the Order functions and CompareTreeNTText, and nothing
// visible for the plain caption and sub-item ones. For CompareSubItem1Order the low byte decides:
// 0x101 reverses and 0x100 does not.
TEST(ListViewTest, CompareFunctionsAndTheSortArgument)
{
    // Two cases guard against simpler comparisons. By character code "Faux" would come before
    // "élan", as F is below é. And 2000000000 minus -2000000000 is 4000000000, too large for a
    // 32-bit int, so a comparison by subtraction could give the wrong sign.
    const struct {
        const char *name;
        ListCompare compare;
        int arg;
        QStringList a, b;
        int sign;
    } cases[] = {
        {"caption, French order", CompareCaption, 0, {"élan"}, {"Faux"}, -1},
        {"caption, case counts", CompareCaption, 0, {"a"}, {"A"}, -1},
        {"caption, equal", CompareCaption, 7, {"Jean"}, {"Jean"}, 0},
        {"sub-item 1", CompareSubItem1, 1, {"z", "a"}, {"a", "b"}, -1},
        {"sub-item 2", CompareSubItem2, 0, {"z", "z", "c"}, {"a", "a", "b"}, 1},
        {"sub-item 3", CompareSubItem3, 0, {"", "", "", "m"}, {"", "", "", "n"}, -1},
        {"caption order, 1 reverses", CompareCaptionOrder, 1, {"a"}, {"b"}, 1},
        {"caption order, 2 does not", CompareCaptionOrder, 2, {"a"}, {"b"}, -1},
        {"sub-item 1 order, low byte set", CompareSubItem1Order, 0x101, {"", "a"}, {"", "b"}, 1},
        {"sub-item 1 order, low byte 0", CompareSubItem1Order, 0x100, {"", "a"}, {"", "b"}, -1},
        {"sub-item 2 order", CompareSubItem2Order, 1, {"", "", "a"}, {"", "", "b"}, 1},
        {"sub-item 3 order", CompareSubItem3Order, 0, {"", "", "", "a"}, {"", "", "", "b"}, -1},
        {"column 0", CompareColumn, 0, {"b", "a"}, {"a", "b"}, 1},
        {"column 2", CompareColumn, 2, {"b", "a", "x"}, {"a", "b", "y"}, -1},
        {"numeric, not as texts", CompareColumnNumeric, 1, {"", "10"}, {"", "9"}, 1},
        {"numeric, text is 0", CompareColumnNumeric, 1, {"", "abc"}, {"", "1"}, -1},
        {"numeric, equal", CompareColumnNumeric, 0, {"x"}, {"0"}, 0},
        {"numeric, far apart", CompareColumnNumeric, 0, {"2000000000"}, {"-2000000000"}, 1},
        {"tree text, no case", CompareTreeNTText, 0, {"abc"}, {"ABD"}, -1},
        {"tree text, equal but case", CompareTreeNTText, 0, {"a"}, {"A"}, 0},
        {"tree text, reversed", CompareTreeNTText, 3, {"abc"}, {"ABD"}, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTreeWidgetItem a(c.a), b(c.b);
        const int r = c.compare(&a, &b, c.arg);
        // Reduces the result to -1, 0 or 1, since only the sign of a comparison counts, not its
        // size.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
}

TEST(ListViewTest, CustomSortKeepsEqualItemsInOrder)
{
    QTreeWidget view;
    view.setColumnCount(2);
    for (const char *t : {"b|1", "a|2", "B|3", "a|4"})
        new QTreeWidgetItem(&view, QString::fromLatin1(t).split(u'|'));
    // Without case the keys are b, a, b, a, so the second column shows whether ties keep their
    // order: 2 before 4, then 1 before 3. The second sort reverses on that column and brings 4 to
    // the top.
    CustomSortItems(&view, CompareTreeNTText, 0);
    QStringList order;
    for (int i = 0; i < view.topLevelItemCount(); ++i)
        order << view.topLevelItem(i)->text(1);
    EXPECT_EQ(order, (QStringList{"2", "4", "1", "3"}));
    CustomSortItems(&view, CompareSubItem1Order, 1);
    EXPECT_EQ(view.topLevelItem(0)->text(1), QStringLiteral("4"));
}

TEST(GridTest, ClearingEmptiesCellsHeaderAsAskedAndSetsTheRows)
{
    // The flag does not mean the same to both functions. For ClearGrid, true leaves no row and
    // false leaves one empty row. ClearHyperGrid leaves one row either way, and its flag says
    // whether the header is emptied too.
    const struct {
        const char *name;
        bool hyper, flag;
        int rows;
        bool headerKept;
    } cases[] = {
        {"grid, no rows", false, true, 0, false},
        {"grid, one empty row", false, false, 1, false},
        {"hyper grid with header", true, true, 1, false},
        {"hyper grid, header kept", true, false, 1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStringGrid grid;
        FillGrid(grid, {QStringLiteral("a|b"), QStringLiteral("c|d"), QStringLiteral("e|f")});
        grid.setHeaderTexts({QStringLiteral("Nom"), QStringLiteral("Classe")});
        int object = 0;
        SetCellObject(&grid, 0, 0, &object);
        if (c.hyper)
            ClearHyperGrid(&grid, c.flag);
        else
            ClearGrid(&grid, c.flag);
        EXPECT_EQ(grid.rowCount(), c.rows);
        EXPECT_EQ(grid.columnCount(), 2);
        // With no rows left there is no cell to read, so the emptied text and the removed object
        // are checked only when a row remains. The two columns stay in every case.
        if (c.rows > 0) {
            EXPECT_EQ(GridRows(grid).first(), QStringLiteral("|"));
            EXPECT_EQ(CellObject(&grid, 0, 0), nullptr);
        }
        EXPECT_EQ(grid.headerText(1), c.headerKept ? QStringLiteral("Classe") : QString());
    }
}

TEST(GridTest, SelectRowByObjectAndScrollToTheLastRow)
{
    TStringGrid grid;
    FillGrid(grid, {QStringLiteral("a|b|c"), QStringLiteral("d|e|f"), QStringLiteral("g|h|i")});
    int x = 0, y = 0;
    SetCellObject(&grid, 1, 2, &x);
    grid.setCurrentCell(0, 1);

    // The object sits in row 1, column 2. Looking for another object there, or for this one in
    // column 1, fails and moves nothing, even with selection asked for.
    EXPECT_FALSE(SelectGridRowByObject(&grid, 2, &y, true));
    EXPECT_FALSE(SelectGridRowByObject(&grid, 1, &x, true));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(SelectGridRowByObject(&grid, 2, &x, false));
    EXPECT_EQ(grid.currentRow(), 0);
    EXPECT_TRUE(SelectGridRowByObject(&grid, 2, &x, true));
    EXPECT_EQ(grid.currentRow(), 1);
    // Selecting by object changes the row only: the current column is still 1, where it was set,
    // and not 2, where the object was found.
    EXPECT_EQ(grid.currentColumn(), 1);

    // Scrolling also moves the current row to the last one and selects it across its full width,
    // columns 0 to 2, in place of the earlier selection.
    ScrollGridToLastRow(&grid);
    EXPECT_EQ(grid.currentRow(), 2);
    ASSERT_EQ(grid.selectedRanges().size(), 1);
    const QItemSelectionRange range = grid.selectedRanges().first();
    EXPECT_EQ(range.top(), 2);
    EXPECT_EQ(range.bottom(), 2);
    EXPECT_EQ(range.left(), 0);
    EXPECT_EQ(range.right(), 2);
}

TEST(GridTest, SortFirstColumnMovesItsObjectsOnly)
{
    TStringGrid grid;
    FillGrid(grid, {QStringLiteral("Zoé|1"), QStringLiteral("émile|2"), QStringLiteral("Eva|3")});
    int zoe = 0;
    SetCellObject(&grid, 0, 0, &zoe);
    SortGridFirstColumn(&grid);
    // Only the first column is sorted: 1, 2, 3 stay where they were, so "émile" now stands beside
    // 1. The object moves with its text, from row 0 to row 2.
    EXPECT_EQ(GridRows(grid), (QStringList{"émile|1", "Eva|2", "Zoé|3"}));
    EXPECT_EQ(CellObject(&grid, 2, 0), &zoe);
}

TEST(GridTest, SortByColumnMovesWholeRowsTiesByTheFullRow)
{
    // In the first case "Ecu" and "ecu" are equal keys without case, so the full rows decide,
    // "2|Ecu" before "4|ecu". In the second, three rows share the key x and follow their first
    // cell: 1, 5, 9, which are original rows 1, 2 and 0.
    const struct {
        const char *name;
        int column;
        QStringList rows;
        QList<int> order; // the original rows, sorted
    } cases[] = {
        {"key without case, French order", 1, {"1|b", "2|Ecu", "3|A", "4|ecu", "5|élan"}, {2, 0, 1, 3, 4}},
        {"equal keys ordered by the full row", 1, {"9|x|a", "1|x|b", "5|x|c", "0|a|z"}, {3, 1, 2, 0}},
        {"a backquote in the key keeps its row whole", 1, {"2|b`c|q", "1|a`z|r", "3|a|s"}, {2, 1, 0}},
        {"identical rows keep their order", 0, {"b|1", "a|1", "a|1"}, {1, 2, 0}},
    };
    // Cells all with items, and a column of cells without any.
    for (const bool emptyColumn : {false, true})
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(emptyColumn);
            TStringGrid grid;
            FillGrid(grid, c.rows);
            const int last = grid.columnCount() - 1;
            // Sized once before any address is taken, because growing the vector later would leave
            // the cells with dangling pointers.
            std::vector<int> objects(size_t(c.rows.size()));
            for (int r = 0; r < c.rows.size(); ++r) {
                SetCellObject(&grid, r, last, &objects[size_t(r)]);
                // The red component holds the original row number, so after the sort the colour
                // alone tells where a row came from.
                grid.setCellData(r, last, Qt::BackgroundRole, QColor(r, 0, 0));
            }
            // The count becomes one more than before, and nothing is written to the new column, so
            // its cells have no items. The expected rows then end with an extra "|".
            if (emptyColumn)
                grid.setColumnCount(last + 2);
            SortGridByColumn(&grid, c.column);
            QStringList sorted;
            for (int r : c.order)
                sorted << c.rows.at(r) + (emptyColumn ? QStringLiteral("|") : QString());
            EXPECT_EQ(GridRows(grid), sorted);
            // Each row's objects and colours went with it, whatever their column.
            for (int r = 0; r < c.order.size(); ++r) {
                EXPECT_EQ(CellObject(&grid, r, last), &objects[size_t(c.order.at(r))]);
                EXPECT_EQ(grid.cellData(r, last, Qt::BackgroundRole).value<QColor>(), QColor(c.order.at(r), 0, 0));
            }
        }
}

TEST(GridTest, PasteBlocks)
{
    // The grid has 4 rows and 5 columns and must not grow: from row 2, column 3, only a, b, d and
    // e fit, and the rest is dropped. Where other lines have TABs, "abc" without one is joined by
    // a space to the next line, giving "abc def". A text with no TAB at all is a single column,
    // one row per line.
    const struct {
        const char *name;
        int row, column;
        QString text;
        QStringList grid;
    } cases[] = {
        {"two lines from the selected cell", 1, 1, "a\tb\tc\r\nd\te\tf\r\n", {"||||", "|a|b|c|", "|d|e|f|", "||||"}},
        {"last line without line end", 1, 1, "a\tb\tc\r\nd\te\tf", {"||||", "|a|b|c|", "|d|e|f|", "||||"}},
        {"outside the grid skipped", 2, 3, "a\tb\tc\r\nd\te\tf\r\ng\th\ti\r\n", {"||||", "||||", "|||a|b", "|||d|e"}},
        {"quotes removed, empty cell after the last TAB", 0, 0, "\"x\"\ty\t\r\n", {"x|y|||", "||||", "||||", "||||"}},
        {"a line without TAB continues in its row", 0, 0, "abc\r\ndef\tg\r\nh\ti\r\n",
         {"abc def|g|||", "h|i|||", "||||", "||||"}},
        {"one column: a row per line", 0, 2, "1\r\n2\r\n3", {"||1||", "||2||", "||3||", "||||"}},
        {"lines ended by LF alone", 0, 0, "a\tb\nc\td\n", {"a|b|||", "c|d|||", "||||", "||||"}},
        {"lines ended by CR alone", 0, 0, "a\tb\rc\td\r", {"a|b|||", "c|d|||", "||||", "||||"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TStringGrid grid(4, 5);
        grid.setCurrentCell(c.row, c.column);
        PasteTextIntoGrid(&grid, c.text);
        EXPECT_EQ(grid.rowCount(), 4);
        EXPECT_EQ(grid.columnCount(), 5);
        EXPECT_EQ(GridRows(grid), c.grid);
    }
}

TEST(GridTest, PasteStartsAtTheSelectionsTopLeftAndReadsTheClipboard)
{
    TStringGrid grid(3, 3);
    grid.selectRange(1, 1, 2, 2);
    // NoUpdate moves the current cell to the bottom right while the selection stays from (1,1) to
    // (2,2). The two now differ, so p landing in (1,1) shows that the paste starts from the
    // selection.
    grid.setCurrentCell(2, 2, QItemSelectionModel::NoUpdate);
    QGuiApplication::clipboard()->setText(QStringLiteral("p\tq\r\n"));
    // Created after the grid is set up, so it records only the changes made by the paste.
    QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
    PasteClipboardIntoGrid(&grid);
    EXPECT_EQ(GridRows(grid), (QStringList{"||", "|p|q", "||"}));
    // The views hear of the block once.
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.first().at(0).toModelIndex(), grid.model()->index(1, 1));
    EXPECT_EQ(changes.first().at(1).toModelIndex(), grid.model()->index(1, 2));
}

// A|a1|a1x, a2 ; B ; C|c1 with A, a1, a1x, B, c1 checked.
struct TreeFixture
{
    // The tree owns the nodes, so the pointers below are plain references that are valid as long
    // as the fixture lives.
    QTreeWidget tree;
    QTreeWidgetItem *a, *a1, *a1x, *a2, *b, *c, *c1;
    int objects[2] = {};

    TreeFixture()
    {
        tree.setColumnCount(3);
        auto node = [](QTreeWidgetItem *item, Qt::CheckState state) {
            item->setCheckState(0, state);
            return item;
        };
        a = node(new QTreeWidgetItem(&tree, {"A", "1", "x"}), Qt::Checked);
        a1 = node(new QTreeWidgetItem(a, {"a1", "1", "y"}), Qt::Checked);
        a1x = node(new QTreeWidgetItem(a1, {"a1x", "2", "x"}), Qt::Checked);
        a2 = node(new QTreeWidgetItem(a, {"a2", "1", "x"}), Qt::Unchecked);
        b = node(new QTreeWidgetItem(&tree, {"B", "1", "x"}), Qt::Checked);
        c = node(new QTreeWidgetItem(&tree, {"C", "", ""}), Qt::Unchecked);
        // This node repeats the texts of a2, and below also its object. A search by either has two
        // matches, and must return a2, which comes first in tree order.
        c1 = node(new QTreeWidgetItem(c, {"a2", "1", "x"}), Qt::Checked);
        SetItemObject(a2, &objects[0]);
        SetItemObject(c1, &objects[0]);
        SetItemObject(b, &objects[1]);
    }
};

TEST(TreeGridTest, CountsAndChecks)
{
    TreeFixture f;
    EXPECT_TRUE(TreeGridHasChecked(&f.tree));
    EXPECT_EQ(TreeGridCheckedCount(&f.tree), 5);
    EXPECT_EQ(TreeGridCheckedLeafCount(&f.tree), 4); // all but A, top-level with children
    EXPECT_EQ(TreeGridRootCount(&f.tree), 3);
    SetTreeGridChecked(false, &f.tree);
    EXPECT_FALSE(TreeGridHasChecked(&f.tree));
    EXPECT_EQ(TreeGridCheckedCount(&f.tree), 0);
    SetTreeGridChecked(true, &f.tree);
    EXPECT_EQ(TreeGridCheckedCount(&f.tree), 7);
    // Of the 7 checked nodes, A and C are left out, being top-level with children. B counts
    // because it has none, and a1 counts although it has a child, because it is not top-level.
    EXPECT_EQ(TreeGridCheckedLeafCount(&f.tree), 5);
}

TEST(TreeGridTest, FindsTheFirstNodeInTreeOrder)
{
    TreeFixture f;
    int absent = 0;
    // The searches run while this table is being built, all on the same unchanged tree, and the
    // loop only compares the pointers.
    const struct {
        const char *name;
        QTreeWidgetItem *found, *expected;
    } cases[] = {
        {"data, first of two", FindTreeNodeByData(&f.objects[0], &f.tree), f.a2},
        {"data, top level", FindTreeNodeByData(&f.objects[1], &f.tree), f.b},
        {"data, absent", FindTreeNodeByData(&absent, &f.tree), nullptr},
        {"text, nested", FindTreeNodeByText(QStringLiteral("a1x"), &f.tree), f.a1x},
        {"text, case counts", FindTreeNodeByText(QStringLiteral("A1X"), &f.tree), nullptr},
        {"texts, first of two", FindTreeNodeByTexts(QStringLiteral("a2"), "1", "x", &f.tree), f.a2},
        {"texts, second column differs", FindTreeNodeByTexts(QStringLiteral("a1"), "1", "x", &f.tree), nullptr},
        {"texts, all exact", FindTreeNodeByTexts(QStringLiteral("a1"), "1", "y", &f.tree), f.a1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.found, c.expected);
    }
}

TEST(TreeGridTest, FontStylesReset)
{
    TreeFixture f;
    // font returns a copy, so the styles reach a node only through setFont. One styled node is
    // nested two levels deep and the other is top-level, and all three columns are checked, so the
    // reset has to cover the whole tree.
    QFont font = f.a1x->font(1);
    font.setBold(true);
    font.setItalic(true);
    f.a1x->setFont(1, font);
    font.setUnderline(true);
    f.b->setFont(0, font);
    ResetTreeGridFontStyles(&f.tree);
    for (QTreeWidgetItem *n : {f.a1x, f.b})
        for (int c = 0; c < 3; ++c) {
            EXPECT_FALSE(n->font(c).bold());
            EXPECT_FALSE(n->font(c).italic());
            EXPECT_FALSE(n->font(c).underline());
        }
}

TEST(TreeNTTest, CheckMarksAndAllChildrenChecked)
{
    QTreeWidget tree;
    auto *root = new QTreeWidgetItem(&tree, {QStringLiteral("racine")});
    auto *checkedChild = new QTreeWidgetItem(root, {QStringLiteral("coché")});
    checkedChild->setCheckState(0, Qt::Checked);
    // No check state is ever set on this node, which is not the same as Unchecked: its role holds
    // no value, and the helpers treat it as a node without a box.
    auto *plain = new QTreeWidgetItem(root, {QStringLiteral("sans case")});
    auto *open = new QTreeWidgetItem(&tree, {QStringLiteral("ouvert")});
    auto *unchecked = new QTreeWidgetItem(open, {QStringLiteral("non coché")});
    unchecked->setCheckState(0, Qt::Unchecked);
    auto *afterUnchecked = new QTreeWidgetItem(open, {QStringLiteral("après")});
    auto *leaf = new QTreeWidgetItem(&tree, {QStringLiteral("feuille")});
    (void)afterUnchecked;

    const struct {
        const char *name;
        QTreeWidgetItem *node;
        bool result, plain;
    } cases[] = {
        {"checked and a plain child", root, true, true},
        {"an unchecked child stops the walk", open, false, false},
        {"no child", leaf, true, false},
        {"checked only", checkedChild, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at the opposite of the expected value, so the test passes only if the function
        // writes it, to false as well as to true. After a false result the flag is not checked,
        // since the walk stopped early.
        bool hasPlain = !c.plain;
        EXPECT_EQ(AllChildrenChecked(c.node, hasPlain), c.result);
        if (c.result)
            EXPECT_EQ(hasPlain, c.plain);
    }

    SetTreeNTChecked(&tree, true);
    EXPECT_EQ(unchecked->checkState(0), Qt::Checked);
    // Checking the tree must not give a box to nodes that had none. Setting a state on them would
    // make this role valid.
    EXPECT_FALSE(plain->data(0, Qt::CheckStateRole).isValid());
    EXPECT_FALSE(root->data(0, Qt::CheckStateRole).isValid());
    bool hasPlain = false;
    // The same node failed above. Its unchecked child is now checked, so the walk goes on to the
    // plain one and reports it.
    EXPECT_TRUE(AllChildrenChecked(open, hasPlain));
    EXPECT_TRUE(hasPlain);
    SetTreeNTChecked(&tree, false);
    EXPECT_EQ(checkedChild->checkState(0), Qt::Unchecked);
}

TEST(TreeNTTest, ExpandedNodesSavedAndRestored)
{
    QTreeWidget tree;
    auto *site = new QTreeWidgetItem(&tree, {QStringLiteral("Site Nord")});
    auto *classe = new QTreeWidgetItem(site, {QStringLiteral("1A")});
    new QTreeWidgetItem(classe, {QStringLiteral("Élève")});
    auto *other = new QTreeWidgetItem(&tree, {QStringLiteral("Site Sud")});
    auto *otherClasse = new QTreeWidgetItem(other, {QStringLiteral("1a")});
    new QTreeWidgetItem(otherClasse, {QStringLiteral("Élève")});
    site->setExpanded(true);
    classe->setExpanded(true);
    other->setExpanded(true);

    // The list starts with a leftover entry, to show that saving replaces the contents and does
    // not add to them.
    QStringList saved{QStringLiteral("reste")};
    SaveExpandedTreeNTNodes(saved, &tree);
    EXPECT_EQ(saved, (QStringList{"Site Nord", "1A", "Site Sud"}));

    tree.collapseAll();
    // Only texts are saved, without the path to the node, and they are matched without case. "1a"
    // therefore opens the first match in the tree, "1A" under Site Nord, and not the "1a" under
    // Site Sud. Each entry opens one node, and parents are not opened along with it, so Site Nord
    // itself stays closed.
    RestoreExpandedTreeNTNodes({QStringLiteral("site sud"), QStringLiteral("1a")}, &tree);
    EXPECT_TRUE(other->isExpanded());
    EXPECT_TRUE(classe->isExpanded()); // the first "1a" without case is the Nord one
    EXPECT_FALSE(otherClasse->isExpanded());
    EXPECT_FALSE(site->isExpanded());
}

TEST(ComboFillTest, ItemsReplaced)
{
    QComboBox combo;
    combo.addItem(QStringLiteral("ancien"));
    // Both fill helpers replace what was there: two items remain and not three, and the list of
    // strings below loses its old entry in the same way.
    FillComboItems(&combo, {QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(combo.count(), 2);
    EXPECT_EQ(combo.itemText(1), QStringLiteral("b"));
    QStringList strings{QStringLiteral("ancien")};
    FillStringsItems(strings, {QStringLiteral("x")});
    EXPECT_EQ(strings, QStringList{QStringLiteral("x")});
}

} // namespace

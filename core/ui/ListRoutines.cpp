/*
 * Fills, checks, searches, sorts and pastes into tree widgets, list boxes and string grids. An
 * item or cell can carry an object pointer under Qt::UserRole, which the searches by data compare.
 * Some routines stop at the top-level items, others walk the whole tree through FirstNode and
 * CountNodes. Tree sorting takes the items out, orders them with a comparison function and puts
 * them back; grid sorting first works out an order of row numbers and then hands it to the grid in
 * one call.
 */
#include "core/ui/ListRoutines.h"

#include "core/base/Collation.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"
#include "core/ui/StringGrid.h"

#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

namespace {

// An unset value and a stored null both read as null, so a search for a null object stops at the
// first item or cell that carries none.
const void *VariantObject(const QVariant &v) { return v.canConvert<void *>() ? v.value<void *>() : nullptr; }

// A partly checked item does not count, and one without a check box reads as unchecked.
bool IsChecked(const QTreeWidgetItem *item) { return item->checkState(0) == Qt::Checked; }

// checkState() answers Unchecked for an item with no box too; whether the role holds a value tells
// the two apart.
bool ShowsCheckMark(const QTreeWidgetItem *item) { return item->data(0, Qt::CheckStateRole).isValid(); }

QList<QTreeWidgetItem *> TopLevelItems(const QTreeWidget *view)
{
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
        items << view->topLevelItem(i);
    return items;
}

// Every node, in tree order.
template <class F> QTreeWidgetItem *FirstNode(const QTreeWidget *tree, F &&match)
{
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        if (match(*it))
            return *it;
    return nullptr;
}

template <class F> int CountNodes(const QTreeWidget *tree, F &&match)
{
    int n = 0;
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        n += match(*it) ? 1 : 0;
    return n;
}

int CompareColumnText(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int column)
{
    return CompareTextLocale(a->text(column), b->text(column), Qt::CaseSensitive);
}

} // namespace

void SetItemObject(QTreeWidgetItem *item, const void *object)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(const_cast<void *>(object)));
}

const void *ItemObject(const QTreeWidgetItem *item) { return VariantObject(item->data(0, Qt::UserRole)); }

void SetCellObject(TStringGrid *grid, int row, int column, const void *object)
{
    grid->setCellData(row, column, Qt::UserRole, QVariant::fromValue(const_cast<void *>(object)));
}

const void *CellObject(const TStringGrid *grid, int row, int column)
{
    return VariantObject(grid->cellData(row, column, Qt::UserRole));
}

void ClearListView(QTreeWidget *view)
{
    view->setUpdatesEnabled(false);
    view->clear();
    view->setUpdatesEnabled(true);
}

void FillListViewFromList(const QStringList &lines, QTreeWidget *view, QChar separator)
{
    view->setUpdatesEnabled(false);
    view->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(lines.size());
    for (const QString &line : lines) {
        QStringList fields;
        SplitToList(line, separator, fields);
        auto *item = new QTreeWidgetItem;
        for (int i = 0; i < fields.size(); ++i)
            item->setText(i, ReplaceLineBreaks(fields.at(i)));
        items << item;
    }
    // The items are built without a view and go in together, so the view handles one insertion
    // rather than one per line.
    view->addTopLevelItems(items);
    view->setUpdatesEnabled(true);
}

void SetListViewChecked(QTreeWidget *view, bool checked)
{
    // An item that had no check box gets one, as setCheckState() fills the role ShowsCheckMark
    // looks at.
    for (QTreeWidgetItem *item : TopLevelItems(view))
        item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void SetSelectedListItemsChecked(QTreeWidget *view, bool checked)
{
    for (QTreeWidgetItem *item : TopLevelItems(view))
        if (item->isSelected())
            item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool ListViewHasChecked(const QTreeWidget *view)
{
    const QList<QTreeWidgetItem *> items = TopLevelItems(view);
    return std::any_of(items.begin(), items.end(), IsChecked);
}

int ListViewCheckedCount(const QTreeWidget *view)
{
    const QList<QTreeWidgetItem *> items = TopLevelItems(view);
    return int(std::count_if(items.begin(), items.end(), IsChecked));
}

QTreeWidgetItem *FindListItemByData(QTreeWidget *view, const void *data, bool select)
{
    for (QTreeWidgetItem *item : TopLevelItems(view)) {
        if (ItemObject(item) != data)
            continue;
        if (select) {
            // In single selection the found row replaces the selected one; otherwise the command
            // adds it to the rows already selected.
            const auto command = view->selectionMode() == QAbstractItemView::SingleSelection
                ? QItemSelectionModel::ClearAndSelect
                : QItemSelectionModel::Select;
            view->setCurrentItem(item, 0, command | QItemSelectionModel::Rows);
            view->scrollToItem(item);
        }
        return item;
    }
    return nullptr;
}

QTreeWidgetItem *FindListItemBySubItem(QTreeWidget *view, const QString &text)
{
    for (QTreeWidgetItem *item : TopLevelItems(view))
        for (int c = 1; c < item->columnCount(); ++c)
            if (CompareTextLocale(item->text(c), text, Qt::CaseInsensitive) == 0)
                return item;
    return nullptr;
}

QTreeWidgetItem *CopyListItemToListView(QTreeWidget *target, const QTreeWidgetItem *item)
{
    // Checked before the copy is made, as building it with the target as parent inserts it at
    // once.
    if (item->columnCount() != target->columnCount())
        return nullptr;
    auto *copy = new QTreeWidgetItem(target);
    for (int c = 0; c < item->columnCount(); ++c)
        copy->setText(c, item->text(c));
    // The copy shows a box where the source does, but starts unchecked; the object pointer is not
    // carried over.
    if (ShowsCheckMark(item))
        copy->setCheckState(0, Qt::Unchecked);
    return copy;
}

void SetCheckListBoxChecked(QListWidget *box, bool checked)
{
    for (int i = 0; i < box->count(); ++i)
        box->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The last parameter is there to fit ListCompare, so CustomSortItems can take these too; they sort
// ascending whatever sortArg is.
int CompareCaption(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 0); }
int CompareSubItem1(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 1); }
int CompareSubItem2(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 2); }
int CompareSubItem3(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 3); }

int CompareCaptionOrder(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareColumnText(a, b, 0);
    // Only exactly 1 reverses here, while the SubItem variants reverse on a non-zero low byte.
    return sortArg == 1 ? -r : r;
}

int CompareSubItem1Order(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareColumnText(a, b, 1);
    // Just the low byte gives the direction: 257 (0x101) leaves 1 and descends, 256 (0x100) leaves
    // 0 and ascends.
    return (sortArg & 0xFF) != 0 ? -r : r;
}

int CompareSubItem2Order(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareColumnText(a, b, 2);
    return (sortArg & 0xFF) != 0 ? -r : r;
}

int CompareSubItem3Order(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareColumnText(a, b, 3);
    return (sortArg & 0xFF) != 0 ? -r : r;
}

int CompareColumn(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    return CompareColumnText(a, b, sortArg);
}

int CompareColumnNumeric(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    bool ok = false;
    const qint64 va = a->text(sortArg).toLongLong(&ok);
    // Text that is not a whole number counts as 0: "abc" ties with "0" and comes after "-3".
    const qint64 x = ok ? va : 0;
    const qint64 vb = b->text(sortArg).toLongLong(&ok);
    const qint64 y = ok ? vb : 0;
    // A sign, not a difference: the difference of two large values overflows.
    return (x > y) - (x < y);
}

int CompareTreeNTText(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareTextLocale(a->text(0), b->text(0), Qt::CaseInsensitive);
    return sortArg != 0 ? -r : r;
}

void CustomSortItems(QTreeWidget *view, ListCompare compare, int sortArg, QTreeWidgetItem *parent)
{
    // With a parent, its direct children alone are sorted; without one, the top-level items. From
    // here until they are added back, the items belong to this list and the view does not hold
    // them.
    QList<QTreeWidgetItem *> items = parent ? parent->takeChildren() : QList<QTreeWidgetItem *>();
    if (!parent)
        while (view->topLevelItemCount() > 0)
            items << view->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        // Strictly below zero: answering true for equal items would break the ordering
        // std::stable_sort requires. Ties stay in their former order.
        return compare(a, b, sortArg) < 0;
    });
    if (parent)
        parent->addChildren(items);
    else
        view->addTopLevelItems(items);
}

void ClearGrid(TStringGrid *grid, bool noRows)
{
    grid->clearCells();
    grid->clearHeader();
    grid->setRowCount(noRows ? 0 : 1);
}

void ClearHyperGrid(TStringGrid *grid, bool includeFixed)
{
    grid->clearCells();
    if (includeFixed)
        grid->clearHeader();
    // One row remains whatever the flag, unlike ClearGrid, which can leave none.
    grid->setRowCount(1);
}

bool SelectGridRowByObject(TStringGrid *grid, int column, const void *object, bool select)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (CellObject(grid, r, column) != object)
            continue;
        // Keeps the current column so that only the row changes; with no current cell (-1) the
        // searched column is taken.
        if (select)
            grid->setCurrentCell(r, grid->currentColumn() >= 0 ? grid->currentColumn() : column);
        return true;
    }
    return false;
}

void ScrollGridToLastRow(TStringGrid *grid)
{
    const int last = grid->rowCount() - 1;
    if (last < 0 || grid->columnCount() == 0)
        return;
    // NoUpdate moves the current cell without selecting it; the next two calls then make the last
    // row the whole selection.
    grid->setCurrentCell(last, 0, QItemSelectionModel::NoUpdate);
    grid->clearSelection();
    grid->selectRange(last, 0, last, grid->columnCount() - 1);
    grid->scrollToBottom();
}

void SortGridFirstColumn(TStringGrid *grid)
{
    const int rows = grid->rowCount(), columns = grid->columnCount();
    if (columns == 0 || rows == 0)
        return;
    const QCollator &collator = FrenchCollator(Qt::CaseInsensitive);
    std::vector<int> order(static_cast<size_t>(rows));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Row numbers are sorted, not cells: "poire", "Abricot", "figue" give 1, 2, 0. The grid stays
    // untouched meanwhile, since the comparison reads its texts.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(grid->cellText(a, 0), grid->cellText(b, 0)) < 0;
    });
    // Column 0's cells move alone, the other columns left where they are.
    grid->permuteColumn(0, order);
}

void SortGridByColumn(TStringGrid *grid, int column)
{
    if (column < 0 || column >= grid->columnCount())
        return;
    const QCollator &collator = FrenchCollator(Qt::CaseInsensitive);
    const int rows = grid->rowCount(), columns = grid->columnCount();
    // One sort key per row: comparing keys is a byte comparison, where the
    // collator would weigh both texts again at each of the n log n steps.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        keys.push_back(collator.sortKey(grid->cellText(r, column)));
    // The full row text breaks ties, compared cell after cell: rows that tie
    // mostly differ in their first cells. Rows of equal texts keep their order.
    auto byRow = [&](int a, int b) {
        for (int c = 0; c < columns; ++c)
            if (const int r = collator.compare(grid->cellText(a, c), grid->cellText(b, c)))
                return r;
        return 0;
    };
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[size_t(r)] = r;
    // The row number settles equal keys, so the result does not depend on std::sort, which is not
    // stable.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byText = keys[size_t(a)].compare(keys[size_t(b)]);
        return byText != 0 ? byText < 0 : a < b;
    });
    // Then the rows of one key among themselves: the full row is read only
    // for these, not at every comparison that meets two equal keys.
    for (auto run = order.begin(); run != order.end();) {
        // Equal keys now stand side by side: keys A, B, B, C form runs of 1, 2 and 1, and just the
        // middle one is sorted again.
        auto end = run + 1;
        while (end != order.end() && keys[size_t(*run)].compare(keys[size_t(*end)]) == 0)
            ++end;
        if (end - run > 1)
            std::sort(run, end, [&](int a, int b) {
                const int r = byRow(a, b);
                return r != 0 ? r < 0 : a < b;
            });
        run = end;
    }
    // Whole rows move: each cell keeps its object, flags and colours.
    grid->permuteRows(order);
}

void PasteClipboardIntoGrid(TStringGrid *grid) { PasteTextIntoGrid(grid, QGuiApplication::clipboard()->text()); }

void PasteTextIntoGrid(TStringGrid *grid, const QString &clipboardText)
{
    QString text = clipboardText;
    // Every double quote goes, inside a value as well as around it, before the text is split.
    text.remove(u'"');
    int c0 = std::max(grid->currentColumn(), 0), row = std::max(grid->currentRow(), 0);
    const QItemSelection ranges = grid->selectedRanges();
    if (!ranges.isEmpty()) {
        c0 = ranges.first().left();
        row = ranges.first().top();
        // The paste starts at the smallest row and column of all ranges: rows 2-4 of column 3 with
        // row 5 of column 1 start it at row 2, column 1, a corner that need not be selected.
        for (const QItemSelectionRange &range : ranges) {
            c0 = std::min(c0, range.left());
            row = std::min(row, range.top());
        }
    }
    // Lines end with CR (LF after it dropped); a text without any CR ends its
    // lines with LF alone.
    const QChar lineEnd = text.contains(u'\r') ? QChar(u'\r') : QChar(u'\n');
    // A block without TAB is one column: each of its lines is a row.
    const bool oneColumn = !text.contains(u'\t');
    // Set after a line without TAB in a block that has some: the row does not advance, and the
    // first value of a following line with TABs is joined to it. "a TAB b", "suite", "c TAB d"
    // give the rows "a", "b" and "suite c", "d".
    bool continuation = false;
    qsizetype pos = 0;
    const int rows = grid->rowCount(), columns = grid->columnCount();
    const int firstRow = row;
    int lastRow = -1, lastColumn = -1;
    // One change signal for the pasted block: per cell, the views' work
    // doubled the paste. A window acts on a paste after the call.
    while (pos < text.size()) {
        qsizetype end = text.indexOf(lineEnd, pos);
        // A line end closing the text leaves pos at its length, so no empty row follows the last
        // line.
        qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        if (lineEnd == u'\r' && next < text.size() && text.at(next) == u'\n')
            ++next;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        const bool hasTab = line.contains(u'\t');
        int column = c0;
        bool first = true;
        // Empty parts are kept: two TABs in a row put an empty text in the cell between them.
        for (const QStringView value : line.tokenize(u'\t')) {
            // What falls past the last row or column is dropped; the grid does not grow.
            if (row < rows && column < columns) {
                if (first && continuation && hasTab)
                    grid->setCellTextQuietly(row, column, grid->cellText(row, column) + u' ' + value);
                else
                    grid->setCellTextQuietly(row, column, value.toString());
                lastRow = std::max(lastRow, row);
                lastColumn = std::max(lastColumn, column);
            }
            first = false;
            ++column;
        }
        continuation = !hasTab && !oneColumn;
        if (!continuation)
            ++row;
        pos = next;
    }
    // lastRow is still -1 when nothing was written, and then no change is announced.
    if (lastRow >= 0)
        grid->cellsChanged(firstRow, c0, lastRow, lastColumn);
}

bool TreeGridHasChecked(const QTreeWidget *grid) { return FirstNode(grid, IsChecked) != nullptr; }

int TreeGridCheckedCount(const QTreeWidget *grid) { return CountNodes(grid, IsChecked); }

int TreeGridCheckedLeafCount(const QTreeWidget *grid)
{
    return CountNodes(grid, [](const QTreeWidgetItem *n) {
        // A checked root with children is left out, a checked node deeper down counts even with
        // children: a checked root over two checked leaves gives 2, a checked childless root 1.
        return IsChecked(n) && !(n->parent() == nullptr && n->childCount() > 0);
    });
}

int TreeGridRootCount(const QTreeWidget *grid) { return grid->topLevelItemCount(); }

void SetTreeGridChecked(bool checked, QTreeWidget *grid)
{
    // Nodes without a check box receive one here; SetTreeNTChecked passes over them.
    for (QTreeWidgetItemIterator it(grid); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void ResetTreeGridFontStyles(QTreeWidget *grid)
{
    for (QTreeWidgetItemIterator it(grid); *it; ++it) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            QFont font = (*it)->font(c);
            font.setBold(false);
            font.setItalic(false);
            font.setUnderline(false);
            font.setStrikeOut(false);
            (*it)->setFont(c, font);
        }
    }
}

QTreeWidgetItem *FindTreeNodeByData(const void *data, const QTreeWidget *grid)
{
    return FirstNode(grid, [data](const QTreeWidgetItem *n) { return ItemObject(n) == data; });
}

QTreeWidgetItem *FindTreeNodeByText(const QString &text, const QTreeWidget *grid)
{
    // Exact and case-sensitive, unlike the match in RestoreExpandedTreeNTNodes.
    return FirstNode(grid, [&](const QTreeWidgetItem *n) { return n->text(0) == text; });
}

QTreeWidgetItem *FindTreeNodeByTexts(const QString &text, const QString &column1, const QString &column2,
                                     const QTreeWidget *grid)
{
    return FirstNode(grid, [&](const QTreeWidgetItem *n) {
        return n->text(0) == text && n->text(1) == column1 && n->text(2) == column2;
    });
}

void SetTreeNTChecked(QTreeWidget *tree, bool checked)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if (ShowsCheckMark(*it))
            (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

bool AllChildrenChecked(const QTreeWidgetItem *node, bool &hasPlainChild)
{
    // Reliable only when the result is true: the first unchecked child ends the loop, leaving
    // later ones unseen. A node without children gives true with the flag false.
    hasPlainChild = false;
    for (int i = 0; i < node->childCount(); ++i) {
        const QTreeWidgetItem *child = node->child(i);
        if (!ShowsCheckMark(child))
            hasPlainChild = true;
        else if (!IsChecked(child))
            return false;
    }
    return true;
}

void SaveExpandedTreeNTNodes(QStringList &list, const QTreeWidget *tree)
{
    list.clear();
    // Saves captions, not paths; restoring depends on captions being distinct in the tree.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        if ((*it)->isExpanded())
            list << (*it)->text(0);
}

void RestoreExpandedTreeNTNodes(const QStringList &list, QTreeWidget *tree)
{
    // Opens the first node with each caption, in tree order; a caption no longer found is passed
    // over.
    for (const QString &text : list) {
        if (QTreeWidgetItem *node = FirstNode(tree, [&](const QTreeWidgetItem *n) {
                return CompareTextLocale(n->text(0), text, Qt::CaseInsensitive) == 0;
            }))
            node->setExpanded(true);
    }
}

void FillComboItems(QComboBox *combo, const QStringList &texts)
{
    combo->clear();
    combo->addItems(texts);
}

void FillStringsItems(QStringList &strings, const QStringList &texts)
{
    // Emptied before texts is read, so the two must not be the same list.
    strings.clear();
    strings << texts;
}

#include "core/ui/ListRoutines.h"

#include "core/base/Collation.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"

#include <QClipboard>
#include <QCollator>
#include <QComboBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <vector>

namespace {

const void *VariantObject(const QVariant &v) { return v.canConvert<void *>() ? v.value<void *>() : nullptr; }

bool IsChecked(const QTreeWidgetItem *item) { return item->checkState(0) == Qt::Checked; }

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

QString CellText(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

void SetCellText(QTableWidget *grid, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

void EmptyHeader(QTableWidget *grid)
{
    for (int c = 0; c < grid->columnCount(); ++c) {
        if (QTableWidgetItem *h = grid->horizontalHeaderItem(c))
            h->setText(QString());
        else
            grid->setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
    }
}

// Moving items (not texts) carries each cell's object, flags and colours.
class GridMove
{
public:
    explicit GridMove(QTableWidget *grid) : m_grid(grid), m_sorting(grid->isSortingEnabled())
    {
        m_grid->setSortingEnabled(false);
        m_grid->setUpdatesEnabled(false);
    }
    ~GridMove()
    {
        m_grid->setUpdatesEnabled(true);
        m_grid->setSortingEnabled(m_sorting);
    }

    // Row order[k] moves to row k, in the columns firstColumn to lastColumn:
    // the items themselves, so that pointers to them follow their rows.
    void Apply(const std::vector<int> &order, int firstColumn, int lastColumn)
    {
        const int width = lastColumn - firstColumn + 1;
        if (order.empty() || width <= 0)
            return;
        QAbstractItemModel *model = m_grid->model();
        {
            // One change signal for the block rather than two per cell: the
            // views' work per signal outweighs the move itself.
            const QSignalBlocker quiet(model);
            std::vector<QTableWidgetItem *> taken(order.size() * size_t(width));
            for (size_t r = 0; r < order.size(); ++r)
                for (int c = 0; c < width; ++c)
                    taken[r * width + c] = m_grid->takeItem(int(r), firstColumn + c);
            for (size_t k = 0; k < order.size(); ++k)
                for (int c = 0; c < width; ++c)
                    if (QTableWidgetItem *item = taken[size_t(order[k]) * width + c])
                        m_grid->setItem(int(k), firstColumn + c, item);
        }
        Q_EMIT model->dataChanged(model->index(0, firstColumn), model->index(int(order.size()) - 1, lastColumn));
    }

private:
    QTableWidget *m_grid;
    bool m_sorting;
};

} // namespace

void SetItemObject(QTreeWidgetItem *item, const void *object)
{
    item->setData(0, Qt::UserRole, QVariant::fromValue(const_cast<void *>(object)));
}

const void *ItemObject(const QTreeWidgetItem *item) { return VariantObject(item->data(0, Qt::UserRole)); }

void SetCellObject(QTableWidget *grid, int row, int column, const void *object)
{
    if (!grid->item(row, column))
        grid->setItem(row, column, new QTableWidgetItem);
    grid->item(row, column)->setData(Qt::UserRole, QVariant::fromValue(const_cast<void *>(object)));
}

const void *CellObject(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? VariantObject(item->data(Qt::UserRole)) : nullptr;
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
    view->addTopLevelItems(items);
    view->setUpdatesEnabled(true);
}

void SetListViewChecked(QTreeWidget *view, bool checked)
{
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
    if (item->columnCount() != target->columnCount())
        return nullptr;
    auto *copy = new QTreeWidgetItem(target);
    for (int c = 0; c < item->columnCount(); ++c)
        copy->setText(c, item->text(c));
    if (ShowsCheckMark(item))
        copy->setCheckState(0, Qt::Unchecked);
    return copy;
}

void SetCheckListBoxChecked(QListWidget *box, bool checked)
{
    for (int i = 0; i < box->count(); ++i)
        box->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

int CompareCaption(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 0); }
int CompareSubItem1(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 1); }
int CompareSubItem2(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 2); }
int CompareSubItem3(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int) { return CompareColumnText(a, b, 3); }

int CompareCaptionOrder(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareColumnText(a, b, 0);
    return sortArg == 1 ? -r : r;
}

int CompareSubItem1Order(const QTreeWidgetItem *a, const QTreeWidgetItem *b, int sortArg)
{
    const int r = CompareColumnText(a, b, 1);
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
    QList<QTreeWidgetItem *> items = parent ? parent->takeChildren() : QList<QTreeWidgetItem *>();
    if (!parent)
        while (view->topLevelItemCount() > 0)
            items << view->takeTopLevelItem(0);
    std::stable_sort(items.begin(), items.end(), [&](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
        return compare(a, b, sortArg) < 0;
    });
    if (parent)
        parent->addChildren(items);
    else
        view->addTopLevelItems(items);
}

void ClearGrid(QTableWidget *grid, bool noRows)
{
    grid->clearContents();
    EmptyHeader(grid);
    grid->setRowCount(noRows ? 0 : 1);
}

void ClearHyperGrid(QTableWidget *grid, bool includeFixed)
{
    grid->clearContents();
    if (includeFixed)
        EmptyHeader(grid);
    grid->setRowCount(1);
}

bool SelectGridRowByObject(QTableWidget *grid, int column, const void *object, bool select)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (CellObject(grid, r, column) != object)
            continue;
        if (select)
            grid->setCurrentCell(r, grid->currentColumn() >= 0 ? grid->currentColumn() : column);
        return true;
    }
    return false;
}

void ScrollGridToLastRow(QTableWidget *grid)
{
    const int last = grid->rowCount() - 1;
    if (last < 0 || grid->columnCount() == 0)
        return;
    grid->setCurrentCell(last, 0, QItemSelectionModel::NoUpdate);
    grid->clearSelection();
    grid->setRangeSelected(QTableWidgetSelectionRange(last, 0, last, grid->columnCount() - 1), true);
    grid->scrollToBottom();
}

void SortGridFirstColumn(QTableWidget *grid)
{
    if (grid->columnCount() == 0)
        return;
    const QCollator &collator = FrenchCollator(Qt::CaseInsensitive);
    QStringList texts;
    texts.reserve(grid->rowCount());
    for (int r = 0; r < grid->rowCount(); ++r)
        texts << CellText(grid, r, 0);
    std::vector<int> order(static_cast<size_t>(texts.size()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return collator.compare(texts.at(a), texts.at(b)) < 0;
    });
    GridMove(grid).Apply(order, 0, 0);
}

void SortGridByColumn(QTableWidget *grid, int column)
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
        keys.push_back(collator.sortKey(CellText(grid, r, column)));
    // The full row text breaks ties, compared cell after cell: rows that tie
    // mostly differ in their first cells. Rows of equal texts keep their order.
    auto byRow = [&](int a, int b) {
        for (int c = 0; c < columns; ++c)
            if (const int r = collator.compare(CellText(grid, a, c), CellText(grid, b, c)))
                return r;
        return 0;
    };
    std::vector<int> order(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r)
        order[size_t(r)] = r;
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const int byText = keys[size_t(a)].compare(keys[size_t(b)]);
        return byText != 0 ? byText < 0 : a < b;
    });
    // Then the rows of one key among themselves: the full row is read only
    // for these, not at every comparison that meets two equal keys.
    for (auto run = order.begin(); run != order.end();) {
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
    GridMove(grid).Apply(order, 0, columns - 1);
}

void PasteClipboardIntoGrid(QTableWidget *grid) { PasteTextIntoGrid(grid, QGuiApplication::clipboard()->text()); }

void PasteTextIntoGrid(QTableWidget *grid, const QString &clipboardText)
{
    QString text = clipboardText;
    text.remove(u'"');
    int c0 = std::max(grid->currentColumn(), 0), row = std::max(grid->currentRow(), 0);
    const QList<QTableWidgetSelectionRange> ranges = grid->selectedRanges();
    if (!ranges.isEmpty()) {
        c0 = ranges.first().leftColumn();
        row = ranges.first().topRow();
        for (const QTableWidgetSelectionRange &range : ranges) {
            c0 = std::min(c0, range.leftColumn());
            row = std::min(row, range.topRow());
        }
    }
    // Lines end with CR (LF after it dropped); a text without any CR ends its
    // lines with LF alone.
    const QChar lineEnd = text.contains(u'\r') ? QChar(u'\r') : QChar(u'\n');
    // A block without TAB is one column: each of its lines is a row.
    const bool oneColumn = !text.contains(u'\t');
    bool continuation = false;
    qsizetype pos = 0;
    const int rows = grid->rowCount(), columns = grid->columnCount();
    const int firstRow = row;
    int lastRow = -1, lastColumn = -1;
    GridMove pause(grid);
    QAbstractItemModel *model = grid->model();
    // One change signal for the pasted block, as for a sort: per cell, the
    // views' work doubled the paste. A window acts on a paste after the call.
    QSignalBlocker quiet(model);
    while (pos < text.size()) {
        qsizetype end = text.indexOf(lineEnd, pos);
        qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        if (lineEnd == u'\r' && next < text.size() && text.at(next) == u'\n')
            ++next;
        const QStringView line = QStringView(text).mid(pos, end - pos);
        const bool hasTab = line.contains(u'\t');
        int column = c0;
        bool first = true;
        for (const QStringView value : line.tokenize(u'\t')) {
            if (row < rows && column < columns) {
                if (first && continuation && hasTab)
                    SetCellText(grid, row, column, CellText(grid, row, column) + u' ' + value);
                else
                    SetCellText(grid, row, column, value.toString());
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
    quiet.unblock();
    if (lastRow >= 0)
        Q_EMIT model->dataChanged(model->index(firstRow, c0), model->index(lastRow, lastColumn));
}

bool TreeGridHasChecked(const QTreeWidget *grid) { return FirstNode(grid, IsChecked) != nullptr; }

int TreeGridCheckedCount(const QTreeWidget *grid) { return CountNodes(grid, IsChecked); }

int TreeGridCheckedLeafCount(const QTreeWidget *grid)
{
    return CountNodes(grid, [](const QTreeWidgetItem *n) {
        return IsChecked(n) && !(n->parent() == nullptr && n->childCount() > 0);
    });
}

int TreeGridRootCount(const QTreeWidget *grid) { return grid->topLevelItemCount(); }

void SetTreeGridChecked(bool checked, QTreeWidget *grid)
{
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
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(tree)); *it; ++it)
        if ((*it)->isExpanded())
            list << (*it)->text(0);
}

void RestoreExpandedTreeNTNodes(const QStringList &list, QTreeWidget *tree)
{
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
    strings.clear();
    strings << texts;
}

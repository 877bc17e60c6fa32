#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TStringGrid;

// The object an item or a cell carries: a pointer in the item's Qt::UserRole
// data (column 0 for tree items).
void SetItemObject(QTreeWidgetItem *item, const void *object);
const void *ItemObject(const QTreeWidgetItem *item);
void SetCellObject(TStringGrid *grid, int row, int column, const void *object);
const void *CellObject(const TStringGrid *grid, int row, int column);

// List views: multi-column QTreeWidgets of top-level items; column 0 is the
// caption, column n the sub-item n - 1; the check mark is column 0's.
void ClearListView(QTreeWidget *view);
void FillListViewFromList(const QStringList &lines, QTreeWidget *view, QChar separator);
void SetListViewChecked(QTreeWidget *view, bool checked);
void SetSelectedListItemsChecked(QTreeWidget *view, bool checked);
bool ListViewHasChecked(const QTreeWidget *view);
int ListViewCheckedCount(const QTreeWidget *view);
QTreeWidgetItem *FindListItemByData(QTreeWidget *view, const void *data, bool select);
QTreeWidgetItem *FindListItemBySubItem(QTreeWidget *view, const QString &text);
QTreeWidgetItem *CopyListItemToListView(QTreeWidget *target, const QTreeWidgetItem *item);
void SetCheckListBoxChecked(QListWidget *box, bool checked);

// Compare functions of a custom sort: negative, zero or positive.
using ListCompare = int (*)(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareCaption(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareSubItem1(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareSubItem2(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareSubItem3(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareCaptionOrder(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareSubItem1Order(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareSubItem2Order(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareSubItem3Order(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareColumn(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareColumnNumeric(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
int CompareTreeNTText(const QTreeWidgetItem *item1, const QTreeWidgetItem *item2, int sortArg);
// Orders the children of `parent` (the top-level items when null) by
// `compare`; equal items keep their order. The view's own sorting must be off.
void CustomSortItems(QTreeWidget *view, ListCompare compare, int sortArg, QTreeWidgetItem *parent = nullptr);

// String grids, whose fixed header row is the horizontal header, so that
// data row 1 of a grid is table row 0.
void ClearGrid(TStringGrid *grid, bool noRows);
void ClearHyperGrid(TStringGrid *grid, bool includeFixed);
bool SelectGridRowByObject(TStringGrid *grid, int column, const void *object, bool select);
void ScrollGridToLastRow(TStringGrid *grid);
void SortGridFirstColumn(TStringGrid *grid);
void SortGridByColumn(TStringGrid *grid, int column);
void PasteClipboardIntoGrid(TStringGrid *grid);
// The paste of `text` as if it were the clipboard's.
void PasteTextIntoGrid(TStringGrid *grid, const QString &text);

// Tree grids: QTreeWidgets with check boxes, every node counted.
bool TreeGridHasChecked(const QTreeWidget *grid);
int TreeGridCheckedCount(const QTreeWidget *grid);
int TreeGridCheckedLeafCount(const QTreeWidget *grid);
int TreeGridRootCount(const QTreeWidget *grid);
void SetTreeGridChecked(bool checked, QTreeWidget *grid);
void ResetTreeGridFontStyles(QTreeWidget *grid);
QTreeWidgetItem *FindTreeNodeByData(const void *data, const QTreeWidget *grid);
QTreeWidgetItem *FindTreeNodeByText(const QString &text, const QTreeWidget *grid);
QTreeWidgetItem *FindTreeNodeByTexts(const QString &text, const QString &column1, const QString &column2,
                                     const QTreeWidget *grid);

// Trees whose nodes may show a check mark (a node without check state shows none).
void SetTreeNTChecked(QTreeWidget *tree, bool checked);
bool AllChildrenChecked(const QTreeWidgetItem *node, bool &hasPlainChild);
void SaveExpandedTreeNTNodes(QStringList &list, const QTreeWidget *tree);
void RestoreExpandedTreeNTNodes(const QStringList &list, QTreeWidget *tree);

void FillComboItems(QComboBox *combo, const QStringList &texts);
void FillStringsItems(QStringList &strings, const QStringList &texts);

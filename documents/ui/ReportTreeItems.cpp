/*
 * Stores report records on tree widget items and reads them back. The fields live in the item's
 * data as a QStringList, so SetReportItemField reads the list, changes the copy and writes it
 * back. The other functions give an item's depth and the tree's items in pre-order.
 */
#include "documents/ui/ReportTreeItems.h"

#include "documents/ReportFields.h"

#include <QTreeWidget>

QStringList ReportItemFields(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kRoleChampsRapport).toStringList() : QStringList();
}

void SetReportItemFields(QTreeWidgetItem *item, const QStringList &fields)
{
    if (item)
        item->setData(0, kRoleChampsRapport, fields);
}

void SetReportItemField(QTreeWidgetItem *item, const QString &name, const QString &value)
{
    if (!item)
        return;
    QStringList fields = ReportItemFields(item);
    SetReportField(fields, name, value);
    SetReportItemFields(item, fields);
}

QTreeWidgetItem *AddReportItem(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text,
                               const QStringList &fields)
{
    auto *item = new QTreeWidgetItem(QStringList{text});
    SetReportItemFields(item, fields);
    // The tree is used only when there is no parent; either way the new item then belongs to the
    // widget's tree.
    if (parent)
        parent->addChild(item);
    else
        tree->addTopLevelItem(item);
    return item;
}

int ReportItemLevel(const QTreeWidgetItem *item)
{
    int level = 0;
    // Counts the ancestors: a grandchild of a top-level item gives 2, a null item 0.
    for (const QTreeWidgetItem *p = item ? item->parent() : nullptr; p; p = p->parent())
        ++level;
    return level;
}

namespace {

void AddReportItemsPreOrder(QTreeWidgetItem *item, QList<QTreeWidgetItem *> &items)
{
    // An item precedes its children: A with A1 and A2, then B, gives A, A1, A2, B.
    items.push_back(item);
    for (int i = 0; i < item->childCount(); ++i)
        AddReportItemsPreOrder(item->child(i), items);
}

} // namespace

QList<QTreeWidgetItem *> ReportItemsPreOrder(const QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> items;
    if (tree)
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            AddReportItemsPreOrder(tree->topLevelItem(i), items);
    return items;
}

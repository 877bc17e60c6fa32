#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;

// The records of the report builders over a tree widget (TRapport,
// TRapport2, TRapportListe): each item of the tree is one record, its
// "name=value" fields kept as a QStringList in the item's data, column 0,
// role kRoleChampsRapport. Top-level items are master records, their
// children detail records, grandchildren sub-detail records. The role is
// apart from the school trees' (Qt::UserRole, kRoleImageEtat), so a school
// tree's item can carry fields as well.
constexpr int kRoleChampsRapport = Qt::UserRole + 40;

QStringList ReportItemFields(const QTreeWidgetItem *item);
void SetReportItemFields(QTreeWidgetItem *item, const QStringList &fields);
// Sets one field; an empty value removes it.
void SetReportItemField(QTreeWidgetItem *item, const QString &name, const QString &value);
// A new item with that text and those fields, last child of `parent` (or
// last top-level item when null).
QTreeWidgetItem *AddReportItem(QTreeWidget *tree, QTreeWidgetItem *parent, const QString &text,
                               const QStringList &fields = QStringList());
// The item's depth: 0 for a top-level item.
int ReportItemLevel(const QTreeWidgetItem *item);
// Every item of the tree, in pre-order.
QList<QTreeWidgetItem *> ReportItemsPreOrder(const QTreeWidget *tree);

#pragma once

#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <functional>

class TStringGrid;

// The drop-down of a column of the decision choice grids: its items are
// asked when the cell is entered, a choice is committed at once through the
// grid (so its commit handler sees it), and the cell is drawn as the grid
// draws every other.
class TComboChoixDecision : public QStyledItemDelegate
{
    Q_OBJECT

public:
    using ItemsFn = std::function<QStringList(int row)>;

    TComboChoixDecision(TStringGrid *grid, ItemsFn items, bool saisieLibre, int lignesVisibles = 10);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    TStringGrid *m_grid;
    ItemsFn m_items;
    bool m_saisieLibre;
    int m_lignesVisibles;
};

// A form or a section chosen in a row of a choice grid: a value that is not
// one of the choices is cleared, and the row's section is kept one its form
// allows (the section cell rewritten when the form changed).
bool CommitFormeSection(TStringGrid *grid, int row, int column, int colForme, int colSection, QString &texte);

/*
 * Supplies in-cell drop-downs for a string grid and keeps a row's form and section consistent. Qt
 * calls createEditor, then setEditorData to show the cell's text; picking an entry emits
 * commitData, which leads to setModelData and so to the grid's own commitCellText.
 * CommitFormeSection takes the entered text by reference, so whatever it corrects is what its
 * caller gets back.
 */
#include "reportcard/ui/ComboChoixDecision.h"

#include "core/ui/StringGrid.h"
#include "reportcard/ChoixDecision.h"

#include <QComboBox>
#include <QPainter>

TComboChoixDecision::TComboChoixDecision(TStringGrid *grid, ItemsFn items, bool saisieLibre,
                                         int lignesVisibles)
    : QStyledItemDelegate(grid), m_grid(grid), m_items(std::move(items)), m_saisieLibre(saisieLibre),
      m_lignesVisibles(lignesVisibles)
{
}

QWidget *TComboChoixDecision::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                           const QModelIndex &index) const
{
    auto *combo = new QComboBox(parent);
    combo->setEditable(m_saisieLibre);
    combo->setMaxVisibleItems(m_lignesVisibles);
    combo->addItems(m_items ? m_items(index.row()) : QStringList());
    // A choice is taken as soon as it is made, as the grid's own drop-downs do.
    connect(combo, &QComboBox::activated, this, [this, combo](int) {
        // The signals are non-const while createEditor is const, hence the cast. commitData comes
        // first because closeEditor lets the view dispose of the combo whose text is still to be
        // read.
        auto *self = const_cast<TComboChoixDecision *>(this);
        Q_EMIT self->commitData(combo);
        Q_EMIT self->closeEditor(combo);
    });
    return combo;
}

void TComboChoixDecision::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const QString texte = m_grid->cellText(index.row(), index.column());
    // A text missing from the items can be shown as typed text when the combo is editable;
    // otherwise index -1 leaves nothing selected.
    const int i = combo->findText(texte);
    if (i >= 0)
        combo->setCurrentIndex(i);
    else if (combo->isEditable())
        combo->setEditText(texte);
    else
        combo->setCurrentIndex(-1);
}

void TComboChoixDecision::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        m_grid->commitCellText(index.row(), index.column(), combo->currentText());
}

void TComboChoixDecision::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                const QModelIndex &index) const
{
    // Drawing is borrowed from the grid's default delegate, so this object must not itself be that
    // delegate, or the call would recurse.
    m_grid->itemDelegate()->paint(painter, option, index);
}

QSize TComboChoixDecision::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return m_grid->itemDelegate()->sizeHint(option, index);
}

bool CommitFormeSection(TStringGrid *grid, int row, int column, int colForme, int colSection, QString &texte)
{
    QString forme = grid->cellText(row, colForme);
    QString section = grid->cellText(row, colSection);
    if (column == colForme) {
        if (!FormesEnseignementChoix().contains(texte))
            texte.clear();
        forme = texte;
        section = SectionApresChoixForme(forme, section);
    } else if (column == colSection) {
        if (!SectionsChoix().contains(texte))
            texte.clear();
        section = texte;
    }
    section = SectionCompatible(forme, section);
    // A corrected section goes back through texte when its own cell is being committed; in the
    // other case the section cell is written directly.
    if (column == colSection)
        texte = section;
    else
        grid->setCellText(row, colSection, section);
    return true;
}

#pragma once

// What the balances windows of the fees, the meals and the childcare build
// alike: their text tool buttons, the carry-over strip, and the rows given
// to a carry-over with the grid items it takes off.

#include <QList>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QToolButton;
class QWidget;

QToolButton *BoutonOutilSoldes(const char *nom, const QString &texte, const QString &bulle, QWidget *parent);

// "panTransfert": "btnTransfert", then "btnPositif" and "btnNegatif", both
// ticked; the window adds its own buttons to `Ligne`.
struct TPanneauTransfertSoldes
{
    QFrame *Panneau = nullptr;
    QHBoxLayout *Ligne = nullptr;
    QPushButton *Transfert = nullptr;
    QToolButton *Positifs = nullptr;
    QToolButton *Negatifs = nullptr;
};
TPanneauTransfertSoldes CreePanneauTransfertSoldes(QWidget *parent);

// Every row of `grille` in grid order, its `Coche` read from the tick, with
// its item at the same place in `items`: rows are `source[data(0, role)]`.
// Whether any is ticked.
template <class TLigne>
bool LignesGrilleSoldes(QTreeWidget *grille, int role, const QList<TLigne> &source, QList<TLigne> &lignes,
                        QList<QTreeWidgetItem *> &items)
{
    bool coche = false;
    for (QTreeWidgetItemIterator it(grille); *it; ++it) {
        const int index = (*it)->data(0, role).toInt();
        if (index < 0 || index >= source.size())
            continue;
        TLigne l = source[index];
        l.Coche = (*it)->checkState(0) == Qt::Checked;
        coche = coche || l.Coche;
        lignes << l;
        items << *it;
    }
    return coche;
}

// Takes off the grid the items at the positions `retires`.
void RetireItemsSoldes(QTreeWidget *grille, const QList<QTreeWidgetItem *> &items, const QList<int> &retires);

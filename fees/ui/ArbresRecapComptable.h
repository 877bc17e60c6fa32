#pragma once

// What the accounting recap windows of the fees, the meals and the
// childcare build alike: the period pickers, the recap tree with its totals
// strip, the bank lines the user may see and the two prints offered.

#include <QStringList>

#include <memory>

class QDateEdit;
class QHBoxLayout;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TExtraits;

// "Récapitulatif du: <dtpDebut> au <dtpFin>" in a row the window completes.
struct TPeriodeRecapComptable
{
    QDateEdit *Debut = nullptr;
    QDateEdit *Fin = nullptr;
    QHBoxLayout *Ligne = nullptr;
};
TPeriodeRecapComptable CreePeriodeRecapComptable(QWidget *parent);

// "tvRecap" under the captions `colonnes`, and "tvTotaux", the totals
// strip under it that follows its column widths.
struct TArbresRecapComptable
{
    QTreeWidget *Recap = nullptr;
    QTreeWidget *Totaux = nullptr;
};
TArbresRecapComptable CreeArbresRecapComptable(QWidget *parent, const QStringList &colonnes,
                                               const QStringList &totaux);

// A row under `parent`, or at the top of `arbre`: the amounts at the right.
QTreeWidgetItem *LigneArbreRecapComptable(QTreeWidgetItem *parent, QTreeWidget *arbre,
                                          const QStringList &cellules);
// The strip's captions, the amounts at the right.
void AfficheTotauxRecapComptable(QTreeWidget *totaux, const QStringList &cellules);

// Under FLG_LIMITA the user's account's lines only.
std::unique_ptr<TExtraits> LignesBancairesRecapComptable(int anneeScolaire);

// "Récapitulatif comptable", "Récapitulatif comptable détaillé", offered
// by `fenetre`.
void OffreImpressionRecapComptable(QWidget *fenetre);

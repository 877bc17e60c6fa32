#pragma once

// The meal and childcare account windows' refresh button and their payment
// and refund menus.

class QAction;
class QMenu;
class QToolButton;
class QWidget;

// "btnRefresh", "Actualiser la liste".
QToolButton *BoutonActualiserCompte(QWidget *parent);

struct TMenusArgentCompte
{
    QMenu *Paiement = nullptr; // "popMenuPaiement"
    QAction *ModifierPaiement = nullptr;
    QAction *SupprimerPaiement = nullptr;
    QAction *TransfererPaiement = nullptr;
    QMenu *Remboursement = nullptr; // "popMenuRemboursement"
    QAction *ModifierRemboursement = nullptr;
    QAction *SupprimerRemboursement = nullptr;
};
TMenusArgentCompte CreeMenusArgentCompte(QWidget *parent);

/*
 * Builds the refresh button and the payment and refund menus shared by account windows. Nothing is
 * connected here: the caller connects the returned pointers to its own handlers.
 */
#include "fees/ui/MenusArgentCompte.h"

#include <QMenu>
#include <QStyle>
#include <QToolButton>

QToolButton *BoutonActualiserCompte(QWidget *parent)
{
    // The parent owns the button, so the caller must not delete it while the parent lives.
    auto *b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("btnRefresh"));
    b->setAutoRaise(true);
    b->setToolTip(QStringLiteral("Actualiser la liste"));
    b->setIcon(parent->style()->standardIcon(QStyle::SP_BrowserReload));
    return b;
}

TMenusArgentCompte CreeMenusArgentCompte(QWidget *parent)
{
    TMenusArgentCompte m;
    // The parent owns both menus and each menu owns its actions; the returned struct only borrows
    // them.
    m.Paiement = new QMenu(parent);
    m.Paiement->setObjectName(QStringLiteral("popMenuPaiement"));
    m.ModifierPaiement = m.Paiement->addAction(QStringLiteral("Modifier un paiement"));
    m.SupprimerPaiement = m.Paiement->addAction(QStringLiteral("Supprimer un paiement"));
    m.Paiement->addSeparator();
    m.TransfererPaiement = m.Paiement->addAction(QStringLiteral("Transférer un paiement"));
    m.Remboursement = new QMenu(parent);
    m.Remboursement->setObjectName(QStringLiteral("popMenuRemboursement"));
    m.ModifierRemboursement = m.Remboursement->addAction(QStringLiteral("Modifier un remboursement"));
    m.SupprimerRemboursement = m.Remboursement->addAction(QStringLiteral("Supprimer un remboursement"));
    return m;
}

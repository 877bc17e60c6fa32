/*
 * Builds the widgets shared by the balance windows and removes rows from their grids. The strip is
 * returned as a set of pointers whose widgets belong to the Qt parent, so callers connect the
 * signals themselves and never delete them.
 */
#include "fees/ui/PanneauSoldes.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

QToolButton *BoutonOutilSoldes(const char *nom, const QString &texte, const QString &bulle, QWidget *parent)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(bulle);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

TPanneauTransfertSoldes CreePanneauTransfertSoldes(QWidget *parent)
{
    TPanneauTransfertSoldes p;
    p.Panneau = new QFrame(parent);
    p.Panneau->setObjectName(QStringLiteral("panTransfert"));
    p.Ligne = new QHBoxLayout(p.Panneau);
    p.Ligne->setContentsMargins(0, 0, 0, 0);
    p.Transfert = new QPushButton(QStringLiteral("Transfert de solde"), p.Panneau);
    p.Transfert->setObjectName(QStringLiteral("btnTransfert"));
    p.Transfert->setToolTip(QStringLiteral("Transférer le solde vers l''année suivante"));
    p.Positifs = BoutonOutilSoldes("btnPositif", QStringLiteral("+"),
                                   QStringLiteral("Inclure les comptes en positif"), p.Panneau);
    p.Negatifs = BoutonOutilSoldes("btnNegatif", QStringLiteral("-"),
                                   QStringLiteral("Inclure les comptes en négatif"), p.Panneau);
    // Ticked before the caller can connect anything, so this initial state triggers no slot.
    for (QToolButton *b : {p.Positifs, p.Negatifs}) {
        b->setCheckable(true);
        b->setChecked(true);
    }
    p.Ligne->addWidget(p.Transfert);
    p.Ligne->addWidget(p.Positifs);
    p.Ligne->addWidget(p.Negatifs);
    return p;
}

// Positions must be ascending and without duplicates. Going backwards deletes children before
// their parent, which would otherwise free them first; a position out of range yields null and is
// harmless. Afterwards `items` still holds the deleted pointers.
void RetireItemsSoldes(QTreeWidget *grille, const QList<QTreeWidgetItem *> &items, const QList<int> &retires)
{
    const QSignalBlocker bloque(grille);
    for (auto it = retires.crbegin(); it != retires.crend(); ++it)
        delete items.value(*it);
}

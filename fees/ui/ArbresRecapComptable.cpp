/*
 * Creates the widgets under the window's `parent` and returns them in plain structs of pointers,
 * leaving their placing to the window. Rows go into the recap tree one by one, while the totals
 * are written as the header captions of a second tree that never receives rows here. Both put
 * column 0 at the left as the label and the later columns at the right. The last two functions
 * touch no tree: one picks the bank lines from the global settings, the other broadcasts the print
 * offer.
 */
#include "fees/ui/ArbresRecapComptable.h"

#include "core/GlobalRecords.h"
#include "fees/Class_Extraits.h"
#include "shell/WindowMessages.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

TPeriodeRecapComptable CreePeriodeRecapComptable(QWidget *parent)
{
    TPeriodeRecapComptable p;
    p.Debut = new QDateEdit(parent);
    p.Debut->setObjectName(QStringLiteral("dtpDebut"));
    p.Fin = new QDateEdit(parent);
    p.Fin->setObjectName(QStringLiteral("dtpFin"));
    for (QDateEdit *d : {p.Debut, p.Fin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // Built without a parent: it belongs to nobody until the window adds it to a layout, whereas
    // the pickers and labels already belong to `parent`.
    p.Ligne = new QHBoxLayout;
    p.Ligne->addWidget(new QLabel(QStringLiteral("Récapitulatif du:"), parent));
    p.Ligne->addWidget(p.Debut);
    p.Ligne->addWidget(new QLabel(QStringLiteral("au"), parent));
    p.Ligne->addWidget(p.Fin);
    return p;
}

TArbresRecapComptable CreeArbresRecapComptable(QWidget *parent, const QStringList &colonnes,
                                               const QStringList &totaux)
{
    TArbresRecapComptable a;
    a.Recap = new QTreeWidget(parent);
    a.Recap->setObjectName(QStringLiteral("tvRecap"));
    a.Recap->setColumnCount(int(colonnes.size()));
    a.Recap->setHeaderLabels(colonnes);
    a.Recap->setColumnWidth(0, 300);
    a.Recap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    a.Recap->setSelectionBehavior(QAbstractItemView::SelectRows);
    a.Totaux = new QTreeWidget(parent);
    a.Totaux->setObjectName(QStringLiteral("tvTotaux"));
    a.Totaux->setColumnCount(int(colonnes.size()));
    a.Totaux->setHeaderLabels(totaux);
    a.Totaux->setColumnWidth(0, 300);
    // Just tall enough for the header, since the totals are its captions and there are no rows to
    // show.
    a.Totaux->setFixedHeight(a.Totaux->header()->sizeHint().height() + 4);
    a.Totaux->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QTreeWidget *strip = a.Totaux;
    // Widths follow one way, from recap to strip. The first column's 300 was set before this
    // connection, hence on both trees by hand. With `strip` as context, the connection ends when
    // the strip is destroyed.
    QObject::connect(a.Recap->header(), &QHeaderView::sectionResized, strip,
                     [strip](int i, int, int taille) { strip->setColumnWidth(i, taille); });
    return a;
}

QTreeWidgetItem *LigneArbreRecapComptable(QTreeWidgetItem *parent, QTreeWidget *arbre,
                                          const QStringList &cellules)
{
    // With a parent, `arbre` is not used; either way the tree takes ownership of the row.
    auto *item = parent ? new QTreeWidgetItem(parent, cellules) : new QTreeWidgetItem(arbre, cellules);
    for (int c = 1; c < cellules.size(); ++c)
        item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

void AfficheTotauxRecapComptable(QTreeWidget *totaux, const QStringList &cellules)
{
    totaux->setHeaderLabels(cellules);
    for (int c = 1; c < totaux->columnCount(); ++c)
        totaux->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
}

// Each call builds a new collection, which the caller owns.
std::unique_ptr<TExtraits> LignesBancairesRecapComptable(int anneeScolaire)
{
    if (GlobalParams.FLG_LIMITA)
        return std::make_unique<TExtraitsByNumCompte>(anneeScolaire, CurrentUser.NumCompte);
    return std::make_unique<TExtraits>(anneeScolaire);
}

void OffreImpressionRecapComptable(QWidget *fenetre)
{
    TPrintOfferMessage offre;
    offre.Reports = {QStringLiteral("Récapitulatif comptable"),
                     QStringLiteral("Récapitulatif comptable détaillé")};
    offre.Sender = fenetre;
    SendToAllWindows(offre);
}

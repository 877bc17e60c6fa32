// The comments tree beside the grade grid: its panel's place and the
// comments chosen in the period shown.

#include "core/GlobalRecords.h"
#include "core/ui/StringGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_Commentaires.h"
#include "reportcard/RecapitulatifsBulletin.h"
#include "reportcard/ui/Frm_BulletinEleve.h"

#include <QTreeWidget>

#include <algorithm>

// Measures the visible part of the grade grid and sets the comments panel just right of it,
// stretched toward the host's right edge. Measured widths go stale when a column is resized or
// hidden, so the method has to run again after such a change.
void TFrmBulletinEleve::PlaceCommentaires()
{
    // A hidden column takes no room, its separator included.
    int colonnes = 0;
    for (int c = 0; c < grdBulletin->columnCount(); ++c)
        if (!grdBulletin->isColumnHidden(c))
            colonnes += grdBulletin->columnWidth(c) + 1;
    // The title row is the header: every model row is a data row.
    int lignes = 0;
    for (int r = 0; r < grdBulletin->rowCount(); ++r)
        if (!grdBulletin->isRowHidden(r))
            lignes += grdBulletin->rowHeight(r) + 1;

    const int vue = Vue();
    int haut = 25;
    // With visible columns of 100, 50 and 50, colonnes is 203: the periodic tab gives 203 - 25 +
    // 29 = 207, another tab 232, and the annual tab in deliberation 207 again.
    int gauche = colonnes - (vue == OngletPeriodique ? 25 : 0) + 29;
    if (ModeDeliberation) {
        haut = grdBulletin->y() + 25;
        if (vue == OngletAnnuel)
            gauche -= 25;
    }
    // Docked, the parent's width sets the limit; a window without parent uses its own. A host
    // narrower than the columns plus 30 gives width 0 instead of a negative one.
    const int hote = parentWidget() ? parentWidget()->width() : width();
    const int largeur = std::max(0, hote - colonnes - 30);
    PanCommentaire->setGeometry(gauche, haut, largeur, lignes + haut + 5);
    PanCommentaire->raise();
    PanCommentaire->show();
}

void TFrmBulletinEleve::ArbreCommentaires(TBulletinElevePeriode *periode)
{
    if (!GlobalParams.COMMENTBUL)
        return;
    // Cleared before the period is tested, so that a null period leaves an empty tree and not the
    // previous period's comments.
    DCTreeGrid1->clear();
    if (!periode)
        return;
    DCTreeGrid1->setHeaderLabel(QStringLiteral("Commentaires ") + periode->GetLibelle());
    for (const TCommentaireChoisi &choisi : CommentairesChoisis(periode)) {
        auto *noeud = new QTreeWidgetItem(DCTreeGrid1);
        for (TBulletinEleveMatiere *ligne : choisi.Lignes) {
            auto *cours = new QTreeWidgetItem(noeud);
            cours->setText(0, LibelleOfficielCours(*ligne));
            // The node keeps a bare pointer to the card's line and does not own it: the tree must
            // be rebuilt before that card is released.
            cours->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(ligne)));
        }
        // Set after the inner loop because the number is the count of children just added: three
        // subjects give "Libellé (3)".
        noeud->setText(0, choisi.Commentaire->Libelle + QStringLiteral(" (") +
                              QString::number(noeud->childCount()) + QLatin1Char(')'));
    }
}

/*
 * Fills tree grids and a combo box from a TEcole and ties each node or entry to its object, so
 * that a window can get from a selection back to the site, class or pupil. The check boxes set
 * while filling are what CocheTousNoeuds later looks for, and ComboImplantation reads back what
 * FillComboImplantations stored. The last two functions deal only with grid geometry.
 */
#include "model/school/ui/OutilsArbreGrille.h"

#include "model/school/Classe_Implantation.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"

#include <QComboBox>
#include <QPainter>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Setting a state is what makes the box appear; without it the node has no check data and
// CocheTousNoeuds passes it by.
QTreeWidgetItem *Ajoute(QTreeWidget *grille, QTreeWidgetItem *parent, const QString &texte, bool coche)
{
    QTreeWidgetItem *n = AjouteNoeud(grille, parent, texte);
    if (coche)
        n->setCheckState(0, Qt::Unchecked);
    return n;
}

} // namespace

void FillDCTreeGridSitesClasses(TEcole *ecole, QTreeWidget *grille, bool cocheClasses, bool cocheSites,
                                bool cocheEleves)
{
    grille->clear();
    // A null `codeSite` takes the classes of the whole school. With a code, a class whose
    // CodeImplantation matches no site is not shown.
    auto ajouteClasses = [&](QTreeWidgetItem *parent, const QString *codeSite) {
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *c = ecole->GetClasse(i);
            if ((codeSite && c->CodeImplantation != *codeSite) || c->TousSortis())
                continue;
            QTreeWidgetItem *nc = Ajoute(grille, parent, c->GetLibelle(), cocheClasses);
            SetNodeData(nc, c);
            for (int s = 0; s < c->NbEleves(); ++s) {
                TEleve *e = c->GetEleve(s);
                if (e->FlgSortie || e->FlgDateLibre)
                    continue;
                SetNodeData(Ajoute(grille, nc, e->GetNomPrenom(), cocheEleves), e);
            }
        }
    };
    // With one site the classes are top-level nodes, so this returns before the clean-up below,
    // which would delete classes without a listed pupil.
    if (!ecole->IsMultiImplantation()) {
        ajouteClasses(nullptr, nullptr);
        return;
    }
    for (int i = 0; i < ecole->Implantations->Count(); ++i) {
        TImplantation *site = ecole->Implantations->GetItem(i);
        QTreeWidgetItem *ns = Ajoute(grille, nullptr, site->LIBELLE_COURT, cocheSites);
        SetNodeData(ns, site);
        QFont police = ns->font(0);
        police.setBold(true);
        ns->setFont(0, police);
        ajouteClasses(ns, &site->CODE_IMPLANTATION);
    }
    // Goes backwards because each deletion shifts the later indexes down.
    for (int i = grille->topLevelItemCount() - 1; i >= 0; --i)
        if (grille->topLevelItem(i)->childCount() == 0)
            delete grille->topLevelItem(i);
}

void CocheTousNoeuds(bool coche, QTreeWidget *grille)
{
    for (QTreeWidgetItemIterator it(grille); *it; ++it)
        if ((*it)->data(0, Qt::CheckStateRole).isValid())
            (*it)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

void FillComboImplantations(TEcole *ecole, QComboBox *combo)
{
    combo->clear();
    // This entry carries no data, which ComboImplantation turns into null; site i follows at index
    // i + 1.
    combo->addItem(QStringLiteral("Toutes les implantations"));
    for (int i = 0; i < ecole->Implantations->Count(); ++i) {
        TImplantation *site = ecole->Implantations->GetItem(i);
        combo->addItem(site->LIBELLE_COURT,
                       QVariant::fromValue(TDonneeNoeud{TTypeNoeud::Implantation, site}));
    }
    combo->setCurrentIndex(0);
}

TImplantation *ComboImplantation(const QComboBox *combo, int index)
{
    const QVariant v = combo->itemData(index);
    if (!v.canConvert<TDonneeNoeud>())
        return nullptr;
    const TDonneeNoeud d = v.value<TDonneeNoeud>();
    // The type is checked before the cast, since Objet alone does not tell what it points to.
    return d.Type == TTypeNoeud::Implantation ? static_cast<TImplantation *>(d.Objet) : nullptr;
}

void DrawGridCornerTriangle(QPainter &canvas, const QRect &cellule, const QColor &couleur)
{
    // The triangle's outline and inside, row by row: a polygon would lose
    // its lowest vertex to the rasteriser's rule for pen ends.
    const int droite = cellule.x() + cellule.width(); // the first column past the cell
    const int haut = cellule.y();
    // Each row is one pixel shorter and stays against the right edge: with `droite` at 60, the
    // first covers columns 54 to 59 and the sixth only 59.
    for (int k = 0; k <= 5; ++k)
        canvas.fillRect(QRect(droite - 6 + k, haut + k, 6 - k, 1), couleur);
}

int TreeGridHeaderColumnAt(const QTreeWidget *grille, int x, int y)
{
    if (y >= 18)
        return 0;
    int debut = 0;
    for (int n = 0; n < grille->columnCount(); ++n) {
        const int fin = debut + grille->columnWidth(n);
        // With widths 100 and 60, x = 130 gives 1, while the border x = 100 and anything from 160
        // on give 0. A hidden column has width 0 and never matches.
        if (x > debut && x < fin)
            return n;
        debut = fin;
    }
    return 0;
}

/*
 * Rebuilds the staff tree in two passes: first the kinds, then the members. The first pass fills a
 * hash from kind id to root node, which the second uses to place each member, so the kinds must
 * come first. Sorting waits until the nodes exist, and the node to select is only returned.
 */
#include "shell/StaffTree.h"

#include "core/GlobalRecords.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"

#include <QHash>
#include <QScopeGuard>
#include <QTreeWidget>

namespace {

QTreeWidgetItem *AjouteGroupe(QTreeWidget *arbre, const QString &texte)
{
    QTreeWidgetItem *n = AjouteNoeud(arbre, nullptr, texte);
    QFont police = n->font(0);
    police.setBold(true);
    n->setFont(0, police);
    return n;
}

} // namespace

QTreeWidgetItem *FillStaffTree(TEcole *ecole, QTreeWidget *arbre, int personnelId, int groupeId,
                               bool afficherArchives)
{
    const bool avant = arbre->updatesEnabled();
    arbre->setUpdatesEnabled(false);
    // Restores the earlier state on every return, so a caller that had already paused updates
    // keeps them paused.
    const auto retablit = qScopeGuard([arbre, avant] { arbre->setUpdatesEnabled(avant); });
    arbre->clear();

    TPersonnelsTypes *types = ecole->GetPersonnelsTypes();
    QHash<int, QTreeWidgetItem *> groupes;
    for (int i = 0; i < types->Count(); ++i) {
        TPersonnelType *type = types->GetItem(i);
        QTreeWidgetItem *n = AjouteGroupe(arbre, type->LIBELLE);
        SetNodeData(n, type);
        groupes.insert(type->Id, n);
    }

    TPersonnels *personnels = ecole->GetPersonnels();
    QTreeWidgetItem *sansGroupe = nullptr;
    QTreeWidgetItem *membre = nullptr;
    for (int i = 0; i < personnels->Count(); ++i) {
        TPersonnel *p = personnels->GetItem(i);
        // Tested before the group lookup, so a hidden member never creates the "Sans groupe" root
        // nor becomes the node to select.
        if ((p->Archiver && !afficherArchives) || (p->AchatDirect && !GlobalParams.REPAS_EXTE))
            continue;
        // An unknown id gives null: with kinds 1 and 2, a member of type 7 goes under "Sans
        // groupe", made once and reused.
        QTreeWidgetItem *groupe = groupes.value(p->TypePersonnel);
        if (!groupe) {
            if (!sansGroupe)
                sansGroupe = AjouteGroupe(arbre, QStringLiteral("Sans groupe"));
            groupe = sansGroupe;
        }
        QTreeWidgetItem *n = AjouteNoeud(arbre, groupe, p->Nom + QLatin1Char(' ') + p->Prenom);
        SetNodeData(n, p);
        if (p->Archiver)
            SetImageEtat(n, kImagePersonnelArchive);
        if (personnelId > 0 && p->Id == personnelId)
            membre = n;
    }

    arbre->sortItems(0, Qt::AscendingOrder);
    // The members of no kind come after the kinds, whatever their order.
    if (sansGroupe)
        arbre->addTopLevelItem(arbre->takeTopLevelItem(arbre->indexOfTopLevelItem(sansGroupe)));

    if (membre) {
        // The parent is never null here, since each member was added under a group.
        membre->parent()->setExpanded(true);
        return membre;
    }
    if (groupeId > 0)
        for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
            const TPersonnelType *type = NodePersonnelType(arbre->topLevelItem(i));
            // "Sans groupe" was given no kind, hence the null test.
            if (type && type->Id == groupeId)
                return arbre->topLevelItem(i);
        }
    return nullptr;
}

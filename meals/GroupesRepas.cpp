/*
 * Manages product groups and the links that attach meal types to them, keeping the lists in memory
 * in step with the database. Each change is made in the lists first, with a note of what was
 * removed or added, then saved by one shared routine in a single transaction. If the save fails,
 * that routine uses the notes to put the lists back and throws again. Reading a group's products
 * can itself write, since links to missing products are deleted on the way.
 */
#include "meals/GroupesRepas.h"

#include "core/SaveTransaction.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"

#include <QStringList>

#include <algorithm>

const QString kSelectionneGroupe = QStringLiteral("Veuillez sélectionner un groupe de produits.");

namespace {

// Items taken out of a list by Delete, with where they were then; undone
// from the last.
struct TGrpRetire
{
    TBaseObject *item;
    qsizetype at;
};

// The lists saved together; on failure the items deleted are back in their
// lists and the new ones gone, so that the lists show what is stored.
void GrpEnregistre(const QList<TDistributor *> &listes,
                   const QList<QPair<TDistributor *, TGrpRetire>> &retires,
                   const QList<QPair<TDistributor *, TBaseObject *>> &ajoutes)
{
    // Every list is tracked before the first one is saved, so all of them belong to the same
    // transaction. The lists are saved in the order given by the caller.
    try {
        TSaveTransaction tx;
        for (TDistributor *l : listes)
            tx.Track(*l);
        for (TDistributor *l : listes)
            l->Save();
        tx.Commit();
    } catch (...) {
        // Each position was noted after the earlier removals, so only the reverse order is right.
        // Taking B then C out of A B C D notes position 1 twice; putting back C, then B, at 1
        // restores A B C D.
        for (auto it = retires.crbegin(); it != retires.crend(); ++it) {
            TDistributor *l = it->first;
            TBaseObject *item = it->second.item;
            l->Deleted.removeOne(item);
            item->State = osNoChange;
            l->Items.insert(std::min(it->second.at, l->Items.size()), item);
        }
        // The new items are destroyed here, so a caller must not use its pointers to them after an
        // exception.
        for (const auto &[l, item] : ajoutes) {
            l->Items.removeOne(item);
            delete item;
        }
        throw;
    }
}

TGrpRetire GrpRetire(TDistributor &liste, TBaseObject *item)
{
    // The position has to be read before Delete takes the item out of the list.
    const qsizetype at = liste.Items.indexOf(item);
    liste.Delete(item);
    return {item, at};
}

} // namespace

QString NombreProduits(int n)
{
    // French keeps the singular for zero: "0 Produit", "1 Produit", "2 Produits".
    return QString::number(n) + (n < 2 ? QStringLiteral(" Produit") : QStringLiteral(" Produits"));
}

QString LibelleFamille(int typeRepas)
{
    return typeRepas == kTypeRepasIndefini ? QStringLiteral("Indéfini") : TypeRepasLabel(typeRepas);
}

// Returns null for an empty label. The new group belongs to the list, so the caller must not
// delete it.
TGroupeProduit *AjouteGroupe(TGroupesProduits &groupes, const QString &libelle)
{
    if (libelle.isEmpty())
        return nullptr;
    auto *g = new TGroupeProduit;
    g->LIBELLE = libelle;
    groupes.Add(g);
    GrpEnregistre({&groupes}, {}, {{&groupes, g}});
    return g;
}

bool RenommeGroupe(TGroupesProduits &groupes, TGroupeProduit *groupe, const QString &libelle)
{
    if (!groupe || libelle.isEmpty())
        return false;
    // The shared save only undoes removals and additions, so the old label and state are kept here
    // and restored by hand on failure.
    const QString avant = groupe->LIBELLE;
    const TObjectState etat = groupe->State;
    groupe->LIBELLE = libelle;
    groupes.Add(groupe);
    try {
        GrpEnregistre({&groupes}, {}, {});
    } catch (...) {
        groupe->LIBELLE = avant;
        groupe->State = etat;
        throw;
    }
    return true;
}

// Deletes the group together with its links, which are saved before the group itself. The loop
// runs backwards because each removal shortens the list and would make a forward index skip the
// next link.
void SupprimeGroupe(TGroupesProduits &groupes, TGroupesRepas &liens, TGroupeProduit *groupe)
{
    if (!groupe || !groupes.Items.contains(groupe))
        return;
    QList<QPair<TDistributor *, TGrpRetire>> retires;
    for (int i = liens.Count() - 1; i >= 0; --i)
        if (liens.GetItem(i)->GROUPE_PRODUIT_ID == groupe->Id)
            retires.append({&liens, GrpRetire(liens, liens.GetItem(i))});
    retires.append({&groupes, GrpRetire(groupes, groupe)});
    GrpEnregistre({&liens, &groupes}, retires, {});
}

// Not a plain read: a link whose product is not found in `types` is deleted and saved. Pass the
// complete list of types, since a partial one would remove valid links.
QList<TTypeRepas *> ProduitsDuGroupe(TGroupesRepas &liens, const TTypesRepas &types, int groupeId)
{
    QList<TTypeRepas *> produits;
    // Set aside and removed after the loop, so that the indexes do not shift during the walk.
    QList<TGroupeRepas *> perimes;
    for (int i = 0; i < liens.Count(); ++i) {
        TGroupeRepas *l = liens.GetItem(i);
        if (l->GROUPE_PRODUIT_ID != groupeId)
            continue;
        if (TTypeRepas *t = types.FindById(l->REPAS_TYPE_ID))
            produits << t;
        else
            perimes << l;
    }
    if (!perimes.isEmpty()) {
        QList<QPair<TDistributor *, TGrpRetire>> retires;
        for (TGroupeRepas *l : perimes)
            retires.append({&liens, GrpRetire(liens, l)});
        GrpEnregistre({&liens}, retires, {});
    }
    return produits;
}

// The result has one list per family, indexed by TYPE_REPAS, and an empty family keeps its place.
// Obsolete products, those already in the group and those whose type is beyond the last family are
// left out.
QList<QList<TTypeRepas *>> ProduitsDisponibles(const TGroupesRepas &liens, const TTypesRepas &types,
                                               int groupeId)
{
    QList<QList<TTypeRepas *>> familles(kNombreFamilles);
    for (int i = 0; i < types.Count(); ++i) {
        TTypeRepas *t = types.GetItem(i);
        if (t->FLG_OBSOLETE || t->TYPE_REPAS >= kNombreFamilles || liens.FindByGroupeAndType(groupeId, t->Id))
            continue;
        familles[t->TYPE_REPAS] << t;
    }
    return familles;
}

// Returns the number of links created, not of products asked for: five ids of which two are
// already linked give 3. Nothing is saved when there is nothing new.
int AjouteProduits(TGroupesRepas &liens, int groupeId, const QList<int> &typeIds)
{
    QList<QPair<TDistributor *, TBaseObject *>> ajoutes;
    for (int typeId : typeIds) {
        if (liens.FindByGroupeAndType(groupeId, typeId))
            continue;
        auto *l = new TGroupeRepas;
        l->GROUPE_PRODUIT_ID = groupeId;
        l->REPAS_TYPE_ID = typeId;
        liens.Add(l);
        ajoutes.append({&liens, l});
    }
    if (!ajoutes.isEmpty())
        GrpEnregistre({&liens}, {}, ajoutes);
    return int(ajoutes.size());
}

// Ids without a link in this group are ignored and not counted. A failed save puts the removed
// links back and the exception reaches the caller.
int RetireProduits(TGroupesRepas &liens, int groupeId, const QList<int> &typeIds)
{
    QList<QPair<TDistributor *, TGrpRetire>> retires;
    for (int typeId : typeIds)
        if (TGroupeRepas *l = liens.FindByGroupeAndType(groupeId, typeId))
            retires.append({&liens, GrpRetire(liens, l)});
    if (!retires.isEmpty())
        GrpEnregistre({&liens}, retires, {});
    return int(retires.size());
}

#pragma once

// What a write changed in the lists, given back when its transaction fails:
// the transaction (core/SaveTransaction.h) restores identifiers and states
// only, and puts deleted items among the pending deletions rather than back
// in their list. Undone from the last change: values, deletions, additions.

#include "core/TBaseClasse.h"
#include "core/TransactionArgent.h"
#include "core/base/Currency.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>
#include <vector>

class TJournalListes
{
    // The values behind the references, kept aside.
    template <class... Ts> static std::tuple<Ts...> Copie(const std::tuple<Ts &...> &refs) { return refs; }
    template <class T> static T Copie(const T &valeur) { return valeur; }

public:
    // `item` was added to `liste` by the write; its owner stays the caller.
    void Ajoute(TDistributor &liste, TBaseObject *item) { m_ajouts.push_back({&liste, item, false}); }
    // `item` was added to `liste` by the write, which the list owns once it
    // commits: freed when undone.
    void AjouteDetenu(TDistributor &liste, TBaseObject *item) { m_ajouts.push_back({&liste, item, true}); }
    // Every item the list holds now and did not hold before `avant`; freed
    // when undone.
    void AjoutsDepuis(TDistributor &liste, const QList<TBaseObject *> &avant)
    {
        m_ajoutsDetenus.push_back({&liste, avant});
    }

    // Deletes `item` from `liste`, put back at its place when undone.
    void Supprime(TDistributor &liste, TBaseObject *item)
    {
        const qsizetype at = liste.Items.indexOf(item);
        if (at < 0)
            return;
        m_retraits.push_back({&liste, item, at, item->State});
        liste.Delete(item);
    }

    // The fields `champs(item)` names (a reference or std::tie) and the
    // item's state, as they are now.
    template <class T, class Champs> void Garde(T &item, Champs champs)
    {
        m_valeurs.push_back([&item, copie = Copie(champs(item)), etat = item.State, champs]() mutable {
            champs(item) = copie;
            item.State = etat;
        });
    }
    // Any other change: `remet` puts it back.
    void Remet(std::function<void()> remet) { m_valeurs.push_back(std::move(remet)); }

    void Annule() noexcept
    {
        for (auto it = m_valeurs.rbegin(); it != m_valeurs.rend(); ++it)
            (*it)();
        for (auto it = m_retraits.rbegin(); it != m_retraits.rend(); ++it) {
            it->liste->Deleted.removeOne(it->item);
            it->liste->Items.insert(std::min(it->at, it->liste->Items.size()), it->item);
            it->item->State = it->etat;
        }
        for (const Ajout &a : m_ajouts) {
            a.liste->Remove(a.item);
            if (a.detenu)
                delete a.item;
        }
        for (const auto &[liste, avant] : m_ajoutsDetenus) {
            const QList<TBaseObject *> items = liste->Items;
            for (TBaseObject *item : items)
                if (!avant.contains(item)) {
                    liste->Remove(item);
                    delete item;
                }
        }
    }

private:
    struct Ajout
    {
        TDistributor *liste;
        TBaseObject *item;
        bool detenu;
    };
    struct Retrait
    {
        TDistributor *liste;
        TBaseObject *item;
        qsizetype at;
        TObjectState etat;
    };
    std::vector<Ajout> m_ajouts;
    std::vector<std::pair<TDistributor *, QList<TBaseObject *>>> m_ajoutsDetenus;
    std::vector<Retrait> m_retraits;
    std::vector<std::function<void()>> m_valeurs;
};

// `action` in one money transaction, the money lock taken first so that
// what it reads again is what it writes over; when it throws, the lists it
// changed are given back before the exception goes on.
inline void EcritArgent(const std::function<void(TSaveTransaction &, TJournalListes &)> &action)
{
    TJournalListes journal;
    try {
        TTransactionArgent tx;
        action(tx, journal);
        tx.Commit();
    } catch (...) {
        journal.Annule();
        throw;
    }
}

// A movement's list saved, or EDistributor: a row changed or deleted on
// another workstation.
inline void EnregistreMouvement(TDistributor &liste)
{
    if (!liste.Save())
        throw EDistributor(QStringLiteral("Le mouvement n'a pas été enregistré : une ligne a été changée ou "
                                          "supprimée sur un autre poste."));
}

inline void MarqueMouvementModifie(TBaseObject &item)
{
    if (item.State == osNoChange)
        item.State = osModified;
}

// A meal or childcare amount: above 0, whole cents only (the dialogs refuse
// a third decimal).
inline bool MontantMouvementValide(Currency montant)
{
    return montant > Currency() && montant.Raw() % 100 == 0;
}

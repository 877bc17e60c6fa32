#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// The lists an operation writes, as they were before it: on failure each
// gets back its items, their order, their values and its pending deletions;
// what the operation created is freed. The save transaction gives the
// database back; this gives the memory back.
class TRetourListes
{
public:
    template <class L, class T> void Garde(L &liste)
    {
        Etat e;
        e.liste = &liste;
        e.items = liste.Items;
        e.supprimes = liste.Deleted;
        auto valeurs = std::make_shared<std::vector<std::pair<T *, T>>>();
        for (TBaseObject *o : liste.Items)
            valeurs->emplace_back(static_cast<T *>(o), *static_cast<T *>(o));
        e.remet = [valeurs, &liste] {
            for (auto &[item, valeur] : *valeurs)
                *item = valeur;
            // The pupil index follows the number of rows only.
            liste.Delete(nullptr);
        };
        m_etats.push_back(std::move(e));
    }
    // A list of another module: its items and their order only.
    void GardeMembres(TDistributor &liste) { m_etats.push_back({&liste, liste.Items, liste.Deleted, {}}); }

    void Remet() noexcept
    {
        for (auto it = m_etats.rbegin(); it != m_etats.rend(); ++it) {
            const QSet<TBaseObject *> avant(it->items.cbegin(), it->items.cend());
            const QSet<TBaseObject *> avantSupprimes(it->supprimes.cbegin(), it->supprimes.cend());
            QList<TBaseObject *> nouveaux;
            for (TBaseObject *o : it->liste->Items)
                if (!avant.contains(o) && !avantSupprimes.contains(o))
                    nouveaux << o;
            for (TBaseObject *o : it->liste->Deleted)
                if (!avant.contains(o) && !avantSupprimes.contains(o) && !nouveaux.contains(o))
                    nouveaux << o;
            it->liste->Items = it->items;
            it->liste->Deleted = it->supprimes;
            if (it->remet)
                it->remet();
            for (TBaseObject *o : nouveaux)
                m_crees.removeOne(o), delete o;
        }
        // Created and never added (or taken out again) before the failure.
        for (TBaseObject *o : m_crees)
            delete o;
        m_crees.clear();
    }
    // An item made by the operation: freed by Remet when it fails.
    template <class T> T *Cree()
    {
        T *o = new T;
        m_crees << o;
        return o;
    }
    // Once committed, the items made are their lists' own; the never saved
    // rows taken out of a list are freed.
    void Valide(const QList<TBaseObject *> &retiresNeufs)
    {
        m_crees.clear();
        for (TBaseObject *o : retiresNeufs)
            delete o;
    }

private:
    struct Etat
    {
        TDistributor *liste;
        QList<TBaseObject *> items;
        QList<TBaseObject *> supprimes;
        std::function<void()> remet;
    };
    std::vector<Etat> m_etats;
    QList<TBaseObject *> m_crees;
};

// A save that wrote nothing and said why.
struct TEnregistrementRefuse
{
};

inline void Enregistre(TDistributor &liste)
{
    if (!liste.Save())
        throw TEnregistrementRefuse{};
}

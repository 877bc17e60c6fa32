#pragma once

#include "core/TBaseClasse.h"

#include <QHash>
#include <QList>
#include <algorithm>

// The rows of a pupil from an index by ELEVE_ID, made again when the number
// of rows moved or a row no longer names the pupil it was filed under.
template <class T>
const QList<T *> &LignesDeLEleve(const QList<TBaseObject *> &items, QHash<int, QList<T *>> &index,
                                 qsizetype &taille, int eleveId)
{
    static const QList<T *> aucune;
    for (int essai = 0; essai < 2; ++essai) {
        if (taille != items.size()) {
            index.clear();
            for (TBaseObject *o : items) {
                T *r = static_cast<T *>(o);
                index[r->ELEVE_ID].append(r);
            }
            taille = items.size();
        }
        const auto it = index.constFind(eleveId);
        if (it == index.cend())
            return aucune;
        if (std::all_of(it->cbegin(), it->cend(), [eleveId](const T *r) { return r->ELEVE_ID == eleveId; }))
            return *it;
        taille = -1;
    }
    return aucune;
}

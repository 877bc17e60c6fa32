#pragma once

// The meal photo wall's rules: what a pupil's frame shows for a day and what
// a click on it writes, over the school year's meal collection.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QColor>
#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TRepasEleves;
class TTypeRepas;

// The colour of the type at that position of the wall's list: positions
// 0, 1, 2 then again.
QColor CouleurPresenceRepas(int position);

struct TStatutPresenceRepas
{
    bool Visible = false;
    QString Texte;
    QColor Couleur;
};

// The last row of the collection, in its order, of the pupil on that day
// gives the type shown. A type the list does not hold (created after the
// wall opened) is named from the catalogue, in black.
TStatutPresenceRepas StatutPresenceRepas(TEcole &ecole, const QList<TTypeRepas *> &types, int eleveId,
                                         TDateTime jour);

// What a meal of the type costs the pupil when the wall records it: the
// type's price, nothing for a boarder; with prices by tariff and REGL_TARIF 1
// the tariff of the class's first letter ("M" TARIF_1, "P" TARIF_2, else
// TARIF_3). False when the price is to be left as it is (prices by tariff
// otherwise, or a pupil without class).
bool CoutPresenceRepas(const TTypeRepas &type, TEleve &eleve, Currency &cout);

enum class TClicPresenceRepas {
    Refuse,     // the year may not be changed: the check told the user
    Ajoute,     // a meal of the first type
    Change,     // the next type
    Supprime,   // past the last type: no meal any more
    Inchange,   // a right click, or no type to give
};

// A left click cycles the pupil's meal of the day through the list and back
// to none; the first row of the day is the one changed. Every change is saved
// at once. `verifieDroit` when no teacher holds the wall.
TClicPresenceRepas ClicPresenceRepas(TEcole &ecole, TEleve &eleve, const QList<TTypeRepas *> &types,
                                     TDateTime aujourdhui, bool gauche, bool verifieDroit,
                                     const QString &codeUtilisateur);

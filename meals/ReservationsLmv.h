#pragma once

#include <QString>

class TEcole;
class TRepasEleves;
class TTypesRepas;

// What an import of the platform's reservations left aside, by reason.
// Each line counts under one reason only, the first that applies in the
// order below.
struct TBilanReservationsLmv
{
    // Lines, reservations and cancellations, whose day is outside the
    // current school year (today's) and the next one.
    int HorsAnnees = 0;
    // Lines, reservations and cancellations, of a pupil the year does not hold.
    int ElevesInconnus = 0;
    // Reservations (not cancellations) whose meal type the catalogue lacks.
    int TypesInconnus = 0;

    int Total() const { return HorsAnnees + ElevesInconnus + TypesInconnus; }
    // The end of the import's message, in French; empty when nothing was left aside.
    QString Texte() const;
};

// TEcole::ImporteReservationsRepasLmv with what it left aside: the platform's
// text applied to `repas` and saved in one transaction. A malformed line
// refuses the whole text before anything changes. A refused write leaves
// `repas` as it was before the call: the rows it added are taken out and
// freed, the rows it deleted or changed are given back as they were, so
// that its next save writes nothing of the import.
TBilanReservationsLmv ImporteReservationsLmv(TEcole &ecole, const QString &texte, TTypesRepas *types,
                                             TRepasEleves *repas);

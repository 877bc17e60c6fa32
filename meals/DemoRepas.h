#pragma once

#include "core/base/Currency.h"

#include <QList>
#include <QMap>

// The meals of the demo school: a small catalogue with its tariffs, the
// services and product groups, the first month of the year (September) of
// meals for one pupil in three and a few staff members, their payments and
// the midday presences of the hot meals. Deterministic: the same pupils and
// staff always give the same rows. The demo library cannot reach the meals
// (it stands below them), so the program adds this to the first start's
// school through AddDemoSchoolAddition (demo/SchoolFixture.h).

struct TDemoRepasResult
{
    // The catalogue.
    int repasChaudId = 0;
    int sandwichId = 0;
    int cruditesId = 0; // supplement kind 1, the default one
    int sauceId = 0;    // supplement kind 2
    int potageId = 0;
    int eauId = 0;
    int yaourtId = 0;
    QList<int> serviceIds;
    QList<int> groupeIds; // "Boissons", "Desserts"

    // Who eats: the pupils and staff members with meals, in the order given.
    QList<int> eleveIds;
    QList<int> personnelIds;
    // Pupils who paid less than they ate (for the reminder letters); the
    // others end the month in credit.
    QList<int> debiteurIds;
    // The boarder eats for free (COUT 0).
    int pensionnaireId = 0;

    int repas = 0;     // REPAS_ELEVE rows written
    int paiements = 0; // REPAS_PAIEMENT rows written
    int presences = 0; // PRESENCES_REPAS rows written
    // The record's meals page: the monthly payments (PAIEMENTS) of September
    // for the pupils who paid their month, and the legacy rows
    // (FRAIS_ELEVE_OLD) of a few pupils: a deposit and an amount owed.
    QList<int> moisPayesIds;
    QList<int> fraisAnciensIds;
    int paiementsMensuels = 0; // PAIEMENTS rows written
    int fraisAnciens = 0;      // FRAIS_ELEVE_OLD rows written

    // The balance every eater should have: payments minus meal costs.
    QMap<int, Currency> soldesEleves;
    QMap<int, Currency> soldesPersonnel;
};

// The meals page is switched on (MOD_REPAS), and the meal price
// (PRIX_REPAS), the school's account (NUM_CPT) and the meal account the
// letters name (REPA_COMPT, REPA_BIC, REPA_ECOLE and its address) are set
// when the school has none.
// Writes them for the year (the calendar year in which it begins), in the
// caller's transaction when there is one, else in one of its own. eleveIds:
// the school's pupils in a fixed order; personnelIds: staff members who may
// eat (the first three do); pensionnaireId: the boarder, 0 when none.
TDemoRepasResult BuildDemoMeals(int annee, const QList<int> &eleveIds, const QList<int> &personnelIds,
                                int pensionnaireId);

// A week of reservations still to serve from the demo's day (today when it
// lies in the year, else the first Monday of October): hot meals of one
// pupil in six from the platform (ID_LMV set), sandwiches of four pupils
// reserved by their teachers (TYPE_RESERVATION 3), the first staff member's
// meals from his account (2), and the morning absence of two of
// those pupils on the first day. Nothing is added when that week already
// holds reservations. The number of rows written.
int BuildDemoReservationsSemaine(int annee, const QList<int> &eleveIds, const QList<int> &personnelIds);

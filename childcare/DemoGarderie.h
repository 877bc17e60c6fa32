#pragma once

#include "core/base/Currency.h"

#include <QList>
#include <QMap>

// The childcare of the demo school: tariffs for every site (morning arrival
// slots, evening departure slots with a flat part and a per-half-hour part,
// Wednesday afternoon), the presences of the first three weeks of the year
// for nursery and primary pupils priced by the tariffs, their payments
// (cash and bank), one refund and one transfer to the fee account. The demo
// library stands below the childcare, so the program adds this to the first
// start's school through AddDemoSchoolAddition (demo/SchoolFixture.h).
// Deterministic: the same pupils always give the same rows.
struct TDemoGarderieResult
{
    QList<int> tarifIds;
    QList<int> eleveIds; // the pupils with presences, in the order given
    int presences = 0;   // PRESENCES rows written
    int paiements = 0;   // GARDERIE_PAIEMENT rows written, refund and transfer included
    int rembourseId = 0; // the pupil with a refund
    int transfertId = 0; // the outgoing transfer row (its pupil: eleveIds[1])
    int fraisPaiementId = 0; // its other end in FRAIS_PAIEMENT
    // Payments minus presences, per pupil.
    QMap<int, Currency> soldes;
};

// Switches the childcare on (PRJ_GARDER) and writes the rows for the year
// (the calendar year in which it begins) in the caller's transaction when
// there is one, else in one of its own. eleveIds: the school's pupils in a
// fixed order; those whose study row of the year is in a nursery ("M") or
// primary ("P") class get childcare, at most 36.
TDemoGarderieResult BuildDemoGarderie(int annee, const QList<int> &eleveIds);

// Switches a module's setting on (1) for the demo, whether the school's
// settings hold its row or not, and reloads the settings.
void ActiveModuleDemo(const char *code);

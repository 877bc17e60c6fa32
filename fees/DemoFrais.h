#pragma once

#include <QList>

// The fees of the demo school and of the fee tests: one fee of every kind,
// the pupils' rows and priced items, written through the fee collections.
// Deterministic: the same pupils always give the same rows. The demo
// library stands below the fees, so the program adds this to the first
// start's school through AddDemoSchoolAddition (demo/SchoolFixture.h); the
// fee tests and benchmarks call it on the fixture school.
struct TDemoFraisResult
{
    int annee = 0;
    // Fees of the year.
    int simpleId = 0;  // "Frais de photocopies", every pupil
    int composeId = 0; // "Voyage scolaire", composed of the two below
    int composantTransportId = 0;
    int composantLogementId = 0;
    int composeVideId = 0;          // a composed fee without components
    int pointageId = 0;             // check-in by date ("Piscine")
    int catalogueId = 0;            // catalogue ("Photos de classe")
    int impayesId = 0;              // the carry-over fee of the year
    int cautionId = 0;              // deposit ("Caution casier")
    int remboursementCautionId = 0; // its refund fee (FLG_REMBOURSEMENT, CAUTION_ID)
    int individuelId = 0;           // an individual fee of the first pupil
    int etaleId = 0;                // spread from annee - 1 over three years, in instalments
    int ancienId = 0;               // a fee of annee - 1 only (not loaded for annee)
    // Items of the adaptive fees.
    int pointageItemId = 0;
    int photoGroupeItemId = 0;
    int photoPortraitItemId = 0;
    int impayesItemId = 0;
    int categorieId = 0;

    QList<int> eleveIds;
    int lignes = 0; // FRAIS_ELEVE rows of the fees of annee or spread into it
    int items = 0;  // FRAIS_ITEM_ELEVE rows
};

// Writes them for the school year `annee` in the caller's transaction when
// there is one, else in one of its own. eleveIds: the school's pupils in a
// fixed order.
TDemoFraisResult BuildDemoFrais(int annee, const QList<int> &eleveIds);

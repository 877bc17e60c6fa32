#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

// A pupil's monthly meal payment (PAIEMENTS). MOIS is the calendar month:
// 9 to 12 of the year the school year begins, 1 to 8 of the next one. Id is
// PAIEMENT_ID.
class TPaiement : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int MOIS = 0;
    Currency MONTANT_VERSE;
};

// The monthly payments of one school year (TEcole::GetPaiements). MONTANT
// is always written 0: the amount lives in MONTANT_VERSE.
class TPaiements : public TDistributor
{
public:
    explicit TPaiements(int anneeScolaire);

    const int AnneeScolaire;

    TPaiement *GetItem(int index) const { return static_cast<TPaiement *>(Items[index]); }
    TPaiement *Add(TPaiement *paiement);

    bool Exists(int eleveId, int mois) const;
    // The first row of the pupil and month; null when none.
    TPaiement *Find(int eleveId, int mois) const;
    // Its MONTANT_VERSE; 0 when none.
    Currency MontantVerse(int eleveId, int mois) const;
    Currency TotalVerse(int eleveId) const;
    // The months whose first or last day lies between the two dates, both
    // included; a month that begins before and ends after does not count.
    Currency TotalVerseBetween(int eleveId, TDateTime du, TDateTime au) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
};

#pragma once

#include "model/student/OwnedSlot.h"

class TGarderiesPaiements;

// The childcare of one school year, created and owned by the year.
class TGarderies
{
public:
    explicit TGarderies(int anneeScolaire) : AnneeScolaire(anneeScolaire) {}

    const int AnneeScolaire;

    // The year's childcare payments, created on first use and kept; defined
    // with the childcare collections.
    TGarderiesPaiements *GetPaiements();

private:
    TOwnedSlot m_paiements;
};

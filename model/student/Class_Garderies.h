#pragma once

#include "model/student/OwnedSlot.h"

class TExtrait;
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
    // Drops the cached payments (rows changed behind them).
    void ReleasePaiements() { m_paiements.Release(); }
    // Books the bank line as a childcare payment of the pupil (not looked up)
    // and saves it; false when nothing was written: FLG_LIMITA without the
    // childcare account, no line, or a payment of the year carries it. Under
    // the money lock; a line another workstation booked since the list was
    // read is refused (RowChanged). Defined with the childcare collections.
    bool AddPaiementExtrait(int eleveId, const TExtrait *line);

private:
    TOwnedSlot m_paiements;
};

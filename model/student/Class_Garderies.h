#pragma once

#include "core/base/TDateTime.h"
#include "model/student/OwnedSlot.h"

#include <QList>
#include <QString>

class TExtrait;
class TGarderiesPaiements;
class TTypesGarderies;

// One day with childcare presences and the number of distinct pupils.
struct TPresencesJourGarderie
{
    TDateTime Date;
    int NombreEleves = 0;
};

// The childcare of one school year, created and owned by the year. Defined
// with the childcare collections (a caller links quio_childcare).
class TGarderies
{
public:
    explicit TGarderies(int anneeScolaire) : AnneeScolaire(anneeScolaire) {}

    const int AnneeScolaire;

    // The school's tariffs, created on first use and kept.
    TTypesGarderies *GetTypesGarderies();
    // The year's childcare payments, created on first use and kept.
    TGarderiesPaiements *GetPaiements();
    // Drops the cached payments (rows changed behind them).
    void ReleasePaiements() { m_paiements.Release(); }
    // Drops tariffs and payments: the next use reads them again. Windows
    // hold ids across it, never the items.
    void Release()
    {
        m_paiements.Release();
        m_tarifs.Release();
    }
    // Books the bank line as a childcare payment of the pupil (not looked up)
    // and saves it; false when nothing was written: FLG_LIMITA without the
    // childcare account, no line, or a payment of the year carries it. Under
    // the money lock; a line another workstation booked since the list was
    // read is refused (RowChanged).
    bool AddPaiementExtrait(int eleveId, const TExtrait *line);

    // Clears the list; each day of [debut, fin] (days) with afternoon
    // presences (leaving after 14 h, after 11 h on Wednesday) and the number
    // of distinct pupils, by date. A site code keeps the pupils whose study
    // row of the year is at that site; empty: every site. Answers the count.
    int CountPresencesByDay(QList<TPresencesJourGarderie> &jours, const QString &codeImplantation,
                            TDateTime debut, TDateTime fin);
    // The distinct pupils of level 1 (class code "M...", nursery) or 2
    // ("P...", primary) with a presence in [debut, fin] not on a Wednesday,
    // leaving after 14 h; a site code as above.
    int CountPupilsByLevel(int niveau, const QString &codeImplantation, TDateTime debut, TDateTime fin);

private:
    TOwnedSlot m_paiements;
    TOwnedSlot m_tarifs;
};

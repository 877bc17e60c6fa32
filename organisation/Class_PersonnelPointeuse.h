#pragma once

#include "core/TBaseClasse.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <vector>

// One clocking pair of a staff member (a row of PERSONNEL_POINTEUSSE): the
// day, the moment of clocking in and that of clocking out, each 0 while not
// clocked.
class TPersonnelPointeuse : public TBaseObject
{
public:
    int PERSONNEL_ID = 0;
    TDateTime DATE_POINTAGE; // the day, without time of day
    TDateTime TIME_DEBUT;    // full moment; 0 before clocking in
    TDateTime TIME_FIN;      // full moment; 0 while open
    int ANNEE_SCOLAIRE = 0;  // as read

    bool IsComplete() const { return !TIME_DEBUT.IsZero() && !TIME_FIN.IsZero(); }
    // Only a complete pair adds worked time: an end without a start would add
    // its whole date value.
    bool IsCounted() const { return IsComplete(); }
};

// The clocking pairs of one school year, by day. Shared by the time clock
// (which writes the pairs), the staff record window and the recap.
class TPersonnelsPointeuses : public TDistributor
{
public:
    explicit TPersonnelsPointeuses(int year);
    // Only one member's pairs of one day: what a time clock reads afresh at
    // each scan, so that two clocks and a member added meanwhile agree.
    TPersonnelsPointeuses(int year, int personnelId, TDateTime day);

    const int AnneeScolaire;

    TPersonnelPointeuse *GetItem(int index) const { return static_cast<TPersonnelPointeuse *>(Items[index]); }
    TPersonnelPointeuse *Add(TPersonnelPointeuse *record);
    bool Save() override;

    // The first open pair, in list order, of that member on exactly that
    // day; null when every pair of the day is complete (the next scan opens
    // a new one). Used by the time clock.
    TPersonnelPointeuse *FindByPersonnelAndDate(int personnelId, TDateTime date) const;
    // The worked time, in days, of the member's complete pairs whose day is
    // within [from, to]; 0 when none.
    double SumWorkedTime(int personnelId, TDateTime from, TDateTime to) const;
    // Drops the index of SumWorkedTime; for a caller that changed a pair's
    // times without adding it again.
    void InvalidateIndex() { m_indexValide = false; }

protected:
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Personnel};
    }
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;

private:
    struct Paire
    {
        double jour;
        double duree;
    };
    // Each member's complete pairs sorted by day once, so that the recap's
    // per-row sums are a binary search and a short walk, not a scan of the
    // year for every row.
    void ConstruitIndex() const;
    int m_personnelJour = 0;
    TDateTime m_jour;
    mutable QHash<int, std::vector<Paire>> m_parPersonnel;
    mutable bool m_indexValide = false;
    mutable int m_indexTaille = -1;
};

// "hh:mm:ss" of a duration in days, rounded to the second; the hours go on
// beyond 24 (a time-of-day format would show them modulo 24).
QString FormatDureeTravail(double days);

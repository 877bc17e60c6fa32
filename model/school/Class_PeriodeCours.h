#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <memory>

class TQueryInternal;

// The numbered lessons of a school day and their start times ("hh:mm").
class TPeriodeCours
{
public:
    // When the periods cannot be read the object is still made, with none.
    TPeriodeCours();
    ~TPeriodeCours();
    TPeriodeCours(const TPeriodeCours &) = delete;
    TPeriodeCours &operator=(const TPeriodeCours &) = delete;

    int Count = 0;
    QStringList Heures; // one start time per period, in period order

    // The 1-based period in progress at the time, 0 before the first one.
    int GetPeriodeCourante(TDateTime time) const;
    // The start time of the period at a 0-based index; 0 out of range.
    TDateTime GetHeureDebut(int index) const;
    // Whether a period (from 1; Count + 1 for one after the last) may start
    // at the time without leaving the periods out of order.
    bool IsHeureValide(int period, TDateTime time) const;
    // The writes check the school's settings right (EDroitRefuse) before
    // anything changes; false when the time is refused, or after telling
    // the user why the row could not be written.
    bool SetHeure(int period, TDateTime time);
    // A period after the last one, numbered Count + 1.
    bool AjoutePeriode(TDateTime time);
    // Only the last one goes: the others keep their numbers.
    bool SupprimeDernierePeriode();

private:
    int StartMinutes(int index) const;
    std::unique_ptr<TQueryInternal> m_query;
};

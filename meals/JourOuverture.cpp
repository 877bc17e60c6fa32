/*
 * Finds the days on which meals are served: one day-by-day search holds the rule, and the other
 * overload and the list of days both go through it.
 */
#include "meals/JourOuverture.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"

TDateTime NextOpeningDay(TDateTime jour, const TConges *conges, bool mercredi)
{
    TDateTime d = DateOnly(jour);
    // A year of closures at most: past it the calendar is wrong, not closed.
    for (int garde = 0; garde < 366; ++garde) {
        const int j = WeekDayOf(d); // Sunday 1 ... Saturday 7
        const bool ferme = j == 1 || j == 7 || (j == 4 && !mercredi) || (conges && conges->IsJourConge(d));
        if (!ferme)
            break;
        d = d + 1.0;
    }
    return d;
}

TDateTime NextOpeningDay(TEcole &ecole, TDateTime jour)
{
    return NextOpeningDay(jour, ecole.GetConges(), GlobalParams.REPA_MERCR);
}

QList<TDateTime> NextOpeningDays(TDateTime premier, int nombre, const TConges *conges, bool mercredi)
{
    QList<TDateTime> jours;
    TDateTime d = premier;
    // Each search starts the day after the last result, so the days rise without repeats; a count
    // of 0 or less gives an empty list.
    for (int i = 0; i < nombre; ++i) {
        d = NextOpeningDay(d, conges, mercredi);
        jours << d;
        d = d + 1.0;
    }
    return jours;
}

TDateTime NextMondayAfterNext(TDateTime aujourdhui)
{
    const TDateTime d = DateOnly(aujourdhui);
    const int j = WeekDayOf(d);
    // A Wednesday is 4: 16 - 4 = 12 days on is a Monday.
    return d + (j == 1 ? 8 : 16 - j);
}

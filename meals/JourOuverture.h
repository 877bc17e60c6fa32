#pragma once

// The one rule of the days on which meals are served and may be reserved:
// every window and device that offers a day asks here.

#include "core/base/TDateTime.h"

#include <QList>

class TConges;
class TEcole;

// `jour` without its time, moved forward past Saturdays, Sundays, the year's
// holidays and meal closures (`conges`, none when null), and Wednesdays
// unless `mercredi` (REPA_MERCR) opens them; unchanged when already open.
TDateTime NextOpeningDay(TDateTime jour, const TConges *conges, bool mercredi);
// With the school year's holidays as already read and REPA_MERCR.
TDateTime NextOpeningDay(TEcole &ecole, TDateTime jour);

// The `nombre` opening days from `premier` on, each from the day after the
// one before.
QList<TDateTime> NextOpeningDays(TDateTime premier, int nombre, const TConges *conges, bool mercredi);

// The Monday of the week after next: today + 8 days on a Sunday, else
// today + (16 - the weekday), Sunday being 1.
TDateTime NextMondayAfterNext(TDateTime aujourdhui);

#pragma once

#include <QList>

// The outings of the demo school, one in each request state (in creation,
// waiting, refused, accepted, notice printed) and an accepted one inside the
// school, with participants and pupils kept at study. Added to the first
// start's school through AddDemoSchoolAddition (demo/SchoolFixture.h).
// Deterministic: the same pupils always give the same rows.
struct TDemoActivitesResult
{
    QList<int> activiteIds; // in the order above
    int participants = 0;   // ACTIVITE_ELEVE rows without study flag
    int etudes = 0;         // with it
};

// Switches the outings on (PRJ_ACTIVI) and writes the rows for the year (the
// calendar year in which it begins) in the caller's transaction when there
// is one, else in one of its own. Organised by the first teacher, when there
// is one, else by the user ADMIN. eleveIds: the school's pupils in a fixed
// order; the first 24 are used.
TDemoActivitesResult BuildDemoActivites(int annee, const QList<int> &eleveIds);

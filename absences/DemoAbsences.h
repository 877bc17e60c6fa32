#pragma once

#include "core/base/TDateTime.h"

#include <QList>

// The absences of the demo school and of the tests' schools: over the school
// days of a range, one pupil in four gets marks of every kind (whole days,
// mornings under a medical certificate, afternoons under a parents' note,
// late arrivals with and without the late-arrival model, information notes,
// refused motives, cleared periods with their log line), one in four entries
// and exits and one in four the lunch-time marks. Deterministic: the same
// pupils and range always give the same rows. The demo library stands below
// the absences, so the program adds this to the first start's school through
// AddDemoSchoolAddition (demo/SchoolFixture.h).

struct TDemoAbsencesResult
{
    // The school's models it made (or found by code): medical "M" (type 0,
    // numbered), parents' note "E" (type 1), refused "X" (type 0, not
    // valid), outing "S" (type 2), bus "T" (type 0, the late-arrival default).
    int medicalId = 0;
    int motParentsId = 0;
    int refuseId = 0;
    int sortieId = 0;
    int retardId = 0;

    QList<int> marquesIds;  // pupils with absence rows
    QList<int> entreesIds;  // pupils with entries and exits
    QList<int> midiIds;     // pupils with lunch-time marks
    int absences = 0;       // ABSENCES rows
    int justificatifs = 0;  // JUSTIFICATIFS rows
    int supprimees = 0;     // ABSENCE_SUPPRIMEE rows
    int entreesSorties = 0; // ENTREE_SORTIE rows
    int midis = 0;          // ABSENCES_MIDI rows
};

// TOTPERIODE becomes 8 when the school has none. Writes in the caller's
// transaction when there is one, else in one of its own; identifiers are
// drawn in blocks. eleveIds: the school's pupils in a fixed order.
TDemoAbsencesResult BuildDemoAbsences(TDateTime debut, TDateTime fin, const QList<int> &eleveIds);

// The demo's month: the four weeks from the first Monday of October of the
// school year beginning in `annee`.
TDateTime DebutMoisDemoAbsences(int annee);
TDateTime FinMoisDemoAbsences(int annee);

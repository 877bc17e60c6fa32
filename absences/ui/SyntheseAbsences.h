#pragma once

#include "students/SyntheseDirection.h"

// The pupil's absence counters of the school year for the head's summary.
TSyntheseAbsences SyntheseAbsencesEleve(TEleve &eleve);
// Fills the summary's "Absences" hook.
void InstallSyntheseAbsences();

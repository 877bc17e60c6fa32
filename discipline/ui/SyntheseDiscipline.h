#pragma once

#include "students/SyntheseDirection.h"

// The pupil's discipline file of the year for the head's summary: the count
// of facts and the newest one with its sanction.
TSyntheseDiscipline SyntheseDisciplineEleve(TEleve &eleve);
// Fills the summary's "Discipline" hook.
void InstallSyntheseDiscipline();

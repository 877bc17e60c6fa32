#pragma once

// Registers the justification models (TYPE_JUSTIF, with the two fixed
// presence models), the justifications (JUSTIFICATIFS) and the midday marks
// (ABSENCES_MIDI), the closed years' registers (ARCHIVES_ABSENCES), the log
// of cleared periods (ABSENCE_SUPPRIMEE) and the day's entries and exits
// (ENTREE_SORTIE), after the school year's tables; ABSENCES itself is
// declared with the school year, whose merges move its rows.
void RegisterAbsencesSchema();

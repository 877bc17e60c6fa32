/*
 * Reads a pupil's absence counters over the school year's first and last day into one record, and
 * hands that function to the head's summary through its hook. Until InstallSyntheseAbsences runs,
 * this code leaves the hook as it was.
 */
#include "absences/ui/SyntheseAbsences.h"

#include "absences/Class_Absences.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

TSyntheseAbsences SyntheseAbsencesEleve(TEleve &eleve)
{
    // The unjustified count also raises when the pupil has no year.
    TSyntheseAbsences s;
    s.NonJustifies = eleve.CountUnjustifiedHalfDays();
    const TDateTime debut = eleve.Ecole->GetDateDebutAnnee();
    const TDateTime fin = eleve.Ecole->GetDateFinAnnee();
    TAbsences &registre = *eleve.GetAbsences();
    s.DemiJours = registre.CountHalfDaysAbsent(debut, fin);
    s.Retards = registre.CountLateArrivals(debut, fin);
    s.MotsExcuses = registre.CountHalfDaysJustifiedOfType(1, debut, fin);
    return s;
}

void InstallSyntheseAbsences()
{
    SyntheseDirectionHooks().Absences = &SyntheseAbsencesEleve;
}

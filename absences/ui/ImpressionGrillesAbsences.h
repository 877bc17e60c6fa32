#pragma once

#include "absences/ImpressionAbsences.h"

class TGrilleAbsencesForm;
class TPrintChoiceMessage;

// The print exchange of both absence grids (6026 and 6028): one offer and one
// dispatch, the grid's kind telling them apart.

// The pupil of the selected cell of the shown grid (day or week), when that
// cell lies beyond the fixed row and column; null otherwise.
TEleve *EleveImpressionGrille(const TGrilleAbsencesForm &form);
TContexteImpressionAbsences ContexteImpressionGrille(const TGrilleAbsencesForm &form);

// 6026: the offer, sent to every window; nothing in teacher mode or without
// a current pupil.
void OffreImpressionGrille(TGrilleAbsencesForm &form);

// The request as the grid reads it: the class keys, the current pupil (the
// first pupil listed, 0 for none) and the period.
struct TRequeteImpressionAbsences
{
    int ReportIndex = 0;
    QStringList ClassKeys;
    int EleveId = 0;
    TDateTime From;
    TDateTime To;
};
TRequeteImpressionAbsences LitRequeteImpression(const TPrintChoiceMessage &choix);

// 6028: runs the chosen report, then refreshes the grid and the main tree
// unless it was a register of the new module.
void ImprimeChoixGrille(TGrilleAbsencesForm &form, const TPrintChoiceMessage &choix);

#pragma once

#include <QList>

// The employability visa of the demo school: for the first three pupils
// given of the third degree's technical or vocational classes (else of any
// fifth- or sixth-year class), sheets 1 and 2 with the pupil's and the
// company's codes, the internship of the year when the pupil has one, and
// the rows of the first two teachers. Run after BuildDemoStages, through
// AddDemoSchoolAddition. Deterministic; a pupil who has sheets is left as he is.
void BuildDemoVisa(int anneeScolaire, const QList<int> &eleveIds);

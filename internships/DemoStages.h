#pragma once

#include <QList>

// The internships of the demo school: a few employers (one head office with a
// branch and a place of work), their contacts, activity sectors with their
// joint committees and the employers' links to them, and internships of the
// first secondary pupils given, one of them broken off. The demo library
// stands below the internships, so the program adds this to the first
// start's school through AddDemoSchoolAddition (demo/SchoolFixture.h).
// Written in the caller's transaction when there is one, else in one of its
// own. Deterministic.
void BuildDemoStages(int anneeScolaire, const QList<int> &eleveIds);

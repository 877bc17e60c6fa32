#pragma once

struct SchoolFixtureResult;

// Report cards for the fixture school, written as rows: two models (the
// secondary one and the primary one) with three periods each, a definition
// with its periods for every grid of the year, four class subjects per grid
// from the school's subjects, and a card per pupil whose first two periods
// are graded. Nothing is written when the report-card tables are not part of
// the schema (the evaluation module is not registered) or the year already
// has definitions. Runs in the caller's transaction.
void AddReportCards(const SchoolFixtureResult &school);

// The demo school's report cards, so that grades are entered from the first
// day: those of AddReportCards, with the period of today (the first one not
// yet ended) the only one open for the teachers and, like the periods after
// it, not graded yet; each class subject given its teacher (the class's
// titular for the first subject and every subject of the nursery and primary
// classes, the secondary subject teachers in turn for the others); and the
// teachers who teach a subject log in with their CODE_LOGIN and the demo
// administrator's password. Runs in the caller's transaction; nothing is
// written without the report-card tables or when the year already has
// definitions.
void AddDemoReportCards(const SchoolFixtureResult &school);

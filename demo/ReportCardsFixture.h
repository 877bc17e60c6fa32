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

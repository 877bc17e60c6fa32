#pragma once

// What the year's clean-ups share: the step hook the tests use to fail a
// clean-up between a copy and its deletion, and the run of a copy followed
// by the deletion of exactly the rows copied.

#include <functional>

class TQuery;

namespace NettoyageAnnee {

// Called with the step's name after each copy, before its deletion; a
// raise there must leave every table as it was. Empty by default.
void SetEtapeHookForTests(std::function<void(const char *etape)> hook);
void Etape(const char *etape);

} // namespace NettoyageAnnee

#pragma once

#include "core/base/TDateTime.h"

// The one clock of the program. Tests fix it to make "today" repeatable.
namespace Clock {
TDateTime Now();
TDateTime Today();
void SetFixed(TDateTime now);
void Reset();
} // namespace Clock

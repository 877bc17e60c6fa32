#pragma once

// The tables of the year's maintenance (closing, merging pupils, duplicate
// files), as far as those operations read and write them; their owners'
// modules declare the rest of their columns.

#include "platform/Schema.h"

#include <vector>

void AddYearMaintenanceTables(std::vector<TableDef> &tables);

#pragma once

// Registers the sanctions of the facts (SANCTION_DISCIPLINE) and the counters
// of facts and sanctions, after the school year's tables; FAIT_DISCIPLINE
// itself is declared with the school year, whose merges move its rows.
void RegisterDisciplineSchema();

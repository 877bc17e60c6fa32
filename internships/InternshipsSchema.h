#pragma once

// Registers the tables of internships, certificates and juries that are built
// so far (the diploma reference lists, the pupils' internship grades and
// certifying tests), after the school-year tables that
// point into them.
void RegisterInternshipsSchema();

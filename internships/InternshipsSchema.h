#pragma once

// Registers the tables of internships, certificates and juries that are built
// so far (the diploma reference lists), after the school-year tables that
// point into them.
void RegisterInternshipsSchema();

#pragma once

// Registers the tables of internships, certificates and juries that are built
// so far (the diploma reference lists, the pupils' internship grades,
// certifying tests and certificates, the certificate settings and the
// decision attestations catalogue), after the school-year tables that
// point into them.
void RegisterInternshipsSchema();

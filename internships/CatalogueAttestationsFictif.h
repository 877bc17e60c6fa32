#pragma once

class TDatabase;

// The official attestations catalogue is not delivered with the program. A
// small catalogue, fictitious (its labels say so), fills an empty
// ATTESTATIONS table for the demonstration school and the tests: the
// fixture school's general classes, a differentiated first year by age and
// C.E.B., older codes, a class of nine decisions and an attestation no
// longer in force after 2020. A catalogue already there is left alone.
// Returns the rows added.
int RemplitCatalogueAttestationsFictif(TDatabase &db);

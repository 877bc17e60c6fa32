#pragma once

#include "organisation/ImportReferencesWBE.h"

// The countries (with their statistics code), the Belgian communes and the
// other schools, loaded by ImportListesCsv / ImportListesCsvDossier from
// "LISTE_PAYS.csv", "LISTE_COMMUNE.csv" and "LISTE_ECOLE.csv", in the form of
// the WBE reference lists (docs/organisation.md). The official lists are not
// shipped: an administrator loads them. Rows the files do not list stay:
// pupils' studies and addresses point to them.
const TListesCsv &ListesReference();

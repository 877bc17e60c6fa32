#pragma once

#include "organisation/ImportReferencesWBE.h"

class TDatabase;

// The official evaluation tables in the form of the WBE reference lists
// (docs/organisation.md), loaded by ImportListesCsv / ImportListesCsvDossier
// (the school's settings right): the common-core grid's units
// ("TC_GRILLE_EVALUATION.csv"), the options' learning units with the general
// option "0001" and the training profiles ("LISTE_UAA.csv"), their criteria
// ("UAA_CRITERE.csv") and the official indicators ("INDICATEUR.csv"), in that
// order. Every file is checked before one transaction; a rerun changes
// nothing; rows the files do not list stay.
// The school's own units (FLG_INTERNE "1") and indicators (FLG_CUSTOM 1) are
// never overwritten: a line naming one, or giving that flag, refuses the
// import. The counters of the units, criteria and indicators are raised above
// the keys written, so that the school's next rows of its own follow them.
const TListesCsv &ListesReferentielsOfficiels();

// The official tables are not delivered with the program. A small set,
// fictitious (its labels say so), in the files' form
// (":/organisation/referentiels/<TABLE>.csv"), fills them for the
// demonstration school when all four are empty: a few common-core units of
// three subjects, the general option "0001" with its three general criteria
// of four indicators each, and two options with their profiles. Written in
// the caller's transaction; tables that hold rows already are left alone.
// Returns the rows added.
int RemplitReferentielsOfficielsFictifs(TDatabase &db);

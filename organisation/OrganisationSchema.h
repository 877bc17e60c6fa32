#pragma once

// The school organisation's two projects, each a schema module applied only
// while its PARAM switch is "1": the attribution book (PRJ_CARNET) and the
// staff project (PRJ_PERSO). Their official reference lists are delivered
// empty (but for the book's 26 frames) and loaded from the published files
// (organisation/ImportReferencesWBE.h). The network's schools and the study
// options are always present.
void RegisterOrganisationSchema();

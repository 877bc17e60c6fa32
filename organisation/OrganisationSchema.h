#pragma once

// The school organisation's two projects, each a schema module applied only
// while its PARAM switch is "1": the attribution book (PRJ_CARNET) and the
// staff project (PRJ_PERSO). Their official reference lists are delivered
// empty; the windows that read them load them.
void RegisterOrganisationSchema();

#pragma once

// The tables of the merge-field catalogue and of the user list reports:
// CODE_DOCUMENTS with its 93 codes, DOCUMENT_QUIO (built-in layouts),
// REPPORT and REPPORT_ITEM (the saved lists and their columns), with their
// counters. A module of its own, with its own version, registered from
// RegisterDocumentsSchema().
void RegisterReportListsSchema();

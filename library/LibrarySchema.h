#pragma once

// The library's tables: authors (AUTEURS), books (BIBLIOTHEQUE), copies
// (EXEMPLAIRES) and the loans' own columns of EMPRUNT_LIVRE, whose key and
// pupil the year maintenance declares; with their counters.
void RegisterLibrarySchema();

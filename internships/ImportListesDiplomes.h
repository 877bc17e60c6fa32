#pragma once

#include "organisation/ImportReferencesWBE.h"

#include <QString>
#include <QStringList>

class TDatabase;

// Loads the diploma reference lists and the decision attestations catalogue
// from ';'-separated files, one per table, named after the table
// ("LISTE_DIPLOMES_REFERENCE.csv", "LISTE_DIPLOMES_VARIANTES.csv",
// "LISTE_DIPLOMES_COMPLEMENTAIRES.csv", "ATTESTATIONS.csv"), in the form of
// the WBE reference lists (docs/organisation.md). Every file is checked
// before anything is written; then every row is written in one transaction,
// updating the row of the same key or inserting it: a rerun changes nothing,
// rows the files do not list stay.
// The WBE lists' importer does the reading and writing (ImportListesCsv).
using TImportListesDiplomesResultat = TImportWBEResultat;

// The tables the files may fill, in import order.
QStringList TablesListesDiplomes();

// Imports the files; a file whose name is no table of the list is refused.
// Needs the school's settings right (EDroitRefuse before anything is read).
TImportListesDiplomesResultat ImportListesDiplomes(TDatabase &db, const QStringList &fichiers);

// Imports every "<TABLE>.csv" of the folder (other files ignored).
TImportListesDiplomesResultat ImportListesDiplomesDossier(TDatabase &db, const QString &dossier);

#pragma once

#include <QString>
#include <QList>
#include <QStringList>
#include <QVariant>

class TDatabase;

// Loads the lists the organising body publishes (official courses, OBG
// options, frames, reference frame, functions, course-function links, the
// network's schools, study options) from ';'-separated files, one per table,
// named after the table ("PR_MATIERE.csv"). The form is told in
// docs/organisation.md. Every file is read and checked before anything is
// written; then every row is written in one transaction, updating the row of
// the same key or inserting it, so that a rerun changes nothing. Rows the
// file does not list are left alone.
struct TImportWBEResultat
{
    QString Erreur;  // French, empty on success
    QString Fichier; // the file of the refused line
    int Ligne = 0;   // the refused line, from 1; 0 when the error has none
    int Inseres = 0;
    int MisAJour = 0;

    bool Ok() const { return Erreur.isEmpty(); }
};

// The tables a published file may fill, in import order.
QStringList TablesReferencesWBE();

// Imports the files; a file whose name is no table of the list is refused.
TImportWBEResultat ImportReferencesWBE(TDatabase &db, const QStringList &fichiers);

// Imports every "<TABLE>.csv" of the folder (other files ignored); tables
// whose table the database lacks (the book not activated) are refused.
TImportWBEResultat ImportReferencesWBEDossier(TDatabase &db, const QString &dossier);

// Rows of a table that the school wrote itself, told apart by a column
// holding a value (FLG_CUSTOM 1): a line naming one by its key, or giving
// that value, refuses the import, so that no file overwrites them.
struct TLignesEcole
{
    QString Table;
    QString Colonne;
    QVariant Valeur;
};

// Other lists of the same file form: their tables in import order and their
// French messages.
struct TListesCsv
{
    QStringList Tables;
    QString Inconnu;      // %1 the file no table of the list names
    QString TableAbsente; // added after "n'est pas importé"
    QString Echec;        // %1 the database's message
    QString DossierVide;  // %1 the folder
    bool SansImages = false; // image columns are refused as unknown
    QList<TLignesEcole> LignesEcole;
    // Tables whose counter, named after the table, is raised to their highest
    // key, so that the school's next row of its own never takes a listed key.
    QStringList Compteurs;
};
// Needs the Etablissement right (EDroitRefuse before anything is read).
TImportWBEResultat ImportListesCsv(TDatabase &db, const QStringList &fichiers, const TListesCsv &listes);
TImportWBEResultat ImportListesCsvDossier(TDatabase &db, const QString &dossier, const TListesCsv &listes);
// The same files written in the caller's transaction, without asking for a
// right: the lists a new database is given. A refusal writes nothing; a
// database error is thrown.
TImportWBEResultat EcritListesCsv(TDatabase &db, const QStringList &fichiers, const TListesCsv &listes);

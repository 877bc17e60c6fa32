#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class TEmployeurs;

// What an import of the Sysfal employer file did.
struct TImportSysfalResultat
{
    int Lignes = 0; // data lines read, the header aside
    int EmployeursAjoutes = 0;
    int EmployeursMisAJour = 0;
    int ContactsAjoutes = 0;
    int ContactsMisAJour = 0;
    int LiensSecteurs = 0;
    // One French sentence per line left out, naming its number in the file.
    QStringList LignesIgnorees;
    // Set when nothing could be imported (file unreadable).
    QString Erreur;

    bool Ok() const { return Erreur.isEmpty(); }
    // The report shown to the user.
    QString Resume() const;
};

// The name Sysfal gives its employer file.
inline QString NomFichierSysfal()
{
    return QStringLiteral("EMPLOYRP.TXT");
}

// Imports the employers and their contacts of the Sysfal file `contenu`
// (Windows-1252 unless valid UTF-8), its first line a header, its fields
// separated by "|". An employer or a contact whose name is already held, case
// and surrounding blanks ignored, is updated. A line with fewer than 33
// fields, a number of employees that is no integer, or no employer name is
// left out and reported. Then every employer is linked to the sectors whose
// joint committees hold its own. Everything is written in one transaction;
// needs the right to change the internships' data (EDroitRefuse before
// anything changes). A database error raises EDistributor, nothing written.
TImportSysfalResultat ImportSysfal(TEmployeurs &employeurs, const QByteArray &contenu);
TImportSysfalResultat ImportSysfalFichier(TEmployeurs &employeurs, const QString &chemin);

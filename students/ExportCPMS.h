#pragma once

#include <QDate>
#include <QList>
#include <QString>

class QIODevice;
class TClasse;
class TEcole;
class TEleve;

// The semicolon file the health centre (centre PMS) reads: the pupils and
// their responsables' contacts, one line each, opened in a spreadsheet.

// The seventeen headings, exactly as the centre's sheet expects them.
extern const QString EnteteCpms;

// What writing a file gave: the pupils' lines, and the characters the
// Windows-1252 code page cannot hold, each written as "?".
struct TResultatCpms
{
    int Lignes = 0;
    int Remplaces = 0;
};

// The pupils who have not left: of the whole year in class order, or of the
// given classes in the given order.
QList<TEleve *> ElevesCpmsEcole(const TEcole &ecole);
QList<TEleve *> ElevesCpmsClasses(const QList<TClasse *> &classes);

// One field: a text formula (the value shown as text, leading zeros kept)
// or a plain value, quoted when it holds ";", a double quote, CR or LF; a
// plain value starting with "=", "+", "-" or "@" becomes a text formula so
// that no spreadsheet evaluates it.
QString ChampCpms(const QString &valeur, bool formuleTexte);

// Windows-1252 bytes of a text; a character the code page lacks becomes "?"
// and is added to `remplaces`.
QByteArray EncodeCpms(const QString &texte, int &remplaces);

// Writes the heading and one line per pupil, in list order, to `flux`
// (CR LF, Windows-1252, no byte-order mark). Addresses are read from the
// database in a few queries. Throws Exception when the stream refuses bytes.
TResultatCpms EcritFichierCpms(const QList<TEleve *> &eleves, QIODevice &flux);

// "Ecole 1234 - Exportation CPMS du 5-9-2024".
QString NomFichierCpms(const QString &fase, const QDate &jour);

// Writes the file at `chemin` atomically (a failed export leaves an earlier
// file as it was) and shows the error box on failure, the count of replaced
// characters when there are any. False when nothing was written.
bool EnregistreFichierCpms(const QString &chemin, const QList<TEleve *> &eleves, TResultatCpms *resultat = nullptr);

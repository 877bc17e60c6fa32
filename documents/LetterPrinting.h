#pragma once

#include "documents/LetterTemplates.h"

#include <QString>
#include <QStringList>
#include <vector>

class TClasse;
class TDatabase;
class TEleve;
class TMemTable;
class TPagePrinter;

// The letters composed on the page printer: pupil letters (irregular pupils'
// absences, PMS, youth counsellor) from the pupils' rows of RECAP_ELEVES,
// and the letters of document rows (the discipline letters) from a dataset
// of the fields of ChampsRapport(). Both clear LetterFieldValues() first.

// RECAP_ELEVES: one row a pupil (ELEVE_ID, NOM, PRENOM, SEXE_TYPE,
// NAISSANCE_DATE, CLASSE, GRILLE_CODE, ADRESSE, NUMERO, CODE_POSTAL, LOCALITE,
// TEL_DOMICILE, NOM_RESP, PRENOM_RESP, NUM_BOITE, CODE_POSTAL2, CODE_PAYS).
// The schema has no views: this select stands for it wherever it is read.
// The study row is the pupil's latest year's, the open one first; both
// postcodes are the address's CODE_POSTAL2; a pupil without address or
// study row is still listed.
QString RecapElevesSelect();

// The pupils of the next pupil letters (the letters' query): the pupil of
// that identifier, or every pupil for 0, read now and kept until the next
// selection. Sorted by name and first name in the French collation.
void SelectLetterPupils(int pupilId);
void SelectLetterPupils(TDatabase &db, int pupilId);
const std::vector<TLetterPupilRow> &LetterPupils();

// The school's identity as the program keeps it after the login
// (GlobalParams: the name, the address with its number, the postcode, the
// locality) and the street number alone (NUM_ECOLE of the settings).
struct TSchoolLetterIdentity
{
    QString nom;
    QString adresse;
    QString numero;
    QString codePostal;
    QString localite;
};
TSchoolLetterIdentity SchoolLetterIdentity();
// Fields 25 to 29.
void SetSchoolLetterFields(TLetterFieldValues &values, const TSchoolLetterIdentity &school);
// Field 12 (the class's label) and 30 to 35 (its site's); a class without a
// known site leaves 30 to 35 as they are.
void SetClassLetterFields(TLetterFieldValues &values, const TClasse *classe);

// A printed letter to write into a pupil's document log. The pupil is
// named by identifier and year: the log is written after the print, when
// the year shown may be another one.
struct TLetterLogEntry
{
    int eleveId = 0;
    int anneeScolaire = 0;
    QString name; // the template's DESCRIPTION

    bool operator==(const TLetterLogEntry &) const = default;
};

// Composes, on a document of its own, for each pupil of LetterPupils() the
// letters codes[0..lastIndex] (empty codes skipped; a base code of 9
// characters or fewer takes the pupil's "MA" or "MI"; "LTRABS_CAJ" skipped
// for a pupil of age unless printAdultCaj). A pupil's second letter starts a
// new page. A missing template is a warning and prints nothing. `pupil`
// gives the class and site fields; paramText fills #PARAM#. Returns the
// letters printed, in order, for the document log.
std::vector<TLetterLogEntry> PrintLetter(TPagePrinter &printer, const QStringList &codes, int lastIndex,
                                         const QString &paramText, TEleve &pupil, bool printAdultCaj);

// Writes each entry into its pupil's log (a letter of today, no model): the
// pupil object of the program's year when it is that year's, so that its
// cached log is dropped, else a row for the identifier and year.
void WriteLetterLog(const std::vector<TLetterLogEntry> &entries);

// Composes the template `code` (used as it is) once for each group of rows:
// consecutive rows with the same ParamUser (0 when not a number) give one
// letter, filled from the group's first row; every row with printEveryRow.
// The first row always starts a group. Fields 1 to 29 come from the row's
// fields of the same names. A letter after another, or after what the job
// held when continueJob, starts a new page. The document must be begun
// (TFrmApercu::BeginPrintJob); a missing template is a warning and prints
// nothing.
void PrintUserDocument(TPagePrinter &printer, const QString &code, const TMemTable &rows, bool continueJob,
                       bool printEveryRow);

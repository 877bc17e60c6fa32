#pragma once

#include "core/base/TDateTime.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <vector>

class TEcole;
class TEleve;

// State images of a review row.
inline constexpr int kEtatScanAucun = -1;
inline constexpr int kEtatScanFait = 5;
inline constexpr int kEtatScanRefuse = 8;

// One decoded scan as the review list shows it.
struct TLigneScan
{
    QString Date;      // caption: the user's short date
    QString Type;      // "Présence", "Retard injustifié", ...
    QString Heure;     // "Midi", "Repas", a period number or "hh:mm"
    QString Matricule; // the third field as read
    QString Nom;       // display name or "ELEVE INCONNU !"
    QString Classe;    // class label or " "
    QString Remarque;
    TDateTime Jour;    // the scan's day; 0 when it could not be read
    TEleve *Eleve = nullptr; // not owned
    int Etat = kEtatScanAucun;
};

inline const QString kEleveInconnuScan = QStringLiteral("ELEVE INCONNU !");
inline const QString kAvertissementMatriculesInconnus =
    QStringLiteral("Un ou plusieurs matricules d'élèves inconnus ont été détectés !\r\n"
                   "Vous pouvez malgré tout valider les autres élèves dans Quio");

// The pupil of a scanned code: the exact matricule first, then without
// regard to case (a card reader typing under Caps Lock).
TEleve *ChercheEleveScan(TEcole *ecole, const QString &code);

// What one reading already looked up: the pupils by code, the dates by text.
struct TCacheLectureScans
{
    QHash<QString, TLigneScan> eleves;
    QHash<QString, QPair<TDateTime, QString>> dates;
};

// A scan's day the reader takes: a day of the displayed school year, or of
// the year before or after it (a terminal emptied late, a clock set ahead);
// anything further is a device's wrong clock or a damaged line.
bool DateScanPlausible(int anneeScolaire, TDateTime jour);
// The refusal of a day outside those three years, naming them and the date.
QString MessageDateScanHorsAnnees(int anneeScolaire, const QString &date);

// Decodes one line into a row; false when the line gives none (fewer than
// four fields, or a cancelled scan "-1"). A date, time or code that cannot be
// read, or a day outside DateScanPlausible, gives a refused row (state 8, no
// pupil, day 0) with the reason in Remarque.
bool DecodeLigneScan(TEcole *ecole, const QString &ligne, TLigneScan &row, TCacheLectureScans *cache = nullptr);

// Reads a scan file into `rows` (cleared first unless appending); `inconnu`
// is set when a code matched no student. A refused row's Remarque begins with
// "Ligne n : ". False when the file cannot be read.
bool LoadScanFile(TEcole *ecole, const QString &fichier, std::vector<TLigneScan> &rows, bool append,
                  bool &inconnu);

// The unidentified-code warning, once until `dejaAverti` is cleared by the
// next download.
void AvertitMatriculesInconnus(bool inconnu, bool &dejaAverti);

// Up to three leading characters that are not digits (a byte-order mark).
QString RetireDebutNonNumerique(const QString &texte);
// Rewrites a fetched file as the reader wants it: the first line without its
// leading non-digits, bare line feeds turned into CR LF, no byte-order mark.
// False (file unchanged) when it cannot be read or written.
bool NettoieFichierScan(const QString &fichier);

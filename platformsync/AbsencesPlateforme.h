#pragma once

// The absence register and the platform: the entries changed since the last
// absence synchronisation go out (in one file, or a day at a time), and the
// presences the teachers take on the platform come back into the registers.

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class TDatabase;
class TEcole;
class TEleve;
class TFichierPlateforme;
class TFrmSynchronisationAutomatique;
class TPresencesRecues;

// One row of an absence file: a live entry (statut 1) or a cleared one
// (statut 9).
struct TLigneAbsencePlateforme
{
    int EleveId = 0;
    TDateTime DateAbs;
    int Periode = 0;
    int Valide = 0;      // the justification model's VALIDE; 0 without one
    int TypeJustif = -1; // the model's TYPE_JUSTIF; -1 without justification
    int TypeAbsence = 0; // 0 present, 1 absent, 2 late; 0 for a cleared entry
    TDateTime DateModif;
    int Statut = 1;
    bool Lmv = false; // made from the platform's presences
};

// The (element, value) pairs "type_absence" and "flg_justifie" a row carries,
// in order; one rule for every absence file. `avecLmv`: a row made from the
// platform's presences also says it is a justified presence.
QList<std::pair<const char *, int>> TypeEtJustification(const TLigneAbsencePlateforme &ligne, bool avecLmv);
// The whole <data> record.
void EcritAbsencePlateforme(TFichierPlateforme &fichier, const TLigneAbsencePlateforme &ligne, bool avecLmv);

// The justification models whose entries stay at school (JUS_EX_LMV, a list
// of integers separated by commas); 18 and 19 when empty; nullopt when an
// item is not a number.
std::optional<QList<int>> ModelesExclusPlateforme(const QString &parametre);

// Which rows a file reads.
struct TSelectionAbsences
{
    // DATE_MODIF from `Depuis` up to `Jusque`, both included (none: no
    // bound; a NULL DATE_MODIF is only read without `Depuis`).
    std::optional<TDateTime> Depuis;
    std::optional<TDateTime> Jusque;
    // DATE_ABS within [DebutAbs, FinAbs); FinAbs none: no bound.
    TDateTime DebutAbs;
    std::optional<TDateTime> FinAbs;
    QList<int> Exclus{18, 19};
    // The entries made from the platform's presences, whatever their model.
    bool AvecLmv = true;
};
// The rows in order of pupil, date and period, every value bound.
std::vector<TLigneAbsencePlateforme> LitAbsencesPlateforme(TDatabase &db, const TSelectionAbsences &selection);

// The records of a selection into `fichier`, the progress following them
// (pupils' names from `ecole` when given); the number written.
int EcritAbsencesPlateforme(TFrmSynchronisationAutomatique &moteur, TFichierPlateforme &fichier,
                            const TSelectionAbsences &selection, TEcole *ecole = nullptr);

// 15 August of the displayed year, from which the year's entries are sent.
TDateTime DebutAbsencesPlateforme(int annee);

// Entries of the year still without DATE_MODIF, and their repair: each week
// from 15 August to 15 July takes SYNCH_ABS plus one second.
bool HasAbsencesSansDateModif(TFrmSynchronisationAutomatique &moteur);
void CompleteDatesModifAbsences(TFrmSynchronisationAutomatique &moteur);

// The entries changed since SYNCH_ABS in one file; SYNCH_ABS takes the
// server's time of the start once the platform took it.
// `ecole`: the pupils' names the progress shows (none: no names).
bool EnvoieAbsences(TFrmSynchronisationAutomatique &moteur, TEcole *ecole = nullptr);
// The same a day at a time up to the last whole day; false when no day was
// sent or any day was refused (the days accepted before it keep their date).
bool EnvoieAbsencesParJour(TFrmSynchronisationAutomatique &moteur, TEcole *ecole = nullptr);

// A presences file is refused from this size on, before any entry is touched.
inline constexpr qint64 kTaillePresencesMax = 3395801;
inline const QString kMessagePresencesTropNombreuses = QStringLiteral(
    "Le nombre de présences à intégrer est supérieur à 31.000 heures de présences.\r\nCe nombre élevé de "
    "présences doit être traité par le support Quio.");

// Downloads the teachers' presences and applies them; one result line a
// record "date|période|professeur|classe|élève|relevé|statut".
// `etat`: the engine's received-status state (one is made for the call when
// null). A file too large is refused through the engine's judge (751, its
// message shown to an interactive user), "nok" sent, nothing touched.
bool RecoitPresences(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, QStringList &resultats,
                     TPresencesRecues *etat = nullptr);
// Applies a presences file (the work folder's presences.xml when `fichier` is
// empty), then archives it. `garde`: the caller's pupil, whose registers stay
// loaded. Raises Exception, no register touched and the file left in place,
// on a file that cannot be read or a day that is not a date (naming the
// record); a pupil's refused write gives his line the status "3" and the
// file goes on.
void IntegrePresences(TFrmSynchronisationAutomatique &moteur, TEcole &ecole, const QString &fichier,
                      QStringList &resultats, TEleve *garde = nullptr, TPresencesRecues *etat = nullptr);

// The labels of a result line's status.
QString LibelleStatutPresence(const QString &statut);

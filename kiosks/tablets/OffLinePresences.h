#pragma once

// The presences a teacher takes on a computer that left the network: the
// file "presences.qio" (ELEVEID, DATE, PERIODE, TYPEABSENCE), the period
// settings the main window leaves in the workstation values, and the import
// of the file into the absence registers once the network is back.

#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TEcole;
class TFileTable;

inline const QString kPresencesFichier = QStringLiteral("presences.qio");
inline const QString kReglageNbPeriodes = QStringLiteral("QUIO_NB_PERIODES");
inline const QString kReglagePeriode = QStringLiteral("QUIO_PERIODE_"); // + 1, 2 ...
inline const QString kReglageHorsLigne = QStringLiteral("QUIO_OFFLINE");
inline const QString kReglageCodeUser = QStringLiteral("QUIO_CODE_USER");

// The presence codes as the file keeps them.
inline constexpr int kPresenceAucune = 0;
inline constexpr int kPresencePresent = 1;
inline constexpr int kPresenceAbsent = 2;
inline constexpr int kPresenceRetard = 3;

// More periods than a day can hold means a damaged value, not a school.
inline constexpr int kPeriodesMax = 20;

// The file or the settings cannot be read: the French message names the
// file (or the value) and the record.
class EPresencesHorsLigne : public Exception
{
public:
    using Exception::Exception;
};

// The folder of the presence tablet's files (the tablets' folder, owner-only).
QString DossierPresenceTablette();
// Its school file and its presences file.
QString FichierEcolePresenceTablette();
QString FichierPresencesTablette();

// The four fields in their order.
void AjouteChampsPresences(TFileTable &table);

// The band a code shows: its text ("Présent", "Absent", "Retard") and
// colour; empty text for 0.
QString TextePresence(int code);
QColor CouleurPresence(int code);

class TOffLinePresence
{
public:
    TOffLinePresence(int eleveId, int code, int periode, TDateTime date);

    int ELEVEID = 0;
    TDateTime DATE; // the day, no time
    int PERIODE = 0;
    int Code = kPresenceAucune;

    // 0 -> 1 -> 2 -> 3 -> 0; the new code.
    int NextCode();
};

class TOffLineAllPresences
{
public:
    // No file read: an empty list (tests, a window before its start).
    TOffLineAllPresences();
    // Creates the file empty when it does not exist, then reads it in file
    // order. Raises EPresencesHorsLigne for a torn or foreign file, or one
    // whose record holds a value out of range (code, period, no date): the
    // file is left as it is, for the next run.
    explicit TOffLineAllPresences(const QString &fichier);

    int Count() const { return static_cast<int>(m_presences.size()); }
    TOffLinePresence *Get(int index) const { return m_presences.at(index).get(); }
    // Null when the pupil has none for that period and day.
    TOffLinePresence *Find(int eleveId, int periode, TDateTime date) const;
    // The held presence of the same pupil, period and day takes the code;
    // otherwise a copy is added. Returns the held one.
    TOffLinePresence *SetPresence(const TOffLinePresence &presence);
    // The whole list, codes 0 included, written atomically (the old file or
    // the new one, never half of it). Raises EInOutError.
    void SaveToFile(const QString &fichier) const;

private:
    std::vector<std::unique_ptr<TOffLinePresence>> m_presences;
};

// ---- periods
// The period settings of the workstation, read at the tablet's start.
struct TReglagesPeriodes
{
    int annee = 0;         // "QUIO_ANNEE"
    QStringList heures;    // "hh:mm", period order
};
// Raises EPresencesHorsLigne naming the value for a number of periods out of
// 0..kPeriodesMax, a start time that is no "hh:mm" time, or times out of
// order.
TReglagesPeriodes LitReglagesPeriodes();
// The main window's values before it goes offline: "QUIO_NB_PERIODES" and
// "QUIO_PERIODE_n" (the old ones past the count removed). False when the
// workstation's key cannot be written.
bool EcritReglagesPeriodes(const QStringList &heures);

// The period the time is in: the last whose start is not after the time
// cut to the minute; 0 before the first or without period.
int QuellePeriode(const QStringList &heures, TDateTime moment);
// "1re heure", "2e heure" ...; "Aucune période" for 0.
QString LibellePeriodeTablette(int periode);

// ---- going back to the network
struct TImportPresences
{
    int enregistres = 0; // presences written into the registers
    int ignores = 0;     // code 0, or already so in the register
    // Records the year does not know (pupil unknown or left, period out of
    // the day): "Élève 123 le 07/10/2024, 2e heure : ..." lines.
    QStringList rejets;
};

// Writes the file's presences into the registers of `ecole` (present with
// the default justification model as the desk scanning does, absent, late),
// all in one transaction, as `codeUser`; then deletes the file. A missing
// file imports nothing. A file that cannot be read, or a refused write,
// raises with nothing written and the file kept. Rights: those of
// `TAbsences::AddAbsence` (change, Absences).
TImportPresences ImportePresencesHorsLigne(TEcole *ecole, const QString &fichier, const QString &codeUser);

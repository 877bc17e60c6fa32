#pragma once

// The teachers' presences recorded on the platform: fetched, integrated into
// the absence registers and listed. The platform's synchronisation lives in a
// later layer; it fills this hook, and until then the window says the
// download is not available.

#include <QString>
#include <QStringList>
#include <functional>

class TEcole;

// Progress of a download: position, maximum, first text, second text.
using TProgressionPresencesProf = std::function<void(int, int, const QString &, const QString &)>;

struct TPresencesProfHook
{
    // Asks the platform, integrates, confirms; fills one line per presence
    // "date|période|professeur|classe|élève|relevé|statut" (statut "1" a
    // known pupil, "3" one the year does not know). False on a failure.
    std::function<bool(TEcole *, const TProgressionPresencesProf &, QStringList &)> Telecharge;
    // The same from a presences XML file the user chose.
    std::function<bool(TEcole *, const QString &fichier, const TProgressionPresencesProf &, QStringList &)>
        IntegreFichier;
};

// Filled by the program once the platform's synchronisation is there; tests
// put a fake. An empty member is a feature not available.
void SetPresencesProfHook(TPresencesProfHook hook);
const TPresencesProfHook &PresencesProfHook();

inline const QString kMessagePresencesProfIndisponible = QStringLiteral(
    "Le téléchargement des présences des professeurs n'est pas encore disponible dans cette version de QUIO.");
inline const QString kMessagePresencesProfErreur =
    QStringLiteral("Une erreur s'est produite pendant le traitement des présences");
inline const QString kAucunePresenceEncodee = QStringLiteral("Aucune présence encodée");

// The statuses of a result line.
inline const QString kStatutPresenceConnu = QStringLiteral("1");
inline const QString kStatutPresenceInconnu = QStringLiteral("3");

// A result line cut at "|": seven fields, missing ones empty, extra ones
// dropped (the list shows seven columns); a leading byte-order mark and the
// blanks and line ends around each field are dropped.
QStringList ChampsPresenceProf(const QString &ligne);

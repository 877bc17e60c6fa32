/*
 * Holds the kiosk's switch from the database to its files. A refused database step or a start
 * without the database leads to GoOffline, which turns the cache and the settings over and records
 * the moment of the loss. Nothing here switches back.
 */
#include "kiosks/HorsConnexion.h"

#include "core/base/Clock.h"
#include "core/base/TextRoutines.h"
#include "core/base/TraceLogs.h"
#include "kiosks/CacheBorne.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"
#include "platform/DbError.h"

const QString kLibelleHorsConnexion = QStringLiteral("Vous êtes en mode hors connexion");
const QString kMessageAucuneInformation = QStringLiteral("Aucune informations avec lesquels travailler.");

TConnexionBorne::TConnexionBorne(TCacheBorne &cache, KioskIni &ini, TJournalBorne &journal)
    : m_cache(cache), m_ini(ini), m_journal(journal)
{
}

bool TConnexionBorne::StartOffline(QString &message)
{
    message.clear();
    m_cache.SetHorsConnexion(true);
    // The cache is already offline when its files are looked for; a refused start puts it back.
    if (!m_cache.OfflineFilesPresent()) {
        m_cache.SetHorsConnexion(false);
        message = kMessageAucuneInformation;
        return false;
    }
    GoOffline(QStringLiteral("base de données injoignable au démarrage"));
    return true;
}

void TConnexionBorne::GoOffline(const QString &cause)
{
    if (m_offline)
        return;
    m_offline = true;
    m_cache.SetHorsConnexion(true);
    m_ini.Offline = true;
    try {
        WriteTraceLog(QStringLiteral("Borne hors connexion : ") + ReplaceLineBreaks(cause));
    } catch (const Exception &) {
        // The label tells it already.
    }
    QString erreur;
    // A loss file that cannot be written does not undo the switch: the error is kept for
    // StatusLine.
    if (!m_journal.WriteConnectionLossFile(Clock::Now(), erreur))
        m_erreur = erreur;
}

bool TConnexionBorne::Online(const std::function<void()> &step)
{
    if (m_offline)
        return false;
    // Only EDatabaseError means a lost connection; other exceptions reach the caller and leave the
    // mode as it was.
    try {
        step();
        return true;
    } catch (const EDatabaseError &e) {
        GoOffline(e.Message());
        return false;
    }
}

QString TConnexionBorne::StatusLine() const
{
    if (!m_offline)
        return m_erreur;
    return m_erreur.isEmpty() ? kLibelleHorsConnexion : kLibelleHorsConnexion + CRLF + m_erreur;
}

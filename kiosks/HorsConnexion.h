#pragma once

#include <QString>
#include <functional>

class KioskIni;
class TCacheBorne;
class TJournalBorne;

// "Vous êtes en mode hors connexion": the kiosk's label while offline.
extern const QString kLibelleHorsConnexion;
// "Aucune informations avec lesquels travailler.": an offline start without
// the cache files.
extern const QString kMessageAucuneInformation;

// Whether the kiosk works with the database or from its files. It goes
// offline at a start without the database or at the first failed database
// step, and stays so until the next start, which replays the movements.
// Every kiosk caller of the database goes through Online(), so that one
// routine makes the switch.
class TConnexionBorne
{
public:
    TConnexionBorne(TCacheBorne &cache, KioskIni &ini, TJournalBorne &journal);

    bool Offline() const { return m_offline; }

    // The start found no database: offline when the cache files are all
    // there (true), else the start is refused (false, `message` says why).
    bool StartOffline(QString &message);
    // Switches to the cache: the settings take the code and options from the
    // file, the loss moment is kept in the loss file (its first loss only).
    // `cause` goes to the trace log. Already offline: nothing more.
    void GoOffline(const QString &cause);
    // Runs a step that needs the database. Offline, or when the step raises
    // a database error (then GoOffline), it answers false and the caller
    // goes on from its files.
    bool Online(const std::function<void()> &step);

    // The line the kiosk shows: the offline label, and a journal failure
    // that the switch met.
    QString StatusLine() const;

private:
    TCacheBorne &m_cache;
    KioskIni &m_ini;
    TJournalBorne &m_journal;
    bool m_offline = false;
    QString m_erreur;
};

#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <functional>

class QLibrary;
class TEcole;
class TEleve;
class TRepasEleve;
class TRepasEleves;

// The window a platform exchange works for: what it imports, which pupils it
// may send for and how it words its status texts.
enum class TPolitiqueLmv {
    CompteRepas,           // the pupil meal account: one pupil, his level against REPAS_LMV
    CommandeRepas,         // the orders overview: every pupil of a day
    ReservationProfesseur, // the staff reservations: every pupil of a day, RESCLA_SEC opens mode 2
    BorneCommande,         // the ordering terminal: one pupil, his level against REPAS_LMV; no
                           // check of its own (FixeVerdictInternet), every outcome told
};

// The platform's meal reservations kept in step with REPAS_ELEVE, for one
// window. Built when the window opens (it loads the communication library
// when the window's mode asks for it) and destroyed when it closes (status
// text cleared, library unloaded).
//
// Beyond the platform's plain contract:
// - a reservation stays flagged FLG_FAIL_LMV and its pupil queued until the
//   platform accepted it, whether the send was refused, found the platform
//   offline or found no library or export; the re-send clears the flag of an
//   accepted row only, and drops a pupil from the queue once nothing of his
//   is left to send;
// - a deletion the platform did not take waits in REPAS_LMV_SUPPRESSION, is
//   sent again with the queue, and the import leaves it deleted meanwhile;
// - an offline verdict holds for 60 seconds: the calls of that minute are
//   queued without waiting for the network;
// - a missing library or export calls nothing and says so in the status bar;
// - on the ordering terminal a row's supplements (TYPE_SUPPLEMENT_1 to _10)
//   go with it, each as a reservation of its own type on the row's day, sent
//   and deleted alike; a supplement's deletion not taken waits as any other.
class TEchangeRepasLmv
{
public:
    using TEnvoiStatut = std::function<void(const QString &)>;

    // `statut` shows a text in the main window's status bar (message 6061);
    // the year holds the queue and the pupils.
    TEchangeRepasLmv(TPolitiqueLmv politique, TEcole *ecole, TEnvoiStatut statut);
    ~TEchangeRepasLmv();
    TEchangeRepasLmv(const TEchangeRepasLmv &) = delete;
    TEchangeRepasLmv &operator=(const TEchangeRepasLmv &) = delete;

    TPolitiqueLmv Politique() const { return m_politique; }
    // Whether this window loads the library under the current settings.
    static bool ChargeBibliotheque(TPolitiqueLmv politique);
    bool BibliothequeChargee() const { return m_bibliotheque != nullptr; }

    // The gates of the import and of send, delete and balance; `eleve` is
    // looked at by the pupil account only.
    bool PorteImport(const TEleve *eleve) const;
    bool PorteEnvoi(const TEleve *eleve) const;

    // The platform's reservations into `repas`: the pupil's from today for
    // the pupil account, every pupil's of `jour` for the other windows.
    // Status text of the outcome, queue sent again when online. Bad platform
    // text or a refused write leaves the collection as it was and says so.
    void ImportOnlineReservations(TEleve *eleve, TDateTime jour, TRepasEleves *repas);
    // Every flagged reservation of every queued pupil, then the pending
    // deletions.
    void ResendQueuedReservations();
    void SendStatusText(const QString &texte);
    // `repas` is the window's collection that holds (or receives) the row:
    // a row whose flag changes is saved through it; with null the row's flag
    // is set or cleared and the caller writes it.
    void SendReservation(TRepasEleve *ligne, TRepasEleves *repas);
    void DeleteOnlineReservation(const TRepasEleve &ligne);
    void SendMealBalance(TEleve *eleve);
    // The terminal's asynchronous check: offline starts the 60-second
    // verdict, online ends it. The terminal's policy never checks by itself.
    void FixeVerdictInternet(bool enLigne);

    // The balance as the platform reads it: "-3.5", "12".
    static QString TexteSoldeLmv(double solde);
    // The pupil's member type on the platform: 15 nursery or primary, 4 otherwise.
    static int TypeMembreLmv(const TEleve &eleve);
    // The time of the first failed import since the last success; zero when none.
    TDateTime PremierEchecImport() const { return m_premierEchec; }

private:
    enum class TConnexion { EnLigne, HorsLigne, Absente };
    // Connectivity with the 60-second memory of an offline verdict.
    TConnexion Verifie();
    // The export is there to be called; otherwise the status text says so.
    bool ExportPresent(const char *nomExport);
    void MetEnFile(int eleveId);
    void MarqueEchec(TRepasEleve *ligne, TRepasEleves *repas);
    void RetienSuppression(const TRepasEleve &ligne, int typeId);
    // The terminal's outcome of one type of a row; other windows say nothing.
    void Raconte(const QString &quoi, const TRepasEleve &ligne, int typeId);
    void Renvoie(TRepasEleves *fenetre);
    void RenvoieSuppressions();
    bool EnvoieLigne(const TRepasEleve &ligne);

    TPolitiqueLmv m_politique;
    TEcole *m_ecole;
    TEnvoiStatut m_statut;
    QLibrary *m_bibliotheque = nullptr;
    TDateTime m_premierEchec;
    TDateTime m_horsLigneDepuis;
    bool m_horsLigne = false;
};

#pragma once

#include "core/base/TDateTime.h"
#include "kiosks/terminal/ReglesTerminal.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TConges;
class TEcole;
class TEchangeRepasLmv;
class TEleve;
class TJournalActions;
class TRepasEleve;
class TRepasEleves;

// ---- The order count under "Voir mes commandes".

// The days of the person's reservations in `repas`: the pupil's rows
// (ELEVE_ID) or the staff member's (PERSONNEL_ID), FLG_RESERVATION set; a
// meal a kiosk recorded is no order.
QList<TDateTime> DatesReservees(const TRepasEleves &repas, const TPersonneTerminal &personne);
// The sentence under "Voir mes commandes": the distinct days with an order
// among the next opening days the count looks at (ReglesTerminal).
QString OrderCountSentence(const TRepasEleves &repas, const TPersonneTerminal &personne,
                           const TReglesTerminal &regles, TDateTime aujourdhui, const TConges *conges);

// ---- The asynchronous internet check.

// LMVCheckInternetTCP run off the screen's thread with a short time-out: a
// scan reads the last verdict and never waits for the network. A probe that
// has not answered within the time-out counts as offline; its late answer
// is dropped. One check at a time.
class TVerificationInternet : public QObject
{
    Q_OBJECT
public:
    using TSonde = std::function<bool()>;
    static constexpr int kDelaiParDefautMs = 3000;

    // The probe is LMVCheckInternetTCP of the communication library, which
    // this object loads for itself; no library or no export, no probe.
    explicit TVerificationInternet(int delaiMs = kDelaiParDefautMs, QObject *parent = nullptr);
    // Tests: any probe, run on a worker thread.
    TVerificationInternet(TSonde sonde, int delaiMs, QObject *parent = nullptr);
    ~TVerificationInternet() override;

    bool SondePresente() const { return static_cast<bool>(m_sonde); }
    // Starts a check and returns at once; false when one is still running
    // or there is nothing to call.
    bool Lance();
    bool EnCours() const { return m_enCours; }
    // The last verdict; none before the first one.
    std::optional<bool> DernierVerdict() const { return m_verdict; }
    // The verdict a scan goes by: online until a check said otherwise.
    bool EnLigne() const { return m_verdict.value_or(true); }

Q_SIGNALS:
    void Verdict(bool enLigne);

private:
    void Conclut(quint64 numero, bool enLigne);

    struct TEtat;
    std::shared_ptr<TEtat> m_etat;
    TSonde m_sonde;
    int m_delaiMs;
    bool m_enCours = false;
    quint64 m_numero = 0;
    std::optional<bool> m_verdict;
};

// ---- The platform's side of the terminal.

// The terminal's exchange with the platform (TPolitiqueLmv::BorneCommande):
// one pupil's reservations at identification, sends and deletions for
// pupils only and within REPAS_LMV's scope, every outcome written to the
// action log and the trace log rather than to a status bar.
class TPlateformeTerminal
{
public:
    // `journal` may be null (no action log); the year holds the queue.
    TPlateformeTerminal(TEcole *ecole, TJournalActions *journal);
    ~TPlateformeTerminal();
    TPlateformeTerminal(const TPlateformeTerminal &) = delete;
    TPlateformeTerminal &operator=(const TPlateformeTerminal &) = delete;

    TEchangeRepasLmv &Echange() { return *m_echange; }
    // The pupil is within REPAS_LMV's scope (never a staff member).
    bool Concerne(const TEleve *eleve) const;

    // At identification, right after the person's rows are loaded: the
    // pupil's reservations from today merged into `repas`, the queue of
    // failed sends tried again first.
    void ImportPlatformReservations(TEleve *eleve, TRepasEleves *repas);
    // A confirmed order's row: its meal type, then each supplement slot in
    // order, same day. A refusal or an offline verdict flags the row and
    // queues the pupil (saved through `repas`).
    void PostPlatformReservation(TRepasEleve *ligne, TRepasEleves *repas);
    // Every row a cancellation removes, each with its supplements; what the
    // platform does not take waits in REPAS_LMV_SUPPRESSION.
    void DeletePlatformReservations(const QList<const TRepasEleve *> &lignes);
    // The failed sends and deletions of every queued pupil.
    void ResendQueued();
    // The asynchronous check's answer: offline spares the calls a wait.
    void SetInternetVerdict(bool enLigne);

    // The outcome texts so far, in order (also in the logs).
    const QStringList &Textes() const { return m_textes; }

private:
    void Statut(const QString &texte);

    TJournalActions *m_journal;
    QStringList m_textes;
    std::unique_ptr<TEchangeRepasLmv> m_echange;
};

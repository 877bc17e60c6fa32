#pragma once

#include "model/evaluation/Class_EvaluationsPVE.h"
#include "platform/TDatabase.h"

#include <QObject>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

// The company pathway's upload of the indicators and their attribution to
// the platform, run on a worker thread with its own database connection and
// its own engine. It reads a copy of the lists taken on the user's thread and
// never touches the window nor the school year. The window and the job share
// only the two atomic flags (and the outcome, read once finished).
class TThreadSynchro : public QThread
{
public:
    struct TParametres
    {
        bool Synchronise = false;         // PRJ_BULPVE is "2"
        bool IndicateursModifies = false; // LMV_INDICA
        TInstantanePVE Instantane;
        TConnectionProfile Profil;
        QString Utilisateur;
    };

    explicit TThreadSynchro(TParametres parametres);
    ~TThreadSynchro() override;

    // Written by the window: the job does nothing when it starts after this.
    std::atomic_bool Annule{false};
    // Written by the job once Execute has ended, whatever it did.
    std::atomic_bool Termine{false};
    // Both upload steps succeeded and LMV_INDICA was written "0".
    std::atomic_bool Reussi{false};
    // The job ran the engine (it had something to send).
    std::atomic_bool Envoye{false};

    void Execute();

protected:
    void run() override;

private:
    TParametres m_parametres;
    // Made on the user's thread, opened, used and closed on the worker's.
    std::unique_ptr<TDatabase> m_connexion;
};

// LMV_INDICA written on the given connection, with the statement the data
// module uses.
void EcritIndicateursModifies(TDatabase &db, bool modifies);

// One upload at a time, at most one more waiting: an attribution made while a
// job runs asks for one more upload, which starts when the job ends, with a
// copy taken then.
class TFileSynchroPVE : public QObject
{
public:
    // `instantane` copies the lists on the user's thread when a job starts.
    explicit TFileSynchroPVE(std::function<TInstantanePVE()> instantane, QObject *parent = nullptr);
    ~TFileSynchroPVE() override;

    enum class TDemande { Demarre, EnAttente, SansMoteur };
    // Starts a job, or queues one while a job runs. With indicators to send
    // and no engine installed no job starts: LMV_INDICA stays "1" for the
    // next upload and the caller tells the user.
    TDemande Demande();
    // A job runs or waits.
    bool Occupe() const { return m_job != nullptr || m_enAttente; }
    bool EnAttente() const { return m_enAttente; }
    TThreadSynchro *JobCourant() const { return m_job.get(); }
    // The running job marked cancelled and the waiting one dropped.
    void Annule();
    // Returns once no job runs nor waits (the waiting one runs first).
    void Attend();
    // Jobs started so far.
    int NbJobs() const { return m_nbJobs; }

private:
    void Demarre();
    void Fin();

    std::function<TInstantanePVE()> m_instantane;
    std::unique_ptr<TThreadSynchro> m_job;
    bool m_enAttente = false;
    int m_nbJobs = 0;
};

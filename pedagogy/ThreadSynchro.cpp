/*
 * Uploads indicators and their attribution on a worker thread, one job at a time. Demande runs on
 * the owner's thread and leads to Demarre, which copies settings and lists into a new
 * TThreadSynchro; its run calls Execute, which sends through the engine and writes LMV_INDICA. The
 * queued finished signal, or Attend directly, then leads to Fin, which reads Reussi, drops the job
 * and starts the waiting request. Apart from the atomic flags, the queue's state belongs to the
 * owner's thread and has no lock.
 */
#include "pedagogy/ThreadSynchro.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "model/school/SynchronisationPlateforme.h"
#include "pedagogy/ParcoursEntreprise.h"
#include "platform/TQuery.h"

#include <QScopeGuard>

TThreadSynchro::TThreadSynchro(TParametres parametres)
    : m_parametres(std::move(parametres)),
      m_connexion(std::make_unique<TDatabase>(QStringLiteral("synchro-pve")))
{
    m_connexion->SetProfile(m_parametres.Profil);
    m_connexion->SetLoginUser(m_parametres.Utilisateur);
}

TThreadSynchro::~TThreadSynchro()
{
    // Execute uses the members, so they must outlive it; Qt also aborts when a running QThread is
    // destroyed.
    wait();
}

void TThreadSynchro::run()
{
    try {
        Execute();
    } catch (...) {
        // The engine logs platform failures itself; LMV_INDICA stays "1" so
        // the next upload sends the indicators again.
    }
    Termine = true;
}

void TThreadSynchro::Execute()
{
    if (Annule)
        return;
    if (!m_parametres.Synchronise || !m_parametres.IndicateursModifies)
        return;
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (!moteur)
        return;
    Envoye = true;
    // Set before Open so that the connection is closed even when Open or an upload step throws.
    const auto ferme = qScopeGuard([this] { m_connexion->Close(); });
    m_connexion->Open();
    const bool indicateurs = moteur->EnvoieIndicateurs(m_parametres.Instantane, *m_connexion);
    // Sent even when the indicators failed: the platform takes what it can.
    const bool grille = moteur->EnvoieEvaluationsPVEOBG(m_parametres.Instantane, *m_connexion);
    // Destroyed here because ferme, declared later, would otherwise close the connection before
    // the engine goes.
    moteur.reset();
    if (indicateurs && grille) {
        EcritIndicateursModifies(*m_connexion, false);
        Reussi = true;
    }
}

void EcritIndicateursModifies(TDatabase &db, bool modifies)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :sValeur WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sValeur"))
        .SetAsString(modifies ? QStringLiteral("1") : QStringLiteral("0"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("LMV_INDICA"));
    q.ExecSQL();
}

TFileSynchroPVE::TFileSynchroPVE(std::function<TInstantanePVE()> instantane, QObject *parent)
    : QObject(parent), m_instantane(std::move(instantane))
{
}

TFileSynchroPVE::~TFileSynchroPVE()
{
    Annule();
    if (m_job)
        m_job->wait();
}

TFileSynchroPVE::TDemande TFileSynchroPVE::Demande()
{
    if (GlobalParams.PRJ_BULPVE && GlobalParams.LMV_INDICA && !SynchronisationPlateformeInstallee())
        return TDemande::SansMoteur;
    // A flag, not a count: three requests during one job give a single further upload.
    if (m_job) {
        m_enAttente = true;
        return TDemande::EnAttente;
    }
    Demarre();
    return TDemande::Demarre;
}

void TFileSynchroPVE::Demarre()
{
    TThreadSynchro::TParametres p;
    p.Synchronise = GlobalParams.PRJ_BULPVE;
    p.IndicateursModifies = GlobalParams.LMV_INDICA;
    // The same conditions as in Execute, so no lists are copied for a job that will return at
    // once.
    if (p.Synchronise && p.IndicateursModifies && m_instantane)
        p.Instantane = m_instantane();
    if (DataModule1 && DataModule1->DBItm) {
        p.Profil = DataModule1->DBItm->Profile();
        p.Utilisateur = DataModule1->DBItm->LoginUser();
    }
    m_job = std::make_unique<TThreadSynchro>(std::move(p));
    // If Attend ends job 1 and Fin starts job 2, the late notification of job 1 carries 1 against
    // m_nbJobs 2 and is ignored.
    const int numero = ++m_nbJobs;
    // Told on this object's thread; a job already ended by Attend is gone.
    connect(
        m_job.get(), &QThread::finished, this,
        [this, numero] {
            if (m_job && m_nbJobs == numero)
                Fin();
        },
        Qt::QueuedConnection);
    m_job->Annule = false;
    m_job->start();
}

void TFileSynchroPVE::Fin()
{
    if (!m_job)
        return;
    // The finished signal is emitted shortly before the thread has really ended.
    m_job->wait();
    const bool reussi = m_job->Reussi;
    m_job.reset();
    if (reussi) {
        if (m_enAttente)
            // An attribution made during the upload: the worker's "0" must not
            // hide it from the next one.
            ParcoursEntreprise::MarqueIndicateursModifies();
        else
            GlobalParams.LMV_INDICA = false;
    }
    if (m_enAttente) {
        m_enAttente = false;
        Demarre();
    }
}

// Execute tests the flag once, at its start, so an upload already under way runs to its end.
void TFileSynchroPVE::Annule()
{
    m_enAttente = false;
    if (m_job)
        m_job->Annule = true;
}

void TFileSynchroPVE::Attend()
{
    // Fin may start the waiting job, hence a loop.
    while (m_job) {
        m_job->wait();
        Fin();
    }
}

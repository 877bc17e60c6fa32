#pragma once

// A platform engine for the company pathway's upload: each job's first step
// waits until the test releases the engine; it counts the jobs running
// together and records what each step was given.

#include "model/evaluation/Class_EvaluationsPVE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "platform/TDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

class FauxMoteurPVE
{
public:
    explicit FauxMoteurPVE(bool bloque = false) : m_bloque(bloque)
    {
        InstallSynchronisationPlateforme([this] { return std::make_unique<Moteur>(*this); });
    }
    ~FauxMoteurPVE()
    {
        Libere();
        InstallSynchronisationPlateforme({});
    }
    FauxMoteurPVE(const FauxMoteurPVE &) = delete;
    FauxMoteurPVE &operator=(const FauxMoteurPVE &) = delete;

    void Libere()
    {
        std::lock_guard<std::mutex> verrou(m_mutex);
        m_bloque = false;
        m_cv.notify_all();
    }
    // Waits (without the event loop) until `n` jobs have entered the engine.
    bool AttendEntrees(int n)
    {
        std::unique_lock<std::mutex> verrou(m_mutex);
        return m_cv.wait_for(verrou, std::chrono::seconds(10), [&] { return Entrees >= n; });
    }

    // Read by the test after the jobs ended, or under the engine's pace.
    bool ReussitIndicateurs = true;
    bool ReussitGrille = true;
    // The grid step's answers in order, before ReussitGrille.
    QList<bool> ReponsesGrille;
    int Entrees = 0;
    int Grilles = 0;
    int Actifs = 0;
    int MaxActifs = 0;
    bool HorsFilPrincipal = true;
    bool ConnexionOuverte = true;
    QList<int> IndicateursRecus; // size of each copy
    QList<int> GrillesRecues;

private:
    class Moteur : public TSynchronisationPlateforme
    {
    public:
        explicit Moteur(FauxMoteurPVE &f) : m_f(f) {}
        void InitParam(TEcole *, int) override {}
        int VerifiePlateforme(QString &message) override
        {
            message.clear();
            return 0;
        }
        bool RecupereNouvellesCotes() override { return false; }
        int GetAnneeScolairePlateforme() override { return 0; }
        bool EnvoieParents(const TParent *, bool) override { return false; }
        bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return false; }
        bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
        {
            return false;
        }

        bool EnvoieIndicateurs(const TInstantanePVE &instantane, TDatabase &connexion) override
        {
            std::unique_lock<std::mutex> verrou(m_f.m_mutex);
            ++m_f.Entrees;
            ++m_f.Actifs;
            m_f.MaxActifs = std::max(m_f.MaxActifs, m_f.Actifs);
            m_f.IndicateursRecus << int(instantane.Indicateurs.size());
            if (QThread::currentThread() == QCoreApplication::instance()->thread())
                m_f.HorsFilPrincipal = false;
            if (!connexion.Connected())
                m_f.ConnexionOuverte = false;
            m_f.m_cv.notify_all();
            m_f.m_cv.wait_for(verrou, std::chrono::seconds(10), [this] { return !m_f.m_bloque; });
            return m_f.ReussitIndicateurs;
        }
        bool EnvoieEvaluationsPVEOBG(const TInstantanePVE &instantane, TDatabase &) override
        {
            std::lock_guard<std::mutex> verrou(m_f.m_mutex);
            ++m_f.Grilles;
            m_f.GrillesRecues << int(instantane.Grille.size());
            --m_f.Actifs;
            return m_f.ReponsesGrille.isEmpty() ? m_f.ReussitGrille : m_f.ReponsesGrille.takeFirst();
        }

    private:
        FauxMoteurPVE &m_f;
    };

    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bloque;
};

// Runs the event loop until `fini` holds (at most ten seconds).
inline bool AttendPVE(const std::function<bool()> &fini)
{
    QElapsedTimer t;
    t.start();
    while (!fini() && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return fini();
}

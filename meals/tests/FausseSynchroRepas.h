#pragma once

// A platform engine for the meal type list: it counts the lists it is sent,
// remembers the school year it was given and refuses on demand. Installed by
// its constructor, removed by its destructor.

#include "model/school/SynchronisationPlateforme.h"

#include <memory>

class FausseSynchroRepas
{
public:
    FausseSynchroRepas()
    {
        InstallSynchronisationPlateforme([this] { return std::make_unique<Moteur>(*this); });
    }
    ~FausseSynchroRepas() { InstallSynchronisationPlateforme({}); }
    FausseSynchroRepas(const FausseSynchroRepas &) = delete;
    FausseSynchroRepas &operator=(const FausseSynchroRepas &) = delete;

    bool refuse = false;
    int envois = 0; // lists the engine was asked to send, taken or not
    TEcole *ecole = nullptr;
    int mode = -1;

private:
    class Moteur : public TSynchronisationPlateforme
    {
    public:
        explicit Moteur(FausseSynchroRepas &f) : m_f(f) {}
        void InitParam(TEcole *ecole, int mode) override
        {
            m_f.ecole = ecole;
            m_f.mode = mode;
        }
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
        bool EnvoieTypesRepas() override
        {
            ++m_f.envois;
            return !m_f.refuse;
        }

    private:
        FausseSynchroRepas &m_f;
    };
};

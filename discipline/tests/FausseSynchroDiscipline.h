/*
 * Stands in for the school platform in discipline tests: while an instance lives, the code under
 * test gets engines that write their calls to a shared list and answer according to a flag. A test
 * sets the flag, runs the save, then reads the list.
 */
#pragma once

// A platform that records the validations it is sent and refuses on demand.
// Installed by its constructor, removed by its destructor.

#include "discipline/Class_Discipline.h"
#include "model/school/SynchronisationPlateforme.h"

#include <QString>
#include <QStringList>
#include <memory>

struct FausseSynchroDiscipline
{
    bool refuse = false;
    // "InitParam <mode>" and "Validation <ID_LMV> <parent FAIT_ID|aucun> <sanction 0|1>".
    QStringList appels;

    FausseSynchroDiscipline()
    {
        // Every engine made here refers back to this object, so none may be used after it is
        // destroyed.
        InstallSynchronisationPlateforme([this] { return std::make_unique<Moteur>(*this); });
    }
    ~FausseSynchroDiscipline() { InstallSynchronisationPlateforme({}); }
    // The installed factory holds this object's address; a copy would not be the one that receives
    // the calls, and its destructor would remove the factory.
    FausseSynchroDiscipline(const FausseSynchroDiscipline &) = delete;
    FausseSynchroDiscipline &operator=(const FausseSynchroDiscipline &) = delete;

private:
    class Moteur : public TSynchronisationPlateforme
    {
    public:
        explicit Moteur(FausseSynchroDiscipline &f) : m_f(f) {}
        void InitParam(TEcole *, int mode) override
        {
            m_f.appels << QStringLiteral("InitParam %1").arg(mode);
        }
        int VerifiePlateforme(QString &message) override
        {
            message.clear();
            return 0;
        }
        bool RecupereNouvellesCotes() override { return true; }
        int GetAnneeScolairePlateforme() override { return 0; }
        bool EnvoieParents(const TParent *, bool) override { return false; }
        bool EnvoieLiensParents(const QStringList &, const TParentEleve *) override { return false; }
        bool EnvoieAccesParent(const QStringList &, const TParent *, const TParentEleve *) override
        {
            return false;
        }
        bool EnvoieValidationsDiscipline(const TFaitDiscipline *fait, const TFaitDiscipline *parent,
                                         bool avecSanction) override
        {
            // Noted before the answer is given, so a refused validation appears in the list too.
            m_f.appels << QStringLiteral("Validation %1 %2 %3")
                              .arg(fait->IdLmv)
                              .arg(parent ? QString::number(parent->Id) : QStringLiteral("aucun"))
                              .arg(avecSanction ? 1 : 0);
            return !m_f.refuse;
        }

    private:
        FausseSynchroDiscipline &m_f;
    };
};

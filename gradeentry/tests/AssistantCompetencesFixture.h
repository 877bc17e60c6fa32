#pragma once

// The school of the teachers' workspace under one of the competence wizards'
// rules (TAssistantCompetences), read again as the next opening of the
// window would.

#include "core/GlobalRecords.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <utility>

// `TNoeud`: the wizard's class node, with its `Matieres`.
template <class TAssistant, class TNoeud> class FixtureAssistantCompetences : public ::testing::Test
{
protected:
    // `reglageLot`: the workstation setting naming the wizard's batch, cleared
    // afterwards; `ecoleComplete`: the year object's fourth argument.
    FixtureAssistantCompetences(const QString &reglageLot, bool ecoleComplete)
        : m_reglageLot(reglageLot), m_ecoleComplete(ecoleComplete)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = espacefixture::ConstruitEcoleEspace();
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = espacefixture::kAnneeEspace;
    }
    ~FixtureAssistantCompetences() override
    {
        Rouvre();
        GlobalParams.ANNEE = anneeAvant;
        QSettings().remove(m_reglageLot);
    }

    TAssistant &Assistant()
    {
        if (!m_assistant) {
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), espacefixture::kAnneeEspace, QString(),
                                             m_ecoleComplete, TDateTime(), std::nullopt, false);
            m_assistant = std::make_unique<TAssistant>(ecole.get());
        }
        return *m_assistant;
    }
    // A new year object, as the next opening of the window reads it.
    void Rouvre()
    {
        m_assistant.reset();
        ecole.reset();
    }
    static int Compte(const QString &sql, const QVariantList &v = {})
    {
        return espacefixture::IdsEspace(sql, v).value(0);
    }

    // Two class nodes following each other that share a subject: the later
    // one's subject and the earlier one's.
    static std::pair<TMatiereClasse *, TMatiereClasse *> MatieresVoisines(const QList<TNoeud> &classes)
    {
        for (int i = 1; i < classes.size(); ++i)
            for (TMatiereClasse *mc : classes[i].Matieres)
                for (TMatiereClasse *avant : classes[i - 1].Matieres)
                    if (avant->Matiere == mc->Matiere && avant != mc)
                        return {mc, avant};
        return {nullptr, nullptr};
    }

    std::unique_ptr<TestDataModule> env;
    espacefixture::TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    int anneeAvant = 0;

private:
    QString m_reglageLot;
    bool m_ecoleComplete;
    std::unique_ptr<TAssistant> m_assistant;
};

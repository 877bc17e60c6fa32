/*
 * Gives the list tests a common starting point: the fixture school in a test database, a clock
 * fixed in June 2025, known school settings and a list context for the June session. The
 * constructor writes the rows and then calls Charge, which loads the school and points the context
 * at it. A test that changes rows calls Charge again before it looks at the result. The destructor
 * puts the global settings and the clock back, so one test does not affect the next.
 */
#pragma once

// The deliberation fixture read as a school year, with the lists' context
// and the helpers that pick classes and records by name.

#include "reportcard/ListesDeliberation.h"
#include "reportcard/tests/DeliberationFixture.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

class DeliberationTestBase : public ::testing::Test
{
protected:
    // The settings are copied in the initializer list, before the body changes them.
    DeliberationTestBase() : sauve(GlobalParams)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        fixture = BuildDeliberationFixture(2024);
        GlobalParams.NOM_OFFIC = QStringLiteral("Athénée du Val");
        GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
        GlobalParams.NO_AJOURNE = false;
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 6, 25, 10, 0, 0));
        Charge();
    }
    ~DeliberationTestBase() override
    {
        ecole.reset();
        GlobalParams = sauve;
        Clock::Reset();
    }

    // The year read afresh (after a test wrote rows).
    void Charge()
    {
        // Class and pupil pointers taken from the previous school are dangling after this and must
        // be looked up again.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), fixture.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // A new context drops whatever a test had set on it, including a September session.
        contexte = TContexteListes();
        contexte.Ecole = ecole.get();
        contexte.Session = 1;
    }

    // A missing class is recorded as a failure without stopping the test, and the caller gets
    // nullptr, which ElevesDe skips.
    TClasse *Classe(const QString &code, const QString &sous = QStringLiteral("A")) const
    {
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *c = ecole->GetClasse(i);
            if (c->ClasseCode == code && c->SousClasse == sous)
                return c;
        }
        ADD_FAILURE() << "no class " << code.toStdString() << " " << sous.toStdString();
        return nullptr;
    }
    // Every pupil of those classes, in their order.
    static QList<TEleve *> ElevesDe(const QList<TClasse *> &classes)
    {
        QList<TEleve *> eleves;
        for (TClasse *c : classes)
            for (int i = 0; c && i < c->NbEleves(); ++i)
                eleves << c->GetEleve(i);
        return eleves;
    }
    TEleve *Eleve(const char *role) const
    {
        return ecole->GetEleveById(fixture.Id(QString::fromLatin1(role)));
    }
    QString Nom(const char *role) const { return Eleve(role)->NOM.toUpper(); }

    // Searches just the given level, not the children. The pointer refers to an element of the
    // caller's list, so that list must outlive it.
    static const TNoeudDocument *Noeud(const QList<TNoeudDocument> &noeuds, const QString &texte)
    {
        for (const TNoeudDocument &n : noeuds)
            if (n.Texte == texte)
                return &n;
        return nullptr;
    }
    static QStringList Textes(const QList<TNoeudDocument> &noeuds)
    {
        QStringList t;
        for (const TNoeudDocument &n : noeuds)
            t << n.Texte;
        return t;
    }

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TEcole> ecole;
    TContexteListes contexte;
};

/*
 * Prepares the database, school, clock and meal price that tests of the meals account start from,
 * and offers helpers to add rows. A derived test passes the number of pupils and the current time
 * to the constructor. It then inserts meals or fees and calls LoadYear, which builds a new school
 * object. The global parameters and the clock are shared by the whole program, so the destructor
 * puts both back.
 */
#pragma once

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "fees/FeesSchema.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

// The small demo school of 2024 with the meal and fee tables, a meal at 4,25
// and the clock fixed: what the meals account's balances and invoices read.
class ComptesRepasDb : public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;

    ComptesRepasDb(int eleves, TDateTime maintenant)
    {
        // Copied before anything else can change the parameters.
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        // Created after the schemas are registered, and before the school is built in it.
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, 0, kYear});
        Clock::SetFixed(maintenant);
        GlobalParams.PRIX_REPAS = Cents(425);
    }
    ~ComptesRepasDb() override
    {
        GlobalParams = savedParams;
        Clock::Reset();
    }

    // Currency counts in ten-thousandths, so 425 cents become 42500, or 4,25. The widening comes
    // before the multiplication to keep it from overflowing an int.
    static Currency Cents(int c) { return Currency::FromRaw(std::int64_t(c) * 100); }
    static TDateTime Day(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }

    static std::unique_ptr<TEcole> LoadYear()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                        false);
    }

    // A meal taken that day, as the kiosks record it.
    static void AjouteRepas(int eleveId, TDateTime jour)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO PRESENCES_REPAS (ELEVE_ID, DATE_MIDI, TYPE_REPAS) VALUES (:e, :d, 1)"));
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("d")).SetAsDateTime(jour);
        q.ExecSQL();
    }

    // An amount of the year typed on the fees page (a negative due is a credit).
    static void AjouteFraisAncien(int id, int eleveId, const QString &remarque, Currency du, Currency verse)
    {
        // The caller chooses the row's id, so two calls in one test need different ids. The year
        // is fixed to kYear.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, REMARQUE, MONTANT_VERSE, MONTANT_DU, "
                                   "ELEVE_ID, ANNEE_SCOLAIRE) VALUES (:i, :r, :v, :d, :e, :a)"));
        q.ParamByName(QStringLiteral("i")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("r")).SetAsString(remarque);
        q.ParamByName(QStringLiteral("v")).SetAsCurrency(verse);
        q.ParamByName(QStringLiteral("d")).SetAsCurrency(du);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("a")).SetAsInteger(kYear);
        q.ExecSQL();
    }

    TQuioGlobalParams savedParams;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

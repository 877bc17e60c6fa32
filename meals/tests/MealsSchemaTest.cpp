/*
 * Checks two things the meal schema must give the database: counters that hand out 1 on their
 * first call, and a presence table that takes one row per pupil and day. The fixture registers the
 * schema, then builds a new data module for each test, so the counters and rows used by one test
 * don't reach the next.
 */
#include "meals/MealsSchema.h"

#include "core/Database.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace {

class MealsSchemaDb : public ::testing::Test
{
protected:
    MealsSchemaDb()
    {
        RegisterMealsSchema();
        env = std::make_unique<TestDataModule>();
    }
    // Held by pointer because a plain member would be built before the constructor body, and so
    // before the schema is registered.
    std::unique_ptr<TestDataModule> env;
};

// The counters the meal collections draw from are there, at their start.
TEST_F(MealsSchemaDb, CountersStartFromZero)
{
    for (const char *counter : {"REPAS_TYPE", "REPAS_ELEVE", "REPAS_PAIEMENT", "REPAS_SERVICE", "GROUPE_PRODUIT",
                                "GROUPE_REPAS", "REPAS_ELEVE_SUPPRIMER"})
        EXPECT_EQ(DataModule1->NextCounter(QString::fromLatin1(counter)), 1) << counter;
    EXPECT_EQ(DataModule1->NextGlobalCounter(QStringLiteral("NUMERO_TICKET_REPAS")), 1);
    EXPECT_EQ(DataModule1->NextGlobalCounter(QStringLiteral("NUMERO_COMMANDE_REPAS")), 1);
}

// A pupil has one midday presence a day: the second one is refused by the
// database, whatever the meal code.
TEST_F(MealsSchemaDb, OnePresenceAPupilAndDay)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("INSERT INTO PRESENCES_REPAS (ELEVE_ID, DATE_MIDI, TYPE_REPAS) "
                               "VALUES (:iEleve, :dJour, :iType)"));
    auto insert = [&q](int eleve, TDateTime day, int type) {
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve);
        q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(day);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(type);
        q.ExecSQL();
    };
    const TDateTime monday = TDateTime::EncodeDate(2024, 10, 7);
    // Another day for pupil 12 and another pupil on the same Monday are both accepted, so the
    // refusal below comes from the pair and not from either value alone.
    insert(12, monday, 1);
    insert(12, TDateTime::EncodeDate(2024, 10, 8), 1);
    insert(13, monday, 1);
    try {
        // The type differs from the first insert, 2 against 1, to show that it isn't part of the
        // key.
        insert(12, monday, 2);
        FAIL() << "a second presence the same day was stored";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
    }
}

} // namespace

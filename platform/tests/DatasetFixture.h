/*
 * Registers a test schema, then gives each fixture test a new TestDatabase whose ESSAI table holds
 * the three rows on which the expected values rest. SetUp goes in a fixed order: schema, database,
 * connection, rows. Tests then work through conn, using ValueOf for a single value and LIVE for an
 * editable query. LIVE names conn itself, so it fits only where that member is in scope.
 */
#pragma once

// The small tables of the dataset tests and a fresh database holding them,
// shared by the test files of the dataset layer.
#include <gtest/gtest.h>

#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/database/TestDatabase.h"

namespace {

void RegisterTestTables()
{
    SchemaModule m;
    m.name = QStringLiteral("dataset-tests");
    // EmbeddedRowsHoldWhatTheDriverHands expects exactly 10 fields here, so a new column changes
    // that count. CODE may not be NULL: every inserted row must supply it.
    m.tables.push_back({QStringLiteral("ESSAI"),
                        {Int(QStringLiteral("ESSAI_ID"), true), Text(QStringLiteral("NOM"), 10),
                         Int(QStringLiteral("QUANTITE")), Money(QStringLiteral("MONTANT")),
                         DateTime(QStringLiteral("DATE_ESSAI")), Blob(QStringLiteral("DONNEES")),
                         Float(QStringLiteral("TAUX")), Text(QStringLiteral("CODE"), 5, true),
                         Memo(QStringLiteral("REMARQUE")), BigInt(QStringLiteral("GRAND"))},
                        {QStringLiteral("ESSAI_ID")},
                        {}});
    m.tables.push_back({QStringLiteral("COMPTEURS_ESSAI"),
                        {Text(QStringLiteral("NOM"), 40, true), BigInt(QStringLiteral("VALEUR"))},
                        {QStringLiteral("NOM")},
                        {}});
    // No key list: a row can only be found again by its column values.
    m.tables.push_back(
        {QStringLiteral("SANS_CLE"), {Text(QStringLiteral("A"), 10), Int(QStringLiteral("B"))}, {}, {}});
    m.tables.push_back({QStringLiteral("INDEXEE"),
                        {Int(QStringLiteral("INDEXEE_ID"), true), Text(QStringLiteral("NOM"), 10)},
                        {QStringLiteral("INDEXEE_ID")},
                        {{QStringLiteral("NOM")}}});
    // COALESCE turns a NULL B into 0, because a plain unique index lets NULLs repeat. Thus ('x',
    // NULL) collides with itself, and also with ('x', 0).
    m.tables.push_back({QStringLiteral("PAIRE_UNIQUE"),
                        {Text(QStringLiteral("A"), 10), Int(QStringLiteral("B"))},
                        {},
                        {},
                        {{QStringLiteral("A"), QStringLiteral("(COALESCE(B, 0))")}}});
    Schema::Register(std::move(m));
}

class Dataset : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterTestTables();
        db = std::make_unique<TestDatabase>();
        conn = db->Connect();
        conn->Execute(
            QStringLiteral("INSERT INTO ESSAI (ESSAI_ID, NOM, QUANTITE, MONTANT, DATE_ESSAI, CODE) VALUES "
                           "(1, 'Dupont', 3, 12.5, '2024-03-07 09:05:03', 'A'),"
                           "(2, 'durand', NULL, NULL, NULL, 'B'),"
                           "(3, 'Éloïse', 7, 0.0001, '2023-09-01 00:00:00', 'C')"));
    }

    // One value read through a query of its own.
    QVariant ValueOf(const QString &select)
    {
        TQuery q(conn.get());
        q.SQL().Add(select);
        q.Open();
        // The marker text keeps "no row" apart from a row holding NULL.
        return q.IsEmpty() ? QVariant(QStringLiteral("<aucune ligne>")) : q.Fields(0).Value();
    }

    // Declared before conn, so it is destroyed after the connection.
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<TDatabase> conn;
};

// TQuery cannot be returned by value (it is not copyable); build in place.
inline TDatabase *PickDb(TDatabase *fallback, TDatabase *chosen = nullptr)
{
    return chosen ? chosen : fallback;
}
// Expands to three statements, so it needs a braced scope. An optional third argument replaces
// conn.
#define LIVE(name, sql, ...)                                                                                 \
    TQuery name(PickDb(conn.get() __VA_OPT__(, ) __VA_ARGS__));                                              \
    name.SQL().Add(sql);                                                                                     \
    name.SetRequestLive(true)

} // namespace

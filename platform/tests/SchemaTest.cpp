#include <gtest/gtest.h>

#include "platform/SqlDialect.h"
#include "platform/tests/DatasetFixture.h"

// The recorded versions say that every module is current; the tables
// themselves are checked at every connection all the same.
TEST_F(Dataset, AConnectionCreatesAgainTheTablesAndColumnsDroppedSince)
{
    conn->Execute(QStringLiteral("DROP TABLE SANS_CLE"));
    conn->Execute(QStringLiteral("DROP TABLE PAIRE_UNIQUE"));
    conn->Execute(QStringLiteral("ALTER TABLE ESSAI DROP COLUMN REMARQUE"));
    conn->Close();
    auto next = db->Connect();
    Schema::Ensure(*next);

    TQuery q(next.get());
    q.SQL().Add(QStringLiteral("select count(*) from SANS_CLE"));
    ASSERT_NO_THROW(q.Open());
    EXPECT_EQ(q.Fields(0).AsInteger(), 0);
    TQuery essai(next.get());
    essai.SQL().Add(QStringLiteral("select ESSAI_ID, REMARQUE from ESSAI order by ESSAI_ID"));
    ASSERT_NO_THROW(essai.Open());
    EXPECT_EQ(essai.RecordCount(), 3); // the rows of a table that was there stay
    EXPECT_TRUE(essai.Fields(1).IsNull());
    // A table comes back whole, with its unique index.
    next->Execute(QStringLiteral("insert into PAIRE_UNIQUE (A, B) values ('x', NULL)"));
    try {
        next->Execute(QStringLiteral("insert into PAIRE_UNIQUE (A, B) values ('x', NULL)"));
        ADD_FAILURE() << "the unique index must be back";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
    }
    // Nothing missing: the check changes nothing.
    ASSERT_NO_THROW(Schema::Ensure(*next));
    EXPECT_FALSE(next->InTransaction());
}

// A declared index missing from a table that is there (made by another
// module first, or before the index was declared) is made at the next
// connection, and only once.
TEST_F(Dataset, AMissingDeclaredIndexIsMadeOnTheTableThatIsThere)
{
    const bool sqlite = conn->Dialect().DialectKind() == SqlDialect::Kind::SQLite;
    auto present = [&](TDatabase &d) {
        TQuery q(&d);
        q.SQL().Add(sqlite ? QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND "
                                            "UPPER(name) = 'IX_INDEXEE_1'")
                           : QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_class WHERE relkind = 'i' AND "
                                            "UPPER(relname) = 'IX_INDEXEE_1' AND pg_catalog.pg_table_is_visible(oid)"));
        q.Open();
        return q.Fields(0).AsInteger();
    };
    ASSERT_EQ(present(*conn), 1);
    conn->Execute(QStringLiteral("DROP INDEX IX_INDEXEE_1"));
    ASSERT_EQ(present(*conn), 0);
    conn->Close();
    auto next = db->Connect();
    Schema::Ensure(*next);
    EXPECT_EQ(present(*next), 1);
    ASSERT_NO_THROW(Schema::Ensure(*next, true));
    EXPECT_EQ(present(*next), 1);
}

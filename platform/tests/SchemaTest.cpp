#include <gtest/gtest.h>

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

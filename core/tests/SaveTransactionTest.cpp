/*
 * Exercises TSaveTransaction on an ARTICLE table of three rows: what a rollback gives back to the
 * table and to the object list, and how often the server's time is read. A transaction object
 * destroyed without Commit rolls back, so inner blocks decide when that happens. Rows counted by
 * direct queries are compared with the state of the items in a TArticles list.
 */
#include <gtest/gtest.h>

#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/tests/CoreTestTables.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {

// Also called inside an open transaction, where it has to see the deletes not yet committed.
int ArticleRows(const QString &where = QString())
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ARTICLE ") + where);
    q.Open();
    return q.Fields(0).AsInteger();
}

class SaveTransactions : public ::testing::Test
{
protected:
    SaveTransactions()
    {
        RegisterCoreTestTables();
        env = std::make_unique<TestDataModule>();
        FreshArticles();
    }
    // Also run before each case of a table, since a committed or repeated save leaves other rows
    // behind. The counter goes back to 0 with the rows, so the cases start alike.
    static void FreshArticles()
    {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE"));
        DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM, QUANTITE) VALUES "
                                                   "(101, 'Craie', 10), (102, 'Cahier', 5), (103, 'Gomme', 1)"));
        DataModule1->DBItm->Execute(QStringLiteral("UPDATE COUNTERS SET VALUE = 0 WHERE TABLE_NAME = 'ARTICLE'"));
    }
    std::unique_ptr<TestDataModule> env;
};

} // namespace

// A caller's transaction deletes rows, then rolls back: the rows come back
// and so do their items, in the list's pending deletions, so that the next
// save deletes each once and writes the new item once.
TEST_F(SaveTransactions, ARollbackGivesBackTheDeletedRowsAndTheirItems)
{
    const struct
    {
        const char *what;
        bool track;
        bool saveDansTransaction;
        bool commit;
    } cases[] = {
        {"tracked list, plain save", true, false, false},
        {"untracked list, plain save", false, false, false},
        {"save in a joined transaction", true, true, false},
        {"committed", true, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FreshArticles();
        TArticles all;
        TBaseObject *craie = all.Get(0);
        TBaseObject *gomme = all.Get(2);
        all.Delete(craie);
        all.Delete(gomme);
        auto *stylo = new TArticle;
        stylo->Nom = QStringLiteral("Stylo");
        all.Add(stylo);
        {
            // Leaving this block without Commit rolls back. An untracked list still gets its
            // deletions back, but nothing is expected of its new item.
            TSaveTransaction tx;
            if (c.track)
                tx.Track(all);
            if (c.saveDansTransaction)
                ASSERT_TRUE(SaveDansTransaction(all));
            else
                ASSERT_TRUE(all.Save());
            // The save empties Deleted at once, yet the two items must stay alive: after a
            // rollback the same pointers are expected back, in the same order.
            EXPECT_TRUE(all.Deleted.isEmpty());
            EXPECT_EQ(ArticleRows(QStringLiteral("WHERE ARTICLE_ID IN (101, 103)")), 0);
            if (c.commit)
                tx.Commit();
        }
        if (c.commit) {
            EXPECT_TRUE(all.Deleted.isEmpty());
            // Three rows, less the two deleted, plus Stylo.
            EXPECT_EQ(ArticleRows(), 2);
            EXPECT_FALSE(all.IsModified());
            continue;
        }
        EXPECT_EQ(ArticleRows(QStringLiteral("WHERE ARTICLE_ID IN (101, 103)")), 2);
        EXPECT_EQ(all.Deleted, (QList<TBaseObject *>{craie, gomme}));
        EXPECT_EQ(craie->State, osDeleted);
        EXPECT_EQ(gomme->State, osDeleted);
        if (c.track) {
            EXPECT_EQ(stylo->State, osNew);
            // With osNew and Id -1 the item counts as new again, and the next save inserts its row
            // once more.
            EXPECT_EQ(stylo->Id, -1);
        }

        ASSERT_TRUE(all.Save());
        EXPECT_TRUE(all.Deleted.isEmpty());
        EXPECT_EQ(ArticleRows(QStringLiteral("WHERE ARTICLE_ID IN (101, 103)")), 0);
        EXPECT_EQ(ArticleRows(QStringLiteral("WHERE ARTICLE_ID = 102")), 1);
        if (c.track) {
            EXPECT_EQ(ArticleRows(QStringLiteral("WHERE NOM = 'Stylo'")), 1);
            EXPECT_EQ(ArticleRows(), 2);
        }
    }
}

// A list destroyed inside the transaction takes its deleted items with it:
// the rollback must not give them back to a list that is gone.
TEST_F(SaveTransactions, AListGoneBeforeTheRollbackTakesItsDeletedItemsWithIt)
{
    {
        // The order of declaration matters: local comes after tx, so it is destroyed first and the
        // rollback runs once the list is gone. Swapped, the list would still exist at the
        // rollback.
        TSaveTransaction tx;
        TArticles local;
        tx.Track(local);
        local.Delete(local.Get(0));
        ASSERT_TRUE(local.Save());
    }
    EXPECT_EQ(ArticleRows(), 3);
    TArticles again;
    EXPECT_EQ(again.Count(), 3);
}

// Saves joined in one transaction share the server's time it read first; the
// next transaction reads its own.
TEST_F(SaveTransactions, TheServerTimeIsReadOnceForTheWholeTransaction)
{
    int lectures = 0;
    // The minute carries the number of the reading, 8:01 then 8:02, so a time tells which call
    // produced it.
    const auto lire = [&lectures] {
        ++lectures;
        return TDateTime::EncodeDateTime(2025, 3, 1, 8, lectures, 0);
    };
    {
        TSaveTransaction tx;
        EXPECT_EQ(tx.ServerTime(lire), TDateTime::EncodeDateTime(2025, 3, 1, 8, 1, 0));
        {
            TSaveTransaction joined;
            EXPECT_EQ(joined.ServerTime(lire), TDateTime::EncodeDateTime(2025, 3, 1, 8, 1, 0));
            joined.Commit();
        }
        // The joined Commit did not end the outer transaction: Covering still finds it, with the
        // time already read.
        EXPECT_EQ(TSaveTransaction::Covering(DataModule1->DBItm)->ServerTime(lire),
                  TDateTime::EncodeDateTime(2025, 3, 1, 8, 1, 0));
        tx.Commit();
    }
    EXPECT_EQ(lectures, 1);
    TSaveTransaction suivante;
    EXPECT_EQ(suivante.ServerTime(lire), TDateTime::EncodeDateTime(2025, 3, 1, 8, 2, 0));
    EXPECT_EQ(lectures, 2);
    suivante.Commit();
}

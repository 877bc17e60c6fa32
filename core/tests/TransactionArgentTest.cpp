// The money lock between two workstations: the second waits for the first's
// commit and then reads what it wrote, or is refused in French after the wait.
#include <gtest/gtest.h>

#include "core/Database.h"
#include "core/TransactionArgent.h"
#include "core/tests/CoreTestTables.h"
#include "platform/DbError.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {

class TransactionArgent : public ::testing::Test
{
protected:
    TransactionArgent()
    {
        RegisterCoreTestTables();
        env = std::make_unique<TestDataModule>();
        ExecSql(QStringLiteral("DELETE FROM ARTICLE"));
    }
    ~TransactionArgent() override { TTransactionArgent::SetDelaiAttente(10000); }
    static int Articles() { return FirstValue(QStringLiteral("SELECT COUNT(*) FROM ARTICLE")).toInt(); }
    std::unique_ptr<TestDataModule> env;
};

} // namespace

TEST_F(TransactionArgent, WhileAnotherWorkstationHoldsTheLockTheWriteIsRefusedInFrenchAndWritesNothing)
{
    TTransactionArgent::SetDelaiAttente(300);
    TAutrePoste autre;
    autre.TientVerrouArgent();
    try {
        TTransactionArgent tx;
        ExecSql(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM) VALUES (1, 'Craie')"));
        tx.Commit();
        ADD_FAILURE() << "the lock was not waited for";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::Busy);
        EXPECT_EQ(e.Message(), MessageVerrouArgent());
    }
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    autre.Libere();
    EXPECT_EQ(Articles(), 0);

    // Once the other workstation is done, the same write goes through.
    TTransactionArgent tx;
    ExecSql(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM) VALUES (1, 'Craie')"));
    tx.Commit();
    EXPECT_EQ(Articles(), 1);
}

// The other workstation writes inside its lock and commits a moment later:
// this one waits, then its first read already sees that write, which is
// what lets a money writer re-read what it spends.
TEST_F(TransactionArgent, TheSecondWorkstationWaitsForTheFirstsCommitThenReadsWhatItWrote)
{
    TPosteEnParallele premier(
        [](TDatabase &db) {
            db.Execute(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM) VALUES (7, 'Cahier')"));
        },
        400);
    premier.AttendVerrou();
    int vus = -1;
    QString erreur;
    try {
        TTransactionArgent tx;
        vus = Articles();
        tx.Commit();
    } catch (const Exception &e) {
        erreur = e.Message();
    }
    EXPECT_EQ(premier.Fin(), QString());
    EXPECT_EQ(erreur, QString());
    EXPECT_EQ(vus, 1);
}

// A money write inside a caller's transaction takes the lock there once.
TEST_F(TransactionArgent, ANestedMoneyWriteJoinsTheCallersTransactionAndItsLock)
{
    {
        TTransactionArgent dehors;
        {
            TTransactionArgent dedans;
            ExecSql(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM) VALUES (2, 'Gomme')"));
            dedans.Commit();
        }
        EXPECT_TRUE(DataModule1->DBItm->InTransaction());
        // The joined one's commit left it to the outer one, which rolls back.
    }
    EXPECT_EQ(Articles(), 0);
}

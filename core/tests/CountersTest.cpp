/*
 * Checks how numbers are drawn from the two counter tables: the next value, unknown names, failed
 * draws and draws made by several processes at once, along with the server's time. The fixture
 * registers the test tables, then builds TestDataModule, and the tests work through the global
 * DataModule1. Value reads the stored row, so a test can compare what a draw returned with what
 * was kept. The concurrent tests start a separate program, found through COUNTER_RACE_PATH, with
 * arguments that RaceArguments takes from the fixture's own connection profile.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSet>

#include "core/Database.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/tests/CoreTestTables.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {
class Counters : public ::testing::Test
{
protected:
    Counters()
    {
        RegisterCoreTestTables();
        env = std::make_unique<TestDataModule>();
    }
    // The clock is shared by the whole process, so a time fixed by one test would otherwise carry
    // over into the next.
    ~Counters() override { Clock::Reset(); }
    int Value(const QString &table, const QString &nameCol, const QString &valueCol, const QString &name)
    {
        TQueryInternal q;
        // SQL parameters stand for values only, so the table and column names are put into the
        // text and the name sought is bound. For AUTRE this gives SELECT VALUE FROM COUNTERS WHERE
        // TABLE_NAME = :s. The caller must name a row that exists.
        q.SQL().Add(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :s").arg(valueCol, table, nameCol));
        q.ParamByName(QStringLiteral("s")).SetAsString(name);
        q.Open();
        return q.Fields(0).AsInteger();
    }
    // The arguments of the race harness: another workstation drawing
    // `draws` values of `counter` from its own process.
    QStringList RaceArguments(const QString &counter, int draws)
    {
        const TConnectionProfile &p = env->Db().Profile();
        // SQLite is reached by its file path, a server by host:port:user:database, such as
        // localhost:5432:u:d. The last arg() fills two places in one pass, so a % in the user name
        // is not taken for a place marker.
        const QString target =
            p.kind == SqlDialect::Kind::SQLite
                ? p.path
                : QStringLiteral("%1:%2:%3:%4").arg(p.host).arg(p.port).arg(p.user, p.database);
        const QString kind =
            p.kind == SqlDialect::Kind::SQLite ? QStringLiteral("sqlite") : QStringLiteral("pg");
        return {kind, target, counter, QString::number(draws)};
    }
    std::unique_ptr<TestDataModule> env;
};
} // namespace

TEST_F(Counters, DrawTheNextValueAndKeepIt)
{
    // The seed left AUTRE at 41. A draw adds one, stores the result and returns it, so the row and
    // the returned value agree at 42.
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("AUTRE")), 42);
    EXPECT_EQ(Value("COUNTERS", "TABLE_NAME", "VALUE", "AUTRE"), 42);
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("AUTRE")), 43);
    // Global counters live in a table of their own, COMPTEUR_FONCTIONEL; CPT_LIVRE stands at 0
    // before this draw.
    EXPECT_EQ(DataModule1->NextGlobalCounter(QStringLiteral("CPT_LIVRE")), 1);
    EXPECT_EQ(Value("COMPTEUR_FONCTIONEL", "NOM", "VALEUR", "CPT_LIVRE"), 1);
}

TEST_F(Counters, MissingNamesAreShownAndGiveMinusOne)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("autre")), -1);  // the name matches exactly
    EXPECT_EQ(DataModule1->NextGlobalCounter(QStringLiteral("CPT_INCONNU")), -1);
    // ASSERT ends the test here when the count is wrong, since the lines below index into the
    // list.
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le compteur de table autre n'existe pas !"));
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Plain);
    EXPECT_EQ(boxes.Shown()[1].text, QStringLiteral("Le compteur global CPT_INCONNU n'existe pas !"));
}

TEST_F(Counters, ACounterAddedAfterAMissedDrawIsFound)
{
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("NOUVEAU")), -1);
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO COUNTERS (TABLE_NAME, VALUE) VALUES ('NOUVEAU', 7)"));
    // The earlier miss must not be remembered: the row inserted with 7 gives 8, and the single
    // message is still the one from the first draw.
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("NOUVEAU")), 8);
    EXPECT_EQ(boxes.Shown().size(), 1);
}

TEST_F(Counters, OtherErrorsAreShownAndRolledBack)
{
    // 2147483647 is the largest 32-bit signed integer, so the next value does not fit an int. The
    // draw reports this as -2, apart from the -1 of a missing name.
    DataModule1->DBItm->Execute(QStringLiteral("UPDATE COUNTERS SET VALUE = 2147483647 WHERE TABLE_NAME = 'AUTRE'"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("AUTRE")), -2);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QStringLiteral("L'erreur suivante s'est produite : \r\n")));
    EXPECT_TRUE(boxes.Shown()[0].text.endsWith(QStringLiteral("Veuillez signaler cette erreur à votre support technique")));
    // The failed draw must close the transaction it opened, or later work on this connection would
    // fall inside it, and the stored value must not have moved.
    EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    EXPECT_EQ(Value("COUNTERS", "TABLE_NAME", "VALUE", "AUTRE"), 2147483647);
}

TEST_F(Counters, ServerTimeNeedsNoCounterRow)
{
    // Emptying the table shows that neither call below depends on a counter row.
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM COUNTERS"));
    if (!TestDatabase::UsesPostgres()) {
        // The embedded database's clock is the workstation's.
        Clock::SetFixed(TDateTime::EncodeDateTime(2024, 3, 7, 23, 59, 30));
        EXPECT_EQ(DataModule1->GetServerDateTime(), TDateTime::EncodeDateTime(2024, 3, 7, 23, 59, 30));
        EXPECT_EQ(DataModule1->GetServerDate(), TDateTime::EncodeDate(2024, 3, 7));
    } else {
        TDateTime now = DataModule1->GetServerDateTime();
        // Dates count in days, so 1.0 / 24 is one hour of tolerance between the server's clock and
        // this workstation's.
        EXPECT_LT(std::abs(now - Clock::Now()), 1.0 / 24);
        EXPECT_EQ(DataModule1->GetServerDate(), DateOnly(now));
    }
}

TEST_F(Counters, WorkstationsDrawingAtOnceGetDistinctValues)
{
    // 3 processes of 60 draws make 180. Since ARTICLE starts at 0, the test ends with 180 distinct
    // values and 180 in the row, so no draw was repeated or lost.
    constexpr int kProcesses = 3;
    constexpr int kDraws = 60;
    std::vector<std::unique_ptr<QProcess>> procs;
    // All the processes are started before the first is waited for; waiting inside this loop would
    // run them one after another, with no draws at the same time.
    for (int i = 0; i < kProcesses; ++i) {
        auto proc = std::make_unique<QProcess>();
        proc->start(QStringLiteral(COUNTER_RACE_PATH), RaceArguments(QStringLiteral("ARTICLE"), kDraws));
        procs.push_back(std::move(proc));
    }
    QSet<int> seen;
    for (auto &proc : procs) {
        ASSERT_TRUE(proc->waitForFinished(120000));
        ASSERT_EQ(proc->exitCode(), 0);
        const QByteArray errors = proc->readAllStandardError();
        EXPECT_TRUE(errors.trimmed().isEmpty()) << errors.left(2000).toStdString();
        const QList<QByteArray> lines = proc->readAllStandardOutput().split('\n');
        // The program prints one value to a line, and split() leaves an empty piece after a final
        // newline.
        for (const QByteArray &line : lines) {
            if (line.trimmed().isEmpty())
                continue;
            const int v = line.trimmed().toInt();
            // toInt() gives 0 for text that is not a number, so this also catches unexpected
            // output.
            EXPECT_GT(v, 0);
            EXPECT_FALSE(seen.contains(v)) << "value drawn twice: " << v;
            seen.insert(v);
        }
    }
    EXPECT_EQ(seen.size(), kProcesses * kDraws);
    EXPECT_EQ(Value("COUNTERS", "TABLE_NAME", "VALUE", "ARTICLE"), kProcesses * kDraws);
}

// Another workstation draws the same counter between this one's read and its
// write. Inside the caller's transaction the draw cannot be tried again: the
// whole save fails, and the caller's rollback leaves the item as it was.
// Outside one the draw tries again.
TEST_F(Counters, ADrawInsideATransactionFollowsAnotherWorkstationsOrFailsTheWholeSave)
{
    // The new article has no identifier yet: Save() draws it from the ARTICLE counter.
    TArticles all;
    auto *article = new TArticle;
    article->Nom = QStringLiteral("Course");
    all.Add(article);

    DataModule1->DBItm->StartTransaction();
    // The transaction has read the counter when another workstation draws.
    EXPECT_EQ(Value("COUNTERS", "TABLE_NAME", "VALUE", "ARTICLE"), 0);
    QProcess other;
    // This process commits its single draw, taking the counter from 0 to 1, while the transaction
    // above stays open.
    other.start(QStringLiteral(COUNTER_RACE_PATH), RaceArguments(QStringLiteral("ARTICLE"), 1));
    ASSERT_TRUE(other.waitForFinished(60000));
    ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
    if (TestDatabase::UsesPostgres()) {
        // The reservation adds to the stored value in one statement: the
        // server's draw follows the other workstation's.
        ASSERT_TRUE(all.Save());
        DataModule1->DBItm->Commit();
        // The other workstation took 1, so this draw gives 2.
        EXPECT_EQ(article->Id, 2);
        EXPECT_EQ(article->State, osNoChange);
        EXPECT_EQ(Value("COUNTERS", "TABLE_NAME", "VALUE", "ARTICLE"), 2);
        return;
    }
    // The embedded database cannot write over a read older than the other
    // workstation's commit: the whole save fails, nothing half done.
    try {
        // Save() has to leave by the exception; reaching the next line is the failure.
        all.Save();
        ADD_FAILURE() << "a save whose identifier was not drawn must fail";
    } catch (const EDistributor &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("compteur ARTICLE"))) << e.Message().toStdString();
    }
    // The caller opened the transaction, so the caller ends it. After that the article is new
    // again with Id -1, ready for another save.
    DataModule1->DBItm->Rollback();
    EXPECT_EQ(article->State, osNew);
    EXPECT_EQ(article->Id, -1);
    EXPECT_EQ(Value("COUNTERS", "TABLE_NAME", "VALUE", "ARTICLE"), 1); // the other workstation's draw

    // The same object is saved again, now outside a transaction. The counter stands at 1, so the
    // article gets 2, as on the server.
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(article->Id, 2);
    EXPECT_EQ(article->State, osNoChange);
}

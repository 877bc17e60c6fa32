/*
 * Checks the rows that the technical log and the connection record write on the server: ids taken
 * from the counter, texts cut to their columns, and dates from the server's clock. The
 * ServerRowsTest fixture holds the workstation's clock in 2001, so a date taken from it falls
 * outside the expected interval on a server that keeps its own time. Tests read the rows back
 * through Rows, as maps keyed by column name, and bracket the writes between two calls of
 * GetServerDateTime to check the stamps. The remaining tests cover the first-run question of
 * IsLogEmpty, failing writes and the shared log object.
 */
#include <gtest/gtest.h>

#include "core/Class_LogTechnique.h"
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <memory>

namespace {
// The workstation's clock, far from the server's: rows must not take it.
const TDateTime kHorlogePoste = TDateTime::EncodeDateTime(2001, 2, 3, 10, 0, 0);

class ServerRowsTest : public ::testing::Test
{
protected:
    ServerRowsTest()
    {
        RegisterCoreSchema();
        env = std::make_unique<TestDataModule>();
        Clock::SetFixed(kHorlogePoste);
    }
    ~ServerRowsTest() override
    {
        // The data module goes while the clock is still fixed. Clock and GlobalVar belong to the
        // whole process, so both are put back for the tests that follow.
        env.reset();
        Clock::Reset();
        GlobalVar = saved;
    }
    void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // The rows of `sql` as they are stored, one map per row.
    QList<QVariantMap> Rows(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        QList<QVariantMap> rows;
        for (; !q.Eof(); q.Next()) {
            QVariantMap row;
            for (int i = 0; i < q.FieldCount(); ++i) {
                TField &f = q.Fields(i);
                // Stamps as the program reads them, whatever the driver's type.
                const bool stamp = f.FieldName().startsWith(QLatin1String("DATE_")) && !f.IsNull();
                // A stored date becomes ISO text, which Stamp parses back and which can be
                // compared as a string. A null date goes in as it is, and the isNull checks on
                // DATE_FIN rely on that.
                row.insert(f.FieldName(), stamp ? QVariant(f.AsDateTime().ToIsoText()) : f.Value());
            }
            rows << row;
        }
        return rows;
    }
    // Reads the text that Rows makes, so the column has to be one whose name starts with DATE_.
    TDateTime Stamp(const QVariantMap &row, const char *column)
    {
        return TDateTime::FromIsoText(row.value(QString::fromLatin1(column)).toString());
    }
    // Each stamp lies between two readings of the server's clock.
    void ExpectServerTime(const QList<QVariantMap> &rows, const char *column, TDateTime before,
                          TDateTime after)
    {
        // An empty list passes without a single check, so assert the number of rows before calling
        // this.
        for (const QVariantMap &row : rows) {
            const TDateTime t = Stamp(row, column);
            EXPECT_GE(t, before) << row.value(QString::fromLatin1(column)).toString().toStdString();
            EXPECT_LE(t, after) << row.value(QString::fromLatin1(column)).toString().toStdString();
        }
    }

    // This initialiser runs before the constructor's body, so the copy holds the globals as they
    // were before the data module was made.
    TQuioGlobalVar saved = GlobalVar;
    std::unique_ptr<TestDataModule> env;
};

using LogTechnique = ServerRowsTest;
using ConnectionRecord = ServerRowsTest;
} // namespace

TEST_F(LogTechnique, RowsTakeTheCounterFromOneAndTheServersTime)
{
    const QString long300 = QString(300, u'm');
    // The second case goes over each width: a message of 300 characters is stored as 250, a
    // computer name of 45 as 40, a version of 25 as 20 and a user of 41 as 40. Its 255 is the
    // largest value that typeErreur can hold. In the third case a stored null passes as well as an
    // empty text, because toString gives an empty string for both.
    const struct
    {
        quint8 typeLog, typeAction, typeErreur;
        QString message, computer, version, user;
        // As stored: the texts cut to their columns.
        QString storedMessage, storedComputer, storedVersion, storedUser;
    } cases[] = {
        {1, 0, 0, QStringLiteral("Début de la vérification de version"), QStringLiteral("SRV-ECOLE"),
         QStringLiteral("1.1.999.410"), QStringLiteral("SERVEUR QUIO"),
         QStringLiteral("Début de la vérification de version"), QStringLiteral("SRV-ECOLE"),
         QStringLiteral("1.1.999.410"), QStringLiteral("SERVEUR QUIO")},
        {2, 3, 255, long300, QString(45, u'p'), QString(25, u'9'), QString(41, u'u'), QString(250, u'm'),
         QString(40, u'p'), QString(20, u'9'), QString(40, u'u')},
        {3, 4, 1, QString(), QString(), QString(), QString(), QString(), QString(), QString(), QString()},
    };
    TLogTechnique log;
    // Asked of the server, because the workstation's clock is stuck in 2001.
    const TDateTime before = DataModule1->GetServerDateTime();
    // Mind the order: Write takes the error type last, while the table lists it third.
    for (const auto &c : cases)
        log.Write(c.typeLog, c.typeAction, c.message, c.computer, c.version, c.user, c.typeErreur);
    const TDateTime after = DataModule1->GetServerDateTime();

    const QList<QVariantMap> rows =
        Rows(QStringLiteral("SELECT * FROM LOG_TECHNIQUE ORDER BY LOG_TECHNIQUE_ID"));
    ASSERT_EQ(rows.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto &c = cases[i];
        const QVariantMap &r = rows[i];
        EXPECT_EQ(r.value(QStringLiteral("LOG_TECHNIQUE_ID")).toInt(), i + 1);
        EXPECT_EQ(r.value(QStringLiteral("TYPE_LOG")).toInt(), c.typeLog);
        EXPECT_EQ(r.value(QStringLiteral("TYPE_ACTION")).toInt(), c.typeAction);
        EXPECT_EQ(r.value(QStringLiteral("TYPE_ERREUR")).toInt(), c.typeErreur);
        EXPECT_EQ(r.value(QStringLiteral("MESSAGE")).toString(), c.storedMessage);
        EXPECT_EQ(r.value(QStringLiteral("NOM_PC")).toString(), c.storedComputer);
        EXPECT_EQ(r.value(QStringLiteral("VERSION_QUIO")).toString(), c.storedVersion);
        EXPECT_EQ(r.value(QStringLiteral("NOM_USER")).toString(), c.storedUser);
    }
    ExpectServerTime(rows, "DATE_LOG", before, after);
    // On PostgreSQL the year must also differ from the workstation's; the test does not ask this
    // of another test database.
    if (TestDatabase::UsesPostgres())
        EXPECT_NE(Stamp(rows[0], "DATE_LOG").ToDate().year(), 2001);
}

TEST_F(LogTechnique, EmptyUntilRowOneExistsWhateverTheOtherRows)
{
    TLogTechnique log;
    EXPECT_TRUE(log.IsLogEmpty());
    // Written by another workstation after this object was made.
    Exec(QStringLiteral("INSERT INTO LOG_TECHNIQUE (LOG_TECHNIQUE_ID, DATE_LOG, TYPE_LOG, TYPE_ACTION) "
                        "VALUES (1, getdate(), 1, 0)"));
    // The row above was inserted by hand, so the counter has to follow; otherwise the next Write
    // would be given id 1 a second time.
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 1 WHERE TABLE_NAME = 'LOG_TECHNIQUE'"));
    // The same object said true a moment ago, so the answer has to be read from the table each
    // time and not remembered.
    EXPECT_FALSE(log.IsLogEmpty());
    log.Write(1, 1, QStringLiteral("suite"), QString(), QString(), QString(), 0);
    log.Write(1, 2, QStringLiteral("suite"), QString(), QString(), QString(), 0);
    Exec(QStringLiteral("DELETE FROM LOG_TECHNIQUE WHERE LOG_TECHNIQUE_ID > 1"));
    EXPECT_FALSE(log.IsLogEmpty());
    // Only row 1 counts: later rows alone are no first run done.
    log.Write(1, 3, QStringLiteral("suite"), QString(), QString(), QString(), 0);
    Exec(QStringLiteral("DELETE FROM LOG_TECHNIQUE WHERE LOG_TECHNIQUE_ID = 1"));
    // The row written just above is still in the table, yet the log counts as empty, since the
    // test is for id 1 and not for the number of rows.
    EXPECT_TRUE(log.IsLogEmpty());
}

TEST_F(LogTechnique, FailuresReachTheCallerAndWriteNoRow)
{
    const struct
    {
        const char *name;
        const char *breakIt;
        bool databaseError;
    } cases[] = {
        // Cumulative: the second fails before the column is needed.
        {"column missing", "ALTER TABLE LOG_TECHNIQUE DROP COLUMN MESSAGE", true},
        {"counter missing", "DELETE FROM COUNTERS WHERE TABLE_NAME = 'LOG_TECHNIQUE'", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QString::fromLatin1(c.breakIt));
        // Has an Ok ready in case the failure raises a message box, so that the run does not wait
        // for someone to click.
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        TLogTechnique log;
        try {
            log.Write(1, 0, QStringLiteral("x"), QString(), QString(), QString(), 0);
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &) {
            // EDatabaseError is caught ahead of the general type, so a database failure lands
            // here. The flag then tells whether the case expects it: a missing column does, a
            // missing counter has to arrive as another Exception.
            EXPECT_TRUE(c.databaseError);
        } catch (const Exception &e) {
            EXPECT_FALSE(c.databaseError) << e.Message().toStdString();
        }
        EXPECT_TRUE(Rows(QStringLiteral("SELECT LOG_TECHNIQUE_ID FROM LOG_TECHNIQUE")).isEmpty());
        EXPECT_TRUE(log.IsLogEmpty());
    }
}

TEST_F(LogTechnique, TheLoginsObjectIsMadeOnceAndKeptInTheGlobals)
{
    // Clears the pointer so that the first call has to make the object. The second call must
    // return the same address, which shows that no other object was made. The fixture puts the
    // former pointer back.
    GlobalVar.LogTechnique = nullptr;
    TLogTechnique &first = CreateGlobalLogTechnique();
    EXPECT_EQ(GlobalVar.LogTechnique, &first);
    EXPECT_EQ(&CreateGlobalLogTechnique(), &first);
    GlobalVar.LogTechnique->Write(1, 0, QStringLiteral("x"), QString(), QString(), QString(), 0);
    EXPECT_FALSE(first.IsLogEmpty());
}

TEST_F(ConnectionRecord, OpenedWithTheWorkstationAndClosedOnce)
{
    const TDateTime before = DataModule1->GetServerDateTime();
    // The returned id is what CloseConnectionRecord takes later. Of the two sessions only this one
    // is closed, and the other shows that a close touches no row but its own.
    const int dupont = OpenConnectionRecord(QStringLiteral("DUPONT"));
    const int prof = OpenConnectionRecord(QStringLiteral("un.code.de.connexion.de.professeur.long"));
    EXPECT_EQ(dupont, 1);
    EXPECT_EQ(prof, 2);
    CloseConnectionRecord(dupont);
    const TDateTime after = DataModule1->GetServerDateTime();

    QList<QVariantMap> rows = Rows(QStringLiteral("SELECT * FROM USER_QUIO ORDER BY USER_ID"));
    ASSERT_EQ(rows.size(), 2);
    const struct
    {
        int id;
        const char *code;
        bool closed;
    } expected[] = {{1, "DUPONT", true}, {2, "un.code.de.connexion.de.professeur.long", false}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap &r = rows[i];
        EXPECT_EQ(r.value(QStringLiteral("USER_ID")).toInt(), expected[i].id);
        EXPECT_EQ(r.value(QStringLiteral("USER_CODE")).toString(), QString::fromLatin1(expected[i].code));
        EXPECT_EQ(r.value(QStringLiteral("NOM_PC")).toString(), GetComputerNameStr());
        EXPECT_EQ(r.value(QStringLiteral("VERSION_QUIO")).toString(), GetProgramVersion());
        // A null DATE_FIN is the mark of a session that is still open.
        EXPECT_EQ(r.value(QStringLiteral("DATE_FIN")).isNull(), !expected[i].closed);
    }
    ExpectServerTime(rows, "DATE_CONNEXION", before, after);
    // The lower bound is the row's own start, which also checks that a session does not end before
    // it began.
    ExpectServerTime({rows[0]}, "DATE_FIN", Stamp(rows[0], "DATE_CONNEXION"), after);

    // A second close keeps the first end; 0 (no session) touches nothing.
    const QString firstEnd = rows[0].value(QStringLiteral("DATE_FIN")).toString();
    // Moves the workstation one day on and, on PostgreSQL, lets 1.1 seconds pass on the server.
    // The wait is longer than a second, so a close that rewrote DATE_FIN would change its text
    // even if stamps are shown in whole seconds.
    Clock::SetFixed(kHorlogePoste + 1.0);
    if (TestDatabase::UsesPostgres())
        Rows(QStringLiteral("SELECT 1 AS N FROM (SELECT pg_sleep(1.1)) AS attente"));
    CloseConnectionRecord(dupont);
    CloseConnectionRecord(0);
    rows = Rows(QStringLiteral("SELECT * FROM USER_QUIO ORDER BY USER_ID"));
    EXPECT_EQ(rows[0].value(QStringLiteral("DATE_FIN")).toString(), firstEnd);
    // Neither the repeated close nor the one with 0 may end the session that is still open.
    EXPECT_TRUE(rows[1].value(QStringLiteral("DATE_FIN")).isNull());
}

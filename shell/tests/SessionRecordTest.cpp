/*
 * Drives a desktop start from the login to the program's end and checks what it leaves in the
 * database: the user's connection row, and the version after an upgrade. Scripted login dialogs
 * type into the real fields and click the real button, while hooks replace the main window, the
 * pupil mode and the fatal exit. The fixture stores one user and one family and points the alias
 * QUIO2 at its test database, so RunQuio opens it through -DB2 and the tests read it over
 * connections of their own. The cases of a test share that database, so the connection rows add up
 * from one case to the next.
 */
#include "core/ConnectionSettings.h"
#include "core/Database.h"
#include "core/DatabaseUpgrade.h"
#include "core/base/ComputerFacts.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"
#include "shell/QuioApplication.h"
#include "shell/Frm_Login.h"
#include "shell/QuioStartup.h"
#include "shell/SingleInstance.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <vector>

namespace {

// One USER_QUIO row as the end of the program leaves it.
struct TConnexionRow
{
    int id = 0;
    QString code;
    bool closed = false;
};

// The expected counterpart of the row above, with plain C strings so that the case tables can be
// written as literals.
struct TRowAtEnd
{
    int id;
    const char *code;
    bool closed;
};

// The tables are known before the test database (a member) is made.
struct DemoSchemaFirst
{
    // As the first base of the fixture this runs ahead of its members; a call in the fixture's
    // constructor body would come after the database had been built.
    DemoSchemaFirst() { RegisterDemoSchema(); }
};

// The connection row of a desktop start, from the login to the program's end.
class SessionRecord : private DemoSchemaFirst, public ::testing::Test
{
protected:
    SessionRecord()
    {
        SetSingleInstanceFolder(runtime.path());
        m_appData = qgetenv("APPDATA");
        qputenv("APPDATA", runtime.path().toUtf8());
        // Records the code instead of ending the process, which would take the whole test run with
        // it.
        SetFatalErrorExit([this](int code) { fatalExit = code; });
        // Has to come before the family is inserted, because its password is encrypted a few lines
        // below; the user's password is hashed instead.
        Secrets::SetSchoolKeyFile(runtime.filePath(QStringLiteral("ecole.key")));
        {
            auto setup = db.Connect(QStringLiteral("session-setup"));
            InsertUser(*setup, {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1"))});
            InsertFamily(*setup, 77, QStringLiteral("famille.dupont"),
                         Secrets::Encrypt(QStringLiteral("Fam-Pw")));
        }
        TAliasProfile profile;
        profile.profile = db.Profile();
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
    }
    ~SessionRecord() override
    {
        // The hooks hold references to locals of a test body that has already returned, so they
        // are dropped here, also after an ASSERT that left the test early.
        SetShowMainWindow(nullptr);
        SetShowPupilMode(nullptr);
        SetFatalErrorExit(nullptr);
        QSettings().remove(QStringLiteral("Connexions"));
        Secrets::SetSchoolKeyFile(QString());
        qputenv("APPDATA", m_appData);
        SetSingleInstanceFolder(QString());
    }

    // Reads the connection rows in the order of their ids, so the last one is the newest. A row
    // counts as closed once DATE_FIN is filled. It opens its own connection, which lets the
    // main-window hook call it while the program is running.
    QList<TConnexionRow> Rows()
    {
        auto c = db.Connect(QStringLiteral("session-read"));
        TQuery q(c.get());
        q.SQL().Add(QStringLiteral("SELECT USER_ID, USER_CODE, DATE_FIN FROM USER_QUIO ORDER BY USER_ID"));
        q.Open();
        QList<TConnexionRow> rows;
        for (; !q.Eof(); q.Next())
            rows.append({q.Fields(0).AsInteger(), q.Fields(1).AsString(), !q.Fields(2).IsNull()});
        return rows;
    }

    GlobalsSnapshot globals;
    QTemporaryDir runtime;
    TestDatabase db;
    std::optional<int> fatalExit;

private:
    QByteArray m_appData;
};

TEST_F(SessionRecord, OpenWhileTheProgramRunsAndClosedAtItsEndHoweverItEnds)
{
    // The order of the cases matters, since rows are never removed between them: the first leaves
    // row 1, the second adds row 2, and the family adds none, so two rows are still expected. The
    // first case types the code in lower case and expects it stored in capitals.
    const struct
    {
        const char *name;
        const char *code;
        const char *password;
        bool raise; // the main window meets a database error
        int exitCode;
        std::vector<TRowAtEnd> rowsAtEnd;
    } cases[] = {
        {"main window closed", "dupont", "Secret-1", false, 7, {{1, "DUPONT", true}}},
        {"fatal error",
         "DUPONT",
         "Secret-1",
         true,
         kCodeErreurFatale,
         {{1, "DUPONT", true}, {2, "DUPONT", true}}},
        // A family opens no session of the program's users.
        {"family", "famille.dupont", "Fam-Pw", false, 5, {{1, "DUPONT", true}, {2, "DUPONT", true}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TConnexionRow> whileRunning;
        int idWhileRunning = -1;
        // Takes the place of the main window's run. The row and the id are noted before the
        // exception is thrown, so the fatal case can still be compared with what was open at that
        // time.
        SetShowMainWindow([&](const TLoginResult &) -> int {
            idWhileRunning = CurrentUser.ConnexionId;
            const QList<TConnexionRow> rows = Rows();
            if (!rows.isEmpty())
                whileRunning = rows.last();
            if (c.raise)
                throw EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("Serveur perdu"));
            return 7;
        });
        SetShowPupilMode([&](const TLoginResult &) { return 5; });
        ScopedModalHandler login([&](QDialog &d) {
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtCode")),
                             QString::fromLatin1(c.code));
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")),
                             QString::fromLatin1(c.password));
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            // Returns the result that the click on the button gave the dialog, so a refused
            // password would show as a refused login and not as a success.
            return d.result();
        });
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        EXPECT_EQ(RunQuio(*qApp, {QStringLiteral("-DB2")}), c.exitCode);

        const QList<TConnexionRow> rows = Rows();
        ASSERT_EQ(static_cast<size_t>(rows.size()), c.rowsAtEnd.size());
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, c.rowsAtEnd[i].id) << i;
            EXPECT_EQ(rows[i].code, QString::fromLatin1(c.rowsAtEnd[i].code)) << i;
            EXPECT_EQ(rows[i].closed, c.rowsAtEnd[i].closed) << i;
        }
        // The id in memory must go back to 0 after a normal end as well as after the fatal error,
        // or it would refer to a closed row.
        EXPECT_EQ(CurrentUser.ConnexionId, 0);
        // A family goes to the pupil mode, so the main-window hook is not called and there is no
        // open row to compare.
        if (QLatin1String(c.code).startsWith(QLatin1String("famille")))
            continue;
        ASSERT_TRUE(whileRunning.has_value());
        EXPECT_EQ(whileRunning->id, rows.last().id);
        EXPECT_EQ(idWhileRunning, rows.last().id);
        EXPECT_FALSE(whileRunning->closed);
    }
}

TEST_F(SessionRecord, AUserLoginUpgradesAnOlderDatabaseThenOffersTheServerInstallation)
{
    // An older or empty version runs the step once and ends at the program's version. A newer one
    // runs nothing and asks, and an unreadable one shows a report without reaching the step; both
    // keep the stored text.
    const struct
    {
        const char *stored;
        int upgrades;
        std::optional<MessageAnswer> box; // Ok: the upgrade's report of what failed; No: the offer of a newer program
        const char *after;
    } cases[] = {
        {"1.0.0.0", 1, std::nullopt, nullptr}, // nullptr: the program's version
        {"9.0.0.0", 0, MessageAnswer::No, "9.0.0.0"},
        {"", 1, std::nullopt, nullptr}, // never recorded
        {"1.2.x", 0, MessageAnswer::Ok, "1.2.x"}, // tried, stopped before any step
    };
    int upgrades = 0;
    // The step only counts its calls, so the test sees whether the upgrade reached its steps
    // without changing any table.
    RegisterUpgradeStep(QStringLiteral("compte"), [&](TUpgradeRun &) { ++upgrades; });
    QStringList installs;
    SetServerInstallHook([&](const QString &code) { installs << code; });
    SetShowMainWindow([](const TLoginResult &) { return 0; });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        {
            auto setup = db.Connect(QStringLiteral("session-version"));
            TQuery q(setup.get());
            q.SQL().Add(QStringLiteral("UPDATE PARAM SET VALEUR = :v WHERE CODE_PARAM = 'VERSIONDB'"));
            q.ParamByName(QStringLiteral("v")).SetAsString(QString::fromLatin1(c.stored));
            q.ExecSQL();
        }
        upgrades = 0;
        installs.clear();
        ScopedModalHandler login([&](QDialog &d) {
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtCode")), QStringLiteral("DUPONT"));
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")), QStringLiteral("Secret-1"));
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            return d.result();
        });
        const bool box = c.box.has_value();
        // The responder is built in place, with one answer when a box is expected and with none
        // otherwise; it is made anew for each case so that the boxes of the previous one are not
        // counted.
        std::optional<ScriptedMessageResponder> scripted;
        if (box)
            scripted.emplace(std::initializer_list<MessageAnswer>{*c.box});
        else
            scripted.emplace();
        ScriptedMessageResponder &boxes = *scripted;
        EXPECT_EQ(RunQuio(*qApp, {QStringLiteral("-DB2")}), 0);
        EXPECT_EQ(upgrades, c.upgrades);
        EXPECT_EQ(boxes.Shown().size(), box ? 1 : 0);
        // The installation is offered once after the login in every case, including those where
        // the database was left as it was.
        EXPECT_EQ(installs, QStringList{QStringLiteral("DUPONT")});
        auto check = db.Connect(QStringLiteral("session-version"));
        TQuery q(check.get());
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'VERSIONDB'"));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsString(), c.after ? QString::fromLatin1(c.after) : GetProgramVersion());
    }
    // Step and hook refer to locals of this test and must go before it returns. The loop uses
    // EXPECT and not ASSERT, so a failed check still gets here.
    ClearUpgradeSteps();
    SetServerInstallHook(nullptr);
}

} // namespace

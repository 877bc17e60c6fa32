/*
 * Follows SMS form gateway and meal service calls from the wrapper's parameters to the library's
 * export and back. In the fixture tests a case scripts an export, calls its wrapper and then takes
 * the log, which must hold exactly one gateway call; taking it also clears the way for the next
 * case. Two further tests work without the fixture: one passes a null handle or a library lacking
 * these exports, the other lets the real library run into a closed port.
 */
#include "core/tests/comm/FakeComm.h"

#include "core/base/Messages.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QSettings>
#include <QTcpServer>

// The form gateway and meal service wrappers: on the stand-in for their
// arguments and answers, and on the real library beside the program for its
// failures and the connection check.

namespace {
// Empties the log, leaves out the set-up calls whose names start with "dx", and expects a single
// call to remain. Its arguments are returned and its name goes to *call. With nothing recorded,
// the expectation fails, the list is empty and *call keeps its old value.
QStringList GatewayArgs(FakeCommFolder &fake, QString *call)
{
    QList<FakeCall> calls;
    for (const FakeCall &c : fake.TakeCalls())
        if (!c.call.startsWith(QLatin1String("dx")))
            calls.append(c);
    EXPECT_EQ(calls.size(), 1);
    if (calls.isEmpty())
        return {};
    *call = calls.front().call;
    return calls.front().args;
}

class GatewayBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fake.Use();
        handle = LoadCommLibrary();
        ASSERT_NE(handle, nullptr);
    }
    // Runs before the members are destroyed, so the library is released while its temporary folder
    // still exists.
    void TearDown() override { UnloadCommLibrary(handle); }
    ScriptedMessageResponder noBox;
    FakeCommFolder fake;
    QLibrary *handle = nullptr;
};
} // namespace

TEST_F(GatewayBinding, FormGatewaysPassTheirValuesAndKeepTheReply)
{
    struct Case
    {
        bool serverEdition;
        const char *exportName;
    };
    // The edition flag selects the export: false calls EnvoiSmsOVH, true calls EnvoiSmsOVH2, with
    // the same six arguments.
    for (const Case &c : {Case{false, "EnvoiSmsOVH"}, Case{true, "EnvoiSmsOVH2"}}) {
        SCOPED_TRACE(c.exportName);
        // The blank line and the final line feed must survive, which shows that the reply is not
        // trimmed.
        fake.Script(c.exportName, 0, QStringLiteral("OK\n\n77\n"));
        QString reply;
        EXPECT_EQ(SendSmsOvhViaComm(handle, c.serverEdition, QStringLiteral("sms-1"), QStringLiteral("l"),
                                    QStringLiteral("p&w"), QStringLiteral("Ecole"), QStringLiteral("0032470"),
                                    QStringLiteral("Réunion"), reply),
                  0);
        EXPECT_EQ(reply, QStringLiteral("OK\n\n77\n"));
        QString call;
        // The ampersand and the accent arrive as typed: the wrapper does no form encoding of its
        // own.
        EXPECT_EQ(GatewayArgs(fake, &call),
                  QStringList({"sms-1", "l", "p&w", "Ecole", "0032470", QStringLiteral("Réunion")}));
        EXPECT_EQ(call, QLatin1String(c.exportName));
    }
    struct Failure
    {
        int status;
        QString reply;
        QString expected;
    };
    // A failure with a text keeps that text. With an empty one the wrapper builds a sentence
    // around the status, so 7 gives "(code 7)".
    const Failure failures[] = {
        {1, QStringLiteral("Envoi du SMS impossible : délai dépassé"), QStringLiteral("Envoi du SMS impossible : délai dépassé")},
        {7, QString(), QStringLiteral("L'envoi du SMS a échoué (code 7).")},
    };
    for (const Failure &f : failures) {
        fake.Script("EnvoiSMSExtraPro", f.status, f.reply);
        QString reply;
        // Both statuses, 1 and 7, come back as 1; the original number survives only in the
        // generated text.
        EXPECT_EQ(SendSmsExtraProViaComm(handle, QStringLiteral("l"), QStringLiteral("p"), QStringLiteral("0032470"),
                                         QStringLiteral("Sig"), QStringLiteral("m"), reply),
                  1);
        EXPECT_EQ(reply, f.expected);
        QString call;
        EXPECT_EQ(GatewayArgs(fake, &call), QStringList({"l", "p", "0032470", "Sig", "m"}));
    }
}

TEST_F(GatewayBinding, MealWrappersPassStudentDateKeyAndAddress)
{
    // The half shows that the fraction reaches the library and is not cut to a whole number.
    const TDateTime date = TDateTime(45356.5);
    const QString key = QStringLiteral("cle");
    const QString url = QStringLiteral("https://repas.example/V001");
    struct Query
    {
        const char *exportName;
        std::function<QString()> call;
        QStringList args;
    };
    // Formatted exactly as TakeCalls formats numbers, so the comparison does not depend on
    // rounding.
    const QString d = QString::number(45356.5, 'g', 17);
    // Several of these exports take identical arguments, so the recorded export name is what tells
    // them apart. The student numbers 42, 43 and 44 differ for the same purpose. The lambdas refer
    // to the locals above and must be called within this test.
    const Query queries[] = {
        {"LMVGetReservationAllEleveFromDate", [&] { return LmvReservationsAllFromDateViaComm(handle, date, key, url); }, {d, key, url}},
        {"LMVGetReservationAllEleveOneDay", [&] { return LmvReservationsAllOneDayViaComm(handle, date, key, url); }, {d, key, url}},
        {"LMVGetReservationAllEleveOneDayWithID", [&] { return LmvReservationsAllOneDayWithIdViaComm(handle, date, key, url); }, {d, key, url}},
        {"LMVGetReservationEleveFromDate", [&] { return LmvReservationsStudentFromDateViaComm(handle, 42, date, key, url); }, {"42", d, key, url}},
        {"LMVGetReservationEleveFromDateWithID", [&] { return LmvReservationsStudentFromDateWithIdViaComm(handle, 43, date, key, url); }, {"43", d, key, url}},
        {"LMVGetReservationEleveOneDay", [&] { return LmvReservationsStudentOneDayViaComm(handle, 44, date, key, url); }, {"44", d, key, url}},
    };
    for (const Query &q : queries) {
        SCOPED_TRACE(q.exportName);
        fake.Script(q.exportName, 0, QStringLiteral("date;type\r\n2024-03-05;1\r\n"));
        EXPECT_EQ(q.call(), QStringLiteral("date;type\r\n2024-03-05;1\r\n"));
        QString call;
        EXPECT_EQ(GatewayArgs(fake, &call), q.args);
        EXPECT_EQ(call, QLatin1String(q.exportName));
    }
    // The library's 1 must become true and its 0 false.
    for (int answer : {1, 0}) {
        fake.Script("LMVSetReservationEleve", answer);
        fake.Script("LMVDeleteReservationEleve", answer);
        fake.Script("LMVPutSoldeRepas", answer);
        fake.Script("LMVCheckInternetTCP", answer);
        QString call;
        EXPECT_EQ(LmvSetReservationViaComm(handle, 7, 2, date, key, url), answer == 1);
        EXPECT_EQ(GatewayArgs(fake, &call), QStringList({"7", "2", d, key, url}));
        EXPECT_EQ(LmvDeleteReservationViaComm(handle, 8, 3, date, key, url), answer == 1);
        EXPECT_EQ(GatewayArgs(fake, &call), QStringList({"8", "3", d, key, url}));
        // The balance travels as text, so its decimal comma is kept.
        EXPECT_EQ(LmvPutMealBalanceViaComm(handle, 9, 1, QStringLiteral("12,50"), key, url), answer == 1);
        EXPECT_EQ(GatewayArgs(fake, &call), QStringList({"9", "1", "12,50", key, url}));
        EXPECT_EQ(LmvCheckInternetViaComm(handle), answer == 1);
        // The connection check has run, but its record has not been taken yet: the variable still
        // holds the name from the previous GatewayArgs. The next line takes the new record and
        // replaces it.
        EXPECT_EQ(call, QStringLiteral("LMVPutSoldeRepas"));
        GatewayArgs(fake, &call);
        EXPECT_EQ(call, QStringLiteral("LMVCheckInternetTCP"));
    }
}

TEST(GatewayBindingWithoutLibrary, WrappersGiveTheirNotCalledValues)
{
    QString reply;
    // With a null handle, sending returns the failure value 1 and explains itself in the reply.
    // The meal wrappers have no reply parameter and return an empty string or false.
    EXPECT_EQ(SendSmsOvhViaComm(nullptr, false, {}, {}, {}, {}, {}, {}, reply), 1);
    EXPECT_EQ(reply, CommLibraryNotLoadedText());
    reply.clear();
    EXPECT_EQ(SendSmsExtraProViaComm(nullptr, {}, {}, {}, {}, {}, reply), 1);
    EXPECT_EQ(reply, CommLibraryNotLoadedText());
    // A library that predates the gateways: the obsolete-library text.
    QLibrary older(QStringLiteral(FAKEP11_PATH));
    ASSERT_TRUE(older.load());
    // Emptied so that the text left by the null handle cannot be mistaken for a new one.
    reply.clear();
    EXPECT_EQ(SendSmsOvhViaComm(&older, true, {}, {}, {}, {}, {}, {}, reply), 1);
    EXPECT_EQ(reply, ObsoleteCommLibraryText());
    EXPECT_EQ(SendSmsExtraProViaComm(&older, {}, {}, {}, {}, {}, reply), 1);
    EXPECT_EQ(reply, ObsoleteCommLibraryText());
    EXPECT_EQ(LmvReservationsAllFromDateViaComm(&older, TDateTime(45000.0), {}, {}), QString());
    EXPECT_FALSE(LmvCheckInternetViaComm(&older));
    older.unload();
    EXPECT_EQ(LmvReservationsAllFromDateViaComm(nullptr, TDateTime(45000.0), {}, {}), QString());
    EXPECT_EQ(LmvReservationsStudentOneDayViaComm(nullptr, 1, TDateTime(45000.0), {}, {}), QString());
    EXPECT_FALSE(LmvSetReservationViaComm(nullptr, 1, 1, TDateTime(45000.0), {}, {}));
    EXPECT_FALSE(LmvPutMealBalanceViaComm(nullptr, 1, 1, {}, {}, {}));
    EXPECT_FALSE(LmvCheckInternetViaComm(nullptr));
}

// The real library: nothing answers on the gateways' and the service's
// ports, so every wrapper reports its failure; the connection check follows
// the probe's port.
TEST(GatewayBindingRealLibrary, FailuresAndTheConnectionCheck)
{
    ScriptedMessageResponder noBox;
    // Makes the loader look for the real library again.
    SetCommLibraryFolderForTests(QString());
    QTemporaryDir dir;
    // A loopback port found free and left without a listener, so connections are refused at once
    // instead of waiting for a timeout.
    const QString closed = QStringLiteral("https://127.0.0.1:%1").arg(mailpeers::FreeLoopbackPort());
    QTcpServer listening;
    // No port is given, so the system chooses one; it is read back for the settings below.
    ASSERT_TRUE(listening.listen(QHostAddress::LocalHost));
    {
        // The inner block destroys the settings object, so the file is complete before the library
        // is loaded.
        QSettings s(dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Sms/HoteOVH"), closed);
        s.setValue(QStringLiteral("Sms/HoteExtraPro"), closed);
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Repas/TestInternet"), QStringLiteral("127.0.0.1:%1").arg(listening.serverPort()));
        s.sync();
    }
    qputenv("QUIO_COMM_SETTINGS", dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    // Both editions must report the same kind of failure.
    for (bool server : {false, true}) {
        QString reply;
        EXPECT_EQ(SendSmsOvhViaComm(handle, server, QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("p"),
                                    QStringLiteral("f"), QStringLiteral("t"), QStringLiteral("m"), reply),
                  1);
        // The words after the prefix come from the network error, so they are left out of the
        // comparison.
        EXPECT_TRUE(reply.startsWith(QStringLiteral("Envoi du SMS impossible : "))) << reply.toStdString();
    }
    QString reply;
    EXPECT_EQ(SendSmsExtraProViaComm(handle, QStringLiteral("l"), QStringLiteral("p"), QStringLiteral("t"),
                                     QStringLiteral("s"), QStringLiteral("m"), reply),
              1);
    EXPECT_TRUE(reply.startsWith(QStringLiteral("Envoi du SMS impossible : ")));
    EXPECT_EQ(LmvReservationsAllOneDayViaComm(handle, TDateTime(45000.0), QStringLiteral("k"), closed), QString());
    EXPECT_FALSE(LmvSetReservationViaComm(handle, 1, 1, TDateTime(45000.0), QStringLiteral("k"), closed));
    EXPECT_FALSE(LmvPutMealBalanceViaComm(handle, 1, 1, QStringLiteral("0"), QStringLiteral("k"), closed));
    // The system completes the connection for a listening socket by itself, so the check succeeds
    // although this test never accepts it.
    EXPECT_TRUE(LmvCheckInternetViaComm(handle));
    // With the listener gone, the same address and the same loaded library must give the opposite
    // answer.
    listening.close();
    EXPECT_FALSE(LmvCheckInternetViaComm(handle));
    UnloadCommLibrary(handle);
    // No object restores this variable, so it is removed by hand for the tests that follow.
    qunsetenv("QUIO_COMM_SETTINGS");
}

/*
 * Runs the unattended server modes and the desktop upgrade offer against a local HTTPS server,
 * with a signing key made for the suite and a recorder in place of real process starts. The base
 * fixture announces the certificate and the key through QSettings, and Serve publishes a version
 * text, two signed programs and a report address. The derived fixtures add a database, reached by
 * alias through RunQuio or through a connected data module. Serve has to come before the run under
 * test, because it writes the server's address to the settings. The tests then compare log rows,
 * received requests and recorded starts.
 */
#include "core/ConnectionSettings.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/ServerMaintenance.h"
#include "core/WorkstationSettings.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/http/LocalServers.h"
#include "core/tests/http/UpdateSigning.h"
#include "demo/SchoolFixture.h"
#include "platform/TQuery.h"
#include "shell/QuioStartup.h"
#include "shell/ServerModes.h"
#include "shell/SingleInstance.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/database/TestDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

namespace {

using localservers::HttpsServer;
using localservers::Route;
using localservers::TestPki;
using updatesigning::SigningKey;

// The two programs differ in their comment line, so a signature made for one does not fit the
// other, and a mix-up of the two routes would show.
const QByteArray kUpdater = "#!/bin/sh\n# serveur\nexit 0\n";
const QByteArray kUpgrade = "#!/bin/sh\n# poste\nexit 0\n";
const QString kQuestion =
    QStringLiteral("Votre version d'QUIO est obsolète. Voulez-vous mettre à jour QUIO vers la version 1.5 ?");

// Sets Qt's application version for one scope. The destructor puts the old value back even when a
// failed ASSERT leaves the test early, so a made-up version does not reach later tests.
class ApplicationVersion
{
public:
    explicit ApplicationVersion(const QString &version) : m_saved(QCoreApplication::applicationVersion())
    {
        QCoreApplication::setApplicationVersion(version);
    }
    ~ApplicationVersion() { QCoreApplication::setApplicationVersion(m_saved); }

private:
    QString m_saved;
};

// The update server on 127.0.0.1, the signing key, a recorded start instead
// of a real one.
class ServerModeTest : public ::testing::Test
{
protected:
    // Keys and certificates are made once per suite, not once per test. The three derived fixtures
    // are suites of their own and inherit this pair, so the shared pointers are filled again
    // before each of them runs.
    static void SetUpTestSuite()
    {
        s_pki = new TestPki;
        s_key = new SigningKey;
    }
    static void TearDownTestSuite()
    {
        delete s_key;
        delete s_pki;
    }

    ServerModeTest()
        : starter([this](const QString &program, const QStringList &arguments) {
              // Program and arguments are joined with a space in between even when there are no
              // arguments, so such a start is recorded as the path followed by one space.
              started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
              return 0;
          })
    {
        RegisterDemoSchema();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        QSettings().setValue(QStringLiteral("Deploiement/CleMiseAJour"), s_key->PublicKeyFile());
        // Emptied before the test as well as after it, so a download left behind by an interrupted
        // run can't pass for a new one.
        QDir(PrivateDownloadFolder()).removeRecursively();
    }
    ~ServerModeTest() override
    {
        // The routines are registered outside the fixture and would outlive it, so both unattended
        // modes are cleared here, including for the fixtures that never installed them.
        RegisterModeRoutine(TModeDemarrage::MiseAJourServeur, nullptr);
        RegisterModeRoutine(TModeDemarrage::RapportUtilisation, nullptr);
        QSettings().remove(QStringLiteral("Deploiement"));
        QSettings().remove(QStringLiteral("Connexions"));
        QDir(PrivateDownloadFolder()).removeRecursively();
    }

    // Replaces the running server. The old one is stopped first, and the new one starts with an
    // empty list of requests, which lets a loop call this once per case and look only at that
    // case's traffic.
    void Serve(const QByteArray &version)
    {
        server.reset();
        server = std::make_unique<HttpsServer>(
            *s_pki, std::map<QByteArray, Route>{
                        {"/version_serveur.txt", {200, version}},
                        {"/update/Quio-UpdateServeur.exe", {200, kUpdater}},
                        {"/update/Quio-UpdateServeur.exe.sig", {200, s_key->Sign(kUpdater)}},
                        {"/update/QUIO-Upgrade.exe", {200, kUpgrade}},
                        {"/update/QUIO-Upgrade.exe.sig", {200, s_key->Sign(kUpgrade)}},
                        {"/suivi.php", {200, "ok"}},
                    });
        // The address is known only once the server has been built, so it is stored last and again
        // after each replacement.
        QSettings().setValue(QStringLiteral("Deploiement/ServeurMiseAJour"), server->Url(""));
    }
    QStringList Targets() const
    {
        QStringList out;
        for (const auto &r : server->Requests())
            out << QString::fromUtf8(r.method + ' ' + r.target);
        return out;
    }
    static QString Newer()
    {
        QStringList parts = GetProgramVersion().split(QLatin1Char('.'));
        parts.last() = QString::number(parts.last().toInt() + 1);
        return parts.join(QLatin1Char('.'));
    }

    static TestPki *s_pki;
    static SigningKey *s_key;
    // First of the instance members, so the records are copied before the others are built and
    // given back after the others are gone.
    GlobalsSnapshot globals;
    std::unique_ptr<HttpsServer> server;
    QStringList started;
    // Declared after the list its callback writes to, so it is removed before that list is
    // destroyed.
    ScopedProgramStarter starter;
};

TestPki *ServerModeTest::s_pki = nullptr;
SigningKey *ServerModeTest::s_key = nullptr;

// The unattended modes, started as the scheduler starts them, on the
// database of an alias.
class UnattendedServerModes : public ServerModeTest
{
protected:
    UnattendedServerModes()
    {
        // By now the base constructor has registered the schema and the database member has been
        // built on it. The alias QUIO2 is the one that the switch -DB2 selects in the tests.
        InstallServerModes();
        TAliasProfile profile;
        profile.profile = db.Profile();
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
    }

    // Runs the program's entry point in this process and returns its exit code. Stderr is captured
    // around the call because a mode without a user reports there; the text is dropped unless the
    // caller passes a string.
    int Run(const QStringList &args, QString *stderrText = nullptr)
    {
        testing::internal::CaptureStderr();
        const int code = RunQuio(*qApp, args);
        const std::string err = testing::internal::GetCapturedStderr();
        if (stderrText)
            *stderrText = QString::fromStdString(err);
        return code;
    }

    // Returns the technical log as type/action/user/message lines in the order of their ids, then
    // empties the table so that the next case starts from nothing. Calling it twice in a row
    // therefore gives an empty second list.
    QStringList LogRows()
    {
        auto conn = db.Connect(QStringLiteral("lecture-log"));
        TQuery q(conn.get());
        q.SQL().Add(QStringLiteral("SELECT TYPE_LOG, TYPE_ACTION, NOM_USER, MESSAGE FROM LOG_TECHNIQUE "
                                   "ORDER BY LOG_TECHNIQUE_ID"));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next())
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(q.Fields(0).AsInteger())
                        .arg(q.Fields(1).AsInteger())
                        .arg(q.Fields(2).AsString(), q.Fields(3).AsString());
        // The two texts above go in with a single arg call, so a percent sign in the user name is
        // not taken for a placeholder of the message.
        conn->Execute(QStringLiteral("DELETE FROM LOG_TECHNIQUE"));
        return rows;
    }

    TestDatabase db;
};

TEST_F(UnattendedServerModes, TheUpdateModeChecksTheVersionThenDownloadsAndStarts)
{
    const QString check = QStringLiteral("1/0/SERVEUR QUIO/Vérification nouvelle version QUIO");
    const QString path = QDir(PrivateDownloadFolder()).filePath(QStringLiteral("Quio-UpdateServeur.exe"));
    // A newer version leaves three log rows and one start. The program's own version, or an empty
    // answer, leaves the check row alone and starts nothing.
    const struct
    {
        QString published;
        QStringList rows;
        QStringList started;
    } cases[] = {
        {Newer(),
         {check, QStringLiteral("1/0/SERVEUR QUIO/Nouvelle version QUIO trouvée"),
          QStringLiteral("1/1/SERVEUR QUIO/Téléchargement Quio-UpdateServeur.exe effectué")},
         {path + QStringLiteral(" /verysilent")}},
        {GetProgramVersion(), {check}, {}},
        {QString(), {check}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.published.toStdString());
        started.clear();
        // The path is the same for every case, so a file from the case before is removed and the
        // download has to happen again.
        QFile::remove(path);
        Serve(c.published.toUtf8() + "\n");
        // The switch is in lower case and after the database here; the other tests write theirs in
        // capitals or put it first, so neither case nor order may matter.
        EXPECT_EQ(Run({QStringLiteral("-DB2"), QStringLiteral("-majserveur")}), 0);
        EXPECT_EQ(LogRows(), c.rows);
        EXPECT_EQ(started, c.started);
        // The program may be fetched only when it is going to be started: the version check alone
        // must not download it.
        EXPECT_EQ(Targets().contains(QStringLiteral("GET /update/Quio-UpdateServeur.exe")), !c.started.isEmpty());
    }
}

TEST_F(UnattendedServerModes, TheHelloModeSendsTheUsageReport)
{
    {
        auto conn = db.Connect(QStringLiteral("preparation"));
        // The schema may already hold these two parameters, so they are deleted before being
        // inserted with known values.
        conn->Execute(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM IN ('FASE', 'NOM_OFFIC')"));
        conn->Execute(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('FASE', '0001234')"));
        conn->Execute(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('NOM_OFFIC', 'Lycée')"));
    }
    Serve("1.0");
    EXPECT_EQ(Run({QStringLiteral("-HELLO"), QStringLiteral("-DB2")}), 0);
    // The school number loses its leading zeros, 0001234 giving 1234, and the name is sent in
    // Latin-1, where é is the single byte E9; UTF-8 would give %C3%A9. One request is expected and
    // no other.
    EXPECT_EQ(Targets(), QStringList{QStringLiteral("POST /suivi.php?code=1234&contenu=Lyc%E9e&repertoire=") +
                                     GetProgramVersion()});
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UnattendedServerModes, WithoutTheDatabaseNothingIsAskedOfTheServer)
{
    QTemporaryDir nowhere;
    TAliasProfile profile;
    profile.profile.kind = SqlDialect::Kind::SQLite;
    // The parent folder does not exist and SQLite does not create folders, so opening this
    // database fails instead of producing a new empty file.
    profile.profile.path = nowhere.filePath(QStringLiteral("absent/quio.db"));
    SaveProfileForAlias(QStringLiteral("QUIO3"), profile);
    // A newer version is on offer, so an update mode that went on without its database would find
    // something to download and the checks at the end would see it.
    Serve(Newer().toUtf8());
    for (const char *mode : {"-MAJSERVEUR", "-HELLO"}) {
        SCOPED_TRACE(mode);
        QString err;
        EXPECT_EQ(Run({QStringLiteral("-DB3"), QString::fromLatin1(mode)}, &err), kCodeConnexionImpossible);
        EXPECT_FALSE(err.isEmpty()); // the connection's box, on stderr
    }
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_TRUE(started.isEmpty());
}

// The offer made at start-up, on a connected module.
class DesktopUpgradeOffer : public ServerModeTest
{
protected:
    DesktopUpgradeOffer() { env = std::make_unique<TestDataModule>(); }
    ~DesktopUpgradeOffer() override
    {
        // The module goes while the server and the start recorder still exist. The registry value
        // is removed separately because the snapshot of globals does not cover it.
        env.reset();
        UserRegistryKey()->remove(QStringLiteral("Serveur"));
    }
    std::unique_ptr<TestDataModule> env;
};

TEST_F(DesktopUpgradeOffer, OnlyAProgramOlderThanTheDatabaseAsksAndOnlyYesUpgrades)
{
    const QString path = QDir(PrivateDownloadFolder()).filePath(QStringLiteral("QUIO-Upgrade.exe"));
    // The program's version is compared with the one stored in the database, not with the "1.0"
    // that the server publishes. Where no question is expected the scripted answer is Yes, so a
    // question asked by mistake would also show as a request and a start.
    const struct
    {
        const char *program;
        const char *database;
        bool asked;
        MessageAnswer answer;
        bool upgraded;
    } cases[] = {
        {"1.0.0.0", "2.0.0.0", true, MessageAnswer::No, false},
        {"1.0.0.0", "2.0.0.0", true, MessageAnswer::Yes, true},
        {"2.0.0.0", "2.0.0.0", false, MessageAnswer::Yes, false},
        {"3.0.0.0", "2.0.0.0", false, MessageAnswer::Yes, false},
        {"1.0.0.0", "2.x.0.0", false, MessageAnswer::Yes, false}, // unreadable: the start goes on
    };
    Serve("1.0");
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " / " + c.database);
        // One server serves the whole loop, so its requests, the recorded starts and the registry
        // value are reset by hand for each case.
        server->ClearRequests();
        started.clear();
        UserRegistryKey()->remove(QStringLiteral("Serveur"));
        ApplicationVersion version(QString::fromLatin1(c.program));
        DataModule1->SetParameter(QStringLiteral("VERSIONDB"), QString::fromLatin1(c.database));
        // Accepting the upgrade must copy this server name to the registry value Serveur;
        // refusing, or not being asked, must leave that value absent.
        GlobalParams.SERVEUR15 = QStringLiteral("srv-quio15");
        ScriptedMessageResponder boxes{c.answer};
        EXPECT_NO_THROW(OfferDesktopUpgrade());
        if (!c.asked) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
        } else {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Question);
            EXPECT_EQ(boxes.Shown()[0].text, kQuestion);
        }
        EXPECT_EQ(!server->Requests().empty(), c.upgraded);
        // The upgrade program is started without arguments, hence the lone space after its path.
        EXPECT_EQ(started, c.upgraded ? QStringList{path + QLatin1Char(' ')} : QStringList());
        EXPECT_EQ(ReadRegistryString(QStringLiteral("Serveur")),
                  c.upgraded ? QStringLiteral("srv-quio15") : QString());
    }
}

// The desktop start asks after the connection, before the login.
class DesktopStartOffer : public ServerModeTest
{
protected:
    DesktopStartOffer()
    {
        // Gives the single-instance check a folder of its own, so a copy of the program already
        // running on the machine does not stop the start under test.
        SetSingleInstanceFolder(runtime.path());
        TAliasProfile profile;
        profile.profile = db.Profile();
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
        auto conn = db.Connect(QStringLiteral("preparation"));
        conn->Execute(QStringLiteral("UPDATE PARAM SET VALEUR = '9.0.0.0' WHERE CODE_PARAM = 'VERSIONDB'"));
    }
    // Runs before the temporary folder is deleted, so the setting never points to a folder that is
    // gone.
    ~DesktopStartOffer() override { SetSingleInstanceFolder(QString()); }
    QTemporaryDir runtime;
    TestDatabase db;
};

TEST_F(DesktopStartOffer, TheQuestionComesBeforeTheLogin)
{
    Serve("1.0");
    ApplicationVersion version(QStringLiteral("1.0.0.0"));
    ScriptedMessageResponder boxes{MessageAnswer::No};
    bool askedBeforeLogin = false;
    // Stands in for the login dialog. It looks at the boxes shown at the moment the dialog opens:
    // one means the question came first, none that the login did. Rejecting the login then ends
    // the start with code 0.
    ScopedModalHandler login([&](QDialog &) {
        askedBeforeLogin = boxes.Shown().size() == 1;
        return QDialog::Rejected;
    });
    EXPECT_EQ(RunQuio(*qApp, {QStringLiteral("-DB2")}), 0);
    EXPECT_TRUE(askedBeforeLogin);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, kQuestion);
    EXPECT_TRUE(server->Requests().empty());
}

} // namespace

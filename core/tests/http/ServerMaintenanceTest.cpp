/*
 * Drives the server's upkeep tasks from end to end: the update check, the download and start of
 * the signed updater, the cron jobs, the usage report and the desktop upgrade. A local HTTPS
 * server hands out the version, the programs and their signatures, while the fixture replaces the
 * program launcher with one that records the call and returns a chosen error code. Outcomes are
 * read from the LOG_TECHNIQUE rows, the requests the server received and the recorded starts.
 * Settings, globals and the download folder are shared state, so the fixture prepares them before
 * each test and restores or clears them afterwards. The last test does without the fixture and
 * starts a real script.
 */
#include <gtest/gtest.h>

#include "core/Class_LogTechnique.h"
#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/ServerMaintenance.h"
#include "core/ServerTasks.h"
#include "core/tests/FakeCrontab.h"
#include "core/TBaseClasse.h"
#include "core/WorkstationSettings.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "core/tests/http/LocalServers.h"
#include "core/tests/http/UpdateSigning.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/httpproxy/HttpProxyPeer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <functional>
#include <memory>

namespace {

using localservers::HttpsServer;
using localservers::Route;
using localservers::TestPki;
using updatesigning::SigningKey;

// A missing or unreadable file gives the same empty array as an empty one, so compare the result
// with known content.
QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT_TRUE leaves only this helper, not the test that called it. The bytes are flushed
// when f goes out of scope.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The two programs differ in content, so a signature made for one must fail on the other.
const QByteArray kUpdater = "#!/bin/sh\n# programme de mise a jour du serveur\nexit 0\n";
const QByteArray kUpgrade = "#!/bin/sh\n# mise a jour du poste\nexit 0\n";

// One start request as it looked at the moment it was made. Mode and content are read then,
// because the file may be gone or replaced by the time a test looks.
struct StartCall
{
    QString program;
    QStringList arguments;
    bool executable = false;
    QByteArray content;
};

// Members are initialised in the order they are declared: the saved globals are copied before the
// constructor body builds the data module, and starter comes after the list and the answer that
// its lambda uses.
class ServerUpkeep : public ::testing::Test
{
protected:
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

    ServerUpkeep()
        : starter([this](const QString &program, const QStringList &arguments) {
              // Recorded before the answer is given, so a start that fails still counts in
              // started.
              started.push_back({program, arguments, QFileInfo(program).isExecutable(), ReadBytes(program)});
              return startAnswer;
          })
    {
        RegisterCoreSchema();
        env = std::make_unique<TestDataModule>();
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        QSettings().setValue(QStringLiteral("Deploiement/CleMiseAJour"), s_key->PublicKeyFile());
        // A file left by an earlier run would spoil the checks that nothing was kept.
        QDir(PrivateDownloadFolder()).removeRecursively();
    }
    // The server and the data module go first, while the settings and globals they worked with are
    // still in place; the saved globals are put back last.
    ~ServerUpkeep() override
    {
        server.reset();
        env.reset();
        QSettings().remove(QStringLiteral("Deploiement"));
        QDir(PrivateDownloadFolder()).removeRecursively();
        GlobalVar = savedGlobals;
        GlobalParams = savedParams;
    }

    // The update server: the version file and both programs, signed.
    static std::map<QByteArray, Route> Routes(const QByteArray &version)
    {
        // The version text is served as given, so the caller adds line ends where they matter.
        // Tests change or erase entries of the returned map before they pass it to Serve.
        return {
            {"/version_serveur.txt", {200, version}},
            {"/update/Quio-UpdateServeur.exe", {200, kUpdater}},
            {"/update/Quio-UpdateServeur.exe.sig", {200, s_key->Sign(kUpdater)}},
            {"/update/QUIO-Upgrade.exe", {200, kUpgrade}},
            {"/update/QUIO-Upgrade.exe.sig", {200, s_key->Sign(kUpgrade)}},
            {"/suivi.php", {200, "ok"}},
        };
    }
    // Replaces a running server, so the request record starts empty. The setting is rewritten each
    // time because the new server's address can differ; a URL taken before this call may be stale.
    void Serve(std::map<QByteArray, Route> routes)
    {
        server.reset();
        server = std::make_unique<HttpsServer>(*s_pki, std::move(routes));
        QSettings().setValue(QStringLiteral("Deploiement/ServeurMiseAJour"), server->Url(""));
    }
    // Reading does not empty the record: a test that loops needs Serve or ClearRequests between
    // its cases.
    QStringList Targets() const
    {
        QStringList out;
        for (const auto &r : server->Requests())
            out << QString::fromUtf8(r.method + ' ' + r.target);
        return out;
    }

    // "type/action/user/message" of each LOG_TECHNIQUE row in order; every
    // row of these tasks has the error type 0.
    static QStringList LogRows()
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT TYPE_LOG, TYPE_ACTION, NOM_USER, MESSAGE, TYPE_ERREUR, NOM_PC, VERSION_QUIO "
                                   "FROM LOG_TECHNIQUE ORDER BY LOG_TECHNIQUE_ID"));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            // The error type and the machine name are the same for all rows, so they are checked
            // here and left out of the text.
            EXPECT_EQ(q.FieldByName(QStringLiteral("TYPE_ERREUR")).AsInteger(), 0);
            EXPECT_EQ(q.FieldByName(QStringLiteral("NOM_PC")).AsString(), GetComputerNameStr());
            // Ends up with the version of the last row read; with an empty log it keeps its former
            // value.
            lastVersion = q.FieldByName(QStringLiteral("VERSION_QUIO")).AsString();
            // User and message go in through one arg call, so a percent sign and digit inside the
            // user name is not taken for the message's place.
            rows << QStringLiteral("%1/%2/%3/%4")
                        .arg(q.FieldByName(QStringLiteral("TYPE_LOG")).AsInteger())
                        .arg(q.FieldByName(QStringLiteral("TYPE_ACTION")).AsInteger())
                        .arg(q.FieldByName(QStringLiteral("NOM_USER")).AsString(),
                             q.FieldByName(QStringLiteral("MESSAGE")).AsString());
        }
        return rows;
    }
    static void ClearLog() { DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM LOG_TECHNIQUE")); }
    // Deleting first leaves one row per code, whether or not the code was there before.
    static void SetParam(const QString &code, const QString &value)
    {
        TQueryInternal del;
        del.SQL().Add(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = :sCode"));
        del.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        del.ExecSQL();
        TQueryInternal ins;
        ins.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
        ins.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        ins.ParamByName(QStringLiteral("sValeur")).SetAsString(value);
        ins.ExecSQL();
    }
    static QString UpdaterPath() { return QDir(PrivateDownloadFolder()).filePath(QStringLiteral("Quio-UpdateServeur.exe")); }
    static QString UpgradePath() { return QDir(PrivateDownloadFolder()).filePath(QStringLiteral("QUIO-Upgrade.exe")); }

    static TestPki *s_pki;
    static SigningKey *s_key;
    static QString lastVersion;
    TQuioGlobalVar savedGlobals = GlobalVar;
    TQuioGlobalParams savedParams = GlobalParams;
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<HttpsServer> server;
    std::vector<StartCall> started;
    // Zero means started; a test puts an errno value here to play a failed start.
    int startAnswer = 0;
    ScopedProgramStarter starter;
};

TestPki *ServerUpkeep::s_pki = nullptr;
SigningKey *ServerUpkeep::s_key = nullptr;
QString ServerUpkeep::lastVersion;

// In the form LogRows returns: TYPE_LOG 1, TYPE_ACTION 0, then user and message. The row of the
// finished download has action 1.
const QString kVerif = QStringLiteral("1/0/SERVEUR QUIO/Vérification nouvelle version QUIO");
const QString kTrouvee = QStringLiteral("1/0/SERVEUR QUIO/Nouvelle version QUIO trouvée");
const QString kEffectue = QStringLiteral("1/1/SERVEUR QUIO/Téléchargement Quio-UpdateServeur.exe effectué");

// The server publishes a newer build, then the same version, then a blank line. Only the first may
// lead past the request for the version file.
TEST_F(ServerUpkeep, TheUpdateCheckDownloadsAndStartsOnlyANewerVersion)
{
    // The program is GetProgramVersion(); the server publishes one more build.
    QStringList parts = GetProgramVersion().split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 4);
    parts[3] = QString::number(parts[3].toInt() + 1);
    const struct
    {
        QByteArray published;
        bool download;
    } cases[] = {
        {parts.join(QLatin1Char('.')).toUtf8() + "\r\n", true},
        {GetProgramVersion().toUtf8() + "\r\n", false},
        {" \r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.published.toStdString());
        ClearLog();
        started.clear();
        // The first case leaves its download in place, and the later ones check that no file
        // exists.
        QFile::remove(UpdaterPath());
        Serve(Routes(c.published));
        // The result is 0 with or without an update; the outcome shows in the log, the requests
        // and the starts.
        EXPECT_EQ(RunServerUpdateCheck(), 0);
        if (!c.download) {
            EXPECT_EQ(LogRows(), QStringList{kVerif});
            EXPECT_EQ(Targets(), QStringList{QStringLiteral("GET /version_serveur.txt")});
            EXPECT_TRUE(started.empty());
            EXPECT_FALSE(QFileInfo::exists(UpdaterPath()));
            continue;
        }
        EXPECT_EQ(LogRows(), (QStringList{kVerif, kTrouvee, kEffectue}));
        EXPECT_EQ(lastVersion, GetProgramVersion());
        EXPECT_TRUE(Targets().contains(QStringLiteral("GET /update/Quio-UpdateServeur.exe"))) << Targets().join(' ').toStdString();
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].program, UpdaterPath());
        EXPECT_EQ(started[0].arguments, QStringList{QStringLiteral("/verysilent")});
        // HTTP carries no file mode, so the execute bit must have been set between the download
        // and the start.
        EXPECT_TRUE(started[0].executable);
        EXPECT_EQ(started[0].content, kUpdater);
    }
}

// Each case breaks one link of the check: the file, the signature or the key. All must end alike,
// with one row that names the reason, nothing started and neither the program nor its signature
// left on disk.
TEST_F(ServerUpkeep, AnUpdaterThatDoesNotCheckIsNeitherKeptNorStarted)
{
    QByteArray tampered = kUpdater;
    // The first line takes ten bytes, so index 10 is the # that opens the second. Flipping its
    // lowest bit turns 0x23 into 0x22, a double quote, and keeps the length.
    tampered[10] = char(tampered[10] ^ 0x01);
    const QString invalid = QStringLiteral(
        "1/1/SERVEUR QUIO/La signature du fichier de mise à jour n'est pas valide : la mise à jour n'est pas installée.");
    const struct
    {
        const char *name;
        QByteArray served;             // the file the server hands out
        QByteArray signature;          // empty: none published
        QString keySetting;            // "*": the test key
        QString expected;
    } cases[] = {
        {"one byte changed", tampered, s_key->Sign(kUpdater), QStringLiteral("*"), invalid},
        {"signature of another file", kUpdater, s_key->Sign(kUpgrade), QStringLiteral("*"), invalid},
        {"no signature", kUpdater, QByteArray(), QStringLiteral("*"),
         QStringLiteral("1/1/SERVEUR QUIO/La signature du fichier de mise à jour est introuvable : la mise à jour "
                        "n'est pas installée.")},
        {"no key", kUpdater, s_key->Sign(kUpdater), QString(),
         QStringLiteral("1/1/SERVEUR QUIO/Aucune clé de vérification des mises à jour n'est définie : la mise à jour "
                        "n'est pas installée.")},
        // A certificate is not a public key.
        {"not a key", kUpdater, s_key->Sign(kUpdater), s_pki->CaFile(),
         QStringLiteral("1/1/SERVEUR QUIO/La clé de vérification des mises à jour « %1 » ne peut pas être "
                        "lue : la mise à jour n'est pas installée.")
             .arg(s_pki->CaFile())},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ClearLog();
        started.clear();
        // An empty keySetting is written as it is and plays the undefined key.
        QSettings().setValue(QStringLiteral("Deploiement/CleMiseAJour"),
                             c.keySetting == QLatin1String("*") ? s_key->PublicKeyFile() : c.keySetting);
        // High enough to count as newer, so the check goes on to the download.
        auto routes = Routes(QByteArrayLiteral("99.0.0.0"));
        routes["/update/Quio-UpdateServeur.exe"] = {200, c.served};
        if (c.signature.isEmpty())
            routes.erase("/update/Quio-UpdateServeur.exe.sig");
        else
            routes["/update/Quio-UpdateServeur.exe.sig"] = {200, c.signature};
        Serve(routes);
        // A refused file does not make the task itself fail: it still returns 0, and the log says
        // why nothing was installed.
        EXPECT_EQ(RunServerUpdateCheck(), 0);
        EXPECT_EQ(LogRows(), (QStringList{kVerif, kTrouvee, c.expected}));
        EXPECT_TRUE(started.empty());
        EXPECT_FALSE(QFileInfo::exists(UpdaterPath()));
        EXPECT_FALSE(QFileInfo::exists(UpdaterPath() + QStringLiteral(".sig")));
    }
}

// The check made at the download says nothing about later changes to the file, so
// StartServerUpdater must verify it again. Here the download passes and the change comes
// afterwards.
TEST_F(ServerUpkeep, TheStartChecksTheFileAgain)
{
    Serve(Routes("99.0.0.0"));
    ASSERT_TRUE(DownloadServerUpdater(kUtilisateurServeur));
    // Changed on disk after the download: refused at the start, and removed.
    QFile f(UpdaterPath());
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("rm -rf /\n");
    // Closed before the start, so that the added bytes are on disk when the signature is checked.
    f.close();
    ClearLog();
    EXPECT_FALSE(StartServerUpdater(PrivateDownloadFolder()));
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(QFileInfo::exists(UpdaterPath()));
    EXPECT_EQ(LogRows(), QStringList{QStringLiteral("1/1/SERVEUR QUIO/La signature du fichier de mise à jour n'est "
                                                    "pas valide : la mise à jour n'est pas installée.")});

    // Nothing there: the start fails and says which file.
    ClearLog();
    // The refused start removed the file, so the next call finds no updater. The starter is set to
    // answer as the system does for a missing program.
    startAnswer = ENOENT;
    EXPECT_FALSE(StartServerUpdater(PrivateDownloadFolder()));
    EXPECT_EQ(LogRows(), QStringList{QStringLiteral("1/1/SERVEUR QUIO/ERREUR : Impossible d'exécuter ") + UpdaterPath()});
}

// Two ways to get no updater: the server lacks the file, or no server is set. The user name passed
// in, not the server's own account, must appear in the rows.
TEST_F(ServerUpkeep, AMissingOrUnreachableUpdaterIsLogged)
{
    auto routes = Routes("99.0.0.0");
    routes.erase("/update/Quio-UpdateServeur.exe");
    Serve(routes);
    EXPECT_FALSE(DownloadServerUpdater(QStringLiteral("DUPONT")));
    QSettings().remove(QStringLiteral("Deploiement/ServeurMiseAJour"));
    EXPECT_FALSE(DownloadServerUpdater(QStringLiteral("DUPONT")));
    // Without a server this answers false and adds no row, hence three calls but only two rows.
    EXPECT_FALSE(IsServerUpdateAvailable());
    EXPECT_EQ(LogRows(),
              (QStringList{QStringLiteral("1/1/DUPONT/ERREUR : Fichier Quio-UpdateServeur.exe non présent sur le serveur"),
                           QStringLiteral("1/1/DUPONT/ERREUR : Aucun serveur de mise à jour n'est défini "
                                          "(Deploiement/ServeurMiseAJour) : la mise à jour n'est pas installée.")}));
    EXPECT_TRUE(started.empty());
}

// A failed start replaces the action 2 row with an action 1 error, but the last step still runs
// and the report is still sent.
TEST_F(ServerUpkeep, TheServerInstallationLogsEachStep)
{
    const QString path = UpdaterPath();
    const struct
    {
        int startAnswer;
        QStringList rows;
    } cases[] = {
        {0,
         {QStringLiteral("1/0/DUPONT/Création du log"),
          QStringLiteral("1/1/DUPONT/Téléchargement Quio-UpdateServeur.exe effectué"), QStringLiteral("1/2/DUPONT/"),
          QStringLiteral("1/3/DUPONT/Message Hello Envoyé")}},
        {EACCES,
         {QStringLiteral("1/0/DUPONT/Création du log"),
          QStringLiteral("1/1/DUPONT/Téléchargement Quio-UpdateServeur.exe effectué"),
          QStringLiteral("1/1/DUPONT/ERREUR : Impossible d'exécuter ") + path,
          QStringLiteral("1/3/DUPONT/Message Hello Envoyé")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.startAnswer);
        ClearLog();
        started.clear();
        startAnswer = c.startAnswer;
        Serve(Routes("1.0"));
        InstallServerUpdater(QStringLiteral("9.8.7.6"), QStringLiteral("DUPONT"));
        EXPECT_EQ(LogRows(), c.rows);
        // The version passed in goes into the rows, not that of the running program.
        EXPECT_EQ(lastVersion, QStringLiteral("9.8.7.6"));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].arguments, QStringList{QStringLiteral("/verysilent")});
        const QStringList targets = Targets();
        ASSERT_FALSE(targets.isEmpty());
        // The report must be the last request, after those of the download.
        EXPECT_TRUE(targets.last().startsWith(QStringLiteral("POST /suivi.php?code="))) << targets.last().toStdString();
    }
}

// A first login on an empty log writes four rows, fills the crontab and starts the updater. A
// second login, by another user, must change none of this.
TEST_F(ServerUpkeep, TheFirstRunInstallsTheJobsAndTheUpdaterOnTheDatabasesMachine)
{
    // The test database is a file here or a server on 127.0.0.1: this machine.
    FakeCrontab crontab;
    // Here false plays an account that is not root; the next test passes true.
    ScopedServerTaskRunner scheduler(crontab.Program(), false);
    Serve(Routes("1.0"));
    GlobalParams.FASE = QStringLiteral("0123456");
    InstallServerOnFirstRun(QStringLiteral("DUPONT"));
    EXPECT_EQ(LogRows(), (QStringList{QStringLiteral("1/0/DUPONT/Création du log"),
                                      QStringLiteral("1/1/DUPONT/Téléchargement Quio-UpdateServeur.exe effectué"),
                                      QStringLiteral("1/2/DUPONT/"), QStringLiteral("1/3/DUPONT/Message Hello Envoyé")}));
    // The account's own table, with its own folders: the job reads the same settings.
    const TServerTaskTarget here = TServerTaskTarget::ThisMachine();
    EXPECT_EQ(crontab.Table(), ServerJobLine(here, ServerUpdateJob(), GlobalParams.FASE) +
                                   ServerJobLine(here, StatisticsJob(), GlobalParams.FASE));
    // Cron puts the minute before the hour, so this line runs at 18:16 each day.
    EXPECT_TRUE(crontab.Table().startsWith(QStringLiteral("16 18 * * * QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=")));
    EXPECT_TRUE(crontab.Table().contains(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, UpdaterPath());

    // Once the log has its first row, a later login does nothing of it again.
    started.clear();
    server->ClearRequests();
    InstallServerOnFirstRun(QStringLiteral("MARTIN"));
    EXPECT_EQ(LogRows().size(), 4);
    EXPECT_TRUE(server->Requests().empty());
    EXPECT_TRUE(started.empty());
    // One read with -l and one write from standard input, both from the first login.
    EXPECT_EQ(crontab.Calls(), QStringLiteral("-l\n-\n"));
}

// Under root the jobs are not installed but described in the log, along with the command to run
// under the proper account. The usage report step is still logged.
TEST_F(ServerUpkeep, TheFirstRunAsRootInstallsNothingAndSaysHow)
{
    FakeCrontab crontab;
    ScopedServerTaskRunner scheduler(crontab.Program(), true);
    Serve(Routes("1.0"));
    GlobalParams.FASE = QString();
    InstallServerOnFirstRun(QStringLiteral("DUPONT"));
    TServerTaskTarget target = TServerTaskTarget::ThisMachine();
    QStringList expected;
    // The wording comes from RootServerJobsRows itself, so this compares what is logged with what
    // that function returns; the checks further down pin the number of rows and one cron time.
    for (const QString &row : RootServerJobsRows(target, QString(), SudoAccount()))
        expected << QStringLiteral("1/0/DUPONT/") + row;
    expected << QStringLiteral("1/0/DUPONT/Programme de mise à jour du serveur non installé : QUIO tourne sous root. "
                               "Sous le compte qui fait tourner QUIO, lancez « %1 -MAJSERVEUR ».")
                    .arg(target.Program)
             << QStringLiteral("1/3/DUPONT/Message Hello Envoyé");
    EXPECT_EQ(LogRows(), expected);
    // Three rows about the jobs, one about the updater and one about the report. An ASSERT,
    // because the next line indexes the list.
    ASSERT_EQ(expected.size(), 5);
    EXPECT_TRUE(expected[1].contains(QStringLiteral("30 17 * * * QT_QPA_PLATFORM=offscreen ")));
    // Neither the crontab nor the updater was touched.
    EXPECT_EQ(crontab.Calls(), QStringLiteral("(absent)"));
    EXPECT_TRUE(started.empty());
}

// InstallServerJobs meets three situations in turn: a database on another host, a local one with a
// failing crontab command, and a local one with a working crontab.
TEST_F(ServerUpkeep, JobsForADatabaseElsewhereAreDescribedInTheLog)
{
    FakeCrontab crontab;
    TServerTaskTarget target;
    target.Crontab = crontab.Program();
    target.Program = QStringLiteral("/opt/quio/quio");
    TConnectionProfile elsewhere;
    elsewhere.kind = SqlDialect::Kind::PostgreSQL;
    elsewhere.host = QStringLiteral("db.ecole.example");
    // Jobs for another host cannot be installed from here, so each becomes a row with its time and
    // command, and the crontab command is not called.
    InstallServerJobs(target, elsewhere, QStringLiteral("0123456"), QStringLiteral("DUPONT"));
    EXPECT_EQ(LogRows(),
              (QStringList{QStringLiteral("1/0/DUPONT/Tâche « Update QUIO » non installée : la base est sur « "
                                          "db.ecole.example ». Sur ce serveur, planifiez chaque jour à 18:16:37 « "
                                          "/opt/quio/quio -MAJSERVEUR » dans la table cron du compte qui fait "
                                          "tourner QUIO (pas root)."),
                           QStringLiteral("1/0/DUPONT/Tâche « Envoi Statistiques WBE » non installée : la base est "
                                          "sur « db.ecole.example ». Sur ce serveur, planifiez chaque jour à 19:21:37 « "
                                          "/opt/quio/quio -STATWBE » dans la table cron du compte qui fait tourner "
                                          "QUIO (pas root).")}));
    EXPECT_EQ(crontab.Calls(), QStringLiteral("(absent)"));

    // Here, but the crontab command fails: one row, nothing escapes.
    ClearLog();
    // A profile left at its defaults counts as this machine.
    TConnectionProfile here;
    // /bin/false exits with 1 whatever its arguments, so reading the table already fails, and that
    // code ends up in the row.
    target.Crontab = QStringLiteral("/bin/false");
    InstallServerJobs(target, here, QString(), QStringLiteral("DUPONT"));
    EXPECT_EQ(LogRows(), (QStringList{QStringLiteral("1/0/DUPONT/ERREUR : Tâches du serveur non installées : Lecture "
                                                     "de la table cron impossible (« /bin/false -l ») : code de sortie 1")}));

    // Here, and the crontab takes them: lines, no row.
    ClearLog();
    target.Crontab = crontab.Program();
    InstallServerJobs(target, here, QString(), QStringLiteral("DUPONT"));
    EXPECT_TRUE(LogRows().isEmpty());
    // One line for each of the two jobs, counted by its line end.
    EXPECT_EQ(crontab.Table().count(QLatin1Char('\n')), 2);
}

// The FASE text is sent as a number: 0123456 becomes 123456, 0042 between spaces becomes 42, and
// both 000 and an empty text become 0. Name and folder are percent-encoded from Latin-1, so é
// gives %E9 where UTF-8 would give %C3%A9. An empty or blank folder is replaced by the program
// version.
TEST_F(ServerUpkeep, TheUsageReportNamesTheSchoolByItsFaseNumber)
{
    const QByteArray version = GetProgramVersion().toUtf8();
    const struct
    {
        const char *fase;
        const char *nom;
        const char *folder;
        QByteArray target;
    } cases[] = {
        {"0123456", "Athénée Royal", "", "/suivi.php?code=123456&contenu=Ath%E9n%E9e%20Royal&repertoire=" + version},
        {"000", "École & fils", "C:\\Program Files\\Quio&x=1",
         "/suivi.php?code=0&contenu=%C9cole%20%26%20fils&repertoire=C%3A%5CProgram%20Files%5CQuio%26x%3D1"},
        {"", "", "InitUpdateServer", "/suivi.php?code=0&contenu=&repertoire=InitUpdateServer"},
        {" 0042 ", "a+b", "   ", "/suivi.php?code=42&contenu=a%2Bb&repertoire=" + version},
    };
    Serve(Routes("1.0"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fase);
        server->ClearRequests();
        // The report picks up both values from PARAM when it is sent, so rewriting the rows is
        // enough between cases.
        SetParam(QStringLiteral("FASE"), QString::fromUtf8(c.fase));
        SetParam(QStringLiteral("NOM_OFFIC"), QString::fromUtf8(c.nom));
        SendUsageReport(QString::fromUtf8(c.folder));
        const auto requests = server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, c.target);
        // The data travels in the query string; the post itself has no body.
        EXPECT_EQ(requests[0].body, "");
        EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    }
    // No server set: nothing is sent, nothing raised.
    server->ClearRequests();
    QSettings().remove(QStringLiteral("Deploiement/ServeurMiseAJour"));
    // The server still runs and is merely no longer named in the settings, so a request sent
    // anyway would show in its record.
    SendUsageReport(QString());
    EXPECT_TRUE(server->Requests().empty());
}

// The checks, downloads and signatures follow the system's proxy settings;
// the usage report, a post, goes direct.
TEST_F(ServerUpkeep, ServerTasksGoThroughTheSystemsProxyAndTheUsageReportDirect)
{
    // One build above the program, so that the update check goes on to the download and the
    // signature.
    QStringList parts = GetProgramVersion().split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 4);
    parts[3] = QString::number(parts[3].toInt() + 1);
    Serve(Routes(parts.join(QLatin1Char('.')).toUtf8()));
    httpproxy::ProxyPeer proxy;
    const httpproxy::ProxyEnvironment variables({{"https_proxy", proxy.Url()}});
    // Cuts the eight characters of the scheme and leaves host and port, as a CONNECT line names
    // them.
    const QString authority = server->Url("").mid(QStringLiteral("https://").size());
    // Take empties the proxy's record, so each call counts only the tunnels of the case just run.
    auto tunnels = [&] {
        int n = 0;
        for (const auto &r : proxy.Take()) {
            EXPECT_EQ(r.line, "CONNECT " + authority.toUtf8() + " HTTP/1.1");
            ++n;
        }
        return n;
    };
    const struct
    {
        const char *name;
        std::function<void()> run;
        QStringList targets;
        // Each proxied request opens its own tunnel, four for four and three for three; the report
        // makes one request and no tunnel.
        int tunnels;
    } cases[] = {
        {"update check",
         [] { RunServerUpdateCheck(); },
         {QStringLiteral("GET /version_serveur.txt"), QStringLiteral("HEAD /update/Quio-UpdateServeur.exe"),
          QStringLiteral("GET /update/Quio-UpdateServeur.exe"),
          QStringLiteral("GET /update/Quio-UpdateServeur.exe.sig")},
         4},
        {"desktop upgrade",
         [] {
             QString path;
             EXPECT_TRUE(DownloadUpgrade(path));
         },
         {QStringLiteral("HEAD /update/QUIO-Upgrade.exe"), QStringLiteral("GET /update/QUIO-Upgrade.exe"),
          QStringLiteral("GET /update/QUIO-Upgrade.exe.sig")},
         3},
        {"usage report",
         [] { SendUsageReport(QStringLiteral("InitUpdateServer")); },
         {QStringLiteral("POST /suivi.php?code=0&contenu=&repertoire=InitUpdateServer")},
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->ClearRequests();
        c.run();
        EXPECT_EQ(Targets(), c.targets);
        EXPECT_EQ(tunnels(), c.tunnels);
    }
    // Only the update check starts a program; DownloadUpgrade fetches and verifies the file but
    // leaves the start to its caller.
    EXPECT_EQ(started.size(), 1u);
}

// The server tasks write their failures to the log; a failed upgrade download shows a single error
// box instead, leaves path empty and keeps no file.
TEST_F(ServerUpkeep, TheDesktopUpgradeSaysInABoxWhatWentWrong)
{
    const QString refused = QStringLiteral(
        "La signature du fichier de mise à jour n'est pas valide : la mise à jour n'est pas installée.");
    QByteArray tampered = kUpgrade;
    tampered[0] = 'X';
    const struct
    {
        const char *name;
        int fileStatus;
        QByteArray served;
        QString box; // empty: no box, the file is there
    } cases[] = {
        {"signed", 200, kUpgrade, QString()},
        {"absent", 404, kUpgrade, QStringLiteral("Le fichier de mise à jour n'est pas présent sur le serveur.")},
        {"tampered", 200, tampered, refused},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The signed case leaves its file behind, and the failing cases expect none.
        QFile::remove(UpgradePath());
        auto routes = Routes("1.0");
        routes["/update/QUIO-Upgrade.exe"] = {c.fileStatus, c.served};
        Serve(routes);
        // One Ok is scripted, for the single box that a failing case shows.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        QString path;
        EXPECT_EQ(DownloadUpgrade(path), c.box.isEmpty());
        if (c.box.isEmpty()) {
            EXPECT_TRUE(boxes.Shown().isEmpty());
            EXPECT_EQ(path, UpgradePath());
            EXPECT_EQ(ReadBytes(path), kUpgrade);
            continue;
        }
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes.Shown()[0].text, c.box);
        EXPECT_TRUE(path.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(UpgradePath()));
    }
}

// The same checked file is started twice, first with success and then with a system error, so the
// first start must not use it up.
TEST_F(ServerUpkeep, TheDesktopUpgradeStartsTheCheckedFileAndNamesAFailure)
{
    Serve(Routes("1.0"));
    QString path;
    ASSERT_TRUE(DownloadUpgrade(path));
    {
        // No answer is scripted because no box may appear. The block ends this responder before
        // the next one takes over.
        ScriptedMessageResponder noBox;
        EXPECT_TRUE(StartUpgrade(path));
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].program, path);
        // The desktop upgrade gets no arguments, while the server updater gets /verysilent.
        EXPECT_TRUE(started[0].arguments.isEmpty());
        EXPECT_TRUE(started[0].executable);
    }
    // On Linux EACCES is 13, so the text in the box ends with "Code erreur: 13".
    startAnswer = EACCES;
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(StartUpgrade(path));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Une erreur s'est produite lors du démarrage du programme de mise à jour. Code erreur: ") +
                  QString::number(EACCES));

    // A separate check: the server name saved here is read back under Serveur.
    SaveServerName(QStringLiteral("srv-quio15"));
    EXPECT_EQ(ReadRegistryString(QStringLiteral("Serveur")), QStringLiteral("srv-quio15"));
}

// Runs outside the fixture, so no recording starter stands in and a real process is launched. It
// covers arguments passed on unchanged, a missing program and a file without execute permission.
TEST(StartDetachedProgram, StartsWithoutAShellOrTellsTheSystemsError)
{
    QTemporaryDir dir;
    // The space in the name would split the path if it went through a shell unquoted.
    const QString script = dir.filePath(QStringLiteral("mise à jour"));
    const QString out = dir.filePath(QStringLiteral("sortie"));
    // Writes each argument followed by a bar. The text goes to a temporary name that is then
    // renamed to the second argument, so the waiting loop cannot find a half-written file.
    WriteBytes(script, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"\n");
    // WriteBytes sets no execute bit, and without one the start would fail as in the last check
    // below.
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Shell characters reach the program as they are.
    EXPECT_EQ(StartDetachedProgram(script, {QStringLiteral("/verysilent"), out, QStringLiteral("$(id) ; *")}), 0);
    // The start returns without waiting for the script, so look for its output up to 100 times, 50
    // ms apart, or about 5 seconds.
    for (int i = 0; i < 100 && !QFileInfo::exists(out); ++i)
        QThread::msleep(50);
    EXPECT_EQ(ReadBytes(out), "/verysilent|" + QFile::encodeName(out) + "|$(id) ; *|");

    // The error of a failed launch must come back to the caller, even though a program that does
    // start runs on by itself.
    EXPECT_EQ(StartDetachedProgram(dir.filePath(QStringLiteral("absent")), {}), ENOENT);
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // root may run what it may read only when some execute bit is set.
    EXPECT_EQ(StartDetachedProgram(script, {}), EACCES);
}

} // namespace

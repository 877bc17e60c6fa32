/*
 * Drives TDataModule1::Connect and the profile functions through failing and succeeding
 * connections, checking the return value, the login left in use and the message box shown. Most
 * tests hand the module an unopened database carrying a profile, call DataModule1Create, then
 * Connect, with a ScriptedMessageResponder alive to answer the box. Scripted failures come from a
 * database subclass that throws in Open; the others come from real files, folders, ports and, when
 * the test server is in use, PostgreSQL. The profile tests write to the shared QSettings group
 * "Connexions" and remove it at the end, so later tests start without those aliases.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "core/ConnectionSettings.h"
#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/tests/CoreTestTables.h"
#include "tests/support/database/TestDatabase.h"

namespace {
// A connection that refuses to open as scripted, and records the logins tried.
class FakeDatabase : public TDatabase
{
public:
    // The list holds one entry per Open call, used from the front. Once it is empty, calls go
    // through to the real TDatabase::Open, so an empty list means a connection that works at once.
    explicit FakeDatabase(QList<DbErrorKind> failures) : TDatabase(QStringLiteral("dbitm")), m_failures(failures) {}
    void Open() override
    {
        // Recorded before the possible throw, so that refused attempts appear in the list too and
        // the last entry is the login of the latest attempt, whatever its outcome.
        logins << LoginUser();
        if (!m_failures.isEmpty()) {
            DbErrorKind kind = m_failures.takeFirst();
            // The text is part of what is tested: the boxes expected in the scenario table quote
            // "refus simulé" after their introduction.
            throw EDatabaseError(kind, QStringLiteral("refus simulé"));
        }
        TDatabase::Open();
    }
    QStringList logins;

private:
    QList<DbErrorKind> m_failures;
};

// One row of the retry table: the switches and failures going in, then the state and the boxes
// expected after a single Connect.
struct Scenario
{
    const char *name;
    QStringList switches;
    // With two opens per login, four entries exhaust both logins. Two entries use up the first
    // login and let the third open succeed, as in "kiosk, second login accepted".
    QList<DbErrorKind> failures;  // per open attempt (each Connect opens twice)
    bool result;
    bool bothRefused;
    // Expected UseAlternativeLogin after Connect: 0 for the profile's own user, 1 for
    // AlternativeUser.
    int alternative;
    int boxes;
    // Compared as a beginning only, so a row may stop before the part of the text that varies. It
    // is not looked at when boxes is 0.
    const char *boxStart;
};

// The two openings a failure box can have here. The checklist one goes with a server or file that
// cannot be reached or used, the other one with a refused login or any other error.
const QString kChecklist = QStringLiteral("La connexion au serveur QUIO a échoué.");
const QString kOther = QStringLiteral("Une erreur s'est produite durant la connexion au serveur QUIO.");
} // namespace

// Pins down when Connect moves to the alternative login and when it stays silent. A refused login
// leads to the second login with or without a switch, but with -CU two refusals of each login end
// without a box and set BothLoginsRefused. A server that is away leads to the second login with
// -CO alone, again without a box; with -CU or no switch it stops after two opens and shows the
// checklist.
TEST(Connect, RetryTableOfTheConnection)
{
    using K = DbErrorKind;
    // Two opens for the profile's login, then two for the alternative one.
    const QList<K> refusedTwice{K::LoginRefused, K::LoginRefused, K::LoginRefused, K::LoginRefused};
    const Scenario scenarios[] = {
        {"kiosk, both logins refused", {"quio", "-cu"}, refusedTwice, false, true, 1, 0, ""},
        {"kiosk, second login accepted", {"-CU"}, {K::LoginRefused, K::LoginRefused}, true, false, 1, 0, ""},
        {"no switch, refused twice", {}, refusedTwice, false, false, 1, 1,
         "Une erreur s'est produite durant la connexion au serveur QUIO.\r\nVeuillez communiquer l'erreur "
         "suivante à votre responsable QUIO :\r\n\r\nrefus simulé\r\n\r\nCause : "},
        {"ordering terminal, server away", {"-CO"}, {K::CannotConnect, K::CannotConnect, K::CannotConnect,
                                                     K::CannotConnect}, false, false, 1, 0, ""},
        {"no switch, server away", {}, {K::CannotConnect, K::CannotConnect}, false, false, 0, 1,
         "La connexion au serveur QUIO a échoué."},
        {"kiosk, server away", {"-CU"}, {K::CannotConnect, K::CannotConnect}, false, false, 0, 1,
         "La connexion au serveur QUIO a échoué."},
        {"no switch, other error", {}, {K::Other, K::Other}, false, false, 0, 1,
         "Une erreur s'est produite durant la connexion au serveur QUIO.\r\nVeuillez communiquer l'erreur "
         "suivante à votre responsable QUIO :\r\n\r\nrefus simulé"},
        {"no switch, all well", {}, {}, true, false, 0, 0, ""},
    };
    // Comes before any connection is opened, because the scenarios that succeed go on to a real
    // database with these tables registered.
    RegisterCoreTestTables();
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        TestDatabase db;
        auto fake = std::make_unique<FakeDatabase>(s.failures);
        // The module takes over the unique_ptr, so this plain pointer is kept to read the logins
        // afterwards. It is valid as long as the module, which lives until the end of the
        // iteration.
        FakeDatabase *conn = fake.get();
        conn->SetProfile(db.Profile());
        TDataModule1 module(std::move(fake));
        // On the server the alternative login must be a real role.
        const QString alt = TestDatabase::UsesPostgres() ? db.Profile().user : QStringLiteral("secours");
        // The login, the switches and the profile are all in place before DataModule1Create and
        // Connect run.
        module.AlternativeUser = alt;
        module.CommandLineSwitches = s.switches;
        module.DataModule1Create();
        ScriptedMessageResponder boxes;
        // One answer is queued per expected box. The count is then checked with ASSERT, which also
        // protects the access to the first box below.
        for (int i = 0; i < s.boxes; ++i)
            boxes.Script(MessageAnswer::Ok);
        EXPECT_EQ(module.Connect(), s.result);
        EXPECT_EQ(module.BothLoginsRefused, s.bothRefused);
        EXPECT_EQ(module.UseAlternativeLogin, s.alternative);
        ASSERT_EQ(boxes.Shown().size(), s.boxes);
        if (s.boxes) {
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
            EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QString::fromUtf8(s.boxStart)))
                << boxes.Shown()[0].text.toStdString();
        }
        // A row that ends on the alternative login must have really tried it, and tried it last;
        // the flag alone would not show which user was sent.
        if (s.alternative == 1 && !conn->logins.isEmpty()) {
            EXPECT_EQ(conn->logins.last(), alt);
        }
        // The login lines change only while disconnected.
        if (s.alternative == 1 && !module.DBItm->Connected()) {
            // Still disconnected, so the login follows the argument both ways: 0 gives back the
            // profile's user, 1 the alternative one.
            module.SetLoginParams(0);
            EXPECT_EQ(module.LoginUser(), module.DBItm->Profile().user);
            module.SetLoginParams(1);
            EXPECT_EQ(module.LoginUser(), alt);
        } else if (module.DBItm->Connected()) {
            const QString before = module.LoginUser();
            // Asks for the login not in use (1 - 0 = 1, 1 - 1 = 0). On an open connection the
            // request must leave LoginUser as it was. Rows that fail on the first login enter
            // neither branch.
            module.SetLoginParams(1 - module.UseAlternativeLogin);
            EXPECT_EQ(module.LoginUser(), before);
        }
    }
}

// Uses a real TDatabase whose profile does not ask for creation. The box must carry the full
// checklist and the precise cause, and the attempt must not leave an empty file behind, which a
// later start could take for a database.
TEST(Connect, AWrongDatabasePathGivesTheChecklistAndNoFile)
{
    QTemporaryDir dir;
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    TConnectionProfile p;
    p.path = dir.filePath(QStringLiteral("absente.db"));
    conn->SetProfile(p);
    TDataModule1 module(std::move(conn));
    module.DataModule1Create();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(module.Connect());
    ASSERT_EQ(boxes.Shown().size(), 1);
    const QStringList lines = boxes.Shown()[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[0], kChecklist);
    EXPECT_EQ(lines[6], QStringLiteral("-4- Vérifiez si QUIO démarre sur le serveur."));
    EXPECT_EQ(lines[8], QStringLiteral("Cause : le fichier « %1 » n'existe pas.").arg(p.path));
    EXPECT_FALSE(QFile::exists(p.path));
}

// Two starts on the same file with createIfMissing set. The first creates it and its counters
// begin at 1; the second finds it, reports no creation and continues the count at 2, which shows
// that the data survived.
TEST(Connect, TheEmbeddedDefaultIsCreatedAndUpgradedOnFirstStart)
{
    RegisterCoreTestTables();
    QTemporaryDir dir;
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    TConnectionProfile p;
    p.path = dir.filePath(QStringLiteral("quio.db"));
    p.createIfMissing = true;
    conn->SetProfile(p);
    TDataModule1 module(std::move(conn));
    module.DataModule1Create();
    ASSERT_TRUE(module.Connect());
    EXPECT_TRUE(module.DatabaseCreatedThisStart());
    // The global pointer is set around the counter calls and cleared again before the module it
    // points to goes out of scope.
    DataModule1 = &module;
    EXPECT_EQ(module.NextGlobalCounter(QStringLiteral("CPT_SMS")), 1);
    EXPECT_EQ(module.NextCounter(QStringLiteral("DBDOC_PIA")), 1);
    DataModule1 = nullptr;
    // A later start finds its schema current and keeps the data.
    auto again = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    again->SetProfile(p);
    // The first module stays in scope until the end of the test, so its connection is closed by
    // hand before the second one opens the same file.
    module.Disconnect();
    TDataModule1 later(std::move(again));
    later.DataModule1Create();
    ASSERT_TRUE(later.Connect());
    EXPECT_FALSE(later.DatabaseCreatedThisStart());
    DataModule1 = &later;
    EXPECT_EQ(later.NextGlobalCounter(QStringLiteral("CPT_SMS")), 2);
    DataModule1 = nullptr;
}

namespace {

// The box of a failed Connect on `profile`, empty when none was shown.
QString ConnectBox(const TConnectionProfile &profile, bool *connected = nullptr)
{
    // Each call builds its own module and connection, so nothing carries over from one case to the
    // next. Only the first box is returned; `connected` tells a success from a failure that showed
    // nothing.
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    conn->SetProfile(profile);
    TDataModule1 module(std::move(conn));
    module.DataModule1Create();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    const bool ok = module.Connect();
    if (connected)
        *connected = ok;
    return boxes.Shown().isEmpty() ? QString() : boxes.Shown()[0].text;
}

// Finds a local port on which nobody listens. Port 0 lets the system pick a free one, and the
// number has to be read before close(), because serverPort() gives 0 once the server no longer
// listens.
quint16 ClosedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// The kind is left at its default. Creation is off unless asked for, so that a missing file or
// folder counts as a failure.
TConnectionProfile SqliteAt(const QString &path, bool create = false)
{
    TConnectionProfile p;
    p.path = path;
    p.createIfMissing = create;
    return p;
}

// Sets no password and no options; a case that needs the real ones starts from the live profile
// instead.
TConnectionProfile ServerAt(const QString &host, int port, const QString &database)
{
    TConnectionProfile p;
    p.kind = SqlDialect::Kind::PostgreSQL;
    p.host = host;
    p.port = port;
    p.database = database;
    p.user = QStringLiteral("quio");
    return p;
}
} // namespace

// Provokes each failure for real and compares the last line of the box with the exact sentence
// expected. The files, folders and modes are all prepared first, then a table pairs each profile
// with its heading and cause.
TEST(Connect, EachFailureNamesItsCause)
{
    RegisterCoreTestTables();
    QTemporaryDir dir;
    // Other accounts may walk through it, so that only the folders' own modes count.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                          QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    const QString path = dir.filePath(QStringLiteral("ecole.db"));
    QFile junk(dir.filePath(QStringLiteral("texte.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Plain text without the header of an SQLite file, so the file exists and can be read but is
    // not a database.
    junk.write("Ceci est une lettre, pas une base de données.\n");
    junk.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("dossier.db")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("lecture-seule")));
    // Read and search rights without write: the folder can be entered, but no file can be created
    // in it.
    QFile::setPermissions(dir.filePath(QStringLiteral("lecture-seule")),
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
                              QFile::ReadGroup | QFile::ExeGroup);
    // A database made as the program makes it, then its folder made read-only.
    const QString lockedDb = dir.filePath(QStringLiteral("verrouille/quio.db"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("verrouille")));
    {
        // The block closes this connection before the modes change. The table gives the file real
        // content, as SQLite writes nothing to a new database until something is stored in it.
        TDatabase made(QStringLiteral("made"));
        made.SetProfile(SqliteAt(lockedDb, true));
        made.Open();
        made.Execute(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    }
    // The file keeps its owner's write right, so the folder is what stands in the way: SQLite
    // needs to create its journal beside the database in order to modify it.
    QFile::setPermissions(lockedDb, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(QFileInfo(lockedDb).absolutePath(), QFile::ReadOwner | QFile::ExeOwner |
                                                                  QFile::ReadOther | QFile::ExeOther |
                                                                  QFile::ReadGroup | QFile::ExeGroup);
    const quint16 closed = ClosedPort();
    const bool server = TestDatabase::UsesPostgres();
    // Built only when the test server is in use. Otherwise `live` is an empty profile: the server
    // rows are still filled in from it, but the loop skips them.
    std::optional<TestDatabase> liveDb;
    if (server)
        liveDb.emplace();
    const TConnectionProfile live = server ? liveDb->Profile() : TConnectionProfile{};
    // Both helpers take the profile by value and return the changed copy, so one altered setting
    // does not reach the other rows.
    auto withUser = [](TConnectionProfile p, const QString &user) {
        p.user = user;
        return p;
    };
    auto withOptions = [](TConnectionProfile p, const QString &options) {
        p.options = options;
        return p;
    };

    // needsServer rows are skipped without PostgreSQL. unprivileged rows depend on file modes,
    // which root bypasses, so they run under WithoutRootRights. The unknown host uses the .invalid
    // domain, reserved so that it does not resolve.
    const struct
    {
        const char *name;
        bool needsServer;
        bool unprivileged;
        TConnectionProfile profile;
        const QString &boxStart;
        QString cause;
    } cases[] = {
        {"missing file, no creation", false, false, SqliteAt(path), kChecklist,
         QStringLiteral("le fichier « %1 » n'existe pas.").arg(path)},
        {"missing folder", false, false, SqliteAt(dir.filePath(QStringLiteral("absent/ecole.db"))), kChecklist,
         QStringLiteral("le dossier « %1 » n'existe pas.").arg(dir.filePath(QStringLiteral("absent")))},
        {"not a database", false, false, SqliteAt(junk.fileName()), kChecklist,
         QStringLiteral("le fichier « %1 » n'est pas une base de données QUIO (fichier endommagé ou d'un autre "
                        "programme).")
             .arg(junk.fileName())},
        {"a folder instead of the file", false, false, SqliteAt(dir.filePath(QStringLiteral("dossier.db"))),
         kChecklist,
         QStringLiteral("« %1 » est un dossier, pas un fichier de base de données.")
             .arg(dir.filePath(QStringLiteral("dossier.db")))},
        {"read-only folder of a new database", false, true,
         SqliteAt(dir.filePath(QStringLiteral("lecture-seule/quio.db")), true), kChecklist,
         QStringLiteral("le dossier « %1 » est en lecture seule : la base de données ne peut pas y être créée.")
             .arg(dir.filePath(QStringLiteral("lecture-seule")))},
        {"read-only folder of an existing database", false, true, SqliteAt(lockedDb), kChecklist,
         QStringLiteral("le dossier « %1 » est en lecture seule : QUIO ne peut pas y modifier la base de données.")
             .arg(QFileInfo(lockedDb).absolutePath())},
        {"closed port", false, false, ServerAt(QStringLiteral("127.0.0.1"), closed, QStringLiteral("quio")),
         kChecklist,
         QStringLiteral("le serveur « 127.0.0.1 » refuse les connexions sur le port %1 (PostgreSQL arrêté ou "
                        "port fermé).")
             .arg(closed)},
        {"unknown host", false, false, ServerAt(QStringLiteral("serveur-quio.invalid"), 5432, QStringLiteral("quio")),
         kChecklist,
         QStringLiteral("le nom du serveur « serveur-quio.invalid » est inconnu (le service de noms ne le trouve "
                        "pas).")},
        {"missing server database", true, false,
         ServerAt(live.host, live.port, QStringLiteral("quio_base_absente")), kChecklist,
         QStringLiteral("la base de données « quio_base_absente » n'existe pas sur le serveur « %1 ».")
             .arg(live.host)},
        {"unknown role", true, false, withUser(live, QStringLiteral("role_inconnu")), kOther,
         QStringLiteral("l'utilisateur « role_inconnu » n'existe pas sur le serveur « %1 ».").arg(live.host)},
        {"encryption asked of a server without it", true, false,
         withOptions(live, QStringLiteral("sslmode=require")), kChecklist,
         QStringLiteral("le serveur « %1 » n'accepte pas les connexions chiffrées (SSL) que le profil exige "
                        "(Options : sslmode).")
             .arg(live.host)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsServer && !server)
            continue;
        QString box;
        // Starts as true so that the check below fails if ConnectBox did not write its result.
        bool connected = true;
        {
            // Held for the connection attempt alone; the guard ends with this block, before the
            // results are checked.
            std::unique_ptr<WithoutRootRights> plain;
            if (c.unprivileged)
                plain = std::make_unique<WithoutRootRights>();
            box = ConnectBox(c.profile, &connected);
        }
        EXPECT_FALSE(connected);
        EXPECT_TRUE(box.startsWith(c.boxStart)) << box.toStdString();
        // The cause is compared whole and as the last line, so extra text after it fails as well.
        EXPECT_EQ(box.split(QStringLiteral("\r\n")).last(), QStringLiteral("Cause : ") + c.cause)
            << box.toStdString();
    }
    // A refused start must not have created the missing file, nor one in the read-only folder.
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("lecture-seule/quio.db"))));
    // Gives the write right back so that QTemporaryDir can delete the database inside. The other
    // read-only folder is empty and needs no such step, since removing it takes rights on its
    // parent.
    QFile::setPermissions(QFileInfo(lockedDb).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Connects to a database whose folders do not exist yet and to one with wide modes, and expects
// the same result for both: 0700 on the folder, 0600 on the main file and on the documents file.
TEST(Connect, TheEmbeddedDatabaseAndItsFolderAreTheUsersAlone)
{
    RegisterCoreTestTables();
    QTemporaryDir dir;
    // Whatever the user's umask, the modes come from the program.
    struct UmaskZero
    {
        // umask() sets the new mask and returns the old one. With a mask of 0, a file created
        // without an explicit mode would show up as too open. The mask belongs to the whole
        // process, so the destructor restores it even when an ASSERT leaves the test early.
        mode_t before = umask(0);
        ~UmaskZero() { umask(before); }
    } umaskZero;
    auto modeOf = [](const QString &path) {
        struct stat st {};
        // Keeps the permission bits and drops the file type. A path that cannot be read gives 0,
        // which matches none of the expected modes, so a missing file fails the test.
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0u;
    };
    // A new one, and one made readable by everyone by an older version.
    const QString fresh = dir.filePath(QStringLiteral("neuve/Quio/quio.db"));
    // Its folder is made here, while the two folder levels of `fresh` are left for Connect to
    // create.
    const QString older = dir.filePath(QStringLiteral("ancienne/quio.db"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(older).absolutePath()));
    {
        auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
        conn->SetProfile(SqliteAt(older, true));
        conn->Open();
    }
    ::chmod(QFile::encodeName(older).constData(), 0644);
    ::chmod(QFile::encodeName(QFileInfo(older).absolutePath()).constData(), 0755);
    for (const QString &path : {fresh, older}) {
        SCOPED_TRACE(path.toStdString());
        auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
        conn->SetProfile(SqliteAt(path, true));
        TDataModule1 module(std::move(conn));
        module.DataModule1Create();
        ASSERT_TRUE(module.Connect());
        // Needed before the last check, which reads the mode of the documents file lying beside
        // the main one.
        module.ConnectDbDocuments();
        EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), 0700u);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(modeOf(QFileInfo(path).dir().filePath(QStringLiteral("quio-documents.db"))), 0600u);
    }
}

// Writes the settings file as a person would, with and without quotes, and expects the options
// back unchanged.
TEST(ConnectionProfiles, HandWrittenOptionsReachTheProfileWhole)
{
    QString file;
    {
        // The object is synced and destroyed before the file is edited by hand, so that it has no
        // pending change left to write over the new lines.
        QSettings settings;
        settings.remove(QStringLiteral("Connexions"));
        settings.sync();
        file = settings.fileName();
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile conf(file);
    ASSERT_TRUE(conf.open(QIODevice::Append));
    // The backslash separates subgroups in an INI key, so QUIO2\Options is the key Options of
    // QUIO2 within Connexions. The first value is quoted because it holds a semicolon, which can
    // begin a comment in such a file.
    conf.write("\n[Connexions]\n"
               "QUIO2\\Pilote=POSTGRESQL\n"
               "QUIO2\\Options=\"sslmode=verify-full;sslrootcert=/etc/quio/ca.crt\"\n"
               "QUIO3\\Pilote=POSTGRESQL\n"
               "QUIO3\\Options=sslmode=verify-full sslrootcert=/etc/quio/ca.crt\n"
               "QUIO4\\Pilote=POSTGRESQL\n"
               "QUIO4\\Options=options='-c search_path=ecole,public' sslmode=require\n");
    conf.close();
    EXPECT_EQ(ProfileForAlias(QStringLiteral("QUIO2")).profile.options,
              QStringLiteral("sslmode=verify-full;sslrootcert=/etc/quio/ca.crt"));
    EXPECT_EQ(ProfileForAlias(QStringLiteral("QUIO3")).profile.options,
              QStringLiteral("sslmode=verify-full sslrootcert=/etc/quio/ca.crt"));
    // A comma makes a list of the settings' value.
    EXPECT_EQ(ProfileForAlias(QStringLiteral("QUIO4")).profile.options,
              QStringLiteral("options='-c search_path=ecole,public' sslmode=require"));
    QSettings().remove(QStringLiteral("Connexions"));
}

// Saves each set of options under an alias, then lets the module find the profile through
// DatabaseAlias instead of receiving a ready connection. The first row connects with the same
// profile, which shows that the refusals of the others come from their options.
TEST(ConnectionProfiles, TheProfilesOptionsReachTheServerConnection)
{
    if (!TestDatabase::UsesPostgres())
        GTEST_SKIP() << "needs the PostgreSQL test server";
    RegisterCoreTestTables();
    TestDatabase db;
    // The test server has no TLS: asking for it must refuse the connection,
    // whichever separator the profile uses.
    const struct
    {
        const char *options;
        bool connects;
    } cases[] = {
        {"sslmode=disable", true},
        {"sslmode=require", false},
        {"connect_timeout=3;sslmode=require", false},
        {"options='-c search_path=public,pg_catalog' sslmode=verify-full sslrootcert=/nulle/part/ca.crt", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options);
        TAliasProfile alias;
        alias.profile = db.Profile();
        alias.profile.options = QString::fromLatin1(c.options);
        SaveProfileForAlias(QStringLiteral("QUIO4"), alias);
        // Built without a database, unlike in the other tests, and given its alias before
        // DataModule1Create.
        TDataModule1 module;
        module.DatabaseAlias = QStringLiteral("QUIO4");
        module.DataModule1Create();
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(module.Connect(), c.connects);
        EXPECT_EQ(boxes.Shown().size(), c.connects ? 0 : 1);
        // The text is checked too, because a refusal for another reason, such as options that were
        // split wrongly, would also make Connect fail. The size check above does not stop the
        // test, hence the guard before reading the first box.
        if (!c.connects && !boxes.Shown().isEmpty()) {
            EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("(SSL)")) ||
                        boxes.Shown()[0].text.contains(QStringLiteral("sslrootcert")))
                << boxes.Shown()[0].text.toStdString();
        }
    }
    QSettings().remove(QStringLiteral("Connexions"));
}

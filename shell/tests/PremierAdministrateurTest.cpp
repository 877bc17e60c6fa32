/*
 * Checks how a database where nobody can log in gets its first administrator, from the password
 * rules up to the whole program started twice on a new database. PremierDemarrage runs RunQuio in
 * this process on a FreshDatabase and plays the login window through a modal handler.
 * PremierAdministrateur works one level lower, calling FirstAdministratorNeeded,
 * CreateFirstAdministrator and VerifyLogin on a connected test database. Results are read back
 * with separate queries as well as from the return values. The program start relies on
 * process-wide settings, so its fixture redirects them to a temporary folder first and resets them
 * on teardown.
 */
#include "core/ConnectionSettings.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "core/base/ui/ModalRunner.h"
#include "demo/SchoolFixture.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/QuioApplication.h"
#include "shell/QuioStartup.h"
#include "shell/SingleInstance.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/database/TestDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <thread>

namespace premieradmintest {

// Passes each rule tested in PremierAdministrateurRegles: 11 characters, upper and lower case,
// digits, other signs, no space at either end, and no trace of the code MDIRECT.
const QString kMotPasseAdmin = QStringLiteral("Ecole-2026!");

// Gives the first column of the first row. With no row it gives an invalid QVariant, which toInt()
// turns into 0 and toString() into an empty string, so a missing row fails the comparison instead
// of crashing.
QVariant ScalarOn(TDatabase &db, const QString &sql)
{
    TQuery q(&db);
    q.SQL().Add(sql);
    q.Open();
    return q.Eof() ? QVariant() : q.Fields(0).Value();
}

// A database the program has never seen: an empty SQLite file named by a
// profile, or a new, empty PostgreSQL database.
class FreshDatabase
{
public:
    explicit FreshDatabase(bool server)
    {
        // The file variant leaves m_profile.database unset, which is how the destructor knows
        // there is no server database to drop.
        if (!server) {
            m_profile.path = m_dir.filePath(QStringLiteral("ecole.db"));
            QFile f(m_profile.path);
            // Opening for writing is enough to create the file with zero bytes; the QFile closes
            // it on return, before the program opens it.
            f.open(QIODevice::WriteOnly);
            return;
        }
        // Twelve hex digits of a UUID keep parallel runs, and databases left by an interrupted
        // run, from colliding. The name is all lower case, so PostgreSQL keeps it as it is
        // although the SQL below does not quote it.
        m_profile = TestDatabase::ServerProfile(
            QStringLiteral("quio_adm_") + QUuid::createUuid().toString(QUuid::Id128).left(12));
        TDatabase admin(QStringLiteral("premier-admin-create"));
        // The new database does not exist yet, so the statement has to be sent from a connection
        // to another one, here "postgres".
        admin.SetProfile(TestDatabase::ServerProfile(QStringLiteral("postgres")));
        admin.Open();
        admin.Execute(QStringLiteral("CREATE DATABASE %1").arg(m_profile.database));
    }
    ~FreshDatabase()
    {
        if (m_profile.database.isEmpty())
            return;
        // An exception leaving a destructor would end the test process, so a failed drop is
        // swallowed and at worst leaves the database behind.
        try {
            TDatabase admin(QStringLiteral("premier-admin-drop"));
            admin.SetProfile(TestDatabase::ServerProfile(QStringLiteral("postgres")));
            admin.Open();
            // PostgreSQL refuses to drop the database a session is connected to, hence the
            // connection to "postgres". WITH (FORCE) also ends sessions still open on it, which
            // would otherwise block the drop.
            admin.Execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_profile.database));
        } catch (...) {
        }
    }
    const TConnectionProfile &Profile() const { return m_profile; }
    // Opens a connection separate from the program's own, owned by the caller, to look at the data
    // from outside.
    std::unique_ptr<TDatabase> Connect() const
    {
        auto db = std::make_unique<TDatabase>(QStringLiteral("premier-admin-check"));
        db->SetProfile(m_profile);
        db->Open();
        return db;
    }

private:
    // Holds ecole.db and deletes it on destruction, so a FreshDatabase must outlive each run made
    // on its profile.
    QTemporaryDir m_dir;
    TConnectionProfile m_profile;
};

// The whole program on a new database, as a school's administrator starts it.
class PremierDemarrage : public ::testing::Test
{
protected:
    PremierDemarrage()
    {
        RegisterDemoSchema();
        // The instance folder, APPDATA and the school key file all move to the temporary folder,
        // so a run neither reads nor changes those of the workstation. This has to be done before
        // RunQuio.
        SetSingleInstanceFolder(runtime.path());
        m_appData = qgetenv("APPDATA");
        qputenv("APPDATA", runtime.path().toUtf8());
        Secrets::SetSchoolKeyFile(runtime.filePath(QStringLiteral("ecole.key")));
        // With a handler that does nothing, a fatal error in the program comes back to the test as
        // a wrong result instead of ending the test process.
        SetFatalErrorExit([](int) {});
    }
    ~PremierDemarrage() override
    {
        SetFatalErrorExit(nullptr);
        SetShowMainWindow(nullptr);
        Secrets::SetSchoolKeyFile(QString());
        qputenv("APPDATA", m_appData);
        // QSettings::remove takes the subkeys with it, so no connection profile stays behind
        // pointing at a database that is gone.
        QSettings().remove(QStringLiteral("Connexions"));
        SetSingleInstanceFolder(QString());
    }

    // What the login window showed and what happened in it.
    struct Seen
    {
        // Read as the handler starts: the group box exists and is visible. A box that was never
        // built counts as not offered.
        bool offer = false;
        // Set only when the creation is played; it stays false when there was no offer or the test
        // did not ask to create.
        bool offerHidden = false;
        // What the code field held right after the creation, before the handler clears it to type
        // the login.
        QString codeAfterCreation;
    };

    // Creates the administrator when offered (and asked to), then logs in.
    ModalHandler PlayLogin(Seen &seen, bool create, const QString &code, const QString &password)
    {
        // Everything is copied into the handler except `seen`, which it fills by reference; the
        // caller's Seen must therefore live until the program run has ended.
        return [=, &seen](QDialog &d) {
            auto *offer = d.findChild<QGroupBox *>(QStringLiteral("gbPremierAdministrateur"));
            seen.offer = offer && offer->isVisible();
            if (seen.offer && create) {
                // The picture goes into a screenshots folder next to the binary's own folder;
                // mkpath also succeeds when it already exists.
                const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
                QDir().mkpath(dir);
                d.findChild<QLineEdit *>(QStringLiteral("edtAdminCode"))->setFocus();
                QApplication::processEvents();
                EXPECT_TRUE(d.grab().save(dir + QStringLiteral("/premier-administrateur.png"), "PNG"));
                const struct
                {
                    const char *name;
                    QString text;
                } fields[] = {{"edtAdminCode", QStringLiteral("mdirect")},
                              {"edtAdminNom", QStringLiteral("Delvaux")},
                              {"edtAdminPrenom", QStringLiteral("Hélène")},
                              {"edtAdminMotPasse", kMotPasseAdmin},
                              {"edtAdminConfirmation", kMotPasseAdmin}};
                // setText: the test's key clicks know no accented letter.
                for (const auto &f : fields)
                    d.findChild<QLineEdit *>(QString::fromLatin1(f.name))->setText(f.text);
                // Enter in the offer creates; it does not log in.
                QTest::keyClick(d.findChild<QLineEdit *>(QStringLiteral("edtAdminConfirmation")), Qt::Key_Return);
                // QTest delivers the key synchronously, so the creation and its message box are
                // over by the time this line reads the window.
                seen.offerHidden = !offer->isVisible();
                seen.codeAfterCreation = d.findChild<QLineEdit *>(QStringLiteral("edtCode"))->text();
            }
            // The creation has already put the code in this field, and keyClicks types after what
            // is there: without the clear, "MDIRECT" would become "MDIRECTMDIRECT".
            auto *edtCode = d.findChild<QLineEdit *>(QStringLiteral("edtCode"));
            edtCode->clear();
            QTest::keyClicks(edtCode, code);
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")), password);
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            // Still visible means the login was refused. Cancelling closes the window, so the run
            // ends and the test fails on its checks instead of hanging.
            if (d.isVisible())
                QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnAnnuler")), Qt::LeftButton);
            return d.result();
        };
    }

    int RunDesktop()
    {
        // Captured and thrown away to keep the program's own output out of the test report. Each
        // capture has to be ended by GetCapturedStderr before the next one starts.
        testing::internal::CaptureStderr();
        const int code = RunQuio(*qApp, {QStringLiteral("-DB2")});
        testing::internal::GetCapturedStderr();
        return code;
    }

    GlobalsSnapshot globals;
    // As a member it is destroyed after the destructor's body, so the folder still exists while
    // the settings pointing into it are being reset.
    QTemporaryDir runtime;

private:
    QByteArray m_appData;
};

TEST_F(PremierDemarrage, ANewDatabaseOffersTheFirstAdministratorOnceThenNever)
{
    // The SQLite pass always runs; the PostgreSQL one is added only when the test run is set up
    // for that server.
    std::vector<bool> kinds{false};
    if (TestDatabase::UsesPostgres())
        kinds.push_back(true);
    for (const bool server : kinds) {
        SCOPED_TRACE(server ? "PostgreSQL" : "SQLite file");
        FreshDatabase fresh(server);
        TAliasProfile profile;
        profile.profile = fresh.Profile();
        // Saved under QUIO2 because RunDesktop starts the program with -DB2.
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
        // Starts each pass without a log, so the lines looked for below come from this database
        // and not from the previous pass.
        QFile::remove(ExceptionLogPath());
        QString loggedIn;
        // A start value that differs from any right expected here, so a callback that never ran
        // cannot pass for one that read 0.
        int rights = -1;
        // Stands in for the main window: reached only after a successful login, it records who
        // came in. Its 7 comes back as the result of RunQuio, which tells this path from an
        // ordinary exit.
        SetShowMainWindow([&](const TLoginResult &login) {
            loggedIn = login.Code;
            rights = DataModule1->QryUtilisateur.FieldByName(QStringLiteral("AUTORISATION")).AsInteger();
            return 7;
        });

        Seen first;
        {
            // One answer for the one box expected, the confirmation of the creation. The size is
            // asserted rather than expected because the next checks index the list.
            ScriptedMessageResponder boxes({MessageAnswer::Ok});
            ScopedModalHandler handler(PlayLogin(first, true, QStringLiteral("MDIRECT"), kMotPasseAdmin));
            EXPECT_EQ(RunDesktop(), 7);
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Information);
            EXPECT_EQ(boxes.Shown()[0].text,
                      QStringLiteral("L'administrateur « MDIRECT » a été créé. Identifiez-vous maintenant avec "
                                     "son code et son mot de passe."));
        }
        EXPECT_TRUE(first.offer);
        EXPECT_TRUE(first.offerHidden);
        // The handler typed "mdirect": the creation stores the code in upper case and fills the
        // login field with that form.
        EXPECT_EQ(first.codeAfterCreation, QStringLiteral("MDIRECT"));
        EXPECT_EQ(loggedIn, QStringLiteral("MDIRECT"));
        EXPECT_EQ(rights, 32766);
        EXPECT_TRUE(CurrentUser.DroitModification);

        // Reads through a new connection once the program has returned, so the checks see what was
        // really committed.
        auto db = fresh.Connect();
        // In USER_CODE order, as the query sorts them. The last two are the system accounts of a
        // new database: no password, no rights, so they do not count as someone who can log in.
        const struct
        {
            const char *code;
            bool hash;
            int rights;
            const char *modification;
        } rows[] = {{"MDIRECT", true, 32766, "1"}, {"ROVADUVAVO", false, 0, ""}, {"ZAVEZUZID", false, 0, ""}};
        TQuery users(db.get());
        users.SQL().Add(QStringLiteral(
            "SELECT USER_CODE, MOTPASSE, AUTORISATION, FLG_MODIFICATION, NOM, PRENOM FROM UTILISATEUR ORDER BY USER_CODE"));
        users.Open();
        for (const auto &r : rows) {
            ASSERT_FALSE(users.Eof());
            EXPECT_EQ(users.Fields(0).AsString(), QString::fromLatin1(r.code));
            EXPECT_EQ(users.Fields(1).AsString().startsWith(QLatin1String("pbkdf2$")), r.hash) << r.code;
            // A system account's password must be NULL; an empty string would pass the prefix
            // check above but fail here.
            EXPECT_EQ(users.Fields(1).IsNull(), !r.hash) << r.code;
            EXPECT_EQ(users.Fields(2).AsInteger(), r.rights) << r.code;
            EXPECT_EQ(users.Fields(3).AsString(), QString::fromLatin1(r.modification)) << r.code;
            users.Next();
        }
        // No fourth row: the start adds nothing beyond the administrator and the two system
        // accounts.
        EXPECT_TRUE(users.Eof());

        // Written where the program writes its events: the workstation's log
        // at creation, the database's technical log at the first login.
        QFile log(ExceptionLogPath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString lines = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(lines.contains(QStringLiteral("Premier administrateur « MDIRECT » (Delvaux Hélène) créé")))
            << lines.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("Première connexion du premier administrateur « MDIRECT »")));
        // The workstation's log is only searched for the text, but the database log must hold the
        // first login exactly once.
        EXPECT_EQ(ScalarOn(*db, QStringLiteral("SELECT COUNT(*) FROM LOG_TECHNIQUE WHERE NOM_USER = 'MDIRECT' AND "
                                               "MESSAGE LIKE 'Première connexion du premier administrateur%'"))
                      .toInt(),
                  1);
        // Closed before the program starts again, so the second run does not share the database
        // with the test's connection.
        db.reset();

        // The next start: no offer, the administrator logs in as any user.
        Seen second;
        // The callback is still installed and writes to the same variable; emptied here, it can
        // only hold a name if the second login got through.
        loggedIn.clear();
        ScriptedMessageResponder noBox;
        // Creation is asked for again, but with no offer in the window the handler goes straight
        // to the login. The code is typed in lower case and must still come out as MDIRECT.
        ScopedModalHandler handler(PlayLogin(second, true, QStringLiteral("mdirect"), kMotPasseAdmin));
        EXPECT_EQ(RunDesktop(), 7);
        EXPECT_FALSE(second.offer);
        EXPECT_EQ(loggedIn, QStringLiteral("MDIRECT"));
        EXPECT_TRUE(noBox.Shown().isEmpty());
    }
}

// The window and its rules on a connected database (a copy of the test
// template: the schema and the system accounts, nobody who can log in).
class PremierAdministrateur : public ::testing::Test
{
protected:
    PremierAdministrateur()
    {
        RegisterDemoSchema();
        env = std::make_unique<TestDataModule>();
    }
    TDatabase &Db() { return *DataModule1->DBItm; }
    // Counts the system accounts too, so tests compare with a count taken earlier instead of a
    // fixed number.
    int Users() { return ScalarOn(Db(), QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR")).toInt(); }

    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
};

// Anyone VerifyLogin could let in ends the offer: an office user with any
// password (a clear one is hashed at the next start), a teacher still at the
// school with a login and a password, a family with both. Blank is NULL or
// spaces only. Each case: offered or not, and the creation accepted or not.
TEST_F(PremierAdministrateur, OfferedOnlyWhileNobodyCanLogIn)
{
    struct Row
    {
        char kind;            // 'U' office user, 'P' teacher, 'F' family
        const char *login;    // code or login; nullptr: NULL
        const char *password; // stored form; "#" + text: its hash; nullptr: NULL
        bool obsolete = false;
    };
    const struct
    {
        const char *name;
        std::vector<Row> rows;
        bool offered;
    } cases[] = {
        {"system accounts only", {}, true},
        {"blank passwords and logins",
         {{'U', "BLANC", "   "},
          {'P', "prof.blanc", "  "},
          {'P', "  ", "Prof-Secret1"},
          {'P', nullptr, "Prof-Secret1"},
          {'F', "famille.blanc", " "},
          {'F', "", "Fam-Secret1"}},
         true},
        {"an obsolete teacher with a password", {{'P', "prof.parti", "Prof-Secret1", true}}, true},
        {"an office user with a hash", {{'U', "DUPONT", "#Secret-1"}}, false},
        {"an office user with an older clear password", {{'U', "ANCIEN", "EnClair"}}, false},
        {"a teacher who can log in", {{'P', "prof.actif", "Prof-Secret1"}}, false},
        {"a teacher with a hashed password", {{'P', "prof.hache", "#Prof-Secret1"}}, false},
        {"a family login", {{'F', "famille.a", "Fam-Secret1"}}, false},
    };
    // Removes just what the cases add: the listed codes, and teachers and pupils numbered from
    // 9000 up. MDIRECT is there because an offered case creates it, and it would end the offer for
    // the next case. A new case with another office code needs that code in this list.
    auto clear = [&] {
        Db().Execute(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE IN ('BLANC', 'DUPONT', 'ANCIEN', "
                                    "'MDIRECT')"));
        Db().Execute(QStringLiteral("DELETE FROM PROFESSEUR WHERE PROFESSEUR_ID >= 9000"));
        Db().Execute(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID >= 9000"));
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        clear();
        // Incremented before use, and only by teachers and families. In the blank case BLANC takes
        // no number, the three teachers get 9001 to 9003 and the two families 9004 and 9005.
        int id = 9000;
        for (const Row &r : c.rows) {
            // nullptr gives a null QString while "" gives an empty one that is not null, which
            // keeps the two kinds of blank apart in the table of cases.
            const QString login = r.login ? QString::fromUtf8(r.login) : QString();
            QString pw = r.password ? QString::fromUtf8(r.password) : QString();
            // "#Secret-1" is stored as the hash of "Secret-1"; text without the mark is stored as
            // it stands, like an older clear password.
            if (pw.startsWith(u'#'))
                pw = HashOf(pw.mid(1));
            if (r.kind == 'U')
                InsertUser(Db(), {login, pw});
            else if (r.kind == 'P')
                InsertTeacher(Db(), ++id, login, pw, QStringLiteral("Nom"), QStringLiteral("Prénom"), 0,
                              r.obsolete);
            else
                InsertFamily(Db(), ++id, login, pw);
        }
        EXPECT_EQ(FirstAdministratorNeeded(), c.offered);
        {
            // When there is no offer the group box must not exist at all, hidden or not. The scope
            // destroys the window before the creation is tried.
            TFrmLogin dialog;
            EXPECT_EQ(dialog.findChild<QGroupBox *>(QStringLiteral("gbPremierAdministrateur")) != nullptr,
                      c.offered);
        }
        const int before = Users();
        // Called whether or not it was offered: the creation has to check the condition itself and
        // not rely on the window having hidden the offer.
        const QString refus = CreateFirstAdministrator({QStringLiteral("MDIRECT"), QStringLiteral("Delvaux"),
                                                        QStringLiteral("Hélène"), kMotPasseAdmin, kMotPasseAdmin});
        if (c.offered) {
            // An empty result means the account was created; any other text is the reason for the
            // refusal.
            EXPECT_EQ(refus, QString());
            EXPECT_EQ(Users(), before + 1);
            EXPECT_EQ(VerifyLogin(QStringLiteral("MDIRECT"), kMotPasseAdmin).Kind, TLoginKind::Utilisateur);
            EXPECT_FALSE(FirstAdministratorNeeded());
        } else {
            EXPECT_TRUE(refus.startsWith(QStringLiteral("Un utilisateur peut déjà se connecter")))
                << refus.toStdString();
            EXPECT_EQ(Users(), before);
        }
    }
    clear();
}

// Another workstation writes its account in a transaction not yet committed
// while this one creates: this one waits for it, sees it and refuses, whether
// the other took the creators' lock first or only inserted (as the single
// conditional insert used to, which the server's snapshot let through).
TEST_F(PremierAdministrateur, TwoWorkstationsCreatingAtOnceMakeOneAccount)
{
    for (const bool otherLocksFirst : {true, false}) {
        SCOPED_TRACE(otherLocksFirst ? "the other takes the lock first" : "the other only inserts");
        // Clears both possible winners of the previous round; either one left with its password
        // would end the offer before the race starts.
        Db().Execute(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE IN ('AUTRE', 'MDIRECT')"));
        ASSERT_TRUE(FirstAdministratorNeeded());
        // Hashed before the thread starts, so that the thread has only database work to do.
        const QString otherHash = HashOf(QStringLiteral("Autre-Poste-1"));
        // A copy, from which the thread opens its own connection and so acts as a second
        // workstation with its own transaction.
        const TConnectionProfile profile = env->Db().Profile();
        // Tells the main thread that the other account is inserted but not committed, the moment
        // at which its own creation has to start.
        std::promise<void> written;
        std::atomic<bool> failed{false};
        std::thread other([&] {
            try {
                TDatabase db(QStringLiteral("autre-poste"));
                db.SetProfile(profile);
                db.Open();
                db.StartTransaction();
                // In the second round no lock is taken, so the pending insert alone must be enough
                // to hold the creation back.
                if (otherLocksFirst)
                    db.Execute(db.Dialect().LockTableSql(QStringLiteral("UTILISATEUR")));
                TQuery q(&db);
                q.SQL().Add(QStringLiteral("INSERT INTO UTILISATEUR (USER_CODE, NOM, PRENOM, MOTPASSE, "
                                           "FLG_MODIFICATION) VALUES ('AUTRE', 'Autre', 'Poste', :sMotPasse, '1')"));
                q.ParamByName(QStringLiteral("sMotPasse")).SetAsString(otherHash);
                q.ExecSQL();
                q.Close();
                written.set_value();
                // Keeps the transaction open for 1.5 seconds, so the main thread begins its
                // creation well before the other account is committed.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                db.Commit();
                db.Close();
            } catch (...) {
                // Set before the promise is fulfilled, and nothing may leave the thread's
                // function: an exception escaping it would end the process.
                failed = true;
                // If the failure came before the insert, the main thread is still waiting and must
                // be released. If it came after, the promise is already set and set_value throws,
                // which is ignored here.
                try {
                    written.set_value();
                } catch (...) {
                }
            }
        });
        written.get_future().wait();
        QElapsedTimer waited;
        waited.start();
        QString refus;
        // An exception must not skip the join below, since destroying a thread that is still
        // joinable ends the process. It is turned into text instead, which then fails the check on
        // the refusal and shows its cause.
        try {
            refus = CreateFirstAdministrator({QStringLiteral("MDIRECT"), QStringLiteral("Delvaux"),
                                              QStringLiteral("Hélène"), kMotPasseAdmin, kMotPasseAdmin});
        } catch (const Exception &e) {
            refus = QStringLiteral("exception : ") + e.Message();
        }
        // Joined before any ASSERT, because a failed ASSERT returns from the test at once. It also
        // ensures that `failed` has its final value.
        other.join();
        ASSERT_FALSE(failed);
        EXPECT_TRUE(refus.startsWith(QStringLiteral("Un utilisateur peut déjà se connecter"))) << refus.toStdString();
        EXPECT_GE(waited.elapsed(), 500);
        // Only accounts with a hash are counted, which leaves out the system accounts whose
        // password is NULL. The one left must be the other workstation's.
        EXPECT_EQ(ScalarOn(Db(), QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR WHERE MOTPASSE LIKE 'pbkdf2$%'"))
                      .toInt(),
                  1);
        EXPECT_EQ(ScalarOn(Db(), QStringLiteral("SELECT USER_CODE FROM UTILISATEUR WHERE MOTPASSE LIKE 'pbkdf2$%'"))
                      .toString(),
                  QStringLiteral("AUTRE"));
    }
}

TEST_F(PremierAdministrateur, TheSystemAccountsLetNobodyInUntilAPasswordIsSet)
{
    // Four spellings of the codes with seven passwords, 28 refusals in all. Lower case and
    // surrounding spaces are included because a login accepts a code in lower case; the passwords
    // include an empty one, the codes themselves, a bare hash prefix and the word NULL.
    for (const char *code : {"ZAVEZUZID", "ROVADUVAVO", "zavezuzid", " rovaduvavo "})
        for (const char *password : {"", " ", "x", "ZAVEZUZID", "ROVADUVAVO", "pbkdf2$", "NULL"}) {
            SCOPED_TRACE(std::string(code) + " / " + password);
            EXPECT_EQ(VerifyLogin(QString::fromLatin1(code), QString::fromLatin1(password)).Kind, TLoginKind::Refuse);
        }
    // Once an administrator gives it a password, the account is an ordinary one.
    TQuery q(&Db());
    q.SQL().Add(QStringLiteral("UPDATE UTILISATEUR SET MOTPASSE = :sMotPasse WHERE USER_CODE = 'ROVADUVAVO'"));
    q.ParamByName(QStringLiteral("sMotPasse")).SetAsString(HashOf(QStringLiteral("Primaire-1")));
    q.ExecSQL();
    EXPECT_EQ(VerifyLogin(QStringLiteral("rovaduvavo"), QStringLiteral("Primaire-1")).Kind, TLoginKind::Utilisateur);
    // The password given to one system account must not open the other, which still has none.
    EXPECT_EQ(VerifyLogin(QStringLiteral("ZAVEZUZID"), QStringLiteral("Primaire-1")).Kind, TLoginKind::Refuse);
}

// The seed adds what is missing when the schema is upgraded, and never
// touches an account that exists.
TEST_F(PremierAdministrateur, TheSchemaBringsBackAMissingSystemAccountAndKeepsAnExistingOne)
{
    Db().Execute(QStringLiteral("DELETE FROM UTILISATEUR WHERE USER_CODE = 'ZAVEZUZID'"));
    TQuery q(&Db());
    q.SQL().Add(QStringLiteral("UPDATE UTILISATEUR SET MOTPASSE = :sMotPasse, NOM = 'Ecole primaire' "
                               "WHERE USER_CODE = 'ROVADUVAVO'"));
    q.ParamByName(QStringLiteral("sMotPasse")).SetAsString(HashOf(QStringLiteral("Primaire-1")));
    q.ExecSQL();
    // Winds the recorded version of the core module back, so that Ensure sees an upgrade to do and
    // runs the seed again on a database that already holds data.
    Db().Execute(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 5 WHERE MODULE = 'core'"));
    Schema::Ensure(Db());
    // The deleted account is back, and again without a password, so it lets nobody in.
    EXPECT_EQ(ScalarOn(Db(), QStringLiteral("SELECT COUNT(*) FROM UTILISATEUR WHERE USER_CODE = 'ZAVEZUZID' "
                                            "AND MOTPASSE IS NULL"))
                  .toInt(),
              1);
    EXPECT_EQ(ScalarOn(Db(), QStringLiteral("SELECT NOM FROM UTILISATEUR WHERE USER_CODE = 'ROVADUVAVO'")).toString(),
              QStringLiteral("Ecole primaire"));
    // Name and password set before the upgrade both survive, so the seed inserted what was missing
    // without overwriting the row that was there.
    EXPECT_EQ(VerifyLogin(QStringLiteral("ROVADUVAVO"), QStringLiteral("Primaire-1")).Kind, TLoginKind::Utilisateur);
}

// Needs no fixture: the password rules work on the three texts alone, without a database.
TEST(PremierAdministrateurRegles, WeakOrMismatchedPasswordsAreRefusedInFrench)
{
    // Start of the message shared by the cases below, which add the missing kinds in a fixed
    // order: upper case, lower case, digit, other sign. "motdepasseecole" lacks three of them and
    // gets all three in one message.
    const QString classes = QStringLiteral("Le mot de passe doit contenir au moins une majuscule, une minuscule, un "
                                           "chiffre et un autre signe (par exemple @ - * + / . ?) ; il y manque : ");
    // The length limit is tested on both sides: "Ab1-Ab1-Ab" has 10 characters and passes,
    // "Ab1-Ab1-A" has 9 and does not. An empty pair is told that the password is missing, not that
    // it is too short, and an empty confirmation counts as a mismatch.
    const struct
    {
        const char *password;
        const char *confirmation;
        QString error; // empty: accepted
    } cases[] = {
        {"Ecole-2026!", "Ecole-2026!", QString()},
        {"Ab1-Ab1-Ab", "Ab1-Ab1-Ab", QString()},
        {"", "", QStringLiteral("Veuillez introduire le mot de passe.")},
        {"Ecole-2026!", "Ecole-2026?", QStringLiteral("Les deux mots de passe introduits ne sont pas identiques.")},
        {"Ecole-2026!", "", QStringLiteral("Les deux mots de passe introduits ne sont pas identiques.")},
        {"Ab1-Ab1-A", "Ab1-Ab1-A", QStringLiteral("Le mot de passe doit compter au moins 10 caractères.")},
        {" Ecole-2026", " Ecole-2026", QStringLiteral("Le mot de passe ne peut ni commencer ni finir par un espace.")},
        {"ecole-2026!", "ecole-2026!", classes + QStringLiteral("une majuscule.")},
        {"ECOLE-2026!", "ECOLE-2026!", classes + QStringLiteral("une minuscule.")},
        {"Ecole-deux!", "Ecole-deux!", classes + QStringLiteral("un chiffre.")},
        {"Ecole20262026", "Ecole20262026",
         classes + QStringLiteral("un signe autre qu'une lettre ou un chiffre.")},
        {"motdepasseecole", "motdepasseecole",
         classes + QStringLiteral("une majuscule, un chiffre, un signe autre qu'une lettre ou un chiffre.")},
        {"Mdirect-2026", "Mdirect-2026", QStringLiteral("Le mot de passe ne peut pas contenir le code utilisateur.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.password);
        // The code is compared without regard to case: "Mdirect-2026" meets the other rules but
        // contains MDIRECT, so it is refused.
        EXPECT_EQ(PasswordRuleError(QString::fromUtf8(c.password), QString::fromUtf8(c.confirmation),
                                    QStringLiteral("MDIRECT")),
                  c.error);
    }
}

// Refusals of the creation itself: nothing is written, the reason is told.
TEST_F(PremierAdministrateur, TheCreationRefusesBadCodesNamesAndPasswords)
{
    // A code taken by an account nobody can log in with.
    InsertUser(Db(), {QStringLiteral("ANCIEN"), QString()});
    // Codes are trimmed and put in upper case before they are checked, so "zavezuzid" is reported
    // as ZAVEZUZID and a lone space as missing. "ADMINISTRAT" has 11 letters, one over the limit.
    // VWTLTZVTZ is reserved by its name alone: a new database holds no such account.
    const struct
    {
        const char *code, *nom, *prenom, *password, *confirmation;
        QString error;
    } cases[] = {
        {" ", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Veuillez introduire le code de l'administrateur.")},
        {"ADMINISTRAT", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Le code utilisateur compte au plus 10 caractères.")},
        {"h.delva é", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Le code utilisateur ne peut contenir que des lettres sans accent, des chiffres, des points, "
                        "des tirets et des soulignés.")},
        {"zavezuzid", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Le code « ZAVEZUZID » est réservé aux comptes du système.")},
        {"Rovaduvavo", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Le code « ROVADUVAVO » est réservé aux comptes du système.")},
        {"VWTLTZVTZ", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Le code « VWTLTZVTZ » est réservé aux comptes du système.")},
        {"ancien", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Le code « ANCIEN » est déjà utilisé.")},
        {"MDIRECT", "  ", "Hélène", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Veuillez introduire le nom de l'administrateur.")},
        {"MDIRECT", "Delvaux", "", "Ecole-2026!", "Ecole-2026!",
         QStringLiteral("Veuillez introduire le prénom de l'administrateur.")},
        {"MDIRECT", "Delvaux", "Hélène", "Ecole-2026!", "Ecole-2025!",
         QStringLiteral("Les deux mots de passe introduits ne sont pas identiques.")},
        {"MDIRECT", "Delvaux", "Hélène", "ecole", "ecole",
         QStringLiteral("Le mot de passe doit compter au moins 10 caractères.")},
    };
    // Taken after ANCIEN was inserted, so that account is in the counts before and after.
    const int before = Users();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        // A marker text: a refused creation must leave the caller's string as it was, not empty it
        // or put the rejected code in it.
        QString stored = QStringLiteral("inchangé");
        EXPECT_EQ(CreateFirstAdministrator({QString::fromUtf8(c.code), QString::fromUtf8(c.nom),
                                            QString::fromUtf8(c.prenom), QString::fromUtf8(c.password),
                                            QString::fromUtf8(c.confirmation)},
                                           &stored),
                  c.error);
        EXPECT_EQ(stored, QStringLiteral("inchangé"));
    }
    EXPECT_EQ(Users(), before);
    // ANCIEN exists but has no password, so its code is taken while the offer still stands.
    EXPECT_TRUE(FirstAdministratorNeeded());

    // A good one is created once; a second is refused as a user now exists.
    QString stored;
    // " mdirect " is accepted, and the string passed by address receives the code as stored,
    // MDIRECT, which the caller can then show or prefill.
    EXPECT_EQ(CreateFirstAdministrator({QStringLiteral(" mdirect "), QStringLiteral("Delvaux"),
                                        QStringLiteral("Hélène"), kMotPasseAdmin, kMotPasseAdmin},
                                       &stored),
              QString());
    EXPECT_EQ(stored, QStringLiteral("MDIRECT"));
    EXPECT_EQ(VerifyLogin(QStringLiteral("MDIRECT"), kMotPasseAdmin).Kind, TLoginKind::Utilisateur);
    // The code, names and password are all valid here; the refusal comes only from MDIRECT now
    // being able to log in.
    EXPECT_TRUE(CreateFirstAdministrator({QStringLiteral("AUTRE"), QStringLiteral("Autre"), QStringLiteral("Anne"),
                                          kMotPasseAdmin, kMotPasseAdmin})
                    .startsWith(QStringLiteral("Un utilisateur peut déjà se connecter")));
    EXPECT_EQ(Users(), before + 1);
}

// In the window: a refused pair is told, the offer stays, nothing is created.
TEST_F(PremierAdministrateur, TheWindowTellsARefusalAndKeepsTheOffer)
{
    // Has to be in place before the click, since a real message box would wait for a user.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    TFrmLogin dialog;
    // Asserted because the window builds this group only when the offer is made, and the lines
    // below use its fields.
    ASSERT_NE(dialog.gbPremierAdministrateur, nullptr);
    dialog.edtAdminCode->setText(QStringLiteral("MDIRECT"));
    dialog.edtAdminNom->setText(QStringLiteral("Delvaux"));
    dialog.edtAdminPrenom->setText(QStringLiteral("Hélène"));
    dialog.edtAdminMotPasse->setText(kMotPasseAdmin);
    // Differs from the password only in its last character, so the mismatch is the one thing to
    // report.
    dialog.edtAdminConfirmation->setText(QStringLiteral("Ecole-2026?"));
    const int before = Users();
    // click() runs the creation and its message box before returning, so the result can be checked
    // at once.
    dialog.btnCreerAdministrateur->click();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Les deux mots de passe introduits ne sont pas identiques."));
    EXPECT_TRUE(dialog.gbPremierAdministrateur->isEnabled());
    // After a refusal the password must be typed again, while the offer itself stays usable.
    EXPECT_TRUE(dialog.edtAdminMotPasse->text().isEmpty());
    // The login code is filled in only by a successful creation, so here it must still be empty.
    EXPECT_TRUE(dialog.edtCode->text().isEmpty());
    EXPECT_EQ(Users(), before);
}

} // namespace premieradmintest

/*
 * Runs the program's start as a whole through RunQuio, from the command-line switches to the exit
 * code. The switches give a mode and a database alias; a desktop start then takes the instance
 * guard, connects, asks for the login and hands over to a hook, while a dedicated mode hands over
 * to a registered routine. The fixtures replace what would reach outside the test: the lock
 * folder, APPDATA, the fatal exit, the hooks and the saved connections. Dialogs and message boxes
 * are answered by scripted handlers, which must be installed before the start because it blocks
 * until it ends.
 */
#include "core/ConnectionSettings.h"
#include "core/Database.h"
#include "core/base/ComputerFacts.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/base/TraceLogs.h"
#include "demo/SchoolFixture.h"
#include "platform/TQuery.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioApplication.h"
#include "shell/QuioStartup.h"
#include "shell/SingleInstance.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/database/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

using Mode = TModeDemarrage;

TEST(StartupSwitches, OnlyTheFirstTwoParametersUpperCasedAndWhole)
{
    // Mode and alias are decoded independently from the same arguments, so each row checks both.
    // When two alias switches are given, the higher number wins in either order: -DB2 -DB4 and
    // -DB4 -DB2 both give QUIO4. An unknown one such as -DB5 leaves the alias at QUIO.
    const struct
    {
        QStringList args;
        Mode mode;
        const char *alias;
    } cases[] = {
        {{}, Mode::Normal, "QUIO"},
        {{"-cuold"}, Mode::AncienneBorne, "QUIO"},
        {{"-CU"}, Mode::Borne, "QUIO"},
        {{"-Co"}, Mode::BorneCommande, "QUIO"},
        {{"-po"}, Mode::Pointeuse, "QUIO"},
        {{"-TAB"}, Mode::Tablette, "QUIO"},
        {{"-to"}, Mode::TabletteDistante, "QUIO"},
        {{"-tr"}, Mode::TabletteDistanteRepas, "QUIO"},
        {{"-ex"}, Mode::Export, "QUIO"},
        {{"-MajServeur"}, Mode::MiseAJourServeur, "QUIO"},
        {{"-hello"}, Mode::RapportUtilisation, "QUIO"},
        {{"-statwbe"}, Mode::StatistiquesReseau, "QUIO"},
        // Second position counts, third does not.
        {{"-DB2", "-cu"}, Mode::Borne, "QUIO2"},
        {{"-x", "-y", "-CU"}, Mode::Normal, "QUIO"},
        {{"-x", "-y", "-DB2"}, Mode::Normal, "QUIO"},
        // Compared whole: neither prefixes nor padded texts.
        {{"-C"}, Mode::Normal, "QUIO"},
        {{"-CUO"}, Mode::Normal, "QUIO"},
        {{" -CU"}, Mode::Normal, "QUIO"},
        {{"CU"}, Mode::Normal, "QUIO"},
        {{"/CU"}, Mode::Normal, "QUIO"},
        {{"-inconnu"}, Mode::Normal, "QUIO"},
        // The first mode named decides.
        {{"-TAB", "-CU"}, Mode::Tablette, "QUIO"},
        {{"-cu", "-hello"}, Mode::Borne, "QUIO"},
        // Alias combinations: the last alias switch wins.
        {{"-db3"}, Mode::Normal, "QUIO3"},
        {{"-DB2", "-DB4"}, Mode::Normal, "QUIO4"},
        {{"-DB4", "-DB2"}, Mode::Normal, "QUIO4"},
        {{"-DB3", "-DB2"}, Mode::Normal, "QUIO3"},
        {{"-DB5"}, Mode::Normal, "QUIO"},
        {{"-hello", "-db4"}, Mode::RapportUtilisation, "QUIO4"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(DecodeStartupMode(c.args), c.mode);
        EXPECT_EQ(GetDatabaseAlias(c.args), QString::fromLatin1(c.alias));
    }
}

TEST(StartupSwitches, UnattendedModes)
{
    // These are the modes that run without anyone at the screen. The -HELLO start further down
    // shows what follows from it: no splash and no instance guard.
    for (Mode m : {Mode::Export, Mode::MiseAJourServeur, Mode::RapportUtilisation, Mode::StatistiquesReseau})
        EXPECT_TRUE(IsUnattendedMode(m));
    // TabletteHorsLigne belongs here although none of the switches tested above leads to it; it is
    // chosen by a saved value.
    for (Mode m :
         {Mode::Normal, Mode::AncienneBorne, Mode::Borne, Mode::BorneCommande, Mode::Pointeuse,
          Mode::Tablette, Mode::TabletteDistante, Mode::TabletteDistanteRepas, Mode::TabletteHorsLigne})
        EXPECT_FALSE(IsUnattendedMode(m));
}

// Keeps a start inside the test process and undoes the process-wide settings it needs. The
// temporary folder serves as both lock folder and APPDATA, and is destroyed after the destructor
// body has turned the settings away from it.
class Startup : public ::testing::Test
{
protected:
    Startup()
    {
        RegisterDemoSchema();
        SetSingleInstanceFolder(runtime.path());
        // The previous value is kept before it is overwritten, so that the destructor can put it
        // back.
        m_appData = qgetenv("APPDATA");
        qputenv("APPDATA", runtime.path().toUtf8());
        // Records the code instead of ending the process, which would take the whole test run with
        // it.
        SetFatalErrorExit([this](int code) { fatalExit = code; });
    }
    ~Startup() override
    {
        SetFatalErrorExit(nullptr);
        qputenv("APPDATA", m_appData);
        // The hooks and routines are stored outside the fixture, while the tests install lambdas
        // that refer to their own local variables. One left in place would be called by a later
        // test with references to variables that no longer exist.
        SetFirstStartHook(nullptr);
        SetShowMainWindow(nullptr);
        SetShowPupilMode(nullptr);
        // Walks the numeric values from Normal to TabletteHorsLigne. A mode given a value outside
        // that range would keep its routine after the test.
        for (int m = static_cast<int>(Mode::Normal); m <= static_cast<int>(Mode::TabletteHorsLigne); ++m)
            RegisterModeRoutine(static_cast<Mode>(m), nullptr);
        // This value and the connections below are written to saved settings, which outlive the
        // fixture. Left behind, the offline value would turn the next plain start into an offline
        // tablet start.
        UserRegistryKey()->remove(QStringLiteral("QUIO_OFFLINE"));
        QSettings().remove(QStringLiteral("Connexions"));
        SetSingleInstanceFolder(QString());
    }

    int Run(const QStringList &args, QString *stderrText = nullptr)
    {
        // The capture is always closed again below, whether or not the caller wants the text.
        // Google Test allows one capture of stderr at a time, so Run must not be called from
        // inside another capture or from a hook.
        testing::internal::CaptureStderr();
        const int code = RunQuio(*qApp, args);
        const std::string err = testing::internal::GetCapturedStderr();
        if (stderrText)
            *stderrText = QString::fromStdString(err);
        return code;
    }

    QByteArray ExceptionLog() const
    {
        // A missing log reads as empty, so a test looking for a line fails with a message rather
        // than on a file error.
        QFile f(ExceptionLogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    GlobalsSnapshot globals;
    QTemporaryDir runtime;
    // Empty until a fatal error asks to exit, so "never asked" can be told from an exit with code
    // 0.
    std::optional<int> fatalExit;

private:
    QByteArray m_appData;
};

TEST_F(Startup, ModesStillToComeSayItAndEndWithAnError)
{
    // No routine is registered for these modes here, so the start can only name the mode and stop.
    // The alias column shows that the alias is decoded and stored before that.
    const struct
    {
        QStringList args;
        const char *alias;
        const char *mode;
    } cases[] = {
        {{"-MAJSERVEUR"}, "QUIO", "-MAJSERVEUR (mise à jour du serveur)"},
        {{"-DB3", "-hello"}, "QUIO3", "-HELLO (rapport d'utilisation)"},
        {{"-statwbe", "-db2"}, "QUIO2", "-STATWBE (envoi des statistiques au réseau)"},
        {{"-CUOLD"}, "QUIO", "-CUOLD (ancienne borne de scan des repas)"},
        {{"-cu", "-DB4"}, "QUIO4", "-CU (borne repas)"},
        {{"-CO"}, "QUIO", "-CO (borne de commande des repas)"},
        {{"-PO"}, "QUIO", "-PO (pointeuse du personnel)"},
        {{"-TAB"}, "QUIO", "-TAB (tablette repas)"},
        {{"-TO"}, "QUIO", "-TO (tablette distante)"},
        {{"-TR"}, "QUIO", "-TR (tablette distante puis fenêtre principale)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // Emptied first, so the alias checked below must come from this start and not from the
        // previous row.
        GlobalParams.DatabaseAlias.clear();
        QString err;
        EXPECT_EQ(Run(c.args, &err), kCodeModeIndisponible);
        const QString line = QStringLiteral("Le mode ") + QString::fromUtf8(c.mode) +
                             QStringLiteral(" n'est pas encore disponible dans cette version de QUIO.\n");
        EXPECT_TRUE(err.contains(line)) << err.toStdString();
        EXPECT_EQ(GlobalParams.DatabaseAlias, QString::fromLatin1(c.alias));
        EXPECT_EQ(DataModule1, nullptr);
        // Some of the rows are unattended modes, so this also checks that the flag does not
        // outlast the start.
        EXPECT_FALSE(IsUnattended());
    }
}

TEST_F(Startup, ExportHasNoFunctionAndEndsQuietly)
{
    QString err;
    // Unlike the modes that are still to come, this one ends with 0: a scheduled call of it is not
    // an error.
    EXPECT_EQ(Run({QStringLiteral("-ex")}, &err), 0);
    EXPECT_TRUE(err.contains(
        QStringLiteral("Aucune fonction n'est associée au paramètre -EX : QUIO se ferme sans rien faire.\n")))
        << err.toStdString();
}

TEST_F(Startup, DedicatedModesGetTheirRoutineWithAnUnconnectedModule)
{
    // The start's context is valid while the routine runs, so what it showed is copied here for
    // checks afterwards. The connection flag starts as true, the opposite of what is expected, so
    // that it proves something.
    struct Seen
    {
        bool called = false;
        Mode mode = Mode::Normal;
        QStringList args;
        bool connected = true;
        QString alias;
        QString splashStatus;
        bool hasSplash = false;
        bool hasGuard = false;
        bool secondInstanceRefused = false;
        bool broughtToFront = false;
        bool unattended = false;
    };
    // Builds a routine that writes into the given record by reference; the record must therefore
    // live until Run has returned. The code is handed back unchanged, which lets the test
    // recognise the routine's own result as the exit code.
    auto watch = [](Seen &seen, int code) {
        return [&seen, code](TStartupContext &c) {
            seen.called = true;
            seen.mode = c.Mode;
            seen.args = c.Arguments;
            seen.connected = c.Module->DBItm->Connected();
            seen.alias = c.Module->DatabaseAlias;
            seen.hasSplash = c.Splash != nullptr;
            if (c.Splash)
                seen.splashStatus = c.Splash->lblStatus->text();
            seen.hasGuard = c.Guard != nullptr;
            // A minimised window with the main window's name gives the wake-up something to
            // restore, without building the real main window.
            QWidget main;
            main.setObjectName(QStringLiteral("FrmMain"));
            main.showMinimized();
            TSingleInstanceGuard another;
            // The attempt does two jobs: it shows whether the lock is held, and when refused it
            // sends the wake-up that the wait below looks for.
            seen.secondInstanceRefused = another.Acquire() == TSingleInstanceGuard::Result::AlreadyRunning;
            // The wake-up crosses a local socket: on a loaded machine it can
            // take long, so the bound is generous and the wait ends with it.
            // Without a guard nothing may wake the window: a short look.
            seen.broughtToFront =
                QTest::qWaitFor([&main] { return !main.isMinimized(); }, c.Guard ? 30000 : 200);
            seen.unattended = IsUnattended();
            return code;
        };
    };
    Seen kiosk, report;
    RegisterModeRoutine(Mode::Borne, watch(kiosk, 5));
    RegisterModeRoutine(Mode::RapportUtilisation, watch(report, 6));

    EXPECT_EQ(Run({QStringLiteral("-DB2"), QStringLiteral("-cu")}), 5);
    // Stops here if the routine never ran, since the checks below would then compare default
    // values.
    ASSERT_TRUE(kiosk.called);
    EXPECT_EQ(kiosk.mode, Mode::Borne);
    EXPECT_EQ(kiosk.args, (QStringList{QStringLiteral("-DB2"), QStringLiteral("-cu")}));
    // A dedicated mode receives the module before any connection is made and has to connect by
    // itself.
    EXPECT_FALSE(kiosk.connected);
    EXPECT_EQ(kiosk.alias, QStringLiteral("QUIO2"));
    EXPECT_TRUE(kiosk.hasSplash);
    EXPECT_EQ(kiosk.splashStatus, QStringLiteral("Connexion au serveur..."));
    EXPECT_TRUE(kiosk.hasGuard);
    EXPECT_TRUE(kiosk.secondInstanceRefused);
    EXPECT_TRUE(kiosk.broughtToFront);
    EXPECT_FALSE(kiosk.unattended);

    // Unattended: no guard, so it runs beside an open program too.
    TSingleInstanceGuard desktop;
    // This guard holds the lock as an open desktop program would. The attempt made inside the
    // report routine is refused by it and wakes this guard, to which no window is attached, so the
    // test's window must stay minimised.
    ASSERT_EQ(desktop.Acquire(), TSingleInstanceGuard::Result::Acquired);
    EXPECT_EQ(Run({QStringLiteral("-HELLO")}), 6);
    ASSERT_TRUE(report.called);
    EXPECT_FALSE(report.hasSplash);
    EXPECT_FALSE(report.hasGuard);
    EXPECT_FALSE(report.broughtToFront);
    EXPECT_TRUE(report.unattended);
    EXPECT_FALSE(IsUnattended());
}

TEST_F(Startup, ASecondStartWakesTheFirstAndEndsAtOnce)
{
    // Held for the whole test, so both starts below meet a lock that is already taken.
    TSingleInstanceGuard first;
    ASSERT_EQ(first.Acquire(), TSingleInstanceGuard::Result::Acquired);
    QSignalSpy woken(&first, &TSingleInstanceGuard::WakeUpRequested);
    bool routineRan = false;
    RegisterModeRoutine(Mode::Borne, [&](TStartupContext &) {
        routineRan = true;
        return 9;
    });
    // No answers are prepared: a refused start is expected to show no message, and the list of
    // shown boxes must stay empty.
    ScriptedMessageResponder noBox;
    ScopedModalHandler noDialog([](QDialog &) {
        ADD_FAILURE() << "no window before the guard";
        return QDialog::Rejected;
    });
    // Both a plain desktop start and a dedicated mode must give way, and both end with 0 because
    // finding the program open is not an error.
    EXPECT_EQ(Run({}), 0);
    EXPECT_EQ(Run({QStringLiteral("-CU")}), 0);
    EXPECT_FALSE(routineRan);
    EXPECT_TRUE(noBox.Shown().isEmpty());
    // Both signals may already be there, or arrive together or apart. Waiting in short steps, 50
    // times 100 ms at most, ends as soon as two are counted and gives up after about 5 seconds.
    for (int i = 0; i < 50 && woken.count() < 2; ++i)
        woken.wait(100);
    EXPECT_EQ(woken.count(), 2);
}

TEST_F(Startup, ALockThatCannotBeTakenIsReportedAndEndsWithAnError)
{
    // The runtime folder is a file: the lock can be neither taken nor tested.
    QFile notAFolder(runtime.filePath(QStringLiteral("pas-un-dossier")));
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    SetSingleInstanceFolder(notAFolder.fileName());
    bool routineRan = false;
    RegisterModeRoutine(Mode::Borne, [&](TStartupContext &) {
        routineRan = true;
        return 9;
    });
    // One answer for each of the two starts below; both show an error box because they fail before
    // the mode makes any difference.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    ScopedModalHandler noDialog([](QDialog &) {
        ADD_FAILURE() << "no window without the guard";
        return QDialog::Rejected;
    });
    EXPECT_EQ(Run({}), kCodeInstanceImpossible);
    EXPECT_EQ(Run({QStringLiteral("-CU")}), kCodeInstanceImpossible);
    EXPECT_FALSE(routineRan);
    ASSERT_EQ(boxes.Shown().size(), 2);
    // The text has to carry three things: what could not be checked, the folder concerned, and
    // that the program is about to close.
    for (const auto &box : boxes.Shown()) {
        EXPECT_EQ(box.kind, MessageKind::Error);
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("QUIO ne peut pas vérifier qu'il n'est pas déjà ouvert")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(notAFolder.fileName())) << box.text.toStdString();
        EXPECT_TRUE(box.text.endsWith(QStringLiteral("QUIO va se fermer."))) << box.text.toStdString();
    }
}

TEST_F(Startup, TheOfflineValueChoosesTheOfflineTabletUnlessADedicatedMode)
{
    ASSERT_TRUE(WriteRegistryBool(QStringLiteral("QUIO_OFFLINE"), true));
    QString err;
    EXPECT_EQ(Run({}, &err), kCodeModeIndisponible);
    EXPECT_TRUE(OfflineMode);
    EXPECT_TRUE(StartedOffline);
    EXPECT_TRUE(err.contains(QStringLiteral("Le mode tablette hors réseau n'est pas encore disponible")))
        << err.toStdString();

    // Both flags are global and were set by the first start. Clearing them by hand makes the next
    // checks show that the -TAB start did not set them again.
    OfflineMode = StartedOffline = false;
    // The saved value is still true here, so the result shows that a dedicated mode on the command
    // line takes precedence over it.
    EXPECT_EQ(Run({QStringLiteral("-TAB")}, &err), kCodeModeIndisponible);
    EXPECT_FALSE(OfflineMode);
    EXPECT_FALSE(StartedOffline);
    EXPECT_TRUE(err.contains(QStringLiteral("Le mode -TAB"))) << err.toStdString();
}

// The whole road of a desktop start on a test database named by an alias.
class DesktopStart : public Startup
{
protected:
    DesktopStart()
    {
        // The key file must be set before Encrypt is called below, and stay the same for the login
        // that later checks the family's password.
        Secrets::SetSchoolKeyFile(keys.filePath(QStringLiteral("ecole.key")));
        {
            // The block closes the setup connection before the program opens its own on the same
            // database.
            auto setup = db.Connect(QStringLiteral("shell-setup"));
            InsertUser(*setup, {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1")), 2048,
                                QStringLiteral("1")});
            InsertFamily(*setup, 77, QStringLiteral("famille.dupont"),
                         Secrets::Encrypt(QStringLiteral("Fam-Pw")));
        }
        TAliasProfile profile;
        profile.profile = db.Profile();
        // Links the alias to the test database: a start with -DB2 decodes to QUIO2 and finds this
        // profile.
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
    }
    // Turns the key setting away from the temporary folder before the folder itself is deleted
    // with the members.
    ~DesktopStart() override { Secrets::SetSchoolKeyFile(QString()); }

    // Plays the login; records whether the splash was still showing.
    ModalHandler LoginAs(const QString &code, const QString &password)
    {
        // The texts are copied into the handler, which runs when the dialog opens. It writes its
        // findings to the fixture, so it must not outlive it.
        return [this, code, password](QDialog &d) {
            ++dialogs;
            // Once a visible splash has been seen, the flag stays true, so one sighting in any of
            // the dialogs is enough to fail the later check.
            for (QWidget *w : QApplication::topLevelWidgets())
                splashVisible =
                    splashVisible || (w->objectName() == QLatin1String("FrmSplash") && w->isVisible());
            // An empty code plays a user who cancels; the two text fields are then left untouched.
            if (code.isEmpty()) {
                QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnAnnuler")), Qt::LeftButton);
                return d.result();
            }
            // The login is typed and clicked like a user's, so the dialog's own checks decide its
            // result.
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtCode")), code);
            QTest::keyClicks(d.findChild<QLineEdit *>(QStringLiteral("edtMotPasse")), password);
            QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
            return d.result();
        };
    }

    QTemporaryDir keys;
    TestDatabase db;
    int dialogs = 0;
    bool splashVisible = false;
};

TEST_F(DesktopStart, AfterTheLoginTheMainWindowHookRunsOnTheConnectedModule)
{
    TLoginResult seen;
    bool connected = false;
    QString userRow;
    // The hook runs inside Run, while the data module is alive, so its state has to be read here
    // and kept in local variables. The 7 it returns must come out as the exit code.
    SetShowMainWindow([&](const TLoginResult &login) {
        seen = login;
        connected = DataModule1 && DataModule1->DBItm->Connected();
        userRow = DataModule1->QryUtilisateur.FieldByName(QStringLiteral("USER_CODE")).AsString();
        return 7;
    });
    ScriptedMessageResponder noBox;
    // Typed in small letters on purpose: the user is stored as DUPONT, and the checks below expect
    // the stored spelling in the session.
    ScopedModalHandler handler(LoginAs(QStringLiteral("dupont"), QStringLiteral("Secret-1")));
    EXPECT_EQ(Run({QStringLiteral("-db2")}), 7);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(splashVisible);
    EXPECT_EQ(seen.Kind, TLoginKind::Utilisateur);
    EXPECT_TRUE(connected);
    EXPECT_EQ(userRow, QStringLiteral("DUPONT"));
    EXPECT_EQ(CurrentUser.NomUtilisateur, QStringLiteral("DUPONT"));
    EXPECT_TRUE(CurrentUser.DroitLumeval);
    EXPECT_EQ(GlobalParams.DatabaseAlias, QStringLiteral("QUIO2"));
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

TEST_F(DesktopStart, WithoutHooksTheLoginIsReportedAndTheProgramEnds)
{
    // One answer for each of the two logins below, whose boxes are checked together at the end.
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
    {
        ScopedModalHandler handler(LoginAs(QStringLiteral("DUPONT"), QStringLiteral("Secret-1")));
        EXPECT_EQ(Run({QStringLiteral("-DB2")}), 0);
    }
    {
        // The same dialog serves families: a family login is recognised by what is typed and
        // announced as pupil mode.
        ScopedModalHandler handler(LoginAs(QStringLiteral("famille.dupont"), QStringLiteral("Fam-Pw")));
        EXPECT_EQ(Run({QStringLiteral("-DB2")}), 0);
    }
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Information);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Connexion réussie : DUPONT"));
    EXPECT_EQ(boxes.Shown()[1].text, QStringLiteral("Connexion réussie (mode élève) : famille.dupont"));
}

TEST_F(DesktopStart, AFamilyGoesToThePupilModeAndACancelToNothing)
{
    // -1 stands for "hook not called". The expected 77 is the pupil number the fixture gave to the
    // family's row.
    int pupil = -1;
    bool mainWindow = false;
    SetShowPupilMode([&](const TLoginResult &login) {
        pupil = login.EleveId;
        return 3;
    });
    SetShowMainWindow([&](const TLoginResult &) {
        mainWindow = true;
        return 4;
    });
    {
        ScopedModalHandler handler(LoginAs(QStringLiteral("famille.dupont"), QStringLiteral("Fam-Pw")));
        EXPECT_EQ(Run({QStringLiteral("-DB2")}), 3);
    }
    EXPECT_EQ(pupil, 77);
    EXPECT_FALSE(mainWindow);
    // Set back so that the cancelled start has to prove by itself that it calls no hook.
    pupil = -1;
    ScopedModalHandler cancel(LoginAs(QString(), QString()));
    EXPECT_EQ(Run({QStringLiteral("-DB2")}), 0);
    EXPECT_EQ(pupil, -1);
    EXPECT_FALSE(mainWindow);
}

TEST_F(DesktopStart, AFailedConnectionSaysWhyAndEndsWithCodeOneBeforeAnyLogin)
{
    // An existing, readable file with ordinary text in it: opening the path works, and the failure
    // has to come from its content.
    QFile letter(runtime.filePath(QStringLiteral("lettre.db")));
    ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
    letter.write("Madame, Monsieur,\n");
    letter.close();
    // Sets nothing but the path, which makes it a profile for a database file; no server is needed
    // for these cases.
    auto sqlite = [](const QString &path) {
        TAliasProfile p;
        p.profile.path = path;
        return p;
    };
    // Starts from the working test profile and changes the user alone, so the unknown role is the
    // one possible cause of the failure.
    TAliasProfile unknownRole;
    unknownRole.profile = db.Profile();
    unknownRole.profile.user = QStringLiteral("role_inconnu");
    const struct
    {
        const char *name;
        bool needsServer;
        TAliasProfile profile;
        QString cause;
    } cases[] = {
        {"missing folder", false, sqlite(runtime.filePath(QStringLiteral("absent/quio.db"))),
         QStringLiteral("Cause : le dossier « %1 » n'existe pas.").arg(runtime.filePath(QStringLiteral("absent")))},
        {"not a database", false, sqlite(letter.fileName()),
         QStringLiteral("Cause : le fichier « %1 » n'est pas une base de données QUIO").arg(letter.fileName())},
        {"unknown role", true, unknownRole,
         QStringLiteral("Cause : l'utilisateur « role_inconnu » n'existe pas sur le serveur")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Roles exist on a PostgreSQL server; when the tests run on another database there is
        // nothing to refuse.
        if (c.needsServer && !TestDatabase::UsesPostgres())
            continue;
        // Each case overwrites the same alias, so the start with -DB3 below reads the profile of
        // the current row.
        SaveProfileForAlias(QStringLiteral("QUIO3"), c.profile);
        dialogs = 0;
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // A valid login is ready on purpose: the count of 0 below then shows that the dialog was
        // never opened, not that it was refused.
        ScopedModalHandler handler(LoginAs(QStringLiteral("DUPONT"), QStringLiteral("Secret-1")));
        EXPECT_EQ(Run({QStringLiteral("-DB3")}), kCodeConnexionImpossible);
        EXPECT_EQ(dialogs, 0);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
        // The message has several lines, and the cause must be the last of them.
        EXPECT_TRUE(boxes.Shown()[0].text.split(QStringLiteral("\r\n")).last().startsWith(c.cause))
            << boxes.Shown()[0].text.toStdString();
    }
}

// An error outside the event loop: the connected start reads a table that is
// not there.
TEST_F(DesktopStart, AnErrorAtStartIsShownLoggedAndEndsWithCodeThree)
{
    // Opening a query on a table that does not exist is a simple way to raise a real database
    // error at a chosen moment of the start.
    auto readMissingTable = [](TDatabase *database) {
        TQuery q(database);
        q.SQL().Add(QStringLiteral("SELECT * FROM TABLE_DISPARUE"));
        q.Open();
    };
    // The rows differ in when the error strikes: before the login, while the main window is built,
    // or inside a dedicated mode's routine. Each must end in the same way, whatever the class of
    // the error.
    const struct
    {
        const char *name;
        QStringList args;
        std::function<void()> install;
        // Null where the installed hook or routine reads TABLE_DISPARUE itself; the message is
        // then expected to name that table.
        const char *droppedAtLogin; // a table the main window reads
        // The window that is up when the error strikes: the first-start hook runs while the splash
        // is showing. Without a window, the dedicated mode is named by its switch.
        const char *window;         // as the exception log names it
        const char *errorClass;
    } cases[] = {
        {"first-start hook",
         {QStringLiteral("-DB2")},
         [&] { SetFirstStartHook([&](TDataModule1 &m) { readMissingTable(m.DBItm); }); },
         nullptr,
         "FrmSplash",
         "EDatabaseError"},
        {"main window, the year's classes", {QStringLiteral("-DB2")}, [] { InstallMainWindow(); }, "CLASSE",
         "FrmMain", "EDatabaseError"},
        // The collections raise their own class, which the event loop's handler
        // does not take for fatal; at start every error ends the program.
        {"main window, the staff collection", {QStringLiteral("-DB2")}, [] { InstallMainWindow(); }, "PERSONNEL",
         "FrmMain", "EDistributor"},
        {"dedicated mode",
         {QStringLiteral("-DB2"), QStringLiteral("-CU")},
         [&] {
             RegisterModeRoutine(Mode::Borne, [&](TStartupContext &c) {
                 c.Module->Connect();
                 readMissingTable(c.Module->DBItm);
                 return 0;
             });
         },
         nullptr,
         "-CU (borne repas)",
         "EDatabaseError"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new database for each row, because the main window cases destroy a table in theirs.
        TestDatabase fresh;
        {
            auto setup = fresh.Connect(QStringLiteral("shell-setup"));
            InsertUser(*setup, {QStringLiteral("DUPONT"), HashOf(QStringLiteral("Secret-1")), 2048,
                                QStringLiteral("1")});
            // Up to date: the login's upgrade would bring the dropped table back.
            setup->Execute(QStringLiteral("UPDATE PARAM SET VALEUR = '%1' WHERE CODE_PARAM = 'VERSIONDB'")
                               .arg(GetProgramVersion()));
        }
        TAliasProfile profile;
        profile.profile = fresh.Profile();
        SaveProfileForAlias(QStringLiteral("QUIO2"), profile);
        // Hooks left by the previous row would spoil this one: the first row's hook would fail
        // every later desktop start before its login.
        SetFirstStartHook(nullptr);
        SetShowMainWindow(nullptr);
        SetFatalErrorExit([this](int code) { fatalExit = code; });
        fatalExit.reset();
        // Starts the log afresh, so a line found below was written by this start.
        QFile::remove(ExceptionLogPath());
        c.install();
        ModalHandler login = LoginAs(QStringLiteral("DUPONT"), QStringLiteral("Secret-1"));
        // The table is dropped through a second connection when the login opens. The start has
        // then got past its own connection, and the first to miss the table is the main window.
        ScopedModalHandler handler([&](QDialog &d) {
            if (c.droppedAtLogin)
                fresh.Connect(QStringLiteral("shell-drop"))
                    ->Execute(QStringLiteral("DROP TABLE ") + QLatin1String(c.droppedAtLogin));
            return login(d);
        });
        // Should the window open after all, the test still ends.
        QTimer stop;
        stop.setSingleShot(true);
        // The code 0 differs from the expected fatal code, so a start that wrongly succeeds fails
        // the check on Run instead of hanging.
        QObject::connect(&stop, &QTimer::timeout, [] { QCoreApplication::exit(0); });
        stop.start(5000);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        EXPECT_EQ(Run(c.args), kCodeErreurFatale);
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
        const QString table = QLatin1String(c.droppedAtLogin ? c.droppedAtLogin : "TABLE_DISPARUE");
        EXPECT_TRUE(boxes.Shown()[0].text.contains(table)) << boxes.Shown()[0].text.toStdString();
        // The code is checked twice because it leaves by two ways: as the result of Run and
        // through the exit function.
        EXPECT_EQ(fatalExit, kCodeErreurFatale);
        EXPECT_TRUE(boxes.Shown()[0].text.endsWith(QStringLiteral("QUIO va se fermer.")))
            << boxes.Shown()[0].text.toStdString();
        // The log separates its fields with semicolons. For the staff collection row the text
        // looked for is ";FrmMain;EDistributor;", which ties the error class to the window.
        const QByteArray line =
            QByteArray(";") + QByteArray(c.window) + ';' + QByteArray(c.errorClass) + ';';
        const QByteArray log = ExceptionLog();
        EXPECT_TRUE(log.contains(line)) << log.constData();
        EXPECT_TRUE(log.contains(table.toUtf8())) << log.constData();
        // The module must be gone even when the start ends through an error.
        EXPECT_EQ(DataModule1, nullptr);
    }
}

// In the program the login's own event loop meets the error: notify() hands
// it to the handler, whose ending closes the dialog as a refusal would.
TEST_F(DesktopStart, AFatalErrorInTheLoginsEventLoopEndsWithCodeThreeNotZero)
{
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    ScopedModalHandler handler([](QDialog &d) {
        // Calls the handler directly with the dialog as receiver, then returns what a closed login
        // would. Rejected alone would look like a cancel and end with 0, so the start has to
        // remember the fatal error.
        HandleApplicationException(&d, EDatabaseError(DbErrorKind::CannotConnect, QStringLiteral("Serveur perdu")));
        return QDialog::Rejected;
    });
    EXPECT_EQ(Run({QStringLiteral("-DB2")}), kCodeErreurFatale);
    EXPECT_EQ(fatalExit, kCodeErreurFatale);
    ASSERT_EQ(boxes.Shown().size(), 1);
    // A plain cancel still ends quietly.
    SetFatalErrorExit([this](int code) { fatalExit = code; });
    // The second start in the same process shows that the fatal code of the first one is not
    // carried over.
    ScopedModalHandler cancel(LoginAs(QString(), QString()));
    EXPECT_EQ(Run({QStringLiteral("-DB2")}), 0);
}

} // namespace

/*
 * Takes the program from its command line to the main window or a special mode, and returns the
 * exit code. RunQuio settles the mode and the database alias; RunStartupSteps then takes the
 * instance guard, sets up the data module and either runs the mode's routine or connects, asks for
 * the login and ends in RunLoggedIn. Routines and windows are reached through hooks, which must be
 * registered before RunQuio is called. The guard, module and dialogs are locals of the steps, so
 * they are destroyed in reverse order on every exit, errors included.
 */
#include "shell/QuioStartup.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioApplication.h"
#include "shell/ServerModes.h"
#include "shell/SingleInstance.h"

#include <QApplication>
#include <QHash>
#include <QWidget>
#include <cstdio>

namespace {
struct TSwitch
{
    const char *text;
    TModeDemarrage mode;
    const char *label;
};

// Arguments are compared whole with these texts, so -CU does not catch -CUOLD and the order of the
// rows does not matter.
const TSwitch kSwitches[] = {
    {"-CUOLD", TModeDemarrage::AncienneBorne, "ancienne borne de scan des repas"},
    {"-CU", TModeDemarrage::Borne, "borne repas"},
    {"-CO", TModeDemarrage::BorneCommande, "borne de commande des repas"},
    {"-PO", TModeDemarrage::Pointeuse, "pointeuse du personnel"},
    {"-TAB", TModeDemarrage::Tablette, "tablette repas"},
    {"-TO", TModeDemarrage::TabletteDistante, "tablette distante"},
    {"-TR", TModeDemarrage::TabletteDistanteRepas, "tablette distante puis fenêtre principale"},
    {"-EX", TModeDemarrage::Export, "exportation des comptes des élèves"},
    {"-MAJSERVEUR", TModeDemarrage::MiseAJourServeur, "mise à jour du serveur"},
    {"-HELLO", TModeDemarrage::RapportUtilisation, "rapport d'utilisation"},
    {"-STATWBE", TModeDemarrage::StatistiquesReseau, "envoi des statistiques au réseau"},
};

QString ModeName(TModeDemarrage mode)
{
    // This mode has no switch and so no row in the table: RunQuio chooses it when offline.
    if (mode == TModeDemarrage::TabletteHorsLigne)
        return QStringLiteral("tablette hors réseau");
    for (const TSwitch &s : kSwitches)
        if (s.mode == mode)
            return QString::fromLatin1(s.text) + QStringLiteral(" (") + QString::fromUtf8(s.label) +
                   QLatin1Char(')');
    return QString();
}

QHash<int, TModeRoutine> &Routines()
{
    // Created at first use, so a routine can be registered even while other static objects are
    // being built.
    static QHash<int, TModeRoutine> routines;
    return routines;
}

TMainWindowHook &MainWindowHook()
{
    static TMainWindowHook hook;
    return hook;
}

TPupilModeHook &PupilModeHook()
{
    static TPupilModeHook hook;
    return hook;
}

TFirstStartHook &FirstStartHook()
{
    static TFirstStartHook hook;
    return hook;
}

void WriteLine(const QString &text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

// A test runs the program more than once in one process.
class UnattendedScope
{
public:
    explicit UnattendedScope(bool unattended) : m_previous(IsUnattended())
    {
        // Turns the setting on but never off: a caller that was already unattended stays so in a
        // normal run.
        if (unattended)
            SetUnattended(true);
    }
    ~UnattendedScope() { SetUnattended(m_previous); }

private:
    bool m_previous;
};

// Closes the session's connection row however the program ends, an error
// escaping included; the module must still be there, so this lives in the
// steps' scope after it.
class ConnectionRecordCloser
{
public:
    ~ConnectionRecordCloser()
    {
        // Zero or less means no connection row was opened, so there is nothing to close.
        const int id = CurrentUser.ConnexionId;
        if (id <= 0)
            return;
        // Cleared before the attempt, so the same row is not closed twice even if closing fails.
        CurrentUser.ConnexionId = 0;
        QString failure;
        try {
            CloseConnectionRecord(id);
            return;
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        } catch (...) {
        }
        // The connection may be what failed: the row stays open, as a
        // workstation that lost its power leaves it.
        try {
            // The log write has its own catch because an exception leaving a destructor would
            // terminate the program.
            WriteExceptionLog(QStringLiteral("Fin de la connexion %1 non enregistrée : %2").arg(id).arg(failure));
        } catch (...) {
        }
    }
};

int RunLoggedIn(const TLoginResult &login)
{
    if (login.Kind == TLoginKind::Famille) {
        // A family changes nothing of the school's data.
        CurrentUser.DroitModification = CurrentUser.DroitFinance = false;
        CurrentUser.Autorisation = 0;
        CurrentUser.SessionOuverte = true;
        if (PupilModeHook())
            return PupilModeHook()(login);
        ShowInfo(QStringLiteral("Connexion réussie (mode élève) : ") + login.Code);
        return 0;
    }
    if (MainWindowHook())
        return MainWindowHook()(login);
    ShowInfo(QStringLiteral("Connexion réussie : ") + CurrentUser.NomUtilisateur);
    return 0;
}
} // namespace

TModeDemarrage DecodeStartupMode(const QStringList &args)
{
    // Only the first two entries are read, and a shorter list is fine. "-cu" is upper-cased and
    // gives Borne; "-CUX" matches nothing and gives Normal. If both entries are switches, the
    // first one wins.
    for (const QString &arg : args.mid(0, 2)) {
        const QString upper = arg.toUpper();
        for (const TSwitch &s : kSwitches)
            if (upper == QLatin1String(s.text))
                return s.mode;
    }
    return TModeDemarrage::Normal;
}

bool IsUnattendedMode(TModeDemarrage mode)
{
    // These modes run without the instance guard and the splash window.
    return mode == TModeDemarrage::Export || mode == TModeDemarrage::MiseAJourServeur ||
           mode == TModeDemarrage::RapportUtilisation || mode == TModeDemarrage::StatistiquesReseau;
}

void RegisterModeRoutine(TModeDemarrage mode, TModeRoutine routine)
{
    // An empty routine removes the entry, so what RunStartupSteps finds in the table can be called
    // without a further test.
    if (routine)
        Routines().insert(static_cast<int>(mode), std::move(routine));
    else
        Routines().remove(static_cast<int>(mode));
}

void SetShowMainWindow(TMainWindowHook hook)
{
    MainWindowHook() = std::move(hook);
}

void SetShowPupilMode(TPupilModeHook hook)
{
    PupilModeHook() = std::move(hook);
}

void SetFirstStartHook(TFirstStartHook hook)
{
    FirstStartHook() = std::move(hook);
}

void BringToFront()
{
    // A modal dialog comes first because it blocks the other windows: raising one of those would
    // leave the user facing a window that does not respond. FrmMain is next, then any visible
    // plain window, as before the login.
    QWidget *target = QApplication::activeModalWidget();
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows)
        if (!target && w->isVisible() && w->objectName() == QLatin1String("FrmMain"))
            target = w;
    for (QWidget *w : windows)
        if (!target && w->isVisible() && w->windowType() == Qt::Window)
            target = w;
    if (!target)
        return;
    // Only the minimized bit is cleared, so a maximized window comes back maximized.
    target->setWindowState(target->windowState() & ~Qt::WindowMinimized);
    target->raise();
    target->activateWindow();
}

namespace {
// The steps after the switches. `step` names, in the exception log, the window
// in front when an error escapes.
int RunStartupSteps(QApplication &app, const QStringList &args, TModeDemarrage mode, bool unattended,
                    QObject &step)
{
    // Declared first and so destroyed last: the guard outlives the data module and the dialogs.
    TSingleInstanceGuard guard;
    if (!unattended) {
        switch (guard.Acquire()) {
        // A second start is an ordinary outcome, not an error, hence code 0.
        case TSingleInstanceGuard::Result::AlreadyRunning:
            return 0;
        case TSingleInstanceGuard::Result::Failed:
            ShowError(guard.ErrorText() + QStringLiteral("\n\nQUIO va se fermer."));
            return kCodeInstanceImpossible;
        case TSingleInstanceGuard::Result::Acquired:
            break;
        }
        QObject::connect(&guard, &TSingleInstanceGuard::WakeUpRequested, &app, &BringToFront);
    }

    std::unique_ptr<TFrmSplash> splash;
    if (!unattended) {
        splash = std::make_unique<TFrmSplash>();
        splash->show();
        splash->SetStatus(QStringLiteral("Connexion au serveur..."));
    }
    TdmComposant composant;
    TDataModule1 module;
    // The global points at a local object, so it is valid only while this function runs.
    DataModule1 = &module;
    module.DatabaseAlias = GlobalParams.DatabaseAlias;
    module.CommandLineSwitches = args.mid(0, 2);
    module.DataModule1Create();

    if (mode != TModeDemarrage::Normal) {
        step.setObjectName(ModeName(mode));
        // The routine receives a module that has been created but on which Connect has not been
        // called here. Splash and guard are null in an unattended mode, so it must test them
        // before use.
        TStartupContext context{mode, args, &module, splash.get(), unattended ? nullptr : &guard};
        const auto routine = Routines().constFind(static_cast<int>(mode));
        if (routine != Routines().constEnd())
            return (*routine)(context);
        WriteLine(QStringLiteral("Le mode ") + ModeName(mode) +
                  QStringLiteral(" n'est pas encore disponible dans cette version de QUIO."));
        return kCodeModeIndisponible;
    }

    step.setObjectName(QStringLiteral("FrmSplash"));
    if (!module.Connect())
        return kCodeConnexionImpossible;
    // Runs between the connection and the login: it can use the database, but no user is known
    // yet.
    if (FirstStartHook())
        FirstStartHook()(module);
    OfferDesktopUpgrade();
    splash->hide();

    step.setObjectName(QStringLiteral("FrmLogin"));
    // Placed before the dialog, so a row recorded during the login is closed on every way out;
    // declared after the module, so it runs while the module still exists.
    ConnectionRecordCloser closeAtEnd;
    TFrmLogin login;
    if (ShowModal(login) != QDialog::Accepted)
        // A fatal error in the dialog's event loop also closes it.
        return IsEndingOnFatalError() ? kCodeErreurFatale : 0;
    step.setObjectName(QStringLiteral("FrmMain"));
    return RunLoggedIn(login.Resultat());
}
} // namespace

int RunQuio(QApplication &app, const QStringList &args)
{
    TModeDemarrage mode = DecodeStartupMode(args);
    GlobalParams.DatabaseAlias = GetDatabaseAlias(args);
    // A switch takes precedence: the offline test is made only when none was given.
    if (mode == TModeDemarrage::Normal) {
        OfflineMode = IsOfflineMode();
        if (OfflineMode) {
            StartedOffline = true;
            mode = TModeDemarrage::TabletteHorsLigne;
        }
    }
    const bool unattended = IsUnattendedMode(mode);
    // Restores the previous setting on every return, including the early one for -EX.
    UnattendedScope scope(unattended);
    if (mode == TModeDemarrage::Export) {
        WriteLine(QStringLiteral(
            "Aucune fonction n'est associée au paramètre -EX : QUIO se ferme sans rien faire."));
        return 0;
    }

    // Outside the event loop no notify() catches: an error of the connection,
    // the first start or the main window's construction would end the
    // program without a word. It gets the same box and log line here, and the
    // program ends, its state no longer to be trusted.
    QObject step;
    // `step` is declared outside the try so that its last name is still readable in the handlers,
    // after the locals of the steps have gone. By then the connection row has been dealt with too,
    // before the error box opens.
    try {
        return RunStartupSteps(app, args, mode, unattended, step);
    } catch (const std::exception &e) {
        HandleFatalException(&step, e);
    } catch (...) {
        HandleFatalException(&step, Exception(QStringLiteral("Erreur inconnue au démarrage de QUIO.")));
    }
    // The exit asked by HandleFatalException has no event loop to stop here, so the code is
    // returned directly. A silent abort ends with it too, though without a message.
    return kCodeErreurFatale;
}

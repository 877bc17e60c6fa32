#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QApplication;
class TDataModule1;
class TFrmSplash;
class TSingleInstanceGuard;
struct TLoginResult;

// How the program runs, chosen by the first two command-line parameters (or,
// for the offline tablet, by the workstation's "QUIO_OFFLINE" value).
enum class TModeDemarrage {
    Normal,
    AncienneBorne,         // -CUOLD
    Borne,                 // -CU
    BorneCommande,         // -CO
    Pointeuse,             // -PO
    Tablette,              // -TAB
    TabletteDistante,      // -TO
    TabletteDistanteRepas, // -TR
    Export,                // -EX
    MiseAJourServeur,      // -MAJSERVEUR
    RapportUtilisation,    // -HELLO
    StatistiquesReseau,    // -STATWBE
    TabletteHorsLigne,     // "QUIO_OFFLINE"
};

// The parameters are upper-cased and compared whole; only the first two
// count, and the first that names a mode decides (an alias switch beside it
// only chooses the database).
TModeDemarrage DecodeStartupMode(const QStringList &args);
// Modes that run without anybody in front of the screen: no guard against a
// second instance, no splash, and messages go to stderr.
bool IsUnattendedMode(TModeDemarrage mode);

// What a dedicated mode's routine gets: the data module is created but not
// connected, since each mode connects by its own rule.
struct TStartupContext
{
    TModeDemarrage Mode = TModeDemarrage::Normal;
    QStringList Arguments;
    TDataModule1 *Module = nullptr;
    TFrmSplash *Splash = nullptr;          // none in unattended modes
    TSingleInstanceGuard *Guard = nullptr; // none in unattended modes
};
using TModeRoutine = std::function<int(TStartupContext &)>;
// The routine of a dedicated mode; a mode without one says so on stderr and
// the program ends with kCodeModeIndisponible. An empty routine removes it.
void RegisterModeRoutine(TModeDemarrage mode, TModeRoutine routine);

// After a successful login: the main window for a user or a teacher, the
// pupil window for a family. Each returns the program's exit code.
using TMainWindowHook = std::function<int(const TLoginResult &login)>;
using TPupilModeHook = std::function<int(const TLoginResult &login)>;
void SetShowMainWindow(TMainWindowHook hook);
void SetShowPupilMode(TPupilModeHook hook);

// Once connected, before the login: what a database needs on its first start
// (the embedded database's demo school). An error it raises ends the start
// like any other: box, exception log, kCodeErreurFatale.
using TFirstStartHook = std::function<void(TDataModule1 &module)>;
void SetFirstStartHook(TFirstStartHook hook);

constexpr int kCodeConnexionImpossible = 1;
constexpr int kCodeModeIndisponible = 2;
// (3 is kCodeErreurFatale: an error escaped, shown and logged.)
// The single-instance lock could not be taken nor tested.
constexpr int kCodeInstanceImpossible = 4;

// The program: switches, alias, guard, splash, data module, connection,
// dedicated mode or login, then the main window. args are the parameters
// without the program's own name. An error escaping any of these steps is
// shown and logged as HandleApplicationException does, and ends the program
// with kCodeErreurFatale.
int RunQuio(QApplication &app, const QStringList &args);

// A second start woke this one: its modal dialog, else the main window
// ("FrmMain"), else its first window comes to the front.
void BringToFront();

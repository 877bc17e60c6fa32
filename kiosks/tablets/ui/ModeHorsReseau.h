#pragma once

// The main window's offline tablet mode: the school file and the period
// settings written, the presence tablet docked, the database closed; back
// on the network the presences go into the absence registers. A program
// started while the mode is recorded opens straight into the tablet.

#include "shell/Frm_Login.h"

#include <QString>
#include <QWidget>

class TDataModule1;
class TFrmMain;
class TFrmPresenceTab;
struct TStartupContext;

// "Mode tablette hors réseau": false, and nothing changed (the database
// still open, the mode not recorded), when a file or a setting cannot be
// written; the reason is shown.
bool PasseHorsReseau(TFrmMain &main);
// The way back: the database connected again, the presences imported and
// their file deleted, the main window usable again. False, the tablet kept
// and the file with it, when the connection or the import fails.
bool RetourEnReseau(TFrmMain &main);
// Whether the main window is in the offline mode now.
bool EstHorsReseau(const TFrmMain &main);

// The presences imported into the main window's year, their file deleted
// and "QUIO_OFFLINE" cleared; what was imported or kept is told. False, the
// file and the mode kept for the next way back, when the import fails.
bool ImporteRetourReseau(TFrmMain &main);

// The tablet of a program started offline, on its own window.
class TFrmTabletteHorsLigne : public QWidget
{
    Q_OBJECT

public:
    // module: the program's data module, not connected yet.
    explicit TFrmTabletteHorsLigne(TDataModule1 *module, QWidget *parent = nullptr);

    TFrmPresenceTab *Tablette;

    bool Demarre();
    // The database connected and the session of "QUIO_CODE_USER" opened;
    // false, told why, the tablet kept, when either fails.
    bool RetourReseau();
    bool Retourne() const { return m_retourne; }
    const TLoginResult &Login() const { return m_login; }

Q_SIGNALS:
    void Fermee();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    TDataModule1 *m_module;
    bool m_retourne = false;
    TLoginResult m_login;
};

// The routine of TModeDemarrage::TabletteHorsLigne (the workstation value
// "QUIO_OFFLINE"): the tablet on its own, without the database; its way back
// connects (the program ends when it cannot), opens the session of
// "QUIO_CODE_USER", imports, and opens the main window.
int RoutineTabletteHorsLigne(TStartupContext &context);

// The teachers' presences window, docked: automatic download or, `manuel`,
// the XML file the user chooses.
void DockeDownloadPresenceProf(TFrmMain &main, bool manuel);

// The Absences tab's "Mode tablette hors réseau" (btnModeHorsReseau) and
// "Télécharger les présences des professeurs" (btnDownloadPresenceProf), the
// menu's "Injection manuelle des présences LMV" (mnuInjectionPresencesLmv).
void InstallPresenceTabletCommands();

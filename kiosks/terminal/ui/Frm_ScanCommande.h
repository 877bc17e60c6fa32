#pragma once

#include "kiosks/terminal/ControleurTerminal.h"
#include "kiosks/terminal/PlateformeTerminal.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QTimer;
class TButtonEx;
class TLecteurCarte;
class TEcole;
class TFrmScanCommandeRecharge;
class TDataModule1;
class TFrmSplash;
class TRechargeTerminal;
struct TStartupContext;

// The ordering terminal's touch screen: frameless and full screen, one page
// at a time over the background panel `panPrincipal`, the header above every
// page but the scan page, and two overlays (the message with its
// "D'accord", the lost internet). The controller holds the state and the
// rules; this window draws what it reads there and hands it the touches and
// the card reader's codes.
class TFrmScanCommande : public QWidget, public TEcranTerminal
{
    Q_OBJECT

public:
    // `folder`: the kiosk folder (settings file, action log, meal pictures);
    // empty takes the application-data folder.
    explicit TFrmScanCommande(const QString &folder = QString(), QWidget *parent = nullptr);
    ~TFrmScanCommande() override;

    TControleurTerminal &Controleur() { return *m_controleur; }
    TLecteurCarte &Lecteur() { return *m_lecteur; }
    // The top-up of kind 2; none for the other kinds.
    TRechargeTerminal *Recharge() const { return m_recharge.get(); }

    // The start-up once the database answers: year, settings, the payment
    // driver of the top-up kind. False: StartMessage() says why.
    bool StartTerminal();
    const QString &StartMessage() const { return m_controleur->StartMessage(); }

    // The internet check of the lost-internet overlay and of the scans:
    // LMVCheckInternetTCP of the communication library off the screen's
    // thread. The scans go by its last answer.
    TVerificationInternet &Internet() { return *m_internet; }

    // "Windows": the command started before the window closes (none by
    // default: the window only closes). The launcher is the tests' hook.
    void SetDesktopCommand(const QString &commandLine) { m_commandeBureau = commandLine; }
    using TLanceur = std::function<bool(const QString &program, const QStringList &args)>;
    void SetLauncher(TLanceur lanceur) { m_lanceur = std::move(lanceur); }

    int ButtonSize() const { return m_s; }
    QWidget *PageWidget(TPageTerminal page) const { return m_pages.value(int(page)); }
    // The page in front: the scan page while panScan shows.
    TPageTerminal CurrentPage() const { return m_pageAffichee; }
    // The visible touch button of `caption` on the page in front (or on an
    // overlay in front); none when there is none.
    TButtonEx *VisibleButton(const QString &caption) const;

    QWidget *panPrincipal;
    QWidget *panScan;
    QLabel *imgCarte;
    QLabel *lblScan;
    QLineEdit *edScan;
    TButtonEx *btnWindowsScan;

    QWidget *panEntete;
    QLabel *lblTitre;
    QLabel *lblSalutation;
    QLabel *lblTitrePage;
    QLabel *lblNom;
    QLabel *lblPrenom;
    QLabel *lblClasse;
    QLabel *lblSolde;
    QLabel *imgPhoto;
    QLabel *imgEuro;

    // Main menu.
    TButtonEx *btnSandwich;
    TButtonEx *btnCommandes;
    QLabel *lblCompteCommandes;
    TButtonEx *btnRepas;
    TButtonEx *btnExtras;
    TButtonEx *btnTerminer;
    TButtonEx *btnChoixRestaurant;
    QLabel *lblRestaurant;
    TButtonEx *btnParametre;
    TButtonEx *btnRecharger;

    // Settings page.
    TButtonEx *btnWindows;
    TButtonEx *btnEteindre;
    TButtonEx *btnRedemarrer;
    TButtonEx *btnRetourParametre;

    // Top-up page.
    QLabel *imgBillets[4];
    QLabel *lblAvertissement;
    QLabel *lblMessagePilote; // what the payment terminal says, on the page
    TButtonEx *btnRetourRecharge;

    QWidget *panMessage;
    QLabel *lblMessage;
    TButtonEx *btnOk;

    QWidget *panInternet;
    QLabel *imgDeconnexion;
    QLabel *lblInternet[4];

    QTimer *Timer1;
    QTimer *TimerReseau;
    QTimer *TimerBornePaiement;
    QTimer *TimerTimeOut;
    QTimer *TimerRefreshTEcole;
    QTimer *TimerConnexion;

    // TEcranTerminal.
    void PageChanged(TPageTerminal page) override;
    void TitleChanged() override;
    void PersonChanged(bool soldeSeul) override;
    void MenuChanged() override;
    void ChoicePageChanged(TPageTerminal page) override;
    void OrdersChanged() override;
    void RestaurantsChanged() override;
    void MessageShown(const QString &text) override;
    void InternetLost(bool perdu) override;
    void QuitRequested() override;

    // The lost-internet overlay's counters (TimerConnexion).
    int ReconnectionTicks() const { return m_ticksReconnexion; }
    int Attempts() const { return m_tentatives; }

    // The header's balance read again (after a credit).
    void ShowBalance();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *AddPage(TPageTerminal page, const char *name);
    TButtonEx *AddTouchButton(QWidget *parent, const QString &caption, const QColor &couleur, bool toggle,
                              int tag, const QPixmap &image, int top, int left, const char *name = nullptr);
    QLabel *AddTouchLabel(QWidget *parent, const QString &caption, const QString &hint, bool droite, bool gras,
                          int size, int top, int left, const char *name = nullptr);
    void BuildScanPage();
    void BuildHeader();
    void BuildMainMenu();
    void BuildSettingsPage();
    void BuildTopUpPage();
    void BuildOverlays();
    void ArrangeControls();
    void ArrangeMainMenu();
    void RebuildChoicePage(TPageTerminal page);
    void RebuildRestaurantPage();
    void RebuildOrdersPage();
    void ClearDynamic(QWidget *page);
    void ShowCurrentPage();
    void OnCode(const QString &code);
    void OnKey(int key);
    // Runs a touch once: the inactivity counter back to 0, and nothing while
    // another touch is being served.
    void Touch(const std::function<void()> &action);
    void TimerConnexionTick();
    void CheckInternetAgain();
    void InternetVerdict(bool enLigne);
    // The top-up of kind 2 for the year now open (made again when the year
    // was reloaded), its pending credits tried.
    void PrepareTopUp();
    void TopUpClick();
    QPixmap MealPicture(int typeFamille) const;

    std::unique_ptr<TControleurTerminal> m_controleur;
    std::unique_ptr<TLecteurCarte> m_lecteur;
    std::unique_ptr<TFrmScanCommandeRecharge> m_ecranRecharge;
    std::unique_ptr<TRechargeTerminal> m_recharge;
    TEcole *m_ecoleRecharge = nullptr;
    std::unique_ptr<TVerificationInternet> m_internet;
    bool m_premiereVerification = false;
    QString m_folder;
    QHash<int, QWidget *> m_pages;
    TPageTerminal m_pageAffichee = TPageTerminal::Scan;
    int m_s = 100;
    bool m_occupe = false;
    QString m_commandeBureau;
    TLanceur m_lanceur;
    int m_ticksReconnexion = 0;
    int m_tentatives = 0;
    QDateTime m_heurePerte;
};

// Connects `module`, trying again every `intervalMs` without a box until the
// server answers, the splash telling each attempt. False only when `abandon`
// (given the attempts so far) says to stop first.
bool AttendConnexionTerminal(TDataModule1 &module, TFrmSplash *splash, int intervalMs = 100,
                             const std::function<bool(int tentatives)> &abandon = {});

// The -CO start: the database tried again every 100 ms without a box (the
// terminal stands alone in the hall), the splash telling each attempt; then
// the terminal until it closes. A settings file that cannot be read ends the
// program after its warning.
int LanceTerminalCommande(TStartupContext &context);

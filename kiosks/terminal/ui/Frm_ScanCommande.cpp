/*
 * Draws the touch window of an ordering, balance or top-up terminal and passes its input on to a
 * controller, which holds the page, the person served and the choices. A touch goes through Touch
 * and a scanned code through OnCode. Both use one busy flag, so two actions do not run inside each
 * other. The controller answers through the screen methods (PageChanged, PersonChanged,
 * MessageShown and the like), which read its state again and rebuild or show widgets.
 * StartTerminal has to succeed before the window is shown, and one-second timers then drive
 * inactivity, reconnection and payment polling. Cash top-ups run in a separate object, created
 * once the controller has a school, which writes to the labels through a small adapter.
 */
#include "kiosks/terminal/ui/Frm_ScanCommande.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "kiosks/KioskIni.h"
#include "kiosks/terminal/JournalActions.h"
#include "kiosks/terminal/PlateformeTerminal.h"
#include "kiosks/terminal/ReglesTerminal.h"
#include "kiosks/terminal/RechargeTerminal.h"
#include "kiosks/ui/AttenteConnexion.h"
#include "kiosks/ui/LecteurCarte.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_Eleve.h"
#include "shell/ButtonEx.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTimer>

namespace {

const QColor kScanCmdFond(0, 28, 68);
const QColor kScanCmdBleu(10, 90, 195);
const QColor kScanCmdVert(0, 181, 0);
const QColor kScanCmdRouge(128, 0, 0);
const QColor kScanCmdScan(128, 128, 255);
// Height in pixels kept for the header. Pages start below it, so an 800-pixel window leaves them
// 620.
constexpr int kScanCmdEntete = 180;
// Tag put on the day buttons of the choice pages and of the orders page. Their click handlers do
// not read it: a choice page captures the day's index instead.
constexpr int kScanCmdTagJour = 10001;
// The dynamic widgets of a page carry this property: they go at each rebuild.
const char *const kScanCmdDynamique = "scanCommandeDynamique";

// A plain child widget does not paint its own palette background unless autoFillBackground is on;
// without it the parent's colour would show through. White is set as the text colour for the same
// surface.
void ScanCmdFond(QWidget *w, const QColor &couleur)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, couleur);
    p.setColor(QPalette::WindowText, Qt::white);
    w->setPalette(p);
}

// Pictures drawn here: no picture file to go missing on a terminal.
QPixmap ScanCmdSymbole(const QString &symbole, const QColor &fond = Qt::transparent, int cote = 64)
{
    QPixmap image(cote, cote);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With the default transparent colour no disc is drawn and the symbol stands alone, ready to
    // lie on a coloured button.
    if (fond != Qt::transparent) {
        p.setBrush(fond);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, cote - 2, cote - 2));
    }
    QFont f = p.font();
    // The glyph takes five eighths of the side: 40 pixels for the default 64, 20 for 32 and 50 for
    // 80.
    f.setPixelSize(cote * 5 / 8);
    f.setBold(true);
    p.setFont(f);
    // The pen has to be set again after the disc: it was switched off there, and QPainter draws no
    // text without a pen.
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, cote, cote), Qt::AlignCenter, symbole);
    return image;
}

// Paints a bank-style card with a stripe and a chip. The 256 by 194 size is the one BuildScanPage
// gives to the label, so the picture is shown unscaled.
QPixmap ScanCmdCarte()
{
    QPixmap image(256, 194);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 5));
    p.setBrush(kScanCmdBleu);
    p.drawRoundedRect(QRectF(8, 20, 240, 154), 18, 18);
    p.fillRect(QRectF(10, 50, 236, 28), kScanCmdFond);
    p.setBrush(QColor(230, 190, 60));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(32, 104, 48, 36), 6, 6);
    return image;
}

QPixmap ScanCmdBillet(int euros)
{
    static const QColor couleurs[] = {QColor(150, 150, 150), QColor(205, 90, 80), QColor(70, 120, 200),
                                      QColor(230, 140, 50)};
    // Picks the colour by value; an amount other than 5, 10 or 20 takes the last colour, which is
    // the one used for 50.
    const int i = euros == 5 ? 0 : euros == 10 ? 1 : euros == 20 ? 2 : 3;
    QPixmap image(140, 76);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(couleurs[i]);
    p.setPen(QPen(Qt::white, 2));
    p.drawRoundedRect(QRectF(1, 1, 138, 74), 6, 6);
    QFont f = p.font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 140, 76), Qt::AlignCenter, QString::number(euros) + QStringLiteral(" €"));
    return image;
}

} // namespace

// The top-up's screen side, kept apart: its calls share names with the
// terminal's own listener.
class TFrmScanCommandeRecharge : public TEcranRecharge
{
public:
    // Keeps a plain reference to the window, so the adapter must not outlive it; the window owns
    // the adapter and releases it in its destructor.
    explicit TFrmScanCommandeRecharge(TFrmScanCommande &w) : m_w(w) {}
    void TitleChanged(const QString &text) override
    {
        // This is the same page title label that the window's own TitleChanged fills, so the text
        // shown is that of whichever wrote last.
        m_w.lblTitrePage->setText(text);
        m_w.lblTitrePage->adjustSize();
        m_w.lblTitrePage->setVisible(!text.isEmpty());
    }
    void WarningChanged(const QString &text) override { m_w.lblAvertissement->setText(text); }
    void GreetingChanged(const QString &text) override
    {
        m_w.lblSalutation->setText(text);
        m_w.lblSalutation->adjustSize();
    }
    void NotesChanged(int shown) override
    {
        // The notes are laid out in rising order and the first ones stay visible: 2 leaves the 5
        // and 10 euro pictures, 0 hides the four of them.
        for (int i = 0; i < 4; ++i)
            m_w.imgBillets[i]->setVisible(i < shown);
    }
    void DriverMessage(const QString &text) override
    {
        m_w.lblMessagePilote->setText(text);
        m_w.lblMessagePilote->setVisible(!text.isEmpty());
    }
    void PollingChanged(bool on) override
    {
        // Polling is just the one-second timer, whose tick calls back into the top-up object.
        // Turning it off stops those calls without unloading the driver.
        if (on)
            m_w.TimerBornePaiement->start();
        else
            m_w.TimerBornePaiement->stop();
    }
    void BalanceChanged() override { m_w.ShowBalance(); }
    void ShowMainMenu() override { m_w.Controleur().ShowPage(TPageTerminal::MenuPrincipal); }
    void Repaint() override
    {
        // Paints at once and then lets waiting events run, for use in the middle of a long step.
        // User input is left out, so touches and keys stay queued and cannot start another action
        // half-way through this one.
        m_w.repaint();
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    TFrmScanCommande &m_w;
};

// Creation order matters here. The pages must exist before the builders that look them up with
// PageWidget, and the geometry code touches nearly all the widgets built here, so the resize comes
// last. Child widgets belong to their Qt parents, while the controller, reader, internet check and
// top-up are held by unique pointers.
TFrmScanCommande::TFrmScanCommande(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_controleur(std::make_unique<TControleurTerminal>(folder, this)), m_folder(folder)
{
    setObjectName(QStringLiteral("Frm_ScanCommande"));
    setWindowTitle(QStringLiteral("Borne de commande"));
    ScanCmdFond(this, kScanCmdFond);

    panPrincipal = new QWidget(this);
    panPrincipal->setObjectName(QStringLiteral("panPrincipal"));
    ScanCmdFond(panPrincipal, kScanCmdFond);
    // Lets eventFilter see presses that land on the background rather than on a button.
    panPrincipal->installEventFilter(this);

    BuildHeader();
    // Registers the pages that share the area under the header. The scan page is missing from the
    // table because it is a centred panel with its own branch in ShowCurrentPage.
    for (auto [page, name] : {std::pair{TPageTerminal::MenuPrincipal, "panMenu"},
                              std::pair{TPageTerminal::Sandwich, "panSandwich"},
                              std::pair{TPageTerminal::Repas, "panRepas"},
                              std::pair{TPageTerminal::Extras, "panExtras"},
                              std::pair{TPageTerminal::Restaurant, "panRestaurant"},
                              std::pair{TPageTerminal::Commandes, "panCommandes"},
                              std::pair{TPageTerminal::Solde, "panSolde"},
                              std::pair{TPageTerminal::Recharge, "panRecharge"},
                              std::pair{TPageTerminal::Parametre, "panParametre"}})
        AddPage(page, name);
    BuildScanPage();
    BuildMainMenu();
    BuildSettingsPage();
    BuildTopUpPage();
    BuildOverlays();

    // Makes a stopped timer of one second, owned by the window. Nothing ticks until StartTerminal
    // or a later event starts it.
    auto timer = [this](const char *name) {
        auto *t = new QTimer(this);
        t->setObjectName(QLatin1String(name));
        t->setInterval(1000);
        return t;
    };
    Timer1 = timer("Timer1");
    // Started by OnCode once a card is recognised on a balance terminal. The controller counts the
    // seconds and returns true when the count is over.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (m_controleur->BalanceTick())
            Timer1->stop();
    });
    // Kept for the settings that still name them; nothing ticks on them.
    TimerReseau = timer("TimerReseau");
    TimerRefreshTEcole = timer("TimerRefreshTEcole");
    TimerBornePaiement = timer("TimerBornePaiement");
    // The top-up object does not exist until PrepareTopUp has made it, hence the test.
    connect(TimerBornePaiement, &QTimer::timeout, this, [this] {
        if (m_recharge)
            m_recharge->TimerBornePaiementTimer();
    });
    TimerTimeOut = timer("TimerTimeOut");
    // Counts silence one second at a time in the controller, and Touch puts the count back to its
    // start. The busy flag is tested too, so an action that is still running, such as an open
    // confirmation, does not use up the person's time.
    connect(TimerTimeOut, &QTimer::timeout, this, [this] {
        // Notes are being fed: the page stays until the person leaves it.
        if (m_pageAffichee == TPageTerminal::Recharge || m_occupe) {
            m_controleur->ResetInactivity();
            return;
        }
        m_controleur->InactivityTick();
    });
    TimerConnexion = timer("TimerConnexion");
    connect(TimerConnexion, &QTimer::timeout, this, &TFrmScanCommande::TimerConnexionTick);

    // The reader delivers whole codes to OnCode and single keys to OnKey, so card input does not
    // depend on the text field having received the characters.
    m_lecteur = std::make_unique<TLecteurCarte>(this, [this](const QString &code) { OnCode(code); });
    m_lecteur->SetOnKey([this](int key) { OnKey(key); });

    m_internet = std::make_unique<TVerificationInternet>();
    connect(m_internet.get(), &TVerificationInternet::Verdict, this, &TFrmScanCommande::InternetVerdict);
    // The controller gets the verdict already held, read before a new check is started, so a scan
    // does not wait for the network.
    m_controleur->SetInternetCheck([this] {
        const bool enLigne = m_internet->EnLigne();
        m_internet->Lance(); // the next scan goes by a fresh answer
        return enLigne;
    });

    // QuitRequested starts the desktop program through this member. A detached process goes on
    // living after the terminal closes, and the result is false when it could not be started.
    m_lanceur = [](const QString &program, const QStringList &args) {
        return QProcess::startDetached(program, args);
    };
    resize(1280, 800);
}

// The order keeps callbacks away from objects that are going. The reader goes first, so no more
// codes arrive. The top-up loses its screen before the driver is unloaded, so messages from the
// unloading do not reach the labels, and it is destroyed before the adapter it pointed to. The
// controller, destroyed after this body as a member, is left without a screen to call.
TFrmScanCommande::~TFrmScanCommande()
{
    m_lecteur.reset();
    if (m_recharge) {
        m_recharge->SetEcran(nullptr);
        m_recharge->UnloadPaymentTerminal();
    }
    m_recharge.reset();
    m_ecranRecharge.reset();
    m_controleur->SetEcran(nullptr);
}

// Creates the page hidden and files it under its enum value. ArrangeControls and ShowCurrentPage
// walk that map, so a page added here is sized and hidden with the others without further code.
QWidget *TFrmScanCommande::AddPage(TPageTerminal page, const char *name)
{
    auto *w = new QWidget(panPrincipal);
    w->setObjectName(QLatin1String(name));
    ScanCmdFond(w, kScanCmdFond);
    w->hide();
    m_pages.insert(int(page), w);
    return w;
}

// Builds a square button with the current side m_s. The arguments take top before left, the
// reverse of Qt's move. The button is shown on return, so a caller that wants it hidden has to
// hide it afterwards. The name is for fixed buttons, and a null picture leaves the caption alone.
TButtonEx *TFrmScanCommande::AddTouchButton(QWidget *parent, const QString &caption, const QColor &couleur,
                                            bool toggle, int tag, const QPixmap &image, int top, int left,
                                            const char *name)
{
    auto *b = new TButtonEx(caption, parent);
    if (name)
        b->setObjectName(QLatin1String(name));
    b->resize(m_s, m_s);
    b->move(left, top);
    b->SetCouleur(couleur);
    b->SetAllowUp(toggle);
    b->Tag = tag;
    if (!image.isNull()) {
        b->SetPicture(image);
        b->SetShowImage(true);
    }
    b->show();
    return b;
}

// Two kinds of label come from here. With droite the label has a fixed width and right-aligned
// text, so a new text needs no resizing. Otherwise it is fitted to its first text, and whoever
// changes the text must call adjustSize again or it may be cut.
QLabel *TFrmScanCommande::AddTouchLabel(QWidget *parent, const QString &caption, const QString &hint, bool droite,
                                        bool gras, int size, int top, int left, const char *name)
{
    auto *l = new QLabel(caption, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    l->setToolTip(hint);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(size);
    f.setBold(gras);
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(p);
    if (droite) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // ArrangeControls relies on this 300 when it places the euro sign to the left of the
        // balance.
        l->resize(300, l->sizeHint().height());
    } else {
        l->adjustSize();
    }
    l->move(left, top);
    l->show();
    return l;
}

// Loads the picture of a meal family, for example Repas3.png for family 3, from the given folder
// or from the kiosk's own when none was given. A family of zero or less, or a file that does not
// load, gives a null picture, and AddTouchButton then shows just the caption.
QPixmap TFrmScanCommande::MealPicture(int typeFamille) const
{
    const QString dossier = m_folder.isEmpty() ? KioskFolder() : m_folder;
    QPixmap image;
    if (typeFamille > 0)
        image.load(dossier + QStringLiteral("/Repas%1.png").arg(typeFamille));
    return image;
}

// ---- Fixed pages.

void TFrmScanCommande::BuildScanPage()
{
    panScan = new QWidget(panPrincipal);
    panScan->setObjectName(QStringLiteral("panScan"));
    ScanCmdFond(panScan, kScanCmdScan);
    panScan->resize(633, 304);
    imgCarte = new QLabel(panScan);
    imgCarte->setObjectName(QStringLiteral("imgCarte"));
    imgCarte->setPixmap(ScanCmdCarte());
    // Centred in the 633-pixel panel: (633 - 256) / 2 gives 188 in whole pixels.
    imgCarte->setGeometry((633 - 256) / 2, 23, 256, 194);
    lblScan = AddTouchLabel(panScan, QStringLiteral("Veuillez scanner votre carte"), QString(), false, false, 25,
                            205, 101, "lblScan");
    edScan = new QLineEdit(panScan);
    edScan->setObjectName(QStringLiteral("edScan"));
    edScan->setFrame(false);
    edScan->setGeometry(235, 260, 160, 24);
    QPalette p = edScan->palette();
    p.setColor(QPalette::Base, kScanCmdScan);
    edScan->setPalette(p);
    // The reader's keys are taken by TLecteurCarte; the field only shows
    // that a card is awaited.
    edScan->setReadOnly(true);

    // Placed on the main panel and not on panScan, because it stands in the corner of the screen,
    // outside that small panel. It is not hidden when a page opens; the raised page simply covers
    // it.
    btnWindowsScan = AddTouchButton(panPrincipal, QStringLiteral("Windows"), kScanCmdBleu, false, 0,
                                    ScanCmdSymbole(QStringLiteral("⊞")), 0, 0, "btnWindowsScan");
    // Stays hidden until StartTerminal has read the setting that allows it.
    btnWindowsScan->hide();
    connect(btnWindowsScan, &TButtonEx::clicked, this, [this] { Touch([this] { m_controleur->OpenWindowsDesktop(); }); });
}

void TFrmScanCommande::BuildHeader()
{
    panEntete = new QWidget(panPrincipal);
    panEntete->setObjectName(QStringLiteral("panEntete"));
    ScanCmdFond(panEntete, kScanCmdFond);
    lblTitre = AddTouchLabel(panEntete, QString(), QString(), false, false, 20, 18, 48, "lblTitre");
    lblSalutation = AddTouchLabel(panEntete, QString(), QString(), false, false, 15, 85, 48, "lblSalutation");
    lblTitrePage = AddTouchLabel(panEntete, QStringLiteral("Sélectionnez votre choix ci-dessous"), QString(), false,
                                 false, 18, 117, 48, "lblTitrePage");
    // The right-aligned labels get their height here and a left of 0; ArrangeControls moves them
    // sideways and keeps this height.
    lblNom = AddTouchLabel(panEntete, QString(), QString(), true, true, 12, 29, 0, "lblNom");
    lblPrenom = AddTouchLabel(panEntete, QString(), QString(), true, true, 12, 58, 0, "lblPrenom");
    lblClasse = AddTouchLabel(panEntete, QString(), QString(), true, true, 12, 86, 0, "lblClasse");
    lblSolde = AddTouchLabel(panEntete, QString(), QString(), true, true, 20, 113, 0, "lblSolde");
    imgPhoto = new QLabel(panEntete);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->resize(107, 129);
    // The photo is stretched to the label's 107 by 129 whatever its own size, so the header layout
    // does not depend on the picture.
    imgPhoto->setScaledContents(true);
    imgEuro = new QLabel(panEntete);
    imgEuro->setObjectName(QStringLiteral("imgEuro"));
    imgEuro->setPixmap(ScanCmdSymbole(QStringLiteral("€"), kScanCmdBleu, 32));
    imgEuro->resize(32, 32);
    imgEuro->hide();
    panEntete->hide();
}

void TFrmScanCommande::BuildMainMenu()
{
    QWidget *page = PageWidget(TPageTerminal::MenuPrincipal);
    // The action is a pointer to a controller method, called through Touch so that busy and
    // inactivity handling stay the same for these buttons. Position and visibility are left to
    // ArrangeMainMenu, hence the hide at the end.
    auto bouton = [&](const QString &caption, const QString &symbole, const char *name, auto action) {
        TButtonEx *b = AddTouchButton(page, caption, kScanCmdBleu, false, 0, ScanCmdSymbole(symbole), 0, 0, name);
        connect(b, &TButtonEx::clicked, this, [this, action] { Touch([this, action] { (m_controleur.get()->*action)(); }); });
        b->hide();
        return b;
    };
    btnSandwich = bouton(QStringLiteral("Réservez un sandwich"), QStringLiteral("S"), "btnSandwich",
                         &TControleurTerminal::SandwichMenuClick);
    btnCommandes = bouton(QStringLiteral("Voir mes commandes"), QStringLiteral("≡"), "btnCommandes",
                          &TControleurTerminal::OrdersMenuClick);
    btnRepas = bouton(QStringLiteral("Réserver un plat"), QStringLiteral("R"), "btnRepas",
                      &TControleurTerminal::MealsMenuClick);
    btnExtras = bouton(QStringLiteral("Réservez un extra"), QStringLiteral("+"), "btnExtras",
                       &TControleurTerminal::ExtrasMenuClick);
    btnTerminer = bouton(QStringLiteral("Terminer"), QStringLiteral("✓"), "btnTerminer",
                         &TControleurTerminal::FinishClick);
    btnChoixRestaurant = bouton(QStringLiteral("Choix du restaurant"), QStringLiteral("⌂"), "btnChoixRestaurant",
                                &TControleurTerminal::RestaurantMenuClick);
    btnParametre = bouton(QStringLiteral("Paramètre"), QStringLiteral("⚙"), "btnParametre",
                          &TControleurTerminal::SettingsMenuClick);
    // Built without the helper, since its click goes to this window's TopUpClick, which has to
    // prepare the top-up object, and not straight to a controller method.
    btnRecharger = AddTouchButton(page, QStringLiteral("Recharger mon compte"), kScanCmdBleu, false, 0,
                                  ScanCmdSymbole(QStringLiteral("€")), 0, 0, "btnRecharger");
    btnRecharger->hide();
    connect(btnRecharger, &TButtonEx::clicked, this, [this] { Touch([this] { TopUpClick(); }); });
    lblCompteCommandes = AddTouchLabel(page, QString(), QString(), false, false, 18, 0, 0, "lblCompteCommandes");
    lblRestaurant = AddTouchLabel(page, QString(), QString(), false, false, 18, 0, 0, "lblRestaurant");
    lblCompteCommandes->hide();
    lblRestaurant->hide();
}

void TFrmScanCommande::BuildSettingsPage()
{
    QWidget *page = PageWidget(TPageTerminal::Parametre);
    btnWindows = AddTouchButton(page, QStringLiteral("Windows"), kScanCmdBleu, false, 0,
                                ScanCmdSymbole(QStringLiteral("⊞")), 0, 48, "btnWindows");
    btnEteindre = AddTouchButton(page, QStringLiteral("Eteindre"), kScanCmdRouge, false, 0,
                                 ScanCmdSymbole(QStringLiteral("⏻")), 0, 48, "btnEteindre");
    btnRedemarrer = AddTouchButton(page, QStringLiteral("Redémarrage de la borne"), kScanCmdRouge, false, 0,
                                   ScanCmdSymbole(QStringLiteral("⏻")), 0, 48, "btnRedemarrer");
    btnRetourParametre = AddTouchButton(page, QStringLiteral("Retour"), kScanCmdBleu, false, 0,
                                        ScanCmdSymbole(QStringLiteral("←")), 0, 48, "btnRetourParametre");
    connect(btnWindows, &TButtonEx::clicked, this, [this] { Touch([this] { m_controleur->OpenWindowsDesktop(); }); });
    // The question is asked inside Touch, so the busy flag stays up until it is answered.
    // Meanwhile other touches are dropped, cards wait and the inactivity count is put back.
    connect(btnEteindre, &TButtonEx::clicked, this, [this] {
        Touch([this] {
            if (AskConfirmation(QStringLiteral("Confirmez-vous l'extinction de la borne ?")))
                m_controleur->PowerOff();
        });
    });
    connect(btnRedemarrer, &TButtonEx::clicked, this, [this] {
        Touch([this] {
            if (AskConfirmation(QStringLiteral("Confirmez-vous le redémarrage de la borne ?")))
                m_controleur->Restart();
        });
    });
    connect(btnRetourParametre, &TButtonEx::clicked, this,
            [this] { Touch([this] { m_controleur->SettingsBackClick(); }); });
}

void TFrmScanCommande::BuildTopUpPage()
{
    QWidget *page = PageWidget(TPageTerminal::Recharge);
    const int euros[4] = {5, 10, 20, 50};
    // With notes 140 pixels wide and gaps of 30, the pictures start at 48, 218, 388 and 558.
    int left = 48;
    for (int i = 0; i < 4; ++i) {
        imgBillets[i] = new QLabel(page);
        imgBillets[i]->setObjectName(QStringLiteral("img%1euros").arg(euros[i]));
        const QPixmap billet = ScanCmdBillet(euros[i]);
        imgBillets[i]->setPixmap(billet);
        imgBillets[i]->setGeometry(left, 30, billet.width(), billet.height());
        left += billet.width() + 30;
    }
    lblAvertissement = AddTouchLabel(page, QStringLiteral("ATTENTION : La machine ne rend pas la monnaie ! "),
                                     QString(), false, false, 15, 150, 48, "lblAvertissement");
    lblAvertissement->setWordWrap(true);
    lblMessagePilote = AddTouchLabel(page, QString(), QString(), false, true, 15, 190, 48, "lblMessagePilote");
    lblMessagePilote->setWordWrap(true);
    lblMessagePilote->hide();
    btnRetourRecharge = AddTouchButton(page, QStringLiteral("Retour"), kScanCmdBleu, false, 0,
                                       ScanCmdSymbole(QStringLiteral("←")), 0, 48, "btnRetourRecharge");
    // Leaving goes through the top-up object when there is one, so that it can end its own work
    // first. Without one, which happens when no school was available, the menu is opened directly.
    connect(btnRetourRecharge, &TButtonEx::clicked, this, [this] {
        Touch([this] {
            if (m_recharge)
                m_recharge->LeaveTopUpPage();
            else
                m_controleur->ShowPage(TPageTerminal::MenuPrincipal);
        });
    });
}

// Builds the two panels that lie over the pages. They are not in the page map, so a page change
// neither hides nor resizes them; ShowCurrentPage has to raise them again.
void TFrmScanCommande::BuildOverlays()
{
    panMessage = new QWidget(panPrincipal);
    panMessage->setObjectName(QStringLiteral("panMessage"));
    ScanCmdFond(panMessage, kScanCmdBleu);
    panMessage->resize(633, 304);
    lblMessage = AddTouchLabel(panMessage, QStringLiteral("Toutes vos dates sont complète !"), QString(), false, false,
                               18, 50, 48, "lblMessage");
    btnOk = new TButtonEx(QStringLiteral("D'accord"), panMessage);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->SetCouleur(kScanCmdVert);
    // In whole pixels this puts the button at 116 across and 202 down, below the 160 that a
    // wrapped message can reach in MessageShown.
    btnOk->setGeometry((633 - 400) / 2, (304 - 60) / 2 + 80, 400, 60);
    connect(btnOk, &TButtonEx::clicked, this, [this] {
        Touch([this] {
            // Disabled and repainted at once, because the controller's work runs before control
            // returns to the event loop and the change would otherwise not be seen until it is
            // over.
            btnOk->setEnabled(false);
            repaint();
            m_controleur->MessageOkClick();
            btnOk->setEnabled(true);
        });
    });
    panMessage->hide();

    panInternet = new QWidget(panPrincipal);
    panInternet->setObjectName(QStringLiteral("panInternet"));
    ScanCmdFond(panInternet, kScanCmdBleu);
    panInternet->resize(633, 304);
    imgDeconnexion = new QLabel(panInternet);
    imgDeconnexion->setObjectName(QStringLiteral("imgDeconnexion"));
    imgDeconnexion->setPixmap(ScanCmdSymbole(QStringLiteral("✕"), kScanCmdRouge, 80));
    imgDeconnexion->setGeometry(48, (304 - 80) / 2, 80, 80);
    const char *noms[4] = {"lblInternet0", "lblInternet1", "lblInternet2", "lblInternet3"};
    for (int i = 0; i < 4; ++i)
        lblInternet[i] = AddTouchLabel(panInternet, QString(), QString(), false, false, 18, 90 + 30 * i, 148, noms[i]);
    panInternet->hide();
}

// ---- Geometry.

void TFrmScanCommande::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A landscape window gets buttons of 100 pixels, a portrait or square one 160. The fixed
    // buttons follow in ArrangeControls, while the dynamic pages take the new side at their next
    // rebuild.
    m_s = width() > height() ? 100 : 160;
    ArrangeControls();
}

// Places the fixed widgets by hand, without Qt layouts. It runs on a resize and also after a
// change of balance, since the euro sign is placed by the width of that text.
void TFrmScanCommande::ArrangeControls()
{
    panPrincipal->setGeometry(rect());
    const int w = width();
    const int h = height();
    panScan->move((w - panScan->width()) / 2, (h - panScan->height()) / 2);
    panMessage->move((w - panMessage->width()) / 2, (h - panMessage->height()) / 2);
    panInternet->move((w - panInternet->width()) / 2, (h - panInternet->height()) / 2);
    btnWindowsScan->move(w - 120, h - 120);
    panEntete->setGeometry(0, 0, w, kScanCmdEntete);
    // Leaves room for the 300-pixel labels, a gap and the photo. At a width of 1280 the labels
    // start at 833 and end at 1133, and the photo starts at 1153.
    const int droite = w - imgPhoto->width() - 340;
    for (QLabel *l : {lblNom, lblPrenom, lblClasse, lblSolde})
        l->move(droite, l->y());
    imgPhoto->move(w - 20 - imgPhoto->width(), 24);
    // Places the sign just before the right-aligned amount. The 40 pixels are the 32 of the
    // picture plus a gap of 8: with a text 80 wide and labels from 833, the sign starts at 1013
    // and the text at 1053.
    imgEuro->move(droite + 300 - lblSolde->fontMetrics().horizontalAdvance(lblSolde->text()) - 40, 115);
    // Hidden pages are sized too, because the rebuild methods read the page's height before the
    // page is shown.
    for (QWidget *page : std::as_const(m_pages))
        page->setGeometry(0, kScanCmdEntete, w, h - kScanCmdEntete);

    for (TButtonEx *b : {btnWindows, btnEteindre, btnRedemarrer, btnRetourParametre})
        b->resize(m_s, m_s);
    // The rows are one button plus 30 pixels apart: 20, 150, 280 and 410 with a side of 100.
    btnWindows->move(48, 20);
    btnEteindre->move(48, m_s + 50);
    btnRedemarrer->move(48, 2 * m_s + 80);
    btnRetourParametre->move(48, 3 * m_s + 110);
    btnRetourRecharge->resize(m_s, m_s);
    btnRetourRecharge->move(48, h - kScanCmdEntete - m_s - 20);
    // The lower bound keeps a usable width in a very narrow window, where the subtraction could
    // fall to zero or below.
    lblAvertissement->setFixedWidth(std::max(200, w - 96));
    lblMessagePilote->setFixedWidth(std::max(200, w - 96));
    ArrangeMainMenu();
}

// Combines the controller's menu flags with the kind of terminal. Ordering buttons need the
// ordering kind and the top-up button needs the top-up kind, so these two groups do not meet and
// may share places. On another kind just the settings button can appear.
void TFrmScanCommande::ArrangeMainMenu()
{
    const TMenuPrincipal &m = m_controleur->Menu();
    const int s = m_s;
    const int hPage = height() - kScanCmdEntete;
    const bool commande = m_controleur->Genre() == TGenreTerminal::Commande;
    const bool recharge = m_controleur->Genre() == TGenreTerminal::Recharge;
    for (TButtonEx *b : {btnSandwich, btnCommandes, btnRepas, btnExtras, btnTerminer, btnChoixRestaurant, btnParametre,
                         btnRecharger})
        b->resize(s, s);

    btnSandwich->move(48, 20);
    btnSandwich->setVisible(commande && m.Sandwich);
    btnCommandes->move(48, s + 50);
    btnCommandes->setVisible(commande && m.Commandes);
    btnCommandes->setEnabled(m.CommandesEnabled);
    lblCompteCommandes->setText(m.CompteCommandes);
    lblCompteCommandes->adjustSize();
    lblCompteCommandes->move(s + 78, s + (s + 1) / 2 + 45);
    lblCompteCommandes->setVisible(commande && m.Commandes);
    // The meal button also needs a caption, so an empty one hides it and frees its place.
    const bool repas = commande && m.RepasVisible && !m.RepasCaption.isEmpty();
    btnRepas->SetCaption(m.RepasCaption);
    btnRepas->move(s + 78, 20);
    btnRepas->setVisible(repas);
    // Extras moves up into the free place when there is no meal button. With a side of 100 it
    // stands at 308 beside the meals and at 178 without them.
    btnExtras->move(repas ? 2 * s + 108 : s + 78, 20);
    btnExtras->setVisible(commande && m.Extras);
    btnTerminer->move(48, hPage - s - 20);
    btnTerminer->setVisible(commande || recharge);
    const bool restaurant = commande && m.ChoixRestaurant;
    btnChoixRestaurant->move(48, 2 * s + 80);
    btnChoixRestaurant->setVisible(restaurant);
    lblRestaurant->setText(m.LibelleRestaurant);
    lblRestaurant->adjustSize();
    lblRestaurant->move(s + 78, 2 * s + 80 + (s + 1) / 2 - 10);
    lblRestaurant->setVisible(restaurant);
    btnRecharger->move(48, 20);
    btnRecharger->setVisible(recharge && m.Recharger);
    // Settings goes under the last button of the column that can be present. With a side of 100
    // that is 150 on a top-up terminal, 410 under the restaurant choice and 280 otherwise.
    btnParametre->move(48, recharge ? s + 50 : restaurant ? 3 * s + 110 : 2 * s + 80);
    btnParametre->setVisible(m.Parametre);
}

// ---- Dynamic pages.

void TFrmScanCommande::ClearDynamic(QWidget *page)
{
    // Looks at direct children alone: deeper widgets go with their parent, and fixed buttons stay
    // because they lack the property.
    for (QWidget *w : page->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property(kScanCmdDynamique).toBool()) {
            w->hide();
            // Detached at once, so that VisibleButton and a later rebuild no longer find it,
            // although the deletion itself waits for the event loop.
            w->setParent(nullptr);
            w->deleteLater(); // the touched button may be the one going
        }
}

// Rebuilds a sandwich, meal or extras page from the controller's state. The content runs
// downwards: choices, supplements, days, each placed from the bottom of the part before. Cancel,
// Confirm and the summary are placed from the bottom of the page instead. Because the page is made
// anew, the pressed state of a button has to come from the controller and is not kept in the old
// widget.
void TFrmScanCommande::RebuildChoicePage(TPageTerminal quelle)
{
    QWidget *page = PageWidget(quelle);
    ClearDynamic(page);
    const TContenuChoix &choix = m_controleur->Choix(quelle);
    // Content that has not been built leaves the page empty, without even the Cancel button.
    if (!choix.Construite)
        return;
    const int s = m_s;
    const int limite = width() - 200;
    auto marque = [](QWidget *w) { w->setProperty(kScanCmdDynamique, true); };
    // Copies the controller's state onto a new button. It has to run after AddTouchButton, which
    // shows the button whatever d.Visible says.
    auto applique = [](TButtonEx *b, const TBoutonTerminal &d) {
        b->SetDown(d.Down);
        b->setEnabled(d.Enabled);
        b->SetActif(d.Actif);
        b->setVisible(d.Visible);
        b->setToolTip(d.Hint);
    };

    int left = 48;
    int top = 20;
    // Stays at -1 when there is no choice button, which the later parts take to mean that nothing
    // stands above them.
    int dernierTop = -1;
    for (const TBoutonTerminal &d : choix.Choix) {
        // Starts a new row when the next button would pass the limit. At a width of 1280 and a
        // side of 100 the limit is 1080: the eighth button starts at 958 and fits, the ninth would
        // end at 1188 and goes to the next row. The test on left keeps a first button in place
        // however narrow the window is.
        if (left > 48 && left + s > limite) {
            left = 48;
            top += s + 30;
        }
        // Choices of meal type 2 are shown by caption alone, even if a family picture exists.
        const QPixmap image = d.TypeRepas == 2 ? QPixmap() : MealPicture(d.TypeFamille);
        TButtonEx *b = AddTouchButton(page, d.Caption, kScanCmdBleu, true, d.Tag, image, top, left);
        marque(b);
        b->SetCouleurDown(kScanCmdVert);
        applique(b, d);
        // The tag is copied because d refers to an element of the controller's list, which may
        // have changed by the time the button is touched.
        const int tag = d.Tag;
        connect(b, &TButtonEx::clicked, this, [this, quelle, tag] {
            Touch([this, quelle, tag] {
                if (quelle == TPageTerminal::Sandwich)
                    m_controleur->SandwichClick(tag);
                else if (quelle == TPageTerminal::Repas)
                    m_controleur->MealClick(tag);
                else
                    m_controleur->ExtraClick(tag);
            });
        });
        dernierTop = top;
        left += s + 30;
    }

    // From here on basRangee is the bottom edge of what has been placed, or -1 for nothing.
    int basRangee = dernierTop < 0 ? -1 : dernierTop + s;
    if (!choix.Supplements.isEmpty() && dernierTop >= 0) {
        QLabel *l = AddTouchLabel(page, QStringLiteral("Modifier un supplément"), QStringLiteral("1"), false, false, 18,
                                  dernierTop + s + 40, 48);
        marque(l);
        l->setVisible(choix.RangeeVisible);
        // A larger screen may take the machine row's own supplement size.
        const int taille = s > 100 && m_controleur->SupplementButtonSize() > 0 ? m_controleur->SupplementButtonSize() : s;
        left = 48;
        top = dernierTop + s + 90;
        int parRangee = 0;
        for (const TBoutonTerminal &d : choix.Supplements) {
            // The kinds follow one another; a row holds four at most.
            if (parRangee > 0 && (parRangee == 4 || left + taille > limite)) {
                left = 48;
                top += taille + 30;
                parRangee = 0;
            }
            TButtonEx *b = AddTouchButton(page, d.Caption, kScanCmdBleu, true, d.Tag, QPixmap(), top, left);
            // AddTouchButton has already given it the common side, so the supplement size is
            // applied afterwards.
            b->resize(taille, taille);
            marque(b);
            b->SetCouleurDown(kScanCmdVert);
            applique(b, d);
            // The row's own flag comes after the state copy, because it overrides a button that is
            // marked visible by itself.
            if (!choix.RangeeVisible)
                b->hide();
            const int tag = d.Tag;
            connect(b, &TButtonEx::clicked, this,
                    [this, tag] { Touch([this, tag] { m_controleur->SupplementClick(tag); }); });
            left += taille + 30;
            ++parRangee;
            // Follows the last row filled, so the date heading stays below the supplements however
            // many rows they take.
            basRangee = top + taille;
        }
    }

    int topJours = 20;
    // The date row's place is worked out even when it is hidden. One row of choices with side 100
    // ends at 120, giving the heading 160 and the days 210; with no choices there is no heading
    // and the days start at 20.
    if (basRangee >= 0) {
        QLabel *l = AddTouchLabel(page, QStringLiteral("Sélectionnez la date"), QStringLiteral("1"), false, false, 18,
                                  basRangee + 40, 48);
        marque(l);
        l->setVisible(choix.RangeeVisible);
        topJours = basRangee + 90;
    }
    for (int k = 0; k < choix.Jours.size(); ++k) {
        const TBoutonTerminal &d = choix.Jours.at(k);
        TButtonEx *b = AddTouchButton(page, d.Caption, kScanCmdBleu, true, kScanCmdTagJour,
                                      ScanCmdSymbole(QStringLiteral("≡")), topJours, 48 + k * (s + 30));
        marque(b);
        b->SetCouleurDown(kScanCmdVert);
        applique(b, d);
        if (!choix.RangeeVisible)
            b->hide();
        // The click passes the day's position in the controller's list. The last branch serves
        // extras, the remaining page that comes through here.
        connect(b, &TButtonEx::clicked, this, [this, quelle, k] {
            Touch([this, quelle, k] {
                if (quelle == TPageTerminal::Sandwich)
                    m_controleur->SandwichDayClick(k);
                else if (quelle == TPageTerminal::Repas)
                    m_controleur->MealDayClick(k);
                else
                    m_controleur->ExtraDayClick(k);
            });
        });
    }

    // Measured from the bottom of the page: with a page 620 high and a side of 100 the buttons
    // stand at 500.
    const int bas = page->height() - s - 20;
    TButtonEx *annuler = AddTouchButton(page, QStringLiteral("Annuler"), kScanCmdRouge, false, 0,
                                        ScanCmdSymbole(QStringLiteral("✕")), bas, 48);
    marque(annuler);
    connect(annuler, &TButtonEx::clicked, this, [this] { Touch([this] { m_controleur->ChoiceCancelClick(); }); });
    TButtonEx *confirmer = AddTouchButton(page, QStringLiteral("Confirmer"), kScanCmdVert, false, 0,
                                          ScanCmdSymbole(QStringLiteral("✓")), bas, s + 78);
    marque(confirmer);
    confirmer->setVisible(choix.ConfirmerVisible);
    connect(confirmer, &TButtonEx::clicked, this, [this, quelle] {
        Touch([this, quelle] {
            if (quelle == TPageTerminal::Sandwich)
                m_controleur->ConfirmSandwichClick();
            else if (quelle == TPageTerminal::Repas)
                m_controleur->ConfirmMealsClick();
            else
                m_controleur->ConfirmExtrasClick();
        });
    });
    // The summary starts level with the two buttons, to their right, and grows downwards by the
    // height of its lines.
    int topResume = bas;
    for (const QString &ligne : choix.Resume) {
        QLabel *l = AddTouchLabel(page, ligne, QStringLiteral("10003"), false, false, 15, topResume, 2 * s + 138);
        marque(l);
        topResume += l->height() + 4;
    }
}

void TFrmScanCommande::RebuildRestaurantPage()
{
    // The buttons are made again from the controller's list, and a click sends back the entry's
    // tag, copied by value since the list may change before the touch.
    QWidget *page = PageWidget(TPageTerminal::Restaurant);
    ClearDynamic(page);
    const int s = m_s;
    int left = 48;
    for (const TBoutonTerminal &d : m_controleur->Restaurants()) {
        TButtonEx *b = AddTouchButton(page, d.Caption, kScanCmdBleu, false, d.Tag, QPixmap(), 20, left);
        b->setProperty(kScanCmdDynamique, true);
        b->setVisible(d.Visible);
        const int tag = d.Tag;
        connect(b, &TButtonEx::clicked, this, [this, tag] { Touch([this, tag] { m_controleur->RestaurantClick(tag); }); });
        left += s + 30;
    }
    TButtonEx *annuler = AddTouchButton(page, QStringLiteral("Annuler"), kScanCmdRouge, false, 0,
                                        ScanCmdSymbole(QStringLiteral("✕")), page->height() - s - 20, 48);
    annuler->setProperty(kScanCmdDynamique, true);
    connect(annuler, &TButtonEx::clicked, this, [this] { Touch([this] { m_controleur->RestaurantCancelClick(); }); });
}

void TFrmScanCommande::RebuildOrdersPage()
{
    // Lays out one row per order line: day, content, restaurant if named, then Cancel if the order
    // can still be cancelled. As the list is rebuilt as a whole, a cancelled order changes its row
    // without any widget being searched for.
    QWidget *page = PageWidget(TPageTerminal::Commandes);
    ClearDynamic(page);
    const int s = m_s;
    const QList<TLigneCommande> &lignes = m_controleur->Commandes();
    int top = 20;
    for (const TLigneCommande &ligne : lignes) {
        TButtonEx *jour = AddTouchButton(page, ligne.Caption, kScanCmdBleu, false, kScanCmdTagJour,
                                         ScanCmdSymbole(QStringLiteral("≡")), top, 48);
        jour->setProperty(kScanCmdDynamique, true);
        jour->setToolTip(ligne.Jour.toString(QStringLiteral("dd/MM/yyyy")));
        connect(jour, &TButtonEx::clicked, this, [this] { Touch([this] { m_controleur->OrderDayClick(); }); });
        // An empty or cancelled day keeps its day button but gets nothing beside it.
        if (!ligne.Contenu.isEmpty() && !ligne.Annulee) {
            TButtonEx *contenu = AddTouchButton(page, ligne.Contenu, kScanCmdBleu, false, 0, QPixmap(), top, s + 78);
            contenu->setProperty(kScanCmdDynamique, true);
            contenu->setToolTip(QStringLiteral("Supp"));
            // Cancel closes up to the left when no restaurant is named: with a side of 100 it
            // stands at 308, or at 438 after a restaurant button.
            int gauche = 2 * s + 108;
            if (!ligne.Restaurant.isEmpty()) {
                TButtonEx *resto = AddTouchButton(page, ligne.Restaurant, kScanCmdBleu, false, ligne.RepasId,
                                                  QPixmap(), top, gauche);
                resto->setProperty(kScanCmdDynamique, true);
                gauche = 3 * s + 138;
            }
            if (ligne.Annulable) {
                TButtonEx *annuler = AddTouchButton(page, QStringLiteral("Annuler"), kScanCmdRouge, false,
                                                    ligne.RepasId, ScanCmdSymbole(QStringLiteral("✕")), top, gauche);
                annuler->setProperty(kScanCmdDynamique, true);
                annuler->setToolTip(QStringLiteral("Supp"));
                // The id is kept by value, since cancelling may rebuild this page and the list
                // that the line came from.
                const int id = ligne.RepasId;
                connect(annuler, &TButtonEx::clicked, this,
                        [this, id] { Touch([this, id] { m_controleur->CancelOrderClick(id); }); });
            }
        }
        top += s + 30;
    }
    // Under the last day; a low screen takes it to its bottom right corner.
    int topRetour = top - 30 + 60;
    int leftRetour = 48;
    // Four rows on a page 620 high would put the button at 570, ending at 670, so it goes to 500
    // instead. It also moves to the right edge, where it keeps clear of the day column.
    if (topRetour + s > page->height()) {
        topRetour = page->height() - s - 20;
        leftRetour = page->width() - s - 48;
    }
    TButtonEx *retour = AddTouchButton(page, QStringLiteral("Retour"), kScanCmdBleu, false, 0,
                                       ScanCmdSymbole(QStringLiteral("←")), topRetour, leftRetour);
    retour->setProperty(kScanCmdDynamique, true);
    connect(retour, &TButtonEx::clicked, this, [this] { Touch([this] { m_controleur->ChoiceCancelClick(); }); });
}

// ---- Start and codes.

bool TFrmScanCommande::StartTerminal()
{
    // On failure no timer has been started. The caller reads StartMessage for the reason and must
    // not show the window.
    if (!m_controleur->Start())
        return false;
    MenuChanged();
    PersonChanged(false);
    TitleChanged();
    // An ordering terminal watches for silence from the start. The other kinds begin after the
    // first good internet verdict, in InternetVerdict.
    if (m_controleur->Genre() == TGenreTerminal::Commande)
        TimerTimeOut->start();
    if (m_controleur->Genre() == TGenreTerminal::Recharge) {
        PrepareTopUp();
        // In place of a box that nobody would press on a terminal.
        MessageShown(QStringLiteral(
            "Les paramètres de la borne ont été chargés.\r\nLa borne est initialisée.\r\nAppuyez sur OK pour commencer."));
    }
    // Read after Start, since the settings come from the controller.
    btnWindowsScan->setVisible(m_controleur->Settings().ActiveBoutonWindows);
    TimerConnexion->start();
    ShowCurrentPage();
    return true;
}

void TFrmScanCommande::PrepareTopUp()
{
    // May be called as often as wanted: from the start, after a card and on the top-up touch. It
    // does nothing while the school is unknown, so callers must test m_recharge afterwards, and it
    // keeps the present object while the school stays the same.
    if (!m_controleur->Ecole())
        return;
    if (m_recharge && m_ecoleRecharge == m_controleur->Ecole())
        return;
    // The old driver is unloaded before another is loaded further down, so two do not hold the
    // payment device together.
    if (m_recharge)
        m_recharge->UnloadPaymentTerminal();
    m_ecranRecharge = std::make_unique<TFrmScanCommandeRecharge>(*this);
    m_recharge = std::make_unique<TRechargeTerminal>(*m_controleur->Ecole(), m_folder, m_ecranRecharge.get());
    m_ecoleRecharge = m_controleur->Ecole();
    m_recharge->SetTrace([this](const QString &texte) {
        // Beside the person's other actions, and in the trace for the office.
        if (TJournalActions *journal = m_controleur->Journal())
            journal->LogAction(texte);
        WriteTraceLog(QStringLiteral("Borne de commande : ") + texte);
    });
    m_recharge->LoadPaymentTerminal();
    // Credits that are still pending are tried again as soon as the object exists. An error goes
    // to the trace log and does not stop the preparation.
    QString erreur;
    m_recharge->RetryPendingCredits(&erreur);
    if (!erreur.isEmpty())
        WriteTraceLog(QStringLiteral("Borne de commande : ") + erreur);
}

void TFrmScanCommande::TopUpClick()
{
    m_controleur->TopUpMenuClick();
    PrepareTopUp();
    // Without a top-up object the page stays as the controller left it, and its Back button copes
    // with that case.
    if (!m_recharge)
        return;
    const TEleve *eleve = m_controleur->Eleve();
    const TPersonnel *personnel = m_controleur->Personnel();
    // The person is a pupil or a member of staff; the id that does not apply is passed as 0.
    m_recharge->ShowTopUpPage(eleve ? eleve->ELEVE_ID : 0, personnel ? personnel->Id : 0);
}

void TFrmScanCommande::ShowBalance()
{
    // The credit changed the balance read at identification.
    if (m_controleur->SansFrais())
        return;
    if (const TEleve *e = m_controleur->Eleve())
        lblSolde->setText(MontantResume(e->GetSoldeRepas()));
    else if (const TPersonnel *p = m_controleur->Personnel())
        lblSolde->setText(MontantResume(p->GetSoldeRepas()));
    // The amount may now be wider or narrower, so the euro sign has to be placed again.
    ArrangeControls();
}

void TFrmScanCommande::OnKey(int key)
{
    // Return and Enter are held back because the finished code comes through OnCode, which sends
    // its own Return with the code. Passing them here too would give the controller a second
    // Return with an empty code.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        m_controleur->HandleScanKey(key, QString());
}

void TFrmScanCommande::OnCode(const QString &code)
{
    // A card read while a touch is served waits for it.
    if (m_occupe) {
        // Unlike a touch, a card is kept: it is handed back to the reader every 50 milliseconds
        // until the flag is free. The window is the timer's context, so a pending retry goes when
        // the window is destroyed.
        QTimer::singleShot(50, this, [this, code] { m_lecteur->Submit(code); });
        return;
    }
    // The card field is off once a person is served, as on the scan page
    // only a card starts a service.
    if (m_pageAffichee != TPageTerminal::Scan || panInternet->isVisible())
        return;
    TBusyGuard garde(m_occupe);
    // A new card answers the last card's message.
    if (panMessage->isVisible() && !m_controleur->DatabaseFailed())
        m_controleur->ShowMessagePanel(QString());
    edScan->setText(code);
    // The whole code is handed over as if Return had been pressed at its end. The result tells
    // whether a pupil or a staff member was recognised.
    const TIssueIdentification issue = m_controleur->HandleScanKey(Qt::Key_Return, code);
    edScan->clear();
    if (issue == TIssueIdentification::Eleve || issue == TIssueIdentification::Personnel) {
        if (m_controleur->Genre() == TGenreTerminal::Solde)
            Timer1->start();
        if (m_controleur->Genre() == TGenreTerminal::Recharge) {
            PrepareTopUp();
            // PrepareTopUp makes no retry when it keeps the present object, so pending credits are
            // tried again here for a recognised card.
            if (m_recharge)
                m_recharge->RetryPendingCredits();
        }
    }
}

void TFrmScanCommande::Touch(const std::function<void()> &action)
{
    TBusyGuard garde(m_occupe);
    // A touch that arrives while another action runs is dropped, not queued. This matters when an
    // action lets events run or opens a question.
    if (!garde.Taken())
        return;
    // Reset before the action, so the count starts afresh for the page that the action opens.
    m_controleur->ResetInactivity();
    action();
}

// Finds a button by caption where the person could press it: the connection panel hides the
// message, which hides the page. The scan page searches the whole main panel because its Windows
// button is not a child of panScan. Gives a null pointer when nothing visible matches.
TButtonEx *TFrmScanCommande::VisibleButton(const QString &caption) const
{
    QWidget *devant = panInternet->isVisible()  ? panInternet
                      : panMessage->isVisible() ? panMessage
                      : m_pageAffichee == TPageTerminal::Scan ? panPrincipal
                                                               : PageWidget(m_pageAffichee);
    for (TButtonEx *b : devant->findChildren<TButtonEx *>())
        if (b->Caption() == caption && b->isVisible())
            return b;
    return nullptr;
}

// ---- TEcranTerminal.

void TFrmScanCommande::ShowCurrentPage()
{
    const TPageTerminal page = m_controleur->Page();
    // This copy is what OnCode and the inactivity timer go by, so it has to be set on each page
    // change.
    m_pageAffichee = page;
    if (page == TPageTerminal::Scan) {
        panEntete->hide();
        for (QWidget *w : std::as_const(m_pages))
            w->hide();
        panScan->show();
        panScan->raise();
        edScan->setEnabled(true);
        edScan->setFocus();
        // The balance countdown belongs to the person who has just left and must not run on into
        // the next one.
        Timer1->stop();
    } else {
        panScan->hide();
        edScan->setEnabled(false);
        QWidget *devant = PageWidget(page);
        // The page in front is not hidden and shown again, which avoids a flicker when it is
        // already open.
        for (QWidget *w : std::as_const(m_pages))
            if (w != devant)
                w->hide();
        panEntete->show();
        panEntete->raise();
        if (devant) {
            devant->show();
            devant->raise();
        }
    }
    // Raising a page has put it above the panels, so they are raised again, the connection panel
    // last so that it covers the message.
    if (panMessage->isVisible())
        panMessage->raise();
    if (panInternet->isVisible())
        panInternet->raise();
}

void TFrmScanCommande::PageChanged(TPageTerminal page)
{
    // The content is rebuilt before the page is shown, so the previous person's buttons do not
    // appear for a moment. The other pages are fixed and need no rebuild.
    if (page == TPageTerminal::Commandes)
        RebuildOrdersPage();
    else if (page == TPageTerminal::Restaurant)
        RebuildRestaurantPage();
    else if (page == TPageTerminal::Sandwich || page == TPageTerminal::Repas || page == TPageTerminal::Extras)
        RebuildChoicePage(page);
    ShowCurrentPage();
}

void TFrmScanCommande::TitleChanged()
{
    lblTitre->setText(TitreGenreTerminal(m_controleur->Genre()));
    lblTitre->adjustSize();
    lblTitrePage->setText(m_controleur->PageTitle());
    lblTitrePage->adjustSize();
    // An empty title is hidden and not left as a blank label.
    lblTitrePage->setVisible(!m_controleur->PageTitle().isEmpty());
}

// With soldeSeul just the balance and its euro sign change, and the rest of the header is kept.
void TFrmScanCommande::PersonChanged(bool soldeSeul)
{
    const TEnTeteTerminal &p = m_controleur->EnTete();
    lblSolde->setText(p.Solde);
    imgEuro->setVisible(p.Euro);
    if (!soldeSeul) {
        // Without a title of its own, the person's header falls back to the title of the
        // terminal's kind.
        lblTitre->setText(p.Titre.isEmpty() ? TitreGenreTerminal(m_controleur->Genre()) : p.Titre);
        lblTitre->adjustSize();
        lblSalutation->setText(p.Salutation);
        lblSalutation->adjustSize();
        lblNom->setText(p.Nom);
        lblPrenom->setText(p.Prenom);
        lblClasse->setText(p.Classe);
        // An empty picture is set when there is no photo, otherwise the previous person's face
        // would remain.
        imgPhoto->setPixmap(p.Photo.isNull() ? QPixmap() : QPixmap::fromImage(p.Photo));
    }
    ArrangeControls();
}

void TFrmScanCommande::MenuChanged()
{
    ArrangeMainMenu();
}

void TFrmScanCommande::ChoicePageChanged(TPageTerminal page)
{
    // Refreshes content in place after a choice and does not bring the page forward; that is left
    // to PageChanged.
    if (page == TPageTerminal::Commandes)
        RebuildOrdersPage();
    else if (page == TPageTerminal::Restaurant)
        RebuildRestaurantPage();
    else
        RebuildChoicePage(page);
}

void TFrmScanCommande::OrdersChanged()
{
    RebuildOrdersPage();
}

void TFrmScanCommande::RestaurantsChanged()
{
    RebuildRestaurantPage();
}

void TFrmScanCommande::MessageShown(const QString &text)
{
    // An empty text is the request to close the panel.
    if (text.isEmpty()) {
        panMessage->hide();
        return;
    }
    QString texte = text;
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Wrapping is switched off before measuring, because a wrap left by the last message would
    // make the natural width come out too small.
    lblMessage->setWordWrap(false);
    lblMessage->setText(texte);
    lblMessage->adjustSize();
    const int largeur = panMessage->width();
    // In the 633-pixel panel a text wider than 593 is wrapped in a fixed box that ends at 160,
    // above the button. A shorter one is centred on its own width: 400 pixels start at 116.
    if (lblMessage->width() > largeur - 40) {
        lblMessage->setWordWrap(true);
        lblMessage->setGeometry(20, 30, largeur - 40, 130);
        lblMessage->setAlignment(Qt::AlignCenter);
    } else {
        lblMessage->move((largeur - lblMessage->width()) / 2, 50);
    }
    panMessage->show();
    panMessage->raise();
    // A message that arrives while the connection is down stays under the connection panel.
    if (panInternet->isVisible())
        panInternet->raise();
}

// Opens or closes the lost-connection panel. Opening it resets the loss time and both counters, so
// calling it again during one outage would start the count over.
void TFrmScanCommande::InternetLost(bool perdu)
{
    if (!perdu) {
        panInternet->hide();
        return;
    }
    m_heurePerte = Clock::Now().ToDateTime();
    m_ticksReconnexion = 0;
    m_tentatives = 0;
    lblInternet[0]->setText(QStringLiteral("Aucune connexion à internet"));
    lblInternet[1]->setText(QStringLiteral("Tentative de reconnexion ..."));
    lblInternet[2]->setText(QStringLiteral("Heure de la perte : ") +
                            m_heurePerte.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
    lblInternet[3]->setText(QStringLiteral("Nombre de tentative de reconnexion : 0"));
    for (QLabel *l : lblInternet)
        l->adjustSize();
    panInternet->show();
    panInternet->raise();
    // During the outage the inactivity count is stopped and the reconnection timer runs;
    // InternetVerdict swaps them back.
    TimerTimeOut->stop();
    TimerConnexion->start();
}

void TFrmScanCommande::QuitRequested()
{
    // A blank command means that there is no desktop to start, and the window just closes.
    if (!m_commandeBureau.trimmed().isEmpty()) {
        // The command is split with its quotes respected, so a quoted program path with spaces
        // stays one piece and the rest become its arguments.
        QStringList args = QProcess::splitCommand(m_commandeBureau);
        const QString program = args.takeFirst();
        // A failed launch is written to the trace and does not keep the terminal open.
        if (!m_lanceur(program, args))
            WriteTraceLog(QStringLiteral("Borne de commande : la commande « ") + m_commandeBureau +
                          QStringLiteral(" » n'a pas pu être lancée."));
    }
    close();
}

// ---- The internet.

void TFrmScanCommande::TimerConnexionTick()
{
    ++m_ticksReconnexion;
    // A check starts on every fifth tick, so every five seconds, and it sets the counter back to
    // zero. The dots shown run 2, 3, 4, 5, then 1 again.
    if (m_ticksReconnexion >= 5)
        CheckInternetAgain();
    if (panInternet->isVisible()) {
        lblInternet[1]->setText(QStringLiteral("Tentative de reconnexion ") +
                                QString(m_ticksReconnexion + 1, QLatin1Char('.')));
        lblInternet[1]->adjustSize();
    }
}

void TFrmScanCommande::CheckInternetAgain()
{
    m_ticksReconnexion = 0;
    // Without a positive value here no check is started from this timer, though the counter has
    // been reset.
    if (GlobalParams.REPAS_LMV <= 0)
        return;
    // The answer comes back through InternetVerdict; the screen never waits.
    m_internet->Lance();
}

void TFrmScanCommande::InternetVerdict(bool enLigne)
{
    // The platform exchange goes by this verdict: it makes no check of its own.
    if (auto *plateforme = m_controleur->Plateforme())
        plateforme->SetInternetVerdict(enLigne);
    if (enLigne) {
        if (!m_premiereVerification) {
            // Every kind goes back to the scan page after a silence from now on.
            m_premiereVerification = true;
            TimerTimeOut->start();
        }
        if (panInternet->isVisible()) {
            // The controller is told while the panel is still up; the inactivity count then starts
            // again and the periodic checks stop.
            m_controleur->InternetRestored();
            panInternet->hide();
            TimerTimeOut->start();
            TimerConnexion->stop();
        }
        return;
    }
    // A bad verdict counts as a failed attempt when the panel is open. It does not open the panel
    // itself; InternetLost does that.
    if (panInternet->isVisible()) {
        ++m_tentatives;
        lblInternet[3]->setText(QStringLiteral("Nombre de tentative de reconnexion : ") + QString::number(m_tentatives));
        lblInternet[3]->adjustSize();
    }
}

// ---- Background and close.

bool TFrmScanCommande::eventFilter(QObject *watched, QEvent *event)
{
    // Beeps for a press that no button took, then lets the event go on its normal way.
    if (watched == panPrincipal && event->type() == QEvent::MouseButtonPress)
        QApplication::beep();
    return QWidget::eventFilter(watched, event);
}

void TFrmScanCommande::closeEvent(QCloseEvent *event)
{
    // The timers are stopped first, so no tick polls a driver that is being unloaded. The
    // destructor unloads once more, so UnloadPaymentTerminal has to bear a second call.
    for (QTimer *t : {Timer1, TimerReseau, TimerBornePaiement, TimerTimeOut, TimerRefreshTEcole, TimerConnexion})
        t->stop();
    if (m_recharge)
        m_recharge->UnloadPaymentTerminal();
    QWidget::closeEvent(event);
}

// ---- The -CO start.

bool AttendConnexionTerminal(TDataModule1 &module, TFrmSplash *splash, int intervalMs,
                             const std::function<bool(int tentatives)> &abandon)
{
    // Adds just the terminal's display name; the waiting itself is shared with the other kiosks.
    return AttendConnexionBorne(module, splash, QStringLiteral("Borne de commande"), intervalMs, abandon);
}

int LanceTerminalCommande(TStartupContext &context)
{
    // The terminal waits for its server as long as it takes.
    if (!AttendConnexionTerminal(*context.Module, context.Splash))
        return kCodeConnexionImpossible;
    // There may be no splash window, so it is tested before use. It is hidden before the terminal
    // takes the screen.
    if (context.Splash) {
        context.Splash->SetStatus(QStringLiteral("Chargement de la borne..."));
        context.Splash->hide();
    }

    // Lives on the stack until the event loop ends, so its destructor releases the reader and the
    // payment driver before this function returns.
    TFrmScanCommande borne;
    borne.SetDesktopCommand(qEnvironmentVariable("QUIO_BORNE_BUREAU"));
    // A failed start is shown to the person and gives the same exit code as a connection that
    // could not be made.
    if (!borne.StartTerminal()) {
        ShowWarning(borne.StartMessage());
        return kCodeConnexionImpossible;
    }
    borne.showFullScreen();
    return QApplication::exec();
}

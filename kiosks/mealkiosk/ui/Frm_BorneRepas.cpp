/*
 * Draws the meal kiosk's full-screen window and passes what happens on it to the controller, which
 * holds the state. Button presses, typed keys and card codes become controller calls; the methods
 * ending in Changed read the controller's state back and copy it into the widgets. The constructor
 * builds the notebook's pages once, ArrangeControls places them for the current size, and
 * PageChanged shows one and refreshes it. StartKiosk must succeed before the timers for the
 * prompt, the balance and the network run. LanceBorneRepas connects, online or not, and owns the
 * window until the event loop ends.
 */
#include "kiosks/mealkiosk/ui/Frm_BorneRepas.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "kiosks/mealkiosk/CommandesJour.h"
#include "kiosks/mealkiosk/RegleCommande.h"
#include "kiosks/ui/LecteurCarte.h"
#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_PreviewImage.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>

namespace {

const QColor kBorneFond(0, 28, 68);
const QColor kBorneGroupeChoisi(0, 181, 0);
const QColor kBorneSansGroupe(128, 128, 255);
const QColor kBorneAucunGroupe(212, 74, 39);
// kBornePas is the distance from one button to the next in the grids, kBorneCote the button width
// used for centring. The difference leaves 20 pixels between buttons of that width.
constexpr int kBorneCote = 100;
constexpr int kBornePas = 120;

// Changes only the text colour of the label's palette, so a background set elsewhere on the same
// label is kept.
void BorneCouleurTexte(QLabel *label, const QColor &couleur)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
}

// The card drawn: no picture file to go missing on a kiosk.
QPixmap BorneImageCarte()
{
    QPixmap image(120, 80);
    // A new pixmap starts with undefined pixels. The transparent fill lets the page colour show
    // around the rounded corners.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(10, 90, 195));
    p.drawRoundedRect(QRectF(2, 2, 116, 76), 10, 10);
    p.fillRect(QRectF(3, 16, 114, 14), QColor(0, 28, 68));
    p.setBrush(QColor(230, 190, 60));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(14, 42, 24, 18), 3, 3);
    return image;
}

// A box that nobody will press: the kiosk starts alone in its restaurant.
class BorneSansBoite : public ScopedMessageResponder
{
public:
    // Leaves the question in the trace, on one line, and answers at once: No to a yes/no question,
    // Ok to the others. Without it a message box during the connection would wait for someone to
    // press it.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        WriteTraceLog(QStringLiteral("Borne : ") + box.text.simplified());
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
};

} // namespace

// The controller receives this window as its screen while no widget exists yet. The pages, the
// message band, the timers and the card reader follow in the body, and nothing is started here:
// the timers wait for StartKiosk, and TimerDonnee for a result to show.
TFrmBorneRepas::TFrmBorneRepas(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_controleur(std::make_unique<TControleurBorneRepas>(folder, this)), m_folder(folder)
{
    setObjectName(QStringLiteral("FrmBorneRepas"));
    setWindowTitle(QStringLiteral("Borne repas"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kBorneFond);
    p.setColor(QPalette::WindowText, Qt::white);
    setPalette(p);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    Notebook->setAutoFillBackground(true);

    BuildHome();
    BuildSettings();
    BuildSecurity();
    BuildMealChoice();
    BuildCancelOrder();
    BuildAlreadyTaken();
    BuildSearch();
    BuildReception();
    BuildOrders();
    BuildCounterSale();

    // Child of the window and not of a page, so it shows over whichever page is current. It is
    // created after the notebook and therefore lies above it; MessageShown raises it again.
    lblMessage = new QLabel(this);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    QFont f = lblMessage->font();
    f.setPointSize(16);
    f.setBold(true);
    lblMessage->setFont(f);
    lblMessage->setAutoFillBackground(true);
    QPalette pm = lblMessage->palette();
    pm.setColor(QPalette::Window, QColor(212, 74, 39));
    pm.setColor(QPalette::WindowText, Qt::white);
    lblMessage->setPalette(pm);
    lblMessage->hide();

    TimerDonnee = new QTimer(this);
    TimerDonnee->setObjectName(QStringLiteral("TimerDonnee"));
    TimerDonnee->setInterval(1000);
    // One tick a second while a result is on the home page. The controller counts, and true means
    // the countdown is over. ResultChanged runs after the stop because it redraws the page and
    // starts the timer again if the controller still wants it.
    connect(TimerDonnee, &QTimer::timeout, this, [this] {
        if (m_controleur->ResultCountdownTick())
            TimerDonnee->stop();
        ResultChanged();
    });
    TimerCaptionAccueil = new QTimer(this);
    TimerCaptionAccueil->setObjectName(QStringLiteral("TimerCaptionAccueil"));
    TimerCaptionAccueil->setInterval(500);
    // The controller keeps the animation's position and returns the next text of the scan prompt,
    // twice a second.
    connect(TimerCaptionAccueil, &QTimer::timeout, this,
            [this] { lblScan->setText(m_controleur->AnimateScanPrompt()); });
    timerClignotant = new QTimer(this);
    timerClignotant->setObjectName(QStringLiteral("timerClignotant"));
    timerClignotant->setInterval(600);
    connect(timerClignotant, &QTimer::timeout, this, &TFrmBorneRepas::BlinkBalance);
    timeSoldeInsuffisant = new QTimer(this);
    timeSoldeInsuffisant->setObjectName(QStringLiteral("timeSoldeInsuffisant"));
    timeSoldeInsuffisant->setInterval(1500);
    timeSoldeInsuffisant->setSingleShot(true);
    connect(timeSoldeInsuffisant, &QTimer::timeout, this, [this] {
        panSoldeInsuffisant->hide();
        panSoldeInsuffisant2->hide();
    });
    // The network watch; its page and band are drawn in Frm_BorneRepasReception.cpp.
    TimerReseau = new QTimer(this);
    TimerReseau->setObjectName(QStringLiteral("TimerReseau"));
    TimerReseau->setInterval(3000);
    connect(TimerReseau, &QTimer::timeout, this, [this] { m_controleur->NetworkTick(); });
    // The watch keeps a function that points at this window, so the destructor has to take it away
    // again.
    m_controleur->Surveillance().OnChange = [this] { NetworkChanged(); };

    // The reader reports in two ways: OnCode gets a code as a whole, OnKey each single key, which
    // lets the pads show digits before the code is complete.
    m_lecteur = std::make_unique<TLecteurCarte>(this, [this](const QString &code) { OnCode(code); });
    m_lecteur->SetOnKey([this](int key) { OnKey(key); });

    // Started detached, so the desktop program goes on living after the kiosk has closed.
    m_lanceur = [](const QString &program, const QStringList &args) {
        return QProcess::startDetached(program, args);
    };
    resize(1280, 800);
}

// The reader goes first because its callbacks use both the window and the controller. The
// controller is still alive in the next steps, where it loses its two ways back to the window;
// after that it can be destroyed without calling into a window that is half gone.
TFrmBorneRepas::~TFrmBorneRepas()
{
    m_lecteur.reset();
    m_commandesJour.reset();
    m_controleur->Surveillance().OnChange = nullptr;
    m_controleur->SetEcran(nullptr);
}

// The caption has two uses: in lower case it is the key in m_pages, and as written it is the
// page's object name, which CurrentPageCaption returns. A page whose caption differs from
// CaptionPageBorne's text by more than case can't be reached by PageChanged.
QWidget *TFrmBorneRepas::AddPage(const QString &caption)
{
    auto *page = new QWidget(Notebook);
    page->setObjectName(caption);
    page->setAccessibleName(caption);
    Notebook->addWidget(page);
    m_pages.insert(caption.toLower(), page);
    return page;
}

TButtonEx *TFrmBorneRepas::Bouton(QWidget *page, const QString &caption, const char *name)
{
    auto *b = new TButtonEx(caption, page);
    b->setObjectName(QLatin1String(name));
    return b;
}

// Makes a white label; callers that need another colour set it afterwards. Position and size are
// left to the caller or to ArrangeControls.
QLabel *TFrmBorneRepas::Texte(QWidget *page, const QString &text, const char *name, int pointSize)
{
    auto *l = new QLabel(text, page);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    BorneCouleurTexte(l, Qt::white);
    return l;
}

// Ignores case. For an unknown caption the current page stays and false is returned.
bool TFrmBorneRepas::SelectPage(const QString &caption)
{
    QWidget *page = m_pages.value(caption.toLower());
    if (!page)
        return false;
    Notebook->setCurrentWidget(page);
    return true;
}

QString TFrmBorneRepas::CurrentPageCaption() const
{
    return Notebook->currentWidget() ? Notebook->currentWidget()->objectName() : QString();
}

QWidget *TFrmBorneRepas::Page(const QString &caption) const
{
    return m_pages.value(caption.toLower());
}

// The home page holds two sets of widgets in the same place: the card with its prompt, and the
// result of the last scan. ResultChanged shows one or the other. The cancel button starts disabled
// and follows CanCancelLastOrder.
void TFrmBorneRepas::BuildHome()
{
    QWidget *page = AddPage(QStringLiteral("Acceuil"));
    lblHorsConnexion = Texte(page, QString(), "lblHorsConnexion", 18);
    BorneCouleurTexte(lblHorsConnexion, QColor(255, 120, 90));
    lblHorsConnexion->hide();
    lblChoixRepas = Texte(page, QStringLiteral("Borne"), "lblChoixRepas", 20);
    lblLibelleRepas = Texte(page, QString(), "lblLibelleRepas", 20);
    imgCarte = Texte(page, QString(), "imgCarte", 12);
    imgCarte->setPixmap(BorneImageCarte());
    lblScan = Texte(page, QStringLiteral("Veuillez scanner votre carte"), "lblScan", 26);
    edMatricule = new QLineEdit(page);
    edMatricule->setObjectName(QStringLiteral("edMatricule"));
    edMatricule->hide();
    cadrePhoto = new TCadrePhoto(page);
    cadrePhoto->setObjectName(QStringLiteral("cadrePhoto"));
    cadrePhoto->hide();
    lblNom = Texte(page, QString(), "lblNom", 22);
    lblPrenom = Texte(page, QString(), "lblPrenom", 22);
    lblClasse = Texte(page, QString(), "lblClasse", 18);
    lblCommande = Texte(page, QString(), "lblCommande", 18);
    lblTitreBalance = Texte(page, QStringLiteral("Balance annuelle"), "lblTitreBalance", 16);
    lblTitreBalance->hide();
    lblBalance = Texte(page, QString(), "lblBalance", 26);
    imgValidation = Texte(page, QStringLiteral("\u2714"), "imgValidation", 60);
    BorneCouleurTexte(imgValidation, QColor(20, 206, 11));
    imgValidation->hide();
    lblAnnuleCommande = Texte(page, QStringLiteral("La commande a été supprimée."), "lblAnnuleCommande", 22);
    lblAnnuleCommande->hide();
    btnParametre = Bouton(page, QStringLiteral("Paramètres"), "btnParametre");
    btnCommandeDuJour = Bouton(page, QStringLiteral("Commande"), "btnCommandeDuJour");
    btnAnnulerCommande = Bouton(page, QStringLiteral("Annuler commande"), "btnAnnulerCommande");
    btnAnnulerCommande->setEnabled(false);
    BuildPhoneButtons(page);

    connect(btnParametre, &TButtonEx::clicked, this, [this] { m_controleur->OpenSettings(); });
    connect(btnAnnulerCommande, &TButtonEx::clicked, this, [this] { m_controleur->GoToCancelOrder(); });
    connect(btnCommandeDuJour, &TButtonEx::clicked, this, &TFrmBorneRepas::btnCommandeDuJourClick);
}

void TFrmBorneRepas::BuildSettings()
{
    QWidget *page = AddPage(QStringLiteral("Parametre"));
    Texte(page, QStringLiteral("Paramètre:"), "lblParametre", 24)->move(50, 25);
    lblVersion = Texte(page, QString(), "lblVersion", 12);
    btnSimple2 = Bouton(page, QStringLiteral("Borne 1 repas"), "btnSimple2");
    btnMultiple2 = Bouton(page, QStringLiteral("Repas au choix"), "btnMultiple2");
    btnParamCommande = Bouton(page, QStringLiteral("Réception des commandes"), "btnParamCommande");
    // The order of this array is the numbering of Settings().Mode: SettingsChanged shows tick i
    // when Mode equals i. A button moved in the array would get the tick of another mode. The
    // buttons stand at x 50, 170 and 290, and the ticks 38 pixels further right, at 88, 208 and
    // 328.
    TButtonEx *modes[3] = {btnSimple2, btnMultiple2, btnParamCommande};
    for (int i = 0; i < 3; ++i) {
        modes[i]->move(50 + i * kBornePas, 100);
        imgMode[i] = Texte(page, QStringLiteral("\u2714"), "imgMode", 24);
        imgMode[i]->setObjectName(QStringLiteral("imgMode%1").arg(i));
        BorneCouleurTexte(imgMode[i], QColor(20, 206, 11));
        imgMode[i]->move(50 + i * kBornePas + 38, 205);
        imgMode[i]->hide();
    }
    btnParamGroupe = Bouton(page, QStringLiteral("Choisir un groupe de produits"), "btnParamGroupe");
    btnParamGroupe->move(50, 260);
    btnAnnulerParamGroupe = Bouton(page, QStringLiteral("Annuler"), "btnAnnulerParamGroupe");
    btnAnnulerParamGroupe->move(50 + kBornePas, 260);
    btnQuitter = Bouton(page, QStringLiteral("Windows"), "btnQuitter");
    btnEteindre = Bouton(page, QStringLiteral("Eteindre"), "btnEteindre");
    btnRetour = Bouton(page, QStringLiteral("Précédent"), "btnRetour");

    connect(btnSimple2, &TButtonEx::clicked, this, [this] { m_controleur->OpenMealTypeSetting(); });
    connect(btnMultiple2, &TButtonEx::clicked, this, [this] { m_controleur->SetModeRepasAuChoix(); });
    connect(btnParamCommande, &TButtonEx::clicked, this, [this] { m_controleur->SetModeReception(); });
    connect(btnParamGroupe, &TButtonEx::clicked, this, [this] { m_controleur->OpenGroupChoice(); });
    connect(btnAnnulerParamGroupe, &TButtonEx::clicked, this, [this] { m_controleur->CancelGroup(); });
    connect(btnQuitter, &TButtonEx::clicked, this, [this] { m_controleur->QuitToDesktop(); });
    // The only button of this page that asks first, since it turns the machine off.
    connect(btnEteindre, &TButtonEx::clicked, this, [this] {
        if (AskConfirmation(QStringLiteral("Confirmez-vous l'extinction de la borne ?")))
            m_controleur->Eteindre();
    });
    connect(btnRetour, &TButtonEx::clicked, this, [this] { m_controleur->LeaveSettings(); });

    // The page starts with an empty panel. Its buttons depend on the controller's list, so
    // RebuildMealButtons creates them when the page is shown; the group page below works the same
    // way with RebuildGroupButtons.
    QWidget *types = AddPage(QStringLiteral("Parametre type repas"));
    Texte(types, QStringLiteral("Sélection d'un repas:"), "lblSelectionTypeRepas", 24)->move(50, 25);
    panTypesRepas = new QWidget(types);
    panTypesRepas->setObjectName(QStringLiteral("panTypesRepas"));
    btnValiderParamTypeRepas = Bouton(types, QStringLiteral("Confirmer"), "btnValiderParamTypeRepas");
    btnAnnulerParamTypeRepas = Bouton(types, QStringLiteral("Annuler"), "btnAnnulerParamTypeRepas");
    connect(btnValiderParamTypeRepas, &TButtonEx::clicked, this, [this] { m_controleur->TakeSingleMeal(); });
    connect(btnAnnulerParamTypeRepas, &TButtonEx::clicked, this, [this] { m_controleur->ResetToHome(); });

    QWidget *groupes = AddPage(QStringLiteral("Affiche groupe"));
    Texte(groupes, QStringLiteral("Sélection d'un groupe:"), "lblSelectionGroupe", 24)->move(50, 25);
    panGroupes = new QWidget(groupes);
    panGroupes->setObjectName(QStringLiteral("panGroupes"));
    btnValiderGroupe = Bouton(groupes, QStringLiteral("Confirmer"), "btnValiderGroupe");
    btnAnnulerGroupe = Bouton(groupes, QStringLiteral("Annuler"), "btnAnnulerGroupe");
    connect(btnValiderGroupe, &TButtonEx::clicked, this, [this] { m_controleur->ConfirmGroup(); });
    connect(btnAnnulerGroupe, &TButtonEx::clicked, this, [this] { m_controleur->ResetToHome(); });
}

// Builds the code pad. The field is read-only because the code belongs to the controller: each
// press changes it there, and SecurityChanged or EchoPad writes the text back, masked by the
// password mode.
void TFrmBorneRepas::BuildSecurity()
{
    QWidget *page = AddPage(QStringLiteral("Sécurité"));
    lblConsigneSecu = Texte(page, QString(), "lblConsigneSecu", 20);
    lblConsigneSecu->setAlignment(Qt::AlignCenter);
    edCodeSecu = new QLineEdit(page);
    edCodeSecu->setObjectName(QStringLiteral("edCodeSecu"));
    edCodeSecu->setEchoMode(QLineEdit::Password);
    edCodeSecu->setReadOnly(true);
    edCodeSecu->setAlignment(Qt::AlignCenter);
    QFont f = edCodeSecu->font();
    f.setPointSize(24);
    edCodeSecu->setFont(f);
    edCodeSecu->resize(340, 50);
    for (int d = 0; d < 10; ++d) {
        btnNumero[d] = Bouton(page, QString::number(d), "btnNumero");
        // Bouton gave all ten the same name; the digit is added so that each can be found by
        // itself. The click handler below captures d by value, since the loop variable is gone
        // when the button is pressed.
        btnNumero[d]->setObjectName(QStringLiteral("btnNumero%1").arg(d));
        connect(btnNumero[d], &TButtonEx::clicked, this, [this, d] { m_controleur->CodeDigit(d); });
    }
    btnNumeroCorrection = Bouton(page, QStringLiteral("Corr."), "btnNumeroCorrection");
    btnNumeroOK = Bouton(page, QStringLiteral("Ok"), "btnNumeroOK");
    connect(btnNumeroCorrection, &TButtonEx::clicked, this, [this] { m_controleur->CodeBackspace(); });
    connect(btnNumeroOK, &TButtonEx::clicked, this, [this] { m_controleur->CheckSecurityCode(); });
}

// Builds the page where meals are chosen: the scrolled grid, the person with the ticket beside it,
// and panels that lie over the page and start hidden. The meal buttons themselves come later, from
// RebuildMealButtons, because they change with the controller's list.
void TFrmBorneRepas::BuildMealChoice()
{
    QWidget *page = AddPage(QStringLiteral("Sélection repas"));
    Texte(page, QStringLiteral("Sélection d'un repas:"), "lblSelectionRepas", 20)->move(16, 20);
    sbRepas = new QScrollArea(page);
    sbRepas->setObjectName(QStringLiteral("sbRepas"));
    sbRepas->setFrameShape(QFrame::NoFrame);
    // Both scroll bars are hidden, and scrolling goes through the up and down buttons.
    // MealButtonsChanged still moves the vertical bar by program, which works while it is hidden.
    sbRepas->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbRepas->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbRepas->setWidgetResizable(false);
    sbRepas->viewport()->setAutoFillBackground(false);
    panBoutonsRepas = new QWidget;
    panBoutonsRepas->setObjectName(QStringLiteral("panBoutonsRepas"));
    sbRepas->setWidget(panBoutonsRepas);
    BtnHautRepas = Bouton(page, QStringLiteral("haut"), "BtnHautRepas");
    BtnBasRepas = Bouton(page, QStringLiteral("bas"), "BtnBasRepas");
    btnCalculette = Bouton(page, QStringLiteral("Mode quantité"), "btnCalculette");
    // With SetAllowUp the button can be released by a second press, so the handler below reads
    // Down() to learn whether quantity mode was switched on or off.
    btnCalculette->SetAllowUp(true);
    connect(BtnHautRepas, &TButtonEx::clicked, this, [this] { m_controleur->ScrollUp(); });
    connect(BtnBasRepas, &TButtonEx::clicked, this, [this] { m_controleur->ScrollDown(); });
    connect(btnCalculette, &TButtonEx::clicked, this,
            [this] { m_controleur->SetQuantityMode(btnCalculette->Down()); });

    cadrePhotoRepas = new TCadrePhoto(page);
    cadrePhotoRepas->setObjectName(QStringLiteral("cadrePhotoRepas"));
    lblNomRepas = Texte(page, QString(), "lblNomRepas", 16);
    lblPrenomRepas = Texte(page, QString(), "lblPrenomRepas", 16);
    lblSoldeRepas = Texte(page, QString(), "lblSoldeRepas", 20);
    memoTicket = new QPlainTextEdit(page);
    memoTicket->setObjectName(QStringLiteral("memoTicket"));
    memoTicket->setReadOnly(true);
    memoTicket->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The ticket refuses the focus, so a touch on it doesn't draw the keyboard input to itself.
    memoTicket->setFocusPolicy(Qt::NoFocus);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    mono.setPointSize(10);
    memoTicket->setFont(mono);

    // Makes one of the two identical warnings. InsufficientBalance shows them together and a
    // single timer hides both.
    auto panneauSolde = [this, page](const char *name) {
        QLabel *l = Texte(page, QStringLiteral("Solde insuffisant !"), name, 24);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, TButtonEx::kCouleur);
        l->setPalette(p);
        l->resize(400, 80);
        l->hide();
        return l;
    };
    panSoldeInsuffisant = panneauSolde("panSoldeInsuffisant");
    panSoldeInsuffisant2 = panneauSolde("panSoldeInsuffisant2");

    panQuantite = new QWidget(page);
    panQuantite->setObjectName(QStringLiteral("panQuantite"));
    panQuantite->setAutoFillBackground(true);
    QPalette pq = panQuantite->palette();
    pq.setColor(QPalette::Window, QColor(0, 50, 110));
    panQuantite->setPalette(pq);
    panQuantite->resize(380, 560);
    Texte(panQuantite, QStringLiteral("Quantité :"), "lblQuantite", 18)->move(20, 10);
    edQuantite = new QLineEdit(panQuantite);
    edQuantite->setObjectName(QStringLiteral("edQuantite"));
    edQuantite->setReadOnly(true);
    edQuantite->setAlignment(Qt::AlignRight);
    edQuantite->setGeometry(20, 45, 340, 40);
    for (int d = 0; d < 10; ++d) {
        btnQuantite[d] = Bouton(panQuantite, QString::number(d), "btnQuantite");
        btnQuantite[d]->setObjectName(QStringLiteral("btnQuantite%1").arg(d));
        // Digits 1 to 9 fill three rows from the top, and 0 takes cell 10, the middle of the
        // fourth row. For 5, pos is 4, column 1 and row 1, so it stands at 140, 220; for 0, column
        // 1 and row 3 give 140, 460. The cells on either side of 0 are left for the correction and
        // validation buttons.
        const int pos = d == 0 ? 10 : d - 1;
        btnQuantite[d]->move(20 + (pos % 3) * kBornePas, 100 + (pos / 3) * kBornePas);
        connect(btnQuantite[d], &TButtonEx::clicked, this, [this, d] { m_controleur->QuantityDigit(d); });
    }
    btnQuantiteCorrection = Bouton(panQuantite, QStringLiteral("Corr."), "btnQuantiteCorrection");
    btnQuantiteCorrection->move(20, 100 + 3 * kBornePas);
    btnQuantiteOk = Bouton(panQuantite, QStringLiteral("Valider"), "btnQuantiteOk");
    btnQuantiteOk->move(20 + 2 * kBornePas, 100 + 3 * kBornePas);
    btnQuantiteAnnuler = Bouton(panQuantite, QStringLiteral("Annuler"), "btnQuantiteAnnuler");
    btnQuantiteAnnuler->resize(340, 40);
    btnQuantiteAnnuler->move(20, 100 + 4 * kBornePas - 10);
    connect(btnQuantiteCorrection, &TButtonEx::clicked, this, [this] { m_controleur->QuantityBackspace(); });
    connect(btnQuantiteOk, &TButtonEx::clicked, this, [this] { m_controleur->ApplyQuantity(); });
    connect(btnQuantiteAnnuler, &TButtonEx::clicked, this, [this] { m_controleur->CancelQuantity(); });
    panQuantite->hide();

    panAnnulationTicket = new QWidget(page);
    panAnnulationTicket->setObjectName(QStringLiteral("panAnnulationTicket"));
    panAnnulationTicket->setAutoFillBackground(true);
    panAnnulationTicket->setPalette(pq);
    panAnnulationTicket->resize(420, 200);
    Texte(panAnnulationTicket, QStringLiteral("Que souhaitez-vous annuler ?"), "lblAnnulationTicket", 18)
        ->move(20, 10);
    ButtonEx1 = Bouton(panAnnulationTicket, QStringLiteral("Toute la commande"), "ButtonEx1");
    ButtonEx1->move(20, 60);
    ButtonEx2 = Bouton(panAnnulationTicket, QStringLiteral("Le dernier produit pointé"), "ButtonEx2");
    ButtonEx2->move(160, 60);
    ButtonEx5 = Bouton(panAnnulationTicket, QStringLiteral("Oups .. Trompé de bouton !"), "ButtonEx5");
    ButtonEx5->move(300, 60);
    panAnnulationTicket->hide();
    connect(ButtonEx1, &TButtonEx::clicked, this, [this] {
        panAnnulationTicket->hide();
        // At the counter the whole order is the reception itself.
        if (m_controleur->Page() == TPageBorne::MultiReception)
            m_controleur->CancelReception();
        else
            m_controleur->CancelMealChoice();
    });
    // The panel is hidden before the controller acts, so it isn't left over the ticket that has
    // just changed.
    connect(ButtonEx2, &TButtonEx::clicked, this, [this] {
        panAnnulationTicket->hide();
        m_controleur->RemoveLastProduct();
    });
    connect(ButtonEx5, &TButtonEx::clicked, this, [this] { panAnnulationTicket->hide(); });

    btnValiderChoixRepas = Bouton(page, QStringLiteral("valider"), "btnValiderChoixRepas");
    btnPrecedentChoixRepas = Bouton(page, QStringLiteral("Précédent"), "btnPrecedentChoixRepas");
    btnPrecedentChoixRepas->hide();
    btnAnnulerChoixRepas = Bouton(page, QStringLiteral("Annuler"), "btnAnnulerChoixRepas");
    connect(btnValiderChoixRepas, &TButtonEx::clicked, this, [this] { m_controleur->ValidateOrder(); });
    // With products on the ticket, the panel asks what to cancel and its buttons do the rest.
    // Otherwise there is nothing to choose between, and the meal choice is cancelled at once.
    connect(btnAnnulerChoixRepas, &TButtonEx::clicked, this, [this] {
        if (!OfferTicketCancel())
            m_controleur->CancelMealChoice();
    });
}

// Returns true when the panel is shown, which tells the caller to do nothing more. Outside
// multiple-meal mode, or with an empty ticket, it returns false and the caller cancels by itself.
bool TFrmBorneRepas::OfferTicketCancel()
{
    if (!m_controleur->Settings().PushButtonMultiRepas || m_controleur->TicketItems().isEmpty())
        return false;
    // One panel for both pages that take products: it follows the page shown,
    // whose size is the notebook's, so it stays centred.
    if (QWidget *page = Notebook->currentWidget(); panAnnulationTicket->parentWidget() != page)
        panAnnulationTicket->setParent(page);
    // Needed even if the panel was visible before: Qt hides a widget when its parent changes.
    panAnnulationTicket->show();
    panAnnulationTicket->raise();
    return true;
}

void TFrmBorneRepas::BuildCancelOrder()
{
    QWidget *page = AddPage(QStringLiteral("Annulation commande"));
    Texte(page, QStringLiteral("Annulation de la commande précédente"), "lblTitreAnnulation", 24)->move(50, 25);
    cadrePhotoAnnulation = new TCadrePhoto(page);
    cadrePhotoAnnulation->setObjectName(QStringLiteral("cadrePhotoAnnulation"));
    lblPersonneAnnulation = Texte(page, QString(), "lblPersonneAnnulation", 20);
    // No member points at this label. ArrangeControls finds it by its object name, so the two must
    // stay the same.
    Texte(page, QStringLiteral("Supprimer la commande ?"), "lblSupprimerCommande", 22)->setObjectName(
        QStringLiteral("lblSupprimerCommande"));
    btnValiderSuppresion = Bouton(page, QStringLiteral("valider"), "btnValiderSuppresion");
    btnAnnuleSuppresion = Bouton(page, QStringLiteral("Annuler"), "btnAnnuleSuppresion");
    connect(btnValiderSuppresion, &TButtonEx::clicked, this, [this] { m_controleur->CancelLastOrder(); });
    connect(btnAnnuleSuppresion, &TButtonEx::clicked, this, [this] { m_controleur->ResetToHome(); });
}

// PersonChanged fills both labels, the second with the controller's message in red or white. The
// button only leads back to the home page.
void TFrmBorneRepas::BuildAlreadyTaken()
{
    QWidget *page = AddPage(QStringLiteral("Repas pris"));
    lblPersonneDejaPris = Texte(page, QString(), "lblPersonneDejaPris", 22);
    lblPersonneDejaPris->setAlignment(Qt::AlignCenter);
    lblDejaCommande = Texte(page, QString(), "lblDejaCommande", 26);
    lblDejaCommande->setAlignment(Qt::AlignCenter);
    btnValideDejaCommander = Bouton(page, QStringLiteral("OK"), "btnValideDejaCommander");
    connect(btnValideDejaCommander, &TButtonEx::clicked, this, [this] { m_controleur->ResetToHome(); });
}

// Places the fixed controls of the pages from the notebook's size, and can run as often as needed
// since it computes each position afresh. The buttons of the meal and group grids are not placed
// here; the methods that create them do that.
void TFrmBorneRepas::ArrangeControls()
{
    Notebook->setGeometry(rect());
    lblMessage->setGeometry(40, 4, width() - 80, 56);
    const int w = Notebook->width();
    const int h = Notebook->height();
    // Centres a control by its own size, with an optional shift down. At 1280 by 800, the 400 by
    // 80 warning moved by -60 lands at 440, 300 and the one moved by 60 at 440, 420, which leaves
    // 40 pixels between them.
    auto centre = [w, h](QWidget *c, int dy = 0) { c->move((w - c->width()) / 2, (h - c->height()) / 2 + dy); };

    // Home.
    lblHorsConnexion->setGeometry(50, 20, w - 300, 30);
    lblChoixRepas->setGeometry(50, 60, 120, 34);
    lblLibelleRepas->setGeometry(170, 60, w - 400, 34);
    imgCarte->setGeometry((w - 120) / 2, h / 2 - 210, 120, 90);
    imgCarte->setAlignment(Qt::AlignCenter);
    lblScan->setGeometry(0, h / 2 - 110, w, 50);
    lblScan->setAlignment(Qt::AlignCenter);
    cadrePhoto->move(w / 2 - 260, h / 2 - 200);
    for (QLabel *l : {lblNom, lblPrenom, lblClasse, lblCommande})
        l->resize(w / 2, 36);
    lblNom->move(w / 2 - 120, h / 2 - 200);
    lblPrenom->move(w / 2 - 120, h / 2 - 160);
    lblClasse->move(w / 2 - 120, h / 2 - 120);
    lblCommande->move(w / 2 - 120, h / 2 - 80);
    lblTitreBalance->setGeometry(w / 2 - 120, h / 2 - 30, 300, 30);
    lblBalance->setGeometry(w / 2 - 120, h / 2, 400, 44);
    imgValidation->setGeometry(w / 2 - 250, h / 2 - 10, 100, 90);
    lblAnnuleCommande->setGeometry(0, h / 2 - 30, w, 50);
    lblAnnuleCommande->setAlignment(Qt::AlignCenter);
    btnParametre->move(50, h - 120);
    btnCommandeDuJour->move(50, h - 240);
    btnAnnulerCommande->move(w - 120, h - 120);
    ArrangePhoneButtons(w, h);

    // Settings.
    lblVersion->setGeometry(w - 210, 25, 200, 24);
    btnRetour->move(50, h - 120);
    btnEteindre->move(w - 120, h - 120);
    btnQuitter->move(w - 240, h - 120);
    panTypesRepas->setGeometry(0, 100, w, h - 240);
    btnValiderParamTypeRepas->move(w - 240, h - 120);
    btnAnnulerParamTypeRepas->move(w - 120, h - 120);
    panGroupes->setGeometry(0, 100, w, h - 240);
    btnValiderGroupe->move(w - 240, h - 120);
    btnAnnulerGroupe->move(w - 120, h - 120);

    // Code pad.
    const int padLeft = (w - 3 * kBornePas) / 2;
    // At 1280 by 800, padLeft is 460 and padTop 140. Digit 5 then gives column 1 and row 1, so it
    // goes to 580, 260, and 0 goes under 8 at 580, 500.
    const int padTop = (h - 5 * kBornePas) / 2 + 40;
    lblConsigneSecu->setGeometry(0, padTop - 110, w, 40);
    edCodeSecu->move(padLeft + 10, padTop - 60);
    for (int d = 1; d < 10; ++d)
        btnNumero[d]->move(padLeft + ((d - 1) % 3) * kBornePas, padTop + ((d - 1) / 3) * kBornePas);
    btnNumeroCorrection->move(padLeft, padTop + 3 * kBornePas);
    btnNumero[0]->move(padLeft + kBornePas, padTop + 3 * kBornePas);
    btnNumeroOK->move(padLeft + 2 * kBornePas, padTop + 3 * kBornePas);

    // Meal choice.
    sbRepas->setGeometry(16, 60, w - 370, h - 180);
    // Follows the real edge of the scroll box, so the buttons beside it move with its width. At a
    // window width of 1280 the box is 910 wide, its right edge is 925 and the buttons start at
    // 945.
    const int droite = sbRepas->geometry().right() + 20;
    BtnHautRepas->move(droite, 60);
    BtnBasRepas->move(droite, 180);
    // Sits below the two scroll buttons, or takes the place of the first when they are hidden.
    // MealButtonsChanged applies the same two heights, so a change here must be made there too.
    btnCalculette->move(droite, m_controleur->ScrollButtonsVisible() ? 300 : 60);
    cadrePhotoRepas->move(w - 196, 60);
    lblNomRepas->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 5, 220, 26);
    lblPrenomRepas->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 31, 220, 26);
    lblSoldeRepas->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 60, 220, 30);
    for (QLabel *l : {lblNomRepas, lblPrenomRepas, lblSoldeRepas})
        l->setAlignment(Qt::AlignHCenter);
    // The ticket takes the height left under the photo and above the bottom buttons, but at least
    // 80, so a low window can't give it a negative height.
    memoTicket->setGeometry(w - 225, 60 + TCadrePhoto::kHauteur + 100, 215,
                            std::max(80, h - 60 - TCadrePhoto::kHauteur - 100 - 140));
    centre(panSoldeInsuffisant, -60);
    centre(panSoldeInsuffisant2, 60);
    centre(panQuantite);
    centre(panAnnulationTicket);
    btnPrecedentChoixRepas->move(50, h - 120);
    btnValiderChoixRepas->move(w - 240, h - 120);
    btnAnnulerChoixRepas->move(w - 120, h - 120);

    // Last order and already taken.
    cadrePhotoAnnulation->move(w / 2 - 200, h / 2 - 150);
    lblPersonneAnnulation->setGeometry(w / 2 - 60, h / 2 - 150, w / 2, 40);
    if (auto *q = Page(QStringLiteral("Annulation commande"))->findChild<QLabel *>(QStringLiteral("lblSupprimerCommande")))
        q->setGeometry(w / 2 - 60, h / 2 - 60, w / 2, 40);
    btnValiderSuppresion->move(w - 240, h - 120);
    btnAnnuleSuppresion->move(w - 120, h - 120);
    lblPersonneDejaPris->setGeometry(0, h / 2 - 120, w, 40);
    lblDejaCommande->setGeometry(0, h / 2 - 40, w, 50);
    btnValideDejaCommander->move((w - kBorneCote) / 2, h / 2 + 60);

    ArrangeSearch();
    ArrangeReception();
    ArrangeCounterSale(w, h);
}

// The fixed controls go first, then the orders page, then the settings display.
void TFrmBorneRepas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    ArrangeControls();
    ArrangeOrders();
    SettingsChanged();
}

// Returns false, with the controller's reason shown, when the controller can't start; no timer
// runs in that case. On success the widgets are filled before the timers start, so the first ticks
// find a complete display.
bool TFrmBorneRepas::StartKiosk(bool offline, const std::function<void(const QString &)> &progress)
{
    if (!m_controleur->Start(offline, progress)) {
        ShowError(m_controleur->StartMessage());
        return false;
    }
    RefreshAll();
    TimerCaptionAccueil->start();
    timerClignotant->start();
    TimerReseau->start();
    return true;
}

// Copies the whole state once, at the start. PageChanged comes last because it selects the page
// and fills what belongs to it.
void TFrmBorneRepas::RefreshAll()
{
    ArrangeControls();
    StatusChanged();
    SettingsChanged();
    ResultChanged();
    SecurityChanged();
    PageChanged(m_controleur->Page());
}

void TFrmBorneRepas::closeEvent(QCloseEvent *event)
{
    // A closed window still exists, and its timers would go on calling the controller, so each of
    // them is stopped here.
    TimerDonnee->stop();
    TimerCaptionAccueil->stop();
    timerClignotant->stop();
    timeSoldeInsuffisant->stop();
    TimerReseau->stop();
    QWidget::closeEvent(event);
}

// ---- Keys and codes.

void TFrmBorneRepas::OnKey(int key)
{
    // Return and Enter are not passed on as keys, since what they complete is handled in OnCode.
    // The pad is redrawn for every key, these two included.
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        m_controleur->HandleScanKey(key, QString());
    EchoPad();
}

// Shows the digits the controller has accepted, followed by those still waiting in the reader.
// With 12 accepted and 3 just typed, the field reads 123 although the controller still holds 12.
// On pages without a pad nothing happens.
void TFrmBorneRepas::EchoPad()
{
    const QString tape = m_lecteur->Buffer();
    if (m_controleur->Page() == TPageBorne::Securite)
        edCodeSecu->setText(m_controleur->CodeText() + tape);
    else if (m_controleur->QuantityPadVisible())
        edQuantite->setText(m_controleur->QuantityText() + tape);
}

// Decides what a complete code means from what is on screen: a quantity if the quantity pad is
// open, a security code or a badge on the security page, and a scan elsewhere. The pad is tested
// first because it lies over its page and takes the input while it is open.
void TFrmBorneRepas::OnCode(const QString &code)
{
    const bool chiffres = !code.isEmpty() && std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
    if (m_controleur->QuantityPadVisible()) {
        // Enter in the quantity field applies it, as the pad's "Valider".
        if (!code.isEmpty() && !chiffres) {
            // The code is refused as a whole and the pad stays open. EchoPad then writes the field
            // again, so the refused characters don't stay in it.
            MessageShown(QStringLiteral("La quantité ne peut contenir que des chiffres."));
            EchoPad();
            return;
        }
        // Each digit takes the same path as a press on the pad. For 12 the controller gets 1, then
        // 2, then the validation. With an empty code the loop does nothing and Enter applies the
        // digits already pressed.
        for (QChar c : code)
            m_controleur->QuantityDigit(c.digitValue());
        m_controleur->ApplyQuantity();
        return;
    }
    if (m_controleur->Page() == TPageBorne::Securite) {
        // The pad's digits typed on a keyboard, or a technician's badge.
        const bool saisieCode = m_controleur->EtatSecurite() != TEtatSecurite::Deverrouillage;
        // Up to eight digits are first tried as the kiosk's code; a longer code or one with other
        // characters goes straight to HandleScan. So 1234 is tried as a code and, if refused while
        // unlocking, read as a badge, whereas a ten-digit number is only read as a badge.
        if (code.isEmpty() || (chiffres && code.size() <= 8)) {
            const QString avant = m_controleur->CodeText();
            for (QChar c : code)
                m_controleur->CodeDigit(c.digitValue());
            // The attempt ends here if the code was accepted, if a new code is being chosen or
            // confirmed, or if only Enter came. A refused new code must not be tried as a badge.
            if (m_controleur->CheckSecurityCode() || saisieCode || code.isEmpty())
                return;
            // Takes the badge's digits out of the code field before they are scanned. If 12 was
            // pressed and 345 read, a field still at 12345 goes back to 12. A text that is already
            // no longer than before is left alone.
            while (m_controleur->CodeText().size() > avant.size())
                m_controleur->CodeBackspace();
        }
        m_controleur->HandleScan(code);
        return;
    }
    m_controleur->HandleScan(code);
}

// ---- What the controller says.

void TFrmBorneRepas::PageChanged(TPageBorne page)
{
    // Shows the page, then refreshes what it displays, because its widgets may date from an
    // earlier visit. The ticket's cancel panel is closed first: its question belonged to the page
    // just left.
    SelectPage(CaptionPageBorne(page));
    panAnnulationTicket->hide();
    switch (page) {
    // These two pages show the same list of meals with different parents and row lengths, so
    // MealButtonsChanged may have to build the buttons again when going from one to the other.
    case TPageBorne::SelectionRepas:
    case TPageBorne::ParametreTypeRepas:
        MealButtonsChanged();
        TicketChanged();
        QuantityPadChanged();
        PersonChanged();
        break;
    case TPageBorne::AfficheGroupe:
        RebuildGroupButtons();
        break;
    case TPageBorne::AnnulationCommande:
    case TPageBorne::RepasPris:
        PersonChanged();
        break;
    case TPageBorne::Securite:
        SecurityChanged();
        break;
    case TPageBorne::Parametre:
    case TPageBorne::Accueil:
        SettingsChanged();
        ResultChanged();
        break;
    case TPageBorne::Recherche:
    case TPageBorne::RechercheEnseignement:
    case TPageBorne::RechercheAnnee:
    case TPageBorne::RechercheClasse:
    case TPageBorne::RechercheEleve:
    case TPageBorne::RechercheTypePersonnel:
    case TPageBorne::RecherchePersonnel:
        SearchChanged();
        break;
    case TPageBorne::InfoCommande:
    case TPageBorne::MultiReception:
        ReceptionChanged();
        break;
    case TPageBorne::ScanIdentifiant:
        CounterSaleChanged();
        break;
    }
    // A lost server covers the home page again, or lets the new page show.
    NetworkChanged();
}

void TFrmBorneRepas::StatusChanged()
{
    const QString status = m_controleur->StatusLine();
    lblHorsConnexion->setText(status);
    lblHorsConnexion->setVisible(!status.isEmpty());
}

// An empty text hides the band. The raise keeps it above whatever was brought to the front since.
void TFrmBorneRepas::MessageShown(const QString &text)
{
    lblMessage->setText(text);
    lblMessage->setVisible(!text.isEmpty());
    lblMessage->raise();
}

// Gives the frame a picture of the exact size it draws. A null photo clears the frame, otherwise
// the previous person's face would stay beside the next name.
void TFrmBorneRepas::ShowPhoto(TCadrePhoto *cadre, const QImage &photo)
{
    if (photo.isNull()) {
        cadre->AssignBitmap(QImage());
        return;
    }
    QImage cible(TCadrePhoto::kLargeurImage, TCadrePhoto::kHauteurImage, QImage::Format_RGB32);
    StretchBitmap(photo, cible, true);
    cadre->AssignBitmap(cible);
}

void TFrmBorneRepas::ResultChanged()
{
    const TResultatAccueil &r = m_controleur->ResultatAccueil();
    // The home page has three states: a result, a cancelled order or the scan prompt. A cancelled
    // order hides the person even when Visible is set, and the prompt returns only when neither of
    // the others applies.
    const bool resultat = r.Visible && !r.Annulee;
    lblNom->setText(r.Nom);
    lblPrenom->setText(r.Prenom);
    lblClasse->setText(r.Classe);
    lblCommande->setText(r.Commande);
    lblBalance->setText(r.Solde);
    for (QWidget *w : {static_cast<QWidget *>(lblNom), static_cast<QWidget *>(lblPrenom),
                       static_cast<QWidget *>(lblClasse), static_cast<QWidget *>(lblCommande),
                       static_cast<QWidget *>(lblBalance), static_cast<QWidget *>(lblTitreBalance)})
        w->setVisible(resultat);
    ShowPhoto(cadrePhoto, r.Photo);
    cadrePhoto->setVisible(resultat && !r.Photo.isNull());
    imgValidation->setVisible(resultat);
    lblAnnuleCommande->setVisible(r.Annulee);
    lblScan->setVisible(!resultat && !r.Annulee);
    imgCarte->setVisible(!resultat && !r.Annulee);
    btnAnnulerCommande->setEnabled(m_controleur->CanCancelLastOrder());
    CounterSaleChanged();
    // Started only if it isn't running yet. This method also runs from the timer's own tick and on
    // other changes, and starting again each time would push the next tick back.
    if (m_controleur->ResultTimerActive()) {
        if (!TimerDonnee->isActive())
            TimerDonnee->start();
    } else {
        TimerDonnee->stop();
    }
}

// Fills the person on the meal choice, cancellation and already-taken pages together, so whichever
// of them comes next agrees with the controller. An empty balance stays empty and doesn't become a
// lone currency word.
void TFrmBorneRepas::PersonChanged()
{
    const TPersonneAffichee &p = m_controleur->PersonneAffichee();
    lblNomRepas->setText(p.Nom);
    lblPrenomRepas->setText(p.Prenom);
    lblSoldeRepas->setText(p.Solde.isEmpty() ? QString() : p.Solde + QStringLiteral(" Euros"));
    ShowPhoto(cadrePhotoRepas, p.Photo);
    cadrePhotoRepas->SetCaption(p.Nom);
    cadrePhotoRepas->SetCaption2(p.Prenom);
    ShowPhoto(cadrePhotoAnnulation, p.Photo);
    cadrePhotoAnnulation->SetCaption(p.Nom);
    cadrePhotoAnnulation->SetCaption2(p.Prenom);
    // The trim removes the space that would be left over when one of the two names is missing.
    const QString personne = QString(p.Nom + QLatin1Char(' ') + p.Prenom).trimmed();
    lblPersonneAnnulation->setText(personne);
    lblPersonneDejaPris->setText(personne);
    lblDejaCommande->setText(p.Message);
    BorneCouleurTexte(lblDejaCommande, p.MessageRouge ? Qt::red : Qt::white);
}

// Deletes the meal buttons and makes new ones under the panel of the current page. It keeps the
// types and the page they were made for in m_typesAffiches and m_boutonsSurTypeRepas, which
// MealButtonsChanged compares to know whether this has to be done again.
void TFrmBorneRepas::RebuildMealButtons()
{
    qDeleteAll(m_boutonsRepas);
    m_boutonsRepas.clear();
    m_typesAffiches.clear();
    m_boutonsSurTypeRepas = m_controleur->Page() == TPageBorne::ParametreTypeRepas;
    QWidget *parent = m_boutonsSurTypeRepas ? panTypesRepas : panBoutonsRepas;
    // Five to a row in the scroll box, six on the settings page.
    const int parRang = m_boutonsSurTypeRepas ? 6 : 5;
    const QList<TBoutonRepas> &boutons = m_controleur->MealButtons();
    const QList<TInfoBoutonRepas> &infos = m_controleur->MealButtonInfos();
    const QString dossier = m_folder.isEmpty() ? QString() : m_folder + QLatin1Char('/');
    for (int i = 0; i < boutons.size(); ++i) {
        const TBoutonRepas &b = boutons[i];
        // The texts come in a second list matched by position. If it is shorter, the button gets
        // default information and still works, since its type comes from the first list.
        const TInfoBoutonRepas info = i < infos.size() ? infos[i] : TInfoBoutonRepas{};
        auto *bouton = new TButtonEx(info.Libelle, parent);
        bouton->setObjectName(QStringLiteral("btnRepas%1").arg(b.TypeId));
        bouton->Tag = b.TypeId;
        bouton->SetAllowUp(true);
        // Fills row by row. Button 7 stands at 290, 120 with five to a row, and at 170, 120 with
        // six.
        bouton->move(50 + (i % parRang) * kBornePas, (i / parRang) * kBornePas);
        QPixmap image;
        // The picture is optional: without a folder, or when the file can't be loaded, the button
        // keeps only its text. A family of 3 looks for Repas3.png.
        if (!dossier.isEmpty() && image.load(dossier + QStringLiteral("Repas%1.png").arg(info.TypeFamille))) {
            bouton->SetPicture(image);
            bouton->SetShowImage(true);
        }
        // Copied because b refers to an entry of the controller's list, which may have changed by
        // the time of the click. DoubleClicked makes the same call, so the second of two quick
        // taps also counts as a press.
        const int typeId = b.TypeId;
        connect(bouton, &TButtonEx::clicked, this, [this, typeId] { m_controleur->MealButtonClick(typeId); });
        connect(bouton, &TButtonEx::DoubleClicked, this,
                [this, typeId] { m_controleur->MealButtonClick(typeId); });
        // A child added to a parent that is already visible stays hidden until it is shown.
        bouton->show();
        m_boutonsRepas.append(bouton);
        m_typesAffiches.append(b.TypeId);
    }
    // Rounds up to whole rows: 12 buttons at five to a row make 3. The extra 600 lets the last
    // page scroll to its full offset. With 30 buttons, 6 rows take 720; in a box 620 high the bar
    // would stop at 100 without the extra height, but with it reaches 700, enough for the second
    // page's 600.
    const int rangs = (int(boutons.size()) + parRang - 1) / parRang;
    if (!m_boutonsSurTypeRepas)
        panBoutonsRepas->resize(sbRepas->width(), std::max(sbRepas->height(), rangs * kBornePas + 600));
}

void TFrmBorneRepas::MealButtonsChanged()
{
    const QList<TBoutonRepas> &boutons = m_controleur->MealButtons();
    QList<int> types;
    for (const TBoutonRepas &b : boutons)
        types.append(b.TypeId);
    const bool surTypeRepas = m_controleur->Page() == TPageBorne::ParametreTypeRepas;
    // The buttons are made again only when the types or the page differ. In the usual case they
    // are kept and just updated, which also means that a press that changes only states doesn't
    // delete the button being pressed.
    if (types != m_typesAffiches || surTypeRepas != m_boutonsSurTypeRepas)
        RebuildMealButtons();
    for (int i = 0; i < boutons.size() && i < m_boutonsRepas.size(); ++i) {
        // Signals are blocked while the state is copied, so a button set down by program can't be
        // taken for a press and sent back to the controller. The quantity button below gets the
        // same care.
        QSignalBlocker bloque(m_boutonsRepas[i]);
        m_boutonsRepas[i]->SetDown(boutons[i].Down);
        m_boutonsRepas[i]->SetActif(boutons[i].Actif);
        m_boutonsRepas[i]->setEnabled(boutons[i].Enabled);
    }
    const bool defile = m_controleur->ScrollButtonsVisible();
    BtnHautRepas->setVisible(defile);
    BtnBasRepas->setVisible(defile);
    BtnHautRepas->setEnabled(m_controleur->CanScrollUp());
    BtnHautRepas->SetActif(m_controleur->CanScrollUp());
    BtnBasRepas->setEnabled(m_controleur->CanScrollDown());
    BtnBasRepas->SetActif(m_controleur->CanScrollDown());
    btnCalculette->move(BtnHautRepas->x(), defile ? 300 : 60);
    btnCalculette->setVisible(m_controleur->Settings().PushButtonMultiRepas);
    {
        QSignalBlocker bloque(btnCalculette);
        btnCalculette->SetDown(m_controleur->QuantityMode());
    }
    // One scroll page is 600 pixels, five rows of 120, so the offset always falls on the start of
    // a row.
    sbRepas->verticalScrollBar()->setValue(m_controleur->MealScrollPage() * 600);
    btnValiderChoixRepas->setEnabled(m_controleur->ValidateEnabled());
    btnValiderChoixRepas->SetActif(m_controleur->ValidateEnabled());
    btnPrecedentChoixRepas->setVisible(m_controleur->ViaSearch());
    // The reception page shows these products too and has to follow each change of their state.
    if (m_controleur->Page() == TPageBorne::MultiReception)
        ReceptionProductsChanged();
}

// Writes the same lines to the tickets of the meal page and the reception page. In multiple-meal
// mode the ticket stays visible even when empty; otherwise it appears with its first line. The
// validation button is refreshed too, as the ticket's content may decide whether it can be
// pressed.
void TFrmBorneRepas::TicketChanged()
{
    memoTicket->setPlainText(m_controleur->TicketLines().join(QLatin1Char('\n')));
    memoTicketReception->setPlainText(memoTicket->toPlainText());
    memoTicket->setVisible(m_controleur->Settings().PushButtonMultiRepas ||
                           !m_controleur->TicketLines().isEmpty());
    btnValiderChoixRepas->setEnabled(m_controleur->ValidateEnabled());
    btnValiderChoixRepas->SetActif(m_controleur->ValidateEnabled());
}

void TFrmBorneRepas::QuantityPadChanged()
{
    panQuantite->setVisible(m_controleur->QuantityPadVisible());
    panQuantite->raise();
    edQuantite->setText(m_controleur->QuantityText());
}

// The timer is single-shot, and starting it again restarts its 1.5 seconds. A second refusal while
// the warnings are up therefore keeps them on screen longer.
void TFrmBorneRepas::InsufficientBalance()
{
    panSoldeInsuffisant->show();
    panSoldeInsuffisant2->show();
    panSoldeInsuffisant->raise();
    panSoldeInsuffisant2->raise();
    timeSoldeInsuffisant->start();
}

// The instruction follows the step: unlocking, choosing a code, then typing it again. The field
// gets only the digits the controller holds; those still in the reader are added by EchoPad.
void TFrmBorneRepas::SecurityChanged()
{
    switch (m_controleur->EtatSecurite()) {
    case TEtatSecurite::Deverrouillage:
        lblConsigneSecu->setText(QStringLiteral("Tapez le code de la borne."));
        break;
    case TEtatSecurite::NouveauCode:
        lblConsigneSecu->setText(QStringLiteral("Choisissez un code de 1 à 8 chiffres."));
        break;
    case TEtatSecurite::Confirmation:
        lblConsigneSecu->setText(QStringLiteral("Tapez le code une seconde fois."));
        break;
    }
    edCodeSecu->setText(m_controleur->CodeText());
}

// Makes one button for each group, six to a row, from the controller's list. The old buttons are
// deleted first, so this must not be called from a group button's own click.
void TFrmBorneRepas::RebuildGroupButtons()
{
    qDeleteAll(m_boutonsGroupe);
    m_boutonsGroupe.clear();
    const auto &groupes = m_controleur->GroupButtons();
    for (int i = 0; i < groupes.size(); ++i) {
        auto *bouton = new TButtonEx(groupes[i].Libelle, panGroupes);
        bouton->setObjectName(QStringLiteral("btnGroupe%1").arg(groupes[i].Id));
        bouton->Tag = groupes[i].Id;
        bouton->SetAllowUp(true);
        bouton->SetDown(groupes[i].Down);
        // This entry has the same colour pressed or not, so it stands apart from the real groups
        // in both states.
        if (groupes[i].Id == 99999) {
            bouton->SetCouleur(kBorneAucunGroupe);
            bouton->SetCouleurDown(kBorneAucunGroupe);
        }
        bouton->move(50 + (i % 6) * kBornePas, (i / 6) * kBornePas);
        const int id = groupes[i].Id;
        // The controller decides which groups are down after the press, and the states are copied
        // onto the existing buttons. Building them again here would delete the button whose click
        // is being handled.
        connect(bouton, &TButtonEx::clicked, this, [this, id] {
            m_controleur->GroupButtonClick(id);
            const auto &etat = m_controleur->GroupButtons();
            for (int j = 0; j < etat.size() && j < m_boutonsGroupe.size(); ++j) {
                QSignalBlocker bloque(m_boutonsGroupe[j]);
                m_boutonsGroupe[j]->SetDown(etat[j].Down);
            }
        });
        bouton->show();
        m_boutonsGroupe.append(bouton);
    }
}

// Copies the settings to the settings page and the home page. It runs after each resize as well,
// so it must only display and never change a setting.
void TFrmBorneRepas::SettingsChanged()
{
    if (!m_controleur)
        return;
    const KioskSettings &s = m_controleur->Settings();
    for (int i = 0; i < 3; ++i)
        imgMode[i]->setVisible(s.Mode == i);
    lblVersion->setText(m_controleur->VersionLabel());
    const bool groupes = m_controleur->HasProductGroups();
    btnParamGroupe->setVisible(groupes);
    btnAnnulerParamGroupe->setVisible(groupes);
    btnParamGroupe->SetCouleur(s.GroupeID > 0 ? kBorneGroupeChoisi : kBorneSansGroupe);
    // Reception mode needs the orders button, so it shows there whatever the setting says.
    btnCommandeDuJour->setVisible(s.AfficheBoutonCommandeDuJour || s.Mode == 2);
    btnAnnulerCommande->setEnabled(m_controleur->CanCancelLastOrder());
    // Mode 0 names its single meal and mode 1 its product group. Reception, mode 2, has no label,
    // and the empty text hides both the label and its title.
    QString libelle;
    if (s.Mode == 0)
        libelle = s.LibelleRepas;
    else if (s.Mode == 1)
        libelle = m_controleur->ProductGroupLabel();
    lblLibelleRepas->setText(libelle);
    lblLibelleRepas->setVisible(!libelle.isEmpty());
    lblChoixRepas->setVisible(!libelle.isEmpty());
    if (m_controleur->Page() == TPageBorne::AfficheGroupe)
        RebuildGroupButtons();
    PhoneButtonsChanged();
}

// Starts the desktop command if there is one, then closes the window in either case. A command
// that can't be started is only written to the trace, so it doesn't keep the kiosk open.
void TFrmBorneRepas::QuitRequested()
{
    if (!m_commandeBureau.trimmed().isEmpty()) {
        // Splits the line into words and respects quotes, so a program path with spaces has to be
        // quoted. The first word is the program and the rest are its arguments.
        QStringList args = QProcess::splitCommand(m_commandeBureau);
        const QString program = args.takeFirst();
        if (!m_lanceur(program, args))
            WriteTraceLog(QStringLiteral("Borne : la commande « ") + m_commandeBureau +
                          QStringLiteral(" » n'a pas pu être lancée."));
    }
    close();
}

// Reads the balance back from the label's text, so the text must stay in a form LitSoldeAffiche
// understands.
void TFrmBorneRepas::BlinkBalance()
{
    Currency solde;
    // With no balance shown, or one that can't be read, the colour goes back to white. Otherwise
    // the label could keep the red or the background colour of its last blink for the next person.
    if (!lblBalance->isVisible() || !LitSoldeAffiche(lblBalance->text(), solde)) {
        BorneCouleurTexte(lblBalance, Qt::white);
        return;
    }
    m_clignotant = !m_clignotant;
    // A normal balance stays white. On alert the text alternates with the page's background colour
    // and so seems to vanish at every other tick; when low it changes between red and white and
    // remains readable.
    switch (NiveauSolde(solde, Currency::FromDouble(GlobalParams.REPA_LIMIT),
                        Currency::FromDouble(GlobalParams.REPA_ALERT))) {
    case TNiveauSolde::Normal:
        BorneCouleurTexte(lblBalance, Qt::white);
        break;
    case TNiveauSolde::Alerte:
        BorneCouleurTexte(lblBalance, m_clignotant ? Qt::white : kBorneFond);
        break;
    case TNiveauSolde::Bas:
        BorneCouleurTexte(lblBalance, m_clignotant ? Qt::red : Qt::white);
        break;
    }
}

// ---- The -CU start.

int LanceBorneRepas(TStartupContext &context)
{
    TFrmInProgress progression;
    progression.SetTitle(QStringLiteral("Borne repas"), QStringLiteral("Démarrage de la borne"));
    progression.SetTexts(QStringLiteral("Connexion au serveur..."), QString());
    progression.show();

    bool connecte = false;
    {
        // The automatic answers last only for this block. After it, message boxes reach the screen
        // again, as the error from StartKiosk must.
        BorneSansBoite sansBoite;
        connecte = context.Module->Connect();
    }
    // Only a refusal of both logins stops the start. After another failure, such as a server that
    // doesn't answer, the kiosk goes on without a connection and leaves the reason in the trace.
    if (!connecte && context.Module->BothLoginsRefused) {
        WriteTraceLog(QStringLiteral("Borne : les deux connexions ont été refusées : ") +
                      context.Module->LastConnectionError());
        return kCodeConnexionImpossible;
    }
    if (!connecte)
        WriteTraceLog(QStringLiteral("Borne : démarrage hors connexion : ") + context.Module->LastConnectionError());
    if (context.Splash)
        context.Splash->hide();

    // Declared first: the window's watch holds it until the window is gone.
    TSondeDataModule sonde;
    TFrmBorneRepas borne;
    borne.Controleur().Surveillance().SetSonde(&sonde);
    // When the variable isn't set the command is empty, and quitting then only closes the window.
    borne.SetDesktopCommand(qEnvironmentVariable("QUIO_BORNE_BUREAU"));
    // The first argument is offline, hence the negation. Each step of the start is shown both in
    // the progress window and on the splash, if there is one.
    const bool demarre = borne.StartKiosk(!connecte, [&](const QString &texte) {
        progression.SetTexts(texte, QString());
        if (context.Splash)
            context.Splash->SetStatus(texte);
    });
    progression.close();
    if (!demarre)
        return kCodeConnexionImpossible;
    borne.showFullScreen();
    // The loop runs inside this function because the window and its probe are local variables:
    // returning earlier would destroy them.
    return QApplication::exec();
}

/*
 * Shows the meal card-scan kiosk as one frameless window and lets a controller decide everything
 * about people, meals and locking. Screens are panels stored by code in m_screens, one visible at
 * a time through ShowScreen, with the code pad and the message band raised above them. A card read
 * passes from TLecteurCarte to OnCode, then to the controller, and AfterIssue turns the answer
 * into a screen. The ...Changed handlers read the controller's state again each time they run.
 * m_occupe stops a scan and a validating touch from running inside one another.
 */
#include "kiosks/cardscan/ui/Frm_ScanEleve.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "core/base/TraceLogs.h"
#include "kiosks/ui/LecteurCarte.h"
#include "kiosks/ui/PagesBoutons.h"
#include "shell/ButtonEx.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_PreviewImage.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPrinterInfo>
#include <QProcess>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>

namespace {

// $00441C00, the kiosk's dark blue behind every screen.
const QColor kScanFond(0, 28, 68);
const QColor kScanVert(0, 181, 0);
const QColor kScanMarron(128, 0, 0);
const QColor kScanNavigation(10, 89, 195);
const QColor kScanPresse(114, 170, 248);
// Buttons are 100 pixels square and set 120 apart, which leaves a gap of 20 both ways.
constexpr int kScanCote = 100;
constexpr int kScanPas = 120;
// A portrait frame of 5 to 6, shared by the home, refusal and cancel photos; ShowPhoto draws every
// picture at this size.
constexpr int kScanPhotoLargeur = 145;
constexpr int kScanPhotoHauteur = 174;

// A label paints its text with the WindowText role. The palette is a copy, so it has to be set
// back on the widget to take effect.
void ScanCouleurTexte(QWidget *label, const QColor &couleur)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
}

// Without autoFillBackground a child widget would not paint its Window colour and its parent would
// show through. White WindowText goes with it, for text on the dark panel.
void ScanFond(QWidget *panel, const QColor &couleur = kScanFond)
{
    panel->setAutoFillBackground(true);
    QPalette p = panel->palette();
    p.setColor(QPalette::Window, couleur);
    p.setColor(QPalette::WindowText, Qt::white);
    panel->setPalette(p);
}

// The card drawn: no picture file to go missing on a kiosk.
QPixmap ScanImageCarte()
{
    QPixmap image(120, 80);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(kScanNavigation);
    p.drawRoundedRect(QRectF(2, 2, 116, 76), 10, 10);
    p.fillRect(QRectF(3, 16, 114, 14), kScanFond);
    p.setBrush(QColor(230, 190, 60));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(14, 42, 24, 18), 3, 3);
    return image;
}

QPixmap ScanImageSolde()
{
    // The disc and the euro sign share one rectangle, so the centred text falls in the middle of
    // the coin.
    QPixmap image(40, 40);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(230, 190, 60));
    p.drawEllipse(QRectF(3, 3, 34, 34));
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.setPen(kScanFond);
    p.drawText(QRectF(3, 3, 34, 34), Qt::AlignCenter, QStringLiteral("€"));
    return image;
}

// Gives the pressed state the same colour as the released one: these buttons act at once. Meal and
// type buttons get a different pressed colour because there it marks a choice.
void ScanBoutonColore(TButtonEx *b, const QColor &couleur)
{
    b->SetCouleur(couleur);
    b->SetCouleurDown(couleur);
}

} // namespace

// The controller receives this window before any widget exists, so its constructor must not call
// back into it.
TFrmScanEleve::TFrmScanEleve(const QString &folder, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint),
      m_controleur(std::make_unique<TControleurScan>(folder, this))
{
    setObjectName(QStringLiteral("FrmScanEleve"));
    setWindowTitle(QStringLiteral("Borne de scan des repas"));
    ScanFond(this);

    panFond = new QWidget(this);
    panFond->setObjectName(QStringLiteral("panFond"));
    ScanFond(panFond);

    // Each screen goes into its slot of m_screens by code, not by the order of these calls.
    // ShowScreen walks every slot without a null test, so all screens must be built before the
    // ShowScreen(0) that ends this constructor.
    BuildHome();
    BuildTypeRepas();
    BuildSearch();
    BuildMealPage();
    BuildSettings();
    BuildRefusal();
    BuildCancelBox();
    BuildCommande();
    BuildReception();
    BuildCodePad();

    // The message band belongs to panFond, not to a screen, so a message stays visible when the
    // screen changes.
    lblMessage = new QLabel(panFond);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    QFont f = lblMessage->font();
    f.setPointSize(16);
    f.setBold(true);
    lblMessage->setFont(f);
    ScanFond(lblMessage, QColor(212, 74, 39));
    lblMessage->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The timer is stopped before ResultChanged, which starts it again if a result is still on
    // display. Stopping it afterwards would undo that restart.
    connect(Timer1, &QTimer::timeout, this, [this] {
        if (m_controleur->TickAffichage())
            Timer1->stop();
        ResultChanged();
    });
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(500);
    // An empty answer leaves the invitation as it stands.
    connect(Timer2, &QTimer::timeout, this, [this] {
        const QString invite = m_controleur->AnimateInvite();
        if (!invite.isEmpty())
            lblScan->setText(invite);
    });
    timerClignotant = new QTimer(this);
    timerClignotant->setObjectName(QStringLiteral("timerClignotant"));
    timerClignotant->setInterval(600);
    connect(timerClignotant, &QTimer::timeout, this, &TFrmScanEleve::BlinkSolde);

    // Both callbacks capture this window, which is why the destructor gets rid of the reader
    // first.
    m_lecteur = std::make_unique<TLecteurCarte>(this, [this](const QString &code) { OnCode(code); });
    m_lecteur->SetOnKey([this](int key) { OnKey(key); });

    // Launching detached lets the program live on after the kiosk has closed, which
    // btnQuitterClick does right after calling this.
    m_lanceur = [](const QString &program, const QStringList &args) {
        return QProcess::startDetached(program, args);
    };
    // Asks the system at each call, so a printer added or removed while the kiosk runs is taken
    // into account.
    m_imprimantePresente = [] { return !QPrinterInfo::availablePrinterNames().isEmpty(); };
    resize(1280, 800);
    ShowScreen(0);
}

TFrmScanEleve::~TFrmScanEleve()
{
    // The reader goes first, since its callbacks use the window and the controller. The controller
    // then loses its screen, so that nothing it does while being destroyed reaches widgets that
    // are going away.
    m_lecteur.reset();
    m_controleur->SetEcran(nullptr);
}

// ---- Building.

QWidget *TFrmScanEleve::AddScreen(int code, const char *name, const QString &title)
{
    auto *screen = new QWidget(panFond);
    screen->setObjectName(QLatin1String(name));
    ScanFond(screen);
    // Screens created with an empty title, such as the home and refusal screens, lay out their own
    // heading.
    if (!title.isEmpty()) {
        QLabel *l = Texte(screen, title, "lblTitre", 24);
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setGeometry(50, 25, 900, 44);
        // Texte has just named the label lblTitre; the panel's name is appended to keep object
        // names distinct, as in lblTitre_panRepas2.
        l->setObjectName(QStringLiteral("lblTitre_") + QLatin1String(name));
    }
    // The code is used as an index without a check, so it must fit m_screens. It must also equal
    // the TEcranCode value of the screen, because ScreenChanged casts one to the other.
    m_screens[code] = screen;
    return screen;
}

// Only the size is fixed here. The boxes on the home, refusal and cancel screens are centred by
// PlaceControls.
QWidget *TFrmScanEleve::AddBox(QWidget *screen, const char *name, int width, int height)
{
    auto *box = new QWidget(screen);
    box->setObjectName(QLatin1String(name));
    ScanFond(box, QColor(0, 50, 110));
    box->resize(width, height);
    return box;
}

TButtonEx *TFrmScanEleve::Bouton(QWidget *parent, const QString &caption, const char *name)
{
    auto *b = new TButtonEx(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->resize(kScanCote, kScanCote);
    return b;
}

// Also used with an empty text for labels that will hold a picture.
QLabel *TFrmScanEleve::Texte(QWidget *parent, const QString &text, const char *name, int pointSize)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    QFont f = l->font();
    f.setPointSize(pointSize);
    l->setFont(f);
    ScanCouleurTexte(l, Qt::white);
    return l;
}

void TFrmScanEleve::BuildHome()
{
    panScan = AddScreen(0, "panScan", QString());
    lblAccueil = Texte(panScan, QStringLiteral("Accueil"), "lblAccueil", 24);
    lblAccueil->setGeometry(50, 25, 300, 44);
    lblBorne = Texte(panScan, QStringLiteral("Borne"), "lblBorne", 20);
    lblLibelleRepas = Texte(panScan, QString(), "lblLibelleRepas", 20);
    lblHorsConnexion = Texte(panScan, QString(), "lblHorsConnexion", 18);
    ScanCouleurTexte(lblHorsConnexion, QColor(255, 120, 90));
    lblHorsConnexion->hide();

    panCentral = AddBox(panScan, "panCentral", 760, 440);
    // Replaces the box colour given by AddBox with the screen's dark blue, so the middle of the
    // home screen shows no frame.
    ScanFond(panCentral);
    imgPhoto = Texte(panCentral, QString(), "imgPhoto", 10);
    imgPhoto->setGeometry(20, 20, kScanPhotoLargeur, kScanPhotoHauteur);
    imgPhoto->hide();
    lblNom = Texte(panCentral, QString(), "lblNom", 22);
    lblPrenom = Texte(panCentral, QString(), "lblPrenom", 22);
    lblClasse = Texte(panCentral, QString(), "lblClasse", 18);
    lblCommande = Texte(panCentral, QString(), "lblCommande", 18);
    lblBalanceAnnuelle = Texte(panCentral, QString(), "lblBalanceAnnuelle", 22);
    // Five rows of 36 pixels with 8 between them: y is 20, 64, 108, 152, then 196. They start at x
    // 190 to clear the photo, which ends at 165.
    int y = 20;
    for (QLabel *l : {lblNom, lblPrenom, lblClasse, lblCommande, lblBalanceAnnuelle}) {
        l->setGeometry(190, y, 550, 36);
        y += 44;
    }
    imgValidation = Texte(panCentral, QStringLiteral("\u2714"), "imgValidation", 60);
    ScanCouleurTexte(imgValidation, QColor(20, 206, 11));
    imgValidation->setGeometry(40, 230, 100, 90);
    imgValidation->hide();
    // The card and the invitation overlap the result labels above. ResultChanged shows one group
    // or the other, never both.
    imgCarte = Texte(panCentral, QString(), "imgCarte", 10);
    imgCarte->setPixmap(ScanImageCarte());
    imgCarte->setAlignment(Qt::AlignCenter);
    imgCarte->setGeometry(0, 120, 760, 90);
    lblScan = Texte(panCentral, QStringLiteral("Veuillez scanner votre carte"), "lblScan", 26);
    lblScan->setAlignment(Qt::AlignCenter);
    lblScan->setGeometry(0, 220, 760, 50);
    lblAnnuleCommande =
        Texte(panCentral, QStringLiteral("La commande a été supprimée."), "lblAnnuleCommande", 22);
    lblAnnuleCommande->setAlignment(Qt::AlignCenter);
    lblAnnuleCommande->setGeometry(0, 300, 760, 50);
    lblAnnuleCommande->hide();
    // The reader types into the window; the field only keeps the place.
    edMatricule = new QLineEdit(panCentral);
    edMatricule->setObjectName(QStringLiteral("edMatricule"));
    edMatricule->setGeometry(230, 380, 300, 30);
    edMatricule->hide();

    btnRecherche = Bouton(panScan, QStringLiteral("Rechercher"), "btnRecherche");
    btnAnnulerCommande = Bouton(panScan, QStringLiteral("Annuler commande"), "btnAnnulerCommande");
    ScanBoutonColore(btnAnnulerCommande, kScanMarron);
    // Stays off until ResultChanged or SettingsChanged learns from the controller that there is an
    // order to cancel.
    btnAnnulerCommande->setEnabled(false);
    btnParametre = Bouton(panScan, QStringLiteral("Paramètres"), "btnParametre");
    btnCommandeDuJour = Bouton(panScan, QStringLiteral("Commande"), "btnCommandeDuJour");

    // ReturnHome comes before the search screen is shown: a return home announced through
    // ScreenChanged brings up screen 0, and would close the search if it came second.
    connect(btnRecherche, &TButtonEx::clicked, this, [this] {
        m_controleur->ReturnHome();
        ShowScreen(11);
    });
    connect(btnAnnulerCommande, &TButtonEx::clicked, this, [this] {
        // The button's state dates from the last refresh, so the controller is asked again at the
        // moment of the touch.
        if (!m_controleur->CanCancelLastOrder())
            return;
        // FillAnnulation prepares the person and the order that PersonChanged then copies into the
        // confirmation box. Nothing is deleted until btnValiderSuppresion is touched.
        m_controleur->FillAnnulation();
        if (m_screen != 8)
            ShowScreen(8);
        PersonChanged();
    });
    connect(btnParametre, &TButtonEx::clicked, this, &TFrmScanEleve::btnParametreClick);
    connect(btnCommandeDuJour, &TButtonEx::clicked, this, &TFrmScanEleve::btnCommandeDuJourClick);
}

void TFrmScanEleve::BuildTypeRepas()
{
    // Only the fixed buttons are made here. The meal types are built by BuildTypeButtons each time
    // the page is opened, so they follow the controller's current list.
    panTypeRepas = AddScreen(1, "panTypeRepas", QStringLiteral("Sélection d'un repas:"));
    btnConfimer = Bouton(panTypeRepas, QStringLiteral("Confirmer"), "btnConfimer");
    ScanBoutonColore(btnConfimer, kScanVert);
    btnAnnulerTypeRepas = Bouton(panTypeRepas, QStringLiteral("Annuler"), "btnAnnulerTypeRepas");
    ScanBoutonColore(btnAnnulerTypeRepas, kScanMarron);
    connect(btnConfimer, &TButtonEx::clicked, this, &TFrmScanEleve::btnConfimerClick);
    connect(btnAnnulerTypeRepas, &TButtonEx::clicked, this, [this] { RetourAccueil(); });
}

void TFrmScanEleve::BuildMealPage()
{
    panRepas2 = AddScreen(5, "panRepas2", QStringLiteral("Sélection d'un repas:"));
    // A container of its own for the meal buttons, which RebuildMealButtons deletes and recreates
    // while the rest of the page stays.
    panBoutonsRepas = new QWidget(panRepas2);
    panBoutonsRepas->setObjectName(QStringLiteral("panBoutonsRepas"));
    imgPhotoRepas = new TCadrePhoto(panRepas2);
    imgPhotoRepas->setObjectName(QStringLiteral("imgPhotoRepas"));
    lblNomRepas = Texte(panRepas2, QString(), "lblNomRepas", 16);
    lblPrenomRepas = Texte(panRepas2, QString(), "lblPrenomRepas", 16);
    for (QLabel *l : {lblNomRepas, lblPrenomRepas})
        l->setAlignment(Qt::AlignHCenter);
    imgSolde = Texte(panRepas2, QString(), "imgSolde", 10);
    imgSolde->setPixmap(ScanImageSolde());
    imgSolde->resize(40, 40);
    lblMontantSolde = Texte(panRepas2, QString(), "lblMontantSolde", 20);
    btnValiderChoixRepas = Bouton(panRepas2, QStringLiteral("valider"), "btnValiderChoixRepas");
    ScanBoutonColore(btnValiderChoixRepas, kScanVert);
    btnPrecedentChoixRepas = Bouton(panRepas2, QStringLiteral("Précédent"), "btnPrecedentChoixRepas");
    ScanBoutonColore(btnPrecedentChoixRepas, kScanNavigation);
    btnAnnulerChoixRepas = Bouton(panRepas2, QStringLiteral("Annuler"), "btnAnnulerChoixRepas");
    ScanBoutonColore(btnAnnulerChoixRepas, kScanMarron);

    connect(btnValiderChoixRepas, &TButtonEx::clicked, this, [this] {
        // The guard is refused while a scan or another guarded touch is still running, so a second
        // touch cannot validate the same choice again.
        TBusyGuard garde(m_occupe);
        if (!garde.Taken())
            return;
        if (m_controleur->ValidateMealChoice()) {
            // The search's pages served their turn.
            grilleAnnees->SetBoutons({});
            grilleClasses->SetBoutons({});
            photosEleves->SetPhotos({});
            grilleTypesPersonnel->SetBoutons({});
            photosPersonnel->SetPhotos({});
            // The controller may already have changed the screen through ScreenChanged during the
            // call; the test avoids showing it twice.
            if (m_screen != 0)
                ShowScreen(0);
            ResultChanged();
        } else {
            // The choice was not accepted: the page stays open and the buttons are redrawn from
            // the controller's state.
            MealButtonsChanged();
        }
    });
    connect(btnPrecedentChoixRepas, &TButtonEx::clicked, this, &TFrmScanEleve::btnPrecedentChoixRepasClick);
    connect(btnAnnulerChoixRepas, &TButtonEx::clicked, this, [this] {
        // RetourAccueil only changes what is displayed, so the controller is sent home first.
        m_controleur->ReturnHome();
        RetourAccueil();
    });
}

void TFrmScanEleve::BuildSettings()
{
    panParametre = AddScreen(6, "panParametre", QStringLiteral("Paramètre:"));
    lblVersion = Texte(panParametre, QString(), "lblVersion", 12);
    btnSimple2 = Bouton(panParametre, QStringLiteral("Borne 1 repas"), "btnSimple2");
    btnMultiple2 = Bouton(panParametre, QStringLiteral("Repas au choix"), "btnMultiple2");
    btnParamCommande = Bouton(panParametre, QStringLiteral("Réception des commandes"), "btnParamCommande");
    // The position in this array is the value of Settings().Mode: 0 for a single meal, 1 for a
    // free choice, 2 for reception. SettingsChanged shows imgMode[i] on that basis, so the order
    // must not change.
    TButtonEx *modes[3] = {btnSimple2, btnMultiple2, btnParamCommande};
    for (int i = 0; i < 3; ++i) {
        modes[i]->move(50 + i * kScanPas, 100);
        imgMode[i] = Texte(panParametre, QStringLiteral("\u2714"), "imgMode", 24);
        imgMode[i]->setObjectName(QStringLiteral("imgMode%1").arg(i));
        ScanCouleurTexte(imgMode[i], QColor(20, 206, 11));
        imgMode[i]->setGeometry(50 + i * kScanPas + 38, 205, 40, 36);
        imgMode[i]->hide();
    }
    btnRetour = Bouton(panParametre, QStringLiteral("Précédent"), "btnRetour");
    ScanBoutonColore(btnRetour, kScanNavigation);
    btnQuitter = Bouton(panParametre, QStringLiteral("Windows"), "btnQuitter");
    btnEteindre = Bouton(panParametre, QStringLiteral("Eteindre"), "btnEteindre");
    ScanBoutonColore(btnEteindre, kScanMarron);

    connect(btnSimple2, &TButtonEx::clicked, this, &TFrmScanEleve::btnSimple2Click);
    connect(btnMultiple2, &TButtonEx::clicked, this, [this] {
        m_controleur->SetModeRepasAuChoix();
        RetourAccueil();
    });
    connect(btnParamCommande, &TButtonEx::clicked, this, [this] {
        m_controleur->SetModeReception();
        RetourAccueil();
    });
    connect(btnRetour, &TButtonEx::clicked, this, [this] {
        // The pad can lie over this screen while the kiosk is locked; the touch is then ignored,
        // or it would lead around the code.
        if (!CodePadShown())
            RetourAccueil();
    });
    connect(btnQuitter, &TButtonEx::clicked, this, &TFrmScanEleve::btnQuitterClick);
    connect(btnEteindre, &TButtonEx::clicked, this, &TFrmScanEleve::btnEteindreClick);
}

void TFrmScanEleve::BuildRefusal()
{
    panRepasPris = AddScreen(7, "panRepasPris", QString());
    panRepasDejaPris = AddBox(panRepasPris, "panRepasDejaPris", 640, 400);
    // A default text only. PersonChanged puts the controller's message in its place when there is
    // one, so the same box serves a meal already ordered and an insufficient balance.
    lblDejaCommande =
        Texte(panRepasDejaPris, QStringLiteral("Cette personne a déjà commandé !"), "lblDejaCommande", 24);
    lblDejaCommande->setAlignment(Qt::AlignCenter);
    lblDejaCommande->setGeometry(0, 20, 640, 44);
    imgPhotoDejaPris = Texte(panRepasDejaPris, QString(), "imgPhotoDejaPris", 10);
    imgPhotoDejaPris->setGeometry(30, 80, kScanPhotoLargeur, kScanPhotoHauteur);
    lblNomDejaPris = Texte(panRepasDejaPris, QString(), "lblNomDejaPris", 20);
    lblPrenomDejaPris = Texte(panRepasDejaPris, QString(), "lblPrenomDejaPris", 20);
    lblClasseDejaPris = Texte(panRepasDejaPris, QString(), "lblClasseDejaPris", 18);
    lblNomDejaPris->setGeometry(200, 90, 420, 34);
    lblPrenomDejaPris->setGeometry(200, 130, 420, 34);
    lblClasseDejaPris->setGeometry(200, 170, 420, 34);
    btnValideDejaCommander = Bouton(panRepasDejaPris, QStringLiteral("OK"), "btnValideDejaCommander");
    ScanBoutonColore(btnValideDejaCommander, kScanVert);
    // Centred in the 640-pixel box: (640 - 100) / 2 gives x = 270.
    btnValideDejaCommander->move((640 - kScanCote) / 2, 280);
    connect(btnValideDejaCommander, &TButtonEx::clicked, this, [this] {
        m_controleur->ReturnHome();
        RetourAccueil();
    });
}

void TFrmScanEleve::BuildCancelBox()
{
    panAnnuleCommande =
        AddScreen(8, "panAnnuleCommande", QStringLiteral("Annulation de la commande précédente"));
    panConfirmationDelete = AddBox(panAnnuleCommande, "panConfirmationDelete", 640, 320);
    QLabel *question =
        Texte(panConfirmationDelete, QStringLiteral("Supprimer la commande ?"), "lblSupprimer", 22);
    question->setAlignment(Qt::AlignCenter);
    question->setGeometry(0, 15, 640, 40);
    imgPhotoAnnulation = Texte(panConfirmationDelete, QString(), "imgPhotoAnnulation", 10);
    imgPhotoAnnulation->setGeometry(30, 70, kScanPhotoLargeur, kScanPhotoHauteur);
    lblNomAnnulation = Texte(panConfirmationDelete, QString(), "lblNomAnnulation", 20);
    lblPrenomAnnulation = Texte(panConfirmationDelete, QString(), "lblPrenomAnnulation", 20);
    lblClasseAnnulation = Texte(panConfirmationDelete, QString(), "lblClasseAnnulation", 18);
    lblRepasAnnulation = Texte(panConfirmationDelete, QString(), "lblRepasAnnulation", 18);
    int y = 80;
    for (QLabel *l : {lblNomAnnulation, lblPrenomAnnulation, lblClasseAnnulation, lblRepasAnnulation}) {
        l->setGeometry(200, y, 420, 34);
        y += 40;
    }
    btnValiderSuppresion = Bouton(panAnnuleCommande, QStringLiteral("valider"), "btnValiderSuppresion");
    ScanBoutonColore(btnValiderSuppresion, kScanVert);
    btnAnnuleSuppresion = Bouton(panAnnuleCommande, QStringLiteral("Annuler"), "btnAnnuleSuppresion");
    ScanBoutonColore(btnAnnuleSuppresion, kScanMarron);
    connect(btnValiderSuppresion, &TButtonEx::clicked, this, [this] {
        TBusyGuard garde(m_occupe);
        if (!garde.Taken())
            return;
        // The home screen returns whether or not the deletion worked, and ResultChanged shows what
        // the controller reports. After a deletion the timer is restarted, so the notice gets a
        // full first second.
        const bool supprime = m_controleur->DeleteDerniereCommande();
        if (m_screen != 0)
            ShowScreen(0);
        if (supprime)
            Timer1->start();
        ResultChanged();
    });
    // Leaves without touching the order, which can still be cancelled as long as the controller
    // allows it.
    connect(btnAnnuleSuppresion, &TButtonEx::clicked, this, [this] { RetourAccueil(); });
}

void TFrmScanEleve::BuildCodePad()
{
    // A child of panFond and not a numbered screen, so that it can cover whichever screen is
    // displayed when the kiosk locks. Its size is 400 by 660, for three columns and four rows of
    // keys under the prompt and the field.
    panCode = new QWidget(panFond);
    panCode->setObjectName(QStringLiteral("panCode"));
    ScanFond(panCode, QColor(0, 50, 110));
    panCode->resize(3 * kScanPas + 40, 5 * kScanPas + 60);
    lblConsigneSecu = Texte(panCode, QString(), "lblConsigneSecu", 14);
    lblConsigneSecu->setAlignment(Qt::AlignCenter);
    lblConsigneSecu->setWordWrap(true);
    lblConsigneSecu->setGeometry(10, 8, panCode->width() - 20, 50);
    edCodeSecu = new QLineEdit(panCode);
    edCodeSecu->setObjectName(QStringLiteral("edCodeSecu"));
    edCodeSecu->setEchoMode(QLineEdit::Password);
    // Read-only because the digits belong to the controller: keys go to CodeDigit and
    // CodeBackspace, and the field only shows the result.
    edCodeSecu->setReadOnly(true);
    edCodeSecu->setMaxLength(8);
    edCodeSecu->setAlignment(Qt::AlignCenter);
    QFont f = edCodeSecu->font();
    f.setPointSize(24);
    edCodeSecu->setFont(f);
    edCodeSecu->setGeometry(20, 65, 3 * kScanPas - 20, 50);
    const int haut = 130;
    for (int d = 0; d < 10; ++d) {
        btnNumero[d] = Bouton(panCode, QString::number(d), "btnNumero");
        btnNumero[d]->setObjectName(QStringLiteral("btnNumero%1").arg(d));
        // Digits 1 to 9 fill three rows of three. For 5, column (5 - 1) % 3 = 1 and row (5 - 1) /
        // 3 = 1 give the position (140, 250). Zero is left out and placed below, between the
        // correction and Ok keys.
        if (d > 0)
            btnNumero[d]->move(20 + ((d - 1) % 3) * kScanPas, haut + ((d - 1) / 3) * kScanPas);
        connect(btnNumero[d], &TButtonEx::clicked, this, [this, d] { m_controleur->CodeDigit(d); });
    }
    btnNumeroCorrection = Bouton(panCode, QStringLiteral("Corr."), "btnNumeroCorrection");
    ScanBoutonColore(btnNumeroCorrection, kScanMarron);
    btnNumeroCorrection->move(20, haut + 3 * kScanPas);
    btnNumero[0]->move(20 + kScanPas, haut + 3 * kScanPas);
    btnNumeroOK = Bouton(panCode, QStringLiteral("Ok"), "btnNumeroOK");
    ScanBoutonColore(btnNumeroOK, kScanVert);
    btnNumeroOK->move(20 + 2 * kScanPas, haut + 3 * kScanPas);
    connect(btnNumeroCorrection, &TButtonEx::clicked, this, [this] { m_controleur->CodeBackspace(); });
    // The answer goes through UnlockedBy even when the code is wrong, so that the prompt and the
    // typed digits are refreshed.
    connect(btnNumeroOK, &TButtonEx::clicked, this,
            [this] { UnlockedBy(m_controleur->CheckSecurityCode()); });
    panCode->hide();
}

// ---- Screens and layout.

void TFrmScanEleve::ShowScreen(int code)
{
    // An unknown code is ignored and the current screen stays.
    if (code < 0 || code >= m_screens.size())
        return;
    m_screen = code;
    for (int i = 0; i < m_screens.size(); ++i)
        m_screens[i]->setVisible(i == code);
    // Keeps the pad and the message band above the panel just shown.
    panCode->raise();
    lblMessage->raise();
    if (code == 0) {
        // The centre of the home screen stays hidden under the pad, as in SecurityChanged.
        panCentral->setVisible(!CodePadShown());
        edMatricule->clear();
        edMatricule->setEnabled(true);
        // With no current meal type (Id -1) the search button keeps the state it had.
        if (m_controleur->CurrentType().Id != -1)
            btnRecherche->setEnabled(!CodePadShown());
        // Puts the keyboard focus on the window, where the card reader's keystrokes are expected,
        // instead of leaving it on the last button touched.
        setFocus();
    }
}

QWidget *TFrmScanEleve::ScreenPanel(int code) const
{
    // Null for a code outside the table, so callers must test the result.
    return code >= 0 && code < m_screens.size() ? m_screens[code] : nullptr;
}

bool TFrmScanEleve::CodePadShown() const
{
    // The lock is read from the controller every time; no copy is kept that could fall out of
    // step.
    return m_controleur->Locked();
}

void TFrmScanEleve::PlaceControls()
{
    panFond->setGeometry(rect());
    const int w = panFond->width();
    const int h = panFond->height();
    for (QWidget *s : m_screens) {
        s->setGeometry(0, 0, w, h);
        // Without a picture each screen keeps the plain colour from AddScreen. With one, the
        // picture is stretched to the exact size, proportions ignored, so that no strip stays
        // uncovered.
        if (!m_fond.isNull()) {
            QPalette p = s->palette();
            p.setBrush(QPalette::Window,
                       QBrush(m_fond.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            s->setPalette(p);
        }
    }
    // At 1280 by 800, the 760 by 440 home box lands at (260, 180).
    auto centre = [w, h](QWidget *c) { c->move((w - c->width()) / 2, (h - c->height()) / 2); };
    centre(panCentral);
    centre(panRepasDejaPris);
    centre(panConfirmationDelete);
    centre(panCode);
    lblMessage->setGeometry(40, 4, w - 80, 56);

    // Home.
    lblBorne->setGeometry(50, 80, 100, 34);
    lblLibelleRepas->setGeometry(150, 80, w - 400, 34);
    lblHorsConnexion->setGeometry(360, 30, w - 600, 30);
    // Corner buttons are measured from the right and bottom edges: an offset of 120 leaves 20
    // pixels beside a button of 100, and 240 is one button further in.
    btnParametre->move(50, h - 120);
    btnAnnulerCommande->move(w - 120, h - 120);
    btnRecherche->move(w - 120, h - 240);
    btnCommandeDuJour->move(50, h - 240);

    // Type page and settings.
    btnConfimer->move(w - 240, h - 120);
    btnAnnulerTypeRepas->move(w - 120, h - 120);
    lblVersion->setGeometry(w - 190, 25, 180, 24);
    btnRetour->move(50, h - 120);
    btnQuitter->move(w - 240, h - 120);
    btnEteindre->move(w - 120, h - 120);

    // Meal page: the buttons left, the person right.
    panBoutonsRepas->setGeometry(0, 0, std::max(0, w - 220), h - 130);
    imgPhotoRepas->move(w - 201, 100);
    lblNomRepas->setGeometry(w - 216, 100 + TCadrePhoto::kHauteur + 4, 206, 26);
    lblPrenomRepas->setGeometry(w - 216, 100 + TCadrePhoto::kHauteur + 30, 206, 26);
    const int ySolde = 100 + TCadrePhoto::kHauteur + 64;
    imgSolde->move(w - 200, ySolde);
    lblMontantSolde->setGeometry(w - 180 + imgSolde->width(), ySolde, 160, 40);
    btnPrecedentChoixRepas->move(50, h - 120);
    btnValiderChoixRepas->move(w - 240, h - 120);
    btnAnnulerChoixRepas->move(w - 120, h - 120);
    // Must follow the move of imgSolde, from which the chosen meals take their position.
    ShowChosenList();

    // Boxes.
    btnValiderSuppresion->move(w - 240, h - 120);
    btnAnnuleSuppresion->move(w - 120, h - 120);

    PlaceSearch(w, h);
    PlaceCommande(w, h);
}

void TFrmScanEleve::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceControls();
}

void TFrmScanEleve::closeEvent(QCloseEvent *event)
{
    // Closing a widget hides it without destroying it by default, so the timers would go on
    // calling the controller.
    Timer1->stop();
    Timer2->stop();
    timerClignotant->stop();
    QWidget::closeEvent(event);
}

// ---- Start-up.

bool TFrmScanEleve::StartKiosk(bool offline, const std::function<void(const QString &)> &progress)
{
    // A refused start displays its reason and leaves the window unplaced and its display timers
    // stopped. On false the caller must not show the window.
    if (!m_controleur->Start(offline, progress)) {
        ShowError(m_controleur->StartMessage());
        return false;
    }
    // The school's own picture behind every screen; none: the plain blue.
    const QString dossier = m_controleur->Cache().Folder();
    // Cleared first, so that a new start without a picture does not keep the previous one.
    m_fond = QPixmap();
    if (!dossier.isEmpty())
        m_fond.load(QDir(dossier).filePath(QStringLiteral("FondRepas.jpg")));
    // The window may not be visible yet, and Qt holds back the resize event until it is. Placing
    // the controls here also applies the picture just loaded.
    PlaceControls();
    // Draws each part once from the started controller before the periodic timers begin to query
    // it.
    StatusChanged();
    SettingsChanged();
    ResultChanged();
    SecurityChanged();
    ShowScreen(0);
    Timer2->start();
    timerClignotant->start();
    return true;
}

// ---- Keys and codes.

void TFrmScanEleve::OnKey(int key)
{
    // Enter is not a character of the code, so the fields have nothing new to show.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return;
    // The pad shows what is typed on it; the scan field what the reader types.
    const QString tape = m_lecteur->Buffer();
    // Digits touched on the pad are already in the controller, while typed ones are still in the
    // reader's buffer; the field shows both, one after the other. Its maximum length cuts the
    // total at eight.
    if (CodePadShown())
        edCodeSecu->setText(m_controleur->CodeText() + tape.left(8));
    else
        edMatricule->setText(tape);
}

void TFrmScanEleve::OnCode(const QString &code)
{
    TBusyGuard garde(m_occupe);
    if (!garde.Taken()) {
        // Served once the running touch is done.
        QTimer::singleShot(0, this, [this, code] { m_lecteur->Submit(code); });
        return;
    }
    edMatricule->clear();
    if (CodePadShown()) {
        // The pad's digits typed on a keyboard, or a technician's badge.
        const bool chiffres = !code.isEmpty() && code.size() <= 8 &&
                              std::all_of(code.begin(), code.end(), [](QChar c) { return c.isDigit(); });
        // An empty code is Enter alone and acts like the Ok key. One to eight digits are first
        // tried as a pad code; anything else goes straight to ScanBadge.
        if (code.isEmpty() || chiffres) {
            // Typed digits are added to those already touched: 12 on the pad and 34 on the
            // keyboard are checked as 1234. The earlier text is kept so that the typed part can be
            // taken off again.
            const QString avant = m_controleur->CodeText();
            for (QChar c : code)
                m_controleur->CodeDigit(c.digitValue());
            // Read before the check, which may change both answers. While a new code is being set,
            // or a prompt is up, digits are meant for the pad and must not be tried as a badge.
            const bool nouveau = m_controleur->NeedsNewCode() || !m_controleur->SecurityPrompt().isEmpty();
            const bool ouvert = m_controleur->CheckSecurityCode();
            if (ouvert || nouveau || code.isEmpty()) {
                UnlockedBy(ouvert);
                return;
            }
            // The digits did not open the pad, but a badge number may also be all digits. They are
            // removed, leaving those touched earlier, and the code is tried as a badge below. If
            // the check has already emptied the text, the loop does nothing.
            while (m_controleur->CodeText().size() > avant.size())
                m_controleur->CodeBackspace();
        }
        UnlockedBy(m_controleur->ScanBadge(code) == TIssueScan::Deverrouille);
        return;
    }
    switch (m_screen) {
    // From the home, meal, refusal or reception screen a card goes to the controller at once, so
    // the next person need not close the page of the one before.
    case 0:
    case 5:
    case 7:
    case 10:
        break;
    case 2:
    case 3:
    case 4:
    case 11:
    case 12:
    case 13:
        // A card read while searching serves its holder; the search is dropped.
        grilleAnnees->SetBoutons({});
        grilleClasses->SetBoutons({});
        photosEleves->SetPhotos({});
        grilleTypesPersonnel->SetBoutons({});
        photosPersonnel->SetPhotos({});
        m_eleveChoisi.reset();
        m_personnelChoisi.reset();
        m_pagePersonnel = 1;
        break;
    default:
        // Settings, the type page, the cancel box and the day's list take no card.
        return;
    }
    // The screen is chosen from the returned issue; m_screen may already have changed during this
    // call.
    AfterIssue(m_controleur->HandleScan(code));
}

void TFrmScanEleve::AfterIssue(TIssueScan issue)
{
    switch (issue) {
    case TIssueScan::ChoixRepas:
        // Here and below, the screen is switched only if the controller has not already done it
        // through ScreenChanged. The content is refreshed in both cases.
        if (m_screen != 5)
            ShowScreen(5);
        MealButtonsChanged();
        PersonChanged();
        break;
    case TIssueScan::DejaCommande:
    // Both refusals share one box; the message in Personne tells them apart.
    case TIssueScan::SoldeInsuffisant:
        if (m_screen != 7)
            ShowScreen(7);
        PersonChanged();
        break;
    case TIssueScan::Reception:
        if (m_screen != 10)
            ShowScreen(10);
        PersonChanged();
        break;
    case TIssueScan::Enregistre:
        if (m_screen != 0)
            ShowScreen(0);
        Timer1->start();
        ResultChanged();
        break;
    default:
        // Nothing served: the home screen, ready for the next card.
        if (m_screen != 0 && m_screen != 5 && m_screen != 7 && m_screen != 10)
            ShowScreen(0);
        if (m_screen == 0)
            Timer1->start();
        ResultChanged();
        break;
    }
    edMatricule->clear();
}

void TFrmScanEleve::RetourAccueil()
{
    // Changes the display only. Callers that must also drop the controller's current person call
    // ReturnHome beforehand. The timer is started so that anything still shown on the home screen
    // runs out.
    ShowScreen(0);
    Timer1->start();
    ResultChanged();
}

// ---- What the controller says.

void TFrmScanEleve::ScreenChanged(TEcranCode ecran)
{
    // The enumeration's values are the indexes given to AddScreen.
    const int code = int(ecran);
    if (code != m_screen)
        ShowScreen(code);
    switch (ecran) {
    case TEcranCode::Repas:
        MealButtonsChanged();
        PersonChanged();
        break;
    case TEcranCode::RepasPris:
    case TEcranCode::AnnuleCommande:
    case TEcranCode::Reception:
        PersonChanged();
        break;
    case TEcranCode::Accueil:
        ResultChanged();
        break;
    // No content is refreshed here for the remaining screens.
    default:
        break;
    }
}

void TFrmScanEleve::StatusChanged()
{
    const QString status = m_controleur->StatusLine();
    // An empty status means there is nothing to report, and the label disappears.
    lblHorsConnexion->setText(status);
    lblHorsConnexion->setVisible(!status.isEmpty());
}

void TFrmScanEleve::MessageShown(const QString &text)
{
    // An empty text is the way to take the band down.
    lblMessage->setText(text);
    lblMessage->setVisible(!text.isEmpty());
    lblMessage->raise();
}

void TFrmScanEleve::ShowPhoto(QLabel *image, const QImage &photo)
{
    // Clearing matters because the label is reused: otherwise a person without a photo would
    // appear with the previous one's.
    if (photo.isNull()) {
        image->clear();
        return;
    }
    QImage cible(kScanPhotoLargeur, kScanPhotoHauteur, QImage::Format_RGB32);
    StretchBitmap(photo, cible, true);
    image->setPixmap(QPixmap::fromImage(cible));
}

void TFrmScanEleve::ResultChanged()
{
    const TResultatScan &r = m_controleur->Resultat();
    // The home screen has three states that exclude one another: a result, the notice of a
    // cancelled order, or the invitation to scan. Annulee wins over Visible when both are set.
    const bool resultat = r.Visible && !r.Annulee;
    lblNom->setText(r.Nom);
    lblPrenom->setText(r.Prenom);
    lblClasse->setText(r.Classe);
    lblCommande->setText(r.Commande);
    lblBalanceAnnuelle->setText(r.Solde);
    for (QLabel *l : {lblNom, lblPrenom, lblClasse, lblCommande, lblBalanceAnnuelle})
        l->setVisible(resultat);
    // The same result is told several times a scan: its photo is drawn once.
    const qint64 cle = r.Photo.isNull() ? 0 : r.Photo.cacheKey();
    // Copies of an image share their cacheKey and a changed image gets a new one, so comparing
    // keys detects a new photo without comparing pixels. A key of 0 stands for no photo and clears
    // the old one.
    if (cle != m_photoAccueil) {
        ShowPhoto(imgPhoto, r.Photo);
        m_photoAccueil = cle;
    }
    imgPhoto->setVisible(resultat && !r.Photo.isNull());
    imgValidation->setVisible(resultat);
    lblAnnuleCommande->setVisible(r.Annulee);
    lblScan->setVisible(!resultat && !r.Annulee);
    imgCarte->setVisible(!resultat && !r.Annulee);
    btnAnnulerCommande->setEnabled(m_controleur->CanCancelLastOrder());
    // Started only when idle: start() on a running timer begins its second again, and since this
    // method runs several times a scan, the tick could keep being put off.
    if ((r.Visible || r.Annulee) && !Timer1->isActive())
        Timer1->start();
}

void TFrmScanEleve::PersonChanged()
{
    // Fills the meal, refusal, cancel and reception boxes together, whichever is visible, so none
    // of them keeps the details of an earlier person.
    const TPersonneScan &p = m_controleur->Personne();
    // Meal page.
    imgPhotoRepas->AssignBitmap(QImage());
    // The frame has just been emptied, so a person without a photo leaves it blank.
    if (!p.Photo.isNull()) {
        QImage cible(TCadrePhoto::kLargeurImage, TCadrePhoto::kHauteurImage, QImage::Format_RGB32);
        StretchBitmap(p.Photo, cible, true);
        imgPhotoRepas->AssignBitmap(cible);
    }
    lblNomRepas->setText(p.Nom);
    lblPrenomRepas->setText(p.Prenom);
    // When the balance must not be seen its text is emptied as well as hidden, and BlinkSolde then
    // leaves it alone.
    imgSolde->setVisible(p.SoldeVisible);
    lblMontantSolde->setVisible(p.SoldeVisible);
    lblMontantSolde->setText(p.SoldeVisible ? FormatMontantScan(p.Solde) + QStringLiteral(" €") : QString());
    ScanCouleurTexte(lblMontantSolde, Qt::white);
    // Someone who scanned a card has no search page to go back to, so the button is offered only
    // after a search.
    btnPrecedentChoixRepas->setVisible(m_controleur->ViaSearch());

    // Refusal box.
    lblDejaCommande->setText(p.Message.isEmpty() ? QStringLiteral("Cette personne a déjà commandé !")
                                                 : p.Message);
    ScanCouleurTexte(lblDejaCommande, p.MessageRouge ? Qt::red : Qt::white);
    ShowPhoto(imgPhotoDejaPris, p.Photo);
    lblNomDejaPris->setText(p.Nom);
    lblPrenomDejaPris->setText(p.Prenom);
    lblClasseDejaPris->setText(p.Classe);

    // Cancel box.
    ShowPhoto(imgPhotoAnnulation, p.Photo);
    lblNomAnnulation->setText(p.Nom);
    lblPrenomAnnulation->setText(p.Prenom);
    lblClasseAnnulation->setText(p.Classe);
    lblRepasAnnulation->setText(p.Libelle);

    // Reception box.
    ShowPhoto(imgPhotoReception, p.Photo);
    lblNomReception->setText(p.Nom);
    lblPrenomReception->setText(p.Prenom);
    lblClasseReception->setText(p.Classe);
    lblLibelleReceptionCommande->setText(p.Libelle);
    ScanCouleurTexte(lblLibelleReceptionCommande, p.LibelleRouge ? kScanMarron : Qt::white);
    btnValiderReceptionCommande->setEnabled(p.ValiderActif);
    btnValiderReceptionCommande->SetActif(p.ValiderActif);
}

void TFrmScanEleve::RebuildMealButtons()
{
    // Deletes the buttons at once, so no pointer to one may be kept beyond this list.
    qDeleteAll(m_boutonsRepas);
    m_boutonsRepas.clear();
    const QList<TBoutonRepasScan> &boutons = m_controleur->MealButtons();
    const QString dossier = m_controleur->Cache().Folder() + QLatin1Char('/');
    // Six buttons to a row: x runs through 50, 170, 290, 410, 530 and 650, and the seventh goes to
    // (50, 220).
    int x = 50;
    int y = 100;
    for (int i = 0; i < boutons.size(); ++i) {
        const TBoutonRepasScan &b = boutons[i];
        auto *bouton = new TButtonEx(b.Libelle, panBoutonsRepas);
        bouton->setObjectName(QStringLiteral("btnRepas%1").arg(i));
        // MealButtonsChanged compares this tag with the controller's list to decide whether the
        // buttons still match.
        bouton->Tag = b.TypeId;
        bouton->resize(kScanCote, kScanCote);
        bouton->SetAllowUp(true);
        bouton->SetCouleur(kScanNavigation);
        bouton->SetCouleurDown(kScanPresse);
        QPixmap image;
        // The picture depends on the meal's family, so several types can share one. Without a file
        // the button shows its caption alone.
        if (image.load(dossier + QStringLiteral("Repas%1.png").arg(b.TypeFamille))) {
            bouton->SetPicture(image);
            bouton->SetShowImage(true);
        }
        bouton->move(x, y);
        // A new row after a button placed at 560 or further.
        if (x >= 560) {
            x = 50;
            y += kScanPas;
        } else {
            x += kScanPas;
        }
        // The index is captured, not the type. It stays right because any change in the number or
        // order of types rebuilds the buttons.
        connect(bouton, &TButtonEx::clicked, this, [this, i] {
            m_controleur->ClickBoutonRepas(i);
            MealButtonsChanged();
        });
        // Treated like a single click, so that a quick second touch on the same meal counts too.
        connect(bouton, &TButtonEx::DoubleClicked, this, [this, i] {
            m_controleur->ClickBoutonRepas(i);
            MealButtonsChanged();
        });
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        bouton->show();
        m_boutonsRepas.append(bouton);
    }
}

void TFrmScanEleve::MealButtonsChanged()
{
    const QList<TBoutonRepasScan> &boutons = m_controleur->MealButtons();
    // Buttons are kept while the types match in number and order, and only their state is updated.
    // This matters during a touch, since rebuilding deletes the very button whose signal is being
    // handled.
    bool memes = boutons.size() == m_boutonsRepas.size();
    for (int i = 0; memes && i < boutons.size(); ++i)
        memes = m_boutonsRepas[i]->Tag == boutons[i].TypeId;
    if (!memes)
        RebuildMealButtons();
    for (int i = 0; i < boutons.size() && i < m_boutonsRepas.size(); ++i) {
        // Signals are blocked so that setting the state does not come back as a touch. The
        // controller's Down overrides whatever the button did by itself, for instance when a
        // choice is refused.
        QSignalBlocker bloque(m_boutonsRepas[i]);
        m_boutonsRepas[i]->SetDown(boutons[i].Down);
        m_boutonsRepas[i]->SetActif(boutons[i].Actif || boutons[i].Enabled);
        m_boutonsRepas[i]->setEnabled(boutons[i].Enabled);
    }
    btnValiderChoixRepas->setEnabled(m_controleur->ValidateEnabled());
    btnValiderChoixRepas->SetActif(m_controleur->ValidateEnabled());
    ShowChosenList();
}

void TFrmScanEleve::ShowChosenList()
{
    // The labels are rebuilt at every call, since both the list of meals and the window size may
    // have changed.
    qDeleteAll(m_labelsChoisis);
    m_labelsChoisis.clear();
    if (!m_controleur)
        return;
    const QStringList lignes = m_controleur->ChosenLines();
    // The first line sits 80 pixels below the coin and each one after it 30 lower.
    int y = imgSolde->y() + 80;
    for (const QString &ligne : lignes) {
        QLabel *l = Texte(panRepas2, ligne, "lblRepasChoisi", 18);
        QFont f(QStringLiteral("Tahoma"));
        f.setPointSize(18);
        l->setFont(f);
        // On a page 1280 wide with the coin at x 1080, 1280 - 1080 - 10 gives 190, so the minimum
        // of 200 applies.
        l->setGeometry(imgSolde->x(), y, std::max(200, panRepas2->width() - imgSolde->x() - 10), 30);
        l->show();
        m_labelsChoisis.append(l);
        y += 30;
    }
}

void TFrmScanEleve::SecurityChanged()
{
    const bool verrou = m_controleur->Locked();
    panCode->setVisible(verrou);
    // Raised again here because the lock can fall while any screen is displayed.
    if (verrou)
        panCode->raise();
    lblConsigneSecu->setText(m_controleur->SecurityPrompt().isEmpty()
                                 ? QStringLiteral("Tapez le code de la borne.")
                                 : m_controleur->SecurityPrompt());
    edCodeSecu->setText(m_controleur->CodeText());
    panCentral->setVisible(!verrou && m_screen == 0);
    // btnParametre, btnRetour and btnEteindre are not in this list; their handlers test the lock
    // themselves.
    for (TButtonEx *b :
         {btnRecherche, btnCommandeDuJour, btnSimple2, btnMultiple2, btnParamCommande, btnQuitter})
        b->setEnabled(!verrou);
}

void TFrmScanEleve::SettingsChanged()
{
    const KioskSettings &s = m_controleur->Settings();
    // Shows the tick of the current mode and hides the other two.
    for (int i = 0; i < 3; ++i)
        imgMode[i]->setVisible(s.Mode == i);
    lblVersion->setText(m_controleur->VersionLabel());
    const QString libelle = m_controleur->MealLabel();
    // The meal's name is displayed only in mode 0, where one type is set in advance for everybody.
    lblBorne->setVisible(s.Mode == 0);
    lblLibelleRepas->setVisible(s.Mode == 0);
    lblLibelleRepas->setText(libelle);
    btnCommandeDuJour->setVisible(m_controleur->CommandeButtonVisible());
    btnAnnulerCommande->setEnabled(m_controleur->CanCancelLastOrder());
}

void TFrmScanEleve::BlinkSolde()
{
    // Back to white when the page is left, so the amount is not still in its blinking colour when
    // it next appears.
    if (!lblMontantSolde->isVisible() || m_screen != 5) {
        ScanCouleurTexte(lblMontantSolde, Qt::white);
        return;
    }
    // Without a level the colour is left as it is and the blink phase does not advance.
    const std::optional<TNiveauSoldeScan> niveau = m_controleur->BlinkSolde(lblMontantSolde->text());
    if (!niveau)
        return;
    // The phase flips at each 600 ms tick, so a full blink takes 1.2 seconds. The alert level
    // alternates white with the background colour and makes the amount vanish; the low level
    // alternates red with white.
    m_clignotant = !m_clignotant;
    switch (*niveau) {
    case TNiveauSoldeScan::Normal:
        ScanCouleurTexte(lblMontantSolde, Qt::white);
        break;
    case TNiveauSoldeScan::Alerte:
        ScanCouleurTexte(lblMontantSolde, m_clignotant ? Qt::white : kScanFond);
        break;
    case TNiveauSoldeScan::Bas:
        ScanCouleurTexte(lblMontantSolde, m_clignotant ? Qt::red : Qt::white);
        break;
    }
}

// ---- Settings and lock.

void TFrmScanEleve::btnParametreClick()
{
    // Locked means locked: the pad is the only way in.
    if (CodePadShown())
        return;
    // Without a code the pad asks for one first, then opens the settings.
    m_parametresApresCode = m_controleur->NeedsNewCode();
    // On false the settings stay closed and the pad is refreshed. The flag was set before this
    // call, so that UnlockedBy can open the settings once the new code has been entered.
    if (!m_controleur->OpenSettings()) {
        SecurityChanged();
        return;
    }
    lblVersion->setText(m_controleur->VersionLabel());
    if (m_screen != 6)
        ShowScreen(6);
}

void TFrmScanEleve::UnlockedBy(bool ouvert)
{
    // Runs after a failure too, to show the new prompt and the digits that remain.
    SecurityChanged();
    // An accepted entry may leave the kiosk locked; the screen changes only once the pad is really
    // gone.
    if (!ouvert || CodePadShown())
        return;
    MessageShown(m_controleur->Message());
    // The flag serves once: a later unlock leads to the home screen.
    if (m_parametresApresCode) {
        m_parametresApresCode = false;
        ShowScreen(6);
        return;
    }
    ShowScreen(0);
}

void TFrmScanEleve::btnSimple2Click()
{
    // The buttons are built before the page is shown, with the controller's current type already
    // down.
    BuildTypeButtons();
    ShowScreen(1);
}

void TFrmScanEleve::BuildTypeButtons()
{
    qDeleteAll(m_boutonsType);
    m_boutonsType.clear();
    m_etatsType = m_controleur->TypeButtons();
    // Same grid as the meal buttons, six to a row.
    int x = 50;
    int y = 100;
    for (int i = 0; i < m_etatsType.size(); ++i) {
        const TBoutonRepasScan &b = m_etatsType[i];
        auto *bouton = new TButtonEx(b.Libelle, panTypeRepas);
        bouton->setObjectName(QStringLiteral("btnType%1").arg(b.TypeId));
        bouton->Tag = b.TypeId;
        bouton->resize(kScanCote, kScanCote);
        bouton->SetAllowUp(true);
        bouton->SetCouleur(kScanNavigation);
        bouton->SetCouleurDown(kScanPresse);
        bouton->SetDown(b.Down);
        bouton->move(x, y);
        if (x >= 560) {
            x = 50;
            y += kScanPas;
        } else {
            x += kScanPas;
        }
        // Radio buttons: a touch releases the others.
        connect(bouton, &TButtonEx::clicked, this, [this, bouton] {
            for (TButtonEx *autre : m_boutonsType) {
                if (autre != bouton) {
                    // Releasing the others with their signals blocked keeps one touch from setting
                    // off the reactions of the rest.
                    QSignalBlocker bloque(autre);
                    autre->SetDown(false);
                }
            }
        });
        bouton->show();
        m_boutonsType.append(bouton);
    }
}

void TFrmScanEleve::btnConfimerClick()
{
    // -1 means that no button is down. If several were, the last would win, but the touch handler
    // releases all the others.
    int typeId = -1;
    for (TButtonEx *b : m_boutonsType)
        if (b->Down())
            typeId = b->Tag;
    if (typeId == -1) {
        MessageShown(QStringLiteral("Aucun repas sélectionné"));
        return;
    }
    // The controller can still refuse the type. Its own message is preferred, and the page stays
    // open for another choice.
    if (!m_controleur->SetModeUnRepas(typeId)) {
        MessageShown(m_controleur->Message().isEmpty() ? QStringLiteral("Aucun repas sélectionné")
                                                       : m_controleur->Message());
        return;
    }
    // Updates the tick of the mode and the meal's name before the home screen appears.
    SettingsChanged();
    RetourAccueil();
}

void TFrmScanEleve::btnQuitterClick()
{
    if (CodePadShown())
        return;
    // A blank command means just closing. The test also protects takeFirst, which needs at least
    // one element: "bureau.exe /max" splits into the program bureau.exe and the argument /max.
    if (!m_commandeBureau.trimmed().isEmpty()) {
        QStringList args = QProcess::splitCommand(m_commandeBureau);
        const QString program = args.takeFirst();
        // A failed launch is only traced; the kiosk closes all the same.
        if (!m_lanceur(program, args))
            WriteTraceLog(QStringLiteral("Borne : la commande « ") + m_commandeBureau +
                          QStringLiteral(" » n'a pas pu être lancée."));
    }
    close();
}

void TFrmScanEleve::btnEteindreClick()
{
    // The lock comes before the question, so nobody can switch off a locked kiosk from here.
    if (CodePadShown())
        return;
    if (!AskConfirmation(QStringLiteral("Confirmez-vous l'extinction de la borne ?")))
        return;
    // When the system refuses, the kiosk keeps running and the message band says so.
    if (!ShutdownWindows(false, 0))
        MessageShown(QStringLiteral("Le système a refusé l'extinction de la borne."));
}

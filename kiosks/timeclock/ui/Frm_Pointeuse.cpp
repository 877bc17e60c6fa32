/*
 * Shows the staff time clock full screen and turns each code read into a line of the day's
 * clocking. The first show event builds the two panels and the controller; until then a code that
 * arrives is dropped. The reader passes each code to CardScanned(), which asks the controller to
 * record it and picks what to display from the state returned. Two timers run apart from each
 * other: one refreshes the time, the other counts the seconds of a shown profile in m_compteur and
 * then brings back the card panel. LancePointeuse() creates the window only after the database has
 * answered, because showing it opens the clocking.
 */
#include "kiosks/timeclock/ui/Frm_Pointeuse.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "kiosks/ui/AttenteConnexion.h"
#include "kiosks/ui/LecteurCarte.h"
#include "shell/Frm_PreviewImage.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>

namespace {
// Size shared by the card and profile panels, from which their centring and the positions inside
// them are worked out. In a 1024 by 768 window they sit at (1024 - 633) / 2 = 195 and (768 - 304)
// / 2 = 232.
constexpr int kPointeusePanneauL = 633;
constexpr int kPointeusePanneauH = 304;

// Paints a widget in one colour with white text. Window and WindowText serve the frames, Base and
// Text the line edit, which this way melts into its panel.
void PointeuseFond(QWidget *w, const QColor &couleur)
{
    // Without this a plain child widget lets its parent show through, and the Window colour would
    // have no effect.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, couleur);
    p.setColor(QPalette::Base, couleur);
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Text, Qt::white);
    w->setPalette(p);
}

// The card drawn on the card panel: the reader's gesture, not a brand.
QPixmap PointeuseImageCarte()
{
    QPixmap image(256, 194);
    // A new pixmap has undefined content, so it is cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(QColor(60, 60, 160));
    p.drawRoundedRect(QRectF(20, 30, 216, 134), 14, 14);
    p.setBrush(QColor(230, 190, 70));
    p.drawRoundedRect(QRectF(44, 70, 44, 34), 5, 5);
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    // Three waves around one centre: each step moves the box 14 up and left and makes it 28
    // larger, so the centre stays at (170, 87). Qt counts angles in sixteenths of a degree, so
    // each arc runs from -45 to +45 degrees and opens to the right.
    for (int i = 0; i < 3; ++i)
        p.drawArc(QRectF(150 - i * 14, 62 - i * 14, 40 + i * 28, 50 + i * 28), -45 * 16, 90 * 16);
    return image;
}
} // namespace

// Builds only what does not depend on the clocking. panCarte, panProfil and their contents stay
// null until StartTimeClock().
TFrmPointeuse::TFrmPointeuse(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmPointeuse"));
    setWindowTitle(QStringLiteral("FrmPointeuse"));
    panPrincipal = new QFrame(this);
    panPrincipal->setObjectName(QStringLiteral("panPrincipal"));
    PointeuseFond(panPrincipal, QColor(0, 27, 68));

    lblTime = new QLabel(panPrincipal);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    QFont heure(QStringLiteral("Tahoma"));
    heure.setPixelSize(53);
    heure.setBold(true);
    lblTime->setFont(heure);
    lblTime->setAlignment(Qt::AlignCenter);
    lblTime->setStyleSheet(QStringLiteral("color: white"));

    // Kept hidden: it only holds the picture that BuildScanPanel() copies onto the card panel.
    imgCarte = new QLabel(this);
    imgCarte->setObjectName(QStringLiteral("imgCarte"));
    imgCarte->setPixmap(PointeuseImageCarte());
    imgCarte->hide();

    timerHorloge = new QTimer(this);
    timerHorloge->setObjectName(QStringLiteral("timerHorloge"));
    // Two refreshes a second, so that the displayed second lags by about half a second at worst.
    timerHorloge->setInterval(500);
    connect(timerHorloge, &QTimer::timeout, this, &TFrmPointeuse::timerHorlogeTimer);
    timerHorloge->start();
    timerAffichageProfil = new QTimer(this);
    timerAffichageProfil->setObjectName(QStringLiteral("timerAffichageProfil"));
    // One tick a second while a profile is displayed. The timer is started by CardScanned(), not
    // here.
    timerAffichageProfil->setInterval(1000);
    connect(timerAffichageProfil, &QTimer::timeout, this, &TFrmPointeuse::timerAffichageProfilTimer);

    // The reader types into whatever has the focus; a code read while a
    // profile is shown waits for its turn instead of being lost.
    m_lecteur = std::make_unique<TLecteurCarte>(this, [this](const QString &code) { CardScanned(code); });
    resize(1024, 768);
    ShowClockTime();
}

TFrmPointeuse::~TFrmPointeuse()
{
    // The reader's callback holds this window, so the reader goes first, while the widgets and the
    // controller it reaches still exist.
    m_lecteur.reset();
}

void TFrmPointeuse::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown several times; the flag keeps the panels from being built again.
    if (!m_demarre)
        StartTimeClock();
}

void TFrmPointeuse::closeEvent(QCloseEvent *event)
{
    // Once the controller is gone, CardScanned() returns early, so a code read after closing
    // records nothing.
    FreeTimeClock();
    QWidget::closeEvent(event);
}

void TFrmPointeuse::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages these widgets, so the background and the panels are placed by hand at each
    // resize.
    panPrincipal->setGeometry(rect());
    PlacePanels();
}

void TFrmPointeuse::StartTimeClock()
{
    m_demarre = true;
    CentreClockLabel();
    BuildScanPanel();
    BuildProfilePanel();
    PlacePanels();
    // The year's pairs and the staff are read at each scan, not here.
    m_controleur = std::make_unique<TControleurPointeuse>(GlobalParams.ANNEE, GlobalParams.RFID_REPAS);
    // Has to follow BuildScanPanel(), which creates edCarte.
    edCarte->setFocus();
}

void TFrmPointeuse::FreeTimeClock()
{
    timerAffichageProfil->stop();
    m_controleur.reset();
}

void TFrmPointeuse::CentreClockLabel()
{
    lblTime->setGeometry(0, 56, width(), 70);
}

// Places a white label at a fixed point of a panel and fits it to its text. The fit is made once,
// so a caller that changes the text later must see to the size itself.
QLabel *TFrmPointeuse::AddPanelLabel(QFrame *panel, const QString &text, const QString &hint,
                                     Qt::Alignment alignment, bool bold, int fontSize, int top, int left)
{
    auto *label = new QLabel(text, panel);
    label->setToolTip(hint);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QFont f(QStringLiteral("Tahoma"));
    f.setPointSize(fontSize);
    f.setBold(bold);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: white"));
    label->move(left, top);
    label->adjustSize();
    return label;
}

void TFrmPointeuse::BuildScanPanel()
{
    panCarte = new QFrame(panPrincipal);
    panCarte->setObjectName(QStringLiteral("panCarte"));
    panCarte->resize(kPointeusePanneauL, kPointeusePanneauH);
    PointeuseFond(panCarte, QColor(128, 128, 255));
    auto *image = new QLabel(panCarte);
    image->setObjectName(QStringLiteral("imgCartePanneau"));
    image->setPixmap(imgCarte->pixmap());
    image->setGeometry((kPointeusePanneauL - 256) / 2, 23, 256, 194);
    AddPanelLabel(panCarte, QStringLiteral("Veuillez scanner votre carte"), QString(), Qt::AlignLeft, false, 25,
                  205, 101);
    edCarte = new QLineEdit(panCarte);
    edCarte->setObjectName(QStringLiteral("edCarte"));
    edCarte->setFrame(false);
    PointeuseFond(edCarte, QColor(128, 128, 255));
    edCarte->setGeometry(235, 260, 160, 24);
    // The window is already being shown when this runs, and Qt leaves children added at that point
    // hidden until they are shown explicitly.
    panCarte->show();
}

void TFrmPointeuse::BuildProfilePanel()
{
    panProfil = new QFrame(panPrincipal);
    panProfil->setObjectName(QStringLiteral("panProfil"));
    panProfil->resize(kPointeusePanneauL, kPointeusePanneauH);
    PointeuseFond(panProfil, QColor(10, 90, 195));
    // Created empty: ShowProfileMessage() sizes and centres it for each message.
    lblMessage = AddPanelLabel(panProfil, QString(), QString(), Qt::AlignCenter, false, 18, 50, 20);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblNom = AddPanelLabel(panProfil, QStringLiteral("Nom"), QString(), Qt::AlignLeft, false, 18, 90, 20);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblPrenom = AddPanelLabel(panProfil, QStringLiteral("Prénom"), QString(), Qt::AlignLeft, false, 18, 140, 20);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    // The labels were fitted to their placeholder words, too narrow for real names. They become
    // 633 - 107 - 60 = 466 wide and, starting at 20, end at 486, which leaves 20 pixels before the
    // photo at 506.
    for (QLabel *l : {lblNom, lblPrenom})
        l->resize(kPointeusePanneauL - 107 - 60, l->height());
    imgPhoto = new QLabel(panProfil);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setGeometry(kPointeusePanneauL - 107 - 20, 24, 107, 129);
    panProfil->hide();
}

void TFrmPointeuse::PlacePanels()
{
    // Resize events can come before the panels exist, hence the null check.
    for (QFrame *panel : {panCarte, panProfil})
        if (panel)
            panel->move((width() - kPointeusePanneauL) / 2, (height() - kPointeusePanneauH) / 2);
}

void TFrmPointeuse::ShowClockTime()
{
    // Read through Clock, so the display follows the same time source as the tests' fixed clock.
    lblTime->setText(Clock::Now().ToTime().toString(QStringLiteral("HH:mm:ss")));
}

void TFrmPointeuse::timerHorlogeTimer()
{
    ShowClockTime();
}

void TFrmPointeuse::timerAffichageProfilTimer()
{
    // Three ticks bring the counter from 0 to 3 and the fourth hides the panel, which makes about
    // four seconds.
    if (m_compteur < 3) {
        ++m_compteur;
        return;
    }
    panProfil->hide();
    timerAffichageProfil->stop();
    // Enabled before taking the focus, since a disabled widget cannot receive it.
    edCarte->setEnabled(true);
    edCarte->setFocus();
}

void TFrmPointeuse::ShowProfileMessage(const QString &text)
{
    lblMessage->setText(text);
    lblMessage->adjustSize();
    // The left edge depends on the width just adjusted: a message 233 wide starts at (633 - 233) /
    // 2 = 200.
    lblMessage->move((kPointeusePanneauL - lblMessage->width()) / 2, 50);
    panProfil->show();
    // Both panels occupy the same place, so the profile has to be brought in front of the card
    // panel.
    panProfil->raise();
}

// Shows the member's photo in a 107 by 129 frame that starts in the profile panel's colour. An id
// of 0 asks for no photo and skips the lookup.
void TFrmPointeuse::ShowStaffPhoto(int personnelId)
{
    QImage cadre(107, 129, QImage::Format_RGB32);
    cadre.fill(QColor(10, 90, 195));
    const QImage photo = personnelId > 0 ? TControleurPointeuse::PhotoPersonnel(personnelId) : QImage();
    if (photo.isNull()) {
        // Otherwise the previous member's photo would stay beside the new name.
        imgPhoto->clear();
        return;
    }
    StretchBitmap(photo, cadre, true);
    imgPhoto->setPixmap(QPixmap::fromImage(cadre));
}

// Records a code and shows the outcome. Arrivee, Depart and Echec all lead to the timed profile,
// so a failed write is displayed with the member's name and its own message.
void TFrmPointeuse::CardScanned(const QString &code)
{
    edCarte->setText(code);
    if (!m_controleur || code.trimmed().isEmpty())
        return;
    const TControleurPointeuse::TResultat r = m_controleur->Scan(code);
    edCarte->clear();
    switch (r.Etat) {
    case TControleurPointeuse::TEtat::Ignore:
        // A repeated read leaves the displayed profile and its countdown as they are.
        return;
    case TControleurPointeuse::TEtat::Inconnu:
        // Nobody's name stays under "Carte non reconnue".
        lblNom->clear();
        lblPrenom->clear();
        ShowStaffPhoto(0);
        ShowProfileMessage(r.Message);
        timerAffichageProfil->stop();
        edCarte->setEnabled(true);
        return;
    default:
        break;
    }
    lblNom->setText(r.Nom);
    lblPrenom->setText(r.Prenom);
    ShowStaffPhoto(r.PersonnelId);
    ShowProfileMessage(r.Message);
    // Another card read during the display is handled at once and shown for
    // its own four seconds.
    m_compteur = 0;
    // Starting a running timer restarts its current second too, so a card read in mid-display gets
    // its full time.
    timerAffichageProfil->start();
}

// Returns kCodeConnexionImpossible if the wait for the database ends without a connection,
// otherwise the exit code of the event loop.
int LancePointeuse(TStartupContext &context)
{
    // The clock waits for its server as long as it takes.
    if (!AttendConnexionBorne(*context.Module, context.Splash, QStringLiteral("Pointeuse")))
        return kCodeConnexionImpossible;
    // The splash is optional and gives way before the full-screen window appears.
    if (context.Splash)
        context.Splash->hide();
    TFrmPointeuse pointeuse;
    pointeuse.showMaximized();
    const int code = QApplication::exec();
    pointeuse.panPrincipalClick();
    return code;
}

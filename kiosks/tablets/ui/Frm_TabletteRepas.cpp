/*
 * Runs a touch window that records pupils' meals from files kept in the tablet's folder, so that
 * it can work without the network. StartTablet builds those files from the server when the pupils'
 * file is absent, then LitModeles reads them into m_ecoleHorsLigne, m_types and m_attente. The
 * user goes from a year to a class to photo frames on one side and picks a meal type on the other;
 * a press on a frame applies m_typeChoisi to that pupil in m_attente. Synchronising sends
 * m_attente first, then rewrites and rereads the files. Frames keep raw pointers to pupils, so
 * they are deleted before m_ecoleHorsLigne is replaced.
 */
#include "kiosks/tablets/ui/Frm_TabletteRepas.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "meals/EchangeRepasLmv.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/CadrePhoto2.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QThread>
#include <QTimer>

namespace {

const QColor kTabRepasFond(218, 228, 243);
const QColor kTabRepasBleu(52, 152, 219);
const QColor kTabRepasVert(39, 174, 96);
const QColor kTabRepasTexte(77, 77, 77);
// The column widths leave room for panels 150 wide placed at x = 7, and for the scroll buttons,
// which use the same position and width.
constexpr int kTabRepasColonneGauche = 166;
constexpr int kTabRepasColonneDroite = 169;
// The banner and the waiting strip together take 104 + 30 = 134 pixels above the columns. Dispose
// and ParPage both subtract them, so a new strip must be counted in both places.
constexpr int kTabRepasBandeau = 104;
constexpr int kTabRepasBandeAttente = 30;
constexpr int kTabRepasBarre = 40;
// Tag of the back panels. ClassPanelMouseDown uses it to tell them from class panels, whose Tag is
// a year, so no year may have this value.
constexpr int kTabRepasRetour = 999;

// The window's small pictures, drawn rather than shipped: 1 the back arrow,
// 4 to 8 the meal families.
QPixmap TabRepasIcone(int numero, int largeur, int hauteur)
{
    QPixmap p(largeur, hauteur);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The drawing fits a centred square that leaves 10 pixels in all on the shorter side: an icon
    // 48 wide in a taller panel gives a square of 38.
    const int c = std::min(largeur, hauteur) - 10;
    const QRect carre((largeur - c) / 2, (hauteur - c) / 2, c, c);
    if (numero == 1) {
        g.setPen(QPen(QColor(60, 60, 60), 4, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(carre.left(), carre.center().y(), carre.right(), carre.center().y());
        g.drawLine(carre.left(), carre.center().y(), carre.left() + c / 3, carre.top() + c / 6);
        g.drawLine(carre.left(), carre.center().y(), carre.left() + c / 3, carre.bottom() - c / 6);
        return p;
    }
    g.setPen(QPen(Qt::white, 2));
    g.setBrush(Qt::NoBrush);
    switch (numero) {
    case 4: // sandwich: two slices
        // The slices share the middle of the square: the upper one runs from one sixth to one half
        // of its height, the lower one from one half to five sixths.
        g.drawRoundedRect(carre.adjusted(0, c / 6, 0, -c / 2), 4, 4);
        g.drawRoundedRect(carre.adjusted(0, c / 2, 0, -c / 6), 4, 4);
        break;
    case 5: // hot meal: a plate
        g.drawEllipse(carre);
        g.drawEllipse(carre.adjusted(c / 4, c / 4, -c / 4, -c / 4));
        break;
    case 6: // drink: a glass
        g.drawLine(carre.topLeft(), QPoint(carre.left() + c / 5, carre.bottom()));
        g.drawLine(carre.topRight(), QPoint(carre.right() - c / 5, carre.bottom()));
        g.drawLine(QPoint(carre.left() + c / 5, carre.bottom()),
                   QPoint(carre.right() - c / 5, carre.bottom()));
        break;
    case 7: // soup: a bowl
        // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
        // at 180 degrees and sweeping 180 more closes the lower half of the circle.
        g.drawChord(carre, 180 * 16, 180 * 16);
        break;
    default: // anything else: a star of three strokes
        g.drawLine(carre.topLeft(), carre.bottomRight());
        g.drawLine(carre.topRight(), carre.bottomLeft());
        g.drawLine(QPoint(carre.center().x(), carre.top()), QPoint(carre.center().x(), carre.bottom()));
        break;
    }
    return p;
}

// Gives the TabRepasIcone number for a meal family. The two numberings differ (family 1 is drawn
// by case 5, family 2 by case 4), and a family without a case here, such as 4, gets the star.
int TabRepasIconeFamille(int famille)
{
    switch (famille) {
    case 1:
        return 5;
    case 2:
        return 4;
    case 3:
        return 7;
    case 5:
        return 6;
    default:
        return 8;
    }
}

// Sizes are in pixels, not points, because the window is laid out with fixed pixel positions that
// text must fit whatever the screen's density.
QFont TabRepasPolice(int pixels, bool gras = true)
{
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(pixels);
    f.setBold(gras);
    return f;
}

QPushButton *TabRepasBouton(const QString &texte, const QString &bulle, QWidget *parent)
{
    auto *b = new QPushButton(texte, parent);
    b->setToolTip(bulle);
    b->setFont(TabRepasPolice(16));
    b->setFixedSize(170, 60);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background-color: rgb(10, 90, 195); color: white; border: none; }"
                       "QPushButton:disabled { background-color: rgb(150, 160, 180); }"));
    return b;
}

// What a long step must still let happen: the status repainted, the clock ticking.
void TabRepasRepeint()
{
    // Clicks made meanwhile stay queued and are delivered later, so a long step cannot be
    // re-entered by a press. Timers do still fire here, including the single shot that calls
    // FormShow.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// ---- panel

TPanneauTablette::TPanneauTablette(QWidget *parent)
    : QFrame(parent), lblCaption(new QLabel(this)), imgIcone(new QLabel(this))
{
    setFixedSize(150, kHorsLignePanneauHauteur);
    setAutoFillBackground(true);
    lblCaption->setGeometry(2, 2, width() - 4, height() - 5);
    lblCaption->setAlignment(Qt::AlignCenter);
    lblCaption->setWordWrap(true);
    // Both labels let the mouse through, so a press on the text or the picture reaches the panel's
    // own mousePressEvent.
    lblCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgIcone->setAlignment(Qt::AlignCenter);
    imgIcone->setAttribute(Qt::WA_TransparentForMouseEvents);
    imgIcone->hide();
    lblCaption->setFont(TabRepasPolice(13));
}

QString TPanneauTablette::Caption() const
{
    return lblCaption->text();
}

// The palette is set on the caption as well as on the panel, so that the text colour follows the
// background.
void TPanneauTablette::SetCouleur(const QColor &couleur, const QColor &texte)
{
    m_couleur = couleur;
    QPalette p = palette();
    p.setColor(QPalette::Window, couleur);
    p.setColor(QPalette::WindowText, texte);
    setPalette(p);
    lblCaption->setPalette(p);
}

void TPanneauTablette::SetGras(bool gras)
{
    QFont f = lblCaption->font();
    f.setBold(gras);
    lblCaption->setFont(f);
}

bool TPanneauTablette::Gras() const
{
    return lblCaption->font().bold();
}

// The width also selects the layout. At 48 the icon takes x = 3 to 50 and the caption is moved
// beside it, from 51 with 150 - 2 - 51 = 97 pixels. With another width the caption keeps the whole
// panel and the icon lies within the same area.
void TPanneauTablette::SetIcone(const QPixmap &icone, int largeur)
{
    imgIcone->setPixmap(icone);
    imgIcone->show();
    imgIcone->setGeometry(largeur == 48 ? 3 : 1, 1, largeur, height());
    if (largeur == 48)
        lblCaption->setGeometry(imgIcone->geometry().right() + 1, 2,
                                width() - 2 - (imgIcone->geometry().right() + 1), height() - 5);
}

// The handler is called last, after the base class, and nothing touches the panel afterwards. The
// handlers set by the window rebuild another column or just hide their own, so the pressed panel
// is not deleted during its own event.
void TPanneauTablette::mousePressEvent(QMouseEvent *event)
{
    QFrame::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && OnPress)
        OnPress(this);
}

// ---- window

TFrmTabletteRepas::TFrmTabletteRepas(const QString &dossier, QWidget *parent)
    : QWidget(parent), m_dossier(dossier.isEmpty() ? GetTabletsFolder() : dossier)
{
    setObjectName(QStringLiteral("FrmTabletteRepas"));
    setWindowTitle(QStringLiteral("Tablette repas"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kTabRepasFond);
    setPalette(p);
    // Resizing a hidden widget only leaves a resize event pending until it is shown, so
    // resizeEvent, which needs the children created below, does not run at this point.
    resize(1280, 800);

    panHaut = new QWidget(this);
    panHaut->setObjectName(QStringLiteral("panHaut"));
    btnQuitter = TabRepasBouton(QStringLiteral("QUITTER"), QStringLiteral("Fermer l'application"), panHaut);
    btnSynchronisation = TabRepasBouton(QStringLiteral("SYNCHRONISER"),
                                        QStringLiteral("Synchroniser les informations"), panHaut);
    lblStatut = new QLabel(panHaut);
    lblStatut->setFont(TabRepasPolice(16));
    lblHeure = new QLabel(panHaut);
    lblHeure->setFont(TabRepasPolice(27));
    lblDate = new QLabel(panHaut);
    lblDate->setFont(TabRepasPolice(16, false));
    for (QLabel *l : {lblHeure, lblDate}) {
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("color: rgb(77, 77, 77);"));
    }
    lblAttente = new QLabel(TexteRepasEnAttente(0), this);
    lblAttente->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblAttente->setFont(TabRepasPolice(14));

    panGauche = new QWidget(this);
    panAnnees = new QWidget(panGauche);
    panClasses = new QWidget(panGauche);
    panHautClasses = new QWidget(panGauche);
    panBasClasses = new QWidget(panGauche);
    btnHautClasses = new QPushButton(QStringLiteral("▲"), panHautClasses);
    btnBasClasses = new QPushButton(QStringLiteral("▼"), panBasClasses);
    panDroite = new QWidget(this);
    panTypes = new QWidget(panDroite);
    panSandwichs = new QWidget(panDroite);
    panHautSandwichs = new QWidget(panDroite);
    panBasSandwichs = new QWidget(panDroite);
    btnHautSandwichs = new QPushButton(QStringLiteral("▲"), panHautSandwichs);
    btnBasSandwichs = new QPushButton(QStringLiteral("▼"), panBasSandwichs);
    for (QPushButton *b : {btnHautClasses, btnBasClasses, btnHautSandwichs, btnBasSandwichs}) {
        b->setGeometry(7, 2, 150, kTabRepasBarre - 4);
        b->setFont(TabRepasPolice(18));
    }
    for (QWidget *w :
         {panHautClasses, panBasClasses, panHautSandwichs, panBasSandwichs, panClasses, panSandwichs})
        w->hide();
    zonePhotos = new QScrollArea(this);
    zonePhotos->setFrameShape(QFrame::NoFrame);
    // The scroll area does not size its content: ArrangePhotos must resize panPhotos itself, or
    // the frames below the visible part could not be reached.
    zonePhotos->setWidgetResizable(false);
    panPhotos = new QWidget;
    panPhotos->setObjectName(QStringLiteral("panPhotos"));
    // panPhotos is created without a parent because setWidget hands its ownership to the scroll
    // area.
    zonePhotos->setWidget(panPhotos);
    zonePhotos->setStyleSheet(QStringLiteral("background-color: rgb(218, 228, 243);"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);

    QObject::connect(btnQuitter, &QPushButton::clicked, this, [this] { btnRecapitulatifRetardClick(); });
    QObject::connect(btnSynchronisation, &QPushButton::clicked, this, [this] { btnSynchronisationClick(); });
    QObject::connect(btnHautClasses, &QPushButton::clicked, this, [this] { ChangePageClasses(-1); });
    QObject::connect(btnBasClasses, &QPushButton::clicked, this, [this] { ChangePageClasses(1); });
    QObject::connect(btnHautSandwichs, &QPushButton::clicked, this, [this] { ChangePageSandwichs(-1); });
    QObject::connect(btnBasSandwichs, &QPushButton::clicked, this, [this] { ChangePageSandwichs(1); });
    QObject::connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    // The layout and the clock are filled in once by hand, since the first resize event and the
    // first timer tick come only after the window is shown.
    Dispose();
    Timer1Timer();
}

TFrmTabletteRepas::~TFrmTabletteRepas() = default;

QString TFrmTabletteRepas::CheminFichier(const QString &nom) const
{
    return m_dossier + QLatin1Char('/') + nom;
}

// Lays out the children from the current window size and frees nothing. At 1280 x 800 the columns
// start at 134 and are 800 - 134 = 666 high; between its two bars of 40 panClasses gets 586. The
// std::max calls keep sizes from going negative in a very small window.
void TFrmTabletteRepas::Dispose()
{
    const int w = width(), h = height();
    panHaut->setGeometry(0, 0, w, kTabRepasBandeau);
    btnQuitter->move(20, 22);
    btnSynchronisation->move(210, 22);
    lblStatut->setGeometry(400, 22, std::max(0, w - 400 - 260), 60);
    lblHeure->setGeometry(w - 250, 14, 240, 40);
    lblDate->setGeometry(w - 250, 56, 240, 30);
    lblAttente->setGeometry(0, kTabRepasBandeau, w - 20, kTabRepasBandeAttente);
    const int haut = kTabRepasBandeau + kTabRepasBandeAttente;
    const int hc = std::max(0, h - haut);
    panGauche->setGeometry(0, haut, kTabRepasColonneGauche, hc);
    // The year column takes the full height and overlaps the class column and its bars, so the
    // navigation methods show one set and hide the other.
    panAnnees->setGeometry(0, 0, kTabRepasColonneGauche, hc);
    panHautClasses->setGeometry(0, 0, kTabRepasColonneGauche, kTabRepasBarre);
    panBasClasses->setGeometry(0, hc - kTabRepasBarre, kTabRepasColonneGauche, kTabRepasBarre);
    panClasses->setGeometry(0, kTabRepasBarre, kTabRepasColonneGauche, std::max(0, hc - 2 * kTabRepasBarre));
    panDroite->setGeometry(w - kTabRepasColonneDroite, haut, kTabRepasColonneDroite, hc);
    panTypes->setGeometry(0, 0, kTabRepasColonneDroite, hc);
    panHautSandwichs->setGeometry(0, 0, kTabRepasColonneDroite, kTabRepasBarre);
    panBasSandwichs->setGeometry(0, hc - kTabRepasBarre, kTabRepasColonneDroite, kTabRepasBarre);
    panSandwichs->setGeometry(0, kTabRepasBarre, kTabRepasColonneDroite,
                              std::max(0, hc - 2 * kTabRepasBarre));
    zonePhotos->setGeometry(kTabRepasColonneGauche, haut,
                            std::max(0, w - kTabRepasColonneGauche - kTabRepasColonneDroite), hc);
}

// Photos are rearranged only while their area is visible; ShowPupils arranges them itself once it
// has shown the area again.
void TFrmTabletteRepas::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Dispose();
    if (zonePhotos->isVisible())
        ArrangePhotos();
}

// Qt sends a show event each time the window reappears, so m_demarre limits the start to the first
// one.
void TFrmTabletteRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_demarre) {
        m_demarre = true;
        // After the first paint: the start may ask the server and show boxes.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    }
}

void TFrmTabletteRepas::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Starts the clock, then loads the data unless StartTablet has already been called directly.
void TFrmTabletteRepas::FormShow()
{
    Timer1->start();
    // Once: a start already run (the window shown after it) is not run again
    // from the event loop of a long step.
    if (!m_startFait)
        StartTablet();
}

// Handler of the QUITTER button, despite its name. It goes through close(), so closeEvent does the
// cleaning up as for any other way of closing the window.
void TFrmTabletteRepas::btnRecapitulatifRetardClick()
{
    close();
}

void TFrmTabletteRepas::FormClose()
{
    Timer1->stop();
    m_lmv.reset();
    m_progression.reset();
}

void TFrmTabletteRepas::Timer1Timer()
{
    const TDateTime maintenant = Clock::Now();
    lblHeure->setText(maintenant.ToDateTime().toString(QStringLiteral("HH:mm:ss")));
    lblDate->setText(FormatDayMonth(maintenant));
}

// Repaints at once, because the long steps run on the interface thread and would otherwise hold
// the new text back until they end. An empty text clears the line.
void TFrmTabletteRepas::Statut(const QString &texte)
{
    lblStatut->setText(texte);
    lblStatut->repaint();
    TabRepasRepeint();
}

// A test given through SetTestConnexion replaces the built-in one. Otherwise the ping comes before
// the connection, so that an unreachable server and a refused connection get different messages; a
// null DataModule1 counts as no network. The failure is already shown when this returns false.
bool TFrmTabletteRepas::TesteConnexion()
{
    TConnexionTablette r = TConnexionTablette::Ok;
    if (m_testConnexion)
        r = m_testConnexion();
    else if (!DataModule1 || !DataModule1->PingServer())
        r = TConnexionTablette::PasDeReseau;
    else if (!DataModule1->Connect())
        r = TConnexionTablette::ConnexionEchouee;
    if (r == TConnexionTablette::PasDeReseau)
        ShowWarning(
            QStringLiteral("Il semblerait que vous n'êtes pas connecté au réseau.\r\nVeuillez vérifier votre "
                           "connexion."));
    else if (r == TConnexionTablette::ConnexionEchouee)
        ShowWarning(
            QStringLiteral("La connexion au serveur QUIO a échoué.\r\nVeuillez vérifier si vous vous trouvez "
                           "sur le bon réseau."));
    return r == TConnexionTablette::Ok;
}

// Loads m_ecole from the server for the workstation's site; each caller releases it with
// LibereEcole when done. On failure the reason is shown and m_ecole is null, which LoadOfflineData
// and SaveMealTypes check before working.
bool TFrmTabletteRepas::CreeEcole()
{
    const QString site = ReadRegistryString(kTabletteSiteRegistre).trimmed();
    try {
        // A blank site is passed as no list at all rather than as a list holding one empty name.
        m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE, site, false, TDateTime(),
                                           site.isEmpty() ? std::nullopt : std::optional<QStringList>({site}),
                                           false);
    } catch (const Exception &e) {
        m_ecole.reset();
        ShowError(QStringLiteral("Les élèves de l'école n'ont pas pu être chargés :\r\n") + e.Message());
        return false;
    }
    return true;
}

void TFrmTabletteRepas::LibereEcole()
{
    m_ecole.reset();
}

// Callback of the offline file's writing. The first call opens the progress window, and the call
// where position equals maximum, or where the user has cancelled, closes it. Returns false to ask
// the writer to stop.
bool TFrmTabletteRepas::ShowOfflineProgress(int position, int maximum, const QString &message,
                                            const QString &detail)
{
    if (!m_progression) {
        m_progression = std::make_unique<TFrmInProgress>();
        m_progression->SetTitle(QStringLiteral("Mode Hors Connexion"));
        m_progression->show();
    }
    m_progression->SetTexts(message, detail);
    m_progression->SetProgress(position, maximum);
    TabRepasRepeint();
    // Read before the reset below, which destroys the window that holds the answer.
    const bool annule = m_progression->Cancelled();
    if (position == maximum || annule)
        m_progression.reset();
    return !annule;
}

bool TFrmTabletteRepas::LoadOfflineData()
{
    if (!m_ecole)
        return false;
    try {
        EcritFichierHorsLigne(
            m_ecole.get(), CheminFichier(kHorsLigneFichier), GlobalParams.TAB_IMPLAN,
            [this](int position, int maximum, const QString &message, const QString &detail) {
                return ShowOfflineProgress(position, maximum, message, detail);
            });
    } catch (const Exception &e) {
        // An exception can come before the last step, the one that normally closes the progress
        // window, so it is closed here and does not stay in front of the message.
        m_progression.reset();
        ShowError(e.Message());
        return false;
    }
    return true;
}

bool TFrmTabletteRepas::SaveMealTypes()
{
    if (!m_ecole)
        return false;
    try {
        EcritTypesRepasTablette(m_ecole.get(), CheminFichier(kTabletteTypesRepasFichier));
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    return true;
}

// Rereads the three files and rebuilds the year and meal panels. Each file has its own try block,
// so one that cannot be read leaves the others usable: without the pupils there are no year
// panels, without the types no meal panels, and without m_attente a press on a pupil does nothing.
void TFrmTabletteRepas::LitModeles()
{
    // The frames go first: their Data points to pupils reached through m_ecoleHorsLigne, which is
    // released just below.
    for (TCadrePhoto2 *c : Cadres())
        delete c;
    m_classeOuverte = nullptr;
    m_ecoleHorsLigne.reset();
    try {
        m_ecoleHorsLigne =
            std::make_unique<TOffLineEcole>(QStringLiteral("école"), CheminFichier(kHorsLigneFichier));
    } catch (const Exception &e) {
        ShowError(e.Message() +
                  QStringLiteral("\r\nAppuyez sur « SYNCHRONISER » quand le réseau est disponible : "
                                 "le fichier sera refait."));
    }
    ShowYearPanels();
    try {
        m_types = TOffLineTypeRepas(CheminFichier(kTabletteTypesRepasFichier));
    } catch (const Exception &e) {
        m_types = TOffLineTypeRepas();
        ShowError(e.Message() +
                  QStringLiteral("\r\nAppuyez sur « SYNCHRONISER » quand le réseau est disponible : "
                                 "le fichier sera refait."));
    }
    try {
        m_attente = std::make_unique<TOffLineRepasEleves>(CheminFichier(kTabletteRepasElevesFichier));
        // Faulty lines do not reject the whole file: they are gathered into one warning and
        // m_attente stays in use.
        if (!m_attente->Erreurs().isEmpty()) {
            QStringList lignes;
            for (const TErreurLigneTablette &e : m_attente->Erreurs())
                lignes << e.message;
            ShowWarning(lignes.join(QStringLiteral("\r\n")));
        }
    } catch (const Exception &e) {
        m_attente.reset();
        ShowError(e.Message());
    }
    ShowMealTypePanels();
}

// Brings the window to its starting state. Only the absence of the pupils' file leads to the
// server; when it exists, the start goes straight to LitModeles. If the preparation fails the
// window stays open but empty, and the synchronise button can try again.
void TFrmTabletteRepas::StartTablet()
{
    // Set before any work, because Statut lets timers run and the pending FormShow would otherwise
    // start a second load inside this one.
    m_startFait = true;
    for (TCadrePhoto2 *c : Cadres())
        delete c;
    m_classeOuverte = nullptr;
    m_ecoleHorsLigne.reset();
    m_pageClasses = m_pageSandwichs = 1;
    m_panneauChoisi = nullptr;
    m_typeChoisi = 0;
    if (!QFileInfo::exists(CheminFichier(kHorsLigneFichier))) {
        if (!TesteConnexion())
            return;
        Statut(QStringLiteral("Préparation des données hors connexion"));
        // CreeEcole must come first, as the two writers read m_ecole. The chain stops at the first
        // failure, and LibereEcole then does no harm if nothing was loaded.
        const bool ok = CreeEcole() && LoadOfflineData() && SaveMealTypes();
        LibereEcole();
        Statut(QString());
        if (!ok)
            return;
    }
    LitModeles();
    panSandwichs->hide();
    panTypes->show();
    zonePhotos->show();
    ShowWaitingCount();
}

// ---- meal column

QList<TPanneauTablette *> TFrmTabletteRepas::Panneaux(QWidget *colonne) const
{
    // Direct children only, in the order they were created, which is also their order on the
    // screen. The result is a separate list, so callers may delete panels while going through it.
    return colonne->findChildren<TPanneauTablette *>(QString(), Qt::FindDirectChildrenOnly);
}

QList<TCadrePhoto2 *> TFrmTabletteRepas::Cadres() const
{
    return panPhotos->findChildren<TCadrePhoto2 *>(QString(), Qt::FindDirectChildrenOnly);
}

// Forgets the chosen panel when it is among those deleted, so that m_panneauChoisi cannot point to
// a destroyed panel. m_typeChoisi is kept.
void TFrmTabletteRepas::DeletePanels(QWidget *colonne)
{
    for (TPanneauTablette *p : Panneaux(colonne)) {
        if (p == m_panneauChoisi)
            m_panneauChoisi = nullptr;
        delete p;
    }
}

int TFrmTabletteRepas::ParPage(QWidget *colonne, QWidget *haut, QWidget *bas) const
{
    // From the window's own height: a hidden window has not laid its
    // columns out yet.
    Q_UNUSED(colonne);
    Q_UNUSED(haut);
    Q_UNUSED(bas);
    // For a window 800 high this passes 800 - 104 - 30 = 666, with two bars of 40, for the class
    // and sandwich columns alike.
    return ClassesParPageHorsLigne(std::max(0, height() - kTabRepasBandeau - kTabRepasBandeAttente),
                                   kTabRepasBarre, kTabRepasBarre);
}

// Builds the panel that heads a column and leads back; the caller sets OnPress. The arrow is 150 /
// 2 - 20 = 55 wide, not 48, so SetIcone leaves the caption across the full panel, and a long
// caption needs leading blanks to clear the arrow.
TPanneauTablette *TFrmTabletteRepas::PanneauRetour(QWidget *colonne, const QString &caption, int top)
{
    auto *p = new TPanneauTablette(colonne);
    p->move(7, top);
    p->Tag = kTabRepasRetour;
    p->lblCaption->setText(caption);
    p->lblCaption->setFont(TabRepasPolice(13));
    p->SetCouleur(kTabRepasFond, Qt::black);
    const int largeur = p->width() / 2 - 20;
    p->SetIcone(TabRepasIcone(1, largeur, p->height()), largeur);
    p->show();
    return p;
}

// Draws one panel per meal type, except that all sandwiches share a single panel at the place of
// the first one. A hot meal, two sandwiches and a soup give three panels, because k grows only
// when a panel is made.
void TFrmTabletteRepas::ShowMealTypePanels()
{
    m_typeChoisi = 0;
    m_panneauChoisi = nullptr;
    DeletePanels(panTypes);
    bool sandwich = false;
    int k = 0;
    for (int i = 0; i < m_types.Count(); ++i) {
        const TOffLineTypeRepasItem *t = m_types.GetItem(i);
        const bool estSandwich = t->TypeRepas == kTabletteTypeSandwich;
        if (estSandwich && sandwich)
            continue;
        auto *p = new TPanneauTablette(panTypes);
        p->move(7, 7 + kHorsLignePanneauPas * k++);
        p->SetCouleur(kTabRepasBleu, Qt::white);
        p->lblCaption->setFont(TabRepasPolice(13));
        p->SetIcone(TabRepasIcone(TabRepasIconeFamille(t->TypeFamille), 48, p->height()), 48);
        if (estSandwich) {
            sandwich = true;
            // The shared panel stands for no single type: its press opens the sandwich column
            // instead of choosing a type, so its Tag is not used as an id.
            p->Tag = 0;
            p->lblCaption->setText(QStringLiteral("Sandwich"));
            p->OnPress = [this](TPanneauTablette *) {
                m_pageSandwichs = 1;
                ShowSandwichPanels();
            };
        } else {
            p->Tag = t->Id;
            p->lblCaption->setText(t->Libelle);
            p->OnPress = [this](TPanneauTablette *panneau) { MealTypeMouseDown(panneau); };
        }
        p->show();
    }
    panHautSandwichs->hide();
    panBasSandwichs->hide();
}

// Rebuilds the sandwich column at m_pageSandwichs and puts it in place of the meal types. The mark
// on the chosen panel is removed, but m_typeChoisi stays as it was.
void TFrmTabletteRepas::ShowSandwichPanels()
{
    if (m_panneauChoisi)
        m_panneauChoisi->SetCouleur(kTabRepasBleu, Qt::white);
    m_panneauChoisi = nullptr;
    const QList<const TOffLineTypeRepasItem *> sandwichs = m_types.Sandwichs();
    const int n = ParPage(panDroite, panHautSandwichs, panBasSandwichs);
    const int total = static_cast<int>(sandwichs.size());
    // Rounds the page count up and brings the page back into range: 13 sandwiches at 5 a page give
    // (13 + 4) / 5 = 3 pages, and an empty list still counts as one. It relies on n being at least
    // 1.
    m_pageSandwichs = std::clamp(m_pageSandwichs, 1, std::max(1, (total + n - 1) / n));
    DeletePanels(panSandwichs);
    auto *retour = PanneauRetour(panSandwichs, QStringLiteral("             Choix des repas"), 7);
    retour->OnPress = [this](TPanneauTablette *) { BackToMealTypesMouseDown(); };
    int rang = 1;
    // i runs over the whole list while rang restarts at 1 below the back panel. With 5 a page,
    // page 2 shows items 5 to 9, and its first red value is 52 + 75 = 127, so the shades continue
    // from one page to the next.
    for (int i = (m_pageSandwichs - 1) * n; i < std::min(total, m_pageSandwichs * n); ++i) {
        auto *p = new TPanneauTablette(panSandwichs);
        p->move(7, 7 + kHorsLignePanneauPas * rang++);
        // Past the fourteenth sandwich the red stays at its brightest.
        p->SetCouleur(QColor(std::min(255, 52 + 15 * i), 152, 219), Qt::white);
        p->lblCaption->setFont(TabRepasPolice(13));
        p->lblCaption->setText(sandwichs[i]->Libelle);
        p->Tag = sandwichs[i]->Id;
        p->OnPress = [this](TPanneauTablette *panneau) { MealTypeMouseDown(panneau); };
        p->show();
    }
    btnBasSandwichs->setEnabled(m_pageSandwichs * n < total);
    btnHautSandwichs->setEnabled(m_pageSandwichs != 1);
    panTypes->hide();
    panHautSandwichs->show();
    panBasSandwichs->show();
    panSandwichs->show();
}

// Only the lower bound is checked here; ShowSandwichPanels clamps the upper one.
void TFrmTabletteRepas::ChangePageSandwichs(int delta)
{
    if (delta < 0 && m_pageSandwichs < 2)
        return;
    m_pageSandwichs += delta;
    // The chosen type stays chosen; its panel is drawn again unmarked.
    const int choisi = m_typeChoisi;
    ShowSandwichPanels();
    m_typeChoisi = choisi;
}

// The chosen type is left alone, so a sandwich picked before going back still applies to the next
// pupils pressed.
void TFrmTabletteRepas::BackToMealTypesMouseDown()
{
    panSandwichs->hide();
    panHautSandwichs->hide();
    panBasSandwichs->hide();
    panTypes->show();
}

// Makes the panel's type the one that pupil presses will use, and moves the green mark to it. The
// choice lasts until another panel is pressed or the meal panels are rebuilt, so one type can be
// given to many pupils in a row.
void TFrmTabletteRepas::MealTypeMouseDown(TPanneauTablette *panneau)
{
    if (!panneau || !m_types.FindById(panneau->Tag)) {
        m_panneauChoisi = nullptr;
        return;
    }
    if (m_panneauChoisi && m_panneauChoisi != panneau)
        m_panneauChoisi->SetCouleur(kTabRepasBleu, Qt::white);
    panneau->SetCouleur(kTabRepasVert, Qt::white);
    m_panneauChoisi = panneau;
    m_typeChoisi = panneau->Tag;
}

// ---- pupils

void TFrmTabletteRepas::ShowWaitingCount()
{
    lblAttente->setText(TexteRepasEnAttente(m_attente ? m_attente->Count() : 0));
}

// Redraws one frame's status from m_attente. The status is hidden first, so each early return
// leaves the frame without one, as for a pupil with no waiting meal today. The total is refreshed
// too, since a press may have changed it.
void TFrmTabletteRepas::ShowMealStatus(TCadrePhoto2 *cadre)
{
    cadre->SetStatusVisible(false);
    ShowWaitingCount();
    const auto *eleve = static_cast<const TOffLineEleve *>(cadre->Data);
    if (!eleve || !m_attente)
        return;
    const TRepasEnAttente *repas = m_attente->FindByEleveAndDate(eleve->ID, Clock::Now());
    if (!repas)
        return;
    const TOffLineTypeRepasItem *type = m_types.FindById(repas->TypeId);
    // The types are reread separately from the waiting meals, so a meal may refer to an id that
    // m_types does not hold.
    cadre->SetStatus(type ? type->Libelle : QStringLiteral("inconnu"));
    cadre->SetStatusColor(kTabRepasVert);
    cadre->SetStatusVisible(true);
}

// PresseEleve decides what the press does to the waiting meal. When it asks for a type, the user
// is told and the frame is left as it is. After any other outcome, an exception included, the
// status is drawn again from what m_attente really holds.
void TFrmTabletteRepas::PupilMouseDown(TCadrePhoto2 *cadre)
{
    const auto *eleve = static_cast<const TOffLineEleve *>(cadre->Data);
    if (!eleve || !m_attente)
        return;
    try {
        if (PresseEleve(*m_attente, eleve->ID, m_typeChoisi, Clock::Now()) ==
            TPressionTablette::ChoisirType) {
            ShowInfo(kTabletteChoisirType);
            return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    ShowMealStatus(cadre);
}

// Places the frames in rows from left to right, 18 pixels apart. For frames 150 wide in an area of
// 400, the first two go at 18 and 186; the third would end at 354 + 150 = 504 and starts a new
// row. The width is never less than one frame with its two margins.
void TFrmTabletteRepas::ArrangePhotos()
{
    const int largeur = std::max(zonePhotos->viewport()->width(), TCadrePhoto2::kLargeur + 36);
    int x = 18, y = 0, bas = 0;
    for (TCadrePhoto2 *c : Cadres()) {
        // The test x > 18 keeps the first frame of a row in place even if it is too wide, instead
        // of leaving an empty row above it.
        if (x > 18 && x + c->width() > largeur) {
            x = 18;
            y += c->height() + 20;
        }
        c->move(x, y);
        x += c->width() + 18;
        bas = y + c->height();
    }
    panPhotos->resize(largeur, bas + 20);
}

// Replaces the frames with those of the given class; a null class just empties the area. The area
// is hidden during the work so that the frames do not appear one by one.
void TFrmTabletteRepas::ShowPupils(TOffLineClasse *classe)
{
    zonePhotos->hide();
    TabRepasRepeint();
    for (TCadrePhoto2 *c : Cadres())
        delete c;
    m_classeOuverte = classe;
    if (classe)
        for (int i = 0; i < classe->Count(); ++i) {
            TOffLineEleve *e = classe->GetEleve(i);
            if (e->Radie)
                continue;
            auto *c = new TCadrePhoto2(panPhotos);
            c->setObjectName(QStringLiteral("cadre%1").arg(e->ID));
            // Data must be set before ShowMealStatus, which finds the pupil through it. The frame
            // does not own the pupil.
            c->Data = e;
            if (e->HasPhoto())
                c->AssignBitmap(e->Photo());
            c->SetCaption(e->NOM);
            c->SetCaption2(e->PRENOM);
            ShowMealStatus(c);
            // The connection ends when the frame is deleted, so the captured pointer is not used
            // after that.
            QObject::connect(c, &TCadrePhoto::MouseDown, this, [this, c](TCadrePhoto *, Qt::MouseButton b) {
                if (b == Qt::LeftButton)
                    PupilMouseDown(c);
            });
            c->show();
        }
    // Shown before the arranging, because a hidden scroll area may not have given its viewport the
    // final width that ArrangePhotos measures.
    zonePhotos->show();
    ArrangePhotos();
    TabRepasRepeint();
}

// ---- year and class navigation

void TFrmTabletteRepas::ShowYearPanels()
{
    DeletePanels(panAnnees);
    int k = 0;
    if (m_ecoleHorsLigne)
        for (const int annee : m_ecoleHorsLigne->Annees()) {
            auto *p = new TPanneauTablette(panAnnees);
            p->move(7, 7 + kHorsLignePanneauPas * k++);
            p->Tag = annee;
            p->lblCaption->setText(LibelleAnneeHorsLigne(annee));
            p->SetCouleur(CouleurAnneeTabletteRepas(annee), Qt::white);
            p->lblCaption->setFont(TabRepasPolice(14));
            p->OnPress = [this](TPanneauTablette *panneau) { YearPanelMouseDown(panneau); };
            p->show();
        }
    m_pageClasses = 1;
    m_anneeOuverte = -1;
    panAnnees->show();
    panClasses->hide();
    panHautClasses->hide();
    panBasClasses->hide();
}

void TFrmTabletteRepas::YearPanelMouseDown(TPanneauTablette *panneau)
{
    m_anneeOuverte = panneau->Tag;
    m_pageClasses = 1;
    OuvreAnnee();
}

// Rebuilds the class column for m_anneeOuverte at m_pageClasses. With 12 classes at 5 a page, page
// 3 shows items 10 and 11 below the back panel, and the down button is off since 15 < 12 is false.
// The page is not clamped here: the disabled buttons keep it in range.
void TFrmTabletteRepas::OuvreAnnee()
{
    if (!m_ecoleHorsLigne || m_anneeOuverte < 0)
        return;
    const int n = ParPage(panGauche, panHautClasses, panBasClasses);
    DeletePanels(panClasses);
    const QList<TOffLineClasse *> classes = m_ecoleHorsLigne->ListClassesOfAnnee(m_anneeOuverte);
    const int total = static_cast<int>(classes.size());
    const bool barres = total > 5;
    panHautClasses->setVisible(barres);
    panBasClasses->setVisible(barres);
    auto *retour = PanneauRetour(panClasses, QStringLiteral("Retour"), 7);
    retour->OnPress = [this](TPanneauTablette *) { BackToYearsMouseDown(); };
    int rang = 1;
    for (int i = (m_pageClasses - 1) * n; i < std::min(total, m_pageClasses * n); ++i) {
        auto *p = new TPanneauTablette(panClasses);
        p->move(7, 7 + kHorsLignePanneauPas * rang++);
        p->Tag = m_anneeOuverte;
        p->lblCaption->setText(classes[i]->CLASSELIB);
        p->SetCouleur(CouleurAnneeTabletteRepas(m_anneeOuverte), Qt::white);
        p->lblCaption->setFont(TabRepasPolice(14));
        p->OnPress = [this](TPanneauTablette *panneau) { ClassPanelMouseDown(panneau); };
        p->show();
    }
    btnBasClasses->setEnabled(m_pageClasses * n < total);
    btnHautClasses->setEnabled(m_pageClasses != 1);
    panAnnees->hide();
    panClasses->show();
}

void TFrmTabletteRepas::ChangePageClasses(int delta)
{
    if (delta < 0 && m_pageClasses < 2)
        return;
    m_pageClasses += delta;
    OuvreAnnee();
}

// Only the column changes: the photos of the last class opened stay on the screen.
void TFrmTabletteRepas::BackToYearsMouseDown()
{
    panClasses->hide();
    panAnnees->show();
    panHautClasses->hide();
    panBasClasses->hide();
    m_pageClasses = 1;
}

// Finds the class by the panel's caption, since its Tag holds only the year. The caption must
// therefore remain exactly the class's CLASSELIB; a class that is not found empties the photo
// area.
void TFrmTabletteRepas::ClassPanelMouseDown(TPanneauTablette *panneau)
{
    if (!m_ecoleHorsLigne)
        return;
    TOffLineClasse *classe = m_ecoleHorsLigne->FindClasse(panneau->Caption());
    // The back panel is skipped because its caption is built bold and should stay so.
    for (TPanneauTablette *p : Panneaux(panClasses))
        if (p->Tag != kTabRepasRetour)
            p->SetGras(false);
    panneau->SetGras(true);
    ShowPupils(classe);
    // Must come before the test below: isVisible is false for a child of a hidden parent, so an
    // open sandwich column would be missed and the meal types shown over it.
    panDroite->show();
    if (!panSandwichs->isVisible())
        panTypes->show();
}

// ---- synchronisation

void TFrmTabletteRepas::TransferMeals()
{
    if (!m_attente || !CreeEcole())
        return;
    std::unique_ptr<TEchangeRepasLmv> lmv;
    // With the setting at 0 or below, lmv stays null and the transfer is given no exchange object.
    if (GlobalParams.REPAS_LMV > 0)
        lmv = std::make_unique<TEchangeRepasLmv>(TPolitiqueLmv::CommandeRepas, m_ecole.get(),
                                                 [this](const QString &texte) { Statut(texte); });
    m_dernierTransfert = TransfereRepasTablette(m_ecole.get(), *m_attente, lmv.get(),
                                                [this](const QString &texte) { Statut(texte); });
    // The exchange was built on m_ecole's raw pointer, so it is destroyed before the school is
    // released.
    lmv.reset();
    LibereEcole();
    QStringList avis = m_dernierTransfert.messages;
    for (const TErreurLigneTablette &e : m_attente->Erreurs())
        avis << e.message;
    if (!avis.isEmpty())
        ShowWarning(avis.join(QStringLiteral("\r\n")));
    if (m_dernierTransfert.interrompu)
        ShowError(m_dernierTransfert.erreur);
    ShowWaitingCount();
    Statut(QStringLiteral("Synchronisation Terminée"));
    // Keeps the final status readable for m_pauseFin milliseconds, waking every 20 ms or so to let
    // the clock tick. At zero there is no wait.
    if (m_pauseFin > 0) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < m_pauseFin) {
            TabRepasRepeint();
            QThread::msleep(20);
        }
    }
    Statut(QString());
}

// Sends the waiting meals, then renews the tablet's files and models. The order matters: the files
// are rewritten from a school loaded after the transfer, and LitModeles then rereads the waiting
// meals that remain.
void TFrmTabletteRepas::btnSynchronisationClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    btnSynchronisation->setEnabled(false);
    // Its destructor gives back the button and the cursor on every way out, the early return and
    // exceptions included.
    struct Retablit
    {
        QPushButton *bouton;
        ~Retablit()
        {
            bouton->setEnabled(true);
            QApplication::restoreOverrideCursor();
        }
    } retablit{btnSynchronisation};
    Statut(QStringLiteral("Connexion au serveur"));
    if (!TesteConnexion()) {
        Statut(QString());
        return;
    }
    TransferMeals();
    panSandwichs->hide();
    panTypes->show();
    // TransferMeals has released its own school, so another is loaded. The two writings are
    // independent: if the first fails, the second is still tried, and LitModeles then reads
    // whatever files are present.
    if (CreeEcole()) {
        LoadOfflineData();
        SaveMealTypes();
        LibereEcole();
    }
    LitModeles();
    // LitModeles has replaced m_attente, so the count is taken again from the new list.
    ShowWaitingCount();
    // LitModeles has deleted the frames, so the photo area and the meal column stay hidden until a
    // class is pressed.
    zonePhotos->hide();
    panDroite->hide();
}

// ---- the -TAB start

int LanceTabletteRepas(TStartupContext &context)
{
    if (context.Splash)
        context.Splash->hide();
    // The window lives on the stack until exec returns. The start queued by its show event runs
    // inside that loop, so the test function must be set before showMaximized.
    TFrmTabletteRepas tablette;
    // The tablet connects only when it must: a start whose files are there
    // works without the network.
    if (TDataModule1 *module = context.Module)
        tablette.SetTestConnexion([module] {
            if (!module->PingServer())
                return TConnexionTablette::PasDeReseau;
            return module->Connect() ? TConnexionTablette::Ok : TConnexionTablette::ConnexionEchouee;
        });
    tablette.showMaximized();
    return QApplication::exec();
}

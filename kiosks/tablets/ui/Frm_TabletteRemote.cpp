/*
 * Runs the meal tablet: a class is picked on the left, and each press on a pupil's photo moves
 * that pupil's meal on in a local log. Loading first sends what is left of earlier days, then
 * downloads the site's files, and finally opens pupils and log from the local folder, so the
 * tablet also works without a usable account. Photo frames point at pupils held by m_ecole and
 * must not be read once it is replaced. The settings dialog writes the workstation values that
 * loading needs. The launch functions run the window alone, or follow it with the main window
 * under the REPAS user.
 */
#include "kiosks/tablets/ui/Frm_TabletteRemote.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/WorkstationSettings.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_Splash.h"
#include "shell/QuioStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kTabRemoteLargeurClasses = 169;
// A class panel of 45 pixels plus a gap of 7. ClassesParPage and MontrePage must share this step,
// or the panels would run into the arrows.
constexpr int kTabRemotePasClasse = 52;

const QString kTabRemoteSansSite =
    QStringLiteral("Veuillez configurer le numéro d'implantation dans les paramètres");

void TabRemoteFond(QWidget *w, const QColor &couleur)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, couleur);
    w->setPalette(p);
}

} // namespace

// Photos are named after the pupil's id: pupil 42 is read from 42.jpg in the folder. A missing or
// undecodable file gives a null image, not an error.
QImage LoadTabletPhoto(const QString &dossier, int eleveId)
{
    QImage image;
    const QString chemin = QDir(dossier).filePath(QString::number(eleveId) + QStringLiteral(".jpg"));
    if (QFileInfo::exists(chemin))
        image.load(chemin);
    return image;
}

TFrmTabletteRemote::TFrmTabletteRemote(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmTabletteRemote"));
    setWindowTitle(QStringLiteral("Tablette repas"));
    TabRemoteFond(this, QColor(218, 228, 243));
    auto *principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    principal->setSpacing(0);

    panHaut = new QWidget(this);
    panHaut->setObjectName(QStringLiteral("panHaut"));
    panHaut->setFixedHeight(70);
    auto *haut = new QHBoxLayout(panHaut);
    PNGButton1 = new QPushButton(QStringLiteral("Envoyer les repas et fermer"), panHaut);
    PNGButton1->setObjectName(QStringLiteral("PNGButton1"));
    PNGButton1->setMinimumHeight(50);
    PNGButton2 = new QPushButton(QStringLiteral("Envoyer les repas"), panHaut);
    PNGButton2->setObjectName(QStringLiteral("PNGButton2"));
    PNGButton2->hide();
    Button1 = new QPushButton(QStringLiteral("Recharger les élèves"), panHaut);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    btnReglages = new QPushButton(QStringLiteral("Paramètres de la tablette"), panHaut);
    btnReglages->setObjectName(QStringLiteral("btnReglages"));
    btnReglages->hide();
    lblEtat = new QLabel(panHaut);
    lblEtat->setObjectName(QStringLiteral("lblEtat"));
    lblEtat->setWordWrap(true);
    haut->addWidget(PNGButton1);
    haut->addWidget(PNGButton2);
    haut->addWidget(Button1);
    haut->addWidget(btnReglages);
    haut->addWidget(lblEtat, 1);
    principal->addWidget(panHaut);

    auto *corps = new QHBoxLayout;
    corps->setSpacing(0);
    panClasses = new QWidget(this);
    panClasses->setObjectName(QStringLiteral("panClasses"));
    panClasses->setFixedWidth(kTabRemoteLargeurClasses);
    btnHaut = new QPushButton(QStringLiteral("▲"), panClasses);
    btnHaut->setObjectName(QStringLiteral("btnHaut"));
    btnBas = new QPushButton(QStringLiteral("▼"), panClasses);
    btnBas->setObjectName(QStringLiteral("btnBas"));
    btnHaut->setEnabled(false);
    btnBas->setEnabled(false);
    panClasses->hide();
    corps->addWidget(panClasses);

    scrPhotos = new QScrollArea(this);
    scrPhotos->setObjectName(QStringLiteral("scrPhotos"));
    scrPhotos->setFrameShape(QFrame::NoFrame);
    // ArrangePhotos sizes panPhotos itself: as wide as the viewport, so no horizontal bar is
    // needed, and as tall as the rows require.
    scrPhotos->setWidgetResizable(false);
    scrPhotos->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panPhotos = new QWidget;
    panPhotos->setObjectName(QStringLiteral("panPhotos"));
    TabRemoteFond(panPhotos, QColor(218, 228, 243));
    scrPhotos->setWidget(panPhotos);
    TabRemoteFond(scrPhotos->viewport(), QColor(218, 228, 243));
    corps->addWidget(scrPhotos, 1);
    principal->addLayout(corps, 1);

    panChargement = new QWidget(this);
    panChargement->setObjectName(QStringLiteral("panChargement"));
    TabRemoteFond(panChargement, Qt::white);
    auto *chargement = new QVBoxLayout(panChargement);
    auto *titre = new QLabel(QStringLiteral("Chargement des élèves"), panChargement);
    QFont gras = titre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 4);
    titre->setFont(gras);
    chargement->addWidget(titre, 0, Qt::AlignHCenter);
    chargement->addWidget(new QLabel(QStringLiteral("Veuillez patienter..."), panChargement), 0,
                          Qt::AlignHCenter);
    panChargement->resize(320, 100);
    panChargement->hide();

    connect(PNGButton1, &QPushButton::clicked, this, [this] { PNGButton1Click(); });
    connect(PNGButton2, &QPushButton::clicked, this, [this] { PNGButton2Click(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Button1Click shows this button only when no site is set. Saving the dialog reloads at once,
    // which hides the button again when a site is then read.
    connect(btnReglages, &QPushButton::clicked, this, [this] {
        TFrmReglagesTablette reglages(this);
        if (reglages.exec() == QDialog::Accepted)
            Button1Click();
    });
    connect(btnHaut, &QPushButton::clicked, this, [this] { PagePrecedente(); });
    connect(btnBas, &QPushButton::clicked, this, [this] { PageSuivante(); });
}

TFrmTabletteRemote::~TFrmTabletteRemote() = default;

QString TFrmTabletteRemote::Dossier() const
{
    return m_dossier.isEmpty() ? DossierTabletteDistante() : m_dossier;
}

void TFrmTabletteRemote::Affiche(const QString &texte, bool erreur)
{
    m_dernierMessage = texte;
    lblEtat->setText(texte);
    lblEtat->setStyleSheet(erreur ? QStringLiteral("color: rgb(180, 0, 0);") : QString());
}

// The flag is set before loading because Button1Click pumps events and may open a dialog, during
// which another show event must not start a second load.
void TFrmTabletteRemote::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_charge) {
        m_charge = true;
        Button1Click();
    }
}

void TFrmTabletteRemote::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_classes.isEmpty()) {
        // Rounds the page count up and pulls m_page back when a taller window needs fewer pages:
        // 10 classes at 4 a page give (10 + 3) / 4 = 3 pages, so page 5, valid at 2 a page,
        // becomes 3.
        m_page =
            std::min(m_page, std::max(1, int((m_classes.size() + ClassesParPage() - 1) / ClassesParPage())));
        MontrePage();
    }
    ArrangePhotos();
}

// The frames go first, as their Data points into m_ecole. ShowPupils, PupilMouseDown and
// PNGButton2Click test for the null pointers left here and do nothing.
void TFrmTabletteRemote::closeEvent(QCloseEvent *event)
{
    qDeleteAll(m_cadres);
    m_cadres.clear();
    m_journal.reset();
    m_ecole.reset();
    QWidget::closeEvent(event);
}

// QLabel has no clicked signal, so MontrePage installs this filter on each class panel. Presses on
// other objects go on to the base class; returning true stops the event here.
bool TFrmTabletteRemote::eventFilter(QObject *objet, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress)
        if (auto *panel = qobject_cast<QLabel *>(objet); panel && m_panneaux.contains(panel)) {
            ClassPanelMouseDown(panel);
            return true;
        }
    return QWidget::eventFilter(objet, event);
}

// Loads or reloads everything, starting with the settings. Without a site it stops before touching
// data already loaded. Other trouble reported by the steps is gathered in messages and shown in
// red at the end, while the local files are opened regardless, so a tablet with no account goes on
// with what it has.
void TFrmTabletteRemote::Button1Click()
{
    m_reglages = LitReglagesTabletteDistante();
    btnReglages->setVisible(m_reglages.site.isEmpty());
    if (m_reglages.site.isEmpty()) {
        Affiche(m_reglages.avertissement.isEmpty() ? kTabRemoteSansSite : m_reglages.avertissement, true);
        ShowError(m_dernierMessage);
        return;
    }
    QStringList messages;
    if (!m_reglages.avertissement.isEmpty())
        messages << m_reglages.avertissement;
    const QRect centre = scrPhotos->geometry();
    panChargement->move(centre.x() + (centre.width() - panChargement->width()) / 2, centre.y() + 40);
    panChargement->show();
    panChargement->raise();
    // Lets the waiting panel be painted before the transfers below block the thread. User input is
    // left out so that no press is handled in the middle of a load.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    const QString dossier = Dossier();
    const QString journal = QDir(dossier).filePath(kDistanteJournal);
    const QString types = QDir(dossier).filePath(kDistanteTypeRepasTxt);
    TConfigFtpScans config;
    QString manque;
    try {
        config = ConfigDepotTablettes();
        manque = ReglageDepotManquant(config);
    } catch (const Exception &e) {
        manque = e.Message();
    }
    if (manque.isEmpty()) {
        // What a send that did not go left of earlier days goes first, so
        // that the day's log holds only the day.
        TRepasTablette enAttente(journal, m_reglages.restaurantId, QString());
        const TBilanEnvoiJournal envoi = EnvoieJournalEnAttente(
            config, m_reglages.site, enAttente, Clock::Today().ToDate(), Clock::Now().ToDateTime());
        if (!envoi.erreur.isEmpty())
            messages << QStringLiteral("Les repas des jours précédents n'ont pas été envoyés : ") +
                            envoi.erreur;
        const TBilanChargementDistant recu = TelechargeSiteDistant(config, m_reglages.site, dossier);
        messages << recu.erreurs;
    } else {
        messages << manque + QStringLiteral(" : la tablette travaille avec les fichiers déjà reçus.");
    }

    m_ecole =
        std::make_unique<TMiniEcole>(TMiniEcole::LoadFromFile(QDir(dossier).filePath(kDistanteElevesTxt)));
    // Opened after the transfers, so that it starts from the log as the send of earlier days left
    // it and from the meal types just downloaded.
    m_journal = std::make_unique<TRepasTablette>(journal, m_reglages.restaurantId, types);
    messages << m_ecole->Erreurs() << m_journal->Erreurs();
    m_ecole->GetClasses(m_classes);
    ShowClassPanels();
    // The former frames still point at pupils of the replaced m_ecole. ShowClassPanels may cause
    // them to be moved by a resize but does not read their Data; they have to go before a press
    // can reach them.
    qDeleteAll(m_cadres);
    m_cadres.clear();
    ArrangePhotos();
    panChargement->hide();
    Affiche(messages.join(CRLF), !messages.isEmpty());
}

// One row fewer than fits, to leave the bottom 52 pixels to the arrows. A height of 520 gives 520
// / 52 - 1 = 9 panels, the last ending at 7 + 52 * 8 + 45 = 468, just where the arrows start. The
// minimum of 1 keeps resizeEvent from dividing by zero.
int TFrmTabletteRemote::ClassesParPage() const
{
    return std::max(1, panClasses->height() / kTabRemotePasClasse - 1);
}

void TFrmTabletteRemote::ShowClassPanels()
{
    // The page size comes from the column's height: laid out first.
    panClasses->show();
    if (layout())
        layout()->activate();
    m_page = 1;
    MontrePage();
}

// Rebuilds the panels of the current page. Pages count from 1: with 9 a page, page 2 shows indexes
// 9 to 17. The index i in m_classes gives a class its colour whatever the page, while k is its
// place on the page and gives the vertical position.
void TFrmTabletteRemote::MontrePage()
{
    qDeleteAll(m_panneaux);
    m_panneaux.clear();
    const int h = panClasses->height();
    btnHaut->setGeometry(7, h - 52, 72, 45);
    btnBas->setGeometry(85, h - 52, 72, 45);
    const int n = ClassesParPage();
    int k = 0;
    for (int i = (m_page - 1) * n; i < m_classes.size() && i < m_page * n; ++i, ++k) {
        auto *panel = new QLabel(m_classes[i], panClasses);
        panel->setObjectName(QStringLiteral("panClasse%1").arg(i));
        panel->setGeometry(7, 7 + kTabRemotePasClasse * k, 150, 45);
        panel->setAlignment(Qt::AlignCenter);
        TabRemoteFond(panel, CouleurClasseDistante(i));
        QFont f = panel->font();
        // The panels are new on each page change, so the bold mark of the chosen class is restored
        // from its name.
        f.setBold(m_classes[i] == m_classeChoisie);
        panel->setFont(f);
        panel->installEventFilter(this);
        panel->show();
        m_panneaux << panel;
    }
    btnBas->setEnabled(m_classes.size() > m_page * n);
    btnHaut->setEnabled(m_page != 1);
}

void TFrmTabletteRemote::PagePrecedente()
{
    if (m_page > 1) {
        --m_page;
        MontrePage();
    }
}

void TFrmTabletteRemote::PageSuivante()
{
    if (m_classes.size() > m_page * ClassesParPage()) {
        ++m_page;
        MontrePage();
    }
}

void TFrmTabletteRemote::ClassPanelMouseDown(QLabel *panel)
{
    for (QLabel *p : std::as_const(m_panneaux)) {
        QFont f = p->font();
        f.setBold(p == panel);
        p->setFont(f);
    }
    m_classeChoisie = panel->text();
    ShowPupils(m_classeChoisie);
}

void TFrmTabletteRemote::ShowPupils(const QString &classe)
{
    if (!m_ecole)
        return;
    // Hidden while the frames are rebuilt, with the events pumped so that this takes effect; a
    // half-filled grid is then not seen while the photos load.
    panPhotos->hide();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    QList<const MiniEcole::TEleve *> eleves;
    m_ecole->GetElevesClasse(classe, eleves);
    qDeleteAll(m_cadres);
    m_cadres.clear();
    const QString dossier = Dossier();
    for (const MiniEcole::TEleve *e : eleves) {
        auto *cadre = new TCadrePhoto(panPhotos);
        // The frame carries the pupil as a bare pointer, good only while this m_ecole is kept.
        // Data is not const, hence the cast, but ShowMealStatus and PupilMouseDown read it back as
        // const.
        cadre->Data = const_cast<MiniEcole::TEleve *>(e);
        cadre->AssignBitmap(LoadTabletPhoto(dossier, e->ELEVE_ID));
        ShowMealStatus(cadre);
        cadre->SetCaption(e->NOM);
        cadre->SetCaption2(e->PRENOM);
        connect(cadre, &TCadrePhoto::MouseDown, this,
                [this](TCadrePhoto *c, Qt::MouseButton) { PupilMouseDown(c); });
        cadre->show();
        m_cadres << cadre;
    }
    ArrangePhotos();
    panPhotos->show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Flows the frames with 18 pixels between them and 20 between rows. In a viewport 400 wide, frames
// of 100 start at 18, 136 and 254; the fourth would end at 372 + 100 = 472, so it starts the next
// row. The x > 18 test lets a frame wider than the viewport take a row alone instead of leaving an
// empty one before it. Row positions assume frames of equal height.
void TFrmTabletteRemote::ArrangePhotos()
{
    const int largeur = scrPhotos->viewport()->width();
    int x = 18, rangee = 0, bas = 0;
    for (TCadrePhoto *c : std::as_const(m_cadres)) {
        if (x > 18 && x + c->width() > largeur) {
            x = 18;
            ++rangee;
        }
        const int y = rangee * (c->height() + 20);
        c->move(x, y);
        x += c->width() + 18;
        bas = y + c->height();
    }
    panPhotos->resize(largeur, std::max(bas + 20, scrPhotos->viewport()->height()));
}

// The status is hidden first, so a pupil whose meal type is not in the list ends up without one.
// The date is read at each call, so a refresh after midnight shows the new day.
void TFrmTabletteRemote::ShowMealStatus(TCadrePhoto *cadre)
{
    cadre->SetStatusVisible(false);
    const auto *e = static_cast<const MiniEcole::TEleve *>(cadre->Data);
    if (!e || !m_journal)
        return;
    const int type = m_journal->GetMealType(e->ELEVE_ID, Clock::Today().ToDate());
    if (const TTypeRepasTablette *t = m_journal->FindTypeRepas(type)) {
        cadre->SetStatus(t->LIBELLE);
        cadre->SetStatusColor(t->Couleur);
        cadre->SetStatusVisible(true);
    }
}

void TFrmTabletteRemote::PupilMouseDown(TCadrePhoto *cadre)
{
    const auto *e = static_cast<const MiniEcole::TEleve *>(cadre->Data);
    if (!e || !m_journal)
        return;
    // m_journal may already hold errors from loading, so only a growing count shows that this
    // press added one: 2 before and 3 after displays the third.
    const int erreurs = int(m_journal->Erreurs().size());
    // The day of the press: a tablet left on past midnight writes the new day.
    m_journal->Cycle(e->ELEVE_ID, Clock::Today().ToDate());
    if (m_journal->Erreurs().size() > erreurs)
        Affiche(m_journal->Erreurs().last(), true);
    ShowMealStatus(cadre);
}

bool TFrmTabletteRemote::PNGButton2Click()
{
    if (!m_journal)
        return false;
    TBilanEnvoiJournal bilan;
    try {
        const TConfigFtpScans config = ConfigDepotTablettes();
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        bilan = EnvoieJournal(config, m_reglages.site, *m_journal, Clock::Now().ToDateTime());
        QGuiApplication::restoreOverrideCursor();
    } catch (const Exception &e) {
        bilan.erreur = e.Message();
    }
    if (!bilan.envoye) {
        Affiche(QStringLiteral("Les repas n'ont pas été envoyés : %1. Ils restent sur la tablette et seront "
                               "envoyés au prochain démarrage.")
                    .arg(bilan.erreur),
                true);
        ShowWarning(m_dernierMessage);
        return false;
    }
    // An empty nom with envoye true means there was nothing to send, which counts as success.
    Affiche(bilan.nom.isEmpty() ? QStringLiteral("Aucun repas à envoyer.")
                                : QStringLiteral("Les repas ont été envoyés (%1).").arg(bilan.nom),
            false);
    for (TCadrePhoto *c : std::as_const(m_cadres))
        ShowMealStatus(c);
    return true;
}

// Closes whether or not the send worked; a failed one has already been reported by the warning in
// PNGButton2Click.
void TFrmTabletteRemote::PNGButton1Click()
{
    PNGButton2Click();
    close();
}

TFrmReglagesTablette::TFrmReglagesTablette(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmReglagesTablette"));
    setWindowTitle(QStringLiteral("Paramètres de la tablette"));
    auto *grille = new QFormLayout(this);
    edtSite = new QLineEdit(ReadRegistryString(kRegTabletteImplantation).trimmed(), this);
    edtRestaurant = new QLineEdit(ReadRegistryString(kRegTabletteRestaurant).trimmed(), this);
    edtServeur = new QLineEdit(ReadRegistryString(kRegDepotServeur).trimmed(), this);
    edtUtilisateur = new QLineEdit(ReadRegistryString(kRegDepotUtilisateur).trimmed(), this);
    edtMotDePasse = new QLineEdit(this);
    edtMotDePasse->setEchoMode(QLineEdit::Password);
    // The field starts empty even when a password is stored; the placeholder is what tells the
    // user that one exists.
    edtMotDePasse->setPlaceholderText(
        ReadRegistryString(kRegDepotMotDePasse).isEmpty() ? QString() : QStringLiteral("(inchangé)"));
    grille->addRow(QStringLiteral("Numéro d'implantation :"), edtSite);
    grille->addRow(QStringLiteral("Numéro du restaurant :"), edtRestaurant);
    grille->addRow(QStringLiteral("Serveur FTP :"), edtServeur);
    grille->addRow(QStringLiteral("Utilisateur FTP :"), edtUtilisateur);
    grille->addRow(QStringLiteral("Mot de passe FTP :"), edtMotDePasse);
    auto *boutons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("Enregistrer"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    auto *annuler = new QPushButton(QStringLiteral("Annuler"), this);
    boutons->addStretch();
    boutons->addWidget(btnOK);
    boutons->addWidget(annuler);
    grille->addRow(boutons);
    connect(btnOK, &QPushButton::clicked, this, [this] {
        if (Enregistre())
            accept();
    });
    connect(annuler, &QPushButton::clicked, this, &QDialog::reject);
}

// Validates, then writes, with m_erreur deciding at each stage whether to go on: the first problem
// found is the one shown, and nothing is written unless the checks passed. On false the dialog
// stays open, since btnOK calls accept only on true.
bool TFrmReglagesTablette::Enregistre()
{
    m_erreur.clear();
    const QString site = edtSite->text().trimmed();
    const QString restaurant = edtRestaurant->text().trimmed();
    bool ok = true;
    // An empty field means restaurant 0, with ok left true. For "abc" toInt sets ok to false,
    // while "-3" converts but fails the id < 0 test below.
    const int id = restaurant.isEmpty() ? 0 : restaurant.toInt(&ok);
    if (site.isEmpty())
        m_erreur = QStringLiteral("Le numéro d'implantation est obligatoire.");
    else if (!NomDistantSur(site) || site.startsWith(QLatin1Char('.')))
        m_erreur =
            QStringLiteral("Le numéro d'implantation « %1 » ne peut pas servir de nom de dossier.").arg(site);
    else if (!ok || id < 0)
        m_erreur = QStringLiteral("« %1 » n'est pas un numéro de restaurant : un nombre entier de 0 ou plus "
                                  "est attendu.")
                       .arg(restaurant);
    TConfigFtpScans compte;
    compte.hote = edtServeur->text().trimmed();
    compte.utilisateur = edtUtilisateur->text().trimmed();
    compte.motDePasse = edtMotDePasse->text();
    if (m_erreur.isEmpty() && compte.motDePasse.isEmpty()) {
        // An empty field keeps the stored password.
        try {
            compte.motDePasse = ConfigDepotTablettes().motDePasse;
        } catch (const Exception &e) {
            m_erreur = e.Message();
        }
    }
    // The || chain stops at the first refused write: if the account is not stored, the site and
    // restaurant numbers are left as they were.
    if (m_erreur.isEmpty()) {
        try {
            // The account first: its cipher is what may refuse.
            if (!EcritDepotTablettes(compte) || !WriteRegistryString(kRegTabletteImplantation, site) ||
                !WriteRegistryString(kRegTabletteRestaurant, QString::number(id)))
                m_erreur =
                    QStringLiteral("Les paramètres de la tablette n'ont pas pu être enregistrés sur ce "
                                   "poste.");
        } catch (const Exception &e) {
            m_erreur = e.Message();
        }
    }
    if (!m_erreur.isEmpty()) {
        ShowWarning(m_erreur);
        return false;
    }
    return true;
}

namespace {

// With Qt's default setting, exec returns once the last window is closed. The tablet window is
// local, so it is destroyed before the caller goes on.
int TabRemoteLance(TStartupContext &context)
{
    if (context.Splash)
        context.Splash->hide();
    TFrmTabletteRemote tablette;
    tablette.showMaximized();
    return QApplication::exec();
}

} // namespace

int LanceTabletteDistante(TStartupContext &context)
{
    return TabRemoteLance(context);
}

// The user is checked through QryUtilisateur after StartSession, so an unknown user means undoing
// a session already started. On false, erreur holds the text to show and CurrentUser is blank
// again.
bool OuvreSessionRepas(QString &erreur)
{
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("REPAS");
    StartSession(login);
    if (DataModule1->QryUtilisateur.IsEmpty()) {
        // No session for a user the database does not know.
        CloseConnectionRecord(CurrentUser.ConnexionId);
        // Only after the connection record is closed, since that call takes ConnexionId from
        // CurrentUser.
        CurrentUser = TUser{};
        erreur = QStringLiteral("L'utilisateur « REPAS » n'existe pas dans la base de données : la fenêtre "
                                "principale ne peut pas s'ouvrir.");
        return false;
    }
    return true;
}

// The tablet window runs to its end before the database connection is tried here, so meals can be
// entered even when that connection then fails. A non-zero code from the tablet window is returned
// as it is; a failed connection or a missing REPAS user gives kCodeConnexionImpossible. Otherwise
// a second event loop runs the main window.
int LanceTabletteDistanteRepas(TStartupContext &context)
{
    const int code = TabRemoteLance(context);
    if (code != 0)
        return code;
    if (!context.Module->Connect())
        return kCodeConnexionImpossible;
    QString erreur;
    if (!OuvreSessionRepas(erreur)) {
        ShowError(erreur);
        return kCodeConnexionImpossible;
    }
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("REPAS");
    TFrmMain principale(login);
    principale.show();
    return QApplication::exec();
}

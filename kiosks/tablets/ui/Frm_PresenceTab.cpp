/*
 * Drives a presence screen that works from two local files, the school and the presences. Start
 * has to succeed before the rest is usable: it loads the periods, the school and the presences,
 * then starts the one-second timer. From there control goes from a year button to a page of class
 * buttons, then to one photo frame per pupil. A press on a frame goes through SetAbsenceOffLine,
 * which changes the code, saves the file and updates the band. The pupil's ID, m_periode and
 * m_date together select the presence a band shows.
 */
#include "kiosks/tablets/ui/Frm_PresenceTab.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "kiosks/tablets/OffLineEcole.h"
#include "kiosks/tablets/OffLinePresences.h"
#include "shell/CadrePhoto.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor kPresenceTabNavy(0, 0, 128);
const QColor kPresenceTabVert(0, 128, 0);
constexpr int kPresenceTabLargeurColonne = 166;
constexpr int kPresenceTabPanneauLargeur = 150;
constexpr int kPresenceTabMarge = 7;
constexpr int kPresenceTabBarre = 40;

QString PresenceTabJour(TDateTime date)
{
    static const char *const jours[] = {"Dimanche", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi"};
    // WeekDayOf has to count from 1 for Sunday: a Monday gives 2 and reads jours[1].
    return QString::fromUtf8(jours[WeekDayOf(date) - 1]);
}

QString PresenceTabMois(TDateTime date)
{
    static const char *const mois[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                       "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    // Months count from 1, so August, 8, reads mois[7]. The accented names need the UTF-8
    // conversion.
    return QString::fromUtf8(mois[MonthOf(date) - 1]);
}

void PresenceTabCouleurTexte(QLabel *label, const QColor &couleur)
{
    // Works on a copy of the label's own palette, so its other colour roles are kept.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, couleur);
    label->setPalette(p);
}

} // namespace

// Members are initialised in the header's order, not in the order written here. The containers
// panDate, panGauche, panHaut, panBas and panChargement must therefore stay declared before the
// children that take them as parent.
TFrmPresenceTab::TFrmPresenceTab(QWidget *parent)
    : QWidget(parent), panDate(new QWidget(this)), lblJourNom(new QLabel(panDate)), lblJour(new QLabel(panDate)),
      lblMois(new QLabel(panDate)), lblAnnee(new QLabel(panDate)), lblPeriode(new QLabel(panDate)),
      btnMoins(new QPushButton(QStringLiteral("Fait précédent"), panDate)),
      btnPlus(new QPushButton(QStringLiteral("Fait suivant"), panDate)), lblHeure(new QLabel(panDate)),
      panGauche(new QWidget(this)), panAnnees(new QWidget(panGauche)), panClasses(new QWidget(panGauche)),
      panHaut(new QWidget(panGauche)), panBas(new QWidget(panGauche)), btnUp(new QPushButton(panHaut)),
      btnDown(new QPushButton(panBas)), scrPhotos(new QScrollArea(this)), panPhotos(new QWidget),
      panChargement(new QWidget(this)), lblChargement(new QLabel(panChargement)),
      lblChargement2(new QLabel(panChargement)),
      btnRetourReseau(new QPushButton(QStringLiteral("Retour en mode réseau"), panDate)), Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("FrmPresenceTab"));
    setWindowTitle(QStringLiteral("Prise des présences hors réseau"));
    // Closing only hides the window; whoever created it still owns it and its loaded data.
    setAttribute(Qt::WA_DeleteOnClose, false);

    panGauche->setObjectName(QStringLiteral("panGauche"));
    // This column has no layout: its panels are placed by hand in RefreshListeAnnees,
    // OpenClassesByAnnee and eventFilter.
    panGauche->setFixedWidth(kPresenceTabLargeurColonne);
    panAnnees->setObjectName(QStringLiteral("panAnnees"));
    panClasses->setObjectName(QStringLiteral("panClasses"));
    panHaut->setObjectName(QStringLiteral("panHaut"));
    panBas->setObjectName(QStringLiteral("panBas"));
    btnUp->setObjectName(QStringLiteral("btnUp"));
    btnDown->setObjectName(QStringLiteral("btnDown"));
    btnUp->setText(QStringLiteral("▲"));
    btnDown->setText(QStringLiteral("▼"));
    for (QWidget *barre : {panHaut, panBas}) {
        barre->setFixedHeight(kPresenceTabBarre);
        auto *l = new QHBoxLayout(barre);
        l->setContentsMargins(kPresenceTabMarge, 4, kPresenceTabMarge, 4);
    }
    panHaut->layout()->addWidget(btnUp);
    panBas->layout()->addWidget(btnDown);
    panHaut->hide();
    panBas->hide();
    panClasses->hide();
    connect(btnUp, &QPushButton::clicked, this, [this] { btnUpClick(); });
    connect(btnDown, &QPushButton::clicked, this, [this] { btnDownClick(); });

    scrPhotos->setObjectName(QStringLiteral("scrPhotos"));
    panPhotos->setObjectName(QStringLiteral("panPhotos"));
    // panPhotos was created without a parent; the scroll area takes ownership of it here.
    scrPhotos->setWidget(panPhotos);
    // DisplayPhotos computes the panel's size. With true, the scroll area would impose its own.
    scrPhotos->setWidgetResizable(false);
    scrPhotos->setFrameShape(QFrame::NoFrame);

    panDate->setObjectName(QStringLiteral("panDate"));
    panDate->setFixedWidth(190);
    lblJourNom->setObjectName(QStringLiteral("lblJourNom"));
    lblJour->setObjectName(QStringLiteral("lblJour"));
    lblMois->setObjectName(QStringLiteral("lblMois"));
    lblAnnee->setObjectName(QStringLiteral("lblAnnee"));
    lblPeriode->setObjectName(QStringLiteral("lblPeriode"));
    lblHeure->setObjectName(QStringLiteral("lblHeure"));
    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnRetourReseau->setObjectName(QStringLiteral("btnRetourReseau"));
    btnRetourReseau->hide();
    {
        lblJourNom->setAlignment(Qt::AlignCenter);
        lblJourNom->setAutoFillBackground(true);
        QPalette p = lblJourNom->palette();
        p.setColor(QPalette::Window, kPresenceTabNavy);
        p.setColor(QPalette::WindowText, Qt::white);
        lblJourNom->setPalette(p);
        QFont f = lblJourNom->font();
        f.setBold(true);
        f.setPointSize(f.pointSize() + 4);
        lblJourNom->setFont(f);
        QFont grand = lblJour->font();
        grand.setPointSize(grand.pointSize() + 24);
        grand.setBold(true);
        lblJour->setFont(grand);
        for (QLabel *l : {lblJour, lblMois, lblAnnee}) {
            l->setAlignment(Qt::AlignCenter);
            PresenceTabCouleurTexte(l, kPresenceTabNavy);
        }
        lblPeriode->setAlignment(Qt::AlignCenter);
        lblPeriode->setAutoFillBackground(true);
        QFont g = lblPeriode->font();
        g.setBold(true);
        g.setPointSize(g.pointSize() + 4);
        lblPeriode->setFont(g);
        lblHeure->setAlignment(Qt::AlignCenter);
        auto *col = new QVBoxLayout(panDate);
        col->addWidget(lblJourNom);
        col->addWidget(lblJour);
        col->addWidget(lblMois);
        col->addWidget(lblAnnee);
        col->addSpacing(20);
        col->addWidget(lblPeriode);
        col->addWidget(btnMoins);
        col->addWidget(btnPlus);
        col->addStretch();
        col->addWidget(lblHeure);
        col->addWidget(btnRetourReseau);
    }
    connect(btnPlus, &QPushButton::clicked, this, [this] { btnPlusClick(); });
    connect(btnMoins, &QPushButton::clicked, this, [this] { btnMoinsClick(); });
    // The button only emits the signal; leaving the offline mode is left to the window that
    // listens.
    connect(btnRetourReseau, &QPushButton::clicked, this, &TFrmPresenceTab::RetourReseauDemande);

    panChargement->setObjectName(QStringLiteral("panChargement"));
    panChargement->setAutoFillBackground(true);
    lblChargement->setObjectName(QStringLiteral("lblChargement"));
    lblChargement2->setObjectName(QStringLiteral("lblChargement2"));
    lblChargement->setText(QStringLiteral("Création de la liste des élèves"));
    lblChargement2->setText(QStringLiteral("Veuillez patienter..."));
    for (QLabel *l : {lblChargement, lblChargement2}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    {
        auto *col = new QVBoxLayout(panChargement);
        col->addWidget(lblChargement);
        col->addWidget(lblChargement2);
    }
    panChargement->resize(420, 120);
    panChargement->hide();

    auto *ligne = new QHBoxLayout(this);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->addWidget(panGauche);
    ligne->addWidget(scrPhotos, 1);
    ligne->addWidget(panDate);

    // The filter sees the sizes these two widgets really receive, which the window's own
    // resizeEvent doesn't know yet.
    panGauche->installEventFilter(this);
    scrPhotos->viewport()->installEventFilter(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Only the interval is set here. Start launches the timer once the data is loaded.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// The frames are children of panPhotos, so the QWidget destructor would delete them, but only
// after the members, m_ecole included, were destroyed. Deleting them in the body keeps their Data
// pointers valid for as long as they exist.
TFrmPresenceTab::~TFrmPresenceTab()
{
    Timer1->stop();
    // The frames point at the model's pupils: gone first.
    qDeleteAll(m_cadres);
    m_cadres.clear();
}

bool TFrmPresenceTab::Start()
{
    return Start(FichierEcolePresenceTablette(), FichierPresencesTablette());
}

// Shows the waiting panel, loads everything inside one try block, then either reveals the screen
// or leaves the panel up with the reason. The order matters: QuellePeriode and displayPeriode need
// m_heures, and RefreshListeAnnees needs m_ecole.
bool TFrmPresenceTab::Start(const QString &fichierEcole, const QString &fichierPresences)
{
    // While set, eventFilter lays nothing out and SetAbsenceOffLine ignores presses, as
    // processEvents below can deliver events to a half-loaded window.
    m_busy = true;
    m_erreur.clear();
    panDate->hide();
    scrPhotos->hide();
    panChargement->move(qMax(0, (width() - panChargement->width()) / 2), qMax(0, (height() - panChargement->height()) / 3));
    panChargement->raise();
    panChargement->show();
    // Paints the waiting panel before the file reading blocks this thread.
    QApplication::processEvents();

    m_fichierPresences = fichierPresences;
    m_date = DateOnly(Clock::Now());
    try {
        const TReglagesPeriodes reglages = LitReglagesPeriodes();
        m_heures = reglages.heures;
        UpdateCalendrier();
        m_periodeCourante = QuellePeriode(m_heures, Clock::Now());
        m_periode = m_periodeCourante;
        m_page = 1;
        // Forgets the opened year, so a later resize or page button can't reopen it from the new
        // file.
        m_annee = -1;
        displayPeriode();
        m_ecole = std::make_unique<TOffLineEcole>(QStringLiteral("école"), fichierEcole);
        RefreshListeAnnees();
        m_presences = std::make_unique<TOffLineAllPresences>(fichierPresences);
    } catch (const Exception &e) {
        m_erreur = e.Message();
        // Both models are dropped together, even if only the second failed to load. With
        // m_presences null, SetAbsenceOffLine returns early, and without year buttons there is no
        // way on to the classes.
        m_ecole.reset();
        m_presences.reset();
        DeleteAllPanels(m_panneauxAnnees);
        lblChargement->setText(m_erreur);
        lblChargement2->setText(QStringLiteral("Aucune présence ne peut être prise."));
        m_busy = false;
        ShowError(m_erreur);
        return false;
    }
    panChargement->hide();
    panDate->show();
    scrPhotos->show();
    // Called once by hand so that the clock shows at once rather than after the first second.
    Timer1Timer();
    Timer1->start();
    m_busy = false;
    return true;
}

TDateTime TFrmPresenceTab::DateSaisie() const
{
    return m_date;
}

void TFrmPresenceTab::UpdateCalendrier()
{
    lblJour->setText(QString::number(DayOf(m_date)));
    lblJourNom->setText(PresenceTabJour(m_date));
    lblMois->setText(PresenceTabMois(m_date));
    lblAnnee->setText(QString::number(YearOf(m_date)));
}

// Refreshes the clock text each tick, but repaints the bands only when the day or the current
// period has changed. The selected period m_periode doesn't follow the clock: if the teacher stays
// on period 2 when period 3 begins, only the label's colour changes.
void TFrmPresenceTab::Timer1Timer()
{
    const TDateTime maintenant = Clock::Now();
    lblHeure->setText(maintenant.ToTime().toString(QStringLiteral("hh:mm:ss")));
    const int avant = m_periodeCourante;
    m_periodeCourante = QuellePeriode(m_heures, maintenant);
    // A window left open overnight records the new day, bands included.
    const TDateTime jour = DateOnly(maintenant);
    if (jour != m_date) {
        m_date = jour;
        UpdateCalendrier();
        displayPeriode();
    } else if (avant != m_periodeCourante) {
        displayPeriode();
    }
}

// Brings m_periode into range, then redraws the period label and each frame's band. With 8
// periods, 0 becomes 1 and 9 becomes 8. With none, 1 exceeds 0 and m_periode ends at 0, the value
// that SetStatus and SetAbsenceOffLine treat as no period, so the lower bound must be tested
// first.
void TFrmPresenceTab::displayPeriode()
{
    const int n = int(m_heures.size());
    if (m_periode < 1)
        m_periode = 1;
    if (m_periode > n)
        m_periode = n;
    lblPeriode->setText(LibellePeriodeTablette(m_periode));
    // Green marks the period now running, navy an earlier one the teacher went back to.
    PresenceTabCouleurTexte(lblPeriode, m_periode == m_periodeCourante ? kPresenceTabVert : kPresenceTabNavy);
    for (TCadrePhoto *cadre : std::as_const(m_cadres)) {
        const auto *eleve = static_cast<const TOffLineEleve *>(cadre->Data);
        // A null presence hides the band, so a pupil without a record for this period and day
        // shows none.
        SetStatus(m_presences && eleve ? m_presences->Find(eleve->ID, m_periode, m_date) : nullptr, cadre);
    }
}

// With the clock in period 3, a press moves from 2 to 3 (3 >= 3), but the next does nothing (3 >=
// 4 fails).
void TFrmPresenceTab::btnPlusClick()
{
    // No period ahead of the clock.
    if (m_periodeCourante >= m_periode + 1) {
        ++m_periode;
        displayPeriode();
    }
}

void TFrmPresenceTab::btnMoinsClick()
{
    // No lower test is needed: from period 1 this gives 0, which displayPeriode puts back to 1.
    --m_periode;
    displayPeriode();
}

// Hides the band first, so that every early return leaves it hidden and no text from a former
// period stays. A presence holding kPresenceAucune looks the same as no presence at all.
void TFrmPresenceTab::SetStatus(const TOffLinePresence *presence, TCadrePhoto *cadre)
{
    cadre->SetStatusVisible(false);
    if (m_periode == 0 || !presence || presence->Code == kPresenceAucune)
        return;
    cadre->SetStatus(TextePresence(presence->Code));
    cadre->SetStatusColor(CouleurPresence(presence->Code));
    cadre->SetStatusVisible(true);
}

// Moves the pupil's code one step on for the selected period and day, saves the file, then shows
// the new code. The change is made in memory first and undone if saving throws, so memory and
// screen don't run ahead of the file.
void TFrmPresenceTab::SetAbsenceOffLine(TCadrePhoto *cadre)
{
    const auto *eleve = static_cast<const TOffLineEleve *>(cadre ? cadre->Data : nullptr);
    if (!eleve || !m_presences || m_busy)
        return;
    if (m_periode == 0) {
        ShowWarning(QStringLiteral("Aucune période de cours n'est définie sur ce poste : la présence n'a pas été "
                                   "prise."));
        return;
    }
    // The day of the press, not the day the window opened.
    const TDateTime jour = DateOnly(Clock::Now());
    // The timer ticks once a second, so a press just after midnight can arrive while m_date still
    // holds the day before.
    if (jour != m_date) {
        m_date = jour;
        UpdateCalendrier();
    }
    TOffLinePresence *tenue = m_presences->Find(eleve->ID, m_periode, m_date);
    // Copied as a number before SetPresence, because the held entry may be the one it changes and
    // the undo below needs the old code.
    const int avant = tenue ? tenue->Code : kPresenceAucune;
    TOffLinePresence nouvelle(eleve->ID, avant, m_periode, m_date);
    // Steps on from the held code, so repeated presses on one frame go through the codes in turn.
    nouvelle.NextCode();
    TOffLinePresence *p = m_presences->SetPresence(nouvelle);
    try {
        m_presences->SaveToFile(m_fichierPresences);
    } catch (const Exception &e) {
        // The band keeps telling what the file holds.
        p->Code = avant;
        // For a pupil with no earlier presence, the restored code is kPresenceAucune and the band
        // disappears again.
        SetStatus(p, cadre);
        ShowError(e.Message() + QStringLiteral("\r\nLa présence n'a pas été enregistrée."));
        return;
    }
    SetStatus(p, cadre);
}

// ---- navigation

QPushButton *TFrmPresenceTab::NouveauPanneau(QWidget *colonne, int index, const QString &texte,
                                             const QColor &couleur)
{
    auto *p = new QPushButton(texte, colonne);
    // Each index is one fixed step lower, so callers pass the number of panels already in the
    // column.
    p->setGeometry(kPresenceTabMarge, kPresenceTabMarge + kHorsLignePanneauPas * index, kPresenceTabPanneauLargeur,
                   kHorsLignePanneauHauteur);
    // An invalid colour, as the back panel passes, keeps the ordinary raised button look and skips
    // the style sheet below.
    p->setFlat(couleur.isValid());
    // A long caption (the back panel's) takes a smaller font rather than
    // losing its ends.
    QFont police = p->font();
    // Shrinks one point at a time until the text fits in 150 - 12 = 138 pixels, or stops at 6
    // points. A font sized in pixels reports -1 and is left alone.
    while (police.pointSize() > 6 &&
           QFontMetrics(police).horizontalAdvance(texte) > kPresenceTabPanneauLargeur - 12)
        police.setPointSize(police.pointSize() - 1);
    p->setFont(police);
    if (couleur.isValid()) {
        p->setAutoFillBackground(true);
        p->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; border: 1px solid gray; }")
                             .arg(couleur.name()));
    }
    p->show();
    return p;
}

// The list is emptied along with the buttons, so no loop over it can meet a deleted pointer.
void TFrmPresenceTab::DeleteAllPanels(QList<QPushButton *> &panneaux)
{
    qDeleteAll(panneaux);
    panneaux.clear();
}

// Rebuilds the year buttons from the loaded school and returns the column to its first level.
// Without a school the column is simply left empty.
void TFrmPresenceTab::RefreshListeAnnees()
{
    DeleteAllPanels(m_panneauxAnnees);
    panAnnees->setFixedWidth(kPresenceTabLargeurColonne);
    if (m_ecole) {
        const QList<int> annees = m_ecole->Annees();
        for (int annee : annees) {
            QPushButton *p = NouveauPanneau(panAnnees, int(m_panneauxAnnees.size()), LibelleAnneeHorsLigne(annee),
                                            CouleurAnneePresenceTab(annee));
            p->setObjectName(QStringLiteral("panAnnee%1").arg(annee));
            p->setProperty("annee", annee);
            // OpenClassesByAnnee shows whatever page m_page holds, so it is reset here; otherwise
            // a new year could open on the page reached in another one.
            connect(p, &QPushButton::clicked, this, [this, annee] {
                m_page = 1;
                OpenClassesByAnnee(annee);
            });
            m_panneauxAnnees << p;
        }
    }
    m_page = 1;
    panAnnees->setGeometry(0, 0, kPresenceTabLargeurColonne, panGauche->height());
    panAnnees->show();
    panClasses->hide();
}

// Rebuilds the class column for one year and the page in m_page. It doesn't change m_page itself,
// which is why the page buttons, the year buttons and the resize handler set it before calling.
void TFrmPresenceTab::OpenClassesByAnnee(int annee)
{
    if (!m_ecole)
        return;
    m_annee = annee;
    const int hauteur = panGauche->height();
    // At least one class per page: with 0, the range test below would keep no class and btnDown
    // would stay enabled for ever.
    const int parPage = qMax(1, ClassesParPageHorsLigne(hauteur, panHaut->height(), panBas->height()));
    DeleteAllPanels(m_panneauxClasses);
    const QList<TOffLineClasse *> classes = m_ecole->ListClassesOfAnnee(annee);
    // Six classes or more bring up the two arrow bars; up to five, the panel takes the column's
    // full height.
    const bool barres = classes.size() > 5;
    panHaut->setVisible(barres);
    panBas->setVisible(barres);
    const int haut = barres ? panHaut->height() : 0;
    panHaut->setGeometry(0, 0, kPresenceTabLargeurColonne, panHaut->height());
    panBas->setGeometry(0, hauteur - panBas->height(), kPresenceTabLargeurColonne, panBas->height());
    panClasses->setGeometry(0, haut, kPresenceTabLargeurColonne, hauteur - haut - (barres ? panBas->height() : 0));

    QPushButton *retour = NouveauPanneau(panClasses, 0, QStringLiteral("Retour à la liste des années"), QColor());
    retour->setObjectName(QStringLiteral("panRetour"));
    connect(retour, &QPushButton::clicked, this, [this] { RetourListeAnnees(); });
    // The back panel takes slot 0 on each page, so the size of this list gives the slot of the
    // next class.
    m_panneauxClasses << retour;
    const QColor couleur = CouleurAnneePresenceTab(annee);
    for (int i = 0; i < classes.size(); ++i) {
        // Keeps only the current page. With 4 per page, page 2 skips i below 4 and from 8 on,
        // leaving classes 4 to 7.
        if (i < (m_page - 1) * parPage || i >= m_page * parPage)
            continue;
        QPushButton *p = NouveauPanneau(panClasses, int(m_panneauxClasses.size()), classes.at(i)->CLASSELIB, couleur);
        connect(p, &QPushButton::clicked, this, [this, p] { ChoisitClasse(p); });
        m_panneauxClasses << p;
    }
    // Enabled only if a class follows this page: on page 2 with 4 per page, 9 classes enable it (8
    // < 9) and 8 don't.
    btnDown->setEnabled(m_page * parPage < classes.size());
    btnUp->setEnabled(m_page != 1);
    panAnnees->hide();
    panClasses->show();
    panHaut->raise();
    panBas->raise();
}

// Only switches which panel shows. The class buttons are kept until the next year is opened, so
// the back button isn't deleted during its own click. m_annee keeps its value too.
void TFrmPresenceTab::RetourListeAnnees()
{
    panClasses->hide();
    panAnnees->show();
    panHaut->hide();
    panBas->hide();
    m_page = 1;
}

void TFrmPresenceTab::btnUpClick()
{
    // Page 1 is the first, and -1 in m_annee means that no year has been opened.
    if (m_page >= 2 && m_annee >= 0) {
        --m_page;
        OpenClassesByAnnee(m_annee);
    }
}

void TFrmPresenceTab::btnDownClick()
{
    // This can also be called without a click, so it checks the enabled state that
    // OpenClassesByAnnee set from the last page.
    if (m_annee >= 0 && btnDown->isEnabled()) {
        ++m_page;
        OpenClassesByAnnee(m_annee);
    }
}

// Marks the chosen class in bold and opens it. The back panel is in the same list and is told
// apart by its object name.
void TFrmPresenceTab::ChoisitClasse(QPushButton *panneau)
{
    for (QPushButton *p : std::as_const(m_panneauxClasses)) {
        if (p->objectName() == QLatin1String("panRetour"))
            continue;
        QFont f = p->font();
        f.setBold(p == panneau);
        p->setFont(f);
    }
    // The class is looked up by the button's caption, so that text must stay exactly the class's
    // CLASSELIB.
    DisplayElevesByClasse(panneau->text());
}

void TFrmPresenceTab::DisplayElevesByClasse(const QString &libelle)
{
    TOffLineClasse *classe = m_ecole ? m_ecole->FindClasse(libelle) : nullptr;
    // An unknown label leaves the frames already shown in place.
    if (classe)
        CreatePhotos(classe);
}

// Replaces the frames with those of the given class, hidden during the work so that it isn't seen
// half built. Each frame only borrows its pupil from the school model.
void TFrmPresenceTab::CreatePhotos(TOffLineClasse *classe)
{
    scrPhotos->hide();
    QApplication::processEvents();
    // The old frames go before new ones are made, as panPhotos would otherwise show both classes
    // on top of each other.
    qDeleteAll(m_cadres);
    m_cadres.clear();
    for (int i = 0; i < classe->Count(); ++i) {
        TOffLineEleve *eleve = classe->GetEleve(i);
        // Pupils flagged Radie get no frame, so a position in m_cadres may differ from the pupil's
        // index in the class.
        if (eleve->Radie)
            continue;
        auto *cadre = new TCadrePhoto(panPhotos);
        cadre->Data = eleve;
        if (eleve->HasPhoto())
            cadre->AssignBitmap(eleve->Photo());
        cadre->SetCaption(eleve->NOM);
        cadre->SetCaption2(eleve->PRENOM);
        // The band is filled right away for the selected period and day, so earlier presences
        // reappear when a class is reopened.
        SetStatus(m_presences ? m_presences->Find(eleve->ID, m_periode, m_date) : nullptr, cadre);
        connect(cadre, &TCadrePhoto::Clicked, this, [this](TCadrePhoto *c) { SetAbsenceOffLine(c); });
        cadre->show();
        m_cadres << cadre;
    }
    DisplayPhotos();
    scrPhotos->show();
    QApplication::processEvents();
}

// Places the frames from left to right in rows, 18 pixels apart, then sizes the panel around them.
// With frames 120 wide in a 400 pixel viewport, they start at 18 and 156; a third at 294 would end
// at 414, so it starts a new row.
void TFrmPresenceTab::DisplayPhotos()
{
    // At least one frame plus an 18 pixel margin on both sides, even if the viewport is narrower;
    // the area then scrolls sideways.
    const int largeur = qMax(scrPhotos->viewport()->width(), TCadrePhoto::kLargeur + 36);
    int gauche = 18;
    int rangee = 0;
    int bas = 0;
    for (TCadrePhoto *cadre : std::as_const(m_cadres)) {
        // The second condition keeps the first frame of a row where it is, since wrapping it would
        // only leave an empty row above.
        if (gauche + cadre->width() > largeur && gauche > 18) {
            gauche = 18;
            ++rangee;
        }
        const int haut = rangee * (cadre->height() + 20);
        cadre->move(gauche, haut);
        gauche += cadre->width() + 18;
        bas = haut + cadre->height();
    }
    // With no frames, bas stays 0 and the panel shrinks to 20 pixels high, leaving no old scroll
    // range behind.
    panPhotos->resize(largeur, bas + 20);
}

void TFrmPresenceTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The waiting panel is in no layout, so it is centred again here; qMax keeps its corner
    // visible in a window smaller than itself.
    panChargement->move(qMax(0, (width() - panChargement->width()) / 2),
                        qMax(0, (height() - panChargement->height()) / 3));
}

// Relays out the year and class column or the photos when their container changes size. It only
// observes: the event still reaches the widget through the base class.
bool TFrmPresenceTab::eventFilter(QObject *watched, QEvent *event)
{
    // The column and the photo area get their sizes from the layout, after
    // the window's own resize.
    if (event->type() == QEvent::Resize && !m_busy) {
        if (watched == panGauche) {
            panAnnees->setGeometry(0, 0, kPresenceTabLargeurColonne, panGauche->height());
            // m_annee stays set after going back to the years, so visibility tells whether the
            // class list is the one in view.
            if (m_annee >= 0 && panClasses->isVisible()) {
                // The number of classes per page depends on the height, so the old page number may
                // no longer exist.
                m_page = 1;
                OpenClassesByAnnee(m_annee);
            }
        } else if (watched == scrPhotos->viewport() && scrPhotos->isVisible()) {
            DisplayPhotos();
        }
    }
    return QWidget::eventFilter(watched, event);
}

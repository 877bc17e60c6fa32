/*
 * Shows and edits one pupil's report card, by period, over the year, by evaluation or module, or
 * in deliberation. InitBulletin, ShowEleve or a window message sets the pupil, then
 * AfficheBulletin calls Charge, which gets the card, fills the grid through m_grille and refreshes
 * the communication, result and decision panels. Typed texts are written back when their control
 * loses focus: eventFilter calls the matching Exit handler, and the period texts go on through
 * SauvePeriode. The grid and BulletinAffiche point into cards owned by the pupil, so both must let
 * go before ReleaseBulletins is called.
 */
#include "reportcard/ui/Frm_BulletinEleve.h"

#include "core/BulletinModelFamilies.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/QuioCombos.h"
#include "core/ui/StringGrid.h"
#include "core/ui/TreeGrid.h"
#include "model/evaluation/Class_BulletinClasseCommunications.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ColonnesBulletin.h"
#include "reportcard/CommentairesBulletin.h"
#include "reportcard/DecisionsFinAnnee.h"
#include "reportcard/PanneauxResultats.h"
#include "reportcard/ResultatsBulletin.h"
#include "reportcard/VariablesBulletin.h"
#include "reportcard/ui/GrilleBulletin.h"
#include "reportcard/ui/PanelMatiere.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_PreviewImage.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStringList>
#include <QTabBar>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Closed and open heights of the supplement strip. Charge compares the strip's current height with
// the open value to find out whether it was left open, so heights set elsewhere in the form should
// come from these two constants.
constexpr int kHauteurSupplement = 84;
constexpr int kHauteurSupplementOuvert = 111;

// Returns the widget with its own type, so that creation, naming and assignment to a member fit in
// one expression.
template <class W> W *Nomme(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

QWidget *Panneau(QWidget *parent, const char *nom)
{
    auto *p = new QFrame(parent);
    p->setObjectName(QString::fromLatin1(nom));
    return p;
}

// The button is checkable because its checked state is the record of which supplement panel is
// open; AjusteSupplement reads it back to show or hide the panels.
QToolButton *BoutonSupplement(QWidget *parent, const char *nom, const QString &texte)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(nom));
    b->setText(texte);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The school a per-school behaviour is switched on for: a workstation
// setting under Deploiement/, empty (off) unless the installation sets it.
bool EcoleConfiguree(const char *cle, const QString &valeur)
{
    // Both sides are trimmed, so a stored " 1234 " matches "1234". The test for an empty setting
    // is needed because otherwise a school with a blank code would equal the blank default and
    // switch the behaviour on.
    const QString attendu = QSettings().value(QStringLiteral("Deploiement/") + QLatin1String(cle)).toString().trimmed();
    return !attendu.isEmpty() && attendu == valeur.trimmed();
}

QColor CouleurLigne(TCouleurLigne c)
{
    switch (c) {
    case TCouleurLigne::Rouge:
        return Qt::red;
    case TCouleurLigne::Vert:
        return QColor(0, 128, 0);
    // Black leaves the switch and shares the final return, which also gives a colour to a value
    // outside the three cases.
    case TCouleurLigne::Noir:
        break;
    }
    return Qt::black;
}

// A memo that keeps at most `limite` characters, as the database column.
void LimiteMemo(QPlainTextEdit *memo, int limite)
{
    // The limit is kept on the memo as a dynamic property, which the textChanged handler connected
    // in CreeControles reads back. It is set before the cut below because setPlainText emits that
    // signal. With a limit of 255, a text of 300 characters loses its last 45.
    memo->setProperty("limite", limite);
    const QString texte = memo->toPlainText();
    if (texte.size() > limite)
        memo->setPlainText(texte.left(limite));
}

} // namespace

// Returns a reference to one function shared by all instances, so a caller can assign it. It
// starts empty, which is why Charge tests it before calling it, just after the card has been
// fetched.
std::function<void(TFrmBulletinEleve &)> &TFrmBulletinEleve::CrochetChargement()
{
    static std::function<void(TFrmBulletinEleve &)> crochet;
    return crochet;
}

TFrmBulletinEleve::TFrmBulletinEleve(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBulletinEleve"));
    setWindowTitle(QStringLiteral("Bulletin Scolaire"));
    // The controls come first: the settings below rely on nothing in them, but every later method
    // of the form takes the widgets and m_grille as already created.
    CreeControles();
    // The one-school swap and the modules' tab follow the school's settings.
    m_ecoleBascule = EcoleConfiguree("EcoleBasculeBulletin", GlobalParams.FASE);
    BasculeAutorisee = true;
    BasculeFaite = false;
    // These are tab positions. With modules, three fixed tabs are followed by Modules at 3 and the
    // previous card at 4, five in all; without them the previous card is at 3, four in all. The
    // value -1 means no Modules tab, and since an empty tab bar also reports -1, the code tests
    // for OngletModules >= 0 along with the comparison.
    if (GlobalParams.BUL_MODULE) {
        OngletModules = 3;
        OngletPrecedent = 4;
        NbOngletsAvecPrecedent = 5;
    } else {
        OngletModules = -1;
        OngletPrecedent = 3;
        NbOngletsAvecPrecedent = 4;
    }
    // Default colours for closed periods. InitBulletin sets them again for its mode, and Charge
    // hands them to the grid with each load.
    CouleurPeriodeFermee = ColonnesBulletin::CouleurWindows(15724527);
    CouleurEchecFerme = QColor(128, 0, 0);
    CouleurTexteFerme = QColor(128, 128, 128);
    // Kept as a replaceable function instead of a direct call; SetDecision passes it on to
    // EnregistreDecision, which can then ask without knowing about dialogs.
    ConfirmeAutreSession = [](const QString &question) { return AskConfirmation(question); };
}

TFrmBulletinEleve::~TFrmBulletinEleve()
{
    // The grid points at the pupil's card: emptied before anything goes.
    if (m_grille)
        m_grille->Vide();
    // The form and its helper objects filter its widgets' events and reach
    // into the form: the children's last events (focus leaving as they go)
    // must not find it half destroyed.
    QObjectList filtres{this};
    // The form's direct children that are not widgets are its helper objects, and any of them may
    // be filtering events, so they join the form in the list of filters to remove.
    for (QObject *o : children())
        if (!o->isWidgetType())
            filtres << o;
    // The search is recursive and so reaches viewports and nested editors too. Removing a filter
    // that was not installed does nothing in Qt, so every pair can be tried without keeping a
    // record of who filters what.
    for (QWidget *w : findChildren<QWidget *>())
        for (QObject *f : std::as_const(filtres))
            w->removeEventFilter(f);
}

// Builds the widgets from top to bottom, then m_grille on the finished grid, then the helpers and
// connections. This order matters: the helpers and the lambdas use the member pointers assigned in
// the first part.
void TFrmBulletinEleve::CreeControles()
{
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(0);

    // Title bar.
    PanTop = Panneau(this, "PanTop");
    PanTop->setFixedHeight(30);
    PanTop->setAutoFillBackground(true);
    {
        QPalette p = PanTop->palette();
        p.setColor(QPalette::Window, ColonnesBulletin::CouleurWindows(8388608));
        p.setColor(QPalette::WindowText, Qt::white);
        PanTop->setPalette(p);
    }
    auto *titre = new QHBoxLayout(PanTop);
    titre->setContentsMargins(8, 2, 8, 2);
    LabelModule = Nomme(new QLabel(QStringLiteral("Bulletin Scolaire"), PanTop), "LabelModule");
    QFont grand = LabelModule->font();
    grand.setPointSize(grand.pointSize() + 4);
    grand.setBold(true);
    LabelModule->setFont(grand);
    Label3 = Nomme(new QLabel(PanTop), "Label3");
    titre->addWidget(LabelModule);
    titre->addStretch(1);
    titre->addWidget(Label3);
    racine->addWidget(PanTop);

    // Pupil header and session (deliberation).
    PanInfoEleve = Panneau(this, "PanInfoEleve");
    auto *info = new QHBoxLayout(PanInfoEleve);
    info->setContentsMargins(4, 2, 4, 2);
    ImagePhoto = Nomme(new QLabel(PanInfoEleve), "ImagePhoto");
    ImagePhoto->setFixedSize(60, 75);
    info->addWidget(ImagePhoto);
    PanInfoEleveDetail = Panneau(PanInfoEleve, "PanInfoEleveDetail");
    auto *detail = new QGridLayout(PanInfoEleveDetail);
    lblNom = Nomme(new QLabel(PanInfoEleveDetail), "lblNom");
    QFont gras = lblNom->font();
    gras.setBold(true);
    lblNom->setFont(gras);
    lblClasse = Nomme(new QLabel(PanInfoEleveDetail), "lblClasse");
    lblAge = Nomme(new QLabel(PanInfoEleveDetail), "lblAge");
    lblPourcent = Nomme(new QLabel(PanInfoEleveDetail), "lblPourcent");
    lblPourcent->setFont(gras);
    lblPourcentCovid = Nomme(new QLabel(PanInfoEleveDetail), "lblPourcentCovid");
    {
        QPalette p = lblPourcentCovid->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        lblPourcentCovid->setPalette(p);
    }
    detail->addWidget(lblNom, 0, 0);
    detail->addWidget(lblClasse, 1, 0);
    detail->addWidget(lblAge, 2, 0);
    detail->addWidget(lblPourcent, 0, 1);
    detail->addWidget(lblPourcentCovid, 1, 1);
    info->addWidget(PanInfoEleveDetail, 1);
    PanStage = Panneau(PanInfoEleve, "PanStage");
    auto *stage = new QHBoxLayout(PanStage);
    stage->addWidget(new QLabel(QStringLiteral("Stages effectués :"), PanStage));
    rbOui = Nomme(new QRadioButton(QStringLiteral("Oui"), PanStage), "rbOui");
    rbNOn = Nomme(new QRadioButton(QStringLiteral("Non"), PanStage), "rbNOn");
    stage->addWidget(rbOui);
    stage->addWidget(rbNOn);
    PanStage->hide();
    info->addWidget(PanStage);
    Panel3 = Panneau(PanInfoEleve, "Panel3");
    auto *session = new QHBoxLayout(Panel3);
    btnSession = Nomme(new QPushButton(QStringLiteral("1re Session"), Panel3), "btnSession");
    DateTimePicker1 = Nomme(new QDateEdit(Panel3), "DateTimePicker1");
    DateTimePicker1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    imgCalendrier = Nomme(new QLabel(Panel3), "imgCalendrier");
    session->addWidget(btnSession);
    session->addWidget(imgCalendrier);
    session->addWidget(DateTimePicker1);
    info->addWidget(Panel3);
    racine->addWidget(PanInfoEleve);

    TabVue = Nomme(new QTabBar(this), "TabVue");
    // The order of these calls fixes the tab indices used all through the form. Three tabs exist
    // at this point, so FormShow can insert Modules at index 3 and AjusteOngletPrecedent can
    // append the previous card at the end.
    TabVue->addTab(QStringLiteral("Aperçu Périodique"));
    TabVue->addTab(QStringLiteral("Aperçu Annuel"));
    TabVue->addTab(QStringLiteral("Evaluations"));
    TabVue->setExpanding(false);
    racine->addWidget(TabVue);

    // The main panel: grid and the views that replace it, results on the right.
    PanMain = Panneau(this, "PanMain");
    auto *main = new QHBoxLayout(PanMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(2);
    auto *centre = new QWidget(PanMain);
    auto *colonne = new QVBoxLayout(centre);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    lblPanMain = Nomme(new QLabel(centre), "lblPanMain");
    lblPanMain->setAlignment(Qt::AlignCenter);
    lblPanMain->setWordWrap(true);
    lblPanMain->hide();
    colonne->addWidget(lblPanMain);

    panToolBarBulletinPeriode = Panneau(centre, "panToolBarBulletinPeriode");
    auto *barre = new QHBoxLayout(panToolBarBulletinPeriode);
    barre->setContentsMargins(2, 2, 2, 2);
    btnVueCommentaire = Nomme(new QToolButton(panToolBarBulletinPeriode), "btnVueCommentaire");
    btnVueCommentaire->setText(QStringLiteral("Commentaires"));
    btnVueCommentaire->setCheckable(true);
    barre->addWidget(btnVueCommentaire);
    barre->addStretch(1);
    colonne->addWidget(panToolBarBulletinPeriode);

    // The alternative views share one row. A hidden widget takes no room in a layout, so showing
    // one and hiding the others makes it fill the whole area.
    auto *vues = new QWidget(centre);
    auto *pile = new QHBoxLayout(vues);
    pile->setContentsMargins(0, 0, 0, 0);
    grdBulletin = Nomme(new TStringGrid(vues), "grdBulletin");
    grdBulletin->setContextMenuPolicy(Qt::CustomContextMenu);
    pile->addWidget(grdBulletin, 1);
    PanCommentaire = Panneau(vues, "PanCommentaire");
    auto *commentaire = new QVBoxLayout(PanCommentaire);
    DCTreeGrid1 = Nomme(new QTreeWidget(PanCommentaire), "DCTreeGrid1");
    Panel8 = Panneau(PanCommentaire, "Panel8");
    commentaire->addWidget(DCTreeGrid1);
    commentaire->addWidget(Panel8);
    // Out of the layout: PlaceCommentaires lays it over the grid.
    PanCommentaire->hide();
    PanVueCommentaire = Panneau(vues, "PanVueCommentaire");
    auto *vueCommentaire = new QVBoxLayout(PanVueCommentaire);
    vueCommentaire->setContentsMargins(0, 0, 0, 0);
    scrollCommentaires = Nomme(new QScrollArea(PanVueCommentaire), "scrollCommentaires");
    scrollCommentaires->setWidget(new QWidget);
    scrollCommentaires->widget()->setObjectName(QStringLiteral("scrollCommentairesContenu"));
    // The scroll area does not size its content, so AfficheVueCommentaires must resize it after
    // placing the cards.
    scrollCommentaires->setWidgetResizable(false);
    // Without tracking, mouse moves arrive only while a button is held. The event filter needs the
    // plain moves to give the comment area the focus when the pointer passes over it.
    scrollCommentaires->setMouseTracking(true);
    scrollCommentaires->viewport()->setMouseTracking(true);
    vueCommentaire->addWidget(scrollCommentaires);
    PanVueCommentaire->hide();
    pile->addWidget(PanVueCommentaire, 1);
    // This notice sits in the scrolled content, which has no layout, so it has to be sized here by
    // adjustSize and is positioned by hand when there are no cards to show.
    PanNoComment = Panneau(scrollCommentaires->widget(), "PanNoComment");
    {
        auto *l = new QHBoxLayout(PanNoComment);
        l->addWidget(new QLabel(QStringLiteral("Aucun commentaire n'a été introduit pour cet élève"), PanNoComment));
        PanNoComment->adjustSize();
    }
    PanNoComment->hide();
    grdEvaluation = Nomme(new TStringGrid(vues), "grdEvaluation");
    grdEvaluation->hide();
    pile->addWidget(grdEvaluation, 1);
    PanPIA = Panneau(vues, "PanPIA");
    TreePIA = Nomme(new TTreeGrid(PanPIA), "TreePIA");
    (new QVBoxLayout(PanPIA))->addWidget(TreePIA);
    PanPIA->hide();
    pile->addWidget(PanPIA, 1);
    PanBulletinFullCompetence = Panneau(vues, "PanBulletinFullCompetence");
    treeFullCompetence = Nomme(new TTreeGrid(PanBulletinFullCompetence), "treeFullCompetence");
    (new QVBoxLayout(PanBulletinFullCompetence))->addWidget(treeFullCompetence);
    PanBulletinFullCompetence->hide();
    pile->addWidget(PanBulletinFullCompetence, 1);
    PanPrimaire = Panneau(vues, "PanPrimaire");
    {
        auto *l = new QVBoxLayout(PanPrimaire);
        lblTitrePeriode = Nomme(new QLabel(PanPrimaire), "lblTitrePeriode");
        lblTitrePeriode->setFont(gras);
        l->addWidget(lblTitrePeriode);
        l->addWidget(new QLabel(QStringLiteral("Observations et conseils de l'équipe pédagogique"), PanPrimaire));
        memCommentairesPrimaire = Nomme(new QPlainTextEdit(PanPrimaire), "memCommentairesPrimaire");
        l->addWidget(memCommentairesPrimaire);
        l->addWidget(new QLabel(QStringLiteral("Engagement dans la vie collective"), PanPrimaire));
        edEngagementVie = Nomme(new QLineEdit(PanPrimaire), "edEngagementVie");
        l->addWidget(edEngagementVie);
        l->addWidget(new QLabel(QStringLiteral("Attitudes face au travail"), PanPrimaire));
        edAttitude = Nomme(new QLineEdit(PanPrimaire), "edAttitude");
        l->addWidget(edAttitude);
        l->addWidget(new QLabel(QStringLiteral("Progrès et conseils pédagogiques"), PanPrimaire));
        memCommentairesTitulairePrimaire =
            Nomme(new QPlainTextEdit(PanPrimaire), "memCommentairesTitulairePrimaire");
        l->addWidget(memCommentairesTitulairePrimaire);
    }
    PanPrimaire->hide();
    pile->addWidget(PanPrimaire, 1);
    PanModule = Panneau(vues, "PanModule");
    grdModule = Nomme(new TStringGrid(PanModule), "grdModule");
    (new QVBoxLayout(PanModule))->addWidget(grdModule);
    PanModule->hide();
    pile->addWidget(PanModule, 1);
    colonne->addWidget(vues, 1);

    PanDetailPIA = Panneau(centre, "PanDetailPIA");
    PanDetailPIA->hide();
    colonne->addWidget(PanDetailPIA);
    PanCommentaireEvaluation = Panneau(centre, "PanCommentaireEvaluation");
    PanCommentaireEvaluation->hide();
    colonne->addWidget(PanCommentaireEvaluation);

    PanSupplement = CreePanneauSupplement();
    PanSupplement->setParent(centre);
    colonne->addWidget(PanSupplement);
    main->addWidget(centre, 1);

    PanComplementInfoEvaluation = Panneau(PanMain, "PanComplementInfoEvaluation");
    btnSizePanel = Nomme(new QPushButton(QStringLiteral(">>"), PanComplementInfoEvaluation), "btnSizePanel");
    (new QVBoxLayout(PanComplementInfoEvaluation))->addWidget(btnSizePanel, 0, Qt::AlignTop);
    PanComplementInfoEvaluation->setFixedWidth(260);
    PanComplementInfoEvaluation->hide();
    main->addWidget(PanComplementInfoEvaluation);
    // CreePanneauResultats gives its column PanMain as parent, so it can be called only once that
    // panel exists.
    main->addWidget(CreePanneauResultats());
    racine->addWidget(PanMain, 1);

    // From here on GetPeriodeColonne and the load path can use m_grille; it needs the finished
    // grid widget and stands before the helper set-up that follows.
    m_grille = std::make_unique<TGrilleBulletin>(grdBulletin);
    CreePanneauxDecision();
    ConnecteSupplement();
    ConnecteEvaluations();
    ConnecteMoments();
    ConnectePIA();
    // The lambda reads BulletinAffiche when it is called, not when it is created, so a changed
    // mark refreshes the results of whichever card is on screen at that time.
    m_grille->OnResultatsModifies = [this] { AfficheResultats(BulletinAffiche); };
    // Selecting a column of another period reloads the communication texts and the comment tree
    // for it. The Exit handlers later take the period from the current column, so texts and column
    // have to move together.
    m_grille->OnPeriodeSelectionnee = [this](TBulletinElevePeriode *periode) {
        AfficheCommunications(periode);
        ArbreCommentaires(periode);
    };

    // The grid's pop-up menu.
    popBulletinEleve = Nomme(new QMenu(this), "popBulletinEleve");
    mnuVerrouillage = Nomme(popBulletinEleve->addMenu(QStringLiteral("&Verrouillage des Périodes")),
                            "mnuVerrouillage");
    // An action group is exclusive by default, so checking one of the two actions unchecks the
    // other. That is why Charge needs to read only LockPeriode to know whether periods are locked.
    auto *groupe = new QActionGroup(this);
    LockPeriode = Nomme(mnuVerrouillage->addAction(QStringLiteral("&Actif")), "LockPeriode");
    UnlockPeriode = Nomme(mnuVerrouillage->addAction(QStringLiteral("&Inactif")), "UnlockPeriode");
    for (QAction *a : {LockPeriode, UnlockPeriode}) {
        a->setCheckable(true);
        groupe->addAction(a);
    }
    LockPeriode->setChecked(true);
    mnuRecopier =
        Nomme(popBulletinEleve->addAction(QStringLiteral("&Recopier les points du bulletin précédent")), "mnuRecopier");
    mnuResetPointCompetence =
        Nomme(popBulletinEleve->addAction(QStringLiteral("Supprimer le report des compétences")),
              "mnuResetPointCompetence");
    mnuRecopierEvaluations =
        Nomme(popBulletinEleve->addAction(QStringLiteral("Recopier les évaluations de compétences")),
              "mnuRecopierEvaluations");
    mnuAfficherlesdates =
        Nomme(popBulletinEleve->addAction(QStringLiteral("Afficher les dates")), "mnuAfficherlesdates");
    mnuAfficherlesdates->setCheckable(true);

    connect(LockPeriode, &QAction::triggered, this, &TFrmBulletinEleve::LockPeriodeClick);
    connect(UnlockPeriode, &QAction::triggered, this, &TFrmBulletinEleve::UnlockPeriodeClick);
    connect(mnuRecopier, &QAction::triggered, this, &TFrmBulletinEleve::mnuRecopierClick);
    connect(mnuResetPointCompetence, &QAction::triggered, this, &TFrmBulletinEleve::mnuResetPointCompetenceClick);
    connect(mnuRecopierEvaluations, &QAction::triggered, this,
            &TFrmBulletinEleve::Recopierlesvaluationsdecomptences1Click);
    // The entries are shown or hidden afresh just before the menu opens, as they depend on the
    // current tab and card. A scroll area reports the click in viewport coordinates, hence the
    // conversion through the viewport and not the grid.
    connect(grdBulletin, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        popBulletinElevePopup();
        popBulletinEleve->popup(grdBulletin->viewport()->mapToGlobal(p));
    });
    // Connected after the tabs were added: QTabBar emits currentChanged for the first tab it
    // receives, and that would have started a load on a half-built form.
    connect(TabVue, &QTabBar::currentChanged, this, &TFrmBulletinEleve::TabVueChange);
    connect(btnSession, &QPushButton::clicked, this, &TFrmBulletinEleve::btnSessionClick);
    connect(btnCommunication, &QToolButton::clicked, this, &TFrmBulletinEleve::btnCommunicationClick);
    connect(btnSynthese, &QToolButton::clicked, this, &TFrmBulletinEleve::btnSyntheseClick);
    // The engagement button first shares the communication handler, which looks at sender() to
    // tell which button was clicked.
    connect(btnEngagement, &QToolButton::clicked, this, &TFrmBulletinEleve::btnCommunicationClick);
    connect(btnCertificat, &QToolButton::clicked, this, &TFrmBulletinEleve::btnCertificatClick);
    connect(btnMotivation, &QToolButton::clicked, this, &TFrmBulletinEleve::btnMotivationClick);
    connect(btnVueCommentaire, &QToolButton::clicked, this, &TFrmBulletinEleve::btnVueCommentaireClick);
    connect(btnSizePanel, &QPushButton::clicked, this, &TFrmBulletinEleve::btnSizePanelClick);

    // Texts are stored when their control is left, and on Enter.
    for (QWidget *w : std::initializer_list<QWidget *>{edComGenerale, edComClasse, edComEleve, memSynthese,
                                                       memCommentairesPrimaire, edEngagementVie,
                                                       memCommentairesTitulairePrimaire, edAttitude})
        w->installEventFilter(this);
    // Cuts a text that grows past its memo's limit. The inner setPlainText emits textChanged
    // again, but the second pass finds the length equal to the limit and stops. A memo without the
    // property reads 0 and is left alone.
    for (QPlainTextEdit *m : {memSynthese, memCommentairesPrimaire, memCommentairesTitulairePrimaire})
        connect(m, &QPlainTextEdit::textChanged, this, [m] {
            const int limite = m->property("limite").toInt();
            if (limite > 0 && m->toPlainText().size() > limite) {
                QTextCursor c = m->textCursor();
                // setPlainText puts the cursor back at the start, so its position is saved and
                // capped: with a limit of 255 and the cursor at 256 after one key too many, it
                // returns to 255 and typing goes on at the end.
                const int position = qMin(c.position(), limite);
                m->setPlainText(m->toPlainText().left(limite));
                c = m->textCursor();
                c.setPosition(position);
                m->setTextCursor(c);
            }
        });
    scrollCommentaires->viewport()->installEventFilter(this);
    scrollCommentaires->widget()->installEventFilter(this);
    // Last: it rewires the engagement button and the popup's date item.
    ConnecteModules();
}

// Builds the strip under the grid: a column of buttons, then five panels side by side. The
// communication panel starts visible and the four others hidden; after that AjusteSupplement makes
// each panel follow its button.
QWidget *TFrmBulletinEleve::CreePanneauSupplement()
{
    auto *supplement = Panneau(this, "PanSupplement");
    supplement->setFixedHeight(kHauteurSupplement);
    auto *ligne = new QHBoxLayout(supplement);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(2);

    PanBoutonSupplement = Panneau(supplement, "PanBoutonSupplement");
    auto *boutons = new QVBoxLayout(PanBoutonSupplement);
    boutons->setContentsMargins(1, 1, 1, 1);
    boutons->setSpacing(1);
    btnSynthese = BoutonSupplement(PanBoutonSupplement, "btnSynthese", QStringLiteral("Commentaire du titulaire"));
    btnCommunication = BoutonSupplement(PanBoutonSupplement, "btnCommunication", QStringLiteral("Communications"));
    btnEngagement = BoutonSupplement(PanBoutonSupplement, "btnEngagement", QStringLiteral("Engagement"));
    btnCertificat = BoutonSupplement(PanBoutonSupplement, "btnCertificat", QStringLiteral("Certificats"));
    btnMotivation =
        BoutonSupplement(PanBoutonSupplement, "btnMotivation", QStringLiteral("Motivation de la décision"));
    // This button is kept out of the layout and hidden; InitBulletin still sets its checked state
    // in the teacher's view.
    btnVerouillage = BoutonSupplement(PanBoutonSupplement, "btnVerouillage", QStringLiteral("Verrouillage"));
    btnVerouillage->hide();
    for (QToolButton *b : {btnSynthese, btnCommunication, btnEngagement, btnCertificat, btnMotivation})
        boutons->addWidget(b);
    btnMotivation->hide();
    ligne->addWidget(PanBoutonSupplement);

    PanCommunication = Panneau(supplement, "PanCommunication");
    {
        auto *g = new QGridLayout(PanCommunication);
        g->setContentsMargins(4, 2, 4, 2);
        g->setVerticalSpacing(1);
        lblPanCommunicationTitre = Nomme(new QLabel(PanCommunication), "lblPanCommunicationTitre");
        QFont gras = lblPanCommunicationTitre->font();
        gras.setBold(true);
        lblPanCommunicationTitre->setFont(gras);
        g->addWidget(lblPanCommunicationTitre, 0, 0, 1, 2);
        lblComGenerale = Nomme(new QLabel(QStringLiteral("Générale:"), PanCommunication), "lblComGenerale");
        lblComClasse = Nomme(new QLabel(QStringLiteral("Classe:"), PanCommunication), "lblComClasse");
        lblComEleve = Nomme(new QLabel(QStringLiteral("Elève:"), PanCommunication), "lblComEleve");
        edComGenerale = Nomme(new QLineEdit(PanCommunication), "edComGenerale");
        edComClasse = Nomme(new QLineEdit(PanCommunication), "edComClasse");
        edComEleve = Nomme(new QLineEdit(PanCommunication), "edComEleve");
        shpComGenerale = Nomme(new QFrame(PanCommunication), "shpComGenerale");
        shpComClasse = Nomme(new QFrame(PanCommunication), "shpComClasse");
        shpComEleve = Nomme(new QFrame(PanCommunication), "shpComEleve");
        // Two parallel lists: entry i of one belongs with entry i of the other, so a new
        // communication row must be added to both at the same position.
        const QList<QPair<QLabel *, QLineEdit *>> lignes{
            {lblComGenerale, edComGenerale}, {lblComClasse, edComClasse}, {lblComEleve, edComEleve}};
        const QList<QFrame *> formes{shpComGenerale, shpComClasse, shpComEleve};
        // Row 0 holds the title, so the first pair, at i = 0, goes to row 1: its coloured frame in
        // column 0, its label in column 1 and its edit in column 2, the column that takes the
        // spare width.
        for (int i = 0; i < lignes.size(); ++i) {
            formes[i]->setFrameShape(QFrame::Box);
            formes[i]->setFixedWidth(4);
            g->addWidget(formes[i], i + 1, 0);
            g->addWidget(lignes[i].first, i + 1, 1);
            g->addWidget(lignes[i].second, i + 1, 2);
        }
        g->setColumnStretch(2, 1);
    }
    ligne->addWidget(PanCommunication, 1);

    PanSynthese = Panneau(supplement, "PanSynthese");
    {
        auto *l = new QVBoxLayout(PanSynthese);
        l->setContentsMargins(4, 2, 4, 2);
        auto *haut = new QHBoxLayout;
        lblPanSynthese = Nomme(new QLabel(PanSynthese), "lblPanSynthese");
        PanCadenas = Panneau(PanSynthese, "PanCadenas");
        auto *cadenas = new QLabel(QStringLiteral("\U0001F512"), PanCadenas);
        (new QHBoxLayout(PanCadenas))->addWidget(cadenas);
        PanCadenas->hide();
        haut->addWidget(lblPanSynthese, 1);
        haut->addWidget(PanCadenas);
        l->addLayout(haut);
        memSynthese = Nomme(new QPlainTextEdit(PanSynthese), "memSynthese");
        l->addWidget(memSynthese, 1);
    }
    PanSynthese->hide();
    ligne->addWidget(PanSynthese, 1);

    PanEngagement = Panneau(supplement, "PanEngagement");
    {
        auto *l = new QVBoxLayout(PanEngagement);
        lblEngagement = Nomme(new QLabel(PanEngagement), "lblEngagement");
        memEngagement = Nomme(new QPlainTextEdit(PanEngagement), "memEngagement");
        // Display only. In this form the same period field is edited through edEngagementVie, in
        // the primary panel.
        memEngagement->setReadOnly(true);
        l->addWidget(lblEngagement);
        l->addWidget(memEngagement, 1);
    }
    PanEngagement->hide();
    ligne->addWidget(PanEngagement, 1);

    PanMotivation = Panneau(supplement, "PanMotivation");
    {
        auto *l = new QVBoxLayout(PanMotivation);
        l->addWidget(new QLabel(QStringLiteral("Motivation de la décision"), PanMotivation));
        memMotivation = Nomme(new QPlainTextEdit(PanMotivation), "memMotivation");
        l->addWidget(memMotivation, 1);
    }
    PanMotivation->hide();
    ligne->addWidget(PanMotivation, 1);

    PanCertificat = Panneau(supplement, "PanCertificat");
    PanCertificat->hide();
    ligne->addWidget(PanCertificat, 1);
    return supplement;
}

// Builds the right-hand column. Its five blocks all start hidden, because which of them apply
// depends on the pupil's class and model; AfficheResultats decides that for each card.
QWidget *TFrmBulletinEleve::CreePanneauResultats()
{
    auto *droite = new QWidget(PanMain);
    droite->setObjectName(QStringLiteral("PanResultats"));
    droite->setFixedWidth(300);
    auto *l = new QVBoxLayout(droite);
    l->setContentsMargins(0, 0, 0, 0);

    PanMoyenneSciences = Panneau(droite, "PanMoyenneSciences");
    {
        auto *c = new QVBoxLayout(PanMoyenneSciences);
        lblMoyenneSciences =
            Nomme(new QLabel(QStringLiteral("Moyennes cours de sciences"), PanMoyenneSciences), "lblMoyenneSciences");
        RichInfo = Nomme(new QTextEdit(PanMoyenneSciences), "RichInfo");
        RichInfo->setReadOnly(true);
        c->addWidget(lblMoyenneSciences);
        c->addWidget(RichInfo, 1);
    }
    PanMoyenneSciences->hide();
    l->addWidget(PanMoyenneSciences, 1);

    PanMoyenneHistoireGeo = Panneau(droite, "PanMoyenneHistoireGeo");
    {
        auto *c = new QVBoxLayout(PanMoyenneHistoireGeo);
        lblMoyenneHistoireGeo = Nomme(
            new QLabel(QStringLiteral("Moyennes cours histoire - géo"), PanMoyenneHistoireGeo), "lblMoyenneHistoireGeo");
        RichHistoireGeo = Nomme(new QTextEdit(PanMoyenneHistoireGeo), "RichHistoireGeo");
        RichHistoireGeo->setReadOnly(true);
        c->addWidget(lblMoyenneHistoireGeo);
        c->addWidget(RichHistoireGeo, 1);
    }
    PanMoyenneHistoireGeo->hide();
    l->addWidget(PanMoyenneHistoireGeo, 1);

    PanResultat = Panneau(droite, "PanResultat");
    {
        auto *c = new QVBoxLayout(PanResultat);
        rbAjourne = Nomme(new QRadioButton(QStringLiteral("Ajourné"), PanResultat), "rbAjourne");
        ccbRestriction = Nomme(new TCheckedComboBox(PanResultat), "ccbRestriction");
        edConseil = Nomme(new QLineEdit(PanResultat), "edConseil");
        PanAOB = Panneau(PanResultat, "PanAOB");
        ccbRestriction->hide();
        edConseil->hide();
        PanAOB->hide();
        c->addWidget(rbAjourne);
        c->addWidget(ccbRestriction);
        c->addWidget(edConseil);
        c->addWidget(PanAOB);
        c->addStretch(1);
    }
    PanResultat->hide();
    l->addWidget(PanResultat);

    PanResultat1Degre = Panneau(droite, "PanResultat1Degre");
    PanResultat1Degre->hide();
    l->addWidget(PanResultat1Degre, 1);

    PanSpecialise = Panneau(droite, "PanSpecialise");
    {
        auto *c = new QVBoxLayout(PanSpecialise);
        lblTitreDecisionSpecialise = Nomme(new QLabel(PanSpecialise), "lblTitreDecisionSpecialise");
        memDecisionSpecialise = Nomme(new QPlainTextEdit(PanSpecialise), "memDecisionSpecialise");
        PanJuryQualification = Panneau(PanSpecialise, "PanJuryQualification");
        {
            auto *j = new QVBoxLayout(PanJuryQualification);
            j->setContentsMargins(0, 0, 0, 0);
            lblJuryQualification = Nomme(
                new QLabel(QStringLiteral("Décision du jury de qualification"), PanJuryQualification),
                "lblJuryQualification");
            memJuryQualificationSpecial =
                Nomme(new QPlainTextEdit(PanJuryQualification), "memJuryQualificationSpecial");
            j->addWidget(lblJuryQualification);
            j->addWidget(memJuryQualificationSpecial, 1);
        }
        PanProlongationPhase = Panneau(PanSpecialise, "PanProlongationPhase");
        {
            auto *p = new QHBoxLayout(PanProlongationPhase);
            p->setContentsMargins(0, 0, 0, 0);
            lblProlongationPhase = Nomme(new QLabel(QStringLiteral("Prolongation de phase:"), PanProlongationPhase),
                                         "lblProlongationPhase");
            // The two buttons share PanProlongationPhase as parent, so Qt makes them exclusive
            // between themselves. ChargeSpecialise has to lift that for a moment to leave both
            // unchecked.
            RbProlongPhaseOui =
                Nomme(new QRadioButton(QStringLiteral("Oui"), PanProlongationPhase), "RbProlongPhaseOui");
            RbProlongPhaseNon =
                Nomme(new QRadioButton(QStringLiteral("Non"), PanProlongationPhase), "RbProlongPhaseNon");
            p->addWidget(lblProlongationPhase);
            p->addWidget(RbProlongPhaseOui);
            p->addWidget(RbProlongPhaseNon);
            p->addStretch(1);
        }
        c->addWidget(lblTitreDecisionSpecialise);
        c->addWidget(memDecisionSpecialise, 1);
        c->addWidget(PanJuryQualification, 1);
        c->addWidget(PanProlongationPhase);
    }
    PanSpecialise->hide();
    l->addWidget(PanSpecialise, 1);
    l->addStretch(0);
    return droite;
}

// ---------------------------------------------------------------- state

QString TFrmBulletinEleve::CaptionPanMain() const
{
    return lblPanMain->text();
}

// An empty caption also hides the label. Charge relies on this: it clears the caption at its
// start, so an error or creation message from the pupil before does not stay on screen.
void TFrmBulletinEleve::SetCaptionPanMain(const QString &caption)
{
    lblPanMain->setText(caption);
    lblPanMain->setVisible(!caption.isEmpty());
}

int TFrmBulletinEleve::Vue() const
{
    return TabVue->currentIndex();
}

// False for a missing pupil or class. When true, the Evaluations tab shows the primary text panel
// in place of the evaluation grid, and the main grid is still loaded behind it.
bool TFrmBulletinEleve::Fondamental(const TEleve *eleve) const
{
    return eleve && eleve->Classe &&
           (eleve->Classe->TypeEnseignement == 10 || eleve->Classe->TypeEnseignement == 11);
}

// Tells whether the pupil's school year is the one the application is working in; SetDecision puts
// the answer in its request.
bool TFrmBulletinEleve::AnneeCourante() const
{
    return EleveCourant && EleveCourant->AnneeScolaire == GlobalParams.ANNEE;
}

// With no school set, nothing is treated as read-only. The result disables the grid and the
// decision panel after a load.
bool TFrmBulletinEleve::SchoolYearReadOnly() const
{
    return Ecole && Ecole->LectureSeule;
}

TBulletinElevePeriode *TFrmBulletinEleve::GetPeriodeColonne(int colonne) const
{
    return m_grille->GetPeriodeColonne(colonne);
}

// Empties both grids before dropping the card pointer, so nothing on screen still refers to the
// card. A caller may release the pupil's cards after this call.
void TFrmBulletinEleve::VideGrille()
{
    m_grille->Vide();
    VideGrilleEvaluation();
    BulletinAffiche = nullptr;
}

// ---------------------------------------------------------------- entry points

bool TFrmBulletinEleve::AffichageModulesEcole = false;

// Completes the settings that have to wait for the first display. Ecole may not be set yet,
// because OuvreBulletin shows the form before initialising it; the year then comes from
// GlobalParams.
void TFrmBulletinEleve::FormShow()
{
    const int annee = Ecole ? Ecole->AnneeScolaire : GlobalParams.ANNEE;
    AffichageModulesEcole = EcoleConfiguree("EcoleAffichageModules", GlobalParams.NOM_OFFIC) && annee >= 2022;
    DecisionButtonsCode.clear();
    const QStringList ecolesTotal = QSettings()
                                        .value(QStringLiteral("Deploiement/EcolesTotalEvaluationModules"))
                                        .toString()
                                        .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // The setting is a list split on semicolons. Entries are trimmed before comparison, so in "12;
    // 34" the second one matches "34"; a blank school code is ruled out first and matches nothing.
    for (const QString &ecole : ecolesTotal)
        if (!GlobalParams.FASE.trimmed().isEmpty() && ecole.trimmed() == GlobalParams.FASE.trimmed())
            HintDateModules = QStringLiteral("Affiche le total d'évaluation");
    // The count guards against a second insertion: with three tabs, 3 <= 3 holds and Modules goes
    // in at index 3; with four it fails. Signals are blocked so that changing the tab bar does not
    // start a load.
    if (GlobalParams.BUL_MODULE && OngletModules >= 0 && TabVue->count() <= OngletModules) {
        const QSignalBlocker bloque(TabVue);
        TabVue->insertTab(OngletModules, QStringLiteral("Modules"));
    }
}

void TFrmBulletinEleve::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the form reappears, for instance after being hidden, so the
    // flag limits FormShow to the first one.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Puts the form in one of three modes: deliberation, teacher's view or ordinary card. The same
// instance can be initialised again in another mode, so most settings are written in both
// directions. Mode flags and tab are set before the optional load at the end, since Charge reads
// them.
void TFrmBulletinEleve::InitBulletin(TEcole *ecole, bool deliberation, int session, TMatiere *matiereProfesseur,
                                     int onglet, TEleve *eleve, bool vueProfesseur)
{
    Ecole = ecole;
    // What the index remembers about photos and other cards belongs to the data seen so far, so it
    // is forgotten when a school is set.
    m_index.Oublie();
    SessionCourante = session;
    ModeDeliberation = deliberation;
    VueProfesseur = vueProfesseur;

    PanInfoEleve->setVisible(deliberation);
    Panel3->setVisible(deliberation);
    btnSession->setVisible(deliberation);
    DateTimePicker1->setVisible(deliberation);
    MatiereProfesseur = matiereProfesseur;
    btnMotivation->hide();
    btnCommunication->show();

    // The teacher's view removes the closed look: white cells, red failures and black text, as if
    // the period were open. The other branch puts back the greyed colours, needed when the form
    // returns from this mode.
    if (vueProfesseur) {
        CouleurPeriodeFermee = Qt::white;
        CouleurEchecFerme = Qt::red;
        CouleurTexteFerme = Qt::black;
        PanBoutonSupplement->show();
        btnCommunication->setEnabled(false);
        btnVerouillage->setChecked(true);
    } else {
        CouleurPeriodeFermee = ColonnesBulletin::CouleurWindows(15724527);
        CouleurEchecFerme = QColor(128, 0, 0);
        CouleurTexteFerme = QColor(128, 128, 128);
    }

    // Session 0 asks for a choice by date: the first session while today lies within the school
    // year, the second otherwise, and also when there is no school.
    if (SessionCourante == 0)
        SessionCourante = Ecole && Ecole->IsDateDansAnnee(Clock::Today()) ? 1 : 2;

    if (deliberation) {
        panToolBarBulletinPeriode->hide();
        btnMotivation->show();
        btnCommunication->hide();
        PanSupplement->setFixedHeight(kHauteurSupplementOuvert);
        // Deliberation starts on the annual view. The tab is changed without a load because
        // EleveCourant may still be the former pupil; the load below, or the selection that
        // follows, does the work once.
        SelectionneOngletSansRecharge(OngletAnnuel);
        LabelModule->setText(QStringLiteral("Délibérations"));
        setWindowTitle(QStringLiteral("Délibérations"));
        AfficheSession();
        mnuAfficherlesdates->setChecked(false);
    } else if (vueProfesseur) {
        PanSupplement->setFixedHeight(kHauteurSupplementOuvert);
        PanTop->hide();
        // An index out of range, such as the -1 passed by OuvreBulletin, keeps the current tab.
        // The bar is then hidden, so in this mode the view is picked by the calling code, here or
        // in ShowEleve.
        if (onglet >= 0 && onglet < TabVue->count())
            SelectionneOngletSansRecharge(onglet);
        TabVue->hide();
    } else {
        LabelModule->setText(QStringLiteral("Bulletin Scolaire"));
        PanSupplement->setFixedHeight(kHauteurSupplement);
    }

    // Without a pupil the form only gets its mode and waits for a selection message. With one, the
    // pupil and class are set before AfficheBulletin, because the panels it refreshes read those
    // members.
    if (eleve) {
        EleveCourant = eleve;
        ClasseCourante = eleve->Classe;
        grdBulletin->setEnabled(!SchoolYearReadOnly());
        PanResultat->setEnabled(!SchoolYearReadOnly());
        AfficheBulletin(eleve);
    }
}

// Changes tab and pupil with a single load: the tab is selected silently, then AfficheBulletin
// runs once. Showing the same pupil again keeps the cards already held; a different pupil releases
// those of the former one. A null pupil is accepted and empties the view.
void TFrmBulletinEleve::ShowEleve(TEleve *eleve, int onglet)
{
    if (onglet >= 0 && onglet < TabVue->count())
        SelectionneOngletSansRecharge(onglet);
    if (VueProfesseur && onglet != OngletEvaluations) {
        PanDetailPIA->hide();
        PanCommentaireEvaluation->hide();
    }
    if (EleveCourant && eleve != EleveCourant) {
        // The load below rebuilds or empties the grid: letting go of the
        // cards is enough here.
        m_grille->Lache();
        BulletinAffiche = nullptr;
        EleveCourant->ReleaseBulletins();
    }
    EleveCourant = eleve;
    ClasseCourante = eleve ? eleve->Classe : nullptr;
    AfficheBulletin(eleve);
}

void TFrmBulletinEleve::ShowSynthese(bool visible)
{
    PanSynthese->setVisible(visible);
}

// The padlock is derived from the memo's own read-only state, so the two cannot disagree. The
// remarks in the grid follow the same permission.
void TFrmBulletinEleve::SetSyntheseEditable(bool editable)
{
    memSynthese->setReadOnly(!editable);
    PanCadenas->setVisible(memSynthese->isReadOnly());
    m_grille->SetRemarquesEditables(editable);
}

// ---------------------------------------------------------------- load

void TFrmBulletinEleve::AfficheBulletin(TEleve *eleve)
{
    if (m_chargement) {
        // A load asked from within a load: the outer one shows the pupil.
        return;
    }
    // Marks the load as running. While it is set, a nested request returns at once and a selection
    // message is put aside, so the card in use is not released in the middle of the work.
    m_chargement = true;
    // Starts false for each load and is shared by the recursive calls of Charge, which allows one
    // card creation per load and no more.
    bool creationFaite = false;
    try {
        Charge(eleve, creationFaite);
    } catch (...) {
        // The flag has to be cleared before the exception goes on; left set, it would make every
        // later load return without doing anything.
        m_chargement = false;
        throw;
    }
    m_chargement = false;
    // A selection that arrived meanwhile is applied now that nothing of the
    // card is in use.
    if (m_selectionEnAttente) {
        // The pending values are copied and cleared before the call because SelectionEleve starts
        // a load of its own, during which another selection may be put aside. Clearing afterwards
        // would lose it.
        m_selectionEnAttente = false;
        TEleve *e = m_eleveEnAttente;
        TClasse *c = m_classeEnAttente;
        m_eleveEnAttente = nullptr;
        m_classeEnAttente = nullptr;
        SelectionEleve(e, c);
    }
}

// Fetches the pupil's card and fills the view for the current tab. Some models leave early with
// their own display; the others reach the grid section. A missing card is reported by an
// exception, handled by creating the card and calling this method again, with creationFaite
// stopping a second attempt. Other errors become the caption in place of the grid.
void TFrmBulletinEleve::Charge(TEleve *eleve, bool &creationFaite)
{
    SetCaptionPanMain(QString());
    if (!eleve) {
        VideGrille();
        return;
    }
    const int vue = Vue();
    // Closes a strip left open by the Evaluations tab. It stays open in the two modes that need
    // it, and whenever the communication, synthesis or engagement button is still checked.
    if (vue != OngletEvaluations && PanSupplement->height() == kHauteurSupplementOuvert && !ModeDeliberation &&
        !VueProfesseur && !btnCommunication->isChecked() && !btnSynthese->isChecked() &&
        !btnEngagement->isChecked()) {
        PanSupplement->setFixedHeight(kHauteurSupplement);
        PanDetailPIA->hide();
        PanCommentaireEvaluation->hide();
    }

    try {
        // May throw ENoBulletinEleve when the pupil has no card yet; the first catch clause below
        // turns that into a creation and a retry.
        BulletinAffiche = eleve->GetBulletin();
        if (CrochetChargement())
            CrochetChargement()(*this);
        // A card without a model gives type 0, which matches none of the special types tested
        // below and so takes the ordinary path.
        TModeleBulletin *modele = BulletinAffiche ? BulletinAffiche->GetModeleBulletin() : nullptr;
        const int typeTotal = modele ? modele->TYPE_TOTAL : 0;

        // For this school and model type another form takes over. The message is posted, not sent,
        // so the main window handles it after this load has unwound. BasculeFaite tells
        // SelectionEleve to leave the other panels alone.
        if (m_ecoleBascule && BasculeAutorisee && typeTotal == 14) {
            if (TFrmMain *main = TFrmMain::Instance())
                QCoreApplication::postEvent(main, new TWindowMessage(MSG_PERMUTER_BULLETINS,
                                                                     TWindowMessage::FromPointer(this)));
            m_grille->Vide();
            BasculeFaite = true;
            return;
        }

        // Type 7 shows a competence tree instead of the grid. No grid column gives a period here,
        // so the card's current period feeds the texts. The early return also skips the tab and
        // visibility adjustments at the end, which would bring the grid back.
        if (typeTotal == 7) {
            m_grille->Vide();
            grdBulletin->hide();
            panToolBarBulletinPeriode->hide();
            grdEvaluation->hide();
            PanBulletinFullCompetence->show();
            AfficheArbreCompetences(eleve);
            AfficheCommunications(BulletinAffiche->GetPeriodeCourante());
            ArbreCommentaires(BulletinAffiche->GetPeriodeCourante());
            AfficheResultats(BulletinAffiche);
            return;
        }
        PanBulletinFullCompetence->hide();

        if (vue == OngletEvaluations) {
            panToolBarBulletinPeriode->hide();
            // These classes have free texts to fill in instead of an evaluation grid. Their
            // handlers need a period from the main grid, so this case also passes through the grid
            // load further down.
            if (Fondamental(eleve)) {
                VideGrilleEvaluation();
                PanPrimaire->show();
                PanPrimaire->raise();
                PanPIA->hide();
            } else {
                PanPrimaire->hide();
                AfficheEvaluations(eleve);
            }
        } else {
            grdBulletin->show();
            panToolBarBulletinPeriode->setVisible(!ModeDeliberation);
            PanPIA->hide();
            PanModule->hide();
            PanPrimaire->hide();
        }

        if (vue == OngletModules && OngletModules >= 0) {
            PanModule->show();
            AfficheModules(eleve);
            // The grid section below is not run for the Modules tab, so in deliberation the texts
            // and results are refreshed here, using the card's current period.
            if (ModeDeliberation) {
                AfficheCommunications(BulletinAffiche->GetPeriodeCourante());
                ArbreCommentaires(BulletinAffiche->GetPeriodeCourante());
                AfficheResultats(BulletinAffiche);
            }
        }

        // The previous card replaces BulletinAffiche for everything that follows. If the pupil has
        // none, the tab falls back to the annual view without a second load, and the current card
        // remains the one shown.
        if (vue == OngletPrecedent && !ModeDeliberation) {
            TBulletinEleve *ancien = eleve->GetAncienBulletin();
            if (ancien) {
                BulletinAffiche = ancien;
            } else {
                SelectionneOngletSansRecharge(OngletAnnuel);
            }
        }

        // Read again because the fallback just above may have changed the tab; the value taken at
        // the start would still name the previous card's tab.
        const int vueGrille = Vue();
        const bool grille = vueGrille == OngletPeriodique || vueGrille == OngletAnnuel ||
                            (vueGrille == OngletPrecedent && !ModeDeliberation) ||
                            (vueGrille == OngletEvaluations && Fondamental(eleve));
        if (BulletinAffiche && grille) {
            ModeleCompetences = typeTotal == 3;
            ModeleBilan = typeTotal == 5;
            if (VueProfesseur)
                PanSynthese->hide();
            // The titular comment: editable, as long as its columns hold
            // (set only on a change: the memo relays itself out each time).
            if (memSynthese->isReadOnly())
                memSynthese->setReadOnly(false);
            PanCadenas->hide();
            TBulletinElevePeriodes *periodes = BulletinAffiche->GetPeriodes();
            // The two tests joined by || are evaluated before the conditional, so either the
            // general setting or a model of that set gives 750 characters; otherwise the limit is
            // 255.
            const int limite = GlobalParams.COMTITU_EX || (modele && IsBulletinModelSetD(modele->Id)) ? 750 : 255;
            LimiteMemo(memSynthese, limite);
            Q_UNUSED(periodes);
            // Gathers all that the grid needs for a rebuild, so m_grille does not read the form's
            // controls. The lock state comes from the pop-up menu, the colours from the mode
            // chosen in InitBulletin.
            TContexteGrille contexte;
            contexte.Ecole = Ecole;
            contexte.Eleve = eleve;
            contexte.Bulletin = BulletinAffiche;
            contexte.CodeUtilisateur = CurrentUser.NomUtilisateur;
            contexte.Vue = vueGrille == OngletPeriodique ? ColonnesBulletin::Vue::Periodique
                           : vueGrille == OngletPrecedent ? ColonnesBulletin::Vue::Precedent
                                                          : ColonnesBulletin::Vue::Annuel;
            contexte.Deliberation = ModeDeliberation;
            contexte.VueProfesseur = VueProfesseur;
            contexte.Verrouillage = LockPeriode->isChecked();
            // Today's date is given for the periodic view; the other views receive a
            // default-constructed date.
            contexte.Date = vueGrille == OngletPeriodique ? Clock::Today() : TDateTime();
            contexte.CouleurPeriodeFermee = CouleurPeriodeFermee;
            contexte.CouleurEchecFerme = CouleurEchecFerme;
            contexte.CouleurTexteFerme = CouleurTexteFerme;
            // One repaint for the whole rebuild, not one per column.
            grdBulletin->setUpdatesEnabled(false);
            // Updates are turned off around the rebuild, so a failure must turn them back on
            // before it goes further, or the grid would stop painting.
            try {
                m_grille->Charge(contexte);
            } catch (...) {
                grdBulletin->setUpdatesEnabled(true);
                throw;
            }
            grdBulletin->setUpdatesEnabled(true);
            if (GlobalParams.COMMENTBUL)
                PlaceCommentaires();
            else
                PanCommentaire->hide();
            // The adjourned display is reset for the new pupil before ShowDecision is called for
            // them below, so the former pupil's state is not the starting point.
            if (ModeDeliberation && vueGrille != OngletPeriodique)
                m_grille->AfficheAjourne(false);
            // The column is read after the rebuild, since columns may have changed. The period can
            // be null, in which case AfficheCommunications hides its controls.
            AfficheCommunications(GetPeriodeColonne(grdBulletin->currentColumn()));
            ArbreCommentaires(GetPeriodeColonne(grdBulletin->currentColumn()));
            AfficheResultats(BulletinAffiche);
            if (ModeDeliberation)
                ShowDecision(eleve);
        }
    } catch (const ENoBulletinEleve &e) {
        VideGrille();
        // A card still missing after a creation means that trying again would loop, so the message
        // is displayed and the load ends here.
        if (creationFaite) {
            SetCaptionPanMain(e.Message());
            grdBulletin->hide();
            return;
        }
        SetCaptionPanMain(QStringLiteral("Création du bulletin en cours..."));
        grdBulletin->hide();
        creationFaite = true;
        try {
            eleve->CreeBulletin();
        } catch (const Exception &erreur) {
            // The pupil stays without card: the reason is what the panel shows.
            SetCaptionPanMain(erreur.Message());
            grdBulletin->hide();
            return;
        }
        // The cards held are released before the retry. The call below then runs with
        // creationFaite true, so the recursion goes one level deep, and it has done the closing
        // steps itself by the time it returns.
        eleve->ReleaseBulletins();
        Charge(eleve, creationFaite);
        return;
    } catch (const EIncorrectValue &) {
        // Catch clauses are tried in order, so this one stands before the general handler. The
        // error leaves through AfficheBulletin, which clears its loading flag and passes it on to
        // the caller.
        throw;
    } catch (const Exception &e) {
        // Any other application error leaves an empty form with the message as caption. VideGrille
        // also sets BulletinAffiche to null, which SelectionEleve tests afterwards.
        VideGrille();
        SetCaptionPanMain(e.Message());
        grdBulletin->hide();
        panToolBarBulletinPeriode->hide();
        grdModule->hide();
        return;
    }

    AjusteOngletPrecedent(eleve);

    // Taken once more after AjusteOngletPrecedent, which may remove the tab that was selected. The
    // final visibility has to match the tab now on screen.
    const int fin = Vue();
    if (fin == OngletEvaluations) {
        grdBulletin->hide();
        panToolBarBulletinPeriode->hide();
        PanCommentaire->hide();
    } else if (fin == OngletModules && OngletModules >= 0) {
        grdBulletin->hide();
        panToolBarBulletinPeriode->hide();
        PanCommentaire->hide();
        grdModule->show();
    } else {
        grdBulletin->show();
        panToolBarBulletinPeriode->setVisible(!ModeDeliberation);
        grdEvaluation->hide();
    }
}

// Adds or removes the last tab according to the pupil. Without modules the full count is 4: at 3
// tabs a pupil with an earlier card gains one, at 4 tabs a pupil without any loses it.
// Deliberation leaves the tabs as they are.
void TFrmBulletinEleve::AjusteOngletPrecedent(TEleve *eleve)
{
    if (ModeDeliberation || !eleve)
        return;
    const int nb = TabVue->count();
    if (nb == NbOngletsAvecPrecedent - 1) {
        if (AAncienBulletin(eleve)) {
            const QSignalBlocker bloque(TabVue);
            TabVue->addTab(QStringLiteral("Bulletin Précédent"));
        }
    } else if (nb == NbOngletsAvecPrecedent && !AAncienBulletin(eleve)) {
        const QSignalBlocker bloque(TabVue);
        // The selection moves to the annual view before the removal, so that the tab left current
        // is known and not chosen by the tab bar. Signals are blocked because the load is already
        // under way.
        if (TabVue->currentIndex() == OngletPrecedent)
            TabVue->setCurrentIndex(OngletAnnuel);
        TabVue->removeTab(OngletPrecedent);
    }
}

// The previous card's own read only for a pupil whose cards of the year may
// hold one: most pupils never changed class.
bool TFrmBulletinEleve::AAncienBulletin(TEleve *eleve)
{
    TGrille *grille = eleve->GetGrille();
    // Without a grid or class card, -1 is passed as the identifier of the current card. The &&
    // below then keeps GetAncienBulletin from being called when the index already rules out
    // another card.
    const TClasseBulletin *courante = grille ? grille->GetClasseBulletin() : nullptr;
    return m_index.PeutAvoirAutreCarte(eleve->AnneeScolaire, eleve->ELEVE_ID, courante ? courante->Id : -1) &&
           eleve->GetAncienBulletin();
}

// Blocks currentChanged during the change, so TabVueChange does not run. The caller is responsible
// for loading, and those calling from inside a load depend on this.
void TFrmBulletinEleve::SelectionneOngletSansRecharge(int index)
{
    const QSignalBlocker bloque(TabVue);
    TabVue->setCurrentIndex(index);
}

void TFrmBulletinEleve::TabVueChange(int index)
{
    Q_UNUSED(index);
    // A pending edit is committed by its control's exit handler first.
    if (QWidget *focus = QApplication::focusWidget()) {
        if (isAncestorOf(focus)) {
            // Clicking a tab does not have to take the focus away from an editor, so a focus-out
            // event is handed straight to the filter and the Exit handler stores the text. This
            // must come before the load, which overwrites the editors. Focus outside the form is
            // ignored.
            QFocusEvent sortie(QEvent::FocusOut, Qt::TabFocusReason);
            eventFilter(focus, &sortie);
        }
    }
    AfficheBulletin(EleveCourant);
    if (ModeDeliberation && OngletModules >= 0 && Vue() == OngletModules)
        DockSupplement();
    else
        UndockSupplement();
}

// Reloads the same pupil and returns to the cell that was current. Locking or unlocking may change
// the columns, so the position is restored only if it still exists.
void TFrmBulletinEleve::RechargeVue()
{
    const int colonne = grdBulletin->currentColumn();
    const int rangee = grdBulletin->currentRow();
    AfficheBulletin(EleveCourant);
    if (colonne >= 0 && rangee >= 0 && colonne < grdBulletin->columnCount() && rangee < grdBulletin->rowCount())
        grdBulletin->setCurrentCell(rangee, colonne);
    // The load ended with the adjourned display switched off in deliberation, so it is set again
    // from the radio button.
    if (ModeDeliberation && Vue() != OngletPeriodique)
        m_grille->AfficheAjourne(rbAjourne->isChecked());
}

// The action is checked before the reload because Charge reads its state to fill the grid's
// context.
void TFrmBulletinEleve::LockPeriodeClick()
{
    LockPeriode->setChecked(true);
    RechargeVue();
}

void TFrmBulletinEleve::UnlockPeriodeClick()
{
    UnlockPeriode->setChecked(true);
    RechargeVue();
    // If the reload found no period under the current column, AfficheCommunications made the memo
    // read-only; unlocking gives it back and removes the padlock.
    memSynthese->setReadOnly(false);
    PanCadenas->hide();
}

void TFrmBulletinEleve::popBulletinElevePopup()
{
    mnuVerrouillage->setEnabled(!VueProfesseur);
    // The tab count is tested as well as the index, so that copying from the previous card is
    // offered only while that tab is really present.
    mnuRecopier->setVisible(Vue() == OngletPrecedent && TabVue->count() == NbOngletsAvecPrecedent);
    TModeleBulletin *modele = BulletinAffiche ? BulletinAffiche->GetModeleBulletin() : nullptr;
    const int id = modele ? modele->Id : 0;
    // A missing card or model gives identifier 0, which is not in the list. HasCote2Type3 is
    // reached only for a listed model, thanks to the order of the && operands.
    mnuResetPointCompetence->setVisible(BulletinAffiche && (id == 11 || id == 339 || id == 1000) &&
                                        BulletinAffiche->HasCote2Type3());
    mnuAfficherlesdates->setVisible(modele && (modele->TYPE_TOTAL == 8 || modele->TYPE_TOTAL == 15));
}

void TFrmBulletinEleve::mnuRecopierClick()
{
    if (!EleveCourant)
        return;
    if (!AskConfirmation(QStringLiteral(
            "Confirmez-vous le transfert des points des matières similaires à partir\r\ndu bulletin de l'ancienne "
            "grille vers le bulletin de la nouvelle grille ?\r\nLes points ne seront transférés que pour les "
            "périodes ne comportant aucune cote")))
        return;
    EleveCourant->RecupereAncienBulletin();
}

// ---------------------------------------------------------------- session

void TFrmBulletinEleve::btnSessionClick()
{
    // Any value other than 1 becomes 1, so after a click the session is either 1 or 2.
    SessionCourante = SessionCourante == 1 ? 2 : 1;
    AfficheSession();
}

void TFrmBulletinEleve::AfficheSession()
{
    // Anything except 2 counts as the first session, which uses the school's own end-of-year date.
    // The second has a fixed one: for school year 2022 it is 15 September 2023, as the year is
    // counted from its start. Adjournment is offered in the first session alone.
    const bool premiere = SessionCourante != 2;
    btnSession->setText(premiere ? QStringLiteral("1re Session") : QStringLiteral("2e Session"));
    if (Ecole) {
        const QDate date = premiere ? Ecole->GetDateFinAnneeBulletin().ToDate()
                                    : QDate(Ecole->AnneeScolaire + 1, 9, 15);
        DateTimePicker1->setDate(date);
    }
    rbAjourne->setEnabled(premiere);
    rbAjourne->setVisible(premiere);
    // InitBulletin can call this before a pupil has been loaded; the decision panels are then left
    // for the load to fill. With a card on screen they are rebuilt at once, because decisions and
    // averages depend on the session.
    if (BulletinAffiche && EleveCourant) {
        BuildDecisionButtons(CodeClasseEleve(), true);
        ShowDecision(EleveCourant);
        AfficheResultats(BulletinAffiche);
        AfficheCertificats(EleveCourant);
    }
}

// ---------------------------------------------------------------- messages

void TFrmBulletinEleve::customEvent(QEvent *event)
{
    const int type = event->type();
    // The range test has to come before the cast further down: other custom events are not
    // TWindowMessage objects. They go to the base class untouched.
    if (type < MSG_ELEVE_SELECTIONNE || type > MSG_ANCRER_GRILLE_ABSENCES)
        return QWidget::customEvent(event);
    // Print messages are taken out here, before the cast, and a true result means the event has
    // been dealt with.
    if (RouteImpression(
            event, [this] { WMDemandeImpression(); },
            [this](const TPrintChoiceMessage &choix) { WMImpressionChoisie(choix); }))
        return;
    auto *m = static_cast<TWindowMessage *>(event);
    switch (type) {
    case MSG_ELEVE_SELECTIONNE:
        // During a load the selection is stored and not applied, because changing pupil would
        // release the card in use. A later message overwrites an earlier one, so AfficheBulletin
        // applies the latest selection.
        if (m_chargement) {
            m_selectionEnAttente = true;
            m_eleveEnAttente = m->WParamAs<TEleve>();
            m_classeEnAttente = m->LParamAs<TClasse>();
            return;
        }
        SelectionEleve(m->WParamAs<TEleve>(), m->LParamAs<TClasse>());
        break;
    case MSG_CLASSE_SELECTIONNEE:
        SelectionClasse(m->LParamAs<TClasse>());
        break;
    case MSG_VALIDER_COMMENTAIRE:
        // Does what leaving the memo would do. If the text was already stored, the handler finds
        // it unchanged and returns.
        memSyntheseExit();
        break;
    case MSG_SYNCHRONISATION_TERMINEE:
        if (!m_chargement)
            AfficheBulletin(EleveCourant);
        break;
    case MSG_BULLETINS_MODIFIES:
        // The index is forgotten even while a load is running, so that later checks do not rest on
        // outdated answers; the refresh itself is skipped in that case.
        m_index.Oublie();
        if (!m_chargement)
            RefreshBulletins();
        break;
    default:
        break;
    }
}

// Switches to another pupil: lets go of the old card, clears what belongs to the old pupil, loads,
// then fills the panels that Charge does not handle. It may be called with a null pupil, which
// empties the display.
void TFrmBulletinEleve::SelectionEleve(TEleve *eleve, TClasse *classe)
{
    if (EleveCourant && eleve != EleveCourant) {
        m_grille->Lache();
        BulletinAffiche = nullptr;
        EleveCourant->ReleaseBulletins();
        grdModule->clearCells();
    }
    // Cleared before the load because in deliberation Charge shows the decision, and values of the
    // former pupil must not be there to be picked up. The loops work on references, so the arrays
    // themselves are reset.
    for (TRestriction &r : Restrictions)
        r = TRestriction{};
    for (TRestriction &o : Orientations)
        o = TRestriction{};
    EleveCourant = eleve;
    ClasseCourante = classe;
    AfficheBulletin(eleve);
    // The load handed the view over to another form, so the remaining panels are not filled here.
    if (BasculeFaite)
        return;
    grdBulletin->setEnabled(!SchoolYearReadOnly());
    PanResultat->setEnabled(!SchoolYearReadOnly());
    AfficheIdentite(eleve);
    AfficheVueCommentaires(eleve);
    AfficheCertificats(eleve);
    if (ModeDeliberation && OngletModules >= 0 && Vue() == OngletModules)
        DockSupplement();
    else
        UndockSupplement();
    if (ModeDeliberation) {
        if (eleve)
            ChargeRestrictions(eleve->GetEtude(), Restrictions, Orientations);
        // The load above showed the decision with the card (restriction checks included).
        if (!BulletinAffiche) {
            // Signals are blocked so that unchecking the items does not look like a choice made by
            // the user.
            const QSignalBlocker bloque(ccbRestriction);
            ccbRestriction->SetAllChecked(false);
        }
        // Charge calls ShowDecision only when a card has been loaded, so a pupil without one gets
        // the decision displayed from here.
        if (eleve && !BulletinAffiche)
            ShowDecision(eleve);
        if (classe)
            SelectionClasse(classe);
    }
}

// Records the class and broadcasts it, so that other windows refresh themselves for the same
// class. SelectionEleve ends with this call in deliberation.
void TFrmBulletinEleve::SelectionClasse(TClasse *classe)
{
    ClasseCourante = classe;
    TWindowMessage m(MSG_RAFRAICHIR_CLASSE, TWindowMessage::FromPointer(classe));
    SendToAllWindows(m);
}

// Reloads the same pupil from scratch after the cards have changed elsewhere. The grids are
// emptied and BulletinAffiche dropped before the release, because both point into the cards about
// to go. The rest follows the sequence of SelectionEleve.
void TFrmBulletinEleve::RefreshBulletins()
{
    if (!EleveCourant)
        return;
    VideGrille();
    EleveCourant->ReleaseBulletins();
    grdModule->clearCells();
    for (TRestriction &r : Restrictions)
        r = TRestriction{};
    for (TRestriction &o : Orientations)
        o = TRestriction{};
    AfficheBulletin(EleveCourant);
    grdBulletin->setEnabled(!SchoolYearReadOnly());
    PanResultat->setEnabled(!SchoolYearReadOnly());
    AfficheIdentite(EleveCourant);
    AfficheCertificats(EleveCourant);
    if (ModeDeliberation) {
        ChargeRestrictions(EleveCourant->GetEtude(), Restrictions, Orientations);
        if (!BulletinAffiche) {
            {
                const QSignalBlocker bloque(ccbRestriction);
                ccbRestriction->SetAllChecked(false);
            }
            ShowDecision(EleveCourant);
        }
    }
}

void TFrmBulletinEleve::closeEvent(QCloseEvent *event)
{
    // With the school swap switched on, the form is just hidden and keeps its content; in the
    // ordinary case the tree is reset and the grid emptied so that it no longer refers to the
    // card.
    if (m_ecoleBascule) {
        hide();
        event->accept();
        return;
    }
    // The main window's pupil tree goes back to plain fonts.
    TWindowMessage m(MSG_POLICES_ARBRE, 0);
    SendToAllWindows(m);
    VideGrille();
    event->accept();
}

// ---------------------------------------------------------------- results panel

void TFrmBulletinEleve::AfficheIdentite(TEleve *eleve)
{
    if (!eleve) {
        ImagePhoto->clear();
        lblNom->clear();
        lblClasse->clear();
        lblAge->clear();
        memMotivation->clear();
        return;
    }
    QImage photo;
    // The operands go from cheap to costly: the index can answer that there is no photo, which
    // spares the GetPhoto call. A photo that fails to load or comes back null clears the picture,
    // so the former pupil's face does not remain.
    if (m_index.PeutAvoirPhoto(eleve->AnneeScolaire, eleve->ELEVE_ID) && eleve->GetPhoto(photo) &&
        !photo.isNull()) {
        // The frame has the label's exact size and the photo is drawn into it, so pictures of any
        // size fit without moving the header layout.
        QImage cadre(ImagePhoto->size(), QImage::Format_RGB32);
        StretchBitmap(photo, cadre, true);
        ImagePhoto->setPixmap(QPixmap::fromImage(cadre));
    } else {
        ImagePhoto->clear();
    }
    const tEtudeEleve etude = eleve->GetEtude();
    const TIdentiteTextes t =
        TextesIdentite(eleve->GetNomMajuscule(), eleve->PRENOM, eleve->Classe ? eleve->Classe->GetLibelle() : QString(),
                       eleve->GetAge(), etude.NIVEAU, eleve->GetInfo().SEXE_TYPE, eleve->NAISSANCE_DATE);
    lblNom->setText(t.Nom);
    lblClasse->setText(t.Classe);
    lblAge->setText(t.Age);
    // Set again, even unchanged, the memo rebuilds its whole document; one
    // with edits to undo is set again all the same, to forget them.
    if (memMotivation->toPlainText() != etude.MOTIVATION || memMotivation->document()->isUndoAvailable() ||
        memMotivation->document()->isRedoAvailable())
        memMotivation->setPlainText(etude.MOTIVATION);
}

// Writes one paragraph per line, each with its own colour and weight. A block is inserted before
// every line except the first, so three lines need two blocks and no empty paragraph is left at
// either end.
void TFrmBulletinEleve::AfficheMoyennes(QTextEdit *rich, const TMoyennes &moyennes)
{
    rich->clear();
    QTextCursor c(rich->document());
    bool premiere = true;
    for (const TLigneMoyenne &l : moyennes.Lignes) {
        if (!premiere)
            c.insertBlock();
        premiere = false;
        QTextCharFormat f;
        f.setForeground(CouleurLigne(l.Couleur));
        f.setFontWeight(l.Gras ? QFont::Bold : QFont::Normal);
        c.insertText(l.Texte, f);
    }
}

// Collects the facts about class, model and card in one structure, lets PanneauxVisibles decide
// which blocks apply, then shows and fills them. Called after each load, on a change of session
// and whenever the grid reports a modified result.
void TFrmBulletinEleve::AfficheResultats(TBulletinEleve *bulletin)
{
    if (!bulletin || !EleveCourant)
        return;
    TModeleBulletin *modele = bulletin->GetModeleBulletin();
    const tEtudeEleve etude = EleveCourant->GetEtude();
    TSituationPanneaux s;
    s.classeCode = etude.CLASSE_CODE;
    s.anneeScolaire = EleveCourant->AnneeScolaire;
    // The level comes from the class when the pupil has one, otherwise from the study record.
    s.niveauClasse = EleveCourant->Classe ? EleveCourant->Classe->Niveau : etude.NIVEAU;
    s.article45 = etude.FlgArticle45;
    s.modele = modele ? modele->Id : 0;
    s.typeTotal = modele ? modele->TYPE_TOTAL : 0;
    s.deliberation = ModeDeliberation;
    s.matiereSciences = bulletin->HasMatiereType8();
    s.matiereHistoireGeo = bulletin->HasMatiereType9();
    const TPanneauxVisibles v = PanneauxVisibles(s);

    lblMoyenneSciences->setText(QStringLiteral("Moyennes cours de sciences"));
    PanMoyenneSciences->setVisible(v.moyenneSciences);
    PanMoyenneHistoireGeo->setVisible(v.moyenneHistoireGeo);
    // True when the block has to change state: hidden and wanted (true == true), or shown and
    // unwanted (false == false). It must be worked out before setVisible. isHidden is used because
    // it reflects the block's own setting, where isVisible would also be false under a hidden
    // parent.
    const bool attestationChangee = PanResultat1Degre->isHidden() == v.resultat1Degre;
    PanResultat1Degre->setVisible(v.resultat1Degre);
    AjustePanAOB();
    PanSpecialise->setVisible(v.specialise);
    // Emptied whether or not a percentage follows, so a card without one does not keep the figure
    // of the pupil before.
    lblPourcent->clear();
    lblPourcentCovid->clear();
    ShowPanStage(bulletin);
    if (v.pourcentageAnnuel) {
        const float pourcentage = bulletin->GetPourcentageAnnuel();
        lblPourcent->setText(TextePourcentageAnnuel(pourcentage));
        lblPourcentCovid->setText(TexteAvertissementHeures(pourcentage, bulletin->IsEchec70PourcentHeures()));
    }
    PanResultat->setVisible(v.resultat);
    if (v.resultat1Degre)
        BuildDecisionButtons(s.classeCode, attestationChangee);
    if (v.specialise)
        ChargeSpecialise();

    if (!v.moyenneSciences && !v.moyenneHistoireGeo)
        return;
    const int session = SessionCourante == 2 ? 2 : 1;
    if (s.matiereSciences && v.moyenneSciences) {
        const TMoyennes m = MoyennesMatieres(bulletin, 8, session);
        lblMoyenneSciences->setText(m.Titre);
        AfficheMoyennes(RichInfo, m);
    }
    if (v.moyenneHistoireGeo && s.matiereHistoireGeo) {
        const TMoyennes m = MoyennesMatieres(bulletin, 9, session);
        // An empty title leaves the label as it is; the averages are written all the same.
        if (!m.Titre.isEmpty())
            lblMoyenneHistoireGeo->setText(m.Titre);
        AfficheMoyennes(RichHistoireGeo, m);
    }
    // Also used when the card has neither of the two subject types but a panel is visible. It
    // writes to the same title and text as the science averages, and AfficheMoyennes clears first,
    // so when both run this result replaces the earlier one.
    if (v.moyennesEnsembles || (!s.matiereSciences && !s.matiereHistoireGeo)) {
        const TMoyennes m = MoyennesEnsembles(bulletin);
        lblMoyenneSciences->setText(m.Titre);
        AfficheMoyennes(RichInfo, m);
    }
}

// Chooses the decision to display from the pupil's phase and whether a card exists for the year
// before. Everything is cleared first, so an unknown or blank phase leaves decision 0 and empty
// controls.
void TFrmBulletinEleve::ChargeSpecialise()
{
    // The memo's tag holds the number of the decision it shows. It is zeroed before the text is
    // cleared, so that during the change the memo is not linked to the former decision.
    memDecisionSpecialise->setProperty("tag", 0);
    memDecisionSpecialise->clear();
    for (QRadioButton *b : {RbProlongPhaseOui, RbProlongPhaseNon}) {
        const QSignalBlocker bloque(b);
        // An auto-exclusive radio button that is checked cannot be unchecked by itself, so the
        // property is lifted while both are cleared. Blocked signals keep this from passing for an
        // answer.
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(true);
    }
    if (!EleveCourant)
        return;
    const tEtudeEleve etude = EleveCourant->GetEtude();
    const QString phase = etude.PHASE_SP.trimmed();
    int decision = 0;
    if (phase == QLatin1String("1")) {
        PanJuryQualification->hide();
        const bool ignore = etude.IGNORE_AN_PHASE.trimmed() == QLatin1String("1");
        // Phase 1 has two outcomes: with a card from the year before it is decision 2, otherwise
        // decision 1. The ignore flag skips the look-up and so forces 1. Phases 2 and 3 give 3 and
        // 4, and only phase 3 shows the jury panel.
        TBulletinEleve *precedent = ignore ? nullptr : EleveCourant->GetBulletinAnneePrecedente();
        if (precedent) {
            lblTitreDecisionSpecialise->setText(QStringLiteral("Décision à l'issue de la phase 1"));
            decision = 2;
        } else {
            lblTitreDecisionSpecialise->setText(QStringLiteral("Avis d'orientation à l'issue de l'observation"));
            decision = 1;
        }
    } else if (phase == QLatin1String("2")) {
        PanJuryQualification->hide();
        lblTitreDecisionSpecialise->setText(QStringLiteral("Décision à l'issue de la phase 2"));
        decision = 3;
    } else if (phase == QLatin1String("3")) {
        PanJuryQualification->show();
        lblTitreDecisionSpecialise->setText(QStringLiteral("Décision à l'issue de la phase 3"));
        decision = 4;
    }
    // The tag receives its number before the text is filled, so both agree by the time
    // AfficheDecisionSpecialise runs.
    memDecisionSpecialise->setProperty("tag", decision);
    AfficheDecisionSpecialise(decision);
}

// Shows the controls that go with a decision code, then builds a request from the form's state and
// asks EnregistreDecision to store it. The form's own restriction lists are updated only once the
// storing has succeeded.
void TFrmBulletinEleve::SetDecision(int code)
{
    if (!EleveCourant)
        return;
    const TAffichageDecision a = AffichageDecision(code, EleveCourant->AnneeScolaire);
    ccbRestriction->setVisible(a.RestrictionConseil);
    edConseil->setVisible(a.RestrictionConseil);
    PanAOB->setVisible(a.PanneauAOB);
    m_grille->AfficheAjourne(a.Ajourne);

    TDecisionDemandee demande;
    demande.Code = code;
    demande.Session = SessionCourante;
    // The request works on copies of the five restrictions and five orientations, so a refused or
    // failed decision leaves the form's lists untouched.
    for (int i = 0; i < 5; ++i) {
        demande.Restrictions[i] = Restrictions[i];
        demande.Orientations[i] = Orientations[i];
    }
    demande.AnneeCourante = AnneeCourante();
    demande.FormesSections = GetCheckedFormesSections();
    if (const TAttestation *attestation = GetAttestation())
        demande.AttestationId = attestation->Id;
    demande.Conseil = edConseil->text();
    demande.Restriction = ccbRestriction->CheckedText();
    // Two functions are passed in: one asks the user for confirmation, the other broadcasts the
    // pupil's identifier so that other windows refresh. The storing code thus needs neither
    // dialogs nor windows.
    const bool stocke = EnregistreDecision(*EleveCourant, demande, ConfirmeAutreSession, [](TEleve &eleve) {
        TWindowMessage m(MSG_RAFRAICHIR_ELEVE, eleve.ELEVE_ID);
        SendToAllWindows(m);
    });
    if (!stocke)
        return;
    // Storing may have adjusted the lists in the request, so they are copied back to keep the form
    // in step with what was recorded.
    for (int i = 0; i < 5; ++i) {
        Restrictions[i] = demande.Restrictions[i];
        Orientations[i] = demande.Orientations[i];
    }
}

// ---------------------------------------------------------------- communications

void TFrmBulletinEleve::AfficheCommunications(TBulletinElevePeriode *periode)
{
    // These controls are shown or hidden as one group depending on whether there is a period to
    // edit.
    const QList<QWidget *> controles{edComGenerale, edComClasse, edComEleve, memSynthese, lblComGenerale,
                                     lblComClasse,  lblComEleve, shpComGenerale, shpComClasse, shpComEleve};
    if (periode) {
        edComGenerale->setText(GlobalParams.COMM_BULLE);
        // The value -1 means that no class communication is on screen, and edComClasseExit then
        // refuses to store. The real period number is set only when a record was found.
        m_periodeComClasse = -1;
        edComClasse->clear();
        if (ClasseCourante) {
            if (TBulletinClasseCommunication *c = ClasseCourante->GetCommunicationBulletin(periode->PERIODE_NUM)) {
                edComClasse->setText(c->Communication);
                m_periodeComClasse = periode->PERIODE_NUM;
            }
        }
        edComEleve->setText(periode->REMCOMPETDISCIPLINE);
        {
            // With the signal blocked, loading a stored comment does not run the length check
            // connected to textChanged.
            const QSignalBlocker b1(memSynthese);
            memSynthese->setPlainText(periode->GetCommentaireTitulaire());
        }
        // The titular's comment feeds two memos, and the engagement text further down feeds two
        // controls as well. Both show the same stored field, so after either one is saved the
        // period remains the reference for what is displayed.
        memCommentairesTitulairePrimaire->setPlainText(periode->GetCommentaireTitulaire());
        memEngagement->setPlainText(periode->ENGAGEMENT);
        edEngagementVie->setText(periode->ENGAGEMENT);
        memCommentairesPrimaire->setPlainText(periode->REMARQUES_EDUCATEUR);
        edAttitude->setText(periode->COMPORTEMENT_RELATIONNEL);
        const QString libelle = periode->GetLibelle();
        lblTitrePeriode->setText(libelle);
        lblPanCommunicationTitre->setText(QStringLiteral("Communications (") + libelle + QLatin1Char(')'));
        lblPanSynthese->setText(QStringLiteral("Commentaire du titulaire ou du conseil de classe (") + libelle +
                                QLatin1Char(')'));
        lblEngagement->setText(QStringLiteral("Engagement (") + libelle + QLatin1Char(')'));
        // edComGeneraleExit decides on the modified flag, so text that has just been loaded must
        // not count as typed.
        for (QLineEdit *e : {edComGenerale, edComClasse, edComEleve}) {
            e->setReadOnly(false);
            e->setModified(false);
        }
        memSynthese->setReadOnly(false);
        for (QWidget *w : controles)
            w->show();
    } else {
        lblPanCommunicationTitre->setText(QStringLiteral("Veuillez déverouiller les périodes"));
        for (QWidget *w : controles)
            w->hide();
        // Besides being hidden, the editors become read-only. The Exit handlers return at once for
        // a read-only control, so a late focus change cannot store anything without a period.
        for (QLineEdit *e : {edComGenerale, edComClasse, edComEleve})
            e->setReadOnly(true);
        memSynthese->setReadOnly(true);
        m_periodeComClasse = -1;
    }
    PanCadenas->setVisible(memSynthese->isReadOnly());
}

// On the Modules tab the main grid's column means nothing, so the card's current period is used.
// Elsewhere the column decides, and the result may be null when it has no period; callers test for
// that.
TBulletinElevePeriode *TFrmBulletinEleve::PeriodeCommunication() const
{
    if (OngletModules >= 0 && Vue() == OngletModules)
        return BulletinAffiche ? BulletinAffiche->GetPeriodeCourante() : nullptr;
    return GetPeriodeColonne(grdBulletin->currentColumn());
}

bool TFrmBulletinEleve::DroitModification() const
{
    return CheckDroitModification(Ecole, EleveCourant, CurrentUser.NomUtilisateur);
}

// Stores a period whose new text the caller has already set. BulletinAffiche must not be null,
// which the callers check first. On failure, retablit puts the stored text back into the period
// before the controls are refilled, because AfficheCommunications reads from the period; in the
// other order the rejected text would reappear.
bool TFrmBulletinEleve::SauvePeriode(TBulletinElevePeriode *periode, const std::function<void()> &retablit)
{
    TBulletinElevePeriodes *periodes = BulletinAffiche->GetPeriodes();
    try {
        periodes->Add(periode);
        periodes->SaveAll();
    } catch (const Exception &e) {
        // The stored text comes back in the period and on screen.
        retablit();
        AfficheCommunications(periode);
        ShowError(e.Message());
        return false;
    }
    return true;
}

// This text belongs to the whole school and has no period, so the modified flag replaces the
// comparison with a stored value. It is cleared after storing, so pressing Enter and then leaving
// the field stores once.
void TFrmBulletinEleve::edComGeneraleExit()
{
    if (!edComGenerale->isModified() || edComGenerale->isReadOnly())
        return;
    if (!DroitModification()) {
        edComGenerale->setText(GlobalParams.COMM_BULLE);
        edComGenerale->setModified(false);
        return;
    }
    EnregistreCommunicationGenerale(edComGenerale->text());
    edComGenerale->setModified(false);
}

void TFrmBulletinEleve::edComClasseExit()
{
    // The period is the one noted when the text was loaded, not the grid's current column, so a
    // text goes back to the period it came from even if the column has moved in the meantime.
    if (m_periodeComClasse < 0 || !ClasseCourante || edComClasse->isReadOnly())
        return;
    TBulletinClasseCommunication *c = ClasseCourante->GetCommunicationBulletin(m_periodeComClasse);
    if (!c || c->Communication == edComClasse->text())
        return;
    if (!DroitModification()) {
        edComClasse->setText(c->Communication);
        return;
    }
    const QString stocke = c->Communication;
    c->Communication = edComClasse->text();
    try {
        ClasseCourante->SetCommunicationBulletin(c);
    } catch (const Exception &e) {
        // The record is changed before it is stored, so a failure has to restore both the record
        // and the edit; otherwise the next comparison would find them equal and hide the lost
        // change.
        c->Communication = stocke;
        edComClasse->setText(stocke);
        ShowError(e.Message());
    }
}

// The pattern shared by the period texts: find the period, stop if nothing changed, put the stored
// text back when the user lacks the right, otherwise set the new text and save. The comparison
// comes before the check of rights, so just passing through a field has no effect.
void TFrmBulletinEleve::edComEleveExit()
{
    TBulletinElevePeriode *periode = PeriodeCommunication();
    if (!periode || !BulletinAffiche || edComEleve->isReadOnly())
        return;
    const QString stocke = periode->REMCOMPETDISCIPLINE;
    if (stocke == edComEleve->text())
        return;
    if (!DroitModification()) {
        edComEleve->setText(stocke);
        return;
    }
    periode->REMCOMPETDISCIPLINE = edComEleve->text();
    // The old text is captured by value, so it is still available to the restoring function after
    // the period has been changed.
    SauvePeriode(periode, [periode, stocke] { periode->REMCOMPETDISCIPLINE = stocke; });
}

// Reached by focus loss, by Enter and by the validation message. A repeated call finds the text
// equal to the stored one and returns, so the three routes can overlap.
void TFrmBulletinEleve::memSyntheseExit()
{
    if (memSynthese->isReadOnly())
        return;
    TBulletinElevePeriode *periode = PeriodeCommunication();
    if (!periode || !BulletinAffiche)
        return;
    const QString stocke = periode->GetCommentaireTitulaire();
    if (stocke == memSynthese->toPlainText())
        return;
    if (!DroitModification()) {
        memSynthese->setPlainText(stocke);
        return;
    }
    periode->SetCommentaireTitulaire(memSynthese->toPlainText());
    SauvePeriode(periode, [periode, stocke] { periode->SetCommentaireTitulaire(stocke); });
}

// Takes the period straight from the main grid's column. This is why Charge fills that grid for
// primary classes on the Evaluations tab, although it ends up hidden there.
void TFrmBulletinEleve::memCommentairesPrimaireExit()
{
    TBulletinElevePeriode *periode = GetPeriodeColonne(grdBulletin->currentColumn());
    if (memCommentairesPrimaire->isReadOnly() || !periode || !BulletinAffiche)
        return;
    const QString stocke = periode->REMARQUES_EDUCATEUR;
    if (stocke == memCommentairesPrimaire->toPlainText())
        return;
    if (!DroitModification()) {
        memCommentairesPrimaire->setPlainText(stocke);
        return;
    }
    periode->REMARQUES_EDUCATEUR = memCommentairesPrimaire->toPlainText();
    SauvePeriode(periode, [periode, stocke] { periode->REMARQUES_EDUCATEUR = stocke; });
}

// Writes the period field that memEngagement displays read-only in the supplement strip.
void TFrmBulletinEleve::edEngagementVieExit()
{
    TBulletinElevePeriode *periode = GetPeriodeColonne(grdBulletin->currentColumn());
    if (edEngagementVie->isReadOnly() || !periode || !BulletinAffiche)
        return;
    const QString stocke = periode->ENGAGEMENT;
    if (stocke == edEngagementVie->text())
        return;
    if (!DroitModification()) {
        edEngagementVie->setText(stocke);
        return;
    }
    periode->ENGAGEMENT = edEngagementVie->text();
    SauvePeriode(periode, [periode, stocke] { periode->ENGAGEMENT = stocke; });
}

// Edits the same stored comment as memSynthese, through the same pair of accessors, but from the
// primary panel and with the period taken from the grid's column.
void TFrmBulletinEleve::memCommentairesTitulairePrimaireExit()
{
    TBulletinElevePeriode *periode = GetPeriodeColonne(grdBulletin->currentColumn());
    if (memCommentairesTitulairePrimaire->isReadOnly() || !periode || !BulletinAffiche)
        return;
    const QString stocke = periode->GetCommentaireTitulaire();
    if (stocke == memCommentairesTitulairePrimaire->toPlainText())
        return;
    if (!DroitModification()) {
        memCommentairesTitulairePrimaire->setPlainText(stocke);
        return;
    }
    periode->SetCommentaireTitulaire(memCommentairesTitulairePrimaire->toPlainText());
    SauvePeriode(periode, [periode, stocke] { periode->SetCommentaireTitulaire(stocke); });
}

// Same sequence as the other primary texts, for the attitude line; the restoring function again
// holds the old value in case SaveAll fails.
void TFrmBulletinEleve::edAttitudeExit()
{
    TBulletinElevePeriode *periode = GetPeriodeColonne(grdBulletin->currentColumn());
    if (edAttitude->isReadOnly() || !periode || !BulletinAffiche)
        return;
    const QString stocke = periode->COMPORTEMENT_RELATIONNEL;
    if (stocke == edAttitude->text())
        return;
    if (!DroitModification()) {
        edAttitude->setText(stocke);
        return;
    }
    periode->COMPORTEMENT_RELATIONNEL = edAttitude->text();
    SauvePeriode(periode, [periode, stocke] { periode->COMPORTEMENT_RELATIONNEL = stocke; });
}

bool TFrmBulletinEleve::eventFilter(QObject *watched, QEvent *event)
{
    // The text is stored while the event is on its way, and the event then continues to the
    // control, which needs it to end its own focus state. TabVueChange calls this branch directly
    // with an event of its own.
    if (event->type() == QEvent::FocusOut) {
        if (watched == edComGenerale)
            edComGeneraleExit();
        else if (watched == edComClasse)
            edComClasseExit();
        else if (watched == edComEleve)
            edComEleveExit();
        else if (watched == memSynthese)
            memSyntheseExit();
        else if (watched == memCommentairesPrimaire)
            memCommentairesPrimaireExit();
        else if (watched == edEngagementVie)
            edEngagementVieExit();
        else if (watched == memCommentairesTitulairePrimaire)
            memCommentairesTitulairePrimaireExit();
        else if (watched == edAttitude)
            edAttitudeExit();
    } else if (event->type() == QEvent::KeyPress) {
        const auto *touche = static_cast<QKeyEvent *>(event);
        if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
            if (watched == edComGenerale || watched == edComClasse || watched == edComEleve) {
                auto *edit = static_cast<QLineEdit *>(watched);
                if (edit == edComGenerale)
                    edComGeneraleExit();
                else if (edit == edComClasse)
                    edComClasseExit();
                else
                    edComEleveExit();
                // Enter in a one-line text stores it, selects it all as a sign that it was taken
                // and consumes the key, so nothing else reacts to it.
                edit->selectAll();
                return true;
            }
            if (watched == memSynthese) {
                // In the memo, Enter must still make a new line, so the key is passed on. The text
                // is stored before that line break is inserted; the break is picked up when the
                // memo is left.
                memSyntheseExit();
                return false;
            }
        }
    } else if (event->type() == QEvent::Wheel &&
               (watched == scrollCommentaires->viewport() || watched == scrollCommentaires->widget())) {
        const auto *molette = static_cast<QWheelEvent *>(event);
        // Each wheel event moves the view by 30 units, down for a negative or zero delta and up
        // for a positive one. Returning true keeps the scroll area from adding its own movement.
        QScrollBar *barre = scrollCommentaires->verticalScrollBar();
        barre->setValue(barre->value() + (molette->angleDelta().y() <= 0 ? 30 : -30));
        return true;
    } else if (event->type() == QEvent::MouseMove &&
               (watched == scrollCommentaires->viewport() || watched == scrollCommentaires->widget())) {
        scrollCommentaires->setFocus();
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- supplement and comments view

void TFrmBulletinEleve::AjusteSupplement()
{
    // Each panel follows its button, so several can be open side by side. This is the single place
    // where the buttons' state becomes visible panels.
    PanCommunication->setVisible(btnCommunication->isChecked());
    PanSynthese->setVisible(btnSynthese->isChecked());
    PanEngagement->setVisible(btnEngagement->isChecked());
    PanCertificat->setVisible(btnCertificat->isChecked());
    PanMotivation->setVisible(btnMotivation->isChecked());
    // Deliberation and the Evaluations tab keep the strip at its open height even with no button
    // checked; otherwise one checked button is enough, going from 84 to 111.
    const bool ouvert = btnCommunication->isChecked() || btnSynthese->isChecked() || btnEngagement->isChecked() ||
                        btnCertificat->isChecked() || btnMotivation->isChecked() || ModeDeliberation ||
                        Vue() == OngletEvaluations;
    PanSupplement->setFixedHeight(ouvert ? kHauteurSupplementOuvert : kHauteurSupplement);
}

// Serves more than one button, so sender() tells which panel to raise. It is null on a direct
// call, and then only the layout is adjusted.
void TFrmBulletinEleve::btnCommunicationClick()
{
    if (auto *bouton = qobject_cast<QToolButton *>(sender())) {
        if (bouton == btnSynthese)
            PanSynthese->raise();
        else if (bouton == btnCommunication)
            PanCommunication->raise();
    }
    AjusteSupplement();
}

void TFrmBulletinEleve::btnSyntheseClick()
{
    PanSynthese->raise();
    AjusteSupplement();
}

void TFrmBulletinEleve::btnSizePanelClick()
{
    // The width itself is the state: above 30 the panel counts as open and shrinks to 30, leaving
    // the button reachable; otherwise it returns to 260. The arrows show the direction of the next
    // click.
    const bool large = PanComplementInfoEvaluation->width() > 30;
    PanComplementInfoEvaluation->setFixedWidth(large ? 30 : 260);
    btnSizePanel->setText(large ? QStringLiteral("<<") : QStringLiteral(">>"));
}

void TFrmBulletinEleve::btnVueCommentaireClick()
{
    // The panel is shown before the cards are built because their width is taken from its
    // viewport. Unchecking the button also ends in the call below, which then just removes the old
    // cards.
    PanVueCommentaire->setVisible(btnVueCommentaire->isChecked());
    PanVueCommentaire->raise();
    AfficheVueCommentaires(EleveCourant);
}

void TFrmBulletinEleve::AfficheVueCommentaires(TEleve *eleve)
{
    QWidget *contenu = scrollCommentaires->widget();
    // The old cards are deleted at once, so none of them can lie under the new ones. Limiting the
    // search to direct children keeps the list to cards and leaves the notice panel alone.
    for (TPanelMatiere *carte : contenu->findChildren<TPanelMatiere *>(Qt::FindDirectChildrenOnly))
        delete carte;
    PanNoComment->hide();
    // A hidden view is rebuilt when its button shows it.
    if (!eleve || !BulletinAffiche || !grdBulletin->isVisibleTo(this) || !btnVueCommentaire->isChecked())
        return;
    TBulletinElevePeriode *periode = nullptr;
    // In the annual view only the current column counts; if it has no period, the search below is
    // not made and the period stays null.
    if (Vue() == OngletAnnuel)
        periode = GetPeriodeColonne(grdBulletin->currentColumn());
    if (!periode && Vue() != OngletAnnuel) {
        // Elsewhere the column before the last is tried first, then the others from 1 onwards
        // until one has a period. With six columns the order is 4, then 1, 2, 3 and so on. A grid
        // of one column gives -1 and is skipped.
        const int colonne = grdBulletin->columnCount() - 2;
        periode = colonne >= 0 ? GetPeriodeColonne(colonne) : nullptr;
        // The periodic view's columns all stand for the period shown.
        for (int c = 1; !periode && c < grdBulletin->columnCount(); ++c)
            periode = GetPeriodeColonne(c);
    }
    const QList<TCarteCommentaire> cartes = CartesCommentaires(periode);
    // Cards are 60 narrower than the viewport but at least 200 wide. A viewport of 800 gives cards
    // of 740, placed at x = 20, in a content 780 wide.
    const int largeur = qMax(200, scrollCommentaires->viewport()->width() - 60);
    // Running top of the next card, with a gap of 20. Two cards of height 100 are placed at 20 and
    // 140 and leave 260, which becomes the content's height.
    int haut = 20;
    for (const TCarteCommentaire &c : cartes) {
        auto *carte = new TPanelMatiere(contenu);
        carte->resize(largeur, carte->height());
        carte->SetMatiere(c.Matiere);
        carte->SetProfesseurs(c.Professeurs);
        carte->SetCote(c.Cote);
        carte->SetRemarque(c.Remarque);
        carte->SetStatut(c.Statut);
        carte->move(20, haut);
        carte->installEventFilter(this);
        carte->show();
        haut += carte->height() + 20;
    }
    if (cartes.isEmpty()) {
        PanNoComment->move(15, 20);
        PanNoComment->show();
        haut = 20 + PanNoComment->height() + 20;
    }
    // Sets the scrollable size by hand, since the area does not resize its content; without this,
    // cards beyond the old height could not be reached.
    contenu->resize(largeur + 40, haut);
}

// ---------------------------------------------------------------- commands

namespace {

// Opens or reuses the docked form for one of the two commands. Both use the same class, so the
// second argument to DockModuleForm, 2 or 1, is what tells deliberation from the ordinary card.
void OuvreBulletin(TFrmMain &main, bool deliberation)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmBulletinEleve(parent); }, deliberation ? 2 : 1))
        return;
    // The docked form is fetched back and its type checked, because the docking call reports
    // success without giving the form itself.
    auto *form = qobject_cast<TFrmBulletinEleve *>(main.DockedForm());
    if (!form)
        return;
    // Showing comes first, so that the first display can run FormShow and have the Modules tab in
    // place before InitBulletin selects a tab.
    form->show();
    form->InitBulletin(main.Ecole(), deliberation, 0, nullptr, -1, nullptr, false);
    // InitBulletin received no pupil, so the main window's current selection is sent again to give
    // the form something to display.
    main.ReplaySelection();
}

} // namespace

// Registers both commands under the same rights module, so access to report cards and to
// deliberations is governed together. The module is found by its position in ModulesDroits, and
// would be -1 if the name were not listed.
void RegisterBulletinEleveCommands()
{
    const int module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    TModuleCommand bulletin;
    bulletin.Module = module;
    bulletin.ObjectName = QStringLiteral("btnBulletinEleve");
    bulletin.Caption = QStringLiteral("Bulletin Scolaire");
    bulletin.Action = [](TFrmMain &main) { OuvreBulletin(main, false); };
    RegisterModuleCommand(std::move(bulletin));
    TModuleCommand deliberation;
    deliberation.Module = module;
    deliberation.ObjectName = QStringLiteral("btnDeliberation");
    deliberation.Caption = QStringLiteral("Délibérations");
    deliberation.Action = [](TFrmMain &main) { OuvreBulletin(main, true); };
    RegisterModuleCommand(std::move(deliberation));
}

// Commands are removed by object name, so these two strings must stay identical to those used at
// registration.
void UnregisterBulletinEleveCommands()
{
    UnregisterModuleCommand(QStringLiteral("btnBulletinEleve"));
    UnregisterModuleCommand(QStringLiteral("btnDeliberation"));
}

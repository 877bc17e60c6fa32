/*
 * Builds a teacher's workspace: a teacher list and course tree on the left, and on the right a
 * stack holding the grade grid, a docked window or the diskette panel, with view tabs below.
 * InitModule loads the teachers, cmbProfClick fills the tree for one of them, and TreeNT1Click
 * turns the selected node into the current class, subject and pupil, tells the other windows, then
 * rebuilds the grid or opens the embedded report card. Setting m_noeudConstruit to null forces the
 * next click to rebuild. A TGenerationEspace record switches the differences between the two
 * generations.
 */
#include "gradeentry/ui/Frm_BulletinProfesseurEspace.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/ui/StringGrid.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/PlanColonnes.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/ui/DockageEspace.h"
#include "gradeentry/ui/GrilleProfesseur.h"
#include "gradeentry/ui/ModulesProfesseur.h"
#include "gradeentry/ui/PanCommentaire.h"
#include "gradeentry/ui/ImpressionProfesseur.h"
#include "gradeentry/ui/PanCoteManquante.h"
#include "gradeentry/ui/PanDisquette.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "reportcard/ui/Frm_BulletinEleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Row 0 of cmbProf, a heading with a null pointer behind it. cmbProfClick treats rows 0 and below
// as no teacher chosen.
const QString kLigneTousProfs = QStringLiteral("   ~   LISTE DES PROFESSEURS   ~");
// The main tree's arrangement while the workspace speaks for a teacher.
constexpr quint8 kModeArbreProfesseur = 4;

// Captions are looked up by the enum value, so the array must keep the enum's order. They also
// identify the tabs: OngletCourant and Index compare them with the tab text, so two views must not
// share a caption.
const QString &TexteOngletEspace(TEspaceProfesseur::Onglet onglet)
{
    static const QString textes[] = {QStringLiteral("Période Active"), QStringLiteral("Aperçu Annuel"),
                                     QStringLiteral("Bulletin élève"), QStringLiteral("Synthèse de période"),
                                     QStringLiteral("Évaluations"),    QString()};
    return textes[onglet];
}

// Climbs to the top-level ancestor, which carries the subject in the teacher's tree. A null node
// gives null.
QTreeWidgetItem *RacineNoeudEspace(QTreeWidgetItem *noeud)
{
    while (noeud && noeud->parent())
        noeud = noeud->parent();
    return noeud;
}

// Both a class and a teacher's group count as the row that holds pupils. A null node answers
// false, so callers may pass the parent of a top-level node.
bool EstNoeudClasseEspace(const QTreeWidgetItem *noeud)
{
    return noeud && (NodeClasse(noeud) || NodeGroupeClasseProf(noeud));
}

// The windows that follow the tree through the messages: with one of them
// docked, the grid is never rebuilt.
std::function<void(QWidget *, TMatiere *)> &MatierePIADockee()
{
    // The holder is created on first use and stays empty until SetMatierePIADockee fills it, which
    // is why TreeNT1Click tests it before calling.
    static std::function<void(QWidget *, TMatiere *)> appel;
    return appel;
}

// Windows are recognised by object name, so renaming one of them without changing this list would
// let the grid be rebuilt behind it. Null answers false.
bool EstFenetreSuiveuseEspace(const QWidget *w)
{
    static const QStringList noms = {QStringLiteral("FrmPresence"), QStringLiteral("FrmAbsence"),
                                     QStringLiteral("FrmRecapitulatifDisciplineProf"),
                                     QStringLiteral("FrmPIA")};
    return w && noms.contains(w->objectName());
}

} // namespace

// Filled by a lambda run once, so the record can be const. InfoOuverte is a height here because
// the pupil panel floats, and no folded size is given because btnInfoClick derives it from the
// button.
const TGenerationEspace kEspaceGeneration1 = [] {
    TGenerationEspace g;
    g.Generation = 1;
    g.Titre = QStringLiteral("Bulletin Scolaire");
    g.Police = QStringLiteral("tahoma");
    g.Taille = QSize(1600, 844);
    g.DeveloppeAuto = true;
    g.ModeGroupes = true;
    g.ArbreEcole = true;
    g.RetireSujetsVides = true;
    g.InfoFlottante = true;
    g.SynchroSelection = true;
    g.CotitulaireSynthese = true;
    g.FermeDockSurOnglet = true;
    g.ListingProfesseurs = true;
    g.GrilleModules = true;
    g.InfoOuverte = 207;
    g.GlyphePlie = QStringLiteral("6");
    g.GlypheDeplie = QStringLiteral("5");
    return g;
}();

// Here the pupil panel sits in the layout, so InfoOuverte and InfoPliee are widths: 128 pixels
// open, 20 folded. Flags not set keep the defaults of TGenerationEspace.
const TGenerationEspace kEspaceGeneration2 = [] {
    TGenerationEspace g;
    g.Generation = 2;
    g.Titre = QStringLiteral("Module Professeur");
    g.Police = QStringLiteral("MS Sans Serif");
    g.Taille = QSize(790, 532);
    g.ClavierArbre = true;
    g.OngletsProfVision = true;
    g.Reconstruction6044 = true;
    g.InfoOuverte = 128;
    g.InfoPliee = 20;
    g.GlyphePlie = QStringLiteral("4");
    g.GlypheDeplie = QStringLiteral("3");
    return g;
}();

// Creates the widgets, then the helpers that work on them, then the connections, and registers for
// messages at the end. Parts that a generation lacks are not created, so TabListe, TreeFullEcole
// and the two side strips must be tested for null before use.
TEspaceProfesseur::TEspaceProfesseur(const TGenerationEspace &generation, QWidget *parent)
    : QWidget(parent), Generation(generation)
{
    setWindowFlag(Qt::FramelessWindowHint);
    QFont police(Generation.Police);
    setFont(police);
    resize(Generation.Taille);

    auto *racine = new QHBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(2);

    auto *gauche = new QWidget(this);
    gauche->setObjectName(QStringLiteral("PanLeft"));
    gauche->setFixedWidth(260);
    auto *colonne = new QVBoxLayout(gauche);
    colonne->setContentsMargins(2, 2, 2, 2);
    Label1 = new QLabel(Generation.Titre, gauche);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titre = Label1->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 3);
    Label1->setFont(titre);
    // The filter feeds eventFilter, which opens the teacher listing on a shifted right click.
    Label1->installEventFilter(this);
    colonne->addWidget(Label1);
    auto *lblProfs = new QLabel(QStringLiteral("Liste des Professeurs"), gauche);
    lblProfs->setObjectName(QStringLiteral("PanTitreProfs"));
    colonne->addWidget(lblProfs);
    cmbProf = new QComboBox(gauche);
    cmbProf->setObjectName(QStringLiteral("cmbProf"));
    colonne->addWidget(cmbProf);
    if (Generation.ArbreEcole) {
        TabListe = new QTabBar(gauche);
        TabListe->setObjectName(QStringLiteral("TabListe"));
        TabListe->addTab(QStringLiteral("Mes élèves"));
        TabListe->addTab(QStringLiteral("Tous les élèves"));
        // Hidden until showEvent reads ALLELV_PRF, which decides whether the teacher may switch to
        // the whole-school tree.
        TabListe->hide();
        colonne->addWidget(TabListe);
    }
    TreeNT1 = new QTreeWidget(gauche);
    TreeNT1->setObjectName(QStringLiteral("TreeNT1"));
    TreeNT1->setHeaderHidden(true);
    TreeNT1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeNT1->setRootIsDecorated(true);
    TreeNT1->installEventFilter(this);
    colonne->addWidget(TreeNT1, 1);
    lblArbreVide = new QLabel(gauche);
    lblArbreVide->setObjectName(QStringLiteral("lblArbreVide"));
    lblArbreVide->setWordWrap(true);
    lblArbreVide->hide();
    colonne->addWidget(lblArbreVide);
    if (Generation.ArbreEcole) {
        TreeFullEcole = new QTreeWidget(gauche);
        TreeFullEcole->setObjectName(QStringLiteral("TreeFullEcole"));
        TreeFullEcole->setHeaderHidden(true);
        TreeFullEcole->hide();
        colonne->addWidget(TreeFullEcole, 1);
    }
    TreeNT2 = new QTreeWidget(gauche);
    TreeNT2->setObjectName(QStringLiteral("TreeNT2"));
    TreeNT2->hide();
    racine->addWidget(gauche);

    auto *droite = new QWidget(this);
    auto *pile = new QVBoxLayout(droite);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);
    pileDroite = new QStackedWidget(droite);
    PanCoteDroit = new QWidget(pileDroite);
    PanCoteDroit->setObjectName(QStringLiteral("PanCoteDroit"));
    auto *cote = new QVBoxLayout(PanCoteDroit);
    cote->setContentsMargins(0, 0, 0, 0);
    grdBulletin = new TStringGrid(PanCoteDroit);
    grdBulletin->setObjectName(QStringLiteral("grdBulletin"));
    cote->addWidget(grdBulletin, 1);
    lblAucunePeriode = new QLabel(PanCoteDroit);
    lblAucunePeriode->setObjectName(QStringLiteral("lblAucunePeriode"));
    lblAucunePeriode->setAlignment(Qt::AlignCenter);
    lblAucunePeriode->hide();
    cote->addWidget(lblAucunePeriode, 1);
    PanCoteManquante1 = new TPanCoteManquante(PanCoteDroit);
    cote->addWidget(PanCoteManquante1);
    PanRight = new QWidget(pileDroite);
    PanRight->setObjectName(QStringLiteral("PanRight"));
    // A plain child widget paints no background of its own; this flag makes the white palette set
    // below take effect.
    PanRight->setAutoFillBackground(true);
    QPalette blanc = PanRight->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    PanRight->setPalette(blanc);
    auto *dock = new QVBoxLayout(PanRight);
    dock->setContentsMargins(0, 0, 0, 0);
    PanDisquette = new TPanDisquette(pileDroite);
    pileDroite->addWidget(PanCoteDroit);
    pileDroite->addWidget(PanRight);
    pileDroite->addWidget(PanDisquette);
    pile->addWidget(pileDroite, 1);
    TabVue = new QTabBar(droite);
    TabVue->setObjectName(QStringLiteral("TabVue"));
    TabVue->setShape(QTabBar::RoundedSouth);
    for (Onglet o : {PeriodeActive, ApercuAnnuel, BulletinEleve, SynthesePeriode, Evaluations})
        TabVue->addTab(TexteOngletEspace(o));
    pile->addWidget(TabVue);
    racine->addWidget(droite, 1);

    PanInfoRight = new QWidget(this);
    PanInfoRight->setObjectName(QStringLiteral("PanInfoRight"));
    PanInfoRight->setAutoFillBackground(true);
    auto *info = new QVBoxLayout(PanInfoRight);
    info->setContentsMargins(4, 2, 4, 4);
    btnInfo = new QToolButton(PanInfoRight);
    btnInfo->setObjectName(QStringLiteral("btnInfo"));
    // Marlett draws its characters as window symbols, so the glyph texts of the generation records
    // appear as such and not as digits.
    btnInfo->setFont(QFont(QStringLiteral("Marlett")));
    btnInfo->setText(Generation.GlyphePlie);
    info->addWidget(btnInfo, 0, Qt::AlignRight);
    ImagePhoto = new QLabel(PanInfoRight);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(110, 130);
    ImagePhoto->setScaledContents(true);
    info->addWidget(ImagePhoto, 0, Qt::AlignHCenter);
    lblNom = new QLabel(PanInfoRight);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblPrenom = new QLabel(PanInfoRight);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    lblClasse = new QLabel(PanInfoRight);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    for (QLabel *l : {lblNom, lblPrenom, lblClasse})
        info->addWidget(l);
    info->addStretch();
    // The floating panel is left out of the layout: PlaceInfo positions it over the right side,
    // and it stays hidden until a pupil is shown. Otherwise it takes its own column between two
    // strips 4 pixels wide.
    if (Generation.InfoFlottante) {
        PanInfoRight->setFixedWidth(140);
        PanInfoRight->resize(140, Generation.InfoOuverte);
        PanInfoRight->hide();
    } else {
        PanRigtLeft = new QWidget(this);
        PanRigtLeft->setObjectName(QStringLiteral("PanRigtLeft"));
        PanRigtLeft->setFixedWidth(4);
        PanRightRight = new QWidget(this);
        PanRightRight->setObjectName(QStringLiteral("PanRightRight"));
        PanRightRight->setFixedWidth(4);
        PanInfoRight->setFixedWidth(Generation.InfoOuverte);
        racine->addWidget(PanRigtLeft);
        racine->addWidget(PanInfoRight);
        racine->addWidget(PanRightRight);
    }

    Grille = new TGrilleProfesseur(grdBulletin, this);
    Modules = new TModulesProfesseur(this);
    // The modules' signals are passed on as the grid's own, so the handlers connected to Grille
    // below serve both sources.
    connect(Modules, &TModulesProfesseur::ElevesEntre, Grille, &TGrilleProfesseur::ElevesEntre);
    connect(Modules, &TModulesProfesseur::ReconstructionDemandee, Grille,
            &TGrilleProfesseur::ReconstructionDemandee);
    PanCommentaire = new TPanCommentaire(this);
    Impression = new TImpressionProfesseur(this);

    // activated reports a user's choice and stays silent when code calls setCurrentIndex. That is
    // why InitModule and Label1MouseDown call cmbProfClick themselves after moving the row.
    connect(cmbProf, &QComboBox::activated, this, [this](int) { cmbProfClick(); });
    connect(TreeNT1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *, int) { TreeNT1Click(); });
    connect(TreeNT1, &QTreeWidget::itemExpanded, this, &TEspaceProfesseur::TreeNT1Expanded);
    connect(TabVue, &QTabBar::tabBarClicked, this, [this](int index) {
        // The edited cell is stored before the tab changes (TabVueChange).
        if (index != TabVue->currentIndex())
            TabVueChange(index);
    });
    // Unlike the teacher list, the tab bar reports changes made by code too, so removing the
    // current tab in showEvent also ends up in TabVueClick.
    connect(TabVue, &QTabBar::currentChanged, this, [this](int) { TabVueClick(); });
    connect(PanDisquette, &TPanDisquette::ProfesseurChoisi, this, [this](int) { cmbProfClick(); });
    connect(btnInfo, &QToolButton::clicked, this, &TEspaceProfesseur::btnInfoClick);
    if (TabListe)
        connect(TabListe, &QTabBar::currentChanged, this, [this](int) { TabListeClick(); });
    if (TreeFullEcole)
        connect(TreeFullEcole, &QTreeWidget::itemClicked, this,
                [this](QTreeWidgetItem *, int) { TreeFullEcoleClick(); });
    // Entering a pupil's row in the grid makes that pupil current and moves the tree to match.
    // With SynchroSelection the main window is told as well; without it just the tree node
    // follows.
    connect(Grille, &TGrilleProfesseur::ElevesEntre, this, [this](TEleve *eleve) {
        EleveCourant = eleve;
        ShowPupilInfo(eleve, ClasseDuNoeud(NoeudClasseCourant));
        if (Generation.SynchroSelection)
            SynchroniseSelection();
        else
            SelectionneNoeudEleve();
    });
    // Queued, so the rebuild starts once the grid or module has returned from the code that asked
    // for it, and does not replace the rows under it. Clearing m_noeudConstruit is needed because
    // the node itself has not changed.
    connect(
        Grille, &TGrilleProfesseur::ReconstructionDemandee, this,
        [this] {
            m_noeudConstruit = nullptr;
            TreeNT1Click();
        },
        Qt::QueuedConnection);
    connect(Grille, &TGrilleProfesseur::CotesModifiees, this, &TEspaceProfesseur::NotifyAllForms);

    // Registered last, because customEvent uses the grid, the tree and the tabs, which must all
    // exist by then.
    RegisterMessageReceiver(this);
}

// Unregisters first so that no broadcast reaches a half-destroyed window, then drops the objects
// in order of dependence.
TEspaceProfesseur::~TEspaceProfesseur()
{
    UnregisterMessageReceiver(this);
    // The global pointer is cleared just when it still designates this workspace's list; another
    // sender may have put its own list there since.
    if (m_elevesGroupe && GlobalVar.ElevesGroupe == m_elevesGroupe.get())
        GlobalVar.ElevesGroupe = nullptr;
    // The embedded window and the grid point into the teacher list.
    LibereBulletinIntegre();
    // Qt would delete this child in the base destructor, after members such as m_profs are already
    // gone. Deleting it here, and clearing the tree, happens while the teacher list still exists.
    delete Grille;
    Grille = nullptr;
    TreeNT1->clear();
}

// A positive professeurId locks the workspace on that teacher; 0 or less leaves the list open for
// choosing. May be called again: the previous state is dropped first. A null ecole leaves the list
// and the tree empty.
void TEspaceProfesseur::InitModule(TEcole *ecole, int professeurId, bool carnet)
{
    Modules->Cache();
    PanCoteManquante1->SpeedButton3Click();
    Ecole = ecole;
    EleveCourant = nullptr;
    MatiereCourante = nullptr;
    NoeudClasseCourant = nullptr;
    m_noeudConstruit = nullptr;
    ProfCourant = nullptr;
    // The embedded window, the tree nodes and the combo rows hold raw pointers, the rows into
    // m_profs itself, so they go before m_profs is reset.
    LibereBulletinIntegre();
    TreeNT1->clear();
    cmbProf->clear();
    m_profs.reset();
    if (ecole) {
        m_profs = std::make_unique<TProfsBulletin>(ecole, professeurId > 0 ? professeurId : 0);
        cmbProf->addItem(kLigneTousProfs, QVariant::fromValue<void *>(nullptr));
        for (int i = 0; i < m_profs->Count(); ++i) {
            TProfBulletin *p = m_profs->GetItem(i);
            // Teachers marked OBSOLETE are left out, so a row number does not match an index in
            // m_profs. Each row therefore carries its own pointer, which cmbProfClick reads back.
            if (p->Professeur && !p->Professeur->OBSOLETE)
                cmbProf->addItem(p->Professeur->GetFullName(), QVariant::fromValue<void *>(p));
        }
        cmbProf->setCurrentIndex(0);
    }
    QFont police = cmbProf->font();
    police.setBold(professeurId > 0);
    cmbProf->setFont(police);
    cmbProf->setEnabled(professeurId <= 0);
    if (professeurId > 0) {
        // Line 0 is never a teacher: without his own line the tree stays empty.
        if (cmbProf->count() > 1)
            cmbProf->setCurrentIndex(1);
        QCoreApplication::processEvents();
        cmbProfClick();
        // Without a line of his own the teacher stays on row 0, and cmbProfClick then hides the
        // help text. This call brings it back, since here a teacher was in fact requested.
        MontreAideArbreVide(true);
        // Generation 2 leaves the teacher arrangement in force. Generation 1 sets it just for the
        // length of a message, in EnvoieEleve.
        if (Generation.Generation == 2)
            GlobalVar.ModeTriArbre = kModeArbreProfesseur;
    } else {
        // In administrative use the grid and the recovery on the diskette panel follow the
        // school's LectureSeule flag. Without a school both stay enabled.
        const bool modifiable = !ecole || !ecole->LectureSeule;
        grdBulletin->setEnabled(modifiable);
        PanDisquette->SetRecuperationPermise(modifiable);
    }
    ProfesseurUtilisateur = professeurId > 0;
    ModeCarnet = carnet;
    // In carnet mode the diskette panel takes the place of the grid and the teacher can no longer
    // be changed, even in administrative use. TreeNT1Click and Reconstruit test ModeCarnet so as
    // not to bring the grid back.
    if (carnet) {
        grdBulletin->hide();
        pileDroite->setCurrentWidget(PanDisquette);
        PanDisquette->InitCarnet(ecole, cmbProf);
        cmbProf->setEnabled(false);
    } else {
        grdBulletin->show();
        lblAucunePeriode->hide();
        pileDroite->setCurrentWidget(PanCoteDroit);
    }
}

// Starts the chosen teacher afresh. The node pointers are cleared before the tree is emptied, so a
// later click cannot compare a new node with a deleted one.
void TEspaceProfesseur::cmbProfClick()
{
    PanCoteManquante1->SpeedButton3Click();
    NoeudClasseCourant = nullptr;
    m_noeudConstruit = nullptr;
    EleveCourant = nullptr;
    const int ligne = cmbProf->currentIndex();
    if (ligne <= 0) {
        TreeNT1->clear();
        ProfCourant = nullptr;
        MontreAideArbreVide(false);
        return;
    }
    // The main window is painted at once and pending events are handled before the tree is built,
    // which may take a while. Handlers can therefore run at this point, with the pupil and class
    // already cleared.
    if (TFrmMain *main = TFrmMain::Instance())
        main->repaint();
    QCoreApplication::processEvents();
    ProfCourant = static_cast<TProfBulletin *>(cmbProf->itemData(ligne).value<void *>());
    // Groups need both the generation's support and the BUL_GROUPE setting; otherwise the tree is
    // arranged by subject.
    if (Generation.ModeGroupes && GlobalParams.BUL_GROUPE)
        ConstruitArbreGroupes();
    else
        ConstruitArbre();
    // A teacher with no course of his own is shown the whole school when ALLELV_PRF allows it. The
    // direct call is needed when tab 1 is already current, because setCurrentIndex then emits no
    // signal.
    if (Generation.ArbreEcole && GlobalParams.ALLELV_PRF && TreeNT1->topLevelItemCount() == 0 && TabListe) {
        TabListe->setCurrentIndex(1);
        AfficheArbreEcole(true);
    }
    MontreAideArbreVide(true);
}

// Shows the explanation from AideArbreVide under the tree when a teacher is chosen, a school is
// loaded and the tree has no rows. In other cases the text is empty and the label hides.
void TEspaceProfesseur::MontreAideArbreVide(bool professeurChoisi)
{
    const QString aide = professeurChoisi && Ecole && TreeNT1->topLevelItemCount() == 0
                             ? AideArbreVide(*Ecole, ProfCourant)
                             : QString();
    lblArbreVide->setText(aide);
    lblArbreVide->setVisible(!aide.isEmpty());
}

// Lays out one root per subject with its classes and pupils below. The subject is stored on the
// root, which is where TreeNT1Click looks for it through RacineNoeudEspace. Rows start folded.
void TEspaceProfesseur::ConstruitArbre()
{
    // Painting is suspended while the rows are added one by one and must be switched on again at
    // the end, or the tree would stay frozen.
    TreeNT1->setUpdatesEnabled(false);
    TreeNT1->clear();
    if (ProfCourant) {
        TArbreProfesseur arbre = ListeArbreProfesseur(*ProfCourant, Clock::Today(), GlobalParams.ANNEE);
        for (TSujetProfesseur &sujet : arbre.Sujets) {
            QTreeWidgetItem *racine = AjouteNoeud(TreeNT1, nullptr, sujet.Matiere->LIBELLE_OFFICIEL);
            SetNodeData(racine, sujet.Matiere);
            SetImageEtat(racine, kImageMatiere);
            FillTreeNTListeEleves(TreeNT1, racine, Ecole, sujet.Eleves, false);
            racine->setExpanded(false);
            // Deleting a QTreeWidgetItem also takes it out of its tree. The test has to follow the
            // filling, which decides whether the subject has any class.
            if (Generation.RetireSujetsVides && racine->childCount() == 0)
                delete racine;
        }
    }
    TreeNT1->setUpdatesEnabled(true);
}

void TEspaceProfesseur::ConstruitArbreGroupes()
{
    TreeNT1->clear();
    if (!ProfCourant || !ProfCourant->Professeur)
        return;
    QList<QPair<QString, TMatiere *>> parents;
    FillTreeNTProfesseur(Ecole, TreeNT1, nullptr, ProfCourant->Professeur, parents);
}

// Tries the node's class, then the class of its group, then that of its first pupil. For a group
// without a class whose pupils come from 3A and then 3B, the answer is 3A. A null node falls back
// on the current pupil's class; the result may be null.
TClasse *TEspaceProfesseur::ClasseDuNoeud(QTreeWidgetItem *noeudClasse) const
{
    if (!noeudClasse)
        return EleveCourant ? EleveCourant->Classe : nullptr;
    if (TClasse *c = NodeClasse(noeudClasse))
        return c;
    if (const TGroupeClasseProf *g = NodeGroupeClasseProf(noeudClasse); g && g->Classe)
        return g->Classe;
    for (int i = 0; i < noeudClasse->childCount(); ++i)
        if (TEleve *e = NodeEleve(noeudClasse->child(i)))
            return e->Classe;
    return nullptr;
}

// Publishes the pupils below the node, with the texts shown in the tree, as the global group and
// announces it. A null node publishes an empty list. The list stays owned here and lasts until the
// next group or the destructor.
void TEspaceProfesseur::EnvoieGroupe(QTreeWidgetItem *noeudClasse)
{
    auto liste = std::make_unique<TListeEleves>();
    if (TClasse *c = ClasseDuNoeud(noeudClasse))
        liste->CodeImplantation = c->CodeImplantation;
    for (int i = 0; noeudClasse && i < noeudClasse->childCount(); ++i)
        if (TEleve *e = NodeEleve(noeudClasse->child(i)))
            liste->Lignes.append({noeudClasse->child(i)->text(0), e});
    // This assignment frees the former list, which the global pointer may still designate, so the
    // next line must follow directly, before any window is told.
    m_elevesGroupe = std::move(liste);
    GlobalVar.ElevesGroupe = m_elevesGroupe.get();
    // Every window hears of it, the last one of the list too.
    TWindowMessage m(MSG_GROUPE_SELECTIONNE);
    SendToAllWindows(m);
}

// Announces a pupil and the class, either to the main window alone or to all windows. The message
// lives on the stack, so it has to be handled before this method returns.
void TEspaceProfesseur::EnvoieEleve(TEleve *eleve, TClasse *classe, bool fenetrePrincipaleSeule)
{
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                     TWindowMessage::FromPointer(classe));
    if (fenetrePrincipaleSeule) {
        if (TFrmMain *main = TFrmMain::Instance())
            QCoreApplication::sendEvent(main, &m);
        return;
    }
    const quint8 mode = GlobalVar.ModeTriArbre;
    // Generation 1 lends the teacher arrangement to the receivers and restores it afterwards. A
    // mode of 2 becomes 4 during the message and 2 again; a mode already at 4 ends as
    // kTriParClasse.
    if (Generation.Generation == 1)
        GlobalVar.ModeTriArbre = kModeArbreProfesseur;
    SendToAllWindows(m);
    if (Generation.Generation == 1)
        GlobalVar.ModeTriArbre = mode == kModeArbreProfesseur ? kTriParClasse : mode;
}

bool TEspaceProfesseur::FenetreSuiveuseDockee() const
{
    return EstFenetreSuiveuseEspace(m_docke);
}

// The centre of the workspace, called by mouse clicks, arrow keys, tab changes and messages alike.
// It works from the tree's current item, so callers that want a plain rebuild just clear
// m_noeudConstruit first.
void TEspaceProfesseur::TreeNT1Click()
{
    // The messages and tab handling below can lead back here. The inner call is dropped, since the
    // outer one is still working on the same selection.
    if (m_dansClic)
        return;
    m_dansClic = true;
    // Lowers the flag on every way out of the method; a return that left it raised would make the
    // tree ignore all later clicks.
    struct Fin
    {
        bool &drapeau;
        ~Fin() { drapeau = false; }
    } fin{m_dansClic};

    // The former class is kept for the comparison below, while the member is cleared at once.
    // After a click on a subject no class is current, so the next pupil announces his group again.
    QTreeWidgetItem *precedent = NoeudClasseCourant;
    NoeudClasseCourant = nullptr;
    QTreeWidgetItem *noeud = TreeNT1->currentItem();
    if (!noeud || NodeData(noeud).Type == TTypeNoeud::Aucun)
        return;

    const Onglet onglet = OngletCourant();
    const bool ongletBulletin = onglet == BulletinEleve || onglet == SynthesePeriode || onglet == Evaluations;
    if (TEleve *eleve = NodeEleve(noeud)) {
        EleveCourant = eleve;
        QTreeWidgetItem *noeudClasse = noeud->parent();
        // The group goes out when the class row changes, and before the pupil, so receivers know
        // the list by the time the pupil arrives. A second pupil of the same class sends just the
        // pupil message.
        if (noeudClasse != precedent)
            EnvoieGroupe(noeudClasse);
        NoeudClasseCourant = noeudClasse;
        MatiereCourante = NodeMatiere(RacineNoeudEspace(noeudClasse));
        TClasse *classe = ClasseDuNoeud(noeudClasse);
        EnvoieEleve(eleve, classe, false);
        // This asks for an open period whatever the tab. On the two report card tabs TabVueClick,
        // further down, sets the right again with the rule of that tab.
        if (BulletinIntegre)
            BulletinIntegre->SetSyntheseEditable(SyntheseEditable(eleve, true));
        ShowPupilInfo(eleve, classe);
    } else if (EstNoeudClasseEspace(noeud)) {
        NoeudClasseCourant = noeud;
        MatiereCourante = NodeMatiere(RacineNoeudEspace(noeud));
        EnvoieGroupe(noeud);
        EleveCourant = nullptr;
        ShowPupilInfo(nullptr, nullptr);
        // The report card tabs need a pupil, and a class row has just cleared the current one, so
        // there is nothing more to show.
        if (ongletBulletin)
            return;
    } else if (TMatiere *matiere = NodeMatiere(noeud)) {
        // A subject row sets no class, so the grid below is not rebuilt and keeps what it shows.
        MatiereCourante = matiere;
    }
    if (Generation.DeveloppeAuto && noeud->childCount() > 0)
        noeud->setExpanded(true);
    if (Generation.Generation == 1 && m_docke && m_docke->objectName() == QLatin1String("FrmPIA") &&
        MatierePIADockee())
        MatierePIADockee()(m_docke, MatiereCourante);

    if (FenetreSuiveuseDockee())
        return;
    if (Generation.Generation == 1 && !ModeCarnet && !m_docke)
        pileDroite->setCurrentWidget(PanCoteDroit);

    if (onglet == PeriodeActive || onglet == ApercuAnnuel) {
        const bool visible = Generation.Generation == 1 || !TabVue->isHidden();
        // The grid is built again when the class, the tab or the reload flag changed. Going from
        // one pupil to another in the same class on the same tab skips it; the row then follows
        // through customEvent when SynchroSelection is on.
        const bool aConstruire = NoeudClasseCourant && (NoeudClasseCourant != m_noeudConstruit ||
                                                        onglet != m_ongletConstruit || m_rechargement);
        if (visible && aConstruire) {
            Reconstruit();
            if (Generation.SynchroSelection)
                SynchroniseSelection();
        }
        // Generation 2 tells the main window the subject on each pupil click, even without a
        // rebuild; -1 stands for no subject. With SynchroSelection the same message leaves from
        // SynchroniseSelection.
        if (Generation.Reconstruction6044 && EleveCourant) {
            TMatiere *m = CurrentSubject();
            TWindowMessage m6044(MSG_MATIERE_SELECTIONNEE, m ? m->Id : -1);
            if (TFrmMain *main = TFrmMain::Instance())
                QCoreApplication::sendEvent(main, &m6044);
        }
    } else if (ongletBulletin && EleveCourant) {
        TabVueClick();
    }
}

// Hands the grid a context with the teacher, the subject, the tab and the pupils in tree order.
// The node and tab are noted first, so that TreeNT1Click can tell what the grid was last asked to
// show.
void TEspaceProfesseur::Reconstruit()
{
    m_noeudConstruit = NoeudClasseCourant;
    m_ongletConstruit = OngletCourant();
    m_rechargement = false;
    TContexteGrilleProfesseur contexte;
    contexte.Ecole = Ecole;
    contexte.Generation = Generation.Generation;
    contexte.Professeur = ProfCourant ? ProfCourant->Professeur : nullptr;
    contexte.Matiere = MatiereCourante;
    for (int i = 0; NoeudClasseCourant && i < NoeudClasseCourant->childCount(); ++i)
        if (TEleve *e = NodeEleve(NoeudClasseCourant->child(i)))
            contexte.Eleves.append(e);
    contexte.Onglet = m_ongletConstruit == ApercuAnnuel ? PlanColonnes::Onglet::ApercuAnnuel
                                                        : PlanColonnes::Onglet::PeriodeActive;
    if (TFrmMain *main = TFrmMain::Instance())
        contexte.CodeUtilisateur = main->CodeUtilisateur();
    contexte.LargeurPanneauInfo = PanInfoRight->width();
    // While a module occupies the grid nothing is built, though the node is already noted. The
    // rebuild then comes from ReconstructionDemandee, which clears that note.
    if (Modules->Affiche())
        return;
    const TGrilleProfesseur::Resultat r = Grille->Build(contexte);
    const bool sansPeriode = r == TGrilleProfesseur::Resultat::AucunePeriode;
    // The grid names the grid without model; the label says where to assign one.
    const bool sansModele = r == TGrilleProfesseur::Resultat::SansModele;
    // Without an open period the message replaces the grid. Without a model the grid stays visible
    // and the label is added to it. For other results the text is emptied and the label hidden.
    lblAucunePeriode->setText(sansPeriode  ? kMessagePeriodeFermee
                              : sansModele ? AideAttributionModeles()
                                           : QString());
    lblAucunePeriode->setVisible(sansPeriode || sansModele);
    grdBulletin->setVisible(!sansPeriode && !ModeCarnet);
}

// Lines up the grid row and the tree node with the current pupil, then tells the main window the
// pupil first and the subject second. Without a pupil no message is sent.
void TEspaceProfesseur::SynchroniseSelection()
{
    if (EleveCourant)
        Grille->SelectionneEleve(EleveCourant);
    SelectionneNoeudEleve();
    if (!EleveCourant)
        return;
    EnvoieEleve(EleveCourant, ClasseDuNoeud(NoeudClasseCourant), true);
    TMatiere *m = CurrentSubject();
    TWindowMessage m6044(MSG_MATIERE_SELECTIONNEE, m ? m->Id : -1);
    if (TFrmMain *main = TFrmMain::Instance())
        QCoreApplication::sendEvent(main, &m6044);
}

// Looks for the current pupil just below the selected class, or below the parent when a pupil is
// selected. The same pupil may appear under several subjects, so searching the whole tree could
// jump to another course.
void TEspaceProfesseur::SelectionneNoeudEleve()
{
    QTreeWidgetItem *noeud = TreeNT1->currentItem();
    if (noeud && NodeEleve(noeud))
        noeud = noeud->parent();
    if (!noeud || !EstNoeudClasseEspace(noeud) || !EleveCourant)
        return;
    for (int i = 0; i < noeud->childCount(); ++i)
        if (NodeEleve(noeud->child(i)) == EleveCourant && !noeud->child(i)->isHidden()) {
            // The blocker keeps the tree from announcing the move as a new selection. Hidden rows
            // were skipped above, as they cannot show it.
            const QSignalBlocker bloque(TreeNT1);
            TreeNT1->setCurrentItem(noeud->child(i));
            return;
        }
}

// Opening a class puts the selection back on the current pupil. The search starts from the
// selected node and not from the one opened, so opening a different class does not move it.
void TEspaceProfesseur::TreeNT1Expanded(QTreeWidgetItem *noeud)
{
    if (!EstNoeudClasseEspace(noeud) || !EleveCourant)
        return;
    if (Generation.SynchroSelection || !TabVue->isHidden())
        SelectionneNoeudEleve();
}

// Finds the subject to use for the current pupil when the chosen one is a child subject. The
// search goes through the pupil's own grid, so two pupils of one group can get different answers.
// Each failed lookup falls back on MatiereCourante.
TMatiere *TEspaceProfesseur::CurrentSubject() const
{
    if (!MatiereCourante || !MatiereCourante->MatiereEnfant || !EleveCourant)
        return MatiereCourante;
    TGrille *grille = EleveCourant->GetGrille();
    TMatieresClasse *cours = grille ? grille->GetMatieresClasse() : nullptr;
    if (!cours)
        return MatiereCourante;
    if (MatiereCourante->TYPE_MATIERE == 2)
        if (TMatiereClasse *mc = cours->FindBySousMatiere(MatiereCourante->TYPE_SOUSMATIERE);
            mc && mc->Matiere)
            return mc->Matiere;
    if (TMatiere *parent = cours->GetMatiereParent(MatiereCourante->MatiereEnfant))
        return parent;
    return MatiereCourante;
}

// Tabs are recognised by caption because showEvent may remove some. Without tabs 2 and 3,
// Évaluations moves from index 4 to 2. An empty tab bar or an unknown caption gives Aucun.
TEspaceProfesseur::Onglet TEspaceProfesseur::OngletCourant() const
{
    const QString texte = TabVue->tabText(TabVue->currentIndex());
    for (Onglet o : {PeriodeActive, ApercuAnnuel, BulletinEleve, SynthesePeriode, Evaluations})
        if (TexteOngletEspace(o) == texte)
            return o;
    return Aucun;
}

// The reverse lookup; -1 means the tab has been removed.
int TEspaceProfesseur::Index(Onglet onglet) const
{
    for (int i = 0; i < TabVue->count(); ++i)
        if (TabVue->tabText(i) == TexteOngletEspace(onglet))
            return i;
    return -1;
}

// The right belongs to the pupil's titulaire, and to the cotitulaire where the generation allows
// it. Teachers are compared by address, so both must come from the same loaded school. With
// periodeRequise an open period is needed too; a pupil without a card or model then gets false.
bool TEspaceProfesseur::SyntheseEditable(TEleve *eleve, bool periodeRequise) const
{
    if (!eleve || !ProfCourant || !ProfCourant->Professeur)
        return false;
    const TProfesseur *prof = ProfCourant->Professeur;
    bool titulaire = eleve->GetTitulaire() == prof;
    if (!titulaire && Generation.CotitulaireSynthese)
        titulaire = eleve->GetCotitulaire() == prof;
    if (!titulaire)
        return false;
    if (!periodeRequise)
        return true;
    // The pupil's own model decides: the grid may show another class.
    TBulletinEleve *carte = eleve->GetBulletin();
    TModeleBulletin *modele = carte ? carte->GetModeleBulletin() : nullptr;
    return modele && modele->GetPeriodes()->IndexOfLastOpen() >= 0;
}

// The pointer is reset because other methods test it to know whether the window exists. Calling
// this without a window does nothing.
void TEspaceProfesseur::LibereBulletinIntegre()
{
    delete BulletinIntegre;
    BulletinIntegre = nullptr;
}

// Reuses the embedded window while the subject stays the same and just switches pupil and view.
// Another subject means a new window: Évaluations passes CurrentSubject, which may be the parent
// of the subject used by the other tabs. Callers make sure a pupil is current.
void TEspaceProfesseur::OuvreBulletinIntegre(int vue, TMatiere *matiere)
{
    if (BulletinIntegre && BulletinIntegre->MatiereProfesseur != matiere)
        LibereBulletinIntegre();
    grdBulletin->hide();
    lblAucunePeriode->hide();
    if (!BulletinIntegre) {
        // Qt stacks override cursors, so each set needs its restore; an early return added between
        // the two would leave the wait cursor on.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        BulletinIntegre = new TFrmBulletinEleve(PanCoteDroit);
        PanCoteDroit->layout()->addWidget(BulletinIntegre);
        BulletinIntegre->InitBulletin(Ecole, false, 0, matiere, vue, EleveCourant, true);
        QApplication::restoreOverrideCursor();
    } else {
        BulletinIntegre->ShowEleve(EleveCourant, vue);
    }
    BulletinIntegre->show();
}

// Runs while the old tab is still current, which is how it knows that the period view, the one
// with cells to store, is being left.
void TEspaceProfesseur::TabVueChange(int index)
{
    if (OngletCourant() == PeriodeActive && index != TabVue->currentIndex())
        Grille->grdBulletinCellEdited();
}

void TEspaceProfesseur::TabVueClick()
{
    // CloseDockedForm calls this method again, but by then m_docke is null, so the inner call
    // passes this test and there is no endless loop. The outer call then goes on with the selected
    // tab.
    if (Generation.FermeDockSurOnglet && m_docke) {
        CloseDockedForm();
        ShowGradeSheet();
    }
    const Onglet onglet = OngletCourant();
    if (Generation.Generation == 1 && onglet != PeriodeActive)
        PanCoteManquante1->SpeedButton3Click();
    switch (onglet) {
    case BulletinEleve:
    case SynthesePeriode: {
        // Without a pupil the tab changes but the right side keeps its content; the next click on
        // a pupil comes back here through TreeNT1Click.
        if (!EleveCourant)
            break;
        const bool synthese = onglet == SynthesePeriode;
        OuvreBulletinIntegre(synthese ? TFrmBulletinEleve::OngletPeriodique : TFrmBulletinEleve::OngletAnnuel,
                             MatiereCourante);
        // The tab's rule is applied after the window is open: the period synthesis needs an open
        // period to be editable, the annual report card does not.
        BulletinIntegre->ShowSynthese(synthese);
        BulletinIntegre->SetSyntheseEditable(SyntheseEditable(EleveCourant, synthese));
        break;
    }
    case Evaluations:
        if (EleveCourant)
            OuvreBulletinIntegre(TFrmBulletinEleve::OngletEvaluations, CurrentSubject());
        break;
    case PeriodeActive:
    case ApercuAnnuel:
        // Going back to a grid tab drops the embedded window and clears the built node, so
        // TreeNT1Click fills the grid again even though the class is the same.
        LibereBulletinIntegre();
        m_noeudConstruit = nullptr;
        if (!ModeCarnet)
            grdBulletin->show();
        TreeNT1Click();
        break;
    case Aucun:
        break;
    }
}

// A null pupil empties the labels and leaves the panel's visibility alone. A null class is
// replaced by the pupil's own, so a pupil from a mixed group still shows one.
void TEspaceProfesseur::ShowPupilInfo(TEleve *eleve, TClasse *classe)
{
    if (!eleve) {
        ImagePhoto->clear();
        lblNom->clear();
        lblPrenom->clear();
        lblClasse->clear();
        return;
    }
    QImage photo;
    if (eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(photo));
    else
        ImagePhoto->clear();
    lblNom->setText(eleve->NOM.toUpper());
    lblPrenom->setText(eleve->PRENOM);
    TClasse *c = classe ? classe : eleve->Classe;
    lblClasse->setText(c ? c->GetLibelle() : QString());
    if (Generation.InfoFlottante) {
        PlaceInfo();
        // The floating panel lies over the right side and would cover a docked window, so it shows
        // just when nothing is docked.
        PanInfoRight->setVisible(!m_docke);
        PanInfoRight->raise();
    }
}

void TEspaceProfesseur::PlaceInfo()
{
    if (!Generation.InfoFlottante)
        return;
    // Keeps 15 pixels from the right edge, just below the title. In a window 1600 wide with a
    // panel of 140, the left side falls at 1445.
    PanInfoRight->move(width() - PanInfoRight->width() - 15, Label1->geometry().bottom() + 4);
}

void TEspaceProfesseur::btnInfoClick()
{
    // The button's text holds the state. GlyphePlie is shown while the panel is open, as the
    // constructor sets it, so finding it here means this click folds the panel.
    const bool deplie = btnInfo->text() == Generation.GlyphePlie;
    btnInfo->setText(deplie ? Generation.GlypheDeplie : Generation.GlyphePlie);
    if (Generation.InfoFlottante) {
        // The floating panel folds by height, leaving room for the button plus 5 pixels. The one
        // in the layout folds by width below.
        const int plie = btnInfo->sizeHint().height() + 5;
        PanInfoRight->resize(PanInfoRight->width(), deplie ? plie : Generation.InfoOuverte);
    } else {
        PanInfoRight->setFixedWidth(deplie ? Generation.InfoPliee : Generation.InfoOuverte);
    }
}

// Places the window made by fabrique in PanRight and brings that page forward. When the docking is
// refused it returns false and the page and tabs stay as they were. cacheOnglets leaves the tab
// bar as it is and does not hide it.
bool TEspaceProfesseur::DockForm(const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom,
                                 bool cacheOnglets)
{
    if (!DockeDansEspace(PanRight, m_docke, fabrique, nom))
        return false;
    if (!cacheOnglets)
        TabVue->show();
    pileDroite->setCurrentWidget(PanRight);
    return true;
}

void TEspaceProfesseur::CloseDockedForm()
{
    if (m_docke) {
        // close() gives the window its close event before it is deleted. The deletion empties
        // m_docke, which TabVueClick below relies on.
        m_docke->close();
        delete m_docke.data();
    }
    TabVue->show();
    TabVueClick();
}

// Brings back the grid page, or the diskette panel in carnet mode. Generation 1 also rebuilds the
// grid, since the class may have changed behind the docked window; generation 2 puts back its side
// panels and tabs.
void TEspaceProfesseur::ShowGradeSheet()
{
    if (Generation.Generation == 2) {
        TabVue->show();
        for (QWidget *w : {PanRightRight, PanRigtLeft, PanInfoRight})
            if (w)
                w->show();
    }
    pileDroite->setCurrentWidget(ModeCarnet ? PanDisquette : PanCoteDroit);
    if (Generation.Generation == 1) {
        m_noeudConstruit = nullptr;
        TreeNT1Click();
    }
}

// Shows the docked window and replays the selection so that it receives the current pupil. When
// the whole-school tree is in view its pupil is sent last and so prevails.
void TEspaceProfesseur::ShowGradesPanel()
{
    pileDroite->setCurrentWidget(PanRight);
    TreeNT1Click();
    if (TreeFullEcole && !TreeFullEcole->isHidden())
        TreeFullEcoleClick();
}

void TEspaceProfesseur::ShowGradesView()
{
    TabVue->hide();
    pileDroite->setCurrentWidget(PanRight);
    // The two strips do not exist in generation 1, hence the null test.
    for (QWidget *w : {PanRightRight, PanRigtLeft, PanInfoRight})
        if (w)
            w->show();
    TreeNT1Click();
}

// The page is set after the click on purpose: in generation 1, with nothing docked, the click
// itself brings the grid page forward.
void TEspaceProfesseur::ShowTreeSelection()
{
    TabVue->hide();
    TreeNT1Click();
    pileDroite->setCurrentWidget(PanRight);
}

void TEspaceProfesseur::ShowRightPanel()
{
    pileDroite->setCurrentWidget(PanRight);
    TreeNT1Click();
}

void TEspaceProfesseur::HidePupilInfo()
{
    PanInfoRight->hide();
}

void TEspaceProfesseur::HideSidePanels()
{
    for (QWidget *w : {PanRightRight, PanRigtLeft, PanInfoRight})
        if (w)
            w->hide();
}

// Follows CotesModifiees, so that the other windows hear of marks changed in the grid.
void TEspaceProfesseur::NotifyAllForms()
{
    TWindowMessage m(MSG_VALIDER_COMMENTAIRE);
    SendToAllWindows(m);
}

void TEspaceProfesseur::TabListeClick()
{
    AfficheArbreEcole(TabListe && TabListe->currentIndex() == 1);
}

void TEspaceProfesseur::AfficheArbreEcole(bool ecole)
{
    if (!TreeFullEcole)
        return;
    // The whole-school tree is filled the first time it is asked for, not when the workspace
    // opens. The cycle comes from the teacher's FLG_FONDAMENTAL, or kCycleAucun without a teacher,
    // and a sort mode of 0 becomes kTriParClasse.
    if (ecole && !m_arbreEcoleConstruit && Ecole) {
        int cycle = kCycleAucun;
        if (ProfCourant && ProfCourant->Professeur)
            cycle = ProfCourant->Professeur->FLG_FONDAMENTAL ? kCycleFondamental : kCycleSecondaire;
        FillTreeNTEcole(Ecole, TreeFullEcole, false,
                        GlobalVar.ModeTriArbre ? GlobalVar.ModeTriArbre : kTriParClasse, cycle);
        m_arbreEcoleConstruit = true;
    }
    TreeFullEcole->setVisible(ecole);
    TreeNT1->setVisible(!ecole);
}

// Announces a pupil picked from the whole school, with his own class. The class and subject of the
// teacher's tree are left alone, so the grid is not rebuilt. Rows that are not pupils are ignored.
void TEspaceProfesseur::TreeFullEcoleClick()
{
    QTreeWidgetItem *noeud = TreeFullEcole ? TreeFullEcole->currentItem() : nullptr;
    TEleve *eleve = noeud ? NodeEleve(noeud) : nullptr;
    if (!eleve)
        return;
    EleveCourant = eleve;
    ShowPupilInfo(eleve, eleve->Classe);
    TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                     TWindowMessage::FromPointer(eleve->Classe));
    SendToAllWindows(m);
}

void TEspaceProfesseur::customEvent(QEvent *event)
{
    const int type = event->type();
    // The range test must come before the cast: just events with these numbers are treated as
    // TWindowMessage, and the others go to Qt.
    if (type < MSG_ELEVE_SELECTIONNE || type > MSG_ANCRER_GRILLE_ABSENCES)
        return QWidget::customEvent(event);
    // Printing has first claim on a message; one it handles goes no further.
    if (Impression && Impression->Route(event))
        return;
    auto *m = static_cast<TWindowMessage *>(event);
    switch (type) {
    case MSG_ELEVE_SELECTIONNE:
        // Only the grid row and the tree node follow: answering with another
        // message would echo between the windows.
        if (Generation.SynchroSelection && EleveCourant && m->WParamAs<TEleve>() == EleveCourant) {
            Grille->SelectionneEleve(EleveCourant);
            SelectionneNoeudEleve();
        }
        break;
    case MSG_BULLETINS_MODIFIES:
        // A lock changed elsewhere: the open period is read again and the
        // grid rebuilt on the next selection.
        if (Ecole)
            RechargePeriodesModeles(*Ecole);
        m_rechargement = true;
        m_noeudConstruit = nullptr;
        // During a click the rebuild is not started from here, as TreeNT1Click would refuse it
        // anyway. The flags set above remain for the grid test that follows.
        if (!m_dansClic && NoeudClasseCourant &&
            (OngletCourant() == PeriodeActive || OngletCourant() == ApercuAnnuel))
            TreeNT1Click();
        break;
    default:
        break;
    }
}

void TEspaceProfesseur::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (TabListe)
        TabListe->setVisible(GlobalParams.ALLELV_PRF);
    // Even values from 2 up remove both report card tabs: 2 and 4 do, 0, 1 and 3 do not. The
    // window can be shown many times; once a tab is gone Index gives -1 and nothing more is
    // removed.
    if (Generation.OngletsProfVision && GlobalParams.PROFVISION >= 2 && GlobalParams.PROFVISION % 2 == 0) {
        for (Onglet o : {SynthesePeriode, BulletinEleve})
            if (int i = Index(o); i >= 0)
                TabVue->removeTab(i);
    }
}

void TEspaceProfesseur::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    PlaceInfo();
}

// Lists each teacher's subjects with their number of pupils. It really selects the teachers one
// after the other and reads the tree that results, then returns to the starting row, so the
// current class and pupil are lost.
void TEspaceProfesseur::Label1MouseDown()
{
    if (!memListing) {
        memListing = new QPlainTextEdit(this);
        memListing->setObjectName(QStringLiteral("memListing"));
    }
    memListing->clear();
    memListing->setGeometry(QRect(PanCoteDroit->mapTo(this, QPoint(0, 0)), QSize(500, 300)));
    const int choisi = cmbProf->currentIndex();
    QStringList lignes;
    for (int i = 1; i < cmbProf->count(); ++i) {
        cmbProf->setCurrentIndex(i);
        cmbProfClick();
        for (int r = 0; r < TreeNT1->topLevelItemCount(); ++r) {
            QTreeWidgetItem *sujet = TreeNT1->topLevelItem(r);
            int eleves = 0;
            // Pupils sit two levels below the subject, so the counts of its classes are added:
            // classes of 20 and 5 give 25.
            for (int c = 0; c < sujet->childCount(); ++c)
                eleves += sujet->child(c)->childCount();
            lignes << cmbProf->itemText(i) + QStringLiteral(" : ") + sujet->text(0) + QStringLiteral(" : ") +
                          QString::number(eleves);
        }
    }
    cmbProf->setCurrentIndex(choisi);
    cmbProfClick();
    memListing->setPlainText(lignes.join(QLatin1Char('\n')));
    memListing->show();
    memListing->raise();
}

// Watches the title and the tree without consuming anything: events go on to their widget through
// the base class.
bool TEspaceProfesseur::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label1 && Generation.ListingProfesseurs && event->type() == QEvent::MouseButtonPress) {
        const auto *souris = static_cast<QMouseEvent *>(event);
        if (souris->button() == Qt::RightButton && (souris->modifiers() & Qt::ShiftModifier))
            Label1MouseDown();
    }
    // Acts on release because the tree moves its current item on the key press, so TreeNT1Click
    // reads the new row.
    if (watched == TreeNT1 && Generation.ClavierArbre && event->type() == QEvent::KeyRelease) {
        const int touche = static_cast<QKeyEvent *>(event)->key();
        if (touche == Qt::Key_Left || touche == Qt::Key_Up || touche == Qt::Key_Right ||
            touche == Qt::Key_Down)
            TreeNT1Click();
    }
    return QWidget::eventFilter(watched, event);
}

// Replaces the former callback. Passing an empty function switches the notification off, since
// TreeNT1Click tests it before the call.
void SetMatierePIADockee(std::function<void(QWidget *fenetre, TMatiere *matiere)> appel)
{
    MatierePIADockee() = std::move(appel);
}

/*
 * Lets a teacher give competence codes to the pupils of a group, in a grid beside a tree of
 * subjects, groups and pupils. A click in the tree goes through tvArbreItmChange to ChargeGroupe,
 * which empties the grid and then shows either a padlock or the pupils with their competences. A
 * click or the Delete key in the grid ends in EcritCode, which stores the code and rereads the
 * row. The grid rows hold bare pointers into the pupils' report cards, so rows are cleared before
 * the cards are released. m_dernierGroupe remembers the loaded group and must be reset to force a
 * reload.
 */
#include "gradeentry/ui/Frm_BulletinProfesseur3.h"

#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/ui/TreeGrid.h"
#include "gradeentry/ArbreProfesseur.h"
#include "gradeentry/VerrouillagePeriodes.h"
#include "gradeentry/ui/DockageEspace.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_Competences.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kLigneTousProfs3 = QStringLiteral("   ~   LISTE DES PROFESSEURS   ~");
const QString kHintCadenas3 = QStringLiteral("La période d'encodage de ce bulletin est vérouillée !");
const QString kHintAfficher3 = QStringLiteral("Afficher les compétences de tous les élèves");
const QString kHintMasquer3 = QStringLiteral("Masquer les compétences de tous les élèves");
constexpr quint8 kModeArbreProfesseur3 = 4;
constexpr int kLargeurLibelles3 = 450;
constexpr int kLargeurCode3 = 24;
// $FF9999: blue FF, green 99, red 99.
const QColor kFondEleve3(0x99, 0x99, 0xFF);

// The shackle's arc is centred at y = 36 (6 + 60 / 2) and spans x = 20 to 76, exactly where the
// two uprights start. They run down to y = 52, while the body begins at y = 50 and is drawn later,
// so it covers their ends. Qt counts arc angles in sixteenths of a degree, hence 180 * 16 for the
// upper half.
QPixmap DessineCadenas3()
{
    QPixmap image(96, 112);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 10));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(20, 6, 56, 60), 0, 180 * 16);
    p.drawLine(QPointF(20, 36), QPointF(20, 52));
    p.drawLine(QPointF(76, 36), QPointF(76, 52));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD4, 0xA0, 0x17));
    p.drawRoundedRect(QRectF(8, 50, 80, 58), 8, 8);
    p.setBrush(QColor(0x40, 0x30, 0x10));
    p.drawEllipse(QRectF(41, 66, 14, 14));
    p.drawRect(QRectF(45, 76, 6, 18));
    return image;
}

// Climbs to the top-level node, which carries the subject. A null node gives null, so callers may
// pass currentItem() unchecked.
QTreeWidgetItem *RacineArbre3(QTreeWidgetItem *noeud)
{
    while (noeud && noeud->parent())
        noeud = noeud->parent();
    return noeud;
}

} // namespace

TFrmBulletinProfesseur3::TFrmBulletinProfesseur3(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmBulletinProfesseur3"));
    setWindowFlag(Qt::FramelessWindowHint);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    racine->setSpacing(2);
    lblTitre = new QLabel(QStringLiteral("Module Professeur"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 3);
    lblTitre->setFont(titre);
    racine->addWidget(lblTitre);

    auto *corps = new QHBoxLayout;
    corps->setSpacing(2);
    racine->addLayout(corps, 1);

    auto *gauche = new QWidget(this);
    gauche->setObjectName(QStringLiteral("PanLeft"));
    gauche->setFixedWidth(212);
    auto *colonne = new QVBoxLayout(gauche);
    colonne->setContentsMargins(0, 0, 0, 0);
    PanTitreArbre = new QLabel(gauche);
    PanTitreArbre->setObjectName(QStringLiteral("PanTitreArbre"));
    colonne->addWidget(PanTitreArbre);
    cmbProf = new QComboBox(gauche);
    cmbProf->setObjectName(QStringLiteral("cmbProf"));
    cmbProf->hide();
    colonne->addWidget(cmbProf);
    TreeNT = new QTreeWidget(gauche);
    TreeNT->setObjectName(QStringLiteral("TreeNT"));
    TreeNT->setHeaderHidden(true);
    TreeNT->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeNT->setRootIsDecorated(true);
    colonne->addWidget(TreeNT, 1);
    corps->addWidget(gauche);

    auto *droite = new QWidget(this);
    auto *pile = new QVBoxLayout(droite);
    pile->setContentsMargins(0, 0, 0, 0);
    pile->setSpacing(0);
    pileDroite = new QStackedWidget(droite);
    imgCadenas = new QLabel(pileDroite);
    imgCadenas->setObjectName(QStringLiteral("imgCadenas"));
    imgCadenas->setAlignment(Qt::AlignCenter);
    imgCadenas->setPixmap(DessineCadenas3());
    imgCadenas->setToolTip(kHintCadenas3);
    PageControl1 = new QWidget(pileDroite);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    auto *pages = new QVBoxLayout(PageControl1);
    pages->setContentsMargins(0, 0, 0, 0);
    tsCompetences = new QWidget(PageControl1);
    tsCompetences->setObjectName(QStringLiteral("tsCompetences"));
    pages->addWidget(tsCompetences);
    auto *page = new QVBoxLayout(tsCompetences);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *barre = new QHBoxLayout;
    barre->addStretch();
    btnCollapseExpand = new QToolButton(tsCompetences);
    btnCollapseExpand->setObjectName(QStringLiteral("btnCollapseExpand"));
    btnCollapseExpand->setCheckable(true);
    btnCollapseExpand->setText(QStringLiteral("+"));
    btnCollapseExpand->setToolTip(kHintAfficher3);
    barre->addWidget(btnCollapseExpand);
    page->addLayout(barre);
    treeFullCompetence = new TTreeGrid(tsCompetences);
    treeFullCompetence->setObjectName(QStringLiteral("treeFullCompetence"));
    treeFullCompetence->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeFullCompetence->setRootIsDecorated(true);
    treeFullCompetence->setFrameShape(QFrame::NoFrame);
    treeFullCompetence->setUniformRowHeights(true);
    treeFullCompetence->setSelectionBehavior(QAbstractItemView::SelectItems);
    // The grid's key presses come to eventFilter, which is how Delete erases a code.
    treeFullCompetence->installEventFilter(this);
    HeaderControl1 = treeFullCompetence->groupedHeader();
    HeaderControl1->setObjectName(QStringLiteral("HeaderControl1"));
    TLevelPictureDelegate *images = treeFullCompetence->levelDelegate();
    images->setPictureSize(19);
    const QList<QIcon> &codes = imageEval1();
    // Codes count from 1, so entry 0 of the icon list is not used here. Each picture is registered
    // under the code's text, the same text that titles its column. value() gives an empty icon if
    // the list is shorter than the codes.
    for (int n = 1; n <= kNbCodesCompetence; ++n)
        images->setLevel(CodeCompetence(n), codes.value(n), CodeCompetence(n));
    page->addWidget(treeFullCompetence, 1);
    PanRight = new QWidget(pileDroite);
    PanRight->setObjectName(QStringLiteral("PanRight"));
    PanRight->setAutoFillBackground(true);
    QPalette blanc = PanRight->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    PanRight->setPalette(blanc);
    auto *dock = new QVBoxLayout(PanRight);
    dock->setContentsMargins(0, 0, 0, 0);
    lblPanRight = new QLabel(PanRight);
    lblPanRight->setObjectName(QStringLiteral("lblPanRight"));
    lblPanRight->setAlignment(Qt::AlignCenter);
    dock->addWidget(lblPanRight);
    pileDroite->addWidget(imgCadenas);
    pileDroite->addWidget(PageControl1);
    pileDroite->addWidget(PanRight);
    pile->addWidget(pileDroite, 1);
    TabVue = new QTabBar(droite);
    TabVue->setObjectName(QStringLiteral("TabVue"));
    TabVue->setShape(QTabBar::RoundedSouth);
    TabVue->addTab(QStringLiteral("Période Active"));
    pile->addWidget(TabVue);
    corps->addWidget(droite, 1);

    // Nothing is loaded yet, so the padlock page is the starting state, in step with what
    // VideGrille restores.
    pileDroite->setCurrentWidget(imgCadenas);

    // A click is awaited, not a change of current item: clicking the node already selected runs
    // the handler again, and moving through the tree with the arrow keys loads nothing.
    connect(TreeNT, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *, int) { tvArbreItmChange(); });
    // There is a single tab, so its index never changes; tabBarClicked still fires on it and
    // brings the user back from the docked page.
    connect(TabVue, &QTabBar::tabBarClicked, this, [this](int) { TabVueClick(); });
    connect(HeaderControl1, &QHeaderView::sectionResized, this,
            &TFrmBulletinProfesseur3::HeaderControl1SectionTrack);
    connect(treeFullCompetence, &QTreeWidget::itemClicked, this,
            &TFrmBulletinProfesseur3::treeFullCompetenceMouseUp);
    connect(btnCollapseExpand, &QToolButton::clicked, this, &TFrmBulletinProfesseur3::btnCollapseExpandClick);

    RegisterMessageReceiver(this);
}

TFrmBulletinProfesseur3::~TFrmBulletinProfesseur3()
{
    // Done first, so that no message can ask for a reload while the form is being taken down.
    UnregisterMessageReceiver(this);
    // The rows point into the pupils' cards.
    treeFullCompetence->clear();
}

// Prepares the form for a school and a teacher; a professeurId of 0 or less means all teachers.
// The tree itself is built in FormShow, which runs at once if the form is visible and otherwise
// when it is shown.
void TFrmBulletinProfesseur3::InitModule(TEcole *ecole, int professeurId, int drapeau)
{
    if (ecole != Ecole) {
        // The pupils shown may belong to a year already freed: forget them
        // without touching them.
        treeFullCompetence->clear();
        // Must happen before VideGrille, which calls ReleaseBulletins on each pupil in this list.
        // Emptied here, the list gives it nothing to touch.
        m_elevesGrille.clear();
        TreeNT->clear();
        m_libelles.clear();
    }
    VideGrille();
    Ecole = ecole;
    ProfesseurId = std::max(professeurId, 0);
    EleveCourant = nullptr;
    MatiereCourante = nullptr;
    NoeudGroupeCourant = nullptr;
    m_dernierGroupe = nullptr;
    cmbProf->clear();
    cmbProf->addItem(kLigneTousProfs3, 0);
    TProfesseurs *profs = ecole ? ecole->GetProfesseurs() : nullptr;
    if (ProfesseurId > 0) {
        TProfesseur *prof = profs ? profs->FindById(ProfesseurId) : nullptr;
        // This setting is global, so it stays in force outside this form.
        GlobalVar.ModeTriArbre = kModeArbreProfesseur3;
        // The title is a courtesy: a teacher missing from the year's list
        // still gets his (empty) tree.
        if (prof)
            cmbProf->addItem(prof->GetFullName(), prof->Id);
        PanTitreArbre->setText(prof ? prof->GetFullName() : QString());
        // The list has two entries when the teacher was found, and index 1 is his. Otherwise just
        // the heading line is left, at index 0.
        cmbProf->setCurrentIndex(cmbProf->count() > 1 ? 1 : 0);
        cmbProf->setEnabled(false);
    } else {
        for (int i = 0; profs && i < profs->Count(); ++i)
            if (TProfesseur *p = profs->GetItem(i); p && !p->OBSOLETE)
                cmbProf->addItem(p->GetFullName(), p->Id);
        PanTitreArbre->clear();
        cmbProf->setCurrentIndex(0);
        cmbProf->setEnabled(true);
    }
    const QString legende = drapeau == 1 ? QStringLiteral("Display Bulletin") : QString();
    PanRight->setProperty("caption", legende);
    lblPanRight->setText(legende);
    if (isVisible())
        FormShow();
}

void TFrmBulletinProfesseur3::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Skipping them keeps the tree, the selection and the loaded group.
    if (!event->spontaneous())
        FormShow();
}

// Starts the view afresh. The pointers to tree nodes are dropped before ConstruitArbre deletes
// those nodes; a stale m_dernierGroupe could otherwise be followed, or match a new node allocated
// at the same address. TabVueClick, unlike AfficheCoteCompetences, also leaves the docked page, so
// the padlock is what appears.
void TFrmBulletinProfesseur3::FormShow()
{
    VideGrille();
    EleveCourant = nullptr;
    NoeudGroupeCourant = nullptr;
    MatiereCourante = nullptr;
    m_dernierGroupe = nullptr;
    ConstruitArbre();
    m_cadenas = true;
    TabVueClick();
}

void TFrmBulletinProfesseur3::closeEvent(QCloseEvent *event)
{
    VideGrille();
    m_libelles.clear();
    QWidget::closeEvent(event);
}

// Deletes all tree nodes, so NoeudGroupeCourant and m_dernierGroupe must already be null when it
// is called.
void TFrmBulletinProfesseur3::ConstruitArbre()
{
    TreeNT->clear();
    m_libelles.clear();
    if (!Ecole)
        return;
    // The hidden list holds the window's teacher, or every teacher.
    TProfesseurs *profs = Ecole->GetProfesseurs();
    QList<QPair<QString, TMatiere *>> parents;
    // Starts at 1 because entry 0 is the heading line, whose id is 0. The same parents list is
    // handed to every teacher's call.
    for (int i = 1; profs && i < cmbProf->count(); ++i)
        if (TProfesseur *p = profs->FindById(cmbProf->itemData(i).toInt()))
            FillTreeNTProfesseur(Ecole, TreeNT, nullptr, p, parents);
    // Each root's label with the subject actually taught, which the tree's
    // node carries.
    for (int i = 0; i < TreeNT->topLevelItemCount(); ++i) {
        QTreeWidgetItem *racine = TreeNT->topLevelItem(i);
        // The first root with a given label wins; later roots with the same text add no second
        // entry.
        if (TMatiere *m = NodeMatiere(racine); m && !MatiereDuLibelle(m_libelles, racine->text(0)))
            m_libelles.append({racine->text(0), m});
    }
    std::sort(m_libelles.begin(), m_libelles.end(),
              [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
}

// Tests the node from the most specific kind to the least. A pupil or a group takes its subject
// from the root above it and loads the group; a subject node changes the current subject and
// leaves the grid alone.
void TFrmBulletinProfesseur3::tvArbreItmChange()
{
    QTreeWidgetItem *noeud = TreeNT->currentItem();
    if (!noeud)
        return;
    if (TEleve *eleve = NodeEleve(noeud)) {
        EleveCourant = eleve;
        NoeudGroupeCourant = noeud->parent();
        MatiereCourante = NodeMatiere(RacineArbre3(noeud));
        ChargeGroupe(NoeudGroupeCourant);
        // Sent after the group is loaded, because loading may release the previous pupils'
        // bulletins. It is sent for each click on a pupil, even when the group was already loaded.
        TWindowMessage m(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                         TWindowMessage::FromPointer(eleve->Classe));
        SendToAllWindows(m);
    } else if (NodeGroupeClasseProf(noeud)) {
        NoeudGroupeCourant = noeud;
        MatiereCourante = NodeMatiere(RacineArbre3(noeud));
        ChargeGroupe(noeud);
    } else if (TMatiere *matiere = NodeMatiere(noeud)) {
        MatiereCourante = matiere;
    }
}

// Loads a group once: clicking another pupil of the same group returns at the first test and keeps
// the grid. To reload the same group, a caller copies m_dernierGroupe, sets it to null and passes
// the copy.
void TFrmBulletinProfesseur3::ChargeGroupe(QTreeWidgetItem *groupe)
{
    if (!groupe || groupe == m_dernierGroupe)
        return;
    // Also puts back the padlock and an open period of -1, so a group without pupils simply stays
    // locked.
    VideGrille();
    m_dernierGroupe = groupe;
    TEleve *premier = groupe->childCount() > 0 ? NodeEleve(groupe->child(0)) : nullptr;
    if (!premier)
        return;
    // The first pupil's state decides for the whole group whether the grid or the padlock is
    // shown.
    const TEtatGroupe etat = EtatGroupe(premier);
    IndexPeriodeOuverte = etat.IndexOuvert;
    m_cadenas = etat.Affichage == TAffichageGroupe::Cadenas;
    if (!m_cadenas)
        ConstruitGrille(groupe);
    AfficheCoteCompetences();
}

// Returns the grid to its locked, empty state. The rows go first because they point into the cards
// that ReleaseBulletins gives up. The columns and m_blocCodes survive, since clearing a tree
// widget keeps its header. m_dernierGroupe is left as it is, so each caller must set or reset it.
void TFrmBulletinProfesseur3::VideGrille()
{
    treeFullCompetence->clear();
    // The next reading shows what is stored.
    for (TEleve *e : std::as_const(m_elevesGrille))
        e->ReleaseBulletins();
    m_elevesGrille.clear();
    m_cadenas = true;
    IndexPeriodeOuverte = -1;
    if (m_blocCodes >= 0)
        HeaderControl1->setBlockCaption(m_blocCodes, QString());
    AfficheCoteCompetences();
}

void TFrmBulletinProfesseur3::ColonnesGrille()
{
    // A tree widget starts with one column, so more than one means the code columns exist. Without
    // this test, each group loaded would add another block.
    if (treeFullCompetence->columnCount() > 1)
        return;
    treeFullCompetence->setLabelColumn(QStringLiteral("Elèves / Compétences"), kLargeurLibelles3);
    QStringList titres;
    for (int n = 1; n <= kNbCodesCompetence; ++n)
        titres << CodeCompetence(n);
    m_blocCodes = treeFullCompetence->addLevelBlock(QString(), titres, kLargeurCode3);
}

// Adds one coloured row per pupil and, under it, one row per competence of the current subject. A
// pupil without a usable period, or a missing subject, still gives the pupil's row, but with no
// children. Repainting is suspended until the end, so the reset must be reached on every path.
void TFrmBulletinProfesseur3::ConstruitGrille(QTreeWidgetItem *groupe)
{
    ColonnesGrille();
    HeaderControl1->show();
    btnCollapseExpand->show();
    treeFullCompetence->setUpdatesEnabled(false);
    treeFullCompetence->clear();
    TMatiere *libelle = MatiereDuLibelleSelectionne();
    for (int i = 0; i < groupe->childCount(); ++i) {
        QTreeWidgetItem *noeudEleve = groupe->child(i);
        TEleve *eleve = NodeEleve(noeudEleve);
        if (!eleve)
            continue;
        m_elevesGrille << eleve;
        // Each pupil codes his own model's open period.
        TBulletinElevePeriode *periode = PeriodeCompetences(eleve);
        // The block has one caption for all pupils, so when models differ, the last pupil with a
        // period sets it.
        if (periode && m_blocCodes >= 0)
            HeaderControl1->setBlockCaption(m_blocCodes, periode->GetLibelle());
        auto *rangee = new QTreeWidgetItem(treeFullCompetence);
        rangee->setText(0, noeudEleve->text(0));
        rangee->setData(0, kRoleGenre, kRangeeEleve);
        rangee->setData(0, kRoleObjet, QVariant::fromValue<void *>(eleve));
        for (int c = 0; c < treeFullCompetence->columnCount(); ++c) {
            rangee->setBackground(c, kFondEleve3);
            rangee->setForeground(c, Qt::white);
        }
        if (!periode || !MatiereCourante)
            continue;
        for (const TLigneArbre &l : LignesArbre(*periode, *MatiereCourante, libelle))
            for (TCompetence *competence : l.Competences) {
                auto *c = new QTreeWidgetItem(rangee);
                c->setText(0, competence->Libelle);
                c->setData(0, kRoleGenre, kRangeeCompetence);
                // Both pointers are kept because a code belongs to a competence on a given subject
                // line: RafraichitRangee and EcritCode need the pair. They must be read back as
                // the very types stored here, since a void pointer carries no check.
                c->setData(0, kRoleObjet, QVariant::fromValue<void *>(competence));
                c->setData(0, kRoleLigne, QVariant::fromValue<void *>(l.Ligne));
                RafraichitRangee(c);
            }
    }
    // The button's state outlives the group, so the next group opens expanded or collapsed as the
    // user last chose.
    if (btnCollapseExpand->isChecked())
        treeFullCompetence->expandAll();
    else
        treeFullCompetence->collapseAll();
    treeFullCompetence->setUpdatesEnabled(true);
}

// Rewrites the code cells from the evaluation held in the model, not from what was clicked. That
// is why it also serves to put a row right after a failed write.
void TFrmBulletinProfesseur3::RafraichitRangee(QTreeWidgetItem *rangee)
{
    auto *competence = static_cast<TCompetence *>(rangee->data(0, kRoleObjet).value<void *>());
    auto *ligne = static_cast<TBulletinEleveMatiere *>(rangee->data(0, kRoleLigne).value<void *>());
    if (!competence || !ligne || m_blocCodes < 0)
        return;
    const QList<QString> cellules = CellulesCodes(EvaluationCompetence(*ligne, *competence));
    for (int n = 0; n < cellules.size(); ++n)
        rangee->setText(treeFullCompetence->levelColumn(m_blocCodes, n), cellules[n]);
}

// Shows the padlock or the grid according to m_cadenas, but never takes the place of a docked
// page. A group can thus be loaded behind that page; TabVueClick is what leaves it.
void TFrmBulletinProfesseur3::AfficheCoteCompetences()
{
    if (pileDroite->currentWidget() == PanRight)
        return;
    pileDroite->setCurrentWidget(m_cadenas ? static_cast<QWidget *>(imgCadenas) : PageControl1);
}

// Looks at the page on screen, not at m_cadenas: with the docked page in front it is false even
// for a locked group.
bool TFrmBulletinProfesseur3::CadenasAffiche() const
{
    return pileDroite->currentWidget() == imgCadenas;
}

// Looks the subject up by the root's text, so among roots with equal labels it gives the first
// one's subject, which may differ from MatiereCourante. Null when nothing is selected.
TMatiere *TFrmBulletinProfesseur3::MatiereDuLibelleSelectionne() const
{
    QTreeWidgetItem *racine = RacineArbre3(TreeNT->currentItem());
    return racine ? MatiereDuLibelle(m_libelles, racine->text(0)) : nullptr;
}

// Turns a grid column into a code counted from 1: the third code column has n = 2 and gives 3. The
// label column gives 0, as does any column before the code block exists.
int TFrmBulletinProfesseur3::CodeDeColonne(int colonne) const
{
    for (int n = 0; m_blocCodes >= 0 && n < kNbCodesCompetence; ++n)
        if (treeFullCompetence->levelColumn(m_blocCodes, n) == colonne)
            return n + 1;
    return 0;
}

void TFrmBulletinProfesseur3::treeFullCompetenceMouseUp(QTreeWidgetItem *rangee, int colonne)
{
    // Codes go on competence rows directly under a pupil's row. Clicks on the pupil's own row are
    // ignored.
    if (!rangee || !rangee->parent() || rangee->parent()->data(0, kRoleGenre).toInt() != kRangeeEleve ||
        rangee->data(0, kRoleGenre).toInt() != kRangeeCompetence || !MatiereCourante)
        return;
    const int code = CodeDeColonne(colonne);
    if (code > 0)
        EcritCode(rangee, code);
}

void TFrmBulletinProfesseur3::treeFullCompetenceKeyDown(QKeyEvent *touche)
{
    if (!touche || touche->key() != Qt::Key_Delete)
        return;
    QTreeWidgetItem *rangee = treeFullCompetence->currentItem();
    if (!rangee || !rangee->parent() || rangee->parent()->data(0, kRoleGenre).toInt() != kRangeeEleve ||
        rangee->data(0, kRoleGenre).toInt() != kRangeeCompetence || !MatiereCourante)
        return;
    // Which code column holds the cursor does not matter: Delete passes 0, a value no column
    // yields, for the whole competence. In the label column the key does nothing here.
    if (CodeDeColonne(treeFullCompetence->currentColumn()) > 0)
        EcritCode(rangee, 0);
}

// Stores a code, or 0 from the Delete key, and handles three outcomes. An exception is shown and
// the row reread; a closed period reloads the whole group; any other result just rereads the row.
void TFrmBulletinProfesseur3::EcritCode(QTreeWidgetItem *rangee, int code)
{
    auto *competence = static_cast<TCompetence *>(rangee->data(0, kRoleObjet).value<void *>());
    auto *ligne = static_cast<TBulletinEleveMatiere *>(rangee->data(0, kRoleLigne).value<void *>());
    if (!competence || !ligne)
        return;
    TResultatCode resultat = TResultatCode::Inchange;
    try {
        resultat = DonneCode(*ligne, *competence, code);
    } catch (const Exception &e) {
        ShowError(e.Message());
        RafraichitRangee(rangee);
        return;
    }
    if (resultat == TResultatCode::PeriodeFermee) {
        // Closed elsewhere meanwhile: the padlock takes the group's place.
        ShowInfo(kMessagePeriodeFermee);
        // The periods are read again before ChargeGroupe, which asks EtatGroupe for the lock and
        // would otherwise judge by the old state.
        if (Ecole)
            RechargePeriodesModeles(*Ecole);
        QTreeWidgetItem *groupe = m_dernierGroupe;
        m_dernierGroupe = nullptr;
        ChargeGroupe(groupe);
        // The reload has cleared the grid and deleted rangee with it, so the refresh below must
        // not be reached.
        return;
    }
    RafraichitRangee(rangee);
}

void TFrmBulletinProfesseur3::btnCollapseExpandClick()
{
    // The button is checkable and has already switched when clicked arrives, so this is the new
    // state.
    const bool enfonce = btnCollapseExpand->isChecked();
    btnCollapseExpand->setToolTip(enfonce ? kHintMasquer3 : kHintAfficher3);
    btnCollapseExpand->setText(enfonce ? QStringLiteral("-") : QStringLiteral("+"));
    if (enfonce)
        treeFullCompetence->expandAll();
    else
        treeFullCompetence->collapseAll();
}

// Setting the width makes the header signal again; the comparison with the present width stops
// that from looping.
void TFrmBulletinProfesseur3::HeaderControl1SectionTrack(int section, int, int nouvelle)
{
    // The grid's own header: its first section is column 0 already.
    if (section == 0 && treeFullCompetence->columnWidth(0) != nouvelle)
        treeFullCompetence->setColumnWidth(0, nouvelle);
}

// Switches page even when a docked form is in front, which AfficheCoteCompetences refuses to do.
void TFrmBulletinProfesseur3::TabVueClick()
{
    pileDroite->setCurrentWidget(m_cadenas ? static_cast<QWidget *>(imgCadenas) : PageControl1);
}

// Goes back to the grid when the workspace is reopened. The docked page must be left first, or the
// reload would keep it in front. Resetting m_dernierGroupe then makes the selected pupil or group
// load again even if it has not changed.
void TFrmBulletinProfesseur3::ShowCompetences()
{
    TabVueClick();
    m_dernierGroupe = nullptr;
    tvArbreItmChange();
}

// Replays the selection with the docked page in front, so that a selected pupil is announced again
// to the other windows. m_dernierGroupe is kept, so an unchanged group is not rebuilt.
void TFrmBulletinProfesseur3::ReloadSelection()
{
    pileDroite->setCurrentWidget(PanRight);
    if (TreeNT->currentItem())
        tvArbreItmChange();
}

// Docks a form in the right-hand page and brings it forward. When docking fails, the page, the
// label and the tab stay as they were. Hiding the tab also removes the user's click back to the
// grid.
bool TFrmBulletinProfesseur3::DockForm(const std::function<QWidget *(QWidget *)> &fabrique,
                                       const QString &nom, bool cacheOnglets)
{
    if (!DockeDansEspace(PanRight, m_docke, fabrique, nom))
        return false;
    lblPanRight->hide();
    TabVue->setVisible(!cacheOnglets);
    pileDroite->setCurrentWidget(PanRight);
    return true;
}

void TFrmBulletinProfesseur3::customEvent(QEvent *event)
{
    // Messages reach a receiver as events whose type is the message number; the others go on to
    // the base class.
    if (event->type() != QEvent::Type(MSG_BULLETINS_MODIFIES))
        return QWidget::customEvent(event);
    // A lock changed elsewhere: the group is loaded again from the periods
    // as stored.
    if (Ecole)
        RechargePeriodesModeles(*Ecole);
    // The group is copied before the reset, as ChargeGroupe would take it for already loaded. A
    // docked page stays in front during the reload.
    QTreeWidgetItem *groupe = m_dernierGroupe;
    m_dernierGroupe = nullptr;
    if (groupe)
        ChargeGroupe(groupe);
}

bool TFrmBulletinProfesseur3::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == treeFullCompetence && event->type() == QEvent::KeyPress)
        treeFullCompetenceKeyDown(static_cast<QKeyEvent *>(event));
    // The base filter returns false, so the grid still handles the key itself and arrow navigation
    // keeps working.
    return QWidget::eventFilter(watched, event);
}

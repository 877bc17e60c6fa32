/*
 * Shows one pupil's competency marks as a tree of subjects and their competencies, with three mark
 * columns per period and a final block of totals, and lets marks be changed by mouse or keyboard.
 * A selection message sets the pupil and rebuilds the tree through ShowPupil and FillTree; the
 * filter buttons take the same path. Edits arrive through the event filter, go to
 * RapportCompetences::Pose and refresh just the node concerned and its subject's totals. Nodes
 * carry raw pointers to report card objects, so the tree has to be rebuilt or cleared whenever the
 * pupil changes. The school has to be set before a selection comes in.
 */
#include "pedagogy/ui/Frm_RapportCompetences.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/TreeGrid.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Competences.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportCompetences.h"
#include "reportcard/ui/PanneauPIAUi.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int kLargeurLibellesRapport = 450;
constexpr int kLargeurMarqueRapport = 26;
const QColor kFondMatiereRapport(0x99, 0x99, 0xFF);
// Indexed like the three counts that RapportCompetences::Totaux returns, so both orders must stay
// the same.
const QColor kCouleursTotauxRapport[3] = {QColor(0x0B, 0x6A, 0x00), QColor(0xD5, 0x45, 0x00),
                                          QColor(0xD5, 0x00, 0x00)};
// Column 0 holds the labels and period p, counted from 0, takes columns 1 + 3p to 3 + 3p, so the
// totals start right after the last period. With three periods that would be column 10. This has
// to match the order in which ShowPupil adds its blocks.
constexpr int kColonneTotauxRapport = 1 + 3 * RapportCompetences::kPeriodes;

} // namespace

// Builds the widgets once; the tree gets its columns later, in ShowPupil, because the headings
// depend on the report card.
TFrmRapportCompetences::TFrmRapportCompetences(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRapportCompetences"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    auto *barre = new QHBoxLayout;
    btnVerouillage = new QToolButton(this);
    btnVerouillage->setObjectName(QStringLiteral("btnVerouillage"));
    btnVerouillage->setText(QStringLiteral("Déverrouiller"));
    // Checked means that marks may be changed. No signal is connected, since the mouse and key
    // handlers read the state at each edit.
    btnVerouillage->setCheckable(true);
    barre->addWidget(btnVerouillage);
    btnAcquis = FiltrePanneauPIA(this, "btnAcquis", QStringLiteral("A"),
                                 QStringLiteral("Afficher les compétences acquises"));
    btnEnCours = FiltrePanneauPIA(this, "btnEnCours", QStringLiteral("CA"),
                                  QStringLiteral("Afficher les compétences en cours d'acquisition"));
    btnNonAcquis = FiltrePanneauPIA(this, "btnNonAcquis", QStringLiteral("NA"),
                                    QStringLiteral("Afficher les compétences non acquises"));
    btnNonEvalue = FiltrePanneauPIA(this, "btnNonEvalue", QStringLiteral("NE"),
                                    QStringLiteral("Afficher les compétences non évaluées"));
    for (QToolButton *b : {btnAcquis, btnEnCours, btnNonAcquis, btnNonEvalue}) {
        barre->addWidget(b);
        // All four filters share one handler, which rebuilds the tree from their current states.
        connect(b, &QToolButton::clicked, this, [this] { btnAcquisClick(); });
    }
    barre->addStretch(1);
    racine->addLayout(barre);

    TreePIA = new TTreeGrid(this);
    TreePIA->setObjectName(QStringLiteral("TreePIA"));
    // Marks change through the event filter and Pose, so the view must not open its own text
    // editors on the cells.
    TreePIA->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreePIA->setRootIsDecorated(true);
    headPIA = TreePIA->groupedHeader();
    headPIA->setObjectName(QStringLiteral("headPIA"));
    NiveauxPanneauPIA(TreePIA);
    racine->addWidget(TreePIA, 1);

    PanDetailPIA = new QWidget(this);
    PanDetailPIA->setObjectName(QStringLiteral("PanDetailPIA"));
    auto *detail = new QVBoxLayout(PanDetailPIA);
    lblTitreMatiere = new QLabel(QStringLiteral("détail des compétences"), PanDetailPIA);
    lblTitreMatiere->setObjectName(QStringLiteral("lblTitreMatiere"));
    QFont gras = lblTitreMatiere->font();
    gras.setBold(true);
    lblTitreMatiere->setFont(gras);
    lblStatutCompetence = new QLabel(PanDetailPIA);
    lblStatutCompetence->setObjectName(QStringLiteral("lblStatutCompetence"));
    // A QLabel does not paint its palette's background by itself; without this a status colour set
    // in the palette would not show.
    lblStatutCompetence->setAutoFillBackground(true);
    lblStatutCompetence->hide();
    memCompetence = new QPlainTextEdit(PanDetailPIA);
    memCompetence->setObjectName(QStringLiteral("memCompetence"));
    memCompetence->setReadOnly(true);
    memCompetence->setMaximumHeight(64);
    detail->addWidget(lblTitreMatiere);
    detail->addWidget(lblStatutCompetence);
    detail->addWidget(memCompetence);
    racine->addWidget(PanDetailPIA);

    connect(TreePIA, &QTreeWidget::currentItemChanged, this, [this] { TreePIAChange(); });
    // Mouse events reach the viewport while key presses reach the tree itself, hence two filters.
    TreePIA->viewport()->installEventFilter(this);
    TreePIA->installEventFilter(this);
}

void TFrmRapportCompetences::SetEcole(TEcole *ecole)
{
    m_ecole = ecole;
}

bool TFrmRapportCompetences::Droit() const
{
    return CheckDroitModification(m_ecole, m_eleve, CurrentUser.NomUtilisateur);
}

TBulletinEleve *TFrmRapportCompetences::Bulletin() const
{
    return m_eleve ? m_eleve->GetBulletin() : nullptr;
}

// Rebuilds the whole tree for the current pupil, keeping expanded subjects open. With no pupil, or
// when loading the report card throws, the headings are still set up and the tree stays empty.
void TFrmRapportCompetences::ShowPupil()
{
    // Must be collected before the tree is cleared. The subject pointers serve as keys to compare
    // and are not dereferenced here.
    m_developpees.clear();
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i)
        if (TreePIA->topLevelItem(i)->isExpanded())
            m_developpees << static_cast<TBulletinEleveMatiere *>(
                ObjetNoeudPanneauPIA(TreePIA->topLevelItem(i)));
    TreePIA->show();
    PanDetailPIA->show();
    TreePIA->clear();
    TBulletinEleve *bulletin = nullptr;
    try {
        bulletin = Bulletin();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    const QStringList sections = RapportCompetences::EnTetes(bulletin);
    QStringList presentes;
    for (int b = 0; b < headPIA->blockCount(); ++b)
        presentes << headPIA->blockCaption(b);
    // Columns are rebuilt on first use or when the headings differ, for instance for a pupil with
    // other period names. Otherwise the existing ones are kept.
    if (TreePIA->columnCount() < 2 || presentes != sections) {
        // Read before clearColumns, so that a label width set by the user survives the rebuild.
        const int largeur = TreePIA->columnCount() > 1 ? TreePIA->columnWidth(0) : kLargeurLibellesRapport;
        TreePIA->clearColumns();
        TreePIA->setLabelColumn(QString(), largeur);
        for (int p = 0; p < RapportCompetences::kPeriodes; ++p)
            TreePIA->addLevelBlock(sections.at(p), PanneauPIA::Captions(), kLargeurMarqueRapport);
        const int totaux =
            TreePIA->addLevelBlock(sections.last(), PanneauPIA::Captions(), kLargeurMarqueRapport);
        // Without a column delegate the totals are drawn as ordinary text, in the font and colour
        // set by ShowTotals.
        for (int i = 0; i < 3; ++i)
            TreePIA->setItemDelegateForColumn(TreePIA->levelColumn(totaux, i), nullptr);
    }
    if (bulletin)
        FillTree(bulletin);
    for (int i = 0; i < TreePIA->topLevelItemCount(); ++i)
        if (m_developpees.contains(
                static_cast<TBulletinEleveMatiere *>(ObjetNoeudPanneauPIA(TreePIA->topLevelItem(i)))))
            TreePIA->topLevelItem(i)->setExpanded(true);
    // Clearing an already empty current item emits no signal, so the detail panel is emptied
    // explicitly as well.
    TreePIA->setCurrentItem(nullptr);
    ShowDetail(nullptr);
}

void TFrmRapportCompetences::FillTree(TBulletinEleve *bulletin)
{
    PanneauPIA::LieCompetences(bulletin, m_ecole);
    RapportCompetences::TFiltres filtres;
    filtres.Acquis = btnAcquis->isChecked();
    filtres.EnCours = btnEnCours->isChecked();
    filtres.NonAcquis = btnNonAcquis->isChecked();
    filtres.NonEvalue = btnNonEvalue->isChecked();
    for (const PanneauPIA::TNoeudMatiere &m : RapportCompetences::Arbre(bulletin, filtres)) {
        auto *matiere = new QTreeWidgetItem(TreePIA);
        matiere->setText(0, m.Libelle);
        // The pointer is stored as void* and must be cast back to exactly the type it had here. It
        // has to be set before ShowTotals, which gets the subject line back from the node.
        matiere->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(m.Ligne)));
        for (int c = 0; c < TreePIA->columnCount(); ++c)
            matiere->setBackground(c, kFondMatiereRapport);
        matiere->setForeground(0, Qt::white);
        QFont gras = matiere->font(0);
        gras.setBold(true);
        matiere->setFont(0, gras);
        ShowTotals(matiere);
        for (const PanneauPIA::TNoeudCompetence &n : m.Competences) {
            auto *competence = new QTreeWidgetItem(matiere);
            competence->setText(0, n.Texte);
            competence->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(n.Competence)));
            if (n.Fond.isValid())
                for (int c = 0; c < TreePIA->columnCount(); ++c)
                    competence->setBackground(c, n.Fond);
            FillPeriodCells(competence);
        }
    }
}

// Recounts the subject's totals from its report card line rather than from the visible nodes, so
// it can be called again after a single edit.
void TFrmRapportCompetences::ShowTotals(QTreeWidgetItem *matiere)
{
    auto *ligne = static_cast<TBulletinEleveMatiere *>(ObjetNoeudPanneauPIA(matiere));
    int totaux[3] = {0, 0, 0};
    RapportCompetences::Totaux(ligne, totaux[0], totaux[1], totaux[2]);
    QFont gras = matiere->font(0);
    gras.setBold(true);
    for (int i = 0; i < 3; ++i) {
        const int c = kColonneTotauxRapport + i;
        matiere->setText(c, PanneauPIA::Total(totaux[i]));
        matiere->setFont(c, gras);
        matiere->setForeground(c, kCouleursTotauxRapport[i]);
        matiere->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

// Writes the period cells of a competency; null and subject nodes are ignored. In each period the
// column of the mark shows its number and the other two show "0". For p = 1 and mark 2, columns 4,
// 5 and 6 get "0", "2" and "0"; a mark outside 1 to 3 gives three zeros.
void TFrmRapportCompetences::FillPeriodCells(QTreeWidgetItem *noeud)
{
    if (!noeud || !noeud->parent())
        return;
    const auto [ligne, competence] = LigneEtCompetencePIA(noeud);
    const QList<int> marques = RapportCompetences::Marques(Bulletin(), ligne, competence);
    for (int p = 0; p < marques.size(); ++p)
        for (int n = 1; n <= 3; ++n)
            noeud->setText(n + 3 * p, marques.at(p) == n ? QString::number(n) : QStringLiteral("0"));
}

void TFrmRapportCompetences::ShowDetail(QTreeWidgetItem *noeud)
{
    AfficheDetailPanneauPIA(noeud, lblTitreMatiere, memCompetence, lblStatutCompetence);
}

void TFrmRapportCompetences::TreePIAChange()
{
    ShowDetail(TreePIA->currentItem());
}

void TFrmRapportCompetences::btnAcquisClick()
{
    ShowPupil();
}

// Handles a click in the given column. The lock state goes to CompetenceCliqueePIA, and a null
// result means there is nothing to change.
void TFrmRapportCompetences::TreePIAMouseUp(int colonne)
{
    QTreeWidgetItem *noeud = CompetenceCliqueePIA(TreePIA, btnVerouillage->isChecked(), colonne);
    if (!noeud)
        return;
    const auto [ligne, competence] = LigneEtCompetencePIA(noeud);
    PanneauPIA::TIssue issue = PanneauPIA::TIssue::Inchangee;
    try {
        // The right is passed as a callable, so Pose decides if and when to ask for it.
        issue = RapportCompetences::Pose(Bulletin(), ligne, competence, colonne, PanneauPIA::TAction::Clic,
                                         [this] { return Droit(); });
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // After an exception the outcome is still Inchangee, so nothing is redrawn.
    if (issue != PanneauPIA::TIssue::Posee)
        return;
    // The filters are not applied again here; a competency whose mark changed keeps its place in
    // the tree until the next ShowPupil.
    FillPeriodCells(noeud);
    ShowTotals(noeud->parent());
    ShowDetail(noeud);
}

// Keyboard counterpart of the click: Delete erases, Space acts on the current column. It needs the
// button checked and a competency as current node, since subjects have no parent.
void TFrmRapportCompetences::TreePIAKeyDown(int key)
{
    QTreeWidgetItem *noeud = TreePIA->currentItem();
    if (btnVerouillage->isChecked() && noeud && noeud->parent() &&
        (key == Qt::Key_Space || key == Qt::Key_Delete)) {
        const auto [ligne, competence] = LigneEtCompetencePIA(noeud);
        const PanneauPIA::TAction action =
            key == Qt::Key_Delete ? PanneauPIA::TAction::Effacer : PanneauPIA::TAction::Espace;
        PanneauPIA::TIssue issue = PanneauPIA::TIssue::Inchangee;
        try {
            issue = RapportCompetences::Pose(Bulletin(), ligne, competence, TreePIA->currentColumn(), action,
                                             [this] { return Droit(); });
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
        if (issue == PanneauPIA::TIssue::Posee) {
            FillPeriodCells(noeud);
            ShowTotals(noeud->parent());
        }
    }
    ShowDetail(TreePIA->currentItem());
}

bool TFrmRapportCompetences::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == TreePIA->viewport()) {
        const auto *souris = static_cast<QMouseEvent *>(event);
        // columnAt expects viewport coordinates, which is what an event watched on the viewport
        // carries. The release is then passed on, so the tree still handles it.
        TreePIAMouseUp(TreePIA->columnAt(souris->position().toPoint().x()));
    } else if (event->type() == QEvent::KeyPress && watched == TreePIA) {
        const int touche = static_cast<QKeyEvent *>(event)->key();
        if (touche == Qt::Key_Delete || touche == Qt::Key_Space) {
            TreePIAKeyDown(touche);
            // Consumes both keys even when no mark changed, so the view does not apply its own
            // handling, such as selecting with Space.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmRapportCompetences::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    // The cast to int lets the event type be compared with the application's message numbers.
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE: {
        auto *eleve = m->WParamAs<TEleve>();
        // Releases the former pupil's report cards only on a real change; selecting the same pupil
        // again keeps them. ShowPupil must follow, because the nodes still point into the former
        // report card.
        if (m_eleve && m_eleve != eleve)
            m_eleve->ReleaseBulletins();
        m_eleve = eleve;
        m_classe = m->LParamAs<TClasse>();
        ShowPupil();
        break;
    }
    case MSG_ANNEE_CHANGEE:
        // The pupils of the former year are gone with it.
        m_eleve = nullptr;
        m_classe = nullptr;
        m_developpees.clear();
        // The school is fetched again from the main window; without an instance the previous
        // pointer stays.
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        TreePIA->clear();
        ShowDetail(nullptr);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterRapportCompetencesCommand()
{
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("btnRapportCompetence");
    commande.Caption = QStringLiteral("Rapport de compétences");
    commande.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmRapportCompetences(parent); }, 0))
            return;
        auto *form = dynamic_cast<TFrmRapportCompetences *>(main.DockedForm());
        if (!form)
            return;
        // Set before ReplaySelection, so that a selection arriving from it finds the school that
        // FillTree and Droit use.
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(commande));
}

/*
 * Manages the parents' accounts on the Lumeval platform: creating them, deleting them, resetting
 * passwords and printing or mailing the connection letters. Rows in five grids carry raw pointers
 * to pupils, accounts or links of the loaded year, so the grids are emptied whenever that year is
 * replaced. The current tab sets m_mode, which decides the grid an action reads and the buttons
 * that are enabled. Actions gather the ticked rows, hand them to the TAccesParents object and then
 * refresh the grids. Initialise must come before FormShow, as nothing is loaded without that
 * object.
 */
#include "students/ui/Frm_Parent.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Parents.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/AccesParents.h"
#include "students/ui/Frm_ParentFratrie.h"
#include "students/ui/LettresConnexion.h"

#include <QCloseEvent>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Carried by the rows of pupils without access, and by both the pupil rows and the account rows of
// the two access trees.
constexpr int kParentRoleEleve = Qt::UserRole;
// Only account rows have it, which is how a ticked account is told from a ticked class or pupil.
constexpr int kParentRoleCompte = Qt::UserRole + 1;
// Only the rows of tvSorti have it.
constexpr int kParentRoleLien = Qt::UserRole + 2;

const QString &ParentTexteAucuneSelection()
{
    static const QString texte = QStringLiteral("Aucune information sélectionnée");
    return texte;
}

// Stores the bare address in column 0; the row does not own the object. The pointer goes through
// void, so it must be read back with the same T and the same role.
template <class T> void ParentPoseObjet(QTreeWidgetItem *item, int role, T *objet)
{
    item->setData(0, role, QVariant::fromValue(static_cast<void *>(objet)));
}

// Gives null for a null row, and also for a row that never received this role, because an unset
// QVariant converts to a null pointer. Callers use that to skip class and pupil rows.
template <class T> T *ParentObjet(const QTreeWidgetItem *item, int role)
{
    return item ? static_cast<T *>(item->data(0, role).value<void *>()) : nullptr;
}

// Created without a parent; the layout of its tab adopts it in ParentCreeOnglet. The first column
// is wider for a tree, since it holds the indented names of all levels.
QTreeWidget *ParentCreeGrille(const QString &nom, const QStringList &colonnes, bool arbre)
{
    auto *grille = new QTreeWidget;
    grille->setObjectName(nom);
    grille->setHeaderLabels(colonnes);
    grille->setRootIsDecorated(arbre);
    grille->setAlternatingRowColors(true);
    grille->setSelectionMode(QAbstractItemView::SingleSelection);
    grille->header()->setStretchLastSection(true);
    grille->header()->setSectionResizeMode(QHeaderView::Interactive);
    grille->setColumnWidth(0, arbre ? 360 : 220);
    return grille;
}

QTreeWidgetItem *ParentCreeLigne(const QStringList &textes)
{
    auto *item = new QTreeWidgetItem(textes);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Qt draws a check box only once a state has been set, so the flag alone would not show one.
    item->setCheckState(0, Qt::Unchecked);
    return item;
}

// Every row of the grid, at every depth, in display order.
QList<QTreeWidgetItem *> ParentToutesLignes(const QTreeWidget *grille)
{
    QList<QTreeWidgetItem *> lignes;
    // A parent is added before its children, recursively. The result is a separate list, so
    // callers can delete rows from the grid without disturbing their loop, provided they do not
    // touch a deleted row again.
    std::function<void(QTreeWidgetItem *)> ajoute = [&](QTreeWidgetItem *item) {
        lignes << item;
        for (int i = 0; i < item->childCount(); ++i)
            ajoute(item->child(i));
    };
    for (int i = 0; i < grille->topLevelItemCount(); ++i)
        ajoute(grille->topLevelItem(i));
    return lignes;
}

void ParentCocheTout(QTreeWidget *grille, bool coche)
{
    // Every row is set directly here, so the class-to-children handling of itemChanged would only
    // repeat the work.
    const QSignalBlocker bloque(grille);
    for (QTreeWidgetItem *item : ParentToutesLignes(grille))
        item->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

// A tab: its strip of two buttons on the left, the grid beside it.
QWidget *ParentCreeOnglet(const QString &nom, QTreeWidget *grille, QPushButton *&tous, const QString &nomTous,
                          QPushButton *&aucun, const QString &nomAucun)
{
    // The two buttons are returned through the reference parameters, so the window's members are
    // set here. Widgets start without a parent and get one when added to a layout or to the tab
    // widget.
    auto *onglet = new QWidget;
    onglet->setObjectName(nom);
    auto *ligne = new QHBoxLayout(onglet);
    auto *bande = new QWidget;
    bande->setObjectName(nom + QStringLiteral("Bande"));
    auto *colonne = new QVBoxLayout(bande);
    colonne->setContentsMargins(0, 0, 0, 0);
    tous = new QPushButton(QStringLiteral("Tous sélectionner"));
    tous->setObjectName(nomTous);
    aucun = new QPushButton(QStringLiteral("Ne rien sélectionner"));
    aucun->setObjectName(nomAucun);
    colonne->addWidget(tous);
    colonne->addWidget(aucun);
    colonne->addStretch();
    ligne->addWidget(bande);
    ligne->addWidget(grille, 1);
    return onglet;
}

// Nothing left in the window's hands must be run twice: the flag goes down
// whatever the operation ends with.
class TParentOperation
{
public:
    explicit TParentOperation(bool &occupe, std::function<void(bool)> actions)
        : m_occupe(occupe), m_actions(std::move(actions))
    {
        // The flag is raised before the actions are disabled, so a handler that runs in between
        // already finds the window busy.
        m_occupe = true;
        m_actions(false);
    }
    // Runs on every way out of the scope, early returns and exceptions included. Where a method
    // closes the scope before its message box, the window is usable again by the time the message
    // appears.
    ~TParentOperation()
    {
        m_occupe = false;
        m_actions(true);
    }
    // A copy would lower the flag and enable the buttons when it was destroyed, while the
    // operation was still running.
    TParentOperation(const TParentOperation &) = delete;
    TParentOperation &operator=(const TParentOperation &) = delete;

private:
    // A reference to the window's own m_occupe, so the window must outlive the guard; closeEvent
    // refuses to close meanwhile.
    bool &m_occupe;
    std::function<void(bool)> m_actions;
};

} // namespace

TfrmParent::TfrmParent(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmParent"));
    auto *racine = new QVBoxLayout(this);

    lblTitre = new QLabel(QStringLiteral("Connexion des parents"));
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont police = lblTitre->font();
    police.setBold(true);
    police.setPointSize(police.pointSize() + 4);
    lblTitre->setFont(police);
    racine->addWidget(lblTitre);

    // A widget rather than a bare layout, so that ActiveActions can disable the four buttons as
    // one.
    m_barre = new QWidget;
    m_barre->setObjectName(QStringLiteral("panBarre"));
    auto *barre = new QHBoxLayout(m_barre);
    barre->setContentsMargins(0, 0, 0, 0);
    btnAcces = new QPushButton(QStringLiteral("Créer un accès"));
    btnAcces->setObjectName(QStringLiteral("btnAcces"));
    btnFratrie = new QPushButton(QStringLiteral("Gestion des frateries"));
    btnFratrie->setObjectName(QStringLiteral("btnFratrie"));
    btnSupprime = new QPushButton(QStringLiteral("Supprimer un accès"));
    btnSupprime->setObjectName(QStringLiteral("btnSupprime"));
    btnMotPasse = new QPushButton(QStringLiteral("Réinitialisation du mot de passe"));
    btnMotPasse->setObjectName(QStringLiteral("btnMotPasse"));
    for (QPushButton *b : {btnAcces, btnFratrie, btnSupprime, btnMotPasse})
        barre->addWidget(b);
    barre->addStretch();
    racine->addWidget(m_barre);

    const QStringList colonnesSansAcces = {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                                           QStringLiteral("Implantation"), QStringLiteral("Nom parent"),
                                           QStringLiteral("Prénom parent")};
    const QStringList colonnesAcces = {QStringLiteral("Classe - Nom de l'élève - Nom du parent"),
                                       QStringLiteral("2e Responsable")};
    tvParent = ParentCreeGrille(QStringLiteral("tvParent"), colonnesSansAcces, false);
    tvParentAcces = ParentCreeGrille(QStringLiteral("tvParentAcces"), colonnesAcces, true);
    tvMajeur = ParentCreeGrille(QStringLiteral("tvMajeur"), colonnesAcces, true);
    tvMajeurSansAcces = ParentCreeGrille(QStringLiteral("tvMajeurSansAcces"), colonnesSansAcces, false);
    tvSorti = ParentCreeGrille(QStringLiteral("tvSorti"),
                               {QStringLiteral("Nom du parent"), QStringLiteral("Prénom du parent"),
                                QStringLiteral("nom de l'élève"), QStringLiteral("Radié / Année précédente")},
                               false);

    tabSansAcces = ParentCreeOnglet(QStringLiteral("tabSansAcces"), tvParent, btnSelectAll,
                                    QStringLiteral("btnSelectAll"), btnSelectNone, QStringLiteral("btnSelectNone"));
    tabAcces = ParentCreeOnglet(QStringLiteral("tabAcces"), tvParentAcces, btnAllCheckAcces,
                                QStringLiteral("btnAllCheckAcces"), btnAllUnCheckAcces,
                                QStringLiteral("btnAllUnCheckAcces"));
    tabMajeur = ParentCreeOnglet(QStringLiteral("tabMajeur"), tvMajeur, btnAllCheckMajeur,
                                 QStringLiteral("btnAllCheckMajeur"), btnAllUncheckMajeur,
                                 QStringLiteral("btnAllUncheckMajeur"));
    tabMajeurSansAcces = ParentCreeOnglet(QStringLiteral("tabMajeurSansAcces"), tvMajeurSansAcces,
                                          btnAllCheckMajeurAcces, QStringLiteral("btnAllCheckMajeurAcces"),
                                          btnAllUnCheckMajeurAcces, QStringLiteral("btnAllUnCheckMajeurAcces"));
    TabSorti = ParentCreeOnglet(QStringLiteral("TabSorti"), tvSorti, SpeedButton1, QStringLiteral("SpeedButton1"),
                                SpeedButton2, QStringLiteral("SpeedButton2"));

    pageParentEleve = new QTabWidget;
    pageParentEleve->setObjectName(QStringLiteral("pageParentEleve"));
    // Titles stay empty here because most of them contain counts; MetLegendes sets them below.
    pageParentEleve->addTab(tabSansAcces, QString());
    pageParentEleve->addTab(tabAcces, QString());
    pageParentEleve->addTab(tabMajeur, QString());
    pageParentEleve->addTab(tabMajeurSansAcces, QString());
    pageParentEleve->addTab(TabSorti, QStringLiteral("Élève sortis"));
    racine->addWidget(pageParentEleve, 1);
    MetLegendes();

    // Connected after the tabs are added: the first addTab changes the current tab and would
    // otherwise run pageParentEleveChange on a half-built window.
    connect(pageParentEleve, &QTabWidget::currentChanged, this, &TfrmParent::pageParentEleveChange);
    // This slot creates the accounts, whatever its name suggests.
    connect(btnAcces, &QPushButton::clicked, this, &TfrmParent::btnAppliqueSanctionClick);
    connect(btnFratrie, &QPushButton::clicked, this, &TfrmParent::btnFratrieClick);
    connect(btnSupprime, &QPushButton::clicked, this, &TfrmParent::btnSupprimeClick);
    connect(btnMotPasse, &QPushButton::clicked, this, &TfrmParent::btnMotPasseClick);
    connect(btnSelectAll, &QPushButton::clicked, this, &TfrmParent::btnSelectAllClick);
    connect(btnSelectNone, &QPushButton::clicked, this, &TfrmParent::btnSelectNoneClick);
    connect(btnAllCheckAcces, &QPushButton::clicked, this, &TfrmParent::btnAllCheckAccesClick);
    connect(btnAllUnCheckAcces, &QPushButton::clicked, this, &TfrmParent::btnAllUnCheckAccesClick);
    connect(btnAllCheckMajeur, &QPushButton::clicked, this, &TfrmParent::btnAllCheckMajeurClick);
    connect(btnAllUncheckMajeur, &QPushButton::clicked, this, &TfrmParent::btnAllUncheckMajeurClick);
    connect(btnAllCheckMajeurAcces, &QPushButton::clicked, this, &TfrmParent::btnAllCheckMajeurAccesClick);
    connect(btnAllUnCheckMajeurAcces, &QPushButton::clicked, this, &TfrmParent::btnAllUnCheckMajeurAccesClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &TfrmParent::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &TfrmParent::SpeedButton2Click);
    // Only these two grids have class rows whose tick must spread downwards; the other three are
    // flat.
    connect(tvParentAcces, &QTreeWidget::itemChanged, this, &TfrmParent::tvParentAccesCheckClick);
    connect(tvMajeur, &QTreeWidget::itemChanged, this, &TfrmParent::tvMajeurCheckClick);
}

TfrmParent::~TfrmParent() = default;

void TfrmParent::Initialise(TEcole *ecole)
{
    // The pointers of the rows belong to the year that goes.
    for (QTreeWidget *grille : {tvParent, tvParentAcces, tvMajeur, tvMajeurSansAcces, tvSorti})
        grille->clear();
    // Replaces the previous object, and with it any loaded state. Until this runs m_acces is null,
    // which the other methods test before working.
    m_acces = std::make_unique<TAccesParents>(ecole);
}

TEcole *TfrmParent::Ecole() const
{
    return m_acces ? m_acces->Ecole() : nullptr;
}

TEleve *TfrmParent::EleveDe(const QTreeWidgetItem *item)
{
    return ParentObjet<TEleve>(item, kParentRoleEleve);
}

TParent *TfrmParent::CompteDe(const QTreeWidgetItem *item)
{
    return ParentObjet<TParent>(item, kParentRoleCompte);
}

// Resets the window to its first tab and loads four of the five grids. Does nothing before
// Initialise.
void TfrmParent::FormShow()
{
    if (!m_acces)
        return;
    m_mode = ModeSansAcces;
    {
        // The tab is changed silently because the mode, the grids and the buttons are all set by
        // hand in this method.
        const QSignalBlocker bloque(pageParentEleve);
        pageParentEleve->setCurrentWidget(tabSansAcces);
    }
    m_acces->DemandeAnneePlateforme();
    RemplitSansAcces(false);
    RemplitSansAcces(true);
    RemplitArbreAcces(false);
    RemplitArbreAcces(true);
    // Left empty on purpose: RemplitSortis fills it when its tab is selected.
    tvSorti->clear();
    btnAcces->setEnabled(true);
    btnSupprime->setEnabled(false);
    MetLegendes();
}

// Drops the rows with their pointers, but keeps m_acces, so FormShow can fill the window again.
void TfrmParent::FormClose()
{
    for (QTreeWidget *grille : {tvParent, tvParentAcces, tvMajeur, tvMajeurSansAcces, tvSorti})
        grille->clear();
    // The mail choice of the print button is this window's.
    if (isVisible())
        if (TFrmMain *main = TFrmMain::Instance())
            if (main->DockedForm() == this)
                main->SetPrintButtonMode(0);
}

void TfrmParent::closeEvent(QCloseEvent *event)
{
    // While an operation runs, its guard and callbacks still refer to this window, so closing is
    // refused until the flag goes down.
    if (m_occupe) {
        event->ignore();
        return;
    }
    FormClose();
    QWidget::closeEvent(event);
}

// Fills the flat grid of adult pupils or that of the others, according to adultes. Earlier ticks
// are lost, since all rows are created anew.
void TfrmParent::RemplitSansAcces(bool adultes)
{
    QTreeWidget *grille = adultes ? tvMajeurSansAcces : tvParent;
    const QSignalBlocker bloque(grille);
    grille->clear();
    if (!m_acces)
        return;
    QList<QTreeWidgetItem *> lignes;
    for (const TLigneSansAcces &l : m_acces->SansAcces(adultes)) {
        QTreeWidgetItem *item = ParentCreeLigne({l.NomEleve, l.Classe, l.Implantation, l.NomParent, l.PrenomParent});
        ParentPoseObjet(item, kParentRoleEleve, l.Eleve);
        lignes << item;
    }
    // Inserted in one go and sorted by pupil name afterwards, which costs less than placing each
    // row separately.
    grille->addTopLevelItems(lignes);
    grille->sortItems(0, Qt::AscendingOrder);
}

// Builds three levels: class, pupil, account. Two accounts of one pupil in class 3A give one class
// row, one pupil row and two account rows, because the maps return the rows already made.
void TfrmParent::RemplitArbreAcces(bool adultes)
{
    QTreeWidget *grille = adultes ? tvMajeur : tvParentAcces;
    const QSignalBlocker bloque(grille);
    grille->clear();
    if (!m_acces)
        return;
    QMap<QString, QTreeWidgetItem *> classes;
    QMap<const TEleve *, QTreeWidgetItem *> eleves;
    for (const TLigneAcces &l : m_acces->Acces(adultes)) {
        // operator[] inserts a null pointer for an unknown class, and the reference lets the new
        // row be written straight into the map. The pupil map below works the same way.
        QTreeWidgetItem *&classe = classes[l.Classe];
        if (!classe) {
            classe = ParentCreeLigne({l.Classe});
            grille->addTopLevelItem(classe);
        }
        QTreeWidgetItem *&eleve = eleves[l.Eleve];
        if (!eleve) {
            eleve = ParentCreeLigne({l.NomEleve});
            ParentPoseObjet(eleve, kParentRoleEleve, l.Eleve);
            classe->addChild(eleve);
        }
        QTreeWidgetItem *compte =
            ParentCreeLigne({l.NomCompte, l.Responsable2 ? QStringLiteral("Oui") : QString()});
        // The pupil is stored on the account row as well, so that ComptesCoches can pair the two
        // without climbing the tree.
        ParentPoseObjet(compte, kParentRoleEleve, l.Eleve);
        ParentPoseObjet(compte, kParentRoleCompte, l.Compte);
        eleve->addChild(compte);
    }
    grille->sortItems(0, Qt::AscendingOrder);
    grille->expandAll();
}

// Rows stay in the order Sortis gives them. Each carries its link rather than an account, because
// deletion works on links for this tab.
void TfrmParent::RemplitSortis()
{
    const QSignalBlocker bloque(tvSorti);
    tvSorti->clear();
    if (!m_acces)
        return;
    QList<QTreeWidgetItem *> lignes;
    for (const TLigneSortie &l : m_acces->Sortis()) {
        QTreeWidgetItem *item = ParentCreeLigne({l.NomParent, l.PrenomParent, l.NomEleve, l.Etat});
        ParentPoseObjet(item, kParentRoleLien, l.Lien);
        lignes << item;
    }
    tvSorti->addTopLevelItems(lignes);
}

// Two counts are read from the grids themselves, so this must be called after they are filled or
// rows are removed. The count of adults with access comes from m_acces instead, as tree rows
// include classes and accounts.
void TfrmParent::MetLegendes()
{
    pageParentEleve->setTabText(pageParentEleve->indexOf(tabSansAcces),
                                QStringLiteral("Elèves dont les parents n'ont pas d'accès (%1)")
                                    .arg(tvParent->topLevelItemCount()));
    pageParentEleve->setTabText(pageParentEleve->indexOf(tabAcces), QStringLiteral("Parent avec accès"));
    pageParentEleve->setTabText(pageParentEleve->indexOf(tabMajeur),
                                QStringLiteral("Elèves majeurs dont les parents ont un accès (%1)")
                                    .arg(m_acces ? m_acces->NbMajeurs() : 0));
    pageParentEleve->setTabText(pageParentEleve->indexOf(tabMajeurSansAcces),
                                QStringLiteral("Elèves majeurs dont les parents n'ont pas d'accès (%1)")
                                    .arg(tvMajeurSansAcces->topLevelItemCount()));
    pageParentEleve->setTabText(pageParentEleve->indexOf(TabSorti), QStringLiteral("Élève sortis"));
}

void TfrmParent::ActiveActions(bool actif)
{
    // The strip and the tabs as wholes: each button keeps the state its mode
    // gave it.
    m_barre->setEnabled(actif);
    pageParentEleve->setEnabled(actif);
}

// Creation and deletion exclude each other: the two modes without access enable btnAcces, and all
// others enable btnSupprime. ModeSortis, for example, leaves only deletion available of the two.
void TfrmParent::AppliqueMode(int mode)
{
    m_mode = mode;
    const bool creation = mode == ModeSansAcces || mode == ModeMajeursSansAcces;
    btnAcces->setEnabled(creation);
    btnSupprime->setEnabled(!creation);
}

void TfrmParent::pageParentEleveChange(int index)
{
    QWidget *onglet = pageParentEleve->widget(index);
    // Handled before the platform year test below, so this list can be opened in any year.
    if (onglet == TabSorti) {
        RemplitSortis();
        AppliqueMode(ModeSortis);
        return;
    }
    if (!m_acces || !m_acces->DansAnneePlateforme())
        return;
    if (onglet == tabSansAcces)
        AppliqueMode(ModeSansAcces);
    else if (onglet == tabMajeurSansAcces)
        AppliqueMode(ModeMajeursSansAcces);
    else if (onglet == tabAcces)
        AppliqueMode(ModeAcces);
    else if (onglet == tabMajeur) {
        AppliqueMode(ModeMajeurs);
        // The tree is rebuilt on each visit to this tab, which also clears its ticks; the legend
        // is then refreshed with the count.
        RemplitArbreAcces(true);
        MetLegendes();
    }
}

// Meaningful in the two modes without access; btnAppliqueSanctionClick checks for them before
// calling it.
QTreeWidget *TfrmParent::GrilleSansAcces() const
{
    return m_mode == ModeMajeursSansAcces ? tvMajeurSansAcces : tvParent;
}

// Runs the brothers-and-sisters dialog modally. Expects m_acces to be set and the caller to hold a
// TParentOperation, as both callers do. The lists are refilled only if the dialog was accepted and
// completed while the first tab's mode was active.
void TfrmParent::OuvreFratrie()
{
    TFrmParentFratrie assistant(this);
    assistant.Initialise(m_acces->Ecole(), m_acces->Parents(), m_acces->Liens());
    if (ShowModal(assistant) == QDialog::Accepted && assistant.Termine() && m_mode == ModeSansAcces) {
        RemplitSansAcces(false);
        RemplitSansAcces(true);
        MetLegendes();
    }
}

// Creates accounts for the ticked pupils. If the sibling grouping is not finished for the year, it
// opens that dialog and stops there, so the user has to press the button again afterwards.
void TfrmParent::btnAppliqueSanctionClick()
{
    if (m_occupe || !m_acces || !m_acces->Ecole())
        return;
    if (m_mode != ModeSansAcces && m_mode != ModeMajeursSansAcces)
        return;
    if (!m_acces->Autorise(true))
        return;
    TEcole *ecole = m_acces->Ecole();
    // Brothers and sisters are grouped first, or they would get an account each.
    if (!m_acces->Liens() || !m_acces->Liens()->IsFratrieTerminee(ecole->AnneeScolaire)) {
        // The return below ends the scope, so the guard covers exactly the time the dialog is
        // open.
        const TParentOperation operation(m_occupe, [this](bool a) { ActiveActions(a); });
        OuvreFratrie();
        return;
    }
    QTreeWidget *grille = GrilleSansAcces();
    // Filled in step: the pupils go to the platform, and their rows are deleted once it has
    // accepted them.
    QList<QTreeWidgetItem *> cochees;
    QList<TEleve *> eleves;
    for (QTreeWidgetItem *item : ParentToutesLignes(grille))
        if (item->checkState(0) == Qt::Checked && EleveDe(item)) {
            cochees << item;
            eleves << EleveDe(item);
        }
    if (eleves.isEmpty()) {
        ShowWarning(ParentTexteAucuneSelection());
        return;
    }

    bool reussi = false;
    {
        // The inner block ends the guard and the progress window before any message box or
        // printing below.
        const TParentOperation operation(m_occupe, [this](bool a) { ActiveActions(a); });
        TFrmInProgress progression(this);
        progression.SetTitle(QStringLiteral("Création des connexions pour les parents"),
                             QStringLiteral("Création des connexions en cours..."));
        progression.show();
        bool visible = true;
        // Called back for each step; answering false asks for a stop. Ranks start at 0, so with a
        // total of 5 the progress runs from 0 to 4, and rank 4 hides the window. Once hidden, a
        // further call answers false.
        reussi = m_acces->CreeAcces(eleves, [&](const TEleve *eleve, const TParent *compte, int rang, int total) {
            if (!visible)
                return false;
            // Either pointer may be null, in which case only the label is shown.
            progression.SetTexts(QStringLiteral("Elève: ") + (eleve ? eleve->NOM + QLatin1Char(' ') + eleve->PRENOM
                                                                     : QString()),
                                 QStringLiteral("Parent: ") + (compte ? compte->NOM + QLatin1Char(' ') + compte->PRENOM
                                                                      : QString()));
            progression.SetProgress(rang, total - 1);
            if (progression.Cancelled() || rang >= total - 1) {
                visible = false;
                progression.hide();
            }
            return !progression.Cancelled();
        });
        progression.hide();
        if (reussi) {
            {
                // Deleting a tree item also takes it out of its grid. These rows have no children,
                // so none is deleted twice.
                const QSignalBlocker bloque(grille);
                qDeleteAll(cochees);
            }
            RemplitArbreAcces(false);
            RemplitArbreAcces(true);
            MetLegendes();
        }
    }
    if (!reussi) {
        ShowWarning(QStringLiteral("La plateforme Lumeval n'a pas accepté les nouveaux accès : ils n'ont pas été "
                                   "activés. Veuillez réessayer plus tard."));
        return;
    }
    // Letters are offered only after a successful creation that left some to print.
    if (!m_acces->Lettres().isEmpty() &&
        AskConfirmation(QStringLiteral("Voulez-vous imprimer le document pour les parents ?")))
        ImprimeLettres(m_acces->Lettres());
}

// Both parameters must be set for the new letters; with only one of them, or neither, the older
// printing gets a list of names and accounts.
void TfrmParent::ImprimeLettres(const QList<TParent *> &comptes)
{
    TEcole *ecole = Ecole();
    if (!ecole)
        return;
    if (GlobalParams.PRJ_MAIL2 && GlobalParams.PRJ_DOCUSE) {
        PrintNewConnectionLetters(this, *ecole, comptes);
        return;
    }
    QList<QPair<QString, TBaseObject *>> liste;
    for (TParent *compte : comptes)
        liste << qMakePair(compte->NOM, static_cast<TBaseObject *>(compte));
    PrintConnectionLetters(this, *ecole, liste, 0);
}

// Only account rows count, as CompteDe is null for the others. An account ticked under two pupils
// gives two pairs, so callers that need each account once filter the list themselves.
QList<QPair<TEleve *, TParent *>> TfrmParent::ComptesCoches() const
{
    QList<QPair<TEleve *, TParent *>> lignes;
    const QTreeWidget *grille = m_mode == ModeMajeurs ? tvMajeur : tvParentAcces;
    for (QTreeWidgetItem *item : ParentToutesLignes(grille))
        if (item->checkState(0) == Qt::Checked && CompteDe(item))
            lignes << qMakePair(EleveDe(item), CompteDe(item));
    return lignes;
}

// Deletes ticked accounts, or ticked links on the tab of departed pupils. Grid rows are removed
// only when the platform has accepted, so a refusal leaves the trees and their ticks in place.
void TfrmParent::btnSupprimeClick()
{
    if (m_occupe || !m_acces || !m_acces->Ecole())
        return;
    if (m_mode == ModeSansAcces || m_mode == ModeMajeursSansAcces)
        return;
    if (!m_acces->Autorise(false))
        return;

    // Departed pupils have their own path: it passes links instead of pupil and account pairs, and
    // reloads the whole list afterwards.
    if (m_mode == ModeSortis) {
        QList<TParentEleve *> liens;
        for (QTreeWidgetItem *item : ParentToutesLignes(tvSorti))
            if (item->checkState(0) == Qt::Checked)
                if (auto *lien = ParentObjet<TParentEleve>(item, kParentRoleLien))
                    liens << lien;
        if (liens.isEmpty()) {
            ShowWarning(ParentTexteAucuneSelection());
            return;
        }
        const TParentOperation operation(m_occupe, [this](bool a) { ActiveActions(a); });
        m_acces->SupprimeAccesSortis(liens);
        RemplitSortis();
        return;
    }

    // Any mode other than ModeMajeurs means ModeAcces here, the remaining ones having returned
    // above.
    QTreeWidget *grille = m_mode == ModeMajeurs ? tvMajeur : tvParentAcces;
    QList<QTreeWidgetItem *> cochees;
    QList<QPair<TEleve *, TParent *>> lignes;
    const QList<QTreeWidgetItem *> toutes = ParentToutesLignes(grille);
    // From the last row up.
    for (auto it = toutes.crbegin(); it != toutes.crend(); ++it)
        if ((*it)->checkState(0) == Qt::Checked && CompteDe(*it)) {
            cochees << *it;
            lignes << qMakePair(EleveDe(*it), CompteDe(*it));
        }
    if (lignes.isEmpty()) {
        ShowWarning(ParentTexteAucuneSelection());
        return;
    }
    bool reussi = false;
    {
        const TParentOperation operation(m_occupe, [this](bool a) { ActiveActions(a); });
        reussi = m_acces->SupprimeAcces(lignes);
        if (reussi) {
            const QSignalBlocker bloque(grille);
            // Account rows are the leaves of the tree, so deleting the list cannot free a row
            // twice.
            qDeleteAll(cochees);
            // Pupils left without accounts, then classes without pupils.
            for (int depth = 1; depth >= 0; --depth) {
                // Listed again for each depth: the pass over classes must not meet pupil rows
                // deleted by the pass before. Going from depth 1 to 0 matters as well, since a
                // class becomes empty only once its pupils are gone.
                const QList<QTreeWidgetItem *> restantes = ParentToutesLignes(grille);
                for (QTreeWidgetItem *item : restantes) {
                    // Counts the ancestors: 0 for a class, 1 for a pupil, 2 for an account.
                    int niveau = 0;
                    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
                        ++niveau;
                    if (niveau == depth && item->childCount() == 0)
                        delete item;
                }
            }
            // A pupil whose accounts are gone may now belong among those without access, so both
            // of those grids are read again.
            RemplitSansAcces(false);
            RemplitSansAcces(true);
        }
        // The deletion only edited the adult tree; the other access tree is rebuilt to follow.
        if (m_mode == ModeMajeurs)
            RemplitArbreAcces(false);
        MetLegendes();
    }
    if (!reussi)
        ShowWarning(QStringLiteral("La plateforme Lumeval n'a pas accepté la suppression : les accès sont restés "
                                   "tels qu'ils étaient. Veuillez réessayer plus tard."));
}

void TfrmParent::btnMotPasseClick()
{
    if (m_occupe || !m_acces)
        return;
    if (!AskConfirmation(QStringLiteral("Êtes-vous sûr de réinitialiser le mot de passe ?")))
        return;
    // An account ticked under two pupils is kept once, so its password is reset a single time. In
    // the modes without account rows the list stays empty and the warning below appears.
    QList<TParent *> comptes;
    if (m_mode == ModeAcces || m_mode == ModeMajeurs)
        for (const auto &ligne : ComptesCoches())
            if (!comptes.contains(ligne.second))
                comptes << ligne.second;
    if (comptes.isEmpty()) {
        ShowWarning(QStringLiteral("Veuilllez sélectionner un responsable."));
        return;
    }
    bool reussi = false;
    {
        // Scoped to the platform call alone, so that the outcome is announced with the window
        // enabled again.
        const TParentOperation operation(m_occupe, [this](bool a) { ActiveActions(a); });
        reussi = m_acces->ReinitialiseMotsDePasse(comptes);
    }
    if (reussi)
        ShowInfo(QStringLiteral("Réinitialisation du mot de passe terminé"));
    else
        ShowWarning(QStringLiteral("La plateforme Lumeval n'a pas accepté la réinitialisation de tous les mots de "
                                   "passe. Veuillez réessayer plus tard."));
}

void TfrmParent::btnFratrieClick()
{
    if (m_occupe || !m_acces || !m_acces->Ecole())
        return;
    if (!m_acces->Autorise(false))
        return;
    // Held until the method returns, which keeps the buttons disabled while the dialog is open.
    const TParentOperation operation(m_occupe, [this](bool a) { ActiveActions(a); });
    OuvreFratrie();
}

void TfrmParent::btnSelectAllClick()
{
    ParentCocheTout(tvParent, true);
}

void TfrmParent::btnSelectNoneClick()
{
    ParentCocheTout(tvParent, false);
}

void TfrmParent::btnAllCheckAccesClick()
{
    ParentCocheTout(tvParentAcces, true);
}

void TfrmParent::btnAllUnCheckAccesClick()
{
    ParentCocheTout(tvParentAcces, false);
}

void TfrmParent::btnAllCheckMajeurClick()
{
    ParentCocheTout(tvMajeur, true);
}

void TfrmParent::btnAllUncheckMajeurClick()
{
    ParentCocheTout(tvMajeur, false);
}

void TfrmParent::btnAllCheckMajeurAccesClick()
{
    ParentCocheTout(tvMajeurSansAcces, true);
}

void TfrmParent::btnAllUnCheckMajeurAccesClick()
{
    ParentCocheTout(tvMajeurSansAcces, false);
}

// The "Tous sélectionner" button of the departed pupils' tab; SpeedButton2 is its opposite.
void TfrmParent::SpeedButton1Click()
{
    ParentCocheTout(tvSorti, true);
}

void TfrmParent::SpeedButton2Click()
{
    ParentCocheTout(tvSorti, false);
}

namespace {

// A class row gives its check state to every row under it.
void ParentPropageClasse(QTreeWidget *grille, QTreeWidgetItem *item, int column)
{
    // itemChanged reports any column and any row. Only column 0 of a top-level row matters, so
    // ticking a pupil or an account leaves the other rows alone.
    if (!item || column != 0 || item->parent())
        return;
    // The setCheckState calls below would otherwise emit itemChanged again for each row they
    // touch.
    const QSignalBlocker bloque(grille);
    const Qt::CheckState etat = item->checkState(0);
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *eleve = item->child(i);
        eleve->setCheckState(0, etat);
        for (int j = 0; j < eleve->childCount(); ++j)
            eleve->child(j)->setCheckState(0, etat);
    }
}

} // namespace

void TfrmParent::tvParentAccesCheckClick(QTreeWidgetItem *item, int column)
{
    ParentPropageClasse(tvParentAcces, item, column);
}

void TfrmParent::tvMajeurCheckClick(QTreeWidgetItem *item, int column)
{
    ParentPropageClasse(tvMajeur, item, column);
}

// Sends or prints the letters of the ticked accounts; only the two tabs with access can supply
// any.
void TfrmParent::Imprime(bool parCourriel)
{
    if (!m_acces || !Ecole() || m_occupe)
        return;
    if (m_mode != ModeAcces && m_mode != ModeMajeurs) {
        ShowInfo(QStringLiteral("Veuillez sélectionner les parents dans l'onglet « Parent avec accès » ou "
                                "« Elèves majeurs dont les parents ont un accès »."));
        return;
    }
    // Each account appears once here, while eleveDeLigne keeps every ticked pair. One account
    // ticked under two pupils gives one entry and two pairs, so the mail step still knows both
    // pupils.
    QList<TParent *> comptes;
    QList<QPair<TParent *, TEleve *>> eleveDeLigne;
    for (const auto &ligne : ComptesCoches()) {
        if (!comptes.contains(ligne.second))
            comptes << ligne.second;
        eleveDeLigne << qMakePair(ligne.second, ligne.first);
    }
    if (comptes.isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez cocher un ou plusieurs parents possédant un accès"));
        return;
    }
    if (parCourriel)
        MailConnectionLetters(this, *Ecole(), comptes, eleveDeLigne);
    else
        ImprimeLettres(comptes);
}

void TfrmParent::customEvent(QEvent *event)
{
    // Other custom events give null here and go to the base class.
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_IMPRESSION:
    case MSG_COURRIEL:
        // A hidden window made for its letters does not answer the print button.
        if (isVisible())
            Imprime(message->Message() == MSG_COURRIEL);
        break;
    case MSG_ANNEE_CHANGEE: {
        TFrmMain *main = TFrmMain::Instance();
        if (!m_acces || !main)
            break;
        // The rows point into the year that goes.
        for (QTreeWidget *grille : {tvParent, tvParentAcces, tvMajeur, tvMajeurSansAcces, tvSorti})
            grille->clear();
        // Must follow the emptying of the grids above, and precede the refills, which read the new
        // year through m_acces.
        m_acces->SetEcole(main->Ecole());
        // Outside the platform's year the grids stay empty, and only the legends are brought up to
        // date.
        if (!m_acces->DansAnneePlateforme()) {
            MetLegendes();
            break;
        }
        RemplitSansAcces(false);
        RemplitSansAcces(true);
        RemplitArbreAcces(false);
        RemplitArbreAcces(true);
        // The current tab does not change, so no signal comes from the tab widget. Its content or
        // mode is therefore refreshed by hand.
        if (pageParentEleve->currentWidget() == TabSorti)
            RemplitSortis();
        else
            pageParentEleveChange(pageParentEleve->currentIndex());
        MetLegendes();
        break;
    }
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterParentCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Lumeval")));
    command.ObjectName = QStringLiteral("btnParent");
    command.Caption = QStringLiteral("Connexion des parents");
    command.Action = [](TFrmMain &main) {
        // Created only to test the platform before a window is opened; a null pointer means it is
        // not configured on this workstation.
        std::unique_ptr<TSynchronisationPlateforme> synchro = CreeSynchronisationPlateforme();
        if (!synchro) {
            ShowWarning(QStringLiteral("La synchronisation avec la plateforme Lumeval n'est pas configurée sur ce "
                                       "poste : les accès des parents ne peuvent pas être gérés."));
            return;
        }
        synchro->InitParam(main.Ecole(), 1);
        QString message;
        const int etat = synchro->VerifiePlateforme(message);
        // Either sign is enough to refuse: a message, or a state other than 0. Without a message,
        // a general text is shown.
        if (!message.isEmpty() || etat != 0) {
            ShowWarning(message.isEmpty()
                            ? QStringLiteral("La plateforme Lumeval ne peut pas être utilisée pour le moment.")
                            : message);
            return;
        }
        // The test object is released before the window is built, not at the end of the action.
        synchro.reset();
        if (!main.DockModuleForm([](QWidget *parent) { return new TfrmParent(parent); }, 0))
            return;
        auto *form = qobject_cast<TfrmParent *>(main.DockedForm());
        if (!form)
            return;
        // FormShow returns at once without the object that Initialise creates, so this order is
        // needed.
        form->Initialise(main.Ecole());
        form->FormShow();
        form->show();
        // FormClose puts the print button back to 0 when this window is the docked one.
        main.SetPrintButtonMode(GlobalParams.PRJ_MAIL2 ? 3 : 0);
    };
    RegisterModuleCommand(std::move(command));
}

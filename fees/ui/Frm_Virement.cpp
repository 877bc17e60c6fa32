/*
 * Lets the user read a bank file, save its movements, and browse, hide, move or attribute them.
 * One window serves fees, meals and childcare, told apart by the module number given to Init,
 * which must run before the window is shown. OuvreFichier turns the file into import rows,
 * Memorise hands the new lines to the year's collection and books them, and LoadHistory rebuilds a
 * tree whose months fill on expansion. Tree rows hold raw pointers into the line collections, so
 * rows and their map are emptied before a collection is replaced. Attribution itself is done by
 * handlers registered from outside.
 */
#include "fees/ui/Frm_Virement.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/PopupButton97.h"
#include "fees/Class_Extraits.h"
#include "fees/MouvementsImport.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kRefusDroits = QStringLiteral("Vous n'êtes pas autorisé à faire cette action.");
const QString kRefusSelection = QStringLiteral("Veuillez sélectionner un mouvement.");

// The handlers live in function-local statics, built on first use, so they can be registered
// whatever the initialisation order. They are shared by every window of this class. An unset
// handler is empty, and the callers test for that before calling it.
TFrmVirement::TActionVirement &VirAttribution()
{
    static TFrmVirement::TActionVirement a;
    return a;
}
TFrmVirement::TActionVirement &VirReattribution()
{
    static TFrmVirement::TActionVirement a;
    return a;
}
TFrmVirement::TRecherchePayeur &VirRecherche()
{
    static TFrmVirement::TRecherchePayeur r;
    return r;
}

// kRoleEtat keeps a row's state on column 0, where SelectedState reads it back. kRoleTri keeps the
// numeric sort value of the date and amount columns, whose displayed text would sort wrongly:
// "02/01/2024" comes before "15/12/2023" as text.
constexpr int kRoleEtat = Qt::UserRole + 1;
constexpr int kRoleTri = Qt::UserRole + 2;
constexpr int kLargeurRacinesHistorique = 220; // pixels

// Draws a coloured disc on a transparent 12 by 12 pixmap, leaving a one-pixel margin for the
// smoothed edge. A state without a colour of its own gives a null icon, so the row shows no disc
// at all.
QIcon VirIconeEtat(TEtatMouvement etat)
{
    QColor c;
    switch (etat) {
    case TEtatMouvement::Comptabilise:
        c = QColor(0x2e, 0x9d, 0x45);
        break;
    case TEtatMouvement::Inconnu:
        c = QColor(0xd9, 0x3b, 0x2b);
        break;
    case TEtatMouvement::Ignore:
        c = QColor(0x9a, 0x9a, 0x9a);
        break;
    case TEtatMouvement::AnneeAnterieure:
        c = QColor(0xe8, 0x9b, 0x18);
        break;
    case TEtatMouvement::AnneeSuivante:
        c = QColor(0x2f, 0x6f, 0xd0);
        break;
    default:
        return {};
    }
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(c);
    painter.setPen(c.darker());
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

// The discs come from VirIconeEtat, so the legend and the rows cannot drift apart in colour. A
// state added to the loop also needs its own case in the switch, or it would get the text of the
// previous year's movements.
QWidget *VirLegende(QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(new QLabel(QStringLiteral("Légende : "), w));
    for (TEtatMouvement e : {TEtatMouvement::Comptabilise, TEtatMouvement::Inconnu, TEtatMouvement::Ignore,
                             TEtatMouvement::AnneeAnterieure}) {
        auto *icone = new QLabel(w);
        icone->setPixmap(VirIconeEtat(e).pixmap(12, 12));
        l->addWidget(icone);
        QString texte;
        switch (e) {
        case TEtatMouvement::Comptabilise:
            texte = QStringLiteral("Mouvement comptabilisé");
            break;
        case TEtatMouvement::Inconnu:
            texte = QStringLiteral("Mouvement inconnu");
            break;
        case TEtatMouvement::Ignore:
            texte = QStringLiteral("Mouvement caché");
            break;
        default:
            texte = QStringLiteral("Mouvement attribué à l'année antérieure");
            break;
        }
        l->addWidget(new QLabel(texte, w));
    }
    l->addStretch();
    return w;
}

// Every shown column as wide as its title and its cells: a title is never
// cut ("Nom du donneur d'ordre"); the first column of the history keeps its
// room for the months' roots.
void VirAjusteColonnes(QTreeWidget *liste, int largeurPremiere = 0)
{
    for (int c = 0; c < liste->columnCount(); ++c)
        if (!liste->isColumnHidden(c))
            liste->resizeColumnToContents(c);
    if (liste->columnWidth(0) < largeurPremiere)
        liste->setColumnWidth(0, largeurPremiere);
}

// Dates and amounts sort by value, the rest as text without case.
class TItemVirement : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Reads the column being sorted from the tree itself; an item outside a tree compares on
    // column 0. Month roots carry no sort value, so on columns 1 and 2 they fall through to the
    // text comparison, where their empty cells count as equal.
    bool operator<(const QTreeWidgetItem &other) const override
    {
        const int col = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (col == 1 || col == 2) {
            const QVariant a = data(col, kRoleTri), b = other.data(col, kRoleTri);
            if (a.isValid() && b.isValid())
                return a.toDouble() < b.toDouble();
        }
        return text(col).compare(other.text(col), Qt::CaseInsensitive) < 0;
    }
};

// Fills the five columns that the import list and the history share, so both must keep the same
// order for columns 0 to 4. A zero date leaves its cell blank, but the sort value is stored all
// the same, so the row is still compared as a number with the dated ones.
void VirCellules(QTreeWidgetItem *item, const TExtrait &l)
{
    item->setText(0, l.DONNEUR_ORDRE);
    item->setText(1, l.DATE_VIREMENT.IsZero()
                         ? QString()
                         : l.DATE_VIREMENT.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
    item->setData(1, kRoleTri, l.DATE_VIREMENT.Value());
    item->setText(2, FormatMontant00(l.MONTANT));
    item->setData(2, kRoleTri, l.MONTANT.ToDouble());
    item->setText(3, l.COMMUNICATION);
    item->setText(4, l.NUM_CPT_DONNEUR);
}

} // namespace

void TFrmVirement::SetAttribution(TActionVirement action)
{
    VirAttribution() = std::move(action);
}

void TFrmVirement::SetReattribution(TActionVirement action)
{
    VirReattribution() = std::move(action);
}

void TFrmVirement::SetRecherchePayeur(TRecherchePayeur recherche)
{
    VirRecherche() = std::move(recherche);
}

TFrmVirement::TFrmVirement(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmVirement"));
    setWindowTitle(QStringLiteral("Gestion bancaire"));
    auto *racine = new QVBoxLayout(this);
    pcPrincipal = new QTabWidget(this);
    racine->addWidget(pcPrincipal);

    // Import tab.
    auto *tabImport = new QWidget(pcPrincipal);
    auto *li = new QVBoxLayout(tabImport);
    auto *boutons = new QHBoxLayout;
    btnOuvrirFichier = new QPushButton(QStringLiteral("Ouvrir votre fichier de mouvements"), tabImport);
    btnOuvrirFichier->setObjectName(QStringLiteral("btnOuvrirFichier"));
    btnEtape2 = new QPushButton(QStringLiteral("Mémoriser les mouvements"), tabImport);
    btnEtape2->setObjectName(QStringLiteral("btnEtape2"));
    // Stays disabled until OuvreFichier has produced at least one row; ChargeLignesAnnee disables
    // it again whenever the lines are reloaded.
    btnEtape2->setEnabled(false);
    boutons->addWidget(btnOuvrirFichier);
    boutons->addWidget(btnEtape2);
    boutons->addStretch();
    li->addLayout(boutons);
    mmStatus = new QPlainTextEdit(tabImport);
    mmStatus->setReadOnly(true);
    mmStatus->setMaximumHeight(90);
    li->addWidget(mmStatus);
    panProgression = new QWidget(tabImport);
    auto *lp = new QHBoxLayout(panProgression);
    lp->addWidget(new QLabel(QStringLiteral("Traitement des mouvements :"), panProgression));
    lp->addWidget(new QLabel(QStringLiteral("Progression :"), panProgression));
    pbProgression = new QProgressBar(panProgression);
    lp->addWidget(pbProgression);
    panProgression->hide();
    li->addWidget(panProgression);
    lvImport = new QTreeWidget(tabImport);
    lvImport->setObjectName(QStringLiteral("lvImport"));
    lvImport->setRootIsDecorated(false);
    lvImport->setHeaderLabels({QStringLiteral("Nom du donneur d'ordre"), QStringLiteral("Date du virement"),
                               QStringLiteral("Montant"), QStringLiteral("Communication"),
                               QStringLiteral("N° de compte"), QStringLiteral("Nom de l'élève"),
                               QStringLiteral("Classe"), QString(), QStringLiteral("Numéro compte")});
    // Columns 7 and 8 hold the transaction reference and the account number of the movement:
    // AfficheLignesImport fills them, but the user does not see them.
    lvImport->setColumnHidden(7, true);
    lvImport->setColumnHidden(8, true);
    VirAjusteColonnes(lvImport);
    li->addWidget(lvImport, 1);
    li->addWidget(VirLegende(tabImport));
    pcPrincipal->addTab(tabImport, QStringLiteral("Importation des mouvements"));

    // History tab.
    auto *tabHisto = new QWidget(pcPrincipal);
    auto *lh = new QHBoxLayout(tabHisto);
    auto *gauche = new QVBoxLayout;
    gbRecapitulatif = new QGroupBox(QStringLiteral("Récapitulatif"), tabHisto);
    auto *lr = new QVBoxLayout(gbRecapitulatif);
    lblComptabilises = new QLabel(gbRecapitulatif);
    lblInconnus = new QLabel(gbRecapitulatif);
    lblTotal = new QLabel(gbRecapitulatif);
    for (QLabel *l : {lblComptabilises, lblInconnus, lblTotal})
        lr->addWidget(l);
    gauche->addWidget(gbRecapitulatif);
    auto *bh = new QHBoxLayout;
    btnRefresh = new QPushButton(QStringLiteral("Actualiser la liste"), tabHisto);
    btnAttribuer = new QPushButton(QStringLiteral("Attribuer un mouvement"), tabHisto);
    btnReattribuer = new QPushButton(QStringLiteral("Réattribuer le mouvement"), tabHisto);
    btnReattribuer->setEnabled(false);
    PopupButton975 = new TPopupButton97(tabHisto);
    PopupButton975->setText(QStringLiteral("Action"));
    for (QWidget *b : {static_cast<QWidget *>(btnRefresh), static_cast<QWidget *>(btnAttribuer),
                       static_cast<QWidget *>(btnReattribuer), static_cast<QWidget *>(PopupButton975)})
        bh->addWidget(b);
    bh->addStretch();
    gauche->addLayout(bh);
    tvHistorique = new QTreeWidget(tabHisto);
    tvHistorique->setObjectName(QStringLiteral("tvHistorique"));
    tvHistorique->setHeaderLabels(
        {QStringLiteral("Nom du donneur d'ordre"), QStringLiteral("Date du virement"),
         QStringLiteral("Montant"), QStringLiteral("Communication"), QStringLiteral("N° de compte"),
         QStringLiteral("Elève / membre personnel"), QStringLiteral("Classe"), QStringLiteral("Module"),
         QStringLiteral("Mois"), QStringLiteral("idEleve"), QStringLiteral("idPersonnel")});
    // The hidden columns carry data for the code: 8 holds the group number of a root, 9 the
    // pupil's identifier and 10 the staff member's. ExpandHistoryNode and the Selected... methods
    // read them back as text, so moving a column means changing those indexes too.
    for (int c : {8, 9, 10})
        tvHistorique->setColumnHidden(c, true);
    tvHistorique->setContextMenuPolicy(Qt::CustomContextMenu);
    gauche->addWidget(tvHistorique, 1);
    gauche->addWidget(VirLegende(tabHisto));
    lh->addLayout(gauche, 1);
    panDroite = new QWidget(tabHisto);
    // Collapsed width of the search panel. SelectionHistorique widens it to 250 pixels for an
    // unknown movement and brings it back to 18 for the rest.
    panDroite->setFixedWidth(18);
    auto *ld = new QVBoxLayout(panDroite);
    ld->setContentsMargins(0, 0, 0, 0);
    mmRecherche = new QPlainTextEdit(panDroite);
    mmRecherche->setReadOnly(true);
    mmRecherche->hide();
    ld->addWidget(mmRecherche);
    lh->addWidget(panDroite);
    pcPrincipal->addTab(tabHisto, QStringLiteral("Historique des mouvements"));

    pmHistorique = new QMenu(this);
    Cacherlemouvement1 = pmHistorique->addAction(QStringLiteral("Cacher le mouvement sélectionné"));
    Afficherlemouvement1 = pmHistorique->addAction(QStringLiteral("Montrer le mouvement sélectionné"));
    Transfererverslanneprcdente1 =
        pmHistorique->addAction(QStringLiteral("Transférer vers l'année précédente"));
    Transfrerverslannesuivante1 = pmHistorique->addAction(QStringLiteral("Transférer vers l'année suivante"));
    Leparent1 = pmHistorique->addAction(QStringLiteral("Réattribuer le mouvement"));
    PopupButton975->SetPopupMenu(pmHistorique);

    connect(btnOuvrirFichier, &QPushButton::clicked, this, [this] {
        const QString chemin =
            QFileDialog::getOpenFileName(this, QStringLiteral("Ouvrir votre fichier de mouvements"));
        // Lets the closed file dialog be erased from the screen before the reading, which blocks
        // the event loop until it ends.
        QApplication::processEvents();
        if (!chemin.isEmpty())
            OuvreFichier(chemin);
    });
    connect(btnEtape2, &QPushButton::clicked, this, [this] { Memorise(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { LoadHistory(); });
    connect(btnAttribuer, &QPushButton::clicked, this, [this] { Attribue(true); });
    connect(btnReattribuer, &QPushButton::clicked, this, [this] { Reattribue(); });
    connect(PopupButton975, &QToolButton::clicked, this, [this] {
        pmHistorique->popup(PopupButton975->mapToGlobal(QPoint(80, PopupButton975->height() + 30)));
    });
    connect(PopupButton975, &TPopupButton97::RightPressed, this, [this] {
        pmHistorique->popup(PopupButton975->mapToGlobal(QPoint(80, PopupButton975->height() + 30)));
    });
    // The position arrives in viewport coordinates, so it is mapped through the viewport and not
    // through the tree, whose origin also includes the header.
    connect(tvHistorique, &QTreeWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { pmHistorique->popup(tvHistorique->viewport()->mapToGlobal(p)); });
    connect(Cacherlemouvement1, &QAction::triggered, this, [this] { CacheMouvement(); });
    connect(Afficherlemouvement1, &QAction::triggered, this, [this] { MontreMouvement(); });
    connect(Transfererverslanneprcdente1, &QAction::triggered, this, [this] { TransfereMouvement(false); });
    connect(Transfrerverslannesuivante1, &QAction::triggered, this, [this] { TransfereMouvement(true); });
    connect(Leparent1, &QAction::triggered, this, [this] { Reattribue(); });
    connect(tvHistorique, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *i) { ExpandHistoryNode(i); });
    connect(tvHistorique, &QTreeWidget::itemSelectionChanged, this, [this] { SelectionHistorique(); });
    // A double click passes false, so that one on a month root, which also opens or closes it,
    // brings up no "select a movement" warning.
    connect(tvHistorique, &QTreeWidget::itemDoubleClicked, this, [this] { Attribue(false); });
    tvHistorique->header()->setSortIndicatorShown(true);
    VirAjusteColonnes(tvHistorique, kLargeurRacinesHistorique);
    // Sorting happens only on a header click; automatic sorting is not switched on. Rows added
    // later by expanding a month therefore keep the order in which they were loaded until the next
    // click.
    connect(tvHistorique->header(), &QHeaderView::sectionClicked, this, [this](int col) {
        const Qt::SortOrder ordre = tvHistorique->header()->sortIndicatorOrder();
        tvHistorique->sortItems(col, ordre);
    });
}

// Defined here, where the types held by the smart pointers are complete, as their deletion
// requires.
TFrmVirement::~TFrmVirement() = default;

// Sets the school year and module the window works on: 2 is meals, 3 is childcare, and 1 is fees.
// If the window is already visible, no show event will follow, so the reload is started here;
// otherwise showEvent does it.
void TFrmVirement::Init(TEcole *ecole, int module)
{
    m_ecole = ecole;
    m_module = module;
    CreeAnnees();
    m_suivante.reset();
    // Y + 1 is kept only once its calendar year has begun.
    if (m_ecole && Clock::Today().ToDate() >= QDate(m_ecole->AnneeScolaire + 1, 1, 1))
        m_suivante = std::make_unique<TEcole>(QStringLiteral("0"), m_ecole->AnneeScolaire + 1, QString(),
                                              false, TDateTime(), std::nullopt, false);
    if (isVisible())
        FormShow();
}

void TFrmVirement::CreeAnnees()
{
    m_precedente.reset();
    if (m_ecole)
        m_precedente = std::make_unique<TEcole>(QStringLiteral("0"), m_ecole->AnneeScolaire - 1, QString(),
                                                false, TDateTime(), std::nullopt, true);
}

// Empties everything that points to lines before the lines themselves. The map goes first, so that
// a selection signal sent while the tree is being cleared finds no row in it and SelectedLine
// returns null. The line collection goes last, since both lists refer to it.
void TFrmVirement::LibereListes()
{
    m_lignesHistorique.clear();
    tvHistorique->clear();
    lvImport->clear();
    m_lignes.clear();
    m_nouvelles.clear();
    m_lignesPrecedentes.reset();
    m_liens.reset();
    m_liensPrecedents.reset();
    m_extraits.reset();
}

void TFrmVirement::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show event comes from the window system, for instance when a minimised window
    // is restored. Reloading then would throw away an import that has been read but not yet saved.
    if (!event->spontaneous())
        FormShow();
}

void TFrmVirement::closeEvent(QCloseEvent *event)
{
    LibereListes();
    m_precedente.reset();
    if (m_ecole)
        m_ecole->ReleasePaiementsFrais();
    QWidget::closeEvent(event);
}

// Handles the change of school year announced by the main window; other events go to the base
// class. The lists are released while the old year is still the current one, then the new year is
// fetched, the previous one rebuilt from it, and everything loaded again.
void TFrmVirement::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m || static_cast<int>(event->type()) != MSG_ANNEE_CHANGEE)
        return QWidget::customEvent(event);
    auto *main = qobject_cast<TFrmMain *>(window());
    LibereListes();
    if (main)
        m_ecole = main->Ecole();
    CreeAnnees();
    FormShow();
}

// Brings the window to its starting state: import tab in front, lines reloaded, history rebuilt.
// ChargeLignesAnnee must come before LoadHistory, which returns at once when there is no line
// collection. Without a school year nothing happens.
void TFrmVirement::FormShow()
{
    if (!m_ecole)
        return;
    pcPrincipal->setCurrentIndex(0);
    ChargeLignesAnnee();
    for (QLabel *l : {lblComptabilises, lblInconnus, lblTotal})
        l->setText(QStringLiteral("Calcul en cours"));
    tvHistorique->clear();
    m_lignesHistorique.clear();
    // This waiting row is never put into the map, so selecting it counts as no selection.
    // LoadHistory clears it with the rest of the tree.
    new QTreeWidgetItem(tvHistorique, {QStringLiteral("Chargement en cours")});
    LoadHistory();
}

// Drops all rows and pending imports, then reads the year's lines again. When FLG_LIMITA is set,
// only the lines of the current user's account are loaded. Replacing m_extraits destroys the old
// lines, so this must stay after the clearing of both lists and the map.
void TFrmVirement::ChargeLignesAnnee()
{
    // Rows of the import list point into the lines: they go with them.
    lvImport->clear();
    m_lignes.clear();
    m_nouvelles.clear();
    m_lignesHistorique.clear();
    tvHistorique->clear();
    btnEtape2->setEnabled(false);
    if (GlobalParams.FLG_LIMITA)
        m_extraits = std::make_unique<TExtraitsByNumCompte>(m_ecole->AnneeScolaire, CurrentUser.NumCompte);
    else
        m_extraits = std::make_unique<TExtraits>(m_ecole->AnneeScolaire);
    m_extraits->SetCompteDroit(m_module == 2   ? TCompteDroit::Repas
                               : m_module == 3 ? TCompteDroit::Garderie
                                               : TCompteDroit::Frais);
}

// Reads a bank file into the import list without saving anything. It needs both the finance and
// the modification right, and a school year not earlier than GlobalParams.ANNEE. The return value
// is false for a refusal and true once the file is accepted, even if it gives no row, in which
// case the save button stays disabled.
bool TFrmVirement::OuvreFichier(const QString &chemin)
{
    if (!CurrentUser.DroitFinance || !CurrentUser.DroitModification) {
        ShowWarning(kRefusDroits);
        return false;
    }
    if (!m_ecole || m_ecole->AnneeScolaire < GlobalParams.ANNEE) {
        ShowWarning(QStringLiteral("Vous êtes en dehors de l'année scolaire en cours"));
        return false;
    }
    // Starts again from freshly loaded lines, so that the file is compared with what is stored
    // now. It also discards an earlier file that was read but not saved, even if the new one turns
    // out to be refused.
    ChargeLignesAnnee();
    m_nomFichier.clear();
    mmStatus->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Fees have their own bank format and account setting; meals and childcare share the second
    // pair, here and in the call to ConstruitMouvements below.
    const int format = m_module == 1 ? GlobalParams.TYPE_BANK : GlobalParams.REPA_TYP_B;
    TLectureBancaire lecture = LireFichierBancaire(format, chemin, m_ecole->AnneeScolaire);
    QApplication::restoreOverrideCursor();
    mmStatus->setPlainText(lecture.Message());
    if (lecture.Refuse())
        return false;
    m_nomFichier = QFileInfo(chemin).fileName();
    m_liens = std::make_unique<TLiensExtraits>(m_ecole->AnneeScolaire, GlobalParams.PRJ_GARDERI);
    TMouvementsImport import =
        ConstruitMouvements(lecture.Mouvements, *m_extraits, *m_liens, m_nomFichier,
                            m_module == 1 ? GlobalParams.VIR_COMPTE : GlobalParams.REPA_COMPT);
    // m_nouvelles owns the lines that are not stored yet, while the rows in m_lignes only point to
    // their movement. The two are therefore replaced together, and m_nouvelles must live as long
    // as the rows until Memorise hands the lines over.
    m_lignes = std::move(import.Lignes);
    m_nouvelles = std::move(import.Nouvelles);
    AfficheLignesImport();
    btnEtape2->setEnabled(!m_lignes.isEmpty());
    return true;
}

// Rebuilds the whole import list from m_lignes; Memorise calls it again after the save so that the
// rows show their state at that point. A row without a movement belongs to the previous year and
// gets a fixed text in place of its cells.
void TFrmVirement::AfficheLignesImport()
{
    lvImport->clear();
    for (int i = 0; i < m_lignes.size(); ++i) {
        TLigneImport &row = m_lignes[i];
        auto *item = new QTreeWidgetItem(lvImport);
        if (row.Movement) {
            VirCellules(item, *row.Movement);
            item->setText(7, row.Movement->TRANSACTION_REF);
            item->setText(8, row.Movement->NUM_COMPTE);
        } else {
            item->setText(0, QStringLiteral("(ligne de l'année précédente)"));
        }
        // The name is looked for in a fixed order: the pupil if the identifier is found in this
        // year, then the name carried by the row, then the staff member. A pupil identifier
        // unknown to this year thus still falls back on the row's own name.
        if (TEleve *e = row.EleveId > 0 ? m_ecole->GetEleveById(row.EleveId) : nullptr) {
            item->setText(5, e->GetNomPrenom());
            item->setText(6, e->Classe ? e->Classe->GetLibelle() : QString());
        } else if (!row.Personne.isEmpty()) {
            item->setText(5, row.Personne);
        } else if (row.PersonnelId > 0) {
            if (TPersonnel *p = m_ecole->GetPersonnels()->GetById(row.PersonnelId))
                item->setText(5, p->Nom + QLatin1Char(' ') + p->Prenom);
        }
        item->setIcon(0, VirIconeEtat(row.Etat));
        item->setData(0, kRoleEtat, int(row.Etat));
    }
    VirAjusteColonnes(lvImport);
}

// Saves the imported lines and books them. The new lines are stamped, handed to the year's
// collection, then saved and booked by SaveAndBookMovements. An exception there is shown and gives
// false, but the import list and the history are refreshed in both cases.
bool TFrmVirement::Memorise()
{
    if (m_lignes.isEmpty() || !m_ecole)
        return false;
    if (!CurrentUser.DroitFinance || !CurrentUser.DroitModification) {
        ShowWarning(kRefusDroits);
        return false;
    }
    // The bar allows two steps per row, so 5 rows give a range of 0 to 10, and each call of the
    // progress function adds one.
    pbProgression->setRange(0, 2 * int(m_lignes.size()));
    pbProgression->setValue(0);
    panProgression->show();
    // The time is read once, from the server, so all the lines of one import carry the same date
    // whatever the workstation's clock says.
    const TDateTime maintenant = GetServerNow();
    for (auto &l : m_nouvelles) {
        // The user name is cut to its first 10 characters: a 14-character name loses its last 4.
        l->AJOUTER_PAR = CurrentUser.NomUtilisateur.left(10);
        l->DATE_AJOUT = maintenant;
        l->VERSION_QUIO = GetVersionApplication();
    }
    // The year lines own the new lines from here on; the save gives them
    // their identifiers.
    for (auto &l : m_nouvelles)
        m_extraits->Add(l.release());
    // After the release only null pointers are left here. Clearing them means that a second click
    // has no line to stamp or add again.
    m_nouvelles.clear();
    TAnneesReservation annees;
    annees.Annee = m_ecole;
    annees.Precedente = m_precedente.get();
    annees.Suivante = m_suivante.get();
    annees.Extraits = m_extraits.get();
    bool ok = true;
    try {
        const TResultatMemorisation r = SaveAndBookMovements(annees, m_lignes, [this] {
            pbProgression->setValue(pbProgression->value() + 1);
            // Repaints the bar at once without running the event loop, so no click can be handled
            // in the middle of the save.
            pbProgression->repaint();
        });
        // With how many lines another workstation had memorised meanwhile.
        mmStatus->appendPlainText(r.Messages().join(QLatin1Char('\n')));
    } catch (const std::exception &e) {
        ok = false;
        ShowError(QString::fromUtf8(e.what()));
    }
    AfficheLignesImport();
    LoadHistory();
    panProgression->hide();
    return ok;
}

// Counts the lines again and fills the summary. Unknown lines are those not hidden minus those
// booked, and hidden ones stay out of the total: with 40 lines not hidden, 30 of them booked, and
// 5 hidden, it shows 30 booked, 10 unknown and a total of 40. LoadHistory uses m_inconnus and
// m_caches for its roots, so it calls this first.
void TFrmVirement::RefreshSummary()
{
    if (!m_ecole || !m_extraits)
        return;
    m_comptabilises = m_extraits->CountBookedLines();
    const int tous = m_extraits->CountUnignoredLines();
    m_inconnus = tous - m_comptabilises;
    m_caches = m_extraits->CountIgnoredLines();
    lblComptabilises->setText(QStringLiteral("Total de mouvements comptabilisés : %1").arg(m_comptabilises));
    lblInconnus->setText(QStringLiteral("Total de mouvements inconnus : %1").arg(m_inconnus));
    lblTotal->setText(QStringLiteral("Nombre total de mouvements: %1").arg(m_comptabilises + m_inconnus));
    TDateTime premier, dernier;
    m_extraits->GetDateRange(premier, dernier);
    if (!premier.IsZero() && !dernier.IsZero()) {
        gbRecapitulatif->setTitle(
            QStringLiteral("Récapitulatif du ") + premier.ToDate().toString(QStringLiteral("dd/MM/yyyy")) +
            QStringLiteral(" au ") + dernier.ToDate().toString(QStringLiteral("dd/MM/yyyy")));
    } else {
        gbRecapitulatif->setTitle(QStringLiteral("Récapitulatif"));
    }
}

// Rebuilds the roots of the history and loads the lines of the previous year that fall within the
// same dates as this year's. The lines themselves appear only when a root is expanded. Links are
// read again for both years, so bookings made since the last load are taken into account.
void TFrmVirement::LoadHistory()
{
    if (!m_ecole || !m_extraits)
        return;
    RefreshSummary();
    m_lignesHistorique.clear();
    tvHistorique->clear();
    // Rows of the previous-year root point into this list: it is replaced only once they are gone.
    TDateTime premier, dernier;
    m_extraits->GetDateRange(premier, dernier);
    if (!premier.IsZero() && !dernier.IsZero()) {
        const int avant = m_ecole->AnneeScolaire - 1;
        if (GlobalParams.FLG_LIMITA)
            m_lignesPrecedentes =
                std::make_unique<TExtraitsByDateAndNumCompte>(avant, premier, dernier, CurrentUser.NumCompte);
        else
            m_lignesPrecedentes = std::make_unique<TExtraitsByDate>(avant, premier, dernier);
    } else {
        // Without a date range there is no period to look up in the previous year, and its count
        // below is then 0.
        m_lignesPrecedentes.reset();
    }
    m_liens = std::make_unique<TLiensExtraits>(m_ecole->AnneeScolaire, GlobalParams.PRJ_GARDERI);
    m_liensPrecedents =
        std::make_unique<TLiensExtraits>(m_ecole->AnneeScolaire - 1, GlobalParams.PRJ_GARDERI);
    const int precedentes = m_lignesPrecedentes ? m_lignesPrecedentes->Count() : 0;
    const auto racines = RacinesHistorique(m_inconnus, m_caches, precedentes,
                                           [this](int mois) { return m_extraits->HasLinesInMonth(mois); });
    QFont gras = tvHistorique->font();
    gras.setBold(true);
    for (const TRacineHistorique &r : racines) {
        auto *item = new TItemVirement(tvHistorique, {r.Texte});
        item->setFont(0, gras);
        // The group number is kept in hidden column 8; ExpandHistoryNode reads it to know which
        // lines to fetch.
        item->setText(8, QString::number(r.Groupe));
        // An empty child makes the tree draw the expand arrow although no line has been loaded
        // yet. ExpandHistoryNode replaces it with the real rows.
        new QTreeWidgetItem(item);
    }
}

// Fills a root the first time it is opened. Child items, and roots already filled, return without
// doing anything, so closing and reopening a month does not read it twice.
void TFrmVirement::ExpandHistoryNode(QTreeWidgetItem *racine)
{
    if (!racine || racine->parent() || !m_extraits)
        return;
    // Recognises the placeholder by three signs: it is the only child, its text is empty and it is
    // not in the map. The last test matters because a real movement may have no name for the payer
    // and would otherwise be deleted as a placeholder.
    if (racine->childCount() == 1 && racine->child(0)->text(0).isEmpty() &&
        !m_lignesHistorique.contains(racine->child(0)))
        delete racine->takeChild(0);
    else
        return;
    const QString texte = racine->text(0);
    racine->setText(0, texte + QStringLiteral(" (chargement)"));
    // Gives the "(chargement)" text a chance to be painted before the lines are fetched. The
    // placeholder is already gone by then, so a second expansion of the same root during this call
    // stops at the test above.
    QApplication::processEvents();
    const int groupe = racine->text(8).toInt();
    const auto lignes = LignesGroupeHistorique(groupe, *m_extraits, *m_liens, m_lignesPrecedentes.get(),
                                               m_liensPrecedents.get());
    for (const TLigneHistoriqueVirement &l : lignes) {
        auto *item = new TItemVirement(racine);
        m_lignesHistorique.insert(item, l);
        AfficheLigneHistorique(item, l);
    }
    racine->setText(0, texte);
    VirAjusteColonnes(tvHistorique, kLargeurRacinesHistorique);
}

// Writes one history row from its record. It is used when a month is loaded and again after a
// change to the row, so it must leave nothing of the former content behind.
void TFrmVirement::AfficheLigneHistorique(QTreeWidgetItem *item, const TLigneHistoriqueVirement &l)
{
    VirCellules(item, *l.Ligne);
    // Clears the name, class, module and identifier cells first, so a row passing from a pupil to
    // a staff member does not keep the old pupil identifier in column 9. Column 8 is left alone,
    // as it belongs to the group number.
    for (int c = 5; c <= 10; ++c)
        if (c != 8)
            item->setText(c, QString());
    // A line attributed to the previous year looks up its person in that year. A pupil not found
    // there is sought in the current year as well; a staff member is not. The identifier is
    // written even when no name was found.
    TEcole *annee = l.Etat == TEtatMouvement::AnneeAnterieure ? m_precedente.get() : m_ecole;
    if (l.EleveId > 0) {
        TEleve *e = annee ? annee->GetEleveById(l.EleveId) : nullptr;
        if (!e && annee != m_ecole)
            e = m_ecole->GetEleveById(l.EleveId);
        if (e) {
            item->setText(5, e->GetNomPrenom());
            item->setText(6, e->Classe ? e->Classe->GetLibelle() : QString());
        }
        item->setText(9, QString::number(l.EleveId));
    } else if (l.PersonnelId > 0) {
        if (TPersonnel *p = annee ? annee->GetPersonnels()->GetById(l.PersonnelId) : nullptr)
            item->setText(5, p->Nom + QLatin1Char(' ') + p->Prenom);
        item->setText(10, QString::number(l.PersonnelId));
    }
    item->setText(7, LibelleModuleExtrait(l.Module));
    // The hidden flag takes precedence over the state in the record, for the icon as well as for
    // the state that SelectedState returns.
    const TEtatMouvement etat = l.Ligne->FLG_IGNORE ? TEtatMouvement::Ignore : l.Etat;
    item->setIcon(0, VirIconeEtat(etat));
    item->setData(0, kRoleEtat, int(etat));
}

// Returns the current row only if it stands for a movement. Month roots, placeholders and the
// waiting row are not in the map and give null, and the other Selected... methods and the commands
// rely on this.
QTreeWidgetItem *TFrmVirement::SelectedItem() const
{
    QTreeWidgetItem *i = tvHistorique->currentItem();
    return i && m_lignesHistorique.contains(i) ? i : nullptr;
}

TExtrait *TFrmVirement::SelectedLine() const
{
    QTreeWidgetItem *i = SelectedItem();
    return i ? m_lignesHistorique.value(i).Ligne : nullptr;
}

TEtatMouvement TFrmVirement::SelectedState() const
{
    QTreeWidgetItem *i = SelectedItem();
    // With no movement selected the answer is Nouveau, which matches none of the states tested by
    // the callers in this window.
    return i ? TEtatMouvement(i->data(0, kRoleEtat).toInt()) : TEtatMouvement::Nouveau;
}

int TFrmVirement::SelectedEleveId() const
{
    QTreeWidgetItem *i = SelectedItem();
    // An empty cell converts to 0, so 0 means either no selection or no pupil on the row.
    return i ? i->text(9).toInt() : 0;
}

int TFrmVirement::SelectedPersonnelId() const
{
    QTreeWidgetItem *i = SelectedItem();
    return i ? i->text(10).toInt() : 0;
}

// Updates the display once the selected movement has been given to a pupil. Only the record in the
// map and the row change; nothing is saved here. The staff identifier is reset because a row shows
// one or the other, and a module already set is kept. Marked as booked, the row no longer opens
// the attribution on a double click.
void TFrmVirement::ShowPupilInSelectedRow(TEleve *eleve)
{
    QTreeWidgetItem *i = SelectedItem();
    if (!i || !eleve)
        return;
    TLigneHistoriqueVirement &l = m_lignesHistorique[i];
    l.EleveId = eleve->ELEVE_ID;
    l.PersonnelId = 0;
    l.Etat = TEtatMouvement::Comptabilise;
    if (l.Module == 0)
        l.Module = m_module;
    AfficheLigneHistorique(i, l);
    RefreshSummary();
}

// Counterpart of ShowPupilInSelectedRow for a staff member: the pupil identifier is reset to 0,
// since AfficheLigneHistorique looks at the pupil first and would otherwise never show the staff
// member.
void TFrmVirement::ShowStaffInSelectedRow(int personnelId)
{
    QTreeWidgetItem *i = SelectedItem();
    if (!i || personnelId <= 0)
        return;
    TLigneHistoriqueVirement &l = m_lignesHistorique[i];
    l.EleveId = 0;
    l.PersonnelId = personnelId;
    l.Etat = TEtatMouvement::Comptabilise;
    if (l.Module == 0)
        l.Module = m_module;
    AfficheLigneHistorique(i, l);
    RefreshSummary();
}

// Adapts the right-hand side to the selected row. The reattribution button is enabled only for a
// movement of the previous year, and the search panel opens only for an unknown one, filled by the
// registered search if there is one. It starts by hiding and disabling both, so a root or an empty
// selection leaves them off.
void TFrmVirement::SelectionHistorique()
{
    mmRecherche->hide();
    btnReattribuer->setEnabled(false);
    TExtrait *ligne = SelectedLine();
    const TEtatMouvement etat = SelectedState();
    if (ligne && etat == TEtatMouvement::AnneeAnterieure)
        btnReattribuer->setEnabled(true);
    if (ligne && etat == TEtatMouvement::Inconnu) {
        panDroite->setFixedWidth(250);
        mmRecherche->clear();
        if (VirRecherche())
            mmRecherche->setPlainText(VirRecherche()(*this, *ligne).join(QLatin1Char('\n')));
        mmRecherche->show();
    } else {
        panDroite->setFixedWidth(18);
    }
}

// Finds which collection holds the line, so that a save or a move goes through its owner. The
// pointer is compared and not just the identifier, because another collection could hold a
// different object under the same identifier. Returns null if neither holds it.
TExtraits *TFrmVirement::CollectionDe(TExtrait *ligne) const
{
    if (m_extraits && m_extraits->FindById(ligne->Id) == ligne)
        return m_extraits.get();
    if (m_lignesPrecedentes && m_lignesPrecedentes->FindById(ligne->Id) == ligne)
        return m_lignesPrecedentes.get();
    return nullptr;
}

namespace {

// A line hidden or shown again is saved at once; a refused save puts the
// flag back and says why. False then.
bool EnregistreMasqueVirement(TExtraits &collection, TExtrait *ligne, bool masque)
{
    ligne->FLG_IGNORE = masque;
    ligne->State = osModified;
    // A false result and an exception both end up as a text here, so that one path undoes the
    // change. An empty text means the save succeeded.
    QString erreur;
    try {
        if (!collection.Save())
            erreur = QStringLiteral("Le mouvement n'a pas pu être enregistré.");
    } catch (const std::exception &e) {
        erreur = QString::fromUtf8(e.what());
    }
    if (erreur.isEmpty())
        return true;
    ligne->FLG_IGNORE = !masque;
    // Takes the modified mark off again, along with the flag, since the line is back to its former
    // content.
    ligne->State = osNoChange;
    ShowError(erreur);
    return false;
}

} // namespace

// Hides the selected movement, unless it is booked to a pupil. A line already hidden is left as it
// is. The row disappears only once the save has succeeded, so after a failure the tree still shows
// the line.
void TFrmVirement::CacheMouvement()
{
    QTreeWidgetItem *item = SelectedItem();
    if (!item) {
        ShowWarning(kRefusSelection);
        return;
    }
    TLigneHistoriqueVirement l = m_lignesHistorique.value(item);
    if (l.EleveId > 0) {
        ShowMessage(QStringLiteral("Vous ne pouvez pas cacher un mouvement comptabilisé !"));
        return;
    }
    TExtraits *collection = CollectionDe(l.Ligne);
    if (!l.Ligne->FLG_IGNORE && collection) {
        if (!EnregistreMasqueVirement(*collection, l.Ligne, true))
            return;
        // The map entry goes before the item: deleting the current item can send a selection
        // change, and the map must not still hold a pointer to a deleted row at that point. The
        // record was copied above, so it outlives the entry.
        m_lignesHistorique.remove(item);
        delete item;
    }
    RefreshSummary();
}

void TFrmVirement::MontreMouvement()
{
    QTreeWidgetItem *item = SelectedItem();
    if (!item) {
        ShowWarning(kRefusSelection);
        return;
    }
    // Taken by reference, unlike in CacheMouvement, because the new state has to stay in the map
    // for later redraws.
    TLigneHistoriqueVirement &l = m_lignesHistorique[item];
    if (l.EleveId > 0) {
        ShowMessage(QStringLiteral("Le mouvement est déjà affiché !"));
        return;
    }
    TExtraits *collection = CollectionDe(l.Ligne);
    if (l.Ligne->FLG_IGNORE && collection) {
        if (!EnregistreMasqueVirement(*collection, l.Ligne, false))
            return;
        // The flag has just been cleared, so the redraw now takes the state from the record;
        // without this line the row would keep the icon of its former state.
        l.Etat = TEtatMouvement::Inconnu;
        AfficheLigneHistorique(item, l);
    }
    RefreshSummary();
}

// Moves the selected movement to the school year after or before its own. A movement already
// booked is refused. The row leaves the tree only after MoveToYear returns; if it throws, the
// message is shown and the row stays.
void TFrmVirement::TransfereMouvement(bool versSuivante)
{
    QTreeWidgetItem *item = SelectedItem();
    if (!item) {
        ShowWarning(kRefusSelection);
        return;
    }
    const TLigneHistoriqueVirement l = m_lignesHistorique.value(item);
    if (l.Etat == TEtatMouvement::Comptabilise) {
        ShowWarning(
            versSuivante
                ? QStringLiteral("Impossible de transférer vers une autre année un mouvement déjà attribué.")
                : QStringLiteral("Impossible de transférer vers une autre année un mouvement déjà attribué"));
        return;
    }
    TExtraits *collection = CollectionDe(l.Ligne);
    if (!collection)
        return;
    try {
        // Counts from the year of the collection that holds the line, not from the year on screen.
        // With 2024 on screen, a line listed under the previous year belongs to 2023, so moving it
        // forward takes it to 2024.
        collection->MoveToYear(l.Ligne, collection->AnneeScolaire + (versSuivante ? 1 : -1));
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
        return;
    }
    m_lignesHistorique.remove(item);
    delete item;
    RefreshSummary();
}

// Starts the attribution of the selected movement through the registered handler, which gets this
// window and can read the selection from it. Only unknown movements are passed on; for other
// states, or without a handler, nothing happens. The parameter tells the button from the double
// click and decides whether an empty selection is reported.
void TFrmVirement::Attribue(bool parBouton)
{
    if (!CurrentUser.DroitModification) {
        ShowWarning(kRefusDroits);
        return;
    }
    if (!SelectedItem()) {
        if (parBouton)
            ShowWarning(kRefusSelection);
        return;
    }
    if (SelectedState() == TEtatMouvement::Inconnu && VirAttribution())
        VirAttribution()(*this);
}

// Reached from the button and from the menu entry. The work is left to the registered handler;
// without one the command has no effect.
void TFrmVirement::Reattribue()
{
    if (!SelectedItem()) {
        ShowWarning(kRefusSelection);
        return;
    }
    if (VirReattribution())
        VirReattribution()(*this);
}

namespace {

void DockeVirement(TFrmMain &main, int module)
{
    // One window serves the three modules: the tag tells which one is docked.
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmVirement(parent); }, module))
        return;
    auto *form = qobject_cast<TFrmVirement *>(main.DockedForm());
    if (!form)
        return;
    // Init comes before show, so that the school year is already set when the show event loads the
    // lines. If the window was visible already, Init does the reload and show adds nothing.
    form->Init(main.Ecole(), module);
    form->show();
}

} // namespace

// Registers one "Gestion bancaire" command for each of the three modules. Two numbers are
// involved: the position of the tab name in ModulesDroits, which places the command, and the
// module number 1 to 3, which the window receives through Init.
void InstallVirementCommands()
{
    const struct
    {
        const char *onglet;
        const char *nom;
        int module;
    } commandes[] = {{"Frais Scolaire", "btnGestionBancaireFrais", 1},
                     {"Repas", "btnGestionBancaireRepas", 2},
                     {"Garderie", "btnGestionBancaireGarderie", 3}};
    for (const auto &c : commandes) {
        TModuleCommand m;
        m.Module = int(ModulesDroits.indexOf(QString::fromUtf8(c.onglet)));
        m.ObjectName = QLatin1String(c.nom);
        m.Caption = QStringLiteral("Gestion bancaire");
        // Copied into a local so that the action captures the number itself. The table is gone by
        // the time the command runs.
        const int module = c.module;
        m.Action = [module](TFrmMain &main) { DockeVirement(main, module); };
        RegisterModuleCommand(std::move(m));
    }
}

/*
 * Lists meal balances on five tabs of tickable rows and uses the ticks for text reminders,
 * letters, a refund CSV, a recap and a balance transfer. The first show runs PrepareWindow, which
 * loads the balances and sets the threshold, whose change builds the lists. Rows live in lists
 * beside the grids, and an item keeps its row's index there, so sorting does not break the link.
 * m_listMode follows the tab and decides which pupil and staff lists are filled. Print requests
 * and year changes arrive in customEvent. The lists hold pointers to persons of the year, so
 * ChangeAnnee has to empty them.
 */
#include "meals/ui/Frm_StatistiqueRepas.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/ui/TRapport.h"
#include "fees/ui/OngletSoldesGlobaux.h"
#include "fees/ui/PanneauSoldes.h"
#include "meals/CompteRepas.h"
#include "meals/ui/RappelsRepas.h"
#include "meals/ui/VersionRepas.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kTagStatistiqueRepas = 141;
// The row's index in the list behind its grid, or -1 on a group heading; Lignes and Groupes skip
// an index outside the list.
constexpr int kFsrRoleLigne = Qt::UserRole + 1;
// Property in which FsrGrille leaves the number of the grid's amount column, for the items'
// comparison to read.
const char *const kFsrColonneMontant = "colonneMontant";

const QString kFsrAucunEleve = QStringLiteral("Aucun élèves n'est sélectionné.");
const QString kFsrAucunPersonnel = QStringLiteral("Aucun membre du personnel n'est sélectionné.");
const QString kFsrSmsAucunEleve = QStringLiteral("Veuillez cocher un ou plusieurs élèves dans la liste.");
const QString kFsrSmsAucunPersonnel =
    QStringLiteral("Veuillez cocher un ou plusieurs membre du personnel dans la liste.");
const QString kFsrSmsAucunePersonne = QStringLiteral("Aucune personne n'est sélectionnée.");

// Amounts compare as numbers, the rest as text without regard to case.
class TItemStatistiqueRepas : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // Gives the ascending order only; the tree swaps the two items for a descending sort. An item
    // outside a tree is compared on column 0 as text.
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        const QTreeWidget *grille = treeWidget();
        const int colonne = grille ? grille->sortColumn() : 0;
        const bool montant = grille && grille->property(kFsrColonneMontant).toInt() == colonne;
        return CompareCellulesSoldesRepas(text(colonne), autre.text(colonne), montant, false) < 0;
    }
};

QTreeWidget *FsrGrille(const char *nom, TPageSoldesRepas page, QWidget *parent)
{
    auto *g = new QTreeWidget(parent);
    g->setObjectName(QLatin1String(nom));
    const QStringList titres = ColonnesSoldesRepas(page);
    g->setColumnCount(int(titres.size()));
    g->setHeaderLabels(titres);
    // One width per column, read by index, so a page may have at most five titles.
    const int largeurs[] = {200, 130, 85, 110, 150};
    for (int i = 0; i < titres.size(); ++i)
        g->setColumnWidth(i, largeurs[i]);
    g->setProperty(kFsrColonneMontant, ColonneMontantSoldesRepas(page));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the overall balances have two levels, groups and their rows, and so need the expand
    // arrows.
    g->setRootIsDecorated(page == TPageSoldesRepas::Globaux);
    // Automatic sorting stays off and Trie sorts instead. It is called from sectionClicked, which
    // needs clickable headings.
    g->header()->setSectionsClickable(true);
    // Besides drawing the arrow, a shown indicator is what makes sortColumn() report the sorted
    // column to operator<.
    g->header()->setSortIndicatorShown(true);
    return g;
}

// Adds a child of parent if there is one, otherwise a top-level row of grille; the tree owns it
// either way. The changes below raise itemChanged, so the callers that fill tvPositif and the
// other pages block signals first.
QTreeWidgetItem *FsrItem(QTreeWidgetItem *parent, QTreeWidget *grille, const QStringList &cellules, int index)
{
    auto *item = parent ? new TItemStatistiqueRepas(parent, cellules) : new TItemStatistiqueRepas(grille, cellules);
    item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, kFsrRoleLigne, index);
    return item;
}

// Rows without a pupil are passed over, which matters for the seven-day list, where staff and
// pupils can be mixed.
QList<TEleve *> FsrEleves(const QList<TLigneSoldeRepas> &lignes)
{
    QList<TEleve *> eleves;
    for (const TLigneSoldeRepas &l : lignes)
        if (l.Eleve)
            eleves << l.Eleve;
    return eleves;
}

QList<TPersonnel *> FsrPersonnels(const QList<TLigneSoldeRepas> &lignes)
{
    QList<TPersonnel *> personnels;
    for (const TLigneSoldeRepas &l : lignes)
        if (l.Personnel)
            personnels << l.Personnel;
    return personnels;
}

} // namespace

TFrmStatistiqueRepas::TFrmStatistiqueRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistiqueRepas"));
    setWindowTitle(QStringLiteral("Statistique des paiements"));
    auto *l = new QVBoxLayout(this);

    auto *haut = new QHBoxLayout;
    panTop = new QFrame(this);
    panTop->setObjectName(QStringLiteral("panTop"));
    auto *lt = new QHBoxLayout(panTop);
    lt->setContentsMargins(0, 0, 0, 0);
    lt->addWidget(new QLabel(QStringLiteral("Montant inférieur à :"), panTop));
    edMontant = new QLineEdit(panTop);
    edMontant->setObjectName(QStringLiteral("edMontant"));
    edMontant->setMaximumWidth(90);
    lt->addWidget(edMontant);
    lblEuros = new QLabel(QStringLiteral("euros"), panTop);
    lt->addWidget(lblEuros);
    btnSMS = new QPushButton(QStringLiteral("Rappel par SMS"), panTop);
    btnSMS->setObjectName(QStringLiteral("btnSMS"));
    lt->addSpacing(12);
    lt->addWidget(btnSMS);
    haut->addWidget(panTop);

    const TPanneauTransfertSoldes transfert = CreePanneauTransfertSoldes(this);
    panTransfert = transfert.Panneau;
    btnTransfert = transfert.Transfert;
    btnPositif = transfert.Positifs;
    btnNegatif = transfert.Negatifs;
    btnExcel = BoutonOutilSoldes("btnExcel", QStringLiteral("CSV"),
                                 QStringLiteral("Enregistrer votre remboursement"), panTransfert);
    transfert.Ligne->addWidget(btnExcel);
    haut->addWidget(panTransfert);
    haut->addStretch(1);
    l->addLayout(haut);

    popMenuFiltre = new QMenu(this);
    popMenuFiltre->setObjectName(QStringLiteral("popMenuFiltre"));
    menuAfficherInterne = popMenuFiltre->addAction(QStringLiteral("Afficher les élèves internes"));
    menuAfficherInterne->setObjectName(QStringLiteral("menuAfficherInterne"));
    menuAfficherInterne->setCheckable(true);

    pageStatistique = new QTabWidget(this);
    pageStatistique->setObjectName(QStringLiteral("pageStatistique"));
    // A page: its buttons above its grid.
    auto page = [this](const char *nom, const QString &titre, QTreeWidget *&grille, const char *nomGrille,
                       TPageSoldesRepas type, std::initializer_list<QToolButton **> boutons,
                       std::initializer_list<std::pair<const char *, QString>> definitions) {
        auto *w = new QWidget(pageStatistique);
        w->setObjectName(QLatin1String(nom));
        auto *lv = new QVBoxLayout(w);
        lv->setContentsMargins(2, 2, 2, 2);
        if (boutons.size() > 0) {
            auto *barre = new QHBoxLayout;
            auto def = definitions.begin();
            for (QToolButton **b : boutons) {
                *b = BoutonOutilSoldes(def->first, def->second.section(QLatin1Char('|'), 0, 0),
                                       def->second.section(QLatin1Char('|'), 1, 1), w);
                barre->addWidget(*b);
                ++def;
            }
            barre->addStretch(1);
            lv->addLayout(barre);
        }
        grille = FsrGrille(nomGrille, type, w);
        lv->addWidget(grille, 1);
        pageStatistique->addTab(w, titre);
        return w;
    };
    const QString filtre = QStringLiteral("Filtre|Filtrer la liste");
    const QString tous = QStringLiteral("Tous|Tous sélectionner");
    const QString aucun = QStringLiteral("Aucun|Ne rien sélectionner");
    // PageCourante turns the tab's index straight into a TPageSoldesRepas, so these five pages
    // have to be added in the order of that type's values.
    tabSeptJours = page("tabSeptJours", QStringLiteral("7 derniers jours"), tvStatistique, "tvStatistique",
                        TPageSoldesRepas::SeptJours, {&btnFiltre, &btnSelectAll, &btnSelectNone},
                        {{"btnFiltre", filtre}, {"btnSelectAll", tous}, {"btnSelectNone", aucun}});
    tabComplet = page("tabComplet", QStringLiteral("Tous les élèves"), tvComplet, "tvComplet",
                      TPageSoldesRepas::TousEleves, {&SpeedButton5, &btnAllCheck, &btnAllUnchecked},
                      {{"SpeedButton5", filtre}, {"btnAllCheck", tous}, {"btnAllUnchecked", aucun}});
    tabPersonnel = page("tabPersonnel", QStringLiteral("Tout le personnel"), tvPersonnel, "tvPersonnel",
                        TPageSoldesRepas::Personnel, {&btnAllCheckPersonnel, &btnAllUnCheckPersonnel},
                        {{"btnAllCheckPersonnel", tous}, {"btnAllUnCheckPersonnel", aucun}});
    tabPositif = page("tabPositif", QStringLiteral("Solde globaux"), tvPositif, "tvPositif",
                      TPageSoldesRepas::Globaux, {&SpeedButton3, &SpeedButton4},
                      {{"SpeedButton3", tous}, {"SpeedButton4", aucun}});
    tabFacturer = page("tabFacturer", QStringLiteral("Solde des élèves facturés"), tvFacturer, "tvFacturer",
                       TPageSoldesRepas::Factures, {}, {});
    l->addWidget(pageStatistique, 1);

    auto *totaux = new QGridLayout;
    totaux->addWidget(new QLabel(QStringLiteral("Montant total des balances négatives :"), this), 0, 0);
    lblTotalCoutRepasData = new QLabel(this);
    lblTotalCoutRepasData->setObjectName(QStringLiteral("lblTotalCoutRepasData"));
    totaux->addWidget(lblTotalCoutRepasData, 0, 1, Qt::AlignRight);
    totaux->addWidget(new QLabel(QStringLiteral("Montant total des balances positives :"), this), 1, 0);
    lblTotalPaiementRepasData = new QLabel(this);
    lblTotalPaiementRepasData->setObjectName(QStringLiteral("lblTotalPaiementRepasData"));
    totaux->addWidget(lblTotalPaiementRepasData, 1, 1, Qt::AlignRight);
    totaux->setColumnStretch(2, 1);
    l->addLayout(totaux);

    panTransfert->hide();

    // Connected once the tabs exist: adding the first one already changes the current tab, and
    // pageStatistiqueChange would have met widgets not yet created.
    connect(edMontant, &QLineEdit::textChanged, this, [this] { edMontantChange(); });
    connect(pageStatistique, &QTabWidget::currentChanged, this, [this] { pageStatistiqueChange(); });
    connect(btnPositif, &QToolButton::toggled, this, [this] { BuildGlobalBalances(); });
    connect(btnNegatif, &QToolButton::toggled, this, [this] { BuildGlobalBalances(); });
    connect(menuAfficherInterne, &QAction::triggered, this, [this] { menuAfficherInterneClick(); });
    connect(btnFiltre, &QToolButton::clicked, this, [this] { ShowFilterMenu(btnFiltre); });
    connect(SpeedButton5, &QToolButton::clicked, this, [this] { ShowFilterMenu(SpeedButton5); });
    // Has to come after the pages are built, since it copies the button and grid pointers they
    // set.
    const std::pair<QToolButton *, std::pair<bool, QTreeWidget *>> selections[] = {
        {btnSelectAll, {true, tvStatistique}},         {btnSelectNone, {false, tvStatistique}},
        {btnAllCheck, {true, tvComplet}},              {btnAllUnchecked, {false, tvComplet}},
        {btnAllCheckPersonnel, {true, tvPersonnel}},   {btnAllUnCheckPersonnel, {false, tvPersonnel}},
        {SpeedButton3, {true, tvPositif}},             {SpeedButton4, {false, tvPositif}},
    };
    for (const auto &[bouton, cible] : selections)
        connect(bouton, &QToolButton::clicked, this,
                [this, etat = cible.first, grille = cible.second] { CheckAll(etat, grille); });
    connect(btnSMS, &QPushButton::clicked, this, &TFrmStatistiqueRepas::btnSMSClick);
    connect(btnTransfert, &QPushButton::clicked, this, &TFrmStatistiqueRepas::btnTransfertClick);
    connect(btnExcel, &QToolButton::clicked, this, &TFrmStatistiqueRepas::btnExcelClick);
    connect(tvPositif, &QTreeWidget::itemChanged, this, &TFrmStatistiqueRepas::tvPositifCheckClick);
    for (QTreeWidget *g : {tvStatistique, tvComplet, tvPersonnel, tvPositif, tvFacturer})
        connect(g->header(), &QHeaderView::sectionClicked, this, [this, g](int colonne) { Trie(g, colonne); });
    RegisterMessageReceiver(this);
}

TFrmStatistiqueRepas::~TFrmStatistiqueRepas() = default;

// A window already prepared for another year is switched in place and keeps its tab. Otherwise
// only the year and the first tab are set here, and the loading waits for the first show.
void TFrmStatistiqueRepas::Initialise(TEcole *ecole)
{
    if (m_prepare && ecole != m_ecole) {
        ChangeAnnee(ecole);
        return;
    }
    m_ecole = ecole;
    pageStatistique->setCurrentWidget(tabSeptJours);
}

TPageSoldesRepas TFrmStatistiqueRepas::PageCourante() const
{
    // With no current tab the index is -1, which is read as the first page.
    return TPageSoldesRepas(qMax(0, pageStatistique->currentIndex()));
}

void TFrmStatistiqueRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_prepare)
        PrepareWindow();
}

// Without a year m_prepare stays false, so the next show tries again. If the balances fail to
// load, the error is shown and the window is still set up.
void TFrmStatistiqueRepas::PrepareWindow()
{
    if (!m_ecole)
        return;
    // Has to be set before the threshold text, as edMontantChange does nothing until then.
    m_prepare = true;
    try {
        m_ecole->ChargeSoldesRepas();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    m_listMode = 0;
    m_sortDescending = true;
    {
        // Blocked so that pageStatistiqueChange does not build lists from the old threshold; the
        // panels it would have switched are set by hand below.
        const QSignalBlocker bloque(pageStatistique);
        pageStatistique->setCurrentWidget(tabSeptJours);
    }
    panTransfert->hide();
    panTop->show();
    btnSMS->setEnabled(true);
    // Setting the text builds the lists.
    const QString seuil = TexteSeuilSoldesRepas(GlobalParams.REPA_ALERT);
    // Setting a text equal to the present one raises no textChanged, so the lists have to be built
    // by a direct call.
    if (edMontant->text() == seuil)
        edMontantChange();
    else
        edMontant->setText(seuil);
    ShowTotals();
    UpdateTransferButton();
}

// seuil is meant to be used only when this returns true. Typing passes signaler as false to stay
// quiet on a half-typed number; changing tab passes true.
bool TFrmStatistiqueRepas::LitSeuil(bool signaler, Currency &seuil)
{
    if (LitSeuilSoldesRepas(edMontant->text(), seuil))
        return true;
    if (signaler)
        ShowWarning(kSoldesRepasSeuilInvalide.arg(edMontant->text()));
    return false;
}

void TFrmStatistiqueRepas::edMontantChange()
{
    // A text being typed that is not a number yet leaves the lists.
    Currency seuil;
    if (!m_prepare || !LitSeuil(false, seuil))
        return;
    // m_listMode sorts out the work: in mode 0 only the seven-day list is filled and the staff
    // list is emptied, while in mode 1 both the full pupil list and the staff list are filled.
    BuildPupilLists(seuil);
    BuildStaffList(seuil);
}

// lignes has to be the list that Lignes pairs with this grid, because the loop index is what the
// items keep. The items are new, so earlier ticks are lost.
void TFrmStatistiqueRepas::Remplit(QTreeWidget *grille, const QList<TLigneSoldeRepas> &lignes)
{
    const QSignalBlocker bloque(grille);
    grille->setSortingEnabled(false);
    grille->clear();
    for (int i = 0; i < lignes.size(); ++i)
        FsrItem(nullptr, grille, lignes[i].Cellules, i);
}

// Empties the three pupil lists, then computes only the one for m_listMode, so the other two grids
// end up blank until their tab is opened. An error leaves that one empty too.
void TFrmStatistiqueRepas::BuildPupilLists(Currency seuil)
{
    m_septJours.clear();
    m_complet.clear();
    m_facturer.clear();
    if (m_ecole) {
        TFiltreSoldesRepas f;
        f.Seuil = seuil;
        f.Internes = menuAfficherInterne->isChecked();
        try {
            if (m_listMode == 0)
                m_septJours = ListeSeptJoursRepas(*m_ecole, f);
            else if (m_listMode == 1)
                m_complet = ListeElevesSoldesRepas(*m_ecole, f, false);
            else
                m_facturer = ListeElevesSoldesRepas(*m_ecole, f, true);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    Remplit(tvStatistique, m_septJours);
    Remplit(tvComplet, m_complet);
    Remplit(tvFacturer, m_facturer);
}

// Outside mode 1 this only empties the staff grid. The boarders option is not passed on, as it
// concerns pupils.
void TFrmStatistiqueRepas::BuildStaffList(Currency seuil)
{
    m_personnel.clear();
    if (m_ecole && m_listMode == 1) {
        TFiltreSoldesRepas f;
        f.Seuil = seuil;
        try {
            m_personnel = ListePersonnelSoldesRepas(*m_ecole, f);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    Remplit(tvPersonnel, m_personnel);
}

void TFrmStatistiqueRepas::BuildGlobalBalances()
{
    // Pending events run before the list is touched, so the two button states read below are those
    // they leave behind.
    QApplication::processEvents();
    // Without the block, the ticks set while filling would go through tvPositifCheckClick.
    const QSignalBlocker bloque(tvPositif);
    tvPositif->setUpdatesEnabled(false);
    tvPositif->setSortingEnabled(false);
    tvPositif->clear();
    m_positif.clear();
    if (m_ecole) {
        TFiltreSoldesRepas f;
        f.Positifs = btnPositif->isChecked();
        f.Negatifs = btnNegatif->isChecked();
        QList<TGroupeSoldeRepas> groupes;
        try {
            groupes = ListeSoldesGlobauxRepas(*m_ecole, f);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
        for (const TGroupeSoldeRepas &g : groupes) {
            // Group headings get -1, so they are not mistaken for a row of m_positif.
            QTreeWidgetItem *noeud = FsrItem(nullptr, tvPositif, {g.Libelle}, -1);
            QFont gras = noeud->font(0);
            gras.setBold(true);
            noeud->setFont(0, gras);
            // Spanning is set through the tree, so it works only because FsrItem has already
            // placed the item there.
            noeud->setFirstColumnSpanned(true);
            for (const TLigneSoldeRepas &ligne : g.Lignes) {
                // The size before the append is the new row's index, and it runs on across groups:
                // if the first group has two rows, 0 and 1, the second starts at 2.
                FsrItem(noeud, tvPositif, ligne.Cellules, int(m_positif.size()));
                m_positif << ligne;
            }
            noeud->setExpanded(true);
        }
    }
    tvPositif->setUpdatesEnabled(true);
}

void TFrmStatistiqueRepas::ShowTotals()
{
    TTotauxSoldesRepas t;
    if (m_ecole) {
        try {
            t = TotauxSoldesRepas(*m_ecole);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // Going by the values, the label named for costs shows the negative balances' total and the
    // one named for payments the positive total. Neither depends on the threshold or the ticks.
    lblTotalCoutRepasData->setText(TotalSoldeRepas(t.Negatif));
    lblTotalPaiementRepasData->setText(TotalSoldeRepas(t.Positif));
}

void TFrmStatistiqueRepas::UpdateTransferButton()
{
    // Depends on both the year and the tab, so it is called again after a change of either.
    btnTransfert->setEnabled(m_ecole && TransfertSoldesRepasPossible(*m_ecole) &&
                             PageCourante() == TPageSoldesRepas::Globaux);
}

void TFrmStatistiqueRepas::pageStatistiqueChange()
{
    const TPageSoldesRepas page = PageCourante();
    const bool globaux = page == TPageSoldesRepas::Globaux;
    const bool factures = page == TPageSoldesRepas::Factures;
    // Mode 0 is the seven-day tab, 1 the full pupil list and the staff, 2 the overall balances and
    // the invoiced pupils. It has to be set before the builds below, which read it.
    m_listMode = page == TPageSoldesRepas::SeptJours ? 0 : (globaux || factures) ? 2 : 1;
    btnSMS->setEnabled(!globaux && !factures);
    panTop->setVisible(!globaux && !factures);
    panTransfert->setVisible(globaux);
    // Before PrepareWindow has run, a change of tab only switches the panels.
    if (m_prepare) {
        if (globaux) {
            BuildGlobalBalances();
        } else {
            Currency seuil;
            // An unreadable threshold raises a warning and leaves the lists as they were. The
            // field is hidden on the invoiced tab, yet its text still serves as the threshold
            // there.
            if (LitSeuil(true, seuil)) {
                if (page == TPageSoldesRepas::Personnel)
                    BuildStaffList(seuil);
                else
                    BuildPupilLists(seuil);
            }
        }
    }
    UpdateTransferButton();
}

void TFrmStatistiqueRepas::menuAfficherInterneClick()
{
    // BuildPupilLists reads the menu's tick, so rebuilding the current page is enough to apply it.
    pageStatistiqueChange();
}

void TFrmStatistiqueRepas::ShowFilterMenu(QToolButton *bouton)
{
    const QPoint p = bouton->mapTo(this, QPoint(40, bouton->height() + 60));
    popMenuFiltre->popup(mapToGlobal(p));
}

void TFrmStatistiqueRepas::CheckAll(bool etat, QTreeWidget *grille)
{
    // Keeps tvPositifCheckClick out while the ticks change, as it would otherwise copy a heading's
    // state to its rows once more.
    m_propagation = true;
    CocheTousNoeuds(etat, grille);
    m_propagation = false;
}

// Passes a group heading's tick down to its rows. A row has no children and stops at the first
// test, so ticking or unticking it does not change its heading.
void TFrmStatistiqueRepas::tvPositifCheckClick(QTreeWidgetItem *item, int column)
{
    if (m_propagation || column != 0 || !item || item->childCount() == 0)
        return;
    // The children's own changes raise itemChanged again, and the flag stops those calls at once.
    m_propagation = true;
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, item->checkState(0));
    m_propagation = false;
}

// The direction flips at each click, whatever the grid or column: after PrepareWindow the first
// click sorts descending, and a next click on another column sorts ascending.
void TFrmStatistiqueRepas::Trie(QTreeWidget *grille, int colonne)
{
    m_sortColumn = colonne;
    grille->sortItems(colonne, m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_sortDescending = !m_sortDescending;
}

// Goes from the grid's items back to the rows behind them, in the order now displayed. The rows
// are copies with Coche taken from the grid, since the stored lists are not updated when a box is
// ticked.
QList<TLigneSoldeRepas> TFrmStatistiqueRepas::Lignes(const QTreeWidget *grille, bool cochees) const
{
    const QList<TLigneSoldeRepas> &source = grille == tvStatistique ? m_septJours
                                            : grille == tvComplet   ? m_complet
                                            : grille == tvPersonnel ? m_personnel
                                            : grille == tvFacturer  ? m_facturer
                                                                    : m_positif;
    QList<TLigneSoldeRepas> lignes;
    // The iterator accepts only a non-const tree; nothing is changed through it.
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget *>(grille)); *it; ++it) {
        const int index = (*it)->data(0, kFsrRoleLigne).toInt();
        const bool coche = (*it)->checkState(0) == Qt::Checked;
        // With three rows, indexes 0 to 2 pass; a heading's -1 is dropped.
        if (index < 0 || index >= source.size() || (cochees && !coche))
            continue;
        TLigneSoldeRepas l = source[index];
        l.Coche = coche;
        lignes << l;
    }
    return lignes;
}

// Keeps unticked groups and rows as well, with their ticks, and a group even if it has no rows;
// choosing among them is left to RecapSoldesRepas.
QList<TGroupeSoldeRepas> TFrmStatistiqueRepas::Groupes() const
{
    QList<TGroupeSoldeRepas> groupes;
    for (int g = 0; g < tvPositif->topLevelItemCount(); ++g) {
        const QTreeWidgetItem *noeud = tvPositif->topLevelItem(g);
        TGroupeSoldeRepas groupe;
        groupe.Libelle = noeud->text(0);
        groupe.Coche = noeud->checkState(0) == Qt::Checked;
        for (int i = 0; i < noeud->childCount(); ++i) {
            const QTreeWidgetItem *item = noeud->child(i);
            const int index = item->data(0, kFsrRoleLigne).toInt();
            if (index < 0 || index >= m_positif.size())
                continue;
            TLigneSoldeRepas l = m_positif[index];
            l.Coche = item->checkState(0) == Qt::Checked;
            groupe.Lignes << l;
        }
        groupes << groupe;
    }
    return groupes;
}

void TFrmStatistiqueRepas::btnSMSClick()
{
    if (!m_ecole)
        return;
    if (!PeutEcrire({.Module = ModuleDroit::Repas})) {
        ShowWarning(kRefusDroit);
        return;
    }
    const TPageSoldesRepas page = PageCourante();
    // The overall and invoiced tabs have no reminders and give no grid, which ends the call.
    QTreeWidget *grille = page == TPageSoldesRepas::SeptJours   ? tvStatistique
                          : page == TPageSoldesRepas::TousEleves ? tvComplet
                          : page == TPageSoldesRepas::Personnel  ? tvPersonnel
                                                                 : nullptr;
    if (!grille)
        return;
    const QList<TLigneSoldeRepas> coches = Lignes(grille, true);
    const QList<TEleve *> eleves = FsrEleves(coches);
    const QList<TPersonnel *> personnels = FsrPersonnels(coches);
    if (page == TPageSoldesRepas::TousEleves && eleves.isEmpty()) {
        ShowWarning(kFsrSmsAucunEleve);
        return;
    }
    if (page == TPageSoldesRepas::Personnel && personnels.isEmpty()) {
        ShowWarning(kFsrSmsAucunPersonnel);
        return;
    }
    // This list may hold pupils and staff, so one ticked row of either kind is enough, and both
    // sendings below can take place.
    if (page == TPageSoldesRepas::SeptJours && coches.isEmpty()) {
        ShowWarning(kFsrSmsAucunePersonne);
        return;
    }
    // Off until the sending ends, so that a second click cannot start it again meanwhile.
    btnSMS->setEnabled(false);
    try {
        // Pupils go first; if their sending raises, the staff's is not tried.
        if (!eleves.isEmpty())
            SendPupilSmsReminders(*m_ecole, eleves, this);
        if (!personnels.isEmpty())
            SendStaffSmsReminders(*m_ecole, personnels, this);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    btnSMS->setEnabled(true);
    // Whoever was reminded leaves the seven-day list with his new date.
    Currency seuil;
    if (page == TPageSoldesRepas::SeptJours && LitSeuil(false, seuil))
        BuildPupilLists(seuil);
}

// The order matters: the year is checked first, then the rows, and only then is the user asked.
// Nothing is transferred before the confirmation.
void TFrmStatistiqueRepas::btnTransfertClick()
{
    if (!m_ecole)
        return;
    const QString refus = VerifieTransfertSoldesRepas(*m_ecole);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    // Every row in grid order with its tick, and its item beside.
    QList<TLigneSoldeRepas> lignes;
    QList<QTreeWidgetItem *> items;
    if (!LignesGrilleSoldes(tvPositif, kFsrRoleLigne, m_positif, lignes, items)) {
        ShowWarning(kSoldesRepasTransfertAucun);
        return;
    }
    if (!AskConfirmation(QuestionTransfertSoldesRepas(*m_ecole)))
        return;
    TResultatTransfertSoldesRepas r;
    try {
        // The year of GlobalParams.ANNEE is opened as a second TEcole for the transfer alone and
        // is destroyed at the end of this block, even on an error.
        TEcole courante(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(), std::nullopt,
                        false);
        r = TransferBalances(*m_ecole, courante, lignes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // Only the grid loses these rows. m_positif keeps its own, so the indexes held by the
    // remaining items still point to the right ones.
    RetireItemsSoldes(tvPositif, items, r.Retires);
    ShowTotals();
    if (r.NonInscrits > 0)
        ShowWarning(MessageSoldesRepasNonInscrits());
    ShowMessage(MessageFinTransfertSoldesRepas(r));
}

// Exports only ticked rows of the overall balances. Cancelling the dialog ends quietly, while a
// failed write shows the text left in erreur.
void TFrmStatistiqueRepas::btnExcelClick()
{
    const QList<TLigneSoldeRepas> coches = Lignes(tvPositif, true);
    if (coches.isEmpty()) {
        ShowWarning(kSoldesRepasExportAucun);
        return;
    }
    QFileDialog dialogue(this);
    dialogue.setObjectName(QStringLiteral("SaveDialog1"));
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets this one: "soldes" becomes "soldes.csv".
    dialogue.setDefaultSuffix(QStringLiteral("csv"));
    dialogue.setNameFilter(QStringLiteral("Fichier CSV (*.csv)"));
    dialogue.selectFile(kSoldesRepasFichier);
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return;
    TResultatRemboursementRepas r;
    QString erreur;
    if (!ExportRefundCsv(dialogue.selectedFiles().constFirst(), coches, r, erreur)) {
        ShowError(erreur);
        return;
    }
    ShowInfo(MessageRemboursementRepas(r));
}

void TFrmStatistiqueRepas::PrintBalanceRecap()
{
    if (!m_ecole)
        return;
    const TRecapSoldesRepas recap = RecapSoldesRepas(*m_ecole, Groupes(), m_ecole->GetDateServeur());
    if (recap.Lignes.isEmpty()) {
        ShowWarning(kSoldesRepasRecapAucun);
        return;
    }
    // The ticked rows as a grid of their own, its columns as wide as the
    // window's.
    QTreeWidget source;
    source.setColumnCount(int(recap.Titres.size()));
    source.setHeaderLabels(recap.Titres);
    // Recap column c takes the width of grid column c, including any change the user made to it.
    for (int c = 0; c < recap.Titres.size(); ++c)
        source.setColumnWidth(c, tvPositif->columnWidth(c));
    // FsrItem creates rows unticked, so each is ticked here for the report, which is filled from
    // the ticked rows.
    for (const QStringList &ligne : recap.Lignes)
        FsrItem(nullptr, &source, ligne, -1)->setCheckState(0, Qt::Checked);
    QTreeWidget arbre(this);
    arbre.hide();
    arbre.resize(0, 0);
    // Declared after the two trees it is given, so it is destroyed before them.
    TRapport rapport(recap.NomRapport, ModeleRecapSoldes(), &arbre);
    rapport.SetColumnsFromTreeGridChecked(&source, -1);
    rapport.SetVariable(QStringLiteral("AnneeScolaire"), recap.AnneeScolaire);
    rapport.ShowReport();
}

// Only the two pupil lists lead to an offer with a choice of documents. The overall balances and
// the staff print at once, and the invoiced tab prints nothing.
void TFrmStatistiqueRepas::OffreImpression()
{
    if (!m_ecole || !isVisible())
        return;
    switch (PageCourante()) {
    case TPageSoldesRepas::Factures:
        return;
    case TPageSoldesRepas::Globaux:
        PrintBalanceRecap();
        return;
    case TPageSoldesRepas::Personnel: {
        const QList<TPersonnel *> personnels = FsrPersonnels(Lignes(tvPersonnel, true));
        if (personnels.isEmpty()) {
            ShowWarning(kFsrAucunPersonnel);
            return;
        }
        try {
            // The staff are given no choice of document, so the report number is fixed at 0.
            PrintStaffLetters(*m_ecole, personnels, 0, this);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
        return;
    }
    case TPageSoldesRepas::SeptJours:
    case TPageSoldesRepas::TousEleves:
        break;
    }
    const QList<TLigneSoldeRepas> coches = Lignes(m_listMode == 0 ? tvStatistique : tvComplet, true);
    // The seven-day list offers the letters for a ticked staff row too; they
    // hold no letter for him.
    if (m_listMode == 0 ? coches.isEmpty() : FsrEleves(coches).isEmpty()) {
        ShowWarning(kFsrAucunEleve);
        return;
    }
    TPrintOfferMessage offre;
    // The choice comes back to Imprime as an index, so the optional title goes last and the first
    // two keep their places with or without it.
    offre.Reports = {QStringLiteral("Document d'approvisionnement du compte"), QStringLiteral("Document de rappel")};
    if (GlobalParams.PRJ_FONDAM)
        offre.Reports << QStringLiteral("Document d'approvisionnement du compte au fondamental");
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmStatistiqueRepas::Imprime(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    m_chosenReport = choix.ReportIndex;
    // The ticks are read again here, so what is printed follows the grid at the time of the
    // choice, not of the offer. Staff rows are dropped.
    const QList<TEleve *> eleves = FsrEleves(Lignes(m_listMode == 0 ? tvStatistique : tvComplet, true));
    try {
        PrintBalanceLetters(*m_ecole, eleves, m_chosenReport, this);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Keeps the current tab and threshold text. A null year stops after the clearing and leaves the
// grids empty.
void TFrmStatistiqueRepas::ChangeAnnee(TEcole *ecole)
{
    // The former year's persons are gone: no row may keep one.
    m_ecole = ecole;
    for (QTreeWidget *g : {tvStatistique, tvComplet, tvPersonnel, tvPositif, tvFacturer}) {
        const QSignalBlocker bloque(g);
        g->clear();
    }
    m_septJours.clear();
    m_complet.clear();
    m_personnel.clear();
    m_facturer.clear();
    m_positif.clear();
    if (!m_ecole)
        return;
    try {
        m_ecole->ChargeSoldesRepas();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    Currency seuil;
    // If the threshold cannot be read, a warning is shown and the pupil and staff lists stay
    // empty; the overall balances do not use it and are built anyway.
    if (LitSeuil(true, seuil)) {
        BuildPupilLists(seuil);
        BuildStaffList(seuil);
    }
    BuildGlobalBalances();
    ShowTotals();
    UpdateTransferButton();
}

void TFrmStatistiqueRepas::customEvent(QEvent *event)
{
    // The two functions handle the offer and the choice; a true result means the event was a print
    // message and is dealt with.
    if (RouteImpression(
            event, [this] { OffreImpression(); }, [this](const TPrintChoiceMessage &choix) { Imprime(choix); }))
        return;
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // Once docked, the window's top-level window is the main one, and the new year is taken
        // from there.
        auto *main = qobject_cast<TFrmMain *>(window());
        if (main && main->Ecole())
            ChangeAnnee(main->Ecole());
        return;
    }
    QWidget::customEvent(event);
}

void InstallStatistiqueRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnStatistiqueRepas");
    c.Caption = QStringLiteral("Statistique des paiements");
    c.Action = [](TFrmMain &main) {
        if (!VersionModuleRepasAcceptee())
            return;
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiqueRepas(parent); },
                                 kTagStatistiqueRepas))
            return;
        auto *form = qobject_cast<TFrmStatistiqueRepas *>(main.DockedForm());
        if (!form)
            return;
        // Has to precede show: the show event runs PrepareWindow, which does nothing without a
        // year.
        form->Initialise(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}

/*
 * Lists a school year's childcare balances in a tickable grid with totals below, and carries the
 * ticked ones over to the current year. The first show fills the totals and the transfer button at
 * once, then posts the window a message whose handling loads the grid. Each row finds its pupil
 * through a position in m_lignes, so the two are emptied and refilled together. A filter change
 * reloads the grid alone, while a year change also renews the totals and the button.
 */
#include "childcare/ui/Frm_StatistiqueGarderie.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "fees/ui/PanneauSoldes.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <optional>

namespace {

constexpr int kTagStatistiqueGarderie = 151;
constexpr int kFsgRoleLigne = Qt::UserRole + 1;

// Amounts compare as amounts, the other columns as text without regard to case.
class TItemSoldeGarderie : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;

    // The tree tells which column is being sorted, and an item outside a tree falls back to column
    // 0. In the amount column 9 comes before 100, where a text comparison would put 100 first.
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        const QTreeWidget *grille = treeWidget();
        const int colonne = grille ? grille->sortColumn() : 0;
        return CompareCellulesSoldesGarderie(text(colonne), autre.text(colonne),
                                             colonne == kColonneMontantSoldesGarderie, false) < 0;
    }
};

} // namespace

TFrmStatistiqueGarderie::TFrmStatistiqueGarderie(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistiqueGarderie"));
    setWindowTitle(QStringLiteral("Statistique des paiements"));
    auto *l = new QVBoxLayout(this);

    const TPanneauTransfertSoldes transfert = CreePanneauTransfertSoldes(this);
    panTransfert = transfert.Panneau;
    btnTransfert = transfert.Transfert;
    btnPositif = transfert.Positifs;
    btnNegatif = transfert.Negatifs;
    transfert.Ligne->addStretch(1);
    l->addWidget(panTransfert);

    // The balances page of the family's shared layout; its other pages have
    // no behaviour here.
    pageStatistique = new QTabWidget(this);
    pageStatistique->setObjectName(QStringLiteral("pageStatistique"));
    tabPositif = new QWidget(pageStatistique);
    tabPositif->setObjectName(QStringLiteral("tabPositif"));
    auto *lv = new QVBoxLayout(tabPositif);
    lv->setContentsMargins(2, 2, 2, 2);
    auto *barre = new QHBoxLayout;
    SpeedButton3 = BoutonOutilSoldes("SpeedButton3", QStringLiteral("Tous"),
                                     QStringLiteral("Tous sélectionner"), tabPositif);
    SpeedButton4 = BoutonOutilSoldes("SpeedButton4", QStringLiteral("Aucun"),
                                     QStringLiteral("Ne rien sélectionner"), tabPositif);
    barre->addWidget(SpeedButton3);
    barre->addWidget(SpeedButton4);
    barre->addStretch(1);
    lv->addLayout(barre);
    tvPositif = new QTreeWidget(tabPositif);
    tvPositif->setObjectName(QStringLiteral("tvPositif"));
    const QStringList titres = ColonnesSoldesGarderie();
    tvPositif->setColumnCount(int(titres.size()));
    tvPositif->setHeaderLabels(titres);
    // The loop below runs over the titles, so a column added to ColonnesSoldesGarderie needs its
    // width here too: the array holds five.
    const int largeurs[] = {220, 130, 85, 110, 150};
    for (int i = 0; i < titres.size(); ++i)
        tvPositif->setColumnWidth(i, largeurs[i]);
    tvPositif->setRootIsDecorated(false);
    tvPositif->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvPositif->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvPositif->header()->setSectionsClickable(true);
    tvPositif->header()->setSortIndicatorShown(true);
    lv->addWidget(tvPositif, 1);
    pageStatistique->addTab(tabPositif, QStringLiteral("Solde globaux"));
    l->addWidget(pageStatistique, 1);

    auto *totaux = new QGridLayout;
    totaux->addWidget(new QLabel(QStringLiteral("Montant total des balances positives :"), this), 0, 0);
    lblTotalPositif = new QLabel(this);
    lblTotalPositif->setObjectName(QStringLiteral("lblTotalPositif"));
    totaux->addWidget(lblTotalPositif, 0, 1, Qt::AlignRight);
    totaux->addWidget(new QLabel(QStringLiteral("Montant total des balances négatives :"), this), 1, 0);
    lblTotalNegatif = new QLabel(this);
    lblTotalNegatif->setObjectName(QStringLiteral("lblTotalNegatif"));
    totaux->addWidget(lblTotalNegatif, 1, 1, Qt::AlignRight);
    totaux->setColumnStretch(2, 1);
    l->addLayout(totaux);

    // Toggling either filter rebuilds the rows, and ticks already set are lost because new rows
    // start unticked. The totals are computed without the filters and need no refresh.
    connect(btnPositif, &QToolButton::toggled, this, [this] { ChargerSoldes(); });
    connect(btnNegatif, &QToolButton::toggled, this, [this] { ChargerSoldes(); });
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { CheckAll(true); });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] { CheckAll(false); });
    connect(btnTransfert, &QPushButton::clicked, this, &TFrmStatistiqueGarderie::TransfererSoldes);
    connect(pageStatistique, &QTabWidget::currentChanged, this, [this] { ActiverTransfert(); });
    connect(tvPositif->header(), &QHeaderView::sectionClicked, this, [this](int colonne) { Trie(colonne); });
    RegisterMessageReceiver(this);
}

TFrmStatistiqueGarderie::~TFrmStatistiqueGarderie() = default;

// Until the first load the pointer is only stored, for the deferred load to pick up. After it,
// another year goes through ChangeAnnee and the same pointer causes no reload. The window does not
// own the year, which must outlive its use here.
void TFrmStatistiqueGarderie::SetEcole(TEcole *ecole)
{
    if (m_charge && ecole != m_ecole) {
        ChangeAnnee(ecole);
        return;
    }
    m_ecole = ecole;
}

void TFrmStatistiqueGarderie::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_montre)
        return;
    // The list is built once the window is on screen.
    m_montre = true;
    Initialiser();
    // Posted rather than called, so the load runs from the event loop after this handler has
    // returned. m_montre keeps later shows from posting it again.
    QCoreApplication::postEvent(this, new TWindowMessage(MSG_CHARGEMENT_DIFFERE));
}

void TFrmStatistiqueGarderie::closeEvent(QCloseEvent *event)
{
    Vide();
    QWidget::closeEvent(event);
}

void TFrmStatistiqueGarderie::Initialiser()
{
    AfficherTotaux();
    ActiverTransfert();
}

// A row left behind would hold a position into an emptied list, hence the two clears together. The
// tree owns its items and deletes them here, so no item pointer may be kept across this call.
void TFrmStatistiqueGarderie::Vide()
{
    const QSignalBlocker bloque(tvPositif);
    tvPositif->clear();
    m_lignes.clear();
}

// Waiting events run first and may change the window's state, so m_ecole and the filter buttons
// are read only after them. Without a year the grid stays empty and m_charge is left as it was.
void TFrmStatistiqueGarderie::ChargerSoldes()
{
    QApplication::processEvents();
    Vide();
    if (!m_ecole)
        return;
    // Set before the read, so a failed read still counts as a load and SetEcole with another year
    // will try again. After a failure m_lignes is still empty from Vide and no row is added.
    m_charge = true;
    TFiltreSoldesGarderie filtre;
    filtre.Positifs = btnPositif->isChecked();
    filtre.Negatifs = btnNegatif->isChecked();
    try {
        m_lignes = ListeSoldesGarderie(*m_ecole, filtre);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    const QSignalBlocker bloque(tvPositif);
    tvPositif->setUpdatesEnabled(false);
    tvPositif->setSortingEnabled(false);
    for (int i = 0; i < m_lignes.size(); ++i) {
        auto *item = new TItemSoldeGarderie(tvPositif, m_lignes[i].Cellules);
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
        item->setCheckState(0, Qt::Unchecked);
        // This is the position in m_lignes, not in the grid, because sorting moves the rows but
        // not the list. The row made from m_lignes[2] still answers 2 once sorted to the top.
        item->setData(0, kFsgRoleLigne, i);
        item->setTextAlignment(kColonneMontantSoldesGarderie, Qt::AlignRight | Qt::AlignVCenter);
    }
    tvPositif->setUpdatesEnabled(true);
}

void TFrmStatistiqueGarderie::AfficherTotaux()
{
    // With no year, or when the read fails, t keeps its default values and these replace whatever
    // sums the labels showed.
    TTotauxSoldesGarderie t;
    if (m_ecole) {
        try {
            t = TotauxSoldesGarderie(*m_ecole);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    lblTotalPositif->setText(TotalSoldeGarderie(t.Positif));
    lblTotalNegatif->setText(TotalSoldeGarderie(t.Negatif));
}

void TFrmStatistiqueGarderie::ActiverTransfert()
{
    // The null test must stay first, since the second operand dereferences m_ecole. The result
    // depends on the year and the page in front, so a change of either has to call this method
    // again.
    btnTransfert->setEnabled(m_ecole &&
                             TransfertSoldesGarderiePossible(*m_ecole, pageStatistique->currentWidget() == tabPositif));
}

void TFrmStatistiqueGarderie::CheckAll(bool etat)
{
    CocheTousNoeuds(etat, tvPositif);
}

void TFrmStatistiqueGarderie::Trie(int colonne)
{
    // Each click turns the order over.
    m_colonneTri = colonne;
    // sortItems also sets the header's sort indicator, from which the items' operator< learns the
    // column. m_descendant starts true and is shared by the columns: a first click on column 4
    // sorts it descending, then a click on column 0 sorts that one ascending.
    tvPositif->sortItems(colonne, m_descendant ? Qt::DescendingOrder : Qt::AscendingOrder);
    m_descendant = !m_descendant;
}

// Returns copies in the order the grid shows, each with the tick read from its row; the entries of
// m_lignes are not changed.
QList<TLigneSoldeGarderie> TFrmStatistiqueGarderie::Lignes(bool cochees) const
{
    QList<TLigneSoldeGarderie> lignes;
    for (QTreeWidgetItemIterator it(tvPositif); *it; ++it) {
        const int index = (*it)->data(0, kFsgRoleLigne).toInt();
        const bool coche = (*it)->checkState(0) == Qt::Checked;
        if (index < 0 || index >= m_lignes.size() || (cochees && !coche))
            continue;
        TLigneSoldeGarderie l = m_lignes[index];
        l.Coche = coche;
        lignes << l;
    }
    return lignes;
}

void TFrmStatistiqueGarderie::TransfererSoldes()
{
    if (!m_ecole)
        return;
    const QString refus = VerifieTransfertSoldesGarderie(*m_ecole);
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    QList<TLigneSoldeGarderie> lignes;
    QList<QTreeWidgetItem *> items;
    if (!LignesGrilleSoldes(tvPositif, kFsgRoleLigne, m_lignes, lignes, items)) {
        ShowWarning(kSoldesGarderieAucun);
        return;
    }
    if (!AskConfirmation(QuestionTransfertSoldesGarderie(*m_ecole)))
        return;
    TResultatTransfertSoldesGarderie r;
    try {
        // The receiving year is built for this transfer alone and destroyed at the end of the try
        // block, while r is declared outside for the messages below. A failure returns before any
        // row leaves the grid.
        TEcole courante(QStringLiteral("0"), GlobalParams.ANNEE, QString(), false, TDateTime(), std::nullopt, false);
        r = TransfererSoldesGarderie(*m_ecole, courante, lignes);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // m_lignes is not shortened, so the positions held by the remaining rows stay right. Without a
    // reload, those rows also keep their order.
    RetireItemsSoldes(tvPositif, items, r.Retires);
    AfficherTotaux();
    if (r.NonInscrits > 0)
        ShowWarning(MessageSoldesGarderieNonInscrits());
    ShowInfo(MessageFinTransfertSoldesGarderie(r));
}

// ChargerSoldes runs waiting events before its own Vide, so the rows are emptied here first and no
// event meets old rows beside the new m_ecole. A null year leaves an empty grid and a disabled
// transfer button.
void TFrmStatistiqueGarderie::ChangeAnnee(TEcole *ecole)
{
    // No row may keep a pupil of the former year.
    Vide();
    m_ecole = ecole;
    ChargerSoldes();
    AfficherTotaux();
    ActiverTransfert();
}

void TFrmStatistiqueGarderie::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_CHARGEMENT_DIFFERE:
        ChargerSoldes();
        return;
    case MSG_ANNEE_CHANGEE: {
        // The new year comes from the main window; if the form's top-level window is not a
        // TFrmMain, it keeps the year it has.
        auto *main = qobject_cast<TFrmMain *>(window());
        if (main)
            ChangeAnnee(main->Ecole());
        return;
    }
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        // Nothing to print from this window.
        return;
    default:
        QWidget::customEvent(event);
    }
}

void InstallStatistiqueGarderieCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Garderie")));
    c.ObjectName = QStringLiteral("btnStatistiquesGarderies");
    c.Caption = QStringLiteral("Statistique des paiements");
    c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_GARDERI; };
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiqueGarderie(parent); },
                                 kTagStatistiqueGarderie))
            return;
        auto *form = qobject_cast<TFrmStatistiqueGarderie *>(main.DockedForm());
        if (!form)
            return;
        // Given before show(), because the first showEvent reads m_ecole for the totals and the
        // button.
        form->SetEcole(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}

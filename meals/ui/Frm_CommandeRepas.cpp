/*
 * Builds the meal statistics window, loads the meals of a chosen period and shows them as priced
 * groups, as reservations to tick, and as a per-class list kept for printing. DockeCommandeRepas
 * calls Init and then shows the window; the first show runs FormShow, which queues
 * RefreshAfterLoad. After that, refreshes and date changes re-read m_repas through RecreeRepas and
 * the Construit methods refill the trees from it. m_remplit mutes widget signals while code fills
 * or ticks, and m_arret, set on closing, turns the list builders into no-ops. Print requests
 * arrive through customEvent and end in Imprime.
 */
#include "meals/ui/Frm_CommandeRepas.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "kiosks/Class_Restaurant.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/EchangeRepasLmv.h"
#include "meals/ui/DocumentsCommandeRepas.h"
#include "meals/ui/StatutLmv.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/OutilsArbreGrille.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Handed to DockModuleForm together with the factory that creates the window.
constexpr int kTagCommandeRepas = 0;
// The meal row an entry of the reservation list stands for.
constexpr int kRoleRepasCommande = Qt::UserRole + 1;
// Background of the group heading rows in tvRepas, paired there with white text.
const QColor kFondGroupeCommande(0x33, 0x99, 0xff);

// The caption doubles as the tooltip, and parent owns the button. nom is read as Latin-1, so keep
// object names plain ASCII.
QToolButton *CommandeRepasBouton(QWidget *parent, const char *nom, const QString &texte, bool cochable = false)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(nom));
    b->setText(texte);
    b->setToolTip(texte);
    b->setCheckable(cochable);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// The menu owns the action. The initial tick is set here, before the caller connects anything, so
// it starts no rebuild.
QAction *CommandeRepasAction(QMenu *menu, const char *nom, const QString &texte, bool cochee)
{
    QAction *a = menu->addAction(texte);
    a->setObjectName(QLatin1String(nom));
    a->setCheckable(true);
    a->setChecked(cochee);
    return a;
}

} // namespace

// Creates the widgets and wires them without reading any data. m_ecole is still null at this
// point, so a handler that fires early returns at once.
TFrmCommandeRepas::TFrmCommandeRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCommandeRepas"));
    setWindowTitle(QStringLiteral("Statistique des repas"));
    auto *layout = new QVBoxLayout(this);

    auto *entete = new QHBoxLayout;
    auto *titre = new QLabel(QStringLiteral("Statistique des repas"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    QFont f = titre->font();
    // Scales the default font, for example from 10 points to 14.
    f.setPointSizeF(f.pointSizeF() * 1.4);
    f.setBold(true);
    titre->setFont(f);
    entete->addWidget(titre);
    entete->addStretch();
    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblTime->setContentsMargins(0, 0, 20, 0);
    entete->addWidget(lblTime);
    layout->addLayout(entete);

    auto *periode = new QHBoxLayout;
    periode->addWidget(new QLabel(QStringLiteral("Récapitulatif du:"), this));
    dtpDebut = new QDateEdit(this);
    dtpDebut->setObjectName(QStringLiteral("dtpDebut"));
    dtpFin = new QDateEdit(this);
    dtpFin->setObjectName(QStringLiteral("dtpFin"));
    // setCalendarPopup(true) has to precede calendarWidget(), which returns null on an editor
    // without a popup. A picked day and a typed date both lead to DatesChange, which ignores a
    // period that is already loaded.
    for (QDateEdit *d : {dtpDebut, dtpFin}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        d->setDate(Clock::Today().ToDate());
        connect(d->calendarWidget(), &QCalendarWidget::clicked, this, [this] { DatesChange(); });
        connect(d, &QDateEdit::editingFinished, this, [this] { DatesChange(); });
    }
    periode->addWidget(dtpDebut);
    periode->addWidget(new QLabel(QStringLiteral("au"), this));
    periode->addWidget(dtpFin);
    cmbFamille = CommandeRepasBouton(this, "cmbFamille", QStringLiteral("Tous les repas"));
    cmbFamille->setPopupMode(QToolButton::InstantPopup);
    menuFamille = new QMenu(cmbFamille);
    menuFamille->setObjectName(QStringLiteral("menuFamille"));
    // The order of these actions matters: Filtre turns position g in miFamilles into kind g + 1.
    // The toggled signal is connected after the initial setChecked, so creating the menu does not
    // call ConstruitGroupes.
    for (const QString &g : GenresCommandeRepas()) {
        QAction *a = menuFamille->addAction(g);
        a->setCheckable(true);
        a->setChecked(true);
        connect(a, &QAction::toggled, this, [this] {
            MetAJourFamille();
            ConstruitGroupes();
        });
        miFamilles << a;
    }
    cmbFamille->setMenu(menuFamille);
    periode->addWidget(cmbFamille);
    lblBorne = new QLabel(QStringLiteral("Restaurant :"), this);
    lblBorne->setObjectName(QStringLiteral("lblBorne"));
    cmbBorne = new QComboBox(this);
    cmbBorne->setObjectName(QStringLiteral("cmbBorne"));
    cmbBorne->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(cmbBorne, &QComboBox::currentIndexChanged, this, &TFrmCommandeRepas::cmbBorneChange);
    periode->addWidget(lblBorne);
    periode->addWidget(cmbBorne);
    lblTypeRepas = new QLabel(QStringLiteral("Type de repas :"), this);
    lblTypeRepas->setObjectName(QStringLiteral("lblTypeRepas"));
    cmbTypeRepas = new QComboBox(this);
    cmbTypeRepas->setObjectName(QStringLiteral("cmbTypeRepas"));
    connect(cmbTypeRepas, &QComboBox::currentIndexChanged, this, [this] { ConstruitGroupes(); });
    lblTypeRepas->hide();
    cmbTypeRepas->hide();
    periode->addWidget(lblTypeRepas);
    periode->addWidget(cmbTypeRepas);
    periode->addStretch();
    layout->addLayout(periode);

    auto *outils = new QHBoxLayout;
    btnRefresh = CommandeRepasBouton(this, "btnRefresh", QStringLiteral("Actualiser la liste"));
    sbtnAll = CommandeRepasBouton(this, "sbtnAll", QStringLiteral("Inclure les réservations qui ont été prises"), true);
    btnSuppression = CommandeRepasBouton(this, "btnSuppression", QStringLiteral("Supprimer les réservations"));
    btnValidation = CommandeRepasBouton(this, "btnValidation", QStringLiteral("Valider les réservations"));
    SpeedButton1 =
        CommandeRepasBouton(this, "SpeedButton1", QStringLiteral("Exporter les présences des élèves internes"));
    btnSelectAll = CommandeRepasBouton(this, "btnSelectAll", QStringLiteral("Tous sélectionner"));
    btnSelectNone = CommandeRepasBouton(this, "btnSelectNone", QStringLiteral("Ne rien sélectionner"));
    btnFiltre = CommandeRepasBouton(this, "btnFiltre", QStringLiteral("Filtrer la liste"));
    SpeedButton2 = CommandeRepasBouton(this, "SpeedButton2", QStringLiteral("Affichage"));
    for (QToolButton *b : {btnRefresh, sbtnAll, btnSuppression, btnValidation, SpeedButton1})
        outils->addWidget(b);
    outils->addStretch();
    layout->addLayout(outils);

    popMenuFiltre = new QMenu(this);
    popMenuFiltre->setObjectName(QStringLiteral("popMenuFiltre"));
    miFondamental = CommandeRepasAction(popMenuFiltre, "miFondamental", QStringLiteral("Afficher les élèves du fondamental"), true);
    miSecondaire = CommandeRepasAction(popMenuFiltre, "miSecondaire", QStringLiteral("Afficher les élèves du secondaire"), true);
    miPersonnel = CommandeRepasAction(popMenuFiltre, "miPersonnel", QStringLiteral("Afficher les membres du personnels"), true);
    // triggered, unlike toggled, is not emitted by setChecked, so RefreshAfterLoad can reset these
    // ticks without rebuilding the reservations.
    for (QAction *a : {miFondamental, miSecondaire, miPersonnel})
        connect(a, &QAction::triggered, this, [this] { ConstruitReservations(); });
    popMenuAffichage = new QMenu(this);
    popMenuAffichage->setObjectName(QStringLiteral("popMenuAffichage"));
    miTrierNom = CommandeRepasAction(popMenuAffichage, "miTrierNom", QStringLiteral("Trier par nom"), true);
    miTrierClasse = CommandeRepasAction(popMenuAffichage, "miTrierClasse", QStringLiteral("Trier par classe"), false);
    // An action group is exclusive by default: ticking one order unticks the other, which is why
    // OptionsReservations reads only miTrierClasse.
    auto *tri = new QActionGroup(this);
    tri->addAction(miTrierNom);
    tri->addAction(miTrierClasse);
    for (QAction *a : {miTrierNom, miTrierClasse})
        connect(a, &QAction::triggered, this, [this] { ConstruitReservations(); });
    // The menus open 40 pixels right of the button and 60 below it.
    auto ouvre = [](QToolButton *bouton, QMenu *menu) {
        // popup returns at once instead of waiting for a choice. For a button 24 pixels high the
        // menu's corner lands at (40, 84) in the button's coordinates.
        menu->popup(bouton->mapToGlobal(QPoint(40, bouton->height() + 60)));
    };
    connect(btnFiltre, &QToolButton::clicked, this, [=] { ouvre(btnFiltre, popMenuFiltre); });
    connect(SpeedButton2, &QToolButton::clicked, this, [=] { ouvre(SpeedButton2, popMenuAffichage); });

    PageStatistique = new QTabWidget(this);
    PageStatistique->setObjectName(QStringLiteral("PageStatistique"));
    tabRepas = new QWidget(PageStatistique);
    tabRepas->setObjectName(QStringLiteral("tabRepas"));
    auto *lr = new QVBoxLayout(tabRepas);
    tvRepas = new QTreeWidget(tabRepas);
    tvRepas->setObjectName(QStringLiteral("tvRepas"));
    tvRepas->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("P.U"), QStringLiteral("Quantité"),
                              QStringLiteral("Total"), QStringLiteral("montant")});
    // Column 4 carries the unit price as a plain number, filled by ConstruitGroupes for some
    // groups only; the user sees columns 0 to 3.
    tvRepas->setColumnHidden(4, true);
    tvRepas->setColumnWidth(0, 320);
    lr->addWidget(tvRepas);
    tvTotaux = new QTreeWidget(tabRepas);
    tvTotaux->setObjectName(QStringLiteral("tvTotaux"));
    tvTotaux->setHeaderLabels({QStringLiteral("Total"), QString(), QString(), QStringLiteral("0 €")});
    tvTotaux->setColumnWidth(0, 320);
    tvTotaux->headerItem()->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
    // The grand total lives in this tree's header, so the height is fixed to the header plus 4
    // pixels and no row area shows.
    tvTotaux->setFixedHeight(tvTotaux->header()->sizeHint().height() + 4);
    lr->addWidget(tvTotaux);
    // Keeps the total under the Total column when the user drags a column edge in tvRepas. The
    // widths set above were applied before this connection, hence the separate setColumnWidth on
    // both trees.
    connect(tvRepas->header(), &QHeaderView::sectionResized, tvTotaux,
            [this](int c, int, int w) { tvTotaux->setColumnWidth(c, w); });
    PageStatistique->addTab(tabRepas, QStringLiteral("Repas"));

    tabReservation = new QWidget(PageStatistique);
    tabReservation->setObjectName(QStringLiteral("tabReservation"));
    auto *lres = new QVBoxLayout(tabReservation);
    tvReservation = new QTreeWidget(tabReservation);
    tvReservation->setObjectName(QStringLiteral("tvReservation"));
    tvReservation->setHeaderLabels({QStringLiteral("Nom et prénom de l'élève"), QStringLiteral("Classe"),
                                    QStringLiteral("Type de réservation"), QStringLiteral("Date de réservation"),
                                    QStringLiteral("Absence")});
    tvReservation->setColumnWidth(0, 260);
    tvReservation->setColumnWidth(1, 130);
    tvReservation->setColumnWidth(2, 160);
    tvReservation->setColumnWidth(3, 150);
    // itemChanged fires for text, icon and tick changes, whether they come from the user or from
    // code. Only a tick in column 0 on an entry with children, made outside a fill, is passed
    // down.
    connect(tvReservation, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int colonne) {
        // A class or staff-type entry carries its sub-entries along.
        if (colonne == 0 && !m_remplit && item->childCount() > 0)
            CocheBranche(item, item->checkState(0));
    });
    // The selection, filter and display buttons belong to the reservations tab.
    auto *outilsReservation = new QHBoxLayout;
    // The buttons were created on the form and move to the tab here. Changing the parent hides a
    // widget, so their visibility is settled by BoutonsOnglet at the end of the constructor and on
    // each tab change.
    for (QToolButton *b : {btnSelectAll, btnSelectNone, btnFiltre, SpeedButton2}) {
        b->setParent(tabReservation);
        outilsReservation->addWidget(b);
    }
    outilsReservation->addStretch();
    lres->addLayout(outilsReservation);
    lres->addWidget(tvReservation);
    PageStatistique->addTab(tabReservation, QStringLiteral("Réservations"));

    tabClasse = new QWidget(PageStatistique);
    tabClasse->setObjectName(QStringLiteral("tabClasse"));
    auto *lc = new QVBoxLayout(tabClasse);
    tvClasse = new QTreeWidget(tabClasse);
    tvClasse->setObjectName(QStringLiteral("tvClasse"));
    tvClasse->setHeaderLabels({QStringLiteral("Nom"), QStringLiteral("Repas")});
    lc->addWidget(tvClasse);
    // The tab is added but kept hidden. ConstruitClasses still fills its tree, and the m_classes
    // list built with it feeds report 8.
    PageStatistique->setTabVisible(PageStatistique->addTab(tabClasse, QStringLiteral("Classes")), false);
    // Connected after the tabs are added, so the currentChanged emitted for the first one does not
    // reach the slot.
    connect(PageStatistique, &QTabWidget::currentChanged, this, &TFrmCommandeRepas::PageStatistiqueChange);
    layout->addWidget(PageStatistique, 1);

    connect(btnRefresh, &QToolButton::clicked, this, &TFrmCommandeRepas::btnRefreshClick);
    // Toggling this button runs the complete refresh, import included; its new state reaches the
    // list through OptionsReservations.
    connect(sbtnAll, &QToolButton::clicked, this, &TFrmCommandeRepas::btnRefreshClick);
    connect(btnSuppression, &QToolButton::clicked, this, &TFrmCommandeRepas::btnSuppressionClick);
    connect(btnValidation, &QToolButton::clicked, this, &TFrmCommandeRepas::btnValidationClick);
    connect(btnSelectAll, &QToolButton::clicked, this, &TFrmCommandeRepas::btnSelectAllClick);
    connect(btnSelectNone, &QToolButton::clicked, this, &TFrmCommandeRepas::btnSelectNoneClick);
    connect(SpeedButton1, &QToolButton::clicked, this, &TFrmCommandeRepas::SpeedButton1Click);
    BoutonsOnglet();
}

// Libere may already have run from closeEvent; a second call only resets pointers that are already
// empty.
TFrmCommandeRepas::~TFrmCommandeRepas()
{
    Libere();
}

// Must run before the first show: FormShow returns early without a year, and showEvent calls it
// only once. The year is borrowed, not owned. If the restaurants fail to load, the window still
// works and RemplitBornes hides the restaurant choice.
void TFrmCommandeRepas::Init(TEcole *ecole)
{
    m_ecole = ecole;
    try {
        m_restaurants = std::make_unique<TAllRestaurant>();
    } catch (const Exception &e) {
        m_restaurants.reset();
        ShowError(e.Message());
    }
}

// Reads the widgets afresh at each call, apart from the restaurant, which comes from m_restoId.
TFiltreCommandeRepas TFrmCommandeRepas::Filtre() const
{
    TFiltreCommandeRepas f;
    f.Debut = TDateTime::FromDate(dtpDebut->date());
    f.Fin = TDateTime::FromDate(dtpFin->date());
    f.RestoId = m_restoId;
    // Genres is indexed from 1 while the actions count from 0: miFamilles[0] sets Genres[1],
    // miFamilles[7] sets Genres[8].
    for (int g = 0; g < miFamilles.size(); ++g)
        f.Genres[g + 1] = miFamilles[g]->isChecked();
    return f;
}

// Gathers the display choices for ConstruitListeReservations. The meal kinds and the restaurant
// are not among them, so those two filters leave the reservations tab unchanged.
TOptionsReservationsRepas TFrmCommandeRepas::OptionsReservations() const
{
    TOptionsReservationsRepas o;
    o.ParClasse = miTrierClasse->isChecked();
    o.Fondamental = miFondamental->isChecked();
    o.Secondaire = miSecondaire->isChecked();
    o.Personnel = miPersonnel->isChecked();
    o.Toutes = sbtnAll->isChecked();
    return o;
}

void TFrmCommandeRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Qt sends a show event each time the window reappears; the flag keeps the initial load to the
    // first one.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Prepares the first load in a fixed order: the period is set to today, duplicates are removed,
// and only then is the collection read, so that it reflects the removal. A failed removal is
// reported and loading goes on.
void TFrmCommandeRepas::FormShow()
{
    dtpDebut->setDate(Clock::Today().ToDate());
    dtpFin->setDate(Clock::Today().ToDate());
    if (!m_ecole)
        return;
    // A user who may not change meals leaves the duplicates to another one.
    if (PeutEcrire(TDroitEcriture{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas})) {
        try {
            m_ecole->SupprimeDoublonsReservationsRepas();
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    RecreeRepas();
    // Has to exist before the queued refresh runs, because Importe does nothing without it.
    m_lmv = std::make_unique<TEchangeRepasLmv>(TPolitiqueLmv::CommandeRepas, m_ecole, StatutLmvBarrePrincipale());
    tvRepas->clear();
    // A placeholder row, cleared by the first ConstruitGroupes that gets past its checks.
    new QTreeWidgetItem(tvRepas, {QStringLiteral("Chargement des repas ... (calcul en cours)")});
    // The first refresh waits for the window to be on screen; a close before it stops it.
    QPointer<TFrmCommandeRepas> fenetre(this);
    // The lambda runs on a later turn of the event loop. The QPointer covers a window deleted in
    // between, and m_arret one that was closed but still exists.
    QMetaObject::invokeMethod(
        this,
        [fenetre] {
            if (fenetre && !fenetre->m_arret)
                fenetre->RefreshAfterLoad();
        },
        Qt::QueuedConnection);
}

// Completes the loading begun by FormShow. Online reservations are imported before the groups and
// classes are built, so both include them. The reservations tree is not filled here;
// PageStatistiqueChange does that when its tab is opened.
void TFrmCommandeRepas::RefreshAfterLoad()
{
    if (m_arret || !m_ecole)
        return;
    miTrierNom->setChecked(true);
    miFondamental->setChecked(true);
    miSecondaire->setChecked(true);
    miPersonnel->setChecked(true);
    PageStatistique->setCurrentWidget(tabRepas);
    {
        // Adding the first entry moves the current index from -1 to 0, which would call
        // ConstruitGroupes before the import. The inner scope ends the blocking as soon as the
        // list is filled.
        const QSignalBlocker bloque(cmbTypeRepas);
        cmbTypeRepas->clear();
        if (TTypesRepas *types = m_ecole->GetTypesRepas())
            for (int i = 0; i < types->Count(); ++i)
                cmbTypeRepas->addItem(types->GetItem(i)->LIBELLE);
    }
    Importe();
    ConstruitGroupes();
    ConstruitClasses();
    RemplitBornes();
    BoutonsOnglet();
    lblTime->setText(QStringLiteral("Dernière actualisation des données : ") + FormatTimeLong(Clock::Now()));
    // Set last, because DatesChange ignores the pickers until this is true.
    m_charge = true;
}

// Replaces the collection with one for the period now in the pickers. The old one is released
// first, so after a failure m_repas is null and the Construit methods return without touching
// their trees. Callers refill the reservations tree afterwards, since its items keep raw
// TRepasEleve pointers.
void TFrmCommandeRepas::RecreeRepas()
{
    m_repas.reset();
    if (!m_ecole)
        return;
    const TFiltreCommandeRepas f = Filtre();
    try {
        m_repas = std::make_unique<TRepasEleveByDate>(m_ecole->AnneeScolaire, f.Debut, f.Fin, m_ecole->AnneePassee);
    } catch (const Exception &e) {
        m_repas.reset();
        ShowError(e.Message());
    }
}

// Passes only the first day of the period: for the 3rd to the 7th, the import receives the 3rd. It
// is skipped when the collection failed to load or the exchange object has been released.
void TFrmCommandeRepas::Importe()
{
    if (m_lmv && m_repas)
        m_lmv->ImportOnlineReservations(nullptr, Filtre().Debut, m_repas.get());
}

// Serves both btnRefresh and sbtnAll. Unlike DatesChange it imports online reservations and
// updates the time label. The import sits between reading the collection and rebuilding the lists
// because it works on the new m_repas.
void TFrmCommandeRepas::btnRefreshClick()
{
    if (!m_ecole)
        return;
    RecreeRepas();
    m_ecole->ReleaseRepas();
    Importe();
    ConstruitGroupes();
    ConstruitReservations();
    ConstruitClasses();
    lblTime->setText(QStringLiteral("Dernière actualisation des données : ") + FormatTimeLong(Clock::Now()));
}

void TFrmCommandeRepas::DatesChange()
{
    if (!m_ecole || !m_charge)
        return;
    const TFiltreCommandeRepas f = Filtre();
    // editingFinished also fires when a picker merely loses focus, so an unchanged period is not
    // read again. When the previous read failed m_repas is null, and the same dates then trigger a
    // new attempt.
    if (m_repas && m_repas->DateDebut == f.Debut && m_repas->DateFin == f.Fin)
        return;
    RecreeRepas();
    ConstruitGroupes();
    ConstruitReservations();
    ConstruitClasses();
}

void TFrmCommandeRepas::cmbBorneChange(int index)
{
    if (m_remplit)
        return;
    // Entry 0 means all restaurants, so the others are shifted by one: index 3 selects
    // GetRestaurant(2). Index -1, entry 0 and an index beyond the list all give null, hence id 0,
    // which stands for no restaurant filter.
    const TRestaurant *r = index > 0 && m_restaurants && index - 1 < m_restaurants->Count()
                               ? m_restaurants->GetRestaurant(index - 1)
                               : nullptr;
    m_restoId = r ? r->Id : 0;
    // Only the groups use the restaurant; the reservation and class builders receive just the
    // dates, so they are not rebuilt.
    ConstruitGroupes();
}

void TFrmCommandeRepas::PageStatistiqueChange(int)
{
    BoutonsOnglet();
    if (PageStatistique->currentWidget() == tabRepas) {
        ConstruitGroupes();
    } else if (PageStatistique->currentWidget() == tabReservation) {
        // Handles pending events, such as painting the newly opened tab, before the list is built.
        // A close may be among them, and ConstruitReservations checks m_arret afterwards.
        QCoreApplication::processEvents();
        ConstruitReservations();
    }
}

// Matches the tools to the current tab. sbtnAll stays visible and is merely disabled elsewhere,
// while the reservation buttons and the kinds menu are shown or hidden.
void TFrmCommandeRepas::BoutonsOnglet()
{
    const bool reservations = PageStatistique->currentWidget() == tabReservation;
    sbtnAll->setEnabled(reservations);
    for (QToolButton *b : {btnSuppression, btnValidation, btnSelectAll, btnSelectNone, btnFiltre, SpeedButton2})
        b->setVisible(reservations);
    cmbFamille->setVisible(!reservations);
}

void TFrmCommandeRepas::MetAJourFamille()
{
    QStringList cochees;
    for (QAction *a : miFamilles)
        if (a->isChecked())
            cochees << a->text();
    // With all kinds ticked the caption is the general one; with two ticked it is their names
    // separated by a comma; with none it is empty.
    cmbFamille->setText(cochees.size() == miFamilles.size() ? QStringLiteral("Tous les repas")
                                                            : cochees.join(QStringLiteral(", ")));
}

void TFrmCommandeRepas::RemplitBornes()
{
    // Clearing and filling the combo box changes its index, and the flag stops cmbBorneChange from
    // rebuilding the groups each time. As the handler is muted, m_restoId has to be reset by hand
    // below.
    m_remplit = true;
    cmbBorne->clear();
    cmbBorne->addItem(QStringLiteral("Tous les restaurants"));
    const int n = m_restaurants ? m_restaurants->Count() : 0;
    for (int i = 0; i < n; ++i)
        cmbBorne->addItem(m_restaurants->GetRestaurant(i)->LIBELLE);
    cmbBorne->setCurrentIndex(0);
    m_restoId = 0;
    m_remplit = false;
    // With no restaurant, or after a failed load, the choice disappears along with its label.
    cmbBorne->setVisible(n > 0);
    lblBorne->setVisible(n > 0);
}

// Recomputes the groups from m_repas and redraws them, without reading the collection again. The
// result stays in m_groupes because report 0 prints it, so the printed list matches the last one
// built here.
void TFrmCommandeRepas::ConstruitGroupes()
{
    if (!m_ecole || !m_repas || m_arret)
        return;
    TTypesRepas *types = m_ecole->GetTypesRepas();
    if (!types)
        return;
    m_groupes = ConstruitGroupesRepas(*m_ecole, *m_repas, *types, Filtre());
    // With sorting on, rows would be repositioned while they are being added; it is switched back
    // on once the tree is complete.
    tvRepas->setSortingEnabled(false);
    tvRepas->clear();
    for (const TGroupeLignesCommande &g : m_groupes.Groupes) {
        auto *groupe = new QTreeWidgetItem(tvRepas, {g.Titre});
        for (int c = 0; c < 4; ++c) {
            groupe->setBackground(c, kFondGroupeCommande);
            groupe->setForeground(c, Qt::white);
        }
        // Only these two groups get a plain price in hidden column 4; for the others it stays
        // blank.
        const bool avecPrix =
            g.Groupe == TGroupeCommandeRepas::Comptabilises || g.Groupe == TGroupeCommandeRepas::Factures;
        for (const TLigneGroupeCommande &l : g.Lignes) {
            auto *ligne = new QTreeWidgetItem(groupe);
            ligne->setText(0, l.Libelle);
            ligne->setText(1, MontantCommandeRepas(l.Prix));
            ligne->setText(2, QString::number(l.Quantite));
            ligne->setText(3, MontantCommandeRepas(l.Total));
            ligne->setText(4, avecPrix ? QString::number(l.Prix.ToDouble()) : QString());
            for (int c = 1; c < 4; ++c)
                ligne->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        groupe->setExpanded(true);
    }
    tvRepas->setSortingEnabled(true);
    // Returns to ascending label order after each rebuild, whatever column the user had sorted by.
    // Group headings are sorted by their titles too.
    tvRepas->sortByColumn(0, Qt::AscendingOrder);
    QTreeWidgetItem *entete = tvTotaux->headerItem();
    entete->setText(3, MontantCommandeRepas(m_groupes.TotalComptabilises));
}

// Refills the tree from m_repas with every box unticked, so a rebuild discards the user's
// selection.
void TFrmCommandeRepas::ConstruitReservations()
{
    if (!m_ecole || !m_repas || m_arret)
        return;
    TTypesRepas *types = m_ecole->GetTypesRepas();
    if (!types)
        return;
    const TFiltreCommandeRepas f = Filtre();
    const TListeReservationsRepas liste =
        ConstruitListeReservations(*m_ecole, *m_repas, *types, f.Debut, f.Fin, OptionsReservations());
    const QIcon absent = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    const QIcon pris = style()->standardIcon(QStyle::SP_DialogApplyButton);
    // The items are already in the tree when their boxes are set, so each change emits
    // itemChanged; the flag keeps the cascade handler quiet during the fill.
    m_remplit = true;
    tvReservation->clear();
    auto ajoute = [&](QTreeWidgetItem *parent, const TLigneReservationRepas &l) {
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvReservation);
        item->setText(0, l.Nom);
        item->setText(1, l.Classe);
        item->setText(2, l.TypeRepas);
        item->setText(3, l.Date);
        item->setText(4, l.Absence);
        item->setCheckState(0, Qt::Unchecked);
        // The pointer travels as void*, a type QVariant handles without registration, and
        // RepasCoches casts it back to TRepasEleve*. Both ends must agree on that type. The item
        // does not own the meal.
        item->setData(0, kRoleRepasCommande, QVariant::fromValue(static_cast<void *>(l.Repas)));
        // A meal that was taken shows the tick icon even when the pupil is also marked absent.
        if (l.Pris)
            item->setIcon(0, pris);
        else if (l.Absent)
            item->setIcon(0, absent);
    };
    for (const TLigneReservationRepas &l : liste.Lignes)
        ajoute(nullptr, l);
    for (const TEntreeReservationsRepas &e : liste.Entrees) {
        // A heading entry gets a box but no meal pointer, which is how RepasCoches tells it from a
        // real reservation.
        auto *entree = new QTreeWidgetItem(tvReservation, {e.Libelle});
        entree->setCheckState(0, Qt::Unchecked);
        for (const TLigneReservationRepas &l : e.Lignes)
            ajoute(entree, l);
        entree->setExpanded(true);
    }
    m_remplit = false;
}

// Uses the period only, not the restaurant or the meal kinds. m_classes outlives the call because
// report 8 prints it.
void TFrmCommandeRepas::ConstruitClasses()
{
    if (!m_ecole || !m_repas || m_arret)
        return;
    TTypesRepas *types = m_ecole->GetTypesRepas();
    if (!types)
        return;
    const TFiltreCommandeRepas f = Filtre();
    m_classes = ConstruitListeClassesRepas(*m_ecole, *m_repas, *types, f.Debut, f.Fin);
    tvClasse->clear();
    for (const TEntreeClasseRepas &c : m_classes) {
        auto *classe = new QTreeWidgetItem(tvClasse, {c.Classe});
        for (const auto &[nom, repas] : c.Repas)
            new QTreeWidgetItem(classe, {nom, repas});
    }
}

// Copies the tick to all descendants. It recurses by itself because the itemChanged handler is
// muted during the walk.
void TFrmCommandeRepas::CocheBranche(QTreeWidgetItem *item, Qt::CheckState etat)
{
    // The former value is restored rather than set to false, so a nested call does not unmute the
    // handler while an outer one is still ticking.
    const bool avant = m_remplit;
    m_remplit = true;
    for (int i = 0; i < item->childCount(); ++i) {
        item->child(i)->setCheckState(0, etat);
        CocheBranche(item->child(i), etat);
    }
    m_remplit = avant;
}

void TFrmCommandeRepas::btnSelectAllClick()
{
    // Without the flag, each entry with children would start its own CocheBranche on top of this
    // walk.
    m_remplit = true;
    CocheTousNoeuds(true, tvReservation);
    m_remplit = false;
}

void TFrmCommandeRepas::btnSelectNoneClick()
{
    m_remplit = true;
    CocheTousNoeuds(false, tvReservation);
    m_remplit = false;
}

// Visits the whole tree, collapsed branches included. A ticked heading has no stored pointer and
// yields null, so it is left out and only its ticked children count.
QList<TRepasEleve *> TFrmCommandeRepas::RepasCoches() const
{
    QList<TRepasEleve *> l;
    for (QTreeWidgetItemIterator it(tvReservation); *it; ++it)
        if ((*it)->checkState(0) == Qt::Checked)
            if (auto *r = static_cast<TRepasEleve *>((*it)->data(0, kRoleRepasCommande).value<void *>()))
                l << r;
    return l;
}

// Checks the right to write, then the selection, then asks. Ticked rows exist only after
// ConstruitReservations has run with a year, which lets the callers dereference m_ecole.
QList<TRepasEleve *> TFrmCommandeRepas::RepasConfirmes(const QString &question) const
{
    if (!PeutEcrire()) {
        ShowWarning(kRefusDroit);
        return {};
    }
    const QList<TRepasEleve *> lignes = RepasCoches();
    if (lignes.isEmpty()) {
        ShowWarning(QStringLiteral("Aucune information sélectionnée"));
        return {};
    }
    // m_repas is tested after the answer, since the callers dereference it as soon as they receive
    // a non-empty list.
    if (!AskConfirmation(question) || !m_repas)
        return {};
    return lignes;
}

void TFrmCommandeRepas::btnSuppressionClick()
{
    const QList<TRepasEleve *> lignes =
        RepasConfirmes(QStringLiteral("Confirmez-vous la suppression définitive cette information ?"));
    if (lignes.isEmpty())
        return;
    // A false result leads to a fresh read of the collection before the lists are redrawn. A
    // deletion changes counts as well as rows, so all three lists are rebuilt.
    if (!SupprimeReservationsRepas(*m_ecole, *m_repas, lignes, m_lmv.get()))
        RecreeRepas();
    ConstruitGroupes();
    ConstruitReservations();
    ConstruitClasses();
}

void TFrmCommandeRepas::btnValidationClick()
{
    const QList<TRepasEleve *> lignes =
        RepasConfirmes(QStringLiteral("Confirmez-vous ces repas comme ayant été consommé ?"));
    if (lignes.isEmpty())
        return;
    // Same recovery as for a deletion, but only the reservations list is redrawn afterwards.
    if (!ValideReservationsRepas(*m_ecole, *m_repas, lignes))
        RecreeRepas();
    ConstruitReservations();
}

void TFrmCommandeRepas::SpeedButton1Click()
{
    if (!m_ecole || !m_repas)
        return;
    TTypesRepas *types = m_ecole->GetTypesRepas();
    if (!types)
        return;
    // The export covers a single day, the start of the period; the end date plays no part.
    const TDateTime jour = Filtre().Debut;
    ExportePresencesInternesExcel(TableauPresencesInternes(*m_ecole, *m_repas, *types, jour), jour);
}

// Collects the heading data shared by the printed documents. Restaurant is filled only when one is
// selected, and Maintenant is taken at the moment of the call.
TContexteDocumentsRepas TFrmCommandeRepas::Contexte() const
{
    TContexteDocumentsRepas c;
    c.NomEcole = GlobalParams.NOM_OFFIC;
    c.AnneeScolaire = m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString();
    if (m_restoId != 0)
        c.Restaurant = cmbBorne->currentText();
    const TFiltreCommandeRepas f = Filtre();
    c.Debut = f.Debut;
    c.Fin = f.Fin;
    c.Maintenant = Clock::Now();
    return c;
}

// Broadcasts the documents this window can print. The user's choice comes back as an event, which
// customEvent routes to Imprime.
void TFrmCommandeRepas::OffreImpression()
{
    TPrintOfferMessage offre;
    offre.Reports = DocumentsCommandeRepas();
    offre.Sender = this;
    SendToAllWindows(offre);
}

// index is the ReportIndex of the print choice. Reports 0 and 8 use the lists already in m_groupes
// and m_classes, whereas 1 and 7 are computed on the spot. An Exception from any of them is shown
// to the user and goes no further.
void TFrmCommandeRepas::Imprime(int index)
{
    if (!m_ecole || !m_repas)
        return;
    TTypesRepas *types = m_ecole->GetTypesRepas();
    if (!types)
        return;
    const TContexteDocumentsRepas c = Contexte();
    try {
        switch (index) {
        case 0:
            AfficheDocumentCommandeRepas(DocumentListeRepasConsommes(m_groupes, c),
                                         ModeleCommandeRepas(QStringLiteral("DocCommande")));
            break;
        // The braces give g a scope of its own; without them the later case labels would jump over
        // its initialisation, which C++ forbids.
        case 1: {
            const TGrillePresencesInternes g = GrillePresencesInternes(*m_ecole, *m_repas, *types, c.Debut);
            AfficheDocumentCommandeRepas(DocumentPresencesInternes(g, c.Debut, c),
                                         ModeleCommandeRepas(QStringLiteral("PresenceRepas"), &g), true);
            break;
        }
        case 7:
            // The only report here dated by the clock: it uses today's date whatever period is
            // selected.
            AfficheDocumentCommandeRepas(DocumentRefectoire(*m_ecole, *types, Clock::Today(), c),
                                         ModeleCommandeRepas(QStringLiteral("ListeEleveRefectoire")));
            break;
        case 8:
            AfficheDocumentCommandeRepas(DocumentRepasParClasse(m_classes, c),
                                         ModeleCommandeRepas(QStringLiteral("DocCommandeClasse")), true);
            break;
        default:
            // Any other number is tried as a kitchen document and dropped silently when
            // ModeleDocumentCuisine returns 0 for it.
            if (ModeleDocumentCuisine(index) != 0)
                ImprimeDocumentCuisineRepas(this, *m_ecole, index, c.Debut);
            break;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmCommandeRepas::customEvent(QEvent *event)
{
    // On a change of year the borrowed pointer is replaced by the main window's, provided this
    // form sits inside a TFrmMain that has one; otherwise the current year is kept.
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        if (main && main->Ecole())
            m_ecole = main->Ecole();
        ConstruitGroupes();
        return;
    }
    // A hidden window does not answer a print request, so it offers nothing while out of sight.
    // Other events still go through.
    if (!isVisible() && event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION))
        return;
    // Supplies the two halves of the print exchange: making the offer and printing the chosen
    // report. A true result ends the handling here; the rest goes to the base class.
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix.ReportIndex); }))
        return;
    QWidget::customEvent(event);
}

void TFrmCommandeRepas::closeEvent(QCloseEvent *event)
{
    Libere();
    QWidget::closeEvent(event);
}

// Shared by closeEvent and the destructor. m_arret is never set back to false, so after a close
// this object no longer rebuilds its lists. m_repas is kept until destruction, and the year is not
// freed because it belongs elsewhere.
void TFrmCommandeRepas::Libere()
{
    // A refresh still queued does nothing now.
    m_arret = true;
    m_lmv.reset();
    m_restaurants.reset();
}

// Docks the form, then checks that the docked one really is of this type before using it.
void DockeCommandeRepas(TFrmMain &main)
{
    main.DockModuleForm([](QWidget *parent) { return new TFrmCommandeRepas(parent); }, kTagCommandeRepas);
    auto *form = qobject_cast<TFrmCommandeRepas *>(main.DockedForm());
    if (!form)
        return;
    // Init comes before show because the first show starts the loading. A form that already has
    // its year is shown again without reloading the restaurants.
    if (!form->Ecole())
        form->Init(main.Ecole());
    form->show();
}

void InstallCommandeRepasCommand()
{
    TModuleCommand c;
    // The module number is the position of "Repas" in ModulesDroits, so it follows that list if
    // its order changes; indexOf gives -1 for a name that is absent.
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnCommandeRepas");
    c.Caption = QStringLiteral("Statistique des repas");
    // Captures nothing: the main window is supplied when the command runs, so registration can
    // take place before one exists.
    c.Action = [](TFrmMain &main) { DockeCommandeRepas(main); };
    RegisterModuleCommand(std::move(c));
}

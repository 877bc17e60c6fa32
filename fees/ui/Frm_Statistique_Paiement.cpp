/*
 * Shows a school's unpaid fees as a tree with tickable rows, beside its totals and a tab of global
 * balances, and prints reminder letters and unpaid lists from the ticked rows. The model m_stat is
 * the reference: the tree items only point at its nodes, and a tick is written to the model first
 * and then copied back to the items. Choosing a view rebuilds the model and then the tree, while
 * sorting reorders the model and redraws it. Printing and year changes arrive as application
 * messages in customEvent. The school must be set through Init or ChangeAnnee before anything can
 * be built.
 */
#include "fees/ui/Frm_Statistique_Paiement.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/TRapport.h"
#include "fees/DocumentsCloture.h"
#include "fees/RappelsStatistique.h"
#include "fees/ui/ImpressionCompte.h"
#include "fees/ui/OngletSoldesGlobaux.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QBrush>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <QVBoxLayout>

namespace {

constexpr int kTagStatistiquePaiement = 140;
// Item data role, read and written on column 0 only, that holds the address of the item's node; it
// lies above Qt::UserRole to stay clear of the roles Qt uses itself.
constexpr int kFspRoleNoeud = Qt::UserRole + 1;

// Gives the model node behind an item, or null for a null item or one without the role, since an
// empty variant converts to 0. The address is valid only while m_stat keeps that node.
TNoeudStatistique *FspNoeud(const QTreeWidgetItem *item)
{
    return item ? reinterpret_cast<TNoeudStatistique *>(item->data(0, kFspRoleNoeud).value<quintptr>())
                : nullptr;
}

QToolButton *FspBouton(QWidget *parent, const QString &nom, const QString &texte, bool bascule)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(nom);
    b->setText(texte);
    // Checkable buttons are not grouped by Qt; ChoisitVue keeps a single one down.
    b->setCheckable(bascule);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

void FspTexteItem(QTreeWidgetItem *item, const TNoeudStatistique &n)
{
    for (int c = 0; c < NbColonnesStatistique; ++c)
        item->setText(c, n.Textes[static_cast<std::size_t>(c)]);
}

// Builds the item for a node and, by recursion, its whole subtree. The item is filled before it
// joins a tree, and it stores the node's address, so the node must not be moved or destroyed while
// the item is in use.
QTreeWidgetItem *FspItem(const TNoeudStatistique &n)
{
    auto *item = new QTreeWidgetItem;
    FspTexteItem(item, n);
    item->setData(0, kFspRoleNoeud, QVariant::fromValue(reinterpret_cast<quintptr>(&n)));
    item->setTextAlignment(ColStatMontant, Qt::AlignRight | Qt::AlignVCenter);
    // An item without a check state shows no box, so only nodes flagged Case can be ticked.
    if (n.Case)
        item->setCheckState(0, n.Coche ? Qt::Checked : Qt::Unchecked);
    if (n.Gris)
        item->setForeground(0, QBrush(Qt::gray));
    // Only top-level rows have their font set, bold when they stand for a fee or a class.
    if (!n.Parent) {
        QFont f = item->font(0);
        f.setBold(n.Frais || n.Classe);
        item->setFont(0, f);
    }
    for (const auto &e : n.Enfants)
        item->addChild(FspItem(*e));
    return item;
}

// The list layouts: kind 1 puts a class heading between the fee and its
// pupils, kind 2 lists the pupils under their fee.
QByteArray FspModeleListe(const QString &nom, bool parClasse)
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    // Produces a fresh layout on each call, differing only in its detail rows, so the list by
    // class can be assembled from two of them.
    auto liste = [&](const QString &detail, const QList<TLayoutColumn> &colonnes) {
        TDocumentLayout d(nom, QStringLiteral("Liste des impayés"));
        d.List(ecole, QStringLiteral("Année scolaire [AnneeScolaire]"));
        d.Subtitle(QStringLiteral("[DateDocument]"));
        d.Table(QStringLiteral("MasterDataSet"), QStringLiteral("[Frais]"), detail, colonnes, 7);
        return QJsonDocument::fromJson(d.Json()).object();
    };
    // The three widths add up to 170, the width given to the lone class column below, so both
    // levels span the same table.
    const QList<TLayoutColumn> eleves{
        {QStringLiteral("Élève"), QStringLiteral("[Eleve]"), 95},
        {QStringLiteral("Classe"), QStringLiteral("[Classe]"), 45},
        {QStringLiteral("Montant"), QStringLiteral("[Montant]"), 30, false, true}};
    QJsonObject json = liste(QStringLiteral("DetailDataSet"), eleves);
    if (parClasse) {
        // The pupils' rows of the list by fee become the third level.
        const QJsonObject lignes = json;
        json = liste(QStringLiteral("DetailDataSet"),
                     {{QStringLiteral("Classe"), QStringLiteral("[Classe]"), 170}});
        QJsonArray pages = json[QStringLiteral("pages")].toArray();
        QJsonObject page = pages[0].toObject();
        QJsonArray bandes = page[QStringLiteral("bands")].toArray();
        QJsonObject sous;
        // Takes the pupils' row band from the first layout, to be renamed and tied to the third
        // data set. In the second layout the band of the same name holds the class heading.
        for (const QJsonValue &b :
             lignes[QStringLiteral("pages")].toArray()[0].toObject()[QStringLiteral("bands")].toArray())
            if (b.toObject()[QStringLiteral("name")].toString() == QLatin1String("DetailData1"))
                sous = b.toObject();
        sous.insert(QStringLiteral("type"), QStringLiteral("subDetailData"));
        sous.insert(QStringLiteral("name"), QStringLiteral("SubdetailData1"));
        sous.insert(QStringLiteral("dataset"), QStringLiteral("SubDetailDataSet"));
        for (qsizetype i = 0; i < bandes.size(); ++i)
            if (bandes[i].toObject()[QStringLiteral("name")].toString() == QLatin1String("DetailData1")) {
                // Placed right after the class band so that each class is followed by its pupils.
                // The loop stops here, as the array has just grown.
                bandes.insert(i + 1, sous);
                break;
            }
        // Qt's JSON values are copies: the changed bands must be put back into the page, the page
        // into the pages and the pages into the document, or the insertion is lost.
        page.insert(QStringLiteral("bands"), bandes);
        pages.replace(0, page);
        json.insert(QStringLiteral("pages"), pages);
    }
    return QJsonDocument(json).toJson(QJsonDocument::Compact);
}

// Lays out the reminder letter with its transfer form. The school's details are bracketed field
// names, not values, so one layout serves whichever school is printed.
QByteArray FspModeleVirement(const QString &nom)
{
    TLetterhead ecole;
    ecole.Nom = QStringLiteral("[NomEcole]");
    ecole.Adresse = QStringLiteral("[AdresseEcole]");
    ecole.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    TDocumentLayout d(nom, QStringLiteral("Document de rappel"));
    d.Letter(QStringLiteral("MasterDataSet"), ecole);
    d.Recipient(
        {QStringLiteral("[NomResponsable] [PrenomResponsable]"), QStringLiteral("[AdresseResponsable]"),
         QStringLiteral("[CPResponsable] [LocaliteResponsable]"), QStringLiteral("[PaysResponsable]")});
    d.Paragraph(QStringLiteral("Élève : [Nom] [Prenom], classe [Classe]"), true);
    d.RichText(0);
    // Whatever the school's text says, the letter names where to pay, the
    // reference on a line of its own so that it never breaks.
    d.Paragraph(QStringLiteral("Paiement par virement :"), false, QStringLiteral("[CompteVirementEcole]"));
    d.Detail(QStringLiteral("Compte de l'école : [CompteVirementEcole]"), QStringLiteral("[CompteVirementEcole]"));
    d.Detail(QStringLiteral("Communication structurée : [CommunicationStructuree]"),
             QStringLiteral("[CommunicationStructuree]"));
    d.Heading(QStringLiteral("Virement"));
    d.Boxes(QStringLiteral("Compte du bénéficiaire"), QStringLiteral("CB"), 16);
    d.Boxes(QStringLiteral("BIC"), QStringLiteral("BIC"), 8);
    d.Boxes(QStringLiteral("Montant (cents)"), QStringLiteral("EURO"), 10);
    d.Boxes(QStringLiteral("Bénéficiaire"), QStringLiteral("NOM"), 26);
    d.Boxes(QStringLiteral("Adresse"), QStringLiteral("1ADRESSE"), 26);
    d.Boxes(QStringLiteral("Localité"), QStringLiteral("2ADRESSE"), 26);
    d.Boxes(QStringLiteral("Communication"), QStringLiteral("COMMUNICATION"), 20);
    return d.Json();
}

} // namespace

// Gives the layout for one of the three document names known here, and an empty array for any
// other name. The built-in layout is handed to SchoolOrBuiltInTemplate together with the name.
QByteArray ModeleStatistiquePaiement(const QString &nom)
{
    QByteArray integre;
    if (nom == QLatin1String("DocumentFraisVirement"))
        integre = FspModeleVirement(nom);
    else if (nom == QLatin1String("DocListeImpayerParClasseFrais"))
        integre = FspModeleListe(nom, true);
    else if (nom == QLatin1String("DocListeImpayerParEleveFrais"))
        integre = FspModeleListe(nom, false);
    else
        return {};
    return SchoolOrBuiltInTemplate(nom, integre);
}

TFrmStatistiquePaiement::TFrmStatistiquePaiement(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistiquePaiement"));
    auto *racine = new QVBoxLayout(this);
    lblTitre = new QLabel(QStringLiteral("Statistique de l'école"), this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont ft = lblTitre->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 3);
    lblTitre->setFont(ft);
    racine->addWidget(lblTitre);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    corps->addWidget(PageControl1, 1);

    tabRappel = new QWidget;
    tabRappel->setObjectName(QStringLiteral("tabRappel"));
    auto *lr = new QVBoxLayout(tabRappel);
    panTop = new QFrame(tabRappel);
    panTop->setObjectName(QStringLiteral("panTop"));
    auto *lt = new QHBoxLayout(panTop);
    lt->setContentsMargins(0, 0, 0, 0);
    sbtnFrais = FspBouton(panTop, QStringLiteral("sbtnFrais"), QStringLiteral("Par frais"), true);
    sbtnEleve = FspBouton(panTop, QStringLiteral("sbtnEleve"), QStringLiteral("Par élève"), true);
    sbtnEtalement = FspBouton(panTop, QStringLiteral("sbtnEtalement"), QStringLiteral("Par étalement"), true);
    btnTropPercu = FspBouton(panTop, QStringLiteral("btnTropPercu"), QStringLiteral("En positif"), true);
    sbtnEtalement->setToolTip(QStringLiteral("Liste des impayés par étalement de frais"));
    btnTropPercu->setToolTip(QStringLiteral("Liste des élèves en positif"));
    btnSelectAll = FspBouton(panTop, QStringLiteral("btnSelectAll"), QStringLiteral("Tous"), false);
    btnSelectAll->setToolTip(QStringLiteral("Tous sélectionner"));
    btnSelectNone = FspBouton(panTop, QStringLiteral("btnSelectNone"), QStringLiteral("Aucun"), false);
    btnSelectNone->setToolTip(QStringLiteral("Ne rien sélectionner"));
    for (QToolButton *b : {sbtnFrais, sbtnEleve, sbtnEtalement, btnTropPercu})
        lt->addWidget(b);
    lt->addStretch(1);
    lt->addWidget(btnSelectAll);
    lt->addWidget(btnSelectNone);
    lr->addWidget(panTop);

    tvStatistique = new QTreeWidget(tabRappel);
    tvStatistique->setObjectName(QStringLiteral("tvStatistique"));
    tvStatistique->setColumnCount(NbColonnesStatistique);
    tvStatistique->setHeaderLabels(TitresColonnesStatistique());
    for (int c = 0; c < NbColonnesStatistique; ++c)
        tvStatistique->setColumnWidth(c, LargeursColonnesStatistique()[static_cast<std::size_t>(c)]);
    tvStatistique->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvStatistique->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvStatistique->setContextMenuPolicy(Qt::CustomContextMenu);
    tvStatistique->header()->setSectionsClickable(true);
    lr->addWidget(tvStatistique, 1);
    // The title stays empty until ChoisitVue copies the tooltip of the chosen button into it.
    PageControl1->addTab(tabRappel, QString());

    tabSolde = new QWidget;
    tabSolde->setObjectName(QStringLiteral("tabSolde"));
    auto *ls = new QVBoxLayout(tabSolde);
    ls->setContentsMargins(0, 0, 0, 0);
    OngletSoldes = new TOngletSoldesGlobaux(tabSolde);
    ls->addWidget(OngletSoldes);
    PageControl1->addTab(tabSolde, QStringLiteral("Solde globaux"));

    // The totals beside the tabs.
    auto *panTotaux = new QFrame(this);
    panTotaux->setObjectName(QStringLiteral("panTotaux"));
    auto *lg = new QGridLayout(panTotaux);
    for (int i = 0; i < 11; ++i) {
        auto *libelle = new QLabel(LibellesTotauxStatistique()[i], panTotaux);
        auto *valeur = new QLabel(panTotaux);
        valeur->setObjectName(QStringLiteral("lblTotal%1").arg(i + 1));
        valeur->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QFont fv = valeur->font();
        fv.setBold(true);
        valeur->setFont(fv);
        QPalette p = valeur->palette();
        p.setColor(QPalette::WindowText, CouleurTotalStatistique(i));
        valeur->setPalette(p);
        libelle->setPalette(p);
        // Each total takes two rows, caption then value: the first uses rows 0 and 1, the eleventh
        // rows 20 and 21. Row 22 then absorbs the spare height and keeps them packed at the top.
        lg->addWidget(libelle, i * 2, 0);
        lg->addWidget(valeur, i * 2 + 1, 0);
        lblTotaux[static_cast<std::size_t>(i)] = valeur;
    }
    lg->setRowStretch(22, 1);
    corps->addWidget(panTotaux);

    popMenuRappel = new QMenu(this);
    popMenuRappel->setObjectName(QStringLiteral("popMenuRappel"));
    QAction *supprimer = popMenuRappel->addAction(QStringLiteral("Supprimer la dernière date de rappel"));
    supprimer->setObjectName(QStringLiteral("Supprimerladatederappel1slectionn1"));
    connect(supprimer, &QAction::triggered, this,
            &TFrmStatistiquePaiement::Supprimerladatederappel1slectionn1Click);

    // Connected to clicked, not toggled: ChoisitVue calls setChecked on these buttons, which emits
    // toggled and would start the view change again.
    connect(sbtnFrais, &QToolButton::clicked, this, &TFrmStatistiquePaiement::sbtnFraisClick);
    connect(sbtnEleve, &QToolButton::clicked, this, &TFrmStatistiquePaiement::sbtnEleveClick);
    connect(sbtnEtalement, &QToolButton::clicked, this, &TFrmStatistiquePaiement::sbtnEtalementClick);
    connect(btnTropPercu, &QToolButton::clicked, this, &TFrmStatistiquePaiement::btnTropPercuClick);
    connect(btnSelectAll, &QToolButton::clicked, this, &TFrmStatistiquePaiement::btnSelectAllClick);
    connect(btnSelectNone, &QToolButton::clicked, this, &TFrmStatistiquePaiement::btnSelectNoneClick);
    connect(tvStatistique, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int colonne) {
        // Qt sends itemChanged for a text change in any column too; the ticks are in column 0.
        if (colonne == 0)
            tvStatistiqueCheckClick(item);
    });
    connect(tvStatistique, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        if (MenuRappelAttache())
            popMenuRappel->popup(tvStatistique->viewport()->mapToGlobal(p));
    });
    // Each click on a header sorts by its column, the direction alternating.
    connect(tvStatistique->header(), &QHeaderView::sectionClicked, this, [this](int colonne) {
        m_colonneTri = colonne;
        TrieStatistique(m_stat, m_colonneTri, m_ascendant);
        // The direction flips whichever column was clicked: after a rebuild, a first click on one
        // column sorts ascending and a next click on another sorts descending. Construit resets
        // it.
        m_ascendant = !m_ascendant;
        Affiche();
    });
    // Connected after both tabs exist, because adding the first tab already emits currentChanged,
    // at a time when OngletSoldes has not been created.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmStatistiquePaiement::PageControl1Change);
    // Lets this window receive the print and year messages that customEvent handles.
    RegisterMessageReceiver(this);
}

TFrmStatistiquePaiement::~TFrmStatistiquePaiement() = default;

// Before the first showing this only records the school, and FormShow does the building. Once
// m_prepare is set, the window reloads at once, so the call works whether it comes before or after
// the first show.
void TFrmStatistiquePaiement::Init(TEcole *ecole)
{
    m_ecole = ecole;
    OngletSoldes->Init(ecole);
    if (m_prepare)
        ChangeAnnee(ecole);
}

void TFrmStatistiquePaiement::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first showing prepares the window; showing it again keeps the view, the sort and
    // the ticks.
    if (!m_prepare)
        FormShow();
}

void TFrmStatistiquePaiement::FormShow()
{
    m_prepare = true;
    const bool provision = GlobalParams.FLG_PROVIS;
    // The tooltips must be set before ChoisitVue runs, as it uses the button's tooltip as the tab
    // title.
    sbtnFrais->setToolTip(provision ? QStringLiteral("Liste des provisions impayées par classe")
                                    : QStringLiteral("Liste des impayés par frais"));
    sbtnEleve->setToolTip(provision ? QStringLiteral("Liste des provisions impayées par élève")
                                    : QStringLiteral("Liste des impayés par élève"));
    PageControl1->setCurrentWidget(tabRappel);
    ShowTotals();
    ChoisitVue(provision ? TVueStatistique::Provision : TVueStatistique::Frais, sbtnFrais);
}

void TFrmStatistiquePaiement::ShowTotals()
{
    if (!m_ecole)
        return;
    const TTotauxStatistique t = CalculeTotaux(*m_ecole);
    // Values and labels are matched by position, so CalculeTotaux must keep the order of
    // LibellesTotauxStatistique and give no more values than there are labels.
    for (std::size_t i = 0; i < t.Valeurs.size(); ++i)
        lblTotaux[i]->setText(TexteTotalStatistique(t.Valeurs[i]));
}

// The reminder menu opens only on the first tab and while the fee button is down, which covers the
// provision view as well, since both use that button.
bool TFrmStatistiquePaiement::MenuRappelAttache() const
{
    return PageControl1->currentWidget() == tabRappel && sbtnFrais->isChecked();
}

// The single way to change view: it presses the given button and raises the other three, names the
// tab and rebuilds. The view is passed apart from the button because sbtnFrais stands for two
// views.
void TFrmStatistiquePaiement::ChoisitVue(TVueStatistique vue, QToolButton *bouton)
{
    for (QToolButton *b : {sbtnFrais, sbtnEleve, sbtnEtalement, btnTropPercu})
        b->setChecked(b == bouton);
    m_vue = vue;
    PageControl1->setTabText(PageControl1->indexOf(tabRappel), bouton->toolTip());
    Construit();
}

void TFrmStatistiquePaiement::Construit()
{
    if (!m_ecole)
        return;
    // The year's reminders are created once and reloaded on later builds, so a rebuilt view starts
    // from fresh data. The same object then serves deletion and the letters.
    if (!m_rappels)
        m_rappels = std::make_unique<TRappelsAnnee>();
    else
        m_rappels->Recharge();
    // Replaces the nodes the present items point to, so Affiche must run before any item is read
    // again.
    m_stat = ConstruitVueStatistique(*m_ecole, m_vue, *m_rappels);
    m_colonneTri = 0;
    m_ascendant = true;
    const bool tout = m_vue == TVueStatistique::Frais || m_vue == TVueStatistique::Positif;
    for (int c = 0; c < NbColonnesStatistique; ++c) {
        bool visible = true;
        switch (m_vue) {
        case TVueStatistique::Provision:
            // Columns are compared by position, so changing the order of the ColStat constants
            // changes what each view hides. The instalment view, for example, stops at the first
            // reminder and adds only the due date.
            visible = c <= ColStatRappel3;
            break;
        case TVueStatistique::Eleve:
            visible = c <= ColStatMontant;
            break;
        case TVueStatistique::Etalement:
            visible = c <= ColStatRappel1 || c == ColStatEcheance;
            break;
        case TVueStatistique::Positif:
            visible = c <= ColStatMontant;
            break;
        default:
            visible = tout;
            break;
        }
        tvStatistique->setColumnHidden(c, !visible);
    }
    Affiche();
    tvStatistique->scrollToTop();
}

// Redraws the tree from m_stat as it stands, without rebuilding the model. Ticks survive a sort
// because FspItem reads them from the nodes.
void TFrmStatistiquePaiement::Affiche()
{
    // Keeps tvStatistiqueCheckClick from taking changes made by the program for clicks by the
    // user.
    m_synchro = true;
    tvStatistique->setUpdatesEnabled(false);
    tvStatistique->clear();
    QList<QTreeWidgetItem *> racines;
    for (const auto &n : m_stat.Racines)
        racines << FspItem(*n);
    tvStatistique->addTopLevelItems(racines);
    tvStatistique->expandAll();
    // The amount column widens when its set width would cut an amount.
    const int largeur = LargeursColonnesStatistique()[static_cast<std::size_t>(ColStatMontant)];
    tvStatistique->resizeColumnToContents(ColStatMontant);
    tvStatistique->setColumnWidth(ColStatMontant, std::max(largeur, tvStatistique->columnWidth(ColStatMontant)));
    tvStatistique->setUpdatesEnabled(true);
    m_synchro = false;
}

QTreeWidgetItem *TFrmStatistiquePaiement::ItemDe(const TNoeudStatistique *noeud) const
{
    for (QTreeWidgetItemIterator it(tvStatistique); *it; ++it)
        if (FspNoeud(*it) == noeud)
            return *it;
    return nullptr;
}

// The ticks and texts of the model back on the items.
void TFrmStatistiquePaiement::RafraichitTextes()
{
    // Writing to items already in the tree emits itemChanged; without this guard each tick set
    // here would be applied again as a click. Items are updated in place, so expansion and scroll
    // position are kept, unlike in Affiche.
    m_synchro = true;
    for (QTreeWidgetItemIterator it(tvStatistique); *it; ++it)
        if (const TNoeudStatistique *n = FspNoeud(*it)) {
            FspTexteItem(*it, *n);
            if (n->Case)
                (*it)->setCheckState(0, n->Coche ? Qt::Checked : Qt::Unchecked);
        }
    m_synchro = false;
}

void TFrmStatistiquePaiement::tvStatistiqueCheckClick(QTreeWidgetItem *item)
{
    if (m_synchro)
        return;
    TNoeudStatistique *n = FspNoeud(item);
    if (!n || !n->Case)
        return;
    // The clicked state goes into the node before AppliqueCoche works on the model. As that call
    // is given the whole of m_stat, all items are refreshed afterwards, not just the clicked one.
    n->Coche = item->checkState(0) == Qt::Checked;
    AppliqueCoche(m_stat, *n);
    RafraichitTextes();
}

// Pressing the button that is down raises it; the view stays.
void TFrmStatistiquePaiement::sbtnFraisClick()
{
    // Qt has already toggled the button when clicked arrives, so a press on the button that was
    // down reads as unchecked here and does nothing.
    if (sbtnFrais->isChecked())
        ChoisitVue(GlobalParams.FLG_PROVIS ? TVueStatistique::Provision : TVueStatistique::Frais, sbtnFrais);
}

void TFrmStatistiquePaiement::sbtnEleveClick()
{
    if (sbtnEleve->isChecked())
        ChoisitVue(TVueStatistique::Eleve, sbtnEleve);
}

void TFrmStatistiquePaiement::sbtnEtalementClick()
{
    if (sbtnEtalement->isChecked())
        ChoisitVue(TVueStatistique::Etalement, sbtnEtalement);
}

void TFrmStatistiquePaiement::btnTropPercuClick()
{
    if (btnTropPercu->isChecked())
        ChoisitVue(TVueStatistique::Positif, btnTropPercu);
}

void TFrmStatistiquePaiement::btnSelectAllClick()
{
    // Ticks are changed in the model and then copied to the items; changing the items instead
    // would run the click handling for each row.
    CocheTout(m_stat, true);
    RafraichitTextes();
}

void TFrmStatistiquePaiement::btnSelectNoneClick()
{
    CocheTout(m_stat, false);
    RafraichitTextes();
}

void TFrmStatistiquePaiement::Supprimerladatederappel1slectionn1Click()
{
    if (!m_ecole || !m_rappels || !ConfirmDeletion())
        return;
    try {
        // A false result means no pupil was selected, and the texts need no refresh. After an
        // exception the refresh below still runs, so the rows show what the model holds at that
        // point.
        if (!DeleteLastReminder(*m_ecole, m_stat, *m_rappels)) {
            ShowWarning(kStatAucunEleveSelectionne);
            return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    RafraichitTextes();
}

void TFrmStatistiquePaiement::PageControl1Change(int)
{
    const bool soldes = PageControl1->currentWidget() == tabSolde;
    // The view buttons belong to the first tab and the transfer panel to the balances, so one is
    // hidden when the other is shown.
    panTop->setVisible(!soldes);
    OngletSoldes->panTransfert->setVisible(soldes);
}

void TFrmStatistiquePaiement::ChangeAnnee(TEcole *ecole)
{
    m_ecole = ecole;
    OngletSoldes->Init(ecole);
    // The model and the items are emptied together, because the items point into the model. If the
    // school is null, Construit returns early and the tree stays empty.
    m_stat = TStatistiquePaiement();
    tvStatistique->clear();
    ShowTotals();
    ChoisitVue(GlobalParams.FLG_PROVIS ? TVueStatistique::Provision : TVueStatistique::Frais, sbtnFrais);
}

void TFrmStatistiquePaiement::customEvent(QEvent *event)
{
    if (RouteImpression(
            event, [this] { OffreImpression(); },
            [this](const TPrintChoiceMessage &choix) { Imprime(choix); }))
        return;
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        auto *main = qobject_cast<TFrmMain *>(window());
        // The message carries no school to this code, so it is taken from the main window; if the
        // form is not inside one, or no school is open, the present data stays.
        if (main && main->Ecole())
            ChangeAnnee(main->Ecole());
        return;
    }
    QWidget::customEvent(event);
}

void TFrmStatistiquePaiement::OffreImpression()
{
    // A hidden form must not answer a print request, and the view of pupils in credit has nothing
    // to offer.
    if (!isVisible() || btnTropPercu->isChecked())
        return;
    if (PageControl1->currentWidget() == tabSolde) {
        // The balances have a single printout, so it starts directly without a choice of reports.
        OngletSoldes->PrintBalanceRecap();
        return;
    }
    bool eleve = false;
    for (const TNoeudStatistique *n : m_stat.Coches())
        eleve = eleve || n->PorteEleve();
    if (!eleve) {
        ShowWarning(kStatAucunElevePourImpression);
        return;
    }
    TPrintOfferMessage offre;
    offre.Reports = OffreImpressionStatistique(m_vue);
    offre.Sender = this;
    SendToAllWindows(offre);
}

// Runs the report picked from the offer. Index 0 is the reminder letters in whichever view is
// active; another index is passed on as the kind of unpaid list, and only the fee and provision
// views have those. Errors raised while building or printing end here as a message.
void TFrmStatistiquePaiement::Imprime(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    try {
        if (choix.ReportIndex == 0)
            PrintReminderLetters();
        else if (m_vue == TVueStatistique::Frais || m_vue == TVueStatistique::Provision)
            PrintUnpaidList(choix.ReportIndex);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Builds the letters for the ticked rows, shows them, then records the reminders if the view keeps
// them and the user confirms. The selection is collected once, at the start, so what is recorded
// is what the letters were built from, even if the ticks change meanwhile.
void TFrmStatistiquePaiement::PrintReminderLetters()
{
    TDemandeRappels d;
    d.Ecole = m_ecole;
    d.Vue = m_vue;
    d.Entrees = CollectSelection(*m_ecole, m_stat);
    d.Etalement = CurrentInstalment(m_stat);
    d.Entete = LitEnteteDocuments();
    d.Aujourdhui = Clock::Today();
    d.DelaiJours = GlobalParams.RAP_LIMDAY;
    d.ChargeLettre = [](const TLettreRappelStockee &l) {
        return ChargeLettreDocument(GlobalParams.PRJ_DOCUSE, l.DocUserId, l.CodeDoc);
    };
    const TDocumentCompte doc = ConstruitLettresRappel(d, *m_rappels);
    // A message in the document means it could not be made: it is shown, and nothing is printed or
    // recorded.
    if (!doc.Message.isEmpty()) {
        ShowWarning(doc.Message);
        return;
    }
    // The letter of the view by pupil uses an account document's layout; the other views use the
    // layouts of this window.
    const QByteArray modele = m_vue == TVueStatistique::Eleve ? ModeleDocumentCompte(doc.Modele)
                                                              : ModeleStatistiquePaiement(doc.Modele);
    if (std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(doc, modele))
        rapport->ShowReport();
    if (!VueEnregistreRappels(m_vue) || !AskConfirmation(kStatConfirmerRappels))
        return;
    // The reminders are stamped with the server's time, whereas the letters are built with the
    // date from Clock. The refresh then shows the updated nodes without rebuilding the view.
    EnregistreRappels(*m_ecole, m_vue, d.Entrees, d.Etalement, *m_rappels, GetServerNow());
    RafraichitTextes();
}

void TFrmStatistiquePaiement::PrintUnpaidList(int kind)
{
    // Kind 1 groups the pupils by class and kind 2 lists them directly under the fee. The document
    // names its own layout, which ModeleStatistiquePaiement must know.
    const TDocumentCompte doc =
        ConstruitListeImpayes(*m_ecole, m_stat, kind, LitEnteteDocuments(), Clock::Now());
    if (!doc.Message.isEmpty()) {
        ShowWarning(doc.Message);
        return;
    }
    if (std::unique_ptr<TRapport2> rapport =
            RapportDocumentCompte(doc, ModeleStatistiquePaiement(doc.Modele)))
        rapport->ShowReport();
}

// Registers the button that opens this window. The action runs at each use of the button, not
// here, and gives up if the form can't be docked or the docked form is of another type.
void InstallStatistiquePaiementCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire")));
    c.ObjectName = QStringLiteral("btnStatistiquePaiement");
    c.Caption = QStringLiteral("Statistique des paiements");
    c.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquePaiement(parent); },
                                 kTagStatistiquePaiement))
            return;
        auto *form = qobject_cast<TFrmStatistiquePaiement *>(main.DockedForm());
        if (!form)
            return;
        // The school is given before the form is shown, so that the first showing can fill the
        // totals and the tree.
        form->Init(main.Ecole());
        form->show();
    };
    RegisterModuleCommand(std::move(c));
}

/*
 * Manages product groups and the meal types linked to them, on two tabs: the list of groups, and
 * the products of the selected group beside those still free for it. The first show loads the
 * groups and the links, and every later step relies on them. Rows carry only ids, which are turned
 * back into objects when needed. Changes run through GrpEcrit, which shows a refusal as a warning,
 * and the trees are then rebuilt from the collections. The group list must keep its current row
 * during a rebuild, since the products tab finds its group through that row.
 */
#include "meals/ui/Frm_GroupeRepas.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "meals/Class_RepasServices.h"
#include "meals/Class_TypesRepas.h"
#include "meals/GroupesRepas.h"
#include "shell/Frm_Main.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace {

// The id sits on column 0 of the rows in all three trees: a group's id in the group list, a type's
// id or kGrpFamille in the other two.
constexpr int kGrpRoleId = Qt::UserRole + 1;
// Family nodes of the free products carry no type.
constexpr int kGrpFamille = -1;

// Gives 0 for a missing row, and also for a row without an id, because an empty QVariant converts
// to 0.
int GrpId(const QTreeWidgetItem *item)
{
    return item ? item->data(0, kGrpRoleId).toInt() : 0;
}

// Runs a write; a refusal is shown.
bool GrpEcrit(const std::function<void()> &ecriture)
{
    // Only Exception and what derives from it counts as a refusal; anything else passes through to
    // the caller. After a refusal, variables the write was meant to set keep their starting value,
    // which the callers use as a second test.
    try {
        ecriture();
        return true;
    } catch (const Exception &e) {
        ShowWarning(e.Message());
    }
    return false;
}

// The ticked type nodes, the last first.
QList<int> GrpTypesCoches(QTreeWidget *arbre)
{
    // Serves both product trees. In the group's tree the types are top-level rows; in the free
    // tree they are children of family rows, which are left out even when ticked. With types 3 and
    // 5 under a first family and 8 under a second, all ticked, the result is 8, 5, 3.
    QList<int> ids;
    QList<QTreeWidgetItem *> noeuds;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        QTreeWidgetItem *haut = arbre->topLevelItem(i);
        if (GrpId(haut) != kGrpFamille)
            noeuds << haut;
        for (int j = 0; j < haut->childCount(); ++j)
            noeuds << haut->child(j);
    }
    for (auto it = noeuds.crbegin(); it != noeuds.crend(); ++it)
        if ((*it)->checkState(0) == Qt::Checked && GrpId(*it) > 0)
            ids << GrpId(*it);
    return ids;
}

} // namespace

TFrmGroupeRepas::TFrmGroupeRepas(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmGroupeRepas"));
    setWindowTitle(QStringLiteral("Gestionnaire de groupe de produits"));

    btnAjout = new QPushButton(QStringLiteral("Ajouter un groupe de repas"), this);
    btnAjout->setObjectName(QStringLiteral("btnAjout"));
    btnModifier = new QPushButton(QStringLiteral("Modifier un groupe de repas"), this);
    btnModifier->setObjectName(QStringLiteral("btnModifier"));
    btnSuppression = new QPushButton(QStringLiteral("Supprimer un groupe de repas"), this);
    btnSuppression->setObjectName(QStringLiteral("btnSuppression"));
    auto *barre = new QHBoxLayout;
    barre->addWidget(btnAjout);
    barre->addWidget(btnModifier);
    barre->addWidget(btnSuppression);
    barre->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Has no parent yet; addTab further down hands the page to the tab widget, which then deletes
    // it.
    tsGroupe = new QWidget;
    tsGroupe->setObjectName(QStringLiteral("tsGroupe"));
    tvGroupeProduit = new QTreeWidget(tsGroupe);
    tvGroupeProduit->setObjectName(QStringLiteral("tvGroupeProduit"));
    tvGroupeProduit->setRootIsDecorated(false);
    tvGroupeProduit->setHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Nombre de produits")});
    tvGroupeProduit->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto *lg = new QVBoxLayout(tsGroupe);
    lg->addWidget(tvGroupeProduit);

    tsProduit = new QWidget;
    tsProduit->setObjectName(QStringLiteral("tsProduit"));
    tvProduitGroupe = new QTreeWidget(tsProduit);
    tvProduitGroupe->setObjectName(QStringLiteral("tvProduitGroupe"));
    tvProduitGroupe->setRootIsDecorated(false);
    tvRepas = new QTreeWidget(tsProduit);
    tvRepas->setObjectName(QStringLiteral("tvRepas"));
    tvRepas->setHeaderLabels({QStringLiteral("Liste des produits disponible")});
    Button1 = new QPushButton(QStringLiteral("Ajouter >>"), tsProduit);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("<< Supprimer"), tsProduit);
    Button2->setObjectName(QStringLiteral("Button2"));
    // The group's products on the left, the free ones on the right.
    auto *milieu = new QVBoxLayout;
    milieu->addStretch(1);
    milieu->addWidget(Button1);
    milieu->addWidget(Button2);
    milieu->addStretch(1);
    auto *lp = new QHBoxLayout(tsProduit);
    lp->addWidget(tvProduitGroupe, 1);
    lp->addLayout(milieu);
    lp->addWidget(tvRepas, 1);

    PageControl1->addTab(tsGroupe, QStringLiteral("   Groupe   "));
    PageControl1->addTab(tsProduit, QStringLiteral("   Produit pour les groupes   "));
    auto *l = new QVBoxLayout(this);
    l->addLayout(barre);
    l->addWidget(PageControl1, 1);

    connect(btnAjout, &QPushButton::clicked, this, &TFrmGroupeRepas::btnAjoutClick);
    connect(btnModifier, &QPushButton::clicked, this, &TFrmGroupeRepas::btnModifierClick);
    connect(btnSuppression, &QPushButton::clicked, this, &TFrmGroupeRepas::btnSuppressionClick);
    connect(Button1, &QPushButton::clicked, this, &TFrmGroupeRepas::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TFrmGroupeRepas::Button2Click);
    connect(tvGroupeProduit, &QTreeWidget::itemDoubleClicked, this, [this] { tvGroupeProduitDblClick(); });
    connect(PageControl1, &QTabWidget::currentChanged, this,
            [this](int index) { PageControl1Change(index); });
    // itemChanged fires for any change to a row, not just a tick by the user, so code that fills
    // or ticks tvRepas has to block its signals first.
    connect(tvRepas, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { tvRepasCheckClick(item); });
}

// Defined here and not in the header because the header only forward-declares the collections, and
// unique_ptr needs their full types to delete them.
TFrmGroupeRepas::~TFrmGroupeRepas() = default;

void TFrmGroupeRepas::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Loads once: hiding and showing the window again keeps the collections, the tab and the
    // selection.
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

void TFrmGroupeRepas::FormShow()
{
    m_groupes = std::make_unique<TGroupesProduits>();
    m_liens = std::make_unique<TGroupesRepas>();
    RemplitGroupes(-1);
    // Returning to the first tab is part of the set-up, not a choice of the user, so
    // PageControl1Change must not run for it.
    const QSignalBlocker bloque(PageControl1);
    PageControl1->setCurrentWidget(tsGroupe);
}

// Shows the refusal itself, so callers just return on false.
bool TFrmGroupeRepas::PeutModifier() const
{
    if (PeutEcrire({.Module = ModuleDroit::Repas}))
        return true;
    ShowWarning(kRefusDroit);
    return false;
}

TGroupeProduit *TFrmGroupeRepas::GroupeSelectionne() const
{
    // The collections do not exist before the first show, hence the null test. The result points
    // into m_groupes and not into the tree, so it stays usable after the rows are rebuilt.
    return m_groupes ? m_groupes->FindById(GrpId(tvGroupeProduit->currentItem())) : nullptr;
}

// Rebuilds every row with its product count, then makes the row whose id is `selection` current.
// Clearing the tree loses the current row, so callers that go on working with a group pass its id;
// -1 is used to leave none selected.
void TFrmGroupeRepas::RemplitGroupes(int selection)
{
    const QSignalBlocker bloque(tvGroupeProduit);
    tvGroupeProduit->clear();
    for (int i = 0; i < m_groupes->Count(); ++i) {
        const TGroupeProduit *g = m_groupes->GetItem(i);
        auto *ligne =
            new QTreeWidgetItem(tvGroupeProduit, {g->LIBELLE, NombreProduits(m_liens->CountByGroupe(g->Id))});
        ligne->setData(0, kGrpRoleId, g->Id);
        if (g->Id == selection)
            tvGroupeProduit->setCurrentItem(ligne);
    }
}

void TFrmGroupeRepas::btnAjoutClick()
{
    if (!PeutModifier())
        return;
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("Ajout d'un nouveau groupe de produit"));
    box.setLabelText(QStringLiteral("Veuillez indiquez un libellé"));
    box.setTextValue(QString());
    if (ShowModal(box) != QDialog::Accepted)
        return;
    TGroupeProduit *g = nullptr;
    // The order of the test matters: g is filled by the write and can be read only once GrpEcrit
    // has returned. A refusal leaves it null and the list untouched.
    if (GrpEcrit([&] { g = AjouteGroupe(*m_groupes, box.textValue()); }) && g)
        RemplitGroupes(g->Id);
}

void TFrmGroupeRepas::btnModifierClick()
{
    if (!PeutModifier())
        return;
    TGroupeProduit *g = GroupeSelectionne();
    if (!g) {
        ShowWarning(kSelectionneGroupe);
        return;
    }
    QString libelle;
    // An empty label accepted with OK brings the box back with the old label in it; only a
    // non-empty text or a cancel ends the loop.
    while (libelle.isEmpty()) {
        QInputDialog box(this);
        box.setWindowTitle(QStringLiteral("Modification d'un nouveau groupe de produit"));
        box.setLabelText(QStringLiteral("Veuillez indiquez un libellé"));
        box.setTextValue(g->LIBELLE);
        // Cancel keeps the label.
        if (ShowModal(box) != QDialog::Accepted)
            return;
        libelle = box.textValue();
    }
    // An unchanged label writes nothing and leaves the list as it is.
    if (libelle != g->LIBELLE && GrpEcrit([&] { RenommeGroupe(*m_groupes, g, libelle); }))
        RemplitGroupes(g->Id);
}

void TFrmGroupeRepas::btnSuppressionClick()
{
    if (!PeutModifier())
        return;
    TGroupeProduit *g = GroupeSelectionne();
    if (!g) {
        ShowWarning(kSelectionneGroupe);
        return;
    }
    // g must not be used after this, as the group may be gone. The refill below therefore takes
    // -1, and it also runs after a cancel or a refusal.
    if (ConfirmDeletion())
        GrpEcrit([&] { SupprimeGroupe(*m_groupes, *m_liens, g); });
    RemplitGroupes(-1);
}

void TFrmGroupeRepas::tvGroupeProduitDblClick()
{
    if (!GroupeSelectionne())
        return;
    // Changing the tab triggers PageControl1Change, which opens the products. If the tab is
    // already current, Qt sends no such signal and they have to be opened directly.
    if (PageControl1->currentWidget() != tsProduit)
        PageControl1->setCurrentWidget(tsProduit); // opens the products
    else
        OuvreProduits();
}

void TFrmGroupeRepas::PageControl1Change(int index)
{
    if (PageControl1->widget(index) != tsProduit)
        return;
    if (!GroupeSelectionne()) {
        {
            // Without the block, going back would call this method again. The inner scope lifts it
            // before the message is shown, so the tabs respond normally afterwards.
            const QSignalBlocker bloque(PageControl1);
            PageControl1->setCurrentWidget(tsGroupe);
        }
        ShowWarning(kSelectionneGroupe);
        return;
    }
    OuvreProduits();
}

void TFrmGroupeRepas::OuvreProduits()
{
    TGroupeProduit *g = GroupeSelectionne();
    if (!g)
        return;
    // Replacing the catalogue destroys the previous one and the types it owned, which is why the
    // trees keep ids and the type pointers below are used within this call only.
    m_types = std::make_unique<TTypesRepas>();
    tvProduitGroupe->setHeaderLabels({g->LIBELLE});
    QList<TTypeRepas *> produits;
    // Reading the products can itself change the links, so it runs through GrpEcrit and the count
    // is compared afterwards. If 5 links become 4, the group list is rebuilt to show the new
    // number, with the same group kept current.
    const int avant = m_liens->CountByGroupe(g->Id);
    if (!GrpEcrit([&] { produits = ProduitsDuGroupe(*m_liens, *m_types, g->Id); }))
        return;
    if (m_liens->CountByGroupe(g->Id) != avant)
        RemplitGroupes(g->Id);

    tvProduitGroupe->clear();
    for (const TTypeRepas *t : produits) {
        auto *n = new QTreeWidgetItem(tvProduitGroupe, {t->LIBELLE});
        n->setData(0, kGrpRoleId, t->Id);
        // Setting a state, even unticked, is what makes Qt draw the check box on the row.
        n->setCheckState(0, Qt::Unchecked);
    }

    // Giving a family row its check state would otherwise reach tvRepasCheckClick while the tree
    // is still being filled.
    const QSignalBlocker bloque(tvRepas);
    tvRepas->clear();
    const QList<QList<TTypeRepas *>> libres = ProduitsDisponibles(*m_liens, *m_types, g->Id);
    // `libres` is indexed by family number, so it has to hold a list for each of the
    // kNombreFamilles families, empty ones included.
    for (int famille = 0; famille < kNombreFamilles; ++famille) {
        auto *haut = new QTreeWidgetItem(tvRepas, {LibelleFamille(famille)});
        haut->setData(0, kGrpRoleId, kGrpFamille);
        QFont gras = haut->font(0);
        gras.setBold(true);
        haut->setFont(0, gras);
        for (const TTypeRepas *t : libres[famille]) {
            auto *n = new QTreeWidgetItem(haut, {t->LIBELLE});
            n->setData(0, kGrpRoleId, t->Id);
            n->setCheckState(0, Qt::Unchecked);
        }
        // A family with nothing left to offer has nothing to tick.
        if (haut->childCount() > 0)
            haut->setCheckState(0, Qt::Unchecked);
        haut->setExpanded(true);
    }
}

void TFrmGroupeRepas::tvRepasCheckClick(QTreeWidgetItem *item)
{
    if (!item || GrpId(item) != kGrpFamille)
        return;
    // Copies the family's tick to its types, which are what GrpTypesCoches collects: ticking a
    // family of three offers three ids. The block stops each copied tick from coming back here as
    // a new change. A tick on a single type does not alter its family.
    const QSignalBlocker bloque(tvRepas);
    for (int i = 0; i < item->childCount(); ++i)
        item->child(i)->setCheckState(0, item->checkState(0));
}

void TFrmGroupeRepas::Button1Click()
{
    TGroupeProduit *g = GroupeSelectionne();
    // Read before anything is rebuilt, since OuvreProduits recreates the rows and their ticks are
    // lost.
    const QList<int> ids = GrpTypesCoches(tvRepas);
    if (!g || ids.isEmpty())
        return;
    int ajoutes = 0;
    // A refusal or a write that added nothing leaves `ajoutes` at 0 and the group list as it is.
    // The products are reopened in either case, so both trees show the links as they now stand.
    if (GrpEcrit([&] { ajoutes = AjouteProduits(*m_liens, g->Id, ids); }) && ajoutes > 0)
        RemplitGroupes(g->Id);
    OuvreProduits();
}

void TFrmGroupeRepas::Button2Click()
{
    TGroupeProduit *g = GroupeSelectionne();
    const QList<int> ids = GrpTypesCoches(tvProduitGroupe);
    if (!g || ids.isEmpty())
        return;
    int retires = 0;
    // Mirror of Button1Click for the left tree; the group's id is passed so that OuvreProduits
    // still finds a current row.
    if (GrpEcrit([&] { retires = RetireProduits(*m_liens, g->Id, ids); }) && retires > 0)
        RemplitGroupes(g->Id);
    OuvreProduits();
}

void InstallGroupeRepasCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Repas")));
    c.ObjectName = QStringLiteral("btnGroupeRepas");
    c.Caption = QStringLiteral("Gestionnaire de groupe de produits");
    // The factory is handed to the main window, which does the docking; the form is then fetched
    // back, and skipped if there is none. Its first show loads the data.
    c.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmGroupeRepas(parent); }, 0);
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(c));
}

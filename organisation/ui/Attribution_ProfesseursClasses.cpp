/*
 * Runs a wizard page that links class subjects to teachers, and teachers to pupils. A left tree
 * holds grids, their subjects and the teachers given to each. Selecting a node there drives the
 * rest: the nearest subject and root grid are read back from it, the combo box follows a teacher
 * node, and the pupil tree is rebuilt when the grid changes and refreshed for that teacher. Nodes
 * carry raw, borrowed pointers to the wizard's objects, so both trees only mirror the shared
 * state, and edits go through free functions that change it. One flag, m_rafraichit, separates the
 * page's own check changes from the user's.
 */
#include "organisation/ui/Attribution_ProfesseursClasses.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "organisation/AttributionEtat.h"
#include "organisation/AttributionProfesseursClasses.h"

#include <QBrush>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kPageProfsSansMatiere = QStringLiteral("Veuillez sélectionner une matière dans les grilles");
const QString kPageProfsSansProfesseur = QStringLiteral("Veuillez sélectionner un professeur dans la liste");
const QString kPageProfsSansGrille = QStringLiteral("Aucune Grille n'est sélectionnée");

template <typename T>
T *PageProfsObjet(const QTreeWidgetItem *noeud)
{
    // The pointer travels as a plain integer, so nothing checks T. The caller must know from the
    // node's level or its depth which type was stored. A null node gives nullptr, which lets
    // callers pass currentItem() directly.
    return noeud ? reinterpret_cast<T *>(noeud->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

int PageProfsNiveau(const QTreeWidgetItem *noeud)
{
    // -1 matches no Niveau value, so a comparison with any kind fails for a null node without a
    // separate test.
    return noeud ? noeud->data(0, Qt::UserRole + 1).toInt() : -1;
}

QTreeWidgetItem *PageProfsNoeud(int niveau, const void *objet, const QString &texte)
{
    // The node starts without a parent: the caller owns it until it is added to a tree or to
    // another node.
    auto *n = new QTreeWidgetItem(QStringList{texte});
    n->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(objet)));
    n->setData(0, Qt::UserRole + 1, niveau);
    return n;
}

// A pupil node as the rules say it shows.
void PageProfsEtatNoeud(QTreeWidgetItem *n, bool actif, bool coche, bool grise)
{
    // Changing flags, check state or colour on a node already in the tree can emit itemChanged, so
    // callers hold m_rafraichit at true, or tvClasseChecked would take the change for a user's
    // check.
    Qt::ItemFlags f = n->flags() | Qt::ItemIsUserCheckable;
    // The two cases differ by one flag: the box stays drawn either way, but Qt takes no click on a
    // node without ItemIsEnabled. tvClasseChecked reads the same flag to decide which pupils
    // follow their class.
    n->setFlags(actif ? f | Qt::ItemIsEnabled : f & ~Qt::ItemIsEnabled);
    n->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    n->setForeground(0, QBrush(grise ? QColor(Qt::gray) : QColor(Qt::black)));
}

// A class node is never disabled: Qt would disable its pupils with it. It
// only stops taking the user's check.
void PageProfsEtatClasse(QTreeWidgetItem *n, bool actif, bool coche)
{
    // Without ItemIsUserCheckable the box is still drawn, since the check state is set below, but
    // a click no longer changes it.
    n->setFlags(actif ? n->flags() | Qt::ItemIsUserCheckable : n->flags() & ~Qt::ItemIsUserCheckable);
    n->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
}

} // namespace

// Builds the widgets, lays them out and connects them last. Qt parents own the widgets, so the
// destructor has nothing to delete by hand. The trees stay empty until the page is shown.
TPageAttributionProfesseurs::TPageAttributionProfesseurs(TAttributionEtat &etat, QWidget *parent)
    : QWidget(parent), m_etat(etat)
{
    setObjectName(QStringLiteral("wmInteriorWizardPage2"));

    lblRecherche = new QLabel(QStringLiteral("Recherche des attributions individuelles..."), this);
    lblRecherche->setObjectName(QStringLiteral("lblRecherche"));
    lblRecherche->hide();
    treeGrilleMatiere = new QTreeWidget(this);
    treeGrilleMatiere->setObjectName(QStringLiteral("treeGrilleMatiere"));
    treeGrilleMatiere->setHeaderHidden(true);
    treeGrilleMatiere->setSelectionMode(QAbstractItemView::SingleSelection);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    tsProfMatiere = new QWidget(PageControl1);
    tsProfMatiere->setObjectName(QStringLiteral("tsProfMatiere"));
    tsProfEleves = new QWidget(PageControl1);
    tsProfEleves->setObjectName(QStringLiteral("tsProfEleves"));
    PageControl1->addTab(tsProfMatiere, QStringLiteral("Attribution professeur - matière"));
    PageControl1->addTab(tsProfEleves, QStringLiteral("Attribution professeur - élèves"));

    lblProfesseur = new QLabel(QStringLiteral("Professeur:"), tsProfMatiere);
    cmbProfesseur = new QComboBox(tsProfMatiere);
    cmbProfesseur->setObjectName(QStringLiteral("cmbProfesseur"));
    BitBtn5 = new QPushButton(QStringLiteral("Attribuer"), tsProfMatiere);
    BitBtn5->setObjectName(QStringLiteral("BitBtn5"));
    BitBtn1 = new QPushButton(QStringLiteral("Enlever"), tsProfMatiere);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    cbGroupEnseignants = new QCheckBox(QStringLiteral("Groupe d'enseignants:"), tsProfMatiere);
    cbGroupEnseignants->setObjectName(QStringLiteral("cbGroupEnseignants"));
    cbGroupEnseignants->setLayoutDirection(Qt::RightToLeft);
    // MetImageGroupe takes this same icon to mark subjects taught by a group, so the tree's mark
    // always matches the check box.
    cbGroupEnseignants->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
    auto *matiere = new QVBoxLayout(tsProfMatiere);
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(lblProfesseur);
    ligne->addWidget(cmbProfesseur, 1);
    matiere->addLayout(ligne);
    auto *boutons = new QHBoxLayout;
    boutons->addWidget(BitBtn5);
    boutons->addWidget(BitBtn1);
    boutons->addStretch();
    matiere->addLayout(boutons);
    matiere->addWidget(cbGroupEnseignants);
    matiere->addStretch();

    tvClasse = new QTreeWidget(tsProfEleves);
    tvClasse->setObjectName(QStringLiteral("tvClasse"));
    tvClasse->setHeaderHidden(true);
    tvClasse->hide();
    auto *eleves = new QVBoxLayout(tsProfEleves);
    eleves->addWidget(tvClasse);

    auto *gauche = new QVBoxLayout;
    gauche->addWidget(lblRecherche);
    gauche->addWidget(treeGrilleMatiere, 1);
    auto *page = new QHBoxLayout(this);
    page->addLayout(gauche, 1);
    page->addWidget(PageControl1, 1);

    // Two signals lead to the same slot: currentItemChanged covers the keyboard and selection from
    // code, itemClicked also covers a click on the node that is already current. A click on
    // another node can therefore run the slot twice, so it must bear being repeated.
    connect(treeGrilleMatiere, &QTreeWidget::itemClicked, this,
            &TPageAttributionProfesseurs::treeGrilleMatiereClick);
    connect(treeGrilleMatiere, &QTreeWidget::currentItemChanged, this,
            &TPageAttributionProfesseurs::treeGrilleMatiereClick);
    connect(BitBtn5, &QPushButton::clicked, this, &TPageAttributionProfesseurs::BitBtn5Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TPageAttributionProfesseurs::BitBtn1Click);
    connect(tvClasse, &QTreeWidget::itemChanged, this, &TPageAttributionProfesseurs::tvClasseChecked);
    // clicked, unlike toggled, is not emitted by setChecked, so showing a subject's state in the
    // box does not write it back to the subject.
    connect(cbGroupEnseignants, &QCheckBox::clicked, this,
            &TPageAttributionProfesseurs::cbGroupEnseignantsMouseUp);
}

TPageAttributionProfesseurs::~TPageAttributionProfesseurs() = default;

void TPageAttributionProfesseurs::Montre(TClasse *grilleChoisie)
{
    // Kept in a member because the slot below takes no argument. It is only compared by address
    // with the tree's nodes, so a grid that is not in the tree is simply not found.
    m_grilleChoisie = grilleChoisie;
    wmInteriorWizardPage2Show();
}

void TPageAttributionProfesseurs::wmInteriorWizardPage2Show()
{
    m_montree = true;
    cbGroupEnseignants->setVisible(GlobalParams.MULTI_PROF);
    CacheEleves();
    // Forgetting the grid makes the next selection rebuild the pupil tree even if the same grid is
    // chosen again, so changes made to the pupils on other pages show up.
    m_grilleEleves = nullptr;
    RemplitProfesseurs();
    RemplitArbre();
    // This must follow RemplitArbre, which replaces every node. The signals are live again here,
    // so setCurrentItem runs treeGrilleMatiereClick and fills the tabs and the pupil tree.
    if (QTreeWidgetItem *n = NoeudDe(m_grilleChoisie)) {
        n->setExpanded(true);
        treeGrilleMatiere->setCurrentItem(n);
        treeGrilleMatiere->scrollToItem(n);
    }
}

void TPageAttributionProfesseurs::OptimiseProfesseurs()
{
    // The `::` reaches the free function, which the member of the same name would otherwise hide.
    if (m_montree)
        ::OptimiseProfesseurs(m_etat);
}

// The teachers the teachers page lists.
void TPageAttributionProfesseurs::RemplitProfesseurs()
{
    const QSignalBlocker bloque(cmbProfesseur);
    cmbProfesseur->clear();
    if (!m_etat.Professeurs)
        return;
    for (int i = 0; i < m_etat.Professeurs->Count(); ++i) {
        TProfesseur *p = m_etat.Professeurs->GetItem(i);
        // Archived teachers are left out in both cases. When m_etat.Fondamental is set,
        // FLG_FONDAMENTAL is required as well: of three active teachers with one flagged, one is
        // offered, against three when it is not set.
        if (!p->OBSOLETE && (!m_etat.Fondamental || p->FLG_FONDAMENTAL))
            cmbProfesseur->addItem(p->GetFullName(), QVariant::fromValue(reinterpret_cast<quintptr>(p)));
    }
    // Qt selects the first entry added to an empty combo box. Without this reset, "Attribuer"
    // would act on a teacher nobody chose.
    cmbProfesseur->setCurrentIndex(-1);
}

void TPageAttributionProfesseurs::RemplitArbre()
{
    lblRecherche->show();
    // clear() deletes the nodes and may change the current item; the blocker keeps
    // treeGrilleMatiereClick from running on a half-built tree.
    const QSignalBlocker bloque(treeGrilleMatiere);
    treeGrilleMatiere->clear();
    for (TClasse *grille : m_etat.Grilles) {
        QTreeWidgetItem *ng = PageProfsNoeud(NiveauGrille, grille, grille->GetLibelle());
        treeGrilleMatiere->addTopLevelItem(ng);
        for (TMatiereClasse *mc : MatieresClasseAProfesseurs(m_etat, grille)) {
            QTreeWidgetItem *nm = PageProfsNoeud(NiveauMatiere, mc, LibelleMatiereClasseAProfesseurs(mc));
            ng->addChild(nm);
            MetImageGroupe(nm, mc);
            TMatiereClasseProfesseurs *profs = mc->GetProfesseurs();
            for (int i = 0; i < profs->Count(); ++i)
                AjouteNoeudProfesseur(nm, profs->GetItem(i)->Professeur);
        }
    }
    lblRecherche->hide();
}

QTreeWidgetItem *TPageAttributionProfesseurs::AjouteNoeudProfesseur(QTreeWidgetItem *parent,
                                                                    TProfesseur *professeur)
{
    // An entry without a teacher still gets a node, with an empty text and a null object.
    auto *n = PageProfsNoeud(NiveauProfesseur, professeur, professeur ? professeur->GetFullName() : QString());
    parent->addChild(n);
    return n;
}

void TPageAttributionProfesseurs::MetImageGroupe(QTreeWidgetItem *noeud, const TMatiereClasse *mc)
{
    // An empty icon takes off a mark set earlier, so the same call serves for both states.
    noeud->setIcon(0, mc && mc->FLG_GROUPE_ENSEIGNANT ? cbGroupEnseignants->icon() : QIcon());
}

QTreeWidgetItem *TPageAttributionProfesseurs::NoeudDe(const void *objet) const
{
    if (!objet)
        return nullptr;
    // Returns the first match from top to bottom. A grid or a subject is looked up this way, but a
    // teacher may stand under several subjects, which is why BitBtn1Click searches the children of
    // one subject instead.
    for (QTreeWidgetItemIterator it(treeGrilleMatiere); *it; ++it)
        if (PageProfsObjet<const void>(*it) == objet)
            return *it;
    return nullptr;
}

QTreeWidgetItem *TPageAttributionProfesseurs::NoeudEleve(int eleveId) const
{
    // The parent test must come first: top-level nodes hold a TClasse, and reading ELEVE_ID
    // through one would use the wrong type.
    for (QTreeWidgetItemIterator it(tvClasse); *it; ++it)
        if ((*it)->parent() && PageProfsObjet<TEleve>(*it)->ELEVE_ID == eleveId)
            return *it;
    return nullptr;
}

TMatiereClasse *TPageAttributionProfesseurs::MatiereSelectionnee() const
{
    QTreeWidgetItem *n = treeGrilleMatiere->currentItem();
    // A teacher node counts as its subject, so the buttons work with either selected. A grid node,
    // or no node, gives nullptr.
    if (PageProfsNiveau(n) == NiveauProfesseur)
        n = n->parent();
    return PageProfsNiveau(n) == NiveauMatiere ? PageProfsObjet<TMatiereClasse>(n) : nullptr;
}

TClasse *TPageAttributionProfesseurs::GrilleSelectionnee() const
{
    QTreeWidgetItem *n = treeGrilleMatiere->currentItem();
    while (n && n->parent())
        n = n->parent();
    return PageProfsObjet<TClasse>(n);
}

TProfesseur *TPageAttributionProfesseurs::ProfesseurChoisi() const
{
    // With no entry chosen, currentData() is an invalid QVariant, whose value is 0, hence nullptr.
    return reinterpret_cast<TProfesseur *>(cmbProfesseur->currentData().value<quintptr>());
}

void TPageAttributionProfesseurs::ChoisitProfesseur(const TProfesseur *professeur)
{
    // findData gives -1 for a teacher who is not offered, which empties the choice.
    // RafraichitEleves relies on that to detect an archived teacher.
    cmbProfesseur->setCurrentIndex(
        professeur ? cmbProfesseur->findData(QVariant::fromValue(reinterpret_cast<quintptr>(professeur))) : -1);
}

void TPageAttributionProfesseurs::CacheEleves()
{
    // Only hides the tree: its nodes stay, so it can be shown again without a rebuild while the
    // grid is the same.
    tvClasse->hide();
    PageControl1->setTabText(1, QString());
}

void TPageAttributionProfesseurs::treeGrilleMatiereClick()
{
    QTreeWidgetItem *n = treeGrilleMatiere->currentItem();
    TMatiereClasse *mc = MatiereSelectionnee();
    if (mc) {
        PageControl1->setTabText(0, QStringLiteral("Attribuer %1 à").arg(mc->Matiere ? mc->Matiere->LIBELLE_OFFICIEL
                                                                                      : QString()));
        cbGroupEnseignants->setChecked(mc->FLG_GROUPE_ENSEIGNANT);
    } else
        PageControl1->setTabText(0, QString());
    TClasse *grille = GrilleSelectionnee();
    // The rebuild is skipped while the selection moves within one grid; going from one teacher to
    // another there only refreshes the states.
    if (grille != m_grilleEleves)
        RemplitEleves(grille);
    if (PageProfsNiveau(n) == NiveauProfesseur) {
        auto *professeur = PageProfsObjet<TProfesseur>(n);
        // The choice must be set before the refresh, because RafraichitEleves tests the combo box
        // and not just its argument.
        ChoisitProfesseur(professeur);
        RafraichitEleves(mc, professeur);
        PageControl1->setTabText(
            1, QStringLiteral("Attribuer %1 à").arg(professeur ? professeur->GetFullName() : QString()));
        tvClasse->show();
    } else {
        ChoisitProfesseur(nullptr);
        CacheEleves();
    }
}

void TPageAttributionProfesseurs::RemplitEleves(TClasse *grille)
{
    // Recorded even when null, so that the field always names the grid whose pupils the tree
    // holds, and RafraichitEleves can pass it on.
    m_grilleEleves = grille;
    // The states are set on nodes already attached, which emits itemChanged. The rollback restores
    // the previous value on each way out, the early return included.
    const QScopedValueRollback<bool> ignore(m_rafraichit, true);
    tvClasse->clear();
    if (!grille)
        return;
    for (const TClasseElevesGrille &g : ElevesDeLaGrille(m_etat, grille)) {
        QTreeWidgetItem *nc = PageProfsNoeud(0, g.classe, g.classe->GetLibelle());
        tvClasse->addTopLevelItem(nc);
        PageProfsEtatClasse(nc, true, false);
        for (TEleve *e : g.eleves) {
            QTreeWidgetItem *ne = PageProfsNoeud(1, e, e->GetNomPrenom());
            nc->addChild(ne);
            PageProfsEtatNoeud(ne, true, false, false);
        }
    }
    tvClasse->expandAll();
}

void TPageAttributionProfesseurs::RafraichitEleves(TMatiereClasse *mc, TProfesseur *professeur)
{
    // An empty choice means the teacher is not among those offered. The method then leaves before
    // touching any node, so the states keep their last values.
    if (!ProfesseurChoisi()) {
        ShowWarning(QStringLiteral("Le professeur attribué a été archivé. Veuillez réactiver celui-ci."));
        return;
    }
    const QScopedValueRollback<bool> ignore(m_rafraichit, true);
    // The computed states are matched to the nodes by object address, class first and then pupil.
    // A class or pupil absent from the result keeps the state it had, so the tree must already
    // hold the pupils of m_grilleEleves.
    for (const TClasseProfesseur &c : ElevesPourProfesseur(m_etat, m_grilleEleves, mc, professeur)) {
        for (int i = 0; i < tvClasse->topLevelItemCount(); ++i) {
            QTreeWidgetItem *nc = tvClasse->topLevelItem(i);
            if (PageProfsObjet<TClasse>(nc) != c.classe)
                continue;
            PageProfsEtatClasse(nc, c.actif, c.coche);
            for (const TEleveProfesseur &e : c.eleves)
                for (int j = 0; j < nc->childCount(); ++j)
                    if (PageProfsObjet<TEleve>(nc->child(j)) == e.eleve)
                        PageProfsEtatNoeud(nc->child(j), e.actif, e.coche, e.grise);
        }
    }
}

void TPageAttributionProfesseurs::tvClasseChecked(QTreeWidgetItem *noeud, int)
{
    // itemChanged is emitted for the page's own updates too; this test lets through only what the
    // user did.
    if (m_rafraichit || !noeud)
        return;
    const bool coche = noeud->checkState(0) == Qt::Checked;
    if (!noeud->parent()) {
        // The class's pupils follow, each as if checked by hand.
        const QScopedValueRollback<bool> ignore(m_rafraichit, true);
        // Disabled pupils are passed over: in a class of three with one disabled, two are checked
        // and recorded. With the flag held, setCheckState does not come back into this slot, so
        // the call to CocheNoeudEleve is what records each one, once.
        for (int j = 0; j < noeud->childCount(); ++j)
            if (noeud->child(j)->flags() & Qt::ItemIsEnabled) {
                noeud->child(j)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
                CocheNoeudEleve(noeud->child(j), coche);
            }
        return;
    }
    CocheNoeudEleve(noeud, coche);
}

void TPageAttributionProfesseurs::CocheNoeudEleve(QTreeWidgetItem *noeud, bool coche)
{
    // The subject comes from the left tree and the teacher from the combo box; both are needed
    // before the pupil's check is recorded.
    TMatiereClasse *mc = MatiereSelectionnee();
    if (!mc) {
        ShowMessage(kPageProfsSansMatiere);
        return;
    }
    TProfesseur *professeur = ProfesseurChoisi();
    if (!professeur) {
        ShowMessage(kPageProfsSansProfesseur);
        return;
    }
    if (auto *e = PageProfsObjet<TEleve>(noeud))
        CocheEleve(mc, professeur, e->ELEVE_ID, coche);
}

bool TPageAttributionProfesseurs::Verifie(TMatiereClasse *&mc, TProfesseur *&professeur, TClasse *&grille)
{
    // The outputs are filled one after the other, so after a false return the later ones may still
    // hold the caller's nullptr. Callers must use them only on true.
    mc = MatiereSelectionnee();
    if (!mc) {
        ShowMessage(kPageProfsSansMatiere);
        return false;
    }
    professeur = ProfesseurChoisi();
    if (!professeur) {
        ShowMessage(kPageProfsSansProfesseur);
        return false;
    }
    grille = GrilleSelectionnee();
    if (!grille) {
        ShowMessage(kPageProfsSansGrille);
        return false;
    }
    // The pupil tree is brought to the selected grid before its states are refreshed, since the
    // refresh only updates nodes that exist.
    if (grille != m_grilleEleves)
        RemplitEleves(grille);
    RafraichitEleves(mc, professeur);
    return true;
}

void TPageAttributionProfesseurs::BitBtn5Click()
{
    TMatiereClasse *mc = nullptr;
    TProfesseur *professeur = nullptr;
    TClasse *grille = nullptr;
    if (!Verifie(mc, professeur, grille))
        return;
    // The assignment comes before any change to the tree: if it throws EProfAttribue, the message
    // is shown and no node is added.
    try {
        AttribueProfesseur(mc, professeur);
    } catch (const EProfAttribue &e) {
        ShowError(e.Message());
        return;
    }
    QTreeWidgetItem *nm = NoeudDe(mc);
    if (!nm)
        return;
    QTreeWidgetItem *n = AjouteNoeudProfesseur(nm, professeur);
    nm->setExpanded(true);
    {
        // Blocking the signal keeps setCurrentItem from running the slot, so the explicit call
        // after this block runs it exactly once, with the new node current.
        const QSignalBlocker bloque(treeGrilleMatiere);
        treeGrilleMatiere->setCurrentItem(n);
    }
    treeGrilleMatiereClick();
}

void TPageAttributionProfesseurs::BitBtn1Click()
{
    TMatiereClasse *mc = nullptr;
    TProfesseur *professeur = nullptr;
    TClasse *grille = nullptr;
    if (!Verifie(mc, professeur, grille))
        return;
    // Looked up by Id in the subject's own list. If the teacher is not there, nothing is removed
    // and just the choice in the combo box is cleared.
    if (mc->GetProfesseurs()->FindByProfesseur(professeur->Id)) {
        EnleveProfesseur(mc, professeur);
        if (QTreeWidgetItem *nm = NoeudDe(mc))
            for (int i = 0; i < nm->childCount(); ++i)
                if (PageProfsObjet<TProfesseur>(nm->child(i)) == professeur) {
                    const QSignalBlocker bloque(treeGrilleMatiere);
                    // The selection moves up to the subject before its node goes, otherwise Qt
                    // would pick another current item itself. As the signals are blocked, the slot
                    // does not run, and the pupil tree and the choice are reset by hand below.
                    if (treeGrilleMatiere->currentItem() == nm->child(i))
                        treeGrilleMatiere->setCurrentItem(nm);
                    // takeChild detaches the node and hands it to the caller, hence the delete.
                    // The teacher object itself is not touched. The loop must stop here, as the
                    // indexes have shifted.
                    delete nm->takeChild(i);
                    break;
                }
        CacheEleves();
    }
    ChoisitProfesseur(nullptr);
}

void TPageAttributionProfesseurs::cbGroupEnseignantsMouseUp()
{
    TMatiereClasse *mc = MatiereSelectionnee();
    TClasse *grille = GrilleSelectionnee();
    if (!mc || !grille) {
        ShowMessage(mc ? kPageProfsSansGrille : kPageProfsSansMatiere);
        // The click has already ticked or cleared the box; with no subject to apply it to, it goes
        // back to unchecked.
        cbGroupEnseignants->setChecked(false);
        return;
    }
    const bool groupe = cbGroupEnseignants->isChecked();
    SetGroupeEnseignant(*m_etat.MatieresClasse(grille), mc, groupe);
    if (QTreeWidgetItem *nm = NoeudDe(mc))
        MetImageGroupe(nm, mc);
    // Off: a teacher's own choice shows again, the lists were kept.
    if (!groupe && ProfesseurChoisi() && !tvClasse->isHidden()) {
        RafraichitEleves(mc, ProfesseurChoisi());
        return;
    }
    // The whole tree takes one look. With the group on, pupils are disabled, checked and grey, and
    // classes are checked but refuse clicks. With it off and no teacher shown, everything is
    // unchecked and open to clicks again.
    const QScopedValueRollback<bool> ignore(m_rafraichit, true);
    for (QTreeWidgetItemIterator it(tvClasse); *it; ++it) {
        if ((*it)->parent())
            PageProfsEtatNoeud(*it, !groupe, groupe, groupe);
        else
            PageProfsEtatClasse(*it, !groupe, groupe);
    }
}

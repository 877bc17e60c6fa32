/*
 * Fills Qt tree widgets with sites, classes, pupils, subjects, groups and staff, then searches,
 * prunes and refreshes them. A node made by AjouteNoeud carries a type tag and a raw object
 * pointer under Qt::UserRole; SetNodeData writes the pair and the Node... readers return null when
 * the tag differs. Fillers add nodes, set state pictures, then drop the classes left empty;
 * filters and refreshes later work from those same marks. The group objects made for teacher and
 * group trees, and the search cursors, live in a state object that is a child of the tree.
 */
#include "model/school/ui/QUIOCLASSE_Arbres.h"

#include "core/GlobalRecords.h"
#include "core/base/TextRoutines.h"
#include "model/school/Class_GroupeClasse.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <QCoreApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <memory>
#include <vector>

namespace {

// ---------------------------------------------------------------- nodes

class TNoeudArbre : public QTreeWidgetItem
{
public:
    // UserType is the first item type that Qt leaves to applications, so these nodes can't be
    // taken for plain QTreeWidgetItem ones.
    TNoeudArbre() : QTreeWidgetItem(UserType) {}
    // Qt's copy takes the data and flags of the node but not its children. Accorde relies on this
    // and adds the children itself, level by level.
    explicit TNoeudArbre(const QTreeWidgetItem &autre) : QTreeWidgetItem(autre) {}

    // sortItems and sortChildren call this. It reads column 0 whatever column the sort was asked
    // for, and ignores case.
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        return CompareTextLocale(text(0), autre.text(0), Qt::CaseInsensitive) < 0;
    }
};

// What a tree keeps beside its nodes: the groups its teacher nodes stand
// for, and the cursors of the searches. A cleared tree frees the groups; its
// cursors, persistent indexes, are then invalid.
class TEtatArbre : public QObject
{
public:
    // The tree is the parent, so the state is destroyed with it and needs no explicit delete.
    explicit TEtatArbre(QTreeWidget *arbre) : QObject(arbre)
    {
        setObjectName(kNom);
        // QTreeWidget::clear() resets the model, and this signal comes just before. Deleting a
        // single node causes no reset, so the group of a node removed alone stays in memory until
        // the next clear or the end of the tree.
        connect(arbre->model(), &QAbstractItemModel::modelAboutToBeReset, this, [this] { Groupes.clear(); });
    }

    // Gives the state of the tree, creating it on first use, so callers need no set-up step.
    static TEtatArbre &De(QTreeWidget *arbre)
    {
        // The class declares no Q_OBJECT, so findChild can't look for it by type: it is found by
        // object name, then checked by the cast. Only direct children count, which keeps a widget
        // nested deeper from answering in its place.
        auto *etat = dynamic_cast<TEtatArbre *>(
            arbre->findChild<QObject *>(QString::fromLatin1(kNom), Qt::FindDirectChildrenOnly));
        // The new object isn't leaked: its constructor attaches it to the tree, and the next call
        // finds it there.
        return etat ? *etat : *new TEtatArbre(arbre);
    }

    // Nodes hold the raw address of their group. With unique_ptr, that address stays the same when
    // the vector grows and moves its elements.
    std::vector<std::unique_ptr<TGroupeClasseProf>> Groupes;
    // A persistent index follows its node when rows are inserted, removed or sorted around it, and
    // turns invalid when the node itself is deleted.
    QPersistentModelIndex CurseurEleve;
    QPersistentModelIndex CurseurPersonnel;

private:
    static constexpr const char *kNom = "etatArbreEcole";
};

// The tree repaints once, when the filling ends.
class SansRafraichir
{
public:
    // The earlier setting is remembered, not assumed to be true, so a block opened inside another
    // one doesn't turn repainting back on too early.
    explicit SansRafraichir(QWidget *arbre) : m_arbre(arbre), m_avant(arbre->updatesEnabled())
    {
        arbre->setUpdatesEnabled(false);
    }
    // Runs on every way out of the filling function. The tree must therefore outlive the block.
    ~SansRafraichir() { m_arbre->setUpdatesEnabled(m_avant); }
    SansRafraichir(const SansRafraichir &) = delete;
    SansRafraichir &operator=(const SansRafraichir &) = delete;

private:
    QWidget *m_arbre;
    bool m_avant;
};

// The tag and the pointer are stored together in one value. `type` must be the tag that belongs to
// T, because Objet casts back on the strength of the tag alone.
template <class T> void Marque(QTreeWidgetItem *noeud, TTypeNoeud type, T *objet)
{
    noeud->setData(0, Qt::UserRole, QVariant::fromValue(TDonneeNoeud{type, objet}));
}

// The tag is compared before the cast, so asking a class node for its pupil gives null and not a
// wrongly typed pointer.
template <class T> T *Objet(const QTreeWidgetItem *noeud, TTypeNoeud type)
{
    const TDonneeNoeud d = NodeData(noeud);
    return d.Type == type ? static_cast<T *>(d.Objet) : nullptr;
}

// A null parent stands for the roots. With this convention Accorde, NoeudDe and EnfantQui treat
// the top level like any other level.
QTreeWidgetItem *Enfant(QTreeWidget *arbre, QTreeWidgetItem *parent, int i)
{
    return parent ? parent->child(i) : arbre->topLevelItem(i);
}

int NbEnfants(QTreeWidget *arbre, QTreeWidgetItem *parent)
{
    return parent ? parent->childCount() : arbre->topLevelItemCount();
}

// Every node in tree order.
QList<QTreeWidgetItem *> Noeuds(QTreeWidget *arbre)
{
    // The nodes are copied into a list first, so that Retire can delete from the tree without
    // disturbing an iterator that walks it.
    QList<QTreeWidgetItem *> noeuds;
    for (QTreeWidgetItemIterator it(arbre); *it; ++it)
        noeuds.append(*it);
    return noeuds;
}

// Deletes, from the last node to the first, the nodes that `retire` picks;
// a node goes with its children, which were judged before it.
template <class Predicat> void Retire(QTreeWidget *arbre, Predicat retire)
{
    // Tree order puts a parent before its children, so the reverse walk meets children first. With
    // roots A (children B, C) and D, the list is A B C D and the judging order D C B A: when A is
    // deleted, B and C have been passed and their freed addresses aren't read again. The predicate
    // also sees child counts already reduced by the deletions below.
    const QList<QTreeWidgetItem *> noeuds = Noeuds(arbre);
    for (auto it = noeuds.crbegin(); it != noeuds.crend(); ++it)
        if (retire(*it))
            delete *it;
}

// Meant for trees filled with pupils. In a tree of classes alone it would delete all the class
// nodes, which is why the fillers call it only when pupils were asked for.
void RetireClassesVides(QTreeWidget *arbre)
{
    Retire(arbre, [](QTreeWidgetItem *n) { return IsNodeClasse(n) && n->childCount() == 0; });
}

void Gras(QTreeWidgetItem *noeud)
{
    // Starts from the node's own font, so only the weight changes.
    QFont police = noeud->font(0);
    police.setBold(true);
    noeud->setFont(0, police);
}

QTreeWidgetItem *AjouteSite(QTreeWidget *arbre, TImplantation *site)
{
    QTreeWidgetItem *n = AjouteNoeud(arbre, nullptr, site->GetDisplayName());
    SetNodeData(n, site);
    Gras(n);
    return n;
}

QTreeWidgetItem *AjouteEleve(QTreeWidget *arbre, QTreeWidgetItem *parent, const QString &texte, TEleve *e)
{
    QTreeWidgetItem *n = AjouteNoeud(arbre, parent, texte);
    SetNodeData(n, e);
    return n;
}

QTreeWidgetItem *AjouteClasse(QTreeWidget *arbre, QTreeWidgetItem *parent, const QString &texte, TClasse *c)
{
    QTreeWidgetItem *n = AjouteNoeud(arbre, parent, texte);
    SetNodeData(n, c);
    return n;
}

// The first node carrying that object; null when none.
QTreeWidgetItem *NoeudDeObjet(QTreeWidget *arbre, const void *objet)
{
    // Compares addresses without looking at the type tag; the walk stops at the first match in
    // tree order.
    for (QTreeWidgetItemIterator it(arbre); *it; ++it)
        if (NodeData(*it).Objet == objet)
            return *it;
    return nullptr;
}

// The root of the site when sites are shown; null for the roots otherwise.
QTreeWidgetItem *RacineSite(QTreeWidget *arbre, bool multi, const QString &code)
{
    // With several sites, a code that no root carries also gives null, and the caller's node then
    // lands among the roots.
    return multi ? FindNodeImplantation(arbre, code) : nullptr;
}

// Adds a root for each site before anything is known of its content; RetireSitesVides removes the
// unused ones after the filling.
void AjouteSites(TEcole *ecole, QTreeWidget *arbre)
{
    for (int i = 0; i < ecole->Implantations->Count(); ++i)
        AjouteSite(arbre, ecole->Implantations->GetItem(i));
}

// Goes from the last root to the first, because a deletion shifts the positions after it. Class
// nodes without pupils must be gone already, otherwise they keep their site alive.
void RetireSitesVides(QTreeWidget *arbre)
{
    for (int i = arbre->topLevelItemCount() - 1; i >= 0; --i)
        if (IsNodeImplantation(arbre->topLevelItem(i)) && arbre->topLevelItem(i)->childCount() == 0)
            delete arbre->topLevelItem(i);
}

// An unknown cycle value accepts nothing, so the pupils are all refused.
bool DansCycle(bool fondamental, int cycle)
{
    switch (cycle) {
    case kCycleFondamental:
        return fondamental;
    case kCycleSecondaire:
        return !fondamental;
    case kCycleTous:
        return true;
    default:
        return false;
    }
}

// The bounds come first: a negative or too large value counts as absent and never reaches test().
bool Dans(const TEnsemble16 &ensemble, int valeur)
{
    return valeur >= 0 && valeur < static_cast<int>(ensemble.size()) && ensemble.test(valeur);
}

// The whole text must match, spaces and case included.
bool IsThirdComplementaryGridCode(const QString &code)
{
    return code == QLatin1String("1 D3 3C P") || code == QLatin1String("1 D3 3C TQ") ||
           code == QLatin1String("R D3 3 C P");
}

// ---------------------------------------------------------------- pupils' pictures

// Which picture the learning-information integration flag gets: the main
// trees have their own, the teacher and list trees show it as special needs.
enum class Variante { Ecole, Professeur };

// The conditions in the order where a later one replaces an earlier one.
int ImageEtatEleve(TEcole &ecole, TEleve &e, Variante variante)
{
    // -1 means no picture, and stays when no condition holds. The tests go from weakest to
    // strongest: a pupil who is integrated, has no matricule and has left passes through
    // kImageIntegre and kImageSansMatricule and ends with kImageSorti.
    int image = -1;
    if (e.IsIntegre())
        image = kImageIntegre;
    if (e.IsSansMatricule())
        image = kImageSansMatricule;
    if (ecole.HasBesoinsSpecifiques(&e))
        image = kImageBesoinsSpecifiques;
    // The one condition that depends on the variant.
    if (ecole.HasIntegration(&e))
        image = variante == Variante::Ecole ? kImageFlagIntegration : kImageBesoinsSpecifiques;
    // The flag loaded with the year: reading the study row of every pupil
    // would cost one query each.
    if (e.FlgDateLibre)
        image = kImageDateLibre;
    if (e.FlgSortie)
        image = kImageSorti;
    return image;
}

// Sets the colour but never removes it. A node drawn again must have its foreground reset before
// this call, as RafraichitNoeudEleve does.
void CouleurInterne(QTreeWidgetItem *noeud, const TEleve &e)
{
    if (e.FlgInterne)
        noeud->setForeground(0, QColor(0x70, 0x30, 0xA0));
}

void MarqueEleve(TEcole &ecole, QTreeWidgetItem *noeud, TEleve &e, Variante variante)
{
    SetImageEtat(noeud, ImageEtatEleve(ecole, e, variante));
    CouleurInterne(noeud, e);
}

// ---------------------------------------------------------------- the main tree

struct OptionsEcole
{
    // The callers fill this structure by position, so the order of the fields matters:
    // OptionsEcole{cycle} sets the first and leaves the others at true. The cycle is applied only
    // when sorting by class.
    int cycle = kCycleTous;
    // When false, neither the icon nor the state number is set, but the colour of CouleurInterne
    // still is.
    bool images = true;
    bool accueil = true; // the reception-class pupils under their reception class
    bool deplie = true;  // the single root left is expanded
};

// The order of the steps matters: empty the tree, add the sites, add the nodes under them, mark
// the pupils, drop empty classes, drop empty sites, and only then see whether a single root is
// left.
void RemplitEcole(TEcole *ecole, QTreeWidget *arbre, bool avecSortis, int mode, const OptionsEcole &options)
{
    SansRafraichir bloc(arbre);
    arbre->clear();
    const bool multi = ecole->IsMultiImplantation();
    // The site roots must exist before the first node is added, since RacineSite looks for them in
    // the tree.
    if (multi)
        AjouteSites(ecole, arbre);
    // Pupils who left are kept only on request; the filter is shared by the three modes.
    auto garde = [avecSortis](const TEleve *e) { return avecSortis || !e->FlgSortie; };

    switch (mode) {
    case kTriParNiveau:
        for (const auto &groupe : ecole->GetGroupementEleves()->Groupes) {
            TListeEleves *liste = groupe.Liste.get();
            QTreeWidgetItem *n =
                AjouteNoeud(arbre, RacineSite(arbre, multi, liste->CodeImplantation), groupe.Libelle);
            // The node points to the list held by the grouping. AjouteElevesSortisArbre later
            // finds the node again by that address.
            SetNodeData(n, liste);
            // A level node whose pupils are all filtered out stays: the clean-up below removes
            // classes and sites only.
            for (const auto &ligne : liste->Lignes)
                if (garde(ligne.second))
                    AjouteEleve(arbre, n, ligne.first, ligne.second);
        }
        break;
    case kTriParEleve:
        for (const auto &ligne : ecole->GetListeEleves()->Lignes) {
            TEleve *e = ligne.second;
            // The pupil's class is read even when sites aren't shown, so it must be set.
            if (garde(e))
                AjouteEleve(arbre, RacineSite(arbre, multi, e->Classe->CodeImplantation), ligne.first, e);
        }
        break;
    case kTriParClasse:
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *c = ecole->GetClasse(i);
            QTreeWidgetItem *n =
                AjouteClasse(arbre, RacineSite(arbre, multi, c->CodeImplantation), c->GetLibelle(), c);
            // The cycle is tested on the pupil and not on the class, so one class can keep some of
            // its pupils and lose others.
            auto ajoute = [&](TEleve *e) {
                if (garde(e) && DansCycle(e->IsClasseFondamental(), options.cycle))
                    AjouteEleve(arbre, n, e->GetNomPrenom(), e);
            };
            for (int s = 0; s < c->NbEleves(); ++s)
                ajoute(c->GetEleve(s));
            // These pupils are added on top of the class's own list, so a pupil can have one node
            // here and another under a different class.
            if (options.accueil) {
                QList<TEleve *> integres;
                ecole->GetElevesDaspaIntegres(c, &integres);
                for (TEleve *e : integres)
                    ajoute(e);
            }
        }
        break;
    // An unknown mode adds no node; the site roots are then empty and are removed below, which
    // leaves an empty tree.
    default:
        break;
    }

    // Marks the pupils in one pass once the nodes are in place, whatever mode built them.
    for (QTreeWidgetItemIterator it(arbre); *it; ++it)
        if (TEleve *e = NodeEleve(*it)) {
            if (options.images)
                SetImageEtat(*it, ImageEtatEleve(*ecole, *e, Variante::Ecole));
            CouleurInterne(*it, *e);
        }
    // Classes go before sites: a site whose classes were all empty has no child left only after
    // this call.
    RetireClassesVides(arbre);
    if (multi)
        RetireSitesVides(arbre);
    // Tested after the removals, so a school with three sites of which one has pupils to show also
    // opens on that root.
    if (options.deplie && arbre->topLevelItemCount() == 1)
        arbre->topLevelItem(0)->setExpanded(true);
}

// ---------------------------------------------------------------- classes under their sites

void RemplitClassesImplantation(TEcole *ecole, QTreeWidget *arbre, bool avecEleves, TListeImages images,
                                int imageDateLibre)
{
    // The tree isn't cleared here: the nodes are added after those it already holds. With a single
    // site `racine` stays null and the classes become roots.
    const bool multi = ecole->IsMultiImplantation();
    QString dernierSite;
    QTreeWidgetItem *racine = nullptr;
    // A class added to the year later comes after the others: its site
    // keeps the one root.
    QHash<QString, QTreeWidgetItem *> racines;
    for (int i = 0; i < ecole->NbClasses(); ++i) {
        TClasse *c = ecole->GetClasse(i);
        if (c->NbElevesPresents == 0)
            continue;
        // The root is looked up only when the site changes from one class to the next. For classes
        // on sites A, A, B, A, roots are made at the first A and at B; the last A finds its root
        // again in `racines`.
        if (multi && c->CodeImplantation != dernierSite) {
            dernierSite = c->CodeImplantation;
            racine = racines.value(dernierSite);
            if (!racine) {
                // A site missing from the list shows its bare code.
                TImplantation *site = ecole->Implantations->FindByCode(dernierSite);
                racine = site ? AjouteSite(arbre, site) : AjouteNoeud(arbre, nullptr, dernierSite);
                // AjouteSite has already made its node bold; this line serves the bare-code node,
                // which comes from AjouteNoeud.
                Gras(racine);
                racines.insert(dernierSite, racine);
            }
        }
        QTreeWidgetItem *n = AjouteClasse(arbre, racine, c->GetLibelle(), c);
        if (!avecEleves)
            continue;
        for (int s = 0; s < c->NbEleves(); ++s) {
            TEleve *e = c->GetEleve(s);
            if (e->FlgSortie)
                continue;
            QTreeWidgetItem *ne = AjouteEleve(arbre, n, e->GetNomPrenom(), e);
            // The picture number only has meaning within its own list, so the callers pass the two
            // together.
            if (e->FlgDateLibre)
                SetImageEtat(ne, imageDateLibre, images);
        }
    }
    // A class can count present pupils and still end without a child here, as the two tests read
    // different data: NbElevesPresents above, FlgSortie for the pupils.
    if (avecEleves)
        RetireClassesVides(arbre);
}

void RemplitClasses(TEcole *ecole, QTreeWidget *arbre, bool avecEleves, bool avecLibelle,
                    bool avecFondamental, bool avecSortisCertificat)
{
    // Like RemplitClassesImplantation, adds to the tree without clearing it. Sites are ignored,
    // and the classes are all roots.
    for (int i = 0; i < ecole->NbClasses(); ++i) {
        TClasse *c = ecole->GetClasse(i);
        if (!avecFondamental && c->IsFondamental())
            continue;
        QTreeWidgetItem *n =
            AjouteClasse(arbre, nullptr,
                         avecLibelle ? c->GetLibelle() : c->ClasseCode + QLatin1Char(' ') + c->GrilleCode, c);
        if (!avecEleves)
            continue;
        // Pupils who left are kept only for these classes, and only when the caller asks;
        // elsewhere FlgSortie always excludes them.
        const bool sortisGardes = avecSortisCertificat && (c->IsClasseD3C() || c->IsAnneeComplementaire());
        for (int s = 0; s < c->NbEleves(); ++s) {
            TEleve *e = c->GetEleve(s);
            if (!e->FlgSortie || sortisGardes)
                AjouteEleve(arbre, n, e->GetNomPrenom(), e);
        }
    }
    if (avecEleves)
        RetireClassesVides(arbre);
}

// ---------------------------------------------------------------- refresh

// Nodes stand for the same thing when they carry the same object, or, with
// none, the same text.
bool MemeNoeud(const QTreeWidgetItem *a, const QTreeWidgetItem *b)
{
    // Objects are compared by address, so both trees must have been filled from the same school
    // objects. A node with an object never matches one without, even with equal texts.
    const void *objet = NodeData(a).Objet;
    return objet ? objet == NodeData(b).Objet : !NodeData(b).Objet && a->text(0) == b->text(0);
}

void CopieApparence(const QTreeWidgetItem *source, QTreeWidgetItem *cible)
{
    // Qt::UserRole isn't in the list: the two nodes already stand for the same object when this is
    // called. Values that compare equal aren't written, which avoids needless change signals.
    for (int role : {int(Qt::DisplayRole), int(Qt::FontRole), int(Qt::ForegroundRole),
                     int(Qt::DecorationRole), kRoleImageEtat}) {
        const QVariant valeur = source->data(0, role);
        if (cible->data(0, role) != valeur)
            cible->setData(0, role, valeur);
    }
}

void InsereEnfant(QTreeWidget *arbre, QTreeWidgetItem *parent, int position, QTreeWidgetItem *noeud)
{
    if (parent)
        parent->insertChild(position, noeud);
    else
        arbre->insertTopLevelItem(position, noeud);
}

// The node is detached, not deleted: the caller owns it until it puts it back.
QTreeWidgetItem *PrendEnfant(QTreeWidget *arbre, QTreeWidgetItem *parent, int position)
{
    return parent ? parent->takeChild(position) : arbre->takeTopLevelItem(position);
}

// Makes the children of `visible` those of `nouveau`, in its order: the
// nodes shown already stay (with their state), the others are removed or
// inserted.
void Accorde(QTreeWidget *arbre, QTreeWidgetItem *visible, QTreeWidget *source, QTreeWidgetItem *nouveau)
{
    // Works in two steps, then descends. With A B C shown and C A D wanted, B is deleted first; at
    // position 0, C is taken from position 1 and put in front, giving C A; A already fits; D isn't
    // found and is copied at the end. Kept nodes are never rebuilt.
    const int nbNouveaux = NbEnfants(source, nouveau);
    auto existe = [&](const QTreeWidgetItem *n) {
        for (int j = 0; j < nbNouveaux; ++j)
            if (MemeNoeud(n, Enfant(source, nouveau, j)))
                return true;
        return false;
    };
    // Backwards, so that a deletion doesn't shift the positions still to be visited.
    for (int i = NbEnfants(arbre, visible) - 1; i >= 0; --i)
        if (!existe(Enfant(arbre, visible, i)))
            delete Enfant(arbre, visible, i);

    for (int j = 0; j < nbNouveaux; ++j) {
        QTreeWidgetItem *modele = Enfant(source, nouveau, j);
        QTreeWidgetItem *courant = j < NbEnfants(arbre, visible) ? Enfant(arbre, visible, j) : nullptr;
        if (!courant || !MemeNoeud(courant, modele)) {
            // Positions before j are already settled, so the search for a node to move starts just
            // after j.
            int k = j + 1;
            while (k < NbEnfants(arbre, visible) && !MemeNoeud(Enfant(arbre, visible, k), modele))
                ++k;
            if (k < NbEnfants(arbre, visible)) {
                courant = PrendEnfant(arbre, visible, k);
                // The view forgets that a node is expanded when it leaves the tree, so the state
                // is read before the node goes back in... and set again once it is there.
                const bool deplie = courant->isExpanded();
                InsereEnfant(arbre, visible, j, courant);
                courant->setExpanded(deplie);
            } else {
                // The copy comes without children; the recursive call below adds them. The model
                // itself stays in the source tree, which keeps ownership of it.
                courant = new TNoeudArbre(*modele);
                InsereEnfant(arbre, visible, j, courant);
            }
        }
        // Needed for nodes that were kept too: the object is the same, but its label, colour or
        // picture may have changed.
        CopieApparence(modele, courant);
        Accorde(arbre, courant, source, modele);
    }
}

// ---------------------------------------------------------------- searches

QModelIndex IndexDe(QTreeWidget *arbre, QTreeWidgetItem *noeud)
{
    // Builds the path of ranks from the root down, then follows it through the model. The third
    // child of the second root gives the ranks 1, 2.
    QList<int> rangs;
    for (QTreeWidgetItem *n = noeud; n; n = n->parent())
        rangs.prepend(n->parent() ? n->parent()->indexOfChild(n) : arbre->indexOfTopLevelItem(n));
    QModelIndex index;
    for (int rang : rangs)
        index = arbre->model()->index(rang, 0, index);
    return index;
}

QTreeWidgetItem *NoeudDe(QTreeWidget *arbre, const QModelIndex &index)
{
    // The reverse of IndexDe: the rows are collected up to the root, then walked down with Enfant.
    // An invalid index, such as the cursor of a deleted node, gives null.
    if (!index.isValid())
        return nullptr;
    QList<int> rangs;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        rangs.prepend(i.row());
    QTreeWidgetItem *n = nullptr;
    for (int rang : rangs)
        n = Enfant(arbre, n, rang);
    return n;
}

template <class Correspond>
QTreeWidgetItem *Selectionne(QTreeWidget *arbre, QPersistentModelIndex &curseur, bool duDebut,
                             Correspond correspond)
{
    // Forgetting the cursor makes the search start again at the top of the tree.
    if (duDebut)
        curseur = QPersistentModelIndex();
    // Without a remembered node the first node is a candidate too.
    QTreeWidgetItem *depart = NoeudDe(arbre, curseur);
    QTreeWidgetItemIterator it = depart ? QTreeWidgetItemIterator(depart) : QTreeWidgetItemIterator(arbre);
    // Steps past the last node found, so repeated calls go through the nodes of a pupil shown in
    // several places.
    if (depart)
        ++it;
    while (*it && !correspond(*it))
        ++it;
    QTreeWidgetItem *trouve = *it;
    // The cursor isn't touched on failure. Once past the last match, further calls keep returning
    // null until one asks to start again from the beginning.
    if (!trouve)
        return nullptr;
    // The parents are opened first, so that the node is visible when the tree scrolls to it.
    for (QTreeWidgetItem *p = trouve->parent(); p; p = p->parent())
        p->setExpanded(true);
    arbre->scrollToItem(trouve);
    arbre->setCurrentItem(trouve);
    curseur = IndexDe(arbre, trouve);
    // The windows' key handlers run even when the node was current already.
    QKeyEvent relache(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    // sendEvent delivers at once and doesn't take ownership, so a local event is enough.
    QCoreApplication::sendEvent(arbre, &relache);
    return trouve;
}

// ---------------------------------------------------------------- pictures

QIcon Pastille(const QColor &couleur, int taille)
{
    QPixmap image(taille, taille);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(couleur.darker(150));
    p.setBrush(couleur);
    // For a size of 16 the ellipse starts at 2.5 and is 11 wide, ending at 13.5: the margin is the
    // same on both sides, with room for the outline.
    p.drawEllipse(QRectF(2.5, 2.5, taille - 5, taille - 5));
    return QIcon(image);
}

// Keeps the order of the colours, since the position in the list is the picture number.
QList<QIcon> Pastilles(const QList<QColor> &couleurs)
{
    QList<QIcon> liste;
    for (const QColor &c : couleurs)
        liste << Pastille(c, 16);
    return liste;
}

} // namespace

// ---------------------------------------------------------------- nodes

QTreeWidgetItem *AjouteNoeud(QTreeWidget *arbre, QTreeWidgetItem *parent, const QString &texte)
{
    // Nodes must be of this class for sorting to use its comparison. Once added, the node belongs
    // to its parent or to the tree.
    auto *n = new TNoeudArbre;
    n->setText(0, texte);
    if (parent)
        parent->addChild(n);
    else
        arbre->addTopLevelItem(n);
    return n;
}

// The overload chosen by the pointer's type sets the tag, so tag and pointer can't disagree. The
// tree doesn't own the object: it must live as long as the node may be read.
void SetNodeData(QTreeWidgetItem *noeud, TImplantation *site)
{
    Marque(noeud, TTypeNoeud::Implantation, site);
}

void SetNodeData(QTreeWidgetItem *noeud, TClasse *classe)
{
    Marque(noeud, TTypeNoeud::Classe, classe);
}

void SetNodeData(QTreeWidgetItem *noeud, TListeEleves *groupe)
{
    Marque(noeud, TTypeNoeud::ListeEleves, groupe);
}

void SetNodeData(QTreeWidgetItem *noeud, TEleve *eleve)
{
    Marque(noeud, TTypeNoeud::Eleve, eleve);
}

void SetNodeData(QTreeWidgetItem *noeud, TMatiere *matiere)
{
    Marque(noeud, TTypeNoeud::Matiere, matiere);
}

void SetNodeData(QTreeWidgetItem *noeud, TGroupeClasseProf *groupe)
{
    Marque(noeud, TTypeNoeud::GroupeClasseProf, groupe);
}

void SetNodeData(QTreeWidgetItem *noeud, TProfesseur *professeur)
{
    Marque(noeud, TTypeNoeud::Professeur, professeur);
}

void SetNodeData(QTreeWidgetItem *noeud, TPersonnel *personnel)
{
    Marque(noeud, TTypeNoeud::Personnel, personnel);
}

void SetNodeData(QTreeWidgetItem *noeud, TPersonnelType *type)
{
    Marque(noeud, TTypeNoeud::PersonnelType, type);
}

// A null node, or one never marked, gives an empty record. The Node... and IsNode... functions can
// therefore be called on any node, the current item of an empty tree included.
TDonneeNoeud NodeData(const QTreeWidgetItem *noeud)
{
    if (!noeud)
        return {};
    const QVariant v = noeud->data(0, Qt::UserRole);
    return v.canConvert<TDonneeNoeud>() ? v.value<TDonneeNoeud>() : TDonneeNoeud{};
}

TImplantation *NodeImplantation(const QTreeWidgetItem *noeud)
{
    return Objet<TImplantation>(noeud, TTypeNoeud::Implantation);
}

TClasse *NodeClasse(const QTreeWidgetItem *noeud)
{
    return Objet<TClasse>(noeud, TTypeNoeud::Classe);
}

TListeEleves *NodeListeEleves(const QTreeWidgetItem *noeud)
{
    return Objet<TListeEleves>(noeud, TTypeNoeud::ListeEleves);
}

TEleve *NodeEleve(const QTreeWidgetItem *noeud)
{
    return Objet<TEleve>(noeud, TTypeNoeud::Eleve);
}

TMatiere *NodeMatiere(const QTreeWidgetItem *noeud)
{
    return Objet<TMatiere>(noeud, TTypeNoeud::Matiere);
}

TGroupeClasseProf *NodeGroupeClasseProf(const QTreeWidgetItem *noeud)
{
    return Objet<TGroupeClasseProf>(noeud, TTypeNoeud::GroupeClasseProf);
}

TProfesseur *NodeProfesseur(const QTreeWidgetItem *noeud)
{
    return Objet<TProfesseur>(noeud, TTypeNoeud::Professeur);
}

TPersonnel *NodePersonnel(const QTreeWidgetItem *noeud)
{
    return Objet<TPersonnel>(noeud, TTypeNoeud::Personnel);
}

TPersonnelType *NodePersonnelType(const QTreeWidgetItem *noeud)
{
    return Objet<TPersonnelType>(noeud, TTypeNoeud::PersonnelType);
}

// The answer rests on the pointer: a node marked with the tag but a null object isn't counted as a
// pupil.
bool IsNodeEleve(const QTreeWidgetItem *noeud)
{
    return NodeEleve(noeud) != nullptr;
}

bool IsNodeClasse(const QTreeWidgetItem *noeud)
{
    return NodeClasse(noeud) != nullptr;
}

bool IsNodeImplantation(const QTreeWidgetItem *noeud)
{
    return NodeImplantation(noeud) != nullptr;
}

// ---------------------------------------------------------------- state pictures

const QList<QIcon> &imgArbreEleve()
{
    // Built on the first call and then shared. A QPixmap needs a running GUI application, so this
    // must not be called before one exists. The order is the numbering that the kImage...
    // constants index into; a new colour belongs at the end.
    static const QList<QIcon> images = Pastilles({
        QColor(0x40, 0x80, 0x40), // 0
        QColor(0x30, 0x60, 0xC0), // 1 subject
        QColor(0xE0, 0x90, 0x20), // 2 special needs
        QColor(0x20, 0xA0, 0xA0), // 3 integrated
        QColor(0x80, 0x80, 0x80), // 4 archived staff
        QColor(0x90, 0x50, 0xC0), // 5 free date
        QColor(0xC0, 0x30, 0x30), // 6 left
        QColor(0xE0, 0xD0, 0x30), // 7 no matricule
        QColor(0x40, 0xC0, 0x60), // 8 integration flag
    });
    return images;
}

void SetImageEtat(QTreeWidgetItem *noeud, int index, TListeImages liste)
{
    const QList<QIcon> &images = liste == TListeImages::Img16 ? img16() : imgArbreEleve();
    // The number is kept beside the icon because an icon can't be turned back into a state.
    // ImageEtat reads it, and RetireElevesSortis picks its nodes by it. It is stored even when it
    // is outside the list and the icon is blank.
    noeud->setData(0, kRoleImageEtat, index);
    noeud->setIcon(0, index >= 0 && index < images.size() ? images.at(index) : QIcon());
}

// Gives -1 for a null node and for one that never received a state, the same value as for no
// picture.
int ImageEtat(const QTreeWidgetItem *noeud)
{
    const QVariant v = noeud ? noeud->data(0, kRoleImageEtat) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

// ---------------------------------------------------------------- fillers

void FillTreeNTEcole(TEcole *ecole, QTreeWidget *arbre, bool avecSortis, int mode, int cycle)
{
    RemplitEcole(ecole, arbre, avecSortis, mode, OptionsEcole{cycle});
}

void FillTreeNTEcoleSimple(TEcole *ecole, QTreeWidget *arbre, bool avecSortis, int mode)
{
    // No pictures, no reception-class pupils and no expanded root. As no state number is stored,
    // RetireElevesSortis can't recognise the pupils who left in a tree filled this way.
    RemplitEcole(ecole, arbre, avecSortis, mode, OptionsEcole{kCycleTous, false, false, false});
}

void FillTreeNTClassesImplantation(TEcole *ecole, QTreeWidget *arbre, bool avecEleves)
{
    RemplitClassesImplantation(ecole, arbre, avecEleves, TListeImages::ArbreEleve, kImageDateLibre);
}

void FillDCTreeGridClasses(TEcole *ecole, QTreeWidget *grille, bool avecEleves)
{
    RemplitClassesImplantation(ecole, grille, avecEleves, TListeImages::Img16, kImageDateLibreGrille);
}

void FillTreeNTClasses(TEcole *ecole, QTreeWidget *arbre, bool avecEleves, bool avecLibelle,
                       bool avecFondamental)
{
    RemplitClasses(ecole, arbre, avecEleves, avecLibelle, avecFondamental, false);
}

void FillTreeNTClassesCertificats(TEcole *ecole, QTreeWidget *arbre, bool avecEleves, bool avecLibelle,
                                  bool avecFondamental, bool avecSortisCertificat)
{
    RemplitClasses(ecole, arbre, avecEleves, avecLibelle, avecFondamental, avecSortisCertificat);
}

void FillTreeNTCodesClasses(TEcole *ecole, QTreeWidget *arbre)
{
    arbre->clear();
    auto ajouteCodes = [arbre](QTreeWidgetItem *parent, const QStringList &codes) {
        // The inner call adds the code, the outer one a blank child under it. That child makes the
        // code node expandable.
        for (const QString &code : codes)
            AjouteNoeud(arbre, AjouteNoeud(arbre, parent, code), QString());
    };
    QStringList codes;
    if (!ecole->IsMultiImplantation()) {
        ecole->GetListeCodesClasses(codes);
        ajouteCodes(nullptr, codes);
        return;
    }
    for (int i = 0; i < ecole->Implantations->Count(); ++i) {
        TImplantation *site = ecole->Implantations->GetItem(i);
        // A site is shown even when it has no class code, since nothing here removes empty roots.
        QTreeWidgetItem *racine = AjouteSite(arbre, site);
        ecole->GetListeCodesClassesImplantation(codes, site->CODE_IMPLANTATION);
        ajouteCodes(racine, codes);
    }
}

void FillTreeNTListeEleves(QTreeWidget *arbre, QTreeWidgetItem *noeud, TEcole *ecole, TEleveLines &eleves,
                           bool resultatSeul)
{
    // The study row is read only when the filter is on, thanks to the order of the test;
    // RemplitEcole's pictures avoid that read for its cost.
    auto retenu = [resultatSeul](TEleve *e) { return !resultatSeul || e->GetEtude().TYPE_RESULTAT == 3; };
    TClasseLines classes;
    // Collects a class once per label and ignores null, so both classes of a pupil can be passed
    // without a test. Classes with equal labels share one node, that of the first one met.
    auto collecte = [&classes](TClasse *c) {
        if (c && std::none_of(classes.cbegin(), classes.cend(),
                              [&](const auto &l) { return l.first == c->GetLibelle(); }))
            classes.append({c->GetLibelle(), c});
    };
    // A first pass finds the classes in use, so they can be sorted and added before any pupil; no
    // class node is left empty.
    for (const auto &ligne : eleves)
        if (retenu(ligne.second)) {
            collecte(ligne.second->Classe);
            collecte(ligne.second->GetClasseDaspa());
        }
    SortLines(classes);
    QHash<QString, QTreeWidgetItem *> noeudsClasses;
    for (const auto &ligne : classes)
        noeudsClasses.insert(ligne.first, AjouteClasse(arbre, noeud, ligne.first, ligne.second));

    // Sorts the caller's own list, which keeps this order afterwards.
    SortLines(eleves);
    for (const auto &ligne : eleves) {
        TEleve *e = ligne.second;
        if (!retenu(e))
            continue;
        // A pupil with both classes gets a node under each of them. The label lookup below
        // succeeds because the first pass collected the classes of the same pupils.
        for (TClasse *c : {e->Classe, e->GetClasseDaspa()}) {
            if (!c)
                continue;
            QTreeWidgetItem *n =
                AjouteEleve(arbre, noeudsClasses.value(c->GetLibelle()), e->GetNomPrenom(), e);
            // A shorter rule than ImageEtatEleve: leaving, a free date or a missing matricule give
            // no picture in this tree.
            int image = -1;
            if (e->IsIntegre())
                image = kImageIntegre;
            if (ecole->HasBesoinsSpecifiques(e) || ecole->HasIntegration(e))
                image = kImageBesoinsSpecifiques;
            SetImageEtat(n, image);
            CouleurInterne(n, *e);
        }
    }
}

void AjouteElevesSortisArbre(TEcole *ecole, QTreeWidget *arbre, int mode)
{
    // Parents that received a pupil are noted once and sorted at the end, not at each insertion.
    QList<QTreeWidgetItem *> aTrier;
    bool trieTout = false;
    // Expects a tree filled without the pupils who left: nodes already there aren't looked for, so
    // a second call would add them twice. The kImageSorti state set here is what lets
    // RetireElevesSortis undo the work.
    auto ajoute = [&](QTreeWidgetItem *parent, const QString &texte, TEleve *e) {
        SetImageEtat(AjouteEleve(arbre, parent, texte, e), kImageSorti);
        if (!parent)
            trieTout = true;
        else if (!aTrier.contains(parent))
            aTrier.append(parent);
    };
    const bool multi = ecole->IsMultiImplantation();
    // A site without any present pupil was removed: it comes back for its
    // pupils who left, and goes again with them.
    auto racineSite = [&](const QString &code) {
        QTreeWidgetItem *racine = RacineSite(arbre, multi, code);
        TImplantation *site = multi ? ecole->Implantations->FindByCode(code) : nullptr;
        // The new root is found by RacineSite for the next pupil of that site, so it is made only
        // once.
        if (!racine && site) {
            racine = AjouteSite(arbre, site);
            SetImageEtat(racine, kImageSorti);
        }
        return racine;
    };

    switch (mode) {
    case kTriParNiveau:
        for (const auto &groupe : ecole->GetGroupementEleves()->Groupes)
            if (QTreeWidgetItem *n = NoeudDeObjet(arbre, groupe.Liste.get()))
                for (const auto &ligne : groupe.Liste->Lignes)
                    if (ligne.second->FlgSortie)
                        ajoute(n, ligne.first, ligne.second);
        break;
    case kTriParEleve:
        for (const auto &ligne : ecole->GetListeEleves()->Lignes)
            if (ligne.second->FlgSortie)
                ajoute(racineSite(ligne.second->Classe->CodeImplantation), ligne.first, ligne.second);
        break;
    case kTriParClasse:
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *c = ecole->GetClasse(i);
            QList<TEleve *> sortis;
            for (int s = 0; s < c->NbEleves(); ++s)
                if (c->GetEleve(s)->FlgSortie)
                    sortis << c->GetEleve(s);
            // Same two sources as in RemplitEcole: the class's own pupils, then those integrated
            // through this call.
            QList<TEleve *> integres;
            ecole->GetElevesDaspaIntegres(c, &integres);
            for (TEleve *e : integres)
                if (e->FlgSortie)
                    sortis << e;
            if (sortis.isEmpty())
                continue;
            QTreeWidgetItem *n = NoeudDeObjet(arbre, c);
            // The filling removed classes without present pupils. The one made again is marked as
            // left too, so it disappears with its pupils.
            if (!n) {
                n = AjouteClasse(arbre, racineSite(c->CodeImplantation), c->GetLibelle(), c);
                SetImageEtat(n, kImageSorti);
            }
            for (TEleve *e : sortis)
                ajoute(n, e->GetNomPrenom(), e);
        }
        break;
    default:
        break;
    }
    for (QTreeWidgetItem *n : aTrier)
        n->sortChildren(0, Qt::AscendingOrder);
    // Needed only when pupils were added as roots. It sorts the whole tree, not just the top
    // level.
    if (trieTout)
        arbre->sortItems(0, Qt::AscendingOrder);
}

void RafraichitArbreClasses(TEcole *ecole, QTreeWidget *arbre)
{
    // A temporary tree, never shown, receives the present state of the school. Accorde then copies
    // the differences into the visible tree, so nodes still valid stay in place and keep their
    // expansion; the temporary nodes are deleted on return.
    QTreeWidget nouveau;
    FillTreeNTClassesImplantation(ecole, &nouveau, true);
    Accorde(arbre, nullptr, &nouveau, nullptr);
}

// ---------------------------------------------------------------- teacher trees

void FillTreeNTProfesseurs(TEcole *ecole, QTreeWidget *arbre, int professeurId)
{
    SansRafraichir bloc(arbre);
    arbre->clear();
    // -1 asks for the list of teachers, each with a blank child that makes the node expandable.
    // Any other value gives a single blank root, without a teacher attached.
    if (professeurId == -1) {
        QList<QPair<QString, TProfesseur *>> professeurs;
        ecole->GetProfesseursEffectifs()->GetListeProfesseurs(professeurs);
        for (const auto &ligne : professeurs) {
            QTreeWidgetItem *n = AjouteNoeud(arbre, nullptr, ligne.first);
            SetNodeData(n, ligne.second);
            AjouteNoeud(arbre, n, QString());
        }
    } else {
        AjouteNoeud(arbre, nullptr, QString());
    }
    arbre->sortItems(0, Qt::AscendingOrder);
}

namespace {

// The group a teacher tree's node stands for, owned by the tree.
QTreeWidgetItem *AjouteGroupe(QTreeWidget *arbre, QTreeWidgetItem *parent, const QString &texte,
                              std::unique_ptr<TGroupeClasseProf> groupe)
{
    QTreeWidgetItem *n = AjouteNoeud(arbre, parent, texte);
    SetNodeData(n, groupe.get());
    // Moving the unique_ptr changes the owner, not the address, so the pointer stored in the node
    // just above stays right. The group is freed when the tree is cleared.
    TEtatArbre::De(arbre).Groupes.push_back(std::move(groupe));
    return n;
}

// The child of `parent` (the roots when null) that `correspond` picks; null
// when none.
template <class Correspond>
QTreeWidgetItem *EnfantQui(QTreeWidget *arbre, QTreeWidgetItem *parent, Correspond correspond)
{
    // Looks at direct children only, so equal names under another parent aren't confused.
    for (int i = 0; i < NbEnfants(arbre, parent); ++i)
        if (correspond(Enfant(arbre, parent, i)))
            return Enfant(arbre, parent, i);
    return nullptr;
}

QTreeWidgetItem *AjouteEleveMarque(TEcole &ecole, QTreeWidget *arbre, QTreeWidgetItem *parent, TEleve *e,
                                   Variante variante)
{
    QTreeWidgetItem *n = AjouteEleve(arbre, parent, e->GetNomPrenom(), e);
    MarqueEleve(ecole, n, *e, variante);
    return n;
}

// The pupil's class subject of the subject, in the subjects of his grid.
TMatiereClasse *MatiereClasseEleve(TEleve *e, const TMatiere *matiere, const TMatiere *parent)
{
    // A pupil may have no grid, and a grid no subjects: both give null, and the caller then skips
    // the pupil.
    TGrille *grille = e->GetGrille();
    TMatieresClasse *liste = grille ? grille->GetMatieresClasse() : nullptr;
    if (!liste)
        return nullptr;
    // A language with a parent subject is looked up through the parent's sub-type and its own link
    // code; other subjects directly.
    if (matiere->TYPE_MATIERE == kMatiereLangue && parent)
        return liste->FindSousMatiereParLien(kMatiereLangue, parent->TYPE_SOUSMATIERE, matiere->CODE_LIEN);
    return liste->FindByMatiere(matiere);
}

} // namespace

void FillTreeNTProfesseur(TEcole *ecole, QTreeWidget *arbre, QTreeWidgetItem *noeud, TProfesseur *professeur,
                          QList<QPair<QString, TMatiere *>> &parents)
{
    // The two lists go together by position: the pupils of sujets[i] are in elevesParSujet[i].
    // `parents` is emptied and filled again for the caller.
    QList<QPair<QString, TMatiere *>> sujets;
    QList<QList<TEleve *>> elevesParSujet;
    parents.clear();
    ecole->GetProfesseursEffectifs()->GetMatieresProfesseur(sujets, elevesParSujet, professeur, parents);

    for (int i = 0; i < sujets.size(); ++i) {
        TMatiere *matiere = sujets[i].second;
        QTreeWidgetItem *ns = AjouteNoeud(arbre, noeud, sujets[i].first);
        SetNodeData(ns, matiere);
        SetImageEtat(ns, kImageMatiere);
        // value(i) gives an empty list when there is no entry at that position; the reference
        // keeps the temporary alive.
        const QList<TEleve *> &eleves = elevesParSujet.value(i);

        // The setting chooses the levels: subject, class code, group, pupil when it is on;
        // subject, class, pupil when it is off.
        if (GlobalParams.BUL_GROUPE) {
            TMatiere *parent = nullptr;
            // The parent has the same label as the subject but is another object. If several
            // entries fit, the last one wins.
            for (const auto &p : parents)
                if (p.first == sujets[i].first && p.second != matiere)
                    parent = p.second;
            for (TEleve *e : eleves) {
                const TMatiereClasse *mc = MatiereClasseEleve(e, matiere, parent);
                // Each missing link gives null and carries on to the test below, so a pupil
                // without a class subject or a group isn't shown under this subject.
                TGroupeClasses *groupes =
                    mc ? ecole->GetGroupeClasses(e->CLASSE_CODE, e->Classe->CodeImplantation) : nullptr;
                const TGroupeClasse *groupe = groupes ? groupes->FindByEleveMatiere(e, mc) : nullptr;
                if (!groupe)
                    continue;
                // The class level carries no object in this mode, so it is recognised by its text
                // and by having none.
                QTreeWidgetItem *nc = EnfantQui(arbre, ns, [e](QTreeWidgetItem *n) {
                    return !NodeData(n).Objet && n->text(0) == e->CLASSE_CODE;
                });
                if (!nc)
                    nc = AjouteNoeud(arbre, ns, e->CLASSE_CODE);
                QTreeWidgetItem *ng = EnfantQui(arbre, nc, [groupe](QTreeWidgetItem *n) {
                    const TGroupeClasseProf *g = NodeGroupeClasseProf(n);
                    return g && g->NomGroupe == groupe->NomGroupe;
                });
                if (!ng) {
                    // The group is known by its name alone here, without a class.
                    auto g = std::make_unique<TGroupeClasseProf>(nullptr);
                    g->NomGroupe = groupe->NomGroupe;
                    ng = AjouteGroupe(arbre, nc, groupe->NomGroupe, std::move(g));
                }
                AjouteEleveMarque(*ecole, arbre, ng, e, Variante::Professeur);
            }
        } else {
            for (TEleve *e : eleves) {
                // Compared by class address, so two classes with the same label keep separate
                // nodes.
                QTreeWidgetItem *nc = EnfantQui(arbre, ns, [e](QTreeWidgetItem *n) {
                    const TGroupeClasseProf *g = NodeGroupeClasseProf(n);
                    return g && g->Classe == e->Classe;
                });
                if (!nc)
                    nc = AjouteGroupe(arbre, ns, e->Classe->GetLibelle(),
                                      std::make_unique<TGroupeClasseProf>(e->Classe));
                AjouteEleveMarque(*ecole, arbre, nc, e, Variante::Professeur);
            }
        }
    }
    // Subjects that received no pupil are removed, from the last to the first because of the
    // shifting positions. A blank child that was under the node isn't a subject and stays.
    for (int i = NbEnfants(arbre, noeud) - 1; i >= 0; --i) {
        QTreeWidgetItem *n = Enfant(arbre, noeud, i);
        if (NodeMatiere(n) && n->childCount() == 0)
            delete n;
    }
    arbre->sortItems(0, Qt::AscendingOrder);
}

void FillTreeNTGroupesClasse(TEcole *ecole, QTreeWidget *arbre, QTreeWidgetItem *noeud,
                             const QString &classeCode, const QString &codeImplantation)
{
    // The result is used without a null test, so the class and site given must have a group set.
    TGroupeClasses *groupes = ecole->GetGroupeClasses(classeCode, codeImplantation);
    QList<QPair<QString, TMatiere *>> matieres;
    QList<QPair<QString, TMatiere *>> parents;
    groupes->GetMatieres(matieres, parents);
    for (int i = 0; i < matieres.size(); ++i) {
        TMatiere *matiere = matieres[i].second;
        // Unlike in FillTreeNTProfesseur, the subject node gets no object: NodeMatiere returns
        // null for it.
        QTreeWidgetItem *ns = AjouteNoeud(arbre, noeud, matieres[i].first);
        QStringList noms;
        // `parents` follows `matieres` by position; without an entry, a null parent is passed.
        groupes->GetNomsGroupes(matiere, parents.value(i).second, noms);
        for (const QString &nom : noms) {
            auto g = std::make_unique<TGroupeClasseProf>(nullptr);
            g->NomGroupe = nom;
            QTreeWidgetItem *ng = AjouteGroupe(arbre, ns, nom, std::move(g));
            QList<TEleve *> eleves;
            groupes->GetElevesGroupe(nom, matiere, eleves);
            for (TEleve *e : eleves)
                AjouteEleveMarque(*ecole, arbre, ng, e, Variante::Ecole);
        }
    }
}

bool FillTreeViewClasses(TEcole *ecole, QTreeWidget *vue, bool avecEleves, int cycle)
{
    // False means there was no school or no class to read. True doesn't promise a node: the
    // filters below may have refused all the classes.
    if (!ecole || ecole->NbClasses() == 0)
        return false;
    for (int i = 0; i < ecole->NbClasses(); ++i) {
        TClasse *c = ecole->GetClasse(i);
        if (c->NbElevesPresents == 0 || IsBlank(c->GrilleCode) || !DansCycle(c->IsFondamental(), cycle))
            continue;
        QTreeWidgetItem *n = AjouteClasse(vue, nullptr, c->Libelle1, c);
        if (!avecEleves)
            continue;
        for (int s = 0; s < c->NbEleves(); ++s)
            if (c->GetEleve(s)->DATE_SORTIE.IsZero())
                AjouteEleve(vue, n, c->GetEleve(s)->GetNomPrenom(), c->GetEleve(s));
    }
    if (avecEleves)
        RetireClassesVides(vue);
    return true;
}

// ---------------------------------------------------------------- searches and filters

QTreeWidgetItem *SelectionneEleveArbre(QTreeWidget *arbre, int eleveId, bool duDebut)
{
    // Pupils and staff have separate cursors, so one search doesn't move the other. Both are kept
    // per tree.
    return Selectionne(arbre, TEtatArbre::De(arbre).CurseurEleve, duDebut, [eleveId](QTreeWidgetItem *n) {
        const TEleve *e = NodeEleve(n);
        return e && e->ELEVE_ID == eleveId;
    });
}

QTreeWidgetItem *SelectionnePersonnelArbre(QTreeWidget *arbre, int personnelId, bool duDebut)
{
    return Selectionne(arbre, TEtatArbre::De(arbre).CurseurPersonnel, duDebut,
                       [personnelId](QTreeWidgetItem *n) {
                           const TPersonnel *p = NodePersonnel(n);
                           return p && p->Id == personnelId;
                       });
}

QTreeWidgetItem *FindNodeImplantation(QTreeWidget *arbre, const QString &codeImplantation)
{
    // The loop goes on to the end, so if several roots carry the code, the last one is returned.
    QTreeWidgetItem *trouve = nullptr;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        const TImplantation *site = NodeImplantation(arbre->topLevelItem(i));
        if (site && site->CODE_IMPLANTATION == codeImplantation)
            trouve = arbre->topLevelItem(i);
    }
    return trouve;
}

void RetireElevesSortis(QTreeWidget *arbre)
{
    // Goes by the stored state number, not by the pupil's data, so it also removes the classes and
    // sites that AjouteElevesSortisArbre marked. Classes emptied by this go next.
    Retire(arbre, [](QTreeWidgetItem *n) { return ImageEtat(n) == kImageSorti; });
    RetireClassesVides(arbre);
}

void FilterTreeNTByNiveau(QTreeWidget *arbre, TEnsemble16 niveaux)
{
    Retire(arbre, [&niveaux](QTreeWidgetItem *n) {
        const TClasse *c = NodeClasse(n);
        // Sites and pupils are never picked themselves; pupils go with their class.
        if (!c)
            return false;
        if (IsThirdComplementaryGridCode(c->ClasseCode) && c->NiveauC3D > 0 && !Dans(niveaux, c->NiveauC3D))
            return true;
        // Also applies to a class that passed the test above. With no level chosen, any() is false
        // and nothing is removed here.
        return niveaux.any() && !Dans(niveaux, c->Niveau);
    });
}

void FilterTreeNTByTypeEnseignement(QTreeWidget *arbre, int niveau, TEnsemble16 types)
{
    Retire(arbre, [&](QTreeWidgetItem *n) {
        const TClasse *c = NodeClasse(n);
        // Touches only the classes of the given level. For level 3 and types {1}, a level 3 class
        // of type 2 goes, while a level 4 class of type 2 stays. An empty set removes nothing.
        return c && c->ClasseCode != QLatin1String("1 D3 3C P") && c->Niveau == niveau && types.any() &&
               !Dans(types, c->TypeEnseignement);
    });
}

void FilterTreeNTByTypeEnseignementC3D(QTreeWidget *arbre, int niveau, TEnsemble16 types)
{
    Retire(arbre, [&](QTreeWidgetItem *n) {
        const TClasse *c = NodeClasse(n);
        // The counterpart for the one code the function above leaves out, with NiveauC3D in place
        // of Niveau. No class is judged by both.
        return c && c->ClasseCode == QLatin1String("1 D3 3C P") && c->NiveauC3D == niveau && types.any() &&
               !Dans(types, c->TypeEnseignement);
    });
}

void RafraichitNoeudEleve(TEcole *ecole, QTreeWidgetItem *noeud)
{
    TEleve *e = NodeEleve(noeud);
    if (!e || !ecole)
        return;
    noeud->setText(0, e->GetNomPrenom());
    // An empty value gives the node back its default colour. Without it, a pupil who is no longer
    // FlgInterne would keep the old one, since CouleurInterne only sets.
    noeud->setData(0, Qt::ForegroundRole, QVariant());
    MarqueEleve(*ecole, noeud, *e, Variante::Ecole);
}

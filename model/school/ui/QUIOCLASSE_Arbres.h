#pragma once

#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/ImagesPartagees.h"

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>
#include <bitset>
#include <cstdint>

class QIcon;
class QTreeWidget;
class QTreeWidgetItem;
class TGroupeClasseProf;
class TListeEleves;
class TPersonnel;
class TPersonnelType;

// The school year as trees: every node carries the object it stands for, and
// windows decide what was selected by the kind of that object. The trees are
// QTreeWidgets; a tree grid is one with several columns.

// ---------------------------------------------------------------- nodes

enum class TTypeNoeud : std::uint8_t {
    Aucun,
    Implantation,
    Classe,
    ListeEleves, // a level group of the year's level grouping
    Eleve,
    Matiere,
    GroupeClasseProf,
    Professeur,
    Personnel,
    PersonnelType,
};

// What a node carries, kept in its Qt::UserRole.
struct TDonneeNoeud
{
    TTypeNoeud Type = TTypeNoeud::Aucun;
    void *Objet = nullptr; // not owned
};
Q_DECLARE_METATYPE(TDonneeNoeud)

// A new node at the end of `parent`'s children, or of the tree's roots when
// `parent` is null. Nodes made here sort by text without regard to case, as
// the fillers' sorts expect.
QTreeWidgetItem *AjouteNoeud(QTreeWidget *arbre, QTreeWidgetItem *parent, const QString &texte);

void SetNodeData(QTreeWidgetItem *noeud, TImplantation *site);
void SetNodeData(QTreeWidgetItem *noeud, TClasse *classe);
void SetNodeData(QTreeWidgetItem *noeud, TListeEleves *groupe);
void SetNodeData(QTreeWidgetItem *noeud, TEleve *eleve);
void SetNodeData(QTreeWidgetItem *noeud, TMatiere *matiere);
void SetNodeData(QTreeWidgetItem *noeud, TGroupeClasseProf *groupe);
void SetNodeData(QTreeWidgetItem *noeud, TProfesseur *professeur);
void SetNodeData(QTreeWidgetItem *noeud, TPersonnel *personnel);
void SetNodeData(QTreeWidgetItem *noeud, TPersonnelType *type);

TDonneeNoeud NodeData(const QTreeWidgetItem *noeud);
// Each null when the node is null or carries another kind of object.
TImplantation *NodeImplantation(const QTreeWidgetItem *noeud);
TClasse *NodeClasse(const QTreeWidgetItem *noeud);
TListeEleves *NodeListeEleves(const QTreeWidgetItem *noeud);
TEleve *NodeEleve(const QTreeWidgetItem *noeud);
TMatiere *NodeMatiere(const QTreeWidgetItem *noeud);
TGroupeClasseProf *NodeGroupeClasseProf(const QTreeWidgetItem *noeud);
TProfesseur *NodeProfesseur(const QTreeWidgetItem *noeud);
TPersonnel *NodePersonnel(const QTreeWidgetItem *noeud);
TPersonnelType *NodePersonnelType(const QTreeWidgetItem *noeud);

bool IsNodeEleve(const QTreeWidgetItem *noeud);
bool IsNodeClasse(const QTreeWidgetItem *noeud);
bool IsNodeImplantation(const QTreeWidgetItem *noeud);

// ---------------------------------------------------------------- state pictures

// The picture lists of the trees: imgArbreEleve for the student trees,
// img16 (ImagesPartagees.h) for the tree grids.
enum class TListeImages : std::uint8_t { ArbreEleve, Img16 };
const QList<QIcon> &imgArbreEleve();

// The state picture's index in its list is kept in this role; -1 for none.
constexpr int kRoleImageEtat = Qt::UserRole + 1;
void SetImageEtat(QTreeWidgetItem *noeud, int index, TListeImages liste = TListeImages::ArbreEleve);
int ImageEtat(const QTreeWidgetItem *noeud);

// State pictures of the student nodes.
enum : int {
    kImageMatiere = 1,
    kImageBesoinsSpecifiques = 2,
    kImageIntegre = 3,
    kImageDateLibre = 5,
    kImageSorti = 6,
    kImageSansMatricule = 7,
    kImageFlagIntegration = 8,
    kImageDateLibreGrille = 3, // in img16
};
// State picture of an archived staff member.
enum : int { kImagePersonnelArchive = 4 };

// ---------------------------------------------------------------- fillers

// Arrangements of the main student tree (GlobalVar.ModeTriArbre).
enum : int { kTriParClasse = 1, kTriParNiveau = 2, kTriParEleve = 3 };
// Which classes' pupils a filler takes: none, nursery and primary, the
// others, all.
enum : int { kCycleAucun = 0, kCycleFondamental = 1, kCycleSecondaire = 2, kCycleTous = 3 };

// FillTreeNTEcole, FillTreeNTEcoleSimple, FillTreeNTCodesClasses and
// FillTreeNTProfesseurs clear the tree first; the other fillers add to it.

// Sites (with several), then classes, level groups or pupils by mode, with
// the pupils' state pictures; classes and sites left empty are removed.
void FillTreeNTEcole(TEcole *ecole, QTreeWidget *arbre, bool avecSortis, int mode, int cycle);
// The same without state pictures, reception-class pupils, class filter,
// and without expanding the single site.
void FillTreeNTEcoleSimple(TEcole *ecole, QTreeWidget *arbre, bool avecSortis, int mode);
// The classes with present pupils under their sites, and their pupils still
// in the school.
void FillTreeNTClassesImplantation(TEcole *ecole, QTreeWidget *arbre, bool avecEleves);
// One root per class; nursery and primary classes only with avecFondamental.
void FillTreeNTClasses(TEcole *ecole, QTreeWidget *arbre, bool avecEleves, bool avecLibelle,
                       bool avecFondamental);
// With avecSortisCertificat, the pupils who left stay in the third-degree
// qualification classes and the complementary years.
void FillTreeNTClassesCertificats(TEcole *ecole, QTreeWidget *arbre, bool avecEleves, bool avecLibelle,
                                  bool avecFondamental, bool avecSortisCertificat);
// The class codes (under their sites), each with one empty child so that it
// can be opened and filled later.
void FillTreeNTCodesClasses(TEcole *ecole, QTreeWidget *arbre);
// Under `noeud` (the roots when null): the classes of the listed pupils and
// of their reception classes, sorted by label, and the pupils under both.
// `eleves` is left sorted.
void FillTreeNTListeEleves(QTreeWidget *arbre, QTreeWidgetItem *noeud, TEcole *ecole, TEleveLines &eleves,
                           bool resultatSeul);
// Adds the pupils who left to a tree of FillTreeNTEcole of the same mode,
// with state picture 6; a class or site node it has to make carries it too,
// so that RetireElevesSortis takes them away again.
void AjouteElevesSortisArbre(TEcole *ecole, QTreeWidget *arbre, int mode);
// Brings a tree of FillTreeNTClassesImplantation up to date in place: the
// nodes whose object is still shown keep their state (expansion,
// selection).
void RafraichitArbreClasses(TEcole *ecole, QTreeWidget *arbre);

// The year's teachers, each with one empty child to be filled when opened;
// for one teacher (an identifier other than -1), one empty root instead.
void FillTreeNTProfesseurs(TEcole *ecole, QTreeWidget *arbre, int professeurId);
// Under `noeud`: what the teacher teaches, by subject, then class (or class
// code and group when the school works by class groups), then pupils.
// `parents` receives the parent subjects by label.
void FillTreeNTProfesseur(TEcole *ecole, QTreeWidget *arbre, QTreeWidgetItem *noeud, TProfesseur *professeur,
                          QList<QPair<QString, TMatiere *>> &parents);
// Under `noeud`: the subjects of the class groups of a class code and site,
// their groups and the groups' pupils.
void FillTreeNTGroupesClasse(TEcole *ecole, QTreeWidget *arbre, QTreeWidgetItem *noeud,
                             const QString &classeCode, const QString &codeImplantation);

// One root per class with present pupils and a grid, by cycle; false, and
// nothing added, without a year or without classes.
bool FillTreeViewClasses(TEcole *ecole, QTreeWidget *vue, bool avecEleves, int cycle);
// FillTreeNTClassesImplantation for a tree grid, with img16.
void FillDCTreeGridClasses(TEcole *ecole, QTreeWidget *grille, bool avecEleves);

// ---------------------------------------------------------------- searches and filters

// Selects the next node of the pupil (or staff member) after the one the
// last search of this tree found, or from the first node with duDebut or
// after the tree was cleared; returns it, or null when there is none (the
// remembered node then stays). Each tree keeps its own two cursors.
QTreeWidgetItem *SelectionneEleveArbre(QTreeWidget *arbre, int eleveId, bool duDebut);
QTreeWidgetItem *SelectionnePersonnelArbre(QTreeWidget *arbre, int personnelId, bool duDebut);
// The last root carrying the site of that code; null when none.
QTreeWidgetItem *FindNodeImplantation(QTreeWidget *arbre, const QString &codeImplantation);

// Removes the nodes with state picture 6, then the classes left empty.
void RetireElevesSortis(QTreeWidget *arbre);

// Sets of levels or teaching types, 0 to 15.
using TEnsemble16 = std::bitset<16>;
void FilterTreeNTByNiveau(QTreeWidget *arbre, TEnsemble16 niveaux);
// Removes the classes of that level, but "1 D3 3C P", whose teaching type is
// not in a non-empty `types`.
void FilterTreeNTByTypeEnseignement(QTreeWidget *arbre, int niveau, TEnsemble16 types);
// The same for the "1 D3 3C P" classes by their third-degree level.
void FilterTreeNTByTypeEnseignementC3D(QTreeWidget *arbre, int niveau, TEnsemble16 types);

// A pupil node of FillTreeNTEcole brought up to date with its TEleve (name,
// state picture, boarder colour) after a window changed the pupil.
void RafraichitNoeudEleve(TEcole *ecole, QTreeWidgetItem *noeud);

#pragma once

#include <QList>
#include <QString>
#include <functional>

class TClasse;
class TEleve;
class TMatiere;
class TMatiereClasse;
class TProfesseur;

// The two missing-grade searches without a window: the teacher's, over his
// workspace tree, and the administration's list, over the main tree. A
// missing grade is a subject line of the period open for teachers whose grade
// is blank; a code such as "NC" is a grade, and behaviour, work-attitude
// grades and remarks are not looked at.
namespace NotesManquantes {

extern const QString kTitreRecherche;    // "  Recherche des cotes manquantes ..."
extern const QString kAideNC;            // the hint link
extern const QString kToutesIntroduites; // "Toutes les cotes ont été introduites !"

// The count label: 0 → kToutesIntroduites, 1 → "1 cote manquante trouvée",
// otherwise the count followed by " cotes manquantes trouvées".
QString TexteCompte(int nombre);

// ---- the teacher's search

// One node of the teacher tree in tree order: a subject node (Matiere set),
// a class or class-group node (EstClasse, Classe its class when known) or a
// pupil node (Eleve set); any other node carries nothing.
struct TNoeudProfesseur
{
    TMatiere *Matiere = nullptr;
    QString LibelleMatiere; // the subject node's caption
    bool EstClasse = false;
    TClasse *Classe = nullptr;
    TEleve *Eleve = nullptr;
};

struct TCoteManquanteProfesseur
{
    QString Matiere;
    QString Classe;
    QString Nom;
    TEleve *Eleve = nullptr;
};

struct TRechercheProfesseur
{
    const TProfesseur *Professeur = nullptr; // the subject rule's fallback
    // Generation 1 leaves the class empty before any class node; otherwise
    // the pupil's own class is named.
    bool ClasseVideSansNoeud = true;
    // Before each node, with its index: false stops the walk.
    std::function<bool(int index)> Pas;
    // After each row found, with the count so far.
    std::function<void(const TCoteManquanteProfesseur &ligne, int compte)> Trouvee;
    // True when the pupil's cached report cards must stay (the grid shows them).
    std::function<bool(TEleve *eleve)> GardeCartes;
};

// The teacher's search: every pupil node whose line of the walk's
// subject, in the pupil's open period, has an empty formatted grade; a pupil
// listed under two subjects appears twice. The open period is the pupil's
// own, kept in the walk: nothing of the workspace changes.
QList<TCoteManquanteProfesseur> RechercheCotesManquantesProfesseur(const QList<TNoeudProfesseur> &noeuds,
                                                                   const TRechercheProfesseur &recherche);

// ---- the administration's list

// One node of the main tree in tree order: a pupil node gives its pupil and
// its parent node's text; any other node leaves Eleve null.
struct TNoeudListe
{
    TEleve *Eleve = nullptr;
    QString Classe;
};

// One row: a teacher (or " "), subject and class with at least one pupil
// without a grade, the period label and the line's class subject.
struct TLigneCotesManquantes
{
    QString Professeur;
    QString Matiere;
    QString Classe;
    QString Periode;
    TMatiereClasse *MatiereClasse = nullptr; // not owned
};

// Adds the row unless one of the same teacher, subject and class is there
// (the period is not compared); true when added.
bool AjouteLigneManquante(QList<TLigneCotesManquantes> &lignes, const TLigneCotesManquantes &ligne);

// The administration's list: `lignes` is emptied, then filled from the
// pupils of the tree, each pupil's blank lines in the line order of his card.
// The blank lines of the open periods are read once for the whole tree; the
// rows come from the loaded year's class subjects. `pas` runs at the start of
// each node with its index and the last index. A pupil without model or
// report card has none. Returns false, with `lignes` untouched, when
// OLDBULPROF is 4.
bool ListeCotesManquantes(const QList<TNoeudListe> &noeuds, QList<TLigneCotesManquantes> &lignes,
                          const std::function<void(int position, int maximum)> &pas = {});

// Ascending by a column (0 teacher, 1 subject, 2 class, 3 period), texts
// compared locale-aware and case-sensitive; equal rows keep their order.
void TrieLignesManquantes(QList<TLigneCotesManquantes> &lignes, int colonne);
// The text of a row's column, as the list shows it.
QString TexteColonne(const TLigneCotesManquantes &ligne, int colonne);

} // namespace NotesManquantes

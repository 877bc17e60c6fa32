#pragma once

#include <QList>
#include <QString>
#include <optional>

class TAttributionEtat;
class TClasse;
class TMatiere;
class TMatiereClasse;
class TMatieresClasse;
class TProfesseur;

// The grid attribution page's rules, on the wizard's state: the page routes
// its cells, buttons and keys here and only draws. Everything changes the
// course grids' class-subject lists in memory; nothing is written before the
// lists are saved by "Terminer".

// ---------------------------------------------------------------- columns

enum class TChampAttribution {
    Matiere,
    Heures,
    Professeur,
    Seuil,       // SEUIL (specialised teaching or module report cards)
    CodeMatiere, // free CODE_MATIERE, when the column is not a threshold
    Categorie,
    PointsPeriode,
    PointsDecembre,
    PointsJuin,
    CodeOfficiel,
    EpreuveInterne,
    PasExamen,
    FormationCommune,
};

struct TColonneAttribution
{
    TChampAttribution champ;
    QString titre;
    int largeur = 0;
    bool centree = false;
    bool modifiable = true;     // typed in; the flags flip on a click instead
    bool image = false;         // "on"/"off" picture
    bool racinesSeules = false; // empty on a sub-course row
};

struct TReglagesAttribution
{
    bool pondere = false; // BUL_PONDER
    bool module = false;  // BUL_MODULE
    bool daspa = false;   // DASPA_EXP
    QString sourceInfos;  // SRCINFELEV
    static TReglagesAttribution DepuisParametres();
};

// The course grids whose subjects' official codes are typed in the grid.
bool GrilleCodesOfficiels(const TClasse *grille);

// The columns of the attribution grid in order; `grille` decides whether the
// official code (or the period points with weighting) may be typed.
QList<TColonneAttribution> ColonnesAttribution(const TReglagesAttribution &reglages, const TClasse *grille);

// The course types offered in "Catégorie", index = TYPE_MATIERE.
QStringList CategoriesAttribution(const TReglagesAttribution &reglages);

// ---------------------------------------------------------------- editing

// What became of a typed value: refused values leave the class subject as it
// was and the page empties the cell (showing the message when there is one).
struct TSaisieAttribution
{
    bool acceptee = false;
    QString message;
};

// Points, maxima and thresholds are whole numbers: an empty text is 0; a
// decimal or a letter is refused (nullopt) with a French message.
std::optional<int> LitNombreEntier(const QString &texte, QString *message = nullptr);

// The value typed in a column of the row's class subject; `matieresClasse` is
// the current grid's list, which takes the class subject once it has a subject.
TSaisieAttribution
SaisitValeurAttribution(TAttributionEtat &etat, TMatieresClasse &matieresClasse,
                        TMatiereClasse &matiereClasse, TChampAttribution champ, const QString &texte,
                        const TReglagesAttribution &reglages = TReglagesAttribution::DepuisParametres());

// The subject chosen in "Matieres": refused with "La matiere est déjà
// attribuée" when the grid already has it as a course; otherwise it joins the
// subjects chosen in the grid.
TSaisieAttribution ChoisitMatiere(TAttributionEtat &etat, TMatieresClasse &matieresClasse,
                                  TMatiereClasse &matiereClasse, TMatiere *matiere);
void ChoisitProfesseurCommun(TMatieresClasse &matieresClasse, TMatiereClasse &matiereClasse,
                             TProfesseur *professeur);

// A click in "E.I.", "Pas Ex." or "F.C."; false (nothing flipped) elsewhere.
bool BasculeDrapeauAttribution(TMatieresClasse &matieresClasse, TMatiereClasse &matiereClasse,
                               TChampAttribution champ);

// ---------------------------------------------------------------- actions

// Null (an empty row) does nothing.
void RemonteMatiere(TMatieresClasse &matieresClasse, TMatiereClasse *matiereClasse);
void DescendMatiere(TMatieresClasse &matieresClasse, TMatiereClasse *matiereClasse);
// The class subject and its sub-courses leave the list (and the subjects
// chosen in the grid); stored rows are deleted at the save.
void DesattribueMatiere(TAttributionEtat &etat, TMatieresClasse &matieresClasse,
                        TMatiereClasse *matiereClasse);
void DesattribueProfesseur(TMatieresClasse &matieresClasse, TMatiereClasse *matiereClasse);

// Sub-courses from the options of the grid's present pupils, in the class's
// order, one per option first met; an option already a sub-course or without
// a subject of its own is skipped, so running them again adds nothing. They
// give back the sub-courses added.
QList<TMatiereClasse *> CreeCoursPhilosophiques(TAttributionEtat &etat, TClasse *grille);
QList<TMatiereClasse *> CreeCoursFillesGarcons(TAttributionEtat &etat, TClasse *grille);
// Languages 1, 2 and 3 in turn, each under its own language course.
QList<TMatiereClasse *> CreeCoursLangues(TAttributionEtat &etat, TClasse *grille);

// The copies fill an empty grid only (false otherwise). From an earlier year:
// false when no earlier year has the grid (the page then asks which grid to
// copy and calls CopieGrilleAnterieure).
bool CopieAnneePrecedente(TAttributionEtat &etat, TClasse *grille, bool avecProfesseurs,
                          const QString &codeClasseCourt = QString());
bool CopieGrilleAnterieure(TAttributionEtat &etat, TClasse *grille, const QString &codeClasse,
                           const QString &codeGrille, int annee, bool avecProfesseurs);
// The courses (without sub-courses) of the grid just above in the tree;
// false on the first grid.
bool CopieGrilleDessus(TAttributionEtat &etat, TClasse *grille);

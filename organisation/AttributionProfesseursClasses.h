#pragma once

#include <QList>
#include <QString>

class TAttributionEtat;
class TClasse;
class TEleve;
class TMatiereClasse;
class TMatieresClasse;
class TProfesseur;

// The teachers-per-class page's rules, on the wizard's state: which class
// subjects take teachers, which pupils a teacher may have, and the changes of
// the teacher and pupil lists. Everything stays in memory until the grids'
// lists are saved by "Terminer" (a removed teacher's pupil rows included).

// A class subject takes teachers when it has no common teacher and is a plain
// course, or a course of another kind (not behaviour) without sub-courses.
bool MatiereClasseAProfesseurs(const TMatieresClasse &liste, const TMatiereClasse *matiereClasse);
// Those of the grid, in list order (the grid's list is read when needed).
QList<TMatiereClasse *> MatieresClasseAProfesseurs(TAttributionEtat &etat, TClasse *grille);
// A sub-course of a philosophy, language or girls/boys course is named with
// its parent: "Religion : Religion catholique".
QString LibelleMatiereClasseAProfesseurs(const TMatiereClasse *matiereClasse);

// The pupils of the course grid in the main year (present, current study row
// in the grid's class and grid codes), grouped by class.
struct TClasseElevesGrille
{
    TClasse *classe = nullptr;
    QList<TEleve *> eleves;
};
QList<TClasseElevesGrille> ElevesDeLaGrille(TAttributionEtat &etat, const TClasse *grille);

// The option of the class subject lets the pupil take it (girls' course,
// philosophy, language of the parent's slot).
bool EleveAdmisDansMatiere(const TMatiereClasse *matiereClasse, TEleve *eleve);

// How a pupil shows for a class subject and one of its teachers.
struct TEleveProfesseur
{
    TEleve *eleve = nullptr;
    bool actif = true;
    bool coche = false;
    bool grise = false;
};
struct TClasseProfesseur
{
    TClasse *classe = nullptr;
    bool actif = true;
    bool coche = false;
    QList<TEleveProfesseur> eleves;
};
QList<TClasseProfesseur> ElevesPourProfesseur(TAttributionEtat &etat, const TClasse *grille,
                                              TMatiereClasse *matiereClasse, const TProfesseur *professeur);

// Raises EProfAttribue ("Ce professeur est déjà attribué à la matière de
// cette classe") for a teacher already listed.
void AttribueProfesseur(TMatiereClasse *matiereClasse, TProfesseur *professeur);
// The teacher leaves the class subject with its pupils, in memory: the rows
// go when the grid's list is saved.
void EnleveProfesseur(TMatiereClasse *matiereClasse, const TProfesseur *professeur);
// A pupil checked or unchecked for the teacher; false (nothing recorded) for
// a teaching group or a teacher not listed. Checking a pupil already there
// changes nothing.
bool CocheEleve(TMatiereClasse *matiereClasse, const TProfesseur *professeur, int eleveId, bool coche);
// The teachers' pupil lists are kept either way.
void SetGroupeEnseignant(TMatieresClasse &liste, TMatiereClasse *matiereClasse, bool groupe);

// Every class subject that takes teachers and has exactly one becomes that
// teacher's as common teacher, its teacher list emptied (in memory).
void OptimiseProfesseurs(TAttributionEtat &etat);

#pragma once

#include "core/TBaseClasse.h"

#include <QList>
#include <QPair>
#include <QString>

class TEcole;
class TEleve;
class TGrille;
class TMatiere;

// A save or a deletion that would lose pupils' test results: nothing is
// written.
class EEpreuvesQualificationUtilisees : public Exception
{
public:
    using Exception::Exception;
};

// At most this many numbered tests per grid.
constexpr int kMaxEpreuvesQualification = 10;

// Six tests for the seventh-year qualification classes (teaching type 2 or 3),
// ten for every other class.
int NombreColonnesEpreuves(int niveau, int typeEnseignement);

// The classes whose tests continue those of a grid of last year: level 6, or
// level 5 with "DQ" in the class code.
bool ContinueAnneePrecedente(int niveau, const QString &codeClasse);
// The same, and the third complementary years ("1 D3 3C"): entering edit
// mode asks for the predecessor.
bool DemandePredecesseur(int niveau, const QString &codeClasse);
// The level offered by the grid-choice dialog: 4 for level 5 (or level 4 with
// "DQ"), 6 for a "1 D3 3C" class, 5 for level 6; 0 otherwise.
int NiveauChoixPredecesseur(int niveau, const QString &codeClasse);

// "formative" 1, "certificative" 2, "UAA" 3, any other text 0.
int TypeDefinitionDeLibelle(const QString &libelle);
// The label of a stored type; empty for 0 and unknown values.
QString LibelleTypeDefinition(int type);

// The subjects listed in the definition grid: the class subjects taking part
// in tests (TYPE_EI), those of last year's predecessor first when asked, then
// this year's not yet listed; in class-subject order. Each subject comes with
// its class subject's display name.
QList<QPair<TMatiere *, QString>> MatieresEpreuves(TGrille &grille, bool avecPredecesseur);

// The grid's pupils of its year who have not left.
QList<TEleve *> ElevesDeLaGrille(TEcole &ecole, const TGrille &grille);

enum class TCopieEpreuves {
    AucuneDefinie, // last year's grid has no definition
    AucuneValable, // none with a date or a type
    Copiee,
};

// Last year's definitions of the given class and grid, copied into the grid's
// (number, date, type, the previous codes) and saved at once; their subjects
// known to the school follow, saved with the next save. The caller shows the
// messages of the first two outcomes.
TCopieEpreuves CopyPreviousYear(TEcole &ecole, const QString &codeClassePrec, const QString &codeGrillePrec,
                                TGrille &grille);

// Records last year's class and grid that precede the grid, saved at once.
void EnregistrePredecesseur(TEcole &ecole, TGrille &grille, const QString &codeClassePrec,
                            const QString &codePrecGrille);

// The pupils' test rows of the grid (EPREUVE_ELEVE, EPREUVE_ELEVE_MATIERE,
// EPREUVE_ELEVE_MATIERE_COMP) that hold a result, for the test of that
// number, or every number with 0, for the grid's pupils of the year.
int CompteResultatsEleves(TEcole &ecole, const TGrille &grille, int numEpreuve = 0);

// The grid's definitions saved and, when asked (OLDBULPROF 4), its pupils'
// test rows brought in line with them, in one transaction. A change that
// would delete a pupil's test row holding a result raises
// EEpreuvesQualificationUtilisees naming the test before anything is written.
void EnregistreEpreuvesQualification(TEcole &ecole, TGrille &grille, bool appliquerAuxEleves);

// Every definition of the grid with its subjects, and its predecessor row,
// in one transaction; refused (EEpreuvesQualificationUtilisees) while a pupil
// holds a result for one of them.
void EffaceEpreuvesGrille(TEcole &ecole, TGrille &grille);

#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class TEpreuveIntegree;
class TGrille;
class TMatiere;

// What the evaluation area of the report-card window shows for one pupil.
enum class TVueEvaluation {
    PlanApprentissage,   // first degree: the learning-plan panel
    Masquee,             // every panel of the area hidden
    UnitesQualification, // the qualification-unit grid
    MomentsCompetences,  // the competence-moment layout
    EpreuvesAnciennes,   // integrated tests: "TB" ... "I", "R"/"E"
    EpreuvesNouvelles,   // integrated tests: crosses, "O"/"N"
    GrilleSeule,         // the grid with its set-up rows only
};

// The facts the choice reads; Modele 0 when the pupil has no card.
struct TContexteVueEvaluation
{
    int Niveau = 0;
    int TypeEnseignement = 0;
    int AnneeScolaire = 0;
    int Modele = 0;
    bool VueProfesseur = false;
};

bool IsClasseQualifiante(int niveau, int typeEnseignement);
TVueEvaluation ChoixVueEvaluation(const TContexteVueEvaluation &contexte);

// Total columns of each layout, the label column included.
int ColonnesEpreuvesAnciennes(int niveau, int modele);
int ColonnesEpreuvesNouvelles(int niveau);
// The labels of the rows under the subject rows, "Résultat" last.
const QStringList &LignesEpreuvesAnciennes();
const QStringList &LignesEpreuvesNouvelles();

// The subjects of the integrated tests, in row order: last year's grid's
// first, then those of the current grid not yet listed.
QList<TMatiere *> MatieresEpreuvesGrille(TGrille *grille);

// "formative", "certificative" or empty.
QString LibelleTypeEvaluation(int type);
// The "Résultat" cell of a stored result (-1: empty).
QString TexteResultatEpreuve(bool nouvelle, int resultat);

// The result field a row under the subjects stands for.
enum class TChampEpreuve { Production, Dossier, Orale, Stage, Divers, Prestation, Resultat };

// One typed value checked against its row: accepted (the text upper-cased)
// or refused with the message to show.
struct TSaisieEpreuve
{
    bool Acceptee = false;
    QString Texte;
    QString Message;
    TChampEpreuve Champ = TChampEpreuve::Resultat;
};

// `ligne` counts from the first row under the subjects (0-based); a row
// outside the layout is refused with an empty message.
TSaisieEpreuve ValideSaisieEpreuve(bool nouvelle, int ligne, const QString &texte);
QString ValeurChampEpreuve(const TEpreuveIntegree &resultat, TChampEpreuve champ, bool nouvelle);
// Writes an accepted value into the result.
void AppliqueSaisieEpreuve(TEpreuveIntegree &resultat, const TSaisieEpreuve &saisie, bool nouvelle);

// A column without definition.
QString MessageEpreuveSansDefinition();

QColor CouleurAppreciation(const QString &code);
QColor CouleurFondCodeModule(const QString &code, bool clair);
QColor CouleurTexteCodeModule(const QString &code, bool clair);

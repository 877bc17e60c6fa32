#pragma once

// The grouped option of a qualifying grid, its learning path (the school's
// own qualification units) and the pupils' unit results as the report card
// enters them.

#include <QList>
#include <QString>

class TDetailUAA;
class TEcole;
class TEleve;
class TEleveUAA;
class TEleveUAAs;
class TGrille;
struct TLignesGrilleUAA;

// The grouped-option code of the dialog's first page: empty when accepted.
// A chosen profile needs at least four characters, a typed code exactly four.
QString ControleCodeOptionPEQ(const QString &code, bool profilExistant);

// A validation year typed in the learning path; blank is accepted (the
// saving asks for it). Article-45 pupils: 1 or 2, others 4 to 7.
QString ControleAnneeValidationUQ(const QString &valeur, bool article45);

// The unit rows `edTotalUQ` asks for, from `lignes` rows (at least one). A
// number below the rows while the last row holds a stored unit gives the
// rows back and sets `retablit`; a text that is not a number changes nothing.
int AjusteNombreUQ(const QString &saisie, int lignes, bool derniereAvecUnite, bool &retablit);

// TYPE_ETUDE of a unit the school enters: "ALT45" for an article-45 pupil,
// else by teaching type ("P" 2, "TQ" 3, type 5 by the class code); empty
// when none applies.
QString TypeEtudeUQ(int typeEnseignement, const QString &codeClasse, bool article45);

// One row of the learning path as typed; `Unite` null for a new row.
struct TLigneParcoursUQ
{
    TDetailUAA *Unite = nullptr;
    QString Numero;
    QString Annee;
    QString Libelle;
    QString Abreviation;
};

// The rows the school may write: without unit or with one of its own (every
// row for the school of the per-school switch).
bool LigneParcoursModifiable(const TLigneParcoursUQ &ligne, bool toutes);

struct TControleParcoursUQ
{
    enum Etat { Valide, Vide, Refuse };
    Etat etat = Valide;
    QString Message;
    int Ligne = -1;   // index in the rows
    int Colonne = -1; // 0 number, 1 year, 2 label, 3 abbreviation
};

// The checks before the path is written, in row order; `Vide` when the only
// row has neither year, label nor abbreviation.
TControleParcoursUQ ControleParcoursUQ(const QList<TLigneParcoursUQ> &lignes, int typeEnseignement,
                                       bool article45, bool toutes);

// The school whose profile units stay editable (its administrative number in
// the setting "Deploiement/EcoleProfilsUQModifiables").
bool EcoleProfilsUQModifiables();

struct TParcoursUQ
{
    TEcole *Ecole = nullptr;
    TGrille *Grille = nullptr;
    QString Code;           // the grid's grouped-option code
    bool EcritCode = false; // the code is written with the units
    bool Article45 = false;
    bool Toutes = false; // EcoleProfilsUQModifiables
};

enum class TEcritureParcoursUQ {
    Ecrit,
    GrilleIntrouvable, // no GRILLE row for the grid: nothing written
    EchecCode,         // the code's write failed, its message shown
    Erreur,            // refused or failed: the message comes back
};

// The pending code and the writable rows in one transaction. A new row's
// unit becomes its `Unite` once written; on failure nothing is written and
// the list and the rows are as they were.
TEcritureParcoursUQ EnregistreParcoursUQ(const TParcoursUQ &parcours, QList<TLigneParcoursUQ> &lignes,
                                         QString &erreur);

// The grouped-option code of the pupil's grid as the year holds it.
QString CodeOptionEleve(TEleve *eleve);
// The units of that option for the pupil (level, CEFA year, school year).
QList<TDetailUAA *> UnitesOptionEleve(TEleve *eleve, const QString &code);
QString MessageArticle45SansFormation(TEleve *eleve);

// A result typed in the unit grid, checked against its row.
struct TSaisieResultatUQ
{
    enum Etat { Accepte, SansResultat, AutreAnnee, Refuse };
    Etat etat = Accepte;
    QString Texte; // accepted: upper-cased
    QString Message;
};
TSaisieResultatUQ ValideResultatUQ(const TEleveUAA *resultat, const QString &texte, int anneeScolaire);
// Nothing would change: the same text already stored in that year, or an
// empty text on a row never stored.
bool ResultatUQInchange(const TEleveUAA &resultat, const QString &texte, int anneeScolaire);

// Stores an accepted text stamped with the school year; a new row leaves
// `lignes.Nouveaux` for the pupil's results. On failure the row is as it was
// (a new one back in `lignes`), and the message comes back.
bool EnregistreResultatUQ(TEleveUAAs &resultats, TLignesGrilleUAA &lignes, TEleveUAA *resultat,
                          const QString &texte, int anneeScolaire, QString &erreur);

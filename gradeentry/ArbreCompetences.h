#pragma once

#include <QList>
#include <QPair>
#include <QString>

class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TCompetence;
class TEleve;
class TMatiere;
class TMatiereClasse;

// The competence tree of the third teacher workspace, without a window: the
// seven codes a teacher gives a pupil per competence in the open period, the
// subject lines a group shows, and the codes written at once.

// Report cards whose model has this TYPE_TOTAL are coded by competences.
constexpr int kTypeTotalCompetences = 7;
constexpr int kNbCodesCompetence = 7;

// Caption of code n (1 "A", 2 "EC+", 3 "EC", 4 "EC-", 5 "NA", 6 "CM", 7 "/");
// empty for 0 and outside 1-7.
QString CodeCompetence(int code);
// The code whose caption the stored evaluation is; 0 for none.
int NumeroCodeCompetence(const QString &evaluation);
// What the seven cells of a competence row hold: cell n is code n's caption
// when the evaluation is code n, else "0".
QList<QString> CellulesCodes(const QString &evaluation);

// The subject-label list of the tree: each subject root's label with the
// subject it carries, sorted by label.
using TListeLibellesMatieres = QList<QPair<QString, TMatiere *>>;
TMatiere *MatiereDuLibelle(const TListeLibellesMatieres &liste, const QString &libelle);

// How a group is shown.
enum class TAffichageGroupe {
    Cadenas, // no open period, no card, or a model that is not coded by competences
    Grille,
};
struct TEtatGroupe
{
    TAffichageGroupe Affichage = TAffichageGroupe::Cadenas;
    int IndexOuvert = -1; // the open period's index in the model
};
// From the pupil's own model, read now: its last open period and its type.
// A model of another type shows the padlock too: its grid would be the
// previous group's, whose clicks reach the wrong pupils and period.
TEtatGroupe EtatGroupe(TEleve *eleve);

// The card period the pupil codes now (his model's last open period); null
// when the pupil has no card, his model is not coded by competences or none
// of its periods is open.
TBulletinElevePeriode *PeriodeCompetences(TEleve *eleve);

// Whether a subject line of the period belongs to the current subject: it is
// that subject; or both are of type 1 (religion); or both are of type 3; or
// the current subject is of type 2 and the line's subject is the one the
// label list carries for the selected subject root (`matiereLibelle`).
bool LigneDeMatiere(const TBulletinEleveMatiere &ligne, const TMatiere &courante,
                    const TMatiere *matiereLibelle);
// The class subject whose competences the line shows: for religion the one
// the pupil's option chooses, else the line's own.
TMatiereClasse *MatiereClasseCompetences(const TBulletinEleveMatiere &ligne, const TMatiere &courante);

// One pupil's part of the grid: the lines of the current subject in his open
// period, each with the competences of its class subject.
struct TLigneArbre
{
    TBulletinEleveMatiere *Ligne = nullptr; // not owned (the pupil's card)
    QList<TCompetence *> Competences;       // the class subject's order
};
QList<TLigneArbre> LignesArbre(TBulletinElevePeriode &periode, const TMatiere &courante,
                               const TMatiere *matiereLibelle);

// A code given (1-7) or removed (0) on a competence of a line, saved at once.
enum class TResultatCode {
    Enregistre,
    Inchange,      // the line held that code already
    PeriodeFermee, // the period is no longer open: nothing written
};
// The period's lock is read again first (another workstation may have closed
// it). A database error raises EDistributor with the line's previous code
// back in memory.
TResultatCode DonneCode(TBulletinEleveMatiere &ligne, TCompetence &competence, int code);
// The stored evaluation of the competence on the line ("" for none).
QString EvaluationCompetence(TBulletinEleveMatiere &ligne, const TCompetence &competence);

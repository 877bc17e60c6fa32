#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TBulletinEleve;
class TBulletinElevePeriode;
class TEcole;
class TEleve;
class TMatiere;

// The competence moments of the competence-moment models, their codes, the
// level tree of the competence-only report card, and their report variables.

// What the moment rows and labels depend on.
struct TContexteMoments
{
    int Modele = 0;
    int Niveau = 0;           // the study row's NIVEAU
    int TypeEnseignement = 0; // of the class
    int AnneeScolaire = 0;    // the calendar year the school year begins in
    QString ClasseCode;
};

// A three-year qualification class ("1 D3 3C", "R D3 3 C", "1 DQ DFP 6").
bool EstClasseD3C(const QString &classeCode);
// The grid's columns, the label column included.
int ColonnesMomentsCompetences(const TContexteMoments &c);
// The labels of the moment rows, in order (twelve at most).
QStringList LignesMomentsCompetences(const TContexteMoments &c);

// A typed moment code: accepted (upper-cased, blank allowed) or refused with
// the message to show.
struct TSaisieMoment
{
    bool Acceptee = false;
    QString Texte;
    QString Message;
};
// `ligne` counts from the first moment row; outside the twelve moments the
// value is refused with an empty message.
TSaisieMoment ValideSaisieMoment(int ligne, const QString &texte);
QString MessageMomentsAutorises();

// The seven level captions of the competence-only tree: "A", "EC+", "EC",
// "EC-", "NA", "CM", "/".
const QStringList &NiveauxCompetences();
// 1 to 7 for an evaluation equal to a caption, 0 otherwise.
int NiveauEvaluationCompetence(const QString &evaluation);
// The tree's level cells for one evaluation: cell n-1 holds n at the
// evaluation's level, "0" elsewhere.
QStringList CellulesNiveaux(const QString &evaluation);

// The tree's views: a period block per period of the card (annual), one
// block for the current period (periodic), none (any other view).
enum class TVueArbreCompetences { Periodique, Annuel, Autre };
// The card's periods shown, one per block, in block order.
QList<TBulletinElevePeriode *> PeriodesArbreCompetences(TBulletinEleve *bulletin, TVueArbreCompetences vue);

// One node of the tree: a subject with its competences, or a competence with
// its level cells (seven per block).
struct TNoeudArbreCompetences
{
    QString Libelle;
    QStringList Niveaux;
    QList<TNoeudArbreCompetences> Competences;
};
// Per subject line of the first period, its class subject's competences with
// their evaluations in each block's period. The card's class subjects are
// linked to the school's competence list first.
QList<TNoeudArbreCompetences> NoeudsArbreCompetences(TBulletinEleve *bulletin, TEcole *ecole,
                                                     const QList<TBulletinElevePeriode *> &blocs);

// The moment labels of the report variables ("Moment1" ... as name, value).
QList<QPair<QString, QString>> LibellesMomentsEpreuves(const TContexteMoments &c);
// Moment labels and integrated-test grid (EIMAT..P.., EvalForm, EvalCert,
// EIDATE, CPU..P.., CPULIB..P..). Last year's moments are carried over first
// (saved in their own transaction); nothing else is written.
void AjouteVariablesMomentsEpreuves(TEleve *eleve, const QList<QPair<QString, TMatiere *>> &matieres,
                                    int modele, QStringList &variables);
// The context of a pupil: model, study level, class and the school year.
TContexteMoments ContexteMomentsEleve(TEleve *eleve, int modele);

// "Supprimer le report des compétences": the first period's lines of class
// subjects of type 3 lose their carried grade (COTE_2) and the card's periods
// and lines are saved in one transaction. Returns the lines emptied; a
// failed save gives the lines their grades back and raises its error.
int SupprimeReportCompetences(TBulletinEleve *bulletin);

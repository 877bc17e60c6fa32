#pragma once

// The company pathway's three printouts as data (what the report engine
// prints): the periodic PVE card, the jury's end-of-pathway evaluation and
// the end-of-6th-year portfolio with the values of its twelve charts.

#include "pedagogy/RapportsPIA.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

class TEcole;
class TEleve;
class TEvaluationPVEEleve;
class TUUACritere;

namespace RapportsPVE {

using RapportsPIA::TNoeudRapport;

// The print offer, in the order the print wizard returns its index.
enum TRapportPVE {
    rpBulletinPVE = 0,
    rpFinDeParcours = 1,
    rpPortfolio = 2,
};
const QStringList &NomsRapportsPVE();

// "1re période", "2e période", "3e période" for the period list's index 0..2
// (also for a 6th-year pupil, whose list reads "Évaluation finale").
QString LibellePeriodePVE(int index);

// A rating as a chart value: its number, 0 when it is none.
double ValeurResultatPVE(const QString &resultat);
// The row exists and one of its three ratings is not blank.
bool HasResultatsPVE(const TEvaluationPVEEleve *evaluation);

// The keys of the pupil's ratings: the form code of his class's teaching
// type, class code and article-45 flag, and his grid's grouped option.
QString FormePVE(TEleve *eleve);
QString OptionPVE(TEleve *eleve);

// The ratings of one school year of the pupils of a print: for several
// pupils read in one statement, for one pupil taken from his own list.
class TEvaluationsPVERapport
{
public:
    TEvaluationsPVERapport(int anneeScolaire, const QList<TEleve *> &eleves);
    ~TEvaluationsPVERapport();
    TEvaluationsPVERapport(const TEvaluationsPVERapport &) = delete;
    TEvaluationsPVERapport &operator=(const TEvaluationsPVERapport &) = delete;

    // The pupil's row of that indicator and period (1 to 3); null when none.
    const TEvaluationPVEEleve *Find(TEleve *eleve, int indicateurId, int periode) const;

private:
    int m_annee;
    bool m_lues = false;
    QHash<int, QList<TEvaluationPVEEleve *>> m_parEleve; // owned
};

// Reads ahead what the reports need of many pupils: their cards (PVE card),
// their internships and unit results (portfolio). Nothing for a single
// pupil or without a period.
void PrechargePVE(const QList<TEleve *> &eleves, int rapport, int periodeIndex);

// The school's official name, address, postcode and town, and the end of
// the year "d mmmm yyyy".
QList<QPair<QString, QString>> VariablesEcolePVE(TEcole &ecole);

// The PVE card of the period list's index: one node per printed pupil (text
// the pupil's identifier); the pupils left out for want of a period comment
// as "NAME First name (class)".
struct TBulletinsPVE
{
    QList<TNoeudRapport> Eleves;
    QList<int> EleveIds; // the key of each node
    QStringList SansCommentaire;
};
TBulletinsPVE BulletinsPVE(TEcole &ecole, const QList<TEleve *> &eleves, int periodeIndex,
                           const TEvaluationsPVERapport &evaluations);
// The warning after the preview; empty when nobody was left out. Ten names
// at most, then "plus n élève(s)".
QString AvertissementSansCommentaire(const QStringList &noms);

// The end-of-pathway evaluation of every pupil, decision or not, in the
// pupils' order.
QList<TNoeudRapport> FinsDeParcours(TEcole &ecole, const QList<TEleve *> &eleves);

// One chart of the portfolio: criterion n, position k (index (n-1)*4+k-1).
struct TGraphiquePVE
{
    bool Visible = false;
    double Ecole = 0;
    double Entreprise = 0;
    double Eleve = 0;
};
constexpr int kGraphiquesPVE = 12;
struct TPortfolioPVE
{
    TNoeudRapport Eleve; // its children: the internship nodes
    std::array<TGraphiquePVE, kGraphiquesPVE> Graphiques;
};
// `criteres`: the general criteria (TListeUAA::GetCriteresGeneraux).
TPortfolioPVE PortfolioPVE(TEcole &ecole, TEleve *eleve, const QList<TUUACritere *> &criteres,
                           const TEvaluationsPVERapport &evaluations);
// "Critere<n>Indicateur<k>".
QString NomCritereIndicateur(int n, int k);

// Frees what the reports read of a pupil (cards, internships, ratings,
// units); the window's own pupil keeps his cards and ratings.
void LibereElevePVE(TEleve *eleve, const TEleve *eleveAffiche);

} // namespace RapportsPVE

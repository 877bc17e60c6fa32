#pragma once

#include <QColor>
#include <QString>

// The year-end decisions of a class council (ETUDES.TYPE_RESULTAT 0..30),
// shared by the deliberation and the teachers' competence report card. The
// certificate results 1..17 take the result labels of the same numbers.
inline constexpr int DecisionMax = 30;
inline constexpr int DecisionAOA = 1;
inline constexpr int DecisionAOB = 2;
inline constexpr int DecisionAjournement = 3;
inline constexpr int DecisionAOC = 4;
inline constexpr int DecisionC3D = 13;
inline constexpr int DecisionEpreuve = 23;
inline constexpr int DecisionAReO = 24;
inline constexpr int DecisionRapportCompetence = 26;
inline constexpr int DecisionEpreuveAjournement = 30;

enum class TCouleurDecision { Blanc, Vert, Orange, Gris, Rouge };

struct TTypeDecision
{
    int Code = 0;
    QString Libelle; // the decision button's caption
    TCouleurDecision Couleur = TCouleurDecision::Blanc;
    QString LibelleResultat; // what lists and certificates print
};

// Out of 0..30: the code 0 entry (no label, white).
TTypeDecision TypeDecision(int code);
QString LibelleDecision(int code);
QString LibelleResultatDecision(int code);
TCouleurDecision CouleurDecision(int code);
// As the stored layouts and the documents give it: $00BBGGRR.
int CouleurDecisionWindows(int code);
QColor CouleurDecisionQt(int code);
// The decisions that put subjects off to the second session (3 and 30).
bool DecisionReporteMatieres(int code);

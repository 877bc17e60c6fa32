#pragma once

#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <array>

class TEcole;
class TEleve;
class TEvaluationPVEEleve;
class TResultatPVE;
class TUUACritere;
class TUUAIndicateur;
struct tEtudeEleve;

// The company pathway (PVE) of a pupil of the 4th to 6th qualifying year:
// the rules of its window and of its indicator dialog, without a window.
namespace ParcoursEntreprise {

// (year text, indicator): "4", "5", "6", "456" or "4,5,6".
using TLigneIndicateur = QPair<QString, TUUAIndicateur *>;
using TListeIndicateurs = QList<TLigneIndicateur>;

inline constexpr int kNbCriteres = 3;
inline constexpr int kNbIndicateurs = 4;
// The indicator always evaluated in the three years.
inline constexpr int kIndicateurTousLesAns = 3;
inline const QString kTousLesAns = QStringLiteral("4,5,6");

// The class code holds one of the codes of the 4th to 6th qualifying years.
bool EstEligible(const QString &classeCode);
inline const QString kNonEligible =
    QStringLiteral("Seul les élèves de 4e, 5e et 6e année PEQ sont éligibles à ce module");

// A typed rating: trimmed in place; true for an empty text or "1" to "3".
bool ValideResultat(QString &texte);
// "Les valeurs autorisées sont :" and the three lines.
QString MessageValeursAutorisees();

// Why one criterion's attribution is refused, in the order the rules are
// tested; empty when it is accepted.
QString RaisonRefus(const TListeIndicateurs &liste);
// The first refused criterion of the three (0 to 2) with its warning
// ("Pour le critère n°" ...); -1 when the choice is valid (the three empty
// lists too).
int ValideAttribution(const std::array<TListeIndicateurs, kNbCriteres> &listes, QString &message);
// The attributions found at opening that no working list holds any more
// with the same year text: their rows go.
TListeIndicateurs AttributionsRetirees(const TListeIndicateurs &ouverture,
                                       const std::array<TListeIndicateurs, kNbCriteres> &listes);
// Deletes the withdrawn attributions and adds the working lists' in one
// transaction.
void EnregistreAttribution(TEcole &ecole, const tEtudeEleve &etude, const TListeIndicateurs &ouverture,
                           const std::array<TListeIndicateurs, kNbCriteres> &listes);
// Every attribution found at opening deleted, in one transaction.
void SupprimeAttribution(TEcole &ecole, const tEtudeEleve &etude, const TListeIndicateurs &ouverture);

// LMV_INDICA set to "1" (its row is seeded) and the loaded flag with it.
void MarqueIndicateursModifies();

// The pupil's study record with the grid's grouped option code when the
// record has none.
tEtudeEleve EtudePVE(TEleve &eleve);
// The pupil's rating row of the indicator and period (1 to 3) of the year,
// under the keys the reports read (RapportsPVE::FormePVE, OptionPVE); null
// when none.
TEvaluationPVEEleve *TrouveEvaluation(TEleve &eleve, int indicateurId, int periode);

// Stores one rating (column 1 pupil, 2 school, 3 company) of a period with
// the server's time; the row is created when missing. `valeur` is already
// validated.
void EnregistreResultat(TEcole &ecole, TEleve &eleve, int indicateurId, int periode, int colonne,
                        const QString &valeur);

// The jury's decision of the pupil: 0 when a production is not given.
struct TDecisionJury
{
    QString Sujet;
    QString Commentaire;
    int ProdEcrite = 0;
    int ProdOrale = 0;
};
void EnregistreDecisionJury(TEcole &ecole, TEleve &eleve, const TDecisionJury &decision);

// One of the twelve charts: criterion c (1 to 3), indicator k (1 to 4).
struct TGraphiquePVE
{
    bool Visible = false;
    QString Libelle;
    double Ecole = 0;
    double Entreprise = 0;
    double Eleve = 0;
};
using TGraphiquesPVE = std::array<std::array<TGraphiquePVE, kNbIndicateurs>, kNbCriteres>;
// The final ratings (period 3, whatever period is shown): each attributed
// indicator at its position, bars 0 without a period-3 row or with three
// empty results.
TGraphiquesPVE Graphiques(TEcole &ecole, TEleve &eleve);

// The general criteria, in the catalogue's order.
QList<TUUACritere *> CriteresGeneraux(TEcole &ecole);

// The period list's item at opening: the third after 8 June of the school
// year's first calendar year, else the first; never beyond the list.
int PeriodeInitiale(int anneeScolaire, TDateTime aujourdhui, int nbPeriodes);

} // namespace ParcoursEntreprise

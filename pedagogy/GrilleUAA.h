#pragma once

#include "core/base/TDateTime.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class TEleve;
class TEvaluationQualification;
class TEvaluationsQualifications;
class TEvaluationStage;

// The qualifying units of a pupil (seven "UAA", "UQ" or "EAC", each obtained
// at the first attempt and in the remediation, with a date) and the company
// evaluation (seven criteria over four periods), as the report-card model of
// the pupil's class asks for them.
namespace GrilleUAA {

constexpr int kUnites = 7;
constexpr int kColonnesUnites = 2 * kUnites;
constexpr int kPeriodesEntreprise = 4;
// The model whose grid also shows last year's units.
constexpr int kModeleAnneePrecedente = 339;

// The grid of one model: Mode 0 when the model has none.
struct TModeleGrille
{
    QString Entete;        // "UAA N°", "UQ N°" or "EAC N°"
    QString LigneReponses; // the caption repeated over the answers
    int Mode = 0;          // 1: "O"/"N", 2: "A"/"NA"

    bool Visible() const { return Mode != 0; }
};

TModeleGrille ModeleGrille(int modeleId);
bool EvaluationEntreprise(int modeleId);

// The model of the pupil's report card; 0 when the pupil has no card. A grid
// without a model raises ENoModeleBulletinAssigned.
int ModeleEleve(TEleve &eleve);

// The unit (1 to 7) of a grid column (0 to 13) and whether it is the
// remediation's.
inline int UniteColonne(int colonne)
{
    return colonne / 2 + 1;
}
inline bool ColonneRemediation(int colonne)
{
    return colonne % 2 == 1;
}

// What the grid shows in a column: the answer, the date (only under "O" or
// "A") and the row the answer comes from (null when none).
struct TCelluleUnite
{
    QString Reponse;
    QString Date;
    TEvaluationQualification *Ligne = nullptr;
};
// This year's rows over last year's (null: none shown), unit by unit.
std::array<TCelluleUnite, kColonnesUnites> Cellules(const TEvaluationsQualifications *annee,
                                                    const TEvaluationsQualifications *precedente);

// Messages of the refused entries.
QString MessageReponses(int mode);
QString MessageDateSansReponse(int mode);
QString MessageDateIncorrecte();
QString MessageCotesEntreprise();

// A typed answer, upper-cased; "" for a blank text; nothing when refused.
std::optional<QString> ValideReponse(int mode, const QString &texte);

enum class TRefusDate { Aucun, SansReponse, Incorrecte };
// A typed date under `reponse`: a blank text gives 0; `date` is set only when
// accepted.
TRefusDate ValideDate(int mode, const QString &reponse, const QString &texte, TDateTime finAnnee,
                      TDateTime &date);

// This year's row of the unit takes the answer (upper-cased, already valid) or
// the date (0 clears it) and is saved; raises on a refused save.
TEvaluationQualification *EnregistreReponse(TEleve &eleve, int unite, bool remediation,
                                            const QString &reponse);
TEvaluationQualification *EnregistreDate(TEleve &eleve, int unite, TDateTime date);

// The company evaluation grid: eight rows, the third a heading.
QStringList LibellesCriteres();
// The criterion (TYPE_EVALUATION_ID) of a row 1 to 8; 0 for the heading and
// anything else.
int CritereLigne(int ligne);
int LigneCritere(int critere);
// "TB", "B", "S", "F" or "I" whatever the case, "" for a blank text; nothing
// when refused.
std::optional<QString> ValideCoteEntreprise(const QString &texte);
TEvaluationStage *EnregistreCoteEntreprise(TEleve &eleve, int periode, int critere, const QString &cote);

// The last day of the pupil's school year.
TDateTime FinAnneeEleve(const TEleve &eleve);

} // namespace GrilleUAA

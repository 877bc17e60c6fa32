#pragma once

// A teacher's evaluation as the definition dialog makes or changes it: the
// checks of "Valider", the input carried onto the evaluation, and the saves
// and deletion of the workspace, each leaving the evaluation and its list as
// they were when the database refuses.

#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

#include <optional>

class TEvaluationMatiere;
class TEvaluationsMatiere;

inline const QString kTitreEvaluationManquant = QStringLiteral("Votre évaluation doit porter un titre.");
inline const QString kTypeEvaluationManquant = QStringLiteral("Veuillez indiquer un type d'évaluation.");
inline const QString kCoteMaximaleIncorrecte = QStringLiteral("La cote maximale est incorrecte.");

// The highest maximum of points an evaluation takes.
inline constexpr int kCoteMaximaleLimite = 1000;

// The maximum typed, trimmed: a whole number of digits 0 to 9 from 1 to
// kCoteMaximaleLimite; nothing for anything else.
std::optional<int> LitCoteMaximale(const QString &texte);

// What the dialog holds when "Valider" is pressed.
struct TSaisieEvaluation
{
    QString Libelle; // as typed
    TDateTime DateEvaluation;
    int TypeEvaluation = 0; // 0: no button ticked
    QString CoteMaximale;   // as typed
    QList<int> Concernees;  // competences of "Compétences concernées"
    QList<int> Disponibles; // competences of "Toutes les compétences"
};

enum class TChampEvaluation { Aucun, Titre, Type, CoteMaximale };

// The first refusal of the input, and the field that takes the focus;
// Champ Aucun when the input is accepted.
struct TRefusEvaluation
{
    TChampEvaluation Champ = TChampEvaluation::Aucun;
    QString Message;

    bool Accepte() const { return Champ == TChampEvaluation::Aucun; }
};

TRefusEvaluation VerifieSaisieEvaluation(const TSaisieEvaluation &saisie);

// Carries accepted input onto the evaluation: title, date, type, POINT_MAX
// (0 without points), a link to each chosen competence not linked yet (one
// link each), none to the competences left in "Toutes les compétences".
// Links to competences in neither list stay.
void AppliqueSaisieEvaluation(TEvaluationMatiere &evaluation, const TSaisieEvaluation &saisie);

// A new evaluation dated today, without type (the teacher picks one) nor
// number (its list gives it); in no list yet, owned by the caller.
TEvaluationMatiere *NouvelleEvaluation(int periodeNum, int matiereId, const QString &classeCode,
                                       const QString &sousClasse, int professeurId);

// Checks the input and, when accepted, carries it onto the evaluation, adds
// it to the teacher's list (a new one is numbered there) and saves the list
// in one transaction. A refusal changes nothing; a database error throws
// EDistributor with the evaluation and the list as they were, a new
// evaluation then out of the list and still the caller's.
TRefusEvaluation EnregistreSaisieEvaluation(TEvaluationsMatiere &liste, TEvaluationMatiere *evaluation,
                                            const TSaisieEvaluation &saisie);

// Deletes the evaluation with its competence links and every pupil's result
// and levels for it, in one transaction. A database error throws
// EDistributor and puts the evaluation back in the list where it was.
void SupprimeEvaluation(TEvaluationsMatiere &liste, TEvaluationMatiere *evaluation);

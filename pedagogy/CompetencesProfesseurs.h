#pragma once

// The teachers' own competences of a subject and their gift to DASPA pupils
// for one DASPA period, without a window.

#include "core/base/Exception.h"

#include <QList>
#include <QPair>
#include <QString>

class TClasse;
class TCompetenceGenerale;
class TCompetencesProfesseurMatiere;
class TEcole;
class TEleve;
class TMatiere;
class TProfesseur;

// A competence label left blank.
class ECompetenceLibelleVide : public Exception
{
public:
    using Exception::Exception;
};

namespace CompetencesProfesseurs {

const QString &MessageListeAbsente();
const QString &MessageLibelleVide();
const QString &MessageChoisirCompetence();
const QString &QuestionSuppression();
// The competence is held by `eleves` pupils (1 or more).
QString MessageSuppressionRefusee(int eleves);

// A pupil of the list "les élèves suivants:".
struct TEleveListe
{
    TEleve *Eleve = nullptr;
    QString Nom;
    QString Classe;
};

// The class shown beside a pupil: the DASPA class and sub-class of an
// integrated pupil, else the class label.
QString ClasseAffichee(const TEleve *eleve);
// The pupils kept from those the teacher teaches: in a DASPA class or
// integrated; each once, sorted by name.
QList<TEleveListe> ElevesListes(const QList<TEleve *> &enseignes);
// The DASPA classes among `classes`, by label, sorted.
QList<QPair<QString, TClasse *>> ClassesListees(const QList<TClasse *> &classes);
// Both lists for the teacher and the subject; with a secondary subject the
// pupils are those of the subject under the group the secondary one stands
// under.
void ChargeListes(TEcole &ecole, TProfesseur *professeur, TMatiere *matiere, TMatiere *matiereSecondaire,
                  QList<TEleveListe> &eleves, QList<QPair<QString, TClasse *>> &classes);

// The pupils that the checked classes stand for: each class's pupils who
// have not left, then the DASPA pupils integrated into it who have not left,
// kept only when they are in `listes`; each once.
QList<TEleve *> ElevesDesClasses(const TEcole &ecole, const QList<TClasse *> &classes,
                                 const QList<TEleve *> &listes);

// "Ajouter" / "Modifier": a new competence when `editee` is null, else the
// edited one with the new label; saved at once. Raises
// ECompetenceGeneraleExist for a label the subject already has, leaving the
// list as it was; a blank label raises ECompetenceLibelleVide.
TCompetenceGenerale *EnregistreCompetence(TCompetencesProfesseurMatiere &liste, TCompetenceGenerale *editee,
                                          const QString &libelle);
// The number of pupils who hold a result row of the competence.
int NombreElevesAttribues(int competenceId);
// Deletes and saves the competence unless pupils hold it; returns how many
// do (0: deleted). The count and the delete are one transaction.
int SupprimeCompetence(TCompetencesProfesseurMatiere &liste, TCompetenceGenerale *competence);

// Gives the competences to the pupil for the DASPA period placed at the
// school year and period: one empty result row each that the pupil does not
// hold yet, saved at once. Returns the rows added; 0 for a period number 0
// or a pupil without DASPA period there.
int AssignToPupil(TEleve *eleve, int matiereId, const QList<int> &competenceIds, int annee, int periode);

} // namespace CompetencesProfesseurs

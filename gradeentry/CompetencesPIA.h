#pragma once

// The school's PIA competences as the wizard edits them: the catalogue, the
// ordered competences of the secondary class subjects and the commitments a
// pupil may take. Everything stays in the year's collections until
// Enregistre, which writes it in one transaction.

#include "gradeentry/AssistantCompetences.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

class TCompetenceCommune;
class TCompetenceEngagement;
class TCompetenceEngagements;
class TCompetencePIA;
class TCompetencesPIA;
class TDatabase;
class TEcole;
class TGrille;
class TMatiereClasse;

// One class node of the subject tree: a class code and grid code of the
// secondary with its class subjects.
struct TClasseCompetencesPIA
{
    QString ClasseCode;
    QString GrilleCode;
    TGrille *Grille = nullptr;
    QList<TMatiereClasse *> Matieres;
};

// Number, a blank and label; the label alone without number.
QString TexteCompetencePIA(const TCompetenceCommune *competence);
// A heading's row colour: grey without parent heading, light grey under one;
// invalid for an evaluable competence.
QColor CouleurCompetencePIA(const TCompetenceCommune *competence);

// The PIA 2015 batch: the file named by the workstation setting
// Deploiement/LotPIA2015 when it names one, else the one shipped.
QString LotCompetencesPIA2015();
// The question asked before the import: with the shipped batch it says that
// most of its commitments are fictitious and that they stay once used.
QString QuestionImportPIA2015();
// Runs the batch in one transaction when the catalogue is empty and raises
// the counters of both tables above the identifiers it wrote. Returns the
// French message of a refusal or failure (nothing written), empty when done.
QString ImporteCompetencesPIA2015(TDatabase *db, const QString &lot);

// The add, modify, attach, move and remove of the competences, their
// refusals and the modified flag are TAssistantCompetences's; attaching a
// competence already there is refused with "Cette compétence est déjà
// attribuée".
class TAssistantCompetencesPIA : public TAssistantCompetences<TTraitsCompetencesPIA>
{
public:
    // The year's collections are read on first use; the year is not owned.
    explicit TAssistantCompetencesPIA(TEcole *ecole);

    TCompetenceEngagements *Engagements() const;

    // The secondary class nodes, sorted by class code then grid code; each
    // subject list is given the year's catalogue.
    QList<TClasseCompetencesPIA> Classes() const;

    // Page 1. Empty when deleted (with its commitments), else the refusal: a
    // class subject or a pupil's evaluation names it.
    QString Supprime(TCompetencePIA *competence);
    // After an import: the catalogue and commitments read again.
    void Recharge();

    // Page 2. Display texts of the competences offered, sorted; with a family,
    // the others left out except the first entry of the sorted list.
    QStringList Offre(const QString &familleFiltre) const;
    TCompetencePIA *ParTexte(const QString &texte) const;
    // Each competence of the family in label order, at its row. Empty when
    // done, else the information or refusal shown.
    QString AjouteFamille(TMatiereClasse *matiere, const QString &famille);
    // The competences of the first subject of the same subject in the class
    // node above, when the subject has none. True when something was copied.
    bool RecopiePrecedente(const QList<TClasseCompetencesPIA> &classes, TMatiereClasse *matiere);

    // Page 4. The row's commitment (null for a new one) takes the text. Empty
    // when done or blank, else the refusal.
    QString EcritEngagement(TCompetencePIA *competence, TCompetenceEngagement *engagement,
                            const QString &texte);
    // The commitment leaves the list; one never saved is freed at once, so
    // the caller's pointer is no longer valid.
    void SupprimeEngagement(TCompetenceEngagement *engagement);

    // "Terminer": competences, commitments and the loaded subject lists in
    // one transaction, with the report cards' settings right; throws
    // EDistributor (or the right's refusal) with nothing written.
    void Enregistre(const QList<TClasseCompetencesPIA> &classes);

protected:
    void SuitAussi(TSaveTransaction &tx) override;
    void EnregistreAussi() override;

private:
    QList<TCompetencePIA *> Famille(const QString &famille) const;
    void OteEngagement(TCompetenceEngagement *engagement);
};

inline const QString kTitreCompetencesPIA = QStringLiteral("Attribution des Compétences pour le PIA");
inline const QString kQuestionImportPIA2015Officiel =
    QStringLiteral("Souhaitez-vous importer dans QUIO toutes les compétences du PIA 2015 ?");
// Asked when the workstation names no batch of its own.
inline const QString kQuestionImportPIA2015 =
    kQuestionImportPIA2015Officiel +
    QStringLiteral("\n\nAttention : aucun lot officiel n'est configuré sur ce poste. Le lot livré avec QUIO est "
                   "fictif : 77 de ses 81 engagements sont des textes d'exemple. Une fois attribuées ou "
                   "évaluées, ces compétences ne pourront plus être supprimées.\n\nContinuer avec le lot "
                   "fictif ?");
inline const QString kRefusCompetenceEvaluee =
    QStringLiteral("Cette compétence ne peut être supprimée car des élèves ont été évalués sur celle-ci.");
inline const QString kQuestionSortie = QStringLiteral(
    "Attention : L'annulation de l'opération entraîne la perte des informations encodées.\nConfirmez-vous la "
    "sortie du module ?");
inline const QString kQuestionSuppressionEngagement =
    QStringLiteral("Confirmez-vous la suppression de cet engagement ?");

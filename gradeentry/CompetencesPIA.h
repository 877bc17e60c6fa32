#pragma once

// The school's PIA competences as the wizard edits them: the catalogue, the
// ordered competences of the secondary class subjects and the commitments a
// pupil may take. Everything stays in the year's collections until
// Enregistre, which writes it in one transaction.

#include <QColor>
#include <QHash>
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
// Runs the batch in one transaction when the catalogue is empty and raises
// the counters of both tables above the identifiers it wrote. Returns the
// French message of a refusal or failure (nothing written), empty when done.
QString ImporteCompetencesPIA2015(TDatabase *db, const QString &lot);

class TAssistantCompetencesPIA
{
public:
    // The year's collections are read on first use; the year is not owned.
    explicit TAssistantCompetencesPIA(TEcole *ecole);

    TEcole *const Ecole;
    bool Modifie = false;
    bool Termine = false;

    TCompetencesPIA *Competences() const;
    TCompetenceEngagements *Engagements() const;

    // The secondary class nodes, sorted by class code then grid code; each
    // subject list is given the year's catalogue.
    QList<TClasseCompetencesPIA> Classes() const;

    // Page 1. Refusals are thrown (ECompetencePIAError) before anything
    // changes; the texts are the catalogue's.
    TCompetencePIA *Ajoute(const QString &numero, const QString &libelle, const QString &famille, bool titre,
                           const TCompetencePIA *parent);
    // Empty when done, else the refusal's text.
    QString Modification(TCompetencePIA *competence, const QString &numero, const QString &libelle,
                         const QString &famille, bool titre, const TCompetencePIA *parent);
    // Empty when deleted (with its commitments), else the refusal: a class
    // subject or a pupil's evaluation names it.
    QString Supprime(TCompetencePIA *competence);
    bool ImportPossible() const;
    // After an import: the catalogue and commitments read again.
    void Recharge();

    // Page 2. Display texts of the competences offered, sorted; with a family,
    // the others left out except the first entry of the sorted list.
    QStringList Offre(const QString &familleFiltre) const;
    TCompetencePIA *ParTexte(const QString &texte) const;
    // Puts `nouvelle` at `position` (1-based) of the subject in place of
    // `ancienne` (null when the cell was empty). Empty when done or when
    // nothing changes, else the refusal "Cette compétence est déjà
    // attribuée".
    QString Attache(TMatiereClasse *matiere, TCompetencePIA *nouvelle, int position,
                    TCompetencePIA *ancienne);
    void Enleve(TMatiereClasse *matiere, TCompetencePIA *competence);
    // False when the competence is already first (last).
    bool Monte(TMatiereClasse *matiere, TCompetencePIA *competence);
    bool Descend(TMatiereClasse *matiere, TCompetencePIA *competence);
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
    // Whether the window may close without asking.
    bool FermetureLibre() const { return Termine || !Modifie; }

private:
    QList<TCompetencePIA *> Famille(const QString &famille) const;
    void NoteParent(TCompetencePIA *competence, const TCompetencePIA *parent);
    void OteEngagement(TCompetenceEngagement *engagement);

    // Competences under a heading not stored yet: its identifier is given at
    // the save.
    QHash<TCompetencePIA *, const TCompetencePIA *> m_parentsNouveaux;
};

inline const QString kTitreCompetencesPIA = QStringLiteral("Attribution des Compétences pour le PIA");
inline const QString kQuestionImportPIA2015 =
    QStringLiteral("Souhaitez-vous importer dans QUIO toutes les compétences du PIA 2015 ?");
inline const QString kRefusCompetenceAttribuee = QStringLiteral(
    "Cette compétence ne peut être supprimée car celle-ci est attribuée à une ou plusieurs grille.");
inline const QString kRefusCompetenceEvaluee =
    QStringLiteral("Cette compétence ne peut être supprimée car des élèves ont été évalués sur celle-ci.");
inline const QString kRefusNomIdentique =
    QStringLiteral("Une compétence avec un nom identique existe déjà dans le système");
inline const QString kRefusDejaAttribuee = QStringLiteral("Cette compétence est déjà attribuée");
inline const QString kChoisirFamille = QStringLiteral("Veuillez selectionner une famille de compétence.");
inline const QString kChoisirMatiere = QStringLiteral("Veuillez selectionner une matière.");
inline const QString kQuestionSortie = QStringLiteral(
    "Attention : L'annulation de l'opération entraîne la perte des informations encodées.\nConfirmez-vous la "
    "sortie du module ?");
inline const QString kQuestionSuppressionEngagement =
    QStringLiteral("Confirmez-vous la suppression de cet engagement ?");

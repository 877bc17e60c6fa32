#pragma once

// The school's competence referential as the assignment wizard edits it:
// the catalogue and the ordered competences of the grid subjects. Changes
// stay in the year's collections until Enregistre writes them in one
// transaction; the import of the first-degree base writes at once.

#include "gradeentry/AssistantCompetences.h"

#include <QColor>
#include <QList>
#include <QPair>
#include <QString>

class TCompetence;
class TCompetences;
class TDatabase;
class TEcole;
class TGrille;
class TMatiereClasse;

// One class node of the subject tree.
struct TClasseReferentiel
{
    QString Libelle; // the class's caption
    QString ClasseCode;
    QString GrilleCode;
    TGrille *Grille = nullptr;
    QList<TMatiereClasse *> Matieres;
};

// A choice of the subjects' competence lists and its competence.
using TChoixCompetences = QList<QPair<QString, TCompetence *>>;

// Whether the pupil-record source is the one whose lists show labels alone,
// in the referential's order.
bool SourceSansNumeros(const QString &srcInfEleve);
// Numero, a blank and the label; the label alone without number or for that
// source.
QString TexteChoixCompetence(const TCompetence *competence, bool sansNumeros);
// The label of the referential's grid: line breaks and tabs made blanks.
QString LibelleSurUneLigneCompetence(const QString &libelle);
// A heading's background in the referential grid (14277081 without parent,
// 16382457 with one), and in the subjects' lists (10921638, 14277081);
// invalid for a competence.
QColor CouleurReferentiel(const TCompetence *competence);
QColor CouleurListeMatiere(const TCompetence *competence);

// The batch of the first-degree base: the file that the workstation setting
// Deploiement/LotSoclesCompetences names, else the one shipped.
QString LotSoclesCompetences();
// The question asked before the import: with the shipped batch it says that
// its texts are fictitious and that its rows stay once assigned.
QString QuestionImportSocles();

struct TResultatImportSocles
{
    int Ajoutees = 0; // rows the batches inserted
    QString Message;  // French; empty when everything went through
};
// Runs the batch on the database, only over an empty referential or one
// holding exactly the first batch's 81 rows (each batch in its own
// transaction, its guards deciding what it inserts), then raises the
// competence counter above the highest identifier.
TResultatImportSocles ImporteSoclesCompetences(TDatabase *db, const QString &lot);

// The add, modify, attach, move and remove of the competences, their
// refusals and the modified flag are TAssistantCompetences's; modify and
// delete mark the wizard changed even when refused, and a cell's change
// keeps the subject's list in position order.
class TReferentielCompetences : public TAssistantCompetences<TTraitsCompetences>
{
public:
    // The year is not owned; its referential is read on first use.
    explicit TReferentielCompetences(TEcole *ecole);

    // Classes with present pupils and a grid code, in the year's order, each
    // with its grid subjects: those without parent whose subject is not of
    // type 1, and the sub-subjects of type 1. The lists read the year's
    // referential.
    QList<TClasseReferentiel> Classes() const;

    // Page 1. Empty when deleted, else the refusal: a grid subject or a
    // pupil's card uses it (stored or in a list loaded in this session).
    QString Supprime(TCompetence *competence, const QList<TClasseReferentiel> &classes);
    // The referential in its order, limited to a family when one is given.
    QList<TCompetence *> ParFamille(const QString &famille) const;
    // After an import: the referential read again, and the lists of the
    // classes' subjects with it.
    void Recharge(const QList<TClasseReferentiel> &classes);

    // Page 2. One choice per competence of `ordre` (the referential grid's
    // rows), of the family while a filter is given; sorted by text unless the
    // source shows labels alone.
    TChoixCompetences Choix(const QList<TCompetence *> &ordre, const QString &familleFiltre,
                            bool sansNumeros) const;
    // Each competence of the family, in `ordre`, added after the subject's
    // last one. A competence already there stops the loop: those added
    // before stay and the refusal is returned.
    QString AjouteFamille(TMatiereClasse *matiere, const QString &famille, const QList<TCompetence *> &ordre);
    // The competences of the same subject in the class node just above, when
    // the subject has none. True when something was copied.
    bool RecopiePrecedente(const QList<TClasseReferentiel> &classes, TMatiereClasse *matiere);

    // "Terminer": the referential and every loaded subject list in one
    // transaction, under the report cards' right; throws with nothing
    // written.
    void Enregistre(const QList<TClasseReferentiel> &classes);
};

inline const QString kTitreReferentiel = QStringLiteral("Attribution des Compétences");
inline const QString kQuestionImportSoclesOfficiels =
    QStringLiteral("Souhaitez-vous importer dans QUIO tous les socles de compétences du 1er degré ?");
// Asked when the workstation names no batch of its own.
inline const QString kQuestionImportSocles =
    kQuestionImportSoclesOfficiels +
    QStringLiteral("\n\nAttention : aucun lot officiel n'est configuré sur ce poste. Le lot livré avec QUIO est "
                   "fictif : ses 880 compétences portent des textes d'exemple. Une fois attribuées à des "
                   "matières, elles ne pourront plus être supprimées.\n\nContinuer avec le lot fictif ?");
inline const QString &kRefusReferentielUtilisee = kRefusCompetenceAttribuee;
inline const QString &kRefusReferentielNom = kRefusNomIdentique;
inline const QString &kReferentielChoisirFamille = kChoisirFamille;
inline const QString &kReferentielChoisirMatiere = kChoisirMatiere;
inline const QString kQuestionCompetenceInconnue = QStringLiteral(
    "Cette compétence n'est pas reprise dans la liste des compétences.\n\rVoulez-vous l'ajouter ?");
inline const QString kQuestionSortieReferentiel =
    QStringLiteral("Attention : L'annulation de l'opération entraîne la perte des informations "
                   "encodées.\r\nConfirmez-vous la "
                   "sortie du module ?");

#pragma once

// The school's competence referential as the assignment wizard edits it:
// the catalogue and the ordered competences of the grid subjects. Changes
// stay in the year's collections until Enregistre writes them in one
// transaction; the import of the first-degree base writes at once.

#include <QColor>
#include <QHash>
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

class TReferentielCompetences
{
public:
    // The year is not owned; its referential is read on first use.
    explicit TReferentielCompetences(TEcole *ecole);

    TEcole *const Ecole;
    bool Modifie = false;
    bool Termine = false;

    TCompetences *Competences() const;

    // Classes with present pupils and a grid code, in the year's order, each
    // with its grid subjects: those without parent whose subject is not of
    // type 1, and the sub-subjects of type 1. The lists read the year's
    // referential.
    QList<TClasseReferentiel> Classes() const;

    // Page 1. Refusals are thrown (ECompetenceError) before anything changes.
    TCompetence *Ajoute(const QString &numero, const QString &libelle, const QString &famille, bool titre,
                        const TCompetence *parent);
    // Empty when done, else the refusal shown.
    QString Modification(TCompetence *competence, const QString &numero, const QString &libelle,
                         const QString &famille, bool titre, const TCompetence *parent);
    // Empty when deleted, else the refusal: a grid subject or a pupil's card
    // uses it (stored or in a list loaded in this session).
    QString Supprime(TCompetence *competence, const QList<TClasseReferentiel> &classes);
    // The referential in its order, limited to a family when one is given.
    QList<TCompetence *> ParFamille(const QString &famille) const;
    bool ImportPossible() const;
    // After an import: the referential read again, and the lists of the
    // classes' subjects with it.
    void Recharge(const QList<TClasseReferentiel> &classes);

    // Page 2. One choice per competence of `ordre` (the referential grid's
    // rows), of the family while a filter is given; sorted by text unless the
    // source shows labels alone.
    TChoixCompetences Choix(const QList<TCompetence *> &ordre, const QString &familleFiltre,
                            bool sansNumeros) const;
    // Puts `nouvelle` at `position` (1-based) of the subject in place of
    // `ancienne` (null for an empty cell). Empty when done or when nothing
    // changes, else the list's refusal.
    QString Attache(TMatiereClasse *matiere, TCompetence *nouvelle, int position, TCompetence *ancienne);
    void Enleve(TMatiereClasse *matiere, TCompetence *competence);
    bool Monte(TMatiereClasse *matiere, TCompetence *competence);
    bool Descend(TMatiereClasse *matiere, TCompetence *competence);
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
    bool FermetureLibre() const { return Termine || !Modifie; }

private:
    void NoteParent(TCompetence *competence, const TCompetence *parent);
    // Headings not stored yet: their identifier is given at the save.
    QHash<TCompetence *, const TCompetence *> m_parentsNouveaux;
};

inline const QString kTitreReferentiel = QStringLiteral("Attribution des Compétences");
inline const QString kQuestionImportSocles =
    QStringLiteral("Souhaitez-vous importer dans QUIO tous les socles de compétences du 1er degré ?");
inline const QString kRefusReferentielUtilisee = QStringLiteral(
    "Cette compétence ne peut être supprimée car celle-ci est attribuée à une ou plusieurs grille.");
inline const QString kRefusReferentielNom =
    QStringLiteral("Une compétence avec un nom identique existe déjà dans le système");
inline const QString kReferentielChoisirFamille =
    QStringLiteral("Veuillez selectionner une famille de compétence.");
inline const QString kReferentielChoisirMatiere = QStringLiteral("Veuillez selectionner une matière.");
inline const QString kQuestionCompetenceInconnue = QStringLiteral(
    "Cette compétence n'est pas reprise dans la liste des compétences.\n\rVoulez-vous l'ajouter ?");
inline const QString kQuestionSortieReferentiel =
    QStringLiteral("Attention : L'annulation de l'opération entraîne la perte des informations "
                   "encodées.\r\nConfirmez-vous la "
                   "sortie du module ?");

#pragma once

// What the two competence wizards (the school's referential and the PIA
// catalogue) do alike: the catalogue's add, modify and delete, the ordered
// competences of the class subjects and the save in one transaction. Each
// wizard is a TAssistantCompetences over its own catalogue; where they differ
// on purpose, its traits say how.

#include <QColor>
#include <QHash>
#include <QList>
#include <QString>

class ECompetenceError;
class ECompetencePIAError;
class EMatiereClasseCompetenceExist;
class EMatiereClasseCompetencePIAExist;
class TCompetence;
class TCompetenceCommune;
class TCompetencePIA;
class TCompetences;
class TCompetencesPIA;
class TDatabase;
class TEcole;
class TMatiereClasse;
class TMatiereClasseCompetences;
class TMatiereClasseCompetencesPIA;
class TMatieresClasse;
class TSaveTransaction;

inline const QString kRefusCompetenceAttribuee = QStringLiteral(
    "Cette compétence ne peut être supprimée car celle-ci est attribuée à une ou plusieurs grille.");
inline const QString kRefusNomIdentique =
    QStringLiteral("Une compétence avec un nom identique existe déjà dans le système");
inline const QString kChoisirFamille = QStringLiteral("Veuillez selectionner une famille de compétence.");
inline const QString kChoisirMatiere = QStringLiteral("Veuillez selectionner une matière.");
inline const QString kRefusDejaAttribuee = QStringLiteral("Cette compétence est déjà attribuée");

// The subjects of a grid that carry competences: those without parent whose
// subject is not of type 1, and the sub-subjects of type 1.
QList<TMatiereClasse *> MatieresACompetences(TMatieresClasse *cours);
// A heading's background in a subject's list: grey without parent heading,
// light grey under one; invalid for an evaluable competence.
QColor CouleurRubriqueListe(const TCompetenceCommune *competence);

// The text of a batch: the file the workstation setting `reglage` names,
// else the resource.
QString LitLotCompetences(const QString &reglage, const QString &ressource);
// True when the workstation setting names no batch, so that the shipped one,
// whose texts are fictitious, would be run.
bool LotCompetencesFictif(const QString &reglage);
int CompteLignesTable(TDatabase &db, const QString &table);

// Where the two wizards differ on purpose.
struct TReglesAssistant
{
    // The subject's list is sorted by position after a cell's change, as it
    // is read.
    bool TrieApresAttache = false;
    // Modification marks the wizard changed even when refused.
    bool ModifieAvantControle = false;
    // The competences under a deleted heading lose their parent.
    bool EnfantsDetaches = false;
    // A family is added up to the first competence already there; otherwise
    // one already there refuses the whole family.
    bool FamilleJusquAuDoublon = false;
};

// A catalogue, its competences, a subject's list of them and the refusals of
// both.
template <class TComp, class TCat, class TListe, class ERefusCat, class ERefusListe, TReglesAssistant R>
struct TTraitsAssistant
{
    using Competence = TComp;
    using Catalogue = TCat;
    using Liste = TListe;
    using RefusCatalogue = ERefusCat;
    using RefusListe = ERefusListe;
    static constexpr TReglesAssistant Regles = R;
    static Catalogue *CatalogueDe(TEcole *ecole);
    static Liste *ListeDe(TMatiereClasse *matiere);
    static bool ListeAbsente(const TMatiereClasse *matiere);
};

// The school's referential.
using TTraitsCompetences = TTraitsAssistant<TCompetence, TCompetences, TMatiereClasseCompetences,
                                            ECompetenceError, EMatiereClasseCompetenceExist,
                                            TReglesAssistant{.TrieApresAttache = true,
                                                             .ModifieAvantControle = true,
                                                             .EnfantsDetaches = true,
                                                             .FamilleJusquAuDoublon = true}>;
// The PIA catalogue.
using TTraitsCompetencesPIA =
    TTraitsAssistant<TCompetencePIA, TCompetencesPIA, TMatiereClasseCompetencesPIA, ECompetencePIAError,
                     EMatiereClasseCompetencePIAExist, TReglesAssistant{}>;

// Every subject of the class nodes (each node has a `Matieres` list).
template <class TNoeud> QList<TMatiereClasse *> MatieresDesNoeuds(const QList<TNoeud> &classes)
{
    QList<TMatiereClasse *> matieres;
    for (const TNoeud &c : classes)
        matieres << c.Matieres;
    return matieres;
}

// The subjects of the node just above the one holding `matiere`; none when
// it is in the first node or in none.
template <class TNoeud>
QList<TMatiereClasse *> MatieresNoeudPrecedent(const QList<TNoeud> &classes, TMatiereClasse *matiere)
{
    for (int i = 1; i < classes.size(); ++i)
        if (classes[i].Matieres.contains(matiere))
            return classes[i - 1].Matieres;
    return {};
}

template <class TTraits> class TAssistantCompetences
{
public:
    using TComp = typename TTraits::Competence;
    using TCatalogue = typename TTraits::Catalogue;

    // The year is not owned; its catalogue is read on first use.
    explicit TAssistantCompetences(TEcole *ecole) : Ecole(ecole) {}
    virtual ~TAssistantCompetences() = default;

    TEcole *const Ecole;
    bool Modifie = false;
    bool Termine = false;

    TCatalogue *Competences() const;

    // Page 1. Refusals are thrown (the catalogue's exception) before anything
    // changes.
    TComp *Ajoute(const QString &numero, const QString &libelle, const QString &famille, bool titre,
                  const TComp *parent);
    // Empty when done, else the refusal shown; the competence is put back as
    // it was. A competence is never its own heading.
    QString Modification(TComp *competence, const QString &numero, const QString &libelle,
                         const QString &famille, bool titre, const TComp *parent);
    bool ImportPossible() const;

    // Page 2. Puts `nouvelle` at `position` (1-based) of the subject in place
    // of `ancienne` (null for an empty cell). Empty when done or when nothing
    // changes, else the list's refusal.
    QString Attache(TMatiereClasse *matiere, TComp *nouvelle, int position, TComp *ancienne);
    void Enleve(TMatiereClasse *matiere, TComp *competence);
    // False when the competence is already first (last) or not there.
    bool Monte(TMatiereClasse *matiere, TComp *competence);
    bool Descend(TMatiereClasse *matiere, TComp *competence);

    // Whether the window may close without asking.
    bool FermetureLibre() const { return Termine || !Modifie; }

protected:
    void NoteParent(TComp *competence, const TComp *parent);
    // Whether a subject list loaded in this session holds it, stored or not.
    bool AttacheeEnSession(const QList<TMatiereClasse *> &matieres, const TComp *competence) const;
    // Out of the catalogue, after the refusals were checked: competences
    // waiting for it as their new heading lose it, one never saved is freed.
    void Retire(TComp *competence);
    // The family's `competences` after the subject's last position.
    QString AjouteCompetences(TMatiereClasse *matiere, const QString &famille,
                              const QList<TComp *> &competences);
    // The competences of the first other subject of the same subject among
    // `precedentes`, when the subject has none. True when something was
    // copied.
    bool RecopieDe(const QList<TMatiereClasse *> &precedentes, TMatiereClasse *matiere);
    // The catalogue, the parents of headings created in the session and the
    // loaded lists of `matieres` in one transaction, under the report cards'
    // right; throws with nothing written.
    void EnregistreTout(const QList<TMatiereClasse *> &matieres);
    // What a wizard saves besides, inside the same transaction.
    virtual void SuitAussi(TSaveTransaction &) {}
    virtual void EnregistreAussi() {}

    // Competences under a heading not stored yet: its identifier is given at
    // the save.
    QHash<TComp *, const TComp *> m_parentsNouveaux;
};

extern template class TAssistantCompetences<TTraitsCompetences>;
extern template class TAssistantCompetences<TTraitsCompetencesPIA>;

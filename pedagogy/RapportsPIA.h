#pragma once

// The five PIA reports of one or more pupils as data trees (what the report
// engine prints), and the copy of last year's third-period PIA into this
// year's first period.

#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <unordered_map>

class TBulletinEleve;
class TBulletinEleveMatiere;
class TBulletinElevePeriode;
class TEcole;
class TEleve;

namespace RapportsPIA {

// The print offer, in the order the print wizard returns its index.
enum TRapportPIA {
    rpEngagements = 0,
    rpRecapitulatifComplet = 1,
    rpRecapitulatifAcquis = 2,
    rpPeriodiqueNonAcquis = 3,
    rpPeriodiqueATravailler = 4,
};
const QStringList &NomsRapports();

// A node of a report's tree: its name=value list and its children.
struct TNoeudRapport
{
    QList<QPair<QString, QString>> Valeurs;
    QList<TNoeudRapport> Enfants;
    QString Valeur(const QString &nom) const;
    void Pose(const QString &nom, const QString &valeur) { Valeurs.append({nom, valeur}); }
};

// Calls `traite` for each pupil in order; with several pupils `progression`
// is told (index, last index, display name) before each one. With
// `lireCartes`, several pupils' cards are read together beforehand.
void PourChaqueEleve(const QList<TEleve *> &eleves,
                     const std::function<void(int, int, const QString &)> &progression,
                     const std::function<void(TEleve *)> &traite, bool lireCartes = true);

// The pupil's cached cards, evaluations and commitments go, except the
// window's own pupil's.
void LibereEleve(TEleve *eleve, const TEleve *eleveAffiche);

// Report 0 for one pupil: subject > period > competence nodes for every code
// "NA" of periods 1..periodes; empty when the pupil has none.
QList<TNoeudRapport> BuildCommitmentReport(TEleve *eleve, TEcole *ecole, int periodes);
QString TitreRapportEngagements(bool nouvelleMiseEnPage);

// Reports 1 (`complet`) and 2 for one pupil: the pupil node with its subject
// and competence nodes by latest code; no node when nothing remains.
QList<TNoeudRapport> ArbreRecapitulatif(TEleve *eleve, TEcole *ecole, bool complet);

// Reports 3 and 4: one column per subject line, one row per distinct
// competence; cells " ", "N" (grey: not one of that subject's competences),
// "NA" (report 3) or "X" (report 4) for a code "NA" of `periode`.
struct TGrillePeriodique
{
    QStringList Colonnes;    // subject labels, after the competence column
    QStringList Competences; // row titles
    QList<QStringList> Cellules;
    static constexpr int kLargeurReference = 340;
    static constexpr int kLargeurColonne = 23;
};
// The codes "NA" of one period of a year, read in one select for the grids
// of many pupils (one select a pupil otherwise): the grids mark no other.
class TCodesPeriodePIA
{
public:
    TCodesPeriodePIA(int annee, int periode);
    int Periode() const { return m_periode; }
    // The pupil's code of that subject and competence is "NA".
    bool NonAcquis(int eleveId, int matiereId, int competenceId) const;

private:
    // One set of (pupil, subject, competence): a set per pupil and subject
    // cost more to build and free than the select.
    struct TCle
    {
        int eleve, matiere, competence;
        friend bool operator==(const TCle &a, const TCle &b)
        {
            return a.eleve == b.eleve && a.matiere == b.matiere && a.competence == b.competence;
        }
        friend size_t qHash(const TCle &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.eleve, k.matiere, k.competence);
        }
    };
    int m_periode;
    QSet<TCle> m_nonAcquis;
};
// The columns of many pupils' grids, read together: the lines of the first
// period of each pupil's card, with nothing but their subject. The grid
// shows nothing else of the card, whose reading (every period row, every
// column of the lines) cost more than the grids. A pupil whose card is
// already in memory, or who has no card of his grid's definition, is not
// read here: his grid takes his card as before.
class TColonnesGrillesPIA
{
public:
    explicit TColonnesGrillesPIA(const QList<TEleve *> &eleves);
    ~TColonnesGrillesPIA();
    TColonnesGrillesPIA(const TColonnesGrillesPIA &) = delete;
    TColonnesGrillesPIA &operator=(const TColonnesGrillesPIA &) = delete;
    // The pupil's lines in the card's order; null when he was not read.
    const QList<TBulletinEleveMatiere *> *Lignes(const TEleve *eleve) const;

private:
    struct TCarteLue;
    std::unordered_map<const TEleve *, std::unique_ptr<TCarteLue>> m_cartes;
};
// With `codes` (of `periode`), the codes are taken there; with `colonnes`,
// the pupil's subjects, when it read them.
TGrillePeriodique FillPeriodicGrid(TEleve *eleve, TEcole *ecole, int periode, bool aTravailler,
                                   const TCodesPeriodePIA *codes = nullptr,
                                   const TColonnesGrillesPIA *colonnes = nullptr);
QString NomRapportPeriodique(bool aTravailler);

// The copy from the previous year.
// Shown when the school's FASE is one of Deploiement/FaseRecopiePIA (";").
bool RecopieActivee(const QString &fase);
QString LibelleBoutonRecopie(int annee);
const QString &QuestionRecopie();
const QString &AvertissementRecopie();
QString MessageRecopie(int copiees);
// Any PIA competence attached to a class subject of the year.
bool HasCompetencesPIAAssigned(int annee);

// Shown after a copy that wrote codes while no class subject of the year has
// a PIA competence (the window would stay empty).
bool AvertirRecopie(int copiees, int annee);
// The previous school year, marked as past, with the same filters.
std::unique_ptr<TEcole> EcolePrecedente(const TEcole &courante);

// Copies, for every present 2nd-year pupil of `courante` found in
// `precedente`, the non-empty period-3 codes of last year into period 1 (and
// their commitments), all in one transaction; the number of codes copied.
// A failure writes nothing and raises.
int RecopiePIA(TEcole &courante, TEcole &precedente);

} // namespace RapportsPIA

/*
 * Gathers pupils' PIA results into report trees and subject-by-competence grids, and copies last
 * year's third-period results into this year's first period. The reports start from the subject
 * lines of the card's first period, once the school's catalogue is bound to them, and look up
 * results by subject and competence. For runs over many pupils, cards are loaded in batches, while
 * TColonnesGrillesPIA and TCodesPeriodePIA read ahead what FillPeriodicGrid would otherwise fetch
 * pupil by pupil. The copy runs in one transaction and releases the pupils of both years only
 * after it has ended.
 */
#include "pedagogy/RapportsPIA.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_CompetencesEngagements.h"
#include "model/evaluation/MatieresClasseCompetences.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/PIA.h"
#include "platform/TQuery.h"
#include "reportcard/PanneauPIA.h"

#include <QMap>
#include <QSettings>

#include <algorithm>
#include <set>

namespace RapportsPIA {

namespace {

// Serves both as the stored code looked for and as the mark shown in the grid of competences not
// acquired.
const QString kNA = QStringLiteral("NA");

// The PIA catalogue attached to the card's class subjects.
void LieCataloguesPIA(TBulletinEleve *bulletin, TEcole *ecole)
{
    PanneauPIA::LieCompetences(bulletin, ecole);
    TMatieresClasse *liste = bulletin->MatieresClasse;
    // A list already bound to this school's catalogue is left alone, so pupils who share a list do
    // not cause repeated releases. Otherwise the release comes first and both catalogues change
    // together, so that the list does not mix two schools' competences.
    if (liste && liste->CompetencesPIA != ecole->GetCompetencesPIA()) {
        liste->ReleaseCompetences();
        liste->Competences = ecole->GetCompetences();
        liste->CompetencesPIA = ecole->GetCompetencesPIA();
    }
}

// The card with the PIA catalogue attached to its class subjects; null when
// the card has no period.
TBulletinEleveMatieres *LignesRapportPIA(TEleve *eleve, TEcole *ecole)
{
    TBulletinEleve *bulletin = eleve->GetBulletin();
    if (!bulletin)
        return nullptr;
    // Bound before the lines are handed out, because callers go on to read each line's competences
    // directly.
    LieCataloguesPIA(bulletin, ecole);
    TBulletinElevePeriodes *periodes = bulletin->GetPeriodes();
    return periodes->Count() > 0 ? periodes->GetItem(0)->GetMatieres() : nullptr;
}

// The competences of a line in POS order (unresolved ones left out).
QList<TCompetencePIA *> CompetencesLignePIA(TBulletinEleveMatiere *ligne)
{
    QList<TCompetencePIA *> liste;
    TMatiereClasseCompetencesPIA *competences = ligne->GetCompetencesPIA();
    // A line without a list and a line with an empty list look the same to the callers.
    if (!competences)
        return liste;
    for (int i = 0; i < competences->Count(); ++i)
        if (TCompetencePIA *c = competences->GetItem(i)->Competence)
            liste << c;
    return liste;
}

QString PeriodeRapportPIA(int k)
{
    return QStringLiteral("Période ") + QString::number(k);
}

// Whether the line's class subject, or its parent's, lists the competence.
bool HasCompetencePIA(TBulletinEleveMatiere *ligne, const TCompetencePIA *competence)
{
    if (TMatiereClasseCompetencesPIA *l = ligne->GetCompetencesPIA(); l && l->Contains(competence))
        return true;
    // A competence attached to the parent subject counts for the child too: its grid cell is then
    // blank or marked instead of "N".
    TMatiereClasse *mc = ligne->GetMatiereClasse();
    return mc && mc->Parent && mc->Parent->GetCompetencesPIA()->Contains(competence);
}

} // namespace

const QStringList &NomsRapports()
{
    static const QStringList noms{
        QStringLiteral("Récapitulatif annuel des engagements de l'élève"),
        QStringLiteral("Récapitulatif annuel complet des compétences"),
        QStringLiteral("Récapitulatif annuel des compétences acquises et non acquises"),
        QStringLiteral("Récapitulatif périodique des compétences non acquises"),
        QStringLiteral("Récapitulatif périodique des compétences à travailler"),
    };
    return noms;
}

QString TNoeudRapport::Valeur(const QString &nom) const
{
    // The first pair of that name wins. An absent name reads like an empty value, which lets the
    // builders leave out values such as "Titulaire" or "EnCours".
    for (const auto &v : Valeurs)
        if (v.first == nom)
            return v.second;
    return {};
}

void PourChaqueEleve(const QList<TEleve *> &eleves,
                     const std::function<void(int, int, const QString &)> &progression,
                     const std::function<void(TEleve *)> &traite, bool lireCartes)
{
    // Index of the last pupil: 0 for a single one, which turns off both the batch read and the
    // progress call, and -1 for an empty list, so that the loop does not run.
    const int dernier = int(eleves.size()) - 1;
    // The reports read the subjects of the cards' first period: the cards of
    // 256 pupils are read together, with that period's lines only.
    constexpr int kLotPIA = 256;
    for (int i = 0; i <= dernier; ++i) {
        // With 600 pupils the reads happen at 0, 256 and 512, the last one covering the 88 that
        // remain. Each batch is read just before its first pupil is treated, so a callback that
        // releases its pupils keeps memory down to about one batch.
        if (lireCartes && dernier > 0 && i % kLotPIA == 0)
            PrechargeBulletins(eleves.mid(i, kLotPIA), 1);
        // Called before the pupil is treated, with a position counted from 0 up to `dernier`, not
        // up to the number of pupils.
        if (dernier > 0 && progression)
            progression(i, dernier, eleves[i]->GetNomPrenom());
        traite(eleves[i]);
    }
}

void LibereEleve(TEleve *eleve, const TEleve *eleveAffiche)
{
    // The displayed pupil keeps his data because the window still uses it. The comparison is by
    // address, so a null `eleveAffiche` spares nobody.
    if (!eleve || eleve == eleveAffiche)
        return;
    // Pointers to the pupil's lines or evaluations obtained earlier must not be used after this.
    eleve->ReleaseBulletins();
    eleve->Cache.Release(TCacheEleve::PIA);
}

QString TitreRapportEngagements(bool nouvelleMiseEnPage)
{
    return nouvelleMiseEnPage
               ? QStringLiteral("Récapitulatif des engagements pour les compétences à travailler")
               : QStringLiteral("Récapitulatif des engagements pour les compétences non acquises");
}

// The tree has three levels: subject, period, competence. Only evaluations coded "NA" make a
// competence node, and periods or subjects left without one are dropped, so a pupil with none
// gives an empty list.
QList<TNoeudRapport> BuildCommitmentReport(TEleve *eleve, TEcole *ecole, int periodes)
{
    QList<TNoeudRapport> arbre;
    TBulletinEleveMatieres *lignes = LignesRapportPIA(eleve, ecole);
    if (!lignes)
        return arbre;
    TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
    TEngagementsEleve *engagements = eleve->GetEngagements();
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        const QList<TCompetencePIA *> competences = CompetencesLignePIA(ligne);
        TNoeudRapport matiere;
        matiere.Pose(QStringLiteral("NomMatiere"), ligne->GetLibelleMatiere());
        // Periods are numbered from 1 and `periodes` is included: 3 looks at periods 1, 2 and 3.
        for (int k = 1; k <= periodes; ++k) {
            TNoeudRapport periode;
            periode.Pose(QStringLiteral("NomPeriode"), PeriodeRapportPIA(k));
            for (TCompetencePIA *c : competences) {
                TEvaluationCompetencePIA *evaluation = evaluations->Find(k, PIA::MatiereId(ligne), c);
                if (!evaluation || evaluation->EVALUATION != kNA)
                    continue;
                TNoeudRapport noeud;
                noeud.Pose(QStringLiteral("NomCompetence"), c->Libelle);
                // The commitment hangs on the evaluation row, hence on one period: the same
                // competence can carry different commitments in periods 1 and 2.
                TEngagementEleve *e = engagements->FindByEvaluation(evaluation);
                if (!e) {
                    noeud.Pose(QStringLiteral("Engagement"), QString());
                    noeud.Pose(QStringLiteral("PhraseCompl"),
                               QStringLiteral("aucun engagement n'a été defini."));
                } else {
                    QStringList textes;
                    // Blank texts are left out of the join, so a single commitment gives one line
                    // without a stray line break.
                    for (const QString &t : {e->ENGAGEMENT1, e->ENGAGEMENT2})
                        if (!t.trimmed().isEmpty())
                            textes << t.trimmed();
                    noeud.Pose(QStringLiteral("Engagement"), textes.join(QLatin1Char('\n')));
                    const bool deux = !e->ENGAGEMENT1.isEmpty() && !e->ENGAGEMENT2.isEmpty();
                    noeud.Pose(QStringLiteral("PhraseCompl"),
                               eleve->PRENOM + (deux ? QStringLiteral(" a pris les engagements suivants:")
                                                     : QStringLiteral(" a pris l'engagement suivant:")));
                }
                periode.Enfants << noeud;
            }
            // Children are collected first and the parent attached only if it has some, as a node
            // is copied into its parent and later additions would not reach that copy.
            if (!periode.Enfants.isEmpty())
                matiere.Enfants << periode;
        }
        if (!matiere.Enfants.isEmpty())
            arbre << matiere;
    }
    return arbre;
}

// Returns either nothing or a single pupil node holding the subjects. `complet` decides both
// whether rows coded "CA" are kept and whether rows have an "EnCours" value at all.
QList<TNoeudRapport> ArbreRecapitulatif(TEleve *eleve, TEcole *ecole, bool complet)
{
    QList<TNoeudRapport> arbre;
    TBulletinEleveMatieres *lignes = LignesRapportPIA(eleve, ecole);
    if (!lignes)
        return arbre;
    TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
    TNoeudRapport noeudEleve;
    noeudEleve.Pose(QStringLiteral("NomEleve"), eleve->GetNomPrenom());
    noeudEleve.Pose(QStringLiteral("Classe"), eleve->Classe ? eleve->Classe->GetLibelle() : QString());
    noeudEleve.Pose(QStringLiteral("DateNaissance"), FormatDateLong(eleve->NAISSANCE_DATE));
    noeudEleve.Pose(QStringLiteral("Age"), QString::number(eleve->GetAge()));
    if (TProfesseur *titulaire = eleve->GetTitulaire())
        noeudEleve.Pose(QStringLiteral("Titulaire"), titulaire->GetDisplayName());
    for (int i = 0; i < lignes->Count(); ++i) {
        TBulletinEleveMatiere *ligne = lignes->GetItem(i);
        TNoeudRapport matiere;
        matiere.Pose(QStringLiteral("NomMatiere"), ligne->GetLibelleMatiere());
        for (TCompetencePIA *c : CompetencesLignePIA(ligne)) {
            // Headings only group competences and have no result of their own to report.
            if (c->Titre)
                continue;
            const QString code = evaluations->GetDerniereEvaluation(PIA::MatiereId(ligne), c);
            // One of the three texts receives the code, which places it in its column: "CA" in the
            // complete report fills only enCours. In the short report the same code falls through
            // to the continue and the row is dropped.
            QString acquis, enCours, nonAcquis;
            if (code == QLatin1String("A"))
                acquis = code;
            else if (code == kNA)
                nonAcquis = code;
            else if (complet && code == QLatin1String("CA"))
                enCours = code;
            else
                continue;
            TNoeudRapport noeud;
            noeud.Pose(QStringLiteral("Competence"), c->Libelle);
            noeud.Pose(QStringLiteral("Acquis"), acquis);
            if (complet)
                noeud.Pose(QStringLiteral("EnCours"), enCours);
            noeud.Pose(QStringLiteral("NonAcquis"), nonAcquis);
            matiere.Enfants << noeud;
        }
        if (!matiere.Enfants.isEmpty())
            noeudEleve.Enfants << matiere;
    }
    // A pupil without a single reported competence gives no page header either.
    if (!noeudEleve.Enfants.isEmpty())
        arbre << noeudEleve;
    return arbre;
}

QString NomRapportPeriodique(bool aTravailler)
{
    return aTravailler ? QStringLiteral("Compétences à travailler")
                       : QStringLiteral("Compétences non acquises");
}

// Reads the "NA" codes of all pupils for one year and period in one query, so that NonAcquis can
// answer from memory for each grid cell.
TCodesPeriodePIA::TCodesPeriodePIA(int annee, int periode) : m_periode(periode)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    // Compared as the grid compares, case and spaces included.
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID, MATIERE_ID, COMPETENCE_ID FROM EVALUATION_COMPETENCE_PIA "
                               "WHERE ANNEE_SCOLAIRE = :iAnnee AND PERIODE_NUM = :iPeriode AND "
                               "EVALUATION = :sCode"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iPeriode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("sCode")).SetAsString(kNA);
    q.Open();
    // Room is made once for the whole result, which avoids rehashing while the set fills.
    m_nonAcquis.reserve(q.RecordCount());
    // The references are taken once and give the current record's values at each step. Their
    // indexes follow the order of the SELECT list.
    const TField &eleve = q.Fields(0), &matiere = q.Fields(1), &competence = q.Fields(2);
    for (; !q.Eof(); q.Next())
        m_nonAcquis.insert({eleve.AsInteger(), matiere.AsInteger(), competence.AsInteger()});
}

bool TCodesPeriodePIA::NonAcquis(int eleveId, int matiereId, int competenceId) const
{
    // False covers both another code and no evaluation row at all; the periodic grid shows the two
    // alike.
    return m_nonAcquis.contains({eleveId, matiereId, competenceId});
}

namespace {
// Used both for the number of places in the IN list and for the size of a batch: a batch must
// never exceed the places.
constexpr int kElevesParLecturePIA = 256;
} // namespace

struct TColonnesGrillesPIA::TCarteLue
{
    // Members are initialised in the order they are declared, so `carte` has to stay declared
    // before `periode`, which takes its address.
    explicit TCarteLue(TEleve *eleve) : carte(eleve), periode(&carte) {}
    // The lines point to `periode`; this body runs before the members are destroyed, so they go
    // first.
    ~TCarteLue() { qDeleteAll(lignes); }
    // A copy would delete the same lines twice, and its period would still point to the other
    // object's card.
    TCarteLue(const TCarteLue &) = delete;
    TCarteLue &operator=(const TCarteLue &) = delete;
    // The card and its first period hold no more than the lines need to name
    // their subject for the pupil.
    TBulletinEleve carte;
    TBulletinElevePeriode periode;
    QList<TBulletinEleveMatiere *> lignes; // owned
};

TColonnesGrillesPIA::TColonnesGrillesPIA(const QList<TEleve *> &eleves)
{
    // Each pupil's definition and class subjects, as his own card's read
    // takes them.
    struct TAttendu
    {
        TEleve *eleve;
        TClasseBulletin *definition;
        TMatieresClasse *matieres;
    };
    // Grouped by school year because the query binds one year for a whole batch.
    QMap<int, QList<TAttendu>> parAnnee;
    QSet<const TEleve *> vus;
    for (TEleve *e : eleves) {
        // A card in memory (slot 0, the current one) is the one the grid
        // shows, the window's pupil's.
        if (!e || vus.contains(e) || !e->Cache.Slot(TCacheEleve::Bulletins).IsEmpty())
            continue;
        vus.insert(e);
        TGrille *grille = e->GetGrille();
        TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
        // Without a definition there is nothing to match the cards against. A pupil skipped here
        // or by the test above gets no entry, so Lignes returns null and FillPeriodicGrid goes
        // back to his own card.
        if (!definition || definition->Id == -1)
            continue;
        parAnnee[e->AnneeScolaire].append({e, definition, grille->GetMatieresClasse()});
    }
    // The lines of each card's first period (its lowest period number); a
    // card without any gives one row without a subject.
    static const TListeEntiersSql places(QStringLiteral("e"), kElevesParLecturePIA);
    // The order by card identifier is relied on below: the first matching row settles a pupil's
    // card, and the rows of one card follow each other. The outer joins keep a card without
    // periods or lines, which then gives an empty list instead of no entry.
    const QString texte =
        QStringLiteral(
            "SELECT B.BULLETINID, B.ELEVEID, B.BULLETINCLASSEID, P.PERIODE_NUM, M.MATIEREID FROM "
            "BULLETIN_ELEVE B LEFT JOIN BULLETIN_ELEVE_PERIODE P ON P.BULLETINID = B.BULLETINID AND "
            "P.PERIODE_NUM = (SELECT MIN(Q.PERIODE_NUM) FROM BULLETIN_ELEVE_PERIODE Q WHERE "
            "Q.BULLETINID = B.BULLETINID) LEFT JOIN BULLETIN_ELEVE_MATIERE M ON M.BULLETINID = "
            "P.BULLETINID AND M.PERIODE_NUM = P.PERIODE_NUM WHERE B.ANNEESCOLAIRE = :iAnnee AND "
            "B.ELEVEID IN (") +
        places.Places() + QStringLiteral(") ORDER BY B.BULLETINID, M.MATIEREID");
    for (auto groupe = parAnnee.cbegin(); groupe != parAnnee.cend(); ++groupe) {
        const int annee = groupe.key();
        for (qsizetype debut = 0; debut < groupe->size(); debut += kElevesParLecturePIA) {
            // 300 pupils of one year make a batch of 256 and one of 44.
            const QList<TAttendu> lot = groupe->mid(debut, kElevesParLecturePIA);
            TQueryInternal q;
            q.SetRequestLive(false);
            q.SQL().Add(texte);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
            places.Lie(q, lot.size(), [&lot](int i) { return lot[i].eleve->ELEVE_ID; });
            q.Open();
            // Holds addresses of elements of `lot`, which must stay unchanged until the rows are
            // read.
            QHash<int, const TAttendu *> parId;
            for (const TAttendu &a : lot)
                parId.insert(a.eleve->ELEVE_ID, &a);
            // The pupil's first card of his definition by identifier, as his
            // own read keeps it.
            QHash<int, TCarteLue *> choisies;
            const TField &carte = q.Fields(0), &eleve = q.Fields(1), &definition = q.Fields(2),
                         &numero = q.Fields(3), &matiere = q.Fields(4);
            for (; !q.Eof(); q.Next()) {
                const auto a = parId.constFind(eleve.AsInteger());
                // A card made under another definition than that of the pupil's current grid is
                // ignored.
                if (a == parId.cend() || (*a)->definition->Id != definition.AsInteger())
                    continue;
                // A reference to the hash slot, created null on first access, so that assigning
                // `lue` below also records the choice. Nothing else is inserted into `choisies`
                // while it is in use.
                TCarteLue *&lue = choisies[(*a)->eleve->ELEVE_ID];
                if (!lue) {
                    auto nouvelle = std::make_unique<TCarteLue>((*a)->eleve);
                    nouvelle->carte.Id = carte.AsInteger();
                    nouvelle->carte.AnneeScolaire = annee;
                    nouvelle->carte.ClasseBulletin = (*a)->definition;
                    nouvelle->carte.MatieresClasse = (*a)->matieres;
                    // The raw pointer is taken before ownership moves to m_cartes. The object
                    // itself stays at the same address, which the lines' Periode pointers need.
                    lue = nouvelle.get();
                    m_cartes[(*a)->eleve] = std::move(nouvelle);
                } else if (lue->carte.Id != carte.AsInteger()) {
                    // With cards 12 and 15 under the same definition, card 12 was chosen by the
                    // earlier rows and those of card 15 are skipped.
                    continue;
                }
                if (!numero.IsNull()) {
                    lue->periode.PERIODE_NUM = numero.AsInteger();
                    lue->periode.Id = lue->periode.PERIODE_NUM;
                }
                // The card has no subject line; its entry remains, with an empty list.
                if (matiere.IsNull())
                    continue;
                auto ligne = std::make_unique<TBulletinEleveMatiere>();
                ligne->Periode = &lue->periode;
                ligne->MATIEREID = matiere.AsInteger();
                ligne->Id = ligne->MATIEREID;
                // A line of a class subject that is not the card's is left
                // out, as the card leaves it.
                ligne->MatiereClasse = (*a)->matieres ? (*a)->matieres->FindById(ligne->MATIEREID) : nullptr;
                // Ownership passes to the card only for a line that is kept; otherwise the
                // unique_ptr deletes it at the end of the turn.
                if (ligne->MatiereClasse)
                    lue->lignes << ligne.release();
            }
            // The rows arrived by subject identifier; they are put in the order of the class
            // subjects once each card has all its lines.
            for (TCarteLue *lue : std::as_const(choisies))
                TBulletinEleveMatieres::Ordonne(lue->lignes, lue->carte.MatieresClasse);
        }
    }
}

// Defined here because destroying the owned cards needs the full definition of TCarteLue.
TColonnesGrillesPIA::~TColonnesGrillesPIA() = default;

const QList<TBulletinEleveMatiere *> *TColonnesGrillesPIA::Lignes(const TEleve *eleve) const
{
    // Null means the pupil was not read ahead, an empty list that his card has no usable line. The
    // list belongs to this object and must not be used after it.
    const auto it = m_cartes.find(eleve);
    return it == m_cartes.end() ? nullptr : &it->second->lignes;
}

// Rows are competences and columns are subjects. Both read-ahead arguments are optional: without
// them the columns come from the pupil's card and the codes from his evaluations.
TGrillePeriodique FillPeriodicGrid(TEleve *eleve, TEcole *ecole, int periode, bool aTravailler,
                                   const TCodesPeriodePIA *codes, const TColonnesGrillesPIA *colonnesLues)
{
    // Codes read for another period would mark the wrong cells, so they are dropped in favour of
    // the pupil's own evaluations.
    if (codes && codes->Periode() != periode)
        codes = nullptr;
    TGrillePeriodique grille;
    QList<TBulletinEleveMatiere *> colonnes;
    if (const QList<TBulletinEleveMatiere *> *lues = colonnesLues ? colonnesLues->Lignes(eleve) : nullptr) {
        colonnes = *lues;
        // The lines read ahead for one pupil share one card, so binding through the first serves
        // them all; with no line there is nothing to bind.
        if (!colonnes.isEmpty())
            LieCataloguesPIA(colonnes.constFirst()->GetBulletin(), ecole);
    } else if (TBulletinEleveMatieres *carte = LignesRapportPIA(eleve, ecole)) {
        colonnes.reserve(carte->Count());
        for (int i = 0; i < carte->Count(); ++i)
            colonnes << carte->GetItem(i);
    } else {
        return grille;
    }
    QList<int> matieres; // each column's subject, under which its codes are filed
    QList<TCompetencePIA *> competences;
    matieres.reserve(colonnes.size());
    grille.Colonnes.reserve(colonnes.size());
    for (TBulletinEleveMatiere *ligne : colonnes) {
        matieres << PIA::MatiereId(ligne);
        grille.Colonnes << ligne->GetLibelleMatiere();
        // Rows are the union of the columns' competences in the order first met: subjects listing
        // c1, c2 and c2, c3 give the rows c1, c2, c3.
        for (TCompetencePIA *c : CompetencesLignePIA(ligne))
            if (!competences.contains(c))
                competences << c;
    }
    // Stays null when the codes were read ahead, which spares loading the pupil's evaluations. The
    // lambda below must therefore test `codes` before touching it.
    TEvaluationsCompetencesPIA *evaluations = codes ? nullptr : eleve->GetEvaluationsCompetencesPIA();
    auto nonAcquis = [&](int matiereId, TCompetencePIA *c) {
        return codes ? codes->NonAcquis(eleve->ELEVE_ID, matiereId, c->Id)
                     : evaluations->GetEvaluation(periode, matiereId, c) == kNA;
    };
    // Static, so that the many cells share the same implicitly shared strings instead of
    // allocating their own.
    static const QString kHorsMatiere = QStringLiteral("N");
    static const QString kVide = QStringLiteral(" ");
    // Both reports mark the same cells; only the text of the mark differs.
    const QString marque = aTravailler ? QStringLiteral("X") : kNA;
    grille.Competences.reserve(competences.size());
    grille.Cellules.reserve(competences.size());
    for (TCompetencePIA *c : std::as_const(competences)) {
        grille.Competences << c->Libelle;
        QStringList cellules;
        cellules.reserve(colonnes.size());
        for (qsizetype k = 0; k < colonnes.size(); ++k) {
            // Tested before the code, so a result filed under a subject that does not list the
            // competence still shows "N". The index k is common to `colonnes` and `matieres`,
            // which were filled in step.
            if (!HasCompetencePIA(colonnes[k], c))
                cellules << kHorsMatiere;
            else if (nonAcquis(matieres[k], c))
                cellules << marque;
            else
                cellules << kVide;
        }
        grille.Cellules << std::move(cellules);
    }
    return grille;
}

// ------------------------------------------------------------ yearly copy

bool RecopieActivee(const QString &fase)
{
    const QString ecole = fase.trimmed();
    // A blank code is refused at once, before the settings are read.
    if (ecole.isEmpty())
        return false;
    // The setting is a list separated by semicolons, with spaces around each entry ignored: "12;
    // 34" enables 12 and 34. A missing setting gives an empty list, and the copy stays off.
    const QStringList ecoles = QSettings()
                                   .value(QStringLiteral("Deploiement/FaseRecopiePIA"))
                                   .toString()
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    return std::any_of(ecoles.begin(), ecoles.end(), [&](const QString &e) { return e.trimmed() == ecole; });
}

QString LibelleBoutonRecopie(int annee)
{
    // For 2025 the label reads "Recopier le PIA 2024-2025".
    return QStringLiteral("Recopier le PIA") + QLatin1Char(' ') + QString::number(annee - 1) +
           QLatin1Char('-') + QString::number(annee);
}

const QString &QuestionRecopie()
{
    static const QString texte = QStringLiteral(
        "Cette action recopiera le PIA de 3e période des élèves de 1re année de l'année précédente\r\n"
        "vers la 1re période de cette année pour les élèves fréquentant la 2e année commune.\r\n"
        "Confirmez-vous cette action ?");
    return texte;
}

const QString &AvertissementRecopie()
{
    static const QString texte = QStringLiteral(
        "ATTENTION : Bien que le résultat des compétences ont bien été intégrés dans cette année,\r\n"
        "nous constatons qu'aucune compétence PIA n'est attribuée aux matières liées aux grilles de 2e "
        "année.\r\n"
        "Cette affichage restera donc vide jusqu'à ce que les compétences soient attribuées.");
    return texte;
}

QString MessageRecopie(int copiees)
{
    // French keeps the singular for 0 and 1: "0 compétence recopiée.", then "2 compétences
    // recopiées."
    const bool pluriel = copiees >= 2;
    return QString::number(copiees) + QLatin1Char(' ') +
           (pluriel ? QStringLiteral("compétences") : QStringLiteral("compétence")) + QLatin1Char(' ') +
           (pluriel ? QStringLiteral("recopiées.") : QStringLiteral("recopiée."));
}

bool HasCompetencesPIAAssigned(int annee)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT COUNT(*) AS N FROM MATIERES_CLASSES_COMPET_PIA, MATIERES_CLASSES "
                       "WHERE MATIERES_CLASSES_COMPET_PIA.MATIERESCLASSE_ID = "
                       "MATIERES_CLASSES.MATIERESCLASSEID AND MATIERES_CLASSES.ANNEESCOLAIRE = :iAnnee"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.Open();
    // COUNT gives one row even when nothing matches, so the field can be read without testing for
    // the end. One attribution anywhere in the year is enough.
    return q.FieldByName(QStringLiteral("N")).AsInteger() > 0;
}

bool AvertirRecopie(int copiees, int annee)
{
    // The count is tested first, so the database is not queried when nothing was copied.
    return copiees > 0 && !HasCompetencesPIAAssigned(annee);
}

std::unique_ptr<TEcole> EcolePrecedente(const TEcole &courante)
{
    // Same filters as the current school, with only the year moved back by one: 2025 gives 2024.
    // The caller owns the result and must keep it until RecopiePIA has returned, since the former
    // pupils and their competences come from it.
    return std::make_unique<TEcole>(courante.NiveauFiltre, courante.AnneeScolaire - 1,
                                    courante.CodeImplantationFiltre, courante.ParGrille, TDateTime(),
                                    courante.ListeImplantations, true);
}

// Returns the number of codes set, not of pupils. A second run sets the same codes again and
// counts them again.
int RecopiePIA(TEcole &courante, TEcole &precedente)
{
    QList<TEleve *> eleves;
    for (int i = 0; i < courante.NbClasses(); ++i) {
        TClasse *classe = courante.GetClasse(i);
        if (classe->Niveau != 2)
            continue;
        // A pupil found in two classes of this level is taken once, so that his codes are not
        // counted twice.
        for (int j = 0; j < classe->NbEleves(); ++j)
            if (TEleve *e = classe->GetEleve(j); e && !eleves.contains(e))
                eleves << e;
    }
    // Each pair is noted before its cards are read, so the release also reaches a pupil on whom
    // the work failed halfway.
    QList<QPair<TEleve *, TEleve *>> traites;
    auto libere = [&traites] {
        for (const auto &[avant, apres] : std::as_const(traites)) {
            // Null as the displayed pupil means that nobody is spared, so the former data of the
            // pupil on screen goes too.
            LibereEleve(avant, nullptr);
            LibereEleve(apres, nullptr);
        }
    };
    int copiees = 0;
    try {
        // Declared inside the try block so that it is destroyed before the catch body or the final
        // release runs: the collections it tracks must not be freed while it still refers to them.
        TSaveTransaction tx;
        for (TEleve *eleve : std::as_const(eleves)) {
            if (eleve->FlgSortie)
                continue;
            TEleve *ancien = precedente.GetEleveById(eleve->ELEVE_ID);
            if (!ancien)
                continue;
            traites.append(qMakePair(ancien, eleve));
            // Bound to the previous school's catalogue, from which the competences walked below
            // are taken.
            TBulletinEleveMatieres *lignesAvant = LignesRapportPIA(ancien, &precedente);
            if (!lignesAvant)
                continue;
            TEvaluationsCompetencesPIA *evaluationsAvant = ancien->GetEvaluationsCompetencesPIA();
            TEngagementsEleve *engagementsAvant = ancien->GetEngagements();
            TEvaluationsCompetencesPIA *evaluations = eleve->GetEvaluationsCompetencesPIA();
            TEngagementsEleve *engagements = eleve->GetEngagements();
            // Tracked before the first change to either collection.
            tx.Track(*evaluations);
            tx.Track(*engagements);
            for (int i = 0; i < lignesAvant->Count(); ++i) {
                TBulletinEleveMatiere *ligne = lignesAvant->GetItem(i);
                // Codes are filed under the subject, the same every year.
                const int matiereId = PIA::MatiereId(ligne);
                for (TCompetencePIA *c : CompetencesLignePIA(ligne)) {
                    TEvaluationCompetencePIA *avant = evaluationsAvant->Find(3, matiereId, c);
                    // An empty code counts as no evaluation, so it does not overwrite what this
                    // year already holds.
                    if (!avant || avant->EVALUATION.isEmpty())
                        continue;
                    // This year's catalogue holds the same competence by identifier.
                    const TCompetencePIA *cible = courante.GetCompetencesPIA()->FindById(c->Id);
                    // When this year's catalogue lacks the competence, the former one is passed
                    // instead, so the code is still carried over.
                    TEvaluationCompetencePIA *nouvelle =
                        evaluations->SetEvaluation(1, matiereId, cible ? cible : c, avant->EVALUATION);
                    // Saved before the commitment is handled, because the commitment is tied to
                    // this row through its Id.
                    evaluations->Save();
                    ++copiees;
                    TEngagementEleve *engagementAvant = engagementsAvant->FindByEvaluation(avant);
                    if (!engagementAvant || !nouvelle)
                        continue;
                    // An existing commitment of the evaluation is reused, so running the copy
                    // again replaces its texts instead of adding a second one.
                    TEngagementEleve *engagement = engagements->FindByEvaluation(nouvelle);
                    if (!engagement)
                        engagement = engagements->Add(new TEngagementEleve);
                    engagement->EVALUATION_COMPETENCE_PIA_ID = nouvelle->Id;
                    engagement->ENGAGEMENT1 = engagementAvant->ENGAGEMENT1;
                    engagement->ENGAGEMENT2 = engagementAvant->ENGAGEMENT2;
                    engagements->Add(engagement);
                    engagements->Save();
                }
            }
        }
        // Reached only after the last pupil; an exception on the way skips it.
        tx.Commit();
    } catch (...) {
        // Releases the same pupils as the normal path, then lets the caller see the original
        // exception.
        libere();
        throw;
    }
    libere();
    return copiees;
}

} // namespace RapportsPIA

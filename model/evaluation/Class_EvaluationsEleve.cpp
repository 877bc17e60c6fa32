/*
 * Holds one pupil's evaluation results for a school year, with the competence levels under each
 * result, and works out counts and period marks from them. The result list loads when it is built,
 * while each result builds its level list on first request, at the cost of a query if the result
 * is stored. The calculations take the class's evaluations from the pupil's other cached list and
 * match them to the results by evaluation identifier. Both lists put pending changes through the
 * period lock before the base save writes them. A result must be saved before its levels, whose
 * rows carry its identifier.
 */
#include "model/evaluation/Class_EvaluationsEleve.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvalNumbers.h"
#include "model/evaluation/VerrouPeriodes.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_MatieresClasse.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <cmath>
#include <memory>

namespace {
QString EvalEleveCol(const char *name)
{
    return QString::fromLatin1(name);
}

// The student's two lists share one slot group, released together.
constexpr int kSlotResultats = 0;
// The two numbers must differ: the lists have different types and sit in the same group of the
// pupil's cache.
constexpr int kSlotEvaluationsClasse = 1;

// Blank points and "NC", in either case and with surrounding spaces, count as not entered; "0" is
// an entered mark.
bool EvalEleveEncode(const QString &points)
{
    const QString p = points.trimmed().toUpper();
    return !p.isEmpty() && p != QLatin1String("NC");
}

// The class sub-subject that stands for a group subject whose content is the
// student's choice (religion, a modern language); null for any other subject.
const TMatiereClasse *EvalEleveSousMatiere(const TBulletinEleveMatiere *ligne, TEleve *eleve)
{
    // The line and its class subject are dereferenced unchecked, so callers first make sure that
    // EvalEleveMatiere returned a subject.
    const TMatiereClasse *mc = ligne->MatiereClasse;
    const TBulletinEleve *carte = ligne->GetBulletin();
    // The report card's own subject list takes precedence; the list owning the class subject
    // serves when there is no card or the card has none.
    const TMatieresClasse *liste = carte && carte->MatieresClasse ? carte->MatieresClasse : mc->Owner;
    if (!liste || !eleve)
        return nullptr;
    const TMatiere *s = mc->Matiere;
    if (s->TYPE_MATIERE == kMatiereReligion)
        return liste->FindSousMatiereParLien(kMatiereReligion, 0, eleve->GetEtude().CODE_RELIGION);
    // The range test also guards the array index below: sub-type 2 reads codes[1], the pupil's
    // second language code.
    if (s->TYPE_MATIERE == kMatiereLangue && s->TYPE_SOUSMATIERE >= 1 && s->TYPE_SOUSMATIERE <= 3) {
        const tEtudeEleve etude = eleve->GetEtude();
        const QString codes[] = {etude.CODE_LANGUE, etude.CODE_LANGUE_2, etude.CODE_LANGUE_3};
        return liste->FindSousMatiereParLien(kMatiereLangue, s->TYPE_SOUSMATIERE,
                                             codes[s->TYPE_SOUSMATIERE - 1]);
    }
    return nullptr;
}

// The model of the pupil's grid, whose periods lock his results; -1 when the
// grid has no report-card definition.
int EvalEleveModele(TEleve *eleve)
{
    // A break anywhere in the chain from pupil to grid, definition and model gives -1 as well.
    TGrille *grille = eleve ? eleve->GetGrille() : nullptr;
    const TClasseBulletin *definition = grille ? grille->GetClasseBulletin() : nullptr;
    return definition && definition->Modele ? definition->Modele->Id : -1;
}

// Deleted items are not covered here; TEvaluationsEleve::Save gathers them from their own list.
bool EvalEleveEnAttente(const TBaseObject *item)
{
    return item->State == osNew || item->State == osModified;
}

// The line's subject, or null when the line has no class subject or that
// has no subject.
const TMatiere *EvalEleveMatiere(const TBulletinEleveMatiere *ligne)
{
    return ligne && ligne->MatiereClasse ? ligne->MatiereClasse->Matiere : nullptr;
}

} // namespace

float ArrondiDemiPoint(float b)
{
    const float entier = std::trunc(b);
    const float f = b - entier;
    if (f >= 0.0F && f < 0.25F)
        return entier;
    if (f >= 0.25F && f < 0.75F)
        return entier + 0.5F;
    return entier + 1.0F;
}

// --- levels ------------------------------------------------------------------

TEvaluationEleveCompetences::TEvaluationEleveCompetences(TEvaluationEleve *resultat) : Resultat(resultat)
{
    // A result not yet stored has no level rows, so nothing is queried and the query stays closed
    // until Save opens it.
    if (Resultat->Id > 0)
        Load();
}

void TEvaluationEleveCompetences::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM EVALUATION_ELEVE_COMPETENCE WHERE EVALUATION_ELEVE_ID = :iResultat "
                       "ORDER BY EVALUATION_ELEVE_COMPETENCE_ID");
    KeyField = QStringLiteral("EVALUATION_ELEVE_COMPETENCE_ID");
    CounterName = QStringLiteral("EVALUATION_ELEVE_COMPETENCE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iResultat")).SetAsInteger(Resultat->Id);
}

void TEvaluationEleveCompetences::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TEvaluationEleveCompetence;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->CompetenceMatiereId = Query->FieldByName(EvalEleveCol("COMPETENCE_MATIERE_ID")).AsInteger();
        c->Resultat = static_cast<std::uint8_t>(Query->FieldByName(EvalEleveCol("RESULTAT")).AsInteger());
        c->DateModif = Query->FieldByName(EvalEleveCol("DATE_MODIF")).AsDateTime();
        Query->Next();
    }
}

void TEvaluationEleveCompetences::WriteItem(int index)
{
    // The row needs its parent's identifier, so an unsaved result is refused before any field is
    // set.
    if (Resultat->Id <= 0)
        throw EDistributor(
            QStringLiteral("Le résultat doit être enregistré avant ses niveaux de compétence."));
    TEvaluationEleveCompetence *c = GetItem(index);
    Query->FieldByName(EvalEleveCol("EVALUATION_ELEVE_ID")).SetAsInteger(Resultat->Id);
    Query->FieldByName(EvalEleveCol("COMPETENCE_MATIERE_ID")).SetAsInteger(c->CompetenceMatiereId);
    Query->FieldByName(EvalEleveCol("RESULTAT")).SetAsInteger(c->Resultat);
    // The item keeps the same server time that goes into the row, so memory and database agree
    // without a reload.
    c->DateModif = ServerDateTime();
    SetStamp(Query->FieldByName(EvalEleveCol("DATE_MODIF")), c->DateModif);
}

bool TEvaluationEleveCompetences::Save()
{
    // With nothing to write, a list whose query was never opened succeeds without touching the
    // database.
    if (!IsModified())
        return Query->Active() ? TDistributor::Save() : true;
    // The lock is tested before the query is opened or a row written, so a refusal leaves the
    // database unchanged and the changes still pending.
    WithDistributorErrors([this] { Resultat->ExigePeriodeOuverte(); });
    // This serves a list built while its result was unsaved. SetSQL binds the identifier the
    // result has now, so once the result is saved the levels attach to it; if it is still unsaved,
    // WriteItem refuses.
    if (!Query->Active()) {
        SetSQL();
        OpenQuery();
    }
    return TDistributor::Save();
}

TEvaluationEleveCompetence *TEvaluationEleveCompetences::Add(TEvaluationEleveCompetence *item)
{
    return static_cast<TEvaluationEleveCompetence *>(TDistributor::Add(item));
}

void TEvaluationEleveCompetences::Delete(TEvaluationEleveCompetence *item)
{
    TDistributor::Delete(item);
}

TEvaluationEleveCompetence *TEvaluationEleveCompetences::FindByCompetence(int competenceMatiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CompetenceMatiereId == competenceMatiereId)
            return GetItem(i);
    return nullptr;
}

// The counters are reset here, so a caller adding up several results needs separate variables for
// each call.
void TEvaluationEleveCompetences::Compte(int &niveau1, int &niveau2, int &niveau3, int &niveau4) const
{
    niveau1 = niveau2 = niveau3 = niveau4 = 0;
    int *const compteurs[] = {&niveau1, &niveau2, &niveau3, &niveau4};
    for (int i = 0; i < Count(); ++i) {
        const int niveau = GetItem(i)->Resultat;
        // Levels outside the range are left out, which also keeps the index valid. The constants
        // must stay within 1 to 4, since the level minus one picks the counter: a level of 3
        // raises niveau3.
        if (niveau >= kNiveauMaitrise && niveau <= kNiveauNonAcquis)
            ++*compteurs[niveau - 1];
    }
}

// Adds to the caller's list without clearing it and returns its whole size, not the number added.
// With "5" and "8" already present, evaluated levels for 8 and 9 add only "9" and return 3.
// NbCompetencesEvaluees relies on this to count across evaluations.
int TEvaluationEleveCompetences::ListeCompetencesEvaluees(QStringList &liste) const
{
    for (int i = 0; i < Count(); ++i) {
        const TEvaluationEleveCompetence *c = GetItem(i);
        const QString id = QString::number(c->CompetenceMatiereId);
        if (c->Resultat != kNiveauAucun && !liste.contains(id))
            liste << id;
    }
    return static_cast<int>(liste.size());
}

// --- result ------------------------------------------------------------------

TEvaluationEleve::TEvaluationEleve() = default;

TEvaluationEleve::~TEvaluationEleve() = default;

// The level list keeps a pointer back to this result, which owns it, and later calls return the
// same list.
TEvaluationEleveCompetences *TEvaluationEleve::GetCompetences()
{
    if (!m_competences)
        m_competences = std::make_unique<TEvaluationEleveCompetences>(this);
    return m_competences.get();
}

void TEvaluationEleve::ExigePeriodeOuverte() const
{
    if (!VerrouPeriodesApplique())
        return;
    // A result outside any list falls back on the database of its levels, if they were already
    // requested; reading the member directly avoids creating them just for this check. Without a
    // list there is also no pupil, so the model passed is -1.
    const TDistributor *base = Liste ? static_cast<const TDistributor *>(Liste) : m_competences.get();
    ExigeEvaluationsOuvertes(EvalEleveModele(Liste ? Liste->Eleve : nullptr), {EvaluationMatiereId},
                             base ? base->Query->Database() : nullptr);
}

// A competence with no level here is a silent no-op, without even a lock check.
void TEvaluationEleve::RetireCompetence(int competenceMatiereId)
{
    TEvaluationEleveCompetences *niveaux = GetCompetences();
    TEvaluationEleveCompetence *niveau = niveaux->FindByCompetence(competenceMatiereId);
    if (!niveau)
        return;
    // Refused before the level leaves the list: a refusal keeps it shown.
    WithDistributorErrors([this] { ExigePeriodeOuverte(); });
    niveaux->Delete(niveau);
    // A level never written leaves the list without being queued.
    if (niveau->Id == -1)
        delete niveau;
    // Save covers the whole level list, so other pending level changes of this result are written
    // too.
    niveaux->Save();
}

// --- results -----------------------------------------------------------------

TEvaluationsEleve::TEvaluationsEleve(TEleve *eleve)
    : Eleve(eleve), EleveId(eleve->ELEVE_ID), Annee(eleve->AnneeScolaire)
{
    // The pupil identifier and year are copied before the load because SetSQL binds them; later
    // changes to the pupil do not alter what this list reads or writes.
    Load();
}

void TEvaluationsEleve::SetSQL()
{
    // Every period and subject of the year is loaded at once; the methods below filter in memory
    // through the class's evaluations.
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_ELEVE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = "
                               ":iAnnee ORDER BY EVALUATION_ELEVE_ID");
    KeyField = QStringLiteral("EVALUATION_ELEVE_ID");
    CounterName = QStringLiteral("EVALUATION_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TEvaluationsEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *r = new TEvaluationEleve;
        Items.append(r);
        r->Id = Query->FieldByName(KeyField).AsInteger();
        r->Points = Query->FieldByName(EvalEleveCol("POINTS")).AsString();
        r->EvaluationMatiereId = Query->FieldByName(EvalEleveCol("EVALUATION_MATIERE_ID")).AsInteger();
        r->DateModif = Query->FieldByName(EvalEleveCol("DATE_MODIF")).AsDateTime();
        // Without this link the result could not reach its pupil, and so the model whose periods
        // lock it.
        r->Liste = this;
        Query->Next();
    }
}

void TEvaluationsEleve::WriteItem(int index)
{
    TEvaluationEleve *r = GetItem(index);
    // Pupil and year come from the list, not from the result, so an added result is stored under
    // this list's pupil whatever its source.
    Query->FieldByName(EvalEleveCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(EvalEleveCol("ANNEE_SCOLAIRE")).SetAsInteger(Annee);
    SetFieldText(Query->FieldByName(EvalEleveCol("POINTS")), r->Points);
    Query->FieldByName(EvalEleveCol("EVALUATION_MATIERE_ID")).SetAsInteger(r->EvaluationMatiereId);
    r->DateModif = ServerDateTime();
    SetStamp(Query->FieldByName(EvalEleveCol("DATE_MODIF")), r->DateModif);
}

TEvaluationEleve *TEvaluationsEleve::Add(TEvaluationEleve *resultat)
{
    resultat->Liste = this;
    return static_cast<TEvaluationEleve *>(TDistributor::Add(resultat));
}

// Gathers the evaluations touched by pending changes and checks them together before the first
// write, so one closed period refuses the whole save. Unchanged results are not checked: an old
// result in a closed period does not block a new one in an open period.
bool TEvaluationsEleve::Save()
{
    if (IsModified() && VerrouPeriodesApplique()) {
        QSet<int> evaluations;
        for (const TBaseObject *item : std::as_const(Items))
            if (EvalEleveEnAttente(item))
                evaluations.insert(static_cast<const TEvaluationEleve *>(item)->EvaluationMatiereId);
        // Removed results are no longer among the items, yet removing one changes its period just
        // as an edit does.
        for (const TBaseObject *item : std::as_const(Deleted))
            evaluations.insert(static_cast<const TEvaluationEleve *>(item)->EvaluationMatiereId);
        WithDistributorErrors(
            [&] { ExigeEvaluationsOuvertes(EvalEleveModele(Eleve), evaluations, Query->Database()); });
    }
    return TDistributor::Save();
}

// If several results share an evaluation, the first in the list is returned, which after a load is
// the one with the lowest identifier.
TEvaluationEleve *TEvaluationsEleve::FindByEvaluation(int evaluationMatiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EvaluationMatiereId == evaluationMatiereId)
            return GetItem(i);
    return nullptr;
}

// Counts the subject's evaluations for the period and those the pupil has an entry for, by points
// or by at least one level row. With "12", then "NC" with two levels, then no result, encodees is
// 2 and total is 3.
void TEvaluationsEleve::CompteEvaluations(int matiereId, int periodeNum, int &encodees, int &total)
{
    encodees = 0;
    total = 0;
    TEvaluationsMatiereEleve *evaluations = Eleve->GetEvaluationsMatiere();
    QStringList ids;
    evaluations->ListeIdsEvaluations(periodeNum, matiereId, evaluations->ClasseCode, evaluations->SousClasse,
                                     ids);
    for (const QString &id : ids) {
        ++total;
        TEvaluationEleve *r = FindByEvaluation(id.toInt());
        // Points first: the levels cost a query.
        if (r && (EvalEleveEncode(r->Points) || r->GetCompetences()->Count() > 0))
            ++encodees;
    }
}

void TEvaluationsEleve::CompteResultatsCompetences(const TBulletinEleveMatiere *ligne, int periodeNum,
                                                   int &niveau1, int &niveau2, int &niveau3, int &niveau4)
{
    niveau1 = niveau2 = niveau3 = niveau4 = 0;
    const TMatiere *matiere = EvalEleveMatiere(ligne);
    // This check must come before EvalEleveSousMatiere, which uses the line's class subject
    // without testing it.
    if (!matiere)
        return;
    TEvaluationsMatiereEleve *evaluations = Eleve->GetEvaluationsMatiere();
    QList<TEvaluationMatiere *> liste;
    // The pupil's own sub-subject is consulted only when the group subject has no competence
    // evaluation in the period, so the two sets are not added together.
    if (evaluations->ListeEvaluationsCompetences(periodeNum, matiere->Id, evaluations->ClasseCode,
                                                 evaluations->SousClasse, liste) == 0) {
        const TMatiereClasse *sous = EvalEleveSousMatiere(ligne, Eleve);
        if (sous && sous->Matiere)
            evaluations->ListeEvaluationsCompetences(periodeNum, sous->Matiere->Id, evaluations->ClasseCode,
                                                     evaluations->SousClasse, liste);
    }
    for (const TEvaluationMatiere *e : liste) {
        TEvaluationEleve *r = FindByEvaluation(e->Id);
        if (!r)
            continue;
        // Compte overwrites its arguments, so each result is counted apart and then added to the
        // totals.
        int n1 = 0, n2 = 0, n3 = 0, n4 = 0;
        r->GetCompetences()->Compte(n1, n2, n3, n4);
        niveau1 += n1;
        niveau2 += n2;
        niveau3 += n3;
        niveau4 += n4;
    }
}

// Counts distinct competences, not levels: one evaluated in two tests of the period counts once,
// because the same list is passed for each result.
int TEvaluationsEleve::NbCompetencesEvaluees(int matiereId, int periodeNum)
{
    TEvaluationsMatiereEleve *evaluations = Eleve->GetEvaluationsMatiere();
    QList<TEvaluationMatiere *> liste;
    evaluations->ListeEvaluationsCompetences(periodeNum, matiereId, evaluations->ClasseCode,
                                             evaluations->SousClasse, liste);
    QStringList competences;
    for (const TEvaluationMatiere *e : liste)
        if (TEvaluationEleve *r = FindByEvaluation(e->Id))
            r->GetCompetences()->ListeCompetencesEvaluees(competences);
    return static_cast<int>(competences.size());
}

// Scales the pupil's points to the given maximum: 7 out of 10 and 13.5 out of 20 with a maximum of
// 50 give 20.5 / 30 * 50, about 34.17, written as 34. An empty mark without failure means that
// nothing could be computed.
void TEvaluationsEleve::CalculeCote(const TBulletinEleveMatiere *ligne, int periodeNum, double maximum,
                                    bool &echec, QString &cote)
{
    cote.clear();
    echec = false;
    const TMatiere *matiere = EvalEleveMatiere(ligne);
    if (!matiere)
        return;
    TEvaluationsMatiereEleve *evaluations = Eleve->GetEvaluationsMatiere();
    QStringList ids;
    // As with the levels, the sub-subject replaces the group subject only when the latter has no
    // evaluation for the period.
    if (evaluations->ListeIdsEvaluations(periodeNum, matiere->Id, evaluations->ClasseCode,
                                         evaluations->SousClasse, ids) == 0) {
        const TMatiereClasse *sous = EvalEleveSousMatiere(ligne, Eleve);
        if (sous && sous->Matiere)
            evaluations->ListeIdsEvaluations(periodeNum, sous->Matiere->Id, evaluations->ClasseCode,
                                             evaluations->SousClasse, ids);
    }
    // Single precision, as the marks were always computed.
    float somme = 0.0F;
    int total = 0;
    for (const QString &id : ids) {
        const TEvaluationMatiere *e = evaluations->FindById(id.toInt());
        const TEvaluationEleve *r = e ? FindByEvaluation(e->Id) : nullptr;
        double points = 0;
        // An evaluation without a result or a readable number is left out of both sums, so it does
        // not lower the mark; a 0 does count, along with its maximum.
        if (!r || !EvalNumbers::ReadNumber(r->Points, &points, true))
            continue;
        total += e->PointMax;
        somme += static_cast<float>(points);
    }
    // Avoids a division by zero and keeps "no mark" apart from a mark of 0.
    if (total <= 0)
        return;
    const float b = somme / static_cast<float>(total) * static_cast<float>(maximum);
    // Written with the decimal comma whatever the workstation's locale.
    cote = EvalNumbers::FormatGeneral(ArrondiDemiPoint(b), 15);
    // Failure is judged on the unrounded value: 9.8 out of 20 is shown as 10 and still fails,
    // being under half the maximum.
    echec = static_cast<float>(maximum) * 0.5F > b;
}

// --- the student's lists -----------------------------------------------------

TEvaluationsEleve *TEleve::GetEvaluations()
{
    // Building the list loads the results, so the first call costs a query.
    return Cache.Slot(TCacheEleve::Evaluations, kSlotResultats).GetOrCreate<TEvaluationsEleve>([this] {
        return std::make_unique<TEvaluationsEleve>(this);
    });
}

TEvaluationsMatiereEleve *TEleve::GetEvaluationsMatiere()
{
    return Cache.Slot(TCacheEleve::Evaluations, kSlotEvaluationsClasse)
        .GetOrCreate<TEvaluationsMatiereEleve>([this] {
            // Year, class and sub-class are those the pupil has when the list is made; the
            // calculations above then read the class and sub-class back from this list.
            return std::make_unique<TEvaluationsMatiereEleve>(AnneeScolaire, CLASSE_CODE, SOUS_CLASSE);
        });
}

/*
 * Declares the tables behind the PIA commitments and runs three lists over them: the school's
 * catalogue of commitments, one pupil's PIA evaluations for a year, and the commitments that pupil
 * took. The links run by identifier: a catalogue entry points at a competence, and a pupil's
 * commitment points at an evaluation. Each list loads itself on construction, answers searches
 * from memory and saves through SaveDansTransaction. Order matters when saving, since an
 * identifier has to exist before another row can refer to it; SaveEngagements fills in those that
 * the catalogue was waiting for. The accessors at the end create the lists on demand in the caches
 * of the school and the pupil.
 */
#include "model/evaluation/Class_CompetencesEngagements.h"

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_Competences.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/Schema.h"
#include "platform/TQuery.h"

#include <memory>

namespace {

QString EngCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Compared exactly, case included: "na" or "NA " is not counted by the searches below.
const QString kNonAcquisPIA = QStringLiteral("NA");

// Raises a counter to the highest identifier stored: rows written with their
// own identifiers (an import, an older installation) are never drawn again.
void EngRaiseCounter(TDatabase &db, const char *counter, const char *table, const char *key, int start)
{
    RemonteCompteurTable(db, EngCol(counter), EngCol(table), EngCol(key), start);
}

} // namespace

void RegisterEngagementsSchema()
{
    RegisterCoreSchema();
    SchemaModule m;
    m.name = EngCol("evaluation-pia");
    m.version = 1;
    // COMPETENCE_ID points at COMPETENCES_PIA.
    m.tables.push_back({EngCol("COMPETENCES_ENGAGEMENTS"),
                        {Int(EngCol("COMPETENCE_ENGAGEMENT_ID"), true), Int(EngCol("COMPETENCE_ID")),
                         Text(EngCol("LIBELLE"), 500)},
                        {EngCol("COMPETENCE_ENGAGEMENT_ID")},
                        {{EngCol("COMPETENCE_ID")}}});
    // The merges know these two by their pupil only (school module); their
    // whole rows are declared here.
    m.tables.push_back({EngCol("EVALUATION_COMPETENCE_PIA"),
                        {Int(EngCol("EVALUATION_COMPETENCE_PIA_ID"), true), Int(EngCol("ELEVE_ID")),
                         Int(EngCol("ANNEE_SCOLAIRE")), Int(EngCol("PERIODE_NUM")), Int(EngCol("MATIERE_ID")),
                         Int(EngCol("COMPETENCE_ID")), Text(EngCol("EVALUATION"), 10)},
                        {EngCol("EVALUATION_COMPETENCE_PIA_ID")},
                        {{EngCol("ELEVE_ID"), EngCol("ANNEE_SCOLAIRE")}}});
    // The last list names ELEVE_ID alone, in line with TEngagementsEleve, which selects by pupil
    // across all years; the evaluations above pair it with the year because their select uses
    // both.
    m.tables.push_back({EngCol("ENGAGEMENTS_ELEVE"),
                        {Int(EngCol("ENGAGEMENTS_ELEVE_ID"), true), Int(EngCol("ELEVE_ID")),
                         Int(EngCol("ANNEE_SCOLAIRE")), Int(EngCol("EVALUATION_COMPETENCE_PIA_ID")),
                         Text(EngCol("ENGAGEMENT1"), 500), Text(EngCol("ENGAGEMENT2"), 500)},
                        {EngCol("ENGAGEMENTS_ELEVE_ID")},
                        {{EngCol("ELEVE_ID")}}});
    // Each counter named here must be the CounterName that the matching list sets in SetSQL. With
    // a different name, the counter raised would not be the one that new rows draw from.
    m.seed = [](TDatabase &db) {
        EngRaiseCounter(db, "COMPETENCES_ENGAGEMENTS", "COMPETENCES_ENGAGEMENTS", "COMPETENCE_ENGAGEMENT_ID",
                        1000);
        EngRaiseCounter(db, "EVALUATION_COMPETENCE_PIA", "EVALUATION_COMPETENCE_PIA",
                        "EVALUATION_COMPETENCE_PIA_ID", 0);
        EngRaiseCounter(db, "ENGAGEMENTS_ELEVE", "ENGAGEMENTS_ELEVE", "ENGAGEMENTS_ELEVE_ID", 0);
    };
    Schema::Register(std::move(m));
}

// ---------------------------------------------------------------- catalogue

TCompetenceEngagements::TCompetenceEngagements(TCompetencesPIA *competencesPIA)
    : CompetencesPIA(competencesPIA)
{
    // CompetencesPIA has to be set before this call, because LoadItems resolves each row's
    // competence through it.
    Load();
}

void TCompetenceEngagements::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM COMPETENCES_ENGAGEMENTS ORDER BY COMPETENCE_ENGAGEMENT_ID");
    KeyField = QStringLiteral("COMPETENCE_ENGAGEMENT_ID");
    CounterName = QStringLiteral("COMPETENCES_ENGAGEMENTS");
}

void TCompetenceEngagements::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TCompetenceEngagement;
        // Listed before its fields are read, so the list already holds the object if a read
        // throws.
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->COMPETENCE_ID = Query->FieldByName(EngCol("COMPETENCE_ID")).AsInteger();
        e->LIBELLE = Query->FieldByName(EngCol("LIBELLE")).AsString();
        // The pointer stays null when there is no competence catalogue or the identifier is not in
        // it. Such a commitment remains in Items with its COMPETENCE_ID intact, but no search by
        // competence returns it.
        e->Competence = CompetencesPIA ? CompetencesPIA->FindById(e->COMPETENCE_ID) : nullptr;
        Query->Next();
    }
}

void TCompetenceEngagements::WriteItem(int index)
{
    const TCompetenceEngagement *e = GetItem(index);
    // The stored link is COMPETENCE_ID, not the identifier of the Competence pointer. The two can
    // differ while a competence is new, which is what SaveEngagements settles before saving.
    Query->FieldByName(EngCol("COMPETENCE_ID")).SetAsInteger(e->COMPETENCE_ID);
    SetFieldText(Query->FieldByName(EngCol("LIBELLE")), e->LIBELLE);
}

// The duplicate check comes first and the listing after it, so a refusal leaves the list as it
// was. The comparison key is the trimmed, upper-case label: " Lire " and "LIRE" are the same
// commitment for one competence, but may both exist under two different ones.
TCompetenceEngagement *TCompetenceEngagements::Add(TCompetenceEngagement *engagement,
                                                   TCompetencePIA *competence)
{
    // Both sides trimmed: a label stored with blanks around it is still the
    // same commitment.
    const QString cherche = engagement->LIBELLE.trimmed().toUpper();
    // The commitment itself is skipped, so one already listed can be passed again after an edit
    // without clashing with its own label. Competences are compared by pointer, which also tells
    // apart new ones that all still have -1 as identifier.
    for (int i = 0; i < Count(); ++i) {
        const TCompetenceEngagement *autre = GetItem(i);
        if (autre != engagement && autre->Competence == competence &&
            autre->LIBELLE.trimmed().toUpper() == cherche)
            throw ECompetenceEngagementExist(
                QStringLiteral("Ce libellé d'engagement a déjà été attribué à cette compétence."));
    }
    auto *liste = static_cast<TCompetenceEngagement *>(TDistributor::Add(engagement));
    // Attached only once listed; ListeParCompetence and CountByCompetence go by this pointer and
    // would not find the commitment without it.
    liste->Competence = competence;
    return liste;
}

void TCompetenceEngagements::ListeParCompetence(const TCompetencePIA *competence,
                                                TEngagementLines &liste) const
{
    liste.clear();
    // Commitments whose competence was not found carry a null pointer, so without this test a null
    // argument would match all of them.
    if (!competence)
        return;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Competence == competence)
            liste.append({GetItem(i)->LIBELLE, GetItem(i)});
}

int TCompetenceEngagements::CountByCompetence(const TCompetencePIA *competence) const
{
    // Same guard as in ListeParCompetence, which keeps the count equal to the number of lines that
    // method gives.
    if (!competence)
        return 0;
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Competence == competence)
            ++n;
    return n;
}

// Must run after the competences are saved, since it copies the identifiers they received. A
// commitment at -1 whose competence now has Id 42 takes 42; if the competence is still at -1, the
// commitment stays at -1 and is picked up by a later call.
bool TCompetenceEngagements::SaveEngagements()
{
    for (int i = 0; i < Count(); ++i) {
        TCompetenceEngagement *e = GetItem(i);
        if (e->Competence && e->COMPETENCE_ID == -1 && e->Competence->Id != -1) {
            e->COMPETENCE_ID = e->Competence->Id;
            // The base Add is called directly to list the commitment as modified, so that the save
            // below writes the new link. This class's own Add would repeat the duplicate check and
            // could throw halfway through the loop.
            TDistributor::Add(e);
        }
    }
    return Save();
}

bool TCompetenceEngagements::Save()
{
    // The right is demanded before the transaction function is called, and only when something
    // changed, so saving an untouched catalogue does not ask for it here. The optional can be
    // dereferenced because this class's DroitEcriture returns a value; an override returning none
    // would break this line.
    if (IsModified())
        ExigeDroit(*DroitEcriture());
    return SaveDansTransaction(*this);
}

// ---------------------------------------------------------------- a pupil's evaluations

TEvaluationsCompetencesPIA::TEvaluationsCompetencesPIA(int eleveId, int annee)
    : EleveId(eleveId), Annee(annee)
{
    Load();
}

void TEvaluationsCompetencesPIA::SetSQL()
{
    // Pupil and year are both fixed by the select, so the objects carry neither and WriteItem
    // takes them from the list.
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_COMPETENCE_PIA WHERE ELEVE_ID = :iEleve AND "
                               "ANNEE_SCOLAIRE = :iAnnee ORDER BY EVALUATION_COMPETENCE_PIA_ID");
    KeyField = QStringLiteral("EVALUATION_COMPETENCE_PIA_ID");
    CounterName = QStringLiteral("EVALUATION_COMPETENCE_PIA");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TEvaluationsCompetencesPIA::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEvaluationCompetencePIA;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->PERIODE_NUM = Query->FieldByName(EngCol("PERIODE_NUM")).AsInteger();
        e->MATIERE_ID = Query->FieldByName(EngCol("MATIERE_ID")).AsInteger();
        e->COMPETENCE_ID = Query->FieldByName(EngCol("COMPETENCE_ID")).AsInteger();
        e->EVALUATION = Query->FieldByName(EngCol("EVALUATION")).AsString();
        Query->Next();
    }
}

void TEvaluationsCompetencesPIA::WriteItem(int index)
{
    const TEvaluationCompetencePIA *e = GetItem(index);
    Query->FieldByName(EngCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(EngCol("ANNEE_SCOLAIRE")).SetAsInteger(Annee);
    Query->FieldByName(EngCol("PERIODE_NUM")).SetAsInteger(e->PERIODE_NUM);
    Query->FieldByName(EngCol("MATIERE_ID")).SetAsInteger(e->MATIERE_ID);
    Query->FieldByName(EngCol("COMPETENCE_ID")).SetAsInteger(e->COMPETENCE_ID);
    SetFieldText(Query->FieldByName(EngCol("EVALUATION")), e->EVALUATION);
}

bool TEvaluationsCompetencesPIA::Save()
{
    return SaveDansTransaction(*this);
}

TEvaluationCompetencePIA *TEvaluationsCompetencesPIA::Find(int periodeNum, int matiereId,
                                                           const TCompetencePIA *competence) const
{
    if (!competence)
        return nullptr;
    for (int i = 0; i < Count(); ++i) {
        TEvaluationCompetencePIA *e = GetItem(i);
        // Matches on the competence's identifier, not its address, so a competence object from
        // another catalogue instance works too. The first match in list order is returned.
        if (e->PERIODE_NUM == periodeNum && e->MATIERE_ID == matiereId && e->COMPETENCE_ID == competence->Id)
            return e;
    }
    return nullptr;
}

// Updates the evaluation for this period, subject and competence, or creates it when Find has
// none. Passing an empty text does not remove the row: it stays listed with an empty EVALUATION,
// which the searches for the latest evaluation then skip.
TEvaluationCompetencePIA *TEvaluationsCompetencesPIA::SetEvaluation(int periodeNum, int matiereId,
                                                                    const TCompetencePIA *competence,
                                                                    const QString &evaluation)
{
    if (!competence)
        return nullptr;
    TEvaluationCompetencePIA *e = Find(periodeNum, matiereId, competence);
    // Owns a newly created object until the list has taken it, so it is freed if Add throws. It
    // stays empty when an existing evaluation was found, and the release below then does nothing.
    std::unique_ptr<TEvaluationCompetencePIA> nouveau;
    if (!e) {
        nouveau = std::make_unique<TEvaluationCompetencePIA>();
        e = nouveau.get();
    }
    e->PERIODE_NUM = periodeNum;
    e->MATIERE_ID = matiereId;
    e->COMPETENCE_ID = competence->Id;
    e->EVALUATION = evaluation;
    TDistributor::Add(e);
    nouveau.release();
    return e;
}

QString TEvaluationsCompetencesPIA::GetEvaluation(int periodeNum, int matiereId,
                                                  const TCompetencePIA *competence) const
{
    const TEvaluationCompetencePIA *e = Find(periodeNum, matiereId, competence);
    // An empty text can mean either no row or a row not evaluated; callers that need the
    // difference use Find.
    return e ? e->EVALUATION : QString();
}

// Walks back from period 6 to period 1 and stops at the first evaluation with a text. With period
// 6 empty, period 4 at "CA" and period 2 at "NA", it returns "CA" and item points at period 4's
// row.
QString TEvaluationsCompetencesPIA::GetDerniereEvaluationItem(int matiereId, const TCompetencePIA *competence,
                                                              TEvaluationCompetencePIA *&item) const
{
    // Cleared first, so the caller never keeps an earlier pointer when nothing is found.
    item = nullptr;
    for (int periode = kDernierePeriodePIA; periode >= 1; --periode) {
        TEvaluationCompetencePIA *e = Find(periode, matiereId, competence);
        if (e && !e->EVALUATION.isEmpty()) {
            item = e;
            return e->EVALUATION;
        }
    }
    return {};
}

QString TEvaluationsCompetencesPIA::GetDerniereEvaluation(int matiereId,
                                                          const TCompetencePIA *competence) const
{
    TEvaluationCompetencePIA *item = nullptr;
    return GetDerniereEvaluationItem(matiereId, competence, item);
}

// Highest period with a non-empty evaluation, across all subjects and competences; 0 when there is
// none. It scans the rows themselves, so kDernierePeriodePIA does not limit the result.
int TEvaluationsCompetencesPIA::DernierePeriode() const
{
    int derniere = 0;
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->EVALUATION.isEmpty())
            derniere = std::max(derniere, GetItem(i)->PERIODE_NUM);
    return derniere;
}

// Collects subject identifiers as decimal text. "NA" rows for subjects 12, 7 and 12 in the period
// give "12", "7" and a return value of 2.
int TEvaluationsCompetencesPIA::ListeMatieresNA(int periodeNum, QStringList &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        const TEvaluationCompetencePIA *e = GetItem(i);
        const QString matiere = QString::number(e->MATIERE_ID);
        if (e->PERIODE_NUM == periodeNum && e->EVALUATION == kNonAcquisPIA && !liste.contains(matiere))
            liste << matiere;
    }
    return int(liste.size());
}

// Counts rows, not distinct competences, with the same test as ListeCompetencesNA, so the two give
// the same number for the same arguments. Keep both tests in step.
int TEvaluationsCompetencesPIA::CountNA(int periodeNum, int matiereId) const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i) {
        const TEvaluationCompetencePIA *e = GetItem(i);
        if (e->PERIODE_NUM == periodeNum && e->MATIERE_ID == matiereId && e->EVALUATION == kNonAcquisPIA)
            ++n;
    }
    return n;
}

int TEvaluationsCompetencesPIA::ListeCompetencesNA(int periodeNum, int matiereId, QStringList &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        const TEvaluationCompetencePIA *e = GetItem(i);
        if (e->PERIODE_NUM == periodeNum && e->MATIERE_ID == matiereId && e->EVALUATION == kNonAcquisPIA)
            liste << QString::number(e->COMPETENCE_ID);
    }
    return int(liste.size());
}

// ---------------------------------------------------------------- a pupil's commitments

TEngagementsEleve::TEngagementsEleve(int eleveId, int annee) : EleveId(eleveId), Annee(annee)
{
    Load();
}

void TEngagementsEleve::SetSQL()
{
    // No year in the select: the list also holds commitments of earlier years, which is why each
    // one has its own ANNEE_SCOLAIRE while the pupil comes from the list.
    SelectSQL = QStringLiteral(
        "SELECT * FROM ENGAGEMENTS_ELEVE WHERE ELEVE_ID = :iEleve ORDER BY ENGAGEMENTS_ELEVE_ID");
    KeyField = QStringLiteral("ENGAGEMENTS_ELEVE_ID");
    CounterName = QStringLiteral("ENGAGEMENTS_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TEngagementsEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEngagementEleve;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->EVALUATION_COMPETENCE_PIA_ID =
            Query->FieldByName(EngCol("EVALUATION_COMPETENCE_PIA_ID")).AsInteger();
        e->ENGAGEMENT1 = Query->FieldByName(EngCol("ENGAGEMENT1")).AsString();
        e->ENGAGEMENT2 = Query->FieldByName(EngCol("ENGAGEMENT2")).AsString();
        e->ANNEE_SCOLAIRE = Query->FieldByName(EngCol("ANNEE_SCOLAIRE")).AsInteger();
        Query->Next();
    }
}

void TEngagementsEleve::WriteItem(int index)
{
    TEngagementEleve *e = GetItem(index);
    // A row of an earlier year stays in its year when it is saved again.
    if (e->ANNEE_SCOLAIRE == 0)
        e->ANNEE_SCOLAIRE = Annee;
    Query->FieldByName(EngCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(EngCol("ANNEE_SCOLAIRE")).SetAsInteger(e->ANNEE_SCOLAIRE);
    Query->FieldByName(EngCol("EVALUATION_COMPETENCE_PIA_ID")).SetAsInteger(e->EVALUATION_COMPETENCE_PIA_ID);
    SetFieldText(Query->FieldByName(EngCol("ENGAGEMENT1")), e->ENGAGEMENT1);
    SetFieldText(Query->FieldByName(EngCol("ENGAGEMENT2")), e->ENGAGEMENT2);
}

bool TEngagementsEleve::Save()
{
    return SaveDansTransaction(*this);
}

TEngagementEleve *TEngagementsEleve::Add(TEngagementEleve *engagement)
{
    return static_cast<TEngagementEleve *>(TDistributor::Add(engagement));
}

// The link is the evaluation's identifier, so the evaluation must have its final Id before a
// commitment is tied to it. The first match in list order is returned.
TEngagementEleve *TEngagementsEleve::FindByEvaluation(const TEvaluationCompetencePIA *evaluation) const
{
    if (!evaluation)
        return nullptr;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EVALUATION_COMPETENCE_PIA_ID == evaluation->Id)
            return GetItem(i);
    return nullptr;
}

int TEngagementsEleve::NombreEngagements(const TEvaluationCompetencePIA *evaluation) const
{
    const TEngagementEleve *e = FindByEvaluation(evaluation);
    if (!e)
        return 0;
    // Gives 0, 1 or 2: a filled ENGAGEMENT1 with an empty ENGAGEMENT2 counts as 1. Only an empty
    // text is left out, so one made of blanks still counts.
    return (e->ENGAGEMENT1.isEmpty() ? 0 : 1) + (e->ENGAGEMENT2.isEmpty() ? 0 : 1);
}

// ---------------------------------------------------------------- owners

TCompetenceEngagements *TEcole::GetCompetenceEngagements()
{
    return Cache(TCacheEcole::CompetenceEngagements).GetOrCreate<TCompetenceEngagements>([this] {
        // The competence catalogue is obtained first because loading the commitments looks
        // competences up in it. The commitments then keep plain pointers into that catalogue, so
        // it must outlive this list, and a competence must not be destroyed while a commitment
        // still points at it.
        return std::make_unique<TCompetenceEngagements>(GetCompetencesPIA());
    });
}

TEvaluationsCompetencesPIA *TEleve::GetEvaluationsCompetencesPIA()
{
    // The two PIA lists share one cache group: evaluations are at index 0 and commitments at index
    // 1. The types differ, so the indexes must never be swapped in only one place.
    return Cache.Slot(TCacheEleve::PIA, 0).GetOrCreate<TEvaluationsCompetencesPIA>([this] {
        return std::make_unique<TEvaluationsCompetencesPIA>(ELEVE_ID, AnneeScolaire);
    });
}

TEngagementsEleve *TEleve::GetEngagements()
{
    // The year passed here does not filter the load; it is the one WriteItem gives to commitments
    // that have none yet.
    return Cache.Slot(TCacheEleve::PIA, 1).GetOrCreate<TEngagementsEleve>([this] {
        return std::make_unique<TEngagementsEleve>(ELEVE_ID, AnneeScolaire);
    });
}

/*
 * Links a pupil to the internship grades of one school year and to the certification tests, both
 * reached through the pupil's cache. A list is tied to its pupil and year when built: the
 * constructor loads at once, with SetSQL binding both numbers and LoadItems turning the rows into
 * objects. Add stamps the same two numbers on new grades, and WriteItem copies a grade back to its
 * row. The TEleve getters hand out cached lists, which ReleaseStagesEpreuves drops together.
 */
#include "internships/Class_EvaluationsStages.h"

#include "core/SqlValues.h"
#include "internships/Class_EpreuvesCertificatives.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

namespace {
// The pupil's two lists share one slot group, freed together.
constexpr int kSlotEvaluationsStages = 0;
// Used under TCacheEleve::EpreuvesCertificatives, while the 0 above is used under
// TCacheEleve::EvaluationsStages, where slot 1 already holds the internships.
constexpr int kSlotEpreuvesCertificatives = 0;

QString StageCol(const char *name)
{
    return QString::fromLatin1(name);
}
} // namespace

TEvaluationsStages::TEvaluationsStages(int eleveId, int anneeScolaire) : EleveId(eleveId), AnneeScolaire(anneeScolaire)
{
    // Called in this body, not in the base's constructor, because only here are EleveId and
    // AnneeScolaire set and this class's overrides in force.
    Load();
}

void TEvaluationsStages::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_STAGE WHERE ELEVE_ID = :iEleve AND ANNEE_SCOLAIRE = :iAnnee "
                               "ORDER BY EVALUATION_STAGE_ID");
    KeyField = QStringLiteral("EVALUATION_STAGE_ID");
    CounterName = QStringLiteral("EVALUATION_STAGE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TEvaluationsStages::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEvaluationStage;
        // Appended before its fields are read, so an exception from a read leaves the object
        // reachable through Items.
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->ELEVE_ID = Query->FieldByName(StageCol("ELEVE_ID")).AsInteger();
        e->ANNEE_SCOLAIRE = Query->FieldByName(StageCol("ANNEE_SCOLAIRE")).AsInteger();
        e->PERIODE_NUM = Query->FieldByName(StageCol("PERIODE_NUM")).AsInteger();
        e->TYPE_EVALUATION_ID = Query->FieldByName(StageCol("TYPE_EVALUATION_ID")).AsInteger();
        // Trimmed so that padding in the column cannot make a stored "TB " differ from "TB".
        e->COTE = Query->FieldByName(StageCol("COTE")).AsString().trimmed();
        Query->Next();
    }
}

void TEvaluationsStages::WriteItem(int index)
{
    TEvaluationStage *e = GetItem(index);
    Query->FieldByName(StageCol("ELEVE_ID")).SetAsInteger(e->ELEVE_ID);
    Query->FieldByName(StageCol("ANNEE_SCOLAIRE")).SetAsInteger(e->ANNEE_SCOLAIRE);
    Query->FieldByName(StageCol("PERIODE_NUM")).SetAsInteger(e->PERIODE_NUM);
    Query->FieldByName(StageCol("TYPE_EVALUATION_ID")).SetAsInteger(e->TYPE_EVALUATION_ID);
    // At most ten characters reach the column: "TB" passes whole, a longer text is cut without an
    // error.
    SetFieldText(Query->FieldByName(StageCol("COTE")), e->COTE.left(10));
}

TEvaluationStage *TEvaluationsStages::Add(TEvaluationStage *evaluation)
{
    // Overwrites whatever pupil and year the caller had set, so a grade cannot enter under another
    // pupil's number.
    evaluation->ELEVE_ID = EleveId;
    evaluation->ANNEE_SCOLAIRE = AnneeScolaire;
    return static_cast<TEvaluationStage *>(TDistributor::Add(evaluation));
}

TEvaluationStage *TEvaluationsStages::Find(int periodeNum, int typeEvaluation) const
{
    // If two grades share period and criterion, the first in list order wins; among loaded rows
    // that is the lowest EVALUATION_STAGE_ID.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->PERIODE_NUM == periodeNum && GetItem(i)->TYPE_EVALUATION_ID == typeEvaluation)
            return GetItem(i);
    return nullptr;
}

// --- the pupil's lists ---------------------------------------------------------

TEvaluationsStages *TEleve::GetEvaluationsStages()
{
    return Cache.Slot(TCacheEleve::EvaluationsStages, kSlotEvaluationsStages)
        .GetOrCreate<TEvaluationsStages>([this] { return std::make_unique<TEvaluationsStages>(ELEVE_ID, AnneeScolaire); });
}

TEpreuvesCertificatives *TEleve::GetEpreuvesCertificatives()
{
    // The creation below reads Ecole->AnneeScolaire, so without a school there is no list to
    // build. The grades' getter uses the pupil's own year and needs no school.
    if (!Ecole)
        return nullptr;
    return Cache.Slot(TCacheEleve::EpreuvesCertificatives, kSlotEpreuvesCertificatives)
        .GetOrCreate<TEpreuvesCertificatives>(
            [this] { return std::make_unique<TEpreuvesCertificatives>(ELEVE_ID, Ecole->AnneeScolaire); });
}

bool TEleve::IsEpreuveCertificativeExiste(int matiereId)
{
    const TEpreuvesCertificatives *epreuves = GetEpreuvesCertificatives();
    // A pupil without a school gets false, the same answer as a pupil with no test in that
    // subject.
    return epreuves && epreuves->HasMatiere(matiereId);
}

void TEleve::ReleaseStagesEpreuves()
{
    // This group also holds the pupil's TStages, so pointers obtained from GetStages end here
    // along with those to the grades.
    Cache.Release(TCacheEleve::EvaluationsStages);
    Cache.Release(TCacheEleve::EpreuvesCertificatives);
}

/*
 * Loads and stores a pupil's competence results and numbered qualification evaluations, and
 * supplies the pupil's accessors that create these lists on demand. Constructing a list loads it
 * at once: the select is bound to the pupil (and, for qualifications, the year), then rows become
 * objects in Items. Searches run over those objects in memory, without another query. On the way
 * back, WriteItem copies one object into the fields of the query's current record. Competence
 * results span all years and keep their own, while a qualification list holds a single year, so
 * the pupil has one for the current year and one for the year before.
 */
#include "model/evaluation/Class_CompetencesEleve.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "model/evaluation/LongueurTexte.h"
#include "model/student/Class_Eleve.h"

#include <memory>
#include <utility>

namespace {
QString CompEleveCol(const char *name)
{
    return QString::fromLatin1(name);
}

// The pupil's two qualification lists share one slot group.
constexpr int kSlotQualificationsAnnee = 0;
constexpr int kSlotQualificationsPrecedentes = 1;
} // namespace

// --- competences ---------------------------------------------------------------

TCompetencesEleve::TCompetencesEleve(int eleveId, int annee) : EleveId(eleveId), Annee(annee)
{
    // EleveId and Annee are already set by the initialiser list, which matters because SetSQL
    // binds EleveId as a query parameter.
    Load();
}

// Looks up the column positions once per read, so that LitResultat can fetch values by index
// instead of by name for every row.
TCompetencesEleve::TColonnes TCompetencesEleve::Colonnes(TQuery &q)
{
    TColonnes c{};
    // The order is a contract with LitResultat, which reads position 0 as the identifier, 1 as the
    // year and so on up to 5 for the result. Swapping two names here without changing it would put
    // values in the wrong members.
    const char *noms[] = {"COMPETENCE_ELEVE_ID",    "ANNEE_SCOLAIRE", "MATIERE_ID",
                          "COMPETENCE_GENERALE_ID", "PERIODE_NUM",    "RESULTAT"};
    // The bound is the size of TColonnes, so the array of names must have as many entries as
    // TColonnes: six.
    for (size_t i = 0; i < c.size(); ++i)
        c[i] = q.FieldByName(CompEleveCol(noms[i])).Index();
    return c;
}

// Builds an object from the row the query stands on and leaves the cursor there; the caller
// advances it. The object comes from a bare new, so the caller must take charge of it, as
// LoadItems does by putting it in Items.
TCompetenceEleve *TCompetencesEleve::LitResultat(TQuery &q, const TColonnes &colonnes)
{
    auto *c = new TCompetenceEleve;
    c->Id = q.Fields(colonnes[0]).AsInteger();
    c->ANNEE_SCOLAIRE = q.Fields(colonnes[1]).AsInteger();
    c->MATIERE_ID = q.Fields(colonnes[2]).AsInteger();
    c->COMPETENCE_GENERALE_ID = q.Fields(colonnes[3]).AsInteger();
    c->PERIODE_NUM = q.Fields(colonnes[4]).AsInteger();
    c->RESULTAT = q.Fields(colonnes[5]).AsString();
    return c;
}

void TCompetencesEleve::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM COMPETENCE_ELEVE WHERE ELEVE_ID = :iEleve ORDER BY COMPETENCE_ELEVE_ID");
    KeyField = QStringLiteral("COMPETENCE_ELEVE_ID");
    CounterName = QStringLiteral("COMPETENCE_ELEVE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
}

void TCompetencesEleve::LoadItems()
{
    const TColonnes colonnes = Colonnes(*Query);
    for (; !Query->Eof(); Query->Next())
        Items.append(LitResultat(*Query, colonnes));
}

void TCompetencesEleve::WriteItem(int index)
{
    TCompetenceEleve *c = GetItem(index);
    // A result of an earlier year changed now stays in its year.
    if (c->ANNEE_SCOLAIRE == 0)
        c->ANNEE_SCOLAIRE = Annee;
    // The cut text goes back into the object as well, so memory and record hold the same value
    // after a save.
    c->RESULTAT = CoupeCaracteres(c->RESULTAT, TCompetenceEleve::kLongueurResultat);
    Query->FieldByName(CompEleveCol("ELEVE_ID")).SetAsInteger(EleveId);
    Query->FieldByName(CompEleveCol("ANNEE_SCOLAIRE")).SetAsInteger(c->ANNEE_SCOLAIRE);
    Query->FieldByName(CompEleveCol("MATIERE_ID")).SetAsInteger(c->MATIERE_ID);
    Query->FieldByName(CompEleveCol("COMPETENCE_GENERALE_ID")).SetAsInteger(c->COMPETENCE_GENERALE_ID);
    Query->FieldByName(CompEleveCol("PERIODE_NUM")).SetAsInteger(c->PERIODE_NUM);
    SetFieldText(Query->FieldByName(CompEleveCol("RESULTAT")), c->RESULTAT);
}

TCompetenceEleve *TCompetencesEleve::Add(TCompetenceEleve *competence)
{
    return static_cast<TCompetenceEleve *>(TDistributor::Add(competence));
}

void TCompetencesEleve::Delete(TCompetenceEleve *competence)
{
    TDistributor::Delete(competence);
}

// The year is not compared, although the list covers all years. Loaded rows are in identifier
// order, so if rows 5 and 9 carry the same three values for two different years, row 5 is
// returned.
TCompetenceEleve *TCompetencesEleve::Find(int matiereId, int competenceGeneraleId, int periodeNum) const
{
    for (int i = 0; i < Count(); ++i) {
        TCompetenceEleve *c = GetItem(i);
        if (c->MATIERE_ID == matiereId && c->COMPETENCE_GENERALE_ID == competenceGeneraleId &&
            c->PERIODE_NUM == periodeNum)
            return c;
    }
    return nullptr;
}

int TCompetencesEleve::ListeParMatierePeriode(int matiereId, int periodeNum,
                                              QList<TCompetenceEleve *> &liste) const
{
    // Years are not told apart here either. The pointers collected are the ones in Items, not
    // copies, so a change made through them changes the list.
    liste.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MATIERE_ID == matiereId && GetItem(i)->PERIODE_NUM == periodeNum)
            liste << GetItem(i);
    return static_cast<int>(liste.size());
}

// --- qualification evaluations -------------------------------------------------

TEvaluationsQualifications::TEvaluationsQualifications(int eleveId, int annee)
    : EleveId(eleveId), Annee(annee)
{
    Load();
}

void TEvaluationsQualifications::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_QUALIFICATION WHERE ELEVE_ID = :iEleve AND "
                               "ANNEE_SCOLAIRE = :iAnnee ORDER BY EVALUATION_QUALIFICATION_ID");
    KeyField = QStringLiteral("EVALUATION_QUALIFICATION_ID");
    CounterName = QStringLiteral("EVALUATION_QUALIFICATION");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TEvaluationsQualifications::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEvaluationQualification;
        // Listed before its fields are read, so the list already holds the object if a read
        // throws.
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->ELEVE_ID = Query->FieldByName(CompEleveCol("ELEVE_ID")).AsInteger();
        e->ANNEE_SCOLAIRE = Query->FieldByName(CompEleveCol("ANNEE_SCOLAIRE")).AsInteger();
        e->EVALUATION_NUM = Query->FieldByName(CompEleveCol("EVALUATION_NUM")).AsInteger();
        e->COTE = Query->FieldByName(CompEleveCol("COTE")).AsString();
        e->COTE_REMEDIATION = Query->FieldByName(CompEleveCol("COTE_REMEDIATION")).AsString();
        const TField &date = Query->FieldByName(CompEleveCol("DATE_OBTENTION"));
        // A NULL date becomes a default TDateTime, the "none" value that WriteItem turns back into
        // NULL.
        e->DATE_OBTENTION = date.IsNull() ? TDateTime() : date.AsDateTime();
        Query->Next();
    }
}

void TEvaluationsQualifications::WriteItem(int index)
{
    TEvaluationQualification *e = GetItem(index);
    e->COTE = CoupeCaracteres(e->COTE, TEvaluationQualification::kLongueurCote);
    e->COTE_REMEDIATION = CoupeCaracteres(e->COTE_REMEDIATION, TEvaluationQualification::kLongueurCote);
    Query->FieldByName(CompEleveCol("ELEVE_ID")).SetAsInteger(e->ELEVE_ID);
    Query->FieldByName(CompEleveCol("ANNEE_SCOLAIRE")).SetAsInteger(e->ANNEE_SCOLAIRE);
    Query->FieldByName(CompEleveCol("EVALUATION_NUM")).SetAsInteger(e->EVALUATION_NUM);
    SetFieldText(Query->FieldByName(CompEleveCol("COTE")), e->COTE);
    SetFieldText(Query->FieldByName(CompEleveCol("COTE_REMEDIATION")), e->COTE_REMEDIATION);
    // Only a date after day 0; a date before it is no date either.
    TField &date = Query->FieldByName(CompEleveCol("DATE_OBTENTION"));
    // A value of 1 is stored, while 0 and -1 both leave the field NULL.
    if (e->DATE_OBTENTION.Value() > 0)
        date.SetAsDateTime(e->DATE_OBTENTION);
    else
        date.Clear();
}

TEvaluationQualification *TEvaluationsQualifications::Add(TEvaluationQualification *evaluation)
{
    // WriteItem stores the evaluation's own pupil and year, not the list's, so both must be set
    // before the object is listed; a new one would otherwise be written with 0 in each. The
    // argument must not be null.
    evaluation->ELEVE_ID = EleveId;
    evaluation->ANNEE_SCOLAIRE = Annee;
    return static_cast<TEvaluationQualification *>(TDistributor::Add(evaluation));
}

TEvaluationQualification *TEvaluationsQualifications::FindByNum(int evaluationNum) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EVALUATION_NUM == evaluationNum)
            return GetItem(i);
    return nullptr;
}

// --- the student's lists -------------------------------------------------------

TCompetencesEleve *TEleve::GetCompetencesEleve()
{
    // The pupil and year are read when the factory runs, and the list then keeps them as
    // constants: a later change of AnneeScolaire does not alter a list already built.
    return Cache.Slot(TCacheEleve::CompetencesEleve).GetOrCreate<TCompetencesEleve>([this] {
        return std::make_unique<TCompetencesEleve>(ELEVE_ID, AnneeScolaire);
    });
}

void TEleve::ReleaseCompetencesEleve()
{
    // Callers should ask GetCompetencesEleve again after this instead of keeping an earlier
    // pointer.
    Cache.Release(TCacheEleve::CompetencesEleve);
}

TEvaluationsQualifications *TEleve::GetEvaluationsQualifications()
{
    return Cache.Slot(TCacheEleve::EvaluationsQualifications, kSlotQualificationsAnnee)
        .GetOrCreate<TEvaluationsQualifications>(
            [this] { return std::make_unique<TEvaluationsQualifications>(ELEVE_ID, AnneeScolaire); });
}

TEvaluationsQualifications *TEleve::GetEvaluationsQualificationsPrecedentes()
{
    // Same group and type as the current year's list, so only the slot index keeps the two apart.
    // With AnneeScolaire at 2024 this one is built for 2023.
    return Cache.Slot(TCacheEleve::EvaluationsQualifications, kSlotQualificationsPrecedentes)
        .GetOrCreate<TEvaluationsQualifications>(
            [this] { return std::make_unique<TEvaluationsQualifications>(ELEVE_ID, AnneeScolaire - 1); });
}

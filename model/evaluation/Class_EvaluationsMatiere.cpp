/*
 * Loads, edits and saves the evaluations of a school year, each with the competences it assesses.
 * An evaluation list runs one query when it is built, while the competences of an evaluation are
 * read only when first asked for, or start empty when the evaluation has no identifier yet.
 * Changes stay in memory until the evaluation list's Save, which checks closed periods in a
 * teacher's session, then writes everything in one transaction. The order inside it matters:
 * competence rows carry the evaluation's identifier, so the evaluation goes first. The two
 * subclasses differ from the base only in the rows they select.
 */
#include "model/evaluation/Class_EvaluationsMatiere.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/VerrouPeriodes.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {
QString EvalMatCol(const char *name)
{
    return QString::fromLatin1(name);
}

// Codes are keys of the lists: written as texts, never NULL, so that a class
// without sub-class finds its evaluations again.
QString EvalMatCode(const QString &code)
{
    // Only a null QString is replaced; one that is empty but not null passes unchanged.
    return code.isNull() ? QStringLiteral("") : code;
}

// What hangs on a deleted evaluation: the students' levels, their results,
// then its own competences.
constexpr const char *kDependantsEvaluation[] = {
    ("DELETE FROM EVALUATION_ELEVE_COMPETENCE WHERE EVALUATION_ELEVE_ID IN (SELECT EVALUATION_ELEVE_ID FROM "
     "EVALUATION_ELEVE WHERE EVALUATION_MATIERE_ID = :iId)"),
    "DELETE FROM EVALUATION_ELEVE WHERE EVALUATION_MATIERE_ID = :iId",
    "DELETE FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID = :iId",
};

// The period must match exactly here, so 0 is no wildcard, and the teacher is left to the callers.
// QString's == holds a null and an empty code equal, so an evaluation whose sub-class was never
// set still matches "".
bool EvalMatMemeGroupe(const TEvaluationMatiere *e, int periodeNum, int matiereId, const QString &classeCode,
                       const QString &sousClasse)
{
    return e->PeriodeNum == periodeNum && e->MatiereId == matiereId && e->ClasseCode == classeCode &&
           e->SousClasse == sousClasse;
}
} // namespace

// --- competences of an evaluation --------------------------------------------

TEvaluationMatiereCompetences::TEvaluationMatiereCompetences(TEvaluationMatiere *evaluation)
    : Evaluation(evaluation)
{
    // An evaluation without identifier has no rows to read, so the query stays closed until Save
    // opens it.
    if (Evaluation->Id > 0)
        Load();
}

void TEvaluationMatiereCompetences::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID = "
                               ":iEvaluation ORDER BY EVALUATIONMATIERE_COMPETENCEID");
    KeyField = QStringLiteral("EVALUATIONMATIERE_COMPETENCEID");
    CounterName = QStringLiteral("EVALUATION_MATIERE_COMPETENCE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEvaluation")).SetAsInteger(Evaluation->Id);
}

// Each entry joins Items before its fields are read, so an exception in the middle of a row does
// not lose the object.
void TEvaluationMatiereCompetences::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TEvaluationMatiereCompetence;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->CompetenceMatiereId = Query->FieldByName(EvalMatCol("COMPETENCE_MATIERE_ID")).AsInteger();
        Query->Next();
    }
}

void TEvaluationMatiereCompetences::WriteItem(int index)
{
    // Reached when a list is saved ahead of its new evaluation. Without this stop the rows would
    // be stored under an identifier that belongs to no evaluation.
    if (Evaluation->Id <= 0)
        throw EDistributor(QStringLiteral("L'évaluation doit être enregistrée avant ses compétences."));
    Query->FieldByName(EvalMatCol("EVALUATION_MATIERE_ID")).SetAsInteger(Evaluation->Id);
    Query->FieldByName(EvalMatCol("COMPETENCE_MATIERE_ID")).SetAsInteger(GetItem(index)->CompetenceMatiereId);
}

bool TEvaluationMatiereCompetences::Save()
{
    // A rolled-back save may leave a never-opened list waiting to reopen on
    // no text: it opens here all the same.
    if (!Query->Active() || SelectSQL.isEmpty()) {
        // With nothing to write, a list that was never opened costs no query.
        if (!IsModified())
            return true;
        // SetSQL binds the evaluation's identifier as it is now, after the evaluation's own save,
        // and not as it was when the list was built.
        SetSQL();
        OpenQuery();
    }
    return TDistributor::Save();
}

TEvaluationMatiereCompetence *TEvaluationMatiereCompetences::Add(TEvaluationMatiereCompetence *item)
{
    return static_cast<TEvaluationMatiereCompetence *>(TDistributor::Add(item));
}

void TEvaluationMatiereCompetences::Delete(TEvaluationMatiereCompetence *item)
{
    TDistributor::Delete(item);
}

// Linear search returning the first match. Add does not refuse a competence already present, so
// others may follow it.
TEvaluationMatiereCompetence *TEvaluationMatiereCompetences::FindByCompetence(int competenceMatiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CompetenceMatiereId == competenceMatiereId)
            return GetItem(i);
    return nullptr;
}

// --- evaluation --------------------------------------------------------------

TEvaluationMatiere::TEvaluationMatiere() = default;

TEvaluationMatiere::~TEvaluationMatiere() = default;

// The list is made once and kept, so later calls return the same object with its unsaved changes.
// The first call on a stored evaluation runs a query. Callers must expect null as long as the
// evaluation has no identifier and no competence was added.
TEvaluationMatiereCompetences *TEvaluationMatiere::GetCompetences()
{
    if (!m_competences && Id > 0)
        m_competences = std::make_unique<TEvaluationMatiereCompetences>(this);
    return m_competences.get();
}

void TEvaluationMatiere::AddCompetence(const TCompetenceMatiere *competence)
{
    if (!competence)
        return;
    // GetCompetences comes first so that a stored evaluation gets its existing rows before the new
    // entry joins them. It returns null only for an evaluation without identifier, and the list
    // made here then reads nothing.
    if (!GetCompetences())
        m_competences = std::make_unique<TEvaluationMatiereCompetences>(this);
    auto *entree = new TEvaluationMatiereCompetence;
    entree->CompetenceMatiereId = competence->Id;
    m_competences->Add(entree);
}

void TEvaluationMatiere::RemoveCompetence(const TCompetenceMatiere *competence)
{
    TEvaluationMatiereCompetences *liste = competence ? GetCompetences() : nullptr;
    if (!liste)
        return;
    // Walks backwards because Delete takes the entry out of the list and shifts those after it.
    // With competences 5, 7, 5 and 5 to remove, index 2 goes, 7 stays at index 1, then index 0
    // goes; a forward walk would have to correct its index after each removal.
    for (int i = liste->Count() - 1; i >= 0; --i) {
        TEvaluationMatiereCompetence *entree = liste->GetItem(i);
        if (entree->CompetenceMatiereId != competence->Id)
            continue;
        liste->Delete(entree);
        // A row never written leaves the list without being queued.
        if (entree->Id == -1)
            delete entree;
    }
}

// Not const, since the first call on a stored evaluation may read its competences. Null gives
// false.
bool TEvaluationMatiere::HasCompetence(const TCompetenceMatiere *competence)
{
    TEvaluationMatiereCompetences *liste = competence ? GetCompetences() : nullptr;
    return liste && liste->FindByCompetence(competence->Id);
}

void TEvaluationMatiere::ListeCompetences(QStringList &liste, bool vider)
{
    // Cleared before the null test below, so an evaluation without competences still empties the
    // list when asked to. Passing false gathers several evaluations into one list: competences 3
    // and 5, then 5 and 8, give 3, 5, 8.
    if (vider)
        liste.clear();
    TEvaluationMatiereCompetences *competences = GetCompetences();
    if (!competences)
        return;
    for (int i = 0; i < competences->Count(); ++i) {
        const QString id = QString::number(competences->GetItem(i)->CompetenceMatiereId);
        if (!liste.contains(id))
            liste << id;
    }
}

// --- evaluations -------------------------------------------------------------

TEvaluationsMatiere::TEvaluationsMatiere(int annee) : Annee(annee)
{
    // Inside this constructor virtual calls stop at this class, so Load uses the SetSQL below even
    // when a subclass is being built. That is why the subclasses take the SansChargement
    // constructor and load for themselves.
    Load();
}

void TEvaluationsMatiere::SetSQL()
{
    SelectSQL = QStringLiteral(
        "SELECT * FROM EVALUATION_MATIERE WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY EVALUATION_MATIERE_ID");
    KeyField = QStringLiteral("EVALUATION_MATIERE_ID");
    CounterName = QStringLiteral("EVALUATION_MATIERE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
}

void TEvaluationsMatiere::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEvaluationMatiere;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->MatiereId = Query->FieldByName(EvalMatCol("MATIERE_ID")).AsInteger();
        e->PeriodeNum = Query->FieldByName(EvalMatCol("PERIODE_NUM")).AsInteger();
        e->Libelle = Query->FieldByName(EvalMatCol("LIBELLE")).AsString();
        e->DateEvaluation = Query->FieldByName(EvalMatCol("DATE_EVALUATION")).AsDateTime();
        e->PointMax = Query->FieldByName(EvalMatCol("POINT_MAX")).AsInteger();
        e->ClasseCode = Query->FieldByName(EvalMatCol("CLASSE_CODE")).AsString();
        e->SousClasse = Query->FieldByName(EvalMatCol("SOUS_CLASSE")).AsString();
        e->EvaluationNum = Query->FieldByName(EvalMatCol("EVALUATION_NUM")).AsInteger();
        // A stored kind other than 1, 2 or 3 is kept as read, narrowed to eight bits. If the
        // result is still none of the three, the evaluation has neither a competence nor a points
        // part and shows only in the lists that ignore the kind.
        e->TypeEvaluation =
            static_cast<std::uint8_t>(Query->FieldByName(EvalMatCol("TYPE_EVALUATION")).AsInteger());
        e->ProfesseurId = Query->FieldByName(EvalMatCol("PROFESSEUR_ID")).AsInteger();
        e->DateModif = Query->FieldByName(EvalMatCol("DATE_MODIF")).AsDateTime();
        Query->Next();
    }
}

void TEvaluationsMatiere::WriteItem(int index)
{
    TEvaluationMatiere *e = GetItem(index);
    // The year comes from the list, not from the evaluation, which holds none: an evaluation is
    // stored in the year of the list it was added to.
    Query->FieldByName(EvalMatCol("ANNEE_SCOLAIRE")).SetAsInteger(Annee);
    Query->FieldByName(EvalMatCol("MATIERE_ID")).SetAsInteger(e->MatiereId);
    Query->FieldByName(EvalMatCol("PERIODE_NUM")).SetAsInteger(e->PeriodeNum);
    SetFieldText(Query->FieldByName(EvalMatCol("LIBELLE")), e->Libelle);
    SetStamp(Query->FieldByName(EvalMatCol("DATE_EVALUATION")), e->DateEvaluation);
    Query->FieldByName(EvalMatCol("POINT_MAX")).SetAsInteger(e->PointMax);
    Query->FieldByName(EvalMatCol("CLASSE_CODE")).SetAsString(EvalMatCode(e->ClasseCode));
    Query->FieldByName(EvalMatCol("SOUS_CLASSE")).SetAsString(EvalMatCode(e->SousClasse));
    Query->FieldByName(EvalMatCol("EVALUATION_NUM")).SetAsInteger(e->EvaluationNum);
    Query->FieldByName(EvalMatCol("TYPE_EVALUATION")).SetAsInteger(e->TypeEvaluation);
    Query->FieldByName(EvalMatCol("PROFESSEUR_ID")).SetAsInteger(e->ProfesseurId);
    // The platform synchronisation sends the rows written since its last run.
    e->DateModif = ServerDateTime();
    // The same stamp is kept in the object and put in the row, so both agree without reading the
    // row again.
    SetStamp(Query->FieldByName(EvalMatCol("DATE_MODIF")), e->DateModif);
}

// The competences follow their evaluation because their WriteItem refuses an identifier of 0 or
// less. Testing HasListeCompetences first matters: GetCompetences alone would query the
// competences of stored evaluations nobody has opened.
void TEvaluationsMatiere::AfterSaveItem(int index)
{
    TEvaluationMatiere *e = GetItem(index);
    if (e->HasListeCompetences())
        e->GetCompetences()->Save();
}

bool TEvaluationsMatiere::Save()
{
    WithDistributorErrors([&] {
        // A teacher defines, changes or deletes (with its results) no
        // evaluation of a period closed for his class.
        if (VerrouPeriodesApplique()) {
            // All checks run before the transaction starts, so one closed period stops the whole
            // save, including the evaluations of open periods. Unchanged evaluations are not
            // checked.
            for (const TBaseObject *item : std::as_const(Items))
                if (item->State == osNew || item->State == osModified) {
                    const auto *e = static_cast<const TEvaluationMatiere *>(item);
                    ExigePeriodeClasseOuverte(Annee, e->ClasseCode, e->PeriodeNum, Query->Database());
                }
            // Deleted evaluations have left Items and wait in Deleted, so they need their own
            // pass.
            for (const TBaseObject *item : std::as_const(Deleted)) {
                const auto *e = static_cast<const TEvaluationMatiere *>(item);
                ExigePeriodeClasseOuverte(Annee, e->ClasseCode, e->PeriodeNum, Query->Database());
            }
        }
        TSaveTransaction tx;
        // The competence lists get their identifiers back on failure too.
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->HasListeCompetences())
                tx.Track(*GetItem(i)->GetCompetences());
        // Runs for the identifier of a deleted evaluation, in the order of the array. The levels
        // must go first because their statement finds them through EVALUATION_ELEVE: for
        // evaluation 12 with results 40 and 41, deleting the results first would leave the levels
        // of 40 and 41 behind, with nothing to find them by.
        SaveDansTransaction(*this, [](int id) {
            for (const char *sql : kDependantsEvaluation) {
                TQueryInternal q;
                q.SQL().Add(QString::fromLatin1(sql));
                q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
                q.ExecSQL();
            }
        });
        // Last step on purpose: an exception thrown above skips it, and the transaction ends
        // uncommitted.
        tx.Commit();
    });
    // Failures leave as exceptions, so callers must catch them rather than test the result.
    return true;
}

TEvaluationMatiere *TEvaluationsMatiere::FindById(int id) const
{
    return FindItemById<TEvaluationMatiere>(Items, id);
}

TEvaluationMatiere *TEvaluationsMatiere::Add(TEvaluationMatiere *evaluation)
{
    // A number already set is kept. Otherwise the highest of the group plus one is given: 1, 2 and
    // 4 lead to 5, the gap at 3 stays, and an empty group starts at 1. The search covers this list
    // only, including evaluations added but not yet saved.
    if (evaluation->EvaluationNum == 0) {
        int plusHaut = 0;
        for (int i = 0; i < Count(); ++i) {
            const TEvaluationMatiere *e = GetItem(i);
            if (e != evaluation && e->ProfesseurId == evaluation->ProfesseurId &&
                EvalMatMemeGroupe(e, evaluation->PeriodeNum, evaluation->MatiereId, evaluation->ClasseCode,
                                  evaluation->SousClasse))
                plusHaut = std::max(plusHaut, e->EvaluationNum);
        }
        evaluation->EvaluationNum = plusHaut + 1;
    }
    return static_cast<TEvaluationMatiere *>(TDistributor::Add(evaluation));
}

void TEvaluationsMatiere::Delete(TEvaluationMatiere *evaluation)
{
    TDistributor::Delete(evaluation);
}

// Replaces the content of liste and returns its size. The pointers are the collection's own
// objects, so the caller must not delete them.
int TEvaluationsMatiere::ListeEvaluations(int periodeNum, int matiereId, const QString &classeCode,
                                          const QString &sousClasse, int professeurId,
                                          QList<TEvaluationMatiere *> &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        TEvaluationMatiere *e = GetItem(i);
        if (e->ProfesseurId == professeurId &&
            EvalMatMemeGroupe(e, periodeNum, matiereId, classeCode, sousClasse))
            liste << e;
    }
    return static_cast<int>(liste.size());
}

int TEvaluationsMatiere::ListeEvaluationsCompetences(int periodeNum, int matiereId, const QString &classeCode,
                                                     const QString &sousClasse,
                                                     QList<TEvaluationMatiere *> &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        TEvaluationMatiere *e = GetItem(i);
        // The period is settled by the test before the group comparison, which then receives the
        // evaluation's own period so that only subject, class and sub-class still count. Asked for
        // period 2, it takes evaluations of periods 0 and 2 and leaves out period 1.
        if (e->HasCompetencesPart() && (e->PeriodeNum == 0 || e->PeriodeNum == periodeNum) &&
            EvalMatMemeGroupe(e, e->PeriodeNum, matiereId, classeCode, sousClasse))
            liste << e;
    }
    return static_cast<int>(liste.size());
}

int TEvaluationsMatiere::ListeIdsEvaluations(int periodeNum, int matiereId, const QString &classeCode,
                                             const QString &sousClasse, QStringList &liste) const
{
    liste.clear();
    for (int i = 0; i < Count(); ++i) {
        const TEvaluationMatiere *e = GetItem(i);
        if (EvalMatMemeGroupe(e, periodeNum, matiereId, classeCode, sousClasse))
            liste << QString::number(e->Id);
    }
    return static_cast<int>(liste.size());
}

// Unlike its neighbours it returns a sum, not a count: two evaluations out of 20 and 10 give two
// identifiers and 30. The result is 0 when nothing matches, so a caller dividing by it must test
// it first.
int TEvaluationsMatiere::ListeIdsEvaluationsPoints(int periodeNum, int matiereId, const QString &classeCode,
                                                   const QString &sousClasse, QStringList &liste) const
{
    liste.clear();
    int total = 0;
    for (int i = 0; i < Count(); ++i) {
        const TEvaluationMatiere *e = GetItem(i);
        if (e->HasPointsPart() && EvalMatMemeGroupe(e, periodeNum, matiereId, classeCode, sousClasse)) {
            liste << QString::number(e->Id);
            total += e->PointMax;
        }
    }
    return total;
}

// --- a teacher's, a class's --------------------------------------------------

TEvaluationsMatiereProf::TEvaluationsMatiereProf(int annee, int professeurId)
    : TEvaluationsMatiere(annee, SansChargement{}), ProfesseurId(professeurId)
{
    // Only here is ProfesseurId set and the SetSQL of this class in effect; the query needs both.
    Load();
}

void TEvaluationsMatiereProf::SetSQL()
{
    // The base call supplies KeyField and CounterName. Its statement is then replaced, so the year
    // has to be bound again along with the teacher.
    TEvaluationsMatiere::SetSQL();
    SelectSQL = QStringLiteral("SELECT * FROM EVALUATION_MATIERE WHERE ANNEE_SCOLAIRE = :iAnnee AND "
                               "PROFESSEUR_ID = :iProfesseur ORDER BY EVALUATION_MATIERE_ID");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
    Query->ParamByName(QStringLiteral("iProfesseur")).SetAsInteger(ProfesseurId);
}

// The codes are normalised as WriteItem does before storing them, and before Load binds them. In
// SQL an equality never matches NULL, so the empty sub-class has to be the same empty text on both
// sides.
TEvaluationsMatiereEleve::TEvaluationsMatiereEleve(int annee, const QString &classeCode,
                                                   const QString &sousClasse)
    : TEvaluationsMatiere(annee, SansChargement{}), ClasseCode(EvalMatCode(classeCode)),
      SousClasse(EvalMatCode(sousClasse))
{
    Load();
}

void TEvaluationsMatiereEleve::SetSQL()
{
    // As for the teacher's list, the base sets the key and counter names, and all three parameters
    // are bound to the new text.
    TEvaluationsMatiere::SetSQL();
    SelectSQL =
        QStringLiteral("SELECT * FROM EVALUATION_MATIERE WHERE ANNEE_SCOLAIRE = :iAnnee AND CLASSE_CODE "
                       "= :sClasse AND SOUS_CLASSE = :sSousClasse ORDER BY EVALUATION_MATIERE_ID");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(Annee);
    Query->ParamByName(QStringLiteral("sClasse")).SetAsString(ClasseCode);
    Query->ParamByName(QStringLiteral("sSousClasse")).SetAsString(SousClasse);
}

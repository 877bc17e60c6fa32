/*
 * Keeps a pupil's tests as three nested lists: the tests, the subject results of each test and the
 * competences of each subject result. An inner list is created on first access and keeps a pointer
 * to its master, whose Id it reads when binding its query or writing a row, so a master must be
 * stored before its details. Saving the tests also saves the subject lists already created,
 * through AfterSaveItem, while competences are saved by the methods that change them.
 * MetAJourLesEpreuves aligns the tests with the grid's definitions, then saves them all at once.
 */
#include "model/evaluation/Class_EpreuvesEleve.h"

#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {
// A detail list whose master is new reads nothing and opens its query at
// its first save, under the identifier the master then has.
bool SauveDetailEpreuve(TDistributor &liste, const std::function<bool()> &save)
{
    // A closed query with nothing modified belongs to a list that has nothing to store, so success
    // is reported without touching the database. An open query goes on to the save.
    if (!liste.Query->Active() && !liste.IsModified())
        return true;
    return save();
}

// Runs one statement whose parameter must be named iId, as in the tables below. It uses a query of
// its own, so the open query of the list being saved is not disturbed.
void ExecEpreuveSql(const char *sql, int id)
{
    TQueryInternal q;
    q.SQL().Add(QString::fromLatin1(sql));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ExecSQL();
}

// The rows that hang on a deleted subject result, and on a deleted test.
constexpr const char *kDependantsEpreuveMatiere[] = {
    "DELETE FROM EPREUVE_ELEVE_MATIERE_COMP WHERE EPREUVE_ELEVE_MATIERE_ID = :iId",
};
// The order counts: the competence rows are found through the subject rows, so they go first. The
// other way round, the subquery would find no subject left and would delete no competence.
constexpr const char *kDependantsEpreuve[] = {
    "DELETE FROM EPREUVE_ELEVE_MATIERE_COMP WHERE EPREUVE_ELEVE_MATIERE_ID IN (SELECT "
    "EPREUVE_ELEVE_MATIERE_ID "
    "FROM EPREUVE_ELEVE_MATIERE WHERE EPREUVE_ELEVE_ID = :iId)",
    "DELETE FROM EPREUVE_ELEVE_MATIERE WHERE EPREUVE_ELEVE_ID = :iId",
};

// Opens the list's query on no rows, with the columns of `modele` (another
// test's open subject list), when it holds only new items: it has no row to
// find again, so there is nothing to read. False when it must read.
bool OuvreMatieresSansLecture(TDistributor &liste, const TQuery *modele)
{
    // A pending deletion, like an item in another state than osNew, may have a row that the save
    // must find again. Opened on no rows, the query could not offer it.
    if (!modele || !liste.Deleted.isEmpty())
        return false;
    for (const TBaseObject *item : liste.Items)
        if (item->State != osNew)
            return false;
    try {
        // The empty braces are the rows: only the column layout comes from the model.
        liste.Query->OpenFromRows(*modele, {});
    } catch (const EDatabaseError &) {
        // The model's rows are being read again: this list reads its own.
        return false;
    }
    return true;
}

// Removes an item from its list and frees it if it was never stored. A stored item is not freed
// here, as the list still needs it to delete its row at the next save. The pointer must not be
// used after the call.
template <class T> void LibereOuSupprime(TDistributor &liste, T *item)
{
    // Worked out before the base Delete changes the list that is being searched. An item with Id
    // -1 that is not in this list is not freed, since it belongs to someone else.
    const bool jamaisEnregistre = item->Id == -1 && liste.Items.contains(item);
    // The qualified call names the base version, so it cannot come back to the list's own Delete,
    // which calls this function.
    liste.TDistributor::Delete(item);
    if (jamaisEnregistre)
        delete item;
}
} // namespace

// --- competences of a subject result -------------------------------------------

TEpreuveCompetences::TEpreuveCompetences(TEpreuveMatiere *matiere) : Matiere(matiere)
{
    // A new subject result still has Id -1 and no rows to read; the query then stays closed until
    // Save opens it.
    if (Matiere->Id > 0)
        Load();
}

void TEpreuveCompetences::SetSQL()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM EPREUVE_ELEVE_MATIERE_COMP WHERE EPREUVE_ELEVE_MATIERE_ID = :iMatiere "
                       "ORDER BY EPREUVE_ELEVE_MATIERE_COMP_ID");
    KeyField = QStringLiteral("EPREUVE_ELEVE_MATIERE_COMP_ID");
    CounterName = QStringLiteral("EPREUVE_ELEVE_MATIERE_COMP");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iMatiere")).SetAsInteger(Matiere->Id);
}

void TEpreuveCompetences::LoadItems()
{
    while (!Query->Eof()) {
        auto *c = new TEpreuveCompetence;
        Items.append(c);
        c->Id = Query->FieldByName(KeyField).AsInteger();
        c->CompetenceMatiereId = Query->FieldByName(QStringLiteral("COMPETENCE_MATIERE_ID")).AsInteger();
        c->Resultat = Query->FieldByName(QStringLiteral("RESULTAT")).AsInteger();
        Query->Next();
    }
}

void TEpreuveCompetences::WriteItem(int index)
{
    // The row refers to its subject result by Id, so the write is refused while that Id is still
    // the -1 of an unsaved one.
    if (Matiere->Id <= 0)
        throw EDistributor(
            QStringLiteral("La matière de l'épreuve doit être enregistrée avant ses compétences."));
    const TEpreuveCompetence *c = GetItem(index);
    Query->FieldByName(QStringLiteral("EPREUVE_ELEVE_MATIERE_ID")).SetAsInteger(Matiere->Id);
    Query->FieldByName(QStringLiteral("COMPETENCE_MATIERE_ID")).SetAsInteger(c->CompetenceMatiereId);
    Query->FieldByName(QStringLiteral("RESULTAT")).SetAsInteger(c->Resultat);
}

bool TEpreuveCompetences::Save()
{
    return SauveDetailEpreuve(*this, [this] {
        if (!Query->Active()) {
            // A list built for a new subject result has not been through Load. SetSQL sets the key
            // and counter names and binds the identifier that the subject result has received
            // since.
            SetSQL();
            OpenQuery();
        }
        return TDistributor::Save();
    });
}

TEpreuveCompetence *TEpreuveCompetences::Add(TEpreuveCompetence *item)
{
    return static_cast<TEpreuveCompetence *>(TDistributor::Add(item));
}

void TEpreuveCompetences::Delete(TEpreuveCompetence *item)
{
    LibereOuSupprime(*this, item);
}

TEpreuveCompetence *TEpreuveCompetences::FindByCompetence(int competenceMatiereId) const
{
    // With two entries for the same competence, the one listed first is returned.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CompetenceMatiereId == competenceMatiereId)
            return GetItem(i);
    return nullptr;
}

// --- subject results of a test ---------------------------------------------------

TEpreuveMatiere::TEpreuveMatiere() = default;
TEpreuveMatiere::~TEpreuveMatiere() = default;

TEpreuveCompetences *TEpreuveMatiere::GetCompetences()
{
    // The list receives the subject result itself and not its Id, so an identifier given after
    // this call is still seen.
    if (!m_competences)
        m_competences = std::make_unique<TEpreuveCompetences>(this);
    return m_competences.get();
}

TEpreuveMatieres::TEpreuveMatieres(TEpreuveEleve *epreuve) : Epreuve(epreuve)
{
    // Same rule as for the competences: the list of an unsaved test starts empty, with its query
    // closed.
    if (Epreuve->Id > 0)
        Load();
}

void TEpreuveMatieres::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM EPREUVE_ELEVE_MATIERE WHERE EPREUVE_ELEVE_ID = :iEpreuve ORDER "
                               "BY EPREUVE_ELEVE_MATIERE_ID");
    KeyField = QStringLiteral("EPREUVE_ELEVE_MATIERE_ID");
    CounterName = QStringLiteral("EPREUVE_ELEVE_MATIERE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEpreuve")).SetAsInteger(Epreuve->Id);
}

void TEpreuveMatieres::LoadItems()
{
    while (!Query->Eof()) {
        auto *m = new TEpreuveMatiere;
        Items.append(m);
        m->Id = Query->FieldByName(KeyField).AsInteger();
        m->MatiereId = Query->FieldByName(QStringLiteral("MATIERE_ID")).AsInteger();
        m->Resultat = Query->FieldByName(QStringLiteral("RESULTAT")).AsString();
        m->Remarques = Query->FieldByName(QStringLiteral("REMARQUES")).AsString();
        Query->Next();
    }
}

void TEpreuveMatieres::WriteItem(int index)
{
    // AfterSaveItem saves this list once the test has its row, so this refusal concerns a subject
    // list saved directly while its test is still new.
    if (Epreuve->Id <= 0)
        throw EDistributor(QStringLiteral("L'épreuve doit être enregistrée avant ses matières."));
    const TEpreuveMatiere *m = GetItem(index);
    Query->FieldByName(QStringLiteral("EPREUVE_ELEVE_ID")).SetAsInteger(Epreuve->Id);
    Query->FieldByName(QStringLiteral("MATIERE_ID")).SetAsInteger(m->MatiereId);
    // "0" is a level the teacher cleared, kept apart from never given.
    if (m->Resultat.isEmpty())
        Query->FieldByName(QStringLiteral("RESULTAT")).Clear();
    else
        Query->FieldByName(QStringLiteral("RESULTAT")).SetAsString(m->Resultat);
    SetFieldText(Query->FieldByName(QStringLiteral("REMARQUES")), m->Remarques);
}

bool TEpreuveMatieres::Save()
{
    // Without a model, a query that is still closed opens by reading.
    return SaveAvecModele(nullptr);
}

bool TEpreuveMatieres::SaveAvecModele(const TQuery *modele)
{
    return SauveDetailEpreuve(*this, [this, modele] {
        if (!Query->Active()) {
            // Needed whichever way the query opens: the list of a new test has neither its key and
            // counter names nor the test's final identifier yet.
            SetSQL();
            if (!OuvreMatieresSansLecture(*this, modele))
                OpenQuery();
        }
        // The callback receives the identifier of a deleted subject result and removes the
        // competence rows that hang on it.
        return SaveDansTransaction(*this, [](int id) {
            for (const char *sql : kDependantsEpreuveMatiere)
                ExecEpreuveSql(sql, id);
        });
    });
}

TEpreuveMatiere *TEpreuveMatieres::Add(TEpreuveMatiere *item)
{
    return static_cast<TEpreuveMatiere *>(TDistributor::Add(item));
}

void TEpreuveMatieres::Delete(TEpreuveMatiere *item)
{
    LibereOuSupprime(*this, item);
}

TEpreuveMatiere *TEpreuveMatieres::FindByMatiere(int matiereId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->MatiereId == matiereId)
            return GetItem(i);
    return nullptr;
}

// --- tests of a pupil ------------------------------------------------------------

TEpreuveEleve::TEpreuveEleve() = default;
TEpreuveEleve::~TEpreuveEleve() = default;

TEpreuveMatieres *TEpreuveEleve::GetMatieres()
{
    if (!m_matieres)
        m_matieres = std::make_unique<TEpreuveMatieres>(this);
    return m_matieres.get();
}

TEpreuvesEleve::TEpreuvesEleve(int eleveId, const QString &codeEtude, const QString &codeGrille)
    : EleveId(eleveId), CodeEtude(codeEtude), CodeGrille(codeGrille)
{
    Load();
}

void TEpreuvesEleve::SetSQL()
{
    // Filtered on both codes as well as on the pupil: tests taken under another class or grid do
    // not appear in this list.
    SelectSQL =
        QStringLiteral("SELECT * FROM EPREUVE_ELEVE WHERE ELEVE_ID = :iEleve AND CODE_ETUDE = :sEtude AND "
                       "CODE_GRILLE = :sGrille ORDER BY EPREUVE_ELEVE_ID");
    KeyField = QStringLiteral("EPREUVE_ELEVE_ID");
    CounterName = QStringLiteral("EPREUVE_ELEVE");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(EleveId);
    Query->ParamByName(QStringLiteral("sEtude")).SetAsString(CodeEtude);
    Query->ParamByName(QStringLiteral("sGrille")).SetAsString(CodeGrille);
}

void TEpreuvesEleve::LoadItems()
{
    while (!Query->Eof()) {
        auto *e = new TEpreuveEleve;
        Items.append(e);
        e->Id = Query->FieldByName(KeyField).AsInteger();
        e->EpreuveNum = Query->FieldByName(QStringLiteral("EPREUVE_NUM")).AsString();
        e->DateEpreuve = Query->FieldByName(QStringLiteral("DATE_EPREUVE")).AsDateTime();
        e->TypeEpreuve = Query->FieldByName(QStringLiteral("TYPE_EPREUVE")).AsInteger();
        e->CodeEtude = Query->FieldByName(QStringLiteral("CODE_ETUDE")).AsString();
        e->CodeGrille = Query->FieldByName(QStringLiteral("CODE_GRILLE")).AsString();
        e->Resultat = Query->FieldByName(QStringLiteral("RESULTAT")).AsInteger();
        Query->Next();
    }
}

void TEpreuvesEleve::WriteItem(int index)
{
    const TEpreuveEleve *e = GetItem(index);
    Query->FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(EleveId);
    SetFieldText(Query->FieldByName(QStringLiteral("EPREUVE_NUM")), e->EpreuveNum);
    SetFieldDateTime(Query->FieldByName(QStringLiteral("DATE_EPREUVE")), e->DateEpreuve);
    Query->FieldByName(QStringLiteral("TYPE_EPREUVE")).SetAsInteger(e->TypeEpreuve);
    // Kept as given: the list reads its tests back by these codes.
    Query->FieldByName(QStringLiteral("CODE_ETUDE")).SetAsString(e->CodeEtude);
    Query->FieldByName(QStringLiteral("CODE_GRILLE")).SetAsString(e->CodeGrille);
    Query->FieldByName(QStringLiteral("RESULTAT")).SetAsInteger(e->Resultat);
}

void TEpreuvesEleve::AfterSaveItem(int index)
{
    // The test's row comes first, so that its Id is known when the subject rows refer to it.
    TEpreuveEleve *e = GetItem(index);
    if (!e->HasMatieres())
        return;
    // A test just made has no subject row to read: the list of an earlier
    // test, open already, lends its columns.
    const TQuery *modele = nullptr;
    // Looks back from the nearest earlier test and stops at the first usable list. With three new
    // tests saved in order, each with subjects, the first finds no model and reads, the second
    // borrows from the first and the third from the second.
    for (int i = index - 1; i >= 0 && !modele; --i) {
        TEpreuveEleve *autre = GetItem(i);
        // HasMatieres is asked first because GetMatieres would create the list, and read it for a
        // stored test. A closed query has no columns to lend.
        if (autre->HasMatieres() && autre->GetMatieres()->Query->State() != TDataSetState::dsInactive)
            modele = autre->GetMatieres()->Query.get();
    }
    e->GetMatieres()->SaveAvecModele(modele);
}

bool TEpreuvesEleve::Save()
{
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        // Lists are registered before the first write. Only those already created count: one that
        // was never asked for holds no change, and creating it here would read it for nothing.
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->HasMatieres())
                tx.Track(*GetItem(i)->GetMatieres());
        SaveDansTransaction(*this, [](int id) {
            // Run in the order of the table, competences before subjects.
            for (const char *sql : kDependantsEpreuve)
                ExecEpreuveSql(sql, id);
        });
        // Reached only after the tests and the subject lists saved by AfterSaveItem have all gone
        // through; an exception on the way leaves the block before the commit.
        tx.Commit();
    });
    return true;
}

TEpreuveEleve *TEpreuvesEleve::Add(TEpreuveEleve *epreuve)
{
    return static_cast<TEpreuveEleve *>(TDistributor::Add(epreuve));
}

void TEpreuvesEleve::Delete(TEpreuveEleve *epreuve)
{
    LibereOuSupprime(*this, epreuve);
}

TEpreuveEleve *TEpreuvesEleve::FindByNum(const QString &num) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EpreuveNum == num)
            return GetItem(i);
    return nullptr;
}

// Finds a subject result or throws, and never returns null, so the callers below use the result
// without a test.
TEpreuveMatiere *TEpreuvesEleve::GetMatiere(int num, int matiereId)
{
    // The number becomes text without padding: 3 looks for "3" and does not find a test stored as
    // "03".
    TEpreuveEleve *e = FindByNum(QString::number(num));
    if (!e)
        throw EEpreuveEleveNotFound(
            QStringLiteral("Aucune épreuve n'a été créée pour l'élève (ID = %1)").arg(EleveId));
    TEpreuveMatiere *m = e->GetMatieres()->FindByMatiere(matiereId);
    if (!m)
        throw EEpreuveMatiereNotFound(
            QStringLiteral("La matière n'est pas liées à l'épreuve sélectionné pour l'élève (ID = %1)")
                .arg(EleveId));
    return m;
}

void TEpreuvesEleve::AjouteCompetences(const TCompetencesMatiereListe &competences, int num, int matiereId)
{
    // Throws before the loop when the test or the subject is missing, so nothing has been added by
    // then.
    TEpreuveCompetences *entrees = GetMatiere(num, matiereId)->GetCompetences();
    for (const TCompetenceMatiere *competence : competences) {
        // Null pointers and competences already entered are passed over. Given 4, 7 and 7 with 4
        // already there, the first 7 is added and the second is then found, so one entry is
        // created.
        if (!competence || entrees->FindByCompetence(competence->Id))
            continue;
        auto *c = new TEpreuveCompetence;
        c->CompetenceMatiereId = competence->Id;
        entrees->Add(c);
        // Each entry is saved by itself and this method opens no transaction around the loop: an
        // exception stops the remaining additions. The subject result must already be stored, or
        // WriteItem refuses.
        entrees->Save();
    }
}

void TEpreuvesEleve::RetireCompetences(const TCompetencesMatiereListe &competences, int num, int matiereId)
{
    TEpreuveCompetences *entrees = GetMatiere(num, matiereId)->GetCompetences();
    for (const TCompetenceMatiere *competence : competences) {
        // A competence that is null or has no entry is skipped rather than reported.
        TEpreuveCompetence *c = competence ? entrees->FindByCompetence(competence->Id) : nullptr;
        if (!c)
            continue;
        // Delete frees an entry that was never stored, so c must not be read after this line.
        entrees->Delete(c);
        entrees->Save();
    }
}

void TEpreuvesEleve::EnregistreCompetence(int num, int matiereId, TEpreuveCompetence *entree)
{
    // Tested before GetMatiere, so a null entry returns quietly even when the test or the subject
    // does not exist.
    if (!entree)
        return;
    // The entry given is stored, new or changed: the callers have just given
    // it its level.
    TEpreuveCompetences *entrees = GetMatiere(num, matiereId)->GetCompetences();
    entrees->Add(entree);
    entrees->Save();
}

void TEpreuvesEleve::AnnuleCompetence(int num, int matiereId, TEpreuveCompetence *entree)
{
    if (!entree)
        return;
    TEpreuveCompetences *entrees = GetMatiere(num, matiereId)->GetCompetences();
    // Cancelling keeps the entry and its row, at level 0; removing them is the work of
    // RetireCompetences.
    entree->Resultat = 0;
    // The entry goes through Add even when already listed, so that the save takes its new level
    // into account.
    entrees->Add(entree);
    entrees->Save();
}

void TEpreuvesEleve::SetResultatMatiere(int num, int matiereId, const QString &resultat)
{
    TEpreuveMatiere *m = GetMatiere(num, matiereId);
    m->Resultat = resultat;
    // FindByNum cannot return null here: GetMatiere has just found the same test or thrown.
    TEpreuveMatieres *matieres = FindByNum(QString::number(num))->GetMatieres();
    // m is already in this list; handing it to Add again is how its change is announced to the
    // save.
    matieres->Add(m);
    matieres->Save();
}

void TEpreuvesEleve::SetRemarquesMatiere(int num, int matiereId, const QString &remarques)
{
    TEpreuveMatiere *m = GetMatiere(num, matiereId);
    m->Remarques = remarques;
    // Same path as for the overall level: the item is changed, passed to Add again, and its list
    // saved.
    TEpreuveMatieres *matieres = FindByNum(QString::number(num))->GetMatieres();
    matieres->Add(m);
    matieres->Save();
}

int TEpreuvesEleve::ListeCompetences(TEpreuveCompetenceLines &liste, int num, int matiereId)
{
    liste.clear();
    // Does not go through GetMatiere, because a missing test or subject is an ordinary answer here
    // and not an error.
    TEpreuveEleve *e = FindByNum(QString::number(num));
    TEpreuveMatiere *m = e ? e->GetMatieres()->FindByMatiere(matiereId) : nullptr;
    if (!m)
        return 0;
    TEpreuveCompetences *entrees = m->GetCompetences();
    QSet<int> vues;
    for (int i = 0; i < entrees->Count(); ++i) {
        TEpreuveCompetence *c = entrees->GetItem(i);
        // The first entry of a competence is kept. Entries for 12, 15 and 12 give the lines "12"
        // and "15" and a result of 2, the line "12" carrying the first of its two entries.
        if (vues.contains(c->CompetenceMatiereId))
            continue;
        vues.insert(c->CompetenceMatiereId);
        // The line points to the entry without owning it, so it must not be used once the entry
        // has been deleted or its list destroyed.
        liste.append({QString::number(c->CompetenceMatiereId), c});
    }
    return static_cast<int>(liste.size());
}

// --- the pupil's tests and the grid's definitions ----------------------------------

TEpreuvesEleve *TEleve::GetEpreuves()
{
    // The grid's codes come first; the pupil's own codes serve only when there is no grid.
    TGrille *grille = GetGrille();
    const QString classe = grille ? grille->ClasseCode : CLASSE_CODE;
    const QString codeGrille = grille ? grille->GrilleCode : GRILLE_CODE;
    // The codes count only when the list is built: a list already cached keeps those it was given,
    // whatever the pupil's grid has become, until ReleaseEpreuves.
    return Cache.Slot(TCacheEleve::Epreuves).GetOrCreate<TEpreuvesEleve>([this, classe, codeGrille] {
        return std::make_unique<TEpreuvesEleve>(ELEVE_ID, classe, codeGrille);
    });
}

void TEleve::ReleaseEpreuves()
{
    // Pointers obtained from GetEpreuves, and the items below them, must not be kept across this
    // call. The next GetEpreuves builds a list with the codes of that moment.
    Cache.Release(TCacheEleve::Epreuves);
}

namespace {
// Brings one test in step with its definition; the caller saves.
void AccordeEpreuve(TEpreuvesEleve &epreuves, TEpreuveEleve *epreuve, TEpreuveIntegreeClasse *definition,
                    const TGrille &grille)
{
    TEIMatieresClasse *sujets = definition->GetMatieres();
    // Three cases: no test yet, so one is made from the definition; a date or type that differs,
    // so both are copied and the test is marked through Add; or nothing to change in the test
    // itself.
    if (!epreuve) {
        epreuve = new TEpreuveEleve;
        // Written by the same conversion as in the search by number, so that FindByNum finds the
        // test again.
        epreuve->EpreuveNum = QString::number(definition->NumEpreuve);
        epreuve->CodeEtude = grille.ClasseCode;
        epreuve->CodeGrille = grille.GrilleCode;
        epreuve->DateEpreuve = definition->DateEpreuve;
        epreuve->TypeEpreuve = definition->TypeEvaluation;
        epreuves.Add(epreuve);
    } else if (epreuve->DateEpreuve.Value() != definition->DateEpreuve.Value() ||
               epreuve->TypeEpreuve != definition->TypeEvaluation) {
        epreuve->DateEpreuve = definition->DateEpreuve;
        epreuve->TypeEpreuve = definition->TypeEvaluation;
        epreuves.Add(epreuve);
    }
    // For a test made just above, this creates an empty list without reading, since its Id is not
    // yet positive.
    TEpreuveMatieres *matieres = epreuve->GetMatieres();
    QSet<int> couvertes;
    for (int i = 0; i < sujets->Count(); ++i) {
        const int matiereId = sujets->GetItem(i)->MatiereId;
        couvertes.insert(matiereId);
        // A subject already present is left alone, with its level, remark and competences.
        if (matieres->FindByMatiere(matiereId))
            continue;
        auto *m = new TEpreuveMatiere;
        m->MatiereId = matiereId;
        matieres->Add(m);
    }
    // Runs backwards because Delete shortens the list: only positions already visited shift.
    for (int i = matieres->Count() - 1; i >= 0; --i) {
        TEpreuveMatiere *m = matieres->GetItem(i);
        // A subject dropped from the definition goes only if no competence is entered under it.
        // With 5 and 8 defined and 5, 9 and 11 on the test, 11 having a competence, 8 is added, 9
        // is deleted and 11 stays.
        if (!couvertes.contains(m->MatiereId) && m->GetCompetences()->Count() == 0)
            matieres->Delete(m);
    }
}
} // namespace

void TEleve::MetAJourLesEpreuves(TGrille *grille)
{
    if (!grille)
        return;
    TEpreuvesIntegreesClasse *definitions = grille->GetEpreuvesIntegreesClasse();
    TEpreuvesEleve *epreuves = GetEpreuves();
    bool aEnregistrer = false;
    // The definitions lead the loop: a test of the pupil whose number matches no definition is not
    // touched.
    for (int d = 0; d < definitions->Count(); ++d) {
        TEpreuveIntegreeClasse *definition = definitions->GetItem(d);
        TEpreuveEleve *epreuve = epreuves->FindByNum(QString::number(definition->NumEpreuve));
        // GetEpreuves takes its codes from the pupil, and they may differ from those of the grid
        // given here. A test held under other codes is neither changed nor deleted.
        if (epreuve &&
            (epreuve->CodeEtude != grille->ClasseCode || epreuve->CodeGrille != grille->GrilleCode))
            continue;
        // A definition counts as filled in once it has a date, a type or at least one subject. A
        // blank one creates no test and removes the one the pupil already has.
        const bool definie = !definition->DateEpreuve.IsZero() || definition->TypeEvaluation != 0 ||
                             definition->GetMatieres()->Count() > 0;
        if (definie)
            AccordeEpreuve(*epreuves, epreuve, definition, *grille);
        else if (epreuve)
            epreuves->Delete(epreuve);
        else
            continue;
        // Set for each definition handled, even one already in step; it stays false only when all
        // were skipped.
        aEnregistrer = true;
    }
    // All the pupil's tests in one save, one transaction: a failure leaves
    // them as they were.
    if (aEnregistrer)
        epreuves->Save();
}

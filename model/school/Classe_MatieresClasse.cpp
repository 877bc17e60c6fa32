/*
 * Manages the timetable of a class and grid for one year as three nested lists: class subjects,
 * their teacher entries, and the pupils of each entry. Teachers and pupils are loaded on first
 * use, and saving runs downwards because each level stores the identifier of the one above.
 * ChargeGrilles fills many timetables from two year-wide selects. Other methods reorder, copy from
 * earlier years and search, while two lists over joins answer questions about pupils and subjects.
 * Items dropped before their first save are kept alive in m_retires, from which Add takes them
 * back.
 */
#include "model/school/Classe_MatieresClasse.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "platform/TDatabase.h"

#include <QHash>

#include <functional>
#include <optional>
#include <tuple>

// Thirteen labels at positions 0 to 12, the kinds stored as the digits "0" to "C". The order is
// therefore tied to the stored rows.
const QStringList TypesMatiereClasse = {QStringLiteral("Cours Généraux"),
                                        QStringLiteral("Activité - Cours Techniques"),
                                        QStringLiteral("Travaux Pratiques"),
                                        QStringLiteral("Compétence Seuil"),
                                        QStringLiteral("Compétence Comportementale"),
                                        QStringLiteral("Comportement"),
                                        QStringLiteral("OBG hors profil"),
                                        QStringLiteral("Modulaire"),
                                        QStringLiteral("Cours de sciences"),
                                        QStringLiteral("Cours Histoire-Géo"),
                                        QStringLiteral("Module comp."),
                                        QStringLiteral("Module comp. niv.1"),
                                        QStringLiteral("Module comp. niv.2")};

// Same positions as TypesMatiereClasse, with another label at 4. It stops at 9, so a kind from 10
// to 12 has no entry here and must not be used as an index.
const QStringList TypesMatiereClasseDASPA = {
    QStringLiteral("Cours Généraux"),    QStringLiteral("Activité - Cours Techniques"),
    QStringLiteral("Travaux Pratiques"), QStringLiteral("Compétence Seuil"),
    QStringLiteral("Compétence DASPA"),  QStringLiteral("Comportement"),
    QStringLiteral("OBG hors profil"),   QStringLiteral("Modulaire"),
    QStringLiteral("Cours de sciences"), QStringLiteral("Cours Histoire-Géo")};

// Positions 2 to 4 hold empty strings to keep "COMPO" at position 5. There is no entry from 6 on,
// so check the index first.
const QStringList CodesTypeMatiereClasse = {QStringLiteral("M"), QStringLiteral("ACT"),  QString(), QString(),
                                            QString(),           QStringLiteral("COMPO")};

namespace {

// The order of a grid's class subjects. NULL sorts first on one server and
// last on the other: each root comes before the sub-subjects that share its
// position on both, and these in one order on both.
const QString kOrdreLignesMatieresClasse =
    QStringLiteral("POS, COALESCE(ROOT_MATIERECLASSE, 0), MATIERESCLASSEID");

const QString kMessageMatiereAbsente =
    QStringLiteral("La matière assignée à la classe n'existe pas dans la liste des matières disponibles");
const QString kMessageProfesseurAbsent = QStringLiteral(
    "Le professeur assignée à la classe n'existe pas dans la liste des professeurs disponibles");

// ---------------------------------------------------------------- optional columns

// A column that older databases lack: it ends the guarded run it is in.
class EColonneAbsente : public Exception
{
public:
    using Exception::Exception;
};

// To be called inside Garde, which takes the exception of a missing column as the end of its run;
// elsewhere the exception would reach the caller.
TField &Colonne(TQuery &query, const QString &name)
{
    if (TField *f = query.FindField(name))
        return *f;
    throw EColonneAbsente(name);
}

// A column found once for all the rows (see TColonnesMatiereClasse).
TField &ColonneLue(TField *f)
{
    if (f)
        return *f;
    throw EColonneAbsente(QStringLiteral("colonne absente"));
}

// Runs reads or writes of columns that older databases may lack or hold in
// another form: the first missing or unreadable one ends the run, keeping
// what was done before it.
template <class Step> void Garde(Step &&step)
{
    // Nothing is undone when the step stops, so the order of statements in it decides what is
    // kept. Exceptions of other kinds pass through to the caller.
    try {
        step();
    } catch (const EColonneAbsente &) {
    } catch (const EConvertError &) {
    }
}

// Zero gives the bare name, the main teacher's column: ("FONCTION_ID", 0) gives "FONCTION_ID" and
// ("FONCTION_ID", 3) gives "FONCTION_ID3".
QString Numbered(const char *base, int n)
{
    return n == 0 ? QString::fromLatin1(base) : QString::fromLatin1(base) + QString::number(n);
}

// The further teachers 1 to 8 and their settings; functions and statuses
// start with the main teacher's (index 0).
TProfesseur *TMatiereClasse::*const kProfesseurs[] = {
    &TMatiereClasse::Professeur1, &TMatiereClasse::Professeur2, &TMatiereClasse::Professeur3,
    &TMatiereClasse::Professeur4, &TMatiereClasse::Professeur5, &TMatiereClasse::Professeur6,
    &TMatiereClasse::Professeur7, &TMatiereClasse::Professeur8};
// Shifted by one against kProfesseurs: kProfesseurs[2] is Professeur3, whose function is
// kFonctions[3]. The same holds for kStatuts.
int TMatiereClasse::*const kFonctions[] = {
    &TMatiereClasse::FONCTION_ID,  &TMatiereClasse::FONCTION_ID1, &TMatiereClasse::FONCTION_ID2,
    &TMatiereClasse::FONCTION_ID3, &TMatiereClasse::FONCTION_ID4, &TMatiereClasse::FONCTION_ID5,
    &TMatiereClasse::FONCTION_ID6, &TMatiereClasse::FONCTION_ID7, &TMatiereClasse::FONCTION_ID8};
int TMatiereClasse::*const kStatuts[] = {
    &TMatiereClasse::TYPE_STATUT_PROF,  &TMatiereClasse::TYPE_STATUT_PROF1,
    &TMatiereClasse::TYPE_STATUT_PROF2, &TMatiereClasse::TYPE_STATUT_PROF3,
    &TMatiereClasse::TYPE_STATUT_PROF4, &TMatiereClasse::TYPE_STATUT_PROF5,
    &TMatiereClasse::TYPE_STATUT_PROF6, &TMatiereClasse::TYPE_STATUT_PROF7,
    &TMatiereClasse::TYPE_STATUT_PROF8};
// Aligned with kProfesseurs, without the shift: index 0 is further teacher 1. The main teacher's
// hours are in NB_HEURE_PROF, outside this table.
double TMatiereClasse::*const kHeures[] = {&TMatiereClasse::HEURE_PROF1, &TMatiereClasse::HEURE_PROF2,
                                           &TMatiereClasse::HEURE_PROF3, &TMatiereClasse::HEURE_PROF4,
                                           &TMatiereClasse::HEURE_PROF5, &TMatiereClasse::HEURE_PROF6,
                                           &TMatiereClasse::HEURE_PROF7, &TMatiereClasse::HEURE_PROF8};

// A missing catalogue gives the same answer as an unknown teacher, and each caller decides whether
// that is an error.
TProfesseur *TrouveProfesseur(const TProfesseurs *catalogue, int id)
{
    return catalogue ? catalogue->FindById(id) : nullptr;
}

// Clearing the field matters on a row that already exists: without it a teacher taken off the
// class subject would stay in the column.
void EcritProfesseur(TField &field, const TProfesseur *teacher)
{
    if (teacher)
        field.SetAsInteger(teacher->Id);
    else
        field.Clear();
}

// The -1 equals none of the categories, so callers can compare without a null test. A match with a
// real category also proves that both the class subject and its Matiere are set.
int Categorie(const TMatiereClasse *classSubject)
{
    return classSubject && classSubject->Matiere ? classSubject->Matiere->TYPE_MATIERE : -1;
}

// ---------------------------------------------------------------- saving

void ExecAvecId(const char *sql, int id)
{
    // The statement must contain the parameter :iId, the one value bound here.
    TQueryInternal q;
    q.SQL().Add(QString::fromLatin1(sql));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.ExecSQL();
}

// Whether a save would write anything, down to the teachers' pupils: the
// refusal must come before the transaction, which would turn it into a
// database error.
bool ElevesModifies(TMatiereClasseProf *entry)
{
    // HasEleves is asked first because GetEleves creates and loads a list that does not exist yet.
    return entry->HasEleves() && entry->GetEleves()->IsModified();
}

bool ProfesseursModifies(TMatiereClasseProfesseurs *teachers)
{
    // A list that was never built cannot hold changes.
    if (!teachers)
        return false;
    // The entries' own changes come first; the pupils are looked at only when the list itself is
    // unchanged.
    if (teachers->IsModified())
        return true;
    for (int i = 0; i < teachers->Count(); ++i)
        if (ElevesModifies(teachers->GetItem(i)))
            return true;
    return false;
}

// The one right demanded by the saves of class subjects, teachers and pupils alike.
const TDroitEcriture kDroitMatieresClasse{.Module = ModuleDroit::Etablissement};

} // namespace

// Deletes an item and, if it was in the list but never written (Id -1), hands it to kept so that
// pointers to it stay valid. With a null kept, such an item is left to the caller.
void DeleteEtGarde(TDistributor &list, TBaseObject *item, TItemsRetires *kept)
{
    // Worked out before the deletion, which may take the item out of Items and so change the
    // answer.
    const bool dropped = item->Id == -1 && list.Items.contains(item);
    list.TDistributor::Delete(item);
    if (dropped && kept)
        kept->Garde(item);
}

// ---------------------------------------------------------------- kept items

void TItemsRetires::Garde(TBaseObject *item)
{
    // Takes ownership: the item is destroyed with this store unless Reprend gives it back. Storing
    // the same item twice would destroy it twice.
    m_items.emplace_back(item);
}

// Gives up ownership of an item that goes back into a list. An item that is not stored here is
// ignored, so Add can call this for every object it receives.
void TItemsRetires::Reprend(TBaseObject *item)
{
    for (auto it = m_items.begin(); it != m_items.end(); ++it)
        if (it->get() == item) {
            // Must come before the erase, which would otherwise destroy the object that the caller
            // is about to use.
            it->release();
            m_items.erase(it);
            return;
        }
}

// ---------------------------------------------------------------- class subject

TMatiereClasse::TMatiereClasse(TProfesseurs *professeurs) : Professeurs(professeurs) {}

TMatiereClasse::~TMatiereClasse() = default;

// A sub-subject of religion, language or girls-boys shows its parent first: "Langue I" and
// "Anglais" give "Langue I : Anglais". Other sub-subjects show their own label, and a class
// subject without Matiere gives a null string.
QString TMatiereClasse::GetDisplayName() const
{
    const int category = Categorie(this);
    // Matiere needs no test of its own in this branch, since a category that matches proves it is
    // set.
    if (Parent && Parent->Matiere &&
        (category == kMatiereReligion || category == kMatiereLangue || category == kMatiereFillesGarcons))
        return Parent->Matiere->LIBELLE_OFFICIEL + QStringLiteral(" : ") + Matiere->LIBELLE_OFFICIEL;
    return Matiere ? Matiere->LIBELLE_OFFICIEL : QString();
}

// Works like GetDisplayName, except that a religion sub-subject shows its own label without the
// parent's.
QString TMatiereClasse::GetDisplayNameLangue() const
{
    const int category = Categorie(this);
    if (Parent && Parent->Matiere && (category == kMatiereLangue || category == kMatiereFillesGarcons))
        return Parent->Matiere->LIBELLE_OFFICIEL + QStringLiteral(" : ") + Matiere->LIBELLE_OFFICIEL;
    return Matiere ? Matiere->LIBELLE_OFFICIEL : QString();
}

// Two conditions together: the kind is not the threshold competence and SEUIL is at least 1. A
// SEUIL of 0 means not evaluated.
bool TMatiereClasse::IsEvaluee() const
{
    return TYPE_MATIERE != kTypeMatiereClasseCompetenceSeuil && SEUIL >= 1;
}

// Builds the list on first use and keeps it. If ChargeGrilles left the teacher rows here, the list
// is filled from them; otherwise its constructor runs its own select. The list belongs to this
// object, so callers must not delete it.
TMatiereClasseProfesseurs *TMatiereClasse::GetProfesseurs()
{
    if (!m_professeurs) {
        if (m_professeursLus)
            m_professeurs.reset(new TMatiereClasseProfesseurs(this, *m_professeursLus));
        else
            m_professeurs = std::make_unique<TMatiereClasseProfesseurs>(this);
        // The rows serve once: from here on the list itself is the reference, and the copy would
        // only go stale.
        m_professeursLus.reset();
    }
    return m_professeurs.get();
}

void TMatiereClasse::ReleaseProfesseurs()
{
    // Unsaved changes to the teachers go with the list, and pointers obtained from GetProfesseurs
    // are no longer valid.
    m_professeurs.reset();
    // Asked for again, the teachers are read again, as for a list loaded alone.
    m_professeursLus.reset();
}

// The teacher must not be null. A duplicate is recognised by identifier, so an entry whose teacher
// is not in the catalogue counts too, and the exception comes before anything is created.
void TMatiereClasse::AddProfesseur(TProfesseur *teacher)
{
    TMatiereClasseProfesseurs *list = GetProfesseurs();
    if (list->FindByProfesseur(teacher->Id))
        throw EProfAttribue(QStringLiteral("Ce professeur est déjà attribué à la matière de cette classe"));
    auto *entry = new TMatiereClasseProf;
    entry->Professeur = teacher;
    entry->PROFESSEUR_ID = teacher->Id;
    list->Add(entry);
}

// Does nothing when the teacher has no entry. The removal of loaded pupils is saved at once by
// ClearEleves, whereas that of the entry waits for the next save of the teacher list.
void TMatiereClasse::RemoveProfesseur(TProfesseur *teacher)
{
    TMatiereClasseProfesseurs *list = GetProfesseurs();
    TMatiereClasseProf *entry = list->FindByProfesseur(teacher->Id);
    if (!entry)
        return;
    if (entry->HasEleves())
        entry->ClearEleves();
    DeleteEtGarde(*list, entry, &list->m_retires);
}

// A main teacher settles the question alone, and the teacher entries are then not even loaded.
// Without one, the entries are searched.
bool TMatiereClasse::IsProfesseur(const TProfesseur *teacher)
{
    if (Professeur)
        return Professeur == teacher;
    // Entries whose teacher is not in the catalogue hold a null pointer; without this test a null
    // teacher would match one of them.
    if (!teacher)
        return false;
    TMatiereClasseProfesseurs *list = GetProfesseurs();
    for (int i = 0; i < list->Count(); ++i)
        if (list->GetItem(i)->Professeur == teacher)
            return true;
    return false;
}

// Two answers in one. For a teaching group, list receives all known teachers and the first is
// returned, whatever the pupil. Otherwise list stays empty and the teacher whose entry holds the
// pupil is returned, or null if none does.
TProfesseur *TMatiereClasse::GetProfesseurEleve(int pupilId, QList<TProfesseur *> &list)
{
    list.clear();
    TMatiereClasseProfesseurs *entries = GetProfesseurs();
    if (FLG_GROUPE_ENSEIGNANT) {
        for (int i = 0; i < entries->Count(); ++i)
            if (TProfesseur *teacher = entries->GetItem(i)->Professeur)
                list << teacher;
        return list.isEmpty() ? nullptr : list.first();
    }
    for (int i = 0; i < entries->Count(); ++i)
        if (entries->GetItem(i)->GetEleves()->HasEleve(pupilId))
            return entries->GetItem(i)->Professeur;
    return nullptr;
}

// With a main teacher nothing is counted, and the answer is true just for a count of zero.
// Otherwise the entries' sizes are added up: 12 and 10 pupils are complete for a pupilCount of 22.
// Totals are compared, not identities.
bool TMatiereClasse::IsRepartitionComplete(int pupilCount)
{
    if (Professeur)
        return pupilCount == 0;
    TMatiereClasseProfesseurs *entries = GetProfesseurs();
    int assigned = 0;
    for (int i = 0; i < entries->Count(); ++i)
        assigned += entries->GetItem(i)->GetEleves()->Count();
    return assigned == pupilCount;
}

// Compares by GetProfesseurId, so an entry whose teacher is missing from the catalogue still
// counts as another teacher. The pupils of the entries examined are loaded on the way.
bool TMatiereClasse::IsEleveAutreProfesseur(int pupilId, int teacherId)
{
    TMatiereClasseProfesseurs *entries = GetProfesseurs();
    for (int i = 0; i < entries->Count(); ++i) {
        TMatiereClasseProf *entry = entries->GetItem(i);
        if (entry->GetProfesseurId() != teacherId && entry->GetEleves()->HasEleve(pupilId))
            return true;
    }
    return false;
}


// ---------------------------------------------------------------- class-subject list

TMatieresClasse::TMatieresClasse(const QString &classCode, const QString &gridCode, int year,
                                 TMatieres *matieres, TProfesseurs *professeurs)
    : CODEETUDE(classCode), CODEGRILLE(gridCode), ANNEESCOLAIRE(year), Matieres(matieres),
      Professeurs(professeurs)
{
    // The codes, the year and both catalogues must be set by now: the select is built from the
    // former and the rows are resolved against the latter.
    Load();
}

TMatieresClasse::TMatieresClasse(const QString &classCode, const QString &gridCode, int year,
                                 TMatieres *matieres, TProfesseurs *professeurs, TSansLecture)
    : CODEETUDE(classCode), CODEGRILLE(gridCode), ANNEESCOLAIRE(year), Matieres(matieres),
      Professeurs(professeurs)
{
    // Prepares the select without reading anything; ChargeGrilles then supplies the rows through
    // LitLigne.
    SetSQL();
}

// Reads many timetables of one year with two selects instead of several per grid. The result runs
// parallel to grids: element i belongs to pair i. It is null when a code is null, when the pair
// already occurred earlier in grids, or when one of its rows could not be read, so callers must
// test each element.
std::vector<std::unique_ptr<TMatieresClasse>>
TMatieresClasse::ChargeGrilles(const QList<QPair<QString, QString>> &grids, int year, TMatieres *matieres,
                               TProfesseurs *professeurs)
{
    // What has to be remembered per list while the rows of all grids go by: the parent links still
    // to be resolved, and whether a row failed.
    struct Lecture
    {
        QList<QPair<TMatiereClasse *, int>> parents;
        bool echec = false;
    };
    std::vector<std::unique_ptr<TMatieresClasse>> listes(grids.size());
    std::vector<Lecture> lectures(grids.size());
    // Codes compared exactly, as the list's own select does; a NULL code
    // matches no row.
    const auto cle = [](const QString &etude, const QString &grille) -> QString {
        // The separator keeps pairs apart whose joined text is equal: without it, "1A" with "B"
        // and "1" with "AB" would both give "1AB".
        return etude + QChar(0x1F) + grille;
    };
    QHash<QString, int> parCle;
    for (int i = 0; i < grids.size(); ++i) {
        const auto &[etude, grille] = grids[i];
        // The first occurrence of a pair gets the list, because the key can lead to one index
        // only.
        if (etude.isNull() || grille.isNull() || parCle.contains(cle(etude, grille)))
            continue;
        parCle.insert(cle(etude, grille), i);
        listes[i].reset(new TMatieresClasse(etude, grille, year, matieres, professeurs, TSansLecture{}));
    }
    if (parCle.isEmpty())
        return listes;

    // Live, so that the rows as read are kept for the lists' later saves.
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("SELECT * FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee ORDER BY CODEETUDE, "
                       "CODEGRILLE, ") +
        kOrdreLignesMatieresClasse);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(year);
    q.Open();
    const TField &etude = q.FieldByName(QStringLiteral("CODEETUDE"));
    const TField &grille = q.FieldByName(QStringLiteral("CODEGRILLE"));
    // The columns are located once and then serve every row. They point into the fields of q, so
    // they must not be used after it.
    std::optional<TColonnesMatiereClasse> colonnes;
    if (!q.Eof())
        colonnes.emplace(q);
    while (!q.Eof()) {
        if (!etude.IsNull() && !grille.IsNull()) {
            const auto it = parCle.constFind(cle(etude.AsString(), grille.AsString()));
            // Rows of grids that were not asked for are passed over, as are the remaining rows of
            // a list that has already failed.
            if (it != parCle.constEnd() && !lectures[*it].echec) {
                try {
                    listes[*it]->LitLigne(*colonnes, lectures[*it].parents);
                } catch (const EAbort &) {
                    // An abort ends the whole reading instead of marking one list as failed.
                    throw;
                } catch (const Exception &) {
                    // One unreadable row costs its own list, not the others; the list is dropped
                    // after the reading.
                    lectures[*it].echec = true;
                }
            }
        }
        q.Next();
    }
    // Taken before the query is closed. It covers the whole year and is handed to each list
    // further down.
    const TQuery::RowBases lignesLues = q.SeenRows();
    q.Close();

    // The teacher rows of the year's class subjects, by class subject.
    TQueryInternal p;
    // Ordered by entry within the class subject, the order that the teacher list's own select
    // uses. Rows of grids that were not asked for are read too and simply stay unused.
    p.SQL().Add(QStringLiteral("SELECT * FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID IN (SELECT "
                               "MATIERESCLASSEID FROM MATIERES_CLASSES WHERE ANNEESCOLAIRE = :iAnnee) "
                               "ORDER BY MATIERESCLASSEID, MATIERESCLASSESPROF_ID"));
    p.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(year);
    p.Open();
    // Key: the class subject's identifier. Value: pairs of entry identifier and teacher
    // identifier, in the order read.
    QHash<int, QList<QPair<int, int>>> professeursLus;
    const TField &entree = p.FieldByName(QStringLiteral("MATIERESCLASSESPROF_ID"));
    const TField &matiereClasse = p.FieldByName(QStringLiteral("MATIERESCLASSEID"));
    const TField &professeur = p.FieldByName(QStringLiteral("PROFESSEUR_ID"));
    while (!p.Eof()) {
        professeursLus[matiereClasse.AsInteger()].append({entree.AsInteger(), professeur.AsInteger()});
        p.Next();
    }
    const TQuery::RowBases professeursVus = p.SeenRows();
    p.Close();

    for (size_t i = 0; i < listes.size(); ++i) {
        TMatieresClasse *liste = listes[i].get();
        if (!liste)
            continue;
        // Dropping the list also destroys the class subjects read before the failure, so no
        // half-read timetable is returned.
        if (lectures[i].echec) {
            listes[i].reset();
            continue;
        }
        // Possible only now that all rows of the list are in Items.
        liste->RattacheParents(lectures[i].parents);
        for (int j = 0; j < liste->Count(); ++j) {
            TMatiereClasse *mc = liste->GetItem(j);
            // A class subject without teacher rows gets an empty set of rows, not a null pointer.
            // GetProfesseurs therefore still treats it as read and runs no select for it.
            mc->m_professeursLus = std::make_unique<TMatiereClasse::TProfesseursLus>(
                TMatiereClasse::TProfesseursLus{professeursLus.value(mc->Id), professeursVus});
        }
        // Opened at its first use, seeing the rows as they were read here.
        liste->Query->Reopen();
        liste->Query->KeepSeenRows(lignesLues);
    }
    return listes;
}

void TMatieresClasse::SetSQL()
{
    // The codes are free text and go in as parameters, while the year is a number and is written
    // into the select.
    SelectSQL =
        QStringLiteral("SELECT * FROM MATIERES_CLASSES WHERE CODEETUDE = :sCodeEtude AND CODEGRILLE = "
                       ":sCodeGrille AND ANNEESCOLAIRE = ") +
        QString::number(ANNEESCOLAIRE) + QStringLiteral(" ORDER BY ") + kOrdreLignesMatieresClasse;
    KeyField = QStringLiteral("MATIERESCLASSEID");
    CounterName = QStringLiteral("MATIERES_CLASSES");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("sCodeEtude")).SetAsString(CODEETUDE);
    Query->ParamByName(QStringLiteral("sCodeGrille")).SetAsString(CODEGRILLE);
}

// Reads this list's own select. The columns are located when there is at least one row, and the
// parents are linked after the last one.
void TMatieresClasse::LoadItems()
{
    TQuery &q = *Query;
    QList<QPair<TMatiereClasse *, int>> parents;
    if (!q.Eof()) {
        const TColonnesMatiereClasse colonnes(q);
        while (!q.Eof()) {
            LitLigne(colonnes, parents);
            q.Next();
        }
    }
    RattacheParents(parents);
}

// Looks up the columns once so that reading a row needs no search by name. Columns every database
// has go through FieldByName; the optional ones may be null and are later read through ColonneLue
// inside Garde.
TColonnesMatiereClasse::TColonnesMatiereClasse(TQuery &q)
{
    auto obligatoire = [&](const char *name) { return &q.FieldByName(QString::fromLatin1(name)); };
    auto facultative = [&](const QString &name) { return q.FindField(name); };
    Id = obligatoire("MATIERESCLASSEID");
    Matiere = obligatoire("MATIEREID");
    Professeur = obligatoire("PROFID");
    CodeMatiere = obligatoire("CODE_MATIERE");
    NbHeureMatiere = obligatoire("NB_HEURE_MATIERE");
    TypeDivision = obligatoire("TYPE_DIVISION");
    Pos = obligatoire("POS");
    GroupeEnseignant = obligatoire("FLG_GROUPE_ENSEIGNANT");
    FormationCommune = obligatoire("FLG_FORMATION_COMMUNE");
    Racine = obligatoire("ROOT_MATIERECLASSE");
    // The further teachers count from 1, since plain PROFID is the main teacher: i from 0 to 7
    // gives PROFID1 to PROFID8.
    for (int i = 0; i < 8; ++i) {
        Professeurs[i] = facultative(Numbered("PROFID", i + 1));
        Heures[i] = facultative(Numbered("HEURE_PROF", i + 1));
    }
    // Nine columns here: index 0 is the main teacher's, whose name has no number.
    for (int i = 0; i < 9; ++i) {
        Fonctions[i] = facultative(Numbered("FONCTION_ID", i));
        Statuts[i] = facultative(Numbered("TYPE_STATUT_PROF", i));
    }
    Seuil = facultative(QStringLiteral("SEUIL"));
    TypeMatiere = facultative(QStringLiteral("TYPE_MATIERE"));
    MaxPeriode = facultative(QStringLiteral("MAX_PERIODE"));
    MaxBilan = facultative(QStringLiteral("MAX_BILAN"));
    MaxBilan2 = facultative(QStringLiteral("MAX_BILAN2"));
    TypeEi = facultative(QStringLiteral("TYPE_EI"));
    NotExam = facultative(QStringLiteral("FLG_NOT_EXAM"));
    EpreuveCertif = facultative(QStringLiteral("FLG_EPREUVE_CERTIF"));
    NbHeureProf = facultative(QStringLiteral("NB_HEURE_PROF"));
    GroupeProf = facultative(QStringLiteral("FLG_GROUPE_PROF"));
}

// Turns one row into a class subject at the end of Items and notes its parent's identifier in
// parents for RattacheParents. An unknown subject or main teacher raises; an unknown further
// teacher, or a missing optional column, does not.
void TMatieresClasse::LitLigne(const TColonnesMatiereClasse &c, QList<QPair<TMatiereClasse *, int>> &parents)
{
    auto *mc = new TMatiereClasse(Professeurs);
    // Added before anything can raise, so that the list already holds the object when a lookup
    // below fails.
    Items.append(mc);
    mc->Owner = this;
    mc->Id = c.Id->AsInteger();
    // Without a subject catalogue each row fails here, so Matieres may be null only for a
    // timetable that has no rows.
    mc->Matiere = Matieres ? Matieres->FindById(c.Matiere->AsInteger()) : nullptr;
    if (!mc->Matiere)
        throw EDistributor(kMessageMatiereAbsente);
    // A null column means no main teacher and is accepted; an identifier that the catalogue does
    // not know is an error.
    if (!c.Professeur->IsNull()) {
        mc->Professeur = TrouveProfesseur(Professeurs, c.Professeur->AsInteger());
        if (!mc->Professeur)
            throw EDistributor(kMessageProfesseurAbsent);
    }
    Garde([&] {
        // A null column is skipped and the next one is still read, so Professeur3 can be set while
        // Professeur2 is null. A missing column ends the run.
        for (int i = 0; i < 8; ++i) {
            const TField &f = ColonneLue(c.Professeurs[i]);
            if (f.IsNull())
                continue;
            TProfesseur *teacher = TrouveProfesseur(Professeurs, f.AsInteger());
            if (!teacher)
                return; // the remaining further teachers of the row stay nil
            mc->*kProfesseurs[i] = teacher;
        }
    });
    mc->CODE_MATIERE = c.CodeMatiere->AsString();
    mc->NB_HEURE_MATIERE = c.NbHeureMatiere->AsFloat();
    mc->TYPE_DIVISION = c.TypeDivision->AsInteger();
    mc->POS = c.Pos->AsInteger();
    // Each of these columns has a guard of its own, so that one missing does not prevent the
    // others from being read.
    Garde([&] { mc->SEUIL = ColonneLue(c.Seuil).AsInteger(); });
    Garde([&] {
        // Text that is not hexadecimal raises inside the guard, which leaves the kind at its
        // default.
        mc->TYPE_MATIERE = static_cast<std::uint8_t>(HexTextToInt(ColonneLue(c.TypeMatiere).AsString()));
    });
    Garde([&] { mc->MAX_PERIODE = ColonneLue(c.MaxPeriode).AsInteger(); });
    Garde([&] { mc->MAX_BILAN = ColonneLue(c.MaxBilan).AsInteger(); });
    Garde([&] { mc->MAX_BILAN2 = ColonneLue(c.MaxBilan2).AsInteger(); });
    Garde([&] { mc->TYPE_EI = FlagIsOne(ColonneLue(c.TypeEi)); });
    // One run for all these columns, so their order counts. If FONCTION_ID3 is missing, the flags
    // and the functions 0 to 2 are kept, while the remaining functions, the statuses, the hours
    // and FLG_GROUPE_PROF keep their defaults.
    Garde([&] {
        mc->FLG_NOT_EXAM = FlagIsOne(ColonneLue(c.NotExam));
        mc->FLG_EPREUVE_CERTIF = FlagIsOne(ColonneLue(c.EpreuveCertif));
        for (int i = 0; i < 9; ++i)
            mc->*kFonctions[i] = ColonneLue(c.Fonctions[i]).AsInteger();
        for (int i = 0; i < 9; ++i)
            mc->*kStatuts[i] = ColonneLue(c.Statuts[i]).AsInteger();
        mc->NB_HEURE_PROF = ColonneLue(c.NbHeureProf).AsFloat();
        for (int i = 0; i < 8; ++i)
            mc->*kHeures[i] = ColonneLue(c.Heures[i]).AsFloat();
        mc->FLG_GROUPE_PROF = FlagIsOne(ColonneLue(c.GroupeProf));
    });
    mc->FLG_GROUPE_ENSEIGNANT = FlagIsOne(*c.GroupeEnseignant);
    mc->FLG_FORMATION_COMMUNE = FlagIsOne(*c.FormationCommune);
    // The identifier is only noted, because the parent may not have been read yet.
    if (!c.Racine->IsNull())
        parents.append({mc, c.Racine->AsInteger()});
}

// Replaces the noted identifiers by pointers into this list. A root that is not in the list gives
// a null Parent, and the class subject is then treated as a root.
void TMatieresClasse::RattacheParents(const QList<QPair<TMatiereClasse *, int>> &parents)
{
    // After every row: a sub-subject whose position sorts before its
    // parent's still finds it.
    for (const auto &[mc, rootId] : parents)
        mc->Parent = FindById(rootId);
}

// Writes one class subject into the current row. Columns that LitLigne reads outside a guard are
// written directly; most optional ones go through Garde, so that a database without them can still
// be saved.
void TMatieresClasse::WriteItem(int index)
{
    const TMatiereClasse *mc = GetItem(index);
    TQuery &q = *Query;
    // Relies on Matiere being set, which holds because LitLigne raises without a subject and Add
    // refuses such an object.
    q.FieldByName(QStringLiteral("MATIEREID")).SetAsInteger(mc->Matiere->Id);
    q.FieldByName(QStringLiteral("CODEETUDE")).SetAsString(CODEETUDE);
    q.FieldByName(QStringLiteral("CODEGRILLE")).SetAsString(CODEGRILLE);
    q.FieldByName(QStringLiteral("ANNEESCOLAIRE")).SetAsInteger(ANNEESCOLAIRE);
    q.FieldByName(QStringLiteral("TYPE_MATIERE")).SetAsString(IntToHexText(mc->TYPE_MATIERE));
    q.FieldByName(QStringLiteral("TYPE_DIVISION")).SetAsInteger(mc->TYPE_DIVISION);
    q.FieldByName(QStringLiteral("POS")).SetAsInteger(mc->POS);
    EcritProfesseur(q.FieldByName(QStringLiteral("PROFID")), mc->Professeur);
    q.FieldByName(QStringLiteral("NB_HEURE_MATIERE")).SetAsFloat(mc->NB_HEURE_MATIERE);
    SetFieldText(q.FieldByName(QStringLiteral("CODE_MATIERE")), mc->CODE_MATIERE);
    Garde([&] { Colonne(q, QStringLiteral("SEUIL")).SetAsInteger(mc->SEUIL); });
    Garde([&] { Colonne(q, QStringLiteral("MAX_PERIODE")).SetAsInteger(mc->MAX_PERIODE); });
    Garde([&] { Colonne(q, QStringLiteral("MAX_BILAN")).SetAsInteger(mc->MAX_BILAN); });
    Garde([&] { Colonne(q, QStringLiteral("MAX_BILAN2")).SetAsInteger(mc->MAX_BILAN2); });
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("TYPE_EI")), mc->TYPE_EI);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_NOT_EXAM")), mc->FLG_NOT_EXAM);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_EPREUVE_CERTIF")), mc->FLG_EPREUVE_CERTIF);
    // Takes the parent's identifier as it is at this moment, so a new parent must have received
    // its own before its child is written.
    if (mc->Parent)
        q.FieldByName(QStringLiteral("ROOT_MATIERECLASSE")).SetAsInteger(mc->Parent->Id);
    // A single run: if PROFID4 is missing, the functions, statuses, hours and group flag that
    // follow are not written either.
    Garde([&] {
        for (int i = 0; i < 8; ++i)
            EcritProfesseur(Colonne(q, Numbered("PROFID", i + 1)), mc->*kProfesseurs[i]);
        for (int i = 0; i < 9; ++i)
            Colonne(q, Numbered("FONCTION_ID", i)).SetAsInteger(mc->*kFonctions[i]);
        for (int i = 0; i < 9; ++i)
            Colonne(q, Numbered("TYPE_STATUT_PROF", i)).SetAsInteger(mc->*kStatuts[i]);
        Colonne(q, QStringLiteral("NB_HEURE_PROF")).SetAsFloat(mc->NB_HEURE_PROF);
        for (int i = 0; i < 8; ++i)
            Colonne(q, Numbered("HEURE_PROF", i + 1)).SetAsFloat(mc->*kHeures[i]);
        SetFlagOneOrNull(Colonne(q, QStringLiteral("FLG_GROUPE_PROF")), mc->FLG_GROUPE_PROF);
    });
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_GROUPE_ENSEIGNANT")), mc->FLG_GROUPE_ENSEIGNANT);
    SetFlagOneOrNull(q.FieldByName(QStringLiteral("FLG_FORMATION_COMMUNE")), mc->FLG_FORMATION_COMMUNE);
}

void TMatieresClasse::AfterSaveItem(int index)
{
    TMatiereClasse *mc = GetItem(index);
    // A class subject left without a row (its counter is missing) would give
    // its teachers to no class subject.
    if (mc->m_professeurs && mc->Id != -1)
        mc->m_professeurs->Save();
}

// Checks the right before the transaction starts, and only if something has changed, so saving an
// untouched timetable demands none. The teachers and pupils already loaded count as changes of the
// timetable.
bool TMatieresClasse::Save()
{
    bool modifie = IsModified();
    for (int i = 0; i < Count() && !modifie; ++i)
        modifie = ProfesseursModifies(GetItem(i)->m_professeurs.get());
    if (modifie)
        ExigeDroit(kDroitMatieresClasse);
    return SaveDansTransaction(*this, [](int id) {
        // Removes the rows that hang on a class subject identifier. The pupils go first because
        // their statement finds them through the teacher rows, which the next statement deletes.
        ExecAvecId("DELETE FROM MATIERES_CLASSES_PROFS_ELEVES WHERE MATIERESCLASSESPROF_ID IN (SELECT "
                   "MATIERESCLASSESPROF_ID FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = :iId)",
                   id);
        ExecAvecId("DELETE FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = :iId", id);
        ExecAvecId("DELETE FROM MATIERES_CLASSES_COMPETENCES WHERE MATIERESCLASSE_ID = :iId", id);
        ExecAvecId("DELETE FROM MATIERES_CLASSES_COMPET_PIA WHERE MATIERESCLASSE_ID = :iId", id);
    });
}

TMatiereClasse *TMatieresClasse::FindById(int id) const
{
    return FindItemById<TMatiereClasse>(Items, id);
}

// Compares addresses and never follows the pointer, so it can be asked about an object that has
// already left the list.
bool TMatieresClasse::Contains(const TMatiereClasse *classSubject) const
{
    for (TBaseObject *item : Items)
        if (item == classSubject)
            return true;
    return false;
}

// Returns the first match in list order, whether root or sub-subject; use HasMatiereRacine when
// only roots should count.
TMatiereClasse *TMatieresClasse::FindByMatiere(const TMatiere *subject) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Matiere == subject)
            return GetItem(i);
    return nullptr;
}

bool TMatieresClasse::HasMatiereRacine(const TMatiere *subject) const
{
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->Parent && GetItem(i)->Matiere == subject)
            return true;
    return false;
}

// Both pointers are compared as they are, so a null parent asks about the roots.
bool TMatieresClasse::HasSousMatiere(const TMatiereClasse *parent, const TMatiere *subject) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Parent == parent && GetItem(i)->Matiere == subject)
            return true;
    return false;
}

bool TMatieresClasse::HasSousMatieres(const TMatiereClasse *classSubject) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Parent == classSubject)
            return true;
    return false;
}

// Takes the first religion in list order, be it a root or a sub-subject.
TMatiereClasse *TMatieresClasse::FindReligion() const
{
    for (int i = 0; i < Count(); ++i)
        if (Categorie(GetItem(i)) == kMatiereReligion)
            return GetItem(i);
    return nullptr;
}

TMatiereClasse *TMatieresClasse::FindFillesGarcons() const
{
    for (int i = 0; i < Count(); ++i)
        if (Categorie(GetItem(i)) == kMatiereFillesGarcons)
            return GetItem(i);
    return nullptr;
}

// Categorie is tested first: its match guarantees that Matiere is set before the sub-type is read.
TMatiereClasse *TMatieresClasse::FindBySousMatiere(int subType) const
{
    for (int i = 0; i < Count(); ++i)
        if (Categorie(GetItem(i)) == kMatiereLangue && GetItem(i)->Matiere->TYPE_SOUSMATIERE == subType)
            return GetItem(i);
    return nullptr;
}

// Category and sub-type are those of the parent, the link code that of the child. With category 2,
// sub-type 1 and a code, it finds the sub-subject with this code placed under the "Langue 1"
// parent.
TMatiereClasse *TMatieresClasse::FindSousMatiereParLien(int category, int subType, const QString &code) const
{
    for (int i = 0; i < Count(); ++i) {
        TMatiereClasse *mc = GetItem(i);
        const TMatiereClasse *parent = mc->Parent;
        if (parent && Categorie(parent) == category && parent->Matiere->TYPE_SOUSMATIERE == subType &&
            mc->Matiere && mc->Matiere->CODE_LIEN == code)
            return mc;
    }
    return nullptr;
}

// Considers sub-subjects only and answers with the subject of the first matching one's parent; a
// subject present just as a root gives null.
TMatiere *TMatieresClasse::GetMatiereParent(const TMatiere *subject) const
{
    for (int i = 0; i < Count(); ++i) {
        const TMatiereClasse *mc = GetItem(i);
        if (mc->Parent && mc->Matiere == subject)
            return mc->Parent->Matiere;
    }
    return nullptr;
}

// Finds the class subject that the teacher gives for a plain or a composite subject. For a
// composite one, teacher and subject are checked on the child but the parent is returned, since
// the composite stands for both together.
TMatiereClasse *TMatieresClasse::FindPourProfesseur(const TProfesseur *teacher, const TMatiere *subject) const
{
    const bool composite = subject && subject->MatiereEnfant;
    const TMatiere *real = composite ? subject->MatiereEnfant : subject;
    for (int i = 0; i < Count(); ++i) {
        TMatiereClasse *mc = GetItem(i);
        if (mc->Matiere != real || !mc->IsProfesseur(teacher))
            continue;
        if (!composite)
            return mc;
        // The same child subject can occur under several parents, for instance under "Langue 1"
        // and "Langue 2"; the sub-type of the composite tells which is meant. Without agreement
        // the search goes on.
        if (mc->Parent && mc->Parent->Matiere &&
            mc->Parent->Matiere->TYPE_SOUSMATIERE == subject->TYPE_SOUSMATIERE)
            return mc->Parent;
    }
    return nullptr;
}

// A case-sensitive search for part of the label: "Math" finds "Mathématique". The first hit wins,
// and an empty text matches the first class subject.
TMatiere *TMatieresClasse::FindMatiereParNom(const QString &text) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Matiere->LIBELLE_OFFICIEL.contains(text))
            return GetItem(i)->Matiere;
    return nullptr;
}

// A composite subject is judged by the parent under which its child stands, a plain one by its
// root entries alone. A plain subject that occurs only as a sub-subject is therefore not
// evaluated.
bool TMatieresClasse::IsMatiereEvaluee(const TMatiere *subject) const
{
    if (subject && subject->MatiereEnfant) {
        for (int i = 0; i < Count(); ++i) {
            const TMatiereClasse *mc = GetItem(i);
            if (mc->Matiere == subject->MatiereEnfant && mc->Parent && mc->Parent->IsEvaluee())
                return true;
        }
        return false;
    }
    for (int i = 0; i < Count(); ++i) {
        const TMatiereClasse *mc = GetItem(i);
        if (!mc->Parent && mc->Matiere == subject && mc->IsEvaluee())
            return true;
    }
    return false;
}

// Replaces the content of strings with the roots' names in list order. Sub-subjects are left out,
// so the positions in strings are not indexes into this list.
void TMatieresClasse::GetListeMatieres(QStringList &strings) const
{
    strings.clear();
    for (int i = 0; i < Count(); ++i)
        if (!GetItem(i)->Parent)
            strings << GetItem(i)->GetDisplayName();
}

// Adds roots and sub-subjects alike, so hours entered on both a parent and its child are both
// counted.
double TMatieresClasse::GetTotalHeures() const
{
    double total = 0;
    for (int i = 0; i < Count(); ++i)
        total += GetItem(i)->NB_HEURE_MATIERE;
    return total;
}

// Takes a new class subject into the list, and is also the way to mark one already there as
// changed. Without Matiere it returns null and takes nothing, so the caller still owns the object.
TMatiereClasse *TMatieresClasse::Add(TMatiereClasse *classSubject)
{
    if (!classSubject->Matiere)
        return nullptr;
    // A class subject dropped earlier may be coming back; left in m_retires it would have two
    // owners.
    m_retires.Reprend(classSubject);
    classSubject->Owner = this;
    // The shared-training flag is inherited: a sub-subject takes its parent's value, and a parent
    // passes its own down before being added itself.
    if (classSubject->Parent)
        classSubject->FLG_FORMATION_COMMUNE = classSubject->Parent->FLG_FORMATION_COMMUNE;
    if (HasSousMatieres(classSubject))
        PropagerFormationCommune(classSubject);
    TDistributor::Add(classSubject);
    return classSubject;
}

void TMatieresClasse::PropagerFormationCommune(TMatiereClasse *parent)
{
    // Add gives each sub-subject its parent's flag and marks it changed.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Parent == parent)
            Add(GetItem(i));
}

// Links child to parent and adds both. The parent's TYPE_DIVISION becomes 1 for religion and
// language and 2 for the rest. Returns null if the child has no subject, although the parent has
// been changed by then.
TMatiereClasse *TMatieresClasse::AddSousMatiere(TMatiereClasse *parent, TMatiereClasse *child)
{
    // Set before Add, which reads Parent to give the child its shared-training flag.
    child->Parent = parent;
    const int category = Categorie(parent);
    parent->TYPE_DIVISION = category == kMatiereReligion || category == kMatiereLangue ? 1 : 2;
    Add(parent);
    // Parent and child share one position; the select's second sort key then puts the parent
    // first.
    child->POS = parent->POS;
    return Add(child);
}

void TMatieresClasse::SetGroupeEnseignant(TMatiereClasse *classSubject, bool value)
{
    // Needed because Add would otherwise insert a class subject that does not belong to this
    // timetable.
    if (!Contains(classSubject))
        return;
    classSubject->FLG_GROUPE_ENSEIGNANT = value;
    Add(classSubject);
}

void TMatieresClasse::Delete(TMatiereClasse *classSubject)
{
    // With false, a class subject that was never written is left to the caller, while its dropped
    // sub-subjects are kept here.
    DeleteAvecSousMatieres(classSubject, false);
}

// Deletes the sub-subjects, then the class subject itself. keepTop tells whether this list keeps
// the latter alive if it had no row yet.
void TMatieresClasse::DeleteAvecSousMatieres(TMatiereClasse *classSubject, bool keepTop)
{
    // Runs backwards because a deletion shortens the list. The second test leaves out a class
    // subject that is its own parent, which the last line deletes.
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Parent == classSubject && GetItem(i) != classSubject)
            DeleteEtGarde(*this, GetItem(i), &m_retires);
    DeleteEtGarde(*this, classSubject, keepTop ? &m_retires : nullptr);
}

// Removes the class subjects whose catalogue subject is marked deleted. They are gathered first,
// since each deletion can take several items out of the list.
void TMatieresClasse::RemoveMatieresSupprimees()
{
    QList<TMatiereClasse *> removed;
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Matiere->State == osDeleted)
            removed << GetItem(i);
    for (TMatiereClasse *mc : removed)
        if (Contains(mc))
            DeleteAvecSousMatieres(mc, true);
}

// A root's position is its index plus one, with sub-subjects counted in the index: root,
// sub-subject, root gives 1 and 3. Positions are therefore distinct and rising, but may have gaps.
void TMatieresClasse::Renumeroter()
{
    for (int i = 0; i < Count(); ++i) {
        TMatiereClasse *mc = GetItem(i);
        if (!mc->Parent) {
            mc->POS = i + 1;
            Add(mc);
        }
    }
}

void TMatieresClasse::MoveDown(TMatiereClasse *classSubject)
{
    EchangeAvecVoisin(classSubject, true);
}

void TMatieresClasse::MoveUp(TMatiereClasse *classSubject)
{
    EchangeAvecVoisin(classSubject, false);
}

// Swaps a root with the next or previous root, in both POS and list order. For A, a1, B with a1
// under A, moving A down gives A position 3 and B position 1; the list becomes B, a1, A, and
// PlacerSousMatieres then makes it B, A, a1.
void TMatieresClasse::EchangeAvecVoisin(TMatiereClasse *classSubject, bool versLeBas)
{
    // Gives the roots distinct positions first; swapping two equal ones would change nothing.
    Renumeroter();
    const int p = classSubject->POS;
    const int n = Count();
    int at = -1;
    for (int k = 0; k < n; ++k) {
        // Walking the list from its end turns "the next root after this one" into the previous
        // root, so one loop serves both directions.
        const int i = versLeBas ? k : n - 1 - k;
        TMatiereClasse *mc = GetItem(i);
        if (mc == classSubject) {
            at = i;
        } else if (at >= 0 && !mc->Parent) {
            classSubject->POS = mc->POS;
            mc->POS = p;
            Add(classSubject);
            Add(mc);
            // The objects move as well as their positions, so that the list in memory agrees with
            // the order of a later reload.
            Items.swapItemsAt(at, i);
            break;
        }
    }
    PlacerSousMatieres();
}

// Puts the sub-subjects back behind their parents and gives them the parent's position. It is
// needed after a swap, which moves the two roots alone.
void TMatieresClasse::PlacerSousMatieres()
{
    QList<TMatiereClasse *> children;
    // Collected beforehand because the loop below rearranges Items.
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->Parent)
            children << GetItem(i);
    for (TMatiereClasse *child : children) {
        const auto from = Items.indexOf(child);
        // A child whose parent is no longer in the list stays where it is.
        if (from < 0 || !Contains(child->Parent))
            continue;
        // Removed before the parent is looked up, since the removal can shift it: with the child
        // at 0 and the parent at 2, the parent is then at 1 and the child goes to 2.
        Items.removeAt(from);
        Items.insert(Items.indexOf(child->Parent) + 1, child);
        child->POS = child->Parent->POS;
        Add(child);
    }
}

void TMatieresClasse::ReleaseProfesseurs()
{
    for (int i = 0; i < Count(); ++i)
        GetItem(i)->ReleaseProfesseurs();
}

// Frees the competence lists of all class subjects this object still holds, including deleted ones
// and those in m_retires, which Add can bring back. The two list pointers are reset as well, so
// that they are looked up anew.
void TMatieresClasse::ReleaseCompetences()
{
    auto release = [](TBaseObject *item) {
        auto *mc = static_cast<TMatiereClasse *>(item);
        mc->m_competences.reset();
        mc->m_competencesPIA.reset();
    };
    for (TBaseObject *item : Items)
        release(item);
    for (TBaseObject *item : Deleted)
        release(item);
    for (const auto &item : m_retires.Items())
        release(item.get());
    Competences = nullptr;
    CompetencesPIA = nullptr;
}

namespace {

struct SourceAnneePrecedente
{
    QString classCode;
    QString gridCode;
    int year;
};

// Where an earlier timetable is looked for, in order: the test and the copy
// look at the same places, so that a timetable found is the one copied.
std::vector<SourceAnneePrecedente> SourcesAnneePrecedente(const QString &classCode, const QString &gridCode,
                                                          int year, const QString &shortClassCode)
{
    // For year 2010 this tries 2009, 2008, 2007 and 2006 under the class code, then 2009 and 2006
    // under the short code, then 2009 with the prefixed grid, and finally 2009 with the grid code
    // in place of the class code.
    return {
        {classCode, gridCode, year - 1},
        {classCode, gridCode, year - 2},
        {classCode, gridCode, year - 3},
        {classCode, gridCode, year - 4},
        {shortClassCode, gridCode, year - 1},
        {shortClassCode, gridCode, year - 4},
        {classCode, QStringLiteral("F3-") + gridCode, year - 1},
        {gridCode, gridCode, year - 1},
    };
}

} // namespace

// Counts rows at each place in turn and stops at the first that has some. It loads no timetable,
// so it is cheaper than trying the copy.
bool TMatieresClasse::HasAnneePrecedente(const QString &shortClassCode)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES WHERE CODEETUDE = :sCodeEtude AND "
                               "CODEGRILLE = :sCodeGrille AND ANNEESCOLAIRE = :iAnnee"));
    for (const auto &s : SourcesAnneePrecedente(CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, shortClassCode)) {
        // One statement is reused for every place, so it is closed before its parameters change.
        q.Close();
        q.ParamByName(QStringLiteral("sCodeEtude")).SetAsString(s.classCode);
        q.ParamByName(QStringLiteral("sCodeGrille")).SetAsString(s.gridCode);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(s.year);
        q.Open();
        if (q.Fields(0).AsInteger() > 0)
            return true;
    }
    return false;
}

// Loads the candidates one after another and copies the first that is not empty. If none has rows,
// source is the last, empty one, and the copy adds nothing.
void TMatieresClasse::CopierAnneePrecedente(bool withTeachers, const QString &shortClassCode)
{
    std::unique_ptr<TMatieresClasse> source;
    for (const auto &s : SourcesAnneePrecedente(CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, shortClassCode)) {
        source = std::make_unique<TMatieresClasse>(s.classCode, s.gridCode, s.year, Matieres, Professeurs);
        if (source->Count() > 0)
            break;
    }
    CopierMatieres(*source, withTeachers);
}

// Copies from exactly the place given, without the search through earlier years.
void TMatieresClasse::CopierDepuis(const QString &classCode, const QString &gridCode, int year,
                                   bool withTeachers)
{
    TMatieresClasse source(classCode, gridCode, year, Matieres, Professeurs);
    CopierMatieres(source, withTeachers);
}

// Creates an unsaved class subject with the settings that all copies share. The identifier, the
// parent, the division and the teachers are not taken over: the callers set what they need. The
// catalogue subject is shared, not duplicated, and the caller owns the result.
TMatiereClasse *TMatieresClasse::NouvelleCopie(const TMatiereClasse &from) const
{
    auto *copy = new TMatiereClasse(from.Owner ? from.Owner->Professeurs : from.Professeurs);
    copy->Matiere = from.Matiere;
    copy->NB_HEURE_MATIERE = from.NB_HEURE_MATIERE;
    copy->CODE_MATIERE = from.CODE_MATIERE;
    copy->SEUIL = from.SEUIL;
    copy->TYPE_MATIERE = from.TYPE_MATIERE;
    copy->POS = from.POS;
    copy->MAX_PERIODE = from.MAX_PERIODE;
    copy->MAX_BILAN = from.MAX_BILAN;
    copy->MAX_BILAN2 = from.MAX_BILAN2;
    copy->FLG_FORMATION_COMMUNE = from.FLG_FORMATION_COMMUNE;
    return copy;
}

// Copies class subjects in list order and rebuilds the parent links among the copies. current is
// the copy of the latest class subject that has sub-subjects, so parents must come before their
// children in source, as the select orders them.
void TMatieresClasse::CopierMatieres(const TMatieresClasse &source, bool withTeachers)
{
    TMatiereClasse *current = nullptr;
    for (int i = 0; i < source.Count(); ++i) {
        const TMatiereClasse *from = source.GetItem(i);
        std::unique_ptr<TMatiereClasse> copy(NouvelleCopie(*from));
        copy->TYPE_DIVISION = from->TYPE_DIVISION;
        // Remembered so that the following sub-subjects can point to the copy and not to the
        // source object, which does not outlive the copying.
        if (source.HasSousMatieres(from))
            current = copy.get();
        // Linked languages are not carried over. Clearing current also stops later items from
        // attaching to the language's parent.
        if (from->Matiere->TYPE_MATIERE == kMatiereLangue && !from->Matiere->CODE_LIEN.isEmpty()) {
            current = nullptr;
            continue;
        }
        // The category must agree: a religion child after a religion parent is attached to its
        // copy, whereas a child of another category is copied without a parent.
        if (from->Parent && current && current->Matiere->TYPE_MATIERE == from->Matiere->TYPE_MATIERE)
            copy->Parent = current;
        if (withTeachers)
            copy->Professeur = from->Professeur;
        // Add takes ownership only when it returns an object. Otherwise the copy stays with the
        // unique_ptr and is freed.
        if (Add(copy.get()))
            copy.release();
    }
}

// Copies the roots alone, here always with the main teacher. TYPE_DIVISION is not copied and keeps
// its default.
void TMatieresClasse::CopierMatieresRacines(const TMatieresClasse &source)
{
    for (int i = 0; i < source.Count(); ++i) {
        const TMatiereClasse *from = source.GetItem(i);
        if (from->Parent)
            continue;
        std::unique_ptr<TMatiereClasse> copy(NouvelleCopie(*from));
        copy->Professeur = from->Professeur;
        if (Add(copy.get()))
            copy.release();
    }
}

// ---------------------------------------------------------------- teachers

TMatiereClasseProf::TMatiereClasseProf() = default;

TMatiereClasseProf::~TMatiereClasseProf() = default;

// Falls back on the identifier read from the row when the teacher is not in the catalogue, so that
// such an entry can be searched for and saved without losing its teacher.
int TMatiereClasseProf::GetProfesseurId() const
{
    return Professeur ? Professeur->Id : PROFESSEUR_ID;
}

// Creates the list on first use, and its constructor loads the pupils by this entry's identifier.
// The list belongs to the entry.
TMatiereClasseProfEleves *TMatiereClasseProf::GetEleves()
{
    if (!m_eleves)
        m_eleves = std::make_unique<TMatiereClasseProfEleves>(this);
    return m_eleves.get();
}

// Removes all pupils, loading them first if necessary, and saves at once instead of waiting for
// the teacher list. It runs backwards because a removal can shorten the list.
bool TMatiereClasseProf::ClearEleves()
{
    TMatiereClasseProfEleves *pupils = GetEleves();
    for (int i = pupils->Count() - 1; i >= 0; --i)
        pupils->RemoveEleve(pupils->GetItem(i)->ELEVE_ID);
    return pupils->Save();
}

TMatiereClasseProfesseurs::TMatiereClasseProfesseurs(TMatiereClasse *matiereClasse)
    : MatiereClasse(matiereClasse), Professeurs(matiereClasse->Professeurs)
{
    // The select names the class subject's identifier, new after its first save.
    ReloadOnRefresh = true;
    Load();
}

TMatiereClasseProfesseurs::TMatiereClasseProfesseurs(TMatiereClasse *matiereClasse,
                                                     const TMatiereClasse::TProfesseursLus &lus)
    : MatiereClasse(matiereClasse), Professeurs(matiereClasse->Professeurs)
{
    // Needed here as in the other constructor, because the select is tied to the same identifier.
    ReloadOnRefresh = true;
    // Load is not called on this path, so the key, the counter and the select have to be set
    // explicitly.
    SetSQL();
    for (const auto &[id, professeurId] : lus.Lignes) {
        auto *entry = new TMatiereClasseProf;
        Items.append(entry);
        entry->Id = id;
        entry->PROFESSEUR_ID = professeurId;
        // An unknown teacher leaves a null pointer, as in LoadItems, while PROFESSEUR_ID keeps the
        // stored value.
        entry->Professeur = TrouveProfesseur(Professeurs, professeurId);
    }
    // Gives the query the text that a load would have used, then hands it the rows as
    // ChargeGrilles saw them, so that a later save starts from the same state.
    Query->SQL().SetText(SelectSQL);
    Query->Reopen();
    Query->KeepSeenRows(lus.Lues);
}

void TMatiereClasseProfesseurs::SetSQL()
{
    // Ordered, so that the entries come in one order on both servers, loaded
    // alone or with the year's lists.
    SelectSQL = QStringLiteral("SELECT * FROM MATIERES_CLASSES_PROFS WHERE MATIERESCLASSEID = ") +
                QString::number(MatiereClasse->Id) + QStringLiteral(" ORDER BY MATIERESCLASSESPROF_ID");
    KeyField = QStringLiteral("MATIERESCLASSESPROF_ID");
    CounterName = QStringLiteral("MATIERESCLASSESPROF");
}

// Unlike a class subject's main teacher, a teacher missing from the catalogue raises nothing: the
// entry stays, with a null Professeur.
void TMatiereClasseProfesseurs::LoadItems()
{
    while (!Query->Eof()) {
        auto *entry = new TMatiereClasseProf;
        Items.append(entry);
        entry->Id = Query->FieldByName(QStringLiteral("MATIERESCLASSESPROF_ID")).AsInteger();
        entry->PROFESSEUR_ID = Query->FieldByName(QStringLiteral("PROFESSEUR_ID")).AsInteger();
        entry->Professeur = TrouveProfesseur(Professeurs, entry->PROFESSEUR_ID);
        Query->Next();
    }
}

void TMatiereClasseProfesseurs::WriteItem(int index)
{
    const TMatiereClasseProf *entry = GetItem(index);
    // The identifier is read at write time: a new class subject gets its own in the save that
    // precedes this one, not when the entry is created.
    Query->FieldByName(QStringLiteral("MATIERESCLASSEID")).SetAsInteger(MatiereClasse->Id);
    Query->FieldByName(QStringLiteral("PROFESSEUR_ID")).SetAsInteger(entry->GetProfesseurId());
}

// Pupils come after their entry because their rows carry its identifier.
void TMatiereClasseProfesseurs::AfterSaveItem(int index)
{
    TMatiereClasseProf *entry = GetItem(index);
    // An entry left without a row would give its pupils to no teacher.
    if (entry->Id != -1)
        entry->GetEleves()->Save();
}

TMatiereClasseProf *TMatiereClasseProfesseurs::Add(TMatiereClasseProf *entry)
{
    // An entry removed before its first save and then added again would otherwise belong to both
    // this list and m_retires.
    m_retires.Reprend(entry);
    TDistributor::Add(entry);
    return entry;
}

// Goes by GetProfesseurId, so it also finds an entry whose teacher is not in the catalogue.
TMatiereClasseProf *TMatiereClasseProfesseurs::FindByProfesseur(int teacherId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetProfesseurId() == teacherId)
            return GetItem(i);
    return nullptr;
}

// Can be called directly or from the save of the class subject. The right is demanded for changes
// to the pupils too, and the pupil rows of an entry go with it.
bool TMatiereClasseProfesseurs::Save()
{
    if (ProfesseursModifies(this))
        ExigeDroit(kDroitMatieresClasse);
    return SaveDansTransaction(*this, [](int id) {
        ExecAvecId("DELETE FROM MATIERES_CLASSES_PROFS_ELEVES WHERE MATIERESCLASSESPROF_ID = :iId", id);
    });
}

// ---------------------------------------------------------------- pupils

TMatiereClasseProfEleves::TMatiereClasseProfEleves(TMatiereClasseProf *entry) : MatiereClasseProf(entry)
{
    // The select contains the entry's identifier, which changes when the entry is first saved.
    ReloadOnRefresh = true;
    Load();
}

void TMatiereClasseProfEleves::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM MATIERES_CLASSES_PROFS_ELEVES WHERE MATIERESCLASSESPROF_ID =") +
                QString::number(MatiereClasseProf->Id);
    // The pupil's identifier is the key and is known beforehand, so there is no counter. It is
    // unique within one entry only: the same pupil can appear under other class subjects.
    KeyField = QStringLiteral("ELEVE_ID");
    CounterName.clear();
}

void TMatiereClasseProfEleves::LoadItems()
{
    while (!Query->Eof()) {
        auto *pupil = new TMatiereClasseProfEleve;
        Items.append(pupil);
        pupil->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        // Id and ELEVE_ID must stay equal, since Id is what the base list knows the row by.
        pupil->Id = pupil->ELEVE_ID;
        Query->Next();
    }
}

void TMatiereClasseProfEleves::WriteItem(int index)
{
    // Read at write time, after the entry has received its identifier.
    Query->FieldByName(QStringLiteral("MATIERESCLASSESPROF_ID")).SetAsInteger(MatiereClasseProf->Id);
    Query->FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(GetItem(index)->ELEVE_ID);
}

TMatiereClasseProfEleve *TMatiereClasseProfEleves::FindEleve(int pupilId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == pupilId)
            return GetItem(i);
    return nullptr;
}

bool TMatiereClasseProfEleves::HasEleve(int pupilId) const
{
    return FindEleve(pupilId) != nullptr;
}

// Raises before creating anything if the pupil is already in this entry. Pupils held by other
// entries are not checked here; IsEleveAutreProfesseur answers that.
TMatiereClasseProfEleve *TMatiereClasseProfEleves::AddEleve(int pupilId)
{
    if (FindEleve(pupilId))
        throw EEleveAssigne(
            QStringLiteral("Cet élève est déjà attribué à ce professeur pour la matière choisie"));
    auto *pupil = new TMatiereClasseProfEleve;
    // A new pupil has a real identifier from the start, so the test for Id -1 used by
    // DeleteEtGarde cannot recognise it; RemoveEleve looks at State instead.
    pupil->Id = pupilId;
    pupil->ELEVE_ID = pupilId;
    TDistributor::Add(pupil);
    return pupil;
}

// Ignores a pupil who is not in the list. One that has a row is marked for deletion, which the
// next save carries out; one without a row just leaves the list.
void TMatiereClasseProfEleves::RemoveEleve(int pupilId)
{
    TMatiereClasseProfEleve *pupil = FindEleve(pupilId);
    if (!pupil)
        return;
    // A pupil not yet written has an identifier but no row: scheduling its
    // deletion would delete the row of the same pupil added again later.
    if (pupil->State == osNew) {
        Detach(pupil);
        // The object is kept alive after leaving the list, so that pointers to it remain valid.
        m_retires.Garde(pupil);
        return;
    }
    TDistributor::Delete(pupil);
}

bool TMatiereClasseProfEleves::Save()
{
    // The right is demanded only when there is something to write. No extra step is passed on, as
    // no further rows are deleted with a pupil.
    if (IsModified())
        ExigeDroit(kDroitMatieresClasse);
    return SaveDansTransaction(*this);
}

// ---------------------------------------------------------------- year lists

TEleveMatiereModules::TEleveMatiereModules(int year) : TDistributor(true), AnneeScolaire(year)
{
    Load();
}

// Pairs each pupil who has not left with the root class subjects of that pupil's class and grid,
// keeping those with a SEUIL above 0. A pupil thus appears once per such class subject.
void TEleveMatiereModules::SetSQL()
{
    SelectSQL =
        QStringLiteral(
            "select ELEVE_ID,MATIEREID, SEUIL from MATIERES_CLASSES,ETUDES WHERE ANNEESCOLAIRE = ") +
        QString::number(AnneeScolaire) +
        QStringLiteral(" AND CLASSE_CODE=CODEETUDE and GRILLE_CODE=CODEGRILLE and date_sortie is null AND "
                       "SEUIL>0 AND ROOT_MATIERECLASSE is null ORDER BY ELEVE_ID");
    // A row of the join has no identity of its own, so there is neither key nor counter.
    KeyField.clear();
    CounterName.clear();
}

void TEleveMatiereModules::LoadItems()
{
    while (!Query->Eof()) {
        auto *item = new TEleveMatiereModule;
        Items.append(item);
        item->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        item->MATIEREID = Query->FieldByName(QStringLiteral("MATIEREID")).AsInteger();
        item->SEUIL = Query->FieldByName(QStringLiteral("SEUIL")).AsInteger();
        Query->Next();
    }
}

// Read-only over a join: the framework never asks for a row of it.
void TEleveMatiereModules::WriteItem(int) {}

// A linear search over the year's pairs that returns the first match. Null means that the pupil
// has no such subject with a SEUIL above 0.
TEleveMatiereModule *TEleveMatiereModules::Find(int pupilId, int subjectId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == pupilId && GetItem(i)->MATIEREID == subjectId)
            return GetItem(i);
    return nullptr;
}

TEleveMatieresTypeEval::TEleveMatieresTypeEval(int year) : TDistributor(true), AnneeScolaire(year)
{
    Load();
}

// The order of the selected columns is fixed by the kCol constants, which read them by position.
// The year is demanded of both tables: without the second condition, a class would be joined with
// its report settings of other years as well.
void TEleveMatieresTypeEval::SetSQL()
{
    const QString year = QString::number(AnneeScolaire);
    SelectSQL = QStringLiteral("select ELEVE_ID,MATIEREID, TYPE_MATIERE, MODELEID, FLG_EPREUVE_CERTIF ") +
                QStringLiteral("from MATIERES_CLASSES,BULLETIN_CLASSE, ETUDES ") +
                QStringLiteral("WHERE MATIERES_CLASSES.ANNEESCOLAIRE = ") + year +
                QStringLiteral("  AND BULLETIN_CLASSE.ANNEESCOLAIRE  = ") + year +
                QStringLiteral("  AND CLASSE_CODE = MATIERES_CLASSES.CODEETUDE ") +
                QStringLiteral("  AND GRILLE_CODE = MATIERES_CLASSES.CODEGRILLE ") +
                QStringLiteral("  AND CLASSE_CODE = BULLETIN_CLASSE.CODEETUDE ") +
                QStringLiteral("  AND GRILLE_CODE = BULLETIN_CLASSE.CODEGRILLE ") +
                QStringLiteral("  and date_sortie is null ") +
                QStringLiteral("  AND ROOT_MATIERECLASSE is null ") + QStringLiteral("ORDER BY ELEVE_ID ");
    KeyField.clear();
    CounterName.clear();
}

// Copies the two identifiers alone. The other columns are read from the query when asked for, so
// the query has to stay open after loading.
void TEleveMatieresTypeEval::LoadItems()
{
    while (!Query->Eof()) {
        auto *item = new TEleveMatiereTypeEval;
        Items.append(item);
        item->ELEVE_ID = Query->FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        item->MATIEREID = Query->FieldByName(QStringLiteral("MATIEREID")).AsInteger();
        Query->Next();
    }
}

// Read-only over a join: the framework never asks for a row of it.
void TEleveMatieresTypeEval::WriteItem(int) {}

// Moves the query's cursor to the pair and tells whether it exists. The cursor is shared by all
// the questions below, so each must locate its row and read the fields straight afterwards.
bool TEleveMatieresTypeEval::LocateRow(int pupilId, int subjectId)
{
    return Query->Locate(QStringLiteral("ELEVE_ID;MATIEREID"), QVariantList{pupilId, subjectId});
}

namespace {
// Zero-based positions in the select of SetSQL; ELEVE_ID and MATIEREID are 0 and 1. Change both
// places together.
enum : int { kColTypeMatiere = 2, kColModele = 3, kColEpreuveCertif = 4 };
} // namespace

// A pair that is not found and a kind that cannot be read both give false, so false does not prove
// that another kind is stored.
bool TEleveMatieresTypeEval::IsCoursGeneral(int pupilId, int subjectId)
{
    if (!LocateRow(pupilId, subjectId))
        return false;
    // The kind is one hexadecimal digit: "A" to "C" are kinds, not errors.
    try {
        return HexTextToInt(Query->Fields(kColTypeMatiere).AsString()) == kTypeMatiereClasseCoursGeneraux;
    } catch (const EConvertError &) {
        return false;
    }
}

bool TEleveMatieresTypeEval::IsEpreuveCertificative(int pupilId, int subjectId)
{
    // The order matters: the flag may be read only after LocateRow has placed the cursor.
    return LocateRow(pupilId, subjectId) && FlagIsOne(Query->Fields(kColEpreuveCertif));
}

// Derives the evaluation type from the stored model and the kind of class subject. Model 520 gives
// 3 for kind "0", 4 for kind "1", and stays 520 for other kinds. A pair that is not found gives 0,
// the same result as model 522 for the first two kinds.
int TEleveMatieresTypeEval::GetTypeEvaluation(int pupilId, int subjectId)
{
    if (!LocateRow(pupilId, subjectId))
        return 0;
    const int model = Query->Fields(kColModele).AsInteger();
    const QString kind = Query->Fields(kColTypeMatiere).AsString();
    // Compared as text, so kinds such as "A" need no conversion and fall through to the plain
    // model.
    if (kind == QLatin1String("0")) {
        switch (model) {
        case 520:
        case 521:
        case 523:
        case 524:
        case 526:
        case 527:
        case 528:
            return 3;
        case 522:
            return 0;
        default:
            return model;
        }
    }
    // The same models as for kind "0" are translated, here to 4 instead of 3, with 526 as the
    // exception that gives 3 in both.
    if (kind == QLatin1String("1")) {
        switch (model) {
        case 520:
        case 521:
        case 523:
        case 524:
        case 527:
        case 528:
            return 4;
        case 526:
            return 3;
        case 522:
            return 0;
        default:
            return model;
        }
    }
    // Kinds other than "0" and "1" take the model unchanged, including the numbers translated
    // above.
    return model;
}

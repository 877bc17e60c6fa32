/*
 * Reads and changes one school year's teacher attributions, held as a tree of four levels:
 * class-subject row, teacher, part, and pupil of a part. The constructor reads level 1; the lower
 * levels load on first access, or together through LoadAllLevels. A change is written to the
 * tables first and then made in the lists, so there is no separate save. Each object is owned by
 * the list above it and handed out as a plain pointer, which dies with a removal or a release. The
 * lists of incomplete items query the database, while the collecting methods at the end use the
 * tree in memory, through an index by class code.
 */
#include "organisation/Class_AttributionClasse.h"

#include "core/Database.h"
#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/base/Exception.h"
#include "model/school/Classe_Matieres.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Demands the right before taking a number from the counter. AddPart and Add run their own INSERT
// without going through AttribExec, so for them this call is where the right is checked; keep it
// ahead of their statement.
int AttribNouvelId(const char *counter)
{
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    const int id = DataModule1->NextCounter(QString::fromLatin1(counter));
    // A key of 0 or less is refused, as the row would otherwise be written under a number that the
    // counter did not give.
    if (id <= 0)
        throw EDistributor(QStringLiteral("Le compteur %1 n'a pas pu être lu.").arg(QString::fromLatin1(counter)));
    return id;
}

// Runs a statement whose values are all integers given in order as :i0, :i1...
void AttribExec(const QString &sql, const QList<int> &values)
{
    // The right is demanded again for each statement, which covers the removals, since these take
    // no new key.
    ExigeDroit({.Module = ModuleDroit::Etablissement});
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(sql);
    // Value number n goes to parameter :in, so {5, 8} fills :i0 with 5 and :i1 with 8. The order
    // of the list must follow the numbering in the SQL; statements with text values build their
    // own query instead.
    for (int i = 0; i < values.size(); ++i)
        q.ParamByName(QStringLiteral("i%1").arg(i)).SetAsInteger(values[i]);
    q.ExecSQL();
}

// The rows below a teacher row, lowest level first.
void AttribEffacePartiesDuProf(int profRowId)
{
    // The pupils go first because their subquery finds them through the part rows, which the
    // second statement deletes. The two statements belong together, so the caller opens the
    // transaction, as RemoveTeacher does.
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART_ELEVE WHERE ATTRIB_CLASSE_PROF_PART_ID IN "
                              "(SELECT ATTRIB_CLASSE_PROF_PART_ID FROM ATTRIB_CLASSE_PROF_PART "
                              "WHERE ATTRIB_CLASSE_PROF_ID = :i0)"),
               {profRowId});
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART WHERE ATTRIB_CLASSE_PROF_ID = :i0"), {profRowId});
}

// The incomplete rule for the level-1 row of alias `a` (same year).
QString AttribConditionIncomplete()
{
    // Builds a condition for the caller's WHERE clause, which must name its ATTRIB_CLASSE row `a`.
    // A row of type 0, or a child row, is incomplete when it has no teacher. A parent row is
    // judged by its children: with children B, which has a teacher, and C, which has none, it is
    // incomplete because of C; once both have one it is complete, even without a teacher of its
    // own. A parent without children is judged like a plain row.
    const QString sansProf =
        QStringLiteral("NOT EXISTS (SELECT 1 FROM ATTRIB_CLASSE_PROF p WHERE p.ATTRIB_CLASSE_ID = a.ATTRIB_CLASSE_ID)");
    // Starts at FROM and ends inside the WHERE clause, so that it can follow "SELECT 1" and take a
    // further AND. A null grid code and a blank one count as equal here.
    const QString enfants = QStringLiteral(
        "FROM ATTRIB_CLASSE s WHERE s.ANNEE_SCOLAIRE = a.ANNEE_SCOLAIRE AND s.CLASSE_CODE = a.CLASSE_CODE "
        "AND s.SOUS_CLASSE = a.SOUS_CLASSE AND s.CATEGORIE = a.CATEGORIE AND s.TYPE_MATIERE = a.TYPE_MATIERE "
        "AND s.TYPE_SOUS_MATIERE = a.TYPE_SOUS_MATIERE AND s.FLG_ENFANT_MATIERE > 0 "
        "AND COALESCE(RTRIM(s.GRILLE_CODE), '') = COALESCE(RTRIM(a.GRILLE_CODE), '')");
    return QStringLiteral("((COALESCE(a.TYPE_MATIERE, 0) = 0 AND %1)"
                          " OR (a.TYPE_MATIERE > 0 AND a.FLG_ENFANT_MATIERE > 0 AND %1)"
                          " OR (a.TYPE_MATIERE > 0 AND COALESCE(a.FLG_ENFANT_MATIERE, 0) = 0 AND ("
                          "EXISTS (SELECT 1 %2 AND NOT EXISTS (SELECT 1 FROM ATTRIB_CLASSE_PROF p2 "
                          "WHERE p2.ATTRIB_CLASSE_ID = s.ATTRIB_CLASSE_ID))"
                          " OR (NOT EXISTS (SELECT 1 %2) AND %1))))")
        .arg(sansProf, enfants);
}

// The child rows of one parent row, in key order (table and column names are
// the program's own); `lit` reads an item's other columns.
template <class T, class Lit>
void AttribChargeEnfants(const char *table, const char *parent, const char *cle, int parentId,
                         std::vector<std::unique_ptr<T>> &items, Lit lit)
{
    // The three lower levels share this reader. Ordering by key gives a fixed order, the one
    // LoadAllLevels uses too, so "the first teacher" means the same whichever way the list was
    // loaded.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT * FROM %1 WHERE %2 = :iId ORDER BY %3")
                    .arg(QLatin1String(table), QLatin1String(parent), QLatin1String(cle)));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(parentId);
    for (q.Open(); !q.Eof(); q.Next()) {
        auto item = std::make_unique<T>();
        item->Id = q.FieldByName(QLatin1String(cle)).AsInteger();
        lit(q, *item);
        items.push_back(std::move(item));
    }
}

// The caller's list is emptied first, then filled with pointers that the items keep owning. They
// stay valid while the list grows, since only the owning pointers move, but not after the item is
// removed or the list released.
template <class T> int AttribListe(const std::vector<std::unique_ptr<T>> &items, QList<T *> &list)
{
    list.clear();
    for (const auto &item : items)
        list << item.get();
    return static_cast<int>(list.size());
}

// Trims before removing duplicates, so that "A" and a blank-padded "A " count as one code; the
// distinct codes are sorted afterwards.
QStringList AttribCodesTries(TQuery &q)
{
    QStringList codes;
    for (q.Open(); !q.Eof(); q.Next())
        codes << q.Fields(0).AsString().trimmed();
    codes.removeDuplicates();
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace

// ---------------------------------------------------------------- level 4

void TAttributionClasseProfesseurPartie::Charge()
{
    // m_charge tells "not read yet" from "read and empty"; testing the list itself would query a
    // part without pupils again at each access.
    if (m_charge)
        return;
    AttribChargeEnfants("ATTRIB_CLASSE_PROF_PART_ELEVE", "ATTRIB_CLASSE_PROF_PART_ID", "ATTRIB_CLASSE_PROF_PART_ELE_ID",
                        Id, m_eleves, [](TQuery &q, TAttributionClasseProfesseurPartieEleve &e) {
                            e.ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
                        });
    m_charge = true;
}

int TAttributionClasseProfesseurPartie::GetPupils(QList<TAttributionClasseProfesseurPartieEleve *> &list)
{
    Charge();
    return AttribListe(m_eleves, list);
}

// Returns null when the pupil is already in this part. The other parts are not looked at, so the
// same pupil may stand in several of them.
TAttributionClasseProfesseurPartieEleve *TAttributionClasseProfesseurPartie::AddPupil(int pupilId)
{
    Charge();
    for (const auto &e : m_eleves)
        if (e->ELEVE_ID == pupilId)
            return nullptr;
    auto e = std::make_unique<TAttributionClasseProfesseurPartieEleve>();
    e->Id = AttribNouvelId("ATTRIB_CLASSE_PROF_PART_ELEVE");
    e->ELEVE_ID = pupilId;
    // The row is written before the list changes: if the statement throws, the new object is
    // dropped and the list still matches the table.
    AttribExec(QStringLiteral("INSERT INTO ATTRIB_CLASSE_PROF_PART_ELEVE (ATTRIB_CLASSE_PROF_PART_ELE_ID, "
                              "ATTRIB_CLASSE_PROF_PART_ID, ELEVE_ID) VALUES (:i0, :i1, :i2)"),
               {e->Id, Id, pupilId});
    m_eleves.push_back(std::move(e));
    // e was moved from on the line before and is null by now, so the pointer has to come from the
    // list.
    return m_eleves.back().get();
}

// A pupil who is not in the part is ignored. Any pointer to the removed entry that a caller still
// holds is dead afterwards.
void TAttributionClasseProfesseurPartie::RemovePupil(int pupilId)
{
    Charge();
    auto it = std::find_if(m_eleves.begin(), m_eleves.end(), [&](const auto &e) { return e->ELEVE_ID == pupilId; });
    if (it == m_eleves.end())
        return;
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART_ELEVE WHERE ATTRIB_CLASSE_PROF_PART_ELE_ID = :i0"),
               {(*it)->Id});
    m_eleves.erase(it);
}

// ---------------------------------------------------------------- level 3

void TAttributionClasseProfesseur::Charge()
{
    if (m_charge)
        return;
    AttribChargeEnfants("ATTRIB_CLASSE_PROF_PART", "ATTRIB_CLASSE_PROF_ID", "ATTRIB_CLASSE_PROF_PART_ID", Id,
                        m_parties, [](TQuery &q, TAttributionClasseProfesseurPartie &p) {
                            p.LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
                        });
    m_charge = true;
}

int TAttributionClasseProfesseur::GetParts(QList<TAttributionClasseProfesseurPartie *> &list)
{
    Charge();
    return AttribListe(m_parties, list);
}

// A teacher without parts has the whole sub-class, which is how GetWholeSubClasses uses this
// answer. Adding a first part therefore moves the teacher from there to GetPartPupils.
bool TAttributionClasseProfesseur::HasParts()
{
    Charge();
    return !m_parties.empty();
}

// Labels are compared exactly, capitals and blanks included, and null is returned for one already
// used by this teacher.
TAttributionClasseProfesseurPartie *TAttributionClasseProfesseur::AddPart(const QString &label)
{
    Charge();
    for (const auto &p : m_parties)
        if (p->LIBELLE == label)
            return nullptr;
    auto p = std::make_unique<TAttributionClasseProfesseurPartie>();
    p->Id = AttribNouvelId("ATTRIB_CLASSE_PROF_PART");
    p->LIBELLE = label;
    // A part just created has no pupils, so marking it as loaded saves a query at the first
    // access.
    p->m_charge = true;
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("INSERT INTO ATTRIB_CLASSE_PROF_PART (ATTRIB_CLASSE_PROF_PART_ID, "
                               "ATTRIB_CLASSE_PROF_ID, LIBELLE) VALUES (:iId, :iProf, :sLibelle)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(p->Id);
    q.ParamByName(QStringLiteral("iProf")).SetAsInteger(Id);
    q.ParamByName(QStringLiteral("sLibelle")).SetAsString(label);
    q.ExecSQL();
    m_parties.push_back(std::move(p));
    return m_parties.back().get();
}

// The part is searched by its address, and only read once it is found, so a pointer that belongs
// to another teacher, or null, does nothing.
void TAttributionClasseProfesseur::RemovePart(TAttributionClasseProfesseurPartie *part)
{
    Charge();
    auto it = std::find_if(m_parties.begin(), m_parties.end(), [&](const auto &p) { return p.get() == part; });
    if (it == m_parties.end())
        return;
    // One transaction covers the pupils and the part. The object leaves the list after the commit,
    // so an exception on the way leaves the list unchanged; afterwards the caller's pointer is
    // dead.
    TSaveTransaction tx;
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART_ELEVE WHERE ATTRIB_CLASSE_PROF_PART_ID = :i0"),
               {part->Id});
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART WHERE ATTRIB_CLASSE_PROF_PART_ID = :i0"),
               {part->Id});
    tx.Commit();
    m_parties.erase(it);
}

// ---------------------------------------------------------------- level 2

int TAttributionClasse::TypeMatiere() const
{
    // The type comes from the subject in memory, while the incomplete rule reads the TYPE_MATIERE
    // column, which Add fills from here. A row without subject counts as type 0.
    return Matiere ? Matiere->TYPE_MATIERE : 0;
}

void TAttributionClasse::Charge()
{
    if (m_charge)
        return;
    AttribChargeEnfants("ATTRIB_CLASSE_PROF", "ATTRIB_CLASSE_ID", "ATTRIB_CLASSE_PROF_ID", Id, m_professeurs,
                        [](TQuery &q, TAttributionClasseProfesseur &p) {
                            p.PROFESSEUR_ID = q.FieldByName(QStringLiteral("PROFESSEUR_ID")).AsInteger();
                        });
    m_charge = true;
}

int TAttributionClasse::GetTeachers(QList<TAttributionClasseProfesseur *> &list)
{
    Charge();
    return AttribListe(m_professeurs, list);
}

// Returns null for a teacher already on this row, so a teacher appears once per row when added
// this way. The new entry goes to the end of the list, and GetTeacherIds depends on which one is
// first.
TAttributionClasseProfesseur *TAttributionClasse::AddTeacher(int teacherId)
{
    Charge();
    for (const auto &p : m_professeurs)
        if (p->PROFESSEUR_ID == teacherId)
            return nullptr;
    auto p = std::make_unique<TAttributionClasseProfesseur>();
    p->Id = AttribNouvelId("ATTRIB_CLASSE_PROF");
    p->PROFESSEUR_ID = teacherId;
    AttribExec(QStringLiteral("INSERT INTO ATTRIB_CLASSE_PROF (ATTRIB_CLASSE_PROF_ID, ATTRIB_CLASSE_ID, "
                              "PROFESSEUR_ID) VALUES (:i0, :i1, :i2)"),
               {p->Id, Id, teacherId});
    m_professeurs.push_back(std::move(p));
    return m_professeurs.back().get();
}

void TAttributionClasse::RemoveTeacher(int teacherId)
{
    Charge();
    auto it = std::find_if(m_professeurs.begin(), m_professeurs.end(),
                           [&](const auto &p) { return p->PROFESSEUR_ID == teacherId; });
    if (it == m_professeurs.end())
        return;
    // Pupils, parts and then the teacher row go in one transaction, lowest level first, and the
    // object is dropped once that is committed. Its parts and pupils are freed with it.
    TSaveTransaction tx;
    AttribEffacePartiesDuProf((*it)->Id);
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF WHERE ATTRIB_CLASSE_PROF_ID = :i0"), {(*it)->Id});
    tx.Commit();
    m_professeurs.erase(it);
}

void TAttributionClasse::ReleaseTeacherList()
{
    // Forgets the teachers with their parts and pupils and writes nothing. The next access reads
    // the tables again, which brings in what other workstations changed; pointers obtained earlier
    // are dead.
    m_professeurs.clear();
    m_charge = false;
}

// ---------------------------------------------------------------- level 1

TAttributionsClasses::TAttributionsClasses(int year, TMatieres *matieres) : AnneeScolaire(year), Matieres(matieres)
{
    // Reads level 1 only, in one query for the year. The codes are kept as stored, and the
    // in-memory searches below compare them exactly.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT ATTRIB_CLASSE_ID, CLASSE_CODE, SOUS_CLASSE, GRILLE_CODE, MATIERE_ID, FLG_ENFANT_MATIERE, CATEGORIE, "
        "TYPE_SOUS_MATIERE FROM ATTRIB_CLASSE WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY ATTRIB_CLASSE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(year);
    for (q.Open(); !q.Eof(); q.Next()) {
        auto a = std::make_unique<TAttributionClasse>();
        a->Id = q.Fields(0).AsInteger();
        a->CLASSE_CODE = q.Fields(1).AsString();
        a->SOUS_CLASSE = q.Fields(2).AsString();
        a->GRILLE_CODE = q.Fields(3).AsString();
        // Without a subject list the rows keep a null subject. They still appear in the lists by
        // class, but Find and FindAll pass over them.
        a->Matiere = matieres ? matieres->FindById(q.Fields(4).AsInteger()) : nullptr;
        a->FLG_ENFANT_MATIERE = q.Fields(5).AsInteger() == 1;
        a->CATEGORIE = q.Fields(6).AsInteger();
        a->TYPE_SOUS_MATIERE = q.Fields(7).AsInteger();
        m_items.push_back(std::move(a));
    }
}

TAttributionsClasses::~TAttributionsClasses() = default;

// Takes over the object and gives it its key, replacing any Id it came with. No search for an
// equal row is made: a caller that wants one row per subject has to look with Find first. If the
// INSERT throws, the object is freed and the lists stay as they were.
TAttributionClasse *TAttributionsClasses::Add(std::unique_ptr<TAttributionClasse> item)
{
    item->Id = AttribNouvelId("ATTRIB_CLASSE");
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "INSERT INTO ATTRIB_CLASSE (ATTRIB_CLASSE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, GRILLE_CODE, "
        "MATIERE_ID, TYPE_MATIERE, TYPE_SOUS_MATIERE, CATEGORIE, FLG_ENFANT_MATIERE) VALUES (:iId, :iAnnee, "
        ":sClasse, :sSousClasse, :sGrille, :iMatiere, :iType, :iSousType, :iCategorie, :iEnfant)"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(item->Id);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sClasse")).SetAsString(item->CLASSE_CODE);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(item->SOUS_CLASSE);
    q.ParamByName(QStringLiteral("sGrille")).SetAsString(item->GRILLE_CODE);
    q.ParamByName(QStringLiteral("iMatiere")).SetAsInteger(item->Matiere ? item->Matiere->Id : 0);
    // Stored beside the subject's key so that the SQL rule for incomplete rows can compare types
    // without joining the subject table.
    q.ParamByName(QStringLiteral("iType")).SetAsInteger(item->TypeMatiere());
    q.ParamByName(QStringLiteral("iSousType")).SetAsInteger(item->TYPE_SOUS_MATIERE);
    q.ParamByName(QStringLiteral("iCategorie")).SetAsInteger(item->CATEGORIE);
    q.ParamByName(QStringLiteral("iEnfant")).SetAsInteger(item->FLG_ENFANT_MATIERE ? 1 : 0);
    q.ExecSQL();
    item->m_charge = true; // a new row has no teacher yet
    m_items.push_back(std::move(item));
    // The class index was built without this row; DeLaClasse rebuilds it at its next call.
    m_indexValide = false;
    return m_items.back().get();
}

// Removes the row with all that hangs below it. A pointer that is not in this list does nothing,
// and it is read only after being found.
void TAttributionsClasses::Remove(TAttributionClasse *item)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto &a) { return a.get() == item; });
    if (it == m_items.end())
        return;
    const int id = item->Id;
    TSaveTransaction tx;
    // The four statements go from the pupils up to the row itself, because each of the first two
    // finds its rows through the level above, which must still be there.
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART_ELEVE WHERE ATTRIB_CLASSE_PROF_PART_ID IN "
                              "(SELECT pp.ATTRIB_CLASSE_PROF_PART_ID FROM ATTRIB_CLASSE_PROF_PART pp "
                              "JOIN ATTRIB_CLASSE_PROF p ON p.ATTRIB_CLASSE_PROF_ID = pp.ATTRIB_CLASSE_PROF_ID "
                              "WHERE p.ATTRIB_CLASSE_ID = :i0)"),
               {id});
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF_PART WHERE ATTRIB_CLASSE_PROF_ID IN "
                              "(SELECT ATTRIB_CLASSE_PROF_ID FROM ATTRIB_CLASSE_PROF WHERE ATTRIB_CLASSE_ID = :i0)"),
               {id});
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF WHERE ATTRIB_CLASSE_ID = :i0"), {id});
    AttribExec(QStringLiteral("DELETE FROM ATTRIB_CLASSE WHERE ATTRIB_CLASSE_ID = :i0"), {id});
    tx.Commit();
    m_items.erase(it);
    // The index still points to the object just freed, so it must be rebuilt before the next use.
    m_indexValide = false;
}

// Returns the first match in list order. A null subject finds nothing, even though rows without
// subject exist, and the subject's own type has to agree with subjectType.
TAttributionClasse *TAttributionsClasses::Find(const QString &classCode, const QString &subClass,
                                               const QString &gridCode, const TMatiere *subject, int subjectType,
                                               int subType) const
{
    for (const auto &a : m_items)
        if (a->CLASSE_CODE == classCode && a->SOUS_CLASSE == subClass && a->GRILLE_CODE == gridCode &&
            a->Matiere == subject && a->Matiere && a->Matiere->TYPE_MATIERE == subjectType &&
            a->TYPE_SOUS_MATIERE == subType)
            return a.get();
    return nullptr;
}

TAttributionClasse *TAttributionsClasses::FindById(int id) const
{
    for (const auto &a : m_items)
        if (a->Id == id)
            return a.get();
    return nullptr;
}

// Drops levels 2 to 4 of each row and keeps level 1, so pointers to the rows and the class index
// stay valid while pointers to teachers, parts and pupils do not.
void TAttributionsClasses::ReleaseTeachers()
{
    for (const auto &a : m_items)
        a->ReleaseTeacherList();
}

// Reads the three lower levels with one query each instead of one per row, teacher and part, which
// pays off before collecting over many classes. Each level is attached to the one above through a
// hash by key, so the order of the three queries matters.
void TAttributionsClasses::LoadAllLevels()
{
    QHash<int, TAttributionClasse *> rows;
    for (const auto &a : m_items) {
        // The lists are emptied first, or teachers already loaded would appear twice. Marking the
        // rows as loaded keeps those that turn out to have no teacher from being queried one by
        // one later.
        a->ReleaseTeacherList();
        a->m_charge = true;
        rows.insert(a->Id, a.get());
    }
    QHash<int, TAttributionClasseProfesseur *> profs;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT p.ATTRIB_CLASSE_PROF_ID, p.ATTRIB_CLASSE_ID, p.PROFESSEUR_ID "
                                   "FROM ATTRIB_CLASSE_PROF p JOIN ATTRIB_CLASSE a ON a.ATTRIB_CLASSE_ID = "
                                   "p.ATTRIB_CLASSE_ID WHERE a.ANNEE_SCOLAIRE = :iAnnee ORDER BY p.ATTRIB_CLASSE_PROF_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        for (q.Open(); !q.Eof(); q.Next()) {
            TAttributionClasse *a = rows.value(q.Fields(1).AsInteger());
            // The table may hold rows that are not in this list, for instance added by another
            // workstation since it was read; their teachers are passed over, and so are the parts
            // and pupils below them.
            if (!a)
                continue;
            auto p = std::make_unique<TAttributionClasseProfesseur>();
            p->Id = q.Fields(0).AsInteger();
            p->PROFESSEUR_ID = q.Fields(2).AsInteger();
            p->m_charge = true;
            // The address is noted before the move, after which p is null. It stays good while the
            // list grows, since the object itself does not move.
            profs.insert(p->Id, p.get());
            a->m_professeurs.push_back(std::move(p));
        }
    }
    QHash<int, TAttributionClasseProfesseurPartie *> parts;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT pp.ATTRIB_CLASSE_PROF_PART_ID, pp.ATTRIB_CLASSE_PROF_ID, pp.LIBELLE FROM ATTRIB_CLASSE_PROF_PART pp "
            "JOIN ATTRIB_CLASSE_PROF p ON p.ATTRIB_CLASSE_PROF_ID = pp.ATTRIB_CLASSE_PROF_ID "
            "JOIN ATTRIB_CLASSE a ON a.ATTRIB_CLASSE_ID = p.ATTRIB_CLASSE_ID "
            "WHERE a.ANNEE_SCOLAIRE = :iAnnee ORDER BY pp.ATTRIB_CLASSE_PROF_PART_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        for (q.Open(); !q.Eof(); q.Next()) {
            TAttributionClasseProfesseur *p = profs.value(q.Fields(1).AsInteger());
            if (!p)
                continue;
            auto part = std::make_unique<TAttributionClasseProfesseurPartie>();
            part->Id = q.Fields(0).AsInteger();
            part->LIBELLE = q.Fields(2).AsString();
            // Set ahead of the last query, so a part without pupils counts as read and empty.
            part->m_charge = true;
            parts.insert(part->Id, part.get());
            p->m_parties.push_back(std::move(part));
        }
    }
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT e.ATTRIB_CLASSE_PROF_PART_ELE_ID, e.ATTRIB_CLASSE_PROF_PART_ID, e.ELEVE_ID "
        "FROM ATTRIB_CLASSE_PROF_PART_ELEVE e "
        "JOIN ATTRIB_CLASSE_PROF_PART pp ON pp.ATTRIB_CLASSE_PROF_PART_ID = e.ATTRIB_CLASSE_PROF_PART_ID "
        "JOIN ATTRIB_CLASSE_PROF p ON p.ATTRIB_CLASSE_PROF_ID = pp.ATTRIB_CLASSE_PROF_ID "
        "JOIN ATTRIB_CLASSE a ON a.ATTRIB_CLASSE_ID = p.ATTRIB_CLASSE_ID "
        "WHERE a.ANNEE_SCOLAIRE = :iAnnee ORDER BY e.ATTRIB_CLASSE_PROF_PART_ELE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    for (q.Open(); !q.Eof(); q.Next()) {
        TAttributionClasseProfesseurPartie *part = parts.value(q.Fields(1).AsInteger());
        if (!part)
            continue;
        auto e = std::make_unique<TAttributionClasseProfesseurPartieEleve>();
        e->Id = q.Fields(0).AsInteger();
        e->ELEVE_ID = q.Fields(2).AsInteger();
        part->m_eleves.push_back(std::move(e));
    }
}

// Leaves child rows out, whatever the grid or category, so a subject split into children shows
// once, through its parent.
int TAttributionsClasses::ListByClass(QList<TAttributionClasse *> &list, const QString &classCode,
                                      const QString &subClass) const
{
    list.clear();
    for (const auto &a : m_items)
        if (a->CLASSE_CODE == classCode && a->SOUS_CLASSE == subClass && !a->FLG_ENFANT_MATIERE)
            list << a.get();
    return static_cast<int>(list.size());
}

// Takes the rows without grid code and of category 0. Unlike ListByClass it keeps child rows.
int TAttributionsClasses::ListMainSubjects(QList<TAttributionClasse *> &list, const QString &classCode,
                                           const QString &subClass) const
{
    list.clear();
    for (const auto &a : m_items)
        if (a->CLASSE_CODE == classCode && a->SOUS_CLASSE == subClass && a->GRILLE_CODE.isEmpty() &&
            a->CATEGORIE == 0)
            list << a.get();
    return static_cast<int>(list.size());
}

// The counterpart of ListMainSubjects: rows of the given grid with a category above 0.
int TAttributionsClasses::ListGridSubjects(QList<TAttributionClasse *> &list, const QString &classCode,
                                           const QString &subClass, const QString &gridCode) const
{
    list.clear();
    for (const auto &a : m_items)
        if (a->CLASSE_CODE == classCode && a->SOUS_CLASSE == subClass && a->GRILLE_CODE == gridCode &&
            a->CATEGORIE > 0)
            list << a.get();
    return static_cast<int>(list.size());
}

// Returns child rows only, so with a parent row's codes and types it gives that parent's children.
int TAttributionsClasses::FindAll(QList<TAttributionClasse *> &list, const QString &classCode,
                                  const QString &subClass, const QString &gridCode, int subjectType,
                                  int subType) const
{
    list.clear();
    for (const auto &a : m_items)
        if (a->CLASSE_CODE == classCode && a->SOUS_CLASSE == subClass && a->GRILLE_CODE == gridCode &&
            a->FLG_ENFANT_MATIERE && a->Matiere && a->Matiere->TYPE_MATIERE == subjectType &&
            a->TYPE_SOUS_MATIERE == subType)
            list << a.get();
    return static_cast<int>(list.size());
}

// Starts from the pupils still present, so a sub-class without any is not listed. It counts as
// incomplete when it has no attribution row at all, or at least one row that meets the incomplete
// rule: with no rows for A, all teachers set in B and one missing in C, the result is A and C. The
// answer comes from the tables, not from the lists in memory.
QStringList TAttributionsClasses::ListIncompleteSubClasses(const QString &classCode) const
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT DISTINCT e.SOUS_CLASSE FROM ETUDES e WHERE e.ANNEE_SCOLAIRE = :iAnnee1 "
        "AND e.CLASSE_CODE = :sClasseCode AND e.DATE_SORTIE IS NULL AND ("
        "NOT EXISTS (SELECT 1 FROM ATTRIB_CLASSE a WHERE a.ANNEE_SCOLAIRE = :iAnnee2 "
        "AND a.CLASSE_CODE = e.CLASSE_CODE AND a.SOUS_CLASSE = e.SOUS_CLASSE)"
        " OR EXISTS (SELECT 1 FROM ATTRIB_CLASSE a WHERE a.ANNEE_SCOLAIRE = :iAnnee3 "
        "AND a.CLASSE_CODE = e.CLASSE_CODE AND a.SOUS_CLASSE = e.SOUS_CLASSE AND ") +
                AttribConditionIncomplete() + QStringLiteral("))"));
    // The year appears three times in the SQL under three names, and each has to be set.
    for (const char *p : {"iAnnee1", "iAnnee2", "iAnnee3"})
        q.ParamByName(QString::fromLatin1(p)).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classCode);
    return AttribCodesTries(q);
}

// Same rule as ListIncompleteSubClasses, one level lower: grids of the sub-class's present pupils.
// Pupils without grid code are left out, and the codes are compared without trailing blanks on
// both sides.
QStringList TAttributionsClasses::ListIncompleteGrids(const QString &classCode, const QString &subClass) const
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral(
        "SELECT DISTINCT RTRIM(e.GRILLE_CODE) AS GRILLE_CODE FROM ETUDES e WHERE e.ANNEE_SCOLAIRE = :iAnnee1 "
        "AND e.CLASSE_CODE = :sClasseCode AND e.SOUS_CLASSE = :sSousClasse AND e.DATE_SORTIE IS NULL "
        "AND RTRIM(e.GRILLE_CODE) <> '' AND ("
        "NOT EXISTS (SELECT 1 FROM ATTRIB_CLASSE a WHERE a.ANNEE_SCOLAIRE = :iAnnee2 "
        "AND a.CLASSE_CODE = e.CLASSE_CODE AND a.SOUS_CLASSE = e.SOUS_CLASSE "
        "AND RTRIM(a.GRILLE_CODE) = RTRIM(e.GRILLE_CODE))"
        " OR EXISTS (SELECT 1 FROM ATTRIB_CLASSE a WHERE a.ANNEE_SCOLAIRE = :iAnnee3 "
        "AND a.CLASSE_CODE = e.CLASSE_CODE AND a.SOUS_CLASSE = e.SOUS_CLASSE "
        "AND RTRIM(a.GRILLE_CODE) = RTRIM(e.GRILLE_CODE) AND ") +
                AttribConditionIncomplete() + QStringLiteral("))"));
    for (const char *p : {"iAnnee1", "iAnnee2", "iAnnee3"})
        q.ParamByName(QString::fromLatin1(p)).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(subClass);
    return AttribCodesTries(q);
}

// The database decides which rows are incomplete and the list supplies the objects. A key that is
// not in memory is skipped, so the number returned is that of the objects found, not of the rows
// in the table.
int TAttributionsClasses::ListIncompleteAttributions(QList<TAttributionClasse *> &list, const QString &classCode,
                                                     const QString &subClass) const
{
    list.clear();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT a.ATTRIB_CLASSE_ID FROM ATTRIB_CLASSE a WHERE a.ANNEE_SCOLAIRE = :iAnnee "
                               "AND a.CLASSE_CODE = :sClasseCode AND a.SOUS_CLASSE = :sSousClasse AND ") +
                AttribConditionIncomplete() + QStringLiteral(" ORDER BY a.ATTRIB_CLASSE_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classCode);
    q.ParamByName(QStringLiteral("sSousClasse")).SetAsString(subClass);
    for (q.Open(); !q.Eof(); q.Next())
        if (TAttributionClasse *a = FindById(q.Fields(0).AsInteger()))
            list << a;
    return static_cast<int>(list.size());
}

// Gives the sub-classes that have a row for the grid, each once, in order of first appearance.
// With repli, a grid without any row falls back on all the sub-classes of the class; without it
// the result stays empty.
QStringList TAttributionsClasses::SousClassesCollectees(const QString &classCode, const QString &gridCode,
                                                        bool repli) const
{
    QStringList sousClasses;
    const QList<TAttributionClasse *> &classe = DeLaClasse(classCode);
    for (const TAttributionClasse *a : classe)
        if (a->GRILLE_CODE == gridCode && !sousClasses.contains(a->SOUS_CLASSE))
            sousClasses << a->SOUS_CLASSE;
    if (sousClasses.isEmpty() && repli)
        for (const TAttributionClasse *a : classe)
            if (!sousClasses.contains(a->SOUS_CLASSE))
                sousClasses << a->SOUS_CLASSE;
    return sousClasses;
}

// Groups the rows by class code at the first call after a change, so the collecting methods do not
// search the whole year each time. The order within a class is that of the main list. The
// reference must not be kept across Add or Remove, since the rebuild that follows clears what it
// refers to.
const QList<TAttributionClasse *> &TAttributionsClasses::DeLaClasse(const QString &classCode) const
{
    if (!m_indexValide) {
        m_parClasse.clear();
        for (const auto &a : m_items)
            m_parClasse[a->CLASSE_CODE].append(a.get());
        m_indexValide = true;
    }
    // Gives an unknown class code an empty list that outlives the call, as the method returns a
    // reference.
    static const QList<TAttributionClasse *> aucune;
    const auto it = m_parClasse.constFind(classCode);
    return it == m_parClasse.cend() ? aucune : *it;
}

// Works in two steps. A row for the grid itself that has teachers decides alone, and only its
// first teacher is returned: with 12 then 7 the result is "12". Otherwise the distinct teachers of
// the subject are gathered over the collected sub-classes and sorted as text, so "10" comes before
// "9". Teachers not loaded yet are read on the way.
void TAttributionsClasses::GetTeacherIds(QStringList &ids, const QString &classCode, const QString &gridCode,
                                         int subType, const TMatiere *subject)
{
    ids.clear();
    if (!subject)
        return;
    QSet<int> vus;
    QList<int> trouves;
    for (TAttributionClasse *a : DeLaClasse(classCode))
        if (a->GRILLE_CODE == gridCode && a->Matiere == subject &&
            a->TYPE_SOUS_MATIERE == subType) {
            QList<TAttributionClasseProfesseur *> profs;
            if (a->GetTeachers(profs) > 0) {
                ids << QString::number(profs.first()->PROFESSEUR_ID);
                return;
            }
            // Only the first matching grid row is considered; when it has no teacher the search
            // goes on by sub-class.
            break;
        }
    // From here the grid serves to choose the sub-classes only; a matching row of such a sub-class
    // counts whatever its own grid code.
    for (const QString &sc : SousClassesCollectees(classCode, gridCode, true))
        for (TAttributionClasse *a : DeLaClasse(classCode))
            if (a->SOUS_CLASSE == sc && a->Matiere == subject &&
                a->TYPE_SOUS_MATIERE == subType) {
                QList<TAttributionClasseProfesseur *> profs;
                a->GetTeachers(profs);
                for (const auto *p : profs)
                    if (!vus.contains(p->PROFESSEUR_ID)) {
                        vus.insert(p->PROFESSEUR_ID);
                        ids << QString::number(p->PROFESSEUR_ID);
                    }
            }
    // Text order, as the export walks them.
    ids.sort();
}

// Lists the sub-classes that the teacher has entirely, meaning his entry there has no parts; the
// pupils of an entry with parts come from GetPartPupils instead. A null subject gives an empty
// list.
void TAttributionsClasses::GetWholeSubClasses(QStringList &subClasses, const QString &classCode,
                                              const QString &gridCode, int teacherId, int subType,
                                              const TMatiere *subject)
{
    subClasses.clear();
    if (!subject)
        return;
    for (const QString &sc : SousClassesCollectees(classCode, gridCode, true))
        for (TAttributionClasse *a : DeLaClasse(classCode))
            if (a->SOUS_CLASSE == sc && a->Matiere == subject &&
                a->TYPE_SOUS_MATIERE == subType) {
                QList<TAttributionClasseProfesseur *> profs;
                a->GetTeachers(profs);
                for (auto *p : profs)
                    if (p->PROFESSEUR_ID == teacherId && !p->HasParts())
                        subClasses << sc;
            }
}

// Complements GetWholeSubClasses with the pupils of the teacher's parts. There is no fallback
// here: a grid without any row gives no pupils. A pupil who stands in two parts is listed twice,
// and the order is that of the parts, not of the numbers.
void TAttributionsClasses::GetPartPupils(QStringList &pupilIds, const QString &classCode, const QString &gridCode,
                                         int teacherId, int subType, const TMatiere *subject)
{
    pupilIds.clear();
    if (!subject)
        return;
    for (const QString &sc : SousClassesCollectees(classCode, gridCode, false))
        for (TAttributionClasse *a : DeLaClasse(classCode))
            if (a->SOUS_CLASSE == sc && a->Matiere == subject &&
                a->TYPE_SOUS_MATIERE == subType) {
                QList<TAttributionClasseProfesseur *> profs;
                a->GetTeachers(profs);
                for (auto *p : profs) {
                    if (p->PROFESSEUR_ID != teacherId)
                        continue;
                    QList<TAttributionClasseProfesseurPartie *> parts;
                    p->GetParts(parts);
                    for (auto *part : parts) {
                        QList<TAttributionClasseProfesseurPartieEleve *> eleves;
                        part->GetPupils(eleves);
                        for (const auto *e : eleves)
                            pupilIds << QString::number(e->ELEVE_ID);
                    }
                }
            }
}

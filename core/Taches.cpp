/*
 * Holds the rows of TACHE as TTache items. The constructor runs Load, which leads through SetSQL
 * to LoadItems; items added by AddTache wait for Save, which writes them through WriteItem.
 * MarqueEffectuee takes another path: it writes the table at once with its own statements, then
 * brings the list up to date and runs the callback kept by TachesModifiees. LibelleTache supplies
 * the label wherever none was given.
 */
#include "core/Taches.h"

#include "core/SqlValues.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

namespace {
TDateTime LitDate(const TField &field)
{
    return field.IsNull() ? TDateTime() : field.AsDateTime();
}
} // namespace

TTaches::TTaches(TDatabase *db) : TDistributor(false, db)
{
    // Called here and not in the base constructor, where a virtual call would not yet reach this
    // class's SetSQL and LoadItems.
    Load();
}

void TTaches::SetSQL()
{
    SelectSQL = QStringLiteral("SELECT * FROM TACHE ORDER BY TACHE_ID");
    KeyField = QStringLiteral("TACHE_ID");
}

void TTaches::LoadItems()
{
    TQuery &q = *Query;
    while (!q.Eof()) {
        auto *t = new TTache;
        // Appended before its fields are read, so the owning list already holds the item if a read
        // throws.
        Items.append(t);
        t->Id = q.FieldByName(QStringLiteral("TACHE_ID")).AsInteger();
        t->TACHE_ID = t->Id;
        t->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        // Only 1 counts as done: a stored 2 reads as false, and WriteItem would then put 0 in its
        // place.
        t->FLG_EFFECTUE = q.FieldByName(QStringLiteral("FLG_EFFECTUE")).AsInteger() == 1;
        t->DATE_ACTION = LitDate(q.FieldByName(QStringLiteral("DATE_ACTION")));
        t->DATE_MAX = LitDate(q.FieldByName(QStringLiteral("DATE_MAX")));
        q.Next();
    }
}

void TTaches::WriteItem(int index)
{
    const TTache *t = GetTache(index);
    Query->FieldByName(QStringLiteral("TACHE_ID")).SetAsInteger(t->TACHE_ID);
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), t->LIBELLE);
    Query->FieldByName(QStringLiteral("FLG_EFFECTUE")).SetAsInteger(t->FLG_EFFECTUE ? 1 : 0);
    SetFieldDateTime(Query->FieldByName(QStringLiteral("DATE_ACTION")), t->DATE_ACTION);
    SetFieldDateTime(Query->FieldByName(QStringLiteral("DATE_MAX")), t->DATE_MAX);
}

TTache *TTaches::FindTache(int tacheId) const
{
    // An item marked osDeleted is passed over, so its identifier can be added again while the
    // deletion is pending.
    for (TBaseObject *item : Items)
        if (static_cast<TTache *>(item)->TACHE_ID == tacheId && item->State != osDeleted)
            return static_cast<TTache *>(item);
    return nullptr;
}

TTache *TTaches::AddTache(int tacheId, const QString &libelle, TDateTime dateMax)
{
    // A known task comes back unchanged: the label and date passed in are ignored.
    if (TTache *deja = FindTache(tacheId))
        return deja;
    auto *t = new TTache;
    t->Id = tacheId;
    t->TACHE_ID = tacheId;
    t->LIBELLE = libelle.isEmpty() ? LibelleTache(tacheId) : libelle;
    t->DATE_MAX = dateMax;
    t->State = osNew;
    Add(t);
    return t;
}

// The table is written first and the list only afterwards, so an error leaves the items as they
// were. The insert does nothing when the row exists, which lets the update that follows count on
// finding one.
void TTaches::MarqueEffectuee(int tacheId, TDateTime quand)
{
    WithDistributorErrors([&] {
        TDatabase *db = Query->Database();
        // Another workstation may mark the same task at the same moment: the
        // row is made once, then written, whoever made it.
        TQuery ajout(db);
        ajout.SQL().Add(QStringLiteral("INSERT INTO TACHE (TACHE_ID, LIBELLE, FLG_EFFECTUE) "
                                       "VALUES (:iId, :sLibelle, 0) ON CONFLICT (TACHE_ID) DO NOTHING"));
        ajout.ParamByName(QStringLiteral("iId")).SetAsInteger(tacheId);
        ajout.ParamByName(QStringLiteral("sLibelle")).SetAsString(LibelleTache(tacheId));
        ajout.ExecSQL();
        TQuery marque(db);
        marque.SQL().Add(QStringLiteral("UPDATE TACHE SET FLG_EFFECTUE = 1, DATE_ACTION = :dQuand WHERE TACHE_ID = :iId"));
        marque.ParamByName(QStringLiteral("dQuand")).SetAsDateTime(quand);
        marque.ParamByName(QStringLiteral("iId")).SetAsInteger(tacheId);
        marque.ExecSQL();
        // No row matched the identifier, for instance because it was deleted between the two
        // statements; throwing here keeps the list from showing the task as done.
        if (marque.RowsAffected() != 1)
            throw EDistributor(QStringLiteral("La tâche %1 n'a pas pu être marquée comme effectuée.").arg(tacheId));
    });
    TTache *t = FindTache(tacheId);
    // The row is already in the table, so the new item keeps the state osNoChange; with osNew, the
    // next Save would try to insert it a second time.
    if (!t) {
        t = new TTache;
        t->Id = tacheId;
        t->TACHE_ID = tacheId;
        t->LIBELLE = LibelleTache(tacheId);
        Items.append(t);
    }
    t->FLG_EFFECTUE = true;
    t->DATE_ACTION = quand;
    Refresh();
    // Calling an empty std::function throws, so the callback runs only once one has been set.
    if (TachesModifiees())
        TachesModifiees()();
}

// The two years are tested apart, so a file can settle two tasks: 2019 sent in program year 2024
// gives 4 and 25, 2021 sent in 2023 gives 6 alone, and 2022 sent in 2023 gives an empty list.
QList<int> TachesStatistiquesAge(int anneeEnvoyee, int anneeProgramme)
{
    QList<int> taches;
    switch (anneeEnvoyee) {
    case 2018:
        taches.append(Tache::StatistiquesAge2018);
        break;
    case 2019:
        taches.append(Tache::StatistiquesAge2019);
        break;
    case 2020:
        taches.append(Tache::StatistiquesAge2020);
        break;
    case 2021:
        taches.append(Tache::StatistiquesAge2021);
        break;
    default:
        break;
    }
    if (anneeProgramme > 2023)
        taches.append(Tache::StatistiquesAge);
    return taches;
}

std::function<void()> &TachesModifiees()
{
    // Returned by reference so that a caller can assign it; there is one slot, and a new callback
    // replaces the former.
    static std::function<void()> rappel;
    return rappel;
}

QString LibelleTache(int tacheId)
{
    switch (tacheId) {
    case Tache::StatistiquesAge2018:
        return QStringLiteral("Transmission des statistiques AGE 2018");
    case Tache::StatistiquesAge2019:
        return QStringLiteral("Transmission des statistiques AGE 2019");
    case Tache::StatistiquesAge2020:
        return QStringLiteral("Transmission des statistiques AGE 2020");
    case Tache::StatistiquesAge2021:
        return QStringLiteral("Transmission des statistiques AGE 2021");
    case Tache::StatistiquesAge:
        return QStringLiteral("Transmission des statistiques AGE");
    default:
        // An identifier outside the list still gets a label: 12 gives "Tâche 12".
        return QStringLiteral("Tâche %1").arg(tacheId);
    }
}

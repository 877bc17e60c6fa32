/*
 * Keeps the active fee reminders in date order and works out a pupil's reminder chronology by
 * merging those rows with up to three letter dates supplied by the caller. The text, n-th and
 * latest lookups copy the collection's pointers into a plain list and hand it to static
 * counterparts, so rows split by the caller follow the same rules. Withdrawing updates the
 * database at once, then moves the object from the list to a holding vector. The subclass replaces
 * the filter to narrow the rows to one pupil and one fee, and therefore loads from its own
 * constructor.
 */
#include "fees/Class_FraisRappel.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "platform/TDatabase.h"

#include <cmath>
#include <vector>

namespace {

// LoadItems and WriteItem both walk this table, so a column listed here is read and written alike,
// and one left out is neither unless handled by hand as the dates and the flag are.
const TMemberColumn<TFraisRappel, int> kFraisRappelEntiers[] = {
    {"FRAIS_ID", &TFraisRappel::FRAIS_ID},         {"ELEVE_ID", &TFraisRappel::ELEVE_ID},
    {"TYPE_RAPPEL", &TFraisRappel::TYPE_RAPPEL},   {"USER_ID", &TFraisRappel::USER_ID},
    {"USER_ID_SUPP", &TFraisRappel::USER_ID_SUPP},
};

// A NULL date becomes the zero TDateTime, the value the lookups below test with IsZero.
TDateTime FraisRappelDate(const TField &f)
{
    return f.IsNull() ? TDateTime() : f.AsDateTime();
}

} // namespace

TAllFraisRappel::TAllFraisRappel(TDatabase *db) : TAllFraisRappel(db, true)
{
    Load();
}

// The unnamed bool only selects this overload; its value is ignored. It does not load, because a
// virtual call made during base construction would reach this class's SetFilter instead of the
// subclass's. m_db comes from the query since db may be null.
TAllFraisRappel::TAllFraisRappel(TDatabase *db, bool) : TDistributor(false, db), m_db(Query->Database()) {}

// Withdraw dereferences this result without testing it, so an override must also return a value.
std::optional<TDroitEcriture> TAllFraisRappel::DroitEcriture() const
{
    return TDroitEcriture{.Module = ModuleDroit::FraisScolaire};
}

void TAllFraisRappel::SetSQL()
{
    KeyField = QStringLiteral("FRAIS_RAPPEL_ID");
    CounterName = QStringLiteral("FRAIS_RAPPEL");
    SetFilter();
}

// COALESCE keeps rows whose flag is NULL: a bare NULL <> 1 is not true in SQL and would drop them.
void TAllFraisRappel::SetFilter()
{
    // Equal dates keep the order of their identifiers on every server.
    SelectSQL = QStringLiteral("SELECT * FROM FRAIS_RAPPEL WHERE COALESCE(FLG_OBSOLETE, 0) <> 1 ORDER BY "
                               "DATE_RAPPEL, FRAIS_RAPPEL_ID");
    Query->SQL().SetText(SelectSQL);
}

void TAllFraisRappel::LoadItems()
{
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("FRAIS_RAPPEL_ID"));
    TField &date = q.FieldByName(QStringLiteral("DATE_RAPPEL"));
    TField &suppression = q.FieldByName(QStringLiteral("DATE_SUPPRESSION"));
    TField &obsolete = q.FieldByName(QStringLiteral("FLG_OBSOLETE"));
    for (; !q.Eof(); q.Next()) {
        auto *r = new TFraisRappel;
        Items.append(r);
        r->Id = id.AsInteger();
        r->DATE_RAPPEL = FraisRappelDate(date);
        r->DATE_SUPPRESSION = FraisRappelDate(suppression);
        r->FLG_OBSOLETE = FlagIsOne(obsolete);
        for (const auto &c : kFraisRappelEntiers)
            r->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
    }
}

// The identifier is not among the fields set here; the two dates and the flag need their own
// conversions, the plain integers go through the table.
void TAllFraisRappel::WriteItem(int index)
{
    const TFraisRappel *r = GetItem(index);
    TQuery &q = *Query;
    for (const auto &c : kFraisRappelEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(r->*c.member);
    // Reminder and deletion dates of the fee tables are NULL when 0.
    SetStamp(q.FieldByName(QStringLiteral("DATE_RAPPEL")), r->DATE_RAPPEL);
    SetStamp(q.FieldByName(QStringLiteral("DATE_SUPPRESSION")), r->DATE_SUPPRESSION);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_OBSOLETE")), r->FLG_OBSOLETE);
}

TFraisRappel *TAllFraisRappel::Add(TFraisRappel *reminder)
{
    return static_cast<TFraisRappel *>(TDistributor::Add(reminder));
}

// A null pointer or a reminder from another collection is ignored before the right is even
// checked. A refused right or a failed update raises before the object or the list has changed.
void TAllFraisRappel::Withdraw(TFraisRappel *reminder)
{
    if (!reminder || !Items.contains(reminder))
        return;
    ExigeDroit(*DroitEcriture());
    if (reminder->Id != -1) {
        // One reading of the clock serves both the row and the object, so the two carry the same
        // deletion time.
        const TDateTime maintenant = GetServerNow();
        TQuery q(m_db);
        q.SQL().Add(
            QStringLiteral("UPDATE FRAIS_RAPPEL SET FLG_OBSOLETE = 1, DATE_SUPPRESSION = :dSuppression, "
                           "USER_ID_SUPP = :iUtilisateur WHERE FRAIS_RAPPEL_ID = :iRappel"));
        q.ParamByName(QStringLiteral("dSuppression")).SetAsDateTime(maintenant);
        q.ParamByName(QStringLiteral("iUtilisateur")).SetAsInteger(CurrentUser.ConnexionId);
        q.ParamByName(QStringLiteral("iRappel")).SetAsInteger(reminder->Id);
        q.ExecSQL();
        reminder->FLG_OBSOLETE = true;
        reminder->DATE_SUPPRESSION = maintenant;
        reminder->USER_ID_SUPP = CurrentUser.ConnexionId;
    }
    // A reminder never saved has no row to mark: it only leaves the list.
    Remove(reminder);
    // The change is already in the database, or there was no row to change, so nothing may stay
    // pending on the object.
    reminder->State = osNoChange;
    // From here the vector is the owner and frees the object with the collection.
    m_retires.emplace_back(reminder);
}

namespace {

// Copies pointers, not reminders: the objects still belong to the collection.
QList<TFraisRappel *> FraisRappelLignes(const TAllFraisRappel &rappels)
{
    QList<TFraisRappel *> l;
    l.reserve(rappels.Count());
    for (int i = 0; i < rappels.Count(); ++i)
        l << rappels.GetItem(i);
    return l;
}

} // namespace

QString TAllFraisRappel::LastReminderText() const
{
    return LastReminderTextOf(FraisRappelLignes(*this));
}

// Scans all rows, so their order does not matter. Undated rows never exceed the zero start value,
// and if no row has a date the text is empty.
QString TAllFraisRappel::LastReminderTextOf(const QList<TFraisRappel *> &rows)
{
    TDateTime latest;
    for (const TFraisRappel *r : rows)
        if (r->DATE_RAPPEL > latest)
            latest = r->DATE_RAPPEL;
    if (latest.IsZero())
        return QString();
    // The whole part is the day and the fraction the time: 45000.0 gives the date alone, 45000.5
    // adds the time.
    const double jour = std::floor(latest.Value());
    if (latest.Value() == jour)
        return FormatDateShort(latest);
    return FormatDateShort(latest) + QLatin1Char(' ') + FormatTimeLong(latest);
}

std::unique_ptr<TRappelAffiche> TAllFraisRappel::NthReminder(int n, TDateTime letter1, TDateTime letter2,
                                                             TDateTime letter3) const
{
    return NthReminderOf(FraisRappelLignes(*this), n, letter1, letter2, letter3);
}

// With letters on days 10 and 30, no third letter and a row on day 20, the list starts as 10, 30,
// 20 and sorts to 10, 20, 30; n = 2 then returns the row and n = 4 returns null.
std::unique_ptr<TRappelAffiche> TAllFraisRappel::NthReminderOf(const QList<TFraisRappel *> &rows, int n,
                                                               TDateTime letter1, TDateTime letter2,
                                                               TDateTime letter3)
{
    std::vector<TRappelAffiche> liste;
    const TDateTime lettres[] = {letter1, letter2, letter3};
    // The kind is computed from k, so the three letter constants must stay consecutive. A skipped
    // letter does not renumber the others: if only the third was sent, it comes first but keeps
    // kind 2.
    for (int k = 0; k < 3; ++k)
        if (!lettres[k].IsZero())
            liste.push_back({lettres[k], kRappelLettre1 + k, nullptr});
    // Rows are not tested for a zero date: an undated one still counts and sorts first.
    for (TFraisRappel *r : rows)
        liste.push_back({r->DATE_RAPPEL, kRappelLigne, r});
    // The exchange sort of the original: its order among equal dates is part
    // of which reminder is the n-th.
    for (std::size_t i = 0; i + 1 < liste.size(); ++i)
        for (std::size_t j = i + 1; j < liste.size(); ++j)
            if (liste[j].Date < liste[i].Date)
                std::swap(liste[i], liste[j]);
    // The sort above can reverse equal dates: 2a, 2b, 1 becomes 1, 2b, 2a. A stable sort would
    // therefore change which entry a given n returns.
    if (n < 1 || static_cast<std::size_t>(n) > liste.size())
        return nullptr;
    return std::make_unique<TRappelAffiche>(liste[static_cast<std::size_t>(n) - 1]);
}

std::unique_ptr<TRappelAffiche> TAllFraisRappel::LatestReminder(TDateTime letter1, TDateTime letter2,
                                                                TDateTime letter3) const
{
    return LatestReminderOf(FraisRappelLignes(*this), letter1, letter2, letter3);
}

// Needs no sorting. An undated row is taken only while nothing has been found yet, and the first
// dated row after it replaces it.
std::unique_ptr<TRappelAffiche> TAllFraisRappel::LatestReminderOf(const QList<TFraisRappel *> &rows,
                                                                  TDateTime letter1, TDateTime letter2,
                                                                  TDateTime letter3)
{
    std::unique_ptr<TRappelAffiche> courant;
    const TDateTime lettres[] = {letter1, letter2, letter3};
    for (int k = 0; k < 3; ++k)
        if (!lettres[k].IsZero() && (!courant || lettres[k] > courant->Date))
            courant =
                std::make_unique<TRappelAffiche>(TRappelAffiche{lettres[k], kRappelLettre1 + k, nullptr});
    for (TFraisRappel *r : rows)
        if (!courant || r->DATE_RAPPEL > courant->Date)
            courant = std::make_unique<TRappelAffiche>(TRappelAffiche{r->DATE_RAPPEL, kRappelLigne, r});
    return courant;
}

// Matches the length of the list NthReminder builds from the same dates, so n from 1 to this count
// is in range. Two rows with letters 1 and 3 sent give 4.
int TAllFraisRappel::CountReminders(TDateTime letter1, TDateTime letter2, TDateTime letter3) const
{
    int n = Count();
    for (TDateTime d : {letter1, letter2, letter3})
        if (!d.IsZero())
            ++n;
    return n;
}

TAllFraisRappelByFraisAndEleve::TAllFraisRappelByFraisAndEleve(int pupil, int feeId, TDatabase *db)
    : TAllFraisRappel(db, true), Pupil(pupil), FeeId(feeId)
{
    // Pupil and FeeId are set by now, and the virtual call reaches this class's SetFilter; loading
    // any earlier would have neither.
    Load();
}

void TAllFraisRappelByFraisAndEleve::SetFilter()
{
    SelectSQL =
        QStringLiteral("SELECT * FROM FRAIS_RAPPEL WHERE FRAIS_ID = :iFrais AND ELEVE_ID = :iEleve AND "
                       "COALESCE(FLG_OBSOLETE, 0) <> 1 ORDER BY DATE_RAPPEL, FRAIS_RAPPEL_ID");
    // The text goes in before the values, since the parameters are those named in it.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iFrais")).SetAsInteger(FeeId);
    Query->ParamByName(QStringLiteral("iEleve")).SetAsInteger(Pupil);
}

/*
 * Loads the meals of one school year, or a narrower part of it for the variants at the end, and
 * lets callers search, price, add and delete them. Each class supplies its query through SetSQL,
 * LoadItems turns the rows into objects, and WriteRow carries an object back to its row. The
 * existence checks query the table, and some also look through memory; the finders look through
 * memory only, so they see unsaved meals but nothing outside the load. Additions and deletions
 * change the collection first and reach the table through Save.
 */
#include "meals/Class_RepasEleves.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/ComputerFacts.h"
#include "meals/Class_TypesRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"

#include <QCollator>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

// An empty text is stored as NULL, as the row comes back from the server:
// the cursor then holds what the table holds, and a later update of the row
// finds it.
void RepasElevesTexte(TField &field, const QString &text)
{
    if (text.isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

// LoadItems and WriteRow both walk these tables, so a column added here is read and written at
// once. It must then exist in the archive table too, since the same code loads from either.
const TMemberColumn<TRepasEleve, int> kRepasElevesEntiers[] = {
    {"REPAS_TYPE_ID", &TRepasEleve::REPAS_TYPE_ID},
    {"ELEVE_ID", &TRepasEleve::ELEVE_ID},
    {"PERSONNEL_ID", &TRepasEleve::PERSONNEL_ID},
    {"BORNE_ID", &TRepasEleve::BORNE_ID},
    {"ACHAT_BY_ID", &TRepasEleve::ACHAT_BY_ID},
    {"NUMERO", &TRepasEleve::NUMERO},
    {"PROF_ID", &TRepasEleve::PROF_ID},
    {"ID_LMV", &TRepasEleve::ID_LMV},
    {"NUMERO_TICKET", &TRepasEleve::NUMERO_TICKET},
    {"NUMERO_COMMANDE", &TRepasEleve::NUMERO_COMMANDE},
    {"LIGNE_COMMANDE", &TRepasEleve::LIGNE_COMMANDE},
    {"RESERVATION_FOR_RESTO_ID", &TRepasEleve::RESERVATION_FOR_RESTO_ID},
};

const TMemberColumn<TRepasEleve, bool> kRepasElevesFlags[] = {
    {"FLG_REPAS_PRIS", &TRepasEleve::FLG_REPAS_PRIS},
    {"FLG_FACTURER", &TRepasEleve::FLG_FACTURER},
    {"FLG_RESERVATION", &TRepasEleve::FLG_RESERVATION},
    {"FLG_FAIL_LMV", &TRepasEleve::FLG_FAIL_LMV},
};

const TMemberColumn<TRepasEleve, QString> kRepasElevesTextes[] = {
    {"CODE_RANGEE", &TRepasEleve::CODE_RANGEE},   {"CODE_USER", &TRepasEleve::CODE_USER},
    {"MACHINE_PRIS", &TRepasEleve::MACHINE_PRIS}, {"MACHINE_RESERVATION", &TRepasEleve::MACHINE_RESERVATION},
    {"VERSION_QUIO", &TRepasEleve::VERSION_QUIO}, {"IMPORTER_PAR", &TRepasEleve::IMPORTER_PAR},
};

// DATE_REPAS and DATE_ENREGISTREMENT have their own rules.
const TMemberColumn<TRepasEleve, TDateTime> kRepasElevesDates[] = {
    {"HEURE_REPAS", &TRepasEleve::HEURE_REPAS},
    {"DATE_RESERVATION", &TRepasEleve::DATE_RESERVATION},
    {"DATE_REPAS_PRIS", &TRepasEleve::DATE_REPAS_PRIS},
};

QString RepasElevesSupplementColumn(int slot)
{
    // Slots count from 0 in memory and from 1 in the table: slot 0 is TYPE_SUPPLEMENT_1.
    return QStringLiteral("TYPE_SUPPLEMENT_%1").arg(slot + 1);
}

// The person column of a finder's kind; empty for an unknown kind.
int RepasElevesPersonOf(const TRepasEleve *r, int kind)
{
    // Every kind other than kRepasKindEleve reads PERSONNEL_ID, so a kind received from a caller
    // goes through RepasElevesKindValid first.
    return kind == kRepasKindEleve ? r->ELEVE_ID : r->PERSONNEL_ID;
}

bool RepasElevesKindValid(int kind)
{
    return kind == kRepasKindEleve || kind == kRepasKindPersonnel;
}

// A main dish and side products: the kinds whose type the catalogue holds.
const QString kRepasElevesAutresProduits = QStringLiteral(
    "REPAS_TYPE_ID IN (SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE TYPE_REPAS <> 1 AND TYPE_REPAS <> 2)");
// Written as the negation of the test above, so a meal whose type is not in REPAS_TYPE counts as a
// main dish, like those of TYPE_REPAS 1 and 2.
const QString kRepasElevesPrincipaux = QStringLiteral(
    "REPAS_TYPE_ID NOT IN (SELECT REPAS_TYPE_ID FROM REPAS_TYPE WHERE TYPE_REPAS <> 1 AND TYPE_REPAS <> 2)");

} // namespace

// ---- Supplement slots

bool RepasContientSupplement(const TRepasEleve *repas, int typeId)
{
    // A free slot holds 0, so asking for type 0 tells whether a slot is still free.
    return std::find(repas->TYPE_SUPPLEMENT.begin(), repas->TYPE_SUPPLEMENT.end(), typeId) !=
           repas->TYPE_SUPPLEMENT.end();
}

void RepasRetireSupplement(TRepasEleve *repas, int typeId)
{
    // Only the first slot holding the type is freed and the others do not move: 5, 8, 5 without 5
    // becomes 0, 8, 5. RepasAjouteSupplement fills such a gap first.
    auto it = std::find(repas->TYPE_SUPPLEMENT.begin(), repas->TYPE_SUPPLEMENT.end(), typeId);
    if (it != repas->TYPE_SUPPLEMENT.end())
        *it = 0;
}

void RepasAjouteSupplement(TRepasEleve *repas, int typeId)
{
    // With no free slot the meal stays as it is and the caller is not told. A type already present
    // is added a second time, so a caller wanting it once asks RepasContientSupplement before.
    auto it = std::find(repas->TYPE_SUPPLEMENT.begin(), repas->TYPE_SUPPLEMENT.end(), 0);
    if (it != repas->TYPE_SUPPLEMENT.end())
        *it = typeId;
}

// ---- The collection

TRepasEleves::TRepasEleves(int anneeScolaire, bool anneePassee, TDatabase *db)
    : TRepasEleves(anneeScolaire, anneePassee, db, DeferLoad{})
{
    Load();
}

// Builds the object without loading. A virtual call made from a constructor reaches the version of
// the class under construction, so loading here would run this class's SetSQL and fetch the whole
// year. A variant comes through here, sets its own fields, then calls Load itself. m_db is taken
// from Query, so it holds the connection the base class settled on, even when `db` is null.
TRepasEleves::TRepasEleves(int anneeScolaire, bool anneePassee, TDatabase *db, DeferLoad)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), AnneePassee(anneePassee), m_db(Query->Database())
{
}

QString TRepasEleves::TableName() const
{
    // Both conditions are needed: a past year is still read from REPAS_ELEVE when ARCHIV_REP is
    // off.
    return AnneePassee && GlobalParams.ARCHIV_REP ? QStringLiteral("ARCHIVES_REPAS_ELEVE")
                                                  : QStringLiteral("REPAS_ELEVE");
}

// `where` is glued after the year condition, so it is empty or starts with " AND ". For one day
// the text ends in "WHERE ANNEE_SCOLAIRE = :iAnnee AND DATE_REPAS = :dJour ORDER BY REPAS_TYPE_ID,
// REPAS_ELEVE_ID".
void TRepasEleves::SetSelect(const QString &where, const QString &order)
{
    // The identifier last keeps rows of one day in the same order everywhere.
    SelectSQL = QStringLiteral("SELECT * FROM ") + TableName() +
                QStringLiteral(" WHERE ANNEE_SCOLAIRE = :iAnnee") + where + QStringLiteral(" ORDER BY ") +
                order + QStringLiteral(", REPAS_ELEVE_ID");
    KeyField = QStringLiteral("REPAS_ELEVE_ID");
    CounterName = QStringLiteral("REPAS_ELEVE");
    // Parameters set on this text survive OpenQuery's resetting of the same text.
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TRepasEleves::SetSQL()
{
    SetSelect(QString(), QStringLiteral("DATE_REPAS"));
}

void TRepasEleves::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *r = new TRepasEleve;
        // Appended before its fields are read, so an exception on a column leaves the object
        // reachable through Items.
        Items.append(r);
        r->Id = q.FieldByName(QStringLiteral("REPAS_ELEVE_ID")).AsInteger();
        r->DATE_REPAS = q.FieldByName(QStringLiteral("DATE_REPAS")).AsDateTime();
        r->DATE_ENREGISTREMENT = q.FieldByName(QStringLiteral("DATE_ENREGISTREMENT")).AsDateTime();
        r->ANNEE_SCOLAIRE = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
        const TField &cout = q.FieldByName(QStringLiteral("COUT"));
        r->COUT = cout.IsNull() ? Currency() : cout.AsCurrency();
        // The member is one byte, so only the low eight bits are kept: a stored 257 reads as 1,
        // and the next save of the row writes 1 back.
        r->TYPE_REPAS_PRIS =
            static_cast<std::uint8_t>(q.FieldByName(QStringLiteral("TYPE_REPAS_PRIS")).AsInteger() & 0xFF);
        r->TYPE_RESERVATION =
            static_cast<std::uint8_t>(q.FieldByName(QStringLiteral("TYPE_RESERVATION")).AsInteger() & 0xFF);
        for (int s = 0; s < kSupplementsRepas; ++s)
            r->TYPE_SUPPLEMENT[std::size_t(s)] = q.FieldByName(RepasElevesSupplementColumn(s)).AsInteger();
        for (const auto &c : kRepasElevesEntiers)
            r->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
        for (const auto &c : kRepasElevesFlags)
            r->*c.member = FlagIsOne(q.FieldByName(QLatin1String(c.name)));
        for (const auto &c : kRepasElevesTextes)
            r->*c.member = q.FieldByName(QLatin1String(c.name)).AsString();
        for (const auto &c : kRepasElevesDates)
            r->*c.member = q.FieldByName(QLatin1String(c.name)).AsDateTime();
    }
}

void TRepasEleves::WriteItem(int index)
{
    WriteRow(*Query, *GetItem(index));
}

// A modified meal is usually written through the cursor opened at load. When that cursor does not
// hold its row, the row is fetched by identifier into a query of its own and written there, after
// a check that nobody changed it meanwhile. New and deleted items, and rows found nowhere, are
// left to the base class.
bool TRepasEleves::SaveItem(TBaseObject *item, bool keepIds)
{
    if (item->State != osModified || Query->Locate(KeyField, item->Id, kKeyLocate))
        return TDistributor::SaveItem(item, keepIds);
    TQuery propre(m_db);
    propre.SetRequestLive(true);
    propre.SQL().Add(QStringLiteral("SELECT * FROM ") + TableName() +
                     QStringLiteral(" WHERE REPAS_ELEVE_ID = :iId"));
    propre.ParamByName(QStringLiteral("iId")).SetAsInteger(item->Id);
    propre.Open();
    if (propre.IsEmpty())
        return TDistributor::SaveItem(item, keepIds);
    // Read at save time: the row must still be the one the user was shown,
    // its save stamp telling whether another workstation wrote it since.
    auto *repas = static_cast<TRepasEleve *>(item);
    // A date counts in days, so times 86400 it counts in seconds: half a day gives 43200.
    // Comparing rounded seconds keeps the tiny error of the floating-point values from looking
    // like a change by someone else.
    if (qRound64(propre.FieldByName(QStringLiteral("DATE_ENREGISTREMENT")).AsDateTime().Value() * 86400) !=
        qRound64(repas->DATE_ENREGISTREMENT.Value() * 86400))
        throw EDistributor(QStringLiteral("Le repas n° %1 a été modifié sur un autre poste depuis son affichage "
                                          "(DATE_ENREGISTREMENT) : rien n'a été enregistré.")
                               .arg(item->Id));
    propre.Edit();
    WriteRow(propre, *repas);
    propre.Post();
    // The base class is bypassed on this path, so the state is reset here; left at osModified, the
    // item would be written again by the next save.
    item->State = osNoChange;
    return false;
}

// Fills the columns of whichever query it is given, the loaded cursor for WriteItem or the single
// row for SaveItem. The query must already be in edit or insert mode, and posting is left to the
// caller. The identifier is not written here.
void TRepasEleves::WriteRow(TQuery &q, TRepasEleve &row) const
{
    TRepasEleve *r = &row;
    // The day alone: finders and the database's checks compare whole days.
    q.FieldByName(QStringLiteral("DATE_REPAS")).SetAsDateTime(DateOnly(r->DATE_REPAS));
    // The item keeps the stamp it wrote, to the second as the row holds it.
    r->DATE_ENREGISTREMENT = TDateTime(std::floor(Clock::Now().Value() * 86400) / 86400);
    // The item and the row must get the same value, because SaveItem compares them later. Had the
    // item kept 10:30:15.7, it would round to second 16 while a row cut to the second gives 15,
    // and the user's own save would pass for another workstation's.
    q.FieldByName(QStringLiteral("DATE_ENREGISTREMENT")).SetAsDateTime(r->DATE_ENREGISTREMENT);
    // A meal without a year takes the collection's; stored with 0, it would not match the year
    // condition of SetSelect and would be missing from the next load. The item itself keeps its 0.
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE"))
        .SetAsInteger(r->ANNEE_SCOLAIRE != 0 ? r->ANNEE_SCOLAIRE : AnneeScolaire);
    q.FieldByName(QStringLiteral("COUT")).SetAsCurrency(r->COUT);
    q.FieldByName(QStringLiteral("TYPE_REPAS_PRIS")).SetAsInteger(r->TYPE_REPAS_PRIS);
    q.FieldByName(QStringLiteral("TYPE_RESERVATION")).SetAsInteger(r->TYPE_RESERVATION);
    for (int s = 0; s < kSupplementsRepas; ++s)
        q.FieldByName(RepasElevesSupplementColumn(s)).SetAsInteger(r->TYPE_SUPPLEMENT[std::size_t(s)]);
    for (const auto &c : kRepasElevesEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(r->*c.member);
    for (const auto &c : kRepasElevesFlags)
        SetFlagOneOrZero(q.FieldByName(QLatin1String(c.name)), r->*c.member);
    for (const auto &c : kRepasElevesTextes)
        RepasElevesTexte(q.FieldByName(QLatin1String(c.name)), r->*c.member);
    // A missing time is NULL, which reads back as the same 0.
    for (const auto &c : kRepasElevesDates)
        SetStamp(q.FieldByName(QLatin1String(c.name)), r->*c.member);
}

TRepasEleve *TRepasEleves::FindById(int id) const
{
    return FindItemById<TRepasEleve>(Items, id);
}

TRepasEleve *TRepasEleves::Add(TRepasEleve *item)
{
    return static_cast<TRepasEleve *>(TDistributor::Add(item));
}

void TRepasEleves::Delete(TRepasEleve *item)
{
    // An identifier of -1 marks a meal that was never saved. This is worked out before the base
    // class runs, since it may take the item out of Items. Such a meal has no row to delete and is
    // freed here, so the caller's pointer is dead afterwards; for a stored meal the callers here
    // follow with Save.
    const bool jamaisEnregistre = item->Id == -1 && Items.contains(item);
    TDistributor::Delete(item);
    if (jamaisEnregistre)
        delete item;
}

// ---- Existence checks in the database

bool TRepasEleves::Existe(const QString &personColumn, int personId, TDateTime date, const QString &more,
                          int typeId) const
{
    // The column name and `more` go into the SQL as they are, so they must be texts built in this
    // code; the values travel as parameters. REPAS_ELEVE is named outright and no year is tested,
    // whatever this collection has loaded. Plain equality on DATE_REPAS works because WriteRow
    // stores the day without a time.
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT REPAS_ELEVE_ID FROM REPAS_ELEVE WHERE ") + personColumn +
                QStringLiteral(" = :iPersonne AND DATE_REPAS = :dJour") + more);
    q.ParamByName(QStringLiteral("iPersonne")).SetAsInteger(personId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(date));
    // Only some conditions mention :iType; for the others `typeId` is ignored and callers pass 0.
    if (TParam *type = q.FindParam(QStringLiteral("iType")))
        type->SetAsInteger(typeId);
    q.Open();
    return !q.Eof();
}

bool TRepasEleves::ExisteRepas(int eleveId, TDateTime date) const
{
    return Existe(QStringLiteral("ELEVE_ID"), eleveId, date, QString(), 0);
}

bool TRepasEleves::ExisteRepasPersonnel(int personnelId, TDateTime date) const
{
    return Existe(QStringLiteral("PERSONNEL_ID"), personnelId, date, QString(), 0);
}

bool TRepasEleves::ExisteRepasType(int eleveId, int typeId, TDateTime date) const
{
    // Both places are needed: the table also knows meals outside this load or entered elsewhere
    // since, while memory also knows those not yet saved.
    return Existe(QStringLiteral("ELEVE_ID"), eleveId, date, QStringLiteral(" AND REPAS_TYPE_ID = :iType"),
                  typeId) ||
           FindRepasType(eleveId, typeId, date, kRepasKindEleve) != nullptr;
}

bool TRepasEleves::ExisteRepasPersonnelType(int personnelId, int typeId, TDateTime date) const
{
    return Existe(QStringLiteral("PERSONNEL_ID"), personnelId, date,
                  QStringLiteral(" AND REPAS_TYPE_ID = :iType"), typeId) ||
           FindRepasType(personnelId, typeId, date, kRepasKindPersonnel) != nullptr;
}

bool TRepasEleves::ExisteReservation(int personId, int typeId, TDateTime date, int kind) const
{
    if (!RepasElevesKindValid(kind))
        return false;
    const QString column =
        kind == kRepasKindEleve ? QStringLiteral("ELEVE_ID") : QStringLiteral("PERSONNEL_ID");
    if (Existe(column, personId, date, QStringLiteral(" AND REPAS_TYPE_ID = :iType AND FLG_RESERVATION = 1"),
               typeId))
        return true;
    // The loop tests the flag itself instead of using FindRepasType, which stops at the first meal
    // of the type: that one may be an ordinary meal while a later one is the reservation.
    const TDateTime jour = DateOnly(date);
    for (int i = 0; i < Count(); ++i) {
        const TRepasEleve *r = GetItem(i);
        if (r->FLG_RESERVATION && DateOnly(r->DATE_REPAS) == jour && r->REPAS_TYPE_ID == typeId &&
            RepasElevesPersonOf(r, kind) == personId)
            return true;
    }
    return false;
}

// Asks the table only, so a reservation still waiting to be saved is not seen. The type comes
// before the pupil here, unlike in ExisteRepasType; both are int, so swapped arguments would
// compile.
bool TRepasEleves::ExisteReservationEnBase(int typeId, int eleveId, TDateTime date) const
{
    return Existe(QStringLiteral("ELEVE_ID"), eleveId, date,
                  QStringLiteral(" AND REPAS_TYPE_ID = :iType AND FLG_RESERVATION = 1"), typeId);
}

bool TRepasEleves::ExisteSupplement(int eleveId, int supplementTypeId, TDateTime date) const
{
    QStringList slots;
    for (int s = 0; s < kSupplementsRepas; ++s)
        slots << RepasElevesSupplementColumn(s) + QStringLiteral(" = :iType");
    // The brackets matter: AND binds tighter than OR, and without them a meal of another pupil or
    // day with the supplement in its second slot would match.
    return Existe(QStringLiteral("ELEVE_ID"), eleveId, date,
                  QStringLiteral(" AND (") + slots.join(QStringLiteral(" OR ")) + QLatin1Char(')'),
                  supplementTypeId);
}

// Side products are left out: a pupil who has reserved only those has no meal reservation.
bool TRepasEleves::ExisteReservationRepas(int eleveId, TDateTime date) const
{
    return Existe(
        QStringLiteral("ELEVE_ID"), eleveId, date,
        QStringLiteral(" AND ") + kRepasElevesPrincipaux + QStringLiteral(" AND FLG_RESERVATION = 1"), 0);
}

bool TRepasEleves::ExisteReservationRepasPersonnel(int personnelId, TDateTime date) const
{
    return Existe(
        QStringLiteral("PERSONNEL_ID"), personnelId, date,
        QStringLiteral(" AND ") + kRepasElevesPrincipaux + QStringLiteral(" AND FLG_RESERVATION = 1"), 0);
}

int TRepasEleves::CountAutresProduits(int personId, bool isEleve, TDateTime date) const
{
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE ") +
                (isEleve ? QStringLiteral("ELEVE_ID") : QStringLiteral("PERSONNEL_ID")) +
                QStringLiteral(" = :iPersonne AND DATE_REPAS = :dJour AND ") + kRepasElevesAutresProduits);
    q.ParamByName(QStringLiteral("iPersonne")).SetAsInteger(personId);
    q.ParamByName(QStringLiteral("dJour")).SetAsDateTime(DateOnly(date));
    q.Open();
    // COUNT(*) returns one row even when nothing matches, so no end test is needed. It counts meal
    // rows, reserved or taken alike.
    return q.Fields(0).AsInteger();
}

// ---- Finders in memory

TRepasEleve *TRepasEleves::FindRepasDuJour(int personId, int kind, TDateTime date) const
{
    if (!RepasElevesKindValid(kind))
        return nullptr;
    // Both dates are cut to the day: WriteRow strips the time from the row it writes, not from the
    // object, so a meal in memory may still carry one.
    const TDateTime jour = DateOnly(date);
    // The first match in collection order wins. In a whole-year load that is the lowest identifier
    // of the day; in the variants sorted by REPAS_TYPE_ID it is the lowest type.
    for (int i = 0; i < Count(); ++i) {
        TRepasEleve *r = GetItem(i);
        if (RepasElevesPersonOf(r, kind) == personId && DateOnly(r->DATE_REPAS) == jour)
            return r;
    }
    return nullptr;
}

TRepasEleve *TRepasEleves::FindRepasType(int personId, int typeId, TDateTime date, int kind) const
{
    if (!RepasElevesKindValid(kind))
        return nullptr;
    const TDateTime jour = DateOnly(date);
    for (int i = 0; i < Count(); ++i) {
        TRepasEleve *r = GetItem(i);
        if (RepasElevesPersonOf(r, kind) == personId && r->REPAS_TYPE_ID == typeId &&
            DateOnly(r->DATE_REPAS) == jour)
            return r;
    }
    return nullptr;
}

TRepasEleve *TRepasEleves::FindSandwich(int personId, const TTypesRepas *types, TDateTime date,
                                        int kind) const
{
    if (!RepasElevesKindValid(kind) || !types)
        return nullptr;
    const TDateTime jour = DateOnly(date);
    for (int i = 0; i < Count(); ++i) {
        TRepasEleve *r = GetItem(i);
        if (RepasElevesPersonOf(r, kind) != personId || DateOnly(r->DATE_REPAS) != jour)
            continue;
        // The person may have several meals that day, so one that is no sandwich, or whose type is
        // not in `types`, does not end the search.
        const TTypeRepas *t = types->FindById(r->REPAS_TYPE_ID);
        if (t && t->TYPE_REPAS == kTypeRepasSandwich)
            return r;
    }
    return nullptr;
}

// Lets a caller go through several meals of the same type on one day by adding each identifier
// found to `ids`. With meals 12 and 15, an empty list gives 12, a list holding "12" gives 15, and
// one holding both gives null. Unsaved meals share the identifier -1, so "-1" in the list skips
// them all.
TRepasEleve *TRepasEleves::FindRepasHorsListe(int eleveId, int typeId, TDateTime date,
                                              const QStringList &ids) const
{
    const TDateTime jour = DateOnly(date);
    for (int i = 0; i < Count(); ++i) {
        TRepasEleve *r = GetItem(i);
        if (r->ELEVE_ID == eleveId && r->REPAS_TYPE_ID == typeId && DateOnly(r->DATE_REPAS) == jour &&
            !ids.contains(QString::number(r->Id)))
            return r;
    }
    return nullptr;
}

TRepasEleve *TRepasEleves::FindReservation(int typeId, int eleveId, TDateTime date) const
{
    const TDateTime jour = DateOnly(date);
    for (int i = 0; i < Count(); ++i) {
        TRepasEleve *r = GetItem(i);
        if (r->FLG_RESERVATION && r->REPAS_TYPE_ID == typeId && r->ELEVE_ID == eleveId &&
            DateOnly(r->DATE_REPAS) == jour)
            return r;
    }
    return nullptr;
}

// ---- Deletions

void TRepasEleves::SupprimePremier(bool personnel, int personId, int typeId, TDateTime date)
{
    // Removes one meal only; a second one of the same type on that day stays. When none is found,
    // nothing is saved either.
    TRepasEleve *r = FindRepasType(personId, typeId, date, personnel ? kRepasKindPersonnel : kRepasKindEleve);
    if (!r)
        return;
    Delete(r);
    // Saves the collection, so other changes waiting in it are written too.
    Save();
}

void TRepasEleves::SupprimeRepasEleve(int eleveId, int typeId, TDateTime date)
{
    SupprimePremier(false, eleveId, typeId, date);
}

void TRepasEleves::SupprimeRepasPersonnel(int personnelId, int typeId, TDateTime date)
{
    SupprimePremier(true, personnelId, typeId, date);
}

bool TRepasEleves::SupprimeJour(bool personnel, int personId, TDateTime date)
{
    const int kind = personnel ? kRepasKindPersonnel : kRepasKindEleve;
    const TDateTime jour = DateOnly(date);
    // Runs backwards because Delete may take an item out of Items: going forwards, deleting index
    // 3 would move the next meal to 3 and the loop would step over it.
    for (int i = Count() - 1; i >= 0; --i) {
        TRepasEleve *r = GetItem(i);
        if (RepasElevesPersonOf(r, kind) == personId && DateOnly(r->DATE_REPAS) == jour)
            Delete(r);
    }
    // Runs even when no meal matched, so the result is that of the save and does not tell whether
    // anything was deleted.
    return Save();
}

bool TRepasEleves::SupprimeRepasJourEleve(int eleveId, TDateTime date)
{
    return SupprimeJour(false, eleveId, date);
}

bool TRepasEleves::SupprimeRepasJourPersonnel(int personnelId, TDateTime date)
{
    return SupprimeJour(true, personnelId, date);
}

// ---- Creation, pricing and numbering

TRepasEleve *TRepasEleves::Ajoute(TTypeRepas *type, bool personnel, int personId, TDateTime date, bool pris,
                                  const TSupplementsRepas &supplements, bool gratuit, bool facturer,
                                  bool reservation, int categorie, int restoId, int numeroTicket,
                                  int numeroCommande, int ligneCommande)
{
    // The clock is read once, so the meal's hour and its two stamps agree. DATE_ENREGISTREMENT is
    // replaced by WriteRow when the row is written.
    const TDateTime now = Clock::Now();
    auto *r = new TRepasEleve;
    (personnel ? r->PERSONNEL_ID : r->ELEVE_ID) = personId;
    r->REPAS_TYPE_ID = type ? type->Id : 0;
    r->DATE_REPAS = DateOnly(date);
    // The hour is that of the entry, even when the meal is booked for another day.
    r->HEURE_REPAS = TDateTime::FromTime(now.ToTime());
    r->DATE_ENREGISTREMENT = now;
    r->DATE_RESERVATION = now;
    r->FLG_REPAS_PRIS = pris;
    r->FLG_RESERVATION = reservation;
    r->FLG_FACTURER = facturer;
    r->TYPE_RESERVATION = kTypeReservationCommande;
    r->RESERVATION_FOR_RESTO_ID = restoId;
    r->NUMERO_TICKET = numeroTicket;
    r->NUMERO_COMMANDE = numeroCommande;
    r->LIGNE_COMMANDE = ligneCommande;
    r->MACHINE_RESERVATION = GetComputerNameStr();
    // Each supplement keeps the slot it was given in; an empty entry leaves its slot untouched.
    for (int s = 0; s < kSupplementsRepas; ++s)
        if (const TTypeRepas *sup = supplements[std::size_t(s)])
            r->TYPE_SUPPLEMENT[std::size_t(s)] = sup->Id;
    // The price is fixed at this moment, so a later change of tariff does not alter the meal. It
    // is stored even when `facturer` is false; only `gratuit` makes it zero.
    r->COUT = gratuit ? Currency() : CalculeCout(type, supplements, categorie);
    Add(r);
    // A row whose save failed is taken back: left in the collection, the
    // next save of anything else would charge it without anyone knowing.
    auto reprendre = [this, r] {
        // Still osNew means that the row was not written. If the save failed on another item after
        // writing this one, the meal exists in the table and must stay in the collection.
        if (r->State == osNew && Items.contains(r)) {
            Remove(r);
            delete r;
            return true;
        }
        return false;
    };
    try {
        Save();
    } catch (...) {
        reprendre();
        throw;
    }
    // A missing counter has been shown and leaves the row unwritten.
    if (reprendre())
        return nullptr;
    // A non-null result is a meal that is no longer new. It stays in the collection, so the caller
    // must not delete it.
    return r;
}

TRepasEleve *TRepasEleves::AjouteRepasEleve(TTypeRepas *type, int eleveId, TDateTime date, bool pris,
                                            const TSupplementsRepas &supplements, bool gratuit, bool facturer,
                                            bool reservation, int categorie, int restoId, int numeroTicket,
                                            int numeroCommande, int ligneCommande)
{
    return Ajoute(type, false, eleveId, date, pris, supplements, gratuit, facturer, reservation, categorie,
                  restoId, numeroTicket, numeroCommande, ligneCommande);
}

// `facturer` comes after `categorie` here, but right after `gratuit` in AjouteRepasEleve. Since
// bool and int convert into each other silently, a call copied from one to the other would compile
// with its values shifted.
TRepasEleve *TRepasEleves::AjouteRepasPersonnel(TTypeRepas *type, int personnelId, TDateTime date, bool pris,
                                                const TSupplementsRepas &supplements, bool gratuit,
                                                bool reservation, int categorie, bool facturer, int restoId,
                                                int numeroTicket, int numeroCommande, int ligneCommande)
{
    return Ajoute(type, true, personnelId, date, pris, supplements, gratuit, facturer, reservation, categorie,
                  restoId, numeroTicket, numeroCommande, ligneCommande);
}

Currency TRepasEleves::CalculeCout(const TTypeRepas *type, const TSupplementsRepas &supplements,
                                   int categorie)
{
    // A category outside 0 to 6 gives a price of zero, not an error, so the meal would be stored
    // as costing nothing.
    if (categorie < 0 || categorie > 6)
        return {};
    Currency cout = GetTarifRepas(type, categorie);
    // The supplements are priced in the same category as the dish: 3.50 with supplements at 0.80
    // and 0.50 gives 4.80. Empty slots are passed on too, so GetTarifRepas has to accept a null
    // type.
    for (const TTypeRepas *sup : supplements)
        cout += GetTarifRepas(sup, categorie);
    return cout;
}

Currency TRepasEleves::GetTarif(const TTypeRepas *type, int categorie)
{
    return GetTarifRepas(type, categorie);
}

// Orders and tickets draw on two separate counters, so their numbers need not go together.
int TRepasEleves::NextNumeroCommande()
{
    return DataModule1->NextGlobalCounter(QStringLiteral("NUMERO_COMMANDE_REPAS"));
}

int TRepasEleves::NextNumeroTicket()
{
    return DataModule1->NextGlobalCounter(QStringLiteral("NUMERO_TICKET_REPAS"));
}

QString TRepasEleves::GetCodesSupplements(const TSupplementsRepas &supplements)
{
    QStringList codes;
    for (const TTypeRepas *sup : supplements)
        if (sup)
            codes << sup->CODE;
    // Sorting makes the code depend on which supplements are chosen and not on their slots: "s"
    // and "Fr" give "FRS" in either order.
    std::stable_sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return codes.join(QString()).toUpper();
}

QString TRepasEleves::GetLibellesSupplements(const TSupplementsRepas &supplements)
{
    QStringList libelles;
    for (const TTypeRepas *sup : supplements)
        if (sup)
            libelles << sup->LIBELLE;
    std::stable_sort(libelles.begin(), libelles.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Every label is preceded by a space, so the text can follow a dish's name directly: "Soupe"
    // and "eau" give " eau Soupe". Without supplements it is empty.
    QString texte;
    for (const QString &l : libelles)
        texte += QLatin1Char(' ') + l;
    return texte;
}

// ---- Variants

TRepasElevesReduit::TRepasElevesReduit(int anneeScolaire, int personId, bool isEleve, bool anneePassee,
                                       TDatabase *db)
    : TRepasEleves(anneeScolaire, anneePassee, db, DeferLoad{}), PersonId(personId), IsEleve(isEleve)
{
    Load();
}

void TRepasElevesReduit::SetSQL()
{
    SetSelect(IsEleve ? QStringLiteral(" AND ELEVE_ID = :iPersonne")
                      : QStringLiteral(" AND PERSONNEL_ID = :iPersonne"),
              QStringLiteral("DATE_REPAS"));
    // Must come after SetSelect, which puts in the text that contains :iPersonne.
    Query->ParamByName(QStringLiteral("iPersonne")).SetAsInteger(PersonId);
}

TRepasEleveByDate::TRepasEleveByDate(int anneeScolaire, TDateTime debut, TDateTime fin, bool anneePassee,
                                     TDatabase *db)
    : TRepasEleves(anneeScolaire, anneePassee, db, DeferLoad{}), DateDebut(DateOnly(debut)),
      DateFin(DateOnly(fin))
{
    Load();
}

void TRepasEleveByDate::SetSQL()
{
    // Both days are included. The last day needs no extra margin because the rows hold days
    // without a time and the constructor has cut the bounds the same way.
    SetSelect(QStringLiteral(" AND DATE_REPAS >= :dDebut AND DATE_REPAS <= :dFin"),
              QStringLiteral("REPAS_TYPE_ID"));
    Query->ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateDebut);
    Query->ParamByName(QStringLiteral("dFin")).SetAsDateTime(DateFin);
}

TRepasDateDuJour::TRepasDateDuJour(int anneeScolaire, TDateTime date, bool anneePassee, TDatabase *db)
    : TRepasEleves(anneeScolaire, anneePassee, db, DeferLoad{}), Date(DateOnly(date))
{
    Load();
}

void TRepasDateDuJour::SetSQL()
{
    SetSelect(QStringLiteral(" AND DATE_REPAS = :dJour"), QStringLiteral("REPAS_TYPE_ID"));
    Query->ParamByName(QStringLiteral("dJour")).SetAsDateTime(Date);
}

// No date is tested, since the load holds a single day. The row code must match exactly, including
// its case.
bool TRepasDateDuJour::ExisteRangee(const QString &codeRangee, int numero) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->CODE_RANGEE == codeRangee && GetItem(i)->NUMERO == numero)
            return true;
    return false;
}

void TRepasDateDuJour::ListEleves(QStringList &liste) const
{
    liste.clear();
    // The set only tells which pupils were already listed; the list keeps the order of the meals.
    // ELEVE_ID is taken as it stands, from staff meals as well.
    QSet<int> vus;
    for (int i = 0; i < Count(); ++i) {
        const int id = GetItem(i)->ELEVE_ID;
        if (!vus.contains(id)) {
            vus.insert(id);
            liste << QString::number(id);
        }
    }
}

void TRepasDateDuJour::ListTypesOfEleves(const QStringList &eleveIds, QStringList &result) const
{
    // `result` must not be the list passed as `eleveIds`: it is emptied before that one is read.
    result.clear();
    QSet<int> vus;
    for (int i = 0; i < Count(); ++i) {
        const TRepasEleve *r = GetItem(i);
        if (!eleveIds.contains(QString::number(r->ELEVE_ID)) || vus.contains(r->REPAS_TYPE_ID))
            continue;
        vus.insert(r->REPAS_TYPE_ID);
        result << QString::number(r->REPAS_TYPE_ID);
    }
}

void TRepasDateDuJour::ListElevesOfType(const TRepasEleveLines &eleves, int typeId,
                                        TRepasEleveLines &result) const
{
    // As above, emptied first, so `result` must be a different object from `eleves`.
    result.clear();
    for (const auto &[texte, eleve] : eleves) {
        bool ok = false;
        const int id = texte.toInt(&ok);
        if (!ok)
            continue;
        bool deja = false;
        // Repeated lines are recognised by their text, and the first one is kept.
        for (const auto &line : result)
            deja = deja || line.first == texte;
        if (deja)
            continue;
        for (int i = 0; i < Count(); ++i)
            if (GetItem(i)->ELEVE_ID == id && GetItem(i)->REPAS_TYPE_ID == typeId) {
                result.append({texte, eleve});
                // One meal of the type is enough; going on would list the pupil once for each such
                // meal.
                break;
            }
    }
}

TRepasEleves *TEcole::GetRepasEleves()
{
    // The first call loads the whole year and later ones return the same object. The cache owns
    // it, so callers must not delete it.
    TRepasEleves *repas = Cache(TCacheEcole::RepasEleves).GetOrCreate<TRepasEleves>([this] {
        return std::make_unique<TRepasEleves>(AnneeScolaire, AnneePassee);
    });
    // Reached only when the load succeeded: an exception above leaves the flag as it was.
    RepasCharges = true;
    return repas;
}

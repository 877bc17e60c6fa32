/*
 * Holds the pupils' rows of adaptive fee items and the attributions of fees to pupils, and
 * computes amounts from them. Both collections select through the fees of a school year, copy
 * records into rows in key order and write them back field by field. Lookups by pupil go through
 * an index built on demand, which loading, adding and deleting reset. The item collection reaches
 * fees through its item list; the attribution collection stores no amounts, so its totals take the
 * fee and payment collections as arguments and join them by fee Id.
 */
#include "fees/Class_FraisEleves2.h"

#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SqlValues.h"
#include "core/base/Clock.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/IndexParEleve.h"

#include <QSet>
#include <algorithm>

namespace {
// A NULL amount counts as zero, so the totals need no test of their own.
Currency FraisElevesMontant(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

Currency AbsMontant(Currency c)
{
    return c < Currency() ? -c : c;
}

// Column numbers start at 1 while the RAPPEL_ETALER array starts at 0, so RAPPEL_ETALER1 goes with
// element 0 and RAPPEL_ETALER10 with element 9.
QString RappelEtaler(int n)
{
    return QStringLiteral("RAPPEL_ETALER%1").arg(n);
}

// The year's fees, bound: its own and those of the two years before spread
// into it.
constexpr const char *kFraisDeLAnnee = "SELECT FRAIS_ID FROM FRAIS WHERE ANNEE_SCOLAIRE = :iAnnee OR "
                                       "ANNEE_SCOLAIRE2 = :iAnnee2 OR ANNEE_SCOLAIRE3 = :iAnnee3";

// Goes with kFraisDeLAnnee: a query that embeds that text needs the same year under these three
// names before it is opened.
void LieAnnee(TQuery &q, int annee)
{
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iAnnee2")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("iAnnee3")).SetAsInteger(annee);
}

// The fees of the collection whose parent is the composed fee.
template <class F> void PourComposants(const TAllFrais &fees, const TFrais &parent, F &&f)
{
    // A fee of another type is left without a search, even if some fee names it as parent. The
    // search goes one level down: components of a component are not visited.
    if (parent.TYPE_FRAIS != kFraisCompose)
        return;
    for (int i = 0; i < fees.Count(); ++i)
        if (fees.GetItem(i)->FRAIS_PARENT_ID == parent.Id)
            f(*fees.GetItem(i));
}
} // namespace

// ---- TFraisItemsEleves -----------------------------------------------------

TFraisItemsEleves::TFraisItemsEleves(TFraisItems *items, TDatabase *db)
    : TDistributor(false, db), FraisItems(items), m_db(Query->Database())
{
    // SetSQL and LoadItems both read FraisItems, so it is set before this call. The pointer is
    // also used by later lookups, so the item collection must outlive this one.
    Load();
}

void TFraisItemsEleves::SetSQL()
{
    // The items' fees bound by the year; only the rows of the items held by
    // the item collection are kept (LoadItems).
    SelectSQL =
        QStringLiteral("SELECT * FROM FRAIS_ITEM_ELEVE WHERE FRAIS_ITEM_ID IN (SELECT FRAIS_ITEM_ID FROM "
                       "FRAIS_ITEM WHERE FRAIS_PARENT_ID IN (") +
        QLatin1String(kFraisDeLAnnee) + QStringLiteral(")) ORDER BY FRAIS_ITEM_ELEVE_ID");
    KeyField = QStringLiteral("FRAIS_ITEM_ELEVE_ID");
    CounterName = QStringLiteral("FRAIS_ITEM_ELEVE");
    Query->SQL().SetText(SelectSQL);
    // Without an item collection, or without its fees, the year bound is 0 rather than a null
    // pointer being followed.
    LieAnnee(*Query, FraisItems && FraisItems->Fees ? FraisItems->Fees->AnneeScolaire : 0);
}

void TFraisItemsEleves::LoadItems()
{
    // The index holds pointers to the rows of the previous load. A reload may bring the same
    // number of rows, which a comparison of sizes would not notice, so the index is reset
    // explicitly.
    m_tailleIndex = -1;
    QSet<int> items;
    // The Ids go into a set first, so that each record is tested by one lookup instead of a walk
    // through the items. With no item collection the set stays empty and no row is kept.
    for (int i = 0; FraisItems && i < FraisItems->Count(); ++i)
        items.insert(FraisItems->GetItem(i)->Id);
    for (TQuery &q = *Query; !q.Eof(); q.Next()) {
        const int itemId = q.FieldByName(QStringLiteral("FRAIS_ITEM_ID")).AsInteger();
        if (!items.contains(itemId))
            continue;
        auto *r = new TFraisItemEleve;
        // The row joins Items before its fields are read, so it is already held there if a read
        // throws.
        Items.append(r);
        r->Id = q.FieldByName(QStringLiteral("FRAIS_ITEM_ELEVE_ID")).AsInteger();
        r->FRAIS_ITEM_ID = itemId;
        r->COUT_UNIT = FraisElevesMontant(q.FieldByName(QStringLiteral("COUT_UNIT")));
        r->COUT_TOTAL = FraisElevesMontant(q.FieldByName(QStringLiteral("COUT_TOTAL")));
        r->QTE = q.FieldByName(QStringLiteral("QTE")).AsInteger();
        r->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        r->DATE_FRAIS = q.FieldByName(QStringLiteral("DATE_FRAIS")).AsDateTime();
        r->DATE_MODIF = q.FieldByName(QStringLiteral("DATE_MODIF")).AsDateTime();
        r->USER_ENCODE = q.FieldByName(QStringLiteral("USER_ENCODE")).AsString();
        r->PROF_ID = q.FieldByName(QStringLiteral("PROF_ID")).AsInteger();
    }
}

void TFraisItemsEleves::WriteItem(int index)
{
    // The row is changed as well as the record, so the stamp shows in memory without a reload.
    // USER_ENCODE keeps the full name in the row, while the column gets its first 10 characters.
    TFraisItemEleve *r = GetItem(index);
    // Whatever the row held: who wrote it last and when.
    r->DATE_MODIF = Clock::Now();
    r->USER_ENCODE = CurrentUser.NomUtilisateur;
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("FRAIS_ITEM_ID")).SetAsInteger(r->FRAIS_ITEM_ID);
    q.FieldByName(QStringLiteral("COUT_UNIT")).SetAsCurrency(r->COUT_UNIT);
    q.FieldByName(QStringLiteral("COUT_TOTAL")).SetAsCurrency(r->COUT_TOTAL);
    q.FieldByName(QStringLiteral("QTE")).SetAsInteger(r->QTE);
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(r->ELEVE_ID);
    q.FieldByName(QStringLiteral("DATE_FRAIS")).SetAsDateTime(r->DATE_FRAIS);
    q.FieldByName(QStringLiteral("DATE_MODIF")).SetAsDateTime(r->DATE_MODIF);
    SetFieldText(q.FieldByName(QStringLiteral("USER_ENCODE")), r->USER_ENCODE.left(10));
    q.FieldByName(QStringLiteral("PROF_ID")).SetAsInteger(r->PROF_ID);
}

std::optional<TDroitEcriture> TFraisItemsEleves::DroitEcriture() const
{
    return kDroitFrais;
}

TFraisItemEleve *TFraisItemsEleves::Add(TFraisItemEleve *row)
{
    // Deleting one row and adding another leaves the count as it was, so the size alone would not
    // reveal the change. The reset comes before the base call, so the index is rebuilt even if
    // that call throws.
    m_tailleIndex = -1;
    TDistributor::Add(row);
    return row;
}

void TFraisItemsEleves::Delete(TFraisItemEleve *row)
{
    m_tailleIndex = -1;
    TDistributor::Delete(row);
}

// Const for callers, though it may rebuild the mutable index. Do not add or delete rows while
// walking the returned list, since that resets the index the list comes from.
const QList<TFraisItemEleve *> &TFraisItemsEleves::RowsOfPupil(int eleveId) const
{
    return LignesDeLEleve(Items, m_parEleve, m_tailleIndex, eleveId);
}

// Items carry the link to the fee, rows do not: the methods that take a fee translate it into item
// Ids here and then match rows on FRAIS_ITEM_ID. An unknown fee gives an empty list, hence zero
// totals.
QList<int> TFraisItemsEleves::ItemIdsOfFee(int feeId) const
{
    QList<int> ids;
    for (int i = 0; FraisItems && i < FraisItems->Count(); ++i)
        if (FraisItems->GetItem(i)->FRAIS_PARENT_ID == feeId)
            ids.append(FraisItems->GetItem(i)->Id);
    return ids;
}

TFraisItemEleve *TFraisItemsEleves::Find(int eleveId, int itemId, int kind, TDateTime date) const
{
    // An unknown kind is refused before the search; otherwise the date test below would let it
    // match like kinds 2 and 3.
    if (kind != kAdaptatifPointage && kind != kAdaptatifCatalogue && kind != kAdaptatifImpayes)
        return nullptr;
    for (TFraisItemEleve *r : RowsOfPupil(eleveId)) {
        if (r->FRAIS_ITEM_ID != itemId)
            continue;
        // With rows of one item on 3 and 5 March, kind 1 asked for 5 March returns the second row,
        // while kind 2 returns the first whatever the date.
        if (kind != kAdaptatifPointage || r->DATE_FRAIS == date)
            return r;
    }
    return nullptr;
}

void TFraisItemsEleves::ListeItems(TFraisItemEleveLines &list, int eleveId) const
{
    list.clear();
    QSet<int> vus;
    for (TFraisItemEleve *r : RowsOfPupil(eleveId)) {
        // The set remembers items already listed, so a pupil with three check-ins of one item gets
        // one entry, holding the earliest row in collection order.
        if (!vus.contains(r->FRAIS_ITEM_ID)) {
            vus.insert(r->FRAIS_ITEM_ID);
            list.append({QString::number(r->FRAIS_ITEM_ID), r});
        }
    }
}

void TFraisItemsEleves::ListRowsOfPupilAndItem(QList<TFraisItemEleve *> &list, int eleveId, int itemId) const
{
    list.clear();
    for (TFraisItemEleve *r : RowsOfPupil(eleveId))
        if (r->FRAIS_ITEM_ID == itemId)
            list.append(r);
}

// With clearFirst false the fees are added to what the list holds, and the duplicate test covers
// those older entries too, so results can be gathered over several calls.
void TFraisItemsEleves::ListFeesOfPupil(QStringList &list, int eleveId, bool clearFirst) const
{
    if (clearFirst)
        list.clear();
    for (const TFraisItemEleve *r : RowsOfPupil(eleveId)) {
        const TFraisItem *item = FraisItems ? FraisItems->FindById(r->FRAIS_ITEM_ID) : nullptr;
        // A row whose item is not in the collection has no known parent fee and is passed over.
        if (!item)
            continue;
        const QString id = QString::number(item->FRAIS_PARENT_ID);
        if (!list.contains(id))
            list << id;
    }
}

bool TFraisItemsEleves::HasItems(int feeId, int eleveId) const
{
    const QList<int> items = ItemIdsOfFee(feeId);
    const QList<TFraisItemEleve *> &rows = RowsOfPupil(eleveId);
    return std::any_of(rows.cbegin(), rows.cend(),
                       [&items](const TFraisItemEleve *r) { return items.contains(r->FRAIS_ITEM_ID); });
}

Currency TFraisItemsEleves::TotalAmount(int feeId, int eleveId, int kind) const
{
    Currency total;
    // Fetched once, before the loop over the items, as the pupil's rows are the same for each of
    // them.
    const QList<TFraisItemEleve *> &rows = RowsOfPupil(eleveId);
    for (int itemId : ItemIdsOfFee(feeId)) {
        for (const TFraisItemEleve *r : rows) {
            if (r->FRAIS_ITEM_ID != itemId)
                continue;
            // The kind decides which column holds the charge. A carry-over stored as -40 adds 40
            // for kind 3; a kind outside the three adds nothing.
            if (kind == kAdaptatifPointage)
                total += r->COUT_UNIT;
            else if (kind == kAdaptatifCatalogue)
                total += r->COUT_TOTAL;
            else if (kind == kAdaptatifImpayes)
                total -= r->COUT_TOTAL;
        }
    }
    return total;
}

// Covers the pupil's rows of different fees without being given a kind, so the columns tell how a
// row is priced. A row with QTE 3 and COUT_TOTAL 12 adds 12; one with QTE 0, COUT_TOTAL 0 and
// COUT_UNIT 5 adds 5; one with QTE 0 and COUT_TOTAL -40 adds 40. Together they give 57.
Currency TFraisItemsEleves::TotalForPupil(int eleveId) const
{
    Currency total;
    for (const TFraisItemEleve *r : RowsOfPupil(eleveId)) {
        if (r->QTE != 0)
            total += r->COUT_TOTAL;
        else if (r->COUT_TOTAL >= Currency())
            total += r->COUT_UNIT;
        else
            total += AbsMontant(r->COUT_TOTAL);
    }
    return total;
}

Currency TFraisItemsEleves::TotalForFee(const TFrais &fee) const
{
    Currency t;
    for (int itemId : ItemIdsOfFee(fee.Id)) {
        for (int i = 0; i < Count(); ++i) {
            const TFraisItemEleve *r = GetItem(i);
            if (r->FRAIS_ITEM_ID != itemId)
                continue;
            // A carry-over row with QTE 0 and COUT_UNIT 0 adds nothing here; its balance comes in
            // through the next test.
            t += r->QTE != 0 ? r->COUT_TOTAL : r->COUT_UNIT;
            if (fee.TYPE_ADAPTATIF == kAdaptatifImpayes)
                t += r->COUT_TOTAL;
        }
    }
    // The sign is dropped from the sum, not row by row: carry-overs of -30 and -10 give -40,
    // returned as 40.
    return AbsMontant(t);
}

// Counts rows, not pupils: two items of the fee for one pupil on that date count as 2.
int TFraisItemsEleves::CountOnDate(int feeId, TDateTime date) const
{
    const QList<int> items = ItemIdsOfFee(feeId);
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (items.contains(GetItem(i)->FRAIS_ITEM_ID) && GetItem(i)->DATE_FRAIS == date)
            ++n;
    return n;
}

Currency TFraisItemsEleves::SumUnitOnDate(int feeId, TDateTime date) const
{
    const QList<int> items = ItemIdsOfFee(feeId);
    Currency total;
    for (int i = 0; i < Count(); ++i)
        if (items.contains(GetItem(i)->FRAIS_ITEM_ID) && GetItem(i)->DATE_FRAIS == date)
            total += GetItem(i)->COUT_UNIT;
    return total;
}

// ---- TFraisEleves2 ---------------------------------------------------------

TFraisEleves2::TFraisEleves2(int anneeScolaire, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_db(Query->Database())
{
    // A save ends with a refresh that selects again: fees made since count.
    ReloadOnRefresh = true;
    // Runs last, since SetSQL needs AnneeScolaire.
    Load();
}

void TFraisEleves2::SetSQL()
{
    // Through the fees' years rather than a range of their Ids: a spread
    // fee's rows in a year without fees of its own, and a fee made late for
    // an earlier year, are found too.
    SelectSQL = QStringLiteral("SELECT * FROM FRAIS_ELEVE WHERE FRAIS_ID IN (") +
                QLatin1String(kFraisDeLAnnee) + QStringLiteral(") ORDER BY FRAIS_ELEVE_ID");
    KeyField = QStringLiteral("FRAIS_ELEVE_ID");
    CounterName = QStringLiteral("FRAIS_ELEVE");
    Query->SQL().SetText(SelectSQL);
    LieAnnee(*Query, AnneeScolaire);
}

void TFraisEleves2::LoadItems()
{
    // The old index points to rows of the previous load and must not be used for the new ones.
    m_tailleIndex = -1;
    for (TQuery &q = *Query; !q.Eof(); q.Next()) {
        auto *r = new TFraisEleve2;
        Items.append(r);
        r->Id = q.FieldByName(QStringLiteral("FRAIS_ELEVE_ID")).AsInteger();
        r->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        r->FRAIS_ID = q.FieldByName(QStringLiteral("FRAIS_ID")).AsInteger();
        r->DATE_RAPPEL1 = q.FieldByName(QStringLiteral("DATE_RAPPEL1")).AsDateTime();
        r->DATE_RAPPEL2 = q.FieldByName(QStringLiteral("DATE_RAPPEL2")).AsDateTime();
        r->DATE_RAPPEL3 = q.FieldByName(QStringLiteral("DATE_RAPPEL3")).AsDateTime();
        for (int n = 1; n <= 10; ++n)
            r->RAPPEL_ETALER[n - 1] = q.FieldByName(RappelEtaler(n)).AsDateTime();
        r->FLG_A_REMBOURSER = FlagIsOne(q.FieldByName(QStringLiteral("FLG_A_REMBOURSER")));
        r->FLG_REMBOURSER = FlagIsOne(q.FieldByName(QStringLiteral("FLG_REMBOURSER")));
        r->AJOUTER_PAR = q.FieldByName(QStringLiteral("AJOUTER_PAR")).AsString();
        r->DATE_AJOUT = q.FieldByName(QStringLiteral("DATE_AJOUT")).AsDateTime();
        r->SUPPRESSION_PAR = q.FieldByName(QStringLiteral("SUPPRESSION_PAR")).AsString();
        r->DATE_SUPP = q.FieldByName(QStringLiteral("DATE_SUPP")).AsDateTime();
    }
}

void TFraisEleves2::WriteItem(int index)
{
    const TFraisEleve2 *r = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(r->ELEVE_ID);
    q.FieldByName(QStringLiteral("FRAIS_ID")).SetAsInteger(r->FRAIS_ID);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_RAPPEL1")), r->DATE_RAPPEL1);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_RAPPEL2")), r->DATE_RAPPEL2);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_RAPPEL3")), r->DATE_RAPPEL3);
    for (int n = 1; n <= 10; ++n)
        SetFieldDateTime(q.FieldByName(RappelEtaler(n)), r->RAPPEL_ETALER[n - 1]);
    // The columns get at most 10 characters of the names. The row is left as it is, so it can hold
    // a longer name than the database until it is loaded again.
    SetFieldText(q.FieldByName(QStringLiteral("AJOUTER_PAR")), r->AJOUTER_PAR.left(10));
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_AJOUT")), r->DATE_AJOUT);
    SetFieldText(q.FieldByName(QStringLiteral("SUPPRESSION_PAR")), r->SUPPRESSION_PAR.left(10));
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_SUPP")), r->DATE_SUPP);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_A_REMBOURSER")), r->FLG_A_REMBOURSER);
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_REMBOURSER")), r->FLG_REMBOURSER);
}

std::optional<TDroitEcriture> TFraisEleves2::DroitEcriture() const
{
    return kDroitFrais;
}

TFraisEleve2 *TFraisEleves2::Add(TFraisEleve2 *row)
{
    // Same rule as in TFraisItemsEleves: reset explicitly, because an add and a delete between two
    // lookups leave the number of rows unchanged.
    m_tailleIndex = -1;
    TDistributor::Add(row);
    return row;
}

void TFraisEleves2::Delete(TFraisEleve2 *row)
{
    m_tailleIndex = -1;
    TDistributor::Delete(row);
}

const QList<TFraisEleve2 *> &TFraisEleves2::RowsOfPupil(int eleveId) const
{
    return LignesDeLEleve(Items, m_parEleve, m_tailleIndex, eleveId);
}

TFraisEleve2 *TFraisEleves2::FindRow(int feeId, int eleveId) const
{
    for (TFraisEleve2 *r : RowsOfPupil(eleveId))
        if (r->FRAIS_ID == feeId)
            return r;
    return nullptr;
}

bool TFraisEleves2::HasFee(int feeId, int eleveId, const TAllFrais &fees) const
{
    // FindById is used without a null test: an unknown fee is recognised by IsEmptyFee. The test
    // comes first, so a leftover row of a missing fee does not count as having it.
    if (fees.FindById(feeId)->IsEmptyFee())
        return false;
    return FindRow(feeId, eleveId) != nullptr;
}

// Returns the number of distinct fees, not of rows: rows for fees 4, 4 and 9 give the list 4, 9
// and the result 2.
int TFraisEleves2::ListFeeIdsOfPupil(int eleveId, QStringList &list) const
{
    list.clear();
    for (const TFraisEleve2 *r : RowsOfPupil(eleveId)) {
        const QString id = QString::number(r->FRAIS_ID);
        if (!list.contains(id))
            list << id;
    }
    return static_cast<int>(list.size());
}

// Lists one entry per row, so a pupil with two rows of the fee appears twice.
void TFraisEleves2::ListRowsOfFee(TFraisEleve2Lines &list, int feeId) const
{
    list.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FRAIS_ID == feeId)
            list.append({QString::number(GetItem(i)->ELEVE_ID), GetItem(i)});
}

namespace {
// For every row whose fee is no refund fee and passes `garde`, its MONTANT.
template <class G> Currency DuParLigne(const TFraisEleves2 &rows, const TAllFrais &fees, G &&garde)
{
    Currency total;
    for (int i = 0; i < rows.Count(); ++i) {
        const TFrais *f = fees.FindById(rows.GetItem(i)->FRAIS_ID);
        if (!f->FLG_REMBOURSEMENT && garde(*f))
            total += f->MONTANT;
    }
    return total;
}

template <class G> Currency SommePaiements(const TPaiementsEleves &payments, G &&garde)
{
    Currency total;
    for (int i = 0; i < payments.Count(); ++i)
        if (garde(*payments.GetItem(i)))
            total += payments.GetItem(i)->MONTANT;
    return total;
}

// A missing fee is neither collective nor individual, so this is false for both values of
// `individuel`.
bool EstFraisDe(const TAllFrais &fees, int feeId, bool individuel)
{
    const TFrais *f = fees.FindById(feeId);
    return !f->IsEmptyFee() && f->FLG_FRAIS_INDIVIDUEL == individuel;
}
} // namespace

Currency TFraisEleves2::TotalDue(const TAllFrais &fees) const
{
    return DuParLigne(*this, fees, [](const TFrais &) { return true; });
}

// This guard and that of TotalDueIndividual are opposites, so the two totals add up to TotalDue.
Currency TFraisEleves2::TotalDueCollective(const TAllFrais &fees) const
{
    return DuParLigne(*this, fees, [](const TFrais &f) { return !f.FLG_FRAIS_INDIVIDUEL; });
}

Currency TFraisEleves2::TotalDueIndividual(const TAllFrais &fees) const
{
    return DuParLigne(*this, fees, [](const TFrais &f) { return f.FLG_FRAIS_INDIVIDUEL; });
}

Currency TFraisEleves2::TotalPaid(const TPaiementsEleves &payments) const
{
    return SommePaiements(payments, [](const TPaiementEleve &p) { return !p.FLG_REMBOURSEMENT; });
}

// Payments whose fee cannot be found fall in neither the collective nor the individual total, so
// those two can add up to less than TotalPaid.
Currency TFraisEleves2::TotalPaidCollective(const TAllFrais &fees, const TPaiementsEleves &payments) const
{
    return SommePaiements(payments, [&fees](const TPaiementEleve &p) {
        return !p.FLG_REMBOURSEMENT && EstFraisDe(fees, p.FRAIS_ID, false);
    });
}

Currency TFraisEleves2::TotalPaidIndividual(const TAllFrais &fees, const TPaiementsEleves &payments) const
{
    return SommePaiements(payments, [&fees](const TPaiementEleve &p) {
        return !p.FLG_REMBOURSEMENT && EstFraisDe(fees, p.FRAIS_ID, true);
    });
}

Currency TFraisEleves2::TotalPaidUnallocated(const TPaiementsEleves &payments) const
{
    // A FRAIS_ID of 0 marks a payment not tied to a fee.
    return SommePaiements(payments,
                          [](const TPaiementEleve &p) { return !p.FLG_REMBOURSEMENT && p.FRAIS_ID == 0; });
}

// Refunds are added by size, so stored amounts of -15 and 15 both count as 15. NetPaid depends on
// this positive result when it subtracts it.
Currency TFraisEleves2::TotalRefunded(const TPaiementsEleves &payments) const
{
    Currency total;
    for (int i = 0; i < payments.Count(); ++i)
        if (payments.GetItem(i)->FLG_REMBOURSEMENT)
            total += AbsMontant(payments.GetItem(i)->MONTANT);
    return total;
}

Currency TFraisEleves2::NetPaid(const TPaiementsEleves &payments) const
{
    return TotalPaid(payments) - TotalRefunded(payments);
}

Currency TFraisEleves2::BalanceAll(const TAllFrais &fees, const TPaiementsEleves &payments) const
{
    // Positive while money is still owed, the opposite direction of TAllFraisEleve::Solde. Refund
    // movements are left out of the paid side.
    return TotalDue(fees) - TotalPaid(payments);
}

Currency TFraisEleves2::TotalDeposits(const TAllFrais &fees) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TFrais *f = fees.FindById(GetItem(i)->FRAIS_ID);
        if (f->IsCaution())
            total += f->MONTANT;
        // The row names the composed fee, so deposits among its components are found through the
        // fee collection. The parent need not be a deposit itself.
        PourComposants(fees, *f, [&total](const TFrais &c) {
            if (c.IsCaution())
                total += c.MONTANT;
        });
    }
    return total;
}

Currency TFraisEleves2::DueMinusPaid(const TAllFrais &fees, const TPaiementsEleves &payments) const
{
    Currency du;
    for (int i = 0; i < Count(); ++i) {
        const TFraisEleve2 *r = GetItem(i);
        const TFrais *f = fees.FindById(r->FRAIS_ID);
        // Both flags are needed to drop a row: one marked FLG_A_REMBOURSER alone still counts as
        // due. Fees that are themselves refunds are left out.
        if ((r->FLG_A_REMBOURSER && r->FLG_REMBOURSER) || f->FLG_REMBOURSEMENT)
            continue;
        du += f->MONTANT;
        // Unlike TotalDue, the components are added to the parent's own amount: a composed fee of
        // 10 with components of 20 and 5 makes 35 due, and payments of 30 leave 5.
        PourComposants(fees, *f, [&du](const TFrais &c) { du += c.MONTANT; });
    }
    return du - TotalPaid(payments);
}

Currency TFraisEleves2::TotalRefundablePaid(const TAllFrais &fees, const TPaiementsEleves &payments) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TFraisEleve2 *r = GetItem(i);
        const TFrais *f = fees.FindById(r->FRAIS_ID);
        if (!r->FLG_A_REMBOURSER || f->FLG_REMBOURSEMENT)
            continue;
        // Payments are asked for by fee and pupil, and the sign is dropped for each such total, so
        // amounts of opposite sign on two fees do not cancel out.
        total += AbsMontant(payments.TotalPaid(f, r->ELEVE_ID));
        PourComposants(fees, *f,
                       [&](const TFrais &c) { total += AbsMontant(payments.TotalPaid(&c, r->ELEVE_ID)); });
    }
    return total;
}

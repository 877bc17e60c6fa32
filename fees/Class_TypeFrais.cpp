/*
 * Keeps three saved collections for school billing: the fees of one school year, the priced items
 * of its adaptive fees, and the fee categories. Each is built on TDistributor: SetSQL supplies the
 * query, LoadItems turns rows into objects in Items, and WriteItem copies an object back to the
 * row Query stands on. A fee points back to its collection through Owner, which is how a composed
 * fee adds up its components. The items collection keeps a pointer to the fee collection, so that
 * one must be built first and outlive it. New fees take their key from a filtered counter, and the
 * carry-over fee and its item are made on demand.
 */
#include "fees/Class_TypeFrais.h"

#include "core/Database.h"
#include "core/FieldFlags.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/SqlValues.h"
#include "core/base/DateRoutines.h"
#include "platform/TDatabase.h"

#include <algorithm>
#include <utility>

const QStringList LibellesTypeComptabilisation = {QStringLiteral("Normal"), QStringLiteral("Caution")};

namespace {
// A NULL amount reads as zero, so the sums over MONTANT and the instalments need no null test.
Currency TypeFraisMontant(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

// Column names count from 1 and the arrays from 0: DATE_ETALER_3 is DATE_ETALER[2]. Readers and
// writers loop on n and index with n - 1.
QString EtalerDate(int n)
{
    return QStringLiteral("DATE_ETALER_%1").arg(n);
}

QString EtalerMontant(int n)
{
    return QStringLiteral("MONTANT_ETALER_%1").arg(n);
}

// Listed by hand because the first column carries no number, unlike the instalment columns.
// LitFrais and WriteItem both use this order, so a teacher goes back to the column it came from.
const char *const kColonnesProf[5] = {"PROF_ID", "PROF_ID2", "PROF_ID3", "PROF_ID4", "PROF_ID5"};

// Fills a fee from the row the query stands on, for both LoadItems and GetOrCreateUnpaidFee. It
// neither moves the cursor nor sets Owner; the caller must do both where needed. A column added
// here needs its counterpart in WriteItem.
void LitFrais(TQuery &q, TFrais &f)
{
    const auto col = [&q](const char *name) -> const TField & { return q.FieldByName(QLatin1String(name)); };
    f.Id = col("FRAIS_ID").AsInteger();
    f.LIBELLE = col("LIBELLE").AsString();
    f.TYPE_COMPTABILISATION = col("TYPE_COMPTABILISATION").AsInteger();
    f.MONTANT = TypeFraisMontant(col("MONTANT"));
    f.FLG_FRAIS_INDIVIDUEL = FlagIsOne(col("FLG_FRAIS_INDIVIDUEL"));
    // A NULL text leaves CONTENU as it was, which is empty for the newly made fees both callers
    // pass in.
    if (!col("CONTENU").IsNull())
        f.CONTENU = col("CONTENU").AsString();
    f.TYPE_DOCUMENT = col("TYPE_DOCUMENT").AsInteger();
    f.TYPE_FRAIS = col("TYPE_FRAIS").AsInteger();
    f.FRAIS_PARENT_ID = col("FRAIS_PARENT_ID").AsInteger();
    f.FLG_ADRESSE = FlagIsOne(col("FLG_ADRESSE"));
    f.FLG_REMBOURSEMENT = FlagIsOne(col("FLG_REMBOURSEMENT"));
    f.REMBOURSEMENT_ID = col("REMBOURSEMENT_ID").AsInteger();
    f.DATE_FRAIS = col("DATE_FRAIS").AsDateTime();
    f.FLG_FALCULTATIF = FlagIsOne(col("FLG_FALCULTATIF"));
    f.FLG_PRETDULIVRE = FlagIsOne(col("FLG_PRETDULIVRE"));
    for (int n = 1; n <= kEtalementsMax; ++n) {
        f.DATE_ETALER[n - 1] = q.FieldByName(EtalerDate(n)).AsDateTime();
        f.MONTANT_ETALER[n - 1] = TypeFraisMontant(q.FieldByName(EtalerMontant(n)));
    }
    f.FLG_OBSOLETE = FlagIsOne(col("FLG_OBSOLETE"));
    f.CAUTION_ID = col("CAUTION_ID").AsInteger();
    f.CATEGORIE_ID = col("CATEGORIE_ID").AsInteger();
    for (int i = 0; i < 5; ++i)
        f.PROF_ID[i] = col(kColonnesProf[i]).AsInteger();
    f.DATE_ECHEANCE = col("DATE_ECHEANCE").AsDateTime();
    f.ANNEE_SCOLAIRE = col("ANNEE_SCOLAIRE").AsInteger();
    f.ANNEE_SCOLAIRE2 = col("ANNEE_SCOLAIRE2").AsInteger();
    f.ANNEE_SCOLAIRE3 = col("ANNEE_SCOLAIRE3").AsInteger();
    f.AJOUTER_PAR = col("AJOUTER_PAR").AsString();
    f.DATE_AJOUT = col("DATE_AJOUT").AsDateTime();
    f.SUPPRESSION_PAR = col("SUPPRESSION_PAR").AsString();
    f.DATE_SUPP = col("DATE_SUPP").AsDateTime();
    f.FLG_CLOTURE = FlagIsOne(col("FLG_CLOTURE"));
    f.TYPE_ADAPTATIF = col("TYPE_ADAPTATIF").AsInteger();
    f.LIVRE_ID = col("LIVRE_ID").AsInteger();
    // An adaptive fee stored without its sub-kind is a check-in fee.
    if (f.TYPE_FRAIS == kFraisAdaptatif && f.TYPE_ADAPTATIF == kAdaptatifAucun)
        f.TYPE_ADAPTATIF = kAdaptatifPointage;
}

bool EstIdReserve(int id)
{
    return std::find(kFraisIdsReserves.begin(), kFraisIdsReserves.end(), id) != kFraisIdsReserves.end();
}
} // namespace

// ---- TFrais ----------------------------------------------------------------

Currency TFrais::GetAmount() const
{
    // A composed fee's own MONTANT is not used. The figure is computed again at each call, so it
    // follows changes to the components without being stored.
    if (TYPE_FRAIS == kFraisCompose)
        return Owner ? Owner->SumChildAmounts(this) : Currency();
    return MONTANT;
}

// Teacher 0 means no filter and matches any fee; otherwise one of the five columns must hold the
// id.
bool TFrais::ConcernsTeacher(int teacherId) const
{
    return teacherId == 0 || std::find(PROF_ID.begin(), PROF_ID.end(), teacherId) != PROF_ID.end();
}

// Dates alone decide: an instalment with an amount but no date does not make the fee spread.
bool TFrais::IsEtale() const
{
    return std::any_of(DATE_ETALER.begin(), DATE_ETALER.end(), [](TDateTime d) { return !d.IsZero(); });
}

// Returns the last filled column, not the greatest year, so the columns are expected in ascending
// order. With 2023, 2024 and 0 the answer is 2024.
int TFrais::LastSchoolYear() const
{
    if (ANNEE_SCOLAIRE3 != 0)
        return ANNEE_SCOLAIRE3;
    if (ANNEE_SCOLAIRE2 != 0)
        return ANNEE_SCOLAIRE2;
    return ANNEE_SCOLAIRE;
}

Currency TFrais::GetMontantEtaleAnnee(int schoolYear) const
{
    // Year 0 marks an unused year column, and QDate has no year 0 to build the bounds from.
    if (schoolYear == 0)
        return {};
    // 1 September of the year serves as a reference day from which the two date routines derive
    // the bounds.
    const TDateTime septembre = TDateTime::FromDate(QDate(schoolYear, 9, 1));
    const TDateTime debut = SchoolYearStartDate(septembre);
    const TDateTime fin = SchoolYearEndDate(septembre);
    Currency total;
    for (int i = 0; i < kEtalementsMax; ++i) {
        const TDateTime d = DATE_ETALER[i];
        // An instalment with an amount but no date belongs to no year, so the yearly totals can
        // add up to less than all the instalments.
        if (!d.IsZero() && d >= debut && d <= fin)
            total += MONTANT_ETALER[i];
    }
    return total;
}

Currency TFrais::GetMontantEtaleAnnee1() const
{
    return GetMontantEtaleAnnee(ANNEE_SCOLAIRE);
}

Currency TFrais::GetMontantEtaleAnnee2() const
{
    return GetMontantEtaleAnnee(ANNEE_SCOLAIRE2);
}

Currency TFrais::GetMontantEtaleAnnee3() const
{
    return GetMontantEtaleAnnee(ANNEE_SCOLAIRE3);
}

// Walks the running total and stops at the first one above the amount. With instalments of 100,
// 100 and 50, a payment of 99 gives 1, 100 gives 2 and 230 gives 3. The comparison is strict, so
// an instalment paid exactly counts as done.
int TFrais::InstalmentReached(Currency amount) const
{
    Currency cumul;
    // Nine rounds are enough: whatever the first nine totals do not exceed belongs to the tenth.
    // With 100, 100 and 50, a payment of 250 or more therefore gives 10.
    for (int k = 1; k <= 9; ++k) {
        cumul += MONTANT_ETALER[k - 1];
        if (amount < cumul)
            return k;
    }
    return 10;
}

// With instalments of 100, 100 and 50 and 130 paid, the second is the one reached: 200 - 130
// leaves 70. Asking for the first gives 100 and for the third 50, since only the reached
// instalment is reduced. An n outside 1 to 10 gives zero.
Currency TFrais::InstalmentRemaining(int n, Currency amount) const
{
    if (n < 1 || n > kEtalementsMax)
        return {};
    Currency r;
    if (InstalmentReached(amount) == n) {
        Currency cumul;
        for (int k = 1; k <= n; ++k)
            cumul += MONTANT_ETALER[k - 1];
        r = cumul - amount;
    }
    if (r.IsZero())
        r = MONTANT_ETALER[n - 1];
    return r;
}

TDateTime TFrais::InstalmentDate(int n) const
{
    return n >= 1 && n <= kEtalementsMax ? DATE_ETALER[n - 1] : TDateTime();
}

Currency TFrais::InstalmentAmount(int n) const
{
    return n >= 1 && n <= kEtalementsMax ? MONTANT_ETALER[n - 1] : Currency();
}

// Compares addresses, not contents: a copy of the empty fee, or a new blank one, answers false.
bool TFrais::IsEmptyFee() const
{
    return this == &EmptyFrais();
}

// Built at the first call and shared by every caller. Code that receives it must treat it as
// read-only, because a change would show in every later answer of FindById.
const TFrais &EmptyFrais()
{
    // Not const itself: FindById hands it out as a TFrais *.
    static TFrais vide;
    return vide;
}

// ---- TAllFrais -------------------------------------------------------------

TAllFrais::TAllFrais(int anneeScolaire, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_db(Query->Database())
{
    // Called from this constructor, not left to the base one, because virtual calls made during
    // base construction would not reach this class's SetSQL and LoadItems. AnneeScolaire is set
    // before it, as SetSQL binds it.
    Load();
}

void TAllFrais::SetSQL()
{
    // Ordered by the key, so that "the first fee" is the same on every server.
    SelectSQL =
        QStringLiteral("SELECT * FROM FRAIS WHERE ANNEE_SCOLAIRE = :iAnnee OR ANNEE_SCOLAIRE2 = :iAnnee2 "
                       "OR ANNEE_SCOLAIRE3 = :iAnnee3 ORDER BY FRAIS_ID");
    KeyField = QStringLiteral("FRAIS_ID");
    // NextFraisId names the same counter in a literal of its own; the two must stay equal.
    CounterName = QStringLiteral("FRAIS");
    Query->SQL().SetText(SelectSQL);
    // The same year goes to all three parameters. A fee with 2022 in the first column and 2023 in
    // the second is thus loaded by the collections of both years.
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    Query->ParamByName(QStringLiteral("iAnnee2")).SetAsInteger(AnneeScolaire);
    Query->ParamByName(QStringLiteral("iAnnee3")).SetAsInteger(AnneeScolaire);
}

void TAllFrais::LoadItems()
{
    for (TQuery &q = *Query; !q.Eof(); q.Next()) {
        auto *f = new TFrais;
        // Appended before it is filled, so that if reading a column throws, the object is still
        // reachable from Items.
        Items.append(f);
        LitFrais(q, *f);
        f->Owner = this;
    }
}

// Copies the fee's columns into the current row of Query, which must already accept writes. The
// key is not among them: for a new fee SaveItem sets it.
void TAllFrais::WriteItem(int index)
{
    const TFrais *f = GetItem(index);
    TQuery &q = *Query;
    const auto col = [&q](const char *name) -> TField & { return q.FieldByName(QLatin1String(name)); };
    SetFieldText(col("LIBELLE"), f->LIBELLE);
    col("TYPE_COMPTABILISATION").SetAsInteger(f->TYPE_COMPTABILISATION);
    col("MONTANT").SetAsCurrency(f->MONTANT);
    SetFlagOneOrZero(col("FLG_FRAIS_INDIVIDUEL"), f->FLG_FRAIS_INDIVIDUEL);
    col("CONTENU").SetAsString(f->CONTENU);
    col("TYPE_DOCUMENT").SetAsInteger(f->TYPE_DOCUMENT);
    col("TYPE_FRAIS").SetAsInteger(f->TYPE_FRAIS);
    col("FRAIS_PARENT_ID").SetAsInteger(f->FRAIS_PARENT_ID);
    SetFlagOneOrZero(col("FLG_ADRESSE"), f->FLG_ADRESSE);
    SetFlagOneOrZero(col("FLG_REMBOURSEMENT"), f->FLG_REMBOURSEMENT);
    col("REMBOURSEMENT_ID").SetAsInteger(f->REMBOURSEMENT_ID);
    col("DATE_FRAIS").SetAsDateTime(f->DATE_FRAIS);
    SetFlagOneOrZero(col("FLG_FALCULTATIF"), f->FLG_FALCULTATIF);
    SetFlagOneOrZero(col("FLG_PRETDULIVRE"), f->FLG_PRETDULIVRE);
    for (int n = 1; n <= kEtalementsMax; ++n) {
        SetFieldDateTime(q.FieldByName(EtalerDate(n)), f->DATE_ETALER[n - 1]);
        q.FieldByName(EtalerMontant(n)).SetAsCurrency(f->MONTANT_ETALER[n - 1]);
    }
    SetFlagOneOrZero(col("FLG_OBSOLETE"), f->FLG_OBSOLETE);
    col("CAUTION_ID").SetAsInteger(f->CAUTION_ID);
    col("CATEGORIE_ID").SetAsInteger(f->CATEGORIE_ID);
    for (int i = 0; i < 5; ++i)
        col(kColonnesProf[i]).SetAsInteger(f->PROF_ID[i]);
    col("DATE_ECHEANCE").SetAsDateTime(f->DATE_ECHEANCE);
    col("ANNEE_SCOLAIRE").SetAsInteger(f->ANNEE_SCOLAIRE);
    col("ANNEE_SCOLAIRE2").SetAsInteger(f->ANNEE_SCOLAIRE2);
    col("ANNEE_SCOLAIRE3").SetAsInteger(f->ANNEE_SCOLAIRE3);
    // Only the first ten characters of the name are stored; the object in memory keeps the full
    // text until it is loaded again.
    SetFieldText(col("AJOUTER_PAR"), f->AJOUTER_PAR.left(10));
    SetFieldDateTime(col("DATE_AJOUT"), f->DATE_AJOUT);
    SetFieldText(col("SUPPRESSION_PAR"), f->SUPPRESSION_PAR.left(10));
    SetFieldDateTime(col("DATE_SUPP"), f->DATE_SUPP);
    SetFlagOneOrZero(col("FLG_CLOTURE"), f->FLG_CLOTURE);
    // Mirrors the rule in LitFrais, so a row never stores an adaptive fee without its sub-kind.
    // The object itself is const here and keeps its value.
    const int adaptatif = f->TYPE_FRAIS == kFraisAdaptatif && f->TYPE_ADAPTATIF == kAdaptatifAucun
                              ? kAdaptatifPointage
                              : f->TYPE_ADAPTATIF;
    col("TYPE_ADAPTATIF").SetAsInteger(adaptatif);
    SetFieldInteger(col("LIVRE_ID"), f->LIVRE_ID);
}

// Draws until a number is usable. After 97 the counter gives 98 and 99, both reserved, so the fee
// gets 100. The limit is tested first: 19999 is the last id handed out, and 20000 raises the
// error.
int TAllFrais::NextFraisId()
{
    for (;;) {
        const int id = DataModule1->NextCounter(QStringLiteral("FRAIS"));
        if (id >= kFraisIdLimite)
            throw EDistributor(
                QStringLiteral("Impossible de créer un nouveau frais : les numéros de frais sont "
                               "épuisés (le numéro %1 serait lu comme une autre communication "
                               "par les virements bancaires).")
                    .arg(id));
        // A number below 1 is handed back, not drawn again; SaveItem then refuses the fee with a
        // message of its own.
        if (id < 1 || !EstIdReserve(id))
            return id;
    }
}

// Replaces the base handling only for a new fee that needs an id, so that the number comes from
// NextFraisId and skips the reserved ones. It opens the insert and sets the key; it neither fills
// the other columns nor posts the row.
bool TAllFrais::SaveItem(TBaseObject *item, bool keepIds)
{
    if (item->State != osNew || keepIds)
        return TDistributor::SaveItem(item, keepIds);
    Query->Insert();
    int id = 0;
    try {
        // A number drawn ahead is used once: the exchange resets it to 0, so the next new fee
        // draws its own.
        id = m_idPretire > 0 ? std::exchange(m_idPretire, 0) : NextFraisId();
    } catch (...) {
        // The insert was opened before the draw, so it has to be cancelled, or Query would stay in
        // the middle of an insert.
        Query->Cancel();
        throw;
    }
    if (id < 1) {
        Query->Cancel();
        throw EDistributor(QStringLiteral("Le nouveau frais « %1 » n'a pas reçu d'identifiant et n'a pas été "
                                          "enregistré.")
                               .arg(static_cast<TFrais *>(item)->LIBELLE));
    }
    Query->FieldByName(KeyField).SetAsInteger(id);
    // The object takes its id only once the number is known to be valid, so components can refer
    // to it through FRAIS_PARENT_ID.
    item->Id = id;
    return true;
}

bool TAllFrais::Save()
{
    // The drawn identifiers and the rows land together: a refused fee gives
    // its draws back.
    return SaveDansTransaction(*this);
}

TFrais *TAllFrais::FindById(int id) const
{
    if (TFrais *f = FindItemById<TFrais>(Items, id))
        return f;
    return const_cast<TFrais *>(&EmptyFrais());
}

// Scans from the end, so among fees sharing an Id it returns the one FindById would not. It also
// answers null where FindById answers the shared empty fee, so callers cannot swap one for the
// other.
TFrais *TAllFrais::GetFraisById(int id) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->Id == id)
            return GetItem(i);
    return nullptr;
}

TFrais *TAllFrais::FindByLibelle(const QString &label) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->LIBELLE == label)
            return GetItem(i);
    return nullptr;
}

TFrais *TAllFrais::Add(TFrais *fee)
{
    // Without Owner, a composed fee would answer 0 from GetAmount.
    fee->Owner = this;
    TDistributor::Add(fee);
    return fee;
}

void TAllFrais::Delete(TFrais *fee)
{
    TDistributor::Delete(fee);
}

// Adds the components' stored MONTANT, not their GetAmount, so the sum goes one level deep and
// cannot recurse, whatever the parent links are. Only components loaded in this collection count.
Currency TAllFrais::SumChildAmounts(const TFrais *fee) const
{
    if (!fee || fee->TYPE_FRAIS != kFraisCompose)
        return {};
    Currency total;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FRAIS_PARENT_ID == fee->Id)
            total += GetItem(i)->MONTANT;
    return total;
}

// Here 0 is no wildcard, unlike in ConcernsTeacher: it would match the empty teacher columns, so
// pass a real teacher id.
void TAllFrais::ListFeesOfTeacher(QList<TFrais *> &list, int teacherId) const
{
    list.clear();
    for (int i = 0; i < Count(); ++i)
        for (int prof : GetItem(i)->PROF_ID)
            if (prof == teacherId)
                list.append(GetItem(i));
}

// Looks in memory first, then in the database under the counter's lock, and creates the fee only
// if both find nothing. The order matters: the draw must come before the query, since it is the
// draw that makes a second workstation wait.
TFrais *TAllFrais::GetOrCreateUnpaidFee()
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->TYPE_ADAPTATIF == kAdaptatifImpayes)
            return GetItem(i);
    // Reached only when memory holds no such fee, so merely finding an existing one asks for no
    // right.
    ExigeDroit(kDroitFrais);
    TFrais *fee = nullptr;
    WithDistributorErrors([&] {
        TSaveTransaction tx;
        tx.Track(*this);
        // The draw updates the counter's row, which stays locked until the
        // end: another workstation asking now waits here, then sees the fee
        // this one made.
        m_idPretire = NextFraisId();
        // A separate query, so that Query stays free for the save that may follow.
        TQuery q(m_db);
        q.SQL().Add(
            QStringLiteral("SELECT * FROM FRAIS WHERE ANNEE_SCOLAIRE = :iAnnee AND TYPE_ADAPTATIF = :iType "
                           "ORDER BY FRAIS_ID"));
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(kAdaptatifImpayes);
        q.Open();
        if (!q.Eof()) {
            // Made by another workstation since the load: taken as it is, the
            // draw given back by the rollback.
            m_idPretire = 0;
            auto *f = new TFrais;
            LitFrais(q, *f);
            f->Owner = this;
            Items.append(f);
            fee = f;
            // Leaves the lambda only. The transaction ends without Commit, which undoes the draw,
            // and the method still returns the fee just read.
            return;
        }
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Impayés de l'année scolaire précédente");
        f->ANNEE_SCOLAIRE = AnneeScolaire;
        f->TYPE_FRAIS = kFraisAdaptatif;
        f->TYPE_ADAPTATIF = kAdaptatifImpayes;
        f->FLG_CLOTURE = true;
        Add(f);
        try {
            // The base Save is called by name because this class's override would start a
            // transaction of its own, and one is already open.
            TDistributor::Save();
        } catch (...) {
            // The save may fail before SaveItem has used the number, so it is cleared here too.
            m_idPretire = 0;
            // Removed from the list before it is deleted, so that Items keeps no pointer to a
            // freed fee.
            Items.removeOne(f);
            delete f;
            throw;
        }
        tx.Commit();
        fee = f;
    });
    return fee;
}

// ---- TFraisItems -----------------------------------------------------------

TFraisItems::TFraisItems(TAllFrais *fees, TDatabase *db)
    : TDistributor(false, db), Fees(fees), m_db(Query->Database())
{
    // Must be complete before Load, because LoadItems drops rows whose parent is not listed. With
    // no fee collection the list stays empty and no item is loaded.
    for (int i = 0; fees && i < fees->Count(); ++i)
        if (fees->GetItem(i)->TYPE_FRAIS == kFraisAdaptatif)
            m_feeIds.append(fees->GetItem(i)->Id);
    Load();
}

// Reads the fee collection as it is now, so an adaptive fee added since creation appears here
// although m_feeIds may lack it.
void TFraisItems::ListAdaptiveFeeIds(QStringList &list) const
{
    list.clear();
    for (int i = 0; Fees && i < Fees->Count(); ++i)
        if (Fees->GetItem(i)->TYPE_FRAIS == kFraisAdaptatif)
            list << QString::number(Fees->GetItem(i)->Id);
}

void TFraisItems::SetSQL()
{
    // Bound to the fee collection's year rather than listing the fees' Ids:
    // the same rows, whatever their number, without SQL built from data.
    SelectSQL = QStringLiteral(
        "SELECT * FROM FRAIS_ITEM WHERE FRAIS_PARENT_ID IN (SELECT FRAIS_ID FROM FRAIS WHERE TYPE_FRAIS = "
        ":iType AND "
        "(ANNEE_SCOLAIRE = :iAnnee OR ANNEE_SCOLAIRE2 = :iAnnee2 OR ANNEE_SCOLAIRE3 = :iAnnee3)) "
        "ORDER BY FRAIS_ITEM_ID");
    KeyField = QStringLiteral("FRAIS_ITEM_ID");
    CounterName = QStringLiteral("FRAIS_ITEM");
    // Without a fee collection the year bound is 0. Rows this might still select are dropped by
    // LoadItems, since m_feeIds is then empty.
    const int annee = Fees ? Fees->AnneeScolaire : 0;
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iType")).SetAsInteger(kFraisAdaptatif);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(annee);
    Query->ParamByName(QStringLiteral("iAnnee2")).SetAsInteger(annee);
    Query->ParamByName(QStringLiteral("iAnnee3")).SetAsInteger(annee);
}

void TFraisItems::LoadItems()
{
    for (TQuery &q = *Query; !q.Eof(); q.Next()) {
        const int parent = q.FieldByName(QStringLiteral("FRAIS_PARENT_ID")).AsInteger();
        // Only the adaptive fees the collection held at creation.
        if (!m_feeIds.contains(parent))
            continue;
        auto *item = new TFraisItem;
        Items.append(item);
        item->Id = q.FieldByName(QStringLiteral("FRAIS_ITEM_ID")).AsInteger();
        item->FRAIS_PARENT_ID = parent;
        item->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
        item->PRIX = TypeFraisMontant(q.FieldByName(QStringLiteral("PRIX")));
    }
}

void TFraisItems::WriteItem(int index)
{
    const TFraisItem *item = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("FRAIS_PARENT_ID")).SetAsInteger(item->FRAIS_PARENT_ID);
    SetFieldText(q.FieldByName(QStringLiteral("LIBELLE")), item->LIBELLE);
    q.FieldByName(QStringLiteral("PRIX")).SetAsCurrency(item->PRIX);
}

TFraisItem *TFraisItems::FindById(int id) const
{
    return FindItemById<TFraisItem>(Items, id);
}

TFraisItem *TFraisItems::Add(TFraisItem *item)
{
    TDistributor::Add(item);
    return item;
}

void TFraisItems::Delete(TFraisItem *item)
{
    TDistributor::Delete(item);
}

void TFraisItems::ListItemsOfFee(QList<TFraisItem *> &list, int feeId) const
{
    list.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FRAIS_PARENT_ID == feeId)
            list.append(GetItem(i));
}

// Loaded items are in key order, so among them the last match is the one with the highest id.
TFraisItem *TFraisItems::FindLastItemOfFee(int feeId) const
{
    for (int i = Count() - 1; i >= 0; --i)
        if (GetItem(i)->FRAIS_PARENT_ID == feeId)
            return GetItem(i);
    return nullptr;
}

TFraisItem *TFraisItems::GetOrCreateUnpaidItem()
{
    if (!Fees)
        throw EDistributor(QStringLiteral("Les articles de frais n'ont pas de liste de frais."));
    // The fee comes first because the item needs its Id as parent. It is saved on its own: if
    // saving the item fails below, the fee remains, and the next call finds it and tries the item
    // again.
    const TFrais *fee = Fees->GetOrCreateUnpaidFee();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FRAIS_PARENT_ID == fee->Id)
            return GetItem(i);
    // A fee made just now is not in the list taken at creation; without this, a later load would
    // skip the new item's row.
    if (!m_feeIds.contains(fee->Id))
        m_feeIds.append(fee->Id);
    // Before the parameters are read (a new database's demo), the fees' year.
    const int annee = GlobalParams.ANNEE != 0 ? GlobalParams.ANNEE : Fees->AnneeScolaire;
    auto *item = new TFraisItem;
    item->FRAIS_PARENT_ID = fee->Id;
    // For 2024 the label reads "Frais impayés 2023 - 2024".
    item->LIBELLE = QStringLiteral("Frais impayés %1 - %2").arg(annee - 1).arg(annee);
    Add(item);
    try {
        Save();
    } catch (...) {
        // After a failed save the item is taken out before it is freed, so the list holds no dead
        // pointer and the next call does not find an unsaved item.
        Items.removeOne(item);
        delete item;
        throw;
    }
    return item;
}

// ---- TCategoriesFrais ------------------------------------------------------

TCategoriesFrais::TCategoriesFrais(TDatabase *db) : TDistributor(false, db), m_db(Query->Database())
{
    Load();
}

// There is no parameter to bind, so unlike the other two collections this one only sets the text
// and leaves Query alone.
void TCategoriesFrais::SetSQL()
{
    // The key breaks ties between equal labels on both servers.
    SelectSQL = QStringLiteral("SELECT * FROM FRAIS_CATEGORIE ORDER BY LIBELLE, FRAIS_CATEGORIE_ID");
    KeyField = QStringLiteral("FRAIS_CATEGORIE_ID");
    CounterName = QStringLiteral("FRAIS_CATEGORIE");
}

void TCategoriesFrais::LoadItems()
{
    for (TQuery &q = *Query; !q.Eof(); q.Next()) {
        auto *c = new TCategorieFrais;
        Items.append(c);
        c->Id = q.FieldByName(QStringLiteral("FRAIS_CATEGORIE_ID")).AsInteger();
        c->LIBELLE = q.FieldByName(QStringLiteral("LIBELLE")).AsString();
    }
}

// The label is the only column written here; the key is left to the base class's save.
void TCategoriesFrais::WriteItem(int index)
{
    SetFieldText(Query->FieldByName(QStringLiteral("LIBELLE")), GetItem(index)->LIBELLE);
}

TCategorieFrais *TCategoriesFrais::FindById(int id) const
{
    return FindItemById<TCategorieFrais>(Items, id);
}

TCategorieFrais *TCategoriesFrais::Add(TCategorieFrais *category)
{
    TDistributor::Add(category);
    return category;
}

void TCategoriesFrais::Delete(TCategorieFrais *category)
{
    TDistributor::Delete(category);
}

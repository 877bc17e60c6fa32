/*
 * Holds one school year's monthly payments and records or cancels a single month directly in the
 * database, guarding against changes made by other workstations. PayeMois and AnnuleMois follow
 * the same path: write something first to take a lock, read the month again, and go on only if it
 * is as expected. RemplaceMois then brings the list into line with the rows found, and a false
 * result tells the caller that the month was not as expected. Lookups and totals work on the
 * loaded list alone.
 */
#include "fees/Class_Paiements.h"

#include "core/SqlValues.h"
#include "core/base/Exception.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <algorithm>

namespace {
// One hook shared by all collections, created empty on first use.
std::function<void()> &ApresRelectureHook()
{
    static std::function<void()> hook;
    return hook;
}

// Rolls back at the end unless committed; joins the connection's open
// transaction and leaves it to its owner.
class TTransactionMois
{
public:
    // The connection is asked before anything is started, so m_propre is true only when this
    // object opens the transaction itself.
    explicit TTransactionMois(TDatabase &db) : m_db(db), m_propre(!db.InTransaction())
    {
        if (m_propre)
            m_db.StartTransaction();
    }
    // Any return or exception before Commit undoes the work, provided the transaction was opened
    // here. After a successful Commit the connection is no longer in a transaction and nothing
    // happens.
    ~TTransactionMois()
    {
        if (m_propre && m_db.InTransaction())
            m_db.Rollback();
    }
    // Does nothing inside a joined transaction: the writes become permanent only when its owner
    // commits.
    void Commit()
    {
        if (m_propre)
            m_db.Commit();
    }
    bool Propre() const { return m_propre; }

private:
    TDatabase &m_db;
    bool m_propre;
};
} // namespace

QString MessagePaiementMoisChange()
{
    return QStringLiteral("Le paiement de ce mois n'a pas pu être enregistré car un autre poste l'a modifié entre-temps. "
                          "Veuillez recharger la fiche de l'élève.");
}

TPaiements::TPaiements(int anneeScolaire, TDatabase *db) : TDistributor(false, db), AnneeScolaire(anneeScolaire)
{
    // AnneeScolaire is set before this call because SetSQL binds it.
    Load();
}

// An empty function switches the hook off again, as PayeMois tests it before calling.
void TPaiements::SetApresRelectureHookForTests(std::function<void()> hook)
{
    ApresRelectureHook() = std::move(hook);
}

// Uses a separate query on the same connection, so it sees the open transaction's own writes and
// leaves the collection's cursor alone. The columns are read by position, so the order in the
// SELECT matters. A NULL amount becomes zero.
QList<TPaiements::LigneMois> TPaiements::LitMois(int eleveId, int mois)
{
    TQuery q(Query->Database());
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT PAIEMENT_ID, MONTANT_VERSE FROM PAIEMENTS WHERE ANNEE_SCOLAIRE = :iAnnee "
                               "AND ELEVE_ID = :iEleve AND MOIS = :iMois ORDER BY PAIEMENT_ID"));
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
    q.ParamByName(QStringLiteral("iMois")).SetAsInteger(mois);
    q.Open();
    QList<LigneMois> lignes;
    for (; !q.Eof(); q.Next())
        lignes.append({q.Fields(0).AsInteger(), q.Fields(1).IsNull() ? Currency() : q.Fields(1).AsCurrency()});
    return lignes;
}

// Deletes the month's existing objects, so pointers to them from Find are invalid afterwards. An
// empty list simply clears the month. The loop runs backwards because removal shifts the later
// items.
void TPaiements::RemplaceMois(int eleveId, int mois, const QList<LigneMois> &lignes)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TPaiement *p = GetItem(i);
        if (p->ELEVE_ID == eleveId && p->MOIS == mois) {
            Items.removeAt(i);
            delete p;
        }
    }
    for (const LigneMois &l : lignes) {
        auto *p = new TPaiement;
        p->Id = l.id;
        p->ELEVE_ID = eleveId;
        p->MOIS = mois;
        p->MONTANT_VERSE = l.montant;
        // Identifier order, as the rows are read: Find gives the same first row.
        const auto at = std::find_if(Items.begin(), Items.end(), [&](const TBaseObject *o) { return o->Id > l.id; });
        // With identifiers 3, 7 and 9 in the list, 8 goes in before 9; if none is greater, the
        // payment goes to the end.
        Items.insert(at, p);
    }
    // Positions have shifted, so an index remembered from before could mean another payment.
    LastIndex = -1;
    // Written beside the collection's query: it reads again at its next use.
    Refresh();
}

void TPaiements::RelitMois(int eleveId, int mois)
{
    try {
        // The rows are read before RemplaceMois starts, so a failed read removes nothing.
        RemplaceMois(eleveId, mois, LitMois(eleveId, mois));
    } catch (const Exception &) {
        // The refusal is what the user must learn; the list stays as it was.
    }
}

// Returns true once the payment is inserted, and false if the month already had a row or another
// workstation got in first. A refused right, a missing counter and other database errors are
// raised.
bool TPaiements::PayeMois(int eleveId, int mois, Currency montant)
{
    ExigeDroit(kDroit);
    TDatabase &db = *Query->Database();
    // Declared outside the try because the handler and the lines after it need them once the
    // transaction object is gone.
    QList<LigneMois> lignes;
    bool propre = true;
    try {
        TTransactionMois transaction(db);
        propre = transaction.Propre();
        // The counter first: its row stays locked to the end, and the
        // embedded database then lets no other workstation write until then.
        TQuery compteur(&db);
        compteur.SQL().Add(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = :sNom"));
        compteur.ParamByName(QStringLiteral("sNom")).SetAsString(CounterName);
        compteur.ExecSQL();
        // No row changed means the table has no counter. The handler below passes this error on,
        // as its kind is not a key violation.
        if (compteur.RowsAffected() != 1)
            throw EDatabaseError(DbErrorKind::Other,
                                 QStringLiteral("Le compteur de table %1 n'existe pas !").arg(CounterName));
        TQuery lu(&db);
        lu.SetRequestLive(false);
        lu.SQL().Add(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = :sNom"));
        lu.ParamByName(QStringLiteral("sNom")).SetAsString(CounterName);
        lu.Open();
        // Read after our own increment and under its lock, so no one else can obtain the same
        // number: a counter at 41 becomes 42, and 42 is the new identifier.
        const int id = lu.Fields(0).AsInteger();
        lignes = LitMois(eleveId, mois);
        if (const std::function<void()> &hook = ApresRelectureHook())
            hook();
        // Any row counts as paid, even one with a zero amount. Returning here also rolls back the
        // counter's increment when the transaction is our own.
        if (!lignes.isEmpty()) {
            RemplaceMois(eleveId, mois, lignes);
            return false;
        }
        TQuery q(&db);
        q.SQL().Add(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, "
                                   "ANNEE_SCOLAIRE, MONTANT) VALUES (:iId, :iEleve, :iMois, :cMontant, :iAnnee, 0)"));
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iMois")).SetAsInteger(mois);
        q.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(montant);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
        q.ExecSQL();
        transaction.Commit();
        // Added only after the commit, so a failure never leaves an unsaved payment in the list.
        lignes.append({id, montant});
    } catch (const EDatabaseError &e) {
        // The month written by another workstation between our reading and
        // our insert: the unique key refused it.
        if (e.Kind() != DbErrorKind::KeyViolation)
            throw;
        if (!propre) // the caller's transaction is lost on the server: it must end
            throw EDatabaseError(DbErrorKind::KeyViolation, MessagePaiementMoisChange(), e.NativeCode());
        // Leaving the try block has already rolled back our transaction, so this reads the month
        // as the other workstation left it.
        RelitMois(eleveId, mois);
        return false;
    }
    // Here lignes holds just the new payment, since it was empty before the insert.
    RemplaceMois(eleveId, mois, lignes);
    return true;
}

// montantVu is the amount the caller last saw. If it was 50 and the row now holds 60, nothing is
// deleted, the list takes the new amount and the result is false. Database errors are passed on to
// the caller.
bool TPaiements::AnnuleMois(int eleveId, int mois, int paiementId, Currency montantVu)
{
    ExigeDroit(kDroit);
    TDatabase &db = *Query->Database();
    TTransactionMois transaction(db);
    // A write first: the row (the whole base on the embedded database) stays
    // locked to the end, so the amount read next is still the row's at the
    // deletion. MONTANT is always 0.
    TQuery verrou(&db);
    verrou.SQL().Add(QStringLiteral("UPDATE PAIEMENTS SET MONTANT = 0 WHERE PAIEMENT_ID = :iId"));
    verrou.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    verrou.ExecSQL();
    // Reading by pupil, month and year also checks that the identifier belongs to that month; one
    // from elsewhere is not found.
    QList<LigneMois> lignes = LitMois(eleveId, mois);
    const auto vu = std::find_if(lignes.begin(), lignes.end(), [&](const LigneMois &l) {
        return l.id == paiementId && l.montant == montantVu;
    });
    if (vu == lignes.end()) {
        RemplaceMois(eleveId, mois, lignes);
        return false;
    }
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("DELETE FROM PAIEMENTS WHERE PAIEMENT_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(paiementId);
    q.ExecSQL();
    transaction.Commit();
    // Done after the commit, so the list keeps the payment if the deletion fails. Other rows of
    // the month remain.
    lignes.erase(vu);
    RemplaceMois(eleveId, mois, lignes);
    return true;
}

void TPaiements::SetSQL()
{
    // The identifier keeps the order the same on every server.
    SelectSQL = QStringLiteral("SELECT * FROM PAIEMENTS WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY PAIEMENT_ID");
    KeyField = QStringLiteral("PAIEMENT_ID");
    CounterName = QStringLiteral("PAIEMENTS");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TPaiements::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *p = new TPaiement;
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("PAIEMENT_ID")).AsInteger();
        p->ELEVE_ID = q.FieldByName(QStringLiteral("ELEVE_ID")).AsInteger();
        p->MOIS = q.FieldByName(QStringLiteral("MOIS")).AsInteger();
        // A NULL amount is read as zero, so the totals can add it directly.
        const TField &verse = q.FieldByName(QStringLiteral("MONTANT_VERSE"));
        p->MONTANT_VERSE = verse.IsNull() ? Currency() : verse.AsCurrency();
    }
}

void TPaiements::WriteItem(int index)
{
    const TPaiement *p = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ELEVE_ID")).SetAsInteger(p->ELEVE_ID);
    // The year comes from the collection, not the payment, so a payment saved here falls within
    // the year that SetSQL selects.
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    q.FieldByName(QStringLiteral("MOIS")).SetAsInteger(p->MOIS);
    // The amount lives in MONTANT_VERSE; MONTANT is never read.
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(Currency());
    q.FieldByName(QStringLiteral("MONTANT_VERSE")).SetAsCurrency(p->MONTANT_VERSE);
}

TPaiement *TPaiements::Add(TPaiement *paiement)
{
    TDistributor::Add(paiement);
    return paiement;
}

// If a month has several rows, the first in list order is returned; for loaded rows that is the
// lowest identifier.
TPaiement *TPaiements::Find(int eleveId, int mois) const
{
    for (int i = 0; i < Count(); ++i) {
        TPaiement *p = GetItem(i);
        if (p->ELEVE_ID == eleveId && p->MOIS == mois)
            return p;
    }
    return nullptr;
}

bool TPaiements::Exists(int eleveId, int mois) const
{
    return Find(eleveId, mois) != nullptr;
}

// Zero can mean no payment or a payment of zero; Exists tells them apart.
Currency TPaiements::MontantVerse(int eleveId, int mois) const
{
    const TPaiement *p = Find(eleveId, mois);
    return p ? p->MONTANT_VERSE : Currency();
}

// Adds every row of the pupil whatever its month, including values outside 1 to 12, which
// TotalVerseBetween skips.
Currency TPaiements::TotalVerse(int eleveId) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == eleveId)
            total += GetItem(i)->MONTANT_VERSE;
    return total;
}

// A month's amount is never split: it counts in full when the first or last day of the month lies
// within the bounds, both included. From 15 October to 20 November, October counts by its 31st and
// November by its 1st.
Currency TPaiements::TotalVerseBetween(int eleveId, TDateTime du, TDateTime au) const
{
    // Whole days: a bound with a time of day still takes in its day.
    const double debut = DateOnly(du).Value();
    const double fin = DateOnly(au).Value();
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TPaiement *p = GetItem(i);
        // A month outside 1 to 12 cannot form a date, so it is dropped before EncodeDate.
        if (p->ELEVE_ID != eleveId || p->MOIS < 1 || p->MOIS > 12)
            continue;
        // September to December belong to the year the school year begins.
        const int annee = p->MOIS > 8 ? AnneeScolaire : AnneeScolaire + 1;
        // For school year 2023, month 9 falls in 2023 and month 3 in 2024.
        const double premier = TDateTime::EncodeDate(annee, p->MOIS, 1).Value();
        // The last day is the first of the next month less one, which handles leap years: 1 March
        // 2024 less one is 29 February. December has to move on to January of the next year.
        const double dernier = (p->MOIS == 12 ? TDateTime::EncodeDate(annee + 1, 1, 1)
                                              : TDateTime::EncodeDate(annee, p->MOIS + 1, 1))
                                   .Value() -
                               1;
        const bool premierDedans = premier >= debut && premier <= fin;
        const bool dernierDedans = dernier >= debut && dernier <= fin;
        // A single test for both ends, so a month wholly inside the period is added once.
        if (premierDedans || dernierDedans)
            total += p->MONTANT_VERSE;
    }
    return total;
}

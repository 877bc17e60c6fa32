/*
 * Loads the childcare payments of one school year and derives totals, transfer links and balances
 * left from them. Most answers come from the items in memory, so they cover that year alone; only
 * the list of payers asks the database again. Amounts are signed, and a transfer points to the
 * payment it came from through PARENT_PAIEMENT_ID and to its counterpart through
 * TRANSFERT_LIER_ID. The transfer methods depend on those two links and on the sign.
 */
#include "childcare/Class_GarderiePaiement.h"

#include "core/FieldFlags.h"
#include "core/base/DateRoutines.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSet>

namespace {

// The plain integer columns, walked by both LoadItems and WriteItem: an entry added here is read
// and saved together.
const TMemberColumn<TGarderiesPaiement, int> kGarderiePaiementEntiers[] = {
    {"ELEVE_ID", &TGarderiesPaiement::ELEVE_ID},
    {"TYPE_PAIEMENT", &TGarderiesPaiement::TYPE_PAIEMENT},
    {"EXTRAIT_ID", &TGarderiesPaiement::EXTRAIT_ID},
    {"PARENT_PAIEMENT_ID", &TGarderiesPaiement::PARENT_PAIEMENT_ID},
    {"TRANSFERT_LIER_ID", &TGarderiesPaiement::TRANSFERT_LIER_ID},
    {"MODULE_TYPE_TRANSFERT", &TGarderiesPaiement::MODULE_TYPE_TRANSFERT},
};

// Sums either the payments or the refunds of a pupil, as the flag asks. Pupil 0 gives zero, so
// rows tied to no pupil are never totalled as if they were one pupil's.
Currency GarderiePaiementSomme(const TGarderiesPaiements &c, int eleveId, bool remboursements)
{
    Currency total;
    if (eleveId == 0)
        return total;
    for (int i = 0; i < c.Count(); ++i) {
        const TGarderiesPaiement *p = c.GetItem(i);
        if (p->ELEVE_ID == eleveId && p->FLG_REMBOURSEMENT == remboursements &&
            p->ANNEE_SCOLAIRE == c.AnneeScolaire)
            total += p->MONTANT;
    }
    return total;
}

// Whole days, both included: with `fin` on 30 June, a payment of 30 June at 18:00 is inside and
// one of 1 July at midnight is outside.
bool GarderiePaiementDansJours(TDateTime date, TDateTime debut, TDateTime fin)
{
    return date >= DateOnly(debut) && date < DateOnly(fin) + 1;
}

} // namespace

QString TypePaiementGarderieLabel(int typePaiement)
{
    static const char *const labels[] = {"Paiement liquide", "Virement", "Paiement en ligne",
                                         "Bancontact",       "Borne",    "Transfert"};
    // The table has six entries, 0 to 5; any other type gives an empty string instead of reading
    // past its end.
    if (typePaiement < 0 || typePaiement > 5)
        return {};
    return QString::fromUtf8(labels[typePaiement]);
}

// The database is taken from the base's query, so ListPayersBetween reads from the same one as the
// collection.
TGarderiesPaiements::TGarderiesPaiements(int anneeScolaire, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_db(Query->Database())
{
    Load();
}

void TGarderiesPaiements::SetSQL()
{
    // The identifier keeps the order the same on every server.
    SelectSQL = QStringLiteral(
        "SELECT * FROM GARDERIE_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee ORDER BY GARDERIE_PAIEMENT_ID");
    KeyField = QStringLiteral("GARDERIE_PAIEMENT_ID");
    CounterName = QStringLiteral("GARDERIE_PAIEMENT");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
}

void TGarderiesPaiements::LoadItems()
{
    TQuery &q = *Query;
    for (; !q.Eof(); q.Next()) {
        auto *p = new TGarderiesPaiement;
        Items.append(p);
        p->Id = q.FieldByName(QStringLiteral("GARDERIE_PAIEMENT_ID")).AsInteger();
        p->DATE_PAIEMENT = q.FieldByName(QStringLiteral("DATE_PAIEMENT")).AsDateTime();
        p->REMARQUE = q.FieldByName(QStringLiteral("REMARQUE")).AsString();
        p->ANNEE_SCOLAIRE = q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).AsInteger();
        p->FLG_REMBOURSEMENT = FlagIsOne(q.FieldByName(QStringLiteral("FLG_REMBOURSEMENT")));
        const TField &montant = q.FieldByName(QStringLiteral("MONTANT"));
        // A NULL amount counts as zero in the sums.
        p->MONTANT = montant.IsNull() ? Currency() : montant.AsCurrency();
        for (const auto &c : kGarderiePaiementEntiers)
            p->*c.member = q.FieldByName(QLatin1String(c.name)).AsInteger();
    }
}

void TGarderiesPaiements::WriteItem(int index)
{
    const TGarderiesPaiement *p = GetItem(index);
    TQuery &q = *Query;
    // The collection's year is written, not the item's; Add gives the item the same value.
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    q.FieldByName(QStringLiteral("DATE_PAIEMENT")).SetAsDateTime(p->DATE_PAIEMENT);
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(p->MONTANT);
    // An empty remark is stored as NULL, as the server gives it back, so
    // that a later update of the row finds it.
    TField &remarque = q.FieldByName(QStringLiteral("REMARQUE"));
    if (p->REMARQUE.isEmpty())
        remarque.Clear();
    else
        remarque.SetAsString(p->REMARQUE);
    // Written as 0 rather than NULL when unset: ListPayersBetween tests for = 0 in SQL, which a
    // NULL would not satisfy.
    SetFlagOneOrZero(q.FieldByName(QStringLiteral("FLG_REMBOURSEMENT")), p->FLG_REMBOURSEMENT);
    for (const auto &c : kGarderiePaiementEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(p->*c.member);
}

TGarderiesPaiement *TGarderiesPaiements::FindById(int id) const
{
    return FindItemById<TGarderiesPaiement>(Items, id);
}

// The row is written with the collection's year: the item says so at once,
// so that the year's sums count it before a reload.
TGarderiesPaiement *TGarderiesPaiements::Add(TGarderiesPaiement *item)
{
    item->ANNEE_SCOLAIRE = AnneeScolaire;
    return static_cast<TGarderiesPaiement *>(TDistributor::Add(item));
}

void TGarderiesPaiements::Delete(TGarderiesPaiement *item)
{
    TDistributor::Delete(item);
}

// Searches the loaded year only, so a statement line used by another year's payment is not found.
bool TGarderiesPaiements::ExistsExtrait(int extraitId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId)
            return true;
    return false;
}

Currency TGarderiesPaiements::TotalPaid(int eleveId) const
{
    return GarderiePaiementSomme(*this, eleveId, false);
}

Currency TGarderiesPaiements::TotalRefunds(int eleveId) const
{
    return GarderiePaiementSomme(*this, eleveId, true);
}

// Recognises money moved out of a payment: another row, of transfer type, naming it as parent and
// with a negative amount. The positive side of a transfer is therefore not counted as taken.
bool TGarderiesPaiements::TakenFrom(const TGarderiesPaiement &row, int paiementId)
{
    return row.Id != paiementId && row.PARENT_PAIEMENT_ID == paiementId && row.IsTransfert() &&
           row.MONTANT < Currency();
}

// The amounts taken are negative, so adding them lowers the rest: a payment of 100 with transfers
// of -30 and -20 leaves 50. An unknown id gives zero.
Currency TGarderiesPaiements::RemainingToTransfer(int paiementId) const
{
    const TGarderiesPaiement *paiement = FindById(paiementId);
    if (!paiement)
        return {};
    Currency reste = paiement->MONTANT;
    for (int i = 0; i < Count(); ++i)
        if (TakenFrom(*GetItem(i), paiementId))
            reste += GetItem(i)->MONTANT;
    return reste;
}

Currency TGarderiesPaiements::TotalTransfers(int eleveId, QString &remarque) const
{
    remarque.clear();
    Currency total;
    if (eleveId <= 0)
        return total;
    for (int i = 0; i < Count(); ++i) {
        const TGarderiesPaiement *p = GetItem(i);
        // Refunds are left out, and amounts keep their sign, so transfers out reduce the total and
        // transfers in raise it.
        if (p->ELEVE_ID != eleveId || !p->IsTransfert() || p->FLG_REMBOURSEMENT ||
            p->ANNEE_SCOLAIRE != AnneeScolaire)
            continue;
        total += p->MONTANT;
        const QString texte = p->REMARQUE.trimmed();
        // A row without remark names the whole list "Transfert", as the
        // statement prints it.
        if (texte.isEmpty())
            remarque = QStringLiteral("Transfert");
        else
            remarque += p->REMARQUE;
    }
    return total;
}

Currency TGarderiesPaiements::TotalByType(int eleveId, int typePaiement, TDateTime debut, TDateTime fin) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TGarderiesPaiement *p = GetItem(i);
        if (p->ELEVE_ID != eleveId || p->TYPE_PAIEMENT != typePaiement ||
            !GarderiePaiementDansJours(p->DATE_PAIEMENT, debut, fin))
            continue;
        // The test depends on the type. A transfer counts only when it has both a parent and a
        // linked row, whatever its refund flag; any other payment counts unless it is a refund.
        if (typePaiement == kPaiementGarderieTransfert
                ? p->PARENT_PAIEMENT_ID != 0 && p->TRANSFERT_LIER_ID != 0
                : !p->FLG_REMBOURSEMENT)
            total += p->MONTANT;
    }
    return total;
}

// Wider than TakenFrom: it also accepts a row of zero or positive amount, provided the transfer
// stays within childcare.
bool TGarderiesPaiements::TransferOf(const TGarderiesPaiement &row, int paiementId)
{
    return TakenFrom(row, paiementId) ||
           (row.Id != paiementId && row.PARENT_PAIEMENT_ID == paiementId && row.IsTransfert() &&
            row.MODULE_TYPE_TRANSFERT == kGarderieTransfertGarderie);
}

// Adds to the list without clearing it, so rows already there are kept and the caller must empty
// it if needed.
void TGarderiesPaiements::ListTransfersOf(TGarderiesPaiementLines &liste, int paiementId) const
{
    for (int i = 0; i < Count(); ++i) {
        TGarderiesPaiement *p = GetItem(i);
        if (TransferOf(*p, paiementId))
            liste.append({QString::number(p->Id), p});
    }
}

int TGarderiesPaiements::ListOfPupil(int eleveId, QList<TGarderiesPaiement *> &liste) const
{
    // Refilled from scratch at each call; the pointers are the collection's own items, not copies.
    liste.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == eleveId)
            liste.append(GetItem(i));
    return static_cast<int>(liste.size());
}

// Follows the link to the other side of a childcare transfer: a row linked to 42 returns item 42.
// The result is null for a row of another type or module, without a link, linked to itself, or
// whose counterpart is not in the loaded year.
TGarderiesPaiement *TGarderiesPaiements::FindLinkedTransfer(const TGarderiesPaiement *transfert) const
{
    if (!transfert || !transfert->IsTransfert() || transfert->TRANSFERT_LIER_ID == 0 ||
        transfert->MODULE_TYPE_TRANSFERT != kGarderieTransfertGarderie)
        return nullptr;
    TGarderiesPaiement *autre = FindById(transfert->TRANSFERT_LIER_ID);
    return autre != transfert ? autre : nullptr;
}

void TGarderiesPaiements::ListPayersBetween(QStringList &liste, TDateTime debut, TDateTime fin) const
{
    liste.clear();
    // A separate query is used because the dates may reach beyond the loaded school year, and so
    // the collection's own query is left undisturbed.
    TQuery q(m_db);
    q.SQL().Add(QStringLiteral("SELECT ELEVE_ID FROM GARDERIE_PAIEMENT WHERE DATE_PAIEMENT >= :dDebut "
                               "AND DATE_PAIEMENT < :dApres AND ELEVE_ID <> 0 AND FLG_REMBOURSEMENT = 0 "
                               "AND TYPE_PAIEMENT IN (0, 1) ORDER BY GARDERIE_PAIEMENT_ID"));
    // Same whole-day window as in memory: the start of the first day is included, the start of the
    // day after the last is not.
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(debut));
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(fin) + 1);
    q.Open();
    // Keeps each pupil once, at the place of their lowest payment identifier: rows for pupils 7,
    // 3, 7 give "7", "3".
    QSet<int> vus;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        if (!vus.contains(id)) {
            vus.insert(id);
            liste << QString::number(id);
        }
    }
}

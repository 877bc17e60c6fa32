/*
 * Holds one school year's fee movements in memory, answers questions about them and writes them
 * back. The constructor loads the rows through SetSQL and LoadItems; WriteItem and SaveItem carry
 * a row the other way, using the same column tables. In-memory totals walk the loaded rows, or one
 * pupil's rows through an index that Add keeps up and that Delete and a reload invalidate. The
 * dated sums and the refund-list total run their own queries instead, so they see saved rows and
 * not pending changes. Amounts are signed, so a plain sum already nets money paid back against
 * money paid in.
 */
#include "fees/Class_PaiementsEleves.h"

#include "core/FieldFlags.h"
#include "core/SqlValues.h"
#include "core/base/CurrencyFormat.h"
#include "fees/Class_TypeFrais.h"
#include "fees/IndexParEleve.h"
#include "platform/TDatabase.h"

#include <QSet>

// The position is the stored TYPE_PAIEMENT, so the order must follow the kPaiementFrais constants:
// index 3 is the reduction, index 6 the cancellation. The seven entries match kTypesPaiementFrais;
// a new kind goes at the end of both.
const QStringList LibellesTypePaiement = {
    QStringLiteral("Paiement liquide"),    QStringLiteral("Virement"),
    QStringLiteral("Paiement en ligne"),   QStringLiteral("Réduction"),
    QStringLiteral("Transfert"),           QStringLiteral("Transfert d\u2019année scolaire"),
    QStringLiteral("Annulation du frais"),
};

namespace {

// An empty text is stored as NULL, as the row comes back from the server, so
// that the cursor holds what the table holds.
void PaiementsElevesTexte(TField &field, const QString &text)
{
    if (text.isEmpty())
        field.Clear();
    else
        field.SetAsString(text);
}

// LoadItems and WriteItem both walk these tables, so a column added here is read and written
// without further code. ANNEE_SCOLAIRE is left out because it is written from the collection, not
// from the item.
const TMemberColumn<TPaiementEleve, int> kPaiementsElevesEntiers[] = {
    {"ELEVE_ID", &TPaiementEleve::ELEVE_ID},
    {"TYPE_PAIEMENT", &TPaiementEleve::TYPE_PAIEMENT},
    {"FRAIS_ID", &TPaiementEleve::FRAIS_ID},
    {"EXTRAIT_ID", &TPaiementEleve::EXTRAIT_ID},
    {"PARENT_PAIEMENT_ID", &TPaiementEleve::PARENT_PAIEMENT_ID},
    {"TRANSFERT_LIER_ID", &TPaiementEleve::TRANSFERT_LIER_ID},
    {"MODULE_TYPE_TRANSFERT", &TPaiementEleve::MODULE_TYPE_TRANSFERT},
    {"ANNEE_SCOLAIRE2", &TPaiementEleve::ANNEE_SCOLAIRE2},
    {"ANNEE_SCOLAIRE3", &TPaiementEleve::ANNEE_SCOLAIRE3},
    {"REPORT_ID", &TPaiementEleve::REPORT_ID},
};

const TMemberColumn<TPaiementEleve, bool> kPaiementsElevesFlags[] = {
    {"FLG_REMBOURSEMENT", &TPaiementEleve::FLG_REMBOURSEMENT},
    {"FLG_REPORT_QUIO", &TPaiementEleve::FLG_REPORT_QUIO},
};

const TMemberColumn<TPaiementEleve, Currency> kPaiementsElevesMontants[] = {
    {"MONTANT", &TPaiementEleve::MONTANT},
    {"MONTANT_ORIGINEL", &TPaiementEleve::MONTANT_ORIGINEL},
};

// A null fee stands for the movements not allocated to any fee.
int PaiementsElevesFraisId(const TFrais *fee)
{
    // 0 is also what an unallocated row holds in FRAIS_ID, so the sums can compare the two
    // directly.
    return fee ? fee->Id : 0;
}

// Money that came into (or left) the fee module: cash, bank transfer, and
// transfers that cross modules.
const char *const kPaiementsElevesRecus =
    " AND ((TYPE_PAIEMENT = 0 OR TYPE_PAIEMENT = 1) OR (TYPE_PAIEMENT = 4 AND MODULE_TYPE_TRANSFERT <> 0))";

// A NULL amount counts as zero money, both when rows are loaded and when a query's rows are added
// up.
Currency PaiementsElevesMontant(const TField &f)
{
    return f.IsNull() ? Currency() : f.AsCurrency();
}

} // namespace

// The dated sums' conditions; every value bound.
struct TPaiementsEleves::TFiltreDate
{
    // An empty list makes SumBetween answer 0 without asking the database.
    QList<int> feeIds;
    int pupil = 0; // 0: every pupil
    int kind = -1; // -1: money received
    TDateTime from, to;
};

// Load is called here and not left to the base constructor, because the overrides below take
// effect only once this class is being constructed, and SetSQL needs AnneeScolaire. m_db is taken
// from the base's Query, so it names the database really used even when db is null.
TPaiementsEleves::TPaiementsEleves(int anneeScolaire, TDatabase *db)
    : TDistributor(false, db), AnneeScolaire(anneeScolaire), m_db(Query->Database())
{
    Load();
}

// For the year 2024 this takes the rows of 2024, those whose second or third year is 2024, those
// whose second year is 2025 and those whose third is 2026. The in-memory totals therefore include
// movements written in neighbouring years, unlike the dated sums, which keep to ANNEE_SCOLAIRE
// alone.
void TPaiementsEleves::SetSQL()
{
    // The movements of Y and those of the fees spread over Y, begun in Y-1
    // or Y-2 (their second or third year is Y) or in Y (second year Y+1,
    // third Y+2). The key keeps the order the same on every server.
    SelectSQL =
        QStringLiteral("SELECT * FROM FRAIS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee OR ANNEE_SCOLAIRE2 = "
                       ":iAnnee OR ANNEE_SCOLAIRE3 = :iAnnee OR ANNEE_SCOLAIRE2 = :iAnneeSuivante OR "
                       "ANNEE_SCOLAIRE3 = :iAnneeApres ORDER BY FRAIS_PAIEMENT_ID");
    KeyField = QStringLiteral("FRAIS_PAIEMENT_ID");
    CounterName = QStringLiteral("FRAIS_PAIEMENT");
    Query->SQL().SetText(SelectSQL);
    Query->ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    Query->ParamByName(QStringLiteral("iAnneeSuivante")).SetAsInteger(AnneeScolaire + 1);
    Query->ParamByName(QStringLiteral("iAnneeApres")).SetAsInteger(AnneeScolaire + 2);
}

void TPaiementsEleves::LoadItems()
{
    // The index holds pointers to the rows of the previous load. A reload may bring the same
    // number of rows, which a comparison of sizes would not notice, so the index is dropped
    // outright.
    m_tailleIndex = -1;
    TQuery &q = *Query;
    TField &id = q.FieldByName(QStringLiteral("FRAIS_PAIEMENT_ID"));
    TField &date = q.FieldByName(QStringLiteral("DATE_PAIEMENT"));
    TField &ajout = q.FieldByName(QStringLiteral("DATE_AJOUT"));
    TField &remarque = q.FieldByName(QStringLiteral("REMARQUE"));
    TField &ajoutePar = q.FieldByName(QStringLiteral("AJOUTER_PAR"));
    // The fields are looked up by name once, before the loop; each then gives the value of the row
    // under the cursor. The lists are filled in the order of the column tables, which is what lets
    // the counter i pair them up again below.
    QList<TField *> entiers, flags, montants;
    for (const auto &c : kPaiementsElevesEntiers)
        entiers << &q.FieldByName(QLatin1String(c.name));
    for (const auto &c : kPaiementsElevesFlags)
        flags << &q.FieldByName(QLatin1String(c.name));
    for (const auto &c : kPaiementsElevesMontants)
        montants << &q.FieldByName(QLatin1String(c.name));
    for (; !q.Eof(); q.Next()) {
        auto *p = new TPaiementEleve;
        // The item joins Items before its fields are read, so an exception during the reading does
        // not lose the pointer.
        Items.append(p);
        p->Id = id.AsInteger();
        p->DATE_PAIEMENT = date.IsNull() ? TDateTime() : date.AsDateTime();
        p->DATE_AJOUT = ajout.IsNull() ? TDateTime() : ajout.AsDateTime();
        p->REMARQUE = remarque.AsString();
        p->AJOUTER_PAR = ajoutePar.AsString();
        int i = 0;
        for (const auto &c : kPaiementsElevesEntiers)
            p->*c.member = entiers[i++]->AsInteger();
        i = 0;
        // A flag is true only for 1; NULL and other values read as false, in line with the
        // COALESCE tests of the queries below.
        for (const auto &c : kPaiementsElevesFlags)
            p->*c.member = FlagIsOne(*flags[i++]);
        i = 0;
        for (const auto &c : kPaiementsElevesMontants)
            p->*c.member = PaiementsElevesMontant(*montants[i++]);
    }
}

void TPaiementsEleves::WriteItem(int index)
{
    const TPaiementEleve *p = GetItem(index);
    TQuery &q = *Query;
    q.FieldByName(QStringLiteral("ANNEE_SCOLAIRE")).SetAsInteger(AnneeScolaire);
    q.FieldByName(QStringLiteral("DATE_PAIEMENT")).SetAsDateTime(p->DATE_PAIEMENT);
    SetFieldDateTime(q.FieldByName(QStringLiteral("DATE_AJOUT")), p->DATE_AJOUT);
    PaiementsElevesTexte(q.FieldByName(QStringLiteral("REMARQUE")), p->REMARQUE);
    PaiementsElevesTexte(q.FieldByName(QStringLiteral("AJOUTER_PAR")), p->AJOUTER_PAR);
    for (const auto &c : kPaiementsElevesEntiers)
        q.FieldByName(QLatin1String(c.name)).SetAsInteger(p->*c.member);
    for (const auto &c : kPaiementsElevesFlags)
        SetFlagOneOrZero(q.FieldByName(QLatin1String(c.name)), p->*c.member);
    for (const auto &c : kPaiementsElevesMontants)
        q.FieldByName(QLatin1String(c.name)).SetAsCurrency(p->*c.member);
}

bool TPaiementsEleves::SaveItem(TBaseObject *item, bool keepIds)
{
    // An identifier is kept only when the caller asks for it, the row is new and it already has a
    // positive Id. The answer is worked out once, before the base call, so that both steps below
    // rely on the same decision.
    const bool garde = keepIds && item->State == osNew && item->Id > 0;
    if (!TDistributor::SaveItem(item, garde))
        return false;
    // The key goes into the cursor after the base method has succeeded; when that returns false,
    // the row is left alone here.
    if (garde)
        Query->FieldByName(KeyField).SetAsInteger(item->Id);
    return true;
}

TPaiementEleve *TPaiementsEleves::FindById(int id) const
{
    return FindItemById<TPaiementEleve>(Items, id);
}

TPaiementEleve *TPaiementsEleves::Add(TPaiementEleve *payment)
{
    if (payment->EXTRAIT_ID != 0)
        for (int i = 0; i < Count(); ++i) {
            const TPaiementEleve *p = GetItem(i);
            if (p != payment && p->EXTRAIT_ID == payment->EXTRAIT_ID && p->FRAIS_ID == payment->FRAIS_ID &&
                p->ELEVE_ID == payment->ELEVE_ID)
                return nullptr;
        }
    return AddWithoutGuard(payment);
}

TPaiementEleve *TPaiementsEleves::AddWithoutGuard(TPaiementEleve *payment)
{
    const qsizetype avant = Items.size();
    // The index is current only when it covered exactly the rows held before the addition; the
    // value -1 can never equal a size, so a stale index stays stale.
    const bool indexAJour = m_tailleIndex == avant;
    auto *ajoute = static_cast<TPaiementEleve *>(TDistributor::Add(payment));
    // A new movement joins its pupil's list: a bank import adds thousands, and
    // rebuilding the index after each made the pass quadratic.
    if (indexAJour && Items.size() == avant + 1 && Items.constLast() == payment) {
        // The list is created on the pupil's first movement. ELEVE_ID is read at this moment, so
        // changing it on a held row would leave the row under the former pupil.
        m_parEleve[payment->ELEVE_ID].append(payment);
        m_tailleIndex = Items.size();
    } else {
        // When the index was stale, or the item did not simply land at the end, the lists can no
        // longer be trusted to match Items and must be rebuilt.
        m_tailleIndex = -1;
    }
    return ajoute;
}

void TPaiementsEleves::Delete(TPaiementEleve *payment)
{
    // Dropped before the row goes, since the index still points to it. The size alone would not
    // tell: with 10 rows, one deletion followed by one addition gives 10 again.
    m_tailleIndex = -1;
    TDistributor::Delete(payment);
}

// The index members are mutable so that this const method can bring them up to date. Use the
// returned list at once and do not keep it across an Add or Delete, which change or invalidate the
// index.
const QList<TPaiementEleve *> &TPaiementsEleves::RowsOfPupil(int pupil) const
{
    return LignesDeLEleve(Items, m_parEleve, m_tailleIndex, pupil);
}

// Walks every loaded row, whatever its year, pupil or kind; restricting them is up to the
// predicate. Amounts are added with their sign.
Currency TPaiementsEleves::Sum(const std::function<bool(const TPaiementEleve &)> &selected) const
{
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TPaiementEleve &p = *GetItem(i);
        if (selected(p))
            total += p.MONTANT;
    }
    return total;
}

Currency TPaiementsEleves::TotalPaid(const TFrais *fee, int pupil) const
{
    return TotalPaid(PaiementsElevesFraisId(fee), pupil);
}

// Reductions count as paid and refunds lower the total; only cancellations are left out. Cash 100,
// a reduction of 20 and a refund of -30 give 90.
Currency TPaiementsEleves::TotalPaid(int feeId, int pupil) const
{
    // The pupil's rows only: school-wide views ask it for every pupil.
    Currency total;
    for (const TPaiementEleve *p : RowsOfPupil(pupil))
        if (p->FRAIS_ID == feeId && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
            total += p->MONTANT;
    return total;
}

// With cash 100, a reduction of 20 and a refund of -30 this gives 70: the refund still counts, the
// reduction does not.
Currency TPaiementsEleves::TotalPaidNoReductions(const TFrais *fee, int pupil) const
{
    const int feeId = PaiementsElevesFraisId(fee);
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.TYPE_PAIEMENT != kPaiementFraisReduction &&
               p.TYPE_PAIEMENT != kPaiementFraisAnnulation;
    });
}

// The same movements give 100 here, since the refund is left out as well.
Currency TPaiementsEleves::TotalPaidNoReductionsNoRefunds(const TFrais *fee, int pupil) const
{
    const int feeId = PaiementsElevesFraisId(fee);
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.TYPE_PAIEMENT != kPaiementFraisReduction &&
               p.TYPE_PAIEMENT != kPaiementFraisAnnulation && !p.FLG_REMBOURSEMENT;
    });
}

Currency TPaiementsEleves::TotalAllPayments() const
{
    return Sum([](const TPaiementEleve &p) { return p.TYPE_PAIEMENT != kPaiementFraisAnnulation; });
}

// There is no test on the kind, so an unallocated cancellation counts here, whereas TotalPaid with
// fee 0 skips it.
Currency TPaiementsEleves::TotalUnallocated(int pupil) const
{
    return Sum([&](const TPaiementEleve &p) { return p.ELEVE_ID == pupil && p.FRAIS_ID == 0; });
}

Currency TPaiementsEleves::TotalReductions(int feeId, int pupil) const
{
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.TYPE_PAIEMENT == kPaiementFraisReduction;
    });
}

Currency TPaiementsEleves::TotalReductionsForFee(int feeId) const
{
    return Sum([&](const TPaiementEleve &p) {
        return p.FRAIS_ID == feeId && p.TYPE_PAIEMENT == kPaiementFraisReduction;
    });
}

Currency TPaiementsEleves::TotalCashForPupilFee(int pupil, int feeId) const
{
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.TYPE_PAIEMENT == kPaiementFraisLiquide &&
               !p.FLG_REMBOURSEMENT;
    });
}

// Only kind 4 with a positive amount: the negative side of a transfer and the transfers between
// school years (kind 5) are left out.
Currency TPaiementsEleves::TotalIncomingTransfers(int pupil, int feeId) const
{
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.TYPE_PAIEMENT == kPaiementFraisTransfert &&
               p.MONTANT > Currency();
    });
}

// The result is zero or negative, which is why AmountNetOfRefunds adds it. Refunds that belong to
// a cancellation are counted by TotalCancellationRefunds instead, so the two do not overlap.
Currency TPaiementsEleves::TotalRefunds(const TFrais *fee, int pupil) const
{
    const int feeId = PaiementsElevesFraisId(fee);
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.FLG_REMBOURSEMENT && p.MONTANT < Currency() &&
               p.TYPE_PAIEMENT != kPaiementFraisAnnulation;
    });
}

Currency TPaiementsEleves::TotalCancellationRefunds(const TFrais *fee, int pupil) const
{
    const int feeId = PaiementsElevesFraisId(fee);
    return Sum([&](const TPaiementEleve &p) {
        return p.ELEVE_ID == pupil && p.FRAIS_ID == feeId && p.FLG_REMBOURSEMENT && p.MONTANT < Currency() &&
               p.TYPE_PAIEMENT == kPaiementFraisAnnulation;
    });
}

// The selected amounts are negative, and the leading minus turns the sum into a positive figure:
// -30 and -20 give 50.
Currency TPaiementsEleves::TotalRefundedForFee(int feeId) const
{
    return -Sum([&](const TPaiementEleve &p) {
        return p.FRAIS_ID == feeId && p.FLG_REMBOURSEMENT && p.MONTANT < Currency() &&
               p.TYPE_PAIEMENT != kPaiementFraisAnnulation;
    });
}

namespace {

// A row credited from the meal or childcare account: a parent it holds is a
// number of that table (the meal account wrote one), not a fee payment.
bool VenuDAutreModule(const TPaiementEleve &p)
{
    return p.MODULE_TYPE_TRANSFERT == kTransfertVersFrais;
}

} // namespace

// Adds what was taken out of a payment, through the rows that name it as parent. Rows credited
// from another module are skipped because their parent number belongs to another table and could
// equal this Id by chance.
Currency TPaiementsEleves::SumPositiveChildren(const TPaiementEleve &payment) const
{
    return Sum([&](const TPaiementEleve &p) {
        return p.PARENT_PAIEMENT_ID == payment.Id && p.MONTANT > Currency() && !VenuDAutreModule(p);
    });
}

Currency TPaiementsEleves::TotalRefundsOfRefundFees(const TAllFrais &fees) const
{
    return Sum([&](const TPaiementEleve &p) {
        if (!p.FLG_REMBOURSEMENT)
            return false;
        const TFrais *fee = fees.FindById(p.FRAIS_ID);
        return fee->FLG_REMBOURSEMENT && fee->REMBOURSEMENT_ID != 0;
    });
}

// Refunds are stored negative, hence the plus: a fee of 100 with a refund of -30 gives 70.
Currency TPaiementsEleves::AmountNetOfRefunds(const TFrais &fee, int pupil) const
{
    return fee.MONTANT + TotalRefunds(&fee, pupil);
}

// Reductions are stored as positive credits, hence the minus: a fee of 100 with a reduction of 20
// gives 80.
Currency TPaiementsEleves::AmountNetOfReductions(const TFrais &fee, int pupil) const
{
    return fee.MONTANT - TotalReductions(fee.Id, pupil);
}

Currency TPaiementsEleves::RemainingOfPayment(int paymentId) const
{
    const TPaiementEleve *payment = FindById(paymentId);
    if (!payment)
        throw EDistributor(QStringLiteral("Le paiement %1 n'existe pas.").arg(paymentId));
    // A payment of 100 with children of 30 and 20 leaves 50.
    return payment->MONTANT - SumPositiveChildren(*payment);
}

Currency TPaiementsEleves::Balance(const TFrais &fee, int pupil, const TAllFrais &fees) const
{
    return BalanceOfPaid(fee, TotalPaid(&fee, pupil), fees);
}

// Works out what is due for the collection's year, then compares it with paid. A negative result
// means the pupil still owes, a positive one that he paid too much. paid must be counted as
// TotalPaid does, with reductions in and cancellations out.
Currency TPaiementsEleves::BalanceOfPaid(const TFrais &fee, Currency paid, const TAllFrais &fees) const
{
    Currency due;
    // A composed fee is due for the sum of its children, not for its own MONTANT. For an adaptive
    // fee due stays 0, so the balance returned is simply what was paid.
    if (!fee.IsPluriannuel()) {
        if (fee.TYPE_FRAIS == kFraisCompose)
            due = fees.SumChildAmounts(&fee);
        else if (fee.TYPE_FRAIS != kFraisAdaptatif)
            due = fee.MONTANT;
        // An adaptive fee's due comes from its pupil items, not from here.
    } else {
        // Take instalments of 100, 100 and 100. In the first year, 50 paid gives -50 and 150 paid
        // gives 0, since due follows the payment. In the second year 200 is asked: 150 paid gives
        // -50 and 250 gives 0. In the third year all 300 is due. If the collection's year is none
        // of the three, due stays 0 unless the full amount was paid.
        const Currency a1 = fee.GetMontantEtaleAnnee1();
        const Currency a2 = fee.GetMontantEtaleAnnee2();
        const Currency a3 = fee.GetMontantEtaleAnnee3();
        // Each year asks for its instalments and those before; a pupil who
        // paid ahead within the total is never asked less than he paid.
        if (paid == fee.MONTANT)
            due = fee.MONTANT;
        else if (AnneeScolaire == fee.ANNEE_SCOLAIRE)
            due = paid <= a1 ? a1 : paid;
        else if (AnneeScolaire == fee.ANNEE_SCOLAIRE2)
            due = paid > a1 + a2 && paid <= fee.MONTANT ? paid : a1 + a2;
        else if (AnneeScolaire == fee.ANNEE_SCOLAIRE3)
            due = a1 + a2 + a3;
    }
    // A deposit paid back is due as a positive amount and paid through
    // negative refunds: fully given back shows 0.
    const Currency balance = fee.FLG_REMBOURSEMENT && fee.TYPE_COMPTABILISATION == kComptabilisationCaution
                                 ? -(due + paid)
                                 : paid - due;
    // For a deposit to give back of 100, refunds of -60 give -(100 - 60) = -40, the 40 still to
    // return, and refunds of -100 give 0. Rounding comes last, on the difference, so the parts are
    // not rounded separately.
    return RoundToCentHalfEven(balance);
}

// A deposit can be paid on its own or within its parent fee. Rows on the fee itself count whole
// unless they are refunds; from a payment on the parent, only what exceeds the ordinary child fees
// goes to the deposit.
Currency TPaiementsEleves::PaidTowardDeposit(const TFrais &fee, int pupil, const TAllFrais &fees) const
{
    const TFrais *parent = fee.FRAIS_PARENT_ID != 0 ? fees.FindById(fee.FRAIS_PARENT_ID) : nullptr;
    // The sum of the parent's ordinary children, the part of a parent payment that is not deposit.
    Currency normaux;
    if (parent)
        for (int i = 0; i < fees.Count(); ++i) {
            const TFrais *f = fees.GetItem(i);
            if (f->FRAIS_PARENT_ID == parent->Id && f->TYPE_COMPTABILISATION == kComptabilisationNormal)
                normaux += f->MONTANT;
        }
    Currency total;
    for (int i = 0; i < Count(); ++i) {
        const TPaiementEleve &p = *GetItem(i);
        if (p.ELEVE_ID != pupil)
            continue;
        if (p.FRAIS_ID == fee.Id && !p.FLG_REMBOURSEMENT)
            total += p.MONTANT;
        if (parent && p.FRAIS_ID == parent->Id) {
            // With ordinary children of 30 and 20, a payment of 80 on the parent brings 80 - 50 =
            // 30. A refund on the parent is added whole, with its negative sign and no deduction,
            // so -30 then brings the total back to 0.
            total += p.MONTANT;
            if (!p.FLG_REMBOURSEMENT)
                total -= normaux;
        }
    }
    return total;
}

// True only when there is at least one payment and one refund and they cancel out: 100 and -100
// qualify, 100 and -40 do not. Without the two flags, a pupil with no movement at all would also
// sum to zero and pass for refunded.
bool TPaiementsEleves::IsDepositRefunded(const TFrais *fee, int pupil) const
{
    if (!fee || fee->TYPE_COMPTABILISATION != kComptabilisationCaution)
        return false;
    Currency verse, rendu;
    bool aVerse = false, aRendu = false;
    for (int i = 0; i < Count(); ++i) {
        const TPaiementEleve &p = *GetItem(i);
        if (p.ELEVE_ID != pupil || p.FRAIS_ID != fee->Id)
            continue;
        if (p.FLG_REMBOURSEMENT) {
            rendu += p.MONTANT;
            aRendu = true;
        } else {
            verse += p.MONTANT;
            aVerse = true;
        }
    }
    return aVerse && aRendu && (verse + rendu).IsZero();
}

bool TPaiementsEleves::ExistsForBankLine(int feeId, int pupil, int extraitId) const
{
    for (int i = 0; i < Count(); ++i) {
        const TPaiementEleve *p = GetItem(i);
        if (p->FRAIS_ID == feeId && p->ELEVE_ID == pupil && p->EXTRAIT_ID == extraitId)
            return true;
    }
    return false;
}

// Any movement counts, including reductions, refunds and cancellations, so a true answer does not
// mean that money was received.
bool TPaiementsEleves::HasPaymentsForFee(const TFrais &fee) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FRAIS_ID == fee.Id)
            return true;
    return false;
}

bool TPaiementsEleves::HasPaymentsForPupilFee(const TFrais &fee, int pupil) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->FRAIS_ID == fee.Id && GetItem(i)->ELEVE_ID == pupil)
            return true;
    return false;
}

bool TPaiementsEleves::HasRefund(int feeId, int pupil) const
{
    for (int i = 0; i < Count(); ++i) {
        const TPaiementEleve *p = GetItem(i);
        if (p->FRAIS_ID == feeId && p->ELEVE_ID == pupil && p->FLG_REMBOURSEMENT)
            return true;
    }
    return false;
}

// Rows without a bank line hold 0, so the identifier passed to this and the other searches by
// EXTRAIT_ID should be that of a real line.
bool TPaiementsEleves::ExistsForExtrait(int extraitId) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId)
            return true;
    return false;
}

bool TPaiementsEleves::HasSeveralForExtrait(int extraitId) const
{
    int n = 0;
    // The walk stops at the second match, since the answer is then known.
    for (int i = 0; i < Count() && n < 2; ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId)
            ++n;
    return n > 1;
}

// The payment to leave out is recognised by its address, not its Id, so an unsaved row can be told
// apart too.
TPaiementEleve *TPaiementsEleves::FindOtherForExtrait(int extraitId, const TPaiementEleve *payment) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId && GetItem(i) != payment)
            return GetItem(i);
    return nullptr;
}

void TPaiementsEleves::ListForExtrait(TPaiementEleveLines &list, int extraitId) const
{
    list.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->EXTRAIT_ID == extraitId)
            list.append({QString(), GetItem(i)});
}

void TPaiementsEleves::ListPupilFeePayments(TPaiementEleveLines &list, int pupil, int feeId) const
{
    list.clear();
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->ELEVE_ID == pupil && GetItem(i)->FRAIS_ID == feeId)
            list.append({QString(), GetItem(i)});
}

void TPaiementsEleves::ListTransfersFromPayment(TPaiementEleveLines &list, int paymentId) const
{
    for (int i = 0; i < Count(); ++i) {
        TPaiementEleve *p = GetItem(i);
        if (p->TYPE_PAIEMENT == kPaiementFraisTransfert && p->PARENT_PAIEMENT_ID == paymentId &&
            !VenuDAutreModule(*p))
            list.append({QString::number(p->Id), p});
    }
}

// The comparison is strict, so among refunds of the same date and time the first in collection
// order is kept.
TPaiementEleve *TPaiementsEleves::LatestRefund(int feeId, int pupil) const
{
    TPaiementEleve *latest = nullptr;
    for (int i = 0; i < Count(); ++i) {
        TPaiementEleve *p = GetItem(i);
        if (p->FRAIS_ID == feeId && p->ELEVE_ID == pupil && p->FLG_REMBOURSEMENT &&
            (!latest || p->DATE_PAIEMENT > latest->DATE_PAIEMENT))
            latest = p;
    }
    return latest;
}

TPaiementEleve *TPaiementsEleves::FindCancellation(int feeId, int pupil) const
{
    for (int i = 0; i < Count(); ++i) {
        TPaiementEleve *p = GetItem(i);
        if (p->FRAIS_ID == feeId && p->ELEVE_ID == pupil && p->TYPE_PAIEMENT == kPaiementFraisAnnulation)
            return p;
    }
    return nullptr;
}

TPaiementEleve *TPaiementsEleves::FindYearCarryOver(int pupil) const
{
    for (int i = 0; i < Count(); ++i) {
        TPaiementEleve *p = GetItem(i);
        if (p->ELEVE_ID == pupil && p->TYPE_PAIEMENT == kPaiementFraisTransfertAnnee && p->FLG_REPORT_QUIO)
            return p;
    }
    return nullptr;
}

// Builds one query from the filter and adds up its rows. It uses its own TQuery, so the
// collection's cursor does not move. All the text is put together before the first parameter is
// bound.
Currency TPaiementsEleves::SumBetween(const TFiltreDate &filtre) const
{
    if (filtre.feeIds.isEmpty())
        return Currency();
    TQuery q(m_db);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MONTANT FROM FRAIS_PAIEMENT WHERE DATE_PAIEMENT >= :dDebut AND "
                               "DATE_PAIEMENT < :dApres"));
    QStringList frais;
    // One parameter per fee: three fees give :iFrais0, :iFrais1, :iFrais2, bound further down by
    // the same numbering.
    for (int i = 0; i < filtre.feeIds.size(); ++i)
        frais << QStringLiteral(":iFrais%1").arg(i);
    q.SQL().Add(QStringLiteral(" AND FRAIS_ID IN (") + frais.join(QStringLiteral(", ")) + QLatin1Char(')'));
    if (filtre.pupil != 0)
        q.SQL().Add(QStringLiteral(" AND ELEVE_ID = :iEleve"));
    // A NULL flag must count as not refunded; compared directly, NULL <> 1 is not true in SQL and
    // the row would be lost.
    q.SQL().Add(QStringLiteral(" AND COALESCE(FLG_REMBOURSEMENT, 0) <> 1 AND ANNEE_SCOLAIRE = :iAnnee"));
    if (filtre.kind < 0)
        q.SQL().Add(QLatin1String(kPaiementsElevesRecus));
    else {
        q.SQL().Add(QStringLiteral(" AND TYPE_PAIEMENT = :iType"));
        // A transfer between two fees brings no new money, so only those that cross modules are
        // summed for this kind, as in the condition for money received.
        if (filtre.kind == kPaiementFraisTransfert)
            q.SQL().Add(QStringLiteral(" AND MODULE_TYPE_TRANSFERT <> 0"));
        q.ParamByName(QStringLiteral("iType")).SetAsInteger(filtre.kind);
    }
    // Whole days: a payment during the last day is in the period.
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(filtre.from));
    // The upper bound is the start of the day after, and is excluded: for the 1st to the 31st, a
    // payment at 18:00 on the 31st is in and one at midnight on the next day is out.
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(filtre.to) + 1);
    for (int i = 0; i < filtre.feeIds.size(); ++i)
        q.ParamByName(QStringLiteral("iFrais%1").arg(i)).SetAsInteger(filtre.feeIds[i]);
    if (filtre.pupil != 0)
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(filtre.pupil);
    q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(AnneeScolaire);
    q.Open();
    // Summed here, in money: the servers' sums of NUMERIC may come back as
    // floating values.
    Currency total;
    TField &montant = q.Fields(0);
    for (; !q.Eof(); q.Next())
        total += PaiementsElevesMontant(montant);
    return total;
}

Currency TPaiementsEleves::PaidForFeeBetween(int feeId, TDateTime from, TDateTime to) const
{
    // The braces follow the field order of TFiltreDate: fees, pupil, kind, first and last day.
    // Pupil and kind are both integers, so swapping them would compile; 0 stands for every pupil
    // and -1 for money received, here and in the calls below.
    return SumBetween({{feeId}, 0, -1, from, to});
}

Currency TPaiementsEleves::PaidForFeeByKindBetween(int feeId, int kind, TDateTime from, TDateTime to) const
{
    return SumBetween({{feeId}, 0, kind, from, to});
}

Currency TPaiementsEleves::PaidForPupilFeeBetween(int feeId, int pupil, TDateTime from, TDateTime to) const
{
    return SumBetween({{feeId}, pupil, -1, from, to});
}

Currency TPaiementsEleves::PaidForPupilFeeByKindBetween(int feeId, int pupil, int kind, TDateTime from,
                                                        TDateTime to) const
{
    return SumBetween({{feeId}, pupil, kind, from, to});
}

Currency TPaiementsEleves::PaidForFeesBetween(const QList<int> &feeIds, TDateTime from, TDateTime to) const
{
    return SumBetween({feeIds, 0, -1, from, to});
}

Currency TPaiementsEleves::PaidForFeesByKindBetween(const QList<int> &feeIds, int kind, TDateTime from,
                                                    TDateTime to) const
{
    return SumBetween({feeIds, 0, kind, from, to});
}

void TPaiementsEleves::FeesPaidBetween(QStringList &list, TDateTime from, TDateTime to) const
{
    list.clear();
    TQuery q(m_db);
    q.SetRequestLive(false);
    // No condition on the school year, and rows without a pupil are left out, whether ELEVE_ID is
    // 0 or NULL.
    q.SQL().Add(
        QStringLiteral("SELECT FRAIS_ID FROM FRAIS_PAIEMENT WHERE DATE_PAIEMENT >= :dDebut AND "
                       "DATE_PAIEMENT < :dApres AND ELEVE_ID <> 0 AND COALESCE(FLG_REMBOURSEMENT, 0) <> 1") +
        QLatin1String(kPaiementsElevesRecus) + QStringLiteral(" ORDER BY FRAIS_PAIEMENT_ID"));
    q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(DateOnly(from));
    q.ParamByName(QStringLiteral("dApres")).SetAsDateTime(DateOnly(to) + 1);
    q.Open();
    // Duplicates are removed here rather than in the SQL, so the fees keep the order of their
    // first movement: rows for fees 7, 3, 7 give 7, 3.
    QSet<int> vus;
    for (; !q.Eof(); q.Next()) {
        const int id = q.Fields(0).AsInteger();
        if (!vus.contains(id)) {
            vus.insert(id);
            list << QString::number(id);
        }
    }
}

// Kinds 3 and 6 in the query are the reduction and the cancellation, so neither counts as money
// paid; refunds are left out as well.
Currency TPaiementsEleves::PaidForFeeOutsideRefundList(const TFrais &fee) const
{
    TQuery q(m_db);
    q.SetRequestLive(false);
    // A row without pupil in the list would make NOT IN select nothing.
    q.SQL().Add(
        QStringLiteral("SELECT MONTANT FROM FRAIS_PAIEMENT WHERE FRAIS_ID = :iFrais AND ELEVE_ID NOT IN "
                       "(SELECT ELEVE_ID FROM FRAIS_ELEVE WHERE FRAIS_ID = :iFrais AND FLG_A_REMBOURSER = 1 "
                       "AND ELEVE_ID IS NOT NULL) AND TYPE_PAIEMENT <> 3 AND TYPE_PAIEMENT <> 6 AND "
                       "COALESCE(FLG_REMBOURSEMENT, 0) <> 1"));
    // The name occurs in both the outer query and the subquery, and is bound once for the two.
    q.ParamByName(QStringLiteral("iFrais")).SetAsInteger(fee.Id);
    q.Open();
    Currency total;
    TField &montant = q.Fields(0);
    for (; !q.Eof(); q.Next())
        total += PaiementsElevesMontant(montant);
    return total;
}

// count is the number of pupils expected to pay, given by the caller. A fee of 50 for 20 pupils
// with 850 paid leaves 1000 - 850 = 150; the result is negative when more was paid than expected.
Currency TPaiementsEleves::OutstandingForFee(const TFrais &fee, int count) const
{
    return fee.MONTANT * count - PaidForFeeOutsideRefundList(fee);
}

/*
 * Computes the rows of a pupil's fee account: fee rows with their payments as children, a row for
 * payments that belong under no shown fee, blank rows and the totals. BuildAccountRows makes the
 * whole view; the Patch functions recompute just the affected rows in place, so the others keep
 * their position. Both go through the same row builders, which read the collections afresh, so a
 * change must be in the collections before a patch is asked for. Fee rows have to be settled
 * before the other-payments row, because that row takes what they leave. Returned row pointers
 * point into the view and hold only until its rows next change.
 */
#include "fees/ArbreCompte.h"

#include "core/base/Collation.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "model/student/Class_Eleve.h"

#include <QSet>
#include <algorithm>

namespace {

QString ArbreMontant(Currency c)
{
    return FormatMontantCourt(c);
}

Currency ArbreAbs(Currency c)
{
    return c < Currency() ? -c : c;
}

// An amount the school pays back, written with a leading "-" unless it is
// negative already.
QString ArbreMontantSortant(Currency c)
{
    return c > Currency() ? QStringLiteral("-") + ArbreMontant(c) : ArbreMontant(c);
}

QString ArbreLibelleType(int kind)
{
    return LibellesTypePaiement.value(kind);
}

// What the rows of one pupil are computed from: his own attributions and
// movements only, through the collections' per-pupil indexes.
struct TArbreCalcul
{
    // Both members are references, so a TArbreCalcul must not outlive the source it was built
    // from.
    const TAccountSource &Src;
    const QList<TPaiementEleve *> &Paiements;

    explicit TArbreCalcul(const TAccountSource &src)
        : Src(src), Paiements(src.C.Payments.RowsOfPupil(src.Pupil))
    {
    }

    int Annee() const { return Src.C.Payments.AnneeScolaire; }

    // Every movement of the fee but cancellations.
    Currency PaidOn(int feeId) const
    {
        // Refunds count with their own sign: 100 paid and -100 given back make 0. Cancellations
        // are left out because they lower the amount due, not the amount paid.
        Currency total;
        for (const TPaiementEleve *p : Paiements)
            if (p->FRAIS_ID == feeId && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
                total += p->MONTANT;
        return total;
    }

    Currency Cancellations(int feeId) const
    {
        // The result is zero or negative, so callers add it to the fee's amount rather than
        // subtract it.
        Currency total;
        for (const TPaiementEleve *p : Paiements)
            if (p->FRAIS_ID == feeId && p->FLG_REMBOURSEMENT && p->MONTANT < Currency() &&
                p->TYPE_PAIEMENT == kPaiementFraisAnnulation)
                total += p->MONTANT;
        return total;
    }

    // A deposit whose payments were all given back, to the cent.
    bool DepositRefunded(const TFrais &fee) const
    {
        if (fee.TYPE_COMPTABILISATION != kComptabilisationCaution)
            return false;
        Currency total;
        // Both directions must have occurred. Without these flags a deposit with no movement at
        // all would also total zero and pass for refunded.
        bool verse = false, rendu = false;
        for (const TPaiementEleve *p : Paiements) {
            if (p->FRAIS_ID != fee.Id)
                continue;
            (p->FLG_REMBOURSEMENT ? rendu : verse) = true;
            total += p->MONTANT;
        }
        return verse && rendu && total.IsZero();
    }

    // The pupil's attribution of the fee: the last row.
    const TFraisEleve2 *Attribution(int feeId) const
    {
        // Stays null when the pupil has no attribution, which ArbreStyle turns into the Items
        // style.
        const TFraisEleve2 *found = nullptr;
        for (const TFraisEleve2 *r : Src.C.Rows.RowsOfPupil(Src.Pupil))
            if (r->FRAIS_ID == feeId)
                found = r;
        return found;
    }
};

// Decides how a fee row gets its amounts: Attribue from the fee attributed to the pupil, Items
// from the pupil's item rows when there is no attribution, Remboursement for an attributed fee
// that is itself a refund.
enum class TStyleLigneFrais { Attribue, Items, Remboursement };

bool ArbreAvantParLibelle(const TAccountRow &a, const TAccountRow &b)
{
    return CompareTextLocale(a.Label, b.Label, Qt::CaseInsensitive) < 0;
}

// The label pass runs first and both sorts are stable, so rows with the same Tri stay in label
// order. Tri sorts downwards, which puts the latest payments on top.
void ArbreTrieEnfants(QList<TAccountRow> &rows, bool parLibelle, bool parTri)
{
    if (parLibelle)
        std::stable_sort(rows.begin(), rows.end(), ArbreAvantParLibelle);
    if (parTri)
        std::stable_sort(rows.begin(), rows.end(),
                         [](const TAccountRow &a, const TAccountRow &b) { return a.Tri > b.Tri; });
}

// A cancellation shows its amount in the Due column, any other movement in the Paid column. The
// row keeps a pointer to the payment, by which ArbreLigneDuPaiement finds it again.
TAccountRow ArbreLignePaiement(TPaiementEleve &p, const QString &label)
{
    TAccountRow row;
    row.Kind = TAccountRowKind::Payment;
    row.Label = label;
    row.Payment = &p;
    row.Remarque = p.REMARQUE;
    row.Tri = p.DATE_PAIEMENT.Value();
    if (p.TYPE_PAIEMENT == kPaiementFraisAnnulation)
        row.Due = ArbreMontant(p.MONTANT);
    else
        row.Paid = ArbreMontant(p.MONTANT);
    return row;
}

// The label of a refund row, empty for a refund of a kind that gets no row.
QString ArbreLibelleRemboursement(const TPaiementEleve &p)
{
    // Only cash, transfer and cancellation have a refund label. Callers take the empty string for
    // any other kind as the signal to skip the row.
    const QString date = FormatDateShort(p.DATE_PAIEMENT);
    switch (p.TYPE_PAIEMENT) {
    case kPaiementFraisLiquide:
        return QStringLiteral("Remboursement en liquide du ") + date;
    case kPaiementFraisVirement:
        return QStringLiteral("Remboursement par virement du ") + date;
    case kPaiementFraisAnnulation:
        return QStringLiteral("Annulation du frais le ") + date;
    default:
        return {};
    }
}

QString ArbreLibelleOrdinaire(const TPaiementEleve &p)
{
    return ArbreLibelleType(p.TYPE_PAIEMENT) + QStringLiteral(" du ") + FormatDateShort(p.DATE_PAIEMENT);
}

// The payment rows under a fee row, in collection order.
QList<TAccountRow> ArbreEnfantsFrais(const TArbreCalcul &calc, const TFrais &fee, TStyleLigneFrais style)
{
    QList<TAccountRow> rows;
    for (TPaiementEleve *p : calc.Paiements) {
        if (p->FRAIS_ID != fee.Id)
            continue;
        // Under a refund fee every movement gets a row with an ordinary label, whatever its own
        // refund flag. A positive amount is written with a leading minus; a negative one already
        // has it.
        if (style == TStyleLigneFrais::Remboursement) {
            TAccountRow row = ArbreLignePaiement(*p, ArbreLibelleOrdinaire(*p));
            row.Due.clear();
            row.Paid = ArbreMontantSortant(p->MONTANT);
            rows.append(row);
            continue;
        }
        if (!p->FLG_REMBOURSEMENT) {
            rows.append(ArbreLignePaiement(*p, ArbreLibelleOrdinaire(*p)));
            continue;
        }
        const QString label = ArbreLibelleRemboursement(*p);
        // The skipped refund still counts in PaidOn, so the visible children need not add up to
        // the fee row's Paid amount.
        if (label.isEmpty())
            continue;
        // A cancellation brings along a row with the fee's full amount, so the deduction can be
        // read against it. There is one such row per cancellation, and the caller's sort decides
        // where they finally stand.
        if (p->TYPE_PAIEMENT == kPaiementFraisAnnulation) {
            TAccountRow prix;
            prix.Kind = TAccountRowKind::BasePrice;
            prix.Label = QStringLiteral("Prix du frais de base");
            prix.Due = ArbreMontant(fee.MONTANT);
            rows.append(prix);
        }
        rows.append(ArbreLignePaiement(*p, label));
    }
    return rows;
}

// The missing attribution is tested first, so a refund fee without one is still shown in the Items
// style.
TStyleLigneFrais ArbreStyle(const TFrais &fee, const TFraisEleve2 *attribution)
{
    if (!attribution)
        return TStyleLigneFrais::Items;
    return fee.FLG_REMBOURSEMENT ? TStyleLigneFrais::Remboursement : TStyleLigneFrais::Attribue;
}

// A fee row with its payment rows, by the rules of the rebuild.
TAccountRow ArbreLigneFrais(const TArbreCalcul &calc, TFrais &fee, const TFraisEleve2 *attribution,
                            TStyleLigneFrais style, bool parTri)
{
    const TAllFrais &fees = calc.Src.C.Fees;
    TAccountRow row;
    row.Kind = TAccountRowKind::Fee;
    row.Fee = &fee;
    row.Label = fee.LIBELLE;
    // Net of refunds and without cancellations. The Attribue and Items styles show its absolute
    // value, while balances use the signed amount.
    const Currency paid = calc.PaidOn(fee.Id);
    switch (style) {
    case TStyleLigneFrais::Attribue:
        if (fee.IsPluriannuel())
            row.Label += QStringLiteral(" (Total : ") + ArbreMontant(fee.MONTANT) + QStringLiteral("€)");
        // Tested before the refund flag: a deposit given back in full shows 0 in all three
        // columns, whatever the attribution says.
        if (calc.DepositRefunded(fee)) {
            row.Due = row.Paid = row.Balance = QStringLiteral("0");
        } else if (attribution->FLG_REMBOURSER) {
            // A fee of 200 with a cancellation of -50 shows 150 due. The balance is written as 0
            // without being computed.
            row.Due = ArbreMontant(fee.MONTANT + calc.Cancellations(fee.Id));
            row.Paid = ArbreMontant(ArbreAbs(paid));
            row.Balance = QStringLiteral("0");
        } else {
            row.Due = DueOfFeeRow(fee, paid, calc.Annee(), fees);
            row.Paid = ArbreMontant(ArbreAbs(paid));
            row.Balance = ArbreMontant(calc.Src.C.Payments.BalanceOfPaid(fee, paid, fees));
        }
        // A fee already refunded is silver even if it is also marked as to be refunded; red
        // applies only while the first flag is unset.
        if (attribution->FLG_REMBOURSER)
            row.Colour = TAccountRowColour::Silver;
        else if (attribution->FLG_A_REMBOURSER)
            row.Colour = TAccountRowColour::Red;
        break;
    case TStyleLigneFrais::Items: {
        // The fee's own amount plays no part here. Items worth 50 with 30 paid give a balance of
        // -20, negative meaning that the pupil still owes.
        const Currency items = calc.Src.C.ItemRows.TotalAmount(fee.Id, calc.Src.Pupil, fee.TYPE_ADAPTATIF);
        row.Due = ArbreMontant(items);
        row.Paid = ArbreMontant(ArbreAbs(paid));
        row.Balance = ArbreMontant(paid - items);
        // The open or closed image is left off fees of the kAdaptatifImpayes type.
        if (fee.TYPE_ADAPTATIF != kAdaptatifImpayes)
            row.StateImage = fee.FLG_CLOTURE ? kImageFraisCloture : kImageFraisOuvert;
        break;
    }
    case TStyleLigneFrais::Remboursement:
        row.Colour = TAccountRowColour::Silver;
        // A composed fee shows the sum of its children with the sign it has; a simple one is
        // forced to read as outgoing money.
        row.Due =
            fee.IsCompose() ? ArbreMontant(fees.SumChildAmounts(fee)) : ArbreMontantSortant(fee.MONTANT);
        row.Paid = ArbreMontantSortant(paid);
        row.Balance = ArbreMontant(calc.Src.C.Payments.BalanceOfPaid(fee, paid, fees));
        break;
    }
    // Children are sorted by label in every style, then by Tri as well if the view is in that
    // mode.
    row.Children = ArbreEnfantsFrais(calc, fee, style);
    ArbreTrieEnfants(row.Children, true, parTri);
    return row;
}

QSet<int> ArbreFraisAvecLigne(const QList<TAccountRow> &rows)
{
    QSet<int> ids;
    for (const TAccountRow &r : rows)
        if (r.Kind == TAccountRowKind::Fee && r.Fee)
            ids.insert(r.Fee->Id);
    return ids;
}

// The other-payments row: the pupil's money on no fee or on a fee without a
// row. Its children stay in collection order (the rebuild adds it after the
// label sort).
TAccountRow ArbreLigneAutres(const TArbreCalcul &calc, const QSet<int> &fraisAvecLigne, const QString &label,
                             bool parTri)
{
    TAccountRow row;
    row.Kind = TAccountRowKind::OtherPayments;
    row.Label = label;
    // Sums only money on no fee at all. With 40 on no fee and 60 on a fee without a row, both
    // payments are listed below but the row shows 40.
    Currency sansFrais;
    for (TPaiementEleve *p : calc.Paiements) {
        if (p->FRAIS_ID == 0 && p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
            sansFrais += p->MONTANT;
        if (p->FRAIS_ID != 0 && fraisAvecLigne.contains(p->FRAIS_ID))
            continue;
        // Stays empty for a refund that is a cancellation or has no label of its own; such
        // movements get no row here.
        QString libelle;
        if (!p->FLG_REMBOURSEMENT)
            libelle = ArbreLibelleOrdinaire(*p);
        else if (p->TYPE_PAIEMENT != kPaiementFraisAnnulation)
            libelle = ArbreLibelleRemboursement(*p);
        if (libelle.isEmpty())
            continue;
        TAccountRow enfant = ArbreLignePaiement(*p, libelle);
        // ArbreLignePaiement puts a cancellation's amount under Due, so the columns are set again
        // to show every amount here under Paid.
        enfant.Due.clear();
        enfant.Paid = ArbreMontant(p->MONTANT);
        row.Children.append(enfant);
    }
    // Nothing is due on this row, so its balance equals what was paid.
    row.Paid = row.Balance = ArbreMontant(sansFrais);
    ArbreTrieEnfants(row.Children, false, parTri);
    return row;
}

void ArbreTotaux(TAccountView &view, const TAccountSource &src)
{
    // Totals come from the account as a whole, not from adding up the rows, so a movement that
    // gets no row does not distort them.
    const TCompteFrais compte = CompteFrais(src.C, src.Pupil);
    const Currency solde = RoundToCentHalfEven(compte.Solde);
    view.Totals.Due = FormatMontant00(compte.Du);
    view.Totals.Paid = FormatMontant00(compte.Paye);
    view.Totals.Balance = FormatMontant00(solde);
    // The sign is taken after rounding: a balance of -0.004 displays as zero and is not marked
    // negative.
    view.Totals.BalanceNegative = solde < Currency();
}

int ArbreIndexFrais(const TAccountView &view, int feeId)
{
    for (int i = 0; i < view.Rows.size(); ++i)
        if (view.Rows[i].Kind == TAccountRowKind::Fee && view.Rows[i].Fee && view.Rows[i].Fee->Id == feeId)
            return i;
    return -1;
}

int ArbreIndexGenre(const TAccountView &view, TAccountRowKind kind)
{
    for (int i = 0; i < view.Rows.size(); ++i)
        if (view.Rows[i].Kind == kind)
            return i;
    return -1;
}

// The first blank row, taken for a new top-level row; one more at the end
// when none is left.
int ArbrePrendLigneVide(TAccountView &view)
{
    // The caller must fill the row at the returned index, since until then it is still blank and
    // would be handed out again.
    const int i = ArbreIndexGenre(view, TAccountRowKind::Blank);
    if (i >= 0)
        return i;
    view.Rows.append(TAccountRow());
    return static_cast<int>(view.Rows.size()) - 1;
}

void ArbreRemplitFrais(TAccountView &view, const TArbreCalcul &calc, int index, TFrais &fee)
{
    const TFraisEleve2 *attribution = calc.Attribution(fee.Id);
    // The whole row is replaced, children included, so pointers to its former children are no
    // longer valid. Passing SortedByTri keeps a patched row in the order of the rest.
    view.Rows[index] =
        ArbreLigneFrais(calc, fee, attribution, ArbreStyle(fee, attribution), view.SortedByTri);
    // The fee is matched by address, so a rebuilt row renews its label in ShownFees and does not
    // add a second entry.
    for (auto &shown : view.ShownFees)
        if (shown.second == &fee) {
            shown.first = view.Rows[index].Label;
            return;
        }
    view.ShownFees.append({view.Rows[index].Label, &fee});
}

void ArbreRemplitAutres(TAccountView &view, const TArbreCalcul &calc)
{
    // Depends on the fee rows now in the view, so it must run after they have been filled;
    // otherwise a payment could appear both under its fee and here.
    TAccountRow row =
        ArbreLigneAutres(calc, ArbreFraisAvecLigne(view.Rows), view.OtherPaymentsLabel, view.SortedByTri);
    int i = ArbreIndexGenre(view, TAccountRowKind::OtherPayments);
    if (row.Children.isEmpty()) {
        // Removing the row shifts those after it up by one, so an index taken before this call may
        // no longer be right.
        if (i >= 0)
            view.Rows.removeAt(i);
        return;
    }
    // Appending can also move the rows in memory, so row pointers taken earlier must not be used
    // after this call.
    if (i < 0)
        i = ArbrePrendLigneVide(view);
    view.Rows[i] = row;
}

TAccountRow *ArbreLigneDuPaiement(TAccountView &view, const TPaiementEleve *payment)
{
    for (TAccountRow &top : view.Rows)
        for (TAccountRow &child : top.Children)
            if (child.Payment == payment)
                return &child;
    return nullptr;
}

} // namespace

// A null pupil becomes id 0, which BuildAccountRows and the Patch functions treat as no account to
// show.
TAccountSource TAccountSource::Of(TEcole &ecole, const TEleve *pupil)
{
    return {TCollectionsFrais::Of(ecole), pupil ? pupil->ELEVE_ID : 0};
}

QString TAccountRow::TriText() const
{
    // Zero stands for no sort key and gives an empty text, so rows without a date show nothing.
    return Tri == 0 ? QString() : QString::number(Tri, 'g', 15);
}

QString OtherPaymentsLabel(bool provision)
{
    return provision ? QStringLiteral("Paiements") : QStringLiteral("Autres paiements");
}

QString DueOfFeeRow(const TFrais &fee, Currency paid, int year, const TAllFrais &fees)
{
    // A fee for a single year is due in full at once, whatever has been paid; a composed one takes
    // its amount from its children.
    if (!fee.IsPluriannuel())
        return ArbreMontant(fee.IsCompose() ? fees.SumChildAmounts(fee) : fee.MONTANT);
    const Currency m = fee.MONTANT;
    const Currency p = RoundToCentHalfEven(paid);
    // For 300 spread as 100, 100 and 100: in the first year 50 paid shows 100 due and 150 paid
    // shows 150. In the second year 150 paid shows 200 and 250 paid shows 250. The third year
    // shows 300.
    if (fee.IsEtale()) {
        const Currency a1 = fee.GetMontantEtaleAnnee1();
        const Currency a2 = fee.GetMontantEtaleAnnee2();
        const Currency a3 = fee.GetMontantEtaleAnnee3();
        // Comes before the year tests, so a fee paid in full shows its whole amount even in a year
        // outside its three.
        if (p >= m)
            return ArbreMontant(m);
        if (year == fee.ANNEE_SCOLAIRE)
            return ArbreMontant(p <= a1 ? a1 : p);
        if (year == fee.ANNEE_SCOLAIRE2)
            return ArbreMontant(p > a1 + a2 ? p : a1 + a2);
        if (year == fee.ANNEE_SCOLAIRE3)
            return ArbreMontant(a1 + a2 + a3);
        return {};
    }
    // A fee over several years but not spread is due only in its last year. With 300 in all and
    // 120 paid, earlier years show 120 and the last one 300; later years show nothing.
    const int last = fee.LastSchoolYear();
    if (year < last)
        return ArbreMontant(std::min(p, m));
    if (year == last)
        return ArbreMontant(m);
    return {};
}

TAccountView BuildAccountRows(const TAccountSource &src, const QString &otherPaymentsLabel)
{
    TAccountView view;
    view.OtherPaymentsLabel = otherPaymentsLabel;
    // Without a pupil only the blank rows at the end are made, and the totals keep their initial
    // state.
    if (src.Pupil != 0) {
        const TArbreCalcul calc(src);
        QSet<int> avecLigne;
        // The label and the fee are read before the row is moved into the view. ShownFees
        // therefore keeps the order in which fees were added, while the rows are sorted later.
        auto ajoute = [&](TAccountRow row) {
            view.ShownFees.append({row.Label, row.Fee});
            avecLigne.insert(row.Fee->Id);
            view.Rows.append(std::move(row));
        };
        const QList<TFraisEleve2 *> &attributions = src.C.Rows.RowsOfPupil(src.Pupil);
        for (const TFraisEleve2 *a : attributions) {
            TFrais *fee = src.C.Fees.GetFraisById(a->FRAIS_ID);
            if (fee && !fee->FLG_REMBOURSEMENT)
                ajoute(ArbreLigneFrais(calc, *fee, a, TStyleLigneFrais::Attribue, false));
        }
        // An item seen twice is looked up once, and avecLigne stops several items of one parent
        // fee, or a fee already shown by attribution, from making a second row.
        QSet<int> itemsVus;
        for (const TFraisItemEleve *r : src.C.ItemRows.RowsOfPupil(src.Pupil)) {
            if (itemsVus.contains(r->FRAIS_ITEM_ID))
                continue;
            itemsVus.insert(r->FRAIS_ITEM_ID);
            const TFraisItem *item = src.C.Items.FindById(r->FRAIS_ITEM_ID);
            TFrais *fee = item ? src.C.Fees.GetFraisById(item->FRAIS_PARENT_ID) : nullptr;
            if (fee && !avecLigne.contains(fee->Id))
                ajoute(ArbreLigneFrais(calc, *fee, nullptr, TStyleLigneFrais::Items, false));
        }
        for (const TFraisEleve2 *a : attributions) {
            TFrais *fee = src.C.Fees.GetFraisById(a->FRAIS_ID);
            if (fee && fee->FLG_REMBOURSEMENT)
                ajoute(ArbreLigneFrais(calc, *fee, a, TStyleLigneFrais::Remboursement, false));
        }
        ArbreTotaux(view, src);
        // Sorted before the other-payments row and the blank ones are added, so those stay below
        // the fees whatever their label.
        std::stable_sort(view.Rows.begin(), view.Rows.end(), ArbreAvantParLibelle);
        TAccountRow autres = ArbreLigneAutres(calc, avecLigne, otherPaymentsLabel, false);
        if (!autres.Children.isEmpty())
            view.Rows.append(std::move(autres));
    }
    for (int i = 0; i < kAccountBlankRows; ++i)
        view.Rows.append(TAccountRow());
    return view;
}

void SortAccountByTri(TAccountView &view)
{
    // Only the children move; top-level rows keep their order. The flag set afterwards makes later
    // patches sort the rows they rebuild in the same way.
    for (TAccountRow &row : view.Rows)
        ArbreTrieEnfants(row.Children, false, true);
    view.SortedByTri = true;
}

TAccountRow *PatchNewPayment(TAccountView &view, const TAccountSource &src, TPaiementEleve *last)
{
    if (src.Pupil == 0 || !last)
        return nullptr;
    const TArbreCalcul calc(src);
    // A payment on a fee without a row is treated like one on no fee and goes to the
    // other-payments row.
    const int i = last->FRAIS_ID != 0 ? ArbreIndexFrais(view, last->FRAIS_ID) : -1;
    if (i >= 0)
        ArbreRemplitFrais(view, calc, i, *view.Rows[i].Fee);
    else
        ArbreRemplitAutres(view, calc);
    ArbreTotaux(view, src);
    // Null when the payment got no row, as for a refund of a kind without a label.
    return ArbreLigneDuPaiement(view, last);
}

TAccountRow *PatchChangedPayment(TAccountView &view, const TAccountSource &src, TPaiementEleve *last)
{
    if (src.Pupil == 0 || !last)
        return nullptr;
    const TArbreCalcul calc(src);
    // The fee row it was shown under, if any, loses it.
    TFrais *avant = nullptr;
    for (const TAccountRow &top : view.Rows)
        for (const TAccountRow &child : top.Children)
            if (child.Payment == last && top.Kind == TAccountRowKind::Fee)
                avant = top.Fee;
    // The collections already hold the payment's new fee, so rebuilding its former row is enough
    // to drop it from there.
    if (avant) {
        const int i = ArbreIndexFrais(view, avant->Id);
        ArbreRemplitFrais(view, calc, i, *avant);
    }
    const int j = last->FRAIS_ID != 0 ? ArbreIndexFrais(view, last->FRAIS_ID) : -1;
    // Skipped when the payment stayed on the same fee, whose row has just been rebuilt.
    if (j >= 0 && view.Rows[j].Fee != avant)
        ArbreRemplitFrais(view, calc, j, *view.Rows[j].Fee);
    // Always rebuilt, since the payment may have left this row or come to it: one moved from a fee
    // to no fee has to turn up here.
    ArbreRemplitAutres(view, calc);
    ArbreTotaux(view, src);
    return ArbreLigneDuPaiement(view, last);
}

TAccountRow *PatchNewFee(TAccountView &view, const TAccountSource &src, TFrais *fee)
{
    if (src.Pupil == 0 || !fee)
        return nullptr;
    const TArbreCalcul calc(src);
    // A fee that already has a row is rebuilt where it stands; otherwise it takes a blank row,
    // without a new label sort of the top level.
    int i = ArbreIndexFrais(view, fee->Id);
    if (i < 0)
        i = ArbrePrendLigneVide(view);
    ArbreRemplitFrais(view, calc, i, *fee);
    // Its payments shown under the other-payments row move under it.
    const TFrais *montre = view.Rows[i].Fee;
    ArbreRemplitAutres(view, calc);
    ArbreTotaux(view, src);
    // Searched again because the other-payments row may have vanished above this one, shifting its
    // index.
    const int k = ArbreIndexFrais(view, montre->Id);
    return k >= 0 ? &view.Rows[k] : nullptr;
}

TAccountRow *PatchChangedFee(TAccountView &view, const TAccountSource &src, TFrais *fee)
{
    // The same steps serve, as the row is looked up by the fee's id; a changed fee that has no row
    // yet gets one.
    return PatchNewFee(view, src, fee);
}

bool NodeHasPayment(const TAccountRow *row)
{
    if (!row)
        return false;
    // A payment row counts even when it is a refund, whereas a fee row needs at least one child
    // payment that is not one.
    if (row->Kind == TAccountRowKind::Payment)
        return row->Payment != nullptr;
    if (row->Kind != TAccountRowKind::Fee)
        return false;
    // Base price children carry no payment, so the pointer is tested before its flag is read.
    return std::any_of(row->Children.cbegin(), row->Children.cend(),
                       [](const TAccountRow &c) { return c.Payment && !c.Payment->FLG_REMBOURSEMENT; });
}

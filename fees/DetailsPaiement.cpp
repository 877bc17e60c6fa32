/*
 * Fills the detail panels of the fee account and carries out its two deletions. The panel
 * functions read the school's collections and return plain values, left at their defaults when
 * there is nothing to show. The deletions change shared in-memory collections before the database
 * has accepted anything, so each removal is first noted as a TRetraitDetail. If the save fails,
 * those notes put the items back where they were; if it succeeds, they tell which removed objects
 * still have to be freed.
 */
#include "fees/DetailsPaiement.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/TransactionArgent.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/CompteIndividuel.h"
#include "fees/RelectureCompteFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QString DetailEuros(Currency c)
{
    return FormatMontantCourt(c) + QStringLiteral(" €");
}

// "dddd d mmmm yyyy", empty for no date.
QString DetailJour(TDateTime date)
{
    return date.IsZero() ? QString() : FormatDateFull(date);
}

// An item taken out of its list by a deletion, to put back when the save
// fails.
struct TRetraitDetail
{
    // Both pointers are borrowed. The item stays alive while it waits in the list's Deleted, which
    // is what makes putting it back possible.
    TDistributor *list;
    TBaseObject *item;
    qsizetype at;
    TObjectState state;
    bool neverSaved; // read when removed: a stored row is freed by the commit
};

void DetailRemetEnPlace(const std::vector<TRetraitDetail> &retraits)
{
    // Undone in reverse, so that each index is valid again when used: after b then c were both
    // taken at index 1 of a, b, c, c goes back at 1 and then b at 1.
    for (auto it = retraits.rbegin(); it != retraits.rend(); ++it) {
        // Left in Deleted, the row would be deleted by a later save of the same collection
        // although it is shown again.
        it->list->Deleted.removeOne(it->item);
        // An item that is already back is not inserted twice, and the index is capped in case the
        // list has become shorter.
        if (!it->list->Items.contains(it->item))
            it->list->Items.insert(std::min(it->at, it->list->Items.size()), it->item);
        it->item->State = it->state;
    }
}

// Rows never saved are not kept in the pending deletions: freed here once
// the deletion landed.
void DetailLibereNouveaux(const std::vector<TRetraitDetail> &retraits)
{
    // neverSaved is tested first and comes from the note, not from the item: a stored row may
    // already be freed, and its pointer must not be followed. The two contains calls compare
    // pointers only.
    for (const TRetraitDetail &r : retraits)
        if (r.neverSaved && !r.list->Items.contains(r.item) && !r.list->Deleted.contains(r.item))
            delete r.item;
}

// A save that told the user why it wrote nothing.
struct TSauvegardeRefusee
{
};

} // namespace

TTransferDetail TransferDetailOf(TEcole &ecole, const TExtraits &lines, const TPaiementEleve *payment)
{
    TTransferDetail d;
    // There are three outcomes: Clear when no bank line is involved, neither Clear nor Found when
    // the line is not in the given collection, and Found with the fields filled.
    if (!payment || payment->EXTRAIT_ID == 0)
        return d;
    d.Clear = false;
    const TExtrait *line = lines.FindById(payment->EXTRAIT_ID);
    if (!line)
        return d;
    d.Found = true;
    const TPaiementsEleves &payments = *ecole.GetPaiementsEleves();
    d.Ordre = line->DONNEUR_ORDRE;
    d.Compte = line->NUM_CPT_DONNEUR;
    d.Communication = line->COMMUNICATION;
    d.Date = FormatDateShort(line->DATE_VIREMENT);
    d.Montant = DetailEuros(line->MONTANT);
    d.MontantTransfert = DetailEuros(payments.SumPositiveChildren(*payment));
    d.Reference = line->TRANSACTION_REF;
    // The four audit texts go together: without an author on the bank line, the payment's own
    // author is not given either.
    if (!line->AJOUTER_PAR.isEmpty()) {
        d.HasAuthor = true;
        d.ExtraitAjoutPar = line->AJOUTER_PAR;
        d.ExtraitAjoutLe = DetailJour(line->DATE_AJOUT);
        d.AttribuePar = payment->AJOUTER_PAR;
        d.AttribueLe = DetailJour(payment->DATE_AJOUT);
    }
    TPaiementEleveLines memeLigne;
    payments.ListForExtrait(memeLigne, payment->EXTRAIT_ID);
    // The count includes payments on no fee, while the list below skips them. A line split between
    // one fee and an unallocated payment therefore shows the distribution with a single pair.
    d.ShowDistribution = memeLigne.size() >= 2;
    if (d.ShowDistribution) {
        const TAllFrais &fees = *ecole.GetAllFrais();
        for (const auto &[texte, p] : memeLigne) {
            const TFrais *fee = p->FRAIS_ID != 0 ? fees.GetFraisById(p->FRAIS_ID) : nullptr;
            if (!fee)
                continue;
            d.Distribution.append({fee->LIBELLE.isEmpty() ? QStringLiteral("Autre paiements") : fee->LIBELLE,
                                   DetailEuros(p->MONTANT)});
        }
    }
    return d;
}

TPaymentAuthor PaymentAuthorOf(const TPaiementEleve *payment)
{
    TPaymentAuthor a;
    // A payment booked from a bank line has its author shown by TransferDetailOf instead.
    if (!payment || payment->EXTRAIT_ID != 0)
        return a;
    a.Par = payment->AJOUTER_PAR;
    a.Le = DetailJour(payment->DATE_AJOUT);
    a.Show = !a.Par.isEmpty();
    return a;
}

TFeeDetail FeeDetailOf(TEcole &ecole, int pupil, const TFrais *fee)
{
    TFeeDetail d;
    if (!fee)
        return d;
    // Show depends on the fee's creation date alone; the attribution and the spread years are
    // filled in even when it is false.
    d.Show = !fee->DATE_AJOUT.IsZero();
    if (d.Show) {
        d.CreePar = fee->AJOUTER_PAR;
        d.CreeLe = FormatDateTimeLong(fee->DATE_AJOUT);
    }
    // A pupil of 0 means that no pupil is selected, so no attribution is looked up.
    if (const TFraisEleve2 *a = pupil != 0 ? AttributionCompte(ecole, fee->Id, pupil) : nullptr) {
        d.HasAttribution = true;
        d.EleveAjoutePar = a->AJOUTER_PAR;
        d.EleveAjouteLe = FormatDateTimeLong(a->DATE_AJOUT);
    }
    if (fee->IsPluriannuel())
        d.Spread = LignesEtalement(*fee);
    return d;
}

void DeleteItemLine(TEcole &ecole, TFraisItemEleve *row)
{
    TFraisItemsEleves &lines = *ecole.GetFraisItemsEleves();
    // The position has to be read before Delete takes the row out. A row that this collection does
    // not hold is ignored.
    const qsizetype at = lines.Items.indexOf(row);
    if (!row || at < 0)
        return;
    const std::vector<TRetraitDetail> retraits{{&lines, row, at, row->State}};
    lines.Delete(row);
    try {
        SaveDansTransaction(lines);
    } catch (...) {
        // The list is restored before the error goes on, so a caller that redraws in its handler
        // finds the line again.
        DetailRemetEnPlace(retraits);
        throw;
    }
    DetailLibereNouveaux(retraits);
}

bool DeleteRefund(TEcole &ecole, TEleve *pupil, TFrais *selectedFee, TPaiementEleve *selectedPayment,
                  bool provision)
{
    if (!PeutEcrire(kDroitPaiementsFrais)) {
        ShowWarning(kRefusDroit);
        return false;
    }
    TAllFrais &fees = *ecole.GetAllFrais();
    TFraisEleves2 &rows = *ecole.GetFraisEleves();
    TPaiementsEleves &payments = *ecole.GetPaiementsEleves();

    // A selected payment decides the fee, even over selectedFee. A payment on no fee leaves f
    // null, and the steps on the fee and its attribution are then skipped.
    TFrais *f = selectedFee;
    if (selectedPayment)
        f = selectedPayment->FRAIS_ID != 0 ? fees.GetFraisById(selectedPayment->FRAIS_ID) : nullptr;
    TPaiementEleve *r = selectedPayment;
    // The refund that the account holds for this fee and pupil replaces the selected payment, so
    // selecting an ordinary payment of a refunded fee still targets the refund.
    if (f && pupil)
        if (TPaiementEleve *refund = RemboursementCompte(ecole, f->Id, pupil->ELEVE_ID))
            r = refund;

    if (!pupil) {
        ShowWarning(QStringLiteral("Veuillez sélectioner un élève."));
        return false;
    }
    const bool feeIsRefund = f && f->FLG_REMBOURSEMENT;
    // Either the movement or the fee must be marked as a refund. A refund fee passes without any
    // movement, so r may be null from here on.
    if (!(r && r->FLG_REMBOURSEMENT) && !feeIsRefund) {
        ShowWarning(QStringLiteral("Veuillez sélectioner un remboursement."));
        return false;
    }
    if (!ConfirmDeletion())
        return false;

    std::vector<TRetraitDetail> retraits;
    // Does nothing for a null item or one not in the list; otherwise position, state and the Id of
    // -1 that marks an unsaved row are noted before erase changes them.
    auto retire = [&](TDistributor &list, TBaseObject *item, const std::function<void()> &erase) {
        const qsizetype at = item ? list.Items.indexOf(item) : -1;
        if (at < 0)
            return;
        retraits.push_back({&list, item, at, item->State, item->Id == -1});
        erase();
    };
    auto retirePaiement = [&](TPaiementEleve *p) { retire(payments, p, [&] { payments.Delete(p); }); };
    TFraisEleve2 *attribution = f ? AttributionCompte(ecole, f->Id, pupil->ELEVE_ID) : nullptr;
    // Copied before the try block, because the handler needs the values from before any change.
    const bool avantRembourser = attribution && attribution->FLG_REMBOURSER;
    const TObjectState etatAttribution = attribution ? attribution->State : osNoChange;
    // Set when all three collections must be saved. It also counts as a change by itself: clearing
    // FLG_REMBOURSER takes nothing out of a list, so retraits can be empty then.
    bool toutesLesListes = false;
    try {
        TTransactionArgent tx;
        tx.Track(rows);
        tx.Track(payments);
        tx.Track(fees);
        // The refund and the attribution as the account showed them: another
        // workstation may have deleted the refund or changed the fee since.
        if (r)
            ExigePaiementInchange(*r);
        if (attribution && !provision)
            ExigeAttributionInchangee(*attribution);
        // For a provision only the movement goes; the fee and its attribution are left alone.
        if (provision) {
            retirePaiement(r);
        } else if (feeIsRefund) {
            // The attribution and the payment name the fee, so they are taken out before it, and
            // the saves below run in the same order.
            retire(rows, attribution, [&] { rows.Delete(attribution); });
            retirePaiement(r);
            retire(fees, f, [&] { fees.Delete(f); });
            toutesLesListes = true;
        } else if (attribution) {
            retirePaiement(r);
            // The fee itself stays: the attribution merely stops being marked as refunded, and
            // goes through Add so that rows.Save writes it.
            attribution->FLG_REMBOURSER = false;
            rows.Add(attribution);
            toutesLesListes = true;
        } else {
            // A refund of a fee the pupil has no row of (an adaptive fee, a
            // fee of another year) or of no fee: only the refund goes.
            retirePaiement(r);
        }
        if (retraits.empty() && !toutesLesListes)
            return false;
        // The first refused save stops the chain, and the later collections are not written.
        const bool ok = toutesLesListes ? rows.Save() && payments.Save() && fees.Save() : payments.Save();
        // Thrown instead of returned so that a refusal takes the same restoring path as a database
        // error.
        if (!ok)
            throw TSauvegardeRefusee{};
        tx.Commit();
    } catch (...) {
        DetailRemetEnPlace(retraits);
        // Needed apart from the removals, since an attribution that was only modified has no entry
        // in retraits.
        if (attribution) {
            attribution->FLG_REMBOURSER = avantRembourser;
            attribution->State = etatAttribution;
        }
        // Rethrown to tell the two failures apart: a refusal already explained to the user becomes
        // false, while any other exception continues to the caller.
        try {
            throw;
        } catch (const TSauvegardeRefusee &) {
            return false;
        }
    }
    DetailLibereNouveaux(retraits);
    return true;
}

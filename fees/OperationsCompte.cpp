/*
 * Carries out what a pupil's account screen can do with money and fees: prepare the payment
 * window, then create, change or delete payments, refunds, cancellations and fee assignments. Each
 * write checks the user's right, then runs inside EnTransaction, which keeps the lists, saves
 * through one transaction and gives the lists back on failure. Under the money lock, existing rows
 * are compared with their stored state before they are altered. A refund is negative and may bring
 * a cancellation row or a refund fee with it. PreparePaiement serves both the window and the check
 * of a refund's amount at saving time.
 */
#include "fees/OperationsCompte.h"

#include "core/Droits.h"
#include "core/SaveTransaction.h"
#include "core/TransactionArgent.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "fees/Class_Extraits.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/RemboursementsCautions.h"
#include "fees/RetourListes.h"
#include "fees/SaisiePaiement.h"
#include "model/school/QUIOCLASSE.h"

#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

const QString kCompteChoisirPaiement = QStringLiteral("Veuillez sélectionnez un paiement.");
const QString kCompteReportDistribue =
    QStringLiteral("Impossible de modifier un report qui vient d'une distribution");
const QString kCompteRemboursementSansFrais =
    QStringLiteral("Le remboursement ne peut être effectué que sur un paiement lié à un frais.");
const QString kCompteRemboursementSansAttribution =
    QStringLiteral("Ce frais n'est pas attribué à l'élève : il ne peut pas être remboursé avec annulation "
                   "ni avec retenue.");
const QString kCompteFraisAdaptatifModif =
    QStringLiteral("Impossible de modifier un frais adaptatif dans cet écran");
const QString kCompteFraisAdaptatifSuppr =
    QStringLiteral("Impossible de supprimer un frais adaptatif dans cet écran");
const QString kCompteTransfertSolde = QStringLiteral("Ce paiement fait partie du transfert de solde");
const QString kCompteFaitPartieRemboursement = QStringLiteral("Ce paiement fait partie d'un remboursement");
const QString kCompteChoisirAnnulation = QStringLiteral("Veuillez sélectioner une annulation.");
const QString kCompteFraisRestaure = QStringLiteral("Le frais n'est plus à rembourser.");

namespace {

// How a write's transaction begins: money moves under the school's money
// lock, the fee definitions and their charges without it.
enum class TVerrouCompte { Argent, Frais };

// Runs `ecrit` in one transaction over the fee lists (and the other
// modules' lists it names); on any failure the memory is given back before
// the error goes on. False when a save refused with its own message.
bool EnTransaction(TEcole &ecole, const std::function<void(TRetourListes &, TSaveTransaction &)> &ecrit,
                   bool autresModules = false, TVerrouCompte verrou = TVerrouCompte::Argent)
{
    // The lists are kept before the transaction opens and before `ecrit` touches a row, so both
    // failure paths below can give back the state the caller had.
    TRetourListes retour;
    retour.Garde<TAllFrais, TFrais>(*ecole.GetAllFrais());
    retour.Garde<TFraisEleves2, TFraisEleve2>(*ecole.GetFraisEleves());
    retour.Garde<TPaiementsEleves, TPaiementEleve>(*ecole.GetPaiementsEleves());
    QList<TDistributor *> autres;
    // Meals and childcare join only when asked for and when their module is active. Their lists
    // are kept and tracked with the fee lists, so a deletion that reaches into them succeeds or
    // fails with the rest.
    if (autresModules)
        for (TModulePaiement m : {TModulePaiement::Repas, TModulePaiement::Garderie})
            if (IPaiementsModule *module = PaiementsModule(m); module && module->Actif())
                if (TDistributor *l = module->Paiements(ecole)) {
                    retour.GardeMembres(*l);
                    autres << l;
                }
    try {
        // Exactly one of the two is built, according to `verrou`. Both are local to the try block,
        // so the transaction object is already destroyed when a catch gives the lists back.
        std::optional<TTransactionArgent> argent;
        std::optional<TSaveTransaction> frais;
        if (verrou == TVerrouCompte::Argent)
            argent.emplace();
        else
            frais.emplace();
        TSaveTransaction &tx = argent ? static_cast<TSaveTransaction &>(*argent) : *frais;
        tx.Track(*ecole.GetAllFrais());
        tx.Track(*ecole.GetFraisEleves());
        tx.Track(*ecole.GetPaiementsEleves());
        for (TDistributor *l : autres)
            tx.Track(*l);
        ecrit(retour, tx);
        tx.Commit();
    } catch (const TEnregistrementRefuse &) {
        // A refused save ends here as false, with no error for the caller to handle; any other
        // failure takes the path below and is raised again after the same restoration.
        retour.Remet();
        return false;
    } catch (...) {
        retour.Remet();
        throw;
    }
    retour.Valide({});
    return true;
}

TDateTime Aujourdhui()
{
    return TDateTime::EncodeDate(Clock::Today().Year(), Clock::Today().Month(), Clock::Today().Day());
}

// Builds the row that cancels a fee for a pupil, taking its school years from the fee. The caller
// chooses the amount, negative to cancel a charge, and must add the row to the payments and save
// it; no user or entry time is set here.
TPaiementEleve *NouvelleAnnulation(TRetourListes &r, int eleveId, const TFrais &frais, Currency montant,
                                   TDateTime date)
{
    auto *a = r.Cree<TPaiementEleve>();
    a->ELEVE_ID = eleveId;
    a->FRAIS_ID = frais.Id;
    a->MONTANT = montant;
    a->TYPE_PAIEMENT = kPaiementFraisAnnulation;
    a->FLG_REMBOURSEMENT = true;
    a->DATE_PAIEMENT = date;
    a->ANNEE_SCOLAIRE2 = frais.ANNEE_SCOLAIRE2;
    a->ANNEE_SCOLAIRE3 = frais.ANNEE_SCOLAIRE3;
    return a;
}

// The time comes from the transaction's ServerTime, not from the workstation's clock.
// ModifiePaiementCompte stamps an ordinary payment again, so user and time then tell of the last
// change and no longer of the first entry.
void Estampille(TEcole &ecole, TSaveTransaction &tx, TPaiementEleve &p)
{
    p.AJOUTER_PAR = ecole.CodeUtilisateur;
    p.DATE_AJOUT = tx.ServerTime([&ecole] { return ecole.GetDateServeur(); });
}

// A typed amount with the sign of the row it replaces: a positive amount on
// a negative row turns negative, a negative one stays as typed.
Currency AvecSigne(Currency saisi, Currency ancien)
{
    // With -80 stored, 50 typed gives -50 and -50 typed stays -50; with 80 stored, 50 stays 50. An
    // old amount of zero leaves the typed sign alone.
    return ancien < Currency() && saisi > Currency() ? -saisi : saisi;
}

// Lets a refund be typed as 30 or as -30: the limits are compared with 30 and the row is stored as
// -30.
Currency Absolu(Currency c)
{
    return c < Currency() ? -c : c;
}

QString Guillemets(const QString &texte)
{
    return QStringLiteral("\"") + texte + QStringLiteral("\"");
}

// The dialog's checks of a refund's amount, made again on the account as it
// is stored now (the caller has read it again under the money lock): what
// the window showed never limits the refund by itself. Besides, a refund
// of nothing is none, and no more is paid back than was paid (towards the
// deposit, for a deposit refund).
QString RefusMontantRemboursementCompte(TEcole &ecole, const TContextePaiement &c, const TSaisiePaiement &s)
{
    // The limits come from the same preparation as the window, run again on the lists as they are
    // now, so window and saving cannot follow different rules.
    const TPreparationPaiement d = PreparePaiement(ecole, c, true, kModeDialogueRemboursement, false, false);
    if (!d.Refus.isEmpty())
        return d.Refus;
    const Currency m = Absolu(s.Montant);
    if (m.IsZero())
        return kMontantInvalide;
    // The limit is the balance without its sign: a balance of -30 allows an overpayment refund of
    // up to 30.
    if (s.Option == TOptionRemboursement::TropPercu && m > d.LimiteTropPercu)
        return kMontantSuperieurTropPercu;
    // MontantPaye is filled by PreparePaiement with the price of the fee, not with the sum of the
    // payments. This test therefore caps one refund at the price, and is skipped when that amount
    // is zero.
    if (!d.MontantPaye.IsZero() && m > d.MontantPaye)
        return kMontantSuperieurPaye;
    const TFrais *f = FraisDeLaSelection(c);
    const TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    // A deposit refund is measured against what was paid towards the deposit, the other options
    // against all that was paid on the fee. For a fee of 100 with 60 paid, a refund of 80 passes
    // the cap on the price but stops at this one.
    const Currency paye = s.Option == TOptionRemboursement::Caution && f
                              ? paiements.PaidTowardDeposit(*f, c.EleveId, *ecole.GetAllFrais())
                              : paiements.TotalPaid(f, c.EleveId);
    if (m > paye)
        return kMontantSuperieurPaye;
    return {};
}

} // namespace

// The selected fee wins over its parent. The answer is null when the context has neither, and
// callers must handle that as a payment tied to no fee.
TFrais *FraisDeLaSelection(const TContextePaiement &c)
{
    return c.Frais ? c.Frais : c.FraisParent;
}

// Works out what the payment window opens with and writes nothing. A refusal returns at once with
// the later fields not filled in, so test Refus before reading them. The order matters: mode and
// reduction set the options first, then the fee choices are listed, and the values of the existing
// payment or of a new one come last, overriding what was set before.
TPreparationPaiement PreparePaiement(TEcole &ecole, const TContextePaiement &c, bool ajout, int mode,
                                     bool reattribuer, bool reduction)
{
    TPreparationPaiement d;
    d.Mode = mode;
    if (!ajout && !c.Paiement) {
        d.Refus = kCompteChoisirPaiement;
        return d;
    }
    // A payment with a REPORT_ID took its amount from another one, to which SupprimePaiementCompte
    // gives it back. ModifiePaiementCompte does not touch that origin, so changing the amount
    // would leave the two out of step.
    if (!ajout && c.Paiement->REPORT_ID != 0) {
        d.Refus = kCompteReportDistribue;
        return d;
    }
    const TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    const TAllFrais &fees = *ecole.GetAllFrais();
    TFrais *f = FraisDeLaSelection(c);
    if (mode == kModeDialogueRemboursement) {
        if (c.Paiement && c.SousAutresPaiements && !c.Provision) {
            d.Refus = kCompteRemboursementSansFrais;
            return d;
        }
        const Currency t = paiements.TotalPaid(f, c.EleveId);
        d.Caption = ajout ? QStringLiteral("Ajout d'un remboursement")
                          : QStringLiteral("Modification d'un remboursement");
        if (!c.Provision) {
            // When no more than the price was paid there is no overpayment to give back, so that
            // option is shut and the full refund is ticked: a fee of 100 with 80 paid. With 130
            // paid the option stays, limited by the balance.
            if (f && t <= f->MONTANT) {
                d.TropPercuActif = false;
                d.TropPercuCoche = false;
                d.CompletCoche = true;
            } else if (f) {
                d.LimiteTropPercu = Absolu(paiements.Balance(*f, c.EleveId, fees));
            }
        } else {
            // A provision has no charge to cancel and no deposit, so the overpayment option alone
            // remains and all that was paid can be refunded.
            d.LimiteTropPercu = t;
            d.TropPercuActif = d.TropPercuCoche = true;
            d.CompletActif = d.CautionActif = d.RetenueActif = false;
            d.CompletCoche = d.CautionCoche = d.RetenueCoche = false;
        }
        d.LimiteRemboursable = t;
        d.Types = {kPaiementFraisLiquide, kPaiementFraisVirement};
        if (!c.Provision)
            d.CautionActif = f && f->IsCaution();
        // Without a fee there is nothing to cancel and no deposit to return, whatever was set
        // above; the refund falls back on the overpayment option.
        if (!f) {
            d.CompletActif = false;
            d.CompletCoche = false;
            d.CautionActif = false;
            if (!c.Provision)
                d.TropPercuCoche = true;
        }
    } else {
        d.Caption =
            ajout ? QStringLiteral("Ajout d'un paiement") : QStringLiteral("Modification d'un paiement");
        for (int k = 0; k < kTypesPaiementFrais; ++k)
            d.Types << k;
    }
    if (reduction) {
        d.Type = kPaiementFraisReduction;
        d.TypesActifs = false;
        d.Recu = false;
        d.RecuActif = false;
    }

    // Entry 0 means no fee and carries a null pointer. Refund fees are left out of the choices,
    // except the one an existing payment already belongs to, which is added further down.
    d.ChoixFrais << qMakePair(QString(), static_cast<TFrais *>(nullptr));
    for (const auto &[libelle, frais] : c.FraisAffiches)
        if (frais && !frais->FLG_REMBOURSEMENT)
            d.ChoixFrais << qMakePair(libelle, frais);
    // The search starts at 1 because entry 0 is no fee at all. A fee that is not listed gives -1,
    // which must be turned into a valid index or an added entry before use.
    auto indexDe = [&d](const TFrais *frais) {
        for (int i = 1; i < d.ChoixFrais.size(); ++i)
            if (d.ChoixFrais[i].second == frais)
                return i;
        return -1;
    };

    if (!ajout) {
        const TPaiementEleve &p = *c.Paiement;
        d.Montant = FormatMontantCourt(p.MONTANT);
        d.Date = p.DATE_PAIEMENT;
        d.Remarque = p.REMARQUE;
        d.Type = p.TYPE_PAIEMENT;
        // The payment keeps its own fee, a refund fee too.
        TFrais *sienne = p.FRAIS_ID ? fees.GetFraisById(p.FRAIS_ID) : nullptr;
        // A payment's fee may be absent from the displayed ones. Without this added entry the
        // window would open on no fee, and saving it unchanged would detach the payment.
        if (sienne && indexDe(sienne) < 0)
            d.ChoixFrais << qMakePair(sienne->LIBELLE, sienne);
        // Entry 0 serves both a payment without a fee and one whose FRAIS_ID is not found among
        // the fees.
        d.ChoixFraisIndex = sienne ? indexDe(sienne) : 0;
        if (p.TYPE_PAIEMENT == kPaiementFraisVirement || p.TYPE_PAIEMENT == kPaiementFraisEnLigne ||
            p.TYPE_PAIEMENT == kPaiementFraisTransfert) {
            d.Recu = false;
            d.RecuActif = false;
        }
    } else {
        d.Montant = mode == kModeDialogueRemboursement && c.Paiement ? FormatMontantCourt(c.Paiement->MONTANT)
                                                                     : QString();
        d.Date = Aujourdhui();
        // A reduction already had its type set and locked above; any other new row starts as cash.
        if (!reduction)
            d.Type = kPaiementFraisLiquide;
        if (f) {
            const int i = indexDe(f);
            d.ChoixFraisIndex = i < 0 ? 0 : i;
            // This is the price of the fee, which RefusMontantRemboursementCompte later uses as a
            // cap.
            d.MontantPaye = f->MONTANT;
            // A new refund that starts as a full one proposes everything paid: with a price of 100
            // and 60 paid, the amount shown is 60. The fee choice is emptied and locked because
            // CreePaiementCompte takes the refunded fee from the selection, not from this choice.
            if (mode == kModeDialogueRemboursement && paiements.TotalPaid(f, c.EleveId) <= f->MONTANT &&
                d.CompletCoche) {
                d.JoueComplet = true;
                d.Montant = FormatMontantCourt(d.LimiteRemboursable);
                d.ChoixFraisIndex = 0;
                d.ChoixFraisActif = false;
            }
        } else {
            d.ChoixFraisIndex = 0;
        }
    }
    if (!ajout) {
        const TPaiementEleve &p = *c.Paiement;
        // An existing payment is locked when it comes from a bank line, is being reassigned or is
        // a transfer. The lock also removes the receipt, which is why it is worked out after the
        // payment's type.
        d.Verrou = p.EXTRAIT_ID != 0 || reattribuer || p.TYPE_PAIEMENT == kPaiementFraisTransfert;
    }
    if (d.Verrou)
        d.Recu = false;
    return d;
}

// Writes one new payment or refund and answers its row. An ordinary payment and an overpayment
// refund are a single row; a full refund or one with a withheld part also marks the assignment
// refunded and adds a cancellation; a deposit refund creates a refund fee assigned to the pupil.
// Null means refused: `refus` then holds the reason, or is left as it was when a save gave its own
// message. Other failures are raised.
TPaiementEleve *CreePaiementCompte(TEcole &ecole, const TContextePaiement &c, int mode,
                                   const TSaisiePaiement &s, QString *refus)
{
    ExigeDroit(kDroitPaiementsFrais);
    TFrais *f = FraisDeLaSelection(c);
    const bool remboursement = mode == kModeDialogueRemboursement;
    // These two options end the pupil's charge as well as paying money back, so they need an
    // assignment to mark; the test below stops them before a transaction is opened.
    const bool annule = remboursement && (s.Option == TOptionRemboursement::Complet ||
                                          s.Option == TOptionRemboursement::Retenue);
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    TFraisEleve2 *attribution = f ? AttributionCompte(ecole, f->Id, c.EleveId) : nullptr;
    if (annule && !attribution) {
        if (refus)
            *refus = kCompteRemboursementSansAttribution;
        return nullptr;
    }
    // The deposit branch reads the fee's label and Id without testing it again, so a missing fee
    // has to be turned away here.
    if (remboursement && s.Option == TOptionRemboursement::Caution && !f) {
        if (refus)
            *refus = kCompteRemboursementSansFrais;
        return nullptr;
    }
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    TAllFrais &fees = *ecole.GetAllFrais();
    TPaiementEleve *cree = nullptr;
    const bool ok = EnTransaction(ecole, [&](TRetourListes &r, TSaveTransaction &tx) {
        // What is paid back is what was paid as stored now, the fee not
        // refunded meanwhile from another workstation.
        if (remboursement) {
            if (annule)
                ExigeAttributionInchangee(*attribution);
            // Lists the fees whose payments must be unchanged, 0 standing for no fee. A deposit
            // that is a component of another fee is checked together with its parent.
            QList<int> payeSur{f ? f->Id : 0};
            if (s.Option == TOptionRemboursement::Caution && f) {
                // Refuses when the lists here show no refund of this deposit for the pupil while
                // the second lookup finds one. A refund already known here does not stop the
                // operation at this point.
                if (!RemboursementCautionEleve(ecole, f->Id, c.EleveId) &&
                    !ElevesCautionRemboursee(f->Id, {c.EleveId}).isEmpty())
                    RefuseArgent(kArgentFraisDejaRembourse);
                if (f->FRAIS_PARENT_ID != 0)
                    payeSur << f->FRAIS_PARENT_ID;
            }
            ExigeCompteInchange(paiements, c.EleveId, payeSur);
            if (const QString limite = RefusMontantRemboursementCompte(ecole, c, s); !limite.isEmpty()) {
                if (refus)
                    *refus = limite;
                // Thrown instead of returned: a plain return would let EnTransaction commit. This
                // way the lists are given back and the caller gets null with the reason in
                // `refus`.
                throw TEnregistrementRefuse{};
            }
        }
        auto *p = r.Cree<TPaiementEleve>();
        p->ELEVE_ID = c.EleveId;
        p->DATE_PAIEMENT = s.Date;
        p->TYPE_PAIEMENT = s.Type;
        p->REMARQUE = s.Remarque;
        // Done before the deposit branch, which copies this DATE_AJOUT so that the payment, the
        // refund fee and its assignment carry the same time.
        Estampille(ecole, tx, *p);
        // `porte` is the fee whose school years the row takes: the chosen one for a payment, the
        // selected one for a refund, the new refund fee for a deposit.
        const TFrais *porte = s.Frais;
        if (!remboursement) {
            p->FRAIS_ID = s.Frais ? s.Frais->Id : 0;
            p->MONTANT = s.Montant;
        } else {
            // A refund is booked on the fee of the selection. The fee chosen in the window only
            // lends its label to the remark.
            porte = f;
            const QString libelleChoisi = s.Frais ? s.Frais->LIBELLE : (f ? f->LIBELLE : QString());
            // A typed remark is kept. A blank one is filled according to the option, except for a
            // refund with a withheld part, which stays blank.
            if (p->REMARQUE.trimmed().isEmpty()) {
                if (s.Option == TOptionRemboursement::Complet && f)
                    p->REMARQUE =
                        QStringLiteral("Remboursement complet du frais suivant ") + Guillemets(f->LIBELLE);
                else if (s.Option == TOptionRemboursement::TropPercu)
                    p->REMARQUE = QStringLiteral("Remboursement d'un montant trop perçu pour le frais ") +
                                  Guillemets(libelleChoisi);
                else if (s.Option == TOptionRemboursement::Caution)
                    p->REMARQUE = QStringLiteral("Remboursement de la caution ") + Guillemets(libelleChoisi);
            }
            p->FRAIS_ID = f ? f->Id : 0;
            p->MONTANT = -Absolu(s.Montant);
            p->FLG_REMBOURSEMENT = true;
            if (annule) {
                // A full refund cancels the whole price. With a withheld part, the cancellation
                // leaves charged just what is kept: for a price of 100, 80 paid and 50 refunded,
                // 80 - 100 - 50 gives -70, so 30 stays charged and 30 stays paid. The total paid
                // is read before this refund joins the list.
                const Currency annulation =
                    s.Option == TOptionRemboursement::Complet
                        ? -f->MONTANT
                        : paiements.TotalPaid(f, c.EleveId) - f->MONTANT - Absolu(s.Montant);
                // The two flags change together: once the refund is made, the assignment is no
                // longer waiting for one.
                attribution->FLG_REMBOURSER = true;
                attribution->FLG_A_REMBOURSER = false;
                attributions.Add(attribution);
                paiements.AddWithoutGuard(NouvelleAnnulation(r, c.EleveId, *f, annulation, s.Date));
                Enregistre(attributions);
            } else if (s.Option == TOptionRemboursement::Caution) {
                // The deposit keeps its own row and gets a separate refund fee that points to it
                // through CAUTION_ID. FLG_REMBOURSEMENT keeps that fee out of the choices
                // PreparePaiement offers.
                auto *rf = r.Cree<TFrais>();
                rf->LIBELLE = QStringLiteral("Remboursement caution ") + Guillemets(f->LIBELLE);
                rf->CAUTION_ID = f->Id;
                rf->MONTANT = Absolu(s.Montant);
                rf->FLG_REMBOURSEMENT = true;
                rf->TYPE_COMPTABILISATION = kComptabilisationCaution;
                rf->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
                rf->AJOUTER_PAR = ecole.CodeUtilisateur;
                rf->DATE_AJOUT = p->DATE_AJOUT;
                fees.Add(rf);
                // Saved straight away because the assignment and the payment below both store the
                // Id of this new fee.
                Enregistre(fees);
                auto *ra = r.Cree<TFraisEleve2>();
                ra->ELEVE_ID = c.EleveId;
                ra->FRAIS_ID = rf->Id;
                ra->FLG_REMBOURSER = true;
                ra->AJOUTER_PAR = ecole.CodeUtilisateur;
                ra->DATE_AJOUT = p->DATE_AJOUT;
                attributions.Add(ra);
                Enregistre(attributions);
                // Moves the negative row from the deposit to its refund fee, so the payments
                // booked on the deposit itself are left as they were.
                p->FRAIS_ID = rf->Id;
                porte = rf;
            }
        }
        if (porte) {
            p->ANNEE_SCOLAIRE2 = porte->ANNEE_SCOLAIRE2;
            p->ANNEE_SCOLAIRE3 = porte->ANNEE_SCOLAIRE3;
        }
        paiements.AddWithoutGuard(p);
        Enregistre(paiements);
        cree = p;
    });
    // `cree` is set before the commit. If the commit is then refused the row has been taken back,
    // so it must not be handed out.
    return ok ? cree : nullptr;
}

// Rewrites a payment in one of two ways. One side of a transfer passes its new amount on to its
// twin when that twin is a fee payment; any other payment is rewritten and takes the transfers
// drawn from it along to its new fee. A refused save gives the rows their old values back and the
// function returns normally, while other errors are raised.
void ModifiePaiementCompte(TEcole &ecole, const TContextePaiement &c, int mode, TPaiementEleve &p,
                           const TSaisiePaiement &s)
{
    ExigeDroit(kDroitPaiementsFrais);
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    EnTransaction(ecole, [&](TRetourListes &, TSaveTransaction &tx) {
        // The rows as the window showed them, before they change.
        ExigePaiementInchange(p);
        TPaiementEleve *lie = p.TRANSFERT_LIER_ID != 0 && p.MODULE_TYPE_TRANSFERT == kTransfertDansFrais
                                  ? paiements.FindById(p.TRANSFERT_LIER_ID)
                                  : nullptr;
        if (lie)
            ExigePaiementInchange(*lie);
        ExigeTransfertsInchanges(paiements, p);
        const int fraisId = s.Frais ? s.Frais->Id : 0;
        // For a transfer the type given in the window is ignored and stays a transfer, and `mode`
        // plays no part: the sign comes from the row itself.
        if (p.TRANSFERT_LIER_ID != 0) {
            p.FRAIS_ID = fraisId;
            p.ELEVE_ID = c.EleveId;
            p.DATE_PAIEMENT = s.Date;
            p.TYPE_PAIEMENT = kPaiementFraisTransfert;
            p.REMARQUE = s.Remarque;
            // Each side keeps its own sign. For a pair of -40 and 40, typing 25 gives -25 and 25,
            // whichever side was opened.
            p.MONTANT = AvecSigne(s.Montant, p.MONTANT);
            paiements.AddWithoutGuard(&p);
            // Across modules the other side is that module's own row.
            if (lie) {
                lie->MONTANT = AvecSigne(s.Montant, lie->MONTANT);
                paiements.AddWithoutGuard(lie);
            }
        } else {
            p.FRAIS_ID = fraisId;
            p.ELEVE_ID = c.EleveId;
            p.MONTANT = mode == kModeDialogueRemboursement ? -Absolu(s.Montant) : s.Montant;
            p.DATE_PAIEMENT = s.Date;
            Estampille(ecole, tx, p);
            p.TYPE_PAIEMENT = s.Type;
            p.REMARQUE = s.Remarque;
            paiements.AddWithoutGuard(&p);
            TPaiementEleveLines transferts;
            paiements.ListTransfersFromPayment(transferts, p.Id);
            // Transfers drawn from this payment follow it to the new fee, or to none when the fee
            // is 0. Their amounts are left alone.
            for (const auto &[texte, t] : transferts) {
                t->FRAIS_ID = fraisId;
                paiements.AddWithoutGuard(t);
            }
        }
        Enregistre(paiements);
    });
}

// Tries the cases in a fixed order and stops at the first that fits. A part of a shared bank line,
// then a distributed payment, give their amount back to another row, ask for no confirmation and
// answer Reconstruire. Refund rows are refused. Whatever is left is confirmed if asked, then
// deleted with its transfers and their other sides. After a success `p` may be freed and must not
// be used again.
TResultatSuppression SupprimePaiementCompte(TEcole &ecole, TPaiementEleve *p, bool confirmer,
                                            const TExtraits *lignes)
{
    if (!p) {
        ShowWarning(kCompteChoisirPaiement);
        return TResultatSuppression::Refusee;
    }
    if (p->FLG_REPORT_QUIO) {
        ShowWarning(kCompteTransfertSolde);
        return TResultatSuppression::Refusee;
    }
    ExigeDroit(kDroitPaiementsFrais);
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    QList<TBaseObject *> neufs;
    // A row can be reached twice, as a transfer and as the other side of one, so a row no longer
    // in the list is passed over. Rows never stored (Id -1) are only noted here and freed after
    // the commit, since a failure has to put them back.
    auto retire = [&](TPaiementEleve *x) {
        if (!paiements.Items.contains(x))
            return;
        if (x->Id == -1)
            neufs << x;
        paiements.Delete(x);
    };

    // A part of a bank line gives its amount back to the other part.
    if (p->EXTRAIT_ID != 0 && paiements.HasSeveralForExtrait(p->EXTRAIT_ID)) {
        const bool ok = EnTransaction(ecole, [&](TRetourListes &, TSaveTransaction &) {
            TPaiementEleve *autre = paiements.FindOtherForExtrait(p->EXTRAIT_ID, p);
            ExigePaiementInchange(*p);
            if (autre)
                ExigePaiementInchange(*autre);
            // A line the year does not hold: the sum of its parts.
            Currency ligne;
            if (const TExtrait *l = lignes ? lignes->FindById(p->EXTRAIT_ID) : nullptr) {
                ligne = l->MONTANT;
            } else {
                TPaiementEleveLines parts;
                paiements.ListForExtrait(parts, p->EXTRAIT_ID);
                for (const auto &[texte, part] : parts)
                    ligne += part->MONTANT;
            }
            // For a line of 100 split into 60 and 40, deleting the 40 brings the other part to
            // 100. When this part alone reaches the line's amount, the other one is not raised.
            // With more than two parts, a single one receives the whole amount.
            if (autre && ligne > p->MONTANT) {
                autre->MONTANT += p->MONTANT;
                paiements.AddWithoutGuard(autre);
            }
            retire(p);
            Enregistre(paiements);
        });
        if (!ok)
            return TResultatSuppression::Refusee;
        qDeleteAll(neufs);
        return TResultatSuppression::Reconstruire;
    }
    if (p->REPORT_ID != 0) {
        const bool ok = EnTransaction(ecole, [&](TRetourListes &, TSaveTransaction &) {
            ExigePaiementInchange(*p);
            // If 30 were taken from a payment of 100, the origin stands at 70 and returns to 100
            // here. When the origin is not found, the row is simply deleted.
            if (TPaiementEleve *origine = paiements.FindById(p->REPORT_ID)) {
                ExigePaiementInchange(*origine);
                origine->MONTANT += p->MONTANT;
                paiements.AddWithoutGuard(origine);
            }
            retire(p);
            Enregistre(paiements);
        });
        if (!ok)
            return TResultatSuppression::Refusee;
        qDeleteAll(neufs);
        return TResultatSuppression::Reconstruire;
    }
    // Tested after the two cases above, so it only concerns refund rows outside them. A
    // cancellation carries this flag too and is removed through SupprimeAnnulationCompte.
    if (p->FLG_REMBOURSEMENT) {
        ShowWarning(kCompteFaitPartieRemboursement);
        return TResultatSuppression::Refusee;
    }
    if (confirmer && !ConfirmDeletion())
        return TResultatSuppression::Abandonnee;

    // Finds the module a transfer type leads to, and null when there is none or it is not active;
    // the other side is then left alone.
    auto autreModule = [](int type) -> IPaiementsModule * {
        const TModulePaiement m = type == kTransfertVersRepas      ? TModulePaiement::Repas
                                  : type == kTransfertVersGarderie ? TModulePaiement::Garderie
                                                                   : TModulePaiement::Aucun;
        IPaiementsModule *module = PaiementsModule(m);
        return module && module->Actif() ? module : nullptr;
    };
    // The other side of a transfer row, in whichever module it lies.
    auto autreCote = [&](TPaiementEleve *x) {
        if (x->TRANSFERT_LIER_ID == 0)
            return;
        if (x->MODULE_TYPE_TRANSFERT == kTransfertDansFrais) {
            // A transfer drawn from `p` may name `p` as its other side. It is skipped here because
            // the caller deletes `p` last.
            if (TPaiementEleve *lie = paiements.FindById(x->TRANSFERT_LIER_ID); lie && lie != p)
                retire(lie);
        } else if (x->MODULE_TYPE_TRANSFERT == kTransfertVersFrais) {
            // Came from meals or childcare: the source is the row this one
            // names, in whichever of the two it names this one back.
            for (int type : {kTransfertVersRepas, kTransfertVersGarderie})
                if (IPaiementsModule *module = autreModule(type)) {
                    // An Id alone does not tell which module holds the source, as meals and
                    // childcare may both have a row with that number. Only the row that names this
                    // payment back is deleted, and the search stops there.
                    const TPaiementLie source =
                        module->PaiementLie(ecole, x->TRANSFERT_LIER_ID, TModulePaiement::Frais, x->Id);
                    if (source.Id != 0) {
                        module->SupprimePaiement(ecole, source.Id);
                        break;
                    }
                }
        } else if (IPaiementsModule *module = autreModule(x->MODULE_TYPE_TRANSFERT)) {
            // Deleted only when that row names this payment back; a row that merely has the
            // expected Id is left in place.
            if (module->PaiementLie(ecole, x->TRANSFERT_LIER_ID, TModulePaiement::Frais, x->Id).Id != 0)
                module->SupprimePaiement(ecole, x->TRANSFERT_LIER_ID);
        }
    };
    // This deletion passes `true` at the end because it can delete meal and childcare rows.
    // Without it those lists would be neither tracked nor given back after a failure.
    const bool ok = EnTransaction(
        ecole,
        [&](TRetourListes &, TSaveTransaction &) {
            ExigePaiementInchange(*p);
            if (p->TRANSFERT_LIER_ID != 0 && p->MODULE_TYPE_TRANSFERT == kTransfertDansFrais)
                if (const TPaiementEleve *lie = paiements.FindById(p->TRANSFERT_LIER_ID))
                    ExigePaiementInchange(*lie);
            ExigeTransfertsInchanges(paiements, *p);
            autreCote(p);
            TPaiementEleveLines transferts;
            paiements.ListTransfersFromPayment(transferts, p->Id);
            // The other side of each transfer is handled while the transfer still stands, since
            // the links are read from it. `p` goes after all of them.
            for (auto it = transferts.crbegin(); it != transferts.crend(); ++it) {
                TPaiementEleve *t = it->second;
                autreCote(t);
                retire(t);
            }
            retire(p);
            Enregistre(paiements);
        },
        true);
    if (!ok)
        return TResultatSuppression::Refusee;
    qDeleteAll(neufs);
    return TResultatSuppression::Supprimee;
}

// Cancels a fee for a pupil without paying anything back: the assignment is marked and a row of
// minus the price is added, -80 for a fee of 80. False means the pupil has no assignment to the
// fee or a save was refused.
bool AjouteAnnulationCompte(TEcole &ecole, int eleveId, TFrais &frais)
{
    ExigeDroit(kDroitPaiementsFrais);
    TFraisEleve2 *attribution = AttributionCompte(ecole, frais.Id, eleveId);
    if (!attribution)
        return false;
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    return EnTransaction(ecole, [&](TRetourListes &r, TSaveTransaction &) {
        // A second cancellation would cancel the fee twice.
        const bool annulee = paiements.FindCancellation(frais.Id, eleveId) != nullptr;
        // A cancellation already in the list only leaves the assignment to be marked. One that is
        // stored but not in the list was made elsewhere, and the operation is refused.
        if (!annulee && AnnulationStockee(frais.Id, eleveId))
            RefuseArgent(kArgentFraisDejaAnnule);
        ExigeAttributionInchangee(*attribution);
        attribution->FLG_REMBOURSER = true;
        attributions.Add(attribution);
        Enregistre(attributions);
        if (!annulee) {
            paiements.AddWithoutGuard(NouvelleAnnulation(r, eleveId, frais, -frais.MONTANT, Aujourdhui()));
            Enregistre(paiements);
        }
    });
}

// Undoes a cancellation: the row is deleted and the assignment's refunded mark removed, in one
// transaction, so the charge and its cancellation never disagree. The cancellation found for the
// fee and pupil takes precedence over the selected line, which only serves when there is none.
bool SupprimeAnnulationCompte(TEcole &ecole, int eleveId, TFrais *frais, TPaiementEleve *selection,
                              bool provision)
{
    TPaiementEleve *ligne = selection;
    if (frais && eleveId)
        if (TPaiementEleve *a = AnnulationCompte(ecole, frais->Id, eleveId))
            ligne = a;
    if (!eleveId) {
        ShowWarning(QStringLiteral("Veuillez sélectioner un élève."));
        return false;
    }
    // The line must be a refund row, unless the fee is itself a refund fee, in which case its
    // ordinary rows are accepted too.
    if (!ligne || (!ligne->FLG_REMBOURSEMENT && !(frais && frais->FLG_REMBOURSEMENT))) {
        ShowWarning(kCompteChoisirAnnulation);
        return false;
    }
    if (!ConfirmDeletion())
        return false;
    if (provision)
        return false;
    ExigeDroit(kDroitPaiementsFrais);
    TPaiementsEleves &paiements = *ecole.GetPaiementsEleves();
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    // Noted before the write, while the Id still tells whether the row was ever stored. Such a row
    // is freed only after success, because a failure puts it back in the list.
    const bool neuf = ligne->Id == -1;
    const bool ok = EnTransaction(ecole, [&](TRetourListes &, TSaveTransaction &) {
        ExigePaiementInchange(*ligne);
        if (frais)
            if (TFraisEleve2 *attribution = AttributionCompte(ecole, frais->Id, eleveId)) {
                ExigeAttributionInchangee(*attribution);
                attribution->FLG_REMBOURSER = false;
                attributions.Add(attribution);
                Enregistre(attributions);
            }
        paiements.Delete(ligne);
        Enregistre(paiements);
    });
    if (ok && neuf)
        delete ligne;
    return ok;
}

// Decides whether a fee may be deleted, without writing. A refund fee is answered like no fee at
// all. AvecPaiements repeats what the caller says about the line having children; no payment is
// looked up.
TSuppressionFraisPrevue PrevoitSuppressionFrais(TFrais *frais, bool ligneAvecEnfants)
{
    TSuppressionFraisPrevue p;
    if (!frais || frais->FLG_REMBOURSEMENT)
        p.Refus = kCompteChoisirFrais;
    else if (frais->IsAdaptatif())
        p.Refus = kCompteFraisAdaptatifSuppr;
    else
        p.AvecPaiements = ligneAvecEnfants;
    return p;
}

// The alternative to SupprimeAttributionCompte: fee, assignment and payments stay, and a
// cancellation row offsets the charge.
bool ConserveFraisCompte(TEcole &ecole, int eleveId, TFrais &frais)
{
    return AjouteAnnulationCompte(ecole, eleveId, frais);
}

// Takes the fee off one pupil, and deletes the fee itself once nobody has it. It asks for the
// right on fees, not on payments, and runs without the money lock since no payment row is touched.
// Neither payments nor the adaptive kind are checked here; PrevoitSuppressionFrais does the
// refusing.
void SupprimeAttributionCompte(TEcole &ecole, int eleveId, TFrais &frais)
{
    ExigeDroit(kDroitFrais);
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    TAllFrais &fees = *ecole.GetAllFrais();
    TFraisEleve2 *attribution = AttributionCompte(ecole, frais.Id, eleveId);
    QList<TBaseObject *> neufs;
    EnTransaction(
        ecole,
        [&](TRetourListes &, TSaveTransaction &) {
            if (attribution) {
                if (attribution->Id == -1)
                    neufs << attribution;
                attributions.Delete(attribution);
                Enregistre(attributions);
            }
            // Searched after the pupil's assignment is deleted, so that it does not count. With
            // two pupils on a fee, the first removal leaves the fee and the second deletes it. A
            // fee that had no assignment at all is deleted too.
            bool encore = false;
            for (int i = 0; i < attributions.Count() && !encore; ++i)
                encore = attributions.GetItem(i)->FRAIS_ID == frais.Id;
            if (!encore) {
                if (frais.Id == -1)
                    neufs << &frais;
                fees.Delete(&frais);
                Enregistre(fees);
            }
        },
        false, TVerrouCompte::Frais);
    for (TBaseObject *o : neufs)
        delete o;
}

// Clears only the mark that the fee waits to be refunded; a cancelled fee keeps its refunded mark.
// An assignment without the waiting mark answers false before the right is even checked.
bool RestaureFraisCompte(TEcole &ecole, int eleveId, TFrais &frais)
{
    TFraisEleve2 *attribution = AttributionCompte(ecole, frais.Id, eleveId);
    if (!attribution || !attribution->FLG_A_REMBOURSER)
        return false;
    ExigeDroit(kDroitFrais);
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    return EnTransaction(
        ecole,
        [&](TRetourListes &, TSaveTransaction &) {
            attribution->FLG_A_REMBOURSER = false;
            attributions.Add(attribution);
            Enregistre(attributions);
        },
        false, TVerrouCompte::Frais);
}

// Answers the text of the first check that fails, empty when the entry is acceptable.
// EnregistreFraisSimple does not repeat these checks, so call this one first.
QString RefusFraisSimple(const TEcole &ecole, const TSaisieFraisSimple &s)
{
    if (s.Libelle.trimmed().isEmpty())
        return QStringLiteral("Veuillez indiquer le libellé du frais.");
    if (s.Montant <= Currency())
        return QStringLiteral("Veuillez indiquer un montant valide");
    // The first of September of AnneeScolaire serves as a day inside the school year, from which
    // both bounds are found. A date equal to either bound is accepted.
    const TDateTime debut = SchoolYearStartDate(TDateTime::EncodeDate(ecole.AnneeScolaire, 9, 1));
    const TDateTime fin = SchoolYearEndDate(TDateTime::EncodeDate(ecole.AnneeScolaire, 9, 1));
    if (s.DateFrais < debut || s.DateFrais > fin)
        return QStringLiteral("La date du frais se trouve en dehors de l'année scolaire");
    return {};
}

// Creates the fee, or changes the given one, and makes sure the pupil has it. With an `eleveId` of
// 0 only the fee is saved. The fee is saved first because a new assignment stores its Id.
TFrais *EnregistreFraisSimple(TEcole &ecole, int eleveId, TFrais *frais, const TSaisieFraisSimple &s)
{
    ExigeDroit(kDroitFrais);
    TAllFrais &fees = *ecole.GetAllFrais();
    TFraisEleves2 &attributions = *ecole.GetFraisEleves();
    TFrais *resultat = nullptr;
    EnTransaction(
        ecole,
        [&](TRetourListes &r, TSaveTransaction &tx) {
            TFrais *f = frais;
            // Year, kind, user and entry time are set at creation only; a changed fee keeps its
            // own.
            if (!f) {
                f = r.Cree<TFrais>();
                f->ANNEE_SCOLAIRE = ecole.AnneeScolaire;
                f->TYPE_FRAIS = kFraisSimple;
                f->AJOUTER_PAR = ecole.CodeUtilisateur;
                f->DATE_AJOUT = tx.ServerTime([&ecole] { return ecole.GetDateServeur(); });
            }
            // These fields belong to the fee, not to the assignment, so a change reaches every
            // pupil who has it.
            f->LIBELLE = s.Libelle.trimmed();
            f->TYPE_COMPTABILISATION = s.TypeComptabilisation;
            f->MONTANT = s.Montant;
            f->DATE_FRAIS = s.DateFrais;
            f->DATE_ECHEANCE = s.DateEcheance;
            f->FLG_FALCULTATIF = s.Facultatif;
            f->FLG_FRAIS_INDIVIDUEL = false;
            fees.Add(f);
            Enregistre(fees);
            if (eleveId) {
                TFraisEleve2 *a = AttributionCompte(ecole, f->Id, eleveId);
                if (!a) {
                    a = r.Cree<TFraisEleve2>();
                    a->ELEVE_ID = eleveId;
                    a->FRAIS_ID = f->Id;
                    a->AJOUTER_PAR = ecole.CodeUtilisateur;
                    a->DATE_AJOUT = tx.ServerTime([&ecole] { return ecole.GetDateServeur(); });
                }
                // An existing assignment may be waiting for a refund after the pupil was taken
                // off; saving the fee for him puts him back on it.
                a->FLG_A_REMBOURSER = false;
                attributions.Add(a);
                Enregistre(attributions);
            }
            resultat = f;
        },
        false, TVerrouCompte::Frais);
    return resultat;
}

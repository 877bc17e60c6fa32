/*
 * Carries out the account window's commands, which InstallCommandesCompte ties to the functions
 * here. Each reads the window's selection, shows a dialog where input is needed, runs the
 * operation under Protege, then patches one row or rebuilds the tree. A payment passes from
 * ContextePaiement to PreparePaiement, into the dialog and back as a TSaisiePaiement, which is
 * then created or applied. Selection, context and DernierPaiement hold plain pointers into the
 * school's collections, so they must be dropped once a reread or deletion has replaced what they
 * point to.
 */
#include "fees/ui/CommandesCompte.h"

#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/ArbreCompte.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/RelectureCompteFrais.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_AssistantFrais.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_Paiement.h"
#include "fees/ui/Frm_SuppressionFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// An operation that failed: the collections are back, the tree stays; the
// user is told why. Refused because another workstation wrote meanwhile, the
// account is read again and shown as stored.
template <class F> bool Protege(TFrmCompteIndividuel &w, F &&operation)
{
    try {
        operation();
        // True says only that nothing was thrown. An operation can still decline through its
        // result or a refusal text, which the caller has to check.
        return true;
    } catch (const Exception &e) {
        if (RefusParAutrePoste(e)) {
            ShowWarning(e.Message());
            // After this reread, payments the caller took from the selection beforehand are stale;
            // on false it must return without following them.
            RelitCompte(w);
        } else {
            ShowError(e.Message());
        }
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

// Gives 0 when the account has no pupil.
int EleveDe(const TFrmCompteIndividuel &w)
{
    return w.Eleve() ? w.Eleve()->ELEVE_ID : 0;
}

// On a payment's row the fee is the one above it, so a command works from either row; null when
// neither is there.
TFrais *FraisSelection(const TFrmCompteIndividuel &w)
{
    const TSelectionCompte s = w.Selection();
    return s.Frais ? s.Frais : s.FraisParent;
}

void SelectionneLigne(TFrmCompteIndividuel &w, const TAccountRow *row)
{
    if (!row)
        return;
    // A depth-first search comparing row addresses; std::function gives the lambda a name by which
    // it can call itself on the children.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> cherche =
        [&](QTreeWidgetItem *item) -> QTreeWidgetItem * {
        if (w.RowOf(item) == row)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            if (QTreeWidgetItem *t = cherche(item->child(i)))
                return t;
        return nullptr;
    };
    for (int i = 0; i < w.tvFrais->topLevelItemCount(); ++i)
        if (QTreeWidgetItem *t = cherche(w.tvFrais->topLevelItem(i))) {
            w.tvFrais->setCurrentItem(t);
            w.tvFrais->scrollToItem(t);
            return;
        }
}

} // namespace

// Updates the view model for this one payment, redraws, then selects its row. AfficheVue must come
// before the selection, which searches the tree's items. A null row from the patch leaves the
// selection alone.
void TFrmCompteIndividuel::PatchPaiement(TPaiementEleve *paiement, bool nouveau)
{
    if (!m_ecole || !paiement)
        return;
    DernierPaiement = paiement;
    const TAccountSource src = TAccountSource::Of(*m_ecole, m_eleve);
    TAccountRow *row =
        nouveau ? PatchNewPayment(m_vue, src, paiement) : PatchChangedPayment(m_vue, src, paiement);
    AfficheVue();
    SelectionneLigne(*this, row);
}

// Same path as PatchPaiement, but DernierPaiement is left untouched.
void TFrmCompteIndividuel::PatchFrais(TFrais *frais, bool nouveau)
{
    if (!m_ecole || !frais)
        return;
    const TAccountSource src = TAccountSource::Of(*m_ecole, m_eleve);
    TAccountRow *row = nouveau ? PatchNewFee(m_vue, src, frais) : PatchChangedFee(m_vue, src, frais);
    AfficheVue();
    SelectionneLigne(*this, row);
}

void RelitCompte(TFrmCompteIndividuel &w)
{
    if (!w.Ecole())
        return;
    // The rows of the tree and the last payment point into the movements
    // about to be read again.
    w.DernierPaiement = nullptr;
    RelitComptesFrais(*w.Ecole());
    w.Reconstruit(true);
}

TContextePaiement ContextePaiement(const TFrmCompteIndividuel &w)
{
    const TSelectionCompte s = w.Selection();
    TContextePaiement c;
    c.EleveId = EleveDe(w);
    c.Frais = s.Frais;
    c.Paiement = s.Paiement;
    c.FraisParent = s.FraisParent;
    // A payment with no fee above it is taken as lying under the other payments.
    c.SousAutresPaiements = s.Paiement && !s.FraisParent;
    c.FraisAffiches = w.FraisAffiches();
    c.Provision = GlobalParams.FLG_PROVIS;
    return c;
}

void PrepareDialoguePaiement(TFrmAjoutPaiementEleve &d, const TPreparationPaiement &p)
{
    d.SetMode(p.Mode);
    d.setWindowTitle(p.Caption);
    d.cmbTypeFrais->clear();
    // Entries follow the order of ChoixFrais, because LitDialoguePaiement turns the chosen index
    // back into a fee through that same list.
    for (const auto &[libelle, frais] : p.ChoixFrais)
        d.cmbTypeFrais->addItem(libelle);
    d.cmbTypePaiement->clear();
    for (int k : p.Types)
        d.cmbTypePaiement->addItem(LibellesTypePaiement.value(k));
    // A type missing from the list gives -1, raised to 0, the first entry. With Types {1, 4, 6},
    // type 6 selects index 2 and type 5 index 0.
    d.cmbTypePaiement->setCurrentIndex(qMax(0, int(p.Types.indexOf(p.Type))));
    d.cmbTypePaiement->setEnabled(p.TypesActifs);
    d.edMontant->setText(p.Montant);
    d.dtpDatePaiement->setDate(p.Date.ToDate());
    d.memoRemarque->setPlainText(p.Remarque);
    d.cbRecu->setChecked(p.Recu);
    d.cbRecu->setEnabled(p.RecuActif);
    d.rbComplet->setEnabled(p.CompletActif);
    d.rbTropPercu->setEnabled(p.TropPercuActif);
    d.rbCaution->setEnabled(p.CautionActif);
    d.rbPartiel->setEnabled(p.RetenueActif);
    d.FMontantTropPercu = p.LimiteTropPercu;
    d.SetRefundableAmount(p.LimiteRemboursable);
    d.SetAmounts(p.MontantPaye);
    d.cmbTypeFrais->setCurrentIndex(p.ChoixFraisIndex);
    d.cmbTypeFrais->setEnabled(p.ChoixFraisActif);
    // No option ticked at all when none is allowed.
    d.rbTropPercu->setAutoExclusive(false);
    // Qt will not uncheck the ticked button of an auto-exclusive group, so exclusivity is lifted
    // for this call and restored right after.
    d.rbTropPercu->setChecked(p.TropPercuCoche);
    d.rbTropPercu->setAutoExclusive(true);
    d.rbCaution->setChecked(p.CautionCoche);
    d.rbPartiel->setChecked(p.RetenueCoche);
    // Ticking the full refund plays its click: amount and fee choice locked.
    if (p.CompletCoche)
        d.rbComplet->setChecked(true);
    d.FLectureSeule = p.Verrou;
}

// `p` must be the preparation that filled the dialog, since the combo indexes are read back
// through its lists.
TSaisiePaiement LitDialoguePaiement(const TFrmAjoutPaiementEleve &d, const TPreparationPaiement &p)
{
    TSaisiePaiement s;
    s.Montant = d.Montant();
    s.Date = TDateTime::FromDate(d.dtpDatePaiement->date());
    // With no valid index, the prepared type is kept.
    s.Type = p.Types.value(d.cmbTypePaiement->currentIndex(), p.Type);
    const int i = d.cmbTypeFrais->currentIndex();
    // Index 0 means no fee, as does -1 for an empty combo: index 2 gives ChoixFrais[2], 0 and -1
    // give null.
    s.Frais = i > 0 && i < p.ChoixFrais.size() ? p.ChoixFrais[i].second : nullptr;
    s.Remarque = d.memoRemarque->toPlainText();
    // Outside a refund the buttons are not read and Option keeps its initial value.
    if (p.Mode == kModeDialogueRemboursement)
        s.Option = d.rbComplet->isChecked()     ? TOptionRemboursement::Complet
                   : d.rbTropPercu->isChecked() ? TOptionRemboursement::TropPercu
                   : d.rbCaution->isChecked()   ? TOptionRemboursement::Caution
                   : d.rbPartiel->isChecked()   ? TOptionRemboursement::Retenue
                                                : TOptionRemboursement::Aucune;
    return s;
}

void EditFee(TFrmCompteIndividuel &w, bool ajout)
{
    if (!w.Ecole())
        return;
    TFrais *frais = nullptr;
    if (!ajout) {
        frais = w.Selection().Frais;
        if (!frais) {
            ShowWarning(kCompteChoisirFrais);
            return;
        }
        if (frais->IsAdaptatif()) {
            ShowWarning(kCompteFraisAdaptatifModif);
            return;
        }
    } else {
        // Cleared before the assistant runs, so a fee found here after OK was put there meanwhile
        // and not left from an earlier command.
        w.FraisCourant = nullptr;
    }
    TFrmAssistantFrais assistant(&w);
    assistant.Init(w.Ecole(), frais, w.Eleve(), 0);
    assistant.Compte = &w;
    if (!ajout)
        assistant.setWindowTitle(QStringLiteral("Modification d'un frais"));
    if (ShowModal(assistant) != QDialog::Accepted)
        return;
    // An accepted addition that left no FraisCourant changes nothing in the tree.
    if (ajout && w.FraisCourant)
        w.PatchFrais(w.FraisCourant, true);
    else if (!ajout)
        w.PatchFrais(frais, false);
}

// Serves adding, editing, reassigning, reductions and refunds; the flags and mode only steer
// PreparePaiement and the operation run after OK. A refused preparation stops before any dialog
// appears.
void EditPayment(TFrmCompteIndividuel &w, bool ajout, int mode, bool reattribuer, bool reduction)
{
    if (!w.Ecole())
        return;
    // Also reached from a fee's deletion, which needs less.
    if (!PeutEcrire(kDroitPaiementsFrais)) {
        ShowWarning(kRefusDroit);
        return;
    }
    TEcole &ecole = *w.Ecole();
    const TContextePaiement c = ContextePaiement(w);
    const TPreparationPaiement p = PreparePaiement(ecole, c, ajout, mode, reattribuer, reduction);
    if (!p.Refus.isEmpty()) {
        ShowWarning(p.Refus);
        return;
    }
    TFrmAjoutPaiementEleve dialogue(&w);
    PrepareDialoguePaiement(dialogue, p);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    const TSaisiePaiement s = LitDialoguePaiement(dialogue, p);
    // The receipt tick is not part of TSaisiePaiement, so it is read from the dialog separately.
    const bool recu = dialogue.cbRecu->isChecked();
    TPaiementEleve *fait = nullptr;
    QString refus;
    // Three outcomes stop here: an exception, already shown by Protege; a refusal text, shown
    // below; and no payment made, which ends silently.
    const bool ok = Protege(w, [&] {
        if (ajout) {
            fait = CreePaiementCompte(ecole, c, mode, s, &refus);
        } else {
            // The selected payment is dereferenced, so an edit must not get past PreparePaiement
            // without one.
            ModifiePaiementCompte(ecole, c, mode, *c.Paiement, s);
            fait = c.Paiement;
        }
    });
    if (!ok)
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    if (!fait)
        return;
    // A refund that cancels or makes a fee changes more than its own row.
    const bool reconstruit = mode == kModeDialogueRemboursement &&
                             s.Option != TOptionRemboursement::TropPercu &&
                             s.Option != TOptionRemboursement::Aucune;
    if (reconstruit) {
        // Complet, Caution and Retenue come this way; TropPercu and Aucune take the patch, like
        // ordinary payments. PatchPaiement would have recorded the last payment, so the rebuild
        // path does it itself.
        w.DernierPaiement = fait;
        w.Reconstruit(true);
    } else {
        w.PatchPaiement(fait, ajout);
    }
    // Left until last, when both paths have set DernierPaiement to this payment.
    if (recu)
        w.PrintReceipt(mode == kModeDialogueRemboursement ? QStringLiteral("DocRecuEleve")
                                                          : QStringLiteral("DocRecu"));
}

void DeletePayment(TFrmCompteIndividuel &w, bool confirmer)
{
    if (!w.Ecole())
        return;
    TPaiementEleve *p = w.Selection().Paiement;
    // Starts as refused, so the tree is rebuilt only on a result the operation itself returned.
    TResultatSuppression resultat = TResultatSuppression::Refusee;
    if (!Protege(w, [&] { resultat = SupprimePaiementCompte(*w.Ecole(), p, confirmer, w.Extraits()); }))
        return;
    if (resultat == TResultatSuppression::Reconstruire || resultat == TResultatSuppression::Supprimee) {
        // `p` is compared but not followed, as its object may be gone after the deletion.
        if (w.DernierPaiement == p)
            w.DernierPaiement = nullptr;
        w.Reconstruit(true);
    }
}

void CancelFee(TFrmCompteIndividuel &w)
{
    TFrais *f = FraisSelection(w);
    if (!w.Ecole() || !f)
        return;
    bool fait = false;
    // Protege runs the operation before `fait` is tested; an operation that declines leaves the
    // tree as it is.
    if (Protege(w, [&] { fait = AjouteAnnulationCompte(*w.Ecole(), EleveDe(w), *f); }) && fait)
        w.Reconstruit(true);
}

void RemoveCancellation(TFrmCompteIndividuel &w)
{
    if (!w.Ecole())
        return;
    const TSelectionCompte s = w.Selection();
    TFrais *f = s.Frais ? s.Frais : s.FraisParent;
    bool fait = false;
    if (Protege(w,
                [&] {
                    // Takes both the fee and the selected payment, either of which may be null,
                    // depending on the row selected.
                    fait = SupprimeAnnulationCompte(*w.Ecole(), EleveDe(w), f, s.Paiement,
                                                    GlobalParams.FLG_PROVIS);
                }) &&
        fait)
        w.Reconstruit(true);
}

// A fee with payments leads to a choice between keeping it and refunding; one without is removed
// after a plain confirmation.
void DeleteFee(TFrmCompteIndividuel &w)
{
    if (!w.Ecole())
        return;
    TFrais *f = w.Selection().Frais;
    const QTreeWidgetItem *ligne = w.tvFrais->currentItem();
    // Child rows under the selected line are what tells the forecast that the fee has payments.
    const TSuppressionFraisPrevue prevue = PrevoitSuppressionFrais(f, ligne && ligne->childCount() > 0);
    if (!prevue.Refus.isEmpty()) {
        ShowWarning(prevue.Refus);
        return;
    }
    if (prevue.AvecPaiements) {
        TFrmSuppressionFrais choix(&w);
        if (ShowModal(choix) != QDialog::Accepted)
            return;
        if (choix.rbConserver->isChecked()) {
            if (!Protege(w, [&] { ConserveFraisCompte(*w.Ecole(), EleveDe(w), *f); }))
                return;
        } else {
            // EditPayment reports its own refusals and returns nothing, so the rebuild below
            // happens even if the refund dialog was cancelled.
            EditPayment(w, true, kModeDialogueRemboursement, false, false);
        }
        w.Reconstruit(true);
        return;
    }
    if (!ConfirmDeletion())
        return;
    if (Protege(w, [&] { SupprimeAttributionCompte(*w.Ecole(), EleveDe(w), *f); })) {
        // Forgets the current fee if it is the one whose attribution was just removed.
        if (w.FraisCourant == f)
            w.FraisCourant = nullptr;
        w.Reconstruit(true);
    }
}

void RestoreFee(TFrmCompteIndividuel &w)
{
    TFrais *f = w.Selection().Frais;
    if (!w.Ecole() || !f)
        return;
    bool fait = false;
    if (!Protege(w, [&] { fait = RestaureFraisCompte(*w.Ecole(), EleveDe(w), *f); }) || !fait)
        return;
    w.FraisCourant = f;
    // Patched in as a new fee, and the message follows once its row is shown.
    w.PatchFrais(f, true);
    ShowMessage(kCompteFraisRestaure);
}

// The actions are set on the class, not on one window, so they capture nothing and receive the
// window concerned at each call.
void InstallCommandesCompte()
{
    using C = TCommandeCompte;
    auto pose = [](C commande, TFrmCompteIndividuel::TActionCompte action) {
        TFrmCompteIndividuel::SetActionCompte(commande, std::move(action));
    };
    pose(C::AjouterFrais, [](TFrmCompteIndividuel &w) { EditFee(w, true); });
    pose(C::ModifierFrais, [](TFrmCompteIndividuel &w) { EditFee(w, false); });
    pose(C::SupprimerFrais, [](TFrmCompteIndividuel &w) { DeleteFee(w); });
    pose(C::RestaurerFrais, [](TFrmCompteIndividuel &w) { RestoreFee(w); });
    pose(C::AjouterAnnulation, [](TFrmCompteIndividuel &w) { CancelFee(w); });
    pose(C::SupprimerAnnulation, [](TFrmCompteIndividuel &w) { RemoveCancellation(w); });
    pose(C::AjouterPaiement,
         [](TFrmCompteIndividuel &w) { EditPayment(w, true, kModeDialoguePaiement, false, false); });
    pose(C::ModifierPaiement,
         [](TFrmCompteIndividuel &w) { EditPayment(w, false, kModeDialoguePaiement, false, false); });
    pose(C::SupprimerPaiement, [](TFrmCompteIndividuel &w) { DeletePayment(w, true); });
    // Reassigning is an edit of the selected payment with `reattribuer` set, whereas the reduction
    // below is an addition with `reduction` set.
    pose(C::AttribuerAutreFrais,
         [](TFrmCompteIndividuel &w) { EditPayment(w, false, kModeDialoguePaiement, true, false); });
    pose(C::AjouterReduction,
         [](TFrmCompteIndividuel &w) { EditPayment(w, true, kModeDialoguePaiement, false, true); });
    pose(C::AjouterRemboursement,
         [](TFrmCompteIndividuel &w) { EditPayment(w, true, kModeDialogueRemboursement, false, false); });
}

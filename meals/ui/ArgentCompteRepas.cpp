/*
 * Carries out the payment and refund commands of the meal account window: add, modify, delete and
 * transfer. A command takes the person and the selected row from the window, asks through a modal
 * dialog or a confirmation, then writes inside ArgentCptRepasProtege. The write can throw, which
 * the guard reports and answers with false, or hand back a refusal text, which the command shows
 * as a warning. Only after both tests are the tree and balances shown again. A non-null
 * Personnel() selects the staff routines, otherwise the pupil ones, while transfers exist for
 * pupils alone. InstallArgentCompteRepas ties the functions to the window's commands.
 */
#include "meals/ui/ArgentCompteRepas.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TDateTime.h"
#include "core/base/ui/ModalRunner.h"
#include "fees/SaisiePaiement.h"
#include "fees/TransfertsPaiement.h"
#include "fees/ui/Frm_Ajout_Paiement_Eleve.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/Frm_RemboursementRepas.h"
#include "fees/ui/Frm_TransfertPaiement.h"
#include "meals/ArgentRepas.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/CompteRepas.h"
#include "meals/CompteRepasPersonnel.h"
#include "meals/ui/Frm_CompteRepas.h"
#include "meals/ui/Frm_CompteRepasPersonnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <exception>

namespace {

const QString kArgentCptRepasChoisirPaiement = QStringLiteral("Veuillez sélectionnez un paiement.");
const QString kArgentCptRepasChoisirRemboursement = QStringLiteral("Veuillez sélectionnez un remboursement.");
const QString kArgentCptRepasChoisirRemboursementSuppr =
    QStringLiteral("Veuillez sélectionner un remboursement.");

// The tree built again from the collections, `courant` made current (or
// the first row of the section), the balances shown.
void ArgentCptRepasAffiche(TFrmCompteRepas &f, const void *courant, const QString &section = QString())
{
    // The rebuild comes first because the selection is looked up among the new rows.
    f.ConstruitArbre();
    // The fallback serves deletions, whose callers pass a null object and a section title: the
    // first child of the heading with that title becomes current. A section left without children,
    // or an empty title, selects nothing here.
    if (!f.SelectionneObjet(courant) && !section.isEmpty())
        for (int i = 0; i < f.tvRepas->topLevelItemCount(); ++i)
            if (QTreeWidgetItem *entete = f.tvRepas->topLevelItem(i);
                entete->text(0) == section && entete->childCount() > 0)
                f.tvRepas->setCurrentItem(entete->child(0));
    f.AfficheSoldes();
}

// A write that failed: the lists are back as they were, the user is told.
// Refused because another workstation changed the account meanwhile, the
// account is read again and shown, so that the next try starts from what
// is stored.
template <class F> bool ArgentCptRepasProtege(TFrmCompteRepas &f, F &&operation)
{
    // C++ tries the handlers from top to bottom, so the two special cases stand before the general
    // ones. EAbort ends silently: no message, just false.
    try {
        operation();
        // True means that the operation ran to its end, not that it was accepted: a refusal text
        // stored by the lambda also comes through here, so callers test that text next.
        return true;
    } catch (const EAbort &) {
    } catch (const EDatabaseError &e) {
        // Other database errors, or a conflict with no school to read from, are shown and leave
        // the tree as it is.
        if (e.Kind() != DbErrorKind::RowChanged || !f.Ecole()) {
            ShowError(e.Message());
            return false;
        }
        ShowWarning(e.Message());
        // The cached payments are dropped before the redraw, so that the tree is filled from a
        // fresh read. Callers return at once on false and do not touch the payment they had
        // selected before.
        f.Ecole()->Cache(TCacheEcole::RepasPaiements).Release();
        ArgentCptRepasAffiche(f, nullptr);
    } catch (const Exception &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    }
    return false;
}

// A receipt of the new payment through the fee account's receipt.
void ArgentCptRepasRecu(TFrmCompteRepas &f, const TRepasPaiement &paiement)
{
    // Amount and remark are taken from the written payment, not from the dialog.
    ImprimeRecuAutreModule(&f, f.Ecole(), f.Eleve(), paiement.MONTANT, paiement.REMARQUE);
}

} // namespace

// One path serves both commands: `ajout` true creates a payment, false modifies the selected one.
// The steps are selection, dialog, amount check, guarded write, refusal test, display and receipt,
// and a return at any of them skips the rest.
void SaisiePaiementCompteRepas(TFrmCompteRepas &f, bool ajout)
{
    TEcole *ecole = f.Ecole();
    TEleve *eleve = f.Eleve();
    TPersonnel *personnel = f.Personnel();
    // The pupil branch further down dereferences `eleve` without a test of its own. It relies on
    // PersonneChoisie() holding only when there is a pupil or a staff member.
    if (!ecole || !f.PersonneChoisie())
        return;
    // Stays null for an addition, and the tests on it below tell the two cases apart.
    TRepasPaiement *paiement = nullptr;
    if (!ajout) {
        paiement = f.PaiementSelectionne();
        if (!paiement) {
            ShowMessage(kArgentCptRepasChoisirPaiement);
            return;
        }
        // A payment that came from a transfer is refused before the dialog opens, so nothing is
        // typed in vain.
        if (paiement->TYPE_PAIEMENT == kPaiementRepasTransfert) {
            ShowWarning(kArgentRepasModifTransfertRefus);
            return;
        }
    }
    TFrmAjoutPaiementEleve dialogue(&f);
    dialogue.SetMode(1);
    QStringList types;
    // The labels go in by rising type number, which makes a position in the list equal to the
    // type. The index read back after the dialog depends on this order.
    for (int t = 0; t < kTypesPaiementRepas; ++t)
        types << TypePaiementRepasLabel(t);
    dialogue.TypesPaiement(types);
    if (paiement)
        dialogue.AffichePaiement(paiement->MONTANT, paiement->DATE_PAIEMENT, paiement->REMARQUE,
                                 paiement->TYPE_PAIEMENT, PaiementRepasVerrouille(*paiement));
    else
        dialogue.AfficheNouveauPaiement(0);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;

    TSaisieArgentRepas saisie;
    saisie.Date = TDateTime::FromDate(dialogue.dtpDatePaiement->date());
    // Qt gives -1 for a combo box without a current entry, and qMax turns it into type 0.
    saisie.TypePaiement = qMax(0, dialogue.cmbTypePaiement->currentIndex());
    saisie.Remarque = dialogue.memoRemarque->toPlainText();
    // A bank line's payment keeps its amount: only its remark is written.
    if (!paiement || !PaiementRepasVerrouille(*paiement)) {
        // The check returns an empty text when the amount is accepted and writes the value through
        // the pointer. On a refusal the dialog is already closed and nothing has been written.
        if (const QString refus = ControleMontantArgentRepas(dialogue.edMontant->text(), &saisie.Montant);
            !refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
    } else {
        // The stored amount is passed back, whatever the amount field holds.
        saisie.Montant = paiement->MONTANT;
    }
    const bool recu = ajout && dialogue.cbRecu->isChecked();
    QString refus;
    // For a modification this already is the payment to select afterwards. An addition replaces it
    // with the new object, through the out parameter for staff or the return value for pupils.
    TRepasPaiement *fait = paiement;
    // The captures are by reference, so `refus` and `fait` carry the outcome out of the lambda.
    // The pupil addition is the one branch without a refusal text, which leaves `refus` empty.
    if (!ArgentCptRepasProtege(f, [&] {
            if (personnel && ajout)
                refus = CreePaiementRepasPersonnel(*ecole, *personnel, saisie, &fait);
            else if (personnel)
                refus = ModifiePaiementRepasPersonnel(*ecole, *paiement, saisie);
            else if (ajout)
                fait = AjoutePaiementRepas(*ecole, eleve->ELEVE_ID, saisie);
            else
                refus = ModifiePaiementRepas(*ecole, *paiement, saisie);
        }))
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    ArgentCptRepasAffiche(f, fait);
    // The receipt comes last, once the write is accepted and displayed. Staff have their own
    // receipt, which also takes the user code; pupils go through the fee module.
    if (recu && fait && personnel)
        ImprimeRecuRepasPersonnel(f, ecole->CodeUtilisateur, *personnel, *fait);
    else if (recu && fait)
        ArgentCptRepasRecu(f, *fait);
}

void SupprimePaiementCompteRepas(TFrmCompteRepas &f)
{
    TEcole *ecole = f.Ecole();
    if (!ecole || !f.PersonneChoisie())
        return;
    TRepasPaiement *paiement = f.PaiementSelectionne();
    if (!paiement) {
        ShowWarning(kTransfertChoisirPaiement);
        return;
    }
    // Confirmation is asked only once a row is known to be selected.
    if (!ConfirmDeletion())
        return;
    QString refus;
    if (!ArgentCptRepasProtege(f, [&] {
            // Both routines return a refusal text, empty when the payment was deleted.
            refus = f.Personnel() ? SupprimePaiementRepasPersonnel(*ecole, paiement)
                                  : SupprimePaiementRepas(*ecole, paiement);
        }))
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    // The deleted payment cannot be selected again, so the first remaining row of the payments
    // section is asked for.
    ArgentCptRepasAffiche(f, nullptr, kSectionPaiementsRepas);
}

void TransferePaiementCompteRepas(TFrmCompteRepas &f)
{
    TEcole *ecole = f.Ecole();
    TEleve *eleve = f.Eleve();
    if (!ecole || !eleve)
        return;
    TRepasPaiement *source = f.PaiementSelectionne();
    // A payment that is itself a transfer cannot be a source; it gets the same message as an empty
    // selection.
    if (!source || source->TYPE_PAIEMENT == kPaiementRepasTransfert) {
        ShowWarning(kTransfertChoisirPaiement);
        return;
    }
    TFrmTransfertPaiement dialogue(&f);
    dialogue.InitFromRepas(ecole, source->Id, eleve);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    const TCibleTransfert cible = dialogue.Cible();
    // An accepted dialog may still come back without a target pupil, hence this second test before
    // any write.
    if (!cible.Eleve) {
        ShowWarning(kTransfertChoisirPaiement);
        return;
    }
    TResultatTransfertRepas resultat;
    if (!ArgentCptRepasProtege(f, [&] { resultat = TransferePaiementRepas(*ecole, *source, *eleve, cible); }))
        return;
    if (!resultat.Refus.isEmpty()) {
        ShowWarning(resultat.Refus);
        return;
    }
    // The row made current is the debit created by the transfer, not the source payment.
    ArgentCptRepasAffiche(f, resultat.Debit);
}

// Follows the same path as SaisiePaiementCompteRepas, with its own dialog, no receipt and two
// payment types only.
void SaisieRemboursementCompteRepas(TFrmCompteRepas &f, bool ajout)
{
    TEcole *ecole = f.Ecole();
    TEleve *eleve = f.Eleve();
    TPersonnel *personnel = f.Personnel();
    if (!ecole || !f.PersonneChoisie())
        return;
    TRepasPaiement *remboursement = nullptr;
    if (!ajout) {
        remboursement = f.RemboursementSelectionne();
        if (!remboursement) {
            ShowWarning(kArgentCptRepasChoisirRemboursement);
            return;
        }
    }
    TFrmRemboursementRepas dialogue(&f);
    // The last argument is true for a refund of any type but cash. An addition skips this call and
    // keeps the dialog's initial state.
    if (remboursement)
        dialogue.AfficheRemboursement(remboursement->MONTANT, remboursement->DATE_PAIEMENT, remboursement->REMARQUE,
                                      remboursement->TYPE_PAIEMENT != kPaiementRepasLiquide);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    TSaisieArgentRepas saisie;
    // The amount is typed positive: the refund's sign is its own.
    if (const QString refus = ControleMontantArgentRepas(dialogue.edMontant->text(), &saisie.Montant);
        !refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    saisie.Date = TDateTime::FromDate(dialogue.dtpDatePaiement->date());
    saisie.TypePaiement = dialogue.rbVirement->isChecked() ? kPaiementRepasVirement : kPaiementRepasLiquide;
    saisie.Remarque = dialogue.memoRemarque->toPlainText();
    TRepasPaiement *fait = remboursement;
    QString refus;
    // Modifying a pupil's refund returns no text, and adding one returns the object, so `refus`
    // can be filled only by the two staff routines.
    if (!ArgentCptRepasProtege(f, [&] {
            if (personnel && ajout)
                refus = CreeRemboursementRepasPersonnel(*ecole, *personnel, saisie, &fait);
            else if (personnel)
                refus = ModifieRemboursementRepasPersonnel(*ecole, *remboursement, saisie);
            else if (ajout)
                fait = AjouteRemboursementRepas(*ecole, eleve->ELEVE_ID, saisie);
            else
                ModifieRemboursementRepas(*ecole, *remboursement, saisie);
        }))
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    ArgentCptRepasAffiche(f, fait);
}

void SupprimeRemboursementCompteRepas(TFrmCompteRepas &f)
{
    TEcole *ecole = f.Ecole();
    if (!ecole || !f.PersonneChoisie())
        return;
    TRepasPaiement *remboursement = f.RemboursementSelectionne();
    if (!remboursement) {
        ShowWarning(kArgentCptRepasChoisirRemboursementSuppr);
        return;
    }
    if (!ConfirmDeletion())
        return;
    QString refus;
    if (!ArgentCptRepasProtege(f, [&] {
            // Only the staff routine can refuse; for a pupil `refus` stays empty and the display
            // follows directly.
            if (f.Personnel())
                refus = SupprimeRemboursementRepasPersonnel(*ecole, remboursement);
            else
                SupprimeRemboursementRepas(*ecole, remboursement);
        }))
        return;
    if (!refus.isEmpty()) {
        ShowWarning(refus);
        return;
    }
    ArgentCptRepasAffiche(f, nullptr, kSectionRemboursementsRepas);
}

// The actions are set on the window class through static calls, so no window has to exist yet. An
// action receives the window alone, which is why the lambdas fix the add or modify flag, while the
// delete and transfer functions fit as they are.
void InstallArgentCompteRepas()
{
    using C = TCommandeCompteRepas;
    TFrmCompteRepas::SetActionCompteRepas(C::AjouterPaiement,
                                          [](TFrmCompteRepas &f) { SaisiePaiementCompteRepas(f, true); });
    TFrmCompteRepas::SetActionCompteRepas(C::ModifierPaiement,
                                          [](TFrmCompteRepas &f) { SaisiePaiementCompteRepas(f, false); });
    TFrmCompteRepas::SetActionCompteRepas(C::SupprimerPaiement, SupprimePaiementCompteRepas);
    TFrmCompteRepas::SetActionCompteRepas(C::TransfererPaiement, TransferePaiementCompteRepas);
    TFrmCompteRepas::SetActionCompteRepas(
        C::AjouterRemboursement, [](TFrmCompteRepas &f) { SaisieRemboursementCompteRepas(f, true); });
    TFrmCompteRepas::SetActionCompteRepas(
        C::ModifierRemboursement, [](TFrmCompteRepas &f) { SaisieRemboursementCompteRepas(f, false); });
    TFrmCompteRepas::SetActionCompteRepas(C::SupprimerRemboursement, SupprimeRemboursementCompteRepas);
}

#pragma once

// The individual account's operations on fees, payments, refunds and
// cancellations, hung on its commands: the dialogs shown, the operation run
// (fees/OperationsCompte.h) and the tree rebuilt or patched once saved.

#include "fees/OperationsCompte.h"

class TFrmAjoutPaiementEleve;
class TFrmCompteIndividuel;

// Hangs the operations on the account's commands (at start-up).
void InstallCommandesCompte();

// After a refusal because another workstation wrote meanwhile: the year's
// fee movements read again and the account shown as stored.
void RelitCompte(TFrmCompteIndividuel &w);

// What the account's selection gives the payment operations.
TContextePaiement ContextePaiement(const TFrmCompteIndividuel &w);

// The payment dialog made as the preparation says, before it is shown.
void PrepareDialoguePaiement(TFrmAjoutPaiementEleve &d, const TPreparationPaiement &p);
// What the dialog gives back once closed with OK.
TSaisiePaiement LitDialoguePaiement(const TFrmAjoutPaiementEleve &d, const TPreparationPaiement &p);

void EditFee(TFrmCompteIndividuel &w, bool ajout);
void DeleteFee(TFrmCompteIndividuel &w);
void RestoreFee(TFrmCompteIndividuel &w);
// (add, mode, reassign, reduction) as each command gives them.
void EditPayment(TFrmCompteIndividuel &w, bool ajout, int mode, bool reattribuer, bool reduction);
void DeletePayment(TFrmCompteIndividuel &w, bool confirmer);
void CancelFee(TFrmCompteIndividuel &w);
void RemoveCancellation(TFrmCompteIndividuel &w);

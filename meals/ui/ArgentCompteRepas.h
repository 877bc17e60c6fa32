#pragma once

class TFrmCompteRepas;

// The money commands of the pupil meal account through their dialogs: the
// shared payment dialog, the refund dialog and the transfer dialog. The
// writes are meals/ArgentRepas's; a refusal or a failed write is shown and
// leaves the account as it was.

// "Ajouter un paiement" (with its receipt) and "Modifier un paiement".
void SaisiePaiementCompteRepas(TFrmCompteRepas &fenetre, bool ajout);
void SupprimePaiementCompteRepas(TFrmCompteRepas &fenetre);
void TransferePaiementCompteRepas(TFrmCompteRepas &fenetre);
void SaisieRemboursementCompteRepas(TFrmCompteRepas &fenetre, bool ajout);
void SupprimeRemboursementCompteRepas(TFrmCompteRepas &fenetre);

// The account's money commands on the window.
void InstallArgentCompteRepas();

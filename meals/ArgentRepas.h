#pragma once

// The money of a pupil's meal account without its window: payments and
// refunds entered by hand, a payment's deletion with what was taken from it,
// and a payment moved to another pupil's meal, fee or childcare account.
// Each action is one money transaction (core/TransactionArgent.h): on
// failure nothing is written, the year's lists are as before and the error
// is raised for the window to show. Under the money lock, a change or a
// deletion reads its movement again and a transfer what is left of its
// source: another workstation's change since the list read them refuses
// the action (EDatabaseError of kind RowChanged, in French).

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QString>

class TEcole;
class TEleve;
class TRepasPaiement;
class TRepasPaiements;
struct TCibleTransfert;

extern const QString kArgentRepasMontantRefus; // "Veuillez indiquer un montant supérieur à 0 euro"
extern const QString
    kArgentRepasModifTransfertRefus;               // "Impossible de modifier un paiement de type "Transfert""
extern const QString kArgentRepasReportSoldeRefus; // "Ce paiement fait partie du transfert de solde"
extern const QString kArgentRepasMemeEleveRefus;
// Refusals of a movement another workstation deleted or changed since the
// window showed it, and of a payment whose transfers it changed.
extern const QString kArgentRepasLigneSupprimee;
extern const QString kArgentRepasLigneChangee;
extern const QString kArgentRepasTransfertsChanges;

// MODULE_TYPE_TRANSFERT of a meal row: where the other row of its transfer
// lives. 2 is an older writing of the fee side.
constexpr int kArgentRepasVersRepas = 0;
constexpr int kArgentRepasVersFrais = 1;
constexpr int kArgentRepasVersFraisAncien = 2;
constexpr int kArgentRepasVersGarderie = 3;

// The amount typed for a payment or a refund: above 0 with at most two
// decimals; empty when accepted (`montant` then receives it). The sign is
// the action's.
QString ControleMontantArgentRepas(const QString &texte, Currency *montant = nullptr);

// What the payment or refund dialog gives back. A refund's type is 0 (cash)
// or 1 (bank transfer); its amount is the typed one, stored negated.
struct TSaisieArgentRepas
{
    Currency Montant;
    TDateTime Date;
    int TypePaiement = 0;
    QString Remarque;
};

// Matched with a bank statement line: amount, date and type stay as the
// line gave them.
bool PaiementRepasVerrouille(const TRepasPaiement &paiement);

// The amount a row of a transfer gets when `saisi` is typed on it or on its
// other row: a negative row stays negative.
Currency MontantSigneLigneLiee(Currency actuel, Currency saisi);

// A staff member's movement: `eleveId` 0 and his PERSONNEL_ID.
TRepasPaiement *AjoutePaiementRepas(TEcole &ecole, int eleveId, const TSaisieArgentRepas &saisie,
                                    int personnelId = 0);
// Empty when written; else the refusal, nothing changed. A row of a
// transfer changes with its other row (meal, fee or childcare).
QString ModifiePaiementRepas(TEcole &ecole, TRepasPaiement &paiement, const TSaisieArgentRepas &saisie);
// The two rows of a transfer together, by the sign rule.
void ModifieLigneLieeRepas(TEcole &ecole, TRepasPaiement &paiement, const TSaisieArgentRepas &saisie);

TRepasPaiement *AjouteRemboursementRepas(TEcole &ecole, int eleveId, const TSaisieArgentRepas &saisie,
                                         int personnelId = 0);
void ModifieRemboursementRepas(TEcole &ecole, TRepasPaiement &remboursement,
                               const TSaisieArgentRepas &saisie);
void SupprimeRemboursementRepas(TEcole &ecole, TRepasPaiement *remboursement);

// Deletes the payment, the other row of its own transfer and the transfers
// taken from it with their other rows, in whichever table they live.
// Empty when done (the items are freed); else the refusal.
QString SupprimePaiementRepas(TEcole &ecole, TRepasPaiement *paiement);

// What can still be moved out of the payment: its amount minus the
// outgoing rows already taken from it, whatever account they went to.
Currency MaximumTransfertRepas(const TRepasPaiements &paiements, int paiementId);

// The outgoing row's remark for the module and the pupil chosen.
QString RemarqueDebitTransfertRepas(const QString &module, const TEleve &eleve, const TEleve &cible);

struct TResultatTransfertRepas
{
    QString Refus; // nothing written
    TRepasPaiement *Debit = nullptr;
    int CreditId = 0;
};
// Moves `cible.Montant` of the payment to the chosen pupil's account in the
// chosen module (kModuleTransfertFrais, ...Repas, ...Garderie).
TResultatTransfertRepas TransferePaiementRepas(TEcole &ecole, TRepasPaiement &source, const TEleve &eleve,
                                               const TCibleTransfert &cible);

#pragma once

// The operations of a pupil's fee account on fees, payments, refunds and
// cancellations, without their window: what the payment dialog shows for a
// command, and each change written through the year's collections in one
// transaction. A failure gives the collections back as they were and raises
// the error; nothing of the tree is to change then.

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "fees/CompteIndividuel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TEcole;
class TExtraits;
class TFrais;
class TPaiementEleve;

// The payment dialog's modes used by the account.
constexpr int kModeDialoguePaiement = 0;
constexpr int kModeDialogueRemboursement = 3;

enum class TOptionRemboursement { Aucune, Complet, TropPercu, Caution, Retenue };

extern const QString kCompteChoisirPaiement; // "Veuillez sélectionnez un paiement."
extern const QString kCompteReportDistribue; // a carried-over part cannot be modified
extern const QString kCompteRemboursementSansFrais;
extern const QString kCompteRemboursementSansAttribution;
extern const QString kCompteFraisAdaptatifModif;
extern const QString kCompteFraisAdaptatifSuppr;
extern const QString kCompteTransfertSolde; // "Ce paiement fait partie du transfert de solde"
extern const QString kCompteFaitPartieRemboursement;
extern const QString kCompteChoisirAnnulation;
extern const QString kCompteFraisRestaure;

// What the account knows when a payment command is given.
struct TContextePaiement
{
    int EleveId = 0;
    TFrais *Frais = nullptr;            // the selected fee row's fee
    TPaiementEleve *Paiement = nullptr; // the selected payment
    TFrais *FraisParent = nullptr;      // the fee of the payment's parent row
    bool SousAutresPaiements = false;   // the payment is not under a fee row
    TListeFraisCompte FraisAffiches;    // the shown fees, in the tree's order
    bool Provision = false;             // FLG_PROVIS
};

// The fee of the selection: the selected fee, else the parent fee of the
// selected payment.
TFrais *FraisDeLaSelection(const TContextePaiement &c);

// How the payment dialog is prepared for one command, as data.
struct TPreparationPaiement
{
    QString Refus; // not empty: the command stops with this warning
    int Mode = kModeDialoguePaiement;
    QString Caption;
    QList<int> Types; // the kinds offered, in order; the entry's text is the kind's label
    int Type = 0;     // the kind chosen
    bool TypesActifs = true;
    TListeFraisCompte ChoixFrais; // the first entry empty
    int ChoixFraisIndex = 0;      // -1: no entry selected
    bool ChoixFraisActif = true;
    QString Montant;
    TDateTime Date;
    QString Remarque;
    bool Recu = true;
    bool RecuActif = true;
    // The refund choices: enabled and ticked.
    bool CompletActif = true, CompletCoche = false;
    bool TropPercuActif = true, TropPercuCoche = true;
    bool CautionActif = true, CautionCoche = false;
    bool RetenueActif = true, RetenueCoche = false;
    Currency LimiteTropPercu;
    Currency LimiteRemboursable;
    Currency MontantPaye;     // SetAmounts: the fee's amount handed to the dialog
    bool Verrou = false;      // amount, date and kind locked, receipt unticked
    bool JoueComplet = false; // the full refund's click is played at opening
};

// EditPayment's steps up to the show: (add, mode, reassign, reduction) as
// the commands give them.
TPreparationPaiement PreparePaiement(TEcole &ecole, const TContextePaiement &c, bool ajout, int mode,
                                     bool reattribuer, bool reduction);

// What the dialog gives back on OK.
struct TSaisiePaiement
{
    Currency Montant; // as typed (a refund is made negative here)
    TDateTime Date;
    int Type = 0;
    TFrais *Frais = nullptr; // the fee chosen; null for the empty entry
    QString Remarque;
    TOptionRemboursement Option = TOptionRemboursement::Aucune;
};

// Creates a payment, a reduction or a refund with what its option writes
// (cancellation, attribution flags, deposit-refund fee). Answers the new
// row (the last payment). Refused: nothing written, `refus` set, null. A
// database error raises once the collections are back.
TPaiementEleve *CreePaiementCompte(TEcole &ecole, const TContextePaiement &c, int mode,
                                   const TSaisiePaiement &s, QString *refus = nullptr);
// Changes the payment (a transfer row with its sign and its fee-side twin).
void ModifiePaiementCompte(TEcole &ecole, const TContextePaiement &c, int mode, TPaiementEleve &p,
                           const TSaisiePaiement &s);

enum class TResultatSuppression {
    Refusee,      // a warning was shown
    Abandonnee,   // not confirmed
    Reconstruire, // the account is to be rebuilt and sorted
    Supprimee,    // the row is gone: refill the parent fee row and the totals
};
// "Supprimer le paiement": a bank split or a distribution from a carry-over
// gives its amount back; refund and carry-over rows are refused; otherwise,
// confirmed, the other side of its transfers (fees, meals, childcare) and
// the transfers taken from it go with it.
// `lignes`: the year's bank lines, whose amount a split row is weighed against.
TResultatSuppression SupprimePaiementCompte(TEcole &ecole, TPaiementEleve *p, bool confirmer,
                                            const TExtraits *lignes = nullptr);

// "Ajouter une annulation": the attribution marked refunded and, unless the
// pupil has one, a cancellation row of minus the fee's amount dated today.
// False when the pupil has no attribution of the fee.
bool AjouteAnnulationCompte(TEcole &ecole, int eleveId, TFrais &frais);
// "Supprimer l'annulation", with its checks and confirmation. True when the
// account is to be rebuilt.
bool SupprimeAnnulationCompte(TEcole &ecole, int eleveId, TFrais *frais, TPaiementEleve *selection,
                              bool provision);

// "Supprimer le frais" on a fee row with child rows, "conserver": the fee
// cancelled, its payments kept.
bool ConserveFraisCompte(TEcole &ecole, int eleveId, TFrais &frais);
// On a fee row without child rows: the pupil's attribution deleted, and the
// fee too when no pupil has it any more. Confirmation asked by the caller.
void SupprimeAttributionCompte(TEcole &ecole, int eleveId, TFrais &frais);
// What "Supprimer le frais" does before any dialog: refused (message), the
// choice of TFrmSuppressionFrais (the row has children), or a confirmation.
struct TSuppressionFraisPrevue
{
    QString Refus;
    bool AvecPaiements = false;
};
TSuppressionFraisPrevue PrevoitSuppressionFrais(TFrais *frais, bool ligneAvecEnfants);

// "Restaurer ce frais": true, with the attribution cleared, when the pupil's
// attribution of the fee was marked to refund.
bool RestaureFraisCompte(TEcole &ecole, int eleveId, TFrais &frais);

// The fee wizard's page: a simple fee of the year charged to the pupil, new
// (frais null) or modified. Answers the fee, saved with its attribution.
struct TSaisieFraisSimple
{
    QString Libelle;
    int TypeComptabilisation = 0;
    Currency Montant;
    TDateTime DateFrais;
    TDateTime DateEcheance;
    bool Facultatif = false;
};
// The checks of the page, in order; empty when it may be saved.
QString RefusFraisSimple(const TEcole &ecole, const TSaisieFraisSimple &s);
TFrais *EnregistreFraisSimple(TEcole &ecole, int eleveId, TFrais *frais, const TSaisieFraisSimple &s);

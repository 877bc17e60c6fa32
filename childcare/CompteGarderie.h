#pragma once

// A pupil's childcare account without its window: the tree the window
// shows, the refusals and rights of its commands, the presences typed by
// date and time, and the money (payments, refunds, transfers to another
// account, deletions with what hangs on them). Each write is one
// transaction: on failure nothing is written, the lists are as before and
// the error is raised for the window to show. Money writes take the money
// lock and read again, under it, what they spend or delete: another
// workstation's change since the window showed it refuses the write
// (EDatabaseError of kind RowChanged, in French).

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>

class TEcole;
class TEleve;
class TExtraits;
class TGarderiesEleve;
class TGarderiesPaiement;
class TGarderiesPaiements;
struct TCibleTransfert;
struct TUser;

// Texts of the window's refusals and questions.
extern const QString kGarderieChoisirEleve;              // "Veuillez sélectionner un élève."
extern const QString kGarderieChoisirPresence;           // "Veuillez sélectionner une présence." (modify)
extern const QString kGarderieChoisirGarderie;           // "Veuillez sélectionner une garderie." (delete)
extern const QString kGarderieChoisirPaiementModif;      // "Veuillez sélectionnez un paiement." (plain box)
extern const QString kGarderieChoisirPaiement;           // "Veuillez sélectionner un paiement."
extern const QString kGarderieChoisirRemboursementModif; // "Veuillez sélectionnez un remboursement."
extern const QString kGarderieChoisirRemboursement;      // "Veuillez sélectionner un remboursement."
extern const QString kGarderieModifTransfertRefus; // "Impossible de modifier un paiement de type "Transfert""
extern const QString kGarderieAnneeAnterieureRefus; // "Impossible de modifier dans une année antérieure."
extern const QString kGarderieDejaEncodee; // "Une garderie du même type a déjà été encodée ..."
extern const QString kGarderieFonctionNonImplementee; // "Fonction non implémentée"
extern const QString kGarderieMontantRefus;           // "Veuillez indiquer un montant supérieur à 0 euro"
// A movement or a presence another workstation deleted or changed since
// the window showed it, and transfers it took from a payment meanwhile.
extern const QString kGarderieLigneSupprimee;
extern const QString kGarderieLigneChangee;
extern const QString kGarderieTransfertsChanges;

// "La combinaison date et heure indiquée ne correspond à aucun tarif de
// garderie : ", a line break, "Le <dddd d mmmm yyyy> à <heure tapée>".
QString RefusSansTarifGarderie(TDateTime jour, const QString &heureTapee);
// The typed time that is not a time of day.
QString RefusHeureGarderie(const QString &heureTapee);

// ---- The tree ---------------------------------------------------------

constexpr int kLignesReserveCompteGarderie = 31;

extern const QString kSectionPaiementsGarderie;      // "Paiements"
extern const QString kSectionCommandesGarderie;      // "Commandes", never shown
extern const QString kSectionRemboursementsGarderie; // "Remboursement"

enum class TGenreLigneCompteGarderie { Vide, Entete, Paiement, Mois, Presence, Remboursement };

// Columns "Libellé", "Date", "Entrée", "Sortie", "Montant", "Tri". Rows name
// their movement or presence by identifier: the window keeps no item across
// a release of the year's lists.
struct TLigneCompteGarderie
{
    TGenreLigneCompteGarderie Genre = TGenreLigneCompteGarderie::Vide;
    QString Libelle, Date, Entree, Sortie, Montant, Tri;
    int PaiementId = 0; // payment and refund rows
    int PresenceId = 0; // presence rows
    int Mois = 0;       // month rows, 1 to 12
    QList<TLigneCompteGarderie> Enfants;
};

struct TArbreCompteGarderie
{
    // The pool's top-level rows: the groups where they took a row, blank
    // rows after.
    QList<TLigneCompteGarderie> Racines;
    const TLigneCompteGarderie *Section(const QString &titre) const;
};

// The months of the school year in the tree's order: 8 to 12, then 1 to 7.
const QList<int> &MoisCompteGarderie();
// "août" ... "juillet", lower case; empty outside 1 to 12.
QString LibelleMoisCompteGarderie(int mois);

// Payments of the pupil (refund flag clear) in collection order, the months
// that have presences, the refunds when there are any.
TArbreCompteGarderie ConstruitArbreCompteGarderie(const TGarderiesPaiements &paiements,
                                                  const TGarderiesEleve &presences, int eleveId);
// The year's balance of the pupil (payments with their signs less presences).
Currency BalanceCompteGarderie(const TGarderiesPaiements &paiements, const TGarderiesEleve &presences,
                               int eleveId);

// "  Détail du virement" of a payment or refund carrying a bank line the
// window holds; hidden for any other row.
struct TDetailVirementGarderie
{
    bool Visible = false;
    QString DonneurOrdre, CompteDonneur, DateVirement, Montant;
};
TDetailVirementGarderie DetailVirementGarderie(const TGarderiesPaiement *paiement, const TExtraits *extraits);

// ---- Rights -----------------------------------------------------------

enum class TCommandeCompteGarderie {
    AjouterGarderie, // left part of the presence button
    MenuGarderie,    // its right part
    ModifierGarderie,
    SupprimerGarderie,
    AjouterPaiement, // left part and menu of the payment button
    ModifierPaiement,
    SupprimerPaiement,
    TransfererPaiement,
    AjouterRemboursement, // left part and menu of the refund button
    ModifierRemboursement,
    SupprimerRemboursement,
};
// What the command asks of the user when it starts: empty when allowed,
// else the warning. A past year refuses a payment's deletion.
QString RefusDroitCompteGarderie(TCommandeCompteGarderie commande, const TUser &utilisateur,
                                 bool anneePassee);

// ---- Presences ----------------------------------------------------------

struct TSaisieGarderie
{
    TDateTime Jour;     // the calendar's day
    QString HeureTapee; // the time edit's text
};
struct TResultatGarderie
{
    QString Refus; // a refusal: nothing written
    int PresenceId = 0;
};
// A new presence (presenceId 0) or the pupil's presence of that identifier
// changed: kind found from the typed time, priced from the tariffs less
// the pupil's activity of the day. A morning keeps the time as entry, an
// evening or a Wednesday as exit; missing times come from the tariffs.
TResultatGarderie EnregistreGarderie(TEcole &ecole, TEleve &eleve, const TSaisieGarderie &saisie,
                                     int presenceId = 0);
// The deletion log's row and the deletion, together. Empty when done, else
// the refusal.
QString SupprimeGarderie(TEcole &ecole, TEleve &eleve, int presenceId);

// ---- Money ----------------------------------------------------------------

// The amount typed for a payment or a refund: above 0, at most two
// decimals; empty when accepted (`montant` then receives it).
QString ControleMontantArgentGarderie(const QString &texte, Currency *montant = nullptr);

struct TSaisieArgentGarderie
{
    Currency Montant; // typed, positive; a refund's sign is its own
    TDateTime Date;
    int TypePaiement = 0; // a refund: 0 cash, 1 bank transfer
    QString Remarque;
};

// Matched with a bank statement line: amount, date and type stay.
bool PaiementGarderieVerrouille(const TGarderiesPaiement &paiement);

// The new payment's identifier.
int AjoutePaiementGarderie(TEcole &ecole, int eleveId, const TSaisieArgentGarderie &saisie);
// Empty when written, else the refusal. A bank line's payment takes the
// remark only; a transfer row is refused.
QString ModifiePaiementGarderie(TEcole &ecole, int paiementId, const TSaisieArgentGarderie &saisie);
int AjouteRemboursementGarderie(TEcole &ecole, int eleveId, const TSaisieArgentGarderie &saisie);
QString ModifieRemboursementGarderie(TEcole &ecole, int remboursementId, const TSaisieArgentGarderie &saisie);
QString SupprimeRemboursementGarderie(TEcole &ecole, int remboursementId);
// Deletes the movement, the other end of its own transfer and the transfers
// taken from it with their other ends. The other end is found in the one
// table its MODULE_TYPE_TRANSFERT names (0 childcare, 1 fees, 2 meals; 3,
// which the meal account writes on what it credits here, a meal row), and
// only when it names this row back. Empty when done, else the refusal.
QString SupprimePaiementGarderie(TEcole &ecole, int paiementId);

// The transfer dialog's maximum: TGarderiesPaiements::RemainingToTransfer.
Currency MaximumTransfertGarderie(const TGarderiesPaiements &paiements, int paiementId);
// The outgoing row's remark for the module chosen and the pupil chosen.
QString RemarqueDebitTransfertGarderie(const QString &module, const TEleve &eleve, const TEleve &cible);

struct TResultatTransfertGarderie
{
    QString Refus; // nothing written
    int DebitId = 0;
    int CreditId = 0;
};
// Moves `cible.Montant` of the pupil's payment to the chosen pupil's
// account in the chosen module (the transfer dialog's module names): a
// negative type-5 row here, the positive row in the target's table, each
// naming the other.
TResultatTransfertGarderie TransferePaiementGarderie(TEcole &ecole, int paiementId, const TEleve &eleve,
                                                     const TCibleTransfert &cible);

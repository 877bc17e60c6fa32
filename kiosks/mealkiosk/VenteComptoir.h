#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QString>
#include <functional>

class TPersonnel;
class TPersonnels;
class TRepasPaiements;

// The counter sale of the meal kiosk: a staff member (the cashier) sells
// meals and products to a visitor who pays cash. The meals are booked on the
// school's counter customer (the first staff member flagged
// FLG_ACHAT_DIRECT) with the cashier in ACHAT_BY_ID, and a cash payment of
// the ticket's total balances them, so that the counter customer's account
// is left as it was. Rows and payment land together or not at all; so does
// their cancellation. A sale needs the database: it writes no movement line
// (a line without matricule would be reported by a later replay as a sale
// left unrecorded).

extern const QString kVenteComptoirInactive;     // "Le mode caisse enregistreuse n'est pas activé"
extern const QString kVenteComptoirBadgeInconnu; // the cashier's badge names nobody

// The cashier of a badge: the staff member whose MATRICULE is the code, else
// the one whose CODE_CARTE is; null for a blank code or nobody.
TPersonnel *TrouveCaissier(const TPersonnels &personnels, const QString &code);

// "Paiement liquide ajouter par NOM Prénom à 12:34:56".
QString RemarquePaiementLiquide(const QString &caissierNomPrenom, TDateTime moment);

// One sale as the kiosk validates it: one entry per unit sold, at the
// visitor's price (TARIF_5 under FLG_TARIF, else MONTANT), rounded to the
// cent as the ticket rounds it.
struct TArticleVente
{
    int TypeRepasId = 0;
    Currency Prix;
};

struct TVenteComptoir
{
    int ClientId = 0;   // the counter customer's PERSONNEL_ID
    int CaissierId = 0; // the cashier's PERSONNEL_ID
    QString CaissierNomPrenom;
    int AnneeScolaire = 0;
    int BorneId = 0;
    QString Machine;  // empty: GetComputerNameStr()
    QString Version;  // empty: GetVersionApplication()
    TDateTime Moment; // the order's one stamp (MomentCommande)
    QList<TArticleVente> Articles;
    // The ticket's total, which the payment carries.
    Currency Total() const;
};

// What a recorded sale leaves behind, for its cancellation.
struct TVenteEnregistree
{
    QList<int> Repas; // REPAS_ELEVE_ID of its rows, in order
    int Paiement = 0; // REPAS_PAIEMENT_ID of its cash payment
    int ClientId = 0;
    int AnneeScolaire = 0;
    Currency Total;
    bool Vide() const { return Repas.isEmpty() && Paiement == 0; }
};

// The sale's rows on the counter customer and its cash payment on
// `paiements` (the year's payments, TEcole::GetRepasPaiements), in one money
// transaction with the ticket and order numbers. `avantPaiement` runs between
// the rows and the payment (the tests' fault). A failure raises and leaves
// nothing: no row, no payment, `paiements` as it was.
TVenteEnregistree EnregistreVenteComptoir(const TVenteComptoir &vente, TRepasPaiements &paiements,
                                          const std::function<void()> &avantPaiement = {});

// The cash payment of the ticket, added to `paiements` and saved (inside the
// caller's transaction): MONTANT the total, TYPE_PAIEMENT 0 (cash),
// DATE_PAIEMENT the moment, PERSONNEL_ID the counter customer,
// PAIEMENT_BY_ID the cashier, the remark of RemarquePaiementLiquide. Its
// identifier.
int RecordCashPayment(const TVenteComptoir &vente, TRepasPaiements &paiements);

// The sale's rows deleted by their identifiers (each logged in the
// deleted-meal log) and its payment, in one money transaction. A row or a
// payment removed meanwhile at another workstation is passed over; both are
// read afresh, so what another workstation did is seen. A failure raises and
// leaves everything in place.
void AnnuleVenteComptoir(const TVenteEnregistree &vente, const QString &machine = QString());

// The payment alone, deleted inside the caller's transaction; false when it
// is no longer there.
bool CancelCashPayment(int paiementId, TRepasPaiements &paiements);

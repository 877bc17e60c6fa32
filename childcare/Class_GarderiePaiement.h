#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TDatabase;

// TYPE_PAIEMENT of a childcare account's movement.
constexpr int kPaiementGarderieLiquide = 0;
constexpr int kPaiementGarderieVirement = 1;
constexpr int kPaiementGarderieEnLigne = 2;
constexpr int kPaiementGarderieBancontact = 3;
constexpr int kPaiementGarderieBorne = 4;
constexpr int kPaiementGarderieTransfert = 5;
// "Paiement liquide" ... "Transfert"; empty outside 0 to 5.
QString TypePaiementGarderieLabel(int typePaiement);

// MODULE_TYPE_TRANSFERT: the account at the other end of a transfer.
constexpr int kGarderieTransfertGarderie = 0; // also: no transfer
constexpr int kGarderieTransfertFrais = 1;
constexpr int kGarderieTransfertRepas = 2;

// One movement of a pupil's childcare account: a row of GARDERIE_PAIEMENT,
// signed (refunds and outgoing transfers are negative). Id is
// GARDERIE_PAIEMENT_ID; the identifier columns hold 0 for none.
class TGarderiesPaiement : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    Currency MONTANT;
    int TYPE_PAIEMENT = 0;
    TDateTime DATE_PAIEMENT;
    QString REMARQUE;
    int EXTRAIT_ID = 0;     // the bank statement line
    int ANNEE_SCOLAIRE = 0; // written as the collection's year
    bool FLG_REMBOURSEMENT = false;
    int PARENT_PAIEMENT_ID = 0; // the payment a transfer is taken from
    int TRANSFERT_LIER_ID = 0;  // the row at the transfer's other end
    int MODULE_TYPE_TRANSFERT = 0;

    bool IsTransfert() const { return TYPE_PAIEMENT == kPaiementGarderieTransfert; }
};

class TGarderiesPaiement;
// The decimal text of a row's Id with the row.
using TGarderiesPaiementLines = QList<QPair<QString, TGarderiesPaiement *>>;

// The childcare account movements of one school year. A movement saved
// through it belongs to its year; saving is money of the childcare account.
class TGarderiesPaiements : public TDistributor
{
public:
    explicit TGarderiesPaiements(int anneeScolaire, TDatabase *db = nullptr);

    const int AnneeScolaire;

    TGarderiesPaiement *GetItem(int index) const { return static_cast<TGarderiesPaiement *>(Items[index]); }
    // Null when absent.
    TGarderiesPaiement *FindById(int id) const;
    TGarderiesPaiement *Add(TGarderiesPaiement *item);
    void Delete(TGarderiesPaiement *item);

    // A loaded payment carries the bank line.
    bool ExistsExtrait(int extraitId) const;
    // The pupil's rows of the year that are not refunds, transfers with their
    // sign; 0 for pupil 0.
    Currency TotalPaid(int eleveId) const;
    // The pupil's refunds of the year, as stored (negative).
    Currency TotalRefunds(int eleveId) const;
    // The outgoing half of a transfer taken from the payment: type 5,
    // negative, PARENT_PAIEMENT_ID the payment. Whatever account it went
    // to, this half stays here; a positive row naming the same number as
    // parent may be credited from a meal payment of that number.
    static bool TakenFrom(const TGarderiesPaiement &row, int paiementId);
    // The payment's amount less the rows taken from it; 0 when it is not
    // loaded.
    Currency RemainingToTransfer(int paiementId) const;
    Currency RemainingOfPayment(int paiementId) const { return RemainingToTransfer(paiementId); }
    // The pupil's type-5 rows of the year that are not refunds; 0 and an
    // empty remark for a pupil id not positive. The remark joins the rows'
    // remarks without separator; a row without one replaces what was
    // gathered by "Transfert".
    Currency TotalTransfers(int eleveId, QString &remarque) const;
    // The pupil's rows of the type dated in [debut, fin] (days, the last one
    // whole), refunds left out; for transfers (type 5) only the rows linked
    // both ways (PARENT_PAIEMENT_ID and TRANSFERT_LIER_ID set), refund flag
    // not looked at.
    Currency TotalByType(int eleveId, int typePaiement, TDateTime debut, TDateTime fin) const;
    // A row of a transfer of the payment: the outgoing half (TakenFrom) or
    // the incoming half in this table (module 0). A row the meal account
    // credited here (module 3) names a meal payment as parent.
    static bool TransferOf(const TGarderiesPaiement &row, int paiementId);
    // Appends (no clearing) each row TransferOf the payment.
    void ListTransfersOf(TGarderiesPaiementLines &liste, int paiementId) const;
    // The pupil's rows of the year in collection order (identifier); the
    // list is cleared first.
    int ListOfPupil(int eleveId, QList<TGarderiesPaiement *> &liste) const;
    // The row a transfer names at its other end in this table (module 0);
    // null when it is not loaded or lies in another table.
    TGarderiesPaiement *FindLinkedTransfer(const TGarderiesPaiement *transfert) const;
    // From the database, every school year: clears the list, then each pupil
    // who paid cash or by bank in [debut, fin] (days, the last one whole),
    // once, as decimal text, in the server's order. Refunds left out.
    void ListPayersBetween(QStringList &liste, TDateTime debut, TDateTime fin) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie};
    }

private:
    TDatabase *m_db;
};

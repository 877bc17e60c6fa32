#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QString>

class TDatabase;

// TYPE_PAIEMENT of a childcare account's movement used here.
constexpr int kPaiementGarderieVirement = 1;
constexpr int kPaiementGarderieTransfert = 5;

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
};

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
    // The payment's amount minus the positive rows taken from it
    // (PARENT_PAIEMENT_ID); 0 when it is not loaded.
    Currency RemainingToTransfer(int paiementId) const;
    Currency RemainingOfPayment(int paiementId) const { return RemainingToTransfer(paiementId); }

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Garderie, .Compte = TCompteDroit::Garderie};
    }
};

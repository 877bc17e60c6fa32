#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class TDatabase;

// TYPE_PAIEMENT of a meal account's movement.
constexpr int kPaiementRepasLiquide = 0;
constexpr int kPaiementRepasVirement = 1;
constexpr int kPaiementRepasEnLigne = 2;
constexpr int kPaiementRepasBancontact = 3;
constexpr int kPaiementRepasBorne = 4;
constexpr int kPaiementRepasTransfert = 5;
constexpr int kPaiementRepasTransfertAnnee = 6;
constexpr int kTypesPaiementRepas = 7;
// "Paiement liquide" ... "Transfert d’année scolaire"; empty outside 0 to 6.
QString TypePaiementRepasLabel(int typePaiement);

// One movement of a pupil's (PERSONNEL_ID 0) or staff member's (ELEVE_ID 0)
// meal account: a row of REPAS_PAIEMENT, signed (refunds and outgoing
// transfers are negative). Id is REPAS_PAIEMENT_ID.
class TRepasPaiement : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    Currency MONTANT;
    int TYPE_PAIEMENT = 0;
    TDateTime DATE_PAIEMENT;
    QString REMARQUE;
    int EXTRAIT_ID = 0; // the bank statement line; 0 = none
    int PERSONNEL_ID = 0;
    int ANNEE_SCOLAIRE = 0; // written as the collection's year
    bool FLG_REMBOURSEMENT = false;
    bool FLG_CPAS = false;
    int PARENT_PAIEMENT_ID = 0;
    int TRANSFERT_LIER_ID = 0;
    int MODULE_TYPE_TRANSFERT = 0;
    int PAIEMENT_BY_ID = 0;
    QString AJOUTER_PAR;
    TDateTime DATE_AJOUT; // stored to the minute
    bool FLG_REPORT_QUIO = false;
    Currency MONTANT_ORIGINEL;
    // A terminal top-up's own reference (its pending-credit file); empty
    // (NULL) for every other movement.
    QString REFERENCE_RECHARGE;
};

using TRepasPaiementLines = QList<QPair<QString, TRepasPaiement *>>;

// The meal account movements of one school year. A movement saved through
// it belongs to its year.
class TRepasPaiements : public TDistributor
{
public:
    explicit TRepasPaiements(int anneeScolaire, TDatabase *db = nullptr);

    const int AnneeScolaire;

    TRepasPaiement *GetItem(int index) const { return static_cast<TRepasPaiement *>(Items[index]); }
    // Null when absent.
    TRepasPaiement *FindById(int id) const;
    // Null, nothing added, for a second payment of the same statement line
    // by the same person (same ELEVE_ID and PERSONNEL_ID): the refused item
    // stays the caller's to free. Else the framework's Add.
    TRepasPaiement *Add(TRepasPaiement *item);
    TRepasPaiement *AddSansControle(TRepasPaiement *item);
    void Delete(TRepasPaiement *item);

    bool ExistePaiementExtrait(int eleveId, int extraitId) const;
    bool ExisteExtrait(int extraitId) const;
    // The school year's name of ExisteExtrait.
    bool HasExtrait(int extraitId) const { return ExisteExtrait(extraitId); }
    // A kiosk top-up (type 4) is there.
    bool HasKioskPayments() const;

    // Sums over the items in memory.
    // Not refunds, of the collection's year: those of the pupil (when
    // eleveId is not 0), plus those of the staff member (when personnelId is
    // not 0).
    Currency SumPaiements(int eleveId, int personnelId) const;
    // The same for refunds, as stored (negative).
    Currency SumRemboursements(int eleveId, int personnelId) const;
    // The person's items of the type dated in [debut, fin]: refunds left out,
    // except for transfers (type 5), which count only when linked both ways
    // (PARENT_PAIEMENT_ID and TRANSFERT_LIER_ID set).
    Currency SumByTypeBetween(int personId, bool isStaff, int typePaiement, TDateTime debut,
                              TDateTime fin) const;
    // The person's refunds dated in [debut, fin], as positive amounts.
    Currency SumRemboursementsPeriode(int personId, bool isStaff, TDateTime debut, TDateTime fin) const;
    // The pupil's movements paid by his outside body (FLG_CPAS).
    Currency SumPaiementsCPAS(int eleveId) const;
    // What is left of a payment: its amount minus the positive amounts of
    // the rows derived from it (PARENT_PAIEMENT_ID); 0 when it is not held.
    Currency GetSoldePaiement(int paiementId) const;
    // Appends (no clearing) each transfer (type 5) derived from the payment.
    void ListTransferts(TRepasPaiementLines &liste, int paiementId) const;

    // From the database, every year: clears the list, then each pupil (or
    // staff member) who paid in [debut, fin] (days), once, as decimal text.
    // Pupils: cash, transfer, kiosk and transfer types; staff: cash and
    // transfer. Refunds are left out.
    void ListPupilsPaidBetween(QStringList &liste, TDateTime debut, TDateTime fin) const;
    void ListStaffPaidBetween(QStringList &liste, TDateTime debut, TDateTime fin) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override
    {
        return TDroitEcriture{.Module = ModuleDroit::Repas, .Compte = TCompteDroit::Repas};
    }

private:
    TDatabase *m_db;
};

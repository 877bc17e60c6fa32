#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class TAllFrais;
class TDatabase;
class TFrais;

// TYPE_PAIEMENT of a fee account's movement.
constexpr int kPaiementFraisLiquide = 0;
constexpr int kPaiementFraisVirement = 1;
constexpr int kPaiementFraisEnLigne = 2;
constexpr int kPaiementFraisReduction = 3;
constexpr int kPaiementFraisTransfert = 4;
constexpr int kPaiementFraisTransfertAnnee = 5;
constexpr int kPaiementFraisAnnulation = 6;
constexpr int kTypesPaiementFrais = 7;

// MODULE_TYPE_TRANSFERT: where a transfer's money goes (or, 1, comes from).
constexpr int kTransfertDansFrais = 0;
constexpr int kTransfertVersFrais = 1;
constexpr int kTransfertVersRepas = 2;
constexpr int kTransfertVersGarderie = 3;

// "Paiement liquide" ... "Annulation du frais", indexed by TYPE_PAIEMENT.
extern const QStringList LibellesTypePaiement;

// Money moves: the change right, the finance right and the fee account role.
inline constexpr TDroitEcriture kDroitPaiementsFrais{.Module = ModuleDroit::FraisScolaire,
                                                     .Compte = TCompteDroit::Frais};

// One movement of a pupil's fee account (FRAIS_PAIEMENT), signed: money out
// of the account is negative. Id is FRAIS_PAIEMENT_ID. Flags read true only
// for 1.
class TPaiementEleve : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    Currency MONTANT;
    int TYPE_PAIEMENT = kPaiementFraisLiquide;
    TDateTime DATE_PAIEMENT; // written as it is
    int FRAIS_ID = 0;        // 0: not allocated to a fee
    QString REMARQUE;
    bool FLG_REMBOURSEMENT = false;
    int EXTRAIT_ID = 0;
    int PARENT_PAIEMENT_ID = 0;
    int TRANSFERT_LIER_ID = 0;
    int MODULE_TYPE_TRANSFERT = kTransfertDansFrais;
    int ANNEE_SCOLAIRE2 = 0;
    int ANNEE_SCOLAIRE3 = 0;
    QString AJOUTER_PAR;
    TDateTime DATE_AJOUT; // NULL when 0, to the minute
    bool FLG_REPORT_QUIO = false;
    Currency MONTANT_ORIGINEL;
    int REPORT_ID = 0;
};

using TPaiementEleveLines = QList<QPair<QString, TPaiementEleve *>>;

// The fee movements of a school year Y: those written in Y and those of the
// fees whose span covers Y. Every row it writes gets ANNEE_SCOLAIRE = Y.
class TPaiementsEleves : public TDistributor
{
public:
    explicit TPaiementsEleves(int anneeScolaire, TDatabase *db = nullptr);

    const int AnneeScolaire;

    TPaiementEleve *GetItem(int index) const { return static_cast<TPaiementEleve *>(Items[index]); }
    TPaiementEleve *FindById(int id) const; // null when none
    // Null, nothing added, when the payment books a bank line already booked
    // for the same fee and pupil; the refused item stays the caller's.
    TPaiementEleve *Add(TPaiementEleve *payment);
    TPaiementEleve *AddWithoutGuard(TPaiementEleve *payment);
    void Delete(TPaiementEleve *payment);
    // The pupil's movements in collection order, from an index that follows
    // Add, Delete and the number of rows (a row's ELEVE_ID is set before Add).
    const QList<TPaiementEleve *> &RowsOfPupil(int pupil) const;

    // Sums over the movements in memory. A null fee selects FRAIS_ID 0.
    Currency TotalPaid(const TFrais *fee, int pupil) const;
    Currency TotalPaid(int feeId, int pupil) const; // feeId 0: unallocated
    Currency TotalPaidNoReductions(const TFrais *fee, int pupil) const;
    Currency TotalPaidNoReductionsNoRefunds(const TFrais *fee, int pupil) const;
    Currency TotalAllPayments() const;
    Currency TotalUnallocated(int pupil) const;
    Currency TotalReductions(int feeId, int pupil) const;
    Currency TotalReductionsForFee(int feeId) const;
    Currency TotalCashForPupilFee(int pupil, int feeId) const;
    Currency TotalIncomingTransfers(int pupil, int feeId) const;
    Currency TotalRefunds(const TFrais *fee, int pupil) const;
    Currency TotalCancellationRefunds(const TFrais *fee, int pupil) const;
    Currency TotalRefundedForFee(int feeId) const; // positive
    Currency SumPositiveChildren(const TPaiementEleve &payment) const;
    Currency TotalRefundsOfRefundFees(const TAllFrais &fees) const;

    Currency AmountNetOfRefunds(const TFrais &fee, int pupil) const;
    Currency AmountNetOfReductions(const TFrais &fee, int pupil) const;
    // Raises EDistributor when the payment is not held.
    Currency RemainingOfPayment(int paymentId) const;
    // What the pupil's account shows for the fee: paid minus due, at the cent.
    Currency Balance(const TFrais &fee, int pupil, const TAllFrais &fees) const;
    // The same for a TotalPaid known already (one walk for many fees).
    Currency BalanceOfPaid(const TFrais &fee, Currency paid, const TAllFrais &fees) const;
    Currency PaidTowardDeposit(const TFrais &fee, int pupil, const TAllFrais &fees) const;
    bool IsDepositRefunded(const TFrais *fee, int pupil) const;

    bool ExistsForBankLine(int feeId, int pupil, int extraitId) const;
    bool HasPaymentsForFee(const TFrais &fee) const;
    bool HasPaymentsForPupilFee(const TFrais &fee, int pupil) const;
    bool HasRefund(int feeId, int pupil) const;
    bool ExistsForExtrait(int extraitId) const;
    bool HasSeveralForExtrait(int extraitId) const;
    TPaiementEleve *FindOtherForExtrait(int extraitId, const TPaiementEleve *payment) const;
    void ListForExtrait(TPaiementEleveLines &list, int extraitId) const;
    void ListPupilFeePayments(TPaiementEleveLines &list, int pupil, int feeId) const;
    // Appends, without clearing, the transfers taken from the payment.
    void ListTransfersFromPayment(TPaiementEleveLines &list, int paymentId) const;
    TPaiementEleve *LatestRefund(int feeId, int pupil) const;
    TPaiementEleve *FindCancellation(int feeId, int pupil) const;
    // The year's carry-over movement of the pupil (kind 5, FLG_REPORT_QUIO).
    TPaiementEleve *FindYearCarryOver(int pupil) const;

    // Sums of the saved rows of Y asked of the database, the days `from` to
    // `to` whole. Money received: cash, transfer, and transfers across
    // modules; refunds left out.
    Currency PaidForFeeBetween(int feeId, TDateTime from, TDateTime to) const;
    Currency PaidForFeeByKindBetween(int feeId, int kind, TDateTime from, TDateTime to) const;
    Currency PaidForPupilFeeBetween(int feeId, int pupil, TDateTime from, TDateTime to) const;
    Currency PaidForPupilFeeByKindBetween(int feeId, int pupil, int kind, TDateTime from, TDateTime to) const;
    Currency PaidForFeesBetween(const QList<int> &feeIds, TDateTime from, TDateTime to) const;
    Currency PaidForFeesByKindBetween(const QList<int> &feeIds, int kind, TDateTime from, TDateTime to) const;
    // Every year: the fees of money received in the period, once each.
    void FeesPaidBetween(QStringList &list, TDateTime from, TDateTime to) const;
    // Every year: paid for the fee by pupils not marked to be refunded.
    Currency PaidForFeeOutsideRefundList(const TFrais &fee) const;
    Currency OutstandingForFee(const TFrais &fee, int count) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    // SaveKeepIds writes a new row under the identifier its writer drew
    // inside the transaction; a new row without one draws as Save does.
    bool SaveItem(TBaseObject *item, bool keepIds) override;
    std::optional<TDroitEcriture> DroitEcriture() const override { return kDroitPaiementsFrais; }

private:
    Currency Sum(const std::function<bool(const TPaiementEleve &)> &selected) const;
    struct TFiltreDate;
    Currency SumBetween(const TFiltreDate &filtre) const;
    TDatabase *m_db;
    mutable QHash<int, QList<TPaiementEleve *>> m_parEleve;
    mutable qsizetype m_tailleIndex = -1;
};

#pragma once

#include "core/TBaseClasse.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <array>

class TAllFrais;
class TDatabase;
class TFrais;
class TFraisItems;
class TPaiementsEleves;

// A pupil's row of an item of an adaptive fee (FRAIS_ITEM_ELEVE). Id is
// FRAIS_ITEM_ELEVE_ID.
class TFraisItemEleve : public TBaseObject
{
public:
    int FRAIS_ITEM_ID = 0;
    Currency COUT_UNIT;  // a check-in fee's charge for that date
    Currency COUT_TOTAL; // a quantity's charge; the carry-over's (negative) balance
    int QTE = 0;         // 0: priced by COUT_UNIT
    int ELEVE_ID = 0;
    TDateTime DATE_FRAIS; // written unchanged
    TDateTime DATE_MODIF; // stamped at every write
    QString USER_ENCODE;  // stamped at every write
    int PROF_ID = 0;
};

using TFraisItemEleveLines = QList<QPair<QString, TFraisItemEleve *>>;

// The pupils' rows of the items of one item collection, as it was when this
// one was created.
class TFraisItemsEleves : public TDistributor
{
public:
    explicit TFraisItemsEleves(TFraisItems *items, TDatabase *db = nullptr);

    TFraisItems *const FraisItems;

    TFraisItemEleve *GetItem(int index) const { return static_cast<TFraisItemEleve *>(Items[index]); }
    TFraisItemEleve *Add(TFraisItemEleve *row);
    void Delete(TFraisItemEleve *row);
    // The first row of the pupil and the item matching the adaptive kind:
    // kind 1 on that date, kinds 2 and 3 any; null otherwise.
    TFraisItemEleve *Find(int eleveId, int itemId, int kind, TDateTime date) const;
    // For each item the pupil has rows of: its Id as text with his first row.
    void ListeItems(TFraisItemEleveLines &list, int eleveId) const;
    void ListRowsOfPupilAndItem(QList<TFraisItemEleve *> &list, int eleveId, int itemId) const;
    // The adaptive fees (Ids as text, once each) the pupil has rows of.
    void ListFeesOfPupil(QStringList &list, int eleveId, bool clearFirst) const;
    bool HasItems(int feeId, int eleveId) const;
    // The pupil's amount of an adaptive fee by its kind: 1 the unit costs,
    // 2 the totals, 3 the totals with the sign turned.
    Currency TotalAmount(int feeId, int eleveId, int kind) const;
    Currency TotalForPupil(int eleveId) const;
    // Positive: the fee's amount over all pupils.
    Currency TotalForFee(const TFrais &fee) const;
    int CountOnDate(int feeId, TDateTime date) const;
    Currency SumUnitOnDate(int feeId, TDateTime date) const;
    // The pupil's rows in collection order, from an index that follows Add,
    // Delete and the number of rows (a row's ELEVE_ID is set before Add).
    const QList<TFraisItemEleve *> &RowsOfPupil(int eleveId) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    // The items of a fee, in the item collection's order.
    QList<int> ItemIdsOfFee(int feeId) const;
    TDatabase *m_db;
    mutable QHash<int, QList<TFraisItemEleve *>> m_parEleve;
    mutable qsizetype m_tailleIndex = -1;
};

// The attribution of a fee to a pupil (FRAIS_ELEVE). Id is FRAIS_ELEVE_ID.
// Dates are written NULL when 0; flags 1 or 0, read true only for 1.
class TFraisEleve2 : public TBaseObject
{
public:
    int ELEVE_ID = 0;
    int FRAIS_ID = 0;
    TDateTime DATE_RAPPEL1;
    TDateTime DATE_RAPPEL2;
    TDateTime DATE_RAPPEL3;
    std::array<TDateTime, 10> RAPPEL_ETALER{}; // RAPPEL_ETALER1 ... 10
    bool FLG_A_REMBOURSER = false;
    bool FLG_REMBOURSER = false;
    QString AJOUTER_PAR;
    TDateTime DATE_AJOUT;
    QString SUPPRESSION_PAR;
    TDateTime DATE_SUPP;
};

using TFraisEleve2Lines = QList<QPair<QString, TFraisEleve2 *>>;

// The fee rows of one school year: those of the fees whose first, second or
// third year it is.
class TFraisEleves2 : public TDistributor
{
public:
    explicit TFraisEleves2(int anneeScolaire, TDatabase *db = nullptr);

    const int AnneeScolaire;

    TFraisEleve2 *GetItem(int index) const { return static_cast<TFraisEleve2 *>(Items[index]); }
    TFraisEleve2 *Add(TFraisEleve2 *row);
    void Delete(TFraisEleve2 *row);
    TFraisEleve2 *FindRow(int feeId, int eleveId) const; // first; null when none
    // False for a fee the collection does not hold, row or not.
    bool HasFee(int feeId, int eleveId, const TAllFrais &fees) const;
    int ListFeeIdsOfPupil(int eleveId, QStringList &list) const;
    void ListRowsOfFee(TFraisEleve2Lines &list, int feeId) const;
    // The pupil's rows in collection order, from an index that follows Add,
    // Delete and the number of rows (a row's ELEVE_ID is set before Add).
    const QList<TFraisEleve2 *> &RowsOfPupil(int eleveId) const;

    // School-wide totals over the rows and, where given, the movements.
    Currency TotalDue(const TAllFrais &fees) const;
    Currency TotalDueCollective(const TAllFrais &fees) const;
    Currency TotalDueIndividual(const TAllFrais &fees) const;
    Currency TotalPaid(const TPaiementsEleves &payments) const;
    Currency TotalPaidCollective(const TAllFrais &fees, const TPaiementsEleves &payments) const;
    Currency TotalPaidIndividual(const TAllFrais &fees, const TPaiementsEleves &payments) const;
    Currency TotalPaidUnallocated(const TPaiementsEleves &payments) const;
    Currency TotalRefunded(const TPaiementsEleves &payments) const;
    Currency NetPaid(const TPaiementsEleves &payments) const;
    Currency BalanceAll(const TAllFrais &fees, const TPaiementsEleves &payments) const;
    Currency TotalDeposits(const TAllFrais &fees) const;
    Currency DueMinusPaid(const TAllFrais &fees, const TPaiementsEleves &payments) const;
    Currency TotalRefundablePaid(const TAllFrais &fees, const TPaiementsEleves &payments) const;

protected:
    void SetSQL() override;
    void LoadItems() override;
    void WriteItem(int index) override;
    std::optional<TDroitEcriture> DroitEcriture() const override;

private:
    TDatabase *m_db;
    mutable QHash<int, QList<TFraisEleve2 *>> m_parEleve;
    mutable qsizetype m_tailleIndex = -1;
};

#pragma once

#include "core/SaveTransaction.h"

#include <QString>

class TDatabase;

// The transaction of a write that moves money: fees, meals, childcare,
// transfers between them, refunds, deposits, bank bookings, carry-overs,
// distributions of a payment. As its first statement it takes the school's
// money lock, so that of two workstations the second waits until the first
// has committed (or rolled back), then reads what the first wrote. Inside,
// the writer re-reads what it spends or books and refuses, writing nothing,
// when another workstation changed it since it was shown (RefuseArgent).
// Joined to an open transaction, it takes the lock there (once a transaction).
class TTransactionArgent : public TSaveTransaction
{
public:
    TTransactionArgent();

    // How long a workstation waits for another's money write before it is
    // refused (milliseconds).
    static int DelaiAttente();
    static void SetDelaiAttente(int ms);
};

// Takes the money lock in `db`'s open transaction, unless this transaction
// holds it already. After the wait: EDatabaseError of kind Busy with
// MessageVerrouArgent().
void PrendVerrouArgent(TDatabase &db);

// "Un autre poste enregistre ... réessayez": the lock not obtained in time.
QString MessageVerrouArgent();

// A money write refused because another workstation changed what it spends
// or books since it was shown: EDatabaseError of kind RowChanged carrying
// `message` (a French sentence that says nothing was written).
[[noreturn]] void RefuseArgent(const QString &message);

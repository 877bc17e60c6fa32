#pragma once

#include "platform/TDatabase.h"

#include <QHash>
#include <QString>

// Identifiers of a counter table (one row per counter: its name and the last
// value handed out), drawn inside a transaction of the connection.
//
// The first draw of a counter in a transaction reserves one value, each later
// reservation twice as many as the one before: a writer of many rows pays a
// round trip per block instead of per row. A reservation is one UPDATE adding
// the block to the stored value, atomic in the table, and the counter's row
// stays locked by it until the transaction ends, so no other workstation
// draws inside the block. Before the commit the values left unused are given
// back (the stored value set to the last one handed out), so that the
// counters read as if drawn one by one; a rollback takes the reservations
// back with everything else.
class TIdentifierBlocks : public TTransactionListener
{
public:
    TIdentifierBlocks(TDatabase &db, const QString &table, const QString &nameColumn, const QString &valueColumn);
    ~TIdentifierBlocks() override;
    TIdentifierBlocks(const TIdentifierBlocks &) = delete;
    TIdentifierBlocks &operator=(const TIdentifierBlocks &) = delete;

    TDatabase &Database() const { return m_db; }
    // The next identifier of the counter; 0 when the table has no row for
    // it. Raises EDatabaseError outside a transaction and when the value
    // would pass the largest 32-bit identifier.
    qint64 Next(const QString &name);
    // The first of `count` consecutive identifiers, after those handed out
    // so far; 0 when the counter has no row.
    qint64 NextRange(const QString &name, int count);
    // The largest block one reservation takes.
    static constexpr int kMaxBlock = 512;

    void BeforeCommit() override;
    void TransactionEnded(bool committed) override;

private:
    struct Block
    {
        qint64 next = 1; // the next value to hand out
        qint64 last = 0; // the last value reserved
        int size = 0;    // of the last reservation
    };
    void RequireTransaction(const QString &name) const;
    // Adds `count` to the stored value (fewer near the largest identifier:
    // `count` tells how many); the first value reserved, or 0.
    qint64 Reserve(const QString &name, int &count);
    // Sets the stored value back to the last value handed out.
    void GiveBack(const QString &name, Block &block);

    TDatabase &m_db;
    QString m_table, m_nameColumn, m_valueColumn;
    QHash<QString, Block> m_blocks;
};

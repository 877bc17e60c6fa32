/*
 * Hands out counter values from blocks held in memory and goes to the counter table only when a
 * block is used up. Next draws from the current block and NextRange reserves an exact run, both
 * through Reserve. The blocks, kept by counter name, live for one transaction: the connection
 * calls BeforeCommit, which returns unused values, then TransactionEnded, which forgets the
 * blocks.
 */
#include "platform/TIdentifierBlocks.h"

#include "platform/TQuery.h"

#include <algorithm>
#include <limits>

namespace {
constexpr qint64 kLargestIdentifier = std::numeric_limits<qint32>::max();
}

TIdentifierBlocks::TIdentifierBlocks(TDatabase &db, const QString &table, const QString &nameColumn,
                                     const QString &valueColumn)
    : m_db(db), m_table(table), m_nameColumn(nameColumn), m_valueColumn(valueColumn)
{
    // The connection keeps a plain pointer to this object, which the destructor takes back; the
    // database must therefore outlive it.
    m_db.AddTransactionListener(this);
}

TIdentifierBlocks::~TIdentifierBlocks()
{
    m_db.RemoveTransactionListener(this);
}

// Outside a transaction nothing would hold the counter's row between the update and the read in
// Reserve, and no end of transaction would clear the blocks.
void TIdentifierBlocks::RequireTransaction(const QString &name) const
{
    if (!m_db.InTransaction())
        throw EDatabaseError(
            DbErrorKind::Other,
            QStringLiteral("Les identifiants du compteur %1 se tirent dans une transaction.").arg(name));
}

// The update comes before the read, so the row is already held when its new value is read. With 40
// stored and a count of 4, the value becomes 44 and the result is 41.
qint64 TIdentifierBlocks::Reserve(const QString &name, int &count)
{
    TQuery add(&m_db);
    add.SQL().Add(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + m_valueColumn +
                  QStringLiteral(" = ") + m_valueColumn + QStringLiteral(" + :iCount WHERE ") + m_nameColumn +
                  QStringLiteral(" = :sName"));
    add.ParamByName(QStringLiteral("iCount")).SetAsInteger(count);
    add.ParamByName(QStringLiteral("sName")).SetAsString(name);
    add.ExecSQL();
    if (add.RowsAffected() != 1)
        return 0;
    TQuery read(&m_db);
    read.SQL().Add(QStringLiteral("SELECT ") + m_valueColumn + QStringLiteral(" FROM ") + m_table +
                   QStringLiteral(" WHERE ") + m_nameColumn + QStringLiteral(" = :sName"));
    read.ParamByName(QStringLiteral("sName")).SetAsString(name);
    read.Open();
    const qint64 last = read.Fields(0).AsLargeInt();
    if (last > kLargestIdentifier) {
        add.ParamByName(QStringLiteral("iCount")).SetAsInteger(-count);
        add.ExecSQL();
        // A smaller block may still fit below the limit.
        if (count > 1 && last - count < kLargestIdentifier) {
            // With 2147483640 stored and a count of 16, the sum passes the limit, the update is
            // undone and the count becomes 7. The second try then ends exactly on 2147483647, so
            // it does not recurse again.
            count = static_cast<int>(kLargestIdentifier - (last - count));
            return Reserve(name, count);
        }
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Le compteur %1 a atteint sa valeur maximale.").arg(name));
    }
    return last - count + 1;
}

qint64 TIdentifierBlocks::Next(const QString &name)
{
    RequireTransaction(name);
    auto it = m_blocks.find(name);
    if (it != m_blocks.end() && it->next <= it->last)
        return it->next++;
    // Blocks grow 1, 2, 4 and so on up to kMaxBlock. A counter first used through NextRange has
    // size 0, and its next block is 2.
    int size = it == m_blocks.end() ? 1 : std::min(std::max(it->size, 1) * 2, kMaxBlock);
    const qint64 first = Reserve(name, size);
    if (first == 0)
        return 0;
    // Reserve may have lowered size, so the block is built from what was really taken. For first
    // 41 and size 4, 41 is returned and 42 to 44 remain; a size of 1 leaves an empty block.
    m_blocks.insert(name, Block{first + 1, first + size - 1, size});
    return first;
}

qint64 TIdentifierBlocks::NextRange(const QString &name, int count)
{
    RequireTransaction(name);
    if (count < 1)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Nombre d'identifiants invalide : %1.").arg(count));
    int size = 0;
    auto it = m_blocks.find(name);
    if (it != m_blocks.end()) {
        // Returning the unused values first lets the range follow the last one handed out without
        // a gap. The size is kept, so later blocks go on growing from it.
        GiveBack(name, *it);
        size = it->size;
    }
    int reserved = count;
    const qint64 first = Reserve(name, reserved);
    if (first == 0)
        return 0;
    // A shortened block will do for Next but not for a range, which must be complete: what was
    // taken goes back before the error is raised.
    if (reserved != count) {
        TQuery undo(&m_db);
        undo.SQL().Add(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + m_valueColumn +
                       QStringLiteral(" = ") + m_valueColumn + QStringLiteral(" - :iCount WHERE ") +
                       m_nameColumn + QStringLiteral(" = :sName"));
        undo.ParamByName(QStringLiteral("iCount")).SetAsInteger(reserved);
        undo.ParamByName(QStringLiteral("sName")).SetAsString(name);
        undo.ExecSQL();
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Le compteur %1 a atteint sa valeur maximale.").arg(name));
    }
    // An empty block, next one past last: for first 41 and count 10 it holds 51 and 50, so the
    // following Next reserves anew.
    m_blocks.insert(name, Block{first + count, first + count - 1, size});
    return first;
}

void TIdentifierBlocks::GiveBack(const QString &name, Block &block)
{
    if (block.next > block.last)
        return;
    TQuery back(&m_db);
    // Only when the value is still this block's end: another writer of the
    // transaction that moved it meanwhile keeps what it set.
    back.SQL().Add(QStringLiteral("UPDATE ") + m_table + QStringLiteral(" SET ") + m_valueColumn +
                   QStringLiteral(" = :iUsed WHERE ") + m_nameColumn + QStringLiteral(" = :sName AND ") +
                   m_valueColumn + QStringLiteral(" = :iLast"));
    // With next 43 and last 44, the stored value returns from 44 to 42.
    back.ParamByName(QStringLiteral("iUsed")).SetAsInteger(block.next - 1);
    back.ParamByName(QStringLiteral("sName")).SetAsString(name);
    back.ParamByName(QStringLiteral("iLast")).SetAsInteger(block.last);
    back.ExecSQL();
    // The block is emptied even when the update matched no row, so its values are not handed out
    // afterwards and a second call does nothing.
    block.last = block.next - 1;
}

void TIdentifierBlocks::BeforeCommit()
{
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it)
        GiveBack(it.key(), *it);
}

void TIdentifierBlocks::TransactionEnded(bool)
{
    // Needed after either outcome: the unused values are back in the table, and a block kept here
    // could give out numbers that another writer has drawn since.
    m_blocks.clear();
}

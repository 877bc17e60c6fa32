#include "core/TransactionArgent.h"

#include "core/Database.h"
#include "platform/DbError.h"
#include "platform/TDatabase.h"

#include <atomic>

namespace {

// A table of no rows whose only use is to be locked: every money write locks
// it first, so money writes of the whole school run one at a time.
const QString kTableVerrou = QStringLiteral("VERROU_ARGENT");
// The connection's own busy wait, set when it opens (TDatabase::Open).
constexpr int kAttenteConnexionSqlite = 10000;

std::atomic<int> g_delai{10000};

// The transaction that last took the lock, per connection: the lock lasts
// as long as the transaction.
struct TVerrouTenu
{
    const TDatabase *db = nullptr;
    quint64 serial = 0;
};
thread_local TVerrouTenu t_tenu;

} // namespace

QString MessageVerrouArgent()
{
    return QStringLiteral("Un autre poste enregistre en ce moment un mouvement d'argent : rien n'a été enregistré, "
                          "réessayez dans un instant.");
}

void PrendVerrouArgent(TDatabase &db)
{
    if (!db.InTransaction())
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Le verrou des mouvements d'argent se prend dans une transaction."));
    if (t_tenu.db == &db && t_tenu.serial == db.TransactionSerial())
        return;
    const int delai = g_delai.load();
    const bool sqlite = db.Dialect().DialectKind() == SqlDialect::Kind::SQLite;
    try {
        if (sqlite)
            db.Execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(delai));
        else
            db.Execute(QStringLiteral("SET LOCAL lock_timeout = %1").arg(delai));
        db.Execute(db.Dialect().LockTableSql(kTableVerrou));
    } catch (const EDatabaseError &e) {
        if (sqlite)
            db.Execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(kAttenteConnexionSqlite));
        if (e.Kind() == DbErrorKind::Busy)
            throw EDatabaseError(DbErrorKind::Busy, MessageVerrouArgent(), e.NativeCode());
        throw;
    }
    if (sqlite)
        db.Execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(kAttenteConnexionSqlite));
    t_tenu = {&db, db.TransactionSerial()};
}

TTransactionArgent::TTransactionArgent()
{
    PrendVerrouArgent(*DataModule1->DBItm);
}

int TTransactionArgent::DelaiAttente()
{
    return g_delai.load();
}

void TTransactionArgent::SetDelaiAttente(int ms)
{
    g_delai.store(ms);
}

void RefuseArgent(const QString &message)
{
    throw EDatabaseError(DbErrorKind::RowChanged, message);
}

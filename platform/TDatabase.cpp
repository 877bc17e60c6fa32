#include "platform/TDatabase.h"

#include "platform/PgStatements.h"
#include "platform/TQuery.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <atomic>

namespace {
QList<TDatabase *> &OpenDatabases()
{
    static QList<TDatabase *> all;
    return all;
}
std::atomic<int> g_serial{0};
// Unique among every connection's transactions, so that a connection made
// where another one was cannot meet its serials.
std::atomic<quint64> g_transactionSerial{0};
} // namespace

TDatabase::TDatabase(const QString &databaseName)
    : m_name(databaseName),
      m_connectionName(QStringLiteral("quio-%1-%2").arg(databaseName).arg(++g_serial)),
      m_dialect(SqlDialect::Create(m_profile.kind))
{
    OpenDatabases().append(this);
}

TDatabase::~TDatabase()
{
    Close();
    for (TQuery *q : std::as_const(m_queries))
        q->DatabaseGone();
    OpenDatabases().removeAll(this);
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void TDatabase::SetProfile(const TConnectionProfile &profile)
{
    Close();
    m_profile = profile;
    m_dialect = SqlDialect::Create(profile.kind);
}

TDatabase *TDatabase::Find(const QString &databaseName)
{
    for (TDatabase *db : OpenDatabases())
        if (db->m_name.compare(databaseName, Qt::CaseInsensitive) == 0)
            return db;
    return nullptr;
}

bool TDatabase::Connected() const
{
    return m_db.isValid() && m_db.isOpen();
}

void TDatabase::Open()
{
    if (Connected())
        return;
    m_prepared.clear();
    m_schemaVersionQuery.reset();
    m_preparedSchemaVersion = -1;
    m_serverStatements.reset();
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    m_db = QSqlDatabase::addDatabase(m_dialect->QtDriver(), m_connectionName);
    if (!m_db.isValid())
        throw EDatabaseError(DbErrorKind::CannotConnect,
                             QStringLiteral("Le pilote de base de données %1 n'est pas installé.")
                                 .arg(m_dialect->QtDriver()));
    if (m_profile.kind == SqlDialect::Kind::SQLite) {
        QFileInfo file(m_profile.path);
        // Opening must never create an empty database by accident.
        if (m_profile.path.isEmpty() || (!file.exists() && !m_profile.createIfMissing))
            throw EDatabaseError(DbErrorKind::CannotConnect,
                                 QStringLiteral("La base de données \"%1\" est introuvable.").arg(m_profile.path));
        m_db.setDatabaseName(m_profile.path);
        m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    } else {
        QStringList options;
        if (!m_profile.service.isEmpty())
            options << QStringLiteral("service=") + m_profile.service;
        options << QStringLiteral("connect_timeout=5");
        if (!m_profile.options.isEmpty())
            options << m_profile.options;
        m_db.setConnectOptions(options.join(QLatin1Char(';')));
        m_db.setHostName(m_profile.host);
        if (m_profile.port > 0)
            m_db.setPort(m_profile.port);
        m_db.setDatabaseName(m_profile.database);
        m_db.setUserName(m_loginUser.isEmpty() ? m_profile.user : m_loginUser);
    }
    if (!m_db.open()) {
        EDatabaseError e = ErrorFrom(m_db.lastError());
        m_db.close();
        throw e;
    }
    try {
        m_dialect->SetUpConnection(m_db);
    } catch (...) {
        m_db.close();
        throw;
    }
    if (m_profile.kind == SqlDialect::Kind::SQLite) {
        // A file that is not a database only shows itself at the first read.
        QSqlQuery probe(m_db);
        if (!probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
            EDatabaseError e(DbErrorKind::CannotConnect, probe.lastError().text());
            probe.finish();
            m_db.close();
            throw e;
        }
    }
    m_inTransaction = false;
}

void TDatabase::Close()
{
    for (TQuery *q : std::as_const(m_queries)) {
        q->TransactionEnded(true); // nothing to give back: the rows go
        q->Close();
    }
    // The driver finalizes its statements at close: none may outlive it.
    m_prepared.clear();
    m_schemaVersionQuery.reset();
    m_preparedSchemaVersion = -1;
    // The server's kept statements end with the session.
    m_serverStatements.reset();
    if (m_db.isValid() && m_db.isOpen()) {
        if (m_inTransaction)
            m_db.rollback();
        m_db.close();
    }
    const bool wasInTransaction = m_inTransaction;
    m_inTransaction = false;
    if (wasInTransaction)
        for (TTransactionListener *l : QSet<TTransactionListener *>(m_listeners))
            if (m_listeners.contains(l))
                l->TransactionEnded(false);
    m_keys.clear();
    m_columnSizes.clear();
}

EDatabaseError TDatabase::ErrorFrom(const QSqlError &error) const
{
    DbErrorKind kind = m_dialect->Classify(error, m_db);
    QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return EDatabaseError(kind, text.trimmed(), error.nativeErrorCode());
}

void TDatabase::StartTransaction()
{
    if (!Connected())
        Open();
    if (m_inTransaction)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Une transaction est déjà en cours."));
    if (!m_db.transaction())
        throw ErrorFrom(m_db.lastError());
    m_inTransaction = true;
    m_transactionSerial = ++g_transactionSerial;
}

void TDatabase::Commit()
{
    if (!m_inTransaction)
        return;
    try {
        for (TTransactionListener *l : QSet<TTransactionListener *>(m_listeners))
            if (m_listeners.contains(l))
                l->BeforeCommit();
    } catch (...) {
        Rollback();
        throw;
    }
    m_inTransaction = false;
    if (!m_db.commit()) {
        EDatabaseError e = ErrorFrom(m_db.lastError());
        m_db.rollback();
        TransactionEnded(false);
        throw e;
    }
    TransactionEnded(true);
}

void TDatabase::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    m_db.rollback();
    TransactionEnded(false);
}

void TDatabase::TransactionEnded(bool committed)
{
    // A query's hook may open or close others: walk a copy.
    const QSet<TQuery *> queries = m_queries;
    for (TQuery *q : queries)
        if (m_queries.contains(q))
            q->TransactionEnded(committed);
    for (TTransactionListener *l : QSet<TTransactionListener *>(m_listeners))
        if (m_listeners.contains(l))
            l->TransactionEnded(committed);
}

void TDatabase::Execute(const QString &sql)
{
    if (!Connected())
        Open();
    if (PgStatements::ChangesTables(sql))
        SchemaChanging();
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        throw ErrorFrom(q.lastError());
}

PgStatements *TDatabase::ServerStatements()
{
    if (m_profile.kind != SqlDialect::Kind::PostgreSQL || !Connected())
        return nullptr;
    if (!m_serverStatements)
        m_serverStatements = std::make_unique<PgStatements>();
    return m_serverStatements.get();
}

void TDatabase::SchemaChanging()
{
    if (m_serverStatements && m_serverStatements->Count() > 0 && Connected())
        m_serverStatements->DropAll(m_db);
}

QStringList TDatabase::PrimaryKeyOf(const QString &table)
{
    const QString key = table.toUpper();
    auto it = m_keys.constFind(key);
    if (it != m_keys.constEnd())
        return *it;
    if (!Connected())
        Open();
    QSqlIndex index = m_db.primaryIndex(m_dialect->FoldsNamesToLower() ? table.toLower() : table);
    QStringList cols;
    for (int i = 0; i < index.count(); ++i)
        cols << index.fieldName(i).toUpper();
    m_keys.insert(key, cols);
    return cols;
}

const QHash<QString, int> &TDatabase::ColumnSizesOf(const QString &table)
{
    const QString key = table.toUpper();
    auto it = m_columnSizes.find(key);
    if (it != m_columnSizes.end())
        return *it;
    TQuery q(this);
    q.SQL().Add(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1 = 0"));
    q.Open();
    QHash<QString, int> sizes;
    for (int i = 0; i < q.FieldCount(); ++i)
        sizes.insert(q.Fields(i).FieldName().toUpper(), q.Fields(i).Size());
    return *m_columnSizes.insert(key, sizes);
}

int TDatabase::SchemaVersion()
{
    if (!m_schemaVersionQuery) {
        m_schemaVersionQuery = std::make_unique<QSqlQuery>(m_db);
        m_schemaVersionQuery->setForwardOnly(true);
        // As a SELECT it also makes the connection read the new schema, so
        // that the statement prepared next sees the table's columns (the bare
        // pragma reads the cookie and leaves the old schema in place).
        if (!m_schemaVersionQuery->prepare(QStringLiteral("SELECT schema_version FROM pragma_schema_version")))
            throw ErrorFrom(m_schemaVersionQuery->lastError());
    }
    QSqlQuery &q = *m_schemaVersionQuery;
    if (!q.exec() || !q.next()) {
        const QSqlError error = q.lastError();
        q.finish();
        throw ErrorFrom(error);
    }
    const int version = q.value(0).toInt();
    q.finish();
    return version;
}

QSqlQuery &TDatabase::PreparedStatement(const QString &sql)
{
    if (!Connected())
        Open();
    // A write has no columns to outgrow; a query may, so it checks the schema
    // cookie, which is cheaper than preparing it again. Only queries read the
    // cookie: read first in a transaction, it would make the transaction's
    // first write fail on a busy database instead of waiting.
    const QStringView head = QStringView(sql).trimmed().left(6);
    const bool reads = head.compare(u"SELECT", Qt::CaseInsensitive) == 0 ||
                       head.left(4).compare(u"WITH", Qt::CaseInsensitive) == 0;
    auto it = m_prepared.constFind(sql);
    if (it != m_prepared.constEnd()) {
        if (!reads || SchemaVersion() == m_preparedSchemaVersion)
            return **it;
        m_prepared.clear();
        m_preparedSchemaVersion = -1;
    }
    // Writers run a handful of texts over and over: a full cache starts again.
    constexpr int kMaxPrepared = 128;
    if (m_prepared.size() >= kMaxPrepared) {
        m_prepared.clear();
        m_preparedSchemaVersion = -1;
    }
    if (reads && m_preparedSchemaVersion < 0)
        m_preparedSchemaVersion = SchemaVersion();
    auto q = std::make_shared<QSqlQuery>(m_db);
    m_dialect->ConfigureQuery(*q);
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        throw ErrorFrom(q->lastError());
    m_prepared.insert(sql, q);
    return *q;
}

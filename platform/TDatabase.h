#pragma once

#include "platform/DbError.h"
#include "platform/SqlDialect.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <memory>

class PgStatements;
class QSqlQuery;
class TQuery;

// Told of the ends of a connection's transactions: before its commit (still
// inside it, where writes may be added) and after its commit or rollback.
class TTransactionListener
{
public:
    virtual ~TTransactionListener() = default;
    virtual void BeforeCommit() {}
    virtual void TransactionEnded(bool committed) = 0;
};

// Where a database lives: an SQLite file, or a PostgreSQL database whose
// password comes from libpq's own password or service file or environment.
struct TConnectionProfile
{
    SqlDialect::Kind kind = SqlDialect::Kind::SQLite;
    QString path;           // SQLite file
    bool createIfMissing = false;  // only the embedded default database, on first start
    QString host;
    int port = 5432;
    QString database;
    QString user;
    QString service;        // a libpq service name, when the school uses one
    QString options;        // further libpq connect options
};

// A named connection (the main database "dbitm", the documents database...).
class TDatabase
{
public:
    explicit TDatabase(const QString &databaseName);
    virtual ~TDatabase();
    TDatabase(const TDatabase &) = delete;
    TDatabase &operator=(const TDatabase &) = delete;

    const QString &DatabaseName() const { return m_name; }
    const TConnectionProfile &Profile() const { return m_profile; }
    void SetProfile(const TConnectionProfile &profile);
    // The login user for the next open; empty keeps the profile's.
    void SetLoginUser(const QString &user) { m_loginUser = user; }
    const QString &LoginUser() const { return m_loginUser; }

    // Opens the connection; raises EDatabaseError (CannotConnect, LoginRefused...).
    virtual void Open();
    // Closes the connection and every query open on it.
    virtual void Close();
    virtual bool Connected() const;

    const SqlDialect &Dialect() const { return *m_dialect; }
    QSqlDatabase &Connection() { return m_db; }

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Wraps a driver error into the program's exception with its kind.
    EDatabaseError ErrorFrom(const QSqlError &error) const;
    // Runs statements that return nothing (DDL, scripts); raises EDatabaseError.
    void Execute(const QString &sql);

    // Primary-key columns of a table, in upper case; cached.
    QStringList PrimaryKeyOf(const QString &table);
    // Declared sizes of a table's text columns by upper-case name (0: no
    // limit); read once per table and connection.
    const QHash<QString, int> &ColumnSizesOf(const QString &table);

    // A statement prepared once on this connection and run again with new
    // values: the embedded database's writes (preparing there costs more
    // than running). The caller binds, runs and finishes it before asking for
    // another; the connection keeps a bounded number of them.
    QSqlQuery &PreparedStatement(const QString &sql);
    // The statements kept prepared on the server (PostgreSQL; null on the
    // embedded database): parsing and planning there cost more than running
    // the statements the program repeats.
    PgStatements *ServerStatements();
    // Forgets what the kept statements learnt of the tables: called before a
    // statement that may change them (DDL).
    void SchemaChanging();

    // Grows at each StartTransaction: what was learnt inside one transaction
    // holds only while the same one is open.
    quint64 TransactionSerial() const { return m_transactionSerial; }
    void AddTransactionListener(TTransactionListener *l) { m_listeners.insert(l); }
    void RemoveTransactionListener(TTransactionListener *l) { m_listeners.remove(l); }

    // The connection whose name matches, without regard to case.
    static TDatabase *Find(const QString &databaseName);

private:
    friend class TQuery;
    void Attach(TQuery *q) { m_queries.insert(q); }
    void Detach(TQuery *q) { m_queries.remove(q); }
    // After a rollback the queries that wrote in the transaction take back
    // the rows they held before it.
    void TransactionEnded(bool committed);
    int SchemaVersion();

    QString m_name;
    QString m_connectionName;
    TConnectionProfile m_profile;
    QString m_loginUser;
    std::unique_ptr<SqlDialect> m_dialect;
    QSqlDatabase m_db;
    bool m_inTransaction = false;
    QSet<TQuery *> m_queries;
    QHash<QString, QStringList> m_keys;
    QHash<QString, QHash<QString, int>> m_columnSizes;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_prepared;
    // Another connection's ALTER TABLE makes SQLite prepare a kept query
    // again with other columns, which the driver's row buffer does not
    // follow: kept queries live only as long as the schema they saw.
    std::unique_ptr<QSqlQuery> m_schemaVersionQuery;
    int m_preparedSchemaVersion = -1;
    std::unique_ptr<PgStatements> m_serverStatements;
    quint64 m_transactionSerial = 0;
    QSet<TTransactionListener *> m_listeners;
};

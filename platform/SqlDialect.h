#pragma once

#include "platform/DbError.h"

#include <QString>
#include <QStringList>
#include <memory>

class QSqlDatabase;
class QSqlError;
class QSqlQuery;
struct ColumnDef;
struct TableDef;

// Everything that differs between the embedded database and the shared
// server, one method per difference; the rest of the program never spells a
// dialect difference itself.
class SqlDialect
{
public:
    enum class Kind { SQLite, PostgreSQL };

    virtual ~SqlDialect();
    static std::unique_ptr<SqlDialect> Create(Kind kind);

    virtual Kind DialectKind() const = 0;
    virtual QString QtDriver() const = 0;

    // Called on every new connection once it is open.
    virtual void SetUpConnection(QSqlDatabase &db) const = 0;
    // The SQL Server scalar functions that the program's SQL uses, made
    // available inside the database (run when the schema is checked).
    virtual void InstallFunctions(QSqlDatabase &db) const = 0;
    virtual void ConfigureQuery(QSqlQuery &query) const = 0;
    // The few spellings that no registered function can cover.
    virtual QString Rewrite(const QString &sql) const { return sql; }

    virtual DbErrorKind Classify(const QSqlError &error, const QSqlDatabase &db) const = 0;

    QString ColumnType(const ColumnDef &column) const;
    QString CreateTableSql(const TableDef &table) const;
    QString AddColumnSql(const QString &table, const ColumnDef &column) const;
    // The statements that give an existing column its definition's type, each
    // row's value becoming `conversion`, an expression over the old value.
    virtual QStringList ConvertColumnSql(const QString &table, const ColumnDef &column,
                                         const QString &conversion) const = 0;

    // The SHA-256 of a column of bytes, as lower-case hexadecimal text: what
    // a generated WHERE compares instead of the bytes (documents are large).
    virtual QString BytesDigest(const QString &column) const = 0;
    // Equality where NULL equals NULL, so that one statement text serves
    // whether the value compared is NULL or not.
    virtual QString NullSafeEquals(const QString &lhs, const QString &rhs) const = 0;
    // The statement that, run first in a transaction, keeps every other
    // writer of `table` waiting until the transaction ends (readers go on):
    // a check-then-write of two workstations runs one after the other.
    virtual QString LockTableSql(const QString &table) const = 0;
    // The statement that, in a transaction, keeps every other transaction
    // asking for the same two keys (bound as :iEspace and :iCle) waiting
    // until it ends: a lock on one person's rows rather than a table. Empty
    // where the engine has one writer and the transaction's first write
    // already serialises it.
    virtual QString KeyLockSql() const = 0;
    // The query giving the integers of a JSON array ("[4,2,9]") bound to
    // `parametre`, as one column: what "IN (...)" takes for a list bound as
    // one value.
    virtual QString IntegerListSql(const QString &parametre) const = 0;
    // A comparison of two text expressions without regard to case.
    QString CaseInsensitiveEquals(const QString &lhs, const QString &rhs) const;
    // The one-row query giving the server's date and time as DATE_HEURE_JOUR.
    QString ServerDateTimeSql() const;
    // Server names come back folded to lower case on the server; the program
    // names its columns in upper case.
    virtual bool FoldsNamesToLower() const = 0;

protected:
    virtual QString FloatTypeName() const = 0;
    virtual QString BlobTypeName() const = 0;
};

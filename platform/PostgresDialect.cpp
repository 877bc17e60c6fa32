/*
 * Supplies the SQL text, session settings and error classification that PostgreSQL needs behind
 * the SqlDialect interface. The class has no fields: each method works from its arguments. Setup
 * and function installation run statements on the given connection and throw a classified
 * EDatabaseError on failure, while the other SQL methods return text for the caller to execute.
 * MakePostgresDialect is the way in, since the class is local to this source.
 */
#include "platform/Schema.h"
#include "platform/SqlDialect.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

class PostgresDialect final : public SqlDialect
{
public:
    Kind DialectKind() const override { return Kind::PostgreSQL; }
    QString QtDriver() const override { return QStringLiteral("QPSQL"); }
    bool FoldsNamesToLower() const override { return true; }

    // A refusal of the first SET is let pass, since it affects which messages are sent and not
    // results. The second decides how literals are read, so its failure throws.
    void SetUpConnection(QSqlDatabase &db) const override
    {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        // Quotes are the only escape in a plain literal, whatever the server's
        // or the role's setting (the program's own literals do not rely on it).
        if (!q.exec(QStringLiteral("SET standard_conforming_strings TO on")))
            throw EDatabaseError(Classify(q.lastError(), db), q.lastError().text());
    }

    void InstallFunctions(QSqlDatabase &db) const override
    {
        // Each body is itself a quoted literal, hence the doubled quotes: ''second'' reaches the
        // server as 'second'. getdate uses clock_timestamp, which moves on within a transaction,
        // and must therefore be VOLATILE. len drops trailing spaces first, so 'ab  ' gives 2.
        static const char *const functions[] = {
            "CREATE OR REPLACE FUNCTION getdate() RETURNS timestamp AS "
            "'SELECT CAST(date_trunc(''second'', clock_timestamp()) AS timestamp)' LANGUAGE sql VOLATILE",
            "CREATE OR REPLACE FUNCTION isnull(anycompatible, anycompatible) RETURNS anycompatible AS "
            "'SELECT COALESCE($1, $2)' LANGUAGE sql IMMUTABLE",
            "CREATE OR REPLACE FUNCTION len(text) RETURNS integer AS "
            "'SELECT CAST(length(rtrim($1, '' '')) AS integer)' LANGUAGE sql IMMUTABLE",
            "CREATE OR REPLACE FUNCTION year(timestamp) RETURNS integer AS "
            "'SELECT CAST(EXTRACT(YEAR FROM $1) AS integer)' LANGUAGE sql IMMUTABLE",
            "CREATE OR REPLACE FUNCTION month(timestamp) RETURNS integer AS "
            "'SELECT CAST(EXTRACT(MONTH FROM $1) AS integer)' LANGUAGE sql IMMUTABLE",
            "CREATE OR REPLACE FUNCTION day(timestamp) RETURNS integer AS "
            "'SELECT CAST(EXTRACT(DAY FROM $1) AS integer)' LANGUAGE sql IMMUTABLE",
        };
        QSqlQuery q(db);
        // CREATE OR REPLACE lets the list run again over functions already there. The first
        // failure throws, and Schema::Ensure then rolls back the ones before it.
        for (const char *sql : functions) {
            if (!q.exec(QString::fromLatin1(sql)))
                throw EDatabaseError(Classify(q.lastError(), db), q.lastError().text());
        }
    }

    void ConfigureQuery(QSqlQuery &query) const override
    {
        // NUMERIC comes back as exact text, so money keeps its four decimals.
        query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    }

    DbErrorKind Classify(const QSqlError &error, const QSqlDatabase &) const override
    {
        const QString state = error.nativeErrorCode();
        if (state.isEmpty() || error.type() == QSqlError::ConnectionError) {
            // libpq reports failed connections without a SQLSTATE.
            const QString t = error.text();
            // Login wording is tested before the error type, because a refused login also arrives
            // as a ConnectionError and would otherwise be reported as CannotConnect.
            if (t.contains(QLatin1String("password authentication failed")) ||
                t.contains(QLatin1String("no password supplied")) ||
                (t.contains(QLatin1String("role \"")) && t.contains(QLatin1String("does not exist"))))
                return DbErrorKind::LoginRefused;
            if (error.type() == QSqlError::ConnectionError || t.contains(QLatin1String("Unable to connect")))
                return DbErrorKind::CannotConnect;
            return DbErrorKind::Other;
        }
        if (state == QLatin1String("23505"))
            return DbErrorKind::KeyViolation;
        if (state == QLatin1String("23503"))
            return DbErrorKind::ForeignKey;
        if (state == QLatin1String("23502"))
            return DbErrorKind::NotNull;
        if (state == QLatin1String("28000") || state == QLatin1String("28P01"))
            return DbErrorKind::LoginRefused;
        // Class 08 is a connection failure and 3D000 an unknown database. The prefix 57P takes in
        // server shutdowns such as 57P01 but not 57014, a cancelled query, which falls through to
        // Other.
        if (state.startsWith(QLatin1String("08")) || state == QLatin1String("3D000") ||
            state.startsWith(QLatin1String("57P")))
            return DbErrorKind::CannotConnect;
        if (state == QLatin1String("40001"))
            return DbErrorKind::RowChanged;
        // A deadlock or a lock that could not be had: another session is in the way.
        if (state == QLatin1String("40P01") || state == QLatin1String("55P03"))
            return DbErrorKind::Busy;
        return DbErrorKind::Other;
    }

    QString BytesDigest(const QString &column) const override
    {
        return QStringLiteral("encode(sha256(") + column + QStringLiteral("), 'hex')");
    }
    // Two NULLs compare as true and one NULL as false, where = would give NULL. The operands are
    // pasted without parentheses.
    QString NullSafeEquals(const QString &lhs, const QString &rhs) const override
    {
        return lhs + QStringLiteral(" IS NOT DISTINCT FROM ") + rhs;
    }
    // One text parameter carries a list of any length, so the statement's text stays the same:
    // '[3,7]' gives the rows 3 and 7, and '[]' gives none.
    QString IntegerListSql(const QString &parametre) const override
    {
        return QStringLiteral("SELECT CAST(value AS INTEGER) FROM json_array_elements_text(CAST(") +
               parametre + QStringLiteral(" AS JSON)) AS value");
    }
    // EXCLUSIVE conflicts with itself and with every write, not with reads.
    QString LockTableSql(const QString &table) const override
    {
        return QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table);
    }

    // Released by the transaction's end, never by hand.
    QString KeyLockSql() const override
    {
        return QStringLiteral("SELECT pg_advisory_xact_lock(CAST(:iEspace AS INTEGER), CAST(:iCle AS INTEGER))");
    }

    // USING computes each new value from the old row. The four texts are replaced in one pass, so
    // a %1 inside the conversion is left as it is.
    QStringList ConvertColumnSql(const QString &table, const ColumnDef &column,
                                 const QString &conversion) const override
    {
        return {QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 TYPE %3 USING %4")
                    .arg(table, column.name, ColumnType(column), conversion)};
    }

protected:
    QString FloatTypeName() const override { return QStringLiteral("DOUBLE PRECISION"); }
    QString BlobTypeName() const override { return QStringLiteral("BYTEA"); }
};

} // namespace

std::unique_ptr<SqlDialect> MakePostgresDialect()
{
    return std::make_unique<PostgresDialect>();
}

#include "core/base/Clock.h"
#include "platform/Schema.h"
#include "platform/SqlDialect.h"
#include "platform/SqlText.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QHash>
#include <QSqlQuery>
#include <cstdio>
#include <sqlite3.h>

namespace {

QString ArgText(sqlite3_value *v)
{
    const unsigned char *t = sqlite3_value_text(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char *>(t), sqlite3_value_bytes(v)) : QString();
}

void ResultText(sqlite3_context *ctx, const QString &s)
{
    QByteArray u = s.toUtf8();
    sqlite3_result_text(ctx, u.constData(), static_cast<int>(u.size()), SQLITE_TRANSIENT);
}

void FnGetDate(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Written without QDateTime::toString, whose format interpreter costs
    // more than the row a bulk insert stamps with it.
    const TDateTime now = Clock::Now();
    const QDateTime dt = now.ToDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1000 || d.year() > 9999 || !t.isValid())
        return ResultText(ctx, now.ToIsoText());
    char text[24];
    const int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(),
                                t.hour(), t.minute(), t.second());
    sqlite3_result_text(ctx, text, n, SQLITE_TRANSIENT);
}

void FnIsNull(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    sqlite3_result_value(ctx, sqlite3_value_type(argv[0]) == SQLITE_NULL ? argv[1] : argv[0]);
}

// SQL Server's LEN ignores trailing blanks.
void FnLen(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString s = ArgText(argv[0]);
    int n = s.size();
    while (n > 0 && s[n - 1] == QLatin1Char(' '))
        --n;
    sqlite3_result_int(ctx, n);
}

template <bool FromLeft> void FnSide(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString s = ArgText(argv[0]);
    int n = std::max(0, sqlite3_value_int(argv[1]));
    ResultText(ctx, FromLeft ? s.left(n) : s.right(n));
}

template <bool Upper> void FnCase(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    QString s = ArgText(argv[0]);
    ResultText(ctx, Upper ? s.toUpper() : s.toLower());
}

// Dates are stored as "yyyy-mm-dd hh:mm:ss" text.
template <int Part> void FnDatePart(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    TDateTime d = TDateTime::FromIsoText(ArgText(argv[0]));
    if (d.IsZero())
        return sqlite3_result_null(ctx);
    QDate date = d.ToDate();
    sqlite3_result_int(ctx, Part == 0 ? date.year() : Part == 1 ? date.month() : date.day());
}

// A text written into a BLOB column stays text: its bytes are its UTF-8.
void FnSha256(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const char *data = static_cast<const char *>(sqlite3_value_blob(argv[0]));
    const QByteArray hex = QCryptographicHash::hash(QByteArrayView(data, sqlite3_value_bytes(argv[0])),
                                                    QCryptographicHash::Sha256)
                               .toHex();
    sqlite3_result_text(ctx, hex.constData(), static_cast<int>(hex.size()), SQLITE_TRANSIENT);
}

sqlite3 *HandleOf(const QSqlDatabase &db)
{
    QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

class SqliteDialect final : public SqlDialect
{
public:
    Kind DialectKind() const override { return Kind::SQLite; }
    QString QtDriver() const override { return QStringLiteral("QSQLITE"); }
    bool FoldsNamesToLower() const override { return false; }

    void SetUpConnection(QSqlDatabase &db) const override
    {
        sqlite3 *h = HandleOf(db);
        if (!h)
            return;
        sqlite3_extended_result_codes(h, 1);
        const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        sqlite3_create_function_v2(h, "getdate", 0, SQLITE_UTF8, nullptr, FnGetDate, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "isnull", 2, det, nullptr, FnIsNull, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "len", 1, det, nullptr, FnLen, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "quio_left", 2, det, nullptr, FnSide<true>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "quio_right", 2, det, nullptr, FnSide<false>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "upper", 1, det, nullptr, FnCase<true>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "lower", 1, det, nullptr, FnCase<false>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "year", 1, det, nullptr, FnDatePart<0>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "month", 1, det, nullptr, FnDatePart<1>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "day", 1, det, nullptr, FnDatePart<2>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(h, "quio_sha256", 1, det, nullptr, FnSha256, nullptr, nullptr, nullptr);
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    }

    void InstallFunctions(QSqlDatabase &) const override {}

    // ISNULL, LEFT and RIGHT are keywords of this engine: their calls take
    // other names.
    QString Rewrite(const QString &sql) const override
    {
        // Kept per thread: the same statements come back all the time.
        thread_local QHash<QString, QString> reecrits;
        auto it = reecrits.constFind(sql);
        if (it != reecrits.constEnd())
            return *it;
        QString out = SqlText::RenameFunction(sql, QStringLiteral("isnull"), QStringLiteral("coalesce"));
        out = SqlText::RenameFunction(out, QStringLiteral("left"), QStringLiteral("quio_left"));
        out = SqlText::RenameFunction(out, QStringLiteral("right"), QStringLiteral("quio_right"));
        if (reecrits.size() >= 512)
            reecrits.clear();
        reecrits.insert(sql, out);
        return out;
    }
    void ConfigureQuery(QSqlQuery &) const override {}
    // The engine cannot change a column's type: the values go through a new
    // column, which then takes the old one's name (and the table's last place).
    QStringList ConvertColumnSql(const QString &table, const ColumnDef &column,
                                 const QString &conversion) const override
    {
        ColumnDef converted = column;
        converted.name = column.name + QStringLiteral("_CONVERTI");
        return {
            AddColumnSql(table, converted),
            QStringLiteral("UPDATE %1 SET %2 = %3").arg(table, converted.name, conversion),
            QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(table, column.name),
            QStringLiteral("ALTER TABLE %1 RENAME COLUMN %2 TO %3").arg(table, converted.name, column.name)};
    }
    QString BytesDigest(const QString &column) const override
    {
        return QStringLiteral("quio_sha256(") + column + QLatin1Char(')');
    }
    QString NullSafeEquals(const QString &lhs, const QString &rhs) const override
    {
        return lhs + QStringLiteral(" IS ") + rhs;
    }
    QString IntegerListSql(const QString &parametre) const override
    {
        return QStringLiteral("SELECT value FROM json_each(") + parametre + QLatin1Char(')');
    }
    // The engine has one writer per database: any write statement, even one
    // touching no row, takes it. As the transaction's first statement it
    // waits for the lock (a later one would fail on a stale snapshot).
    QString LockTableSql(const QString &table) const override
    {
        return QStringLiteral("DELETE FROM %1 WHERE 1 = 0").arg(table);
    }
    QString KeyLockSql() const override { return QString(); }

    DbErrorKind Classify(const QSqlError &error, const QSqlDatabase &db) const override
    {
        // The driver labels most step failures as connection errors: the
        // engine's own extended code is the reliable source.
        sqlite3 *h = db.isOpen() ? HandleOf(db) : nullptr;
        int code = h ? sqlite3_extended_errcode(h) : error.nativeErrorCode().toInt();
        if (code == 0 && error.type() == QSqlError::ConnectionError)
            return DbErrorKind::CannotConnect;
        switch (code) {
        case SQLITE_CONSTRAINT_PRIMARYKEY:
        case SQLITE_CONSTRAINT_UNIQUE:
            return DbErrorKind::KeyViolation;
        case SQLITE_CONSTRAINT_FOREIGNKEY:
            return DbErrorKind::ForeignKey;
        case SQLITE_CONSTRAINT_NOTNULL:
            return DbErrorKind::NotNull;
        }
        switch (code & 0xff) {
        case SQLITE_CANTOPEN:
        case SQLITE_NOTADB:
            return DbErrorKind::CannotConnect;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return DbErrorKind::Busy;
        }
        return DbErrorKind::Other;
    }

protected:
    QString FloatTypeName() const override { return QStringLiteral("DOUBLE"); }
    QString BlobTypeName() const override { return QStringLiteral("BLOB"); }
};

} // namespace

std::unique_ptr<SqlDialect> MakeSqliteDialect()
{
    return std::make_unique<SqliteDialect>();
}

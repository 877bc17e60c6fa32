#include "platform/SqlDialect.h"

#include "platform/Schema.h"

std::unique_ptr<SqlDialect> MakeSqliteDialect();
std::unique_ptr<SqlDialect> MakePostgresDialect();

SqlDialect::~SqlDialect() = default;

std::unique_ptr<SqlDialect> SqlDialect::Create(Kind kind)
{
    return kind == Kind::SQLite ? MakeSqliteDialect() : MakePostgresDialect();
}

QString SqlDialect::ColumnType(const ColumnDef &c) const
{
    switch (c.type) {
    case ColType::Integer: return QStringLiteral("INTEGER");
    case ColType::BigInt: return QStringLiteral("BIGINT");
    case ColType::Text: return QStringLiteral("VARCHAR(%1)").arg(c.size);
    case ColType::Memo: return QStringLiteral("TEXT");
    case ColType::Money: return QStringLiteral("NUMERIC(19,4)");
    case ColType::Float: return FloatTypeName();
    case ColType::DateTime: return QStringLiteral("TIMESTAMP");
    case ColType::Blob: return BlobTypeName();
    }
    return QStringLiteral("TEXT");
}

QString SqlDialect::CreateTableSql(const TableDef &table) const
{
    QStringList parts;
    for (const ColumnDef &c : table.columns)
        parts << c.name + QLatin1Char(' ') + ColumnType(c) + (c.notNull ? QStringLiteral(" NOT NULL") : QString());
    if (!table.primaryKey.isEmpty())
        parts << QStringLiteral("PRIMARY KEY (") + table.primaryKey.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE ") + table.name + QStringLiteral(" (") + parts.join(QStringLiteral(", ")) +
           QLatin1Char(')');
}

QString SqlDialect::AddColumnSql(const QString &table, const ColumnDef &column) const
{
    return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD COLUMN ") + column.name + QLatin1Char(' ') +
           ColumnType(column);
}

QString SqlDialect::CaseInsensitiveEquals(const QString &lhs, const QString &rhs) const
{
    return QStringLiteral("UPPER(") + lhs + QStringLiteral(") = UPPER(") + rhs + QLatin1Char(')');
}

QString SqlDialect::ServerDateTimeSql() const
{
    return QStringLiteral("SELECT getdate() AS DATE_HEURE_JOUR");
}

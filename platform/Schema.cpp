#include "platform/Schema.h"

#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QSqlRecord>

namespace {
std::vector<SchemaModule> &Registry()
{
    static std::vector<SchemaModule> modules;
    return modules;
}

const TableDef kSchemaTable{QStringLiteral("QUIO_SCHEMA"),
                            {Text(QStringLiteral("MODULE"), 40, true), Int(QStringLiteral("VERSION"), true)},
                            {QStringLiteral("MODULE")},
                            {}};

// Only the tables the connection itself sees: on the server, a connection
// whose search path names another schema must not see public's tables.
bool HasTable(TDatabase &db, const QString &name)
{
    return !db.Connection().record(db.Dialect().FoldsNamesToLower() ? name.toLower() : name).isEmpty();
}

bool ForDatabase(const SchemaModule &m, const TDatabase &db)
{
    return m.database.compare(db.DatabaseName(), Qt::CaseInsensitive) == 0;
}

void CreateOrExtend(TDatabase &db, const TableDef &table)
{
    if (!HasTable(db, table.name)) {
        db.Execute(db.Dialect().CreateTableSql(table));
        int n = 0;
        for (const QStringList &index : table.indexes)
            db.Execute(QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%3)")
                           .arg(table.name)
                           .arg(++n)
                           .arg(index.join(QStringLiteral(", "))));
        n = 0;
        for (const QStringList &index : table.uniqueIndexes)
            db.Execute(QStringLiteral("CREATE UNIQUE INDEX UX_%1_%2 ON %1 (%3)")
                           .arg(table.name)
                           .arg(++n)
                           .arg(index.join(QStringLiteral(", "))));
        return;
    }
    QSqlRecord existing =
        db.Connection().record(db.Dialect().FoldsNamesToLower() ? table.name.toLower() : table.name);
    for (const ColumnDef &c : table.columns) {
        bool found = false;
        for (int i = 0; i < existing.count() && !found; ++i)
            found = existing.fieldName(i).compare(c.name, Qt::CaseInsensitive) == 0;
        if (!found)
            db.Execute(db.Dialect().AddColumnSql(table.name, c));
    }
}
} // namespace

namespace Schema {

void Register(SchemaModule module)
{
    for (const SchemaModule &m : Registry())
        if (m.name == module.name)
            return;
    Registry().push_back(std::move(module));
}

const std::vector<SchemaModule> &Modules()
{
    return Registry();
}

const TableDef *FindTable(const QString &name)
{
    for (const SchemaModule &m : Registry())
        for (const TableDef &t : m.tables)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

namespace {
bool UpToDate(TDatabase &db)
{
    if (!HasTable(db, kSchemaTable.name))
        return false;
    TQuery versions(&db);
    versions.SQL().Add(QStringLiteral("SELECT MODULE, VERSION FROM QUIO_SCHEMA"));
    versions.Open();
    for (const SchemaModule &m : Registry()) {
        if (!ForDatabase(m, db))
            continue;
        if (!versions.Locate(QStringLiteral("MODULE"), m.name) ||
            versions.FieldByName(QStringLiteral("VERSION")).AsInteger() < m.version)
            return false;
    }
    return true;
}
} // namespace

void Ensure(TDatabase &db, bool full)
{
    if (!db.Connected())
        db.Open();
    if (!full && UpToDate(db))
        return;
    db.StartTransaction();
    try {
        db.Dialect().InstallFunctions(db.Connection());
        CreateOrExtend(db, kSchemaTable);
        TQuery versions(&db);
        versions.SQL().Add(QStringLiteral("SELECT MODULE, VERSION FROM QUIO_SCHEMA"));
        versions.SetRequestLive(true);
        versions.Open();
        for (const SchemaModule &m : Registry()) {
            if (!ForDatabase(m, db))
                continue;
            for (const TableDef &t : m.tables)
                CreateOrExtend(db, t);
            const bool known = versions.Locate(QStringLiteral("MODULE"), m.name);
            const bool current = known && versions.FieldByName(QStringLiteral("VERSION")).AsInteger() >= m.version;
            if (current && !full)
                continue;
            if (m.seed)
                m.seed(db);
            if (current)
                continue; // a newer program's version stays recorded
            if (known) {
                versions.Edit();
            } else {
                versions.Append();
                versions.FieldByName(QStringLiteral("MODULE")).SetAsString(m.name);
            }
            versions.FieldByName(QStringLiteral("VERSION")).SetAsInteger(m.version);
            versions.Post();
        }
        db.Commit();
    } catch (...) {
        db.Rollback();
        throw;
    }
}

} // namespace Schema

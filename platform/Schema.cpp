/*
 * Keeps the registry of schema modules and brings a connection's database up to what they declare.
 * Modules are registered first, and their order is the order in which they are applied. Ensure
 * compares the database's catalogue and recorded versions with the declarations and stops there if
 * nothing is behind. Otherwise one transaction creates what is absent, seeds, records versions and
 * lastly adds unique indexes. The catalogue read at its start is updated after each CREATE or
 * added column, so later modules see what earlier ones made.
 */
#include "platform/Schema.h"

#include "platform/TDatabase.h"
#include "platform/TQuery.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Built on first use, so a registration made during static initialisation finds it ready. Register
// may reallocate the vector, so pointers from FindTable and FindColumn should not be kept across
// it.
std::vector<SchemaModule> &Registry()
{
    static std::vector<SchemaModule> modules;
    return modules;
}

// One row per module, keyed by its name. This table belongs to no registered module, so UpToDate
// and Ensure each handle it by name.
const TableDef kSchemaTable{QStringLiteral("QUIO_SCHEMA"),
                            {Text(QStringLiteral("MODULE"), 40, true), Int(QStringLiteral("VERSION"), true)},
                            {QStringLiteral("MODULE")},
                            {}};

// The tables the connection itself sees and their columns, in upper case,
// from one catalogue query: on the server only what its search path shows,
// so that a connection whose path names another schema never takes
// public's tables for its own. The index names stand under the empty name:
// one query reads both.
using Catalogue = QHash<QString, QSet<QString>>;

// A table CLIENT with columns ID and NAME and one index gives "CLIENT" -> {ID, NAME} and "" ->
// {IX_CLIENT_1}. Upper case on both sides hides PostgreSQL's folding of unquoted names to lower
// case.
Catalogue ReadCatalogue(TDatabase &db)
{
    // On PostgreSQL, attnum > 0 leaves out system columns, and attisdropped must be tested because
    // a dropped column keeps its row in pg_attribute.
    const QString sql =
        db.Dialect().DialectKind() == SqlDialect::Kind::SQLite
            ? QStringLiteral("SELECT m.name, p.name FROM sqlite_master m, pragma_table_info(m.name) p "
                             "WHERE m.type = 'table' "
                             "UNION ALL SELECT '', name FROM sqlite_master WHERE type = 'index'")
            : QStringLiteral("SELECT c.relname, a.attname FROM pg_catalog.pg_class c "
                             "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                             "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE c.relkind IN ('r', 'p') AND a.attnum > 0 AND NOT a.attisdropped "
                             "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                             "AND pg_catalog.pg_table_is_visible(c.oid) "
                             "UNION ALL SELECT '', c.relname FROM pg_catalog.pg_class c "
                             "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                             "WHERE c.relkind = 'i' AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
                             "AND pg_catalog.pg_table_is_visible(c.oid)");
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw db.ErrorFrom(q.lastError());
    Catalogue out;
    while (q.next())
        out[q.value(0).toString().toUpper()].insert(q.value(1).toString().toUpper());
    return out;
}

// Whether a column the connection sees is declared as an integer, by each
// engine's own rule (the embedded one: a type name holding "INT").
bool IntegerColumn(TDatabase &db, const QString &table, const QString &column)
{
    const bool sqlite = db.Dialect().DialectKind() == SqlDialect::Kind::SQLite;
    TQuery q(&db);
    // to_regclass gives NULL for an unknown table instead of an error, so the query then returns
    // no row and the answer is false.
    q.SQL().Add(sqlite
                    ? QStringLiteral(
                          "SELECT type FROM pragma_table_info(:sTable) WHERE UPPER(name) = UPPER(:sColonne)")
                    : QStringLiteral(
                          "SELECT format_type(a.atttypid, a.atttypmod) FROM pg_catalog.pg_attribute a "
                          "WHERE a.attrelid = to_regclass(LOWER(:sTable)) AND a.attname = LOWER(:sColonne) "
                          "AND a.attnum > 0 AND NOT a.attisdropped"));
    q.ParamByName(QStringLiteral("sTable")).SetAsString(table);
    q.ParamByName(QStringLiteral("sColonne")).SetAsString(column);
    q.Open();
    if (q.IsEmpty())
        return false;
    const QString type = q.Fields(0).AsString().trimmed().toUpper();
    if (sqlite)
        return type.contains(QLatin1String("INT"));
    return type == QLatin1String("INTEGER") || type == QLatin1String("BIGINT") ||
           type == QLatin1String("SMALLINT");
}

// The database is compared first, so a module's own test is not run against a foreign connection.
// The test is asked again in each loop over the registry, and its answer may change once earlier
// modules' tables exist.
bool ForDatabase(const SchemaModule &m, TDatabase &db)
{
    if (m.database.compare(db.DatabaseName(), Qt::CaseInsensitive) != 0)
        return false;
    return !m.enabled || m.enabled(db);
}

// The number is the entry's position from 1, so the second unique index of CLIENT is UX_CLIENT_2.
// Indexes are recognised by name alone: add new entries at the end, because one inserted earlier
// would take a name that already exists and not be built.
QString UniqueIndexName(const TableDef &table, int n)
{
    return QStringLiteral("UX_%1_%2").arg(table.name).arg(n);
}

bool HasIndex(const Catalogue &cat, const QString &name)
{
    return cat.value(QString()).contains(name.toUpper());
}

bool IndexesPresent(const Catalogue &cat, const TableDef &table)
{
    for (int n = 1; n <= static_cast<int>(table.indexes.size()); ++n)
        if (!HasIndex(cat, QStringLiteral("IX_%1_%2").arg(table.name).arg(n)))
            return false;
    return true;
}

// An index held back by duplicate rows keeps this false, which sends each later Ensure through its
// full path and so gives the index another try.
bool UniqueIndexesPresent(const Catalogue &cat, const TableDef &table)
{
    for (int n = 1; n <= static_cast<int>(table.uniqueIndexes.size()); ++n)
        if (!HasIndex(cat, UniqueIndexName(table, n)))
            return false;
    return true;
}

// Compares names only: a differing type, size or NOT NULL goes unnoticed, and extra columns are
// accepted.
bool Complete(const Catalogue &cat, const TableDef &table)
{
    const auto it = cat.constFind(table.name.toUpper());
    if (it == cat.constEnd())
        return false;
    for (const ColumnDef &c : table.columns)
        if (!it->contains(c.name.toUpper()))
            return false;
    return true;
}

// Several modules may declare the same table: the first creates it with its own columns, and the
// later ones find it in `cat` and add what they need. Unique indexes are built here for a new
// table only.
void CreateOrExtend(TDatabase &db, const TableDef &table, Catalogue &cat)
{
    const QString name = table.name.toUpper();
    auto existing = cat.find(name);
    if (existing == cat.end()) {
        db.Execute(db.Dialect().CreateTableSql(table));
        int n = 0;
        for (const QStringList &index : table.indexes) {
            const QString indexName = QStringLiteral("IX_%1_%2").arg(table.name).arg(++n);
            db.Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                           .arg(indexName, table.name, index.join(QStringLiteral(", "))));
            cat[QString()].insert(indexName.toUpper());
        }
        n = 0;
        for (const QStringList &index : table.uniqueIndexes) {
            const QString indexName = UniqueIndexName(table, ++n);
            db.Execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)")
                           .arg(indexName, table.name, index.join(QStringLiteral(", "))));
            cat[QString()].insert(indexName.toUpper());
        }
        // Fetched after the index names went in, because inserting a key into a QHash can move its
        // entries and leave an earlier reference dangling.
        QSet<QString> &cols = cat[name];
        for (const ColumnDef &c : table.columns)
            cols.insert(c.name.toUpper());
        return;
    }
    // If the table has ID and NAME and the module declares ID and EMAIL, only EMAIL is added.
    for (const ColumnDef &c : table.columns) {
        if (existing->contains(c.name.toUpper()))
            continue;
        db.Execute(db.Dialect().AddColumnSql(table.name, c));
        existing->insert(c.name.toUpper());
    }
    // Made by another module first (a few columns another subsystem reads),
    // or before an index was declared: the module's lookups still get theirs.
    int n = 0;
    // `existing` must not be used from here on: adding the empty key to `cat` may invalidate it.
    for (const QStringList &index : table.indexes) {
        // The number advances before the skip, so names stay tied to positions in the declaration.
        const QString indexName = QStringLiteral("IX_%1_%2").arg(table.name).arg(++n);
        if (HasIndex(cat, indexName))
            continue;
        db.Execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                       .arg(indexName, table.name, index.join(QStringLiteral(", "))));
        cat[QString()].insert(indexName.toUpper());
    }
}
// A unique index declared after its table was made: built only when no rows
// break it (NULLs may repeat in it), else the module is told and the rows
// stay; the next check tries again.
void AddMissingUniqueIndexes(TDatabase &db, const SchemaModule &m, const TableDef &table, Catalogue &cat)
{
    int n = 0;
    for (const QStringList &index : table.uniqueIndexes) {
        const QString indexName = UniqueIndexName(table, ++n);
        if (HasIndex(cat, indexName))
            continue;
        const QString entries = index.join(QStringLiteral(", "));
        TQuery doubles(&db);
        // Counts the groups that break the index. For entries A, B the rows (1,2), (1,2),
        // (1,NULL), (1,NULL) give 1, as rows with a NULL are left out. Asking beforehand matters
        // because a failed CREATE would abort the whole PostgreSQL transaction.
        doubles.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS X FROM %1 WHERE %2 GROUP BY %3 "
                                         "HAVING COUNT(*) > 1) D")
                              .arg(table.name, index.join(QStringLiteral(" IS NOT NULL AND ")) +
                                                   QStringLiteral(" IS NOT NULL"),
                                   entries));
        doubles.Open();
        if (doubles.Fields(0).AsInteger() > 0) {
            if (m.uniqueIndexBlocked)
                m.uniqueIndexBlocked(db, table, index);
            // Moves on to the next index, so one blocked index does not hold back the others.
            continue;
        }
        db.Execute(QStringLiteral("CREATE UNIQUE INDEX %1 ON %2 (%3)").arg(indexName, table.name, entries));
        cat[QString()].insert(indexName.toUpper());
    }
}
} // namespace

namespace Schema {

// Names are compared case-sensitively, and the module registered first is the one kept.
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

// Gives the first declaration in registration order, which may hold only part of the columns when
// several modules share the table.
const TableDef *FindTable(const QString &name)
{
    for (const SchemaModule &m : Registry())
        for (const TableDef &t : m.tables)
            if (t.name.compare(name, Qt::CaseInsensitive) == 0)
                return &t;
    return nullptr;
}

// A declaration of the table without the column does not end the search; later modules are still
// tried.
const ColumnDef *FindColumn(const QString &table, const QString &column)
{
    for (const SchemaModule &m : Registry())
        for (const TableDef &t : m.tables)
            if (t.name.compare(table, Qt::CaseInsensitive) == 0)
                for (const ColumnDef &c : t.columns)
                    if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                        return &c;
    return nullptr;
}

namespace {
// Whether every table and column is there and no module's recorded version
// is older: a table dropped since the versions were recorded is recreated.
bool UpToDate(TDatabase &db, const Catalogue &cat)
{
    // Tested first, because the version query below would fail without this table.
    if (!Complete(cat, kSchemaTable))
        return false;
    for (const SchemaModule &m : Registry())
        if (ForDatabase(m, db))
            for (const TableDef &t : m.tables)
                if (!Complete(cat, t) || !IndexesPresent(cat, t) || !UniqueIndexesPresent(cat, t))
                    return false;
    TQuery versions(&db);
    versions.SQL().Add(QStringLiteral("SELECT MODULE, VERSION FROM QUIO_SCHEMA"));
    versions.Open();
    for (const SchemaModule &m : Registry()) {
        if (!ForDatabase(m, db))
            continue;
        // A missing row counts as out of date, a higher recorded version does not: 5 recorded
        // against 4 declared passes.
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
    // The usual start ends here without opening a transaction; `full` skips the check.
    if (!full && UpToDate(db, ReadCatalogue(db)))
        return;
    db.StartTransaction();
    try {
        // Installed before any table or seed, so that both can use the functions.
        db.Dialect().InstallFunctions(db.Connection());
        // Read again inside the transaction: another workstation may have
        // created tables since.
        Catalogue cat = ReadCatalogue(db);
        CreateOrExtend(db, kSchemaTable, cat);
        TQuery versions(&db);
        versions.SQL().Add(QStringLiteral("SELECT MODULE, VERSION FROM QUIO_SCHEMA"));
        versions.SetRequestLive(true);
        versions.Open();
        for (const SchemaModule &m : Registry()) {
            if (!ForDatabase(m, db))
                continue;
            for (const TableDef &t : m.tables)
                CreateOrExtend(db, t, cat);
            const bool known = versions.Locate(QStringLiteral("MODULE"), m.name);
            // Recorded 2 against declared 3 runs the seed and records 3. Recorded 4 skips both, or
            // with `full` runs the seed and keeps 4. `known` guards the read, since without a
            // match the cursor is on no row of this module.
            const bool current = known && versions.FieldByName(QStringLiteral("VERSION")).AsInteger() >= m.version;
            if (current && !full)
                continue;
            // Runs before the version is written: a seed that throws leaves the module recorded as
            // it was.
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
        // After every module's tables and seeds: a module told of rows
        // breaking its index may read other modules' tables to name them.
        for (const SchemaModule &m : Registry())
            if (ForDatabase(m, db))
                for (const TableDef &t : m.tables)
                    AddMissingUniqueIndexes(db, m, t, cat);
        db.Commit();
    } catch (...) {
        // Takes back tables, columns, seeded rows and versions together, as both engines' DDL is
        // transactional, then passes the error on to the caller.
        db.Rollback();
        throw;
    }
}

bool ConvertIntegerColumn(TDatabase &db, const QString &table, const QString &column,
                          const QString &conversion)
{
    // The column must appear in the table's first registered declaration, because the search does
    // not go on to other modules as FindColumn does.
    const TableDef *def = FindTable(table);
    const ColumnDef *target = nullptr;
    if (def)
        for (const ColumnDef &c : def->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                target = &c;
    if (!target)
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("La colonne %1.%2 n'est pas définie.").arg(table, column));
    // Keeps a repeated seed from converting twice: a value already divided by 100 would otherwise
    // be divided again. This holds when the declared type is not itself an integer one.
    if (!IntegerColumn(db, table, column))
        return false;
    // A dialect may need several statements, run in the order given; PostgreSQL's returns one.
    for (const QString &sql : db.Dialect().ConvertColumnSql(def->name, *target, conversion))
        db.Execute(sql);
    return true;
}

} // namespace Schema

#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class TDatabase;

// The portable description of the tables, turned into DDL by the dialect.
enum class ColType { Integer, BigInt, Text, Memo, Money, Float, DateTime, Blob };

struct ColumnDef
{
    QString name;
    ColType type = ColType::Integer;
    int size = 0;          // characters, for Text
    bool notNull = false;
};

struct TableDef
{
    QString name;
    std::vector<ColumnDef> columns;
    QStringList primaryKey;
    std::vector<QStringList> indexes;
    // Uniqueness constraints; an entry may be an expression both dialects
    // index, such as "(COALESCE(C, 0))" for a nullable column that must count.
    std::vector<QStringList> uniqueIndexes = {};
};

// Shorthands for the definitions.
inline ColumnDef Int(const QString &n, bool notNull = false) { return {n, ColType::Integer, 0, notNull}; }
inline ColumnDef BigInt(const QString &n, bool notNull = false) { return {n, ColType::BigInt, 0, notNull}; }
inline ColumnDef Text(const QString &n, int size, bool notNull = false) { return {n, ColType::Text, size, notNull}; }
inline ColumnDef Memo(const QString &n) { return {n, ColType::Memo, 0, false}; }
inline ColumnDef Money(const QString &n, bool notNull = false) { return {n, ColType::Money, 0, notNull}; }
inline ColumnDef Float(const QString &n) { return {n, ColType::Float, 0, false}; }
inline ColumnDef DateTime(const QString &n, bool notNull = false) { return {n, ColType::DateTime, 0, notNull}; }
inline ColumnDef Blob(const QString &n) { return {n, ColType::Blob, 0, false}; }

// One subsystem's share of the schema: its tables and the rows it needs,
// at a version that grows with every change.
struct SchemaModule
{
    QString name;
    // The connection whose database holds these tables ("dbitm" or "DOCUMENTS").
    QString database = QStringLiteral("dbitm");
    int version = 1;
    std::vector<TableDef> tables;
    // Run after the tables exist when the recorded version is older; must be
    // safe to run again (insert missing rows only).
    std::function<void(TDatabase &)> seed;
    // A project's module: applied only while this answers true (asked at each
    // Ensure, after the modules registered before it are in place). Empty:
    // always applied.
    std::function<bool(TDatabase &)> enabled;
    // A unique index declared for a table that already held rows breaking it
    // (`index`: its entries): told once per check, inside Ensure's
    // transaction. The rows stay and the index is tried again at every later
    // check until none breaks it.
    std::function<void(TDatabase &, const TableDef &, const QStringList &index)> uniqueIndexBlocked;
};

namespace Schema {
// Adds a module once (a second registration of the same name is ignored).
void Register(SchemaModule module);
const std::vector<SchemaModule> &Modules();
const TableDef *FindTable(const QString &name);
// A column as any module declares it: a table may be declared by several
// modules, each with the columns it uses. Null when none does.
const ColumnDef *FindColumn(const QString &table, const QString &column);

// Creates missing tables and columns, installs the server functions, runs the
// seeds of modules whose recorded version is older, creates the declared
// unique indexes missing from tables made before them (when no rows break
// them), and records the versions in QUIO_SCHEMA. All in one transaction. Only the modules of the connection's
// own database are applied. `full` runs every module's seed again (the
// administrator's repair of missing rows).
void Ensure(TDatabase &db, bool full = false);

// For a seed, inside Ensure's transaction: gives an integer column of an
// existing table its definition's type, each value becoming `conversion` (a
// portable expression over the old value). A column that is no integer (made
// with its definition, or converted before) is left alone. True when converted.
bool ConvertIntegerColumn(TDatabase &db, const QString &table, const QString &column,
                          const QString &conversion);
} // namespace Schema

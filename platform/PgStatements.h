#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlError>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <list>

class QSqlDatabase;
struct pg_conn;
struct pg_result;

namespace SqlText {
struct ParsedStatement;
}

// The rows of a statement that the server ran for a PgStatements, read as
// the Qt driver reads its own results: the same column descriptions and the
// same values (NUMERIC as exact text), so that a query cannot tell which
// path its rows took.
class PgRows
{
public:
    PgRows() = default;
    explicit PgRows(pg_result *result) : m_result(result) {}
    ~PgRows();
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;
    PgRows(PgRows &&other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    PgRows &operator=(PgRows &&other) noexcept;

    bool Valid() const { return m_result != nullptr; }
    QSqlRecord Record() const;
    int Count() const;
    int Columns() const;
    bool IsNull(int row, int column) const;
    QVariant Value(int row, int column) const;
    int RowsAffected() const;

private:
    pg_result *m_result = nullptr;
};

// The statements a PostgreSQL connection keeps prepared on its server: a
// text with parameters seen a second time is prepared there under a name of
// its own and run again with the new values sent apart from the text, so the
// server neither parses nor plans it again. The first run of a text, and the
// shapes that cannot be prepared, take the caller's own path (Outcome::NotHere).
//
// Each value is typed as the program's literal of it would be: whole numbers
// as integer, other numbers as numeric, the rest left for the server to type
// from its context, as it types a quoted literal.
class PgStatements
{
public:
    enum class Outcome { Ran, Failed, NotHere };

    explicit PgStatements(int capacity = 128) : m_capacity(capacity < 1 ? 1 : capacity) {}
    ~PgStatements() = default;
    PgStatements(const PgStatements &) = delete;
    PgStatements &operator=(const PgStatements &) = delete;

    // Runs the statement with its values; on Ran the rows (or the count of
    // rows changed) are in `rows`, on Failed the driver's error is in
    // `error`, as the Qt driver would have reported it.
    Outcome Run(QSqlDatabase &db, const SqlText::ParsedStatement &parsed, const QVariantList &values,
                PgRows &rows, QSqlError &error);
    // Deallocates every statement: the schema may have changed.
    void DropAll(QSqlDatabase &db);
    // Forgets every statement without a word to the server: the session that
    // held them is ending.
    void Forget();

    // Whether the statement reads or changes rows (SELECT, WITH, INSERT,
    // UPDATE, DELETE): the only ones kept.
    static bool ReadsOrWritesRows(const QString &sql);
    // Whether the statement may change the tables' shape or the session's
    // kept statements (CREATE, ALTER, DROP, DISCARD, DEALLOCATE).
    static bool ChangesTables(const QString &sql);

    int Count() const { return static_cast<int>(m_lru.size()); }
    int Capacity() const { return m_capacity; }
    // Statements prepared since the connection opened.
    int Prepared() const { return m_preparedTotal; }
    // The server's name of the statement kept for this text and these
    // values; empty when none is kept.
    QString NameOf(const SqlText::ParsedStatement &parsed, const QVariantList &values) const;

private:
    struct Entry
    {
        QString key;
        QByteArray name;
        QList<unsigned int> types;
    };
    using Lru = std::list<Entry>;

    bool Prepare(pg_conn *conn, const SqlText::ParsedStatement &parsed, const QString &key,
                 QList<unsigned int> types);
    void Evict(pg_conn *conn, Lru::iterator it);

    int m_capacity;
    Lru m_lru; // most recently used first
    QHash<QString, Lru::iterator> m_byKey;
    QSet<QString> m_seen;        // texts run once, by the caller's path
    QSet<QString> m_notPrepared; // texts the server would not prepare
    int m_preparedTotal = 0;
};

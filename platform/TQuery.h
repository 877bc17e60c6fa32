#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"
#include "platform/DbError.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TDatabase;
class PgRows;
class QSqlQuery;
class QSqlRecord;
class TQuery;
struct sqlite3_stmt;
namespace SqlText {
struct ParsedStatement;
}

enum class TFieldType { ftUnknown, ftString, ftInteger, ftFloat, ftCurrency, ftDateTime, ftBoolean, ftBlob };
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
// Which columns the WHERE of a generated UPDATE or DELETE compares with the
// values read, to refuse the post when another workstation changed the row.
enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
enum TLocateOption { loCaseInsensitive = 1, loPartialKey = 2 };
using TLocateOptions = int;

// Typed conversions shared by fields and parameters. A value that the type
// cannot hold (a text that is no number, a number beyond the type's limits,
// NaN or an infinity where a number is stored) raises EConvertError.
namespace VariantConv {
QString ToString(const QVariant &v, TFieldType type);
qint64 ToInteger(const QVariant &v);
double ToFloat(const QVariant &v);
// A money value within the limits of NUMERIC(19,4)'s program side
// (fourteen whole digits).
Currency ToCurrency(const QVariant &v);
TDateTime ToDateTime(const QVariant &v);
bool ToBoolean(const QVariant &v);
QByteArray ToBytes(const QVariant &v);
// The stored form of a value for a column of the given type.
QVariant Normalize(const QVariant &v, TFieldType type);
// Whether two values of a column of the given type are the same value,
// whatever their forms (a driver's number and a setter's text...).
bool SameValue(const QVariant &a, const QVariant &b, TFieldType type);
// A null string is NULL: Qt SQL binds it so, whereas Qt 6's QVariant no
// longer calls it null.
inline bool IsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}
} // namespace VariantConv

// One value of the current row, with the column's settings.
class TField
{
public:
    const QString &FieldName() const { return m_name; }
    int Index() const { return m_index; }
    TFieldType DataType() const { return m_type; }
    int Size() const { return m_size; }
    bool Calculated() const { return m_calculated; }

    bool Required() const { return m_required; }
    void SetRequired(bool v) { m_required = v; }
    // The label shown to users: its own label, else the column name.
    QString DisplayName() const { return m_label.isEmpty() ? m_name : m_label; }
    const QString &DisplayLabel() const { return m_label; }
    void SetDisplayLabel(const QString &v) { m_label = v; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool v) { m_readOnly = v; }
    // False for a stamp the program writes at every save (a date of change):
    // written, never compared, so that two workstations stamping one row
    // do not refuse each other's posts.
    bool Compared() const { return m_compared; }

    bool IsNull() const;
    QVariant Value() const;
    QString AsString() const;
    qint64 AsLargeInt() const;
    int AsInteger() const { return static_cast<int>(AsLargeInt()); }
    double AsFloat() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QByteArray AsBytes() const;

    void Clear();
    void SetValue(const QVariant &v);
    void SetAsString(const QString &v);
    void SetAsInteger(qint64 v) { SetValue(QVariant(static_cast<qlonglong>(v))); }
    void SetAsFloat(double v) { SetValue(QVariant(v)); }
    void SetAsCurrency(Currency v);
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v) { SetValue(QVariant(static_cast<qlonglong>(v ? 1 : 0))); }
    void SetAsBytes(const QByteArray &v) { SetValue(QVariant(v)); }

    TQuery &DataSet() const { return *m_owner; }

private:
    friend class TQuery;
    TQuery *m_owner = nullptr;
    QString m_name;
    int m_index = 0;
    TFieldType m_type = TFieldType::ftUnknown;
    int m_size = 0;
    bool m_calculated = false;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_compared = true;
    QString m_label;
};

// A named parameter; its type comes from the setter the caller uses.
class TParam
{
public:
    explicit TParam(const QString &name) : m_name(name) {}
    const QString &Name() const { return m_name; }
    TFieldType DataType() const { return m_type; }
    bool IsNull() const { return VariantConv::IsNull(m_value); }
    const QVariant &Value() const { return m_value; }

    void Clear();
    void SetValue(const QVariant &v);
    void SetAsString(const QString &v) { Set(QVariant(v), TFieldType::ftString); }
    void SetAsInteger(qint64 v) { Set(QVariant(static_cast<qlonglong>(v)), TFieldType::ftInteger); }
    void SetAsFloat(double v) { Set(QVariant(v), TFieldType::ftFloat); }
    void SetAsCurrency(Currency v) { Set(QVariant(v.ToSqlText()), TFieldType::ftCurrency); }
    void SetAsDateTime(TDateTime v);
    void SetAsBoolean(bool v) { Set(QVariant(static_cast<qlonglong>(v ? 1 : 0)), TFieldType::ftBoolean); }
    void SetAsBytes(const QByteArray &v) { Set(QVariant(v), TFieldType::ftBlob); }

    QString AsString() const { return VariantConv::ToString(m_value, m_type); }
    int AsInteger() const { return static_cast<int>(VariantConv::ToInteger(m_value)); }
    double AsFloat() const { return VariantConv::ToFloat(m_value); }
    TDateTime AsDateTime() const { return VariantConv::ToDateTime(m_value); }

private:
    void Set(const QVariant &v, TFieldType t)
    {
        m_value = v;
        m_type = t;
    }
    QString m_name;
    QVariant m_value;
    TFieldType m_type = TFieldType::ftUnknown;
};

// The SQL text of a query, as lines; any change closes the query.
class TSqlLines
{
public:
    void Add(const QString &line);
    void Clear();
    void SetText(const QString &text);
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    int Count() const { return static_cast<int>(m_lines.size()); }
    const QString &operator[](int i) const { return m_lines[i]; }
    void Set(int i, const QString &line);
    void Insert(int i, const QString &line);
    void Delete(int i);
    int IndexOf(const QString &line) const { return static_cast<int>(m_lines.indexOf(line)); }
    const QStringList &Lines() const { return m_lines; }

private:
    friend class TQuery;
    void Changed();
    QStringList m_lines;
    TQuery *m_owner = nullptr;
};

// A query on a named connection whose rows are fetched once and held in
// memory; a live query writes its one table through generated statements.
class TQuery
{
public:
    using Hook = std::function<void(TQuery &)>;

    explicit TQuery(TDatabase *db = nullptr);
    virtual ~TQuery();
    TQuery(const TQuery &) = delete;
    TQuery &operator=(const TQuery &) = delete;

    TDatabase *Database() const { return m_db; }
    void SetDatabase(TDatabase *db);

    TSqlLines &SQL() { return m_sql; }
    const TSqlLines &SQL() const { return m_sql; }

    bool RequestLive() const { return m_live; }
    void SetRequestLive(bool live) { m_live = live; }
    TUpdateMode UpdateMode() const { return m_updateMode; }
    void SetUpdateMode(TUpdateMode mode) { m_updateMode = mode; }
    // The table written by a live query; by default the first table of the FROM.
    void SetUpdateTable(const QString &table) { m_updateTable = table; }
    QString UpdateTable() const;
    // The columns that find a row again; by default the table's primary key.
    void SetKeyFields(const QStringList &fields) { m_keyFields = fields; }

    // Parameters
    TParam &ParamByName(const QString &name);
    TParam *FindParam(const QString &name);
    int ParamCount();
    TParam &Params(int index);

    // Opening and running
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive || m_reopenPending; }
    void SetActive(bool active) { active ? Open() : Close(); }
    // Values of rows as the query's user saw them before the rows were read
    // again, by key.
    struct RowBases
    {
        QStringList fields;
        QHash<QString, QVector<QVariant>> byKey;
    };
    // The rows as the user has seen them, for KeepSeenRows.
    RowBases SeenRows() { return CaptureBases(); }
    // Compares the rows of the next open with these, as Reopen does: for a
    // user that sets the text again before reading again.
    void KeepSeenRows(RowBases seen) { m_carried = std::move(seen); }

    // Opens on rows that `source`, open on the same database with the same
    // columns, has read already: no statement runs. Its rows are those of
    // `source` whose `field` holds `value`, as `source` holds them (what
    // their user has seen). The SQL and parameters stay this query's own,
    // for the next reading.
    void OpenFrom(const TQuery &source, const QString &field, const QVariant &value);
    // The same on the rows of `source` at those positions (RecNo() - 1 of
    // each; `source` unfiltered): no scan of the rows of `source`, for the
    // readers that note where each of their lists' rows lies.
    void OpenFromRows(const TQuery &source, const QList<int> &rows);

    // Closes now and reads the rows again at their next use. A live query
    // remembers, for each row that changed meanwhile, the values it held
    // before (what its user has seen): a later post of that row writes only
    // the columns set to something else than those values, and is refused
    // when another workstation changed one of them too.
    void Reopen();
    // Runs the text as one or more statements separated by ';'.
    void ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    // ExecSQL of one statement run many times with new parameter values.
    // Every statement with parameters now runs through its connection's
    // prepared statement (kept on the server from the second run on
    // PostgreSQL), asked for or not.
    void SetKeepPrepared(bool keep) { m_keepPrepared = keep; }
    bool KeepPrepared() const { return m_keepPrepared; }

    // Rows
    int RecordCount();
    bool IsEmpty() { return RecordCount() == 0; }
    int RecNo();
    void SetRecNo(int recNo);
    bool Eof();
    bool Bof();
    void First();
    void Last();
    void Next();
    void Prior();
    void MoveBy(int distance);

    // Fields
    int FieldCount();
    TField &Fields(int index);
    TField &FieldByName(const QString &name);
    TField *FindField(const QString &name);
    QStringList FieldNames();
    // Settings applied to a field when the query opens.
    void SetFieldRequired(const QString &name, bool required = true);
    void SetFieldDisplayLabel(const QString &name, const QString &label);
    void SetFieldReadOnly(const QString &name, bool readOnly = true);
    void SetFieldSize(const QString &name, int size);
    // A stamp column (TField::Compared).
    void SetFieldCompared(const QString &name, bool compared);
    void AddCalculatedField(const QString &name, TFieldType type, int size = 0);

    // Finding
    bool Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options = 0);
    bool Locate(const QString &keyField, const QVariant &value, TLocateOptions options = 0);
    bool LocateByIndex(const QList<int> &columns, const QVariantList &values, TLocateOptions options = 0);

    // Row filter: rows the predicate refuses are hidden from navigation,
    // RecordCount and Locate. It is run on the rows of every open and, when
    // set or cleared on an open query, at once (a pending edit is posted
    // first). A row posted here stays visible, whatever the predicate says,
    // until the rows are read again. The predicate reads the fields of the
    // row it is given and must not move the query.
    using RowFilter = std::function<bool(TQuery &)>;
    void SetFilter(RowFilter predicate);
    void ClearFilter();
    bool Filtered() const { return static_cast<bool>(m_filter); }

    // Editing
    TDataSetState State() const { return m_reopenPending ? TDataSetState::dsBrowse : m_state; }
    bool Modified() const { return m_modified; }
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // Posts a pending edit, cancels one that changed nothing.
    void CheckBrowseMode();

    Hook BeforeEdit, BeforeInsert, BeforePost, AfterPost, BeforeDelete, AfterDelete, OnNewRecord,
        OnCalcFields, AfterOpen;
    std::function<void(TQuery &, const EDatabaseError &)> OnPostError;

private:
    friend class TField;
    friend class TDatabase;
    friend class TSqlLines;

    // What a transaction's rollback gives back: the rows as they were before
    // the query's first write in it.
    struct TxSnapshot
    {
        QString sql;
        QStringList fields;
        std::vector<QVector<QVariant>> rows;
        RowBases bases;
        int cur;
        bool eof, bof;
    };

    struct FieldSettings
    {
        std::optional<bool> required, readOnly, compared;
        std::optional<QString> label;
        std::optional<int> size;
    };
    struct CalcDef
    {
        QString name;
        TFieldType type;
        int size;
    };

    void Touch() const;
    void RequireActive();
    void SqlChanged();
    void DatabaseGone()
    {
        m_db = nullptr;
        m_state = TDataSetState::dsInactive;
        m_txSnapshot.reset();
    }
    void RequireDatabase();
    void ParseParams();
    // Runs one statement with the parameters that it names.
    void Run(class QSqlQuery &q, const QString &sql);
    // Runs the text of an open: through the connection's prepared statement
    // when it has one (embedded database, parameters), else in `own`; null
    // when the server's kept statement ran it, its rows in `serverRows`.
    QSqlQuery *Start(std::optional<QSqlQuery> &own, PgRows &serverRows, const QString &sql);
    void BuildFields(class QSqlQuery &q);
    void BuildFields(const QSqlRecord &rec, sqlite3_stmt *stmt);
    void AddField(const QString &name, TFieldType type, int size, bool calculated);
    // The end of an open, once the rows are held.
    void RowsRead(const RowBases &carried);
    // OpenFrom's checks of `source`; false when this query is open already.
    bool CanOpenFrom(const TQuery &source);
    // Opens on those rows of `source`, as OpenFrom.
    void OpenOnRowsOf(const TQuery &source, const QList<int> &rows);
    void ComputeCalcFields(int row);
    const QVariant &ValueAt(int column) const;
    void SetValueAt(int column, const QVariant &v);
    void RequireLive();
    QString WhereForRow(const QString &table, const QVector<QVariant> &original, QVariantList &binds);
    QList<int> KeyColumns();
    QString RowKey(const QVector<QVariant> &row, const QList<int> &keyCols) const;
    QStringList OwnFieldNames() const;
    bool SameRow(const QVector<QVariant> &a, const QVector<QVariant> &b) const;
    RowBases CaptureBases();
    void ApplyBases(const RowBases &before);
    const QVector<QVariant> *BaseOf(const QVector<QVariant> &row, QString *key = nullptr);
    // Keeps only the changes made here, refusing those that meet another
    // workstation's; false when nothing is left to write.
    bool MergeWithBase(const QVector<QVariant> *base);
    // The UPDATE of the changed columns of the row being edited.
    void WriteChanges(const QString &table, const QVector<QVariant> *base, const QString &baseKey);
    void TransactionEnded(bool committed);
    int ExecWrite(const QString &sql, const QVariantList &binds);
    int ExecWriteParsed(const SqlText::ParsedStatement &parsed, const QVariantList &binds);
    // The parsed INSERT of the columns marked in `written` (one byte a field).
    const SqlText::ParsedStatement &InsertText(const QString &table, const QByteArray &written);
    void FailPost(const EDatabaseError &error);
    void StartNewRow(bool append);
    // The filter on the rows held; the current row kept when still visible.
    void ApplyFilter();
    bool RowHidden(int row) const { return !m_hidden.empty() && m_hidden[row]; }
    int VisibleCount() const;
    // The first visible row from `from` on, walking by `step`; -1 for none.
    int NextVisible(int from, int step) const;

    TDatabase *m_db = nullptr;
    TSqlLines m_sql;
    bool m_live = false;
    TUpdateMode m_updateMode = TUpdateMode::upWhereAll;
    QString m_updateTable;
    QStringList m_keyFields;

    std::vector<std::unique_ptr<TParam>> m_params;
    QHash<QString, int> m_paramIndex; // by upper-case name
    QHash<QString, int> m_paramExact; // by the name as the text writes it
    bool m_paramsParsed = false;

    std::vector<std::unique_ptr<TField>> m_fields;
    QHash<QString, int> m_fieldIndex;
    bool m_caseTwins = false; // two fields' names equal but for case
    QHash<QString, FieldSettings> m_settings;
    std::vector<CalcDef> m_calcDefs;

    std::vector<QVector<QVariant>> m_rows;
    int m_cur = -1;
    bool m_eof = true;
    bool m_bof = true;
    TDataSetState m_state = TDataSetState::dsInactive;
    mutable bool m_reopenPending = false;
    RowBases m_bases;
    RowBases m_carried; // captured by Reopen, applied at the next open
    std::optional<TxSnapshot> m_txSnapshot;
    QVector<QVariant> m_buffer;
    QVector<QVariant> m_original;
    QVector<bool> m_changed;
    bool m_modified = false;
    bool m_insertAppend = false;
    int m_rowsAffected = 0;
    bool m_keepPrepared = false;
    RowFilter m_filter;
    std::vector<char> m_hidden; // one per row of m_rows while a filter is set
    // The table written and the generated INSERTs' parsed texts, kept while
    // the text and the fields stay: a save of many rows builds each once.
    struct WriteTexts;
    std::unique_ptr<WriteTexts> m_writeTexts;
};

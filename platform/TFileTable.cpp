/*
 * Saves a memory table as one SQLite file and reads it back, cuts strings to their field's size
 * and keeps filtered rows out of searches. Saving fills a temporary file through typed binds,
 * syncs it and renames it; loading makes the matching typed reads and collects every row before
 * the table changes. Small owning classes hold the connection and its statements, and a statement
 * must be destroyed before its connection, which the inner blocks ensure. Errors travel as a
 * private fault, which saving and loading turn into EInOutError.
 */
#include "platform/TFileTable.h"

#include "core/base/FileRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace {

// Raised inside a read or a write with the reason; the callers wrap it in
// the file's own message.
struct TFileTableFault
{
    QString reason;
    bool sqlite = false; // SQLite's own text, in English
};

// Bumped when the layout of the file changes: an older file is then refused
// like a foreign one.
constexpr int kFileTableVersion = 1;

class TFileTableDb
{
public:
    TFileTableDb(const QString &path, int flags)
    {
        const QByteArray p = QFile::encodeName(path);
        if (sqlite3_open_v2(p.constData(), &m_db, flags, nullptr) != SQLITE_OK)
            Fail();
    }
    ~TFileTableDb() { sqlite3_close(m_db); }
    TFileTableDb(const TFileTableDb &) = delete;
    TFileTableDb &operator=(const TFileTableDb &) = delete;

    void Exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            Fail();
    }
    // The caller owns the returned statement and must finalize it; TFileTableStatement does so in
    // its destructor.
    sqlite3_stmt *Prepare(const QString &sql)
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray s = sql.toUtf8();
        if (sqlite3_prepare_v2(m_db, s.constData(), int(s.size()), &st, nullptr) != SQLITE_OK)
            Fail();
        return st;
    }
    // Call it right after the failing call: SQLite keeps only the latest error of a connection.
    // The text is copied into the fault, so it outlives the connection that unwinding closes. A
    // null handle means SQLite could not even allocate the connection.
    [[noreturn]] void Fail() const
    {
        throw TFileTableFault{
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"), true};
    }
    sqlite3 *Handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

class TFileTableStatement
{
public:
    TFileTableStatement(TFileTableDb &db, const QString &sql) : m_db(db), m_st(db.Prepare(sql)) {}
    ~TFileTableStatement() { sqlite3_finalize(m_st); }
    TFileTableStatement(const TFileTableStatement &) = delete;
    TFileTableStatement &operator=(const TFileTableStatement &) = delete;
    sqlite3_stmt *operator*() const { return m_st; }
    // true while a row is there.
    bool Step()
    {
        // SQLite reports a row, the end or an error through one code. The first two become true
        // and false, and anything else throws, so a loop on Step cannot mistake an error for the
        // last row.
        const int rc = sqlite3_step(m_st);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            m_db.Fail();
        return false;
    }
    // For statements that give no rows. The reset lets the same statement be bound and run again;
    // without it the next bind would be refused. A reset keeps the old bindings, so a caller must
    // bind every parameter each time, nulls included.
    void Run()
    {
        Step();
        sqlite3_reset(m_st);
    }

private:
    TFileTableDb &m_db;
    sqlite3_stmt *m_st;
};

// Columns are named by position, C0,C1,C2 for three fields, so a field's own name never enters the
// SQL and needs no quoting. The real names are kept in FIELDS.
QString FileTableColumns(const TMemTable &t)
{
    QStringList cols;
    for (int f = 0; f < t.FieldCount(); ++f)
        cols << QStringLiteral("C%1").arg(f);
    return cols.join(QLatin1Char(','));
}

// The stored forms of TMemTable map one to one onto SQLite's classes.
void FileTableBind(TFileTableDb &db, sqlite3_stmt *st, int col, const QVariant &v, TFieldType type)
{
    // The parameter number starts at 1 here, while FileTableColumn counts its columns from 0.
    // Types without a case of their own are written as UTF-8 text, and the reader's default case
    // expects the same: a new case must be added to both switches.
    int rc = SQLITE_OK;
    if (VariantConv::IsNull(v)) {
        rc = sqlite3_bind_null(st, col);
    } else {
        switch (type) {
        case TFieldType::ftInteger:
        case TFieldType::ftBoolean:
            rc = sqlite3_bind_int64(st, col, v.toLongLong());
            break;
        case TFieldType::ftFloat:
            rc = sqlite3_bind_double(st, col, v.toDouble());
            break;
        case TFieldType::ftBlob: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the local array is gone before
            // the statement runs.
            rc = sqlite3_bind_blob64(st, col, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray s = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, col, s.constData(), sqlite3_uint64(s.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        db.Fail();
}

QVariant FileTableColumn(sqlite3_stmt *st, int col, TFieldType type)
{
    // The class is read before the value, because SQLite's value functions may convert what they
    // read and leave the class undefined. The check is needed since the columns of ROWS are
    // declared without a type and would hold anything.
    const int kind = sqlite3_column_type(st, col);
    if (kind == SQLITE_NULL)
        return QVariant();
    const auto wrong = [] { throw TFileTableFault{QStringLiteral("valeur d'un autre type que son champ")}; };
    switch (type) {
    case TFieldType::ftInteger:
    case TFieldType::ftBoolean:
        if (kind != SQLITE_INTEGER)
            wrong();
        return QVariant(qlonglong(sqlite3_column_int64(st, col)));
    case TFieldType::ftFloat:
        // An integer is accepted for a float field: 12 is read as 12.0, with no change of meaning.
        if (kind != SQLITE_FLOAT && kind != SQLITE_INTEGER)
            wrong();
        return QVariant(sqlite3_column_double(st, col));
    case TFieldType::ftBlob: {
        if (kind != SQLITE_BLOB)
            wrong();
        const auto *data = static_cast<const char *>(sqlite3_column_blob(st, col));
        return QVariant(QByteArray(data, sqlite3_column_bytes(st, col)));
    }
    default: {
        if (kind != SQLITE_TEXT)
            wrong();
        // The pointer belongs to SQLite and holds only until the next step, so the text is copied
        // into a QString. The length is asked for after the pointer, once the text is in its UTF-8
        // form.
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(st, col));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(st, col)));
    }
    }
}

// The data reaches the disk before the rename makes it the file.
void FileTableSync(const QString &path)
{
    // SaveToFile turns SQLite's own syncing off, so this single fsync stands in for it. A
    // read-only descriptor is enough, as the whole file is flushed and not just what this
    // descriptor wrote.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        throw TFileTableFault{QStringLiteral("fichier temporaire disparu")};
    // The result is kept until the descriptor is closed, so a refusal does not leak it.
    const int rc = ::fsync(fd);
    ::close(fd);
    if (rc != 0)
        throw TFileTableFault{QStringLiteral("écriture sur le disque refusée")};
}

} // namespace

void TFileTable::AddField(const QString &name, TFieldType type, int size)
{
    TMemTable::AddField(name, type);
    // m_sizes runs parallel to the fields of the base class, one entry each under the same index.
    // A negative size, or one given for a field that is not a string, becomes 0, meaning no limit.
    m_sizes << (type == TFieldType::ftString ? qMax(size, 0) : 0);
}

void TFileTable::SetValue(int field, const QVariant &value)
{
    // value() gives 0 for an index outside the list, so an unknown field skips the cut and is left
    // to the base class. The size counts UTF-16 units: with size 5, "Martine" is stored as
    // "Marti".
    const int size = m_sizes.value(field);
    if (size > 0 && !VariantConv::IsNull(value)) {
        const QString text = VariantConv::ToString(value, TFieldType::ftString);
        if (text.size() > size) {
            TMemTable::SetValue(field, text.left(size));
            return;
        }
    }
    TMemTable::SetValue(field, value);
}

QList<int> TFileTable::VisibleRows() const
{
    QList<int> rows;
    for (int r = 0; r < RecordCount(); ++r)
        if (IsVisible(r))
            rows << r;
    return rows;
}

bool TFileTable::Locate(const QString &field, const QVariant &value, bool ignoreCase)
{
    // Without a filter the base class does the search; the loop below is needed only to pass over
    // hidden rows.
    if (!m_filter)
        return TMemTable::Locate(field, value, ignoreCase);
    const int f = FieldIndex(field);
    if (f < 0)
        return TMemTable::Locate(field, value, ignoreCase); // raises the missing field
    const TFieldType type = FieldType(f);
    const bool wantNull = VariantConv::IsNull(value);
    // The wanted value goes through the field's stored form before it becomes text, so that it is
    // written the same way as the row's own text it is compared with.
    const QString wanted = VariantConv::ToString(VariantConv::Normalize(value, type), type);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    for (int r = 0; r < RecordCount(); ++r) {
        // Nulls match only nulls: a search for null does not stop at an empty string, nor the
        // reverse. When nothing matches, the current row stays where it was.
        if (!IsVisible(r) || IsNull(r, field) != wantNull)
            continue;
        if (AsString(r, field).compare(wanted, cs) == 0) {
            SetRecNo(r);
            return true;
        }
    }
    return false;
}

void TFileTable::SaveToFile(const QString &path) const
{
    const QFileInfo info(path);
    QString temporary;
    try {
        {
            // The temporary file lies in the target's own directory because a rename replaces a
            // file in one step only within one file system.
            QTemporaryFile file(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                                QStringLiteral(".XXXXXX"));
            // The file must outlive this object, which only reserves a unique name for SQLite to
            // open. From here on, removing it after a failure falls to the catch block.
            file.setAutoRemove(false);
            if (!file.open())
                throw TFileTableFault{file.errorString()};
            temporary = file.fileName();
        }
        {
            // Opened without the create flag: the file already exists, and SQLite takes an empty
            // one as a new database.
            TFileTableDb db(temporary, SQLITE_OPEN_READWRITE);
            // No journal and no syncing: a failure part-way may leave this file unusable, but it
            // is only the temporary one and gets deleted. The single transaction spares a commit
            // per row.
            db.Exec("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; BEGIN");
            db.Exec(QStringLiteral("PRAGMA user_version=%1").arg(kFileTableVersion).toUtf8().constData());
            db.Exec("CREATE TABLE FIELDS (POS INTEGER PRIMARY KEY, NAME TEXT NOT NULL, TYPE INTEGER NOT NULL, "
                    "SIZE INTEGER NOT NULL)");
            db.Exec(QStringLiteral("CREATE TABLE ROWS (%1)").arg(FileTableColumns(*this)).toUtf8().constData());
            {
                TFileTableStatement st(db, QStringLiteral("INSERT INTO FIELDS VALUES (?,?,?,?)"));
                const QStringList names = FieldNames();
                for (int f = 0; f < FieldCount(); ++f) {
                    FileTableBind(db, *st, 1, f, TFieldType::ftInteger);
                    FileTableBind(db, *st, 2, names.at(f), TFieldType::ftString);
                    // The type is stored as its enumeration number and compared as such on
                    // loading. Renumbering TFieldType therefore makes files already written for
                    // the affected fields be refused.
                    FileTableBind(db, *st, 3, int(FieldType(f)), TFieldType::ftInteger);
                    FileTableBind(db, *st, 4, m_sizes.value(f), TFieldType::ftInteger);
                    st.Run();
                }
            }
            if (FieldCount() > 0) {
                QStringList marks;
                for (int f = 0; f < FieldCount(); ++f)
                    marks << QStringLiteral("?");
                TFileTableStatement st(db, QStringLiteral("INSERT INTO ROWS VALUES (%1)").arg(marks.join(',')));
                // All rows are written in their order, those hidden by a filter too.
                for (int r = 0; r < RecordCount(); ++r) {
                    for (int f = 0; f < FieldCount(); ++f)
                        FileTableBind(db, *st, f + 1, Value(r, f), FieldType(f));
                    st.Run();
                }
            }
            db.Exec("COMMIT");
        }
        // The block above has closed the connection, so SQLite has written everything before the
        // sync.
        FileTableSync(temporary);
        QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        std::error_code ec;
        // This rename replaces an existing target, which QFile::rename would refuse to do. With
        // the error code given, a failure does not throw but becomes a fault below, and the old
        // file stays in place.
        std::filesystem::rename(QFile::encodeName(temporary).toStdString(),
                                QFile::encodeName(info.absoluteFilePath()).toStdString(), ec);
        if (ec)
            throw TFileTableFault{QString::fromLocal8Bit(ec.message().c_str())};
    } catch (const TFileTableFault &fault) {
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        const QString reason =
            fault.sqlite ? QStringLiteral("refus de SQLite (%1)").arg(fault.reason) : fault.reason;
        throw EInOutError(
            QStringLiteral("Le fichier « %1 » n'a pas pu être écrit : %2").arg(info.fileName(), reason));
    }
}

void TFileTable::LoadFromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        throw EInOutError(QStringLiteral("Le fichier « %1 » est introuvable.").arg(info.fileName()));
    // Rows gather here first, so a refusal at any point of the reading leaves the table untouched.
    std::vector<QVector<QVariant>> rows;
    try {
        // Immutable: the read makes no file, where one marked as a
        // write-ahead-log base would get its -wal and -shm files beside it.
        const QString uri =
            QStringLiteral("file:") +
            QString::fromLatin1(QFile::encodeName(info.absoluteFilePath()).toPercentEncoding("/")) +
            QStringLiteral("?immutable=1");
        // Percent-encoding keeps characters such as ? and # in a file name from ending the path of
        // the URI: "a?b" becomes "a%3Fb". Slashes are left as they are.
        TFileTableDb db(uri, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        {
            // Opening reads nothing yet, so a file that is not SQLite's fails at this first
            // statement. A database that never set its user_version gives 0 and is refused by the
            // comparison.
            TFileTableStatement version(db, QStringLiteral("PRAGMA user_version"));
            if (!version.Step() || sqlite3_column_int(*version, 0) != kFileTableVersion)
                throw TFileTableFault{QStringLiteral("ce n'est pas un fichier de table de cette version")};
        }
        {
            TFileTableStatement st(db, QStringLiteral("SELECT POS, NAME, TYPE, SIZE FROM FIELDS ORDER BY POS"));
            const QStringList names = FieldNames();
            int f = 0;
            for (; st.Step(); ++f) {
                // The bound is tested first because names.at(f) needs a valid index. With three
                // fields in the table, a file with four fails here at f = 3, and one with two
                // leaves the loop at f = 2 and fails the count check after it.
                const bool same = f < FieldCount() && sqlite3_column_int(*st, 0) == f &&
                                  FileTableColumn(*st, 1, TFieldType::ftString).toString() == names.at(f) &&
                                  sqlite3_column_int(*st, 2) == int(FieldType(f)) &&
                                  sqlite3_column_int(*st, 3) == m_sizes.value(f);
                if (!same)
                    throw TFileTableFault{QStringLiteral("ses champs ne sont pas ceux de la table")};
            }
            if (f != FieldCount())
                throw TFileTableFault{QStringLiteral("ses champs ne sont pas ceux de la table")};
        }
        if (FieldCount() > 0) {
            // The rows were inserted one by one with growing rowids, so this order is the table's
            // order at the time of saving.
            TFileTableStatement st(db, QStringLiteral("SELECT %1 FROM ROWS ORDER BY rowid").arg(FileTableColumns(*this)));
            while (st.Step()) {
                QVector<QVariant> row(FieldCount());
                for (int f = 0; f < FieldCount(); ++f) {
                    // In the stored form here, so that filling the table
                    // below cannot fail half-way: a damaged amount or date
                    // refuses the file like a foreign one.
                    try {
                        // A fault thrown by FileTableColumn is not an Exception: it passes this
                        // inner catch and keeps its own reason. Only what Normalize raises is
                        // given the general one.
                        row[f] = VariantConv::Normalize(FileTableColumn(*st, f, FieldType(f)), FieldType(f));
                    } catch (const Exception &) {
                        throw TFileTableFault{QStringLiteral("valeur illisible pour son champ")};
                    }
                    // A string that is too long is refused rather than cut: SetValue would not
                    // have stored it, so the file does not come from such a table.
                    if (m_sizes.value(f) > 0 && !VariantConv::IsNull(row[f]) &&
                        row[f].toString().size() > m_sizes.value(f))
                        throw TFileTableFault{QStringLiteral("valeur plus longue que son champ")};
                }
                rows.push_back(std::move(row));
            }
        }
    } catch (const TFileTableFault &fault) {
        const QString reason =
            fault.sqlite ? QStringLiteral("fichier endommagé ou d'un autre format (%1)").arg(fault.reason)
                         : fault.reason;
        throw EInOutError(
            QStringLiteral("Le fichier « %1 » n'a pas pu être lu : %2").arg(info.fileName(), reason));
    }
    // The old rows go only now, when the whole file has been read and checked.
    EmptyDataSet();
    for (const QVector<QVariant> &row : rows) {
        Append();
        for (int f = 0; f < FieldCount(); ++f)
            TMemTable::SetValue(f, row[f]);
    }
    Post();
    // The first row becomes current, or none (-1) when the file held no rows.
    SetRecNo(RecordCount() > 0 ? 0 : -1);
}

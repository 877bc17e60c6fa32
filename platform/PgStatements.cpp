#include "platform/PgStatements.h"

#include "platform/SqlText.h"
#include "platform/TQuery.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlField>
#include <QTime>
#include <atomic>
#include <libpq-fe.h>
#include <limits>
#include <vector>

namespace {

// The server's type identifiers that the statements and their readers name.
constexpr Oid kPgBool = 16;
constexpr Oid kPgBytea = 17;
constexpr Oid kPgInt8 = 20;
constexpr Oid kPgInt2 = 21;
constexpr Oid kPgInt4 = 23;
constexpr Oid kPgRegproc = 24;
constexpr Oid kPgText = 25;
constexpr Oid kPgXid = 28;
constexpr Oid kPgCid = 29;
constexpr Oid kPgFloat4 = 700;
constexpr Oid kPgFloat8 = 701;
constexpr Oid kPgAbstime = 702;
constexpr Oid kPgReltime = 703;
constexpr Oid kPgDate = 1082;
constexpr Oid kPgTime = 1083;
constexpr Oid kPgTimestamp = 1114;
constexpr Oid kPgTimestampTz = 1184;
constexpr Oid kPgTimeTz = 1266;
constexpr Oid kPgBit = 1560;
constexpr Oid kPgVarbit = 1562;
constexpr Oid kPgNumeric = 1700;
constexpr Oid kPgVoid = 2278;
constexpr int kVarHeader = 4;
// Unique in the process, so that no two caches on one session share a name.
std::atomic<quint64> g_statementSerial{0};
static_assert(sizeof(Oid) == sizeof(unsigned int), "the kept types are the server's type identifiers");

pg_conn *ConnectionOf(QSqlDatabase &db)
{
    if (!db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "pg_conn*") != 0 && qstrcmp(h.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<pg_conn *const *>(h.constData());
}

// The type of a whole number written as the program's literal writes it:
// the server reads the digits (without the sign) as integer when they fit,
// as bigint, sign included, when that fits, else as numeric.
Oid WholeNumberType(const QString &text)
{
    const QStringView digits = text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1) : QStringView(text);
    bool ok = false;
    const qulonglong magnitude = digits.toULongLong(&ok);
    if (ok && magnitude <= static_cast<qulonglong>(std::numeric_limits<qint32>::max()))
        return kPgInt4;
    text.toLongLong(&ok);
    return ok ? kPgInt8 : kPgNumeric;
}

struct PgValue
{
    QByteArray text;
    Oid type = 0; // 0: typed by the server from its context
    bool null = false;
};

// A value's text and type: those of the literal the program would write for
// it, so that the server gives it the same meaning either way.
PgValue EncodeValue(const QVariant &v)
{
    PgValue out;
    if (VariantConv::IsNull(v)) {
        out.null = true;
        return out;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short: {
        const QString text = QString::number(v.toLongLong());
        out.type = WholeNumberType(text);
        out.text = text.toLatin1();
        break;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const QString text = QString::number(v.toULongLong());
        out.type = WholeNumberType(text);
        out.text = text.toLatin1();
        break;
    }
    case QMetaType::Bool:
        out.type = kPgInt4;
        out.text = v.toBool() ? QByteArrayLiteral("1") : QByteArrayLiteral("0");
        break;
    case QMetaType::Double: {
        const QString text = QString::number(v.toDouble(), 'g', 17);
        const bool whole = !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) &&
                           !text.contains(QLatin1Char('E'));
        out.type = whole ? WholeNumberType(text) : kPgNumeric;
        out.text = text.toLatin1();
        break;
    }
    case QMetaType::QByteArray:
        // bytea's hex input, read the same way as the literal's.
        out.text = QByteArrayLiteral("\\x") + v.toByteArray().toHex();
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        out.text = VariantConv::Normalize(v, TFieldType::ftDateTime).toString().toUtf8();
        break;
    default:
        out.text = v.toString().toUtf8();
        break;
    }
    return out;
}

// The signature of the values' types: part of a kept statement's key, since
// a statement is prepared for the types of its parameters.
QString TypeSignature(const std::vector<PgValue> &values)
{
    QString sig;
    sig.reserve(static_cast<int>(values.size()) + 1);
    for (const PgValue &v : values) {
        switch (v.type) {
        case kPgInt4: sig += QLatin1Char('4'); break;
        case kPgInt8: sig += QLatin1Char('8'); break;
        case kPgNumeric: sig += QLatin1Char('n'); break;
        default: sig += QLatin1Char('u'); break;
        }
    }
    sig += QLatin1Char('|');
    return sig;
}

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The text with its markers numbered as the server's parameters ($1, $2...),
// kept apart from the words beside them.
QString NumberedText(const SqlText::ParsedStatement &parsed)
{
    const QString &sql = parsed.sql;
    QString out;
    out.reserve(sql.size() + 4 * parsed.markers.size());
    int from = 0;
    for (int i = 0; i < parsed.markers.size(); ++i) {
        const int at = parsed.markers[i];
        out += QStringView(sql).mid(from, at - from);
        if (at > 0 && IsWordChar(sql[at - 1]))
            out += QLatin1Char(' ');
        out += QLatin1Char('$') + QString::number(i + 1);
        if (at + 1 < sql.size() && IsWordChar(sql[at + 1]))
            out += QLatin1Char(' ');
        from = at + 1;
    }
    out += QStringView(sql).mid(from);
    return out;
}

// The statement's first word, in upper case, after blanks and comments.
QString FirstWord(const QString &sql)
{
    int i = 0;
    const int n = sql.size();
    while (i < n) {
        if (sql[i].isSpace()) {
            ++i;
        } else if (sql.mid(i, 2) == QLatin1String("--")) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (sql.mid(i, 2) == QLatin1String("/*")) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            break;
        }
    }
    int j = i;
    while (j < n && sql[j].isLetter())
        ++j;
    return sql.mid(i, j - i).toUpper();
}

} // namespace

bool PgStatements::ReadsOrWritesRows(const QString &sql)
{
    const QString word = FirstWord(sql);
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH") || word == QLatin1String("INSERT") ||
           word == QLatin1String("UPDATE") || word == QLatin1String("DELETE");
}

bool PgStatements::ChangesTables(const QString &sql)
{
    const QString word = FirstWord(sql);
    return word == QLatin1String("CREATE") || word == QLatin1String("ALTER") || word == QLatin1String("DROP") ||
           word == QLatin1String("DISCARD") || word == QLatin1String("DEALLOCATE");
}

namespace {

// The error as the Qt driver reports a statement's failure, so that the
// connection's error mapping reads the same code and text.
QSqlError DriverError(pg_conn *conn, const PGresult *result)
{
    QString message = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn));
    QString code;
    if (result) {
        code = QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE));
        message += QLatin1Char('(') + code + QLatin1Char(')');
    }
    return QSqlError(QStringLiteral("QPSQL: Unable to create query"), message, QSqlError::StatementError, code);
}

QString StateOf(const PGresult *result)
{
    return result ? QString::fromLatin1(PQresultErrorField(result, PG_DIAG_SQLSTATE)) : QString();
}

bool Succeeded(const PGresult *result)
{
    const ExecStatusType status = PQresultStatus(result);
    return result && (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK);
}

bool RunSimple(pg_conn *conn, const char *sql)
{
    PGresult *r = PQexec(conn, sql);
    const bool ok = Succeeded(r);
    PQclear(r);
    return ok;
}

// The parameter whose type the server could not settle ("... $3"), 0-based;
// -1 when the message names none.
int UntypedParameter(const PGresult *result)
{
    const QString message = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY));
    const int dollar = message.indexOf(QLatin1Char('$'));
    if (dollar < 0)
        return -1;
    int end = dollar + 1;
    while (end < message.size() && message[end].isDigit())
        ++end;
    bool ok = false;
    const int number = message.mid(dollar + 1, end - dollar - 1).toInt(&ok);
    return ok && number > 0 ? number - 1 : -1;
}

QMetaType DriverTypeOf(Oid type)
{
    switch (type) {
    case kPgBool:
        return QMetaType(QMetaType::Bool);
    case kPgInt8:
        return QMetaType(QMetaType::LongLong);
    case kPgInt2:
    case kPgInt4:
    case kPgVoid:
    case kPgRegproc:
    case kPgXid:
    case kPgCid:
        return QMetaType(QMetaType::Int);
    case kPgNumeric:
    case kPgFloat4:
    case kPgFloat8:
        return QMetaType(QMetaType::Double);
    case kPgAbstime:
    case kPgReltime:
    case kPgDate:
        return QMetaType(QMetaType::QDate);
    case kPgTime:
    case kPgTimeTz:
        return QMetaType(QMetaType::QTime);
    case kPgTimestamp:
    case kPgTimestampTz:
        return QMetaType(QMetaType::QDateTime);
    case kPgBytea:
        return QMetaType(QMetaType::QByteArray);
    default:
        return QMetaType(QMetaType::QString);
    }
}

// An integer as the server writes it (an optional '-', then digits), read
// without QByteArray's locale-aware parse, which costs more than the rest of
// the value; false for any other text, left to that parse.
bool ReadServerInteger(const char *val, int length, qint64 &out)
{
    const bool negative = length > 0 && val[0] == '-';
    const int from = negative ? 1 : 0;
    // Up to 18 digits cannot overflow.
    if (length <= from || length - from > 18)
        return false;
    qint64 n = 0;
    for (int i = from; i < length; ++i) {
        const unsigned digit = static_cast<unsigned char>(val[i]) - unsigned('0');
        if (digit > 9)
            return false;
        n = n * 10 + digit;
    }
    out = negative ? -n : n;
    return true;
}

} // namespace

// ---------------------------------------------------------------- rows

PgRows::~PgRows()
{
    PQclear(m_result);
}

PgRows &PgRows::operator=(PgRows &&other) noexcept
{
    if (this != &other) {
        PQclear(m_result);
        m_result = other.m_result;
        other.m_result = nullptr;
    }
    return *this;
}

int PgRows::Count() const
{
    return m_result ? PQntuples(m_result) : 0;
}

int PgRows::Columns() const
{
    return m_result ? PQnfields(m_result) : 0;
}

int PgRows::RowsAffected() const
{
    return m_result ? QByteArray(PQcmdTuples(m_result)).toInt() : 0;
}

QSqlRecord PgRows::Record() const
{
    QSqlRecord record;
    for (int i = 0; i < Columns(); ++i) {
        QSqlField f(QString::fromUtf8(PQfname(m_result, i)), DriverTypeOf(PQftype(m_result, i)));
        const Oid type = PQftype(m_result, i);
        int length = PQfsize(m_result, i);
        int precision = PQfmod(m_result, i);
        switch (type) {
        case kPgTimestamp:
        case kPgTimestampTz:
            precision = 3;
            break;
        case kPgNumeric:
            if (precision != -1) {
                length = precision >> 16;
                precision = (precision - kVarHeader) & 0xffff;
            }
            break;
        case kPgBit:
        case kPgVarbit:
            length = precision;
            precision = -1;
            break;
        default:
            if (length == -1 && precision >= kVarHeader) {
                length = precision - kVarHeader;
                precision = -1;
            }
        }
        f.setLength(length);
        f.setPrecision(precision);
        record.append(f);
    }
    return record;
}

bool PgRows::IsNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column);
}

QVariant PgRows::Value(int row, int column) const
{
    const Oid type = PQftype(m_result, column);
    const QMetaType meta = DriverTypeOf(type);
    if (PQgetisnull(m_result, row, column))
        return QVariant(meta, nullptr);
    const char *val = PQgetvalue(m_result, row, column);
    const int length = PQgetlength(m_result, row, column);
    switch (meta.id()) {
    case QMetaType::Bool:
        return QVariant(val[0] == 't');
    case QMetaType::QString:
        return QString::fromUtf8(val, length);
    case QMetaType::LongLong: {
        // The driver's own reading: a positive bigint comes as unsigned.
        qint64 n = 0;
        if (ReadServerInteger(val, length, n))
            return val[0] == '-' ? QVariant(static_cast<qlonglong>(n)) : QVariant(static_cast<qulonglong>(n));
        if (val[0] == '-')
            return QByteArray::fromRawData(val, length).toLongLong();
        return QByteArray::fromRawData(val, length).toULongLong();
    }
    case QMetaType::Int: {
        qint64 n = 0;
        if (ReadServerInteger(val, length, n) && n >= std::numeric_limits<int>::min() &&
            n <= std::numeric_limits<int>::max())
            return static_cast<int>(n);
        return QByteArray::fromRawData(val, length).toInt();
    }
    case QMetaType::Double: {
        if (type == kPgNumeric)
            return QString::fromLatin1(val, length); // exact, as money needs
        bool ok = false;
        const double d = QByteArray::fromRawData(val, length).toDouble(&ok);
        if (ok)
            return d;
        if (qstricmp(val, "NaN") == 0)
            return std::numeric_limits<double>::quiet_NaN();
        if (qstricmp(val, "Infinity") == 0)
            return std::numeric_limits<double>::infinity();
        if (qstricmp(val, "-Infinity") == 0)
            return -std::numeric_limits<double>::infinity();
        return QVariant();
    }
    case QMetaType::QDate:
        return QDate::fromString(QString::fromLatin1(val, length), Qt::ISODate);
    case QMetaType::QTime:
        return QTime::fromString(QString::fromLatin1(val, length), Qt::ISODate);
    case QMetaType::QDateTime: {
        QString text = QString::fromLatin1(val, length);
        if (text.size() < 10)
            return QDateTime();
        // "+01" is no ISO offset: the driver completes it, then shows the
        // moment in local time.
        const QChar sign = text[text.size() - 3];
        if (sign == QLatin1Char('-') || sign == QLatin1Char('+'))
            text += QStringLiteral(":00");
        return QDateTime::fromString(text, Qt::ISODate).toLocalTime();
    }
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(val), &size);
        QByteArray out(reinterpret_cast<const char *>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QVariant();
    }
}

// ---------------------------------------------------------------- statements

QString PgStatements::NameOf(const SqlText::ParsedStatement &parsed, const QVariantList &values) const
{
    std::vector<PgValue> encoded;
    for (const QVariant &v : values)
        encoded.push_back(EncodeValue(v));
    const auto it = m_byKey.constFind(TypeSignature(encoded) + parsed.sql);
    return it == m_byKey.constEnd() ? QString() : QString::fromLatin1((*it)->name);
}

PgStatements::Outcome PgStatements::Run(QSqlDatabase &db, const SqlText::ParsedStatement &parsed,
                                        const QVariantList &values, PgRows &rows, QSqlError &error)
{
    pg_conn *conn = ConnectionOf(db);
    if (!conn || parsed.markers.isEmpty() || parsed.markers.size() != values.size())
        return Outcome::NotHere;
    std::vector<PgValue> encoded;
    encoded.reserve(values.size());
    for (const QVariant &v : values)
        encoded.push_back(EncodeValue(v));
    const QString key = TypeSignature(encoded) + parsed.sql;

    for (int attempt = 0;; ++attempt) {
        auto found = m_byKey.find(key);
        if (found == m_byKey.end()) {
            // A text run once may be a one-off: it takes the caller's path,
            // and is prepared when it comes again.
            if (m_notPrepared.contains(parsed.sql))
                return Outcome::NotHere;
            if (!m_seen.contains(parsed.sql)) {
                if (m_seen.size() >= 4 * m_capacity)
                    m_seen.clear();
                m_seen.insert(parsed.sql);
                return Outcome::NotHere;
            }
            QList<unsigned int> types;
            types.reserve(static_cast<int>(encoded.size()));
            for (const PgValue &v : encoded)
                types << v.type;
            if (!Prepare(conn, parsed, key, types))
                return Outcome::NotHere;
            found = m_byKey.find(key);
        } else if (*found != m_lru.begin()) {
            m_lru.splice(m_lru.begin(), m_lru, *found);
        }
        const Entry &entry = **found;

        std::vector<const char *> texts(encoded.size());
        for (size_t i = 0; i < encoded.size(); ++i)
            texts[i] = encoded[i].null ? nullptr : encoded[i].text.constData();
        const bool outside = PQtransactionStatus(conn) == PQTRANS_IDLE;
        PGresult *result = PQexecPrepared(conn, entry.name.constData(), static_cast<int>(texts.size()),
                                          texts.data(), nullptr, nullptr, 0);
        if (Succeeded(result)) {
            rows = PgRows(result);
            return Outcome::Ran;
        }
        const QString state = StateOf(result);
        // A statement whose tables changed shape since it was prepared, or
        // that the session lost, is prepared again; outside a transaction
        // the failed run changed nothing and is run once more.
        const bool stale = state == QLatin1String("0A000") || state == QLatin1String("26000");
        if (!stale || !outside || attempt > 0)
            error = DriverError(conn, result);
        PQclear(result);
        if (stale)
            Evict(conn, *found);
        if (stale && outside && attempt == 0)
            continue;
        return Outcome::Failed;
    }
}

bool PgStatements::Prepare(pg_conn *conn, const SqlText::ParsedStatement &parsed, const QString &key,
                           QList<unsigned int> types)
{
    // Results the driver left unread would make the server busy.
    while (PGresult *pending = PQgetResult(conn))
        PQclear(pending);
    const PGTransactionStatusType status = PQtransactionStatus(conn);
    if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS)
        return false;
    // The others (DDL, transaction control, settings) take no parameters on
    // the server.
    if (!ReadsOrWritesRows(parsed.sql)) {
        m_notPrepared.insert(parsed.sql);
        return false;
    }
    // Inside a transaction a statement refused here must not end it: the
    // caller's path then runs it and meets the same error where it did.
    const bool inside = status == PQTRANS_INTRANS;
    if (inside && !RunSimple(conn, "SAVEPOINT quio_prepare"))
        return false;
    const QByteArray name = "quio_" + QByteArray::number(++g_statementSerial);
    const QByteArray text = NumberedText(parsed).toUtf8();
    bool prepared = false;
    for (int tries = 0; tries <= types.size(); ++tries) {
        PGresult *result = PQprepare(conn, name.constData(), text.constData(), static_cast<int>(types.size()),
                                     reinterpret_cast<const Oid *>(types.constData()));
        prepared = Succeeded(result);
        // A value nothing around it types ("? IS NULL") is a text, as its
        // literal would be.
        const int untyped = prepared || StateOf(result) != QLatin1String("42P18") ? -1 : UntypedParameter(result);
        PQclear(result);
        if (prepared || untyped < 0 || untyped >= types.size() || types[untyped] != 0)
            break;
        types[untyped] = kPgText;
        if (inside && !RunSimple(conn, "ROLLBACK TO SAVEPOINT quio_prepare"))
            return false;
    }
    if (inside) {
        if (!prepared)
            RunSimple(conn, "ROLLBACK TO SAVEPOINT quio_prepare");
        RunSimple(conn, "RELEASE SAVEPOINT quio_prepare");
    }
    if (!prepared) {
        m_notPrepared.insert(parsed.sql);
        return false;
    }
    ++m_preparedTotal;
    m_lru.push_front(Entry{key, name, types});
    m_byKey.insert(key, m_lru.begin());
    while (static_cast<int>(m_lru.size()) > m_capacity)
        Evict(conn, std::prev(m_lru.end()));
    return true;
}

void PgStatements::Evict(pg_conn *conn, Lru::iterator it)
{
    RunSimple(conn, QByteArray("DEALLOCATE " + it->name).constData());
    m_byKey.remove(it->key);
    m_lru.erase(it);
}

void PgStatements::DropAll(QSqlDatabase &db)
{
    pg_conn *conn = ConnectionOf(db);
    if (conn)
        while (!m_lru.empty())
            Evict(conn, m_lru.begin());
    Forget();
}

void PgStatements::Forget()
{
    m_lru.clear();
    m_byKey.clear();
    m_seen.clear();
    m_notPrepared.clear();
}

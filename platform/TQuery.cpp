/*
 * Runs SQL text against SQLite or PostgreSQL and holds the whole result in memory as rows of
 * variants, read and written through the conversions of VariantConv. Open fills m_rows, navigation
 * moves m_cur over them, and Edit or Insert works in m_buffer until Post writes an UPDATE or
 * INSERT and copies the buffer back. An UPDATE or DELETE that finds no row raises RowChanged.
 * Reopen closes at once but reads again at the next access, through Touch, carrying what the user
 * had seen so that a later post can be merged or refused.
 */
#include "platform/TQuery.h"

#include "core/base/NumberRoutines.h"
#include "platform/PgStatements.h"
#include "platform/SqlText.h"
#include "platform/TDatabase.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>

// ---------------------------------------------------------------- conversions

namespace VariantConv {

namespace {

// "yyyy-MM-dd hh:mm:ss[.zzz]" of a date of four-digit year and a valid time,
// digit by digit: even snprintf costs a writer more than the row's bind.
QString StoredText(QDate d, QTime t)
{
    char16_t text[23];
    // Fills the field from its last digit backwards, so leading zeros come by themselves: put(5,
    // 7, 2) writes 7 at index 6, then 0 at index 5. A value wider than its field would lose its
    // leading digits, hence the check of the year made by the callers.
    auto put = [&text](int at, int value, int width) {
        for (int i = at + width - 1; i >= at; --i, value /= 10)
            text[i] = char16_t(u'0' + value % 10);
    };
    put(0, d.year(), 4);
    text[4] = u'-';
    put(5, d.month(), 2);
    text[7] = u'-';
    put(8, d.day(), 2);
    text[10] = u' ';
    put(11, t.hour(), 2);
    text[13] = u':';
    put(14, t.minute(), 2);
    text[16] = u':';
    put(17, t.second(), 2);
    // Milliseconds are written when there are some, so a moment on a whole second has one stored
    // text of 19 characters and does not differ from itself by a trailing ".000".
    if (!t.msec())
        return QString(reinterpret_cast<const QChar *>(text), 19);
    text[19] = u'.';
    put(20, t.msec(), 3);
    return QString(reinterpret_cast<const QChar *>(text), 23);
}

bool ParseDouble(QString s, double &out)
{
    s = s.trimmed();
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    out = s.toDouble(&ok);
    return ok;
}

[[noreturn]] void BadValue(const QVariant &v, const char *what)
{
    throw EConvertError(
        QStringLiteral("'%1' n'est pas %2 correcte.").arg(v.toString(), QString::fromUtf8(what)));
}

// 2^63: the first double beyond a qint64 (the doubles near it are whole).
constexpr double kInt64Bound = 9223372036854775808.0;
// The money columns' program side: fourteen whole digits, as Currency reads
// them from text.
constexpr double kMoneyBound = 1e14;
// The same limit as a whole number. Multiplied by the 10000 of Currency's raw form it stays near
// 1e18, below 2^63, so ToCurrency can scale any amount within it without overflow.
constexpr qint64 kMoneyMaxUnits = 99999999999999;

// Seventeen significant digits tell any two doubles apart, so a message shows the very value
// refused and not a rounded neighbour that would look acceptable.
QString Shown(const QVariant &v)
{
    return v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString().trimmed();
}

[[noreturn]] void NotFinite(const QVariant &v)
{
    throw EConvertError(
        QStringLiteral("'%1' n'est pas un nombre fini : la valeur ne peut pas être enregistrée.")
            .arg(Shown(v)));
}

qint64 WholeFromDouble(double d, const QVariant &shown)
{
    if (!std::isfinite(d))
        NotFinite(shown);
    // The upper bound is excluded and the lower one is not: 2^63 has no qint64, while -2^63 is the
    // smallest one. Within them llround takes halves away from zero, 2.5 giving 3 and -2.5 giving
    // -3.
    if (d >= kInt64Bound || d < -kInt64Bound)
        throw EConvertError(
            QStringLiteral("'%1' dépasse les limites d'un nombre entier (de -9223372036854775808 "
                           "à 9223372036854775807).")
                .arg(Shown(shown)));
    return std::llround(d);
}

Currency MoneyFromDouble(double d, const QVariant &shown)
{
    if (!std::isfinite(d))
        NotFinite(shown);
    if (!(std::fabs(d) < kMoneyBound))
        throw EConvertError(QStringLiteral("'%1' dépasse les limites d'un montant (de -99999999999999,9999 à "
                                           "99999999999999,9999).")
                                .arg(Shown(shown)));
    return Currency::FromDouble(d);
}

// The stored form "yyyy-MM-dd[ hh:mm:ss]", or "yyyy-MM-ddThh:mm:ss[.zzz]" as
// Qt's SQLite driver writes it, read without Qt's format parser, which costs
// microseconds a value on every date a collection loads. Any other text, or
// an impossible date or time, is left to FromIsoText.
bool ReadStoredDateTime(const QString &s, TDateTime &out)
{
    // The length picks the form: 10 for a date, 19 with the time, 23 with milliseconds. Once it is
    // known, the fixed positions below can be indexed without further bounds tests.
    if (s.size() != 10 && s.size() != 19 && s.size() != 23)
        return false;
    const QChar *c = s.constData();
    // Takes ASCII digits and nothing else: a sign or a space inside a field fails here, where
    // toInt would have accepted it.
    auto digits = [c](int from, int count, int &value) {
        value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t u = c[i].unicode();
            if (u < u'0' || u > u'9')
                return false;
            value = value * 10 + (u - u'0');
        }
        return true;
    };
    int year, month, day;
    if (!digits(0, 4, year) || c[4] != u'-' || !digits(5, 2, month) || c[7] != u'-' || !digits(8, 2, day))
        return false;
    const QDate date(year, month, day);
    if (!date.isValid())
        return false;
    QTime time(0, 0);
    if (s.size() >= 19) {
        int hour, minute, second, msec = 0;
        if ((c[10] != u' ' && c[10] != u'T') || !digits(11, 2, hour) || c[13] != u':' ||
            !digits(14, 2, minute) || c[16] != u':' || !digits(17, 2, second))
            return false;
        if (s.size() == 23 && (c[19] != u'.' || !digits(20, 3, msec)))
            return false;
        time = QTime(hour, minute, second, msec);
        if (!time.isValid())
            return false;
    }
    // UTC has no daylight-saving gap, so every valid date and time makes a valid QDateTime with
    // these same parts. In local time an hour skipped in spring could be moved or refused.
    out = TDateTime::FromDateTime(QDateTime(date, time, Qt::UTC));
    return true;
}
} // namespace

// Gives the text for display and for text comparisons, which differs from the stored form:
// "2024-03-05 00:00:00" becomes "05/03/2024", the time being added when it is not midnight. Null
// gives an empty text, and a value the type cannot read raises EConvertError.
QString ToString(const QVariant &v, TFieldType type)
{
    if (IsNull(v))
        return QString();
    switch (type) {
    case TFieldType::ftDateTime: {
        TDateTime d = ToDateTime(v);
        QDateTime dt = d.ToDateTime();
        QString s = dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        if (dt.time() != QTime(0, 0))
            s += dt.time().toString(QStringLiteral(" hh:mm:ss"));
        return s;
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
        return FloatToStr(ToFloat(v));
    case TFieldType::ftBoolean:
        return ToBoolean(v) ? QStringLiteral("True") : QStringLiteral("False");
    case TFieldType::ftBlob:
        return QString::fromUtf8(v.toByteArray());
    default:
        if (v.typeId() == QMetaType::Double)
            return FloatToStr(v.toDouble());
        return v.toString();
    }
}

qint64 ToInteger(const QVariant &v)
{
    if (IsNull(v))
        return 0;
    switch (v.typeId()) {
    // Each integer read as its own type: toLongLong converts any other
    // through the meta-type system, which costs more than the whole read.
    case QMetaType::Int:
        return v.toInt();
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::UInt:
        return v.toUInt();
    case QMetaType::ULongLong:
        return static_cast<qint64>(v.toULongLong());
    case QMetaType::Short:
        return v.toLongLong();
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    // A double is rounded to the nearest integer, so 12.5 gives 13, whereas the text "12,5" is
    // refused below.
    case QMetaType::Double:
        return WholeFromDouble(v.toDouble(), v);
    default: {
        QString s = v.toString().trimmed();
        bool ok = false;
        // Read as an integer first, which keeps all 19 digits exact; a double would round the last
        // ones.
        qint64 n = s.toLongLong(&ok);
        if (ok)
            return n;
        double d;
        // A decimal text is accepted when it is whole: "12,0" gives 12 and "12,5" falls to
        // BadValue. Infinities and NaN are let through so that WholeFromDouble refuses them with
        // its own message, as it does "1e30" for its size.
        if (ParseDouble(s, d) && (!std::isfinite(d) || d == std::trunc(d)))
            return WholeFromDouble(d, v);
        BadValue(v, "une valeur entière");
    }
    }
}

double ToFloat(const QVariant &v)
{
    if (IsNull(v))
        return 0.0;
    if (v.typeId() == QMetaType::QString) {
        double d;
        if (ParseDouble(v.toString(), d))
            return d;
        BadValue(v, "une valeur numérique");
    }
    // A date-time is read as its TDateTime number, the same one that SetAsDateTime puts in a float
    // column.
    if (v.typeId() == QMetaType::QDateTime)
        return TDateTime::FromDateTime(v.toDateTime()).Value();
    return v.toDouble();
}

Currency ToCurrency(const QVariant &v)
{
    if (IsNull(v))
        return Currency();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Bool: {
        const qint64 n = v.toLongLong();
        // Beyond the limit MoneyFromDouble is called for its error: the double is then at least
        // 1e14 in size, so it raises and the multiplication below is not reached.
        if (n > kMoneyMaxUnits || n < -kMoneyMaxUnits)
            return MoneyFromDouble(static_cast<double>(n), v);
        // Raw units are ten-thousandths, so 12 becomes 120000 without passing through a double.
        return Currency::FromRaw(n * 10000);
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        if (v.toULongLong() > static_cast<qulonglong>(kMoneyMaxUnits))
            return MoneyFromDouble(static_cast<double>(v.toULongLong()), v);
        return Currency::FromRaw(static_cast<qint64>(v.toULongLong()) * 10000);
    case QMetaType::Double:
        return MoneyFromDouble(v.toDouble(), v);
    default: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty())
            return Currency();
        bool ok = false;
        // The decimal reader goes first so that an amount of many digits keeps its exact value. A
        // text it refuses is tried as a double, which is then held to the same bounds as any
        // other.
        const Currency exact = Currency::FromString(s, &ok);
        if (ok)
            return exact;
        double d;
        if (!ParseDouble(s, d))
            throw EConvertError(QStringLiteral("'%1' n'est pas un montant correct.").arg(s));
        return MoneyFromDouble(d, v);
    }
    }
}

TDateTime ToDateTime(const QVariant &v)
{
    if (IsNull(v))
        return TDateTime();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return TDateTime::FromDateTime(v.toDateTime());
    case QMetaType::QDate:
        return TDateTime::FromDate(v.toDate());
    case QMetaType::QTime:
        return TDateTime::FromTime(v.toTime());
    // A plain number is taken as a TDateTime day count.
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return TDateTime::FromDays(v.toDouble());
    default: {
        TDateTime d;
        if (v.typeId() == QMetaType::QString && ReadStoredDateTime(v.toString(), d))
            return d;
        bool ok = false;
        d = TDateTime::FromIsoText(v.toString(), &ok);
        // Blank text is no error and gives what FromIsoText returned; any other text it cannot
        // read is refused.
        if (!ok && !v.toString().trimmed().isEmpty())
            BadValue(v, "une date");
        return d;
    }
    }
}

bool ToBoolean(const QVariant &v)
{
    if (IsNull(v))
        return false;
    // Text is true for 1, T, TRUE, Y and O, whatever the case and the outer spaces, and false for
    // anything else, without an error. Numbers follow another rule, the last line: the integer 2
    // is true, while the text "2" is false.
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("1") || s == QLatin1String("T") || s == QLatin1String("TRUE") ||
               s == QLatin1String("Y") || s == QLatin1String("O");
    }
    return v.toDouble() != 0.0;
}

QByteArray ToBytes(const QVariant &v)
{
    if (IsNull(v))
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

// Gives the one stored form of a type, whatever variant the caller passes: 64-bit integers for
// integers and booleans, SQL text for money, sortable text for dates, bytes for blobs. Rows edited
// here, row keys and the values of a WHERE all go through it, so they can be compared with one
// another. Null becomes an invalid variant, and a value the type cannot hold raises EConvertError.
QVariant Normalize(const QVariant &v, TFieldType type)
{
    if (IsNull(v))
        return QVariant();
    switch (type) {
    case TFieldType::ftString:
        // Fifteen digits leave out the binary noise of a double: 0.1 + 0.2 is kept as "0.3", where
        // 17 digits would give 0.30000000000000004.
        if (v.typeId() == QMetaType::Double)
            return QString::number(v.toDouble(), 'g', 15);
        return v.toString();
    case TFieldType::ftInteger:
    case TFieldType::ftBoolean:
        return QVariant(static_cast<qlonglong>(type == TFieldType::ftBoolean ? (ToBoolean(v) ? 1 : 0)
                                                                               : ToInteger(v)));
    case TFieldType::ftFloat: {
        const double d = ToFloat(v);
        if (!std::isfinite(d))
            NotFinite(v);
        return QVariant(d);
    }
    case TFieldType::ftCurrency:
        return QVariant(ToCurrency(v).ToSqlText());
    case TFieldType::ftDateTime: {
        QDateTime dt = ToDateTime(v).ToDateTime();
        const QDate d = dt.date();
        const QTime t = dt.time();
        // Written without QDateTime::toString, whose format interpreter
        // costs more than the row a writer binds the date in.
        if (d.year() >= 1000 && d.year() <= 9999 && t.isValid())
            return QVariant(StoredText(d, t));
        return QVariant(dt.toString(t.msec() ? QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")
                                             : QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    case TFieldType::ftBlob:
        return QVariant(ToBytes(v));
    default:
        return v;
    }
}

// Compares what the values mean to the type and not how they are held, so the integer 5 and the
// text "5" are equal in an integer column. Two nulls are equal, and a null differs from any value.
// MergeWithBase and SameRow rely on this to keep a mere change of representation from counting as
// an edit.
bool SameValue(const QVariant &a, const QVariant &b, TFieldType type)
{
    const bool aNull = IsNull(a), bNull = IsNull(b);
    if (aNull || bNull)
        return aNull && bNull;
    try {
        switch (type) {
        case TFieldType::ftInteger:
            return ToInteger(a) == ToInteger(b);
        case TFieldType::ftBoolean:
            return ToBoolean(a) == ToBoolean(b);
        case TFieldType::ftFloat: {
            const double x = ToFloat(a), y = ToFloat(b);
            // NaN is not equal to itself, so without the second test a column holding one would
            // look changed at every comparison.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        case TFieldType::ftCurrency:
            return ToCurrency(a) == ToCurrency(b);
        case TFieldType::ftDateTime:
            return ToDateTime(a) == ToDateTime(b);
        case TFieldType::ftBlob:
            return ToBytes(a) == ToBytes(b);
        default:
            // A double against a text is compared in the 15-digit form it would be stored in, so
            // 1.5 equals "1.5".
            if (a.typeId() == QMetaType::Double || b.typeId() == QMetaType::Double)
                return Normalize(a, TFieldType::ftString) == Normalize(b, TFieldType::ftString);
            return a.toString() == b.toString();
        }
    } catch (const Exception &) {
        // A form that one type cannot read is compared as it was stored.
        return a == b;
    }
}

} // namespace VariantConv

using namespace VariantConv;

// ---------------------------------------------------------------- fields

bool TField::IsNull() const
{
    // A field holds no value of its own: the accessors ask the owner for their column, so the same
    // TField shows the current row, the edit buffer or the row being calculated, according to the
    // query's state.
    return VariantConv::IsNull(m_owner->ValueAt(m_index));
}
QVariant TField::Value() const
{
    const QVariant &v = m_owner->ValueAt(m_index);
    // Whatever counts as null comes out as the same invalid variant, so a caller need not tell a
    // typed null from no value.
    return VariantConv::IsNull(v) ? QVariant() : v;
}
QString TField::AsString() const
{
    return ToString(m_owner->ValueAt(m_index), m_type);
}
qint64 TField::AsLargeInt() const
{
    return ToInteger(m_owner->ValueAt(m_index));
}
double TField::AsFloat() const
{
    return ToFloat(m_owner->ValueAt(m_index));
}
Currency TField::AsCurrency() const
{
    return ToCurrency(m_owner->ValueAt(m_index));
}
TDateTime TField::AsDateTime() const
{
    return ToDateTime(m_owner->ValueAt(m_index));
}
bool TField::AsBoolean() const
{
    return ToBoolean(m_owner->ValueAt(m_index));
}
QByteArray TField::AsBytes() const
{
    return ToBytes(m_owner->ValueAt(m_index));
}
void TField::Clear()
{
    m_owner->SetValueAt(m_index, QVariant());
}
// The text, money and date setters all end here. The value takes the stored form of the field's
// type, then SetValueAt checks the query's state and the read-only flag. A conversion error is
// caught just to put the field's name in front of its message.
void TField::SetValue(const QVariant &v)
{
    QVariant stored;
    try {
        stored = Normalize(v, m_type);
    } catch (const EConvertError &e) {
        throw EConvertError(DisplayName() + QStringLiteral(" : ") + e.Message());
    }
    // The server's texts cannot hold a NUL: refused here rather than cut there.
    if (stored.typeId() == QMetaType::QString && stored.toString().contains(QChar(0)))
        throw EConvertError(QStringLiteral("%1 : le texte contient un caractère nul, qui ne peut pas être "
                                           "enregistré.")
                                .arg(DisplayName()));
    m_owner->SetValueAt(m_index, stored);
}
void TField::SetAsString(const QString &v)
{
    // A text longer than the column is cut, as the column would keep it: the
    // column counts characters, a surrogate pair being one.
    if (m_type == TFieldType::ftString && m_size > 0 && v.size() > m_size) {
        // Walks m_size characters, stepping over a surrogate pair whole. With a size of 2 and one
        // emoji followed by "ab", fin goes to 2, then 3: the emoji and the "a" are kept. Two
        // emojis take 4 units but reach the end of the text, so they fit and nothing is cut.
        qsizetype fin = 0;
        for (int n = 0; n < m_size && fin < v.size(); ++n)
            fin += v.at(fin).isHighSurrogate() && fin + 1 < v.size() && v.at(fin + 1).isLowSurrogate() ? 2 : 1;
        if (fin < v.size())
            return SetValue(QVariant(v.left(fin)));
    }
    // ISO text is tried first, then the French forms with and without a time, so "05/03/2024" is
    // the 5th of March. A text that fits none of them raises here, before the buffer is touched.
    if (m_type == TFieldType::ftDateTime && !v.trimmed().isEmpty()) {
        bool ok = false;
        TDateTime d = TDateTime::FromIsoText(v, &ok);
        if (!ok) {
            QDateTime fr = QDateTime::fromString(v.trimmed(), QStringLiteral("dd/MM/yyyy hh:mm:ss"));
            QDate frDate = QDate::fromString(v.trimmed(), QStringLiteral("dd/MM/yyyy"));
            if (fr.isValid())
                d = TDateTime::FromDateTime(fr);
            else if (frDate.isValid())
                d = TDateTime::FromDate(frDate);
            else
                throw Exception(QStringLiteral("'%1' n'est pas une date correcte.").arg(v));
        }
        return SetAsDateTime(d);
    }
    SetValue(QVariant(v));
}
void TField::SetAsCurrency(Currency v)
{
    // A money column gets the exact decimal text; a column of another type gets a double, which
    // its own conversion then reads.
    SetValue(m_type == TFieldType::ftCurrency ? QVariant(v.ToSqlText()) : QVariant(v.ToDouble()));
}
void TField::SetAsDateTime(TDateTime v)
{
    if (m_type == TFieldType::ftFloat)
        return SetValue(QVariant(v.Value()));
    // SetValue writes a date column's stored text: made once, not twice.
    if (m_type == TFieldType::ftDateTime)
        return SetValue(QVariant(v.ToDateTime()));
    // Reached by the other types, text for instance: a zero date is kept as null there, any other
    // as the stored date text.
    SetValue(v.IsZero() ? QVariant() : Normalize(QVariant(v.ToDateTime()), TFieldType::ftDateTime));
}

// ---------------------------------------------------------------- parameters

void TParam::Clear()
{
    m_value = QVariant();
}

void TParam::SetValue(const QVariant &v)
{
    // The parameter takes its type from the variant it is given, which later decides how the value
    // is bound or written as a literal.
    switch (v.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return SetAsDateTime(ToDateTime(v));
    case QMetaType::Int:
    case QMetaType::LongLong:
        return SetAsInteger(v.toLongLong());
    case QMetaType::Double:
        return SetAsFloat(v.toDouble());
    case QMetaType::Bool:
        return SetAsBoolean(v.toBool());
    case QMetaType::QByteArray:
        return SetAsBytes(v.toByteArray());
    default:
        // A null that comes this far keeps the type the parameter already had; any other value is
        // passed on as text.
        Set(v, VariantConv::IsNull(v) ? m_type : TFieldType::ftString);
    }
}

void TParam::SetAsDateTime(TDateTime v)
{
    Set(Normalize(QVariant(v.ToDateTime()), TFieldType::ftDateTime), TFieldType::ftDateTime);
}

// ---------------------------------------------------------------- SQL lines

void TSqlLines::Changed()
{
    // Any edit of the lines closes the owner and drops what it had worked out from the old text,
    // so a query built line by line goes through this at each Add.
    if (m_owner)
        m_owner->SqlChanged();
}
void TSqlLines::Add(const QString &line)
{
    m_lines << line;
    Changed();
}
void TSqlLines::Clear()
{
    m_lines.clear();
    Changed();
}
void TSqlLines::SetText(const QString &text)
{
    m_lines = text.split(QLatin1Char('\n'));
    Changed();
}
void TSqlLines::Set(int i, const QString &line)
{
    m_lines[i] = line;
    Changed();
}
void TSqlLines::Insert(int i, const QString &line)
{
    m_lines.insert(i, line);
    Changed();
}
void TSqlLines::Delete(int i)
{
    m_lines.removeAt(i);
    Changed();
}

// ---------------------------------------------------------------- query

struct TQuery::WriteTexts
{
    // UpdateTable() of a text without SetUpdateTable, once asked.
    std::optional<QString> mainTable;
    // By the columns written, one byte a field (1 written).
    QHash<QByteArray, SqlText::ParsedStatement> inserts;
    // The table that the kept INSERTs name; InsertText empties the map when it is asked for
    // another.
    QString insertsTable;

    // insertsTable may stay as it is: with the map empty, InsertText builds its statement again
    // whatever that name says.
    void Forget()
    {
        mainTable.reset();
        inserts.clear();
    }
};

// m_writeTexts is made in the initializer list because SetDatabase calls Forget on it as soon as a
// database is given.
TQuery::TQuery(TDatabase *db) : m_writeTexts(std::make_unique<WriteTexts>())
{
    m_sql.m_owner = this;
    SetDatabase(db);
}

TQuery::~TQuery()
{
    // Undoes the Attach of SetDatabase, so that the database is not left with a query that no
    // longer exists.
    if (m_db)
        m_db->Detach(this);
}

void TQuery::SetDatabase(TDatabase *db)
{
    if (db == m_db)
        return;
    // What was learnt on the old connection goes before the switch: the rows were read there, the
    // snapshot answers one of its transactions, and the kept INSERTs were rewritten for its
    // dialect.
    Close();
    m_txSnapshot.reset();
    m_writeTexts->Forget();
    if (m_db)
        m_db->Detach(this);
    m_db = db;
    if (m_db)
        m_db->Attach(this);
}

void TQuery::RequireDatabase()
{
    if (!m_db)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("La requête n'est liée à aucune base de données."));
    if (!m_db->Connected())
        m_db->Open();
}

// A table named explicitly wins; otherwise it is worked out from the text and kept in this query.
// The kept value is optional because an empty name is an answer too: Post refuses it, and
// KeyColumns takes it as having no key.
QString TQuery::UpdateTable() const
{
    if (!m_updateTable.isEmpty())
        return m_updateTable;
    if (!m_writeTexts->mainTable) {
        // Kept per thread: a collection of details opens one query a master
        // on the same text, and reading the text again costs more than its
        // row.
        thread_local QHash<QString, QString> tables;
        const QString text = m_sql.Text();
        auto it = tables.constFind(text);
        if (it == tables.constEnd()) {
            // A full table is emptied whole: everything in it can be worked out again from the
            // text.
            if (tables.size() >= 512)
                tables.clear();
            it = tables.insert(text, SqlText::MainTableOf(text));
        }
        m_writeTexts->mainTable = *it;
    }
    return *m_writeTexts->mainTable;
}

// The parameters are not dropped here. Lowering m_paramsParsed leaves them in place until
// ParseParams can hand their values over to the new text.
void TQuery::SqlChanged()
{
    Close();
    m_paramsParsed = false;
    m_writeTexts->Forget();
}

namespace {
// The distinct parameters of a text, in order, with their indexes by name:
// kept per thread (the writers build the same texts over and over) and
// shared by the queries that run them.
struct ParamLayout
{
    QStringList names;
    QHash<QString, int> upper; // by upper-case name
    QHash<QString, int> exact; // by the name as the text first writes it
};

const ParamLayout &LayoutOf(const QString &text)
{
    thread_local QHash<QString, ParamLayout> layouts;
    auto it = layouts.constFind(text);
    if (it != layouts.constEnd())
        return *it;
    ParamLayout l;
    for (const QString &stmt : SqlText::SplitStatements(text)) {
        for (const QString &name : SqlText::ParseParameters(stmt).paramNames) {
            const QString upper = name.toUpper();
            // A name met again, in any case, is the same parameter: ":id" then ":ID" gives one
            // entry, spelt "id". The indexes follow the first appearance over all the statements
            // of the text.
            if (l.upper.contains(upper))
                continue;
            l.upper.insert(upper, static_cast<int>(l.names.size()));
            l.exact.insert(name, static_cast<int>(l.names.size()));
            l.names << name;
        }
    }
    if (layouts.size() >= 512)
        layouts.clear();
    // The reference points into the thread's table and holds until a call adds another text;
    // ParseParams copies the indexes it keeps.
    return *layouts.insert(text, l);
}
} // namespace

void TQuery::ParseParams()
{
    if (m_paramsParsed)
        return;
    // Keep the values of parameters that the new text still names.
    m_paramsParsed = true;
    const ParamLayout &layout = LayoutOf(m_sql.Text());
    // The parameter objects are moved from the old list to the new one, so a TParam whose name
    // survives keeps its address, type and value. One that the text no longer names is destroyed
    // with the old list, and pointers to it end there.
    std::vector<std::unique_ptr<TParam>> old = std::move(m_params);
    m_params.clear();
    m_params.reserve(layout.names.size());
    m_paramIndex = layout.upper;
    m_paramExact = layout.exact;
    if (old.empty()) {
        for (const QString &name : layout.names)
            m_params.push_back(std::make_unique<TParam>(name));
        return;
    }
    QHash<QString, int> oldIndex;
    for (int i = 0; i < static_cast<int>(old.size()); ++i)
        oldIndex.insert(old[i]->Name().toUpper(), i);
    for (const QString &name : layout.names) {
        const auto it = oldIndex.constFind(name.toUpper());
        m_params.push_back(it != oldIndex.constEnd() ? std::move(old[*it]) : std::make_unique<TParam>(name));
    }
}

TParam *TQuery::FindParam(const QString &name)
{
    // Parsing waits for the first use of a parameter after a change, so a text built from ten
    // lines is parsed once and not ten times.
    ParseParams();
    // The writers name their parameters as the text does: no case folding then.
    auto exact = m_paramExact.constFind(name);
    if (exact != m_paramExact.constEnd())
        return m_params[*exact].get();
    auto it = m_paramIndex.constFind(name.toUpper());
    return it != m_paramIndex.constEnd() ? m_params[*it].get() : nullptr;
}

TParam &TQuery::ParamByName(const QString &name)
{
    TParam *p = FindParam(name);
    if (!p)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Paramètre '%1' introuvable.").arg(name));
    return *p;
}

int TQuery::ParamCount()
{
    ParseParams();
    return static_cast<int>(m_params.size());
}

TParam &TQuery::Params(int index)
{
    ParseParams();
    return *m_params.at(index);
}

namespace {
// A value the databases would not keep as given: a text with a NUL (the
// server's protocol ends the statement there, the embedded engine keeps it
// but no server could take it back), NaN or an infinity (a NULL or a bare
// word in the text).
void RefuseUnsendable(const QString &name, const QVariant &v)
{
    if (VariantConv::IsNull(v))
        return;
    if (v.typeId() == QMetaType::Double && !std::isfinite(v.toDouble()))
        throw EDatabaseError(
            DbErrorKind::Other,
            QStringLiteral("Le paramètre %1 n'est pas un nombre fini (%2) : la requête n'a pas été "
                           "exécutée.")
                .arg(name, QString::number(v.toDouble())));
    // Read in place: a copy of every text bound would cost more than the check.
    if (v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->contains(QChar(0)))
        throw EDatabaseError(
            DbErrorKind::Other,
            QStringLiteral("Le texte du paramètre %1 contient un caractère nul : la requête n'a pas "
                           "été exécutée.")
                .arg(name));
}

// A string literal that reads the same whatever the session's
// standard_conforming_strings: a text with a backslash takes the escape form,
// where the backslash is doubled.
QString PgStringLiteral(const QString &text)
{
    // "O'Neil" becomes 'O''Neil', and a\b becomes E'a\\b'. The quote is doubled in both forms.
    QString body = text;
    body.replace(QLatin1Char('\''), QStringLiteral("''"));
    if (!body.contains(QLatin1Char('\\')))
        return QLatin1Char('\'') + body + QLatin1Char('\'');
    body.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QStringLiteral("E'") + body + QLatin1Char('\'');
}

// Literal of a value for the server, which types it from its context as it
// would an untyped parameter. Numbers are parenthesised, so that a sign
// never joins the text before it ("N -:d" must not become "N --1", a
// comment); bytes are the escape form of bytea's hex input.
QString PgLiteral(const QVariant &v)
{
    if (VariantConv::IsNull(v))
        return QStringLiteral("NULL");
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return QLatin1Char('(') + QString::number(v.toLongLong()) + QLatin1Char(')');
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return QLatin1Char('(') + QString::number(v.toULongLong()) + QLatin1Char(')');
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("(1)") : QStringLiteral("(0)");
    case QMetaType::Double:
        // Seventeen digits let the server read back the same double, which the exact comparisons
        // of WhereForRow need.
        return QLatin1Char('(') + QString::number(v.toDouble(), 'g', 17) + QLatin1Char(')');
    case QMetaType::QByteArray:
        // Inside E'' two backslashes read as one: the bytes DE AD are sent as E'\\xdead', which
        // the server takes as the bytea input \xdead.
        return QStringLiteral("E'\\\\x") + QString::fromLatin1(v.toByteArray().toHex()) + QLatin1Char('\'');
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return PgStringLiteral(VariantConv::Normalize(v, TFieldType::ftDateTime).toString());
    default:
        return PgStringLiteral(v.toString());
    }
}

// The statement with each marker replaced by its value's literal.
QString WithLiterals(const SqlText::ParsedStatement &parsed, const QVariantList &values)
{
    // A marker takes one character, and markers and values run in step. With ? as the marker, "a =
    // ? AND b = ?" has markers at 4 and 14, and the values 1 and "x" give "a = (1) AND b = 'x'".
    // The literals go into a new text that is not scanned again, so a marker character inside a
    // value stays plain text.
    QString text;
    int from = 0;
    for (int i = 0; i < parsed.markers.size(); ++i) {
        text += QStringView(parsed.sql).mid(from, parsed.markers[i] - from);
        text += PgLiteral(values[i]);
        from = parsed.markers[i] + 1;
    }
    text += QStringView(parsed.sql).mid(from);
    return text;
}

[[noreturn]] void ThrowFrom(TDatabase &db, QSqlQuery &q)
{
    // The error is copied out before finish(), which then releases the statement so that a kept
    // one can run again.
    EDatabaseError e = db.ErrorFrom(q.lastError());
    q.finish();
    throw e;
}

// The embedded database's statements with parameters: the connection's
// prepared statement, bound again.
QSqlQuery &RunPrepared(TDatabase &db, const QString &sql, const QVariantList &values)
{
    // The statement belongs to the connection and is handed out again for the same text, so
    // whoever reads it must finish() it before that text is run once more.
    QSqlQuery &q = db.PreparedStatement(sql);
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    if (!q.exec())
        ThrowFrom(db, q);
    return q;
}

// Any other statement, on a query of its own.
void RunOwn(TDatabase &db, QSqlQuery &q, const SqlText::ParsedStatement &parsed, const QVariantList &values)
{
    db.Dialect().ConfigureQuery(q);
    // The rows are read once, in order, so the driver need not keep those already passed.
    q.setForwardOnly(true);
    bool ok;
    if (values.isEmpty()) {
        ok = q.exec(parsed.sql);
    } else if (db.Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // A text's first run, or one the server would not keep: one round
        // trip, the server typing each value from its context as it does a
        // literal (the driver's PREPARE and EXECUTE would send literals too).
        ok = q.exec(WithLiterals(parsed, values));
    } else {
        ok = q.prepare(parsed.sql);
        if (ok) {
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
    }
    if (!ok)
        ThrowFrom(db, q);
}

bool KeptPrepared(const TDatabase &db, const SqlText::ParsedStatement &parsed)
{
    // Preparing takes a single statement, so a semicolon anywhere, even inside a quoted text,
    // sends the statement to a query of its own. A text without parameters is not kept either.
    return db.Dialect().DialectKind() == SqlDialect::Kind::SQLite && !parsed.paramNames.isEmpty() &&
           !parsed.sql.contains(QLatin1Char(';'));
}

// The server's statement kept for the text (PostgreSQL, parameters): true
// when it ran, its rows in `rows`; false when the text takes the own path.
bool RanOnServer(TDatabase &db, const SqlText::ParsedStatement &parsed, const QVariantList &values, PgRows &rows)
{
    if (values.isEmpty() || parsed.sql.contains(QLatin1Char(';')))
        return false;
    PgStatements *server = db.ServerStatements();
    if (!server)
        return false;
    QSqlError error;
    // A failure raises and does not return false, or the caller would run the refused statement a
    // second time by the other path.
    switch (server->Run(db.Connection(), parsed, values, rows, error)) {
    case PgStatements::Outcome::Ran:
        return true;
    case PgStatements::Outcome::Failed:
        throw db.ErrorFrom(error);
    case PgStatements::Outcome::NotHere:
        break;
    }
    return false;
}

// Runs a statement that returns no rows; the number of rows it changed.
int RunStatement(TDatabase &db, const SqlText::ParsedStatement &parsed, const QVariantList &values)
{
    PgRows rows;
    if (RanOnServer(db, parsed, values, rows))
        return rows.RowsAffected();
    if (values.isEmpty() && db.Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL &&
        PgStatements::ChangesTables(parsed.sql))
        db.SchemaChanging();
    // Declared outside the branch so that the query q points to is still alive when the row count
    // is read.
    std::optional<QSqlQuery> own;
    QSqlQuery *q;
    if (KeptPrepared(db, parsed)) {
        q = &RunPrepared(db, parsed.sql, values);
    } else {
        q = &own.emplace(db.Connection());
        RunOwn(db, *q, parsed, values);
    }
    // The count is read before finish(), which ends the statement and lets a kept one be used
    // again.
    const int n = q->numRowsAffected();
    q->finish();
    return n;
}
} // namespace

// Returns the query whose rows are to be read, or null when the server's kept statement ran and
// left its rows in serverRows. `own` is the caller's because the returned pointer may point into
// it: it must live as long as the rows are being read.
QSqlQuery *TQuery::Start(std::optional<QSqlQuery> &own, PgRows &serverRows, const QString &sql)
{
    const SqlText::ParsedStatement parsed = SqlText::ParseParameters(m_db->Dialect().Rewrite(sql));
    QVariantList values;
    for (const QString &name : parsed.paramNames) {
        // The values follow paramNames entry by entry, the order in which the markers are bound or
        // replaced. A parameter that is not found raises before anything is sent.
        values << ParamByName(name).Value();
        RefuseUnsendable(name, values.back());
    }
    if (RanOnServer(*m_db, parsed, values, serverRows))
        return nullptr;
    if (KeptPrepared(*m_db, parsed))
        return &RunPrepared(*m_db, parsed.sql, values);
    own.emplace(m_db->Connection());
    RunOwn(*m_db, *own, parsed, values);
    return &*own;
}

// Runs on the caller's query and not on a kept statement, so the caller can read it at its own
// pace while other queries run the same text. A database must already be linked and connected.
void TQuery::Run(QSqlQuery &q, const QString &sql)
{
    const SqlText::ParsedStatement parsed = SqlText::ParseParameters(m_db->Dialect().Rewrite(sql));
    QVariantList values;
    for (const QString &name : parsed.paramNames) {
        values << ParamByName(name).Value();
        RefuseUnsendable(name, values.back());
    }
    RunOwn(*m_db, q, parsed, values);
}

namespace {
TFieldType TypeFromDecl(const QByteArray &declRaw, int &size)
{
    QByteArray decl = declRaw.toUpper();
    int paren = decl.indexOf('(');
    // The length is split from the type: "VARCHAR(40)" gives size 40 and "VARCHAR", and
    // "NUMERIC(15,4)" gives 15 and "NUMERIC", the part after the comma being dropped. Without a
    // parenthesis, size keeps the value the caller gave it.
    if (paren > 0) {
        size = decl.mid(paren + 1, decl.indexOf(')') - paren - 1).split(',').value(0).trimmed().toInt();
        decl = decl.left(paren).trimmed();
    }
    if (decl == "INTEGER" || decl == "INT" || decl == "BIGINT" || decl == "SMALLINT")
        return TFieldType::ftInteger;
    if (decl == "NUMERIC" || decl == "DECIMAL" || decl == "MONEY")
        return TFieldType::ftCurrency;
    if (decl == "DOUBLE" || decl == "REAL" || decl == "FLOAT" || decl == "DOUBLE PRECISION")
        return TFieldType::ftFloat;
    if (decl == "TIMESTAMP" || decl == "DATETIME" || decl == "DATE" || decl == "TIME")
        return TFieldType::ftDateTime;
    if (decl == "BLOB" || decl == "BYTEA")
        return TFieldType::ftBlob;
    if (decl == "BOOLEAN" || decl == "BOOL")
        return TFieldType::ftBoolean;
    // Any type not named above is read as text, VARCHAR and TEXT among them.
    return TFieldType::ftString;
}

TFieldType TypeFromMeta(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return TFieldType::ftInteger;
    case QMetaType::Double:
        // A number reported with exactly four decimals is taken as money, four decimals being
        // Currency's own scale; any other double stays a float.
        return f.precision() == 4 ? TFieldType::ftCurrency : TFieldType::ftFloat;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        return TFieldType::ftDateTime;
    case QMetaType::Bool:
        return TFieldType::ftBoolean;
    case QMetaType::QByteArray:
        return TFieldType::ftBlob;
    default:
        return TFieldType::ftString;
    }
}
} // namespace

namespace {
// The embedded engine's statement behind a query; null on a server.
sqlite3_stmt *SqliteStatement(const TDatabase &db, QSqlQuery &q)
{
    if (db.Dialect().DialectKind() != SqlDialect::Kind::SQLite)
        return nullptr;
    // Qt gives the driver's low-level handle as a variant, whose data is an untyped pointer: the
    // type name is compared before the cast. A null answer makes Open read through QSqlQuery.
    QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt *const *>(h.constData());
    return nullptr;
}

// Reads the rows of a SELECT the embedded engine's driver has just run,
// straight from its statement: the driver keeps each row in a cache of its
// own, which costs more than the row. The values are those the driver hands
// (integers as 64 bits, reals as doubles, blobs as bytes, texts as texts),
// NULL left invalid. The driver has stepped onto the first row at its exec,
// or reset the statement when there was none.
void ReadSqliteRows(TDatabase &db, sqlite3_stmt *stmt, int dataCols, int total,
                    std::vector<QVector<QVariant>> &rows)
{
    // A statement is busy once it has been stepped and neither finished nor reset, which tells
    // whether a first row is waiting. That row is read before any step, as stepping first would
    // skip it.
    int rc = sqlite3_stmt_busy(stmt) ? SQLITE_ROW : SQLITE_DONE;
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        // As wide as the fields, the calculated ones included: the places after dataCols stay null
        // until ComputeCalcFields fills them.
        QVector<QVariant> row(total);
        for (int i = 0; i < dataCols; ++i) {
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_NULL:
                break;
            case SQLITE_INTEGER:
                row[i] = QVariant(static_cast<qlonglong>(sqlite3_column_int64(stmt, i)));
                break;
            case SQLITE_FLOAT:
                row[i] = QVariant(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_BLOB:
                // No bytes come as a null array, which is still a value.
                row[i] = QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)),
                                             sqlite3_column_bytes(stmt, i)));
                break;
            default: {
                // The stored UTF-8 decoded here: the engine's own UTF-16 form
                // is a second copy made per value.
                const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, i));
                // The length is asked after the text, since it counts the bytes of the UTF-8 form
                // that sqlite3_column_text has just settled. Giving it also keeps a NUL inside the
                // text, where reading up to the terminator would stop.
                row[i] = QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
                break;
            }
            }
        }
        rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        // The reset gives back the code of the step that failed and frees the statement for its
        // next run; the message is read straight after it, before another call on the connection
        // replaces it.
        const int code = sqlite3_reset(stmt);
        throw db.ErrorFrom(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt))),
                                     QSqlError::StatementError, QString::number(code)));
    }
}
} // namespace

void TQuery::BuildFields(QSqlQuery &q)
{
    BuildFields(q.record(), SqliteStatement(*m_db, q));
}

namespace {
// What the fields of a kept SQLite statement are made of: its columns' names
// and declared types. A kept statement opened again answers the same columns,
// so its fields are made from what was worked out the first time, once the
// statement is seen to still answer those names and types (another
// workstation's schema change gives a new statement, or new names).
struct ColonneRetenue
{
    QByteArray name;
    QByteArray decl; // empty with hasDecl false: the type comes from the row
    bool hasDecl = false;
    QString fieldName;
    QString upper;
    TFieldType type = TFieldType::ftUnknown;
    int size = 0;
};

struct ColonnesRetenues
{
    std::vector<ColonneRetenue> columns;
    QHash<QString, int> index; // the data columns only
    // Two columns have the same name once upper-cased, which closes FindField's shortcut by exact
    // name.
    bool caseTwins = false;
};

// By statement handle; checked column by column before it is trusted, so a
// handle the library reuses for another statement is only a miss.
QHash<const sqlite3_stmt *, ColonnesRetenues> &ColonnesParInstruction()
{
    thread_local QHash<const sqlite3_stmt *, ColonnesRetenues> retenues;
    return retenues;
}

bool MemesColonnes(const ColonnesRetenues &retenues, sqlite3_stmt *stmt, int count)
{
    // The number of columns, then each name and declared type, must be as recorded. hasDecl is
    // compared apart from decl, since a column without a declaration is not the same as one with
    // an empty declaration.
    if (static_cast<int>(retenues.columns.size()) != count)
        return false;
    for (int i = 0; i < count; ++i) {
        const ColonneRetenue &c = retenues.columns[static_cast<std::size_t>(i)];
        const char *name = sqlite3_column_name(stmt, i);
        const char *decl = sqlite3_column_decltype(stmt, i);
        if (!name || c.name != name || c.hasDecl != (decl != nullptr) || (decl && c.decl != decl))
            return false;
    }
    return true;
}
} // namespace

void TQuery::BuildFields(const QSqlRecord &rec, sqlite3_stmt *stmt)
{
    m_fields.clear();
    m_fieldIndex.clear();
    m_caseTwins = false;
    const bool fold = m_db->Dialect().FoldsNamesToLower();
    const int count = rec.count();
    // The recorded columns serve SQLite alone: they are found by statement handle, and a server
    // gives none.
    if (stmt && !fold) {
        auto &retenues = ColonnesParInstruction();
        auto it = retenues.find(stmt);
        if (it != retenues.end() && MemesColonnes(*it, stmt, count)) {
            // These fields are made without AddField, which would have dropped the kept INSERTs.
            // They are keyed by field position, so they must go here too.
            m_writeTexts->inserts.clear();
            m_fieldIndex = it->index;
            m_caseTwins = it->caseTwins;
            m_fields.reserve(static_cast<std::size_t>(count) + m_calcDefs.size());
            for (int i = 0; i < count; ++i) {
                const ColonneRetenue &c = it->columns[static_cast<std::size_t>(i)];
                auto f = std::make_unique<TField>();
                f->m_owner = this;
                f->m_name = c.fieldName;
                f->m_index = i;
                f->m_type = c.type;
                f->m_size = c.size;
                // A column without a declared type, an expression for instance, is typed from this
                // run's record, as the type of its values can change from one opening to the next.
                if (!c.hasDecl) {
                    const QSqlField sf = rec.field(i);
                    f->m_type = TypeFromMeta(sf);
                    f->m_size = f->m_type == TFieldType::ftString && sf.length() > 0 ? sf.length() : 0;
                }
                // The settings are looked up again at each opening: the recorded columns are
                // shared by the queries of the thread, while the settings are each query's own.
                if (!m_settings.isEmpty()) {
                    auto s = m_settings.constFind(c.upper);
                    if (s != m_settings.constEnd()) {
                        if (s->required)
                            f->m_required = *s->required;
                        if (s->readOnly)
                            f->m_readOnly = *s->readOnly;
                        if (s->label)
                            f->m_label = *s->label;
                        if (s->size)
                            f->m_size = *s->size;
                        if (s->compared)
                            f->m_compared = *s->compared;
                    }
                }
                m_fields.push_back(std::move(f));
            }
            for (const CalcDef &c : m_calcDefs)
                AddField(c.name, c.type, c.size, true);
            return;
        }
    }
    ColonnesRetenues nouvelles;
    for (int i = 0; i < count; ++i) {
        QSqlField sf = rec.field(i);
        QString name = sf.name();
        // PostgreSQL folds unquoted names to lower case, so an all-lower name goes back to upper:
        // "montant" becomes "MONTANT". A mixed-case name must have been quoted and stays as
        // written.
        if (fold && name == name.toLower())
            name = name.toUpper();
        int size = 0;
        TFieldType type;
        const char *decl = stmt ? sqlite3_column_decltype(stmt, i) : nullptr;
        if (decl) {
            type = TypeFromDecl(QByteArray(decl), size);
        } else {
            type = TypeFromMeta(sf);
            if (type == TFieldType::ftString && sf.length() > 0)
                size = sf.length();
        }
        if (stmt && !fold) {
            const char *columnName = sqlite3_column_name(stmt, i);
            ColonneRetenue c;
            c.name = QByteArray(columnName ? columnName : "");
            c.hasDecl = decl != nullptr;
            c.decl = decl ? QByteArray(decl) : QByteArray();
            c.fieldName = name;
            c.upper = name.toUpper();
            c.type = type;
            c.size = size;
            nouvelles.columns.push_back(std::move(c));
        }
        AddField(name, type, size, false);
    }
    if (stmt && !fold) {
        // Copied before the calculated fields are added, so that the recorded index names the
        // statement's own columns; the calculated ones differ from query to query.
        nouvelles.caseTwins = m_caseTwins;
        nouvelles.index = m_fieldIndex;
        auto &retenues = ColonnesParInstruction();
        // Kept statements are few; a full table starts again.
        if (retenues.size() >= 512)
            retenues.clear();
        retenues.insert(stmt, std::move(nouvelles));
    }
    for (const CalcDef &c : m_calcDefs)
        AddField(c.name, c.type, c.size, true);
}

void TQuery::AddField(const QString &name, TFieldType type, int size, bool calculated)
{
    m_writeTexts->inserts.clear();
    auto f = std::make_unique<TField>();
    f->m_owner = this;
    f->m_name = name;
    // A field's index is its place in m_fields and in the rows alike. The data columns are added
    // first and the calculated ones after them, so the first places of a row match the columns of
    // the result.
    f->m_index = static_cast<int>(m_fields.size());
    f->m_type = type;
    f->m_size = size;
    f->m_calculated = calculated;
    const QString upper = name.toUpper();
    auto s = m_settings.constFind(upper);
    // Settings made while the query was closed take effect here; an option that was not set leaves
    // the field's default.
    if (s != m_settings.constEnd()) {
        if (s->required)
            f->m_required = *s->required;
        if (s->readOnly)
            f->m_readOnly = *s->readOnly;
        if (s->label)
            f->m_label = *s->label;
        if (s->size)
            f->m_size = *s->size;
        if (s->compared)
            f->m_compared = *s->compared;
    }
    if (m_fieldIndex.contains(upper))
        m_caseTwins = true;
    m_fieldIndex.insert(upper, f->m_index);
    m_fields.push_back(std::move(f));
}

namespace {
// Normalize's text for a date, written without QDateTime::toString, whose
// format interpreter costs more than reading the whole row.
QVariant StoredDateTimeText(const QVariant &v)
{
    const QDateTime dt = ToDateTime(v).ToDateTime();
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1000 || d.year() > 9999 || !t.isValid())
        return Normalize(v, TFieldType::ftDateTime);
    return QVariant(VariantConv::StoredText(d, t));
}
} // namespace

void TQuery::Open()
{
    // Lowered before anything can fail: an opening that raises leaves the query plainly closed,
    // and the accessors do not each try it again.
    m_reopenPending = false;
    if (m_state != TDataSetState::dsInactive)
        return;
    RequireDatabase();
    // Taken out of the member before the statement runs, so the carried rows serve for one
    // opening, whether it succeeds or not.
    const RowBases carried = std::move(m_carried);
    m_carried = RowBases();
    std::optional<QSqlQuery> own;
    PgRows serverRows;
    QSqlQuery *started = Start(own, serverRows, m_sql.Text());
    // A kept statement must not stay active: it would hold its read open.
    struct Finish
    {
        QSqlQuery *q;
        // Covers an exception raised while the rows are read; on the normal path the query is
        // already finished and ending it again changes nothing.
        ~Finish()
        {
            if (q)
                q->finish();
        }
    } finish{started};
    m_rows.clear();
    const bool pg = m_db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL;
    // The server hands timestamps back as local date-times; keep the
    // wall-clock value in the one stored form.
    auto stored = [pg](QVariant &v) {
        if (pg && (v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate))
            v = StoredDateTimeText(v);
    };
    if (started) {
        QSqlQuery &q = *started;
        BuildFields(q);
        const int dataCols = q.record().count();
        const int total = static_cast<int>(m_fields.size());
        sqlite3_stmt *stmt = SqliteStatement(*m_db, q);
        const QSql::NumericalPrecisionPolicy precision = q.numericalPrecisionPolicy();
        // The direct read needs a query that has not yet handed out a row, since it starts from
        // the one the driver is standing on. The two precision policies are those under which the
        // driver gives reals as doubles too; any other case goes through next() and value().
        if (stmt && q.isSelect() && q.at() == QSql::BeforeFirstRow &&
            (precision == QSql::LowPrecisionDouble || precision == QSql::HighPrecision)) {
            ReadSqliteRows(*m_db, stmt, dataCols, total, m_rows);
        } else {
            while (q.next()) {
                QVector<QVariant> row(total);
                for (int i = 0; i < dataCols; ++i) {
                    QVariant v = q.value(i);
                    // The place keeps its invalid variant, so a typed null from the driver does
                    // not enter the rows: null has the same form whichever way they were read.
                    if (v.isNull())
                        continue;
                    stored(v);
                    row[i] = std::move(v);
                }
                m_rows.push_back(std::move(row));
            }
        }
        // Ended before RowsRead, whose handlers may open another query on the same text and be
        // given this same kept statement.
        q.finish();
    } else {
        BuildFields(serverRows.Record(), nullptr);
        const int dataCols = serverRows.Columns();
        const int total = static_cast<int>(m_fields.size());
        const int count = serverRows.Count();
        m_rows.reserve(count);
        for (int r = 0; r < count; ++r) {
            QVector<QVariant> row(total);
            for (int i = 0; i < dataCols; ++i) {
                if (serverRows.IsNull(r, i))
                    continue;
                QVariant v = serverRows.Value(r, i);
                if (v.isNull())
                    continue;
                stored(v);
                row[i] = std::move(v);
            }
            m_rows.push_back(std::move(row));
        }
        // The rows are copied by now; the server's result is let go before the handlers of
        // RowsRead run.
        serverRows = PgRows();
    }
    RowsRead(carried);
}

bool TQuery::CanOpenFrom(const TQuery &source)
{
    m_reopenPending = false;
    if (m_state != TDataSetState::dsInactive)
        return false;
    RequireDatabase();
    // The source's rows are copied as they stand, without a Touch. It must therefore be another
    // query of the same database, open, and not waiting for a re-read that would make them out of
    // date.
    if (&source == this || source.m_db != m_db || source.m_state == TDataSetState::dsInactive ||
        source.m_reopenPending)
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Les lignes d'une autre requête ne sont pas disponibles."));
    return true;
}

// Opens on the source's rows whose field equals the value, without running any SQL, so one query
// on all the details can serve master after master. The match is SameValue's: a null value selects
// the rows where the field is null. Rows hidden by the source's filter are looked at as well.
void TQuery::OpenFrom(const TQuery &source, const QString &field, const QVariant &value)
{
    if (!CanOpenFrom(source))
        return;
    const auto at = source.m_fieldIndex.constFind(field.toUpper());
    if (at == source.m_fieldIndex.constEnd())
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Champ %1 introuvable.").arg(field));
    const TField &filter = *source.m_fields[*at];
    QList<int> rows;
    for (int r = 0; r < static_cast<int>(source.m_rows.size()); ++r)
        if (SameValue(source.m_rows[r][filter.m_index], value, filter.m_type))
            rows << r;
    OpenOnRowsOf(source, rows);
}

void TQuery::OpenFromRows(const TQuery &source, const QList<int> &rows)
{
    if (!CanOpenFrom(source))
        return;
    // The positions count all the rows the source holds, hidden ones included. A caller counting
    // visible rows would point at others, so a filtered source is refused, as is any position
    // outside the rows.
    const int held = static_cast<int>(source.m_rows.size());
    if (!source.m_hidden.empty() ||
        std::any_of(rows.cbegin(), rows.cend(), [held](int r) { return r < 0 || r >= held; }))
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Les lignes d'une autre requête ne sont pas disponibles."));
    OpenOnRowsOf(source, rows);
}

void TQuery::OpenOnRowsOf(const TQuery &source, const QList<int> &rows)
{
    const RowBases carried = std::move(m_carried);
    m_carried = RowBases();
    m_fields.clear();
    m_fieldIndex.clear();
    m_caseTwins = false;
    m_fields.reserve(source.m_fields.size() + m_calcDefs.size());
    int dataCols = 0;
    // The source's calculated fields are left out, and this query adds its own after the data
    // columns.
    for (const auto &f : source.m_fields)
        if (!f->m_calculated) {
            AddField(f->m_name, f->m_type, f->m_size, false);
            ++dataCols;
        }
    for (const CalcDef &c : m_calcDefs)
        AddField(c.name, c.type, c.size, true);
    // Same table, same columns in the same places: the INSERTs that `source`
    // has built are this query's too.
    if (UpdateTable() == source.UpdateTable() && m_calcDefs.empty() && source.m_calcDefs.empty())
    {
        // This has to come after the AddField calls, each of which empties the kept INSERTs.
        m_writeTexts->inserts = source.m_writeTexts->inserts;
        m_writeTexts->insertsTable = source.m_writeTexts->insertsTable;
    }
    const int total = static_cast<int>(m_fields.size());
    m_rows.clear();
    m_rows.reserve(rows.size());
    for (int r : rows) {
        const QVector<QVariant> &row = source.m_rows[r];
        QVector<QVariant> own(total);
        // Calculated fields stand last in the source too, so its data columns have the same
        // positions in both rows.
        for (int i = 0; i < dataCols; ++i)
            own[i] = row[i];
        m_rows.push_back(std::move(own));
    }
    RowsRead(carried);
}

// The common end of all the openings, whose order matters. The state becomes browse before any
// handler reads a field. Calculated fields come before the filter, which may test them, and
// AfterOpen comes last, when rows, bases and filter are all in place.
void TQuery::RowsRead(const RowBases &carried)
{
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    if (OnCalcFields && !m_calcDefs.empty()) {
        for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
            ComputeCalcFields(r);
    }
    ApplyBases(carried);
    if (m_filter) {
        ApplyFilter();
        // The current row is the first visible one here, so the flags are set as First would set
        // them.
        m_bof = true;
        m_eof = m_cur < 0;
    }
    if (AfterOpen)
        AfterOpen(*this);
}

void TQuery::ComputeCalcFields(int row)
{
    if (!OnCalcFields || m_calcDefs.empty() || row < 0)
        return;
    int saved = m_cur;
    TDataSetState savedState = m_state;
    // In dsCalcFields, SetValueAt accepts calculated fields alone and writes them straight into
    // the row at m_cur, which is why the handler is run with `row` as the current one. The former
    // row and state come back even when the handler raises.
    m_cur = row;
    m_state = TDataSetState::dsCalcFields;
    try {
        OnCalcFields(*this);
    } catch (...) {
        m_cur = saved;
        m_state = savedState;
        throw;
    }
    m_cur = saved;
    m_state = savedState;
}

// Drops the rows and what hangs on them, but keeps the fields, settings, filter and parameters.
// The transaction snapshot stays as well, because a query closed for a re-read still needs it if
// the transaction is rolled back.
void TQuery::Close()
{
    m_reopenPending = false;
    m_state = TDataSetState::dsInactive;
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_bases = RowBases();
    m_carried = RowBases();
    m_buffer.clear();
    m_original.clear();
    m_cur = -1;
    // Both flags are up when there is nothing to read, so a loop on Eof or on Bof ends at once.
    m_eof = m_bof = true;
    m_modified = false;
    m_hidden.clear();
}

void TQuery::Reopen()
{
    // Closed already for a re-read: what the user saw is carried, and a
    // closed query has no rows to capture it from again.
    if (m_reopenPending)
        return;
    // Close empties m_bases and m_carried and lowers m_reopenPending. The rows must therefore be
    // captured before it, and the two members set after it.
    RowBases seen = CaptureBases();
    Close();
    m_carried = std::move(seen);
    m_reopenPending = true;
}

// Carries out a re-read that Reopen put off until someone asks for the data. It is const for
// ValueAt's sake but changes the object all the same: a mere read may run SQL, raise or call the
// handlers, and it replaces the TField objects, so a reference taken before Reopen must not be
// used afterwards.
void TQuery::Touch() const
{
    if (m_reopenPending)
        const_cast<TQuery *>(this)->Open();
}

void TQuery::RequireActive()
{
    Touch();
    if (m_state == TDataSetState::dsInactive)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Cette opération n'est pas permise sur une requête fermée."));
}

void TQuery::ExecSQL()
{
    RequireDatabase();
    m_rowsAffected = 0;
    // Every statement with parameters runs through the connection's
    // prepared statement of its text (on the server from its second run for
    // PostgreSQL): the writers of many rows run the same texts over and over.
    for (const QString &stmt : SqlText::SplitStatements(m_sql.Text())) {
        const SqlText::ParsedStatement parsed = SqlText::ParseParameters(m_db->Dialect().Rewrite(stmt));
        QVariantList values;
        values.reserve(parsed.paramNames.size());
        for (const QString &name : parsed.paramNames) {
            values << ParamByName(name).Value();
            RefuseUnsendable(name, values.back());
        }
        m_rowsAffected = RunStatement(*m_db, parsed, values);
    }
}

// ---------------------------------------------------------------- navigation

int TQuery::RecordCount()
{
    Touch();
    return VisibleCount();
}

int TQuery::RecNo()
{
    Touch();
    if (m_hidden.empty() || m_cur < 0)
        return m_cur + 1;
    // Counts the visible rows up to the current one: with rows 0 and 2 visible and m_cur at 2, the
    // number is 2. Without a current row it is 0.
    int n = 0;
    for (int r = 0; r <= m_cur; ++r)
        n += RowHidden(r) ? 0 : 1;
    return n;
}

void TQuery::SetRecNo(int recNo)
{
    RequireActive();
    CheckBrowseMode();
    // A number outside the visible rows is ignored: the position and the flags stay as they were.
    // An edit in progress has already been posted or cancelled by then.
    if (recNo < 1 || recNo > VisibleCount())
        return;
    if (m_hidden.empty()) {
        m_cur = recNo - 1;
    } else {
        // Counts along the visible rows: with rows 0 and 2 visible, number 2 starts at 0 and then
        // goes to 2.
        int r = NextVisible(0, 1);
        for (int i = 1; i < recNo; ++i)
            r = NextVisible(r + 1, 1);
        m_cur = r;
    }
    m_eof = m_bof = false;
}

int TQuery::VisibleCount() const
{
    // m_hidden is either empty, when no filter is applied, or has one mark per row of m_rows. Post
    // and Delete keep the two the same length.
    if (m_hidden.empty())
        return static_cast<int>(m_rows.size());
    return static_cast<int>(std::count(m_hidden.begin(), m_hidden.end(), 0));
}

int TQuery::NextVisible(int from, int step) const
{
    for (int r = from; r >= 0 && r < static_cast<int>(m_rows.size()); r += step)
        if (!RowHidden(r))
            return r;
    return -1;
}

void TQuery::ApplyFilter()
{
    // The marks are dropped first and the new ones built apart, so a predicate that raises leaves
    // all the rows visible and not a list filled halfway.
    m_hidden.clear();
    if (!m_filter || m_state == TDataSetState::dsInactive)
        return;
    const int count = static_cast<int>(m_rows.size());
    std::vector<char> hidden(static_cast<size_t>(count), 0);
    const int saved = m_cur;
    try {
        for (int r = 0; r < count; ++r) {
            // The predicate reads the fields through the query, so each row is made current in
            // turn.
            m_cur = r;
            hidden[static_cast<size_t>(r)] = m_filter(*this) ? 0 : 1;
        }
    } catch (...) {
        m_cur = saved;
        throw;
    }
    m_hidden = std::move(hidden);
    // The row the user was on stays current while it is visible; otherwise the first visible row
    // takes its place.
    if (saved >= 0 && saved < count && !RowHidden(saved)) {
        m_cur = saved;
        return;
    }
    m_cur = NextVisible(0, 1);
    m_bof = true;
    m_eof = m_cur < 0;
}

void TQuery::SetFilter(RowFilter predicate)
{
    // A pending edit is settled first, as its buffer belongs to the current row and the filter may
    // make another one current. On a closed query the predicate is just kept, and RowsRead applies
    // it at the opening. An empty one, from ClearFilter, shows all the rows again.
    CheckBrowseMode();
    m_filter = std::move(predicate);
    if (m_state != TDataSetState::dsInactive)
        ApplyFilter();
}

void TQuery::ClearFilter()
{
    SetFilter({});
}

bool TQuery::Eof()
{
    Touch();
    return m_eof;
}

bool TQuery::Bof()
{
    Touch();
    return m_bof;
}

void TQuery::First()
{
    RequireActive();
    CheckBrowseMode();
    m_cur = NextVisible(0, 1);
    m_bof = true;
    m_eof = m_cur < 0;
}

void TQuery::Last()
{
    RequireActive();
    CheckBrowseMode();
    m_cur = NextVisible(static_cast<int>(m_rows.size()) - 1, -1);
    // Eof goes up at once, with a row still current, just as First raises Bof; a later move lowers
    // it.
    m_eof = true;
    m_bof = m_cur < 0;
}

void TQuery::Next()
{
    MoveBy(1);
}

void TQuery::Prior()
{
    MoveBy(-1);
}

void TQuery::MoveBy(int distance)
{
    RequireActive();
    CheckBrowseMode();
    if (m_rows.empty() || distance == 0)
        return;
    if (!m_hidden.empty()) {
        if (m_cur < 0)
            return;
        const int step = distance > 0 ? 1 : -1;
        int target = m_cur;
        m_eof = m_bof = false;
        // Moves over visible rows one by one, in either direction: i runs from 0 to distance by
        // step. When no row is left that way, the last one reached stays current and the flag of
        // that end goes up.
        for (int i = 0; i != distance; i += step) {
            const int next = NextVisible(target + step, step);
            if (next < 0) {
                (step > 0 ? m_eof : m_bof) = true;
                break;
            }
            target = next;
        }
        m_cur = target;
        return;
    }
    const int last = static_cast<int>(m_rows.size()) - 1;
    // With 5 rows and m_cur at 3, MoveBy(4) aims at 7, is brought back to 4 and raises Eof.
    // Landing exactly on the last row does not raise it, so a loop on Next still sees that row
    // before it ends.
    int target = m_cur + distance;
    m_eof = m_bof = false;
    if (target > last) {
        target = last;
        m_eof = true;
    } else if (target < 0) {
        target = 0;
        m_bof = true;
    }
    m_cur = target;
}

// ---------------------------------------------------------------- fields

int TQuery::FieldCount()
{
    Touch();
    return static_cast<int>(m_fields.size());
}

TField &TQuery::Fields(int index)
{
    Touch();
    if (index < 0 || index >= static_cast<int>(m_fields.size()))
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Indice de champ %1 hors limites.").arg(index));
    return *m_fields[index];
}

namespace {
// name.toUpper() == upper, without the copy when the name is plain ASCII.
bool UpperCaseIs(const QString &name, const QString &upper)
{
    const qsizetype n = name.size();
    const QChar *a = name.constData();
    // One letter outside ASCII sends the whole test to toUpper, whose result may have another
    // length ("ß" becomes "SS"), so the lengths can be compared only after this loop.
    for (qsizetype i = 0; i < n; ++i)
        if (a[i].unicode() >= 0x80)
            return name.toUpper() == upper;
    if (upper.size() != n)
        return false;
    const QChar *b = upper.constData();
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = a[i].unicode();
        if (c >= u'a' && c <= u'z')
            c -= u'a' - u'A';
        if (c != b[i].unicode())
            return false;
    }
    return true;
}
} // namespace

TField *TQuery::FindField(const QString &name)
{
    Touch();
    // Callers mostly write a field's name as it stands: with no two names
    // equal but for case, that field is the one match, found without
    // upper-casing anything.
    if (!m_caseTwins && m_fields.size() <= 16) {
        for (auto f = m_fields.rbegin(); f != m_fields.rend(); ++f)
            if ((*f)->m_name == name)
                return f->get();
    }
    // Callers mostly write the names upper-cased already: no copy then.
    const QString key = name.isUpper() ? name : name.toUpper();
    // Hashing the name costs more than comparing it with a few names, and a
    // collection's loop asks for every field of every row. From the end, as
    // the index keeps the last of two fields whose names differ by case.
    if (m_fields.size() <= 16) {
        for (auto f = m_fields.rbegin(); f != m_fields.rend(); ++f)
            if (UpperCaseIs((*f)->m_name, key))
                return f->get();
        return nullptr;
    }
    auto it = m_fieldIndex.constFind(key);
    return it == m_fieldIndex.constEnd() ? nullptr : m_fields[*it].get();
}

TField &TQuery::FieldByName(const QString &name)
{
    TField *f = FindField(name);
    if (!f)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Champ '%1' introuvable.").arg(name));
    return *f;
}

QStringList TQuery::FieldNames()
{
    Touch();
    QStringList out;
    for (const auto &f : m_fields)
        out << f->FieldName();
    return out;
}

void TQuery::SetFieldRequired(const QString &name, bool required)
{
    // Kept by upper-case name for the openings to come, and put on the field at once when the
    // query is open. A query waiting for a re-read counts as closed here, so a setting does not
    // set off the read. The other SetField methods below work the same way.
    m_settings[name.toUpper()].required = required;
    if (TField *f = m_state == TDataSetState::dsInactive ? nullptr : FindField(name))
        f->m_required = required;
}

void TQuery::SetFieldDisplayLabel(const QString &name, const QString &label)
{
    m_settings[name.toUpper()].label = label;
    if (TField *f = m_state == TDataSetState::dsInactive ? nullptr : FindField(name))
        f->m_label = label;
}

void TQuery::SetFieldReadOnly(const QString &name, bool readOnly)
{
    m_settings[name.toUpper()].readOnly = readOnly;
    if (TField *f = m_state == TDataSetState::dsInactive ? nullptr : FindField(name))
        f->m_readOnly = readOnly;
}

void TQuery::SetFieldSize(const QString &name, int size)
{
    m_settings[name.toUpper()].size = size;
    if (TField *f = m_state == TDataSetState::dsInactive ? nullptr : FindField(name))
        f->m_size = size;
}

void TQuery::SetFieldCompared(const QString &name, bool compared)
{
    // A column that is not compared stays out of WhereForRow's condition, unless it belongs to the
    // key, and out of MergeWithBase's search for conflicts.
    m_settings[name.toUpper()].compared = compared;
    if (TField *f = m_state == TDataSetState::dsInactive ? nullptr : FindField(name))
        f->m_compared = compared;
}

void TQuery::AddCalculatedField(const QString &name, TFieldType type, int size)
{
    // The rows already read have no place for the new field, so the query is closed; the
    // definition then serves at each opening.
    Close();
    m_calcDefs.push_back({name, type, size});
}

const QVariant &TQuery::ValueAt(int column) const
{
    // The result is a reference, so something lasting must stand for the value of no row.
    // References into a row or the buffer hold until a post, a cancel, a close or a re-read.
    static const QVariant kNull;
    Touch();
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return m_buffer[column];
    if (m_cur < 0 || m_cur >= static_cast<int>(m_rows.size()))
        return kNull;
    return m_rows[m_cur][column];
}

void TQuery::SetValueAt(int column, const QVariant &v)
{
    TField &f = *m_fields[column];
    // While fields are being calculated the rule is the reverse of an edit's: calculated fields
    // alone may be written, directly into the row and without marking it as modified.
    if (m_state == TDataSetState::dsCalcFields) {
        if (!f.m_calculated)
            throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Le champ '%1' n'est pas calculé.").arg(f.m_name));
        m_rows[m_cur][column] = v;
        return;
    }
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("La requête n'est pas en mode modification ou insertion."));
    if (f.m_readOnly || f.m_calculated)
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Le champ '%1' ne peut pas être modifié.").arg(f.DisplayName()));
    m_buffer[column] = v;
    // m_changed picks the columns an UPDATE may write, and m_modified tells CheckBrowseMode to
    // post and not to cancel. Setting a value equal to the old one raises both; MergeWithBase
    // sorts that out at the post.
    m_changed[column] = true;
    m_modified = true;
}

// ---------------------------------------------------------------- locate

namespace {
// One searched value, converted once for its column so that the scan over
// the rows compares plain numbers or texts.
struct LocateKey
{
    enum Kind { Null, Number, Date, Text, Never } kind = Never;
    double number = 0.0;
    QString text;
    Qt::CaseSensitivity cs = Qt::CaseSensitive;
    bool partial = false;
};

LocateKey MakeKey(const QVariant &wanted, TFieldType type, TLocateOptions options)
{
    LocateKey k;
    k.cs = (options & loCaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    k.partial = options & loPartialKey;
    const bool textType = type == TFieldType::ftString || type == TFieldType::ftUnknown || type == TFieldType::ftBlob;
    // A number or date column cannot hold an empty text, so seeking one there means seeking a
    // null. In a text column the empty text is sought as it is.
    if (VariantConv::IsNull(wanted) ||
        (!textType && wanted.typeId() == QMetaType::QString && wanted.toString().isEmpty())) {
        k.kind = LocateKey::Null;
        return k;
    }
    try {
        switch (type) {
        case TFieldType::ftInteger:
        case TFieldType::ftBoolean:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            // Integers, booleans, floats and money are all compared as doubles, so the text "12,5"
            // finds 12.5 in a money column kept as text.
            k.kind = LocateKey::Number;
            k.number = VariantConv::ToFloat(wanted);
            return k;
        case TFieldType::ftDateTime:
            k.kind = LocateKey::Date;
            k.number = VariantConv::ToDateTime(wanted).Value();
            return k;
        default:
            k.kind = LocateKey::Text;
            k.text = VariantConv::ToString(wanted, TFieldType::ftString);
            return k;
        }
    } catch (const Exception &) {
        k.kind = LocateKey::Never;  // a value the column cannot hold matches nothing
        return k;
    }
}

bool KeyMatches(const QVariant &v, const LocateKey &k)
{
    const bool isNull = VariantConv::IsNull(v);
    if (k.kind == LocateKey::Null || isNull)
        return k.kind == LocateKey::Null && isNull;
    try {
        switch (k.kind) {
        case LocateKey::Number:
            if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
                return static_cast<double>(v.toLongLong()) == k.number;
            return VariantConv::ToFloat(v) == k.number;
        case LocateKey::Date:
            return VariantConv::ToDateTime(v).Value() == k.number;
        case LocateKey::Text: {
            const QString a = v.typeId() == QMetaType::QString ? v.toString()
                                                              : VariantConv::ToString(v, TFieldType::ftString);
            return k.partial ? a.startsWith(k.text, k.cs) : a.compare(k.text, k.cs) == 0;
        }
        default:
            return false;
        }
    } catch (const Exception &) {
        // A stored value that its type cannot read is simply no match, and the search goes on with
        // the next row.
        return false;
    }
}
} // namespace

bool TQuery::LocateByIndex(const QList<int> &columns, const QVariantList &values, TLocateOptions options)
{
    RequireActive();
    CheckBrowseMode();
    std::vector<LocateKey> keys;
    for (int k = 0; k < columns.size(); ++k) {
        const int c = columns[k];
        if (c < 0 || c >= static_cast<int>(m_fields.size()))
            throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Indice de champ %1 hors limites.").arg(c));
        // The values pair with the columns by position, and a column beyond the end of the list is
        // sought as null.
        keys.push_back(MakeKey(values.value(k), m_fields[c]->m_type, options));
    }
    // The search runs from the first row, not from the current one, and passes over hidden rows.
    // When nothing matches, the current row and the flags stay where they were.
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r) {
        if (RowHidden(r))
            continue;
        const QVector<QVariant> &row = m_rows[r];
        bool all = true;
        for (int k = 0; k < columns.size() && all; ++k)
            all = KeyMatches(row[columns[k]], keys[k]);
        if (all) {
            m_cur = r;
            m_eof = m_bof = false;
            return true;
        }
    }
    return false;
}

bool TQuery::Locate(const QString &keyFields, const QVariantList &values, TLocateOptions options)
{
    RequireActive();
    QList<int> cols;
    // Names are separated by semicolons: "ID;CODE" takes the first value for ID and the second for
    // CODE. An unknown name raises.
    for (const QString &name : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        cols << FieldByName(name.trimmed()).Index();
    return LocateByIndex(cols, values, options);
}

bool TQuery::Locate(const QString &keyField, const QVariant &value, TLocateOptions options)
{
    // A list given as a single variant is spread over the key fields; it is not sought as one
    // value.
    if (value.typeId() == QMetaType::QVariantList)
        return Locate(keyField, value.toList(), options);
    return Locate(keyField, QVariantList{value}, options);
}

// ---------------------------------------------------------------- editing

void TQuery::RequireLive()
{
    RequireActive();
    if (!m_live)
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Impossible de modifier une requête en lecture seule."));
}

void TQuery::Edit()
{
    if (m_state == TDataSetState::dsEdit || m_state == TDataSetState::dsInsert)
        return;
    RequireLive();
    // With no row to edit, because there is none or all are hidden, the edit turns into an
    // insertion.
    if (VisibleCount() == 0)
        return Insert();
    if (BeforeEdit)
        BeforeEdit(*this);
    // m_original keeps the row as read, for the WHERE and the merge, while m_buffer takes the
    // changes. m_rows is not touched before the database has accepted the post, so cancelling just
    // drops the two copies.
    m_original = m_rows[m_cur];
    m_buffer = m_original;
    m_changed = QVector<bool>(m_buffer.size(), false);
    m_modified = false;
    m_state = TDataSetState::dsEdit;
}

void TQuery::StartNewRow(bool append)
{
    RequireLive();
    CheckBrowseMode();
    if (BeforeInsert)
        BeforeInsert(*this);
    m_buffer = QVector<QVariant>(static_cast<int>(m_fields.size()));
    m_original = m_buffer;
    m_changed = QVector<bool>(m_buffer.size(), false);
    m_modified = false;
    // Read at the post, where it places the row: at the end for Append, before the current row for
    // Insert. m_cur does not move in the meantime.
    m_insertAppend = append;
    m_state = TDataSetState::dsInsert;
    if (OnNewRecord) {
        try {
            OnNewRecord(*this);
        } catch (...) {
            // A handler that raises must not leave the query in a half-prepared insertion.
            Cancel();
            throw;
        }
    }
}

void TQuery::Insert()
{
    StartNewRow(false);
}

void TQuery::Append()
{
    StartNewRow(true);
}

void TQuery::Cancel()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    m_state = TDataSetState::dsBrowse;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
}

// Settles a pending edit before a move, a search or another insertion: posted when a value was
// set, dropped when none was, so that leaving an untouched new row inserts nothing. A post that
// fails raises, and the move does not take place.
void TQuery::CheckBrowseMode()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        return;
    if (m_modified)
        Post();
    else
        Cancel();
}

// ---------------------------------------------------------------- rows seen before a re-read

QList<int> TQuery::KeyColumns()
{
    // An empty list means that the rows cannot be told apart: no table, no key, or a key column
    // that the result lacks. A partial key is refused whole, since it could fit several rows.
    const QString table = UpdateTable();
    if (table.isEmpty() || !m_db)
        return {};
    const QStringList keys = m_keyFields.isEmpty() ? m_db->PrimaryKeyOf(table) : m_keyFields;
    QList<int> cols;
    for (const QString &k : keys) {
        const auto it = m_fieldIndex.constFind(k.toUpper());
        if (it == m_fieldIndex.constEnd())
            return {};
        cols << *it;
    }
    return cols;
}

QString TQuery::RowKey(const QVector<QVariant> &row, const QList<int> &keyCols) const
{
    // The key (12, null) gives "12", U+001F, U+0001, U+001F. The mark after each part keeps ("1",
    // "23") apart from ("12", "3"), and the character standing for null keeps it apart from an
    // empty text.
    QString key;
    for (int c : keyCols) {
        const QVariant &v = row[c];
        key += VariantConv::IsNull(v) ? QStringLiteral("\x01") : Normalize(v, m_fields[c]->m_type).toString();
        key += QChar(0x1f);
    }
    return key;
}

// Unlike FieldNames it does not Touch: it is called in the middle of an opening or on a query
// waiting for a re-read, which it must not set off.
QStringList TQuery::OwnFieldNames() const
{
    QStringList out;
    for (const auto &f : m_fields)
        out << f->m_name;
    return out;
}

bool TQuery::SameRow(const QVector<QVariant> &a, const QVector<QVariant> &b) const
{
    if (a.size() != b.size() || a.size() != static_cast<int>(m_fields.size()))
        return false;
    for (const auto &f : m_fields) {
        const int i = f->m_index;
        // Variants that are already equal skip the conversions of SameValue. Calculated fields are
        // passed over, since they are not read from the table.
        if (!f->m_calculated && !(a[i] == b[i]) && !SameValue(a[i], b[i], f->m_type))
            return false;
    }
    return true;
}

TQuery::RowBases TQuery::CaptureBases()
{
    RowBases out;
    if (!m_live || !m_db || m_state == TDataSetState::dsInactive || m_rows.empty())
        return out;
    try {
        const QList<int> keyCols = KeyColumns();
        if (keyCols.isEmpty())
            return out;
        out.fields = OwnFieldNames();
        out.byKey.reserve(static_cast<qsizetype>(m_rows.size()));
        for (const QVector<QVariant> &row : m_rows) {
            const QString key = RowKey(row, keyCols);
            // A row that already has a base keeps it in preference to its latest values. The base
            // is what the user first saw, and it must survive any number of re-reads until the
            // user writes the row.
            const auto known = m_bases.byKey.constFind(key);
            out.byKey.insert(key, known != m_bases.byKey.constEnd() ? *known : row);
        }
    } catch (const Exception &) {
        return RowBases(); // without a readable key the rows are taken as read
    }
    return out;
}

void TQuery::ApplyBases(const RowBases &before)
{
    m_bases = RowBases();
    // The bases are compared by position, so they are of use only when the new result has the same
    // fields in the same order.
    if (before.byKey.isEmpty() || before.fields != OwnFieldNames())
        return;
    try {
        const QList<int> keyCols = KeyColumns();
        if (keyCols.isEmpty())
            return;
        m_bases.fields = before.fields;
        for (const QVector<QVariant> &row : m_rows) {
            const QString key = RowKey(row, keyCols);
            const auto it = before.byKey.constFind(key);
            // Only a row that differs from the one carried gets a base, so the absence of a base
            // means that the row as read is also what the user saw.
            if (it != before.byKey.constEnd() && !SameRow(*it, row))
                m_bases.byKey.insert(key, *it);
        }
    } catch (const Exception &) {
        m_bases = RowBases();
    }
}

// Null means that the row is as the user saw it, or that its key cannot be read. The pointer goes
// into m_bases and holds until that map is next changed.
const QVector<QVariant> *TQuery::BaseOf(const QVector<QVariant> &row, QString *key)
{
    if (m_bases.byKey.isEmpty())
        return nullptr;
    try {
        const QString k = RowKey(row, KeyColumns());
        const auto it = m_bases.byKey.constFind(k);
        if (it == m_bases.byKey.constEnd())
            return nullptr;
        if (key)
            *key = k;
        return &*it;
    } catch (const Exception &) {
        return nullptr;
    }
}

bool TQuery::MergeWithBase(const QVector<QVariant> *base)
{
    // b: what the user saw; c: the row as read now; w: what the user wrote.
    // w = b is no change of the user's (another workstation may have made
    // one); b != c != w is a change on both sides.
    QStringList conflicts;
    for (const auto &f : m_fields) {
        const int i = f->m_index;
        if (!base || f->m_calculated || !f->m_compared || !m_changed[i])
            continue;
        const QVariant &b = (*base)[i], &c = m_original[i], &w = m_buffer[i];
        // All three must differ. If the user saw 10 and the row now holds 12, writing 15 is a
        // conflict; writing 12 agrees with the other side, and writing 10 changes nothing.
        if (!SameValue(w, b, f->m_type) && !SameValue(c, b, f->m_type) && !SameValue(w, c, f->m_type))
            conflicts << f->DisplayName();
    }
    // Raised after the loop, so that the message names all the fields in conflict.
    if (!conflicts.isEmpty())
        FailPost(EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage(conflicts)));
    bool any = false;
    for (const auto &f : m_fields) {
        const int i = f->m_index;
        if (f->m_calculated || !m_changed[i])
            continue;
        // A column that ends up at the value the user saw takes the row's present value and leaves
        // the UPDATE: seen 10, now 12 and written 10 leaves 12 in the buffer. Without a base the
        // comparison is with the row as read. The answer is false when nothing is left to write.
        if (SameValue(m_buffer[i], base ? (*base)[i] : m_original[i], f->m_type)) {
            m_buffer[i] = m_original[i];
            m_changed[i] = false;
        } else {
            any = true;
        }
    }
    return any;
}

// After a commit the snapshot is simply dropped. After a rollback the database has undone what
// this query wrote, so its rows return to the state that ExecWriteParsed saved before the first
// write.
void TQuery::TransactionEnded(bool committed)
{
    if (!m_txSnapshot)
        return;
    TxSnapshot snap = std::move(*m_txSnapshot);
    m_txSnapshot.reset();
    if (committed || (m_state == TDataSetState::dsInactive && !m_reopenPending))
        return;
    // The rows this query wrote are back as they were: so are its rows.
    const bool reread = m_reopenPending;
    // Rows saved under another text or other fields would not fit the present fields by position:
    // they are given up, and the next access reads the table again.
    if (snap.sql != m_sql.Text() || snap.fields != OwnFieldNames()) {
        Close();
        m_reopenPending = true;
        return;
    }
    m_rows = std::move(snap.rows);
    m_bases = std::move(snap.bases);
    m_carried = RowBases();
    m_cur = snap.cur;
    m_eof = snap.eof;
    m_bof = snap.bof;
    m_state = TDataSetState::dsBrowse;
    m_reopenPending = false;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    // The rows given back are as read: the filter sees them again.
    m_hidden.clear();
    ApplyFilter();
    // A re-read already asked for is asked again, this time with bases captured from the rows just
    // given back.
    if (reread)
        Reopen();
}

// Builds the condition that finds the row as it was read and adds its values to `binds`. The marks
// are numbered from binds.size(), so they carry on from those of the SET list: after two columns
// set, the first condition is :w2. No row matching then means that the row was changed or deleted
// elsewhere.
QString TQuery::WhereForRow(const QString &table, const QVector<QVariant> &original, QVariantList &binds)
{
    QStringList keys = m_keyFields.isEmpty() ? m_db->PrimaryKeyOf(table) : m_keyFields;
    QList<int> keyCols;
    for (const QString &k : keys) {
        TField *f = FindField(k);
        if (!f) {
            // A key lacking one of its columns cannot single out a row, so the columns already
            // found are dropped with it.
            keyCols.clear();
            break;
        }
        keyCols << f->Index();
    }
    QList<int> cols = keyCols;
    // Without a usable key every comparable column finds the row.
    TUpdateMode mode = keyCols.isEmpty() ? TUpdateMode::upWhereAll : m_updateMode;
    // Every column read counts, memos, floats and bytes included: a change
    // elsewhere to any of them refuses the post.
    for (const auto &f : m_fields) {
        if (cols.contains(f->Index()) || f->Calculated() || !f->m_compared)
            continue;
        // With upWhereChanged just the columns being written join the key, so two users who change
        // different columns of the same row do not stop each other.
        if (mode == TUpdateMode::upWhereAll || (mode == TUpdateMode::upWhereChanged && m_changed.value(f->Index())))
            cols << f->Index();
    }
    if (cols.isEmpty())
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("Impossible de retrouver la ligne de la table %1.").arg(table));
    QStringList conds;
    for (int c : cols) {
        const QString &name = m_fields[c]->FieldName();
        const TFieldType type = m_fields[c]->DataType();
        // In SQL "= NULL" is not true for any row, so a null needs its own test.
        if (VariantConv::IsNull(original[c])) {
            conds << name + QStringLiteral(" IS NULL");
        } else if (type == TFieldType::ftFloat && !std::isfinite(ToFloat(original[c]))) {
            // Written by another program: no literal can name it, the key does.
            conds << name + QStringLiteral(" IS NOT NULL");
        } else {
            // Floats go as doubles, written with 17 digits on the server:
            // the comparison is exact. Bytes are compared by their digest.
            if (type == TFieldType::ftBlob) {
                conds << m_db->Dialect().BytesDigest(name) + QStringLiteral(" = :w") +
                             QString::number(binds.size());
                binds << QString::fromLatin1(
                    QCryptographicHash::hash(ToBytes(original[c]), QCryptographicHash::Sha256).toHex());
            } else {
                conds << name + QStringLiteral(" = :w") + QString::number(binds.size());
                binds << Normalize(original[c], type);
            }
        }
    }
    return QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
}

namespace {
// The place in the values of a generated parameter's name ("w12" is 12), read
// by hand: toInt's checks cost as much as the value's bind; 0 when not so
// named.
qsizetype GeneratedParamIndex(QStringView name)
{
    qsizetype at = 0;
    // The first character is skipped. The bound on `at` ends a long run of digits well before the
    // number could overflow.
    for (const QChar c : name.mid(1)) {
        if (c < u'0' || c > u'9' || at > 100000)
            return 0;
        at = at * 10 + (c.unicode() - u'0');
    }
    return at;
}
} // namespace

int TQuery::ExecWrite(const QString &sql, const QVariantList &binds)
{
    return ExecWriteParsed(SqlText::ParseParameters(m_db->Dialect().Rewrite(sql)), binds);
}

int TQuery::ExecWriteParsed(const SqlText::ParsedStatement &parsed, const QVariantList &binds)
{
    // Taken before the first write of the transaction and not replaced by later ones, or a
    // rollback would give back rows written inside it. The rows are implicitly shared, so the copy
    // costs little until one changes.
    if (m_db->InTransaction() && !m_txSnapshot)
        m_txSnapshot = TxSnapshot{m_sql.Text(), OwnFieldNames(), m_rows, m_bases, m_cur, m_eof, m_bof};
    // Generated statements carry their own parameters, named :w0, :w1...
    QVariantList values;
    values.reserve(parsed.paramNames.size());
    for (const QString &name : parsed.paramNames) {
        // Typed as a parameter set from the value would be.
        TParam p(name);
        // The value is found by the number in the name and not by position, so it stays right if
        // the rewritten text takes the parameters in another order.
        p.SetValue(binds.value(GeneratedParamIndex(name)));
        values << p.Value();
        RefuseUnsendable(name, values.back());
    }
    return RunStatement(*m_db, parsed, values);
}

// Keeps one INSERT for each set of columns written. Of three fields A, B and C with A and C
// written, the key is the bytes 1, 0, 1 and the text "(A, C) VALUES (:w0, :w1)". The marks count
// the written columns, in the field order in which Post fills its values. The reference holds
// until another statement is kept.
const SqlText::ParsedStatement &TQuery::InsertText(const QString &table, const QByteArray &written)
{
    WriteTexts &texts = *m_writeTexts;
    if (texts.insertsTable != table) {
        texts.inserts.clear();
        texts.insertsTable = table;
    }
    auto it = texts.inserts.constFind(written);
    if (it != texts.inserts.cend())
        return *it;
    QStringList cols, marks;
    for (const auto &f : m_fields) {
        if (!written.at(f->Index()))
            continue;
        cols << f->FieldName();
        marks << QStringLiteral(":w") + QString::number(marks.size());
    }
    // Neither SQLite nor PostgreSQL accepts an empty column list, so a row without any value takes
    // DEFAULT VALUES.
    const QString sql =
        cols.isEmpty() ? QString(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" DEFAULT VALUES"))
                       : QString(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                                 cols.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                                 marks.join(QStringLiteral(", ")) + QLatin1Char(')'));
    return *texts.inserts.insert(written, SqlText::ParseParameters(m_db->Dialect().Rewrite(sql)));
}

// Does not return: the handler is told first and may raise an error of its own, otherwise this one
// is raised. The query stays in edit or insert with its buffer, so the values can be corrected and
// posted again.
void TQuery::FailPost(const EDatabaseError &error)
{
    if (OnPostError)
        OnPostError(*this, error);
    throw error;
}

void TQuery::WriteChanges(const QString &table, const QVector<QVariant> *base, const QString &baseKey)
{
    QStringList sets;
    QVariantList binds;
    for (const auto &f : m_fields) {
        if (f->Calculated() || !m_changed[f->Index()])
            continue;
        // The number is the size of `binds` before the value is added, which keeps name and place
        // equal; WhereForRow goes on from there.
        sets << f->FieldName() + QStringLiteral(" = :w") + QString::number(binds.size());
        binds << m_buffer[f->Index()];
    }
    QString sql =
        QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    sql += WhereForRow(table, m_original, binds);
    int n = 0;
    try {
        n = ExecWrite(sql, binds);
    } catch (const EDatabaseError &e) {
        FailPost(e);
    }
    if (n == 0)
        FailPost(EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage()));
    if (!base)
        return;
    // The user now has seen what was written, and still not the other
    // workstation's values of the columns left alone.
    QVector<QVariant> seen = *base;
    for (const auto &f : m_fields)
        if (m_changed[f->m_index])
            seen[f->m_index] = m_buffer[f->m_index];
    // `base` points into this map and must not be read after this line, hence the copy above. The
    // old key is removed first because the write may have changed a key column; the new entry goes
    // under the key of the written values.
    m_bases.byKey.remove(baseKey);
    // When what the user has seen is now the whole row, no base is needed.
    if (SameRow(seen, m_buffer))
        return;
    try {
        m_bases.byKey.insert(RowKey(m_buffer, KeyColumns()), seen);
    } catch (const Exception &) {
        // A key that cannot be read again finds no base: the row is taken as read.
    }
}

void TQuery::Post()
{
    if (m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert)
        throw EDatabaseError(DbErrorKind::Other,
                             QStringLiteral("La requête n'est pas en mode modification ou insertion."));
    // Called before anything is checked or written, so the handler may still set fields or stop
    // the post by raising.
    if (BeforePost)
        BeforePost(*this);
    const QString table = UpdateTable();
    if (table.isEmpty())
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Impossible de déterminer la table à mettre à jour."));
    RequireDatabase();

    if (m_state == TDataSetState::dsEdit) {
        // An edit in which no value was set ends without a write. An insertion is not treated so:
        // posted explicitly, it adds its row even when empty.
        if (!m_modified) {
            Cancel();
            return;
        }
        QString baseKey;
        // Looked up by the row as read, since the buffer may hold another key by now.
        const QVector<QVariant> *base = BaseOf(m_original, &baseKey);
        // A row whose values all are what was read needs no UPDATE.
        if (MergeWithBase(base))
            WriteChanges(table, base, baseKey);
        // The buffer also carries the values MergeWithBase took from the row, so the row is
        // replaced even when no UPDATE was needed.
        m_rows[m_cur] = m_buffer;
    } else {
        QByteArray written(static_cast<qsizetype>(m_fields.size()), '\0');
        QVariantList binds;
        binds.reserve(static_cast<qsizetype>(m_fields.size()));
        for (const auto &f : m_fields) {
            // Null columns are left out of the INSERT so that the table's own defaults apply. The
            // row in memory keeps them as null until it is read again.
            if (f->Calculated() || VariantConv::IsNull(m_buffer[f->Index()]))
                continue;
            written[f->Index()] = 1;
            binds << m_buffer[f->Index()];
        }
        try {
            ExecWriteParsed(InsertText(table, written), binds);
        } catch (const EDatabaseError &e) {
            FailPost(e);
        }
        // Insert puts the row at the current position and pushes the current one down; Append, or
        // a query without a current row, puts it at the end.
        int at = (m_insertAppend || m_cur < 0) ? static_cast<int>(m_rows.size()) : m_cur;
        m_rows.insert(m_rows.begin() + at, m_buffer);
        // The marks must stay as long as the rows. The new row is shown whatever the filter would
        // say of it, until the filter is next applied.
        if (!m_hidden.empty())
            m_hidden.insert(m_hidden.begin() + at, 0);
        m_cur = at;
    }
    m_state = TDataSetState::dsBrowse;
    m_buffer.clear();
    m_original.clear();
    m_modified = false;
    m_eof = m_bof = false;
    // Comes once the state is back to browse and m_cur is on the row, the two things it saves and
    // restores. AfterPost then sees the calculated values.
    ComputeCalcFields(m_cur);
    if (AfterPost)
        AfterPost(*this);
}

void TQuery::Delete()
{
    // A row not yet posted does not exist in the table, so deleting it is giving it up.
    if (m_state == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    RequireLive();
    CheckBrowseMode();
    if (VisibleCount() == 0)
        throw EDatabaseError(DbErrorKind::Other, QStringLiteral("Impossible de supprimer : la requête est vide."));
    if (BeforeDelete)
        BeforeDelete(*this);
    const QString table = UpdateTable();
    // A base means that the row no longer holds what the user saw, so the user would be deleting
    // values they have not read.
    if (BaseOf(m_rows[m_cur]))
        throw EDatabaseError(
            DbErrorKind::RowChanged,
            QStringLiteral("La ligne n'a pas été supprimée : un autre utilisateur l'a modifiée "
                           "depuis sa lecture. Relisez les données avant de recommencer."));
    QVariantList binds;
    // Marks left from an earlier edit would add their columns to the condition under
    // upWhereChanged; cleared, that mode finds the row by its key alone.
    m_changed = QVector<bool>(static_cast<int>(m_fields.size()), false);
    QString sql = QStringLiteral("DELETE FROM ") + table + WhereForRow(table, m_rows[m_cur], binds);
    if (ExecWrite(sql, binds) == 0)
        throw EDatabaseError(DbErrorKind::RowChanged, RowChangedMessage());
    m_rows.erase(m_rows.begin() + m_cur);
    if (!m_hidden.empty()) {
        m_hidden.erase(m_hidden.begin() + m_cur);
        // After the erase m_cur is on the row that followed. The next visible one from there
        // becomes current, or failing that the nearest one before it, or -1 when none is visible.
        const int after = NextVisible(m_cur, 1);
        m_cur = after >= 0 ? after : NextVisible(m_cur - 1, -1);
        m_eof = m_bof = m_cur < 0;
    } else {
        // Deleting the last row moves to the new last one; elsewhere the row that followed takes
        // the place. With no row left, m_cur becomes -1 and both flags go up.
        if (m_cur >= static_cast<int>(m_rows.size()))
            m_cur = static_cast<int>(m_rows.size()) - 1;
        m_eof = m_rows.empty();
        m_bof = m_rows.empty();
    }
    if (AfterDelete)
        AfterDelete(*this);
}

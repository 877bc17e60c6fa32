/*
 * Turns dates, times, decimal numbers and amounts into the text kept for a setting, and back. The
 * readers pass their outcome through Result, so refused text yields the type's zero value and
 * never a half-read one. ParseParamDateTime splits its text at the first space, leaving the date
 * to ReadDate and the time to ParseParamTime. ParseParamCurrency falls back on ParseParamFloat
 * when the exact reading fails.
 */
#include "core/ParamValues.h"

#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"

#include <QRegularExpression>

namespace {
template <typename T> T Result(bool good, T value, bool *ok)
{
    if (ok)
        *ok = good;
    // A value already read is dropped here on failure, such as the valid date in "12/03/2024 25h".
    return good ? value : T();
}

bool ReadDate(const QString &text, TDateTime &date)
{
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{1,2}-\\d{1,2}$"));
    static const QRegularExpression dayFirst(QStringLiteral("^\\d{1,2}[/-]\\d{1,2}[/-](\\d{2}|\\d{4})$"));
    // Four leading digits select this form, so "05-03-2024" falls through to the day-first one.
    if (iso.match(text).hasMatch()) {
        const QStringList parts = text.split(u'-');
        return TryEncodeDate(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), date);
    }
    if (!dayFirst.match(text).hasMatch())
        return false;
    // The workstation's short date, which also places two-digit years.
    const QString slashed = QString(text).replace(u'-', u'/');
    if (!IsValidDate(slashed))
        return false;
    date = StrToDateDefault(slashed, TDateTime());
    return true;
}
} // namespace

QString FormatParamDateTime(TDateTime value)
{
    // The empty text does not read back as a date: ParseParamDateTime answers 0 with ok false.
    return value.IsZero() ? QString() : value.ToIsoText();
}

TDateTime ParseParamDateTime(const QString &text, bool *ok, bool *hasTime)
{
    const QString t = TrimBlanks(text);
    const qsizetype space = t.indexOf(u' ');
    const QString datePart = space < 0 ? t : t.left(space);
    const QString timePart = space < 0 ? QString() : TrimBlanks(t.mid(space + 1));
    if (hasTime)
        *hasTime = !timePart.isEmpty();
    TDateTime date, time;
    bool good = ReadDate(datePart, date);
    // The time is read only after a good date, since ParseParamTime overwrites good and could turn
    // a refused date into an accepted one.
    if (good && !timePart.isEmpty())
        time = ParseParamTime(timePart, &good);
    return Result(good, AtTimeOfDay(date, time), ok);
}

QString FormatParamTime(TDateTime value)
{
    return value.ToTime().toString(QStringLiteral("hh:mm:ss"));
}

TDateTime ParseParamTime(const QString &text, bool *ok)
{
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
    const QRegularExpressionMatch m = shape.match(TrimBlanks(text));
    TDateTime time;
    // Absent seconds are captured as empty text, which toInt reads as 0: "8:05" gives 8, 5, 0.
    const bool good = m.hasMatch() && TryEncodeTime(m.captured(1).toInt(), m.captured(2).toInt(),
                                                    m.captured(3).toInt(), 0, time);
    return Result(good, time, ok);
}

TDateTime ParseParamCompactTimestamp(const QString &text, bool *ok)
{
    TDateTime value;
    bool good = text.size() == 14 && IsDigits(text);
    if (good) {
        try {
            value = ParseTimestampCompact(text);
        } catch (const EConvertError &) {
            good = false;
        }
    }
    return Result(good, value, ok);
}

double ParseParamFloat(const QString &text, bool *ok)
{
    double value = 0;
    const bool good = TryStrToFloat(QString(text).replace(u'.', QChar(kDecimalSeparator)), value);
    return Result(good, value, ok);
}

Currency ParseParamCurrency(const QString &text, bool *ok)
{
    bool exact = false;
    // Text accepted here keeps its decimals without passing through a double.
    const Currency c = Currency::FromString(TrimBlanks(text), &exact);
    if (exact)
        return Result(true, c, ok);
    bool good = false;
    const double value = ParseParamFloat(text, &good);
    // A number beyond the amounts ("1e19") is no amount.
    const Currency rounded = good ? Currency::FromDouble(value, &good) : Currency();
    return Result(good, rounded, ok);
}

/*
 * Builds, alters and parses dates and times held as TDateTime day values. The parsers cut or scan
 * a text into integers and pass them to TryEncodeDate and TryEncodeTime, which hold the range
 * checks; the raising builders throw when these refuse. AtTimeOfDay joins day and time, because
 * the fraction changes sign before the epoch. Differences and shifts leave that scale for a count
 * of milliseconds from year 1, where plain integer arithmetic holds on both sides of the epoch.
 */
#include "core/base/DateParsing.h"

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextLists.h"
#include "core/base/TextRoutines.h"

#include <cstdlib>

namespace {
// The epoch's day number when 1 January of year 1 is day 1.
constexpr qint64 kEpochDayNumber = 693594;

[[noreturn]] void RaiseDateEncodeError(int day, int month, int year)
{
    throw EConvertError(QStringLiteral("« %1/%2/%3 » n'est pas une date.").arg(day).arg(month).arg(year));
}

// The message leaves out the milliseconds; the one caller, ParseTimestampCompact, passes 0 for
// them.
TDateTime EncodeTimeOrRaise(int hour, int minute, int second, int millisecond)
{
    TDateTime time;
    if (!TryEncodeTime(hour, minute, second, millisecond, time))
        throw EConvertError(
            QStringLiteral("« %1:%2:%3 » n'est pas une heure.").arg(hour).arg(minute).arg(second));
    return time;
}

[[noreturn]] void RaiseShiftOutOfRange(qint64 seconds)
{
    throw EConvertError(QStringLiteral("Décaler la date de %1 secondes la ferait sortir des dates possibles "
                                       "(du 1er janvier de l'an 1 au 31 décembre 9999).")
                            .arg(seconds));
}

// The milliseconds of the first moment of year 1 and of the first one after
// 9999, counted as DateTimeToMilliseconds does.
constexpr qint64 kFirstMillisecond = (kEpochDayNumber + kTDateTimeFirstDay) * kMillisecondsPerDay;
// The first moment too late, not the last valid one, hence the >= in SubtractSeconds.
constexpr qint64 kEndMillisecond = (kEpochDayNumber + kTDateTimeLastDay + 1) * kMillisecondsPerDay;

TDateTime FromMilliseconds(qint64 ms)
{
    qint64 days = ms / kMillisecondsPerDay;
    qint64 msOfDay = ms % kMillisecondsPerDay;
    // Division truncates toward zero, so a negative count is moved to the day before: -1 ms
    // becomes the last millisecond of day -1, not a negative time on day 0.
    if (msOfDay < 0) {
        msOfDay += kMillisecondsPerDay;
        --days;
    }
    // Taking off kEpochDayNumber turns the count from year 1 back into an offset from the epoch,
    // the inverse of DateTimeToMilliseconds.
    QDateTime dt(kTDateTimeEpoch.addDays(days - kEpochDayNumber), QTime::fromMSecsSinceStartOfDay(int(msOfDay)),
                 Qt::UTC);
    return TDateTime::FromDateTime(dt);
}

// The fields at the given positions, trimmed and read as integers.
bool ReadFields(const QStringList &fields, std::initializer_list<std::pair<int, int *>> wanted)
{
    // Stops at the first missing or unreadable field. Earlier targets may already be written by
    // then, so callers must drop them all on false.
    for (auto [index, target] : wanted)
        if (index >= fields.size() || !TryStrToInt(TrimBlanks(fields[index]), *target))
            return false;
    return true;
}

// The date of three "-" or "/" separated fields; false unless it is a
// non-negative date.
bool DateOfFields(const QStringList &fields, int dayIndex, int monthIndex, int yearIndex, bool twoDigitYears,
                  TDateTime &date)
{
    int day = 0, month = 0, year = 0;
    if (!ReadFields(fields, {{dayIndex, &day}, {monthIndex, &month}, {yearIndex, &year}}))
        return false;
    // With two-digit years, 49 becomes 2049 and 50 becomes 1950; a year of 100 or more is kept as
    // it stands.
    if (twoDigitYears && year < 50)
        year += 2000;
    else if (twoDigitYears && year < 100)
        year += 1900;
    // A valid date before the epoch gives false too, yet has already been written to date.
    return TryEncodeDate(year, month, day, date) && date.Value() >= 0;
}

TDateTime DateOrZero(const QStringList &fields, int dayIndex, int monthIndex, int yearIndex,
                     bool twoDigitYears)
{
    TDateTime date;
    // A fresh zero is returned on failure rather than date, which may hold a refused day from
    // before the epoch.
    return DateOfFields(fields, dayIndex, monthIndex, yearIndex, twoDigitYears, date) ? date : TDateTime();
}

QStringList SplitDashes(const QString &text)
{
    QStringList fields;
    SplitToList2(text, u'-', fields);
    return fields;
}

// Reads 1 to 4 digits at pos.
bool ScanNumber(const QString &text, qsizetype &pos, int &value, int &length)
{
    value = 0;
    length = 0;
    // A fifth digit is left unread, so the caller's next separator or its end-of-text test refuses
    // the whole text.
    while (pos < text.size() && length < 4 && text[pos] >= u'0' && text[pos] <= u'9') {
        value = value * 10 + (text[pos++].unicode() - u'0');
        ++length;
    }
    return length > 0;
}

bool ScanChar(const QString &text, qsizetype &pos, QChar c)
{
    // pos moves only on a match, which lets callers probe for an optional separator and carry on
    // from the same place.
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// The short date "d/m/y" or "d/m" (this year); a year of one or two digits
// falls within fifty years before today and fifty after.
bool ScanShortDate(const QString &text, TDateTime &date)
{
    const QString t = TrimBlanks(text);
    qsizetype pos = 0;
    int day, month, year, length;
    if (!ScanNumber(t, pos, day, length) || !ScanChar(t, pos, u'/') || !ScanNumber(t, pos, month, length))
        return false;
    // Today is asked for only when needed: reading the clock costs more than the scan.
    if (ScanChar(t, pos, u'/')) {
        if (!ScanNumber(t, pos, year, length))
            return false;
        // The digits typed decide, not the value: "24" is completed, "0024" stays the year 24.
        if (length <= 2) {
            const int centuryBase = Clock::Today().Year() - 50;
            // With today in 2024 the base is 1974 and its century 1900. "75" gives 1975 and stays;
            // "30" gives 1930, below the base, and becomes 2030.
            year += centuryBase / 100 * 100;
            if (year < centuryBase)
                year += 100;
        }
    } else {
        // "29/2" is therefore accepted only in a leap year.
        year = Clock::Today().Year();
    }
    // Requiring the end of the text refuses leftovers such as the "x" of "1/2/2024x".
    return pos == t.size() && TryEncodeDate(year, month, day, date);
}

// The time "h[:m[:s[,ms]]]".
bool ScanTime(const QString &text, TDateTime &time)
{
    const QString t = TrimBlanks(text);
    qsizetype pos = 0;
    int hour, minute = 0, second = 0, ms = 0, length;
    if (!ScanNumber(t, pos, hour, length))
        return false;
    if (ScanChar(t, pos, u':')) {
        if (!ScanNumber(t, pos, minute, length))
            return false;
        if (ScanChar(t, pos, u':')) {
            if (!ScanNumber(t, pos, second, length))
                return false;
            // The digits are a plain count of milliseconds: 5 after the separator means 5 ms, not
            // half a second. A count of four digits can be scanned, but TryEncodeTime refuses 1000
            // and above.
            if (ScanChar(t, pos, QChar(kDecimalSeparator)) && !ScanNumber(t, pos, ms, length))
                return false;
        }
    }
    return pos == t.size() && TryEncodeTime(hour, minute, second, ms, time);
}

// One spelling of a month and its number. Several spellings may share a number, and
// TryParseEidBirthDate compares them whole, so each variant needs its own entry.
struct EidMonth
{
    const char16_t *name;
    int month;
};
// Month names of the identity card, French and Dutch; the field keeps its trailing blank.
constexpr EidMonth kEidMonths[] = {
    {u"JAN ", 1}, {u"FEV ", 2}, {u"FEB ", 2}, {u"MARS", 3},  {u"MAAR", 3},  {u"AVR ", 4},  {u"APR ", 4},
    {u"MAI ", 5}, {u"MEI ", 5}, {u"JUIN", 6}, {u"JUN", 6},   {u"JUIL", 7},  {u"JUL", 7},   {u"AOUT", 8},
    {u"AUG", 8},  {u"SEPT", 9}, {u"SEP", 9},  {u"OCT ", 10}, {u"OKT ", 10}, {u"NOV ", 11}, {u"DEC ", 12},
};
} // namespace

// Takes the day first, whereas TryEncodeDate takes the year first; mind the order when moving a
// call from one to the other.
TDateTime MakeDate(int day, int month, int year)
{
    TDateTime date;
    if (!TryEncodeDate(year, month, day, date))
        RaiseDateEncodeError(day, month, year);
    return date;
}

// The order, from year down to millisecond, is the one by which TryRecodeDateTime and
// RecodeDateTime index their arrays of seven parts.
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &millisecond)
{
    const QDate d = value.ToDate();
    const QTime t = value.ToTime();
    year = d.year();
    month = d.month();
    day = d.day();
    hour = t.hour();
    minute = t.minute();
    second = t.second();
    millisecond = t.msec();
}

// Day -2 at six o'clock (0.25) is -2.25; adding would give -1.75, which belongs to day -1. The
// date must be whole and the time a fraction of a day, or the sum means something else.
TDateTime AtTimeOfDay(TDateTime date, TDateTime time)
{
    // Before the epoch the fraction still counts the time forward from midnight.
    return TDateTime(date.Value() >= 0 ? date.Value() + time.Value() : date.Value() - time.Value());
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Guards the table index below as well.
    if (month < 1 || month > 12)
        return 0;
    // 2000 is a leap year and 1900 is not: a century year must divide by 400.
    const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
    return month == 2 && leap ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime &date)
{
    // The limits are tested before the QDate is built, so the day count below starts from a real
    // date. On refusal date keeps its former value.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    date = TDateTime(double(kTDateTimeEpoch.daysTo(QDate(year, month, day))));
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &time)
{
    // 24:00 and a 60th second are refused, not carried into the next day or minute.
    if (hour < 0 || hour >= 24 || minute < 0 || minute >= 60 || second < 0 || second >= 60 ||
        millisecond < 0 || millisecond >= 1000)
        return false;
    time = TDateTime::EncodeTime(hour, minute, second, millisecond);
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime &value)
{
    // Both halves go into locals first, so value is untouched unless date and time are both valid.
    TDateTime date, time;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, millisecond, time))
        return false;
    value = AtTimeOfDay(date, time);
    return true;
}

bool TryRecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime &result)
{
    int parts[7];
    DecodeDateTime(value, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    const int wanted[7] = {year, month, day, hour, minute, second, millisecond};
    // The new parts are checked together, without clamping: 31 January with month 2 is refused,
    // not turned into the end of February.
    for (int i = 0; i < 7; ++i)
        if (wanted[i] != -1)
            parts[i] = wanted[i];
    return TryEncodeDateTime(parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6], result);
}

TDateTime RecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute, int second,
                         int millisecond)
{
    TDateTime result;
    if (TryRecodeDateTime(value, year, month, day, hour, minute, second, millisecond, result))
        return result;
    // Reached only after a refusal: the parts are decoded again just to word the message.
    int parts[7];
    DecodeDateTime(value, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5], parts[6]);
    const int wanted[7] = {year, month, day, hour, minute, second, millisecond};
    QString shown[7];
    // Parts asked for are shown as given, the others as they stand in value, or as "?" when value
    // is 0. Month 13 on a zero value thus shows the date as "?/13/?".
    for (int i = 0; i < 7; ++i)
        shown[i] = wanted[i] != -1  ? QString::number(wanted[i])
                   : value.IsZero() ? QStringLiteral("?")
                                    : QString::number(parts[i]);
    const QString text = shown[0] + u'/' + shown[1] + u'/' + shown[2] + u' ' + shown[3] + u':' + shown[4] +
                         u':' + shown[5] + QChar(kDecimalSeparator) + shown[6];
    throw EConvertError(QStringLiteral("« %1 » n'est pas une date et une heure.").arg(text));
}

TDateTime RecodeTime(TDateTime value, int hour, int minute, int second, int millisecond)
{
    return RecodeDateTime(value, -1, -1, -1, hour, minute, second, millisecond);
}

TDateTime EndOfTheDay(TDateTime value)
{
    // The last millisecond of the same day, not the next midnight, so the result still has the
    // same date.
    return RecodeTime(value, 23, 59, 59, 999);
}

TDateTime EndOfMonth(TDateTime value)
{
    const QDate d = value.ToDate();
    // MakeDate starts again from midnight, so the time of day in value is dropped before
    // EndOfTheDay sets its own. Any day of February 2024 gives the 29th.
    return EndOfTheDay(MakeDate(DaysInMonth(d.year(), d.month()), d.month(), d.year()));
}

qint64 DateTimeToMilliseconds(TDateTime value)
{
    // A value outside the calendar has no count: raised rather than taken for the epoch.
    value = TDateTime::FromDays(value.Value());
    // Day and time are read apart and joined as integers, so the backward fraction before the
    // epoch never enters the sum. Midnight of the epoch itself counts kEpochDayNumber days.
    return (kEpochDayNumber + kTDateTimeEpoch.daysTo(value.ToDate())) * kMillisecondsPerDay +
           value.ToTime().msecsSinceStartOfDay();
}

qint64 SecondsBetween(TDateTime a, TDateTime b)
{
    // The order of the arguments does not matter, and a part of a second is cut off: 1999 ms count
    // as 1.
    return std::llabs(DateTimeToMilliseconds(a) - DateTimeToMilliseconds(b)) / 1000;
}

TDateTime SubtractSeconds(qint64 seconds, TDateTime value)
{
    qint64 shift = 0, ms = 0;
    // The order of the tests matters: ms is compared with the limits only once neither step has
    // overflowed. A negative number of seconds moves the value forward.
    if (__builtin_mul_overflow(seconds, qint64(1000), &shift) ||
        __builtin_sub_overflow(DateTimeToMilliseconds(value), shift, &ms) || ms < kFirstMillisecond ||
        ms >= kEndMillisecond)
        RaiseShiftOutOfRange(seconds);
    return FromMilliseconds(ms);
}

bool PeriodsOverlap(TDateTime start1, TDateTime end1, TDateTime start2, TDateTime end2)
{
    // A period without an end shrinks to one moment, and the strict comparisons then apply: a
    // moment on day 5 overlaps days 1 to 10, but not days 5 to 10.
    if (end1.IsZero())
        end1 = start1;
    if (end2.IsZero())
        end2 = start2;
    return start1 < end2 && end1 > start2;
}

TDateTime StrToDateDefault(const QString &text, TDateTime defaultValue)
{
    TDateTime date;
    // A year of one or two digits is completed from today's date, so the same text can give
    // another date in another year.
    return ScanShortDate(text, date) ? date : defaultValue;
}

TDateTime StrToTimeDefault(const QString &text, TDateTime defaultValue)
{
    TDateTime time;
    return ScanTime(text, time) ? time : defaultValue;
}

bool IsValidDate(const QString &text)
{
    TDateTime date;
    // The same scan as StrToDateDefault, so a text is valid here exactly when that routine would
    // not fall back on its default.
    return ScanShortDate(text, date);
}

TDateTime ParseDateLenient(const QString &text)
{
    QStringList fields;
    if (text.contains(u'/'))
        SplitToList2(text, u'/', fields);
    if (text.contains(u'-'))
        SplitToList2(text, u'-', fields);
    // A text with neither separator leaves the list empty, which ReadFields refuses, giving 0.
    return DateOrZero(fields, 0, 1, 2, true);
}

TDateTime ParseDateDMYDash(const QString &text)
{
    // Years are taken as written: "05-03-24" means the year 24, which lies before the epoch and so
    // gives 0.
    return DateOrZero(SplitDashes(text), 0, 1, 2, false);
}

TDateTime ParseDateDashed(const QString &text)
{
    int day = 0, month = 0, year = 0;
    TDateTime date;
    if (!ReadFields(SplitDashes(text), {{0, &day}, {1, &month}, {2, &year}}))
        return TDateTime();
    // Bank exports shorten the year; none of them dates a line before 2000.
    if (year >= 0 && year < 100)
        year += 2000;
    return TryEncodeDate(year, month, day, date) && date.Value() >= 0 ? date : TDateTime();
}

TDateTime ParseDateIso(const QString &text)
{
    return DateOrZero(SplitDashes(text), 2, 1, 0, false);
}

TDateTime ParseDateTimeIso(const QString &text)
{
    TDateTime date, time;
    QStringList timeFields;
    // Positions are fixed: ten characters of date, one separator that is not looked at, eight of
    // time. What follows is ignored, so "2024-03-05T14:30:00Z" reads as 14:30:00 with no zone
    // applied.
    SplitToList2(text.mid(11, 8), u':', timeFields);
    int hour = 0, minute = 0, second = 0;
    if (!DateOfFields(SplitDashes(text.left(10)), 2, 1, 0, false, date) ||
        !ReadFields(timeFields, {{0, &hour}, {1, &minute}, {2, &second}}) ||
        !TryEncodeTime(hour, minute, second, 0, time))
        return TDateTime();
    return AtTimeOfDay(date, time);
}

TDateTime ParseDateIsoFixed(const QString &text)
{
    // Cuts by position: the characters between the parts are skipped unread, whatever they are. An
    // impossible date raises, unlike in ParseDateIso, which returns 0.
    return MakeDate(StrToInt(text.mid(8, 2)), StrToInt(text.mid(5, 2)), StrToInt(text.mid(0, 4)));
}

TDateTime ParseDateYYYYMMDD(const QString &text)
{
    // Only the first eight characters are read, which lets ParseTimestampCompact pass its whole
    // text.
    return MakeDate(StrToInt(text.mid(6, 2)), StrToInt(text.mid(4, 2)), StrToInt(text.mid(0, 4)));
}

TDateTime ParseTimestampCompact(const QString &text)
{
    const TDateTime date = ParseDateYYYYMMDD(text);
    // The time follows the date without separators: "20240305143000" is 5 March 2024 at 14:30:00.
    return AtTimeOfDay(date, EncodeTimeOrRaise(StrToInt(text.mid(8, 2)), StrToInt(text.mid(10, 2)),
                                               StrToInt(text.mid(12, 2)), 0));
}

bool TryParseEidBirthDate(const QString &text, TDateTime &date, QString &message)
{
    // Cleared first, so that a refused text cannot leave the caller with an earlier date or
    // message.
    date = TDateTime();
    message.clear();
    // The card pads some abbreviations and not others: both sides are trimmed.
    const QString slice = text.size() > 8 ? text.mid(3, text.size() - 8).trimmed() : QString();
    // The slice drops three characters in front and five behind: "15 JUIN 1975" leaves "JUIN". A
    // text of eight characters or fewer leaves an empty slice, which matches no name, so month
    // stays 0.
    int month = 0;
    for (const EidMonth &m : kEidMonths)
        if (slice == QStringView(m.name).trimmed())
            month = m.month;
    if (month == 0) {
        message = QStringLiteral("Le mois de la date de naissance lue sur la carte d'identité n'est pas "
                                 "reconnu : ") +
                  text.trimmed();
        return false;
    }
    int day = 0, year = 0;
    // The last five characters take in the blank before the year, the same five that the month
    // slice leaves out.
    if (!TryStrToInt(text.left(2), day) || !TryStrToInt(text.right(5), year) ||
        !TryEncodeDate(year, month, day, date)) {
        date = TDateTime();
        message = QStringLiteral("La date de naissance lue sur la carte d'identité est incorrecte : ") +
                  text.trimmed();
        return false;
    }
    return true;
}

TDateTime ParseEidBirthDate(const QString &text)
{
    TDateTime date;
    QString message;
    // The result can be ignored because date is 0 after a failure; the reason in message is lost
    // to the caller.
    TryParseEidBirthDate(text, date, message);
    return date;
}

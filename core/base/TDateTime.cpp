/*
 * Converts between a count of days held in a double and Qt's dates, times and texts. SplitDays and
 * JoinDays are the two directions of one encoding and must change together: the conversions to Qt
 * and the range check rest on the first, FromDateTime on the second. A bad input becomes the date
 * 0 on the way in, and a value out of range becomes an invalid Qt object on the way out. The
 * one-argument FromDays raises an exception instead.
 */
#include "core/base/TDateTime.h"

#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"

#include <cmath>

namespace {
// Splits a value into whole days and milliseconds of the day, the fraction
// counting forward from midnight even before the epoch. False, and both 0,
// for a value that is not finite or whose day falls outside the calendar.
bool SplitDays(double value, qint64 &days, qint64 &ms)
{
    // The test below is a negated "inside the range" because NaN fails every comparison and so is
    // refused too.
    days = ms = 0;
    // Checked before any conversion to an integer, which would be undefined beyond 64 bits.
    if (!(value > double(kTDateTimeFirstDay - 1) && value < double(kTDateTimeLastDay + 1)))
        return false;
    // Truncated, not floored: -1.25 is day -1 at 06:00, not day -2 at 18:00.
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    days = static_cast<qint64>(whole);
    ms = std::llround(frac * kMillisecondsPerDay);
    // Rounding can fill the whole day: 1.9999999999 gives 86400000 ms, which becomes day 2 at
    // midnight.
    if (ms >= kMillisecondsPerDay) {
        ms -= kMillisecondsPerDay;
        days += value < 0 ? -1 : 1;
    }
    // Tested again because the carry can step over the edge: the last instant of day 2958465 may
    // round to 2958466.
    if (days < kTDateTimeFirstDay || days > kTDateTimeLastDay) {
        days = ms = 0;
        return false;
    }
    return true;
}

bool InTDateTimeCalendar(const QDate &date)
{
    // QDate itself accepts years before 1 and after 9999, so being valid is not enough.
    return date.isValid() && date.year() >= 1 && date.year() <= 9999;
}

double JoinDays(qint64 days, qint64 ms)
{
    double frac = static_cast<double>(ms) / kMillisecondsPerDay;
    // Before the epoch the time is subtracted, as SplitDays expects: day -2 at 06:00 is -2.25.
    return days >= 0 ? days + frac : days - frac;
}
} // namespace

bool TDateTime::InRange() const
{
    qint64 days, ms;
    return SplitDays(m_days, days, ms);
}

TDateTime TDateTime::FromDays(double days, bool *ok)
{
    const TDateTime value(days);
    const bool good = value.InRange();
    if (ok)
        *ok = good;
    return good ? value : TDateTime();
}

TDateTime TDateTime::FromDays(double days)
{
    bool ok = false;
    const TDateTime value = FromDays(days, &ok);
    if (!ok)
        throw EConvertError(
            QStringLiteral("La valeur %1 n'est pas une date : les dates vont du 1er janvier de l'an 1 au "
                           "31 décembre 9999.")
                .arg(FloatToStr(days)));
    return value;
}

TDateTime TDateTime::EncodeDate(int year, int month, int day)
{
    // An impossible date such as 30 February makes an invalid QDate, and so the date 0.
    return FromDate(QDate(year, month, day));
}

TDateTime TDateTime::EncodeTime(int hour, int minute, int second, int msec)
{
    // Plain arithmetic without a range check: 18:00 gives 0.75, and 25 hours gives a value above
    // 1.
    return TDateTime(((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / kMillisecondsPerDay);
}

TDateTime TDateTime::EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                    int msec)
{
    return FromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC));
}

TDateTime TDateTime::FromDate(const QDate &date)
{
    if (!InTDateTimeCalendar(date))
        return TDateTime();
    return TDateTime(static_cast<double>(kTDateTimeEpoch.daysTo(date)));
}

TDateTime TDateTime::FromTime(const QTime &time)
{
    if (!time.isValid())
        return TDateTime();
    return TDateTime(static_cast<double>(time.msecsSinceStartOfDay()) / kMillisecondsPerDay);
}

TDateTime TDateTime::FromDateTime(const QDateTime &dateTime)
{
    if (!dateTime.isValid() || !InTDateTimeCalendar(dateTime.date()))
        return TDateTime();
    qint64 days = kTDateTimeEpoch.daysTo(dateTime.date());
    return TDateTime(JoinDays(days, dateTime.time().msecsSinceStartOfDay()));
}

TDateTime TDateTime::FromIsoText(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    QDateTime dt;
    // The length chooses the form: 10 for a date alone, 19 or more with a time. Anything between,
    // such as "2024-01-05 10:30" with 16, is refused.
    if (t.size() == 10) {
        QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0), Qt::UTC);
    } else if (t.size() >= 19) {
        QString norm = t;
        norm[10] = QLatin1Char(' ');
        QDate d = QDate::fromString(norm.left(10), QStringLiteral("yyyy-MM-dd"));
        QString rest = norm.mid(11);
        // A "+" offset is dropped, not applied: "10:30:00+02:00" stays 10:30:00.
        int plus = rest.indexOf(QLatin1Char('+'));
        if (plus > 0)
            rest = rest.left(plus);
        if (rest.endsWith(QLatin1Char('Z')))
            rest.chop(1);
        // "hh:mm:ss" takes 8 characters, so a longer text must carry a fraction.
        QTime tm = QTime::fromString(rest, rest.size() > 8 ? QStringLiteral("hh:mm:ss.z") : QStringLiteral("hh:mm:ss"));
        if (d.isValid() && tm.isValid())
            dt = QDateTime(d, tm, Qt::UTC);
    }
    // `ok` is the one way to tell a refused text from "1899-12-30", which also gives 0.
    if (ok)
        *ok = dt.isValid();
    return FromDateTime(dt);
}

QDate TDateTime::ToDate() const
{
    qint64 days, ms;
    if (!SplitDays(m_days, days, ms))
        return QDate();
    return kTDateTimeEpoch.addDays(days);
}

QTime TDateTime::ToTime() const
{
    qint64 days, ms;
    if (!SplitDays(m_days, days, ms))
        return QTime();
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime TDateTime::ToDateTime() const
{
    qint64 days, ms;
    if (!SplitDays(m_days, days, ms))
        return QDateTime();
    return QDateTime(kTDateTimeEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

QString TDateTime::ToIsoText() const
{
    // Milliseconds are cut, not rounded. A value out of range gives an empty text, since the
    // QDateTime is invalid.
    return ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

TDateTime DateOnly(TDateTime value)
{
    // A value out of range passes through an invalid QDate and comes back as the date 0.
    return TDateTime::FromDate(value.ToDate());
}

TDateTime TimeOfHourMinute(TDateTime value)
{
    const QTime t = value.ToTime();
    if (!t.isValid())
        return TDateTime();
    // Seconds are dropped, not rounded: 08:59:59 gives 08:59.
    return TDateTime::EncodeTime(t.hour(), t.minute(), 0);
}

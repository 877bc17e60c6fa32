#include "core/base/TDateTime.h"

#include <cmath>

namespace {
// Splits a value into whole days and milliseconds of the day, the fraction
// counting forward from midnight even before the epoch.
void Split(double value, qint64 &days, qint64 &ms)
{
    double whole = std::trunc(value);
    double frac = std::fabs(value - whole);
    days = static_cast<qint64>(whole);
    ms = std::llround(frac * kMillisecondsPerDay);
    if (ms >= kMillisecondsPerDay) {
        ms -= kMillisecondsPerDay;
        days += value < 0 ? -1 : 1;
    }
}

double Join(qint64 days, qint64 ms)
{
    double frac = static_cast<double>(ms) / kMillisecondsPerDay;
    return days >= 0 ? days + frac : days - frac;
}
} // namespace

TDateTime TDateTime::EncodeDate(int year, int month, int day)
{
    return FromDate(QDate(year, month, day));
}

TDateTime TDateTime::EncodeTime(int hour, int minute, int second, int msec)
{
    return TDateTime(((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / kMillisecondsPerDay);
}

TDateTime TDateTime::EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                    int msec)
{
    return FromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC));
}

TDateTime TDateTime::FromDate(const QDate &date)
{
    if (!date.isValid())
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
    if (!dateTime.isValid())
        return TDateTime();
    qint64 days = kTDateTimeEpoch.daysTo(dateTime.date());
    return TDateTime(Join(days, dateTime.time().msecsSinceStartOfDay()));
}

TDateTime TDateTime::FromIsoText(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    QDateTime dt;
    if (t.size() == 10) {
        QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            dt = QDateTime(d, QTime(0, 0), Qt::UTC);
    } else if (t.size() >= 19) {
        QString norm = t;
        norm[10] = QLatin1Char(' ');
        QDate d = QDate::fromString(norm.left(10), QStringLiteral("yyyy-MM-dd"));
        QString rest = norm.mid(11);
        int plus = rest.indexOf(QLatin1Char('+'));
        if (plus > 0)
            rest = rest.left(plus);
        if (rest.endsWith(QLatin1Char('Z')))
            rest.chop(1);
        QTime tm = QTime::fromString(rest, rest.size() > 8 ? QStringLiteral("hh:mm:ss.z") : QStringLiteral("hh:mm:ss"));
        if (d.isValid() && tm.isValid())
            dt = QDateTime(d, tm, Qt::UTC);
    }
    if (ok)
        *ok = dt.isValid();
    return FromDateTime(dt);
}

QDate TDateTime::ToDate() const
{
    qint64 days, ms;
    Split(m_days, days, ms);
    return kTDateTimeEpoch.addDays(days);
}

QTime TDateTime::ToTime() const
{
    qint64 days, ms;
    Split(m_days, days, ms);
    return QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
}

QDateTime TDateTime::ToDateTime() const
{
    qint64 days, ms;
    Split(m_days, days, ms);
    return QDateTime(kTDateTimeEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)), Qt::UTC);
}

QString TDateTime::ToIsoText() const
{
    return ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
}

TDateTime DateOnly(TDateTime value)
{
    return TDateTime::FromDate(value.ToDate());
}

TDateTime TimeOfHourMinute(TDateTime value)
{
    QTime t = value.ToTime();
    return TDateTime::EncodeTime(t.hour(), t.minute(), 0);
}

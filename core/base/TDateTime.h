#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <compare>

// A date and time as the days since 30 December 1899, the time of day being
// the fraction; 0 stands for the missing date everywhere in the program.
// Conversions to Qt use UTC as a plain calendar so that no daylight-saving
// gap can move a stored value.
// The day the scale counts from, and the length of a day.
inline const QDate kTDateTimeEpoch{1899, 12, 30};
inline constexpr qint64 kMillisecondsPerDay = 86400000;
// The days of 1 January of year 1 and of 31 December 9999, the calendar that
// the program reads and writes. A value outside, or one that is not finite,
// converts to no date: an invalid QDate, QTime or QDateTime, an empty text.
inline constexpr qint64 kTDateTimeFirstDay = -693593;
inline constexpr qint64 kTDateTimeLastDay = 2958465;

class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double days) : m_days(days) {}

    constexpr double Value() const { return m_days; }
    constexpr bool IsZero() const { return m_days == 0.0; }
    // Finite, and a moment of the years 1 to 9999.
    bool InRange() const;

    // That many days, checked: raises EConvertError for a value that is not
    // finite or lies outside the years 1 to 9999.
    static TDateTime FromDays(double days);
    // The same without raising: ok false and the date 0 instead.
    static TDateTime FromDays(double days, bool *ok);

    static TDateTime EncodeDate(int year, int month, int day);
    static TDateTime EncodeTime(int hour, int minute, int second, int msec = 0);
    static TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                    int msec = 0);
    // The date 0 for an invalid date or one outside the years 1 to 9999.
    static TDateTime FromDate(const QDate &date);
    static TDateTime FromTime(const QTime &time);
    // The calendar date and wall-clock time of the value, whether it is local,
    // UTC or zoned; the date 0 as FromDate.
    static TDateTime FromDateTime(const QDateTime &dateTime);
    // Reads "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss[.zzz]" or the ISO form with "T";
    // the zero date for anything else.
    static TDateTime FromIsoText(const QString &text, bool *ok = nullptr);

    QDate ToDate() const;
    QTime ToTime() const;
    QDateTime ToDateTime() const;
    // "yyyy-MM-dd hh:mm:ss", the form in which dates are stored and bound.
    QString ToIsoText() const;

    int Year() const { return ToDate().year(); }
    int Month() const { return ToDate().month(); }
    int Day() const { return ToDate().day(); }

    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_days <=> b.m_days; }
    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_days == b.m_days; }
    friend constexpr TDateTime operator+(TDateTime a, double days) { return TDateTime(a.m_days + days); }
    friend constexpr TDateTime operator-(TDateTime a, double days) { return TDateTime(a.m_days - days); }
    friend constexpr double operator-(TDateTime a, TDateTime b) { return a.m_days - b.m_days; }

private:
    double m_days = 0.0;
};

// The value's date at midnight.
TDateTime DateOnly(TDateTime value);
// The value's time of day to the minute, date part 0.
TDateTime TimeOfHourMinute(TDateTime value);

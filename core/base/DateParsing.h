#pragma once

#include "core/base/TDateTime.h"

#include <QString>

// Date texts and calendar arithmetic. Routines that build a date from parts
// raise EConvertError for impossible parts; parsers with a default or 0 as
// their failure value never raise.

TDateTime MakeDate(int day, int month, int year);
void DecodeDateTime(TDateTime value, int &year, int &month, int &day, int &hour, int &minute, int &second,
                    int &millisecond);
bool TryEncodeDate(int year, int month, int day, TDateTime &date);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime &time);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime &value);
// That day (a date at midnight) at that time of day (date part 0); before the
// epoch the time is taken off the negative day, as the scale counts it.
TDateTime AtTimeOfDay(TDateTime date, TDateTime time);
// 0 for a month outside 1 to 12.
int DaysInMonth(int year, int month);
// A part given as -1 keeps its current value.
bool TryRecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute, int second,
                       int millisecond, TDateTime &result);
TDateTime RecodeDateTime(TDateTime value, int year, int month, int day, int hour, int minute, int second,
                         int millisecond);
TDateTime RecodeTime(TDateTime value, int hour, int minute, int second, int millisecond);
TDateTime EndOfTheDay(TDateTime value);
TDateTime EndOfMonth(TDateTime value);

// Milliseconds since 1 January of year 1 (that day being day 1). These three
// raise EConvertError for a value, or a result, outside the years 1 to 9999.
qint64 DateTimeToMilliseconds(TDateTime value);
qint64 SecondsBetween(TDateTime a, TDateTime b);
TDateTime SubtractSeconds(qint64 seconds, TDateTime value);
// An end of 0 stands for the start of its period; touching periods do not overlap.
bool PeriodsOverlap(TDateTime start1, TDateTime end1, TDateTime start2, TDateTime end2);

// The workstation's short date, "dd/mm/yyyy" leniently read.
TDateTime StrToDateDefault(const QString &text, TDateTime defaultValue);
TDateTime StrToTimeDefault(const QString &text, TDateTime defaultValue);
bool IsValidDate(const QString &text);
TDateTime ParseDateLenient(const QString &text);
TDateTime ParseDateDMYDash(const QString &text);
// Day-month-year cut at "-", fields trimmed; a year of one or two digits is
// of the century 20. 0 for a text that is no date.
TDateTime ParseDateDashed(const QString &text);
TDateTime ParseDateIso(const QString &text);
TDateTime ParseDateTimeIso(const QString &text);
TDateTime ParseDateIsoFixed(const QString &text);
TDateTime ParseDateYYYYMMDD(const QString &text);
TDateTime ParseTimestampCompact(const QString &text);
// The identity card's birth date ("15 JUIN 1975", French or Dutch month);
// false, with the French reason in message, for a text it cannot read.
bool TryParseEidBirthDate(const QString &text, TDateTime &date, QString &message);
// As TryParseEidBirthDate; 0 for a text it cannot read.
TDateTime ParseEidBirthDate(const QString &text);

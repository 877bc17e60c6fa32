#pragma once

#include "core/base/TDateTime.h"

#include <QString>

// Dates shown in French and reckoned in school years. A school year is named
// by the calendar year in which it begins. Day and month names are the French
// ones whatever the machine's locale.
// The formats give the empty text for a value outside the years 1 to 9999.

int SchoolYearOf(TDateTime date);
TDateTime SchoolYearStartDate(TDateTime date);
TDateTime SchoolYearEndDate(TDateTime date);
// Between the first and the last day of the school year, both included.
bool IsDateWithinSchoolYear(int year, TDateTime date);
// Anywhere from August to July: the days before the first day count too.
bool IsDateInSchoolYear(int year, TDateTime date);
// 1 for the examinations of the school year itself, 2 for the later resits.
int SessionOfDate(int year, TDateTime date);
TDateTime MoveDateIntoSchoolYear(int year, TDateTime date);
TDateTime NextSchoolYearSeptember15(TDateTime date);

int DayOf(TDateTime date);
int MonthOf(TDateTime date);
int YearOf(TDateTime date);
int DayOf2(TDateTime date);
int MonthOf2(TDateTime date);
int YearOf2(TDateTime date);
// Sunday = 1 ... Saturday = 7.
int WeekDayOf(TDateTime date);
// Monday = 1 ... Sunday = 7.
int IsoDayOfWeek(TDateTime date);
bool IsWeekend(TDateTime date);
int QuarterOf(TDateTime date);
bool QuarterBounds(int quarter, int year, TDateTime &first, TDateTime &last);
// The Monday of the week after the coming one, from today.
TDateTime MondayAfterNextWeek();
int YearTwoDigits(TDateTime date);
int YearsBetween(TDateTime from, TDateTime to);
bool IsAdult(TDateTime birth, TDateTime reference);
bool HasReachedAge(int age, TDateTime birth, TDateTime reference);

QString FormatDateShort(TDateTime date);
QString FormatDateShort2(TDateTime date);
QString FormatDateAbbrev(TDateTime date);
QString FormatDateShortYY(TDateTime date);
QString FormatDateLong(TDateTime date);
QString FormatDateLong2(TDateTime date);
QString FormatDateTimeLong(TDateTime date);
QString FormatDateLongHourMin(TDateTime date);
QString FormatDateFull(TDateTime date);
QString FormatDayMonth(TDateTime date);
QString FormatDayMonthLong(TDateTime date);
QString FormatMonthYear(TDateTime date);
QString FormatTimeLong(TDateTime date);
QString FormatTimeShort(TDateTime date);
QString FormatTimeOrEmpty(TDateTime date);
QString FormatTimestampCompact(TDateTime date);
QString FormatTimestampFileName(TDateTime date);
QString FormatDateTimeIso(TDateTime date);
QString FormatDateYYYYMMDD(TDateTime date);
QString FormatDateInWords(TDateTime date);
QString FormatPeriodPhrase(TDateTime from, TDateTime to);
QString FormatPeriodShort(TDateTime from, TDateTime to);
QString FormatPeriodFull(TDateTime from, TDateTime to);

QString OrdinalWordFeminine(int n);
QString OrdinalWordFeminineAscii(int n);
QString OrdinalYearLabel(int n);
QString YearOfStudyLabel(int n);

// For texts written by a computer set to English.
QString TranslateDateNamesToFrench(const QString &text);
QString TranslateDateNamesToFrenchShort(const QString &text);

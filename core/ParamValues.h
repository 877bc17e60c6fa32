#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QString>

// The text forms of the values kept in PARAM. Writers use one fixed form that
// every workstation reads whatever its locale; readers also accept the older
// forms that workstations wrote in their French (Belgium) locale.

// "yyyy-MM-dd hh:mm:ss"; the empty text for the date 0.
QString FormatParamDateTime(TDateTime value);
// The fixed form, or the older day/month/year with "/" or "-" (two- or
// four-digit year), each with an optional time "h:mm:ss" or "hh:mm[:ss]". A
// date without a time is that day at midnight; hasTime tells whether one was
// given. ok is false, and the result 0, for anything else.
TDateTime ParseParamDateTime(const QString &text, bool *ok, bool *hasTime = nullptr);

// "hh:mm:ss", date part 0.
QString FormatParamTime(TDateTime value);
// "h:mm:ss" or "hh:mm[:ss]"; the time of day with date part 0.
TDateTime ParseParamTime(const QString &text, bool *ok);

// The compact "yyyymmddhhnnss", exactly fourteen digits.
TDateTime ParseParamCompactTimestamp(const QString &text, bool *ok);

// A decimal number with a decimal comma or point.
double ParseParamFloat(const QString &text, bool *ok);
// The same, rounded to four decimals (ties away from zero); ok is false
// beyond ±99 999 999 999 999,9999.
Currency ParseParamCurrency(const QString &text, bool *ok);

#pragma once

#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

#include <QString>

// Numbers are read and written as on a French (Belgium) workstation whatever
// the machine's locale: decimal comma, ties rounded away from zero.

// The decimal separator and the thousands separator of every number shown.
inline constexpr char16_t kDecimalSeparator = u',';
inline constexpr char16_t kThousandSeparator = u'\u00A0';

// A number with up to fifteen significant digits and the decimal comma, the
// exponent form only beyond them: "12,5", "1000000", "0,3" for 0.1 + 0.2.
QString FloatToStr(double x);

// A 32-bit decimal integer with an optional sign; leading spaces are allowed.
bool TryStrToInt(const QString &text, int &value);
// Raises EConvertError when the text is not an integer.
int StrToInt(const QString &text);
// A decimal number with the decimal comma and an optional exponent; false for
// one beyond the doubles ("1e400") or too small for them ("1e-400").
bool TryStrToFloat(const QString &text, double &value);

QString NumberInWords(int n);
QString AmountInWords(Currency amount);
QString FormatAmount(Currency amount);
QString FormatAmount2Dec(Currency amount);
// The system's money format: two decimals, thousands grouped, a space and
// the euro sign ("1 234,50 €", "-3,00 €").
QString FormatMonnaie(Currency amount);

// Halves go away from zero. Raises EConvertError for a value that is not
// finite or beyond 64 bits.
qint64 RoundHalfUp(double x);
// Rounds to 10^digits (0 meaning hundredths); a value that is not finite is
// given back.
double RoundToDigits(int digits, double x);
double TruncToFloat(double x);
// The default for a text that is no float, or one beyond the float's range.
float StrToSingleDefault(const QString &text, float defaultValue);
bool IsFloat(const QString &text);
bool IsFloatAnySeparator(const QString &text);
bool IsInteger(const QString &text);
bool IsDigits(const QString &text);
QString KeepDigits(const QString &text);
// Raises EConvertError when the digits overflow 32 bits.
int DigitsToInt(const QString &text);
QString StripLeadingZeros(const QString &text);
bool ParseScoreFraction(const QString &text, int &points, int &maximum);

int CompareAmountOrder(bool ascending, Currency a, Currency b);
int CompareFloatOrder(bool ascending, double a, double b);
int CompareTextOrder(bool ascending, const QString &a, const QString &b);

QString FormatPhoneE164(const QString &number, bool addPlus);
QString FormatPhoneCountryCode(const QString &number, bool addPlus);
QString FormatPhoneInternational(const QString &number);

QString RandomLetters(int count);
QString GenerateStrongPassword();
int Lcg15(int seed);
TDateTime StaggerTimeBySeed(const QString &text, TDateTime value);

#pragma once

#include <QString>

// Grades are texts; these are the only ways a figure of a report card is read
// from one or written to one, so that every total rounds the same way on every
// workstation whatever the C library or the locale.
namespace EvalNumbers {

// A grade that is a number: blanks around, an optional sign, digits and at
// most one decimal comma (or point when acceptPoint), at least one digit.
// Exponents, "inf", "nan" and hexadecimal are not numbers here, although the
// general float readers take them.
bool ReadNumber(const QString &text, double *value = nullptr, bool acceptPoint = false);
bool IsNumber(const QString &text);

// The general format: `precision` significant digits, decimal comma, no
// trailing zeros, ties away from zero; the exponent form ("1,23E3", "1E-5")
// once the value reaches 10^precision or falls below 0,0001. `width` pads
// with blanks on the left, as a "%3.3g" pattern does.
QString FormatGeneral(double value, int precision = 3, int width = 0);

// The value as FormatGeneral prints it, read back: grades count with the
// digits they are shown with.
double RoundGeneral(double value, int precision = 3);

// A grade as the totals count it: a number read strictly, with the digits
// it is shown with.
bool ReadCounted(const QString &text, double *value);

} // namespace EvalNumbers

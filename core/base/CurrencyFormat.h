#pragma once

#include "core/base/Currency.h"

#include <QString>

// The fee accounts' ways of rounding and writing money, the same whatever
// the machine's locale (decimal comma).

// To the cent, a half cent going to the even cent: 0.125 gives 0.12,
// 0.135 gives 0.14, -0.125 gives -0.12.
Currency RoundToCentHalfEven(Currency amount);

// The shortest decimal form, no grouping, no sign of the currency: "12,5",
// "40", "-0,0001".
QString FormatMontantCourt(Currency amount);

// The "0.00 €" form: two decimals (halves away from zero), decimal comma, no
// grouping, a blank and the euro sign: "1234,50 €", "-3,00 €".
QString FormatMontant00(Currency amount);

/*
 * Rounds and prints amounts by integer arithmetic on the raw count, with no double involved. The
 * public routines work on the magnitude and restore the sign last, so negative amounts mirror
 * positive ones.
 */
#include "core/base/CurrencyFormat.h"

#include "core/base/NumberRoutines.h"

#include <cstdint>

namespace {
// |raw| as unsigned, so that the most negative count has a magnitude too.
std::uint64_t MagnitudeOf(std::int64_t raw)
{
    return raw < 0 ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
}
} // namespace

Currency RoundToCentHalfEven(Currency amount)
{
    const std::int64_t raw = amount.Raw();
    const std::uint64_t a = MagnitudeOf(raw);
    std::uint64_t cents = a / 100;
    const std::uint64_t reste = a % 100;
    // 0.135 is 13 cents and a rest of 50: 13 is odd, so it becomes 14. 0.125 stays at 12.
    if (reste > 50 || (reste == 50 && cents % 2 == 1))
        ++cents;
    const std::int64_t r = static_cast<std::int64_t>(cents * 100);
    return Currency::FromRaw(raw < 0 ? -r : r);
}

QString FormatMontantCourt(Currency amount)
{
    const std::int64_t raw = amount.Raw();
    const std::uint64_t a = MagnitudeOf(raw);
    QString texte = QString::number(a / 10000);
    if (const std::uint64_t decimales = a % 10000) {
        QString d = QString::number(decimales).rightJustified(4, u'0');
        // Ends before the text is empty, since the decimals are not all zero here: 5000 leaves
        // "5", 1 leaves "0001".
        while (d.endsWith(u'0'))
            d.chop(1);
        texte += QChar(kDecimalSeparator) + d;
    }
    return raw < 0 ? QString(u'-' + texte) : texte;
}

QString FormatMontant00(Currency amount)
{
    const std::int64_t raw = amount.Raw();
    const std::uint64_t a = MagnitudeOf(raw);
    std::uint64_t cents = a / 100;
    // Unlike RoundToCentHalfEven, a half goes up whatever the cent: 12.345 prints as "12,35 €",
    // where the other gives 12.34.
    if (a % 100 >= 50)
        ++cents;
    QString texte = QString::number(cents / 100) + QChar(kDecimalSeparator) +
                    QString::number(cents % 100).rightJustified(2, u'0');
    // The sign depends on the rounded cents: -0.0049 prints as "0,00 €", without a minus.
    if (raw < 0 && cents > 0)
        texte.prepend(u'-');
    return texte + QStringLiteral(" €");
}

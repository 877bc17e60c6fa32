/*
 * Turns doubles, texts and database values into fixed-point amounts, and writes amounts back as
 * SQL text. Both FromVariant overloads share one classifier: the first turns its verdict into a
 * flag, the other into an exception with a fitting message. Whole numbers and plain decimal texts
 * are converted by integer arithmetic; the remaining values go through a double and are rounded to
 * four places.
 */
#include "core/base/Currency.h"

#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"

#include <cmath>

namespace {
QString AmountRangeMessage(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("Montant impossible : la valeur « %1 » n'est pas un nombre.")
            .arg(FloatToStr(value));
    return QStringLiteral("Le montant %1 dépasse les limites permises (de -99 999 999 999 999,9999 à "
                          "99 999 999 999 999,9999).")
        .arg(FloatToStr(value));
}

// Two kinds of failure, because the raising FromVariant words them differently; the overload with
// a flag folds both into false.
enum class AmountRead { Good, NotANumber, OutOfRange };

// An invalid, null or blank value is Good with amount 0. On OutOfRange, shown holds the number
// that the error message quotes.
AmountRead ReadAmountVariant(const QVariant &value, Currency &out, double &shown)
{
    out = Currency();
    shown = 0;
    if (!value.isValid() || value.isNull())
        return AmountRead::Good;
    // Integer division gives 99 999 999 999 999, the bound FromInt applies. Testing it here first
    // keeps FromInt from raising under the overload that must not.
    constexpr std::int64_t maxUnits = Currency::kMaxRaw / 10000;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qlonglong n = value.toLongLong();
        shown = double(n);
        if (n > maxUnits || n < -maxUnits)
            return AmountRead::OutOfRange;
        out = Currency::FromInt(n);
        return AmountRead::Good;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        shown = double(n);
        // Compared as unsigned, so that a count above the signed range is refused before the cast
        // could make it negative.
        if (n > qulonglong(maxUnits))
            return AmountRead::OutOfRange;
        out = Currency::FromInt(qlonglong(n));
        return AmountRead::Good;
    }
    case QMetaType::QString: {
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return AmountRead::Good;
        bool ok = false;
        out = Currency::FromString(text, &ok);
        if (ok)
            return AmountRead::Good;
        // Qt reads "nan" and "inf", and reports an overflow as a failure with an infinite result.
        shown = text.toDouble(&ok);
        if (!ok && !std::isinf(shown))
            return AmountRead::NotANumber;
        break;
    }
    default:
        shown = value.toDouble();
        break;
    }
    bool ok = false;
    out = Currency::FromDouble(shown, &ok);
    return ok ? AmountRead::Good : AmountRead::OutOfRange;
}
} // namespace

void Currency::RaiseOverflow()
{
    throw EConvertError(QStringLiteral("Le calcul dépasse la capacité des montants."));
}

Currency Currency::FromDouble(double value, bool *ok)
{
    if (ok)
        *ok = false;
    if (!std::isfinite(value))
        return Currency();
    double scaled = value * 10000.0;
    // Ties away from zero, after absorbing the binary noise of values such as 0.285.
    double r = std::round(scaled);
    // If the product comes out as 28.4999999999 where 28.5 was meant, round gives 28; the distance
    // is within 1e-7 of a half, so ceil makes it 29. Negative values go to floor, away from zero
    // as well.
    if (std::fabs(scaled - r) > 0.5 - 1e-7 && std::fabs(scaled - r) < 0.5 + 1e-7)
        r = scaled < 0 ? std::floor(scaled) : std::ceil(scaled);
    // kMaxRaw + 1, a power of ten that the double holds exactly: every
    // integral double below it converts.
    constexpr double limit = 1e18;
    static_assert(kMaxRaw + 1 == 1'000'000'000'000'000'000);
    // Written as a negation so that a NaN would fail too. A huge finite value can become infinite
    // when scaled, and is refused here.
    if (!(std::fabs(r) < limit))
        return Currency();
    if (ok)
        *ok = true;
    return FromRaw(static_cast<std::int64_t>(r));
}

Currency Currency::FromDouble(double value)
{
    bool ok = false;
    const Currency c = FromDouble(value, &ok);
    if (!ok)
        throw EConvertError(AmountRangeMessage(value));
    return c;
}

Currency Currency::FromString(const QString &text, bool *ok)
{
    QString t = text.trimmed();
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    // The point is sought first, so in "1.234,5" the comma falls among the decimals and the digit
    // test refuses the text.
    int sep = t.indexOf(QLatin1Char('.'));
    if (sep < 0)
        sep = t.indexOf(QLatin1Char(','));
    QString whole = sep < 0 ? t : t.left(sep);
    QString frac = sep < 0 ? QString() : t.mid(sep + 1);
    auto digits = [](const QString &s) {
        // isDigit also accepts the digits of other scripts; the bound of 127 keeps to 0 to 9.
        for (QChar c : s)
            if (!c.isDigit() || c.unicode() > 127)
                return false;
        return true;
    };
    // ".5" and "5." pass; a lone sign or a lone separator does not.
    bool good = !t.isEmpty() && (!whole.isEmpty() || !frac.isEmpty()) && digits(whole) && digits(frac);
    // A NUMERIC column may come back with trailing zeros beyond four places.
    while (good && frac.size() > 4 && frac.endsWith(QLatin1Char('0')))
        frac.chop(1);
    // Fourteen whole digits and four decimals come to at most kMaxRaw, so the arithmetic below
    // cannot overflow.
    good = good && frac.size() <= 4 && whole.size() <= 14;
    if (ok)
        *ok = good;
    if (!good)
        return Currency();
    std::int64_t raw = whole.isEmpty() ? 0 : whole.toLongLong() * 10000;
    // Padding on the right gives the decimals their weight: "12.5" is 120000 plus 5000, a count of
    // 125000.
    if (!frac.isEmpty())
        raw += frac.leftJustified(4, QLatin1Char('0')).toLongLong();
    return FromRaw(neg ? -raw : raw);
}

Currency Currency::FromVariant(const QVariant &value, bool *ok)
{
    Currency c;
    double shown = 0;
    const bool good = ReadAmountVariant(value, c, shown) == AmountRead::Good;
    if (ok)
        *ok = good;
    return good ? c : Currency();
}

Currency Currency::FromVariant(const QVariant &value)
{
    Currency c;
    double shown = 0;
    switch (ReadAmountVariant(value, c, shown)) {
    case AmountRead::Good:
        return c;
    case AmountRead::NotANumber:
        throw EConvertError(QStringLiteral("« %1 » n'est pas un montant.").arg(value.toString()));
    case AmountRead::OutOfRange:
        break;
    }
    throw EConvertError(AmountRangeMessage(shown));
}

QString Currency::ToSqlText() const
{
    // Unsigned, so that the most negative count has a magnitude too.
    const std::uint64_t a =
        m_raw < 0 ? 0 - static_cast<std::uint64_t>(m_raw) : static_cast<std::uint64_t>(m_raw);
    // Padding on the left keeps the zeros after the point: a count of 5 gives "0.0005", not "0.5".
    QString s = QString::number(a / 10000) + QLatin1Char('.') +
                QString::number(a % 10000).rightJustified(4, QLatin1Char('0'));
    return m_raw < 0 ? QLatin1Char('-') + s : s;
}

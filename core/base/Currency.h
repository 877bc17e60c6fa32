#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

// A money value with four decimal places, kept as a count of ten-thousandths.
// Texts and doubles give at most fourteen whole digits (±99 999 999 999 999,9999),
// what the money columns hold with room to spare. Arithmetic beyond 64 bits
// raises EConvertError rather than wrap.
class Currency
{
public:
    // The largest count of ten-thousandths that a text, a double or a whole
    // number may give.
    static constexpr std::int64_t kMaxRaw = 999'999'999'999'999'999;

    constexpr Currency() = default;

    static constexpr Currency FromRaw(std::int64_t tenThousandths)
    {
        Currency c;
        c.m_raw = tenThousandths;
        return c;
    }
    // Raises EConvertError beyond the range.
    static constexpr Currency FromInt(std::int64_t units)
    {
        if (units > kMaxRaw / 10000 || units < -kMaxRaw / 10000)
            RaiseOverflow();
        return FromRaw(units * 10000);
    }
    // Rounds to the nearest ten-thousandth, ties away from zero. Raises
    // EConvertError for a value that is not finite or is beyond the range.
    static Currency FromDouble(double value);
    // The same without raising: ok false and the value 0 instead.
    static Currency FromDouble(double value, bool *ok);
    // Reads "12", "-12.5", "12,3456" (point or comma); ok is false and the
    // value 0 for anything else, or for more than four decimals.
    static Currency FromString(const QString &text, bool *ok = nullptr);
    // From a database value: a number, or the text of a NUMERIC column (blank
    // text is 0). Raises EConvertError for text that is no number, for a
    // value that is not finite and for one beyond the range.
    static Currency FromVariant(const QVariant &value);
    // The same without raising: ok false and the value 0 instead.
    static Currency FromVariant(const QVariant &value, bool *ok);

    constexpr std::int64_t Raw() const { return m_raw; }
    double ToDouble() const { return static_cast<double>(m_raw) / 10000.0; }
    // "-12.3400": the form in which money enters SQL and is bound.
    QString ToSqlText() const;
    constexpr bool IsZero() const { return m_raw == 0; }

    friend constexpr auto operator<=>(Currency a, Currency b) = default;
    friend constexpr Currency operator+(Currency a, Currency b)
    {
        std::int64_t r = 0;
        if (__builtin_add_overflow(a.m_raw, b.m_raw, &r))
            RaiseOverflow();
        return FromRaw(r);
    }
    friend constexpr Currency operator-(Currency a, Currency b)
    {
        std::int64_t r = 0;
        if (__builtin_sub_overflow(a.m_raw, b.m_raw, &r))
            RaiseOverflow();
        return FromRaw(r);
    }
    friend constexpr Currency operator-(Currency a) { return Currency() - a; }
    friend constexpr Currency operator*(Currency a, std::int64_t n)
    {
        std::int64_t r = 0;
        if (__builtin_mul_overflow(a.m_raw, n, &r))
            RaiseOverflow();
        return FromRaw(r);
    }
    Currency &operator+=(Currency o) { return *this = *this + o; }
    Currency &operator-=(Currency o) { return *this = *this - o; }

private:
    // Raises EConvertError: an amount beyond what the program can hold.
    [[noreturn]] static void RaiseOverflow();

    std::int64_t m_raw = 0;
};

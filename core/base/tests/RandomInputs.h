/*
 * Produces pseudo-random numbers and texts for parser tests. Numbers come from raw draws, mixed
 * with tables of edge values; texts are mostly built by Join, which strings together fixed pieces
 * and runs of digits, so that many results are almost well formed. The methods share one engine,
 * and each draw moves it on: an input depends on the seed and on the calls made before it. Adding,
 * removing or reordering a draw therefore changes what follows for the same seed. Below takes a
 * remainder, so its argument must be at least 1.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

// Seeded inputs for the parsers' random tests. The same seed gives the same
// inputs on every machine: std::mt19937_64 is fully specified, whereas the
// standard library's distributions are not, so none of them is used. Each
// draw is a statement of its own: the order in which operands and arguments
// are evaluated is the compiler's.
class RandomInputs
{
public:
    explicit RandomInputs(std::uint64_t seed) : m_rng(seed) {}

    // 0 to n - 1.
    int Below(int n) { return int(m_rng() % std::uint64_t(n)); }
    // Keeps the 64 bits of the draw, the top one becoming the sign, so half the values are
    // negative.
    std::int64_t AnyInt64() { return std::int64_t(m_rng()); }

    // Any int, its edges more often than by chance.
    int AnyInt()
    {
        // INT_MIN has no positive counterpart: code that negates a value or takes its absolute
        // value overflows on it.
        static const int edges[] = {0, 1, -1, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1, 9, 10, -10};
        if (Below(8) == 0)
            return edges[Below(std::size(edges))];
        // Two draws in one expression, yet in a fixed order: since C++17 the left operand of a
        // shift is evaluated before the right one. At most 31 bits are shifted out of 64, so the
        // low 32 kept here are still random, sign included.
        return int(std::int32_t(std::uint32_t(m_rng() >> Below(32))));
    }

    // Any double: bit patterns (NaN, infinities, subnormals...), the edges of
    // the program's ranges, and short decimals as people type them.
    double AnyDouble()
    {
        // 0x1p63 is one more than the largest 64-bit integer, whereas -0x1p63 is exactly the
        // smallest one, so the two sit on either side of what a conversion can take. -0.0 compares
        // equal to 0.0 but keeps its sign, which formatting may show.
        static const double edges[] = {
            std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(),
            -std::numeric_limits<double>::infinity(),
            DBL_MAX,
            -DBL_MAX,
            DBL_TRUE_MIN,
            DBL_MIN,
            0.0,
            -0.0,
            0.5,
            -0.5,
            1e19,
            -1e19,
            1e14,
            -1e14,
            99999999999999.0,
            0x1p63,
            -0x1p63,
            922337203685477.5807,
            2958465.9999999,
            -693593.5,
            -693594.0,
            2958466.0,
        };
        switch (Below(4)) {
        case 0:
            return edges[Below(std::size(edges))];
        case 1: {
            // Copies the bits instead of converting the number, so any double can come up. About
            // one draw in 2048 has its eleven exponent bits all set, which makes it an infinity or
            // a NaN.
            const std::uint64_t bits = m_rng();
            double x;
            std::memcpy(&x, &bits, sizeof x);
            return x;
        }
        case 2: {
            // The random shift varies the magnitude: by 0 the number keeps its full length, by 63
            // only 0 or -1 is left. A whole of 12345 with 2 places gives 123.45.
            const std::int64_t whole = AnyInt64() >> Below(64);
            const int places = Below(8);
            return double(whole) / std::pow(10.0, places);
        }
        default: {
            // Sign -1, digits 1250, places 2 and scale 3 give -12.5 * 1000 = -12500. The scale
            // runs from -10 to 29, and digits 0 with a negative sign give -0.0.
            const int sign = Below(2) ? 1 : -1;
            const int digits = Below(100000);
            const int places = Below(6);
            const int scale = Below(40) - 10;
            return sign * double(digits) / std::pow(10.0, places) * std::pow(10.0, scale);
        }
        }
    }

    // Ten-thousandths anywhere in the amounts' range, of every length.
    std::int64_t AmountRaw()
    {
        // Adds 0 to 18 decimal digits one by one: 1, 2, 5, 0, 0 make 12500, that is 1.25. Eighteen
        // nines still fit in 64 bits, so neither the loop nor the negation can overflow; a
        // nineteenth digit could.
        std::int64_t raw = 0;
        for (int n = Below(19); n > 0; --n)
            raw = raw * 10 + Below(10);
        return Below(2) ? -raw : raw;
    }

    // Exactly count digits, leading zeros included; an empty text for 0.
    QString Digits(int count)
    {
        QString out;
        for (int i = 0; i < count; ++i)
            out += QChar(u'0' + Below(10));
        return out;
    }

    // Up to eight pieces in any order, so "-", "42", ",", "5" may give "-42,5" but also "5e-," or
    // nothing.
    QString NumberText()
    {
        // Some pieces sit just past a limit: 2147483648 is INT_MAX + 1, 9223372036854775808 is one
        // above the largest 64-bit integer, and e400 and e-400 are beyond a double's exponents.
        // U+0663 and U+FF11 are digits for Unicode but not ASCII ones, and U+00A0 is a no-break
        // space.
        static const QStringList pieces = {
            QStringLiteral("0"),
            QStringLiteral("1"),
            QStringLiteral("5"),
            QStringLiteral("9"),
            QStringLiteral("42"),
            QStringLiteral("007"),
            QStringLiteral(","),
            QStringLiteral("."),
            QStringLiteral("-"),
            QStringLiteral("+"),
            QStringLiteral("e"),
            QStringLiteral("E"),
            QStringLiteral(" "),
            QStringLiteral("\t"),
            QString(QChar(0x00A0)),
            QString(QChar(0x0663)),
            QString(QChar(0xFF11)),
            QStringLiteral("nan"),
            QStringLiteral("inf"),
            QStringLiteral("x"),
            QStringLiteral("e400"),
            QStringLiteral("e-400"),
            QStringLiteral("2147483648"),
            QStringLiteral("99999999999999"),
            QStringLiteral("9223372036854775808"),
            QStringLiteral("€"),
        };
        return Join(pieces, 8, true);
    }

    // Three draws in four give a text shaped like a date or a plain run of digits; the fourth
    // gives loose pieces.
    QString DateText()
    {
        static const QStringList pieces = {
            QStringLiteral("/"),    QStringLiteral("-"),     QStringLiteral(":"),    QStringLiteral(" "),
            QStringLiteral("T"),    QStringLiteral("Z"),     QStringLiteral("+"),    QStringLiteral(","),
            QStringLiteral("."),    QStringLiteral("2024"),  QStringLiteral("1899"), QStringLiteral("0001"),
            QStringLiteral("9999"), QStringLiteral("10000"), QStringLiteral("12"),   QStringLiteral("31"),
            QStringLiteral("29"),   QStringLiteral("02"),    QStringLiteral("00"),   QStringLiteral("0000"),
            QStringLiteral("JAN "), QStringLiteral("JUIN"),  QStringLiteral("MAAR"), QStringLiteral("AOUT"),
            QStringLiteral("é"),    QString(QChar(0x00A0)),
        };
        // Often a whole date or time of the right shape, with random numbers.
        switch (Below(4)) {
        // Two random digits for month and day often fall outside the calendar, as in "2024-73-05
        // 18:99". The parts are drawn last to first and named, so that the concatenation below
        // draws nothing.
        case 0: {
            const QString time = Below(2) ? QString() : u' ' + TimeOfDayText();
            const QString day = Digits(2);
            const QString month = Digits(2);
            const QString year = Digits(4);
            return year + u'-' + month + u'-' + day + time;
        }
        case 1: {
            // The year is left out one time in three, and may have 0 to 4 digits: "5/12/" with
            // nothing after the slash is a possible result.
            const QString year = Below(3) ? u'/' + Digits(Below(5)) : QString();
            const QString month = Digits(1 + Below(2));
            const QString day = Digits(1 + Below(2));
            return day + u'/' + month + year;
        }
        case 2:
            // 0 to 15 digits without separators, so possibly an empty text.
            return Digits(Below(16));
        default:
            return Join(pieces, 10, true);
        }
    }

    QString PhoneText()
    {
        static const QStringList pieces = {
            QStringLiteral("+"),  QStringLiteral("0"),  QStringLiteral("00"), QStringLiteral("32"),
            QStringLiteral("33"), QStringLiteral("34"), QStringLiteral("35"), QStringLiteral("04"),
            QStringLiteral(" "),  QStringLiteral("/"),  QStringLiteral("."),  QStringLiteral("-"),
            QStringLiteral("("),  QStringLiteral(")"),
        };
        return Join(pieces, 8, true);
    }

    QString ScoreText()
    {
        // 2147483647 is the largest int and 2147483648 the first number beyond it; a digit run
        // from Join next to either makes a longer number still.
        static const QStringList pieces = {
            QStringLiteral("/"),          QStringLiteral(" "),  QStringLiteral("-"),
            QStringLiteral("+"),          QStringLiteral("20"), QStringLiteral("2147483647"),
            QStringLiteral("2147483648"), QStringLiteral("0"),  QStringLiteral("a"),
            QStringLiteral(","),
        };
        return Join(pieces, 6, true);
    }

    // Any characters: controls, surrogate halves, quotes, braces, at signs...
    QString AnyText()
    {
        static const QStringList pieces = {
            QStringLiteral("\""), QStringLiteral("{"), QStringLiteral("}"),    QStringLiteral("@"),
            QStringLiteral("."),  QStringLiteral("-"), QStringLiteral("\r\n"), QStringLiteral("  "),
            QStringLiteral("œ"),  QStringLiteral("é"), QStringLiteral("St"),   QStringLiteral("a"),
        };
        QString out = Join(pieces, 12, true);
        // Inserts up to three random UTF-16 units anywhere, both ends included, hence the + 1.
        // They may split a "\r\n" pair or be half a surrogate pair, so the text need not survive a
        // trip through UTF-8.
        for (int n = Below(4); n > 0; --n) {
            const QChar c{char16_t(m_rng())};
            out.insert(Below(int(out.size()) + 1), c);
        }
        return out;
    }

private:
    QString TimeOfDayText()
    {
        // Hours, minutes and seconds are any two digits, so "73:05:99" can come out.
        const QString seconds = Below(2) ? u':' + Digits(2) : QString();
        const QString minutes = Digits(2);
        const QString hours = Digits(2);
        return hours + u':' + minutes + seconds;
    }

    // Up to maxCount pieces, digits among them when asked.
    QString Join(const QStringList &pieces, int maxCount, bool digits)
    {
        QString out;
        // The count starts at 0, so an empty text is possible. With digits on, about half the
        // pieces are runs of one to three digits; with it off, the short circuit skips that draw
        // as well. The list must not be empty, or Below would divide by zero.
        for (int n = Below(maxCount + 1); n > 0; --n)
            out += digits && Below(2) ? Digits(1 + Below(3)) : pieces[Below(int(pieces.size()))];
        return out;
    }

    std::mt19937_64 m_rng;
};

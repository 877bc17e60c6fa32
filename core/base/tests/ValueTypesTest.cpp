/*
 * Pins the rules of the date and amount types and of the clock that can be fixed. Dates are day
 * counts from 30 December 1899 held in a double, and amounts are 64-bit counts of ten-thousandths.
 * Conversions that take an ok flag report a refusal through it; FromDays, FromDouble and
 * FromVariant throw EConvertError when called without one. The limits are kept in tables whose
 * rows run through several conversions, so that these must agree with each other. Error texts are
 * compared whole.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/Clock.h"
#include "core/base/Currency.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/TDateTime.h"

#include <cmath>
#include <limits>

namespace {
// The expected raw count of a refused value.
constexpr std::int64_t kRefused = std::numeric_limits<std::int64_t>::min();
} // namespace

// Day 0 is 30 December 1899, which makes 1 January 1900 day 2. The fraction is the part of the day
// gone by, so .5 is noon.
TEST(TDateTime, EpochAndKnownDays)
{
    EXPECT_EQ(TDateTime::EncodeDate(1899, 12, 30).Value(), 0.0);
    EXPECT_EQ(TDateTime::EncodeDate(1900, 1, 1).Value(), 2.0);
    EXPECT_EQ(TDateTime::EncodeDate(2024, 3, 7).Value(), 45358.0);
    EXPECT_EQ(TDateTime(45358.5).ToDateTime(), QDateTime(QDate(2024, 3, 7), QTime(12, 0), Qt::UTC));
}

TEST(TDateTime, NegativeValuesCountTheTimeForward)
{
    // -1.25 is 29 December 1899 at 06:00, as the original's date type says.
    TDateTime v(-1.25);
    // The whole part, -1, picks the day, and the fraction .25 then adds six hours instead of
    // taking them away.
    EXPECT_EQ(v.ToDate(), QDate(1899, 12, 29));
    EXPECT_EQ(v.ToTime(), QTime(6, 0));
    // Going back, the fraction must be subtracted from the negative day: -1 and 06:00 give -1.25,
    // not -0.75.
    EXPECT_EQ(TDateTime::FromDateTime(v.ToDateTime()).Value(), -1.25);
    // The value is cut toward zero; rounding down would give -2, the day before.
    EXPECT_EQ(DateOnly(v).Value(), -1.0);
}

TEST(TDateTime, IsoTextRoundTripAndRejects)
{
    TDateTime v = TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 3);
    EXPECT_EQ(v.ToIsoText(), QStringLiteral("2024-03-07 09:05:03"));
    bool ok = false;
    // Both the T separator and the milliseconds are optional, and a date alone means midnight.
    // Day-first text is refused with a zero date and ok false.
    EXPECT_EQ(TDateTime::FromIsoText(QStringLiteral("2024-03-07T09:05:03.000"), &ok), v);
    EXPECT_TRUE(ok);
    EXPECT_EQ(TDateTime::FromIsoText(QStringLiteral("2024-03-07"), &ok), TDateTime::EncodeDate(2024, 3, 7));
    EXPECT_TRUE(TDateTime::FromIsoText(QStringLiteral("07/03/2024"), &ok).IsZero());
    EXPECT_FALSE(ok);
}

TEST(TDateTime, DateOnlyAndTimeOfHourMinute)
{
    TDateTime v = TDateTime::EncodeDateTime(2024, 3, 7, 14, 37, 59, 900);
    EXPECT_EQ(DateOnly(v), TDateTime::EncodeDate(2024, 3, 7));
    // Seconds are dropped, not rounded: 14:37:59.900 stays 14:37. The result has no day part,
    // hence a value below 1.
    EXPECT_EQ(TimeOfHourMinute(v).ToTime(), QTime(14, 37));
    EXPECT_LT(TimeOfHourMinute(v).Value(), 1.0);
}

TEST(Currency, ParsingAndTextForms)
{
    struct Case { const char *text; bool ok; std::int64_t raw; };
    // Point and comma both work as decimal separator. Digits after the fourth decimal are accepted
    // only when they are zeros: "0.10000000" gives 1000, but "1.23456" is refused, not rounded.
    const Case cases[] = {
        {"12", true, 120000},        {"-12.5", true, -125000}, {"12,3456", true, 123456},
        {"0.10000000", true, 1000},  {"1.23456", false, 0},    {"abc", false, 0},
        {"", false, 0},              {"+.5", true, 5000},
    };
    for (const Case &c : cases) {
        // Starting from the wrong answer proves that the call itself sets the flag.
        bool ok = !c.ok;
        Currency v = Currency::FromString(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v.Raw(), c.raw) << c.text;
    }
    // Four decimals are written, padded with zeros: a raw count of 5 is 0.0005.
    EXPECT_EQ(Currency::FromRaw(-1234567).ToSqlText(), QStringLiteral("-123.4567"));
    EXPECT_EQ(Currency::FromRaw(5).ToSqlText(), QStringLiteral("0.0005"));
}

TEST(Currency, DoublesRoundTiesAwayFromZero)
{
    // 0.00005 is half of the smallest unit and goes to 1, its negative to -1. 1.23444 is 12344.4
    // units and goes down to 12344.
    EXPECT_EQ(Currency::FromDouble(0.00005).Raw(), 1);
    EXPECT_EQ(Currency::FromDouble(-0.00005).Raw(), -1);
    EXPECT_EQ(Currency::FromDouble(1.23444).Raw(), 12344);
    EXPECT_EQ(Currency::FromDouble(12.34).Raw(), 123400);
    // Text is parsed as an amount, while an integer counts whole units: 7 becomes 70000.
    EXPECT_EQ(Currency::FromVariant(QVariant(QStringLiteral("19.9900"))).Raw(), 199900);
    EXPECT_EQ(Currency::FromVariant(QVariant(7)).Raw(), 70000);
}

TEST(Currency, ValuesBeyondTheAmountsAreRefused)
{
    // kRefused lies far below the lowest accepted raw count, -999999999999999999, so it can't be
    // confused with a real result.
    struct Case
    {
        QVariant value;
        std::int64_t raw; // kRefused: EConvertError, or ok false
    };
    // The whole part may have fourteen digits, which allows raw counts up to 999999999999999999. A
    // value too small to count, such as the smallest denormal, is accepted as 0. Text may use an
    // exponent, "1.5e3" being 1500 or 15000000 raw, and blank text reads as zero.
    const Case cases[] = {
        {kNaN, kRefused},
        {kInf, kRefused},
        {-kInf, kRefused},
        {1e19, kRefused},
        {-1e19, kRefused},
        {1e14, kRefused}, // one beyond the fourteen whole digits
        {std::numeric_limits<double>::max(), kRefused},
        {70368744177664.0, 703687441776640000}, // 2^46: exact in a double, as its ten-thousandths
        {-70368744177664.0, -703687441776640000},
        {std::numeric_limits<double>::denorm_min(), 0},
        {12.34, 123400},
        {QStringLiteral("nan"), kRefused},
        {QStringLiteral("inf"), kRefused},
        {QStringLiteral("-inf"), kRefused},
        {QStringLiteral("1e400"), kRefused},
        {QStringLiteral("1e19"), kRefused},
        {QStringLiteral("100000000000000"), kRefused},
        {QStringLiteral("douze"), kRefused},
        {QStringLiteral("99999999999999.9999"), 999999999999999999},
        {QStringLiteral("-99999999999999.9999"), -999999999999999999},
        {QStringLiteral("1.5e3"), 15000000},
        {QStringLiteral("  "), 0},
        {QVariant(qlonglong(std::numeric_limits<qint64>::max())), kRefused},
        {QVariant(qlonglong(std::numeric_limits<qint64>::min())), kRefused},
        {QVariant(qulonglong(std::numeric_limits<quint64>::max())), kRefused},
        {QVariant(qlonglong(100000000000000)), kRefused},
        {QVariant(qlonglong(-99999999999999)), -999999999999990000},
        {QVariant(qulonglong(99999999999999)), 999999999999990000},
    };
    for (const Case &c : cases) {
        const std::string shown = c.value.toString().toStdString();
        bool ok = c.raw == kRefused;
        // FromVariant is tried with the flag, where a refusal gives a zero amount, and then
        // without it, where the same refusal throws.
        const Currency read = Currency::FromVariant(c.value, &ok);
        EXPECT_EQ(ok, c.raw != kRefused) << shown;
        EXPECT_EQ(read.Raw(), ok ? c.raw : 0) << shown;
        if (c.raw == kRefused)
            EXPECT_THROW(Currency::FromVariant(c.value), EConvertError) << shown;
        else
            EXPECT_EQ(Currency::FromVariant(c.value).Raw(), c.raw) << shown;
        // FromDouble takes the same value only in the rows that hold a double.
        if (c.value.typeId() != QMetaType::Double)
            continue;
        const double d = c.value.toDouble();
        EXPECT_EQ(Currency::FromDouble(d, &ok).Raw(), c.raw == kRefused ? 0 : c.raw) << shown;
        EXPECT_EQ(ok, c.raw != kRefused) << shown;
        if (c.raw == kRefused)
            EXPECT_THROW(Currency::FromDouble(d), EConvertError) << shown;
    }
    // Integers obey the same fourteen-digit limit, here one beyond it and then the lowest value
    // allowed.
    EXPECT_THROW(Currency::FromInt(100000000000000), EConvertError);
    EXPECT_EQ(Currency::FromInt(-99999999999999).Raw(), -999999999999990000);

    // The three refusals have their own texts: too large, not a number, and text that can't be
    // read as an amount.
    EXPECT_EQ(ConvertErrorMessage([] { Currency::FromDouble(1e19); }),
              QStringLiteral("Le montant 1e+19 dépasse les limites permises (de -99 999 999 999 999,9999 à "
                             "99 999 999 999 999,9999)."));
    EXPECT_EQ(ConvertErrorMessage([] { Currency::FromVariant(QVariant(QStringLiteral("nan"))); }),
              QStringLiteral("Montant impossible : la valeur « nan » n'est pas un nombre."));
    EXPECT_EQ(ConvertErrorMessage([] { Currency::FromVariant(QVariant(QStringLiteral("douze"))); }),
              QStringLiteral("« douze » n'est pas un montant."));
}

TEST(Currency, ArithmeticBeyondSixtyFourBitsRaises)
{
    // FromRaw and the operators are bound only by the 64-bit count, which is wider than the
    // fourteen digits allowed in conversions.
    const Currency most = Currency::FromRaw(std::numeric_limits<std::int64_t>::max());
    const Currency least = Currency::FromRaw(std::numeric_limits<std::int64_t>::min());
    const Currency one = Currency::FromRaw(1);
    EXPECT_THROW(most + one, EConvertError);
    EXPECT_THROW(least - one, EConvertError);
    // The lowest 64-bit count has no positive counterpart: its negation is one more than the
    // highest.
    EXPECT_THROW(-least, EConvertError);
    EXPECT_THROW(most * 2, EConvertError);
    EXPECT_THROW(least * -1, EConvertError);
    // The compound operator must check before it stores, so that a failed addition leaves the
    // amount as it was.
    Currency sum = most;
    EXPECT_THROW(sum += one, EConvertError);
    EXPECT_EQ(sum, most); // untouched
    EXPECT_EQ(ConvertErrorMessage([&] { sum -= -one; }),
              QStringLiteral("Le calcul dépasse la capacité des montants."));
    // Reaching the limit exactly is allowed; only passing it raises.
    EXPECT_EQ((most - one + one).Raw(), most.Raw());
    EXPECT_EQ((Currency::FromRaw(-3) * 3).Raw(), -9);
    // The extremes still have their text.
    EXPECT_EQ(least.ToSqlText(), QStringLiteral("-922337203685477.5808"));
    EXPECT_EQ(most.ToSqlText(), QStringLiteral("922337203685477.5807"));
}

TEST(TDateTime, ValuesOutsideTheCalendarAreNoDate)
{
    struct Case
    {
        double value;
        const char *iso; // nullptr: outside the calendar
    };
    // The calendar runs from 1 January of year 1, day -693593, to the end of 9999, just before day
    // 2958466. As time counts forward on negative days too, -693593.5 is noon of that first day
    // and still inside.
    const Case cases[] = {
        {kNaN, nullptr},
        {kInf, nullptr},
        {-kInf, nullptr},
        {1e300, nullptr},
        {-1e300, nullptr},
        {1e19, nullptr},
        {2958466.0, nullptr},           // 1 January 10000
        {-693594.0, nullptr},           // 31 December of year 0
        {-693593.99999999999, nullptr}, // rounds to midnight of year 0
        {2958465.9999999999, nullptr},  // rounds to midnight of 1 January 10000
        {2958465.5, "9999-12-31 12:00:00"},
        {-693593.5, "0001-01-01 12:00:00"},
        {-693593.0, "0001-01-01 00:00:00"},
        {0.0, "1899-12-30 00:00:00"},
        {45358.75, "2024-03-07 18:00:00"},
    };
    // Outside the calendar the conversions give invalid Qt values and empty texts, without
    // throwing; only FromDays called without a flag raises.
    for (const Case &c : cases) {
        const TDateTime v(c.value);
        const bool inside = c.iso != nullptr;
        EXPECT_EQ(v.InRange(), inside) << c.value;
        EXPECT_EQ(v.ToIsoText(), inside ? QString::fromLatin1(c.iso) : QString()) << c.value;
        EXPECT_EQ(v.ToDate().isValid(), inside) << c.value;
        EXPECT_EQ(v.ToTime().isValid(), inside) << c.value;
        EXPECT_EQ(v.ToDateTime().isValid(), inside) << c.value;
        EXPECT_EQ(FormatDateLong2(v).isEmpty(), !inside) << c.value;
        EXPECT_EQ(FormatDateYYYYMMDD(v).isEmpty(), !inside) << c.value;
        // TimeOfHourMinute has no invalid result to give, so it returns zero.
        if (!inside)
            EXPECT_TRUE(TimeOfHourMinute(v).IsZero()) << c.value;
        bool ok = !inside;
        const TDateTime checked = TDateTime::FromDays(c.value, &ok);
        EXPECT_EQ(ok, inside) << c.value;
        EXPECT_EQ(Shown(checked), inside ? Shown(v) : QStringLiteral("-")) << c.value;
        if (inside)
            EXPECT_EQ(TDateTime::FromDays(c.value), v) << c.value;
        else
            EXPECT_THROW(TDateTime::FromDays(c.value), EConvertError) << c.value;
    }
    EXPECT_EQ(
        ConvertErrorMessage([] { TDateTime::FromDays(1e19); }),
        QStringLiteral("La valeur 1e+19 n'est pas une date : les dates vont du 1er janvier de l'an 1 au "
                       "31 décembre 9999."));

    // Dates from Qt beyond the calendar are no date either, as invalid ones.
    EXPECT_TRUE(TDateTime::FromDate(QDate(10000, 1, 1)).IsZero());
    // Qt has no year 0, so year -1 comes directly before year 1 and this is the day before the
    // calendar starts.
    EXPECT_TRUE(TDateTime::FromDate(QDate(-1, 12, 31)).IsZero());
    EXPECT_TRUE(TDateTime::FromDateTime(QDateTime(QDate(12345, 6, 7), QTime(8, 0), Qt::UTC)).IsZero());
    EXPECT_EQ(TDateTime::FromDate(QDate(9999, 12, 31)).Value(), 2958465.0);
}

TEST(Clock, FixedAndReset)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 3, 7, 23, 59, 0));
    // Today drops the time: 23:59 still gives 7 March, with no rounding to the next day.
    EXPECT_EQ(Clock::Today(), TDateTime::EncodeDate(2024, 3, 7));
    Clock::Reset();
    // The real time can't be known here, so a past date serves as a lower bound.
    EXPECT_GT(Clock::Now().Value(), TDateTime::EncodeDate(2020, 1, 1).Value());
}

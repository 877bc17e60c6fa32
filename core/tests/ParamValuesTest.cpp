/*
 * Pins down how parameter texts are read as dates, times, timestamps, floats and currency amounts,
 * and how the fixed written forms read back. Tables of chosen texts come first, then random texts
 * and values go through the same parsers to check range and round trip. A refused text gives a
 * zero value and a false ok; since midnight and the amount 0 are zero too, only the flag tells
 * them apart.
 */
#include <gtest/gtest.h>

#include "core/base/tests/RandomInputs.h"
#include "core/base/tests/TestCases.h"

#include "core/ParamValues.h"
#include "core/base/DateParsing.h"
#include "core/base/NumberRoutines.h"

#include <cmath>
#include <cstdlib>

namespace {
struct DateCase
{
    const char *text;
    const char *expected; // "-" when unreadable
    // Whether the text had a time part, even in a refused text: 31/02/2020 10:00:00 expects true,
    // 12/25/2020 expects false.
    bool hasTime;
};
} // namespace

// With the year last, the day comes first: 5/1/2021 is 5 January, and 12/25/2020 is refused for
// its month 25. Dashes and slashes may mix there, and a year of 20 means 2020. With the year
// first, slashes are refused.
TEST(ParamValues, DateTimeFormsOfEveryWorkstation)
{
    const DateCase cases[] = {
        {"2020-12-25 14:30:00", "2020-12-25 14:30:00", true},
        {"2020-12-25", "2020-12-25 00:00:00", false},
        {"25-12-2020 14:30:00", "2020-12-25 14:30:00", true},
        {"25/12/2020 14:30:00", "2020-12-25 14:30:00", true},
        {"5/1/2021 7:05:09", "2021-01-05 07:05:09", true},
        {"25/12/2020 14:30", "2020-12-25 14:30:00", true},
        {"25-12/2020 14:30:00", "2020-12-25 14:30:00", true},
        {"25/12/20 14:30:00", "2020-12-25 14:30:00", true},
        {"  25/12/2020   14:30:00 ", "2020-12-25 14:30:00", true},
        {"25/12/2020", "2020-12-25 00:00:00", false},
        {"31/02/2020 10:00:00", "-", true},
        {"25/12/2020 24:00:00", "-", true},
        {"25/12/2020 14h30", "-", true},
        {"25.12.2020 14:30:00", "-", true},
        {"25/12 14:30:00", "-", true},
        {"2020/12/25 14:30:00", "-", true},
        {"12/25/2020", "-", false},
        {"20201225143000", "-", false},
        {"hier", "-", false},
        {"", "-", false},
    };
    for (const DateCase &c : cases) {
        // hasTime starts as the opposite of the expected value, so a parser that leaves it
        // unwritten fails the row; ok starts true, which does the same for the refused texts.
        bool ok = true, hasTime = !c.hasTime;
        const TDateTime value = ParseParamDateTime(QString::fromUtf8(c.text), &ok, &hasTime);
        EXPECT_EQ(Shown(value), QString::fromUtf8(c.expected)) << c.text;
        EXPECT_EQ(ok, QByteArray(c.expected) != "-") << c.text;
        EXPECT_EQ(hasTime, c.hasTime) << c.text;
    }
}

TEST(ParamValues, FixedFormsReadBackWhatIsWritten)
{
    const TDateTime moment = TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 58);
    EXPECT_EQ(FormatParamDateTime(moment), QStringLiteral("2024-02-29 23:59:58"));
    bool ok = false;
    EXPECT_EQ(Shown(ParseParamDateTime(FormatParamDateTime(moment), &ok)), Shown(moment));
    EXPECT_TRUE(ok);
    // Zero is written as an empty text, which is refused on reading, so a zero moment does not
    // come back with ok set.
    EXPECT_EQ(FormatParamDateTime(TDateTime()), QString());

    EXPECT_EQ(FormatParamTime(TDateTime::EncodeTime(7, 5, 0)), QStringLiteral("07:05:00"));
    EXPECT_EQ(FormatParamTime(moment), QStringLiteral("23:59:58")); // the date part is not written
    // Midnight equals the zero TDateTime, yet it is written and read as a real time, with ok true.
    EXPECT_EQ(ParseParamTime(FormatParamTime(TDateTime()), &ok), TDateTime());
    EXPECT_TRUE(ok);
}

TEST(ParamValues, Times)
{
    struct Case
    {
        const char *text;
        int h, m, s; // h = -1: unreadable
    };
    // Hours may have one digit but minutes need two: 9:30:00 reads, 9:5 does not. Seconds may be
    // left out, minutes may not.
    const Case cases[] = {
        {"0:00:00", 0, 0, 0},   {"9:30:00", 9, 30, 0},  {"09:30", 9, 30, 0}, {"23:59:59", 23, 59, 59},
        {" 11:45 ", 11, 45, 0}, {"24:00", -1, 0, 0},    {"9:5", -1, 0, 0},   {"9", -1, 0, 0},
        {"9h30", -1, 0, 0},     {"09:30:60", -1, 0, 0}, {"-1:00", -1, 0, 0}, {"09:30:00,5", -1, 0, 0},
        {"", -1, 0, 0},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const TDateTime t = ParseParamTime(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.h >= 0) << c.text;
        EXPECT_EQ(t, c.h >= 0 ? TDateTime::EncodeTime(c.h, c.m, c.s) : TDateTime()) << c.text;
    }
}

TEST(ParamValues, CompactTimestamps)
{
    bool ok = false;
    EXPECT_EQ(Shown(ParseParamCompactTimestamp(QStringLiteral("20200301120000"), &ok)),
              QStringLiteral("2020-03-01 12:00:00"));
    EXPECT_TRUE(ok);
    // The form is exactly fourteen digits, without the surrounding spaces that ParseParamDateTime
    // accepts. The digits must also name a real moment, hence the refusal of 31 February and of
    // hour 25.
    for (const char *bad : {"2020030112", "202003011200000", "20200231120000", "20200301250000",
                            "2020030112000x", " 20200301120000", ""}) {
        EXPECT_EQ(ParseParamCompactTimestamp(QString::fromUtf8(bad), &ok), TDateTime()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

TEST(ParamValues, DecimalCommaOrPoint)
{
    struct Case
    {
        const char *text;
        bool ok;
        double value;
        qint64 raw; // the currency in ten-thousandths
    };
    // A single comma or point is the decimal mark; with two marks the text is refused, and neither
    // is taken as a thousands separator. Currency rounds to four decimals: 2.123456 is 21234.56
    // ten-thousandths, kept as 21235.
    const Case cases[] = {
        {"12,5", true, 12.5, 125000},
        {"12.5", true, 12.5, 125000},
        {"-3", true, -3, -30000},
        {" 7,25 ", true, 7.25, 72500},
        {"0", true, 0, 0},
        {"2.123456", true, 2.123456, 21235},
        {"2,00005", true, 2.00005, 20001},
        {"1.234,5", false, 0, 0},
        {"1,234,5", false, 0, 0},
        {"12,5 EUR", false, 0, 0},
        {"", false, 0, 0},
        {"abc", false, 0, 0},
    };
    for (const Case &c : cases) {
        // Set to the wrong answer here and again before the currency call, so that a flag left
        // over from the first parser cannot pass for the second's.
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(ParseParamFloat(QString::fromUtf8(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        ok = !c.ok;
        EXPECT_EQ(ParseParamCurrency(QString::fromUtf8(c.text), &ok).Raw(), c.raw) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(ParamValues, NumbersBeyondTheirTypesAreRefused)
{
    struct Case
    {
        const char *text;
        bool isFloat, isAmount;
        qint64 raw;
    };
    // A good double may still be no amount, as 1e19 shows. Near 99999999999999,9999 a double moves
    // in steps of 1/64 and would round to 1e14, so the eighteen-digit rows fail if the amount is
    // read through one. 1e-400 is refused, not taken as zero.
    const Case cases[] = {
        {"nan", false, false, 0},
        {"inf", false, false, 0},
        {"-inf", false, false, 0},
        {"infinity", false, false, 0},
        {"1e400", false, false, 0},
        {"-1e400", false, false, 0},
        {"1e-400", false, false, 0},
        {"1e19", true, false, 0},
        {"-1e19", true, false, 0},
        {"1e14", true, false, 0}, // one beyond the fourteen whole digits
        {"100000000000000", true, false, 0},
        {"99999999999999,9999", true, true, 999999999999999999},
        {"-99999999999999.9999", true, true, -999999999999999999},
        {"1,5e3", true, true, 15000000},
    };
    for (const Case &c : cases) {
        bool ok = !c.isFloat;
        const double value = ParseParamFloat(QString::fromUtf8(c.text), &ok);
        EXPECT_EQ(ok, c.isFloat) << c.text;
        EXPECT_TRUE(std::isfinite(value)) << c.text;
        ok = !c.isAmount;
        EXPECT_EQ(ParseParamCurrency(QString::fromUtf8(c.text), &ok).Raw(), c.raw) << c.text;
        EXPECT_EQ(ok, c.isAmount) << c.text;
    }
}

TEST(ParamValues, RandomTextsReadWithinRangeOrNotAtAll)
{
    RandomInputs in(0x5EED0101);
    for (int i = 0; i < 4000; ++i) {
        const QString date = in.DateText();
        bool ok = false, hasTime = false;
        const TDateTime moment = ParseParamDateTime(date, &ok, &hasTime);
        if (ok) {
            ASSERT_TRUE(moment.InRange()) << date.toStdString();
            // What is read is written in the fixed form, which reads back the same.
            ASSERT_EQ(ParseParamDateTime(FormatParamDateTime(moment), &ok), moment) << date.toStdString();
            // ok now belongs to the second read. A zero moment is written as an empty text, which
            // reads back as zero with ok false, so that case is let through.
            ASSERT_TRUE(ok || moment.IsZero()) << date.toStdString();
        } else {
            ASSERT_TRUE(moment.IsZero()) << date.toStdString();
        }
        const TDateTime time = ParseParamTime(date, &ok);
        ASSERT_TRUE(ok ? time.Value() >= 0 && time.Value() < 1 : time.IsZero()) << date.toStdString();
        const TDateTime stamp = ParseParamCompactTimestamp(date, &ok);
        ASSERT_TRUE(ok ? stamp.InRange() : stamp.IsZero()) << date.toStdString();

        const QString number = in.NumberText();
        const double x = ParseParamFloat(number, &ok);
        ASSERT_TRUE(ok ? std::isfinite(x) : x == 0) << number.toStdString();
        const Currency amount = ParseParamCurrency(number, &ok);
        ASSERT_TRUE(ok ? std::llabs(amount.Raw()) <= Currency::kMaxRaw : amount.IsZero())
            << number.toStdString();
        if (ok)
            ASSERT_EQ(ParseParamCurrency(amount.ToSqlText(), &ok), amount) << number.toStdString();
    }

    // Every moment of the calendar, to the second, reads back from its fixed form.
    for (int i = 0; i < 2000; ++i) {
        // Days stop at 28 so that each month has them and the encoding below cannot fail on the
        // date.
        const int y = 1 + in.Below(9999), m = 1 + in.Below(12), d = 1 + in.Below(28);
        TDateTime moment;
        // Drawn one by one: the order of a call's arguments is the compiler's.
        const int s = in.Below(60), mi = in.Below(60), h = in.Below(24);
        ASSERT_TRUE(TryEncodeDateTime(y, m, d, h, mi, s, 0, moment));
        bool ok = false;
        ASSERT_EQ(ParseParamDateTime(FormatParamDateTime(moment), &ok), moment)
            << FormatParamDateTime(moment).toStdString();
        ASSERT_TRUE(ok);
        ASSERT_EQ(ParseParamTime(FormatParamTime(moment), &ok), TDateTime::FromTime(moment.ToTime()));
        ASSERT_TRUE(ok);

        const Currency amount = Currency::FromRaw(in.AmountRaw());
        ASSERT_EQ(ParseParamCurrency(amount.ToSqlText(), &ok), amount) << amount.ToSqlText().toStdString();
        ASSERT_TRUE(ok);
        // Fifteen digits, as FloatToStr writes them, hold the amounts below a hundred billion.
        if (std::llabs(amount.Raw()) < 1000000000000000) {
            ASSERT_EQ(ParseParamCurrency(FloatToStr(amount.ToDouble()), &ok), amount)
                << FloatToStr(amount.ToDouble()).toStdString();
            ASSERT_TRUE(ok);
        }
    }
}

#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/ParamValues.h"

namespace {
struct DateCase
{
    const char *text;
    const char *expected; // "-" when unreadable
    bool hasTime;
};
} // namespace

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
    EXPECT_EQ(FormatParamDateTime(TDateTime()), QString());

    EXPECT_EQ(FormatParamTime(TDateTime::EncodeTime(7, 5, 0)), QStringLiteral("07:05:00"));
    EXPECT_EQ(FormatParamTime(moment), QStringLiteral("23:59:58")); // the date part is not written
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
        bool ok = !c.ok;
        EXPECT_DOUBLE_EQ(ParseParamFloat(QString::fromUtf8(c.text), &ok), c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
        ok = !c.ok;
        EXPECT_EQ(ParseParamCurrency(QString::fromUtf8(c.text), &ok).Raw(), c.raw) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

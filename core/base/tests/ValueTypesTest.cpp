#include <gtest/gtest.h>

#include "core/base/Clock.h"
#include "core/base/Currency.h"
#include "core/base/TDateTime.h"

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
    EXPECT_EQ(v.ToDate(), QDate(1899, 12, 29));
    EXPECT_EQ(v.ToTime(), QTime(6, 0));
    EXPECT_EQ(TDateTime::FromDateTime(v.ToDateTime()).Value(), -1.25);
    EXPECT_EQ(DateOnly(v).Value(), -1.0);
}

TEST(TDateTime, IsoTextRoundTripAndRejects)
{
    TDateTime v = TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 3);
    EXPECT_EQ(v.ToIsoText(), QStringLiteral("2024-03-07 09:05:03"));
    bool ok = false;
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
    EXPECT_EQ(TimeOfHourMinute(v).ToTime(), QTime(14, 37));
    EXPECT_LT(TimeOfHourMinute(v).Value(), 1.0);
}

TEST(Currency, ParsingAndTextForms)
{
    struct Case { const char *text; bool ok; std::int64_t raw; };
    const Case cases[] = {
        {"12", true, 120000},        {"-12.5", true, -125000}, {"12,3456", true, 123456},
        {"0.10000000", true, 1000},  {"1.23456", false, 0},    {"abc", false, 0},
        {"", false, 0},              {"+.5", true, 5000},
    };
    for (const Case &c : cases) {
        bool ok = !c.ok;
        Currency v = Currency::FromString(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(v.Raw(), c.raw) << c.text;
    }
    EXPECT_EQ(Currency::FromRaw(-1234567).ToSqlText(), QStringLiteral("-123.4567"));
    EXPECT_EQ(Currency::FromRaw(5).ToSqlText(), QStringLiteral("0.0005"));
}

TEST(Currency, DoublesRoundTiesAwayFromZero)
{
    EXPECT_EQ(Currency::FromDouble(0.00005).Raw(), 1);
    EXPECT_EQ(Currency::FromDouble(-0.00005).Raw(), -1);
    EXPECT_EQ(Currency::FromDouble(1.23444).Raw(), 12344);
    EXPECT_EQ(Currency::FromDouble(12.34).Raw(), 123400);
    EXPECT_EQ(Currency::FromVariant(QVariant(QStringLiteral("19.9900"))).Raw(), 199900);
    EXPECT_EQ(Currency::FromVariant(QVariant(7)).Raw(), 70000);
}

TEST(Clock, FixedAndReset)
{
    Clock::SetFixed(TDateTime::EncodeDateTime(2024, 3, 7, 23, 59, 0));
    EXPECT_EQ(Clock::Today(), TDateTime::EncodeDate(2024, 3, 7));
    Clock::Reset();
    EXPECT_GT(Clock::Now().Value(), TDateTime::EncodeDate(2020, 1, 1).Value());
}

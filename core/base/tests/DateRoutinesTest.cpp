/*
 * Checks the school-year rules, the parts and ages taken from dates, and the French texts written
 * from them. A school year is named by the calendar year it starts in, and most of its functions
 * either find that year from a date or place a date inside it. The formatters share one signature,
 * so tables of function pointers run the same value through many of them and show where they
 * differ. The one test that reads today's date fixes the clock for each case and resets it at the
 * end.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"

// January to July belong to the year before: 31 July 2025 is still in 2024, and 1 August opens
// 2025.
TEST(SchoolYear, YearOfADateTurnsOnFirstAugust)
{
    EXPECT_EQ(SchoolYearOf(D(2025, 7, 31)), 2024);
    EXPECT_EQ(SchoolYearOf(D(2025, 8, 1)), 2025);
    EXPECT_EQ(SchoolYearOf(D(2025, 1, 1)), 2024);
}

TEST(SchoolYear, FirstAndLastDays)
{
    struct Case
    {
        int year;
        TDateTime first, last;
    };
    // 2021 runs from 1 September to 30 June; later rows go from a Monday in late August to a
    // Friday in early July. The Monday is not simply the last of the month: 2026 starts on the
    // 24th although 31 August 2026 is a Monday too.
    const Case cases[] = {
        {2021, D(2021, 9, 1), D(2022, 6, 30)}, {2022, D(2022, 8, 29), D(2023, 7, 7)},
        {2023, D(2023, 8, 28), D(2024, 7, 5)}, {2024, D(2024, 8, 26), D(2025, 7, 4)},
        {2025, D(2025, 8, 25), D(2026, 7, 3)}, {2026, D(2026, 8, 24), D(2027, 7, 2)},
        {2027, D(2027, 8, 30), D(2028, 7, 7)},
    };
    for (const Case &c : cases) {
        // Any date of the school year gives the same bounds, August and July included.
        for (TDateTime any : {D(c.year, 8, 1), D(c.year, 11, 15), D(c.year + 1, 7, 31)}) {
            EXPECT_EQ(SchoolYearStartDate(any), c.first) << c.year;
            EXPECT_EQ(SchoolYearEndDate(any), c.last) << c.year;
        }
    }
    // The time of day must not leak into the result, which is a date at midnight.
    EXPECT_EQ(SchoolYearStartDate(TDateTime::EncodeDateTime(2024, 12, 1, 15, 30, 0)), D(2024, 8, 26));
}

// Two tests of membership that differ at the edges: IsDateWithinSchoolYear goes by the first and
// last school days, both included, while IsDateInSchoolYear already accepts 25 August 2024, the
// day before the start.
TEST(SchoolYear, MembershipAndSession)
{
    EXPECT_FALSE(IsDateWithinSchoolYear(2024, D(2024, 8, 25)));
    EXPECT_TRUE(IsDateInSchoolYear(2024, D(2024, 8, 25)));
    EXPECT_TRUE(IsDateWithinSchoolYear(2024, D(2024, 8, 26)));
    EXPECT_TRUE(IsDateWithinSchoolYear(2024, D(2025, 7, 4)));
    EXPECT_FALSE(IsDateWithinSchoolYear(2024, D(2025, 7, 5)));
    EXPECT_EQ(SessionOfDate(2024, D(2025, 6, 20)), 1);
    // The year is passed apart from the date because the second session falls after 31 July:
    // SchoolYearOf would put 25 August 2025 in 2025, yet here it counts for 2024.
    EXPECT_EQ(SessionOfDate(2024, D(2025, 8, 25)), 2);
    EXPECT_EQ(NextSchoolYearSeptember15(D(2025, 3, 1)), D(2025, 9, 15));
}

// Day and month are kept and the calendar year is chosen: August to December take the school year
// itself, January to July the next one. A 29 February becomes the 28th when the target year has
// none, and a March date in school year 9999 would need the year 10000, so it raises.
TEST(SchoolYear, MoveDateIntoSchoolYear)
{
    EXPECT_EQ(MoveDateIntoSchoolYear(2023, D(2020, 2, 29)), D(2024, 2, 29));
    EXPECT_EQ(MoveDateIntoSchoolYear(2024, D(2020, 2, 29)), D(2025, 2, 28));
    EXPECT_EQ(MoveDateIntoSchoolYear(2024, D(2019, 8, 15)), D(2024, 8, 15));
    EXPECT_EQ(MoveDateIntoSchoolYear(2024, D(2019, 7, 31)), D(2025, 7, 31));
    EXPECT_THROW(MoveDateIntoSchoolYear(9999, D(2019, 3, 1)), EConvertError);
}

TEST(DateParts, WeekDaysQuartersAndAges)
{
    const TDateTime sunday = D(2024, 3, 10);
    // Two numberings live side by side: WeekDayOf counts from Sunday as 1 to Saturday as 7,
    // IsoDayOfWeek has Sunday as 7. Mixing them shifts the day by one.
    EXPECT_EQ(WeekDayOf(sunday), 1);
    EXPECT_EQ(IsoDayOfWeek(sunday), 7);
    EXPECT_EQ(WeekDayOf(sunday + 6), 7);
    EXPECT_TRUE(IsWeekend(sunday));
    EXPECT_TRUE(IsWeekend(sunday - 1));
    EXPECT_FALSE(IsWeekend(sunday + 1));
    EXPECT_EQ(DayOf2(sunday), 10);
    EXPECT_EQ(MonthOf2(sunday), 3);
    EXPECT_EQ(YearOf2(sunday), 2024);
    EXPECT_EQ(YearTwoDigits(D(2007, 1, 1)), 7);

    const int quarters[] = {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(QuarterOf(D(2024, m, 15)), quarters[m - 1]) << m;
    TDateTime first, last;
    EXPECT_TRUE(QuarterBounds(2, 2024, first, last));
    EXPECT_EQ(first, D(2024, 4, 1));
    EXPECT_EQ(last, D(2024, 6, 30));
    EXPECT_TRUE(QuarterBounds(4, 2024, first, last));
    EXPECT_EQ(last, D(2024, 12, 31));
    // first and last still hold the fourth quarter here, so the check that follows proves they are
    // overwritten with zero for a quarter that does not exist.
    EXPECT_TRUE(QuarterBounds(5, 2024, first, last));
    EXPECT_TRUE(first.IsZero() && last.IsZero());

    // Someone born on 29 February gains a year on 1 March when the year is not a leap year: 17 on
    // 28 February 2026, 18 the next day. IsAdult follows the same rule.
    EXPECT_EQ(YearsBetween(D(2008, 2, 29), D(2026, 2, 28)), 17);
    EXPECT_EQ(YearsBetween(D(2008, 2, 29), D(2026, 3, 1)), 18);
    EXPECT_FALSE(IsAdult(D(2008, 2, 29), D(2026, 2, 28)));
    EXPECT_TRUE(IsAdult(D(2008, 2, 29), D(2026, 3, 1)));
    EXPECT_TRUE(HasReachedAge(12, D(2012, 9, 1), D(2024, 9, 1)));
    EXPECT_FALSE(HasReachedAge(12, D(2012, 9, 2), D(2024, 9, 1)));
}

// The result is the Monday of the current week plus 14 days, with weeks starting on Monday.
// Wednesday 13 March 2024 goes back to the 11th, then to the 25th; Sunday the 10th belongs to the
// week of the 4th and gives the 18th.
TEST(DateParts, MondayAfterNextWeekFromToday)
{
    struct Case
    {
        TDateTime today;
        TDateTime expected;
    };
    const Case cases[] = {
        {D(2024, 3, 11), D(2024, 3, 25)}, // Monday: two weeks later
        {D(2024, 3, 10), D(2024, 3, 18)}, // Sunday
        {D(2024, 3, 16), D(2024, 3, 25)}, // Saturday
        {D(2024, 3, 13), D(2024, 3, 25)}, // Wednesday
    };
    for (const Case &c : cases) {
        // Three quarters of a day sets the clock at 18:00, so a time left in the result would
        // break the comparison.
        Clock::SetFixed(c.today + 0.75);
        EXPECT_EQ(MondayAfterNextWeek(), c.expected) << FormatDateShort(c.today).toStdString();
    }
    Clock::Reset();
}

TEST(DateFormats, PatternsInFrench)
{
    // Day, month, hour, minute and second are single digits, so the rows show which patterns pad
    // with a zero and which do not.
    const TDateTime v = TDateTime::EncodeDateTime(2024, 2, 7, 9, 5, 3);
    struct Case
    {
        QString (*format)(TDateTime);
        const char *expected;
    };
    const Case cases[] = {
        {FormatDateShort, "07/02/2024"},
        {FormatDateShort2, "07/02/2024"},
        {FormatDateAbbrev, "7 févr. 2024"},
        {FormatDateShortYY, "07/02/24"},
        {FormatDateLong, "7 février 2024"},
        {FormatDateLong2, "7 février 2024"},
        {FormatDateTimeLong, "7 février 2024 09:05:03"},
        {FormatDateLongHourMin, "7 février 2024 09:05"},
        {FormatDateFull, "mercredi 7 février 2024"},
        {FormatDayMonth, "mercredi 7 février"},
        {FormatDayMonthLong, "7 février"},
        {FormatMonthYear, "février 2024"},
        {FormatTimeLong, "09:05:03"},
        {FormatTimeShort, "09:05"},
        {FormatTimeOrEmpty, "09:05"},
        {FormatTimestampCompact, "20240207090503"},
        {FormatTimestampFileName, "20240207-090503"},
        {FormatDateTimeIso, "2024-02-07 09:05:03"},
        {FormatDateYYYYMMDD, "20240207"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.format(v), QString::fromUtf8(c.expected)) << c.expected;
    EXPECT_EQ(FormatDateAbbrev(D(2024, 8, 1)), QStringLiteral("1 août 2024"));
    EXPECT_EQ(FormatDateFull(D(2024, 3, 10)), QStringLiteral("dimanche 10 mars 2024"));
}

// The year is padded to four digits, so year 5 is written 0005, and a time of day changes nothing.
TEST(DateFormats, ShortDateKeepsTwoDigitDayAndMonthAndFourDigitYear)
{
    const struct
    {
        TDateTime date;
        const char *expected;
    } cases[] = {
        {D(1, 1, 1), "01/01/0001"},           {D(5, 3, 9), "09/03/0005"},     {D(999, 12, 31), "31/12/0999"},
        {D(1000, 10, 10), "10/10/1000"},      {D(2024, 2, 29), "29/02/2024"}, {D(9999, 12, 31), "31/12/9999"},
        {D(2024, 7, 5) + 0.75, "05/07/2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateShort(c.date), QString::fromLatin1(c.expected)) << c.expected;
}

TEST(DateFormats, MissingAndNegativeDates)
{
    // The zero value is 30 December 1899 at midnight; -1.5 is the 29th at noon.
    const TDateTime zero, negative(-1.5);
    struct Case
    {
        QString (*format)(TDateTime);
        const char *onZero;
        const char *onNegative;
    };
    // Formatters that agree on ordinary dates part here. Some leave zero blank but write negative
    // dates, some leave both blank, and others print the epoch as a real date: FormatDateLong
    // gives nothing for zero where FormatDateLong2 gives "30 décembre 1899". Replacing one by its
    // near twin would change what a missing date looks like.
    const Case cases[] = {
        {FormatDateShort, "", "29/12/1899"},
        {FormatDateAbbrev, "", "29 déc. 1899"},
        {FormatDateShortYY, "30/12/99", "29/12/99"},
        {FormatDateLong, "", ""},
        {FormatDateLong2, "30 décembre 1899", "29 décembre 1899"},
        {FormatDateTimeLong, "", ""},
        {FormatDateLongHourMin, "", ""},
        {FormatMonthYear, "", "décembre 1899"},
        {FormatTimeOrEmpty, "", "12:00"},
        {FormatTimeLong, "00:00:00", "12:00:00"},
        {FormatDateInWords, "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.format(zero), QString::fromUtf8(c.onZero)) << c.onZero;
        EXPECT_EQ(c.format(negative), QString::fromUtf8(c.onNegative)) << c.onNegative;
    }
}

TEST(DateFormats, WordsAndPeriods)
{
    // The text starts with a blank, and the year is written without hyphens.
    EXPECT_EQ(FormatDateInWords(D(2024, 3, 7)), QStringLiteral(" sept mars deux mille vingt quatre"));
    EXPECT_EQ(FormatDateInWords(D(2001, 1, 1)), QStringLiteral(" un janvier deux mille un"));

    const TDateTime d1 = D(2024, 3, 7), d2 = D(2024, 4, 1);
    EXPECT_EQ(FormatPeriodPhrase(d1, d2),
              QStringLiteral("la période comprise entre le 7 mars 2024 et le 1 avril 2024"));
    // Equal bounds collapse to a single day with its weekday. Bounds in the wrong order are
    // written as given, not swapped.
    EXPECT_EQ(FormatPeriodPhrase(d1, d1), QStringLiteral("le jeudi 7 mars 2024"));
    EXPECT_EQ(FormatPeriodShort(d2, d1), QStringLiteral("du 1 avril 2024 au 7 mars 2024"));
    EXPECT_EQ(FormatPeriodShort(d1, d1), QStringLiteral("jeudi 7 mars 2024"));
    EXPECT_EQ(FormatPeriodFull(d1, d2), QStringLiteral("jeudi 7 mars 2024 au lundi 1 avril 2024"));
    EXPECT_EQ(FormatPeriodFull(d1, d1), QStringLiteral("jeudi 7 mars 2024"));
}

TEST(DateFormats, OrdinalTables)
{
    EXPECT_EQ(OrdinalWordFeminine(1), QStringLiteral("première"));
    EXPECT_EQ(OrdinalWordFeminine(7), QStringLiteral("septième"));
    EXPECT_EQ(OrdinalWordFeminineAscii(2), QStringLiteral("deuxieme"));
    EXPECT_EQ(OrdinalYearLabel(1), QStringLiteral("1ère"));
    EXPECT_EQ(OrdinalYearLabel(3), QStringLiteral("3e"));
    EXPECT_EQ(YearOfStudyLabel(1), QStringLiteral("1re année"));
    EXPECT_EQ(YearOfStudyLabel(7), QStringLiteral("7e année"));
    // The tables cover 1 to 7; numbers on either side give an empty text, not an error.
    for (int outside : {0, 8, -1}) {
        EXPECT_TRUE(OrdinalWordFeminine(outside).isEmpty());
        EXPECT_TRUE(OrdinalWordFeminineAscii(outside).isEmpty());
        EXPECT_TRUE(OrdinalYearLabel(outside).isEmpty());
        EXPECT_TRUE(YearOfStudyLabel(outside).isEmpty());
    }
}

// Matching is case-sensitive, so "monday" stays. The short form abbreviates French month names as
// well, and differently: "July" becomes "Juil." but "juillet" becomes "Jui.".
TEST(DateFormats, EnglishNamesTranslated)
{
    EXPECT_EQ(TranslateDateNamesToFrench(QStringLiteral("Monday 1 April 2024")),
              QStringLiteral("Lundi 1 Avril 2024"));
    EXPECT_EQ(TranslateDateNamesToFrench(QStringLiteral("monday, February")),
              QStringLiteral("monday, Février"));
    EXPECT_EQ(TranslateDateNamesToFrenchShort(QStringLiteral("Sunday 7 July, 3 August, 9 September")),
              QStringLiteral("Dimanche 7 Juil., 3 Août, 9 Sept."));
    EXPECT_EQ(TranslateDateNamesToFrenchShort(QStringLiteral("7 juillet, 3 août, 9 septembre, 1 décembre")),
              QStringLiteral("7 Jui., 3 Aoû., 9 Sep., 1 Déc."));
}

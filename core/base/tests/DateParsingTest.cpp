/*
 * Checks how texts become dates and times, and the calendar arithmetic that goes with them, mostly
 * by running tables of inputs and expected results through a loop. Failure takes several forms,
 * and a test pins the one its function uses: a zero or fallback date handed back, a false return,
 * or an EConvertError whose French message may be compared too. Dates count days from 30 December
 * 1899, so values below zero and the two ends of the calendar get tests of their own. Where a
 * result depends on today, the clock is fixed before parsing and reset afterwards, so that the
 * setting does not reach other tests.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"

#include <climits>
#include <functional>

namespace {
// One text and the date it must give. For parsers that report failure by a zero date, an expected
// TDateTime() means the text is refused.
struct ParseCase
{
    const char *text;
    TDateTime expected;
};

// Takes a plain function pointer: a parser can be passed by name, and a lambda only if it captures
// nothing. EXPECT_EQ does not stop at a mismatch, so one run reports the other failing texts too;
// the quotes in the message make blanks and the empty text visible.
void ExpectParses(TDateTime (*parse)(const QString &), std::initializer_list<ParseCase> cases)
{
    for (const ParseCase &c : cases)
        EXPECT_EQ(parse(QString::fromUtf8(c.text)), c.expected) << "'" << c.text << "'";
}
} // namespace

// Two-digit years split at a fixed point, 49 giving 2049 and 50 giving 1950. Blanks around the
// parts and a doubled separator are tolerated, but dots, a trailing time, a missing year and a day
// the month does not have all give the zero date.
TEST(DateParsing, LenientDayMonthYear)
{
    ExpectParses(ParseDateLenient, {
                                       {"7/3/24", D(2024, 3, 7)},
                                       {"7/3/49", D(2049, 3, 7)},
                                       {"7/3/50", D(1950, 3, 7)},
                                       {"7-3-1999", D(1999, 3, 7)},
                                       {" 07 / 03 / 2024 ", D(2024, 3, 7)},
                                       {"7//3/2024", D(2024, 3, 7)},
                                       {"07.03.2024", TDateTime()},
                                       {"7/3/2024 12:00", TDateTime()},
                                       {"31/2/2024", TDateTime()},
                                       {"7/3", TDateTime()},
                                       {"", TDateTime()},
                                       {"x/3/2024", TDateTime()},
                                   });
}

TEST(DateParsing, DashAndIsoForms)
{
    // No century is added here: "7-3-24" is refused, whereas the lenient parser reads "7/3/24" as
    // 2024. Swapping the two parsers would change which texts are accepted.
    ExpectParses(ParseDateDMYDash, {
                                       {"07-03-2024", D(2024, 3, 7)},
                                       {"7-3-24", TDateTime()}, // year 24, before the epoch
                                       {"2024-03-07", TDateTime()},
                                   });
    ExpectParses(ParseDateIso, {
                                   {"2024-03-07", D(2024, 3, 7)},
                                   {"2024-02-30", TDateTime()},
                                   {"2024-03", TDateTime()},
                               });
    // Both halves are needed and both are checked: a date alone, hour 25 or month 13 each give the
    // zero date, not a partly filled one.
    ExpectParses(ParseDateTimeIso,
                 {
                     {"2024-03-07 09:05:37", TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 37)},
                     {"2024-03-07", TDateTime()},
                     {"2024-03-07 25:00:00", TDateTime()},
                     {"2024-13-07 09:05:37", TDateTime()},
                 });
}

// Two-digit years here go to the 2000s, without the lenient parser's split at 50: 99 gives 2099
// and a lone 0 gives 2000. The century is settled before the calendar check, so "29-02-23" means
// 2023, which has no 29 February, and is refused.
TEST(DateParsing, DashedDatesOfBankFiles)
{
    ExpectParses(ParseDateDashed, {
                                      {"07-03-2024", D(2024, 3, 7)},
                                      {"7-3-24", D(2024, 3, 7)},
                                      {"07-03-99", D(2099, 3, 7)},
                                      {"07-03-0", D(2000, 3, 7)},
                                      {" 07 - 03 - 2024 ", D(2024, 3, 7)},
                                      {"29-02-23", TDateTime()},
                                      {"2024-03-07", TDateTime()},
                                      {"07/03/2024", TDateTime()},
                                      {"07-03", TDateTime()},
                                      {"", TDateTime()},
                                  });
}

// These parsers read digits at set positions and throw instead of returning a zero date, so a
// caller has to be ready to catch EConvertError.
TEST(DateParsing, FixedPositionFormsRaise)
{
    EXPECT_EQ(ParseDateIsoFixed(QStringLiteral("2024-03-07")), D(2024, 3, 7));
    EXPECT_EQ(ParseDateYYYYMMDD(QStringLiteral("20240307")), D(2024, 3, 7));
    EXPECT_EQ(ParseTimestampCompact(QStringLiteral("20240307090537")),
              TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 37));
    // A day that does not exist, letters in the year, and parts without their leading zeros, which
    // shift the positions.
    for (const char *bad : {"2024-02-30", "abcd-03-07", "2024-3-7"})
        EXPECT_THROW(ParseDateIsoFixed(QString::fromLatin1(bad)), EConvertError) << bad;
    EXPECT_THROW(ParseDateYYYYMMDD(QStringLiteral("202403")), EConvertError);
    // Ten digits stop after the hour; a compact timestamp needs fourteen.
    EXPECT_THROW(ParseTimestampCompact(QStringLiteral("2024030709")), EConvertError);
    // The date part, 7 March 2024, is good. The error comes from the time: hour 24, minute 60,
    // second 0.
    EXPECT_THROW(ParseTimestampCompact(QStringLiteral("20240307246000")), EConvertError);
}

// The message quotes the part that failed, not the whole input, with numbers written without
// padding: "20241301" is cut into 2024, 13 and 01 and reported as « 1/13/2024 », while "2024ab07"
// is reported as « ab » because the month fails as a number before a date is built.
TEST(DateParsing, ConversionErrorsSpeakFrench)
{
    const struct
    {
        std::function<void()> convert;
        const char *message;
    } cases[] = {
        {[] { MakeDate(30, 2, 2024); }, "« 30/2/2024 » n'est pas une date."},
        {[] { ParseDateYYYYMMDD(QStringLiteral("20241301")); }, "« 1/13/2024 » n'est pas une date."},
        {[] { ParseTimestampCompact(QStringLiteral("20240307246000")); }, "« 24:60:0 » n'est pas une heure."},
        {[] { ParseDateYYYYMMDD(QStringLiteral("2024ab07")); }, "« ab » n'est pas un nombre entier."},
        {[] { StrToInt(QStringLiteral("12,5")); }, "« 12,5 » n'est pas un nombre entier."},
    };
    for (const auto &c : cases) {
        try {
            c.convert();
            // Reached only when convert() did not throw. Without this line a conversion that
            // wrongly succeeds would pass the test unnoticed.
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

// Month names come in French and Dutch or English spellings, three or four letters long, in
// capitals. The Try form returns a bool and fills a date and a message; the plain form returns the
// date alone.
TEST(DateParsing, IdentityCardBirthDate)
{
    // The 21 forms as the card writes them, padded or not.
    const struct
    {
        const char *month;
        int number;
    } months[] = {{"JAN ", 1},  {"FEV ", 2},  {"FEB ", 2},  {"MARS", 3},  {"MAAR", 3},  {"AVR ", 4},
                  {"APR ", 4},  {"MAI ", 5},  {"MEI ", 5},  {"JUIN", 6},  {"JUN", 6},   {"JUIL", 7},
                  {"JUL", 7},   {"AOUT", 8},  {"AUG", 8},   {"SEPT", 9},  {"SEP", 9},   {"OCT ", 10},
                  {"OKT ", 10}, {"NOV ", 11}, {"DEC ", 12}};
    for (const auto &m : months) {
        const QString month = QString::fromUtf8(m.month);
        // Three spacings of the same date. For "JAN " the first two both give two blanks before
        // the year and the third gives one; for "JUN", which has no padding in the table, the
        // first has one blank and the second two.
        const QStringList texts{QString(QStringLiteral("15 ") + month + QStringLiteral(" 1975")),
                                QString(QStringLiteral("15 ") + month.trimmed() + QStringLiteral("  1975")),
                                QString(QStringLiteral("15 ") + month.trimmed() + QStringLiteral(" 1975"))};
        for (const QString &text : texts) {
            // Declared inside the loop so that a date or message left by the previous text cannot
            // satisfy the checks.
            TDateTime date;
            QString message;
            EXPECT_TRUE(TryParseEidBirthDate(text, date, message)) << text.toStdString();
            EXPECT_EQ(date, D(1975, m.number, 15)) << text.toStdString();
            EXPECT_TRUE(message.isEmpty());
        }
    }
    // Unreadable texts: a French reason and the date 0, never an exception.
    const struct
    {
        const char *text;
        // Two reasons are told apart: an unknown month, which includes lower-case "jan" and a text
        // with no day or year, and a known month whose day is not a number or does not exist, as
        // in 31 FEV.
        const char *reason;
    } bad[] = {{"15 JANV 1975", "Le mois de la date de naissance lue sur la carte d'identité n'est pas reconnu : "
                                "15 JANV 1975"},
               {"15 jan  1975", "Le mois de la date de naissance lue sur la carte d'identité n'est pas reconnu : "
                                "15 jan  1975"},
               {"JAN", "Le mois de la date de naissance lue sur la carte d'identité n'est pas reconnu : JAN"},
               {"xx JAN  1975", "La date de naissance lue sur la carte d'identité est incorrecte : xx JAN  1975"},
               {"31 FEV  1975", "La date de naissance lue sur la carte d'identité est incorrecte : 31 FEV  1975"}};
    for (const auto &b : bad) {
        // Starts from a real date, so the IsZero check below proves that a failure clears the
        // output and does not just leave it alone.
        TDateTime date = D(2000, 1, 1);
        QString message;
        EXPECT_FALSE(TryParseEidBirthDate(QString::fromUtf8(b.text), date, message)) << b.text;
        EXPECT_EQ(message, QString::fromUtf8(b.reason));
        EXPECT_TRUE(date.IsZero());
        EXPECT_NO_THROW(EXPECT_TRUE(ParseEidBirthDate(QString::fromUtf8(b.text)).IsZero()));
    }
}

TEST(DateParsing, WorkstationShortDateAndTime)
{
    // Two results depend on today: "7/3" takes the year 2025 from the clock, and two-digit years
    // fall in a window that starts fifty years back, so 75 is 1975 and 74 is 2074. With the real
    // clock these rows would change from year to year.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 5, 20, 10, 0, 0));
    // Different from the zero date, so the rows prove that the caller's own default comes back.
    // The lambdas below repeat -7 because capturing this variable would stop them converting to a
    // function pointer.
    const TDateTime fallback(-7);
    ExpectParses([](const QString &t) { return StrToDateDefault(t, TDateTime(-7)); },
                 {
                     {"07/03/2024", D(2024, 3, 7)},
                     {" 7/3/2024 ", D(2024, 3, 7)},
                     {"7/3", D(2025, 3, 7)},
                     {"1/1/75", D(1975, 1, 1)}, // fifty years around today
                     {"1/1/74", D(2074, 1, 1)},
                     {"7-3-2024", fallback},
                     {"31/02/2024", fallback},
                     {"7/3/2024 12:00", fallback},
                     {"", fallback},
                 });
    EXPECT_TRUE(IsValidDate(QStringLiteral("29/02/2024")));
    EXPECT_FALSE(IsValidDate(QStringLiteral("29/02/2023")));
    Clock::Reset();

    // Minutes and seconds may be left out, "9" being nine o'clock, and milliseconds follow a
    // comma. An hour of 25 or an "h" as separator gives the fallback.
    ExpectParses([](const QString &t) { return StrToTimeDefault(t, TDateTime(-7)); },
                 {
                     {"9:05", TDateTime::EncodeTime(9, 5, 0)},
                     {"09:05:37", TDateTime::EncodeTime(9, 5, 37)},
                     {"09:05:37,250", TDateTime::EncodeTime(9, 5, 37, 250)},
                     {"9", TDateTime::EncodeTime(9, 0, 0)},
                     {"25:00", fallback},
                     {"9h05", fallback},
                     {"", fallback},
                 });
}

TEST(DateParsing, EncodeChecksTheCalendar)
{
    struct Case
    {
        int y, m, d;
        bool ok;
    };
    // Years run from 1 to 9999, and the leap rule for centuries counts: 1900 has no 29 February,
    // 2000 has one.
    const Case cases[] = {
        {2023, 2, 29, false}, {2000, 2, 29, true},  {1900, 2, 29, false}, {2024, 2, 29, true},
        {0, 1, 1, false},     {10000, 1, 1, false}, {2024, 13, 1, false}, {2024, 4, 31, false},
        {1, 1, 1, true},      {9999, 12, 31, true},
    };
    for (const Case &c : cases) {
        TDateTime date;
        EXPECT_EQ(TryEncodeDate(c.y, c.m, c.d, date), c.ok) << c.y << "-" << c.m << "-" << c.d;
    }
    TDateTime t;
    // The ranges stop at 23 hours and 999 milliseconds; midnight cannot be written as 24:00.
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, t));
    EXPECT_TRUE(TryEncodeTime(23, 59, 59, 999, t));
    EXPECT_THROW(MakeDate(30, 2, 2024), EConvertError);
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2100, 2), 28);

    // Before the epoch the time is taken off a negative date.
    TDateTime v;
    // 29 December 1899 is day -1, and 6:00 is a quarter of a day, hence -1.25. ASSERT is used
    // because v is read next. Decoding must split off the fraction towards zero: rounding down to
    // -2 and adding 0.75 would give the 28th at 18:00.
    ASSERT_TRUE(TryEncodeDateTime(1899, 12, 29, 6, 0, 0, 0, v));
    EXPECT_EQ(v.Value(), -1.25);
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(v, y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QList<int>({y, mo, d, h, mi, s, ms}), QList<int>({1899, 12, 29, 6, 0, 0, 0}));
}

// An argument of -1 keeps that part of the value. The order is year, month, day, hour, minute,
// second, millisecond, so the first call below sets day 28 and minute 0 and leaves 10 hours and 30
// seconds as they were.
TEST(DateParsing, RecodeKeepsPartsAndReportsImpossibleOnes)
{
    const TDateTime v = TDateTime::EncodeDateTime(2023, 2, 1, 10, 20, 30);
    EXPECT_EQ(RecodeDateTime(v, -1, -1, 28, -1, 0, -1, -1),
              TDateTime::EncodeDateTime(2023, 2, 28, 10, 0, 30));
    EXPECT_EQ(RecodeTime(v, 8, -1, -1, 500), TDateTime::EncodeDateTime(2023, 2, 1, 8, 20, 30, 500));
    TDateTime result;
    EXPECT_FALSE(TryRecodeDateTime(v, -1, -1, 30, -1, -1, -1, -1, result));

    struct Case
    {
        TDateTime value;
        const char *message;
    };
    // The message shows the parts after replacement: the kept year and time beside the new month 2
    // and day 30. When the starting value is the zero date, the kept parts are shown as question
    // marks.
    const Case cases[] = {
        {v, "« 2023/2/30 10:20:30,0 » n'est pas une date et une heure."},
        {TDateTime(), "« ?/2/30 ?:?:?,? » n'est pas une date et une heure."},
    };
    for (const Case &c : cases) {
        try {
            RecodeDateTime(c.value, -1, 2, 30, -1, -1, -1, -1);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
        }
    }
}

TEST(DateParsing, EndsOfDayAndMonth)
{
    // The result is the last millisecond of the month, whatever the time given. Day 29 checks that
    // the last day itself does not roll over into March.
    for (int day : {1, 15, 29})
        EXPECT_EQ(EndOfMonth(TDateTime::EncodeDateTime(2024, 2, day, 13, 0, 0)),
                  TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_EQ(EndOfMonth(D(2023, 12, 3)), TDateTime::EncodeDateTime(2023, 12, 31, 23, 59, 59, 999));
    EXPECT_EQ(EndOfTheDay(D(2024, 3, 7)).ToDateTime(),
              QDateTime(QDate(2024, 3, 7), QTime(23, 59, 59, 999), Qt::UTC));
}

TEST(DateParsing, IntervalsInSeconds)
{
    const TDateTime ten = TDateTime::EncodeDateTime(2024, 3, 7, 10, 0, 0);
    const TDateTime before = TDateTime::EncodeDateTime(2024, 3, 7, 9, 58, 30);
    EXPECT_EQ(SecondsBetween(ten, before), 90);
    EXPECT_EQ(SecondsBetween(before, ten), 90);
    // Far beyond the 24 days that 32-bit milliseconds hold.
    EXPECT_EQ(SecondsBetween(D(2024, 1, 1), D(2024, 3, 1)), 60LL * 86400);
    // A hundred years of 365 days plus 24 leap days, 1904 to 1996; 1900 is not a leap year.
    EXPECT_EQ(SecondsBetween(D(1900, 1, 1), D(2000, 1, 1)), 36524LL * 86400);

    // The millisecond count starts one day before 1 January of year 1, so that date is already at
    // 86400000.
    EXPECT_EQ(DateTimeToMilliseconds(D(1, 1, 1)), 86400000LL);
    // From -1.25 to the epoch there are 18 hours, or 64800000 ms. Multiplying -1.25 by the length
    // of a day would give 30 hours instead.
    EXPECT_EQ(DateTimeToMilliseconds(TDateTime(-1.25)) - DateTimeToMilliseconds(TDateTime()),
              -86400000LL + 6 * 3600000LL);

    // The seconds come first and are taken off the date; a negative number moves it forward.
    EXPECT_EQ(SubtractSeconds(90, ten), before);
    EXPECT_EQ(SubtractSeconds(3600, TDateTime::EncodeDateTime(2024, 3, 7, 0, 30, 0)),
              TDateTime::EncodeDateTime(2024, 3, 6, 23, 30, 0));
    EXPECT_EQ(SubtractSeconds(-60, ten), TDateTime::EncodeDateTime(2024, 3, 7, 10, 1, 0));
}

// The limits apply to the starting value as well as to the result: NaN, infinity and day 2958466,
// one past 31 December 9999, are refused even when zero seconds are taken off.
TEST(DateParsing, ReckoningOutsideTheCalendarRaises)
{
    // Leaves exactly 59 seconds before the end of the calendar, so -59 is accepted and -60, which
    // would reach the year 10000, is not.
    const TDateTime last = TDateTime::EncodeDateTime(9999, 12, 31, 23, 59, 0);
    const TDateTime first = D(1, 1, 1);
    struct Case
    {
        TDateTime value;
        qint64 seconds;  // taken off the value
        const char *iso; // nullptr: EConvertError
    };
    // The last row passes the multiplication but not the addition: 9223372036854775 seconds still
    // fit in 64 bits as milliseconds, and adding the 86400000 of the first date goes over the
    // limit.
    const Case cases[] = {
        {TDateTime(kNaN), 0, nullptr},
        {TDateTime(kInf), 0, nullptr},
        {TDateTime(-1e300), 0, nullptr},
        {TDateTime(2958466.0), 0, nullptr},
        {last, -59, "9999-12-31 23:59:59"},
        {last, -60, nullptr},
        {first, 0, "0001-01-01 00:00:00"},
        {first, 1, nullptr},
        {last, std::numeric_limits<qint64>::max(), nullptr}, // the milliseconds overflow
        {last, std::numeric_limits<qint64>::min(), nullptr},
        {first, -9223372036854775, nullptr},
    };
    for (const Case &c : cases) {
        if (c.iso)
            EXPECT_EQ(SubtractSeconds(c.seconds, c.value).ToIsoText(), QString::fromLatin1(c.iso))
                << c.seconds;
        else
            EXPECT_THROW(SubtractSeconds(c.seconds, c.value), EConvertError)
                << c.value.Value() << " " << c.seconds;
    }
    EXPECT_THROW(DateTimeToMilliseconds(TDateTime(kNaN)), EConvertError);
    EXPECT_THROW(SecondsBetween(D(2024, 3, 7), TDateTime(1e19)), EConvertError);
    // Days after the epoch plus days before it, then 86340 seconds for 23:59:00.
    EXPECT_EQ(SecondsBetween(first, last), (2958465LL + 693593) * 86400 + 86340);
    EXPECT_EQ(ConvertErrorMessage([&] { SubtractSeconds(-60, last); }),
              QStringLiteral("Décaler la date de -60 secondes la ferait sortir des dates possibles (du 1er "
                             "janvier de l'an 1 au 31 décembre 9999)."));

    // No month, no days; a date of no calendar has no end of month.
    for (int month : {0, 13, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(DaysInMonth(2024, month), 0) << month;
    EXPECT_THROW(EndOfMonth(TDateTime(kNaN)), EConvertError);
    // Preset to 1 so that the zeros below must have been written by the call. Decoding reports a
    // value outside the calendar by a zero year, month and day, where EndOfMonth throws.
    int y = 1, mo = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
    DecodeDateTime(TDateTime(kInf), y, mo, d, h, mi, s, ms);
    EXPECT_EQ(QList<int>({y, mo, d}), QList<int>({0, 0, 0}));
}

TEST(DateParsing, TimesOfDaysBeforeTheEpoch)
{
    // Before the epoch the time is taken off the negative day: -36522.5 is
    // 1 January 1800 at noon, not the 2nd.
    const TDateTime noon = TDateTime::EncodeDateTime(1800, 1, 1, 12, 0, 0);
    EXPECT_EQ(noon.Value(), -36522.5);
    // Simply adding 0.5 to day -36522 would give -36521.5, which reads as noon on the 2nd.
    EXPECT_EQ(AtTimeOfDay(D(1800, 1, 1), TDateTime::EncodeTime(12, 0, 0)), noon);
    EXPECT_EQ(AtTimeOfDay(D(2024, 3, 7), TDateTime::EncodeTime(6, 0, 0)).Value(), 45358.25);
    EXPECT_EQ(ParseTimestampCompact(QStringLiteral("18000101120000")), noon);
    // One second into the first day has a value slightly below that of its midnight, so a plain
    // lower bound on the number would refuse it.
    EXPECT_EQ(ParseTimestampCompact(QStringLiteral("00010101000001")).ToIsoText(),
              QStringLiteral("0001-01-01 00:00:01"));
}

TEST(DateParsing, PeriodsOverlapStrictly)
{
    // Periods that share just a boundary do not overlap; moving the end one day past d2 makes them
    // overlap. A zero end does not mean open-ended: two periods starting on d1 without an end give
    // false, while one starting on d2 still falls inside d1 to d3.
    const TDateTime d1 = D(2024, 3, 1), d2 = D(2024, 3, 10), d3 = D(2024, 3, 20);
    struct Case
    {
        TDateTime s1, e1, s2, e2;
        bool overlap;
    };
    const Case cases[] = {
        {d1, d2, d2, d3, false}, // touching
        {d1, d3, d2, d3, true},
        {d2, d3, d1, d2 + 1, true},
        {d1, TDateTime(), d1, TDateTime(), false},
        {d1, d3, d2, TDateTime(), true},
        {d3, TDateTime(), d1, d2, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PeriodsOverlap(c.s1, c.e1, c.s2, c.e2), c.overlap)
            << c.s1.Value() << " " << c.e1.Value() << " " << c.s2.Value() << " " << c.e2.Value();
}

/*
 * Checks the number, amount, phone and random-value routines of core/base against tables of inputs
 * and expected results. Most tests declare a small row type, fill a constant array with it and
 * loop over the rows, adding the input to the failure message so that the failing row can be
 * found. Refused input is expected to raise EConvertError or to give the routine's fallback value,
 * depending on the routine. The tests share no mutable state, so their order doesn't matter.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/DateParsing.h"
#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"

#include <QSet>
#include <cfloat>
#include <climits>
#include <cmath>

namespace {
// Starting from text rather than from a double lets amounts such as 0.005 or -0.004 reach the
// routines as exact ten-thousandths, with no binary error that could tip a tie.
Currency Eur(const char *text)
{
    return Currency::FromString(QString::fromLatin1(text));
}

// The expected amounts group thousands with this character. Building it from its code point keeps
// it distinguishable from the ordinary space in the tables.
const QString kNbsp(QChar(0x00A0));
} // namespace

TEST(NumberRoutines, NumberInWords)
{
    struct Case
    {
        int n;
        const char *words;
    };
    // The leading space belongs to the result, and the negative row has none before "moins". The
    // plural s of "quatre-vingts" and "cents" appears only when nothing follows: 80 and 200 have
    // it, while 81, 201 and 80000 don't.
    const Case cases[] = {
        {0, " zéro"},
        {1, " un"},
        {17, " dix sept"},
        {21, " vingt et un"},
        {71, " septante et un"},
        {80, " quatre-vingts"},
        {81, " quatre-vingt un"},
        {91, " nonante un"},
        {100, " cent"},
        {180, " cent quatre-vingts"},
        {200, " deux cents"},
        {201, " deux cent un"},
        {300, " trois cents"},
        {1000, " mille"},
        {2000, " deux mille"},
        {80000, " quatre-vingt mille"},
        {100000, " cent mille"},
        {1000000, " un million"},
        {1001000, " un million mille"},
        {2000000, " deux millions"},
        {2000000000, " deux milliards"},
        {-5, "moins cinq"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NumberInWords(c.n), QString::fromUtf8(c.words)) << c.n;
    // INT_MIN has no positive counterpart in an int, so a plain negation before wording it would
    // overflow. Only the start is compared here; the whole text is compared in
    // AmountsAtTheEdgesOfTheirRange.
    EXPECT_TRUE(NumberInWords(INT_MIN).startsWith(QStringLiteral("moins deux milliards")));
}

TEST(NumberRoutines, AmountInWords)
{
    struct Case
    {
        const char *amount;
        const char *words;
    };
    // A text that begins with "un" gets an apostrophe in place of the leading space, even when
    // only cents are present. Half a cent (0.005) is worded as zero euro, whereas FormatAmount
    // rounds its ties up to the next cent.
    const Case cases[] = {
        {"1", "'un euro"},        {"2.5", " deux euros cinquante cents"},
        {"0.01", "'un cent"},     {"0", " zéro euro"},
        {"0.005", " zéro euro"},  {"21.10", " vingt et un euros dix cents"},
        {"1000", " mille euros"}, {"1.01", "'un euro un cent"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AmountInWords(Eur(c.amount)), QString::fromUtf8(c.words)) << c.amount;
}

TEST(NumberRoutines, AmountsWithTheEuroSign)
{
    struct Case
    {
        const char *amount;
        QString plain, twoDecimals;
    };
    // The plain form drops the decimals only for whole amounts that aren't negative: 1234 has
    // none, but -5 is shown as -5,00. An amount that rounds to zero loses its minus sign, as
    // -0.004 shows.
    const Case cases[] = {
        {"1234", "1" + kNbsp + "234  €", "1" + kNbsp + "234,00  €"},
        {"0", "0  €", "0,00  €"},
        {"-5", "-5,00  €", "-5,00  €"},
        {"1234.5", "1" + kNbsp + "234,50  €", "1" + kNbsp + "234,50  €"},
        {"0.125", "0,13  €", "0,13  €"}, // ties away from zero
        {"-0.125", "-0,13  €", "-0,13  €"},
        {"-0.004", "0,00  €", "0,00  €"},
        {"1234567.891", "1" + kNbsp + "234" + kNbsp + "567,89  €", "1" + kNbsp + "234" + kNbsp + "567,89  €"},
    };
    // The FormatMonnaie expectation is derived from the two-decimal column, so the table needs no
    // third one. It works on a copy because replace edits the string in place.
    for (const Case &c : cases) {
        EXPECT_EQ(FormatAmount(Eur(c.amount)), c.plain) << c.amount;
        EXPECT_EQ(FormatAmount2Dec(Eur(c.amount)), c.twoDecimals) << c.amount;
        // The money format of the meal pages: the same figures, one space.
        EXPECT_EQ(FormatMonnaie(Eur(c.amount)), QString(c.twoDecimals).replace(QStringLiteral("  €"), QStringLiteral(" €")))
            << c.amount;
    }
}

TEST(NumberRoutines, RoundingGoesAwayFromZero)
{
    struct HalfUp
    {
        double x;
        qint64 expected;
    };
    // Only the first element names HalfUp. The compiler deduces the type of the list from it, and
    // the other braces are then converted to that type.
    for (const HalfUp &c :
         {HalfUp{2.5, 3}, {2.49, 2}, {-2.5, -3}, {-2.4, -2}, {-2.6, -3}, {0.5, 1}, {-0.4, 0}})
        EXPECT_EQ(RoundHalfUp(c.x), c.expected) << c.x;

    struct ToDigits
    {
        // The digits are the power of ten of the last place kept: -2 keeps hundredths and 2 keeps
        // hundreds. Zero is a special case that behaves like -2, so 1.234 gives 1.23.
        int digits;
        double x, expected;
    };
    // 1.005 and 2.675 are stored as doubles slightly below the tie, yet they must round up to 1.01
    // and 2.68. A routine that scales and rounds without allowing for this would give 1.00 and
    // 2.67.
    const ToDigits cases[] = {
        {0, 1.234, 1.23}, {-2, 1.235, 1.24}, {-2, 1.005, 1.01}, {0, -1.005, -1.01}, {2, 1234, 1200},
        {2, 1250, 1300},  {-1, -2.25, -2.3}, {1, 14.9, 10},     {-2, 2.675, 2.68},  {-3, 1.0004, 1.0},
    };
    // The comparison tolerates a few units in the last place, since scaling by a power of ten and
    // back may not land on the exact double of the literal.
    for (const ToDigits &c : cases)
        EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.x), c.expected) << c.digits << " " << c.x;
    // Truncation goes toward zero, so -2.7 gives -2 where a floor would give -3.
    EXPECT_EQ(TruncToFloat(-2.7), -2.0);
    EXPECT_EQ(TruncToFloat(2.7), 2.0);
}

TEST(NumberRoutines, NumbersBeyondTheirTypesAreRefused)
{
    // Rounding to a 64-bit integer: a refusal rather than a wrapped value.
    struct HalfUp
    {
        double x;
        bool ok;
        qint64 expected;
    };
    // The accepted range is lopsided: -2^63 is itself a qint64, while +2^63 is one too many.
    // 4503599627370497 is 2^52 + 1, where doubles are 1 apart: adding 0.5 would fall on a tie and
    // round to the even neighbour ending in 498, so a simple floor(x + 0.5) would be off by one.
    const HalfUp halfUps[] = {
        {kNaN, false, 0},
        {kInf, false, 0},
        {-kInf, false, 0},
        {1e19, false, 0},
        {0x1p63, false, 0}, // INT64_MAX + 1
        {-0x1p63, true, std::numeric_limits<qint64>::min()},
        {9223372036854774784.0, true, 9223372036854774784}, // the largest double below 2^63
        {1e15, true, 1000000000000000},                     // whole numbers stay whole
        {4503599627370497.0, true, 4503599627370497},
        {-1e15 - 0.5, true, -1000000000000001},
        {1e15 + 0.25, true, 1000000000000000},
    };
    for (const HalfUp &c : halfUps) {
        if (c.ok)
            EXPECT_EQ(RoundHalfUp(c.x), c.expected) << c.x;
        else
            EXPECT_THROW(RoundHalfUp(c.x), EConvertError) << c.x;
    }
    // The message quotes the refused value and has a different ending for a value that isn't a
    // number than for one that is too large.
    EXPECT_EQ(ConvertErrorMessage([] { RoundHalfUp(kNaN); }),
              QStringLiteral("Impossible d'arrondir nan à un nombre entier : ce n'est pas un nombre."));
    EXPECT_EQ(ConvertErrorMessage([] { RoundHalfUp(1e19); }),
              QStringLiteral("Impossible d'arrondir 1e+19 à un nombre entier : la valeur est trop grande."));

    struct ToDigits
    {
        int digits;
        double x, expected;
    };
    // A place finer than the double can hold leaves the value alone, even for 10 to the power 400,
    // which no double can represent. A place far coarser than the value gives 0. At 19 digits the
    // unit is 1e19, so 1.5e19 rounds up to 2e19, while 4e18 is less than half a unit and becomes
    // 0.
    const ToDigits toDigits[] = {
        {INT_MIN, 1.25, 1.25}, {-19, 1.25, 1.25}, {-400, 1e-320, 1e-320}, {19, 1.5e19, 2e19},
        {19, 4e18, 0},         {INT_MAX, 5, 0},   {400, -5, 0},           {-2, 1e300, 1e300},
        {-2, 1e13, 1e13},      {-2, kInf, kInf},
    };
    for (const ToDigits &c : toDigits)
        EXPECT_EQ(RoundToDigits(c.digits, c.x), c.expected) << c.digits << " " << c.x;
    // NaN never equals itself, so this case can't be a row of the table above.
    EXPECT_TRUE(std::isnan(RoundToDigits(-2, kNaN)));

    // Texts beyond the doubles, and floats beyond the float.
    struct Text
    {
        const char *text;
        bool isFloat;
        float single;
    };
    // The two columns part at 1e39: it is a valid double, so IsFloat accepts it, but it exceeds
    // the largest float (about 3.4e38), so the default -1 comes back. 1e-400 is refused instead of
    // being read as zero.
    const Text texts[] = {
        {"1e400", false, -1}, {"-1e400", false, -1}, {"1e-400", false, -1},
        {"nan", false, -1},   {"inf", false, -1},    {"1e39", true, -1},
        {"-1e39", true, -1},  {"1e38", true, 1e38f}, {"1,5e-3", true, 0.0015f},
    };
    for (const Text &c : texts) {
        EXPECT_EQ(IsFloat(QString::fromLatin1(c.text)), c.isFloat) << c.text;
        EXPECT_EQ(StrToSingleDefault(QString::fromLatin1(c.text), -1), c.single) << c.text;
    }
    // The largest doubles are written so that they read back.
    for (double x : {DBL_MAX, -DBL_MAX, 1.7976931348623e308, DBL_TRUE_MIN}) {
        // The equality below is exact. Fifteen digits would write DBL_MAX as 1.79769313486232e308,
        // which is beyond the doubles and couldn't be read again, so these values need more
        // digits.
        double back = 0;
        EXPECT_TRUE(TryStrToFloat(FloatToStr(x), back)) << FloatToStr(x).toStdString();
        EXPECT_EQ(back, x) << FloatToStr(x).toStdString();
    }
}

TEST(NumberRoutines, AmountsAtTheEdgesOfTheirRange)
{
    struct Case
    {
        std::int64_t raw;
        QString twoDecimals;
        const char *words;
    };
    // Raw counts are ten-thousandths of a euro: 30000000000000 is three thousand million euros,
    // already more than an int can hold. Both ends of the 64-bit range round their last digits,
    // 5808 and 5807, to 58 cents.
    const Case cases[] = {
        {std::numeric_limits<std::int64_t>::min(),
         "-922" + kNbsp + "337" + kNbsp + "203" + kNbsp + "685" + kNbsp + "477,58  €", " zéro euro"},
        {std::numeric_limits<std::int64_t>::max(),
         "922" + kNbsp + "337" + kNbsp + "203" + kNbsp + "685" + kNbsp + "477,58  €",
         " neuf cent vingt deux billions trois cent trente sept milliards deux cent trois millions six cent "
         "quatre-vingt cinq mille quatre cent septante sept euros cinquante huit cents"},
        {30000000000000, "3" + kNbsp + "000" + kNbsp + "000" + kNbsp + "000,00  €", " trois milliards euros"},
        {10000000000010000, "1" + kNbsp + "000" + kNbsp + "000" + kNbsp + "000" + kNbsp + "001,00  €",
         "'un billion un euros"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatAmount2Dec(Currency::FromRaw(c.raw)), c.twoDecimals) << c.raw;
        EXPECT_EQ(AmountInWords(Currency::FromRaw(c.raw)), QString::fromUtf8(c.words)) << c.raw;
    }
    EXPECT_EQ(NumberInWords(INT_MIN),
              QStringLiteral("moins deux milliards cent quarante sept millions quatre "
                             "cent quatre-vingt trois mille six cent quarante huit"));
}

TEST(NumberRoutines, NumericTexts)
{
    struct Case
    {
        const char *text;
        bool isFloat, anySeparator, isInteger, isDigits;
    };
    // The comma is the decimal separator, so "12.5" is a float only for IsFloatAnySeparator.
    // IsInteger also checks the int range, refusing 2147483648, whereas IsDigits looks only at the
    // characters and accepts it but refuses any sign.
    const Case cases[] = {
        {"12,5", true, true, false, false},       {"12.5", false, true, false, false},
        {",5", true, true, false, false},         {"-1,5E3", true, true, false, false},
        {"1,2,3", false, false, false, false},    {"12", true, true, true, true},
        {"0123", true, true, true, true},         {"-12", true, true, true, false},
        {"2147483647", true, true, true, true},   {"2147483648", true, true, false, true},
        {"-2147483648", true, true, true, false}, {"12a", false, false, false, false},
        {"1 2", false, false, false, false},      {"", false, false, false, false},
        {"1e", false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(IsFloat(t), c.isFloat) << c.text;
        EXPECT_EQ(IsFloatAnySeparator(t), c.anySeparator) << c.text;
        EXPECT_EQ(IsInteger(t), c.isInteger) << c.text;
        EXPECT_EQ(IsDigits(t), c.isDigits) << c.text;
    }
    // Blanks around the number are ignored, but a dot isn't accepted as separator, so the next
    // line gets the default.
    EXPECT_FLOAT_EQ(StrToSingleDefault(QStringLiteral(" 12,5 "), 0), 12.5f);
    EXPECT_FLOAT_EQ(StrToSingleDefault(QStringLiteral("12.5"), -1), -1.0f);

    EXPECT_EQ(KeepDigits(QStringLiteral("N° 41-23")), QStringLiteral("4123"));
    EXPECT_EQ(DigitsToInt(QStringLiteral("N° 41-23")), 4123);
    // A text without digits gives 0, but a number too large for an int raises an error, so callers
    // can't take 0 as proof that a number was there.
    EXPECT_EQ(DigitsToInt(QStringLiteral("abc")), 0);
    EXPECT_THROW(DigitsToInt(QStringLiteral("BE 99999999999")), EConvertError);
    EXPECT_EQ(StripLeadingZeros(QStringLiteral("0120")), QStringLiteral("120"));
    // One zero is kept when there is nothing else, and an empty text also gives "0", so the result
    // is never empty in these cases.
    EXPECT_EQ(StripLeadingZeros(QStringLiteral("000")), QStringLiteral("0"));
    EXPECT_EQ(StripLeadingZeros(QString()), QStringLiteral("0"));
}

TEST(NumberRoutines, ScoreFractions)
{
    struct Case
    {
        const char *text;
        bool ok;
        int points, maximum;
    };
    // Both sides must be whole numbers, the maximum can't be zero and the points can't exceed it.
    // Blanks around the slash are allowed.
    const Case cases[] = {
        {"12 / 20", true, 12, 20}, {"20/20", true, 20, 20},  {"0/10", true, 0, 10}, {"21/20", false, 0, 0},
        {"12/0", false, 0, 0},     {"/20", false, 0, 0},     {"12/", false, 0, 0},  {"12", false, 0, 0},
        {"1a/20", false, 0, 0},    {"12/20/3", false, 0, 0},
    };
    for (const Case &c : cases) {
        // Starting at -1 for every row ensures that the values compared after a success were
        // written by this call and not left by an earlier row.
        int points = -1, maximum = -1;
        EXPECT_EQ(ParseScoreFraction(QString::fromLatin1(c.text), points, maximum), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(points, c.points) << c.text;
            EXPECT_EQ(maximum, c.maximum) << c.text;
        }
    }
}

TEST(NumberRoutines, SortComparisons)
{
    EXPECT_EQ(CompareAmountOrder(true, Eur("1"), Eur("2")), -1);
    EXPECT_EQ(CompareAmountOrder(false, Eur("1"), Eur("2")), 1);
    EXPECT_EQ(CompareAmountOrder(false, Eur("2"), Eur("2")), 0);
    EXPECT_EQ(CompareFloatOrder(true, 2.5, 1.5), 1);
    EXPECT_EQ(CompareFloatOrder(false, 2.5, 1.5), -1);

    struct Case
    {
        const char *a, *b;
        int ascending;
    };
    // Letters outside A-Z aren't folded, so É (201) sorts before é (233), whereas "Dupont" and
    // "DUPONT" are equal. A text that is the start of another sorts first.
    const Case cases[] = {
        {"abc", "ABD", -1}, {"Dupont", "DUPONT", 0}, {"ab", "abc", -1}, {"z", "a", 1},
        {"é", "z", 1},      {"œuvre", "école", -1}, // Windows-1252 order: œ is 156, é 233
        {"É", "é", -1},     {"_", "a", 1},          // only A-Z folds: "a" compares as "A" (65)
    };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(CompareTextOrder(true, a, b), c.ascending) << c.a << " " << c.b;
        // Descending order is the exact opposite, and equal texts stay 0 both ways.
        EXPECT_EQ(CompareTextOrder(false, a, b), -c.ascending) << c.a << " " << c.b;
    }
}

TEST(NumberRoutines, PhoneNumbers)
{
    struct Case
    {
        const char *number;
        bool plus;
        const char *e164, *countryCode;
    };
    // The two routines part on numbers starting with 00. For 0033612345678 the E164 form drops the
    // two zeros, while the country code form replaces just the first zero with 32. For 475123456,
    // without a zero, only the E164 form adds 32.
    const Case cases[] = {
        {"0475123456", false, "32475123456", "32475123456"},
        {"0475123456", true, "+32475123456", "+32475123456"},
        {"475123456", false, "32475123456", "475123456"},
        {"0033612345678", false, "33612345678", "32033612345678"},
        {"0032475123456", false, "32475123456", "32032475123456"},
        {"0034612345678", true, "+34612345678", "+32034612345678"},
        {"0044791112345", false, "0044791112345", "32044791112345"},
        {"+32475123456", true, "32475123456", "32475123456"},
        {"32475123456", true, "+32475123456", "+32475123456"},
    };
    for (const Case &c : cases) {
        const QString n = QString::fromLatin1(c.number);
        EXPECT_EQ(FormatPhoneE164(n, c.plus), QString::fromLatin1(c.e164)) << c.number << " " << c.plus;
        EXPECT_EQ(FormatPhoneCountryCode(n, c.plus), QString::fromLatin1(c.countryCode)) << c.number;
    }

    EXPECT_EQ(FormatPhoneE164(QString(), true), QString());

    struct International
    {
        const char *number, *expected;
    };
    // A mobile number (04...) gets 0032 in place of its zero, while 021234567 stays as it is. A
    // plus becomes 00, and the five-character text gives an empty result.
    const International intl[] = {
        {"0475123456", "0032475123456"},    {"021234567", "021234567"},        {"12345", ""},
        {"+32475123456", "0032475123456"},  {"+33612345678", "0033612345678"}, {"35212345", "0035212345"},
        {"0033612345678", "0033612345678"},
    };
    for (const International &c : intl)
        EXPECT_EQ(FormatPhoneInternational(QString::fromLatin1(c.number)), QString::fromLatin1(c.expected))
            << c.number;
}

TEST(NumberRoutines, RandomValuesUseTheWholeAlphabets)
{
    // With 25 possible letters, an even draw of 2000 practically can't miss the first or the last,
    // so the two contains checks reveal a range that is one letter short. The letter z is outside
    // the alphabet.
    const QString letters = RandomLetters(2000);
    ASSERT_EQ(letters.size(), 2000);
    for (QChar c : letters)
        ASSERT_TRUE(c >= u'a' && c <= u'y') << int(c.unicode());
    EXPECT_TRUE(letters.contains(u'a'));
    EXPECT_TRUE(letters.contains(u'y'));
    EXPECT_TRUE(RandomLetters(0).isEmpty());

    // The sets leave out characters that are easily confused: I, L and O among the capitals, l
    // among the small letters, and 0 among the digits.
    const QString capitals = QStringLiteral("ABCDEFGHJKMNPQRSTUVWXYZ");
    const QString smalls = QStringLiteral("abcdefghijkmnopqrstuvwxyz");
    const QString digits = QStringLiteral("123456789");
    const QString symbols = QStringLiteral("@-*+/.?");
    auto countIn = [](const QString &password, const QString &set) {
        return std::count_if(password.begin(), password.end(), [&](QChar c) { return set.contains(c); });
    };
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString p = GenerateStrongPassword();
        ASSERT_EQ(p.size(), 10);
        EXPECT_GE(countIn(p, capitals), 1) << p.toStdString();
        EXPECT_GE(countIn(p, smalls), 1) << p.toStdString();
        EXPECT_GE(countIn(p, digits), 1) << p.toStdString();
        EXPECT_EQ(countIn(p, symbols), 1) << p.toStdString();
        // The four sets don't overlap, so a count of ten means that no character comes from
        // outside them.
        EXPECT_EQ(countIn(p, capitals + smalls + digits + symbols), 10) << p.toStdString();
        seen.insert(p);
    }
    // A few repeats are tolerated, but a generator that is stuck or restarts from the same seed
    // would fail here.
    EXPECT_GT(seen.size(), 45);
}

TEST(NumberRoutines, StaggerDependsOnlyOnTheDigits)
{
    EXPECT_EQ(Lcg15(0), 0);
    EXPECT_EQ(Lcg15(1), 16838); // the classic rand() after srand(1)
    const TDateTime at = TDateTime::EncodeDateTime(2024, 3, 7, 2, 0, 0);
    // The offset is derived from the digits of the seed text alone, so "N° 4123" gives the same
    // moment. It stays below one hour: 21713 % 3600 is 113 seconds, which moves 02:00:00 to
    // 02:01:53.
    const TDateTime staggered = StaggerTimeBySeed(QStringLiteral("4123"), at);
    EXPECT_EQ(staggered, StaggerTimeBySeed(QStringLiteral("N° 4123"), at));
    EXPECT_EQ(SecondsBetween(at, staggered), 21713 % 3600);
    // SecondsBetween gives a distance without sign, so the direction of the shift needs its own
    // check.
    EXPECT_GT(staggered, at);
}

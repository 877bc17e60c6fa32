#include "model/evaluation/EvalNumbers.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <string>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>

namespace {

struct FormatCase
{
    double value;
    int precision;
    int width;
    const char *expected;
};

// Ties are exact binary values (x.25, x.125, x.5); the C library rounds them
// to even, the report cards away from zero.
const FormatCase kFormatCases[] = {
    {12.75, 3, 0, "12,8"},
    {12.25, 3, 0, "12,3"},
    {-12.25, 3, 0, "-12,3"},
    {0.125, 2, 0, "0,13"},
    {2.5, 1, 0, "3"},
    {1234.5, 4, 0, "1235"},
    {0.15, 1, 0, "0,1"}, // stored just below the tie
    {0.285, 2, 0, "0,28"}, // idem
    {12.345, 4, 0, "12,35"}, // stored just above it
    {37.5, 3, 0, "37,5"},
    {100.0, 3, 0, "100"},
    {200.0 / 3.0, 3, 0, "66,7"},
    {1.0 / 3.0, 3, 0, "0,333"},
    {100.0 / 7.0, 7, 0, "14,28571"},
    {999.4, 3, 0, "999"},
    {999.5, 3, 0, "1E3"},
    {1000.0, 3, 0, "1E3"},
    {1234.0, 3, 0, "1,23E3"},
    {-1234.0, 3, 0, "-1,23E3"},
    {1234.0, 4, 0, "1234"},
    {0.0001, 3, 0, "0,0001"},
    {0.00005, 3, 0, "5E-5"},
    {0.000012345, 3, 0, "1,23E-5"},
    {0.0, 3, 0, "0"},
    {-0.0, 3, 0, "0"},
    {5.0, 3, 3, "  5"},
    {12.5, 3, 3, "12,5"},
};

TEST(EvalNumbers, FormatGeneralRoundsTiesAwayFromZeroWithTheDecimalComma)
{
    for (const FormatCase &c : kFormatCases) {
        SCOPED_TRACE(std::to_string(c.value) + " p" + std::to_string(c.precision));
        EXPECT_EQ(EvalNumbers::FormatGeneral(c.value, c.precision, c.width).toStdString(), c.expected);
    }
    EXPECT_EQ(EvalNumbers::FormatGeneral(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NAN"));
    EXPECT_EQ(EvalNumbers::FormatGeneral(-std::numeric_limits<double>::infinity()), QStringLiteral("-INF"));
}

TEST(EvalNumbers, GradesCountWithTheDigitsTheyAreShownWith)
{
    EXPECT_DOUBLE_EQ(EvalNumbers::RoundGeneral(12.75), 12.8);
    EXPECT_DOUBLE_EQ(EvalNumbers::RoundGeneral(12.25), 12.3);
    EXPECT_DOUBLE_EQ(EvalNumbers::RoundGeneral(1234.0), 1230.0);
    EXPECT_DOUBLE_EQ(EvalNumbers::RoundGeneral(0.00001234), 0.0000123);
    EXPECT_DOUBLE_EQ(EvalNumbers::RoundGeneral(15.0), 15.0);
}

// Whole numbers short enough stay as they are; longer ones lose their last
// digits as any other value; a negative zero counts as zero.
TEST(EvalNumbers, WholeGradesRoundLikeTheOthers)
{
    const struct
    {
        double value;
        int precision;
        double expected;
    } cases[] = {
        {12, 3, 12},         {-7, 3, -7},          {999, 3, 999},      {1000, 3, 1000},
        {1005, 3, 1010},     {-1234, 3, -1230},    {99999, 4, 1e5},    {123456, 6, 123456},
        {123456, 1, 1e5},    {7, 0, 7},            {17, 0, 20},        {999999999999999, 15, 999999999999999},
        {1234567890123456789.0, 18, 1234567890123456789.0}, {-0.0, 3, 0}, {0.5, 3, 0.5},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " to " + std::to_string(c.precision));
        const double arrondi = EvalNumbers::RoundGeneral(c.value, c.precision);
        EXPECT_DOUBLE_EQ(arrondi, c.expected);
        EXPECT_FALSE(std::signbit(arrondi) && arrondi == 0);
    }
    // The contract itself: what FormatGeneral prints, read back.
    for (int precision = 1; precision <= 5; ++precision)
        for (int v = -12000; v <= 12000; v += 7) {
            QString imprime = EvalNumbers::FormatGeneral(v, precision);
            imprime.replace(u',', u'.');
            ASSERT_EQ(EvalNumbers::RoundGeneral(v, precision), imprime.toDouble()) << v << " to " << precision;
        }
}

struct ReadCase
{
    const char *text;
    bool acceptPoint;
    bool number;
    double value;
};

const ReadCase kReadCases[] = {
    {"12,5", false, true, 12.5},
    {"  12,5 ", false, true, 12.5},
    {"-3", false, true, -3.0},
    {"+3", false, true, 3.0},
    {",5", false, true, 0.5},
    {"5,", false, true, 5.0},
    {"007", false, true, 7.0},
    {"12.5", false, false, 0},
    {"12.5", true, true, 12.5},
    {"12,5", true, true, 12.5},
    {"1,5.", true, false, 0},
    {"1,2,3", false, false, 0},
    {"1e3", false, false, 0},
    {"1E3", false, false, 0},
    {"inf", false, false, 0},
    {"nan", false, false, 0},
    {"0x1A", false, false, 0},
    {"1 000", false, false, 0},
    {"", false, false, 0},
    {"   ", false, false, 0},
    {"-", false, false, 0},
    {",", false, false, 0},
    {"NC", false, false, 0},
    {"--1", false, false, 0},
    {"1-", false, false, 0},
};

TEST(EvalNumbers, OnlyPlainDecimalsAreNumbers)
{
    for (const ReadCase &c : kReadCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        double value = -99;
        EXPECT_EQ(EvalNumbers::ReadNumber(QString::fromUtf8(c.text), &value, c.acceptPoint), c.number);
        if (c.number)
            EXPECT_DOUBLE_EQ(value, c.value);
        else
            EXPECT_EQ(value, -99) << "a refused text leaves the value alone";
        if (!c.acceptPoint)
            EXPECT_EQ(EvalNumbers::IsNumber(QString::fromUtf8(c.text)), c.number);
    }
    // Digits beyond a double's range are not a grade.
    EXPECT_FALSE(EvalNumbers::IsNumber(QString(400, u'9')));
}

// Grades typed, imported or received from the platform: whatever the text,
// the reader accepts exactly the plain decimals a pattern describes and gives
// the correctly rounded value of the same digits.
TEST(EvalNumbers, RandomTextsReadLikeTheirPlainDecimal)
{
    // Pieces chosen to meet the reader's edges: signs, both separators,
    // blanks of several kinds, exponents, words the float readers know,
    // digits of another script and runs long enough to overflow.
    const QStringList pieces = {
        QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("9"), QStringLiteral("12"), QStringLiteral("00"), QStringLiteral(","), QStringLiteral("."), QStringLiteral("-"), QStringLiteral("+"),
        QStringLiteral(" "), QStringLiteral("\t"), QString(QChar(0x00A0)), QStringLiteral("e"), QStringLiteral("E5"), QStringLiteral("inf"), QStringLiteral("nan"),
        QStringLiteral("0x1"), QString(QChar(0x0663)), QStringLiteral("NC"), QStringLiteral("'"), QString(320, u'7'),
    };
    const QRegularExpression plainComma(QStringLiteral("^\\s*([+-]?)(\\d*)(?:,(\\d*))?\\s*$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpression plainPoint(QStringLiteral("^\\s*([+-]?)(\\d*)(?:[,.](\\d*))?\\s*$"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> length(0, 6);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    int accepted = 0;
    for (int n = 0; n < 20000; ++n) {
        QString text;
        for (int k = length(random); k > 0; --k)
            text += pieces.at(piece(random));
        const bool acceptPoint = n % 2 == 1;
        SCOPED_TRACE(text.toStdString() + (acceptPoint ? " (point accepted)" : ""));

        // The oracle: the pattern, then the C library on the ASCII digits.
        const QRegularExpressionMatch m = (acceptPoint ? plainPoint : plainComma).match(text);
        bool expected = false;
        double expectedValue = 0;
        if (m.hasMatch()) {
            const QString whole = m.captured(2), fraction = m.captured(3);
            bool asciiDigits = true;
            for (QChar c : QString(whole + fraction))
                asciiDigits = asciiDigits && c >= u'0' && c <= u'9';
            if (asciiDigits && whole.size() + fraction.size() > 0) {
                // from_chars: the C library's reader, blind to the locale.
                const QString sign = m.captured(1) == u'-' ? QStringLiteral("-") : QString();
                const std::string plain = QString(sign + whole + u'.' + fraction + u'0').toStdString();
                const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), expectedValue);
                expected = error == std::errc() && end == plain.data() + plain.size() && std::isfinite(expectedValue);
            }
        }

        double value = -99;
        const bool read = EvalNumbers::ReadNumber(text, &value, acceptPoint);
        ASSERT_EQ(read, expected);
        if (read) {
            ++accepted;
            EXPECT_EQ(value, expectedValue);
        } else {
            EXPECT_EQ(value, -99);
        }
    }
    // The draw must reach both answers, or it proves nothing.
    EXPECT_GT(accepted, 500);
    EXPECT_LT(accepted, 19000);
}

} // namespace

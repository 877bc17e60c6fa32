#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/CurrencyFormat.h"

#include <QLocale>
#include <climits>

namespace {
Currency Raw(std::int64_t tenThousandths)
{
    return Currency::FromRaw(tenThousandths);
}

// The machine's locale must not show through: an English default is set for
// the length of a test.
class CurrencyFormat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_before = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_before); }

private:
    QLocale m_before;
};
} // namespace

TEST_F(CurrencyFormat, Table)
{
    struct Case
    {
        std::int64_t raw;
        std::int64_t cent; // RoundToCentHalfEven, raw
        const char *court;
        const char *deux;
    };
    const Case cases[] = {
        {0, 0, "0", "0,00 €"},
        {125000, 125000, "12,5", "12,50 €"},
        {400000, 400000, "40", "40,00 €"},
        {1250, 1200, "0,125", "0,13 €"}, // half cent: to the even cent; shown away from zero
        {1350, 1400, "0,135", "0,14 €"},
        {-1250, -1200, "-0,125", "-0,13 €"},
        {-1350, -1400, "-0,135", "-0,14 €"},
        {1251, 1300, "0,1251", "0,13 €"}, // above the half
        {1249, 1200, "0,1249", "0,12 €"},
        {1, 0, "0,0001", "0,00 €"},
        {-1, 0, "-0,0001", "0,00 €"}, // no "-0,00 €"
        {-30000, -30000, "-3", "-3,00 €"},
        {12345678900, 12345678900, "1234567,89", "1234567,89 €"}, // no grouping
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.raw));
        EXPECT_EQ(RoundToCentHalfEven(Raw(c.raw)).Raw(), c.cent);
        EXPECT_EQ(FormatMontantCourt(Raw(c.raw)), QString::fromUtf8(c.court));
        EXPECT_EQ(FormatMontant00(Raw(c.raw)), QString::fromUtf8(c.deux));
    }
}

TEST_F(CurrencyFormat, MostNegativeCountHasAMagnitude)
{
    EXPECT_EQ(FormatMontantCourt(Raw(LLONG_MIN)), QStringLiteral("-922337203685477,5808"));
}

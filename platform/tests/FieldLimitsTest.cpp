/*
 * Checks numbers at both ends of the conversion: written into fields, and read as integers from
 * the variants a driver hands over. The first test tries its cases one after another on a single
 * ESSAI row in edit and cancels at the end, so nothing is posted. The second calls
 * VariantConv::ToInteger directly and needs no database.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/tests/DatasetFixture.h"

// A number that a field's type cannot hold is refused with the field's name,
// and the field keeps its value; the limits themselves are accepted.
TEST_F(Dataset, NumbersBeyondAFieldsTypeAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // MONTANT stops below 1e14, well before its raw count would overflow: 99999999999999,9999 is
    // raw 999999999999999999, under the 64-bit limit of about 9.22e18. QUANTITE takes the 64-bit
    // range, so 9223372036854775808 is one too many. TAUX takes finite doubles, and 1e400 exceeds
    // them.
    const struct
    {
        const char *column;
        QVariant value; // a text goes through SetAsString, a double through SetAsFloat
        bool refused;
    } cases[] = {
        {"MONTANT", QStringLiteral("nan"), true},
        {"MONTANT", QStringLiteral("inf"), true},
        {"MONTANT", QStringLiteral("-inf"), true},
        {"MONTANT", QStringLiteral("1e400"), true},
        {"MONTANT", QStringLiteral("1e19"), true},
        {"MONTANT", QStringLiteral("-1e19"), true},
        {"MONTANT", QStringLiteral("100000000000000"), true},
        {"MONTANT", nan, true},
        {"MONTANT", -inf, true},
        {"MONTANT", 1e19, true},
        {"MONTANT", 1e14, true},
        {"MONTANT", QStringLiteral("99999999999999,9999"), false},
        {"MONTANT", QStringLiteral("-12,5"), false},
        {"MONTANT", 99999999999999.0, false},
        {"QUANTITE", QStringLiteral("nan"), true},
        {"QUANTITE", QStringLiteral("inf"), true},
        {"QUANTITE", QStringLiteral("1e19"), true},
        {"QUANTITE", QStringLiteral("-1e19"), true},
        {"QUANTITE", QStringLiteral("1e400"), true},
        {"QUANTITE", QStringLiteral("9223372036854775808"), true},
        {"QUANTITE", nan, true},
        {"QUANTITE", inf, true},
        {"QUANTITE", 9.3e18, true},
        {"QUANTITE", QStringLiteral("-9223372036854775808"), false},
        {"QUANTITE", QStringLiteral("1e3"), false},
        {"QUANTITE", -9.2e18, false},
        {"TAUX", QStringLiteral("nan"), true},
        {"TAUX", QStringLiteral("-inf"), true},
        {"TAUX", QStringLiteral("1e400"), true},
        {"TAUX", nan, true},
        {"TAUX", inf, true},
        {"TAUX", QStringLiteral("1e300"), false},
        {"TAUX", -1.7976931348623157e308, false},
    };
    LIVE(q, QStringLiteral("select * from ESSAI where ESSAI_ID = 1"));
    q.Open();
    // One Edit serves all the cases; a refused value must not end it, or the next setter would
    // fail.
    q.Edit();
    for (const auto &c : cases) {
        const QString column = QString::fromLatin1(c.column);
        SCOPED_TRACE(QString(column + QLatin1Char(' ') + c.value.toString()).toStdString());
        TField &f = q.FieldByName(column);
        // Each case starts from 7, so a value accepted earlier cannot be mistaken for the one that
        // a refusal must preserve.
        f.SetValue(QVariant(7));
        try {
            // The variant's own type picks the setter, so the text "nan" and the double nan are
            // separate cases.
            if (c.value.typeId() == QMetaType::QString)
                f.SetAsString(c.value.toString());
            else
                f.SetAsFloat(c.value.toDouble());
            EXPECT_FALSE(c.refused) << "accepted as " << f.AsString().toStdString();
        } catch (const EConvertError &e) {
            EXPECT_TRUE(c.refused) << e.Message().toStdString();
            // The prefix names the column, as in "MONTANT : ", so the user can tell which field
            // was refused.
            EXPECT_TRUE(e.Message().startsWith(column + QStringLiteral(" : "))) << e.Message().toStdString();
            EXPECT_EQ(f.AsInteger(), 7);
        }
    }
    q.Cancel();
}

// Each integer type a driver hands is read as its own value, limits included.
TEST(VariantIntegers, EachDriverTypeReadsItsOwnValue)
{
    struct Cas
    {
        QVariant valeur;
        qint64 attendu;
    };
    // Values chosen to expose a wrong width or sign: the largest uint, 4294967295, would come out
    // as -1 through a signed 32-bit integer, and 5000000000 does not fit in 32 bits at all.
    const Cas cas[] = {
        {QVariant(std::numeric_limits<int>::min()), std::numeric_limits<int>::min()},
        {QVariant(std::numeric_limits<int>::max()), std::numeric_limits<int>::max()},
        {QVariant(std::numeric_limits<uint>::max()), qint64(std::numeric_limits<uint>::max())},
        {QVariant(std::numeric_limits<qlonglong>::min()), std::numeric_limits<qlonglong>::min()},
        {QVariant(qulonglong(5000000000ULL)), 5000000000LL},
        {QVariant::fromValue(short(-7)), -7},
        {QVariant(-12), -12},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.valeur.toString().toStdString());
        EXPECT_EQ(VariantConv::ToInteger(c.valeur), c.attendu);
    }
}

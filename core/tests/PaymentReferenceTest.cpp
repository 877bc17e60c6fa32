/*
 * Checks the structured communication built from two ids, the mod 97 check appended to a number,
 * and the split of an amount or a text into one variable per box. The first two return a text. The
 * splits write through TLignesVariables into a list of NAME=value lines, which must outlive it and
 * which the tests read back.
 */
#include "core/PaymentReference.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ReportVariables.h"

#include <gtest/gtest.h>

// Checks worked out by hand: 0001200345 mod 97 = 67; 100007 = 97 x 1031;
// 9999999999 mod 97 = 48 (10^10 mod 97 = 49); 123 mod 97 = 26.
TEST(PaymentReference, StructuredCommunications)
{
    // Each id fills five digits: 12 and 345 give 0001200345, whose check 67 makes twelve digits,
    // cut 3/4/5 as 000/1200/34567.
    const struct
    {
        int frais, personne;
        const char *attendu;
        const char *boite;
    } cases[] = {
        {12, 345, "+++000/1200/34567+++", nullptr},
        {1, 7, "+++000/0100/00797+++", nullptr},     // remainder 0 gives 97, never 00
        {99999, 99999, "+++999/9999/99948+++", nullptr}, // beyond 32 bits
        {0, 1, "+++000/0000/00101+++", nullptr},
        {12, 0, "", nullptr},
        {12, -4, "", nullptr},
        {-5, 345, "", nullptr}, // the minus sign inside the digits
        {100000, 1, "", "L'identifiant frais est trop grand pour générer une communication structurée !"},
        {1, 123456, "", "L'identifiant élève est trop grand pour générer une communication structurée !"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.frais << "/" << c.personne);
        // Made anew for each row, so the boxes counted belong to this call alone. A person id of
        // zero or less gives an empty text silently; an id of six digits opens an error box.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(GetCommunicationStructuree(c.frais, c.personne), QString::fromUtf8(c.attendu));
        if (c.boite) {
            ASSERT_EQ(boxes.Shown().size(), 1);
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
            EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.boite));
        } else {
            EXPECT_TRUE(boxes.Shown().isEmpty());
        }
    }
}

TEST(PaymentReference, RegistrationNumbersWithTheirCheck)
{
    // The text is kept as given, spaces included, with the check after a dash: -123 leaves -26,
    // hence two dashes. Remainder 0 becomes 97 for 194 = 2 x 97, but 0 itself gets no check.
    const struct
    {
        const char *numero, *attendu;
    } cases[] = {
        {"123", "123-26"},   {"194", "194-97"},     {"-123", "-123--26"}, {" 97 ", " 97 -97"},
        {"0", "0"},          {"", ""},              {"   ", "   "},       {"12A", "12A"},
        {"4294967296", "4294967296"}, // beyond 32 bits: no check
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppendMod97Check(QString::fromUtf8(c.numero)), QString::fromUtf8(c.attendu)) << c.numero;
}

TEST(PaymentReference, OneVariablePerBoxOfTheAmount)
{
    // Amounts are rounded to two decimals, lose their mark and are set to the right: -3,456
    // becomes -346, with one blank before it in five boxes.
    const struct
    {
        const char *montant;
        int largeur;
        QStringList boites;
    } cases[] = {
        {"12,5", 6, {" ", " ", "1", "2", "5", "0"}},
        {"0,05", 4, {" ", "0", "0", "5"}},
        {"-3,456", 5, {" ", "-", "3", "4", "6"}},
        {"1234567,891", 10, {" ", "1", "2", "3", "4", "5", "6", "7", "9", "0"}}, // eight significant digits
        {"12345,67", 4, {"1", "2", "3", "4"}},                                  // the first boxes only
        {"7", 3, {"7", "0", "0"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.montant);
        // M2 already exists and must be replaced, not repeated, while AUTRE must survive; hence
        // the count of largeur + 1 below.
        QStringList lignes{QStringLiteral("M2=ancien"), QStringLiteral("AUTRE=1")};
        TLignesVariables variables(lignes);
        SetAmountDigitVariables(QStringLiteral("M"), QString::fromUtf8(c.montant), c.largeur, variables);
        for (int i = 1; i <= c.largeur; ++i)
            EXPECT_EQ(TLignesVariables::Value(lignes, QStringLiteral("M%1").arg(i)), c.boites[i - 1]) << i;
        EXPECT_EQ(lignes.size(), c.largeur + 1);
        EXPECT_EQ(TLignesVariables::Value(lignes, QStringLiteral("AUTRE")), QStringLiteral("1"));
    }
    QStringList lignes;
    TLignesVariables variables(lignes);
    // A text that is no number throws before the first variable is written.
    EXPECT_THROW(SetAmountDigitVariables(QStringLiteral("M"), QStringLiteral("douze"), 4, variables),
                 EConvertError);
    EXPECT_TRUE(lignes.isEmpty());
}

TEST(PaymentReference, OneVariablePerCharacterOfAText)
{
    QStringList lignes{QStringLiteral("C1=x")};
    TLignesVariables variables(lignes);
    // Boxes past the end of the text get a space, because an empty value would remove their names.
    SetTextCharVariables(QStringLiteral("C"), QStringLiteral("Ab"), 4, variables);
    EXPECT_EQ(lignes, (QStringList{QStringLiteral("C1=A"), QStringLiteral("C2=b"), QStringLiteral("C3= "),
                                   QStringLiteral("C4= ")}));
    variables.SetVariable(QStringLiteral("C2"), QString()); // an empty value removes the name
    EXPECT_EQ(lignes.size(), 3);
    EXPECT_EQ(TLignesVariables::Value(lignes, QStringLiteral("C2")), QString());
}

/*
 * Pins down the check of Belgian national numbers at two levels. NissModuloMatches takes bare
 * digits and decides on the check digits, with the century of birth either given or left open.
 * CheckNationalNumber takes the number as typed, with separators and perhaps a birth date, and
 * gives a message for the first thing wrong. The second table reuses numbers of the first, so both
 * levels must agree on how the century alters the check digits.
 */
#include "core/NationalNumber.h"

#include <gtest/gtest.h>

// Check digits worked out by hand: 850730033 mod 97 = 69 (check 28), with
// the "2" prefix 40 (check 57); 050315123: plain 38, prefixed 67;
// 250101001: plain 16, prefixed 45; 000101002: plain 72, prefixed 04;
// 310101001: plain 45, prefixed 74; 800101105 and 2050101111 are multiples
// of 97 (check 97).

TEST(NationalNumber, ModuloWithAndWithoutTheCentury)
{
    // The check is 97 minus the remainder of the first nine digits, so it runs from 1 to 97:
    // 850730033 leaves 69 and 97 - 69 = 28, while a remainder of 0 gives 97 and a check of 00
    // matches nothing.
    const struct
    {
        const char *digits;
        // Not simply one or the other of the next two: a check that needs the prefix counts here
        // only for the years 00 to 30, so 85073003357 is false although from2000 is true.
        bool any;      // century unknown
        bool from2000; // born from 2000 on
        bool before2000;
    } cases[] = {
        {"85073003328", true, false, true},
        {"85073003357", false, true, false}, // year 85: the prefix is never tried without a century
        {"05031512367", true, true, false},
        {"05031512338", true, false, true}, // 00 to 30: the plain form is accepted too
        {"00010100204", true, true, false}, // one-digit check
        {"00010100272", true, false, true},
        {"30010100000", false, false, false},
        {"31010100145", true, false, true},
        {"31010100174", false, true, false}, // 31: no prefix
        {"80010110597", true, false, true},  // remainder 0
        {"05010111197", true, true, false},
        {"8507300332", false, false, false},
        {"850730033281", false, false, false},
        {"8507300332a", false, false, false},
        {"85073003-28", false, false, false},
        {"", false, false, false},
    };
    for (const auto &c : cases) {
        const QString d = QString::fromLatin1(c.digits);
        EXPECT_EQ(NissModuloMatches(d), c.any) << c.digits;
        EXPECT_EQ(NissModuloMatches(d, true), c.from2000) << c.digits;
        EXPECT_EQ(NissModuloMatches(d, false), c.before2000) << c.digits;
    }
}

// The table fixes the order of the checks: length, then agreement with the birth date when one is
// given, then the month and day digits, then the modulo. So 8A.07.30-033.28 is blamed on the year
// of birth with a birth date and on the modulo without one.
TEST(NationalNumber, CheckGivesTheFirstFailingReason)
{
    // Put in before each call: a number that passes must leave the caller's message untouched.
    const QString kept = QStringLiteral("inchangé");
    const QString modulo = QStringLiteral("Numéro incorrect (modulo erroné)");
    const QString month = QStringLiteral("Numéro incorrect (3e et/ou 4e chiffre)");
    const QString day = QStringLiteral("Numéro incorrect (5e et/ou 6e chiffre)");
    // Separators go before the length is counted, so " .- " is a missing number and "85.
    // 7.30-033.28" is one digit short. With a birth in 2085 the digits 85 agree but the check
    // would have to be 57, hence the modulo message.
    const struct
    {
        const char *number;
        int year, monthOfBirth, dayOfBirth; // 0: no birth date
        bool ok;
        QString message;
    } cases[] = {
        {"", 0, 0, 0, false, QStringLiteral("Numero manquant")},
        {" .- ", 0, 0, 0, false, QStringLiteral("Numero manquant")},
        {"8507300332", 0, 0, 0, false, QStringLiteral("Numero incorrect (longueur incorrecte)")},
        {"850730033281", 1985, 7, 30, false, QStringLiteral("Numero incorrect (longueur incorrecte)")},
        {"85.07.30-033.28", 1985, 7, 30, true, kept},
        {"85 07 30 033 28", 0, 0, 0, true, kept},
        {"85.07.30-033.28", 1985, 7, 31, false, QStringLiteral("Incohérence par rapport au jour de naissance")},
        {"85.07.30-033.28", 1985, 8, 30, false, QStringLiteral("Incohérence par rapport au mois de naissance")},
        {"85.07.30-033.28", 1986, 7, 30, false, QStringLiteral("Incohérence par rapport à l'année de naissance")},
        {"85.07.30-033.28", 2085, 7, 30, false, modulo}, // the century of the birth decides
        {"85.07.30-033.57", 1985, 7, 30, false, modulo},
        {"05.03.15-123.67", 2005, 3, 15, true, kept},
        {"05.03.15-123.38", 2005, 3, 15, false, modulo},
        {"05.03.15-123.38", 0, 0, 0, true, kept},
        {"25.01.01-001.16", 1925, 1, 1, true, kept},
        {"25.01.01-001.45", 1925, 1, 1, false, modulo},
        {"80.01.01-105.97", 1980, 1, 1, true, kept},
        {"85.13.30-033.28", 0, 0, 0, false, month},
        {"85.27.30-033.28", 0, 0, 0, false, month}, // BIS register
        {"85.47.30-033.28", 0, 0, 0, false, month},
        {"85.27.30-033.28", 1985, 7, 30, false, QStringLiteral("Incohérence par rapport au mois de naissance")},
        {"85.07.32-033.28", 0, 0, 0, false, day},
        // Letters where digits are read: the check's own message, nothing raised.
        {"85.A7.30-033.28", 0, 0, 0, false, month},
        {"85. 7.30-033.28", 0, 0, 0, false, QStringLiteral("Numero incorrect (longueur incorrecte)")},
        {"85.07.3B-033.28", 0, 0, 0, false, day},
        {"85.07.30-0X3.28", 0, 0, 0, false, modulo},
        {"8A.07.30-033.28", 0, 0, 0, false, modulo},
        {"8A.07.30-033.28", 1985, 7, 30, false, QStringLiteral("Incohérence par rapport à l'année de naissance")},
        {"85.+7.30-033.28", 0, 0, 0, false, month},
    };
    for (const auto &c : cases) {
        // A default TDateTime is how a case without a birth date is passed.
        const TDateTime birth = c.year ? TDateTime::EncodeDate(c.year, c.monthOfBirth, c.dayOfBirth) : TDateTime();
        QString message = kept;
        bool ok = false;
        EXPECT_NO_THROW(ok = CheckNationalNumber(QString::fromLatin1(c.number), message, birth)) << c.number;
        EXPECT_EQ(ok, c.ok) << c.number << ' ' << c.year;
        EXPECT_EQ(message, c.message) << c.number << ' ' << c.year;
    }
}

/*
 * Fixes the spelling of generated user codes and the handling of title codes outside the known
 * range. Both are pure functions, so each test is a table of inputs and exact results.
 */
#include "core/UserCodes.h"

#include <gtest/gtest.h>

TEST(UserCodes, MakeUserCodeFoldsAccentsAndUpperCasesAToZOnly)
{
    const struct
    {
        // The code is the first name's initial, after leading blanks, then the surname without its
        // spaces: "élise" and "Van den Berg" give E + VANDENBERG. Apostrophes and hyphens stay.
        const char16_t *surname;
        const char16_t *firstName;
        const char16_t *code;
    } cases[] = {
        {u"Van den Berg", u"élise", u"EVANDENBERG"},
        {u"Müller", u"Jean", u"JMULLER"},
        {u"Garçon", u"", u"GARçON"},
        {u"Garçon", u"   ", u"GARçON"},
        {u"Lefèvre", u"Ève", u"ÈLEFEVRE"}, // only the lower-case vowels of the table fold
        {u"d'Hôtel-Dieu", u"  ännie", u"AD'HOTEL-DIEU"},
        {u"Ïbrahim", u"ö", u"OÏBRAHIM"},
        {u"", u"Luc", u"L"},
        {u"Noël", u"Zoé", u"ZNOEL"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MakeUserCode(QString::fromUtf16(c.surname), QString::fromUtf16(c.firstName)),
                  QString::fromUtf16(c.code))
            << QString::fromUtf16(c.surname).toStdString();
}

TEST(UserCodes, TitleCodesConvert)
{
    const struct
    {
        int code;
        const char *civilite;
        // Anything but 0 and 1 becomes 2, negatives included.
        int clamped;
    } cases[] = {{0, "", 0}, {1, "M", 1}, {2, "F", 2}, {3, "F", 2}, {255, "F", 2}, {-1, "F", 2}};
    for (const auto &c : cases) {
        EXPECT_EQ(CiviliteCode(c.code), QString::fromLatin1(c.civilite)) << c.code;
        EXPECT_EQ(ClampTitleCode(c.code), c.clamped) << c.code;
    }
}

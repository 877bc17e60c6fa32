/*
 * Checks a fixed list of country names, the padding and classification of short codes, and the
 * message raised when an SMS answer reports a disabled service. Each test walks a table of inputs
 * and expected results. The SMS test shares state with the code it calls through QSettings: it
 * stores the status page before each call and removes the group at the end.
 */
#include "core/SchoolServices.h"
#include "core/base/Messages.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QSettings>

namespace {

TEST(SchoolServices, TheCountryTable)
{
    const QStringList &pays = CountryNames();
    // A fatal assert, because first() and at() below need a filled list; 200 is the last valid
    // index.
    ASSERT_EQ(pays.size(), 201);
    EXPECT_EQ(pays.first(), QString());
    EXPECT_EQ(QSet<QString>(pays.begin(), pays.end()).size(), 201); // no name twice
    // The table's own order, not the alphabet's: a few landmarks.
    const std::pair<int, const char *> places[] = {
        {1, "AFGHANISTAN"},    {11, "ARABIE SAOUDITE"}, {12, "COMORES"},     {23, "BELGIQUE"},
        {50, "CÔTE D'IVOIRE"}, {66, "FRANCE"},          {71, "ROYAUME-UNI"}, {200, "ZIMBABWE"},
    };
    for (const auto &[index, name] : places)
        EXPECT_EQ(pays.at(index), QString::fromUtf8(name)) << index;
}

TEST(SchoolServices, RegistrationNumbersAndCodes)
{
    // The left part is padded to ten characters and the rest to five, cut at the first dash:
    // "1-2-3" gives "1" and "2-3", hence "002-3". Eleven digits are kept whole, and text without a
    // dash gives an empty result.
    const std::pair<const char *, const char *> numbers[] = {
        {"12345-26", "0000012345-00026"},
        {"12345", ""},
        {"-", "0000000000-00000"},
        {"1-2-3", "0000000001-002-3"},
        {"12345678901-1", "12345678901-00001"},
    };
    for (const auto &[text, padded] : numbers)
        EXPECT_EQ(PadRegistrationNumber(QLatin1String(text)), QLatin1String(padded)) << text;

    struct Code
    {
        const char *text;
        bool m, fundamental;
    };
    // Case counts, so "m1" fails both checks. "3TQM" holds an M yet is not a fundamental code.
    const Code codes[] = {{"M1", true, true},    {"P3", false, true},  {"1G", false, false},
                          {"3TQM", true, false}, {"m1", false, false}, {"", false, false}};
    for (const Code &c : codes) {
        EXPECT_EQ(ContainsM(QLatin1String(c.text)), c.m) << c.text;
        EXPECT_EQ(IsFundamentalCode(QLatin1String(c.text)), c.fundamental) << c.text;
    }
}

TEST(SchoolServices, ADisabledSmsServiceIsToldWithItsStatusPage)
{
    struct Case
    {
        const char *answer;
        const char *page; // the deployment setting
        const char *box;  // nullptr: no box, not disabled
    };
    const Case cases[] = {
        {"Service is disabled for this account", "https://etat.sms.example",
         "Le service SMS est actuellement indisponible.\r\nConsultez l'état du service sur la page "
         "https://etat.sms.example"},
        {"Service is disabled", "", "Le service SMS est actuellement indisponible."},
        {"OK 12 messages", "https://etat.sms.example", nullptr},
        {"", "", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        QSettings().setValue(QStringLiteral("Deploiement/PageEtatSms"), QLatin1String(c.page));
        ScriptedMessageResponder boxes;
        // An answer is scripted only where a box is due, and the count below proves that the other
        // cases show none.
        if (c.box)
            boxes.Script(MessageAnswer::Ok);
        EXPECT_EQ(IsSmsServiceDisabled(QLatin1String(c.answer)), c.box != nullptr);
        ASSERT_EQ(boxes.Shown().size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
            EXPECT_EQ(boxes.Shown()[0].text, QString::fromUtf8(c.box));
        }
    }
    QSettings().remove(QStringLiteral("Deploiement"));
}

} // namespace

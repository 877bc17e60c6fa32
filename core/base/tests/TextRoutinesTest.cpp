/*
 * Fixes the exact results of the text routines, odd ones included, so that a rewrite cannot change
 * them unnoticed. Routines from text to text go through ExpectMaps as input and output pairs;
 * those with more arguments or results have their own case tables. The Windows-1252 table is
 * checked against the system's iconv instead of a list typed by hand, and the last test relies on
 * that same code page.
 */
#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/TextRoutines.h"

#include <iconv.h>

namespace {
// What glibc's converter makes of one Windows-1252 byte; a null char when it refuses it.
QChar IconvCp1252(int code)
{
    // Naming the byte order keeps iconv from writing a byte order mark first, which would fill the
    // two bytes of out.
    iconv_t cd = iconv_open("UTF-16LE", "WINDOWS-1252");
    char in = char(code);
    char16_t out = 0;
    // iconv moves the pointers and lowers the counts it is given, so it gets variables of its own.
    char *inPtr = &in, *outPtr = reinterpret_cast<char *>(&out);
    size_t inLeft = 1, outLeft = sizeof out;
    size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return done == size_t(-1) ? QChar() : QChar(out);
}
} // namespace

TEST(TextRoutines, Cp1252TableAgreesWithIconv)
{
    int checked = 0;
    for (int code = 0; code < 256; ++code) {
        // Holds for all 256 codes, including those that iconv refuses: no two codes may share a
        // character.
        EXPECT_EQ(Cp1252Code(Cp1252Char(code)), code) << code;
        const QChar expected = IconvCp1252(code);
        // A null char means a refusal, except for byte 0, whose character is the null itself.
        if (!expected.isNull() || code == 0) {
            EXPECT_EQ(Cp1252Char(code), expected) << code;
            ++checked;
        }
    }
    // Windows-1252 leaves five of the 256 bytes undefined, hence 251. Without this count the test
    // would pass even if iconv refused everything.
    EXPECT_GE(checked, 251);
    // Three characters from the 128 to 159 range, where Windows-1252 differs from Latin-1, then
    // one that the code page lacks, which gives -1.
    EXPECT_EQ(Cp1252Code(QChar(0x20AC)), 128);
    EXPECT_EQ(Cp1252Code(QChar(0x2019)), 146);
    EXPECT_EQ(Cp1252Code(QChar(0x0153)), 156);
    EXPECT_EQ(Cp1252Code(QChar(0x0101)), -1);
}

TEST(TextRoutines, BlanksAndNames)
{
    EXPECT_TRUE(IsBlank(QString()));
    EXPECT_TRUE(IsBlank(QStringLiteral(" \t\r\n")));
    EXPECT_FALSE(IsBlank(QStringLiteral(" a ")));
    // A capital follows a space, a hyphen, an apostrophe or a period, and the outer blanks go. Two
    // results may surprise: "st-jean" gives "ST-Jean", and an initial é stays small although an
    // initial É is kept.
    ExpectMaps(CapitalizeName, {
                                   {"   ", ""},
                                   {"x", "X"},
                                   {"ab", "Ab"},
                                   {"  marie  ", "Marie"},
                                   {"jean-pierre", "Jean-Pierre"},
                                   {"o'neil", "O'Neil"},
                                   {"j.p. van der meer", "J.P. Van Der Meer"},
                                   {"DE LA RUE", "De La Rue"},
                                   {"st-jean", "ST-Jean"},
                                   {"élodie DUPONT", "élodie Dupont"},
                                   {"ÉMILE", "Émile"},
                               });
}

TEST(TextRoutines, AccentsAndCase)
{
    // Only some accented letters change case: ø, ÿ and œ stay as they are, as do Ø, Þ and Œ on the
    // way down.
    ExpectMaps(UpperCaseAccented, {{"àéöøÿ abc œ", "ÀÉÖøÿ ABC œ"}});
    ExpectMaps(LowerCaseAccented, {{"ÀÉÖØÞ ABC Œ", "àéöØÞ abc Œ"}});
    // Not quite symmetrical: ç loses its cedilla but Ç keeps it, and ñ, ý and ÿ are left alone.
    // The hyphen of "Müller-Groß" becomes a space.
    ExpectMaps(RemoveAccents, {
                                  {"Hélène Müller-Groß", "Helene Muller Groß"},
                                  {"ÀÅàåÈËèëÌÏìïÒÖòöÙÜùüç", "AAaaEEeeIIiiOOooUUuuc"},
                                  {"Ç Ñ ñ ý ÿ Ø", "Ç Ñ ñ ý ÿ Ø"},
                              });
}

TEST(TextRoutines, GenderAlternatives)
{
    struct Case
    {
        const char *text, *masculine, *feminine;
    };
    // Braces come in pairs, masculine first, and either may be empty; text outside them goes to
    // both results. The pieces are simply joined, so "Cher{}{e}" gives "Chere", without the
    // accent.
    const Case cases[] = {
        {"{Le}{La} candidat{}{e}", "Le candidat", "La candidate"},
        {"Cher{}{e} parent", "Cher parent", "Chere parent"},
        {"{Monsieur}{Madame}", "Monsieur", "Madame"},
        {"sans choix", "sans choix", "sans choix"},
    };
    for (const Case &c : cases) {
        QString m, f;
        SplitGenderText(QString::fromUtf8(c.text), m, f);
        EXPECT_EQ(m, QString::fromUtf8(c.masculine)) << c.text;
        EXPECT_EQ(f, QString::fromUtf8(c.feminine)) << c.text;
    }
}

TEST(TextRoutines, LowestDigit)
{
    // The smallest digit, not the first: "4B2" gives 2. Without a digit the result is empty.
    ExpectMaps(LowestDigitInText, {{"4B2", "2"}, {"A0", ""}, {"", ""}, {"9x7", "7"}});
}

TEST(TextRoutines, LineBreaksAndControls)
{
    // Only the pair "\r\n" counts as a line break; a lone \r or \n stays.
    ExpectMaps(ReplaceLineBreaks, {{"a\r\nb\r\n", "a b "}, {"a\nb\r", "a\nb\r"}});
    // The pair is looked for again from the start: removing one can join another.
    EXPECT_EQ(ReplaceLineBreaksWith(QStringLiteral("a\r\r\n\nb"), QString()), QStringLiteral("ab"));
    // Here the replacement stands between the remaining \r and \n, so they do not form a new pair.
    EXPECT_EQ(ReplaceLineBreaksWith(QStringLiteral("a\r\r\n\nb"), QStringLiteral("<br>")),
              QStringLiteral("a\r<br>\nb"));
    // These three differ in reach: the first leaves \n, the second replaces it too but leaves
    // \x01, and the third deletes control characters without putting a space in their place.
    ExpectMaps(ReplaceCrTabBySpace, {{"a\rb\tc\nd", "a b c\nd"}});
    ExpectMaps(ReplaceControlCharsBySpace, {{"a\rb\tc\nd\x01", "a b c d\x01"}});
    ExpectMaps(RemoveControlChars, {{"a\x01\tb\r\n\x1f c", "ab c"}});
}

TEST(TextRoutines, Replacements)
{
    struct Case
    {
        const char *source, *oldText, *newText, *all, *safe;
    };
    // ReplaceAll looks again at what it has produced: "aab" becomes "ab", then "b". ReplaceAllSafe
    // goes through once and stops at "ab". An empty search text changes nothing, and a replacement
    // that contains the search text, as "&amp;" does, must not be expanded again without end.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba", "ba"},
        {"aab", "ab", "b", "b", "ab"}, // the replacement forms a new occurrence
        {"abc", "", "x", "abc", "abc"},
        {"", "", "", "", ""},
        {"abc", "b", "b", "abc", "abc"},
        {"a&b&", "&", "&amp;", "a&amp;b&amp;", "a&amp;b&amp;"},
    };
    for (const Case &c : cases) {
        const QString s = QString::fromUtf8(c.source), o = QString::fromUtf8(c.oldText),
                      n = QString::fromUtf8(c.newText);
        EXPECT_EQ(ReplaceAll(s, o, n), QString::fromUtf8(c.all)) << c.source << " " << c.oldText;
        EXPECT_EQ(ReplaceAllSafe(s, o, n), QString::fromUtf8(c.safe)) << c.source << " " << c.oldText;
    }
    EXPECT_EQ(TextIf(true, QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_TRUE(TextIf(false, QStringLiteral("x")).isEmpty());
}

TEST(TextRoutines, QuotingAndLayout)
{
    // Inner quotes are not doubled, so the quoted text cannot be parsed back without ambiguity.
    EXPECT_EQ(DoubleQuote(QStringLiteral("a\"b")), QStringLiteral("\"a\"b\""));
    EXPECT_EQ(RemoveDoubleQuotes(QStringLiteral("\"a\"b\"")), QStringLiteral("ab"));
    EXPECT_EQ(UnquotedToIntDef(QStringLiteral("\"42\"")), 42);
    // The whole text must be a number: "4x" gives 0, not 4.
    EXPECT_EQ(UnquotedToIntDef(QStringLiteral("\"4x\"")), 0);
    // PadRight also cuts: the result has exactly the width asked for.
    EXPECT_EQ(PadRight(QStringLiteral("abcdefghijkl"), 8), QStringLiteral("abcdefgh"));
    EXPECT_EQ(PadRight(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
    ExpectMaps(GroupByFour, {{"BE68539007547034", "BE68 5390 0754 7034"}, {"BE685", "BE68 5"}, {"", ""}});
    // Zero takes the singular, as in French.
    EXPECT_EQ(ChooseSingularPlural(0, QStringLiteral("élève"), QStringLiteral("élèves")),
              QStringLiteral("élève"));
    EXPECT_EQ(ChooseSingularPlural(1, QStringLiteral("élève"), QStringLiteral("élèves")),
              QStringLiteral("élève"));
    EXPECT_EQ(ChooseSingularPlural(2, QStringLiteral("élève"), QStringLiteral("élèves")),
              QStringLiteral("élèves"));
    EXPECT_EQ(FormatTimesCount(3), QStringLiteral("x 3"));
}

TEST(TextRoutines, SplitInTwoLinesAtSpaces)
{
    struct Case
    {
        const char *text;
        int w1, w2;
        bool ok;
        const char *line1, *line2;
    };
    // The break is the last space within the first w1 characters. In the first row "Rue de la
    // Station 12" fills exactly 20, but the space after it is the 21st, so the line ends before
    // "12". The widths must also hold together: 37 characters do not fit in 20 + 10, and both
    // lines come back empty.
    const Case cases[] = {
        {"Rue de la Station 12 Bruxelles Centre", 20, 20, true, "Rue de la Station", "12 Bruxelles Centre"},
        {"Chaussée de Louvain 1234 boîte 5 1030 Schaerbeek", 28, 31, true, "Chaussée de Louvain 1234",
         "boîte 5 1030 Schaerbeek"},
        {"Jean Dupont", 8, 10, false, "Jean", ""},                        // a second line must hold a space
        {"Rue de la Station 12 Bruxelles Centre", 20, 10, false, "", ""}, // longer than both
        {"Boulevardanspachavecunnomtreslong 1", 20, 20, false, "", ""},   // no space in the first
        {"abc defghijk lmnopq", 10, 10, false, "abc", "defghijk lmnopq"}, // rest cannot fit
    };
    for (const Case &c : cases) {
        // Old contents show that the first line is overwritten even when the split fails.
        QString l1 = QStringLiteral("old"), l2 = QStringLiteral("old");
        EXPECT_EQ(SplitInTwoLines(QString::fromUtf8(c.text), c.w1, c.w2, l1, l2), c.ok) << c.text;
        EXPECT_EQ(l1, QString::fromUtf8(c.line1)) << c.text;
        // After a failure the second line is not compared, so the table's value for it is not
        // checked in those rows.
        if (c.ok) {
            EXPECT_EQ(l2, QString::fromUtf8(c.line2)) << c.text;
            EXPECT_LE(l1.size(), c.w1);
            EXPECT_LE(l2.size(), c.w2);
        }
    }
}

TEST(TextRoutines, EmailSyntax)
{
    struct Case
    {
        const char *address;
        bool valid;
    };
    // Quotes allow a space or an escaped quote before the @, but not a carriage return. The domain
    // needs a dot, and its parts may not begin or end with a hyphen; a doubled hyphen inside is
    // accepted, an underscore is not.
    const Case cases[] = {
        {"jean.dupont@ecole.be", true},
        {"a@b.c", true},
        {"\"jean dupont\"@ecole.be", true},
        {"\"a\\\"b\"@x.be", true},
        {"élève@ecole.be", true},
        {"a@b--c.be", true},
        {"a@b.c2", true},
        {"", false},
        {"a@b", false},
        {"a..b@x.be", false},
        {".a@x.be", false},
        {"a@-b.be", false},
        {"a@b-.be", false},
        {"a@1b.be", false},
        {"a@b.be.", false},
        {"a b@x.be", false},
        {"a@b@c.be", false},
        {"a(b)@x.be", false},
        {"\"a\rb\"@x.be", false},
        {"a@b_c.be", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidEmailAddress(QString::fromUtf8(c.address)), c.valid) << c.address;
}

TEST(TextRoutines, SmsTextFolding)
{
    // Nine characters, padded to either side of the threshold: 59 in all come back untouched, 60
    // are folded. Each character gives exactly one: Ã becomes A, œ becomes o, and €, [, the tab
    // and { become spaces, while É and ñ stay.
    const QString accented = QStringLiteral("Ãêœ€[\tÉñ{");
    const QString short59 = accented + QString(59 - accented.size(), u'x');
    EXPECT_EQ(SanitizeSmsText(short59), short59);
    const QString long60 = accented + QString(60 - accented.size(), u'x');
    EXPECT_EQ(SanitizeSmsText(long60), QStringLiteral("Aeo   Éñ ") + QString(60 - accented.size(), u'x'));
    EXPECT_EQ(SanitizeSmsText(QString()), QString());
    // The 40 letters take the text past 60, so the folding does apply and is shown to leave these
    // characters alone.
    const QString kept = QStringLiteral("£¥§¿ÄÅÆÇÉÑÖØÜßàäåæèéìñòöøùü @$!\r\n") + QString(40, u'a');
    EXPECT_EQ(SanitizeSmsText(kept), kept);
}

TEST(TextRoutines, ShiftedCodesStayInTheCodePage)
{
    const QString text = QStringLiteral("Login-é€ÿ~");
    const QString shifted = ShiftCharCodes(text);
    EXPECT_NE(shifted, text);
    // Already shifted once; the loop adds 255 more.
    QString back = shifted;
    for (int i = 1; i < 256; ++i) {
        // Each intermediate text must still have codes in the code page; a character outside it
        // would have no code to shift from.
        for (QChar c : back)
            ASSERT_GE(Cp1252Code(c), 0);
        back = ShiftCharCodes(back);
    }
    EXPECT_EQ(back, text); // 256 shifts wrap every code round
}

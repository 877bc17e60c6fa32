/*
 * Pins down how the list routines split, scan, look up and join text, above all where near twins
 * differ. SplitToList2 and SplitToList treat empty fields differently, the token functions leave
 * the position in different places, and the lookups differ in argument order and in which
 * duplicate they pick. Callers may rely on these oddities, so the expected values are exact.
 */
#include <gtest/gtest.h>

#include "core/base/TextLists.h"

namespace {
// What an empty field becomes in the routines that keep them: a line break, not an empty string.
const QString kCrLf = QStringLiteral("\r\n");

// Runs either splitter, as both have the same signature, on a new list with a semicolon as
// separator.
QStringList Split(void (*split)(const QString &, QChar, QStringList &), const char *text)
{
    QStringList list;
    split(QString::fromUtf8(text), u';', list);
    return list;
}
} // namespace

TEST(TextLists, SplitSkippingEmptyFields)
{
    struct Case
    {
        const char *text;
        QStringList items;
    };
    // Leading and doubled separators vanish, but a trailing one adds an empty item, and just one:
    // "a;" and "a;;" give the same list.
    const Case cases[] = {
        {"a;;b", {"a", "b"}}, {";a", {"a"}},           {"a;", {"a", ""}}, {"a;;", {"a", ""}}, {"", {}},
        {";;", {""}},         {"a b;c", {"a b", "c"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(SplitToList2, c.text), c.items) << c.text;

    // The splitter appends; a caller that wants a fresh list must clear it first.
    QStringList list{"kept"};
    SplitToList2(QStringLiteral("x;y"), u';', list);
    EXPECT_EQ(list, QStringList({"kept", "x", "y"}));
}

TEST(TextLists, SplitKeepingEmptyFields)
{
    struct Case
    {
        const char *text;
        QStringList items;
    };
    // The reverse of the case above: leading and doubled separators give items, while the one that
    // ends the text adds none.
    const Case cases[] = {
        {"a;;b", {"a", kCrLf, "b"}}, {";a", {kCrLf, "a"}}, {"a;", {"a"}}, {"", {}},
        {";;", {kCrLf, kCrLf}},      {"a;b;", {"a", "b"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Split(SplitToList, c.text), c.items) << c.text;
}

TEST(TextLists, TokensMoveThePosition)
{
    const QString text = QStringLiteral(";;ab;c");
    // Positions count from 1: in ";;ab;c", "ab" starts at 3 and the separator after it is at 5.
    int pos = 1;
    QString token;
    NextTokenSkipEmpty(text, u';', pos, token);
    EXPECT_EQ(token, QStringLiteral("ab"));
    // Left on the separator, which the next call will skip.
    EXPECT_EQ(pos, 5);
    pos = 1;
    NextTokenKeepEmpty(text, u';', pos, token);
    EXPECT_EQ(token, kCrLf);
    EXPECT_EQ(pos, 2);
    pos = 3;
    NextTokenKeepEmpty(text, u';', pos, token);
    EXPECT_EQ(token, QStringLiteral("ab"));
    // Left after the separator; staying on it would make the next call report an empty field.
    EXPECT_EQ(pos, 6);
    // One past the sixth and last character: the token is then really empty, not a line break.
    pos = 7;
    NextTokenKeepEmpty(text, u';', pos, token);
    EXPECT_TRUE(token.isEmpty());
}

TEST(TextLists, QuotedExtraction)
{
    struct Case
    {
        const char *separators, *whitespace, *text;
        QStringList items;
    };
    // Line breaks separate items even when not listed as separators. Either quote opens a quoted
    // item, in which the other quote is plain text. An empty quoted string adds nothing.
    const Case cases[] = {
        {",", " ", "x, \"a, b\", y", {"x", "a, b", "y"}},
        {",", " ", "a,,b", {"a", "b"}},
        {",", " ", "\r\n a ,b\n c", {"a", "b", "c"}},
        {",", " ", "x,'it, is", {"x", "it, is"}}, // an unmatched quote runs to the end
        {",", " ", "'a\"b',\"\"", {"a\"b"}},
        {",;", "", " ,a;b", {"", "a", "b"}}, // a token of blanks adds an empty item
        {",", " ", "", {}},
    };
    for (const Case &c : cases) {
        QStringList list;
        ExtractStringsQuoted(QString::fromUtf8(c.separators), QString::fromUtf8(c.whitespace),
                             QString::fromUtf8(c.text), list);
        EXPECT_EQ(list, c.items) << c.text;
    }
}

TEST(TextLists, ParallelArrayLookups)
{
    // "A" appears twice on purpose: the value lookups return the last match, "3", whereas
    // ArrayIndexOf below returns the first, 0.
    const QStringList keys{"A", "B", "A"};
    const QStringList values{"1", "2", "3"};
    EXPECT_EQ(LookupValue(QStringLiteral("A"), keys, values), QStringLiteral("3"));
    EXPECT_EQ(LookupValue2(values, keys, QStringLiteral("B")), QStringLiteral("2"));
    EXPECT_TRUE(LookupValue(QStringLiteral("a"), keys, values).isEmpty());
    EXPECT_EQ(LookupValueNoCase(keys, values, QStringLiteral("a")), QStringLiteral("3"));
    EXPECT_TRUE(LookupValueNoCase(keys, values, QStringLiteral("C")).isEmpty());
    // A value array shorter than its keys: the keys beyond it have no value.
    EXPECT_TRUE(LookupValue(QStringLiteral("A"), QStringList{"B", "A"}, QStringList{"1"}).isEmpty());

    EXPECT_EQ(ArrayIndexOf(keys, QStringLiteral("A")), 0);
    EXPECT_EQ(IndexInArray(QStringLiteral("B"), keys), 1);
    EXPECT_EQ(ArrayIndexOf(keys, QStringLiteral("a")), -1);
}

TEST(TextLists, Joining)
{
    const QStringList items{"a", "b", "c"};
    EXPECT_EQ(JoinStrings(items, QStringLiteral(" - ")), QStringLiteral("a - b - c"));
    EXPECT_TRUE(JoinStrings({}, QStringLiteral(",")).isEmpty());
    // The joined items go after the text already there.
    QString text = QStringLiteral("Classes: ");
    AppendJoinedWithCommas(items, text);
    EXPECT_EQ(text, QStringLiteral("Classes: a, b, c"));
    EXPECT_EQ(JoinListSemicolon(items), QStringLiteral("a;b;c"));
}

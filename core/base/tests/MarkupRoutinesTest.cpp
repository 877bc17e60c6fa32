/*
 * Checks the escaping and decoding of markup, the handling of semicolons inside quoted CSV fields,
 * and the repair of apostrophes. The decoder works in one pass, so besides tables of fixed cases
 * it is compared with ReferenceDecode, a slow version that makes the replacements one after
 * another. Two generators feed that comparison: one glues whole and broken entities together, the
 * other repeats a quoted field so that copies touch or overlap. A change to the decoding rules has
 * to be made in the reference as well, or the comparison fails.
 */
#include <gtest/gtest.h>

#include "core/base/tests/RandomInputs.h"
#include "core/base/tests/TestCases.h"

#include "core/base/MarkupRoutines.h"
#include "core/base/TextRoutines.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {
// The decoding as it first was, each text replaced through the whole line one
// after the other (quadratic on long lines): the oracle the one-pass decoding
// must agree with.
QString ReferenceDecode(const QString &text, bool csvLine)
{
    // Stands for a decoded ampersand until the last step. Writing "&" at once would turn
    // "&amp;lt;" into "&lt;" and then into "<", decoding it twice. A "#amp;" already in the input
    // ends up as "&" too.
    const QString marker = QStringLiteral("#amp;");
    QString s = text;
    for (const auto &[from, to] : {std::pair(QStringLiteral("&amp;"), marker),
                                   {QStringLiteral("&lt;"), QStringLiteral("<")},
                                   {QStringLiteral("&gt;"), QStringLiteral(">")},
                                   {QStringLiteral("&apos;"), QStringLiteral("'")},
                                   {QStringLiteral("&euro;"), QStringLiteral("€")},
                                   {QStringLiteral("&#8364;"), QStringLiteral("€")}})
        s = ReplaceAll(s, from, to);
    // The field is looked for while &quot; is still encoded, so only real quotes delimit it. In
    // 1;"Dupont; Jean";x the opening is at 1 and the closing at 15, and the piece is the 14
    // characters from quote to quote.
    const qsizetype open = s.indexOf(QStringLiteral(";\""));
    const qsizetype close = open < 0 ? -1 : s.indexOf(QStringLiteral("\";"), open + 1);
    if (csvLine && close >= 0) {
        const QString piece = s.mid(open + 1, close - open);
        QString commas = piece;
        for (qsizetype i = 0; i < commas.size(); ++i) {
            const QStringView before = QStringView(piece).left(i);
            // A semicolon that ends #amp; or &quot; belongs to an entity that is decoded further
            // down; turning it into a comma would leave that entity in the output.
            if (commas[i] == u';' && !before.endsWith(u"#amp") && !before.endsWith(u"&quot"))
                commas[i] = u',';
        }
        // Replaces the text wherever it occurs in the line, so identical copies of the first field
        // change too, while a different quoted field keeps its semicolons.
        s = ReplaceAll(s, piece, commas);
    }
    // Runs after the angle brackets are decoded, so "&lt;br/&gt;" becomes a line break as well.
    // The marker goes last, so that the ampersands it yields are not read as the start of an
    // entity.
    for (const auto &[from, to] : {std::pair(QStringLiteral("&quot;"), QStringLiteral("\"")),
                                   {QStringLiteral("<br/>"), QStringLiteral("\r\n")},
                                   {QStringLiteral("<br />"), QStringLiteral("\r\n")},
                                   {marker, QStringLiteral("&")}})
        s = ReplaceAll(s, from, to);
    return s;
}

QString RandomMarkupLine(RandomInputs &r)
{
    // Whole entities are mixed with fragments such as "&amp", "lt;" and "<br", which can join with
    // their neighbours into an entity or almost into one.
    static const char *const bits[] = {
        "&amp;", "&lt;", "&gt;", "&apos;", "&euro;", "&#8364;", "&quot;", "#amp;", "<br/>", "<br />", "&",
        ";",     "\"",   ";\"",  "\";",    "=\"",    "&#",      "&amp",   "&quo",  "lt;",   "gt;",    "#",
        "amp;",  "a",    "b",    ",",      "<",      ">",       "<br",    "/>",    " ",     "é",      "€"};
    QString line;
    const int count = r.Below(30);
    for (int i = 0; i < count; ++i)
        line += QString::fromUtf8(bits[r.Below(int(std::size(bits)))]);
    return line;
}

// A line whose first quoted field comes back several times, some copies
// sharing a quote or more with the next, so that writing one copy's commas
// completes another.
QString RandomRepeatedFieldLine(RandomInputs &r)
{
    static const char *const inner[] = {"a", ";", ",", "\"", "x", "#amp;", "&quot;"};
    QString field = QStringLiteral("\"");
    const int size = 1 + r.Below(6);
    for (int i = 0; i < size; ++i)
        field += QString::fromUtf8(inner[r.Below(int(std::size(inner)))]);
    field += u'"';
    // The leading "1;" and the final semicolon guarantee an opening and a closing delimiter, so
    // the field search succeeds. As the inner text may hold quotes, the field found can be shorter
    // than the one built.
    QString line = QStringLiteral("1;") + field + u';';
    const int parts = r.Below(12);
    for (int i = 0; i < parts; ++i) {
        switch (r.Below(5)) {
        case 0:
            line += field;
            break;
        case 1: // overlapping the text already there
            // Removes from one character up to a field's length, then writes the whole field, so
            // the new copy may take the place of the previous one's tail or run on from it.
            line.chop(std::min<qsizetype>(line.size(), 1 + r.Below(int(field.size()))));
            line += field;
            break;
        // A copy that already has its commas, to be told apart from one still to be changed.
        case 2: {
            QString commas = field;
            commas.replace(u';', u',');
            line += commas;
            break;
        }
        // An unfinished copy, which the parts that follow may happen to complete.
        case 3:
            line += field.left(1 + r.Below(int(field.size())));
            break;
        default:
            line += QString::fromUtf8(inner[r.Below(int(std::size(inner)))]);
        }
    }
    return line;
}
} // namespace

// The text goes in as it stands, "<" included, so escaping is left to the caller. The colour is
// passed without its "#".
TEST(MarkupRoutines, HtmlFragments)
{
    const QString t = QStringLiteral("a<b");
    EXPECT_EQ(HtmlBold(t), QStringLiteral("<B>a<b</B>"));
    EXPECT_EQ(HtmlUnderline(t), QStringLiteral("<U>a<b</U>"));
    EXPECT_EQ(HtmlFontColor(t, QStringLiteral("FF0000")),
              QStringLiteral("<FONT color=\"#FF0000\">a<b</FONT>"));
    EXPECT_EQ(HtmlBackColor(t, QStringLiteral("00FF00")),
              QStringLiteral("<FONT bgcolor=\"#00FF00\">a<b</FONT>"));
}

TEST(MarkupRoutines, XmlEscaping)
{
    ExpectMaps(EscapeXmlBasic, {
                                   {"Tom & Jerry <b>", "Tom &amp; Jerry &lt;b&gt;"},
                                   {"\"x\" 'y' #amp; &amp;", "\"x\" 'y' &amp; &amp;amp;"},
                               });
    // Unlike the basic form, this one also escapes quotes. Two changes cannot be undone by
    // decoding: the control character 0x1F is dropped, and the curly apostrophe becomes a plain
    // &apos;.
    ExpectMaps(EscapeXml, {
                              {"Tom & Jerry <b>", "Tom &amp; Jerry &lt;b&gt;"},
                              {"a\x1f\"'’€", "a&quot;&apos;&apos;&#8364;"},
                              {"&&", "&amp;&amp;"},
                          });
    EXPECT_EQ(QuoteXmlAttribute(QStringLiteral("l'\"A\" & B")),
              QStringLiteral("\"l&apos;&quot;A&quot; &amp; B\""));
}

TEST(MarkupRoutines, XmlUnescaping)
{
    ExpectMaps(DecodeXmlEntities, {
                                      {"Tom &amp; Jerry &lt;b&gt;", "Tom & Jerry <b>"},
                                      {"&amp;lt;", "&lt;"}, // unescaped once
                                      {"a #amp; b", "a & b"},
                                      {"&quot;x&quot; l&apos;a &euro;", "\"x\" l'a €"},
                                      {"a<br/>b<br />c", "a\r\nb\r\nc"},
                                      {"5 &#8364;", "5 €"},
                                      {"&amp;#8364;", "&#8364;"},
                                  });
    // The round trip holds for these texts because they contain neither control characters nor
    // curly apostrophes.
    for (const char *text : {"Tom & Jerry <b>", "5 € \"net\" l'été & <co>"}) {
        const QString original = QString::fromUtf8(text);
        EXPECT_EQ(DecodeXmlEntities(EscapeXml(original)), original) << text;
    }
}

TEST(MarkupRoutines, EntityCases)
{
    // Matching is exact in case, spacing and final semicolon; what is not recognised passes
    // through unchanged. "&#amp;" gives two ampersands: the first stands alone and the rest is the
    // marker.
    ExpectMaps(DecodeXmlEntities, {
                                      {"&#8364;&euro;", "€€"},
                                      {"&#233; &#xE9; &#x20AC; &#8364",
                                       "&#233; &#xE9; &#x20AC; &#8364"}, // only the euro is known
                                      {"&nbsp;&eacute;&AMP;&Lt;", "&nbsp;&eacute;&AMP;&Lt;"},
                                      {"&amp &lt &quot", "&amp &lt &quot"},
                                      {"&amp;quot; &amp;amp;", "&quot; &amp;"}, // decoded once
                                      {"&&amp;;&", "&&;&"},
                                      {"&#amp;", "&&"},
                                      {"&lt;br/&gt;&lt;br /&gt;<br/&gt;", "\r\n\r\n\r\n"},
                                      {"<br/ >&lt;BR/&gt;", "<br/ ><BR/>"},
                                      {"a&lt;", "a<"},
                                      {"&apos;", "'"},
                                      {"&", "&"},
                                      {"", ""},
                                  });
}

TEST(MarkupRoutines, CsvLines)
{
    // Only the first field opened by ;" and closed by "; is treated, with its exact copies. A last
    // field without a semicolon after it is therefore left as it is, and =" does not open a field,
    // which is why the one after "BE68" is picked.
    ExpectMaps(DecodeXmlEntitiesCsvLine,
               {
                   {"1;\"Dupont; Jean\";x;\"a;b\"", "1;\"Dupont, Jean\";x;\"a;b\""},
                   {"1;\"a;b\";\"a;b\";", "1;\"a,b\";\"a,b\";"},
                   {"1;&quot;a;b&quot;;x", "1;\"a;b\";x"},
                   {"1;\"a;b;&amp;", "1;\"a;b;&"},
                   {"1;\"A &amp; B; C &quot;D&quot;\";x", "1;\"A & B, C \"D\"\";x"},
                   // an earlier field's quote and separator
                   {"1;=\"BE68\";\"Dupont; Jean\";x", "1;=\"BE68\";\"Dupont, Jean\";x"},
                   {"=\"BE68\";2;\"a;b\";\"c;d\";", "=\"BE68\";2;\"a,b\";\"c;d\";"},
                   // copies of the field, one sharing its quote with the next
                   {"\"x;y\";\"x;y\";\"x;y\"x;y\"", "\"x,y\";\"x,y\";\"x,y\"x,y\""},
                   // the commas of the last copy complete one before it
                   {"1;\"a;\"x\"a,\";\"a;\"x\"a;\"x\"a,\"", "1;\"a,\"x\"a,\";\"a,\"x\"a,\"x\"a,\""},
                   {"1;\"a;b\"", "1;\"a;b\""},
                   {"1;\";\";x", "1;\";\";x"},
               });
    // Here the semicolons are deleted, not turned into commas, and in each quoted field of the
    // row.
    ExpectMaps(RemoveSemicolonsInQuotes, {
                                             {"1;\"Dupont; Jean\";x", "1;\"Dupont Jean\";x"},
                                             {"a;\"b;c\";\"d;\";e", "a;\"bc\";\"d\";e"},
                                         });
}

TEST(MarkupRoutines, OnePassDecodingAgreesWithTheOneByOneReplacements)
{
    // The fixed seed gives the same lines on each run, so a failure can be reproduced. ASSERT
    // stops at the first mismatch and prints the line.
    RandomInputs r(20250125);
    for (int i = 0; i < 20000; ++i) {
        const QString line = i % 2 == 0 ? RandomMarkupLine(r) : RandomRepeatedFieldLine(r);
        ASSERT_EQ(DecodeXmlEntities(line), ReferenceDecode(line, false)) << line.toStdString();
        ASSERT_EQ(DecodeXmlEntitiesCsvLine(line), ReferenceDecode(line, true)) << line.toStdString();
    }
}

// A field whose commas, written copy after copy, complete a copy just after
// or just before: each copy is found without reading the line over again.
TEST(MarkupRoutines, CopiesCompletedByTheirNeighboursAreAllWritten)
{
    const QString field = QStringLiteral("\"a,").repeated(40) + QStringLiteral("\"a;\"");
    // Writing the comma of the second copy leaves a quote which, with the next a;" group, forms
    // the field again, and so on through 200 groups from left to right.
    const QString rightward =
        QStringLiteral("1;") + field + u';' + field + QStringLiteral("a;\"").repeated(200);
    // The reverse direction: the field is "a;"x"a,", and the last copy, once written, starts with
    // "a,", which completes the group before it, and so on back to the left.
    const QString leftward = QStringLiteral("1;\"a;\"x\"a,\";") + QStringLiteral("\"a;\"x").repeated(200) +
                             QStringLiteral("\"a;\"x\"a,\"");
    for (const QString &line : {rightward, leftward}) {
        const QString decoded = DecodeXmlEntitiesCsvLine(line);
        EXPECT_EQ(decoded, ReferenceDecode(line, true));
        // The two semicolons left are the separators on either side of the first field; one more
        // would mean a copy was missed.
        EXPECT_EQ(decoded.count(u';'), 2);
    }
}

// A question mark between two letters becomes an apostrophe; before a blank or at the end of the
// text it stays. Text from "jQuery(" on is cut off, and the blank before it is kept.
TEST(MarkupRoutines, RepairedApostrophes)
{
    ExpectMaps(RepairApostrophes, {
                                      {"l?école qu?il J?ai D?Hondt", "l'école qu'il J'ai D'Hondt"},
                                      {"Pourquoi? Oui. Est-ce?", "Pourquoi? Oui. Est-ce?"},
                                      {"Bon travail jQuery(function(){alert(1)});", "Bon travail "},
                                      {"s?il s?y", "s'il s'y"},
                                  });
}

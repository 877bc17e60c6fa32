#include <gtest/gtest.h>

#include "core/base/tests/TestCases.h"

#include "core/base/MarkupRoutines.h"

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
    for (const char *text : {"Tom & Jerry <b>", "5 € \"net\" l'été & <co>"}) {
        const QString original = QString::fromUtf8(text);
        EXPECT_EQ(DecodeXmlEntities(EscapeXml(original)), original) << text;
    }
}

TEST(MarkupRoutines, CsvLines)
{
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
               });
    ExpectMaps(RemoveSemicolonsInQuotes, {
                                             {"1;\"Dupont; Jean\";x", "1;\"Dupont Jean\";x"},
                                             {"a;\"b;c\";\"d;\";e", "a;\"bc\";\"d\";e"},
                                         });
}

TEST(MarkupRoutines, RepairedApostrophes)
{
    ExpectMaps(RepairApostrophes, {
                                      {"l?école qu?il J?ai D?Hondt", "l'école qu'il J'ai D'Hondt"},
                                      {"Pourquoi? Oui. Est-ce?", "Pourquoi? Oui. Est-ce?"},
                                      {"Bon travail jQuery(function(){alert(1)});", "Bon travail "},
                                      {"s?il s?y", "s'il s'y"},
                                  });
}

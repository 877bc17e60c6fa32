#include "platform/rtf/RtfWriter.h"
#include "platform/rtf/tests/RtfTestReader.h"

#include <gtest/gtest.h>

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace {

struct RtfWriterRun
{
    QString text;
    double size;
    bool bold;
    QString family; // empty: the document's
};

struct RtfWriterParagraph
{
    Qt::Alignment align;
    QList<RtfWriterRun> runs;
};

void FillDocument(QTextDocument &doc, const QList<RtfWriterParagraph> &paragraphs)
{
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&doc);
    bool first = true;
    for (const RtfWriterParagraph &p : paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(p.align);
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RtfWriterRun &r : p.runs) {
            QTextCharFormat chars;
            chars.setFontPointSize(r.size);
            chars.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
            if (!r.family.isEmpty())
                chars.setFontFamilies({r.family});
            cursor.insertText(r.text, chars);
        }
    }
}

} // namespace

TEST(RtfWriter, ParagraphsReadBackWithFontsSizesBoldAndAlignment)
{
    const QList<RtfWriterParagraph> paragraphs = {
        {Qt::AlignLeft, {{QStringLiteral("Bonjour "), 10, false, {}}, {QStringLiteral("élève"), 14, true, {}}}},
        {Qt::AlignRight, {{QStringLiteral("Liège, le 3 mai"), 8, true, {}}}},
        {Qt::AlignHCenter, {{QStringLiteral("Titre"), 12, false, QStringLiteral("Courier New")}}},
        {Qt::AlignJustify, {{QStringLiteral("€ œ Ÿ ‘x’ – {a}\\b"), 10, false, {}}}},
        {Qt::AlignLeft, {{QStringLiteral("Ω ą 😀"), 11.5, false, {}}}},
    };
    QTextDocument doc;
    FillDocument(doc, paragraphs);
    const RtfTestDocument back = ReadRtfForTest(WriteRtf(doc));
    ASSERT_TRUE(back.valid);
    ASSERT_GE(back.fonts.size(), 2);
    EXPECT_EQ(back.fonts[0], QStringLiteral("Arial"));
    EXPECT_TRUE(back.fonts.contains(QStringLiteral("Courier New")));
    ASSERT_EQ(back.paragraphs.size(), paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i) {
        const RtfWriterParagraph &want = paragraphs[i];
        const RtfTestParagraph &got = back.paragraphs[i];
        const char align = want.align == Qt::AlignRight     ? 'r'
                           : want.align == Qt::AlignHCenter ? 'c'
                           : want.align == Qt::AlignJustify ? 'j'
                                                            : 'l';
        EXPECT_EQ(got.align, align) << i;
        ASSERT_EQ(got.runs.size(), want.runs.size()) << i;
        for (int r = 0; r < want.runs.size(); ++r) {
            EXPECT_EQ(got.runs[r].text, want.runs[r].text) << i << '/' << r;
            EXPECT_EQ(got.runs[r].size, want.runs[r].size) << i << '/' << r;
            EXPECT_EQ(got.runs[r].bold, want.runs[r].bold) << i << '/' << r;
            EXPECT_EQ(got.runs[r].font, want.runs[r].family.isEmpty() ? QStringLiteral("Arial") : want.runs[r].family)
                << i << '/' << r;
        }
    }
}

// The bytes themselves: an RTF reader of another program must find the
// code page's escapes, and \uN with a substitute for the others.
TEST(RtfWriter, CharactersAreEscapedForWindows1252)
{
    const struct
    {
        const char16_t *text;
        const char *rtf;
    } cases[] = {
        {u"abc", "abc"},
        {u"é", "\\'e9"},
        {u"Ç", "\\'c7"},
        {u"€", "\\'80"},
        {u"’", "\\'92"},
        {u"œ", "\\'9c"},
        {u"\u00a0", "\\'a0"},
        {u"{}\\", "\\{\\}\\\\"},
        {u"Ω", "\\u937?"},
        {u"ą", "\\u261?"},
        {u"\u20ad", "\\u8365?"},
        {u"\uffe0", "\\u-32?"},
        {u"😀", "\\u-10179?\\u-8704?"},
        {u"a\tb", "a\\tab b"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        FillDocument(doc, {{Qt::AlignLeft, {{QString::fromUtf16(c.text), 10, false, {}}}}});
        const QByteArray rtf = WriteRtf(doc);
        EXPECT_TRUE(rtf.contains(QByteArray(QByteArray("\\fs20 ") + c.rtf + "}"))) << c.rtf << "\n" << rtf.constData();
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
        // Nothing but seven-bit bytes, whatever the text.
        for (const char b : rtf)
            ASSERT_EQ(static_cast<unsigned char>(b) & 0x80, 0) << c.rtf;
    }
}

TEST(RtfWriter, EmptyDocumentIsOneEmptyParagraph)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    const RtfTestDocument back = ReadRtfForTest(WriteRtf(doc));
    ASSERT_TRUE(back.valid);
    ASSERT_EQ(back.paragraphs.size(), 1);
    EXPECT_TRUE(back.paragraphs[0].runs.isEmpty());
}

/*
 * Tests ReadRtf with three kinds of input: what WriteRtf produces, short hand-written RTF, and
 * broken or randomly damaged bytes. Each test reads into a fresh document, then looks at its
 * blocks, character formats, tables and picture resources through Qt's own classes. The helpers
 * address characters by document position, where the break between two blocks takes one place.
 * Error messages are compared in French, so their wording is part of what is tested.
 */
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <random>

// Failures show texts as text.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// The blocks' texts, one line each; table cells are blocks too.
QString BlockLines(const QTextDocument &doc)
{
    // A new document already has one empty block, so reading nothing gives an empty string, not an
    // empty list. Soft breaks stay inside their line as U+2028.
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        lines.append(b.text());
    return lines.join(u'\n');
}

// The format of the character at a position of the document's text.
QTextCharFormat FormatAt(QTextDocument &doc, int position)
{
    QTextCursor c(&doc);
    // A cursor reports the format of the character before it, hence the step of one past the
    // position asked for.
    c.setPosition(position + 1);
    return c.charFormat();
}

// The alignment belongs to the block, so any position inside it will do. The mask drops the
// vertical bits, which would spoil a comparison with plain Qt::AlignLeft and the like.
Qt::Alignment AlignAt(QTextDocument &doc, int position)
{
    return doc.findBlock(position).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

} // namespace

// Everything the writer writes comes back: written again, the document
// gives the same bytes, and each run keeps its font, size and styles.
TEST(RtfReader, WriterRoundTripKeepsEveryAttribute)
{
    QTextDocument doc;
    // A family and size set on purpose, so that finding Arial again below shows that it came
    // through the RTF's font table.
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&doc);
    const struct
    {
        // The alignments cover the four that the writer can express.
        Qt::Alignment align;
        // Styles add up as bits: 4 | 1 is underlined and bold. An empty family means that the run
        // names none and takes the document's.
        QList<std::tuple<QString, double, int, QString>> runs; // text, size, styles b=1 i=2 u=4, family
    } paragraphs[] = {
        {Qt::AlignLeft, {{QStringLiteral("Madame, "), 10, 0, {}}, {QStringLiteral("élève"), 14, 1, {}}}},
        {Qt::AlignRight, {{QStringLiteral("Liège, le 3 mai"), 8, 2, QStringLiteral("Courier New")}}},
        {Qt::AlignHCenter,
         {{QStringLiteral("Titre souligné"), 12, 4 | 1, {}}, {QStringLiteral(" gras"), 12, 1, {}}}},
        {Qt::AlignJustify, {{QStringLiteral("€ œ Ÿ ‘x’ – {a}\\b\tc\u2028d"), 10, 0, {}}}},
        {Qt::AlignLeft, {}}, // empty, in its own size
        {Qt::AlignLeft, {{QStringLiteral("Ω ą 😀 ﾀ"), 11.5, 2 | 4, QStringLiteral("Times New Roman")}}},
    };
    // A new document already holds one block. The first paragraph takes it over, since inserting a
    // block there would leave an empty one in front.
    bool first = true;
    for (const auto &p : paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(p.align);
        QTextCharFormat mark;
        // No run and no default uses 16 points, so this size on the empty paragraph can come from
        // its mark alone.
        mark.setFontPointSize(16);
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, mark);
        first = false;
        for (const auto &[text, size, styles, family] : p.runs) {
            QTextCharFormat chars;
            chars.setFontPointSize(size);
            chars.setFontWeight(styles & 1 ? QFont::Bold : QFont::Normal);
            chars.setFontItalic(styles & 2);
            chars.setFontUnderline(styles & 4);
            // Left unset, the family resolves to Arial; this covers runs that rely on the default
            // font.
            if (!family.isEmpty())
                chars.setFontFamilies({family});
            cursor.insertText(text, chars);
        }
    }
    const QByteArray rtf = WriteRtf(doc);

    QTextDocument back;
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, back, &error)) << error.toStdString();
    // Covers at once whatever the writer expresses. The loop below then tells which attribute of
    // which run differs.
    EXPECT_EQ(WriteRtf(back), rtf);
    EXPECT_EQ(back.defaultFont().family(), QStringLiteral("Arial"));
    // Must stop the test on failure, because the loop walks both documents in step and checks the
    // end of the first one alone.
    ASSERT_EQ(back.blockCount(), doc.blockCount());
    for (QTextBlock a = doc.begin(), b = back.begin(); a.isValid(); a = a.next(), b = b.next()) {
        EXPECT_EQ(b.text(), a.text());
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                  a.blockFormat().alignment() & Qt::AlignHorizontal_Mask)
            << a.text().toStdString();
        auto fb = b.begin();
        for (auto fa = a.begin(); !fa.atEnd(); ++fa, ++fb) {
            // Stops before fb is read past its end when the document read back has fewer runs.
            ASSERT_FALSE(fb.atEnd()) << a.text().toStdString();
            const QTextCharFormat x = fa.fragment().charFormat();
            const QTextCharFormat y = fb.fragment().charFormat();
            const QString what = fa.fragment().text();
            EXPECT_EQ(fb.fragment().text(), what);
            EXPECT_EQ(y.fontPointSize(), x.fontPointSize()) << what.toStdString();
            EXPECT_EQ(y.fontWeight(), x.fontWeight()) << what.toStdString();
            EXPECT_EQ(y.fontItalic(), x.fontItalic()) << what.toStdString();
            EXPECT_EQ(y.fontUnderline(), x.fontUnderline()) << what.toStdString();
            // Each side is resolved against its own default font, since one may name the family on
            // the run while the other leaves it to the default.
            EXPECT_EQ(y.font().resolve(back.defaultFont()).family(),
                      x.font().resolve(doc.defaultFont()).family())
                << what.toStdString();
        }
        // Catches extra runs, which the loop over the original's runs would not notice.
        EXPECT_TRUE(fb.atEnd()) << a.text().toStdString();
    }
    // The empty paragraph keeps the size of its mark.
    EXPECT_EQ(back.findBlockByNumber(4).charFormat().fontPointSize(), 16);
}

// Small snippets: the text read, and the format of one character.
TEST(RtfReader, SnippetsGiveTextAndAttributes)
{
    // An invalid colour, equal to the default of the two colour fields below; it stands for a
    // format that sets no colour.
    const QColor none;
    const struct
    {
        // Raw strings keep the backslashes as RTF has them. The case with a bare 0xE9 byte needs
        // an ordinary literal, because a raw one would not turn the escape into a byte.
        const char *rtf;
        const char16_t *text; // blocks joined by \n
        // The index in the joined text is also the document position, because a newline here and a
        // block break there both take one place. In a\nb\nc\nd the paragraphs begin at 0, 2, 4 and
        // 6. With -1 the text alone is checked.
        int at = -1;          // the character whose format is checked
        bool bold = false, italic = false, underline = false;
        // In points; RTF's own default, which \fs24 would give.
        double size = 12;
        // With a null pointer the family is not compared.
        const char *family = nullptr;
        QColor foreground = {};
        QColor background = {};
        Qt::Alignment align = Qt::AlignLeft;
        bool strike = false;
    } cases[] = {
        {R"({\rtf1 Hello\par World})", u"Hello\nWorld"},
        {R"({\rtf1 a\par\par b\par})", u"a\n\nb"},
        {R"({\rtf1 a{\b b}c})", u"abc", 1, true},
        {R"({\rtf1 a{\b b}c})", u"abc", 2},
        {R"({\rtf1 \b a\b0 b})", u"ab", 1},
        {R"({\rtf1 \i\ul a\i0\ulnone b})", u"ab", 0, false, true, true},
        {R"({\rtf1 \i\ul a\i0\ulnone b})", u"ab", 1},
        {R"({\rtf1 \ul a\ul0 b})", u"ab", 1},
        {R"({\rtf1 \strike s\strike0 t})",
         u"st",
         0,
         false,
         false,
         false,
         12,
         nullptr,
         {},
         {},
         Qt::AlignLeft,
         true},
        {R"({\rtf1\deff0{\fonttbl{\f0\froman Times New Roman;}{\f1\fswiss Arial;}}\f1\fs28 x})", u"x", 0,
         false, false, false, 14, "Arial"},
        {R"({\rtf1\deff1{\fonttbl{\f0 Courier;}{\f1 Verdana;}}x})", u"x", 0, false, false, false, 12,
         "Verdana"},
        {R"({\rtf1{\fonttbl\f0\fnil Tahoma;\f1\fnil Georgia;}\f1 x})", u"x", 0, false, false, false, 12,
         "Georgia"},
        {R"({\rtf1 {\b\i\fs40 a}b})", u"ab", 1},
        {R"({\rtf1 \b\i\ul\fs40 a\plain b})", u"ab", 1},
        {R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1 r\cf2\highlight1 b\cf0\highlight0 n})",
         u"rbn", 0, false, false, false, 12, nullptr, QColor(255, 0, 0)},
        {R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1 r\cf2\highlight1 b\cf0\highlight0 n})",
         u"rbn", 1, false, false, false, 12, nullptr, QColor(0, 0, 255), QColor(255, 0, 0)},
        {R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue255;}\cf1 r\cf2\highlight1 b\cf0\highlight0 n})",
         u"rbn", 2},
        {R"({\rtf1{\colortbl;\red0\green128\blue0;}\cb1 g})",
         u"g",
         0,
         false,
         false,
         false,
         12,
         nullptr,
         {},
         QColor(0, 128, 0)},
        {R"({\rtf1\qc a\par\pard b\par\qr c\par\qj d})",
         u"a\nb\nc\nd",
         0,
         false,
         false,
         false,
         12,
         nullptr,
         {},
         {},
         Qt::AlignHCenter},
        {R"({\rtf1\qc a\par\pard b\par\qr c\par\qj d})", u"a\nb\nc\nd", 2},
        {R"({\rtf1\qc a\par\pard b\par\qr c\par\qj d})",
         u"a\nb\nc\nd",
         4,
         false,
         false,
         false,
         12,
         nullptr,
         {},
         {},
         Qt::AlignRight},
        {R"({\rtf1\qc a\par\pard b\par\qr c\par\qj d})",
         u"a\nb\nc\nd",
         6,
         false,
         false,
         false,
         12,
         nullptr,
         {},
         {},
         Qt::AlignJustify},
        {R"({\rtf1 a\line b\tab c})", u"a\u2028b\tc"},
        {R"({\rtf1 a\~b\-c\_d})", u"a\u00A0b\u00ADc\u2011d"},
        {R"({\rtf1 \{x\}\\})", u"{x}\\"},
        {R"({\rtf1 a{\*\foo hidden {nested}}b})", u"ab"},
        {R"({\rtf1{\stylesheet{\s0 Normal;}}{\info{\title T}{\author A}}x})", u"x"},
        {R"({\rtf1 {\field{\*\fldinst HYPERLINK "x"}{\fldrslt lien}}})", u"lien"},
        {R"({\rtf1 \emdash\endash\bullet\lquote\rquote\ldblquote\rdblquote})", u"—–•‘’“”"},
        {R"({\rtf1 a\page b})", u"a\nb"},
        {R"({\rtf1 x\super 2\nosupersub})", u"x2"},
        // Accents.
        {R"({\rtf1\ansi\ansicpg1252 caf\'e9 \'80\'9c\'c7})", u"café €œÇ"},
        {"{\\rtf1 caf\xe9}", u"café"},
        {R"({\rtf1 caf\u233?})", u"café"},
        {R"({\rtf1\uc2 caf\u233??s})", u"cafés"},
        {R"({\rtf1\uc0 caf\u233 s})", u"cafés"},
        {R"({\rtf1 caf\u233\'e9s})", u"cafés"},
        {R"({\rtf1 {\uc3\u937 abc}d})", u"Ωd"},
        {R"({\rtf1 \u-10179?\u-8704?})", u"😀"},
        {R"({\rtf1 \u-32?})", u"\uffe0"},
        {R"({\rtf1\ansi\ansicpg1251 \'e9})", u"й"},
        {R"({\rtf1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset238 Arial CE;}}\f0\'e9\f1\'e6})", u"éć"},
        // Double-byte: the two bytes of a character are decoded together.
        {R"({\rtf1{\fonttbl{\f0\fcharset128 MS Gothic;}}\f0\'82\'a0\'82\'a2x})", u"あいx"},
    };
    // The expectations here do not stop the loop, so one failing case leaves the others to run;
    // the RTF in the message tells which it was.
    for (const auto &c : cases) {
        QTextDocument doc;
        QString error;
        EXPECT_TRUE(ReadRtf(QByteArray(c.rtf), doc, &error)) << c.rtf << " " << error.toStdString();
        EXPECT_EQ(BlockLines(doc), QString::fromUtf16(c.text)) << c.rtf;
        if (c.at < 0)
            continue;
        const QTextCharFormat f = FormatAt(doc, c.at);
        // Several cases share the same RTF and differ in position, so the message needs both.
        const std::string where = std::string(c.rtf) + " @" + std::to_string(c.at);
        EXPECT_EQ(f.fontWeight() == QFont::Bold, c.bold) << where;
        EXPECT_EQ(f.fontItalic(), c.italic) << where;
        EXPECT_EQ(f.fontUnderline(), c.underline) << where;
        EXPECT_EQ(f.fontStrikeOut(), c.strike) << where;
        EXPECT_EQ(f.fontPointSize(), c.size) << where;
        // Resolving against the document's default lets a case pass whether the family sits on the
        // run or, as may happen with \deff1, in the default font.
        if (c.family)
            EXPECT_EQ(f.font().resolve(doc.defaultFont()).family(), QString::fromLatin1(c.family)) << where;
        // The property has to be asked for first: the brush of a format without one still has a
        // valid colour, black, which would not equal the expected invalid one.
        EXPECT_EQ(f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : none, c.foreground)
            << where;
        EXPECT_EQ(f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color() : none, c.background)
            << where;
        EXPECT_EQ(AlignAt(doc, c.at), c.align) << where;
    }
}

TEST(RtfReader, SimpleTableBecomesATextTable)
{
    // The line breaks inside the raw string are not text in RTF. The second row has a cell of two
    // paragraphs, the first row a cell with a bold group.
    const QByteArray rtf = R"({\rtf1\ansi Avant\par
\trowd\cellx1500\cellx4500
\pard\intbl Nom\cell {\b Pr\'e9nom}\cell\row
\trowd\cellx1500\cellx4500
\pard\intbl Dupont\cell Zo\'e9\par Marie\cell\row
\pard Apr\'e8s\par})";
    QTextDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, doc, &error)) << error.toStdString();
    QTextTable *table = nullptr;
    QStringList outside;
    // Cells are blocks of the document too, so each block is sorted by whether a cursor placed in
    // it stands in a table.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (QTextTable *t = QTextCursor(b).currentTable())
            table = t;
        else
            outside.append(b.text());
    }
    // The checks below go through the pointer, so a missing table has to end the test here.
    ASSERT_NE(table, nullptr);
    // The whole list is compared, so an empty paragraph left before or after the table would fail
    // too.
    EXPECT_EQ(outside, QStringList({QStringLiteral("Avant"), QStringLiteral("Après")}));
    ASSERT_EQ(table->rows(), 2);
    ASSERT_EQ(table->columns(), 2);
    // Selects from the first to the last position of the cell. selectedText separates paragraphs
    // by U+2029, which is why the two-paragraph cell is expected as Zoé, that character and Marie.
    auto cellText = [&](int r, int c) {
        QTextCursor cur = table->cellAt(r, c).firstCursorPosition();
        cur.setPosition(table->cellAt(r, c).lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cur.selectedText();
    };
    EXPECT_EQ(cellText(0, 0), QStringLiteral("Nom"));
    EXPECT_EQ(cellText(0, 1), QStringLiteral("Prénom"));
    EXPECT_EQ(cellText(1, 0), QStringLiteral("Dupont"));
    EXPECT_EQ(cellText(1, 1), QStringLiteral("Zoé\u2029Marie"));
    EXPECT_EQ(table->cellAt(0, 1).firstCursorPosition().block().begin().fragment().charFormat().fontWeight(),
              QFont::Bold);
    // The column widths of \cellx, in pixels at 15 twips each.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    // \cellx gives right edges, the table holds widths: 1500 / 15 = 100 and (4500 - 1500) / 15 =
    // 200.
    ASSERT_EQ(widths.size(), 2);
    EXPECT_EQ(widths[0].rawValue(), 100);
    EXPECT_EQ(widths[1].rawValue(), 200);
}

TEST(RtfReader, PngPicturesAreInsertedAndOthersSkipped)
{
    // Unequal sides, so that exchanging width and height would show.
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Four pictures: a PNG with a wanted size, a metafile alone, a PNG inside \shppict, and a
    // metafile in \nonshppict, the group that holds a substitute for readers without \shppict. The
    // letters around them show where each one ended up.
    const QByteArray rtf = "{\\rtf1 a{\\pict\\pngblip\\picwgoal300\\pichgoal150 " + png.toHex() +
                           "}b{\\pict\\wmetafile8\\picw10 0102030405}c{\\*\\shppict{\\pict\\pngblip " +
                           png.toHex() + "}}{\\nonshppict{\\pict\\wmetafile8 0102}}d}";
    QTextDocument doc;
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, doc, &error)) << error.toStdString();
    // toRawText keeps the object characters. Exactly two are expected, and the metafiles must
    // leave neither one of these nor their hex digits in the text.
    EXPECT_EQ(doc.toRawText(), QStringLiteral("a\uFFFCbc\uFFFCd"));
    const QTextCharFormat f = FormatAt(doc, 1);
    ASSERT_TRUE(f.isImageFormat());
    // The shown size comes from the goals, 300 / 15 = 20 and 150 / 15 = 10, while the stored image
    // keeps its 3 by 2 pixels.
    EXPECT_EQ(f.toImageFormat().width(), 20);
    EXPECT_EQ(f.toImageFormat().height(), 10);
    // The format holds just a name; the image is a resource of the document under that name, which
    // is also how the writer looks it up.
    const QImage back =
        doc.resource(QTextDocument::ImageResource, QUrl(f.toImageFormat().name())).value<QImage>();
    EXPECT_EQ(back.size(), QSize(3, 2));
    // PNG loses nothing, so the colour can be compared exactly.
    EXPECT_EQ(back.pixel(1, 1), QColor(Qt::red).rgb());
    // The second picture stands at position 4, after a, the first picture, b and c.
    EXPECT_TRUE(FormatAt(doc, 4).isImageFormat());
}

// Broken input never crashes: false, a message naming the fault, and what
// was read before it.
TEST(RtfReader, MalformedInputIsReportedWithWhatWasRead)
{
    const struct
    {
        // Byte arrays, because some inputs are put together from long runs of one byte.
        QByteArray rtf;
        // The byte offsets in the messages count from 0: in the case with a brace too many, the
        // second closing brace is byte 10.
        const char *error; // the start of the message
        const char16_t *read;
    } cases[] = {
        {"", "Ce texte n'est pas au format RTF", u""},
        {"Bonjour", "Ce texte n'est pas au format RTF", u""},
        {R"({\rtf1 abc)", "Document RTF incomplet : 1 accolade(s) fermante(s) manquante(s).", u"abc"},
        {R"({\rtf1 a{\b b{\i c)", "Document RTF incomplet : 3 accolade(s) fermante(s) manquante(s).", u"abc"},
        {R"({\rtf1 ab\pa)", "Document RTF incomplet", u"ab"},
        {R"({\rtf1 a}b})", "Accolade fermante en trop : le document continue après sa fin (octet 10).", u"a"},
        {"{\\rtf1 a\\", "Le document se termine par une barre oblique inverse seule.", u"a"},
        {R"({\rtf1 a\'e)", "Caractère « \\' » tronqué", u"a"},
        {R"({\rtf1 a\'zz b})", "« \\' » doit être suivi de deux chiffres hexadécimaux (octet 9)", u"a"},
        {R"({\rtf1 a\fs99999999999 b})", "Nombre trop grand après « \\fs » (octet 9)", u"a"},
        {R"({\rtf1 a\u-999999999999 b})", "Nombre trop grand après « \\u »", u"a"},
        {"{\\rtf1 a\\" + QByteArray(40, 'x') + " b}", "Mot de contrôle trop long", u"a"},
        {R"({\rtf1 a\bin99 xy})", "Données binaires tronquées après « \\bin »", u"a"},
        {"{\\rtf1 a" + QByteArray(100000, '{') + "b",
         "Groupes imbriqués trop profondément (plus de 200 niveaux)", u"a"},
    };
    for (const auto &c : cases) {
        QTextDocument doc;
        QString error;
        // Only the first 60 bytes go into a message, as one input holds 100,000 braces.
        EXPECT_FALSE(ReadRtf(c.rtf, doc, &error)) << c.rtf.left(60).constData();
        // The start is enough, so a case may leave out the offset or the rest of a sentence.
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error)))
            << c.rtf.left(60).constData() << " → " << error.toStdString();
        // A refused input still leaves its readable beginning in the document; text after the
        // fault must not appear.
        EXPECT_EQ(BlockLines(doc), QString::fromUtf16(c.read)) << c.rtf.left(60).constData();
    }
    // Numbers that are large but within reach are clamped, not refused.
    QTextDocument doc;
    EXPECT_TRUE(ReadRtf(R"({\rtf1\uc999999\fs-4\cf77 x\u233 abcdefghijk\fs9999999 y})", doc));
    EXPECT_EQ(doc.toRawText(), QStringLiteral("xéijky"));
}

// Random damage to a real letter: whatever the bytes, the reader returns.
TEST(RtfReader, DamagedLettersNeverCrash)
{
    QTextDocument letter;
    QTextCursor cursor(&letter);
    // The line break makes a second paragraph; braces, accents, the dash and the euro sign make
    // the writer use its escapes, so damage can hit those as well.
    cursor.insertText(QStringLiteral("Madame, Monsieur,\nL'élève {Zoé} a été absente — 3 jours €."));
    QByteArray rtf = WriteRtf(letter);
    rtf.insert(rtf.size() - 2,
               R"({\colortbl;\red1\green2\blue3;}\trowd\cellx100\intbl a\cell\row\u937?{\*\x y})");
    // A fixed seed, and plain remainders in place of library distributions, give the same damage
    // on each run, so a failing round can be repeated.
    std::mt19937 random(17);
    // Mostly characters with a meaning in RTF, so that a change is likely to disturb the structure
    // and not just a letter.
    const char alphabet[] = "{}\\'*0123456789-abcdefpqrsu? \xe9";
    // Counted so that the test can demand more than 500 refusals among the 2000 rounds; far fewer
    // would mean that the reader lets damage pass unreported.
    int failed = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray damaged = rtf;
        const int changes = 1 + int(random() % 6);
        for (int k = 0; k < changes; ++k) {
            // Needs at least one byte, or the remainder would divide by zero.
            const int at = int(random() % damaged.size());
            switch (random() % 3) {
            case 0:
                // One less than the array's size leaves out the terminating zero.
                damaged[at] = alphabet[random() % (sizeof alphabet - 1)];
                break;
            case 1:
                damaged.remove(at, 1 + int(random() % 8));
                break;
            default:
                // Cutting at 0 empties the array.
                damaged.truncate(at);
            }
            // Ends this round's changes, because the next one would have no position to choose;
            // the empty input is still given to the reader.
            if (damaged.isEmpty())
                break;
        }
        QTextDocument doc;
        QString error;
        // The result and the message must agree: a refusal has a text, a success has none.
        if (!ReadRtf(damaged, doc, &error)) {
            ++failed;
            EXPECT_FALSE(error.isEmpty()) << damaged.constData();
        } else {
            EXPECT_TRUE(error.isEmpty());
        }
    }
    // Most damage is caught; some leaves a readable document.
    EXPECT_GT(failed, 500);
}

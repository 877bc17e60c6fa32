/*
 * Builds QTextDocuments in memory, has WriteRtf turn them into RTF and checks the outcome from two
 * sides: the bytes themselves, and what comes back through a reader. ReadRtfForTest gives plain
 * lists of fonts, paragraphs and runs, while ReadRtf fills a second QTextDocument, which can be
 * inspected through Qt and written again. Several tests are driven by a list that both fills the
 * document and serves as the expectation, so a new case is a new entry. The ASSERT checks on
 * validity and sizes stand before the indexing that relies on them and must stay there.
 */
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/rtf/tests/RtfTestReader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

namespace {

// A piece of text in one format, used both to fill a document and to check what is read back. The
// size is in points.
struct RtfWriterRun
{
    QString text;
    double size;
    bool bold;
    QString family; // empty: the document's
};

// The runs stand in text order; two neighbours must differ in format, because Qt joins adjacent
// text of equal format into one fragment and the count of runs would no longer match.
struct RtfWriterParagraph
{
    Qt::Alignment align;
    QList<RtfWriterRun> runs;
};

void FillDocument(QTextDocument &doc, const QList<RtfWriterParagraph> &paragraphs)
{
    // Runs without a family of their own fall back to this font, which is why the tests expect
    // Arial for them.
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&doc);
    bool first = true;
    for (const RtfWriterParagraph &p : paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(p.align);
        // A new QTextDocument already holds one empty block. The first paragraph takes it over;
        // inserting a block for it too would leave an empty paragraph at the top and shift the
        // indexes by one.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        for (const RtfWriterRun &r : p.runs) {
            // A fresh format for each run, so that no family or weight carries over from the run
            // before.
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
    // The list covers the four alignments, characters inside and outside Windows-1252, RTF's own
    // special characters, and a half-point size: RTF counts font sizes in half points, so 11.5 is
    // still a whole number there, 23.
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
    // Two families are in use, Arial and Courier New. The check also guards the access to fonts[0]
    // below.
    ASSERT_GE(back.fonts.size(), 2);
    EXPECT_EQ(back.fonts[0], QStringLiteral("Arial"));
    EXPECT_TRUE(back.fonts.contains(QStringLiteral("Courier New")));
    ASSERT_EQ(back.paragraphs.size(), paragraphs.size());
    for (int i = 0; i < paragraphs.size(); ++i) {
        const RtfWriterParagraph &want = paragraphs[i];
        const RtfTestParagraph &got = back.paragraphs[i];
        // The test reader reports alignment as a letter, so the Qt flag is mapped to it; what is
        // not right, centred or justified counts as left.
        const char align = want.align == Qt::AlignRight     ? 'r'
                           : want.align == Qt::AlignHCenter ? 'c'
                           : want.align == Qt::AlignJustify ? 'j'
                                                            : 'l';
        EXPECT_EQ(got.align, align) << i;
        // Stops the test on a different number of runs, since the loop below indexes both lists
        // with the same r.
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
        // In the tab case the space after \tab ends the control word and is not part of the text;
        // without it the word would read as \tabb.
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
        // Ten points are \fs20. With the size in front and the closing brace behind, the match
        // covers the whole run, so a stray character on either side of the expected escape fails
        // too.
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
    // An empty QTextDocument still has one block, so one paragraph without runs is expected rather
    // than no paragraph at all.
    ASSERT_EQ(back.paragraphs.size(), 1);
    EXPECT_TRUE(back.paragraphs[0].runs.isEmpty());
}

namespace {

struct RtfWriterStyledRun
{
    // UTF-8, decoded with fromUtf8 both when the document is filled and when it is compared.
    const char *text;
    // The bits combine: 4 | 8 is underlined and struck out at once.
    int styles; // 1 bold, 2 italic, 4 underline, 8 strike-out, 16 superscript, 32 subscript
    // A default QColor is invalid and stands for no colour, here and for the background.
    QColor foreground;
    QColor background;
};

// A format without the property and one that holds an explicit NoBrush both count as uncoloured,
// so a reader may leave either behind.
bool RtfWriterHasBrush(const QTextCharFormat &format, QTextFormat::Property property)
{
    return format.hasProperty(property) && format.brushProperty(property).style() != Qt::NoBrush;
}

// The cells' texts of the document's first table, row by row.
QList<QStringList> RtfWriterCells(QTextDocument &doc)
{
    QList<QStringList> rows;
    // A cursor placed on a block tells whether the block lies in a table. The walk returns at the
    // first one found; a document without tables gives an empty list.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (auto *table = qobject_cast<QTextTable *>(QTextCursor(b).currentTable())) {
            for (int r = 0; r < table->rows(); ++r) {
                QStringList row;
                for (int c = 0; c < table->columns(); ++c) {
                    // For a position covered by a merge, cellAt returns the merged cell, so its
                    // text would appear once for each position. The test therefore calls this on
                    // the document read back, where merged cells are plain.
                    const QTextTableCell cell = table->cellAt(r, c);
                    QTextCursor text(&doc);
                    text.setPosition(cell.firstPosition());
                    text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                    // Qt marks a paragraph break in selected text with U+2029; turning it into '|'
                    // gives the notation of the expected cells, such as "Zoé|Anaïs".
                    row << text.selectedText().replace(QChar::ParagraphSeparator, u'|');
                }
                rows << row;
            }
            return rows;
        }
    return rows;
}

// The paragraphs outside tables.
QStringList RtfWriterOuterBlocks(QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (!QTextCursor(b).currentTable())
            lines << b.text();
    return lines;
}

// The \cellx values of the first row definition, and for the merged case
// the merge marks: the right edges tell the widths.
QList<int> RtfWriterFirstRowEdges(const QByteArray &rtf)
{
    const qsizetype start = rtf.indexOf("\\trowd");
    // The definition is taken to run from \trowd to the next newline, which keeps the edges of
    // later rows out. A writer that broke this line in two would lose edges here.
    const QByteArray row = rtf.mid(start, rtf.indexOf('\n', start) - start);
    QList<int> edges;
    for (qsizetype at = row.indexOf("\\cellx"); at >= 0; at = row.indexOf("\\cellx", at + 1)) {
        // Six is the length of "\cellx"; the digits that follow are the value, so \cellx1500 gives
        // 1500.
        qsizetype end = at + 6;
        while (end < row.size() && std::isdigit(static_cast<unsigned char>(row[end])))
            ++end;
        edges << row.mid(at + 6, end - at - 6).toInt();
    }
    return edges;
}

// An empty list leaves the columns unconstrained, and the cases that pass one expect equal shares.
QTextTableFormat RtfWriterTableFormat(const QList<QTextLength> &widths)
{
    QTextTableFormat format;
    format.setBorder(1);
    format.setColumnWidthConstraints(widths);
    return format;
}

} // namespace

// What the editor's text holds comes back from the written RTF through the
// program's reader: each run's styles and colours, one colour-table entry a
// colour, none when nothing is coloured.
TEST(RtfWriter, RunStylesAndColoursReadBack)
{
    const QColor orange(255, 149, 0);
    const QColor yellow(Qt::yellow);
    const QColor blue(Qt::blue);
    // Neighbouring runs differ in style or colour, so each stays a fragment of its own. The order
    // matters as well: orange, yellow and blue appear first in that order, which is the order
    // expected in the colour table.
    const RtfWriterStyledRun runs[] = {
        {"gras ", 1, {}, {}},
        {"italique ", 2, {}, {}},
        {"souligné barré ", 4 | 8, {}, {}},
        {"m²", 16, {}, {}},
        {"H₂O", 32, {}, {}},
        {"orangé ", 0, orange, {}},
        {"surligné ", 1, {}, yellow},
        {"les deux ", 0, blue, yellow},
        {"encore orangé", 2, orange, {}},
        {"normal", 0, {}, {}},
    };
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&doc);
    for (const RtfWriterStyledRun &r : runs) {
        QTextCharFormat f;
        f.setFontWeight(r.styles & 1 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(r.styles & 2);
        f.setFontUnderline(r.styles & 4);
        f.setFontStrikeOut(r.styles & 8);
        // Superscript is tested first, and the comparison further down uses the same order.
        f.setVerticalAlignment(r.styles & 16   ? QTextCharFormat::AlignSuperScript
                               : r.styles & 32 ? QTextCharFormat::AlignSubScript
                                               : QTextCharFormat::AlignNormal);
        // An invalid colour must not be set: the brush would then exist as a property, and
        // RtfWriterHasBrush would take the run for coloured.
        if (r.foreground.isValid())
            f.setForeground(r.foreground);
        if (r.background.isValid())
            f.setBackground(r.background);
        cursor.insertText(QString::fromUtf8(r.text), f);
    }
    const QByteArray rtf = WriteRtf(doc);
    // The empty entry before the first semicolon is RTF's automatic colour, number 0, so orange is
    // 1, yellow 2 and blue 3. Orange and yellow are each used by two runs and still appear once.
    EXPECT_TRUE(rtf.contains("{\\colortbl;\\red255\\green149\\blue0;\\red255\\green255\\blue0;\\red0\\green0\\blue255;}"))
        << rtf.constData();

    QTextDocument back;
    QString error;
    ASSERT_TRUE(ReadRtf(rtf, back, &error)) << error.toStdString();
    // Writing what was read must give the same bytes, which also catches losses in properties that
    // the loop below does not look at.
    EXPECT_EQ(WriteRtf(back), rtf);
    // The runs contain no line break, so they are all fragments of the first block.
    auto fragment = back.begin().begin();
    for (const RtfWriterStyledRun &r : runs) {
        ASSERT_FALSE(fragment.atEnd()) << r.text;
        const QTextCharFormat f = fragment.fragment().charFormat();
        EXPECT_EQ(fragment.fragment().text(), QString::fromUtf8(r.text));
        EXPECT_EQ(f.fontWeight() >= QFont::Bold, bool(r.styles & 1)) << r.text;
        EXPECT_EQ(f.fontItalic(), bool(r.styles & 2)) << r.text;
        EXPECT_EQ(f.fontUnderline(), bool(r.styles & 4)) << r.text;
        EXPECT_EQ(f.fontStrikeOut(), bool(r.styles & 8)) << r.text;
        EXPECT_EQ(f.verticalAlignment(), r.styles & 16   ? QTextCharFormat::AlignSuperScript
                                         : r.styles & 32 ? QTextCharFormat::AlignSubScript
                                                         : QTextCharFormat::AlignNormal)
            << r.text;
        EXPECT_EQ(RtfWriterHasBrush(f, QTextFormat::ForegroundBrush), r.foreground.isValid()) << r.text;
        if (r.foreground.isValid())
            EXPECT_EQ(f.foreground().color(), r.foreground) << r.text;
        EXPECT_EQ(RtfWriterHasBrush(f, QTextFormat::BackgroundBrush), r.background.isValid()) << r.text;
        if (r.background.isValid())
            EXPECT_EQ(f.background().color(), r.background) << r.text;
        ++fragment;
    }
    // A surplus fragment would mean that the reader split a run or added text.
    EXPECT_TRUE(fragment.atEnd());

    QTextDocument plain;
    plain.setPlainText(QStringLiteral("sans couleur"));
    EXPECT_FALSE(WriteRtf(plain).contains("colortbl"));
}

// Tables keep their cells, rows, widths and the paragraphs around them;
// merged cells keep every text in its column.
TEST(RtfWriter, TablesReadBackCellByCell)
{
    // A pixel is 15 twips here (1440 to the inch at 96 pixels), so columns of 100 and 50 pixels
    // end at 1500 and 1500 + 750 = 2250.
    const QTextLength px100(QTextLength::FixedLength, 100);
    const QTextLength px50(QTextLength::FixedLength, 50);
    const struct
    {
        const char *what;
        QStringList before, after; // paragraphs around the table; none before: the table comes first
        // Each row needs as many entries as the first, which sets the number of columns. Positions
        // covered by a merge are written as "".
        QList<QStringList> cells;  // "a|b" is two paragraphs of one cell
        QList<QTextLength> widths;
        // QRect(2, 1, 1, 2) is column 2, rows 1 and 2: the cell "FI" with the empty one below it.
        QList<QRect> merges; // x column, y row, width and height in cells
        // Running right edges, not widths. Without pixel widths the table spans 9000: three equal
        // columns end at 3000, 6000 and 9000, and a quarter ends at 2250.
        QList<int> edges;    // the \cellx of the first row
    } cases[] = {
        {"fixe",
         {"Liste des élèves :"},
         {"Après le tableau"},
         {{"Nom", "Prénom"}, {"Dupré", "Zoé|Anaïs"}, {"Œuvre €", "Ω"}},
         {px100, px50},
         {},
         {1500, 2250},
        },
        {"premier, largeurs partagées", {}, {"fin"}, {{"a", "b", "c"}}, {}, {}, {3000, 6000, 9000}},
        {"pourcentages",
         {"x"},
         {""},
         {{"quart", "trois quarts"}},
         {QTextLength(QTextLength::PercentageLength, 25), QTextLength(QTextLength::PercentageLength, 75)},
         {},
         {2250, 9000}},
        {"fusions",
         {"avant"},
         {"après"},
         {{"AB", "", "C"}, {"D", "E", "FI"}, {"G", "H", ""}},
         {},
         {QRect(0, 0, 2, 1), QRect(2, 1, 1, 2)},
         {3000, 6000, 9000}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        QTextCursor cursor(&doc);
        for (int i = 0; i < c.before.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(c.before[i]);
        }
        QTextTable *table = cursor.insertTable(int(c.cells.size()), int(c.cells[0].size()),
                                               RtfWriterTableFormat(c.widths));
        // mergeCells takes the row before the column and the height before the width, the reverse
        // of QRect. Merging comes before filling, so that no texts are joined by it.
        for (const QRect &m : c.merges)
            table->mergeCells(m.y(), m.x(), m.height(), m.width());
        for (int r = 0; r < c.cells.size(); ++r)
            for (int col = 0; col < c.cells[r].size(); ++col) {
                const QTextTableCell cell = table->cellAt(r, col);
                // A covered position yields the merged cell, which starts elsewhere: in "fusions",
                // (0, 1) gives the cell at (0, 0). Skipping it means that a merged cell is filled
                // from its top left entry only.
                if (cell.row() != r || cell.column() != col)
                    continue;
                QTextCursor in = cell.firstCursorPosition();
                const QStringList paragraphs = c.cells[r][col].split(u'|');
                for (int p = 0; p < paragraphs.size(); ++p) {
                    if (p > 0)
                        in.insertBlock();
                    in.insertText(paragraphs[p]);
                }
            }
        // insertTable leaves the cursor inside the table, so a new one goes to the end of the
        // document. Qt keeps a block after a table, and the first text goes into that block
        // without inserting another.
        cursor = QTextCursor(&doc);
        cursor.movePosition(QTextCursor::End);
        for (int i = 0; i < c.after.size(); ++i) {
            if (i > 0)
                cursor.insertBlock();
            cursor.insertText(c.after[i]);
        }

        const QByteArray rtf = WriteRtf(doc);
        EXPECT_EQ(RtfWriterFirstRowEdges(rtf), c.edges) << rtf.constData();
        QTextDocument back;
        QString error;
        ASSERT_TRUE(ReadRtf(rtf, back, &error)) << error.toStdString();
        EXPECT_EQ(RtfWriterCells(back), c.cells);
        // Compared with the source document rather than with before and after, so that any empty
        // paragraph Qt keeps beside the table counts on both sides.
        EXPECT_EQ(RtfWriterOuterBlocks(back), RtfWriterOuterBlocks(doc));
        // Written again, the same bytes; merged cells were read as plain ones.
        if (c.merges.isEmpty())
            EXPECT_EQ(WriteRtf(back).toStdString(), rtf.toStdString());
        // One of each mark is right because the case has one horizontal and one vertical merge,
        // each over two cells: one starts it, one continues it. A merge over three cells would
        // need a higher count.
        for (const char *mark : {"\\clmgf", "\\clmrg", "\\clvmgf", "\\clvmrg"})
            EXPECT_EQ(rtf.count(mark), c.merges.isEmpty() ? 0 : 1) << mark;
    }
}

// A picture of the document goes out as PNG and comes back at its size.
TEST(RtfWriter, PicturesGoOutAsPng)
{
    // The pixel size differs from the display size of 24 by 16 set below, so mixing up the two
    // would show.
    QImage logo(12, 8, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 40));
    QTextDocument doc;
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("logo")), logo);
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Logo : "));
    QTextImageFormat image;
    image.setName(QStringLiteral("logo"));
    image.setWidth(24);
    image.setHeight(16);
    cursor.insertImage(image);
    // No resource has this name, so there is nothing to write for it: the output must hold one
    // \pict, and the text read back goes straight from the first picture to " fin".
    QTextImageFormat missing;
    missing.setName(QStringLiteral("absente"));
    cursor.insertImage(missing);
    cursor.insertText(QStringLiteral(" fin"));

    const QByteArray rtf = WriteRtf(doc);
    EXPECT_EQ(rtf.count("\\pict"), 1);
    // \picw and \pich carry the image's pixels, the goals the display size in twips: 24 * 15 = 360
    // and 16 * 15 = 240.
    EXPECT_TRUE(rtf.contains("\\pngblip\\picw12\\pich8\\picwgoal360\\pichgoal240")) << rtf.constData();
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(rtf, back));
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Logo : ") + QChar(QChar::ObjectReplacementCharacter) +
                                      QStringLiteral(" fin"));
    QTextCursor at(&back);
    // A cursor's charFormat is that of the character before it. "Logo : " takes positions 0 to 6
    // and the picture 7, so the cursor has to stand at 8.
    at.setPosition(8);
    ASSERT_TRUE(at.charFormat().isImageFormat());
    const QTextImageFormat read = at.charFormat().toImageFormat();
    EXPECT_EQ(read.width(), 24);
    EXPECT_EQ(read.height(), 16);
    // The picture is looked up under the name found in the format read back, which need not be
    // "logo".
    const QImage readImage = back.resource(QTextDocument::ImageResource, QUrl(read.name())).value<QImage>();
    ASSERT_FALSE(readImage.isNull());
    EXPECT_EQ(readImage.size(), logo.size());
    // PNG is lossless, so the colour must match exactly.
    EXPECT_EQ(readImage.pixel(3, 3), logo.pixel(3, 3));
}

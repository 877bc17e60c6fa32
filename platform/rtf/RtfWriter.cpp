/*
 * Turns a text document into RTF in two walks. The first goes through all blocks and gathers the
 * font families and colours, because the header's tables come before the text that refers to them
 * by number. The second follows the frame tree: frames lead to tables and paragraphs, paragraphs
 * to runs and pictures, and each step appends to one shared buffer, so the order of calls is the
 * order of the output. Both walks resolve fonts and brushes through the same helpers, so a run's
 * family and colours are found again under the number they were given.
 */
#include "platform/rtf/RtfWriter.h"

#include "platform/rtf/RtfCodePage.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace {

// Twips shared out among the columns of a table that gives no widths: a
// text width of 6.25 inches, what a letter on A4 has between its margins.
constexpr int kRtfWTableTwips = 9000;
// Qt's lengths are pixels at 96 dots an inch.
constexpr double kRtfWTwipsPerPixel = 15.0;

// Uses the low eight bits of the value: 0xE9 becomes \'e9.
void RtfWAppendHex(QByteArray &out, int byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[(byte >> 4) & 0xF];
    out += digits[byte & 0xF];
}

void RtfWAppendText(QByteArray &out, const QString &text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        // These three are RTF's own syntax; a bare brace would open or close a group.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            // The space ends the control word and is not text. Without it, a tab before "le" would
            // read as the word \table.
            out += "\\tab ";
        } else if (c == 0x2028 || c == u'\n' || c == 0x000B) {
            // U+2028 is how Qt stores a line break inside a paragraph.
            out += "\\line ";
        } else if (c == 0x2029 || c == u'\r') {
            out += "\\par\n";
        } else if (c < 0x20 || c == QChar::ObjectReplacementCharacter) {
            // Other control characters have no place in a letter; an object
            // without its picture has nothing to show.
        } else if (c < 0x80) {
            out += char(c);
        } else if (const int b = RtfCp1252Byte(c); b >= 0) {
            RtfWAppendHex(out, b);
        } else {
            // Signed 16-bit, as RTF readers expect; a surrogate pair gives two.
            out += "\\u" + QByteArray::number(int(std::int16_t(c))) + '?';
        }
    }
}

// The run's own settings win; what it leaves unset comes from the base font.
QFont RtfWRunFont(const QTextCharFormat &format, const QFont &base)
{
    return format.font().resolve(base);
}

// The unit of \fs: 11.5 points give 23. A font sized in pixels reports a point size of -1 and gets
// 24, that is 12 points.
int RtfWHalfPoints(const QFont &font)
{
    const double pt = font.pointSizeF();
    return pt > 0 ? int(std::lround(pt * 2)) : 24;
}

// The colour of a brush property, invalid when the format has none.
QColor RtfWBrushColour(const QTextCharFormat &format, QTextFormat::Property property)
{
    if (!format.hasProperty(property))
        return QColor();
    const QBrush brush = format.brushProperty(property);
    // A brush without a style still carries a colour, black by default, which would otherwise get
    // into the colour table.
    return brush.style() == Qt::NoBrush ? QColor() : brush.color();
}

// Keeps a reference to the document, which must outlive the writer.
class RtfDocumentWriter
{
public:
    explicit RtfDocumentWriter(const QTextDocument &document)
        : m_document(document), m_base(document.defaultFont())
    {
    }

    QByteArray Write();

private:
    void CollectTables();
    // A family missing from the table gives -1, raised here to 0, the default font's entry. This
    // can happen for a paragraph mark, since the tables are gathered from fragments.
    int FontIndex(const QFont &font) const { return std::max(0, int(m_families.indexOf(font.family()))); }
    // 1-based place in the colour table; 0 for none.
    int ColourIndex(const QColor &colour) const
    {
        // The comparison is by rgb(), which leaves out transparency, so colours differing only in
        // alpha share an entry. A colour not found gives -1 + 1 = 0, no colour.
        return colour.isValid() ? int(m_colours.indexOf(colour.rgb())) + 1 : 0;
    }

    void WriteFrame(const QTextFrame &frame);
    void WriteTable(const QTextTable &table);
    // The last argument is what closes the paragraph: \par, or \cell for the last one of a table
    // cell.
    void WriteBlock(const QTextBlock &block, bool inTable, const char *end);
    void WriteFragment(const QTextFragment &fragment);
    void WritePicture(const QTextImageFormat &format);
    static QList<int> ColumnRightEdges(const QTextTable &table);

    const QTextDocument &m_document;
    const QFont m_base;
    QStringList m_families;
    // The colour at position i has the number i + 1 in the file.
    QList<QRgb> m_colours;
    QByteArray m_out;
};

void RtfDocumentWriter::CollectTables()
{
    // The default family goes first because the header's \deff0 points at entry 0.
    m_families = {m_base.family()};
    // Every block of the document, those of tables included, in order.
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Families are numbered in order of first appearance, so the same document gives the
            // same numbers each time.
            if (const QString f = RtfWRunFont(format, m_base).family(); !m_families.contains(f))
                m_families.append(f);
            for (const auto property : {QTextFormat::ForegroundBrush, QTextFormat::BackgroundBrush})
                if (const QColor c = RtfWBrushColour(format, property);
                    c.isValid() && !m_colours.contains(c.rgb()))
                    m_colours.append(c.rgb());
        }
    }
}

QByteArray RtfDocumentWriter::Write()
{
    CollectTables();
    m_out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < m_families.size(); ++i) {
        m_out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        // Names are escaped like text, so a brace or an accent in one cannot break the table's
        // groups.
        RtfWAppendText(m_out, m_families[i]);
        m_out += ";}";
    }
    m_out += "}\n";
    // Without colours the table is left out, and ColourIndex then gives 0 for each run, so no
    // reference to it is written.
    if (!m_colours.isEmpty()) {
        // Entry 0 is the reader's automatic colour.
        m_out += "{\\colortbl;";
        for (const QRgb c : std::as_const(m_colours))
            m_out += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) +
                     "\\blue" + QByteArray::number(qBlue(c)) + ';';
        m_out += "}\n";
    }
    WriteFrame(*m_document.rootFrame());
    m_out += "}\n";
    return m_out;
}

void RtfDocumentWriter::WriteFrame(const QTextFrame &frame)
{
    for (auto it = frame.begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            // A table is a frame too, so the cast has to come before the recursion.
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                WriteTable(*table);
            else
                WriteFrame(*child); // a frame of pasted HTML: its paragraphs
        } else {
            WriteBlock(it.currentBlock(), false, "\\par\n");
        }
    }
}

// RTF wants the right edge of each column, not its width, so widths are added up. With 9000 twips
// and three columns, the first fixed at 100 pixels, the widths are 1500, 3750 and 3750 and the
// edges 1500, 5250 and 9000.
QList<int> RtfDocumentWriter::ColumnRightEdges(const QTextTable &table)
{
    const int columns = table.columns();
    const QList<QTextLength> constraints = table.format().columnWidthConstraints();
    const QTextLength tableWidth = table.format().width();
    const double total =
        tableWidth.type() == QTextLength::FixedLength        ? tableWidth.rawValue() * kRtfWTwipsPerPixel
        : tableWidth.type() == QTextLength::PercentageLength ? kRtfWTableTwips * tableWidth.rawValue() / 100.0
                                                             : double(kRtfWTableTwips);
    // -1 marks a column whose width is still open.
    QList<double> widths(columns, -1);
    double used = 0;
    int open = 0;
    for (int c = 0; c < columns; ++c) {
        // The list of constraints may be shorter than the table; a default QTextLength is variable
        // and leaves the column open.
        const QTextLength length = c < constraints.size() ? constraints[c] : QTextLength();
        if (length.type() == QTextLength::FixedLength)
            widths[c] = length.rawValue() * kRtfWTwipsPerPixel;
        else if (length.type() == QTextLength::PercentageLength)
            widths[c] = total * length.rawValue() / 100.0;
        if (widths[c] < 0)
            ++open;
        else
            used += widths[c];
    }
    // When the given widths already exceed the total, the open columns get 0 here and 1 twip
    // below.
    const double share = open ? std::max(total - used, 0.0) / open : 0;
    QList<int> edges;
    double right = 0;
    for (int c = 0; c < columns; ++c) {
        // Never a column of no width: a reader would drop it.
        right += std::max(widths[c] < 0 ? share : widths[c], 1.0);
        // Rounding the running sum, not each width, keeps errors from piling up: seven equal
        // columns of 9000 still end at 9000.
        edges.append(int(std::lround(right)));
    }
    // Guarantees strictly rising edges whatever the rounding did.
    for (int c = 1; c < columns; ++c)
        edges[c] = std::max(edges[c], edges[c - 1] + 1);
    return edges;
}

// Each row is a definition with one \cellx per column, followed by one \cell per column. The two
// counts must agree, or texts land in the wrong columns.
void RtfDocumentWriter::WriteTable(const QTextTable &table)
{
    const QList<int> edges = ColumnRightEdges(table);
    const bool borders =
        table.format().border() > 0 && table.format().borderStyle() != QTextFrameFormat::BorderStyle_None;
    for (int r = 0; r < table.rows(); ++r) {
        // Every column has its cell, merged ones too: a reader that does not
        // merge still finds each text in its column.
        m_out += "\\trowd\\trgaph108\\trleft0";
        for (int c = 0; c < table.columns(); ++c) {
            // cellAt gives the same merged cell for each place it covers, so comparing its own row
            // and column with r and c tells the first place from the others.
            const QTextTableCell cell = table.cellAt(r, c);
            if (cell.row() != r)
                m_out += "\\clvmrg";
            else if (cell.rowSpan() > 1)
                m_out += "\\clvmgf";
            // Both directions are marked independently. In a 2 by 2 merge, the top right place
            // gets \clvmgf and \clmrg, the bottom right one \clvmrg and \clmrg.
            if (cell.column() != c)
                m_out += "\\clmrg";
            else if (cell.columnSpan() > 1)
                m_out += "\\clmgf";
            if (borders)
                m_out += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                         "\\clbrdrr\\brdrs\\brdrw10";
            // \cellx closes the cell's definition, so merge and border words must stand before it.
            m_out += "\\cellx" + QByteArray::number(edges[c]);
        }
        m_out += '\n';
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // The cell's paragraphs, those of frames inside it included; a
            // merged cell's text goes into its first place only.
            QList<QTextBlock> blocks;
            // Blocks are taken by position, so a table nested in the cell comes out as plain
            // paragraphs.
            if (cell.isValid() && cell.row() == r && cell.column() == c)
                for (QTextBlock b = m_document.findBlock(cell.firstPosition());
                     b.isValid() && b.position() <= cell.lastPosition(); b = b.next())
                    blocks.append(b);
            // A covered place still needs its \cell; an invalid block writes an empty paragraph
            // for it.
            if (blocks.isEmpty())
                WriteBlock(QTextBlock(), true, "\\cell\n");
            for (int i = 0; i < blocks.size(); ++i)
                WriteBlock(blocks[i], true, i + 1 < blocks.size() ? "\\par\n" : "\\cell\n");
        }
        m_out += "\\row\n";
    }
}

// Starts by resetting paragraph and character settings, so nothing carries over from the paragraph
// before. An invalid block is allowed and gives an empty, left-aligned paragraph in the default
// font.
void RtfDocumentWriter::WriteBlock(const QTextBlock &block, bool inTable, const char *end)
{
    m_out += "\\pard\\plain";
    if (inTable)
        m_out += "\\intbl";
    const Qt::Alignment align =
        block.isValid() ? block.blockFormat().alignment() & Qt::AlignHorizontal_Mask : Qt::AlignLeft;
    // Bits are tested one by one because the mask also lets AlignAbsolute through.
    if (align & Qt::AlignRight)
        m_out += "\\qr";
    else if (align & Qt::AlignHCenter)
        m_out += "\\qc";
    else if (align & Qt::AlignJustify)
        m_out += "\\qj";
    else
        m_out += "\\ql";
    // An empty paragraph keeps the size of its mark.
    const QFont mark = block.isValid() ? RtfWRunFont(block.charFormat(), m_base) : m_base;
    m_out +=
        "\\f" + QByteArray::number(FontIndex(mark)) + "\\fs" + QByteArray::number(RtfWHalfPoints(mark)) + ' ';
    if (block.isValid())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            WriteFragment(it.fragment());
    m_out += end;
}

// Each run is a group of its own, so its settings end at the closing brace and need no switching
// off.
void RtfDocumentWriter::WriteFragment(const QTextFragment &fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    if (format.isImageFormat()) {
        // Equal pictures side by side form one fragment with one character for each, so its length
        // is their number.
        for (int i = 0; i < fragment.length(); ++i)
            WritePicture(format.toImageFormat());
        return;
    }
    const QFont font = RtfWRunFont(format, m_base);
    m_out += '{';
    m_out += "\\f" + QByteArray::number(FontIndex(font));
    m_out += "\\fs" + QByteArray::number(RtfWHalfPoints(font));
    if (font.bold())
        m_out += "\\b";
    if (font.italic())
        m_out += "\\i";
    if (font.underline())
        m_out += "\\ul";
    if (font.strikeOut())
        m_out += "\\strike";
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        m_out += "\\super";
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        m_out += "\\sub";
    if (const int cf = ColourIndex(RtfWBrushColour(format, QTextFormat::ForegroundBrush)))
        m_out += "\\cf" + QByteArray::number(cf);
    if (const int hl = ColourIndex(RtfWBrushColour(format, QTextFormat::BackgroundBrush)))
        m_out += "\\highlight" + QByteArray::number(hl);
    // Ends the last control word; without it, a text beginning with 3 after \fs20 would read as
    // \fs203.
    m_out += ' ';
    RtfWAppendText(m_out, fragment.text());
    m_out += '}';
}

// Both ways out come before the group is opened, so a picture that cannot be written leaves no
// trace in the output.
void RtfDocumentWriter::WritePicture(const QTextImageFormat &format)
{
    const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    QImage image = resource.value<QImage>();
    if (image.isNull())
        image = resource.value<QPixmap>().toImage();
    if (image.isNull())
        return; // a picture the document does not hold: nothing to write
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return;
    // The size set in the text wins over the image's own. \picw and \pich give the stored pixels,
    // the goals the shown size in twips: 20 pixels become 300.
    const double width = format.width() > 0 ? format.width() : image.width();
    const double height = format.height() > 0 ? format.height() : image.height();
    m_out += "{\\pict\\pngblip\\picw" + QByteArray::number(image.width()) + "\\pich" +
             QByteArray::number(image.height()) + "\\picwgoal" +
             QByteArray::number(qint64(std::lround(width * kRtfWTwipsPerPixel))) + "\\pichgoal" +
             QByteArray::number(qint64(std::lround(height * kRtfWTwipsPerPixel))) + '\n';
    // Lines of 128 digits hold 64 bytes each; readers skip the line breaks.
    const QByteArray hex = png.toHex();
    for (qsizetype i = 0; i < hex.size(); i += 128)
        m_out += hex.mid(i, 128) + '\n';
    m_out += '}';
}

} // namespace

// The temporary writer lives until the end of the expression, and the bytes are returned by value.
QByteArray WriteRtf(const QTextDocument &document)
{
    return RtfDocumentWriter(document).Write();
}

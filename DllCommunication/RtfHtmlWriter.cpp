/*
 * Turns a text document into one HTML string by walking its frame tree and appending to a single
 * string that the helpers share by reference. HtmlWriteItems sends blocks to HtmlWriteBlock and
 * tables to HtmlWriteTable, which comes back to HtmlWriteItems for the content of its cells, so
 * tables can nest. A block goes out fragment by fragment, as a picture or as escaped text inside
 * its tags. Each helper closes what it opens, so the order of the appends is the order of the
 * markup.
 */
#include "DllCommunication/RtfHtmlWriter.h"

#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

namespace {
void HtmlAppendEscaped(QString &out, const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); continue;
        case u'<': out += QLatin1String("&lt;"); continue;
        case u'>': out += QLatin1String("&gt;"); continue;
        case u'"': out += QLatin1String("&quot;"); continue;
        case u'\t': out += QLatin1String("&#9;"); continue;
        case 0x2028: out += QLatin1String("<br>"); continue;
        case 0x00a0: out += QLatin1String("&nbsp;"); continue;
        case 0xfffc: continue; // an object without its image
        default: break;
        }
        // The tab was dealt with above; the other control characters are dropped. NUL, for one,
        // cannot be written in HTML even as a reference.
        if (u < 0x20)
            continue;
        if (u < 0x80) {
            out += c;
            continue;
        }
        char32_t code = u;
        // A character above U+FFFF takes two units but must become one reference: D83D DE00 gives
        // 128512. The extra step of i keeps the low half from being written a second time.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        }
        out += QLatin1String("&#") + QString::number(uint(code)) + QLatin1Char(';');
    }
}

// Lists only the properties that are set, so an empty result tells HtmlWriteFragment that no span
// is needed. Of several font families only the first is used.
QString HtmlCharStyle(const QTextCharFormat &f)
{
    QString style;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) {
        QString family = families.first();
        // The name sits in single quotes within a double-quoted attribute: either quote would end
        // one of them early, and a semicolon separates declarations.
        family.remove(QLatin1Char('"')).remove(QLatin1Char('\'')).remove(QLatin1Char(';'));
        style += QStringLiteral("font-family:'%1';").arg(family);
    }
    // A size that is not given in points reads as 0 and is left out.
    if (f.fontPointSize() > 0)
        style += QStringLiteral("font-size:%1pt;").arg(f.fontPointSize());
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        style += QStringLiteral("color:%1;").arg(f.foreground().color().name());
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        style += QStringLiteral("background-color:%1;").arg(f.background().color().name());
    return style;
}

void HtmlWriteImage(QString &out, const QTextImageFormat &f, const QTextDocument &document)
{
    // The format holds only a name; the pixels are a resource of the document under that name.
    // Without them nothing is written, not even a placeholder.
    const QImage image = document.resource(QTextDocument::ImageResource, QUrl(f.name())).value<QImage>();
    if (image.isNull())
        return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as PNG whatever the picture came from, to agree with the type stated in the data
    // URL.
    image.save(&buffer, "PNG");
    out += QLatin1String("<img src=\"data:image/png;base64,") + QString::fromLatin1(png.toBase64()) +
           QLatin1Char('"');
    // A width or height of 0 means unset: without the attribute the reader goes by the picture's
    // own size.
    if (f.width() > 0)
        out += QStringLiteral(" width=\"%1\"").arg(qRound(f.width()));
    if (f.height() > 0)
        out += QStringLiteral(" height=\"%1\"").arg(qRound(f.height()));
    out += QLatin1String(" alt=\"\">");
}

void HtmlWriteFragment(QString &out, const QTextFragment &fragment, const QTextDocument &document)
{
    const QTextCharFormat f = fragment.charFormat();
    if (f.isImageFormat()) {
        HtmlWriteImage(out, f.toImageFormat(), document);
        return;
    }
    // Tags for what every mail reader shows, inline styles for the rest.
    QString open;
    QString close;
    // Opening tags are appended and closing ones prepended, so they nest: bold italic text opens b
    // then i, and closes i then b.
    auto wrap = [&](const char *tag) {
        open += QLatin1Char('<') + QLatin1String(tag) + QLatin1Char('>');
        close.prepend(QLatin1String("</") + QLatin1String(tag) + QLatin1Char('>'));
    };
    if (f.fontWeight() >= QFont::DemiBold)
        wrap("b");
    if (f.fontItalic())
        wrap("i");
    if (f.fontUnderline())
        wrap("u");
    if (f.fontStrikeOut())
        wrap("s");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        wrap("sup");
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        wrap("sub");
    const QString style = HtmlCharStyle(f);
    if (!style.isEmpty()) {
        out += QLatin1String("<span style=\"") + style + QLatin1String("\">");
        // The span opens before the tags collected in open, so its end goes after all of theirs.
        close += QLatin1String("</span>");
    }
    out += open;
    HtmlAppendEscaped(out, fragment.text());
    out += close;
}

void HtmlWriteBlock(QString &out, const QTextBlock &block, const QTextDocument &document)
{
    const QTextBlockFormat bf = block.blockFormat();
    // The zero margin must come first: the single margins added below override it, whereas placed
    // after them it would cancel them.
    QString style = QStringLiteral("margin:0;");
    // Left alignment matches none of the tests below and gets no declaration.
    const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        style += QLatin1String("text-align:center;");
    else if (h & Qt::AlignJustify)
        style += QLatin1String("text-align:justify;");
    else if (h & Qt::AlignRight)
        style += QLatin1String("text-align:right;");
    if (bf.leftMargin() > 0)
        style += QStringLiteral("margin-left:%1px;").arg(bf.leftMargin());
    if (bf.rightMargin() > 0)
        style += QStringLiteral("margin-right:%1px;").arg(bf.rightMargin());
    if (bf.topMargin() > 0)
        style += QStringLiteral("margin-top:%1px;").arg(bf.topMargin());
    if (bf.bottomMargin() > 0)
        style += QStringLiteral("margin-bottom:%1px;").arg(bf.bottomMargin());
    if (bf.textIndent() != 0)
        style += QStringLiteral("text-indent:%1px;").arg(bf.textIndent());
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        style += QLatin1String("page-break-before:always;");
    // The block's own character format goes on the paragraph, so it also reaches an empty one;
    // spans inside override it per fragment.
    const QString blockStyle = HtmlCharStyle(block.charFormat());
    out += QLatin1String("<p style=\"") + style + blockStyle + QLatin1String("\">");
    bool any = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid()) {
            HtmlWriteFragment(out, fragment, document);
            any = true;
        }
    }
    // An empty paragraph keeps its line.
    if (!any)
        out += QLatin1String("<br>");
    out += QLatin1String("</p>\n");
}

// Declared ahead because tables and items call each other.
void HtmlWriteItems(QString &out, QTextFrame::iterator it, const QTextDocument &document);

void HtmlWriteTable(QString &out, const QTextTable &table, const QTextDocument &document)
{
    const QTextTableFormat tf = table.format();
    const QList<QTextLength> widths = tf.columnWidthConstraints();
    out += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"%1\" "
                          "style=\"border-collapse:collapse;\">\n")
               .arg(qRound(tf.cellPadding()));
    for (int r = 0; r < table.rows(); ++r) {
        out += QLatin1String("<tr>");
        for (int c = 0; c < table.columns(); ++c) {
            const QTextTableCell cell = table.cellAt(r, c);
            // For a position inside a span, cellAt gives the spanning cell with its top left
            // corner as row and column. A cell over columns 0 and 1 is thus written at c = 0 and
            // skipped at c = 1.
            if (cell.row() != r || cell.column() != c)
                continue; // covered by a spanning cell
            out += QLatin1String("<td style=\"vertical-align:top;");
            // The first row sets the column widths, so later rows need none. Percentage and
            // variable lengths are left out, as their raw value is not in pixels.
            if (r == 0 && c < widths.size() && widths[c].type() == QTextLength::FixedLength)
                out += QStringLiteral("width:%1px;").arg(qRound(widths[c].rawValue()));
            out += QLatin1Char('"');
            if (cell.rowSpan() > 1)
                out += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
            if (cell.columnSpan() > 1)
                out += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
            out += QLatin1Char('>');
            HtmlWriteItems(out, cell.begin(), document);
            out += QLatin1String("</td>");
        }
        out += QLatin1String("</tr>\n");
    }
    out += QLatin1String("</table>\n");
}

// currentFrame is null when the iterator stands on a block. A frame that is not a table gets no
// tag of its own: its content goes out in place, in document order.
void HtmlWriteItems(QString &out, QTextFrame::iterator it, const QTextDocument &document)
{
    for (; !it.atEnd(); ++it) {
        if (QTextFrame *frame = it.currentFrame()) {
            if (auto *table = qobject_cast<QTextTable *>(frame))
                HtmlWriteTable(out, *table, document);
            else
                HtmlWriteItems(out, frame->begin(), document);
        } else {
            const QTextBlock block = it.currentBlock();
            if (block.isValid())
                HtmlWriteBlock(out, block, document);
        }
    }
}
} // namespace

QString WriteRtfDocumentAsHtml(const QTextDocument &document)
{
    QString out;
    // A first guess that spares regrowth; longer output, such as embedded pictures, still fits
    // because the string grows.
    out.reserve(document.characterCount() * 4 + 256);
    out += QLatin1String("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head><body>\n");
    HtmlWriteItems(out, document.rootFrame()->begin(), document);
    out += QLatin1String("</body></html>\n");
    return out;
}

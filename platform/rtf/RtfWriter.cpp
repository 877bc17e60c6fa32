#include "platform/rtf/RtfWriter.h"

#include "platform/rtf/RtfCodePage.h"

#include <QFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace {

void RtfAppendHex(QByteArray &out, int byte)
{
    static const char digits[] = "0123456789abcdef";
    out += "\\'";
    out += digits[(byte >> 4) & 0xF];
    out += digits[byte & 0xF];
}

void RtfAppendText(QByteArray &out, const QString &text)
{
    for (const QChar qc : text) {
        const char16_t c = qc.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == 0x2028 || c == u'\n' || c == 0x000B) {
            out += "\\line ";
        } else if (c == 0x2029 || c == u'\r') {
            out += "\\par\n";
        } else if (c < 0x20) {
            // Other control characters have no place in a letter.
        } else if (c < 0x80) {
            out += char(c);
        } else if (const int b = RtfCp1252Byte(c); b >= 0) {
            RtfAppendHex(out, b);
        } else {
            // Signed 16-bit, as RTF readers expect; a surrogate pair gives two.
            out += "\\u" + QByteArray::number(int(std::int16_t(c))) + '?';
        }
    }
}

QFont RtfRunFont(const QTextCharFormat &format, const QFont &base)
{
    return format.font().resolve(base);
}

int RtfHalfPoints(const QFont &font)
{
    const double pt = font.pointSizeF();
    return pt > 0 ? int(std::lround(pt * 2)) : 24;
}

} // namespace

QByteArray WriteRtf(const QTextDocument &document)
{
    const QFont base = document.defaultFont();

    QStringList families{base.family()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (const QString f = RtfRunFont(it.fragment().charFormat(), base).family(); !families.contains(f))
                families.append(f);

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
    for (int i = 0; i < families.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        RtfAppendText(out, families[i]);
        out += ";}";
    }
    out += "}\n";

    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        out += "\\pard\\plain";
        const Qt::Alignment align = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignRight)
            out += "\\qr";
        else if (align & Qt::AlignHCenter)
            out += "\\qc";
        else if (align & Qt::AlignJustify)
            out += "\\qj";
        else
            out += "\\ql";
        // An empty paragraph keeps the size of its mark.
        const QFont mark = RtfRunFont(block.charFormat(), base);
        out += "\\f" + QByteArray::number(families.indexOf(mark.family())) + "\\fs" +
               QByteArray::number(RtfHalfPoints(mark)) + ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFont font = RtfRunFont(fragment.charFormat(), base);
            out += '{';
            out += "\\f" + QByteArray::number(families.indexOf(font.family()));
            out += "\\fs" + QByteArray::number(RtfHalfPoints(font));
            if (font.bold())
                out += "\\b";
            if (font.italic())
                out += "\\i";
            if (font.underline())
                out += "\\ul";
            out += ' ';
            RtfAppendText(out, fragment.text());
            out += '}';
        }
        out += "\\par\n";
    }
    out += "}\n";
    return out;
}

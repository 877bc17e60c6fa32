#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// The texts of a PDF written by Qt (our report engine's PDF), page by page:
// Qt draws each glyph of a run with its own "<gid> Tj", from font subsets
// whose ToUnicode maps give the characters back. One text a BT ... ET block,
// that is one text run of the page model. Streams are deflated; nothing
// else of PDF is read.
namespace pdftext {

inline QByteArray Inflate(const QByteArray &deflated)
{
    // qUncompress wants the size first; it grows its buffer when that is short.
    QByteArray sized(4, '\0');
    sized[3] = 1;
    return qUncompress(sized + deflated);
}

struct PdfObject
{
    QByteArray dictionary;
    QByteArray stream; // inflated
};

inline QHash<int, PdfObject> Objects(const QByteArray &pdf)
{
    QHash<int, PdfObject> objects;
    static const QRegularExpression object(QStringLiteral("(\\d+) 0 obj\\b"));
    const QString text = QString::fromLatin1(pdf);
    // Object by object, never looking inside a stream for the next one.
    for (qsizetype at = 0;;) {
        const QRegularExpressionMatch m = object.match(text, at);
        if (!m.hasMatch())
            break;
        const qsizetype start = m.capturedEnd();
        qsizetype end = pdf.indexOf("endobj", start);
        const qsizetype streamAt = pdf.indexOf("stream", start);
        const bool hasStream = streamAt >= 0 && end >= 0 && streamAt < end;
        qsizetype streamEnd = -1;
        if (hasStream) {
            // The stream's bytes may hold anything, "endobj" too: its end first.
            streamEnd = pdf.indexOf("endstream", streamAt + 6);
            end = streamEnd < 0 ? -1 : pdf.indexOf("endobj", streamEnd);
        }
        if (end < 0)
            break;
        at = end;
        PdfObject o;
        o.dictionary = pdf.mid(start, (hasStream ? streamAt : end) - start);
        if (hasStream) {
            qsizetype from = streamAt + 6;
            while (from < streamEnd && (pdf[from] == '\r' || pdf[from] == '\n'))
                ++from;
            const QByteArray raw = pdf.mid(from, streamEnd - from);
            o.stream = o.dictionary.contains("/FlateDecode") ? Inflate(raw) : raw;
        }
        objects.insert(m.captured(1).toInt(), o);
    }
    return objects;
}

// A ToUnicode map: glyph code -> text (bfchar and bfrange entries).
inline QHash<uint, QString> UnicodeMap(const QByteArray &cmap)
{
    QHash<uint, QString> map;
    auto text = [](const QString &hex) {
        QString s;
        for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
            s += QChar(hex.mid(i, 4).toUShort(nullptr, 16));
        return s;
    };
    const QString c = QString::fromLatin1(cmap);
    static const QRegularExpression charBlock(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                              QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    for (auto b = charBlock.globalMatch(c); b.hasNext();)
        for (auto p = pair.globalMatch(b.next().captured(1)); p.hasNext();) {
            const QRegularExpressionMatch m = p.next();
            map.insert(m.captured(1).toUInt(nullptr, 16), text(m.captured(2)));
        }
    static const QRegularExpression rangeBlock(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                               QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    for (auto b = rangeBlock.globalMatch(c); b.hasNext();)
        for (auto r = range.globalMatch(b.next().captured(1)); r.hasNext();) {
            const QRegularExpressionMatch m = r.next();
            const uint lo = m.captured(1).toUInt(nullptr, 16), hi = m.captured(2).toUInt(nullptr, 16);
            QStringList targets;
            for (auto h = hex.globalMatch(m.captured(3)); h.hasNext();)
                targets << h.next().captured(1);
            for (uint code = lo; code <= hi; ++code) {
                if (m.captured(3).startsWith(QLatin1Char('['))) {
                    if (code - lo < uint(targets.size()))
                        map.insert(code, text(targets[code - lo]));
                } else {
                    QString first = text(targets.value(0));
                    if (!first.isEmpty())
                        first[first.size() - 1] = QChar(first.back().unicode() + (code - lo));
                    map.insert(code, first);
                }
            }
        }
    return map;
}

// Each page's texts, in drawing order.
inline QList<QStringList> PageTexts(const QByteArray &pdf)
{
    const QHash<int, PdfObject> objects = Objects(pdf);
    static const QRegularExpression reference(QStringLiteral("/(\\w+)\\s+(\\d+)\\s+0\\s+R"));
    auto referenceOf = [](const QByteArray &dictionary, const char *key) {
        static const QRegularExpression any(QStringLiteral("/(\\w+)\\s+(\\d+)\\s+0\\s+R"));
        for (auto it = any.globalMatch(QString::fromLatin1(dictionary)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == QLatin1String(key))
                return m.captured(2).toInt();
        }
        return -1;
    };
    // Font resource names ("/F7 7 0 R") to their ToUnicode maps.
    QHash<QString, QHash<uint, QString>> fonts;
    for (const PdfObject &o : objects)
        for (auto it = reference.globalMatch(QString::fromLatin1(o.dictionary)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const PdfObject font = objects.value(m.captured(2).toInt());
            const int toUnicode = referenceOf(font.dictionary, "ToUnicode");
            if (font.dictionary.contains("/Type /Font") && toUnicode >= 0)
                fonts.insert(m.captured(1), UnicodeMap(objects.value(toUnicode).stream));
        }
    // The pages in the order of their tree.
    QList<int> pageIds;
    for (const PdfObject &o : objects)
        if (o.dictionary.contains("/Type /Pages")) {
            static const QRegularExpression kids(QStringLiteral("/Kids\\s*\\[([^\\]]*)\\]"));
            static const QRegularExpression id(QStringLiteral("(\\d+)\\s+0\\s+R"));
            const QString list = kids.match(QString::fromLatin1(o.dictionary)).captured(1);
            for (auto it = id.globalMatch(list); it.hasNext();)
                pageIds << it.next().captured(1).toInt();
        }
    QList<QStringList> pages;
    static const QRegularExpression token(
        QStringLiteral("/(\\w+)\\s+[\\d.]+\\s+Tf|<([0-9A-Fa-f]+)>\\s*Tj|\\bET\\b"));
    for (const int pageId : pageIds) {
        const PdfObject content = objects.value(referenceOf(objects.value(pageId).dictionary, "Contents"));
        QStringList texts;
        QString font, run;
        for (auto it = token.globalMatch(QString::fromLatin1(content.stream)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!m.captured(1).isEmpty()) {
                font = m.captured(1);
            } else if (!m.captured(2).isEmpty()) {
                const QString glyphs = m.captured(2);
                for (qsizetype i = 0; i + 4 <= glyphs.size(); i += 4)
                    run += fonts.value(font).value(glyphs.mid(i, 4).toUInt(nullptr, 16));
                // Qt's ToUnicode maps give the blank glyph back as a tab.
                run.replace(QLatin1Char('\t'), QLatin1Char(' '));
            } else if (!run.isEmpty()) {
                texts << run;
                run.clear();
            }
        }
        pages << texts;
    }
    return pages;
}

inline QList<QStringList> FilePageTexts(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? PageTexts(file.readAll()) : QList<QStringList>();
}

} // namespace pdftext

#include "core/base/MarkupRoutines.h"

#include "core/base/TextRoutines.h"

namespace {
const QString kAmpMarker = QStringLiteral("#amp;");

QString EscapeAmpersands(const QString &text)
{
    return ReplaceAll(ReplaceAll(text, QStringLiteral("&"), kAmpMarker), kAmpMarker, QStringLiteral("&amp;"));
}

QString ReplaceEach(QString text, std::initializer_list<std::pair<QString, QString>> pairs)
{
    for (const auto &[from, to] : pairs)
        text = ReplaceAll(text, from, to);
    return text;
}

// The first quoted field after a separator keeps its ";" as ",". Its end is
// sought after its start: an earlier field may hold a quote and a separator
// (="BE68...";) of its own.
QString CommasInFirstQuotedField(const QString &text)
{
    const qsizetype open = text.indexOf(QStringLiteral(";\""));
    if (open < 0)
        return text;
    const qsizetype close = text.indexOf(QStringLiteral("\";"), open + 1);
    if (close < 0)
        return text;
    const QString piece = text.mid(open + 1, close - open);
    // The ";" that ends an entity still to decode is no separator.
    QString commas = piece;
    for (qsizetype i = 0; i < commas.size(); ++i) {
        const QStringView before = QStringView(piece).left(i);
        if (commas[i] == u';' && !before.endsWith(u"#amp") && !before.endsWith(u"&quot"))
            commas[i] = u',';
    }
    return ReplaceAll(text, piece, commas);
}

QString Decode(const QString &text, bool csvLine)
{
    QString s = ReplaceEach(text, {{QStringLiteral("&amp;"), kAmpMarker},
                                   {QStringLiteral("&lt;"), QStringLiteral("<")},
                                   {QStringLiteral("&gt;"), QStringLiteral(">")},
                                   {QStringLiteral("&apos;"), QStringLiteral("'")},
                                   {QStringLiteral("&euro;"), QStringLiteral("€")},
                                   // the form EscapeXml writes the euro sign in
                                   {QStringLiteral("&#8364;"), QStringLiteral("€")}});
    if (csvLine)
        s = CommasInFirstQuotedField(s);
    return ReplaceEach(s, {{QStringLiteral("&quot;"), QStringLiteral("\"")},
                           {QStringLiteral("<br/>"), QStringLiteral("\r\n")},
                           {QStringLiteral("<br />"), QStringLiteral("\r\n")},
                           {kAmpMarker, QStringLiteral("&")}});
}
} // namespace

QString HtmlBold(const QString &text)
{
    return QStringLiteral("<B>") + text + QStringLiteral("</B>");
}

QString HtmlUnderline(const QString &text)
{
    return QStringLiteral("<U>") + text + QStringLiteral("</U>");
}

QString HtmlFontColor(const QString &text, const QString &colour)
{
    return QStringLiteral("<FONT color=\"#") + colour + QStringLiteral("\">") + text +
           QStringLiteral("</FONT>");
}

QString HtmlBackColor(const QString &text, const QString &colour)
{
    return QStringLiteral("<FONT bgcolor=\"#") + colour + QStringLiteral("\">") + text +
           QStringLiteral("</FONT>");
}

QString EscapeXmlBasic(const QString &text)
{
    return ReplaceEach(EscapeAmpersands(text), {{QStringLiteral("<"), QStringLiteral("&lt;")},
                                                {QStringLiteral(">"), QStringLiteral("&gt;")}});
}

QString EscapeXml(const QString &text)
{
    return ReplaceEach(EscapeAmpersands(QString(text).remove(QChar(31))),
                       {{QStringLiteral("<"), QStringLiteral("&lt;")},
                        {QStringLiteral(">"), QStringLiteral("&gt;")},
                        {QStringLiteral("\""), QStringLiteral("&quot;")},
                        {QStringLiteral("'"), QStringLiteral("&apos;")},
                        {QStringLiteral("’"), QStringLiteral("&apos;")},
                        {QStringLiteral("€"), QStringLiteral("&#8364;")}});
}

QString QuoteXmlAttribute(const QString &text)
{
    return u'"' + EscapeXml(text) + u'"';
}

QString DecodeXmlEntities(const QString &text)
{
    return Decode(text, false);
}

QString DecodeXmlEntitiesCsvLine(const QString &text)
{
    return Decode(text, true);
}

QString RemoveSemicolonsInQuotes(const QString &text)
{
    QString out;
    bool inQuotes = false;
    for (QChar c : text) {
        if (c == u'"')
            inQuotes = !inQuotes;
        if (!(inQuotes && c == u';'))
            out += c;
    }
    return out;
}

QString RepairApostrophes(const QString &text)
{
    const QString letters = QStringLiteral("cdjlmnstuCDJLMNSTU");
    const QString followers = QStringLiteral("aeiouyéèêàhAEIOUHY");
    QString s = text;
    for (QChar x : letters)
        for (QChar f : followers)
            s = ReplaceAll(s, QString(x) + u'?' + f, QString(x) + u'\'' + f);
    const qsizetype script = s.indexOf(QStringLiteral("jQuery"));
    return script >= 0 ? s.left(script) : s;
}

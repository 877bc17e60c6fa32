#include "core/base/MarkupRoutines.h"

#include "core/base/TextRoutines.h"

#include <algorithm>
#include <memory>
#include <vector>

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

struct Replacement
{
    QStringView from;
    QStringView to;
};

// Entities first, "&amp;" parked as the marker; then, once the quoted field's
// commas are set, "&quot;", line breaks and the marker. No replacement yields
// text that another of its steps could match, so one pass over the text gives
// what replacing them one after the other would.
constexpr Replacement kEntities[] = {{u"&amp;", u"#amp;"},
                                     {u"&lt;", u"<"},
                                     {u"&gt;", u">"},
                                     {u"&apos;", u"'"},
                                     {u"&euro;", u"€"},
                                     // the form EscapeXml writes the euro sign in
                                     {u"&#8364;", u"€"}};
constexpr Replacement kMarkers[] = {
    {u"&quot;", u"\""}, {u"<br/>", u"\r\n"}, {u"<br />", u"\r\n"}, {u"#amp;", u"&"}};

bool StartsAt(const QChar *chars, qsizetype size, QStringView text)
{
    if (size < text.size())
        return false;
    for (qsizetype j = 0; j < text.size(); ++j)
        if (chars[j] != text[j])
            return false;
    return true;
}

// Every replacement is no longer than what it replaces: the result is written
// into a text of the input's size, cut at the end.
template <std::size_t N> QString ReplaceInOnePass(QStringView text, const Replacement (&table)[N])
{
    const QChar *const chars = text.data();
    const qsizetype n = text.size();
    QString out(n, Qt::Uninitialized);
    QChar *const written = out.data();
    qsizetype w = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = chars[i];
        const Replacement *found = nullptr;
        if (c == u'&' || c == u'<' || c == u'#')
            for (const Replacement &r : table)
                if (StartsAt(chars + i, n - i, r.from)) {
                    found = &r;
                    break;
                }
        if (!found) {
            written[w++] = c;
            ++i;
            continue;
        }
        for (QChar t : found->to)
            written[w++] = t;
        i += found->from.size();
    }
    out.truncate(w);
    return out;
}

// Every copy of `field` in `text` gets "," at `semicolons`, the leftmost copy
// first, until none is left: writing the commas of one copy can complete
// another that starts before it, as replacing the field's text again and
// again from just before each replacement did. One KMP walk: after a copy is
// written, the walk resumes at its first comma with the state it had there,
// and a copy completed to its left is found in one step from the state at
// its start (`leftward`), so no stretch of the line is read over and over.
QString CommasInEveryCopy(QString text, const QString &field, const std::vector<qsizetype> &semicolons)
{
    const qsizetype m = field.size();
    const qsizetype n = text.size();
    QString commas = field;
    for (qsizetype j : semicolons)
        commas[j] = u',';
    // border[k]: longest proper border of the field's first k + 1 characters.
    std::vector<qsizetype> border(m, 0);
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && field[i] != field[k])
            k = border[k - 1];
        if (field[i] == field[k])
            ++k;
        border[i] = k;
    }
    // z[d]: how far the field from d agrees with the commas' start (Z-algorithm
    // of commas, then field, the two apart by a position that matches nothing).
    auto at = [&](qsizetype i) -> int {
        if (i < m)
            return commas[i].unicode();
        return i == m ? -1 : field[i - m - 1].unicode();
    };
    const qsizetype total = 2 * m + 1;
    std::vector<qsizetype> z(total, 0);
    for (qsizetype i = 1, l = 0, r = 0; i < total; ++i) {
        if (i < r)
            z[i] = std::min(r - i, z[i - l]);
        while (i + z[i] < total && at(z[i]) == at(i + z[i]))
            ++z[i];
        if (i + z[i] > r) {
            l = i;
            r = i + z[i];
        }
    }
    // leftward[k]: with the field's first k characters just before a copy
    // whose commas were written, the longest such start that makes a copy
    // with them (0: none).
    std::vector<qsizetype> leftward(m, 0);
    for (qsizetype k = 1; k < m; ++k)
        leftward[k] = z[m + 1 + k] >= m - k ? k : leftward[border[k - 1]];

    const qsizetype firstComma = semicolons.front();
    const QChar *const pattern = field.constData();
    QChar *const line = text.data();
    // state[i]: how much of the field the line's first i characters end with.
    const std::unique_ptr<qsizetype[]> state(new qsizetype[n + 1]);
    qsizetype i = 0;
    qsizetype k = 0;
    while (i < n) {
        state[i] = k;
        const QChar c = line[i];
        while (k > 0 && pattern[k] != c)
            k = border[k - 1];
        if (pattern[k] == c)
            ++k;
        ++i;
        if (k < m)
            continue;
        qsizetype start = i - m;
        for (;;) {
            for (qsizetype j : semicolons)
                line[start + j] = u',';
            const qsizetype back = leftward[state[start]];
            if (back == 0)
                break;
            start -= back;
        }
        i = start + firstComma;
        k = state[i];
    }
    return text;
}

// The first quoted field after a separator keeps its ";" as ",", and so does
// every other copy of it on the line. Its end is sought after its start: an
// earlier field may hold a quote and a separator (="BE68...";) of its own.
QString CommasInFirstQuotedField(const QString &text)
{
    const qsizetype open = text.indexOf(QStringLiteral(";\""));
    if (open < 0)
        return text;
    const qsizetype close = text.indexOf(QStringLiteral("\";"), open + 1);
    if (close < 0)
        return text;
    const QString field = text.mid(open + 1, close - open);
    // The ";" that ends an entity still to decode is no separator.
    std::vector<qsizetype> semicolons;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QStringView before = QStringView(field).left(i);
        if (field[i] == u';' && !before.endsWith(u"#amp") && !before.endsWith(u"&quot"))
            semicolons.push_back(i);
    }
    return semicolons.empty() ? text : CommasInEveryCopy(text, field, semicolons);
}

QString Decode(const QString &text, bool csvLine)
{
    QString s = ReplaceInOnePass(text, kEntities);
    if (csvLine)
        s = CommasInFirstQuotedField(s);
    return ReplaceInOnePass(s, kMarkers);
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

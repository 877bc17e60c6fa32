/*
 * Turns a JSON object of numbered delivery reports into callback XML and saves it to a file.
 * WriteCallbackXmlFile drives the path: ConvertCallbackJsonToXml parses, selects, sorts and
 * formats the reports, CallbackWindows1252 encodes the text, and the file is then replaced as a
 * whole. Failure travels as a non-empty error text, which the writer tests before it touches the
 * disk.
 */
#include "DllCommunication/ConvertJsonCallBackToXML.h"

#include "DllCommunication/CommJsonLimits.h"

#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

namespace {
using CallbackJson = nlohmann::ordered_json;

// A member read as text: a string as it is, a number or Boolean as its JSON
// text, missing or null as the empty text.
QString CallbackText(const CallbackJson &object, const char *name)
{
    const auto found = object.find(name);
    if (found == object.end() || found->is_null())
        return QString();
    if (found->is_string())
        return QString::fromStdString(found->get<std::string>());
    // An array or object also lands here and comes out as compact JSON text.
    return QString::fromStdString(found->dump());
}

QString CallbackAttr(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar ch : value) {
        switch (ch.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        // Written as references because an XML parser turns a raw line break or tab inside an
        // attribute into a space.
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        default:
            // XML 1.0 has no way to write the other control characters, not
            // even as references: a file holding one cannot be read back.
            if (ch.unicode() >= 0x20)
                out += ch;
        }
    }
    return out;
}
} // namespace

QString ConvertCallbackJsonToXml(const QString &json, QString *error)
{
    QString why;
    const CallbackJson root = CommJsonParse(json.toStdString(), &why);
    if (root.is_discarded() || !root.is_object()) {
        // Valid JSON that is no object, such as [1], leaves why empty, so it needs its own
        // message.
        if (error)
            *error = root.is_discarded() ? why : QStringLiteral("JSON invalide");
        return QString();
    }
    // Numbered reports only, in numeric order ("10" after "9").
    std::vector<std::pair<quint64, const CallbackJson *>> reports;
    // The vector stores pointers into root, which is const and lives until the return, so they
    // stay valid through the sort.
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QString name = QString::fromStdString(it.key());
        // isDigit also accepts the digits of other scripts; the bound of 128 keeps 0 to 9 only.
        if (name.isEmpty() || !std::all_of(name.begin(), name.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
            continue;
        bool ok = false;
        // A number too large for quint64 fails here and its report is left out.
        const quint64 index = name.toULongLong(&ok);
        if (ok && it.value().is_object())
            reports.emplace_back(index, &it.value());
    }
    // Stable, so that "1" and "01", which share an index, keep their order in the JSON.
    std::stable_sort(reports.begin(), reports.end(), [](const auto &a, const auto &b) { return a.first < b.first; });

    qint64 count = qint64(reports.size());
    // A "count" member can lower the number of records but not raise it: with 3 reports, 5 gives
    // 3, 2 keeps the first two, and an unreadable value gives 0. This bound also keeps the index
    // in the loop below within the vector.
    if (const auto c = root.find("count"); c != root.end())
        count = CommJsonInteger(*c, 0, qint64(reports.size())).value_or(0);

    QString sender;
    bool hasSender = false;
    // The first non-empty reference wins, even from a report that the count leaves out.
    for (const auto &r : reports) {
        sender = CallbackText(*r.second, "reference");
        if (!sender.isEmpty()) {
            hasSender = true;
            break;
        }
    }

    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<callback");
    if (hasSender)
        xml += QStringLiteral(" sender=\"%1\"").arg(CallbackAttr(sender));
    xml += QStringLiteral(" record_count=\"%1\"").arg(count);
    if (count == 0)
        return xml + QStringLiteral("/>");
    xml += QStringLiteral(">\r\n");
    for (qint64 i = 0; i < count; ++i) {
        const CallbackJson &r = *reports[size_t(i)].second;
        QString dest = CallbackText(r, "recipient");
        // "32470" becomes "+32470", while a missing recipient stays empty instead of turning into
        // a lone plus sign.
        if (!dest.isEmpty() && !dest.startsWith(QLatin1Char('+')))
            dest.prepend(QLatin1Char('+'));
        const QString status = CallbackText(r, "status");
        // Status 10, whether a JSON number or a string, is itself the code; any other status is
        // replaced by the report's reasoncode.
        const QString code = status == QLatin1String("10") ? status : CallbackText(r, "reasoncode");
        QString date = CallbackText(r, "date_time");
        if (date.isEmpty())
            date = CallbackText(r, "resultdate");
        // The four values go into one arg call, so a "%2" inside an identifier is not taken for a
        // placeholder.
        xml += QStringLiteral("  <record SmsID=\"%1\" GsmDest=\"%2\" StatusCode=\"%3\" StatusDate=\"%4\"/>\r\n")
                   .arg(CallbackAttr(CallbackText(r, "uuid")), CallbackAttr(dest), CallbackAttr(code),
                        CallbackAttr(date));
    }
    return xml + QStringLiteral("</callback>");
}

QByteArray CallbackWindows1252(const QString &text)
{
    // 0x80..0x9F of Windows-1252; 0 where the code page has no character.
    static const char16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray out;
    out.reserve(text.size());
    // Whole code points, so a character outside the 16-bit range gives one question mark, not two.
    const QList<uint> codePoints = text.toUcs4();
    for (const uint u : codePoints) {
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += char(u);
            continue;
        }
        char byte = '?';
        for (int i = 0; i < 32; ++i) {
            if (high[i] != 0 && high[i] == u) {
                // The position in the table gives the byte: U+0152 is at index 12 and becomes
                // 0x8C.
                byte = char(0x80 + i);
                break;
            }
        }
        out += byte;
    }
    return out;
}

bool WriteCallbackXmlFile(const QString &json, const QString &path, QString *error)
{
    QString why;
    const QString xml = ConvertCallbackJsonToXml(json, &why);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    // QSaveFile writes to a temporary file and renames it on commit, so a failure at any step
    // leaves an earlier file at path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(CallbackWindows1252(xml)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("Impossible d'écrire le fichier des accusés de réception « %1 » : %2")
                         .arg(path, file.errorString());
        return false;
    }
    return true;
}

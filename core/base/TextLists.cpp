#include "core/base/TextLists.h"

#include "core/base/TextRoutines.h"

#include <algorithm>

namespace {
// Reads from pos (1-based) up to the next separator or the end; pos ends on that separator.
QString ReadToSeparator(const QString &text, QChar separator, int &pos)
{
    qsizetype end = text.indexOf(separator, pos - 1);
    if (end < 0)
        end = text.size();
    QString token = text.mid(pos - 1, end - (pos - 1));
    pos = int(end) + 1;
    return token;
}

QString AsciiUpperCase(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return out;
}

template <typename Equal> QString LastValueOf(const QStringList &keys, const QStringList &values, Equal equal)
{
    QString result;
    // Keys without a value (a shorter value array) are skipped rather than read past the end.
    for (qsizetype i = 0; i < keys.size() && i < values.size(); ++i)
        if (equal(keys[i]))
            result = values[i];
    return result;
}
} // namespace

void NextTokenSkipEmpty(const QString &text, QChar separator, int &pos, QString &token)
{
    token.clear();
    pos = std::max(pos, 1); // positions count from 1
    while (pos <= text.size() && text[pos - 1] == separator)
        ++pos;
    if (pos > text.size())
        return;
    token = ReadToSeparator(text, separator, pos);
}

void SplitToList2(const QString &text, QChar separator, QStringList &list)
{
    int pos = 1;
    QString token;
    while (pos <= text.size()) {
        NextTokenSkipEmpty(text, separator, pos, token);
        list.append(token);
    }
}

void NextTokenKeepEmpty(const QString &text, QChar separator, int &pos, QString &token)
{
    token.clear();
    pos = std::max(pos, 1); // positions count from 1
    if (pos > text.size())
        return;
    if (text[pos - 1] == separator) {
        token = QStringLiteral("\r\n");
        ++pos;
        return;
    }
    token = ReadToSeparator(text, separator, pos);
    if (pos <= text.size())
        ++pos;
}

void SplitToList(const QString &text, QChar separator, QStringList &list)
{
    int pos = 1;
    QString token;
    while (pos <= text.size()) {
        NextTokenKeepEmpty(text, separator, pos, token);
        list.append(token);
    }
}

void ExtractStringsQuoted(const QString &separators, const QString &whitespace, const QString &text,
                          QStringList &list)
{
    const qsizetype len = text.size();
    qsizetype i = 0;
    while (i < len) {
        while (i < len && (whitespace.contains(text[i]) || text[i] == u'\r' || text[i] == u'\n'))
            ++i;
        qsizetype start = i;
        QChar quote;
        while (i < len) {
            QChar c = text[i];
            if (!quote.isNull()) {
                if (c == quote)
                    break;
            } else if (c == u'"' || c == u'\'') {
                quote = c;
                start = i + 1;
            } else if (separators.contains(c) || c == u'\r' || c == u'\n') {
                break;
            }
            ++i;
        }
        if (i > start)
            list.append(TrimBlanks(text.mid(start, i - start)));
        ++i; // past the character that ended the token
    }
}

int ArrayIndexOf(const QStringList &array, const QString &value)
{
    return int(array.indexOf(value));
}

int IndexInArray(const QString &value, const QStringList &array)
{
    return ArrayIndexOf(array, value);
}

QString LookupValue(const QString &key, const QStringList &keys, const QStringList &values)
{
    return LastValueOf(keys, values, [&](const QString &k) { return k == key; });
}

QString LookupValue2(const QStringList &values, const QStringList &keys, const QString &key)
{
    return LookupValue(key, keys, values);
}

QString LookupValueNoCase(const QStringList &keys, const QStringList &values, const QString &key)
{
    const QString upperKey = AsciiUpperCase(key);
    return LastValueOf(keys, values, [&](const QString &k) { return AsciiUpperCase(k) == upperKey; });
}

QString JoinStrings(const QStringList &array, const QString &separator)
{
    return array.join(separator);
}

void AppendJoinedWithCommas(const QStringList &array, QString &text)
{
    text += array.join(QStringLiteral(", "));
}

QString JoinListSemicolon(const QStringList &list)
{
    return list.join(u';');
}

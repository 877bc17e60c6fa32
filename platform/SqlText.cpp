#include "platform/SqlText.h"

#include <QHash>

namespace SqlText {
namespace {

bool IsIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}
bool IsIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks the text and calls onCode(i) for every character that is plain SQL
// (outside literals, quoted identifiers and comments). onCode may advance i.
template <typename F> void Walk(const QString &s, F onCode)
{
    const int n = s.size();
    for (int i = 0; i < n; ++i) {
        QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            int j = i + 1;
            while (j < n) {
                if (s[j] == close) {
                    if (close != QLatin1Char(']') && j + 1 < n && s[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            onCode(i, false, j);
            i = j;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            int j = s.indexOf(QLatin1Char('\n'), i);
            j = j < 0 ? n - 1 : j;
            onCode(i, false, j);
            i = j;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            int j = s.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n - 1 : j + 1;
            onCode(i, false, j);
            i = j;
            continue;
        }
        int next = i;
        onCode(i, true, next);
        i = next;
    }
}

} // namespace

namespace {

// The program runs the same statements over and over: their parsing is kept,
// per thread, up to a bound past which the kept ones are dropped at once.
template <class T> class TMemoTexte
{
public:
    template <class Make> const T &Get(const QString &key, Make make)
    {
        auto it = m_values.constFind(key);
        if (it != m_values.constEnd())
            return *it;
        if (m_values.size() >= 512)
            m_values.clear();
        return *m_values.insert(key, make(key));
    }

private:
    QHash<QString, T> m_values;
};

ParsedStatement ParseParametersOnce(const QString &sql);
QStringList SplitStatementsOnce(const QString &script);

} // namespace

ParsedStatement ParseParameters(const QString &sql)
{
    thread_local TMemoTexte<ParsedStatement> memo;
    return memo.Get(sql, &ParseParametersOnce);
}

QStringList SplitStatements(const QString &script)
{
    thread_local TMemoTexte<QStringList> memo;
    return memo.Get(script, &SplitStatementsOnce);
}

namespace {

ParsedStatement ParseParametersOnce(const QString &sql)
{
    ParsedStatement out;
    out.sql.reserve(sql.size());
    const int n = sql.size();
    Walk(sql, [&](int i, bool code, int &end) {
        if (!code) {
            out.sql += QStringView(sql).mid(i, end - i + 1);
            return;
        }
        QChar c = sql[i];
        if (c == QLatin1Char(':') && i + 1 < n && sql[i + 1] == QLatin1Char(':')) {
            out.sql += QStringLiteral("::");
            end = i + 1;
            return;
        }
        bool afterIdent = i > 0 && (IsIdentChar(sql[i - 1]) || sql[i - 1] == QLatin1Char(':'));
        if (c == QLatin1Char(':') && !afterIdent && i + 1 < n && IsIdentStart(sql[i + 1])) {
            int j = i + 1;
            while (j < n && IsIdentChar(sql[j]))
                ++j;
            out.paramNames << sql.mid(i + 1, j - i - 1);
            out.markers << static_cast<int>(out.sql.size());
            out.sql += QLatin1Char('?');
            end = j - 1;
            return;
        }
        out.sql += c;
        end = i;
    });
    return out;
}

QStringList SplitStatementsOnce(const QString &script)
{
    QStringList out;
    int start = 0;
    Walk(script, [&](int i, bool code, int &end) {
        if (code && script[i] == QLatin1Char(';')) {
            out << script.mid(start, i - start);
            start = i + 1;
        }
        if (code)
            end = i;
    });
    out << script.mid(start);
    QStringList cleaned;
    for (const QString &s : out) {
        // A statement made only of comments and blanks is no statement.
        bool hasCode = false;
        Walk(s, [&](int i, bool code, int &end) {
            if (code) {
                if (!s[i].isSpace())
                    hasCode = true;
                end = i;
            }
        });
        if (hasCode)
            cleaned << s.trimmed();
    }
    return cleaned;
}

} // namespace

QString MainTableOf(const QString &select)
{
    // Blank out literals and comments, then look for the first FROM at depth 0.
    QString code(select.size(), QLatin1Char(' '));
    Walk(select, [&](int i, bool isCode, int &end) {
        if (isCode) {
            code[i] = select[i];
            end = i;
        }
    });
    int depth = 0;
    const int n = code.size();
    for (int i = 0; i < n; ++i) {
        QChar c = code[i];
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (depth == 0 && (c == QLatin1Char('f') || c == QLatin1Char('F')) &&
                 code.mid(i, 4).compare(QStringLiteral("from"), Qt::CaseInsensitive) == 0 &&
                 (i == 0 || !IsIdentChar(code[i - 1])) && (i + 4 >= n || !IsIdentChar(code[i + 4]))) {
            int j = i + 4;
            while (j < n && code[j].isSpace())
                ++j;
            int k = j;
            while (k < n && (IsIdentChar(select[k]) || select[k] == QLatin1Char('.') ||
                             select[k] == QLatin1Char('"') || select[k] == QLatin1Char('[') ||
                             select[k] == QLatin1Char(']')))
                ++k;
            QString name = select.mid(j, k - j);
            name.remove(QLatin1Char('"')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
            int dot = name.lastIndexOf(QLatin1Char('.'));
            return dot >= 0 ? name.mid(dot + 1) : name;
        }
    }
    return QString();
}

QString RenameFunction(const QString &sql, const QString &from, const QString &to)
{
    if (!sql.contains(from, Qt::CaseInsensitive))
        return sql;
    QString out;
    out.reserve(sql.size());
    const int n = sql.size();
    Walk(sql, [&](int i, bool code, int &end) {
        if (!code) {
            out += QStringView(sql).mid(i, end - i + 1);
            return;
        }
        end = i;
        if (IsIdentStart(sql[i]) && (i == 0 || !IsIdentChar(sql[i - 1]))) {
            int j = i;
            while (j < n && IsIdentChar(sql[j]))
                ++j;
            int k = j;
            while (k < n && sql[k].isSpace())
                ++k;
            if (k < n && sql[k] == QLatin1Char('(') && QStringView(sql).mid(i, j - i).compare(from, Qt::CaseInsensitive) == 0) {
                out += to;
                end = j - 1;
                return;
            }
            out += QStringView(sql).mid(i, j - i);
            end = j - 1;
            return;
        }
        out += sql[i];
    });
    return out;
}

bool IsSelect(const QString &sql)
{
    QString first;
    Walk(sql, [&](int i, bool code, int &end) {
        if (code) {
            end = i;
            if (first.size() < 6 && !sql[i].isSpace())
                first += sql[i];
            else if (!first.isEmpty() && first.size() < 6)
                first += QLatin1Char(' ');
        }
    });
    first = first.toUpper();
    return first.startsWith(QStringLiteral("SELECT")) || first.startsWith(QStringLiteral("WITH"));
}

} // namespace SqlText

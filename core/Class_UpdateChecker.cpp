#include "core/Class_UpdateChecker.h"

#include "core/HttpCalls.h"

#include <QRegularExpression>
#include <QSettings>

namespace {

// Reads the run of digits at `pos` (moving past it) as a number without
// leading zeros; empty when there is none. Kept as text so that no length
// of run can overflow.
QString UpdateDigitRun(const QString &text, qsizetype &pos)
{
    const qsizetype start = pos;
    while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128)
        ++pos;
    qsizetype first = start;
    while (first < pos && text.at(first) == QLatin1Char('0'))
        ++first;
    return text.mid(first, pos - first);
}

int UpdateCompareRuns(const QString &x, const QString &y)
{
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    const int c = QString::compare(x, y);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace

TUpdateChecker::TUpdateChecker(const QString &url, const QString &currentVersion)
    : m_url(url), m_currentVersion(currentVersion)
{
}

QString TUpdateChecker::FetchText(const QString &url)
{
    if (url.trimmed().isEmpty())
        return {};
    QByteArray body;
    int status = 0;
    if (!HttpGetFresh(url, QByteArrayLiteral("QUIO"), body, status))
        return {};
    const qsizetype nul = body.indexOf('\0');
    if (nul >= 0)
        body.truncate(nul);
    return QString::fromUtf8(body).trimmed();
}

int TUpdateChecker::CompareVersions(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    // Each turn moves past at least one character of a text that has any
    // left, so the walk ends on every input.
    while (i < a.size() || j < b.size()) {
        const int c = UpdateCompareRuns(UpdateDigitRun(a, i), UpdateDigitRun(b, j));
        if (c != 0)
            return c;
        if (i < a.size())
            ++i; // the separator: a dot, or whatever stands in its place
        if (j < b.size())
            ++j;
    }
    return 0;
}

QString TUpdateChecker::GetLatestVersion()
{
    if (m_latestVersion.isEmpty())
        m_latestVersion = FetchText(m_url);
    return m_latestVersion;
}

bool TUpdateChecker::IsUpdateAvailable()
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    const QString latest = GetLatestVersion();
    if (!dotted.match(latest).hasMatch())
        return false;
    return CompareVersions(m_currentVersion, latest) < 0;
}

QString UpdateServerUrl(const QString &path)
{
    QString host = QSettings().value(QStringLiteral("Deploiement/ServeurMiseAJour")).toString().trimmed();
    if (host.isEmpty())
        return {};
    if (!host.contains(QStringLiteral("://")))
        host = QStringLiteral("https://") + host;
    else if (!host.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive))
        return {};
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    if (!path.startsWith(QLatin1Char('/')))
        host += QLatin1Char('/');
    return host + path;
}

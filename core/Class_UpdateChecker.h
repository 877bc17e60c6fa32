#pragma once

#include <QString>

// Reads the version that the update server publishes as a small text file
// and tells whether it is newer than the program's own. It reports no error:
// an unreachable server, a refused certificate or a non-2xx answer all look
// like an empty file, which never offers an update.
class TUpdateChecker
{
public:
    TUpdateChecker(const QString &url, const QString &currentVersion);

    // The body of a 3 s GET, cut at its first NUL and trimmed; empty after
    // any failure (a 404 page is never taken for a version).
    static QString FetchText(const QString &url);
    // -1, 0 or 1, number by number: "1.10" > "1.9", "1.2" = "1.2.0". Any
    // character other than a digit separates numbers like a dot, so every
    // text, however malformed, is compared to its end.
    static int CompareVersions(const QString &a, const QString &b);

    // Fetched once; a failed fetch is tried again at the next call.
    QString GetLatestVersion();
    // Only a published text of dotted numbers can offer an update.
    bool IsUpdateAvailable();

    const QString &Url() const { return m_url; }
    const QString &CurrentVersion() const { return m_currentVersion; }
    const QString &LatestVersion() const { return m_latestVersion; }

private:
    QString m_url;
    QString m_currentVersion;
    QString m_latestVersion;
};

// The address of `path` (e.g. "/version_serveur.txt") on the update server
// named by the workstation setting "Deploiement/ServeurMiseAJour" (a host,
// https when no scheme is written). Empty when the setting is blank or names
// another scheme than https: versions are only read over verified TLS.
QString UpdateServerUrl(const QString &path);

#pragma once

// The tests' HTTP proxy (http_proxy.py beside this header, whose path the
// test's CMakeLists gives as HTTP_PROXY_SCRIPT) on 127.0.0.1, started by the
// object and stopped with it; and a guard that sets the proxy variables
// libcurl reads for one test and restores them afterwards.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <stdexcept>
#include <utility>

namespace httpproxy {

struct ProxiedRequest
{
    QByteArray line; // "POST http://127.0.0.1:4321/path HTTP/1.1", "CONNECT 127.0.0.1:4321 HTTP/1.1"
    QList<std::pair<QByteArray, QByteArray>> headers;

    // Every value of the header, in order (names compared without case).
    QList<QByteArray> Values(const QByteArray &name) const
    {
        QList<QByteArray> out;
        for (const auto &[key, value] : headers)
            if (key.toLower() == name.toLower())
                out << value;
        return out;
    }
};

class ProxyPeer
{
public:
    ProxyPeer()
    {
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral(HTTP_PROXY_SCRIPT), QStringLiteral("--log"), LogPath(),
                         QStringLiteral("--lifetime"), QStringLiteral("300")});
        // A loaded machine starts the interpreter slowly.
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("python3 does not start");
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < 60000)
            m_process.waitForReadyRead(200);
        m_port = QJsonDocument::fromJson(m_process.readLine()).object().value(QStringLiteral("port")).toInt();
        if (m_port <= 0)
            throw std::runtime_error("HTTP proxy did not start: " +
                                     m_process.readAllStandardError().toStdString());
    }
    ~ProxyPeer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    int Port() const { return m_port; }
    QByteArray Url() const { return "http://127.0.0.1:" + QByteArray::number(m_port); }

    // The requests served so far, oldest first; forgets them.
    QList<ProxiedRequest> Take()
    {
        QList<ProxiedRequest> out;
        QFile f(LogPath());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : f.readAll().split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            if (o.isEmpty())
                continue;
            ProxiedRequest r;
            r.line = o.value(QStringLiteral("line")).toString().toUtf8();
            for (const QJsonValue h : o.value(QStringLiteral("headers")).toArray())
                r.headers.append(
                    {h.toArray().at(0).toString().toUtf8(), h.toArray().at(1).toString().toUtf8()});
            out << r;
        }
        f.close();
        f.remove();
        return out;
    }

private:
    QString LogPath() const { return m_dir.filePath(QStringLiteral("proxy.log")); }
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// Sets the named variables (an empty value unsets one) and restores every
// proxy variable libcurl reads when it goes.
class ProxyEnvironment
{
public:
    explicit ProxyEnvironment(const QList<std::pair<const char *, QByteArray>> &values)
    {
        for (const char *name : kNames) {
            m_saved.append({name, qgetenv(name)});
            m_was.append(qEnvironmentVariableIsSet(name));
            qunsetenv(name);
        }
        for (const auto &[name, value] : values)
            if (!value.isEmpty())
                qputenv(name, value);
    }
    ~ProxyEnvironment()
    {
        for (qsizetype i = 0; i < m_saved.size(); ++i) {
            if (m_was[i])
                qputenv(m_saved[i].first, m_saved[i].second);
            else
                qunsetenv(m_saved[i].first);
        }
    }
    ProxyEnvironment(const ProxyEnvironment &) = delete;
    ProxyEnvironment &operator=(const ProxyEnvironment &) = delete;

private:
    static constexpr const char *kNames[] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                                             "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
    QList<std::pair<const char *, QByteArray>> m_saved;
    QList<bool> m_was;
};

} // namespace httpproxy

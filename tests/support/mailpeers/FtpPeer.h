#pragma once

// The Python FTP peer (ftp_peer.py beside this header, python3-pyftpdlib) on
// a free port of 127.0.0.1: plain FTP or explicit TLS, one account whose home
// is a temporary folder, CWD or STOR refusable; every command it received is
// kept, so that a test sees whether a login crossed in clear.

#include "tests/support/mailpeers/MailPeers.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QTemporaryDir>

namespace mailpeers {

class PyFtpPeer
{
public:
    static constexpr const char *kUser = "statistiques";
    static constexpr const char *kPassword = "Stat;2026-école";

    enum class Mode { Plain, ExplicitTls };

    // cert and key: the server's, for ExplicitTls; refuse: "CWD", "STOR".
    PyFtpPeer(Mode mode, const QString &cert = {}, const QString &key = {}, const QStringList &refuse = {})
    {
        QDir(m_dir.path()).mkdir(QStringLiteral("home"));
        QStringList args{QFileInfo(QStringLiteral(SMTP_PEER_SCRIPT)).dir().filePath(QStringLiteral("ftp_peer.py")),
                         QStringLiteral("--mode"),
                         mode == Mode::Plain ? QStringLiteral("plain") : QStringLiteral("explicit"),
                         QStringLiteral("--user"),
                         QString::fromUtf8(kUser),
                         QStringLiteral("--password"),
                         QString::fromUtf8(kPassword),
                         QStringLiteral("--home"),
                         Home(),
                         QStringLiteral("--events"),
                         EventsPath()};
        if (mode == Mode::ExplicitTls)
            args << QStringLiteral("--cert") << cert << QStringLiteral("--key") << key;
        for (const QString &r : refuse)
            args << QStringLiteral("--refuse") << r;
        m_process.start(Python(), args);
        if (!m_process.waitForStarted(10000))
            throw std::runtime_error("python3 does not start");
        QElapsedTimer t;
        t.start();
        while (!m_process.canReadLine() && t.elapsed() < 20000)
            m_process.waitForReadyRead(200);
        m_port = QJsonDocument::fromJson(m_process.readLine()).object().value(QStringLiteral("port")).toInt();
        if (m_port <= 0)
            throw std::runtime_error("FTP peer did not start: " + m_process.readAllStandardError().toStdString());
    }
    ~PyFtpPeer()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    PyFtpPeer(const PyFtpPeer &) = delete;
    PyFtpPeer &operator=(const PyFtpPeer &) = delete;

    int Port() const { return m_port; }
    QString Home() const { return m_dir.filePath(QStringLiteral("home")); }

    // The commands received, oldest first: {"cmd", "line" (PASS masked),
    // "tls": whether the control connection was protected}.
    QList<QJsonObject> Commands() const
    {
        QList<QJsonObject> out;
        QFile file(EventsPath());
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.trimmed().isEmpty())
                out.append(QJsonDocument::fromJson(line).object());
        return out;
    }

private:
    QString EventsPath() const { return m_dir.filePath(QStringLiteral("events.jsonl")); }
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

} // namespace mailpeers

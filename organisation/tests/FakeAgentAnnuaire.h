#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>
#include <memory>
#include <optional>
#include <mutex>
#include <thread>

// The school server's agent as the tests play it: a QTcpServer on 127.0.0.1,
// in its own thread, that greets, records each command's bytes and answers
// from a script (each answer in pieces sent apart; no piece: silence).
class FakeAgentAnnuaire
{
public:
    using Reponse = QList<QByteArray>;

    // `connexions`: clients served one after another, the replies going on
    // from where the previous client left them.
    // With a certificate and its key (PEM files), the agent speaks TLS.
    struct Tls
    {
        QString certFile;
        QString keyFile;
    };

    FakeAgentAnnuaire(QByteArray greeting, QList<Reponse> reponses, int attenteClientMs = 5000, int connexions = 1,
                      std::optional<Tls> tls = std::nullopt)
        : m_greeting(std::move(greeting)), m_reponses(std::move(reponses)), m_attenteClientMs(attenteClientMs),
          m_connexionsMax(connexions), m_tls(std::move(tls))
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        m_thread = std::thread([this, &port] { Serve(port); });
        m_port = ready.get();
    }
    ~FakeAgentAnnuaire() { m_thread.join(); }

    quint16 Port() const { return m_port; }
    // The commands received, one text per command.
    QList<QByteArray> Recus()
    {
        std::lock_guard lock(m_mutex);
        return m_recus;
    }
    int Connexions()
    {
        std::lock_guard lock(m_mutex);
        return m_connexions;
    }

private:
    // Hands each client over as a socket whose handshake has begun.
    class ServeurTls : public QTcpServer
    {
    public:
        explicit ServeurTls(QSslConfiguration conf) : m_conf(std::move(conf)) {}

    protected:
        void incomingConnection(qintptr descripteur) override
        {
            auto *socket = new QSslSocket(this);
            socket->setSslConfiguration(m_conf);
            socket->setSocketDescriptor(descripteur);
            socket->startServerEncryption();
            addPendingConnection(socket);
        }

    private:
        QSslConfiguration m_conf;
    };

    void Serve(std::promise<quint16> &port)
    {
        std::unique_ptr<QTcpServer> ecoute;
        if (m_tls) {
            QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
            QFile cert(m_tls->certFile);
            QFile key(m_tls->keyFile);
            if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
                conf.setLocalCertificate(QSslCertificate(cert.readAll(), QSsl::Pem));
                conf.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
            }
            conf.setPeerVerifyMode(QSslSocket::VerifyNone);
            ecoute = std::make_unique<ServeurTls>(conf);
        } else {
            ecoute = std::make_unique<QTcpServer>();
        }
        QTcpServer &server = *ecoute;
        server.listen(QHostAddress::LocalHost);
        port.set_value(server.serverPort());
        qsizetype suivante = 0;
        for (int c = 0; c < m_connexionsMax; ++c) {
            if (!server.waitForNewConnection(m_attenteClientMs))
                return;
            QTcpSocket *peer = server.nextPendingConnection();
            {
                std::lock_guard lock(m_mutex);
                ++m_connexions;
            }
            // A client that refuses the certificate leaves during the handshake.
            if (auto *chiffre = qobject_cast<QSslSocket *>(peer); chiffre && !chiffre->isEncrypted() &&
                                                                 !chiffre->waitForEncrypted(5000))
                continue;
            Write(*peer, m_greeting);
            for (; suivante < m_reponses.size(); ++suivante) {
                if (!peer->waitForReadyRead(5000))
                    break;
                QByteArray command = peer->readAll();
                while (peer->waitForReadyRead(100))
                    command += peer->readAll();
                {
                    std::lock_guard lock(m_mutex);
                    m_recus.append(command);
                }
                for (const QByteArray &piece : m_reponses.at(suivante)) {
                    Write(*peer, piece);
                    QThread::msleep(60);
                }
            }
            // Until the client leaves.
            while (peer->state() == QAbstractSocket::ConnectedState && peer->waitForReadyRead(3000)) {
                std::lock_guard lock(m_mutex);
                m_recus.append(peer->readAll());
            }
        }
    }
    static void Write(QTcpSocket &peer, const QByteArray &bytes)
    {
        if (bytes.isEmpty())
            return;
        peer.write(bytes);
        peer.waitForBytesWritten(2000);
    }

    QByteArray m_greeting;
    QList<Reponse> m_reponses;
    int m_attenteClientMs;
    int m_connexionsMax;
    std::optional<Tls> m_tls;
    quint16 m_port = 0;
    std::mutex m_mutex;
    QList<QByteArray> m_recus;
    int m_connexions = 0;
    std::thread m_thread;
};

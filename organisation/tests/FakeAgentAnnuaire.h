#pragma once

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <future>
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
    FakeAgentAnnuaire(QByteArray greeting, QList<Reponse> reponses, int attenteClientMs = 5000, int connexions = 1)
        : m_greeting(std::move(greeting)), m_reponses(std::move(reponses)), m_attenteClientMs(attenteClientMs),
          m_connexionsMax(connexions)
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
    void Serve(std::promise<quint16> &port)
    {
        QTcpServer server;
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
    quint16 m_port = 0;
    std::mutex m_mutex;
    QList<QByteArray> m_recus;
    int m_connexions = 0;
    std::thread m_thread;
};

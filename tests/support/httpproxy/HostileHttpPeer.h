/*
 * A test builds a Behaviour with one of the helper functions, ties it to a path with On() and
 * points its client at Base(). A background thread started by the constructor accepts a
 * connection, reads the request, counts its path and plays the behaviour registered for it, or a
 * 404 when there is none. The two maps are shared with the test's thread under m_mutex, while the
 * stop flag and the streamed count are atomics. The thread's polls all carry a timeout, which
 * brings it back to the stop flag the destructor raises before joining.
 */
#pragma once

// A web peer on 127.0.0.1 that misbehaves on purpose: it redirects, answers
// one byte every half second, or streams a body far larger than any client
// should keep, generated as it goes so the test itself holds none of it.
// HTTPS with the certificate and key given, plain HTTP without; one request
// per connection, one connection at a time.

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <atomic>
#include <csignal>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace hostilepeer {

// The helpers below fill this aggregate by position, so reordering or inserting a field changes
// what they set.
struct Behaviour
{
    enum class Kind { Fixed, Redirect, Drip, Stream };
    Kind kind = Kind::Fixed;
    int status = 200;
    QByteArray body;       // Fixed
    QByteArray location;   // Redirect
    qint64 streamBytes = 0; // Stream: bytes offered
    bool announceLength = true; // Stream: Content-Length told, or the end is the connection's
};

inline Behaviour Fixed(int status, QByteArray body) { return {Behaviour::Kind::Fixed, status, std::move(body)}; }
inline Behaviour Redirect(QByteArray location) { return {Behaviour::Kind::Redirect, 302, {}, std::move(location)}; }
inline Behaviour Drip() { return {Behaviour::Kind::Drip}; }
inline Behaviour Stream(qint64 bytes, bool announceLength)
{
    return {Behaviour::Kind::Stream, 200, {}, {}, bytes, announceLength};
}

class HostileHttpPeer
{
public:
    // Empty paths: plain HTTP.
    HostileHttpPeer(const QString &certFile, const QString &keyFile)
    {
        // SSL_write() has no counterpart of MSG_NOSIGNAL, so a client leaving early would
        // otherwise end the test process. The setting holds for the whole process.
        std::signal(SIGPIPE, SIG_IGN);
        if (!certFile.isEmpty()) {
            m_ctx = SSL_CTX_new(TLS_server_method());
            if (SSL_CTX_use_certificate_file(m_ctx, certFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_use_PrivateKey_file(m_ctx, keyFile.toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
                throw std::runtime_error("cannot load the peer's certificate");
        }
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        // The address was bound with port 0, which lets the kernel pick a free port; this reads
        // back the one chosen.
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Started last, since the thread uses the listening socket and the TLS context at once.
        m_thread = std::thread([this] { Serve(); });
    }
    HostileHttpPeer() : HostileHttpPeer(QString(), QString()) {}
    ~HostileHttpPeer()
    {
        // The join comes before the socket and the context are released, because the thread may
        // still be using both.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }
    HostileHttpPeer(const HostileHttpPeer &) = delete;
    HostileHttpPeer &operator=(const HostileHttpPeer &) = delete;

    QString Base(const char *host = "127.0.0.1") const
    {
        return QStringLiteral("%1://%2:%3")
            .arg(m_ctx ? QStringLiteral("https") : QStringLiteral("http"), QLatin1String(host))
            .arg(m_port);
    }
    // Replaces an earlier behaviour of the same path and applies from the next request on. Give
    // the path without a query string.
    void On(const QByteArray &path, const Behaviour &b)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_behaviours[path] = b;
    }
    // Counts requests read to the end of their body, registered path or not; a failed TLS
    // handshake counts nowhere.
    int Hits(const QByteArray &path) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_hits.find(path);
        return found == m_hits.end() ? 0 : found->second;
    }
    // Body bytes the last streamed reply got into the socket before the client left.
    qint64 StreamedBytes() const { return m_streamed; }

private:
    bool Send(SSL *ssl, int fd, const char *data, int size)
    {
        if (ssl)
            return SSL_write(ssl, data, size) == size;
        // A plain send() may take only part of the buffer, so the rest is offered again until
        // nothing is left.
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= int(n);
        }
        return true;
    }
    int Read(SSL *ssl, int fd, char *buf, int size)
    {
        // Bytes already decrypted inside the TLS layer do not show on the socket: polling then
        // could wait five seconds for data that is already here.
        if (ssl && SSL_pending(ssl) == 0) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return -1;
        }
        if (ssl)
            return SSL_read(ssl, buf, size);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return -1;
        return int(::recv(fd, buf, size_t(size), 0));
    }
    void Serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            SSL *ssl = nullptr;
            if (m_ctx) {
                ssl = SSL_new(m_ctx);
                SSL_set_fd(ssl, fd);
                // A client that refuses the certificate ends up here; the peer drops the
                // connection and goes on with the next one.
                if (SSL_accept(ssl) != 1) {
                    SSL_free(ssl);
                    ::close(fd);
                    continue;
                }
            }
            Answer(ssl, fd);
            if (ssl) {
                SSL_shutdown(ssl);
                SSL_free(ssl);
            }
            ::close(fd);
        }
    }
    void Answer(SSL *ssl, int fd)
    {
        QByteArray data;
        char chunk[8192];
        // The last chunk may run past the blank line and already hold the start of the body.
        while (data.indexOf("\r\n\r\n") < 0) {
            const int n = Read(ssl, fd, chunk, sizeof chunk);
            if (n <= 0)
                return;
            data.append(chunk, n);
        }
        const int end = data.indexOf("\r\n\r\n");
        const QByteArray head = data.left(end);
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray method = first.value(0);
        QByteArray path = first.value(1);
        // "/a?x=1" is looked up and counted as "/a".
        if (const int q = path.indexOf('?'); q >= 0)
            path.truncate(q);
        qsizetype length = 0;
        // The header name with its colon is 15 characters long; trimmed() also drops the carriage
        // return left by splitting at the line feed.
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        // With the blank line found at 100 and 110 bytes read, 110 - 100 - 4 = 6 body bytes are
        // here already; a Content-Length of 20 leaves 14 to read.
        qsizetype bodyRead = data.size() - end - 4;
        // The body is drained before the reply: closing a socket with unread input can reset the
        // connection and cost the client the answer.
        while (bodyRead < length) {
            const int n = Read(ssl, fd, chunk, sizeof chunk);
            if (n <= 0)
                return;
            bodyRead += n;
        }
        // Copied under the lock, so a slow reply does not block On() or Hits().
        Behaviour b = Fixed(404, "inconnu");
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_hits[path];
            if (const auto found = m_behaviours.find(path); found != m_behaviours.end())
                b = found->second;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(b.status) + " X\r\nConnection: close\r\n"
                                                                         "Content-Type: application/json\r\n";
        switch (b.kind) {
        case Behaviour::Kind::Fixed:
        case Behaviour::Kind::Redirect:
            if (b.kind == Behaviour::Kind::Redirect)
                answer += "Location: " + b.location + "\r\n";
            // HEAD is told the length of the body but does not get it.
            answer += "Content-Length: " + QByteArray::number(b.body.size()) + "\r\n\r\n";
            if (method != "HEAD")
                answer += b.body;
            Send(ssl, fd, answer.constData(), int(answer.size()));
            return;
        case Behaviour::Kind::Drip: {
            // At two bytes a second the promised million would take more than five days, so the
            // client has to give up by itself.
            answer += "Content-Length: 1000000\r\n\r\n";
            if (!Send(ssl, fd, answer.constData(), int(answer.size())))
                return;
            // One byte each half second, until the client leaves (its socket
            // then reads as closed) or the peer stops.
            while (!m_stop) {
                // The poll is both the pause and the check: 0 means half a second went by in
                // silence, anything else ends the reply.
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 500) != 0)
                    return;
                if (!Send(ssl, fd, "[", 1))
                    return;
            }
            return;
        }
        case Behaviour::Kind::Stream: {
            if (b.announceLength)
                answer += "Content-Length: " + QByteArray::number(b.streamBytes) + "\r\n";
            answer += "\r\n";
            // Reset before the head goes out, so a HEAD request or a client already gone leaves 0.
            m_streamed = 0;
            if (!Send(ssl, fd, answer.constData(), int(answer.size())) || method == "HEAD")
                return;
            static const QByteArray block(64 * 1024, ' ');
            while (!m_stop && m_streamed < b.streamBytes) {
                // The last block is cut to fit: 100000 bytes go out as 65536 and then 34464.
                const int n = int(std::min<qint64>(block.size(), b.streamBytes - m_streamed));
                if (!Send(ssl, fd, block.constData(), n))
                    return;
                m_streamed += n;
            }
            return;
        }
        }
    }

    SSL_CTX *m_ctx = nullptr;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_streamed{0};
    mutable std::mutex m_mutex;
    std::map<QByteArray, Behaviour> m_behaviours;
    std::map<QByteArray, int> m_hits;
    std::thread m_thread;
};

} // namespace hostilepeer

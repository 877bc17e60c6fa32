/*
 * Runs a small blocking web server on a loopback port picked by the system, so a test can script
 * replies and then inspect what its client sent. The constructor opens the socket and starts one
 * thread, which handles connections strictly one after another: read, record, look up the reply,
 * write, close. Test code and that thread share the reply table and the request list, both guarded
 * by one mutex. Script a path before the client asks for it, because a path with no entry gets a
 * 404.
 */
#pragma once

// The SMS and meal tests' web peer on 127.0.0.1: HTTPS with a certificate of
// the mail peers' test CA (or plain HTTP), one request per connection,
// recording each request and answering the reply scripted for its path.

#include "tests/support/mailpeers/MailPeers.h"

#include <QByteArray>
#include <QList>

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
#include <vector>

namespace httppeer {

struct Request
{
    QByteArray method;
    QByteArray target;
    QList<QByteArray> headerLines;
    QByteArray body;

    // Names compare without regard to case and the first match wins. The value is everything after
    // the colon, so "Host: a" gives " a" and callers trim it. A missing header and an empty one
    // both come back empty; HasHeader tells them apart.
    QByteArray Header(const QByteArray &name) const
    {
        for (const QByteArray &line : headerLines) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1);
        }
        return {};
    }
    bool HasHeader(const QByteArray &name) const
    {
        for (const QByteArray &line : headerLines)
            if (line.left(line.indexOf(':')).trimmed().toLower() == name.toLower())
                return true;
        return false;
    }
};

struct Reply
{
    int status = 200;
    QByteArray reason = "OK";
    QByteArray body;
    QByteArray contentType = "application/json";
};

class HttpPeer
{
public:
    // pki null: plain HTTP.
    explicit HttpPeer(const mailpeers::MailPki *pki)
    {
        // Writing to a socket the client has already closed raises SIGPIPE, which would end the
        // whole test process; once ignored, the write just returns an error.
        std::signal(SIGPIPE, SIG_IGN);
        if (pki) {
            m_ctx = SSL_CTX_new(TLS_server_method());
            // The certificate is loaded first, so that loading the key also checks that the two
            // belong together.
            if (SSL_CTX_use_certificate_file(m_ctx, pki->Cert("server").toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
                SSL_CTX_use_PrivateKey_file(m_ctx, pki->Key("server").toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
                throw std::runtime_error("cannot load the peer's certificate");
        }
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        // The port stays 0 from the zero initialisation, which asks the system for any free one,
        // so several peers can run side by side.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(m_listen, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(m_listen, 8) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        // Reads back the port the system chose; it comes in network byte order.
        socklen_t len = sizeof a;
        ::getsockname(m_listen, reinterpret_cast<sockaddr *>(&a), &len);
        m_port = ntohs(a.sin_port);
        // Started last, since Serve reads the context and the listening socket without a lock.
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpPeer()
    {
        // Joining before the close keeps the thread from polling a descriptor that is gone or
        // already reused.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }
    quint16 Port() const { return m_port; }
    QString Base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_ctx ? QStringLiteral("https") : QStringLiteral("http")).arg(m_port);
    }
    // The key is the path without its query string, as Answer looks it up. A second call for the
    // same path replaces the reply.
    void Script(const QByteArray &path, const Reply &reply)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[path] = reply;
    }
    // Returns a copy, so the caller can walk it while the thread keeps adding.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    // With nothing recorded this gives a Request whose fields are all empty, not an error.
    Request Last() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests.empty() ? Request{} : m_requests.back();
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.clear();
    }

private:
    // Zero or less means end of stream, an error or, over plain HTTP, five seconds without data;
    // Answer treats them alike and gives up on the request.
    int Read(SSL *ssl, int fd, char *buf, int size)
    {
        if (ssl)
            return SSL_read(ssl, buf, size);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0)
            return -1;
        return int(::read(fd, buf, size_t(size)));
    }
    void Write(SSL *ssl, int fd, const QByteArray &data)
    {
        if (ssl)
            SSL_write(ssl, data.constData(), int(data.size()));
        else
            (void)!::write(fd, data.constData(), size_t(data.size()));
    }
    void Serve()
    {
        while (!m_stop) {
            // The 100 ms limit lets the loop look at m_stop again, which bounds the destructor's
            // wait on an idle peer.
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
                // A client that rejects the certificate ends here, so no request is recorded for
                // it.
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
        // Headers may arrive in several pieces, and the last piece may already hold the start of
        // the body.
        while (data.indexOf("\r\n\r\n") < 0) {
            const int n = Read(ssl, fd, chunk, sizeof chunk);
            if (n <= 0)
                return;
            data.append(chunk, n);
        }
        const int end = data.indexOf("\r\n\r\n");
        QList<QByteArray> lines = data.left(end).split('\n');
        Request r;
        const QList<QByteArray> first = lines.takeFirst().trimmed().split(' ');
        // value() gives an empty array when the request line has too few words, where an index
        // would run out of range.
        r.method = first.value(0);
        r.target = first.value(1);
        for (const QByteArray &l : lines)
            r.headerLines.append(l.endsWith('\r') ? l.chopped(1) : l);
        r.body = data.mid(end + 4);
        // A missing or unreadable length converts to 0, so a request without a body skips the loop
        // below.
        const qsizetype length = r.Header("Content-Length").trimmed().toLongLong();
        while (r.body.size() < length) {
            const int n = Read(ssl, fd, chunk, sizeof chunk);
            if (n <= 0)
                return;
            r.body.append(chunk, n);
        }
        // The query is dropped for the lookup only: "/a?x=1" gets the reply scripted for "/a",
        // while the recorded target keeps "?x=1".
        const int q = r.target.indexOf('?');
        const QByteArray path = q < 0 ? r.target : r.target.left(q);
        Reply reply{404, "Not Found", "inconnu", "text/plain"};
        {
            // Recording comes before the reply is written, so a client that has its answer can
            // count on finding its request in Last().
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(r);
            if (const auto found = m_replies.find(path); found != m_replies.end())
                reply = found->second;
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reply.reason +
                            "\r\nConnection: close\r\nContent-Type: " + reply.contentType +
                            "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\n\r\n" + reply.body;
        Write(ssl, fd, answer);
    }

    SSL_CTX *m_ctx = nullptr;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::map<QByteArray, Reply> m_replies;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

} // namespace httppeer

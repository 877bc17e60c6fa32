/*
 * Both servers bind a port picked by the system in their constructor, so the port is known before
 * a client needs it, then loop on a thread that waits for a connection and looks at a stop flag.
 * HttpsServer reads a request up to its Content-Length, records it and only then answers, so a
 * client that holds its reply will find the request in Requests(). The routes, the TLS context and
 * the port are set before the thread starts and stay as they are, which leaves only the request
 * list to guard with the mutex.
 */
#pragma once

// Servers of the tests' own on 127.0.0.1: an HTTPS server whose certificate
// comes from a CA made at test time with the openssl command, and a TCP echo
// server. Each serves one connection at a time on its own thread and stops
// with its object.

#include "tests/support/main/TestPki.h"

#include <QByteArray>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace localservers {

using ::TestPki;

// The caller owns the returned socket and must close it. The zeroed sin_port asks the system for a
// free port, which getsockname then reads back, so tests running side by side do not collide.
inline int ListenOnLoopback(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}

// A loopback port nobody listens on.
inline quint16 ClosedPort()
{
    quint16 port = 0;
    ::close(ListenOnLoopback(port));
    return port;
}

// Waits for a connection, checking `stop` every 100 ms; -1 when stopped.
inline int AcceptUntil(int listenFd, const std::atomic<bool> &stop)
{
    while (!stop) {
        // A bare accept would block for as long as nobody connects, and the destructor's join with
        // it. The caller closes the returned descriptor; a failed accept also gives -1, and the
        // Serve() loops then test the flag again.
        pollfd p{listenFd, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            return ::accept(listenFd, nullptr, nullptr);
    }
    return -1;
}

struct Request
{
    QByteArray method;
    QByteArray target;
    QByteArray headers; // the header lines as received
    QByteArray body;

    // Names are compared without case and the first match wins. Trimming also takes off the CR
    // that splitting at LF leaves; a missing header gives an empty value, which Answer() reads as
    // length 0.
    QByteArray Header(const QByteArray &name) const
    {
        for (const QByteArray &line : headers.split('\n')) {
            const int colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
                return line.mid(colon + 1).trimmed();
        }
        return {};
    }
};

// The route tables fill these by position, so the order of the fields must stay: {200, "trop
// tard", true, 4000} sends its body after four seconds.
struct Route
{
    int status = 200;
    QByteArray body;
    bool withLength = true; // false: the length is not told, the end is the connection's
    int delayMs = 0;        // before answering, or until the client leaves
};

// Answers each request from the route table (path without the query), one
// request per connection; over TLS, or plain HTTP when made without a PKI.
class HttpsServer
{
public:
    HttpsServer(const TestPki &pki, std::map<QByteArray, Route> routes) : m_routes(std::move(routes))
    {
        // Writing to a connection the client has closed raises SIGPIPE, which would end the whole
        // test program.
        std::signal(SIGPIPE, SIG_IGN);
        m_ctx = SSL_CTX_new(TLS_server_method());
        if (SSL_CTX_use_certificate_file(m_ctx, pki.CertFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_ctx, pki.KeyFile().toLocal8Bit().constData(), SSL_FILETYPE_PEM) != 1)
            throw std::runtime_error("cannot load the server certificate");
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    // m_ctx stays null here, which is how Serve() and Url() know to use plain HTTP.
    explicit HttpsServer(std::map<QByteArray, Route> routes) : m_routes(std::move(routes))
    {
        std::signal(SIGPIPE, SIG_IGN);
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~HttpsServer()
    {
        m_stop = true;
        // The thread uses the socket and the context until it ends, so both are released only
        // after the join.
        m_thread.join();
        ::close(m_listen);
        if (m_ctx)
            SSL_CTX_free(m_ctx);
    }

    QString Url(const char *path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(m_ctx ? QStringLiteral("https") : QStringLiteral("http"))
            .arg(m_port)
            .arg(QString::fromUtf8(path));
    }
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    void ClearRequests()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.clear();
    }

private:
    void Serve()
    {
        while (!m_stop) {
            const int fd = AcceptUntil(m_listen, m_stop);
            if (fd < 0)
                continue;
            if (!m_ctx) {
                Answer(nullptr, fd);
                ::close(fd);
                continue;
            }
            SSL *ssl = SSL_new(m_ctx);
            SSL_set_fd(ssl, fd);
            // A client that refuses the certificate fails here, so its request is never recorded.
            if (SSL_accept(ssl) == 1)
                Answer(ssl, fd);
            SSL_shutdown(ssl);
            SSL_free(ssl);
            ::close(fd);
        }
    }

    // ssl null: plain HTTP on fd, a read waiting 5 s at most.
    static bool ReadMore(SSL *ssl, int fd, QByteArray &buffer)
    {
        char chunk[4096];
        int n = 0;
        if (ssl) {
            n = SSL_read(ssl, chunk, sizeof chunk);
        } else {
            pollfd p{fd, POLLIN, 0};
            n = ::poll(&p, 1, 5000) > 0 ? int(::recv(fd, chunk, sizeof chunk, 0)) : -1;
        }
        if (n <= 0)
            return false;
        buffer.append(chunk, n);
        return true;
    }

    void Answer(SSL *ssl, int fd)
    {
        QByteArray data;
        // A read may end in the middle of the head or run on into the body; what came after the
        // blank line starts the body below.
        while (data.indexOf("\r\n\r\n") < 0)
            if (!ReadMore(ssl, fd, data))
                return;
        const int end = data.indexOf("\r\n\r\n");
        Request r;
        const QByteArray head = data.left(end);
        const int firstEol = head.indexOf("\r\n");
        const QList<QByteArray> first = head.left(firstEol < 0 ? head.size() : firstEol).split(' ');
        r.method = first.value(0);
        r.target = first.value(1);
        r.headers = firstEol < 0 ? QByteArray() : head.mid(firstEol + 2);
        r.body = data.mid(end + 4);
        // Without a Content-Length this is 0 and no further body is awaited. A client that leaves
        // before sending the rest goes unanswered and unrecorded.
        const qsizetype length = r.Header("Content-Length").toLongLong();
        while (r.body.size() < length)
            if (!ReadMore(ssl, fd, r.body))
                return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(r);
        }
        // "/absent?cle=secret123" is looked up as "/absent"; the recorded target keeps its query.
        const QByteArray path = r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
        const auto found = m_routes.find(path);
        const Route route = found != m_routes.end() ? found->second : Route{404, "inconnu"};
        if (route.delayMs > 0) {
            pollfd p{fd, POLLIN, 0};
            ::poll(&p, 1, route.delayMs); // returns early when the client gives up
        }
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\nConnection: close\r\n";
        if (route.withLength)
            answer += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n";
        answer += "\r\n";
        // A HEAD answer tells the length the body would have but leaves the body out.
        if (r.method != "HEAD")
            answer += route.body;
        if (ssl)
            SSL_write(ssl, answer.constData(), int(answer.size()));
        else
            ::send(fd, answer.constData(), size_t(answer.size()), 0);
    }

    std::map<QByteArray, Route> m_routes;
    SSL_CTX *m_ctx = nullptr;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    std::vector<Request> m_requests;
    std::thread m_thread;
};

// Sends `greeting` on each connection (nothing when empty), then echoes what
// it receives until the client leaves, or hangs up at once.
class EchoServer
{
public:
    explicit EchoServer(QByteArray greeting, bool hangUp = false) : m_greeting(std::move(greeting)), m_hangUp(hangUp)
    {
        std::signal(SIGPIPE, SIG_IGN);
        m_listen = ListenOnLoopback(m_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~EchoServer()
    {
        // Both loops in Serve() poll for at most 100 ms before they look at the flag again, so the
        // join need not wait for a connected client to leave.
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    quint16 Port() const { return m_port; }

private:
    void Serve()
    {
        while (!m_stop) {
            const int fd = AcceptUntil(m_listen, m_stop);
            if (fd < 0)
                continue;
            if (!m_greeting.isEmpty())
                ::send(fd, m_greeting.constData(), size_t(m_greeting.size()), 0);
            char buf[2048];
            // With m_hangUp the loop is skipped and the connection closes after the greeting, if
            // any.
            while (!m_stop && !m_hangUp) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 100) <= 0)
                    continue;
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0)
                    break;
                ::send(fd, buf, size_t(n), 0);
            }
            ::close(fd);
        }
    }

    QByteArray m_greeting;
    bool m_hangUp = false;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace localservers

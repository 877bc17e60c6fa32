#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// The program's own network calls over libcurl: form posts and uploads, short
// GETs, downloads, the support-ticket service and a raw TCP text exchange.
// Every call is synchronous. TLS peers are always verified, against the
// system's authorities or the file named by "Deploiement/FichierCA". Success
// of an HTTP routine means a 2xx answer; the status is always set: the HTTP
// code, or 0 when no answer arrived or it was cut short.
// Limits: connection 20 s; total 3 s for the GETs, 120 s for form posts and
// HEAD requests, 15 min for multipart uploads, 1 h for downloads, each lowered
// by "Deploiement/DelaiHttpMax" (seconds) when set; a body kept in memory of
// 64 MB at most, a downloaded file of 2 GB. Only downloads and HEAD requests
// follow redirects, and only to the same host, never from https to http;
// every other call takes the 3xx answer as its failure.

// (text, number): a status text and a byte count.
using UploadProgress = std::function<void(const QString &text, qint64 count)>;
// (caption, detail, position, maximum), in bytes.
using DownloadProgress =
    std::function<void(const QString &caption, const QString &detail, qint64 position, qint64 maximum)>;

// Windows-1252 bytes, each outside letters, digits and - . ! ' ( ) * , $
// written as %XX (the peers decode them so); a character Windows-1252 lacks
// becomes '?'.
QByteArray UrlEncodeElement(const QString &text);

// Eight upper-case hexadecimal digits of a random number below 2^31, then
// "_Synapse_boundary", as the receiving services parse it.
QByteArray NewMultipartBoundary();
QByteArray MultipartBody(const QByteArray &boundary, const QString &fieldName, const QString &fileName,
                         const QByteArray &content);
// "multipart/form-data, boundary=" + boundary: a comma, which the services expect.
QByteArray MultipartContentType(const QByteArray &boundary);

// The proxy of a request. The posts and GETs go direct, whatever the
// *_proxy variables say; downloads, existence checks and HttpGetFresh follow
// the system's settings (http_proxy, https_proxy, no_proxy, as libcurl reads
// them); a form post may name a proxy server of its own.
// Server: `host` is a host name or a proxy address (a port written there wins
// over `port`); `connection`, when not empty, is the Proxy-Connection
// header's value, sent to the proxy only.
struct HttpProxy
{
    enum class Kind { Direct, System, Server };
    Kind kind = Kind::Direct;
    QString host;
    quint16 port = 0;
    QByteArray connection;
};

bool HttpPostUrl(const QString &url);
// The answer's body is appended to `response`.
bool HttpPostForm(const QString &url, const QByteArray &body, QByteArray &response, int &status,
                  const HttpProxy &proxy = {});
bool HttpPostMultipart(const QString &url, const QString &fieldName, const QString &fileName,
                       const QByteArray &content, int &status);
// Reports ("Taille : n", n), ("Resolving begin", 0), ("Resolving end", 0),
// ("HR_WriteCount : n", n) per block sent, and finally ("fin", 0).
bool HttpPostMultipartWithProgress(const QString &url, const QString &fieldName, const QString &fileName,
                                   const QByteArray &content, const UploadProgress &progress, int &status);

// A client kept between GETs, so that its connection is reused.
class HttpClient
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = delete;
    HttpClient &operator=(const HttpClient &) = delete;
    void *Handle() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// GET with a 3 s time-out. `response` gets the body only on success; on
// failure it is emptied and "HTTP ECHEC : ..." goes to the trace.
bool HttpGet(const QString &url, QByteArray &response, int &status);
// The same through the system's proxy settings, naming the program as
// `agent` and asking caches on the way not to answer for the server.
bool HttpGetFresh(const QString &url, const QByteArray &agent, QByteArray &response, int &status);
// The same on the caller's client ("HTTP MULTI ECHEC : ..."); without a
// client, status 0 and false.
bool HttpGetReuse(HttpClient *client, const QString &url, QByteArray &response, int &status);

// Downloads and the HEAD requests below follow the system's proxy settings.
// The file is written whole or not at all: a failed transfer leaves no file
// and keeps a former one. A file that cannot be written raises Exception.
bool DownloadFile(const QString &url, const QString &fileName, const DownloadProgress &progress, qint64 total);
bool DownloadSupportModule(const QString &url, const QString &fileName, const QString &caption,
                           const QString &detail, const DownloadProgress &progress);
// The owner-only folder where the program keeps what it downloads.
QString PrivateDownloadFolder();
// Content-Length of a HEAD request; -1 when it cannot be had.
qint64 GetRemoteFileSize(const QString &agent, const QString &url);
bool UrlExists(const QString &url);

// The support-ticket service at "Deploiement/ServeurTickets" (scheme and
// host, e.g. "https://support.example"; https when no scheme is given).
QString CreateSupportTicket(const QString &name, const QString &email, const QString &phone,
                            const QString &subject, const QString &message);
void ShowSupportTicketStatus(const QString &ticket, const QString &email);

// A blocking TCP text exchange; reads and writes wait at most `timeoutMs`.
// Connection failures and time-outs raise ENetworkError.
class TextSocket
{
public:
    TextSocket();
    ~TextSocket();
    TextSocket(const TextSocket &) = delete;
    TextSocket &operator=(const TextSocket &) = delete;

    // The routines below are its whole interface.
    struct Impl;
    Impl &State() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

constexpr int kTextSocketTimeoutMs = 20000;
// Connects and reads the greeting: everything the peer sends until it stays
// quiet for a quarter of a second (empty when it closed without a word).
std::unique_ptr<TextSocket> OpenTextSocket(const QString &host, quint16 port, QByteArray &greeting,
                                           int timeoutMs = kTextSocketTimeoutMs);
// The same over TLS: the peer's certificate must be valid for `host` and
// signed by an authority of `caFile` (PEM) or of the system; otherwise
// ENetworkError, before anything is read or sent.
std::unique_ptr<TextSocket> OpenTextSocketTls(const QString &host, quint16 port, const QString &caFile,
                                              QByteArray &greeting, int timeoutMs = kTextSocketTimeoutMs);
// Writes `command` as it is, then reads the reply the same way.
void SocketSendReceive(TextSocket &socket, const QByteArray &command, QByteArray &reply);
void CloseTextSocket(TextSocket &socket);

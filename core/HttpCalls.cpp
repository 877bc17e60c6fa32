/*
 * Runs the program's HTTP calls on libcurl and its plain or TLS text exchanges on Qt sockets, all
 * of them blocking. An HTTP call takes a handle, applies the shared options (proxy, TLS, limits),
 * adds its own, and ends in HttpPerform, whose HttpOutcome separates a failed transfer from an
 * HTTP status. Downloads and HEAD requests go through HttpPerformFollowing, while GET and POST
 * treat a redirect as a failure. Options set after the shared ones override them, so the order of
 * the calls matters. A text socket is opened, gives its greeting, then exchanges one command and
 * one reply at a time.
 */
#include "core/HttpCalls.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <mutex>

namespace {

// Path of a certificate authority file. When it is empty, libcurl keeps its default certificates.
const QString kHttpCaFileSetting = QStringLiteral("Deploiement/FichierCA");
// Server of the support tickets. While it is empty, HttpTicketUrl returns an empty address and no
// ticket request is sent.
const QString kHttpTicketHostSetting = QStringLiteral("Deploiement/ServeurTickets");
// Total time of a GET. It includes the connection, so a GET gives up after 3 seconds although the
// connect limit below is 20 seconds.
constexpr long kHttpGetTimeoutMs = 3000;
constexpr long kHttpConnectTimeoutMs = 20000;
// A transfer slower than 1 byte/s for a minute is given up.
constexpr long kHttpStallSeconds = 60;
// Total time of the other calls: a peer sending a byte now and then passes
// the stall check above and would hold the program for ever.
constexpr long kHttpPostTimeoutMs = 120000;
// 15 minutes, for a POST that was given a progress pointer; the other POSTs get the 2 minutes
// above.
constexpr long kHttpUploadTimeoutMs = 15 * 60000;
constexpr long kHttpHeadTimeoutMs = 120000;
// One hour for each request: when a download is redirected, the next request starts with a fresh
// hour.
constexpr long kHttpDownloadTimeoutMs = 60 * 60000;
// Lowers every total above when set (seconds): sites on a slow line never
// need it, tests and kiosks use it.
const QString kHttpMaxTimeSetting = QStringLiteral("Deploiement/DelaiHttpMax");
// Bodies kept in memory; a download goes to disk and may be larger.
constexpr qint64 kHttpMaxReplyBytes = qint64(64) * 1024 * 1024;
// 2 GiB. The first factor is cast to qint64 because the product, 2147483648, does not fit in an
// int.
constexpr qint64 kHttpMaxDownloadBytes = qint64(2) * 1024 * 1024 * 1024;
// Five redirects may be followed, so one call sends at most six requests.
constexpr int kHttpMaxRedirects = 5;

void HttpGlobalInit()
{
    // The global initialisation of libcurl must not run in two threads at once. call_once makes a
    // second caller wait until the first has finished.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Characters that travel as they are; everything else, and every byte of
// 128 or more, is %XX.
bool HttpKeptAsIs(unsigned char c)
{
    // Ranges are written out instead of using isalnum, whose answer depends on the locale for
    // bytes of 128 or more.
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // Underscore, tilde, slash, plus and space are not in the list, so they are encoded: a space
    // becomes %20, never a plus sign.
    switch (c) {
    case '-': case '.': case '!': case '\'': case '(': case ')': case '*': case ',': case '$':
        return true;
    default:
        return false;
    }
}

// Windows-1252 is Latin-1 except for 0x80-0x9F.
QByteArray HttpToWindows1252(const QString &text)
{
    // Entry i is the character of byte 0x80 + i: U+20AC, entry 0, becomes 0x80 and U+0152, entry
    // 12, becomes 0x8C. A 0 marks a byte without a character, which the search below skips.
    static const char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                       0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    QByteArray out;
    out.reserve(text.size());
    // The loop goes by UTF-16 unit, so a character outside the basic plane, stored as two
    // surrogates, gives two question marks.
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // Below 0x80 and from 0xA0 to 0xFF the byte equals the code point. The control characters
        // U+0080 to U+009F fall through to the table, are not found there and become a question
        // mark.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(char(u));
            continue;
        }
        char mapped = '?';
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] != 0 && kHigh[i] == u)
                mapped = char(0x80 + i);
        out.append(mapped);
    }
    return out;
}

// The address handed to libcurl: every component percent-encoded.
QByteArray HttpEncodedUrl(const QString &url)
{
    // Accented letters are encoded here as UTF-8, unlike in UrlEncodeElement: é gives %C3%A9 in an
    // address and %E9 in a form value.
    return QUrl(url.trimmed(), QUrl::TolerantMode).toEncoded();
}

// The address as it may appear in the trace: no user, password or query.
QString HttpLoggableUrl(const QString &url)
{
    return QUrl(url.trimmed(), QUrl::TolerantMode)
        .toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// Writes a line only in debug mode. Callers build the text beforehand, so it must already be free
// of private parts; addresses pass through HttpLoggableUrl for that.
void HttpTrace(const QString &line)
{
    if (!GlobalParams.ModeDebug)
        return;
    try {
        WriteTraceLog(line);
    } catch (const Exception &) {
        // The trace is an aid; a call does not fail for it.
    }
}

// Lets unique_ptr release a handle on every way out, exceptions included. Releasing the handle
// also closes the connections it kept.
struct CurlEasyDeleter
{
    void operator()(CURL *h) const { curl_easy_cleanup(h); }
};
// Frees the whole list from its head. libcurl does not copy a header list, so the owner must live
// until the transfer is over or the option is cleared.
struct CurlListDeleter
{
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// A reply body, kept (body set) or only counted, cut at kHttpMaxReplyBytes.
struct HttpBodySink
{
    // Not owned. Null means that the bytes are counted and dropped. It may already hold bytes of
    // the caller, since new ones are appended.
    QByteArray *body = nullptr;
    qint64 received = 0;
    bool tooLarge = false;
};

// Write callback of libcurl. Returning fewer bytes than were offered aborts the transfer with a
// write error; tooLarge then tells HttpPerform to name the size as the cause.
size_t HttpAppendBody(char *data, size_t size, size_t count, void *target)
{
    auto *sink = static_cast<HttpBodySink *>(target);
    const size_t n = size * count;
    // Compares with the room left instead of adding first, so the sum cannot overflow. A body of
    // exactly 64 MiB is still accepted; one byte more is refused. This also covers answers that
    // announce no length.
    if (qint64(n) > kHttpMaxReplyBytes - sink->received) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += qint64(n);
    if (sink->body)
        sink->body->append(data, qsizetype(n));
    return n;
}

// Applies the optional cap, in seconds, to a total in milliseconds. With a setting of 30, a POST
// drops from 120000 to 30000 while a GET stays at 3000. Absent, zero, negative or non-numeric
// values leave the total as it was.
long HttpTotalMs(long wanted)
{
    const int cap = QSettings().value(kHttpMaxTimeSetting).toInt();
    return cap > 0 ? std::min(wanted, long(cap) * 1000) : wanted;
}

// The cap is shown in whole units of 1024 * 1024 bytes: 64 for a reply, 2048 for a download.
QString HttpTooLargeText(qint64 cap)
{
    return QStringLiteral("Réponse refusée : plus de %1 Mo").arg(cap / (1024 * 1024));
}

// Names the system kind explicitly, for the calls that must follow the proxy variables of the
// workstation whatever the default of HttpProxy is.
HttpProxy HttpSystemProxy()
{
    HttpProxy proxy;
    proxy.kind = HttpProxy::Kind::System;
    return proxy;
}

// The proxy options of a request. A handle may be reused, so each kind sets
// all of them. The returned list must outlive the transfer.
[[nodiscard]] CurlList HttpProxyOptions(CURL *h, const HttpProxy &proxy)
{
    CurlList headers;
    switch (proxy.kind) {
    case HttpProxy::Kind::Direct:
        // An empty proxy makes libcurl ignore the *_proxy variables.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
        curl_easy_setopt(h, CURLOPT_NOPROXY, nullptr);
        break;
    case HttpProxy::Kind::System:
        // No proxy of our own: libcurl reads http_proxy, https_proxy, no_proxy.
        curl_easy_setopt(h, CURLOPT_PROXY, nullptr);
        curl_easy_setopt(h, CURLOPT_NOPROXY, nullptr);
        break;
    case HttpProxy::Kind::Server: {
        const QByteArray host = proxy.host.trimmed().toUtf8();
        // libcurl copies string options, so host may go out of scope after this block. The header
        // list below is not copied, which is why it is returned.
        curl_easy_setopt(h, CURLOPT_PROXY, host.constData());
        curl_easy_setopt(h, CURLOPT_PROXYPORT, long(proxy.port));
        // The named server serves every host; no_proxy of the workstation does not apply.
        curl_easy_setopt(h, CURLOPT_NOPROXY, "");
        // This header is meant for the proxy alone. Its presence switches the separation of the
        // two header lists on further down.
        if (!proxy.connection.isEmpty()) {
            const QByteArray line = QByteArrayLiteral("Proxy-Connection: ") + proxy.connection;
            headers.reset(curl_slist_append(nullptr, line.constData()));
        }
        break;
    }
    }
    // Set even when the list is empty: the null pointer then removes a list left by an earlier
    // request on the same handle.
    curl_easy_setopt(h, CURLOPT_PROXYHEADER, headers.get());
    // The request's own headers go to the server only, the proxy's to the proxy only.
    curl_easy_setopt(h, CURLOPT_HEADEROPT, long(headers ? CURLHEADER_SEPARATE : CURLHEADER_UNIFIED));
    return headers;
}

// Settings every request shares: TLS verified, the request's proxy, http(s) only.
[[nodiscard]] CurlList HttpCommonOptions(CURL *h, char *errorBuffer, const HttpProxy &proxy)
{
    // Keeps libcurl from using signals for its timeouts, which would be a hazard in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    CurlList proxyHeaders = HttpProxyOptions(h, proxy);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 requires the certificate to carry the name of the host; the option above checks
    // only its chain up to an authority.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    const QString caFile = QSettings().value(kHttpCaFileSetting).toString().trimmed();
    if (!caFile.isEmpty())
        curl_easy_setopt(h, CURLOPT_CAINFO, QFile::encodeName(caFile).constData());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, kHttpConnectTimeoutMs);
    // Works with the next option: fewer than 1 byte per second during 60 seconds ends the
    // transfer, even when its total time is not yet used up.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kHttpStallSeconds);
    // A redirect is followed only where the call says so (HttpPerformFollowing).
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    // A Content-Length over the limit is refused before the body comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kHttpMaxReplyBytes));
    // The buffer belongs to the caller and must have CURL_ERROR_SIZE bytes. libcurl may write to
    // it as long as the option is set, so a handle that outlives the buffer must have it cleared,
    // as HttpGetOn does.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer);
    return proxyHeaders;
}

// Result of one request. code tells whether the transfer worked, status what the server answered:
// a 404 has code CURLE_OK and status 404, so Ok is false. After a failed transfer, status is 0.
struct HttpOutcome
{
    CURLcode code = CURLE_OK;
    long status = 0;
    QString error;
    bool Ok() const { return code == CURLE_OK && status >= 200 && status <= 299; }
};

// tooLarge: the body's writer refused more than cap bytes.
HttpOutcome HttpPerform(CURL *h, char *errorBuffer, const bool *tooLarge = nullptr, qint64 cap = kHttpMaxReplyBytes)
{
    // libcurl writes here only when it has a detailed message. Emptying it first keeps an old
    // message from being taken for this one, and the general text of the code serves when it stays
    // empty.
    errorBuffer[0] = 0;
    HttpOutcome out;
    out.code = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &out.status);
    out.error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(out.code));
    if ((tooLarge && *tooLarge) || out.code == CURLE_FILESIZE_EXCEEDED)
        out.error = HttpTooLargeText(cap);
    else if (out.code == CURLE_OPERATION_TIMEDOUT)
        out.error = QStringLiteral("Délai dépassé : ") + out.error;
    // A cut answer is no answer.
    if (out.code != CURLE_OK)
        out.status = 0;
    return out;
}

// Same host, and never from https down to http.
bool HttpRedirectAllowed(const QUrl &from, const QUrl &to)
{
    // An http address may move to https on the same host, but not the reverse. Ports are not
    // compared, since such a move normally changes the port.
    const QString fromScheme = from.scheme().toLower();
    const QString toScheme = to.scheme().toLower();
    if (toScheme != QLatin1String("https") && toScheme != QLatin1String("http"))
        return false;
    if (fromScheme == QLatin1String("https") && toScheme != QLatin1String("https"))
        return false;
    return !to.host().isEmpty() && to.host().compare(from.host(), Qt::CaseInsensitive) == 0;
}

// Runs the request, then the redirects HttpRedirectAllowed accepts, at most
// kHttpMaxRedirects; a refused one ends with its 3xx answer and the reason.
HttpOutcome HttpPerformFollowing(CURL *h, char *errorBuffer, const QString &url, const bool *tooLarge, qint64 cap)
{
    QUrl current(url.trimmed(), QUrl::TolerantMode);
    // The loop has no end condition of its own: each turn either returns or sets the next address.
    // With hop starting at 0, the redirect received at hop 5 is the sixth and is refused.
    for (int hop = 0;; ++hop) {
        HttpOutcome out = HttpPerform(h, errorBuffer, tooLarge, cap);
        // Failed transfers and final answers leave here; only a 3xx goes on.
        if (out.code != CURLE_OK || out.status < 300 || out.status > 399)
            return out;
        char *location = nullptr;
        // Since libcurl does not follow redirects itself, it gives the address it would have gone
        // to, already made absolute. A 3xx without one, such as 304, is returned as it is.
        if (curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &location) != CURLE_OK || !location)
            return out;
        // The text belongs to the handle and is valid only until its next transfer, so it is
        // copied into a QUrl here.
        const QUrl next(QString::fromUtf8(location), QUrl::StrictMode);
        if (hop >= kHttpMaxRedirects) {
            out.error = QStringLiteral("Trop de redirections (plus de %1)").arg(kHttpMaxRedirects);
            return out;
        }
        if (!next.isValid() || !HttpRedirectAllowed(current, next)) {
            // The outcome keeps its 3xx status, so Ok stays false, and the reason replaces the
            // general text. The refused address is shown without user, password or query.
            out.error = QStringLiteral("Redirection refusée vers « %1 » : autre serveur ou connexion non chiffrée")
                            .arg(next.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
            return out;
        }
        const QByteArray encoded = next.toEncoded();
        curl_easy_setopt(h, CURLOPT_URL, encoded.constData());
        // The next redirect is judged against the address just reached: once a chain has moved to
        // https, it cannot go back to http.
        current = next;
    }
}

// Never returns null: a handle that cannot be made raises ENetworkError, so callers use the result
// without testing it.
CurlEasy HttpNewHandle()
{
    HttpGlobalInit();
    CurlEasy h(curl_easy_init());
    if (!h)
        throw ENetworkError(QStringLiteral("La bibliothèque HTTP n'a pas pu être initialisée."));
    return h;
}

// What the two upload callbacks share. The pointer refers to the caller's function and is valid
// for the time of HttpPost.
struct HttpUploadState
{
    const UploadProgress *progress = nullptr;
    curl_off_t sent = 0;
};

// libcurl calls this often, with the running total and sometimes with no change. Only growth is
// reported, as a difference: totals of 16384 and then 40960 give blocks of 16384 and 24576.
// Returning 0 lets the transfer go on.
int HttpUploadInfo(void *p, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    auto *state = static_cast<HttpUploadState *>(p);
    if (ulnow > state->sent) {
        const qint64 block = qint64(ulnow - state->sent);
        state->sent = ulnow;
        (*state->progress)(QStringLiteral("HR_WriteCount : ") + QString::number(block), block);
    }
    return 0;
}

// Called once the name is resolved, just before the socket is made.
curl_socket_t HttpOpenSocket(void *p, curlsocktype, curl_sockaddr *address)
{
    auto *state = static_cast<HttpUploadState *>(p);
    (*state->progress)(QStringLiteral("Resolving end"), 0);
    // The socket passes to libcurl, which closes it. If several addresses are tried, this runs for
    // each, so the progress line may come more than once.
    return socket(address->family, address->socktype, address->protocol);
}

// Common path of the POST calls. response may be null; otherwise the body is appended to it for
// any status, error pages included. A redirect is not followed. Only a failed transfer is traced
// here, so an HTTP error is left to the caller to judge by status.
HttpOutcome HttpPost(const QString &url, const QByteArray &body, const QByteArray &contentType,
                     QByteArray *response, const UploadProgress *progress, const HttpProxy &proxy = {})
{
    CurlEasy h = HttpNewHandle();
    char errorBuffer[CURL_ERROR_SIZE];
    const CurlList proxyHeaders = HttpCommonOptions(h.get(), errorBuffer, proxy);
    const QByteArray encoded = HttpEncodedUrl(url);
    curl_easy_setopt(h.get(), CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h.get(), CURLOPT_POST, 1L);
    // libcurl does not copy the body: it must stay unchanged until HttpPerform returns.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDS, body.constData());
    // The explicit size lets the body hold zero bytes, as an attached file may, and makes an empty
    // body a POST of length 0.
    curl_easy_setopt(h.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    const QByteArray typeHeader = QByteArray("Content-Type: ") + contentType;
    // Ownership is released before each further append, because the call returns the same head;
    // otherwise reset would free the list still in use.
    CurlList headers(curl_slist_append(nullptr, typeHeader.constData()));
    // A large body goes at once, without the 100-continue round trip.
    headers.reset(curl_slist_append(headers.release(), "Expect:"));
    curl_easy_setopt(h.get(), CURLOPT_HTTPHEADER, headers.get());
    // The pointer alone decides the time: a progress function that is present but empty still gets
    // the 15 minutes, although nothing is reported.
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, HttpTotalMs(progress ? kHttpUploadTimeoutMs : kHttpPostTimeoutMs));
    HttpBodySink sink;
    sink.body = response;
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, HttpAppendBody);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    HttpUploadState state;
    // Both tests are needed: the pointer may be null and the function behind it may be empty. The
    // callbacks call it without testing again.
    if (progress && *progress) {
        state.progress = progress;
        curl_easy_setopt(h.get(), CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h.get(), CURLOPT_XFERINFOFUNCTION, HttpUploadInfo);
        curl_easy_setopt(h.get(), CURLOPT_XFERINFODATA, &state);
        curl_easy_setopt(h.get(), CURLOPT_OPENSOCKETFUNCTION, HttpOpenSocket);
        curl_easy_setopt(h.get(), CURLOPT_OPENSOCKETDATA, &state);
        (*progress)(QStringLiteral("Resolving begin"), 0);
    }
    const HttpOutcome out = HttpPerform(h.get(), errorBuffer, &sink.tooLarge);
    if (out.code != CURLE_OK)
        HttpTrace(QStringLiteral("HTTP ECHEC : ") + HttpLoggableUrl(url) + QStringLiteral(" / Message : ") + out.error);
    return out;
}

// One GET on a handle that may be kept. The caller must have set the total time beforehand, as it
// is not set here. response is replaced on a 2xx and emptied otherwise; status is 0 when the
// transfer failed.
bool HttpGetOn(CURL *h, const QString &url, QByteArray &response, int &status, const QString &prefix,
               const HttpProxy &proxy, curl_slist *headers = nullptr)
{
    char errorBuffer[CURL_ERROR_SIZE];
    const CurlList proxyHeaders = HttpCommonOptions(h, errorBuffer, proxy);
    const QByteArray encoded = HttpEncodedUrl(url);
    // Collected apart, so that neither a cut body nor an error page reaches the caller's response.
    QByteArray body;
    HttpBodySink sink;
    sink.body = &body;
    curl_easy_setopt(h, CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, HttpAppendBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    const HttpOutcome out = HttpPerform(h, errorBuffer, &sink.tooLarge);
    // The handle may outlive this call, while the header lists, the error buffer and the sink do
    // not. These four options are cleared so that it keeps no pointer to them.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_PROXYHEADER, nullptr);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, nullptr);
    status = int(out.status);
    if (out.Ok()) {
        response = body;
        return true;
    }
    response.clear();
    HttpTrace(prefix + HttpLoggableUrl(url) + QStringLiteral(" / Code HTTP : ") + QString::number(status) +
              QStringLiteral(" / Socket : ") + QString::number(int(out.code)) + QStringLiteral(" / Message : ") +
              out.error);
    return false;
}

// Shared by the header and write callbacks of one download. The header callback sets bodyAccepted,
// which decides whether the write callback stores the bytes; writeFailed and tooLarge explain
// afterwards why it stopped the transfer.
struct HttpDownloadState
{
    QSaveFile *file = nullptr;
    const DownloadProgress *progress = nullptr;
    QString caption;
    QString detail;
    qint64 total = 0;
    qint64 received = 0;
    bool writeFailed = false;
    bool bodyAccepted = false;
    bool tooLarge = false;
};

size_t HttpDownloadWrite(char *data, size_t size, size_t count, void *p)
{
    auto *state = static_cast<HttpDownloadState *>(p);
    const size_t n = size * count;
    // The bytes are reported as taken although they are dropped. Returning less would abort the
    // transfer, and the HTTP status of the error page or redirect would be lost.
    if (!state->bodyAccepted)
        return n; // an error page is not the file
    if (qint64(n) > kHttpMaxDownloadBytes - state->received) {
        state->tooLarge = true;
        return 0;
    }
    if (state->file->write(data, qint64(n)) != qint64(n)) {
        state->writeFailed = true;
        return 0;
    }
    state->received += qint64(n);
    if (state->progress && *state->progress)
        (*state->progress)(state->caption, state->detail, state->received, state->total);
    return n;
}

// The body is the file only on a 2xx answer.
size_t HttpDownloadHeader(char *data, size_t size, size_t count, void *p)
{
    auto *state = static_cast<HttpDownloadState *>(p);
    const QByteArray line(data, qsizetype(size * count));
    // Each answer starts with its own status line, so the decision is made anew after a redirect:
    // 302 gives false, then 200 gives true. In "HTTP/1.1 200 OK" the second word is the code; a
    // line without one counts as 0 and is refused.
    if (line.startsWith("HTTP/")) {
        const QList<QByteArray> parts = line.split(' ');
        const int code = parts.size() > 1 ? parts.at(1).toInt() : 0;
        state->bodyAccepted = code >= 200 && code <= 299;
    }
    return size * count;
}

// Returns true once the complete file is in place and false when the network or the server failed;
// local file errors raise an Exception. total serves the progress display alone and is not
// compared with the bytes received.
bool HttpDownload(const QString &url, const QString &fileName, const DownloadProgress &progress,
                  const QString &caption, const QString &detail, qint64 total)
{
    // QSaveFile writes to a temporary file and replaces the target only at commit, so an earlier
    // file of that name survives a failed download.
    QSaveFile file(fileName);
    HttpDownloadState state;
    state.file = &file;
    state.progress = &progress;
    state.caption = caption;
    state.detail = detail;
    state.total = total;

    CurlEasy h = HttpNewHandle();
    char errorBuffer[CURL_ERROR_SIZE];
    const CurlList proxyHeaders = HttpCommonOptions(h.get(), errorBuffer, HttpSystemProxy());
    const QByteArray encoded = HttpEncodedUrl(url);
    curl_easy_setopt(h.get(), CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, "QUIO");
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, HttpTotalMs(kHttpDownloadTimeoutMs));
    // Must come after HttpCommonOptions, which sets the smaller limit for replies kept in memory.
    curl_easy_setopt(h.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kHttpMaxDownloadBytes));
    curl_easy_setopt(h.get(), CURLOPT_HEADERFUNCTION, HttpDownloadHeader);
    curl_easy_setopt(h.get(), CURLOPT_HEADERDATA, &state);
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, HttpDownloadWrite);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &state);

    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Impossible de créer le fichier « %1 » : %2").arg(fileName, file.errorString()));
    // Files are often served from a mirror of the same host's choosing.
    const HttpOutcome out = HttpPerformFollowing(h.get(), errorBuffer, url, &state.tooLarge, kHttpMaxDownloadBytes);
    // Tested before the outcome: a failed write also shows up as a failed transfer, and would
    // otherwise be reported as a network failure with a plain false.
    if (state.writeFailed)
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(fileName, file.errorString()));
    if (!out.Ok()) {
        HttpTrace(QStringLiteral("HTTP ECHEC : ") + HttpLoggableUrl(url) + QStringLiteral(" / Code HTTP : ") +
                  QString::number(out.status) + QStringLiteral(" / Message : ") + out.error);
        return false; // QSaveFile drops what it wrote
    }
    if (progress) {
        progress(caption, detail, state.received, total);
        // Ends the display at its full value even when the bytes received differ from the
        // announced total.
        progress(caption, detail, total, total);
    }
    // Set before the commit, so the file never appears under its final name with wider rights.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit())
        throw Exception(QStringLiteral("Impossible d'écrire le fichier « %1 » : %2").arg(fileName, file.errorString()));
    return true;
}

// HEAD: the outcome and the Content-Length, -1 when the answer has none.
HttpOutcome HttpHead(const QString &url, const char *agent, qint64 &length)
{
    CurlEasy h = HttpNewHandle();
    char errorBuffer[CURL_ERROR_SIZE];
    const CurlList proxyHeaders = HttpCommonOptions(h.get(), errorBuffer, HttpSystemProxy());
    const QByteArray encoded = HttpEncodedUrl(url);
    curl_easy_setopt(h.get(), CURLOPT_URL, encoded.constData());
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, agent);
    curl_easy_setopt(h.get(), CURLOPT_NOBODY, 1L);
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, HttpTotalMs(kHttpHeadTimeoutMs));
    // The length asked about may be a download's, over the reply limit.
    curl_easy_setopt(h.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(0));
    HttpBodySink sink;
    curl_easy_setopt(h.get(), CURLOPT_WRITEFUNCTION, HttpAppendBody);
    curl_easy_setopt(h.get(), CURLOPT_WRITEDATA, &sink);
    const HttpOutcome out = HttpPerformFollowing(h.get(), errorBuffer, url, &sink.tooLarge, kHttpMaxReplyBytes);
    if (!out.Ok())
        HttpTrace(QStringLiteral("HTTP ECHEC : ") + HttpLoggableUrl(url) + QStringLiteral(" / Code HTTP : ") +
                  QString::number(out.status) + QStringLiteral(" / Message : ") + out.error);
    // After redirects, this is the length of the last answer. It is filled in even when the
    // outcome is not Ok, so callers test the outcome first.
    curl_off_t value = -1;
    if (curl_easy_getinfo(h.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &value) != CURLE_OK)
        value = -1;
    length = qint64(value);
    return out;
}

// A server given without a scheme gets https; one given with http keeps it. Trailing slashes are
// removed because path starts with one.
QString HttpTicketUrl(const QString &path)
{
    QString host = QSettings().value(kHttpTicketHostSetting).toString().trimmed();
    if (host.isEmpty())
        return {};
    if (!host.contains(QStringLiteral("://")))
        host = QStringLiteral("https://") + host;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host + path;
}

// Joins name=value pairs with &. Only values are encoded, so names must be plain, as the literals
// used here are. An & or = inside a value becomes %26 or %3D and cannot start another field.
QByteArray HttpFormBody(std::initializer_list<std::pair<const char *, QString>> fields)
{
    QByteArray body;
    for (const auto &[name, value] : fields) {
        if (!body.isEmpty())
            body += '&';
        body += name;
        body += '=';
        body += UrlEncodeElement(value);
    }
    return body;
}

const QByteArray kHttpFormType = "application/x-www-form-urlencoded";

} // namespace

QByteArray UrlEncodeElement(const QString &text)
{
    static const char kHex[] = "0123456789ABCDEF";
    QByteArray out;
    // Encodes the Windows-1252 bytes, not UTF-8: é is the single byte 0xE9 and becomes %E9.
    // Characters without such a byte arrive as an encoded question mark, %3F.
    for (const char b : HttpToWindows1252(text)) {
        const auto c = static_cast<unsigned char>(b);
        if (HttpKeptAsIs(c)) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

QByteArray NewMultipartBoundary()
{
    // Below 0x80000000 the number has at most 8 hexadecimal digits; padding keeps the length
    // constant, so 255 starts the boundary with 000000FF.
    const quint32 n = QRandomGenerator::system()->bounded(quint32(0x80000000u));
    return QByteArray::number(n, 16).toUpper().rightJustified(8, '0') + "_Synapse_boundary";
}

// Builds a body of a single part. boundary must be the very value given to MultipartContentType,
// or the server cannot find the part.
QByteArray MultipartBody(const QByteArray &boundary, const QString &fieldName, const QString &fileName,
                         const QByteArray &content)
{
    QByteArray body;
    body += "--" + boundary + "\r\n";
    body += "content-disposition: form-data; name=\"" + fieldName.toUtf8() + "\"; filename=\"" + fileName.toUtf8() +
            "\"\r\n";
    // The empty line ends the headers of the part; what follows is content.
    body += "Content-Type: Application/octet-string\r\n\r\n";
    body += content;
    // The line break before the closing boundary belongs to the boundary, so the content is
    // received without an extra one. The two final dashes mark the end of the body.
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

QByteArray MultipartContentType(const QByteArray &boundary)
{
    return "multipart/form-data, boundary=" + boundary;
}

// Sends an empty form and drops the answer, whose size is still limited. True means a 2xx status.
bool HttpPostUrl(const QString &url)
{
    return HttpPost(url, QByteArray(), kHttpFormType, nullptr, nullptr).Ok();
}

bool HttpPostForm(const QString &url, const QByteArray &body, QByteArray &response, int &status,
                  const HttpProxy &proxy)
{
    // The answer is appended to what response already holds. Its former size is kept so that a
    // failed transfer removes just the new bytes. The page of an HTTP error stays in response,
    // although the result is false.
    const qsizetype before = response.size();
    const HttpOutcome out = HttpPost(url, body, kHttpFormType, &response, nullptr, proxy);
    // A cut answer is not handed on in part.
    if (out.code != CURLE_OK)
        response.truncate(before);
    status = int(out.status);
    return out.Ok();
}

bool HttpPostMultipart(const QString &url, const QString &fieldName, const QString &fileName,
                       const QByteArray &content, int &status)
{
    const QByteArray boundary = NewMultipartBoundary();
    const HttpOutcome out = HttpPost(url, MultipartBody(boundary, fieldName, fileName, content),
                                     MultipartContentType(boundary), nullptr, nullptr);
    status = int(out.status);
    return out.Ok();
}

bool HttpPostMultipartWithProgress(const QString &url, const QString &fieldName, const QString &fileName,
                                   const QByteArray &content, const UploadProgress &progress, int &status)
{
    const QByteArray boundary = NewMultipartBoundary();
    const QByteArray body = MultipartBody(boundary, fieldName, fileName, content);
    // The size told is that of the whole body, boundaries and headers included, to match the
    // blocks counted during the upload.
    if (progress)
        progress(QStringLiteral("Taille : ") + QString::number(body.size()), body.size());
    const HttpOutcome out = HttpPost(url, body, MultipartContentType(boundary), nullptr, &progress);
    status = int(out.status);
    // Sent whether the upload succeeded or not; the result tells which.
    if (progress)
        progress(QStringLiteral("fin"), 0);
    return out.Ok();
}

// Keeps libcurl out of the class's visible members. The handle lives as long as the client, which
// lets successive calls to HttpGetReuse use the same connection.
struct HttpClient::Impl
{
    CurlEasy handle;
};

HttpClient::HttpClient() : m_impl(std::make_unique<Impl>())
{
    m_impl->handle = HttpNewHandle();
    // Set once for all requests of this client, since HttpGetOn leaves the total time alone. A
    // later change of the setting does not reach an existing client.
    curl_easy_setopt(m_impl->handle.get(), CURLOPT_TIMEOUT_MS, HttpTotalMs(kHttpGetTimeoutMs));
}

HttpClient::~HttpClient() = default;

// Lends the handle; the client still owns it. A libcurl handle must not be used by two threads at
// the same time.
void *HttpClient::Handle() const
{
    return m_impl->handle.get();
}

bool HttpGet(const QString &url, QByteArray &response, int &status)
{
    CurlEasy h = HttpNewHandle();
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, HttpTotalMs(kHttpGetTimeoutMs));
    // The connection is closed after the answer instead of being kept open.
    curl_easy_setopt(h.get(), CURLOPT_FORBID_REUSE, 1L);
    return HttpGetOn(h.get(), url, response, status, QStringLiteral("HTTP ECHEC : "), HttpProxy());
}

bool HttpGetFresh(const QString &url, const QByteArray &agent, QByteArray &response, int &status)
{
    CurlEasy h = HttpNewHandle();
    curl_easy_setopt(h.get(), CURLOPT_TIMEOUT_MS, HttpTotalMs(kHttpGetTimeoutMs));
    curl_easy_setopt(h.get(), CURLOPT_FORBID_REUSE, 1L);
    curl_easy_setopt(h.get(), CURLOPT_USERAGENT, agent.constData());
    // No cache on the way may answer for the server.
    const CurlList headers(curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache"));
    return HttpGetOn(h.get(), url, response, status, QStringLiteral("HTTP ECHEC : "), HttpSystemProxy(),
                     headers.get());
}

bool HttpGetReuse(HttpClient *client, const QString &url, QByteArray &response, int &status)
{
    // Without a client nothing is sent: status is 0, as for a failed transfer, and response keeps
    // its content.
    if (!client) {
        status = 0;
        return false;
    }
    return HttpGetOn(static_cast<CURL *>(client->Handle()), url, response, status,
                     QStringLiteral("HTTP MULTI ECHEC : "), HttpProxy());
}

bool DownloadFile(const QString &url, const QString &fileName, const DownloadProgress &progress, qint64 total)
{
    return HttpDownload(url, fileName, progress, QStringLiteral("Progression du téléchargement"),
                        QStringLiteral("détail"), total);
}

bool DownloadSupportModule(const QString &url, const QString &fileName, const QString &caption,
                           const QString &detail, const DownloadProgress &progress)
{
    const qint64 size = GetRemoteFileSize(QStringLiteral("QUIO"), url);
    // The size is asked first, both to find out that the file can be reached and to give the
    // progress a total. A length of 0 is a valid answer and goes on.
    if (size == -1) {
        ShowError(QStringLiteral("Impossible de télécharger le module de support. Erreur n°100101"));
        return false;
    }
    return HttpDownload(url, fileName, progress, caption, detail, size);
}

QString PrivateDownloadFolder()
{
    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Telechargements");
    QDir().mkpath(folder);
    // Applied at each call, so a folder that already existed is also limited to its owner. The
    // execute right is what allows entering a folder.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

qint64 GetRemoteFileSize(const QString &agent, const QString &url)
{
    // -1 stands for both a failed request and an answer without length; only the latter shows a
    // message here.
    qint64 length = -1;
    const HttpOutcome out = HttpHead(url, agent.toUtf8().constData(), length);
    if (!out.Ok())
        return -1;
    if (length < 0) {
        ShowInfo(QStringLiteral("Une erreur est survenue lors de l'accès au fichier web"));
        return -1;
    }
    return length;
}

bool UrlExists(const QString &url)
{
    // The length is required by HttpHead but plays no part: a 2xx answer without one still counts
    // as existing.
    qint64 length = -1;
    return HttpHead(url, "CheckFile", length).Ok();
}

QString CreateSupportTicket(const QString &name, const QString &email, const QString &phone,
                            const QString &subject, const QString &message)
{
    const QString url = HttpTicketUrl(QStringLiteral("/ostickets/api/create_ticket.php"));
    if (url.isEmpty())
        return {};
    QByteArray response;
    int status = 0;
    // The result is not tested: the caller gets the text of the answer whatever its status, and an
    // empty text when the transfer failed.
    HttpPostForm(url,
                 HttpFormBody({{"name", name}, {"email", email}, {"phone", phone}, {"subject", subject},
                               {"message", message}}),
                 response, status);
    return QString::fromUtf8(response).trimmed();
}

void ShowSupportTicketStatus(const QString &ticket, const QString &email)
{
    const QString url = HttpTicketUrl(QStringLiteral("/ostickets/api/get_ticket_status.php"));
    if (url.isEmpty()) {
        ShowError(QStringLiteral("Le serveur des tickets de support n'est pas configuré sur ce poste "
                                 "(paramètre Deploiement/ServeurTickets)."));
        return;
    }
    QByteArray response;
    int status = 0;
    // Status and text are shown as they come. A failed transfer appears as status 0 with an empty
    // answer.
    HttpPostForm(url, HttpFormBody({{"ticket", ticket}, {"email", email}}), response, status);
    ShowInfo(QStringLiteral("HTTP : ") + QString::number(status) + QStringLiteral("\r\nRéponse : ") +
             QString::fromUtf8(response).trimmed());
}

// The time limit and the peer's name are kept with the socket, so that later exchanges use the
// limit given at opening and errors can name the server.
struct TextSocket::Impl
{
    QSslSocket socket;
    int timeoutMs = kTextSocketTimeoutMs;
    QString peer;
};

TextSocket::TextSocket() : m_impl(std::make_unique<Impl>()) {}
TextSocket::~TextSocket() = default;

namespace {

// Must be called right after the failed operation, while errorString still describes it.
[[noreturn]] void TextSocketFail(TextSocket::Impl &s, const QString &what)
{
    throw ENetworkError(QStringLiteral("%1 (%2) : %3").arg(what, s.peer, s.socket.errorString()));
}

// Returns one text, or an empty one when the peer has closed the connection. Silence for the whole
// time limit on a connection still open raises ENetworkError.
QByteArray TextSocketReadOnce(TextSocket::Impl &s)
{
    // Bytes already buffered are looked for first: waitForReadyRead waits for new ones and could
    // time out although the text is there.
    if (s.socket.bytesAvailable() == 0 && !s.socket.waitForReadyRead(s.timeoutMs)) {
        if (s.socket.error() == QAbstractSocket::RemoteHostClosedError ||
            s.socket.state() == QAbstractSocket::UnconnectedState)
            return {};
        TextSocketFail(s, QStringLiteral("Aucune réponse du serveur"));
    }
    // Peers frame nothing: a text ends when the peer goes quiet, so a reply
    // sent in pieces or longer than one read is kept whole.
    constexpr int kTextSocketQuietMs = 250;
    QElapsedTimer elapsed;
    elapsed.start();
    QByteArray text = s.socket.readAll();
    // Each wait is the shorter of 250 ms and the time left: with a limit of 1000 ms and 900
    // elapsed, 100 ms. A peer that keeps sending is thus cut at the limit, and a normal reply
    // costs one quiet period more unless the peer closes.
    while (elapsed.elapsed() < s.timeoutMs &&
           s.socket.waitForReadyRead(int(std::min<qint64>(kTextSocketQuietMs, s.timeoutMs - elapsed.elapsed()))))
        text += s.socket.readAll();
    return text;
}

} // namespace

// The peer must speak first: without a greeting within timeoutMs the opening fails. The limit
// applies to the connection and again to the greeting, so the call may last longer than timeoutMs.
// On an exception the socket is destroyed with result.
std::unique_ptr<TextSocket> OpenTextSocket(const QString &host, quint16 port, QByteArray &greeting, int timeoutMs)
{
    auto result = std::make_unique<TextSocket>();
    TextSocket::Impl &s = result->State();
    s.timeoutMs = timeoutMs;
    s.peer = host + QLatin1Char(':') + QString::number(port);
    s.socket.connectToHost(host, port);
    if (!s.socket.waitForConnected(timeoutMs))
        TextSocketFail(s, QStringLiteral("Connexion impossible"));
    greeting = TextSocketReadOnce(s);
    return result;
}

std::unique_ptr<TextSocket> OpenTextSocketTls(const QString &host, quint16 port, const QString &caFile,
                                              QByteArray &greeting, int timeoutMs)
{
    auto result = std::make_unique<TextSocket>();
    TextSocket::Impl &s = result->State();
    s.timeoutMs = timeoutMs;
    s.peer = host + QLatin1Char(':') + QString::number(port);
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    if (!caFile.isEmpty()) {
        const QList<QSslCertificate> ca = QSslCertificate::fromPath(caFile, QSsl::Pem);
        // A missing or unreadable file also gives an empty list. Stopping here names the file,
        // where the handshake would only report an unknown authority.
        if (ca.isEmpty())
            throw ENetworkError(QStringLiteral("Le fichier d'autorité « %1 » ne contient aucun certificat.")
                                    .arg(QDir::toNativeSeparators(caFile)));
        // Adds to the default authorities instead of replacing them.
        conf.addCaCertificates(ca);
    }
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The configuration must be in place before the connection starts, as the handshake uses it.
    s.socket.setSslConfiguration(conf);
    s.socket.connectToHostEncrypted(host, port);
    if (!s.socket.waitForEncrypted(timeoutMs)) {
        QStringList errors;
        for (const QSslError &e : s.socket.sslHandshakeErrors())
            errors << e.errorString();
        // No certificate error means that the failure lies elsewhere, such as a refused connection
        // or a timeout, and the socket's own text describes it.
        if (errors.isEmpty())
            TextSocketFail(s, QStringLiteral("Connexion chiffrée impossible"));
        throw ENetworkError(QStringLiteral("Connexion chiffrée refusée (%1) : %2").arg(s.peer, errors.join(QStringLiteral(" ; "))));
    }
    greeting = TextSocketReadOnce(s);
    return result;
}

// Nothing in the protocol ties a reply to its command: the next text received is taken as the
// answer. Commands on one socket must therefore follow one another, each after the previous reply.
void SocketSendReceive(TextSocket &socket, const QByteArray &command, QByteArray &reply)
{
    TextSocket::Impl &s = socket.State();
    if (s.socket.write(command) != command.size())
        TextSocketFail(s, QStringLiteral("Envoi impossible"));
    // write only fills a buffer, and one wait may send just a part of it, so the loop runs until
    // it is empty. The time limit applies to each wait.
    while (s.socket.bytesToWrite() > 0)
        if (!s.socket.waitForBytesWritten(s.timeoutMs))
            TextSocketFail(s, QStringLiteral("Envoi impossible"));
    reply = TextSocketReadOnce(s);
}

void CloseTextSocket(TextSocket &socket)
{
    QTcpSocket &s = socket.State().socket;
    s.disconnectFromHost();
    // disconnectFromHost first sends what is still buffered, so the closing may take time. The
    // wait is skipped when the socket is already closed and otherwise lasts at most one second.
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.waitForDisconnected(1000);
}

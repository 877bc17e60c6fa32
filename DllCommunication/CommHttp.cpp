/*
 * Sends one HTTP or HTTPS request through a fresh libcurl handle and turns the outcome into a
 * CommHttpReply. CommHttpExecute checks the scheme, sets the options and runs the transfer, during
 * which libcurl hands the reply to the two callbacks; they gather it in an HttpCollected on the
 * caller's stack. No handle survives the call, so requests share no connection or cookie.
 * CommFormBody prepares a request body and CommReplyText decodes a reply's, while CommDailyPassKey
 * takes its day from CommNowUtc.
 */
#include "DllCommunication/CommHttp.h"

#include <QFile>
#include <QStringDecoder>
#include <QTimeZone>
#include <QUrl>

#include <curl/curl.h>

#include <memory>

namespace {
// One deleter serves both kinds of pointer: the overload is picked by the pointer's type.
struct HttpCurlFree
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
};

// Filled by the callbacks through a raw pointer, so it must outlive curl_easy_perform.
struct HttpCollected
{
    QByteArray body;
    bool tooLarge = false;
    QByteArray statusLine;
    QByteArray contentType;
};

// libcurl calls this once per chunk, and a return value other than the chunk's size aborts the
// transfer.
size_t HttpWriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *c = static_cast<HttpCollected *>(user);
    // The size held is subtracted from the limit: with 67,108,000 bytes kept, a chunk of 864 still
    // fits and one of 865 aborts.
    const size_t n = size * count;
    // A body without Content-Length is cut here, before it is kept.
    if (qint64(n) > kCommHttpMaxReply - c->body.size()) {
        // The abort itself only yields a general write error; this flag lets CommHttpExecute name
        // the real cause.
        c->tooLarge = true;
        return 0;
    }
    c->body.append(data, qsizetype(n));
    return n;
}

// Called once per header line, status line included. A proxy's CONNECT answer or an interim 1xx
// reply brings its own status line first, so the last one seen is the one that counts.
size_t HttpWriteHeader(char *data, size_t size, size_t count, void *user)
{
    auto *c = static_cast<HttpCollected *>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    if (line.startsWith("HTTP/"))
        c->statusLine = line;
    else if (line.toLower().startsWith("content-type:"))
        c->contentType = line.mid(13).trimmed();
    return size * count;
}

QString HttpTraceAddress(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}
} // namespace

CommHttpReply CommHttpExecute(const CommSettings &settings, const CommHttpRequest &request)
{
    CommHttpReply reply;
    const QUrl url(request.url);
    // An address without a scheme gives an empty text here and ends as invalid below, before a
    // curl handle exists.
    const QString scheme = url.scheme().toLower();
    const QString shown = HttpTraceAddress(request.url);
    if (scheme == QLatin1String("http")) {
        if (!settings.plainHttpAllowed) {
            reply.error = QStringLiteral("Adresse non chiffrée refusée : %1 (HTTPS exigé)").arg(shown);
            CommTrace(settings, QStringLiteral("HTTP %1 refusé : adresse non chiffrée").arg(shown));
            return reply;
        }
        CommTrace(settings, QStringLiteral("HTTP %1 : connexion non chiffrée permise par le réglage "
                                           "Reseau/HttpClairPermis")
                                .arg(shown));
    } else if (scheme != QLatin1String("https")) {
        reply.error = QStringLiteral("Adresse invalide : %1").arg(shown);
        return reply;
    }

    std::unique_ptr<CURL, HttpCurlFree> curl(curl_easy_init());
    if (!curl) {
        reply.error = QStringLiteral("Impossible de créer la requête HTTP");
        return reply;
    }
    // Zeroed so that an empty buffer after a failure means libcurl gave no details;
    // curl_easy_strerror then supplies the text.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    HttpCollected collected;
    const QByteArray address = request.url.toUtf8();
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, address.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    // Without this libcurl may use SIGALRM for name look-up time-outs, which is unsafe in a
    // program with several threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (request.proxy == CommProxy::Direct)
        curl_easy_setopt(c, CURLOPT_PROXY, ""); // libcurl then ignores the *_proxy variables
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, long(settings.connectTimeout));
    // Covers the whole exchange, connection included: at the defaults, a connection made after 20
    // s leaves 280 s for the rest.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, long(settings.transferTimeout));
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    // A Content-Length over the limit is refused before any byte is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(kCommHttpMaxReply));
    // This sets the lowest version accepted, so TLS 1.3 can still be negotiated.
    curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (settings.tlsNoVerify) {
        CommTrace(settings, QStringLiteral("HTTP %1 : vérification des certificats TLS désactivée par le réglage "
                                           "Tls/NoVerify")
                                .arg(shown));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        // The value 2 demands that the certificate names the host asked for; the chain check above
        // does not look at that.
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, QFile::encodeName(settings.caFile).constData());
    }
    // libcurl keeps only the pointer to this list, so it has to live until the transfer is over.
    std::unique_ptr<curl_slist, HttpCurlFree> headers;
    QList<QByteArray> lines = request.headers;
    if (!request.contentType.isEmpty())
        lines.append("Content-Type: " + request.contentType);
    lines.append("Expect:"); // no 100-continue round trip
    for (const QByteArray &line : lines) {
        curl_slist *grown = curl_slist_append(headers.get(), line.constData());
        if (!grown)
            throw std::bad_alloc();
        // curl_slist_append returns the head, which is the same pointer once the list has an
        // entry. Without the release, reset would free the list it is about to hold. When the
        // append fails, the old list is still owned and freed.
        headers.release();
        headers.reset(grown);
    }
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    if (request.method == "GET") {
        curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        // POSTFIELDS is not copied by libcurl; the bytes stay valid because request outlives the
        // transfer.
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request.body.constData());
        // The explicit size lets a body contain zero bytes, which would otherwise end it.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
        if (request.method != "POST")
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.constData());
    }
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, HttpWriteBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, HttpWriteHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &collected);

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        QString why = QString::fromUtf8(errorBuffer).trimmed();
        if (why.isEmpty())
            why = QString::fromUtf8(curl_easy_strerror(code));
        // The limit shows up in two ways: the flag when the callback cut the body, the curl code
        // when the declared length was already too large.
        if (collected.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            why = QStringLiteral("Réponse refusée : plus de %1 Mo").arg(kCommHttpMaxReply / (1024 * 1024));
        else if (code == CURLE_OPERATION_TIMEDOUT)
            why = QStringLiteral("Délai dépassé (connexion %1 s, échange complet %2 s) : %3")
                      .arg(settings.connectTimeout)
                      .arg(settings.transferTimeout)
                      .arg(why);
        reply.error = why;
        CommTrace(settings, QStringLiteral("HTTP %1 %2 : échec (%3)")
                                .arg(QString::fromLatin1(request.method), shown, why));
        return reply;
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    // Any status counts as received, a 302 or a 500 too; the caller has to judge reply.status.
    reply.received = true;
    // "HTTP/1.1 500 Internal Server Error": the words after the code.
    const QByteArray line = collected.statusLine;
    // In the example the spaces are at 8 and 12, so the reason starts at 13. An HTTP/2 line such
    // as "HTTP/2 200" has one space only and gives an empty reason.
    const int first = line.indexOf(' ');
    const int second = first < 0 ? -1 : line.indexOf(' ', first + 1);
    reply.reason = second < 0 ? QByteArray() : line.mid(second + 1);
    reply.contentType = collected.contentType;
    reply.body = std::move(collected.body);
    CommTrace(settings, QStringLiteral("HTTP %1 %2 : %3").arg(QString::fromLatin1(request.method), shown)
                            .arg(reply.status));
    return reply;
}

// The pairs ("to", "+32 4") and ("t", "a&b") give "to=%2B32%204&t=a%26b": a space becomes %20, not
// a plus sign.
QByteArray CommFormBody(const QList<QPair<QString, QString>> &fields)
{
    QByteArray body;
    for (const auto &f : fields) {
        if (!body.isEmpty())
            body += '&';
        body += QUrl::toPercentEncoding(f.first) + '=' + QUrl::toPercentEncoding(f.second);
    }
    return body;
}

QString CommReplyText(const CommHttpReply &reply)
{
    const QByteArray type = reply.contentType.toLower();
    const int at = type.indexOf("charset=");
    if (at >= 0) {
        // From 'text/xml; charset="ISO-8859-1"; x=1' this keeps what follows the equals sign, then
        // drops the next parameter and the quotes, leaving iso-8859-1.
        QByteArray name = type.mid(at + 8);
        const int end = name.indexOf(';');
        if (end >= 0)
            name = name.left(end);
        name = name.trimmed();
        if (name.startsWith('"') && name.endsWith('"') && name.size() >= 2)
            name = name.mid(1, name.size() - 2);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(reply.body);
    }
    return QString::fromUtf8(reply.body);
}

QDateTime CommNowUtc()
{
    const QByteArray fixed = qgetenv("QUIO_COMM_TEST_NOW");
    if (!fixed.isEmpty()) {
        // A value without an offset is read as local time; one that does not parse is ignored and
        // the real clock is used.
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(fixed), Qt::ISODate);
        if (t.isValid())
            return t.toUTC();
    }
    return QDateTime::currentDateTimeUtc();
}

qint64 CommDailyPassKey()
{
    const QTimeZone brussels("Europe/Brussels");
    // The date must be taken in the Brussels zone: on a summer evening at 22:30 UTC it is already
    // 00:30 the next day there, so the key is that evening's 22:00 UTC.
    const QDate today = CommNowUtc().toTimeZone(brussels).date();
    return QDateTime(today, QTime(0, 0), brussels).toSecsSinceEpoch();
}

#include "DllCommunication/MailFtps.h"

#include "DllCommunication/CommSettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <cstdio>
#include <memory>

namespace {
struct MailCurlFree
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
    void operator()(curl_mime *m) const { curl_mime_free(m); }
    void operator()(FILE *f) const { std::fclose(f); }
};
using MailCurl = std::unique_ptr<CURL, MailCurlFree>;
using MailSlist = std::unique_ptr<curl_slist, MailCurlFree>;
using MailMime = std::unique_ptr<curl_mime, MailCurlFree>;
using MailFile = std::unique_ptr<FILE, MailCurlFree>;

void MailAppend(MailSlist &list, const QByteArray &item)
{
    curl_slist *grown = curl_slist_append(list.get(), item.constData());
    if (!grown)
        throw std::bad_alloc();
    list.release();
    list.reset(grown);
}

// What one transfer saw of the dialogue: whether the message itself had
// started (MAIL FROM sent), the server's last reply, and the trace.
struct MailDialogue
{
    const CommSettings *settings = nullptr;
    const char *protocol = "";
    bool messageStarted = false;
    QByteArray lastReply;
};

// Commands shown as they are; every other line the client sends (AUTH
// arguments, AUTH LOGIN's bare user and password lines, PASS) is masked.
QByteArray MailSafeCommandLine(const QByteArray &line)
{
    const QByteArray verb = line.left(line.indexOf(' ')).toUpper();
    static const char *const shown[] = {"EHLO", "HELO", "STARTTLS", "MAIL", "RCPT", "DATA", "QUIT", "RSET",
                                        "NOOP", "USER", "PBSZ", "PROT", "CWD",  "PWD",  "TYPE", "PASV",
                                        "EPSV", "STOR", "SIZE", "FEAT", "SYST", "OPTS", "MKD"};
    for (const char *s : shown) {
        if (verb == s)
            return line;
    }
    if (verb == "AUTH") {
        const QList<QByteArray> words = line.split(' ');
        return words.size() > 2 ? words[0] + ' ' + words[1] + " ***" : line;
    }
    if (verb == "PASS")
        return "PASS ***";
    return "***";
}

int MailDebugCallback(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *d = static_cast<MailDialogue *>(user);
    try {
        const QByteArray chunk(data, qsizetype(size));
        QList<QByteArray> lines;
        for (const QByteArray &l : chunk.split('\n')) {
            const QByteArray t = l.trimmed();
            if (!t.isEmpty())
                lines.append(t);
        }
        const bool trace = d->settings->traceProtocol;
        for (const QByteArray &line : lines) {
            switch (type) {
            case CURLINFO_TEXT:
                if (trace)
                    CommTrace(*d->settings, QStringLiteral("%1 * %2").arg(QLatin1String(d->protocol),
                                                                          QString::fromUtf8(line)));
                break;
            case CURLINFO_HEADER_IN:
                d->lastReply = line;
                if (trace)
                    CommTrace(*d->settings, QStringLiteral("%1 < %2").arg(QLatin1String(d->protocol),
                                                                          QString::fromUtf8(line)));
                break;
            case CURLINFO_HEADER_OUT:
                if (line.toUpper().startsWith("MAIL FROM"))
                    d->messageStarted = true;
                if (trace)
                    CommTrace(*d->settings,
                              QStringLiteral("%1 > %2").arg(QLatin1String(d->protocol),
                                                            QString::fromUtf8(MailSafeCommandLine(line))));
                break;
            default:
                // Message data, file data and TLS records: never traced.
                break;
            }
        }
    } catch (...) {
    }
    return 0;
}

// Connection, certificate checks, time-outs and the masked dialogue.
void MailApplyCommon(CURL *curl, const CommSettings &settings, MailDialogue &dialogue, char *errorBuffer)
{
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(settings.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(settings.transferTimeout));
    if (settings.tlsNoVerify) {
        CommTrace(settings, QStringLiteral("%1 : vérification des certificats TLS désactivée par le réglage "
                                           "Tls/NoVerify")
                                .arg(QLatin1String(dialogue.protocol)));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    } else {
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings.caFile.isEmpty())
            curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(settings.caFile).constData());
    }
    // Always on, so that the callback sees the dialogue; it alone decides
    // what reaches the trace.
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, MailDebugCallback);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &dialogue);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
}

QString MailFailureText(CURLcode code, const char *errorBuffer, const MailDialogue &dialogue)
{
    QString text = QString::fromUtf8(errorBuffer).trimmed();
    if (text.isEmpty())
        text = QString::fromUtf8(curl_easy_strerror(code));
    const QByteArray &reply = dialogue.lastReply;
    if (!reply.isEmpty() && (reply.startsWith('4') || reply.startsWith('5')) &&
        !text.contains(QString::fromUtf8(reply)))
        text += QStringLiteral(" (%1)").arg(QString::fromUtf8(reply));
    return text;
}

QByteArray MailHostForUrl(const QString &server)
{
    const QString host = server.trimmed();
    if (host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('[')))
        return '[' + host.toUtf8() + ']';
    return QUrl::toPercentEncoding(host, ".-_~");
}

QByteArray MailCrLf(const QString &text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t.toUtf8();
}

void MailAddTextPart(curl_mime *mime, const QByteArray &data, const char *type)
{
    curl_mimepart *part = curl_mime_addpart(mime);
    curl_mime_data(part, data.constData(), size_t(data.size()));
    curl_mime_type(part, type);
    curl_mime_encoder(part, "base64");
}

bool MailIsPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// A piece of an address list as a header shows it: its display name
// encoded when it is not plain ASCII.
QByteArray MailHeaderAddress(const QString &piece)
{
    const qsizetype lt = piece.lastIndexOf(QLatin1Char('<'));
    if (lt < 0 || MailIsPlainAscii(piece))
        return piece.toUtf8();
    QString name = piece.left(lt).trimmed();
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    return MailEncodedWords(name) + ' ' + piece.mid(lt).toUtf8();
}
} // namespace

QStringList SplitMailAddresses(const QString &list)
{
    QStringList pieces;
    QString current;
    bool quoted = false;
    auto flush = [&] {
        const QString t = current.trimmed();
        if (!t.isEmpty())
            pieces.append(t);
        current.clear();
    };
    for (const QChar c : list) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('\n') ||
                        c == QLatin1Char('\r'))) {
            flush();
            continue;
        }
        current.append(c);
    }
    flush();
    return pieces;
}

QString MailEnvelopeAddress(const QString &piece)
{
    const qsizetype lt = piece.lastIndexOf(QLatin1Char('<'));
    const qsizetype gt = piece.lastIndexOf(QLatin1Char('>'));
    if (lt >= 0 && gt > lt)
        return piece.mid(lt + 1, gt - lt - 1).trimmed();
    return piece.trimmed();
}

QByteArray MailEncodedWords(const QString &text)
{
    if (MailIsPlainAscii(text))
        return text.toUtf8();
    // Words of at most 45 bytes, never cutting a character in two.
    QByteArray out;
    QByteArray word;
    auto flush = [&] {
        if (word.isEmpty())
            return;
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + word.toBase64() + "?=";
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray ch = text.mid(i, n).toUtf8();
        if (word.size() + ch.size() > 45)
            flush();
        word += ch;
        i += n - 1;
    }
    flush();
    return out;
}

int SendMailMessage(const MailRequest &r, QString *error)
{
    const CommSettings settings = ReadCommSettings();
    auto fail = [&](const char *stage, const QString &text) {
        if (error)
            *error = QStringLiteral("%1 : %2").arg(QLatin1String(stage), text);
        CommTrace(settings, QStringLiteral("SMTP : échec %1").arg(QLatin1String(stage)));
        return 1;
    };

    const QStringList to = SplitMailAddresses(r.recipients);
    const QStringList bcc = SplitMailAddresses(r.bccRecipients);
    if (!r.attachment.isEmpty() && !QFileInfo(r.attachment).isFile())
        return fail("SMTP.Send", QStringLiteral("le fichier joint %1 est introuvable").arg(r.attachment));
    if (to.isEmpty() && bcc.isEmpty())
        return fail("SMTP.Send", QStringLiteral("aucun destinataire"));

    MailCurl curl(curl_easy_init());
    if (!curl)
        return fail("SMTP.Open", QStringLiteral("le client SMTP n'a pas pu être créé"));
    MailDialogue dialogue;
    dialogue.settings = &settings;
    dialogue.protocol = "SMTP";
    char errorBuffer[CURL_ERROR_SIZE] = {};
    MailApplyCommon(curl.get(), settings, dialogue, errorBuffer);

    const int port = r.port > 0 ? r.port : 25;
    const QByteArray url = (r.security == 2 ? QByteArray("smtps://") : QByteArray("smtp://")) +
                           MailHostForUrl(r.server) + ':' + QByteArray::number(port);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    if (r.security == 1)
        curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = r.userName.toUtf8();
    const QByteArray password = r.password.toUtf8();
    if (!r.userName.isEmpty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, password.constData());
    }

    const QByteArray from = '<' + MailEnvelopeAddress(r.fromAddress).toUtf8() + '>';
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.constData());
    MailSlist rcpt;
    for (const QString &piece : to + bcc)
        MailAppend(rcpt, '<' + MailEnvelopeAddress(piece).toUtf8() + '>');
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcpt.get());

    MailSlist headers;
    const QByteArray fromHeader = r.fromName.trimmed().isEmpty()
                                      ? from
                                      : MailEncodedWords(r.fromName) + ' ' + from;
    MailAppend(headers, "From: " + fromHeader);
    QList<QByteArray> toHeader;
    for (const QString &piece : to)
        toHeader.append(MailHeaderAddress(piece));
    MailAppend(headers, "To: " + (toHeader.isEmpty() ? QByteArray("undisclosed-recipients:;")
                                                     : toHeader.join(", ")));
    MailAppend(headers, "Subject: " + MailEncodedWords(r.subject));
    MailAppend(headers, "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8());
    const QString domain = MailEnvelopeAddress(r.fromAddress).section(QLatin1Char('@'), 1);
    MailAppend(headers, "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@' +
                            (domain.isEmpty() ? QByteArray("quio.invalid") : domain.toUtf8()) + '>');
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());

    // A mixed message: the text and HTML alternatives (or the one present),
    // then the attachment.
    MailMime mime(curl_mime_init(curl.get()));
    const bool hasText = !r.textBody.isEmpty();
    const bool hasHtml = !r.htmlBody.isEmpty();
    if (hasText && hasHtml) {
        curl_mime *alternative = curl_mime_init(curl.get());
        MailAddTextPart(alternative, MailCrLf(r.textBody), "text/plain; charset=UTF-8");
        MailAddTextPart(alternative, MailCrLf(r.htmlBody), "text/html; charset=UTF-8");
        curl_mimepart *part = curl_mime_addpart(mime.get());
        curl_mime_subparts(part, alternative);
        curl_mime_type(part, "multipart/alternative");
    } else if (hasHtml) {
        MailAddTextPart(mime.get(), MailCrLf(r.htmlBody), "text/html; charset=UTF-8");
    } else {
        MailAddTextPart(mime.get(), MailCrLf(r.textBody), "text/plain; charset=UTF-8");
    }
    if (!r.attachment.isEmpty()) {
        curl_mimepart *part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, QFile::encodeName(r.attachment).constData()) != CURLE_OK)
            return fail("SMTP.Send", QStringLiteral("le fichier joint %1 ne peut être lu").arg(r.attachment));
        curl_mime_filename(part, MailEncodedWords(QFileInfo(r.attachment).fileName()).constData());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(curl.get(), CURLOPT_MIMEPOST, mime.get());

    CommTrace(settings, QStringLiteral("SMTP : envoi par %1:%2, sécurité %3, %4 destinataire(s)")
                            .arg(r.server.trimmed())
                            .arg(port)
                            .arg(r.security)
                            .arg(to.size() + bcc.size()));
    const CURLcode code = curl_easy_perform(curl.get());
    if (code == CURLE_OK)
        return 0;
    // Greeting, TLS and authentication come before MAIL FROM: failing there
    // is failing to open.
    return fail(dialogue.messageStarted ? "SMTP.Send" : "SMTP.Open", MailFailureText(code, errorBuffer, dialogue));
}

QString FtpsPutFile(const QString &server, const QString &userName, const QString &password,
                    const QString &localFolder, const QString &fileName, const QString &remoteFolder, int port)
{
    const CommSettings settings = ReadCommSettings();
    auto fail = [&](const QString &text) -> QString {
        CommTrace(settings, QStringLiteral("FTPS : échec"));
        return QStringLiteral("Erreur : ") + text;
    };
    if (port <= 0 || port > 65535)
        return fail(QStringLiteral("port FTPS invalide : %1").arg(port));
    // The caller's folder ends with its separator; none is added.
    const QString localPath = localFolder + fileName;
    if (!QFileInfo(localPath).isFile())
        return fail(QStringLiteral("le fichier %1 est introuvable").arg(localPath));
    MailFile file(std::fopen(QFile::encodeName(localPath).constData(), "rb"));
    if (!file)
        return fail(QStringLiteral("le fichier %1 ne peut être lu").arg(localPath));

    MailCurl curl(curl_easy_init());
    if (!curl)
        return fail(QStringLiteral("le client FTPS n'a pas pu être créé"));
    MailDialogue dialogue;
    dialogue.settings = &settings;
    dialogue.protocol = "FTPS";
    char errorBuffer[CURL_ERROR_SIZE] = {};
    MailApplyCommon(curl.get(), settings, dialogue, errorBuffer);

    // One CWD into the remote folder as given (absolute or relative to the
    // login folder), then STOR under the file's name.
    QString folder = remoteFolder.trimmed();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    QByteArray path;
    if (!folder.isEmpty())
        path = QUrl::toPercentEncoding(folder, "/") + '/';
    path += QUrl::toPercentEncoding(fileName);
    const QByteArray url = "ftps://" + MailHostForUrl(server) + ':' + QByteArray::number(port) + '/' + path;
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(curl.get(), CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_SINGLECWD));
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    const QByteArray user = userName.toUtf8();
    const QByteArray pass = password.toUtf8();
    curl_easy_setopt(curl.get(), CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, pass.constData());
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, file.get());
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(QFileInfo(localPath).size()));

    CommTrace(settings, QStringLiteral("FTPS : envoi de %1 vers %2:%3").arg(fileName, server.trimmed()).arg(port));
    const CURLcode code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        return fail(MailFailureText(code, errorBuffer, dialogue));
    return QStringLiteral("OK");
}

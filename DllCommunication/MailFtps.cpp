#include "DllCommunication/MailFtps.h"

#include "DllCommunication/CommSettings.h"
#include "DllCommunication/MailAddresses.h"
#include "core/base/SafeFileName.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
struct MailCurlFree
{
    void operator()(CURL *c) const { curl_easy_cleanup(c); }
    void operator()(curl_slist *l) const { curl_slist_free_all(l); }
    void operator()(FILE *f) const { std::fclose(f); }
};
using MailCurl = std::unique_ptr<CURL, MailCurlFree>;
using MailSlist = std::unique_ptr<curl_slist, MailCurlFree>;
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

bool MailIsPlainAscii(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// Plain ASCII that a reader would take as an encoded word, or with a word
// too long to fold, is encoded as well.
bool MailNeedsEncoding(const QString &text)
{
    if (!MailIsPlainAscii(text) || text.contains(QLatin1String("=?")))
        return true;
    for (const QStringView word : QStringView(text).split(QLatin1Char(' '))) {
        if (word.size() > 60)
            return true;
    }
    return false;
}

// A word written as it is: printable ASCII in free text, the characters of
// an atom (RFC 5322 3.2.3) in a display name.
bool MailPlainWord(const QString &word, bool phrase)
{
    static const QString atomSpecials = QStringLiteral("!#$%&'*+-/=?^_`{|}~");
    if (word.size() > 60 || word.contains(QLatin1String("=?")) || (phrase && word.isEmpty()))
        return false;
    for (const QChar c : word) {
        if (c.unicode() <= 0x20 || c.unicode() > 0x7e)
            return false;
        if (phrase && !c.isLetterOrNumber() && !atomSpecials.contains(c))
            return false;
    }
    return true;
}

// The UTF-8 bytes of each character: encoded words and parameter sections
// are cut only between them.
QList<QByteArray> MailUtf8Characters(const QString &text)
{
    QList<QByteArray> chars;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        chars.append(text.mid(i, n).toUtf8());
        i += n - 1;
    }
    return chars;
}

// Cut on spaces outside double quotes: a quoted display name stays whole.
QList<QByteArray> MailAsciiTokens(const QByteArray &text)
{
    QList<QByteArray> tokens{QByteArray()};
    bool quoted = false;
    bool escaped = false;
    for (const char c : text) {
        if (quoted && !escaped && c == '\\')
            escaped = true;
        else if (!escaped && c == '"')
            quoted = !quoted;
        else
            escaped = false;
        if (c == ' ' && !quoted)
            tokens.append(QByteArray());
        else
            tokens.last().append(c);
    }
    return tokens;
}

constexpr qsizetype kMailLineMax = 78;

// One header field folded under 78 characters (RFC 5322 2.1.1): tokens
// joined by one space, a line break put before the space of a token that
// would pass the limit, so that unfolding gives the text back.
class MailHeaderField
{
public:
    explicit MailHeaderField(const char *name) : m_field(QByteArray(name) + ':'), m_column(m_field.size()) {}

    void Token(const QByteArray &token)
    {
        if (!m_fresh && m_column + 1 + token.size() > kMailLineMax)
            Break();
        m_field += ' ' + token;
        m_column += 1 + token.size();
        // A line must never hold white space alone.
        m_fresh = m_fresh && token.isEmpty();
    }

    // Text as RFC 2047 words of at most 75 characters. One that fits in a
    // word stays whole, on the next line if need be; a longer one fills
    // what is left of the line.
    void EncodedText(const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        if (utf8.size() <= 45) {
            Token("=?UTF-8?B?" + utf8.toBase64() + "?=");
            return;
        }
        const QList<QByteArray> chars = MailUtf8Characters(text);
        qsizetype i = 0;
        while (i < chars.size()) {
            // "=?UTF-8?B?" and "?=" take 12 characters; base64 puts 3 bytes in 4.
            const qsizetype room = std::min(kMailLineMax - m_column - 1, qsizetype(75));
            const qsizetype capacity = (room - 12) / 4 * 3;
            if (capacity < 12 && !m_fresh) {
                Break();
                continue;
            }
            QByteArray bytes;
            while (i < chars.size() && bytes.size() + chars[i].size() <= capacity)
                bytes += chars[i++];
            Token("=?UTF-8?B?" + bytes.toBase64() + "?=");
        }
    }

    // Free text (phrase false) or a display name: only the words that need
    // it are encoded, each run of them together. Readers drop the space
    // between two encoded words (RFC 2047 6.2), which some get wrong in
    // display names (Python's email before gh-128110): words kept plain
    // between runs avoid the case.
    void Text(const QString &text, bool phrase)
    {
        QStringList run;
        auto flush = [&] {
            if (!run.isEmpty())
                EncodedText(run.join(QLatin1Char(' ')));
            run.clear();
        };
        for (const QString &word :
             text.split(QLatin1Char(' '), phrase ? Qt::SkipEmptyParts : Qt::KeepEmptyParts)) {
            if (MailPlainWord(word, phrase)) {
                flush();
                Token(word.toLatin1());
            } else {
                run.append(word);
            }
        }
        flush();
    }

    QByteArray Field() const { return m_field + "\r\n"; }

private:
    void Break()
    {
        m_field += "\r\n";
        m_column = 0;
        m_fresh = true;
    }

    QByteArray m_field;
    qsizetype m_column;
    bool m_fresh = false;
};

// A sender's name as a phrase: plain ASCII with RFC 5322 specials quoted.
void MailDisplayName(MailHeaderField &field, const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    if (MailNeedsEncoding(name) ||
        std::none_of(name.begin(), name.end(), [](QChar c) { return specials.contains(c); })) {
        field.Text(name, true);
        return;
    }
    QString quoted = name;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('"'), QStringLiteral("\\\""));
    for (const QByteArray &t : MailAsciiTokens('"' + quoted.toLatin1() + '"'))
        field.Token(t);
}

// One checked address of a list: rebuilt from its parts, never copied as
// given, so that nothing but the name and the address reaches the header.
void MailAddressTokens(MailHeaderField &field, const MailAddress &a, const QByteArray &separator)
{
    if (a.name.isEmpty()) {
        field.Token(a.address.toUtf8() + separator);
        return;
    }
    MailDisplayName(field, a.name);
    field.Token('<' + a.address.toUtf8() + '>' + separator);
}

// The attachment's name as Content-Disposition parameters: a plain ASCII
// name quoted, any other as RFC 2231 percent-encoded UTF-8, cut into
// numbered sections when it would not fit on one line. RFC 2047 words are
// not allowed inside parameters, and mail readers that follow the RFCs
// show them as they are.
QList<QByteArray> MailFileNameParameters(const QString &fileName)
{
    const bool quotable = MailIsPlainAscii(fileName) && !fileName.contains(QLatin1Char('"')) &&
                          !fileName.contains(QLatin1Char('\\')) && !fileName.contains(QLatin1String("=?"));
    const QByteArray quoted = "filename=\"" + fileName.toLatin1() + '"';
    if (quotable && 1 + quoted.size() <= kMailLineMax)
        return {quoted};

    QList<QByteArray> encoded;
    for (const QByteArray &ch : MailUtf8Characters(fileName))
        encoded.append(ch.toPercentEncoding("", "'*()"));
    const QByteArray whole = "filename*=UTF-8''" + encoded.join();
    if (1 + whole.size() <= kMailLineMax)
        return {whole};
    QList<QByteArray> sections;
    qsizetype i = 0;
    while (i < encoded.size()) {
        QByteArray section = "filename*" + QByteArray::number(sections.size()) + "*=";
        if (sections.isEmpty())
            section += "UTF-8''";
        // One leading space, one ";" after it.
        while (i < encoded.size() && 1 + section.size() + encoded[i].size() + 1 <= kMailLineMax)
            section += encoded[i++];
        sections.append(section);
    }
    for (qsizetype s = 0; s + 1 < sections.size(); ++s)
        sections[s] += ';';
    return sections;
}

QByteArray MailBase64Lines(const QByteArray &data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

QByteArray MailBoundary()
{
    // "=_" never occurs in base64 text, the only body encoding written here.
    return "=_Quio_" + QUuid::createUuid().toRfc4122().toHex();
}

QByteArray MailMultipartType(const char *type, const QByteArray &boundary)
{
    MailHeaderField field("Content-Type");
    field.Token(QByteArray(type) + ';');
    field.Token("boundary=\"" + boundary + '"');
    return field.Field();
}

QByteArray MailTextPart(const QString &text, const char *type)
{
    return QByteArray("Content-Type: ") + type +
           "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" + MailBase64Lines(MailCrLf(text));
}

// The whole message: a mixed multipart holding the text and HTML
// alternatives (or the one present), then the attachment. Written here
// rather than with curl_mime, whose multipart headers pass 78 characters.
QByteArray MailComposeMessage(const MailRequest &r, const QList<MailAddress> &to, const MailAddress &sender,
                              const QByteArray &attachmentData)
{
    QByteArray message;
    MailHeaderField fromField("From");
    if (!r.fromName.trimmed().isEmpty())
        MailDisplayName(fromField, r.fromName);
    fromField.Token('<' + sender.address.toUtf8() + '>');
    message += fromField.Field();
    MailHeaderField toField("To");
    if (to.isEmpty())
        toField.Token("undisclosed-recipients:;");
    for (qsizetype i = 0; i < to.size(); ++i)
        MailAddressTokens(toField, to[i], i + 1 < to.size() ? "," : "");
    message += toField.Field();
    MailHeaderField subject("Subject");
    subject.Text(r.subject, false);
    message += subject.Field();
    message += "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toUtf8() + "\r\n";
    const QString domain = sender.address.section(QLatin1Char('@'), -1);
    message += "Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8() + '@' +
               (domain.isEmpty() ? QByteArray("quio.invalid") : domain.toUtf8()) + ">\r\n";
    message += "MIME-Version: 1.0\r\n";
    const QByteArray mixed = MailBoundary();
    message += MailMultipartType("multipart/mixed", mixed) + "\r\n";

    const bool hasText = !r.textBody.isEmpty();
    const bool hasHtml = !r.htmlBody.isEmpty();
    message += "--" + mixed + "\r\n";
    if (hasText && hasHtml) {
        const QByteArray alternative = MailBoundary();
        message += MailMultipartType("multipart/alternative", alternative) + "\r\n";
        message += "--" + alternative + "\r\n" + MailTextPart(r.textBody, "text/plain");
        message += "--" + alternative + "\r\n" + MailTextPart(r.htmlBody, "text/html");
        message += "--" + alternative + "--\r\n";
    } else if (hasHtml) {
        message += MailTextPart(r.htmlBody, "text/html");
    } else {
        message += MailTextPart(r.textBody, "text/plain");
    }
    if (!r.attachment.isEmpty()) {
        message += "--" + mixed +
                   "\r\nContent-Type: application/octet-stream\r\n"
                   "Content-Transfer-Encoding: base64\r\n";
        MailHeaderField disposition("Content-Disposition");
        disposition.Token("attachment;");
        for (const QByteArray &parameter : MailFileNameParameters(QFileInfo(r.attachment).fileName()))
            disposition.Token(parameter);
        message += disposition.Field() + "\r\n" + MailBase64Lines(attachmentData);
    }
    message += "--" + mixed + "--\r\n";
    return message;
}

struct MailUpload
{
    QByteArray data;
    qsizetype offset = 0;
};

size_t MailReadCallback(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<MailUpload *>(user);
    const size_t n = std::min(size * count, size_t(upload->data.size() - upload->offset));
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}
} // namespace

int SendMailMessage(const MailRequest &r, QString *error)
{
    const CommSettings settings = ReadCommSettings();
    auto fail = [&](const char *stage, const QString &text) {
        if (error)
            *error = QStringLiteral("%1 : %2").arg(QLatin1String(stage), text);
        CommTrace(settings, QStringLiteral("SMTP : échec %1").arg(QLatin1String(stage)));
        return 1;
    };

    // Every address and header text is checked before connecting: a batch
    // goes whole or not at all, and nothing given can add a line of its own
    // to the dialogue or the headers.
    const MailAddressList sender = ParseMailSender(r.fromAddress);
    if (!sender.refused.isEmpty())
        return fail("SMTP.Send", QStringLiteral("adresse de l'expéditeur refusée : %1")
                                     .arg(MailRefusalList(sender.refused)));
    if (const QString why = MailHeaderTextRefusal(r.fromName); !why.isEmpty())
        return fail("SMTP.Send", QStringLiteral("nom de l'expéditeur refusé : « %1 » (%2)")
                                     .arg(MailVisibleText(r.fromName), why));
    // The subject is free text: only its controls are refused.
    if (MailHasControl(r.subject))
        return fail("SMTP.Send", QStringLiteral("objet refusé : « %1 » (caractère de contrôle)")
                                     .arg(MailVisibleText(r.subject)));
    const MailAddressList to = ParseMailAddresses(r.recipients);
    const MailAddressList bcc = ParseMailAddresses(r.bccRecipients);
    const QList<MailRefusedAddress> refused = to.refused + bcc.refused;
    if (!refused.isEmpty())
        return fail("SMTP.Send", QStringLiteral("%1, message non envoyé : %2")
                                     .arg(refused.size() == 1 ? QStringLiteral("adresse refusée")
                                                              : QStringLiteral("adresses refusées"),
                                          MailRefusalList(refused)));
    if (!r.attachment.isEmpty() && !QFileInfo(r.attachment).isFile())
        return fail("SMTP.Send", QStringLiteral("le fichier joint %1 est introuvable").arg(r.attachment));
    if (to.addresses.isEmpty() && bcc.addresses.isEmpty())
        return fail("SMTP.Send", QStringLiteral("aucun destinataire"));

    // The message is built before connecting: a file that cannot be read is
    // no reason to log in.
    const QByteArray from = '<' + sender.addresses.first().address.toUtf8() + '>';
    MailUpload upload;
    {
        QByteArray attachmentData;
        if (!r.attachment.isEmpty()) {
            QFile file(r.attachment);
            if (!file.open(QIODevice::ReadOnly))
                return fail("SMTP.Send",
                            QStringLiteral("le fichier joint %1 ne peut être lu").arg(r.attachment));
            attachmentData = file.readAll();
        }
        upload.data = MailComposeMessage(r, to.addresses, sender.addresses.first(), attachmentData);
    }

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

    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, from.constData());
    MailSlist rcpt;
    for (const MailAddress &a : to.addresses + bcc.addresses)
        MailAppend(rcpt, '<' + a.address.toUtf8() + '>');
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, rcpt.get());

    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, MailReadCallback);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));

    CommTrace(settings, QStringLiteral("SMTP : envoi par %1:%2, sécurité %3, %4 destinataire(s)")
                            .arg(r.server.trimmed())
                            .arg(port)
                            .arg(r.security)
                            .arg(to.addresses.size() + bcc.addresses.size()));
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
    // The name is both the local file's and the remote one's: one name,
    // never a path out of either folder.
    if (!IsSafeFileName(fileName))
        return fail(QStringLiteral("nom de fichier refusé : « %1 »").arg(MailVisibleText(fileName)));
    if (MailHasControl(remoteFolder))
        return fail(QStringLiteral("dossier distant refusé : « %1 »").arg(MailVisibleText(remoteFolder)));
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

/*
 * Drives the library's mail and FTPS exports from outside, as a calling program would, against
 * local peers. The suite makes its certificates once and starts one SMTP peer with several
 * listeners, one for each pairing of mode and certificate under test. Each test loads the library
 * afresh and points it, through an environment variable, at a settings file of its own. Send and
 * Put wrap the exports and take care of their strings; the tests then compare the result with what
 * the peer received and, where the dialogue matters, with the trace file.
 */
#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

using mailpeers::FtpsPeer;
using mailpeers::MailPki;
using mailpeers::SmtpPeer;

namespace {
// The library's settings file for one test: trusted CA, short time-outs, a
// trace with the protocol dialogue.
class MailSettingsFile
{
public:
    // Fixtures load the library before a test creates this object, and the trace test creates two
    // in turn, so the tests rely on the settings being looked up at the time of a call. Keep only
    // one alive at a time: the destructor clears the variable whichever object set it.
    explicit MailSettingsFile(const QString &caFile, bool noVerify = false)
    {
        QSettings s(Path(), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), caFile);
        s.setValue(QStringLiteral("Tls/NoVerify"), noVerify);
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Reseau/DelaiTotal"), 20);
        s.setValue(QStringLiteral("Trace/Fichier"), TracePath());
        s.setValue(QStringLiteral("Trace/Protocole"), true);
        // Forces the file to disk before the variable names it, without waiting for s to be
        // destroyed.
        s.sync();
        qputenv("QUIO_COMM_SETTINGS", Path().toLocal8Bit());
    }
    ~MailSettingsFile() { qunsetenv("QUIO_COMM_SETTINGS"); }
    QString Path() const { return m_dir.filePath(QStringLiteral("comm.ini")); }
    QString TracePath() const { return m_dir.filePath(QStringLiteral("trace.log")); }
    // Gives the trace as it stands now. A file that was never written reads as empty, so a check
    // that something is absent needs another beside it that something is present.
    QByteArray Trace() const
    {
        QFile f(TracePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    // The folder is deleted with this object, so read the trace before the object goes out of
    // scope.
    QTemporaryDir m_dir;
};

bool MailIsAscii(const QString &text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Compact text lets two arrays be compared and, when they differ, printed in full.
std::string Json(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact).toStdString();
}

// The starting code of -1 is neither the 0 of success nor the 1 of failure, so an outcome left
// unfilled matches no expectation.
struct MailOutcome
{
    int code = -1;
    QString error;
};

// A complete message apart from the port, which a test has to set, since 0 leads to port 25.
struct MailCall
{
    int port = 0;
    // 1 asks for STARTTLS and 2 for TLS from the first byte; 0 stays in plain text, and so do
    // values outside that range, such as 3 and -1.
    int security = 0;
    QString password = QString::fromUtf8(SmtpPeer::kPassword);
    QString subject = QStringLiteral("Réunion des parents");
    QString fromName = QStringLiteral("Athénée Royal");
    QString recipients = QStringLiteral("parent@example.be");
    QString bcc;
    QString text = QStringLiteral("Bonjour");
    QString html;
    QString attachment;
    QString server = QStringLiteral("127.0.0.1");
};

class MailExports : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        pki = new MailPki;
        // Appended to a name and mode, this makes name:mode:certificate:key, so the "tls" listener
        // is described as "tls:tls:" followed by the two paths. The unknown certificate fails on
        // its issuer, the wrongname one on its host alone.
        const QString good = QStringLiteral(":%1:%2").arg(pki->Cert("server"), pki->Key("server"));
        const QString unknown = QStringLiteral(":%1:%2").arg(pki->Cert("unknown"), pki->Key("unknown"));
        const QString wrong = QStringLiteral(":%1:%2").arg(pki->Cert("wrongname"), pki->Key("wrongname"));
        peer = new SmtpPeer({QStringLiteral("plain:plain"), QStringLiteral("starttls:starttls") + good,
                             QStringLiteral("tls:tls") + good, QStringLiteral("unknown_tls:tls") + unknown,
                             QStringLiteral("unknown_starttls:starttls") + unknown,
                             QStringLiteral("wrongname_tls:tls") + wrong});
    }
    static void TearDownTestSuite()
    {
        // The peer was given paths to the certificate files, so it goes before the object that
        // made them.
        delete peer;
        delete pki;
        peer = nullptr;
        pki = nullptr;
    }
    void SetUp() override
    {
        lib = std::make_unique<QLibrary>(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
        sendMail = reinterpret_cast<QuioComm_SendMail>(lib->resolve("SendMail"));
        putFile = reinterpret_cast<QuioComm_FTPsPutFile>(lib->resolve("FTPsPutFile"));
        release = reinterpret_cast<QuioComm_QuioCommFreeString>(lib->resolve("QuioCommFreeString"));
        ASSERT_TRUE(sendMail && putFile && release);
        // Messages left by an earlier test would upset the counts, since the peer is shared by the
        // suite.
        peer->Take();
    }
    void TearDown() override { lib->unload(); }

    // The pointer is borrowed and ends with the string; a temporary wrapped inside a call lasts
    // until the call returns.
    static const char16_t *U(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }

    MailOutcome Send(const MailCall &c)
    {
        const QString user = QString::fromUtf8(SmtpPeer::kUser);
        // The out-parameter arrives holding an old string: the export frees it.
        char16_t *error = nullptr;
        // This first call is meant to fail, with almost everything null and an attachment that
        // does not exist, and its code is ignored: only the string it leaves matters. The second
        // call then has to free that string and put its own result there, so a test that finds an
        // empty error after a success also shows that the old text did not linger.
        sendMail(U(QStringLiteral("x")), nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr, U(QStringLiteral("/nonexistent/previous")), &error);
        const int code = sendMail(U(c.server), U(user), U(c.password), c.port, c.security, U(c.subject),
                                  U(c.fromName), U(QStringLiteral("info@ecole.be")), U(c.recipients),
                                  U(c.bcc), U(c.text), U(c.html), U(c.attachment), &error);
        // Copied into Qt's memory first, because release hands the buffer back to the library.
        MailOutcome o{code, error ? QString::fromUtf16(error) : QString()};
        release(error);
        return o;
    }

    // The result is "OK" or a text beginning "Erreur : ". A null result turns into an empty
    // string, which matches neither, so it cannot pass for an outcome.
    QString Put(const QString &server, const QString &user, const QString &password, const QString &localFolder,
                const QString &fileName, const QString &remoteFolder, int port)
    {
        char16_t *result = nullptr;
        putFile(&result, U(server), U(user), U(password), U(localFolder), U(fileName), U(remoteFolder), port);
        const QString text = result ? QString::fromUtf16(result) : QString();
        release(result);
        return text;
    }

    static MailPki *pki;
    static SmtpPeer *peer;
    std::unique_ptr<QLibrary> lib;
    QuioComm_SendMail sendMail = nullptr;
    QuioComm_FTPsPutFile putFile = nullptr;
    QuioComm_QuioCommFreeString release = nullptr;
};
MailPki *MailExports::pki = nullptr;
SmtpPeer *MailExports::peer = nullptr;
} // namespace

// Each TLS mode against the server that speaks it, with AUTH; refused
// credentials and certificates fail before the message, as an opening error.
TEST_F(MailExports, SendMailModesAuthenticationAndCertificates)
{
    MailSettingsFile settings(pki->CaFile());
    // starttlsSeen is compared only for messages that arrive, so the failing rows leave it false.
    struct Case
    {
        const char *server;
        int security;
        bool rightPassword;
        int code;
        bool starttlsSeen;
    };
    // The first five rows deliver: the three modes, then 3 and -1, which must act like 0. The
    // others fail for a wrong password, for STARTTLS that is not offered, where falling back to
    // plain text would be a wrong result, or for a certificate.
    const Case cases[] = {
        {"starttls", 1, true, 0, true},
        {"tls", 2, true, 0, false},
        {"plain", 0, true, 0, false},
        {"plain", 3, true, 0, false},
        {"plain", -1, true, 0, false},
        {"starttls", 1, false, 1, false},
        {"tls", 2, false, 1, false},
        {"plain", 0, false, 1, false},
        // STARTTLS demanded of a server that does not offer it.
        {"plain", 1, true, 1, false},
        {"unknown_tls", 2, true, 1, false},
        {"unknown_starttls", 1, true, 1, false},
        // The right CA, but a certificate for another host name.
        {"wrongname_tls", 2, true, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.server) + " mode " + std::to_string(c.security) +
                     (c.rightPassword ? "" : " wrong password"));
        MailCall call;
        // The row's server is a listener name, and its port alone decides which mode and
        // certificate the call meets; the host is the same throughout.
        call.port = peer->Port(QString::fromLatin1(c.server));
        call.security = c.security;
        if (!c.rightPassword)
            call.password = QStringLiteral("faux");
        const MailOutcome o = Send(call);
        EXPECT_EQ(o.code, c.code) << o.error.toStdString();
        const QList<QJsonObject> received = peer->Take();
        if (c.code == 0) {
            EXPECT_TRUE(o.error.isEmpty()) << o.error.toStdString();
            ASSERT_EQ(received.size(), 1);
            // The listener's name confirms that the message came through the intended one, and
            // "authenticated" that the login was made and not skipped.
            EXPECT_EQ(received[0].value("server").toString(), QString::fromLatin1(c.server));
            EXPECT_TRUE(received[0].value("authenticated").toBool());
            EXPECT_EQ(received[0].value("starttls").toBool(), c.starttlsSeen);
        } else {
            EXPECT_TRUE(o.error.startsWith(QStringLiteral("SMTP.Open : "))) << o.error.toStdString();
            // "SMTP.Open : " is 12 characters long, so anything longer carries a reason after the
            // prefix.
            EXPECT_GT(o.error.size(), 12);
            EXPECT_TRUE(received.isEmpty());
        }
    }
}

// Port 0 or less connects to 25; nothing listens there in the tests, and the
// failure names the port.
TEST_F(MailExports, PortZeroOrLessUses25)
{
    // A mail server on this machine would accept the connection and turn the expected failure into
    // some other result, so the test steps aside.
    if (mailpeers::WaitForListener(25, 200))
        GTEST_SKIP() << "something listens on 127.0.0.1:25 here";
    MailSettingsFile settings(pki->CaFile());
    // -587 shows that a negative port is replaced and not merely stripped of its sign: the error
    // must speak of 25.
    for (const int port : {0, -1, -587}) {
        MailCall call;
        call.port = port;
        const MailOutcome o = Send(call);
        EXPECT_EQ(o.code, 1) << port;
        EXPECT_TRUE(o.error.startsWith(QStringLiteral("SMTP.Open : "))) << o.error.toStdString();
        EXPECT_TRUE(o.error.contains(QStringLiteral("port 25"))) << o.error.toStdString();
    }
}

// Address lists, the sender header, the alternatives and the attachment.
TEST_F(MailExports, MessageAddressesHeadersAndParts)
{
    MailSettingsFile settings(pki->CaFile());
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("bulletin-é.pdf"));
    static const char attachmentRaw[] = "%PDF-1.4\n\x00\x01\xff binaire\n";
    // The length is given because the content has a NUL after its first 9 bytes, where a plain
    // string conversion would stop. sizeof counts 22 with the terminator, so 21 bytes are kept.
    const QByteArray attachmentBytes(attachmentRaw, sizeof attachmentRaw - 1);
    {
        // The inner scope closes the file, and so flushes it, before the library opens it as an
        // attachment.
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(attachmentBytes);
    }

    // Recipients: quoted names keep their separators, empty pieces vanish,
    // blind copies reach the envelope only.
    MailCall call;
    call.port = peer->Port(QStringLiteral("plain"));
    // The quoted comma and semicolon stay in the name. The run ",\n," and the final semicolon only
    // make empty pieces, so three recipients remain.
    call.recipients = QStringLiteral("\"Dupont, Jean; fils\" <jean@example.be>; marie@example.be,\n, Paul <paul@example.be>;");
    // Here a line break alone separates two addresses, and the closing ";;" adds none.
    call.bcc = QStringLiteral("direction@example.be\r\ncompta@example.be;;");
    MailOutcome o = Send(call);
    ASSERT_EQ(o.code, 0) << o.error.toStdString();
    QList<QJsonObject> got = peer->Take();
    ASSERT_EQ(got.size(), 1);
    QStringList rcpt;
    for (const QJsonValue &v : got[0].value("rcpt_tos").toArray())
        rcpt.append(v.toString());
    // Three recipients and two blind copies make five envelope addresses, in the order written and
    // without their display names.
    EXPECT_EQ(rcpt, (QStringList{"jean@example.be", "marie@example.be", "paul@example.be", "direction@example.be",
                                 "compta@example.be"}));
    EXPECT_EQ(got[0].value("mail_from").toString(), QStringLiteral("info@ecole.be"));
    EXPECT_EQ(got[0].value("from").toString(), QStringLiteral("Athénée Royal <info@ecole.be>"));
    EXPECT_EQ(got[0].value("subject").toString(), QStringLiteral("Réunion des parents"));
    const QString to = got[0].value("to").toString();
    EXPECT_TRUE(to.contains(QStringLiteral("Dupont, Jean; fils"))) << to.toStdString();
    EXPECT_TRUE(to.contains(QStringLiteral("paul@example.be"))) << to.toStdString();
    // A blind copy is worth nothing if a header reveals it, so both To and Bcc are looked at.
    EXPECT_FALSE(to.contains(QStringLiteral("direction"))) << to.toStdString();
    EXPECT_TRUE(got[0].value("bcc").toString().isEmpty());

    // The body's shapes: the leaf parts in order, their types and contents.
    struct Case
    {
        const char *name;
        QString text;
        QString html;
        bool withAttachment;
        QStringList leafTypes;
    };
    const QString text = QStringLiteral("Chers parents,\nÀ bientôt.");
    const QString html = QStringLiteral("<p>Chers parents,<br>À <b>bientôt</b>.</p>");
    // Plain text comes before HTML because in multipart/alternative the later part is the
    // preferred one; a mail reader that can show both would otherwise pick the plain form. The
    // attachment follows the body.
    const Case cases[] = {
        {"text only", text, QString(), false, {"text/plain"}},
        {"html only", QString(), html, false, {"text/html"}},
        {"alternatives", text, html, false, {"text/plain", "text/html"}},
        {"alternatives and attachment", text, html, true, {"text/plain", "text/html", "application/octet-stream"}},
        {"text and attachment", text, QString(), true, {"text/plain", "application/octet-stream"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MailCall m;
        m.port = peer->Port(QStringLiteral("plain"));
        m.text = c.text;
        m.html = c.html;
        if (c.withAttachment)
            m.attachment = attachment;
        o = Send(m);
        ASSERT_EQ(o.code, 0) << o.error.toStdString();
        got = peer->Take();
        ASSERT_EQ(got.size(), 1);
        QStringList leafTypes;
        bool alternative = false;
        // The list holds containers as well as leaves. Containers are skipped after noting whether
        // one is multipart/alternative, so leafTypes compares only real content and does not
        // depend on how the containers are nested.
        for (const QJsonValue &v : got[0].value("parts").toArray()) {
            const QJsonObject part = v.toObject();
            const QString type = part.value("type").toString();
            if (part.value("multipart").toBool()) {
                alternative = alternative || type == QLatin1String("multipart/alternative");
                continue;
            }
            leafTypes.append(type);
            // Text travels with CR LF line ends.
            const QString received = part.value("text").toString().trimmed();
            if (type == QLatin1String("text/plain")) {
                // The text has one line break, expected back as CR LF; the HTML below has none and
                // is compared as it is. Both are trimmed first, so line ends added after the body
                // do not matter.
                EXPECT_EQ(received, QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n")));
            } else if (type == QLatin1String("text/html")) {
                EXPECT_EQ(received, html);
            } else {
                EXPECT_EQ(part.value("filename").toString(), QStringLiteral("bulletin-é.pdf"));
                // Compared byte for byte, including the NUL and the byte 0xff, which a transfer as
                // text could alter.
                EXPECT_EQ(QByteArray::fromBase64(part.value("base64").toString().toLatin1()), attachmentBytes);
            }
        }
        EXPECT_EQ(leafTypes, c.leafTypes);
        // The container is expected exactly when both forms are given; a single form must not be
        // wrapped in it, even with an attachment beside it.
        EXPECT_EQ(alternative, !c.text.isEmpty() && !c.html.isEmpty());
    }

    // A missing attachment fails the sending and nothing reaches the server.
    MailCall missing;
    missing.port = peer->Port(QStringLiteral("plain"));
    // Nothing creates this file. The error has to name it, and the peer must not have kept a
    // message that lacks its attachment.
    missing.attachment = dir.filePath(QStringLiteral("absent.pdf"));
    o = Send(missing);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.error.startsWith(QStringLiteral("SMTP.Send : "))) << o.error.toStdString();
    EXPECT_TRUE(o.error.contains(QStringLiteral("absent.pdf"))) << o.error.toStdString();
    EXPECT_TRUE(peer->Take().isEmpty());
    // A recipient the server refuses fails after opening.
    MailCall refused;
    refused.port = peer->Port(QStringLiteral("plain"));
    refused.recipients = QStringLiteral("<pas une adresse");
    o = Send(refused);
    EXPECT_EQ(o.code, 1);
    EXPECT_TRUE(o.error.startsWith(QStringLiteral("SMTP.Send : "))) << o.error.toStdString();
}

// What mail readers show: Python's email package, in its current policy and
// in compat32, gets back the subject, the display names and the attachment's
// name; every header line, of the message and of its parts, is ASCII and at
// most 78 characters (RFC 5322 2.1.1).
TEST_F(MailExports, MailReadersGetLongAccentedHeadersAndFileNamesBack)
{
    MailSettingsFile settings(pki->CaFile());
    QTemporaryDir dir;
    struct Case
    {
        const char *name;
        QString subject;
        QString fromName;
        QString toName;
        QString fileName;
    };
    // The accented subject mixes characters of two, three and four UTF-8 bytes (é, €, and the
    // books emoji), so a fold that cut one in half would not read back. The ASCII row checks that
    // long headers are folded even when nothing needs encoding.
    const Case cases[] = {
        {"accented",
         QStringLiteral(
             "Relevé d'absences du deuxième trimestre — élèves de 5e B : réunion prévue le jeudi 12 mars "
             "à 19 h 30 à l'Athénée Royal, salle polyvalente ; coût du repas 8 € 📚, "
             "merci de confirmer votre présence auprès du secrétariat"),
         QStringLiteral("Secrétariat de l'Athénée Royal — Département des élèves, Bruxelles-Été"),
         QStringLiteral("Françoise Dupont-Lefèvre, mère d'Éloïse et de Jérôme Vanderstraeten-Ørsted"),
         QStringLiteral("Relevé d'absences — Élève Ü.pdf")},
        {"plain ASCII",
         QStringLiteral(
             "Convocation au conseil de classe du deuxieme trimestre pour les eleves de cinquieme annee, "
             "section sciences, le jeudi 12 mars a 19 h 30"),
         QStringLiteral("Secretariat"), QStringLiteral("Jean Dupont"), QStringLiteral("bulletin 2026.pdf")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A subject that fitted on one line would leave the folding untested, so the data itself
        // is checked first.
        ASSERT_GT(c.subject.size(), 78);
        MailCall call;
        call.port = peer->Port(QStringLiteral("plain"));
        call.subject = c.subject;
        call.fromName = c.fromName;
        // The quotes are needed: the accented name contains a comma, which would otherwise split
        // the recipient in two.
        call.recipients = QStringLiteral("\"%1\" <parent@example.be>; marie@example.be").arg(c.toName);
        call.attachment = dir.filePath(c.fileName);
        {
            // Closed at the end of this scope, so the content is on disk before Send reads it.
            QFile f(call.attachment);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("%PDF-1.4\n");
        }
        const MailOutcome o = Send(call);
        ASSERT_EQ(o.code, 0) << o.error.toStdString();
        const QList<QJsonObject> got = peer->Take();
        ASSERT_EQ(got.size(), 1);
        const QJsonObject read =
            mailpeers::ReadMail(QByteArray::fromBase64(got[0].value("raw").toString().toLatin1()));
        ASSERT_FALSE(read.contains("error")) << read.value("error").toString().toStdString();

        // Both policies must give the same values back; a header that only the more modern or the
        // more lenient one could decode would fail.
        for (const char *policy : {"default", "compat32"}) {
            SCOPED_TRACE(policy);
            const QJsonObject seen = read.value(QLatin1String(policy)).toObject();
            EXPECT_EQ(seen.value("subject").toString(), c.subject);
            EXPECT_EQ(Json(seen.value("filenames").toArray()), Json({c.fileName}));
            // The explicit QJsonValue keeps the nesting. Braces around a lone QJsonArray may be
            // taken as a copy of it, giving ["name","address"] where [["name","address"]] is
            // expected.
            EXPECT_EQ(Json(seen.value("from").toArray()),
                      Json({QJsonValue(QJsonArray{c.fromName, "info@ecole.be"})}));
            // With two entries the braces can only mean a list, so no wrapping is needed. The
            // second recipient has no display name and reads back with an empty one.
            EXPECT_EQ(Json(seen.value("to").toArray()),
                      Json({QJsonArray{c.toName, "parent@example.be"}, QJsonArray{"", "marie@example.be"}}));
        }
        // Guards the loop below: if the list were empty, or held only the message's own headers,
        // the length and ASCII checks would pass without having looked at a single part.
        bool dispositionSeen = false;
        for (const QJsonValue &v : read.value("header_lines").toArray()) {
            const QString line = v.toString();
            EXPECT_LE(line.size(), 78) << line.toStdString();
            EXPECT_TRUE(MailIsAscii(line)) << line.toStdString();
            dispositionSeen = dispositionSeen || line.startsWith(QLatin1String("Content-Disposition:"));
        }
        EXPECT_TRUE(dispositionSeen) << "the parts' headers were not read";
    }
}

// The trace shows the dialogue but never the password (plain or in AUTH's
// base64) nor the message; the certificate opt-out works only as a setting
// and is written to the trace.
TEST_F(MailExports, TraceHoldsNoSecretAndRecordsTheTlsOptOut)
{
    const QByteArray password = QByteArray(SmtpPeer::kPassword);
    const QByteArray user = QByteArray(SmtpPeer::kUser);
    const QString body = QStringLiteral("Contenu confidentiel 4711");
    {
        // Each of the two blocks has its own settings and therefore its own trace, so the notice
        // expected in the second cannot leak into the first.
        MailSettingsFile settings(pki->CaFile());
        for (const char *server : {"plain", "starttls", "tls"}) {
            MailCall call;
            call.port = peer->Port(QString::fromLatin1(server));
            // Turns the listener's name into the mode number it speaks: 1 for starttls, 2 for tls,
            // 0 for plain.
            call.security = QByteArray(server) == "starttls" ? 1 : QByteArray(server) == "tls" ? 2 : 0;
            call.text = body;
            call.html = QStringLiteral("<p>") + body + QStringLiteral("</p>");
            ASSERT_EQ(Send(call).code, 0) << server;
        }
        // A refused login goes through a different path from an accepted one, so its password is
        // looked for in the trace as well.
        MailCall wrong;
        wrong.port = peer->Port(QStringLiteral("plain"));
        wrong.password = QStringLiteral("MauvaisSecret99");
        EXPECT_EQ(Send(wrong).code, 1);
        const QByteArray trace = settings.Trace();
        // These two checks show that the dialogue really was traced; without them an empty trace
        // would satisfy the checks on secrets below.
        EXPECT_TRUE(trace.contains("SMTP > MAIL FROM")) << trace.toStdString();
        EXPECT_TRUE(trace.contains("SMTP > AUTH")) << trace.toStdString();
        // AUTH PLAIN sends an empty identity, the user and the password, each pair separated by a
        // NUL, and all of it in base64. The NULs are built as one-byte arrays because a string
        // literal would end at them.
        const QByteArray plainAuth = QByteArray(1, '\0') + user + QByteArray(1, '\0') + password;
        // The bare password in base64 is a separate entry: encoded alone it gives other characters
        // than inside the AUTH PLAIN text. The body is sought both as written and encoded,
        // whichever way it travelled.
        for (const QByteArray &secret :
             QList<QByteArray>{password, QByteArray("MauvaisSecret99"), body.toUtf8(), body.toUtf8().toBase64(),
                               plainAuth.toBase64(), password.toBase64()}) {
            EXPECT_FALSE(trace.contains(secret)) << secret.toStdString();
        }
        EXPECT_FALSE(trace.contains("désactivée"));
        // Three delivered messages are still waiting; dropping them leaves the count in the next
        // block to its own message.
        peer->Take();
    }
    {
        MailSettingsFile settings(pki->CaFile(), /*noVerify=*/true);
        MailCall call;
        // With verification on, this same listener is refused in the modes test, so a delivery
        // here can only come from the setting.
        call.port = peer->Port(QStringLiteral("unknown_tls"));
        call.security = 2;
        const MailOutcome o = Send(call);
        EXPECT_EQ(o.code, 0) << o.error.toStdString();
        EXPECT_EQ(peer->Take().size(), 1);
        EXPECT_TRUE(settings.Trace().contains("vérification des certificats TLS désactivée"))
            << settings.Trace().toStdString();
    }
}

// The file lands in the remote folder; every failure is a text beginning
// "Erreur : ", the local folder's separator never added.
TEST_F(MailExports, FtpsPutFile)
{
    FtpsPeer server(pki->Cert("server"), pki->Key("server"), QStringLiteral("quioftpa"));
    // Skipped() gives the reason the peer cannot run on this machine, or nothing when it runs.
    // Once the first has started the second should as well, so there the same condition is a
    // failure.
    if (!server.Skipped().isEmpty())
        GTEST_SKIP() << server.Skipped().toStdString();
    FtpsPeer unknown(pki->Cert("unknown"), pki->Key("unknown"), QStringLiteral("quioftpb"));
    ASSERT_TRUE(unknown.Skipped().isEmpty()) << unknown.Skipped().toStdString();
    MailSettingsFile settings(pki->CaFile());
    QTemporaryDir local;
    // The CR LF line ends and the accented letter are there to be compared byte for byte after the
    // transfer.
    const QByteArray content("statistiques;2026\r\nécole;12\r\n");
    {
        QFile f(local.filePath(QStringLiteral("stat.csv")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The caller supplies the final slash because folder and file name are joined as they stand.
    // The row that passes local.path() without it therefore points at a file that does not exist.
    const QString folder = local.path() + QLatin1Char('/');
    const QString pass = QString::fromUtf8(FtpsPeer::kPassword);
    struct Case
    {
        const char *name;
        const FtpsPeer *peer;
        QString password;
        QString localFolder;
        QString fileName;
        QString remoteFolder;
        bool ok;
    };
    // The first two rows name the same remote place, once relative to the account's home and once
    // as a full path with a trailing slash. Each later row changes one thing from the first, so
    // the failure has a single cause.
    const Case cases[] = {
        {"relative remote folder", &server, pass, folder, "stat.csv", "incoming", true},
        {"absolute remote folder", &server, pass, folder, "stat.csv", server.Home() + "/incoming/", true},
        {"wrong password", &server, "faux", folder, "stat.csv", "incoming", false},
        {"missing file", &server, pass, folder, "absent.csv", "incoming", false},
        {"folder without its separator", &server, pass, local.path(), "stat.csv", "incoming", false},
        {"missing remote folder", &server, pass, folder, "stat.csv", "nulle-part", false},
        {"unknown CA", &unknown, pass, folder, "stat.csv", "incoming", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Looked for in "incoming" whatever folder the row names, since that is where the
        // successful rows must put it.
        const QString landed = c.peer->Home() + QStringLiteral("/incoming/") + c.fileName;
        // The successful rows leave stat.csv behind. Removing it first lets the presence or
        // absence of the file speak for the current row alone.
        QFile::remove(landed);
        const QString result = Put(QStringLiteral("127.0.0.1"), c.peer->Account(), c.password, c.localFolder,
                                   c.fileName, c.remoteFolder, c.peer->Port());
        if (c.ok) {
            EXPECT_EQ(result, QStringLiteral("OK"));
            QFile f(landed);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), content);
        } else {
            EXPECT_TRUE(result.startsWith(QStringLiteral("Erreur : "))) << result.toStdString();
            // "Erreur : " is 9 characters long, so a longer text has a reason after it.
            EXPECT_GT(result.size(), 9);
            EXPECT_FALSE(QFile::exists(landed));
        }
    }
    const QByteArray trace = settings.Trace();
    // Finding the STOR command proves that the FTPS dialogue was traced, which gives the missing
    // password on the next line its meaning.
    EXPECT_TRUE(trace.contains("FTPS > STOR")) << trace.toStdString();
    EXPECT_FALSE(trace.contains(FtpsPeer::kPassword));
}

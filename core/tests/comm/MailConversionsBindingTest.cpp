/*
 * Checks what mail, FTPS and conversion calls deliver and what text or flag they return on
 * failure. The fixture loads the real library first; a test then starts a local peer, writes
 * settings that name the peer's certificate authority, and calls the wrapper. Results are judged
 * at the far end, in the message the peer received or the file that arrived, as well as by the
 * returned value. The last test uses the fake library instead and compares the recorded arguments.
 */
#include "core/tests/comm/FakeComm.h"

#include "core/base/Messages.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QSettings>

// The mail, FTPS and conversion wrappers: on the real library beside the
// program against the test peers, and on the stand-in for their arguments.

namespace {
// Holds the settings file and the variable naming it for as long as the object lives, so it must
// outlive the wrapper calls. The fixture has loaded the library before this object exists, so the
// tests depend on the settings being read later than at loading.
class MailBindingSettings
{
public:
    explicit MailBindingSettings(const QString &caFile)
    {
        QSettings s(m_dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), caFile);
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Reseau/DelaiTotal"), 20);
        // Forces the values to disk before the variable announces the file.
        s.sync();
        qputenv("QUIO_COMM_SETTINGS", m_dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
    }
    ~MailBindingSettings() { qunsetenv("QUIO_COMM_SETTINGS"); }

private:
    QTemporaryDir m_dir;
};

class MailBinding : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty folder undoes any redirection to the fake library.
        SetCommLibraryFolderForTests(QString());
        handle = LoadCommLibrary();
        ASSERT_NE(handle, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when the handle is still null.
        if (handle)
            UnloadCommLibrary(handle);
    }
    ScriptedMessageResponder noBox;
    QLibrary *handle = nullptr;
};

void MailBindingWrite(const QString &path, const QByteArray &bytes)
{
    // Opened without the Text flag, so the bytes reach the disk unchanged, line ends included.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray MailBindingRead(const QString &path)
{
    QFile f(path);
    // The marker keeps a missing file distinct from an empty one in a failed comparison.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}
} // namespace

// TSmtpParam.Security goes through unchanged: 1 STARTTLS, 2 TLS from the
// first byte; a failure comes back as the library's text.
TEST_F(MailBinding, SendMailThroughTheBinding)
{
    mailpeers::MailPki pki;
    // The certificate and key paths that end both listener descriptions. With the same server
    // identity on both, the cases differ in protocol mode and password alone.
    const QString good = QStringLiteral(":%1:%2").arg(pki.Cert("server"), pki.Key("server"));
    mailpeers::SmtpPeer peer({QStringLiteral("starttls:starttls") + good, QStringLiteral("tls:tls") + good});
    MailBindingSettings settings(pki.CaFile());
    struct Case
    {
        const char *server;
        int security;
        const char *password;
        bool sent;
    };
    // The third case has the right mode but a wrong password, so it shows that a refused login is
    // reported as well as a failed handshake.
    const Case cases[] = {
        {"starttls", 1, mailpeers::SmtpPeer::kPassword, true},
        {"tls", 2, mailpeers::SmtpPeer::kPassword, true},
        {"tls", 2, "faux", false},
        // The modes the other way round reach neither server's protocol.
        {"starttls", 2, mailpeers::SmtpPeer::kPassword, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.server) + " " + std::to_string(c.security) + " " + c.password);
        const TSmtpParam smtp{QStringLiteral("127.0.0.1"), peer.Port(QString::fromLatin1(c.server)), c.security,
                              QString::fromUtf8(mailpeers::SmtpPeer::kUser), QString::fromUtf8(c.password)};
        // One string carries both recipients, separated by a semicolon and a space; the peer must
        // see two separate addresses.
        const QString reply = SendMailViaComm(handle, smtp, QStringLiteral("Objet é"), QStringLiteral("École"),
                                              QStringLiteral("info@ecole.be"), QStringLiteral("a@x.be; b@x.be"),
                                              QString(), QStringLiteral("texte"), QStringLiteral("<p>html</p>"),
                                              QString());
        // Taking the messages also empties the peer's list. Without that, the second successful
        // case would find two messages instead of one.
        const QList<QJsonObject> got = peer.Take();
        if (c.sent) {
            EXPECT_EQ(reply, QString());
            ASSERT_EQ(got.size(), 1);
            EXPECT_EQ(got[0].value("rcpt_tos").toArray().size(), 2);
            EXPECT_EQ(got[0].value("subject").toString(), QStringLiteral("Objet é"));
        } else {
            // Only the start of the text is compared; the rest depends on what went wrong.
            EXPECT_TRUE(reply.startsWith(QStringLiteral("SMTP.Open : "))) << reply.toStdString();
            EXPECT_TRUE(got.isEmpty());
        }
    }
}

TEST_F(MailBinding, FtpsPutFileThroughTheBinding)
{
    mailpeers::MailPki pki;
    mailpeers::FtpsPeer server(pki.Cert("server"), pki.Key("server"), QStringLiteral("quioftpc"));
    // Where the FTPS peer cannot run, it gives a reason and the test is skipped instead of
    // failing.
    if (!server.Skipped().isEmpty())
        GTEST_SKIP() << server.Skipped().toStdString();
    MailBindingSettings settings(pki.CaFile());
    QTemporaryDir local;
    MailBindingWrite(local.filePath(QStringLiteral("stat.xml")), "<stat/>");
    // The folder is passed with its trailing slash and the file name separately.
    const QString folder = local.path() + QLatin1Char('/');
    EXPECT_EQ(FtpsPutFileViaComm(handle, QStringLiteral("127.0.0.1"), server.Account(),
                                 QString::fromUtf8(mailpeers::FtpsPeer::kPassword), folder,
                                 QStringLiteral("stat.xml"), QStringLiteral("incoming"), server.Port()),
              QStringLiteral("OK"));
    EXPECT_EQ(MailBindingRead(server.Home() + QStringLiteral("/incoming/stat.xml")), QByteArray("<stat/>"));
    // Same transfer with a wrong password: the error arrives in the string that otherwise says
    // "OK".
    const QString refused = FtpsPutFileViaComm(handle, QStringLiteral("127.0.0.1"), server.Account(),
                                               QStringLiteral("faux"), folder, QStringLiteral("stat.xml"),
                                               QStringLiteral("incoming"), server.Port());
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Erreur : "))) << refused.toStdString();
}

TEST_F(MailBinding, ConversionsThroughTheBinding)
{
    QTemporaryDir dir;
    const QString ansi = dir.filePath(QStringLiteral("ansi.txt"));
    const QString utf8 = dir.filePath(QStringLiteral("utf8.txt"));
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    // Four bytes: E9, 't', E9 and a line feed. A hex escape takes in as many hex digits as follow,
    // which works here because 't' is not one.
    MailBindingWrite(ansi, "\xe9t\xe9\n");
    EXPECT_TRUE(ConvertAnsiFileToUtf8ViaComm(handle, ansi, utf8));
    // E9 becomes the pair C3 A9 and the lone line feed becomes CR LF, so four bytes turn into
    // seven.
    EXPECT_EQ(MailBindingRead(utf8), QByteArray("\xc3\xa9t\xc3\xa9\r\n"));
    EXPECT_FALSE(ConvertAnsiFileToUtf8ViaComm(handle, dir.filePath(QStringLiteral("absent")), utf8));
    EXPECT_TRUE(CreateZipFileViaComm(handle, ansi, zip));
    // The signature that opens the first entry of a ZIP archive.
    EXPECT_TRUE(MailBindingRead(zip).startsWith("PK\x03\x04"));
    EXPECT_FALSE(CreateZipFileViaComm(handle, dir.filePath(QStringLiteral("absent")), zip));
    // The RTF escape \'e9 is hexadecimal and the HTML reference decimal: E9 is 233.
    const QString html = ConvertRtfToHtml(handle, QStringLiteral("{\\rtf1\\ansi {\\b gras} \\'e9\\par}"));
    EXPECT_TRUE(html.contains(QStringLiteral("<b>gras</b>"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&#233;"))) << html.toStdString();
    // Text that is not RTF gives an empty string, not the input.
    EXPECT_EQ(ConvertRtfToHtml(handle, QStringLiteral("pas du RTF")), QString());
}

// On the stand-in: the wrappers pass their arguments unchanged and bring
// back the library's answers.
TEST(MailBindingOnStandIn, ArgumentsAndAnswers)
{
    FakeCommFolder fake;
    fake.Use();
    ScriptedMessageResponder noBox;
    QLibrary *handle = LoadCommLibrary();
    ASSERT_NE(handle, nullptr);
    // Drops whatever loading the library recorded, so that index 0 below is the first wrapper
    // call.
    fake.TakeCalls();
    fake.Script("FTPsPutFile", 0, QStringLiteral("Erreur : 530 Login incorrect."));
    EXPECT_EQ(FtpsPutFileViaComm(handle, QStringLiteral("ftp.etnic.be"), QStringLiteral("u"), QStringLiteral("p"),
                                 QStringLiteral("/tmp/"), QStringLiteral("s.xml"), QStringLiteral("in"), 990),
              QStringLiteral("Erreur : 530 Login incorrect."));
    fake.Script("ConvertRTFToHTML", 0, QStringLiteral("<p>é</p>"));
    EXPECT_EQ(ConvertRtfToHtml(handle, QStringLiteral("{\\rtf1 x}")), QStringLiteral("<p>é</p>"));
    // Two calls for each answer: with the FTPS and RTF calls before them that makes 2 + 2 * 2 = 6
    // records. Indexes 2 and 3 belong to the answer 1, and 4 and 5 to the answer 0.
    for (const int answer : {1, 0}) {
        fake.Script("ConvertAnsiFileToUtf8", answer);
        fake.Script("CreateZipFile", answer);
        EXPECT_EQ(ConvertAnsiFileToUtf8ViaComm(handle, QStringLiteral("a.txt"), QStringLiteral("b.txt")), answer == 1);
        EXPECT_EQ(CreateZipFileViaComm(handle, QStringLiteral("a.xml"), QStringLiteral("a.zip")), answer == 1);
    }
    const QList<FakeCall> calls = fake.TakeCalls();
    ASSERT_EQ(calls.size(), 6);
    EXPECT_EQ(calls[0].call, QStringLiteral("FTPsPutFile"));
    // The port was passed as a number and comes back from the log as text.
    EXPECT_EQ(calls[0].args, (QStringList{"ftp.etnic.be", "u", "p", "/tmp/", "s.xml", "in", "990"}));
    EXPECT_EQ(calls[1].args, QStringList{"{\\rtf1 x}"});
    EXPECT_EQ(calls[2].args, (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(calls[3].args, (QStringList{"a.xml", "a.zip"}));
    UnloadCommLibrary(handle);
}

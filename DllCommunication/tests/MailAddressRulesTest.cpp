/*
 * Checks how lists of mail addresses are read, and that text which would add a command or a header
 * is refused before anything is sent. The first test calls the parsing functions directly; the
 * fixture's tests load the built library, resolve its exports and call them as an outside program
 * would. The mail tests judge two sides, the code and error text the caller gets and the events
 * and messages an SMTP peer recorded. That peer is shared by the whole suite, so SetUp empties its
 * records before each test.
 */
#include <gtest/gtest.h>

#include "DllCommunication/MailAddresses.h"
#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>

#include <memory>

using mailpeers::SmtpPeer;

namespace {
// The test framework can print a std::string but not a QString, so failure messages pass through
// here as UTF-8.
std::string MailStd(const QString &s)
{
    return s.toStdString();
}

QStringList MailNamePairs(const MailAddressList &l)
{
    QStringList out;
    for (const MailAddress &a : l.addresses)
        out.append(a.name + QLatin1Char('|') + a.address);
    return out;
}

// Gives the refused pieces as they stood in the list, with their line breaks and tabs still raw.
QStringList MailRefusedTexts(const MailAddressList &l)
{
    QStringList out;
    for (const MailRefusedAddress &r : l.refused)
        out.append(r.text);
    return out;
}
} // namespace

// One reading for every list: quoted names keep their separators and
// escapes, and a piece that cannot be read whole is refused by itself,
// never taking its neighbours along.
TEST(MailAddressLists, PiecesNamesAndRefusals)
{
    struct Case
    {
        const char *name;
        QString list;
        QStringList addresses; // name|address
        QStringList refused;
    };
    // In the first list the comma and semicolon inside quotes belong to the name, while those
    // outside them separate three addresses; the escaped quotes come back as plain ones around
    // Mimi. In the second, line breaks separate too, and the trailing ";, ;" yields neither an
    // address nor a refusal.
    const Case cases[] = {
        {"quoted names with separators",
         QStringLiteral("\"Dupont, Jean; fils\" <jean@example.be>, \"Martin \\\"Mimi\\\", Marie\" "
                        "<marie@example.be>;paul@example.be"),
         {"Dupont, Jean; fils|jean@example.be", "Martin \"Mimi\", Marie|marie@example.be", "|paul@example.be"},
         {}},
        {"plain names, initials, line breaks between pieces",
         QStringLiteral("J. Dupont <jd@example.be>\r\nÉloïse Ørsted <eo@école.be>\n;, ;"),
         {"J. Dupont|jd@example.be", "Éloïse Ørsted|eo@école.be"},
         {}},
        {"a stray quote takes only its own piece",
         QStringLiteral("a@example.be, b\"@example.be, c@example.be; d@example.be"),
         {"|a@example.be", "|c@example.be", "|d@example.be"},
         {"b\"@example.be"}},
        {"an open bracket takes only its own piece",
         QStringLiteral("<pas une adresse, c@example.be"),
         {"|c@example.be"},
         {"<pas une adresse"}},
        {"a line break inside quotes",
         QStringLiteral("\"Parent\r\nRCPT TO:<intrus@evil.test>\" <p@example.be>, c@example.be"),
         {"|c@example.be"},
         {"\"Parent\r\nRCPT TO:<intrus@evil.test>\" <p@example.be>"}},
        {"a line break inside brackets",
         QStringLiteral("<p@example.be\r\nRCPT TO:<intrus@evil.test>>"),
         {},
         {"<p@example.be\r\nRCPT TO:<intrus@evil.test>>"}},
        {"controls and malformed pieces",
         QStringLiteral("a\x00b@example.be, x@example.be> NOTIFY=SUCCESS, Jean <j@example.be> intrus@evil.test, "
                        "RCPT TO:<intrus@evil.test>, sans-arobase, a@b@example.be, \"Jean\tD\" <j@example.be>, "
                        "a..b@example.be, a@-example.be, ok@[127.0.0.1]"),
         {"|ok@[127.0.0.1]"},
         {QStringLiteral("a\x00b@example.be"), "x@example.be> NOTIFY=SUCCESS",
          "Jean <j@example.be> intrus@evil.test", "RCPT TO:<intrus@evil.test>", "sans-arobase", "a@b@example.be",
          "\"Jean\tD\" <j@example.be>", "a..b@example.be", "a@-example.be"}},
    };
    // Both lists are compared whole, so a lost neighbour, a changed order or a shortened refusal
    // fails the case. The refused text must equal the input piece exactly.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const MailAddressList l = ParseMailAddresses(c.list);
        EXPECT_EQ(MailNamePairs(l), c.addresses) << MailStd(MailNamePairs(l).join(QStringLiteral(" / ")));
        EXPECT_EQ(MailRefusedTexts(l), c.refused) << MailStd(MailRefusedTexts(l).join(QStringLiteral(" / ")));
    }

    // The sender is one address; a break anywhere in it is refused, not cut.
    EXPECT_EQ(MailNamePairs(ParseMailSender(QStringLiteral("Secrétariat <info@ecole.be>"))),
              QStringList{"Secrétariat|info@ecole.be"});
    // A break followed by a command, a break at the very end, two addresses, and no text at all.
    // Each must give exactly one refusal: the two addresses count as one bad sender, and an empty
    // sender is an error too, unlike an empty piece in a recipient list.
    for (const QString &sender : {QStringLiteral("info@ecole.be\r\nRCPT TO:<intrus@evil.test>"),
                                  QStringLiteral("info@ecole.be\n"), QStringLiteral("a@ecole.be, b@ecole.be"),
                                  QString()}) {
        const MailAddressList l = ParseMailSender(sender);
        EXPECT_TRUE(l.addresses.isEmpty()) << MailStd(sender);
        EXPECT_EQ(l.refused.size(), 1) << MailStd(sender);
    }
    // What an error shows never holds a line break.
    EXPECT_EQ(MailVisibleText(QStringLiteral("a\r\nb\tc") + QChar(0) + QChar(0x7f)),
              QStringLiteral("a\\r\\nb\\tc\\0\\x7f"));
}

namespace {
// The library against the local SMTP peer, which records every connection,
// MAIL and RCPT it sees.
class MailHostileInput : public ::testing::Test
{
protected:
    // The text reads name:mode. Tests ask for the port by the name, as in Port("plain").
    static void SetUpTestSuite() { peer = new SmtpPeer({QStringLiteral("plain:plain")}); }
    static void TearDownTestSuite()
    {
        delete peer;
        peer = nullptr;
    }
    // The order matters: the settings file is written and named in the environment before the
    // library loads, so it is in place whenever the library first looks for it.
    void SetUp() override
    {
        {
            // QSettings writes pending changes when it is destroyed, so this scope has to close
            // before the library can read the file.
            QSettings s(m_dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
            s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
            s.setValue(QStringLiteral("Reseau/DelaiTotal"), 20);
            s.setValue(QStringLiteral("Trace/Fichier"), m_dir.filePath(QStringLiteral("trace.log")));
            s.setValue(QStringLiteral("Trace/Protocole"), true);
        }
        qputenv("QUIO_COMM_SETTINGS", m_dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
        // The library is looked for beside the test executable, under the file name the ABI header
        // gives.
        lib = std::make_unique<QLibrary>(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
        ASSERT_TRUE(lib->load()) << MailStd(lib->errorString());
        // resolve() returns an untyped pointer and nothing checks the signature at run time, so
        // these types have to agree with what the library exports.
        sendMail = reinterpret_cast<QuioComm_SendMail>(lib->resolve("SendMail"));
        putFile = reinterpret_cast<QuioComm_FTPsPutFile>(lib->resolve("FTPsPutFile"));
        release = reinterpret_cast<QuioComm_QuioCommFreeString>(lib->resolve("QuioCommFreeString"));
        ASSERT_TRUE(sendMail && putFile && release);
        // The peer outlives each test; dropping what an earlier one left lets the checks below
        // start from nothing.
        peer->Take();
        peer->TakeEvents();
    }
    void TearDown() override
    {
        // The resolved pointers must not be called after this; the next test loads and resolves
        // its own.
        lib->unload();
        qunsetenv("QUIO_COMM_SETTINGS");
    }

    // The defaults make a message that is accepted as it stands, so a case that changes one field
    // knows which field caused the refusal.
    struct Mail
    {
        QString subject = QStringLiteral("Réunion des parents");
        QString fromName = QStringLiteral("Athénée Royal");
        QString fromAddress = QStringLiteral("info@ecole.be");
        QString to = QStringLiteral("parent@example.be");
        QString bcc;
    };
    // Borrows the string's own buffer, so the pointer lasts only as long as the QString. A
    // temporary written inside a call lives until that call returns, which is why Send can wrap
    // literals in place.
    static const char16_t *U(const QString &s) { return reinterpret_cast<const char16_t *>(s.utf16()); }

    // Returns the export's code, 0 for sent and 1 for failed, and hands its message back through
    // error.
    int Send(const Mail &m, QString *error)
    {
        // Has to start as null: the export frees the string it finds in this parameter, so an
        // uninitialised pointer would be freed as if it were one.
        char16_t *text = nullptr;
        const QString user = QString::fromUtf8(SmtpPeer::kUser);
        const QString password = QString::fromUtf8(SmtpPeer::kPassword);
        const int code = sendMail(U(QStringLiteral("127.0.0.1")), U(user), U(password),
                                  peer->Port(QStringLiteral("plain")), 0, U(m.subject), U(m.fromName),
                                  U(m.fromAddress), U(m.to), U(m.bcc), U(QStringLiteral("Bonjour")), U(QString()),
                                  U(QString()), &text);
        *error = text ? QString::fromUtf16(text) : QString();
        // The text came from the library's allocator and has to go back to it, after the copy
        // above has been taken.
        release(text);
        return code;
    }

    // These are the envelope's recipients, blind copies included, in the order the peer took them;
    // the To header plays no part.
    static QStringList Rcpts(const QJsonObject &message)
    {
        QStringList out;
        for (const QJsonValue &v : message.value("rcpt_tos").toArray())
            out.append(v.toString());
        return out;
    }

    static SmtpPeer *peer;
    QTemporaryDir m_dir;
    std::unique_ptr<QLibrary> lib;
    QuioComm_SendMail sendMail = nullptr;
    QuioComm_FTPsPutFile putFile = nullptr;
    QuioComm_QuioCommFreeString release = nullptr;
};
SmtpPeer *MailHostileInput::peer = nullptr;
} // namespace

// Each hostile address or header is refused before the connection opens,
// named in the error; the peer sees no connection at all. The same call
// with the text made harmless is then delivered, to the intended
// recipients only.
TEST_F(MailHostileInput, RefusedBeforeAnyCommandAndNamed)
{
    // Unescaped on the wire, this would end the current SMTP command and start another one adding
    // a recipient.
    const QString injected = QStringLiteral("\r\nRCPT TO:<intrus@evil.test>");
    struct Case
    {
        const char *name;
        Mail mail;
        QString named; // as the error shows it
    };
    // Builds a message from the defaults with a single change, so each row shows only what differs
    // from an accepted one.
    auto with = [](auto change) {
        Mail m;
        change(m);
        return m;
    };
    // The expected text is the escaped form, with a backslash and letters in place of the real
    // control. In the ESMTP row the comma ends the piece, so the name looked for stops at
    // NOTIFY=SUCCESS and leaves out what follows.
    const Case cases[] = {
        {"CR LF in the sender", with([&](Mail &m) { m.fromAddress += injected; }),
         QStringLiteral("info@ecole.be\\r\\nRCPT TO:<intrus@evil.test>")},
        {"sender closing its own bracket",
         with([&](Mail &m) { m.fromAddress = QStringLiteral("info@ecole.be>") + injected; }),
         QStringLiteral("info@ecole.be>\\r\\nRCPT TO:<intrus@evil.test>")},
        // NUL cannot cross the exports (their texts end at it): the table of
        // lists above has it.
        {"escape in the sender", with([](Mail &m) { m.fromAddress = QStringLiteral("info@ecole.be") + QChar(0x1b); }),
         QStringLiteral("info@ecole.be\\x1b")},
        {"two senders", with([](Mail &m) { m.fromAddress = QStringLiteral("a@ecole.be, b@ecole.be"); }),
         QStringLiteral("a@ecole.be, b@ecole.be")},
        {"CR LF in one quoted blind copy",
         with([&](Mail &m) {
             // The break sits inside the quotes of the second of three recipients, so the error
             // has to name that one piece whole, display name included.
             m.bcc = QStringLiteral("direction@example.be; \"Parent") + injected +
                     QStringLiteral("\" <p@example.be>; compta@example.be");
         }),
         QStringLiteral("\"Parent\\r\\nRCPT TO:<intrus@evil.test>\" <p@example.be>")},
        {"stray quote in one blind copy",
         with([](Mail &m) { m.bcc = QStringLiteral("a@example.be, b\"@example.be, c@example.be, d@example.be"); }),
         QStringLiteral("b\"@example.be")},
        {"ESMTP parameter after a recipient",
         with([](Mail &m) { m.to = QStringLiteral("parent@example.be> NOTIFY=SUCCESS,ORCPT=rfc822;x@evil.test"); }),
         QStringLiteral("parent@example.be> NOTIFY=SUCCESS")},
        {"tab in a recipient's name",
         with([](Mail &m) { m.to = QStringLiteral("\"Jean\tDupont\" <jean@example.be>"); }),
         QStringLiteral("\"Jean\\tDupont\" <jean@example.be>")},
        {"next line control in a recipient",
         with([](Mail &m) { m.to = QStringLiteral("jean@example.be") + QChar(0x85); }),
         QStringLiteral("jean@example.be\\x85")},
        {"header in the sender's name",
         with([](Mail &m) { m.fromName = QStringLiteral("Ecole\r\nBcc: intrus@evil.test"); }),
         QStringLiteral("Ecole\\r\\nBcc: intrus@evil.test")},
        {"unbalanced quote in the sender's name",
         with([](Mail &m) { m.fromName = QStringLiteral("Ecole \"Les Tilleuls"); }),
         QStringLiteral("Ecole \"Les Tilleuls")},
        {"header in the subject",
         with([](Mail &m) { m.subject = QStringLiteral("Réunion\r\nBcc: intrus@evil.test"); }),
         QStringLiteral("Réunion\\r\\nBcc: intrus@evil.test")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_EQ(Send(c.mail, &error), 1);
        EXPECT_TRUE(error.startsWith(QStringLiteral("SMTP.Send : "))) << MailStd(error);
        // The guillemets are part of the match, so a refused text that was cut short or run
        // together with its neighbours would fail.
        EXPECT_TRUE(error.contains(QStringLiteral("« ") + c.named + QStringLiteral(" »"))) << MailStd(error);
        EXPECT_FALSE(error.contains(QLatin1Char('\r')) || error.contains(QLatin1Char('\n'))) << MailStd(error);
        // No event at all means that no connection was made, which is stricter than finding that
        // no message was delivered.
        EXPECT_TRUE(peer->TakeEvents().isEmpty());
        EXPECT_TRUE(peer->Take().isEmpty());
    }

    // Shows that the refusals above come from the text and not from a set-up in which nothing
    // could be sent. The comma in the quoted name must not split that blind copy in two.
    Mail clean;
    clean.bcc = QStringLiteral("direction@example.be; \"Parent, tuteur\" <p@example.be>; compta@example.be");
    QString error;
    ASSERT_EQ(Send(clean, &error), 0) << MailStd(error);
    const QList<QJsonObject> got = peer->Take();
    ASSERT_EQ(got.size(), 1);
    // The To address comes first, then the blind copies in the order they were written.
    EXPECT_EQ(Rcpts(got[0]), (QStringList{"parent@example.be", "direction@example.be", "p@example.be",
                                          "compta@example.be"}));
    EXPECT_EQ(got[0].value("mail_from").toString(), QStringLiteral("info@ecole.be"));
    // Compares the commands the peer saw with the message it kept, so a RCPT that was issued but
    // not recorded with the message would show up here.
    QStringList rcptSeen;
    for (const QJsonObject &e : peer->TakeEvents())
        if (e.value("event").toString() == QLatin1String("rcpt"))
            rcptSeen.append(e.value("address").toString());
    EXPECT_EQ(rcptSeen, Rcpts(got[0]));
}

// A batch goes whole or is reported failed: every refused address listed,
// the good ones not; one the server rejects fails the whole message too.
TEST_F(MailHostileInput, BatchWithABadAddressFailsNamingIt)
{
    // named lists fragments that must each occur in the error. reachesServer separates a batch
    // refused while its addresses are read from one that is well formed and turned down by the
    // peer with a 550.
    struct Case
    {
        const char *name;
        QString bcc;
        QStringList named;
        bool reachesServer;
    };
    const Case cases[] = {
        {"one bad among good",
         QStringLiteral("a@example.be; \"Dupont, Jean\" <jean@example.be>; mauvais\"@example.be; c@example.be"),
         {QStringLiteral("« mauvais\"@example.be » (guillemet non fermé)")},
         false},
        {"two bad",
         QStringLiteral("a@example.be, <b@example.be, sans-arobase, c@example.be"),
         {QStringLiteral("« <b@example.be » (chevron non fermé)"),
          QStringLiteral("« sans-arobase » (adresse mal formée)")},
         false},
        {"one the server rejects", QStringLiteral("a@example.be, perdu@refuse.test, c@example.be"),
         {QStringLiteral("550")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Mail m;
        m.bcc = c.bcc;
        QString error;
        EXPECT_EQ(Send(m, &error), 1);
        EXPECT_TRUE(error.startsWith(QStringLiteral("SMTP.Send : "))) << MailStd(error);
        for (const QString &n : c.named)
            EXPECT_TRUE(error.contains(n)) << MailStd(error);
        if (!c.reachesServer) {
            // The wording follows the count: one refused address gives the singular, two give the
            // plural. Neither phrase contains the other, so the wrong form fails.
            EXPECT_TRUE(error.contains(c.named.size() == 1 ? QStringLiteral("adresse refusée")
                                                           : QStringLiteral("adresses refusées")))
                << MailStd(error);
            for (const char *good : {"a@example.be", "c@example.be", "jean@example.be"})
                EXPECT_FALSE(error.contains(QLatin1String(good))) << MailStd(error);
        }
        // Events appear exactly when the peer was reached. In both situations no message may be
        // kept, not even for the recipients it would have accepted.
        EXPECT_EQ(!peer->TakeEvents().isEmpty(), c.reachesServer);
        EXPECT_TRUE(peer->Take().isEmpty());
    }
}

// Quoted names with commas, semicolons and escaped quotes reach the To
// header as the reader's names, and the envelope as bare addresses.
TEST_F(MailHostileInput, QuotedNamesWithSeparatorsReadBack)
{
    // Four recipients, separated by two commas and two semicolons of which one pair is inside a
    // quoted name: only the separators outside quotes may count.
    Mail m;
    m.to = QStringLiteral("\"Dupont, Jean; fils\" <jean@example.be>, \"Martin \\\"Mimi\\\", Marie\" "
                          "<marie@example.be>; Éloïse Ørsted <eo@example.be>;paul@example.be");
    QString error;
    ASSERT_EQ(Send(m, &error), 0) << MailStd(error);
    const QList<QJsonObject> got = peer->Take();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(Rcpts(got[0]),
              (QStringList{"jean@example.be", "marie@example.be", "eo@example.be", "paul@example.be"}));
    // The peer keeps the received message in base64; decoding it gives the reader the same bytes
    // that travelled.
    const QJsonObject read = mailpeers::ReadMail(QByteArray::fromBase64(got[0].value("raw").toString().toLatin1()));
    ASSERT_FALSE(read.contains("error")) << MailStd(read.value("error").toString());
    // Both reading policies have to agree on the names. Each entry of "to" is a pair, name then
    // address, joined with a bar to match the lists above.
    for (const char *policy : {"default", "compat32"}) {
        SCOPED_TRACE(policy);
        QStringList to;
        for (const QJsonValue &v : read.value(QLatin1String(policy)).toObject().value("to").toArray())
            to.append(v.toArray().at(0).toString() + QLatin1Char('|') + v.toArray().at(1).toString());
        EXPECT_EQ(to, (QStringList{"Dupont, Jean; fils|jean@example.be", "Martin \"Mimi\", Marie|marie@example.be",
                                   "Éloïse Ørsted|eo@example.be", "|paul@example.be"}));
    }
}

// The FTPS file name is one name: a path or a control is refused before
// any connection (the port below has nothing listening).
TEST_F(MailHostileInput, FtpsFileNameStaysOneName)
{
    QTemporaryDir local;
    const QString folder = local.path() + QLatin1Char('/');
    // With no listener, a name that got past the check would end in a connection failure, whose
    // text differs from the refusal expected below.
    const QString port = QString::number(mailpeers::FreeLoopbackPort());
    // A climb to the parent folder, an absolute path, a path with backslashes, a line break
    // followed by a command, the parent folder by itself, and a name Windows reserves for a device
    // even with an extension.
    for (const QString &name : {QStringLiteral("../comm.ini"), QStringLiteral("/etc/passwd"),
                                QStringLiteral("a\\..\\b.csv"), QStringLiteral("stat\r\nDELE x.csv"),
                                QStringLiteral(".."), QStringLiteral("CON.csv")}) {
        char16_t *result = nullptr;
        putFile(&result, U(QStringLiteral("127.0.0.1")), U(QStringLiteral("u")), U(QStringLiteral("p")), U(folder),
                U(name), U(QStringLiteral("incoming")), port.toInt());
        const QString text = result ? QString::fromUtf16(result) : QString();
        release(result);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Erreur : nom de fichier refusé"))) << MailStd(name) << MailStd(text);
        // The name holding a line break is quoted back to the caller, so the message has to stay
        // on one line.
        EXPECT_FALSE(text.contains(QLatin1Char('\n'))) << MailStd(text);
    }
}

/*
 * Checks the HTTP calls, the form and multipart encoders and the text socket against servers that
 * run in the test program itself. One HTTPS server with a fixed route table serves the
 * HttpCallsTest suite and records the requests it gets, so a test can compare what a call returned
 * with what was sent. Before each test the fixture writes the test CA to the settings, which the
 * calls need to accept the server, and clears the recorded requests, so counts and indexes start
 * from zero. The encoder and socket tests use no fixture.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TraceLogs.h"
#include "core/tests/http/LocalServers.h"

using namespace localservers;

namespace {

// The bytes run through a to z again and again, so a lost byte or a cut end changes the content.
// Byte 4999 is 'h', since 4999 % 26 is 7, and the length of 5000 is the size other tests expect.
const QByteArray kFileBytes = [] {
    QByteArray b;
    for (int i = 0; i < 5000; ++i)
        b.append(char('a' + i % 26));
    return b;
}();

class HttpCallsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki;
        // The fields are status, body, whether the length is told, and the delay in milliseconds.
        // /lent waits 4000 ms, longer than a GET does, and /sans-taille leaves the Content-Length
        // out. A path not listed answers 404.
        s_server = new HttpsServer(*s_pki, {
                                               {"/ok", {200, "bonjour"}},
                                               {"/cree", {201, "créé"}},
                                               {"/absent", {404, "page absente"}},
                                               {"/erreur", {500, "panne"}},
                                               {"/lent", {200, "trop tard", true, 4000}},
                                               {"/vide", {200, ""}},
                                               {"/fichier", {200, kFileBytes}},
                                               {"/sans-taille", {200, "abc", false}},
                                               {"/ostickets/api/create_ticket.php", {200, "  4711 \r\n"}},
                                               {"/ostickets/api/get_ticket_status.php", {200, "\tOuvert  "}},
                                           });
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_pki;
    }
    void SetUp() override
    {
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s_server->ClearRequests();
    }
    void TearDown() override
    {
        // TearDown runs even when an ASSERT ends the test early, so a ticket host or the debug
        // mode set by one test cannot reach the next.
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams.ModeDebug = false;
    }
    static QString Url(const char *path) { return s_server->Url(path); }
    static QString Closed(const char *path)
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(ClosedPort()).arg(QLatin1String(path));
    }
    static QByteArray Trace()
    {
        QFile f(TraceLogPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static TestPki *s_pki;
    static HttpsServer *s_server;
};

TestPki *HttpCallsTest::s_pki = nullptr;
HttpsServer *HttpCallsTest::s_server = nullptr;

TEST(UrlEncodeElement, EncodesAllButTheKeptSignsAsWindows1252)
{
    // Text becomes one Windows-1252 byte per character before it is escaped: é is E9 and not the
    // two UTF-8 bytes C3 A9, and U+4E2D, which has no byte there, turns into '?' and so into %3F.
    // Besides letters and digits, the signs kept as they are stand in the third case; the
    // underscore is not among them and gives %5F.
    const struct
    {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("a&b c"), "a%26b%20c"},
        {QStringLiteral("_"), "%5F"},
        {QStringLiteral("AZaz09-.!'()*,$"), "AZaz09-.!'()*,$"},
        {QStringLiteral("\"%<>[]\\^`{|}~"), "%22%25%3C%3E%5B%5D%5C%5E%60%7B%7C%7D%7E"},
        {QStringLiteral("#&+/:;=?@"), "%23%26%2B%2F%3A%3B%3D%3F%40"},
        {QString(QChar(0)) + QChar(31) + QChar(127), "%00%1F%7F"},
        {QStringLiteral("été"), "%E9t%E9"},
        {QStringLiteral("€œŸ"), "%80%9C%9F"},
        {QString(QChar(0x4E2D)), "%3F"},
        {QString(), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UrlEncodeElement(c.in), c.out) << c.in.toStdString();
}

TEST(Multipart, BodyAndContentTypeByteForByte)
{
    const QByteArray body = MultipartBody("0A1B2C3D_Synapse_boundary", QStringLiteral("fichier"),
                                          QStringLiteral("notes.csv"), QByteArray("x\0y", 3));
    static const char expected[] = "--0A1B2C3D_Synapse_boundary\r\n"
                                   "content-disposition: form-data; name=\"fichier\"; filename=\"notes.csv\"\r\n"
                                   "Content-Type: Application/octet-string\r\n\r\n"
                                   "x\0y"
                                   "\r\n--0A1B2C3D_Synapse_boundary--\r\n";
    // The content holds a NUL, so the length is given: sizeof counts the whole literal and the - 1
    // drops only its closing NUL, while a plain conversion would stop after the x.
    EXPECT_EQ(body, QByteArray(expected, sizeof expected - 1));
    EXPECT_EQ(MultipartContentType("B"), "multipart/form-data, boundary=B");
    const QRegularExpression shape(QStringLiteral("^[0-9A-F]{8}_Synapse_boundary$"));
    for (int i = 0; i < 20; ++i) {
        const QByteArray b = NewMultipartBoundary();
        EXPECT_TRUE(shape.match(QString::fromLatin1(b)).hasMatch()) << b.constData();
        // The first eight digits must stay within a positive 32-bit signed number, so the leading
        // digit runs from 0 to 7. Several draws are checked because one could meet this by chance.
        EXPECT_LT(b.left(8).toLongLong(nullptr, 16), 0x80000000LL);
    }
}

TEST_F(HttpCallsTest, GetAndFormPostAnswerByStatus)
{
    const struct
    {
        const char *path;
        bool ok;
        int status;
        QByteArray body;
    } cases[] = {
        {"/ok", true, 200, "bonjour"},
        {"/cree", true, 201, "créé"},
        {"/absent", false, 404, ""},
        {"/erreur", false, 500, ""},
    };
    // One client goes through all the cases although the server closes the connection after each
    // answer, so HttpGetReuse must cope with a connection that is gone.
    HttpClient client;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        // Old content must not survive a GET: /ok replaces it with the body, /absent leaves it
        // empty although the server sent a page.
        QByteArray response = "ancien";
        int status = -1;
        EXPECT_EQ(HttpGet(Url(c.path), response, status), c.ok);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(response, c.body);

        response = "ancien";
        status = -1;
        EXPECT_EQ(HttpGetReuse(&client, Url(c.path), response, status), c.ok);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(response, c.body);

        // A form post appends whatever body came, error pages included.
        response = "[";
        status = -1;
        EXPECT_EQ(HttpPostForm(Url(c.path), "a=1", response, status), c.ok);
        EXPECT_EQ(status, c.status);
        // The '[' shows that earlier content is kept and the size that a body was added, so
        // /absent gives "[page absente".
        EXPECT_TRUE(response.startsWith('[') && response.size() > 1);

        EXPECT_EQ(HttpPostUrl(Url(c.path)), c.ok);
    }
    int status = -1;
    QByteArray response;
    EXPECT_FALSE(HttpGetReuse(nullptr, Url("/ok"), response, status));
    EXPECT_EQ(status, 0);
}

TEST_F(HttpCallsTest, UnansweredRequestsFailWithStatusZero)
{
    QElapsedTimer timer;
    timer.start();
    QByteArray response = "ancien";
    int status = -1;
    EXPECT_FALSE(HttpGet(Url("/lent"), response, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(response.isEmpty());
    // Just under three seconds: the call must wait for its limit and not fail at once, yet give up
    // before the four seconds of the route.
    EXPECT_GE(timer.elapsed(), 2900);
    // The slow peer answers after four seconds: its reply would fail the
    // checks above, so this bound only catches a wait without limit and
    // leaves room for a loaded machine.
    EXPECT_LT(timer.elapsed(), 8000);

    // Kept in a variable so the calls below all meet the same closed port. Status goes back to -1
    // before each call that reports one, so a 0 can only come from the call itself.
    const QString refused = Closed("/ok");
    status = -1;
    EXPECT_FALSE(HttpGet(refused, response, status));
    EXPECT_EQ(status, 0);
    status = -1;
    EXPECT_FALSE(HttpPostForm(refused, "a=1", response, status));
    EXPECT_EQ(status, 0);
    status = -1;
    EXPECT_FALSE(HttpPostMultipart(refused, QStringLiteral("f"), QStringLiteral("n"), "x", status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(HttpPostUrl(refused));
}

TEST_F(HttpCallsTest, FailedGetWritesOneTraceLineWithoutTheQuery)
{
    // A trace of its own: other test programs may write theirs meanwhile.
    QTemporaryDir temp;
    const QByteArray oldTemp = qgetenv("TEMP");
    qputenv("TEMP", temp.path().toUtf8());
    // An ASSERT returns from the test at once, so TEMP is put back by a destructor. This object is
    // declared after temp and so destroyed before it: the variable stops naming the folder before
    // the folder is removed.
    struct RestoreTemp
    {
        QByteArray value;
        ~RestoreTemp() { value.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", value); }
    } restore{qEnvironmentVariableIsSet("TEMP") ? oldTemp : QByteArray()};
    // Checked before the log is deleted and counted, as a path outside the folder could be a log
    // that others write to.
    ASSERT_TRUE(TraceLogPath().startsWith(temp.path()));
    GlobalParams.ModeDebug = true;
    QFile::remove(TraceLogPath());
    QByteArray response;
    int status = 0;
    HttpClient client;
    ASSERT_FALSE(HttpGet(Url("/absent?cle=secret123"), response, status));
    ASSERT_FALSE(HttpGetReuse(&client, Url("/erreur"), response, status));
    ASSERT_TRUE(HttpGet(Url("/ok"), response, status));
    // Trimming removes the last line end, which would otherwise add an empty item to the split.
    // Three calls with two failures give two lines, so a success writes none.
    const QList<QByteArray> lines = Trace().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    // The status part must follow the path directly, so this match fails if the query is kept in
    // the line.
    EXPECT_TRUE(lines[0].contains(QByteArray("HTTP ECHEC : " + Url("/absent").toUtf8() + " / Code HTTP : 404 / Socket : 0")))
        << lines[0].constData();
    EXPECT_TRUE(lines[1].contains(QByteArray("HTTP MULTI ECHEC : " + Url("/erreur").toUtf8() + " / Code HTTP : 500")))
        << lines[1].constData();
    EXPECT_FALSE(Trace().contains("secret123"));

    GlobalParams.ModeDebug = false;
    QFile::remove(TraceLogPath());
    HttpGet(Url("/absent"), response, status);
    EXPECT_FALSE(QFile::exists(TraceLogPath()));
}

TEST_F(HttpCallsTest, MultipartPostsSendTheExactBody)
{
    // The length is given because of the NUL inside: 7 letters, CR, LF, the NUL and 7 more letters
    // make 17.
    const QByteArray content("contenu\r\n\0binaire", 17);
    for (const bool withProgress : {false, true}) {
        SCOPED_TRACE(withProgress);
        s_server->ClearRequests();
        int status = -1;
        const bool ok =
            withProgress
                ? HttpPostMultipartWithProgress(Url("/ok"), QStringLiteral("doc"), QStringLiteral("a b.pdf"), content,
                                                [](const QString &, qint64) {}, status)
                : HttpPostMultipart(Url("/ok"), QStringLiteral("doc"), QStringLiteral("a b.pdf"), content, status);
        EXPECT_TRUE(ok);
        EXPECT_EQ(status, 200);
        const auto requests = s_server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        const QByteArray type = requests[0].Header("Content-Type");
        ASSERT_TRUE(type.startsWith("multipart/form-data, boundary=")) << type.constData();
        // The boundary is chosen within the call, so it is read back from the header to build the
        // body expected.
        const QByteArray boundary = type.mid(int(strlen("multipart/form-data, boundary=")));
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].body, MultipartBody(boundary, QStringLiteral("doc"), QStringLiteral("a b.pdf"), content));
    }
}

TEST_F(HttpCallsTest, UploadProgressReportsSizeBlocksAndEnd)
{
    const QByteArray content(200000, 'z');
    // A 500 answer changes only the result and the status: the body was still sent, so the same
    // checks on the progress steps apply.
    for (const char *path : {"/ok", "/erreur"}) {
        SCOPED_TRACE(path);
        QList<std::pair<QString, qint64>> calls;
        int status = -1;
        const bool ok = HttpPostMultipartWithProgress(
            Url(path), QStringLiteral("doc"), QStringLiteral("gros.bin"), content,
            [&](const QString &text, qint64 n) { calls.append({text, n}); }, status);
        EXPECT_EQ(ok, QByteArray(path) == "/ok");
        EXPECT_EQ(status, QByteArray(path) == "/ok" ? 200 : 500);
        // The call's own boundary is not known here, but a boundary has a fixed length of 25
        // characters, so a new one gives a body of the same size.
        const qint64 size = MultipartBody(NewMultipartBoundary(), QStringLiteral("doc"), QStringLiteral("gros.bin"),
                                          content)
                                .size();
        ASSERT_GE(calls.size(), 4);
        EXPECT_EQ(calls.first(), std::make_pair(QString(QStringLiteral("Taille : ") + QString::number(size)), size));
        EXPECT_EQ(calls.last(), std::make_pair(QStringLiteral("fin"), qint64(0)));
        EXPECT_TRUE(calls.contains(std::make_pair(QStringLiteral("Resolving begin"), qint64(0))));
        EXPECT_TRUE(calls.contains(std::make_pair(QStringLiteral("Resolving end"), qint64(0))));
        qint64 written = 0;
        for (const auto &[text, n] : calls)
            if (text.startsWith(QStringLiteral("HR_WriteCount : "))) {
                EXPECT_EQ(text, QStringLiteral("HR_WriteCount : ") + QString::number(n));
                written += n;
            }
        EXPECT_GE(written, size); // the headers go with the first block
    }
}

TEST_F(HttpCallsTest, SupportTicketsPostEncodedFormsToTheSetHost)
{
    const QString none = CreateSupportTicket(QStringLiteral("x"), {}, {}, {}, {});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_TRUE(s_server->Requests().empty()); // no host set: nothing sent

    // The host is set with a slash at its end, while the targets checked below start with a single
    // one, so joining host and path must not double it.
    QSettings().setValue(QStringLiteral("Deploiement/ServeurTickets"), Url("/"));
    EXPECT_EQ(CreateSupportTicket(QStringLiteral("Émile Dubois"), QStringLiteral("e.d@ecole.example"),
                                  QStringLiteral("+32 2"), QStringLiteral("Bulletins"),
                                  QStringLiteral("a&b=c\r\nfin")),
              QStringLiteral("4711"));
    {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        ShowSupportTicketStatus(QStringLiteral("4711"), QStringLiteral("e.d@ecole.example"));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Information);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("HTTP : 200\r\nRéponse : Ouvert"));
    }
    const auto requests = s_server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/ostickets/api/create_ticket.php");
    EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[0].body, "name=%C9mile%20Dubois&email=e.d%40ecole.example&phone=%2B32%202&subject=Bulletins"
                                "&message=a%26b%3Dc%0D%0Afin");
    // The message holds an & of its own, which would make a sixth part if it were sent as it is.
    EXPECT_EQ(requests[0].body.split('&').size(), 5);
    EXPECT_EQ(requests[1].target, "/ostickets/api/get_ticket_status.php");
    EXPECT_EQ(requests[1].body, "ticket=4711&email=e.d%40ecole.example");
}

TEST_F(HttpCallsTest, DownloadsWriteTheWholeFileOrNothing)
{
    QTemporaryDir dir;
    const struct
    {
        QString url;
        bool ok;
        QByteArray content;
    } cases[] = {
        {Url("/fichier"), true, kFileBytes},
        {Url("/vide"), true, QByteArray()},
        {Url("/absent"), false, {}},
        {Url("/erreur"), false, {}},
        {Closed("/fichier"), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        // Each URL is tried with no file at the target and with an old one: a success replaces it
        // and a failure leaves it as it was.
        for (const bool existed : {false, true}) {
            const QString file = dir.filePath(QStringLiteral("module.bin"));
            QFile::remove(file);
            if (existed) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write("ancien");
            }
            QList<std::pair<qint64, qint64>> steps;
            const bool ok = DownloadFile(
                c.url, file,
                [&](const QString &caption, const QString &detail, qint64 pos, qint64 max) {
                    EXPECT_EQ(caption, QStringLiteral("Progression du téléchargement"));
                    EXPECT_EQ(detail, QStringLiteral("détail"));
                    steps.append({pos, max});
                },
                777);
            EXPECT_EQ(ok, c.ok);
            if (c.ok) {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), c.content);
                EXPECT_EQ(QFileInfo(file).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
                ASSERT_GE(steps.size(), 2);
                // The maximum is the 777 the caller gave, not the real size. For /fichier the last
                // two steps are 5000 of 777 and then 777 of 777.
                EXPECT_EQ(steps[steps.size() - 2], std::make_pair(qint64(c.content.size()), qint64(777)));
                EXPECT_EQ(steps.last(), std::make_pair(qint64(777), qint64(777)));
                // The last step is left out, since it goes to the maximum and may be lower than
                // the one before, as from 5000 to 777.
                for (int i = 1; i < steps.size() - 1; ++i)
                    EXPECT_GE(steps[i].first, steps[i - 1].first);
            } else {
                EXPECT_TRUE(steps.isEmpty());
                EXPECT_EQ(QFile::exists(file), existed);
                if (existed) {
                    QFile f(file);
                    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                    EXPECT_EQ(f.readAll(), "ancien");
                }
            }
            // Any other file listed in the folder, such as a partial download under a second name,
            // would raise the count.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), QFile::exists(file) ? 1 : 0);
        }
    }
    // Progress is optional.
    EXPECT_TRUE(DownloadFile(Url("/fichier"), dir.filePath(QStringLiteral("b")), {}, 0));
    // A folder that does not exist raises; nothing is left.
    EXPECT_THROW(DownloadFile(Url("/fichier"), dir.filePath(QStringLiteral("nulle/part/c")), {}, 0), Exception);
}

TEST_F(HttpCallsTest, RemoteSizeAndExistence)
{
    // Size and existence are separate answers. /sans-taille exists but tells no length, so its
    // size is -1 and one box is shown, while a failed request gives -1 without a box. /vide has a
    // true size of 0, and /cree has 6 because each é takes two bytes in UTF-8.
    const struct
    {
        QString url;
        qint64 size;
        bool exists;
        int boxes;
    } cases[] = {
        {Url("/fichier"), 5000, true, 0}, {Url("/vide"), 0, true, 0},        {Url("/sans-taille"), -1, true, 1},
        {Url("/cree"), 6, true, 0},       {Url("/absent"), -1, false, 0},    {Url("/erreur"), -1, false, 0},
        {Closed("/fichier"), -1, false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_EQ(GetRemoteFileSize(QStringLiteral("QUIO"), c.url), c.size);
        ASSERT_EQ(boxes.Shown().size(), c.boxes);
        if (c.boxes)
            EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Une erreur est survenue lors de l'accès au fichier web"));
        EXPECT_EQ(UrlExists(c.url), c.exists);
    }
    const auto requests = s_server->Requests();
    ASSERT_FALSE(requests.empty());
    // The first URL was asked for twice, first by GetRemoteFileSize with the agent it was given,
    // then by UrlExists with its own.
    EXPECT_EQ(requests[0].Header("User-Agent"), "QUIO");
    EXPECT_EQ(requests[1].Header("User-Agent"), "CheckFile");
}

TEST_F(HttpCallsTest, SupportModuleDownloadAsksTheSizeFirst)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("support.bin"));
    QList<std::pair<qint64, qint64>> steps;
    const DownloadProgress progress = [&](const QString &caption, const QString &detail, qint64 pos, qint64 max) {
        EXPECT_EQ(caption, QStringLiteral("Module"));
        EXPECT_EQ(detail, QStringLiteral("Étape 1"));
        steps.append({pos, max});
    };
    ASSERT_TRUE(DownloadSupportModule(Url("/fichier"), file, QStringLiteral("Module"), QStringLiteral("Étape 1"),
                                      progress));
    EXPECT_EQ(QFileInfo(file).size(), 5000);
    ASSERT_FALSE(steps.isEmpty());
    EXPECT_EQ(steps.last(), std::make_pair(qint64(5000), qint64(5000)));
    // No size was passed in, so a maximum of 5000 from the first step on shows that it was asked
    // for before the download.
    for (const auto &step : steps)
        EXPECT_EQ(step.second, 5000);

    for (const QString &url : {Closed("/fichier"), Url("/absent")}) {
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(DownloadSupportModule(url, dir.filePath(QStringLiteral("autre.bin")), {}, {}, {}));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Impossible de télécharger le module de support. Erreur n°100101"));
        EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("autre.bin"))));
    }
}

TEST_F(HttpCallsTest, AnUnknownAuthorityIsRefused)
{
    // SetUp wrote the test CA here; without it the calls have no authority that vouches for the
    // server's certificate.
    QSettings().remove(QStringLiteral("Deploiement/FichierCA"));
    QTemporaryDir dir;
    QByteArray response;
    int status = -1;
    EXPECT_FALSE(HttpGet(Url("/ok"), response, status));
    EXPECT_EQ(status, 0);
    status = -1;
    EXPECT_FALSE(HttpPostForm(Url("/ok"), "a=1", response, status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(UrlExists(Url("/ok")));
    EXPECT_FALSE(DownloadFile(Url("/fichier"), dir.filePath(QStringLiteral("f")), {}, 0));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("f"))));
    // The handshake failed before any request reached the server.
    EXPECT_TRUE(s_server->Requests().empty());
}

TEST(TextSocket, ExchangesTextAndRaisesSocketErrors)
{
    EchoServer echo("220 prêt\r\n");
    QByteArray greeting = "x";
    auto socket = OpenTextSocket(QStringLiteral("127.0.0.1"), echo.Port(), greeting);
    EXPECT_EQ(greeting, "220 prêt\r\n");
    // The commands go without a line end, with one, and as raw bytes with a NUL, whose length is
    // given for that reason.
    const struct
    {
        QByteArray command;
    } commands[] = {{"PING"}, {"USER a b\n"}, {QByteArray("\0\1", 2)}};
    for (const auto &c : commands) {
        QByteArray reply;
        SocketSendReceive(*socket, c.command, reply);
        EXPECT_EQ(reply, c.command); // nothing added on the way
    }
    CloseTextSocket(*socket);

    EXPECT_THROW(OpenTextSocket(QStringLiteral("127.0.0.1"), ClosedPort(), greeting), ENetworkError);

    // A peer that leaves without a word gives an empty text, not an error.
    EchoServer mute("", true);
    greeting = "x";
    auto closed = OpenTextSocket(QStringLiteral("127.0.0.1"), mute.Port(), greeting, 5000);
    EXPECT_TRUE(greeting.isEmpty());
    CloseTextSocket(*closed);

    // This peer sends nothing but keeps the connection open, so the wait of 300 ms must end in an
    // error, unlike the peer above that closed it. The lower bound leaves 10 ms for the clock's
    // rounding.
    EchoServer silent("");
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(OpenTextSocket(QStringLiteral("127.0.0.1"), silent.Port(), greeting, 300), ENetworkError);
    EXPECT_GE(timer.elapsed(), 290);
    EXPECT_LT(timer.elapsed(), 5000);
}

} // namespace

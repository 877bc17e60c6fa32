/*
 * Checks which HTTP calls obey the system's proxy variables and which ignore them. Two local
 * servers, one HTTPS and one plain HTTP, answer the calls, and a recording proxy stands beside
 * them. Each case sets the variables through a ProxyEnvironment that lasts only for its scope,
 * makes the call, then compares what the server received with the request lines the proxy saw. The
 * servers and the proxy live for the whole suite, so their records must be emptied between cases
 * or one case would count the requests of another.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include "core/Class_UpdateChecker.h"
#include "core/HttpCalls.h"
#include "core/tests/http/LocalServers.h"
#include "tests/support/httpproxy/HttpProxyPeer.h"

#include <functional>

using namespace localservers;
using httpproxy::ProxyEnvironment;
using httpproxy::ProxyPeer;

namespace {

// 3000 bytes is the size that both the download and the remote size query are checked against.
const QByteArray kProxiedBytes(3000, 'q');

class HttpProxies : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki;
        const std::map<QByteArray, Route> routes{
            {"/version_serveur.txt", {200, "1.1.999.410\r\n"}},
            {"/fichier", {200, kProxiedBytes}},
            {"/formulaire", {200, "recu"}},
        };
        s_tls = new HttpsServer(*s_pki, routes);
        // Built without key material, this one speaks plain HTTP: a proxy then sees the real
        // method and URL instead of a CONNECT.
        s_plain = new HttpsServer(routes);
        s_proxy = new ProxyPeer;
    }
    static void TearDownTestSuite()
    {
        delete s_proxy;
        delete s_plain;
        delete s_tls;
        delete s_pki;
    }
    void SetUp() override
    {
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s_tls->ClearRequests();
        s_plain->ClearRequests();
        s_proxy->Take();
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    // Reading empties the proxy's record, so call this once per checked step: a second call
    // returns only what came in since.
    static QStringList ProxiedLines()
    {
        QStringList lines;
        for (const auto &r : s_proxy->Take())
            lines << QString::fromUtf8(r.line);
        return lines;
    }
    // Keeps what follows the scheme, the form a CONNECT line uses: with "https" the separator is
    // found at 5, so the text from position 8 on is kept.
    static QString Authority(const HttpsServer *server)
    {
        return server->Url("").mid(server->Url("").indexOf(QLatin1String("://")) + 3);
    }

    static TestPki *s_pki;
    static HttpsServer *s_tls;
    static HttpsServer *s_plain;
    static ProxyPeer *s_proxy;
};

TestPki *HttpProxies::s_pki = nullptr;
HttpsServer *HttpProxies::s_tls = nullptr;
HttpsServer *HttpProxies::s_plain = nullptr;
ProxyPeer *HttpProxies::s_proxy = nullptr;

TEST_F(HttpProxies, TheVersionCheckFollowsTheProxyVariablesAsLibcurlReadsThem)
{
    const QByteArray proxy = s_proxy->Url();
    const struct
    {
        const char *name;
        QList<std::pair<const char *, QByteArray>> variables;
        // True when the proxy must see a CONNECT, false when the check must go straight to the
        // server.
        bool tunnelled;
    } cases[] = {
        {"none", {}, false},
        {"https_proxy", {{"https_proxy", proxy}}, true},
        {"HTTPS_PROXY", {{"HTTPS_PROXY", proxy}}, true},
        {"all_proxy", {{"all_proxy", proxy}}, true},
        // http_proxy serves http:// addresses only.
        {"http_proxy only", {{"http_proxy", proxy}}, false},
        {"no_proxy names the host", {{"https_proxy", proxy}, {"no_proxy", "127.0.0.1"}}, false},
        {"NO_PROXY of every host", {{"https_proxy", proxy}, {"NO_PROXY", "*"}}, false},
        {"no_proxy names another host", {{"https_proxy", proxy}, {"no_proxy", "maj.example"}}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt on each pass, so the variables of the former case are gone: the http_proxy case
        // would otherwise still find all_proxy set.
        const ProxyEnvironment env(c.variables);
        // One build behind what the server publishes, 409 against 410, so an update is due by
        // whichever route the file arrives.
        TUpdateChecker checker(s_tls->Url("/version_serveur.txt"), QStringLiteral("1.1.999.409"));
        EXPECT_TRUE(checker.IsUpdateAvailable());
        EXPECT_EQ(checker.LatestVersion(), QStringLiteral("1.1.999.410"));
        // The server gets one request either way; only the proxy's record below tells the two
        // routes apart.
        EXPECT_EQ(s_tls->Requests().size(), 1u);
        s_tls->ClearRequests();
        EXPECT_EQ(ProxiedLines(),
                  c.tunnelled ? QStringList{QStringLiteral("CONNECT %1 HTTP/1.1").arg(Authority(s_tls))}
                              : QStringList{});
    }
}

// Uses the plain server, where a proxied call shows the proxy its method and full URL. Each call
// runs twice, once with http_proxy alone and once with no_proxy naming the host as well.
TEST_F(HttpProxies, DownloadsAndExistenceChecksGoThroughTheSystemsProxy)
{
    const QString url = s_plain->Url("/fichier");
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("fichier.bin"));
    const struct
    {
        const char *name;
        const char *method;
        std::function<bool()> call;
    } calls[] = {
        {"DownloadFile", "GET",
         [&] { return DownloadFile(url, target, {}, 0) && QFile(target).size() == kProxiedBytes.size(); }},
        {"UrlExists", "HEAD", [&] { return UrlExists(url); }},
        {"GetRemoteFileSize", "HEAD",
         [&] { return GetRemoteFileSize(QStringLiteral("QUIO"), url) == kProxiedBytes.size(); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        {
            const ProxyEnvironment env({{"http_proxy", s_proxy->Url()}});
            EXPECT_TRUE(c.call());
            EXPECT_EQ(ProxiedLines(),
                      QStringList{QStringLiteral("%1 %2 HTTP/1.1").arg(QLatin1String(c.method), url)});
        }
        {
            const ProxyEnvironment env({{"http_proxy", s_proxy->Url()}, {"no_proxy", "127.0.0.1"}});
            EXPECT_TRUE(c.call());
            EXPECT_EQ(ProxiedLines(), QStringList{});
        }
        // One request was forwarded by the proxy and one came direct, so the server counts two.
        EXPECT_EQ(s_plain->Requests().size(), 2u);
        s_plain->ClearRequests();
        QFile::remove(target);
    }
}

TEST_F(HttpProxies, PostsAndShortGetsIgnoreTheProxyVariables)
{
    // All three variables point at the proxy for the whole test, so a call that read one of them
    // would leave a line there.
    const ProxyEnvironment env(
        {{"http_proxy", s_proxy->Url()}, {"https_proxy", s_proxy->Url()}, {"all_proxy", s_proxy->Url()}});
    // Shared by both passes of the loop, so in the second one HttpGetReuse gets a client already
    // used with the other server.
    HttpClient client;
    for (const HttpsServer *server : {s_tls, s_plain}) {
        const QString url = server->Url("/formulaire");
        const struct
        {
            const char *name;
            std::function<bool()> call;
        } calls[] = {
            {"HttpPostUrl", [&] { return HttpPostUrl(url); }},
            {"HttpPostForm",
             [&] {
                 QByteArray response;
                 int status = 0;
                 return HttpPostForm(url, "a=1", response, status) && response == "recu";
             }},
            {"HttpPostMultipart",
             [&] {
                 int status = 0;
                 return HttpPostMultipart(url, QStringLiteral("f"), QStringLiteral("x.xml"), "<x/>", status);
             }},
            {"HttpPostMultipartWithProgress",
             [&] {
                 int status = 0;
                 return HttpPostMultipartWithProgress(
                     url, QStringLiteral("f"), QStringLiteral("x.xml"), "<x/>",
                     [](const QString &, qint64) {}, status);
             }},
            {"HttpGet",
             [&] {
                 QByteArray response;
                 int status = 0;
                 return HttpGet(url, response, status) && response == "recu";
             }},
            {"HttpGetReuse",
             [&] {
                 QByteArray response;
                 int status = 0;
                 return HttpGetReuse(&client, url, response, status) && response == "recu";
             }},
        };
        for (const auto &c : calls) {
            SCOPED_TRACE(std::string(c.name) + " " + url.toStdString());
            EXPECT_TRUE(c.call());
            EXPECT_EQ(server->Requests().size(), 1u);
            const_cast<HttpsServer *>(server)->ClearRequests();
            EXPECT_EQ(ProxiedLines(), QStringList{});
        }
    }
    // The same variables do carry a call that follows them.
    EXPECT_TRUE(UrlExists(s_plain->Url("/fichier")));
    // Shows that the empty lists above were not due to a proxy that could not be reached.
    EXPECT_EQ(ProxiedLines().size(), 1);
}

} // namespace

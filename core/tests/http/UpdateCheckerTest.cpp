/*
 * Checks how versions are compared, how the server address is built from a setting, and how a
 * published version is fetched over HTTPS. The first two tests need no server. The others run in a
 * fixture that starts one local server for the whole suite, empties its request log before each
 * test and names the test certificate authority in the settings. QSettings outlives a single test,
 * so whoever writes the Deploiement group also removes it at the end.
 */
#include <gtest/gtest.h>

#include <QSettings>

#include "core/Class_UpdateChecker.h"
#include "core/tests/http/LocalServers.h"

namespace {

using localservers::HttpsServer;
using localservers::TestPki;

TEST(CompareVersions, NumberByNumberAndEndsOnAnyText)
{
    // As numbers 10 is above 9, so "1.10" against "1.9" gives 1, where a comparison of the texts
    // would give -1. Missing parts count as 0, and a character that is no digit separates like a
    // point: "1a3" equals "1.3". The rows of 20 digits and more do not fit a 64-bit integer, so
    // the comparison cannot rest on a plain conversion.
    const struct
    {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"1.10", "1.9", 1},
        {"1.9", "1.10", -1},
        {"1.2", "1.2.0", 0},
        {"1.2.0.0", "1.2", 0},
        {"1.2.1", "1.2", 1},
        {"1.1.999.409", "1.1.999.410", -1},
        {"1.1.999.410", "1.1.999.410", 0},
        {"01.002", "1.2", 0},
        {"", "", 0},
        {"", "0.0", 0},
        {"", "1", -1},
        {"1", "", 1},
        {"1.2.", "1.2", 0},
        {"1..2", "1.0.2", 0},
        {"...", "", 0},
        {"1.2a", "1.2", 0},
        {"1a3", "1.3", 0},
        {"v2", "1", -1}, // "v" counts as a 0 before the 2
        {"abc", "", 0},
        {"1.2-3", "1.2.3", 0},
        {"1.3 ", "1.3", 0},
        {"99999999999999999999999", "99999999999999999999998", 1},
        {"1.99999999999999999999", "2", -1},
    };
    for (const auto &c : cases) {
        const QString a = QString::fromUtf8(c.a);
        const QString b = QString::fromUtf8(c.b);
        EXPECT_EQ(TUpdateChecker::CompareVersions(a, b), c.expected) << c.a << " / " << c.b;
        // Swapping the operands must negate the result; a row expecting 0 must give 0 both ways.
        EXPECT_EQ(TUpdateChecker::CompareVersions(b, a), -c.expected) << c.b << " / " << c.a;
    }
}

TEST(UpdateServerUrl, HttpsHostFromTheDeploymentSetting)
{
    const struct
    {
        const char *setting; // nullptr: not set
        const char *expected;
    } cases[] = {
        {nullptr, ""},
        {"   ", ""},
        {"maj.example", "https://maj.example/version_serveur.txt"},
        {" https://maj.example/ ", "https://maj.example/version_serveur.txt"},
        {"HTTPS://maj.example:8443", "HTTPS://maj.example:8443/version_serveur.txt"},
        {"http://maj.example", ""},
        {"ftp://maj.example", ""},
    };
    const QString key = QStringLiteral("Deploiement/ServeurMiseAJour");
    for (const auto &c : cases) {
        // A null row removes the key, which is not the same as storing blanks; both must end in an
        // empty address.
        if (c.setting)
            QSettings().setValue(key, QString::fromUtf8(c.setting));
        else
            QSettings().remove(key);
        EXPECT_EQ(UpdateServerUrl(QStringLiteral("/version_serveur.txt")), QString::fromUtf8(c.expected))
            << (c.setting ? c.setting : "(absent)");
    }
    // The last row leaves a value behind; without this later tests would see it.
    QSettings().remove(QStringLiteral("Deploiement"));
}

class UpdateCheckerServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pki = new TestPki;
        s_server = new HttpsServer(*s_pki, {
                                               {"/version.txt", {200, "1.1.999.410\r\n"}},
                                               {"/vide.txt", {200, " \r\n"}},
                                               {"/absente.txt", {404, "9.9.9.9"}},
                                               {"/panne.txt", {500, "9.9.9.9"}},
                                               {"/page.txt", {200, "9.9 <html>maintenance</html>"}},
                                               {"/nul.txt", {200, QByteArray("2.0\0 9.9", 8)}},
                                           });
    }
    static void TearDownTestSuite()
    {
        // The server was built on the key set, so it goes first.
        delete s_server;
        delete s_pki;
    }
    void SetUp() override
    {
        // Set again for each test, since TearDown removes the whole group and one test removes the
        // key itself.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s_server->ClearRequests();
    }
    void TearDown() override { QSettings().remove(QStringLiteral("Deploiement")); }

    static TestPki *s_pki;
    static HttpsServer *s_server;
};

TestPki *UpdateCheckerServer::s_pki = nullptr;
HttpsServer *UpdateCheckerServer::s_server = nullptr;

TEST_F(UpdateCheckerServer, PublishedVersionAgainstTheProgramsOwn)
{
    // A text that is not a plain version is still reported as the latest but must not count as an
    // update: the maintenance page begins with 9.9, above 1.0, yet false is expected. A NUL ends
    // the text, so "2.0" is left of that page.
    const struct
    {
        const char *path;
        const char *current;
        const char *latest;
        bool available;
    } cases[] = {
        {"/version.txt", "1.1.999.409", "1.1.999.410", true},
        {"/version.txt", "1.1.999.410", "1.1.999.410", false},
        {"/version.txt", "1.1.999.410.0", "1.1.999.410", false},
        {"/version.txt", "1.2", "1.1.999.410", false},
        {"/version.txt", "", "1.1.999.410", true},
        {"/vide.txt", "0.1", "", false},
        {"/vide.txt", "", "", false},
        {"/absente.txt", "1.0", "", false},
        {"/panne.txt", "1.0", "", false},
        {"/page.txt", "1.0", "9.9 <html>maintenance</html>", false},
        {"/nul.txt", "1.0", "2.0", true},
    };
    for (const auto &c : cases) {
        // A new checker for each row, because a version once found is kept by the object.
        TUpdateChecker checker(s_server->Url(c.path), QString::fromUtf8(c.current));
        EXPECT_EQ(checker.IsUpdateAvailable(), c.available) << c.path << " " << c.current;
        EXPECT_EQ(checker.LatestVersion(), QString::fromUtf8(c.latest)) << c.path;
    }
}

TEST_F(UpdateCheckerServer, AFoundVersionIsKeptAndAFailedFetchTriedAgain)
{
    TUpdateChecker found(s_server->Url("/version.txt"), QStringLiteral("1.0"));
    EXPECT_EQ(found.GetLatestVersion(), QStringLiteral("1.1.999.410"));
    EXPECT_TRUE(found.IsUpdateAvailable());
    // Two calls but one request: the second answer comes from the kept version.
    EXPECT_EQ(s_server->Requests().size(), 1u);

    s_server->ClearRequests();
    TUpdateChecker missing(s_server->Url("/absente.txt"), QStringLiteral("1.0"));
    EXPECT_EQ(missing.GetLatestVersion(), QString());
    EXPECT_FALSE(missing.IsUpdateAvailable());
    const auto requests = s_server->Requests();
    // ASSERT ends the test here, so the indexing below cannot run past a shorter list. The 404
    // left nothing to keep, hence one request for each of the two calls.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Header("User-Agent"), "QUIO");
    EXPECT_EQ(requests[0].Header("Cache-Control"), "no-cache");
    EXPECT_EQ(requests[1].target, "/absente.txt");
}

TEST_F(UpdateCheckerServer, UnverifiedOrUnreachableServersLookEmpty)
{
    const QString closed = QStringLiteral("https://127.0.0.1:%1/version.txt").arg(localservers::ClosedPort());
    EXPECT_EQ(TUpdateChecker::FetchText(closed), QString());
    EXPECT_EQ(TUpdateChecker::FetchText(QString()), QString());

    // Without the school's authority the test server's certificate is refused.
    QSettings().remove(QStringLiteral("Deploiement/FichierCA"));
    TUpdateChecker checker(s_server->Url("/version.txt"), QStringLiteral("1.0"));
    EXPECT_FALSE(checker.IsUpdateAvailable());
    EXPECT_EQ(checker.LatestVersion(), QString());
    // The certificate is judged during the TLS handshake, before any HTTP is sent, so the log
    // stays empty.
    EXPECT_TRUE(s_server->Requests().empty());
}

} // namespace

/*
 * Runs the program's HTTP calls through tables of cases, each holding a closure that makes one
 * call, then checks the returned bool and the reason left in the trace log. The fixture makes a
 * new TLS peer for each test, writes its CA to the settings and points TEMP at a folder of its
 * own, so the trace is kept apart from other programs' logs. Within a test the cases share the
 * peer and the trace, so each takes the trace before the next one runs.
 */
#include <gtest/gtest.h>

#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/base/TraceLogs.h"
#include "tests/support/httpproxy/HostileHttpPeer.h"
#include "tests/support/main/PeakMemory.h"
#include "tests/support/main/TestPki.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

// The program's calls against peers that redirect elsewhere, drip their
// answer or send far more than any answer should hold.

using hostilepeer::HostileHttpPeer;

namespace hostilecalls {

class HostileCalls : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_pki = new TestPki; }
    static void TearDownTestSuite()
    {
        delete s_pki;
        s_pki = nullptr;
    }
    void SetUp() override
    {
        peer = std::make_unique<HostileHttpPeer>(s_pki->CertFile(), s_pki->KeyFile());
        // The peer's certificate comes from this CA; without the setting the calls would refuse it
        // before reaching any route.
        QSettings().setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        // A trace of its own, where the calls' reasons are read.
        oldTemp = qgetenv("TEMP");
        qputenv("TEMP", temp.path().toUtf8());
        GlobalParams.ModeDebug = true;
    }
    void TearDown() override
    {
        GlobalParams.ModeDebug = false;
        // A null value means TEMP was not set, which is restored by unsetting it, not by leaving
        // it empty.
        oldTemp.isNull() ? qunsetenv("TEMP") : qputenv("TEMP", oldTemp);
        // Removing the group also drops DelaiHttpMax, so the short limit of the drip test does not
        // reach later tests.
        QSettings().remove(QStringLiteral("Deploiement"));
        peer.reset();
    }
    // Empties the log as it reads it, so each case sees only its own lines; a missing file gives
    // an empty text, as after a call that logged nothing.
    QByteArray TakeTrace()
    {
        QFile f(TraceLogPath());
        const QByteArray text = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        f.close();
        QFile::remove(TraceLogPath());
        return text;
    }
    QString File(const char *name) const { return temp.filePath(QLatin1String(name)); }

    static TestPki *s_pki;
    QTemporaryDir temp;
    QByteArray oldTemp;
    std::unique_ptr<HostileHttpPeer> peer;
};
TestPki *HostileCalls::s_pki = nullptr;

TEST_F(HostileCalls, RedirectsAreFollowedOnlyOnTheSameHostWithoutLosingTls)
{
    HostileHttpPeer plain;
    plain.On("/f", hostilepeer::Fixed(200, "detourne"));
    peer->On("/f", hostilepeer::Fixed(200, "contenu"));
    peer->On("/vers-http", hostilepeer::Redirect(plain.Base().toUtf8() + "/f"));
    peer->On("/meme-hote", hostilepeer::Redirect("/f"));
    // The target is the same plain peer under the name localhost, so only the host name tells the
    // two apart, and a hit on /f would show that the redirect was followed.
    plain.On("/autre-hote", hostilepeer::Redirect(plain.Base("localhost").toUtf8() + "/f"));
    const QString file = File("fichier.bin");
    struct Case
    {
        const char *what;
        std::function<bool()> call;
        bool ok;
        int plainHits; // requests the plain peer's /f got
        const char *inTrace;
    };
    const Case cases[] = {
        {"download, https to http", [&] { return DownloadFile(peer->Base() + "/vers-http", file, {}, 0); }, false, 0,
         "Redirection refusée"},
        {"exists, https to http", [&] { return UrlExists(peer->Base() + "/vers-http"); }, false, 0,
         "Redirection refusée"},
        {"exists, another host", [&] { return UrlExists(plain.Base() + "/autre-hote"); }, false, 0,
         "Redirection refusée"},
        {"download, another host", [&] { return DownloadFile(plain.Base() + "/autre-hote", file, {}, 0); }, false, 0,
         "Redirection refusée"},
        {"download, same host", [&] { return DownloadFile(peer->Base() + "/meme-hote", file, {}, 0); }, true, 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file);
        EXPECT_EQ(c.call(), c.ok);
        EXPECT_EQ(plain.Hits("/f"), c.plainHits);
        // An empty inTrace is found in any text, so the accepted case sets no condition on the
        // log.
        EXPECT_TRUE(TakeTrace().contains(c.inTrace));
        QFile f(file);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), c.ok ? "contenu" : "");
    }
    // The mirror request of the same host was made.
    EXPECT_EQ(peer->Hits("/f"), 1);
}

TEST_F(HostileCalls, ADrippingServerIsLeftWithinTheTotalTime)
{
    // Data keeps arriving from a dripping peer, so a limit on silence alone would not end these
    // calls; the limit has to cover the total time.
    QSettings().setValue(QStringLiteral("Deploiement/DelaiHttpMax"), 2);
    peer->On("/goutte", hostilepeer::Drip());
    const QString url = peer->Base() + "/goutte";
    int status = -1;
    QByteArray response;
    struct Case
    {
        const char *what;
        std::function<bool()> call;
    };
    const Case cases[] = {
        {"form post", [&] { return HttpPostForm(url, "a=1", response, status); }},
        {"post of a URL", [&] { return HttpPostUrl(url); }},
        {"download", [&] { return DownloadFile(url, File("goutte.bin"), {}, 0); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        status = -1;
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(c.call());
        EXPECT_LT(clock.elapsed(), 5000);
        // Only the form post is given status; the other two leave it at -1 and skip the check.
        if (status != -1) // the calls that report one
            EXPECT_EQ(status, 0);
        EXPECT_TRUE(TakeTrace().contains("Délai dépassé"));
    }
    EXPECT_TRUE(response.isEmpty());
    EXPECT_FALSE(QFile::exists(File("goutte.bin")));
}

TEST_F(HostileCalls, RepliesOverTheirCapAreRefusedWithoutBeingKept)
{
    // The 64-bit type matters: 3072 * kMb is 3221225472, past the 2147483647 a 32-bit int can
    // hold.
    constexpr qint64 kMb = qint64(1) << 20;
    const QString file = File("gros.bin");
    int status = -1;
    QByteArray response;
    struct Case
    {
        const char *what;
        hostilepeer::Behaviour behaviour;
        std::function<bool(const QString &)> call;
        bool ok;
        const char *inTrace;
        QByteArray responseAfter; // a post keeps what it was given, a GET empties it
    };
    const Case cases[] = {
        {"form post, 300 MB unannounced", hostilepeer::Stream(300 * kMb, false),
         [&](const QString &u) { return HttpPostForm(u, "a=1", response, status); }, false, "plus de 64 Mo", "avant:"},
        {"form post, 300 MB announced", hostilepeer::Stream(300 * kMb, true),
         [&](const QString &u) { return HttpPostForm(u, "a=1", response, status); }, false, "plus de 64 Mo", "avant:"},
        {"get, 300 MB announced", hostilepeer::Stream(300 * kMb, true),
         [&](const QString &u) { return HttpGet(u, response, status); }, false, "plus de 64 Mo"},
        {"download, 3 GB announced", hostilepeer::Stream(3072 * kMb, true),
         [&](const QString &u) { return DownloadFile(u, file, {}, 0); }, false, "plus de 2048 Mo"},
        {"download, 80 MB to disk", hostilepeer::Stream(80 * kMb, false),
         [&](const QString &u) { return DownloadFile(u, file, {}, 0); }, true, ""},
    };
    const PeakMemory memory;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        peer->On("/gros", c.behaviour);
        status = -1;
        response = "avant:";
        QFile::remove(file);
        EXPECT_EQ(c.call(peer->Base() + "/gros"), c.ok);
        EXPECT_TRUE(TakeTrace().contains(c.inTrace));
        // A refused stream must stop before 96 MB, which leaves 32 MB above the 64 MB cap for data
        // sent but not yet read. The 3 GB download has a cap of 2048 MB, so it can meet this bound
        // only by being refused on its announced length. For the accepted case the + 1 turns the
        // strict bound into at most 80 MB.
        EXPECT_LT(peer->StreamedBytes(), c.ok ? c.behaviour.streamBytes + 1 : 96 * kMb);
        EXPECT_EQ(QFileInfo(file).size(), c.ok ? c.behaviour.streamBytes : 0);
        if (!c.ok && status != -1)
            EXPECT_EQ(status, 0);
        if (status != -1)
            EXPECT_EQ(response, c.responseAfter);
    }
    // Nothing near the 300 MB offered was ever held.
    EXPECT_LT(memory.GrowthKb(), 200 * 1024);
}

} // namespace hostilecalls

// The database probe that never holds its caller: a listener the test opens
// and closes, and the embedded database's file read, removed, damaged.

#include "core/Database.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// ok stays empty until an answer comes, which keeps a missing answer apart from the answer false.
struct PingReponse
{
    std::optional<bool> ok;
    qint64 ms = -1;
    bool synchrone = false; // answered before PingServerAsync returned
};

// Runs one probe to its answer in a local event loop. delaiMs sets only the guard timer; it is not
// passed to the probe. The callback writes to locals by reference, and contexte ends with them, so
// a late answer must not reach them.
PingReponse PingAttend(const TConnectionProfile &profil, int delaiMs)
{
    QObject contexte;
    QEventLoop boucle;
    PingReponse r;
    QElapsedTimer chrono;
    chrono.start();
    bool retourne = false;
    TDataModule1::PingServerAsync(profil, &contexte, [&](bool ok) {
        r.ok = ok;
        r.ms = chrono.elapsed();
        // retourne turns true only once the call is over, so an answer given from inside the call
        // is recorded as synchronous.
        r.synchrone = !retourne;
        boucle.quit();
    });
    retourne = true;
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &boucle, &QEventLoop::quit);
    garde.start(delaiMs + 3000);
    // Tests for the presence of an answer, not its value. A quit made before exec is lost, so
    // entering the loop after an early answer would wait for the guard.
    if (!r.ok)
        boucle.exec();
    return r;
}

TConnectionProfile PingTcp(quint16 port)
{
    TConnectionProfile p;
    p.kind = SqlDialect::Kind::PostgreSQL;
    p.host = QStringLiteral("127.0.0.1");
    p.port = port;
    return p;
}

TConnectionProfile PingFichier(const QString &path)
{
    TConnectionProfile p;
    p.kind = SqlDialect::Kind::SQLite;
    p.path = path;
    return p;
}

} // namespace

TEST(PingServerAsync, ListenerOpenAnswersTrueThenClosedAnswersFalseWithinTheDelay)
{
    QTcpServer serveur;
    // Port 0 lets the system pick a free one. The listener never speaks a database protocol, so
    // true means only that a connection could be made.
    ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
    const quint16 port = serveur.serverPort();

    const PingReponse ouvert = PingAttend(PingTcp(port), 1500);
    ASSERT_TRUE(ouvert.ok.has_value());
    EXPECT_TRUE(*ouvert.ok);
    EXPECT_FALSE(ouvert.synchrone);

    serveur.close();
    const PingReponse ferme = PingAttend(PingTcp(port), 1500);
    ASSERT_TRUE(ferme.ok.has_value());
    EXPECT_FALSE(*ferme.ok);
    EXPECT_LT(ferme.ms, 1500 + 500);
    EXPECT_FALSE(ferme.synchrone);
}

TEST(PingServerAsync, NoAnswerComesOnceTheContextIsGone)
{
    QTcpServer serveur;
    ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
    int reponses = 0;
    {
        QObject contexte;
        // contexte dies before an event loop has run here, and the 300 ms below leave time for a
        // stray answer to be counted.
        TDataModule1::PingServerAsync(PingTcp(serveur.serverPort()), &contexte, [&](bool) { ++reponses; });
    }
    QEventLoop boucle;
    QTimer::singleShot(300, &boucle, &QEventLoop::quit);
    boucle.exec();
    EXPECT_EQ(reponses, 0);
}

TEST(PingServerAsync, EmbeddedDatabaseFile)
{
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("quio.db"));
    {
        QFile f(base);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The literal has 15 characters; the length of 16 also takes its closing zero byte, which
        // is part of the SQLite header. Leaving the block closes the file, so the bytes are
        // written out before the probe reads them.
        f.write(QByteArray("SQLite format 3", 16) + QByteArray(100, '\0'));
    }
    const QString abime = dir.filePath(QStringLiteral("abime.db"));
    {
        QFile f(abime);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ceci n'est pas une base de données");
    }
    const struct
    {
        const char *cas;
        QString path;
        bool ok;
    } cas[] = {
        {"lisible", base, true},
        {"absent", dir.filePath(QStringLiteral("absent.db")), false},
        {"dossier", dir.path(), false},
        {"autre contenu", abime, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.cas);
        const PingReponse r = PingAttend(PingFichier(c.path), 1500);
        ASSERT_TRUE(r.ok.has_value());
        EXPECT_EQ(*r.ok, c.ok);
        EXPECT_FALSE(r.synchrone);
    }

    // Unreadable: the owner's read bit taken away (an administrator reads
    // through it, so the case only tells something to an ordinary user).
    ASSERT_TRUE(QFile::setPermissions(base, QFileDevice::WriteOwner));
    const PingReponse r = PingAttend(PingFichier(base), 1500);
    ASSERT_TRUE(r.ok.has_value());
    EXPECT_EQ(*r.ok, geteuid() == 0);
    QFile::setPermissions(base, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

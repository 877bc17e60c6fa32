/*
 * These GoogleTest cases check how the communication library copes with hostile replies, both
 * through the exports of the library loaded at run time and through classes and functions called
 * directly. The fixture starts a local HTTPS peer, writes an ini file that points the library at
 * it, and publishes the file's path in an environment variable. Each network test then gives the
 * peer a behaviour for a path, makes one call, and judges the returned text, the peer's hit
 * counters and sometimes time or memory. The remaining tests need no peer: they feed JSON text to
 * the depth and integer limits and to the XML writer, whose file is read back.
 */
#include <gtest/gtest.h>

#include "DllCommunication/CommHttp.h"
#include "DllCommunication/CommJsonLimits.h"
#include "DllCommunication/ConvertJsonCallBackToXML.h"
#include "DllCommunication/Unit_API_Spryng.h"
#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "tests/support/httpproxy/HostileHttpPeer.h"
#include "tests/support/mailpeers/MailPeers.h"
#include "tests/support/main/PeakMemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <functional>
#include <memory>

// Peers that answer what no gateway should: replies nested past any sane
// depth, redirects elsewhere, bytes dripped or streamed without end.

using hostilepeer::HostileHttpPeer;

namespace hostiletests {
QByteArray Nested(int depth, const QByteArray &inner = "1")
{
    // The inner text sits inside the brackets and adds any depth of its own: Nested(3) gives
    // [[[1]]].
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

QByteArray NestedObject(int depth)
{
    // The innermost value is a plain 1, so the depth equals the argument: 2 gives {"a":{"a":1}}.
    QByteArray out;
    for (int i = 0; i < depth; ++i)
        out += "{\"a\":";
    return out + "1" + QByteArray(depth, '}');
}

// The pointer refers to the string's own buffer, so the QString must outlive the call and stay
// unmodified. Callers therefore pass a named variable, not a temporary.
const char16_t *U(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

class HostilePeers : public ::testing::Test
{
protected:
    // One set of certificates serves the whole suite. It must exist before the first SetUp, which
    // takes the peer's certificate and key and the CA file from it.
    static void SetUpTestSuite() { pki = new mailpeers::MailPki; }
    static void TearDownTestSuite()
    {
        delete pki;
        pki = nullptr;
    }
    void SetUp() override
    {
        lib = std::make_unique<QLibrary>(
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUIO_COMM_FILE_NAME)));
        // A fatal failure here skips the test body, but TearDown still runs; peer is then null,
        // which reset() accepts.
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
        peer = std::make_unique<HostileHttpPeer>(pki->Cert("server"), pki->Key("server"));
        // The peer's certificate comes from this same PKI, so the client needs its CA file to
        // accept the connection.
        Set(QStringLiteral("Tls/CaFile"), pki->CaFile());
        Set(QStringLiteral("Reseau/DelaiConnexion"), 5);
        Set(QStringLiteral("Reseau/DelaiTotal"), 20);
        for (const char *key : {"Spryng/Hote", "Spryng/HoteRelais"})
            Set(QLatin1String(key), peer->Base());
        Set(QStringLiteral("Spryng/CleAcces"), QStringLiteral("acces"));
        Set(QStringLiteral("Spryng/JetonMaitre"), QStringLiteral("jeton-maitre"));
        Set(QStringLiteral("Repas/CleApi"), QStringLiteral("cle-repas"));
        qputenv("QUIO_COMM_SETTINGS", dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
    }
    // The variable is removed because the ini file it names disappears with this test's temporary
    // directory. The library is unloaded last, so no text it allocated may still be waiting to be
    // freed.
    void TearDown() override
    {
        qunsetenv("QUIO_COMM_SETTINGS");
        peer.reset();
        lib->unload();
    }
    // Each call opens the file afresh and syncs it, so the value is on disk before the next
    // library call. Tests also use this to change a setting between two calls.
    void Set(const QString &key, const QVariant &value)
    {
        QSettings s(dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
    }
    template <typename Fn>
    Fn Entry(const char *name)
    {
        // A missing export is reported with EXPECT because the ASSERT macros need a function
        // returning void.
        auto fn = reinterpret_cast<Fn>(lib->resolve(name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    // Copies the text before handing the buffer back to the library's own release function, since
    // the caller must not free it with its own allocator. The pointer is taken by reference and
    // nulled so that it cannot be used or freed twice.
    QString Take(char16_t *&text)
    {
        const QString out = text ? QString::fromUtf16(text) : QString();
        Entry<QuioComm_QuioCommFreeString>("QuioCommFreeString")(text);
        text = nullptr;
        return out;
    }
    // EnvoiSmsSpryng: (answered 1, its reply text).
    std::pair<int, QString> SendSms()
    {
        char16_t *reply = nullptr;
        const int ok = Entry<QuioComm_EnvoiSmsSpryng>("EnvoiSmsSpryng")(u"Ecole", u"32470", u"Bonjour", u"jeton",
                                                                        &reply);
        return {ok, Take(reply)};
    }

    static mailpeers::MailPki *pki;
    // GoogleTest builds a new fixture object for each test, so settings and output files never
    // carry over. Being declared before lib and peer, the directory is also destroyed after them.
    QTemporaryDir dir;
    std::unique_ptr<QLibrary> lib;
    std::unique_ptr<HostileHttpPeer> peer;
};
mailpeers::MailPki *HostilePeers::pki = nullptr;

TEST(JsonLimits, DepthCountsBracketsOutsideStringsOnly)
{
    // In the third case the deepest path is object, array, object, array, hence 4. An escaped
    // quote does not end a string, whereas after an escaped backslash the quote does, so the [[
    // that follows counts. Unmatched closing brackets must not take the count below zero: "]]]]["
    // gives 1.
    const struct
    {
        QByteArray text;
        int depth;
    } cases[] = {
        {"1", 0},
        {"[]", 1},
        {R"({"a":[{"b":[]}],"c":{}})", 4},
        {R"(["[[[[", "\"]]", {"k":"{{{"}])", 2},
        {R"(["\\", [[]]])", 3},
        {Nested(256), 256},
        {"]]]][", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommJsonDepth(std::string_view(c.text.constData(), size_t(c.text.size()))), c.depth)
            << c.text.constData();
    // With a cap of 300 the scan gives up at the first level beyond it and returns 301, not 10000.
    const QByteArray deep = Nested(10000);
    EXPECT_EQ(CommJsonDepth(std::string_view(deep.constData(), size_t(deep.size())), 300), 301);

    QString why;
    // Both sides of the boundary are checked: 256 levels still parse, 257 are discarded with a
    // reason.
    EXPECT_FALSE(CommJsonParse(Nested(256).toStdString(), &why).is_discarded());
    EXPECT_TRUE(CommJsonParse(Nested(257).toStdString(), &why).is_discarded());
    EXPECT_TRUE(why.contains(QStringLiteral("256 niveaux"))) << why.toStdString();
}

TEST(JsonLimits, IntegersAreBroughtWithinTheirRangeOrRefused)
{
    // The range is 0 to 50. Numbers outside it take the nearer bound, fractions are cut (2.9 gives
    // 2), and numeric strings count as numbers, even with blanks around them. 18446744073709551615
    // exceeds a signed 64-bit integer; wrapped to -1 it would give 0 instead of 50. Text that is
    // no number, null and arrays yield no value.
    const struct
    {
        const char *json;
        std::optional<qint64> value;
    } cases[] = {
        {"7", 7},
        {"-3", 0},
        {"1e300", 50},
        {"-1e300", 0},
        {"18446744073709551615", 50},
        {"2.9", 2},
        {R"("12")", 12},
        {R"(" 1e300 ")", 50},
        {R"("trois")", std::nullopt},
        {"null", std::nullopt},
        {"[5]", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CommJsonInteger(nlohmann::ordered_json::parse(c.json), 0, 50), c.value) << c.json;
}

TEST_F(HostilePeers, DeeplyNestedRepliesAreRefusedByEveryExportWithoutCrashing)
{
    struct Case
    {
        const char *what;
        QByteArray path;
        QByteArray reply;
        std::function<std::pair<int, QString>()> call;
        bool ok;
        const char *inText;
    };
    const QString reportFile = dir.filePath(QStringLiteral("accuses.xml"));
    auto sms = [this] { return SendSms(); };
    auto reports = [&] {
        char16_t *reply = nullptr;
        const int ok = Entry<QuioComm_GetSmsAccuseSpryng>("GetSmsAccuseSpryng")(u"Ecole", u"cle", U(reportFile),
                                                                                45000.0, &reply);
        return std::pair<int, QString>(ok, Take(reply));
    };
    // No status is taken from this export, so a non-empty table stands for success.
    auto meals = [&] {
        char16_t *result = nullptr;
        const QString url = peer->Base() + QStringLiteral("/V001");
        Entry<QuioComm_LMVGetReservationAllEleveFromDate>("LMVGetReservationAllEleveFromDate")(
            &result, 45000.0, u"ecole", U(url));
        const QString table = Take(result);
        return std::pair<int, QString>(table.isEmpty() ? 0 : 1, table);
    };
    // The accepted cases matter as much as the refused ones: Nested(200) inside an object makes
    // 201 levels, below the limit of 256. In the accepted meal reply the keys become the header
    // line and the nested value is written out as its JSON text, [[[1]]].
    const Case cases[] = {
        {"gateway, arrays", "/v1/messages", Nested(10000), sms, false, "niveaux d'imbrication"},
        {"gateway, objects", "/v1/messages", NestedObject(10000), sms, false, "niveaux d'imbrication"},
        {"gateway, under the limit", "/v1/messages", R"({"id":"m-1","n":)" + Nested(200) + "}", sms, true, "m-1"},
        {"relay", "/spryng/v001/getCallback", R"({"count":1,"0":)" + NestedObject(10000) + "}", reports, false,
         "niveaux d'imbrication"},
        {"meal service", "/V001/getAllReservationRepasEleve",
         R"({"status":true,"count":1,"message":[{"repas":)" + Nested(10000) + "}]}", meals, false, ""},
        {"meal service, under the limit", "/V001/getAllReservationRepasEleve",
         R"({"status":true,"count":1,"message":[{"repas":"midi","n":)" + Nested(3) + "}]}", meals, true,
         "repas;n\r\nmidi;[[[1]]]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        peer->On(c.path, hostilepeer::Fixed(200, c.reply));
        // Several cases share a path, so the counter is compared with its value just before the
        // call. Exactly one more hit shows that the request reached the peer and that a refused
        // reply was not asked for again.
        const int hits = peer->Hits(c.path);
        const auto [ok, text] = c.call();
        EXPECT_EQ(ok, c.ok ? 1 : 0);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.inText))) << text.left(200).toStdString();
        EXPECT_EQ(peer->Hits(c.path), hits + 1);
    }
    // A refused relay reply must leave no report file behind, not even an empty one.
    EXPECT_FALSE(QFile::exists(reportFile));
}

TEST_F(HostilePeers, RedirectsDripsAndOversizedRepliesEndInAFrenchErrorInTime)
{
    HostileHttpPeer plain;
    // Both redirect targets answer with a valid success whose id is "detourne", so a followed
    // redirect would show up in the reply text as well as in the hit counters.
    plain.On("/v1/messages", hostilepeer::Fixed(200, R"({"id":"detourne"})"));
    peer->On("/autre/v1/messages", hostilepeer::Fixed(200, R"({"id":"detourne"})"));
    Set(QStringLiteral("Reseau/HttpClairPermis"), true); // the plain peer would be reachable if followed
    struct Case
    {
        const char *what;
        hostilepeer::Behaviour behaviour;
        int totalSeconds; // Reseau/DelaiTotal
        const char *inText;
        qint64 maxMs;
    };
    // The second redirect leads to the same peer under the name localhost, with its own path so
    // that its hits can be told apart. The drip would outlast any per-read timeout, so only the
    // total delay of 2 seconds can end it. An announced length can be refused at once, hence 3
    // seconds, while an unannounced one has to be received up to the limit first.
    const Case cases[] = {
        {"https to http", hostilepeer::Redirect(plain.Base().toUtf8() + "/v1/messages"), 20, "302;", 3000},
        {"to another host", hostilepeer::Redirect(peer->Base("localhost").toUtf8() + "/autre/v1/messages"), 20,
         "302;", 3000},
        {"one byte each half second", hostilepeer::Drip(), 2, "Délai dépassé", 5000},
        {"300 MB announced", hostilepeer::Stream(qint64(300) << 20, true), 20, "plus de 64 Mo", 3000},
        // The 64 MB must arrive before the total delay: a loaded machine streams it slowly.
        {"300 MB unannounced", hostilepeer::Stream(qint64(300) << 20, false), 120, "plus de 64 Mo", 120000},
    };
    // Created before the loop so that the growth read after it covers every case.
    const PeakMemory memory;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        peer->On("/v1/messages", c.behaviour);
        Set(QStringLiteral("Reseau/DelaiTotal"), c.totalSeconds);
        QElapsedTimer clock;
        clock.start();
        const auto [ok, text] = SendSms();
        EXPECT_LT(clock.elapsed(), c.maxMs);
        EXPECT_EQ(ok, 0);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.inText))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("detourne")));
        // The peer must have been cut off soon after the limit. The extra 32 MiB leaves room for
        // bytes already sent when the client stopped reading, still far below the 300 MiB on
        // offer.
        if (c.behaviour.kind == hostilepeer::Behaviour::Kind::Stream)
            EXPECT_LT(peer->StreamedBytes(), kCommHttpMaxReply + (qint64(32) << 20));
    }
    EXPECT_EQ(plain.Hits("/v1/messages"), 0);
    EXPECT_EQ(peer->Hits("/autre/v1/messages"), 0);
    // The 300 MB never sat in memory: at most the 64 MB kept and its growth.
    EXPECT_LT(memory.GrowthKb(), 200 * 1024);
}

TEST_F(HostilePeers, RelayCountsBeyondAnyIntegerAreBroughtWithinTheReports)
{
    struct Case
    {
        QByteArray reply;
        QString status;
    };
    // The count is brought between 0 and the number of reports present, and the status is that
    // count followed by the last counted label. With 1e300 and two reports this gives "2;Refusé";
    // a negative count gives "0;" with no label. The largest signed 64-bit value needs the same
    // treatment, although it fits an integer.
    const Case cases[] = {
        {R"({"count":1e300,"0":{"libelle":"Remis"},"1":{"libelle":"Refusé"}})", QStringLiteral("2;Refusé")},
        {R"({"count":-1e300,"0":{"libelle":"Remis"}})", QStringLiteral("0;")},
        {R"({"count":"1e300","0":{"libelle":"Remis"}})", QStringLiteral("1;Remis")},
        {R"({"count":9223372036854775807,"0":{"libelle":"Remis"}})", QStringLiteral("1;Remis")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.constData());
        peer->On("/spryng/v001/getStatus", hostilepeer::Fixed(200, c.reply));
        TSpryng spryng(QString(), QStringLiteral("cle"));
        QString status;
        EXPECT_TRUE(spryng.getStatus(status, QStringLiteral("10")));
        EXPECT_EQ(status, c.status);
    }
    // An absurd total must not stop the listing or stretch it: the two ids present are returned,
    // quoted and separated by a semicolon.
    peer->On("/v1/messages", hostilepeer::Fixed(200, R"({"total":1e300,"data":[{"id":"a"},{"id":"b"}]})"));
    TSpryng gateway(QStringLiteral("jeton"));
    QString list;
    EXPECT_TRUE(gateway.GetListSms(list, QStringLiteral("DELIVERED")));
    EXPECT_EQ(list, QStringLiteral("\"a\";\"b\""));
}

// The follow-up file read back by an XML reader: records and attributes.
struct ReadBack
{
    bool ok = false;
    QString error;
    QString recordCount;
    QStringList ids;
    QString sender;
};

ReadBack ReadCallbackFile(const QString &path)
{
    ReadBack out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error = f.errorString();
        return out;
    }
    QXmlStreamReader xml(&f);
    // A parse error ends the loop, but values collected before it stay in the result, so ok has to
    // be checked before the rest is believed.
    while (!xml.atEnd() && !xml.hasError()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("callback")) {
            out.recordCount = xml.attributes().value(QLatin1String("record_count")).toString();
            out.sender = xml.attributes().value(QLatin1String("sender")).toString();
        } else if (xml.name() == QLatin1String("record")) {
            out.ids.append(xml.attributes().value(QLatin1String("SmsID")).toString());
        }
    }
    out.ok = !xml.hasError();
    out.error = xml.errorString();
    return out;
}

TEST(CallbackXmlHostile, TheWrittenFileAlwaysReadsBack)
{
    struct Case
    {
        const char *what;
        QByteArray json;
        QString count;
        QStringList ids;
        QString sender;
    };
    // A count of 2.5 is cut to 2, leaving out the third record. XML 1.0 permits only tab, line
    // feed and carriage return below 0x20, so the other control characters must be dropped. Those
    // three must come back unchanged from an attribute, where a reader turns them into spaces
    // unless they were written as character references.
    const Case cases[] = {
        {"count 1e300", R"({"count":1e300,"0":{"uuid":"a"},"1":{"uuid":"b"}})", QStringLiteral("2"),
         {QStringLiteral("a"), QStringLiteral("b")}, QString()},
        {"count -1e300", R"({"count":-1e300,"0":{"uuid":"a"}})", QStringLiteral("0"), {}, QString()},
        {"count 2.5", R"({"count":2.5,"0":{"uuid":"a"},"1":{"uuid":"b"},"2":{"uuid":"c"}})", QStringLiteral("2"),
         {QStringLiteral("a"), QStringLiteral("b")}, QString()},
        {"control characters",
         R"({"count":1,"0":{"uuid":"x\u0001y\u0000z\u001f","reference":"Eco\u0008le\tA\r\nB\u000b"}})",
         QStringLiteral("1"), {QStringLiteral("xyz")}, QStringLiteral("Ecole\tA\r\nB")},
        {"every control character", []() -> QByteArray {
             QByteArray uuid;
             for (int c = 0; c < 32; ++c)
                 uuid += QByteArray("\\u00") + QByteArray::number(c, 16).rightJustified(2, '0');
             return R"({"count":1,"0":{"uuid":")" + uuid + R"(-fin"}})";
         }(),
         QStringLiteral("1"), {QStringLiteral("\t\n\r-fin")}, QString()},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case writes to the same path, so each write must fully replace the previous file.
        const QString path = dir.filePath(QStringLiteral("accuses.xml"));
        QString why;
        ASSERT_TRUE(WriteCallbackXmlFile(QString::fromUtf8(c.json), path, &why)) << why.toStdString();
        const ReadBack r = ReadCallbackFile(path);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.recordCount, c.count);
        EXPECT_EQ(r.ids, c.ids);
        EXPECT_EQ(r.sender, c.sender);
    }
    QString why;
    // The depth limit applies to the writer too, and a refusal must come before any file is
    // created.
    EXPECT_FALSE(WriteCallbackXmlFile(QString::fromUtf8(R"({"count":1,"0":)" + NestedObject(10000) + "}"),
                                      dir.filePath(QStringLiteral("profond.xml")), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("niveaux d'imbrication"))) << why.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("profond.xml"))));
}
} // namespace hostiletests

#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "DllCommunication/tests/HttpPeer.h"
#include "tests/support/httpproxy/HttpProxyPeer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <functional>
#include <memory>

using httppeer::HttpPeer;
using httppeer::Reply;

namespace {
// One library settings file pointing every host at the peer, with dummy keys.
class SmsSettings
{
public:
    SmsSettings() { qputenv("QUIO_COMM_SETTINGS", Path().toLocal8Bit()); }
    ~SmsSettings()
    {
        qunsetenv("QUIO_COMM_SETTINGS");
        qunsetenv("QUIO_COMM_TEST_NOW");
    }
    void Set(const QString &key, const QVariant &value)
    {
        QSettings s(Path(), QSettings::IniFormat);
        s.setValue(key, value);
        s.sync();
    }
    void PointAt(const QString &base, const QString &caFile)
    {
        Set(QStringLiteral("Tls/CaFile"), caFile);
        Set(QStringLiteral("Reseau/DelaiConnexion"), 5);
        Set(QStringLiteral("Reseau/DelaiTotal"), 20);
        Set(QStringLiteral("Trace/Fichier"), TracePath());
        for (const char *key : {"Sms/HoteOVH", "Sms/HoteExtraPro", "Spryng/Hote", "Spryng/HoteRelais"})
            Set(QLatin1String(key), base);
        Set(QStringLiteral("Spryng/CleAcces"), QStringLiteral("acces-factice"));
        Set(QStringLiteral("Spryng/JetonMaitre"), QStringLiteral("jeton-maitre-factice"));
        Set(QStringLiteral("Repas/CleApi"), QStringLiteral("cle-repas-factice"));
    }
    QString Path() const { return m_dir.filePath(QStringLiteral("comm.ini")); }
    QString TracePath() const { return m_dir.filePath(QStringLiteral("trace.log")); }
    QString Folder() const { return m_dir.path(); }
    QByteArray Trace() const
    {
        QFile f(TracePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private:
    QTemporaryDir m_dir;
};

// TDateTime of the boundary.
double BoundaryDate(const QDateTime &at)
{
    return double(QDate(1899, 12, 30).daysTo(at.date())) + at.time().msecsSinceStartOfDay() / 86400000.0;
}

qint64 UtcSecs(int y, int m, int d, int h)
{
    return QDateTime(QDate(y, m, d), QTime(h, 0), QTimeZone::utc()).toSecsSinceEpoch();
}

class SmsLibrary : public ::testing::Test
{
protected:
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
        ASSERT_TRUE(lib->load()) << lib->errorString().toStdString();
        peer = std::make_unique<HttpPeer>(pki);
        settings.PointAt(peer->Base(), pki->CaFile());
    }
    void TearDown() override
    {
        peer.reset();
        lib->unload();
    }
    template <typename Fn>
    Fn Entry(const char *name)
    {
        auto fn = reinterpret_cast<Fn>(lib->resolve(name));
        EXPECT_NE(fn, nullptr) << name;
        return fn;
    }
    // Takes the library's string and releases it.
    QString Take(char16_t *&text)
    {
        const QString out = text ? QString::fromUtf16(text) : QString();
        Entry<QuioComm_QuioCommFreeString>("QuioCommFreeString")(text);
        text = nullptr;
        return out;
    }

    static mailpeers::MailPki *pki;
    std::unique_ptr<QLibrary> lib;
    std::unique_ptr<HttpPeer> peer;
    SmsSettings settings;
};
mailpeers::MailPki *SmsLibrary::pki = nullptr;

const char16_t *U(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

// ---- form gateways

struct FormCase
{
    const char *exportName;
    QByteArray path;
    QByteArray body;
};

TEST_F(SmsLibrary, FormGatewaysPostTheFieldsInOrderUrlEncodedAsUtf8)
{
    const QString message = QStringLiteral("Réunion à 18h & café=offert + 100%");
    const QByteArray encodedMessage = "R%C3%A9union%20%C3%A0%2018h%20%26%20caf%C3%A9%3Doffert%20%2B%20100%25";
    const FormCase cases[] = {
        {"EnvoiSmsOVH", "/cgi-bin/sms/http2sms.cgi",
         "account=sms-ab1&login=%C3%A9cole&password=p%26w%3D1&noStop=1&from=Ecole&to=0032470123456&message=" +
             encodedMessage},
        {"EnvoiSmsOVH2", "/cgi-bin/sms/http2sms.cgi",
         "account=sms-ab1&login=%C3%A9cole&password=p%26w%3D1&noStop=1&from=Ecole&to=0032470123456&message=" +
             encodedMessage},
        {"EnvoiSMSExtraPro", "/HttpSend/HttpSend.php",
         "Login=%C3%A9cole&Psw=p%26w%3D1&DestNum=0032470123456&Signature=Ecole&Message=" + encodedMessage},
    };
    peer->Script("/cgi-bin/sms/http2sms.cgi", {200, "OK", "OK\n\n123456\n", "text/plain; charset=iso-8859-1"});
    peer->Script("/HttpSend/HttpSend.php", {200, "OK", "Envoy\xe9", "text/plain; charset=iso-8859-1"});
    for (const FormCase &c : cases) {
        SCOPED_TRACE(c.exportName);
        peer->Clear();
        char16_t *result = nullptr;
        int32_t status = -1;
        if (QByteArray(c.exportName) == "EnvoiSMSExtraPro")
            status = Entry<QuioComm_EnvoiSMSExtraPro>(c.exportName)(
                &result, u"école", u"p&w=1", u"0032470123456", u"Ecole", U(message));
        else
            status = Entry<QuioComm_EnvoiSmsOVH>(c.exportName)(&result, u"sms-ab1", u"école", u"p&w=1", u"Ecole",
                                                               u"0032470123456", U(message));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Take(result), QByteArray(c.exportName) == "EnvoiSMSExtraPro" ? QStringLiteral("Envoyé")
                                                                               : QStringLiteral("OK\n\n123456\n"));
        ASSERT_EQ(peer->Requests().size(), 1u);
        const auto r = peer->Last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, c.path);
        EXPECT_EQ(r.Header("Content-Type").trimmed(), "application/x-www-form-urlencoded");
        EXPECT_EQ(r.body, c.body);
    }
    EXPECT_FALSE(settings.Trace().contains("p%26w")) << "no form value in the trace";
    EXPECT_TRUE(settings.Trace().contains("/cgi-bin/sms/http2sms.cgi : 200"));
}

TEST_F(SmsLibrary, FormGatewaysAnswerOneWithTheReasonWhenNoReplyComes)
{
    // A gateway's error status is still a reply: the caller judges its body.
    peer->Script("/cgi-bin/sms/http2sms.cgi", {500, "Internal Server Error", "KO\nquota", "text/plain"});
    char16_t *result = nullptr;
    EXPECT_EQ(Entry<QuioComm_EnvoiSmsOVH>("EnvoiSmsOVH")(&result, u"a", u"l", u"p", u"f", u"t", u"m"), 0);
    EXPECT_EQ(Take(result), QStringLiteral("KO\nquota"));

    struct Failure
    {
        const char *what;
        QString host;
        const char *inText;
    };
    const Failure failures[] = {
        {"closed port", QStringLiteral("https://127.0.0.1:%1").arg(mailpeers::FreeLoopbackPort()), "Envoi du SMS impossible : "},
        {"plain http without the setting", QStringLiteral("http://127.0.0.1:%1").arg(peer->Port()), "HTTPS exigé"},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(f.what);
        peer->Clear();
        settings.Set(QStringLiteral("Sms/HoteOVH"), f.host);
        settings.Set(QStringLiteral("Sms/HoteExtraPro"), f.host);
        char16_t *ovh = nullptr;
        char16_t *extra = nullptr;
        EXPECT_EQ(Entry<QuioComm_EnvoiSmsOVH2>("EnvoiSmsOVH2")(&ovh, u"a", u"l", u"secret", u"f", u"t", u"m"), 1);
        EXPECT_EQ(Entry<QuioComm_EnvoiSMSExtraPro>("EnvoiSMSExtraPro")(&extra, u"l", u"secret", u"t", u"s", u"m"), 1);
        const QString ovhText = Take(ovh);
        EXPECT_TRUE(ovhText.contains(QString::fromUtf8(f.inText))) << ovhText.toStdString();
        EXPECT_TRUE(Take(extra).contains(QString::fromUtf8(f.inText)));
        EXPECT_TRUE(peer->Requests().empty());
    }
    EXPECT_FALSE(settings.Trace().contains("secret"));
}

TEST_F(SmsLibrary, PlainHttpIsAConfiguredExceptionWrittenToTheTrace)
{
    HttpPeer plain(nullptr);
    plain.Script("/HttpSend/HttpSend.php", {200, "OK", "OK", "text/plain"});
    settings.Set(QStringLiteral("Sms/HoteExtraPro"), plain.Base());
    settings.Set(QStringLiteral("Reseau/HttpClairPermis"), true);
    char16_t *result = nullptr;
    EXPECT_EQ(Entry<QuioComm_EnvoiSMSExtraPro>("EnvoiSMSExtraPro")(&result, u"l", u"p", u"t", u"s", u"m"), 0);
    EXPECT_EQ(Take(result), QStringLiteral("OK"));
    EXPECT_EQ(plain.Requests().size(), 1u);
    EXPECT_TRUE(settings.Trace().contains("connexion non chiffrée permise"));
}

// Each export takes the proxy of the client it stands for: the first OVH
// client and SMS-ExtraPro's none, the system's HTTP client and the REST
// client the system's settings.
TEST_F(SmsLibrary, GatewaysTakeTheProxyOfTheirHttpClient)
{
    httpproxy::ProxyPeer proxy;
    HttpPeer plain(nullptr);
    settings.Set(QStringLiteral("Reseau/HttpClairPermis"), true);
    const struct
    {
        const char *name;
        std::function<bool()> send;
        bool proxied;
    } exports[] = {
        {"EnvoiSmsOVH",
         [&] {
             char16_t *r = nullptr;
             const bool ok =
                 Entry<QuioComm_EnvoiSmsOVH>("EnvoiSmsOVH")(&r, u"a", u"l", u"p", u"f", u"t", u"m") == 0;
             Take(r);
             return ok;
         },
         false},
        {"EnvoiSmsOVH2",
         [&] {
             char16_t *r = nullptr;
             const bool ok =
                 Entry<QuioComm_EnvoiSmsOVH2>("EnvoiSmsOVH2")(&r, u"a", u"l", u"p", u"f", u"t", u"m") == 0;
             Take(r);
             return ok;
         },
         true},
        {"EnvoiSMSExtraPro",
         [&] {
             char16_t *r = nullptr;
             const bool ok =
                 Entry<QuioComm_EnvoiSMSExtraPro>("EnvoiSMSExtraPro")(&r, u"l", u"p", u"t", u"s", u"m") == 0;
             Take(r);
             return ok;
         },
         false},
        {"EnvoiSmsSpryng",
         [&] {
             char16_t *r = nullptr;
             const bool ok =
                 Entry<QuioComm_EnvoiSmsSpryng>("EnvoiSmsSpryng")(u"E", u"1", u"m", u"t", &r) == 1;
             Take(r);
             return ok;
         },
         true},
    };
    for (HttpPeer *gateway : {peer.get(), &plain}) {
        const bool tls = gateway == peer.get();
        for (const char *path : {"/cgi-bin/sms/http2sms.cgi", "/HttpSend/HttpSend.php"})
            gateway->Script(path, {200, "OK", "OK", "text/plain"});
        gateway->Script("/v1/messages", {200, "OK", R"({"id":"x"})"});
        for (const char *key : {"Sms/HoteOVH", "Sms/HoteExtraPro", "Spryng/Hote"})
            settings.Set(QLatin1String(key), gateway->Base());
        for (const bool bypass : {false, true}) {
            const httpproxy::ProxyEnvironment env(
                {{tls ? "https_proxy" : "http_proxy", proxy.Url()}, {"no_proxy", bypass ? "127.0.0.1" : ""}});
            for (const auto &e : exports) {
                SCOPED_TRACE(std::string(e.name) + (tls ? " https" : " http") + (bypass ? " no_proxy" : ""));
                gateway->Clear();
                EXPECT_TRUE(e.send());
                ASSERT_EQ(gateway->Requests().size(), 1u);
                const auto lines = proxy.Take();
                ASSERT_EQ(lines.size(), e.proxied && !bypass ? 1 : 0);
                const QByteArray expected =
                    tls ? QByteArray("CONNECT 127.0.0.1:" + QByteArray::number(gateway->Port()) + " HTTP/1.1")
                        : QByteArray("POST " + gateway->Base().toUtf8() + gateway->Last().target +
                                     " HTTP/1.1");
                if (!lines.isEmpty())
                    EXPECT_EQ(lines[0].line, expected);
            }
        }
    }
}

// ---- Spryng

TEST_F(SmsLibrary, SpryngBodyKeepsItsMemberOrderAndEscapesAllButTheMessage)
{
    peer->Script("/v1/messages", {200, "OK", R"({"id":"9f1c-77","credits":1})"});
    const auto send = Entry<QuioComm_EnvoiSmsSpryng>("EnvoiSmsSpryng");
    struct Case
    {
        QString recipients;
        QByteArray recipientsJson;
    };
    const Case cases[] = {{QStringLiteral("32470111111;32470222222"), R"(["32470111111","32470222222"])"},
                          {QStringLiteral("0470 11"), R"(["0470 11"])"}};
    // The message comes escaped by the program and stays as it is.
    const QString message = QStringLiteral(R"(Ligne 1\nLe \"bal\" à 20h)");
    for (const Case &c : cases) {
        peer->Clear();
        char16_t *reply = nullptr;
        EXPECT_EQ(send(u"Ecole \"Les Pins\"", U(c.recipients), U(message), u"jeton-ecole", &reply), 1);
        EXPECT_EQ(Take(reply), QStringLiteral("9f1c-77"));
        const auto r = peer->Last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/v1/messages");
        EXPECT_EQ(r.Header("Authorization"), " Bearer jeton-ecole");
        EXPECT_EQ(r.Header("Content-Type").trimmed(), "application/json");
        EXPECT_EQ(r.body, "{\"body\":\"Ligne 1\\nLe \\\"bal\\\" \xc3\xa0 20h\",\"originator\":\"Ecole \\\"Les Pins\\\"\","
                          "\"reference\":\"Ecole \\\"Les Pins\\\"\",\"recipients\":" +
                              c.recipientsJson + ",\"route\":\"1211\"}");
    }
    EXPECT_FALSE(settings.Trace().contains("jeton-ecole"));
}

TEST_F(SmsLibrary, SpryngFailuresGiveCodeTextBodyOrTheConnectionText)
{
    peer->Script("/v1/messages", {500, "Internal Server Error", "X", "text/plain"});
    peer->Script("/v1/subaccounts", {422, "Unprocessable Entity", R"({"message":"taken"})"});
    peer->Script("/spryng/v001/getCallback", {403, "Forbidden", "cle refusee", "text/plain"});
    char16_t *reply = nullptr;
    EXPECT_EQ(Entry<QuioComm_EnvoiSmsSpryng>("EnvoiSmsSpryng")(u"E", u"1", u"m", u"t", &reply), 0);
    EXPECT_EQ(Take(reply), QStringLiteral("500;Internal Server Error;X"));
    EXPECT_EQ(Entry<QuioComm_CreerSousCompteSpryng>("CreerSousCompteSpryng")(u"E", &reply), 0);
    EXPECT_EQ(Take(reply), QStringLiteral(R"(422;Unprocessable Entity;{"message":"taken"})"));
    const QString file = settings.Folder() + QStringLiteral("/accuses.xml");
    EXPECT_EQ(Entry<QuioComm_GetSmsAccuseSpryng>("GetSmsAccuseSpryng")(u"E", u"k", U(file), 45000.0, &reply), 0);
    EXPECT_EQ(Take(reply), QStringLiteral("403;Forbidden;cle refusee"));
    EXPECT_FALSE(QFile::exists(file));

    // A 200 that is not a JSON object is no success either.
    peer->Script("/v1/messages", {200, "OK", "<html>", "text/html"});
    EXPECT_EQ(Entry<QuioComm_EnvoiSmsSpryng>("EnvoiSmsSpryng")(u"E", u"1", u"m", u"t", &reply), 0);
    EXPECT_EQ(Take(reply), QStringLiteral("200;OK;<html>"));

    for (const char *key : {"Spryng/Hote", "Spryng/HoteRelais"})
        settings.Set(QLatin1String(key), QStringLiteral("https://127.0.0.1:%1").arg(mailpeers::FreeLoopbackPort()));
    EXPECT_EQ(Entry<QuioComm_EnvoiSmsSpryng>("EnvoiSmsSpryng")(u"E", u"1", u"m", u"t", &reply), 0);
    EXPECT_TRUE(Take(reply).startsWith(QStringLiteral("SendSMS Error : ")));
    const QString cannot = QStringLiteral(
        "Impossible d'éxécuter la requète, vérifier votre connexion internet et réitérer votre demande");
    EXPECT_EQ(Entry<QuioComm_CreerSousCompteSpryng>("CreerSousCompteSpryng")(u"E", &reply), 0);
    EXPECT_EQ(Take(reply), cannot);
    EXPECT_EQ(Entry<QuioComm_GetSmsAccuseSpryng>("GetSmsAccuseSpryng")(u"E", u"k", U(file), 45000.0, &reply), 0);
    EXPECT_EQ(Take(reply), cannot);
}

TEST_F(SmsLibrary, SubAccountSendsTheShortBodyUnderTheMasterTokenAndStripsTheToken)
{
    struct Case
    {
        QByteArray reply;
        bool ok;
        QString text;
    };
    const Case cases[] = {
        {R"({"id":"s1","token":"bearer eyJhbGciOi.eyJzdWIi.c2lnbg"})", true, QStringLiteral("eyJhbGciOi.eyJzdWIi.c2lnbg")},
        {R"({"token":"abc.def","id":"s1"})", true, QStringLiteral("abc.def")},
        {R"({"id":"s1"})", false, QStringLiteral(R"(200;OK;{"id":"s1"})")},
    };
    const auto create = Entry<QuioComm_CreerSousCompteSpryng>("CreerSousCompteSpryng");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.constData());
        peer->Clear();
        peer->Script("/v1/subaccounts", {200, "OK", c.reply});
        char16_t *reply = nullptr;
        EXPECT_EQ(create(u"Ecole \"A\"", &reply), c.ok ? 1 : 0);
        EXPECT_EQ(Take(reply), c.text);
        const auto r = peer->Last();
        EXPECT_EQ(r.target, "/v1/subaccounts?with[]=token");
        EXPECT_EQ(r.Header("Authorization"), " Bearer jeton-maitre-factice");
        EXPECT_EQ(r.body, R"({"username": "Ecole \"A\""})");
    }
    EXPECT_FALSE(settings.Trace().contains("jeton-maitre-factice"));
}

TEST_F(SmsLibrary, RelayFormCarriesTheCallersKeyTheDateTextAndTheBrusselsPassKey)
{
    peer->Script("/spryng/v001/getCallback", {200, "OK", R"({"count":0})"});
    struct Case
    {
        const char *now;
        qint64 passKey;
    };
    // Days of clock change: the key is Brussels' midnight whatever UTC says.
    const Case cases[] = {
        {"2025-03-30T12:00:00Z", UtcSecs(2025, 3, 29, 23)},
        {"2025-03-29T23:30:00Z", UtcSecs(2025, 3, 29, 23)},
        {"2025-03-29T22:59:00Z", UtcSecs(2025, 3, 28, 23)},
        {"2025-10-26T12:00:00Z", UtcSecs(2025, 10, 25, 22)},
        {"2025-10-26T22:59:00Z", UtcSecs(2025, 10, 25, 22)},
        {"2025-10-26T23:00:00Z", UtcSecs(2025, 10, 26, 23)},
    };
    const QString file = settings.Folder() + QStringLiteral("/accuses.xml");
    const double from = BoundaryDate(QDateTime(QDate(2024, 12, 31), QTime(23, 5, 9)));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.now);
        qputenv("QUIO_COMM_TEST_NOW", c.now);
        peer->Clear();
        char16_t *reply = nullptr;
        EXPECT_EQ(Entry<QuioComm_GetSmsAccuseSpryng>("GetSmsAccuseSpryng")(u"Ecole & Co", u"cle-relais", U(file),
                                                                             from, &reply),
                  1);
        EXPECT_EQ(Take(reply), QStringLiteral(R"({"count":0})"));
        const auto r = peer->Last();
        EXPECT_EQ(r.target, "/spryng/v001/getCallback");
        EXPECT_TRUE(r.HasHeader("Authorization"));
        EXPECT_EQ(r.Header("Authorization").trimmed(), "Bearer");
        EXPECT_EQ(r.body, "api_key=cle-relais&access_key=acces-factice&pass_key=" + QByteArray::number(c.passKey) +
                              "&reference=Ecole%20%26%20Co&date_time=2024-12-31%2023%3A5%3A9");
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<callback record_count=\"0\"/>"));
    EXPECT_FALSE(settings.Trace().contains("cle-relais"));
}

TEST_F(SmsLibrary, DeliveryFileIsWrittenWholeOrAnswersFalseWithAFrenchText)
{
    peer->Script("/spryng/v001/getCallback",
                 {200, "OK",
                  R"({"count":1,"0":{"uuid":"u-1","recipient":"32470","status":"10","reasoncode":"0",)"
                  R"("date_time":"2025-01-02 10:00:00","reference":"Ecole é"}})"});
    const QString file = settings.Folder() + QStringLiteral("/accuses.xml");
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("ancien contenu plus long que le nouveau ............................................................"
                  "..........................................................................................");
    }
    char16_t *reply = nullptr;
    const auto get = Entry<QuioComm_GetSmsAccuseSpryng>("GetSmsAccuseSpryng");
    EXPECT_EQ(get(u"Ecole", u"k", U(file), 45000.0, &reply), 1);
    Take(reply);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
                                      "<callback sender=\"Ecole \xe9\" record_count=\"1\">\r\n"
                                      "  <record SmsID=\"u-1\" GsmDest=\"+32470\" StatusCode=\"10\" "
                                      "StatusDate=\"2025-01-02 10:00:00\"/>\r\n"
                                      "</callback>"));

    const QString missing = settings.Folder() + QStringLiteral("/absent/accuses.xml");
    EXPECT_EQ(get(u"Ecole", u"k", U(missing), 45000.0, &reply), 0);
    const QString text = Take(reply);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Impossible d'écrire le fichier des accusés de réception"))) << text.toStdString();
    EXPECT_TRUE(text.contains(missing));
    EXPECT_FALSE(QFile::exists(missing));
}
} // namespace

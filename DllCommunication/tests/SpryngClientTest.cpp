/*
 * Drives client objects against a scripted HTTP peer, then checks both the text a call hands back
 * and the request the peer received. The fixture writes a settings file that points the client's
 * hosts at the peer, and publishes its path and a fixed clock through environment variables. A
 * test therefore scripts the reply first, calls the client next and reads the recorded request
 * last. The PKI is shared by the suite, while the peer and the settings directory are new for each
 * test.
 */
#include <gtest/gtest.h>

#include "DllCommunication/Unit_API_LMV.h"
#include "DllCommunication/Unit_API_Spryng.h"
#include "DllCommunication/tests/HttpPeer.h"

#include <QSettings>
#include <QTemporaryDir>

// The client methods no export calls: the relay's status and reason
// look-ups, the gateway's lists, the meal balance and photo orders.

namespace {
// The static PKI must outlive the peers, which receive its pointer, so it is freed only when the
// suite ends. Members are destroyed in reverse order, so peer goes before dir.
class ClientPeer : public ::testing::Test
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
        peer = std::make_unique<httppeer::HttpPeer>(pki);
        QSettings s(dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), pki->CaFile());
        for (const char *key : {"Spryng/Hote", "Spryng/HoteRelais", "Repas/HotePhotos"})
            s.setValue(QLatin1String(key), peer->Base());
        s.setValue(QStringLiteral("Spryng/CleAcces"), QStringLiteral("acces"));
        s.setValue(QStringLiteral("Repas/CleApi"), QStringLiteral("api"));
        // Writes the values out before the path is published, so that a reader opening the file by
        // name finds them.
        s.sync();
        qputenv("QUIO_COMM_SETTINGS", s.fileName().toLocal8Bit());
        // Pins the clock so the expected pass_key stays constant: 12:00 UTC is 14:00 in Brussels,
        // and that day's midnight gives kSummerKey.
        qputenv("QUIO_COMM_TEST_NOW", "2024-07-01T12:00:00Z");
    }
    void TearDown() override
    {
        // Environment variables are process-wide; left set, they would name a file that vanishes
        // with dir.
        qunsetenv("QUIO_COMM_SETTINGS");
        qunsetenv("QUIO_COMM_TEST_NOW");
    }
    static mailpeers::MailPki *pki;
    QTemporaryDir dir;
    std::unique_ptr<httppeer::HttpPeer> peer;
};
mailpeers::MailPki *ClientPeer::pki = nullptr;

// Summer: Brussels' midnight is 22:00 UTC the day before.
const QByteArray kSummerKey = "1719784800";

TEST_F(ClientPeer, RelayLookUpsGiveCountAndTheLastLabelRead)
{
    struct Case
    {
        QByteArray reply;
        bool ok;
        QString text;
    };
    // With count "2", entries 0 and 1 are read and the later label is kept, while entry 2 falls
    // outside. A zero count succeeds with an empty label. A reply without count fails, and the
    // text becomes status, reason phrase and body joined by semicolons.
    const Case cases[] = {
        {R"({"count":"2","0":{"libelle":"Remis"},"1":{"libelle":"Refusé"},"2":{"libelle":"hors compte"}})", true,
         QStringLiteral("2;Refusé")},
        {R"({"count":0})", true, QStringLiteral("0;")},
        {R"({"libelle":"x"})", false, QStringLiteral(R"(200;OK;{"libelle":"x"})")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply.constData());
        peer->Script("/spryng/v001/getStatus", {200, "OK", c.reply});
        peer->Script("/spryng/v001/getReason", {200, "OK", c.reply});
        TSpryng spryng(QString(), QStringLiteral("cle relais"));
        QString status, reason;
        EXPECT_EQ(spryng.getStatus(status, QStringLiteral("10")), c.ok);
        EXPECT_EQ(status, c.text);
        EXPECT_EQ(spryng.getReason(reason, QStringLiteral("22")), c.ok);
        EXPECT_EQ(reason, c.text);
        const auto r = peer->Requests();
        // Stops the test before size() - 2 could wrap around. Counting from the end picks the
        // newest two requests, whatever came before them.
        ASSERT_GE(r.size(), 2u);
        EXPECT_EQ(r[r.size() - 2].body, "api_key=cle%20relais&access_key=acces&pass_key=" + kSummerKey + "&id_status=10");
        EXPECT_EQ(r.back().body, "api_key=cle%20relais&access_key=acces&pass_key=" + kSummerKey + "&id_reason=22");
    }
}

TEST_F(ClientPeer, GatewayListsReadTotalCappedAndBodiesAsTheyAre)
{
    // The total says 150, 120 entries are sent and 100 are expected, so the result can only come
    // from the cap.
    QByteArray data = R"({"total":"150","data":[)";
    for (int i = 0; i < 120; ++i)
        data += (i ? "," : "") + QByteArray(R"({"id":"m)") + QByteArray::number(i) + "\"}";
    data += "]}";
    peer->Script("/v1/messages", {200, "OK", data});
    TSpryng spryng(QStringLiteral("jeton"));
    QString list;
    ASSERT_TRUE(spryng.GetListSms(list, QStringLiteral("DELIVERED")));
    const QStringList ids = list.split(QLatin1Char(';'));
    EXPECT_EQ(ids.size(), 100);
    EXPECT_EQ(ids.front(), QStringLiteral("\"m0\""));
    EXPECT_EQ(ids.back(), QStringLiteral("\"m99\""));
    EXPECT_EQ(peer->Last().method, "GET");
    EXPECT_EQ(peer->Last().target, "/v1/messages?filters[status]=DELIVERED&with[]=recipients&limit=100");
    EXPECT_EQ(peer->Last().Header("Authorization"), " Bearer jeton");

    // The space in the id travels as %20, and the scripted path leaves out the query that the
    // recorded target includes.
    peer->Script("/v1/messages/ab%20c", {200, "OK", R"({ "id" : "ab c" })"});
    QString info;
    ASSERT_TRUE(spryng.GetInfosSms(info, QStringLiteral("ab c")));
    // The inner spaces survive only if the body is handed back without being parsed and written
    // again.
    EXPECT_EQ(info, QStringLiteral(R"({ "id" : "ab c" })"));
    EXPECT_EQ(peer->Last().target, "/v1/messages/ab%20c?with[]=recipients");
}

TEST_F(ClientPeer, MealBalanceAndPhotoOrders)
{
    peer->Script("/V001/getSoldeRepasEleve", {200, "OK", R"({"status":true,"message":{"montant_solde":"12.50"}})"});
    peer->Script("/V001/getCmdPhoto", {200, "OK", R"({"status":true,"message":[{"photo":"P1","qte":2}]})"});
    TLmvREST lmv(QStringLiteral("ecole"), peer->Base() + QStringLiteral("/V001/"));
    QString balance;
    EXPECT_TRUE(lmv.GetSoldeReservation(5, 2, balance));
    // The balance keeps its JSON quotes, whereas the order fields below come out bare.
    EXPECT_EQ(balance, QStringLiteral("\"12.50\""));
    EXPECT_EQ(peer->Last().target, "/V001/getSoldeRepasEleve");
    EXPECT_EQ(peer->Last().body, "api_key=api&pass_key=" + kSummerKey + "&access_key=ecole&id_user=5&type_mbr=2");
    QString orders;
    EXPECT_TRUE(lmv.GetCmdPhoto(QStringLiteral("M-7"), orders));
    EXPECT_EQ(orders, QStringLiteral("photo;qte\r\nP1;2\r\n"));
    EXPECT_EQ(peer->Last().body, "api_key=api&pass_key=" + kSummerKey + "&access_key=ecole&id_matricule=M-7");

    // balance still holds the earlier amount here, so reading 0 shows that a refused reply
    // overwrites it.
    peer->Script("/V001/getSoldeRepasEleve", {200, "OK", R"({"status":false})"});
    EXPECT_FALSE(lmv.GetSoldeReservation(5, 2, balance));
    EXPECT_EQ(balance, QStringLiteral("0"));
}
} // namespace

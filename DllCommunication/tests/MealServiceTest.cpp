#include <gtest/gtest.h>

#include "DllCommunication/abi/QuioCommunicationAbi.h"
#include "DllCommunication/tests/HttpPeer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QLibrary>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>

using httppeer::HttpPeer;

namespace {
double MealDate(int y, int m, int d, int h = 0)
{
    return double(QDate(1899, 12, 30).daysTo(QDate(y, m, d))) + h / 24.0;
}

const char16_t *MealText(const QString &s)
{
    return reinterpret_cast<const char16_t *>(s.utf16());
}

class MealService : public ::testing::Test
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
        QSettings s(dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), pki->CaFile());
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Reseau/DelaiTotal"), 20);
        s.setValue(QStringLiteral("Repas/CleApi"), QStringLiteral("cle-repas-factice"));
        s.setValue(QStringLiteral("Repas/TestInternet"), QStringLiteral("127.0.0.1:%1").arg(peer->Port()));
        s.sync();
        qputenv("QUIO_COMM_SETTINGS", s.fileName().toLocal8Bit());
        // Winter in Brussels: midnight of 5 March 2024 is 23:00 UTC the day before.
        qputenv("QUIO_COMM_TEST_NOW", "2024-03-05T10:00:00Z");
        url = peer->Base() + QStringLiteral("/V001");
    }
    void TearDown() override
    {
        qunsetenv("QUIO_COMM_SETTINGS");
        qunsetenv("QUIO_COMM_TEST_NOW");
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
    QString Take(char16_t *&text)
    {
        const QString out = text ? QString::fromUtf16(text) : QString();
        Entry<QuioComm_QuioCommFreeString>("QuioCommFreeString")(text);
        text = nullptr;
        return out;
    }
    QByteArray Fields(const QByteArray &rest) const
    {
        const qint64 key = QDateTime(QDate(2024, 3, 4), QTime(23, 0), QTimeZone::utc()).toSecsSinceEpoch();
        return "api_key=cle-repas-factice&pass_key=" + QByteArray::number(key) + "&access_key=ecole%26cle" + rest;
    }

    static mailpeers::MailPki *pki;
    QTemporaryDir dir;
    std::unique_ptr<QLibrary> lib;
    std::unique_ptr<HttpPeer> peer;
    QString url;
};
mailpeers::MailPki *MealService::pki = nullptr;

const QByteArray kTwoReservations =
    R"({"status":true,"count":2,"message":[{"date":"2024-03-05","type":"1","prix":12.5,"note":null},)"
    R"({"date":"2024-03-06","type":"2","prix":3,"note":"a;b"}]})";

TEST_F(MealService, QueriesGiveTheTextTableInMemberOrder)
{
    struct Case
    {
        const char *exportName;
        int studentId; // -1: the export without a student
        QByteArray resource;
        QByteArray idField;
    };
    const Case cases[] = {
        {"LMVGetReservationAllEleveFromDate", -1, "getAllReservationRepasEleve", ""},
        {"LMVGetReservationAllEleveOneDay", -1, "getDayAllReservationRepasEleve", ""},
        {"LMVGetReservationAllEleveOneDayWithID", -1, "getDayAllReservationRepasEleveWithID", ""},
        {"LMVGetReservationEleveFromDate", 42, "getAllReservationRepasEleve", "42"},
        {"LMVGetReservationEleveFromDateWithID", 0, "getAllReservationRepasEleveWithID", ""},
        {"LMVGetReservationEleveOneDay", -3, "getDayAllReservationRepasEleve", ""},
    };
    // A ";" inside a value is not escaped: the line gains a cell.
    const QString table = QStringLiteral("date;type;prix;note\r\n2024-03-05;1;12.5;null\r\n2024-03-06;2;3;a;b\r\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exportName);
        peer->Clear();
        peer->Script("/V001/" + c.resource, {200, "OK", kTwoReservations});
        char16_t *result = nullptr;
        if (c.studentId == -1)
            Entry<QuioComm_LMVGetReservationAllEleveFromDate>(c.exportName)(&result, MealDate(2025, 1, 1, 15),
                                                                            u"ecole&cle", MealText(url));
        else
            Entry<QuioComm_LMVGetReservationEleveFromDate>(c.exportName)(&result, c.studentId, MealDate(2025, 1, 1),
                                                                         u"ecole&cle", MealText(url));
        EXPECT_EQ(Take(result), table);
        const auto r = peer->Last();
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, "/V001/" + c.resource);
        EXPECT_EQ(r.body, Fields("&id_eleve=" + c.idField + "&date_repas=2025-1-1"));
    }
}

TEST_F(MealService, QueriesGiveNothingOnARefusalAnEmptyListOrABadReply)
{
    const QByteArray replies[] = {
        R"({"status":false,"count":2,"message":[{"date":"2024-03-05"}]})",
        R"({"status":true,"count":0,"message":[]})",
        R"({"status":"true","count":1,"message":[{"date":"2024-03-05"}]})",
        R"({"status":true,"count":2,"message":[{"date":"2024-03-05"},"texte"]})",
        R"([{"date":"2024-03-05"}])",
        "pas du json",
    };
    for (const QByteArray &reply : replies) {
        SCOPED_TRACE(reply.constData());
        peer->Script("/V001/getAllReservationRepasEleve", {200, "OK", reply});
        char16_t *result = nullptr;
        Entry<QuioComm_LMVGetReservationAllEleveFromDate>("LMVGetReservationAllEleveFromDate")(
            &result, MealDate(2024, 3, 5), u"k", MealText(url));
        EXPECT_EQ(Take(result), QString());
    }
    peer->Script("/V001/getAllReservationRepasEleve", {500, "Internal Server Error", kTwoReservations});
    char16_t *result = nullptr;
    Entry<QuioComm_LMVGetReservationAllEleveFromDate>("LMVGetReservationAllEleveFromDate")(
        &result, MealDate(2024, 3, 5), u"k", MealText(url));
    EXPECT_EQ(Take(result), QString());
}

TEST_F(MealService, ChangesAnswerTheServicesVerdict)
{
    struct Case
    {
        const char *what;
        int status;
        QByteArray body;
        bool accepted;
    };
    const Case cases[] = {
        {"accepted", 200, R"({"status":true})", true},
        {"status false", 200, R"({"status":false})", false},
        {"406: already there or absent", 406, R"({"status":true})", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        for (const char *resource : {"postReservationRepasEleve", "deleteReservationRepasEleve", "putSoldeRepasEleve"})
            peer->Script(QByteArray("/V001/") + resource, {c.status, "X", c.body});
        peer->Clear();
        EXPECT_EQ(Entry<QuioComm_LMVSetReservationEleve>("LMVSetReservationEleve")(0, 3, MealDate(2024, 3, 5),
                                                                                  u"ecole&cle", MealText(url)),
                  c.accepted ? 1 : 0);
        EXPECT_EQ(Entry<QuioComm_LMVDeleteReservationEleve>("LMVDeleteReservationEleve")(
                      17, 2, MealDate(2024, 12, 31), u"ecole&cle", MealText(url)),
                  c.accepted ? 1 : 0);
        EXPECT_EQ(Entry<QuioComm_LMVPutSoldeRepas>("LMVPutSoldeRepas")(5, 1, u"-12,50", u"ecole&cle", MealText(url)),
                  c.accepted ? 1 : 0);
        const auto r = peer->Requests();
        ASSERT_EQ(r.size(), 3u);
        EXPECT_EQ(r[0].target, "/V001/postReservationRepasEleve");
        EXPECT_EQ(r[0].body, Fields("&id_eleve=0&date_repas=2024-3-5&type_repas_id=3"));
        EXPECT_EQ(r[1].target, "/V001/deleteReservationRepasEleve");
        EXPECT_EQ(r[1].body, Fields("&id_eleve=17&date_repas=2024-12-31&type_repas_id=2"));
        EXPECT_EQ(r[2].target, "/V001/putSoldeRepasEleve");
        EXPECT_EQ(r[2].body, Fields("&id_user=5&type_mbr=1&solde_mbr=-12%2C50"));
    }
}

TEST_F(MealService, InternetCheckOpensATcpConnection)
{
    const auto check = Entry<QuioComm_LMVCheckInternetTCP>("LMVCheckInternetTCP");
    EXPECT_EQ(check(), 1);
    QSettings s(dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
    s.setValue(QStringLiteral("Repas/TestInternet"), QStringLiteral("127.0.0.1:%1").arg(mailpeers::FreeLoopbackPort()));
    s.sync();
    EXPECT_EQ(check(), 0);
}
} // namespace

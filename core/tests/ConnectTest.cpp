#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/tests/CoreTestTables.h"
#include "tests/support/database/TestDatabase.h"

namespace {
// A connection that refuses to open as scripted, and records the logins tried.
class FakeDatabase : public TDatabase
{
public:
    explicit FakeDatabase(QList<DbErrorKind> failures) : TDatabase(QStringLiteral("dbitm")), m_failures(failures) {}
    void Open() override
    {
        logins << LoginUser();
        if (!m_failures.isEmpty()) {
            DbErrorKind kind = m_failures.takeFirst();
            throw EDatabaseError(kind, QStringLiteral("refus simulé"));
        }
        TDatabase::Open();
    }
    QStringList logins;

private:
    QList<DbErrorKind> m_failures;
};

struct Scenario
{
    const char *name;
    QStringList switches;
    QList<DbErrorKind> failures;  // per open attempt (each Connect opens twice)
    bool result;
    bool bothRefused;
    int alternative;
    int boxes;
    const char *boxStart;
};

const QString kChecklist = QStringLiteral("La connexion au serveur QUIO a échoué.");
const QString kOther = QStringLiteral("Une erreur s'est produite durant la connexion au serveur QUIO.");
} // namespace

TEST(Connect, RetryTableOfTheConnection)
{
    using K = DbErrorKind;
    const QList<K> refusedTwice{K::LoginRefused, K::LoginRefused, K::LoginRefused, K::LoginRefused};
    const Scenario scenarios[] = {
        {"kiosk, both logins refused", {"quio", "-cu"}, refusedTwice, false, true, 1, 0, ""},
        {"kiosk, second login accepted", {"-CU"}, {K::LoginRefused, K::LoginRefused}, true, false, 1, 0, ""},
        {"no switch, refused twice", {}, refusedTwice, false, false, 1, 0, ""},
        {"ordering terminal, server away", {"-CO"}, {K::CannotConnect, K::CannotConnect, K::CannotConnect,
                                                     K::CannotConnect}, false, false, 1, 0, ""},
        {"no switch, server away", {}, {K::CannotConnect, K::CannotConnect}, false, false, 0, 1,
         "La connexion au serveur QUIO a échoué."},
        {"kiosk, server away", {"-CU"}, {K::CannotConnect, K::CannotConnect}, false, false, 0, 1,
         "La connexion au serveur QUIO a échoué."},
        {"no switch, other error", {}, {K::Other, K::Other}, false, false, 0, 1,
         "Une erreur s'est produite durant la connexion au serveur QUIO.\r\nVeuillez communiquer l'erreur "
         "suivante à votre responsable QUIO :\r\n\r\nrefus simulé"},
        {"no switch, all well", {}, {}, true, false, 0, 0, ""},
    };
    RegisterCoreTestTables();
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        TestDatabase db;
        auto fake = std::make_unique<FakeDatabase>(s.failures);
        FakeDatabase *conn = fake.get();
        conn->SetProfile(db.Profile());
        TDataModule1 module(std::move(fake));
        // On the server the alternative login must be a real role.
        const QString alt = TestDatabase::UsesPostgres() ? db.Profile().user : QStringLiteral("secours");
        module.AlternativeUser = alt;
        module.CommandLineSwitches = s.switches;
        module.DataModule1Create();
        ScriptedMessageResponder boxes;
        for (int i = 0; i < s.boxes; ++i)
            boxes.Script(MessageAnswer::Ok);
        EXPECT_EQ(module.Connect(), s.result);
        EXPECT_EQ(module.BothLoginsRefused, s.bothRefused);
        EXPECT_EQ(module.UseAlternativeLogin, s.alternative);
        ASSERT_EQ(boxes.Shown().size(), s.boxes);
        if (s.boxes) {
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
            EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QString::fromUtf8(s.boxStart)))
                << boxes.Shown()[0].text.toStdString();
        }
        if (s.alternative == 1 && !conn->logins.isEmpty()) {
            EXPECT_EQ(conn->logins.last(), alt);
        }
        // The login lines change only while disconnected.
        if (s.alternative == 1 && !module.DBItm->Connected()) {
            module.SetLoginParams(0);
            EXPECT_EQ(module.LoginUser(), module.DBItm->Profile().user);
            module.SetLoginParams(1);
            EXPECT_EQ(module.LoginUser(), alt);
        } else if (module.DBItm->Connected()) {
            const QString before = module.LoginUser();
            module.SetLoginParams(1 - module.UseAlternativeLogin);
            EXPECT_EQ(module.LoginUser(), before);
        }
    }
}

TEST(Connect, AWrongDatabasePathGivesTheChecklistAndNoFile)
{
    QTemporaryDir dir;
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    TConnectionProfile p;
    p.path = dir.filePath(QStringLiteral("absente.db"));
    conn->SetProfile(p);
    TDataModule1 module(std::move(conn));
    module.DataModule1Create();
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(module.Connect());
    ASSERT_EQ(boxes.Shown().size(), 1);
    const QStringList lines = boxes.Shown()[0].text.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 7);
    EXPECT_EQ(lines[0], kChecklist);
    EXPECT_EQ(lines[6], QStringLiteral("-4- Vérifiez si QUIO démarre sur le serveur."));
    EXPECT_FALSE(QFile::exists(p.path));
}

TEST(Connect, TheEmbeddedDefaultIsCreatedAndUpgradedOnFirstStart)
{
    RegisterCoreTestTables();
    QTemporaryDir dir;
    auto conn = std::make_unique<TDatabase>(QStringLiteral("dbitm"));
    TConnectionProfile p;
    p.path = dir.filePath(QStringLiteral("quio.db"));
    p.createIfMissing = true;
    conn->SetProfile(p);
    TDataModule1 module(std::move(conn));
    module.DataModule1Create();
    ASSERT_TRUE(module.Connect());
    DataModule1 = &module;
    EXPECT_EQ(module.NextGlobalCounter(QStringLiteral("CPT_SMS")), 1);
    EXPECT_EQ(module.NextCounter(QStringLiteral("DBDOC_PIA")), 1);
    DataModule1 = nullptr;
    // A later start finds its schema current and keeps the data.
    module.Disconnect();
    ASSERT_TRUE(module.Connect());
    DataModule1 = &module;
    EXPECT_EQ(module.NextGlobalCounter(QStringLiteral("CPT_SMS")), 2);
    DataModule1 = nullptr;
}

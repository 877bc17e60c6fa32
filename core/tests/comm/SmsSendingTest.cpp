/*
 * Tests SMS sending, delivery receipts, the stored relay key and sub-account creation above the
 * library wrappers. The fixture supplies a school key file, a test database, an account and an API
 * key in the global parameters, and the fake library in place of the real one. A test breaks one
 * of these conditions or scripts a gateway answer, then looks at the returned flag, the reply, the
 * message boxes and the recorded calls. Sending reports refusals in a box, while receipts put them
 * in the reply. The loaded library stays in GlobalVar between sendings until the fixture's fake
 * folder unloads it.
 */
#include "core/tests/comm/FakeComm.h"

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/Secrets.h"
#include "core/SmsSending.h"
#include "core/base/Messages.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <memory>

namespace {
const QString kAccount = QStringLiteral("ecole-4521");
const QString kKey = QStringLiteral("cle-sous-compte-77");
const QString kRelay = QStringLiteral("c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00");

class SmsSending : public ::testing::Test
{
protected:
    // The key file and the schema are in place before the data module is created. The global
    // parameters are cleared first, so nothing but the account and the key is set.
    SmsSending()
    {
        Secrets::SetSchoolKeyFile(keyDir.filePath(QStringLiteral("quio-ecole.key")));
        RegisterCoreSchema();
        env = std::make_unique<TestDataModule>();
        GlobalParams = TQuioGlobalParams();
        GlobalParams.SMS_CPTCLI = kAccount;
        GlobalParams.CleSmsNouveauModule = kKey;
        fake.Use();
    }
    ~SmsSending() override
    {
        // The members are still alive here. Afterwards they go in reverse order: the fake library
        // is unloaded first, then the database closes, and the key folder is removed last.
        GlobalParams = TQuioGlobalParams();
        Secrets::SetSchoolKeyFile(QString());
    }

    // Calls of the gateway exports only (the set-up calls left out).
    QList<FakeCall> GatewayCalls()
    {
        // Taking the log also discards the set-up calls, so a second call returns only what came
        // later.
        QList<FakeCall> out;
        for (const FakeCall &c : fake.TakeCalls())
            if (!c.call.startsWith(QLatin1String("dx")))
                out.append(c);
        return out;
    }

    QTemporaryDir keyDir;
    std::unique_ptr<TestDataModule> env;
    FakeCommFolder fake;
};
} // namespace

TEST_F(SmsSending, RefusalsShowOneBoxAndCallNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QStringList numbers;
        QString box;
    };
    // Blanks count as nothing: a sub-account of two spaces is undefined, and a list of blank
    // numbers gets the same box as an empty list.
    const Case cases[] = {
        {"no sub-account", [] { GlobalParams.SMS_CPTCLI = QStringLiteral("  "); }, {QStringLiteral("0470")},
         QStringLiteral("Le sous compte client n'est pas défini")},
        {"no key", [] { GlobalParams.CleSmsNouveauModule = QString(); }, {QStringLiteral("0470")},
         QStringLiteral("La clé API du sous compte client n'est pas définie")},
        {"blank numbers", [] {}, {QStringLiteral(" "), QString()},
         QStringLiteral("Aucun numéro de destinatataire n'est précisé")},
        {"no numbers", [] {}, {}, QStringLiteral("Aucun numéro de destinatataire n'est précisé")},
    };
    for (const Case &c : cases) {
        // Both parameters are restored first because the previous case may have emptied one of
        // them.
        GlobalParams.SMS_CPTCLI = kAccount;
        GlobalParams.CleSmsNouveauModule = kKey;
        c.arrange();
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        // The old text must be gone afterwards, so a refusal clears the reply as well.
        QString reply = QStringLiteral("ancien");
        EXPECT_FALSE(SendSms(QStringLiteral("Bonjour"), c.numbers, reply)) << c.name;
        EXPECT_EQ(reply, QString()) << c.name;
        // Asserted, because the next lines read the first box.
        ASSERT_EQ(boxes.Shown().size(), 1) << c.name;
        EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error) << c.name;
        EXPECT_EQ(boxes.Shown()[0].text, c.box) << c.name;
    }
    EXPECT_TRUE(GatewayCalls().isEmpty());

    // No library: the missing file, then the sending's own box. (The cases
    // above reached the loading step: the library kept loaded goes first.)
    UnloadCommLibrary(std::exchange(GlobalVar.CommLibrary, nullptr));
    // This folder exists but holds no library file.
    SetCommLibraryFolderForTests(keyDir.path());
    // Two answers for two boxes: the loader's message comes first, then the one from the sending.
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    QString reply;
    EXPECT_FALSE(SendSmsTo(QStringLiteral("Bonjour"), QStringLiteral("0470"), reply));
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le fichier libQuioCommunication.so est manquant."));
    EXPECT_EQ(boxes.Shown()[1].text,
              QStringLiteral("Une erreur s'est produite lors du chargement de libQuioCommunication.so"));
    EXPECT_EQ(GlobalVar.CommLibrary, nullptr);
}

TEST_F(SmsSending, SendsJoinedNumbersAndTheEscapedMessageOnce)
{
    ScriptedMessageResponder noBox;
    // This export reports success with 1, unlike the form gateways, where success is 0.
    fake.Script("EnvoiSmsSpryng", 1, QStringLiteral("msg-8841"));
    QString reply;
    // Covers joining and escaping together. The blank second number is dropped, the space before
    // the third is trimmed, and the remaining two are joined with a semicolon. In the message, the
    // quotes and the backslash gain a backslash, and the CR LF pair becomes \n.
    ASSERT_TRUE(SendSms(QStringLiteral("Il a dit \"oui\"\r\nà C:\\temp"),
                        {QStringLiteral("+32470111111"), QStringLiteral("  "), QStringLiteral(" +32470222222")}, reply));
    EXPECT_EQ(reply, QStringLiteral("msg-8841"));
    ASSERT_NE(GlobalVar.CommLibrary, nullptr);
    QLibrary *kept = GlobalVar.CommLibrary;

    // A second sending reuses the loaded library.
    ASSERT_TRUE(SendSmsTo(QStringLiteral("Bonjour"), QStringLiteral("+32470333333"), reply));
    EXPECT_EQ(GlobalVar.CommLibrary, kept);

    const QList<FakeCall> calls = fake.TakeCalls();
    QStringList names;
    for (const FakeCall &c : calls)
        names.append(c.call);
    // Initialised once for two sendings, which confirms that the library was not loaded again.
    EXPECT_EQ(names, (QStringList{QStringLiteral("dxInitialize"), QStringLiteral("EnvoiSmsSpryng"),
                                  QStringLiteral("EnvoiSmsSpryng")}));
    ASSERT_EQ(calls.size(), 3);
    // The order is account, numbers, message, key.
    EXPECT_EQ(calls[1].args, (QStringList{kAccount, QStringLiteral("+32470111111;+32470222222"),
                                          QStringLiteral("Il a dit \\\"oui\\\"\\nà C:\\\\temp"), kKey}));
    EXPECT_EQ(calls[2].args[1], QStringLiteral("+32470333333"));
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

TEST_F(SmsSending, MessageEscapes)
{
    const struct
    {
        QString message;
        QString escaped;
    } cases[] = {
        {QStringLiteral("Bonjour"), QStringLiteral("Bonjour")},
        {QStringLiteral("a\"b"), QStringLiteral("a\\\"b")},
        {QStringLiteral("a\\b"), QStringLiteral("a\\\\b")},
        {QStringLiteral("a\\\"b"), QStringLiteral("a\\\\\\\"b")},
        {QStringLiteral("l1\r\nl2"), QStringLiteral("l1\\nl2")},
        {QStringLiteral("l1\nl2"), QStringLiteral("l1\\nl2")},
        {QStringLiteral("l1\rl2"), QStringLiteral("l1\\rl2")},
        {QStringLiteral("l1\n\r\nl2"), QStringLiteral("l1\\n\\nl2")},
        {QStringLiteral("\r\r\n"), QStringLiteral("\\r\\n")},
        {QStringLiteral("a\tb"), QStringLiteral("a\\tb")},
        {QString(QChar(0x01)) + QChar(0x1f) + QChar(0x08), QStringLiteral("\\u0001\\u001f\\u0008")},
        {QStringLiteral("\\n"), QStringLiteral("\\\\n")},
        {QStringLiteral("été € 😀"), QStringLiteral("été € 😀")},
        {QString(), QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeSmsMessage(c.message), c.escaped) << c.message.toStdString();
}

// Known gateway errors become French sentences, whatever surrounds the recognised words. The third
// case contains both known errors, and the credit message wins. An unknown error is kept, except
// that its semicolons become spaces; an empty one stays empty.
TEST_F(SmsSending, GatewayErrorsAreTranslated)
{
    const struct
    {
        QString gateway;
        QString reply;
    } cases[] = {
        {QStringLiteral("Recipient 0470 is invalid format. Format should look like 31612345678"),
         QStringLiteral("Le numéro de téléphone semble invalide.")},
        {QStringLiteral("User has insufficient credits"),
         QStringLiteral("Un problème est survenu lors de l'envoi sur la plateforme (Code 13). Veuillez contacter "
                        "le support QUIO.")},
        {QStringLiteral("x is invalid format. Format should look like 3161; User has insufficient credits"),
         QStringLiteral("Un problème est survenu lors de l'envoi sur la plateforme (Code 13). Veuillez contacter "
                        "le support QUIO.")},
        {QStringLiteral("Erreur 500;Serveur;indisponible"), QStringLiteral("Erreur 500 Serveur indisponible")},
        {QString(), QString()},
    };
    ScriptedMessageResponder noBox;
    for (const auto &c : cases) {
        // The translation is tested directly and then through a failed sending, to show that
        // SendSmsTo applies it to the reply.
        EXPECT_EQ(TranslateSmsError(c.gateway), c.reply);
        fake.Script("EnvoiSmsSpryng", 0, c.gateway);
        QString reply;
        EXPECT_FALSE(SendSmsTo(QStringLiteral("Bonjour"), QStringLiteral("0470"), reply));
        EXPECT_EQ(reply, c.reply) << c.gateway.toStdString();
    }
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

TEST_F(SmsSending, ReceiptsUseTheRelayKeyAndRefuseInTheReply)
{
    ScriptedMessageResponder noBox;
    const QString file = keyDir.filePath(QStringLiteral("accuses.xml"));
    // A quarter is exact in binary, so the logged value is precisely 45500.25.
    const TDateTime from(45500.25);
    struct Case
    {
        const char *name;
        std::function<void()> arrange;
        QString file;
        QString reply;
    };
    // The last case changes nothing: it fails because no relay key has been stored in this test's
    // database yet. The key must therefore be set after this loop.
    const Case cases[] = {
        {"no sub-account", [] { GlobalParams.SMS_CPTCLI = QString(); }, file,
         QStringLiteral("Le sous compte client n'est pas défini.")},
        {"no key", [] { GlobalParams.CleSmsNouveauModule = QStringLiteral(" "); }, file,
         QStringLiteral("La clé API du sous compte client n'est pas définie.")},
        {"no file", [] {}, QStringLiteral("  "), QStringLiteral("Le fichier de destination n'est pas défini.")},
        {"no relay key", [] {}, file,
         QStringLiteral("La clé du relais des accusés de réception SMS n'est pas définie. Veuillez la saisir dans "
                        "les paramètres de l'école (page SMS, « Clé du relais des accusés de réception »).")},
    };
    for (const Case &c : cases) {
        GlobalParams.SMS_CPTCLI = kAccount;
        GlobalParams.CleSmsNouveauModule = kKey;
        c.arrange();
        QString reply;
        EXPECT_FALSE(GetSmsReceipts(c.file, reply, from)) << c.name;
        EXPECT_EQ(reply, c.reply) << c.name;
    }
    EXPECT_TRUE(GatewayCalls().isEmpty());

    // From here on the conditions are met and the request reaches the library.
    SetSmsRelayKey(kRelay);
    fake.Script("GetSmsAccuseSpryng", 1, QStringLiteral("3 accusés"));
    QString reply;
    EXPECT_TRUE(GetSmsReceipts(file, reply, from));
    EXPECT_EQ(reply, QStringLiteral("3 accusés"));
    const QList<FakeCall> calls = GatewayCalls();
    ASSERT_EQ(calls.size(), 1);
    // The relay key takes the second place; the API key used for sending is not passed, although
    // it must be defined.
    EXPECT_EQ(calls[0].args, (QStringList{kAccount, kRelay, file, QStringLiteral("45500.25")}));

    // A failure text from the receipts export comes back word for word.
    fake.Script("GetSmsAccuseSpryng", 0, QStringLiteral("Relay unreachable"));
    EXPECT_FALSE(GetSmsReceipts(file, reply, from));
    EXPECT_EQ(reply, QStringLiteral("Relay unreachable"));
    EXPECT_TRUE(noBox.Shown().isEmpty());
}

TEST_F(SmsSending, RelayKeyIsStoredEnciphered)
{
    // Without a stored key the result is an empty string, not an error.
    EXPECT_EQ(SmsRelayKey(), QString());
    // The surrounding spaces must be gone when the key is read back.
    SetSmsRelayKey(QStringLiteral(" ") + kRelay + QStringLiteral(" "));
    TQuery q(DataModule1->DBItm);
    // Reads the table directly, since SmsRelayKey would return the deciphered value.
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'SMS_RELAIS'"));
    q.Open();
    const QString stored = q.Fields(0).AsString();
    q.Close();
    EXPECT_TRUE(Secrets::IsEncrypted(stored));
    // Looking for the first sixteen characters also catches a value that is only partly
    // enciphered.
    EXPECT_FALSE(stored.contains(kRelay.left(16)));
    EXPECT_EQ(SmsRelayKey(), kRelay);
    // Storing again replaces the earlier key.
    SetSmsRelayKey(QStringLiteral("autre"));
    EXPECT_EQ(SmsRelayKey(), QStringLiteral("autre"));

    // Another school's key cannot read it: the receipts say why, no box.
    Secrets::SetSchoolKeyFile(keyDir.filePath(QStringLiteral("autre.key")));
    ScriptedMessageResponder noBox;
    QString reply;
    // The account and the API key are still valid, so the refusal can come only from the relay
    // key. The wording is left open; the reply just has to say something.
    EXPECT_FALSE(GetSmsReceipts(keyDir.filePath(QStringLiteral("a.xml")), reply, TDateTime(45500)));
    EXPECT_FALSE(reply.isEmpty());
    EXPECT_TRUE(GatewayCalls().isEmpty());
}

TEST_F(SmsSending, SubAccountCreation)
{
    {
        // The inner block ends this responder's life before the one without answers takes over.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        QString reply;
        EXPECT_FALSE(CreateSmsSubAccount(QStringLiteral("  "), reply));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le sous compte client ne peut pas être vide."));
        EXPECT_TRUE(GatewayCalls().isEmpty());
    }
    ScriptedMessageResponder noBox;
    for (int result : {1, 0}) {
        // The reply contains the result, so a text left from the first round would fail the
        // second.
        fake.Script("CreerSousCompteSpryng", result, QStringLiteral("réponse %1").arg(result));
        QString reply;
        // The gateway's reply reaches the caller on success and on failure; only the returned flag
        // differs.
        EXPECT_EQ(CreateSmsSubAccount(QStringLiteral("Athénée Royal"), reply), result == 1);
        EXPECT_EQ(reply, QStringLiteral("réponse %1").arg(result));
        const QList<FakeCall> calls = GatewayCalls();
        ASSERT_EQ(calls.size(), 1);
        // The accented name is passed unescaped, as the sole argument.
        EXPECT_EQ(calls[0].args, QStringList{QStringLiteral("Athénée Royal")});
    }
}

/*
 * Sends trial SMS and mail through the window that the settings tests open, and checks what leaves
 * the program and what the user is told. SMS goes to a local HTTPS server or to two callbacks that
 * record their arguments; mail goes to a local SMTP peer. The fixture points the settings at these
 * before a test and withdraws them afterwards. In the modal tests a handler must be installed
 * before the call that opens the window, since it types the recipient and presses the button while
 * that call is blocked. Message boxes need their answers scripted beforehand too.
 */
#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/tests/http/LocalServers.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Frm_EnvoiSMS.h"
#include "documents/ui/Frm_Test_Envoi.h"
#include "documents/ui/ParamTests.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/mailpeers/MailPeers.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QUrlQuery>

namespace frmtestenvoi {

// TLS decides first: with it the mode is 2, whether or not credentials are given. Without TLS,
// both a user and a password are needed for mode 1; "u" with an empty password, or "p" with an
// empty user, falls to 0.
TEST(TestSending, SmtpSecurityModeAndTestText)
{
    struct Case
    {
        bool tls;
        const char *user, *password;
        int mode;
    } cases[] = {{true, "", "", 2},
                 {true, "u", "p", 2},
                 {false, "u", "p", 1},
                 {false, "u", "", 0},
                 {false, "", "p", 0}};
    for (const Case &c : cases)
        EXPECT_EQ(ModeSecuriteSmtp(c.tls, QLatin1String(c.user), QLatin1String(c.password)), c.mode)
            << c.tls << c.user << c.password;
    // The argument becomes a prefix closed by ">", so "ARV" gives "ARV>Ceci est…". The SMS cases
    // expect this same text, and the mail case builds its expected body from an empty prefix.
    EXPECT_EQ(TexteTestEnvoi(QStringLiteral("ARV")),
              QStringLiteral("ARV>Ceci est un message de test envoyé à partir de votre application Quio."));
    // Known failures of the library in French, its text kept; others as they are.
    EXPECT_EQ(TraduitErreurMail(QStringLiteral("SMTP.Open : Login denied")),
              QStringLiteral("Le serveur de messagerie a refusé l'utilisateur ou le mot de passe.\r\n"
                             "(SMTP.Open : Login denied)"));
    // An error without a translation comes back unchanged, with no French sentence added and no
    // parentheses around it.
    EXPECT_EQ(TraduitErreurMail(QStringLiteral("SMTP.Send : aucun destinataire")),
              QStringLiteral("SMTP.Send : aucun destinataire"));
}

// A base class rather than a call in the fixture's constructor: bases are built before members, so
// the schema is registered by the time the member env creates its data module. Moving the call
// into the constructor body would run it too late.
struct SchemaFirst
{
    SchemaFirst() { RegisterDocumentsSchema(); }
};

// The test window opened by the parameters window's helpers: the user types
// the number or address and presses Envoyer.
class TestWindow : private SchemaFirst, public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // One certificate set and one server serve the whole suite. The server is built from
        // *s_pki, so it is created second and deleted first.
        s_pki = new localservers::TestPki;
        // Acceptance or refusal depends on the base address alone: the normal base reaches the
        // path answering 200, and the base "/refus" reaches the one answering 403.
        s_server =
            new localservers::HttpsServer(*s_pki, {{"/HttpSend/HttpSend.php", {200, "OK"}},
                                                   {"/refus/HttpSend/HttpSend.php", {403, "interdit"}}});
    }
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_pki;
    }
    TestWindow()
    {
        // The school's stored values differ from the typed ones.
        GlobalParams.SMS_CPTCLI = QStringLiteral("stocke-compte");
        GlobalParams.SMS_LOGCLI = QStringLiteral("stocke-login");
        GlobalParams.SMS_PASCLI = QStringLiteral("stocke-mdp");
        GlobalParams.SMS_ACRECO = QStringLiteral("STOCKE");
        GlobalParams.CleSmsNouveauModule = QStringLiteral("cle-api");
        QSettings s;
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/DomaineSmsExtraPro"), QStringLiteral("quio.example"));
        s.setValue(QStringLiteral("Deploiement/CompteSmsOvh"), QStringLiteral("sms-quio-1"));
        // The server outlives a single test, so requests left by an earlier one are dropped here.
        s_server->ClearRequests();
        // Records six arguments as one line joined by "|" and ignores the leading bool. It returns
        // 0 even for a refusal, so a refusal reaches the caller through the reply text alone, as
        // in "KO\nLogin invalide".
        SetAppelOvhForTests([this](bool, const QString &compte, const QString &login, const QString &mdp,
                                   const QString &exp, const QString &num, const QString &txt,
                                   QString &reponse) {
            ovh << QStringList{compte, login, mdp, exp, num, txt}.join(u'|');
            reponse = ovhReply;
            return 0;
        });
        // The first of the two callbacks stays empty; the second records number and text. Its bool
        // carries the outcome, and the reply holds an identifier on success or the English reason
        // on failure.
        SetAppelsSpryngForTests({{}, [this](const QString &texte, const QString &numero, QString &reponse) {
                                     spryng << numero + u'|' + texte;
                                     reponse = spryngOk ? QStringLiteral("uid-1")
                                                        : QStringLiteral("User has insufficient credits");
                                     return spryngOk;
                                 }});
    }
    ~TestWindow() override
    {
        // Both callbacks captured this, so they are withdrawn before the fixture's members are
        // destroyed; a later send would otherwise write into dead lists.
        SetAppelOvhForTests({});
        SetAppelsSpryngForTests({});
        QSettings().remove(QStringLiteral("Deploiement"));
    }

    static int Counter()
    {
        // Reads the stored counter afresh on each call, so a test compares two readings instead of
        // assuming a starting value.
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_SMS'"));
        q.Open();
        return q.Fields(0).AsInteger();
    }
    static int LogRows()
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE"));
        q.Open();
        return q.Fields(0).AsInteger();
    }

    // Types into the window and presses Envoyer; what the label asked for.
    ScopedModalHandler Typing(const QString &typed, QString *label)
    {
        // The text is captured by copy but label by pointer, so the caller's QString must outlive
        // the returned handler. The caller also has to keep the handler in a variable while the
        // window is open. A dialog of another type makes the reference cast throw instead of being
        // clicked by mistake.
        return ScopedModalHandler([typed, label](QDialog &d) {
            auto &w = dynamic_cast<TFrmTestEnvoi &>(d);
            *label = w.windowTitle() + u'|' + w.lblNumMail->text();
            w.edNumMail->setText(typed);
            w.btnEnvoi->click();
            return d.result();
        });
    }

    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_server;
    // Members are destroyed in reverse order: the lists and env go first, globals last.
    GlobalsSnapshot globals;
    TestDataModule env;
    QStringList ovh, spryng;
    QString ovhReply = QStringLiteral("OK\n1\n55");
    bool spryngOk = true;
};
localservers::TestPki *TestWindow::s_pki = nullptr;
localservers::HttpsServer *TestWindow::s_server = nullptr;

// One SMS per route of the setting, with the typed account; route 3 and the
// module send two; 0, 1 and 2 without the module send nothing. Refusals as
// error boxes; nothing logged; CPT_SMS drawn once per test that sends.
TEST_F(TestWindow, AnSmsPerRouteWithItsFlags)
{
    const QString texte =
        QStringLiteral("ARV>Ceci est un message de test envoyé à partir de votre application Quio.");
    const QString confirmation = kSmsTestEnvoye;
    const QString refus = kErreurTestEnvoi;
    struct Case
    {
        const char *name;
        int sender;
        bool module;
        bool refused; // the gateway, OVH or Spryng refuses
        // Expected number of calls per channel. They are independent: "route 3 and module" expects
        // 1, 0, 1, while "module" has route 4 set and yet expects no OVH call, so the module takes
        // the place of that route.
        int extraPro, ovhCalls, spryngCalls;
        bool sent, error;
        QStringList boxes;
    } cases[] = {
        {"route 3", 3, false, false, 1, 0, 0, true, false, {confirmation}},
        {"route 4", 4, false, false, 0, 1, 0, true, false, {confirmation}},
        {"module", 4, true, false, 0, 0, 1, true, false, {confirmation}},
        {"route 3 and module", 3, true, false, 1, 0, 1, true, false, {confirmation}},
        {"route 0", 0, false, false, 0, 0, 0, false, false, {kAucunModeSms}},
        {"route 1", 1, false, false, 0, 0, 0, false, false, {kAucunModeSms}},
        {"route 2", 2, false, false, 0, 0, 0, false, false, {kAucunModeSms}},
        {"route 3 refused",
         3,
         false,
         true,
         1,
         0,
         0,
         false,
         true,
         {refus + QStringLiteral("La passerelle SMS a répondu par l'erreur HTTP 403")}},
        {"route 4 refused", 4, false, true, 0, 1, 0, false, true, {refus + QStringLiteral("Login invalide")}},
        {"module refused",
         0,
         true,
         true,
         0,
         0,
         1,
         false,
         true,
         {refus +
          QStringLiteral("Un problème est survenu lors de l'envoi sur la plateforme (Code 13). Veuillez "
                         "contacter le support QUIO.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        // A refusal is set up on all three channels at once, whichever the case uses: the 403 path
        // here, a "KO" reply for OVH and a false result for Spryng.
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"),
                             s_server->Url(c.refused ? "/refus" : ""));
        ovhReply = c.refused ? QStringLiteral("KO\nLogin invalide") : QStringLiteral("OK\n1\n55");
        spryngOk = !c.refused;
        s_server->ClearRequests();
        ovh.clear();
        spryng.clear();
        // Taken per case because earlier cases have already raised the counter.
        const int before = Counter();
        ScriptedMessageResponder boxes;
        // One Ok is scripted per expected box.
        for (int i = 0; i < c.boxes.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        QString label;
        const auto typing = Typing(QStringLiteral("0475/12.34.56"), &label);
        // The order is password, prefix, login, account. All four are typed values, none equal to
        // those stored by the fixture.
        const bool sent =
            TestSmsSettings(nullptr, {QStringLiteral("mdp-saisi"), QStringLiteral("ARV"),
                                      QStringLiteral("login-saisi"), QStringLiteral("compte-saisi")});
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(label, QStringLiteral("Test d'envoi de sms|Numéro de téléphone :"));
        const auto requests = s_server->Requests();
        // Must stop the test on a mismatch, since requests[0] is read next.
        ASSERT_EQ(int(requests.size()), c.extraPro);
        if (c.extraPro) {
            const QUrlQuery form(QString::fromLatin1(requests[0].body));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("Login")),
                      QStringLiteral("login-saisi@quio.example"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("Psw")), QStringLiteral("mdp-saisi"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("Signature")), QStringLiteral("ARV"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("DestNum")), QStringLiteral("32475123456"));
            EXPECT_EQ(form.queryItemValue(QStringLiteral("SmsID")), QString::number(before + 1));
            // Compared as raw bytes, which checks the form encoding itself and that Message is the
            // last field. Decoding it first would hide an encoding difference.
            EXPECT_TRUE(requests[0].body.endsWith(QByteArray("&Message=").append(UrlEncodeForm(texte))))
                << requests[0].body.constData();
        }
        // The first field is the account from the deployment settings, not a typed one; the typed
        // account appears in fourth place, as exp.
        EXPECT_EQ(ovh, c.ovhCalls
                           ? QStringList{QStringLiteral("sms-quio-1|login-saisi|mdp-saisi|compte-saisi|"
                                                        "0032475123456|") +
                                         texte}
                           : QStringList{});
        EXPECT_EQ(spryng,
                  c.spryngCalls ? QStringList{QStringLiteral("0032475123456|") + texte} : QStringList{});
        // The counter moves once per test, not per message: "route 3 and module" makes 1 + 0 + 1 =
        // 2 sends but the difference is still 1. A refused send also uses a number, and the cases
        // without a route use none.
        EXPECT_EQ(Counter() - before, c.extraPro + c.ovhCalls + c.spryngCalls > 0 ? 1 : 0);
        EXPECT_EQ(LogRows(), 0);
        ASSERT_EQ(boxes.Shown().size(), c.boxes.size());
        for (int i = 0; i < c.boxes.size(); ++i)
            EXPECT_EQ(boxes.Shown()[i].text, c.boxes[i]);
        if (c.error)
            EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    }
}

// The flags the parameters window reads, straight from the window.
TEST_F(TestWindow, FlagsAndModalResult)
{
    // Route 4 leads to the OVH callback, so the reply text alone decides each case.
    GlobalParams.SMS_SENDER = 4;
    struct Case
    {
        const char *reply;
        bool sent, error;
    } cases[] = {{"OK\n1\n9", true, false}, {"KO\nRefusé", false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reply);
        ovhReply = QString::fromUtf8(c.reply);
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        // Shown without exec(), so no modal handler is involved and SendTest is called directly.
        TFrmTestEnvoi w;
        w.InitSms(QStringLiteral("m"), QStringLiteral("A"), QStringLiteral("l"), QStringLiteral("c"));
        w.show();
        w.edNumMail->setText(QStringLiteral("0475123456"));
        w.SendTest();
        EXPECT_EQ(w.Envoye(), c.sent);
        EXPECT_EQ(w.Erreur(), c.error);
        // The dialog result is Rejected even after a successful send, so callers have to read
        // Envoye and Erreur to learn the outcome. The window closes in both cases.
        EXPECT_EQ(w.result(), int(QDialog::Rejected));
        EXPECT_FALSE(w.isVisible());
    }
}

// The test mail through the local SMTP server over TLS with the typed
// settings; a refusal in French. The typed password reaches no trace.
TEST_F(TestWindow, MailOverTlsAndARefusalInFrench)
{
    mailpeers::MailPki pki;
    mailpeers::SmtpPeer peer({QStringLiteral("tls:tls:%1:%2").arg(pki.Cert("server"), pki.Key("server"))});
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace.log"));
    {
        // The inner scope matters: destroying the QSettings writes the file to disk, which must
        // have happened before the mail code reads it through the environment variable.
        QSettings s(dir.filePath(QStringLiteral("comm.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Tls/CaFile"), pki.CaFile());
        s.setValue(QStringLiteral("Reseau/DelaiConnexion"), 5);
        s.setValue(QStringLiteral("Reseau/DelaiTotal"), 20);
        s.setValue(QStringLiteral("Trace/Fichier"), trace);
        s.setValue(QStringLiteral("Trace/Protocole"), true);
    }
    qputenv("QUIO_COMM_SETTINGS", dir.filePath(QStringLiteral("comm.ini")).toLocal8Bit());
    struct Case
    {
        const char *password;
        bool sent;
        const char *box; // the start of the box's text
    } cases[] = {
        {mailpeers::SmtpPeer::kPassword, true, "Le message de test a été envoyé"},
        {"Mauvais-2026", false,
         "Une erreur s'est produite pendant l'envoi du message : \r\nLe serveur de messagerie a refusé "
         "l'utilisateur ou le mot de passe."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.password);
        TParametresMailTest p;
        p.Serveur = QStringLiteral("127.0.0.1");
        p.Port = peer.Port(QStringLiteral("tls"));
        p.Tls = true;
        p.Utilisateur = QString::fromUtf8(mailpeers::SmtpPeer::kUser);
        p.MotDePasse = QString::fromUtf8(c.password);
        p.NomExpediteur = QStringLiteral("Athénée Valdurix");
        p.AdresseReponse = QStringLiteral("reponse@ecole.be");
        // This address is expected as the envelope sender, while the sender's name shows up in the
        // From header.
        p.AdresseEcole = QStringLiteral("ecole@ecole.be");
        ScriptedMessageResponder boxes({MessageAnswer::Ok});
        QString label;
        // The surrounding spaces are deliberate: the recipient received by the peer must be the
        // trimmed address.
        const auto typing = Typing(QStringLiteral(" direction@ecole.be "), &label);
        EXPECT_EQ(TestMailSettings(nullptr, p), c.sent);
        EXPECT_EQ(label, QStringLiteral("Test d'envoi de mail|Adresse de messagerie :"));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_TRUE(boxes.Shown()[0].text.startsWith(QString::fromUtf8(c.box)))
            << boxes.Shown()[0].text.toStdString();
        const QList<QJsonObject> received = peer.Take();
        // A refused login must leave no message at the peer, and the size is asserted before
        // received[0] is read.
        ASSERT_EQ(received.size(), c.sent ? 1 : 0);
        if (c.sent) {
            const QJsonObject &m = received[0];
            EXPECT_EQ(m.value("subject").toString(), QStringLiteral("Message de test"));
            EXPECT_EQ(m.value("mail_from").toString(), QStringLiteral("ecole@ecole.be"));
            EXPECT_EQ(m.value("rcpt_tos").toArray().first().toString(), QStringLiteral("direction@ecole.be"));
            EXPECT_TRUE(m.value("from").toString().contains(QStringLiteral("Athénée Valdurix")));
            EXPECT_TRUE(m.value("authenticated").toBool());
            const QJsonArray parts = m.value("parts").toArray();
            ASSERT_FALSE(parts.isEmpty());
            EXPECT_EQ(parts.last().toObject().value("text").toString().trimmed(), TexteTestEnvoi(QString()));
        }
    }
    QFile log(trace);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray written = log.readAll();
    // Without this check an empty trace would make the two password checks below pass while
    // proving nothing.
    EXPECT_FALSE(written.isEmpty());
    EXPECT_FALSE(written.contains(mailpeers::SmtpPeer::kPassword));
    EXPECT_FALSE(written.contains("Mauvais-2026"));
    // The variable names a file in a directory that disappears with this test, so it is unset and
    // the loaded library released. The handle is then cleared so that nothing uses it after
    // unloading.
    qunsetenv("QUIO_COMM_SETTINGS");
    if (GlobalVar.CommLibrary)
        UnloadCommLibrary(GlobalVar.CommLibrary);
    GlobalVar.CommLibrary = nullptr;
}

} // namespace frmtestenvoi

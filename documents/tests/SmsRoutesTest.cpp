/*
 * Checks how an SMS is routed, shaped, sent, logged and reported, first through pure functions fed
 * from tables, then through whole runs of EnvoieSms. In a run, GlobalParams.SMS_SENDER, the module
 * flag and the window pick the route, and each recipient's number and text are shaped for it. The
 * message then ends in a local HTTP server, a replaced OVH or Spryng call, or a scripted phone or
 * messenger. The tests compare what those ends received with the returned result and the
 * DOCUMENT_ELEVE rows. Runs lean on process-wide state (GlobalParams, QSettings, the replaceable
 * hooks), so the SmsRunDb fixture sets it up before each test and resets it afterwards.
 */
#include "documents/SmsRoutes.h"
#include "core/CommLibrary.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/tests/comm/FakeComm.h"
#include "core/tests/http/LocalServers.h"
#include "documents/DocumentsSchema.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/httpproxy/HttpProxyPeer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrlQuery>
#include <memory>

namespace {

// ---- the pure rules

TEST(SmsRules, OneRoutePerSmsByWindowSettingAndModule)
{
    using F = TFenetreSms;
    using R = TRouteSms;
    // The same sender can give different routes by window. Sender 0 is the phone for
    // AssistantAbsences but no route for EnvoiSms, and an unknown value such as 9 falls back to
    // the phone in the first case. With the module on, EnvoiSms keeps ExtraPro for sender 3 yet
    // has no route for sender 4, while EnvoiSms2 goes to Spryng even for sender 0.
    struct Case
    {
        F fenetre;
        int sender;
        bool module;
        R route;
    } cases[] = {
        {F::AssistantAbsences, 0, false, R::Telephone},
        {F::AssistantAbsences, 9, false, R::Telephone},
        {F::AssistantAbsences, 1, false, R::PasserelleFormulaire},
        {F::AssistantAbsences, 2, false, R::Messenger},
        {F::AssistantAbsences, 3, false, R::ExtraPro},
        {F::AssistantAbsences, 4, false, R::Ovh},
        // The module replaces 1, 3 and 4, never 0 and 2.
        {F::AssistantAbsences, 0, true, R::Telephone},
        {F::AssistantAbsences, 1, true, R::Spryng},
        {F::AssistantAbsences, 2, true, R::Messenger},
        {F::AssistantAbsences, 3, true, R::Spryng},
        {F::AssistantAbsences, 4, true, R::Spryng},
        {F::EnvoiSms, 3, false, R::ExtraPro},
        {F::EnvoiSms, 4, false, R::Ovh},
        {F::EnvoiSms, 1, false, R::Aucune},
        {F::EnvoiSms, 0, false, R::Aucune},
        {F::EnvoiSms, 4, true, R::Aucune},
        {F::EnvoiSms, 3, true, R::ExtraPro},
        {F::EnvoiSms2, 3, true, R::Spryng},
        {F::EnvoiSms2, 4, true, R::Spryng},
        {F::EnvoiSms2, 2, true, R::Spryng},
        {F::EnvoiSms2, 0, true, R::Spryng},
        {F::EnvoiSms2, 0, false, R::Aucune},
        {F::EnvoiSms2, 4, false, R::Ovh},
        {F::TestEnvoi, 3, false, R::ExtraPro},
        {F::TestEnvoi, 3, true, R::Spryng},
        {F::TestEnvoi, 1, false, R::Aucune},
        // The meal reminders: the family windows' roads, the module replacing both.
        {F::RappelRepas, 3, false, R::ExtraPro},
        {F::RappelRepas, 4, false, R::Ovh},
        {F::RappelRepas, 3, true, R::Spryng},
        {F::RappelRepas, 4, true, R::Spryng},
        {F::RappelRepas, 1, false, R::Aucune},
        {F::RappelRepas, 0, true, R::Spryng},
        {F::RappelRepas, 0, false, R::Aucune},
    };
    // The row's inputs are streamed into the failure text, because the assertion's own line number
    // is the same for all rows.
    for (const Case &c : cases)
        EXPECT_EQ(SmsRoute(c.fenetre, c.sender, c.module), c.route)
            << int(c.fenetre) << " " << c.sender << " " << c.module;
}

TEST(SmsRules, NumberShapePerRoute)
{
    using R = TRouteSms;
    // One stored number takes four shapes. "0475 12 34 56" is reduced to 0475123456 for the phone;
    // its leading 0 gives way to 32 for routes 1 and 3, to +32 for the messenger, and to 0032 for
    // OVH and Spryng. A stored "+32 475/12.34.56" loses its plus first, so 32475123456 becomes
    // 0032475123456 and the country code is not doubled. An empty result is the signal that there
    // is no usable number.
    struct Case
    {
        R route;
        const char *stocke, *forme;
    } cases[] = {
        {R::Telephone, "0475/12.34.56", "0475123456"},
        {R::PasserelleFormulaire, "0475 12 34 56", "32475123456"},
        {R::Messenger, "0475 12 34 56", "+32475123456"},
        {R::ExtraPro, "0475 12 34 56", "32475123456"},
        {R::Ovh, "0475 12 34 56", "0032475123456"},
        {R::Spryng, "0475 12 34 56", "0032475123456"},
        // Written in international form with a plus: its digits only first.
        {R::Ovh, "+32 475/12.34.56", "0032475123456"},
        {R::ExtraPro, "+32 475 12 34 56", "32475123456"},
        // A fixed line keeps its national form on route 4.
        {R::Ovh, "02 123 45 67", "021234567"},
        // Too short or no digits at all: nothing to send to.
        {R::Ovh, "1234", ""},
        {R::Spryng, "abc", ""},
        {R::ExtraPro, "", ""},
        {R::Telephone, "n/a", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormeNumeroSms(c.route, QString::fromUtf8(c.stocke)), QString::fromUtf8(c.forme))
            << int(c.route) << " " << c.stocke;
}

TEST(SmsRules, TextsPerWindowAndRoute)
{
    using F = TFenetreSms;
    using R = TRouteSms;
    // The school's short name is put in front with ">" on the OVH and Spryng routes only. The test
    // window adds nothing even on OVH, so "X>Essai" stays as typed instead of becoming
    // "ATHENEE>X>Essai".
    const QString acr = QStringLiteral("ATHENEE");
    struct Case
    {
        F fenetre;
        R route;
        const char *message, *texte;
    } cases[] = {
        {F::AssistantAbsences, R::Telephone, "Absent. Merci", "Absent. Merci"},
        {F::AssistantAbsences, R::ExtraPro, "Absent. Merci", "Absent. Merci"},
        {F::AssistantAbsences, R::Ovh, "Absent. Merci", "ATHENEE>Absent. Merci"},
        {F::AssistantAbsences, R::Spryng, "Absent. Merci", "ATHENEE>Absent. Merci"},
        {F::TestEnvoi, R::Ovh, "X>Essai", "X>Essai"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TexteSms(c.fenetre, c.route, QString::fromUtf8(c.message), acr),
                  QString::fromUtf8(c.texte));
    // The family windows sanitize what was typed, before the prefix.
    const QString typed = QStringLiteral("Réunion\r\nlundi");
    // The expected value is computed with SanitizeSmsText itself, so these two lines pin where the
    // cleaning happens and not what it produces. The school's name and ">" stay outside the
    // cleaned part.
    EXPECT_EQ(TexteSms(F::EnvoiSms2, R::ExtraPro, typed, acr), SanitizeSmsText(typed));
    EXPECT_EQ(TexteSms(F::EnvoiSms2, R::Spryng, typed, acr), acr + u'>' + SanitizeSmsText(typed));
}

TEST(SmsRules, UrlEncodeForm)
{
    // The encoding works on Windows-1252 bytes, not UTF-8: "é" gives the single byte %e9 and "€"
    // gives %80. A space becomes "+", so a real "+" has to be written %2b. Hex digits are lower
    // case and the comparison is byte for byte, so upper-case output would fail. A character
    // without a Windows-1252 byte turns into "?", which is then escaped itself.
    struct Case
    {
        const char *text, *encoded;
    } cases[] = {
        {"abc XYZ 019", "abc+XYZ+019"},
        {"a&b=c", "a%26b%3dc"},
        {"@!$'()*-._", "@!$'()*-._"},
        {"+/?#%", "%2b%2f%3f%23%25"},
        {"école €", "%e9cole+%80"},
        {"\r\n", "%0d%0a"},
        {"日", "%3f"}, // outside Windows-1252
    };
    for (const Case &c : cases)
        EXPECT_EQ(UrlEncodeForm(QString::fromUtf8(c.text)), QByteArray(c.encoded)) << c.text;
}

TEST(SmsRules, OvhReplyJudging)
{
    // A reply counts as sent when its first line is OK and a third line follows; that third line
    // is the identifier. "OK\r\n1.5\r\n987\r\n" gives 987, with either line ending accepted. A
    // third line that is no number, as in "OK\n\nabc", still counts as sent but leaves the
    // identifier at 0. After KO the second line is the error, so a lone "KO" is treated as an
    // unexpected reply.
    struct Case
    {
        const char *reply;
        bool sent;
        int id;
        const char *error; // expected error text, or its start when ending with "..."
    } cases[] = {
        {"OK\n1.5\n123456\n", true, 123456, "avant"},
        {"OK\r\n1.5\r\n987\r\n", true, 987, "avant"},
        {"OK\n\nabc", true, 0, "avant"},
        {"KO\nInvalid smsAccount\n", false, 0, "Invalid smsAccount"},
        {"KO\r\nLogin is disable\r\n", false, 0, "Login is disable"},
        {"OK\n1.5", false, 0, "Réponse incomplète de la passerelle SMS : OK\n1.5"},
        {"KO", false, 0, "Réponse inattendue de la passerelle SMS : KO"},
        {"", false, 0, "Réponse inattendue de la passerelle SMS : "},
        {"<html>502</html>", false, 0, "Réponse inattendue de la passerelle SMS : <html>502</html>"},
    };
    for (const Case &c : cases) {
        int id = 0;
        // The marker text shows whether the error was written: a success must leave it alone, a
        // failure must replace it.
        QString error = QStringLiteral("avant");
        EXPECT_EQ(JugeReponseOvh(QString::fromUtf8(c.reply), id, error), c.sent) << c.reply;
        EXPECT_EQ(id, c.id) << c.reply;
        // The whole string is compared, so an expected error has to be written out in full,
        // including the quoted reply.
        EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.reply;
    }
}

TEST(SmsRules, ErrorListLines)
{
    // The list opens with two fixed lines, the titles and one number per column, so the first
    // error sits at index 2. The run tests count on this: one failed SMS makes Erreurs.size()
    // equal to 3. Only the last number differs between these two windows, 120 against 260.
    EXPECT_EQ(EnteteErreursSms(TFenetreSms::EnvoiSms),
              QStringList({QStringLiteral("Classe;Eleve;Numéro;Resp. 2;Erreur"),
                           QStringLiteral("100;170;70;50;120")}));
    EXPECT_EQ(EnteteErreursSms(TFenetreSms::AssistantAbsences)[1], QStringLiteral("100;170;70;50;260"));
    TEleve e(2025);
    e.NOM = QStringLiteral("Dupont");
    e.PRENOM = QStringLiteral("Léa");
    // The recipient is given the address of the pupil, so the pupil has to stay alive as long as
    // the recipient is used.
    TSmsDestinataire d{&e, QStringLiteral("3A"), QStringLiteral("0475"), false, QString()};
    // The number comes from the second argument, not from the recipient. When the second parent is
    // not concerned the column holds one space, not an empty string, hence "; ;".
    EXPECT_EQ(LigneErreurSms(d, QStringLiteral("0475"), QStringLiteral("Numéro incorrect")),
              QStringLiteral("3A;") + e.GetNomPrenom() + QStringLiteral(";0475; ;Numéro incorrect"));
    d.Responsable2 = true;
    // A ";" of the gateway's text would shift the recap's columns.
    EXPECT_EQ(LigneErreurSms(d, QStringLiteral("0476"), QStringLiteral("a;b")),
              QStringLiteral("3A;") + e.GetNomPrenom() + QStringLiteral(";0476;OUI;a b"));
}

// ---- runs against the database, the local gateways and the stand-ins

struct OvhCall
{
    // The fields follow the order of the hook's parameters, because the fixture fills this struct
    // by position. Four neighbours share one type, so swapping two of them would compile and mix
    // up the recorded values.
    bool serveur;
    QString compte, login, motDePasse, expediteur, numero, texte;
};

// GoogleTest builds a new fixture object per test, so the database, pupils and recorded calls
// start fresh, while the HTTPS server is shared by the suite and keeps its requests until they are
// cleared.
class SmsRunDb : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The certificates and the server are made once for the suite instead of once per test.
        s_pki = new localservers::TestPki;
        // Both gateways have a second copy under "/refus" that answers with an error. A test
        // switches to refusals by changing only the base URL in the settings, since the gateway
        // code appends the same path to it.
        s_server =
            new localservers::HttpsServer(*s_pki, {{"/ZurODE/sendsms/HttpSendSMS.php", {200, "ok"}},
                                                   {"/refus/ZurODE/sendsms/HttpSendSMS.php", {500, "erreur"}},
                                                   {"/HttpSend/HttpSend.php", {200, "OK"}},
                                                   {"/refus/HttpSend/HttpSend.php", {403, "interdit"}}});
    }
    static void TearDownTestSuite()
    {
        // The server was built from the certificates object, so it is destroyed before it.
        delete s_server;
        delete s_pki;
    }

    SmsRunDb()
    {
        RegisterDocumentsSchema();
        env = std::make_unique<TestDataModule>();
        // A full copy is kept because tests change SMS_SENDER, the proxy fields and the module
        // flag freely; the destructor puts the whole record back.
        savedParams = GlobalParams;
        GlobalParams.SMS_CPTCLI = QStringLiteral("ecole-sous-compte");
        GlobalParams.SMS_LOGCLI = QStringLiteral("ecole");
        // The "&" and "=" would break a form body if sent raw, so this password shows whether the
        // values are encoded: it must travel as secret%26%3d.
        GlobalParams.SMS_PASCLI = QStringLiteral("secret&=");
        GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
        GlobalParams.NouveauModuleSmsActif = false;
        QSettings s;
        // The local server's certificate comes from the test's own authority, so the HTTPS
        // gateways need this file to accept it.
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsFormulaire"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/DomaineSmsExtraPro"), QStringLiteral("quio.example"));
        s.setValue(QStringLiteral("Deploiement/CompteSmsOvh"), QStringLiteral("sms-quio-1"));
        // Requests left by an earlier test on the shared server would spoil the counts.
        s_server->ClearRequests();
        // Stands in for the OVH library call. Returning 0 means a reply arrived and still has to
        // be judged; returning 1 means the transport failed, and the text in reponse becomes the
        // SMS's error. The lambda captures this, so it must be removed before the fixture is gone.
        SetAppelOvhForTests([this](bool serveur, const QString &compte, const QString &login,
                                   const QString &mdp, const QString &exp, const QString &num,
                                   const QString &txt, QString &reponse) {
            ovhCalls.push_back({serveur, compte, login, mdp, exp, num, txt});
            // Scripted replies are used up from the front, one per call. Once the list is empty,
            // each call succeeds with identifier 555.
            const QString r = ovhReplies.isEmpty() ? QStringLiteral("OK\n1\n555") : ovhReplies.takeFirst();
            if (r == QLatin1String("<transport>")) {
                reponse = QStringLiteral("Connexion refusée");
                return 1;
            }
            if (r == QLatin1String("<absent>"))
                return -1;
            reponse = r;
            return 0;
        });
        // Stands in for Spryng. A number ending in 99 is refused, so a test picks the failing
        // recipient by number alone. An accepted one gets an identifier from its last four digits:
        // 0032475123456 gives "uid-3456".
        SetAppelSpryngForTests([this](const QString &texte, const QString &numero, QString &reponse) {
            spryngCalls.append(numero + u'|' + texte);
            if (numero.endsWith(QLatin1String("99"))) {
                reponse = QStringLiteral("Numéro refusé par Spryng");
                return false;
            }
            reponse = QStringLiteral("uid-") + numero.right(4);
            return true;
        });
        // Pupil i has the key 100 + i, so Dest(0, ...) shows up as "100|..." in the log lines.
        for (int i = 0; i < 3; ++i) {
            auto e = std::make_unique<TEleve>(2025);
            e->ELEVE_ID = 100 + i;
            e->NOM = QStringLiteral("Eleve%1").arg(i);
            e->PRENOM = QStringLiteral("Prénom");
            eleves.push_back(std::move(e));
        }
    }
    ~SmsRunDb() override
    {
        // The hooks and factories are process-wide and may capture this fixture or locals of a
        // test body, so they are emptied before another test can call them.
        SetAppelOvhForTests({});
        SetAppelSpryngForTests({});
        SetFabriqueMessenger({});
        SetFabriqueModem({});
        SetCommLibraryFolderForTests(QString());
        // Removes the whole group, including any key a test changed for itself.
        QSettings().remove(QStringLiteral("Deploiement"));
        GlobalParams = savedParams;
    }

    TSmsDestinataire Dest(int i, const char *numero, bool resp2 = false) const
    {
        // The text holds spaces and "&" so that form encoding shows, and the index so that two
        // recipients can be told apart. The pupil pointer stays owned by eleves.
        return {eleves[i].get(), QStringLiteral("3A"), QString::fromUtf8(numero), resp2,
                QStringLiteral("Absence de %1 & co").arg(i)};
    }
    // The phone's mode and port are left to the caller, as only the phone route test sets them.
    TParametresEnvoiSms Params(TFenetreSms f, bool memorise = true) const
    {
        TParametresEnvoiSms p;
        p.Fenetre = f;
        p.Compte = CompteSmsEcole();
        p.Memorise = memorise;
        p.Date = TDateTime::EncodeDate(2025, 11, 4);
        return p;
    }
    // Reads the first column of the first row. SQL NULL becomes an invalid QVariant, whose toInt()
    // is 0.
    static QVariant Scalar(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.Open();
        return q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
    }
    static int LogRows() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE")).toInt(); }
    // "ELEVEID|SMS_ID|SMS_OVH_ID|NUM_TEL|SMS_UID|SMS_TEXTE" per row, by key.
    static QStringList LogLines()
    {
        TQueryInternal q;
        q.SQL().Add(
            QStringLiteral("SELECT ELEVEID, SMS_ID, SMS_OVH_ID, NUM_TEL, SMS_UID, SMS_TEXTE, TYPE_COMMUNIC "
                           "FROM DOCUMENT_ELEVE ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        QStringList lines;
        while (!q.Eof()) {
            QStringList f;
            // NULL is written as "null" so that it cannot be confused with an empty string or with
            // 0; which of the identifier columns is filled is what tells the routes apart.
            for (int i = 0; i < 6; ++i)
                f << (q.Fields(i).IsNull() ? QStringLiteral("null") : q.Fields(i).AsString());
            // The seventh column is checked here on each row and left out of the returned line, so
            // a test that calls LogLines also checks the communication type.
            EXPECT_EQ(q.Fields(6).AsInteger(), 2);
            lines << f.join(u'|');
            q.Next();
        }
        return lines;
    }
    // QUrlQuery does not turn "+" back into a space, so values with spaces are compared on the raw
    // body instead.
    static QUrlQuery Form(const localservers::Request &r) { return QUrlQuery(QString::fromLatin1(r.body)); }

    // Static because the suite-level functions run without a fixture object.
    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_server;
    std::unique_ptr<TestDataModule> env;
    TQuioGlobalParams savedParams;
    std::vector<std::unique_ptr<TEleve>> eleves;
    std::vector<OvhCall> ovhCalls;
    QStringList ovhReplies;
    QStringList spryngCalls;
};
localservers::TestPki *SmsRunDb::s_pki = nullptr;
localservers::HttpsServer *SmsRunDb::s_server = nullptr;

// Route 1: every value encoded, sent on 2xx, nothing logged; a refusal stops
// the run before the next family.
TEST_F(SmsRunDb, FormGatewayPostsEncodedFormAndStopsOnRefusal)
{
    GlobalParams.SMS_SENDER = 1;
    // The second number has only four digits and still counts as sent: route 1 does not turn it
    // down, while route 4 expects an empty form for "1234".
    const auto r =
        EnvoieSms(Params(TFenetreSms::AssistantAbsences), {Dest(0, "0475 12 34 56"), Dest(1, "0476")});
    EXPECT_EQ(r.Envoyes, 2);
    EXPECT_FALSE(r.Interrompu);
    // A broadcast is due after a successful run on this route even though no row is logged.
    EXPECT_TRUE(r.DoitDiffuser);
    const auto requests = s_server->Requests();
    // An ASSERT, since indexing a shorter list below would be out of range.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].target, "/ZurODE/sendsms/HttpSendSMS.php");
    // Compared as one string, so the order of the fields is pinned as well as their encoding. The
    // stored "0475 12 34 56" arrives as 32475123456.
    EXPECT_EQ(requests[0].body,
              "USERID=ecole-sous-compte&USERLOGIN=ecole&USERPSW=secret%26%3d&ORIGINATOR=ATHENEE"
              "&TO=32475123456&MSG=Absence+de+0+%26+co&Type=1");
    EXPECT_EQ(LogRows(), 0);

    s_server->ClearRequests();
    QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsFormulaire"), s_server->Url("/refus"));
    const auto refused =
        EnvoieSms(Params(TFenetreSms::AssistantAbsences), {Dest(0, "0475"), Dest(1, "0476")});
    EXPECT_EQ(refused.Envoyes, 0);
    EXPECT_TRUE(refused.Interrompu);
    EXPECT_FALSE(refused.DoitDiffuser);
    EXPECT_EQ(refused.Message,
              eleves[0]->GetNomPrenom() +
                  QStringLiteral(" : Impossible d'envoyer le message SMS (La passerelle SMS a "
                                 "répondu par l'erreur HTTP 500)"));
    // Two recipients were given and one request arrived, which proves that the second was not
    // tried.
    EXPECT_EQ(s_server->Requests().size(), 1u);
}

// Route 3: identifier from CPT_SMS when the SMS is logged, not otherwise;
// the log keeps it.
TEST_F(SmsRunDb, ExtraProBodyWithAndWithoutIdentifier)
{
    GlobalParams.SMS_SENDER = 3;
    // The counter starts at 40 and is not reset between the rows, so their order matters: the
    // draws give 41, 42, none, then 43. That the last row gets 43 shows that the EnvoiSms row used
    // up no number.
    DataModule1->DBItm->Execute(
        QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = 40 WHERE NOM = 'CPT_SMS'"));
    // Drawing an identifier and logging are separate decisions. AssistantAbsences logs even with
    // memorise false, EnvoiSms with false does neither, and TestEnvoi draws an identifier but logs
    // nothing.
    struct Case
    {
        TFenetreSms fenetre;
        bool memorise;
        const char *smsId; // the SmsID field, null when absent
        int logged;
    } cases[] = {
        {TFenetreSms::AssistantAbsences, false, "41", 1},
        {TFenetreSms::EnvoiSms2, true, "42", 1},
        {TFenetreSms::EnvoiSms, false, nullptr, 0},
        {TFenetreSms::TestEnvoi, false, "43", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.fenetre));
        s_server->ClearRequests();
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        const auto r = EnvoieSms(Params(c.fenetre, c.memorise), {Dest(0, "0475 12 34 56")});
        EXPECT_EQ(r.Envoyes, 1);
        const auto requests = s_server->Requests();
        ASSERT_EQ(requests.size(), 1u);
        const QUrlQuery form = Form(requests[0]);
        // The login sent is SMS_LOGCLI, "@" and the domain from the settings.
        EXPECT_EQ(form.queryItemValue(QStringLiteral("Login")), QStringLiteral("ecole@quio.example"));
        EXPECT_EQ(form.queryItemValue(QStringLiteral("DestNum")), QStringLiteral("32475123456"));
        EXPECT_EQ(form.queryItemValue(QStringLiteral("Signature")), QStringLiteral("ATHENEE"));
        EXPECT_TRUE(requests[0].body.endsWith("&Message=Absence+de+0+%26+co"))
            << requests[0].body.constData();
        // Type and SmsID appear together or not at all, and Message stays the last field in both
        // forms.
        if (c.smsId) {
            EXPECT_TRUE(
                requests[0].body.contains(QByteArray("&Type=1&SmsID=").append(c.smsId).append("&Message=")));
        } else {
            EXPECT_FALSE(requests[0].body.contains("SmsID"));
            EXPECT_FALSE(requests[0].body.contains("Type="));
        }
        EXPECT_EQ(LogRows(), c.logged);
        if (c.logged)
            EXPECT_EQ(
                LogLines(),
                QStringList{
                    QStringLiteral("100|%1|null|null|null|Absence de 0 & co").arg(QLatin1String(c.smsId))});
    }
}

// Route 3 goes through the school's SMS_PROXY, when set, with the proxy
// connection "Keep-alive", whatever the workstation's proxy variables say;
// route 1 names no proxy and goes direct.
TEST_F(SmsRunDb, ExtraProTakesTheSchoolsSmsProxy)
{
    httpproxy::ProxyPeer proxy;
    // A gateway without TLS, needed because a proxy handles the two kinds differently: a tunnel
    // for HTTPS, a forwarded request for plain HTTP.
    localservers::HttpsServer plain({{"/HttpSend/HttpSend.php", {200, "OK"}}});
    const QString port = QString::number(proxy.Port());
    const struct
    {
        const char *name;
        const char *proxyHost; // SMS_PROXY; "@" stands for the proxy's port
        QString proxyPort;     // SMS_PXPORT
        bool tls;
        bool proxied;
    } cases[] = {
        {"no SMS_PROXY", "", port, true, false},
        {"blank SMS_PROXY", "   ", port, true, false},
        {"tunnel", "127.0.0.1", port, true, true},
        {"trimmed host and port", " 127.0.0.1 ", QLatin1Char(' ') + port + QLatin1Char(' '), true, true},
        {"port in the host, SMS_PXPORT blank", "127.0.0.1:@", QString(), true, true},
        {"plain HTTP gateway", "127.0.0.1", port, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        GlobalParams.SMS_PROXY = QString::fromUtf8(c.proxyHost).replace(QLatin1Char('@'), port);
        GlobalParams.SMS_PXPORT = c.proxyPort;
        const localservers::HttpsServer *gateway = c.tls ? s_server : &plain;
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), gateway->Url(""));
        // The workstation's variables would send it elsewhere, or nowhere.
        const httpproxy::ProxyEnvironment env(
            {{"https_proxy", "http://127.0.0.1:" + QByteArray::number(localservers::ClosedPort())},
             {"http_proxy", "http://127.0.0.1:1"},
             {"no_proxy", "127.0.0.1"}});
        s_server->ClearRequests();
        QString erreur;
        EXPECT_TRUE(SendSmsThroughGateway(QString(), QStringLiteral("ecole"), QStringLiteral("secret&="),
                                          QStringLiteral("ATHENEE"), QStringLiteral("32475123456"),
                                          QStringLiteral("Bonjour"), 7, erreur))
            << erreur.toStdString();
        // Proxied or not, the gateway itself must have received the message exactly once.
        const auto requests = gateway->Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_TRUE(requests[0].body.endsWith("&Type=1&SmsID=7&Message=Bonjour"));
        // The proxy's header is the proxy's only.
        EXPECT_EQ(requests[0].Header("Proxy-Connection"), QByteArray());
        // Taking the record also has to empty it, since consecutive proxied rows each expect a
        // single entry.
        const auto proxied = proxy.Take();
        ASSERT_EQ(proxied.size(), c.proxied ? 1 : 0);
        if (c.proxied) {
            // Cuts the scheme off the base URL, leaving the host and port that the proxy is asked
            // for.
            const QByteArray authority =
                gateway->Url("").mid(gateway->Url("").indexOf(QLatin1String("//")) + 2).toUtf8();
            // For HTTPS the proxy sees only a CONNECT to the host and port; for plain HTTP it sees
            // the POST itself with the full URL.
            const QByteArray line =
                c.tls ? QByteArray("CONNECT " + authority + " HTTP/1.1")
                      : QByteArray("POST http://" + authority + "/HttpSend/HttpSend.php HTTP/1.1");
            EXPECT_EQ(proxied[0].line, line);
            EXPECT_EQ(proxied[0].Values("Proxy-Connection"), QList<QByteArray>{"Keep-alive"});
        }
        // The shared server is cleared before the call, this one after it.
        plain.ClearRequests();
    }

    // A port that is none: nothing leaves.
    GlobalParams.SMS_PROXY = QStringLiteral("127.0.0.1");
    // The value is refused before any connection is opened, so neither the gateway nor the proxy
    // sees a request, and the message quotes the value as entered.
    GlobalParams.SMS_PXPORT = QStringLiteral("huit");
    QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
    s_server->ClearRequests();
    QString erreur;
    EXPECT_FALSE(SendSmsThroughGateway(QString(), QStringLiteral("ecole"), QStringLiteral("secret"),
                                       QStringLiteral("ATHENEE"), QStringLiteral("32475123456"),
                                       QStringLiteral("Bonjour"), 0, erreur));
    EXPECT_EQ(erreur, QStringLiteral("Le port du proxy SMS (SMS_PXPORT) n'est pas valide : « huit »."));
    EXPECT_TRUE(s_server->Requests().empty());
    EXPECT_TRUE(proxy.Take().isEmpty());

    // Route 1 goes direct even with SMS_PROXY set.
    GlobalParams.SMS_PXPORT = port;
    EXPECT_TRUE(SendSmsThroughFormGateway(QStringLiteral("compte"), QStringLiteral("ecole"),
                                          QStringLiteral("secret"), QStringLiteral("ATHENEE"),
                                          QStringLiteral("32475123456"), QStringLiteral("Bonjour"), erreur));
    // Nothing had reached the server since it was last cleared, as the refused port sent nothing,
    // so this one request is route 1's.
    EXPECT_EQ(s_server->Requests().size(), 1u);
    EXPECT_TRUE(proxy.Take().isEmpty());
}

// No CPT_SMS row: the counter's box, the SMS goes without identifier, and the
// log keeps -1.
TEST_F(SmsRunDb, ExtraProWithoutCounterRow)
{
    GlobalParams.SMS_SENDER = 3;
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM COMPTEUR_FONCTIONEL WHERE NOM = 'CPT_SMS'"));
    // Answers the expected message box in place of a user and records its text.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    const auto r = EnvoieSms(Params(TFenetreSms::AssistantAbsences), {Dest(0, "0475 12 34 56")});
    EXPECT_EQ(r.Envoyes, 1);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, QStringLiteral("Le compteur global CPT_SMS n'existe pas !"));
    const auto requests = s_server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].body.contains("SmsID"));
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("100|-1|null|null|null|Absence de 0 & co")});
}

// Route 4: the number as stored in the log, the reply's identifier; refusals
// and bad numbers on the error list; nothing logged for them.
TEST_F(SmsRunDb, OvhRunLogsAndListsErrors)
{
    GlobalParams.SMS_SENDER = 4;
    // Three replies for four recipients: "12" is too short and must be turned down without a call,
    // so it uses up no reply.
    ovhReplies = {QStringLiteral("OK\n1\n777"), QStringLiteral("KO\nCrédit épuisé"),
                  QStringLiteral("<transport>")};
    const auto r = EnvoieSms(Params(TFenetreSms::AssistantAbsences),
                             {Dest(0, "+32 475/12.34.56"), Dest(1, "0476 11 22 33", true),
                              Dest(2, "0477 00 00 01"), Dest(0, "12")});
    EXPECT_EQ(r.Envoyes, 1);
    EXPECT_TRUE(r.DoitDiffuser);
    ASSERT_EQ(ovhCalls.size(), 3u);
    // The account comes from the settings, while SMS_CPTCLI, the account on route 1, serves here
    // as the sender.
    EXPECT_EQ(ovhCalls[0].compte, QStringLiteral("sms-quio-1"));
    EXPECT_EQ(ovhCalls[0].login, QStringLiteral("ecole"));
    EXPECT_EQ(ovhCalls[0].expediteur, QStringLiteral("ecole-sous-compte"));
    EXPECT_EQ(ovhCalls[0].numero, QStringLiteral("0032475123456"));
    EXPECT_EQ(ovhCalls[0].texte, QStringLiteral("ATHENEE>Absence de 0 & co"));
    // The number that was called is 0032475123456, but the row keeps the stored spelling. The
    // identifier 777 is the third line of the reply.
    EXPECT_EQ(LogLines(),
              QStringList{QStringLiteral("100|null|777|+32 475/12.34.56|null|ATHENEE>Absence de 0 & co")});
    const QString nom1 = eleves[1]->GetNomPrenom(), nom2 = eleves[2]->GetNomPrenom(),
                  nom0 = eleves[0]->GetNomPrenom();
    // Skips the two heading lines. The errors stand in the order of the recipients, and pupil 0 is
    // listed for "12" although another SMS to the same pupil went through.
    EXPECT_EQ(
        r.Erreurs.mid(2),
        QStringList({QStringLiteral("3A;") + nom1 + QStringLiteral(";0476 11 22 33;OUI;Crédit épuisé"),
                     QStringLiteral("3A;") + nom2 + QStringLiteral(";0477 00 00 01; ;Connexion refusée"),
                     QStringLiteral("3A;") + nom0 + QStringLiteral(";12; ;Numéro incorrect")}));
}

// "is disable" ends the run at once: no further SMS, no list, no broadcast.
TEST_F(SmsRunDb, DisabledServiceEndsTheRun)
{
    GlobalParams.SMS_SENDER = 4;
    // The second reply would succeed if it were asked for, so the single recorded call shows that
    // the run really stopped.
    ovhReplies = {QStringLiteral("KO\nYour account is disable"), QStringLiteral("OK\n1\n2")};
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    const auto r = EnvoieSms(Params(TFenetreSms::EnvoiSms2), {Dest(0, "0475123456"), Dest(1, "0476123456")});
    EXPECT_TRUE(r.Interrompu);
    EXPECT_FALSE(r.DoitDiffuser);
    EXPECT_FALSE(r.AErreurs());
    EXPECT_EQ(ovhCalls.size(), 1u);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(
        boxes.Shown()[0].text.startsWith(QStringLiteral("Le service SMS est actuellement indisponible.")));
    EXPECT_EQ(LogRows(), 0);
}

// The module on: Spryng alone, never the school's gateway as well.
TEST_F(SmsRunDb, ModuleSendsThroughSpryngOnly)
{
    GlobalParams.NouveauModuleSmsActif = true;
    // These are the three senders that the module replaces in this window. The recorded calls,
    // requests and rows are emptied on each pass, because all three share one fixture.
    for (int sender : {1, 3, 4}) {
        SCOPED_TRACE(sender);
        GlobalParams.SMS_SENDER = sender;
        spryngCalls.clear();
        ovhCalls.clear();
        s_server->ClearRequests();
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        const auto r = EnvoieSms(Params(TFenetreSms::AssistantAbsences),
                                 {Dest(0, "0475 12 34 56"), Dest(1, "0475 00 00 99")});
        EXPECT_EQ(r.Envoyes, 1);
        EXPECT_EQ(spryngCalls, QStringList({QStringLiteral("0032475123456|ATHENEE>Absence de 0 & co"),
                                            QStringLiteral("0032475000099|ATHENEE>Absence de 1 & co")}));
        EXPECT_TRUE(ovhCalls.empty());
        EXPECT_TRUE(s_server->Requests().empty());
        // Unlike route 4, this route logs the number in the form that was sent, and the identifier
        // goes to SMS_UID.
        EXPECT_EQ(LogLines(), QStringList{QStringLiteral(
                                  "100|null|null|0032475123456|uid-3456|ATHENEE>Absence de 0 & co")});
        // Two heading lines and one refusal; the error line shows the number as stored, not as
        // sent.
        ASSERT_EQ(r.Erreurs.size(), 3);
        EXPECT_TRUE(r.Erreurs[2].endsWith(QStringLiteral(";0475 00 00 99; ;Numéro refusé par Spryng")));
    }
}

// Route 4 through the library itself: missing file, library without the
// export: each SMS not sent, its box, nothing logged, no crash.
TEST_F(SmsRunDb, MissingOrObsoleteLibrary)
{
    SetAppelOvhForTests({});
    GlobalParams.SMS_SENDER = 4;
    QTemporaryDir empty;
    QTemporaryDir old;
    // The old library is copied under the name the loader looks for, so it is found but lacks the
    // needed function.
    ASSERT_TRUE(QFile::copy(QStringLiteral(OLDCOMM_PATH), old.filePath(CommLibraryFileName())));
    struct Case
    {
        QString folder;
        QString box;
    } cases[] = {
        {empty.path(),
         QStringLiteral("Le fichier ") + CommLibraryFileName() + QStringLiteral(" est manquant.")},
        {old.path(), ObsoleteCommLibraryText()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        SetCommLibraryFolderForTests(c.folder);
        // One answer per SMS: the run goes on after the first failure, and each attempt shows its
        // own box.
        ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::Ok});
        const auto r =
            EnvoieSms(Params(TFenetreSms::AssistantAbsences), {Dest(0, "0475123456"), Dest(1, "0476123456")});
        EXPECT_EQ(r.Envoyes, 0);
        ASSERT_EQ(boxes.Shown().size(), 2);
        EXPECT_EQ(boxes.Shown()[0].text, c.box);
        // Two heading lines plus one line for each of the two SMS. The list carries the general
        // text for a library that is not loaded, while the box names the precise cause.
        ASSERT_EQ(r.Erreurs.size(), 4);
        EXPECT_TRUE(r.Erreurs[2].endsWith(CommLibraryNotLoadedText()));
        EXPECT_EQ(LogRows(), 0);
    }
}

// Route 4 through the binding and the library's stand-in: the export of the
// computer's edition, loaded per SMS, its reply judged; a transport failure
// is a failed SMS with the library's text.
TEST_F(SmsRunDb, OvhThroughTheLibrary)
{
    SetAppelOvhForTests({});
    GlobalParams.SMS_SENDER = 4;
    FakeCommFolder fake;
    fake.Use();
    // The two exports get different outcomes, so the result alone already shows which one was
    // called.
    fake.Script("EnvoiSmsOVH", 0, QStringLiteral("OK\r\n1\r\n4242\r\n"));
    fake.Script("EnvoiSmsOVH2", 1, QStringLiteral("Délai dépassé"));
    auto r = EnvoieSms(Params(TFenetreSms::AssistantAbsences), {Dest(0, "0475 12 34 56")});
    EXPECT_EQ(r.Envoyes, 1);
    EXPECT_EQ(LogLines(),
              QStringList{QStringLiteral("100|null|4242|0475 12 34 56|null|ATHENEE>Absence de 0 & co")});
    QList<FakeCall> calls = fake.TakeCalls();
    // One SMS makes three calls, with the send between dxInitialize and dxFinalize.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[0].call, QStringLiteral("dxInitialize"));
    EXPECT_EQ(calls[1].call, QStringLiteral("EnvoiSmsOVH"));
    // The text is expected cleaned here, although the log above keeps it as composed.
    EXPECT_EQ(calls[1].args,
              QStringList({QStringLiteral("sms-quio-1"), QStringLiteral("ecole"), QStringLiteral("secret&="),
                           QStringLiteral("ecole-sous-compte"), QStringLiteral("0032475123456"),
                           SanitizeSmsText(QStringLiteral("ATHENEE>Absence de 0 & co"))}));
    EXPECT_EQ(calls[2].call, QStringLiteral("dxFinalize"));

    // From here on the server edition's export must be chosen, which is scripted to fail in
    // transport.
    GlobalVar.InfoCommunication.IsWindowsServer = true;
    r = EnvoieSms(Params(TFenetreSms::AssistantAbsences), {Dest(1, "0476 12 34 56")});
    EXPECT_EQ(r.Envoyes, 0);
    ASSERT_EQ(r.Erreurs.size(), 3);
    EXPECT_TRUE(r.Erreurs[2].endsWith(QStringLiteral(";0476 12 34 56; ;Délai dépassé")));
    calls = fake.TakeCalls();
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1].call, QStringLiteral("EnvoiSmsOVH2"));
    // Still the row of the first run; the failed SMS added none.
    EXPECT_EQ(LogRows(), 1);
}

// Route 4's options per window: the family windows refuse an empty number
// before anything is loaded; the test window empties the error on success.
TEST_F(SmsRunDb, OvhWindowOptions)
{
    int id = 0;
    QString erreur = QStringLiteral("avant");
    EXPECT_FALSE(SendSmsThroughLibrary(OptionsOvh(TFenetreSms::EnvoiSms), QString(), QString(), QString(),
                                       QString(), QString(), QStringLiteral("x"), id, erreur));
    EXPECT_EQ(erreur, QStringLiteral("Numéro incorrect"));
    EXPECT_TRUE(ovhCalls.empty());
    // The error still holds the text of the refused call above, so finding it empty afterwards
    // proves that this window clears it.
    EXPECT_TRUE(SendSmsThroughLibrary(OptionsOvh(TFenetreSms::TestEnvoi), QString(), QString(), QString(),
                                      QString(), QStringLiteral("0032475"), QStringLiteral("x"), id, erreur));
    EXPECT_EQ(erreur, QString());
    EXPECT_EQ(id, 555);
    // The absence wizard's copy reshapes and sanitizes once more.
    erreur = QStringLiteral("avant");
    // The national number goes in and 0032475123456 comes out, so the reshaping happens inside
    // this call. Unlike the test window, this one leaves the error text alone on success.
    EXPECT_TRUE(SendSmsThroughLibrary(OptionsOvh(TFenetreSms::AssistantAbsences), QString(), QString(),
                                      QString(), QString(), QStringLiteral("0475123456"),
                                      QStringLiteral("a\r\nb"), id, erreur));
    EXPECT_EQ(ovhCalls.back().numero, QStringLiteral("0032475123456"));
    EXPECT_EQ(ovhCalls.back().texte, SanitizeSmsText(QStringLiteral("a\r\nb")));
    EXPECT_EQ(erreur, QStringLiteral("avant"));
}

// A scripted phone and messenger: one connection per run, the log with
// SMS_ID 0, no broadcast.
class FakeModem : public IModemGsm
{
public:
    // The journal is held by reference and belongs to the test, so it can still be read after the
    // run has destroyed the modem.
    explicit FakeModem(QStringList &journal) : m_journal(journal) {}
    bool Connecte(int mode, int port, QString &erreur) override
    {
        m_journal << QStringLiteral("connecte %1 %2").arg(mode).arg(port);
        // Port 0 plays the phone that cannot be reached.
        if (port == 0) {
            erreur = QStringLiteral("port fermé");
            return false;
        }
        return true;
    }
    bool EnvoieSms(const QString &numero, const QString &texte, QString &erreur) override
    {
        // Written before the outcome is decided, so refused numbers appear in the journal too.
        m_journal << numero + u'|' + texte;
        if (numero.endsWith(QLatin1String("99")))
            erreur = QStringLiteral("+CMS ERROR: 500");
        return !numero.endsWith(QLatin1String("99"));
    }
    void Deconnecte() override { m_journal << QStringLiteral("deconnecte"); }

private:
    QStringList &m_journal;
};

TEST_F(SmsRunDb, PhoneAndMessengerRuns)
{
    QStringList journal;
    // The run creates the modem itself through this factory, so the journal is the test's only
    // view of it.
    SetFabriqueModem([&] { return std::make_unique<FakeModem>(journal); });
    GlobalParams.SMS_SENDER = 0;
    auto p = Params(TFenetreSms::AssistantAbsences);
    p.ModeGsm = 2;
    p.PortGsm = 3;
    const auto r = EnvoieSms(p, {Dest(0, "0475/12.34.56"), Dest(1, "0475 00 00 99")});
    EXPECT_EQ(r.Envoyes, 1);
    EXPECT_FALSE(r.DoitDiffuser);
    // One connection serves both recipients, and the phone is released even though the last SMS
    // was refused.
    EXPECT_EQ(journal,
              QStringList({QStringLiteral("connecte 2 3"), QStringLiteral("0475123456|Absence de 0 & co"),
                           QStringLiteral("0475000099|Absence de 1 & co"), QStringLiteral("deconnecte")}));
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("100|0|null|null|null|Absence de 0 & co")});

    journal.clear();
    p.PortGsm = 0;
    const auto closed = EnvoieSms(p, {Dest(0, "0475123456")});
    EXPECT_TRUE(closed.Interrompu);
    EXPECT_EQ(closed.Message, QStringLiteral("Connexion au téléphone GSM impossible : port fermé"));
    // After a failed connection neither a send nor a disconnect follows.
    EXPECT_EQ(journal, QStringList{QStringLiteral("connecte 2 0")});

    // The messenger: none installed by default.
    GlobalParams.SMS_SENDER = 2;
    const auto absent = EnvoieSms(p, {Dest(0, "0475123456")});
    EXPECT_TRUE(absent.Interrompu);
    EXPECT_EQ(absent.Message, QStringLiteral("Application PC Messenger non installée."));
    // The one row dates from the first phone run; neither of the two interrupted runs logged
    // anything.
    EXPECT_EQ(LogRows(), 1);

    // A messenger that answers: the number with "+", one object per run.
    struct FakeMessenger : IMessenger
    {
        // Points to the test's list and must be set before the first send; the factory below does
        // so.
        QStringList *calls;
        bool SendSMS(const QString &vide, const QString &numero, const QString &texte,
                     QString &erreur) override
        {
            *calls << vide + u'|' + numero + u'|' + texte;
            // The error is filled even when the SMS goes through. Only the return value may
            // decide, so the first recipient must still count as sent and stay off the error list.
            erreur = QStringLiteral("hors ligne");
            return !numero.endsWith(QLatin1String("99"));
        }
    };
    QStringList calls;
    int made = 0;
    SetFabriqueMessenger([&](QString &) {
        // Counts the objects created, to show that two recipients share one messenger.
        ++made;
        auto m = std::make_unique<FakeMessenger>();
        m->calls = &calls;
        return m;
    });
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
    const auto sent = EnvoieSms(p, {Dest(0, "0475 12 34 56"), Dest(1, "0475 00 00 99")});
    EXPECT_EQ(made, 1);
    EXPECT_EQ(sent.Envoyes, 1);
    EXPECT_FALSE(sent.DoitDiffuser);
    // Each entry opens with "|" because the first argument arrives empty.
    EXPECT_EQ(calls, QStringList({QStringLiteral("|+32475123456|Absence de 0 & co"),
                                  QStringLiteral("|+32475000099|Absence de 1 & co")}));
    EXPECT_EQ(LogLines(), QStringList{QStringLiteral("100|0|null|null|null|Absence de 0 & co")});
    ASSERT_EQ(sent.Erreurs.size(), 3);
    EXPECT_TRUE(sent.Erreurs[2].endsWith(QStringLiteral("; ;hors ligne")));
}

} // namespace

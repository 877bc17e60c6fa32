// The delivery-state synchronisations of routes 3 and 4 against a local
// HTTPS relay, and of the new module through the library's stand-in.
#include "discipline/ui/SynchroSms.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/Secrets.h"
#include "core/SmsSending.h"
#include "core/TBaseClasse.h"
#include "core/base/Messages.h"
#include "core/tests/comm/FakeComm.h"
#include "core/tests/http/LocalServers.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "documents/DocumentsSchema.h"
#include "documents/ui/Frm_DocumentsEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "shell/tests/ShellTestRows.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <memory>

namespace {

// As the first base of the fixture, this registers the schemas before the fixture's members and
// constructor body need them.
struct SchemaSynchroSms
{
    SchemaSynchroSms()
    {
        RegisterDemoSchema();
        RegisterDocumentsSchema();
        RegisterDisciplineSchema();
    }
};

// The answer that sends a synchronisation on to fetch its file. The other scripted answers carry a
// single status text, "502" or "403", and stop it.
const QByteArray kSynchroOk = "{\"status_code\" : 1}\nstatus_code = \"200\"\n";

// The certificates and the HTTPS server are shared by the whole suite, while the database, the
// pupil, the parameters and the three documents are made anew for each test. What the server
// remembers must therefore be cleared between tests.
class SynchroSms : private SchemaSynchroSms, public ::testing::Test
{
protected:
    // Maps each path to a status and a body. The "/vide" and "/refus" prefixes repeat the path of
    // the relay script, so a case picks its answer just by changing the base address. The good
    // route 4 file holds two rows under a count of 1, and both are expected to be applied. In the
    // bad one the second row has an empty identifier.
    static void SetUpTestSuite()
    {
        s_pki = new localservers::TestPki;
        s_serveur = new localservers::HttpsServer(
            *s_pki,
            {{"/callbacksms/callbacksms.php", {200, kSynchroOk}},
             {"/sms/acknowledge.php", {200, kSynchroOk}},
             {"/vide/callbacksms/callbacksms.php", {200, "status_code = \"502\" aucun"}},
             {"/refus/callbacksms/callbacksms.php", {200, "status_code = \"403\" (compte inconnu)"}},
             {"/callbacksms/down/acknowledge_liste_bon.xml",
              {200,
               R"(<l record_count="1"><s StatusCode="4" SmsID="o1"/><s StatusCode="7" SmsID="o2"/></l>)"}},
             {"/callbacksms/down/acknowledge_liste_casse.xml",
              {200, R"(<l record_count="2"><s StatusCode="4" SmsID="o1"/><s StatusCode="7" SmsID=""/></l>)"}},
             {"/sms/down/acknowledge_liste_sms_bon.xml",
              {200, R"(<l record_count="1"><s StatusCode="3" ClientSmsID="501"/></l>)"}}});
    }
    static void TearDownTestSuite()
    {
        // The server was built from the certificates, so it goes first.
        delete s_serveur;
        delete s_pki;
    }

    SynchroSms()
    {
        // The key file is placed in a temporary folder before the data module is created, so the
        // test uses its own path from the start.
        Secrets::SetSchoolKeyFile(cles.filePath(QStringLiteral("quio-ecole.key")));
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({4, 0, 2024});
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(school.studentIds.constFirst());
        QSettings s;
        // The client is pointed at the local server and at the authority that issued its
        // certificate; without the latter, the HTTPS connection would not be accepted.
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_serveur->Url(""));
        // The server outlives each test, so requests of an earlier one would otherwise be counted
        // here.
        s_serveur->ClearRequests();
        GlobalParams.SMS_SENDER = 4;
        // The account becomes part of the name of the downloaded file: "bon" leads to
        // acknowledge_liste_bon.xml. Changing the account is how a case selects another file.
        GlobalParams.SMS_CPTCLI = QStringLiteral("bon");
        GlobalParams.NouveauModuleSmsActif = false;
        // The two times are distinct: route 4 works with SMS_SYNCH and the new module with
        // SMS_SYNCH2.
        GlobalParams.SMS_SYNCH = TDateTime::EncodeDateTime(2024, 8, 28, 6, 0, 0);
        GlobalParams.SMS_SYNCH2 = TDateTime::EncodeDateTime(2024, 8, 20, 6, 0, 0);
        // Leaves the three rows below as the sole documents, which Etats relies on since it reads
        // the whole table.
        Exec(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        // (type, SMS_ID, SMS_OVH_ID, SMS_UID, NUM_TEL)
        const struct
        {
            int type, smsId;
            // Each row is reachable through a different key: the first by SMS_ID 501 or by "o1",
            // the second by "o2", the third by "u1" with its number. The position of a changed
            // state thus tells which rule matched.
            const char *ovh, *uid, *tel;
        } rows[] = {{2, 501, "o1", "", ""}, {2, 0, "o2", "", ""}, {2, 0, "", "u1", "0032470111"}};
        int id = 1;
        for (const auto &r : rows) {
            TQueryInternal q;
            q.SQL().Add(
                QStringLiteral("INSERT INTO DOCUMENT_ELEVE (DOCUMENT_ELEVE_ID, ELEVEID, ANNEE_SCOLAIRE, "
                               "NOM_DOCUMENT, TYPE_COMMUNIC, SMS_ID, SMS_OVH_ID, SMS_UID, NUM_TEL, "
                               "SMS_STATUS) VALUES (:iId, :iEleve, :iAnnee, 'SMS', :iType, :iSms, :sOvh, "
                               ":sUid, :sTel, 0)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id++);
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleve->ELEVE_ID);
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(r.type);
            q.ParamByName(QStringLiteral("iSms")).SetAsInteger(r.smsId);
            q.ParamByName(QStringLiteral("sOvh")).SetAsString(QString::fromLatin1(r.ovh));
            q.ParamByName(QStringLiteral("sUid")).SetAsString(QString::fromLatin1(r.uid));
            q.ParamByName(QStringLiteral("sTel")).SetAsString(QString::fromLatin1(r.tel));
            q.ExecSQL();
        }
        // Both parameters are recreated with the marker "avant". As long as a test reads it back,
        // the synchronisation has not written its time.
        for (const char *code : {"SMS_SYNCH", "SMS_SYNCH2"}) {
            Exec(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = '%1'").arg(QLatin1String(code)));
            Exec(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES ('%1', 'avant')")
                     .arg(QLatin1String(code)));
        }
    }
    ~SynchroSms() override
    {
        // QSettings outlasts the test, so the group is removed, and the key path is reset before
        // the temporary folder holding it is deleted with the members.
        QSettings().remove(QStringLiteral("Deploiement"));
        Secrets::SetSchoolKeyFile(QString());
    }

    // Runs a single statement as given, with no parameters.
    static void Exec(const QString &sql)
    {
        TQueryInternal q;
        q.SQL().Add(sql);
        q.ExecSQL();
    }
    // The states come in order of identifier, so the list follows the three rows: {0, 7, 0} means
    // that the second row alone changed.
    static QList<int> Etats()
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT SMS_STATUS FROM DOCUMENT_ELEVE ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        QList<int> etats;
        for (; !q.Eof(); q.Next())
            etats << q.Fields(0).AsInteger();
        return etats;
    }
    // Reads the first record without testing for an empty result: the constructor has inserted a
    // row for both codes used here.
    static QString Param(const char *code)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(QString::fromLatin1(code));
        q.Open();
        return q.Fields(0).AsString();
    }
    // Keeps the texts in the order shown, so a comparison checks the number and the order of the
    // boxes too.
    static QStringList Boites(const ScriptedMessageResponder &r)
    {
        QStringList textes;
        for (const MessageRequest &b : r.Shown())
            textes << b.text;
        return textes;
    }

    // The folder is declared first and so is removed last, after the data module that was set up
    // with the key path inside it.
    QTemporaryDir cles;
    GlobalsSnapshot globals;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // A plain pointer obtained from ecole, valid as long as that object is.
    TEleve *eleve = nullptr;
    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_serveur;
};
localservers::TestPki *SynchroSms::s_pki = nullptr;
localservers::HttpsServer *SynchroSms::s_serveur = nullptr;

// The beginning of the message for a refusal. The relay's whole answer is expected right after it,
// as in the "refused" case.
const QString kErreurRelais =
    QStringLiteral("Une erreur s'est produite durant la synchronisation des status de SMS.\n"
                   "Veuillez contacter votre support et lui communiquer le message suivant:\n");

} // namespace

// Route 4: asked since the last time, the whole file applied, the time of
// the start kept only after success; 502, a refusal or a bad file change
// nothing.
TEST_F(SynchroSms, Route4AppliesTheFileAndKeepsTheStartTime)
{
    // The number of requests tells how far a case went: 1 when the answer to the first request
    // ended it, 2 when the file was also asked for. The server has no file for the account
    // "absent", so that download fails.
    const struct
    {
        const char *nom, *relais, *compte;
        QList<int> etats;
        bool synchro;
        QString etat;
        QStringList boites;
        int requetes;
    } cas[] = {
        {"good", "", "bon", {0, 7, 0}, true, "Traitement des SMS", {}, 2},
        {"nothing waiting", "/vide", "bon", {0, 0, 0}, false, "Aucun accusé présent", {}, 1},
        {"refused",
         "/refus",
         "bon",
         {0, 0, 0},
         false,
         "Connexion au serveur SMS",
         {kErreurRelais + "status_code = \"403\" (compte inconnu)"},
         1},
        {"bad file",
         "",
         "casse",
         {0, 0, 0},
         false,
         "Erreur",
         {"Les statuts de SMS n'ont pas été mis à jour : l'attribut « SmsID » est vide à l'enregistrement "
          "2."},
         2},
        {"no file",
         "",
         "absent",
         {0, 0, 0},
         false,
         "Connexion au serveur SMS",
         {"Une erreur s'est produite durant le téléchargement du fichier.\nVeuillez contacter votre "
          "support."},
         2},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share the database, so the states, the marker and the time in memory all go
        // back to their starting values; otherwise a success would leak into the next case.
        Exec(QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = 0"));
        Exec(QStringLiteral("UPDATE PARAM SET VALEUR = 'avant' WHERE CODE_PARAM = 'SMS_SYNCH'"));
        const TDateTime depuis = TDateTime::EncodeDateTime(2024, 8, 28, 6, 0, 0);
        GlobalParams.SMS_SYNCH = depuis;
        GlobalParams.SMS_CPTCLI = QString::fromLatin1(c.compte);
        // The prefix is added to the base address, so "/refus" makes the first request go to
        // "/refus/callbacksms/callbacksms.php".
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_serveur->Url(c.relais));
        s_serveur->ClearRequests();
        eleve->GetDocuments();
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        const TResultatSynchroSms r = SyncSmsRoute4(ecole.get(), eleve);

        // "o1" is route 3's row too: only SMS_OVH_ID is matched here, and
        // the good file names "o1" with 4 and "o2" with 7.
        const QList<int> attendus = c.synchro ? QList<int>{4, 7, 0} : c.etats;
        // A file is applied as a whole or not at all. In the bad file the first row, "o1" with
        // state 4, is valid, but the empty identifier in the second keeps every state at 0.
        EXPECT_EQ(Etats(), attendus);
        EXPECT_EQ(r.Ecrite, c.synchro);
        EXPECT_EQ(r.DernierEtat, c.etat);
        EXPECT_EQ(Boites(boites), c.boites);
        // The status window must be gone once the call returns, after a failure as well as after a
        // success.
        EXPECT_EQ(SmsStatusWindow(), nullptr);
        if (c.synchro) {
            EXPECT_NE(Param("SMS_SYNCH"), QStringLiteral("avant"));
            // The time kept in memory and the text stored in the database have to agree, and the
            // new time must be later than the old one.
            EXPECT_EQ(Param("SMS_SYNCH"), TexteSynchroSms(GlobalParams.SMS_SYNCH));
            EXPECT_GT(GlobalParams.SMS_SYNCH.Value(), depuis.Value());
        } else {
            // After a failure both copies keep the old time, so the next run asks again from the
            // same date and no state is skipped.
            EXPECT_EQ(Param("SMS_SYNCH"), QStringLiteral("avant"));
            EXPECT_EQ(GlobalParams.SMS_SYNCH.Value(), depuis.Value());
        }
        const std::vector<localservers::Request> requetes = s_serveur->Requests();
        ASSERT_EQ(int(requetes.size()), c.requetes);
        EXPECT_EQ(requetes[0].method, "POST");
        // The body is a single space: the real arguments travel in the address.
        EXPECT_EQ(requetes[0].body, " ");
        EXPECT_EQ(requetes[0].Header("Content-Type"), "application/x-www-form-urlencoded");
        // The date is that of the last run, 2024-08-28 06:00:00, encoded for a query with "+" for
        // the space and "%3A" for the colons.
        EXPECT_EQ(requetes[0].target.toStdString(),
                  QByteArray(QByteArray(c.relais) +
                             "/callbacksms/callbacksms.php?action=acknowledge_liste&sender=" + c.compte +
                             "&date_request=2024-08-28+06%3A00%3A00")
                      .toStdString());
        // The cases with a second request all use an empty prefix, which is why none is added to
        // this path.
        if (c.requetes > 1)
            EXPECT_EQ(requetes[1].target,
                      QByteArray("/callbacksms/down/acknowledge_liste_") + c.compte + ".xml");
    }
}

// A file chosen by hand is applied but the time of the last run stays; a
// relay in plain HTTP is not believed; other routes do nothing; route 4
// wants a student.
TEST_F(SynchroSms, Route4LocalFileGuardsAndOtherRoutes)
{
    QTemporaryDir dossier;
    const QString local = dossier.filePath(QStringLiteral("local.xml"));
    {
        // The block closes the file when it ends, so its content is written out before the
        // synchronisation reads it.
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<l record_count="1"><s StatusCode="9" SmsID="o2"/></l>)");
    }
    {
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // With a path given, no request is made to the relay. The row "o2" takes state 9 and the
        // result counts as written, yet the stored time keeps its marker.
        const TResultatSynchroSms r = SyncSmsRoute4(ecole.get(), eleve, local);
        EXPECT_TRUE(r.Ecrite);
        EXPECT_EQ(Etats(), (QList<int>{0, 9, 0}));
        EXPECT_EQ(Param("SMS_SYNCH"), QStringLiteral("avant"));
        EXPECT_TRUE(boites.Shown().isEmpty());
        EXPECT_TRUE(s_serveur->Requests().empty());
    }
    // These cases start from the states left by the local file. Each must leave {0, 9, 0} as it
    // is, send nothing and return false. The address in plain HTTP is turned down before any
    // connection, with a box quoting it, while route 1 stays silent.
    const struct
    {
        const char *nom;
        int route;
        bool eleve;
        QString relais;
        QStringList boites;
    } cas[] = {
        {"no student", 4, false, s_serveur->Url(""), {"Veuillez sélectionner un élève"}},
        {"plain http",
         4,
         true,
         QStringLiteral("http://127.0.0.1:1"),
         {"Le serveur SMS doit être joint en HTTPS (paramètre Deploiement/PasserelleSmsExtraPro) : "
          "http://127.0.0.1:1"}},
        {"route 1", 1, true, s_serveur->Url(""), {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        GlobalParams.SMS_SENDER = c.route;
        QSettings().setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), c.relais);
        s_serveur->ClearRequests();
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The entry point picks the route from SMS_SENDER. The new module is switched off by the
        // fixture, so it cannot add a result of its own here.
        EXPECT_FALSE(SynchroniseStatutsSms(ecole.get(), c.eleve ? eleve : nullptr));
        EXPECT_EQ(Boites(boites), c.boites);
        EXPECT_TRUE(s_serveur->Requests().empty());
        EXPECT_EQ(Etats(), (QList<int>{0, 9, 0}));
    }
}

// Route 3 through the reader and update it shares with the pupil documents
// window: matched on SMS_ID.
TEST_F(SynchroSms, Route3SharesTheDocumentsWindowRule)
{
    GlobalParams.SMS_SENDER = 3;
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    // The route 3 file names ClientSmsID 501, which is the SMS_ID of the first row, and gives it
    // state 3. The other two rows have SMS_ID 0 and are left alone, hence a single change.
    const TResultatSynchroSms r = SyncSmsRoute3(ecole.get(), eleve);
    EXPECT_TRUE(r.Ecrite);
    EXPECT_EQ(r.Changees, 1);
    EXPECT_EQ(Etats(), (QList<int>{3, 0, 0}));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

// The new module: the library's file in Windows-1252, "+" matched as "00",
// SMS_SYNCH2 moved after success only; 502 is quiet, other failures are
// shown; route 4 and the module both run from one click.
TEST_F(SynchroSms, NewModuleThroughTheLibrary)
{
    FakeCommFolder fake;
    fake.Use();
    // The exception log of a failed download goes to a folder of the test.
    QTemporaryDir donnees;
    const QByteArray ancien = qgetenv("APPDATA");
    qputenv("APPDATA", donnees.path().toLocal8Bit());
    // Puts the variable back even when an assertion ends the test early. qgetenv gives an empty
    // value for an unset variable, so empty means removing it again. The guard is declared after
    // the folder and therefore runs before that folder is deleted.
    const auto remet = qScopeGuard([&ancien] {
        if (ancien.isEmpty())
            qunsetenv("APPDATA");
        else
            qputenv("APPDATA", ancien);
    });
    GlobalParams.CleSmsNouveauModule = QStringLiteral("cle-api");
    SetSmsRelayKey(QStringLiteral("c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00"));
    QTemporaryDir dossier;
    // Writes the bytes unchanged, without any text conversion, and returns the path. The file is
    // closed when the lambda returns.
    const auto fichier = [&dossier](const char *nom, const QByteArray &contenu) -> QString {
        const QString chemin = dossier.filePath(QString::fromLatin1(nom));
        QFile f(chemin);
        f.open(QIODevice::WriteOnly);
        f.write(contenu);
        return chemin;
    };
    // The byte E9 is "é" in Windows-1252 but not valid UTF-8 in this place, so the declared
    // encoding has to be respected. The number "+32470111" must match the "0032470111" stored in
    // the third row.
    const QString bon = fichier(
        "bon.xml", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><l record_count=\"1\">"
                   "<s StatusCode=\"6\" SmsID=\"u1\" GsmDest=\"+32470111\" Texte=\"\xe9t\xe9\"/></l>");
    // The row in this file would match, but with a count of 0 it is not applied. The run is still
    // a success and moves the time.
    const QString zero =
        fichier("zero.xml", R"(<l record_count="0"><s StatusCode="6" SmsID="u1" GsmDest="+32470111"/></l>)");
    // The closing tag of the root is missing, so the XML is not well formed.
    const QString casse =
        fichier("casse.xml", R"(<l record_count="1"><s StatusCode="6" SmsID="u1" GsmDest="+32470111"/>)");
    // The second and third members script the library's return value and its answer text; the path
    // names the file it delivers, empty when there is none. The last member counts the boxes
    // shown.
    const struct
    {
        const char *nom;
        int resultat;
        QString reponse, fichier;
        QList<int> etats;
        bool synchro;
        QString etat;
        int boites;
    } cas[] = {
        {"good", 1, {}, bon, {0, 0, 6}, true, "Traitement des SMS", 0},
        {"count 0", 1, {}, zero, {0, 0, 0}, true, "Aucun accusé présent", 0},
        {"nothing waiting", 0, "status_code = \"502\"", {}, {0, 0, 0}, false, "Aucun accusé présent", 0},
        {"relay down", 0, "Relay unreachable", {}, {0, 0, 0}, false, "Connexion au serveur SMS", 1},
        {"bad file", 1, {}, casse, {0, 0, 0}, false, "Erreur", 1},
    };
    // Route 1 leaves the older routes out, while the loop calls the module's function directly.
    GlobalParams.SMS_SENDER = 1;
    GlobalParams.NouveauModuleSmsActif = true;
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        Exec(QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = 0"));
        Exec(QStringLiteral("UPDATE PARAM SET VALEUR = 'avant' WHERE CODE_PARAM = 'SMS_SYNCH2'"));
        fake.Script("GetSmsAccuseSpryng", c.resultat, c.reponse);
        fake.Set("QUIO_FAKECOMM_GetSmsAccuseSpryng_FILE", c.fichier.toLocal8Bit());
        ScriptedMessageResponder boites{MessageAnswer::Ok};
        // The module works without a pupil: null is passed and the good case still updates the
        // third row.
        const TResultatSynchroSms r = SyncSmsNouveauModule(ecole.get(), nullptr);
        EXPECT_EQ(Etats(), c.etats);
        EXPECT_EQ(r.Ecrite, c.synchro);
        EXPECT_EQ(r.DernierEtat, c.etat);
        EXPECT_EQ(int(boites.Shown().size()), c.boites);
        // The marker must be replaced exactly in the cases that count as synchronised, including
        // the one with a count of 0.
        EXPECT_EQ(Param("SMS_SYNCH2") != QStringLiteral("avant"), c.synchro);
        const QList<FakeCall> appels = fake.TakeCalls();
        ASSERT_FALSE(appels.isEmpty());
        EXPECT_EQ(appels.last().call, QStringLiteral("GetSmsAccuseSpryng"));
        // The third argument of the call is the path where the library is told to put the file.
        EXPECT_TRUE(appels.last().args.value(2).endsWith(QStringLiteral("/sms2.xml")));
    }
    // The log is read once, after all the cases. It must hold the failed relay's text with the
    // name of the call, and nothing about the 502 answer, which just means that no report is
    // waiting.
    QFile journal(donnees.filePath(QStringLiteral("QUIO/QuioException.log")));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString lignes = QString::fromUtf8(journal.readAll());
    EXPECT_TRUE(
        lignes.contains(QStringLiteral("Accusé Réception - GetSmsAccuseViaSpryng : Relay unreachable")));
    EXPECT_FALSE(lignes.contains(QStringLiteral("502")));

    // One click: route 4 then the module.
    Exec(QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = 0"));
    // The loop ended on the malformed file, so the good one is scripted again before both
    // synchronisations run together.
    fake.Script("GetSmsAccuseSpryng", 1, {});
    fake.Set("QUIO_FAKECOMM_GetSmsAccuseSpryng_FILE", bon.toLocal8Bit());
    GlobalParams.SMS_SENDER = 4;
    GlobalParams.SMS_CPTCLI = QStringLiteral("bon");
    ScriptedMessageResponder boites{MessageAnswer::Ok};
    EXPECT_TRUE(SynchroniseStatutsSms(ecole.get(), eleve));
    // States 4 and 7 come from the route 4 file, through "o1" and "o2", and 6 comes from the
    // module's file, through "u1". Neither run disturbs the rows of the other.
    EXPECT_EQ(Etats(), (QList<int>{4, 7, 6}));
    EXPECT_TRUE(boites.Shown().isEmpty());
}

#include "core/CommLibrary.h"
#include "core/Droits.h"
#include "core/PaymentReference.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/tests/comm/FakeComm.h"
#include "core/tests/http/LocalServers.h"
#include "documents/DocumentsSchema.h"
#include "meals/RappelsRepas.h"
#include "meals/tests/ComptesRepasFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"

#include <QSettings>
#include <QUrlQuery>

namespace {

// The small school with SMS settings, the SMS-ExtraPro gateway on a local
// HTTPS server and the library's road through its stand-in.
class RappelsRepasDb : public ComptesRepasDb
{
protected:
    // Keys and server are made once for the whole suite, so the tests share one server and its
    // list of requests.
    static void SetUpTestSuite()
    {
        // The keys come first because the server is built from them.
        s_pki = new localservers::TestPki;
        s_server = new localservers::HttpsServer(*s_pki, {{"/HttpSend/HttpSend.php", {200, "OK"}},
                                                          {"/refus/HttpSend/HttpSend.php", {403, "interdit"}}});
    }
    static void TearDownTestSuite()
    {
        // Reverse order of creation: the server goes before the keys it was given.
        delete s_server;
        delete s_pki;
    }

    // The date handed to the base is the day that Rappel() uses and that the log and date checks
    // expect.
    RappelsRepasDb() : ComptesRepasDb(6, TDateTime::EncodeDateTime(2024, 11, 15, 10, 0, 0, 0))
    {
        RegisterDocumentsSchema();
        GlobalParams.SMS_CPTCLI = QStringLiteral("ecole-sous-compte");
        GlobalParams.SMS_LOGCLI = QStringLiteral("ecole");
        GlobalParams.SMS_PASCLI = QStringLiteral("secret");
        // This signature goes in front of the text sent, as in "ATHENEE>x", but the logged text
        // does not carry it.
        GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
        GlobalParams.REPA_COMPT = QStringLiteral("BE68539007547034");
        // With the module off, SMS_SENDER alone decides the road; ModuleReplacesTheRoad turns it
        // on.
        GlobalParams.NouveauModuleSmsActif = false;
        QSettings s;
        // The local server's certificate comes from the test keys, so their CA file has to be the
        // one configured for the HTTPS call to be accepted.
        s.setValue(QStringLiteral("Deploiement/FichierCA"), s_pki->CaFile());
        s.setValue(QStringLiteral("Deploiement/PasserelleSmsExtraPro"), s_server->Url(""));
        s.setValue(QStringLiteral("Deploiement/DomaineSmsExtraPro"), QStringLiteral("quio.example"));
        s.setValue(QStringLiteral("Deploiement/CompteSmsOvh"), QStringLiteral("sms-quio-1"));
        // The server outlives each test; without this the request counts would include those of
        // earlier tests.
        s_server->ClearRequests();
        ecole = LoadYear();
        // Pupils 0, 1 and 2 get 0475 00 00 00, 01 and 02, so the last digit of a number tells
        // which pupil it belongs to. The phones are written after LoadYear, and the tests count on
        // the sending code seeing them all the same.
        for (int i = 0; i < 3; ++i) {
            const int id = school.studentIds[i];
            SetPhones(id, QStringLiteral("0475 00 00 0%1").arg(i), QString());
            eleves << ecole->GetEleveById(id);
        }
        // The staff rows are also added after the year is loaded; the tests still expect
        // GetPersonnels() to find 501 and 502, so nothing should read the staff before this point.
        Exec(QStringLiteral("INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, PRENOM, TELEPHONE_1) VALUES "
                            "(501, 'DUPONT', 'Anne', '0498 11 22 33'), (502, 'MARTIN', 'Luc', '0497 44 55 66')"));
    }
    ~RappelsRepasDb() override
    {
        // The functions installed by the tests capture local variables by reference, so they must
        // not stay in place once the test is over.
        SetAppelOvhForTests({});
        SetAppelSpryngForTests({});
        SetCommLibraryFolderForTests(QString());
        // QSettings is stored outside the process's objects; the whole group is removed so that
        // later tests do not inherit the local server's address.
        QSettings().remove(QStringLiteral("Deploiement"));
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }
    // Sets the pupil's own number and, when responsable2 is not empty, a second one. A failed
    // ASSERT only leaves this helper; the calling test goes on.
    static void SetPhones(int eleveId, const QString &sms, const QString &responsable2)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("UPDATE ADRESSE SET TEL_SMS = :s, RESPONSABLE2_TELEPHONE1 = :r, "
                                   "FLG_RESPONSABLE2_SMS_TEL1 = :f WHERE ELEVE_ID = :e"));
        q.ParamByName(QStringLiteral("s")).SetAsString(sms);
        q.ParamByName(QStringLiteral("r")).SetAsString(responsable2);
        // The flag follows the number: an empty second number also switches off its SMS, leaving
        // one message for the pupil.
        q.ParamByName(QStringLiteral("f")).SetAsInteger(responsable2.isEmpty() ? 0 : 1);
        q.ParamByName(QStringLiteral("e")).SetAsInteger(eleveId);
        q.ExecSQL();
        // Exactly one address row must change; with none, the test would go on with the phones the
        // pupil had before.
        ASSERT_EQ(q.RowsAffected(), 1);
    }
    // First column of the first row. No row and NULL both give an invalid QVariant, which toInt()
    // turns into 0.
    static QVariant Scalar(const QString &sql)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        q.Open();
        return q.IsEmpty() || q.Fields(0).IsNull() ? QVariant() : q.Fields(0).Value();
    }
    // "ELEVEID|TYPE|SMS_ID|SMS_OVH_ID|NUM_TEL|SMS_UID|SMS_TEXTE" per log row.
    static QStringList LogLines()
    {
        TQuery q(DataModule1->DBItm);
        // Sorted by identifier so that the lines can be compared with the sending order.
        q.SQL().Add(QStringLiteral("SELECT ELEVEID, TYPE_COMMUNIC, SMS_ID, SMS_OVH_ID, NUM_TEL, SMS_UID, SMS_TEXTE "
                                   "FROM DOCUMENT_ELEVE ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        QStringList lines;
        while (!q.Eof()) {
            QStringList f;
            // Seven is the number of columns selected above. NULL is spelled "null" to tell it
            // from an empty string, which shows which identifier columns a road leaves unset.
            for (int i = 0; i < 7; ++i)
                f << (q.Fields(i).IsNull() ? QStringLiteral("null") : q.Fields(i).AsString());
            lines << f.join(u'|');
            q.Next();
        }
        return lines;
    }
    // The pupils whose INFO_ELEVE.REPAS_SMS is set.
    static int Dates()
    {
        // Counts over the whole table, so a date written on a pupil outside the batch shows up
        // too.
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM INFO_ELEVE WHERE REPAS_SMS IS NOT NULL")).toInt();
    }
    // Montant is text and goes into the message as it stands. Jour is the date expected in
    // REPAS_SMS. Soldes stays empty, so [Solde] is not replaced unless the test adds a balance.
    TRappelSms Rappel(const QString &modele) const
    {
        TRappelSms r;
        r.Modele = modele;
        r.Montant = QStringLiteral("5,5");
        r.Jour = Day(2024, 11, 15);
        return r;
    }
    // Same index as in eleves: Id(1) is the identifier of eleves[1] as the log prints it.
    QString Id(int i) const { return QString::number(school.studentIds[i]); }

    static localservers::TestPki *s_pki;
    static localservers::HttpsServer *s_server;
    // The pointers in eleves are taken from this object; a test that loads the year again has to
    // fetch them again.
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
};
localservers::TestPki *RappelsRepasDb::s_pki = nullptr;
localservers::HttpsServer *RappelsRepasDb::s_server = nullptr;

TEST(RappelsRepasRegles, OffersAndReminderName)
{
    EXPECT_EQ(RapportsLettresSoldesRepas(false),
              QStringList({QStringLiteral("Document d'approvisionnement du compte"),
                           QStringLiteral("Document de rappel")}));
    // The argument adds a third report at the end of the list; the first two are offered without
    // it.
    EXPECT_EQ(RapportsLettresSoldesRepas(true).size(), 3);
    EXPECT_EQ(RapportsLettresSoldesRepas(true).last(),
              QStringLiteral("Document d'approvisionnement du compte au fondamental"));
    EXPECT_EQ(NomRappelRepas(TDateTime::EncodeDate(2018, 9, 3)),
              QStringLiteral("Rappel pour les repas à la date du03/09/2018"));
}

// Every placeholder, every occurrence, in the pupils' and the staff's texts;
// [Solde] only for a person whose balance the list shows.
TEST_F(RappelsRepasDb, PlaceholdersOfPupilAndStaffTexts)
{
    // [PrenomEleve] appears twice to check that each occurrence is replaced, and [montant] in
    // lower case to check that names are matched by exact case.
    TRappelSms r = Rappel(QStringLiteral("[PrenomEleve]/[PrenomEleve] [Montant] [CompteBancaire] [Communication] "
                                         "[Communication_Bank] [Solde] [montant]"));
    TEleve &e = *eleves[0];
    // Pupils' references are built with 99 and staff's with 90, followed by the person's
    // identifier. Both communication placeholders give this same reference.
    const QString com = GetCommunicationStructuree(99, e.ELEVE_ID);
    EXPECT_EQ(TexteSmsRappelEleve(r, e), e.PRENOM + u'/' + e.PRENOM + QStringLiteral(" 5,5 BE68539007547034 ") +
                                             com + u' ' + com + QStringLiteral(" [Solde] [montant]"));
    // Balances are looked up by the person's identifier and inserted unchanged, here with both
    // spaces before the euro sign.
    r.Soldes.insert(e.ELEVE_ID, QStringLiteral("-3,20  €"));
    EXPECT_TRUE(TexteSmsRappelEleve(r, e).endsWith(QStringLiteral(" -3,20  € [montant]")));

    TPersonnel *membre = ecole->GetPersonnels()->GetById(501);
    ASSERT_NE(membre, nullptr);
    r.Modele = ModeleSmsRappelPersonnel();
    EXPECT_EQ(TexteSmsRappelPersonnel(r, *membre),
              QStringLiteral("Le solde de votre compte repas est inférieur à 5,5 eur.\r\nVeuillez alimenter le "
                             "cpt. BE68539007547034 en indiquant la communication ") +
                  GetCommunicationStructuree(90, 501));
    // A pupil's placeholder means nothing in a staff text and stays as typed.
    r.Modele = QStringLiteral("[PrenomEleve]");
    EXPECT_EQ(TexteSmsRappelPersonnel(r, *membre), QStringLiteral("[PrenomEleve]"));
}

// The printed reminder is logged once per pupil, as a letter without model.
TEST_F(RappelsRepasDb, ReminderLogWritten)
{
    // The middle pupil is left out, so the rows also show that only the pupils passed are logged.
    // The return value is the number of pupils logged.
    EXPECT_EQ(JournaliseRappelsRepas({eleves[0], eleves[2]}, Day(2024, 11, 15)), 2);
    TQuery q(DataModule1->DBItm);
    // COALESCE makes a NULL model and a 0 one equal: both count as no model.
    q.SQL().Add(QStringLiteral("SELECT ELEVEID, TYPE_COMMUNIC, COALESCE(MODELE_DOCUMENT_ID, 0), NOM_DOCUMENT, "
                               "DATE_ENVOI FROM DOCUMENT_ELEVE ORDER BY DOCUMENT_ELEVE_ID"));
    q.Open();
    QStringList lignes;
    for (; !q.Eof(); q.Next())
        lignes << QStringList{q.Fields(0).AsString(), q.Fields(1).AsString(), q.Fields(2).AsString(),
                              q.Fields(3).AsString(), FormatDateShort(q.Fields(4).AsDateTime())}
                      .join(u'|');
    // Type 1 is the letter, where the SMS rows carry 2; then come no model, the document's name
    // and the sending date.
    const QString suite = QStringLiteral("|1|0|Rappel pour les repas à la date du15/11/2024|15/11/2024");
    EXPECT_EQ(lignes, QStringList({Id(0) + suite, Id(2) + suite}));
}

// SMS-ExtraPro: one SMS to the pupil's number and one to the second
// responsable's, each with its own identifier and log, one date; the "+"
// typed reaches the gateway as typed (encoded once) and the log keeps the
// text unsigned.
TEST_F(RappelsRepasDb, GatewaySendsToBothResponsablesLogsAndDates)
{
    // Sender 3 is the road over HTTPS to the gateway, here the local server.
    GlobalParams.SMS_SENDER = 3;
    // The identifier is the counter plus one: starting from 40, the three messages are logged as
    // 41, 42 and 43.
    Exec(QStringLiteral("UPDATE COMPTEUR_FONCTIONEL SET VALEUR = 40 WHERE NOM = 'CPT_SMS'"));
    // Only pupil 0 has a second number, so two pupils make three messages. The "+" and the space
    // also check the conversion to 32476998877.
    SetPhones(school.studentIds[0], QStringLiteral("0475 00 00 00"), QStringLiteral("+32 476998877"));
    const TResultatRappelSms r =
        EnvoieRappelsSmsEleves({eleves[0], eleves[1]}, Rappel(QStringLiteral("Solde < [Montant] + frais")));
    EXPECT_FALSE(r.Refuse || r.Interrompu);
    EXPECT_EQ(r.Envoyes, 3);
    // Plural because two pupils were passed; a single one gets the singular text.
    EXPECT_EQ(r.Message, QStringLiteral("L'envoi des messages pour les élèves est terminé."));
    const auto requests = s_server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    QStringList numeros;
    for (const auto &req : requests) {
        const QUrlQuery form(QString::fromLatin1(req.body));
        numeros << form.queryItemValue(QStringLiteral("DestNum"));
        // The raw body is compared, since decoding it could hide a wrong encoding. "+" must arrive
        // as %2b and a space as "+"; encoding twice would give %252b.
        EXPECT_TRUE(req.body.contains("Message=ATHENEE%3eSolde+%3c+5%2c5+%2b+frais")) << req.body.constData();
    }
    // Order matters: pupil 0's own number, his second responsable's, then pupil 1's. The gateway
    // wants 32 in place of the leading 0, without "00" or "+".
    EXPECT_EQ(numeros, QStringList({QStringLiteral("32475000000"), QStringLiteral("32476998877"),
                                    QStringLiteral("32475000001")}));
    const QString texte = QStringLiteral("Solde < 5,5 + frais");
    // This road fills SMS_ID alone and leaves the library's identifier, the number and the
    // module's identifier NULL.
    EXPECT_EQ(LogLines(), QStringList({Id(0) + QStringLiteral("|2|41|null|null|null|") + texte,
                                       Id(0) + QStringLiteral("|2|42|null|null|null|") + texte,
                                       Id(1) + QStringLiteral("|2|43|null|null|null|") + texte}));
    // Three messages but two dates: the date belongs to the pupil, not to the message.
    EXPECT_EQ(Dates(), 2);
}

// The library's road through its stand-in: the "00" number, the number as
// stored in the log.
TEST_F(RappelsRepasDb, LibraryRoadLogsTheStoredNumber)
{
    // Sender 4 is the road through the library.
    GlobalParams.SMS_SENDER = 4;
    FakeCommFolder fake;
    fake.Use();
    // The scripted reply has three lines: a status, a count and the message's identifier. The
    // last, 4242, is what the log must keep in SMS_OVH_ID.
    fake.Script("EnvoiSmsOVH", 0, QStringLiteral("OK\r\n1\r\n4242\r\n"));
    const TResultatRappelSms r = EnvoieRappelsSmsEleves({eleves[2]}, Rappel(QStringLiteral("Rappel [Montant]")));
    EXPECT_EQ(r.Envoyes, 1);
    EXPECT_EQ(r.Message, QStringLiteral("L'envoi du message pour l'élève est terminé."));
    const QList<FakeCall> calls = fake.TakeCalls();
    // The library receives three calls for one message; the sending itself is the second.
    ASSERT_EQ(calls.size(), 3);
    EXPECT_EQ(calls[1].call, QStringLiteral("EnvoiSmsOVH"));
    // 0475 00 00 02 loses its spaces and its leading 0 becomes 0032, while the log below keeps the
    // stored form.
    EXPECT_EQ(calls[1].args.value(4), QStringLiteral("0032475000002"));
    EXPECT_EQ(calls[1].args.value(5), QStringLiteral("ATHENEE>Rappel 5,5"));
    EXPECT_EQ(LogLines(), QStringList{Id(2) + QStringLiteral("|2|null|4242|0475 00 00 02|null|Rappel 5,5")});
    EXPECT_EQ(Dates(), 1);
}

// Refused batches send, log and date nothing: one pupil without a number,
// no road for the setting.
TEST_F(RappelsRepasDb, RefusedBatchesSendNothing)
{
    int appels = 0;
    SetAppelOvhForTests([&](bool, const QString &, const QString &, const QString &, const QString &,
                            const QString &, const QString &, QString &reponse) {
        ++appels;
        reponse = QStringLiteral("OK\n1\n7");
        return 0;
    });
    // A number made of spaces counts as none. Pupils 0 and 2 have valid numbers, which shows that
    // the whole list is checked before the first message leaves.
    SetPhones(school.studentIds[1], QStringLiteral("  "), QString());
    struct Case
    {
        int sender;
        bool module;
        QList<int> pupils;
        QString message;
    } cases[] = {
        {4, false, {0, 1, 2},
         QStringLiteral("Un ou plusieurs élèves coché(s) ne possèdent pas de numéro de téléphone")},
        {0, false, {0}, kAucunMoyenSms},
        {2, false, {0}, kAucunMoyenSms},
    };
    for (const Case &c : cases) {
        // Names the sender in the failure message, as the three cases share the same checks.
        SCOPED_TRACE(c.sender);
        GlobalParams.SMS_SENDER = c.sender;
        GlobalParams.NouveauModuleSmsActif = c.module;
        QList<TEleve *> liste;
        for (int i : c.pupils)
            liste << eleves[i];
        const TResultatRappelSms r = EnvoieRappelsSmsEleves(liste, Rappel(QStringLiteral("x")));
        EXPECT_TRUE(r.Refuse);
        EXPECT_EQ(r.Message, c.message);
        EXPECT_EQ(r.Envoyes, 0);
    }
    // A user without the change right: refused before any SMS.
    GlobalParams.SMS_SENDER = 4;
    GlobalParams.NouveauModuleSmsActif = false;
    // CurrentUser is global: it is saved here and put back before the checks, so the later tests
    // keep their rights.
    const TUser avant = CurrentUser;
    CurrentUser.SessionOuverte = true;
    CurrentUser.DroitModification = false;
    const TResultatRappelSms refus = EnvoieRappelsSmsEleves({eleves[0]}, Rappel(QStringLiteral("x")));
    // The empty list is refused as well, so the right is checked whatever the list holds.
    const TResultatRappelSms refusPersonnel = EnvoieRappelsSmsPersonnels({}, Rappel(QStringLiteral("x")));
    CurrentUser = avant;
    EXPECT_TRUE(refus.Refuse);
    EXPECT_EQ(refus.Message, kRefusDroit);
    EXPECT_TRUE(refusPersonnel.Refuse);
    // Covers all the refusals above, as the counter is never reset between them.
    EXPECT_EQ(appels, 0);
    EXPECT_TRUE(LogLines().isEmpty());
    EXPECT_EQ(Dates(), 0);
}

// A road failing mid-batch stops it: the pupils before keep their SMS, log
// and date; nobody after is tried.
TEST_F(RappelsRepasDb, FailureMidBatchStopsAndKeepsEarlierMessages)
{
    GlobalParams.SMS_SENDER = 4;
    // One reply per pupil: accepted, refused, accepted. The third must stay unused, since the
    // batch stops at the second.
    QStringList reponses{QStringLiteral("OK\n1\n7"), QStringLiteral("KO\nCrédit épuisé"), QStringLiteral("OK\n1\n8")};
    QStringList numeros;
    SetAppelOvhForTests([&](bool, const QString &, const QString &, const QString &, const QString &,
                            const QString &numero, const QString &, QString &reponse) {
        numeros << numero;
        reponse = reponses.takeFirst();
        // The return code is 0 even for the "KO" reply, so the failure has to be read from the
        // text.
        return 0;
    });
    const TResultatRappelSms r = EnvoieRappelsSmsEleves(eleves, Rappel(QStringLiteral("x")));
    // Interrompu, not Refuse: the batch had started and one message is already gone.
    EXPECT_TRUE(r.Interrompu);
    EXPECT_EQ(r.Envoyes, 1);
    EXPECT_EQ(r.Message, QStringLiteral("Message SMS non envoyé.\n\rRaison :Crédit épuisé"));
    // The number that failed was tried, hence two entries, but only the first one is logged and
    // dated below.
    EXPECT_EQ(numeros, QStringList({QStringLiteral("0032475000000"), QStringLiteral("0032475000001")}));
    EXPECT_EQ(LogLines(), QStringList{Id(0) + QStringLiteral("|2|null|7|0475 00 00 00|null|x")});
    EXPECT_EQ(Dates(), 1);
}

// The new module replaces the school's road: one SMS per number through it.
TEST_F(RappelsRepasDb, ModuleReplacesTheRoad)
{
    // The sender stays on the gateway on purpose: the empty request list further down proves that
    // the module takes precedence.
    GlobalParams.SMS_SENDER = 3;
    GlobalParams.NouveauModuleSmsActif = true;
    QStringList spryng;
    SetAppelSpryngForTests([&](const QString &texte, const QString &numero, QString &reponse) {
        spryng << numero + u'|' + texte;
        // The identifier is built from the last two digits, so 0032475000001 gives uid-01 and the
        // log can be matched to its number.
        reponse = QStringLiteral("uid-") + numero.right(2);
        return true;
    });
    const TResultatRappelSms r = EnvoieRappelsSmsEleves({eleves[1]}, Rappel(QStringLiteral("x")));
    EXPECT_EQ(r.Envoyes, 1);
    EXPECT_EQ(spryng, QStringList{QStringLiteral("0032475000001|ATHENEE>x")});
    EXPECT_TRUE(s_server->Requests().empty());
    // Unlike the library's road, this one logs the number in its converted form, with the module's
    // identifier in SMS_UID.
    EXPECT_EQ(LogLines(), QStringList{Id(1) + QStringLiteral("|2|null|null|0032475000001|uid-01|x")});
}

// Staff: each member's first phone, REPAS_SMS written with his message; a
// member without phone refuses the batch.
TEST_F(RappelsRepasDb, StaffRemindersDateEachMember)
{
    GlobalParams.SMS_SENDER = 4;
    QStringList sent;
    SetAppelOvhForTests([&](bool, const QString &, const QString &, const QString &, const QString &,
                            const QString &numero, const QString &texte, QString &reponse) {
        sent << numero + u'|' + texte;
        reponse = QStringLiteral("OK\n1\n9");
        return 0;
    });
    TPersonnels *personnels = ecole->GetPersonnels();
    TPersonnel *anne = personnels->GetById(501);
    TPersonnel *luc = personnels->GetById(502);
    ASSERT_TRUE(anne && luc);
    TRappelSms rappel = Rappel(QStringLiteral("[Communication_Bank] [Solde]"));
    // Only 502 has a balance: his text ends with -1,00, while 501's keeps [Solde] as typed.
    rappel.Soldes.insert(502, QStringLiteral("-1,00"));
    const TResultatRappelSms r = EnvoieRappelsSmsPersonnels({anne, luc}, rappel);
    EXPECT_EQ(r.Envoyes, 2);
    EXPECT_EQ(r.Message, QStringLiteral("L'envoi des messages pour le personnel est terminé."));
    EXPECT_EQ(sent, QStringList({QStringLiteral("0032498112233|ATHENEE>") + GetCommunicationStructuree(90, 501) +
                                     QStringLiteral(" [Solde]"),
                                 QStringLiteral("0032497445566|ATHENEE>") + GetCommunicationStructuree(90, 502) +
                                     QStringLiteral(" -1,00")}));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE REPAS_SMS IS NOT NULL")).toInt(), 2);
    // The member in memory receives the date too, not just his row in the table.
    EXPECT_EQ(luc->RepasSms, Day(2024, 11, 15));
    // Each member's message in his own log, with the library's identifier
    // and the number as stored; no pupil's log touched.
    {
        TQuery q(DataModule1->DBItm);
        // Staff messages share the pupils' log table; PERSONNEL_ID tells them apart, and ELEVEID
        // is 0 on these rows.
        q.SQL().Add(QStringLiteral("SELECT PERSONNEL_ID, ELEVEID, TYPE_COMMUNIC, SMS_OVH_ID, SMS_TEXTE FROM "
                                   "DOCUMENT_ELEVE WHERE PERSONNEL_ID > 0 ORDER BY DOCUMENT_ELEVE_ID"));
        q.Open();
        ASSERT_EQ(q.RecordCount(), 2);
        EXPECT_EQ(q.Fields(0).AsInteger(), 501);
        EXPECT_EQ(q.Fields(1).AsInteger(), 0);
        EXPECT_EQ(q.Fields(2).AsInteger(), int(tcSms));
        EXPECT_EQ(q.Fields(3).AsString(), QStringLiteral("9"));
        EXPECT_EQ(q.Fields(4).AsString(), GetCommunicationStructuree(90, 501) + QStringLiteral(" [Solde]"));
        // Reads the same log back through the model class, here by staff identifier, to check that
        // the row written can be found again for the member.
        TDocumentsEleve lu(502, ecole->AnneeScolaire, true);
        ASSERT_EQ(lu.Count(), 1);
        EXPECT_EQ(lu.GetItem(0)->SMS_TEXTE, GetCommunicationStructuree(90, 502) + QStringLiteral(" -1,00"));
    }

    // The dates of the first batch are wiped, so that the final count of 0 speaks for the refused
    // batch alone.
    Exec(QStringLiteral("UPDATE PERSONNEL SET REPAS_SMS = NULL"));
    // Only the object in memory loses its phone; the table still has it, so the refusal rests on
    // the object passed. Anne comes first and has a number, yet she must receive nothing either.
    luc->Telephone1.clear();
    sent.clear();
    const TResultatRappelSms refus = EnvoieRappelsSmsPersonnels({anne, luc}, rappel);
    EXPECT_TRUE(refus.Refuse);
    EXPECT_EQ(refus.Message,
              QStringLiteral("Un ou plusieurs membre du personnel coché(s) ne possèdent pas de numéro de téléphone"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL WHERE REPAS_SMS IS NOT NULL")).toInt(), 0);
}

} // namespace

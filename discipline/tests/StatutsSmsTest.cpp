// The delivery reports of route 4 and of the new SMS module: read a piece at
// a time whatever their size, applied in one transaction, refused whole.
#include "discipline/StatutsSms.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <memory>

namespace {

// Runs the reader over an in-memory document and collects what it hands to its callback. The list
// is returned even when ok is false, so tests can see which reports were delivered before a
// refusal.
QList<TAccuseSms> StatutsSmsLus(const QByteArray &xml, TSourceAccusesSms source, int &annonces,
                                QString &erreur, bool &ok)
{
    QBuffer tampon;
    tampon.setData(xml);
    tampon.open(QIODevice::ReadOnly);
    QList<TAccuseSms> lus;
    ok = LitAccusesSms(
        tampon, source, annonces, [&lus](const TAccuseSms &a) { lus << a; }, erreur);
    return lus;
}

} // namespace

TEST(AccusesSms, ReadsEveryReportWhateverTheCount)
{
    using S = TSourceAccusesSms;
    // Expected by the first three cases, whose documents spell the same two reports differently.
    // The blanks around " a2 " are trimmed, an element named "x" counts like "s", and the nested
    // "d" with its unreadable status is passed over.
    const QList<TAccuseSms> deux = {{5, "a1", ""}, {6, "a2", ""}};
    const struct
    {
        const char *nom;
        S source;
        QByteArray xml;
        // Reports are delivered as they are read, so a refusal does not take back earlier ones.
        // With "6x" in record 2, the report "a1" has already reached the callback, and a caller
        // that applies reports must be able to undo them.
        QList<TAccuseSms> attendus;
        // This is the record_count attribute, not the number of reports read: the "count short"
        // case announces 1 and delivers 2. A wrong count is accepted, whereas a missing attribute
        // is refused.
        int annonces;
        QString erreur; // beginning; empty: read
    } cas[] = {
        {"count agrees",
         S::Route4,
         R"(<?xml version="1.0"?><l record_count="2"><s StatusCode="5" SmsID="a1"/><s StatusCode="6" SmsID=" a2 "/></l>)",
         deux,
         2,
         {}},
        {"count short",
         S::Route4,
         R"(<l record_count="1"><s StatusCode="5" SmsID="a1"/><x StatusCode="6" SmsID="a2"><d StatusCode="z"/></x></l>)",
         deux,
         1,
         {}},
        {"count 0",
         S::Route4,
         R"(<l record_count="0"><s StatusCode="5" SmsID="a1"/><s StatusCode="6" SmsID="a2"/></l>)",
         deux,
         0,
         {}},
        {"new module keeps the plus",
         S::NouveauModule,
         R"(<l record_count="1"><s StatusCode="3" SmsID="u-1" GsmDest="+32470"/></l>)",
         {{3, "u-1", "+32470"}},
         1,
         {}},
        {"no count",
         S::Route4,
         R"(<l><s StatusCode="5" SmsID="a1"/></l>)",
         {},
         0,
         "l'attribut « record_count » manque sur l'élément racine."},
        {"status not a number",
         S::Route4,
         R"(<l record_count="2"><s StatusCode="5" SmsID="a1"/><s StatusCode="6x" SmsID="a2"/></l>)",
         {{5, "a1", ""}},
         2,
         "l'attribut « StatusCode » à l'enregistrement 2 n'est pas un nombre entier (« 6x »)."},
        {"blank id",
         S::Route4,
         R"(<l record_count="1"><s StatusCode="5" SmsID="  "/></l>)",
         {},
         1,
         "l'attribut « SmsID » est vide à l'enregistrement 1."},
        {"new module without number",
         S::NouveauModule,
         R"(<l record_count="1"><s StatusCode="5" SmsID="u"/></l>)",
         {},
         1,
         "l'attribut « GsmDest » manque à l'enregistrement 1."},
        {"cut short",
         S::Route4,
         R"(<l record_count="2"><s StatusCode="5" SmsID="a1"/><s StatusCode=)",
         {{5, "a1", ""}},
         2,
         "le fichier n'est pas un XML valide"},
        {"empty", S::NouveauModule, "", {}, 0, "le fichier n'est pas un XML valide"},
        {"document type",
         S::Route4,
         R"(<!DOCTYPE l [<!ENTITY a "5">]><l record_count="1"><s StatusCode="&a;" SmsID="a1"/></l>)",
         {},
         0,
         "le fichier des statuts de SMS contient une déclaration de type de document"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // Starts at -1, a value no case expects, so a successful read that failed to set the count
        // would show.
        int annonces = -1;
        QString erreur;
        bool ok = false;
        const QList<TAccuseSms> lus = StatutsSmsLus(c.xml, c.source, annonces, erreur, ok);
        EXPECT_EQ(ok, c.erreur.isEmpty());
        EXPECT_EQ(lus, c.attendus);
        // A successful read must give the exact count. After a refusal the comparison is skipped
        // when the count came back as 0.
        if (c.erreur.isEmpty() || annonces != 0)
            EXPECT_EQ(annonces, c.annonces);
        // Comparing the beginning leaves room for details after messages such as the one for
        // invalid XML. An empty expected text matches anything, so success itself is judged by ok
        // above.
        EXPECT_TRUE(erreur.startsWith(c.erreur)) << erreur.toStdString();
    }
}

// The library's file is Windows-1252 even when it says nothing of it, and
// a file far larger than one piece is read whole.
TEST(AccusesSms, NewModuleFileIsWindows1252AndAnySize)
{
    int annonces = 0;
    QString erreur;
    bool ok = false;
    // The header claims UTF-8, but \xe9 and \x80 are the single bytes for "é" and "€" in
    // Windows-1252. Decoding them as declared could not give "été€".
    const QByteArray cp1252 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><l record_count=\"1\">"
                              "<s StatusCode=\"1\" SmsID=\"\xe9t\xe9\x80\" GsmDest=\"0032\"/></l>";
    QList<TAccuseSms> lus = StatutsSmsLus(cp1252, TSourceAccusesSms::NouveauModule, annonces, erreur, ok);
    ASSERT_TRUE(ok) << erreur.toStdString();
    ASSERT_EQ(lus.size(), 1);
    EXPECT_EQ(lus[0].SmsId, QStringLiteral("été€"));

    // Each report carries a child element and a line break, so the reader must also step over
    // nested text 40000 times. The statuses cycle from 0 to 6.
    QByteArray grand = "<l record_count=\"40000\">";
    for (int i = 0; i < 40000; ++i)
        grand += "<sms StatusCode=\"" + QByteArray::number(i % 7) + "\" SmsID=\"id-" + QByteArray::number(i) +
                 "\" GsmDest=\"+3247" + QByteArray::number(i) + "\"><texte>bonjour</texte></sms>\n";
    grand += "</l>";
    // Guards the test itself: if the generated text shrank, it might no longer span several
    // pieces.
    ASSERT_GT(grand.size(), 3395800);
    lus = StatutsSmsLus(grand, TSourceAccusesSms::NouveauModule, annonces, erreur, ok);
    ASSERT_TRUE(ok) << erreur.toStdString();
    ASSERT_EQ(lus.size(), 40000);
    // The last report shows that nothing was lost or shifted on the way: 39999 % 7 is 1, and its
    // number is "+3247" followed by 39999.
    EXPECT_EQ(lus.last(), (TAccuseSms{39999 % 7, "id-39999", "+324739999"}));
    // Bytes 0x8c and 0x9f lie in the range where Windows-1252 differs from Latin-1, while 0xa0 and
    // 0xff have the same meaning in both.
    EXPECT_EQ(DecodeWindows1252("\x8c\x9f\xa0\xff"), QStringLiteral("Œ\u0178\u00a0ÿ"));
}

namespace {

// As the first base of the fixture, it registers the schemas before the constructor body creates
// the data module.
struct SchemaStatutsSms
{
    SchemaStatutsSms()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

// Gives each test six communication rows with status 0 and both synchronisation settings at a
// known time, so any change to a status or a time is visible.
class AccusesSmsDb : private SchemaStatutsSms, public ::testing::Test
{
protected:
    AccusesSmsDb()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({4, 0, 2024});
        TQueryInternal d;
        // Empties the table first, so that Etats returns exactly the six rows inserted below.
        d.SQL().Add(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        d.ExecSQL();
        // (type, SMS_OVH_ID, SMS_UID, NUM_TEL)
        const struct
        {
            // The rows are chosen to collide. "o1" belongs to a row of type 2 and to one of type
            // 3, and "u1" belongs to two rows that differ by number. The last number is stored
            // with "+" instead of "00".
            int type;
            const char *ovh, *uid, *tel;
        } rows[] = {{2, "o1", "", ""},           {2, "o2", "", ""},           {3, "o1", "", ""},
                    {2, "", "u1", "0032470111"}, {2, "", "u1", "0032470222"}, {2, "", "u2", "+32470333"}};
        // Ids run from 1 to 6 in the order of the table above, and Etats sorts by id, so position
        // n in an expected list is row n.
        int id = 1;
        for (const auto &r : rows) {
            TQueryInternal q;
            q.SQL().Add(
                QStringLiteral("INSERT INTO DOCUMENT_ELEVE (DOCUMENT_ELEVE_ID, ELEVEID, ANNEE_SCOLAIRE, "
                               "NOM_DOCUMENT, TYPE_COMMUNIC, SMS_OVH_ID, SMS_UID, NUM_TEL, SMS_STATUS) "
                               "VALUES (:iId, :iEleve, :iAnnee, 'SMS', :iType, :sOvh, :sUid, :sTel, 0)"));
            q.ParamByName(QStringLiteral("iId")).SetAsInteger(id++);
            q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(school.studentIds.constFirst());
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(2024);
            q.ParamByName(QStringLiteral("iType")).SetAsInteger(r.type);
            q.ParamByName(QStringLiteral("sOvh")).SetAsString(QString::fromLatin1(r.ovh));
            q.ParamByName(QStringLiteral("sUid")).SetAsString(QString::fromLatin1(r.uid));
            q.ParamByName(QStringLiteral("sTel")).SetAsString(QString::fromLatin1(r.tel));
            q.ExecSQL();
        }
        for (const char *code : {"SMS_SYNCH", "SMS_SYNCH2"})
            PoseParam(QString::fromLatin1(code), QStringLiteral("20240828060000"));
    }

    // Deletes before inserting, so one row remains for the code whether or not it existed.
    static void PoseParam(const QString &code, const QString &valeur)
    {
        TQueryInternal d;
        d.SQL().Add(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = :sCode"));
        d.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        d.ExecSQL();
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ParamByName(QStringLiteral("sValeur")).SetAsString(valeur);
        q.ExecSQL();
    }
    static QString Param(const QString &code)
    {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.Open();
        // The marker tells a missing row apart from a row whose value is empty.
        return q.Eof() ? QStringLiteral("<absent>") : q.Fields(0).AsString();
    }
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

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

} // namespace

// Each case applies one document, then checks the statuses, the stored time, the number of changes
// and the outcome together. A refused document must leave both the statuses and the time
// untouched, even if its first reports were good.
TEST_F(AccusesSmsDb, AppliedWholeOrNotAtAll)
{
    using S = TSourceAccusesSms;
    const QList<int> intacts = {0, 0, 0, 0, 0, 0};
    const QString avant = QStringLiteral("20240828060000");
    // Stored as year, month, day, hour, minute and second without separators, which gives
    // "20241105140709".
    const TDateTime moment = TDateTime::EncodeDateTime(2024, 11, 5, 14, 7, 9);
    const struct
    {
        const char *nom;
        S source;
        const char *code; // PARAM written, "" none
        // Removes the settings row beforehand. The document is then valid, but the time cannot be
        // recorded, so the status must not change either.
        bool supprimeParam;
        QByteArray xml;
        // In the new module an announced count of 0 applies nothing, although a matching report is
        // present, and the time is still written.
        QList<int> etats;
        bool ok;
        QString synch;
        // Counts rows changed, not reports read. In the first case "zz" matches no row, so three
        // reports give 2. In the new module "+32470333" is looked up as "0032470333", which misses
        // the row stored with "+", so two reports give 1.
        int changees;
    } cas[] = {
        // Only SMS rows: the e-mail row keeping "o1" stays as it was.
        {"route 4",
         S::Route4,
         "SMS_SYNCH",
         false,
         R"(<l record_count="1"><s StatusCode="4" SmsID="o1"/><s StatusCode="7" SmsID="o2"/><s StatusCode="9" SmsID="zz"/></l>)",
         {4, 7, 0, 0, 0, 0},
         true,
         "20241105140709",
         2},
        {"local file keeps the time",
         S::Route4,
         "",
         false,
         R"(<l record_count="1"><s StatusCode="4" SmsID="o1"/></l>)",
         {4, 0, 0, 0, 0, 0},
         true,
         avant,
         1},
        {"malformed after good reports", S::Route4, "SMS_SYNCH", false,
         R"(<l record_count="3"><s StatusCode="4" SmsID="o1"/><s StatusCode="7" SmsID="o2"/><s StatusCode="x" SmsID="o2"/></l>)",
         intacts, false, avant, 0},
        {"cut file", S::Route4, "SMS_SYNCH", false, R"(<l record_count="3"><s StatusCode="4" SmsID="o1"/>)",
         intacts, false, avant, 0},
        // "+" becomes "00"; the number tells apart two rows of one identifier.
        {"new module",
         S::NouveauModule,
         "SMS_SYNCH2",
         false,
         R"(<l record_count="2"><s StatusCode="2" SmsID="u1" GsmDest="+32470222"/><s StatusCode="5" SmsID="u2" GsmDest="+32470333"/></l>)",
         {0, 0, 0, 0, 2, 0},
         true,
         "20241105140709",
         1},
        {"new module count 0", S::NouveauModule, "SMS_SYNCH2", false,
         R"(<l record_count="0"><s StatusCode="2" SmsID="u1" GsmDest="0032470111"/></l>)", intacts, true,
         "20241105140709", 0},
        {"settings row missing", S::Route4, "SMS_SYNCH", true,
         R"(<l record_count="1"><s StatusCode="4" SmsID="o1"/></l>)", intacts, false, "<absent>", 0},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The cases share one database, so the statuses left by the previous case are cleared
        // first.
        TQueryInternal raz;
        raz.SQL().Add(QStringLiteral("UPDATE DOCUMENT_ELEVE SET SMS_STATUS = 0"));
        raz.ExecSQL();
        const QString code = QString::fromLatin1(c.code);
        // The watched setting depends on the source, not on the code passed in. The local file
        // case passes an empty code and can still show that the SMS_SYNCH time did not move.
        const QString regarde =
            c.source == S::Route4 ? QStringLiteral("SMS_SYNCH") : QStringLiteral("SMS_SYNCH2");
        // Must come before the deletion below, otherwise it would put back the row that the last
        // case needs to be missing.
        PoseParam(regarde, avant);
        if (c.supprimeParam) {
            TQueryInternal d;
            d.SQL().Add(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'SMS_SYNCH'"));
            d.ExecSQL();
        }
        QBuffer tampon;
        tampon.setData(c.xml);
        tampon.open(QIODevice::ReadOnly);
        const TBilanAccusesSms bilan = AppliqueAccusesSms(tampon, c.source, code, moment);
        EXPECT_EQ(bilan.Ok, c.ok) << bilan.Erreur.toStdString();
        EXPECT_EQ(bilan.Erreur.isEmpty(), c.ok);
        EXPECT_EQ(Etats(), c.etats);
        EXPECT_EQ(Param(regarde), c.synch);
        EXPECT_EQ(bilan.Changees, c.changees);
        // Holds after refusals as well: a transaction left open would carry over into the next
        // case.
        EXPECT_FALSE(DataModule1->DBItm->InTransaction());
    }
}

// Two announced, three present: the bar's maximum grows to 4 before the end.
TEST_F(AccusesSmsDb, ProgressMaximumGrowsWithTheReports)
{
    QBuffer tampon;
    tampon.setData(R"(<l record_count="2"><s StatusCode="4" SmsID="o1"/><s StatusCode="5" SmsID="o2"/>)"
                   R"(<s StatusCode="6" SmsID="o3"/></l>)");
    tampon.open(QIODevice::ReadOnly);
    QList<QPair<int, int>> pas;
    // The empty code means no synchronisation time is to be written, so the moment can stay empty.
    const TBilanAccusesSms bilan = AppliqueAccusesSms(tampon, TSourceAccusesSms::Route4, QString(),
                                                      TDateTime(), nullptr, [&pas](int j, int n) {
                                                          pas.append({j, n});
                                                      });
    ASSERT_TRUE(bilan.Ok) << bilan.Erreur.toStdString();
    // "o3" matches no stored row but is still counted as read.
    EXPECT_EQ(bilan.Lus, 3);
    // The maximum starts at the announced 2. When the second report reaches it, it moves to 3, and
    // the third report moves it to 4, so the bar is not full while reports are arriving. The
    // closing step then gives 4 of 4.
    EXPECT_EQ(pas, (QList<QPair<int, int>>{{1, 2}, {2, 3}, {3, 4}, {4, 4}}));
}

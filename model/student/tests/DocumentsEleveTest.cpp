#include "core/base/Messages.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "model/student/tests/StudentFixture.h"

#include <functional>

namespace {

class DocumentLogDb : public StudentDb
{
protected:
    static std::unique_ptr<TEleve> Eleve(int id, int annee = 2025)
    {
        auto e = std::make_unique<TEleve>(annee);
        e->ELEVE_ID = id;
        return e;
    }
    static int Rows() { return Scalar(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE")).toInt(); }
};

// Every writer, one row each: which columns it fills and which it leaves NULL.
TEST_F(DocumentLogDb, WritersFillTheirColumns)
{
    auto e = Eleve(7);
    const TDateTime day = Day(2025, 10, 3);
    struct Case
    {
        const char *name;
        std::function<bool()> write;
        // Expected stored values; an invalid QVariant is NULL.
        QVariant type, smsId, modele, status, ovh, tel, texte, uid;
    };
    const QVariant null;
    const Case cases[] = {
        {"sms route 3", [&] { return e->AjouteDocument(QStringLiteral("Absent ce matin"), tcSms, 41, day); },
         2, 41, null, null, null, null, QStringLiteral("Absent ce matin"), null},
        {"sms phone keeps 0", [&] { return e->AjouteDocument(QStringLiteral("Par GSM"), tcSms, 0, day); }, 2,
         0, null, null, null, null, QStringLiteral("Par GSM"), null},
        {"sms no counter keeps -1",
         [&] { return e->AjouteDocument(QStringLiteral("Sans compteur"), tcSms, -1, day); }, 2, -1, null,
         null, null, null, QStringLiteral("Sans compteur"), null},
        {"letter", [&] { return e->AjouteDocument(QStringLiteral("Lettre d'absence 3"), tcLettre, 12, day); },
         1, null, 12, null, null, null, null, null},
        {"mail with status",
         [&] { return e->AjouteDocumentStatut(QStringLiteral("Bulletin"), tcCourriel, 200, 5, day); }, 3,
         null, 5, 200, null, null, null, null},
        {"sms status without id",
         [&] { return e->AjouteDocumentStatut(QStringLiteral("Rappel"), tcSms, 200, 0, day); }, 2, null, null,
         200, null, null, null, null},
        {"ovh",
         [&] {
             return e->AjouteSmsOVH(QStringLiteral("ECOLE>Retard"), 987654, QStringLiteral("0475/12.34.56"),
                                    day);
         },
         2, null, null, null, QStringLiteral("987654"), QStringLiteral("0475/12.34.56"),
         QStringLiteral("ECOLE>Retard"), null},
        {"spryng",
         [&] {
             return e->AjouteSmsUid(QStringLiteral("ECOLE>Sortie"), QStringLiteral("c0ffee-12"),
                                    QStringLiteral("0032475123456"), day);
         },
         2, null, null, null, null, QStringLiteral("0032475123456"), QStringLiteral("ECOLE>Sortie"),
         QStringLiteral("c0ffee-12")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Exec(QStringLiteral("DELETE FROM DOCUMENT_ELEVE"));
        ASSERT_TRUE(c.write());
        ASSERT_EQ(Rows(), 1);
        auto col = [](const char *column) {
            return Scalar(QStringLiteral("SELECT %1 FROM DOCUMENT_ELEVE").arg(QLatin1String(column)));
        };
        auto same = [](const QVariant &got, const QVariant &want) {
            if (!want.isValid())
                return !got.isValid();
            return got.isValid() && got.toString() == want.toString();
        };
        EXPECT_TRUE(same(col("TYPE_COMMUNIC"), c.type)) << col("TYPE_COMMUNIC").toString().toStdString();
        EXPECT_TRUE(same(col("SMS_ID"), c.smsId)) << col("SMS_ID").toString().toStdString();
        EXPECT_TRUE(same(col("MODELE_DOCUMENT_ID"), c.modele));
        EXPECT_TRUE(same(col("SMS_STATUS"), c.status));
        EXPECT_TRUE(same(col("SMS_OVH_ID"), c.ovh));
        EXPECT_TRUE(same(col("NUM_TEL"), c.tel));
        EXPECT_TRUE(same(col("SMS_TEXTE"), c.texte));
        EXPECT_TRUE(same(col("SMS_UID"), c.uid));
        EXPECT_EQ(col("ELEVEID").toInt(), 7);
        EXPECT_EQ(col("ANNEE_SCOLAIRE").toInt(), 2025);
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("SELECT DATE_ENVOI FROM DOCUMENT_ELEVE"));
        q.Open();
        EXPECT_EQ(q.Fields(0).AsDateTime(), day);
    }
}

// The cached log sees a new entry at once, newest first, and only the pupil's
// entries of its year; the keys come from the counter.
TEST_F(DocumentLogDb, CachedLogIsRefreshedAndScoped)
{
    auto e = Eleve(7);
    auto other = Eleve(8);
    auto lastYear = Eleve(7, 2024);
    ASSERT_TRUE(e->AjouteDocument(QStringLiteral("Premier"), tcLettre, 1, Day(2025, 9, 1)));
    TDocumentsEleve *log = e->GetDocuments();
    ASSERT_EQ(log->Count(), 1);
    ASSERT_TRUE(e->AjouteSmsUid(QStringLiteral("Second"), QStringLiteral("u1"), QStringLiteral("0032"),
                                Day(2025, 9, 2)));
    ASSERT_TRUE(other->AjouteDocument(QStringLiteral("Autre"), tcLettre, 1, Day(2025, 9, 3)));
    ASSERT_TRUE(lastYear->AjouteDocument(QStringLiteral("Ancien"), tcLettre, 1, Day(2024, 9, 3)));
    log = e->GetDocuments();
    ASSERT_EQ(log->Count(), 2);
    EXPECT_EQ(log->GetItem(0)->GetLibelle(), QStringLiteral("Second"));
    EXPECT_EQ(log->GetItem(1)->GetLibelle(), QStringLiteral("Premier"));
    EXPECT_EQ(log->FindByModele(1), log->GetItem(1));
    EXPECT_NE(log->GetItem(0)->Id, log->GetItem(1)->Id);
    EXPECT_EQ(
        Scalar(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'DOCUMENT_ELEVE'")).toInt(),
        Scalar(QStringLiteral("SELECT MAX(DOCUMENT_ELEVE_ID) FROM DOCUMENT_ELEVE")).toInt());
}

// Without its counter row an entry is not written, and the writer raises.
TEST_F(DocumentLogDb, MissingCounterWritesNothing)
{
    Exec(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'DOCUMENT_ELEVE'"));
    auto e = Eleve(7);
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    EXPECT_THROW(e->AjouteDocument(QStringLiteral("Perdu"), tcSms, 3, Day(2025, 9, 1)), EDistributor);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("DOCUMENT_ELEVE")));
    EXPECT_EQ(Rows(), 0);
}

} // namespace

// The embedded engine's rows read straight from its statement hold what its
// driver would have handed, and a failure met after the first row is raised.
#include "platform/tests/DatasetFixture.h"

#include <QSqlQuery>

namespace {

// Each kind of stored value: integers, reals, texts (accented, outside the
// basic plane, empty), NULL, bytes and no bytes.
const QString kToutesSortes = QStringLiteral(
    "SELECT 1 AS N, 42 AS ENTIER, -9223372036854775807 AS GRAND, 2.5 AS REEL, 'Éloïse 𝄞' AS TEXTE, "
    "'' AS VIDE, NULL AS RIEN, X'00FF41' AS OCTETS, X'' AS AUCUN_OCTET "
    "UNION ALL SELECT 2, 0, 1, -0.125, 'a', 'b', 3, X'01', X'02' ORDER BY 1");

TEST_F(Dataset, EmbeddedRowsHoldWhatTheDriverHands)
{
    if (TestDatabase::UsesPostgres())
        GTEST_SKIP() << "the embedded engine's own read";
    QSqlQuery plain(conn->Connection());
    plain.setForwardOnly(true);
    ASSERT_TRUE(plain.exec(kToutesSortes));
    // Once as a text of its own, once through the connection's prepared
    // statement (a parameter).
    const QString avecParametre =
        QStringLiteral("SELECT * FROM (") + kToutesSortes + QStringLiteral(") T WHERE N >= :iRien ORDER BY N");
    for (const QString &texte : {kToutesSortes, avecParametre}) {
        SCOPED_TRACE(texte.toStdString());
        TQuery q(conn.get());
        q.SQL().Add(texte);
        if (q.ParamCount() > 0)
            q.ParamByName(QStringLiteral("iRien")).SetAsInteger(1);
        q.Open();
        ASSERT_EQ(q.RecordCount(), 2);
        ASSERT_TRUE(plain.exec(kToutesSortes));
        for (; !q.Eof(); q.Next()) {
            ASSERT_TRUE(plain.next());
            for (int i = 0; i < q.FieldCount(); ++i) {
                const QVariant attendu = plain.value(i);
                const QVariant lu = q.Fields(i).Value();
                EXPECT_EQ(q.Fields(i).IsNull(), attendu.isNull()) << i;
                if (attendu.isNull())
                    continue;
                EXPECT_EQ(lu.typeId(), attendu.typeId()) << i;
                EXPECT_EQ(lu, attendu) << i;
            }
        }
        EXPECT_FALSE(plain.next());
    }
    TQuery vide(conn.get());
    vide.SQL().Add(QStringLiteral("SELECT * FROM ESSAI WHERE ESSAI_ID = :iId"));
    vide.ParamByName(QStringLiteral("iId")).SetAsInteger(99);
    vide.Open();
    EXPECT_TRUE(vide.IsEmpty());
    EXPECT_EQ(vide.FieldCount(), 10);
}

TEST_F(Dataset, FailureAfterTheFirstRowIsRaisedAndTheTextRunsAgain)
{
    // abs() of the smallest integer overflows: on the second row only.
    TQuery q(conn.get());
    q.SQL().Add(
        QStringLiteral("SELECT ESSAI_ID, CASE WHEN ESSAI_ID = :iPanne THEN abs(-9223372036854775806 - ESSAI_ID) "
                       "ELSE ESSAI_ID END AS V FROM ESSAI ORDER BY ESSAI_ID"));
    q.ParamByName(QStringLiteral("iPanne")).SetAsInteger(2);
    try {
        q.Open();
        FAIL() << "the overflow was not raised";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::Other);
        EXPECT_FALSE(e.Message().isEmpty());
    }
    EXPECT_FALSE(q.Active());
    q.ParamByName(QStringLiteral("iPanne")).SetAsInteger(0);
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("V")).AsInteger(), 1);
}

} // namespace

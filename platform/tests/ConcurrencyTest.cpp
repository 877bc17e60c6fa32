#include <gtest/gtest.h>

#include <functional>

#include "platform/tests/DatasetFixture.h"

// Two workstations on one row: a post never overwrites what the other one
// wrote since the row was read.

namespace {
void SetRow1(TDatabase &db, const QString &remark, double rate, const QByteArray &bytes)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("update ESSAI set REMARQUE = :r, TAUX = :t, DONNEES = :d where ESSAI_ID = 1"));
    q.ParamByName(QStringLiteral("r")).SetAsString(remark);
    q.ParamByName(QStringLiteral("t")).SetAsFloat(rate);
    q.ParamByName(QStringLiteral("d")).SetAsBytes(bytes);
    q.ExecSQL();
}
} // namespace

TEST_F(Dataset, APostOverAnotherWorkstationsChangeOfAMemoFloatOrBytesIsRefused)
{
    SetRow1(*conn, QStringLiteral("Remarque\nlongue"), 0.1 + 0.2, QByteArray("\x00\x01", 2));
    const struct
    {
        const char *column; // changed by the first workstation
        QVariant first;
        const char *theirs; // then changed by the second, which read the row before
        QVariant second;
    } cases[] = {
        {"REMARQUE", QStringLiteral("Remarque de A"), "REMARQUE", QStringLiteral("Remarque de B")},
        {"TAUX", 0.5, "TAUX", 0.75},
        {"DONNEES", QByteArray("A"), "DONNEES", QByteArray("B")},
        {"REMARQUE", QStringLiteral("Autre remarque de A"), "QUANTITE", 99},
        {"TAUX", 1.0 / 3, "NOM", QStringLiteral("B")},
    };
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " then " + c.theirs);
        LIVE(mine, QStringLiteral("select * from ESSAI where ESSAI_ID = 1"));
        LIVE(theirs, QStringLiteral("select * from ESSAI where ESSAI_ID = 1"), other.get());
        mine.Open();
        theirs.Open();
        mine.Edit();
        mine.FieldByName(QLatin1String(c.column)).SetValue(c.first);
        mine.Post();
        theirs.Edit();
        theirs.FieldByName(QLatin1String(c.theirs)).SetValue(c.second);
        try {
            theirs.Post();
            ADD_FAILURE() << "the second post must be refused";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
        }
        TQuery check(conn.get());
        check.SQL().Add(QStringLiteral("select * from ESSAI where ESSAI_ID = 1"));
        check.Open();
        const TField &kept = check.FieldByName(QLatin1String(c.column));
        if (c.first.typeId() == QMetaType::Double)
            EXPECT_EQ(kept.AsFloat(), c.first.toDouble());
        else if (c.first.typeId() == QMetaType::QByteArray)
            EXPECT_EQ(kept.AsBytes(), c.first.toByteArray());
        else
            EXPECT_EQ(kept.AsString(), c.first.toString());
        EXPECT_EQ(check.FieldByName(QStringLiteral("QUANTITE")).AsInteger(), 3);
        EXPECT_EQ(check.FieldByName(QStringLiteral("NOM")).AsString(), QStringLiteral("Dupont"));
    }
}

TEST_F(Dataset, FloatsAreComparedExactlySoThatNoPostIsRefusedWrongly)
{
    const double rates[] = {0.1 + 0.2, 1.0 / 3, -2.5e-300, 1.7976931348623157e308, 123456789.12345679, -0.0};
    for (double rate : rates) {
        SCOPED_TRACE(QString::number(rate, 'g', 17).toStdString());
        SetRow1(*conn, QStringLiteral("r"), rate, QByteArray("\xff", 1));
        LIVE(q, QStringLiteral("select * from ESSAI where ESSAI_ID = 1"));
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("TAUX")).AsFloat(), rate);
        q.Edit();
        q.FieldByName(QStringLiteral("QUANTITE"))
            .SetAsInteger(q.FieldByName(QStringLiteral("QUANTITE")).AsInteger() + 1);
        EXPECT_NO_THROW(q.Post());
    }
}

// A row read again after another workstation changed it keeps, for its
// user, the values the user saw: writing them back is no change.
TEST_F(Dataset, ARowReadAgainKeepsTheOtherWorkstationsChangesAndRefusesTheSameChangeTwice)
{
    SetRow1(*conn, QStringLiteral("Vue par A"), 0.25, QByteArray("a"));
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    LIVE(mine, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    mine.Open();
    const QString seenRemark = mine.FieldByName(QStringLiteral("REMARQUE")).AsString();
    const double seenRate = mine.FieldByName(QStringLiteral("TAUX")).AsFloat();
    SetRow1(*other, QStringLiteral("Écrite par B"), 0.75, QByteArray("a"));
    mine.Reopen();
    ASSERT_TRUE(mine.Locate(QStringLiteral("ESSAI_ID"), 1));
    EXPECT_EQ(mine.FieldByName(QStringLiteral("REMARQUE")).AsString(), QStringLiteral("Écrite par B"));

    // The user writes every value of what they saw, one of them changed.
    mine.Edit();
    mine.FieldByName(QStringLiteral("REMARQUE")).SetAsString(seenRemark);
    mine.FieldByName(QStringLiteral("TAUX")).SetAsFloat(seenRate);
    mine.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(42);
    mine.Post();
    EXPECT_EQ(ValueOf(QStringLiteral("select REMARQUE from ESSAI where ESSAI_ID = 1")).toString(),
              QStringLiteral("Écrite par B"));
    EXPECT_EQ(ValueOf(QStringLiteral("select TAUX from ESSAI where ESSAI_ID = 1")).toDouble(), 0.75);
    EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 1")).toInt(), 42);

    // A change of a column that the other workstation changed too is refused,
    // again after another read, and so is the deletion of the row.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        mine.Edit();
        mine.FieldByName(QStringLiteral("REMARQUE")).SetAsString(QStringLiteral("Nouvelle de A"));
        try {
            mine.Post();
            ADD_FAILURE() << "a change on both sides must be refused";
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("REMARQUE"))) << e.Message().toStdString();
        }
        mine.Cancel();
        mine.Reopen();
        ASSERT_TRUE(mine.Locate(QStringLiteral("ESSAI_ID"), 1));
    }
    EXPECT_THROW(mine.Delete(), EDatabaseError);
    EXPECT_EQ(ValueOf(QStringLiteral("select REMARQUE from ESSAI where ESSAI_ID = 1")).toString(),
              QStringLiteral("Écrite par B"));

    // Reading afresh takes the current values as the ones seen.
    mine.Close();
    mine.Open();
    ASSERT_TRUE(mine.Locate(QStringLiteral("ESSAI_ID"), 1));
    mine.Edit();
    mine.FieldByName(QStringLiteral("REMARQUE")).SetAsString(QStringLiteral("Nouvelle de A"));
    mine.Post();
    EXPECT_EQ(ValueOf(QStringLiteral("select REMARQUE from ESSAI where ESSAI_ID = 1")).toString(),
              QStringLiteral("Nouvelle de A"));
}

// A refused save read again twice before its retry (the rollback's re-read,
// then its caller's) still knows what its user had seen: the retry keeps the
// other workstation's value.
TEST_F(Dataset, ARowReadAgainTwiceStillKnowsWhatItsUserSaw)
{
    SetRow1(*conn, QStringLiteral("Vue par A"), 0.25, QByteArray("a"));
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    LIVE(mine, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    mine.Open();
    const QString seenRemark = mine.FieldByName(QStringLiteral("REMARQUE")).AsString();
    SetRow1(*other, QStringLiteral("Écrite par B"), 0.25, QByteArray("a"));
    mine.Reopen();
    mine.Reopen();
    ASSERT_TRUE(mine.Locate(QStringLiteral("ESSAI_ID"), 1));
    mine.Edit();
    mine.FieldByName(QStringLiteral("REMARQUE")).SetAsString(seenRemark);
    mine.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(43);
    mine.Post();
    EXPECT_EQ(ValueOf(QStringLiteral("select REMARQUE from ESSAI where ESSAI_ID = 1")).toString(),
              QStringLiteral("Écrite par B"));
    EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 1")).toInt(), 43);
}

TEST_F(Dataset, ARolledBackTransactionGivesTheQueryBackTheRowsItHadRead)
{
    LIVE(q, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    q.Open();
    conn->StartTransaction();
    q.Edit();
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Annulé"));
    q.Post();
    q.Next();
    q.Delete();
    q.Append();
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(9);
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("Z"));
    q.Post();
    conn->Rollback();

    QStringList names;
    for (q.First(); !q.Eof(); q.Next())
        names << q.FieldByName(QStringLiteral("NOM")).AsString();
    EXPECT_EQ(names,
              (QStringList{QStringLiteral("Dupont"), QStringLiteral("durand"), QStringLiteral("Éloïse")}));
    // Its rows are what the database holds again: a later post finds them.
    q.First();
    q.Edit();
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Après"));
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(ValueOf(QStringLiteral("select NOM from ESSAI where ESSAI_ID = 1")).toString(),
              QStringLiteral("Après"));

    // A commit keeps what was posted.
    conn->StartTransaction();
    q.Edit();
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Gardé"));
    q.Post();
    conn->Commit();
    q.Edit();
    q.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(8);
    EXPECT_NO_THROW(q.Post());
    EXPECT_EQ(ValueOf(QStringLiteral("select NOM from ESSAI where ESSAI_ID = 1")).toString(),
              QStringLiteral("Gardé"));
}

// A query opened on another query's rows holds those of one value as they
// were read, runs no statement, and writes against them: a change of the
// written column made since is refused, a change of another column kept.
TEST_F(Dataset, AQueryOpenedOnAnotherOnesRowsWritesAgainstThemAsRead)
{
    LIVE(toutes, QStringLiteral("select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI order by ESSAI_ID"));
    toutes.Open();
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    other->Execute(QStringLiteral("update ESSAI set QUANTITE = 40 where ESSAI_ID = 1"));
    other->Execute(QStringLiteral("update ESSAI set NOM = 'Autre' where ESSAI_ID = 3"));
    const struct
    {
        const char *code;
        int id;
        const char *nom;      // as read, before the other workstation's change
        const char *ecrit;    // written here
        bool refuse;          // the other workstation changed NOM since
        const char *quantite; // kept as the other workstation left it
    } cases[] = {
        {"A", 1, "Dupont", "Dupond", false, "40"},
        {"C", 3, "Éloïse", "Eloise", true, "7"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        LIVE(une, QStringLiteral("select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI where CODE = :c"));
        une.SetUpdateMode(TUpdateMode::upWhereChanged);
        une.ParamByName(QStringLiteral("c")).SetAsString(QLatin1String(c.code));
        une.OpenFrom(toutes, QStringLiteral("CODE"), QLatin1String(c.code));
        ASSERT_EQ(une.RecordCount(), 1);
        EXPECT_EQ(une.FieldByName(QStringLiteral("ESSAI_ID")).AsInteger(), c.id);
        EXPECT_EQ(une.FieldByName(QStringLiteral("NOM")).AsString(), QString::fromUtf8(c.nom));
        une.Edit();
        une.FieldByName(QStringLiteral("NOM")).SetAsString(QString::fromUtf8(c.ecrit));
        bool refuse = false;
        try {
            une.Post();
        } catch (const EDatabaseError &e) {
            refuse = e.Kind() == DbErrorKind::RowChanged;
        }
        EXPECT_EQ(refuse, c.refuse);
        const QString ligne = QStringLiteral(" from ESSAI where ESSAI_ID = %1").arg(c.id);
        EXPECT_EQ(ValueOf(QStringLiteral("select NOM") + ligne).toString(),
                  c.refuse ? QStringLiteral("Autre") : QString::fromUtf8(c.ecrit));
        EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE") + ligne).toString(), QLatin1String(c.quantite));
    }
    // Its own text reads again.
    LIVE(relue, QStringLiteral("select ESSAI_ID, NOM, QUANTITE, CODE from ESSAI where CODE = :c"));
    relue.ParamByName(QStringLiteral("c")).SetAsString(QStringLiteral("A"));
    relue.OpenFrom(toutes, QStringLiteral("CODE"), QStringLiteral("A"));
    relue.Close();
    relue.Open();
    EXPECT_EQ(relue.FieldByName(QStringLiteral("QUANTITE")).AsInteger(), 40);
}

// A stamp column is written with the row and never compared: two
// workstations stamping one row keep each other's changes of other columns,
// and still refuse a column both changed.
TEST_F(Dataset, AStampColumnIsWrittenButNeverCompared)
{
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    const struct
    {
        const char *nom;   // the other workstation's NOM, or none
        bool refuse;       // the second post, NOM changed on both sides
        const char *garde; // NOM kept
    } cases[] = {
        {nullptr, false, "Second"},
        {"Premier", true, "Premier"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom ? c.nom : "none");
        conn->Execute(QStringLiteral("update ESSAI set NOM = 'Dupont', DATE_ESSAI = NULL, QUANTITE = 3 "
                                     "where ESSAI_ID = 1"));
        LIVE(mine,
             QStringLiteral("select ESSAI_ID, NOM, QUANTITE, DATE_ESSAI from ESSAI where ESSAI_ID = 1"));
        LIVE(theirs,
             QStringLiteral("select ESSAI_ID, NOM, QUANTITE, DATE_ESSAI from ESSAI where ESSAI_ID = 1"),
             other.get());
        for (TQuery *q : {&mine, &theirs}) {
            q->SetUpdateMode(TUpdateMode::upWhereChanged);
            q->SetFieldCompared(QStringLiteral("DATE_ESSAI"), false);
            q->Open();
        }
        EXPECT_FALSE(mine.FieldByName(QStringLiteral("DATE_ESSAI")).Compared());
        EXPECT_TRUE(mine.FieldByName(QStringLiteral("NOM")).Compared());
        theirs.Edit();
        theirs.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(40);
        if (c.nom)
            theirs.FieldByName(QStringLiteral("NOM")).SetAsString(QLatin1String(c.nom));
        theirs.FieldByName(QStringLiteral("DATE_ESSAI"))
            .SetAsDateTime(TDateTime::EncodeDateTime(2025, 1, 2, 10, 0, 0));
        theirs.Post();
        mine.Edit();
        mine.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Second"));
        mine.FieldByName(QStringLiteral("DATE_ESSAI"))
            .SetAsDateTime(TDateTime::EncodeDateTime(2025, 1, 2, 11, 0, 0));
        bool refuse = false;
        try {
            mine.Post();
        } catch (const EDatabaseError &e) {
            refuse = e.Kind() == DbErrorKind::RowChanged;
        }
        EXPECT_EQ(refuse, c.refuse);
        EXPECT_EQ(ValueOf(QStringLiteral("select NOM from ESSAI where ESSAI_ID = 1")).toString(),
                  QLatin1String(c.garde));
        EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 1")).toInt(), 40);
        TQuery check(conn.get());
        check.SQL().Add(QStringLiteral("select DATE_ESSAI from ESSAI where ESSAI_ID = 1"));
        check.Open();
        EXPECT_EQ(check.Fields(0).AsDateTime(),
                  TDateTime::EncodeDateTime(2025, 1, 2, c.refuse ? 10 : 11, 0, 0));
    }
}

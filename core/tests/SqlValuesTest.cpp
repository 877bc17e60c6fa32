/*
 * Pins the text forms used for dates and numbers in SQL, the rules by which field writers choose
 * between null and a value, and a bound integer list that keeps one SQL text for groups of
 * different sizes. The database tests share one pattern: register the tables, build the
 * environment, insert rows into ARTICLE, then edit or select through a query.
 */
#include <gtest/gtest.h>

#include "core/Database.h"
#include "core/SqlValues.h"
#include "core/tests/CoreTestTables.h"
#include "tests/support/datamodule/TestDataModule.h"

TEST(SqlValues, TextForms)
{
    // The 900 milliseconds are there to show that they are dropped, not rounded up to second 4.
    const TDateTime d = TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 3, 900);
    EXPECT_EQ(FormatDateMDY(d), QStringLiteral("03/07/2024"));
    EXPECT_EQ(FormatDateSql(d), QStringLiteral("'2024-03-07 00:00:00'"));
    EXPECT_EQ(FormatDateTimeSql(d), QStringLiteral("'2024-03-07 09:05:03'"));
    EXPECT_EQ(FormatTimeSql(d), QStringLiteral("'09:05:03'"));
    // A default TDateTime is day zero, 30 December 1899, and is written as such instead of as
    // NULL.
    EXPECT_EQ(FormatDateSql(TDateTime()), QStringLiteral("'1899-12-30 00:00:00'"));
    EXPECT_EQ(IntToStrOrEmpty(0), QString());
    EXPECT_EQ(IntToStrOrEmpty(-3), QStringLiteral("-3"));
    EXPECT_EQ(FloatToStrOrEmpty(0), QString());
    EXPECT_EQ(FloatToStrOrEmpty(12.5), QStringLiteral("12,5"));
    EXPECT_EQ(FloatToStrOrEmpty(1000000), QStringLiteral("1000000"));
    EXPECT_EQ(FloatToStrOrEmpty(0.1 + 0.2), QStringLiteral("0,3"));  // fifteen significant digits
    EXPECT_TRUE(IntToBool(1));
    // Only 1 counts as true; other non-zero values do not.
    EXPECT_FALSE(IntToBool(2));
    EXPECT_FALSE(IntToBool(-1));
    EXPECT_EQ(BoolToFlag(true), QStringLiteral("1"));
    EXPECT_EQ(BoolToInt(false), 0);
}

TEST(SqlValues, FieldWritersFollowTheNullConventions)
{
    RegisterCoreTestTables();
    TestDataModule env;
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM, QUANTITE) VALUES (1, 'x', 5)"));
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("select * from ARTICLE"));
    q.Open();
    q.Edit();
    TField &nom = q.FieldByName(QStringLiteral("NOM"));
    TField &qte = q.FieldByName(QStringLiteral("QUANTITE"));
    // Text made only of spaces becomes null, but text with content keeps its outer spaces.
    SetFieldText(nom, QStringLiteral("   "));
    EXPECT_TRUE(nom.IsNull());
    SetFieldText(nom, QStringLiteral(" a "));
    EXPECT_EQ(nom.AsString(), QStringLiteral(" a "));
    SetFieldInteger(qte, 0);
    EXPECT_TRUE(qte.IsNull());
    // The counterpart of the line above: use this writer where zero is a real value and must not
    // turn into null.
    SetFieldIntegerAlways(qte, 0);
    EXPECT_FALSE(qte.IsNull());
    // State 2 is stored as 0 and reads back as 2, so the stored number is not the state.
    SetFieldTriState(qte, 2);
    EXPECT_EQ(qte.AsInteger(), 0);
    EXPECT_EQ(GetFieldTriState(qte), 2);
    SetFieldTriState(qte, 3);
    EXPECT_EQ(qte.AsInteger(), 0);  // left unchanged
    SetFieldTriState(qte, 1);
    EXPECT_EQ(GetFieldTriState(qte), 1);
    // A stored 5 reads as state 2, just like a stored 0.
    qte.SetAsInteger(5);
    EXPECT_EQ(GetFieldTriState(qte), 2);
    SetFieldTriState(qte, 0);
    // State 0 must stay distinct from state 2, even though state 2 is the one stored as the number
    // 0.
    EXPECT_EQ(GetFieldTriState(qte), 0);
    SetFieldFlagText(nom, true);
    EXPECT_TRUE(FieldIsFlagOne(nom));
    q.Post();
}

TEST(SqlValues, DateWritersDropWhatTheColumnMustNotKeep)
{
    RegisterCoreTestTables();
    TestDataModule env;
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID) VALUES (1)"));
    const TDateTime t = TDateTime::EncodeDateTime(2024, 3, 7, 14, 37, 59);
    struct Case { void (*write)(TField &, TDateTime); TDateTime value; TDateTime stored; bool null; };
    // The date writer drops the time; the other two drop the seconds without rounding, so 14:37:59
    // becomes 14:37:00 and not 14:38. A zero date is stored as null, which then reads back as a
    // zero TDateTime.
    const Case cases[] = {
        {SetFieldDate, t, TDateTime::EncodeDate(2024, 3, 7), false},
        {SetFieldDateTime, t, TDateTime::EncodeDateTime(2024, 3, 7, 14, 37, 0), false},
        {SetFieldTime, t, TDateTime::EncodeTime(14, 37, 0), false},
        {SetFieldDate, TDateTime(), TDateTime(), true},
        {SetFieldDateTime, TDateTime(), TDateTime(), true},
    };
    for (const Case &c : cases) {
        TQueryInternal q;
        q.SQL().Add(QStringLiteral("select * from ARTICLE"));
        q.Open();
        q.Edit();
        // Starts from a known date, so a writer that did nothing would fail the null cases.
        q.FieldByName(QStringLiteral("DATE_MAJ")).SetAsDateTime(TDateTime::EncodeDate(2000, 1, 1));
        c.write(q.FieldByName(QStringLiteral("DATE_MAJ")), c.value);
        q.Post();
        // A second query reads what reached the database, not the edited row still held by the
        // first.
        TQueryInternal r;
        r.SQL().Add(QStringLiteral("select DATE_MAJ from ARTICLE"));
        r.Open();
        EXPECT_EQ(r.Fields(0).IsNull(), c.null);
        EXPECT_EQ(r.Fields(0).AsDateTime(), c.stored) << r.Fields(0).AsString().toStdString();
    }
}

// A list bound as one value: each group, whatever its length, runs the same
// text and finds only its own rows; an empty group finds none.
TEST(SqlValues, IntegerListKeepsOneTextForEveryGroup)
{
    RegisterCoreTestTables();
    TestDataModule env;
    DataModule1->DBItm->Execute(QStringLiteral(
        "INSERT INTO ARTICLE (ARTICLE_ID, NOM, QUANTITE) VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3), (4, 'd', 4)"));
    const TListeEntiersSql liste(QStringLiteral("a"), 3);
    EXPECT_EQ(liste.Taille(), 3);
    TQueryInternal q;
    // The text is built once, outside the lambda; later groups change only the bound values.
    q.SQL().Add(QStringLiteral("SELECT ARTICLE_ID FROM ARTICLE WHERE ARTICLE_ID IN (") + liste.Places() +
                QStringLiteral(") ORDER BY ARTICLE_ID"));
    auto lit = [&](const QList<int> &ids) {
        QList<int> lus;
        // The minimum of 1 makes an empty list run the query once, with zero values bound.
        for (qsizetype debut = 0; debut < std::max<qsizetype>(ids.size(), 1); debut += liste.Taille()) {
            const qsizetype nombre = std::min<qsizetype>(liste.Taille(), ids.size() - debut);
            // The index i restarts at 0 in each group, so debut shifts it to the group's place in
            // the list.
            liste.Lie(q, nombre, [&](int i) { return ids[debut + i]; });
            for (q.Open(); !q.Eof(); q.Next())
                lus << q.Fields(0).AsInteger();
            q.Close();
        }
        return lus;
    };
    const struct
    {
        QList<int> ids, attendus;
    } cas[] = {
        {{4, 2, 3, 1}, {2, 3, 4, 1}},
        {{3}, {3}},
        {{}, {}},
        // Repeated or unknown values add nothing.
        {{2, 2, 99}, {2}},
        {{-1, 0, 4}, {4}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(lit(c.ids), c.attendus) << c.ids.size();
}

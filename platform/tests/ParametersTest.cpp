/*
 * Binds values to parameters, runs the statements on the fixture's ESSAI table and reads the
 * outcome back through separate queries. The tests cover negative operands, values that must
 * return exactly, values that must be refused, the server's quoting setting, and a statement run
 * several times. They count on the three rows the fixture puts in ESSAI, so a row count other than
 * the expected one shows that a value acted as SQL. Most are tables of cases whose setter lambda
 * fills the parameter just before the statement runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/tests/DatasetFixture.h"

// A parameter's value is data: whatever it holds, the statement does what its
// text says, on both databases.

TEST_F(Dataset, NegativeNumbersInArithmeticStayNumbers)
{
    const struct
    {
        const char *sql;
        std::function<void(TParam &)> set;
        const char *changed; // the one row the statement must change
        // The GRAND case uses minus the maximum, not the minimum, because 0 minus the smallest
        // 64-bit integer does not fit in 64 bits.
        double expected;
    } cases[] = {
        // Written bare, "QUANTITE - -1" would become "QUANTITE --1", a comment
        // that drops the WHERE: every row would change.
        {"update ESSAI set QUANTITE = QUANTITE -:d where ESSAI_ID = 1", [](TParam &p) { p.SetAsInteger(-1); },
         "select QUANTITE from ESSAI where ESSAI_ID = 1", 6},
        {"update ESSAI set TAUX = 2 -:d where ESSAI_ID = 1", [](TParam &p) { p.SetAsFloat(-0.5); },
         "select TAUX from ESSAI where ESSAI_ID = 1", 2.5},
        {"update ESSAI set MONTANT = MONTANT-:d where ESSAI_ID = 1",
         [](TParam &p) { p.SetAsCurrency(Currency::FromRaw(-15000)); },
         "select MONTANT from ESSAI where ESSAI_ID = 1", 14},
        {"update ESSAI set GRAND = 0 -:d where ESSAI_ID = 1",
         [](TParam &p) { p.SetAsInteger(-std::numeric_limits<qint64>::max()); },
         "select GRAND from ESSAI where ESSAI_ID = 1", 9223372036854775807.0},
        {"update ESSAI set QUANTITE = 10 where ESSAI_ID = 1 and QUANTITE-:d = 6",
         [](TParam &p) { p.SetAsInteger(-1); }, "select QUANTITE from ESSAI where ESSAI_ID = 1", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        // Every case starts from QUANTITE = 5, since the cases share the table. The first gives 5
        // - -1 = 6. Without this reset the last case would start from that 6, compute 7 in its
        // WHERE, and match no row.
        conn->Execute(QStringLiteral("update ESSAI set QUANTITE = 5 where ESSAI_ID = 1"));
        TQuery q(conn.get());
        q.SQL().Add(QString::fromLatin1(c.sql));
        c.set(q.ParamByName(QStringLiteral("d")));
        ASSERT_NO_THROW(q.ExecSQL());
        // A WHERE lost to a comment would still run without error; it would show here as 3 rows
        // instead of 1.
        EXPECT_EQ(q.RowsAffected(), 1);
        // Compared as doubles, so the GRAND case proves sign and size up to rounding; exact 64-bit
        // values are checked in the next test.
        EXPECT_EQ(ValueOf(QString::fromLatin1(c.changed)).toDouble(), c.expected);
        // The other rows are as they were.
        EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 3")).toInt(), 7);
        // TAUX starts null in this row, so an update that lost its WHERE would fill it in.
        EXPECT_TRUE(ValueOf(QStringLiteral("select TAUX from ESSAI where ESSAI_ID = 3")).isNull());
        EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI")).toInt(), 3);
    }
}

TEST_F(Dataset, ParameterValuesComeBackAsGivenAndFindTheirRow)
{
    // The length is given because a QByteArray built from a bare char pointer stops at the first
    // NUL, which here is the first byte.
    const QByteArray bytes("\x00'\\\xff\x01", 5);
    const struct
    {
        const char *what;
        const char *column;
        // Called twice for each case, once for the insert and once for the search, so both
        // statements get the same value.
        std::function<void(TParam &)> set;
        std::function<void(const TField &)> check;
    } cases[] = {
        {"quote", "REMARQUE", [](TParam &p) { p.SetAsString(QStringLiteral("l'école")); },
         [](const TField &f) { EXPECT_EQ(f.AsString(), QStringLiteral("l'école")); }},
        {"backslash", "REMARQUE", [](TParam &p) { p.SetAsString(QStringLiteral("C:\\dossier\\")); },
         [](const TField &f) { EXPECT_EQ(f.AsString(), QStringLiteral("C:\\dossier\\")); }},
        {"backslash before a quote", "REMARQUE",
         [](TParam &p) { p.SetAsString(QStringLiteral("\\' or 1=1 --")); },
         [](const TField &f) { EXPECT_EQ(f.AsString(), QStringLiteral("\\' or 1=1 --")); }},
        {"statement in a text", "REMARQUE",
         [](TParam &p) { p.SetAsString(QStringLiteral("x'); delete from ESSAI; --")); },
         [](const TField &f) { EXPECT_EQ(f.AsString(), QStringLiteral("x'); delete from ESSAI; --")); }},
        {"escape form in a text", "REMARQUE", [](TParam &p) { p.SetAsString(QStringLiteral("E'\\x41'")); },
         [](const TField &f) { EXPECT_EQ(f.AsString(), QStringLiteral("E'\\x41'")); }},
        {"largest integer", "GRAND", [](TParam &p) { p.SetAsInteger(std::numeric_limits<qint64>::max()); },
         [](const TField &f) { EXPECT_EQ(f.AsLargeInt(), std::numeric_limits<qint64>::max()); }},
        {"smallest integer", "GRAND", [](TParam &p) { p.SetAsInteger(std::numeric_limits<qint64>::min()); },
         [](const TField &f) { EXPECT_EQ(f.AsLargeInt(), std::numeric_limits<qint64>::min()); }},
        {"negative integer", "QUANTITE", [](TParam &p) { p.SetAsInteger(-2147483648LL); },
         [](const TField &f) { EXPECT_EQ(f.AsLargeInt(), -2147483648LL); }},
        {"inexact double", "TAUX", [](TParam &p) { p.SetAsFloat(0.1 + 0.2); },
         [](const TField &f) { EXPECT_EQ(f.AsFloat(), 0.1 + 0.2); }},
        {"tiny negative double", "TAUX", [](TParam &p) { p.SetAsFloat(-2.5e-300); },
         [](const TField &f) { EXPECT_EQ(f.AsFloat(), -2.5e-300); }},
        {"huge double", "TAUX", [](TParam &p) { p.SetAsFloat(1.7976931348623157e308); },
         [](const TField &f) { EXPECT_EQ(f.AsFloat(), 1.7976931348623157e308); }},
        {"negative money", "MONTANT", [](TParam &p) { p.SetAsCurrency(Currency::FromRaw(-1)); },
         [](const TField &f) { EXPECT_EQ(f.AsCurrency().Raw(), -1); }},
        {"leap day", "DATE_ESSAI",
         [](TParam &p) { p.SetAsDateTime(TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59)); },
         [](const TField &f) {
             EXPECT_EQ(f.AsDateTime(), TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59));
         }},
        {"old date", "DATE_ESSAI", [](TParam &p) { p.SetAsDateTime(TDateTime::EncodeDate(1900, 1, 1)); },
         [](const TField &f) { EXPECT_EQ(f.AsDateTime(), TDateTime::EncodeDate(1900, 1, 1)); }},
        {"bytes with NUL, quote and backslash", "DONNEES", [&](TParam &p) { p.SetAsBytes(bytes); },
         [&](const TField &f) { EXPECT_EQ(f.AsBytes(), bytes); }},
    };
    // Incremented before use, so the first row inserted is 101, clear of the fixture's ids.
    int id = 100;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString column = QString::fromLatin1(c.column);
        TQuery insert(conn.get());
        // Only the column name is put into the text, since a name cannot be a parameter; the value
        // itself goes through :v.
        insert.SQL().Add(
            QStringLiteral("insert into ESSAI (ESSAI_ID, CODE, %1) values (:id, 'Z', :v)").arg(column));
        insert.ParamByName(QStringLiteral("id")).SetAsInteger(++id);
        c.set(insert.ParamByName(QStringLiteral("v")));
        ASSERT_NO_THROW(insert.ExecSQL());
        TQuery found(conn.get());
        // QString::arg replaces both %1, so the column read is also the one compared. The value is
        // thus tested as a comparand as well as a stored value, and a double must match to its
        // last bit to be found.
        found.SQL().Add(QStringLiteral("select %1 from ESSAI where ESSAI_ID = :id and %1 = :v").arg(column));
        found.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        c.set(found.ParamByName(QStringLiteral("v")));
        found.Open();
        // Stops the test here when no row is found, as the check below reads the current row.
        ASSERT_EQ(found.RecordCount(), 1);
        c.check(found.Fields(0));
    }
    // The 15 cases bring id to 115, so 3 + 115 - 100 = 18 rows are expected. A text that ran its
    // own delete would make the count fall short.
    EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI")).toInt(), 3 + id - 100);
}

TEST_F(Dataset, ValuesNoDatabaseKeepsAsGivenAreRefused)
{
    // SQLite would store a NaN as NULL, and a PostgreSQL text cannot hold a NUL, so such values
    // have to be stopped rather than silently altered.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        const char *what;
        const char *column;
        // The last case passes its NaN through SetValue, so the refusal must not depend on the
        // typed setter.
        std::function<void(TParam &)> set;
    } cases[] = {
        {"NUL in a text", "REMARQUE",
         [](TParam &p) {
             p.SetAsString(QStringLiteral("avant") + QChar(0) + QStringLiteral("') ; delete from ESSAI"));
         }},
        {"NaN", "TAUX", [=](TParam &p) { p.SetAsFloat(nan); }},
        {"infinity", "TAUX", [=](TParam &p) { p.SetAsFloat(inf); }},
        {"minus infinity", "TAUX", [=](TParam &p) { p.SetAsFloat(-inf); }},
        {"NaN as a variant", "TAUX", [=](TParam &p) { p.SetValue(QVariant(nan)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TQuery q(conn.get());
        q.SQL().Add(QStringLiteral("insert into ESSAI (ESSAI_ID, CODE, %1) values (50, 'Z', :valeur)")
                        .arg(QString::fromLatin1(c.column)));
        // Outside the try: setting the value must succeed, and the refusal is expected from
        // ExecSQL.
        c.set(q.ParamByName(QStringLiteral("valeur")));
        try {
            q.ExecSQL();
            ADD_FAILURE() << "the value must be refused";
        } catch (const EDatabaseError &e) {
            // The message has to name the parameter, so that the caller can tell which value was
            // refused.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("valeur"))) << e.Message().toStdString();
        }
        // Nothing was inserted, which also leaves id 50 free for the next case.
        EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI")).toInt(), 3);
    }
}

TEST_F(Dataset, TextsReadTheSameWhateverTheServersQuotingSetting)
{
    if (!TestDatabase::UsesPostgres())
        GTEST_SKIP() << "a setting of the PostgreSQL server";
    // The connection sets the plain quoting, whatever the server's default.
    EXPECT_EQ(ValueOf(QStringLiteral("show standard_conforming_strings")).toString(), QStringLiteral("on"));
    // With the setting off, PostgreSQL reads a backslash in a plain literal as an escape. If only
    // the quote were doubled, '\'' would end the literal early, "or 1=1" would become part of the
    // condition, and the count would be 3 instead of 0.
    const QString attack = QStringLiteral("\\' or 1=1 --");
    for (const char *setting : {"off", "on"}) {
        SCOPED_TRACE(setting);
        // Changes the setting on a connection already open, after whatever it set for itself when
        // connecting.
        conn->Execute(QStringLiteral("set standard_conforming_strings = ") + QLatin1String(setting));
        TQuery q(conn.get());
        q.SQL().Add(QStringLiteral("select count(*) from ESSAI where NOM = :nom"));
        q.ParamByName(QStringLiteral("nom")).SetAsString(attack);
        ASSERT_NO_THROW(q.Open());
        EXPECT_EQ(q.Fields(0).AsInteger(), 0);
        // A count of 0 would also come from a text altered on its way, so the text is read back as
        // well.
        TQuery back(conn.get());
        back.SQL().Add(QStringLiteral("select :s || '' as S"));
        back.ParamByName(QStringLiteral("s")).SetAsString(attack);
        back.Open();
        EXPECT_EQ(back.Fields(0).AsString(), attack);
    }
}

// A statement kept prepared runs again with each run's own values, follows a
// change of its text, and refuses what any statement refuses.
TEST_F(Dataset, AStatementKeptPreparedTakesEachRunsValues)
{
    TQuery q(conn.get());
    q.SetKeepPrepared(true);
    q.SQL().Add(QStringLiteral("update ESSAI set QUANTITE = :q where ESSAI_ID = :id"));
    // Row 1 is written twice, 11 then 12, so a run that reused the values of an earlier one would
    // show in the final reads.
    for (const auto &[id, quantite] : {std::pair{1, 11}, std::pair{3, 33}, std::pair{1, 12}}) {
        q.ParamByName(QStringLiteral("q")).SetAsInteger(quantite);
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
    }
    // Only the id changes; :q keeps 12 from the last run. The result must be 0, not the 1 left by
    // the run before.
    q.ParamByName(QStringLiteral("id")).SetAsInteger(99);
    q.ExecSQL();
    EXPECT_EQ(q.RowsAffected(), 0);
    EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 1")).toInt(), 12);
    EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 3")).toInt(), 33);

    // The same query object takes a new text that adds instead of setting: 33 + 1 = 34. Had the
    // old statement run again, row 3 would hold 1.
    q.SQL().Clear();
    q.SQL().Add(QStringLiteral("update ESSAI set QUANTITE = QUANTITE + :q where ESSAI_ID = :id"));
    q.ParamByName(QStringLiteral("q")).SetAsInteger(1);
    q.ParamByName(QStringLiteral("id")).SetAsInteger(3);
    q.ExecSQL();
    EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 3")).toInt(), 34);

    // The id is still 3, so a run that fell back on the earlier value 1 would give 35; the refusal
    // must leave 34.
    q.ParamByName(QStringLiteral("q")).SetAsFloat(std::nan(""));
    EXPECT_THROW(q.ExecSQL(), EDatabaseError);
    EXPECT_EQ(ValueOf(QStringLiteral("select QUANTITE from ESSAI where ESSAI_ID = 3")).toInt(), 34);
}

/*
 * Exercises the scanning of SQL text without a database: colon parameters become positional
 * question marks, scripts are cut at semicolons, the main table of a select is found and a
 * function is renamed. Literals, quoted names and comments carry look-alikes that must come
 * through untouched.
 */
#include <gtest/gtest.h>

#include "platform/SqlText.h"

using namespace SqlText;

TEST(SqlText, ParametersOutsideLiteralsAndComments)
{
    struct Case { QString sql; QString expected; QStringList names; };
    // A name used twice is listed twice, once per marker, so "A = :x or B = :x" gives x, x. The
    // doubled quote in 'it''s :no' does not end the literal, and the double colon of y::text is a
    // cast.
    const Case cases[] = {
        {QStringLiteral("select * from T where A = :sNom and B = :iAnnee"),
         QStringLiteral("select * from T where A = ? and B = ?"), {QStringLiteral("sNom"), QStringLiteral("iAnnee")}},
        {QStringLiteral("where A = :x or B = :x"), QStringLiteral("where A = ? or B = ?"),
         {QStringLiteral("x"), QStringLiteral("x")}},
        {QStringLiteral("select '10:30', 'it''s :no' from T where A = :yes"),
         QStringLiteral("select '10:30', 'it''s :no' from T where A = ?"), {QStringLiteral("yes")}},
        {QStringLiteral("select CAST(x AS int), y::text, \"odd:name\" -- :c\n from T /* :d */"),
         QStringLiteral("select CAST(x AS int), y::text, \"odd:name\" -- :c\n from T /* :d */"), {}},
    };
    for (const Case &c : cases) {
        ParsedStatement p = ParseParameters(c.sql);
        EXPECT_EQ(p.sql, c.expected) << c.sql.toStdString();
        EXPECT_EQ(p.paramNames, c.names) << c.sql.toStdString();
        EXPECT_EQ(p.markers.size(), c.names.size());
        // Markers are offsets into the rewritten text, not into the source.
        for (int pos : p.markers)
            EXPECT_EQ(p.sql[pos], QLatin1Char('?'));
    }
}

TEST(SqlText, SplitsScriptsOutsideLiterals)
{
    QStringList parts = SplitStatements(QStringLiteral("insert into T values ('a;b');\n -- only a comment;\n"
                                                       "update T set A = 1 ;;  delete from T"));
    // The empty piece between the two semicolons is dropped, and the comment stays at the head of
    // the statement after it.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0], QStringLiteral("insert into T values ('a;b')"));
    EXPECT_EQ(parts[1], QStringLiteral("-- only a comment;\nupdate T set A = 1"));
    EXPECT_EQ(parts[2], QStringLiteral("delete from T"));
}

TEST(SqlText, MainTableOfSelect)
{
    EXPECT_EQ(MainTableOf(QStringLiteral("select * from UTILISATEUR order by  NOM")), QStringLiteral("UTILISATEUR"));
    EXPECT_EQ(MainTableOf(QStringLiteral("Select  *\nfrom UTILISATEUR\nwhere USER_CODE = :s")),
              QStringLiteral("UTILISATEUR"));
    // The from of the subquery and the one in the literal are passed over; the dbo prefix and the
    // alias are left off.
    EXPECT_EQ(MainTableOf(QStringLiteral("select (select max(x) from OTHER) m, 'from X' from dbo.PARAM p")),
              QStringLiteral("PARAM"));
    EXPECT_TRUE(MainTableOf(QStringLiteral("select getdate()")).isEmpty());
    EXPECT_TRUE(IsSelect(QStringLiteral("  -- c\n select 1")));
    EXPECT_FALSE(IsSelect(QStringLiteral("update T set A = 1")));
}

TEST(SqlText, RenamesFunctionCallsOnly)
{
    // The match ignores case and accepts a space before the parenthesis, but needs the whole name.
    EXPECT_EQ(RenameFunction(QStringLiteral("select ISNULL (a, 0), 'isnull(x)', myisnull(b), isnull_col from T"),
                             QStringLiteral("isnull"), QStringLiteral("coalesce")),
              QStringLiteral("select coalesce (a, 0), 'isnull(x)', myisnull(b), isnull_col from T"));
}

/*
 * Runs the same SQL texts several times on one connection, with a new TQuery each time, and
 * compares later runs with the first. A text's first run goes the ordinary way and later ones may
 * use a statement kept by PgStatements, so a difference between runs points to the kept path. The
 * tests cover values, result types, errors, transactions, eviction and schema changes. Most run on
 * both databases; checks on the server's side are made only with PostgreSQL, where
 * ServerStatements() is not null. The last test compares rows read by PgStatements with those of
 * Qt's driver.
 */
#include <gtest/gtest.h>

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <functional>
#include <limits>
#include <map>
#include <string>

#include "platform/PgStatements.h"
#include "platform/SqlText.h"
#include "platform/tests/DatasetFixture.h"

// Statements run again are kept prepared (on the server for PostgreSQL):
// values go apart from the text, and a kept statement answers, types and
// fails as its first run did.

namespace {

// The statements kept on the server whose text holds `fragment`; -1 on the
// embedded database.
int KeptOnServer(TDatabase &db, const QString &fragment = QStringLiteral(""))
{
    // The embedded database has no such list, and -1 lets callers tell this from a count of 0.
    if (!TestDatabase::UsesPostgres())
        return -1;
    // pg_prepared_statements shows only the session that asks, so the count has to go through the
    // very connection under test. The name prefix leaves out statements prepared by others, such
    // as the driver's own for this query.
    QSqlQuery q(db.Connection());
    q.prepare(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'quio%' "
                             "AND position(? in statement) > 0"));
    // position() looks for plain text, so the $ and ( of a fragment need no escaping, but upper
    // and lower case count.
    q.addBindValue(fragment);
    // -2 marks a count that could not be read, which no caller expects.
    if (!q.exec() || !q.next())
        return -2;
    return q.value(0).toInt();
}

using Setter = std::function<void(TParam &)>;

// What a run gave: its error's kind, code and first line, or its fields'
// types and sizes and its rows as text, and the rows it changed.
QString Outcome(TQuery &q, bool open)
{
    // Errors are turned into text like any other result, so a statement that fails in each run can
    // be compared the same way as one that answers.
    try {
        if (!open) {
            q.ExecSQL();
            return QStringLiteral("changed %1").arg(q.RowsAffected());
        }
        // Closing first makes sure that Open runs the statement.
        q.Close();
        q.Open();
    } catch (const EDatabaseError &e) {
        // The code and message go in through one arg call, so a percent sign in the code is not
        // taken for a marker when the message is placed. Only the message's first line is kept.
        return QStringLiteral("error %1 %2 %3")
            .arg(static_cast<int>(e.Kind()))
            .arg(e.NativeCode(), e.Message().section(QLatin1Char('\n'), 0, 0));
    }
    QStringList out;
    // Types and sizes are part of the text, so two runs giving the same characters under different
    // field types still differ.
    for (int i = 0; i < q.FieldCount(); ++i)
        out << QStringLiteral("%1:%2:%3")
                   .arg(q.Fields(i).FieldName())
                   .arg(static_cast<int>(q.Fields(i).DataType()))
                   .arg(q.Fields(i).Size());
    // A null is written <null>, which keeps it apart from an empty text.
    for (q.First(); !q.Eof(); q.Next())
        for (int i = 0; i < q.FieldCount(); ++i)
            out << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
    return out.join(QLatin1Char('|'));
}

} // namespace

TEST(KeptStatements, OnlyStatementsOnRowsAreKeptAndOnlyDdlDropsThem)
{
    const struct
    {
        // Leading spaces and comments must be skipped and case ignored before the first word is
        // judged, and the whole word must match: "selection" is not a select, nor "alteration" an
        // alter.
        const char *sql;
        // True for texts worth keeping prepared.
        bool rows;
        // True for texts after which kept statements must be dropped. DEALLOCATE ALL and DISCARD
        // ALL belong here although they alter no table, because they remove the server's prepared
        // statements.
        bool tables;
    } cases[] = {
        {"SELECT 1", true, false},
        {"  -- a note\n  select x from t", true, false},
        {"/* with a note */ WITH a AS (SELECT 1) SELECT * FROM a", true, false},
        {"insert into t values (1)", true, false},
        {"Update t set a = 1", true, false},
        {"delete from t", true, false},
        {"create table t (a integer)", false, true},
        {" /* x */ ALTER TABLE t ADD COLUMN b integer", false, true},
        {"drop table t", false, true},
        {"DEALLOCATE ALL", false, true},
        {"discard all", false, true},
        {"LOCK TABLE t IN EXCLUSIVE MODE", false, false},
        {"set standard_conforming_strings = off", false, false},
        {"selection", false, false},
        {"alteration", false, false},
        {"", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(PgStatements::ReadsOrWritesRows(QString::fromLatin1(c.sql)), c.rows);
        EXPECT_EQ(PgStatements::ChangesTables(QString::fromLatin1(c.sql)), c.tables);
    }
}

TEST_F(Dataset, HostileValuesRoundTripThroughKeptStatements)
{
    QByteArray allBytes;
    for (int b = 0; b < 256; ++b)
        allBytes += static_cast<char>(b);
    // The length is needed because the first byte is zero: without it the array would be empty.
    const QByteArray zeroAndBackslash("\x00\x5c\x00\x27\x5c", 5);
    // The readers return an invalid QVariant for a null field, so a null matches the QVariant()
    // expected by the NULL cases and differs from an empty text or a zero.
    auto text = [](const TField &f) { return f.IsNull() ? QVariant() : QVariant(f.AsString()); };
    auto whole = [](const TField &f) { return f.IsNull() ? QVariant() : QVariant(f.AsLargeInt()); };
    auto real = [](const TField &f) { return f.IsNull() ? QVariant() : QVariant(f.AsFloat()); };
    // Amounts are compared as their raw integer, which avoids any rounding through a double; -1 is
    // the smallest step below zero.
    auto money = [](const TField &f) { return f.IsNull() ? QVariant() : QVariant(qlonglong(f.AsCurrency().Raw())); };
    auto when = [](const TField &f) { return f.IsNull() ? QVariant() : QVariant(f.AsDateTime().ToIsoText()); };
    auto bytes = [](const TField &f) { return f.IsNull() ? QVariant() : QVariant(f.AsBytes()); };
    // The value is captured by copy, since the setter is called long after this factory has
    // returned, and several times for each case.
    auto asText = [](const QString &s) -> Setter { return [s](TParam &p) { p.SetAsString(s); }; };
    auto asWhole = [](qint64 n) -> Setter { return [n](TParam &p) { p.SetAsInteger(n); }; };
    auto asReal = [](double d) -> Setter { return [d](TParam &p) { p.SetAsFloat(d); }; };
    auto asDate = [](TDateTime d) -> Setter { return [d](TParam &p) { p.SetAsDateTime(d); }; };
    auto asBytes = [](const QByteArray &b) -> Setter { return [b](TParam &p) { p.SetAsBytes(b); }; };
    const Setter asNull = [](TParam &p) { p.Clear(); };
    // Both ends of the 64-bit range, which a passage through a double would not keep exactly.
    const qint64 maxWhole = std::numeric_limits<qint64>::max();
    const qint64 minWhole = std::numeric_limits<qint64>::min();
    const TDateTime leapDay = TDateTime::EncodeDateTime(2024, 2, 29, 23, 59, 59);
    const TDateTime lastDay = TDateTime::EncodeDateTime(9999, 12, 31, 23, 59, 59);

    const struct
    {
        const char *what;
        // Placed in the SQL text itself, since a column name cannot be a parameter.
        const char *column;
        // Called for the insert and again for the searches, so the same value is tested both as
        // data and as a condition.
        Setter set;
        std::function<QVariant(const TField &)> read;
        // Left invalid when the column must hold null.
        QVariant expected;
    } cases[] = {
        {"quote", "REMARQUE", asText(QStringLiteral("l'école")), text, QStringLiteral("l'école")},
        {"backslashes", "REMARQUE", asText(QStringLiteral("C:\\dossier\\")), text, QStringLiteral("C:\\dossier\\")},
        {"statement after a quote", "REMARQUE", asText(QStringLiteral("'; DROP TABLE ESSAI; --")), text,
         QStringLiteral("'; DROP TABLE ESSAI; --")},
        {"backslash before a quote", "REMARQUE", asText(QStringLiteral("\\'); DELETE FROM ESSAI; --")), text,
         QStringLiteral("\\'); DELETE FROM ESSAI; --")},
        {"comment", "REMARQUE", asText(QStringLiteral("-- plus rien /* ni ceci")), text,
         QStringLiteral("-- plus rien /* ni ceci")},
        {"server markers", "REMARQUE", asText(QStringLiteral("$1 $2 $$ x $$")), text,
         QStringLiteral("$1 $2 $$ x $$")},
        {"named markers", "REMARQUE", asText(QStringLiteral(":id :v ::text ?")), text,
         QStringLiteral(":id :v ::text ?")},
        {"control characters", "REMARQUE", asText(QStringLiteral("a\tb\nc\rd\x01" "e\x1b" "f\x7f")), text,
         QStringLiteral("a\tb\nc\rd\x01" "e\x1b" "f\x7f")},
        {"non-Latin text", "REMARQUE", asText(QStringLiteral("Ελληνικά العربية 中文 🙂")), text,
         QStringLiteral("Ελληνικά العربية 中文 🙂")},
        {"escape form", "REMARQUE", asText(QStringLiteral("E'\\x41'")), text, QStringLiteral("E'\\x41'")},
        {"text NULL", "REMARQUE", asNull, text, QVariant()},
        {"largest integer", "GRAND", asWhole(maxWhole), whole, QVariant(maxWhole)},
        {"smallest integer", "GRAND", asWhole(minWhole), whole, QVariant(minWhole)},
        {"just past a 32-bit integer", "GRAND", asWhole(2147483648LL), whole, QVariant(2147483648LL)},
        {"smallest 32-bit integer", "QUANTITE", asWhole(-2147483648LL), whole, QVariant(-2147483648LL)},
        {"minus one", "QUANTITE", asWhole(-1), whole, QVariant(qint64(-1))},
        {"integer NULL", "GRAND", asNull, whole, QVariant()},
        {"inexact double", "TAUX", asReal(0.1 + 0.2), real, QVariant(0.1 + 0.2)},
        {"tiny negative double", "TAUX", asReal(-2.5e-300), real, QVariant(-2.5e-300)},
        {"huge double", "TAUX", asReal(1e300), real, QVariant(1e300)},
        {"whole double beyond 32 bits", "TAUX", asReal(5e9), real, QVariant(5e9)},
        {"negative money", "MONTANT", [](TParam &p) { p.SetAsCurrency(Currency::FromRaw(-1)); }, money,
         QVariant(qint64(-1))},
        {"large money", "MONTANT", [](TParam &p) { p.SetAsCurrency(Currency::FromRaw(-123456789012345LL)); },
         money, QVariant(-123456789012345LL)},
        {"leap day", "DATE_ESSAI", asDate(leapDay), when, leapDay.ToIsoText()},
        {"old date", "DATE_ESSAI", asDate(TDateTime::EncodeDate(1900, 1, 1)), when,
         TDateTime::EncodeDate(1900, 1, 1).ToIsoText()},
        {"last day", "DATE_ESSAI", asDate(lastDay), when, lastDay.ToIsoText()},
        {"date NULL", "DATE_ESSAI", asNull, when, QVariant()},
        {"bytes 0x00 and 0x5c", "DONNEES", asBytes(zeroAndBackslash), bytes, zeroAndBackslash},
        {"every byte", "DONNEES", asBytes(allBytes), bytes, allBytes},
        {"bytes NULL", "DONNEES", asNull, bytes, QVariant()},
    };
    // Ids start at 101, clear of the three rows that the fixture provides.
    int id = 100;
    int inserted = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what));
        const QString column = QString::fromLatin1(c.column);
        // The first run of a text takes the first path; the next ones its
        // kept statement.
        QList<int> ids;
        for (int run = 0; run < 3; ++run) {
            TQuery insert(conn.get());
            // The text depends on the column alone, so only the first case of each column starts
            // with a text the connection has not seen; later cases find it used already.
            insert.SQL().Add(
                QStringLiteral("insert into ESSAI (ESSAI_ID, CODE, %1) values (:id, 'Z', :v)").arg(column));
            insert.ParamByName(QStringLiteral("id")).SetAsInteger(++id);
            c.set(insert.ParamByName(QStringLiteral("v")));
            ASSERT_NO_THROW(insert.ExecSQL());
            EXPECT_EQ(insert.RowsAffected(), 1);
            ids << id;
            ++inserted;
        }
        const bool null = !c.expected.isValid();
        for (int rowId : ids) {
            TQuery found(conn.get());
            // In SQL a comparison with null is never true, so a null row has to be looked for with
            // "is null". One arg call fills both places of %1.
            found.SQL().Add(null ? QStringLiteral("select %1 from ESSAI where ESSAI_ID = :id and %1 is null")
                                       .arg(column)
                                 : QStringLiteral("select %1 from ESSAI where ESSAI_ID = :id and %1 = :v").arg(column));
            found.ParamByName(QStringLiteral("id")).SetAsInteger(rowId);
            // Finding the row by its value asks more than reading it back: for 0.1 + 0.2 the
            // double sent must match the stored one to its last bit.
            if (!null)
                c.set(found.ParamByName(QStringLiteral("v")));
            ASSERT_NO_THROW(found.Open());
            ASSERT_EQ(found.RecordCount(), 1);
            EXPECT_EQ(c.read(found.Fields(0)), c.expected);
        }
        // As a condition the value finds no row that does not hold it.
        if (!null && column == QLatin1String("REMARQUE")) {
            // Rows added by this test have code Z and no name, so a count above 0 would mean that
            // the text was taken as part of the condition.
            for (int run = 0; run < 2; ++run) {
                TQuery none(conn.get());
                none.SQL().Add(QStringLiteral("select count(*) from ESSAI where NOM = :v or CODE = :v"));
                c.set(none.ParamByName(QStringLiteral("v")));
                none.Open();
                EXPECT_EQ(none.Fields(0).AsInteger(), 0);
            }
        }
    }
    // The 30 cases of 3 runs add 90 rows, so 93 are expected. A value executed as SQL, such as the
    // DELETE, would upset this count.
    EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI")).toInt(), 3 + inserted);
    EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI where ESSAI_ID <= 3")).toInt(), 3);
    if (TestDatabase::UsesPostgres()) {
        // On the server the named markers have become numbered ones, :id being $1; finding them
        // there shows that the values were sent apart from the text.
        EXPECT_GE(KeptOnServer(*conn, QStringLiteral("insert into ESSAI (ESSAI_ID, CODE, REMARQUE) values ($1")), 1);
        EXPECT_GE(KeptOnServer(*conn, QStringLiteral("select GRAND from ESSAI where ESSAI_ID = $1 and GRAND = $2")),
                  1);
    }
}

// Each value is typed as its literal would be: a kept statement gives what
// the first run gave, error or rows, on both databases.
TEST_F(Dataset, KeptStatementsAnswerAsTheFirstRun)
{
    const Setter noValue = [](TParam &p) { p.Clear(); };
    const struct
    {
        // Some texts come twice with other values: :i is 7, then 5000000000, which does not fit 32
        // bits, and :f is 2.5, then 3.0. The type chosen for the first value must not be forced on
        // the second. In "2 -:i" a value of -1 pasted as it stands would give "--", the start of
        // an SQL comment.
        const char *sql;
        // True to read rows with Open, false to run the statement with ExecSQL and compare the
        // number of rows changed.
        bool open;
        // Setters by parameter name; a name used twice in the text is set once.
        std::map<QString, Setter> values;
    } cases[] = {
        {"select :i as X", true, {{"i", [](TParam &p) { p.SetAsInteger(7); }}}},
        {"select :i as X", true, {{"i", [](TParam &p) { p.SetAsInteger(5000000000LL); }}}},
        {"select :f as X", true, {{"f", [](TParam &p) { p.SetAsFloat(2.5); }}}},
        {"select :f as X", true, {{"f", [](TParam &p) { p.SetAsFloat(3.0); }}}},
        {"select :s as X", true, {{"s", [](TParam &p) { p.SetAsString(QStringLiteral("abc")); }}}},
        {"select :s || '' as X", true, {{"s", [](TParam &p) { p.SetAsString(QStringLiteral("a'b")); }}}},
        {"select :b as X", true, {{"b", [](TParam &p) { p.SetAsBoolean(true); }}}},
        {"select -:i as X", true, {{"i", [](TParam &p) { p.SetAsInteger(-5); }}}},
        {"select 2 -:i as X", true, {{"i", [](TParam &p) { p.SetAsInteger(-1); }}}},
        {"select QUANTITE + :f as X from ESSAI where ESSAI_ID = 1", true,
         {{"f", [](TParam &p) { p.SetAsFloat(0.5); }}}},
        {"select count(*) as X from ESSAI where :s is null or NOM = :s", true, {{"s", noValue}}},
        {"select count(*) as X from ESSAI where :s is null or NOM = :s", true,
         {{"s", [](TParam &p) { p.SetAsString(QStringLiteral("Dupont")); }}}},
        {"select count(*) as X from ESSAI where QUANTITE = :s", true,
         {{"s", [](TParam &p) { p.SetAsString(QStringLiteral("3")); }}}},
        {"select count(*) as X from ESSAI where NOM = :i", true, {{"i", [](TParam &p) { p.SetAsInteger(3); }}}},
        {"select coalesce(:s, 'vide') as X", true, {{"s", noValue}}},
        {"select case when :i = 1 then 'un' else 'autre' end as X", true,
         {{"i", [](TParam &p) { p.SetAsInteger(1); }}}},
        {"select NOM, DATE_ESSAI from ESSAI where DATE_ESSAI >= :d order by NOM", true,
         {{"d", [](TParam &p) { p.SetAsDateTime(TDateTime::EncodeDate(2024, 1, 1)); }}}},
        {"select ESSAI_ID from ESSAI where MONTANT = :m", true,
         {{"m", [](TParam &p) { p.SetAsCurrency(Currency::FromRaw(125000)); }}}},
        {"update ESSAI set QUANTITE = :f where ESSAI_ID = 2", false, {{"f", [](TParam &p) { p.SetAsFloat(2.5); }}}},
        {"update ESSAI set NOM = :n where ESSAI_ID in (:a, :b)", false,
         {{"n", [](TParam &p) { p.SetAsString(QStringLiteral("Martin")); }},
          {"a", [](TParam &p) { p.SetAsInteger(1); }},
          {"b", [](TParam &p) { p.SetAsInteger(3); }}}},
        {"update ESSAI set QUANTITE = :s where ESSAI_ID = 2", false,
         {{"s", [](TParam &p) { p.SetAsString(QStringLiteral("douze")); }}}},
    };
    // Prepared() is a running total, so the figure before the loop is taken away from the one
    // after it.
    const int keptBefore = conn->ServerStatements() ? conn->ServerStatements()->Prepared() : 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sql));
        QStringList outcomes;
        // The updates write fixed values, so running them again touches the same rows and gives
        // the same outcome.
        for (int run = 0; run < 3; ++run) {
            TQuery q(conn.get());
            q.SQL().Add(QString::fromUtf8(c.sql));
            for (const auto &[name, set] : c.values)
                set(q.ParamByName(name));
            outcomes << Outcome(q, c.open);
        }
        // The test does not say which outcome is right, only that it repeats: "douze" written to
        // QUANTITE may give an error, provided that each run gives the same one.
        EXPECT_EQ(outcomes[1], outcomes[0]);
        EXPECT_EQ(outcomes[2], outcomes[0]);
        EXPECT_FALSE(outcomes[0].isEmpty());
    }
    // Guards against a comparison that proves nothing: if hardly any text had been prepared, the
    // three runs would agree without using a kept statement.
    if (conn->ServerStatements())
        EXPECT_GE(conn->ServerStatements()->Prepared() - keptBefore, 15);
}

// A kept statement's fields are made from its first open's columns: an
// untyped column still takes its type from the row it reads, and one query's
// field settings stay its own.
TEST_F(Dataset, KeptStatementsFieldsFollowTheirRowsAndTheirQuery)
{
    const QString sql = QStringLiteral("select ESSAI_ID, NOM, :v as X from ESSAI where ESSAI_ID = 1");
    // Takes the database as an argument so that the same steps can run on a new connection and on
    // the one under test.
    auto run = [&sql](TDatabase &on, const Setter &value, bool withSettings) {
        TQuery q(&on);
        q.SQL().Add(sql);
        value(q.ParamByName(QStringLiteral("v")));
        if (withSettings) {
            // The field is named in lower case here and still has to be found as NOM.
            q.SetFieldRequired(QStringLiteral("nom"));
            q.SetFieldDisplayLabel(QStringLiteral("NOM"), QStringLiteral("Nom de famille"));
        }
        QString out = Outcome(q, true);
        // Required() goes in as 1 or 0, so the text ends with "|1|Nom de famille" when the
        // settings apply and "|0|NOM" when they do not.
        out += QStringLiteral("|%1|%2").arg(q.FieldByName(QStringLiteral("NOM")).Required()).arg(
            q.FieldByName(QStringLiteral("NOM")).DisplayName());
        return out;
    };
    const Setter entier = [](TParam &p) { p.SetAsInteger(3); };
    const Setter texte = [](TParam &p) { p.SetAsString(QStringLiteral("abc")); };

    // A new connection has kept nothing yet, so what it answers for a text value serves as the
    // reference.
    auto fresh = db->Connect(QStringLiteral("neuve"));
    const QString texteSeul = run(*fresh, texte, false);
    const QString reglee = run(*fresh, entier, true);
    fresh->Close();

    // The result is not used: this run makes conn meet the text first with an integer, so that the
    // text value in the next run must change the type of X.
    run(*conn, entier, false);
    EXPECT_EQ(run(*conn, texte, false), texteSeul);
    EXPECT_EQ(run(*conn, entier, true), reglee);
    EXPECT_TRUE(reglee.endsWith(QStringLiteral("|1|Nom de famille"))) << reglee.toStdString();
    // The query before this one set a label and a required flag; neither may be left on the kept
    // statement for the next query.
    EXPECT_TRUE(run(*conn, entier, false).endsWith(QStringLiteral("|0|NOM")));
}

// A value no context types ("? IS NULL") is prepared as a text, inside a
// transaction too, without ending it.
TEST_F(Dataset, KeptStatementsOfUntypedValuesLeaveTheTransactionGoing)
{
    conn->StartTransaction();
    // The row is not committed while the queries run, so losing the transaction would bring the
    // first count from 4 down to 3.
    conn->Execute(QStringLiteral("insert into ESSAI (ESSAI_ID, NOM, CODE) values (20, 'Neuf', 'N')"));
    const struct
    {
        // Invalid stands for null, for which ":nom is null" holds on each of the 4 rows; "Neuf"
        // and "Dupont" match one row each and "Personne" none.
        QVariant nom;
        int expected;
    } runs[] = {{QVariant(), 4}, {QStringLiteral("Neuf"), 1}, {QVariant(), 4}, {QStringLiteral("Dupont"), 1},
                {QStringLiteral("Personne"), 0}};
    for (const auto &r : runs) {
        SCOPED_TRACE(r.nom.toString().toStdString());
        TQuery q(conn.get());
        q.SQL().Add(QStringLiteral("select count(*) from ESSAI where :nom is null or NOM = :nom"));
        if (r.nom.isValid())
            q.ParamByName(QStringLiteral("nom")).SetAsString(r.nom.toString());
        else
            q.ParamByName(QStringLiteral("nom")).Clear();
        // In PostgreSQL an error inside a transaction makes the server refuse further statements
        // until it ends, so trouble in typing the value must not leave the transaction in that
        // state.
        ASSERT_NO_THROW(q.Open());
        EXPECT_EQ(q.Fields(0).AsInteger(), r.expected);
    }
    // The transaction goes on and keeps its row.
    EXPECT_EQ(ValueOf(QStringLiteral("select NOM from ESSAI where ESSAI_ID = 20")).toString(), QStringLiteral("Neuf"));
    conn->Commit();
    EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI")).toInt(), 4);
    // The single name :nom is written twice and becomes two markers, $1 and $2. On the embedded
    // database KeptOnServer gives -1, which meets the bound.
    EXPECT_GE(KeptOnServer(*conn, QStringLiteral("$1 is null or NOM = $2")), TestDatabase::UsesPostgres() ? 1 : -1);
}

// A kept statement fails as its first run did: same kind, code and message,
// and a transaction is left as that run left it.
TEST_F(Dataset, KeptStatementsFailAsTheFirstRun)
{
    const struct
    {
        const char *what;
        const char *sql;
        std::map<QString, Setter> values;
        // The kind must be the same on both databases, while the code and the message are compared
        // only between runs.
        DbErrorKind kind;
    } cases[] = {
        {"duplicate key", "insert into ESSAI (ESSAI_ID, CODE) values (:id, :c)",
         {{"id", [](TParam &p) { p.SetAsInteger(1); }}, {"c", [](TParam &p) { p.SetAsString(QStringLiteral("X")); }}},
         DbErrorKind::KeyViolation},
        {"required column left empty", "insert into ESSAI (ESSAI_ID, CODE) values (:id, :c)",
         {{"id", [](TParam &p) { p.SetAsInteger(60); }}, {"c", [](TParam &p) { p.Clear(); }}},
         DbErrorKind::NotNull},
        {"duplicate key by update", "update ESSAI set ESSAI_ID = :id where ESSAI_ID = :old",
         {{"id", [](TParam &p) { p.SetAsInteger(3); }}, {"old", [](TParam &p) { p.SetAsInteger(2); }}},
         DbErrorKind::KeyViolation},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.what));
        QStringList outcomes;
        for (int run = 0; run < 3; ++run) {
            // Each run is made outside a transaction, then inside one, so the outcomes alternate:
            // even positions without, odd positions with.
            for (bool inTransaction : {false, true}) {
                if (inTransaction)
                    conn->StartTransaction();
                TQuery q(conn.get());
                q.SQL().Add(QString::fromLatin1(c.sql));
                for (const auto &[name, set] : c.values)
                    set(q.ParamByName(name));
                QString outcome;
                try {
                    q.ExecSQL();
                    ADD_FAILURE() << "the statement must fail";
                } catch (const EDatabaseError &e) {
                    // Checked in each run, so a kept statement's error has to be sorted into the
                    // same kind as the first run's error.
                    EXPECT_EQ(e.Kind(), c.kind);
                    outcome = QStringLiteral("%1 %2 %3").arg(static_cast<int>(e.Kind())).arg(e.NativeCode(),
                                                                                             e.Message());
                }
                if (inTransaction) {
                    // What the transaction allows after the failure.
                    try {
                        // PostgreSQL refuses this query after a failure in the transaction,
                        // whereas SQLite goes on. Either answer is accepted, but it becomes part
                        // of the outcome and must repeat.
                        ValueOf(QStringLiteral("select count(*) from ESSAI"));
                        outcome += QStringLiteral(" | goes on");
                    } catch (const EDatabaseError &e) {
                        outcome += QStringLiteral(" | ended %1").arg(e.NativeCode());
                    }
                    // Needed in both cases, so that the next round starts outside a transaction.
                    conn->Rollback();
                }
                outcomes << outcome;
            }
        }
        // Of the six outcomes, 2 and 4 are compared with 0, and 3 and 5 with 1, so a run is
        // compared only with runs made in the same setting.
        for (int i = 2; i < outcomes.size(); ++i)
            EXPECT_EQ(outcomes[i], outcomes[i % 2]);
        // No failed statement may have added a row.
        EXPECT_EQ(ValueOf(QStringLiteral("select count(*) from ESSAI")).toInt(), 3);
    }
}

// More texts than the connection keeps: each still gives its own answer, the
// server holds no more than the cache, and a change of schema drops them.
TEST_F(Dataset, MoreTextsThanTheCacheHoldsStillAnswerRight)
{
    // Without a server cache, 128 only sets how many texts are tried.
    const int capacity = conn->ServerStatements() ? conn->ServerStatements()->Capacity() : 128;
    // Going 40 past the capacity forces statements out of the cache while others are still in use.
    const int texts = capacity + 40;
    for (int round = 0; round < 3; ++round) {
        for (int k = 0; k < texts; ++k) {
            TQuery q(conn.get());
            // The number k is written into the text rather than passed as a value, which makes
            // each text a different statement.
            q.SQL().Add(QStringLiteral("select ESSAI_ID, NOM, :a + %1 as S from ESSAI where ESSAI_ID = :id").arg(k));
            // The row asked for changes from round to round: text 0 reads id 1, then 2, then 3. An
            // answer left from an earlier round would show.
            const int id = 1 + (k + round) % 3;
            q.ParamByName(QStringLiteral("a")).SetAsInteger(round * 1000);
            q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
            ASSERT_NO_THROW(q.Open());
            ASSERT_EQ(q.RecordCount(), 1);
            EXPECT_EQ(q.FieldByName(QStringLiteral("ESSAI_ID")).AsInteger(), id);
            // The sum identifies both the round and the text: round 2 with text 5 must give 2005,
            // so a mix-up between kept statements is seen at once.
            EXPECT_EQ(q.FieldByName(QStringLiteral("S")).AsInteger(), round * 1000 + k);
            EXPECT_EQ(q.FieldByName(QStringLiteral("NOM")).AsString(),
                      id == 1 ? QStringLiteral("Dupont") : id == 2 ? QStringLiteral("durand") : QStringLiteral("Éloïse"));
        }
    }
    if (PgStatements *server = conn->ServerStatements()) {
        // After more texts than it can hold, the cache must be exactly full.
        EXPECT_EQ(server->Count(), capacity);
        // Evicted statements are deallocated on the server.
        EXPECT_EQ(KeptOnServer(*conn), capacity);
        // The total exceeds the number of texts by at least 40, so statements were prepared again
        // after being evicted.
        EXPECT_GE(server->Prepared(), texts + 40);
        // Run through the same connection, which recognises the change of schema and has to empty
        // both its own list and the server's.
        conn->Execute(QStringLiteral("create table AUTRE_ESSAI (A integer)"));
        EXPECT_EQ(server->Count(), 0);
        EXPECT_EQ(KeptOnServer(*conn), 0);
    }
}

// A kept statement outlives the transaction that prepared it, and follows a
// change of its table's shape made by another connection.
TEST_F(Dataset, KeptStatementsOutliveRollbacksAndFollowTheirTables)
{
    // Returns the number of fields: with "select *" an added column shows there.
    auto run = [this](int id) {
        TQuery q(conn.get());
        q.SQL().Add(QStringLiteral("select * from ESSAI where ESSAI_ID = :id"));
        q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
        q.Open();
        EXPECT_EQ(q.RecordCount(), 1);
        return q.FieldCount();
    };
    conn->StartTransaction();
    // Two runs inside the transaction, so that the statement can be kept before the rollback.
    const int columns = run(1);
    EXPECT_EQ(run(2), columns);
    conn->Rollback();
    // PostgreSQL does not undo a PREPARE on rollback, so the statement must still be usable and
    // the client must still know of it.
    EXPECT_EQ(run(3), columns);
    // Exactly one: the text was not prepared a second time under another name after the rollback.
    EXPECT_EQ(KeptOnServer(*conn, QStringLiteral("select * from ESSAI where ESSAI_ID = $1")),
              TestDatabase::UsesPostgres() ? 1 : -1);

    auto other = db->Connect(QStringLiteral("autre"));
    // The change is made on another connection, so conn runs no statement that would tell it to
    // drop what it keeps. PostgreSQL rejects a prepared statement whose result columns have
    // changed, and this must be recovered from without the caller noticing.
    other->Execute(QStringLiteral("alter table ESSAI add column AJOUT integer"));
    other->Close();
    EXPECT_EQ(run(1), columns + 1);
    // A second run checks the statement in use after the recovery as well.
    EXPECT_EQ(run(2), columns + 1);
}

// The server's rows are read as the driver reads its own: the same column
// descriptions and values, whatever the type.
TEST_F(Dataset, ServerRowsReadAsTheDriverReadsThem)
{
    if (!TestDatabase::UsesPostgres())
        GTEST_SKIP() << "the reader of the PostgreSQL server's rows";
    // One column for each kind of value, with nulls and the ends of the integer ranges. Only %1 is
    // replaced by arg: the percent sign of "g % 2" is followed by a space. The colons inside the
    // quoted times must not be taken for parameters, as a single value is supplied.
    const QString select = QStringLiteral(
        "select g, cast(g as smallint) as petit, cast(g * 3000000000 as bigint) as grand, "
        "cast(-g * 3000000000 as bigint) as negatif, cast(g / 3.0 as numeric(19,4)) as montant, "
        "cast(g / 3.0 as numeric) as libre, cast(g / 10.0 as double precision) as reel, "
        "cast(g / 4.0 as real) as simple, g % 2 = 0 as pair, 'texte ' || g as texte, "
        "cast('v' || g as varchar(12)) as court, cast('ab' as char(3)) as fixe, "
        "decode('005cff27', 'hex') as octets, date '2024-02-29' + g as jour, "
        "time '10:11:12.5' as heure, timestamp '2024-03-31 02:30:00.123456' + g * interval '1 day' as moment, "
        "timestamp '1900-01-01 00:00:00' as ancien, timestamptz '2024-01-01 10:00:00+02' as zone, "
        "cast(g as oid) as ident, cast(null as integer) as rien, cast(null as timestamp) as jamais, "
        "interval '1 day 2 hours' as duree, cast('{\"a\": 1}' as json) as doc, "
        "cast(-2147483648 as integer) as bas, cast(2147483647 as integer) as haut, "
        "cast(-999999999999999999 as bigint) as dixhuit, cast(9223372036854775807 as bigint) as plafond, "
        "cast(-9223372036854775808 as bigint) as plancher, cast(0 as bigint) as zero "
        "from generate_series(1, 3) g where g >= %1 order by g");
    // A separate instance, so nothing that conn has already kept influences the result.
    PgStatements kept;
    const SqlText::ParsedStatement parsed = SqlText::ParseParameters(select.arg(QStringLiteral(":depuis")));
    const QVariantList values{QVariant(qlonglong(1))};
    PgRows rows;
    QSqlError error;
    // The first call only notes the text and leaves the running to the caller; the second, with
    // the same text and values, prepares and runs it. Both calls are therefore needed.
    EXPECT_EQ(kept.Run(conn->Connection(), parsed, values, rows, error), PgStatements::Outcome::NotHere);
    ASSERT_EQ(kept.Run(conn->Connection(), parsed, values, rows, error), PgStatements::Outcome::Ran)
        << error.text().toStdString();

    QSqlQuery plain(conn->Connection());
    // The driver's query gets the same settings as the connection's own queries before it runs;
    // the comparison of types would otherwise be made against other rules.
    conn->Dialect().ConfigureQuery(plain);
    plain.setForwardOnly(true);
    ASSERT_TRUE(plain.exec(select.arg(1))) << plain.lastError().text().toStdString();
    const QSqlRecord expected = plain.record();
    const QSqlRecord got = rows.Record();
    // Stops here if the numbers of columns differ, because the loops below use one index for both
    // records.
    ASSERT_EQ(got.count(), expected.count());
    for (int i = 0; i < expected.count(); ++i) {
        SCOPED_TRACE(expected.fieldName(i).toStdString());
        EXPECT_EQ(got.fieldName(i), expected.fieldName(i));
        EXPECT_EQ(got.field(i).metaType(), expected.field(i).metaType());
        EXPECT_EQ(got.field(i).length(), expected.field(i).length());
        EXPECT_EQ(got.field(i).precision(), expected.field(i).precision());
    }
    int row = 0;
    while (plain.next()) {
        // The select is ordered by g, so rows pair up by position. This stops before reading past
        // the end if PgRows holds fewer.
        ASSERT_LT(row, rows.Count());
        for (int i = 0; i < expected.count(); ++i) {
            SCOPED_TRACE(expected.fieldName(i).toStdString() + " row " + std::to_string(row));
            const QVariant want = plain.value(i);
            const QVariant have = rows.Value(row, i);
            // IsNull is asked apart from Value, since the two could disagree.
            EXPECT_EQ(rows.IsNull(row, i), want.isNull());
            EXPECT_EQ(have.metaType(), want.metaType());
            EXPECT_EQ(have.isNull(), want.isNull());
            EXPECT_EQ(have, want);
            // Two QDateTime values are equal when they mark the same instant, even if one is local
            // and the other UTC, so the time specification and the written form are compared as
            // well.
            if (want.typeId() == QMetaType::QDateTime) {
                EXPECT_EQ(have.toDateTime().timeSpec(), want.toDateTime().timeSpec());
                EXPECT_EQ(have.toDateTime().toString(Qt::ISODateWithMs),
                          want.toDateTime().toString(Qt::ISODateWithMs));
            }
        }
        ++row;
    }
    // The loop ends with the driver's rows, so a surplus in PgRows would be seen only by its own
    // count.
    EXPECT_EQ(row, 3);
    EXPECT_EQ(rows.Count(), 3);
}

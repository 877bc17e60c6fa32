/*
 * Checks the path of many writes against a real database: rows posted through a live query or sent
 * by a repeated INSERT, statements kept by the connection, and identifiers drawn from a counter
 * row. The batch test writes the same EssaiRow values through SetFields or SetParams, then
 * compares ReadBack with Expected, which build the same text form. The counter tests draw inside a
 * transaction, end it by commit or rollback, and then look at the stored counter. After a commit
 * it must stand at the last identifier handed out, and after a rollback where it stood before.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QSqlQuery>
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/TIdentifierBlocks.h"
#include "platform/tests/DatasetFixture.h"

// The writes of many rows: statements prepared once per connection and bound
// again, identifiers drawn from a counter table in blocks.

namespace {

// One row of ESSAI as values to write, an empty QVariant standing for NULL. The amount is held as
// text so that it reaches Currency without passing through a double.
struct EssaiRow
{
    int id;
    QVariant nom, quantite, montant, date, taux, code, remarque;
};

// Each column of ESSAI with each kind of value, NULLs included.
std::vector<EssaiRow> BatchRows()
{
    // The values are ones that a lossy write would change: 0.1 + 0.2 and 1.0 / 3 need 17
    // significant digits, -0.0001 and 12345678.1234 use four decimals, and the texts hold quotes,
    // a backslash, a line break and accents.
    return {
        {10, QStringLiteral("Alpha"), 1, QStringLiteral("12.5000"), QStringLiteral("2024-09-01 08:30:00"), 0.1 + 0.2,
         QStringLiteral("A"), QStringLiteral("Ligne\nlongue")},
        {11, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QStringLiteral("B"), QVariant()},
        {12, QStringLiteral("Éloïse"), -7, QStringLiteral("-0.0001"), QStringLiteral("1999-12-31 23:59:59"), -2.5e-300,
         QStringLiteral("C'"), QStringLiteral("a\\b")},
        {13, QStringLiteral("O'Brien"), 0, QStringLiteral("12345678.1234"),
         QStringLiteral("2030-01-01 00:00:00"), 1.0 / 3, QStringLiteral("D"), QString()},
    };
}

// The rows re-read through a plain query of their own, as text.
QStringList ReadBack(TDatabase &db, int fromId)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT ESSAI_ID, NOM, QUANTITE, MONTANT, DATE_ESSAI, TAUX, CODE, REMARQUE FROM ESSAI "
                               "WHERE ESSAI_ID >= :iFrom ORDER BY ESSAI_ID"));
    q.ParamByName(QStringLiteral("iFrom")).SetAsInteger(fromId);
    q.Open();
    QStringList out;
    for (q.First(); !q.Eof(); q.Next()) {
        QStringList row;
        // The tests on i follow the SELECT list: 3 is MONTANT, 4 is DATE_ESSAI and 5 is TAUX, so
        // reordering the list means changing them too. NULL gets a text of its own to stay
        // distinct from an empty string. Seventeen digits tell any two doubles apart: 0.1 + 0.2
        // prints as 0.30000000000000004, not 0.3.
        for (int i = 0; i < q.FieldCount(); ++i)
            row << (q.Fields(i).IsNull() ? QStringLiteral("<null>")
                    : i == 3         ? q.Fields(i).AsCurrency().ToSqlText()
                    : i == 4         ? q.Fields(i).AsDateTime().ToIsoText()
                    : i == 5         ? QString::number(q.Fields(i).AsFloat(), 'g', 17)
                                     : q.Fields(i).AsString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Gives the lines ReadBack should return. The rows must come in rising identifier order, as
// ReadBack sorts them, and their dates must be spelled exactly as ToIsoText prints them, because
// they are copied here unconverted. Amounts pass through Currency so that both sides share its
// text form.
QStringList Expected(const std::vector<EssaiRow> &rows)
{
    QStringList out;
    for (const EssaiRow &r : rows) {
        auto text = [](const QVariant &v) {
            return VariantConv::IsNull(v) ? QStringLiteral("<null>") : v.toString();
        };
        out << QStringList{QString::number(r.id),
                           text(r.nom),
                           text(r.quantite),
                           VariantConv::IsNull(r.montant) ? QStringLiteral("<null>")
                                                          : Currency::FromString(r.montant.toString()).ToSqlText(),
                           text(r.date),
                           VariantConv::IsNull(r.taux) ? QStringLiteral("<null>")
                                                       : QString::number(r.taux.toDouble(), 'g', 17),
                           text(r.code),
                           text(r.remarque)}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Fills the current row of a live query; the caller does Append before it and Post after it.
void SetFields(TQuery &q, const EssaiRow &r)
{
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(r.id);
    const std::pair<const char *, const QVariant *> values[] = {
        {"NOM", &r.nom},   {"QUANTITE", &r.quantite}, {"MONTANT", &r.montant},   {"DATE_ESSAI", &r.date},
        {"TAUX", &r.taux}, {"CODE", &r.code},         {"REMARQUE", &r.remarque},
    };
    for (const auto &[name, v] : values) {
        TField &f = q.FieldByName(QLatin1String(name));
        // NULL is settled before the typed setters, so a missing amount or date is cleared instead
        // of being converted from an empty text.
        if (VariantConv::IsNull(*v))
            f.Clear();
        else if (qstrcmp(name, "MONTANT") == 0)
            f.SetAsCurrency(Currency::FromString(v->toString()));
        else if (qstrcmp(name, "DATE_ESSAI") == 0)
            f.SetAsString(v->toString());
        else
            f.SetValue(*v);
    }
}

// The counterpart of SetFields for a statement with named parameters. The names must match those
// in the INSERT of the batch test.
void SetParams(TQuery &q, const EssaiRow &r)
{
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(r.id);
    auto set = [&q](const char *name, const QVariant &v, auto setter) {
        TParam &p = q.ParamByName(QLatin1String(name));
        // An empty variant would convert to 0 or to an empty string, so it becomes Clear before
        // the setter can see it.
        if (VariantConv::IsNull(v))
            p.Clear();
        else
            setter(p, v);
    };
    set("sNom", r.nom, [](TParam &p, const QVariant &v) { p.SetAsString(v.toString()); });
    set("iQuantite", r.quantite, [](TParam &p, const QVariant &v) { p.SetAsInteger(v.toLongLong()); });
    set("cMontant", r.montant,
        [](TParam &p, const QVariant &v) { p.SetAsCurrency(Currency::FromString(v.toString())); });
    set("dtDate", r.date, [](TParam &p, const QVariant &v) { p.SetAsString(v.toString()); });
    set("fTaux", r.taux, [](TParam &p, const QVariant &v) { p.SetAsFloat(v.toDouble()); });
    set("sCode", r.code, [](TParam &p, const QVariant &v) { p.SetAsString(v.toString()); });
    set("sRemarque", r.remarque, [](TParam &p, const QVariant &v) { p.SetAsString(v.toString()); });
}

} // namespace

TEST_F(Dataset, ABatchOfPostsOrOfOneStatementRunAgainWritesRowsThatReadBackTheSame)
{
    const std::vector<EssaiRow> rows = BatchRows();
    for (const bool throughPost : {true, false}) {
        SCOPED_TRACE(throughPost ? std::string("live query posts") : std::string("one statement run again"));
        // Both passes write the same keys, 10 to 13, so the rows of the first must be gone before
        // the second starts.
        conn->Execute(QStringLiteral("DELETE FROM ESSAI WHERE ESSAI_ID >= 10"));
        conn->StartTransaction();
        if (throughPost) {
            LIVE(q, QStringLiteral("SELECT * FROM ESSAI WHERE ESSAI_ID >= 10"));
            q.Open();
            for (const EssaiRow &r : rows) {
                q.Append();
                SetFields(q, r);
                q.Post();
            }
            // The rows just inserted are updated through the same query.
            q.First();
            q.Edit();
            // QUANTITE goes to 41 and then back to 1, the value row 10 was inserted with. Two
            // updates have run, yet Expected still holds unchanged.
            q.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(41);
            q.Post();
            q.Edit();
            q.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(1);
            q.Post();
        } else {
            for (const EssaiRow &r : rows) {
                // A new query object for each row means that any reuse of the prepared statement
                // has to come from the connection.
                TQuery q(conn.get());
                q.SQL().Add(QStringLiteral(
                    "INSERT INTO ESSAI (ESSAI_ID, NOM, QUANTITE, MONTANT, DATE_ESSAI, TAUX, CODE, REMARQUE) "
                    "VALUES (:iId, :sNom, :iQuantite, :cMontant, :dtDate, :fTaux, :sCode, :sRemarque)"));
                SetParams(q, r);
                q.ExecSQL();
                EXPECT_EQ(q.RowsAffected(), 1);
            }
        }
        conn->Commit();
        // Read after the commit and through another query, so rows held in memory by the live
        // query cannot satisfy the comparison.
        EXPECT_EQ(ReadBack(*conn, 10), Expected(rows));
    }
}

// The inserts' texts are kept by the columns written: a query whose text or
// update table changes writes the new table, and a row leaving a column
// empty does not reuse the text of a row that filled it.
TEST_F(Dataset, AQueryInsertsIntoTheTableItsTextNamesNow)
{
    conn->Execute(QStringLiteral("DELETE FROM ESSAI WHERE ESSAI_ID >= 10"));
    LIVE(q, QStringLiteral("SELECT ESSAI_ID, CODE, QUANTITE FROM ESSAI WHERE ESSAI_ID >= 10"));
    q.Open();
    // Row 11 leaves QUANTITE null between two filled rows. If it took over the 4 of row 10, no row
    // would be null and the sum would be 14 instead of 4 + 6 = 10.
    for (const auto &[id, quantite] :
         {std::pair{10, QVariant(4)}, std::pair{11, QVariant()}, std::pair{12, QVariant(6)}}) {
        q.Append();
        q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(id);
        q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("K%1").arg(id));
        q.FieldByName(QStringLiteral("QUANTITE")).SetValue(quantite);
        q.Post();
    }
    EXPECT_EQ(ValueOf(QStringLiteral("SELECT COUNT(*) FROM ESSAI WHERE ESSAI_ID >= 10 AND QUANTITE IS NULL"))
                  .toInt(),
              1);
    EXPECT_EQ(ValueOf(QStringLiteral("SELECT SUM(QUANTITE) FROM ESSAI WHERE ESSAI_ID >= 10")).toInt(), 10);

    q.SQL().SetText(QStringLiteral("SELECT NOM, VALEUR FROM COMPTEURS_ESSAI"));
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("texte"));
    q.FieldByName(QStringLiteral("VALEUR")).SetAsInteger(7);
    q.Post();
    EXPECT_EQ(ValueOf(QStringLiteral("SELECT VALEUR FROM COMPTEURS_ESSAI WHERE NOM = 'texte'")).toInt(), 7);

    // The same columns through a view of the rows naming another table.
    LIVE(v, QStringLiteral("SELECT NOM, VALEUR FROM COMPTEURS_ESSAI"));
    v.Open();
    for (const char *nom : {"avant", "apres"}) {
        if (QLatin1String(nom) == QLatin1String("apres"))
            v.SetUpdateTable(QStringLiteral("ESSAI_COPIE"));
        v.Append();
        v.FieldByName(QStringLiteral("NOM")).SetAsString(QString::fromLatin1(nom));
        v.FieldByName(QStringLiteral("VALEUR")).SetAsInteger(1);
        if (QLatin1String(nom) == QLatin1String("avant"))
            v.Post();
        else
            EXPECT_THROW(v.Post(), EDatabaseError); // no such table: the new name was used
    }
    // Only 'avant' may be there. A count of 2 would mean that the second row had gone to the table
    // named in the SELECT.
    EXPECT_EQ(ValueOf(QStringLiteral("SELECT COUNT(*) FROM COMPTEURS_ESSAI WHERE NOM IN ('avant', 'apres')"))
                  .toInt(),
              1);
}

TEST_F(Dataset, AStatementIsPreparedOncePerConnectionAndRunsAgainWithNewValues)
{
    if (TestDatabase::UsesPostgres())
        GTEST_SKIP() << "the embedded database's kept statements; the server's have tests of their own";
    const QString sql = QStringLiteral("UPDATE ESSAI SET QUANTITE = ? WHERE ESSAI_ID = ?");
    // The address serves as the identity of the statement: had a run below led to another object
    // being prepared for this text, the comparison in the loop would fail. The text has question
    // marks where the query below has :iQ and :iId.
    QSqlQuery *first = &conn->PreparedStatement(sql);
    for (int i = 1; i <= 3; ++i) {
        TQuery q(conn.get());
        q.SQL().Add(QStringLiteral("UPDATE ESSAI SET QUANTITE = :iQ WHERE ESSAI_ID = :iId"));
        q.ParamByName(QStringLiteral("iQ")).SetAsInteger(100 + i);
        q.ParamByName(QStringLiteral("iId")).SetAsInteger(i);
        q.ExecSQL();
        EXPECT_EQ(q.RowsAffected(), 1);
        EXPECT_EQ(&conn->PreparedStatement(sql), first);
    }
    // The rows must hold 101, 102 and 103, which shows that each run bound its own values and did
    // not repeat the first ones.
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(ValueOf(QStringLiteral("SELECT QUANTITE FROM ESSAI WHERE ESSAI_ID = %1").arg(i)).toInt(), 100 + i);
}

namespace {

// The value stored before any draw, so the first identifier handed out is 501.
constexpr qint64 kStart = 500;

// Reads the counter row itself, not what a TIdentifierBlocks holds in memory. Inside a transaction
// it sees the uncommitted writes of the connection it is given.
qint64 StoredCounter(TDatabase &db, const QString &name)
{
    TQuery q(&db);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM COMPTEURS_ESSAI WHERE NOM = :sNom"));
    q.ParamByName(QStringLiteral("sNom")).SetAsString(name);
    q.Open();
    // A missing row gives -1, which cannot be mistaken for a counter that starts at 500 and rises.
    return q.IsEmpty() ? -1 : q.Fields(0).AsLargeInt();
}

// Fixture with two counters, A and B, both at kStart. The tests draw from A; B is there to show
// that draws from one counter leave the other alone.
class IdentifierBlocks : public Dataset
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because conn is used by the lines after it.
        Dataset::SetUp();
        conn->Execute(QStringLiteral("INSERT INTO COMPTEURS_ESSAI (NOM, VALEUR) VALUES ('A', %1), ('B', %1)")
                          .arg(kStart));
        blocks = std::make_unique<TIdentifierBlocks>(*conn, QStringLiteral("COMPTEURS_ESSAI"), QStringLiteral("NOM"),
                                                     QStringLiteral("VALEUR"));
    }
    void TearDown() override { blocks.reset(); }
    std::unique_ptr<TIdentifierBlocks> blocks;
};

} // namespace

TEST_F(IdentifierBlocks, DrawsFollowEachOtherAndTheCommitLeavesTheCounterAtTheLastOneHandedOut)
{
    const int counts[] = {1, 2, 3, 7, 100, 1500};
    // Runs on across the transactions: the counter must read 501 after the first, 503 after the
    // second and 500 + 1613 = 2113 after the last.
    qint64 expected = kStart;
    for (int n : counts) {
        SCOPED_TRACE(std::to_string(n) + " draws");
        conn->StartTransaction();
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(blocks->Next(QStringLiteral("A")), ++expected);
        // Another counter is not touched by these.
        EXPECT_EQ(StoredCounter(*conn, QStringLiteral("B")), kStart);
        // The stored value is compared only after the commit, because during the transaction the
        // counter may be ahead by the unused part of a block.
        conn->Commit();
        EXPECT_EQ(StoredCounter(*conn, QStringLiteral("A")), expected);
    }
    conn->StartTransaction();
    EXPECT_EQ(blocks->Next(QStringLiteral("A")), expected + 1);
    // NextRange returns the first of ten consecutive identifiers. With expected at 2113, the
    // single draw gives 2114, the range covers 2115 to 2124, and the next draw gives 2125, which
    // is expected + 12.
    EXPECT_EQ(blocks->NextRange(QStringLiteral("A"), 10), expected + 2);
    EXPECT_EQ(blocks->Next(QStringLiteral("A")), expected + 12);
    // A counter without a row gives 0 instead of throwing, and the transaction can still be
    // committed with the draws from A.
    EXPECT_EQ(blocks->Next(QStringLiteral("inconnu")), 0);
    conn->Commit();
    EXPECT_EQ(StoredCounter(*conn, QStringLiteral("A")), expected + 12);
    // Drawing needs an open transaction, and the commit above has ended it.
    EXPECT_THROW(blocks->Next(QStringLiteral("A")), EDatabaseError);
}

TEST_F(IdentifierBlocks, AFailedBatchRollsBackItsReservationsAndTheNextDrawsStartAgainFromTheStoredValue)
{
    const struct
    {
        int before; // rows written before the failing one
        bool failingInsert; // an insert fails (a duplicate key), else the writer rolls back
    } cases[] = {{0, false}, {5, false}, {40, false}, {3, true}, {65, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + (c.failingInsert ? " rows, failing insert" : " rows, rollback"));
        // Read again for each case, since every case ends by committing one draw: 500 for the
        // first, 501 for the second, and so on.
        const qint64 stored = StoredCounter(*conn, QStringLiteral("A"));
        conn->StartTransaction();
        try {
            for (int i = 0; i < c.before; ++i) {
                const qint64 id = blocks->Next(QStringLiteral("A"));
                conn->Execute(QStringLiteral("INSERT INTO ESSAI (ESSAI_ID, CODE) VALUES (%1, 'L')").arg(id));
            }
            // This draw is never written to a row, so even the case of 0 rows has a reservation to
            // undo.
            blocks->Next(QStringLiteral("A"));
            if (c.failingInsert)
                conn->Execute(QStringLiteral("INSERT INTO ESSAI (ESSAI_ID, CODE) VALUES (1, 'X')"));
            conn->Rollback();
        } catch (const EDatabaseError &) {
            // The failing insert jumps over the rollback above, so the transaction is ended here
            // instead.
            conn->Rollback();
        }
        EXPECT_FALSE(conn->InTransaction());
        EXPECT_EQ(StoredCounter(*conn, QStringLiteral("A")), stored);
        EXPECT_EQ(ValueOf(QStringLiteral("SELECT COUNT(*) FROM ESSAI WHERE CODE = 'L'")).toInt(), 0);
        conn->StartTransaction();
        // Blocks held in memory must be forgotten with the rollback. After the case of 40 rows,
        // which made 41 draws, an allocator that went on from its block would give stored + 42.
        EXPECT_EQ(blocks->Next(QStringLiteral("A")), stored + 1);
        conn->Commit();
        EXPECT_EQ(StoredCounter(*conn, QStringLiteral("A")), stored + 1);
    }
}

TEST_F(IdentifierBlocks, TwoWorkstationsDrawingAtOnceGetUniqueIdentifiersContiguousInEachTransaction)
{
    // Each worker builds its own allocator on its own connection, so the one of the fixture is not
    // needed.
    blocks.reset();
    constexpr int kTransactions = 12;
    struct Drawn
    {
        std::vector<qint64> ids;
        bool committed;
    };
    // Each worker touches only its own slot of drawn, failure and conns, and the main thread reads
    // the results after both joins, so no lock is needed.
    std::vector<Drawn> drawn[2];
    QString failure[2];
    std::unique_ptr<TDatabase> conns[2] = {std::make_unique<TDatabase>(QStringLiteral("poste-a")),
                                           std::make_unique<TDatabase>(QStringLiteral("poste-b"))};
    for (auto &c : conns)
        c->SetProfile(db->Profile());
    auto work = [&](int w) {
        try {
            TDatabase &c = *conns[w];
            // Opened by the worker itself, because Qt ties a database connection to the thread
            // that created it.
            c.Open();
            TIdentifierBlocks mine(c, QStringLiteral("COMPTEURS_ESSAI"), QStringLiteral("NOM"),
                                   QStringLiteral("VALEUR"));
            for (int t = 0; t < kTransactions; ++t) {
                Drawn d;
                // Sizes that cross several blocks; every third transaction is rolled back.
                const int n = 1 + (t * 37 + w * 11) % 90;
                // Transactions 2, 5, 8 and 11 are rolled back. The sizes stay between 1 and 90:
                // for t = 5 they are 1 + 185 % 90 = 6 in the first worker and 1 + 196 % 90 = 17 in
                // the second.
                d.committed = t % 3 != 2;
                c.StartTransaction();
                for (int i = 0; i < n; ++i)
                    d.ids.push_back(mine.Next(QStringLiteral("A")));
                if (d.committed)
                    c.Commit();
                else
                    c.Rollback();
                drawn[w].push_back(std::move(d));
            }
            c.Close();
        } catch (const Exception &e) {
            // An exception leaving the function of a std::thread would end the whole process, so
            // its message is kept for the main thread to report.
            failure[w] = e.Message();
        }
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    ASSERT_TRUE(failure[0].isEmpty()) << failure[0].toStdString();
    ASSERT_TRUE(failure[1].isEmpty()) << failure[1].toStdString();

    std::vector<qint64> committed;
    for (const auto &list : drawn) {
        ASSERT_EQ(static_cast<int>(list.size()), kTransactions);
        for (const Drawn &d : list) {
            for (size_t i = 1; i < d.ids.size(); ++i)
                ASSERT_EQ(d.ids[i], d.ids[i - 1] + 1) << "within one transaction";
            // Identifiers of a rolled-back transaction may be handed out again, even to the other
            // worker, so counting them would show false duplicates.
            if (d.committed)
                committed.insert(committed.end(), d.ids.begin(), d.ids.end());
        }
    }
    std::sort(committed.begin(), committed.end());
    // Unique, with no hole: the rolled-back draws and the unused parts of the
    // blocks went back to the counter.
    ASSERT_FALSE(committed.empty());
    EXPECT_EQ(committed.front(), kStart + 1);
    for (size_t i = 1; i < committed.size(); ++i)
        ASSERT_EQ(committed[i], committed[i - 1] + 1);
    // The committed transactions draw 318 identifiers in one worker and 316 in the other, so the
    // counter ends at 500 + 634 = 1134 however the threads interleave.
    EXPECT_EQ(StoredCounter(*conn, QStringLiteral("A")), committed.back());
}

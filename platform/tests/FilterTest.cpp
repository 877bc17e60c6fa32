/*
 * Sets a filter function on TQuery and checks what navigation, counting, searching and editing
 * make of the hidden rows. Each case opens a new query on a table brought back to the same rows,
 * runs one action, then compares the cursor's state and last of all the ids met by Walk, which
 * itself moves the cursor. The second test covers an empty view and a rollback. Together they fix
 * one rule: the filter is applied when rows are read or the filter changes, not when a row is
 * posted.
 */
#include "platform/tests/DatasetFixture.h"

#include <functional>

namespace {

// Five rows, codes A B C B A; the filter hides the B rows (ids 2 and 4).
class FilteredQuery : public Dataset
{
protected:
    void SetUp() override
    {
        // The base comes first, as the insert below needs its connection and its table with ids 1
        // to 3.
        Dataset::SetUp();
        conn->Execute(QStringLiteral("INSERT INTO ESSAI (ESSAI_ID, NOM, CODE) VALUES (4, 'Martin', 'B'), "
                                     "(5, 'Petit', 'A')"));
    }

    static bool NotB(TQuery &q) { return q.FieldByName(QStringLiteral("CODE")).AsString() != QLatin1String("B"); }

    static int Id(TQuery &q) { return q.FieldByName(QStringLiteral("ESSAI_ID")).AsInteger(); }

    // The ids met from First to Eof.
    static QList<int> Walk(TQuery &q)
    {
        // Leaves the query at Eof, so callers read the current row, RecNo and Eof beforehand.
        QList<int> ids;
        q.First();
        while (!q.Eof()) {
            ids << Id(q);
            q.Next();
        }
        return ids;
    }
};

TEST_F(FilteredQuery, NavigationCountsAndLocateSeeOnlyAcceptedRows)
{
    const struct
    {
        const char *name;
        std::function<void(TQuery &)> act;
        int current;     // ESSAI_ID of the current row afterwards (0: none)
        // Counted from 1 among the visible rows: id 3 is record 2 because id 2 is hidden.
        int recNo;
        QList<int> rows; // from First to Eof
        bool eof = false;
    } cases[] = {
        {"opened filtered", [](TQuery &) {}, 1, 1, {1, 3, 5}},
        {"Next skips a hidden row", [](TQuery &q) { q.Next(); }, 3, 2, {1, 3, 5}},
        {"Last then Prior", [](TQuery &q) { q.Last(); q.Prior(); }, 3, 2, {1, 3, 5}},
        {"MoveBy beyond the last", [](TQuery &q) { q.MoveBy(7); }, 5, 3, {1, 3, 5}, true},
        {"SetRecNo counts visible rows", [](TQuery &q) { q.SetRecNo(3); }, 5, 3, {1, 3, 5}},
        {"Locate of a hidden row fails",
         [](TQuery &q) {
             // Moving off the first row beforehand shows that a failed Locate leaves the cursor
             // where it was, on id 3.
             q.Next();
             EXPECT_FALSE(q.Locate(QStringLiteral("ESSAI_ID"), 4));
         },
         3, 2, {1, 3, 5}},
        {"Locate of a visible row",
         [](TQuery &q) { EXPECT_TRUE(q.Locate(QStringLiteral("NOM"), QStringLiteral("Petit"))); }, 5, 3, {1, 3, 5}},
        {"a posted edit stays visible",
         [](TQuery &q) {
             q.Locate(QStringLiteral("ESSAI_ID"), 3);
             q.Edit();
             // Row 3 now fails the filter, yet it stays current and counted, since posting does
             // not judge it again.
             q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("B"));
             q.Post();
         },
         3, 2, {1, 3, 5}},
        {"an appended row stays reachable",
         [](TQuery &q) {
             // The new row has code B as well and is still shown, as fourth and last.
             q.Append();
             q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(6);
             q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("B"));
             q.Post();
         },
         6, 4, {1, 3, 5, 6}},
        {"reading again hides the posted row",
         [](TQuery &q) {
             q.Locate(QStringLiteral("ESSAI_ID"), 3);
             q.Edit();
             q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("B"));
             q.Post();
             // Closing and opening reads the rows again, so row 3 is judged on its new code and
             // drops out.
             q.Close();
             q.Open();
         },
         1, 1, {1, 5}},
        {"Reopen applies it at the next use",
         [](TQuery &q) {
             q.Locate(QStringLiteral("ESSAI_ID"), 5);
             q.Edit();
             q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("B"));
             q.Post();
             q.Reopen();
         },
         1, 1, {1, 3}},
        {"Delete moves to the next visible row",
         [](TQuery &q) {
             // Id 5 takes the place of the deleted row and its record number, 2.
             q.Locate(QStringLiteral("ESSAI_ID"), 3);
             q.Delete();
         },
         5, 2, {1, 5}},
        {"cleared on the open query (Last left Eof set)",
         [](TQuery &q) {
             // The cursor stays on id 5, but its record number goes from 3 to 5 because hidden
             // rows count again.
             q.Last();
             q.ClearFilter();
         },
         5, 5, {1, 2, 3, 4, 5}, true},
        {"set again: a hidden current row moves to the first visible",
         [](TQuery &q) {
             // Id 5 has code A and becomes hidden, so the cursor goes to id 2 and Eof, set by
             // Last, is cleared.
             q.Last();
             q.SetFilter([](TQuery &r) { return r.FieldByName(QStringLiteral("CODE")).AsString() != "A"; });
         },
         2, 1, {2, 3, 4}},
        {"every row refused",
         [](TQuery &q) { q.SetFilter([](TQuery &) { return false; }); }, 0, 0, {}, true},
    };
    for (const auto &c : cases) {
        // Undoes what earlier cases wrote: the appended row 6 and the codes of rows 3 and 5.
        // Without this a case would depend on those before it.
        conn->Execute(QStringLiteral("DELETE FROM ESSAI WHERE ESSAI_ID = 6"));
        conn->Execute(QStringLiteral("UPDATE ESSAI SET CODE = 'C' WHERE ESSAI_ID = 3"));
        conn->Execute(QStringLiteral("UPDATE ESSAI SET CODE = 'A' WHERE ESSAI_ID = 5"));
        // The Delete case removes row 3, which the update above cannot bring back.
        if (ValueOf(QStringLiteral("SELECT COUNT(*) FROM ESSAI WHERE ESSAI_ID = 3")).toInt() == 0)
            conn->Execute(QStringLiteral("INSERT INTO ESSAI (ESSAI_ID, NOM, CODE) VALUES (3, 'Éloïse', 'C')"));
        LIVE(q, QStringLiteral("SELECT * FROM ESSAI ORDER BY ESSAI_ID"));
        q.SetFilter(NotB);
        q.Open();
        c.act(q);
        // An empty view has no current row to read an id from, so 0 stands for none.
        EXPECT_EQ(q.IsEmpty() ? 0 : Id(q), c.current) << c.name;
        EXPECT_EQ(q.RecNo(), c.current ? c.recNo : 0) << c.name;
        EXPECT_EQ(q.Eof(), c.eof) << c.name;
        EXPECT_EQ(q.RecordCount(), static_cast<int>(c.rows.size())) << c.name;
        EXPECT_EQ(Walk(q), c.rows) << c.name;
    }
    // Hidden rows are only hidden: the table still holds them.
    EXPECT_EQ(ValueOf(QStringLiteral("SELECT COUNT(*) FROM ESSAI WHERE CODE = 'B'")).toInt(), 2);
}

// Editing an empty view adds a row; rolling back gives the rows as read,
// filtered again.
TEST_F(FilteredQuery, EmptyViewAndRollback)
{
    LIVE(q, QStringLiteral("SELECT * FROM ESSAI ORDER BY ESSAI_ID"));
    q.SetFilter([](TQuery &) { return false; });
    q.Open();
    // The table has five rows but the view has none, so there is nothing to edit and Edit starts
    // an insert.
    q.Edit();
    EXPECT_EQ(q.State(), TDataSetState::dsInsert);
    q.Cancel();

    q.SetFilter(NotB);
    // The transaction has to begin before the edits, or Rollback would have nothing to undo.
    conn->StartTransaction();
    q.Locate(QStringLiteral("ESSAI_ID"), 3);
    q.Edit();
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("B"));
    q.Post();
    q.Append();
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(7);
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("B"));
    q.Post();
    EXPECT_EQ(Walk(q), (QList<int>{1, 3, 5, 7}));
    conn->Rollback();
    // No Close or Open is called here: after the rollback the query itself gives row 3 with its
    // old code C and no longer has row 7.
    EXPECT_EQ(Walk(q), (QList<int>{1, 3, 5}));
    EXPECT_EQ(q.RecordCount(), 3);
}

} // namespace

/*
 * Runs TQuery and TDatabase against a real test database, from navigation and typed reads to live
 * edits, conflicts, scripts and error kinds. Fixture tests start from three ESSAI rows: 1 Dupont,
 * 2 durand with NULL quantity, amount and date, and 3 Éloïse. Plain queries read; those built with
 * LIVE also write, and a second query or a reopen then shows what reached the table. Database
 * failures are told apart by the Kind of the EDatabaseError. The DatabaseOpen tests use no fixture
 * and set connection profiles on a TDatabase of their own.
 */
#include <gtest/gtest.h>

#include <QFileInfo>

#include "core/base/Exception.h"
#include "platform/tests/DatasetFixture.h"

TEST_F(Dataset, FetchesAllRowsAndNavigates)
{
    TQuery q(conn.get());
    // Successive Add calls build one statement, so the order clause may stand on its own line.
    q.SQL().Add(QStringLiteral("select * from ESSAI"));
    q.SQL().Add(QStringLiteral("order by ESSAI_ID"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_TRUE(q.Bof());
    EXPECT_FALSE(q.Eof());
    QStringList names;
    while (!q.Eof()) {
        // The lower-case name checks that field lookup ignores case.
        names << q.FieldByName(QStringLiteral("nom")).AsString();
        q.Next();
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("Dupont"), QStringLiteral("durand"), QStringLiteral("Éloïse")}));
    // Running past the end sets Eof but leaves the cursor on row 3, which is why the Prior below
    // lands on row 2 and not on row 3.
    EXPECT_EQ(q.RecNo(), 3);
    q.Prior();
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    q.First();
    // Prior on the first row does not move; it only raises Bof, and RecNo stays 1.
    q.Prior();
    EXPECT_TRUE(q.Bof());
    EXPECT_EQ(q.RecNo(), 1);
    q.Last();
    // Last raises Eof at once although the cursor is on a real row, so a "while not Eof" loop
    // started here would read nothing.
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    EXPECT_THROW(q.FieldByName(QStringLiteral("NOPE")), EDatabaseError);
}

TEST_F(Dataset, TypedFieldsReadTheStoredForms)
{
    TQuery q(conn.get());
    q.SQL().Add(QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM")).DataType(), TFieldType::ftString);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NOM")).Size(), 10);
    EXPECT_EQ(q.FieldByName(QStringLiteral("MONTANT")).DataType(), TFieldType::ftCurrency);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATE_ESSAI")).DataType(), TFieldType::ftDateTime);
    // Raw counts ten-thousandths: 12.5 * 10000 = 125000. The 0.0001 of row 3 is therefore the
    // smallest step, raw 1.
    EXPECT_EQ(q.FieldByName(QStringLiteral("MONTANT")).AsCurrency().Raw(), 125000);
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATE_ESSAI")).AsDateTime(), TDateTime::EncodeDateTime(2024, 3, 7, 9, 5, 3));
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATE_ESSAI")).AsString(), QStringLiteral("07/03/2024 09:05:03"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("MONTANT")).AsString(), QStringLiteral("12,5"));
    q.Next();
    // A NULL reads as the zero of each type (0, empty text, zero date), so only IsNull tells it
    // from a stored zero.
    for (const char *col : {"QUANTITE", "MONTANT", "DATE_ESSAI", "DONNEES"}) {
        TField &f = q.FieldByName(QString::fromLatin1(col));
        EXPECT_TRUE(f.IsNull()) << col;
        EXPECT_EQ(f.AsInteger(), 0) << col;
        EXPECT_TRUE(f.AsString().isEmpty()) << col;
        EXPECT_TRUE(f.AsDateTime().IsZero()) << col;
    }
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("MONTANT")).AsCurrency().Raw(), 1);
    // A time of midnight is left out of the text, whereas row 1 above shows its 09:05:03.
    EXPECT_EQ(q.FieldByName(QStringLiteral("DATE_ESSAI")).AsString(), QStringLiteral("01/09/2023"));
}

TEST_F(Dataset, AppendEditDeleteWriteTheTable)
{
    LIVE(q, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(4);
    // NOM holds 10 characters, and a longer text is cut rather than refused: the check below finds
    // "Un nom bie".
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Un nom bien trop long"));
    q.FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(Currency::FromRaw(-123456));
    q.FieldByName(QStringLiteral("DATE_ESSAI")).SetAsDateTime(TDateTime::EncodeDateTime(2025, 12, 31, 23, 59, 58));
    // The length 3 is required: the data starts with a zero byte, at which a plain C string would
    // end, giving an empty array.
    q.FieldByName(QStringLiteral("DONNEES")).SetAsBytes(QByteArray("\x00\x01\xff", 3));
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("D"));
    q.Post();
    EXPECT_EQ(q.RecordCount(), 4);
    // The posted row joins the rows already held, at the end, without reopening the query.
    EXPECT_EQ(q.RecNo(), 4);

    q.Locate(QStringLiteral("ESSAI_ID"), 2);
    q.Edit();
    q.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(9);
    q.Post();
    q.Locate(QStringLiteral("ESSAI_ID"), 1);
    q.Delete();
    EXPECT_EQ(q.RecordCount(), 3);
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);  // the cursor moves to the next row

    // Read through a separate query, so that the values come from the table and not from the rows
    // q keeps in memory.
    TQuery check(conn.get());
    check.SQL().Add(QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    check.Open();
    ASSERT_EQ(check.RecordCount(), 3);
    // Row 1 is gone, so the first row is now row 2 with its new quantity.
    EXPECT_EQ(check.FieldByName(QStringLiteral("QUANTITE")).AsInteger(), 9);
    check.Last();
    EXPECT_EQ(check.FieldByName(QStringLiteral("NOM")).AsString(), QStringLiteral("Un nom bie"));
    EXPECT_EQ(check.FieldByName(QStringLiteral("MONTANT")).AsCurrency().Raw(), -123456);
    EXPECT_EQ(check.FieldByName(QStringLiteral("DATE_ESSAI")).AsDateTime(),
              TDateTime::EncodeDateTime(2025, 12, 31, 23, 59, 58));
    EXPECT_EQ(check.FieldByName(QStringLiteral("DONNEES")).AsBytes(), QByteArray("\x00\x01\xff", 3));
}

TEST_F(Dataset, EditOfAnEmptyQueryInsertsAndCancelDropsChanges)
{
    LIVE(q, QStringLiteral("select * from ESSAI where ESSAI_ID > 100"));
    q.Open();
    q.Edit();
    // With no row to change, Edit switches to inserting. Code that calls Edit must therefore not
    // assume that a row exists; Cancel then drops the new row and the count returns to 0.
    EXPECT_EQ(q.State(), TDataSetState::dsInsert);
    q.Cancel();
    EXPECT_EQ(q.RecordCount(), 0);

    LIVE(all, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    all.Open();
    // The query has just been opened, so this edits row 1, Dupont.
    all.Edit();
    all.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Autre"));
    all.Cancel();
    EXPECT_EQ(all.FieldByName(QStringLiteral("NOM")).AsString(), QStringLiteral("Dupont"));
    // Moving while editing posts the change, as a grid does.
    all.Edit();
    all.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Posté"));
    all.Next();
    // Closing and reopening forces a fresh read. The cursor is back on row 1, where the name must
    // be the one written by Next without a call to Post.
    all.Close();
    all.Open();
    EXPECT_EQ(all.FieldByName(QStringLiteral("NOM")).AsString(), QStringLiteral("Posté"));
}

TEST_F(Dataset, ReadOnlyQueriesRefuseChanges)
{
    TQuery q(conn.get());
    q.SQL().Add(QStringLiteral("select * from ESSAI"));
    q.Open();
    // Without SetRequestLive both ways in are closed: starting an edit and setting a field
    // directly.
    EXPECT_THROW(q.Edit(), EDatabaseError);
    EXPECT_THROW(q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("x")), EDatabaseError);
    LIVE(live, QStringLiteral("select * from ESSAI"));
    live.Open();
    // Locks one column of a query that is otherwise editable: Edit succeeds and only the write to
    // CODE throws.
    live.SetFieldReadOnly(QStringLiteral("CODE"));
    live.Edit();
    EXPECT_THROW(live.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("Z")), EDatabaseError);
}

TEST_F(Dataset, LocateByNameOrPositionExactOrNot)
{
    TQuery q(conn.get());
    q.SQL().Add(QStringLiteral("select ESSAI_ID, NOM, CODE, DATE_ESSAI from ESSAI order by ESSAI_ID"));
    q.Open();
    // Starting from the last row shows that Locate also searches the rows before the cursor:
    // durand is row 2.
    q.Last();
    // Without options the comparison is exact, so DURAND does not match the stored durand.
    EXPECT_FALSE(q.Locate(QStringLiteral("NOM"), QStringLiteral("DURAND")));
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);  // a failed locate does not move
    EXPECT_TRUE(q.Locate(QStringLiteral("NOM"), QStringLiteral("DURAND"), loCaseInsensitive));
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    // The partial option accepts a beginning of the value, and ignoring case must also cover
    // accented letters: "éLo" finds "Éloïse".
    EXPECT_TRUE(q.Locate(QStringLiteral("NOM"), QStringLiteral("éLo"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
    // Columns are separated by semicolons and the values follow in the same order. All must match
    // in one row: Dupont with B fails below because B belongs to row 2.
    EXPECT_TRUE(q.Locate(QStringLiteral("NOM;CODE"), QVariantList{QStringLiteral("Dupont"), QStringLiteral("A")}));
    EXPECT_EQ(q.Fields(0).AsInteger(), 1);
    EXPECT_FALSE(q.Locate(QStringLiteral("NOM;CODE"), QVariantList{QStringLiteral("Dupont"), QStringLiteral("B")}));
    // Columns are given here by position in the select list, 0 being ESSAI_ID, and the text "2"
    // matches the integer 2.
    EXPECT_TRUE(q.LocateByIndex({0}, {QStringLiteral("2")}));
    EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("durand"));
    // A null value looks for a NULL column, which only row 2 has.
    EXPECT_TRUE(q.Locate(QStringLiteral("DATE_ESSAI"), QVariant()));
    EXPECT_EQ(q.Fields(0).AsInteger(), 2);
    EXPECT_TRUE(q.Locate(QStringLiteral("DATE_ESSAI"), QVariant(TDateTime::EncodeDate(2023, 9, 1).ToDateTime())));
    EXPECT_EQ(q.Fields(0).AsInteger(), 3);
}

TEST_F(Dataset, ParametersTakeTheSettersType)
{
    TQuery q(conn.get());
    q.SQL().Add(QStringLiteral("select NOM from ESSAI where ESSAI_ID = :sEleveID or (CODE = :sCode and CODE <> ':x')"));
    q.SQL().Add(QStringLiteral("or CODE = :sCode"));
    // Counts distinct names: sCode appears twice but is one parameter, and ':x' inside quotes is
    // plain text.
    EXPECT_EQ(q.ParamCount(), 2);
    q.ParamByName(QStringLiteral("sEleveID")).SetAsInteger(1);
    // Parameter names ignore case, as field names do.
    q.ParamByName(QStringLiteral("SCODE")).SetAsString(QStringLiteral("C"));
    q.Open();
    // Row 1 comes from its id and row 3 from its code C.
    EXPECT_EQ(q.RecordCount(), 2);
    // A value is data, never SQL.
    q.Close();
    // Pasted into the statement, this text would make the condition true for all three rows. Bound
    // as a value it equals no code, so only row 1 remains, found by sEleveID, whose value survived
    // the Close.
    q.ParamByName(QStringLiteral("sCode")).SetAsString(QStringLiteral("x' or '1'='1"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_THROW(q.ParamByName(QStringLiteral("absent")), EDatabaseError);

    TQuery d(conn.get());
    d.SQL().Add(QStringLiteral("select count(*) from ESSAI where DATE_ESSAI >= :dtDebut"));
    d.ParamByName(QStringLiteral("dtDebut")).SetAsDateTime(TDateTime::EncodeDate(2024, 1, 1));
    d.Open();
    // Only row 1, of March 2024, counts. Row 3 is from 2023, and the NULL date of row 2 satisfies
    // no comparison.
    EXPECT_EQ(d.Fields(0).AsInteger(), 1);
}

TEST_F(Dataset, ScriptsRunEveryStatement)
{
    TQuery q(conn.get());
    // The semicolon inside 'a;b' must not split the statement; the one after the parenthesis does.
    q.SQL().Add(QStringLiteral("insert into ESSAI (ESSAI_ID, NOM, CODE) values (:i, 'a;b', 'X');"));
    q.SQL().Add(QStringLiteral("update ESSAI set QUANTITE = :i where ESSAI_ID = :i;"));
    q.SQL().Add(QStringLiteral("delete from ESSAI where ESSAI_ID = 1"));
    // One value serves each :i of the script, in the insert and twice in the update.
    q.ParamByName(QStringLiteral("i")).SetAsInteger(10);
    q.ExecSQL();
    // Each of the three statements touches one row; a total over the script would be 3.
    EXPECT_EQ(q.RowsAffected(), 1);
    TQuery c(conn.get());
    c.SQL().Add(QStringLiteral("select QUANTITE, NOM from ESSAI where ESSAI_ID = 10 or ESSAI_ID = 1"));
    c.Open();
    // One row proves that both ends of the script ran: row 10 was inserted and row 1 deleted.
    ASSERT_EQ(c.RecordCount(), 1);
    EXPECT_EQ(c.Fields(0).AsInteger(), 10);
    EXPECT_EQ(c.Fields(1).AsString(), QStringLiteral("a;b"));
}

TEST_F(Dataset, SecondWorkstationPostFailsAndNothingIsLost)
{
    // A second connection to the same database plays the other workstation.
    auto other = db->Connect(QStringLiteral("dbitm-other"));
    LIVE(mine, QStringLiteral("select * from ESSAI where ESSAI_ID = 1"));
    LIVE(theirs, QStringLiteral("select * from ESSAI where ESSAI_ID = 1"), other.get());
    mine.Open();
    // Both queries must be open before the first Post, so that theirs holds the row as it was
    // before the change.
    theirs.Open();
    mine.Edit();
    mine.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Premier"));
    mine.Post();
    theirs.Edit();
    // A different column from the one mine changed: the post is still refused, since the check
    // covers the row and not just the edited field.
    theirs.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(99);
    try {
        theirs.Post();
        FAIL() << "the second post must be refused";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
    }
    // The refused edit is still pending: the user may cancel, re-read and retry.
    EXPECT_EQ(theirs.State(), TDataSetState::dsEdit);
    theirs.Cancel();
    theirs.Close();
    theirs.Open();
    // Only a new read brings in the other workstation's change; the retry then starts from current
    // values.
    EXPECT_EQ(theirs.FieldByName(QStringLiteral("NOM")).AsString(), QStringLiteral("Premier"));
    theirs.Edit();
    theirs.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(99);
    theirs.Post();
    TQuery c(conn.get());
    c.SQL().Add(QStringLiteral("select NOM, QUANTITE from ESSAI where ESSAI_ID = 1"));
    c.Open();
    // Both changes must be present: the retry wrote its quantity without putting back the old
    // name.
    EXPECT_EQ(c.Fields(0).AsString(), QStringLiteral("Premier"));
    EXPECT_EQ(c.Fields(1).AsInteger(), 99);

    // Deleting a row that someone else deleted is refused the same way.
    LIVE(gone, QStringLiteral("select * from ESSAI where ESSAI_ID = 2"));
    gone.Open();
    // The row vanishes behind the back of gone, which still holds it in memory.
    other->Execute(QStringLiteral("delete from ESSAI where ESSAI_ID = 2"));
    try {
        gone.Delete();
        FAIL() << "deleting a vanished row must be refused";
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::RowChanged);
    }
}

TEST_F(Dataset, KeylessTablesAreFoundByAllTheirValues)
{
    // Both rows share A = 'x', so only B tells them apart, and in one of them it is NULL.
    conn->Execute(QStringLiteral("insert into SANS_CLE (A, B) values ('x', 1), ('x', NULL)"));
    LIVE(q, QStringLiteral("select * from SANS_CLE order by B"));
    q.Open();
    // Locating the NULL avoids relying on its place in the sort, which differs between database
    // engines.
    q.Locate(QStringLiteral("B"), QVariant());
    q.Edit();
    q.FieldByName(QStringLiteral("B")).SetAsInteger(2);
    // The update has to look for B with a NULL test: in SQL, "B = NULL" is true for no row. The
    // first row, with B = 1, must stay as it is.
    q.Post();
    TQuery c(conn.get());
    c.SQL().Add(QStringLiteral("select B from SANS_CLE order by B"));
    c.Open();
    EXPECT_EQ(c.Fields(0).AsInteger(), 1);
    c.Next();
    EXPECT_EQ(c.Fields(0).AsInteger(), 2);
}

TEST_F(Dataset, UniqueIndexesRefuseDuplicatesEvenThroughNulls)
{
    conn->Execute(QStringLiteral("insert into PAIRE_UNIQUE (A, B) values ('x', NULL), ('x', 1), ('y', NULL)"));
    // The index sees B as COALESCE(B, 0). The first case is therefore the pair ('x', 0) a second
    // time and is refused, while ('z', NULL) passes because its A is new.
    const struct
    {
        const char *values;
        bool refused;
    } cases[] = {{"('x', NULL)", true}, {"('x', 1)", true}, {"('x', 2)", false}, {"('z', NULL)", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values);
        try {
            conn->Execute(QStringLiteral("insert into PAIRE_UNIQUE (A, B) values ") + QString::fromLatin1(c.values));
            // Reached only when the insert went through, so a case marked as refused fails here.
            EXPECT_FALSE(c.refused);
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(c.refused) << e.Message().toStdString();
            EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation);
        }
    }
}

TEST_F(Dataset, DriverErrorsAreClassified)
{
    LIVE(q, QStringLiteral("select * from ESSAI"));
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(1);
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("Z"));
    // Starts as Other, so the later check on seen fails if OnPostError is not called.
    EDatabaseError seen(DbErrorKind::Other, QString());
    q.OnPostError = [&](TQuery &, const EDatabaseError &e) { seen = e; };
    try {
        q.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        // Id 1 already exists, while CODE is filled in, so the key is the only rule broken.
        EXPECT_EQ(e.Kind(), DbErrorKind::KeyViolation) << e.Message().toStdString();
    }
    EXPECT_EQ(seen.Kind(), DbErrorKind::KeyViolation);
    // The refused row is still being inserted, so it can be corrected and posted again. A free id
    // with a cleared CODE now leaves only the NOT NULL rule broken.
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(50);
    q.FieldByName(QStringLiteral("CODE")).Clear();
    try {
        q.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::NotNull);
    }
    try {
        conn->Execute(QStringLiteral("select * from TABLE_ABSENTE"));
        FAIL();
    } catch (const EDatabaseError &e) {
        // An error with no kind of its own is reported as Other, with its message kept.
        EXPECT_EQ(e.Kind(), DbErrorKind::Other);
        EXPECT_FALSE(e.Message().isEmpty());
    }
}

TEST_F(Dataset, HooksAbortSilentlyAndCalculateFields)
{
    LIVE(q, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    // The field is declared and the hooks are set before Open, so the first row already has its
    // label when it is read below.
    q.AddCalculatedField(QStringLiteral("LIBELLE"), TFieldType::ftString, 40);
    q.OnCalcFields = [](TQuery &d) {
        d.FieldByName(QStringLiteral("LIBELLE")).SetAsString(d.FieldByName(QStringLiteral("NOM")).AsString() + " (" +
                                                            d.FieldByName(QStringLiteral("CODE")).AsString() + ")");
    };
    // Runs before the row is written; Abort leaves Post by way of EAbort, which the caller sees as
    // an exception.
    q.BeforePost = [](TQuery &d) {
        if (d.FieldByName(QStringLiteral("NOM")).AsString().isEmpty())
            Abort();
    };
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("LIBELLE")).AsString(), QStringLiteral("Dupont (A)"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("LIBELLE")).Calculated());
    q.Edit();
    q.FieldByName(QStringLiteral("NOM")).Clear();
    EXPECT_THROW(q.Post(), EAbort);
    // The aborted Post keeps the edit open, so the name can be filled in and posted without a new
    // Edit.
    EXPECT_EQ(q.State(), TDataSetState::dsEdit);
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QStringLiteral("Martin"));
    q.Post();
    // The label is computed again from the new name, not kept from the time of opening.
    EXPECT_EQ(q.FieldByName(QStringLiteral("LIBELLE")).AsString(), QStringLiteral("Martin (A)"));
}

TEST_F(Dataset, TransactionsRollBack)
{
    conn->StartTransaction();
    conn->Execute(QStringLiteral("delete from ESSAI"));
    // Transactions do not nest. The refused call must leave the first one open, since the Rollback
    // below still has to bring back the three rows.
    EXPECT_THROW(conn->StartTransaction(), EDatabaseError);
    conn->Rollback();
    TQuery c(conn.get());
    c.SQL().Add(QStringLiteral("select count(*) from ESSAI"));
    c.Open();
    EXPECT_EQ(c.Fields(0).AsInteger(), 3);
}

TEST_F(Dataset, ServerFunctionsKeepTheQueriesShape)
{
    TQuery q(conn.get());
    // These function names must work on whichever engine the tests run. Row 1 gives the expected
    // values: Dupont has 6 letters, begins with "Dup", ends with "nt" and is dated 2024-03-07.
    q.SQL().Add(QStringLiteral("select isnull(QUANTITE, 0) Q, len(NOM) L, left(NOM, 3) G, right(NOM, 2) D, "
                               "upper(NOM) U, year(DATE_ESSAI) Y, month(DATE_ESSAI) M, day(DATE_ESSAI) J, "
                               "getdate() N from ESSAI order by ESSAI_ID"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("Q")).AsInteger(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("L")).AsInteger(), 6);
    EXPECT_EQ(q.FieldByName(QStringLiteral("G")).AsString(), QStringLiteral("Dup"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("D")).AsString(), QStringLiteral("nt"));
    EXPECT_EQ(q.FieldByName(QStringLiteral("Y")).AsInteger(), 2024);
    EXPECT_EQ(q.FieldByName(QStringLiteral("M")).AsInteger(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("J")).AsInteger(), 7);
    // The current time changes with each run, so only a lower bound can be checked.
    EXPECT_GT(q.FieldByName(QStringLiteral("N")).AsDateTime(), TDateTime::EncodeDate(2020, 1, 1));
    q.Next();
    // Row 2 has a NULL quantity, which isnull replaces with 0.
    EXPECT_EQ(q.FieldByName(QStringLiteral("Q")).AsInteger(), 0);
    q.Next();
    // Accented letters must be raised too, which SQLite's built-in upper does not do by default.
    EXPECT_EQ(q.FieldByName(QStringLiteral("U")).AsString(), QStringLiteral("ÉLOÏSE"));
}

TEST(DatabaseOpen, MissingSqliteFileIsNotCreated)
{
    QTemporaryDir dir;
    TDatabase db(QStringLiteral("absent"));
    TConnectionProfile p;
    p.path = dir.filePath(QStringLiteral("nowhere.db"));
    db.SetProfile(p);
    try {
        db.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::CannotConnect);
    }
    // SQLite by default creates a missing file when opening it, which would turn a wrong path into
    // an empty database.
    EXPECT_FALSE(QFileInfo::exists(p.path));

    QFile junk(dir.filePath(QStringLiteral("junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // The file exists but is no database. SQLite reads the header only on first access, so Open
    // has to go as far as reading to report this.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    p.path = junk.fileName();
    // The same TDatabase is used again after its failed Open, with a new profile.
    db.SetProfile(p);
    try {
        db.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::CannotConnect);
    }
}

TEST(DatabaseOpen, ServerErrorsAreClassified)
{
    if (!TestDatabase::UsesPostgres())
        GTEST_SKIP() << "needs the PostgreSQL test server";
    TDatabase db(QStringLiteral("pg"));
    TConnectionProfile p = TestDatabase::ServerProfile(QStringLiteral("postgres"));
    // The server and database of the profile are kept and only the user is wrong, so the failure
    // must be LoginRefused rather than CannotConnect.
    p.user = QStringLiteral("personne_inconnue");
    db.SetProfile(p);
    try {
        db.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::LoginRefused);
    }
    // The profile is built afresh to drop the unknown user; now only the database name is wrong.
    p = TestDatabase::ServerProfile(QStringLiteral("base_absente"));
    db.SetProfile(p);
    try {
        db.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::CannotConnect);
    }
    p = TestDatabase::ServerProfile(QStringLiteral("postgres"));
    p.port = 1;  // nothing listens there
    db.SetProfile(p);
    try {
        db.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Kind(), DbErrorKind::CannotConnect);
    }
}

// A text set to the null string is stored as NULL: the row kept after the
// insert must say so too, or the next update of it through the same query
// is refused as changed by another workstation.
TEST_F(Dataset, ANullTextInsertedThenUpdatedThroughTheSameQuery)
{
    LIVE(q, QStringLiteral("select * from ESSAI order by ESSAI_ID"));
    q.Open();
    q.Append();
    q.FieldByName(QStringLiteral("ESSAI_ID")).SetAsInteger(7);
    // QString() is null, not merely empty, and this difference is what the test is about.
    q.FieldByName(QStringLiteral("NOM")).SetAsString(QString());
    q.FieldByName(QStringLiteral("CODE")).SetAsString(QStringLiteral("N"));
    q.Post();
    EXPECT_TRUE(q.FieldByName(QStringLiteral("NOM")).IsNull());
    // The cursor is still on the row just posted, so this edits row 7 from the values kept in
    // memory, without rereading it.
    q.Edit();
    q.FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(3);
    EXPECT_NO_THROW(q.Post());
}

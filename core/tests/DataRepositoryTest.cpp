/*
 * Runs TDataRepository against a live test database and checks what it leaves behind. A test
 * creates its own tables on the fixture's connection, hands the repository a script or calls its
 * row methods, then compares the return value, the Failures() and Log() kept by the repository,
 * and the stored rows read back by query. Errors come back as return values rather than
 * exceptions, so one test can run on through several failing operations.
 */
#include <gtest/gtest.h>

#include "core/Class_DataRepository.h"
#include "core/CoreSchema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/database/TestDatabase.h"

#include <functional>
#include <memory>

namespace {

class DataRepositoryTest : public ::testing::Test
{
protected:
    // The test database is built from the registered schema.
    static void SetUpTestSuite() { RegisterCoreSchema(); }
    // Members are initialised in declaration order, so db must stay declared above conn: the
    // connection is made from it, and is also destroyed before it.
    DataRepositoryTest() : conn(db.Connect()) {}

    // "ID:NOM" of each row, by ID.
    QStringList Rows(const QString &table)
    {
        TQuery q(conn.get());
        // Sorting on the first column makes the result independent of storage order. The table
        // name goes into the SQL text as it is, so pass only fixed names.
        q.SQL().Add(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        q.Open();
        QStringList rows;
        for (; !q.Eof(); q.Next()) {
            QStringList values;
            // Joins however many columns the table has, so a column added by a script shows up
            // too, as in "20:e:2". NULL is spelled out to keep it apart from an empty string,
            // which leaves nothing between two colons.
            for (int i = 0; i < q.FieldCount(); ++i)
                values << (q.Fields(i).IsNull() ? QStringLiteral("NULL") : q.Fields(i).AsString());
            rows << values.join(QLatin1Char(':'));
        }
        return rows;
    }
    // PostgreSQL has no BLOB type; its binary column type is BYTEA.
    static QString Blob() { return TestDatabase::UsesPostgres() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"); }

    TestDatabase db;
    std::unique_ptr<TDatabase> conn;
};

// The primary key matters here: the cases provoke their failures by inserting the same ID twice.
const char kEssai[] = "CREATE TABLE T_ESSAI (ID integer PRIMARY KEY, NOM varchar(40))";

TEST_F(DataRepositoryTest, ScriptsRunBatchByBatchAndReportEveryFailure)
{
    // A separator is a line holding only "go", in either case, with spaces, tabs or a carriage
    // return around it. With "go;" the first three lines stay one batch, which the database
    // rejects, so rows 7 and 8 are both missing and only 9 is stored. Comment removal works on
    // whole lines: row 10 shares its line with a comment and is never inserted, and the "go"
    // inside the block comment splits nothing.
    const struct
    {
        const char *name;
        const char *script;
        QList<int> failingLines;
        QStringList rows;
    } cases[] = {
        {"go in its forms, last batch without go",
         "INSERT INTO T_ESSAI VALUES (1, 'a')\ngo\nINSERT INTO T_ESSAI VALUES (2, 'b')\n  GO  \n"
         "INSERT INTO T_ESSAI VALUES (3, 'c')\r\n\tGo\t\r\nINSERT INTO T_ESSAI VALUES (4, 'd')",
         {},
         {"1:a", "2:b", "3:c", "4:d"}},
        {"go inside a line is text",
         "INSERT INTO T_ESSAI (ID,\nNOM) VALUES (5,\n'go')\ngo\nINSERT INTO T_ESSAI VALUES (6,\n'GOTO')\ngo\n",
         {},
         {"5:go", "6:GOTO"}},
        {"go; is not a separator",
         "INSERT INTO T_ESSAI VALUES (7, 'a')\ngo;\nINSERT INTO T_ESSAI VALUES (8, 'b')\ngo\n"
         "INSERT INTO T_ESSAI VALUES (9, 'c')\ngo",
         {1},
         {"9:c"}},
        {"comments drop their lines whole",
         "INSERT INTO T_ESSAI VALUES (10, 'x') /* ligne perdue */\ngo\n/* un commentaire\n"
         "INSERT INTO T_ESSAI VALUES (11, 'dedans')\ngo\n*/\nINSERT INTO T_ESSAI VALUES (12, 'apres')\ngo\n"
         "-- commentaire de ligne\nINSERT INTO T_ESSAI VALUES (13, 'y')\ngo",
         {},
         {"12:apres", "13:y"}},
        {"blank batches are not sent", "go\n\ngo\n   \n\t\ngo\nINSERT INTO T_ESSAI VALUES (14, 'z')\ngo\ngo\n\n",
         {},
         {"14:z"}},
        {"failing batches reported, the others run",
         "INSERT INTO T_ESSAI VALUES (15, 'a')\ngo\nINSERT INTO T_ESSAI VALUES (15, 'doublon')\ngo\n\n"
         "INSERT INTO T_NULLE_PART VALUES (1)\ngo\nINSERT INTO T_ESSAI VALUES (16, 'b')",
         {3, 6},
         {"15:a", "16:b"}},
        {"a failing batch leaves nothing of itself",
         "INSERT INTO T_ESSAI VALUES (17, 'a');\nINSERT INTO T_ESSAI VALUES (17, 'b')\ngo\n"
         "INSERT INTO T_ESSAI VALUES (18, 'c'); INSERT INTO T_ESSAI VALUES (19, 'd')\ngo",
         {1},
         {"18:c", "19:d"}},
        {"guarded objects run again",
         "CREATE TABLE IF NOT EXISTS T_ESSAI (ID integer PRIMARY KEY, NOM varchar(40))\ngo\n"
         "ALTER TABLE T_ESSAI ADD COLUMN RANG integer\ngo\nUPDATE T_ESSAI SET RANG = 1\ngo\n"
         "INSERT INTO T_ESSAI (ID, NOM, RANG) VALUES (20, 'e', 2)",
         {},
         {"20:e:2"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each case because one of them adds the RANG column, which would otherwise
        // appear in the rows of any case placed after it.
        conn->Execute(QStringLiteral("DROP TABLE IF EXISTS T_ESSAI"));
        conn->Execute(QString::fromLatin1(kEssai));
        // A new repository per case keeps the failure list and the log limited to that case's
        // script.
        TDataRepository repo(conn.get());
        repo.SetScript(QString::fromUtf8(c.script));
        // The result is the number of batches that failed, so 0 means the whole script ran.
        EXPECT_EQ(repo.Execute(), c.failingLines.size());
        QList<int> lines;
        for (const TRepositoryFailure &f : repo.Failures()) {
            lines << f.line;
            EXPECT_FALSE(f.message.isEmpty());
            // The log is a list of strings, so the failed statement must be one complete entry,
            // not a part of a longer one.
            EXPECT_TRUE(repo.Log().contains(f.statement)) << f.statement.toStdString();
        }
        EXPECT_EQ(lines, c.failingLines);
        ASSERT_FALSE(repo.Log().isEmpty());
        EXPECT_EQ(repo.Log().last(), QStringLiteral("<fin du fichier log>"));
        // Two entries per failure plus the closing one: a clean run logs 1 entry, two failures log
        // 5. Batches that succeed leave no entry.
        EXPECT_EQ(repo.Log().size(), 2 * c.failingLines.size() + 1);
        EXPECT_EQ(Rows(QStringLiteral("T_ESSAI")), c.rows);
    }
}

TEST_F(DataRepositoryTest, AFailingBatchInTheCallersTransactionIsStillReported)
{
    conn->Execute(QString::fromLatin1(kEssai));
    TDataRepository repo(conn.get());
    repo.SetScript(QStringLiteral("INSERT INTO T_ESSAI VALUES (1, 'a')\ngo\nINSERT INTO T_ESSAI VALUES (1, 'b')\ngo"));
    conn->StartTransaction();
    EXPECT_EQ(repo.Execute(), 1);
    // Execute() must neither commit nor end the transaction it finds open. The first insert
    // succeeded, so row 1 would survive this rollback if the repository had committed it.
    conn->Rollback();
    EXPECT_EQ(Rows(QStringLiteral("T_ESSAI")), QStringList());
    ASSERT_EQ(repo.Failures().size(), 1);
    EXPECT_EQ(repo.Failures()[0].line, 3);
}

TEST_F(DataRepositoryTest, SingleRowsAreWrittenWithBoundValues)
{
    conn->Execute(QStringLiteral("CREATE TABLE T_DOCS (CODE_DOC varchar(10) PRIMARY KEY, DESCRIPTION varchar(100), "
                                 "CONTENU text, FLG_ADRESSE integer)"));
    conn->Execute(QStringLiteral("CREATE TABLE T_DOCUSER (DOC_ID integer PRIMARY KEY, CONTENU text)"));
    conn->Execute(QStringLiteral("INSERT INTO T_DOCS VALUES ('FRAISRAP1', 'Frais', "
                                 "'Compte BE00 1111 ; rappel BE00 1111.', NULL)"));
    conn->Execute(QStringLiteral("INSERT INTO T_DOCUSER VALUES (1001, NULL)"));
    conn->Execute(QStringLiteral("INSERT INTO T_DOCUSER VALUES (1002, 'déjà écrit')"));
    // One repository serves all the calls below, so the single check that Failures() is empty
    // covers every one of them.
    TDataRepository repo(conn.get());
    const QString docs = QStringLiteral("T_DOCS");

    // The apostrophes and double quotes would end a string pasted into SQL; as bound values they
    // are stored unchanged. The final true sets FLG_ADRESSE to 1.
    EXPECT_TRUE(repo.InsertRowIfAbsent(docs, QStringLiteral("CODE_DOC"), QStringLiteral("LTR'1"),
                                       QStringLiteral("DESCRIPTION"), QStringLiteral("Lettre d'absence"),
                                       QStringLiteral("CONTENU"), QStringLiteral("Madame, \"Monsieur\""), true));
    // A null QString is stored as empty text, not as NULL, and false leaves FLG_ADRESSE NULL.
    // Hence "LETRENPAR:Lettre de renvoi::NULL" in the expected rows.
    EXPECT_TRUE(repo.InsertRowIfAbsent(docs, QStringLiteral("CODE_DOC"), QStringLiteral("LETRENPAR"),
                                       QStringLiteral("DESCRIPTION"), QStringLiteral("Lettre de renvoi"),
                                       QStringLiteral("CONTENU"), QString(), false));
    // Present already: nothing changes.
    EXPECT_TRUE(repo.InsertRowIfAbsent(docs, QStringLiteral("CODE_DOC"), QStringLiteral("LTR'1"),
                                       QStringLiteral("DESCRIPTION"), QStringLiteral("Autre"),
                                       QStringLiteral("CONTENU"), QStringLiteral("autre"), false));
    // Both occurrences in the text are replaced by one call. The next call then removes " ;
    // rappel", which leaves the two markers separated by a single space.
    EXPECT_TRUE(repo.ReplaceInField(docs, QStringLiteral("CODE_DOC"), QStringLiteral("FRAISRAP1"),
                                    QStringLiteral("CONTENU"), QStringLiteral("BE00 1111"),
                                    QStringLiteral("[CompteBancaireEcole]")));
    // Replaced by nothing: the rest of the text stays.
    EXPECT_TRUE(repo.ReplaceInField(docs, QStringLiteral("CODE_DOC"), QStringLiteral("FRAISRAP1"),
                                    QStringLiteral("CONTENU"), QStringLiteral(" ; rappel"), QString()));
    // A key that matches no row is not a failure: true means that the statement ran, not that
    // something changed.
    EXPECT_TRUE(repo.ReplaceInField(docs, QStringLiteral("CODE_DOC"), QStringLiteral("ABSENT"),
                                    QStringLiteral("CONTENU"), QStringLiteral("x"), QStringLiteral("y")));
    // 1001 holds NULL and is filled, 1002 already has text and keeps it, and 1003 does not exist
    // and is not created. All three calls return true.
    for (int id : {1001, 1002, 1003})
        EXPECT_TRUE(repo.SetFieldIfNull(QStringLiteral("T_DOCUSER"), QStringLiteral("DOC_ID"),
                                        QStringLiteral("CONTENU"), QStringLiteral("{\\rtf1 l'été}"), id));
    EXPECT_TRUE(repo.Failures().isEmpty());

    EXPECT_EQ(Rows(docs), (QStringList{
                              QStringLiteral("FRAISRAP1:Frais:Compte [CompteBancaireEcole] "
                                             "[CompteBancaireEcole].:NULL"),
                              QStringLiteral("LETRENPAR:Lettre de renvoi::NULL"),
                              QStringLiteral("LTR'1:Lettre d'absence:Madame, \"Monsieur\":1"),
                          }));
    EXPECT_EQ(Rows(QStringLiteral("T_DOCUSER")),
              (QStringList{QStringLiteral("1001:{\\rtf1 l'été}"), QStringLiteral("1002:déjà écrit")}));
}

TEST_F(DataRepositoryTest, LayoutsAreReplacedOnlyByNewerVersions)
{
    conn->Execute(QStringLiteral("CREATE TABLE T_MODELE (MODELEID integer PRIMARY KEY, LAYOUT %1, "
                                 "VERSION varchar(20))")
                      .arg(Blob()));
    // One prepared insert is reused for every row, so each pass has to set all three parameters,
    // clearing the layout where there is none.
    TQuery seed(conn.get());
    seed.SQL().Add(QStringLiteral("INSERT INTO T_MODELE VALUES (:iId, :bLayout, :sVersion)"));
    const QByteArray old("ancien");
    // A layout is written when the row has none, even if the versions are equal (300), or when the
    // offered version is newer. Equal versions leave an existing layout alone (305). Versions
    // compare number by number: as plain text "2023.7" would sort after "2023.10", which would
    // reverse the results of 303 and 304. Keep the ids ascending, since the check below walks this
    // table and the query side by side.
    const struct
    {
        int id;
        bool withLayout;
        const char *stored;
        const char *offered;
        bool replaced;
    } cases[] = {
        {300, false, "2021.1", "2021.1", true}, // no layout yet
        {301, true, "2024.1", "2024.2", true},
        {302, true, "2024.1", "2021.1", false},
        {303, true, "2023.10", "2023.7", false}, // 10 is newer than 7
        {304, true, "2023.7", "2023.10", true},
        {305, true, "2024.2", "2024.2", false},
        {306, true, "", "2020.1", true},
    };
    for (const auto &c : cases) {
        seed.ParamByName(QStringLiteral("iId")).SetAsInteger(c.id);
        if (c.withLayout)
            seed.ParamByName(QStringLiteral("bLayout")).SetAsBytes(old);
        else
            seed.ParamByName(QStringLiteral("bLayout")).Clear();
        seed.ParamByName(QStringLiteral("sVersion")).SetAsString(QString::fromLatin1(c.stored));
        seed.ExecSQL();
    }
    // The length is given because the zero byte would otherwise end the array after "FRF". It
    // counts bytes: 7 up to \x80, one space, and 7 for "modèle", whose è takes two bytes in UTF-8.
    const QByteArray layout("FRF\x00\x01\xff\x80 modèle", 15);
    TDataRepository repo(conn.get());
    // Keeping the stored layout also counts as success, so the return value does not tell whether
    // it was replaced.
    for (const auto &c : cases)
        EXPECT_TRUE(repo.UpsertLayout(QStringLiteral("T_MODELE"), QStringLiteral("MODELEID"), c.id,
                                      QStringLiteral("LAYOUT"), QString::fromLatin1(c.offered), layout));
    // No row has this id. The call succeeds without inserting one: UpsertLayout only changes rows
    // that exist.
    EXPECT_TRUE(repo.UpsertLayout(QStringLiteral("T_MODELE"), QStringLiteral("MODELEID"), 999,
                                  QStringLiteral("LAYOUT"), QStringLiteral("2025.2"), layout));
    EXPECT_TRUE(repo.Failures().isEmpty());

    TQuery q(conn.get());
    q.SQL().Add(QStringLiteral("SELECT MODELEID, LAYOUT, VERSION FROM T_MODELE ORDER BY MODELEID"));
    q.Open();
    ASSERT_EQ(q.RecordCount(), int(std::size(cases))); // 999 not created
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // Stops at the first mismatch, as every later row would be compared with the wrong case.
        ASSERT_EQ(q.Fields(0).AsInteger(), c.id);
        EXPECT_EQ(q.Fields(1).AsBytes(), c.replaced ? layout : (c.withLayout ? old : QByteArray()));
        // The version must move together with the layout. A refused layout leaves the old version,
        // or a later comparison would be made against a version that was never stored.
        EXPECT_EQ(q.Fields(2).AsString(), QString::fromLatin1(c.replaced ? c.offered : c.stored));
        q.Next();
    }
}

TEST_F(DataRepositoryTest, RowOperationsReportTheirFailures)
{
    conn->Execute(QStringLiteral("CREATE TABLE T_DOCS (CODE_DOC varchar(10) PRIMARY KEY, DESCRIPTION varchar(100), "
                                 "CONTENU text)"));
    conn->Execute(QStringLiteral("INSERT INTO T_DOCS VALUES ('A', 'd', 'a')"));
    TDataRepository repo(conn.get());
    const struct
    {
        const char *name;
        std::function<bool()> run;
    } cases[] = {
        {"a name that is not a plain SQL name",
         [&] {
             // Column names cannot be bound like values. Placed before "= key", this text would
             // make the condition true for every row, and the "a" in row A would become "b"
             // although no row has the key Z.
             return repo.ReplaceInField(QStringLiteral("T_DOCS"), QStringLiteral("CODE_DOC = CODE_DOC OR CODE_DOC"),
                                        QStringLiteral("Z"), QStringLiteral("CONTENU"), QStringLiteral("a"),
                                        QStringLiteral("b"));
         }},
        {"address flag missing",
         [&] {
             // The final true asks for FLG_ADRESSE, a column this table lacks. The insert fails as
             // a whole, so no row B appears without its flag.
             return repo.InsertRowIfAbsent(QStringLiteral("T_DOCS"), QStringLiteral("CODE_DOC"), QStringLiteral("B"),
                                           QStringLiteral("DESCRIPTION"), QString(), QStringLiteral("CONTENU"),
                                           QString(), true);
         }},
        {"missing column",
         [&] {
             return repo.SetFieldIfNull(QStringLiteral("T_DOCS"), QStringLiteral("DOC_ID"),
                                        QStringLiteral("CONTENU"), QStringLiteral("x"), 1);
         }},
        {"missing table",
         [&] {
             return repo.ReplaceInField(QStringLiteral("T_ABSENTE"), QStringLiteral("CODE_DOC"), QStringLiteral("A"),
                                        QStringLiteral("CONTENU"), QStringLiteral("a"), QStringLiteral("b"));
         }},
        {"missing layout table",
         [&] {
             return repo.UpsertLayout(QStringLiteral("T_ABSENTE"), QStringLiteral("MODELEID"), 1,
                                      QStringLiteral("LAYOUT"), QStringLiteral("1"), QByteArray("x"));
         }},
    };
    // Failures add up over calls on the same repository, and each call must add exactly one. The
    // size is asserted before last() is used, which needs a list that is not empty.
    int reported = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.run());
        ++reported;
        ASSERT_EQ(repo.Failures().size(), reported);
        EXPECT_FALSE(repo.Failures().last().message.isEmpty());
        EXPECT_TRUE(repo.Log().contains(repo.Failures().last().statement));
    }
    EXPECT_EQ(Rows(QStringLiteral("T_DOCS")), QStringList{QStringLiteral("A:d:a")}); // untouched
}

} // namespace

/*
 * Runs the business collections against a test database: items are changed in memory, marked with
 * Add or Delete and written by Save, then their State and the rows of the table are compared with
 * what is expected. Each test starts with articles 101 and 102 and an ARTICLE counter at 0, so the
 * first identifier drawn is 1 and sorts before them. Direct SQL or a second connection plays
 * another workstation that changes rows between the load and the save. A refused save is expected
 * as an EDistributor, with the unwritten items still marked as pending.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/Database.h"
#include "core/base/Messages.h"
#include "core/tests/CoreTestTables.h"
#include "tests/support/datamodule/TestDataModule.h"

namespace {

// A missing counter row gives -99, so that a test expecting 0 cannot pass without the row.
int CounterValue(const QString &name)
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = :s"));
    q.ParamByName(QStringLiteral("s")).SetAsString(name);
    q.Open();
    return q.IsEmpty() ? -99 : q.Fields(0).AsInteger();
}

// The condition is appended as it stands and must bring its own WHERE; with no argument the whole
// table is counted. COUNT(*) returns one row even for an empty table, so Fields(0) can be read
// without a test.
int RowCount(const QString &where = QString())
{
    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ARTICLE ") + where);
    q.Open();
    return q.Fields(0).AsInteger();
}

class Collections : public ::testing::Test
{
protected:
    Collections()
    {
        // The order matters: the tables are registered before the data module is made, and
        // DataModule1 is used only once env holds it.
        RegisterCoreTestTables();
        env = std::make_unique<TestDataModule>();
        DataModule1->DBItm->Execute(QStringLiteral(
            "INSERT INTO ARTICLE (ARTICLE_ID, NOM, QUANTITE) VALUES (101, 'Craie', 10), (102, 'Cahier', 5)"));
    }
    // Keeps the data module alive for the length of one test; its profile is also what the second
    // workstation connects with.
    std::unique_ptr<TestDataModule> env;
};

// Returns an item that no collection holds yet. The tests pass it to a collection, and delete it
// themselves only after taking it out again.
TArticle *NewArticle(const QString &nom, int qte = 0)
{
    auto *a = new TArticle;
    a->Nom = nom;
    a->Quantite = qte;
    return a;
}

} // namespace

TEST_F(Collections, StateRulesOfAddAndDelete)
{
    TArticles all;
    ASSERT_EQ(all.Count(), 2);
    TArticle *craie = all.Get(0);
    EXPECT_EQ(craie->State, osNoChange);
    EXPECT_FALSE(all.IsModified());

    // Add on an item already in the list declares it changed: osNoChange becomes osModified and
    // the count stays at 2.
    EXPECT_EQ(all.Add(craie), craie);
    EXPECT_EQ(craie->State, osModified);
    EXPECT_EQ(all.Count(), 2);  // never duplicated

    TArticle *fresh = NewArticle(QStringLiteral("Stylo"));
    all.Add(fresh);
    EXPECT_EQ(fresh->State, osNew);
    // LastIndex is the count less one: 2 with three items here, -1 for the emptied list below.
    EXPECT_EQ(all.LastIndex, 2);
    all.Add(fresh);
    EXPECT_EQ(fresh->State, osNew);  // a new item stays new

    // A never-saved item is dropped without a trace and without being freed.
    all.Delete(fresh);
    EXPECT_EQ(all.Count(), 2);
    // Deleted holds the rows still to be removed from the table; an item that was not saved has
    // none.
    EXPECT_TRUE(all.Deleted.isEmpty());
    delete fresh;

    TArticles other;
    other.Delete(other.Get(0));
    // The list closes up after a deletion, so index 0 is now the former second article.
    other.Delete(other.Get(0));
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.LastIndex, -1);
    EXPECT_TRUE(other.IsModified());  // pending deletions count even with no items left
    // No item is left to visit: the two pending deletions alone make this save empty the table.
    ASSERT_TRUE(other.Save());
    EXPECT_TRUE(other.Deleted.isEmpty());
    EXPECT_EQ(RowCount(), 0);
}

TEST_F(Collections, SaveWritesNewAndChangedItemsWithNewIdentifiers)
{
    TArticles all;
    all.Get(1)->Quantite = 7;
    // Without this Add the item would keep osNoChange and its new quantity would not be written.
    all.Add(all.Get(1));
    TArticle *a = NewArticle(QStringLiteral("Règle"), 3);
    all.Add(a);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(a->Id, 1);  // the counter started at 0
    EXPECT_EQ(a->State, osNoChange);
    EXPECT_EQ(CounterValue(QStringLiteral("ARTICLE")), 1);
    EXPECT_FALSE(all.IsModified());

    TArticles fresh;
    ASSERT_EQ(fresh.Count(), 3);
    // The rows are read by identifier, so the new article 1 comes first and Cahier (102) moves
    // from index 1 to index 2.
    EXPECT_EQ(fresh.Get(0)->Nom, QStringLiteral("Règle"));
    EXPECT_EQ(fresh.Get(2)->Quantite, 7);
}

TEST_F(Collections, SaveOfNothingStillVisitsEveryIndexAndNotLaterItems)
{
    TArticles all;
    QList<int> visited;
    // The hook is called for unchanged items too. The save settles its range before it starts: the
    // article added during index 0 lands at index 2, is not visited, and stays osNew with no row.
    all.OnAfterSave = [&](int index) {
        visited << index;
        if (index == 0)
            all.Add(NewArticle(QStringLiteral("Ajouté pendant la sauvegarde")));
    };
    EXPECT_TRUE(all.Save());
    EXPECT_EQ(visited, (QList<int>{0, 1}));
    EXPECT_EQ(all.Count(), 3);
    EXPECT_EQ(all.Get(2)->State, osNew);
    EXPECT_EQ(RowCount(), 2);
}

TEST_F(Collections, SaveKeepIdsDrawsNoIdentifier)
{
    TArticles all;
    TArticle *a = NewArticle(QStringLiteral("Gomme"));
    // SaveKeepIds writes the new item under the identifier it already carries, where Save would
    // draw one from the counter.
    a->Id = 500;
    all.Add(a);
    ASSERT_TRUE(all.SaveKeepIds());
    EXPECT_EQ(a->Id, 500);
    EXPECT_EQ(CounterValue(QStringLiteral("ARTICLE")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("WHERE ARTICLE_ID = 500")), 1);
}

// A new item that gets no identifier fails the save: it is named with the
// cause and stays new, and the save after the fault writes it once.
TEST_F(Collections, ACounterFaultFailsTheSaveAndTheRetryWritesTheItemOnce)
{
    // Opened once for both cases and captured by reference in the second one's hook, so it must
    // outlive the table.
    auto other = OpenSecondWorkstation(env->Db().Profile());
    const struct
    {
        const char *what;
        // `fault` is put in place just before the first save and `mend` removes it before the
        // retry. `cause` is the text expected inside the exception, `box` the kind of message the
        // user is shown.
        std::function<void()> fault, mend;
        const char *cause;
        MessageKind box;
    } cases[] = {
        {"counter row missing",
         [] { DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM COUNTERS WHERE TABLE_NAME = 'ARTICLE'")); },
         [] {
             DataModule1->DBItm->Execute(
                 QStringLiteral("INSERT INTO COUNTERS (TABLE_NAME, VALUE) VALUES ('ARTICLE', 10)"));
         },
         "le compteur de table ARTICLE n'existe pas", MessageKind::Plain},
        // Another workstation draws between every read and write of ours.
        {"draw always losing",
         [&] {
             // The hook runs when our new counter value is about to be written. The other
             // connection has then already moved VALUE on from what we read, so the draw fails
             // however often it is tried.
             DataModule1->qryCounters.BeforePost = [&](TQuery &) {
                 other->Execute(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'ARTICLE'"));
             };
         },
         [] { DataModule1->qryCounters.BeforePost = nullptr; },
         "le tirage d'un identifiant du compteur ARTICLE a échoué (voir l'erreur signalée)",
         MessageKind::Error},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases use the same database: the rows, the quantity and the counter left by the
        // previous case are put back first.
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE WHERE ARTICLE_ID NOT IN (101, 102)"));
        DataModule1->DBItm->Execute(QStringLiteral("UPDATE ARTICLE SET QUANTITE = 5 WHERE ARTICLE_ID = 102"));
        DataModule1->DBItm->Execute(QStringLiteral("UPDATE COUNTERS SET VALUE = 0 WHERE TABLE_NAME = 'ARTICLE'"));
        TArticles all;
        all.Get(1)->Quantite = 6;
        // The changed article stands at index 1 and the new one at index 2, so it is written
        // before the failure, and the message, which counts from 1, names element 3.
        all.Add(all.Get(1));
        TArticle *a = NewArticle(QStringLiteral("Compas"));
        all.Add(a);
        c.fault();
        // Must exist before the save, which shows a message box: it answers Ok and records what
        // was shown.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        try {
            all.Save();
            // ADD_FAILURE does not leave the test as FAIL would, so the fault is still mended
            // below.
            ADD_FAILURE() << "a save that could not write its new item must fail";
        } catch (const EDistributor &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Le nouvel élément n° 3 de la liste (table ARTICLE) n'a pas été "
                                                  "enregistré : %1. Il reste à enregistrer : enregistrez de "
                                                  "nouveau une fois la cause corrigée.")
                                       .arg(QString::fromUtf8(c.cause)));
        }
        c.mend();
        // An assertion that stops the test, since the next line reads the first box.
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].kind, c.box);
        EXPECT_EQ(a->State, osNew);
        EXPECT_EQ(a->Id, -1);
        EXPECT_EQ(all.Get(1)->State, osNoChange); // saved before the failure
        EXPECT_EQ(RowCount(QStringLiteral("WHERE NOM = 'Compas'")), 0);

        // Only the new article is still pending; the changed one was written by the first attempt.
        ASSERT_TRUE(all.Save());
        EXPECT_EQ(a->State, osNoChange);
        // Compared with the counter because the value differs by case: the first restarts at 10
        // and gives 11, while in the second the other workstation's draws have moved it too.
        EXPECT_EQ(a->Id, CounterValue(QStringLiteral("ARTICLE")));
        EXPECT_EQ(RowCount(QStringLiteral("WHERE NOM = 'Compas'")), 1);
        EXPECT_EQ(RowCount(QStringLiteral("WHERE QUANTITE = 6")), 1);
        EXPECT_EQ(RowCount(), 3);
    }
}

TEST_F(Collections, DetachLeavesTheRowAndChangedRowsMissingAreReported)
{
    TArticles all;
    TArticle *craie = all.Get(0);
    // Unlike Delete, Detach plans no deletion: the item loses its identifier and leaves the list,
    // its row stays, and the caller must free it.
    all.Detach(craie);
    EXPECT_EQ(craie->Id, -1);
    EXPECT_TRUE(all.Deleted.isEmpty());
    delete craie;
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(RowCount(), 2);

    // Another workstation deleted the row we changed before our cursor was
    // refreshed: the other changes are written and the lost one is named.
    TArticles mine;
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE WHERE ARTICLE_ID = 101"));
    // Refresh renews the rows under the cursor but not the list: Get(0) is still article 101,
    // whose row is gone, and Get(1) is still 102.
    mine.Refresh();
    mine.Get(0)->Quantite = 1;
    mine.Add(mine.Get(0));
    mine.Get(1)->Quantite = 2;
    mine.Add(mine.Get(1));
    try {
        mine.Save();
        FAIL() << "the lost row must be reported";
    } catch (const EDistributor &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("ARTICLE_ID = 101"))) << e.Message().toStdString();
    }
    // The lost article stays pending, so the user's change is not taken for saved.
    EXPECT_EQ(mine.Get(0)->State, osModified);
    EXPECT_EQ(mine.Get(1)->State, osNoChange);
    EXPECT_EQ(RowCount(QStringLiteral("WHERE QUANTITE = 2")), 1);
}

TEST_F(Collections, AModifiedItemIsFoundAgainAfterTheQueryWasEmptied)
{
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE"));
    TArticles empty;
    ASSERT_EQ(empty.Count(), 0);
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO ARTICLE (ARTICLE_ID, NOM) VALUES (9, 'Tardif')"));
    auto *late = NewArticle(QStringLiteral("Tardif"), 4);
    late->Id = 9;
    // Put in the list by hand, because Add would mark an item it does not hold as osNew. The save
    // must then find row 9, which did not exist when the collection was loaded.
    empty.Items.append(late);
    late->State = osModified;
    ASSERT_TRUE(empty.Save());
    EXPECT_EQ(RowCount(QStringLiteral("WHERE QUANTITE = 4")), 1);
}

TEST_F(Collections, ARowDeletedElsewhereWhileStillReadIsRefusedNotOverwritten)
{
    TArticles mine;
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM ARTICLE WHERE ARTICLE_ID = 101"));
    // With no Refresh, the cursor still shows row 101 although the table has lost it. The save
    // must neither report success nor insert the row again, hence the single row counted at the
    // end.
    mine.Get(0)->Quantite = 1;
    mine.Add(mine.Get(0));
    EXPECT_THROW(mine.Save(), EDistributor);
    EXPECT_EQ(mine.Get(0)->State, osModified);
    EXPECT_EQ(RowCount(), 1);
}

TEST_F(Collections, ReadOnlyCollectionsRefuseToSaveChanges)
{
    // The first argument makes the collection read-only. Add still marks the item; it is Save that
    // refuses, and only when something is pending.
    TArticles ro(true);
    EXPECT_TRUE(ro.Save());  // nothing pending
    ro.Add(ro.Get(0));
    EXPECT_THROW(ro.Save(), EDistributor);
}

TEST_F(Collections, DatabaseErrorsBecomeTheCollectionsError)
{
    TArticles all;
    // The next draw gives 101, the key Craie already has, so the database refuses the insertion.
    DataModule1->DBItm->Execute(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'ARTICLE'"));
    TArticle *dup = NewArticle(QStringLiteral("Doublon"));
    all.Add(dup);
    EXPECT_THROW(all.Save(), EDistributor);  // id 101 exists already
    EXPECT_EQ(dup->State, osNew);
    // A refused write must not leave the query in an edit: CancelEdits brings it back to browsing.
    all.CancelEdits();
    EXPECT_EQ(all.Query->State(), TDataSetState::dsBrowse);
}

TEST_F(Collections, MasterDetailAndMultiKeyDrawNoCounter)
{
    DataModule1->DBItm->Execute(QStringLiteral("INSERT INTO ARTICLE_LIGNE (ARTICLE_ID, NUM, TEXTE) VALUES "
                                               "(1, 1, 'un'), (1, 2, 'deux'), (2, 1, 'autre')"));
    // Loads the lines of article 1 only: two of the three rows.
    TLignes lignes(1);
    ASSERT_EQ(lignes.Count(), 2);
    lignes.Get(1)->Texte = QStringLiteral("DEUX");
    lignes.Add(lignes.Get(1));
    auto *trois = new TLigne;
    // The line number is given by the caller and kept by Save, while the article number comes from
    // the collection: the row becomes (1, 3).
    trois->Id = 3;
    trois->Texte = QStringLiteral("trois");
    lignes.Add(trois);
    ASSERT_TRUE(lignes.Save());
    ASSERT_TRUE(lignes.SaveKeepIds());

    TLignesMulti multi;
    // The line just saved counts too: (1, 1), (1, 2), (1, 3) and (2, 1), so index 3 is (2, 1) and
    // index 0, deleted below, is (1, 1).
    ASSERT_EQ(multi.Count(), 4);
    multi.Get(3)->Texte = QStringLiteral("modifié");  // (2, 1)
    multi.Add(multi.Get(3));
    // The item carries both parts of its key, so nothing is drawn from a counter.
    multi.AddLigne(2, 2, QStringLiteral("nouvelle"));
    multi.Delete(multi.Get(0));
    ASSERT_TRUE(multi.Save());

    TQueryInternal q;
    q.SQL().Add(QStringLiteral("SELECT ARTICLE_ID, NUM, TEXTE FROM ARTICLE_LIGNE ORDER BY ARTICLE_ID, NUM"));
    q.Open();
    QStringList rows;
    for (; !q.Eof(); q.Next())
        rows << q.Fields(0).AsString() + "/" + q.Fields(1).AsString() + "/" + q.Fields(2).AsString();
    EXPECT_EQ(rows, (QStringList{"1/2/DEUX", "1/3/trois", "2/1/modifié", "2/2/nouvelle"}));
    EXPECT_EQ(CounterValue(QStringLiteral("ARTICLE")), 0);
}

TEST_F(Collections, RowExistsTakesIdentifiersAndNumbersOnly)
{
    TArticles all;
    // Craie has quantity 10; no article has 19.
    EXPECT_TRUE(all.RowExists(QStringLiteral("ARTICLE"), QStringLiteral("QUANTITE"), QStringLiteral("10")));
    EXPECT_FALSE(all.RowExists(QStringLiteral("ARTICLE"), QStringLiteral("QUANTITE"), QStringLiteral("19")));
    // A value that is not a number, or a table name that is not an identifier, raises an error
    // instead of answering false.
    EXPECT_THROW(all.RowExists(QStringLiteral("ARTICLE"), QStringLiteral("QUANTITE"), QStringLiteral("1 OR 1=1")),
                 EDistributor);
    EXPECT_THROW(all.RowExists(QStringLiteral("ARTICLE; DROP TABLE X"), QStringLiteral("A"), QStringLiteral("1")),
                 EDistributor);
}

// Two workstations change the same article: the second save is refused, its
// collection reads the rows again and says so, and saving again writes only
// what the second user changed.
TEST_F(Collections, ARefusedSaveReadsTheRowsAgainAndARetryKeepsTheOtherWorkstationsValues)
{
    const struct
    {
        const char *what;
        // `theirs` is applied and saved first on the other connection, then `mine` on a collection
        // loaded before that save. The last three fields are the row expected at the end.
        std::function<void(TArticle &)> theirs, mine;
        // Decides the fate of the retry: accepted when the two sides changed different columns,
        // refused again when they changed the same one.
        bool bothChangedOneColumn;
        const char *remark;
        double price;
        int quantity;
    } cases[] = {
        {"memo there, quantity here", [](TArticle &a) { a.Remarque = QStringLiteral("De B"); },
         [](TArticle &a) { a.Quantite = 1; }, false, "De B", 2.5, 1},
        {"float there, memo here", [](TArticle &a) { a.Prix = 0.1 + 0.2; },
         [](TArticle &a) { a.Remarque = QStringLiteral("De A"); }, false, "De A", 0.1 + 0.2, 10},
        {"memo on both", [](TArticle &a) { a.Remarque = QStringLiteral("De B"); },
         [](TArticle &a) { a.Remarque = QStringLiteral("De A"); }, true, "De B", 2.5, 10},
        {"float on both", [](TArticle &a) { a.Prix = 3; }, [](TArticle &a) { a.Prix = 4; }, true, "Lue", 3,
         10},
    };
    auto other = OpenSecondWorkstation(env->Db().Profile());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataModule1->DBItm->Execute(QStringLiteral(
            "UPDATE ARTICLE SET REMARQUE = 'Lue', PRIX = 2.5, QUANTITE = 10 WHERE ARTICLE_ID = 101"));
        TArticles mine;
        // Both collections are loaded before either saves, so ours still holds the old values when
        // it tries to write.
        TArticles theirs(false, other.get());
        c.theirs(*theirs.Get(0));
        theirs.Add(theirs.Get(0));
        ASSERT_TRUE(theirs.Save());

        c.mine(*mine.Get(0));
        mine.Add(mine.Get(0));
        try {
            mine.Save();
            ADD_FAILURE() << "the save over the other workstation's change must be refused";
        } catch (const EDistributor &e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("relues"))) << e.Message().toStdString();
        }
        EXPECT_EQ(mine.Get(0)->State, osModified);
        // Two cases traced: with the memo changed there and the quantity here, the retry writes 1
        // and "De B" stays. With the memo changed on both sides, the second save is refused too
        // and the row keeps "De B".
        if (c.bothChangedOneColumn) {
            EXPECT_THROW(mine.Save(), EDistributor);
            EXPECT_EQ(mine.Get(0)->State, osModified);
        } else {
            ASSERT_TRUE(mine.Save());
            EXPECT_EQ(mine.Get(0)->State, osNoChange);
        }
        // A new collection reads what the table holds, not what the two lists still have in
        // memory.
        TArticles now;
        EXPECT_EQ(now.Get(0)->Remarque, QString::fromUtf8(c.remark));
        // Exact equality on purpose of the case 0.1 + 0.2, which differs from 0.3 in its last
        // bits: the stored value must come back unrounded.
        EXPECT_EQ(now.Get(0)->Prix, c.price);
        EXPECT_EQ(now.Get(0)->Quantite, c.quantity);
    }
}

TEST_F(Collections, ASaveRolledBackWithItsTransactionIsRetriedWithoutOverwriting)
{
    DataModule1->DBItm->Execute(QStringLiteral("UPDATE ARTICLE SET REMARQUE = 'Lue'"));
    TArticles mine;
    auto other = OpenSecondWorkstation(env->Db().Profile());
    // Changes row 102 after our collection was loaded, so our write to it will be refused.
    other->Execute(QStringLiteral("UPDATE ARTICLE SET REMARQUE = 'De B' WHERE ARTICLE_ID = 102"));
    mine.Get(0)->Quantite = 1;
    mine.Add(mine.Get(0));
    mine.Get(1)->Quantite = 2;
    mine.Add(mine.Get(1));
    auto *fresh = NewArticle(QStringLiteral("Nouveau"), 3);
    mine.Add(fresh);

    // The first article is written, the second refused: the caller rolls back.
    DataModule1->DBItm->StartTransaction();
    EXPECT_THROW(mine.Save(), EDistributor);
    DataModule1->DBItm->Rollback();
    // This article had been written before the refusal, but the rollback undid its row. Were it
    // left at osNoChange, the retry would skip it and the change would be lost.
    EXPECT_EQ(mine.Get(0)->State, osModified);
    EXPECT_EQ(mine.Get(1)->State, osModified);
    EXPECT_EQ(fresh->State, osNew);
    EXPECT_EQ(RowCount(QStringLiteral("WHERE QUANTITE = 1")), 0);

    // Now all three items are written: the refused article passes because only its remark was
    // changed elsewhere and only its quantity here.
    ASSERT_TRUE(mine.Save());
    TArticles now;
    ASSERT_EQ(now.Count(), 3); // ordered by identifier: the new one drew 1
    EXPECT_EQ(now.Get(0)->Nom, QStringLiteral("Nouveau"));
    EXPECT_EQ(now.Get(1)->Quantite, 1);
    EXPECT_EQ(now.Get(2)->Quantite, 2);
    EXPECT_EQ(now.Get(2)->Remarque, QStringLiteral("De B"));
}

/*
 * Tests the list of staff kinds kept in PERSONNEL_TYPE: loading, searching by label, numbering,
 * saving and deleting. Most tests start from three kinds of their own, with one staff member
 * attached to the second; one test uses the plain database to check the groups it already
 * contains. Added and deleted kinds change the list at once but reach the table at Save. Deleting
 * first asks whether a staff member uses the kind.
 */
#include "model/school/Class_TypePersonnel.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

#include <memory>

namespace {

class StaffTypes : public SchoolDb
{
protected:
    StaffTypes()
    {
        // The fixed groups of a new database are not this list's concern.
        Exec(QStringLiteral("DELETE FROM PERSONNEL_TYPE"));
        // Identifiers run against label order, so DIRECTION, number 3, has to load first. The flag
        // appears in its three stored forms: NULL, 0 and 1.
        Exec(QStringLiteral("INSERT INTO PERSONNEL_TYPE (PERSONNEL_TYPE_ID, LIBELLE, FLG_EXTERNE) VALUES "
                            "(1, 'OUVRIERS', NULL), (2, 'ÉDUCATEURS', 0), (3, 'DIRECTION', 1)"));
        // Set to the highest identifier above, so the next kinds saved get 4 and 5.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 3 WHERE TABLE_NAME = 'PERSONNEL_TYPE'"));
        // A member of the educators.
        Exec(QStringLiteral(
            "INSERT INTO PERSONNEL (PERSONNEL_ID, NOM, TYPE_PERSONNEL) VALUES (7, 'Lemaire', 2)"));
    }
};

using StaffTypesOfANewDatabase = SchoolDb;

} // namespace

// The teachers' groups (1 secondary, 10 fundamental) and the new members'
// (14) are there from the start; the school's own groups come after them.
TEST_F(StaffTypesOfANewDatabase, HoldTheThreeFixedGroupsAndNumberTheirOwnAfterThem)
{
    TPersonnelsTypes types;
    ASSERT_EQ(types.Count(), 3);
    for (int id : {1, 10, 14})
        EXPECT_NE(types.FindById(id), nullptr) << id;
    auto *propre = new TPersonnelType;
    propre->LIBELLE = QStringLiteral("OUVRIERS");
    types.Add(propre);
    ASSERT_TRUE(types.Save());
    // The highest fixed identifier is 14, so the first group of the school's own gets 15 and the
    // gaps between 1, 10 and 14 are not filled.
    EXPECT_EQ(propre->Id, 15);
}

TEST_F(StaffTypes, LoadedByLabelAndFoundByTrimmedLabelWithoutCase)
{
    TPersonnelsTypes types;
    ASSERT_EQ(types.Count(), 3);
    EXPECT_EQ(types.GetItem(0)->LIBELLE, QStringLiteral("DIRECTION"));
    EXPECT_TRUE(types.GetItem(0)->FLG_EXTERNE);
    EXPECT_FALSE(types.FindById(1)->FLG_EXTERNE) << "NULL is not outside staff";
    EXPECT_FALSE(types.FindById(2)->FLG_EXTERNE);
    EXPECT_EQ(types.FindById(4), nullptr);
    struct Case
    {
        const char *asked;
        int id; // 0 for none
    };
    // "Éducateurs" needs case folding that covers accented letters. "ouvrier" lacks the final S of
    // OUVRIERS and finds nothing, as the whole label has to match, and a blank text matches no
    // kind.
    const Case cases[] = {{"DIRECTION", 3}, {"  direction ", 3}, {"Éducateurs", 2}, {"ouvrier", 0}, {"", 0},
                          {"  ", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked);
        const TPersonnelType *found = types.FindByLibelle(QString::fromUtf8(c.asked));
        // The search must return the very object held by the list, hence the comparison of
        // pointers.
        EXPECT_EQ(found, c.id ? types.FindById(c.id) : nullptr);
    }
}

TEST_F(StaffTypes, NewKindsAreNumberedByTheCounterAndReadBackAsSaved)
{
    auto types = std::make_unique<TPersonnelsTypes>();
    auto *inside = new TPersonnelType;
    inside->LIBELLE = QStringLiteral("ENSEIGNANTS");
    auto *outside = new TPersonnelType;
    // A label of 200 characters, expected back in full after the reload.
    outside->LIBELLE = QString(200, QLatin1Char('X'));
    outside->FLG_EXTERNE = true;
    types->Add(inside);
    types->Add(outside);
    ASSERT_TRUE(types->Save());
    // Numbers are handed out in the order of Add, so the kind added first gets 4; the counter ends
    // at 5.
    EXPECT_EQ(inside->Id, 4);
    EXPECT_EQ(outside->Id, 5);
    EXPECT_EQ(CounterValue(QStringLiteral("PERSONNEL_TYPE")), 5);
    EXPECT_EQ(
        Value(QStringLiteral("SELECT FLG_EXTERNE FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = 4")).toInt(),
        0)
        << "a cleared flag is written 0";

    // The second list reads from the table, so the checks below do not see the objects still held
    // in memory.
    types = std::make_unique<TPersonnelsTypes>();
    ASSERT_EQ(types->Count(), 5);
    EXPECT_EQ(types->FindById(4)->LIBELLE, QStringLiteral("ENSEIGNANTS"));
    EXPECT_FALSE(types->FindById(4)->FLG_EXTERNE);
    EXPECT_EQ(types->FindById(5)->LIBELLE, QString(200, QLatin1Char('X')));
    EXPECT_TRUE(types->FindById(5)->FLG_EXTERNE);
}

TEST_F(StaffTypes, AKindInUseIsNeverDeleted)
{
    TPersonnelsTypes types;
    // Kind 2 is the one the fixture's staff member refers to; kind 1 has no member.
    TPersonnelType *utilise = types.FindById(2);
    TPersonnelType *libre = types.FindById(1);
    EXPECT_TRUE(types.IsUtilise(utilise));
    EXPECT_FALSE(types.IsUtilise(libre));
    try {
        types.Delete(utilise);
        ADD_FAILURE() << "a kind in use was deleted";
    } catch (const EPersonnelTypeUtiliser &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cet objet est utilisé dans une autre table"));
    }
    // The refusal comes before any change: the kind is still in the list and nothing waits in
    // Deleted for the next save.
    EXPECT_EQ(types.FindById(2), utilise);
    EXPECT_TRUE(types.Deleted.isEmpty());

    // The kind leaves the list at once, but its row stays until Save, which is why the table still
    // counts 3.
    types.Delete(libre);
    EXPECT_EQ(types.FindById(1), nullptr);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE")), 3) << "removed at the next save";
    ASSERT_TRUE(types.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = 1")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERSONNEL_TYPE WHERE PERSONNEL_TYPE_ID = 2")), 1);

    // Never saved: not in use, dropped, and still the caller's to add again.
    auto *nouveau = new TPersonnelType;
    nouveau->LIBELLE = QStringLiteral("CUISINE");
    types.Add(nouveau);
    EXPECT_FALSE(types.IsUtilise(nouveau));
    // The kind has no row yet, so there is nothing to remove at the save. Its object survives
    // Delete, and the test can pass the same pointer to Add again.
    types.Delete(nouveau);
    EXPECT_EQ(types.FindByLibelle(QStringLiteral("CUISINE")), nullptr);
    types.Add(nouveau);
    ASSERT_TRUE(types.Save());
    EXPECT_GT(nouveau->Id, 0);
}

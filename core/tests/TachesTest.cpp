/*
 * Pins down which AGE statistics tasks a move to a later programme year settles, and how the task
 * list keeps its rows. The age rule is a plain function checked from a table. The database tests
 * change one TTaches and then construct a second, which shows what was stored and not just what
 * the first holds in memory. AddTache is followed by Save, while MarqueEffectuee stores its change
 * by itself and calls the shared TachesModifiees callback.
 */
#include "core/Taches.h"

#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace {

class TachesDb : public ::testing::Test
{
protected:
    // The callback outlives the test, and the one set below captures a local by reference, so it
    // must be emptied before another test changes a task.
    ~TachesDb() override { TachesModifiees() = nullptr; }
    TestDataModule env;
};

TDateTime JourTache(int a, int m, int j)
{
    return TDateTime::EncodeDate(a, m, j);
}

} // namespace

TEST(TachesAge, EachSchoolYearSettlesItsOwnTaskAndTheLaterYearsTheYearlyOne)
{
    // The rows fit a walk from envoyee up to, but not including, programme. From 2021 to 2025 it
    // meets 2021, which has its own task, 2022, which has none, then 2023 and 2024, which share
    // the yearly task, listed once.
    const struct
    {
        int envoyee, programme;
        QList<int> attendu;
    } cas[] = {
        {2017, 2018, {}},
        {2018, 2019, {Tache::StatistiquesAge2018}},
        {2019, 2020, {Tache::StatistiquesAge2019}},
        {2020, 2021, {Tache::StatistiquesAge2020}},
        {2021, 2022, {Tache::StatistiquesAge2021}},
        {2022, 2023, {}},
        {2023, 2024, {Tache::StatistiquesAge}},
        {2021, 2025, {Tache::StatistiquesAge2021, Tache::StatistiquesAge}},
        {2024, 2025, {Tache::StatistiquesAge}},
    };
    for (const auto &c : cas)
        EXPECT_EQ(TachesStatistiquesAge(c.envoyee, c.programme), c.attendu) << c.envoyee << " " << c.programme;
}

TEST_F(TachesDb, AddedTasksAreSavedUnderTheirOwnIdentifier)
{
    {
        TTaches taches;
        EXPECT_EQ(taches.FindTache(Tache::StatistiquesAge), nullptr);
        // The null label makes the list supply its own wording, checked after the reload.
        taches.AddTache(Tache::StatistiquesAge, QString(), JourTache(2025, 9, 15));
        taches.AddTache(42, QStringLiteral("Vérifier les grilles"));
        // The same identifier again is the task already there.
        EXPECT_EQ(taches.AddTache(42, QStringLiteral("autre")), taches.FindTache(42));
        ASSERT_TRUE(taches.Save());
    }
    TTaches relues;
    ASSERT_EQ(relues.Count(), 2);
    const TTache *age = relues.FindTache(Tache::StatistiquesAge);
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->LIBELLE, QStringLiteral("Transmission des statistiques AGE"));
    EXPECT_FALSE(age->FLG_EFFECTUE);
    EXPECT_TRUE(age->DATE_ACTION.IsZero());
    EXPECT_EQ(age->DATE_MAX, JourTache(2025, 9, 15));
    EXPECT_EQ(relues.FindTache(42)->LIBELLE, QStringLiteral("Vérifier les grilles"));
}

TEST_F(TachesDb, MarkingDoneMakesTheMissingRowKeepsTheOthersAndTellsThePanel)
{
    {
        TTaches taches;
        taches.AddTache(Tache::StatistiquesAge, QStringLiteral("Envoyer les statistiques"), JourTache(2025, 9, 15));
        ASSERT_TRUE(taches.Save());
    }
    int appels = 0;
    TachesModifiees() = [&] { ++appels; };
    TTaches taches;
    // This row exists already, so only its done flag and date may change; the label and deadline
    // given above must survive.
    taches.MarqueEffectuee(Tache::StatistiquesAge, JourTache(2025, 9, 20));
    taches.MarqueEffectuee(Tache::StatistiquesAge2021, JourTache(2025, 9, 20));
    // Marked twice: still one row.
    taches.MarqueEffectuee(Tache::StatistiquesAge2021, JourTache(2025, 9, 21));
    // The repeated marking notifies too: three calls, though only two rows exist.
    EXPECT_EQ(appels, 3);
    EXPECT_TRUE(taches.FindTache(Tache::StatistiquesAge2021)->FLG_EFFECTUE);

    TTaches relues;
    ASSERT_EQ(relues.Count(), 2);
    const TTache *age = relues.FindTache(Tache::StatistiquesAge);
    EXPECT_TRUE(age->FLG_EFFECTUE);
    EXPECT_EQ(age->DATE_ACTION, JourTache(2025, 9, 20));
    EXPECT_EQ(age->LIBELLE, QStringLiteral("Envoyer les statistiques"));
    EXPECT_EQ(age->DATE_MAX, JourTache(2025, 9, 15));
    const TTache *t2021 = relues.FindTache(Tache::StatistiquesAge2021);
    // The later marking wins, so the date is the 21st and not the 20th.
    EXPECT_EQ(t2021->DATE_ACTION, JourTache(2025, 9, 21));
    EXPECT_EQ(t2021->LIBELLE, QStringLiteral("Transmission des statistiques AGE 2021"));
}

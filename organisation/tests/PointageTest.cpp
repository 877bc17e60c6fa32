// The staff's clocking pairs: what is written and read back, the open pair
// the time clock finds, and the worked time of a member over a period.
#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "organisation/Class_PersonnelPointeuse.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct PointageSchemaFirst
{
    PointageSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
    }
};

constexpr int kPointageAnnee = 2026;

TDateTime PointageJour(int day)
{
    return TDateTime::EncodeDate(2026, 10, day);
}

// A moment of that day; hour < 0 stands for "not clocked" (0).
TDateTime PointageMoment(int day, int hour, int minute, int second = 0)
{
    if (hour < 0)
        return TDateTime();
    return TDateTime(PointageJour(day).Value() + TDateTime::EncodeTime(hour, minute, second).Value());
}

struct PointageLigne
{
    int personnel, day, inH, inM, outH, outM;
};

class Pointage : private PointageSchemaFirst, public ::testing::Test
{
protected:
    Pointage() : env(std::make_unique<TestDataModule>()) {}

    // Writes the pairs through a collection of the year, in the order given.
    void Ecrit(std::initializer_list<PointageLigne> lignes, int annee = kPointageAnnee)
    {
        TPersonnelsPointeuses ecriture(annee);
        for (const PointageLigne &l : lignes) {
            auto *p = new TPersonnelPointeuse;
            p->PERSONNEL_ID = l.personnel;
            p->DATE_POINTAGE = PointageJour(l.day);
            p->TIME_DEBUT = PointageMoment(l.day, l.inH, l.inM);
            p->TIME_FIN = PointageMoment(l.day, l.outH, l.outM);
            ecriture.Add(p);
        }
        ASSERT_TRUE(ecriture.Save());
    }

    std::unique_ptr<TestDataModule> env;
};

TEST_F(Pointage, WritesTheCollectionsYearAndReadsTheYearByDay)
{
    TPersonnelsPointeuses ecriture(kPointageAnnee);
    auto *tard = new TPersonnelPointeuse;
    tard->PERSONNEL_ID = 7;
    tard->DATE_POINTAGE = PointageJour(9);
    tard->TIME_DEBUT = TDateTime(PointageMoment(9, 8, 1, 59).Value() + 0.25 / 86400);
    tard->TIME_FIN = PointageMoment(9, 17, 30, 5);
    tard->ANNEE_SCOLAIRE = 1999; // the collection's year is written, not this
    ecriture.Add(tard);
    auto *tot = new TPersonnelPointeuse;
    tot->PERSONNEL_ID = 8;
    tot->DATE_POINTAGE = PointageJour(2);
    tot->TIME_DEBUT = PointageMoment(2, 7, 0);
    ecriture.Add(tot);
    ASSERT_TRUE(ecriture.Save());
    EXPECT_GT(tard->Id, 0);
    EXPECT_NE(tard->Id, tot->Id);
    Ecrit({{9, 1, 8, 0, 9, 0}}, kPointageAnnee - 1);

    TPersonnelsPointeuses lu(kPointageAnnee);
    ASSERT_EQ(lu.Count(), 2);
    // By day, whatever the writing order; the other year is not read.
    EXPECT_EQ(lu.GetItem(0)->PERSONNEL_ID, 8);
    EXPECT_EQ(lu.GetItem(1)->PERSONNEL_ID, 7);
    const TPersonnelPointeuse *p = lu.GetItem(1);
    EXPECT_EQ(p->ANNEE_SCOLAIRE, kPointageAnnee);
    EXPECT_EQ(p->DATE_POINTAGE.Value(), PointageJour(9).Value());
    // The seconds and milliseconds are kept.
    constexpr double kDemiMs = 0.5 / 86400000;
    EXPECT_NEAR(p->TIME_DEBUT.Value(), tard->TIME_DEBUT.Value(), kDemiMs);
    EXPECT_NEAR(p->TIME_FIN.Value(), tard->TIME_FIN.Value(), kDemiMs);
    EXPECT_EQ(FormatDureeTravail(p->TIME_FIN.Value() - p->TIME_DEBUT.Value()), QStringLiteral("09:28:06"));
    EXPECT_TRUE(p->IsComplete());
    EXPECT_TRUE(lu.GetItem(0)->TIME_FIN.IsZero());
    EXPECT_FALSE(lu.GetItem(0)->IsComplete());
    EXPECT_EQ(TPersonnelsPointeuses(kPointageAnnee - 1).Count(), 1);
}

TEST_F(Pointage, FindByPersonnelAndDateFindsOnlyTheFirstOpenPairOfThatDay)
{
    Ecrit({
        {1, 5, 8, 0, 12, 0},  // complete: ignored
        {1, 5, 13, 0, -1, 0}, // open: the first found
        {1, 5, 14, 0, -1, 0}, // open, later in the list
        {1, 6, -1, 0, 9, 0},  // an end without a start is not complete
        {2, 7, 8, 0, 9, 0},
    });
    TPersonnelsPointeuses pointages(kPointageAnnee);
    const struct
    {
        int personnel;
        TDateTime date;
        int attendu; // index in the list, -1 none
    } cas[] = {
        {1, PointageJour(5), 1},  {1, PointageJour(6), 3},           {2, PointageJour(7), -1},
        {2, PointageJour(5), -1}, {1, PointageMoment(5, 13, 0), -1}, // the day exactly, not a moment of it
        {3, PointageJour(5), -1},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.personnel << " " << c.date.Value());
        TPersonnelPointeuse *trouve = pointages.FindByPersonnelAndDate(c.personnel, c.date);
        EXPECT_EQ(trouve, c.attendu < 0 ? nullptr : pointages.GetItem(c.attendu));
    }
}

TEST_F(Pointage, AClosedPairLetsTheNextScanOpenANewOne)
{
    TPersonnelsPointeuses horloge(kPointageAnnee);
    const TDateTime jour = PointageJour(12);
    ASSERT_EQ(horloge.FindByPersonnelAndDate(4, jour), nullptr);
    auto *paire = new TPersonnelPointeuse;
    paire->PERSONNEL_ID = 4;
    paire->DATE_POINTAGE = jour;
    paire->TIME_DEBUT = PointageMoment(12, 8, 0);
    horloge.Add(paire);
    ASSERT_TRUE(horloge.Save());
    ASSERT_EQ(horloge.FindByPersonnelAndDate(4, jour), paire);
    EXPECT_EQ(horloge.SumWorkedTime(4, jour, jour), 0.0);
    paire->TIME_FIN = PointageMoment(12, 11, 15);
    horloge.Add(paire);
    EXPECT_EQ(paire->State, osModified);
    ASSERT_TRUE(horloge.Save());
    EXPECT_EQ(horloge.FindByPersonnelAndDate(4, jour), nullptr);
    // The closing is seen by the sum at once, and is what was stored.
    EXPECT_EQ(FormatDureeTravail(horloge.SumWorkedTime(4, jour, jour)), QStringLiteral("03:15:00"));
    TPersonnelsPointeuses relu(kPointageAnnee);
    ASSERT_EQ(relu.Count(), 1);
    EXPECT_EQ(FormatDureeTravail(relu.SumWorkedTime(4, jour, jour)), QStringLiteral("03:15:00"));
}

TEST_F(Pointage, SumWorkedTimeCountsCompletePairsWithinTheBounds)
{
    Ecrit({
        {1, 4, 16, 0, 18, 0}, // the day before
        {1, 5, 8, 0, 12, 0},
        {1, 5, 13, 0, 16, 30},
        {1, 6, 8, 0, -1, 0},  // open
        {1, 7, -1, 0, 17, 0}, // an end without a start: never counted
        {1, 8, 8, 0, 10, 0},
        {2, 5, 6, 0, 22, 0}, // another member
    });
    TPersonnelsPointeuses pointages(kPointageAnnee);
    const struct
    {
        int personnel, from, to;
        const char *attendu;
    } cas[] = {
        {1, 5, 5, "07:30:00"},  {1, 4, 8, "11:30:00"},  {1, 5, 8, "09:30:00"},
        {1, 4, 4, "02:00:00"},  {1, 6, 7, "00:00:00"},  {1, 8, 5, "00:00:00"},
        {1, 9, 30, "00:00:00"}, {2, 1, 30, "16:00:00"}, {3, 1, 30, "00:00:00"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.personnel << " " << c.from << ".." << c.to);
        EXPECT_EQ(FormatDureeTravail(
                      pointages.SumWorkedTime(c.personnel, PointageJour(c.from), PointageJour(c.to))),
                  QString::fromLatin1(c.attendu));
    }
}

TEST_F(Pointage, LongTotalsKeepTheHoursBeyondADay)
{
    // Five days of nine hours.
    Ecrit({{5, 5, 8, 0, 17, 0},
           {5, 6, 8, 0, 17, 0},
           {5, 7, 8, 0, 17, 0},
           {5, 8, 8, 0, 17, 0},
           {5, 9, 8, 0, 17, 0}});
    TPersonnelsPointeuses pointages(kPointageAnnee);
    EXPECT_EQ(FormatDureeTravail(pointages.SumWorkedTime(5, PointageJour(1), PointageJour(31))),
              QStringLiteral("45:00:00"));
    const struct
    {
        double jours;
        const char *attendu;
    } cas[] = {
        {0, "00:00:00"},           {7.5 / 24, "07:30:00"},
        {1.0, "24:00:00"},         {(25 * 3600 + 30 * 60 + 15) / 86400.0, "25:30:15"},
        {123.0 / 24, "123:00:00"}, {59.6 / 86400, "00:01:00"}, // rounded to the second
    };
    for (const auto &c : cas)
        EXPECT_EQ(FormatDureeTravail(c.jours), QString::fromLatin1(c.attendu)) << c.jours;
}

} // namespace

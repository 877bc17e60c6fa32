// The time clock's scans on the small demo school: arrival and departure
// pairs of the day, the card or matricule lookup, what two clocks and a
// failed write leave in PERSONNEL_POINTEUSSE.
#include "core/Database.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/timeclock/ControleurPointeuse.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Registers the schemas from a constructor so that it can serve as a base class of the fixture.
// C++ builds bases before members, so both registrations are done before the fixture's
// TestDataModule is created.
struct PointeuseSchemaDabord
{
    PointeuseSchemaDabord()
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
    }
};

// School year given to the clocks under test. The scans fall in January 2025 and are still filed
// under 2024. PointeuseLignes() has the same 2024 written in its SQL, so the two change together.
constexpr int kPointeuseAnnee = 2024;

// A moment in January 2025, where only the day and the time vary: PointeuseA(15, 8, 0, 3) is 15
// January 2025 at 08:00:03.
TDateTime PointeuseA(int day, int hour, int minute, int second = 0)
{
    return TDateTime::EncodeDateTime(2025, 1, day, hour, minute, second);
}

// Runs one statement and binds values by position to parameters named :p0, :p1 and so on. With
// {"PM 1234", "Ab12", marie}, p0 and p1 are bound as strings and p2 as an integer.
void PointeuseSql(const QString &sql, const QVariantList &values = {})
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(sql);
    for (int i = 0; i < values.size(); ++i) {
        auto &param = q.ParamByName(QStringLiteral("p%1").arg(i));
        // Whatever is not a QString goes through toInt(), so only strings and whole numbers can be
        // passed here.
        if (values[i].typeId() == QMetaType::QString)
            param.SetAsString(values[i].toString());
        else
            param.SetAsInteger(values[i].toInt());
    }
    q.ExecSQL();
}

// One row of PERSONNEL_POINTEUSSE as the tests compare it. A zero fin stands for a pair that is
// still open.
struct PointeuseLigne
{
    int personnel;
    TDateTime jour, debut, fin;
};

// Reads the pairs back in the order of their ids. The tests rely on this when they take index 0
// for the pair opened first.
QList<PointeuseLigne> PointeuseLignes()
{
    QList<PointeuseLigne> lignes;
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT PERSONNEL_ID, DATE_POINTAGE, TIME_DEBUT, TIME_FIN FROM PERSONNEL_POINTEUSSE "
                               "WHERE ANNEE_SCOLAIRE = 2024 ORDER BY PERSONNEL_POINTEUSE_ID"));
    q.Open();
    // A NULL TIME_FIN is turned into a default TDateTime, which the tests recognise with IsZero().
    for (; !q.Eof(); q.Next())
        lignes.append({q.Fields(0).AsInteger(), q.Fields(1).AsDateTime(), q.Fields(2).AsDateTime(),
                       q.Fields(3).IsNull() ? TDateTime() : q.Fields(3).AsDateTime()});
    return lignes;
}

// PointeuseSchemaDabord has to stay a base, not a member, so that the schemas are registered
// before env is built.
class ControleurPointeuse : private PointeuseSchemaDabord, public ::testing::Test
{
protected:
    // The data module comes up in the initialiser list because the body already needs DataModule1:
    // first for the demo school, then for the statements that empty the table and set the codes.
    ControleurPointeuse() : env(std::make_unique<TestDataModule>())
    {
        school = BuildSchoolFixture({30, 0, kPointeuseAnnee});
        // Without the demo's own pairs every row read back is the test's.
        PointeuseSql(QStringLiteral("DELETE FROM PERSONNEL_POINTEUSSE"));
        marie = school.staffIds.value(0);
        paul = school.staffIds.value(1);
        // The stored matricule has a blank and the card code has mixed case on purpose. Scans of
        // "PM1234" then prove that blanks are dropped on the stored side too, and "ab12" can prove
        // that the case of a card counts.
        PointeuseSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = :p0, CODE_CARTE = :p1 WHERE PERSONNEL_ID = :p2"),
                     {QStringLiteral("PM 1234"), QStringLiteral("Ab12"), marie});
        PointeuseSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = :p0, CODE_CARTE = :p1 WHERE PERSONNEL_ID = :p2"),
                     {QStringLiteral("PM5678"), QStringLiteral("CD34"), paul});
    }
    // The fixed time is set through static calls and would outlive the fixture, so it is released
    // here for the tests that follow.
    ~ControleurPointeuse() override { Clock::Reset(); }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    int marie = 0, paul = 0;
};

// A scan does not say whether it is an arrival or a departure; the state of the day's pairs
// decides. Scans at 8, 12, 13 and 16 o'clock must give the pairs 8 to 12 and 13 to 16.
TEST_F(ControleurPointeuse, ScansOfADayOpenAndClosePairsInTurn)
{
    // The second argument chooses the lookup: false searches by matricule, true by card code.
    TControleurPointeuse clock(kPointeuseAnnee, false);
    struct Cas
    {
        int heure;
        TControleurPointeuse::TEtat etat;
        const char *message;
    };
    const Cas cas[] = {{8, TControleurPointeuse::TEtat::Arrivee, "Bienvenue !"},
                       {12, TControleurPointeuse::TEtat::Depart, "À bientôt !"},
                       {13, TControleurPointeuse::TEtat::Arrivee, "Bienvenue !"},
                       {16, TControleurPointeuse::TEtat::Depart, "À bientôt !"}};
    for (const Cas &c : cas) {
        // The time is set before the scan because it ends up in the pair. The hours between the
        // cases also keep a scan from being dropped as a repeat of the one before.
        Clock::SetFixed(PointeuseA(15, c.heure, 0));
        const auto r = clock.Scan(QStringLiteral("PM1234"));
        EXPECT_EQ(r.Etat, c.etat) << c.heure;
        EXPECT_EQ(r.Message, QString::fromUtf8(c.message)) << c.heure;
        EXPECT_EQ(r.PersonnelId, marie);
        EXPECT_FALSE(r.Nom.isEmpty());
    }
    const auto lignes = PointeuseLignes();
    // Four scans make two rows, since a departure fills in the open row instead of adding one.
    ASSERT_EQ(lignes.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lignes[i].personnel, marie);
        EXPECT_EQ(lignes[i].jour, TDateTime::EncodeDate(2025, 1, 15));
    }
    EXPECT_EQ(lignes[0].debut, PointeuseA(15, 8, 0));
    EXPECT_EQ(lignes[0].fin, PointeuseA(15, 12, 0));
    EXPECT_EQ(lignes[1].debut, PointeuseA(15, 13, 0));
    EXPECT_EQ(lignes[1].fin, PointeuseA(15, 16, 0));
}

// A pair is only closed on its own day. The scan on the 15th at 00:00:30 comes about seven hours
// after the arrival of the 14th at 17:00, yet counts as a new arrival because the date has
// changed.
TEST_F(ControleurPointeuse, AnOpenPairOfTheDayBeforeIsLeftAndTodayOpensItsOwn)
{
    TControleurPointeuse clock(kPointeuseAnnee, false);
    Clock::SetFixed(PointeuseA(14, 17, 0));
    ASSERT_EQ(clock.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Arrivee);
    Clock::SetFixed(PointeuseA(15, 0, 0, 30)); // just past midnight
    EXPECT_EQ(clock.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Arrivee);
    const auto lignes = PointeuseLignes();
    ASSERT_EQ(lignes.size(), 2);
    // The pair of the 14th keeps its NULL end; no departure time is made up for it.
    EXPECT_TRUE(lignes[0].fin.IsZero());
    EXPECT_EQ(lignes[1].jour, TDateTime::EncodeDate(2025, 1, 15));
}

// The two lookups follow different rules. By matricule, blanks are ignored but case counts; by
// card, the code must match character for character. A code that finds nobody gives 0.
TEST_F(ControleurPointeuse, FindsTheMemberByCardExactlyOrByMatriculeWithoutBlanks)
{
    struct Cas
    {
        bool parCarte;
        const char *code;
        bool trouve;
    };
    // " P M 1234 " and the stored "PM 1234" both come down to PM1234 and match. "Ab12" fails by
    // matricule and "PM 1234" fails by card, so neither lookup falls back on the other. A code
    // made only of blanks finds nobody.
    const Cas cas[] = {
        {false, "PM1234", true},     {false, " P M 1234 ", true}, {false, "pm1234", false},
        {false, "Ab12", false},      {true, "Ab12", true},        {true, "ab12", false},
        {true, " Ab12", false},      {true, "PM 1234", false},    {false, "   ", false},
    };
    for (const Cas &c : cas) {
        // The kind of lookup is fixed when the controller is built, so each case needs its own.
        TControleurPointeuse clock(kPointeuseAnnee, c.parCarte);
        EXPECT_EQ(clock.TrouvePersonnel(QString::fromUtf8(c.code)), c.trouve ? marie : 0)
            << c.code << " par carte " << c.parCarte;
    }
    // An archived member clocks as the others.
    PointeuseSql(QStringLiteral("UPDATE PERSONNEL SET FLG_ARCHIVER = 1 WHERE PERSONNEL_ID = :p0"), {paul});
    EXPECT_EQ(TControleurPointeuse(kPointeuseAnnee, true).TrouvePersonnel(QStringLiteral("CD34")), paul);
}

// The two refusals differ: an unknown code gets a message for the person at the clock, while a
// blank one is ignored. Neither may leave a row.
TEST_F(ControleurPointeuse, UnknownAndBlankCodesWriteNothing)
{
    TControleurPointeuse clock(kPointeuseAnnee, false);
    Clock::SetFixed(PointeuseA(15, 8, 0));
    const auto inconnu = clock.Scan(QStringLiteral("XX999"));
    EXPECT_EQ(inconnu.Etat, TControleurPointeuse::TEtat::Inconnu);
    EXPECT_EQ(inconnu.Message, QStringLiteral("Carte non reconnue"));
    EXPECT_EQ(clock.Scan(QStringLiteral("   ")).Etat, TControleurPointeuse::TEtat::Ignore);
    EXPECT_TRUE(PointeuseLignes().isEmpty());
}

// The repeat rule looks at the member and the time elapsed. After the arrival at 08:00:00, a read
// at second 3 is ignored and one at second 5 is a departure.
TEST_F(ControleurPointeuse, TheSameCardReadTwiceWithinTheDisplayCountsOnce)
{
    TControleurPointeuse clock(kPointeuseAnnee, false);
    Clock::SetFixed(PointeuseA(15, 8, 0, 0));
    ASSERT_EQ(clock.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Arrivee);
    Clock::SetFixed(PointeuseA(15, 8, 0, 3));
    EXPECT_EQ(clock.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Ignore);
    // Another member in those seconds is served at once.
    EXPECT_EQ(clock.Scan(QStringLiteral("PM5678")).Etat, TControleurPointeuse::TEtat::Arrivee);
    Clock::SetFixed(PointeuseA(15, 8, 0, 5));
    EXPECT_EQ(clock.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Depart);
    // One closed pair for the first member and one open pair for the second.
    EXPECT_EQ(PointeuseLignes().size(), 2);
}

// Neither clock may rely on what it remembers of its own scans. The kitchen's first scan has to be
// a departure, and the hall must then open a new pair although its own last scan was an arrival.
TEST_F(ControleurPointeuse, TwoClocksAgreeAndANewMemberIsKnownWithoutRestart)
{
    TControleurPointeuse hall(kPointeuseAnnee, false);
    TControleurPointeuse cuisine(kPointeuseAnnee, false);
    Clock::SetFixed(PointeuseA(15, 8, 0));
    ASSERT_EQ(hall.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Arrivee);

    // The second clock on its own connection sees the open pair and closes it.
    TAutrePoste autre;
    // Declared outside the lambda, which fills it by reference, so that the result can be checked
    // after Execute() returns.
    TControleurPointeuse::TResultat depart;
    Clock::SetFixed(PointeuseA(15, 12, 0));
    autre.Execute([&] { depart = cuisine.Scan(QStringLiteral("PM1234")); });
    EXPECT_EQ(depart.Etat, TControleurPointeuse::TEtat::Depart);
    Clock::SetFixed(PointeuseA(15, 13, 0));
    EXPECT_EQ(hall.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Arrivee);
    const auto lignes = PointeuseLignes();
    ASSERT_EQ(lignes.size(), 2);
    EXPECT_EQ(lignes[0].fin, PointeuseA(15, 12, 0));

    // A member whose matricule is set after the clocks started.
    PointeuseSql(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = :p0 WHERE PERSONNEL_ID = :p1"),
                 {QStringLiteral("NOUVEAU1"), school.staffIds.value(2)});
    EXPECT_EQ(hall.Scan(QStringLiteral("NOUVEAU1")).PersonnelId, school.staffIds.value(2));
}

// The failure is provoked by renaming the table. PERSONNEL is untouched, so the member is still
// found and the result can carry both the person and the failure.
TEST_F(ControleurPointeuse, AFailedWriteIsSaidWritesNothingAndTheClockGoesOn)
{
    TControleurPointeuse clock(kPointeuseAnnee, false);
    Clock::SetFixed(PointeuseA(15, 8, 0));
    // A pair written before the failure. It shows that earlier rows survive, and it takes index 0
    // in the list read at the end.
    ASSERT_EQ(clock.Scan(QStringLiteral("PM5678")).Etat, TControleurPointeuse::TEtat::Arrivee);
    PointeuseSql(QStringLiteral("ALTER TABLE PERSONNEL_POINTEUSSE RENAME TO POINTEUSE_ABSENTE"));
    Clock::SetFixed(PointeuseA(15, 9, 0));
    const auto echec = clock.Scan(QStringLiteral("PM1234"));
    EXPECT_EQ(echec.Etat, TControleurPointeuse::TEtat::Echec);
    EXPECT_EQ(echec.PersonnelId, marie);
    EXPECT_TRUE(echec.Message.contains(QStringLiteral("non enregistré")));
    // The name has to be back before the next scan, and before PointeuseLignes() reads the table.
    PointeuseSql(QStringLiteral("ALTER TABLE POINTEUSE_ABSENTE RENAME TO PERSONNEL_POINTEUSSE"));
    // Not taken for a read within the display: the next read is an arrival.
    Clock::SetFixed(PointeuseA(15, 9, 0, 1));
    EXPECT_EQ(clock.Scan(QStringLiteral("PM1234")).Etat, TControleurPointeuse::TEtat::Arrivee);
    const auto lignes = PointeuseLignes();
    ASSERT_EQ(lignes.size(), 2);
    // The pair starts at 09:00:01, the time of the scan that succeeded, not at 09:00:00 when the
    // write failed.
    EXPECT_EQ(lignes[1].debut, PointeuseA(15, 9, 0, 1));
}

} // namespace

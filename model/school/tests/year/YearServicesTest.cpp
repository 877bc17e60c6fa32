/*
 * Checks values that a loaded school derives from its current year, the database or a random draw.
 * Each test calls Load() for its own school object, then sets AnneeScolaire, adds pupils or fills
 * a cache as its case needs and compares what the getters return. The tests on internal numbers
 * depend on the order of their calls, since one draw changes what the next one returns.
 */
#include "model/school/tests/year/YearFixture.h"

#include "core/base/DateRoutines.h"

#include <QSet>

TEST_F(YearDb, TheYearsReportCardDatesDependOnlyOnTheYear)
{
    const auto ecole = Load();
    const struct
    {
        int year;
        const char *libelle;
        TDateTime finBulletin; // 0: the year's last day
    } cases[] = {
        {2022, "2022 - 2023", TDateTime()},
        {2023, "2023 - 2024", Day(2024, 7, 10)},
        {2024, "2024 - 2025", Day(2025, 7, 10)},
        {2005, "2005 - 2006", TDateTime()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.year);
        ecole->AnneeScolaire = c.year;
        EXPECT_EQ(ecole->GetLibelleAnneeScolaireComplet(), QLatin1String(c.libelle));
        // A zero date in the table means that the report card end falls back to GetDateFinAnnee():
        // 2022 is compared with that getter, while 2023 must give 10 July 2024.
        EXPECT_EQ(ecole->GetDateFinAnneeBulletin(),
                  c.finBulletin.IsZero() ? ecole->GetDateFinAnnee() : c.finBulletin);
        EXPECT_EQ(ecole->GetDate30Juin(), Day(c.year + 1, 6, 30));
        EXPECT_EQ(ecole->GetDateSecondeSession(), Day(c.year + 1, 9, 15));
        EXPECT_EQ(ecole->GetDateSecondeSessionBis(), Day(c.year + 1, 9, 15));
    }
}

TEST_F(YearDb, SmallTestsOfTheYear)
{
    const auto ecole = Load();
    for (const auto &[year, expected] : {std::pair{2019, false}, {2020, true}, {2021, true}}) {
        ecole->AnneeScolaire = year;
        EXPECT_EQ(ecole->IsAnneeDepuis2020(), expected) << year;
    }
    EXPECT_FALSE(ecole->IsClassesBulletinsCharge());
    // A held value of 0 is enough to turn the flag: the presence of the cache entry counts, not
    // its content.
    ecole->Cache(TCacheEcole::ClassesBulletins).Put(std::make_unique<int>(0));
    EXPECT_TRUE(ecole->IsClassesBulletinsCharge());
}

TEST_F(YearDb, TheServerDateIsTheDatabaseServers)
{
    const auto ecole = Load();
    const TDateTime avant = DataModule1->GetServerDateTime();
    // Reading the server clock before and after brackets the tested call, so no exact time has to
    // be guessed.
    const TDateTime date = ecole->GetDateServeur();
    const TDateTime apres = DataModule1->GetServerDateTime();
    EXPECT_FALSE(date.IsZero());
    EXPECT_LE(avant, date);
    EXPECT_LE(date, apres);
}

TEST_F(YearDb, TheNextInternalNumberOfAYearFollowsItsHighest)
{
    // Numbers of other years, too long or not numbers are not counted.
    for (const char *cti : {"320017", "320003", "3299999", "3201X0", "330400", "310009", "32"})
        AddPupil(QStringLiteral("Cti"), QLatin1String(cti), QString(), QStringLiteral("M"), QString(),
                 QLatin1String(cti));
    const auto ecole = Load();
    // The prefix is the year's last two digits. For 2032 the highest accepted number is 320017,
    // hence 320018; 2034 has none and starts at 340001; 2000 keeps its leading zeros.
    const struct
    {
        int year;
        const char *expected;
    } cases[] = {
        {2032, "320018"}, {2031, "310010"}, {2034, "340001"}, {2005, "050001"}, {2000, "000001"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ecole->GetProchainCtiId(c.year), QLatin1String(c.expected)) << c.year;
}

TEST_F(YearDb, TwoDrawsOfInternalNumbersNeverMeet)
{
    const auto ecole = Load();
    // Two workstations enrolling at once: neither has written its pupil yet.
    EXPECT_EQ(ecole->GetProchainCtiId(2035), QStringLiteral("350001"));
    // No pupil was added since the first draw, so the draw itself must have been remembered.
    EXPECT_EQ(ecole->GetProchainCtiId(2035), QStringLiteral("350002"));
    // A number given by other means is passed over.
    AddPupil(QStringLiteral("Importe"), QStringLiteral("Eleve"), QString(), QStringLiteral("M"), QString(),
             QStringLiteral("350050"));
    EXPECT_EQ(ecole->GetProchainCtiId(2035), QStringLiteral("350051"));
    // Each year has its own sequence.
    EXPECT_EQ(ecole->GetProchainCtiId(2036), QStringLiteral("360001"));
    // The draw for 2036 must leave 2035 at 350051, so 350052 follows.
    EXPECT_EQ(ecole->GetProchainCtiId(2035), QStringLiteral("350052"));
}

TEST_F(YearDb, GeneratedPasswordsAreEightLettersFromAToY)
{
    const auto ecole = Load();
    QSet<QChar> lettres;
    QSet<QString> motsDePasse;
    for (int i = 0; i < 200; ++i) {
        // The old text has twelve characters, so the size check below fails if the password is
        // appended instead of replacing it.
        QString mdp = QStringLiteral("ancien texte");
        ecole->GenereMotDePasse(mdp);
        ASSERT_EQ(mdp.size(), 8) << mdp.toStdString();
        for (QChar c : mdp) {
            ASSERT_GE(c, QLatin1Char('a'));
            ASSERT_LE(c, QLatin1Char('y'));
            lettres.insert(c);
        }
        motsDePasse.insert(mdp);
    }
    // Drawn, not fixed: 1600 letters cover most of the 25.
    EXPECT_GT(lettres.size(), 20);
    // Out of 200 draws, up to nine repeats are tolerated.
    EXPECT_GT(motsDePasse.size(), 190);
}

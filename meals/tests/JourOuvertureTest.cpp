/*
 * Checks how the next days with meals are found: the given day itself if it is open, otherwise the
 * first later one that is neither in a weekend, nor a closed Wednesday, nor a holiday. The fixture
 * saves two holidays beside those of the year and reads the list back. Tests pass that list and
 * the Wednesday flag directly, or a loaded school, where the flag comes from GlobalParams and must
 * be set before the call. The last test looks for a Monday and uses no holidays.
 */
#include "meals/JourOuverture.h"

#include "meals/tests/RepasAnneeFixture.h"
#include "model/school/Class_Conge.h"

namespace {

// The year's holidays as stored: the school's own (carnival from 24 February
// to 9 March 2025), a holiday Thursday and a day the meal settings closed.
class JourOuverture : public RepasAnneeDb
{
protected:
    JourOuverture() : RepasAnneeDb(false)
    {
        auto ecole = LoadYear();
        TConges *conges = ecole->GetConges();
        // An empty end date makes a holiday of one day: the 24th is open again.
        Conge(*conges, Day(2025, 1, 23), TDateTime(), false); // a Thursday
        Conge(*conges, Day(2025, 3, 17), TDateTime(), true);  // a Monday without meals
        EXPECT_TRUE(conges->Save());
        // Read from the database after the save, so the tests see the stored holidays and not the
        // objects built above.
        stockes = std::make_unique<TConges>(kYear);
    }

    static void Conge(TConges &conges, TDateTime debut, TDateTime fin, bool repas)
    {
        auto *c = new TConge;
        c->DATE_DEBUT = debut;
        c->DATE_FIN = fin;
        c->LIBELLE = QStringLiteral("Congé");
        c->AJOUT_MODULE_REPAS = repas;
        conges.Add(c);
    }

    std::unique_ptr<TConges> stockes;
};

TEST_F(JourOuverture, NextOpeningDay)
{
    struct Case
    {
        const char *name;
        TDateTime jour;
        bool mercredi;
        TDateTime attendu;
    };
    // From Saturday 22 February the weekend leads into holidays that end on Sunday 9 March, hence
    // Monday 10 March.
    const Case cases[] = {
        {"an open Tuesday", Day(2025, 1, 21), false, Day(2025, 1, 21)},
        {"a time of day dropped", Day(2025, 1, 21) + 0.6, false, Day(2025, 1, 21)},
        {"Wednesday closed, then a holiday Thursday", Day(2025, 1, 22), false, Day(2025, 1, 24)},
        {"Wednesday open, Thursday still a holiday", Day(2025, 1, 22), true, Day(2025, 1, 22)},
        {"past a holiday with Wednesday open", Day(2025, 1, 23), true, Day(2025, 1, 24)},
        {"a Saturday", Day(2025, 1, 18), true, Day(2025, 1, 20)},
        {"a Sunday", Day(2025, 1, 19), false, Day(2025, 1, 20)},
        {"two weeks of holidays after a weekend", Day(2025, 2, 22), false, Day(2025, 3, 10)},
        {"a day closed by the meal settings", Day(2025, 3, 15), false, Day(2025, 3, 18)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextOpeningDay(c.jour, stockes.get(), c.mercredi), c.attendu) << c.name;
    // Without holidays only the week closes.
    EXPECT_EQ(NextOpeningDay(Day(2025, 1, 22), nullptr, false), Day(2025, 1, 23));
}

TEST_F(JourOuverture, SchoolYearAndSettings)
{
    auto ecole = LoadYear();
    GlobalParams.REPA_MERCR = false;
    EXPECT_EQ(NextOpeningDay(*ecole, Day(2025, 1, 22)), Day(2025, 1, 24));
    GlobalParams.REPA_MERCR = true;
    EXPECT_EQ(NextOpeningDay(*ecole, Day(2025, 1, 22)), Day(2025, 1, 22));
}

TEST_F(JourOuverture, SeveralDaysEachFromTheNext)
{
    // The 22nd is a closed Wednesday and the 23rd a holiday, then the weekend of the 25th follows,
    // so four days reach the 28th.
    EXPECT_EQ(NextOpeningDays(Day(2025, 1, 21), 4, stockes.get(), false),
              (QList<TDateTime>{Day(2025, 1, 21), Day(2025, 1, 24), Day(2025, 1, 27), Day(2025, 1, 28)}));
    EXPECT_EQ(NextOpeningDays(Day(2025, 2, 20), 3, stockes.get(), true),
              (QList<TDateTime>{Day(2025, 2, 20), Day(2025, 2, 21), Day(2025, 3, 10)}));
    EXPECT_TRUE(NextOpeningDays(Day(2025, 2, 20), 0, stockes.get(), true).isEmpty());
}

TEST_F(JourOuverture, MondayAfterNext)
{
    struct Case
    {
        TDateTime aujourdhui, attendu;
    };
    // The whole week of 13 to 19 January gives the 27th: the coming Monday, the 20th, is passed
    // over.
    const Case cases[] = {
        {Day(2025, 1, 13), Day(2025, 1, 27)},       // Monday
        {Day(2025, 1, 17) + 0.5, Day(2025, 1, 27)}, // Friday afternoon
        {Day(2025, 1, 18), Day(2025, 1, 27)},       // Saturday
        {Day(2025, 1, 19), Day(2025, 1, 27)},       // Sunday
    };
    for (const Case &c : cases)
        EXPECT_EQ(NextMondayAfterNext(c.aujourdhui), c.attendu)
            << c.aujourdhui.ToDate().toString().toStdString();
}

} // namespace

/*
 * Tests the school-year holiday list and the list of lesson periods against a database that each
 * fixture fills in its constructor. The holiday tests go from loading one school year, through the
 * day questions asked for meals, attendance and each teaching level, to adding, deleting and
 * saving. The period tests look up the period running at a given time, then validate and write new
 * start times. The rows are inserted before the list object is built; a test that changes a row
 * later does so to show what the object keeps in memory or how it reacts to the difference.
 */
#include "core/base/DateParsing.h"
#include "core/base/Messages.h"
#include "model/school/Class_Conge.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

TDateTime Jour(int d, int m, int y)
{
    return MakeDate(d, m, y);
}

// The date part is zero, so its Value() can be added to a day from Jour to make a full date and
// time.
TDateTime Time(int h, int m, int s = 0)
{
    return TDateTime::EncodeTime(h, m, s);
}

// School year 2020-2021: from Tuesday 1 September 2020 to Wednesday 30 June 2021.
class Holidays : public SchoolDb
{
protected:
    Holidays()
    {
        // A NULL end marks a single day, and type 0 concerns both levels, 1 primary, 2 secondary.
        // Rows 5 and 6 must stay out of the 2020 list: 5 falls before 1 September 2020, and 6
        // starts inside the year but ends on 2 July, after its last day.
        Exec(QStringLiteral(
            "INSERT INTO CONGES (CONGE_ID, DATE_DEBUT, DATE_FIN, LIBELLE, TYPE_ENSEIGNEMENT_CONCERNE, "
            "FLG_REPAS, "
            "AJOUT_MODULE_REPAS) VALUES "
            "(1, '2020-11-02 00:00:00', '2020-11-06 00:00:00', 'Toussaint', 0, 1, 0), "
            "(2, '2021-01-15 00:00:00', NULL, 'Journée pédagogique primaire', 1, 0, 0), "
            "(3, '2021-02-10 00:00:00', NULL, 'Cuisine fermée', 0, 1, 1), "
            "(4, '2021-03-05 00:00:00', NULL, 'Conseil de classe secondaire', 2, 0, 0), "
            "(5, '2020-06-29 00:00:00', NULL, 'Année précédente', 0, 0, 0), "
            "(6, '2021-06-28 00:00:00', '2021-07-02 00:00:00', 'À cheval sur la fin', 0, 0, 0)"));
        // Set to the highest identifier inserted above, so that the next holiday saved receives 7.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 6 WHERE TABLE_NAME = 'CONGES'"));
    }

    // The caller owns the object until a list accepts it through Add. A zero "to" makes a
    // single-day holiday.
    static TConge *NewHoliday(TDateTime from, TDateTime to, int type = 0)
    {
        auto *c = new TConge;
        c->DATE_DEBUT = from;
        c->DATE_FIN = to;
        c->TYPE_ENSEIGNEMENT_CONCERNE = type;
        return c;
    }
};

class Periods : public SchoolDb
{
protected:
    Periods()
    {
        // Inserted as 3, 1, 2 so that the ascending list the tests expect does not simply mirror
        // the order of insertion.
        Exec(QStringLiteral(
            "INSERT INTO PERIODE_COURS (PERIODE, HEURE) VALUES (3, '10:20'), (1, '08:25'), (2, '09:15')"));
    }
};

} // namespace

// The single number 2020 sets both bounds of the year. Of the six rows four are kept, and
// GetCongeParOrdre numbers them from 0 in the order of their start dates.
TEST_F(Holidays, TheYearHoldsRangesAndSingleDaysWithinIt)
{
    TConges all(2020);
    EXPECT_EQ(all.DebutAnnee, Jour(1, 9, 2020));
    EXPECT_EQ(all.FinAnnee, Jour(30, 6, 2021));
    QList<int> ids;
    for (int i = 0; i < all.Count(); ++i)
        ids << all.GetItem(i)->Id;
    // Sorted first so that the comparison does not depend on the order in which GetItem returns
    // the holidays.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{1, 2, 3, 4}));

    const TConge *first = all.GetCongeParOrdre(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->LIBELLE, QStringLiteral("Toussaint"));
    EXPECT_EQ(first->DATE_FIN, Jour(6, 11, 2020));
    EXPECT_TRUE(first->FLG_REPAS);
    // The NULL end of row 2 is read as a zero date.
    EXPECT_TRUE(all.GetCongeParOrdre(1)->DATE_FIN.IsZero());
    EXPECT_TRUE(all.GetCongeParOrdre(2)->AJOUT_MODULE_REPAS);
    EXPECT_EQ(all.GetCongeParOrdre(3)->TYPE_ENSEIGNEMENT_CONCERNE, 2);
    // An index equal to the count gives null, so a caller can walk the holidays until it meets
    // one.
    EXPECT_EQ(all.GetCongeParOrdre(4), nullptr);
}

// The questions differ on two points. An entry with AJOUT_MODULE_REPAS set, such as 10 February,
// counts for IsJourConge but not for attendance or the levels. A day outside the year, such as 1
// July 2021, is a day without school for attendance although no holiday covers it. IsJourConge
// also ignores the level: 15 January concerns primary only and is still true there.
TEST_F(Holidays, DayTests)
{
    TConges all(2020);
    const struct
    {
        TDateTime date;
        bool conge;       // meals
        bool nonScolaire; // attendance
        bool primaire;    // level 1
        bool secondaire;  // level 0
    } cases[] = {
        {Jour(2, 11, 2020), true, true, true, true}, // Monday of a Monday-to-Friday holiday
        {Jour(4, 11, 2020), true, true, true, true},
        {Jour(6, 11, 2020), true, true, true, true},       // its Friday
        {Jour(7, 11, 2020), false, false, false, false},   // the Saturday after
        {Jour(4, 11, 2020) + 0.5, true, true, true, true}, // a time of day changes nothing
        {Jour(15, 1, 2021), true, true, true, false},      // primary school only
        {Jour(5, 3, 2021), true, true, false, true},       // secondary school only
        {Jour(10, 2, 2021), true, false, false, false},    // meal-settings entry
        {Jour(31, 8, 2020), false, true, false, false},    // before the year: no school, no holiday
        {Jour(1, 7, 2021), false, true, false, false},     // after the year
        {Jour(1, 9, 2020), false, false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date.ToIsoText().toStdString());
        EXPECT_EQ(all.IsJourConge(c.date), c.conge);
        EXPECT_EQ(all.IsJourNonScolaire(c.date), c.nonScolaire);
        EXPECT_EQ(all.IsJourCongeNiveau(1, c.date), c.primaire);
        EXPECT_EQ(all.IsJourCongeNiveau(0, c.date), c.secondaire);
    }
    // The day is compared, not the instant: 30 June plus 0.75 is 18:00, later than the midnight
    // held in FinAnnee, yet still inside the year.
    EXPECT_TRUE(all.IsHorsAnnee(Jour(31, 8, 2020)));
    EXPECT_FALSE(all.IsHorsAnnee(Jour(30, 6, 2021) + 0.75));
}

// Both the start and, when there is one, the end must lie within the year. 28 June to 1 July is
// refused for its end alone.
TEST_F(Holidays, DatesOutsideTheYearAreRefused)
{
    const QString message =
        QStringLiteral("Les dates de congés introduite se trouvent en dehors de l'année scolaire");
    const struct
    {
        TDateTime from;
        TDateTime to;
        bool accepted;
    } cases[] = {
        {Jour(30, 6, 2021), TDateTime(), true},  // the last day of the year
        {Jour(1, 7, 2021), TDateTime(), false},  // the day after
        {Jour(31, 8, 2020), TDateTime(), false}, // the day before the first
        {Jour(1, 9, 2020), Jour(4, 9, 2020), true},
        {Jour(28, 6, 2021), Jour(1, 7, 2021), false}, // a range ending after the year
        {Jour(10, 3, 2021), Jour(8, 3, 2021), true},  // the end is not compared with the start
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.from.ToIsoText().toStdString());
        // A new list for each case keeps the counts fixed: four holidays loaded, five after an
        // accepted addition, four after a refusal.
        TConges all(2020);
        TConge *holiday = NewHoliday(c.from, c.to);
        if (c.accepted) {
            // Add hands back the pointer it was given, and the test no longer deletes the object.
            // After a refusal the object still belongs to the caller, hence the delete in the
            // other branch.
            EXPECT_EQ(all.Add(holiday), holiday);
            EXPECT_EQ(all.Count(), 5);
        } else {
            // Written as try and catch because the text of the exception is compared too;
            // ADD_FAILURE is reached when Add returns normally.
            try {
                all.Add(holiday);
                ADD_FAILURE() << "accepted";
            } catch (const ECongeInvalid &e) {
                EXPECT_EQ(e.Message(), message);
            }
            EXPECT_EQ(all.Count(), 4);
            delete holiday;
        }
    }
}

// One Save carries out both the addition and the deletion. The zero end is stored as NULL, and
// FLG_REPAS, which the test leaves unset, is stored as 0.
TEST_F(Holidays, SaveWritesASingleDayWithoutEnd)
{
    TConges all(2020);
    TConge *single = NewHoliday(Jour(30, 6, 2021), TDateTime(), 1);
    single->LIBELLE = QStringLiteral("Fête de l'école");
    single->AJOUT_MODULE_REPAS = true;
    all.Add(single);
    all.Delete(all.GetCongeParOrdre(0));
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(single->Id, 7);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE CONGE_ID = 7 AND DATE_FIN IS NULL AND "
                             "TYPE_ENSEIGNEMENT_CONCERNE = 1 AND FLG_REPAS = 0 AND AJOUT_MODULE_REPAS = 1 "
                             "AND LIBELLE = 'Fête de l''école'")),
        1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CONGES WHERE CONGE_ID = 1")), 0);

    // A second list shows what reached the table. 30 June is a holiday for meals but stays a
    // school day for attendance because of AJOUT_MODULE_REPAS, and 3 November is an ordinary day
    // again now that row 1 is gone.
    TConges reread(2020);
    EXPECT_TRUE(reread.IsJourConge(Jour(30, 6, 2021)));
    EXPECT_FALSE(reread.IsJourNonScolaire(Jour(30, 6, 2021)));
    EXPECT_FALSE(reread.IsJourConge(Jour(3, 11, 2020)));
}

TEST_F(Holidays, WednesdayAfternoonCoursesOfTheYear)
{
    // Each row tests one condition: 1A-B is flagged in the right year, 2A-A has a NULL flag, which
    // counts as no, 3A-A belongs to 2019, and 4A-A has no site, so it is not found under S1.
    Exec(QStringLiteral(
        "INSERT INTO SOUSCLASSE (ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, "
        "FLG_COURS_MERCRE_PM) VALUES (2020, '1A', 'B', 'S1', 1), (2020, '2A', 'A', 'S1', NULL), "
        "(2019, '3A', 'A', 'S1', 1), (2020, '4A', 'A', NULL, 1)"));
    TConges all(2020);
    const struct
    {
        const char *site;
        const char *classCode;
        const char *subClass;
        bool courses;
    } cases[] = {{"S1", "1A", "B", true},  {"s1", "1A", "B", false}, {"S1", "2A", "A", false},
                 {"S1", "3A", "A", false}, {"", "4A", "A", true},    {"S1", "4A", "A", false}};
    // The site is compared with regard to case: "s1" does not find the row stored under "S1".
    for (const auto &c : cases)
        EXPECT_EQ(all.IsCoursMercrediPM(QString::fromLatin1(c.site), QString::fromLatin1(c.classCode),
                                        QString::fromLatin1(c.subClass)),
                  c.courses)
            << c.site << "-" << c.classCode << "-" << c.subClass;

    // Read once for the list's life.
    Exec(QStringLiteral("UPDATE SOUSCLASSE SET FLG_COURS_MERCRE_PM = 1"));
    // The table now says yes for 2A-A, but the list goes on answering from what it read earlier. A
    // new TConges is needed to see the change.
    EXPECT_FALSE(all.IsCoursMercrediPM(QStringLiteral("S1"), QStringLiteral("2A"), QStringLiteral("A")));
}

// A period runs from its start, included, to the next start: 09:14:59 is still in period 1 and
// 09:15 is in period 2. Before the first start the answer is 0, and the last period has no end, so
// 23:00 gives 3.
TEST_F(Periods, CurrentPeriodIsTheLastStartedOne)
{
    TPeriodeCours periods;
    ASSERT_EQ(periods.Count, 3);
    EXPECT_EQ(periods.Heures, (QStringList{"08:25", "09:15", "10:20"}));
    const struct
    {
        TDateTime time;
        int period;
    } cases[] = {
        {Time(9, 14, 59), 1}, {Time(9, 15), 2},
        {Time(7, 0), 0},      {Time(8, 25), 1},
        {Time(23, 0), 3},     {Jour(3, 3, 2021) + Time(10, 20).Value(), 3}, // the date part is ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(periods.GetPeriodeCourante(c.time), c.period) << c.time.ToIsoText().toStdString();

    // GetHeureDebut takes an index from 0, whereas GetPeriodeCourante returns a number from 1:
    // index 1 is period 2. An index outside the list gives a zero time.
    EXPECT_EQ(periods.GetHeureDebut(1), Time(9, 15));
    EXPECT_TRUE(periods.GetHeureDebut(3).IsZero());
    EXPECT_TRUE(periods.GetHeureDebut(-1).IsZero());
}

// A start must lie strictly between its neighbours: period 2 must come after 08:25 and before
// 10:20. Period 1 has only the upper bound and period 3 only the lower one. Number 4, one past the
// count, is accepted as a new last period if it starts after 10:20, while 0 and 5 are refused.
TEST_F(Periods, AStartTimeMustKeepThePeriodsInOrder)
{
    const struct
    {
        int period;
        TDateTime time;
        bool valid;
    } cases[] = {
        {2, Time(8, 25), false},  {2, Time(10, 20), false}, {2, Time(9, 0), true},   {1, Time(0, 5), true},
        {1, Time(9, 15), false},  {3, Time(23, 59), true},  {3, Time(9, 15), false}, {4, Time(10, 21), true},
        {4, Time(10, 20), false}, {5, Time(12, 0), false},  {0, Time(8, 0), false},
    };
    TPeriodeCours periods;
    for (const auto &c : cases)
        EXPECT_EQ(periods.IsHeureValide(c.period, c.time), c.valid)
            << c.period << " " << c.time.ToIsoText().toStdString();
}

TEST_F(Periods, SetHeureWritesTheRowAndTheList)
{
    TPeriodeCours periods;
    // 08:25 is already the start of period 1, so the order check fails and the row keeps its old
    // value.
    EXPECT_FALSE(periods.SetHeure(2, Time(8, 25)));
    EXPECT_EQ(Value(QStringLiteral("SELECT HEURE FROM PERIODE_COURS WHERE PERIODE = 2")).toString(),
              QStringLiteral("09:15"));

    // HEURE holds hours and minutes only: the 40 seconds are dropped from both the row and the
    // list.
    EXPECT_TRUE(periods.SetHeure(2, Time(9, 0, 40)));
    EXPECT_EQ(Value(QStringLiteral("SELECT HEURE FROM PERIODE_COURS WHERE PERIODE = 2")).toString(),
              QStringLiteral("09:00"));
    EXPECT_EQ(periods.Heures[1], QStringLiteral("09:00"));
    // With the old start of 09:15 this time would still be in period 1.
    EXPECT_EQ(periods.GetPeriodeCourante(Time(9, 5)), 2);

    // A period after the last one has no row: nothing is written.
    EXPECT_TRUE(periods.SetHeure(4, Time(11, 30)));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM PERIODE_COURS")), 3);
    EXPECT_EQ(periods.Count, 3);
}

TEST_F(Periods, ARowChangedElsewhereIsReportedAndNotOverwritten)
{
    TPeriodeCours periods;
    // The object still holds 09:15 while the row now says 09:10. SetHeure has to notice this
    // difference instead of writing over the other change.
    Exec(QStringLiteral("UPDATE PERIODE_COURS SET HEURE = '09:10' WHERE PERIODE = 2"));
    // Answers the error box during the test and records it. It has to exist before SetHeure is
    // called.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_FALSE(periods.SetHeure(2, Time(9, 0)));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].kind, MessageKind::Error);
    EXPECT_TRUE(
        boxes.Shown()[0].text.startsWith(QStringLiteral("Erreur durant la modification d'une période\n")))
        << boxes.Shown()[0].text.toStdString();
    EXPECT_EQ(Value(QStringLiteral("SELECT HEURE FROM PERIODE_COURS WHERE PERIODE = 2")).toString(),
              QStringLiteral("09:10"));
    // The list keeps the value it loaded: neither the refused 09:00 nor the 09:10 now in the
    // table.
    EXPECT_EQ(periods.Heures[1], QStringLiteral("09:15"));
}

// Loading accepts the text as it stands; it is converted when a question needs the time, so the
// constructor succeeds and the calls throw.
TEST_F(Periods, AStoredStartThatIsNoTimeIsAnError)
{
    Exec(QStringLiteral("UPDATE PERIODE_COURS SET HEURE = '9h15' WHERE PERIODE = 2"));
    TPeriodeCours periods;
    EXPECT_THROW(periods.GetPeriodeCourante(Time(12, 0)), EConvertError);
    EXPECT_THROW(periods.GetHeureDebut(1), EConvertError);
    // The bad text belongs to period 2, but validating period 3 needs the start before it and so
    // fails as well.
    EXPECT_THROW(periods.IsHeureValide(3, Time(12, 0)), EConvertError);
}

TEST_F(SchoolDb, WithoutPeriodsEveryTimeIsPeriodZero)
{
    // The order matters: the rows can only be deleted while the table exists. The second pass
    // shows that a missing table is treated like an empty one.
    const char *states[] = {"DELETE FROM PERIODE_COURS", "DROP TABLE PERIODE_COURS"};
    for (const char *state : states) {
        SCOPED_TRACE(state);
        Exec(QString::fromLatin1(state));
        TPeriodeCours periods;
        EXPECT_EQ(periods.Count, 0);
        EXPECT_TRUE(periods.Heures.isEmpty());
        EXPECT_EQ(periods.GetPeriodeCourante(Time(10, 0)), 0);
        // With no periods, number 1 is the one just past the count and has no neighbour to
        // respect.
        EXPECT_TRUE(periods.IsHeureValide(1, Time(8, 0)));
        EXPECT_TRUE(periods.SetHeure(1, Time(8, 0)));
    }
}

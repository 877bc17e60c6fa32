// Pricing a childcare presence from tariff rows, without a database.

#include "childcare/Class_TypeGarderie.h"
#include "core/base/tests/TestCases.h"

#include <gtest/gtest.h>

namespace garderie_tarifs_test {

// Checks how a presence is priced from tariff rows held in memory. Ligne makes one row, Tarifs
// gathers rows and derives the site mode from them, and Cout asks for the price of a single scan.
// The pricing first finds the kind of childcare for the day and time, then adds up the slots of
// that kind; when no kind fits, the answer is -1.00, written Cents(-100). Other tests call the
// steps on their own: the cost of a slot, the search for the kind, the bounds of a kind and the
// labels. Amounts are in cents, each worth 100 raw currency units.
Currency Cents(int cents)
{
    return Currency::FromRaw(std::int64_t(cents) * 100);
}

// Seconds are there for the cases just past a bound, such as 8:00:01.
TDateTime H(int h, int m, int s = 0)
{
    return TDateTime::EncodeTime(h, m, s);
}

// 2024-09-02 is a Monday.
TDateTime Jour(int iso)
{
    // The base date is the Sunday before, so 1 gives Monday 2 September and 7 gives Sunday the
    // 8th.
    return D(2024, 9, 1) + iso;
}

// Prices are in cents, one for each of the three categories; those left out are 0. An empty site
// makes a row for every site, provided the table is not priced per site.
TLigneTarifGarderie Ligne(int famille, int jour, TDateTime debut, TDateTime fin, int forfait, int scan, int c1,
                          int c2 = 0, int c3 = 0, const char *site = "")
{
    TLigneTarifGarderie l;
    l.TYPE_FAMILLE = static_cast<std::uint8_t>(famille);
    l.TYPE_JOUR = static_cast<std::uint8_t>(jour);
    l.HEURE_DEBUT_SCAN = debut;
    l.HEURE_FIN_SCAN = fin;
    l.TYPE_FORFAIT = static_cast<std::uint8_t>(forfait);
    l.TYPE_SCAN = static_cast<std::uint8_t>(scan);
    l.TARIF_1 = Cents(c1);
    l.TARIF_2 = Cents(c2);
    l.TARIF_3 = Cents(c3);
    l.CODE_IMPLANTATION = QString::fromLatin1(site);
    return l;
}

TTarifsGarderie Tarifs(std::initializer_list<TLigneTarifGarderie> lignes)
{
    TTarifsGarderie t;
    t.Lignes.assign(lignes);
    // Must come after the rows are assigned, because the mode is read from the first of them.
    t.DeduitModeImplantation();
    return t;
}

Currency Cout(const TTarifsGarderie &t, int categorie, TDateTime date, TDateTime scan, const QString &site = {},
              TDateTime debutActivite = {}, TDateTime finActivite = {})
{
    // The entry time is passed as zero, so the scan time alone decides the kind and the length.
    // The site and the category change places between this helper and ComputeCost.
    return t.ComputeCost(categorie, site, date, TDateTime(), scan, debutActivite, finActivite);
}

// The evening of the school's usual tariffs: a flat first hour, then per
// half hour, both departure slots that carry the activity deduction.
TTarifsGarderie Soir()
{
    // The slots meet at 16:30, so a scan after that pays the flat price of the first and the
    // started half hours of the second.
    return Tarifs({Ligne(kGarderieSoir, kJourTousLesJours, H(15, 30), H(16, 30), kForfaitPeriode,
                         kScanDepartActivite, 150, 120, 100),
                   Ligne(kGarderieSoir, kJourTousLesJours, H(16, 30), H(18, 0), kForfaitDemiHeure,
                         kScanDepartActivite, 60, 50, 40)});
}


TEST(TarifsGarderie, SlotCostCountsStartedUnitsWithTheWholeUnitTolerance)
{
    struct Cas
    {
        int forfait;
        int secondes;
        int centimes; // at 1.00 a unit
    };
    // An exact number of units is not rounded up, but one second more starts another: 2700 s is
    // three quarter hours and 2701 s is four. The flat mode charges one unit even for no time at
    // all. An undefined or unknown mode costs 0.
    const Cas cas[] = {
        {kForfaitPeriode, 0, 100},      {kForfaitPeriode, 7200, 100},   {kForfaitHeure, 0, 0},
        {kForfaitHeure, 3600, 100},     {kForfaitHeure, 3601, 200},     {kForfaitHeure, 1, 100},
        {kForfaitDemiHeure, 1800, 100}, {kForfaitDemiHeure, 1801, 200}, {kForfaitQuartHeure, 2700, 300},
        {kForfaitQuartHeure, 2701, 400}, {kForfaitMinute, 60, 100},     {kForfaitMinute, 61, 200},
        {kForfait2Minutes, 120, 100},   {kForfait2Minutes, 121, 200},   {kForfaitIndefini, 3600, 0},
        {7, 3600, 0},
    };
    for (const Cas &c : cas) {
        const TDateTime debut = H(16, 0);
        // Times are fractions of a day, so a whole number of units may come out a hair too long.
        // The tolerance keeps that from being charged as one more unit.
        const TDateTime fin = debut + c.secondes / 86400.0;
        EXPECT_EQ(TTarifsGarderie::SlotCost(c.forfait, debut, fin, Cents(100)), Cents(c.centimes))
            << c.forfait << " / " << c.secondes;
        // The order of the times is free.
        EXPECT_EQ(TTarifsGarderie::SlotCost(c.forfait, fin, debut, Cents(100)), Cents(c.centimes));
    }
}

TEST(TarifsGarderie, FindKindTakesSlotBoundsDayTypesAndScanTypes)
{
    // The rows differ in weekdays and in scan type, so that each case below can fail for one
    // reason only.
    const TTarifsGarderie t = Tarifs({
        Ligne(kGarderieMatin, kJourTousLesJours, H(7, 0), H(8, 0), kForfaitPeriode, kScanArrivee, 100),
        Ligne(kGarderieSoir, kJourSaufMercredi, H(15, 30), H(18, 0), kForfaitPeriode, kScanDepart, 100),
        Ligne(kGarderieMercredi, 3, H(12, 0), H(18, 0), kForfaitHeure, kScanDepart, 100),
        // Never chosen: its scan type prices nothing.
        Ligne(kGarderieEtudes, kJourTousLesJours, H(9, 0), H(10, 0), kForfaitPeriode, 0, 100),
    });
    struct Cas
    {
        int jour;
        TDateTime heure;
        int attendu;
    };
    // Both bounds belong to the slot: 7:00 and 8:00 are morning, 8:00:01 is not. Wednesday at
    // 16:00 goes to the Wednesday row because the evening one excludes that day. Days 6 and 7 find
    // nothing, even in rows meant for every day.
    const Cas cas[] = {
        {1, H(7, 0), kGarderieMatin},      {1, H(8, 0), kGarderieMatin},      {1, H(8, 0, 1), 0},
        {3, H(7, 30), kGarderieMatin},     {1, H(15, 30), kGarderieSoir},     {5, H(18, 0), kGarderieSoir},
        {3, H(16, 0), kGarderieMercredi},  {2, H(13, 0), 0},                  {1, H(9, 30), 0},
        {6, H(7, 30), 0},                  {7, H(16, 0), 0},                  {4, H(12, 0), 0},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(t.FindKind(c.jour, QString(), TDateTime(), c.heure), c.attendu)
            << c.jour << " " << Shown(c.heure).toStdString();
    // The entry time is looked at first, then the scan time.
    EXPECT_EQ(t.FindKind(1, QString(), H(7, 15), H(16, 0)), kGarderieMatin);
    // No slot holds 11:00, so the search goes on to the scan time and finds the evening.
    EXPECT_EQ(t.FindKind(1, QString(), H(11, 0), H(16, 0)), kGarderieSoir);
}

TEST(TarifsGarderie, OfTwoSlotsHoldingTheTimeTheSmallerKindWins)
{
    const TTarifsGarderie t = Tarifs({
        Ligne(kGarderieSoir, kJourTousLesJours, H(12, 0), H(13, 0), kForfaitPeriode, kScanDepart, 100),
        Ligne(kGarderieMidi, kJourTousLesJours, H(12, 0), H(13, 30), kForfaitPeriode, kScanDepart, 100),
    });
    // Both slots hold 12:30, whereas only the longer one holds 13:15.
    EXPECT_EQ(t.FindKind(2, QString(), TDateTime(), H(12, 30)), kGarderieSoir);
    EXPECT_EQ(t.FindKind(2, QString(), TDateTime(), H(13, 15)), kGarderieMidi);
}

TEST(TarifsGarderie, SiteModeFollowsTheFirstRow)
{
    // First row for every site: the site passed does not matter.
    const TTarifsGarderie commun = Tarifs({
        Ligne(kGarderieMatin, kJourTousLesJours, H(7, 0), H(8, 0), kForfaitPeriode, kScanArrivee, 100),
    });
    EXPECT_FALSE(commun.ParImplantation);
    // B is written in no row, and the price is found all the same.
    EXPECT_EQ(Cout(commun, 0, Jour(1), H(7, 30), QStringLiteral("B")), Cents(100));

    // Per site: a row matches only its own code, the empty one included.
    const TTarifsGarderie parSite = Tarifs({
        Ligne(kGarderieMatin, kJourTousLesJours, H(7, 0), H(8, 0), kForfaitPeriode, kScanArrivee, 100, 0, 0, "A"),
        Ligne(kGarderieMatin, kJourTousLesJours, H(7, 0), H(8, 0), kForfaitPeriode, kScanArrivee, 250, 0, 0, "B"),
    });
    EXPECT_TRUE(parSite.ParImplantation);
    EXPECT_EQ(Cout(parSite, 0, Jour(1), H(7, 30), QStringLiteral("A")), Cents(100));
    EXPECT_EQ(Cout(parSite, 0, Jour(1), H(7, 30), QStringLiteral("B")), Cents(250));
    // In this mode an empty code is not a wildcard. It matches neither A nor B, just like the
    // unknown C.
    EXPECT_EQ(Cout(parSite, 0, Jour(1), H(7, 30), QString()), Cents(-100));
    EXPECT_EQ(Cout(parSite, 0, Jour(1), H(7, 30), QStringLiteral("C")), Cents(-100));

    const TTarifsGarderie vide = Tarifs({});
    // With no row to look at, the mode is per site.
    EXPECT_TRUE(vide.ParImplantation);
}

// The two worked examples of the tariffs, and a scan in no slot of the day.
TEST(TarifsGarderie, SlotsOfAKindAddUp)
{
    const TTarifsGarderie soir = Soir();
    // The scan at 17:10 pays 1.50 for the first slot and, for the 40 minutes since 16:30, two half
    // hours at 0.60: 2.70 in all.
    EXPECT_EQ(Cout(soir, 0, Jour(2), H(17, 10)), Cents(150 + 2 * 60));
    EXPECT_EQ(Cout(soir, 0, Jour(2), H(16, 0)), Cents(150));
    // The end of the last slot still belongs to it: 90 minutes are exactly three half hours. Half
    // an hour later no slot holds the scan.
    EXPECT_EQ(Cout(soir, 0, Jour(2), H(18, 0)), Cents(150 + 3 * 60));
    EXPECT_EQ(Cout(soir, 0, Jour(2), H(18, 30)), Cents(-100));

    const TTarifsGarderie matin = Tarifs({
        Ligne(kGarderieMatin, kJourTousLesJours, H(6, 30), H(7, 0), kForfaitPeriode, kScanArrivee, 100),
        Ligne(kGarderieMatin, kJourTousLesJours, H(7, 0), H(8, 30), kForfaitQuartHeure, kScanArrivee, 30),
    });
    // On arrival the time runs from the scan to the end of the slots: 1.00 for the first, then
    // 7:00 to 8:30 is six quarter hours at 0.30, so 2.80.
    EXPECT_EQ(Cout(matin, 0, Jour(1), H(6, 50)), Cents(100 + 6 * 30));
    // The first slot is already over at 8:10, and the 20 minutes left make two started quarter
    // hours.
    EXPECT_EQ(Cout(matin, 0, Jour(1), H(8, 10)), Cents(2 * 30));
    EXPECT_EQ(Cout(matin, 0, Jour(1), H(6, 0)), Cents(-100));
    // Saturday never finds a kind.
    EXPECT_EQ(Cout(matin, 0, Jour(6), H(6, 50)), Cents(-100));
}

TEST(TarifsGarderie, CategoryChoosesThePriceAndActivityHoursAreDeducted)
{
    const TTarifsGarderie soir = Soir();
    struct Cas
    {
        // Chooses among the three prices of a row, from 0 to 2. Any other value costs 0, which is
        // not the -1.00 of a scan without a kind.
        int categorie;
        int sans;       // scan 17:10, no activity
        int avecActivite; // activity 16:30-17:00 before the scan
    };
    // The deduction is taken at the first deducting row's mode (flat) and at
    // TARIF_1 reduced by 30 % or 50 % for the second and third categories.
    const Cas cas[] = {
        {0, 150 + 120, 150 + 120 - 150},
        {1, 120 + 100, 120 + 100 - 105},
        {2, 100 + 80, 100 + 80 - 75},
        {3, 0, 0},
        {-1, 0, 0},
    };
    for (const Cas &c : cas) {
        EXPECT_EQ(Cout(soir, c.categorie, Jour(2), H(17, 10)), Cents(c.sans)) << c.categorie;
        // For category 1 the cost is 1.20 + 1.00 = 2.20 and the deduction is 70 % of 1.50, or
        // 1.05, which leaves 1.15. The activity lasts half an hour, but a flat mode deducts the
        // whole price.
        EXPECT_EQ(Cout(soir, c.categorie, Jour(2), H(17, 10), {}, H(16, 30), H(17, 0)), Cents(c.avecActivite))
            << c.categorie;
    }
    // Only the activity's hours before the scan count; none after it.
    const TTarifsGarderie heure = Tarifs({Ligne(kGarderieSoir, kJourTousLesJours, H(15, 0), H(18, 0), kForfaitHeure,
                                                kScanDepartActivite, 100)});
    // 15:00 to 17:30 is three started hours, less one hour of activity: 2.00.
    EXPECT_EQ(Cout(heure, 0, Jour(1), H(17, 30), {}, H(15, 0), H(16, 0)), Cents(300 - 100));
    // The scan cuts the activity short at 15:30. Its half hour still counts as a started hour, the
    // same as the presence, and the two cancel out.
    EXPECT_EQ(Cout(heure, 0, Jour(1), H(15, 30), {}, H(15, 0), H(16, 0)), Cents(100 - 100));
    EXPECT_EQ(Cout(heure, 0, Jour(1), H(15, 30), {}, H(16, 0), H(17, 0)), Cents(100));
    // A deduction above the cost gives 0, never less.
    EXPECT_EQ(Cout(heure, 0, Jour(1), H(16, 30), {}, H(14, 0), H(16, 30)), Cents(0));
}

TEST(TarifsGarderie, EachRowIsRoundedToTheCentHalvesAwayFromZero)
{
    const TTarifsGarderie t = Tarifs({
        Ligne(kGarderieSoir, kJourTousLesJours, H(15, 0), H(16, 0), kForfaitMinute, kScanDepart, 0),
    });
    // Cents cannot express a fraction of a cent, so the price is set in raw units on a copy that
    // can be changed.
    TTarifsGarderie demi = t;
    demi.Lignes[0].TARIF_1 = Currency::FromRaw(50); // 0.005 a minute
    // One minute costs 0.005 and gives 0.01, where rounding halves to the even cent would give 0.
    // Three minutes make 0.015 and give 0.02.
    EXPECT_EQ(Cout(demi, 0, Jour(1), H(15, 1)), Cents(1));
    EXPECT_EQ(Cout(demi, 0, Jour(1), H(15, 3)), Cents(2));
    demi.Lignes[0].TARIF_1 = Currency::FromRaw(40);
    // 0.004 is below the half and rounds down to nothing.
    EXPECT_EQ(Cout(demi, 0, Jour(1), H(15, 1)), Cents(0));
}

// Rows of one weekday are charged that day only: a school pricing Monday
// and Tuesday apart pays Monday's row on Monday.
TEST(TarifsGarderie, OnlyTheRowsOfTheDayAndSiteAreCharged)
{
    const TTarifsGarderie t = Tarifs({
        Ligne(kGarderieSoir, 1, H(15, 30), H(18, 0), kForfaitPeriode, kScanDepart, 200),
        Ligne(kGarderieSoir, 2, H(15, 30), H(18, 0), kForfaitPeriode, kScanDepart, 300),
        Ligne(kGarderieSoir, kJourSaufMercredi, H(15, 30), H(18, 0), kForfaitPeriode, kScanDepart, 50),
    });
    // Monday's own row and the one for every day but Wednesday add up: 2.00 + 0.50. Thursday has
    // only the second, and Wednesday has none, so no kind is found.
    EXPECT_EQ(Cout(t, 0, Jour(1), H(16, 0)), Cents(250));
    EXPECT_EQ(Cout(t, 0, Jour(2), H(16, 0)), Cents(350));
    EXPECT_EQ(Cout(t, 0, Jour(4), H(16, 0)), Cents(50));
    EXPECT_EQ(Cout(t, 0, Jour(3), H(16, 0)), Cents(-100));
}

// The bounds are taken over all the rows of a kind, whatever their weekday, so the start may come
// from Monday and the end from Thursday.
TEST(TarifsGarderie, BoundsOfAKind)
{
    const TTarifsGarderie t = Tarifs({
        Ligne(kGarderieSoir, 1, H(15, 30), H(17, 0), kForfaitPeriode, kScanDepart, 100),
        Ligne(kGarderieSoir, 2, H(16, 0), H(18, 30), kForfaitPeriode, kScanDepart, 100),
        Ligne(kGarderieSoir, 4, H(16, 0), H(19, 0), kForfaitPeriode, kScanDepart, 100),
    });
    EXPECT_EQ(t.GetEarliestStart(kGarderieSoir, {}), H(15, 30));
    EXPECT_EQ(t.GetLatestEnd(kGarderieSoir, {}), H(19, 0));
    // Thursday's 19:00 is past the limit and is passed over, which leaves Tuesday's 18:30.
    EXPECT_EQ(t.GetLatestEndBefore1831(kGarderieSoir), H(18, 30));
    // A kind without rows gives the last second of the day as its start and zero as its end.
    // Callers must not take these for real hours.
    EXPECT_EQ(t.GetEarliestStart(kGarderieMatin, {}), H(23, 59, 59));
    EXPECT_EQ(t.GetLatestEnd(kGarderieMatin, {}), TDateTime());
    EXPECT_EQ(t.GetLatestEndBefore1831(kGarderieMatin), TDateTime());
}

// A code outside the known range gives an empty string, on the negative side as well as above.
TEST(TarifsGarderie, Labels)
{
    EXPECT_EQ(TypeFamilleGarderieLabel(0), QStringLiteral("indéfini"));
    EXPECT_EQ(TypeFamilleGarderieLabel(4), QStringLiteral("études"));
    EXPECT_EQ(TypeFamilleGarderieLabel(6), QString());
    EXPECT_EQ(TypeForfaitGarderieLabel(4), QStringLiteral("par quart d'heure"));
    EXPECT_EQ(TypeForfaitGarderieLabel(-1), QString());
}

} // namespace garderie_tarifs_test

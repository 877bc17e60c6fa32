/*
 * Checks the rules that decide what a pupil or staff member may order at the meal terminal: price
 * category, meal types and days on offer, deadlines, remaining places, balance, extras and order
 * counts. The tests call free functions on a person, the settings and some meal types, all built
 * in memory by the fixture. The clock is frozen on Monday 13 January 2025, because days and
 * deadlines are worked out from it. Many tests run a table of cases through one call; they share
 * the fixture's settings, so a loop assigns the ones it varies before calling the rule.
 */
#include "kiosks/terminal/ReglesTerminal.h"

#include "core/base/Clock.h"
#include "meals/Class_TypesRepas.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>

namespace {

// The year is always 2025, which keeps the weekdays in the tables fixed: 13 January is a Monday,
// 15 a Wednesday, 20 the next Monday.
TDateTime Day(int m, int d, int h = 0, int min = 0)
{
    return TDateTime::EncodeDateTime(2025, m, d, h, min, 0);
}

// The raw value has four decimals, so one cent is 100 units: Cents(350) is raw 35000, or 3,50.
// Widening to qint64 before multiplying keeps large amounts from overflowing an int.
Currency Cents(int c)
{
    return Currency::FromRaw(qint64(c) * 100);
}

// 30 December 1899 is day zero of TDateTime, so the value is a bare time of day: its whole part is
// 0 and only the fraction counts.
TDateTime Heure(int h, int m)
{
    return TDateTime::EncodeDateTime(1899, 12, 30, h, m, 0);
}

// January 2025: Monday 13 ... Sunday 19, Monday 20.
class ReglesTerminal : public ::testing::Test
{
protected:
    // Starts from a state in which ordering is possible: 9:00 is before both deadlines, the floor
    // is 0 and both persons hold 5,00. A test then changes just what it studies.
    ReglesTerminal()
    {
        Clock::SetFixed(Day(1, 13, 9, 0));
        regles.HeureLimite = Heure(10, 0);
        regles.HeureLimiteFondamental = Heure(11, 0);
        regles.SoldeMinimum = Currency();
        eleve.Id = 7;
        eleve.CategorieEleve = 3;
        eleve.Solde = Cents(500);
        personnel.Personnel = true;
        personnel.Id = 9;
        personnel.TypeTarif = 1;
        personnel.Solde = Cents(500);
    }
    // The fixed time is global, and tests of other fixtures would otherwise keep running on 13
    // January.
    ~ReglesTerminal() override { Clock::Reset(); }

    // Its tariffs in cents: TARIF_n = base + 10 × n, so a price names its column.
    TTypeRepas *Type(const char *libelle, int typeRepas, int typeSupplement, int centimes)
    {
        // A deque keeps references to its elements valid while it grows at the end. With a vector,
        // the pointers returned for earlier types could dangle after the next call.
        auto &t = types.emplace_back();
        // Taken after the insertion, so ids run 1, 2, 3 and 0 never names a type.
        t.Id = int(types.size());
        t.LIBELLE = QString::fromUtf8(libelle);
        t.TYPE_REPAS = std::uint8_t(typeRepas);
        t.TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
        t.MONTANT = Cents(centimes);
        // Lets the loop reach six separate fields by number. With a base of 350, MONTANT is 3,50,
        // TARIF_3 is 3,80 and TARIF_6 is 4,10, so a wrong column shows up as a wrong price.
        Currency *tarifs[] = {&t.TARIF_1, &t.TARIF_2, &t.TARIF_3, &t.TARIF_4, &t.TARIF_5, &t.TARIF_6};
        for (int n = 1; n <= 6; ++n)
            *tarifs[n - 1] = Cents(centimes + 10 * n);
        // Open to all groups and reservable by default, so that a refusal in a test comes from the
        // one flag it turned off.
        t.FLG_RESERVATION = true;
        t.FLG_INTERNE = t.FLG_EXTERNE = t.FLG_FACTURER = t.FLG_PERSONNEL = true;
        return &t;
    }

    std::deque<TTypeRepas> types;
    TReglesTerminal regles;
    TPersonneTerminal eleve, personnel;
};

TEST_F(ReglesTerminal, TariffCategoryByPersonAndSetting)
{
    struct Case
    {
        const char *name;
        bool staff;
        int categorieEleve, typeTarif;
        bool tarifs;
        int attendu;
    };
    // A pupil's category is passed through, while staff tariffs map 1 to 4 and 2 to 6. An unknown
    // staff tariff, or tariffs switched off, gives 0, the category priced with MONTANT.
    const Case cases[] = {
        {"tariffs off", false, 2, 0, false, 0},         {"primary pupil", false, 2, 0, true, 2},
        {"secondary pupil", false, 3, 0, true, 3},      {"pupil without class", false, 0, 0, true, 0},
        {"staff, first tariff", true, 0, 1, true, 4},   {"staff, second tariff", true, 0, 2, true, 6},
        {"staff, unknown tariff", true, 0, 3, true, 0}, {"staff, tariffs off", true, 0, 2, false, 0},
    };
    for (const Case &c : cases) {
        // A new person for each case, so that fields the case does not set keep their defaults.
        TPersonneTerminal p;
        p.Personnel = c.staff;
        p.CategorieEleve = c.categorieEleve;
        p.TypeTarif = c.typeTarif;
        EXPECT_EQ(TariffCategory(p, c.tarifs), c.attendu) << c.name;
    }
}

// Two answers that look alike but differ. A boarder whose level is not charged pays nothing yet
// stays under the balance guard, whereas a pupil paid by a body, or staff with free or billed
// meals, is outside both.
TEST_F(ReglesTerminal, NoChargeAndOutsideTheGuard)
{
    struct Case
    {
        const char *name;
        // The last two are school settings: payantF decides for a boarder of the fundamental
        // level, payantS for the others. They are passed to SansFrais() only; HorsGardeSolde()
        // looks at the person alone.
        bool staff, interne, fondamental, organisme, gratuit, facture, payantF, payantS;
        bool sansFrais, horsGarde;
    };
    const Case cases[] = {
        {"external pupil", false, false, false, false, false, false, false, false, false, false},
        {"pupil paid by a body", false, false, false, true, false, false, false, false, true, true},
        {"boarder, level not charged", false, true, true, false, false, false, false, true, true, false},
        {"boarder, level charged", false, true, true, false, false, false, true, false, false, false},
        {"secondary boarder charged", false, true, false, false, false, false, false, true, false, false},
        {"staff who pays", true, false, false, false, false, false, false, false, false, false},
        {"staff with free meals", true, false, false, false, true, false, false, false, true, true},
        {"billed staff", true, false, false, false, false, true, false, false, true, true},
    };
    for (const Case &c : cases) {
        TPersonneTerminal p;
        p.Personnel = c.staff;
        p.Interne = c.interne;
        p.Fondamental = c.fondamental;
        p.Organisme = c.organisme;
        p.Gratuit = c.gratuit;
        p.Facture = c.facture;
        EXPECT_EQ(SansFrais(p, c.payantF, c.payantS), c.sansFrais) << c.name;
        EXPECT_EQ(HorsGardeSolde(p), c.horsGarde) << c.name;
    }
}

TEST_F(ReglesTerminal, TypeForPersonByGroupFlag)
{
    TTypeRepas *t = Type("Repas chaud", kTypeRepasRepas, 0, 350);
    // Type() opens all four groups, so they are closed first; the loops below then open a single
    // one at a time.
    t->FLG_INTERNE = t->FLG_EXTERNE = t->FLG_FACTURER = t->FLG_PERSONNEL = false;
    struct Case
    {
        const char *name;
        // A pointer to member lets the table name the flag a person depends on, and the inner loop
        // sets it on the type through the same pointer.
        bool TTypeRepas::*flag;
        bool staff, interne, organisme;
    };
    // The boarder is also paid by a body, and still only the boarders' flag counts: boarding is
    // decided before the paying body.
    const Case cases[] = {
        {"boarder", &TTypeRepas::FLG_INTERNE, false, true, true},
        {"external pupil", &TTypeRepas::FLG_EXTERNE, false, false, false},
        {"pupil paid by a body", &TTypeRepas::FLG_FACTURER, false, false, true},
        {"staff", &TTypeRepas::FLG_PERSONNEL, true, false, false},
    };
    for (const Case &c : cases) {
        TPersonneTerminal p;
        p.Personnel = c.staff;
        p.Interne = c.interne;
        p.Organisme = c.organisme;
        // Tries each of the four persons against each of the four flags. The 16 answers must be
        // true just where the flag is the person's own, which also shows that no other flag lets
        // them in.
        for (const Case &flag : cases) {
            t->*flag.flag = true;
            EXPECT_EQ(IsTypeForPerson(*t, p), flag.flag == c.flag) << c.name << " / " << flag.name;
            // Closed again so that the next flag is tested alone.
            t->*flag.flag = false;
        }
    }
}

TEST_F(ReglesTerminal, TypeForRestaurant)
{
    struct Case
    {
        const char *name;
        bool staff, chPerRes;
        // A terminal of 0 belongs to no restaurant. A preference of 99 means the staff member is
        // asked each time, and choix then holds the answer, 0 while nothing is chosen.
        int preference, terminal, choix;
        std::array<int, 4> restos;
        bool attendu;
    };
    // Pupils, and staff without the choice, are judged by the terminal's restaurant. With the
    // choice on, the person's restaurant replaces it: preference 3 at terminal 2 accepts a type
    // served at 2 and 3 but refuses one served at 2 only. A type with four zeros is open at a
    // terminal, yet not for a staff preference.
    const Case cases[] = {
        {"terminal of no restaurant", false, false, 0, 0, 0, {1, 0, 0, 0}, true},
        {"type of every restaurant", false, false, 0, 2, 0, {0, 0, 0, 0}, true},
        {"served at the terminal's", false, false, 0, 2, 0, {1, 0, 0, 2}, true},
        {"not served there", false, false, 0, 2, 0, {1, 3, 0, 0}, false},
        {"pupil under the staff's choice", false, true, 0, 2, 0, {2, 0, 0, 0}, true},
        {"staff without the choice", true, false, 1, 2, 0, {2, 0, 0, 0}, true},
        {"staff's own restaurant", true, true, 3, 2, 0, {2, 3, 0, 0}, true},
        {"staff's restaurant does not serve it", true, true, 3, 2, 0, {2, 0, 0, 0}, false},
        {"a type of no restaurant for a preference", true, true, 3, 2, 0, {0, 0, 0, 0}, false},
        {"staff without preference", true, true, 0, 2, 0, {2, 0, 0, 0}, false},
        {"asked each time, nothing chosen", true, true, 99, 2, 0, {4, 0, 0, 0}, true},
        {"asked each time, served at the choice", true, true, 99, 2, 4, {1, 4, 0, 0}, true},
        {"asked each time, not served there", true, true, 99, 2, 4, {1, 0, 0, 0}, false},
    };
    TTypeRepas *t = Type("Repas chaud", kTypeRepasRepas, 0, 350);
    for (const Case &c : cases) {
        TPersonneTerminal p;
        p.Personnel = c.staff;
        p.PreferenceRestaurant = c.preference;
        regles.ChoixRestaurantPersonnel = c.chPerRes;
        // All four columns are rewritten for each case, because the same type is reused and an old
        // restaurant would linger.
        t->RESTO_ID_1 = c.restos[0];
        t->RESTO_ID_2 = c.restos[1];
        t->RESTO_ID_3 = c.restos[2];
        t->RESTO_ID_4 = c.restos[3];
        EXPECT_EQ(IsTypeForRestaurant(*t, p, regles, c.terminal, c.choix), c.attendu) << c.name;
    }
}

TEST_F(ReglesTerminal, MainMenuOffer)
{
    TTypeRepas *repas = Type("Repas chaud", kTypeRepasRepas, 0, 350);
    TTypeRepas *pates = Type("Pâtes", kTypeRepasRepas, 0, 300);
    TTypeRepas *sandwich = Type("Sandwich", kTypeRepasSandwich, 0, 250);
    TTypeRepas *crudites = Type("Crudités", kTypeRepasSandwich, 1, 40);
    TTypeRepas *coca = Type("Coca", kTypeRepasBoisson, 0, 120);
    // Holds pointers to the fixture's types, so flags changed further down are seen without
    // building the list again.
    const QList<const TTypeRepas *> catalogue{repas, pates, sandwich, crudites, coca};

    // Everything offered; two reservable meals.
    TOffreMenu o = ShowMenuChoices(catalogue, eleve, regles, 0, 0);
    EXPECT_TRUE(o.Sandwich);
    EXPECT_TRUE(o.Repas);
    EXPECT_EQ(o.LibelleRepas, QStringLiteral("Réserver un plat"));
    EXPECT_TRUE(o.Commandes);
    EXPECT_TRUE(o.Titre.isEmpty());

    // One reservable meal names it; an obsolete sandwich is not offered.
    pates->FLG_RESERVATION = false;
    // The supplement crudites is still current and has the sandwich kind, so the missing button
    // below also shows that a supplement does not count as a sandwich.
    sandwich->FLG_OBSOLETE = true;
    o = ShowMenuChoices(catalogue, eleve, regles, 0, 0);
    EXPECT_FALSE(o.Sandwich);
    EXPECT_TRUE(o.Repas);
    EXPECT_EQ(o.LibelleRepas, QStringLiteral("Réserver Repas chaud"));

    // A supplement or an extra alone offers no button.
    repas->FLG_EXTERNE = false;
    o = ShowMenuChoices(catalogue, eleve, regles, 0, 0);
    EXPECT_FALSE(o.Sandwich);
    EXPECT_FALSE(o.Repas);
    // With no sandwich and no meal to offer, the orders button goes as well and the title explains
    // why the menu is empty.
    EXPECT_FALSE(o.Commandes);
    EXPECT_EQ(o.Titre,
              QStringLiteral("Aucun repas n'est disponible pour vous. Veuillez contacter la direction"));

    // Served elsewhere than the terminal.
    repas->FLG_EXTERNE = true;
    repas->RESTO_ID_1 = 5;
    // The type is now served at restaurant 5 only: hidden at terminal 2, shown at terminal 5.
    EXPECT_FALSE(ShowMenuChoices(catalogue, eleve, regles, 2, 0).Repas);
    EXPECT_TRUE(ShowMenuChoices(catalogue, eleve, regles, 5, 0).Repas);
}

TEST_F(ReglesTerminal, DaysOfAChoicePage)
{
    struct Case
    {
        const char *name;
        TDateTime serveur;
        bool mercredi, veille, report;
        QList<TDateTime> attendu;
    };
    // A page has four days, or five when Wednesdays are open; weekends are skipped and not
    // counted. Starting tomorrow from the 13th gives 14, 16, 17 and then Monday 20. With the
    // report setting the week starts 14 days after the current Monday: the 13th, Saturday 18 and
    // Sunday 19 all lead to Monday 27, since Sunday still belongs to the week before it.
    const Case cases[] = {
        {"from a Monday",
         Day(1, 13, 9),
         false,
         false,
         false,
         {Day(1, 13), Day(1, 14), Day(1, 16), Day(1, 17)}},
        {"Wednesdays open: five days",
         Day(1, 13, 9),
         true,
         false,
         false,
         {Day(1, 13), Day(1, 14), Day(1, 15), Day(1, 16), Day(1, 17)}},
        {"from tomorrow",
         Day(1, 13, 9),
         false,
         true,
         false,
         {Day(1, 14), Day(1, 16), Day(1, 17), Day(1, 20)}},
        {"from a closed Wednesday",
         Day(1, 15, 9),
         false,
         false,
         false,
         {Day(1, 16), Day(1, 17), Day(1, 20), Day(1, 21)}},
        {"week after next from a Monday",
         Day(1, 13, 9),
         false,
         false,
         true,
         {Day(1, 27), Day(1, 28), Day(1, 30), Day(1, 31)}},
        {"week after next from a Sunday",
         Day(1, 19, 9),
         false,
         false,
         true,
         {Day(1, 27), Day(1, 28), Day(1, 30), Day(1, 31)}},
        {"week after next from a Saturday",
         Day(1, 18, 9),
         false,
         false,
         true,
         {Day(1, 27), Day(1, 28), Day(1, 30), Day(1, 31)}},
    };
    for (const Case &c : cases) {
        // All three settings are written for each case, so a Wednesday or a report does not carry
        // over to the next one.
        regles.Mercredi = c.mercredi;
        regles.DelaiVeille = c.veille;
        regles.Report = c.report;
        EXPECT_EQ(JoursCommande(regles, c.serveur, nullptr), c.attendu) << c.name;
    }
}

// REPA_HEURE 10:00, REPA_HEURF 11:00.
TEST_F(ReglesTerminal, DeadlinesCloseTheDayButtons)
{
    struct Case
    {
        const char *name;
        int heure, minute;
        bool staff, fondamental, veille;
        TDateTime jour;
        TPageChoix page;
        bool dejaReserve;
        bool ouvert;
    };
    const TDateTime lundi = Day(1, 13), mardi = Day(1, 14), jeudi = Day(1, 16);
    const TPageChoix sandwich = TPageChoix::Sandwich, repas = TPageChoix::Repas, extras = TPageChoix::Extras;
    // The deadline itself is still open: 10:00 passes, 10:01 does not. Under DelaiVeille it
    // applies to the next day, closing Tuesday 14 at 10:01 but not Thursday 16. The later limit is
    // for fundamental pupils only; staff keep 10:00 even with that flag set. A day already
    // reserved closes meals and sandwiches at 8:00 already, but not extras.
    const Case cases[] = {
        {"before the deadline", 9, 59, false, false, false, lundi, repas, false, true},
        {"at the deadline", 10, 0, false, false, false, lundi, repas, false, true},
        {"secondary pupil past it", 10, 1, false, false, false, lundi, repas, false, false},
        {"fundamental pupil has until 11:00", 10, 1, false, true, false, lundi, repas, false, true},
        {"fundamental pupil past 11:00", 11, 1, false, true, false, lundi, sandwich, false, false},
        {"tomorrow stays open", 10, 1, false, false, false, mardi, repas, false, true},
        {"tomorrow closed under RESERV_H24", 10, 1, false, false, true, mardi, repas, false, false},
        {"the day after open under RESERV_H24", 10, 1, false, false, true, jeudi, repas, false, true},
        {"staff keep REPA_HEURE", 10, 1, true, true, false, lundi, repas, false, false},
        {"extras past the deadline", 10, 1, false, false, false, lundi, extras, false, false},
        {"already reserved", 8, 0, false, false, false, jeudi, sandwich, true, false},
        {"staff already reserved", 8, 0, true, false, false, jeudi, repas, true, false},
        {"extras beside a reservation", 8, 0, false, false, false, jeudi, extras, true, true},
    };
    for (const Case &c : cases) {
        // Moves the frozen clock within Monday 13; the call below hands that time to the rule as
        // the present moment.
        Clock::SetFixed(Day(1, 13, c.heure, c.minute));
        // A copy, since the next line changes the level and the fixture's persons must stay as
        // they were.
        TPersonneTerminal p = c.staff ? personnel : eleve;
        p.Fondamental = c.fondamental;
        regles.DelaiVeille = c.veille;
        EXPECT_EQ(RefreshDateButtons(p, regles, c.page, c.jour, c.dejaReserve, Clock::Now()), c.ouvert)
            << c.name;
    }
    // A deadline never set closes nothing, late as it is.
    Clock::SetFixed(Day(1, 13, 23, 59));
    regles.HeureLimite = TDateTime();
    EXPECT_TRUE(RefreshDateButtons(eleve, regles, TPageChoix::Repas, Day(1, 13), false, Clock::Now()));
    // One minute before the frozen time of 23:59. The same call now refuses, so the acceptance
    // above came from the missing deadline and not from the late hour.
    regles.HeureLimite = Heure(23, 58);
    EXPECT_FALSE(RefreshDateButtons(eleve, regles, TPageChoix::Repas, Day(1, 13), false, Clock::Now()));
}

TEST_F(ReglesTerminal, PlacesLeftOnTheDayButtons)
{
    struct Case
    {
        const char *name;
        bool staff;
        // The capacity, where 0 means that places are not counted at all, and beside it the places
        // still free, which may be negative after over-booking.
        int parService, restantes;
        bool comptees, ferme;
        QString legende;
    };
    // The day closes at 0 places or fewer. The plural starts at two, so 1, 0 and -2 all read
    // "place". When places are not counted, the caption stays empty and the day open, as for staff
    // even with 0 left.
    const Case cases[] = {
        {"three left", false, 30, 3, true, false, QStringLiteral("Lundi 13 Jan.\r\n3 places")},
        {"the last one", false, 30, 1, true, false, QStringLiteral("Lundi 13 Jan.\r\n1 place")},
        {"full", false, 30, 0, true, true, QStringLiteral("Lundi 13 Jan.\r\n0 place")},
        {"over-booked", false, 30, -2, true, true, QStringLiteral("Lundi 13 Jan.\r\n-2 place")},
        {"places not counted", false, 0, 0, false, false, QString()},
        {"staff are not counted", true, 30, 0, false, false, QString()},
    };
    for (const Case &c : cases) {
        regles.PlacesParService = c.parService;
        const TPlacesJour places =
            ShowPlacesLeft(c.staff ? personnel : eleve, regles, Day(1, 13), c.restantes);
        EXPECT_EQ(places.Comptees, c.comptees) << c.name;
        EXPECT_EQ(places.Ferme, c.ferme) << c.name;
        EXPECT_EQ(places.Legende, c.legende) << c.name;
    }
}

TEST_F(ReglesTerminal, WeekdaysOfService)
{
    TTypeRepas *lundis = Type("Frites", kTypeRepasRepas, 0, 350);
    lundis->JOUR_EXCLUSIF = 2; // Monday
    TTypeRepas *mardisJeudis = Type("Pâtes", kTypeRepasRepas, 0, 300);
    // Days are numbered from Sunday as 1, so 3 is Tuesday and 5 is Thursday. They sit in the
    // second and fourth columns with the first left unset, which shows that a gap does not end the
    // search.
    mardisJeudis->JOUR_EXCLUSIF_2 = 3;
    mardisJeudis->JOUR_EXCLUSIF_4 = 5;
    // Has no exclusive day, which means it is served on all of them.
    TTypeRepas *toujours = Type("Potage", kTypeRepasRepas, 0, 100);
    const QString pasFrites =
        QStringLiteral("Frites n'est pas disponible pour ce jour.\r\n\r\nVeuillez choisir une "
                       "autre date.");
    const QString pasPates =
        QStringLiteral("Pâtes n'est pas disponible pour ce jour.\r\n\r\nVeuillez choisir une "
                       "autre date.");
    struct Case
    {
        const char *name;
        QList<const TTypeRepas *> types;
        QList<TDateTime> jours;
        QString attendu;
    };
    // One unsuitable day is enough to refuse: Monday 20 is fine for the Monday dish, Tuesday 14
    // beside it is not. Types are checked in list order and only the first refusal is told, so on
    // a Friday the unrestricted soup passes and the pasta is named before the chips. A null type
    // is skipped.
    const Case cases[] = {
        {"Monday's dish on a Monday", {lundis}, {Day(1, 13)}, QString()},
        {"Monday's dish on a Tuesday", {lundis}, {Day(1, 14)}, pasFrites},
        {"one of two days refused", {lundis}, {Day(1, 20), Day(1, 14)}, pasFrites},
        {"a later exclusive day", {mardisJeudis}, {Day(1, 16), Day(1, 14)}, QString()},
        {"not on a Friday", {mardisJeudis}, {Day(1, 17)}, pasPates},
        {"every day", {toujours}, {Day(1, 15), Day(1, 17)}, QString()},
        {"the first type refused is told", {toujours, mardisJeudis, lundis}, {Day(1, 17)}, pasPates},
        {"a tag of no type", {nullptr, lundis}, {Day(1, 13)}, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckDayAvailability(c.types, c.jours), c.attendu) << c.name;
}

TEST_F(ReglesTerminal, OneBalanceTestPerConfirmation)
{
    TTypeRepas *sandwich = Type("Sandwich", kTypeRepasSandwich, 0, 250);
    TTypeRepas *crudites = Type("Crudités", kTypeRepasSandwich, 1, 40);
    TTypeRepas *sauce = Type("Sauce", kTypeRepasSandwich, 2, 20);
    TTypeRepas *repas = Type("Repas chaud", kTypeRepasRepas, 0, 350);
    // The main type, its supplement slots and the quantity. The quantity of 2 multiplies the
    // supplements along with the sandwich.
    TChoixTerminal avecSupplements{sandwich, {}, 2};
    avecSupplements.Supplements[0] = crudites;
    avecSupplements.Supplements[1] = sauce;
    // MONTANT: (2,50 + 0,40 + 0,20) × 2 + 3,50; category 3 adds 0,30 to each item.
    EXPECT_EQ(CoutChoix({avecSupplements, {repas, {}, 1}}, 0), Cents(970));
    // Three items at 0,30 more, taken twice, plus 0,30 for the meal: 970 + 180 + 30 = 1180 cents.
    EXPECT_EQ(CoutChoix({avecSupplements, {repas, {}, 1}}, 3), Cents(970 + 3 * 30 * 2 + 30));

    struct Case
    {
        const char *name;
        int solde, plancher, principal, extras;
        bool sansFrais;
        bool accepte;
    };
    // The balance left must not be below the floor. 970 - 970 = 0 passes, 969 leaves -1 and fails;
    // an overdraft of 10,00 carries -970, while a floor of 1,00 refuses the 0,30 left from 10,00.
    // Extras join the same sum: 900 + 120 is past 1000. For a person without charge only the
    // extras count.
    const Case cases[] = {
        {"enough", 1000, 0, 970, 0, false, true},
        {"exactly the floor", 970, 0, 970, 0, false, true},
        {"a cent short", 969, 0, 970, 0, false, false},
        {"an overdraft allowed", 0, -1000, 970, 0, false, true},
        {"a floor above zero", 1000, 100, 970, 0, false, false},
        {"extras counted with the rest", 1000, 0, 900, 120, false, false},
        {"no charge: sandwiches and meals free", 0, 0, 970, 0, true, true},
        {"no charge: extras still paid", 0, 0, 970, 120, true, false},
    };
    for (const Case &c : cases) {
        // Works on a copy so that one case's balance and exemption do not reach the next.
        TPersonneTerminal p = eleve;
        p.Solde = Cents(c.solde);
        p.SansFrais = c.sansFrais;
        regles.SoldeMinimum = Cents(c.plancher);
        EXPECT_EQ(SoldeAccepte(p, regles, Cents(c.principal), Cents(c.extras)), c.accepte) << c.name;
    }
}

// Balance 5,00 and a floor of 0: the meals page after each press.
TEST_F(ReglesTerminal, BalanceGuardClosesWhatCannotBePaid)
{
    TTypeRepas *trois = Type("Repas chaud", kTypeRepasRepas, 0, 300);
    TTypeRepas *deux = Type("Potage", kTypeRepasRepas, 0, 200);
    TTypeRepas *deuxCinquante = Type("Pâtes", kTypeRepasRepas, 0, 250);
    regles.GardeSolde = true;
    struct Case
    {
        const char *name;
        bool garde, organisme;
        int categorie;
        bool troisEnfonce;
        int jours;
        // The ids of the types that must be closed. The pressed meal is not among them even when
        // it is too dear, so it can still be released.
        QSet<int> fermes;
        bool joursFermes;
    };
    // With 3,00 pressed for one day, 2,00 is left: the dish at 2,00 stays open, the one at 2,50
    // closes, and a second day would cost 6,00, so free days close. With no day pressed the dishes
    // are judged as for one day, but that first day remains affordable. Two days already cost
    // 6,00, so both other dishes close.
    const Case cases[] = {
        {"nothing pressed: all affordable", true, false, 0, false, 0, {}, false},
        {"a meal of 3,00 and one day", true, false, 0, true, 1, {deuxCinquante->Id}, true},
        {"the meal alone", true, false, 0, true, 0, {deuxCinquante->Id}, false},
        {"two days pressed", true, false, 0, true, 2, {deux->Id, deuxCinquante->Id}, true},
        // TARIF_3 = base + 0,30: 3,30 + 2,30 is past 5,00 where 3,00 + 2,00 was not.
        {"the category's prices", true, false, 3, true, 1, {deux->Id, deuxCinquante->Id}, true},
        {"guard off", false, false, 0, true, 2, {}, false},
        {"paid by a body", true, true, 0, true, 2, {}, false},
    };
    for (const Case &c : cases) {
        // Replaces the value set before the table, so the "guard off" case really runs without it.
        regles.GardeSolde = c.garde;
        TPersonneTerminal p = eleve;
        p.Organisme = c.organisme;
        // Set together with Organisme, because a person paid by a body is also free of charge
        // under SansFrais().
        p.SansFrais = c.organisme;
        const TGardeSolde g =
            ApplyBalanceGuard(p, regles, c.categorie,
                              {{trois, c.troisEnfonce}, {deux, false}, {deuxCinquante, false}}, c.jours);
        EXPECT_EQ(g.TypesFermes, c.fermes) << c.name;
        EXPECT_EQ(g.JoursLibresFermes, c.joursFermes) << c.name;
    }
}

TEST_F(ReglesTerminal, ExtrasOfADayStayWithinTheMaximum)
{
    struct Case
    {
        const char *name;
        int max, choisis, deja;
        bool accepte;
    };
    // One more extra is accepted while chosen plus already reserved is below the maximum: 1 + 0 is
    // under 2, 1 + 1 is not. A maximum of 0 sets no limit, so 12 + 5 still passes.
    const Case cases[] = {
        {"no maximum", 0, 12, 5, true},
        {"room for one more", 2, 1, 0, true},
        {"maximum chosen", 2, 2, 0, false},
        {"maximum already reserved", 2, 0, 2, false},
        {"both together reach it", 2, 1, 1, false},
        {"already past it", 2, 0, 3, false},
    };
    for (const Case &c : cases) {
        regles.MaxExtras = c.max;
        EXPECT_EQ(ExtraAccepte(regles, c.choisis, c.deja), c.accepte) << c.name;
    }
}

TEST_F(ReglesTerminal, ExtrasSummary)
{
    TTypeRepas *coca = Type("Coca", kTypeRepasBoisson, 0, 90);
    TTypeRepas *pomme = Type("Pomme", kTypeRepasFruit, 0, 50);
    coca->TARIF_6 = Cents(150);
    // A staff member of the second tariff: the same extra twice, three days.
    personnel.TypeTarif = 2;
    personnel.Solde = Cents(1000);
    // The second staff tariff gives category 6, so TARIF_6 applies: two Coca for three days are 6
    // × 1,50 = 9,00, which leaves 1,00 of the 10,00.
    const int categorie = TariffCategory(personnel, true);
    TResumeExtras r = ShowExtrasSummary({coca, coca}, 3, categorie, personnel, regles);
    EXPECT_FALSE(r.Refuse);
    EXPECT_EQ(r.Lignes, QStringList{QStringLiteral("6x Coca")});
    EXPECT_EQ(r.Total, Cents(900));
    EXPECT_EQ(r.Reste, Cents(100));
    // The trailing space is part of the text. Unlike the sentences on the buttons, this format
    // keeps two decimals.
    EXPECT_EQ(MontantResume(r.Total), QStringLiteral("9,00 "));

    // First-press order; no day pressed counts as one.
    r = ShowExtrasSummary({pomme, coca, pomme}, 0, 0, eleve, regles);
    // Pomme was pressed first and so leads, its two presses merged into one line. Category 0 uses
    // MONTANT: 2 × 0,50 + 0,90 = 1,90.
    EXPECT_EQ(r.Lignes, (QStringList{QStringLiteral("2x Pomme"), QStringLiteral("1x Coca")}));
    EXPECT_EQ(r.Total, Cents(190));

    // Short of the floor, even for a person who pays nothing else.
    eleve.Solde = Cents(100);
    // The exemption does not cover extras: 0,90 + 0,50 = 1,40 against a balance of 1,00 is
    // refused, and the summary then has no lines.
    eleve.SansFrais = true;
    r = ShowExtrasSummary({coca, pomme}, 1, 0, eleve, regles);
    EXPECT_TRUE(r.Refuse);
    EXPECT_TRUE(r.Lignes.isEmpty());
}

TEST_F(ReglesTerminal, SandwichCaptions)
{
    TTypeRepas *sandwich = Type("Sandwich", kTypeRepasSandwich, 0, 250);
    TTypeRepas *club = Type("Club", kTypeRepasSandwich, 0, 300);
    // The last argument turns tariffs on. Off, category 3 is ignored and the caption shows 2,5;
    // on, TARIF_3 adds 0,30 and it shows 2,8.
    EXPECT_EQ(ShowMealPrices(*sandwich, 3, false, false), QStringLiteral("Sandwich\r\n2,5 €"));
    EXPECT_EQ(ShowMealPrices(*sandwich, 3, false, true), QStringLiteral("Sandwich\r\n2,8 €"));
    EXPECT_EQ(ShowMealPrices(*club, 0, false, false), QStringLiteral("Club\r\n3 €"));
    // With the third argument set the caption is the name alone, without line break or price.
    EXPECT_EQ(ShowMealPrices(*club, 3, true, true), QStringLiteral("Club"));
    // Thousands are separated by a no-break space, written as an escape because it looks like an
    // ordinary one in the source.
    EXPECT_EQ(MontantResume(Cents(123450)), QStringLiteral("1\u00A0234,50 "));
    EXPECT_EQ(MontantResume(-Cents(300)), QStringLiteral("-3,00 "));
}

TEST_F(ReglesTerminal, SupplementSlots)
{
    TTypeRepas *sandwich = Type("Sandwich", kTypeRepasSandwich, 0, 250);
    TTypeRepas *coca = Type("Coca", kTypeRepasBoisson, 0, 90);
    // Eleven supplements, kinds given out of order on the page.
    QList<TTypeRepas *> page{sandwich, coca};
    // Indexed directly by kind, 1 to 5, which is why there are six lists and the first stays
    // empty.
    QList<TTypeRepas *> parSorte[6];
    // Three supplements of kind 1 and two of each other kind. That makes eleven for ten slots, so
    // one has to be left out.
    const int sortes[] = {2, 1, 5, 1, 3, 4, 2, 1, 5, 3, 4};
    for (int i = 0; i < 11; ++i) {
        // The temporary UTF-8 buffer lives until the end of this statement, which is long enough
        // because Type() turns the text into its own QString.
        TTypeRepas *s =
            Type(QStringLiteral("S%1").arg(i).toUtf8().constData(), kTypeRepasSandwich, sortes[i], 10);
        page << s;
        parSorte[sortes[i]] << s;
    }
    page << page.at(3); // pressed twice counts once
    QList<TTypeRepas *> attendu;
    for (int k = 1; k <= 5; ++k)
        attendu << parSorte[k];
    // Sorted by kind, with page order kept inside a kind, the list ends with S2 and S8, both of
    // kind 5. The cut at ten drops S8.
    attendu = attendu.mid(0, 10);

    const TSupplementsRepas slots = CollectSupplements(page);
    // Comparing all slots at once also shows that the sandwich and the drink were left out and
    // that the repeated supplement took no second slot.
    EXPECT_EQ(QList<TTypeRepas *>(slots.begin(), slots.end()), attendu);
    EXPECT_FALSE(IsSupplementSelected(slots, sandwich));
    // The eleventh supplement found no slot, so it must not appear as selected, although it was on
    // the page.
    EXPECT_FALSE(IsSupplementSelected(slots, parSorte[5].last()));
    EXPECT_TRUE(IsSupplementSelected(slots, parSorte[5].first()));

    TSupplementsRepas plein = slots;
    // All ten slots are taken, so the addition is refused instead of replacing one.
    EXPECT_FALSE(AddSupplementSlot(plein, coca));
    ClearSupplementSlots(plein);
    EXPECT_FALSE(IsSupplementSelected(plein, parSorte[1].first()));
    // After clearing, the first free slot is the first one; the next stays null.
    EXPECT_TRUE(AddSupplementSlot(plein, coca));
    EXPECT_EQ(plein[0], coca);
    EXPECT_EQ(plein[1], nullptr);
}

TEST_F(ReglesTerminal, OrderCountSentence)
{
    struct Case
    {
        const char *name;
        bool staff, report, mercredi;
        QList<TDateTime> reservees;
        int attendu;
        QString phrase;
    };
    // Only days inside the window count, and once each. On the 13th it holds 13, 14, 16 and 17, so
    // two orders on the 14th, one at noon, make 3 days with the 13th and 16th; the 20th is
    // outside. Under the report setting it moves to 27 to 31, dropping the 14th. Staff keep the
    // window from today, so there the 27th is dropped.
    const Case cases[] = {
        {"none", false, false, false, {}, 0, QStringLiteral("Vous n'avez commandé aucun repas")},
        {"one day", false, false, false, {Day(1, 14)}, 1, QStringLiteral("Vous avez 1 repas commandé.")},
        {"today, twice the next day, the day after",
         false,
         false,
         false,
         {Day(1, 13), Day(1, 14, 12), Day(1, 14), Day(1, 16)},
         3,
         QStringLiteral("Vous avez 3 repas commandés.")},
        {"a closed Wednesday and a day too far",
         false,
         false,
         false,
         {Day(1, 15), Day(1, 20)},
         0,
         QStringLiteral("Vous n'avez commandé aucun repas")},
        {"Wednesday open: five days",
         false,
         false,
         true,
         {Day(1, 15), Day(1, 17)},
         2,
         QStringLiteral("Vous avez 2 repas commandés.")},
        {"orders from the week after next",
         false,
         true,
         false,
         {Day(1, 14), Day(1, 27), Day(1, 31)},
         2,
         QStringLiteral("Vous avez 2 repas commandés.")},
        {"staff count from today",
         true,
         true,
         false,
         {Day(1, 14), Day(1, 27)},
         1,
         QStringLiteral("Vous avez 1 repas commandé.")},
    };
    for (const Case &c : cases) {
        regles.Report = c.report;
        regles.Mercredi = c.mercredi;
        // The window is computed for the person first, then the reserved dates are matched against
        // it and the number is put into words. Checking both results tells a wrong count from a
        // wrong sentence.
        const QList<TDateTime> jours =
            JoursCompteCommandes(c.staff ? personnel : eleve, regles, Clock::Today(), nullptr);
        const int n = CompteJoursCommandes(c.reservees, jours);
        EXPECT_EQ(n, c.attendu) << c.name;
        EXPECT_EQ(PhraseNombreCommandes(n), c.phrase) << c.name;
    }
}

} // namespace

// The card-scan kiosk's meal rules as tables: the per-person flags from the
// category and the four options, the verdict of one meal, the meal page's
// buttons (lists, too dear, already taken, the default, the radio and the
// running balance), the search pages' paging and the balance label.

#include "kiosks/cardscan/ReglesScan.h"

#include <gtest/gtest.h>

namespace {

// Exercises rule functions that work on plain values, so no database, kiosk object or file is
// needed. The helpers below build settings, amounts and meal types, and reduce a button list to
// the type ids a check compares. Rules with many cases are written as a table walked in a loop,
// with SCOPED_TRACE naming the row that fails. The button functions change the list they are
// given, so a test that chains several calls on one list depends on their order.
KioskSettings ReglesOptions(int externe, int interne, int facturer, int personnel, bool multiple = false)
{
    KioskSettings s;
    s.OptionExterneBorne = externe;
    s.OptionInterneBorne = interne;
    s.OptionFacturerBorne = facturer;
    s.OptionPersonnelBorne = personnel;
    s.MultipleRepas = multiple;
    return s;
}

// Inputs and expected amounts both go through this conversion, so the tests compare Currency with
// Currency and never a raw double.
Currency ReglesEuros(double e)
{
    return Currency::FromDouble(e);
}

// The flags are plain bools in the order interne, externe, personnel, facturer, resto, so two
// swapped arguments still compile and only change which lists the type belongs to. Resto defaults
// to true because a type without it gets no button.
TTypeRepasScan ReglesType(int id, const char *libelle, double prix, bool interne, bool externe,
                          bool personnel, bool facturer, bool resto = true)
{
    TTypeRepasScan t;
    t.Id = id;
    t.Libelle = QString::fromUtf8(libelle);
    t.Montant = ReglesEuros(prix);
    t.Interne = interne;
    t.Externe = externe;
    t.Personnel = personnel;
    t.Facturer = facturer;
    t.FlgResto = resto;
    return t;
}

// Keeps list order and duplicates, so a type offered by two lists shows up as 1, 1 and not as a
// single 1.
QList<int> ReglesIds(const QList<TBoutonRepasScan> &boutons)
{
    QList<int> ids;
    for (const TBoutonRepasScan &b : boutons)
        ids << b.TypeId;
    return ids;
}

QList<int> ReglesEnabled(const QList<TBoutonRepasScan> &boutons)
{
    QList<int> ids;
    for (const TBoutonRepasScan &b : boutons)
        if (b.Enabled)
            ids << b.TypeId;
    return ids;
}

// Down alone does not count as pressed here: the button must be Actif as well.
QList<int> ReglesPresses(const QList<TBoutonRepasScan> &boutons)
{
    QList<int> ids;
    for (const TBoutonRepasScan &b : boutons)
        if (b.Down && b.Actif)
            ids << b.TypeId;
    return ids;
}

} // namespace

TEST(ReglesScan, FlagsFollowTheCategoryAndItsOption)
{
    // Each category takes its own option: 1 externe, 2 interne, 3 billed, 2 staff.
    const KioskSettings s = ReglesOptions(1, 2, 3, 2, true);
    // A pupil with no flag set is the externe case; the other pupils differ from it only by the
    // flags set below.
    TEleveCds externe;
    TEleveCds interne;
    interne.Interne = true;
    TEleveCds facture;
    facture.Facturer = true;
    TEleveCds interneFacture;
    interneFacture.Interne = true;
    interneFacture.Facturer = true;
    TPersonnelCds payant;
    TPersonnelCds gratuit;
    gratuit.RepasGratuit = true;
    // RepasGratuit and MealsFree are separate results. A boarder has both, while a billed pupil
    // has RepasGratuit without MealsFree: his own balance does not stop him, but the meal keeps
    // its price. MultipleRepas is on for the whole table, so the false in the multi column for
    // billed pupils comes from their category. Interne and personnel share option 2, so the option
    // column alone does not tell those two apart.
    const struct
    {
        const char *nom;
        const TEleveCds *eleve;
        const TPersonnelCds *personnel;
        int option;
        bool gratuitAttendu, sansLimite, unParType, multi, mealsFree;
    } cas[] = {
        {"externe", &externe, nullptr, 1, false, false, false, true, false},
        {"interne", &interne, nullptr, 2, true, true, false, true, true},
        {"facturé", &facture, nullptr, 3, true, true, true, false, false},
        // Billing wins over boarding: charged to the body, the billed option.
        {"interne facturé", &interneFacture, nullptr, 3, true, true, true, false, false},
        {"personnel payant", nullptr, &payant, 2, false, true, false, true, false},
        {"personnel gratuit", nullptr, &gratuit, 2, true, true, false, true, true},
        // A code of both: the pupil's category alone.
        {"élève et personnel", &externe, &gratuit, 1, false, false, false, true, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const TFlagsPersonne f = ComputeFlagsPersonne(c.eleve, c.personnel, s, false, false);
        EXPECT_EQ(f.Option, c.option);
        EXPECT_EQ(f.RepasGratuit, c.gratuitAttendu);
        EXPECT_EQ(f.SansLimite, c.sansLimite);
        EXPECT_EQ(f.UnParType, c.unParType);
        EXPECT_EQ(f.MultiChoix, c.multi);
        EXPECT_EQ(f.Prix.MealsFree, c.mealsFree);
    }
}

// The same value goes into all four options, so the result cannot depend on which one the category
// picks. Only 2 and 3 lift the daily limit; 0, 4 and -1 behave like 1.
TEST(ReglesScan, AnOptionOutsideTwoAndThreeIsOneMealADayAndPayingBoardersPay)
{
    TEleveCds interne;
    interne.Interne = true;
    for (int option : {0, 1, 4, -1}) {
        SCOPED_TRACE(option);
        const TFlagsPersonne f = ComputeFlagsPersonne(
            &interne, nullptr, ReglesOptions(option, option, option, option), false, false);
        EXPECT_FALSE(f.SansLimite);
        EXPECT_FALSE(f.UnParType);
    }
    // The school charges its secondary boarders: balance and price apply.
    const TFlagsPersonne payant =
        ComputeFlagsPersonne(&interne, nullptr, ReglesOptions(1, 1, 1, 1), false, true);
    // The last argument, true here, is what makes this boarder pay: with false, the boarder of the
    // previous test has both flags set.
    EXPECT_FALSE(payant.RepasGratuit);
    EXPECT_FALSE(payant.Prix.MealsFree);
    // A code that matches neither a pupil nor a staff member gets no unlimited meals, even with 2
    // in all four options.
    EXPECT_FALSE(ComputeFlagsPersonne(nullptr, nullptr, ReglesOptions(2, 2, 2, 2), false, false).SansLimite);
}

TEST(ReglesScan, VerdictOfOneMealByOptionTodayAndBalance)
{
    // Default flags mean option 1: one meal a day, with the balance checked.
    TFlagsPersonne un;
    TFlagsPersonne sansLimite;
    sansLimite.SansLimite = true;
    TFlagsPersonne unParType;
    unParType.SansLimite = unParType.UnParType = true;
    TFlagsPersonne gratuit;
    gratuit.RepasGratuit = true;
    const Currency limite = ReglesEuros(-5);
    // In the rows, jour says that some meal was taken today and type that this same type was. The
    // balance may land exactly on the limit: -1 minus 4 gives -5 and is served, -1 minus 4.50
    // gives -5.50 and is refused. The last row breaks both rules, so its verdict fixes the order
    // of the checks: meals already taken come before the balance.
    const struct
    {
        const char *nom;
        TFlagsPersonne flags;
        bool jour, type;
        double solde, prix;
        TVerdictRepas verdict;
    } cas[] = {
        {"option 1, premier repas", un, false, false, 10, 4, TVerdictRepas::Servi},
        {"option 1, un autre type déjà pris", un, true, false, 10, 4, TVerdictRepas::DejaCommande},
        {"option 2, déjà deux repas", sansLimite, true, true, 10, 4, TVerdictRepas::Servi},
        {"option 3, un autre type", unParType, true, false, 10, 4, TVerdictRepas::Servi},
        {"option 3, le même type", unParType, true, true, 10, 4, TVerdictRepas::DejaCommande},
        {"-1 et 4 € : -5 atteint", un, false, false, -1, 4, TVerdictRepas::Servi},
        {"-1 et 4,50 € : sous -5", un, false, false, -1, 4.5, TVerdictRepas::SoldeInsuffisant},
        {"gratuit à -100", gratuit, false, false, -100, 4.5, TVerdictRepas::Servi},
        {"déjà pris avant le solde", un, true, false, -100, 4.5, TVerdictRepas::DejaCommande},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(VerdictRepas(c.flags, c.jour, c.type, ReglesEuros(c.solde), ReglesEuros(c.prix), limite),
                  c.verdict);
    }
}

// Type 4 carries all four category flags but not FlgResto, so its absence from every expected list
// shows that the restaurant flag is tested on top of the category.
TEST(ReglesScan, MealButtonsFollowThePersonsLists)
{
    const QList<TTypeRepasScan> types = {
        ReglesType(1, "Repas élève", 4, true, true, false, true),
        ReglesType(2, "Repas interne", 3, true, false, false, false),
        ReglesType(3, "Repas personnel", 6, false, false, true, false),
        ReglesType(4, "Hors restaurant", 2, true, true, true, true, false),
        ReglesType(5, "Facturé", 5, false, false, false, true),
    };
    TEleveCds externe;
    TEleveCds interne;
    interne.Interne = true;
    TEleveCds interneFacture;
    interneFacture.Interne = true;
    interneFacture.Facturer = true;
    TPersonnelCds personnel;
    // Buttons follow the order of the type table, not one list after the other. The billed boarder
    // gets type 1 as boarder and again as billed, then 2 as boarder and 5 as billed, hence 1, 1,
    // 2, 5. With neither pupil nor staff member, each restaurant type comes once, whatever its
    // category flags.
    const struct
    {
        const char *nom;
        const TEleveCds *e;
        const TPersonnelCds *p;
        QList<int> ids;
    } cas[] = {
        {"externe", &externe, nullptr, {1}},
        {"interne", &interne, nullptr, {1, 2}},
        // Both lists: type 1 comes twice.
        {"interne facturé", &interneFacture, nullptr, {1, 1, 2, 5}},
        {"personnel", nullptr, &personnel, {3}},
        {"page des types", nullptr, nullptr, {1, 2, 3, 5}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_EQ(ReglesIds(BoutonsRepas(types, c.e, c.p, false)), c.ids);
    }
    // Multi-choice off: the table's first type is pressed when built.
    EXPECT_EQ(ReglesPresses(BoutonsRepas(types, &externe, nullptr, true)), QList<int>{1});
    // The default press is tied to the first type of the table, not to the first button built.
    // Type 1 is not a staff meal, so the staff page opens with nothing pressed.
    EXPECT_TRUE(ReglesPresses(BoutonsRepas(types, nullptr, &personnel, true)).isEmpty());
}

TEST(ReglesScan, TooDearAndAlreadyTakenButtonsAreDisabledAndReleased)
{
    const QList<TTypeRepasScan> types = {
        ReglesType(1, "Potage", 1, true, true, true, true),
        ReglesType(2, "Repas", 4, true, true, true, true),
        ReglesType(3, "Menu", 6, true, true, true, true),
    };
    TEleveCds externe;
    const Currency limite = ReglesEuros(-2);
    // A price fits while balance minus price stays at or above -2. With 2 €, the 4 € meal lands
    // exactly on -2 and stays, the 6 € menu would reach -4. With -1.50 €, even the 1 € soup would
    // reach -2.50. When applique is false the balance is ignored.
    const struct
    {
        const char *nom;
        double solde;
        bool applique;
        QList<int> enabled;
        bool valider;
    } cas[] = {
        {"tout passe", 10, true, {1, 2, 3}, true},
        {"4 € de reste : le menu non", 2, true, {1, 2}, true},
        // The first (pressed) is too dear too: nothing left pressed.
        {"rien ne passe", -1.5, true, {}, false},
        {"gratuit : rien n'est retiré", -100, false, {1, 2, 3}, true},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        // The list is rebuilt for each row because DisableRepasTropChers disables and releases
        // buttons in place.
        QList<TBoutonRepasScan> b = BoutonsRepas(types, &externe, nullptr, true);
        EXPECT_EQ(DisableRepasTropChers(b, c.applique, ReglesEuros(c.solde), limite), c.valider);
        EXPECT_EQ(ReglesEnabled(b), c.enabled);
        // A disabled button must not stay down, or a meal that was just refused would still count
        // as chosen.
        for (const TBoutonRepasScan &x : b)
            EXPECT_TRUE(x.Enabled || !x.Down) << x.TypeId;
    }

    QList<TBoutonRepasScan> b = BoutonsRepas(types, &externe, nullptr, true);
    // False means that nothing is pressed any more, not that nothing is left: types 2 and 3 are
    // still enabled, but the pressed type 1 was released.
    EXPECT_FALSE(DisableTypesDejaPris(b, {1}));
    EXPECT_EQ(ReglesEnabled(b), (QList<int>{2, 3}));
    EXPECT_TRUE(ReglesPresses(b).isEmpty());
    // The default then goes to the first type still open.
    EXPECT_EQ(PressRepasDefaut(b, false, 0), 1);
    EXPECT_EQ(ReglesPresses(b), QList<int>{2});
    // RepasMultipleDefaut names an enabled type: that one.
    EXPECT_EQ(PressRepasDefaut(b, false, 3), 2);
    EXPECT_EQ(ReglesPresses(b), QList<int>{3});
    // Multi-choice: nothing chosen in advance.
    EXPECT_EQ(PressRepasDefaut(b, true, 3), -1);
    EXPECT_TRUE(ReglesPresses(b).isEmpty());
}

TEST(ReglesScan, MultiChoiceKeepsOnlyTheMealsTheBalanceStillCovers)
{
    const QList<TTypeRepasScan> types = {
        ReglesType(1, "Potage", 1, true, true, true, true),
        ReglesType(2, "Repas", 4, true, true, true, true),
        ReglesType(3, "Dessert", 2, true, true, true, true),
    };
    TEleveCds externe;
    QList<TBoutonRepasScan> b = BoutonsRepas(types, &externe, nullptr, false);
    const Currency solde = ReglesEuros(5);
    const Currency limite = ReglesEuros(0);
    // The meal: 1 € left, the dessert no longer fits, the soup does.
    b[1].Down = true;
    // Down is set before the call, and ClickBoutonRepas returns the state the button ends in: true
    // here for a press, false further down for a release.
    ASSERT_TRUE(ClickBoutonRepas(b, 1, true));
    EXPECT_TRUE(RecalcRepasDisponibles(b, 1, solde, limite, {}));
    EXPECT_EQ(ReglesEnabled(b), (QList<int>{1, 2}));
    b[0].Down = true;
    ASSERT_TRUE(ClickBoutonRepas(b, 0, true));
    EXPECT_TRUE(RecalcRepasDisponibles(b, 0, solde, limite, {}));
    // Both choices use up the 5 € exactly, and the pressed buttons stay pressed with nothing left:
    // their own price is not counted against them a second time.
    EXPECT_EQ(ReglesPresses(b), (QList<int>{1, 2}));
    EXPECT_EQ(TotalSelection(b), ReglesEuros(5));
    // The lines follow the order of the names passed in, here the meal before the soup, not the
    // order of the buttons. The total comes from the pressed buttons, 4 + 1 = 5 €.
    EXPECT_EQ(
        ListeRepasSelectionnes({QStringLiteral("Repas"), QStringLiteral("Potage")}, b, false),
        (QStringList{QStringLiteral("-Repas"), QStringLiteral("-Potage"), QStringLiteral("Total : 5 €")}));
    // The meal released: 4 € left, the dessert fits again; a type taken
    // today under option 3 stays closed.
    b[1].Down = false;
    EXPECT_FALSE(ClickBoutonRepas(b, 1, true));
    EXPECT_TRUE(RecalcRepasDisponibles(b, 1, solde, limite, {3}));
    EXPECT_EQ(ReglesEnabled(b), (QList<int>{1, 2}));
    // With true as last argument the total reads 0 €, although the 1 € soup is still pressed.
    EXPECT_EQ(ListeRepasSelectionnes({QStringLiteral("Potage")}, b, true),
              (QStringList{QStringLiteral("-Potage"), QStringLiteral("Total : 0 €")}));
    // Radio without multi-choice: a second press releases the first.
    QList<TBoutonRepasScan> r = BoutonsRepas(types, &externe, nullptr, true);
    // Type 1 is already down from the build, so this press on the third button leaves two down
    // until ClickBoutonRepas releases the other one.
    r[2].Down = true;
    ClickBoutonRepas(r, 2, false);
    EXPECT_EQ(ReglesPresses(r), QList<int>{3});
}

TEST(ReglesScan, SearchPagesOfTwentyOnePhotos)
{
    // Pages count from 1 and premier from 0, so premier is (page - 1) * 21: page 15 starts at 294.
    // The last page holds the remainder, 45 - 42 = 3. The rows with 20 and 19 results sit on
    // either side of the point where the two visibility flags change.
    const struct
    {
        int total, page;
        int premier, nombre;
        bool haut, bas;
    } cas[] = {
        {45, 1, 0, 21, true, true},     {45, 2, 21, 21, true, true},  {45, 3, 42, 3, true, false},
        {20, 1, 0, 20, true, true},     {19, 1, 0, 19, false, false}, {41, 2, 21, 20, true, true},
        {400, 15, 294, 21, true, true}, {0, 1, 0, 0, false, false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(testing::Message() << c.total << " page " << c.page);
        const TPageRecherche p = PageRecherche(c.total, c.page);
        EXPECT_EQ(p.Premier, c.premier);
        EXPECT_EQ(p.Nombre, c.nombre);
        EXPECT_EQ(p.HautVisible, c.haut);
        EXPECT_EQ(p.BasVisible, c.bas);
    }
    EXPECT_EQ(LibelleAnnee(1), QStringLiteral("1ere année"));
    EXPECT_EQ(LibelleAnnee(7), QStringLiteral("7e année"));
}

TEST(ReglesScan, TheBalanceLabelReadsBackAndBlinksByLevel)
{
    const Currency limite = ReglesEuros(-5), alerte = ReglesEuros(10);
    // Both thresholds belong to the lower level: exactly 10 is already Alerte and exactly -5 is
    // already Bas, while -4.99 is still Alerte. In the text the dot groups thousands and the comma
    // marks decimals, and words around the number are skipped.
    const struct
    {
        const char *texte;
        std::optional<double> lu;
        TNiveauSoldeScan niveau;
    } cas[] = {
        {"1.234,50 €", 1234.5, TNiveauSoldeScan::Normal},
        {"Nouveau solde : 10,00 €", 10, TNiveauSoldeScan::Alerte},
        {"-4,99 euros", -4.99, TNiveauSoldeScan::Alerte},
        {"-5,00 Euro", -5, TNiveauSoldeScan::Bas},
        {"", std::nullopt, TNiveauSoldeScan::Normal},
        {"abc", std::nullopt, TNiveauSoldeScan::Normal},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.texte);
        const auto lu = LitSoldeScan(QString::fromUtf8(c.texte));
        ASSERT_EQ(lu.has_value(), c.lu.has_value());
        // Without a readable number there is no level to compute, so the niveau of the empty and
        // "abc" rows is not compared.
        if (lu) {
            EXPECT_EQ(*lu, ReglesEuros(*c.lu));
            EXPECT_EQ(NiveauSoldeScan(*lu, limite, alerte), c.niveau);
        }
    }
    // FormatMontantScan gives the bare number without a currency sign; TexteNouveauSolde adds the
    // words and the sign, in the same form that LitSoldeScan reads back above.
    EXPECT_EQ(FormatMontantScan(ReglesEuros(-1234.5)), QStringLiteral("-1.234,50"));
    EXPECT_EQ(TexteNouveauSolde(ReglesEuros(0.5)), QStringLiteral("Nouveau solde : 0,50 €"));
}

// The guards of an order at the meal kiosk: the rule's three answers by
// category and option, the balance floor, the tariff price, the meal
// buttons the person can still afford, and the person's meals of the day
// read from the database or, offline, from the day's movement file.

#include "kiosks/mealkiosk/RegleCommande.h"
#include "kiosks/HorsConnexion.h"
#include "kiosks/JournalBorne.h"
#include "kiosks/KioskIni.h"
#include "meals/tests/RepasAnneeFixture.h"
#include "platform/TFileTable.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Parses a dotted amount of up to four decimals, such as "3.4999". The check on ok does not stop
// the test: a mistyped amount is reported with its text, and the caller goes on with whatever
// FromString returned.
Currency RegleTestEuros(const char *texte)
{
    bool ok = false;
    const Currency c = Currency::FromString(QLatin1String(texte), &ok);
    EXPECT_TRUE(ok) << texte;
    return c;
}

// These three numbers key the tariff table and fill the baskets. They are not the TypeRepas given
// to RegleTestType, which is 1, 3 and 4 for the same three entries. 99 is kept out of the table,
// to stand for an unknown type.
constexpr int kRegleTestRepas = 10;   // a hot meal, 3.50
constexpr int kRegleTestBoisson = 20; // a drink, 1.00
constexpr int kRegleTestDessert = 30; // a dessert, 2.00

// t1 to t4 fill the first four tariffs and the rest come from the two fixed amounts. The loop runs
// to the size of t.Tarifs, so the local array must hold at least as many entries as that; it has
// six.
TTarifsTypeBorne RegleTestType(int typeRepas, const char *montant, const char *t1, const char *t2,
                               const char *t3, const char *t4)
{
    TTarifsTypeBorne t;
    t.TypeRepas = typeRepas;
    t.Montant = RegleTestEuros(montant);
    const char *tarifs[] = {t1, t2, t3, t4, "9.05", "9.06"};
    for (std::size_t i = 0; i < t.Tarifs.size(); ++i)
        t.Tarifs[i] = RegleTestEuros(tarifs[i]);
    return t;
}

// No amount appears twice in the table, so a wrong column or a wrong type shows in the result:
// 3.52 can come from nowhere but the second tariff of the hot meal.
TTarifsBorne RegleTestTarifs()
{
    TTarifsBorne t;
    t.Set(kRegleTestRepas, RegleTestType(1, "3.50", "3.51", "3.52", "3.53", "3.54"));
    t.Set(kRegleTestBoisson, RegleTestType(3, "1.00", "1.01", "1.02", "1.03", "1.04"));
    t.Set(kRegleTestDessert, RegleTestType(4, "2.00", "2.01", "2.02", "2.03", "2.04"));
    return t;
}

enum class RegleTestQui {
    Externe,
    Interne,        // a boarder of the secondary, whose meals are free
    Facture,        // meals billed to an outside body
    InterneFacture, // both
    Personnel,
    PersonnelGratuit,
    PersonnelFacture,
    EleveEtPersonnel, // one code, both found
    Comptoir,
};

// A person as the scan gives it, with its balance.
struct RegleTestPersonne
{
    TEleveCds eleve;
    TPersonnelCds personnel;
    TAcheteurBorne acheteur;

    // Both records get an id, a code and the same balance whoever is asked for; the switch then
    // decides which of them the buyer points to. A counter sale points to neither and sets its own
    // flag.
    RegleTestPersonne(RegleTestQui qui, const char *solde)
    {
        eleve.Id = 7;
        eleve.Matricule = QStringLiteral("E7");
        eleve.Balance = RegleTestEuros(solde);
        personnel.Id = 8;
        personnel.Matricule = QStringLiteral("P8");
        // The staff balance is a double where the pupil's is a Currency, so the staff rows one
        // ten-thousandth under the floor also check that 3.4999 survives the conversion.
        personnel.Balance = RegleTestEuros(solde).ToDouble();
        switch (qui) {
        case RegleTestQui::Externe:
            acheteur.Eleve = &eleve;
            break;
        case RegleTestQui::Interne:
            eleve.Interne = true;
            acheteur.Eleve = &eleve;
            break;
        case RegleTestQui::Facture:
            eleve.Facturer = true;
            acheteur.Eleve = &eleve;
            break;
        case RegleTestQui::InterneFacture:
            eleve.Interne = eleve.Facturer = true;
            acheteur.Eleve = &eleve;
            break;
        case RegleTestQui::Personnel:
            acheteur.Personnel = &personnel;
            break;
        case RegleTestQui::PersonnelGratuit:
            personnel.RepasGratuit = true;
            acheteur.Personnel = &personnel;
            break;
        case RegleTestQui::PersonnelFacture:
            personnel.FlagFacturer = true;
            acheteur.Personnel = &personnel;
            break;
        case RegleTestQui::EleveEtPersonnel:
            acheteur.Eleve = &eleve;
            acheteur.Personnel = &personnel;
            break;
        case RegleTestQui::Comptoir:
            acheteur.Comptoir = true;
            break;
        }
    }
    // acheteur holds pointers to eleve and personnel of this same object. A copy would still point
    // into the source, and would dangle once that was gone, so copying is ruled out.
    RegleTestPersonne(const RegleTestPersonne &) = delete;
};

// One row of the rule's table: who buys, under which option, with what balance, basket and earlier
// meals, then the three things expected back: the answer, the option state, and whether the day's
// meals had to be read.
struct RegleTestCas
{
    const char *nom;
    RegleTestQui qui;
    int option; // the category's option; the others are 1
    const char *solde;
    QList<int> panier;
    QList<int> dejaPris; // the person's meal types today
    TResultatRegle attendu;
    // The state is the option in force less one: option 1 gives 0 and option 3 gives 2. An option
    // outside 1 to 3, or a counter sale, gives no state, written -1 here.
    int etat;               // OrderOptionState, -1 none
    bool lit;               // today's meals were read
    // Read for InterneFacture rows alone, where option then holds the billed option. Other rows
    // leave it out.
    int optionInterne = -1; // for the pupil both internal and billed
};

// The rows show what each option looks at. Option 1 refuses once any meal was taken today, option
// 2 looks at the balance alone, option 3 refuses a type already taken. Under 1 and 3 the balance
// still counts for external pupils and for staff who pay. Outside 1 to 3 nothing is checked, so a
// balance of -10 and a repeated meal both pass.
TEST(RegleCommande, ThreeAnswersByCategoryAndOption)
{
    using R = TResultatRegle;
    using Q = RegleTestQui;
    const int repas = kRegleTestRepas, boisson = kRegleTestBoisson;
    // clang-format off
    const RegleTestCas cas[] = {
        // Staff member.
        {"personnel 1, a déjà mangé", Q::Personnel, 1, "50", {repas}, {boisson}, R::DejaCommande, 0, true},
        {"personnel 1, solde juste égal au plancher", Q::Personnel, 1, "3.50", {repas}, {}, R::Autorisee, 0, true},
        {"personnel 1, un dix-millième sous le plancher", Q::Personnel, 1, "3.4999", {repas}, {},
         R::SoldeInsuffisant, 0, true},
        {"personnel gratuit 1, solde négatif", Q::PersonnelGratuit, 1, "-10", {repas, boisson}, {}, R::Autorisee,
         0, true},
        {"personnel gratuit 3, solde négatif", Q::PersonnelGratuit, 3, "-10", {repas}, {}, R::Autorisee, 2, true},
        {"personnel gratuit 2, solde négatif", Q::PersonnelGratuit, 2, "-10", {repas}, {}, R::SoldeInsuffisant, 1,
         false},
        {"personnel facturé 2, solde négatif", Q::PersonnelFacture, 2, "-10", {repas}, {}, R::Autorisee, 1, false},
        {"personnel 2, a déjà mangé, solde suffisant", Q::Personnel, 2, "10", {repas}, {repas}, R::Autorisee, 1,
         false},
        {"personnel 3, type déjà pris", Q::Personnel, 3, "50", {boisson, repas}, {repas}, R::DejaCommande, 2, true},
        {"personnel 3, autre type pris, solde bas", Q::Personnel, 3, "0.50", {boisson}, {repas},
         R::SoldeInsuffisant, 2, true},
        {"personnel, option hors limites", Q::Personnel, 4, "-10", {repas}, {repas}, R::Autorisee, -1, false},
        // External pupil.
        {"externe 1, a déjà mangé", Q::Externe, 1, "50", {boisson}, {repas}, R::DejaCommande, 0, true},
        {"externe 2, solde égal au total", Q::Externe, 2, "4.50", {repas, boisson}, {repas}, R::Autorisee, 1,
         false},
        {"externe 2, solde bas", Q::Externe, 2, "4.4999", {repas, boisson}, {}, R::SoldeInsuffisant, 1, false},
        {"externe 3, type pris", Q::Externe, 3, "50", {repas}, {repas}, R::DejaCommande, 2, true},
        {"externe 3, type libre", Q::Externe, 3, "50", {boisson}, {repas}, R::Autorisee, 2, true},
        {"externe 0", Q::Externe, 0, "-10", {repas}, {repas}, R::Autorisee, -1, false},
        // Internal pupil: no balance test under 1 and 3.
        {"interne 1, a déjà mangé", Q::Interne, 1, "50", {repas}, {boisson}, R::DejaCommande, 0, true},
        {"interne 1, solde négatif", Q::Interne, 1, "-10", {boisson}, {}, R::Autorisee, 0, true},
        {"interne 2, repas gratuit, solde négatif", Q::Interne, 2, "-10", {repas}, {}, R::Autorisee, 1, false},
        {"interne 2, boisson, solde bas", Q::Interne, 2, "0.9999", {repas, boisson}, {}, R::SoldeInsuffisant, 1,
         false},
        {"interne 3, type pris", Q::Interne, 3, "-10", {boisson, repas}, {repas}, R::DejaCommande, 2, true},
        {"interne 3, solde négatif", Q::Interne, 3, "-10", {boisson}, {repas}, R::Autorisee, 2, true},
        {"interne 7", Q::Interne, 7, "-10", {boisson}, {boisson}, R::Autorisee, -1, false},
        // Billed pupil.
        {"facturé 3, type pris", Q::Facture, 3, "-10", {repas}, {repas}, R::DejaCommande, 2, true},
        {"facturé 3, solde négatif", Q::Facture, 3, "-10", {boisson}, {repas}, R::Autorisee, 2, true},
        {"facturé 2, repas payé ailleurs", Q::Facture, 2, "-10", {repas}, {}, R::Autorisee, 1, false},
        {"facturé 2, boisson, solde bas", Q::Facture, 2, "0.50", {boisson}, {}, R::SoldeInsuffisant, 1, false},
        // Both internal and billed: the internal option when it is 1 to 3,
        // else the billed one.
        {"interne et facturé, interne 1", Q::InterneFacture, 2, "-10", {boisson}, {boisson}, R::DejaCommande, 0,
         true, 1},
        {"interne et facturé, interne 0", Q::InterneFacture, 2, "0.50", {boisson}, {boisson}, R::SoldeInsuffisant,
         1, false, 0},
        // One code for a pupil and a staff member: the pupil is served.
        {"élève et personnel", Q::EleveEtPersonnel, 2, "0.50", {boisson}, {}, R::SoldeInsuffisant, 1, false},
        {"vente comptoir", Q::Comptoir, 1, "-10", {repas}, {repas}, R::Autorisee, -1, false},
    };
    // clang-format on
    const TTarifsBorne tarifs = RegleTestTarifs();
    // Each row builds its own person, input and day's meals, so nothing read for one row can serve
    // the next. The trace names the row when a check fails.
    for (const RegleTestCas &c : cas) {
        SCOPED_TRACE(c.nom);
        const RegleTestPersonne p(c.qui, c.solde);
        TEntreeRegle e;
        e.Acheteur = p.acheteur;
        // Secondary boarders eat for free, fundamental ones pay.
        e.Flags = SetPricingFlags(p.acheteur, true, false);
        // The floor is zero and may be reached but not crossed: 3.50 less a meal at 3.50 leaves 0
        // and passes, while 3.4999 leaves -0.0001 and is refused.
        e.Limite = Currency();
        e.Panier = c.panier;
        TOptionsCommande &o = e.Options;
        // Puts the row's option in the field of the person's own category and leaves the others at
        // their default of 1. A rule that read the wrong field would then give state 0 and read
        // the meals, which shows in most rows. For a code found as both pupil and staff member,
        // the external option is the one set.
        switch (c.qui) {
        case Q::Personnel:
        case Q::PersonnelGratuit:
        case Q::PersonnelFacture:
            o.Personnel = c.option;
            break;
        case Q::Externe:
        case Q::EleveEtPersonnel:
            o.Externe = c.option;
            break;
        case Q::Interne:
            o.Interne = c.option;
            break;
        case Q::Facture:
            o.Facturer = c.option;
            break;
        case Q::InterneFacture:
            o.Interne = c.optionInterne;
            o.Facturer = c.option;
            break;
        case Q::Comptoir:
            break;
        }
        // Counts how often the rule asks for the day's meals. The reader is handed over as a
        // function, so a rule that does not need them can leave it uncalled.
        int lectures = 0;
        // The lambda holds lectures and c by reference, so commandes must not outlive this turn of
        // the loop.
        TCommandesDuJour commandes([&] {
            ++lectures;
            TRepasDuJour r;
            for (int t : c.dejaPris) {
                r.Types.insert(t);
                // Lignes counts each meal taken, while Types is a set and keeps one entry per
                // type, so the two differ once a type was taken twice.
                ++r.Lignes;
            }
            return r;
        });
        const TVerdictRegle v = CheckOrderRule(e, tarifs, commandes);
        EXPECT_EQ(v.Resultat, c.attendu);
        EXPECT_EQ(v.OrderOptionState.value_or(-1), c.etat);
        // One reading has to serve the whole basket. With a drink and a meal in the basket under
        // option 3, both types are compared with the day's meals, yet the reader must have run
        // once. Under option 2 it must not run at all.
        EXPECT_EQ(lectures, c.lit ? 1 : 0);
        // The state worked out on its own must match the one in the verdict, as the affordable
        // buttons depend on the same value.
        EXPECT_EQ(SetOrderOptionState(e.Acheteur, e.Options).value_or(-1), c.etat);
    }
}

TEST(RegleCommande, FloorOtherThanZero)
{
    const TTarifsBorne tarifs = RegleTestTarifs();
    const struct
    {
        const char *limite, *solde;
        TResultatRegle attendu;
    } cas[] = {
        {"-5", "-1.50", TResultatRegle::Autorisee},
        {"-5", "-1.5001", TResultatRegle::SoldeInsuffisant},
        {"2", "5.50", TResultatRegle::Autorisee},
        {"2", "5.4999", TResultatRegle::SoldeInsuffisant},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::string(c.limite) + " / " + c.solde);
        const RegleTestPersonne p(RegleTestQui::Externe, c.solde);
        TEntreeRegle e;
        e.Acheteur = p.acheteur;
        // Option 2 keeps the day's meals out of the answer, so the balance alone decides.
        e.Options.Externe = 2;
        e.Limite = RegleTestEuros(c.limite);
        e.Panier = {kRegleTestRepas};
        // Here the day's meals are given as a ready value, an empty one, instead of a function
        // that reads them.
        TCommandesDuJour commandes{TRepasDuJour{}};
        EXPECT_EQ(CheckOrderRule(e, tarifs, commandes).Resultat, c.attendu);
    }
}

// With flgTarif off, the pupil and the staff member both pay the single price. With it on, the
// category picks the column: external the first, internal the second, billed the third, staff the
// fourth. A pupil both internal and billed gets the internal column.
TEST(RegleCommande, TariffPriceByCategory)
{
    const TTarifsBorne tarifs = RegleTestTarifs();
    const TTarifsTypeBorne *repas = tarifs.Find(kRegleTestRepas);
    const struct
    {
        const char *nom;
        RegleTestQui qui;
        bool flgTarif;
        const char *attendu;
    } cas[] = {
        {"externe, prix unique", RegleTestQui::Externe, false, "3.50"},
        {"personnel, prix unique", RegleTestQui::Personnel, false, "3.50"},
        {"externe", RegleTestQui::Externe, true, "3.51"},
        {"interne", RegleTestQui::Interne, true, "3.52"},
        {"interne et facturé", RegleTestQui::InterneFacture, true, "3.52"},
        {"facturé", RegleTestQui::Facture, true, "3.53"},
        {"personnel", RegleTestQui::Personnel, true, "3.54"},
        // Free meals do not change this price.
        {"personnel gratuit", RegleTestQui::PersonnelGratuit, true, "3.54"},
        {"comptoir", RegleTestQui::Comptoir, true, "0"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const RegleTestPersonne p(c.qui, "0");
        EXPECT_EQ(GetTariffPrice(repas, p.acheteur, c.flgTarif), RegleTestEuros(c.attendu));
    }
    const RegleTestPersonne p(RegleTestQui::Externe, "0");
    // A type missing from the table costs zero, and so does any type for a buyer with no person
    // behind it. Neither is an error.
    EXPECT_EQ(GetTariffPrice(tarifs.Find(99), p.acheteur, false), Currency());
    EXPECT_EQ(GetTariffPrice(repas, TAcheteurBorne{}, true), Currency());
}

// Three buttons: meal 3.50, drink 1.00, dessert 2.00.
QList<TBoutonRepas> RegleTestBoutons(const QList<bool> &enfonces)
{
    // The position in this list is the index the tests pass as the pressed button. QList::value
    // gives false past the end of enfonces, so an empty list means three buttons not pressed; all
    // start active and enabled.
    QList<TBoutonRepas> b;
    const int types[] = {kRegleTestRepas, kRegleTestBoisson, kRegleTestDessert};
    for (int i = 0; i < 3; ++i)
        b.append(TBoutonRepas{types[i], enfonces.value(i), true, true});
    return b;
}

TEST(RegleCommande, AffordableMealsAfterAPress)
{
    // clang-format off
    const struct
    {
        const char *nom;
        const char *solde;
        QList<bool> enfonces;
        // Index of the button just pressed, -1 when none was.
        int presse;
        // The option state as the rule gives it: 0 for option 1, 2 for option 3.
        int etat;
        QList<int> dejaPris;
        QList<bool> actifs; // every button after the press
        bool validerActif;
    } cas[] = {
        // 5.50 - 3.50 leaves 2.00: the dessert fits exactly, the drink too.
        {"repas pressé, le dessert juste", "5.50", {true, false, false}, 0, 0, {}, {true, true, true}, true},
        {"repas pressé, un dix-millième de moins", "5.4999", {true, false, false}, 0, 0, {}, {true, true, false},
         true},
        {"repas et dessert pressés", "5.50", {true, false, true}, 2, 0, {}, {true, false, true}, true},
        // Under option 3 a type taken today stays out, however cheap.
        {"option 3, boisson déjà prise", "50", {true, false, false}, 0, 2, {kRegleTestBoisson},
         {true, false, true}, true},
        {"option 1, boisson déjà prise", "50", {true, false, false}, 0, 0, {kRegleTestBoisson},
         {true, true, true}, true},
        {"plus rien d'abordable", "0.50", {false, false, false}, -1, 0, {}, {false, false, false}, false},
    };
    // clang-format on
    const TTarifsBorne tarifs = RegleTestTarifs();
    // The pressed buttons are taken off the balance and each other button stays active if its
    // price still fits. With 5.50, meal and dessert pressed leave 0, so the drink at 1.00 goes out
    // while the two pressed ones stay. With 0.50 and nothing pressed no button fits, and the
    // validate button goes out too.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const RegleTestPersonne p(RegleTestQui::Externe, c.solde);
        TEntreeAbordable e;
        e.Acheteur = p.acheteur;
        e.OrderOptionState = c.etat;
        TRepasDuJour pris;
        for (int t : c.dejaPris) {
            pris.Types.insert(t);
            ++pris.Lignes;
        }
        TCommandesDuJour commandes(pris);
        QList<TBoutonRepas> boutons = RegleTestBoutons(c.enfonces);
        const TEtatValider v = UpdateAffordableMeals(boutons, c.presse, tarifs, e, commandes);
        QList<bool> actifs;
        for (const TBoutonRepas &b : boutons) {
            actifs << b.Actif;
            // Actif and Enabled must move together, whichever way the button went.
            EXPECT_EQ(b.Enabled, b.Actif);
        }
        EXPECT_EQ(actifs, c.actifs);
        // Touche says that the validate button is to be set, and Actif to what. The caller has to
        // look at Touche first, as the next test has a case where the button is to be left alone.
        EXPECT_TRUE(v.Touche);
        EXPECT_EQ(v.Actif, c.validerActif);
        EXPECT_EQ(NoMealAvailable(boutons), !c.validerActif);
    }
}

TEST(RegleCommande, AffordabilityLeftAloneWhenNotChargedOrNobody)
{
    const TTarifsBorne tarifs = RegleTestTarifs();
    TCommandesDuJour commandes{TRepasDuJour{}};
    {
        // A boarder whose meals are free: nothing changes, even broke.
        const RegleTestPersonne p(RegleTestQui::Interne, "-10");
        TEntreeAbordable e;
        e.Acheteur = p.acheteur;
        e.Flags = SetPricingFlags(p.acheteur, false, false);
        QList<TBoutonRepas> boutons = RegleTestBoutons({true, false, false});
        // QList copies by value, so this keeps the state from before the call even if the call
        // changes boutons.
        const QList<TBoutonRepas> avant = boutons;
        // With Touche false the validate button keeps its state, and the loop below checks the
        // same for the meal buttons, though a balance of -10 could pay for none of them.
        EXPECT_FALSE(UpdateAffordableMeals(boutons, 0, tarifs, e, commandes).Touche);
        for (int i = 0; i < boutons.size(); ++i)
            EXPECT_EQ(boutons[i].Actif, avant[i].Actif);
    }
    {
        // A counter sale: the validate button comes back, nothing more.
        const RegleTestPersonne p(RegleTestQui::Comptoir, "0");
        TEntreeAbordable e;
        e.Acheteur = p.acheteur;
        QList<TBoutonRepas> boutons = RegleTestBoutons({});
        // Put out beforehand, so that the last check can tell a call that leaves the meal buttons
        // alone from one that lights them all again.
        boutons[1].Actif = boutons[1].Enabled = false;
        const TEtatValider v = UpdateAffordableMeals(boutons, -1, tarifs, e, commandes);
        EXPECT_TRUE(v.Touche);
        EXPECT_TRUE(v.Actif);
        EXPECT_FALSE(boutons[1].Actif);
    }
}

// The selection adds up buttons that are both pressed and active: 3.50 and 1.00 make 4.50, without
// the dessert. The basket is a plain list of types, so the dessert counts there and the total is
// 6.50.
TEST(RegleCommande, SelectionAndBasketTotals)
{
    const TTarifsBorne tarifs = RegleTestTarifs();
    QList<TBoutonRepas> boutons = RegleTestBoutons({true, true, true});
    boutons[2].Actif = false; // pressed, then made unaffordable
    const struct
    {
        const char *nom;
        RegleTestQui qui;
        const char *selection, *panier;
    } cas[] = {
        {"externe", RegleTestQui::Externe, "4.50", "6.50"},
        // Billed elsewhere: the meal is left out of what the person sees.
        {"personnel facturé", RegleTestQui::PersonnelFacture, "1.00", "6.50"},
        {"élève facturé", RegleTestQui::Facture, "1.00", "3.00"},
    };
    // The two totals treat a billed person differently. For the staff member the meal leaves the
    // selection, 1.00, but stays in the basket, 6.50. For the billed pupil it leaves both: 1.00
    // for the selection, and 1.00 plus 2.00 for the basket.
    for (const auto &c : cas) {
        SCOPED_TRACE(c.nom);
        const RegleTestPersonne p(c.qui, "0");
        const TPricingFlags f = SetPricingFlags(p.acheteur, true, true);
        EXPECT_EQ(GetSelectionTotal(boutons, tarifs, p.acheteur, f, false), RegleTestEuros(c.selection));
        // The unknown type 99 adds nothing to the sum and does not spoil it.
        EXPECT_EQ(GetBasketTotal({kRegleTestRepas, kRegleTestBoisson, kRegleTestDessert, 99}, tarifs,
                                 p.acheteur, f, false),
                  RegleTestEuros(c.panier));
    }
    const RegleTestPersonne p(RegleTestQui::Externe, "10");
    TEntreeAbordable e;
    e.Acheteur = p.acheteur;
    // The balance of 10 less the selection of 4.50. Had the inactive dessert been counted, 3.50
    // would be left.
    EXPECT_EQ(GetRemainingBalance(boutons, tarifs, e), RegleTestEuros("5.50"));
}

// Each threshold belongs to the lower level: exactly 5 is already Alerte, and exactly 0 is already
// Bas. One ten-thousandth above, the level is the better one.
TEST(RegleCommande, BalanceLevelAndLabel)
{
    const Currency limite = RegleTestEuros("0");
    const Currency alerte = RegleTestEuros("5");
    const struct
    {
        const char *solde;
        TNiveauSolde niveau;
    } niveaux[] = {{"5.0001", TNiveauSolde::Normal},
                   {"5", TNiveauSolde::Alerte},
                   {"0.0001", TNiveauSolde::Alerte},
                   {"0", TNiveauSolde::Bas},
                   {"-3", TNiveauSolde::Bas}};
    for (const auto &n : niveaux)
        EXPECT_EQ(NiveauSolde(RegleTestEuros(n.solde), limite, alerte), n.niveau) << n.solde;

    const struct
    {
        const char *texte;
        bool lu;
        const char *montant;
    } libelles[] = {
        {"12,50 euros", true, "12.50"},
        {"1.234,5 Euro", true, "1234.5"},
        {"-3,25 euros", true, "-3.25"},
        {"1 234,50 €", true, "1234.50"},
        {"", false, "0"},
        {"euros", false, "0"},
        {"douze euros", false, "0"},
    };
    for (const auto &l : libelles) {
        SCOPED_TRACE(l.texte);
        // Starts from an amount no label holds, to show that a label that cannot be read returns
        // false and leaves the caller's amount as it was, not set to zero.
        Currency c = RegleTestEuros("99");
        // The comma is the decimal sign, and a dot or a space may group the thousands: "1.234,5
        // Euro" gives 1234.5. The labels go through fromUtf8 because one of them holds the euro
        // sign, which Latin-1 lacks.
        EXPECT_EQ(LitSoldeAffiche(QString::fromUtf8(l.texte), c), l.lu);
        EXPECT_EQ(c, l.lu ? RegleTestEuros(l.montant) : RegleTestEuros("99"));
    }
}

TEST(RegleCommande, PricesFromTheCacheTable)
{
    QTemporaryDir dir;
    TCacheBorne cache(nullptr, TContexteCache{}, dir.path());
    // The data sets have to exist before rows can be appended to the meal types table below.
    cache.CreateDataSets();
    TFileTable &t = cache.TypesRepas();
    // Appends one row and posts it. An empty QVariant stands for an amount without a value.
    auto ajoute = [&t](int id, int typeRepas, const QVariant &montant, const QVariant &tarif2) {
        t.Append();
        t.SetValue(QStringLiteral("ID"), id);
        t.SetValue(QStringLiteral("TYPE_REPAS"), typeRepas);
        t.SetValue(QStringLiteral("MONTANT"), montant);
        t.SetValue(QStringLiteral("TARIF_2"), tarif2);
        t.Post();
    };
    ajoute(4, 1, 3.5, 2.25);
    ajoute(4, 2, 9.0, 9.0); // a second row of the same type is never read
    ajoute(6, 3, QVariant(), QVariant());
    // Three rows give two entries, as the first row of id 4 wins over the second. The TARIF_2
    // column lands in Tarifs[1], the index being one less than the column's number, and an amount
    // without a value is read as zero.
    const TTarifsBorne tarifs = TarifsDepuisCache(cache);
    EXPECT_EQ(tarifs.Count(), 2);
    // Stops the test here if the type is missing, since the next lines go through the pointer.
    ASSERT_NE(tarifs.Find(4), nullptr);
    EXPECT_EQ(tarifs.Find(4)->TypeRepas, 1);
    EXPECT_EQ(tarifs.Find(4)->Montant, RegleTestEuros("3.50"));
    EXPECT_EQ(tarifs.Find(4)->Tarifs[1], RegleTestEuros("2.25"));
    EXPECT_EQ(tarifs.Find(6)->Montant, Currency());
    EXPECT_EQ(tarifs.Find(5), nullptr);
}

// The four settings all differ, so two fields swapped in the copy would show. The 0 must come
// through as it is: the rule gives it a meaning of its own, no check at all.
TEST(RegleCommande, OptionsFromTheSettings)
{
    KioskSettings s;
    s.OptionExterneBorne = 2;
    s.OptionInterneBorne = 3;
    s.OptionFacturerBorne = 0;
    s.OptionPersonnelBorne = 1;
    const TOptionsCommande o = OptionsCommande(s);
    EXPECT_EQ(o.Externe, 2);
    EXPECT_EQ(o.Interne, 3);
    EXPECT_EQ(o.Facturer, 0);
    EXPECT_EQ(o.Personnel, 1);
}

// Today's meals of a person, in the database and in the movement file.
class RegleCommandeDb : public RepasAnneeDb
{
protected:
    // The pupils' ids come from the fixture's school. The code "Ab12" mixes cases on purpose, as
    // the movement file is searched by code and the case counts.
    RegleCommandeDb()
    {
        eleve.Id = school.studentIds.at(0);
        eleve.Matricule = QStringLiteral("Ab12");
        autreEleve.Id = school.studentIds.at(1);
        personnel.Id = 901;
        personnel.Matricule = QStringLiteral("P901");
    }

    // Saves one meal row for a pupil or a staff member; the other id is passed as 0. An ASSERT
    // here leaves this helper but not the test that called it.
    void Stocke(int eleveId, int personnelId, int type, TDateTime jour)
    {
        TRepasEleves rows(kYear, false);
        auto *r = new TRepasEleve;
        r->ELEVE_ID = eleveId;
        r->PERSONNEL_ID = personnelId;
        r->REPAS_TYPE_ID = type;
        r->DATE_REPAS = jour;
        r->HEURE_REPAS = TDateTime::EncodeTime(11, 30, 0);
        rows.Add(r);
        ASSERT_TRUE(rows.Save());
    }
    // Adds a line to the movement file under the clock's current time. The tests then read the
    // file for 15 January 2025, so they rely on the fixture's clock standing on that day.
    void Mouvement(const char *matricule, int type)
    {
        QString erreur;
        ASSERT_TRUE(journal.AppendMovementLine(QLatin1String(matricule), type, Clock::Now(), erreur))
            << erreur.toStdString();
    }

    // The order of these members matters: they are built from top to bottom. The directory comes
    // first because the cache, the ini and the journal take their path from it, and the connection
    // comes after the three it is given.
    QTemporaryDir dir;
    TCacheBorne cache{nullptr, TContexteCache{}, dir.path()};
    KioskIni ini{KioskProfile::MealKiosk, dir.path() + QStringLiteral("/ParametreRepas.ini")};
    TJournalBorne journal{dir.path()};
    TConnexionBorne connexion{cache, ini, journal};
    TEleveCds eleve, autreEleve;
    TPersonnelCds personnel;
};

// Six rows are stored and three belong to the pupil today: one meal and two sandwiches, hence
// three lines but two types. The day before, the other pupil and the staff member must stay out.
TEST_F(RegleCommandeDb, TodaysMealsOfThePersonOnly)
{
    const TDateTime today = Day(2025, 1, 15);
    Stocke(eleve.Id, 0, repas.id, today);
    Stocke(eleve.Id, 0, sandwich.id, today);
    Stocke(eleve.Id, 0, sandwich.id, today);
    Stocke(eleve.Id, 0, crudites.id, Day(2025, 1, 14));
    Stocke(autreEleve.Id, 0, crudites.id, today);
    Stocke(0, personnel.Id, sauce.id, today);

    const TRepasDuJour e = LitRepasDuJour(&eleve, nullptr, today);
    EXPECT_EQ(e.Lignes, 3);
    EXPECT_EQ(e.Types, (QSet<int>{repas.id, sandwich.id}));
    const TRepasDuJour p = LitRepasDuJour(nullptr, &personnel, today);
    EXPECT_EQ(p.Types, QSet<int>{sauce.id});
    // A day without rows and a call without a person both give an empty result, not an error.
    EXPECT_FALSE(LitRepasDuJour(&eleve, nullptr, Day(2025, 1, 16)).Any());
    EXPECT_FALSE(LitRepasDuJour(nullptr, nullptr, today).Any());
    // A pupil found under the staff member's code too is the pupil.
    EXPECT_EQ(LitRepasDuJour(&eleve, &personnel, today).Types, e.Types);

    QString erreur;
    // The form that takes the connection asks the database as long as it is online. It must give
    // the same types as the direct reading, without switching offline or setting a message.
    EXPECT_EQ(LitRepasDuJour(connexion, journal, &eleve, nullptr, today, erreur).Types, e.Types);
    EXPECT_FALSE(connexion.Offline());
    EXPECT_TRUE(erreur.isEmpty());
}

// The database and the movement file hold different types for the same pupil, so the answer shows
// which one was read: repas.id for the database, sandwich.id for the file.
TEST_F(RegleCommandeDb, FailedQuerySwitchesOfflineAndReadsTheMovementFile)
{
    const TDateTime today = Day(2025, 1, 15);
    Stocke(eleve.Id, 0, repas.id, today);
    Mouvement("Ab12", sandwich.id);
    Mouvement("AB12", crudites.id); // another person's code
    Mouvement("P901", sauce.id);
    QString erreur;
    EXPECT_EQ(LitRepasDuJour(connexion, journal, &eleve, nullptr, today, erreur).Types, QSet<int>{repas.id});
    ASSERT_FALSE(connexion.Offline());

    // Renaming the table makes the query fail while the connection itself still works. It gets its
    // name back right after the one call, before any check, so the later reading for the staff
    // member finds a database that could answer.
    ExecSql(QStringLiteral("ALTER TABLE REPAS_ELEVE RENAME TO REPAS_ELEVE_X"));
    const TRepasDuJour e = LitRepasDuJour(connexion, journal, &eleve, nullptr, today, erreur);
    ExecSql(QStringLiteral("ALTER TABLE REPAS_ELEVE_X RENAME TO REPAS_ELEVE"));

    EXPECT_TRUE(connexion.Offline());
    EXPECT_TRUE(journal.ConnectionLossFilePresent());
    // The switch shows in the connection's state and in the connection loss file. The message
    // stays empty because the movement file gave an answer.
    EXPECT_TRUE(erreur.isEmpty());
    EXPECT_EQ(e.Types, QSet<int>{sandwich.id});
    // Offline for good: the database, back, is not asked again.
    const TRepasDuJour p = LitRepasDuJour(connexion, journal, nullptr, &personnel, today, erreur);
    // The database has no meal for this staff member, so an empty set here would mean that it had
    // been asked.
    EXPECT_EQ(p.Types, QSet<int>{sauce.id});
    EXPECT_FALSE(LitRepasDuJour(connexion, journal, &eleve, nullptr, Day(2025, 1, 16), erreur).Any());
}

// The file stands where the journal looks for today's movements, but its header is not the one of
// a movement file. The whole file is then refused, even the line below that carries the pupil's
// code.
TEST_F(RegleCommandeDb, MovementFileThatCannotBeReadCountsAsNoMeal)
{
    QFile f(journal.MovementFilePath(Clock::Now()));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Nom;Prenom\r\nAb12;1;15/01/2025;11:00:00\r\n");
    // Closing writes out what QFile still buffers, so that the journal reads the full content.
    f.close();
    QString erreur;
    // Any() being false means the same here as for a person who has not eaten. The message in
    // erreur is what lets the caller tell the two apart.
    EXPECT_FALSE(LitRepasDuJourJournal(journal, QStringLiteral("Ab12"), Clock::Now(), erreur).Any());
    EXPECT_EQ(erreur,
              QStringLiteral("Le fichier 15-1-2025.csv n'est pas un fichier de mouvements : il n'a pas "
                             "été lu."));
}

} // namespace

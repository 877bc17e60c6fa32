/*
 * Checks the catalogue of meal types against the database and its rules for labels, default
 * supplements, prices, days and tariff categories. Where storage is tested, one TTypesRepas saves
 * and another, built afterwards, reads, so the values compared come from the table and not from
 * memory. An edit goes through Add, which marks a known item as modified, and then through a save.
 * The two tests that depend on the tariff settings change the global GlobalParams and put a copy
 * back at the end.
 */
#include "meals/Class_TypesRepas.h"
#include "meals/tests/MealsCatalogueFixture.h"
#include "model/school/Class_Personnel.h"
#include "model/student/Class_Eleve.h"

#include <algorithm>
#include <memory>

#include <functional>

namespace {

// Gives these tests a suite name of their own. The tests without a database use TEST with the name
// TypesRepas, because GoogleTest does not allow TEST and TEST_F in one suite.
class TypesRepasDb : public MealsCatalogueDb
{
};

// Every field goes to its own column and comes back: each value differs
// from the others, so two columns swapped show.
TEST_F(TypesRepasDb, EveryFieldIsWrittenAndReadBack)
{
    // Declared outside the block because the id is all that passes from the writing catalogue to
    // the reading one.
    int id = 0;
    {
        TTypesRepas types;
        TTypeRepas *t = NewType(types, "Wrap poulet", kTypeRepasSandwich, 410, 2);
        t->TYPE_FAMILLE = 31;
        t->CODE = QStringLiteral("wp");
        t->JOUR_EXCLUSIF = 2;
        t->JOUR_EXCLUSIF_2 = 3;
        t->JOUR_EXCLUSIF_3 = 5;
        t->JOUR_EXCLUSIF_4 = 6;
        t->RESTO_ID_1 = 41;
        t->RESTO_ID_2 = 42;
        t->RESTO_ID_3 = 43;
        t->RESTO_ID_4 = 44;
        t->TARIF_1 = Cents(401);
        t->TARIF_2 = Cents(402);
        t->TARIF_3 = Cents(403);
        t->TARIF_4 = Cents(404);
        t->TARIF_5 = Cents(405);
        t->TARIF_6 = Cents(406);
        // These six are set and the other six flags keep their initial value, which the check
        // below expects to be false.
        t->FLG_INTERNE = t->FLG_PERSONNEL = t->FLG_VISITEUR = t->FLG_RESTO = t->FLG_CPAS = t->FLG_LIMITATION =
            true;
        ASSERT_TRUE(types.Save());
        id = t->Id;
    }
    TTypesRepas types;
    const TTypeRepas *t = types.FindById(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->LIBELLE, QStringLiteral("Wrap poulet"));
    EXPECT_EQ(t->CODE, QStringLiteral("wp"));
    EXPECT_EQ(t->TYPE_REPAS, kTypeRepasSandwich);
    EXPECT_EQ(t->TYPE_SUPPLEMENT, 2);
    EXPECT_EQ(t->TYPE_FAMILLE, 31);
    // Compared as ordered lists, so the right days in the wrong columns fail as well.
    EXPECT_EQ((QList<int>{t->JOUR_EXCLUSIF, t->JOUR_EXCLUSIF_2, t->JOUR_EXCLUSIF_3, t->JOUR_EXCLUSIF_4}),
              (QList<int>{2, 3, 5, 6}));
    EXPECT_EQ((QList<int>{t->RESTO_ID_1, t->RESTO_ID_2, t->RESTO_ID_3, t->RESTO_ID_4}),
              (QList<int>{41, 42, 43, 44}));
    const Currency prix[] = {t->MONTANT, t->TARIF_1, t->TARIF_2, t->TARIF_3,
                             t->TARIF_4, t->TARIF_5, t->TARIF_6};
    // Index 0 is MONTANT, 410 cents; index c is TARIF_c, 400 + c cents, so TARIF_3 must come back
    // as 403.
    for (int c = 0; c < 7; ++c)
        EXPECT_EQ(prix[c], Cents(c == 0 ? 410 : 400 + c)) << c;
    const bool flags[] = {t->FLG_DEFAUT_SUPPLEMENT, t->FLG_INTERNE,  t->FLG_EXTERNE,      t->FLG_PERSONNEL,
                          t->FLG_FACTURER,          t->FLG_VISITEUR, t->FLG_RESERVATION,  t->FLG_RESTO,
                          t->FLG_OBSOLETE,          t->FLG_CPAS,     t->FLG_REPAS_CLASSE, t->FLG_LIMITATION};
    // Set and clear flags alternate in the order of the list above, so two neighbours exchanged
    // fail at both of their indexes.
    const bool attendus[] = {false, true, false, true, false, true, false, true, false, true, false, true};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(flags[i], attendus[i]) << i;
    // Flags are stored as 1 or 0, never NULL.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE WHERE FLG_EXTERNE = 0 AND FLG_LIMITATION = 1")),
        1);
}

// A tariff or flag left NULL by another program loads as 0 and is written
// back as 0; a flag other than 1 is not set.
TEST_F(TypesRepasDb, NullTariffsLoadAsZeroAndAreWrittenAsZero)
{
    // Written in plain SQL to get values that the class does not write itself: NULL tariffs, a
    // NULL flag and a flag of 2. TARIF_6 is not named at all, yet must also end up as 0.
    Exec(QStringLiteral(
        "INSERT INTO REPAS_TYPE (REPAS_TYPE_ID, LIBELLE, MONTANT, TYPE_REPAS, TARIF_1, TARIF_2, "
        "TARIF_5, FLG_RESERVATION, FLG_OBSOLETE) VALUES (7, 'Potage', 1.2, 1, 1.5, NULL, NULL, 2, "
        "NULL)"));
    {
        TTypesRepas types;
        TTypeRepas *t = types.FindById(7);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->TARIF_1, Cents(150));
        EXPECT_TRUE(t->TARIF_2.IsZero());
        EXPECT_TRUE(t->TARIF_5.IsZero());
        EXPECT_FALSE(t->FLG_RESERVATION);
        t->LIBELLE = QStringLiteral("Potage du jour");
        // The item is already in the list, so Add does not insert it again but marks it for
        // saving. The save then rewrites the columns nobody touched too, which is how the NULLs
        // become 0.
        types.Add(t);
        ASSERT_TRUE(types.Save());
    }
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_TYPE WHERE REPAS_TYPE_ID = 7 AND TARIF_2 = 0 AND "
                           "TARIF_5 = 0 AND TARIF_6 = 0 AND FLG_RESERVATION = 0 AND FLG_OBSOLETE = 0")),
        1);
}

// Labels are unique without regard to case; an item is not its own double.
TEST_F(TypesRepasDb, LabelsAreUniqueWithoutRegardToCase)
{
    TTypesRepas types;
    NewType(types, "Potage", kTypeRepasRepas, 120);
    TTypeRepas *sandwich = NewType(types, "Sandwich jambon", kTypeRepasSandwich, 280);
    // Saved first so that the two items are no longer new; otherwise the osModified expected below
    // for the renamed sandwich could not be told from osNew.
    ASSERT_TRUE(types.Save());

    const struct
    {
        const char *what;
        // A function and not a ready item, so that each label is set when its case runs. Two cases
        // rename the same sandwich, and built in advance it would carry "potage" from the start.
        std::function<TTypeRepas *()> item;
        bool refused;
    } cases[] = {
        {"another case of a label",
         [] {
             auto *t = new TTypeRepas;
             t->LIBELLE = QStringLiteral("POTAGE");
             return t;
         },
         true},
        {"a label with one more letter",
         [] {
             auto *t = new TTypeRepas;
             t->LIBELLE = QStringLiteral("Potages");
             return t;
         },
         false},
        {"an item renaming itself by case",
         [&] {
             sandwich->LIBELLE = QStringLiteral("SANDWICH JAMBON");
             return sandwich;
         },
         false},
        {"an item taking another's label",
         [&] {
             sandwich->LIBELLE = QStringLiteral("potage");
             return sandwich;
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TTypeRepas *t = c.item();
        // Both values are taken before Add, which changes them.
        const bool nouveau = !types.Items.contains(t);
        const int avant = types.Count();
        if (c.refused) {
            // A refused item is not taken into the list, so a new one still belongs to the test
            // and is deleted here. The sandwich is in the list already and must not be.
            EXPECT_THROW(types.Add(t), ELibelleExist);
            EXPECT_EQ(types.Count(), avant);
            EXPECT_TRUE(types.LibelleExiste(t));
            if (nouveau)
                delete t;
        } else {
            // Add returns the pointer it was given. A new item raises the count by one; the
            // renamed sandwich leaves it as it was.
            EXPECT_EQ(types.Add(t), t);
            EXPECT_EQ(types.Count(), avant + (nouveau ? 1 : 0));
            EXPECT_EQ(t->State, nouveau ? osNew : osModified);
        }
    }
    TTypeRepas doublon;
    doublon.LIBELLE = QStringLiteral("potage");
    // A try block and not EXPECT_THROW, because the message is checked as well. The two lines
    // after Add run only if the duplicate is accepted; Remove is there because doublon lives on
    // the stack.
    try {
        types.Add(&doublon);
        types.Remove(&doublon);
        ADD_FAILURE() << "accepted";
    } catch (const ELibelleExist &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Le libellé existe déjà"));
    }
}

// Ticking a default clears the other sandwich items of its supplement kind
// (1 and 2 only) and saves them; other kinds keep theirs.
TEST_F(TypesRepasDb, DefaultSupplementClearsTheOthersOfItsKind)
{
    // Ticking Sauce C clears Sauce A and Sauce B, which share kind 2 and supplement kind 2.
    // Crudité E keeps its tick with supplement kind 1, and so does Repas F, whose meal kind is 1.
    // Ticking Autre H clears nothing, as supplement kind 3 may have several defaults.
    const struct
    {
        const char *tick;
        QStringList defaults; // after the call, read from the database
    } cases[] = {
        {"Sauce C", {"Crudité E", "Sauce C", "Autre D", "Repas F"}},
        {"Crudité G", {"Sauce A", "Sauce B", "Crudité G", "Autre D", "Repas F"}},
        {"Autre H", {"Sauce A", "Sauce B", "Crudité E", "Autre D", "Autre H", "Repas F"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tick);
        // The cases share one database, so each starts by emptying the table and writing the same
        // eight items again.
        Exec(QStringLiteral("DELETE FROM REPAS_TYPE"));
        {
            TTypesRepas types;
            const struct
            {
                const char *libelle;
                int typeRepas, typeSupplement;
                bool defaut;
            } items[] = {
                {"Sauce A", 2, 2, true},    {"Sauce B", 2, 2, true},   {"Sauce C", 2, 2, false},
                {"Autre D", 2, 3, true},    {"Crudité E", 2, 1, true}, {"Repas F", 1, 2, true},
                {"Crudité G", 2, 1, false}, {"Autre H", 2, 3, false},
            };
            // NewType returns the item, so the flag is set on it before the save that follows the
            // loop.
            for (const auto &i : items)
                NewType(types, i.libelle, i.typeRepas, 10, i.typeSupplement)->FLG_DEFAUT_SUPPLEMENT =
                    i.defaut;
            ASSERT_TRUE(types.Save());
        }
        TTypesRepas types;
        TTypeRepas *ticked = nullptr;
        // Looked up by label, since the rows are written anew for each case and their ids are not
        // known here.
        for (int i = 0; i < types.Count(); ++i)
            if (types.GetItem(i)->LIBELLE == QString::fromUtf8(c.tick))
                ticked = types.GetItem(i);
        ASSERT_NE(ticked, nullptr);
        ticked->FLG_DEFAUT_SUPPLEMENT = true;
        // Marks the ticked item as modified. The next call must save it together with the items it
        // clears: IsModified is then false, and the ticked label is expected in the table.
        types.Add(ticked);
        EXPECT_TRUE(types.ClearOtherDefaultSupplements(ticked));
        EXPECT_FALSE(types.IsModified());

        TTypesRepas relus;
        QStringList defaults;
        for (int i = 0; i < relus.Count(); ++i)
            if (relus.GetItem(i)->FLG_DEFAUT_SUPPLEMENT)
                defaults << relus.GetItem(i)->LIBELLE;
        QStringList attendus = c.defaults;
        // Both lists are sorted because only the set of defaults matters here, not the catalogue's
        // order.
        std::sort(defaults.begin(), defaults.end());
        std::sort(attendus.begin(), attendus.end());
        EXPECT_EQ(defaults, attendus);
    }
}

// The price of each category comes from its own column; outside 0 to 6
// there is none. The label names the one category whose tariff equals the
// price under rule 1 only.
TEST(TypesRepas, PricesAndLabelsByCategory)
{
    TTypeRepas t;
    t.LIBELLE = QStringLiteral("Repas");
    t.MONTANT = Currency::FromInt(3);
    // Pointers to the six fields let the loop give TARIF_1 to TARIF_6 the values 10 to 60, all
    // different from MONTANT, which is 3.
    Currency *tarifs[] = {&t.TARIF_1, &t.TARIF_2, &t.TARIF_3, &t.TARIF_4, &t.TARIF_5, &t.TARIF_6};
    for (int i = 0; i < 6; ++i)
        *tarifs[i] = Currency::FromInt(10 * (i + 1));
    const struct
    {
        int categorie;
        int euros;
    } prix[] = {{0, 3}, {1, 10}, {2, 20}, {3, 30}, {4, 40}, {5, 50}, {6, 60}, {7, 0}, {-1, 0}};
    for (const auto &c : prix)
        EXPECT_EQ(GetTarifRepas(&t, c.categorie), Currency::FromInt(c.euros)) << c.categorie;
    // A missing item gives a zero price, like a category out of range.
    EXPECT_TRUE(GetTarifRepas(nullptr, 1).IsZero());

    const TQuioGlobalParams saved = GlobalParams;
    const struct
    {
        int regle;
        int tarif2;
        int prix;
        const char *libelle;
    } libelles[] = {
        {1, 20, 20, "Repas Primaire"}, {1, 20, 40, "Repas Personnel"}, {1, 10, 10, "Repas"},
        {1, 20, 50, "Repas"},          {2, 20, 20, "Repas"},
    };
    for (const auto &c : libelles) {
        GlobalParams.REGL_TARIF = c.regle;
        t.TARIF_2 = Currency::FromInt(c.tarif2);
        EXPECT_EQ(TTypesRepas::GetLibelleTarif(&t, Currency::FromInt(c.prix)), QString::fromUtf8(c.libelle))
            << c.regle << " " << c.tarif2 << " " << c.prix;
    }
    // EXPECT does not leave the function, so the settings are put back even when a check above has
    // failed.
    GlobalParams = saved;
}

// Exclusive days: none set, every day; else the named days alone.
TEST(TypesRepas, ExclusiveDays)
{
    const struct
    {
        int j1, j2, j3, j4;
        QList<int> jours; // Sunday = 1 ... Saturday = 7
    } cases[] = {
        {0, 0, 0, 0, {1, 2, 3, 4, 5, 6, 7}},
        {2, 0, 0, 0, {2}},
        {0, 0, 6, 0, {6}},
        {2, 3, 5, 6, {2, 3, 5, 6}},
    };
    for (const auto &c : cases) {
        TTypeRepas t;
        t.JOUR_EXCLUSIF = c.j1;
        t.JOUR_EXCLUSIF_2 = c.j2;
        t.JOUR_EXCLUSIF_3 = c.j3;
        t.JOUR_EXCLUSIF_4 = c.j4;
        QList<int> jours;
        for (int j = 1; j <= 7; ++j)
            if (t.IsDisponibleJour(j))
                jours << j;
        EXPECT_EQ(jours, c.jours) << c.j1 << c.j2 << c.j3 << c.j4;
    }
}

// The catalogue's look-ups over one small catalogue.
TEST_F(TypesRepasDb, LookUpsAndCounts)
{
    // The items are added in another order than the one expected after reading, so the order
    // checked below cannot come from the insertion.
    TTypesRepas types;
    TTypeRepas *sandwich = NewType(types, "Sandwich", kTypeRepasSandwich, 250);
    sandwich->FLG_RESERVATION = true;
    TTypeRepas *repas = NewType(types, "Repas", kTypeRepasRepas, 350);
    repas->FLG_RESERVATION = true;
    TTypeRepas *pomme = NewType(types, "Pomme", kTypeRepasFruit, 40);
    pomme->FLG_RESERVATION = true;
    TTypeRepas *vieux = NewType(types, "Biscuit", kTypeRepasConfiserie, 60);
    // Reservable but obsolete, to show that the counts below leave such an item out.
    vieux->FLG_RESERVATION = vieux->FLG_OBSOLETE = true;
    NewType(types, "Eau", kTypeRepasBoisson, 80);
    TTypeRepas *sauce = NewType(types, "Sauce", kTypeRepasSandwich, 20, 2);
    sauce->FLG_DEFAUT_SUPPLEMENT = true;
    ASSERT_TRUE(types.Save());

    TTypesRepas relus;
    // Order: by kind, then supplement kind.
    QStringList ordre;
    for (int i = 0; i < relus.Count(); ++i)
        ordre << relus.GetItem(i)->LIBELLE;
    EXPECT_EQ(ordre, (QStringList{"Repas", "Sandwich", "Sauce", "Eau", "Biscuit", "Pomme"}));
    // Sandwich was added first and is reservable too, but Repas comes first in the catalogue's
    // order.
    EXPECT_EQ(relus.GetFirstReservable()->LIBELLE, QStringLiteral("Repas"));
    EXPECT_EQ(relus.GetDefaultSupplement()->LIBELLE, QStringLiteral("Sauce"));
    // Sandwich, Repas and Pomme are reservable and in use, yet each count is 1, so the two
    // together do not cover all three.
    EXPECT_EQ(relus.CountReservableMeals(), 1);
    EXPECT_EQ(relus.CountReservableProducts(), 1);
    EXPECT_EQ(relus.GetLibelle(pomme->Id), QStringLiteral("Pomme"));
    // An unknown id is no error: the label is empty and the look-up gives nullptr.
    EXPECT_EQ(relus.GetLibelle(9999), QString());
    EXPECT_EQ(relus.FindById(9999), nullptr);
    // An id counts as often as it is listed and an unknown one adds nothing: 350 + 40 + 0 + 40 =
    // 430 cents.
    EXPECT_EQ(relus.SumMontants({QString::number(repas->Id), QString::number(pomme->Id),
                                 QStringLiteral("9999"), QString::number(pomme->Id)}),
              Cents(430));
    EXPECT_TRUE(relus.SumMontants({}).IsZero());
    // Text that is not a number throws, whereas a number without an item, like 9999 above, is
    // passed over.
    EXPECT_THROW(relus.SumMontants({QStringLiteral("12a")}), EConvertError);
}

// A pupil's category follows the class code under the tariff rule; a
// staff member's his tariff setting; with tariffs by category off, 0.
TEST(TypesRepas, CategoriesOfPupilsAndStaff)
{
    const TQuioGlobalParams saved = GlobalParams;
    // Under rule 1, "m2" gives 1 in spite of its lower case, a P class gives 2 and anything else,
    // even an empty code, gives 3. Rules 2 and 3 divide the P classes: P2 is category 2 under rule
    // 2 but 1 under rule 3. Rule 4 puts M3 in 2 and M2 in 1 with P1. Rules 0 and 9 give 0.
    const struct
    {
        bool tarif;
        int regle;
        const char *classe;
        int categorie;
    } cases[] = {
        {false, 1, "P1A", 0}, {true, 0, "P1A", 0}, {true, 1, "m2", 1},  {true, 1, "P1A", 2},
        {true, 1, "3GT", 3},  {true, 1, "", 3},    {true, 2, "P1A", 1}, {true, 2, "P2A", 2},
        {true, 3, "P2B", 1},  {true, 3, "P3A", 2}, {true, 4, "M3", 2},  {true, 4, "P1", 1},
        {true, 4, "M2", 1},   {true, 4, "1G", 3},  {true, 9, "M1", 0},
    };
    for (const auto &c : cases) {
        GlobalParams.FLG_TARIF = c.tarif;
        GlobalParams.REGL_TARIF = c.regle;
        TEleve eleve(2024);
        eleve.CLASSE_CODE = QString::fromUtf8(c.classe);
        EXPECT_EQ(eleve.GetCategorieTarif(), c.categorie) << c.tarif << " " << c.regle << " " << c.classe;
    }
    GlobalParams.FLG_TARIF = true;
    GlobalParams.REGL_TARIF = 1;
    TPersonnel membre;
    // A setting of 2 gives category 6; 1 and 0 both give 4.
    for (const auto &[typeTarif, categorie] : {std::pair{1, 4}, {2, 6}, {0, 4}}) {
        membre.TypeTarif = typeTarif;
        EXPECT_EQ(membre.GetCategorieTarif(), categorie) << typeTarif;
    }
    // The member still has the setting 0 from the last pass, which gave 4 a moment ago, so the 0
    // expected now comes from the switch alone.
    GlobalParams.FLG_TARIF = false;
    EXPECT_EQ(membre.GetCategorieTarif(), 0);
    GlobalParams = saved;
}

} // namespace

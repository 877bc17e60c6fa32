/*
 * Tests the school-meal rows and their collections against a database: writing and reading back,
 * archiving, existence checks, finders, deletions, pricing, creation, numbering and day lists. The
 * fixture first saves a catalogue of five types, whose generated ids the rows then refer to. The
 * usual path is to fill and save one collection and then load a second one, so that the values
 * compared come from the tables and not from objects still in memory. Some expectations write type
 * ids as plain numbers, so they depend on the order in which the fixture creates the types. The
 * slot handling of a single meal is tested without the fixture.
 */
#include "core/SqlValues.h"
#include "core/base/ComputerFacts.h"
#include "core/base/Messages.h"
#include "meals/Class_RepasEleves.h"
#include "meals/tests/MealsCatalogueFixture.h"

#include "model/student/Class_Eleve.h"

#include <algorithm>
#include <functional>

namespace {

// A catalogue whose every price differs: meal 3.50, sandwich 2.80, sauce
// 0.20, raw vegetables 0.30, an apple 0.40; TARIF_n = MONTANT + n cents.
class RepasElevesDb : public MealsCatalogueDb
{
protected:
    RepasElevesDb()
    {
        // The creation order decides the ids the save hands out: the meal gets 1, the sandwich 2
        // and the apple 5, and later tests use these as literals. A further type belongs after the
        // apple, or those literals shift.
        repas = Type("Repas", kTypeRepasRepas, 350);
        sandwich = Type("Sandwich", kTypeRepasSandwich, 280);
        // Sauce and raw vegetables share the sandwich's meal type; the non-zero last argument is
        // what sets them apart as supplements.
        sauce = Type("Sauce", kTypeRepasSandwich, 20, 2);
        crudites = Type("Crudités", kTypeRepasSandwich, 30, 1);
        pomme = Type("Pomme", kTypeRepasFruit, 40);
        EXPECT_TRUE(types.Save());
    }

    TTypeRepas *Type(const char *libelle, int typeRepas, int centimes, int typeSupplement = 0)
    {
        TTypeRepas *t = NewType(types, libelle, typeRepas, centimes, typeSupplement);
        // The pointer table lets one loop fill the six separate price fields. For the sandwich at
        // 280 this gives TARIF_1 = 281 up to TARIF_6 = 286, so a price read from the wrong
        // category is off by at least a cent.
        Currency *tarifs[] = {&t->TARIF_1, &t->TARIF_2, &t->TARIF_3, &t->TARIF_4, &t->TARIF_5, &t->TARIF_6};
        for (int i = 0; i < 6; ++i)
            *tarifs[i] = Cents(centimes + i + 1);
        return t;
    }

    // A row of the person (a pupil unless `personnel`), added to `repasEleves`.
    static TRepasEleve *Row(TRepasEleves &repasEleves, int personId, const TTypeRepas *type, TDateTime date,
                            bool reservation = false, bool personnel = false)
    {
        // The returned pointer lets a test change the row after it was added. Nothing here deletes
        // the row, and a test that outlives the collection keeps the id instead of the pointer.
        auto *r = new TRepasEleve;
        (personnel ? r->PERSONNEL_ID : r->ELEVE_ID) = personId;
        r->REPAS_TYPE_ID = type->Id;
        r->DATE_REPAS = date;
        r->FLG_RESERVATION = reservation;
        repasEleves.Add(r);
        return r;
    }

    static TSupplementsRepas Supplements(std::initializer_list<std::pair<int, TTypeRepas *>> slots)
    {
        // The braces empty the ten slots first, so slots not named by the caller hold null. Slot
        // numbers start at 0: {7, crudites} fills the eighth slot.
        TSupplementsRepas s{};
        for (const auto &[slot, type] : slots)
            s[std::size_t(slot)] = type;
        return s;
    }

    TTypesRepas types;
    TTypeRepas *repas, *sandwich, *sauce, *crudites, *pomme;
};

// Every field goes to its own column and back; the day is kept without its
// time, a row without a year takes the collection's, and the save time is
// the clock's.
TEST_F(RepasElevesDb, EveryFieldIsWrittenAndReadBack)
{
    // Kept outside the block because the row is looked up again after its first collection is
    // gone; the values checked below can then come only from the database.
    int id = 0;
    {
        TRepasEleves rows(kMealsAnnee, false);
        // The added 0.75 is 18:00 on that day. The read-back expects the bare day, so a save that
        // kept the time would show.
        TRepasEleve *r = Row(rows, 12, sandwich, kMealsJour + 0.75, true);
        r->HEURE_REPAS = TDateTime::EncodeTime(11, 45, 10);
        r->COUT = Cents(315);
        r->FLG_REPAS_PRIS = r->FLG_FAIL_LMV = true;
        // The slots get 100 to 109, and the integer fields below run from 12 to 22, so that two
        // columns swapped in the insert or the read give a visible difference.
        for (int s = 0; s < kSupplementsRepas; ++s)
            r->TYPE_SUPPLEMENT[std::size_t(s)] = 100 + s;
        // The row names both a pupil (12) and a staff member (13). That is no real meal, but it
        // lets one row check both columns.
        r->PERSONNEL_ID = 13;
        r->BORNE_ID = 14;
        r->ACHAT_BY_ID = 15;
        r->CODE_RANGEE = QStringLiteral("B");
        r->NUMERO = 16;
        r->CODE_USER = QStringLiteral("JDUPONT");
        r->DATE_RESERVATION = TDateTime::EncodeDateTime(2025, 1, 10, 8, 0, 0);
        r->DATE_REPAS_PRIS = TDateTime::EncodeDateTime(2025, 1, 13, 12, 5, 0);
        r->TYPE_REPAS_PRIS = 3;
        r->TYPE_RESERVATION = 2;
        r->PROF_ID = 17;
        r->MACHINE_PRIS = QStringLiteral("BORNE-1");
        r->MACHINE_RESERVATION = QStringLiteral("SECRETARIAT");
        r->VERSION_QUIO = QStringLiteral("9.1.0.0");
        r->ID_LMV = 18;
        r->IMPORTER_PAR = QStringLiteral("LMV");
        r->NUMERO_TICKET = 19;
        r->NUMERO_COMMANDE = 20;
        r->LIGNE_COMMANDE = 21;
        r->RESERVATION_FOR_RESTO_ID = 22;
        ASSERT_TRUE(rows.Save());
        id = r->Id;
    }
    TRepasEleves rows(kMealsAnnee, false);
    ASSERT_EQ(rows.Count(), 1);
    const TRepasEleve *r = rows.FindById(id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(Shown(r->DATE_REPAS), Shown(kMealsJour));
    EXPECT_EQ(r->HEURE_REPAS.ToTime(), QTime(11, 45, 10));
    EXPECT_EQ(r->ANNEE_SCOLAIRE, kMealsAnnee);
    // Compared as text at the precision Shown prints; it holds only if the clock gives the same
    // time at the save and here.
    EXPECT_EQ(Shown(r->DATE_ENREGISTREMENT), Shown(Clock::Now()));
    EXPECT_EQ(
        (QList<int>{r->REPAS_TYPE_ID, r->ELEVE_ID, r->PERSONNEL_ID, r->BORNE_ID, r->ACHAT_BY_ID, r->NUMERO,
                    r->PROF_ID, r->ID_LMV, r->NUMERO_TICKET, r->NUMERO_COMMANDE, r->LIGNE_COMMANDE,
                    r->RESERVATION_FOR_RESTO_ID, r->TYPE_REPAS_PRIS, r->TYPE_RESERVATION}),
        (QList<int>{sandwich->Id, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 3, 2}));
    for (int s = 0; s < kSupplementsRepas; ++s)
        EXPECT_EQ(r->TYPE_SUPPLEMENT[std::size_t(s)], 100 + s) << s;
    EXPECT_EQ(r->COUT, Cents(315));
    // FLG_FACTURER was left untouched above and is expected false among three true flags, so a
    // flag written to its neighbour's column would show.
    EXPECT_EQ((QList<bool>{r->FLG_REPAS_PRIS, r->FLG_FACTURER, r->FLG_RESERVATION, r->FLG_FAIL_LMV}),
              (QList<bool>{true, false, true, true}));
    EXPECT_EQ((QStringList{r->CODE_RANGEE, r->CODE_USER, r->MACHINE_PRIS, r->MACHINE_RESERVATION,
                           r->VERSION_QUIO, r->IMPORTER_PAR}),
              (QStringList{"B", "JDUPONT", "BORNE-1", "SECRETARIAT", "9.1.0.0", "LMV"}));
    EXPECT_EQ(Shown(r->DATE_RESERVATION), QStringLiteral("2025-01-10 08:00:00"));
    EXPECT_EQ(Shown(r->DATE_REPAS_PRIS), QStringLiteral("2025-01-13 12:05:00"));
    // Flags as 1 or 0.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE FLG_FACTURER = 0 AND FLG_REPAS_PRIS = 1")),
        1);
}

// A past year's collection reads and writes the archive only when the
// school archives meals; new rows are numbered from the same counter.
TEST_F(RepasElevesDb, PastYearsUseTheArchiveWhenTheSchoolArchives)
{
    // Both tables hold one row of 2023 under different ids, 500 here and 600 in the archive, so
    // the id of the row loaded tells which table was read.
    Exec(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, COUT, "
                        "ANNEE_SCOLAIRE) VALUES (500, '2023-10-02 00:00:00', 1, 5, 1, 2023)"));
    Exec(QStringLiteral(
        "INSERT INTO ARCHIVES_REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
        "COUT, ANNEE_SCOLAIRE) VALUES (600, '2023-10-03 00:00:00', 1, 6, 1, 2023)"));
    const struct
    {
        bool passee, archive;
        int lue;
        const char *table;
    } cases[] = {
        {true, true, 600, "ARCHIVES_REPAS_ELEVE"},
        {true, false, 500, "REPAS_ELEVE"},
        {false, true, 500, "REPAS_ELEVE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // Set before the collection is built, so that its choice of table and its first read both
        // see the setting.
        GlobalParams.ARCHIV_REP = c.archive;
        TRepasEleves rows(2023, c.passee);
        EXPECT_EQ(rows.TableName(), QLatin1String(c.table));
        ASSERT_EQ(rows.Count(), 1);
        EXPECT_EQ(rows.GetItem(0)->Id, c.lue);
        const int avant = Int(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(c.table));
        // 4 March 2024 lies in the school year that began in 2023. The row carries no year of its
        // own, so the 2023 checked below comes from the collection and not from the date.
        TRepasEleve *r = Row(rows, 7, repas, TDateTime::EncodeDate(2024, 3, 4));
        ASSERT_TRUE(rows.Save());
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM ") + QLatin1String(c.table)), avant + 1);
        EXPECT_EQ(Int(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM ") + QLatin1String(c.table) +
                      QStringLiteral(" WHERE REPAS_ELEVE_ID = ") + QString::number(r->Id)),
                  2023);
        // Takes the new row out again because the next case expects to load exactly one row, and
        // the last two cases share REPAS_ELEVE. The counter is not set back, which is why the
        // three cases use up three numbers.
        Exec(QStringLiteral("DELETE FROM ") + QLatin1String(c.table) +
             QStringLiteral(" WHERE REPAS_ELEVE_ID = ") + QString::number(r->Id));
    }
    // Three rows drawn from the one counter: 1, 2, 3.
    EXPECT_EQ(DataModule1->NextCounter(QStringLiteral("REPAS_ELEVE")), 4);
}

// A meal recorded across the year boundary (its own year before or after
// the collection's) is not among the year's rows read again; a later change
// through the same collection still writes its own row, once, keeping its
// year. A row another workstation deleted meanwhile is still refused.
TEST_F(RepasElevesDb, ChangeOfAMealOfAnotherYearWritesItsOwnRow)
{
    // The first three cases expect the change to be written, the last two expect a refusal. The
    // flag changee defaults to false so that only the last case has to state it.
    const struct
    {
        const char *nom;
        int annee;
        TDateTime jour;
        bool supprimee;
        bool changee = false; // written by another workstation since it was shown
    } cases[] = {
        {"next year", kMealsAnnee + 1, TDateTime::EncodeDate(2025, 9, 2), false},
        {"previous year", kMealsAnnee - 1, TDateTime::EncodeDate(2024, 6, 20), false},
        {"the year loaded", kMealsAnnee, kMealsJour, false},
        {"deleted by another workstation", kMealsAnnee + 1, TDateTime::EncodeDate(2025, 9, 2), true},
        {"changed by another workstation", kMealsAnnee + 1, TDateTime::EncodeDate(2025, 9, 2), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nom);
        TRepasEleves rows(kMealsAnnee, false);
        TRepasEleve *r = Row(rows, 21, repas, c.jour, true);
        r->ANNEE_SCOLAIRE = c.annee;
        r->COUT = Cents(350);
        ASSERT_TRUE(rows.Save());
        // The test keeps using r after this reload, even when the row's year keeps it out of the
        // rows read again. Refresh must therefore not destroy a row the caller may still hold.
        rows.Refresh();
        const QString ligne = QStringLiteral(" FROM REPAS_ELEVE WHERE REPAS_ELEVE_ID = ") + QString::number(r->Id);
        if (c.supprimee)
            Exec(QStringLiteral("DELETE") + ligne);
        // Plays the other workstation's save: a new cost of 4.50 and another save time, written
        // behind the collection's back.
        if (c.changee)
            Exec(QStringLiteral("UPDATE REPAS_ELEVE SET COUT = 4.5, DATE_ENREGISTREMENT = '2000-01-03 10:00:00' WHERE "
                                "REPAS_ELEVE_ID = ") +
                 QString::number(r->Id));
        // Counted after the outside deletion, so in that case the row is already missing from the
        // number. A save that put the row back instead of refusing would raise the count by one.
        const int avant = Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE"));

        r->COUT = Cents(999);
        r->TYPE_SUPPLEMENT[0] = sauce->Id;
        // Adding a row the collection already knows hands its changes over for saving; it must end
        // in an update, not a second row, which the unchanged count confirms.
        rows.Add(r);
        if (c.supprimee || c.changee) {
            EXPECT_THROW(rows.Save(), EDistributor);
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), avant);
            // The refused save must leave the other workstation's 4.50 in place, read here as 450
            // cents, and not overwrite it with 9.99.
            if (c.changee)
                EXPECT_EQ(Int(QStringLiteral("SELECT CAST(COUT * 100 AS INTEGER)") + ligne), 450);
            continue;
        }
        EXPECT_NO_THROW(rows.Save());
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), avant);
        EXPECT_EQ(Int(QStringLiteral("SELECT CAST(COUT * 100 AS INTEGER)") + ligne), 999);
        EXPECT_EQ(Int(QStringLiteral("SELECT TYPE_SUPPLEMENT_1") + ligne), sauce->Id);
        EXPECT_EQ(Int(QStringLiteral("SELECT ANNEE_SCOLAIRE") + ligne), c.annee);
        // After a good save the row and the collection both report nothing pending, so a further
        // save would not write the row again.
        EXPECT_EQ(r->State, osNoChange);
        EXPECT_FALSE(rows.IsModified());
    }
}

// The database's checks see saved rows only (and REPAS_ELEVE only); the
// checks that say so look at the rows in memory too.
TEST_F(RepasElevesDb, ExistenceChecksInTheDatabaseAndInMemory)
{
    TRepasEleves rows(kMealsAnnee, false);
    Row(rows, 7, repas, kMealsJour, true);
    Row(rows, 9, sandwich, kMealsJour, false, true);
    TRepasEleve *side = Row(rows, 7, pomme, kMealsJour);
    // Index 4 is the fifth slot. A check that looked only at the first slots would miss the sauce.
    side->TYPE_SUPPLEMENT[4] = sauce->Id;
    Row(rows, 10, sandwich, kMealsJour, true, true);
    ASSERT_TRUE(rows.Save());
    // These two rows come after the save on purpose. Pupil 8 and staff member 11 exist in memory
    // only, while 7, 9 and 10 are stored, so asking the same question about both groups tells a
    // database check from one that also looks in memory.
    Row(rows, 8, repas, kMealsJour, true);           // not saved
    Row(rows, 11, sandwich, kMealsJour, true, true); // not saved
    Exec(QStringLiteral(
             "INSERT INTO ARCHIVES_REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
             "ANNEE_SCOLAIRE) VALUES (900, ") +
         FormatDateSql(kMealsJour) + QStringLiteral(", 1, 12, 2024)"));
    const TDateTime lendemain = kMealsJour + 1;

    // Mind the argument order: ExisteReservation takes the person first and then the type,
    // ExisteReservationEnBase and ExisteReservationStockee take the type first. All are plain
    // integers, so a swap compiles and merely gives a wrong answer. The lambdas capture by
    // reference and run in the loop below, while the rows are still alive.
    const struct
    {
        const char *what;
        std::function<bool()> check;
        bool expected;
    } cases[] = {
        {"meal of a pupil, saved", [&] { return rows.ExisteRepas(7, kMealsJour + 0.5); }, true},
        {"meal of a pupil, another day", [&] { return rows.ExisteRepas(7, lendemain); }, false},
        {"meal of a pupil, unsaved", [&] { return rows.ExisteRepas(8, kMealsJour); }, false},
        {"meal in the archive", [&] { return rows.ExisteRepas(12, kMealsJour); }, false},
        {"meal of a staff member", [&] { return rows.ExisteRepasPersonnel(9, kMealsJour); }, true},
        {"staff id taken for a pupil's", [&] { return rows.ExisteRepas(9, kMealsJour); }, false},
        {"type, saved", [&] { return rows.ExisteRepasType(7, repas->Id, kMealsJour); }, true},
        {"type, unsaved", [&] { return rows.ExisteRepasType(8, repas->Id, kMealsJour); }, true},
        {"type, other", [&] { return rows.ExisteRepasType(7, sandwich->Id, kMealsJour); }, false},
        {"staff type, saved", [&] { return rows.ExisteRepasPersonnelType(9, sandwich->Id, kMealsJour); },
         true},
        {"staff type, unsaved", [&] { return rows.ExisteRepasPersonnelType(11, sandwich->Id, kMealsJour); },
         true},
        {"staff type, other", [&] { return rows.ExisteRepasPersonnelType(9, repas->Id, kMealsJour); }, false},
        {"reservation, saved",
         [&] { return rows.ExisteReservation(7, repas->Id, kMealsJour, kRepasKindEleve); }, true},
        {"reservation, unsaved",
         [&] { return rows.ExisteReservation(8, repas->Id, kMealsJour, kRepasKindEleve); }, true},
        {"staff reservation, unsaved",
         [&] { return rows.ExisteReservation(11, sandwich->Id, kMealsJour, kRepasKindPersonnel); }, true},
        {"not reserved",
         [&] { return rows.ExisteReservation(9, sandwich->Id, kMealsJour, kRepasKindPersonnel); }, false},
        {"unknown kind", [&] { return rows.ExisteReservation(7, repas->Id, kMealsJour, 2); }, false},
        {"stored reservation", [&] { return rows.ExisteReservationEnBase(repas->Id, 7, kMealsJour); }, true},
        {"stored reservation, unsaved",
         [&] { return rows.ExisteReservationStockee(repas->Id, 8, kMealsJour); }, false},
        {"supplement in slot 5", [&] { return rows.ExisteSupplement(7, sauce->Id, kMealsJour); }, true},
        {"supplement absent", [&] { return rows.ExisteSupplement(7, crudites->Id, kMealsJour); }, false},
        {"reserved main dish", [&] { return rows.ExisteReservationRepas(7, kMealsJour); }, true},
        {"reserved main dish, staff", [&] { return rows.ExisteReservationRepasPersonnel(10, kMealsJour); },
         true},
        {"unreserved main dish, staff", [&] { return rows.ExisteReservationRepasPersonnel(9, kMealsJour); },
         false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.check(), c.expected) << c.what;

    // Pupil 7 has a meal and an apple that day and the count is 1: main dishes are left out. Staff
    // member 9 has just a sandwich, hence 0, and pupil 8's row is unsaved and is a main dish
    // besides.
    const struct
    {
        int person;
        bool eleve;
        int count;
    } autres[] = {{7, true, 1}, {9, false, 0}, {8, true, 0}};
    for (const auto &c : autres)
        EXPECT_EQ(rows.CountAutresProduits(c.person, c.eleve, kMealsJour), c.count) << c.person;
}

// The finders look at the rows in memory, in collection order.
TEST_F(RepasElevesDb, FindersInMemory)
{
    TRepasEleves rows(kMealsAnnee, false);
    TRepasEleve *pommeDe7 = Row(rows, 7, pomme, kMealsJour);
    // Pupil 7 gets two sandwiches, the first one reserved. Finders by type must return this one,
    // and the second is reached only by excluding the first.
    TRepasEleve *sandwichDe7 = Row(rows, 7, sandwich, kMealsJour, true);
    TRepasEleve *autreSandwichDe7 = Row(rows, 7, sandwich, kMealsJour);
    TRepasEleve *sandwichDu9 = Row(rows, 9, sandwich, kMealsJour, false, true);
    TRepasEleve *inconnu = Row(rows, 8, repas, kMealsJour);
    // Type 999 is not in the catalogue, so a finder that looks the type up gets nothing for this
    // row; it must skip the row and return null.
    inconnu->REPAS_TYPE_ID = 999;
    // Needed before the cases are built: the exclusion lists and the search by id use the ids
    // given by the save.
    ASSERT_TRUE(rows.Save());

    // FindRepasHorsListe takes the excluded ids as texts: with the first sandwich listed it
    // returns the second, with both listed it returns null. The apple is there that day but not
    // reserved, so FindReservation finds nothing for it.
    const struct
    {
        const char *what;
        std::function<TRepasEleve *()> find;
        TRepasEleve *expected;
    } cases[] = {
        {"first of the day", [&] { return rows.FindRepasDuJour(7, kRepasKindEleve, kMealsJour); }, pommeDe7},
        {"first of the day, staff", [&] { return rows.FindRepasDuJour(9, kRepasKindPersonnel, kMealsJour); },
         sandwichDu9},
        {"staff id as a pupil", [&] { return rows.FindRepasDuJour(9, kRepasKindEleve, kMealsJour); },
         nullptr},
        {"unknown kind", [&] { return rows.FindRepasDuJour(7, 5, kMealsJour); }, nullptr},
        {"other day", [&] { return rows.FindRepasDuJour(7, kRepasKindEleve, kMealsJour + 1); }, nullptr},
        {"by type", [&] { return rows.FindRepasType(7, sandwich->Id, kMealsJour, kRepasKindEleve); },
         sandwichDe7},
        {"sandwich", [&] { return rows.FindSandwich(7, &types, kMealsJour, kRepasKindEleve); }, sandwichDe7},
        {"main dish, staff", [&] { return rows.GetRepasPrincipal(9, &types, kMealsJour, true); },
         sandwichDu9},
        {"type not in the catalogue",
         [&] { return rows.FindSandwich(8, &types, kMealsJour, kRepasKindEleve); }, nullptr},
        {"outside the list",
         [&] {
             return rows.FindRepasHorsListe(7, sandwich->Id, kMealsJour, {QString::number(sandwichDe7->Id)});
         },
         autreSandwichDe7},
        {"all listed",
         [&] {
             return rows.FindRepasHorsListe(
                 7, sandwich->Id, kMealsJour,
                 {QString::number(sandwichDe7->Id), QString::number(autreSandwichDe7->Id)});
         },
         nullptr},
        {"reservation", [&] { return rows.FindReservation(sandwich->Id, 7, kMealsJour); }, sandwichDe7},
        {"reservation of the school year", [&] { return rows.GetReservation(sandwich->Id, 7, kMealsJour); },
         sandwichDe7},
        {"no reservation", [&] { return rows.FindReservation(pomme->Id, 7, kMealsJour); }, nullptr},
        {"by id", [&] { return rows.FindById(sandwichDu9->Id); }, sandwichDu9},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.find(), c.expected) << c.what;
}

// Deletions: the first row of a type, or every row of a day, for the right
// kind of person; each is saved at once.
TEST_F(RepasElevesDb, DeletionsAreSaved)
{
    // Each case starts from five rows of pupil 7 (700), one of staff member 9 (9) and one of staff
    // member 7 (7). Deleting the first sandwich leaves four times 700, since the second sandwich
    // stays. Deleting the pupil's day removes four rows and keeps the meal of the next day. Pupil
    // 7 and staff member 7 share a number so that a deletion for the wrong kind of person shows.
    const struct
    {
        const char *what;
        std::function<void(TRepasEleves &)> run;
        QList<int> left; // ELEVE_ID * 100 + PERSONNEL_ID of the rows left, by id
    } cases[] = {
        {"first of a type",
         [](TRepasEleves &r) { r.SupprimeRepasEleve(7, 2, kMealsJour); },
         {700, 700, 700, 700, 9, 7}},
        {"type of staff",
         [](TRepasEleves &r) { r.SupprimeRepasPersonnel(7, 2, kMealsJour); },
         {700, 700, 700, 700, 700, 9}},
        {"no such row",
         [](TRepasEleves &r) { r.SupprimeRepasEleve(8, 2, kMealsJour); },
         {700, 700, 700, 700, 700, 9, 7}},
        {"day of a pupil",
         [](TRepasEleves &r) { EXPECT_TRUE(r.SupprimeRepasJourEleve(7, kMealsJour)); },
         {700, 9, 7}},
        {"day of staff",
         [](TRepasEleves &r) { EXPECT_TRUE(r.SupprimeRepasJourPersonnel(9, kMealsJour)); },
         {700, 700, 700, 700, 700, 7}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        {
            TRepasEleves rows(kMealsAnnee, false);
            Row(rows, 7, repas, kMealsJour);
            Row(rows, 7, sandwich, kMealsJour);
            Row(rows, 7, sandwich, kMealsJour);
            Row(rows, 7, pomme, kMealsJour);
            Row(rows, 7, repas, kMealsJour + 1);
            Row(rows, 9, sandwich, kMealsJour, false, true);
            Row(rows, 7, sandwich, kMealsJour, false, true);
            ASSERT_TRUE(rows.Save());
        }
        // Types 1 and 2 are the meal and the sandwich.
        ASSERT_EQ(repas->Id, 1);
        // The case lambdas capture nothing and pass type 2 as a literal, so the test stops here if
        // the catalogue's ids ever change.
        ASSERT_EQ(sandwich->Id, 2);
        {
            // A fresh collection deletes rows it has loaded itself, and a third one reads the
            // result; the deletion must have reached the table without a call to Save here.
            TRepasEleves rows(kMealsAnnee, false);
            c.run(rows);
            EXPECT_FALSE(rows.IsModified());
        }
        TRepasEleves relus(kMealsAnnee, false);
        QList<int> left;
        for (int i = 0; i < relus.Count(); ++i)
            left << relus.GetItem(i)->ELEVE_ID * 100 + relus.GetItem(i)->PERSONNEL_ID;
        // Both lists are sorted the same way, so the test compares which rows are left and not the
        // order in which they are read.
        std::sort(left.begin(), left.end(), std::greater<>());
        QList<int> expected = c.left;
        std::sort(expected.begin(), expected.end(), std::greater<>());
        EXPECT_EQ(left, expected);
    }
}

// The cost is the main dish's price plus its supplements', all in the
// category; outside 0 to 6 it is nothing.
TEST_F(RepasElevesDb, CostWithSupplementsByCategory)
{
    // Slots 0 and 7 are filled with empty ones between them, so the sum must pass over gaps and
    // not stop at the first empty slot. Category 3 gives 283 + 23 + 33 = 339 cents; category 0
    // uses the base price.
    const TSupplementsRepas deux = Supplements({{0, sauce}, {7, crudites}});
    const struct
    {
        int categorie;
        int centimes;
    } cases[] = {
        {0, 280 + 20 + 30},
        {1, 281 + 21 + 31},
        {2, 282 + 22 + 32},
        {3, 283 + 23 + 33},
        {4, 284 + 24 + 34},
        {5, 285 + 25 + 35},
        {6, 286 + 26 + 36},
        {7, 0},
        {-1, 0},
    };
    // A case with 0 cents stands for a category out of range, and then the main dish alone must
    // cost nothing too. Inside the range the dish is 280 plus the category, for example 286 for
    // category 6.
    for (const auto &c : cases) {
        EXPECT_EQ(TRepasEleves::CalculeCout(sandwich, deux, c.categorie), Cents(c.centimes)) << c.categorie;
        // The main dish alone: 2.80 and a cent per category.
        EXPECT_EQ(TRepasEleves::GetTarif(sandwich, c.categorie),
                  c.centimes ? Cents(280 + c.categorie) : Currency())
            << c.categorie;
    }
    EXPECT_EQ(TRepasEleves::CalculeCout(repas, TSupplementsRepas{}, 0), Cents(350));
}

// The creation writes the person, the day, the supplements in their slots,
// the order and ticket, and the price unless free.
TEST_F(RepasElevesDb, CreatedRowsArePricedAndSaved)
{
    TRepasEleves rows(kMealsAnnee, false);
    const TSupplementsRepas supplements = Supplements({{2, sauce}, {9, crudites}});
    // The category is the ninth argument here (2) but the eighth for staff (4 and 6 below), with
    // flags around it. Booleans and integers convert into each other silently, so a call copied
    // from one method to the other compiles with shifted arguments.
    TRepasEleve *eleve = rows.AjouteRepasEleve(sandwich, 7, kMealsJour + 0.4, false, supplements, false, true,
                                               true, 2, 3, 41, 42, 1);
    // Category 4 would price this meal at 3.54; the row is created free, so its cost must be zero.
    TRepasEleve *gratuit = rows.AjouteRepasPersonnel(repas, 9, kMealsJour, true, TSupplementsRepas{}, true,
                                                     false, 4, false, 0, 0, 0, 0);
    TRepasEleve *personnel = rows.AjouteRepasPersonnel(repas, 9, kMealsJour, true, supplements, false, false,
                                                       6, true, 0, 0, 43, 2);
    ASSERT_TRUE(eleve && gratuit && personnel);

    TRepasEleves relus(kMealsAnnee, false);
    const TRepasEleve *r = relus.FindById(eleve->Id);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ((QList<int>{r->ELEVE_ID, r->PERSONNEL_ID, r->REPAS_TYPE_ID, r->TYPE_SUPPLEMENT[2],
                          r->TYPE_SUPPLEMENT[9], r->TYPE_SUPPLEMENT[0], r->RESERVATION_FOR_RESTO_ID,
                          r->NUMERO_TICKET, r->NUMERO_COMMANDE, r->LIGNE_COMMANDE, r->TYPE_RESERVATION}),
              (QList<int>{7, 0, sandwich->Id, sauce->Id, crudites->Id, 0, 3, 41, 42, 1, 1}));
    EXPECT_EQ(Shown(r->DATE_REPAS), Shown(kMealsJour));
    // Category 2 prices the sandwich, sauce and raw vegetables at 282 + 22 + 32 = 336 cents.
    EXPECT_EQ(r->COUT, Cents(282 + 22 + 32));
    EXPECT_TRUE(r->FLG_FACTURER && r->FLG_RESERVATION && !r->FLG_REPAS_PRIS);
    EXPECT_EQ(r->MACHINE_RESERVATION, GetComputerNameStr());
    EXPECT_EQ(Shown(r->DATE_RESERVATION), Shown(Clock::Now()));
    // The meal's time is compared with the clock, not with the 0.4 of a day (09:36) passed along
    // with the date.
    EXPECT_EQ(r->HEURE_REPAS.ToTime(), Clock::Now().ToTime());

    const TRepasEleve *g = relus.FindById(gratuit->Id);
    const TRepasEleve *p = relus.FindById(personnel->Id);
    ASSERT_TRUE(g && p);
    EXPECT_EQ((QList<int>{g->ELEVE_ID, g->PERSONNEL_ID}), (QList<int>{0, 9}));
    EXPECT_TRUE(g->COUT.IsZero());
    EXPECT_TRUE(g->FLG_REPAS_PRIS && !g->FLG_FACTURER);
    EXPECT_EQ(p->COUT, Cents(356 + 26 + 36));
    EXPECT_TRUE(p->FLG_FACTURER && !p->FLG_RESERVATION);
}

// A row whose save fails raises and is taken back: the next save of the
// collection writes nothing for it.
TEST_F(RepasElevesDb, FailedCreationIsTakenBack)
{
    // The order of the cases matters: the last one drops the table and nothing here creates it
    // again, so a case added after it would find no table.
    const struct
    {
        const char *what;
        const char *sql; // what breaks the save
        bool counterMissing;
        bool personnel;
    } cases[] = {
        {"missing counter, pupil", "DELETE FROM COUNTERS WHERE UPPER(TABLE_NAME) = 'REPAS_ELEVE'", true,
         false},
        {"missing counter, staff", "DELETE FROM COUNTERS WHERE UPPER(TABLE_NAME) = 'REPAS_ELEVE'", true,
         true},
        {"refused row, pupil", "DROP TABLE REPAS_ELEVE", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TRepasEleves rows(kMealsAnnee, false);
        // This row is saved while the database still works. It is the one row that must remain in
        // the collection once the failed one has been taken back.
        Row(rows, 5, pomme, kMealsJour);
        ASSERT_TRUE(rows.Save());
        Exec(QString::fromLatin1(c.sql));
        TRepasEleve *ajoute = nullptr;
        // Scripted answers for the message boxes a missing counter brings up; at least one box
        // must have been shown.
        ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok, MessageAnswer::Ok};
        // The result is assigned inside the lambda, so if the creation raises, ajoute keeps its
        // null and shows that no row was handed out.
        auto ajoute1 = [&] {
            ajoute = c.personnel ? rows.AjouteRepasPersonnel(repas, 9, kMealsJour, false, TSupplementsRepas{},
                                                             false, false, 0, false, 0, 0, 0, 0)
                                 : rows.AjouteRepasEleve(repas, 7, kMealsJour, false, TSupplementsRepas{},
                                                         false, false, false, 0, 0, 0, 0, 0);
        };
        EXPECT_THROW(ajoute1(), EDistributor);
        EXPECT_EQ(ajoute, nullptr);
        EXPECT_EQ(rows.Count(), 1);
        EXPECT_FALSE(rows.IsModified());
        if (c.counterMissing) {
            EXPECT_FALSE(boxes.Shown().isEmpty());
            // Once the counter is back, a save of the collection charges nothing more.
            Exec(QStringLiteral("INSERT INTO COUNTERS (TABLE_NAME, VALUE) VALUES ('REPAS_ELEVE', 100)"));
            // The old row is changed and added again to give the save something to write. Had the
            // failed row stayed in the collection, this save would insert it and the count would
            // be 2.
            rows.GetItem(0)->COUT = Cents(1);
            rows.Add(rows.GetItem(0));
            ASSERT_TRUE(rows.Save());
            EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE")), 1);
            // Empties the table for the next case, whose new collection would otherwise load this
            // row and hold two.
            Exec(QStringLiteral("DELETE FROM REPAS_ELEVE"));
        }
    }
}

// The ten slots: a supplement goes into the first empty slot, leaves the
// first slot holding it; a full meal takes no more.
TEST(RepasEleves, SupplementSlots)
{
    // Id 0 marks an empty slot and the slots do not move up: removing 6 from {6, 5} leaves {0, 5},
    // and adding 7 then gives {7, 5}. Some cases go through the free functions and others through
    // the methods, which must behave alike.
    const struct
    {
        const char *what;
        QList<int> before;
        std::function<void(TRepasEleve &)> run;
        QList<int> after;
    } cases[] = {
        {"add to the first empty", {5, 0, 6, 0}, [](TRepasEleve &r) { r.AjouteSupplement(8); }, {5, 8, 6, 0}},
        {"add to a full meal",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         [](TRepasEleve &r) { RepasAjouteSupplement(&r, 11); },
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"remove the first of two", {6, 5, 6}, [](TRepasEleve &r) { r.RetireSupplement(6); }, {0, 5, 6}},
        {"remove an absent one", {6, 5}, [](TRepasEleve &r) { RepasRetireSupplement(&r, 9); }, {6, 5}},
        {"remove then add",
         {6, 5},
         [](TRepasEleve &r) {
             r.RetireSupplement(6);
             r.AjouteSupplement(7);
         },
         {7, 5}},
    };
    for (const auto &c : cases) {
        TRepasEleve r;
        for (int s = 0; s < c.before.size(); ++s)
            r.TYPE_SUPPLEMENT[std::size_t(s)] = c.before[s];
        c.run(r);
        // The cases list just the leading slots; the expected list is filled up with zeros to the
        // full number of slots, so a stray value further on fails the comparison.
        QList<int> after(c.after);
        while (after.size() < kSupplementsRepas)
            after << 0;
        EXPECT_EQ(QList<int>(r.TYPE_SUPPLEMENT.begin(), r.TYPE_SUPPLEMENT.end()), after) << c.what;
    }
    TRepasEleve r;
    // The last slot, so the search has to run to the end of the array to find it.
    r.TYPE_SUPPLEMENT[9] = 4;
    const struct
    {
        int id;
        bool held;
    } contient[] = {{4, true}, {5, false}};
    for (const auto &c : contient) {
        EXPECT_EQ(RepasContientSupplement(&r, c.id), c.held) << c.id;
        EXPECT_EQ(r.HasSupplement(c.id), c.held) << c.id;
    }
}

// Order and ticket numbers come from their own global counters, one after
// the other; a missing counter gives -1 after telling the user.
TEST_F(RepasElevesDb, OrderAndTicketNumbers)
{
    // The starting values are not fixed; only the steps and the sign are checked. A ticket is
    // drawn between the first two orders, and the order number must still rise by one.
    const int commande = TRepasEleves::NextNumeroCommande();
    const int ticket = TRepasEleves::NextNumeroTicket();
    EXPECT_EQ(TRepasEleves::NextNumeroCommande(), commande + 1);
    EXPECT_EQ(TRepasEleves::NextNumeroCommande(), commande + 2);
    EXPECT_EQ(TRepasEleves::NextNumeroTicket(), ticket + 1);
    EXPECT_GT(commande, 0);
    EXPECT_GT(ticket, 0);

    Exec(QStringLiteral("DELETE FROM COMPTEUR_FONCTIONEL"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    // The ticket is asked for first because the check below expects the first box to name the
    // ticket counter.
    EXPECT_EQ(TRepasEleves::NextNumeroTicket(), -1);
    EXPECT_EQ(TRepasEleves::NextNumeroCommande(), -1);
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_TRUE(boxes.Shown()[0].text.contains(QStringLiteral("NUMERO_TICKET_REPAS")));
}

// The composition's texts: codes sorted without regard to case and
// upper-cased, labels sorted each after a blank.
TEST_F(RepasElevesDb, CompositionTexts)
{
    // The mixed case is deliberate: sorted by character code, "Cr" would come before "b" and give
    // CRBSA, while the expected text is BCRSA. The codes are set on the objects in memory and not
    // saved, as the texts are built from the types in the slots.
    sauce->CODE = QStringLiteral("sa");
    crudites->CODE = QStringLiteral("Cr");
    pomme->CODE = QStringLiteral("b");
    const struct
    {
        TSupplementsRepas supplements;
        const char *codes;
        const char *libelles;
    } cases[] = {
        {TSupplementsRepas{}, "", ""},
        {Supplements({{0, sauce}, {5, crudites}}), "CRSA", " Crudités Sauce"},
        {Supplements({{3, sauce}, {4, pomme}, {9, crudites}}), "BCRSA", " Crudités Pomme Sauce"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TRepasEleves::GetCodesSupplements(c.supplements), QString::fromUtf8(c.codes));
        EXPECT_EQ(TRepasEleves::GetLibellesSupplements(c.supplements), QString::fromUtf8(c.libelles));
    }
}

// The narrower collections select their rows; the day's lists.
TEST_F(RepasElevesDb, PersonPeriodAndDayCollections)
{
    {
        TRepasEleves rows(kMealsAnnee, false);
        Row(rows, 7, sandwich, kMealsJour);
        Row(rows, 7, repas, kMealsJour + 1);
        Row(rows, 8, pomme, kMealsJour);
        Row(rows, 8, repas, kMealsJour);
        Row(rows, 7, pomme, kMealsJour + 3);
        // This row belongs to the previous school year, so it must be missing from pupil 7's
        // collection although the pupil matches.
        Row(rows, 7, repas, kMealsJour - 10)->ANNEE_SCOLAIRE = kMealsAnnee - 1;
        // Staff member 7 shares the number of pupil 7, so a selection that confuses the two kinds
        // of person picks up a row too many.
        Row(rows, 7, repas, kMealsJour, false, true);
        ASSERT_TRUE(rows.Save());
        rows.GetItem(0)->CODE_RANGEE = QStringLiteral("A");
        rows.GetItem(0)->NUMERO = 12;
        rows.Add(rows.GetItem(0));
        ASSERT_TRUE(rows.Save());
    }
    // Turns each row into "pupil/staff/type/days from kMealsJour", so 7/0/1/1 is pupil 7's meal on
    // the following day. The collection's order is kept, so the comparisons check it as well.
    auto signature = [](const TRepasEleves &rows) {
        QStringList s;
        for (int i = 0; i < rows.Count(); ++i)
            s << QStringLiteral("%1/%2/%3/%4")
                     .arg(rows.GetItem(i)->ELEVE_ID)
                     .arg(rows.GetItem(i)->PERSONNEL_ID)
                     .arg(rows.GetItem(i)->REPAS_TYPE_ID)
                     .arg(int(rows.GetItem(i)->DATE_REPAS - kMealsJour));
        return s;
    };
    // Types: 1 meal, 2 sandwich, 5 apple.
    EXPECT_EQ(signature(TRepasElevesReduit(kMealsAnnee, 7, true, false)),
              (QStringList{"7/0/2/0", "7/0/1/1", "7/0/5/3"}));
    EXPECT_EQ(signature(TRepasElevesReduit(kMealsAnnee, 7, false, false)), (QStringList{"0/7/1/0"}));
    // The times in the bounds must not count: the start is 14:24 on the first day, yet the rows
    // stored at midnight of that day are expected. The order is by type and then by creation, not
    // by day, so the next day's meal comes first.
    EXPECT_EQ(signature(TRepasEleveByDate(kMealsAnnee, kMealsJour + 0.6, kMealsJour + 1.2, false)),
              (QStringList{"7/0/1/1", "8/0/1/0", "0/7/1/0", "7/0/2/0", "8/0/5/0"}));
    TRepasDateDuJour jour(kMealsAnnee, kMealsJour + 0.3, false);
    EXPECT_EQ(signature(jour), (QStringList{"8/0/1/0", "0/7/1/0", "7/0/2/0", "8/0/5/0"}));

    EXPECT_TRUE(jour.ExisteRangee(QStringLiteral("A"), 12));
    EXPECT_FALSE(jour.ExisteRangee(QStringLiteral("A"), 13));
    QStringList liste{QStringLiteral("old")};
    // The list gives each pupil id once, in row order, and replaces the old content. Pupil 8 has
    // two rows but appears once, and the staff row contributes "0" because it has no pupil.
    jour.ListEleves(liste);
    EXPECT_EQ(liste, (QStringList{"8", "0", "7"}));
    jour.ListTypesOfEleves({QStringLiteral("8")}, liste);
    EXPECT_EQ(liste, (QStringList{"1", "5"}));
    TEleve septObj(kMealsAnnee), huitObj(kMealsAnnee);
    TEleve *sept = &septObj;
    TEleve *huit = &huitObj;
    TRepasEleveLines result{{QStringLiteral("old"), nullptr}};
    // Pupil 7 has a sandwich that day and takes the meal, type 1, on the next day, so 7 is left
    // out; the type 1 row of staff member 7 must not count for the pupil. Pupil 8 is passed twice
    // and comes back once.
    jour.ListElevesOfType(
        {{QStringLiteral("7"), sept}, {QStringLiteral("8"), huit}, {QStringLiteral("8"), huit}}, 1, result);
    EXPECT_EQ(result, (TRepasEleveLines{{QStringLiteral("8"), huit}}));
}

} // namespace

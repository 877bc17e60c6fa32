/*
 * Checks the legacy fee collections against a test database: a pupil's fee rows, the monthly
 * payments and the fee list with its attributions. The tests write rows by plain SQL or through
 * the collections, then compare the objects in memory with SQL counts, or with a second collection
 * that reads the tables afresh. Objects handed to a collection's Add belong to it from then on, so
 * what a test needs later, identifiers above all, is copied out before the collection goes.
 * Amounts are given in whole cents throughout, and tables of named cases put the case name in each
 * failure message.
 */
#include "core/TBaseClasse.h"
#include "fees/Class_FraisEleve.h"
#include "fees/Class_ListeFrais.h"
#include "fees/Class_Paiements.h"
#include "fees/FeesSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

Currency FraisCents(int cents)
{
    // A raw Currency counts ten-thousandths, so a cent is 100 of them: 1250 cents become 125000,
    // that is 12.50. The cast comes before the product so that a large amount does not overflow an
    // int.
    return Currency::FromRaw(std::int64_t(cents) * 100);
}

TDateTime FraisDay(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

int FraisCountOf(const QString &sql)
{
    // toInt() also turns a value that is no number into 0, so the query should be a COUNT(*) whose
    // result cannot be mistaken.
    return FirstValue(sql).toInt();
}

// An empty database with the fee tables and their counters.
class FraisAnciensDb : public ::testing::Test
{
protected:
    static constexpr int kAnnee = 2024;
    // Only an identifier: the tests put no pupil behind it, as the collections are built from the
    // number and the year alone.
    static constexpr int kEleve = 41;

    FraisAnciensDb()
    {
        // The schema is registered before the data module is built, so that the module finds the
        // fee tables among those it has to set up.
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
    }

    // A fee of the list with a chosen identifier, as another workstation
    // would have left it.
    static void InsertFrais(int id, int coutCents)
    {
        // The identifier fills both %1 marks, the key and the label, so fee 7 is called 'Frais 7'.
        // The cost is formatted with two decimals and a point whatever the locale: 3000 cents give
        // 30.00.
        ExecSql(QStringLiteral("INSERT INTO LISTE_FRAIS (LISTEFRAIS_ID, LIBELLE, FLG_RECURENT, COUT, TYPE_FRAIS) "
                               "VALUES (%1, 'Frais %1', 0, %2, 0)")
                    .arg(id)
                    .arg(coutCents / 100.0, 0, 'f', 2));
    }

    // A pupil's row; a listeFraisId below 1 is stored NULL.
    static void InsertFraisEleve(int id, int eleve, int listeFraisId, int duCents, int verseCents)
    {
        // The text goes into the statement without quotes, so it must be either digits or the
        // keyword NULL. A test that passes -2 therefore stores NULL, and the sign is not kept.
        const QString liste = listeFraisId > 0 ? QString::number(listeFraisId) : QStringLiteral("NULL");
        // The paid amount comes before the due in the column list, the reverse of this function's
        // parameters; the arg() calls follow the columns.
        ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, LISTEFRAIS_ID, REMARQUE, MONTANT_VERSE, "
                               "MONTANT_DU, ELEVE_ID, ANNEE_SCOLAIRE) VALUES (%1, %2, 'r', %3, %4, %5, %6)")
                    .arg(id)
                    .arg(liste)
                    .arg(verseCents / 100.0, 0, 'f', 2)
                    .arg(duCents / 100.0, 0, 'f', 2)
                    .arg(eleve)
                    .arg(kAnnee));
    }

    // Held by pointer because a plain member would be built before the constructor's body has
    // registered the schema. GoogleTest makes a new fixture for each test, so no rows pass from
    // one test to the next.
    std::unique_ptr<TestDataModule> env;
};

// ---- totals of a pupil's legacy rows ------------------------------------

struct LigneFrais
{
    int listeFraisId;
    int duCents;
    int verseCents;
};

// The two amounts here are the totals expected of the whole collection, while those in lignes are
// what each row stores.
struct TotauxCase
{
    const char *name;
    std::vector<LigneFrais> lignes;
    int duCents;
    int verseCents;
};

// The list holds fee 7 at 30.00; fee 8 is not in it.
TEST_F(FraisAnciensDb, TotalsCountTypedDuesListCostsAndNothingForMissingFees)
{
    // In "all together" the due is 12.50 typed, plus 30.00 from the list in place of the stored
    // 99.00, plus nothing for fee 8: 42.50. Paid amounts count for all three rows, 30.00 and 2.00,
    // even where the fee is missing. In the last case -20.00 and 30.00 leave 10.00.
    const std::vector<TotauxCase> cases = {
        {"typed amount counts its due", {{0, 1250, 0}}, 1250, 0},
        {"negative fee id is typed too", {{-2, 400, 100}}, 400, 100},
        {"list fee counts its cost, not its due", {{7, 9900, 1000}}, 3000, 1000},
        {"fee missing from the list counts nothing", {{8, 500, 200}}, 0, 200},
        {"all together", {{0, 1250, 0}, {7, 9900, 3000}, {8, 500, 200}}, 4250, 3200},
        {"credit typed by hand lowers the due", {{0, -2000, 0}, {7, 0, 0}}, 1000, 0},
    };
    // Inserted before the list is built, so that the list can read its cost.
    InsertFrais(7, 3000);
    TListeFrais liste;
    int eleve = 100;
    int id = 1;
    for (const TotauxCase &c : cases) {
        // A new pupil for each case keeps the rows of earlier cases, which stay in the table, out
        // of the totals. The row identifier runs on across the cases for the same reason.
        ++eleve;
        for (const LigneFrais &l : c.lignes)
            InsertFraisEleve(id++, eleve, l.listeFraisId, l.duCents, l.verseCents);
        TAllFraisEleve frais(eleve, kAnnee, &liste);
        ASSERT_EQ(frais.Count(), static_cast<int>(c.lignes.size())) << c.name;
        EXPECT_EQ(frais.TotalDu(), FraisCents(c.duCents)) << c.name;
        EXPECT_EQ(frais.TotalVerse(), FraisCents(c.verseCents)) << c.name;
        // The balance is paid minus due, so it is negative while the pupil still owes: 32.00 -
        // 42.50 = -10.50.
        EXPECT_EQ(frais.Solde(), FraisCents(c.verseCents - c.duCents)) << c.name;
    }
}

// Another year's rows and another pupil's are not the collection's.
TEST_F(FraisAnciensDb, RowsAreThePupilsOfTheYear)
{
    InsertFraisEleve(1, kEleve, 0, 100, 0);
    InsertFraisEleve(2, kEleve + 1, 0, 200, 0);
    ExecSql(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, MONTANT_DU, ELEVE_ID, ANNEE_SCOLAIRE) "
                           "VALUES (3, 4.00, %1, %2)")
                .arg(kEleve)
                .arg(kAnnee - 1));
    TListeFrais liste;
    TAllFraisEleve frais(kEleve, kAnnee, &liste);
    ASSERT_EQ(frais.Count(), 1);
    // The identifier tells which of the three rows was kept; the count alone would also be right
    // with the wrong one.
    EXPECT_EQ(frais.GetItem(0)->Id, 1);
}

// ---- a list fee given twice ---------------------------------------------

struct DoublonCase
{
    const char *name;
    std::vector<int> presents; // LISTEFRAIS_ID of the rows already there
    int ajoute;
    bool refuse;
};

// Only identifiers above 0 are held to be unique within a pupil's collection; 0 and negative ones
// mark rows typed by hand and may repeat.
TEST_F(FraisAnciensDb, ASecondRowOfOneListFeeIsRefusedTypedRowsAreNot)
{
    const std::vector<DoublonCase> cases = {
        {"same list fee", {7}, 7, true},
        {"same list fee among others", {0, 8, 7}, 7, true},
        {"another list fee", {7}, 8, false},
        {"typed row beside typed rows", {0, 0}, 0, false},
        {"typed row beside a list fee", {7}, 0, false},
        {"negative id is typed", {-1}, -1, false},
    };
    InsertFrais(7, 3000);
    InsertFrais(8, 1500);
    TListeFrais liste;
    int eleve = 200;
    for (const DoublonCase &c : cases) {
        ++eleve;
        TAllFraisEleve frais(eleve, kAnnee, &liste);
        for (int present : c.presents) {
            auto *row = new TFraisEleve;
            row->LISTEFRAIS_ID = present;
            frais.Add(row);
        }
        // Saved first, so that the new row is compared with rows already stored and the second
        // Save has only that row left to write.
        ASSERT_TRUE(frais.Save()) << c.name;
        // The unique_ptr keeps the row for the case where Add throws, since the collection has
        // then not taken it. After an accepted Add it must let go, or the row would be deleted
        // twice.
        auto row = std::make_unique<TFraisEleve>();
        row->LISTEFRAIS_ID = c.ajoute;
        row->MONTANT_DU = FraisCents(500);
        bool raised = false;
        try {
            frais.Add(row.get());
        } catch (const EFraisEleveExist &e) {
            raised = true;
            EXPECT_EQ(e.Message(), kFraisDejaAttribue) << c.name;
        }
        if (!raised)
            row.release(); // the collection owns it now
        EXPECT_EQ(raised, c.refuse) << c.name;
        // The collection must still be able to save after a refusal, and must not write the
        // refused row.
        ASSERT_TRUE(frais.Save()) << c.name;
        // Three rows {0, 8, 7} with a second 7 stay three; two typed rows with another typed one
        // become three.
        const int attendu = static_cast<int>(c.presents.size()) + (c.refuse ? 0 : 1);
        EXPECT_EQ(frais.Count(), attendu) << c.name;
        EXPECT_EQ(FraisCountOf(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD WHERE ELEVE_ID = %1").arg(eleve)),
                  attendu)
            << c.name;
    }
}

// A row of a list fee already in the collection counts against itself: it
// cannot be added again to mark it changed.
TEST_F(FraisAnciensDb, AddingAgainAListRowOfTheCollectionIsRefused)
{
    // The fee list is empty here, so the refusal rests on the rows of the collection and not on
    // fee 7 being in the list.
    TListeFrais liste;
    TAllFraisEleve frais(kEleve, kAnnee, &liste);
    auto *row = new TFraisEleve;
    row->LISTEFRAIS_ID = 7;
    frais.Add(row);
    EXPECT_THROW(frais.Add(row), EFraisEleveExist);
    EXPECT_EQ(frais.Count(), 1);
}

// ---- stored forms of a pupil's row ---------------------------------------

struct AllerRetourCase
{
    const char *name;
    int listeFraisId;
    TDateTime date;
    bool listeNull;
    bool dateNull;
    // The identifier expected after reading back. It differs from the one saved when that was
    // negative: -3 is stored as NULL and comes back as 0.
    int listeLue;
};

// Each row is saved by one collection and read by another, so the comparison covers what the table
// holds. A date before the epoch, here five days before day 0, is stored as NULL just like one
// never set, and reads back as a default TDateTime.
TEST_F(FraisAnciensDb, TypedRowsAndMissingDatesAreStoredNullAndReadBackAsZero)
{
    const std::vector<AllerRetourCase> cases = {
        {"typed, unpaid", 0, TDateTime(), true, true, 0},
        {"negative id, paid", -3, FraisDay(2024, 10, 2), true, false, 0},
        {"list fee, unpaid", 7, TDateTime(), false, true, 7},
        {"list fee, date before the epoch", 8, TDateTime::FromDays(-5), false, true, 8},
    };
    TListeFrais liste;
    int eleve = 300;
    for (const AllerRetourCase &c : cases) {
        ++eleve;
        int id = 0;
        {
            TAllFraisEleve frais(eleve, kAnnee, &liste);
            auto *row = new TFraisEleve;
            row->LISTEFRAIS_ID = c.listeFraisId;
            row->REMARQUE = QStringLiteral("Acompte");
            row->MONTANT_VERSE = FraisCents(1234);
            // A negative due checks that the sign survives the round trip along with the cents.
            row->MONTANT_DU = FraisCents(-4321);
            row->DATE_VERSEMENT = c.date;
            frais.Add(row);
            ASSERT_TRUE(frais.Save()) << c.name;
            // Copied now, because the row goes with its collection at the end of this block.
            id = row->Id;
        }
        // The identifier picks a single row, so the count is 1 when the column is NULL and 0
        // otherwise.
        const auto isNull = [id](const char *column) {
            return FraisCountOf(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD WHERE FRAIS_ELEVE_ID = %1 AND %2 IS NULL")
                               .arg(id)
                               .arg(QLatin1String(column))) == 1;
        };
        EXPECT_EQ(isNull("LISTEFRAIS_ID"), c.listeNull) << c.name;
        EXPECT_EQ(isNull("DATE_VERSEMENT"), c.dateNull) << c.name;
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM FRAIS_ELEVE_OLD WHERE FRAIS_ELEVE_ID = %1")
                                 .arg(id))
                      .toInt(),
                  kAnnee)
            << c.name;

        TAllFraisEleve relu(eleve, kAnnee, &liste);
        ASSERT_EQ(relu.Count(), 1) << c.name;
        const TFraisEleve *r = relu.GetItem(0);
        EXPECT_EQ(r->Id, id) << c.name;
        EXPECT_EQ(r->LISTEFRAIS_ID, c.listeLue) << c.name;
        EXPECT_EQ(r->DATE_VERSEMENT, c.dateNull ? TDateTime() : c.date) << c.name;
        EXPECT_EQ(r->REMARQUE, QStringLiteral("Acompte")) << c.name;
        EXPECT_EQ(r->MONTANT_VERSE, FraisCents(1234)) << c.name;
        EXPECT_EQ(r->MONTANT_DU, FraisCents(-4321)) << c.name;
    }
}

// ---- monthly payments -------------------------------------------------------

struct PeriodeCase
{
    const char *name;
    // Both bounds belong to the period, as the cases of a single day show.
    TDateTime du;
    TDateTime au;
    int verseCents;
};

// Payments of school year 2024: September 10.00, October 1.00, December
// 0.10, January 0.01; another pupil's September 50.00.
TEST_F(FraisAnciensDb, PaidBetweenCountsMonthsWhoseFirstOrLastDayIsInside)
{
    // A month counts in full or not at all. From 15 September to 31 October, 30 September and 1
    // October are both inside, giving 10.00 + 1.00 = 11.00; from 5 to 20 September neither end of
    // the month is, giving 0. The time of day is ignored: a period opening on 31 October at 18:00
    // still takes October, and with 1 December gives 1.10.
    const std::vector<PeriodeCase> cases = {
        {"last day of September inside", FraisDay(2024, 9, 15), FraisDay(2024, 10, 31), 1100},
        {"September straddles the period", FraisDay(2024, 9, 5), FraisDay(2024, 9, 20), 0},
        {"first day alone", FraisDay(2024, 9, 1), FraisDay(2024, 9, 1), 1000},
        {"last day alone", FraisDay(2024, 9, 30), FraisDay(2024, 9, 30), 1000},
        {"December ends on the 31st", FraisDay(2024, 12, 31), FraisDay(2024, 12, 31), 10},
        {"January is of the next calendar year", FraisDay(2025, 1, 1), FraisDay(2025, 1, 1), 1},
        {"not January of the school year's own", FraisDay(2024, 1, 1), FraisDay(2024, 1, 31), 0},
        {"bounds with a time of day", TDateTime::EncodeDateTime(2024, 10, 31, 18, 0, 0),
         TDateTime::EncodeDateTime(2024, 12, 1, 8, 0, 0), 110},
        {"whole year", FraisDay(2024, 9, 1), FraisDay(2025, 6, 30), 1111},
    };
    TPaiements paiements(kAnnee);
    // Each month has its own decimal place, so a wrong sum shows which month was missed or added:
    // 1111 cents is all four. The other pupil's 50.00 would stand out in any total. Nothing is
    // saved, so the totals come from the objects in memory.
    for (const auto &[eleve, mois, cents] : std::vector<std::tuple<int, int, int>>{
             {kEleve, 9, 1000}, {kEleve, 10, 100}, {kEleve, 12, 10}, {kEleve, 1, 1}, {kEleve + 1, 9, 5000}}) {
        auto *p = new TPaiement;
        p->ELEVE_ID = eleve;
        p->MOIS = mois;
        p->MONTANT_VERSE = FraisCents(cents);
        paiements.Add(p);
    }
    for (const PeriodeCase &c : cases)
        EXPECT_EQ(paiements.TotalVerseBetween(kEleve, c.du, c.au), FraisCents(c.verseCents)) << c.name;
    EXPECT_EQ(paiements.TotalVerse(kEleve), FraisCents(1111));
    EXPECT_EQ(paiements.MontantVerse(kEleve, 12), FraisCents(10));
    // A month without a payment gives a zero amount, not an error.
    EXPECT_EQ(paiements.MontantVerse(kEleve, 11), Currency());
    EXPECT_TRUE(paiements.Exists(kEleve + 1, 9));
    EXPECT_FALSE(paiements.Exists(kEleve + 1, 10));
}

// MONTANT is written 0 whatever the row held; the year written is the
// collection's; only the collection's year is read.
TEST_F(FraisAnciensDb, SavingAPaymentWritesMontantZeroAndTheYear)
{
    ExecSql(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, ANNEE_SCOLAIRE, MONTANT) "
                           "VALUES (5, %1, 10, 12.00, %2, 99.00)")
                .arg(kEleve)
                .arg(kAnnee));
    // The same pupil and month a year earlier, so that only the school year tells the two rows
    // apart.
    ExecSql(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, ANNEE_SCOLAIRE, MONTANT) "
                           "VALUES (6, %1, 10, 7.00, %2, 99.00)")
                .arg(kEleve)
                .arg(kAnnee - 1));
    int nouveau = 0;
    {
        TPaiements paiements(kAnnee);
        ASSERT_EQ(paiements.Count(), 1);
        TPaiement *p = paiements.Find(kEleve, 10);
        ASSERT_NE(p, nullptr);
        p->MONTANT_VERSE = FraisCents(1350);
        // Adding a payment the collection already holds is accepted and marks it changed, so that
        // Save writes the new amount. A pupil's row of a list fee refuses this.
        paiements.Add(p);
        auto *n = new TPaiement;
        n->ELEVE_ID = kEleve;
        n->MOIS = 11;
        n->MONTANT_VERSE = FraisCents(2000);
        paiements.Add(n);
        ASSERT_TRUE(paiements.Save());
        nouveau = n->Id;
    }
    // Both ways of writing are checked: row 5 was updated and held 99.00 before, the other was
    // inserted.
    for (int id : {5, nouveau}) {
        EXPECT_EQ(Currency::FromVariant(
                      FirstValue(QStringLiteral("SELECT MONTANT FROM PAIEMENTS WHERE PAIEMENT_ID = %1").arg(id))),
                  Currency())
            << id;
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM PAIEMENTS WHERE PAIEMENT_ID = %1").arg(id))
                      .toInt(),
                  kAnnee)
            << id;
    }
    // The other year's row is untouched.
    EXPECT_EQ(Currency::FromVariant(FirstValue(QStringLiteral("SELECT MONTANT FROM PAIEMENTS WHERE PAIEMENT_ID = 6"))),
              FraisCents(9900));
    // A fresh collection shows that the amounts reached the table: 13.50 replaces 12.00 for
    // October, and November is new.
    TPaiements relus(kAnnee);
    EXPECT_EQ(relus.MontantVerse(kEleve, 10), FraisCents(1350));
    EXPECT_EQ(relus.MontantVerse(kEleve, 11), FraisCents(2000));
}

// ---- the fee list and its attributions ---------------------------------------

// Attributions of a new fee are written with the fee's identifier once the
// list is saved; deleting a fee takes its attribution rows at once, even
// when the list is never saved afterwards.
TEST_F(FraisAnciensDb, DeletingAFeeRemovesItsAttributionsWithoutAListSave)
{
    int idA = 0;
    int idB = 0;
    {
        TListeFrais liste;
        auto *a = new TFraisAncien;
        a->LIBELLE = QStringLiteral("Piscine");
        a->COUT = FraisCents(2500);
        a->TYPE_FRAIS = kListeFraisClasse;
        a->FLG_RECURENT = true;
        liste.Add(a);
        // A fee has its attributions as soon as it is in the list, before it has been saved.
        ASSERT_NE(a->Attributions(), nullptr);
        for (const char *classe : {"1A", "2B"}) {
            auto *at = new TFraisAttribution;
            at->CODE_CLASSE = QString::fromLatin1(classe);
            at->SOUS_CLASSE = QStringLiteral("a");
            a->Attributions()->Add(at);
        }
        auto *b = new TFraisAncien;
        b->LIBELLE = QStringLiteral("Excursion");
        b->COUT = FraisCents(1000);
        b->TYPE_FRAIS = kListeFraisAnnee;
        liste.Add(b);
        auto *at = new TFraisAttribution;
        at->ANNEE = 3;
        b->Attributions()->Add(at);
        // The list goes first because the attribution rows need the identifiers of its fees; the
        // two saves after it depend on that order.
        ASSERT_TRUE(liste.Save());
        ASSERT_TRUE(a->Attributions()->Save());
        ASSERT_TRUE(b->Attributions()->Save());
        idA = a->Id;
        idB = b->Id;
    }
    const auto attributions = [](int id) {
        return FraisCountOf(QStringLiteral("SELECT COUNT(*) FROM LISTE_FRAIS_ATTRIBUTION WHERE LISTEFRAIS_ID = %1").arg(id));
    };
    ASSERT_EQ(attributions(idA), 2);
    ASSERT_EQ(attributions(idB), 1);
    {
        TListeFrais liste;
        TFraisAncien *a = liste.FindById(idA);
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->FLG_RECURENT);
        EXPECT_EQ(a->TYPE_FRAIS, kListeFraisClasse);
        EXPECT_EQ(a->COUT, FraisCents(2500));
        ASSERT_EQ(a->Attributions()->Count(), 2);
        EXPECT_TRUE(a->Attributions()->ExistsClass(QStringLiteral("2B"), QStringLiteral("a")));
        // Class codes are compared with regard to case, so "2b" is not "2B".
        EXPECT_FALSE(a->Attributions()->ExistsClass(QStringLiteral("2b"), QStringLiteral("a")));
        EXPECT_NE(liste.FindById(idB)->Attributions()->FindByAnnee(3), nullptr);
        liste.Delete(a);
        EXPECT_EQ(liste.FindById(idA), nullptr);
        // The list itself is never saved.
    }
    EXPECT_EQ(attributions(idA), 0);
    EXPECT_EQ(attributions(idB), 1);
    // The fee's own row is still there: Delete took it out of the list in memory, and only a Save
    // of the list removes it from the table.
    EXPECT_EQ(FraisCountOf(QStringLiteral("SELECT COUNT(*) FROM LISTE_FRAIS WHERE LISTEFRAIS_ID = %1").arg(idA)), 1);
    {
        // A new list reads the fee again, since its row was left in place; this time the deletion
        // is followed by a Save, and only the other fee remains.
        TListeFrais liste;
        liste.Delete(liste.FindById(idA));
        ASSERT_TRUE(liste.Save());
    }
    EXPECT_EQ(FraisCountOf(QStringLiteral("SELECT COUNT(*) FROM LISTE_FRAIS")), 1);
}

// FLG_RECURENT is true only for 1; a NULL scope reads as the whole school.
TEST_F(FraisAnciensDb, RecurringOnlyForOneAndNullScopeIsTheSchool)
{
    // Written by SQL to get values that a bool or a set scope would not produce: a flag of 2, and
    // NULL for the flag, the cost and the scope.
    ExecSql(QStringLiteral("INSERT INTO LISTE_FRAIS (LISTEFRAIS_ID, LIBELLE, FLG_RECURENT, COUT, TYPE_FRAIS) VALUES "
                           "(1, 'a', 1, 1.00, 2), (2, 'b', 2, 1.00, NULL), (3, 'c', NULL, NULL, 1)"));
    TListeFrais liste;
    ASSERT_EQ(liste.Count(), 3);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ((std::vector<bool>{liste.FindById(1)->FLG_RECURENT, liste.FindById(2)->FLG_RECURENT,
                                 liste.FindById(3)->FLG_RECURENT}),
              (std::vector<bool>{true, false, false}));
    EXPECT_EQ((std::vector<int>{liste.FindById(1)->TYPE_FRAIS, liste.FindById(2)->TYPE_FRAIS,
                                liste.FindById(3)->TYPE_FRAIS}),
              (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(LibellesTypeListeFrais.value(liste.FindById(1)->TYPE_FRAIS), QStringLiteral("classe"));
}

} // namespace

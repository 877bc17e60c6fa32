/*
 * Checks the demo's meals by building them in a fresh database and comparing the stored rows with
 * the summary that BuildDemoMeals returns. The fixture's constructor creates the school, writes
 * any settings the school already had, and then adds the meals, so each test starts from a
 * finished demo. The tests read the tables with their own SQL, mostly without the program's own
 * totals, so that the summary and the rows check each other. A derived fixture repeats the build
 * for a school that already has a price and an account.
 */
#include "meals/DemoRepas.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "fees/FeesSchema.h"
#include "demo/SchoolFixture.h"
#include "meals/Class_TypesRepas.h"
#include "meals/RecapsRepas.h"
#include "fees/Class_Extraits.h"
#include "model/school/QUIOCLASSE.h"
#include "meals/MealsSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSet>
#include <memory>

namespace {

constexpr int kDemoYear = 2024;

class DemoRepasDb : public ::testing::Test
{
protected:
    DemoRepasDb()
    {
        // Taken before the build, because building the demo's meals also changes the global
        // parameters.
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kDemoYear});
        // Written between the school and its meals, so BuildDemoMeals finds them in place as it
        // would in a real school.
        for (const auto &[code, valeur] : ownSettings)
            SetOwnSetting(code, valeur);
        // The archived member and the one kept for direct purchases are left out, so neither can
        // be picked as an eater.
        QList<int> staff;
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId)
                staff.append(id);
        meals = BuildDemoMeals(kDemoYear, school.studentIds, staff, school.boarderId);
    }
    ~DemoRepasDb() override { GlobalParams = savedParams; }
    // A school's own settings, written before the demo's meals.
    static inline QList<std::pair<QString, QString>> ownSettings;
    // Deletes the code before inserting it, which leaves one row for it whether or not the school
    // already had that setting.
    static void SetOwnSetting(const QString &code, const QString &valeur)
    {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        q.ExecSQL();
        TQuery i(DataModule1->DBItm);
        i.SQL().Add(QStringLiteral("INSERT INTO PARAM (CODE_PARAM, VALEUR) VALUES (:sCode, :sValeur)"));
        i.ParamByName(QStringLiteral("sCode")).SetAsString(code);
        i.ParamByName(QStringLiteral("sValeur")).SetAsString(valeur);
        i.ExecSQL();
    }

    TQuioGlobalParams savedParams;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    TDemoRepasResult meals;
};

// Who eats what, when: one pupil in three (and the boarder), three staff
// members, one main dish a serving day of September, never on Wednesday or
// at the weekend; each pupil's hot meal has its midday presence.
TEST_F(DemoRepasDb, MonthOfMealsOnServingDays)
{
    ASSERT_GT(school.boarderId, 0);
    EXPECT_TRUE(meals.eleveIds.contains(school.boarderId));
    EXPECT_GE(meals.eleveIds.size(), school.studentIds.size() / 3);
    EXPECT_EQ(meals.personnelIds.size(), 3);

    // Counts Mondays, Tuesdays, Thursdays and Fridays. September 2024 starts on a Sunday and gives
    // 5 + 4 + 4 + 4 = 17.
    int servingDays = 0;
    for (QDate d(kDemoYear, 9, 1); d.month() == 9; d = d.addDays(1))
        servingDays += d.dayOfWeek() != Qt::Wednesday && d.dayOfWeek() < Qt::Saturday;

    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT r.ELEVE_ID, r.PERSONNEL_ID, r.DATE_REPAS, t.TYPE_REPAS, r.TYPE_SUPPLEMENT_1, "
                               "r.TYPE_SUPPLEMENT_2, r.COUT, r.ANNEE_SCOLAIRE FROM REPAS_ELEVE r "
                               "JOIN REPAS_TYPE t ON t.REPAS_TYPE_ID = r.REPAS_TYPE_ID"));
    q.Open();
    // The join drops a meal whose type is missing, so equal counts also show that the stored types
    // exist.
    EXPECT_EQ(q.RecordCount(), meals.repas);
    QMap<int, int> principauxEleves, principauxPersonnel;
    // Each temporary catalogue lives until the end of the whole expression, so the amounts are
    // read before the rows they belong to are gone.
    const Currency sandwichGarni = TTypesRepas().FindById(meals.sandwichId)->MONTANT +
                                   TTypesRepas().FindById(meals.cruditesId)->MONTANT +
                                   TTypesRepas().FindById(meals.sauceId)->MONTANT;
    for (; !q.Eof(); q.Next()) {
        const int eleve = q.Fields(0).AsInteger();
        const int personnel = q.Fields(1).AsInteger();
        const QDate jour = q.Fields(2).AsDateTime().ToDate();
        SCOPED_TRACE(QStringLiteral("%1/%2 %3").arg(eleve).arg(personnel).arg(jour.toString()).toStdString());
        EXPECT_EQ(jour.month(), 9);
        EXPECT_EQ(jour.year(), kDemoYear);
        EXPECT_NE(jour.dayOfWeek(), Qt::Wednesday);
        EXPECT_LT(jour.dayOfWeek(), Qt::Saturday);
        EXPECT_EQ(q.Fields(7).AsInteger(), kDemoYear);
        // Exactly one of the two ids is set: a meal belongs to a pupil or to a staff member, never
        // to both or to neither.
        EXPECT_TRUE((eleve == 0) != (personnel == 0));
        EXPECT_TRUE(eleve == 0 || meals.eleveIds.contains(eleve));
        EXPECT_TRUE(personnel == 0 || meals.personnelIds.contains(personnel));
        // The boarder's meals are recorded at no cost, which is also why the sandwich price below
        // is not checked for that pupil.
        if (eleve == school.boarderId)
            EXPECT_EQ(q.Fields(6).AsCurrency(), Currency());
        const int type = q.Fields(3).AsInteger();
        // Only hot meals and sandwiches count as main dishes; other types may add rows for the
        // same day without upsetting the count.
        if (type == kTypeRepasRepas || type == kTypeRepasSandwich)
            ++(eleve ? principauxEleves[eleve] : principauxPersonnel[personnel]);
        // A sandwich carries its two supplements in the same row, and its cost is the sum of the
        // three catalogue prices.
        if (type == kTypeRepasSandwich) {
            EXPECT_EQ(q.Fields(4).AsInteger(), meals.cruditesId);
            EXPECT_EQ(q.Fields(5).AsInteger(), meals.sauceId);
            if (eleve != school.boarderId)
                EXPECT_EQ(q.Fields(6).AsCurrency(), sandwichGarni);
        }
    }
    EXPECT_EQ(principauxEleves.size(), meals.eleveIds.size());
    // With one main dish a serving day, each pupil who eats must reach the full count.
    for (int eleve : meals.eleveIds)
        EXPECT_EQ(principauxEleves.value(eleve), servingDays) << eleve;
    // Staff eat on some of the days: at least one, but fewer than the full count.
    for (int personnel : meals.personnelIds) {
        EXPECT_GT(principauxPersonnel.value(personnel), 0) << personnel;
        EXPECT_LT(principauxPersonnel.value(personnel), servingDays) << personnel;
    }

    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PRESENCES_REPAS")).toInt(), meals.presences);
    // Matches presences to hot meals by pupil and day. A presence without its meal would make this
    // count fall below the plain one above.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE r JOIN PRESENCES_REPAS p "
                                        "ON p.ELEVE_ID = r.ELEVE_ID AND p.DATE_MIDI = r.DATE_REPAS "
                                        "JOIN REPAS_TYPE t ON t.REPAS_TYPE_ID = r.REPAS_TYPE_ID "
                                        "WHERE t.TYPE_REPAS = 1"))
                  .toInt(),
              meals.presences);
    EXPECT_GT(meals.presences, 0);
}

// Every eater's balance, from the rows, is what was meant: the debtors owe,
// the others are in credit; the catalogue carries its tariffs.
TEST_F(DemoRepasDb, BalancesAsMeant)
{
    // Works out balances from the rows: payments are added, then meal costs come in as negative
    // amounts and go into the same map. The column name is put into the text because SQL can't
    // bind a column as a parameter; the year is bound as usual.
    auto soldes = [](const char *colonne) {
        QMap<int, Currency> s;
        for (const char *sql : {"SELECT %1, MONTANT FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee",
                                "SELECT %1, -COUT FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = :iAnnee"}) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QString::fromLatin1(sql).arg(QLatin1String(colonne)));
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kDemoYear);
            // An id of 0 means the row belongs to the other kind of eater, so it is skipped and
            // does not create an entry.
            for (q.Open(); !q.Eof(); q.Next())
                if (q.Fields(0).AsInteger() != 0)
                    s[q.Fields(0).AsInteger()] = s.value(q.Fields(0).AsInteger()) + q.Fields(1).AsCurrency();
        }
        return s;
    };
    const QMap<int, Currency> eleves = soldes("ELEVE_ID");
    // Compares whole maps, so an eater missing from either side fails as well as a wrong amount.
    EXPECT_EQ(eleves, meals.soldesEleves);
    EXPECT_EQ(soldes("PERSONNEL_ID"), meals.soldesPersonnel);
    ASSERT_FALSE(meals.debiteurIds.isEmpty());
    const QSet<int> debiteurs(meals.debiteurIds.begin(), meals.debiteurIds.end());
    // Works in both directions: a listed debtor must be below zero, and an eater below zero must
    // be listed. A balance of exactly zero is not a debt.
    for (int eleve : meals.eleveIds)
        EXPECT_EQ(eleves.value(eleve) < Currency(), debiteurs.contains(eleve)) << eleve;
    EXPECT_FALSE(debiteurs.contains(school.boarderId));
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT")).toInt(), meals.paiements);

    TTypesRepas types;
    EXPECT_EQ(types.Count(), 7);
    const TTypeRepas *chaud = types.FindById(meals.repasChaudId);
    ASSERT_NE(chaud, nullptr);
    EXPECT_LT(chaud->TARIF_1, chaud->TARIF_3);
    EXPECT_LT(chaud->TARIF_3, chaud->TARIF_4);
    // Compares pointers, so both lookups must use the same catalogue object.
    EXPECT_EQ(types.GetDefaultSupplement(), types.FindById(meals.cruditesId));
}

// The accounting recap has something in each column: kiosk top-ups of
// pupils and of a staff member, a staff refund, and bank lines that no
// payment claims beside the transfers they carry.
TEST_F(DemoRepasDb, MoneyForTheAccountingRecap)
{
    TEcole ecole(QStringLiteral("0"), kDemoYear, QString(), false, TDateTime(), std::nullopt, false);
    const TExtraits lignes(kDemoYear);
    // The period runs from 1 August 2024 to 30 June 2025 and so takes in the demo's September.
    const TRecapComptableRepas recap =
        RefreshRecapComptableRepas(ecole, lignes, TDateTime::EncodeDate(kDemoYear, 8, 1),
                                   TDateTime::EncodeDate(kDemoYear + 1, 6, 30), QString(), true);
    const TSectionRecapComptableRepas *eleves = recap.Section(TSectionRecapRepas::Eleves);
    const TSectionRecapComptableRepas *personnels = recap.Section(TSectionRecapRepas::Personnels);
    ASSERT_NE(eleves, nullptr);
    ASSERT_NE(personnels, nullptr);
    EXPECT_GT(eleves->Totaux.Borne, Currency());
    EXPECT_EQ(personnels->Totaux.Borne, Currency::FromString(QStringLiteral("20")));
    // The sum of the bank lines that no payment refers to; the two that payments do carry are
    // counted below.
    EXPECT_EQ(recap.NonAttribue, Currency::FromString(QStringLiteral("185")));
    // A refund has both the flag and a negative amount, and the demo makes one for the staff.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE FLG_REMBOURSEMENT = 1 AND "
                                        "PERSONNEL_ID <> 0 AND MONTANT < 0"))
                  .toInt(),
              1);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE EXTRAIT_ID > 0")).toInt(), 2);
}

// The record's meals page has something to show: the page is on, the price
// and account set, September paid for one eater in two at its meals' price,
// and a deposit and an amount owed for a few pupils.
TEST_F(DemoRepasDb, MealsPageAccounts)
{
    EXPECT_TRUE(GlobalParams.MOD_REPAS);
    EXPECT_EQ(GlobalParams.PRIX_REPAS, Currency::FromString(QStringLiteral("3,5")));
    EXPECT_TRUE(GlobalParams.NUM_CPT.startsWith(QStringLiteral("BE")));

    // Without this the loop below could pass by having no rows to check.
    ASSERT_GT(meals.paiementsMensuels, 0);
    EXPECT_EQ(meals.moisPayesIds.size(), meals.paiementsMensuels);
    TQuery q(DataModule1->DBItm);
    // The inner query counts the pupil's presences beside each monthly payment, so the amount can
    // be checked against it in the same row.
    q.SQL().Add(QStringLiteral("SELECT p.ELEVE_ID, p.MOIS, p.MONTANT_VERSE, p.ANNEE_SCOLAIRE, "
                               "(SELECT COUNT(*) FROM PRESENCES_REPAS r WHERE r.ELEVE_ID = p.ELEVE_ID) "
                               "FROM PAIEMENTS p"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), meals.paiementsMensuels);
    for (; !q.Eof(); q.Next()) {
        SCOPED_TRACE(q.Fields(0).AsInteger());
        EXPECT_TRUE(meals.moisPayesIds.contains(q.Fields(0).AsInteger()));
        EXPECT_EQ(q.Fields(1).AsInteger(), 9);
        EXPECT_EQ(q.Fields(3).AsInteger(), kDemoYear);
        EXPECT_GT(q.Fields(4).AsInteger(), 0);
        // A pupil with 10 presences at 3,50 must have paid 35,00.
        EXPECT_EQ(q.Fields(2).AsCurrency(), GlobalParams.PRIX_REPAS * q.Fields(4).AsInteger());
    }

    ASSERT_FALSE(meals.fraisAnciensIds.isEmpty());
    // Two rows a pupil: the deposit and the trip.
    EXPECT_EQ(meals.fraisAnciens, 2 * meals.fraisAnciensIds.size());
    TQuery f(DataModule1->DBItm);
    // Takes the year's rows that are not tied to a fee list and gives paid less due for each
    // pupil.
    f.SQL().Add(QStringLiteral("SELECT ELEVE_ID, COUNT(*), SUM(MONTANT_VERSE) - SUM(MONTANT_DU) FROM FRAIS_ELEVE_OLD "
                               "WHERE LISTEFRAIS_ID IS NULL AND ANNEE_SCOLAIRE = :iAnnee GROUP BY ELEVE_ID"));
    f.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kDemoYear);
    f.Open();
    EXPECT_EQ(f.RecordCount(), meals.fraisAnciensIds.size());
    for (; !f.Eof(); f.Next()) {
        SCOPED_TRACE(f.Fields(0).AsInteger());
        EXPECT_TRUE(meals.fraisAnciensIds.contains(f.Fields(0).AsInteger()));
        EXPECT_EQ(f.Fields(1).AsInteger(), 2);
        // The deposit is settled, the trip still owed.
        EXPECT_EQ(f.Fields(2).AsCurrency(), -Currency::FromString(QStringLiteral("12,5")));
    }
    // Counts without the filters used above. Getting the same total shows that the demo left no
    // row outside them.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE_OLD")).toInt(), meals.fraisAnciens);
}

// A school with a price and an account of its own keeps them; the months
// are paid at its price.
class DemoRepasOwnSettings : public DemoRepasDb
{
protected:
    // GoogleTest runs this before it constructs the first fixture of the suite, so the settings
    // are ready when the base constructor reads them.
    static void SetUpTestSuite()
    {
        ownSettings = {{QStringLiteral("PRIX_REPAS"), QStringLiteral("4,10")},
                       {QStringLiteral("NUM_CPT"), QStringLiteral("BE68 5390 0754 7034")},
                       {QStringLiteral("MOD_REPAS"), QStringLiteral("0")}};
    }
    // The list is static and shared with the plain DemoRepasDb tests, which must not find these
    // settings in it.
    static void TearDownTestSuite() { ownSettings.clear(); }
};

TEST_F(DemoRepasOwnSettings, KeepsPriceAndAccount)
{
    EXPECT_EQ(GlobalParams.PRIX_REPAS, Currency::FromString(QStringLiteral("4,1")));
    EXPECT_EQ(GlobalParams.NUM_CPT, QStringLiteral("BE68 5390 0754 7034"));
    // The stored setting was 0: the price and account are kept, but the meals page is switched on
    // all the same.
    EXPECT_TRUE(GlobalParams.MOD_REPAS);
    const int eleve = meals.moisPayesIds.value(0);
    const int presences =
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM PRESENCES_REPAS WHERE ELEVE_ID = %1").arg(eleve)).toInt();
    // The school's own price is used: 10 presences at 4,10 make 41,00, not the 35,00 of the demo's
    // price.
    EXPECT_EQ(Currency::FromVariant(
                  FirstValue(QStringLiteral("SELECT MONTANT_VERSE FROM PAIEMENTS WHERE ELEVE_ID = %1").arg(eleve))),
              Currency::FromString(QStringLiteral("4,1")) * presences);
}

} // namespace

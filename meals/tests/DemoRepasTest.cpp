#include "meals/DemoRepas.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "meals/Class_TypesRepas.h"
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
        savedParams = GlobalParams;
        RegisterDemoSchema();
        RegisterMealsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kDemoYear});
        QList<int> staff;
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != school.directPurchaseStaffId)
                staff.append(id);
        meals = BuildDemoMeals(kDemoYear, school.studentIds, staff, school.boarderId);
    }
    ~DemoRepasDb() override { GlobalParams = savedParams; }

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

    int servingDays = 0;
    for (QDate d(kDemoYear, 9, 1); d.month() == 9; d = d.addDays(1))
        servingDays += d.dayOfWeek() != Qt::Wednesday && d.dayOfWeek() < Qt::Saturday;

    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("SELECT r.ELEVE_ID, r.PERSONNEL_ID, r.DATE_REPAS, t.TYPE_REPAS, r.TYPE_SUPPLEMENT_1, "
                               "r.TYPE_SUPPLEMENT_2, r.COUT, r.ANNEE_SCOLAIRE FROM REPAS_ELEVE r "
                               "JOIN REPAS_TYPE t ON t.REPAS_TYPE_ID = r.REPAS_TYPE_ID"));
    q.Open();
    EXPECT_EQ(q.RecordCount(), meals.repas);
    QMap<int, int> principauxEleves, principauxPersonnel;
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
        EXPECT_TRUE((eleve == 0) != (personnel == 0));
        EXPECT_TRUE(eleve == 0 || meals.eleveIds.contains(eleve));
        EXPECT_TRUE(personnel == 0 || meals.personnelIds.contains(personnel));
        if (eleve == school.boarderId)
            EXPECT_EQ(q.Fields(6).AsCurrency(), Currency());
        const int type = q.Fields(3).AsInteger();
        if (type == kTypeRepasRepas || type == kTypeRepasSandwich)
            ++(eleve ? principauxEleves[eleve] : principauxPersonnel[personnel]);
        if (type == kTypeRepasSandwich) {
            EXPECT_EQ(q.Fields(4).AsInteger(), meals.cruditesId);
            EXPECT_EQ(q.Fields(5).AsInteger(), meals.sauceId);
            if (eleve != school.boarderId)
                EXPECT_EQ(q.Fields(6).AsCurrency(), sandwichGarni);
        }
    }
    EXPECT_EQ(principauxEleves.size(), meals.eleveIds.size());
    for (int eleve : meals.eleveIds)
        EXPECT_EQ(principauxEleves.value(eleve), servingDays) << eleve;
    for (int personnel : meals.personnelIds) {
        EXPECT_GT(principauxPersonnel.value(personnel), 0) << personnel;
        EXPECT_LT(principauxPersonnel.value(personnel), servingDays) << personnel;
    }

    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM PRESENCES_REPAS")).toInt(), meals.presences);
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
    auto soldes = [](const char *colonne) {
        QMap<int, Currency> s;
        for (const char *sql : {"SELECT %1, MONTANT FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = :iAnnee",
                                "SELECT %1, -COUT FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = :iAnnee"}) {
            TQuery q(DataModule1->DBItm);
            q.SQL().Add(QString::fromLatin1(sql).arg(QLatin1String(colonne)));
            q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kDemoYear);
            for (q.Open(); !q.Eof(); q.Next())
                if (q.Fields(0).AsInteger() != 0)
                    s[q.Fields(0).AsInteger()] = s.value(q.Fields(0).AsInteger()) + q.Fields(1).AsCurrency();
        }
        return s;
    };
    const QMap<int, Currency> eleves = soldes("ELEVE_ID");
    EXPECT_EQ(eleves, meals.soldesEleves);
    EXPECT_EQ(soldes("PERSONNEL_ID"), meals.soldesPersonnel);
    ASSERT_FALSE(meals.debiteurIds.isEmpty());
    const QSet<int> debiteurs(meals.debiteurIds.begin(), meals.debiteurIds.end());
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
    EXPECT_EQ(types.GetDefaultSupplement(), types.FindById(meals.cruditesId));
}

} // namespace

// The demo school's childcare, read back through the pupil and the year.

#include "childcare/ChildcareSchema.h"
#include "childcare/Class_GarderieEleve.h"
#include "childcare/Class_GarderiePaiement.h"
#include "childcare/DemoGarderie.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/FeesSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "model/student/Class_Garderies.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

namespace garderie_demo_test {

struct SchemaDemoGarderieAvant
{
    SchemaDemoGarderieAvant()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
    }
};

class DemoGarderie : private SchemaDemoGarderieAvant, public ::testing::Test
{
protected:
    static constexpr int kYear = 2024;
    DemoGarderie() : savedParams(GlobalParams) {}
    ~DemoGarderie() override { GlobalParams = savedParams; }
    TQuioGlobalParams savedParams;
    TestDataModule env;
};

// Every pupil's balance read by the pupil's own query is the one the demo
// meant, and the one the presences and payments collections give.
TEST_F(DemoGarderie, BalancesAgreeAndTheTransferIsLinkedBothWays)
{
    const SchoolFixtureResult school = BuildSchoolFixture({60, 0, kYear});
    const TDemoGarderieResult r = BuildDemoGarderie(kYear, school.studentIds);
    ASSERT_GE(r.eleveIds.size(), 10);
    EXPECT_EQ(r.tarifIds.size(), 5);
    EXPECT_GT(r.presences, 50);

    TEcole ecole(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt, false);
    TGarderiesPaiements *paiements = ecole.GetGarderies()->GetPaiements();
    for (int id : r.eleveIds) {
        TEleve *e = ecole.GetEleveById(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_EQ(e->GetSoldeGarderie(), r.soldes.value(id)) << id;
        EXPECT_EQ(e->GetGarderies()->Balance(*paiements, id), r.soldes.value(id)) << id;
        // Every stored presence is found again as a kind of the tariffs.
        for (int i = 0; i < e->GetGarderies()->Count(); ++i)
            EXPECT_NE(e->GetGarderies()->GetItem(i)->TypeGarderie, 0) << id;
    }
    EXPECT_EQ(paiements->TotalRefunds(r.rembourseId), Currency::FromInt(-5));

    const TGarderiesPaiement *sortant = paiements->FindById(r.transfertId);
    ASSERT_NE(sortant, nullptr);
    EXPECT_EQ(sortant->MONTANT, Currency::FromInt(-8));
    EXPECT_EQ(sortant->MODULE_TYPE_TRANSFERT, kGarderieTransfertFrais);
    EXPECT_EQ(sortant->TRANSFERT_LIER_ID, r.fraisPaiementId);
    TPaiementsEleves frais(kYear);
    const TPaiementEleve *entrant = frais.FindById(r.fraisPaiementId);
    ASSERT_NE(entrant, nullptr);
    EXPECT_EQ(entrant->TRANSFERT_LIER_ID, r.transfertId);
    EXPECT_EQ(entrant->PARENT_PAIEMENT_ID, 0);
    // 20 paid, 8 of it to the fee account.
    EXPECT_EQ(paiements->RemainingToTransfer(sortant->PARENT_PAIEMENT_ID), Currency::FromInt(12));
    EXPECT_TRUE(GlobalParams.PRJ_GARDERI);
}

} // namespace garderie_demo_test

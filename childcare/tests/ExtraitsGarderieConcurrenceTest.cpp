// A bank line booked into the childcare account on another workstation after
// this one loaded the year's payments, or while the other holds the money
// lock: the second booking is refused in French and the line pays once.

#include "childcare/ChildcareSchema.h"
#include "childcare/PaiementsGarderieExtraits.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/PaymentReference.h"
#include "core/TransactionArgent.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "fees/PaiementsAutresModules.h"
#include "fees/ReservationsBancaires.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Garderies.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAnneeGardConc = 2024;

std::unique_ptr<TEcole> AnneeEcoleGardConc()
{
    auto e = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeGardConc, QString(), false, TDateTime(),
                                      std::nullopt, false);
    e->CodeUtilisateur = QStringLiteral("SECR");
    return e;
}

class ExtraitsGarderieConcurrence : public ::testing::Test
{
protected:
    ExtraitsGarderieConcurrence()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        RegisterChildcareSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeGardConc});
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        GlobalParams.PRJ_GARDERI = true;
        InstallChildcarePaiementsExtraits();
        // A write that took no lock then fails, rather than waits for ever.
        if (TestDatabase::UsesPostgres())
            ExecSql(QStringLiteral("SET lock_timeout = 3000"));
        auto y = AnneeEcoleGardConc();
        for (int id : school.studentIds)
            if (y->GetEleveById(id) && eleves.size() < 2)
                eleves << id;
        autre = std::make_unique<TAutrePoste>();
    }
    ~ExtraitsGarderieConcurrence() override
    {
        InstallePaiementsModule(TModulePaiement::Garderie, nullptr);
        TTransactionArgent::SetDelaiAttente(10000);
        CurrentUser = savedUser;
        GlobalParams = savedParams;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    // The other workstation, its own connection to the same database.
    std::unique_ptr<TAutrePoste> autre;
    QList<int> eleves;
    TUser savedUser = CurrentUser;
    TQuioGlobalParams savedParams = GlobalParams;
};

} // namespace

TEST_F(ExtraitsGarderieConcurrence, AChildcareLineBookedOnAnotherWorkstationIsNotBookedTwice)
{
    ASSERT_EQ(eleves.size(), 2);
    TTransactionArgent::SetDelaiAttente(300);
    int jour = 1;
    for (const bool verrou : {false, true}) {
        SCOPED_TRACE(verrou ? "lock held" : "committed before");
        int id = 0;
        {
            TExtraits lignes(kAnneeGardConc);
            auto *l = new TExtrait;
            l->DONNEUR_ORDRE = QStringLiteral("Lambert");
            l->DATE_VIREMENT = TDateTime::EncodeDate(kAnneeGardConc, 10, ++jour);
            l->MONTANT = Currency::FromDouble(30);
            l->COMMUNICATION = GetCommunicationStructuree(5000, eleves[0]);
            l->NUM_CPT_DONNEUR = QStringLiteral("BE68 5390 0754 7034");
            l->NUM_COMPTE = QStringLiteral("BE00 ECOLE");
            lignes.Add(l);
            ASSERT_TRUE(lignes.Save());
            id = l->Id;
        }
        // This workstation's year, its payments read before the other's booking.
        auto y = AnneeEcoleGardConc();
        y->GetGarderies()->GetPaiements();
        TExtraits lignes(kAnneeGardConc);
        TExtrait *ligne = lignes.FindById(id);
        ASSERT_NE(ligne, nullptr);
        const auto reserve = [](TEcole &annee, const TExtrait *l, int eleve) {
            return annee.GetGarderies()->AddPaiementExtrait(eleve, l);
        };
        const auto autreReserve = [&] {
            auto ya = AnneeEcoleGardConc();
            TExtraits la(kAnneeGardConc);
            EXPECT_TRUE(reserve(*ya, la.FindById(id), eleves[0]));
        };
        const auto paiements = [id] {
            return FirstValue(
                       QStringLiteral("SELECT COUNT(*) FROM GARDERIE_PAIEMENT WHERE EXTRAIT_ID = %1").arg(id))
                .toInt();
        };
        if (verrou) {
            autre->TientVerrouArgent(autreReserve);
            EXPECT_EQ(MessageLeve([&] { reserve(*y, ligne, eleves[1]); }), MessageVerrouArgent());
            EXPECT_EQ(paiements(), 0);
            autre->Valide();
        } else {
            autre->Execute(autreReserve);
        }
        EXPECT_EQ(MessageLeve([&] { reserve(*y, ligne, eleves[1]); }), MessageExtraitDejaComptabilise());
        EXPECT_EQ(paiements(), 1);
        EXPECT_EQ(
            FirstValue(QStringLiteral("SELECT ELEVE_ID FROM GARDERIE_PAIEMENT WHERE EXTRAIT_ID = %1").arg(id))
                .toInt(),
            eleves[0]);
        // The year's payments are read again: the line shows booked.
        EXPECT_EQ(y->GetTypeExtrait(id), 3);
    }
}

// A bank line booked into the meal account on another workstation after
// this one loaded the year's payments, or while the other holds the money
// lock: the second booking is refused in French and the line pays once.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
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
#include "meals/MealsSchema.h"
#include "meals/PaiementsRepasExtraits.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/AutrePoste.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kAnneeRepasConc = 2024;

std::unique_ptr<TEcole> AnneeEcoleRepasConc()
{
    auto e = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeRepasConc, QString(), false, TDateTime(),
                                      std::nullopt, false);
    e->CodeUtilisateur = QStringLiteral("SECR");
    return e;
}

class ExtraitsRepasConcurrence : public ::testing::Test
{
protected:
    ExtraitsRepasConcurrence()
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterFeesSchema();
        RegisterMealsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({6, 0, kAnneeRepasConc});
        CurrentUser = UtilisateurTousDroits();
        GlobalParams.FLG_LIMITA = false;
        InstallePaiementsRepasExtraits();
        // A write that took no lock then fails, rather than waits for ever.
        if (TestDatabase::UsesPostgres())
            ExecSql(QStringLiteral("SET lock_timeout = 3000"));
        auto y = AnneeEcoleRepasConc();
        for (int id : school.studentIds)
            if (y->GetEleveById(id) && eleves.size() < 2)
                eleves << id;
        autre = std::make_unique<TAutrePoste>();
    }
    ~ExtraitsRepasConcurrence() override
    {
        InstallePaiementsModule(TModulePaiement::Repas, nullptr);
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

TEST_F(ExtraitsRepasConcurrence, AMealLineBookedOnAnotherWorkstationIsNotBookedTwice)
{
    ASSERT_EQ(eleves.size(), 2);
    TTransactionArgent::SetDelaiAttente(300);
    int jour = 1;
    for (const bool verrou : {false, true}) {
        SCOPED_TRACE(verrou ? "lock held" : "committed before");
        int id = 0;
        {
            TExtraits lignes(kAnneeRepasConc);
            auto *l = new TExtrait;
            l->DONNEUR_ORDRE = QStringLiteral("Lambert");
            l->DATE_VIREMENT = TDateTime::EncodeDate(kAnneeRepasConc, 10, ++jour);
            l->MONTANT = Currency::FromDouble(30);
            l->COMMUNICATION = GetCommunicationStructuree(99, eleves[0]);
            l->NUM_CPT_DONNEUR = QStringLiteral("BE68 5390 0754 7034");
            l->NUM_COMPTE = QStringLiteral("BE00 ECOLE");
            lignes.Add(l);
            ASSERT_TRUE(lignes.Save());
            id = l->Id;
        }
        // This workstation's year, its payments read before the other's booking.
        auto y = AnneeEcoleRepasConc();
        y->GetRepasPaiements();
        TExtraits lignes(kAnneeRepasConc);
        TExtrait *ligne = lignes.FindById(id);
        ASSERT_NE(ligne, nullptr);
        const auto reserve = [](TEcole &annee, const TExtrait *l, int eleve) {
            return annee.EnregistrePaiementRepasExtrait(eleve, l, kReservationEleve);
        };
        const auto autreReserve = [&] {
            auto ya = AnneeEcoleRepasConc();
            TExtraits la(kAnneeRepasConc);
            EXPECT_TRUE(reserve(*ya, la.FindById(id), eleves[0]));
        };
        const auto paiements = [id] {
            return FirstValue(
                       QStringLiteral("SELECT COUNT(*) FROM REPAS_PAIEMENT WHERE EXTRAIT_ID = %1").arg(id))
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
            FirstValue(QStringLiteral("SELECT ELEVE_ID FROM REPAS_PAIEMENT WHERE EXTRAIT_ID = %1").arg(id))
                .toInt(),
            eleves[0]);
        // The year's payments are read again: the line shows booked.
        EXPECT_EQ(y->GetTypeExtrait(id), 2);
    }
}

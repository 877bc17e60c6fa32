// The pupil's fee totals: the sum of what his account shows per fee, plus
// the money on no fee of his.

#include "fees/SoldesFrais.h"
#include "core/GlobalRecords.h"
#include "fees/FeesSchema.h"
#include "fees/tests/ComptesFraisFixture.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

void SchemaSoldesFrais()
{
    RegisterFeesSchema();
}

class SoldesFrais : public YearDb
{
protected:
    SoldesFrais() : YearDb({60, 0, kYear}, &SchemaSoldesFrais)
    {
        for (int id : school.studentIds)
            if (!school.leftIds.contains(id) && eleves.size() < 3)
                eleves << id;
    }
    QList<int> eleves;
    ComptesFraisFixture comptes;
};

} // namespace

TEST_F(SoldesFrais, ThePupilsTotalsAreThePerFeeSum)
{
    ASSERT_EQ(eleves.size(), 3);
    comptes.Ecrit(kYear, eleves[0], eleves[2]);
    GlobalParams.PROV_FRAIS = 100;
    const auto ecole = Load();
    TEleve *a = ecole->GetEleveById(eleves[0]);
    TEleve *b = ecole->GetEleveById(eleves[1]);
    TEleve *c = ecole->GetEleveById(eleves[2]);
    ASSERT_TRUE(a && b && c);

    // What the account shows fee by fee, as the individual account adds it.
    TPaiementsEleves &p = *ecole->GetPaiementsEleves();
    TAllFrais &frais = *ecole->GetAllFrais();
    const Currency parFrais =
        p.Balance(*frais.FindById(comptes.simple), a->ELEVE_ID, frais) +
        p.Balance(*frais.FindById(comptes.compose), a->ELEVE_ID, frais) +
        p.Balance(*frais.FindById(comptes.adaptatif), a->ELEVE_ID, frais) -
        ecole->GetFraisItemsEleves()->TotalAmount(comptes.adaptatif, a->ELEVE_ID, kAdaptatifCatalogue) +
        p.Balance(*frais.FindById(comptes.etale), a->ELEVE_ID, frais) + p.TotalUnallocated(a->ELEVE_ID) +
        p.TotalPaid(comptes.autre, a->ELEVE_ID);
    EXPECT_EQ(parFrais, ComptesFraisFixture::Eur(ComptesFraisFixture::kSoldeA));
    EXPECT_EQ(a->GetSoldeFrais(), parFrais);
    EXPECT_EQ(a->GetTotalPaiementsFrais(), ComptesFraisFixture::Eur(ComptesFraisFixture::kPayeA));
    EXPECT_EQ(a->GetTotalFrais(), a->GetTotalPaiementsFrais() - a->GetSoldeFrais());
    EXPECT_EQ(a->GetTotalFrais(), ComptesFraisFixture::Eur(100 + 75 + 24 + 100 + 0));
    // At the year's end the spread fee, running on next year, asks only
    // what was paid.
    EXPECT_EQ(a->GetSoldeFraisReport(), ComptesFraisFixture::Eur(ComptesFraisFixture::kSoldeReportA));
    EXPECT_EQ(a->DonneFraisEtalementEnCoursRestantAPayer(*frais.FindById(comptes.etale)),
              ComptesFraisFixture::Eur(50));
    EXPECT_EQ(a->DonneFraisEtalementEnCoursRestantAPayer(*frais.FindById(comptes.simple)),
              ComptesFraisFixture::Eur(0));
    // 100 - 15 on no fee + 8 refunded.
    EXPECT_EQ(a->GetProvisionRestante(), ComptesFraisFixture::Eur(93));

    EXPECT_EQ(b->GetSoldeFrais(), ComptesFraisFixture::Eur(0));
    EXPECT_EQ(b->GetTotalFrais(), ComptesFraisFixture::Eur(0));
    EXPECT_EQ(b->GetProvisionRestante(), ComptesFraisFixture::Eur(100));
    EXPECT_EQ(c->GetSoldeFrais(), ComptesFraisFixture::Eur(-100));
    EXPECT_EQ(c->GetTotalFrais(), ComptesFraisFixture::Eur(100));

    // The whole year at once gives each pupil the same.
    const QHash<int, TCompteFrais> tous = ComptesFrais(TCollectionsFrais::Of(*ecole));
    EXPECT_FALSE(tous.contains(b->ELEVE_ID));
    for (TEleve *e : {a, c}) {
        SCOPED_TRACE(std::to_string(e->ELEVE_ID));
        const TCompteFrais t = tous.value(e->ELEVE_ID);
        EXPECT_EQ(t.Solde, e->GetSoldeFrais());
        EXPECT_EQ(t.Du, e->GetTotalFrais());
        EXPECT_EQ(t.Paye, e->GetTotalPaiementsFrais());
        EXPECT_EQ(t.SoldeReport, e->GetSoldeFraisReport());
    }

    // The release drops the movements and rows, not the fees.
    TAllFrais *fraisAvant = ecole->GetAllFrais();
    ExecSql(QStringLiteral("DELETE FROM FRAIS_PAIEMENT"));
    EXPECT_EQ(a->GetTotalPaiementsFrais(), ComptesFraisFixture::Eur(ComptesFraisFixture::kPayeA));
    ecole->ReleasePaiementsFrais();
    EXPECT_EQ(a->GetTotalPaiementsFrais(), ComptesFraisFixture::Eur(0));
    EXPECT_EQ(ecole->GetAllFrais(), fraisAvant);
}

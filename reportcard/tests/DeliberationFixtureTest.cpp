// The deliberation fixture holds what the lists' tests rely on: every
// decision code once, the sessions, and the percentages around the
// failure lists' thresholds as the report cards compute them.

#include "reportcard/tests/DeliberationFixture.h"

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QSet>
#include <algorithm>
#include <memory>

namespace {

// Builds the fixture school for 2024 in a fresh test database, then opens it again through the
// school model and checks what comes back. Each test starts from a pupil's role, turns it into an
// identifier through the fixture, and asks the loaded school for that pupil. The decision and
// session are checked on the study row, the averages and failures on the report card, and the
// annex number and certificates by direct queries. The constructor's order matters: schemas,
// database, fixture rows, and then the school that reads them.
class DeliberationFixtureTest : public ::testing::Test
{
protected:
    DeliberationFixtureTest()
    {
        // The modules are registered before the database and the rows, since
        // BuildDeliberationFixture requires a schema that holds all three.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        fixture = BuildDeliberationFixture(2024);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // Members are destroyed in reverse order, so the school goes before the test database it was
    // read from.
    std::unique_ptr<TestDataModule> env;
    DeliberationFixtureResult fixture;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(DeliberationFixtureTest, EveryDecisionCodeIsHeldAndReadBackFromTheStudyRow)
{
    // A set shows that a code is present and ignores repeats: code 1, for example, is held by
    // several pupils.
    QSet<int> codes;
    for (const DeliberationPupil &p : fixture.pupils) {
        SCOPED_TRACE(p.role.toStdString());
        TEleve *eleve = ecole->GetEleveById(p.eleveId);
        ASSERT_NE(eleve, nullptr);
        const tEtudeEleve etude = eleve->GetEtude();
        EXPECT_EQ(etude.TYPE_RESULTAT, p.typeResultat);
        EXPECT_EQ(etude.RESULTAT, p.resultat);
        EXPECT_EQ(eleve->FlgSortie, p.left);
        EXPECT_EQ(eleve->IsDateLibre(), p.libre);
        codes.insert(p.typeResultat);
    }
    for (int code = 0; code <= 30; ++code)
        EXPECT_TRUE(codes.contains(code)) << code;
}

TEST_F(DeliberationFixtureTest, PercentagesSitAroundTheFailureThresholds)
{
    struct Cas
    {
        const char *role;
        float pourcentage;
        int echecs;
        bool septanteHeures;
    };
    // Each subject weighs the same 4 hours, so one failure is 25 % of the hours, two are 50 % and
    // three are 75 %; of these, just 75 % passes the 70 % mark.
    const Cas cas[] = {{"3G.refuse", 49.9375F, 1, false},
                       {"3G.ajourne", 49.9625F, 3, true},
                       {"3G.admis", 55.F, 3, true},
                       {"3G.aob", 49.9625F, 2, false}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.role);
        TBulletinEleve *carte = ecole->GetEleveById(fixture.Id(QString::fromLatin1(c.role)))->GetBulletin();
        ASSERT_NE(carte, nullptr);
        // The tolerance is far smaller than the 0.025 that separates 49.9375 from 49.9625, so the
        // two cases cannot be confused.
        EXPECT_NEAR(carte->GetPourcentageAnnuel(), c.pourcentage, 1e-4);
        EXPECT_EQ(carte->GetNbEchecs(), c.echecs);
        EXPECT_EQ(carte->IsEchec70PourcentHeures(), c.septanteHeures);
    }
}

TEST_F(DeliberationFixtureTest, PostponedAndDeferredLinesOfTheFirstPeriod)
{
    TBulletinEleve *carte = ecole->GetEleveById(fixture.Id(QStringLiteral("3G.ajourne")))->GetBulletin();
    TBulletinEleveMatieres *lignes = carte->GetPeriodes()->GetByNum(1)->GetMatieres();
    ASSERT_EQ(lignes->Count(), 4);
    // Items count from 0 while fixture positions count from 1, so items 0 and 1 are the two
    // postponed subjects and item 2 the deferred one.
    EXPECT_TRUE(lignes->GetItem(0)->AJOURNE);
    EXPECT_TRUE(lignes->GetItem(1)->AJOURNE);
    EXPECT_TRUE(lignes->GetItem(2)->DIFFERE);
    EXPECT_FALSE(lignes->GetItem(3)->AJOURNE || lignes->GetItem(3)->DIFFERE);
    EXPECT_EQ(lignes->GetItem(0)->GetLibelleMatiere(), fixture.subjectLabels.at(0));
}

} // namespace

namespace {

TEST_F(DeliberationFixtureTest, AttestationWithAnnexAndClassFamilies)
{
    const tEtudeEleve etude = ecole->GetEleveById(fixture.Id(QStringLiteral("5G.rapport")))->GetEtude();
    EXPECT_EQ(etude.ATTESTATION_ID, fixture.annexAttestationId);
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT NUMERO_ANNEXE FROM ATTESTATIONS WHERE ATTESTATION_ID = %1")
                             .arg(fixture.annexAttestationId))
                  .toString(),
              fixture.annexNumber);
    EXPECT_FALSE(etude.MOTIVATION.isEmpty());
    // 3G: four decided pupils and the one who left; 1G B is its own family.
    const QList<const DeliberationPupil *> c3 = fixture.OfClass(QStringLiteral("3G"));
    ASSERT_EQ(c3.size(), 5);
    EXPECT_EQ(std::count_if(c3.begin(), c3.end(), [](const DeliberationPupil *p) { return p->left; }), 1);
    EXPECT_EQ(fixture.OfClass(QStringLiteral("1G"), QStringLiteral("B")).size(), 5);
    const tEtudeEleve aob = ecole->GetEleveById(fixture.Id(QStringLiteral("3G.aob")))->GetEtude();
    EXPECT_EQ(aob.RESTRICTION_N[0], QStringLiteral("Toutes"));
    EXPECT_EQ(aob.RESTRICTION_N_FORMESECTION[1], 1);
    EXPECT_EQ(ecole->GetEleveById(fixture.Id(QStringLiteral("5G.areo")))->GetEtude().CONSEIL_N[0],
              QStringLiteral("Sciences économiques"));
    // One row is expected for each of the three certificates given to the first pupils of 6G.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DIPLOME")).toInt(), 3);
}

} // namespace

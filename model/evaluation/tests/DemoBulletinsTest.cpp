/*
 * Builds a demo school of 40 pupils with report cards in a test database, then reads it back
 * through the school object tree, from school to class to pupil to card, and checks each card's
 * model, periods and grades.
 */
#include "core/Database.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class DemoBulletins : public ::testing::Test
{
protected:
    DemoBulletins()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 40, .year = 2024});
        // One transaction spans all the card inserts, and it is committed before the test body
        // starts reading.
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

// Every pupil of the fixture school has a card of his grid's model: three
// periods of four lines, the first two graded.
TEST_F(DemoBulletins, EveryPupilHasAGradedCardOfHisGridsModel)
{
    TEcole ecole(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt, false);
    ASSERT_EQ(ecole.GetModelesBulletins()->Count(), 2);
    int cartes = 0;
    for (int c = 0; c < ecole.NbClasses(); ++c) {
        TClasse *classe = ecole.GetClasse(c);
        for (int e = 0; e < classe->NbEleves(); ++e) {
            TEleve *eleve = classe->GetEleve(e);
            SCOPED_TRACE(eleve->ELEVE_ID);
            TBulletinEleve *b = eleve->GetBulletin();
            ASSERT_TRUE(b);
            // The first letter of the class code picks the expected model: M or P means 520, any
            // other letter 320.
            const bool fondamental = classe->ClasseCode.startsWith(QLatin1Char('M')) ||
                                     classe->ClasseCode.startsWith(QLatin1Char('P'));
            EXPECT_EQ(b->GetModeleBulletin()->Id, fondamental ? 520 : 320);
            ASSERT_EQ(b->GetPeriodes()->Count(), 3);
            for (int p = 0; p < 3; ++p) {
                TBulletinEleveMatieres *lignes = b->GetPeriodes()->GetItem(p)->GetMatieres();
                ASSERT_EQ(lignes->Count(), 4);
                // Only the first line of each period is checked: it must hold a grade for p = 0
                // and 1 and be empty for p = 2.
                EXPECT_EQ(lignes->GetItem(0)->COTE.isEmpty(), p == 2);
            }
            // Graded periods sit at indexes 0 and 1, so the expected 2 counts from one and is not
            // an index.
            EXPECT_EQ(b->GetDernierePeriodeRemplie(), 2);
            // b is not used past this call.
            eleve->ReleaseBulletins();
            ++cartes;
        }
    }
    // Without this total, a school with no classes or pupils would pass, since the loops would
    // check nothing.
    EXPECT_EQ(cartes, school.students);
}

} // namespace

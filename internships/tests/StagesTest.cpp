#include "core/Database.h"
#include "internships/Class_Stages.h"
#include "internships/InternshipsSchema.h"
#include "model/student/StudentSchema.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StagesEleve : public ::testing::Test
{
protected:
    StagesEleve()
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        ExecSql(QStringLiteral("INSERT INTO EMPLOYEURS (EMPLOYEUR_ID, NOM) VALUES (1, 'Garage Dupont'), "
                               "(2, 'Atelier Martin')"));
        ExecSql(QStringLiteral("UPDATE COUNTERS SET VALUE = 100 WHERE TABLE_NAME = 'STAGE'"));
    }
    std::unique_ptr<TestDataModule> env;
};

TStage *NouveauStage(const TEmployeur *employeur, TDateTime debut, TDateTime fin, TDateTime rupture = {})
{
    auto *s = new TStage;
    s->ANNEE_SCOLAIRE = 2024;
    s->Employeur = employeur;
    s->DATE_DEBUT = debut;
    s->DATE_FIN = fin;
    s->DATE_RUPTURE = rupture;
    return s;
}

} // namespace

// Written through the list, read back latest start first with their
// employers; a broken-off internship tells its date, the others nothing; a
// row of an unknown employer is left out.
TEST_F(StagesEleve, InternshipsComeBackLatestFirstWithTheirEmployerAndBreakOff)
{
    auto employeurs = std::make_shared<const TEmployeurs>();
    ASSERT_EQ(employeurs->Count(), 2);
    {
        TStages stages(7, employeurs);
        EXPECT_EQ(stages.Count(), 0);
        stages.Add(NouveauStage(employeurs->FindById(1), TDateTime::EncodeDate(2024, 9, 2),
                                TDateTime::EncodeDate(2024, 12, 20)));
        stages.Add(NouveauStage(employeurs->FindById(2), TDateTime::EncodeDate(2025, 2, 3),
                                TDateTime::EncodeDate(2025, 5, 30), TDateTime::EncodeDate(2025, 3, 14)));
        ASSERT_TRUE(stages.Save());
    }
    ExecSql(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, DATE_DEBUT) "
                           "VALUES (5, 7, 2024, 99, '2025-06-01 00:00:00'), (6, 8, 2024, 1, "
                           "'2025-01-01 00:00:00')"));
    TStages stages(7, employeurs);
    ASSERT_EQ(stages.Count(), 2);
    const struct
    {
        const char *employeur;
        TDateTime debut;
        const char *rupture;
    } attendus[] = {{"Atelier Martin", TDateTime::EncodeDate(2025, 2, 3), "14/03/2025"},
                    {"Garage Dupont", TDateTime::EncodeDate(2024, 9, 2), ""}};
    for (int i = 0; i < 2; ++i) {
        const TStage *s = stages.GetItem(i);
        ASSERT_NE(s->Employeur, nullptr);
        EXPECT_EQ(s->Employeur->NOM, QString::fromUtf8(attendus[i].employeur));
        EXPECT_EQ(s->DATE_DEBUT.Value(), attendus[i].debut.Value());
        EXPECT_EQ(s->GetDateRuptureTexte(), QString::fromLatin1(attendus[i].rupture));
        EXPECT_EQ(s->IsRompu(), *attendus[i].rupture != 0);
        EXPECT_EQ(stages.FindById(s->Id), s);
    }
    EXPECT_EQ(stages.FindById(5), nullptr);
    // Taking the break-off back clears the stored date.
    stages.GetItem(0)->DATE_RUPTURE = TDateTime();
    stages.GetItem(0)->State = osModified;
    ASSERT_TRUE(stages.Save());
    EXPECT_TRUE(FirstValue(QStringLiteral("SELECT DATE_RUPTURE FROM STAGE WHERE EMPLOYEUR_ID = 2")).isNull());
}

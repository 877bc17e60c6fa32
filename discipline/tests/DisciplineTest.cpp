#include "discipline/tests/DisciplineFixture.h"

#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct DisciplineSchemaFirst
{
    DisciplineSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
    }
};

class DisciplineRegister : private DisciplineSchemaFirst, public ::testing::Test
{
protected:
    static TDateTime Day(int y, int m, int d) { return TDateTime::EncodeDate(y, m, d); }
    TestDataModule env;
    SchoolFixtureResult school = BuildSchoolFixture({60, 0, 2024});
    TdmComposant module;
    ScriptedMessageResponder boxes;
};

// The facts of the pupil's year, newest first, each with its most postponed
// sanction and its texts falling back on the earlier columns.
TEST_F(DisciplineRegister, FactsOfTheYearNewestFirstWithTheirSanction)
{
    const int pupil = school.studentIds.at(3);
    const int other = school.studentIds.at(4);
    const int late = AddDisciplineFact({pupil, Day(2024, 11, 12), TDateTime::EncodeTime(14, 30, 0), "Bagarre", "",
                                        "", "", "M. Lambert", "B12", "D24-3"});
    const int morning = AddDisciplineFact(
        {pupil, Day(2024, 11, 12), TDateTime::EncodeTime(8, 15, 0), "", "", "Retard", "Arrivé à 9 h", "", "", ""});
    const int untimed = AddDisciplineFact({pupil, Day(2024, 11, 12), TDateTime(), "Oubli", "", "", "", "", "", ""});
    const int first = AddDisciplineFact({pupil, Day(2024, 9, 3), TDateTime(), "Insolence", "Détail", "", "", "", "", ""});
    AddDisciplineFact({pupil, Day(2024, 8, 10), TDateTime(), "Année passée", "", "", "", "", "", ""});
    AddDisciplineFact({other, Day(2024, 10, 1), TDateTime(), "Autre élève", "", "", "", "", "", ""});
    AddDisciplineSanction(late, QStringLiteral("Retenue 1H"), 0);
    AddDisciplineSanction(late, QStringLiteral("Retenue 2H"), 2);
    AddDisciplineSanction(late, QStringLiteral("Renvoi 1 Jour"), 1);

    const auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), 2024, QString(), false, TDateTime(),
                                                std::nullopt, false);
    TEleve *eleve = ecole->GetEleveById(pupil);
    ASSERT_NE(eleve, nullptr);
    TRegistreDiscipline &registre = *eleve->GetRegistreDiscipline();
    ASSERT_EQ(registre.Count(), 4);
    QList<int> order;
    for (int i = 0; i < registre.Count(); ++i)
        order << registre.GetItem(i)->Id;
    EXPECT_EQ(order, (QList<int>{late, morning, untimed, first})) << "a fact without time last of its day";

    TFaitDiscipline &a = *registre.GetItem(0);
    ASSERT_NE(a.GetSanction(), nullptr);
    EXPECT_EQ(a.GetSanction()->Libelle, QStringLiteral("Retenue 2H"));
    EXPECT_EQ(a.NbSanctions(), 3);
    EXPECT_EQ(a.NomProfesseur, QStringLiteral("M. Lambert"));
    EXPECT_EQ(a.Local, QStringLiteral("B12"));
    EXPECT_EQ(a.NumDocument, QStringLiteral("D24-3"));
    EXPECT_EQ(a.GetResume(), QStringLiteral("Bagarre"));
    EXPECT_EQ(a.GetDetail(), QString());

    TFaitDiscipline &b = *registre.GetItem(1);
    EXPECT_EQ(b.GetSanction(), nullptr);
    EXPECT_EQ(b.GetResume(), QStringLiteral("Retard")) << "the earlier summary stands in";
    EXPECT_EQ(b.GetDetail(), QStringLiteral("Arrivé à 9 h"));
    EXPECT_EQ(registre.GetItem(3)->GetDetail(), QStringLiteral("Détail"));

    EXPECT_EQ(eleve->GetRegistreDiscipline(), &registre);
    eleve->ReleaseRegistreDiscipline();
    EXPECT_TRUE(eleve->Cache.IsEmpty(TCacheEleve::RegistreDiscipline));
}

} // namespace

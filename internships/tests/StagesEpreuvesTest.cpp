/*
 * Proves that internship grades and certifying test results reach the database and come back under
 * the right keys. Each test saves entries through a list built for one pupil and one year, then
 * builds a new list for the same pair, so that Find answers from stored rows and not from the
 * objects just added. The fixture gives both tests the two schemas and a TestDataModule.
 */
#include "core/Database.h"
#include "internships/Class_EpreuvesCertificatives.h"
#include "internships/Class_EvaluationsStages.h"
#include "internships/InternshipsSchema.h"
#include "model/student/Class_Eleve.h"
#include "model/student/StudentSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class StagesEpreuves : public ::testing::Test
{
protected:
    StagesEpreuves()
    {
        // Both schemas are registered before the data module is created, since the tests need the
        // tables of pupils and of internships in it.
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
    }
    std::unique_ptr<TestDataModule> env;
};

// Grades of two pupils and two years: each list reads its own pupil and year,
// and finds a grade by period and criterion.
TEST_F(StagesEpreuves, LesCotesDeStageSeRetrouventParPeriodeEtCritere)
{
    struct Ligne
    {
        int eleve, annee, periode, critere;
        const char *cote;
    };
    const Ligne lignes[] = {{7, 2024, 1, 1, "TB"}, {7, 2024, 1, 2, "S"}, {7, 2024, 2, 1, "I"},
                            {7, 2023, 1, 1, "B"},  {8, 2024, 1, 1, "F"}};
    for (const Ligne &l : lignes) {
        // One list per row, so saves meet rows already stored: the third line goes in when pupil 7
        // already has two grades of 2024, and these must stay. The grade is given no pupil or year
        // here; the checks below expect both, so they come from the list.
        TEvaluationsStages liste(l.eleve, l.annee);
        auto *e = new TEvaluationStage;
        e->PERIODE_NUM = l.periode;
        e->TYPE_EVALUATION_ID = l.critere;
        e->COTE = QString::fromLatin1(l.cote);
        liste.Add(e);
        ASSERT_TRUE(liste.Save());
    }
    struct Cas
    {
        int eleve, annee, periode, critere;
        const char *cote; // nullptr: none
    };
    // The null cases are near misses: for 7/2024, period 2 and criterion 2 both exist but not
    // together, and 7/2023 lacks a criterion that 2024 has.
    const Cas cas[] = {{7, 2024, 1, 1, "TB"}, {7, 2024, 1, 2, "S"},  {7, 2024, 2, 1, "I"}, {7, 2024, 2, 2, nullptr},
                       {7, 2023, 1, 1, "B"},  {7, 2023, 1, 2, nullptr}, {8, 2024, 1, 1, "F"}, {9, 2024, 1, 1, nullptr}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.eleve) + "/" + std::to_string(c.annee) + "/" + std::to_string(c.periode) +
                     "/" + std::to_string(c.critere));
        TEvaluationsStages liste(c.eleve, c.annee);
        const TEvaluationStage *e = liste.Find(c.periode, c.critere);
        if (!c.cote) {
            EXPECT_EQ(e, nullptr);
            continue;
        }
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->COTE, QString::fromLatin1(c.cote));
        EXPECT_EQ(e->ELEVE_ID, c.eleve);
        EXPECT_EQ(e->ANNEE_SCOLAIRE, c.annee);
    }
    // The pupil's list is his year's, kept until released.
    TEleve eleve(2024);
    eleve.ELEVE_ID = 7;
    TEvaluationsStages *siennes = eleve.GetEvaluationsStages();
    ASSERT_NE(siennes, nullptr);
    // TB, S and I; the B is of 2023 and the F is pupil 8's.
    EXPECT_EQ(siennes->Count(), 3);
    EXPECT_EQ(eleve.GetEvaluationsStages(), siennes);
    // Without a school year there is no certifying test to read.
    EXPECT_EQ(eleve.GetEpreuvesCertificatives(), nullptr);
    EXPECT_FALSE(eleve.IsEpreuveCertificativeExiste(12));
}

// Results by subject and test number; test 0 is the final result; a second
// row of the same subject and number is refused by the database.
TEST_F(StagesEpreuves, LesEpreuvesSeRetrouventParMatiereEtNumero)
{
    struct Ligne
    {
        int matiere, numero;
        const char *resultat;
        const char *remarque;
    };
    const Ligne lignes[] = {{12, 1, "V", ""}, {12, 2, "NVJ", "Malade"}, {12, 0, "V", "Réussi"}, {15, 1, "NE", ""}};
    {
        TEpreuvesCertificatives liste(7, 2024);
        for (const Ligne &l : lignes) {
            auto *e = new TEpreuveCertificative;
            e->MATIERE_ID = l.matiere;
            e->NUM_EPREUVE = l.numero;
            e->RESULTAT = QString::fromLatin1(l.resultat);
            // Read as UTF-8 because of the accent in "Réussi"; the result codes are plain ASCII,
            // so Latin-1 does for them.
            e->REMARQUE = QString::fromUtf8(l.remarque);
            liste.Add(e);
        }
        ASSERT_TRUE(liste.Save());
    }
    TEpreuvesCertificatives relue(7, 2024);
    EXPECT_EQ(relue.Count(), 4);
    for (const Ligne &l : lignes) {
        SCOPED_TRACE(std::to_string(l.matiere) + "/" + std::to_string(l.numero));
        const TEpreuveCertificative *e = relue.Find(l.matiere, l.numero);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->RESULTAT, QString::fromLatin1(l.resultat));
        EXPECT_EQ(e->REMARQUE, QString::fromUtf8(l.remarque));
        EXPECT_GT(e->DATE_MODIFICATION.Value(), 0); // dated by the server
    }
    EXPECT_EQ(relue.Find(12, 3), nullptr);
    // Subject 15 has test 1 but no final result: Find must give null, not another row of the
    // subject.
    EXPECT_EQ(relue.Find(15, 0), nullptr);
    EXPECT_TRUE(relue.HasMatiere(15));
    EXPECT_FALSE(relue.HasMatiere(13));
    EXPECT_EQ(TEpreuvesCertificatives(7, 2023).Count(), 0);

    auto *double_ = new TEpreuveCertificative;
    double_->MATIERE_ID = 12;
    double_->NUM_EPREUVE = 1;
    double_->RESULTAT = QStringLiteral("NV");
    relue.Add(double_);
    // Add takes the second 12/1 without complaint; the refusal comes at Save, as an exception and
    // not as a false result.
    EXPECT_THROW(relue.Save(), EDistributor);
}

} // namespace

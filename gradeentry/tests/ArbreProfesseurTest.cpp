/*
 * Checks which pupils a teacher's tree lists on a given day, and how a loaded year takes over
 * period changes made elsewhere. The window of late summer is tested first on bare dates, then
 * through ListeArbreProfesseur on a school in a test database. The second part changes rows behind
 * a loaded year and expects RechargePeriodesModeles to bring its period objects up to date.
 */
#include "gradeentry/ArbreProfesseur.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/Class_ProfsBulletin.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDate>
#include <algorithm>
#include <memory>

using namespace espacefixture;

namespace {

TDateTime JourArbre(int annee, int mois, int jour)
{
    return TDateTime::FromDate(QDate(annee, mois, jour));
}

TEST(FenetreFinEte, KeepsOnlyRetakesFromTheTwentyFirstOfAugustToTheFourteenthOfSeptember)
{
    // The days are judged for school year 2024, so the window lies in calendar year 2025, with
    // both of its ends included.
    const struct
    {
        QDate jour;
        bool attendu;
    } cas[] = {
        {QDate(2025, 8, 20), false}, // the 20th itself still shows everyone
        {QDate(2025, 8, 21), true},  {QDate(2025, 9, 10), true},  {QDate(2025, 9, 14), true},
        {QDate(2025, 9, 15), false}, {QDate(2024, 9, 10), false}, // the start of the school year itself
        {QDate(2026, 9, 10), false},                              // a year later
        {QDate(2025, 2, 10), false},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.jour.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(FenetreFinEte(TDateTime::FromDate(c.jour), 2024), c.attendu);
    }
    // A TDateTime without a date falls outside the window.
    EXPECT_FALSE(FenetreFinEte(TDateTime(), 2024));
}

class ArbreProfesseur : public ::testing::Test
{
protected:
    ArbreProfesseur()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kAnneeEspace;
    }
    ~ArbreProfesseur() override
    {
        // The loaded year goes first, while the global year it was read under and the database in
        // env are still in place.
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
    }

    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Loads the year once per test; the later calls return the same object, so pointers taken from
    // it stay comparable across reloads of its periods.
    TEcole &Ecole()
    {
        if (!ecole)
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                             std::nullopt, false);
        return *ecole;
    }

    // Sorts the ids, so the tree's own order is not tested and the expected lists must be in
    // ascending order.
    static QList<int> Ids(const TSujetProfesseur &sujet)
    {
        QList<int> ids;
        for (const auto &l : sujet.Eleves)
            ids << l.second->ELEVE_ID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    int anneeAvant = 0;
    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(ArbreProfesseur, ListsTheTeachersPupilsAndOnlyRetakesInLateSummer)
{
    TProfsBulletin profs(&Ecole(), fixture.profB);
    ASSERT_EQ(profs.Count(), 1);
    // On 10 September none of this teacher's pupils has a retake, so his list is empty; five days
    // later the window is over and the full list is back.
    const struct
    {
        TDateTime jour;
        bool resultatSeul;
        QList<int> attendus;
    } cas[] = {
        {JourArbre(2025, 2, 10), false, fixture.elevesB},
        {JourArbre(2025, 9, 10), true, {}},
        {JourArbre(2025, 9, 15), false, fixture.elevesB},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(c.jour.ToDate().toString(Qt::ISODate).toStdString());
        // The day is passed in, so the result does not depend on the machine's clock.
        const TArbreProfesseur arbre = ListeArbreProfesseur(*profs.GetItem(0), c.jour, kAnneeEspace);
        EXPECT_EQ(arbre.ResultatSeul, c.resultatSeul);
        // The subject stays in the tree even when its pupil list is empty.
        ASSERT_EQ(arbre.Sujets.size(), 1);
        EXPECT_EQ(arbre.Sujets[0].Matiere->Id, fixture.school.subjectIds.at(1));
        EXPECT_EQ(Ids(arbre.Sujets[0]), c.attendus);
    }

    // Teacher A's retake pupil is the only one left on 10 September.
    TProfsBulletin profsA(&Ecole(), fixture.profA);
    ASSERT_EQ(profsA.Count(), 1);
    const TArbreProfesseur ete =
        ListeArbreProfesseur(*profsA.GetItem(0), JourArbre(2025, 9, 10), kAnneeEspace);
    ASSERT_EQ(ete.Sujets.size(), 1);
    EXPECT_EQ(Ids(ete.Sujets[0]), QList<int>{fixture.eleveRattrapage});
    const TArbreProfesseur hiver =
        ListeArbreProfesseur(*profsA.GetItem(0), JourArbre(2025, 2, 10), kAnneeEspace);
    ASSERT_EQ(hiver.Sujets.size(), 1);
    // More than the sum less one means at least the sum: with classes of 5 and 4 pupils, 9 would
    // pass and 8 would fail.
    EXPECT_GT(hiver.Sujets[0].Eleves.size(), fixture.elevesA.size() + fixture.elevesB.size() - 1);
}

TEST_F(ArbreProfesseur, ReloadedPeriodsShowAnotherWorkstationsLock)
{
    TModelesBulletins *modeles = Ecole().GetModelesBulletins();
    ASSERT_GT(modeles->Count(), 0);
    TModeleBulletin *modele = modeles->GetItem(0);
    TModeleBulletinPeriodes *periodes = modele->GetPeriodes();
    // Index 1 is the period with PERIODENUM 2, the one closed below.
    ASSERT_EQ(periodes->IndexOfLastOpen(), 1);
    // Kept across the reloads to show that the existing object is refilled. If it were replaced,
    // pointers held elsewhere would be left dangling.
    TModeleBulletinPeriode *deuxieme = periodes->GetItem(1);

    // Another workstation closes the second period and publishes it.
    ExecEspace(
        QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0', FLG_PARENT = 1 WHERE MODELEID = ? "
                       "AND PERIODENUM = 2"),
        {modele->Id});
    EXPECT_EQ(periodes->IndexOfLastOpen(), 1) << "the loaded copy is stale until reloaded";
    RechargePeriodesModeles(Ecole());
    EXPECT_EQ(periodes->IndexOfLastOpen(), -1);
    EXPECT_EQ(periodes->GetItem(1), deuxieme) << "the period objects stay in place";
    // Read through the old pointer: the reload refreshes the other fields of the period too, not
    // just whether it is open.
    EXPECT_TRUE(deuxieme->FLG_PARENT);

    // It opens the third one.
    ExecEspace(QStringLiteral(
                   "UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '1' WHERE MODELEID = ? AND PERIODENUM = 3"),
               {modele->Id});
    RechargePeriodesModeles(Ecole());
    // Index 2 is PERIODENUM 3. A second reload works on the same objects as the first.
    EXPECT_EQ(periodes->IndexOfLastOpen(), 2);
}

} // namespace

/*
 * Tests two services built on a pupil's report card, against a test database: listing the subjects
 * whose annual percentage lies strictly between two bounds, and copying competence evaluations
 * from an earlier card of the same year to the current one. The fixture's constructor prepares the
 * school, the class subjects and the model, then loads a TEcole through Ouvre(). From there
 * Carte() gives the pupil's card and Ligne() one subject line of it. A test that writes rows with
 * plain SQL afterwards calls Ouvre() again before it relies on them. The competence tests check
 * the stored rows, not the objects in memory.
 */
#include "model/evaluation/ServicesBulletin.h"
#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BulletinsBuilder;

namespace {

constexpr int kAnneeServices = 2024;

// Each number is both the subject's id and its class-subject id in the pupil's own grid, so it can
// be passed straight to Ligne(). The earlier grid of the competence test differs: its mathematics
// is still subject 9401, but class subject 9411.
enum : int {
    kSvMaths = 9401,
    kSvFrancais = 9402,
    kSvGym = 9403,
};

// One pupil's grid with three class subjects under a model of three periods
// of 20 points; the card is made on first use.
class ServicesBulletin : public ::testing::Test
{
protected:
    ServicesBulletin()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 4, .year = kAnneeServices});
        // The pupil decides which class and grid receive the subjects, so this comes before
        // InsereMatieresClasse().
        const EleveGrille premier = PremierEleveGeneral(kAnneeServices);
        eleveId = premier.eleveId;
        classe = premier.classe;
        grille = premier.grille;
        InsereMatiere({kSvMaths, QStringLiteral("Mathématiques")});
        InsereMatiere({kSvFrancais, QStringLiteral("Français")});
        InsereMatiere({kSvGym, QStringLiteral("Éducation physique")});
        InsereMatieresClasse(classe, grille, kAnneeServices,
                             {{kSvMaths, kSvMaths, 1}, {kSvFrancais, kSvFrancais, 2}, {kSvGym, kSvGym, 3}});
        InsereModele({320, QStringLiteral("Secondaire"), 0, TroisPeriodes(kAnneeServices)});
        Ouvre();
    }

    // Replaces the loaded school by one read afresh. Pointers taken from the previous school, such
    // as a card or a line, must not be used after this call; eleve is fetched again here. The
    // ASSERT macros return from the enclosing function, so they need one that returns void and
    // could not stand in the constructor itself.
    void Ouvre()
    {
        // The assignment below builds the new object before it destroys the old one, so without
        // this reset two TEcole would exist for a moment.
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeServices, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        ASSERT_TRUE(eleve);
        TClassesBulletins *definitions = ecole->GetClassesBulletins();
        // The definition is saved on the first call, so a second call in the same test finds it
        // and does not create it twice.
        if (!definitions->FindByEtudeGrille(classe, grille)) {
            definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(320));
            ASSERT_TRUE(definitions->Save());
        }
    }

    // GetBulletin() signals a missing card with an exception, not with null. The first call in a
    // test therefore ends in CreeBulletin().
    TBulletinEleve *Carte()
    {
        try {
            return eleve->GetBulletin();
        } catch (const ENoBulletinEleve &) {
            return eleve->CreeBulletin();
        }
    }

    // Takes the class-subject id, not the subject id. Nothing is checked on the way, so the period
    // must be one of the model's three and the subject must belong to the card's grid.
    static TBulletinEleveMatiere *Ligne(TBulletinEleve *b, int periode, int matiereClasse)
    {
        return b->GetPeriodes()->GetByNum(periode)->GetMatieres()->GetByMatiereClasseId(matiereClasse);
    }

    // Members are destroyed in reverse order, so env, declared first, outlives the school that was
    // loaded through it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    // Borrowed from ecole, not owned: it changes with each Ouvre().
    TEleve *eleve = nullptr;
    int eleveId = 0;
    QString classe, grille;
};

// Annual percentages 50, 70 and 90: each bound is left out.
TEST_F(ServicesBulletin, SubjectLabelsStrictlyBetweenTheBounds)
{
    TBulletinEleve *b = Carte();
    ASSERT_TRUE(b);
    // The same mark goes into all three periods of 20 points: 14 gives 42 out of 60, which is 70
    // percent.
    const struct
    {
        int matiere;
        const char *cote;
    } cotes[] = {{kSvMaths, "10"}, {kSvFrancais, "14"}, {kSvGym, "18"}};
    for (const auto &c : cotes)
        for (int p = 1; p <= 3; ++p)
            Ligne(b, p, c.matiere)->SetCote(QString::fromUtf8(c.cote));

    const QString maths = QStringLiteral("Mathématiques");
    const QString francais = QStringLiteral("Français");
    const QString gym = QStringLiteral("Éducation physique");
    // With 50 and 90, mathematics at 50 and gym at 90 sit on the bounds and drop out, which leaves
    // French. Moving both bounds by 0.01 brings them back. The lists are compared in order, so the
    // labels must also come out as mathematics, French, gym.
    const struct
    {
        double bas, haut;
        QStringList attendu;
    } cas[] = {
        {50, 90, {francais}},       {49.99, 90.01, {maths, francais, gym}},
        {70, 101, {gym}},           {-1, 50, {}},
        {69.99, 70.01, {francais}}, {90, 101, {}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.bas) + " " + std::to_string(c.haut));
        EXPECT_EQ(LibellesMatieresEntre(*eleve, c.bas, c.haut), c.attendu);
    }
}

// A class change during the year: the current card's lines of the subjects
// the earlier card had get its competence evaluations, period by period.
TEST_F(ServicesBulletin, EarlierCardsCompetencesGoToTheSameSubjects)
{
    for (int id = 801; id <= 803; ++id)
        ExecSql(QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE) "
                               "VALUES (%1, 'F', '%1', 'Compétence %1', '.')")
                    .arg(id));
    // The earlier grid has mathematics and French under other class subjects.
    InsereMatieresClasse(QStringLiteral("AUTRE"), QStringLiteral("X"), kAnneeServices,
                         {{9411, kSvMaths, 1}, {9412, kSvFrancais, 2}});
    // The earlier card needs a class definition with a real id, so this one is created and saved
    // before the SQL below uses ancienne->Id.
    TClassesBulletins *definitions = ecole->GetClassesBulletins();
    TClasseBulletin *ancienne = definitions->CreeDepuisModele(QStringLiteral("AUTRE"), QStringLiteral("X"),
                                                              ecole->GetModelesBulletins()->FindById(320));
    ASSERT_TRUE(definitions->Save());
    // Same pupil and same year as the current card; the class definition is what sets this one
    // apart.
    ExecSql(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE (BULLETINID, ELEVEID, ANNEESCOLAIRE, BULLETINCLASSEID) "
                       "VALUES (88101, %1, %2, %3)")
            .arg(eleveId)
            .arg(kAnneeServices)
            .arg(ancienne->Id));
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_PERIODE (BULLETINID, PERIODE_NUM) VALUES (88101, 1), "
                           "(88101, 2)"));
    ExecSql(QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE (BULLETINID, PERIODE_NUM, MATIEREID) VALUES "
                           "(88101, 1, 9411), (88101, 1, 9412), (88101, 2, 9411), (88101, 2, 9412)"));
    // Period 2 has a French line but no French evaluation, and gym has no line at all. Both gaps
    // are expected again on the current card.
    ExecSql(
        QStringLiteral("INSERT INTO BULLETIN_ELEVE_MATIERE_COMPET (BULLETIN_ID, PERIODE_NUM, MATIERE_ID, "
                       "COMPETENCE_ID, EVALUATION) VALUES (88101, 1, 9411, 801, 'A'), (88101, 1, 9411, 802, "
                       "'CA'), (88101, 1, 9412, 801, 'NA'), (88101, 2, 9411, 803, 'EC')"));
    // The school was loaded before these rows existed, so it is read again.
    Ouvre();
    TBulletinEleve *b = Carte();
    ASSERT_TRUE(b);
    // The earlier card must not be taken for the current one, although pupil and year agree.
    ASSERT_NE(b->Id, 88101);
    // An evaluation of its own that the earlier card does not have stays.
    Ligne(b, 1, kSvMaths)
        ->GetCompetences()
        ->SetEvaluation(ecole->GetCompetences()->FindById(803), QStringLiteral("NA"));
    ASSERT_TRUE(Ligne(b, 1, kSvMaths)->GetCompetences()->Save());

    // No Save() follows, and the checks below query the table, so the call has to store its rows
    // itself.
    eleve->RecupereCompetencesAncienBulletin();

    const struct
    {
        int periode, matiere, competence;
        const char *evaluation; // null: no row
    } attendus[] = {
        {1, kSvMaths, 801, "A"},     {1, kSvMaths, 802, "CA"},       {1, kSvMaths, 803, "NA"},
        {1, kSvFrancais, 801, "NA"}, {2, kSvMaths, 803, "EC"},       {2, kSvMaths, 801, nullptr},
        {1, kSvGym, 801, nullptr},   {2, kSvFrancais, 801, nullptr},
    };
    for (const auto &a : attendus) {
        SCOPED_TRACE(std::to_string(a.periode) + " " + std::to_string(a.matiere) + " " +
                     std::to_string(a.competence));
        // The copied rows must carry the current card's class subject: what was stored under 9411
        // is looked for under 9401.
        const QString ligne = QStringLiteral(" FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 AND "
                                             "PERIODE_NUM = %2 AND MATIERE_ID = %3 AND COMPETENCE_ID = %4")
                                  .arg(b->Id)
                                  .arg(a.periode)
                                  .arg(a.matiere)
                                  .arg(a.competence);
        // Comparing the count with exactly 1 also catches a row inserted twice.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*)") + ligne).toInt(), a.evaluation ? 1 : 0);
        if (a.evaluation)
            EXPECT_EQ(FirstValue(QStringLiteral("SELECT EVALUATION") + ligne).toString(),
                      QString::fromUtf8(a.evaluation));
    }
    // The earlier card keeps its rows.
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = "
                                  "88101"))
            .toInt(),
        4);
}

// Without a card, or without an earlier one, nothing is read or written.
TEST_F(ServicesBulletin, NoCompetencesWithoutBothCards)
{
    // GetBulletin() would throw in this state, but this call has to return quietly.
    eleve->RecupereCompetencesAncienBulletin(); // no card yet
    TBulletinEleve *b = Carte();
    ASSERT_TRUE(b);
    eleve->RecupereCompetencesAncienBulletin(); // no earlier card
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE_COMPET")).toInt(), 0);
}

} // namespace

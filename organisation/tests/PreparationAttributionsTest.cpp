// Preparing a class code's attribution rows from its class subjects: rows
// created in every sub-class and grid, rows whose subject left deleted at
// once without a teacher, after one question per class code with one.
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_AttributionClasse.h"
#include "organisation/OrganisationSchema.h"
#include "organisation/PreparationAttributions.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Prepares the attribution rows of class 1G after setting its class subjects by SQL, and compares
// the resulting rows as sorted texts. These constants index school.subjectIds, and the same index
// added to 810000 is the key of the class subject's row, which is how a test adds and later
// retires it. Tests load a second TAttributionsClasses to check what reached the database rather
// than what the first collection holds in memory. The subject pointers come from ecole, so it must
// outlive the collections built on it.
enum { kPrepFR = 0, kPrepMATH = 1, kPrepHIST = 2 };

// As the first base class, it registers the schemas before the fixture's constructor body creates
// the TestDataModule.
struct PrepAttribSchemaFirst
{
    PrepAttribSchemaFirst()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterOrganisationSchema();
    }
};

class PreparationAttributions : private PrepAttribSchemaFirst, public ::testing::Test
{
protected:
    // The order matters: the school year is known only once BuildSchoolFixture has run, and both
    // the global year and the TEcole take it.
    PreparationAttributions()
    {
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture();
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // Released in the reverse order of creation, so the school never outlives the data module it
    // was built under.
    ~PreparationAttributions() override
    {
        ecole.reset();
        env.reset();
    }

    // A class subject of 1G's grid 1C, common core or not.
    void MatiereClasse(int matiere, bool tronc)
    {
        // The flag chooses what the preparation makes of the subject: 1 puts it in the common
        // core, 0 leaves it to grid 1C. The index also serves as the position, so MATH is row
        // 810001 at position 1.
        ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                               "MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, FLG_FORMATION_COMMUNE) "
                               "VALUES (%1, '1G', '1C', %2, %3, 2, '0', %4, %5)")
                    .arg(810000 + matiere)
                    .arg(school.year)
                    .arg(school.subjectIds.at(matiere))
                    .arg(matiere)
                    .arg(tronc ? 1 : 0));
    }
    void RetireMatiereClasse(int matiere)
    {
        // Only the class subject goes; attribution rows already made for it stay until the next
        // preparation.
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES WHERE MATIERESCLASSEID = %1").arg(810000 + matiere));
    }
    // The pointer belongs to the current ecole and must not be kept once that is replaced.
    TMatiere *M(int index) { return ecole->GetMatieres()->FindById(school.subjectIds.at(index)); }

    // "sub-class/grid/subject" of every row, sorted.
    QStringList Lignes(TAttributionsClasses &model)
    {
        QStringList t;
        for (int i = 0; i < model.Count(); ++i) {
            TAttributionClasse *a = model.GetItem(i);
            // The text has four parts, the third being CATEGORIE: a common core row reads A//0/
            // and the subject, a row of the grid A/1C/1/ and the subject. Trimming makes a code of
            // blanks read as empty.
            t << a->SOUS_CLASSE + "/" + a->GRILLE_CODE.trimmed() + "/" + QString::number(a->CATEGORIE) + "/" +
                     a->Matiere->LIBELLE_OFFICIEL;
        }
        // Sorted so that the comparison does not depend on the collection's order; expected lists
        // are sorted in the same way.
        t.sort();
        return t;
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(PreparationAttributions, CreatesRowsOfEverySubClassAndGridOnce)
{
    MatiereClasse(kPrepFR, true);
    MatiereClasse(kPrepHIST, false);
    TAttributionsClasses model(school.year, ecole->GetMatieres());
    const TResultatPreparationAttributions r = PrepareAttributionsClasse(model, *ecole, "1G", {});
    const QString fr = M(kPrepFR)->LIBELLE_OFFICIEL, hist = M(kPrepHIST)->LIBELLE_OFFICIEL;
    // The common core subject gets one row per sub-class with no grid, the other one row per
    // sub-class under 1C: two subjects in two sub-classes make four.
    QStringList attendu = {"A//0/" + fr, "B//0/" + fr, "A/1C/1/" + hist, "B/1C/1/" + hist};
    attendu.sort();
    EXPECT_EQ(Lignes(model), attendu);
    EXPECT_EQ(r.creees, 4);
    // Again, and from a fresh load: nothing more.
    EXPECT_EQ(PrepareAttributionsClasse(model, *ecole, "1G", {}).creees, 0);
    // The test never saves the first collection, so a zero here shows that the preparation stored
    // its rows itself.
    TAttributionsClasses relu(school.year, ecole->GetMatieres());
    EXPECT_EQ(PrepareAttributionsClasse(relu, *ecole, "1G", {}).creees, 0);
    EXPECT_EQ(Lignes(relu), attendu);
}

// MATH leaves the common core with a teacher in A only, HIST leaves the grid
// without any: HIST and B's MATH go silently; A's MATH only on "Oui", after
// one question naming MATH once.
TEST_F(PreparationAttributions, SubjectsThatLeftGoAtOnceOrAfterOneQuestion)
{
    // Answering no keeps A's MATH row and yes removes it, so the final list has three rows in the
    // first case and two in the second.
    const struct
    {
        bool reponse;
        bool mathGardeeEnA;
    } cas[] = {{false, true}, {true, false}};
    for (const auto &c : cas) {
        // Both cases share one database, so the rows of the previous one are cleared first,
        // teachers before the attributions they hang on.
        ExecSql(QStringLiteral("DELETE FROM ATTRIB_CLASSE_PROF"));
        ExecSql(QStringLiteral("DELETE FROM ATTRIB_CLASSE"));
        ExecSql(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
        MatiereClasse(kPrepFR, true);
        MatiereClasse(kPrepMATH, true);
        MatiereClasse(kPrepHIST, false);
        TAttributionsClasses model(school.year, ecole->GetMatieres());
        PrepareAttributionsClasse(model, *ecole, "1G", {});
        // The grid is empty because MATH is still in the common core when the row is made.
        TAttributionClasse *mathA = model.Find("1G", "A", "", M(kPrepMATH), M(kPrepMATH)->TYPE_MATIERE,
                                               M(kPrepMATH)->TYPE_SOUSMATIERE);
        ASSERT_TRUE(mathA);
        // Only A's row gets a teacher. The later load must see it, so the addition has to reach
        // the database without a save here.
        ASSERT_TRUE(mathA->AddTeacher(school.teacherIds.at(0)));
        RetireMatiereClasse(kPrepMATH);
        RetireMatiereClasse(kPrepHIST);

        QList<QPair<QString, QStringList>> questions;
        TAttributionsClasses relu(school.year, ecole->GetMatieres());
        const TResultatPreparationAttributions r =
            PrepareAttributionsClasse(relu, *ecole, "1G", [&](const QString &code, const QStringList &matieres) {
                // Records each question before answering, so that the number of calls and the
                // subjects named can be checked afterwards.
                questions.append({code, matieres});
                return c.reponse;
            });
        ASSERT_EQ(questions.size(), 1) << c.reponse;
        EXPECT_EQ(questions.first().first, QStringLiteral("1G"));
        EXPECT_EQ(questions.first().second, QStringList{M(kPrepMATH)->LIBELLE_OFFICIEL});
        const QString fr = M(kPrepFR)->LIBELLE_OFFICIEL;
        QStringList attendu = {"A//0/" + fr, "B//0/" + fr};
        if (c.mathGardeeEnA)
            attendu << "A//0/" + M(kPrepMATH)->LIBELLE_OFFICIEL;
        attendu.sort();
        EXPECT_EQ(Lignes(relu), attendu) << c.reponse;
        // A subject kept by the refusal is reported back to the caller; after a yes the list is
        // empty.
        EXPECT_EQ(r.gardees, c.mathGardeeEnA ? QStringList{M(kPrepMATH)->LIBELLE_OFFICIEL} : QStringList{});
        // The teacher's row shares the fate of its attribution: one is left when MATH is kept,
        // none when it goes.
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM ATTRIB_CLASSE_PROF")).toInt(),
                  c.mathGardeeEnA ? 1 : 0);
    }
}

// Two religions followed in one sub-class give that sub-class a child row of
// each under the philosophy course; another sub-class gets only its own.
TEST_F(PreparationAttributions, TwoReligionsInOneSubClassGiveTwoChildRows)
{
    // The philosophy course is not among the fixture's indexed subjects, so it is found by its
    // short label. The assertion below stops the test if it is missing.
    const int philo = FirstValue(QStringLiteral("SELECT MATIEREID FROM MATIERES WHERE LIBELLE_COURT = 'PHILO'")).toInt();
    ASSERT_GT(philo, 0);
    ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE, "
                           "MATIEREID, NB_HEURE_MATIERE, TYPE_MATIERE, POS, FLG_FORMATION_COMMUNE) "
                           "VALUES (820001, '1G', '1C', %1, %2, 2, '0', 1, 1)")
                .arg(school.year)
                .arg(philo));
    // Sub-class A follows the catholic religion and the moral course, B the
    // catholic one only.
    ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'C' WHERE CLASSE_CODE = '1G' AND ANNEE_SCOLAIRE = %1")
                .arg(school.year));
    // One student of A who has not left moves to M while the others stay on C, which is what gives
    // A two codes. Taking the lowest ETUDE_ID makes the choice the same on each run.
    ExecSql(QStringLiteral("UPDATE ETUDES SET CODE_RELIGION = 'M' WHERE ETUDE_ID = (SELECT MIN(ETUDE_ID) FROM ETUDES "
                           "WHERE CLASSE_CODE = '1G' AND SOUS_CLASSE = 'A' AND ANNEE_SCOLAIRE = %1 AND DATE_SORTIE "
                           "IS NULL)")
                .arg(school.year));
    // The school made by the constructor predates these updates, so a new one is built before the
    // preparation reads it.
    ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(), std::nullopt,
                                     false);
    TAttributionsClasses model(school.year, ecole->GetMatieres());
    PrepareAttributionsClasse(model, *ecole, "1G", {});
    QStringList parSousClasse;
    // Keeps the rows of subject type 1, the course and its children. CODE_LIEN is empty on the
    // course itself, so it reads A/ and its children A/C and A/M.
    for (int i = 0; i < model.Count(); ++i)
        if (model.GetItem(i)->Matiere && model.GetItem(i)->Matiere->TYPE_MATIERE == 1)
            parSousClasse << model.GetItem(i)->SOUS_CLASSE + QLatin1Char('/') + model.GetItem(i)->Matiere->CODE_LIEN;
    parSousClasse.sort();
    EXPECT_EQ(parSousClasse, (QStringList{"A/", "A/C", "A/M", "B/", "B/C"}));
    // Idempotent: the children are not made twice.
    EXPECT_EQ(PrepareAttributionsClasse(model, *ecole, "1G", {}).creees, 0);
}

} // namespace

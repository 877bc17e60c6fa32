/*
 * Tests two lists that combine the pupils' study rows with the subjects of their class: the
 * evaluated modules with their thresholds, and the evaluation types derived from the class's
 * report-card model. The second list also tells whether a subject is a general course or ends in a
 * certifying test. The class subjects come from the base fixture, and the constructor below adds
 * pupils and models to them. The lists are built for one school year after the rows are in place,
 * so a test that changes a model builds a new list.
 */
#include "model/school/tests/catalogues/ClassSubjectsFixture.h"

namespace {

// Study rows: 500 (open, 2024) and 501 (open, of 2023) in "1 D2 3 G"/"G3",
// 502 who left, 503 in "5 P'A"/"X". Report-card models: 526 for "1 D2 3 G"
// in 2024, 527 for "5 P'A", 999 for "1 D2 3 G" in 2023. Religion (101) is
// a technical course, history (105) a module of kind "A".
class PupilSubjectsOfTheYear : public ClassSubjects
{
protected:
    PupilSubjectsOfTheYear()
    {
        Exec(QStringLiteral(
            "INSERT INTO ETUDES (ELEVE_ID, CLASSE_CODE, GRILLE_CODE, ANNEE_SCOLAIRE, DATE_SORTIE) "
            "VALUES (500, '1 D2 3 G', 'G3', 2024, NULL), (501, '1 D2 3 G', 'G3', 2023, NULL), "
            "(502, '1 D2 3 G', 'G3', 2024, '2025-01-10 00:00:00'), (503, '5 P''A', 'X', 2024, NULL)"));
        Exec(QStringLiteral(
            "INSERT INTO BULLETIN_CLASSE (BULLETINCLASSEID, CODEETUDE, CODEGRILLE, MODELEID, "
            "ANNEESCOLAIRE) VALUES (1, '1 D2 3 G', 'G3', 526, 2024), (2, '5 P''A', 'X', 527, 2024), "
            "(3, '1 D2 3 G', 'G3', 999, 2023)"));
        Exec(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '1' WHERE MATIERESCLASSEID = 101"));
        // Kind "1" with threshold 0: religion gets an evaluation type for pupil 503 but does not
        // appear among that pupil's modules. The doubled quote is the SQL form of the apostrophe
        // in the class code.
        Exec(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, SEUIL, TYPE_MATIERE, "
            "FLG_EPREUVE_CERTIF, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES "
            "(112, 3, 2, 0, '1', NULL, '5 P''A', 'X', 2024)"));
    }
};

} // namespace

TEST_F(PupilSubjectsOfTheYear, ModulesAreTheEvaluatedRootsOfEachOpenStudyRow)
{
    TEleveMatiereModules modules(kYear);
    EXPECT_EQ(modules.AnneeScolaire, kYear);
    // Three modules each for 500 and 501 (mathematics, religion, French) and one for 503
    // (mathematics). Pupil 502 has a leaving date and adds none.
    ASSERT_EQ(modules.Count(), 7);
    EXPECT_EQ(modules.GetItem(0)->ELEVE_ID, 500);
    EXPECT_EQ(modules.GetItem(6)->ELEVE_ID, 503);
    for (int i = 0; i < modules.Count(); ++i)
        EXPECT_EQ(modules.GetItem(i)->Id, -1);

    const struct
    {
        int pupil;
        int subject;
        int threshold; // -1: not found
    } cases[] = {
        {500, Maths, 50},    {500, Religion, 50},
        {500, Francais, 50},                        // a threshold competence with a threshold
        {500, Histoire, -1}, {500, Catholique, -1}, // threshold 0, sub-subject
        {501, Maths, 50},                           // a study row of another year
        {502, Maths, -1},                           // left
        {503, Maths, 50},    {503, Religion, -1},
        {999, Maths, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pupil << "/" << c.subject);
        const TEleveMatiereModule *found = modules.Find(c.pupil, c.subject);
        // Using -1 for a missing module keeps it distinct from a module found with threshold 0.
        EXPECT_EQ(found ? found->SEUIL : -1, c.threshold);
    }
}

TEST_F(PupilSubjectsOfTheYear, ReportCardModelsGiveTheEvaluationTypeByKindOfClassSubject)
{
    // Kinds "0" and "1" are translated through the model: most of those listed give 3 and 4, 526
    // gives 3 for both and 522 gives 0 for both, while 525 and 801 come back unchanged.
    const struct
    {
        int model;
        int general;   // mathematics, kind "0"
        int technical; // religion, kind "1"
    } cases[] = {
        {520, 3, 4},     {521, 3, 4}, {522, 0, 0}, {523, 3, 4}, {524, 3, 4},
        {525, 525, 525}, {526, 3, 3}, {527, 3, 4}, {528, 3, 4}, {801, 801, 801},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        Exec(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = %1 WHERE BULLETINCLASSEID = 1")
                 .arg(c.model));
        // Built again on each turn, after the update, so that it reads the model just written.
        TEleveMatieresTypeEval types(kYear);
        EXPECT_EQ(types.GetTypeEvaluation(500, Maths), c.general);
        EXPECT_EQ(types.GetTypeEvaluation(500, Religion), c.technical);
        EXPECT_EQ(types.GetTypeEvaluation(500, Histoire), c.model); // other kinds keep the model
        EXPECT_EQ(types.GetTypeEvaluation(500, Francais), c.model);
        // A pupil who has left and an unknown pupil both give 0, not an error.
        EXPECT_EQ(types.GetTypeEvaluation(502, Maths), 0);
        EXPECT_EQ(types.GetTypeEvaluation(999, Maths), 0);
    }

    TEleveMatieresTypeEval types(kYear);
    // Row 1 still carries the last model of the loop, but pupil 503 depends on row 2 and its model
    // 527.
    EXPECT_EQ(types.GetTypeEvaluation(503, Maths), 3);
    EXPECT_EQ(types.GetTypeEvaluation(503, Religion), 4);
    EXPECT_EQ(types.GetTypeEvaluation(500, Catholique), 0);
    // The year passed in selects the model row: 2023 finds 999, which is returned as it stands.
    EXPECT_EQ(TEleveMatieresTypeEval(2023).GetTypeEvaluation(501, Maths), 999);
}

TEST_F(PupilSubjectsOfTheYear, GeneralCoursesAndCertifyingTestsAreReadFromTheRow)
{
    TEleveMatieresTypeEval types(kYear);
    EXPECT_EQ(types.AnneeScolaire, kYear);
    // Roots with threshold 0 count here, unlike in the modules list: history for 500 and 501 and
    // religion for 503 bring the 7 modules to 10.
    ASSERT_EQ(types.Count(), 10); // 500 and 501: four roots each; 503: two
    EXPECT_EQ(types.GetItem(0)->ELEVE_ID, 500);

    // Only kind "0" is a general course, so religion ("1") and history ("A") are not. The
    // certifying mark belongs to the class's row and not to the subject: mathematics has it for
    // 500 but not for 503.
    const struct
    {
        int pupil;
        int subject;
        bool general;
        bool certifying;
    } cases[] = {
        {500, Maths, true, true},      {500, Religion, false, false}, {500, Histoire, false, false},
        {500, Francais, false, false}, {503, Maths, true, false},     {502, Maths, false, false},
        {999, Maths, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pupil << "/" << c.subject);
        EXPECT_EQ(types.IsCoursGeneral(c.pupil, c.subject), c.general);
        EXPECT_EQ(types.IsEpreuveCertificative(c.pupil, c.subject), c.certifying);
    }
}

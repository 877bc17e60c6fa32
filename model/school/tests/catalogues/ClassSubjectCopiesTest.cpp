/*
 * Checks how a class's subjects are copied from one timetable to another: whole, roots only, from
 * a list named by its codes and year, or from an earlier year. A fixture stores a source
 * timetable, each test copies it into a list for another class or year, and the result is compared
 * as pairs of subject and parent subject. Copies stay in memory until the target is saved, so the
 * test that checks storage saves first and reads the list again.
 */
#include "model/school/tests/catalogues/ClassSubjectsFixture.h"

namespace {

// The timetable of class "SRC", grid "G", 2023: mathematics with every
// setting, a religion course with a religion and a stray history course, a
// language course with two linked languages, and a sports course with a
// girls' course.
class ClassSubjectCopies : public ClassSubjects
{
protected:
    ClassSubjectCopies()
    {
        // Each setting of the mathematics row differs from what an untouched field would hold,
        // such as threshold 40 and function 5, so the tests can tell a copied setting from one
        // left out.
        Exec(QStringLiteral(
            "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, PROFID, PROFID1, FONCTION_ID, "
            "NB_HEURE_MATIERE, CODE_MATIERE, SEUIL, TYPE_MATIERE, MAX_PERIODE, MAX_BILAN, MAX_BILAN2, "
            "FLG_FORMATION_COMMUNE, FLG_GROUPE_ENSEIGNANT, TYPE_EI, TYPE_DIVISION, CODEETUDE, CODEGRILLE, "
            "ANNEESCOLAIRE) VALUES (300, 1, 1, 1, 2, 5, 4, 'M', 40, '7', 20, 30, 50, 1, 1, 1, 0, 'SRC', 'G', "
            "2023)"));
        // ROOT_MATIERECLASSE holds the row identifier of the parent and is NULL for a root. Rows
        // 302 and 303 hang under 301, 305 and 306 under 304, and 308 under 307.
        Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, ROOT_MATIERECLASSE, "
                            "POS, PROFID, SEUIL, "
                            "TYPE_MATIERE, TYPE_DIVISION, CODEETUDE, CODEGRILLE, ANNEESCOLAIRE) VALUES "
                            "(301, 3, NULL, 2, NULL, 50, '0', 1, 'SRC', 'G', 2023), "
                            "(302, 4, 301, 2, 2, 50, '0', 0, 'SRC', 'G', 2023), "
                            "(303, 11, 301, 2, NULL, 50, '0', 0, 'SRC', 'G', 2023), "
                            "(304, 6, NULL, 3, 3, 50, '0', 1, 'SRC', 'G', 2023), "
                            "(305, 7, 304, 3, NULL, 50, '0', 0, 'SRC', 'G', 2023), "
                            "(306, 8, 304, 3, NULL, 50, '0', 0, 'SRC', 'G', 2023), "
                            "(307, 9, NULL, 4, NULL, 50, '0', 2, 'SRC', 'G', 2023), "
                            "(308, 10, 307, 4, 1, 50, '0', 0, 'SRC', 'G', 2023)"));
    }

    // The copies by subject, with the subject of their parent (0 for a root).
    static QList<QPair<int, int>> Arbre(const TMatieresClasse &list)
    {
        // Keeps the order of the list, so comparing two trees checks the order of the subjects as
        // well as their parents.
        QList<QPair<int, int>> tree;
        for (int i = 0; i < list.Count(); ++i) {
            const TMatiereClasse *mc = list.GetItem(i);
            tree.append({mc->Matiere->Id, mc->Parent ? mc->Parent->Matiere->Id : 0});
        }
        return tree;
    }
};

using Tree = QList<QPair<int, int>>;

} // namespace

TEST_F(ClassSubjectCopies, ACopySkipsLinkedLanguagesAndAttachesOnlySameCategorySubSubjects)
{
    // The source is loaded once and copied twice. Had the first copy changed it, the second pass
    // would give another tree.
    auto source = List(QStringLiteral("SRC"), QStringLiteral("G"), 2023);
    for (bool withTeachers : {false, true}) {
        SCOPED_TRACE(withTeachers);
        auto target = List(QStringLiteral("DST"), QStringLiteral("G"));
        target->CopierMatieres(*source, withTeachers);
        // Nine source rows give seven copies. The two linked languages are dropped, and history,
        // stored under religion but of another category, becomes a root.
        EXPECT_EQ(Arbre(*target), (Tree{{Maths, 0},
                                        {Religion, 0},
                                        {Catholique, Religion},
                                        {Histoire, 0},
                                        {Langues, 0},
                                        {EducationPhysique, 0},
                                        {GymFilles, EducationPhysique}}));
        const TMatiereClasse *maths = target->GetItem(0);
        // Identifier -1 and state osNew mark a copy that has no row yet; the row comes with the
        // save below.
        EXPECT_EQ(maths->Id, -1);
        EXPECT_EQ(maths->State, osNew);
        // The copy belongs to the target list although its values come from the source.
        EXPECT_EQ(maths->Owner, target.get());
        EXPECT_DOUBLE_EQ(maths->NB_HEURE_MATIERE, 4);
        EXPECT_EQ(maths->CODE_MATIERE, QStringLiteral("M"));
        EXPECT_EQ(maths->SEUIL, 40);
        EXPECT_EQ(maths->TYPE_MATIERE, 7);
        EXPECT_EQ(maths->POS, 1);
        EXPECT_EQ(maths->MAX_PERIODE, 20);
        EXPECT_EQ(maths->MAX_BILAN, 30);
        EXPECT_EQ(maths->MAX_BILAN2, 50);
        EXPECT_TRUE(maths->FLG_FORMATION_COMMUNE);
        // Not copied: further teachers, functions and the other flags.
        EXPECT_EQ(maths->Professeur1, nullptr);
        // The source row has function 5 and both flags set, so these values show that the copy
        // left them behind.
        EXPECT_EQ(maths->FONCTION_ID, 0);
        EXPECT_FALSE(maths->FLG_GROUPE_ENSEIGNANT);
        EXPECT_FALSE(maths->TYPE_EI);
        // Only the main teacher depends on the argument: teacher 1 for mathematics when asked for,
        // otherwise none.
        EXPECT_EQ(maths->Professeur, withTeachers ? Prof(1) : nullptr);
        // Item 2 is the Catholic religion course, so sub-subjects follow the same rule for their
        // teacher.
        EXPECT_EQ(target->GetItem(2)->Professeur, withTeachers ? Prof(2) : nullptr);
        // A full copy keeps the type of division, unlike the copy of the roots alone.
        EXPECT_EQ(target->GetItem(1)->TYPE_DIVISION, 1);

        ASSERT_TRUE(target->Save());
        auto reread = List(QStringLiteral("DST"), QStringLiteral("G"));
        EXPECT_EQ(Arbre(*reread).size(), 7);
        // Parent and child were both new when saved, so this link holds only if the child was
        // stored with the identifier its parent had just received.
        EXPECT_EQ(reread->FindByMatiere(Sujet(GymFilles))->Parent,
                  reread->FindByMatiere(Sujet(EducationPhysique)));
        // Removes the rows saved by this pass, so that the second one also starts from an empty
        // target. The source has another class code and stays.
        Exec(QStringLiteral("DELETE FROM MATIERES_CLASSES WHERE CODEETUDE = 'DST'"));
    }
}

TEST_F(ClassSubjectCopies, RootCopiesKeepTheirMainTeacherButNotTheirDivision)
{
    auto source = List(QStringLiteral("SRC"), QStringLiteral("G"), 2023);
    auto target = List(QStringLiteral("DST"), QStringLiteral("G"));
    target->CopierMatieresRacines(*source);
    // Selection goes by the stored parent: history has one in the source, so here it is left out,
    // whereas the full copy makes it a root.
    EXPECT_EQ(Arbre(*target), (Tree{{Maths, 0}, {Religion, 0}, {Langues, 0}, {EducationPhysique, 0}}));
    EXPECT_EQ(target->GetItem(0)->Professeur, Prof(1));
    // Item 2 is the language course, whose main teacher is copied without being asked for.
    EXPECT_EQ(target->GetItem(2)->Professeur, Prof(3));
    // The religion course has division type 1 in the source. Its sub-subjects are not copied, and
    // the type returns to 0.
    EXPECT_EQ(target->GetItem(1)->TYPE_DIVISION, 0);
    EXPECT_EQ(target->GetItem(0)->SEUIL, 40);
}

TEST_F(ClassSubjectCopies, CopyingFromAnotherListLoadsIt)
{
    auto target = List(QStringLiteral("DST"), QStringLiteral("G"));
    // The source is named by class code, grid and year, and the call loads that list itself.
    target->CopierDepuis(QStringLiteral("SRC"), QStringLiteral("G"), 2023, true);
    EXPECT_EQ(target->Count(), 7);
    // Item 4 is the language course in the order of the full copy, after mathematics, religion,
    // its sub-subject and history.
    EXPECT_EQ(target->GetItem(4)->Professeur, Prof(3));
    // No row exists for 2021. Copying from an empty timetable neither clears the seven subjects
    // already there nor adds to them.
    target->CopierDepuis(QStringLiteral("SRC"), QStringLiteral("G"), 2021, true);
    EXPECT_EQ(target->Count(), 7);
}

TEST_F(ClassSubjectCopies, EarlierTimetablesAreSoughtUnderOlderCodesAndYears)
{
    // The test and the copy look at the same places: a timetable found is
    // one the copy takes.
    const struct
    {
        const char *classCode;
        const char *gridCode;
        int year;
        // The outcome depends on code and year together: class code "1 D2 3 G" with grid "G3" is
        // found from 2020 to 2023, while "G21" is found in 2023 and 2020 but not in 2022 or 2021.
        bool found;
    } cases[] = {
        {"1 D2 3 G", "G3", 2023, true},    {"1 D2 3 G", "G3", 2022, true},
        {"1 D2 3 G", "G3", 2021, true},    {"1 D2 3 G", "G3", 2020, true},
        {"G21", "G3", 2023, true},         {"G21", "G3", 2020, true},
        {"1 D2 3 G", "F3-G3", 2023, true}, {"G3", "G3", 2023, true},
        {"1 D2 3 G", "G3", 2025, false},   {"1 D2 3 G", "G3", 2019, false},
        {"G21", "G3", 2022, false},        {"1 D2 3 G", "G4", 2023, false},
        {"G21", "G3", 2021, false},        {"1 D2 3 G", "F3-G3", 2022, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.classCode << "/" << c.gridCode << "/" << c.year);
        // Leaves the case's own row as the only one stored, so a find can come from nowhere else.
        Exec(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
        Exec(QStringLiteral(
                 "INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, SEUIL, CODEETUDE, "
                 "CODEGRILLE, ANNEESCOLAIRE) VALUES (1, 2, 1, 50, '%1', '%2', %3)")
                 .arg(QString::fromLatin1(c.classCode), QString::fromLatin1(c.gridCode))
                 .arg(c.year));
        auto list = List();
        // The argument is an older code to search as well; the cases with "G21" as class code are
        // found through it.
        EXPECT_EQ(list->HasAnneePrecedente(QStringLiteral("G21")), c.found);
        list->CopierAnneePrecedente(false, QStringLiteral("G21"));
        // Stops before the first item is read when the count is wrong. A timetable that is not
        // found leaves the list empty and raises no error.
        ASSERT_EQ(list->Count(), c.found ? 1 : 0);
        if (c.found) {
            EXPECT_EQ(list->GetItem(0)->Matiere, Sujet(Francais));
        }
    }
}

TEST_F(ClassSubjectCopies, ThePreviousYearWinsOverOlderOnes)
{
    Exec(QStringLiteral("DELETE FROM MATIERES_CLASSES"));
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID, POS, SEUIL, CODEETUDE, "
                        "CODEGRILLE, ANNEESCOLAIRE) VALUES (1, 2, 1, 50, '1 D2 3 G', 'G3', 2021), "
                        "(2, 1, 1, 50, '1 D2 3 G', 'G3', 2023), (3, 11, 2, 50, '1 D2 3 G', 'G3', 2023)"));
    auto list = List();
    list->CopierAnneePrecedente(true, QString());
    // French is stored for 2021, mathematics and history for 2023. The search stops at the nearest
    // year and does not merge, so French is absent.
    EXPECT_EQ(Arbre(*list), (Tree{{Maths, 0}, {Histoire, 0}}));
}

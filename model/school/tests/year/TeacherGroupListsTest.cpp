/*
 * Checks the lists a loaded school year gives for a subject: the names of its groups under a class
 * code, the pupils of one such group, and the class codes where the subject is taught. The fixture
 * writes class subjects first, then the group rows that point to them by id, and loads the year
 * last so that the object sees both. The tests hand the same pupils of 1G, 3G and 2G to each query
 * and compare the list it fills. Lists are given some content beforehand, because the queries add
 * to what the caller already has.
 */
#include "model/school/Classe_Matieres.h"
#include "model/school/tests/year/TeachingRows.h"

namespace {

// Groups of 1G (Math, Dutch as a course of its own, and Dutch and English
// under "Langue moderne I") and of 3G (Math); 2G has no class subject.
class TeacherGroupLists : public TeachingDb
{
protected:
    // The order matters: a group row needs the id of its class subject, and Load has to come after
    // the inserts. A failed ASSERT here ends the set-up and the test body is not run, so the tests
    // can index the pupil lists without checking sizes again.
    void SetUp() override
    {
        const int math1G = AddClassSubject({SubjectId(Mathematique), SpecialistId(1), "1G", "1C"});
        const int nlSeul1G = AddClassSubject({SubjectId(Neerlandais), 0, "1G", "1C"});
        // The parent has to be inserted first, since its id goes into the two language courses
        // below. Dutch therefore exists twice in 1G, once as a root and once under this course.
        const int lm1 = AddClassSubject({SubjectId(LangueModerneI), 0, "1G", "1C"});
        const int nl1G = AddClassSubject({SubjectId(Neerlandais), SpecialistId(5), "1G", "1C", lm1});
        const int an1G = AddClassSubject({SubjectId(Anglais), SpecialistId(3), "1G", "1C", lm1});
        const int math3G = AddClassSubject({SubjectId(Mathematique), SpecialistId(1), "3G", "3G"});
        // AllOfClass also returns pupils who left, and pupils of other grids of 1G. Both are
        // dropped because the class subjects above are those of grid 1C.
        for (int id : AllOfClass(QStringLiteral("1G")))
            if (!school.leftIds.contains(id) && GridOf(id) == QLatin1String("1C"))
                of1G << id;
        for (int id : AllOfClass(QStringLiteral("3G")))
            if (!school.leftIds.contains(id))
                of3G << id;
        // Pupils who left are kept here: 2G only serves as a class code without groups, and its
        // first pupil as an entry already in a list.
        for (int id : AllOfClass(QStringLiteral("2G")))
            of2G << id;
        // These sizes match the highest indexes used below and in the tests: of1G[2], of3G[1] and
        // of2G[0].
        ASSERT_GE(of1G.size(), 3);
        ASSERT_GE(of3G.size(), 2);
        ASSERT_GE(of2G.size(), 1);
        const QString site = QStringLiteral("CENTRE");
        AddGroupRow(of1G[0], math1G, QStringLiteral("A"), SpecialistId(1), QStringLiteral("1G"), site);
        // The names "A" and "a" differ by case alone and belong to two pupils. One test expects
        // them to count as one name, another expects each to find its own pupil.
        AddGroupRow(of1G[1], math1G, QStringLiteral("a"), 0, QStringLiteral("1G"), site);
        AddGroupRow(of1G[2], math1G, QStringLiteral("B"), 0, QStringLiteral("1G"), site);
        AddGroupRow(of1G[0], nl1G, QStringLiteral("NL"), 0, QStringLiteral("1G"), site);
        AddGroupRow(of1G[1], an1G, QStringLiteral("EN"), 0, QStringLiteral("1G"), site);
        AddGroupRow(of1G[2], nlSeul1G, QStringLiteral("NL seul"), 0, QStringLiteral("1G"), site);
        AddGroupRow(of3G[0], math3G, QStringLiteral("A"), 0, QStringLiteral("3G"), site);
        AddGroupRow(of3G[1], math3G, QStringLiteral("C"), 0, QStringLiteral("3G"), site);
        ecole = Load();
        // The pointers come from ecole, so they can only be used as long as this loaded year is
        // kept.
        for (const QList<int> *ids : {&of1G, &of3G, &of2G})
            for (int id : *ids)
                eleves << ecole->GetEleveById(id);
    }

    TMatiere *Sujet1(Sujet s) const { return ecole->GetMatieres()->FindById(SubjectId(s)); }
    TEleve *Eleve(int id) const { return ecole->GetEleveById(id); }

    QList<int> of1G, of3G, of2G; // 1G: the pupils of grid 1C present
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves; // of 1G, 3G and 2G
};

// Each case starts from avant and ends with apres. With {"X", "b"} for the math of 1G, the rows
// hold A, a and B: "b" already stands for B, and A and a are one name, so only "A" is added and
// the result is {"X", "b", "A"}.
TEST_F(TeacherGroupLists, GroupNamesOfAClassCodeAreAddedOnceIgnoringCase)
{
    const struct
    {
        const char *what;
        Sujet matiere;
        std::optional<Sujet> parent;
        const char *classe;
        QStringList avant, apres;
    } cases[] = {
        {"math of 1G", Mathematique, std::nullopt, "1G", {}, {"A", "B"}},
        {"kept and not repeated", Mathematique, std::nullopt, "1G", {"X", "b"}, {"X", "b", "A"}},
        {"math of 3G", Mathematique, std::nullopt, "3G", {}, {"A", "C"}},
        {"Dutch under the language course", Neerlandais, LangueModerneI, "1G", {}, {"NL"}},
        {"Dutch without its parent: the first course of the subject",
         Neerlandais,
         std::nullopt,
         "1G",
         {},
         {"NL seul"}},
        {"English under the language course", Anglais, LangueModerneI, "1G", {}, {"EN"}},
        {"a class code without the subject", Mathematique, std::nullopt, "2G", {}, {}},
        {"a class code of nobody listed", Mathematique, std::nullopt, "4G", {}, {}},
    };
    for (const auto &c : cases) {
        QStringList liste = c.avant;
        // Without a parent the null pointer asks for the subject as a course of its own, which is
        // why Dutch then gives "NL seul" and not "NL".
        ecole->GetGroupesEleves(eleves, Sujet1(c.matiere), c.parent ? Sujet1(*c.parent) : nullptr,
                                QLatin1String(c.classe), liste);
        EXPECT_EQ(liste, c.apres) << c.what;
    }
}

// Unlike the list of names, this query tells "A" from "a". The class code counts too: group A
// exists in 1G and in 3G, and each code gives only its own pupil.
TEST_F(TeacherGroupLists, PupilsOfAGroupAreThoseOfItsClassCodeUnderTheExactName)
{
    const struct
    {
        const char *what;
        Sujet matiere;
        std::optional<Sujet> parent;
        const char *code, *nom;
        QList<int> apres;
    } cases[] = {
        {"group A of 1G", Mathematique, std::nullopt, "1G", "A", {of1G[0]}},
        {"group a of 1G", Mathematique, std::nullopt, "1G", "a", {of1G[1]}},
        {"group A of 3G", Mathematique, std::nullopt, "3G", "A", {of3G[0]}},
        {"Dutch group", Neerlandais, LangueModerneI, "1G", "NL", {of1G[0]}},
        {"the course of its own is another class subject", Neerlandais, LangueModerneI, "1G", "NL seul", {}},
        {"the course of its own", Neerlandais, std::nullopt, "1G", "NL seul", {of1G[2]}},
        {"unknown name", Mathematique, std::nullopt, "1G", "Z", {}},
    };
    for (const auto &c : cases) {
        // This pupil of 2G is in no group. He must stay first in the result, which shows that
        // pupils are appended and the list is not cleared.
        TEleve *deja = Eleve(of2G[0]);
        QList<TEleve *> liste{deja};
        ecole->GetElevesDuGroupe(eleves, Sujet1(c.matiere), c.parent ? Sujet1(*c.parent) : nullptr,
                                 QLatin1String(c.code), QLatin1String(c.nom), liste);
        QList<TEleve *> expected{deja};
        for (int id : c.apres)
            expected << Eleve(id);
        EXPECT_EQ(liste, expected) << c.what;
    }
}

TEST_F(TeacherGroupLists, ClassCodesAreThoseOfThePupilsWhoseGridHasTheSubject)
{
    // "1G" is there from the start and must not come a second time; only "3G" is added after it.
    QStringList liste{QStringLiteral("1G")};
    ecole->GetCodesGroupesClasses(eleves, Sujet1(Mathematique), liste);
    EXPECT_EQ(liste, (QStringList{QStringLiteral("1G"), QStringLiteral("3G")}));

    liste.clear();
    ecole->GetCodesGroupesClasses(eleves, Sujet1(Anglais), liste);
    EXPECT_EQ(liste, QStringList{QStringLiteral("1G")});

    liste.clear();
    // SetUp adds no class subject for Histoire, so no class code is expected.
    ecole->GetCodesGroupesClasses(eleves, Sujet1(Histoire), liste);
    EXPECT_TRUE(liste.isEmpty());
}

} // namespace

/*
 * Checks which teachers teach in a school year, which subjects each has and which pupils follow
 * them, by class subjects or, with BUL_GROUPE set, by class groups. The fixture writes its rows
 * first, then loads the school and the subject catalogue and hands both to one
 * TProfesseursEffectifs, which the tests query. Expected pupil sets mostly come from OpenStudies,
 * an SQL condition on the same rows, so results are compared with the database and not with ids
 * written out by hand. The queried methods differ in what they do to an output list that already
 * holds something, so several tests seed a list to pin that down.
 */
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/SchoolCollation.h"
#include "model/school/tests/year/TeachingRows.h"

#include <algorithm>

namespace {

using Lines = QList<QPair<QString, TMatiere *>>;

// Assignments of the fixture's secondary school:
//  - Math in 1G by its main teacher;
//  - History in 3G by its main teacher, who shares History in 2G with a
//    pupil of 2G also given to him by name;
//  - Sciences in 4G for two pupils of 4G (and one of 1G) of one teacher;
//  - Dutch under "Langue moderne I" in 3G and under "Langue moderne II" in
//    4G by the same teacher, English under "Langue moderne I" in 3G;
//  - Catholic religion under the philosophical courses in 2G;
//  - a class subject of an unknown teacher, one of the year before;
//  - class groups: Math of 1G, Dutch of 3G (one row per pupil of 3G, left
//    or not), a group without teacher, a 2G pupil put in 1G's Math.
class EffectiveTeachers : public TeachingDb
{
protected:
    // The teacher ids used here are members with default initialisers, so they are set before this
    // body runs and after the TeachingDb base that provides school. A parent subject's row must be
    // added before its variants, because the id returned for it is what the variants' rows take as
    // parent.
    EffectiveTeachers()
    {
        // Languages and choices alternate by pupil, so that each variant
        // keeps part of its class.
        auto alterne = [](const QString &classe, const char *colonne, const char *pair, const char *impair) {
            // The position in this list decides the value: indexes 0, 2, 4 get pair and 1, 3, 5
            // get impair. Pupils who left count as well, and a class needs at least two pupils for
            // both values to occur.
            const QList<int> ids = AllOfClass(classe);
            for (int i = 0; i < ids.size(); ++i)
                Exec(QStringLiteral("UPDATE ETUDES SET %1 = '%2' WHERE ELEVE_ID = %3 AND ANNEE_SCOLAIRE = %4")
                         .arg(QLatin1String(colonne), QLatin1String(i % 2 ? impair : pair))
                         .arg(ids[i])
                         .arg(kYear));
        };
        alterne(QStringLiteral("3G"), "CODE_LANGUE", "N", "A");
        alterne(QStringLiteral("4G"), "CODE_LANGUE_2", "N", "A");
        alterne(QStringLiteral("2G"), "CODE_RELIGION", "C", "M");

        // The tests find the new subject by this id through Matiere(int), where the others go
        // through a Sujet constant.
        langueModerneII = DataModule1->NextCounter(QStringLiteral("MATIERES"));
        Exec(QStringLiteral(
                 "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, LIBELLE_COURT, TYPE_MATIERE, "
                 "CODE_LIEN, TYPE_SOUSMATIERE) VALUES (%1, 'Langue moderne II', 'LM2', '2', '', '2')")
                 .arg(langueModerneII));

        math1G = AddClassSubject({SubjectId(Mathematique), tMath, "1G", "1C"});
        AddClassSubject({SubjectId(Histoire), tHistoire, "3G", "3G"});
        const int hist2G = AddClassSubject({SubjectId(Histoire), 0, "2G", "2C", 0, true});
        pupil2G = AllOfClass(QStringLiteral("2G")).first();
        // The History case expects all open pupils of 2G, so naming this one must neither narrow
        // the class to him nor list him twice.
        AddSharedTeacher(hist2G, tHistoire, {pupil2G});

        const QList<int> of4G = AllOfClass(QStringLiteral("4G"));
        restricted = {of4G.at(0), of4G.at(2)};
        const int sc4G = AddClassSubject({SubjectId(Sciences), 0, "4G", "4G"});
        // The 1G pupil is outside this row's class code, 4G. The Sciences case expects the two
        // restricted pupils and not him.
        AddSharedTeacher(sc4G, tSciences, {restricted.at(0), restricted.at(1), AllOfClass("1G").first()});

        // Both language rows of 3G hang under this parent, and CODE_LANGUE tells which pupils
        // follow which. In 4G, under lm2, CODE_LANGUE_2 does so.
        const int lm1 = AddClassSubject({SubjectId(LangueModerneI), 0, "3G", "3G"});
        nl3G = AddClassSubject({SubjectId(Neerlandais), tLangues, "3G", "3G", lm1});
        AddClassSubject({SubjectId(Anglais), tAnglais, "3G", "3G", lm1});
        const int lm2 = AddClassSubject({langueModerneII, 0, "4G", "4G"});
        AddClassSubject({SubjectId(Neerlandais), tLangues, "4G", "4G", lm2});

        const int philo = AddClassSubject({SubjectId(CoursPhilosophiques), 0, "2G", "2C"});
        AddClassSubject({SubjectId(ReligionCatholique), tReligion, "2G", "2C", philo});

        // Neither of these two rows may add a teacher to the year's list: the first id belongs to
        // nobody and the second row to the year before. teacherIds.at(2) is queried later as the
        // teacher without subjects.
        AddClassSubject({SubjectId(Francais), 999999, "5G", "5G SC"});
        AddClassSubject({SubjectId(Francais), school.teacherIds.at(2), "5G", "5G SC", 0, false, kYear - 1});

        for (int pupil : AllOfClass(QStringLiteral("1G")))
            AddGroupRow(pupil, math1G, QStringLiteral("M1"), tGroupeMath, "1G", "CENTRE");
        // Same group and teacher as the 1G rows above, but a pupil of 2G: the group-mode test
        // expects him to be left out.
        AddGroupRow(pupil2G, math1G, QStringLiteral("M1"), tGroupeMath, "1G", "CENTRE");
        // Pupils of both languages get a row, so membership of the group gives too many: the
        // language filter must still cut the list down to CODE_LANGUE 'N'.
        for (int pupil : AllOfClass(QStringLiteral("3G")))
            AddGroupRow(pupil, nl3G, QStringLiteral("NL"), tGroupeNl, "3G", "CENTRE");
        // Teacher id 0 means none, so this group may not add anybody to the teachers listed in
        // group mode.
        AddGroupRow(AllOfClass(QStringLiteral("3G")).first(), math1G, QStringLiteral("X"), 0, "3G", "CENTRE");

        // Loading comes after the last insert, since the tests expect all the rows above to be in
        // the school. effectifs then works on plain pointers to ecole and matieres.
        ecole = Load();
        matieres = std::make_unique<TMatieres>();
        effectifs = std::make_unique<TProfesseursEffectifs>(ecole.get(), matieres.get());
    }

    TProfesseur *Prof(int id) const { return ecole->GetProfesseurs()->FindById(id); }
    // Looks in the same catalogue that effectifs was given. The tests compare subject pointers and
    // not ids, so a subject taken from a second TMatieres would not match.
    TMatiere *Matiere(int id) const { return matieres->FindById(id); }
    TMatiere *Matiere(Sujet s) const { return Matiere(SubjectId(s)); }

    // Keeps the order and any repeats, so the result's size can reveal a teacher listed twice. The
    // teacher of each entry is dereferenced, so the list may not hold a null one.
    static QList<int> ProfIds(const QList<QPair<QString, TProfesseur *>> &liste)
    {
        QList<int> ids;
        for (const auto &l : liste)
            ids << l.second->Id;
        return ids;
    }

    // The six specialists must be different teachers, because the first test compares the length
    // of the list with these six ids.
    const int tMath = SpecialistId(1);
    const int tHistoire = SpecialistId(2);
    const int tSciences = SpecialistId(4);
    const int tLangues = SpecialistId(5);
    const int tAnglais = SpecialistId(3);
    const int tReligion = SpecialistId(0);
    const int tGroupeMath = school.teacherIds.at(0);
    const int tGroupeNl = school.teacherIds.at(1);
    int langueModerneII = 0;
    int math1G = 0;
    int nl3G = 0;
    int pupil2G = 0;
    QList<int> restricted;
    // The order of these three matters: members are destroyed in reverse, so effectifs goes before
    // the school and the catalogue it was built on.
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TMatieres> matieres;
    std::unique_ptr<TProfesseursEffectifs> effectifs;
};

// Both modes run on the same TProfesseursEffectifs with the flag switched in between, so the
// second result must follow the flag's new value and not what the first call found.
TEST_F(EffectiveTeachers, TheYearsTeachersComeFromTheClassGroupsOnlyInGroupMode)
{
    struct Case
    {
        bool groupes;
        QList<int> attendus;
    };
    const Case cases[] = {
        {false, {tMath, tHistoire, tSciences, tLangues, tAnglais, tReligion}},
        {true, {tGroupeMath, tGroupeNl}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groupes ? "class groups" : "class subjects");
        GlobalParams.BUL_GROUPE = c.groupes;
        // The call must replace this entry, not add to it: the loops below dereference each
        // teacher, and this one is null.
        QList<QPair<QString, TProfesseur *>> liste{{QStringLiteral("reste"), nullptr}};
        effectifs->GetListeProfesseurs(liste);
        const QList<int> ids = ProfIds(liste);
        // Sets hide order and repeats, hence the size check that follows: tLangues has rows in 3G
        // and in 4G, and listing that teacher twice would give seven ids instead of six.
        EXPECT_EQ(QSet<int>(ids.cbegin(), ids.cend()), QSet<int>(c.attendus.cbegin(), c.attendus.cend()));
        EXPECT_EQ(ids.size(), c.attendus.size()) << "a teacher met in several assignments is listed once";
        for (const auto &l : liste)
            EXPECT_EQ(l.first, l.second->GetFullName());
        // The comparison is strict, so two teachers with the same name may stand side by side in
        // either order.
        EXPECT_TRUE(std::is_sorted(liste.cbegin(), liste.cend(), [](const auto &a, const auto &b) {
            return CompareTextLocale(a.first, b.first, Qt::CaseInsensitive) < 0;
        }));
    }
}

// The three output lists run in parallel: entry i of the subjects, pupils and parents belongs
// together. A subject under a parent is labelled with both names, and one without a parent appears
// as its own parent, as History does.
TEST_F(EffectiveTeachers, ATeachersSubjectsCarryTheirPupilsAndParents)
{
    const QString lm1Nl = QStringLiteral("Langue moderne I : Néerlandais");
    const QString lm2Nl = QStringLiteral("Langue moderne II : Néerlandais");
    const QString histoire = Matiere(Histoire)->LIBELLE_OFFICIEL;
    const QString catholique = QStringLiteral("Cours philosophiques : Religion catholique");
    struct Case
    {
        const char *what;
        int prof;
        Lines sujets;
        QList<QSet<int>> eleves;
        Lines parents;
    };
    // The Dutch case shows that an entry stands for a subject and its parent together: the same
    // subject object comes twice, once with pupils of 3G chosen by CODE_LANGUE and once with
    // pupils of 4G chosen by CODE_LANGUE_2.
    const Case cases[] = {
        {"main teacher and sharing teacher of one subject: one entry with both classes",
         tHistoire,
         {{histoire, Matiere(Histoire)}},
         {OpenStudies("CLASSE_CODE IN ('2G', '3G')")},
         {{histoire, Matiere(Histoire)}}},
        {"one subject under two parents: one entry each, each with its own language",
         tLangues,
         {{lm1Nl, Matiere(Neerlandais)}, {lm2Nl, Matiere(Neerlandais)}},
         {OpenStudies("CLASSE_CODE = '3G' AND CODE_LANGUE = 'N'"),
          OpenStudies("CLASSE_CODE = '4G' AND CODE_LANGUE_2 = 'N'")},
         {{lm1Nl, Matiere(LangueModerneI)}, {lm2Nl, Matiere(langueModerneII)}}},
        {"philosophical course",
         tReligion,
         {{catholique, Matiere(ReligionCatholique)}},
         {OpenStudies("CLASSE_CODE = '2G' AND CODE_RELIGION = 'C'")},
         {{catholique, Matiere(CoursPhilosophiques)}}},
        {"pupils given by name, of the subject's class code only",
         tSciences,
         {{Matiere(Sciences)->LIBELLE_OFFICIEL, Matiere(Sciences)}},
         {QSet<int>(restricted.cbegin(), restricted.cend())},
         {{Matiere(Sciences)->LIBELLE_OFFICIEL, Matiere(Sciences)}}},
        {"a teacher who teaches nothing this year", school.teacherIds.at(2), {}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists start with a leftover entry that must be gone after the call, even for the
        // teacher whose result is empty.
        Lines sujets{{QStringLiteral("reste"), nullptr}};
        Lines parents{{QStringLiteral("reste"), nullptr}};
        QList<QList<TEleve *>> eleves;
        effectifs->GetMatieresProfesseur(sujets, eleves, Prof(c.prof), parents);
        EXPECT_EQ(sujets, c.sujets);
        EXPECT_EQ(parents, c.parents);
        // Must stop the test on a mismatch, because the loop runs to the result's size and indexes
        // the expected list with it.
        ASSERT_EQ(eleves.size(), c.eleves.size());
        for (int i = 0; i < eleves.size(); ++i) {
            // An empty expected set would match an empty result and prove nothing.
            EXPECT_FALSE(c.eleves[i].isEmpty());
            EXPECT_EQ(Ids(eleves[i]), c.eleves[i]) << i;
            EXPECT_EQ(Ids(eleves[i]).size(), eleves[i].size()) << "each pupil once";
        }
    }
    // Dutch has just been reported under two parents. Writing either of them into the shared
    // subject would show here.
    EXPECT_EQ(Matiere(Neerlandais)->MatiereParent, nullptr) << "the catalogue's subjects are left as loaded";
}

TEST_F(EffectiveTeachers, VariantsKeepThePupilsOfTheirLanguageOrChoiceAndNoPupilWhoLeft)
{
    // AllOfClass also returns pupils who left, so crossing it with leftIds finds the one the
    // variants must drop. His language is 'N', so it is his departure and not the language filter
    // that keeps him out of the Dutch list.
    const QList<int> left3G = [&] {
        QList<int> ids;
        for (int id : AllOfClass(QStringLiteral("3G")))
            if (school.leftIds.contains(id))
                ids << id;
        return ids;
    }();
    ASSERT_EQ(left3G.size(), 1);
    ASSERT_EQ(
        Scalar(QStringLiteral("SELECT CODE_LANGUE FROM ETUDES WHERE ELEVE_ID = %1").arg(left3G.first())),
        QVariant(QStringLiteral("N")))
        << "the pupil who left would be kept by the Dutch variant";
    struct Case
    {
        const char *what;
        int prof;
        Sujet matiere;
        int parent; // a subject id, 0 for none
        QSet<int> attendus;
        QSet<int> ensemble; // the pupils among whom the variant chooses
    };
    // With parent 0, Dutch is expected with the open pupils of 3G and 4G whatever their language,
    // while Catholic religion is filtered on CODE_RELIGION even without its parent. The language
    // column thus depends on the parent, and the religion column does not.
    const Case cases[] = {
        {"Dutch as first language", tLangues, Neerlandais, SubjectId(LangueModerneI),
         OpenStudies("CLASSE_CODE = '3G' AND CODE_LANGUE = 'N'"), OpenStudies("CLASSE_CODE = '3G'")},
        {"Dutch as second language", tLangues, Neerlandais, langueModerneII,
         OpenStudies("CLASSE_CODE = '4G' AND CODE_LANGUE_2 = 'N'"), OpenStudies("CLASSE_CODE = '4G'")},
        {"Dutch under any parent", tLangues, Neerlandais, 0,
         OpenStudies("(CLASSE_CODE = '3G' OR CLASSE_CODE = '4G')"),
         OpenStudies("CLASSE_CODE IN ('3G', '4G')")},
        {"English", tAnglais, Anglais, SubjectId(LangueModerneI),
         OpenStudies("CLASSE_CODE = '3G' AND CODE_LANGUE = 'A'"), OpenStudies("CLASSE_CODE = '3G'")},
        {"Catholic religion, with or without its parent", tReligion, ReligionCatholique, 0,
         OpenStudies("CLASSE_CODE = '2G' AND CODE_RELIGION = 'C'"), OpenStudies("CLASSE_CODE = '2G'")},
        {"History, of the main and the sharing teacher", tHistoire, Histoire, 0,
         OpenStudies("CLASSE_CODE IN ('2G', '3G')"), OpenStudies("CLASSE_CODE IN ('2G', '3G')")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QList<TEleve *> eleves;
        effectifs->GetElevesMatiere(eleves, Prof(c.prof), Matiere(c.matiere),
                                    c.parent ? Matiere(c.parent) : nullptr);
        EXPECT_FALSE(c.attendus.isEmpty());
        EXPECT_EQ(Ids(eleves), c.attendus);
        EXPECT_EQ(Ids(eleves).size(), eleves.size());
        EXPECT_FALSE(Ids(eleves).contains(left3G.first()));
        // Tests the expectation itself: the filtered set must lie within the pupils it is chosen
        // from.
        EXPECT_TRUE(c.ensemble.contains(c.attendus));
    }
    // The languages really split the class: neither filter keeps everybody.
    EXPECT_LT(OpenStudies("CLASSE_CODE = '3G' AND CODE_LANGUE = 'N'").size(),
              OpenStudies("CLASSE_CODE = '3G'").size());
    EXPECT_LT(OpenStudies("CLASSE_CODE = '4G' AND CODE_LANGUE_2 = 'N'").size(),
              OpenStudies("CLASSE_CODE = '4G'").size());
}

TEST_F(EffectiveTeachers, ClassesOfAPupilListAndItsPupilsOfOneClass)
{
    // This list is extended, not replaced as the teacher and subject lists are: the null entry
    // stays first and the two sub-classes of 1G follow, which makes three. The size assertion also
    // protects the indexes 1 and 2 used further down.
    QList<TClasse *> classes{nullptr};
    effectifs->GetClassesMatiere(classes, Prof(tMath), Matiere(Mathematique));
    ASSERT_EQ(classes.size(), 3) << "added to what the list held";
    EXPECT_EQ(classes.first(), nullptr);
    QStringList libelles;
    for (int i = 1; i < classes.size(); ++i)
        libelles << classes[i]->ClasseCode + classes[i]->SousClasse;
    // Sorted because the test leaves open in which order the classes are added.
    libelles.sort();
    EXPECT_EQ(libelles, QStringList({QStringLiteral("1GA"), QStringLiteral("1GB")}));

    QList<TEleve *> deMath;
    effectifs->GetElevesMatiere(deMath, Prof(tMath), Matiere(Mathematique));
    // Both lists are cut from the one Math list, so the sub-class must count and not just the
    // class code 1G that the two share.
    for (TClasse *classe : {classes[1], classes[2]}) {
        QList<TEleve *> eleves;
        TProfesseursEffectifs::GetElevesClasse(eleves, deMath, classe);
        EXPECT_EQ(
            Ids(eleves),
            OpenStudies(QStringLiteral("CLASSE_CODE = '1G' AND SOUS_CLASSE = '%1'").arg(classe->SousClasse)));
    }
}

TEST_F(EffectiveTeachers, InGroupModeThePupilsAreThoseOfTheTeachersGroupsInTheirOwnGrid)
{
    GlobalParams.BUL_GROUPE = true;
    const QString lm1Nl = QStringLiteral("Langue moderne I : Néerlandais");
    Lines sujets, parents;
    QList<QList<TEleve *>> eleves;
    effectifs->GetMatieresProfesseur(sujets, eleves, Prof(tGroupeNl), parents);
    EXPECT_EQ(sujets, Lines({{lm1Nl, Matiere(Neerlandais)}}));
    EXPECT_EQ(parents, Lines({{lm1Nl, Matiere(LangueModerneI)}}));
    ASSERT_EQ(eleves.size(), 1);
    EXPECT_EQ(Ids(eleves[0]), OpenStudies("CLASSE_CODE = '3G' AND CODE_LANGUE = 'N'"));

    // The 2G pupil's row names a class subject of another grid than his.
    QList<TEleve *> deMath;
    effectifs->GetElevesMatiere(deMath, Prof(tGroupeMath), Matiere(Mathematique));
    EXPECT_EQ(Ids(deMath), OpenStudies("CLASSE_CODE = '1G'"));
    EXPECT_FALSE(Ids(deMath).contains(pupil2G));

    // Outside its groups, the main teacher of 1G's Math teaches nothing.
    effectifs->GetMatieresProfesseur(sujets, eleves, Prof(tMath), parents);
    EXPECT_TRUE(sujets.isEmpty());
}

// Without a teacher the two methods treat their output differently: GetMatieresProfesseur leaves
// its lists as they were, old entry included, while GetElevesMatiere empties its list. Code that
// reuses a list must allow for both.
TEST_F(EffectiveTeachers, NoTeacherAsksNothing)
{
    Lines sujets{{QStringLiteral("reste"), nullptr}};
    Lines parents = sujets;
    QList<QList<TEleve *>> eleves;
    effectifs->GetMatieresProfesseur(sujets, eleves, nullptr, parents);
    EXPECT_EQ(sujets.size(), 1);
    EXPECT_EQ(parents.size(), 1);
    EXPECT_TRUE(eleves.isEmpty());

    QList<TEleve *> restants{ecole->GetEleveById(pupil2G)};
    effectifs->GetElevesMatiere(restants, nullptr, Matiere(Histoire));
    EXPECT_TRUE(restants.isEmpty());
}

} // namespace

/*
 * Checks, table by table, the functions that turn grid codes, or a study year and class type, into
 * French wording and codes. An empty expected text means that the function has nothing to say for
 * that input, which is a result to keep like the others. Checks go on after a failure and name
 * their row or input, so one wrong wording doesn't hide the next. The functions get all their
 * input as arguments, so the cases need no setup and no order.
 */
#include "core/GridCodes.h"

#include <gtest/gtest.h>

namespace {
// Literals hold accents as UTF-8. An empty literal compares equal to a null QString too, so the
// tables don't tell the two apart.
QString U(const char *s)
{
    return QString::fromUtf8(s);
}
} // namespace

// Each row: the code and what the four code readers give for it.
TEST(GridCodes, EveryColumnWithItsFallbacks)
{
    // The four readers know different sets of codes, so a code found by one may be empty in
    // another: "1 DQ C2D P" has a phrase only. Falling back isn't general either. The label of "R
    // D3 7 TQ" is the official wording, article included, while "R DQ 4 P" has an official wording
    // but no label. A change to one reader's table must not be assumed to reach the others.
    const struct
    {
        const char *code, *officiel, *phrase, *libelle, *court;
    } cases[] = {
        {"1 D1 1C", "la première année commune", "première année commune", "1re année commune", "G11OB"},
        {"1 D1 2S", "l'année supplémentaire organisée à l'issue du premier degré",
         "année supplémentaire organisée à l'issue du premier degré", "2e année supplémentaire", "G13"},
        {"1 D2 3 TT", "la troisième année", "troisième année", "3e année technique de transition", "G21"},
        {"1 D3 7 P", "la septième année", "septième année", "7e année professionnelle", "P33"},
        {"1 D3 7B P", "la septième année", "septième année", "7e année professionnelle", "P33"},
        {"1 D3 7S G", "la septième année préparatoire à l'enseignement supérieur",
         "septième année préparatoire à l'enseignement supérieur",
         "7e année préparatoire à l'enseignement supérieur", ""},
        {"DASPA", "la classe passerelle", "classe passerelle", "classe passerelle", "G11AP"},
        {"1 DQ 4C P", "la quatrième année complémentaire", "quatrième complémentaire",
         "4e année complémentaire professionnelle", ""},
        {"1 DQ 5 P", "la cinquième année", "cinquième année", "5e année professionnelle (CPU)", ""},
        {"R D3 7 TQ", "la septième année", "septième année", "la septième année", ""},
        {"R DQ 4 P", "la quatrième année", "quatrième année", "", ""},
        {"1 D3 3C TQ", "L'année complémentaire au troisième degré de qualification (C3D)", "", "", ""},
        {"1 DQ C2D P", "", "quatrième année", "", ""},
        {"1 DQ 7 TQ", "", "", "7e année technique de qualification", ""},
        // older short codes: their own wording, not their current code's
        {"G13", "l'année complémentaire organisée à l'issue de la deuxième année",
         "année complémentaire organisée à l'issue de la deuxième année",
         "année complémentaire organisée à l'issue de la deuxième année", ""},
        {"T33", "la septième année qualifiante", "septième année qualifiante", "septième année qualifiante", ""},
        {"G11AP", "", "classe passerelle", "classe passerelle", ""},
        // compact codes: the wording of the code they are made from, for the
        // year labels only
        {"1D23TQ", "la troisième année", "troisième année", "", ""},
        {"1D37BP", "la septième année", "septième année", "", ""},
        {"RD23P", "la troisième année", "troisième année", "", ""},
        {"1D43P", "la troisième année", "troisième année", "", ""},
        {"1DQ4P", "", "", "", ""}, // not one of the compact codes
        {"4SL", "la quatrième année complémentaire", "quatrième année complémentaire", "", ""},
        {"7SP", "la septième année complémentaire", "septième année complémentaire", "", ""},
        // exact comparison
        {"1d11c", "", "", "", ""},
        {"1 D1 1C ", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        const QString code = U(c.code);
        EXPECT_EQ(GetOfficialYearLabel(code), U(c.officiel));
        EXPECT_EQ(GridCodeToYearPhrase(code), U(c.phrase));
        EXPECT_EQ(GridCodeToYearLabel(code), U(c.libelle));
        EXPECT_EQ(GridCodeToShortCode(code), U(c.court));
    }
}

TEST(GridCodes, StudyYearsByNumberAndClassType)
{
    // Label, words and grid code are filled independently. Year 7 of type 5 has a label and words
    // but no grid code, while year 2 of type 9 has only a grid code. Year 7 of type 2 gives "1 D3
    // 7B P", not the plain "1 D3 7 P". Numbers outside a type's range, such as year 4 of type 10
    // or year 8 of type 2, give three empty texts.
    const struct
    {
        int annee, type;
        const char *libelle, *mots, *grille;
    } cases[] = {
        {1, 6, "1re année commune", "première année commune", "1 D1 1C"},
        {2, 7, "année supplémentaire organisée à l'issue du premier degré",
         "année supplémentaire organisée à l'issue du premier degré", "1 D1 2S"},
        {2, 8, "2e année différenciée", "deuxième année différenciée", "1 D1 2D"},
        {2, 9, "", "", "1 D1 2DS"},
        {3, 8, "3e année de différenciation et d'orientation", "troisième année de différenciation et d'orientation",
         "1 D2 3 SDO"},
        {3, 1, "3e année générale", "troisième année", "1 D2 3 G"},
        {4, 2, "4e année professionnelle", "quatrième année", "1 D2 4 P"},
        {5, 3, "5e année technique de qualification", "cinquième année", "1 D3 5 TQ"},
        {6, 4, "6e année technique de transition", "sixième année", "1 D3 6 TT"},
        {4, 5, "4e année professionnelle", "quatrième année", ""},
        {7, 2, "7e année professionnelle", "septième année", "1 D3 7B P"},
        {7, 3, "7e année technique de qualification", "septième année qualifiante", "1 D3 7 TQ"},
        {7, 5, "7e année professionnelle", "septième année", ""},
        {0, 0, "classe passerelle", "classe passerelle", "DASPA"},
        {0, 1, "classe passerelle", "classe passerelle", ""},
        {1, 11, "1re année primaire", "", ""},
        {6, 11, "6e année primaire", "", ""},
        {3, 10, "3e année maternelle", "", ""},
        {4, 10, "", "", ""},
        {7, 1, "", "", ""},
        {1, 1, "", "", ""},
        {8, 2, "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.annee << "/" << c.type);
        EXPECT_EQ(StudyYearLabel(c.annee, c.type), U(c.libelle));
        EXPECT_EQ(StudyYearWords(c.annee, c.type), U(c.mots));
        EXPECT_EQ(StudyYearToGridCode(c.annee, c.type), U(c.grille));
    }
}

TEST(GridCodes, TheSeventhYearOfAlternanceByItsSubKind)
{
    // The sub-kind counts only for year 7 of type 5: 2 gives professionnelle, 3 technique de
    // qualification, and 0 gives nothing, where StudyYearLabel answers professionnelle for the
    // same year and type. For year 3 of type 1 a sub-kind of 3 changes nothing. Year 1 of type 11
    // is empty here, although StudyYearLabel names it.
    const struct
    {
        int annee, type, sousType;
        const char *libelle;
    } cases[] = {
        {7, 5, 2, "7e année professionnelle"},
        {7, 5, 3, "7e année technique de qualification"},
        {7, 5, 0, ""},
        {7, 2, 0, "7e année professionnelle"},
        {3, 1, 3, "3e année générale"},
        {0, 10, 0, "classe passerelle"},
        {1, 11, 0, ""},
        {2, 10, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.annee << "/" << c.type << "/" << c.sousType);
        EXPECT_EQ(StudyYearLabelSeventh(c.annee, c.type, c.sousType), U(c.libelle));
    }
}

TEST(GridCodes, TrainingYearWordsOfTheArticle45Alternance)
{
    // Fills the struct by position, so the argument order must follow its fields.
    auto etude = [](int flg, const char *classe, const char *grille, int cefa) {
        return TEtudeAlternance{flg, U(classe), U(grille), cefa};
    };
    // Either the flag or a class such as "5 P 45" puts the pupil in the alternance. The last
    // number then picks the training year and the grid code the degree: "R D3 5 P" with 2 gives
    // the second year at the third degree. "R DQ 4 P" holds no degree number, so that part is left
    // off. A training year of 3 gives no words, and doesn't fall back to the ordinary ones.
    const struct
    {
        TEtudeAlternance etude;
        const char *mots;
    } cases[] = {
        {etude(1, "4P", "R D2 3 P", 1), "première année de formation au deuxième degré"},
        {etude(0, "5 P 45", "R D3 5 P", 2), "deuxième année de formation au troisième degré"},
        {etude(1, "4P", "R DQ 4 P", 2), "deuxième année de formation"},
        {etude(1, "4P", "R D2 3 P", 3), ""},
        {etude(0, "4P", "R D2 4 P", 1), "quatrième année"}, // not in the alternance: the year's words
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mots);
        // Year 4 and type 5 stay fixed, so differences in wording come from the study alone.
        EXPECT_EQ(StudyYearWordsForPupil(4, 5, &c.etude), U(c.mots));
    }
    // Without a study the ordinary words of the year are used.
    EXPECT_EQ(StudyYearWordsForPupil(4, 5, nullptr), QStringLiteral("quatrième année"));
}

TEST(GridCodes, KindsDegreesAndFormsOfACode)
{
    // These tests compare exactly, case and spaces included: "daspa" and "S1 " fail, and of the
    // two R forms only "R D3 3 C P", with its inner space, counts as third complementary.
    EXPECT_TRUE(IsOrdinaryGridCode(QStringLiteral("1 D3 7B P")));
    EXPECT_TRUE(IsOrdinaryGridCode(QStringLiteral("DASPA")));
    EXPECT_FALSE(IsOrdinaryGridCode(QStringLiteral("daspa")));
    EXPECT_FALSE(IsOrdinaryGridCode(QStringLiteral("1 D3 7S G")));
    for (const char *code : {"1 D3 3C P", "1 D3 3C TQ", "R D3 3 C P"})
        EXPECT_TRUE(IsThirdComplementaryGridCode(U(code))) << code;
    EXPECT_FALSE(IsThirdComplementaryGridCode(QStringLiteral("R D3 3C P")));
    for (const char *code : {"1 DI S1", "S1", "CF4 S1"})
        EXPECT_TRUE(IsS1GridCode(U(code))) << code;
    EXPECT_FALSE(IsS1GridCode(QStringLiteral("S1 ")));

    // The degree is the digit after a D: "1 D2 D3 P" gives 3, and DASPA gives 0 as no digit
    // follows its D. The kind comes from letters found anywhere in the code, 2 for P and 3 for T,
    // and decides both forms of the adjective.
    const struct
    {
        const char *code;
        int degre, sorte;
        const char *forme, *formeFeminin;
    } codes[] = {
        {"1 D4 3C P", 4, 2, "professionnel", "professionnelle"},
        {"DASPA", 0, 2, "professionnel", "professionnelle"}, // its P counts
        {"1 D2 D3 P", 3, 2, "professionnel", "professionnelle"},
        {"1 D1 1C", 1, 0, "", ""},
        {"1 D2 3 TQ", 2, 3, "technique", "technique"},
        {"TP", 0, 3, "technique", "technique"}, // T wins over P
    };
    for (const auto &c : codes) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DegreeFromGridCode(U(c.code)), c.degre);
        EXPECT_EQ(FormKindFromCode(U(c.code)), c.sorte);
        EXPECT_EQ(FormeFromCode(U(c.code)), U(c.forme));
        EXPECT_EQ(FormeFemininFromCode(U(c.code)), U(c.formeFeminin));
    }

    // Indexed by the form and section number: 4 reads as technique and qualification. Only 1 to 6
    // have a meaning; 0 and 7 check that both ends give empty text.
    const char *formes[] = {"", "général", "technique", "artistique", "technique", "artistique", "professionnel", ""};
    const char *sections[] = {"", "transition", "transition", "transition", "qualification", "qualification",
                              "qualification", ""};
    for (int n = 0; n <= 7; ++n) {
        EXPECT_EQ(FormeFromFormeSection(n), U(formes[n])) << n;
        EXPECT_EQ(SectionFromFormeSection(n), U(sections[n])) << n;
    }

    // Types 2 and 3 fix the code without a grid. Type 5 reads it from the grid, and the alternance
    // flag turns "R D2 3 P" from P into ALT45. Type 1 gives nothing, even with a TQ grid and the
    // flag set.
    const struct
    {
        int type;
        const char *grille;
        bool alternance;
        const char *code;
    } sections2[] = {
        {2, "", false, "P"},           {3, "", false, "TQ"},          {5, "1 D3 5 TQ", false, "TQ"},
        {5, "R D2 3 P", false, "P"},   {5, "R D2 3 P", true, "ALT45"}, {5, "1 D3 5 G", false, ""},
        {1, "1 D3 5 TQ", true, ""},
    };
    for (const auto &c : sections2)
        EXPECT_EQ(FormSectionCode(c.type, U(c.grille), c.alternance), U(c.code)) << c.type << " " << c.grille;
}

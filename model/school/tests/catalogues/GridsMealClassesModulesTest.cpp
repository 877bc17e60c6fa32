/*
 * Checks three catalogues (grids, meal classes and subject modules) against rows that the tests
 * insert with plain SQL. Rows go in before the catalogue is constructed, since its contents are
 * expected straight after construction. Lookups and list-filling calls are then checked on the
 * loaded objects, while saves are confirmed by querying the table or by loading it again. Where a
 * table takes its identifiers from COUNTERS, the counter is first aligned with the hand-inserted
 * rows.
 */
#include "model/school/Class_Classe2.h"
#include "model/school/Class_Grille.h"
#include "model/school/Class_MatieresModules.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

// Seeds grids and the studies that refer to them by class code and grid code, so tests can compare
// what exists with what is studied in a year.
class Grids : public SchoolDb
{
protected:
    Grids()
    {
        Exec(QStringLiteral(
            "INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE, DESCRIPTIF, LIBELLE_OFFICIEL, PHASE, "
            "CODE_DOMINANTE, "
            "CODE_OPTION_GRP, TYPE_OPTION_SPECIFIQUE, NIVEAU_C3D) VALUES "
            "('1', '1 D1 1C', 'Commun', 'Premier degré commun', '1', 12, '0104', 3, 6), "
            "('3', '1 D2 3 G', 'Général', 'Général', NULL, NULL, NULL, 0, 0), "
            "('3', '1 D2 3 TQ', 'Technique', 'Technique de qualification', NULL, NULL, NULL, 0, 0)"));
        // Pupils 1 and 2 share a pair to exercise duplicates, pupil 4 has a grid code absent from
        // GRILLE, and pupil 5 alone belongs to 2023.
        Exec(QStringLiteral(
            "INSERT INTO ETUDES (ELEVE_ID, CLASSE_CODE, GRILLE_CODE, ANNEE_SCOLAIRE) VALUES "
            "(1, '1', '1 D1 1C', 2024), (2, '1', '1 D1 1C', 2024), (3, '3', '1 D2 3 G', 2024), "
            "(4, '3', 'INCONNUE', 2024), (5, '3', '1 D2 3 TQ', 2023)"));
    }

    // Keeps only the text of each line, so one comparison checks content, order and length
    // together.
    static QStringList Texts(const TGrilleLines &lines)
    {
        QStringList texts;
        for (const auto &line : lines)
            texts << line.first;
        return texts;
    }
};

} // namespace

TEST_F(Grids, LoadAndFindByCodeIgnoringCaseButNotBlanks)
{
    TAllNewGrilles all;
    ASSERT_EQ(all.Count(), 3);
    const TNewGrille *first = all.FindByCode(QStringLiteral("1"), QStringLiteral("1 d1 1c"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Id, -1);
    EXPECT_EQ(first->LIBELLE_OFFICIEL, QStringLiteral("Premier degré commun"));
    // The column was filled with the number 12 but is read back as text.
    EXPECT_EQ(first->CODE_DOMINANTE, QStringLiteral("12"));
    EXPECT_EQ(first->CODE_OPTION_GRP, QStringLiteral("0104"));
    EXPECT_EQ(first->TYPE_OPTION_SPECIFIQUE, 3);
    EXPECT_EQ(first->NIVEAU_C3D, 6);
    EXPECT_EQ(all.FindByCode(QStringLiteral("1"), QStringLiteral("1 D1 1C ")), nullptr);
    // This grid code exists, but under class 1: both parts of the key must match.
    EXPECT_EQ(all.FindByCode(QStringLiteral("3"), QStringLiteral("1 D1 1C")), nullptr);
}

TEST_F(Grids, TheListIsNeverWritten)
{
    TAllNewGrilles all;
    TNewGrille *g = all.GetItem(0);
    g->DESCRIPTIF = QStringLiteral("changé");
    all.Add(g);
    // Save reports the refusal by throwing, not by returning false; the query afterwards confirms
    // that the changed description did not reach the table.
    EXPECT_THROW(all.Save(), EDistributor);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM GRILLE WHERE DESCRIPTIF = 'changé'")), 0);
}

TEST_F(Grids, StudiedCodesOfAYear)
{
    TAllNewGrilles all;
    // The leftover entry proves that the call replaces the list's contents.
    QStringList lines{QStringLiteral("à effacer")};
    all.GetCodesEtudes(2024, lines);
    // Sorting keeps the expectation independent of the order in which the codes are returned.
    lines.sort();
    // Four studies of 2024 give three entries: pupils 1 and 2 collapse into one, and INCONNUE
    // stays because this call does not require the grid to exist.
    EXPECT_EQ(lines, (QStringList{"1;1 D1 1C", "3;1 D2 3 G", "3;INCONNUE"}));

    all.GetCodesEtudes(2030, lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(Grids, GridsOfAYearAreTheStudiedPairsThatExist)
{
    TAllNewGrilles all;
    // The two lists are treated differently: classCodes loses its old entry and ends with 2, while
    // gridCodes keeps its own and ends with 1 + 2 = 3.
    TGrilleLines classCodes{{QStringLiteral("ancienne"), nullptr}};
    TGrilleLines gridCodes{{QStringLiteral("gardée"), nullptr}};
    all.GetGrillesAnnee(2024, classCodes, gridCodes);
    ASSERT_EQ(classCodes.size(), 2); // the unknown grid is left out
    ASSERT_EQ(gridCodes.size(), 3);  // appended to what was there
    EXPECT_EQ(gridCodes[0].first, QStringLiteral("gardée"));
    // Both lists describe the same grids in the same order, shifted by one for the kept entry.
    // Comparing through the grid pointer avoids assuming which pair comes first.
    for (int i = 0; i < 2; ++i) {
        const TNewGrille *g = classCodes[i].second;
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(classCodes[i].first, g->CLASSE_CODE);
        EXPECT_EQ(gridCodes[i + 1].first, g->GRILLE_CODE);
        EXPECT_EQ(gridCodes[i + 1].second, g);
    }
}

TEST_F(Grids, GridsOfAClassInAYear)
{
    TAllNewGrilles all;
    TGrilleLines lines{{QStringLiteral("à effacer"), nullptr}};
    all.GetGrillesClasse(QStringLiteral("3"), 2024, lines);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].first, QStringLiteral("1 D2 3 G"));
    // The line points to the very object the catalogue holds, not to a copy.
    EXPECT_EQ(lines[0].second, all.FindByCode(QStringLiteral("3"), QStringLiteral("1 D2 3 G")));

    Exec(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES ('2A', 'X1')"));
    Exec(QStringLiteral("INSERT INTO ETUDES (ELEVE_ID, CLASSE_CODE, GRILLE_CODE, ANNEE_SCOLAIRE) VALUES "
                        "(6, '2a', 'x1', 2022)"));
    // A second catalogue is built because the first was constructed before X1 was inserted. The
    // expected text is X1, the spelling in GRILLE, not the x1 of the study.
    TAllNewGrilles withLetters;
    withLetters.GetGrillesClasse(QStringLiteral("2A"), 2022, lines); // codes compare without regard to case
    EXPECT_EQ(Texts(lines), QStringList{QStringLiteral("X1")});

    all.GetGrillesClasse(QStringLiteral("3"), 2023, lines);
    EXPECT_EQ(Texts(lines), QStringList{QStringLiteral("1 D2 3 TQ")});
    // A class code is a bound value, not SQL.
    all.GetGrillesClasse(QStringLiteral("3' OR '1'='1"), 2024, lines);
    EXPECT_TRUE(lines.isEmpty());
}

TEST_F(SchoolDb, MealClassesGetTheirIdentifierWhicheverSaveIsUsed)
{
    Exec(QStringLiteral("INSERT INTO CLASSE2 (CLASSE_ID, CODE_CLASSE, IMPLANTATION, NUM_SERVICE) VALUES "
                        "(1, '1A', 'S1', 2)"));
    // Row 1 was inserted by hand, so the counter must say 1 for the next identifiers drawn to be 2
    // and then 3.
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 1 WHERE TABLE_NAME = 'CLASSE2'"));
    TClasses2 all;
    ASSERT_EQ(all.Count(), 1);
    auto *kept = new TClasse2;
    kept->CODE_CLASSE = QStringLiteral("2B");
    kept->IMPLANTATION = QStringLiteral("S1");
    all.Add(kept);
    ASSERT_TRUE(all.SaveKeepIds());
    auto *drawn = new TClasse2;
    drawn->CODE_CLASSE = QStringLiteral("3C");
    all.Add(drawn);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT CLASSE_ID FROM CLASSE2 WHERE CODE_CLASSE = '2B'")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT CLASSE_ID FROM CLASSE2 WHERE CODE_CLASSE = '3C'")), 3);
    // NUM_SERVICE was never set on the new object and reads back as 0. Count returns the value the
    // query selects, so it also serves for reading single fields.
    EXPECT_EQ(Count(QStringLiteral("SELECT NUM_SERVICE FROM CLASSE2 WHERE CODE_CLASSE = '2B'")), 0);

    all.Reload();
    ASSERT_EQ(all.Count(), 3);
    const TClasse2 *reloaded = all.Find(QStringLiteral("2B"), QStringLiteral("S1"));
    ASSERT_NE(reloaded, nullptr);
    EXPECT_EQ(reloaded->Id, 2);
    EXPECT_EQ(reloaded->State, osNoChange);
}

TEST_F(SchoolDb, MealClassesAreFoundTrimmedWithLetterCaseCounting)
{
    Exec(QStringLiteral("INSERT INTO CLASSE2 (CLASSE_ID, CODE_CLASSE, IMPLANTATION, NUM_SERVICE) VALUES "
                        "(1, ' 1A ', 'S1 ', 2), (2, '1A', NULL, 3)"));
    TClasses2 all;
    // An id of 0 means that no class is expected. Blanks are ignored on both sides, so "1A" finds
    // the stored ' 1A ', and an empty site finds row 2, whose IMPLANTATION is NULL.
    const struct
    {
        const char *classCode;
        const char *site;
        int id;
    } cases[] = {{"1A", "S1", 1}, {" 1A", " S1", 1}, {"1a", "S1", 0}, {"1A", "s1", 0}, {"1A", "", 2}};
    for (const auto &c : cases) {
        const TClasse2 *found = all.Find(QString::fromLatin1(c.classCode), QString::fromLatin1(c.site));
        EXPECT_EQ(found ? found->Id : 0, c.id) << c.classCode << "/" << c.site;
    }

    TClasse2 *first = all.Find(QStringLiteral("1A"), QStringLiteral("S1"));
    first->NUM_SERVICE = 5;
    // The object is already in the catalogue; it is passed to Add again after the edit, and Save
    // then updates row 1 from 2 to 5.
    all.Add(first);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT NUM_SERVICE FROM CLASSE2 WHERE CLASSE_ID = 1")), 5);
}

TEST_F(SchoolDb, SubjectModulesOfOneYear)
{
    // Module number 1 occurs under two subject classes, so the number alone does not identify a
    // module; row 3 belongs to another year and must stay out of the count.
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES_MODULES (MATIERES_CLASSES_MODULES_ID, ANNEESCOLAIRE, "
                        "MATIERESCLASSEID, NUM_MODULE, LIBELLE, PONDERATION) VALUES "
                        "(1, 2024, 100, 1, 'Unité 1', 40), (2, 2024, 200, 1, 'Autre unité 1', 50), "
                        "(3, 2023, 100, 2, 'Ancienne', 10)"));
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 3 WHERE TABLE_NAME = 'MATIERES_CLASSES_MODULES'"));
    TMatieresModules all(2024);
    ASSERT_EQ(all.Count(), 2);
    EXPECT_EQ(all.FindByMatiereClasse(100, 1)->LIBELLE, QStringLiteral("Unité 1"));
    EXPECT_EQ(all.FindByMatiereClasse(200, 1)->PONDERATION, 50);
    EXPECT_EQ(all.FindByMatiereClasse(100, 2), nullptr); // a module of another year

    // No year is set on the new module: the row is expected under 2024, the year given to the
    // catalogue.
    auto *m = new TMatiereModule;
    m->MATIERESCLASSEID = 100;
    m->NUM_MODULE = 2;
    m->LIBELLE = QStringLiteral("Unité 2");
    m->PONDERATION = 60;
    all.Add(m);
    ASSERT_TRUE(all.Save());
    // Save writes the drawn identifier back into the object: the counter stood at 3, so it becomes
    // 4.
    EXPECT_EQ(m->Id, 4);
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM MATIERES_CLASSES_MODULES WHERE "
                             "MATIERES_CLASSES_MODULES_ID = 4 AND ANNEESCOLAIRE = 2024 AND NUM_MODULE = 2 "
                             "AND PONDERATION = 60")),
        1);
    TMatieresModules reread(2024);
    EXPECT_EQ(reread.FindByMatiereClasse(100, 2)->LIBELLE, QStringLiteral("Unité 2"));
}

/*
 * Exercises the teachers' list against a PROFESSEUR table: loading, searching, adding, saving and
 * asking whether a teacher is referenced elsewhere. The fixture inserts three rows before each of
 * its tests, and a TProfesseurs built afterwards reads them. Edits stay in memory until Save, so
 * the tests of storage query the table or build a second list. The tests of titles and shown names
 * need no database and use plain TProfesseur objects.
 */
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

class Teachers : public SchoolDb
{
protected:
    Teachers()
    {
        // The rows are chosen to be told apart: name order is 3, 1, 2 rather than identifier
        // order, only teacher 2 is obsolete, teacher 3 has a login in lower case, and unset flags
        // are NULL rather than '0'.
        Exec(QStringLiteral("INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM, CODE_TITRE, MOT_PASSE, "
                            "CODE_LOGIN, ACCESS_WIFI, "
                            "OBSOLETE, FLG_FONDAMENTAL, MATRICULE) VALUES "
                            "(1, 'Dupont', 'Anne', 2, 'secret', 'ADUPONT', '1', NULL, 1, 'M-01'), "
                            "(2, 'Martin', 'Luc', 0, NULL, NULL, NULL, '1', NULL, NULL), "
                            "(3, 'Bernard', 'Marc', 1, NULL, 'mbernard', NULL, NULL, NULL, NULL)"));
    }

    static TProfesseur *NewTeacher(const QString &nom, const QString &prenom)
    {
        auto *p = new TProfesseur;
        p->NOM = nom;
        p->PRENOM = prenom;
        return p;
    }
};

} // namespace

TEST_F(Teachers, LoadReadsTheColumnsInNameOrder)
{
    TProfesseurs all;
    ASSERT_EQ(all.Count(), 3);
    EXPECT_EQ(all.GetItem(0)->NOM, QStringLiteral("Bernard"));
    EXPECT_EQ(all.GetItem(2)->NOM, QStringLiteral("Martin"));
    const TProfesseur *anne = all.FindById(1);
    ASSERT_NE(anne, nullptr);
    EXPECT_EQ(anne->CODE_TITRE, 2);
    EXPECT_EQ(anne->MOT_PASSE, QStringLiteral("secret"));
    EXPECT_EQ(anne->CODE_LOGIN, QStringLiteral("ADUPONT"));
    EXPECT_TRUE(anne->ACCESS_WIFI);
    EXPECT_FALSE(anne->OBSOLETE);
    EXPECT_TRUE(anne->FLG_FONDAMENTAL);
    EXPECT_EQ(anne->MATRICULE, QStringLiteral("M-01"));
    EXPECT_TRUE(all.FindById(2)->OBSOLETE);
    EXPECT_EQ(all.FindById(4), nullptr);
    EXPECT_EQ(all.CountActifs(), 2);
}

TEST(Teacher, NamesShownWithAndWithoutTitle)
{
    // With a title the display name is title and surname; with title 0 it is surname, a space and
    // first name, so an empty part leaves its space behind. The full name ignores the title and is
    // trimmed.
    const struct
    {
        int title;
        const char *nom;
        const char *prenom;
        const char *display;
        const char *full;
    } cases[] = {
        {2, "Dupont", "Anne", "Mme Dupont", "Dupont Anne"},
        {1, "Bernard", "Marc", "M Bernard", "Bernard Marc"},
        {3, "Leroy", "Julie", "Mlle Leroy", "Leroy Julie"},
        {0, "Martin", "Luc", "Martin Luc", "Martin Luc"},
        {0, "Martin", "", "Martin ", "Martin"}, // the display name is not trimmed
        {0, "", "Luc", " Luc", "Luc"},
    };
    for (const auto &c : cases) {
        TProfesseur p;
        p.CODE_TITRE = c.title;
        p.NOM = QString::fromLatin1(c.nom);
        p.PRENOM = QString::fromLatin1(c.prenom);
        EXPECT_EQ(p.GetDisplayName(), QString::fromLatin1(c.display)) << c.display;
        EXPECT_EQ(p.GetFullName(), QString::fromLatin1(c.full)) << c.full;
    }
}

TEST(Teacher, TitlesBeyondTheListBecomeNoTitle)
{
    const struct
    {
        int given;
        int stored;
    } cases[] = {{0, 0}, {1, 1}, {3, 3}, {4, 0}, {7, 0}, {-1, 0}};
    for (const auto &c : cases) {
        TProfesseur p;
        // Starting from 2 shows that a number outside 0 to 3 resets the title instead of leaving
        // the previous one.
        p.CODE_TITRE = 2;
        p.SetCodeTitre(c.given);
        EXPECT_EQ(p.CODE_TITRE, c.stored) << c.given;
    }
}

TEST_F(Teachers, FindByNomIgnoresCaseAndSurroundingBlanks)
{
    TProfesseurs all;
    TProfesseur *anne = all.FindById(1);
    EXPECT_EQ(all.FindByNom(QStringLiteral("  dupont "), QStringLiteral("ANNE "), nullptr), anne);
    // The third argument is left out of the search: with Anne herself excluded, no one else has
    // that name.
    EXPECT_EQ(all.FindByNom(QStringLiteral("Dupont"), QStringLiteral("Anne"), anne), nullptr);
    EXPECT_EQ(all.FindByNom(QStringLiteral("Dupont"), QStringLiteral("Anna"), nullptr), nullptr);
}

TEST_F(Teachers, ASurnameIsRequiredUnlessTheImportSkipsEmptyLines)
{
    TProfesseurs all;
    TProfesseur *onlyFirstName = NewTeacher(QStringLiteral("  "), QStringLiteral("Paul"));
    try {
        all.Add(onlyFirstName);
        FAIL() << "a teacher without surname was added";
    } catch (const EProfExistant &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Un nom pour le professeur est obligatoire"));
    }
    EXPECT_EQ(all.Count(), 3);

    // The object that Add refused is still usable. AddSiNomme accepts it because a first name
    // alone is enough there; the teacher with both names blank is turned away with nullptr and no
    // exception.
    EXPECT_EQ(all.AddSiNomme(onlyFirstName), onlyFirstName);
    EXPECT_EQ(onlyFirstName->State, osNew);

    TProfesseur blank;
    blank.NOM = QStringLiteral(" ");
    EXPECT_EQ(all.AddSiNomme(&blank), nullptr);
    EXPECT_EQ(all.Count(), 4);
}

TEST_F(Teachers, SaveDrawsIdentifiersAndKeepsEachFlagForm)
{
    // The fixture's rows did not draw their identifiers, so the counter is set to the highest one;
    // Save then gives the new teacher 4.
    Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 3 WHERE TABLE_NAME = 'PROFESSEURS'"));
    TProfesseurs all;
    TProfesseur *p = NewTeacher(QStringLiteral("Leroy"), QStringLiteral("Julie"));
    p->SetCodeTitre(3);
    p->ACCESS_WIFI = true;
    p->FLG_FONDAMENTAL = true;
    p->CODE_LOGIN = QStringLiteral("JLEROY");
    all.Add(p);
    TProfesseur *anne = all.FindById(1);
    anne->ACCESS_WIFI = false;
    anne->OBSOLETE = true;
    anne->FLG_FONDAMENTAL = false;
    all.Modify(anne);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(p->Id, 4);
    EXPECT_EQ(CounterValue(QStringLiteral("PROFESSEURS")), 4);

    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM PROFESSEUR WHERE PROFESSEUR_ID = 4 AND CODE_TITRE = 3 "
                             "AND ACCESS_WIFI = '1' AND OBSOLETE IS NULL AND FLG_FONDAMENTAL = 1 "
                             "AND CODE_LOGIN = 'JLEROY'")),
        1);
    // A flag set back to false is written as NULL, so a query must not look for '0'.
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM PROFESSEUR WHERE PROFESSEUR_ID = 1 AND ACCESS_WIFI IS NULL "
                  "AND OBSOLETE = '1' AND FLG_FONDAMENTAL IS NULL")),
              1);
    TProfesseurs reread;
    EXPECT_EQ(reread.FindById(4)->GetDisplayName(), QStringLiteral("Mlle Leroy"));
    // Anne is now obsolete and Leroy is active, so the count is still 2: Bernard and Leroy.
    EXPECT_EQ(reread.CountActifs(), 2);
}

TEST_F(Teachers, ATeacherIsInUseWhileAnyTableReferencesIt)
{
    const struct
    {
        const char *reference;
        bool used;
    } cases[] = {
        {"INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, PROFID) VALUES (1, 3)", true},
        {"INSERT INTO MATIERES_CLASSES_PROFS (MATIERESCLASSESPROF_ID, PROFESSEUR_ID) VALUES (1, 3)", true},
        {"INSERT INTO SOUSCLASSE (ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, TITULAIRE) VALUES (2024, '1A', "
         "'A', 3)",
         true},
        {"INSERT INTO SOUSCLASSE (ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, COTITULAIRE) VALUES (2024, '1A', "
         "'A', 3)",
         true},
        {"INSERT INTO JURY_CLASSE (JURYCLASSEID, PROFESSEUR_ID) VALUES (1, 3)", true},
        {"INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, PROFID) VALUES (1, 2)", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        // Each reference must stand alone: a row left by an earlier case would keep teacher 3 in
        // use and hide a table that is not looked at.
        for (const char *table : {"MATIERES_CLASSES", "MATIERES_CLASSES_PROFS", "SOUSCLASSE", "JURY_CLASSE"})
            Exec(QStringLiteral("DELETE FROM ") + QString::fromLatin1(table));
        Exec(QString::fromLatin1(c.reference));
        TProfesseurs all;
        EXPECT_EQ(all.IsUtilise(all.FindById(3)), c.used);
    }

    TProfesseurs all;
    // A teacher never saved has no identifier that other tables could refer to.
    TProfesseur fresh;
    EXPECT_FALSE(all.IsUtilise(&fresh));
}

// The juries' table comes with the certificates: without it a teacher
// referenced nowhere else is free to delete, and the other references count.
TEST_F(Teachers, IsUtiliseWithoutTheJuriesTable)
{
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, PROFID) VALUES (1, 3)"));
    // Dropped before the list is built, so IsUtilise has to manage without it. Teacher 3 is still
    // held by the class subject above.
    Exec(QStringLiteral("DROP TABLE JURY_CLASSE"));
    TProfesseurs all;
    EXPECT_TRUE(all.IsUtilise(all.FindById(3)));
    EXPECT_FALSE(all.IsUtilise(all.FindById(1)));
}

TEST_F(Teachers, LoginCodesCompareWithoutCaseAndUntrimmed)
{
    TProfesseurs all;
    // A trailing blank makes a different code, unlike in FindByNom. The empty code is found:
    // teacher 2 was inserted with a NULL login.
    const struct
    {
        const char *code;
        bool exists;
    } cases[] = {{"adupont", true}, {"MBERNARD", true}, {"ADUPONT ", false}, {"", true}, {"XYZ", false}};
    for (const auto &c : cases)
        EXPECT_EQ(all.ExistsLogin(QString::fromLatin1(c.code)), c.exists) << c.code;
}

TEST_F(Teachers, AnOlderDatabaseWithoutTheLaterColumnsLoadsAndSaves)
{
    // Only MATRICULE goes. FLG_FONDAMENTAL must still be read, so one absent column may not stop
    // the reading of another.
    Exec(QStringLiteral("ALTER TABLE PROFESSEUR DROP COLUMN MATRICULE"));
    TProfesseurs all;
    TProfesseur *anne = all.FindById(1);
    ASSERT_NE(anne, nullptr);
    EXPECT_TRUE(anne->FLG_FONDAMENTAL);
    EXPECT_TRUE(anne->MATRICULE.isEmpty());
    anne->PRENOM = QStringLiteral("Annie");
    // This value has no column to go to; Save must still succeed and write the first name.
    anne->MATRICULE = QStringLiteral("perdu");
    all.Modify(anne);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(Value(QStringLiteral("SELECT PRENOM FROM PROFESSEUR WHERE PROFESSEUR_ID = 1")).toString(),
              QStringLiteral("Annie"));
}

/*
 * Tests how the lists of school sites and of sub-classes load, search, change and save their rows
 * in IMPLANTATION and SOUSCLASSE. Two fixtures insert known rows before a test body runs; the body
 * then builds a list, which reads those rows, and works on the objects the list hands out. Changes
 * stay in memory until Save, after which the stored rows are checked with SQL counts. Sub-classes
 * also need a teacher catalogue, built first because their teacher fields point into it. One test
 * needs no database and checks the title codes of a single site.
 */
#include "core/base/DateParsing.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

class Sites : public SchoolDb
{
protected:
    Sites()
    {
        // S2 has the lower identifier but sorts after S1, so a list in code order can be told from
        // one in identifier order. S1 carries the awkward values: a blank short label, a NULL long
        // label and title code 0.
        Exec(QStringLiteral(
            "INSERT INTO IMPLANTATION (IMPLANTATION_ID, CODE_IMPLANTATION, LIBELLE_COURT, LIBELLE_LONG, "
            "RESPONSABLE_CODE_TITRE, OBSOLETE, FLG_FONDAMENTAL, FLG_RESERV_TABLETTE) VALUES "
            "(1, 'S2', 'Site du Parc', 'Site du Parc, rue Haute', 2, NULL, 1, 0), "
            "(2, 'S1', '  ', NULL, 0, '1', 0, 1)"));
        // The counter holds the last identifier used. With 2 here, the next site saved gets 3 and
        // cannot collide with the two inserted rows.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 2 WHERE TABLE_NAME = 'IMPLANTATION'"));
    }
};

class SubClasses : public SchoolDb
{
protected:
    SubClasses()
    {
        // Teacher 99, named below as a co-teacher, is left out on purpose, so that one reference
        // cannot be resolved.
        Exec(QStringLiteral(
            "INSERT INTO PROFESSEUR (PROFESSEUR_ID, NOM, PRENOM) VALUES (1, 'Dupont', 'Anne'), "
            "(2, 'Martin', 'Luc')"));
        // The three rows share class 1A and sub-class B and differ in year or site: 2024 without a
        // site, 2024 for S1, and 2023 without a site. A search or an update that forgets one part
        // of this key hits a wrong row.
        Exec(
            QStringLiteral("INSERT INTO SOUSCLASSE (ANNEE_SCOLAIRE, CLASSE_CODE, SOUS_CLASSE, IMPLANTATION, "
                           "LIBELLE, TITULAIRE, "
                           "COTITULAIRE, DATE_PUBLICATION, NUMERO_SERVICE_REPAS, FLG_COURS_MERCRE_PM) VALUES "
                           "(2024, '1A', 'B', NULL, '1re B', 1, 99, '2025-01-20 00:00:00', 2, 1), "
                           "(2024, '1A', 'B', 'S1', '1re B site 1', NULL, 2, NULL, 0, NULL), "
                           "(2023, '1A', 'B', NULL, 'ancienne', NULL, NULL, NULL, 0, NULL)"));
    }
};

} // namespace

TEST_F(Sites, LoadShowsNamesTitlesAndFlags)
{
    TImplantations all;
    ASSERT_EQ(all.Count(), 2);
    const TImplantation *s1 = all.GetItem(0); // ordered by code
    const TImplantation *s2 = all.GetItem(1);
    EXPECT_EQ(s1->CODE_IMPLANTATION, QStringLiteral("S1"));
    EXPECT_EQ(s1->GetDisplayName(), QStringLiteral("S1")); // a blank short label shows the code
    EXPECT_EQ(s2->GetDisplayName(), QStringLiteral("Site du Parc"));
    EXPECT_EQ(s2->LIBELLE_LONG, QStringLiteral("Site du Parc, rue Haute"));
    // Title code 2 reads "Mme"; code 0 on S1 gives an empty text.
    EXPECT_EQ(s2->GetResponsableTitre(), QStringLiteral("Mme"));
    EXPECT_EQ(s1->GetResponsableTitre(), QString());
    // OBSOLETE is stored as the text '1' or NULL, while the other two flags are the numbers 1 and
    // 0. Both forms have to load as plain booleans.
    EXPECT_TRUE(s1->OBSOLETE);
    EXPECT_FALSE(s1->FLG_FONDAMENTAL);
    EXPECT_TRUE(s1->FLG_RESERV_TABLETTE);
    EXPECT_FALSE(s2->OBSOLETE);
    EXPECT_TRUE(s2->FLG_FONDAMENTAL);
}

// The setters keep the codes 1 and 3 but turn 4 and 9 into 0, the code without a title, instead of
// storing them or stopping at the last valid code.
TEST(Site, ResponsibleTitlesBeyondTheListBecomeNoTitle)
{
    TImplantation s;
    s.SetResponsableCodeTitre(1);
    s.SetResponsableSiegeCodeTitre(3);
    EXPECT_EQ(s.GetResponsableTitre(), QStringLiteral("M"));
    EXPECT_EQ(s.RESPONSABLE_SIEGE_CODE_TITRE, 3);
    s.SetResponsableCodeTitre(4);
    s.SetResponsableSiegeCodeTitre(9);
    EXPECT_EQ(s.RESPONSABLE_CODE_TITRE, 0);
    EXPECT_EQ(s.RESPONSABLE_SIEGE_CODE_TITRE, 0);
}

TEST_F(Sites, CodesAreFoundAndKeptUniqueWithoutRegardToCaseOrBlanks)
{
    TImplantations all;
    TImplantation *s2 = all.FindByCode(QStringLiteral(" s2 "));
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->Id, 1);
    // FindByCodeSauf leaves the given site out of the search. S2 is the sole holder of its code,
    // so nothing is found; this is what lets a site be checked for duplicates without clashing
    // with itself.
    EXPECT_EQ(all.FindByCodeSauf(QStringLiteral("S2"), s2), nullptr);
    EXPECT_EQ(all.FindByCode(QStringLiteral("S3")), nullptr);

    auto *copy = new TImplantation;
    // The trailing blank and the lower case must not hide the clash with the loaded S1.
    copy->CODE_IMPLANTATION = QStringLiteral("s1 ");
    try {
        all.Add(copy);
        FAIL() << "a second site S1 was added";
    } catch (const EImplantationExist &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Un objet avec un code identique existe déjà dans le système"));
    }
    // Add refuses the copy before taking it in, so the count stays at 2 and the object still
    // belongs to the test, which deletes it.
    EXPECT_EQ(all.Count(), 2);
    delete copy;

    // A site changed and given again keeps its own code.
    s2->LIBELLE_COURT = QStringLiteral("Parc");
    // Add also serves for changes: given an object already in the list, it returns the same
    // pointer and marks it osModified, without a second entry.
    EXPECT_EQ(all.Add(s2), s2);
    EXPECT_EQ(s2->State, osModified);
}

TEST_F(Sites, SaveDrawsTheIdentifierAndWritesEachFlagInItsForm)
{
    TImplantations all;
    auto *s3 = new TImplantation;
    s3->CODE_IMPLANTATION = QStringLiteral("S3");
    s3->DIRECTION_NOM = QStringLiteral("Lambert");
    s3->DIRECTION_CIVILITE = 1;
    s3->FLG_RESERV_TABLETTE = true;
    all.Add(s3);
    // One Save has to handle both an insert, S3, and an update, S2.
    all.MarquerObsolete(all.FindByCode(QStringLiteral("S2")));
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(s3->Id, 3);

    // A false OBSOLETE is written as NULL, but a false FLG_FONDAMENTAL as 0. SQL that tests these
    // columns must respect the difference.
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM IMPLANTATION WHERE IMPLANTATION_ID = 3 AND "
                  "CODE_IMPLANTATION = 'S3' AND DIRECTION_NOM = 'Lambert' AND DIRECTION_CIVILITE = 1 "
                  "AND OBSOLETE IS NULL AND FLG_FONDAMENTAL = 0 AND FLG_RESERV_TABLETTE = 1")),
              1);
    // Marking the site obsolete writes the text '1' and leaves its other flags as they were
    // loaded.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM IMPLANTATION WHERE IMPLANTATION_ID = 1 AND OBSOLETE = '1' "
                             "AND FLG_FONDAMENTAL = 1 AND FLG_RESERV_TABLETTE = 0")),
        1);
}

TEST_F(Sites, MarkingTheLastActiveSiteObsoleteLeavesNoneActive)
{
    TImplantations all;
    // S1 is loaded as obsolete, so S2 alone keeps this false and marking it tips the result.
    EXPECT_FALSE(all.IsToutesObsoletes());
    TImplantation *s2 = all.FindByCode(QStringLiteral("S2"));
    all.MarquerObsolete(s2);
    EXPECT_TRUE(s2->OBSOLETE);
    EXPECT_EQ(s2->State, osModified);
    EXPECT_TRUE(all.IsToutesObsoletes());

    // The rows are deleted behind the first list's back; a second list is built to read the empty
    // table. With no site at all, the answer is true.
    Exec(QStringLiteral("DELETE FROM IMPLANTATION"));
    TImplantations none;
    EXPECT_TRUE(none.IsToutesObsoletes());
}

TEST_F(SubClasses, LoadKeepsTheYearAndResolvesFormTeachers)
{
    TProfesseurs teachers;
    // The year filters the load: two of the three rows belong to 2024. Because the rows keep
    // pointers into the teacher catalogue, it is declared first and so destroyed last.
    TSousClasses all(2024, &teachers);
    ASSERT_EQ(all.Count(), 2);
    // No row exists for S9, so the search falls back on the row without a site.
    const TSousClasse *noSite = all.Find(QStringLiteral("1A"), QStringLiteral("B"), QStringLiteral("S9"));
    ASSERT_NE(noSite, nullptr);
    EXPECT_TRUE(noSite->SansImplantation);
    // Pointers are compared, not names: the sub-class must share the catalogue's own teacher
    // object.
    EXPECT_EQ(noSite->TITULAIRE, teachers.FindById(1));
    EXPECT_EQ(noSite->COTITULAIRE, nullptr); // teacher 99 is not in the catalogue
    // MakeDate takes day, month, year: this is 20 January 2025. The SMS date below was never
    // inserted and loads as a zero date.
    EXPECT_EQ(noSite->DATE_PUBLICATION, MakeDate(20, 1, 2025));
    EXPECT_TRUE(noSite->DATE_PUBLICATION_SMS.IsZero());
    EXPECT_EQ(noSite->NUMERO_SERVICE_REPAS, 2);
    EXPECT_TRUE(noSite->FLG_COURS_MERCRE_PM);
}

TEST_F(SubClasses, FindMatchesASubClassWithoutSiteOnAnySite)
{
    TProfesseurs teachers;
    TSousClasses all(2024, &teachers);
    TSousClasse *noSite = nullptr;
    TSousClasse *site1 = nullptr;
    // Tells the two rows apart by their flag, so the test does not depend on the order in which
    // they load.
    for (int i = 0; i < all.Count(); ++i)
        (all.GetItem(i)->SansImplantation ? noSite : site1) = all.GetItem(i);
    ASSERT_TRUE(noSite && site1);

    // Class and sub-class must match, apart from case and outer blanks; the site S2 has no row of
    // its own and gets the one without a site. The last two cases show that this fallback never
    // bridges a different class or sub-class.
    const struct
    {
        const char *classCode;
        const char *subClass;
        const char *site;
        TSousClasse *found;
    } cases[] = {
        {"1A", "B", "S2", noSite},
        {" 1a ", "b", "S2", noSite},
        {"1A", "C", "S2", nullptr},
        {"1B", "B", "", nullptr},
    };
    for (const auto &c : cases)
        EXPECT_EQ(all.Find(QString::fromLatin1(c.classCode), QString::fromLatin1(c.subClass),
                           QString::fromLatin1(c.site)),
                  c.found)
            << c.classCode << "/" << c.subClass << "/" << c.site;

    // With the row without site gone, S1 still finds its own row and S2 none.
    all.Remove(noSite);
    // The lower-case "s1" shows that site codes are matched without case too.
    EXPECT_EQ(all.Find(QStringLiteral("1A"), QStringLiteral("B"), QStringLiteral("s1")), site1);
    EXPECT_EQ(all.Find(QStringLiteral("1A"), QStringLiteral("B"), QStringLiteral("S2")), nullptr);
    // Remove hands the object back to the caller, who has to delete it.
    delete noSite;
}

TEST_F(SubClasses, AChangeOfARowWithoutSiteUpdatesThatRowOnly)
{
    TProfesseurs teachers;
    TSousClasses all(2024, &teachers);
    // The only site with its own row in 2024 is S1, so S2 leads to the row without a site.
    TSousClasse *noSite = all.Find(QStringLiteral("1A"), QStringLiteral("B"), QStringLiteral("S2"));
    ASSERT_NE(noSite, nullptr);
    noSite->LIBELLE = QStringLiteral("1re B modifiée");
    noSite->COTITULAIRE = teachers.FindById(2);
    noSite->FLG_COURS_MERCRE_PM = false;
    all.Add(noSite);
    ASSERT_TRUE(all.Save());

    // In SQL, a comparison with = never matches NULL, so the update must look for this row with IS
    // NULL. The form teacher, not touched here, stays 1, and the cleared flag is stored as NULL,
    // not 0.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = 2024 AND "
                             "IMPLANTATION IS NULL AND LIBELLE = '1re B modifiée' AND TITULAIRE = 1 AND "
                             "COTITULAIRE = 2 AND FLG_COURS_MERCRE_PM IS NULL")),
        1);
    // The S1 row has the same year, class and sub-class; an update that ignored the site would
    // have changed its label as well.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE IMPLANTATION = 'S1' AND "
                                   "LIBELLE = '1re B site 1'")),
              1);
    // Likewise, an update that ignored the year would have reached this 2023 row, which has no
    // site either.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = 2023 AND "
                                   "LIBELLE = 'ancienne'")),
              1);
}

TEST_F(SubClasses, ANewSubClassIsWrittenForTheListsYearAndFoundAgainLater)
{
    TProfesseurs teachers;
    TSousClasses all(2024, &teachers);
    // Neither a year nor a site is set on the object. The year comes from the list, and the
    // missing site is stored as NULL.
    auto *added = new TSousClasse;
    added->CLASSE_CODE = QStringLiteral("2C");
    added->SOUS_CLASSE = QStringLiteral("A");
    added->TITULAIRE = teachers.FindById(2);
    added->DATE_PUBLICATION_MAIL_2 = MakeDate(30, 6, 2025);
    all.Add(added);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE ANNEE_SCOLAIRE = 2024 AND "
                                   "CLASSE_CODE = '2C' AND IMPLANTATION IS NULL AND TITULAIRE = 2 AND "
                                   "COTITULAIRE IS NULL")),
              1);

    // Saved without a site, changed again in the same session: the row is found.
    added->LIBELLE = QStringLiteral("2e C");
    all.Add(added);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(Count(QStringLiteral(
                  "SELECT COUNT(*) FROM SOUSCLASSE WHERE CLASSE_CODE = '2C' AND LIBELLE = '2e C'")),
              1);
    // A fresh list reads the table again, so the date checked below has gone through the database
    // and back. An empty site text finds the row without a site.
    TSousClasses reread(2024, &teachers);
    const TSousClasse *again = reread.Find(QStringLiteral("2C"), QStringLiteral("A"), QString());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->DATE_PUBLICATION_MAIL_2, MakeDate(30, 6, 2025));
}

/*
 * Tests the catalogue of school subjects in MATIERES, from loading through changes to saving. The
 * fixture inserts five subjects with varied categories, flags and codes; tests build a list from
 * them, change it with Add, Modify or Delete, and read the result from the objects, the raw rows
 * or a second list. Add and Modify apply the same rules on a subject before it is saved: labels
 * must be unique within a school level, and sub-types belong to languages. Tests on a single
 * subject need no database and check what is derived from its category, link code and official
 * code.
 */
#include "model/school/Classe_Matieres.h"
#include "model/school/tests/catalogues/SchoolTestTables.h"

namespace {

class Subjects : public SchoolDb
{
protected:
    Subjects()
    {
        // Subjects 10 and 14 share a label but differ in FLG_FONDAMENTAL, so they are allowed side
        // by side. Category 'b' is written in lower case to check that reading accepts it.
        Exec(QStringLiteral(
            "INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, LIBELLE_COURT, TYPE_MATIERE, CODE_LIEN, "
            "TYPE_SOUSMATIERE, FLG_EVAL_PROGRESSIVE, FLG_FONDAMENTAL, CODE_OFFICIEL, CODE_OFFICIEL_LM2, "
            "CODE_OFFICIEL_LM3) VALUES "
            "(10, 'Mathématique', 'Math', '0', NULL, '0', 1, NULL, 42, NULL, NULL), "
            "(11, 'Religion catholique', 'Rel cat', '1', 'REL', '0', NULL, NULL, 0, NULL, NULL), "
            "(12, 'Anglais', 'Ang', '2', 'LM', '2', NULL, NULL, 1111, 2222, 3333), "
            "(13, 'Cours personnalisé', 'CP', 'b', NULL, '0', NULL, 1, NULL, NULL, NULL), "
            "(14, 'Mathématique', 'Math', '0', NULL, '0', NULL, 1, NULL, NULL, NULL)"));
    }

    // Builds a subject that is not yet in a list. The caller owns it until Add accepts it, and
    // must delete it if Add throws.
    static TMatiere *NewSubject(const QString &label, int category = 0, int subType = 0, bool primary = false)
    {
        auto *m = new TMatiere;
        m->LIBELLE_OFFICIEL = label;
        m->TYPE_MATIERE = category;
        m->TYPE_SOUSMATIERE = subType;
        m->FLG_FONDAMENTAL = primary;
        return m;
    }
};

} // namespace

TEST_F(Subjects, LoadReadsEveryColumnInLabelOrder)
{
    TMatieres all;
    ASSERT_EQ(all.Count(), 5);
    QStringList labels;
    for (int i = 0; i < all.Count(); ++i)
        labels << all.GetItem(i)->LIBELLE_OFFICIEL;
    // The two subjects named Mathématique tie in label order; comparing labels alone leaves their
    // mutual order open.
    EXPECT_EQ(labels, (QStringList{"Anglais", "Cours personnalisé", "Mathématique", "Mathématique",
                                   "Religion catholique"}));

    const TMatiere *english = all.FindById(12);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(english->LIBELLE_COURT, QStringLiteral("Ang"));
    EXPECT_EQ(english->TYPE_MATIERE, 2);
    EXPECT_EQ(english->TYPE_SOUSMATIERE, 2);
    EXPECT_EQ(english->CODE_LIEN, QStringLiteral("LM"));
    EXPECT_EQ(english->CODE_OFFICIEL, 1111);
    EXPECT_EQ(english->CODE_OFFICIEL_LM2, 2222);
    EXPECT_EQ(english->CODE_OFFICIEL_LM3, 3333);
    EXPECT_EQ(english->MatiereEnfant, nullptr);
    EXPECT_EQ(english->MatiereParent, nullptr);

    const TMatiere *maths = all.FindById(10);
    // FLG_EVAL_PROGRESSIVE comes from a stored 1, the flag below from NULL.
    EXPECT_TRUE(maths->FLG_EVAL_PROGRESSIVE);
    EXPECT_FALSE(maths->FLG_FONDAMENTAL);
    EXPECT_EQ(all.FindById(13)->TYPE_MATIERE, 11); // a lower-case hexadecimal digit reads too
    EXPECT_TRUE(all.FindById(13)->FLG_FONDAMENTAL);
    EXPECT_EQ(all.FindById(99), nullptr);
    // Subjects 13 and 14 carry the flag, the other three hold NULL.
    EXPECT_EQ(all.CountFondamental(), 2);
}

TEST_F(Subjects, CategoryIsStoredAsOneHexadecimalDigit)
{
    // Category 10 is stored as A and 13 as D, in upper case, so two-digit categories fit in one
    // character.
    const struct
    {
        int category;
        const char *stored;
    } cases[] = {{0, "0"}, {9, "9"}, {10, "A"}, {11, "B"}, {13, "D"}};

    TMatieres all;
    QList<TMatiere *> added;
    for (const auto &c : cases)
        added << all.Add(NewSubject(QStringLiteral("Catégorie %1").arg(c.category), c.category));
    ASSERT_TRUE(all.Save());

    // Read back from the table, so the digit is checked in both directions: written as 'B', read
    // as 11.
    TMatieres reread;
    for (int i = 0; i < added.size(); ++i) {
        SCOPED_TRACE(cases[i].category);
        // The fixture leaves this counter alone although its rows start at 10, so the five new
        // subjects get 1 to 5.
        EXPECT_EQ(added[i]->Id, i + 1); // drawn from the counter MATIERES
        EXPECT_EQ(
            Value(QStringLiteral("SELECT TYPE_MATIERE FROM MATIERES WHERE MATIEREID = %1").arg(added[i]->Id))
                .toString(),
            QString::fromLatin1(cases[i].stored));
        EXPECT_EQ(reread.FindById(added[i]->Id)->TYPE_MATIERE, cases[i].category);
    }
    EXPECT_EQ(CounterValue(QStringLiteral("MATIERES")), 5);
}

TEST_F(Subjects, OnlyALanguageKeepsItsSubType)
{
    // Category 2 is the language category: its sub-types 2 and 3 are kept, while those given to
    // categories 0, 1 and 3 become 0.
    const struct
    {
        int category;
        int subType;
        int kept;
    } cases[] = {{1, 2, 0}, {2, 2, 2}, {2, 3, 3}, {3, 1, 0}, {0, 1, 0}};

    TMatieres all;
    QList<TMatiere *> added;
    for (const auto &c : cases) {
        TMatiere *m = all.Add(
            NewSubject(QStringLiteral("Cours %1-%2").arg(c.category).arg(c.subType), c.category, c.subType));
        // The sub-type is already corrected when Add returns, before anything is saved.
        EXPECT_EQ(m->TYPE_SOUSMATIERE, c.kept);
        added << m;
    }
    ASSERT_TRUE(all.Save());
    TMatieres reread;
    for (int i = 0; i < added.size(); ++i)
        EXPECT_EQ(reread.FindById(added[i]->Id)->TYPE_SOUSMATIERE, cases[i].kept) << i;

    // A change of category through Modify resets the sub-type the same way.
    TMatiere *english = reread.FindById(12);
    // Setting the field alone changes nothing else; it is Modify that drops the sub-type 2 and
    // marks the subject as changed.
    english->TYPE_MATIERE = 0;
    reread.Modify(english);
    EXPECT_EQ(english->TYPE_SOUSMATIERE, 0);
    EXPECT_EQ(english->State, osModified);
}

TEST_F(Subjects, ALabelIsUniqueWithinItsPrimaryOrSecondaryGroup)
{
    const QString message = QStringLiteral("Une matière avec un nom identique existe déjà dans le système");
    // The label is compared with subjects of the same level. "Religion catholique" exists for
    // secondary school, so a primary subject may take that name, and "Mathématiques" differs by
    // its final s.
    const struct
    {
        const char *label;
        bool primary;
        bool refused;
    } cases[] = {
        {"  mathématique ", false, true}, // case and blanks do not make another subject
        {"MATHÉMATIQUE", true, true},     // the primary-school subject of that name exists as well
        {"Mathématiques", false, false},
        {"Religion catholique", true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // A new list for each case: nothing is saved, so a subject accepted in one case cannot
        // disturb the next.
        TMatieres all;
        TMatiere *m = NewSubject(QString::fromUtf8(c.label), 0, 0, c.primary);
        if (c.refused) {
            try {
                all.Add(m);
                ADD_FAILURE() << "duplicate accepted";
            } catch (const EMatiereExist &e) {
                EXPECT_EQ(e.Message(), message);
            }
            EXPECT_EQ(all.Count(), 5);
            // A refused subject leaves no trace: same count, and nothing for a save to write. It
            // was not taken over, so the test deletes it.
            EXPECT_FALSE(all.IsModified());
            delete m;
        } else {
            EXPECT_EQ(all.Add(m), m);
            EXPECT_EQ(all.Count(), 6);
        }
    }

    // A subject compared with itself is no duplicate; renamed onto another it is.
    TMatieres all;
    TMatiere *maths = all.FindById(10);
    maths->LIBELLE_COURT = QStringLiteral("Maths");
    // The label of subject 10 is unchanged, so the duplicate search meets the subject itself and
    // has to skip it.
    EXPECT_NO_THROW(all.Modify(maths));
    TMatiere *religion = all.FindById(11);
    religion->LIBELLE_OFFICIEL = QStringLiteral("anglais");
    EXPECT_THROW(all.Modify(religion), EMatiereExist);
    // Subject 12 already has that name at the same level. Modify throws before it marks the
    // subject, so the state remains osNoChange.
    EXPECT_EQ(religion->State, osNoChange);
}

TEST_F(Subjects, IsUtiliseeAsksTheClassSubjects)
{
    // Links a class to subject 12, which makes it the one subject in use.
    Exec(QStringLiteral("INSERT INTO MATIERES_CLASSES (MATIERESCLASSEID, MATIEREID) VALUES (1, 12)"));
    TMatieres all;
    EXPECT_TRUE(all.IsUtilisee(all.FindById(12)));
    EXPECT_FALSE(all.IsUtilisee(all.FindById(10)));

    // A subject without a row is never in use, and no query is run for it.
    Exec(QStringLiteral("DROP TABLE MATIERES_CLASSES"));
    // With the table gone, a query on it fails. The false answer for the new subject therefore
    // proves that no query ran, and the exception for subject 10 proves that a saved subject does
    // need one.
    TMatiere *fresh = all.Add(NewSubject(QStringLiteral("Nouveau")));
    EXPECT_FALSE(all.IsUtilisee(fresh));
    EXPECT_ANY_THROW(all.IsUtilisee(all.FindById(10)));
}

TEST_F(Subjects, DeleteRemovesTheRowAtTheSave)
{
    TMatieres all;
    all.Delete(all.FindById(11));
    // The subject leaves the list immediately; its row goes with the Save that follows.
    EXPECT_EQ(all.Count(), 4);
    ASSERT_TRUE(all.Save());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATIERES WHERE MATIEREID = 11")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATIERES")), 4);
}

TEST_F(Subjects, SavedFlagsAndOfficialCodesKeepTheirStoredForms)
{
    TMatieres all;
    TMatiere *m = NewSubject(QStringLiteral("Néerlandais"), 2, 1, true);
    m->CODE_LIEN = QStringLiteral("LM");
    m->CODE_OFFICIEL = 7;
    // CODE_OFFICIEL_LM2 is left unset between two codes that are set, so a shift between the three
    // columns would show.
    m->CODE_OFFICIEL_LM3 = 9;
    all.Add(m);
    TMatiere *maths = all.FindById(10);
    maths->FLG_EVAL_PROGRESSIVE = false;
    maths->CODE_OFFICIEL = 0;
    all.Modify(maths);
    ASSERT_TRUE(all.Save());

    // Built after Save, because the new subject gets its identifier there.
    const QString row = QStringLiteral("FROM MATIERES WHERE MATIEREID = %1 AND ").arg(m->Id);
    // The two flags have different stored forms, and an unset code is written as NULL, not 0.
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) ") + row +
              QStringLiteral("FLG_FONDAMENTAL = 1 AND FLG_EVAL_PROGRESSIVE IS NULL AND CODE_OFFICIEL = 7 "
                             "AND CODE_OFFICIEL_LM2 IS NULL AND CODE_OFFICIEL_LM3 = 9 AND "
                             "TYPE_SOUSMATIERE = '1' AND CODE_LIEN = 'LM'")),
        1);
    // Subject 10 was loaded with the flag at 1 and the code 42; clearing them must turn both
    // columns into NULL.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM MATIERES WHERE MATIEREID = 10 AND "
                                   "FLG_EVAL_PROGRESSIVE IS NULL AND CODE_OFFICIEL IS NULL")),
              1);
}

TEST_F(Subjects, LinkedCoursesAreFoundByCategoryAndExactLinkCode)
{
    // The fixture has no subject of category 3, so one is inserted before the list loads.
    Exec(QStringLiteral("INSERT INTO MATIERES (MATIEREID, LIBELLE_OFFICIEL, TYPE_MATIERE, CODE_LIEN, "
                        "TYPE_SOUSMATIERE) VALUES (20, 'Gymnastique filles', '3', 'GYM', '0')"));
    TMatieres all;
    EXPECT_EQ(all.FindReligionParLien(QStringLiteral("REL")), all.FindById(11));
    EXPECT_EQ(all.FindLangueParLien(QStringLiteral("LM")), all.FindById(12));
    EXPECT_EQ(all.FindFillesGarconsParLien(QStringLiteral("GYM")), all.FindById(20));
    // Unlike labels, link codes are compared exactly: a change of case or a trailing blank finds
    // nothing.
    EXPECT_EQ(all.FindReligionParLien(QStringLiteral("rel")), nullptr);
    EXPECT_EQ(all.FindReligionParLien(QStringLiteral("REL ")), nullptr);
    EXPECT_EQ(all.FindLangueParLien(QStringLiteral("REL")), nullptr); // a religion, not a language
}

TEST(Subject, MainAndAttributableSubjectsFollowCategoryAndLink)
{
    // Category 0 is a main subject with or without a link; categories 1 to 3 are so without a
    // link, and 4 and 13 are not. A link takes attributability away from categories 1 and 2 but
    // not from 3, so {3, "G"} is attributable without being a main subject.
    const struct
    {
        int category;
        const char *link;
        bool principale;
        bool attribuable;
    } cases[] = {
        {0, "", true, true},  {0, "X", true, true},   {1, "", true, true}, {1, "R", false, false},
        {2, "", true, true},  {2, "L", false, false}, {3, "", true, true}, {3, "G", false, true},
        {4, "", false, true}, {13, "", false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 '%2'").arg(c.category).arg(QString::fromLatin1(c.link)).toStdString());
        TMatiere m;
        m.TYPE_MATIERE = c.category;
        m.CODE_LIEN = QString::fromLatin1(c.link);
        EXPECT_EQ(m.IsMatierePrincipale(), c.principale);
        EXPECT_EQ(m.IsAttribuable(), c.attribuable);
    }
}

TEST(Subject, OfficialCodeTextHasAtLeastFourDigits)
{
    // Shorter codes are padded with zeros on the left, 42 giving "0042"; longer ones are not cut,
    // and 0 means no code and gives an empty text rather than "0000".
    const struct
    {
        int code;
        const char *text;
    } cases[] = {{42, "0042"}, {12345, "12345"}, {0, ""}, {7, "0007"}};
    for (const auto &c : cases) {
        TMatiere m;
        m.CODE_OFFICIEL = c.code;
        EXPECT_EQ(m.GetCodeOfficielTexte(), QString::fromLatin1(c.text)) << c.code;
    }
}

TEST_F(Subjects, ACategoryThatIsNoNumberStopsTheLoad)
{
    // Z lies outside the hexadecimal digits 0 to F, so this category cannot be converted.
    Exec(QStringLiteral("UPDATE MATIERES SET TYPE_MATIERE = 'Z' WHERE MATIEREID = 13"));
    try {
        // The list loads in its constructor, so a single unreadable row makes the construction
        // itself throw and no partly filled list is left.
        TMatieres all;
        FAIL() << "loaded";
    } catch (const EDistributor &e) {
        // The message has to quote the refused value, so that the faulty row can be searched for.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'$Z'"))) << e.Message().toStdString();
    }
}

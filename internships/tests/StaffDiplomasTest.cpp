/*
 * Checks how staff diplomas are loaded, linked to the school's reference lists and saved, using a
 * test database. TListesDiplomes holds the lists; TMdpDiplomes takes a staff member's number and
 * that holder, and turns the stored ids into pointers to the holder's items. Saving goes the other
 * way, from pointers to ids. Since links are compared by address, a test must use the same holder
 * for loading and for its expectations.
 */
#include "core/Database.h"
#include "core/FieldFlags.h"
#include "model/school/Class_ListesDiplomes.h"
#include "internships/InternshipsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/StudentSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <memory>
#include <optional>

namespace {

TDateTime Day(int y, int m, int d)
{
    return TDateTime::EncodeDate(y, m, d);
}

// Two reference diplomas, three variants (one pointing to no reference
// diploma), two complementary diplomas, and the diplomas of two staff
// members: member 7's second row names a variant and a complementary diploma
// that the lists no longer have.
class StaffDiplomas : public ::testing::Test
{
protected:
    // Registers the schemas, then builds the module, then inserts, since Exec works through
    // DataModule1. gtest makes a new fixture object for each test, so this setup runs again every
    // time.
    StaffDiplomas()
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        Exec(QStringLiteral("INSERT INTO LISTE_DIPLOMES_REFERENCE (DIPLOME_ID, DIPLOME_TYPE, LIBELLE, PAYS_ID) VALUES "
                            "(2, 1, 'Bachelier en soins infirmiers', 19), (5, 3, 'Brevet de secouriste', 19)"));
        // Variant 12 names reference diploma 99, which is not inserted, so it must load with no
        // reference.
        Exec(QStringLiteral("INSERT INTO LISTE_DIPLOMES_VARIANTES (DIPLOME_VARIANTE_ID, CODE_VARIANTE, "
                            "LIBELLE_VARIANTE, DIPLOME_REFERENCE_ID, VARIANTE_NUMERO, VARIANTE_DATE_DEBUT) VALUES "
                            "(10, 'V1', 'Bachelier en soins infirmiers', 2, 1, '2015-09-01 00:00:00'), "
                            "(11, 'V2', 'Bachelier en soins infirmiers (horaire décalé)', 2, 2, NULL), "
                            "(12, 'V1', 'Diplôme étranger', 99, 1, NULL)"));
        Exec(QStringLiteral("INSERT INTO LISTE_DIPLOMES_COMPLEMENTAIRES (DIPLOME_COMPLEMENTAIRE_ID, LIBELLE) VALUES "
                            "(3, 'Agrément gardiennage SPF intérieur'), (4, 'Brevet de secourisme')"));
        Exec(QStringLiteral(
            "INSERT INTO MDP_DIPLOMES (MDP_DIPLOMES_ID, PERSONNEL_ID, DIPLOME_ID, DIPLOME_COMPLEMENTAIRE_ID, "
            "TITRE_PEDAGOGIQUE_ID, DATE_OBTENTION, ETABLISSEMENT_ID, DIPLOME_LANGUE, OPTION_PHILOSOPHIQUE, NOTES) "
            "VALUES (1, 7, 11, 4, 2, '2010-06-30 00:00:00', 6, 'Français', 'Morale', 'Original vu'), "
            "(2, 7, 77, 88, 0, NULL, 0, NULL, NULL, NULL), "
            "(3, 8, 10, NULL, 0, NULL, 0, 'Néerlandais', NULL, NULL)"));
        // The rows above are inserted with their own numbers, which leaves the counter behind.
        // Setting it to 3, the highest number used, makes the next saved diploma 4 instead of a
        // number already taken.
        Exec(QStringLiteral("UPDATE COUNTERS SET VALUE = 3 WHERE TABLE_NAME = 'MdpDiplomes'"));
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    static QVariant Value(const QString &sql) { return FirstValue(sql); }

    // Reads one column straight from the table, so that checks do not depend on the classes under
    // test. Column and number are pasted into the SQL text, so pass only literal column names.
    static QVariant Stored(const char *column, int rowId)
    {
        return Value(QStringLiteral("SELECT ") + QString::fromLatin1(column) +
                     QStringLiteral(" FROM MDP_DIPLOMES WHERE MDP_DIPLOMES_ID = ") + QString::number(rowId));
    }

    // A stored number; none for NULL.
    static std::optional<int> StoredInt(const char *column, int rowId)
    {
        // Calling toInt() on an invalid value would give 0, and NULL could no longer be told from
        // a stored 0. Both occur in these tests, hence the optional.
        const QVariant v = Stored(column, rowId);
        return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
    }

    std::unique_ptr<TestDataModule> env;
};

// Turns a missing link into 0, matching the "0 for none" in the test tables.
int IdOrZero(const TBaseObject *item)
{
    return item ? item->Id : 0;
}

} // namespace

TEST_F(StaffDiplomas, ReferenceListsAreReadOnceWithTheVariantsPointingToTheirReferenceDiploma)
{
    TListesDiplomes listes;
    TDiplomesVariants *variants = listes.GetDiplomesVariants();
    ASSERT_EQ(variants->Count(), 3);
    // The same address on a second call shows that the list is kept, not built again. Pointers
    // taken from it therefore stay comparable through the whole test.
    EXPECT_EQ(listes.GetDiplomesVariants(), variants);
    EXPECT_EQ(listes.GetDiplomesComplementaires(), listes.GetDiplomesComplementaires());

    const struct
    {
        int variant;
        int referent; // 0 for none
    } cases[] = {{10, 2}, {11, 2}, {12, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        const TDiplomeVariant *v = variants->FindById(c.variant);
        // Stops the test before the null pointer would be used below.
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(IdOrZero(v->DiplomeReference), c.referent);
        if (c.referent) // the referent is the holder's own item, not a copy
            EXPECT_EQ(v->DiplomeReference, listes.GetDiplomesReferents()->FindById(c.referent));
    }
    const TDiplomeVariant *v10 = variants->FindById(10);
    EXPECT_EQ(v10->CODE_VARIANTE, QStringLiteral("V1"));
    EXPECT_EQ(v10->VARIANTE_NUMERO, 1);
    EXPECT_EQ(v10->VARIANTE_DATE_DEBUT, Day(2015, 9, 1));
    EXPECT_EQ(v10->DiplomeReference->LIBELLE, QStringLiteral("Bachelier en soins infirmiers"));
    EXPECT_EQ(listes.GetDiplomesReferents()->FindById(5)->DIPLOME_TYPE, 3);

    // 2 is the reference diploma of variants 10 and 11 but no variant's own id, so it must not be
    // found. 0 and -1 give null as well.
    const struct
    {
        int id;
        bool found;
    } lookups[] = {{10, true}, {12, true}, {2, false}, {0, false}, {-1, false}};
    for (const auto &c : lookups) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(listes.FindDiplomeVariant(c.id) != nullptr, c.found) << "variants are found by their own id";
    }
    EXPECT_EQ(listes.FindDiplomeComplementaire(3)->LIBELLE, QStringLiteral("Agrément gardiennage SPF intérieur"));
    // 5 exists as a reference diploma only; the lists are numbered separately.
    EXPECT_EQ(listes.FindDiplomeComplementaire(5), nullptr);
}

// Member 7 owns rows 1 and 2, and row 3 belongs to member 8, hence a count of 2. Row 2 is still
// loaded although its ids 77 and 88 match nothing; only its two links are null.
TEST_F(StaffDiplomas, AMemberLoadsOnlyItsDiplomasWithTheirReferencesOrNoneWhenMissing)
{
    TListesDiplomes listes;
    TMdpDiplomes diplomes(7, &listes);
    ASSERT_EQ(diplomes.Count(), 2);
    const struct
    {
        int row;
        int variant, complementaire; // 0 for none
    } cases[] = {{1, 11, 4}, {2, 0, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.row);
        const TMdpDiplome *d = FindItemById<TMdpDiplome>(diplomes.Items, c.row);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->PERSONNEL_ID, 7);
        // Compares addresses, so the diploma must point to the very item the holder returns, not
        // to an equal copy.
        EXPECT_EQ(d->Diplome, c.variant ? listes.FindDiplomeVariant(c.variant) : nullptr);
        EXPECT_EQ(d->DiplomeComplementaire, c.complementaire ? listes.FindDiplomeComplementaire(c.complementaire)
                                                             : nullptr);
    }
    const TMdpDiplome *d = FindItemById<TMdpDiplome>(diplomes.Items, 1);
    EXPECT_EQ(d->TITRE_PEDAGOGIQUE_ID, 2);
    EXPECT_EQ(d->DATE_OBTENTION, Day(2010, 6, 30));
    EXPECT_EQ(d->ETABLISSEMENT_ID, 6);
    EXPECT_EQ(d->DIPLOME_LANGUE, QStringLiteral("Français"));
    EXPECT_EQ(d->OPTION_PHILOSOPHIQUE, QStringLiteral("Morale"));
    EXPECT_EQ(d->NOTES, QStringLiteral("Original vu"));
}

// Saves one diploma with every field set and one with almost none, looks at the raw columns, then
// loads the member again and compares.
TEST_F(StaffDiplomas, ANewDiplomaIsNumberedByItsCounterAndReadBackAsSaved)
{
    TListesDiplomes listes;
    // Held by pointer so that the list can be replaced by a freshly loaded one after the save.
    auto diplomes = std::make_unique<TMdpDiplomes>(8, &listes);
    auto *avec = new TMdpDiplome;
    avec->PERSONNEL_ID = 8;
    // Variant 12 has no reference diploma, which also shows that such a variant can be chosen and
    // stored.
    avec->Diplome = listes.FindDiplomeVariant(12);
    avec->DiplomeComplementaire = listes.FindDiplomeComplementaire(3);
    avec->TITRE_PEDAGOGIQUE_ID = 4;
    avec->DATE_OBTENTION = Day(2019, 7, 1);
    avec->ETABLISSEMENT_ID = 9;
    avec->DIPLOME_LANGUE = QStringLiteral("Français");
    avec->OPTION_PHILOSOPHIQUE = QStringLiteral("Catholique");
    // A long text of 255 characters, to be read back without being cut.
    avec->NOTES = QString(255, QLatin1Char('n'));
    // Only the member and the variant are set; the other fields keep their defaults, to see what
    // is written for them.
    auto *sans = new TMdpDiplome;
    sans->PERSONNEL_ID = 8;
    sans->Diplome = listes.FindDiplomeVariant(10);
    diplomes->Add(avec);
    diplomes->Add(sans);
    ASSERT_TRUE(diplomes->Save());
    // Numbers follow the order of adding: the counter goes from 3 to 4 for the first and to 5 for
    // the second. Save also puts the new number into the object.
    EXPECT_EQ(avec->Id, 4);
    EXPECT_EQ(sans->Id, 5);
    EXPECT_EQ(Value(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'MdpDiplomes'")).toInt(), 5);
    // The column holds the variant's id, not its reference diploma's.
    EXPECT_EQ(StoredInt("DIPLOME_ID", 4), 12);
    EXPECT_FALSE(Stored("DIPLOME_COMPLEMENTAIRE_ID", 5).isValid()) << "no complementary diploma: NULL";
    EXPECT_EQ(StoredInt("TITRE_PEDAGOGIQUE_ID", 5), 0) << "written 0, not NULL";

    // Reads everything again from the database, so the checks below see stored values and not the
    // objects just saved. Member 8 had row 3 and gained 4 and 5, hence three. The old objects avec
    // and sans are not used from here on.
    diplomes = std::make_unique<TMdpDiplomes>(8, &listes);
    ASSERT_EQ(diplomes->Count(), 3);
    const TMdpDiplome *relu = FindItemById<TMdpDiplome>(diplomes->Items, 4);
    ASSERT_NE(relu, nullptr);
    EXPECT_EQ(relu->Diplome, listes.FindDiplomeVariant(12));
    EXPECT_EQ(relu->DiplomeComplementaire, listes.FindDiplomeComplementaire(3));
    EXPECT_EQ(relu->TITRE_PEDAGOGIQUE_ID, 4);
    EXPECT_EQ(relu->DATE_OBTENTION, Day(2019, 7, 1));
    EXPECT_EQ(relu->ETABLISSEMENT_ID, 9);
    EXPECT_EQ(relu->DIPLOME_LANGUE, QStringLiteral("Français"));
    EXPECT_EQ(relu->OPTION_PHILOSOPHIQUE, QStringLiteral("Catholique"));
    EXPECT_EQ(relu->NOTES, QString(255, QLatin1Char('n')));
    const TMdpDiplome *relu2 = FindItemById<TMdpDiplome>(diplomes->Items, 5);
    ASSERT_NE(relu2, nullptr);
    EXPECT_EQ(relu2->Diplome, listes.FindDiplomeVariant(10));
    // The NULL written for the absent complementary diploma comes back as a null pointer.
    EXPECT_EQ(relu2->DiplomeComplementaire, nullptr);
}

// A reference the lists do not have is kept as stored; one that was found and
// then cleared is cleared; a set reference writes the item's id.
TEST_F(StaffDiplomas, SavingKeepsAMissingReferenceAndWritesAChangedOne)
{
    // NotesOnly changes no link, SetBoth points to variant 10 and complementary diploma 3,
    // ClearBoth sets both pointers to null.
    enum Change { NotesOnly, SetBoth, ClearBoth };
    const struct
    {
        const char *name;
        int row;
        Change change;
        // No value stands for NULL in the column.
        std::optional<int> diplome, complementaire; // stored after the save
    } cases[] = {
        {"missing, untouched", 2, NotesOnly, 77, 88},
        {"missing, replaced", 2, SetBoth, 10, 3},
        {"found, untouched", 1, NotesOnly, 11, 4},
        {"found, replaced", 1, SetBoth, 10, 3},
        {"found, cleared", 1, ClearBoth, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from the fixture's rows.
        Exec(QStringLiteral("UPDATE MDP_DIPLOMES SET DIPLOME_ID = 77, DIPLOME_COMPLEMENTAIRE_ID = 88, NOTES = NULL "
                            "WHERE MDP_DIPLOMES_ID = 2"));
        // Earlier cases have overwritten the links, so row 1 gets 11 and 4 back, as row 2 gets 77
        // and 88.
        Exec(QStringLiteral("UPDATE MDP_DIPLOMES SET DIPLOME_ID = 11, DIPLOME_COMPLEMENTAIRE_ID = 4 "
                            "WHERE MDP_DIPLOMES_ID = 1"));
        // Built after the reset, so that each case loads the restored rows and not links left from
        // the previous case.
        TListesDiplomes listes;
        TMdpDiplomes diplomes(7, &listes);
        TMdpDiplome *d = FindItemById<TMdpDiplome>(diplomes.Items, c.row);
        ASSERT_NE(d, nullptr);
        // Changed in every case, so there is something to save even when the links are untouched.
        d->NOTES = QStringLiteral("Revu");
        if (c.change == SetBoth) {
            d->Diplome = listes.FindDiplomeVariant(10);
            d->DiplomeComplementaire = listes.FindDiplomeComplementaire(3);
        } else if (c.change == ClearBoth) {
            // A null pointer alone does not decide what is written. Row 2 also has null links
            // after loading, yet keeps 77 and 88; row 1 had its links found, so setting them to
            // null must store NULL.
            d->Diplome = nullptr;
            d->DiplomeComplementaire = nullptr;
        }
        diplomes.Add(d); // marks it changed
        ASSERT_TRUE(diplomes.Save());
        EXPECT_EQ(Stored("NOTES", c.row).toString(), QStringLiteral("Revu"));
        // Read from the table, because a reloaded object would show null both for a kept 77 and
        // for a cleared column.
        EXPECT_EQ(StoredInt("DIPLOME_ID", c.row), c.diplome);
        EXPECT_EQ(StoredInt("DIPLOME_COMPLEMENTAIRE_ID", c.row), c.complementaire);
    }
}

// The school year hands out one holder, the same address on each call. Staff diplomas loaded
// through it therefore share its items: row 1 points to the same variant 11 that a lookup in the
// holder returns.
TEST_F(StaffDiplomas, TheYearHoldsOneSetOfReferenceListsForItsStaff)
{
    TEcole ecole(QStringLiteral("0"), 2022, QString(), false, TDateTime(), std::nullopt, false);
    TListesDiplomes *listes = ecole.GetListesDiplomes();
    ASSERT_NE(listes, nullptr);
    EXPECT_EQ(ecole.GetListesDiplomes(), listes);
    TMdpDiplomes diplomes(7, listes);
    EXPECT_EQ(FindItemById<TMdpDiplome>(diplomes.Items, 1)->Diplome, listes->FindDiplomeVariant(11));
}

/*
 * Checks the text search over diploma variants and complementary diplomas against rows in a test
 * database. The fixture fills both tables before each test, and the test then builds its own
 * TListesDiplomes, which reads them. Results are turned into short strings such as "V13 C4", so
 * that kind, number and order are compared at once.
 */
#include "core/Database.h"
#include "internships/InternshipsSchema.h"
#include "model/school/Class_ListesDiplomes.h"
#include "model/student/StudentSchema.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Variants and complementary diplomas whose labels differ in case, accents
// and surrounding spaces; two share one label.
class SearchDiplomes : public ::testing::Test
{
protected:
    // The order matters: schemas are registered before the test module is built, and rows are
    // inserted after it because Exec goes through DataModule1.
    SearchDiplomes()
    {
        RegisterStudentSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        Exec(QStringLiteral("INSERT INTO LISTE_DIPLOMES_VARIANTES (DIPLOME_VARIANTE_ID, CODE_VARIANTE, "
                            "LIBELLE_VARIANTE, DIPLOME_REFERENCE_ID) VALUES "
                            "(10, 'V1', 'Master en sciences', NULL), (11, 'V1', '  bachelier instituteur ', NULL), "
                            "(12, 'V2', 'Brevet de secourisme', NULL), (13, 'V1', 'Agrégé sciences', NULL)"));
        Exec(QStringLiteral("INSERT INTO LISTE_DIPLOMES_COMPLEMENTAIRES (DIPLOME_COMPLEMENTAIRE_ID, LIBELLE) VALUES "
                            "(3, 'Brevet de secourisme'), (4, 'CAP sciences humaines'), (5, 'Permis C')"));
    }

    static void Exec(const QString &sql) { DataModule1->DBItm->Execute(sql); }

    std::unique_ptr<TestDataModule> env;
};

// Each answer as "V<id>" or "C<id>", in the order given.
QString Answers(const QList<TDiplomeTrouve> &found)
{
    // An answer without a variant is read as a complementary diploma, so one of the two pointers
    // must be set.
    QStringList out;
    for (const TDiplomeTrouve &t : found)
        out << (t.Variant ? QStringLiteral("V%1").arg(t.Variant->Id) : QStringLiteral("C%1").arg(t.Complementaire->Id));
    return out.join(QLatin1Char(' '));
}

// For "sciences" the labels sort as Agrégé, CAP, Master, which gives V13 C4 V10 and mixes the two
// kinds.
TEST_F(SearchDiplomes, LabelsContainingTheTextSortedByLabel)
{
    const struct
    {
        const char *texte;
        const char *attendu;
    } cases[] = {
        {"sciences", "V13 C4 V10"},         // both kinds, by label
        {"  SCIENCES  ", "V13 C4 V10"},     // trimmed and upper-cased
        {"BACHELIER", "V11"},               // a lower-case label
        {"secourisme", "V12 C3"},           // one label twice: the variant first
        {"permis", "C5"},
        {"doctorat", ""},
        {"", ""},                           // a blank text finds nothing
        {"   ", ""},
    };
    // One holder serves every case, so a search must leave the lists fit for the next.
    TListesDiplomes listes;
    for (const auto &c : cases)
        EXPECT_EQ(Answers(listes.SearchDiplomes(QString::fromUtf8(c.texte))), QString::fromLatin1(c.attendu))
            << c.texte;
}

// Comparing pointers shows that the answer refers to the list's own item; the pointer for the
// other kind stays null.
TEST_F(SearchDiplomes, AnAnswerNamesTheListItemAndItsLabel)
{
    TListesDiplomes listes;
    const QList<TDiplomeTrouve> found = listes.SearchDiplomes(QStringLiteral("permis"));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].Complementaire, listes.FindDiplomeComplementaire(5));
    EXPECT_EQ(found[0].Variant, nullptr);
    EXPECT_EQ(found[0].Libelle, QStringLiteral("Permis C"));
}

} // namespace

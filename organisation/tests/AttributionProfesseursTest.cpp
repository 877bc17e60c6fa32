// The teachers page's rules that need no window: the import file and the
// pseudo's numbering.
#include "core/base/Exception.h"
#include "organisation/AttributionProfesseurs.h"

#include <gtest/gtest.h>

namespace {

TEST(AttributionProfesseurs, ImportLines)
{
    using L = TProfesseurImporte;
    const struct
    {
        const char *name;
        QByteArray contenu;
        // Title, name, first name and password. MME and Mme give 2, M and m give 1, other titles
        // such as Mlle or X give 0. A fifth field is ignored, and a line may leave the last two
        // empty as long as its separators are there.
        QList<L> attendu;
    } cases[] = {
        {"titles, trimmed names, password kept as typed",
         "MME; Dupont ;Anne;ab c\r\nm;Durand;Luc;\nMlle;Petit;Eva;x;extra\nX;Vide;;\n",
         {{2, "Dupont", "Anne", "ab c"}, {1, "Durand", "Luc", ""}, {0, "Petit", "Eva", "x"}, {0, "Vide", "", ""}}},
        {"empty and blank lines skipped", "\n  \r\nMme;A;B;c\n\n", {{2, "A", "B", "c"}}},
        {"UTF-8 with its mark", "\xEF\xBB\xBFM;L\xC3\xA9onard;J\xC3\xA9r\xC3\xB4me;\xC3\xA9t\xC3\xA9",
         {{1, QStringLiteral("Léonard"), QStringLiteral("Jérôme"), QStringLiteral("été")}}},
        {"Windows-1252", "M;L\xE9onard;J\xE9r\xF4me;\xE9t\xE9",
         {{1, QStringLiteral("Léonard"), QStringLiteral("Jérôme"), QStringLiteral("été")}}},
        {"empty file", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LitProfesseursImportes(c.contenu), c.attendu) << c.name;
}

TEST(AttributionProfesseurs, MalformedLineStopsWithItsNumber)
{
    const struct
    {
        const char *name;
        QByteArray contenu;
        int ligne;
    } cases[] = {
        {"three fields on line 3", "M;A;B;c\nMME;C;D;e\nM;E;F\nM;G;H;i\n", 3},
        {"no separator on line 1", "Dupont Anne\n", 1},
        {"empty lines still counted", "\n\nM;A;B\n", 3},
    };
    for (const auto &c : cases) {
        // A try block rather than EXPECT_THROW, because the message has to be examined for the
        // number.
        try {
            LitProfesseursImportes(c.contenu);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("La ligne %1 du fichier ").arg(c.ligne)))
                << c.name << ": " << e.Message().toStdString();
        }
    }
}

TEST(AttributionProfesseurs, PseudoNumbering)
{
    const struct
    {
        const char *name;
        QString code;
        // Pseudos already in use; the comparison ignores case, but the result keeps the case of
        // the code given.
        QSet<QString> pris;
        QString attendu;
    } cases[] = {
        {"no clash", "JDUPONT", {"JDURAND"}, "JDUPONT"},
        {"clash", "JDUPONT", {"JDUPONT"}, "JDUPONT1"},
        {"clash ignores case", "jdupont", {"JDUPONT"}, "jdupont1"},
        {"chain 1, 2, 3", "JDUPONT", {"JDUPONT", "JDUPONT1", "JDUPONT2"}, "JDUPONT3"},
        // Every occurrence of the number moves, not only the last one.
        {"every occurrence", "J1DUPONT", {"J1DUPONT", "J1DUPONT1"}, "J2DUPONT2"},
    };
    // The first clash appends 1, and later ones replace the number by the next. J1DUPONT becomes
    // J1DUPONT1, which is taken too; turning each 1 into 2 then gives J2DUPONT2.
    for (const auto &c : cases)
        EXPECT_EQ(PseudoDistinct(c.code, c.pris), c.attendu) << c.name;
}

} // namespace

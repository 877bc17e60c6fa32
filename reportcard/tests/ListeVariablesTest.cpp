// The indexed variable list follows SetReportField's rule step for step.

#include "documents/ReportFields.h"
#include "reportcard/VariablesOutils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One write of a sequence. The writes of a case build on each other, so their order is part of the
// case.
struct Ecriture
{
    const char *nom;
    const char *valeur;
};

// SetReportField is the reference: both lists start from the same lines, take the same writes and
// must agree after each one, so no expected text is written down here.
TEST(ListeVariables, MemeRegleQueSetReportField)
{
    struct Cas
    {
        const char *depart; // lines separated by '|'
        std::vector<Ecriture> ecritures;
    };
    const Cas cas[] = {
        {"", {{"A", "1"}, {"B", "2"}, {"a", "3"}}},
        {"NOM=x|nom=y|AUTRE=z", {{"Nom", "v"}, {"NOM", ""}, {"nom", "w"}, {"NOM", ""}, {"nom", ""}}},
        {"M1P3CM=ancienne|REMP1=r", {{"m1p3cm", ""}, {"REMP1", "s"}, {"X", ""}, {"REMP2", "t"}}},
        {"SANSEGAL|C=1", {{"sansegal", "2"}, {"C", ""}, {"D", "=4"}}},
        {"É=1", {{"é", "2"}, {"E", "3"}}},
        // Letters outside ASCII whose folding is an ASCII letter.
        {"K=1|S=2|kelvin=3", {{"\u212A", "4"}, {"\u017F", "5"}, {"\u212Aelvin", ""}, {"k", ""}}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.depart));
        // Skipping empty parts makes the start "" an empty list instead of a list holding one
        // empty line.
        QStringList attendu = QString::fromUtf8(c.depart).split(QLatin1Char('|'), Qt::SkipEmptyParts);
        QStringList obtenu = attendu;
        // The index works on obtenu itself: the test reads that list after each Pose, so a write
        // must reach it at once.
        TListeVariables liste(obtenu);
        for (const Ecriture &e : c.ecritures) {
            const QString nom = QString::fromUtf8(e.nom);
            const QString valeur = QString::fromUtf8(e.valeur);
            SetReportField(attendu, nom, valeur);
            liste.Pose(nom, valeur);
            EXPECT_EQ(obtenu, attendu) << e.nom << "=" << e.valeur;
            // Lines can agree while the index behind Lit is stale, so reads are compared too,
            // under names that may be absent.
            for (const QString &n : {nom, nom.toUpper(), QStringLiteral("C"), QStringLiteral("NOM")})
                EXPECT_EQ(liste.Lit(n), ReportFieldValue(attendu, n)) << n.toStdString();
        }
    }
}

} // namespace

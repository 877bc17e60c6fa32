/*
 * Counts pupils by age bracket and by sex for a school year, the age being the one reached on 31
 * December of the year the school year starts in. The first three tests call the counting
 * functions directly with dates, hand-made lists or row numbers and need no database. The last one
 * writes known birth dates, sexes and an exit into a demo school, loads it as a TEcole and counts
 * from that object. Both kinds of count are compared through ComptageForme, which flattens the
 * result into one string, so a failure shows the complete table.
 */
#include "students/ComptageAges.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <variant>

namespace {

TDateTime ComptageJour(int annee, int mois, int jour)
{
    return TDateTime::EncodeDate(annee, mois, jour);
}

// The counts as "boys/girls=total" per row, rows 1 to 4 then the totals.
std::string ComptageForme(const TComptageAges &c)
{
    QStringList lignes;
    // Brackets are numbered from 0 here (15-17, 18-20, 21-25, then the other ages), whereas
    // LibelleTrancheAge numbers its rows from 1.
    for (int t = 0; t < kNbTranchesAge; ++t)
        lignes << QStringLiteral("%1/%2=%3").arg(c.Garcons(t)).arg(c.Filles(t)).arg(c.Total(t));
    // The totals come from the result's own methods and are not summed here, so a total that
    // disagrees with its rows shows up.
    lignes << QStringLiteral("%1/%2=%3").arg(c.TotalGarcons()).arg(c.TotalFilles()).arg(c.TotalGeneral());
    return lignes.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(ComptageAges, AgeOnThirtyFirstDecemberPicksTheBracket)
{
    struct Cas
    {
        const char *nom;
        TDateTime naissance;
        int age;
        TTrancheAge tranche;
    };
    // No birthday falls after 31 December, so the age is the year minus the birth year: 1 January
    // and 31 December 2009 both give 2024 - 2009 = 15.
    const Cas cas[] = {
        {"15 on 31/12 (born 1 January)", ComptageJour(2009, 1, 1), 15, kTranche15a17},
        {"14: other", ComptageJour(2010, 1, 1), 14, kTrancheAutres},
        {"born on 31 December: birthday counted", ComptageJour(2009, 12, 31), 15, kTranche15a17},
        {"17", ComptageJour(2007, 6, 1), 17, kTranche15a17},
        {"18", ComptageJour(2006, 12, 31), 18, kTranche18a20},
        {"20", ComptageJour(2004, 1, 1), 20, kTranche18a20},
        {"21", ComptageJour(2003, 7, 14), 21, kTranche21a25},
        {"exactly 25", ComptageJour(1999, 12, 31), 25, kTranche21a25},
        {"26: other", ComptageJour(1998, 12, 31), 26, kTrancheAutres},
    };
    for (const Cas &c : cas) {
        EXPECT_EQ(AgeAu31Decembre(c.naissance, 2024), c.age) << c.nom;
        // The bracket is looked up from the expected age, so an error in AgeAu31Decembre does not
        // also fail this check.
        EXPECT_EQ(TrancheAge(c.age), c.tranche) << c.nom;
    }
}

TEST(ComptageAges, SexExitAndTotalsOverAList)
{
    // Last day of the school year. An exit on that day, even at 18:00 (the + 0.75 below, a
    // TDateTime counting in days), leaves the pupil out; an exit on 1 July keeps her in.
    const TDateTime fin = ComptageJour(2025, 6, 30);
    struct Cas
    {
        const char *nom;
        QList<TEleveComptage> eleves;
        const char *attendu;
    };
    // Ages on 31 December 2024: 16, 19, 23 and 12, one for each bracket and one for the other
    // ages.
    const TDateTime n16 = ComptageJour(2008, 3, 3), n19 = ComptageJour(2005, 3, 3),
                    n23 = ComptageJour(2001, 3, 3), n12 = ComptageJour(2012, 3, 3);
    const Cas cas[] = {
        {"none", {}, "0/0=0 0/0=0 0/0=0 0/0=0 0/0=0"},
        {"upper-case M is a boy; m, G, F and empty are girls",
         {{n16, {}, "M"}, {n16, {}, "m"}, {n16, {}, "G"}, {n16, {}, "F"}, {n16, {}, ""}},
         "1/4=5 0/0=0 0/0=0 0/0=0 1/4=5"},
        {"each bracket and the other ages",
         {{n16, {}, "M"}, {n19, {}, "M"}, {n19, {}, "F"}, {n23, {}, "F"}, {n12, {}, "M"}, {n12, {}, "F"}},
         "1/0=1 1/1=2 0/1=1 1/1=2 3/3=6"},
        {"left during the year or on its last day: not counted; leaving after it: counted",
         {{n16, ComptageJour(2025, 1, 15), "M"},
          {n16, ComptageJour(2025, 6, 30) + 0.75, "F"},
          {n19, ComptageJour(2025, 7, 1), "F"}},
         "0/0=0 0/1=1 0/0=0 0/0=0 0/1=1"},
    };
    for (const Cas &c : cas)
        EXPECT_EQ(ComptageForme(CompteParAge(c.eleves, 2024, fin)), c.attendu) << c.nom;
}

TEST(ComptageAges, RowLabels)
{
    // The printed bounds overlap: a pupil of 18 is counted in the second row and one of 21 in the
    // third, as TrancheAge decides.
    const QStringList attendus = {"15 - 18 ans (*)", "18 - 21 ans (*)", "21 - 25 ans (*)", "Autres",
                                  "TOTAUX"};
    for (int l = 1; l <= 5; ++l)
        EXPECT_EQ(LibelleTrancheAge(l), attendus.at(l - 1)) << l;
}

// The year object's pupils as the database holds them: birth date and sex
// of ELEVES, exits of the year's study rows.
TEST(ComptageAges, CountsTheYearsPresentPupils)
{
    RegisterDemoSchema();
    TestDataModule env;
    const int annee = 2024;
    const SchoolFixtureResult school = BuildSchoolFixture({12, 0, annee});
    // Copied so that the last line of the test can put the global parameters back.
    const TQuioGlobalParams saved = GlobalParams;
    GlobalParams.ANNEE = annee;
    using Valeur = std::variant<TDateTime, QString, int>;
    // Runs one statement, binding the values by position to :p0, :p1 and so on; the variant's type
    // picks the parameter's setter.
    const auto exec = [](const QString &sql, const QList<Valeur> &valeurs) {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(sql);
        for (int i = 0; i < valeurs.size(); ++i) {
            TParam &p = q.ParamByName(QStringLiteral("p%1").arg(i));
            if (const auto *d = std::get_if<TDateTime>(&valeurs.at(i)))
                p.SetAsDateTime(*d);
            else if (const auto *t = std::get_if<QString>(&valeurs.at(i)))
                p.SetAsString(*t);
            else
                p.SetAsInteger(std::get<int>(valeurs.at(i)));
        }
        q.ExecSQL();
    };
    QList<int> presents;
    for (int id : school.studentIds)
        if (!school.leftIds.contains(id))
            presents << id;
    // Five pupils get data of their own below, and at least one more must remain as a girl of 19.
    ASSERT_GE(presents.size(), 6);
    // Everyone 19 and a girl, then five particular pupils.
    exec(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = :p0, SEXE_TYPE = 'F'"),
         {ComptageJour(2005, 5, 5)});
    const struct
    {
        TDateTime naissance;
        const char *sexe;
    } particuliers[] = {
        {ComptageJour(2009, 1, 1), "M"}, // 15, boy
        {ComptageJour(2010, 1, 1), "M"}, // 14, boy: other
        {ComptageJour(1999, 1, 1), "m"}, // 25, girl
        {ComptageJour(1998, 1, 1), "M"}, // 26, boy: other
        {ComptageJour(2008, 1, 1), "M"}, // 16, boy, but leaves
    };
    for (int i = 0; i < 5; ++i)
        exec(QStringLiteral("UPDATE ELEVES SET NAISSANCE_DATE = :p0, SEXE_TYPE = :p1 WHERE ELEVE_ID = :p2"),
             {particuliers[i].naissance, QString::fromUtf8(particuliers[i].sexe), presents.at(i)});
    // The exit is held by the study row of the year, not by ELEVES. It takes the fifth pupil out,
    // leaving one boy in the first row.
    exec(QStringLiteral("UPDATE ETUDES SET DATE_SORTIE = :p0 WHERE ELEVE_ID = :p1 AND ANNEE_SCOLAIRE = :p2"),
         {ComptageJour(2025, 2, 3), presents.at(4), annee});

    // Loaded after the updates, so that the count rests on the changed rows.
    auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(),
                                          std::nullopt, true);
    const TComptageAges c = CompteParAge(*ecole);
    // With 12 present pupils, 7 stay girls of 19 and the form is "1/0=1 0/7=7 0/1=1 2/0=2 3/8=11":
    // 11 because one of the 12 has left.
    const int filles19 = int(presents.size()) - 5;
    EXPECT_EQ(ComptageForme(c), QStringLiteral("1/0=1 0/%1=%1 0/1=1 2/0=2 3/%2=%3")
                                    .arg(filles19)
                                    .arg(filles19 + 1)
                                    .arg(filles19 + 4)
                                    .toStdString());
    // The school goes before the parameters are restored and before env, which is destroyed at the
    // end of the scope.
    ecole.reset();
    GlobalParams = saved;
}

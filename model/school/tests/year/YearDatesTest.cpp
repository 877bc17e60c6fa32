/*
 * Checks what a school year knows as a whole: its first and last days, half days of school, labels
 * and report variables, settings read from parameters, sites and sub-class labels. Several tests
 * read a setting, change it in the database and read it again, because the year object keeps most
 * settings after the first read; a new Load is then needed to see the change. Tests that need a
 * forced start or a restriction on sites build TEcole directly, the others go through Load.
 */
#include "model/school/tests/year/YearFixture.h"

#include "model/school/Class_Conge.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A year that begins before September: 24 August 2026.
class Year2026 : public YearDb
{
protected:
    Year2026() : YearDb({60, 0, 2026}) {}
};

} // namespace

TEST_F(YearDb, FirstAndLastDaysOfTheYear)
{
    struct Case
    {
        int year;
        TDateTime forced;
        TDateTime first, last;
    };
    // An empty forced date leaves the first day to the year itself. A forced day inside the year,
    // such as 5 September 2022, does not become the first day: the answer stays 29 August.
    const Case cases[] = {
        {2022, {}, Day(2022, 8, 29), Day(2023, 7, 7)},
        {2022, Day(2022, 9, 5), Day(2022, 8, 29), Day(2023, 7, 7)},
        // The forced day is taken into its own school year; the last day stays the year's.
        {2022, Day(2022, 7, 20), Day(2021, 9, 1), Day(2023, 7, 7)},
        {2021, {}, Day(2021, 9, 1), Day(2022, 6, 30)},
        {2026, {}, Day(2026, 8, 24), Day(2027, 7, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        TEcole ecole(QStringLiteral("0"), c.year, QString(), false, c.forced, std::nullopt, false);
        EXPECT_EQ(ecole.GetDateDebutAnnee(), c.first);
        EXPECT_EQ(ecole.GetDateFinAnnee(), c.last);
    }
}

// The last day counts as the moment it begins, not as a whole day. Midnight of 7 July 2023 is
// inside and 14:00 on that day is outside, so a caller who means the whole day has to drop the
// time first.
TEST_F(YearDb, ADateIsInTheYearFromTheFirstDayToMidnightOfTheLast)
{
    TEcole ecole(QStringLiteral("0"), 2022, QString(), false, TDateTime(), std::nullopt, false);
    const struct
    {
        TDateTime date;
        bool inside;
    } cases[] = {
        {Day(2022, 8, 28), false},
        {Day(2022, 8, 29), true},
        {TDateTime::EncodeDateTime(2023, 1, 10, 9, 30, 0), true},
        {Day(2023, 7, 7), true},
        {TDateTime::EncodeDateTime(2023, 7, 7, 14, 0, 0), false},
        {Day(2023, 7, 8), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ecole.IsDateDansAnnee(c.date), c.inside) << c.date.ToIsoText().toStdString();
}

TEST_F(YearDb, YearLabelsAndTheSchoolsReportVariables)
{
    const auto ecole = Load();
    EXPECT_EQ(ecole->GetLibelleAnneeScolaire(), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(ecole->GetLibelleAnneeScolaireCourt(), QStringLiteral("2024-2025"));

    // DateJour is made from the current date, so the clock is fixed to get the same text on each
    // run.
    Clock::SetFixed(TDateTime::EncodeDateTime(2025, 3, 4, 10, 0, 0));
    // The quotes and the ampersand show that values are escaped, as they are placed between
    // quotes. Only NomEcole follows this setting; NomEcoleOfficiel is expected to keep the
    // fixture's name.
    GlobalParams.NOM_ECOLE = QStringLiteral("Institut \"Saint-Joseph\" & Co");
    QStringList lines{QStringLiteral("Existant=\"1\"")};
    // The result counts the variables added, 8, while the list ends with nine lines because the
    // existing one is kept in front.
    EXPECT_EQ(ecole->AjouteVariablesEcole(lines), 8);
    const QStringList expected = {
        QStringLiteral("Existant=\"1\""),
        QStringLiteral("NomEcole=\"Institut &quot;Saint-Joseph&quot; &amp; Co\""),
        QStringLiteral("AdresseEcole=\"Rue des Deux Rives, 12\""),
        QStringLiteral("CPEcole=\"5000\""),
        QStringLiteral("LocaliteEcole=\"Namur\""),
        QStringLiteral("TelephoneEcole=\"081/12.34.56\""),
        QStringLiteral("DateJour=\"4 mars 2025\""),
        QStringLiteral("AnneeScolaire=\"2024 - 2025\""),
        QStringLiteral("NomEcoleOfficiel=\"Institut des Deux Rives (école de démonstration)\""),
    };
    // Stops the test on a difference in size, since the loop below uses the same index in both
    // lists.
    ASSERT_EQ(lines.size(), expected.size());
    for (int i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString());
}

TEST_F(Year2026, HalfDaysOfAMonthCountSchoolDaysWithinTheYear)
{
    // Tuesday 15 for everybody, Wednesday 16 for the primary school only,
    // Thursday 17 for the secondary school only.
    {
        // The holidays are written and saved in a block of their own, before the first Load of the
        // test.
        TConges conges(2026);
        const struct
        {
            int day, level;
        } days[] = {{15, kCongeTousNiveaux}, {16, kCongeFondamental}, {17, kCongeSecondaire}};
        for (const auto &d : days) {
            auto *c = new TConge;
            c->LIBELLE = QStringLiteral("Congé test");
            c->DATE_DEBUT = Day(2026, 9, d.day);
            c->TYPE_ENSEIGNEMENT_CONCERNE = d.level;
            conges.Add(c);
        }
        conges.Save();
    }
    // For September, 22 weekdays give 44 half days; the holidays of the 15th and the 17th take 2
    // each, which leaves 40. Without Wednesday afternoons 5 more go, giving 35. All five count
    // only because Wednesday 16, a holiday for the primary school alone, remains a school day
    // here.
    struct Case
    {
        bool mercredi;
        int mois, avant;
        int demiJours;
    };
    // September 2026: 22 weekdays, five of them Wednesdays; the year begins
    // on Monday 24 August, so August holds six school days.
    const Case cases[] = {
        {false, 9, false, 44 - 2 - 2}, {true, 9, false, 40 - 5}, {false, 8, false, 12},
        {true, 8, false, 11},          {false, 9, true, 12},     {false, 10, true, 12 + 40},
        {false, 8, true, 0},
    };
    // "Before" follows the school year and not the calendar: nothing comes before August, 12 half
    // days come before September (24 to 28 and 31 August), and 12 + 40 before October.
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("mois %1%2%3")
                         .arg(c.mois)
                         .arg(c.avant ? QStringLiteral(" avant") : QString())
                         .arg(c.mercredi ? QStringLiteral(" sans mercredi après-midi") : QString())
                         .toStdString());
        // Set before loading, and the year is loaded anew for each case, so no count made under
        // the other setting can be reused.
        GlobalParams.MERCRED_PM = c.mercredi;
        const auto ecole = Load(2026);
        EXPECT_EQ(c.avant ? ecole->GetNbDemiJoursAvantMois(c.mois) : ecole->GetNbDemiJoursMois(c.mois),
                  c.demiJours);
    }
}

TEST_F(YearDb, AbsenceLimitsAreReadOnceUnlessTheyAreZero)
{
    struct Case
    {
        const char *code;
        const char *valeur;
        int attendu;
    };
    // An empty or unreadable value falls back to a default, 3 for the morning and 2 for midday,
    // and raises no error.
    const Case cases[] = {
        {"MAXABSMAT", "", 3},  {"MAXABSMAT", "x", 3},  {"MAXABSMAT", "4", 4},
        {"MAXABSMIDI", "", 2}, {"MAXABSMIDI", "5", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.code) + "=" + c.valeur);
        // The value is written before the year is loaded, so the first read finds it.
        SetParam(c.code, QLatin1String(c.valeur));
        const auto ecole = Load();
        auto read = [&ecole, &c] {
            return QLatin1String(c.code) == QLatin1String("MAXABSMAT") ? ecole->GetMaxAbsMatin()
                                                                       : ecole->GetMaxAbsMidi();
        };
        EXPECT_EQ(read(), c.attendu);
        // Kept for the life of the year.
        SetParam(c.code, QStringLiteral("9"));
        EXPECT_EQ(read(), c.attendu);
    }

    // A value of 0 is read again at every call.
    SetParam("MAXABSMAT", QStringLiteral("0"));
    const auto ecole = Load();
    EXPECT_EQ(ecole->GetMaxAbsMatin(), 0);
    SetParam("MAXABSMAT", QStringLiteral("6"));
    // The same object now gives 6, whereas the values above held after their first read. A limit
    // of 0 is thus not a fixed setting within a loaded year.
    EXPECT_EQ(ecole->GetMaxAbsMatin(), 6);
}

// Unlike the absence limits, this setting has no default: an empty text raises EConvertError when
// the mode is asked for. Once read, the mode is kept, so the change to 3 does not show.
TEST_F(YearDb, TheJustificationNumberingModeMustBeANumber)
{
    SetParam("CPT_ABSENC", QString());
    EXPECT_THROW(Load()->GetModeCompteurAbsences(), EConvertError);
    SetParam("CPT_ABSENC", QStringLiteral("2"));
    const auto ecole = Load();
    EXPECT_EQ(ecole->GetModeCompteurAbsences(), 2);
    SetParam("CPT_ABSENC", QStringLiteral("3"));
    EXPECT_EQ(ecole->GetModeCompteurAbsences(), 2);
}

TEST_F(YearDb, NotEvaluatedCodesIgnoreCaseAndSurroundingBlanks)
{
    // The blanks around each code are removed from the setting, but not from the code asked about:
    // "nc" is found and "NC " with its blank is not. An empty code is never a match.
    SetParam("CODE_NC", QStringLiteral(" nc , ABS,Disp "));
    const auto ecole = Load();
    const struct
    {
        const char *code;
        bool nc;
    } cases[] = {{"NC", true},   {"nc", true}, {"abs", true}, {"DISP", true},
                 {"NC ", false}, {"X", false}, {"", false}};
    for (const auto &c : cases)
        EXPECT_EQ(ecole->IsCodeNC(QLatin1String(c.code)), c.nc) << "'" << c.code << "'";
    // Read once.
    SetParam("CODE_NC", QStringLiteral("X"));
    // The list was read in the loop above and did not hold X, so the new setting has no effect on
    // this object.
    EXPECT_FALSE(ecole->IsCodeNC(QStringLiteral("X")));
}

// Each step changes one condition: a restriction to one site, then sites marked obsolete, then an
// earlier year, then a site removed.
TEST_F(YearDb, ASchoolIsMultiSiteWithTwoLiveSitesAndNoRestriction)
{
    EXPECT_TRUE(Load()->IsMultiImplantation());
    // The database still has two live sites here, so the restriction alone makes the answer false.
    TEcole restricted(QStringLiteral("0"), kYear, QStringLiteral("CENTRE"), false, TDateTime(),
                      QStringList{QStringLiteral("CENTRE")}, false);
    EXPECT_FALSE(restricted.IsMultiImplantation());
    Exec(QStringLiteral("UPDATE IMPLANTATION SET OBSOLETE = '1'"));
    EXPECT_FALSE(Load()->IsMultiImplantation());
    // The sites are still marked obsolete, but for the year before they count, so the answer is
    // true again.
    EXPECT_TRUE(Load(kYear - 1, true)->IsMultiImplantation());
    // With one site removed, the earlier year no longer has two, so obsolete sites help only when
    // there are enough of them.
    Exec(QStringLiteral("DELETE FROM IMPLANTATION WHERE CODE_IMPLANTATION = 'TILLEULS'"));
    EXPECT_FALSE(Load(kYear - 1, true)->IsMultiImplantation());
}

TEST_F(YearDb, TheSiteOfTheCurrentYearsStudies)
{
    // Codes of one character do not count; the current year is the parameters'.
    Etude e;
    // A site code of one character, which must not be taken for the site of the studies.
    e.site = QStringLiteral("B");
    e.classe = e.grille = QStringLiteral("4G");
    AddStudy(AddPupil(QStringLiteral("Court"), QStringLiteral("Code")), e);
    const auto ecole = Load();
    EXPECT_EQ(ecole->GetCodeImplantationEtudes(), QStringLiteral("CENTRE"));
    // No study is written for 2010, so a year loaded after this gives an empty code, while the
    // object that has already answered keeps CENTRE.
    SetParam("ANNEE", QStringLiteral("2010"));
    EXPECT_EQ(ecole->GetCodeImplantationEtudes(), QStringLiteral("CENTRE")); // kept
    EXPECT_EQ(Load()->GetCodeImplantationEtudes(), QString());
}

TEST_F(YearDb, TheSchoolsCommunicationIsItsFourthLongParameter)
{
    const auto ecole = Load();
    ecole->SetCommunicationEcole(QStringLiteral("Bonnes vacances à tous !"));
    // Read back past the year object and without any save call, which shows that the setter writes
    // to the database at once.
    EXPECT_EQ(DataModule1->GetSchoolParameter(4), QStringLiteral("Bonnes vacances à tous !"));
    EXPECT_EQ(ecole->GetCommunicationEcole(), QStringLiteral("Bonnes vacances à tous !"));
}

TEST_F(YearDb, SubClassLabelsAreKeptInMemoryUntilSaved)
{
    auto ecole = Load();
    // The key joins site, class code and sub-class without separators: CENTRE, 3G and A. The class
    // added further down has CENTRE4GN in the same way.
    TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE3GA"));
    EXPECT_EQ(ecole->GetLibelleSousClasse(c), QString());
    EXPECT_EQ(ecole->GetLibelleSousClasse(nullptr), QString());
    // The blanks at both ends are dropped, and the class object itself shows the new label as well
    // as the year.
    ecole->SetLibelleSousClasse(c, QStringLiteral("  3e Alpha "));
    EXPECT_EQ(ecole->GetLibelleSousClasse(c), QStringLiteral("3e Alpha"));
    EXPECT_EQ(c->GetLibelle(), QStringLiteral("3e Alpha"));
    EXPECT_TRUE(c->HasLibelleSousClasse());

    // A class without a sub-class row gets one.
    Etude e;
    e.classe = e.grille = QStringLiteral("4G");
    e.sousClasse = QStringLiteral("N");
    AddStudy(AddPupil(QStringLiteral("Nouvelle"), QStringLiteral("Classe")), e);
    // A new year object is needed to find the class of the study just added. The former object is
    // replaced, so the pointer c must not be used from here on.
    ecole = Load();
    TClasse *nouvelle = ecole->GetClasseByKey(QStringLiteral("CENTRE4GN"));
    ASSERT_NE(nouvelle, nullptr);
    EXPECT_FALSE(nouvelle->HasLibelleSousClasse());
    ecole->SetLibelleSousClasse(nouvelle, QStringLiteral("4e Nova"));
    EXPECT_EQ(ecole->GetLibelleSousClasse(nouvelle), QStringLiteral("4e Nova"));
    // The label can be read already but has no row yet; SaveSousClasses is what creates it.
    // Leaving out that call would lose the label with the object.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM SOUSCLASSE WHERE SOUS_CLASSE = 'N'")).toInt(), 0);
    EXPECT_TRUE(ecole->SaveSousClasses());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT LIBELLE FROM SOUSCLASSE WHERE SOUS_CLASSE = 'N' AND "
                                    "IMPLANTATION = 'CENTRE' AND ANNEE_SCOLAIRE = 2024"))
                  .toString(),
              QStringLiteral("4e Nova"));
    // Loading once more shows that the label comes back from the row and not from memory.
    const auto reloaded = Load();
    EXPECT_EQ(reloaded->GetClasseByKey(QStringLiteral("CENTRE4GN"))->GetLibelle(), QStringLiteral("4e Nova"));
}

TEST_F(YearDb, TheAppDataFolderExistsAndEndsWithASeparator)
{
    // The year object lives only for this statement; the folder name is a copy and stays valid.
    // The separator at the end lets a file name be added directly.
    const QString folder = Load()->GetDossierAppData();
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

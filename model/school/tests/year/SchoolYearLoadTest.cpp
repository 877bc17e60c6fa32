/*
 * Loads school years from a test database and checks the classes, pupils and student list that
 * result. The fixture describes its own data in school, and most tests compare a loaded TEcole
 * with that description or with rows they add themselves through AddPupil and AddStudy. Rows and
 * settings have to be in place before Load, because a loaded year does not pick up later changes.
 * Further tests cover how one row is chosen for a pupil with several, grouping by grid, filters by
 * site and level, and which year supplies the program-wide list.
 */
#include "model/school/tests/year/YearFixture.h"

#include "model/school/SchoolCollation.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// Builds the key of a class in a year grouped by sub-class, for example CENTRE + 1G + A =
// CENTRE1GA. Years grouped by grid use the grid in place of the sub-class, so this key does not
// find their classes.
QString Key(const SchoolFixtureClass &c)
{
    return c.site + c.classCode + c.subClass;
}

// Puts 450 pupils into a single class, to show that a class is not held to a few hundred.
class BigClass : public YearDb
{
protected:
    BigClass() : YearDb({450, 1, kYear}) {}
};

// Spreads 620 pupils over 310 classes, two per class on average, so that the number of classes is
// what gets tested.
class ManyClasses : public YearDb
{
protected:
    ManyClasses() : YearDb({620, 310, kYear}) {}
};

} // namespace

// Compares totals per class and per year, then walks the classes to check the links between pupil,
// class and year. NbEleves includes pupils who have left; NbElevesPresents does not.
TEST_F(YearDb, EveryPupilSitsOnceInTheClassOfItsKeptStudyRow)
{
    const auto ecole = Load();
    ASSERT_EQ(ecole->NbClasses(), school.classes);
    int present = 0;
    for (const SchoolFixtureClass &expected : school.classList) {
        SCOPED_TRACE(Key(expected).toStdString());
        const TClasse *c = ecole->GetClasseByKey(Key(expected));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->NbEleves(), expected.students);
        EXPECT_EQ(c->NbElevesPresents, expected.present);
        EXPECT_EQ(c->TypeEnseignement, expected.typeEnseignement);
        present += expected.present;
    }
    EXPECT_EQ(ecole->NbEleves, school.students);
    EXPECT_EQ(ecole->NbElevesPresents, present);
    EXPECT_EQ(ecole->NbElevesSortis, school.leftIds.size());

    // An id met twice would mean a pupil sits in two classes. Together with the final size check,
    // this shows that no pupil is missing either.
    QSet<int> seen;
    for (int i = 0; i < ecole->NbClasses(); ++i)
        for (int s = 0; s < ecole->GetClasse(i)->NbEleves(); ++s) {
            const TEleve *e = ecole->GetClasse(i)->GetEleve(s);
            EXPECT_FALSE(seen.contains(e->ELEVE_ID)) << e->ELEVE_ID;
            seen.insert(e->ELEVE_ID);
            EXPECT_EQ(e->Classe, ecole->GetClasse(i));
            EXPECT_EQ(e->Ecole, ecole.get());
        }
    EXPECT_EQ(seen.size(), school.students);
}

TEST_F(YearDb, ClassesComeInSiteCodeAndSubClassOrderWithPupilsByName)
{
    const auto ecole = Load();
    QStringList keys;
    for (int i = 0; i < ecole->NbClasses(); ++i) {
        const TClasse *c = ecole->GetClasse(i);
        keys << c->CleClasse;
        // Comparing neighbours is enough to prove the whole order, so the loop starts at the
        // second pupil. First names matter just where the surnames are equal.
        for (int s = 1; s < c->NbEleves(); ++s) {
            const TEleve *a = c->GetEleve(s - 1);
            const TEleve *b = c->GetEleve(s);
            const int byName = CompareTextLocale(a->NOM, b->NOM, Qt::CaseSensitive);
            EXPECT_TRUE(byName < 0 ||
                        (byName == 0 && CompareTextLocale(a->PRENOM, b->PRENOM, Qt::CaseSensitive) <= 0))
                << a->GetNomPrenom().toStdString() << " / " << b->GetNomPrenom().toStdString();
        }
    }
    EXPECT_EQ(keys.first(), QStringLiteral("CENTRE1GA"));
    EXPECT_EQ(keys.last(), QStringLiteral("TILLEULSP6A"));
    // The classes are ordered by site, code and sub-class as separate fields. For the fixture's
    // classes, a plain sort of the joined keys gives the same order, which makes this short check
    // possible.
    QStringList sorted = keys;
    sorted.sort();
    EXPECT_EQ(keys, sorted);
}

TEST_F(YearDb, ClassesTakeTheirCodesAndLabelsFromTheirRows)
{
    const auto ecole = Load();
    struct Case
    {
        const char *key, *code, *sub, *grid, *annee, *libelle1, *libelle2;
        int niveau;
        bool fondamental;
    };
    // Libelle1 is the key, a dash, then a digit and the grid: CENTRE4GA with grid 4G gives
    // "CENTRE4GA - 44G". In these cases the digit equals Niveau. Libelle2 leaves out the site and
    // the digit. The wording of Annee also depends on the kind of teaching, so M1 and 1G share
    // level 1 but not their text.
    const Case cases[] = {
        {"CENTRE1GA", "1G", "A", "1C", "1re année", "CENTRE1GA - 11C", "1G A - 1C", 1, false},
        {"CENTRE4GA", "4G", "A", "4G", "4e année", "CENTRE4GA - 44G", "4G A - 4G", 4, false},
        {"TILLEULSM1A", "M1", "A", "M1", "1re année maternelle", "TILLEULSM1A - 1M1", "M1 A - M1", 1, true},
        {"TILLEULSP5A", "P5", "A", "P5", "5e année primaire", "TILLEULSP5A - 5P5", "P5 A - P5", 5, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.key);
        const TClasse *c = ecole->GetClasseByKey(QLatin1String(k.key));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->ClasseCode, QLatin1String(k.code));
        EXPECT_EQ(c->SousClasse, QLatin1String(k.sub));
        EXPECT_EQ(c->GrilleCode, QLatin1String(k.grid));
        EXPECT_EQ(c->Annee, QString::fromUtf8(k.annee));
        EXPECT_EQ(c->Libelle1, QLatin1String(k.libelle1));
        EXPECT_EQ(c->Libelle2, QLatin1String(k.libelle2));
        EXPECT_EQ(c->Niveau, k.niveau);
        EXPECT_EQ(c->IsFondamental(), k.fondamental);
        EXPECT_FALSE(c->Transition);
    }
}

// Reads ELEVES directly and compares it with the loaded pupils, so the expected values do not pass
// through the loader.
TEST_F(YearDb, PupilsCarryTheFieldsOfTheirRows)
{
    const auto ecole = Load();
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(
        QStringLiteral("SELECT ELEVE_ID, NOM, PRENOM, MATRICULE, CTI_ID, NISS, SEXE_TYPE, NAISSANCE_DATE, "
                       "LIEU_NAISSANCE, CODE_PAYS_NAIS FROM ELEVES"));
    q.Open();
    int checked = 0;
    // The counter advances with the query, so the last check also fails if the table holds more or
    // fewer pupils than the fixture announced.
    for (; !q.Eof(); q.Next(), ++checked) {
        const TEleve *e = ecole->GetEleveById(q.Fields(0).AsInteger());
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->NOM, q.Fields(1).AsString());
        EXPECT_EQ(e->PRENOM, q.Fields(2).AsString());
        EXPECT_EQ(e->MATRICULE, q.Fields(3).AsString());
        EXPECT_EQ(e->CTI_ID, q.Fields(4).AsString());
        EXPECT_EQ(e->GetInfo().NISS, q.Fields(5).AsString());
        EXPECT_EQ(e->GetInfo().SEXE_TYPE, q.Fields(6).AsString());
        // Any letter other than F counts as 1 here, which suits the fixture's pupils;
        // SexCodesFollowTheRecordedLetter covers the empty and unknown letters.
        EXPECT_EQ(e->GetInfo().Sexe, q.Fields(6).AsString() == QLatin1String("F") ? 2 : 1);
        EXPECT_EQ(e->NAISSANCE_DATE, q.Fields(7).AsDateTime());
        EXPECT_EQ(e->GetInfo().LIEU_NAISSANCE, q.Fields(8).AsString());
        EXPECT_EQ(e->GetInfo().CODE_PAYS_NAIS, q.Fields(9).AsString());
        // Compares pointers: the pupil refers to the very grid object held by the year, found by
        // class code and grid code together.
        EXPECT_EQ(e->Grille, ecole->Grilles->GetGrille(e->CLASSE_CODE, e->GRILLE_CODE));
        EXPECT_EQ(e->FlgInterne, e->ELEVE_ID == school.boarderId);
        EXPECT_FALSE(e->FlgOrganisme);
    }
    EXPECT_EQ(checked, school.students);
}

TEST_F(YearDb, ThePupilWhoChangedClassIsOnlyInHisNewClass)
{
    // A zero id would mean the fixture made no such pupil, and the checks below would prove
    // nothing.
    ASSERT_NE(school.classChangerId, 0);
    const auto ecole = Load();
    const TEleve *e = ecole->GetEleveById(school.classChangerId);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Classe->CleClasse, QStringLiteral("CENTRE1GB"));
    EXPECT_FALSE(e->FlgSortie);
    EXPECT_TRUE(e->DATE_SORTIE.IsZero());
    // A class returns null for a pupil it does not hold, which shows that the old class kept no
    // second entry for him.
    EXPECT_EQ(ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"))->GetEleveById(school.classChangerId),
              nullptr);
}

// Leaving sets a flag and a date but does not take the pupil out of the class. Code that wants
// present pupils therefore has to look at FlgSortie.
TEST_F(YearDb, PupilsWhoLeftStayInTheirClassMarkedAsLeft)
{
    ASSERT_EQ(school.leftIds.size(), 3);
    const auto ecole = Load();
    for (int id : school.leftIds) {
        const TEleve *e = ecole->GetEleveById(id);
        ASSERT_NE(e, nullptr) << id;
        EXPECT_TRUE(e->FlgSortie);
        EXPECT_FALSE(e->DATE_SORTIE.IsZero());
        EXPECT_EQ(e->Classe->GetEleveById(id), e);
    }
}

// An open row wins over a closed one in either order. Among closed rows the latest exit wins,
// except that in a past year a row closed on the year's last day is preferred: 31 August for 2021,
// 15 August for 2023. A temporary row loses to an open one but is kept when it stands alone.
TEST_F(YearDb, TheRowKeptForAPupilFollowsItsExitDates)
{
    struct Row
    {
        // Rows are stored in the order listed, which decides between two open ones.
        const char *classe; // 3G or 4G, each with its one grid
        TDateTime sortie;
        const char *temporaire = "";
    };
    struct Case
    {
        const char *what;
        int year;
        bool anneePassee;
        std::vector<Row> rows;
        const char *kept;
        // Not the same as having an exit date: a past-year pupil whose kept row closed on the
        // year's last day or later has not left.
        bool left;
    };
    // Example for 2021: with exits on 2 September and 31 August 2022, the August row is kept
    // although it is the earlier one. Move it to 15 August, which is not the last day of that
    // year, and the usual rule applies again, so 2 September wins.
    const Case cases[] = {
        {"closed in March, then open", 2024, false, {{"3G", Day(2025, 3, 12)}, {"4G", {}}}, "4G", false},
        {"open, then closed in March", 2024, false, {{"4G", {}}, {"3G", Day(2025, 3, 12)}}, "4G", false},
        {"two closed rows", 2024, false, {{"4G", Day(2025, 1, 20)}, {"3G", Day(2025, 3, 12)}}, "3G", true},
        {"two open rows: the last created", 2024, false, {{"3G", {}}, {"4G", {}}}, "4G", false},
        {"open row beside a temporary one",
         2024,
         false,
         {{"4G", Day(2026, 6, 30), "O"}, {"3G", {}}},
         "3G",
         false},
        {"a temporary row alone", 2024, false, {{"4G", Day(2026, 6, 30), "O"}}, "4G", false},
        // Rows closed after the last day of the year: their pupils have not left.
        {"past 2021: the row closed on 31 August",
         2021,
         true,
         {{"3G", Day(2022, 9, 2)}, {"4G", Day(2022, 8, 31)}},
         "4G",
         false},
        {"past 2021: 15 August is no end of year",
         2021,
         true,
         {{"3G", Day(2022, 9, 2)}, {"4G", Day(2022, 8, 15)}},
         "3G",
         false},
        {"past 2023: the row closed on 15 August",
         2023,
         true,
         {{"3G", Day(2024, 8, 20)}, {"4G", Day(2024, 8, 15)}},
         "4G",
         false},
        {"past 2023: 31 August is no end of year",
         2023,
         true,
         {{"3G", Day(2024, 9, 2)}, {"4G", Day(2024, 8, 31)}},
         "3G",
         false},
        {"past 2023: left in March",
         2023,
         true,
         {{"3G", Day(2024, 3, 15)}, {"4G", Day(2024, 2, 2)}},
         "3G",
         true},
        {"past 2021: an open row still wins",
         2021,
         true,
         {{"3G", Day(2022, 8, 31)}, {"4G", {}}},
         "4G",
         false},
    };
    // Pupils for the whole table are added before the first load. ids runs parallel to cases, so
    // index i finds the pupil of case i.
    std::vector<int> ids;
    for (const Case &c : cases) {
        const int id = AddPupil(QStringLiteral("Zeta"), QStringLiteral("Cas %1").arg(ids.size()));
        ids.push_back(id);
        for (const Row &r : c.rows) {
            Etude e;
            e.year = c.year;
            e.classe = QLatin1String(r.classe);
            e.grille = e.classe;
            e.inscription = Day(c.year, 9, 1);
            e.sortie = r.sortie;
            e.temporaire = QLatin1String(r.temporaire);
            AddStudy(id, e);
        }
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        // Loaded afresh for each case, because the year and the past-year flag are inputs to the
        // choice of row.
        const auto ecole = Load(c.year, c.anneePassee);
        const TEleve *e = ecole->GetEleveById(ids[i]);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->CLASSE_CODE, QLatin1String(c.kept));
        EXPECT_EQ(e->Classe->ClasseCode, QLatin1String(c.kept));
        EXPECT_EQ(e->FlgSortie, c.left);
        // One row per pupil whatever the number of rows read.
        EXPECT_EQ(ecole->cdsListeEleve.RecordCount(), ecole->NbEleves);
    }
}

// Rows are limited to the loaded year before an open one is preferred. Otherwise the open 2025 row
// in 4G would replace the 2024 row closed on 10 January, and the pupil would seem never to have
// left.
TEST_F(YearDb, AnOpenRowOfAnotherYearDoesNotHideAPupilWhoLeft)
{
    const int id = AddPupil(QStringLiteral("Yankee"), QStringLiteral("Parti"));
    Etude left;
    left.classe = left.grille = QStringLiteral("3G");
    left.sortie = Day(2025, 1, 10);
    AddStudy(id, left);
    Etude next;
    next.year = 2025;
    next.classe = next.grille = QStringLiteral("4G");
    next.inscription = Day(2025, 8, 25);
    AddStudy(id, next);

    const auto ecole = Load();
    const TEleve *e = ecole->GetEleveById(id);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->FlgSortie);
    EXPECT_EQ(e->Classe->ClasseCode, QStringLiteral("3G"));
    // The temporary year lives until the end of the full statement, so the pupil and class
    // pointers reached through it remain valid for the comparison.
    EXPECT_EQ(Load(2025)->GetEleveById(id)->Classe->ClasseCode, QStringLiteral("4G"));
}

TEST_F(YearDb, ASiteRestrictionLoadsTheListedSitesFrom2020On)
{
    // Two pupils of 2019, one on each site.
    for (const char *site : {"CENTRE", "TILLEULS"}) {
        Etude e;
        e.year = 2019;
        e.site = QLatin1String(site);
        e.classe = e.grille = QStringLiteral("4G");
        e.inscription = Day(2019, 9, 2);
        AddStudy(AddPupil(QStringLiteral("Ancien"), QLatin1String(site)), e);
    }
    // Written in lower case while the stored site is TILLEULS: the match ignores case.
    const QStringList fondamental{QStringLiteral("tilleuls")};
    int fundamentalPupils = 0;
    for (const SchoolFixtureClass &c : school.classList)
        if (c.site == school.fundamentalSite)
            fundamentalPupils += c.students;
    struct Case
    {
        int year;
        // No value means that no list was given, which is different from a list of sites. For 2024
        // it loads nobody, whereas for 2019 both pupils are loaded with or without a list.
        std::optional<QStringList> sites;
        int expected;
    };
    const Case cases[] = {
        {2019, fondamental, 2},
        {2019, std::nullopt, 2},
        {2024, fondamental, fundamentalPupils},
        {2024, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.year);
        // Built directly rather than through Load, to pass the site list to the constructor.
        TEcole ecole(QStringLiteral("0"), c.year, QStringLiteral("X"), false, TDateTime(), c.sites, false);
        EXPECT_EQ(ecole.NbEleves, c.expected);
        if (c.year == 2024 && c.sites) {
            for (int i = 0; i < ecole.NbClasses(); ++i)
                EXPECT_EQ(ecole.GetClasse(i)->CodeImplantation, school.fundamentalSite);
        }
    }
}

// The last argument of this Load groups by grid. Sub-classes of 1G that share grid 1C merge under
// the key CENTRE + 1G + 1C, and the key by sub-class, CENTRE1GA, no longer exists.
TEST_F(YearDb, ByGridSubClassesOfOneGridShareAClass)
{
    const auto ecole = Load(kYear, false, true);
    const TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE1G1C"));
    ASSERT_NE(c, nullptr);
    // The expected size is the sum over the sub-classes of 1G, since their pupils now sit
    // together.
    int expected = 0;
    for (const SchoolFixtureClass &k : school.classList)
        if (k.classCode == QLatin1String("1G"))
            expected += k.students;
    EXPECT_EQ(c->NbEleves(), expected);
    EXPECT_EQ(c->Libelle1, QStringLiteral("1G 1C"));
    EXPECT_EQ(c->Libelle2, QStringLiteral("1G 1C"));
    EXPECT_EQ(ecole->GetClasseByKey(QStringLiteral("CENTRE1GA")), nullptr);
    // 5G has two grids: two classes.
    EXPECT_NE(ecole->GetClasseByKey(QStringLiteral("CENTRE5G5G SC")), nullptr);
    EXPECT_NE(ecole->GetClasseByKey(QStringLiteral("CENTRE5G5G LM")), nullptr);
}

TEST_F(YearDb, TechnicalOptionsOfTheSixthQualificationYearMakeTypeThree)
{
    struct Case
    {
        const char *classe, *grille, *option;
        int dfpc, type;
    };
    // The class codes are registered with type 2. For "1 DQ DFP 6", option 4313 or 9308 raises it
    // to 3, while 1234 or no option leaves it at 2. For "2 DQ DFP 6" the option has no effect, and
    // the value 1 in dfpc makes it 3.
    const Case cases[] = {
        {"1 DQ DFP 6", "TQ1", "4313", 0, 3}, {"1 DQ DFP 6", "TQ2", "9308", 0, 3},
        {"1 DQ DFP 6", "P1", "1234", 0, 2},  {"1 DQ DFP 6", "P2", "", 0, 2},
        {"2 DQ DFP 6", "X1", "4313", 0, 2},  {"2 DQ DFP 6", "X2", "", 1, 3},
    };
    std::vector<QString> keys;
    for (const Case &c : cases) {
        AddClassCode(QLatin1String(c.classe), QLatin1String(c.grille), 2, 6, QLatin1String(c.option), c.dfpc);
        Etude e;
        e.classe = QLatin1String(c.classe);
        e.grille = QLatin1String(c.grille);
        // The letter follows the index, A to F. Cases share a class code, so without distinct
        // sub-classes they would fall into one class and could not be checked separately.
        e.sousClasse = QChar(u'A' + static_cast<int>(keys.size()));
        AddStudy(AddPupil(QStringLiteral("Tech"), QLatin1String(c.grille)), e);
        keys.push_back(QStringLiteral("CENTRE") + e.classe + e.sousClasse);
    }
    const auto ecole = Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(keys[i].toStdString());
        const TClasse *c = ecole->GetClasseByKey(keys[i]);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->TypeEnseignement, cases[i].type);
    }
}

// The surnames fix the order of the rows: Aaron, Baert, Claes. Aaron has left, so his grid 01 is
// passed over and Baert's 02 becomes the class's grid, although Claes is also in 01. Descriptif
// still comes from Aaron's row, so the two fields can refer to different grids.
TEST_F(YearDb, AClassTakesTheGridOfItsFirstPresentPupil)
{
    AddClassCode(QStringLiteral("3TQ"), QStringLiteral("01"), 3, 3);
    AddClassCode(QStringLiteral("3TQ"), QStringLiteral("02"), 3, 3);
    Etude gone;
    gone.classe = QStringLiteral("3TQ");
    gone.grille = QStringLiteral("01");
    gone.sortie = Day(2024, 10, 4);
    AddStudy(AddPupil(QStringLiteral("Aaron"), QStringLiteral("Parti")), gone);
    // Copying the previous row keeps class, site and year equal, so grid and exit are the only
    // differences between the three pupils.
    Etude here = gone;
    here.grille = QStringLiteral("02");
    here.sortie = TDateTime();
    AddStudy(AddPupil(QStringLiteral("Baert"), QStringLiteral("Présent")), here);
    Etude also = here;
    also.grille = QStringLiteral("01");
    AddStudy(AddPupil(QStringLiteral("Claes"), QStringLiteral("Présent")), also);

    const auto ecole = Load();
    const TClasse *c = ecole->GetClasseByKey(QStringLiteral("CENTRE3TQA"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->NbEleves(), 3);
    EXPECT_EQ(c->NbElevesPresents, 2);
    EXPECT_EQ(c->GrilleCode, QStringLiteral("02"));
    // The other fields come from the class's first row.
    EXPECT_EQ(c->Descriptif, QStringLiteral("Grille 01"));
    EXPECT_EQ(c->TypeEnseignement, 3);
}

TEST_F(YearDb, SexCodesFollowTheRecordedLetter)
{
    // G and M both mean 1, F means 2; an empty or unknown letter gives 0 rather than a guess.
    const struct
    {
        const char *sexe;
        int code;
    } cases[] = {{"G", 1}, {"M", 1}, {"F", 2}, {"", 0}, {"X", 0}};
    std::vector<int> ids;
    for (const auto &c : cases) {
        Etude e;
        e.classe = e.grille = QStringLiteral("4G");
        // The letter doubles as the first name. When it is empty, a null string is passed as the
        // sex.
        const int id = AddPupil(QStringLiteral("Sexe"), QLatin1String(c.sexe), QString(),
                                *c.sexe ? QLatin1String(c.sexe) : QString());
        AddStudy(id, e);
        ids.push_back(id);
    }
    const auto ecole = Load();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].sexe);
        EXPECT_EQ(ecole->GetEleveById(ids[i])->GetInfo().Sexe, cases[i].code);
    }
}

// Two pupils in 4G name the same reception class, which has to appear once and without pupils:
// they are counted in the year, hence the 2 extra, but still sit in 4G.
TEST_F(YearDb, IntegratedPupilsOpenTheirReceptionClassOnce)
{
    AddClassCode(QStringLiteral("DASPA"), QStringLiteral("DA"), 1, 1);
    for (const char *prenom : {"Amina", "Bilal"}) {
        Etude e;
        e.classe = e.grille = QStringLiteral("4G");
        e.integration = Day(2024, 11, 4);
        e.classeDaspa = QStringLiteral("DASPA");
        e.sousClasseDaspa = QStringLiteral("B");
        e.grilleDaspa = QStringLiteral("DA");
        e.siteDaspa = QStringLiteral("CENTRE");
        AddStudy(AddPupil(QStringLiteral("Integre"), QLatin1String(prenom)), e);
    }
    const auto ecole = Load();
    EXPECT_EQ(ecole->NbClasses(), school.classes + 1);
    const TClasse *accueil = ecole->GetClasseByKey(QStringLiteral("CENTREDASPAB"));
    ASSERT_NE(accueil, nullptr);
    // The reception class comes last, after the TILLEULS classes, although its key would sort
    // before theirs. Code that relies on the key order has to allow for it.
    EXPECT_EQ(accueil, ecole->GetClasse(ecole->NbClasses() - 1));
    EXPECT_EQ(accueil->NbEleves(), 0);
    EXPECT_EQ(accueil->ClasseCode, QStringLiteral("DASPA"));
    EXPECT_EQ(accueil->GrilleCode, QStringLiteral("DA"));
    EXPECT_EQ(accueil->Libelle1, QStringLiteral("CENTREDASPAB - DA"));
    EXPECT_EQ(accueil->Libelle2, QStringLiteral("DASPA B - DA"));
    EXPECT_EQ(ecole->NbEleves, school.students + 2);

    const auto parGrille = Load(kYear, false, true);
    EXPECT_EQ(parGrille->GetClasseByKey(QStringLiteral("CENTREDASPAB")), nullptr);
}

// The key keeps the empty site, so the class is found as 4GZ, while CodeImplantation reads A. A
// key built from that field would not find the class.
TEST_F(YearDb, ARowWithoutSiteShowsItsClassOnSiteA)
{
    Etude e;
    e.site.clear();
    e.classe = e.grille = QStringLiteral("4G");
    e.sousClasse = QStringLiteral("Z");
    const int id = AddPupil(QStringLiteral("Sans"), QStringLiteral("Site"));
    AddStudy(id, e);
    const auto ecole = Load();
    const TClasse *c = ecole->GetClasseByKey(QStringLiteral("4GZ"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->CodeImplantation, QStringLiteral("A"));
    EXPECT_EQ(c->GetEleveById(id)->ELEVE_ID, id);
}

// One pupil gets an organisation id of 3 and another gets 0. Zero counts as none, like the pupils
// whose rows are left untouched, so a single flag is expected.
TEST_F(YearDb, OnlyPupilsPaidForByAnOutsideBodyCarryTheOrganisationFlag)
{
    const int paid = school.studentIds.at(5);
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = 3 WHERE ELEVE_ID = %1").arg(paid));
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET ORGANISME_ID = 0 WHERE ELEVE_ID = %1")
             .arg(school.studentIds.at(6)));
    const auto ecole = Load();
    for (int id : school.studentIds)
        EXPECT_EQ(ecole->GetEleveById(id)->FlgOrganisme, id == paid) << id;
}

TEST_F(YearDb, TheFundamentalProjectFiltersPupilsByLevel)
{
    // Types from 10 upwards mark the fundamental classes in the fixture's list.
    int fundamental = 0;
    for (const SchoolFixtureClass &c : school.classList)
        if (c.typeEnseignement >= 10)
            fundamental += c.students;
    struct Case
    {
        bool projet;
        const char *niveau;
        int expected;
    };
    // With the project on, level 1 loads the fundamental pupils, 2 the others and 0 everyone. With
    // it off, level 1 filters nothing.
    const Case cases[] = {
        {true, "1", fundamental},
        {true, "2", school.students - fundamental},
        {true, "0", school.students},
        {false, "1", school.students},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.niveau) + (c.projet ? " with the project" : " without it"));
        // A global setting that affects the result of the load, so it has to be set before Load
        // runs.
        GlobalParams.PRJ_FONDAM = c.projet;
        EXPECT_EQ(Load(kYear, false, false, QLatin1String(c.niveau))->NbEleves, c.expected);
    }
}

// Follows the program-wide list through its life: inactive before a main year is marked, then the
// list of that year itself, and inactive again once the year is destroyed at the end of the block.
TEST_F(YearDb, TheProgramsStudentListIsTheMainYearsOneUntilItIsFreed)
{
    const TListeEleveDataset &none = ComposantModule().cdsListeEleve();
    EXPECT_FALSE(none.Active());
    {
        const auto principale = Load();
        // Built, not yet marked: the program has no year yet.
        EXPECT_FALSE(ComposantModule().cdsListeEleve().Active());
        EXPECT_TRUE(principale->cdsListeEleve.Active());
        principale->MarqueEcolePrincipale();
        const TListeEleveDataset &cds = ComposantModule().cdsListeEleve();
        // Compares addresses: the program uses the main year's own list, not a copy, so references
        // to it depend on that year staying alive.
        EXPECT_EQ(&cds, &principale->cdsListeEleve);
        EXPECT_EQ(cds.RecordCount(), school.students);
        EXPECT_EQ(cds.IndexFieldNames,
                  QStringLiteral("CODE_IMPLANTATION;CLASSE_CODE;SOUS_CLASSE;NOM;PRENOM"));
        // The first and last rows show the sort by site, which is the first field of the index.
        EXPECT_EQ(cds.Rows.front().CODE_IMPLANTATION, school.secondarySite);
        EXPECT_EQ(cds.Rows.back().CODE_IMPLANTATION, school.fundamentalSite);

        // A window's own year and the previous year, made and freed, leave
        // the main year's list as it was.
        {
            const auto other = Load(kYear, false, true);
            EXPECT_EQ(other->cdsListeEleve.IndexFieldNames,
                      QStringLiteral("CODE_IMPLANTATION;CLASSE_CODE;GRILLE_CODE;NOM;PRENOM"));
            EXPECT_EQ(principale->GetEcolePrecedente()->cdsListeEleve.RecordCount(), 0);
        }
        // Frees the previous year while the main one lives on. The checks below make sure this
        // neither clears the main mark nor changes the list or its sort order.
        principale->EcolePrecedente.reset();
        EXPECT_TRUE(principale->IsEcolePrincipale());
        EXPECT_EQ(&ComposantModule().cdsListeEleve(), &principale->cdsListeEleve);
        EXPECT_EQ(principale->cdsListeEleve.RecordCount(), school.students);
        EXPECT_EQ(principale->cdsListeEleve.IndexFieldNames,
                  QStringLiteral("CODE_IMPLANTATION;CLASSE_CODE;SOUS_CLASSE;NOM;PRENOM"));
    }
    EXPECT_FALSE(ComposantModule().cdsListeEleve().Active());
    EXPECT_EQ(ComposantModule().cdsListeEleve().RecordCount(), 0);
    EXPECT_EQ(ComposantModule().EcolePrincipale(), nullptr);
}

// Dropping a table that loading needs makes Load throw. The failed year must not take over or
// empty the program's list, which still has to be the main year's, with the same number of rows.
TEST_F(YearDb, AFailedLoadGivesNoYearAndLeavesTheMainYearsList)
{
    const auto principale = Load();
    principale->MarqueEcolePrincipale();
    Exec(QStringLiteral("DROP TABLE INFO_ELEVE"));
    EXPECT_THROW(Load(), std::exception);
    EXPECT_EQ(&ComposantModule().cdsListeEleve(), &principale->cdsListeEleve);
    EXPECT_EQ(principale->cdsListeEleve.RecordCount(), school.students);
}

// Also looks up the last pupil from the year and from the class, since a limit on size could break
// the search as well as the count.
TEST_F(BigClass, AClassHoldsMoreThanFourHundredPupils)
{
    const auto ecole = Load();
    ASSERT_EQ(ecole->NbClasses(), 1);
    const TClasse *c = ecole->GetClasse(0);
    EXPECT_EQ(c->NbEleves(), 450);
    // The last pupil is found like the first.
    EXPECT_EQ(ecole->GetEleveById(school.studentIds.last())->Classe, c);
    EXPECT_EQ(c->GetEleveById(school.studentIds.last())->ELEVE_ID, school.studentIds.last());
}

TEST_F(ManyClasses, AYearHoldsMoreThanThreeHundredClasses)
{
    const auto ecole = Load();
    EXPECT_EQ(ecole->NbClasses(), 310);
    EXPECT_EQ(ecole->NbEleves, 620);
    const SchoolFixtureClass &last = school.classList.last();
    const TClasse *c = ecole->GetClasseByKey(Key(last));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->NbEleves(), last.students);
}

// Relies on Qt's implicit sharing: equal codes point to one buffer, and a string that is written
// to first takes its own copy. Sharing saves memory without letting an edit to one pupil reach
// another.
TEST_F(YearDb, PupilsShareTheirClassCodesAndAnEditStaysWithItsPupil)
{
    const auto ecole = Load();
    const TClasse *classe = nullptr;
    // Stops at the first class with two pupils, the least needed to compare one with another.
    for (int i = 0; i < ecole->NbClasses() && !classe; ++i)
        if (ecole->GetClasse(i)->NbEleves() >= 2)
            classe = ecole->GetClasse(i);
    ASSERT_NE(classe, nullptr);
    TEleve *a = classe->GetEleve(0);
    TEleve *b = classe->GetEleve(1);
    // The pointer comparison needs real characters to say anything, and the edit of index 0 below
    // needs at least one.
    ASSERT_FALSE(a->CLASSE_CODE.isEmpty());
    ASSERT_EQ(a->CLASSE_CODE, b->CLASSE_CODE);
    // One copy of the characters for the whole class, the year's student
    // list included.
    EXPECT_EQ(a->CLASSE_CODE.constData(), b->CLASSE_CODE.constData());
    EXPECT_EQ(a->SOUS_CLASSE.constData(), b->SOUS_CLASSE.constData());
    EXPECT_EQ(a->CLASSE_CODE.constData(), classe->ClasseCode.constData());
    ASSERT_FALSE(ecole->cdsListeEleve.Rows.empty());
    for (const TListeEleveRow &row : ecole->cdsListeEleve.Rows)
        if (row.ELEVE_ID == b->ELEVE_ID)
            EXPECT_EQ(row.CLASSE_CODE.constData(), b->CLASSE_CODE.constData());

    const QString code = b->CLASSE_CODE;
    const QString sousClasse = b->SOUS_CLASSE;
    // The non-const index and the append both detach this pupil's string before changing it, so
    // the other pupil and the class keep the old text.
    a->CLASSE_CODE[0] = QLatin1Char('Z');
    a->SOUS_CLASSE.append(QLatin1Char('X'));
    EXPECT_EQ(b->CLASSE_CODE, code);
    EXPECT_EQ(b->SOUS_CLASSE, sousClasse);
    EXPECT_EQ(classe->ClasseCode, code);
    EXPECT_NE(a->CLASSE_CODE, code);
    EXPECT_EQ(a->SOUS_CLASSE, sousClasse + QLatin1Char('X'));
}

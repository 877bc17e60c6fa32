/*
 * Checks the functions that answer questions about a school year: whether a pupil has two open
 * study rows, whether a class and grid pair is in use, whether a list mixes fundamental and
 * secondary pupils, and how pupils are sorted. Rows are inserted through the fixture and the year
 * is then read with Load. Pupils looked up with GetEleveById are inserted before that call,
 * whereas the duplicate check must also see study rows added after it.
 */
#include "model/school/SchoolYearServices.h"
#include "model/school/tests/year/YearFixture.h"

namespace {

using SchoolYearServices = YearDb;

TEST_F(SchoolYearServices, TwoOpenStudyRowsOfThePupilInTheYear)
{
    const int id = AddPupil(QStringLiteral("Double"), QStringLiteral("Inscription"));
    Etude first;
    first.classe = QStringLiteral("1G");
    first.grille = QStringLiteral("1C");
    AddStudy(id, first);
    struct Case
    {
        const char *what;
        Etude row;
        bool none; // no pupil with two open rows in 2024
    };
    Etude closed = first;
    closed.sortie = Day(2024, 10, 1);
    Etude lastYear = first;
    lastYear.year = kYear - 1;
    Etude open = first;
    open.classe = QStringLiteral("2G");
    const Case cases[] = {
        {"a closed second row", closed, true},
        {"an open row of last year", lastYear, true},
        {"a second open row", open, false},
    };
    auto ecole = Load();
    EXPECT_TRUE(HasNoDuplicateOpenEnrolment(*ecole));
    // The rows pile up on one pupil, so the table order counts. After the closed row and last
    // year's row he still has one open row in 2024; the 2G row makes it two and turns the answer
    // to false. Placed earlier, it would make the later cases false as well.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        AddStudy(id, c.row);
        EXPECT_EQ(HasNoDuplicateOpenEnrolment(*ecole), c.none);
    }
    // Another year's school has its own rows.
    auto before = Load(kYear - 1);
    EXPECT_TRUE(HasNoDuplicateOpenEnrolment(*before));
}

TEST_F(SchoolYearServices, AClassGridIsUsedByAStudyRowOfAnyYear)
{
    const int id = AddPupil(QStringLiteral("Ancien"), QStringLiteral("Élève"));
    Etude e;
    e.year = 2015;
    e.classe = QStringLiteral("X9");
    e.grille = QStringLiteral("G1");
    e.sortie = Day(2016, 6, 30);
    AddStudy(id, e);
    // Class and grid must match in the same row, whatever its year and even though it is closed.
    // In the last case the quotes belong to the grid's text, so nothing matches.
    const std::tuple<const char *, const char *, bool> cases[] = {
        {"X9", "G1", true},
        {"X9", "G2", false},
        {"X8", "G1", false},
        {"X9", "G1' OR '1'='1", false},
    };
    for (const auto &[classe, grille, used] : cases)
        EXPECT_EQ(IsClassGridUsed(QLatin1String(classe), QLatin1String(grille)), used)
            << classe << " " << grille;
}

TEST_F(SchoolYearServices, FundamentalAndSecondaryPupilsTogether)
{
    auto ecole = Load();
    TEleve *fondamental = nullptr;
    TEleve *secondaire = nullptr;
    // Keeps the last pupil found of each kind; pupils without a class are passed over, since the
    // kind is asked of a pupil who has one.
    for (int id : school.studentIds) {
        TEleve *e = ecole->GetEleveById(id);
        if (!e || !e->Classe)
            continue;
        (e->IsClasseFondamental() ? fondamental : secondaire) = e;
    }
    ASSERT_TRUE(fondamental && secondaire);
    const std::pair<QList<TEleve *>, bool> cases[] = {
        {{}, false},
        {{secondaire, secondaire}, false},
        {{fondamental}, false},
        {{fondamental, secondaire}, true},
        {{secondaire, secondaire, fondamental}, true},
    };
    int i = 0;
    for (const auto &[eleves, both] : cases)
        EXPECT_EQ(HasFundamentalAndSecondaryPupils(eleves), both) << i++;
}

TEST_F(SchoolYearServices, PupilsSortedByClassThenNameWithoutCase)
{
    auto pupil = [&](const char *nom, const char *prenom, const char *classe, const char *grille) {
        const int id = AddPupil(QString::fromUtf8(nom), QString::fromUtf8(prenom));
        Etude e;
        e.classe = QLatin1String(classe);
        e.grille = QLatin1String(grille);
        AddStudy(id, e);
        return id;
    };
    const int aaron = pupil("AARON", "Zoé", "2G", "2C");
    const int durand = pupil("Durand", "Léa", "1G", "1C");
    const int dupuis = pupil("DUPUIS", "Marc", "1G", "1C");
    const int dupont = pupil("dupont", "Anne", "1G", "1C");
    const int eloi = pupil("Éloi", "Jean", "1G", "1C");
    auto ecole = Load();
    QList<TEleve *> eleves;
    // The list starts in exactly the reverse of the expected order, so an unsorted result cannot
    // pass.
    for (int id : {aaron, eloi, durand, dupuis, dupont})
        eleves << ecole->GetEleveById(id);
    ASSERT_FALSE(eleves.contains(nullptr));
    // The class outranks the name: AARON comes last because the label of 2G sorts after that of
    // 1G, which is made sure of here.
    ASSERT_LT(ecole->GetEleveById(dupont)->Classe->GetLibelle(),
              ecole->GetEleveById(aaron)->Classe->GetLibelle());
    SortPupilsByClassAndName(eleves);
    EXPECT_EQ(Ids(eleves), (QList<int>{dupont, dupuis, durand, eloi, aaron}));
}

} // namespace

/*
 * Checks the collection of grids that a loaded year shares among its pupils: one entry per
 * distinct pair of class and grid code, found by exact codes. Each test loads its own year and
 * reaches the collection through ecole->Grilles, which GetGrille only searches, while
 * GetOrCreateGrille and a pupil's GetGrille may enlarge it. The tests therefore compare Count()
 * before and after, and compare pointers to prove sharing. Changes to rows or settings come before
 * Load, since the objects it builds are what gets checked.
 */
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {
// A stand-in for the collections that later libraries keep in a grid's slots.
struct Cached
{
};
} // namespace

TEST_F(YearDb, TheYearsGridsAreThoseOfItsPupilsAndAreShared)
{
    const auto ecole = Load();
    QSet<QString> pairs;
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int s = 0; s < ecole->GetClasse(c)->NbEleves(); ++s) {
            TEleve *e = ecole->GetClasse(c)->GetEleve(s);
            // The separator keeps pairs apart whose joined codes would read the same, such as "1"
            // with "2G" and "12" with "G".
            pairs.insert(e->CLASSE_CODE + QLatin1Char('|') + e->GRILLE_CODE);
            ASSERT_NE(e->Grille, nullptr);
            EXPECT_EQ(e->GetGrille(), e->Grille);
            EXPECT_EQ(e->Grille->ClasseCode, e->CLASSE_CODE);
            EXPECT_EQ(e->Grille->GrilleCode, e->GRILLE_CODE);
        }
    // Equal counts rule out both a pair held twice and a grid that no pupil has.
    EXPECT_EQ(ecole->Grilles->Count(), pairs.size());
    for (int g = 0; g < ecole->Grilles->Count(); ++g)
        EXPECT_EQ(ecole->Grilles->GetItem(g)->Ecole, ecole.get());
    // Count() is one past the last index; both ends out of range must give null.
    EXPECT_EQ(ecole->Grilles->GetItem(ecole->Grilles->Count()), nullptr);
    EXPECT_EQ(ecole->Grilles->GetItem(-1), nullptr);
}

TEST_F(YearDb, GridsAreFoundByTheirExactCodes)
{
    const auto ecole = Load();
    TGrilles &grilles = *ecole->Grilles;
    const int before = grilles.Count();
    TGrille *g = grilles.GetGrille(QStringLiteral("4G"), QStringLiteral("4G"));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(grilles.GetOrCreateGrille(QStringLiteral("4G"), QStringLiteral("4G")), g);
    // A plain lookup differing only by case finds nothing and must add nothing, or the count below
    // would be off.
    EXPECT_EQ(grilles.GetGrille(QStringLiteral("4g"), QStringLiteral("4G")), nullptr);
    TGrille *other = grilles.GetOrCreateGrille(QStringLiteral("4g"), QStringLiteral("4G"));
    EXPECT_NE(other, g);
    EXPECT_EQ(grilles.GetOrCreateGrille(QStringLiteral("4g"), QStringLiteral("4G")), other);
    // Of the five lookups only the first request to create "4g" adds an entry.
    EXPECT_EQ(grilles.Count(), before + 1);
    EXPECT_EQ(other->Ecole, ecole.get());
}

TEST_F(YearDb, AGridTakesLevelTypeAndLabelFromTheYearsFirstClassOfIt)
{
    // The bracketed marker is put in the label to show that GetLibelleOfficiel drops it: "4e année
    // [LM1]générale" is expected back as "4e année générale".
    Exec(QStringLiteral(
        "UPDATE GRILLE SET LIBELLE_OFFICIEL = '4e année [LM1]générale' WHERE GRILLE_CODE = '4G'"));
    GlobalParams.PRJ_FONDAM = true;
    // Secondary classes only: the primary grids have no class.
    const auto ecole = Load(kYear, false, false, QStringLiteral("2"));
    struct Case
    {
        const char *classe, *grille;
        int niveau, type;
        const char *libelle, *lettres;
    };
    // The last row is the fallback for a grid without a class: level 0, type 0 and empty texts.
    const Case cases[] = {
        {"4G", "4G", 4, 1, "4e année générale", "quatrième"},
        {"1G", "1C", 1, 1, "1re année commune", "première"},
        {"P4", "P4", 0, 0, "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.classe);
        const TGrille *g =
            ecole->Grilles->GetOrCreateGrille(QLatin1String(c.classe), QLatin1String(c.grille));
        EXPECT_EQ(g->GetNiveau(), c.niveau);
        EXPECT_EQ(g->GetTypeEnseignement(), c.type);
        EXPECT_EQ(g->GetLibelleOfficiel(), QString::fromUtf8(c.libelle));
        EXPECT_EQ(g->GetNiveauEnLettres(), QString::fromUtf8(c.lettres));
    }
}

TEST_F(YearDb, ReleasingSubjectListsEmptiesOnlyTheirSlots)
{
    const auto ecole = Load();
    TGrilles &grilles = *ecole->Grilles;
    for (int g = 0; g < grilles.Count(); ++g) {
        TGrille *grille = grilles.GetItem(g);
        // Every slot is filled first, so an empty one afterwards can only come from a release.
        for (TCacheGrille slot : {TCacheGrille::MatieresClasse, TCacheGrille::MatieresClassePrecedentes,
                                  TCacheGrille::JurysClasse})
            grille->Cache.Slot(slot).Put(std::make_unique<Cached>());
    }
    grilles.ReleaseMatieresClasse();
    TGrille *first = grilles.GetItem(0);
    first->ReleaseMatieresClassePrecedentes();
    for (int g = 0; g < grilles.Count(); ++g) {
        const TGrille *grille = grilles.GetItem(g);
        EXPECT_TRUE(grille->Cache.IsEmpty(TCacheGrille::MatieresClasse));
        // Released on the first grid alone, so it must be empty there and still full on the
        // others.
        EXPECT_EQ(grille->Cache.IsEmpty(TCacheGrille::MatieresClassePrecedentes), grille == first);
        EXPECT_FALSE(grille->Cache.IsEmpty(TCacheGrille::JurysClasse));
    }
}

TEST_F(YearDb, APupilMadeOutsideTheLoadFindsItsGridInTheYear)
{
    const auto ecole = Load();
    // Built by hand, this pupil has only its year and codes to find a grid with.
    TEleve nouveau(kYear);
    nouveau.Ecole = ecole.get();
    nouveau.CLASSE_CODE = QStringLiteral("3G");
    nouveau.GRILLE_CODE = QStringLiteral("3G");
    EXPECT_EQ(nouveau.GetGrille(), ecole->Grilles->GetGrille(QStringLiteral("3G"), QStringLiteral("3G")));
    TEleve inconnu(kYear);
    inconnu.Ecole = ecole.get();
    inconnu.CLASSE_CODE = QStringLiteral("9Z");
    inconnu.GRILLE_CODE = QStringLiteral("9Z");
    const int before = ecole->Grilles->Count();
    TGrille *created = inconnu.GetGrille();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(ecole->Grilles->Count(), before + 1);
    // The second call must find the grid made by the first, not make another.
    EXPECT_EQ(inconnu.GetGrille(), created);
    // Without a year there is no collection to search or enlarge, hence null.
    TEleve orphelin(kYear);
    EXPECT_EQ(orphelin.GetGrille(), nullptr);
}

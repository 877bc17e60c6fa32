/*
 * Checks how a loaded school finds pupils and classes by key, how it builds lists of them and how
 * it counts them. The Lookups fixture first changes rows in the database and then calls Load(), so
 * each test starts from a school in memory that already holds the shared card, the lettered
 * matricule and the pupil without a name. Tests that add pupils must call Load() again before they
 * look for them. Tests that change a key in memory work on the loaded objects directly and depend
 * on when InvalidateIndexEleves() is called. Results are mostly compared as pointers, so an equal
 * but different object would fail.
 */
#include "model/school/tests/year/YearFixture.h"
#include "model/student/Class_Eleve.h"

#include <QSet>

namespace {

// A year in which a few pupils share keys, with keys that a test can change.
class Lookups : public YearDb
{
protected:
    // The updates and the extra pupil must come before Load(), because the tests see these rows
    // through ecole. GoogleTest builds a new Lookups for each test, so keys changed on the objects
    // in memory do not reach the next test.
    Lookups()
    {
        first = school.studentIds.at(0);
        second = school.studentIds.at(1);
        // The first and the last pupil get the same card, so a lookup by B-1 has two candidates
        // and shows which one wins.
        Exec(QStringLiteral("UPDATE ELEVES SET CODE_CARTE = 'B-1' WHERE ELEVE_ID IN (%1, %2)")
                 .arg(first)
                 .arg(school.studentIds.last()));
        Exec(QStringLiteral("UPDATE ELEVES SET MATRICULE = 'AB12' WHERE ELEVE_ID = %1").arg(second));
        nameless = AddPupil(QString(), QString(), QString(), QString(), QString(), QString());
        Etude e;
        e.classe = e.grille = QStringLiteral("4G");
        AddStudy(nameless, e);
        ecole = Load();
    }

    int first = 0;
    int second = 0;
    // This pupil studies in 4G with every text given to AddPupil empty. It must not be found by an
    // empty key, it appears in the list without matricule, and it adds one to the secondary count.
    int nameless = 0;
    std::unique_ptr<TEcole> ecole;
};

// The other case for the 26 unaccented letters only.
QString SwapAsciiCase(const QString &text)
{
    // Upper and lower case ASCII letters are 32 apart: 'a' (97) becomes 'A' (65) and back. A
    // letter such as 'é' falls outside both ranges and stays as it is.
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - 32);
        else if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return out;
}

// Reads the column straight from the table, so the key used in a test does not come from the
// school being tested. The id must belong to an existing pupil, as the first row is read without a
// check.
QString Matricule(int id)
{
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT MATRICULE FROM ELEVES WHERE ELEVE_ID = :iId"));
    q.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
    q.Open();
    return q.Fields(0).AsString();
}

} // namespace

TEST_F(Lookups, PupilsAreFoundByEachKeyAndEmptyKeysFindNobody)
{
    const TEleve *a = ecole->GetEleveById(first);
    ASSERT_NE(a, nullptr);
    const TEleve *b = ecole->GetEleveById(second);
    ASSERT_NE(b, nullptr);
    const QString matricule = Matricule(first);
    const QString niss = a->GetInfo().NISS;
    ASSERT_FALSE(niss.isEmpty());
    // The table below reads CTI_ID through this pointer and the keys through a, so both are
    // asserted before it is built.
    const TEleve *sansMatricule = ecole->GetEleveById(school.withoutMatriculeId);
    ASSERT_NE(sansMatricule, nullptr);

    struct Case
    {
        const char *what;
        const TEleve *found;
        const TEleve *expected;
    };
    // All lookups run while the table is built, on a school that nothing changes in between.
    // Matricule, card and national number must match exactly: a number 123456 written as 12.34.56
    // finds nobody. Names are the exception, as they match in the other case. Empty keys must give
    // null even though the nameless pupil has empty fields.
    const Case cases[] = {
        {"by id", ecole->GetEleveById(first), a},
        {"by unknown id", ecole->GetEleveById(999999), nullptr},
        {"by id 0", ecole->GetEleveById(0), nullptr},
        {"by matricule", ecole->GetEleveByMatricule(matricule), a},
        {"by matricule with letters", ecole->GetEleveByMatricule(QStringLiteral("AB12")), b},
        {"matricule compared with its case", ecole->GetEleveByMatricule(QStringLiteral("ab12")), nullptr},
        {"by CTI_ID when there is no matricule", ecole->GetEleveByMatricule(sansMatricule->CTI_ID),
         sansMatricule},
        {"by empty matricule", ecole->GetEleveByMatricule(QString()), nullptr},
        {"by matricule and check", ecole->GetEleveByMatriculeControle(a->GetMatriculeCle()), a},
        {"by matricule without its check", ecole->GetEleveByMatriculeControle(matricule), nullptr},
        {"by empty matricule and check", ecole->GetEleveByMatriculeControle(QString()), nullptr},
        {"by national number", ecole->GetEleveByNiss(niss), a},
        {"by national number with dots",
         ecole->GetEleveByNiss(niss.left(2) + QLatin1Char('.') + niss.mid(2, 2) + QLatin1Char('.') +
                               niss.mid(4)),
         nullptr},
        {"by empty national number", ecole->GetEleveByNiss(QString()), nullptr},
        {"by name in other case", ecole->GetEleveByNomPrenom(SwapAsciiCase(a->NOM), SwapAsciiCase(a->PRENOM)),
         a},
        {"by unknown name", ecole->GetEleveByNomPrenom(QStringLiteral("Personne"), QStringLiteral("Nul")),
         nullptr},
        {"by empty name", ecole->GetEleveByNomPrenom(QString(), QString()), nullptr},
        // The secondary classes come first: the last pupil created is met before the first.
        {"by card: the first in class order", ecole->GetEleveByCodeCarte(QStringLiteral("B-1")),
         ecole->GetEleveById(school.studentIds.last())},
        {"by card in other case", ecole->GetEleveByCodeCarte(QStringLiteral("b-1")), nullptr},
        {"by empty card", ecole->GetEleveByCodeCarte(QString()), nullptr},
    };
    // EXPECT_EQ lets the loop go on after a failure, and the text names the row that failed.
    for (const Case &c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST_F(Lookups, NamesFoldOnlyTheUnaccentedLetters)
{
    const int id = AddPupil(QStringLiteral("Lefèbvre"), QStringLiteral("Chloé"));
    Etude e;
    e.classe = e.grille = QStringLiteral("4G");
    AddStudy(id, e);
    // Assigning to ecole destroys the school loaded by the constructor, so the pupil is fetched
    // from the new one afterwards.
    ecole = Load();
    const TEleve *chloe = ecole->GetEleveById(id);
    struct Case
    {
        const char *nom, *prenom;
        bool found;
    };
    // "LEFèBVRE" matches because L, E, F, B, V and R fold while è is the same character.
    // "LEFÈBVRE" does not, since È and è are compared as different letters.
    const Case cases[] = {
        {"Lefèbvre", "Chloé", true},
        {"LEFèBVRE", "CHLOé", true},
        {"LEFÈBVRE", "Chloé", false},
        {"Lefèbvre", "CHLOÉ", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ecole->GetEleveByNomPrenom(QString::fromUtf8(c.nom), QString::fromUtf8(c.prenom)),
                  c.found ? chloe : nullptr)
            << c.nom << " " << c.prenom;
}

TEST_F(Lookups, TheFirstPupilInClassThenSlotOrderWins)
{
    // Two pupils of one class with the same card: the lower slot.
    TClasse *c = ecole->GetClasse(0);
    // Slots 0 and 1 are both used below, so the class needs at least two pupils.
    ASSERT_GE(c->NbEleves(), 2);
    TEleve *low = c->GetEleve(0);
    TEleve *high = c->GetEleve(1);
    low->CODE_CARTE = high->CODE_CARTE = QStringLiteral("DOUBLE");
    // The cards were written directly into the pupils, so the index has to be dropped before they
    // are looked up by the new value.
    ecole->InvalidateIndexEleves();
    EXPECT_EQ(ecole->GetEleveByCodeCarte(QStringLiteral("DOUBLE")), low);
    // Reordering the class changes which slot comes first.
    low->NOM = QStringLiteral("Zzz");
    high->NOM = QStringLiteral("Aaa");
    // "Aaa" sorts before "Zzz", so high now comes before low. InvalidateIndexEleves() is not
    // called here: the sort alone must be enough for the next lookup to follow the new order.
    c->TriListeEleveAlphabetique();
    EXPECT_EQ(ecole->GetEleveByCodeCarte(QStringLiteral("DOUBLE")), high);
}

TEST_F(Lookups, AKeyChangedInMemoryIsNotFoundUnderItsOldValue)
{
    TEleve *a = ecole->GetEleveById(school.studentIds.last());
    ASSERT_EQ(ecole->GetEleveByCodeCarte(QStringLiteral("B-1")), a);
    // The index is deliberately not invalidated yet. The lookup that follows must notice that this
    // pupil no longer holds B-1 and go on to the other holder, instead of returning the pupil
    // found a moment ago.
    a->CODE_CARTE = QStringLiteral("NEW-7");
    // The other holder of the old card is found instead of the changed pupil.
    EXPECT_EQ(ecole->GetEleveByCodeCarte(QStringLiteral("B-1")), ecole->GetEleveById(first));
    // Finding a pupil under a new key is checked after invalidation; the step above covers the old
    // key alone.
    ecole->InvalidateIndexEleves();
    EXPECT_EQ(ecole->GetEleveByCodeCarte(QStringLiteral("NEW-7")), a);
}

TEST_F(Lookups, ClassesAreFoundByKeyGridAndSubClass)
{
    // The same class code and sub-class on the fundamental site, after the secondary one.
    Etude e;
    e.site = QStringLiteral("TILLEULS");
    e.classe = QStringLiteral("1G");
    e.grille = QStringLiteral("1C");
    AddStudy(AddPupil(QStringLiteral("Autre"), QStringLiteral("Site")), e);
    ecole = Load();
    // A class key is the site, the class code and the sub-class joined together: CENTRE, 1G and A
    // give CENTRE1GA. The site is what tells these two classes apart.
    const TClasse *centre = ecole->GetClasseByKey(QStringLiteral("CENTRE1GA"));
    const TClasse *tilleuls = ecole->GetClasseByKey(QStringLiteral("TILLEULS1GA"));
    ASSERT_NE(centre, nullptr);
    ASSERT_NE(tilleuls, nullptr);
    struct Case
    {
        const char *what;
        const TClasse *found;
        const TClasse *expected;
    };
    // Two classes match both 1G with grid 1C and 1G with sub-class A, and the two lookups settle
    // it in opposite ways: by grid the earlier class wins, by sub-class the later one.
    const Case cases[] = {
        {"by key", ecole->GetClasseByKey(QStringLiteral("CENTRE1GA")), centre},
        {"by key in other case", ecole->GetClasseByKey(QStringLiteral("centre1ga")), nullptr},
        {"by empty key", ecole->GetClasseByKey(QString()), nullptr},
        {"by grid: the first", ecole->GetClasseByGrille(QStringLiteral("1G"), QStringLiteral("1C")), centre},
        {"by unknown grid", ecole->GetClasseByGrille(QStringLiteral("1G"), QStringLiteral("2C")), nullptr},
        {"by code and sub-class: the last",
         ecole->GetClasseByCodeSousClasse(QStringLiteral("1G"), QStringLiteral("A")), tilleuls},
        {"by code and unknown sub-class",
         ecole->GetClasseByCodeSousClasse(QStringLiteral("1G"), QStringLiteral("C")), nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST_F(Lookups, ListsOfClassesAndGridsOfACode)
{
    // A class whose only pupil has left is not offered.
    Etude e;
    e.classe = e.grille = QStringLiteral("4G");
    e.sousClasse = QStringLiteral("Q");
    // With a leaving date on its one pupil, sub-class Q has nobody present. GetClassesParCode()
    // leaves it out, while GetSousClassesParCode() still lists it, hence one line and then two.
    e.sortie = Day(2024, 12, 20);
    AddStudy(AddPupil(QStringLiteral("Seul"), QStringLiteral("Parti")), e);
    ecole = Load();
    GlobalParams.CLASSDISPL = 3;

    TClasseLines classes;
    // The old line must be gone after the call, which shows that the list is replaced and not
    // extended.
    classes.append({QStringLiteral("stale"), nullptr});
    ecole->GetClassesParCode(QStringLiteral("4G"), classes);
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0].first, QStringLiteral("4G A"));
    EXPECT_EQ(classes[0].second, ecole->GetClasseByKey(QStringLiteral("CENTRE4GA")));

    ecole->GetSousClassesParCode(QStringLiteral("4G"), classes);
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[0].first, QStringLiteral("A"));
    EXPECT_EQ(classes[1].first, QStringLiteral("Q"));

    // Each grid of the class once, whatever the case it is written in.
    TClasse *cinquieme = ecole->GetClasseByKey(QStringLiteral("CENTRE5GA"));
    // The expected codes are collected before one of them is put in lower case below, so they keep
    // their original spelling.
    QSet<QString> expected;
    for (int s = 0; s < cinquieme->NbEleves(); ++s)
        expected.insert(cinquieme->GetEleve(s)->GRILLE_CODE);
    TEleve *other = cinquieme->GetEleve(cinquieme->NbEleves() - 1);
    // If the class has grids X and Y and this pupil's Y becomes y, the list must still have two
    // entries, not three.
    other->GRILLE_CODE = other->GRILLE_CODE.toLower();
    TGrilleObjLines grids;
    ecole->GetGrillesClasse(cinquieme, grids);
    QSet<QString> codes;
    for (const auto &g : grids) {
        codes.insert(g.first.toUpper());
        ASSERT_NE(g.second, nullptr);
    }
    // The size is checked on the list itself, because the set of upper-case codes would hide a
    // grid listed twice.
    EXPECT_EQ(grids.size(), expected.size());
    EXPECT_EQ(codes, expected);
}

TEST_F(Lookups, PresentPupilsOfAClassAndGrid)
{
    int present1GB = 0;
    for (const SchoolFixtureClass &c : school.classList)
        if (c.classCode == QLatin1String("1G") && c.subClass == QLatin1String("B"))
            present1GB = c.present;

    // The null entry must disappear: GetElevesClasse() replaces the list and returns its new size.
    // It compares the grid with its case, so "1c" finds nobody.
    QList<TEleve *> eleves{nullptr};
    EXPECT_EQ(ecole->GetElevesClasse(QStringLiteral("1G"), QStringLiteral("B"), QStringLiteral("1C"), eleves),
              present1GB);
    EXPECT_EQ(eleves.size(), present1GB);
    QList<TEleve *> none;
    EXPECT_EQ(ecole->GetElevesClasse(QStringLiteral("1G"), QStringLiteral("B"), QStringLiteral("1c"), none),
              0);

    // Pupils of P4 (one of whom left) appended after what the list holds.
    QList<TEleve *> grid{nullptr};
    // With false the pupils are added behind the null entry, hence 1 + NbElevesPresents. "p4"
    // matches P4 here, unlike in GetElevesClasse().
    ecole->GetElevesClasseGrille(grid, QStringLiteral("P4"), QStringLiteral("p4"), false);
    const TClasse *p4 = ecole->GetClasseByKey(QStringLiteral("TILLEULSP4A"));
    EXPECT_EQ(grid.size(), 1 + p4->NbElevesPresents);
    EXPECT_EQ(grid.first(), nullptr);
    for (int i = 1; i < grid.size(); ++i)
        EXPECT_FALSE(grid[i]->FlgSortie);
    // With true the list is emptied first, which also removes the null entry before the list is
    // passed on below.
    ecole->GetElevesClasseGrille(grid, QStringLiteral("P4"), QStringLiteral("P4"), true);
    EXPECT_EQ(grid.size(), p4->NbElevesPresents);

    QList<TClasse *> classes;
    // The pupils of P4 are given twice, around those of 1GB. Each class must come out once, in the
    // order in which its first pupil appears.
    ecole->GetClassesDesEleves(grid + eleves + grid, classes);
    EXPECT_EQ(classes, (QList<TClasse *>{ecole->GetClasseByKey(QStringLiteral("TILLEULSP4A")),
                                         ecole->GetClasseByKey(QStringLiteral("CENTRE1GB"))}));
}

TEST_F(Lookups, PupilsOfAGridByFormAndPhase)
{
    // Pupils of a qualification grid with their form and phase.
    AddClassCode(QStringLiteral("5P"), QStringLiteral("PH"), 2, 5);
    Exec(QStringLiteral("UPDATE GRILLE SET PHASE = 'P2' WHERE GRILLE_CODE = 'PH'"));
    struct Pupil
    {
        const char *prenom, *forme, *phase;
        TDateTime sortie;
    };
    // All share one last name, so the first name identifies them. "Grille" has no phase and takes
    // P2 from the grid, "Parti" has left and must never be listed.
    const Pupil pupils[] = {
        {"Obs", "2", "OBS", {}}, {"Un", "2", "P1", {}},     {"Deux", "2", "2", {}},
        {"Grille", "2", "", {}}, {"Forme4", "4", "P1", {}}, {"Parti", "2", "OBS", Day(2024, 12, 6)},
    };
    QHash<QString, int> ids;
    for (const Pupil &p : pupils) {
        Etude e;
        e.classe = QStringLiteral("5P");
        e.grille = QStringLiteral("PH");
        e.forme = QLatin1String(p.forme);
        e.phase = QLatin1String(p.phase);
        e.sortie = p.sortie;
        ids.insert(QLatin1String(p.prenom), AddPupil(QStringLiteral("Phase"), QLatin1String(p.prenom)));
        AddStudy(ids.value(QLatin1String(p.prenom)), e);
    }
    ecole = Load();
    struct Case
    {
        const char *forme, *phase;
        QStringList expected; // the first names listed, in list order
    };
    // The digit in the requested phase is what counts: "Phase 1" finds the pupil with P1, and also
    // the one in OBS. "2" finds the phase written "2" and the P2 taken from the grid.
    const Case cases[] = {
        // "OBS" has no digit: only the pupil whose raw phase is OBS (the grid's phase stands in
        // for the pupil without one).
        {"2", "OBS", {QStringLiteral("Obs")}},
        {"2", "Phase 1", {QStringLiteral("Obs"), QStringLiteral("Un")}},
        {"2", "2", {QStringLiteral("Deux"), QStringLiteral("Grille")}},
        {"4", "1", {QStringLiteral("Forme4")}},
        {"3", "1", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.forme) + " " + c.phase);
        QList<TEleve *> list;
        EXPECT_EQ(ecole->GetElevesGrilleFormePhase(list, QStringLiteral("ph"), QLatin1String(c.forme),
                                                   QLatin1String(c.phase)),
                  c.expected.size());
        QStringList names;
        for (const TEleve *e : list)
            names << e->PRENOM;
        // Both sides are sorted, so the order of the pupils in the list is not checked.
        names.sort();
        QStringList expected = c.expected;
        expected.sort();
        EXPECT_EQ(names, expected);
    }
}

TEST_F(Lookups, APupilWithoutPhaseIsListedForObservation)
{
    // Unlike PH in the previous test, this grid is given no phase by the test, so there is nothing
    // to stand in for the pupil's empty one.
    AddClassCode(QStringLiteral("5P"), QStringLiteral("NP"), 2, 5);
    Etude e;
    e.classe = QStringLiteral("5P");
    e.grille = QStringLiteral("NP");
    e.forme = QStringLiteral("2");
    const int id = AddPupil(QStringLiteral("Phase"), QStringLiteral("Aucune"));
    AddStudy(id, e);
    ecole = Load();
    QList<TEleve *> list;
    EXPECT_EQ(ecole->GetElevesGrilleFormePhase(list, QStringLiteral("NP"), QStringLiteral("2"),
                                               QStringLiteral("OBS")),
              1);
    EXPECT_EQ(list, QList<TEleve *>{ecole->GetEleveById(id)});
    EXPECT_EQ(ecole->GetElevesGrilleFormePhase(list, QStringLiteral("NP"), QStringLiteral("2"),
                                               QStringLiteral("3")),
              0);
    // Form 1 lists its pupils whatever the phase.
    Etude one = e;
    one.forme = QStringLiteral("1");
    // The pupil is in P3 but phase 2 is requested below, so a match on phase would leave the list
    // empty.
    one.phase = QStringLiteral("P3");
    const int formOne = AddPupil(QStringLiteral("Phase"), QStringLiteral("Forme1"));
    AddStudy(formOne, one);
    ecole = Load();
    EXPECT_EQ(ecole->GetElevesGrilleFormePhase(list, QStringLiteral("NP"), QStringLiteral("1"),
                                               QStringLiteral("2")),
              1);
    // The list was already used for the other pupil, so this also shows that earlier results do
    // not remain in it.
    EXPECT_EQ(list, QList<TEleve *>{ecole->GetEleveById(formOne)});
}

TEST_F(Lookups, PupilsWithoutMatriculeIncludeThoseOfALaterYear)
{
    const int none = AddPupil(QStringLiteral("Sans"), QStringLiteral("Numéro"));
    Etude e;
    e.classe = e.grille = QStringLiteral("4G");
    AddStudy(none, e);
    ecole = Load();
    TEleveLines lines{{QStringLiteral("stale"), nullptr}};
    ecole->GetElevesSansMatricule(lines);
    ASSERT_EQ(lines.size(), 2); // the nameless pupil and this one
    QList<int> ids{lines[0].second->ELEVE_ID, lines[1].second->ELEVE_ID};
    // The ids are sorted because the order of the lines is not under test. The nameless pupil was
    // added first, so its id is expected to be the lower one. The pupil of withoutMatriculeId, who
    // can be found by CTI_ID, is not in the list.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<int>{nameless, none}));

    // A year after the current one: nobody has a matricule yet.
    Etude next = e;
    next.year = kYear + 1;
    AddStudy(school.studentIds.at(3), next);
    // The later year is held in its own school, which must stay alive while lines points to its
    // pupils. The ecole of the current year is left untouched.
    const auto later = Load(kYear + 1);
    later->GetElevesSansMatricule(lines);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].first, later->GetEleveById(school.studentIds.at(3))->GetNomPrenom());
}

TEST_F(Lookups, CountsOfPresentAndLeftPupilsBySection)
{
    // The expected totals are computed from the fixture's class list: a typeEnseignement of 10 or
    // more counts as fundamental, a lower one as secondary. Pupils who left are the students of a
    // class minus those present.
    int secondaire = 0, fondamental = 0, sortisSecondaire = 0;
    for (const SchoolFixtureClass &c : school.classList) {
        (c.typeEnseignement >= 10 ? fondamental : secondaire) += c.present;
        if (c.typeEnseignement < 10)
            sortisSecondaire += c.students - c.present;
    }
    EXPECT_EQ(ecole->GetNbElevesPresentsSecondaire(), secondaire + 1); // with the nameless pupil in 4G
    EXPECT_EQ(ecole->GetNbElevesPresentsFondamental(), fondamental);
    EXPECT_EQ(ecole->GetNbElevesSortisSecondaire(), sortisSecondaire);
    // Fixes the number in the test data, so the comparison above cannot pass merely because both
    // sides are zero.
    EXPECT_EQ(sortisSecondaire, 2);
}

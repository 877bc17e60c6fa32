// The grid attribution page's rules without the window: sub-courses from the
// pupils' options, copies, moves, official codes, columns and whole-number
// values; nothing reaches the database before the list is saved.

#include "organisation/AttributionGrilles.h"
#include "organisation/tests/AttributionGrillesFixture.h"

namespace {

using GrillesAttribution = AttributionGrillesFixture;

// Each creator works on the one grid shared by the cases, and the codes under its parent are then
// read back. The philosophy options M, C, blank, I, C, X give M, C, I: repeats and blanks add
// nothing, and X has no subject to create.
TEST_F(GrillesAttribution, SubCoursesFromTheOptionsOfPresentPupils)
{
    ASSERT_GE(Eleves().size(), 4);
    // "X" has no subject of its own; "P" is nobody's option.
    Options({"M", "C", "", "I", "C", "X"}, {"F", "", "M", "F"}, {"A", "", "A"}, {"", "N"});
    TMatiereClasse *religion = Ajoute(mfReligion);
    TMatiereClasse *langue1 = Ajoute(mfLangue1);
    TMatiereClasse *langue2 = Ajoute(mfLangue2);
    TMatiereClasse *gym = Ajoute(mfGym);
    Ajoute(mfMath);

    const struct
    {
        const char *name;
        // Kept as a callable because the loop runs it twice, the second time to see that nothing
        // more is created.
        std::function<QList<TMatiereClasse *>()> cree;
        TMatiereClasse *parent;
        QStringList liens;
    } cases[] = {
        {"philosophy, in the order first met",
         [&] { return CreeCoursPhilosophiques(etat, grille); },
         religion,
         {"M", "C", "I"}},
        {"language 1 under its slot only", [&] { return CreeCoursLangues(etat, grille); }, langue1, {"A"}},
        {"language 2 under its slot only", [&] { return CreeCoursLangues(etat, grille); }, langue2, {"N"}},
        {"girls and boys", [&] { return CreeCoursFillesGarcons(etat, grille); }, gym, {"F", "M"}},
    };
    for (const auto &c : cases) {
        // The result of the first run is not checked. The language creator fills both slots in one
        // call, so by the language 2 case its work was already done by the case before.
        c.cree();
        EXPECT_EQ(Liens(c.parent), c.liens) << c.name;
        // A second run finds every option already there.
        EXPECT_TRUE(c.cree().isEmpty()) << c.name;
        // An empty result alone would not show that the list was left as it was, so the codes are
        // read again.
        EXPECT_EQ(Liens(c.parent), c.liens) << c.name;
    }
    // After the runs the parent carries the kind of its division: 1 for philosophy, 2 for girls
    // and boys.
    EXPECT_EQ(religion->TYPE_DIVISION, 1);
    EXPECT_EQ(gym->TYPE_DIVISION, 2);
    // Twelve courses exist in memory here, the five added by hand and seven sub-courses (M, C, I,
    // A, N, F, M), yet the table has no row for the year until Save writes one for each.
    EXPECT_EQ(LignesGrille(school.year), 0);
    ASSERT_TRUE(Liste().Save());
    EXPECT_EQ(LignesGrille(school.year), Liste().Count());
}

TEST_F(GrillesAttribution, SubCoursesNeedTheirParentCourse)
{
    // These options would give sub-courses in all three families, but the grid holds mathematics
    // alone. Each creator must then return an empty list instead of adding a parent itself, and
    // the count stays at 1.
    Options({"C", "M"}, {"F", "M"}, {"A", "A"});
    Ajoute(mfMath);
    EXPECT_TRUE(CreeCoursPhilosophiques(etat, grille).isEmpty());
    EXPECT_TRUE(CreeCoursFillesGarcons(etat, grille).isEmpty());
    EXPECT_TRUE(CreeCoursLangues(etat, grille).isEmpty());
    EXPECT_EQ(Liste().Count(), 1);
}

TEST_F(GrillesAttribution, CopyFromThePreviousYearFollowsThePupilsOptions)
{
    Options({"C", "M", "C"}, {"M", "M"});
    // Last year: religion with Catholic and Protestant (followed by nobody
    // now), gym with girls (no girl now), mathematics with its teacher, and a
    // language sub-course, never copied.
    const int prec = school.year - 1;
    const struct
    {
        int id;
        int matiere;
        int pos;
        // Row id of the parent course; 0 stands for none and is written as NULL.
        int parent;
        // A flag, not a teacher's id: 1 writes the first teacher of the school, 0 writes NULL.
        int prof;
    } lignes[] = {
        {880001, mfReligion, 1, 0, 0},        {880002, mfCatholique, 1, 880001, 0},
        {880003, mfProtestant, 1, 880001, 0}, {880004, mfGym, 2, 0, 0},
        {880005, mfGymFilles, 2, 880004, 0},  {880006, mfMath, 3, 0, 1},
        {880007, mfLangue1, 4, 0, 0},         {880008, mfAnglais, 4, 880007, 0},
    };
    // The rows carry the class and grid codes of grille and differ from the current grid by their
    // year. QString::arg fills the lowest marker left, so the arguments must follow the order %1
    // to %8; the call with two strings fills %3 and %4 together.
    for (const auto &l : lignes)
        ExecSql(QStringLiteral(
                    "INSERT INTO MATIERES_CLASSES (MATIEREID, MATIERESCLASSEID, CODEETUDE, CODEGRILLE, "
                    "ANNEESCOLAIRE, TYPE_MATIERE, POS, NB_HEURE_MATIERE, ROOT_MATIERECLASSE, PROFID) "
                    "VALUES (%1, %2, '%3', '%4', %5, '0', %6, 2, %7, %8)")
                    .arg(l.matiere)
                    .arg(l.id)
                    .arg(grille->ClasseCode, grille->GrilleCode)
                    .arg(prec)
                    .arg(l.pos)
                    .arg(l.parent ? QString::number(l.parent) : QStringLiteral("NULL"))
                    .arg(l.prof ? QString::number(school.teacherIds.first()) : QStringLiteral("NULL")));

    ASSERT_TRUE(CopieAnneePrecedente(etat, grille, true));
    TMatieresClasse &l = Liste();
    // The courses are looked up by subject because the 8800xx ids belong to last year's rows.
    TMatiereClasse *religion = l.FindByMatiere(Matiere(mfReligion));
    TMatiereClasse *gym = l.FindByMatiere(Matiere(mfGym));
    ASSERT_TRUE(religion && gym);
    // Last year had C and P. The options C, M, C keep the first, drop the second and call for an M
    // that last year did not have.
    EXPECT_EQ(Liens(religion), (QStringList{"C", "M"})) << "P gone, M new";
    EXPECT_TRUE(Liens(gym).isEmpty()) << "no girl left";
    EXPECT_EQ(l.FindByMatiere(Matiere(mfAnglais)), nullptr);
    ASSERT_NE(l.FindByMatiere(Matiere(mfMath)), nullptr);
    EXPECT_EQ(l.FindByMatiere(Matiere(mfMath))->Professeur, Professeur(0));
    // Only an empty grid takes a copy.
    const int n = l.Count();
    EXPECT_FALSE(CopieAnneePrecedente(etat, grille, true));
    // A refusal must also leave the list alone, not merely return false after adding some courses.
    EXPECT_EQ(l.Count(), n);
    // The rows of last year were inserted under the codes of the first grid, so the second one
    // finds nothing to copy.
    EXPECT_FALSE(CopieAnneePrecedente(etat, etat.Grilles.at(1), false)) << "no earlier year";
    // The accepted copy, like the creators, lives in memory until the list is saved.
    EXPECT_EQ(LignesGrille(school.year), 0);
}

TEST_F(GrillesAttribution, CopyOfTheGridAboveTakesItsCoursesOnly)
{
    TMatiereClasse *religion = Ajoute(mfReligion);
    Ajoute(mfCatholique, nullptr, religion);
    Ajoute(mfMath, Professeur(0));
    // The second grid takes its courses from the one just before it in etat.Grilles. The first has
    // none above it and is refused.
    TClasse *dessous = etat.Grilles.at(1);
    EXPECT_FALSE(CopieGrilleDessus(etat, grille)) << "first grid";
    ASSERT_TRUE(CopieGrilleDessus(etat, dessous));
    TMatieresClasse &l = Liste(dessous);
    // Three rows above give two below: religion and mathematics come over in their order, the
    // Catholic sub-course does not, and the teacher stays with mathematics.
    ASSERT_EQ(l.Count(), 2);
    EXPECT_EQ(l.GetItem(0)->Matiere->Id, mfReligion);
    EXPECT_EQ(l.GetItem(1)->Professeur, Professeur(0));
    EXPECT_FALSE(CopieGrilleDessus(etat, dessous)) << "not empty any more";
}

TEST_F(GrillesAttribution, MovesAtTheEdgesOnlyRenumber)
{
    TMatiereClasse *a = Ajoute(mfMath);
    TMatiereClasse *b = Ajoute(mfReligion);
    TMatiereClasse *b1 = Ajoute(mfCatholique, nullptr, b);
    TMatiereClasse *c = Ajoute(mfFrancais);
    // The cases form a chain, each starting from the order the one before left, so they cannot be
    // shuffled. The first three keep a, b, b1, c; the fourth lifts b with b1 over a; the last
    // starts from b, b1, a, c and takes a past c.
    const struct
    {
        const char *name;
        bool monte;
        // Null stands for an empty row of the grid, which has no course to move.
        TMatiereClasse *quoi;
        QList<TMatiereClasse *> ordre;
    } cases[] = {
        {"up at the first row", true, a, {a, b, b1, c}},
        {"down at the last row", false, c, {a, b, b1, c}},
        {"empty row", true, nullptr, {a, b, b1, c}},
        {"up with its sub-course", true, b, {b, b1, a, c}},
        {"down past a course with a sub-course", false, a, {b, b1, c, a}},
    };
    for (const auto &k : cases) {
        // Positions are left anyhow: the move renumbers them first.
        for (int i = 0; i < Liste().Count(); ++i)
            Liste().GetItem(i)->POS = 40 - i;
        // The positions now run 40, 39, 38, 37, against the order of the list. A move that swapped
        // them without renumbering first would leave values that the checks below refuse.
        k.monte ? RemonteMatiere(Liste(), k.quoi) : DescendMatiere(Liste(), k.quoi);
        QList<TMatiereClasse *> ordre;
        for (int i = 0; i < Liste().Count(); ++i)
            ordre << Liste().GetItem(i);
        EXPECT_EQ(ordre, k.ordre) << k.name;
        // For an empty row the order alone is checked; nothing is asked of the positions.
        if (!k.quoi)
            continue;
        // At the edges only the renumbering (index + 1) happens; a move swaps
        // two positions. Either way a sub-course takes its parent's.
        const bool bord = k.ordre == QList<TMatiereClasse *>{a, b, b1, c};
        // Last position seen on a parent course. Sub-courses are skipped before it is updated,
        // since they share their parent's number and would break the strict increase.
        int precedente = 0;
        for (int i = 0; i < ordre.size(); ++i) {
            if (ordre[i]->Parent) {
                EXPECT_EQ(ordre[i]->POS, ordre[i]->Parent->POS) << k.name << " row " << i;
                continue;
            }
            // The index counts sub-course rows too, so a, b, b1, c get 1, 2, 2, 4: the third row
            // takes its parent's 2 and the number 3 is left out.
            if (bord)
                EXPECT_EQ(ordre[i]->POS, i + 1) << k.name << " row " << i;
            // Gaps are allowed, equal or falling positions are not. Lifting b swaps the 1 of a
            // with the 2 of b, which gives 1, 1, 2, 4 for b, b1, a, c.
            EXPECT_GT(ordre[i]->POS, precedente) << k.name << " row " << i;
            precedente = ordre[i]->POS;
        }
    }
}

TEST_F(GrillesAttribution, OfficialCodesOnlyInTheS1Grids)
{
    // S1 counts as the whole code or as its last word after a blank. "2S1" has no blank before it
    // and "S1 " has one after it, so both are refused.
    const struct
    {
        QString classe;
        bool codes;
    } cases[] = {{"S1", true},   {"1 DI S1", true}, {"CF4 S1", true},
                 {"S1 ", false}, {"1G", false},     {"2S1", false}};
    TClasse c(nullptr);
    for (const auto &k : cases) {
        c.ClasseCode = k.classe;
        EXPECT_EQ(GrilleCodesOfficiels(&c), k.codes) << k.classe.toStdString();
        // With default settings index 5 is the "Code" column; whether it can be edited must agree
        // with the rule for the class.
        const auto cols = ColonnesAttribution({}, &c);
        EXPECT_EQ(cols.at(5).modifiable, k.codes) << k.classe.toStdString();
    }
    // The code is the subject's: typed in one grid, every grid shows it.
    TMatiereClasse *math = Ajoute(mfMath);
    ASSERT_TRUE(
        SaisitValeurAttribution(etat, Liste(), *math, TChampAttribution::CodeOfficiel, "105").acceptee);
    EXPECT_EQ(Matiere(mfMath)->CODE_OFFICIEL, 105);
    // The number is stored as 105 and shown on four digits, so comparing the text with what was
    // typed would fail.
    EXPECT_EQ(Matiere(mfMath)->GetCodeOfficielTexte(), QStringLiteral("0105"));
    // The value lives on the subject, so it is the subject that must be marked as changed, not the
    // class course it was typed on.
    EXPECT_EQ(Matiere(mfMath)->State, osModified);
    // The middle character is the letter O, not a zero. The entry is refused and the earlier 105
    // stays.
    EXPECT_FALSE(
        SaisitValeurAttribution(etat, Liste(), *math, TChampAttribution::CodeOfficiel, "1O5").acceptee);
    EXPECT_EQ(Matiere(mfMath)->CODE_OFFICIEL, 105);
}

TEST_F(GrillesAttribution, ColumnsWithAndWithoutWeighting)
{
    using C = TChampAttribution;
    TReglagesAttribution sans, pondere, module, siel;
    pondere.pondere = true;
    module.module = true;
    siel.sourceInfos = QStringLiteral("Siel (spécialisé)");
    const struct
    {
        const char *name;
        TReglagesAttribution r;
        QStringList titres;
        // Field behind the fourth column (index 3). Its title and its meaning both change with the
        // settings: "N/A" is the subject's code, "Tot mod." and "C.S." are the threshold.
        C colonne3;
    } cases[] = {
        {"plain",
         sans,
         {"Matieres", "Heures", "Professeurs", "N/A", "Catégorie", "Code", "E.I.", "Pas Ex.", "F.C."},
         C::CodeMatiere},
        {"weighting",
         pondere,
         {"Matieres", "Heures", "Professeurs", "N/A", "Catégorie", "Points Période", "Points Déc.",
          "Points Juin"},
         C::CodeMatiere},
        {"modules",
         module,
         {"Matieres", "Heures", "Professeurs", "Tot mod.", "Catégorie", "Code", "E.I.", "Pas Ex.", "F.C."},
         C::Seuil},
        {"specialised",
         siel,
         {"Matieres", "Heures", "Professeurs", "C.S.", "Catégorie", "Code", "E.I.", "Pas Ex.", "F.C."},
         C::Seuil},
    };
    for (const auto &k : cases) {
        const auto cols = ColonnesAttribution(k.r, grille);
        QStringList titres;
        for (const auto &c : cols)
            titres << c.titre;
        EXPECT_EQ(titres, k.titres) << k.name;
        EXPECT_EQ(cols.at(3).champ, k.colonne3) << k.name;
    }
    // With weighting the examination columns flip no flag.
    TMatiereClasse *math = Ajoute(mfMath);
    // With weighting the last three columns hold points. Each column's field is tried, so this
    // also shows that no other column of that layout acts as a flag.
    for (const auto &c : ColonnesAttribution(pondere, grille))
        EXPECT_FALSE(BasculeDrapeauAttribution(Liste(), *math, c.champ)) << c.titre.toStdString();
    EXPECT_FALSE(math->TYPE_EI || math->FLG_NOT_EXAM || math->FLG_FORMATION_COMMUNE);
    // The same call on the same course works once the field is a flag: the field decides, as the
    // function is not given the settings.
    EXPECT_TRUE(BasculeDrapeauAttribution(Liste(), *math, C::FormationCommune));
    EXPECT_TRUE(math->FLG_FORMATION_COMMUNE);
}

TEST_F(GrillesAttribution, PointsAndThresholdsAreWholeNumbers)
{
    using C = TChampAttribution;
    TReglagesAttribution module;
    module.module = true;
    TMatiereClasse *math = Ajoute(mfMath);
    TMatiereClasse *religion = Ajoute(mfReligion);
    TMatiereClasse *sous = Ajoute(mfCatholique, nullptr, religion);
    const struct
    {
        const char *name;
        TMatiereClasse *mc;
        C champ;
        QString texte;
        bool acceptee;
        // Whether a refusal explains itself. A sub-course row refuses points without a message, so
        // this cannot be derived from acceptee.
        bool message;
        int attendu;
    } cases[] = {
        {"whole number", math, C::PointsPeriode, "20", true, false, 20},
        {"blanks around", math, C::PointsDecembre, " 40 ", true, false, 40},
        {"empty is 0", math, C::PointsJuin, "", true, false, 0},
        {"decimal comma", math, C::PointsPeriode, "2,5", false, true, 7},
        {"decimal point", math, C::PointsDecembre, "12.5", false, true, 7},
        {"letter", math, C::PointsJuin, "dix", false, true, 7},
        {"threshold", math, C::Seuil, "12", true, false, 12},
        {"threshold decimal", math, C::Seuil, "3.0", false, true, 7},
        {"sub-course row", sous, C::PointsPeriode, "20", false, false, 7},
    };
    for (const auto &k : cases) {
        // Points at the member the case types into, so that one loop can prepare and check all
        // four. Threshold is the last branch, so a new field in the table needs a branch of its
        // own before it.
        int *valeur = k.champ == C::PointsPeriode    ? &k.mc->MAX_PERIODE
                      : k.champ == C::PointsDecembre ? &k.mc->MAX_BILAN
                      : k.champ == C::PointsJuin     ? &k.mc->MAX_BILAN2
                                                     : &k.mc->SEUIL;
        *valeur = 7;
        // The member was set to 7 just before, a value no case types. A 7 afterwards means that
        // nothing was written, and the 0 of the empty entry means that it was really stored.
        const TSaisieAttribution r = SaisitValeurAttribution(etat, Liste(), *k.mc, k.champ, k.texte, module);
        EXPECT_EQ(r.acceptee, k.acceptee) << k.name;
        EXPECT_EQ(!r.message.isEmpty(), k.message) << k.name;
        // The message must quote the entry without its outer blanks and ask for a whole number
        // ("entier"), so that the user sees which text was refused.
        if (k.message)
            EXPECT_TRUE(r.message.contains(k.texte.trimmed()) && r.message.contains(QStringLiteral("entier")))
                << k.name << ": " << r.message.toStdString();
        EXPECT_EQ(*valeur, k.attendu) << k.name;
    }
    // Hours are a real number, either decimal mark.
    EXPECT_TRUE(SaisitValeurAttribution(etat, Liste(), *math, C::Heures, "2,5").acceptee);
    EXPECT_DOUBLE_EQ(math->NB_HEURE_MATIERE, 2.5);
    // An empty entry is refused for hours, whereas for points it means 0; the earlier 2.5 stays.
    EXPECT_FALSE(SaisitValeurAttribution(etat, Liste(), *math, C::Heures, "").acceptee);
    EXPECT_DOUBLE_EQ(math->NB_HEURE_MATIERE, 2.5);
}

TEST_F(GrillesAttribution, ChosenSubjectsAndUnassignment)
{
    TMatiereClasse *math = Ajoute(mfMath, Professeur(0));
    // The new course is not in the list yet, so the test owns it until a choice of subject is
    // accepted.
    auto nouvelle = std::make_unique<TMatiereClasse>(etat.Professeurs);
    const TSaisieAttribution doublon = ChoisitMatiere(etat, Liste(), *nouvelle, Matiere(mfMath));
    EXPECT_FALSE(doublon.acceptee);
    EXPECT_EQ(doublon.message, QStringLiteral("La matiere est déjà attribuée"));
    // A refused duplicate leaves the course as it was, without a subject and outside the list, so
    // the same object can be used for the next choice.
    EXPECT_EQ(nouvelle->Matiere, nullptr);
    EXPECT_FALSE(Liste().Contains(nouvelle.get()));

    // The plain pointer is taken before release() empties the smart pointer; the checks below
    // still need the course.
    TMatiereClasse *religion = nouvelle.get();
    ASSERT_TRUE(ChoisitMatiere(etat, Liste(), *nouvelle.release(), Matiere(mfReligion)).acceptee);
    // Choosing the same subject again for the same course is no duplicate: a course does not clash
    // with itself, and it must not be entered twice among the chosen ones.
    ASSERT_TRUE(ChoisitMatiere(etat, Liste(), *religion, Matiere(mfReligion)).acceptee);
    EXPECT_TRUE(Liste().Contains(religion));
    EXPECT_EQ(etat.MatieresChoisies, QList<TMatiereClasse *>{religion}) << "listed once";
    Ajoute(mfCatholique, nullptr, religion);

    DesattribueProfesseur(Liste(), math);
    EXPECT_EQ(math->Professeur, nullptr);
    DesattribueMatiere(etat, Liste(), religion);
    // Of mathematics, religion and its Catholic sub-course, mathematics alone remains; it lost its
    // teacher but not its place.
    EXPECT_EQ(Liste().Count(), 1) << "the course goes with its sub-course";
    EXPECT_TRUE(etat.MatieresChoisies.isEmpty());
}

} // namespace

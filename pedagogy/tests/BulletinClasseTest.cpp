// The class report-card grid without its window: the period of today, the
// cells the summary rows count and their formats, the category columns'
// rule, and the grid of a fixture class in the period and annual views
// with its summary rows, failures, pupils who left and remarks.

#include "pedagogy/BulletinClasse.h"

#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/Classe_Matieres.h"
#include "pedagogy/tests/FixtureBulletinClasse.h"

#include <gtest/gtest.h>

#include <memory>

using namespace FixtureBc;

namespace {

// One case of the period-of-today rule. The end dates stand in the order the caller lists them,
// and the expected value is an index into that list, or -1 when the list is empty.
struct CasPeriodeBc
{
    const char *nom;
    QList<QDate> fins;
    QDate aujourdhui;
    int attendu;
};

// The choice goes by date and not by place in the list: on 5 January 2025 with {June, Christmas,
// Easter}, both June (index 0) and Easter (index 2) are still running, and Easter wins because it
// ends first. When all have ended, the latest end date wins, again wherever it stands. The end day
// itself still belongs to its period.
TEST(BulletinClasseRegles, ThePeriodOfTodayIsTheFirstNotEndedElseTheLastEnded)
{
    const QDate noel(2024, 12, 20), paques(2025, 3, 31), juin(2025, 6, 30);
    const CasPeriodeBc cas[] = {
        {"autumn", {noel, paques, juin}, QDate(2024, 10, 15), 0},
        {"its last day", {noel, paques, juin}, QDate(2024, 12, 20), 0},
        {"the day after", {noel, paques, juin}, QDate(2024, 12, 21), 1},
        {"all ended", {noel, paques, juin}, QDate(2025, 7, 10), 2},
        {"unordered", {juin, noel, paques}, QDate(2025, 1, 5), 2},
        {"unordered, all ended", {paques, juin, noel}, QDate(2025, 8, 1), 1},
        {"no period", {}, QDate(2025, 1, 5), -1},
    };
    for (const CasPeriodeBc &c : cas) {
        SCOPED_TRACE(c.nom);
        QList<TDateTime> fins;
        for (const QDate &d : c.fins)
            fins << TDateTime::FromDate(d);
        // The index returned must refer to the list as passed, so an implementation that sorts the
        // dates has to map its answer back to the caller's order.
        EXPECT_EQ(BulletinClasse::IndexPeriodeDuJour(fins, TDateTime::FromDate(c.aujourdhui)), c.attendu);
    }
}

TEST(BulletinClasseRegles, SummaryRowsLeaveCodesAndLettersOut)
{
    // A cell text with the answer expected in the period view and in the annual view.
    struct Cas
    {
        const char *texte;
        bool periode;
        bool annuel;
    };
    // Three groups: blank texts and the codes NC and CM count in neither view, numbers count in
    // both, and the single letters and TB count in the annual view alone. Surrounding spaces and
    // letter case make no difference, a decimal comma is accepted, and "0" is a mark like the
    // others.
    const Cas cas[] = {
        {"", false, false},   {"  ", false, false}, {"12", true, true}, {" 10,4 ", true, true},
        {"nc", false, false}, {"Cm", false, false}, {"O", false, true}, {"n", false, true},
        {"TB", false, true},  {"B", false, true},   {"S", false, true}, {"F", false, true},
        {"I", false, true},   {"A", false, true},   {"C", false, true}, {"D", false, true},
        {"0", true, true},    {"52,5", true, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.texte);
        // The last argument is null in both calls, so these answers rest on the text and the view
        // alone, with no codes of a school's own.
        EXPECT_EQ(BulletinClasse::CelluleComptee(QString::fromUtf8(c.texte), false, nullptr), c.periode);
        EXPECT_EQ(BulletinClasse::CelluleComptee(QString::fromUtf8(c.texte), true, nullptr), c.annuel);
    }
}

TEST(BulletinClasseRegles, SummaryFormatsAndStartValues)
{
    using BulletinClasse::FormatResume;
    using BulletinClasse::TResume;
    // The values counted in one column and the three texts its summary rows must show.
    struct Cas
    {
        QList<double> valeurs;
        const char *moyenne, *minimum, *maximum;
    };
    // The mean is shown as a whole number, while the minimum and maximum keep decimals: three
    // marks of 10.4 give a mean of 10 beside 10,4 and 10,4. The extremes are rounded too, as
    // 998.996 becomes 999. An empty list gives empty texts, so a start value used in the search
    // for an extreme must not show through.
    const Cas cas[] = {
        {{10.4, 10.4, 10.4}, "10", "10,4", "10,4"},
        {{8, 15}, "12", "8", "15"}, // 11,5 rounds away from zero
        {{12.5, 13}, "13", "12,5", "13"},
        {{0, 0}, "0", "0", "0"}, // a counted 0 is not "nothing counted"
        {{998.996}, "999", "999", "999"},
        {{}, "", "", ""},
    };
    for (const Cas &c : cas) {
        EXPECT_EQ(FormatResume(TResume::Moyenne, c.valeurs), QString::fromUtf8(c.moyenne));
        EXPECT_EQ(FormatResume(TResume::Minimum, c.valeurs), QString::fromUtf8(c.minimum));
        EXPECT_EQ(FormatResume(TResume::Maximum, c.valeurs), QString::fromUtf8(c.maximum));
    }
}

// The first argument is the model's total type and the second its id. Type 2 qualifies here with
// model 320, whereas type 6 qualifies with model 33 but not with 320, so neither number decides
// alone for type 6.
TEST(BulletinClasseRegles, CategoryColumnsComeWithTheNamedModelTypesOnly)
{
    EXPECT_TRUE(BulletinClasse::ModeleACategories(2, 320));
    EXPECT_TRUE(BulletinClasse::ModeleACategories(6, 33));
    EXPECT_FALSE(BulletinClasse::ModeleACategories(6, 320));
    EXPECT_FALSE(BulletinClasse::ModeleACategories(0, 33));
    EXPECT_FALSE(BulletinClasse::ModeleACategories(5, 33));
    // The category number is the offset of the column among the three category columns, which
    // fixes their order: general, technical, practical.
    EXPECT_EQ(BulletinClasse::TypeColonneCategorie(0), BulletinClasse::TTypeColonne::CoursGeneraux);
    EXPECT_EQ(BulletinClasse::TypeColonneCategorie(1), BulletinClasse::TTypeColonne::CoursTechnique);
    EXPECT_EQ(BulletinClasse::TypeColonneCategorie(2), BulletinClasse::TTypeColonne::CoursPratique);
}

TEST(BulletinClasseRegles, PrintVariablesOfBothViews)
{
    // Inputs of the print variables, then the texts expected for the period label, the maximum and
    // the failure threshold.
    struct Cas
    {
        bool annuel;
        float maximum;
        bool choisie;
        const char *periode, *tot, *seuil;
    };
    // The threshold is half the maximum, written with a decimal comma and without trailing zeros:
    // 25 gives 12,5 and 12.5 gives 6,25. Where there is no usable maximum it falls back to 1 and
    // not to 0. The annual view ignores the label and the maximum passed in and works out of 100,
    // hence 50.
    const Cas cas[] = {
        {false, 20, true, "Noël", "20", "10"},
        {false, 25, true, "Noël", "25", "12,5"},
        {false, 12.5F, true, "Noël", "12,5", "6,25"},
        {false, 0, true, "Noël", "0", "1"}, // no maximum: no threshold
        {false, 20, false, "", "", "1"},    // no period chosen
        {true, 20, true, "Total Annuel", "100", "50"},
    };
    for (const Cas &c : cas) {
        // A case without a chosen period passes an empty label as well as the false flag, so both
        // inputs agree.
        const BulletinClasse::TVariablesImpression v = BulletinClasse::VariablesImpression(
            c.annuel, c.choisie ? QStringLiteral("Noël") : QString(), c.maximum, c.choisie);
        EXPECT_EQ(v.LibellePeriode, QString::fromUtf8(c.periode));
        EXPECT_EQ(v.TotCote, QString::fromUtf8(c.tot));
        EXPECT_EQ(v.SeuilEchec, QString::fromUtf8(c.seuil));
    }
}

// A secondary class: every present pupil gets 10,4 in the first subject,
// codes in the second, the second pupil 15 and the first 8 in the third,
// the first alone 12 in the fourth, in both graded periods.
class GrilleBulletinClasse : public ::testing::Test
{
protected:
    // Writes the marks to the database before a test loads its own school. The clock is set before
    // the end of the first period, so the period of today is index 0.
    GrilleBulletinClasse()
    {
        PrepareEcoleBc(env, school);
        Clock::SetFixed(JourBc(2024, 10, 15));
        {
            // This school serves to find the class and its pupils and goes away at the end of the
            // block. The class key and pupil ids are kept in its place, because the pointers would
            // not outlive it, and the school made later by Classe() then reads the marks written
            // here.
            TEcole e(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(), std::nullopt, false);
            TClasse *c = ClasseSecondaireBc(e);
            // A constructor cannot use a fatal assertion, so it leaves ids empty, and the tests
            // that rely on these marks stop at their check for at least three pupils.
            if (!c)
                return;
            cle = c->CleClasse;
            // Handed out in turn with the remainder of i by 6, so the seventh pupil gets NC again.
            // None is a number, and ABS is excluded through the school's own list set in Classe().
            const QStringList codes{QStringLiteral("NC"), QStringLiteral("CM"),  QStringLiteral("A"),
                                    QStringLiteral("TB"), QStringLiteral("ABS"), QStringLiteral("o")};
            const QList<TEleve *> presents = PresentsBc(c);
            for (int i = 0; i < presents.size(); ++i) {
                const int id = presents[i]->ELEVE_ID;
                ids << id;
                // Period numbers in the database start at 1, whereas the grid takes an index from
                // 0: period 1 here is Grille(false, 0). Period 3 is left without marks for the
                // tests of an ungraded period.
                for (int p = 1; p <= 2; ++p) {
                    CoteBc(id, p, 0, QStringLiteral("10,4"));
                    CoteBc(id, p, 1, codes.at(i % codes.size()));
                    // With a maximum of 20, the 8 is the one failing mark and the 15 a pass. The
                    // other pupils get an empty text, which must not enter the mean.
                    CoteBc(id, p, 2,
                           i == 0   ? QStringLiteral("8")
                           : i == 1 ? QStringLiteral("15")
                                    : QString());
                    CoteBc(id, p, 3, i == 0 ? QStringLiteral("12") : QString());
                }
            }
        }
    }
    // The fixed clock is shared state outside the fixture and would carry over into later tests if
    // it were not reset. The school is released first, while the clock and the database module are
    // still in place.
    ~GrilleBulletinClasse() override
    {
        ecole.reset();
        Clock::Reset();
    }

    // Creates the school on the first call and reuses it afterwards. A test that changes rows
    // should do so before that first call, or release the loaded cards or reset ecole, or else it
    // may see what was read earlier. The class is looked up by cle on each call, so a test may
    // change the key to work on another class.
    TClasse *Classe()
    {
        if (!ecole) {
            ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(),
                                             std::nullopt, false);
            // The school's own not-evaluated code.
            ecole->CodesNC = QStringLiteral("ABS");
            // The code is held both as text and as a list, and the two are set together so that
            // they agree.
            ecole->ListeCodesNC = QStringList{QStringLiteral("ABS")};
        }
        return ecole->GetClasseByKey(cle);
    }

    // Builds the grid, then fills its summary rows, which need the cells in place. The period is
    // an index from 0. The call to Classe() in the first step also guarantees that ecole exists
    // when the second step uses it.
    BulletinClasse::TGrilleClasse Grille(bool annuel, int periode = 0, bool sortis = false)
    {
        BulletinClasse::TGrilleClasse g =
            BulletinClasse::ConstruitGrille(Classe(), periode, 20, annuel, sortis);
        BulletinClasse::CalculeResumes(g, ecole.get());
        return g;
    }

    // Looks through the pupil rows and stops before the summary rows, which follow them. Returns
    // -1 when the pupil has no row, so a caller unsure of his presence must test the result before
    // using it as an index.
    int RangeeDe(const BulletinClasse::TGrilleClasse &g, int eleveId) const
    {
        for (int r = 0; r < g.NbEleves; ++r)
            if (g.Rangees[r].Eleve && g.Rangees[r].Eleve->ELEVE_ID == eleveId)
                return r;
        return -1;
    }

    // Reads part of a column downwards. Starting at NbEleves with a count of 3 gives the mean,
    // minimum and maximum, in that order.
    static QStringList Colonne(const BulletinClasse::TGrilleClasse &g, int c, int depuis, int nombre)
    {
        QStringList textes;
        for (int r = depuis; r < depuis + nombre; ++r)
            textes << g.Rangees[r].Cellules[c].Texte;
        return textes;
    }

    // Official name of the subject at position k in the fixture, the same position as used by
    // CoteBc. Needs ecole, so Classe() or Grille() must have run before.
    QString Matiere(int k)
    {
        return ecole->GetMatieres()->FindById(school.subjectIds.at(k))->LIBELLE_OFFICIEL;
    }

    // Declared before ecole because members are destroyed in reverse order: the database module
    // must outlive the school that reads through it.
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QString cle;
    // Present pupils in class order. The first two have marks of their own, on which the expected
    // figures rest.
    QList<int> ids;
};

TEST_F(GrilleBulletinClasse, PeriodOfTodayAndThePeriodsOfTheFirstReadableCard)
{
    ASSERT_GE(ids.size(), 3);
    BulletinClasse::TListePeriodes l =
        BulletinClasse::ListePeriodesClasse(Classe(), QString(), Clock::Today());
    // Trouvee tells a class with a readable card from one without, and the maxima run parallel to
    // the labels.
    EXPECT_TRUE(l.Trouvee);
    EXPECT_EQ(l.Libelles,
              (QStringList{QStringLiteral("Noël"), QStringLiteral("Pâques"), QStringLiteral("Juin")}));
    EXPECT_EQ(l.Index, 0);
    ASSERT_EQ(l.Maxima.size(), 3);
    EXPECT_EQ(l.Maxima.at(0), 20.0F);
    // Every period ended: the last one; a remembered label wins, an unknown
    // one takes the first entry.
    EXPECT_EQ(BulletinClasse::ListePeriodesClasse(Classe(), QString(), JourBc(2025, 8, 20)).Index, 2);
    // The remembered label is looked up before the date is considered: today falls in the first
    // period, yet the second is returned.
    EXPECT_EQ(BulletinClasse::ListePeriodesClasse(Classe(), QStringLiteral("Pâques"), Clock::Today()).Index,
              1);
    EXPECT_EQ(
        BulletinClasse::ListePeriodesClasse(Classe(), QStringLiteral("Toussaint"), Clock::Today()).Index, 0);
    // The class's first pupil without card is passed over; a class without
    // any card gives nothing.
    const int premier = Classe()->GetEleve(0)->ELEVE_ID;
    // The subject and period rows, which are keyed by the card, go before the card itself.
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE WHERE BULLETINID = %1").arg(CarteBc(premier)));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE WHERE BULLETINID = %1").arg(CarteBc(premier)));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(premier));
    // The calls above had the school load cards, so they are released to make the next call read
    // the tables after the deletions.
    for (int i = 0; i < Classe()->NbEleves(); ++i)
        Classe()->GetEleve(i)->ReleaseBulletins();
    EXPECT_EQ(BulletinClasse::ListePeriodesClasse(Classe(), QString(), Clock::Today()).Libelles.size(), 3);
    // His row keeps his name and nothing else.
    const BulletinClasse::TGrilleClasse g = Grille(false, 0, true);
    // The grid was asked to include pupils who left, since the first pupil of the class is taken
    // without checking that he is still present.
    const int r = RangeeDe(g, premier);
    ASSERT_GE(r, 0);
    EXPECT_EQ(g.Rangees[r].Cellules[0].Texte, g.Rangees[r].Eleve->GetNomPrenom());
    for (int c = 1; c < g.Colonnes.size(); ++c)
        EXPECT_TRUE(g.Rangees[r].Cellules[c].Texte.isEmpty()) << c;
    // The cards stay in the table, but with a BULLETINCLASSEID under which none can be used, so
    // the class must count as having no card at all.
    ExecSql(QStringLiteral("UPDATE BULLETIN_ELEVE SET BULLETINCLASSEID = -5 WHERE ANNEESCOLAIRE = %1")
                .arg(kAnneeBc));
    // Dropping the school makes the next Classe() call load a new one from the changed rows. The
    // class key survives, as it is held by the fixture.
    ecole.reset();
    EXPECT_FALSE(BulletinClasse::ListePeriodesClasse(Classe(), QString(), Clock::Today()).Trouvee);
}

TEST_F(GrilleBulletinClasse, PeriodViewColumnsCellsFailuresAndSummaries)
{
    ASSERT_GE(ids.size(), 3);
    const BulletinClasse::TGrilleClasse g = Grille(false);
    ASSERT_EQ(g.Colonnes.size(), 7); // pupil, four subjects, failures, percentage: no category
    QStringList titres;
    for (const BulletinClasse::TColonne &c : g.Colonnes)
        titres << c.Titre;
    EXPECT_EQ(titres, (QStringList{QString(), Matiere(0), Matiere(1), Matiere(2), Matiere(3),
                                   QStringLiteral("Echecs"), QStringLiteral("% Total")}));
    // The prefixes are separate from the titles: the last column is titled "% Total" but keeps the
    // prefix "% Total Annuel" even in the period view.
    EXPECT_EQ(g.Colonnes[1].Prefixe, QStringLiteral("COTATION_MATIERE"));
    EXPECT_EQ(g.Colonnes[5].Prefixe, QStringLiteral("ECHEC"));
    EXPECT_EQ(g.Colonnes[6].Prefixe, QStringLiteral("% Total Annuel"));
    ASSERT_EQ(g.NbEleves, int(ids.size()));
    // Three summary rows follow the pupils in the same list, which is why NbEleves and not the
    // size of the list bounds the pupils.
    ASSERT_EQ(g.Rangees.size(), ids.size() + 3);

    const int r0 = RangeeDe(g, ids.at(0));
    const int r1 = RangeeDe(g, ids.at(1));
    ASSERT_GE(r0, 0);
    ASSERT_GE(r1, 0);
    const BulletinClasse::TRangee &a = g.Rangees[r0];
    EXPECT_EQ(a.Nom, a.Eleve->GetNomPrenom());
    EXPECT_EQ(a.Cellules[1].Texte, QStringLiteral("10,4"));
    // A cell with a mark keeps a pointer to its card line, beside the text shown.
    EXPECT_NE(a.Cellules[1].Ligne, nullptr);
    EXPECT_EQ(a.Cellules[3].Texte, QStringLiteral("8"));
    // 8 is below 10, half the maximum of 20. This flag is what the failure count of 1 below
    // reflects.
    EXPECT_TRUE(a.Cellules[3].Echec);
    EXPECT_FALSE(a.Cellules[1].Echec);
    EXPECT_EQ(a.Cellules[5].Texte, QStringLiteral("1"));
    EXPECT_EQ(a.Cellules[6].Texte, QStringLiteral("50,7%")); // (10,4 + 8 + 12) / 60
    const BulletinClasse::TRangee &b = g.Rangees[r1];
    EXPECT_EQ(b.Cellules[3].Texte, QStringLiteral("15"));
    EXPECT_FALSE(b.Cellules[3].Echec);
    EXPECT_EQ(b.Cellules[5].Texte, QString()); // no failure: nothing shown
    // (10,4 + 15) / 40: the code in the second subject and the empty fourth one add nothing to the
    // maximum either.
    EXPECT_EQ(b.Cellules[6].Texte, QStringLiteral("63,5%"));

    const int n = g.NbEleves;
    EXPECT_EQ(Colonne(g, 0, n, 3),
              (QStringList{QStringLiteral("Moyenne / 20"), QStringLiteral("Minimum / 20"),
                           QStringLiteral("Maximum / 20")}));
    EXPECT_EQ(Colonne(g, 1, n, 3),
              (QStringList{QStringLiteral("10"), QStringLiteral("10,4"), QStringLiteral("10,4")}));
    EXPECT_EQ(Colonne(g, 2, n, 3), (QStringList{QString(), QString(), QString()})); // codes only
    // The mean of 8 and 15 is 11,5, shown as 12. Counting the empty cells of the other pupils as 0
    // would pull both the mean and the minimum down.
    EXPECT_EQ(Colonne(g, 3, n, 3),
              (QStringList{QStringLiteral("12"), QStringLiteral("8"), QStringLiteral("15")}));
    EXPECT_EQ(Colonne(g, 4, n, 3),
              (QStringList{QStringLiteral("12"), QStringLiteral("12"), QStringLiteral("12")}));
    // The failure and percentage columns get no summary.
    EXPECT_EQ(Colonne(g, 5, n, 3), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(Colonne(g, 6, n, 3), (QStringList{QString(), QString(), QString()}));

    // The third period is not graded yet: every summary is empty.
    const BulletinClasse::TGrilleClasse juin = Grille(false, 2);
    // Column 0 is left out because it holds the titles of the summary rows, which stay even when
    // nothing is counted.
    for (int c = 1; c <= 4; ++c)
        EXPECT_EQ(Colonne(juin, c, juin.NbEleves, 3), (QStringList{QString(), QString(), QString()})) << c;
}

// With type 9 on the period, its summaries stay empty while the marks themselves are still shown.
// The type is changed before the first Grille() call, so the school loads it with the rest.
TEST_F(GrilleBulletinClasse, APeriodOfTypeNineEndsTheSummaryScan)
{
    ASSERT_GE(ids.size(), 3);
    ExecSql(QStringLiteral(
        "UPDATE BULLETIN_MODELE_PERIODE SET TYPE_PERIODE = 9 WHERE MODELEID = 320 AND PERIODENUM = 1"));
    const BulletinClasse::TGrilleClasse g = Grille(false);
    EXPECT_EQ(Colonne(g, 1, g.NbEleves, 3), (QStringList{QString(), QString(), QString()}));
    EXPECT_EQ(g.Rangees[RangeeDe(g, ids.at(0))].Cellules[1].Texte, QStringLiteral("10,4"));
    // The second period, of type 1, is summed.
    const BulletinClasse::TGrilleClasse p2 = Grille(false, 1);
    EXPECT_EQ(Colonne(p2, 1, p2.NbEleves, 3),
              (QStringList{QStringLiteral("10"), QStringLiteral("10,4"), QStringLiteral("10,4")}));
}

TEST_F(GrilleBulletinClasse, AnnualViewShowsPercentagesOutOfAHundred)
{
    ASSERT_GE(ids.size(), 3);
    const BulletinClasse::TGrilleClasse g = Grille(true);
    ASSERT_EQ(g.Colonnes.size(), 7);
    const BulletinClasse::TRangee &a = g.Rangees[RangeeDe(g, ids.at(0))];
    // Both graded periods are added up: (10,4 + 10,4) / 40 gives 52. The ungraded third period
    // does not enlarge the maximum, or the figure would be about 35.
    EXPECT_EQ(a.Cellules[1].Texte, QStringLiteral("52"));
    EXPECT_EQ(a.Cellules[2].Texte, QString()); // codes: no annual maximum
    EXPECT_EQ(a.Cellules[3].Texte, QStringLiteral("40"));
    // The threshold follows the scale of the view: 40 fails against 50, as 8 did against 10.
    EXPECT_TRUE(a.Cellules[3].Echec);
    EXPECT_EQ(a.Cellules[4].Texte, QStringLiteral("60"));
    EXPECT_EQ(a.Cellules[5].Texte, QStringLiteral("1"));
    EXPECT_EQ(a.Cellules[6].Texte, QStringLiteral("50,7%"));
    const int n = g.NbEleves;
    EXPECT_EQ(Colonne(g, 0, n, 3),
              (QStringList{QStringLiteral("Moyenne / 100"), QStringLiteral("Minimum / 100"),
                           QStringLiteral("Maximum / 100")}));
    EXPECT_EQ(Colonne(g, 1, n, 3),
              (QStringList{QStringLiteral("52"), QStringLiteral("52"), QStringLiteral("52")}));
    // The summaries work on the percentages shown: 40 and 75 have a mean of 57,5, rounded to 58.
    EXPECT_EQ(Colonne(g, 3, n, 3),
              (QStringList{QStringLiteral("58"), QStringLiteral("40"), QStringLiteral("75")}));
}

TEST_F(GrilleBulletinClasse, CategoryColumnsForAModelOfTotalTypeTwo)
{
    ASSERT_GE(ids.size(), 3);
    ExecSql(QStringLiteral("UPDATE BULLETIN_MODELE SET TYPE_TOTAL = 2 WHERE MODELEID = 320"));
    // Moves the first pupil's fourth course to the technical category, so that two categories have
    // marks and the third has none.
    ExecSql(QStringLiteral("UPDATE MATIERES_CLASSES SET TYPE_MATIERE = '1' WHERE MATIERESCLASSEID = %1")
                .arg(CoursBc(ids.at(0)).at(3)));
    const BulletinClasse::TGrilleClasse g = Grille(false);
    // The seven columns of the plain grid plus three categories, placed between the subjects and
    // the failures.
    ASSERT_EQ(g.Colonnes.size(), 10);
    QStringList titres;
    for (int c = 5; c < 10; ++c)
        titres << g.Colonnes[c].Titre;
    EXPECT_EQ(titres, (QStringList{QStringLiteral("% Cours gén."), QStringLiteral("% Cours tech."),
                                   QStringLiteral("% Cours prat."), QStringLiteral("Echecs"),
                                   QStringLiteral("% Total")}));
    EXPECT_EQ(g.Colonnes[5].Prefixe, QStringLiteral("% Cours généraux"));
    const BulletinClasse::TRangee &a = g.Rangees[RangeeDe(g, ids.at(0))];
    // General courses: (10,4 + 8) / 40 is 46%. The 12 out of 20 of the technical course stands
    // alone at 60%.
    EXPECT_EQ(a.Cellules[5].Texte, QStringLiteral("46%"));
    EXPECT_EQ(a.Cellules[6].Texte, QStringLiteral("60%"));
    // A category without courses shows 0% as long as the pupil has a numeric mark somewhere in the
    // period. Without such a mark the cell is empty, as checked next for the third period.
    EXPECT_EQ(a.Cellules[7].Texte, QStringLiteral("0%"));
    // A pupil with no numeric mark in the period has no category cell.
    const BulletinClasse::TGrilleClasse juin = Grille(false, 2);
    EXPECT_EQ(juin.Rangees[RangeeDe(juin, ids.at(0))].Cellules[5].Texte, QString());
    // The category columns get no summary either.
    EXPECT_EQ(Colonne(g, 5, g.NbEleves, 3), (QStringList{QString(), QString(), QString()}));
}

TEST_F(GrilleBulletinClasse, PupilsWhoLeftAreRowsOnlyWhenAsked)
{
    // A school separate from the one behind the grids, kept to the end of the test because sorti
    // points into it. Rows are therefore matched by pupil id and not by pointer.
    TEcole e(QStringLiteral("0"), kAnneeBc, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *sorti = nullptr;
    for (int id : school.leftIds)
        if (TEleve *s = e.GetEleveById(id); s && s->Classe && !s->Classe->IsFondamental())
            sorti = s;
    ASSERT_NE(sorti, nullptr);
    // Replaces the key before the first grid is built, so both grids show the class this pupil
    // left.
    cle = sorti->Classe->CleClasse;
    const BulletinClasse::TGrilleClasse sans = Grille(false, 0, false);
    const BulletinClasse::TGrilleClasse avec = Grille(false, 0, true);
    EXPECT_EQ(RangeeDe(sans, sorti->ELEVE_ID), -1);
    EXPECT_GE(RangeeDe(avec, sorti->ELEVE_ID), 0);
    // The class has one pupil who left, so asking for them adds exactly one row and no column.
    EXPECT_EQ(avec.NbEleves, sans.NbEleves + 1);
    EXPECT_EQ(avec.Colonnes.size(), sans.Colonnes.size());
}

TEST_F(GrilleBulletinClasse, RemarksOfTheSubjectsShown)
{
    ASSERT_GE(ids.size(), 3);
    // Remarks are written under period numbers from 1 and read back below by index from 0. They go
    // in before the first grid, which loads the school.
    RemarqueBc(ids.at(1), 1, 0, QStringLiteral("Bon travail"));
    RemarqueBc(ids.at(1), 1, 2, QStringLiteral("   "));
    RemarqueBc(ids.at(1), 1, 3, QStringLiteral("Peut mieux faire"));
    RemarqueBc(ids.at(1), 2, 1, QStringLiteral("Autre période"));
    const BulletinClasse::TGrilleClasse g = Grille(false);
    TEleve *b = ecole->GetEleveById(ids.at(1));
    // The text opens with a line break, then gives one line for each remark in column order. The
    // remark made of spaces is dropped, and the one of the second period appears only under index
    // 1.
    EXPECT_EQ(BulletinClasse::RemarquesEleve(b, 0, g), QStringLiteral("\n") + Matiere(0) +
                                                           QStringLiteral(" : Bon travail\n") + Matiere(3) +
                                                           QStringLiteral(" : Peut mieux faire\n"));
    EXPECT_EQ(BulletinClasse::RemarquesEleve(b, 1, g),
              QStringLiteral("\n") + Matiere(1) + QStringLiteral(" : Autre période\n"));
    // Without a remark the opening line break remains, so a caller cannot test for an empty string
    // to find out that there is nothing to show.
    EXPECT_EQ(BulletinClasse::RemarquesEleve(ecole->GetEleveById(ids.at(0)), 0, g), QStringLiteral("\n"));
}

} // namespace

// The individual learning plan's logic: columns and periods of both layouts,
// the tree with its filters and headings, the teacher's subjects, the history.

#include "pedagogy/PIA.h"

#include "core/GlobalRecords.h"
#include "core/base/MarkupRoutines.h"
#include "model/school/Classe_Matieres.h"
#include "pedagogy/tests/FixtureFenetrePIA.h"

#include <gtest/gtest.h>

using namespace FixtureFenPIA;

namespace {

// One row of the column table: a layout, its number of periods and a column index, with the period
// and code expected back. Period 0 with an empty code means that the column carries no evaluation.
struct CasColonneFen
{
    bool nouvelle;
    int periodes;
    int colonne;
    int periode;
    const char *code;
};

TEST(PIAColonnes, EachColumnGivesItsPeriodAndCode)
{
    // Column 0 comes before the evaluation columns. In the old layout each period takes three, in
    // the order A, CA, NA: column 5 gives (5-1)/3+1 = period 2, and (5-1)%3 = 1 gives CA. In the
    // new layout the column is the period and the code is always NA. Columns past the last period
    // or below zero give 0 and "". With seven periods asked for, column 18 is still period 6 but
    // 19 is already outside, so columns stop at six periods.
    const CasColonneFen cas[] = {
        {false, 3, 0, 0, ""},   {false, 3, 1, 1, "A"},  {false, 3, 5, 2, "CA"}, {false, 3, 9, 3, "NA"},
        {false, 3, 10, 0, ""},  {false, 4, 10, 4, "A"}, {false, 4, 12, 4, "NA"}, {false, 4, 13, 0, ""},
        {false, 7, 18, 6, "NA"}, {false, 7, 19, 0, ""}, {true, 3, 0, 0, ""},    {true, 3, 1, 1, "NA"},
        {true, 3, 3, 3, "NA"},  {true, 3, 4, 0, ""},    {true, 4, 4, 4, "NA"},  {true, 4, -1, 0, ""},
    };
    for (const CasColonneFen &c : cas) {
        // The loop's checks share the same two lines, so the trace is what tells which row failed.
        SCOPED_TRACE(QStringLiteral("%1 %2 col %3").arg(c.nouvelle).arg(c.periodes).arg(c.colonne).toStdString());
        const PIA::TMiseEnPage m{c.nouvelle, c.periodes};
        const PIA::TColonnePIA r = PIA::Colonne(m, c.colonne);
        EXPECT_EQ(r.Periode, c.periode);
        EXPECT_EQ(r.Code, QString::fromLatin1(c.code));
    }
}

TEST(PIAColonnes, CaptionsCellsAndWidthsOfBothLayouts)
{
    for (int n : {3, 4}) {
        SCOPED_TRACE(std::to_string(n));
        const PIA::TMiseEnPage ancienne{false, n}, nouvelle{true, n};
        EXPECT_EQ(ancienne.NombreColonnes(), 3 * n);
        EXPECT_EQ(nouvelle.NombreColonnes(), n);
        EXPECT_EQ(PIA::Entetes(ancienne).size(), 3 * n);
        // Positions 3 to 5 are the second period's headings, which shows that the A, CA, NA group
        // repeats.
        EXPECT_EQ(PIA::Entetes(ancienne).mid(3, 3), (QStringList{"A", "CA", "NA"}));
        EXPECT_EQ(PIA::Entetes(nouvelle), QStringList(n, QStringLiteral("Á travailler")));
        EXPECT_EQ(ancienne.LargeurPeriode(), 78);
        EXPECT_EQ(nouvelle.LargeurPeriode(), 70);
    }
    const PIA::TMiseEnPage a{false, 3}, nv{true, 3};
    // Cellules gives the cells of one period. In the old layout the mark sits in its code's own
    // column, 2 for CA in the middle one, and the others hold 0. The new layout has a single cell,
    // 3 for NA and 0 for another code, so CA leaves no trace there.
    EXPECT_EQ(PIA::Cellules(a, "CA"), (QStringList{"0", "2", "0"}));
    EXPECT_EQ(PIA::Cellules(a, ""), (QStringList{"0", "0", "0"}));
    EXPECT_EQ(PIA::Cellules(nv, "NA"), QStringList{"3"});
    EXPECT_EQ(PIA::Cellules(nv, "CA"), QStringList{"0"});
}

TEST(PIAColonnes, LayoutAndPeriodsFromTheSettings)
{
    // GlobalParams is shared by the whole test program, so both settings are kept here and put
    // back after the loop. The checks in between are EXPECT, which carry on after a failure, so
    // the restoring lines are still reached.
    const int an = GlobalParams.AN_NEWPIA, per = GlobalParams.PERIOD_PIA;
    const struct
    {
        // The new layout applies from the year anNew onwards, that year included: 2024 against
        // 2024 is new, 2024 against 2025 is old. With anNew at 0 even 2010 is new, and a periodPia
        // of 0 falls back to three periods.
        int anNew, periodPia, annee;
        bool nouvelle;
        int periodes;
    } cas[] = {{0, 0, 2010, true, 3}, {2025, 3, 2024, false, 3}, {2024, 4, 2024, true, 4}, {2030, 4, 2024, false, 4}};
    for (const auto &c : cas) {
        GlobalParams.AN_NEWPIA = c.anNew;
        GlobalParams.PERIOD_PIA = c.periodPia;
        const PIA::TMiseEnPage m = PIA::MiseEnPage(c.annee);
        EXPECT_EQ(m.Nouvelle, c.nouvelle) << c.anNew;
        EXPECT_EQ(m.Periodes, c.periodes) << c.periodPia;
    }
    GlobalParams.AN_NEWPIA = an;
    GlobalParams.PERIOD_PIA = per;
}

TEST(PIAProfesseur, TheTeachersSubjectRule)
{
    // Equal Ids match whatever the types. With different Ids, a teacher's type of 0 matches
    // nothing, type 1 needs a row of type 1, and type 2 needs the same type and the same sub-type:
    // 2/5 accepts 2/5 but refuses 2/6.
    const struct
    {
        int profId, profType, profSous, ligneId, ligneType, ligneSous;
        bool listee;
    } cas[] = {
        {1, 0, 0, 1, 0, 0, true},  {1, 0, 0, 2, 0, 0, false}, {1, 2, 5, 2, 2, 5, true}, {1, 2, 5, 2, 2, 6, false},
        {1, 1, 0, 2, 1, 0, true},  {1, 1, 0, 2, 0, 0, false}, {1, 0, 0, 2, 1, 0, false}, {1, 2, 0, 2, 0, 0, false},
    };
    for (const auto &c : cas) {
        TMatiere prof, ligne;
        prof.Id = c.profId;
        prof.TYPE_MATIERE = c.profType;
        prof.TYPE_SOUSMATIERE = c.profSous;
        ligne.Id = c.ligneId;
        ligne.TYPE_MATIERE = c.ligneType;
        ligne.TYPE_SOUSMATIERE = c.ligneSous;
        EXPECT_EQ(PIA::MatiereListee(&prof, &ligne), c.listee)
            << c.profType << "/" << c.profSous << " " << c.ligneType << "/" << c.ligneSous;
    }
    // The two nulls are not symmetric: no teacher means no restriction, so the row is listed,
    // while a missing row is refused.
    TMatiere m;
    EXPECT_TRUE(PIA::MatiereListee(nullptr, &m));
    EXPECT_FALSE(PIA::MatiereListee(&m, nullptr));
}

// Builds one school with a single evaluated pupil for the tree and history tests. GoogleTest
// constructs the fixture anew for each test, so a test may change the data without affecting the
// next one.
class PIAArbre : public ::testing::Test
{
protected:
    PIAArbre()
    {
        // The order matters: premier is an input to InserePIA, EvaluePIA and GetEleveById, eleve
        // is fetched from ecole and bulletin from eleve. LieCatalogue comes last because it needs
        // both the bulletin and the school, and the tests then read the tree straight from that
        // bulletin.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 12, .year = kAnneeFenPIA});
        premier = BulletinsBuilder::PremierEleveGeneral(kAnneeFenPIA);
        InserePIA(premier);
        ecole = OuvreEcolePIA();
        EvaluePIA(*ecole, premier);
        eleve = ecole->GetEleveById(premier.eleveId);
        bulletin = eleve->GetBulletin();
        PIA::LieCatalogue(bulletin, ecole.get());
    }

    // Row texts, a competence row followed by its cells.
    QStringList Lignes(const PIA::TMiseEnPage &m, const PIA::TFiltresPIA &f, const TMatiere *prof = nullptr)
    {
        QStringList r;
        // A row without a competence is a subject heading and stays bare, as "Mathématique", while
        // a competence gives "1 Calculer|3 0 0". Leaving prof null lists the subjects of every
        // teacher.
        for (const PIA::TLignePIA &l : PIA::Arbre(bulletin, eleve->GetEvaluationsCompetencesPIA(), m, f, prof))
            r << (l.Competence ? l.Texte + QLatin1Char('|') + l.Cellules.join(QLatin1Char(' ')) : l.Texte);
        return r;
    }

    // Members are destroyed in reverse order, so ecole goes before the data module it was opened
    // on. The raw pointers below are borrowed from ecole and are not deleted here.
    std::unique_ptr<TestDataModule> env;
    BulletinsBuilder::EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    TBulletinEleve *bulletin = nullptr;
};

} // namespace

TEST_F(PIAArbre, BothLayoutsAndPeriodCountsShowEveryCompetenceWithItsCells)
{
    // Comprendre is NA in period 1 and A in period 2, so the old layout shows "0 0 3 1 0 0" and
    // the new one only the 3. Rédiger, CA in period 1, has a 2 in the old layout and nothing but
    // zeros in the new one, yet its row stays. A fourth period merely adds empty cells.
    const struct
    {
        bool nouvelle;
        int periodes;
        QStringList attendu;
    } cas[] = {
        {true,
         3,
         {"Français", "1 Lire|0 0 0", "1.1 Comprendre <un> texte & le dire|3 0 0", "1.2 Résumer|0 3 0",
          "2 Ecrire|0 0 0", "2.1 Rédiger|0 0 0", "Mathématique", "1 Calculer|3 0 0"}},
        {true,
         4,
         {"Français", "1 Lire|0 0 0 0", "1.1 Comprendre <un> texte & le dire|3 0 0 0", "1.2 Résumer|0 3 0 0",
          "2 Ecrire|0 0 0 0", "2.1 Rédiger|0 0 0 0", "Mathématique", "1 Calculer|3 0 0 0"}},
        {false,
         3,
         {"Français", "1 Lire|0 0 0 0 0 0 0 0 0", "1.1 Comprendre <un> texte & le dire|0 0 3 1 0 0 0 0 0",
          "1.2 Résumer|0 0 0 0 0 3 0 0 0", "2 Ecrire|0 0 0 0 0 0 0 0 0", "2.1 Rédiger|0 2 0 0 0 0 0 0 0",
          "Mathématique", "1 Calculer|0 0 3 0 0 0 0 0 0"}},
        {false,
         4,
         {"Français", "1 Lire|0 0 0 0 0 0 0 0 0 0 0 0", "1.1 Comprendre <un> texte & le dire|0 0 3 1 0 0 0 0 0 0 0 0",
          "1.2 Résumer|0 0 0 0 0 3 0 0 0 0 0 0", "2 Ecrire|0 0 0 0 0 0 0 0 0 0 0 0",
          "2.1 Rédiger|0 2 0 0 0 0 0 0 0 0 0 0", "Mathématique", "1 Calculer|0 0 3 0 0 0 0 0 0 0 0 0"}},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.nouvelle).arg(c.periodes).toStdString());
        // The empty braces take the default filters, which hide nothing; they are not the same as
        // three false flags, which leave just the subject rows.
        EXPECT_EQ(Lignes({c.nouvelle, c.periodes}, {}), c.attendu);
    }
}

TEST_F(PIAArbre, FiltersLeaveOutByLatestCodeAndPruneEmptiedHeadings)
{
    const PIA::TMiseEnPage m{false, 3};
    // The flags stand for A, CA and NA in that order. The cells are cut off at the bar because
    // this test is about which rows remain; a subject row has no bar and passes through whole.
    auto textes = [&](const PIA::TFiltresPIA &f) -> QStringList {
        QStringList r;
        for (const QString &l : Lignes(m, f))
            r << l.section(QLatin1Char('|'), 0, 0);
        return r;
    };
    // Comprendre was "NA" in period 1 but its latest is "A".
    EXPECT_EQ(textes({false, true, true}),
              (QStringList{"Français", "1 Lire", "1.2 Résumer", "2 Ecrire", "2.1 Rédiger", "Mathématique",
                           "1 Calculer"}));
    // Rédiger gone: its heading goes with it.
    EXPECT_EQ(textes({true, false, true}),
              (QStringList{"Français", "1 Lire", "1.1 Comprendre <un> texte & le dire", "1.2 Résumer",
                           "Mathématique", "1 Calculer"}));
    // Only "A" and no code shown: Lire keeps Comprendre, Mathématique keeps only its subject row.
    EXPECT_EQ(textes({true, false, false}),
              (QStringList{"Français", "1 Lire", "1.1 Comprendre <un> texte & le dire", "Mathématique"}));
    // Lire and Ecrire go once their children are gone, but subject rows are never pruned by the
    // filters.
    EXPECT_EQ(textes({false, false, false}), (QStringList{"Français", "Mathématique"}));
}

TEST_F(PIAArbre, TeacherModeListsOnlyTheTeachersSubjects)
{
    TMatiere *math = ecole->GetMatieres()->FindById(kMathFenPIA);
    // A null subject would mean no teacher restriction and list the whole tree, so the test stops
    // here instead.
    ASSERT_NE(math, nullptr);
    EXPECT_EQ(Lignes({true, 3}, {}, math), (QStringList{"Mathématique", "1 Calculer|3 0 0"}));
    // This subject matches none of the pupil's, and the result is then empty: unlike the code
    // filters, the teacher rule removes the subject headings too.
    TMatiere autre;
    autre.Id = 1;
    EXPECT_TRUE(Lignes({true, 3}, {}, &autre).isEmpty());
}

TEST_F(PIAArbre, HistoryEscapesEveryTextAndSkipsBlankCommitments)
{
    // The history goes period by period and not by latest code: Comprendre appears under period 1
    // although it became A in period 2. Rédiger, which is CA, is absent, and a period with nothing
    // to work on gets no heading, as period 3 here. The last argument is the last period included.
    const QStringList h =
        PIA::Historique(bulletin, eleve->GetEvaluationsCompetencesPIA(), eleve->GetEngagements(), 3);
    EXPECT_EQ(h, (QStringList{
                     "<BR><B>Français</B><BR><IMG src=\"BlueBar\"><BR>",
                     HtmlFontColor("Période 1", "0000C6"),
                     "<IND x=\"65\"><IMG src=\"go\">Comprendre &lt;un&gt; texte &amp; le dire",
                     HtmlFontColor("Période 2", "0000C6"),
                     "<IND x=\"65\"><IMG src=\"go\">Résumer",
                     "<IND x=\"100\"><IMG src=\"Note\">Je relis &lt;b&gt;deux&lt;/b&gt; fois &amp; je corrige",
                     "<BR><B>Mathématique</B><BR><IMG src=\"BlueBar\"><BR>",
                     HtmlFontColor("Période 1", "0000C6"),
                     "<IND x=\"65\"><IMG src=\"go\">Calculer",
                 }));
    // Period 2 not shown: Résumer's code lies beyond.
    const QStringList une =
        PIA::Historique(bulletin, eleve->GetEvaluationsCompetencesPIA(), eleve->GetEngagements(), 1);
    EXPECT_FALSE(une.join(QString()).contains(QStringLiteral("Résumer")));
}

TEST_F(PIAArbre, APupilWithoutCompetencesToWorkOnGetsTheNotice)
{
    // The codes are changed directly in the table, so a second school is opened afterwards to load
    // them, and its own bulletin has to be bound to the catalogue again.
    ExecSql(QStringLiteral("UPDATE EVALUATION_COMPETENCE_PIA SET EVALUATION = 'A'"));
    TEcole fraiche(QStringLiteral("0"), kAnneeFenPIA, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *e = fraiche.GetEleveById(premier.eleveId);
    TBulletinEleve *b = e->GetBulletin();
    PIA::LieCatalogue(b, &fraiche);
    EXPECT_EQ(PIA::Historique(b, e->GetEvaluationsCompetencesPIA(), e->GetEngagements(), 3),
              QStringList{QStringLiteral("<BR><B><FONT color=\"#4040FF\"> Aucune compétence non acquise n'a "
                                         "été indiquée pour cet élève.</FONT></B>")});
    // Every competence still listed, none marked.
    const QList<PIA::TLignePIA> arbre = PIA::Arbre(b, e->GetEvaluationsCompetencesPIA(), {true, 3}, {}, nullptr);
    // Two subjects and six competences make eight rows. The size is asserted first because the
    // loop below would pass on an empty list.
    ASSERT_EQ(arbre.size(), 8);
    for (const PIA::TLignePIA &l : arbre)
        EXPECT_FALSE(l.Cellules.contains(QStringLiteral("3"))) << l.Texte.toStdString();
}

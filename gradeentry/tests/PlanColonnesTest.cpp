/*
 * Checks how the grade grid is laid out and worded, from plain values and without a database.
 * PlanGrille turns an Entree (model settings, periods, index of the open period, widths) and a tab
 * into a Plan of columns and bands, which PlanTexte flattens to one string so that presence, order
 * and headings are compared together. The other tests call the text functions directly: refusal
 * messages, column averages and number formats. Most tests run a table of cases, and a field that
 * a case leaves unset keeps its default.
 */
#include "gradeentry/PlanColonnes.h"

#include <gtest/gtest.h>

#include <string>

using namespace PlanColonnes;

namespace {

// Noël: 20 points, behaviour on 10; Pâques: 30 points, behaviour in
// appreciations; Juin: 50 points, no behaviour, a retake-type period.
QList<Periode> PlanPeriodes()
{
    // Fields go by position: label, maximum, kind of behaviour mark (1 on a maximum, 2
    // appreciations, 0 none), behaviour maximum, period type. The tests refer to these periods by
    // index, 0 for Noël to 2 for Juin, so reordering them changes the expected plans.
    return {{QStringLiteral("Noël"), 20, 1, 10, 1},
            {QStringLiteral("Pâques"), 30, 2, 0, 1},
            {QStringLiteral("Juin"), 50, 0, 0, 4}};
}

// "prefix:title:row 1" of every column after the pupils'.
std::string PlanTexte(const Plan &plan)
{
    // An empty part still keeps its colon: "SEUIL::Tot." has no title, and "REMARQUES:Remarques:"
    // has nothing in row 1.
    QStringList parts;
    for (const Colonne &c : plan.colonnes)
        parts << c.prefixe + QLatin1Char(':') + c.titre + QLatin1Char(':') + c.ligne1;
    return parts.join(QStringLiteral(" | ")).toStdString();
}

// The plan strings are exact, so a column added, dropped or moved in PlanGrille fails the cases it
// touches. Several rows differ from a neighbour by a single input, which shows what that input
// alone changes.
TEST(PlanColonnes, ThePeriodActiveTabFollowsTotalTypeThresholdAndGeneration)
{
    const struct
    {
        int generation;
        // The total type decides the extra columns. In generation 1, types 3 and 9 add a
        // work-attitude column, 11 and 12 an evaluation column, and 13 reuses the work-attitude
        // prefix under the title "SAV.". In generation 2 type 3 keeps that column, with an empty
        // row 1, while types 9 and 13 lose it.
        int typeTotal;
        bool seuil;
        // With 1, types 10 and 12 show "TB" instead of a maximum above the grade in generation 1.
        // Generation 2 ignores it for type 10 and keeps the maximum, 20 for Noël.
        int typeMatiereClasse;
        // An index into PlanPeriodes, not a period number: 1 opens Pâques, so row 1 reads 30 for
        // the grade and "TB" for behaviour, while 0 opens Noël and reads 20 and 10.
        int ouvert;
        bool commentBul;
        const char *plan;
    } cases[] = {
        {1, 0, false, 0, 1, false,
         "COTATION_MATIERE:Cote:30 | COTATION_COMPORTEMENT:Comp:TB | REMARQUES:Remarques:"},
        {1, 0, false, 0, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | REMARQUES:Remarques:"},
        // The comments picker's column only in generation 2, and only with COMMENTBUL.
        {1, 0, false, 0, 1, true,
         "COTATION_MATIERE:Cote:30 | COTATION_COMPORTEMENT:Comp:TB | REMARQUES:Remarques:"},
        {2, 0, false, 0, 1, true,
         "COTATION_MATIERE:Cote:30 | COTATION_COMPORTEMENT:Comp:TB | REMARQUES:Remarques: | "
         "COMMENTAIRE:Commentaires:"},
        // Cumulative threshold: the total column first, no maximum under "C.S.".
        {1, 3, true, 0, 1, false,
         "SEUIL::Tot. | COTATION_MATIERE:C.S.: | COTATION_COMPORTEMENT:Comp:TB | ATTITUDE_TRAVAIL:A.T.:TB | "
         "REMARQUES:Remarques:"},
        {1, 3, true, 0, 0, false,
         "SEUIL::Tot. | COTATION_MATIERE:C.S.: | COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:A.T.:10 | "
         "REMARQUES:Remarques:"},
        {2, 3, true, 0, 0, false,
         "SEUIL::Tot. | COTATION_MATIERE:C.S.: | COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:A.T.: | "
         "REMARQUES:Remarques:"},
        // Type 3 without threshold: no grade column at all.
        {1, 3, false, 0, 1, false,
         "COTATION_COMPORTEMENT:Comp:TB | ATTITUDE_TRAVAIL:A.T.:TB | REMARQUES:Remarques:"},
        {1, 9, false, 0, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:A.T.:10 | "
         "REMARQUES:Remarques:"},
        {2, 9, false, 0, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | REMARQUES:Remarques:"},
        // Letter grades.
        {1, 10, false, 1, 0, false,
         "COTATION_MATIERE:Cote:TB | COTATION_COMPORTEMENT:Comp:TB | REMARQUES:Remarques:"},
        {2, 10, false, 1, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | REMARQUES:Remarques:"},
        {1, 12, false, 1, 0, false,
         "COTATION_MATIERE:Cote:TB | COTATION_COMPORTEMENT:Comp:10 | EVALUATION:Eval.: | "
         "REMARQUES:Remarques:"},
        {1, 11, false, 0, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | EVALUATION:Eval.:20 | "
         "REMARQUES:Remarques:"},
        // A retake-type period takes no evaluation column; no behaviour type, no behaviour column.
        {1, 11, false, 0, 2, false, "COTATION_MATIERE:Cote:50 | REMARQUES:Remarques:"},
        {1, 13, false, 0, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:SAV.:20 | "
         "REMARQUES:Remarques:"},
        {2, 13, false, 0, 0, false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | REMARQUES:Remarques:"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::string("gen ") + std::to_string(t.generation) + " type " +
                     std::to_string(t.typeTotal) + " ouvert " + std::to_string(t.ouvert));
        // Built anew for each case so that no setting leaks from the previous one.
        Entree e;
        e.generation = t.generation;
        e.typeTotal = t.typeTotal;
        e.seuil = t.seuil;
        e.typeMatiereClasse = t.typeMatiereClasse;
        e.commentBul = t.commentBul;
        e.periodes = PlanPeriodes();
        e.indexOuvert = t.ouvert;
        const Plan plan = PlanGrille(e, Onglet::PeriodeActive);
        EXPECT_EQ(PlanTexte(plan), t.plan);
        EXPECT_FALSE(plan.aucunePeriode);
        EXPECT_TRUE(plan.edition);
        EXPECT_FALSE(plan.ligneMoyenne);
        // Both conditions are needed: the cases of type 3 without a threshold expect false.
        EXPECT_EQ(plan.seuilCumulatif, t.typeTotal == 3 && t.seuil);
        // One band, the open period's; every banded column reads that period.
        ASSERT_EQ(plan.bandes.size(), 1);
        // The ASSERT on the size protects this call to first(), which must not run on an empty
        // list.
        EXPECT_EQ(plan.bandes.first().libelle, PlanPeriodes().at(t.ouvert).libelle);
        for (const Colonne &c : plan.colonnes) {
            EXPECT_EQ(c.periodeCellules, t.ouvert);
            // The threshold total stands outside the period's band, so its band and row 1 period
            // are left unchecked, but its cells must still belong to the open period.
            if (c.prefixe != kSeuil) {
                EXPECT_EQ(c.bande, 0);
                EXPECT_EQ(c.periodeLigne1, t.ouvert);
            }
            // Even on the tab meant for typing, two columns refuse input: the cumulative total and
            // the comments picker.
            EXPECT_EQ(c.lectureSeule, c.prefixe == kSeuil || c.prefixe == kCommentaire)
                << c.prefixe.toStdString();
        }
    }
}

// Both indexes fall outside the three periods: -1 before the first and 3 just past the last, since
// valid ones run from 0 to 2. Either must give an empty plan instead of an access out of range.
TEST(PlanColonnes, WithoutAnOpenPeriodThereIsNoGridToType)
{
    Entree e;
    e.periodes = PlanPeriodes();
    for (int ouvert : {-1, 3}) {
        e.indexOuvert = ouvert;
        const Plan plan = PlanGrille(e, Onglet::PeriodeActive);
        EXPECT_TRUE(plan.aucunePeriode);
        EXPECT_TRUE(plan.colonnes.isEmpty());
        EXPECT_FALSE(plan.edition);
    }
    // The annual view is still built, read-only.
    e.indexOuvert = -1;
    const Plan apercu = PlanGrille(e, Onglet::ApercuAnnuel);
    EXPECT_FALSE(apercu.aucunePeriode);
    // Noël and Pâques give a grade and a behaviour column each, Juin a grade only, and the totals
    // three more: 4 + 1 + 3 = 8.
    EXPECT_EQ(apercu.colonnes.size(), 8);
}

// The three results depend on different inputs: the character limit on the 2020 switch alone, the
// alignment on the generation alone, and the widened column on both together.
TEST(PlanColonnes, RemarksHoldWhatTheLineStoresAndGeneration1WidensThemFrom2020)
{
    const struct
    {
        int generation;
        bool depuis2020;
        int limite;
        int largeur;
        Alignement alignement;
    } cases[] = {
        // 1200 - (155 + 35 + 35) - 300 - 40
        {1, true, 1000, 635, Alignement::Gauche},
        {1, false, 100, 250, Alignement::Gauche},
        {2, true, 1000, 250, Alignement::Centre},
        {2, false, 100, 250, Alignement::Centre},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.generation) + (t.depuis2020 ? " 2020" : " 2019"));
        Entree e;
        e.generation = t.generation;
        e.depuis2020 = t.depuis2020;
        e.periodes = PlanPeriodes();
        e.indexOuvert = 0;
        // The two widths are the same in the four cases, so the 250 expected in three of them
        // shows that the free space is not used there.
        e.largeurGrille = 1200;
        e.largeurPanneauInfo = 300;
        const Plan plan = PlanGrille(e, Onglet::PeriodeActive);
        // Remarks come last only because commentBul is left unset; in generation 2 that setting
        // would put the comments column after them. The prefix is asserted first so that the
        // measurements are not taken from another column.
        const Colonne &remarques = plan.colonnes.last();
        ASSERT_EQ(remarques.prefixe, kRemarques);
        EXPECT_EQ(remarques.maxCaracteres, t.limite);
        EXPECT_EQ(remarques.largeur, t.largeur);
        EXPECT_EQ(remarques.alignement, t.alignement);
    }
    // A narrow grid keeps a usable remarks column.
    Entree e;
    e.depuis2020 = true;
    e.periodes = PlanPeriodes();
    e.indexOuvert = 0;
    // The same subtraction gives 400 - 225 - 300 - 40 = -165 here, so the width must stay at 250
    // instead of following the formula.
    e.largeurGrille = 400;
    e.largeurPanneauInfo = 300;
    EXPECT_EQ(PlanGrille(e, Onglet::PeriodeActive).colonnes.last().largeur, 250);
}

// The overview repeats the columns period by period. Juin has no behaviour column because its
// behaviour kind is 0, but it still gets a work-attitude column in the generation 1 cases of types
// 3 and 9.
TEST(PlanColonnes, TheAnnualOverviewShowsEveryPeriodReadOnlyWithTotalsAndAverageRow)
{
    const struct
    {
        int generation;
        int typeTotal;
        bool seuil;
        const char *plan;
        // One entry per column, in plan order: the index of the period its cells read. The three
        // total columns carry 2, the last period, and the threshold column carries 0, the first.
        QList<int> periodes;
        // Also tells whether the totals exist: in these cases the three total columns and the
        // average row come and go together.
        bool moyenne;
    } cases[] = {
        {1,
         0,
         false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | COTATION_MATIERE:Cote:30 | "
         "COTATION_COMPORTEMENT:Comp:TB | COTATION_MATIERE:Cote:50 | TOTAL_AN:Total: | TOTAL_MAX:Max: | %:%:",
         {0, 0, 1, 1, 2, 2, 2, 2},
         true},
        // The work-attitude columns' row 1 follows the open period (Pâques, appreciations).
        {1,
         9,
         false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:A.T.:TB | "
         "COTATION_MATIERE:Cote:30 | COTATION_COMPORTEMENT:Comp:TB | ATTITUDE_TRAVAIL:A.T.:TB | "
         "COTATION_MATIERE:Cote:50 | ATTITUDE_TRAVAIL:A.T.:TB | TOTAL_AN:Total: | TOTAL_MAX:Max: | %:%:",
         {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2},
         true},
        {2,
         9,
         false,
         "COTATION_MATIERE:Cote:20 | COTATION_COMPORTEMENT:Comp:10 | COTATION_MATIERE:Cote:30 | "
         "COTATION_COMPORTEMENT:Comp:TB | COTATION_MATIERE:Cote:50 | TOTAL_AN:Total: | TOTAL_MAX:Max: | %:%:",
         {0, 0, 1, 1, 2, 2, 2, 2},
         true},
        // Type 3: no totals, no average row.
        {1,
         3,
         true,
         "SEUIL::Tot. | COTATION_MATIERE:C.S.: | COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:A.T.:TB | "
         "COTATION_MATIERE:C.S.: | COTATION_COMPORTEMENT:Comp:TB | ATTITUDE_TRAVAIL:A.T.:TB | "
         "COTATION_MATIERE:C.S.: | ATTITUDE_TRAVAIL:A.T.:TB",
         {0, 0, 0, 0, 1, 1, 1, 2, 2},
         false},
        // Without threshold the last period has only its work attitude: it still reads Juin.
        {1,
         3,
         false,
         "COTATION_COMPORTEMENT:Comp:10 | ATTITUDE_TRAVAIL:A.T.:TB | COTATION_COMPORTEMENT:Comp:TB | "
         "ATTITUDE_TRAVAIL:A.T.:TB | ATTITUDE_TRAVAIL:A.T.:TB",
         {0, 0, 1, 1, 2},
         false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.generation) + " type " + std::to_string(t.typeTotal));
        Entree e;
        e.generation = t.generation;
        e.typeTotal = t.typeTotal;
        e.seuil = t.seuil;
        e.periodes = PlanPeriodes();
        // Pâques is open throughout, yet the other periods must be shown too. The open index only
        // affects row 1 of the work-attitude columns.
        e.indexOuvert = 1;
        const Plan plan = PlanGrille(e, Onglet::ApercuAnnuel);
        EXPECT_EQ(PlanTexte(plan), t.plan);
        EXPECT_FALSE(plan.edition);
        EXPECT_EQ(plan.ligneMoyenne, t.moyenne);
        QList<int> periodes;
        for (const Colonne &c : plan.colonnes) {
            periodes << c.periodeCellules;
            EXPECT_TRUE(c.lectureSeule);
        }
        EXPECT_EQ(periodes, t.periodes);
        // One band for each of the three periods and a fourth over the totals when there are any:
        // 4 for types 0 and 9, 3 for type 3.
        EXPECT_EQ(plan.bandes.size(), 3 + (t.moyenne ? 1 : 0));
        if (t.moyenne) {
            EXPECT_EQ(plan.bandes.last().libelle, QStringLiteral("TOTAUX"));
            // The percentage is the last column whenever totals exist, so last() is reached only
            // inside this condition.
            const Colonne &pourcent = plan.colonnes.last();
            EXPECT_EQ(pourcent.largeur, 33);
            EXPECT_EQ(pourcent.couleurFond, kCouleurTotaux);
            EXPECT_TRUE(pourcent.texteGris);
        }
        // The A.T. columns' row-1 object is the open period, the others their own.
        for (const Colonne &c : plan.colonnes)
            if (c.prefixe == kAttitudeTravail)
                EXPECT_EQ(c.periodeLigne1, 1);
    }
}

// The message depends on the column first, then on generation, total type, letter grading, period
// type and threshold. Each case names the rule it isolates.
TEST(PlanColonnes, RefusalMessagesFollowTheColumnAndTheModel)
{
    // The bound is appended in each case, so the end of the message shows which maximum was
    // chosen. The line breaks are part of the compared text.
    const QString horsBornes =
        QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et ");
    const QString comportement =
        QStringLiteral("La cote introduite est incorrecte. Les valeurs possibles sont : \r\n\r\nA - B - C");
    const struct
    {
        const char *cas;
        // The list of letters differs by column: a letter grade allows TB, B, S, F and I, while
        // work attitude and behaviour leave out F. A grade in a period of type 7 leaves out S
        // instead, and only in generation 1.
        QLatin1String prefixe;
        int generation;
        int typeTotal;
        int typeMatiereClasse;
        int typePeriode;
        // The threshold bound applies to type 3 only: the type 11 case sets this flag and still
        // expects the period maximum, 12,5.
        bool seuil;
        // The grade already stored is part of the annual total, so it is given back before
        // computing what may still be entered. An empty or non-numeric one such as "NC" gives back
        // nothing, leaving 50 - 37 = 13.
        QString stockee;
        QString message;
    } cases[] = {
        {"lettres g1 10",
         kCotationMatiere,
         1,
         10,
         1,
         1,
         false,
         {},
         QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I")},
        {"lettres g1 12",
         kCotationMatiere,
         1,
         12,
         1,
         1,
         false,
         {},
         QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I")},
        {"g2 10 chiffres", kCotationMatiere, 2, 10, 1, 1, false, {}, horsBornes + QStringLiteral("12,5")},
        {"g1 11 avant le seuil",
         kCotationMatiere,
         1,
         11,
         0,
         1,
         true,
         {},
         horsBornes + QStringLiteral("12,5")},
        {"période 7",
         kCotationMatiere,
         1,
         0,
         0,
         7,
         false,
         {},
         QStringLiteral("Les valeurs autorisées sont : TB - B - F - I")},
        {"période 7 g2", kCotationMatiere, 2, 0, 0, 7, false, {}, horsBornes + QStringLiteral("12,5")},
        // 50 - 37 (of 37,6) + 12 (of 12,5): what is left with the grade replaced.
        {"seuil", kCotationMatiere, 2, 3, 0, 1, true, QStringLiteral("12,5"),
         horsBornes + QStringLiteral("25")},
        {"seuil sans cote", kCotationMatiere, 1, 3, 0, 1, true, {}, horsBornes + QStringLiteral("13")},
        {"seuil cote texte", kCotationMatiere, 1, 3, 0, 1, true, QStringLiteral("NC"),
         horsBornes + QStringLiteral("13")},
        {"maximum", kCotationMatiere, 1, 0, 0, 1, false, {}, horsBornes + QStringLiteral("12,5")},
        {"évaluation", kEvaluation, 1, 11, 0, 1, false, {}, horsBornes + QStringLiteral("7")},
        {"savoir 13", kAttitudeTravail, 1, 13, 0, 1, false, {}, horsBornes + QStringLiteral("7")},
        {"attitude lettres",
         kAttitudeTravail,
         1,
         10,
         1,
         1,
         false,
         {},
         QStringLiteral("Les valeurs autorisées sont : TB - B - S - I")},
        {"comportement lettres",
         kCotationComportement,
         1,
         10,
         1,
         1,
         false,
         {},
         QStringLiteral("Les valeurs autorisées sont : TB - B - S - I")},
        {"comportement g2", kCotationComportement, 2, 10, 1, 1, false, {}, comportement},
        {"attitude g2 13", kAttitudeTravail, 2, 13, 0, 1, false, {}, comportement},
        {"comportement", kCotationComportement, 1, 0, 0, 1, false, {}, comportement},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.cas);
        Refus r;
        r.prefixe = QString(t.prefixe);
        r.generation = t.generation;
        r.typeTotal = t.typeTotal;
        r.typeMatiereClasse = t.typeMatiereClasse;
        r.typePeriodeModele = t.typePeriode;
        r.seuil = t.seuil;
        // These values are shared by the cases and differ from each other, so the number in a
        // message identifies its source: 12,5 is the period maximum, 7 the line maximum, and 25 or
        // 13 what remains under the threshold.
        r.valeurSeuil = 50;
        // The decimals are there to show the truncation: without it 50 - 37,6 would leave 12,4,
        // not the expected 13.
        r.totalAnnuel = 37.6;
        r.coteStockee = t.stockee;
        r.maximumPeriode = 12.5;
        r.maximumLigne = 7;
        // This text ends the behaviour message in place of a numeric bound; in generation 2 the
        // work-attitude column of type 13 uses it too.
        r.aideComportement = QStringLiteral("A - B - C");
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(MessageRefus(r).toStdString(), t.message.toStdString());
    }
}

// Cells that are not numbers are left out of the divisor as well as of the sum: "abs", an empty
// cell, "7" and "TB" average to 7, not to 7 / 4.
TEST(PlanColonnes, TheAverageRowCountsOnlyCellsThatReadAsNumbers)
{
    const struct
    {
        // Comma and point are both read as the decimal separator. The mean is rounded to a whole
        // number: 12,5 and 13 give 12,75, shown as 13, and 0,25 and 0 give 0,125, shown as 0.
        QStringList cellules;
        // Without a single numeric cell the result is empty, not "0", so that a column without
        // grades does not look like a failed one.
        const char *moyenne;
    } cases[] = {
        {{QStringLiteral("12"), QStringLiteral("8")}, "10"},
        {{QStringLiteral("12,5"), QStringLiteral("13")}, "13"},
        {{QStringLiteral("1"), QStringLiteral("2")}, "2"},
        {{QStringLiteral("10.5"), QStringLiteral("11")}, "11"},
        {{QStringLiteral("abs"), QString(), QStringLiteral("7"), QStringLiteral("TB")}, "7"},
        {{QStringLiteral("0,25"), QStringLiteral("0")}, "0"},
        {{QStringLiteral("NC"), QString()}, ""},
        {{}, ""},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.cellules.join(QLatin1Char(' ')).toStdString());
        EXPECT_EQ(MoyenneColonne(t.cellules).toStdString(), t.moyenne);
    }
    const struct
    {
        // An average fails below half of the maximum in row 1: out of 20, 9 fails and 10 does not.
        // An empty average, or letters in row 1, give nothing to compare and so no failure.
        const char *moyenne;
        const char *ligne1;
        // Marks the last column, whose row 1 is empty. Its average is judged against 50 instead,
        // so 49 fails and 50 passes.
        bool derniere;
        bool echec;
    } echecs[] = {
        {"9", "20", false, true}, {"10", "20", false, false}, {"5", "TB", false, false},
        {"", "20", false, false}, {"49", "", true, true},     {"50", "", true, false},
    };
    for (const auto &t : echecs)
        EXPECT_EQ(MoyenneEnEchec(QString::fromUtf8(t.moyenne), QString::fromUtf8(t.ligne1), t.derniere),
                  t.echec)
            << t.moyenne << " / " << t.ligne1;
}

// TexteNombre keeps only the decimals a number needs, TexteTotal writes two, and NormaliseCote
// works on typed text without checking that it is a valid grade.
TEST(PlanColonnes, NumbersAreShownWithTheDecimalComma)
{
    EXPECT_EQ(TexteNombre(20), QStringLiteral("20"));
    EXPECT_EQ(TexteNombre(12.5f), QStringLiteral("12,5"));
    // 0.1f is not exactly one tenth; the text must show the short form, not the digits of the
    // float's real value.
    EXPECT_EQ(TexteNombre(0.1f), QStringLiteral("0,1"));
    EXPECT_EQ(TexteNombre(0), QStringLiteral("0"));
    // The expected texts match a rounding to three significant digits followed by two decimals:
    // 45,678 becomes 45,7 and is written "45,70", 123,456 becomes 123 and is written "123,00".
    EXPECT_EQ(TexteTotal(45.678), QStringLiteral("45,70"));
    EXPECT_EQ(TexteTotal(45), QStringLiteral("45,00"));
    EXPECT_EQ(TexteTotal(123.456), QStringLiteral("123,00"));
    EXPECT_EQ(TexteTotal(0.1234), QStringLiteral("0,12"));
    // Stored and compared grades use the comma, so a typed point is converted and surrounding
    // spaces are dropped. Letters keep their case: "tb" is not turned into "TB" here.
    EXPECT_EQ(NormaliseCote(QStringLiteral("12.5")), QStringLiteral("12,5"));
    EXPECT_EQ(NormaliseCote(QStringLiteral(" 7 ")), QStringLiteral("7"));
    EXPECT_EQ(NormaliseCote(QStringLiteral("tb")), QStringLiteral("tb"));
}

} // namespace

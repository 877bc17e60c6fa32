/*
 * Runs tables of hand-written cases through the free functions of ColonnesBulletin, which decide
 * the columns of a report card grid, the periods shown or closed, the refusal messages and the
 * menu entries. No fixture is set up, since the functions get their whole context as arguments. A
 * test usually loops over rows of a local struct that holds the inputs first and the expected
 * results last, with a trace that helps to find the failing row. Column lists are flattened to one
 * string, so that order, kind, title and first line are compared in a single check.
 */
#include "reportcard/ColonnesBulletin.h"

#include <gtest/gtest.h>

#include <string>

using namespace ColonnesBulletin;

namespace {

// "KIND titre [ligne1]" per column, joined by " | ".
std::string Decrit(const QList<Colonne> &colonnes)
{
    // An empty list gives an empty string, which is how a row expects no column. An empty ligne1
    // still prints its brackets, so "Cote []" is a column with nothing under it. Width, alignment
    // and font are not part of the text and are checked apart.
    QStringList parts;
    for (const Colonne &c : colonnes)
        parts << c.kind + QLatin1Char(' ') + c.titre + QStringLiteral(" [") + c.ligne1 + QLatin1Char(']');
    // toStdString() gives UTF-8, which compares directly with the const char * texts of the
    // tables.
    return parts.join(QStringLiteral(" | ")).toStdString();
}

TEST(ColonnesBulletinTest, ThePeriodColumnsFollowTheCalculationAndPeriodTypes)
{
    const struct
    {
        int typeTotal;
        // The rows fill it as period type, behaviour kind, subject maximum, behaviour maximum.
        // With calculation type 0, {1, 1, 20, 10} puts 20 under Cote and 10 under Comp; kind 2
        // writes TB instead of the 10, kind 3 leaves it blank and kind 0 drops the column.
        Periode periode;
        bool periodique;
        const char *attendu;
    } cases[] = {
        // An ordinary card: grade and behaviour, the remarks in the periodic view only.
        {0, {1, 1, 20, 10}, true,
         "COTATION_MATIERE Cote [20] | COTATION_COMPORTEMENT Comp [10] | REMARQUES Commentaires []"},
        {0, {1, 1, 20, 10}, false, "COTATION_MATIERE Cote [20] | COTATION_COMPORTEMENT Comp [10]"},
        // No behaviour kind, no maximum: one column with nothing under it.
        {0, {1, 0, 0, 10}, false, "COTATION_MATIERE Cote []"},
        {0, {1, 2, 12.5f, 10}, false, "COTATION_MATIERE Cote [12,5] | COTATION_COMPORTEMENT Comp [TB]"},
        {0, {1, 3, 20, 10}, false, "COTATION_MATIERE Cote [20] | COTATION_COMPORTEMENT Comp []"},
        // Period types 5, 7 and 9.
        {0, {5, 0, 20, 0}, false, "COTATION_MATIERE O / N [20]"},
        {0, {7, 0, 20, 0}, false, "COTATION_MATIERE Cote [TB]"},
        {0, {9, 0, 20, 0}, false, "COTATION_MATIERE Cote [V/N]"},
        // Competences: threshold card, work attitude, no maximum under C.S.
        {3, {1, 1, 20, 10}, false, "COTATION_MATIERE C.S. [] | COTATION_COMPORTEMENT Comp [10] | ATTITUDE_TRAVAIL A.T. [10]"},
        {3, {1, 2, 20, 10}, false, "COTATION_MATIERE C.S. [] | COTATION_COMPORTEMENT Comp [TB] | ATTITUDE_TRAVAIL A.T. [TB]"},
        // Type 5 puts the subject maximum first.
        {5, {1, 0, 50, 0}, false, "MAX_MATIERE Max. [] | COTATION_MATIERE Cote [50]"},
        {9, {1, 0, 20, 10}, false, "COTATION_MATIERE Cote [20] | ATTITUDE_TRAVAIL A.T. [10]"},
        // Types 11 and 12: no behaviour column, the final evaluation unless a retake or type-4 period.
        {11, {1, 1, 20, 10}, false, "COTATION_MATIERE EC [20] | EVALUATION EF [10]"},
        {12, {1, 2, 20, 10}, false, "COTATION_MATIERE EC [20] | EVALUATION EF [TB]"},
        {12, {2, 1, 20, 10}, false, "COTATION_MATIERE EC [20]"},
        {11, {4, 1, 20, 10}, false, "COTATION_MATIERE EC [20]"},
        {13, {1, 0, 30, 0}, false, "COTATION_MATIERE Cote [30] | ATTITUDE_TRAVAIL SAV. [30]"},
        {16, {1, 0, 20, 0}, false, "COTATION_MATIERE TJ [20] | COTATION_COMPORTEMENT SE [V/N]"},
        {19, {1, 0, 100, 0}, false, "COTATION_MATIERE Cote [/20]"},
    };
    for (const auto &t : cases) {
        // Several rows share the trace 0/1; the expected string in the failure message tells them
        // apart.
        SCOPED_TRACE(std::to_string(t.typeTotal) + "/" + std::to_string(t.periode.typePeriode));
        // The second figure has two sources: A.T. of type 9 shows the fourth number, 10, while
        // SAV. of type 13 repeats the subject maximum, 30. Type 19 prints /20 although the maximum
        // passed is 100.
        EXPECT_EQ(Decrit(ColonnesPeriode(t.typeTotal, t.periode, t.periodique)), t.attendu);
    }
    // Widths and alignment: 35 for grades, the remarks 250 and left-aligned.
    const QList<Colonne> colonnes = ColonnesPeriode(0, {1, 1, 20, 10}, true);
    // In the periodic view the last column is the remarks one. With false as the last argument
    // above, last() would be the behaviour column and the checks on 250 and aGauche would fail.
    EXPECT_EQ(colonnes.first().largeur, 35);
    EXPECT_EQ(colonnes.last().largeur, 250);
    EXPECT_TRUE(colonnes.last().aGauche);
    EXPECT_FALSE(colonnes.first().aGauche);
}

TEST(ColonnesBulletinTest, TheTotalColumnsFollowTheViewTheCalculationTypeAndTheModel)
{
    const struct
    {
        int typeTotal;
        // The percentage column comes with model 320 and not with 100. Type 3 on model 11 keeps
        // the total without its maximum.
        int modele;
        // The adjournment column needs this flag as well as deliberation: the row with false and
        // true expects no column.
        bool annuel;
        bool deliberation;
        const char *attendu;
        const char *titre;
    } cases[] = {
        {0, 320, true, false, "TOTAL_AN Total [] | TOTAL_MAX Max [] | POURCENT % []", "TOTAUX"},
        {0, 320, true, true, "TOTAL_AN Total [] | TOTAL_MAX Max [] | POURCENT % [] | AJOURNE Ajrn. []", "TOTAUX"},
        {0, 320, false, true, "", "TOTAUX"},
        {0, 100, true, false, "TOTAL_AN Total [] | TOTAL_MAX Max []", "TOTAUX"},
        {3, 11, true, false, "TOTAL_AN Total []", ""},
        {19, 320, true, false, "", "TOTAUX"},
        {19, 320, true, true, "AJOURNE Ajrn. []", "TOTAUX"},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.typeTotal) + "/" + std::to_string(t.modele));
        const QList<Colonne> colonnes = ColonnesTotaux(t.typeTotal, t.modele, t.annuel, t.deliberation);
        EXPECT_EQ(Decrit(colonnes), t.attendu);
        // The heading takes the calculation type alone, so type 19 keeps TOTAUX even where its
        // column list is empty.
        EXPECT_EQ(TitreTotaux(t.typeTotal), QString::fromUtf8(t.titre));
        // Runs zero times for the rows that expect no column.
        for (const Colonne &c : colonnes)
            EXPECT_EQ(c.largeur, 33);
    }
    // With both flags set the adjournment column closes the list, so last() is that one.
    EXPECT_TRUE(ColonnesTotaux(0, 320, true, true).last().policeBlanche);
}

TEST(ColonnesBulletinTest, AClosedPeriodClosesItsGradeColumnsAndItsLastOne)
{
    const struct
    {
        QLatin1String kind;
        // Whether the column is the last of its period. This alone turns kEvaluation from open to
        // closable, while the grade columns close without it.
        bool derniere;
        bool fermable;
    } cases[] = {
        {kMaxMatiere, false, true},      {kCotationMatiere, false, true}, {kCotationComportement, false, true},
        {kAttitudeTravail, false, false}, {kEvaluation, false, false},    {kEvaluation, true, true},
        {kRemarques, true, true},
    };
    for (const auto &t : cases) {
        // std::string reads up to the terminating NUL, so the kind constants have to view whole
        // literals, not a slice of a longer text.
        SCOPED_TRACE(std::string(t.kind.data()));
        EXPECT_EQ(ColonneFermable(QString(t.kind), t.derniere), t.fermable);
    }
}

TDateTime Jour(int annee, int mois, int jour)
{
    return TDateTime::EncodeDate(annee, mois, jour);
}

TEST(ColonnesBulletinTest, ThePeriodsShownDependOnTheDateTheViewAndTheOpenPeriod)
{
    // The gaps between the periods matter: 1 April 2025 lies after the end of 28 March and before
    // the start of 14 April, which makes the holiday case.
    const QList<Dates> periodes = {{Jour(2024, 9, 1), Jour(2024, 12, 20)},
                                   {Jour(2025, 1, 6), Jour(2025, 3, 28)},
                                   {Jour(2025, 4, 14), Jour(2025, 6, 30)}};
    const struct
    {
        const char *nom;
        TDateTime jour;
        bool vueProfesseur;
        // Index of the open period, -1 for none. In the teacher view it wins over the date: 1
        // February lies in period 1, yet an open period 2 gives 2.
        int ouvert;
        // Index from 0 of the period to fall back on. Outside the teacher view it is -1 when the
        // day lies inside a period, or when no period has ended yet.
        int reference;
        QList<int> periodiques; // the periods of the view built for `jour`
    } cases[] = {
        {"inside a period", Jour(2025, 2, 1), false, -1, -1, {1}},
        {"holidays: the period just ended", Jour(2025, 4, 1), false, -1, 1, {1}},
        {"before the year", Jour(2024, 8, 1), false, -1, -1, {}},
        {"after the year", Jour(2025, 8, 1), false, -1, 2, {2}},
        {"teacher: the open period", Jour(2025, 2, 1), true, 2, 2, {2}},
        {"teacher: none open", Jour(2025, 2, 1), true, -1, -1, {}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.nom);
        const int reference = IndexReference(periodes, t.jour, t.vueProfesseur, t.ouvert);
        EXPECT_EQ(reference, t.reference);
        // The reference found above is handed on, because it decides when the day hits no period:
        // 1 April gives 1 and so {1}, 1 August 2024 gives -1 and so an empty list.
        EXPECT_EQ(PeriodesAffichees(periodes, t.jour, t.vueProfesseur, reference), t.periodiques);
        // A default TDateTime means no choice by date: the three periods come back whatever the
        // view, even with a reference of -1.
        EXPECT_EQ(PeriodesAffichees(periodes, TDateTime(), t.vueProfesseur, reference), (QList<int>{0, 1, 2}));
    }
}

TEST(ColonnesBulletinTest, ThePeriodLockClosesEveryPeriodButTodaysOne)
{
    const Dates periode{Jour(2025, 1, 6), Jour(2025, 3, 28)};
    // The end date still belongs to the period: with the lock on, 28 March is open and 29 March is
    // closed.
    const TDateTime dedans = Jour(2025, 3, 28);
    const TDateTime dehors = Jour(2025, 3, 29);
    const struct
    {
        Vue vue;
        bool professeur;
        // The lock works together with the day: outside the period the annual view closes with it
        // and stays open without it. The previous view and the teacher's annual view are closed
        // even inside the period with no lock.
        bool verrou;
        TDateTime jour;
        bool fermee;
    } cases[] = {
        {Vue::Annuel, false, true, dedans, false},   {Vue::Annuel, false, true, dehors, true},
        {Vue::Annuel, false, false, dehors, false},  {Vue::Periodique, false, false, dedans, false},
        {Vue::Precedent, false, false, dedans, true}, {Vue::Annuel, true, false, dedans, true},
    };
    int i = 0;
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(i++));
        EXPECT_EQ(PeriodeFermee(t.vue, t.professeur, t.verrou, periode, t.jour), t.fermee);
    }
}

TEST(ColonnesBulletinTest, TheRemarksWidenFromTwentyTwentyAndHoldMoreText)
{
    // Arguments: school year, grid width, width of the columns, number of periods. 2019 ignores
    // the free width and keeps the base of 250, to which later years add.
    EXPECT_EQ(LargeurRemarques(2019, 1200, 500, 1), 250);
    // Free width 1200 - 500 - 30 = 670 for one period, shared by two.
    EXPECT_EQ(LargeurRemarques(2020, 1200, 500, 1), 920);
    // Two periods get 670 / 2 = 335 each, and 250 + 335 = 585.
    EXPECT_EQ(LargeurRemarques(2021, 1200, 500, 2), 585);
    // A count of 0 is handled like 1 and gives 250 + 670 again, so there is no division by zero.
    EXPECT_EQ(LargeurRemarques(2021, 1200, 500, 0), 920);
    // A grid narrower than its columns leaves the width as it was.
    EXPECT_EQ(LargeurRemarques(2021, 300, 500, 1), 250);
    // The longer limit starts in the same school year as the wider column.
    EXPECT_EQ(LimiteRemarques(2019), 100);
    EXPECT_EQ(LimiteRemarques(2020), 1000);
}

TEST(ColonnesBulletinTest, ARefusedValueGetsTheMessageOfItsColumnAndCondition)
{
    // These letters differ from those in lettres, so a message built on the wrong list cannot
    // match.
    const QString aide = QStringLiteral("TB, B, S, I");
    // Ends open: the rows append the maximum as the grid writes it, 12.5f as "12,5".
    const QString bornes = QStringLiteral("La cote introduite est incorrecte.\r\nLa cote doit être comprise entre 0 et ");
    const QString comportement =
        QStringLiteral("La cote introduite est incorrecte. Les valeurs possibles sont : \r\n\r\n") + aide;
    const QString lettres = QStringLiteral("Les valeurs autorisées sont : TB - B - S - F - I");
    const struct
    {
        const char *nom;
        // Positional, as the rows read: column, threshold flag, period type, calculation type, the
        // class's subject type, subject type, behaviour kind, maximum, help text.
        Refus refus;
        QString message;
    } cases[] = {
        {"threshold first", {QString(kCotationMatiere), true, 5, 10, 1, 0, 1, 20, aide},
         QStringLiteral("La cote introduite est incorrecte.")},
        {"yes/no period", {QString(kCotationMatiere), false, 5, 0, 0, 0, 1, 20, aide},
         QStringLiteral("Les valeurs autorisées sont : O(ui) ou N(on)")},
        {"letters period", {QString(kCotationMatiere), false, 7, 10, 1, 0, 1, 20, aide},
         QStringLiteral("Les valeurs autorisées sont : TB - B - F - I")},
        {"type 10 letter subject", {QString(kCotationMatiere), false, 9, 10, 1, 0, 1, 20, aide}, lettres},
        {"validation period", {QString(kCotationMatiere), false, 9, 10, 0, 0, 1, 20, aide},
         QStringLiteral("Les valeurs autorisées sont : V(alidé) - N(on validé) - ECA")},
        {"out of range", {QString(kCotationMatiere), false, 1, 0, 0, 0, 1, 12.5f, aide}, bornes + QStringLiteral("12,5")},
        {"behaviour", {QString(kCotationComportement), true, 5, 13, 0, 0, 2, 20, aide}, comportement},
        {"work attitude type 13", {QString(kAttitudeTravail), false, 1, 13, 0, 0, 1, 30, aide},
         bornes + QStringLiteral("30")},
        {"work attitude", {QString(kAttitudeTravail), false, 1, 3, 0, 0, 1, 30, aide}, comportement},
        {"final evaluation, letter subject", {QString(kEvaluation), false, 1, 12, 1, 0, 1, 20, aide}, lettres},
        {"final evaluation of a type-6 subject", {QString(kEvaluation), false, 1, 12, 1, 6, 1, 20, aide},
         bornes + QStringLiteral("20")},
        {"final evaluation in appreciations", {QString(kEvaluation), false, 1, 11, 0, 0, 2, 20, aide}, lettres},
        {"final evaluation", {QString(kEvaluation), false, 1, 11, 0, 0, 1, 20, aide}, bornes + QStringLiteral("20")},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.nom);
        // The rows also fix which condition goes first. The threshold beats period type 5, and a
        // type 10 letter subject beats the validation text of period type 9. In the behaviour
        // column the threshold flag changes nothing.
        EXPECT_EQ(MessageRefus(t.refus), t.message);
    }
}

TEST(ColonnesBulletinTest, TypeTwelveLetterSubjectsUseOneGradeColumnOnly)
{
    const struct
    {
        // With 12 and 1 in the first two fields, typeMatiere picks the grade column that stays: 0
        // keeps the evaluation, 6 the subject grade. Change the 12 to 11 or the 1 to 0 and the
        // subject grade stays in use.
        int typeTotal, typeMatiereClasse, typeMatiere;
        QLatin1String kind;
        bool inutilisee;
    } cases[] = {
        {12, 1, 0, kCotationMatiere, true}, {12, 1, 0, kEvaluation, false}, {12, 1, 6, kCotationMatiere, false},
        {12, 1, 6, kEvaluation, true},      {12, 0, 0, kCotationMatiere, false}, {11, 1, 0, kCotationMatiere, false},
        {12, 1, 0, kRemarques, false},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.typeTotal) + "/" + std::to_string(t.typeMatiere) + " " + t.kind.data());
        EXPECT_EQ(ColonneNonUtilisee(t.typeTotal, t.typeMatiereClasse, t.typeMatiere, QString(t.kind)), t.inutilisee);
    }
    // Model 320 gives false with type 0 below, so these four answers come from the calculation
    // type; with type 0, model 54 is enough.
    for (int type : {5, 6, 11, 12})
        EXPECT_TRUE(EducateurEnCotationMatiere(type, 320));
    EXPECT_TRUE(EducateurEnCotationMatiere(0, 54));
    EXPECT_FALSE(EducateurEnCotationMatiere(0, 320));
    EXPECT_FALSE(AUneLigneEducateur(19));
    EXPECT_TRUE(AUneLigneEducateur(3));
}

TEST(ColonnesBulletinTest, TheAdjournmentCycleComesBackAfterThreeClicks)
{
    Ajournement etat;
    const struct
    {
        Ajournement apres;
        int image;
    } clics[] = {{{true, false}, 14}, {{false, true}, 22}, {{false, false}, 15}};
    EXPECT_EQ(ImageAjournement(etat), 15);
    for (const auto &c : clics) {
        // The state is carried from click to click, so the rows must keep their order: none (15),
        // ajourne (14), differe (22), none (15).
        etat = AjournementSuivant(etat);
        EXPECT_EQ(etat, c.apres);
        // The flags exclude each other, so clicking never leads to the fourth combination.
        EXPECT_FALSE(etat.ajourne && etat.differe);
        EXPECT_EQ(ImageAjournement(etat), c.image);
    }
}

TEST(ColonnesBulletinTest, FiguresAndColoursAsTheGridShowsThem)
{
    EXPECT_EQ(TexteMaximum(20), QStringLiteral("20"));
    EXPECT_EQ(TexteMaximum(12.5f), QStringLiteral("12,5"));
    // 0.1f widened to double is 0.100000001..., so the text must be rounded to what a float can
    // hold.
    EXPECT_EQ(TexteMaximum(0.1f), QStringLiteral("0,1"));
    EXPECT_EQ(TexteTotalAnnuel(0, 0, {}, 45.678f, 60), QStringLiteral("45,68"));
    // A last argument of 0 yields an empty text instead of a total.
    EXPECT_EQ(TexteTotalAnnuel(0, 0, {}, 45.678f, 0), QString());
    // With type 3 the text passed in, 31, replaces the figure 12, but not when the second argument
    // is 0, as the next check shows.
    EXPECT_EQ(TexteTotalAnnuel(3, 40, QStringLiteral("31"), 12, 60), QStringLiteral("31"));
    EXPECT_EQ(TexteTotalAnnuel(3, 0, QStringLiteral("31"), 12, 60), QStringLiteral("12"));
    // A Windows colour keeps red in its lowest byte: 16751001 is 0xFF9999, so blue is 255 and red
    // and green are 153.
    EXPECT_EQ(CouleurWindows(16751001), QColor(153, 153, 255));
    EXPECT_EQ(CouleurWindows(7849597), QColor(125, 198, 119));
    EXPECT_EQ(CouleurWindows(16764108), QColor(204, 204, 255));
}

} // namespace

namespace {

TEST(ColonnesBulletinTest, ThePopUpMenuShowsWhatTheViewAndTheCardAllow)
{
    const struct
    {
        const char *nom;
        Vue vue;
        bool professeur;
        bool bulletin;
        int modele;
        int typeTotal;
        // Not enough by itself: with it set, models 339 and 1000 turn on the third entry and 320
        // does not.
        bool report;
        // In these rows the first flag is lost in the teacher view, the second comes with the
        // previous card and the fourth with calculation types 8 and 15. A missing card leaves the
        // first one on.
        EtatMenu attendu;
    } cases[] = {
        {"ordinary annual", Vue::Annuel, false, true, 320, 0, false, {true, false, false, false}},
        {"teacher view", Vue::Annuel, true, true, 320, 0, false, {false, false, false, false}},
        {"previous card", Vue::Precedent, false, true, 320, 0, false, {true, true, false, false}},
        {"competences carried", Vue::Annuel, false, true, 339, 3, true, {true, false, true, false}},
        {"model 11 without carried competences", Vue::Annuel, false, true, 11, 3, false, {true, false, false, false}},
        {"another model with carried competences", Vue::Annuel, false, true, 320, 3, true, {true, false, false, false}},
        {"modules dates, type 8", Vue::Periodique, false, true, 320, 8, false, {true, false, false, true}},
        {"modules dates, type 15", Vue::Annuel, false, true, 1000, 15, true, {true, false, true, true}},
        {"no card", Vue::Annuel, false, false, 0, 0, false, {true, false, false, false}},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(t.nom);
        EXPECT_EQ(MenuGrille(t.vue, t.professeur, t.bulletin, t.modele, t.typeTotal, t.report), t.attendu);
    }
}

} // namespace

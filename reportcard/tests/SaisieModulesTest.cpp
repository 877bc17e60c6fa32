/*
 * Checks how text typed in a grid of modules is validated, stored, shown and coloured. A Cadre
 * names a group of settings, ReglesDe turns it into rules, and the rules go to the validation or
 * the appearance helper together with the cell's column or kind. For validation, Decrit applies
 * the outcome to a prefilled module and flattens it into one string, so a table row states what
 * changed and what was left alone. Dates come in as arguments, which keeps the results independent
 * of the day the tests run.
 */
#include "reportcard/SaisieModules.h"

#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "reportcard/OutilsModules.h"

#include <gtest/gtest.h>

#include <string>

namespace saisiemodulestest {

// The traces print these as integers, so a failure on "0 col 1" is Type8 and one on "8 col 1" is
// Dates. Inserting a value in the middle shifts those numbers but no expected result.
enum class Cadre { Type8, Type15, Type17, Type18, Type3, Lettres, Travail, Comptage, Dates };

// Sets just what differs from a default TReglesModules, so a flag that a case does not name keeps
// its default. There is no default label: a new Cadre without a case would fall through to the
// default rules.
TReglesModules ReglesDe(Cadre c)
{
    TReglesModules r;
    switch (c) {
    case Cadre::Type8:
        r.TypeTotal = 8;
        break;
    case Cadre::Type15:
        r.TypeTotal = 15;
        break;
    case Cadre::Type17:
        r.TypeTotal = 17;
        break;
    case Cadre::Type18:
        r.TypeTotal = 18;
        break;
    case Cadre::Type3:
        r.TypeTotal = 3;
        break;
    case Cadre::Lettres:
        r.TypeTotal = 8;
        r.CodesLettres = true;
        break;
    // Dates goes with TravailJournalier because the daily work takes the odd column of each pair
    // that Dates creates, leaving the result in the even one. Comptage uses the same layout for
    // its counts.
    case Cadre::Travail:
        r.TypeTotal = 8;
        r.Dates = true;
        r.TravailJournalier = true;
        break;
    case Cadre::Comptage:
        r.TypeTotal = 18;
        r.Dates = true;
        r.ComptageEvaluations = true;
        break;
    case Cadre::Dates:
        r.TypeTotal = 8;
        r.Dates = true;
        break;
    }
    return r;
}

// Both bounds belong to the school year: 1/9 in 2023 and 30/06/2024 are accepted, 31/8/2023 and
// 1/7/2024 are refused.
const QDate kDebut(2023, 9, 1);
const QDate kFin(2024, 6, 30);

// What a check leaves, read back from a result it is applied to.
std::string Decrit(const TSaisieModule &s)
{
    // A refusal returns before anything is applied, so its string carries the message alone.
    if (!s.Acceptee)
        return "refus: " + s.Message.toStdString();
    // The five fields read back start with marker values that no case enters. A field still
    // showing "<avant>", 2000-01-01 or 9 was therefore not written: "75" in a result column gives
    // "75|<avant>|2000-01-01|9/9|75".
    TBulletinEleveMatiereModule m;
    m.POURCENTAGE = QStringLiteral("<avant>");
    m.TRAVAIL_JOURNALIER = QStringLiteral("<avant>");
    m.DATE_OBT = TDateTime::FromDate(QDate(2000, 1, 1));
    m.EVALUATION_EFFECTUEE = 9;
    m.EVALUATION_TOTALE = 9;
    AppliqueSaisieModule(m, s);
    // The three strings go through one arg() call, which replaces them in a single pass, so a "%"
    // in a stored text cannot be taken for a later placeholder. An emptied date prints as "0",
    // distinct from the untouched 2000-01-01.
    return QStringLiteral("%1|%2|%3|%4/%5|%6")
        .arg(m.POURCENTAGE, m.TRAVAIL_JOURNALIER,
             m.DATE_OBT.IsZero() ? QStringLiteral("0") : m.DATE_OBT.ToDate().toString(Qt::ISODate))
        .arg(m.EVALUATION_EFFECTUEE)
        .arg(m.EVALUATION_TOTALE)
        .arg(s.Texte)
        .toStdString();
}

// Shared by Type8 and Type3, which refuse with the same list.
const std::string kAutorises8 = "refus: Les valeurs autorisées sont : 0 à 100, NC";

} // namespace saisiemodulestest

using namespace saisiemodulestest;

// Every column of the grid under every setting: what is stored (result,
// daily work, date, counts, shown text) or the refusal's message, which
// touches nothing.
TEST(SaisieModulesTest, EachColumnAcceptsWhatItsSettingsAllowAndNamesTheRest)
{
    // The usual "today" of the table, in the first calendar year of the school year: "1/9" typed
    // without a year becomes 1 September 2023.
    const QDate novembre(2023, 11, 10);
    const struct
    {
        Cadre cadre;
        // Without Dates, column 1 is already module 1's result. With Dates, odd columns hold the
        // date, daily work or count and even columns the result, so column 4 is the result of
        // module 2.
        int colonne;
        const char *texte;
        // Matters when the year is left out. "15/3" is refused on 10 November 2023 but stored as
        // 15 March 2024 on 10 April 2024, while "15/11" typed on 10 January 2024 goes back to
        // 2023.
        QDate aujourdhui;
        std::string attendu;
    } cases[] = {
        {Cadre::Type8, 1, "75", novembre, "75|<avant>|2000-01-01|9/9|75"},
        {Cadre::Type8, 1, " 100 ", novembre, "100|<avant>|2000-01-01|9/9|100"},
        {Cadre::Type8, 1, "0", novembre, "0|<avant>|2000-01-01|9/9|0"},
        {Cadre::Type8, 1, "nc", novembre, "NC|<avant>|2000-01-01|9/9|NC"},
        {Cadre::Type8, 1, "", novembre, "|<avant>|2000-01-01|9/9|"},
        {Cadre::Type8, 1, "101", novembre, kAutorises8},
        {Cadre::Type8, 1, "7,5", novembre, kAutorises8},
        {Cadre::Type8, 1, "7.5", novembre, kAutorises8},
        {Cadre::Type8, 1, "-5", novembre, kAutorises8},
        {Cadre::Type8, 1, "A", novembre, kAutorises8},
        {Cadre::Type3, 1, "50", novembre, "50|<avant>|2000-01-01|9/9|50"},
        {Cadre::Type3, 1, "V", novembre, kAutorises8},
        {Cadre::Type15, 1, "e", novembre, "E|<avant>|2000-01-01|9/9|E"},
        {Cadre::Type15, 1, "F", novembre, "refus: Les valeurs autorisées sont : A, B, C, D, E, NC"},
        {Cadre::Type15, 1, "75", novembre, "refus: Les valeurs autorisées sont : A, B, C, D, E, NC"},
        {Cadre::Type17, 1, "ecv", novembre, "ECV|<avant>|2000-01-01|9/9|ECV"},
        {Cadre::Type17, 1, "X", novembre, "refus: Les valeurs autorisées sont : V, NV, ECV, NC"},
        {Cadre::Type18, 1, "j", novembre, "J|<avant>|2000-01-01|9/9|J"},
        {Cadre::Type18, 1, "NC", novembre, "NC|<avant>|2000-01-01|9/9|NC"},
        {Cadre::Type18, 1, "R", novembre, "refus: Les valeurs autorisées sont : V, J, O, B, A, NC"},
        // The letter-code school: its five codes and NC, whatever the type.
        {Cadre::Lettres, 1, "r", novembre, "R|<avant>|2000-01-01|9/9|R"},
        {Cadre::Lettres, 1, "E", novembre, "refus: La valeur introduite est incorrecte !"},
        {Cadre::Lettres, 1, "75", novembre, "refus: La valeur introduite est incorrecte !"},
        // Daily work in the odd columns, the result in the even ones.
        {Cadre::Travail, 3, "12,5", novembre, "<avant>|12,5|2000-01-01|9/9|12,5"},
        {Cadre::Travail, 3, "", novembre, "<avant>||2000-01-01|9/9|"},
        {Cadre::Travail, 3, "123456789012345678901", novembre,
         "refus: Le travail journalier ne peut dépasser 20 caractères."},
        {Cadre::Travail, 4, "55", novembre, "55|<avant>|2000-01-01|9/9|55"},
        // Evaluation counts.
        {Cadre::Comptage, 1, "3/5", novembre, "<avant>|<avant>|2000-01-01|3/5|3 / 5"},
        {Cadre::Comptage, 1, " 5 / 5 ", novembre, "<avant>|<avant>|2000-01-01|5/5|5 / 5"},
        {Cadre::Comptage, 1, "", novembre, "<avant>|<avant>|2000-01-01|0/0|"},
        {Cadre::Comptage, 1, "6/5", novembre, "refus: " + MessageFormatEvaluations().toStdString()},
        {Cadre::Comptage, 1, "3/0", novembre, "refus: " + MessageFormatEvaluations().toStdString()},
        {Cadre::Comptage, 1, "3", novembre, "refus: " + MessageFormatEvaluations().toStdString()},
        {Cadre::Comptage, 1, "a/b", novembre, "refus: " + MessageFormatEvaluations().toStdString()},
        {Cadre::Comptage, 1, "-1/5", novembre, "refus: " + MessageFormatEvaluations().toStdString()},
        {Cadre::Comptage, 2, "v", novembre, "V|<avant>|2000-01-01|9/9|V"},
        // Dates against the school year 2023-2024 and today's year.
        {Cadre::Dates, 1, "15/3", novembre, "refus: La date entrée se situe en dehors de l'année scolaire !"},
        {Cadre::Dates, 1, "15/3", QDate(2024, 4, 10), "<avant>|<avant>|2024-03-15|9/9|15 mar 24"},
        {Cadre::Dates, 1, "15/11", QDate(2024, 1, 10), "<avant>|<avant>|2023-11-15|9/9|15 nov 23"},
        {Cadre::Dates, 1, "1/9", novembre, "<avant>|<avant>|2023-09-01|9/9|1 sep 23"},
        {Cadre::Dates, 1, "30/06/2024", novembre, "<avant>|<avant>|2024-06-30|9/9|30 jui 24"},
        {Cadre::Dates, 1, "5/3/24", novembre, "<avant>|<avant>|2024-03-05|9/9|5 mar 24"},
        {Cadre::Dates, 3, "1/7/2024", novembre,
         "refus: La date entrée se situe en dehors de l'année scolaire !"},
        {Cadre::Dates, 3, "31/8/2023", novembre,
         "refus: La date entrée se situe en dehors de l'année scolaire !"},
        {Cadre::Dates, 1, "", novembre, "<avant>|<avant>|0|9/9|"},
        {Cadre::Dates, 1, "31/2", novembre, "refus: " + MessageFormatDate(novembre).toStdString()},
        {Cadre::Dates, 1, "mars", novembre, "refus: " + MessageFormatDate(novembre).toStdString()},
        {Cadre::Dates, 1, "15-3-2024", novembre, "refus: " + MessageFormatDate(novembre).toStdString()},
        {Cadre::Dates, 4, "75", novembre, "75|<avant>|2000-01-01|9/9|75"},
    };
    for (const auto &c : cases) {
        // The quotes around the typed text make an empty entry or surrounding spaces visible in a
        // failure.
        SCOPED_TRACE(QStringLiteral("%1 col %2 '%3' le %4")
                         .arg(int(c.cadre))
                         .arg(c.colonne)
                         .arg(QString::fromUtf8(c.texte), c.aujourdhui.toString(Qt::ISODate))
                         .toStdString());
        const TSaisieModule s = ValideSaisieModule(ReglesDe(c.cadre), c.colonne, QString::fromUtf8(c.texte),
                                                   kDebut, kFin, c.aujourdhui);
        EXPECT_EQ(Decrit(s), c.attendu);
    }
}

TEST(SaisieModulesTest, TheDateFormatWarningNamesTheSeparatorAndTheCurrentYear)
{
    // The year in both examples of the message comes from the date passed in, here 2024. The line
    // breaks are "\r\n" pairs and are compared exactly.
    EXPECT_EQ(
        MessageFormatDate(QDate(2024, 1, 10)).toStdString(),
        "Le format de date est incorrect !\r\n\r\nVeuillez entrer votre date dans les formats suivants : "
        "\r\n\r\njour/mois (exemple : 5/3 pour le 5 mars 2024)\r\nou\r\njour/mois/année (exemple : 5/3/2024 "
        "pour le 5 mars 2024)");
}

TEST(SaisieModulesTest, TendenciesTakeFiveLettersOrNothing)
{
    // An accepted letter is stored in upper case. An accepted empty entry and a refusal both leave
    // Texte empty, so Acceptee has to be compared as well to tell them apart.
    const struct
    {
        const char *texte;
        bool acceptee;
        const char *stocke;
    } cases[] = {{"b", true, "B"}, {"R", true, "R"}, {"", true, ""}, {"e", false, ""}, {"AB", false, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texte);
        const TSaisieModule s = ValideTendanceModule(QString::fromUtf8(c.texte));
        EXPECT_EQ(s.Acceptee, c.acceptee);
        EXPECT_EQ(s.Texte.toStdString(), c.stocke);
        EXPECT_EQ(s.Message.toStdString(), c.acceptee ? "" : "Les valeurs possibles sont : A B C D R");
    }
}

TEST(SaisieModulesTest, DatesShowTheDayTheMonthAbbreviationAndTwoDigitsOfTheYear)
{
    // Indexed by month minus one. June and July share "jui", so the text alone does not identify
    // the month and cannot be converted back to a date.
    const char *const attendus[] = {"jan", "fév", "mar", "avr", "mai", "jui",
                                    "jui", "aou", "sep", "oct", "nov", "dec"};
    // Day 28 exists in each month, February 2009 included, so the loop builds no invalid date. The
    // year 2009 checks that the two digits keep their leading zero.
    for (int mois = 1; mois <= 12; ++mois)
        EXPECT_EQ(DateModuleTexte(TDateTime::FromDate(QDate(2009, mois, 28))).toStdString(),
                  "28 " + std::string(attendus[mois - 1]) + " 09");
    // The day is not padded: 5 March gives "5 mar 24", not "05 mar 24".
    EXPECT_EQ(DateModuleTexte(TDateTime::FromDate(QDate(2024, 3, 5))).toStdString(), "5 mar 24");
    EXPECT_EQ(DateModuleTexte(TDateTime()).toStdString(), "");
}

TEST(SaisieModulesTest, ColumnsFollowTheDatesAndTheLargestThreshold)
{
    // With dates, column 3 is module 2's date and column 4 its result.
    EXPECT_EQ(ModuleDeColonne(3, true), 2);
    EXPECT_TRUE(EstColonneDate(3, true));
    EXPECT_EQ(ModuleDeColonne(4, true), 2);
    EXPECT_FALSE(EstColonneDate(4, true));
    EXPECT_EQ(ModuleDeColonne(3, false), 3);
    EXPECT_FALSE(EstColonneDate(3, false));
    // A setting that is no number gives twelve modules.
    EXPECT_EQ(NombreModulesMax(0), 12);
    EXPECT_EQ(NombreModulesMax(8), 8);
    const struct
    {
        // The count fits one leading column plus the modules kept, doubled with dates: threshold 5
        // gives 6 columns, or 11 with dates. The maximum caps it, so 20 with 12 modules gives 13,
        // and 5 with 4 modules and dates gives 9. Thresholds 0 and 1 still keep two modules,
        // giving 3 and 5.
        int seuil, max;
        bool dates;
        int colonnes;
    } cases[] = {{0, 12, false, 3}, {1, 12, true, 5},    {5, 12, false, 6},
                 {5, 12, true, 11}, {20, 12, false, 13}, {5, 4, true, 9}};
    for (const auto &c : cases)
        EXPECT_EQ(ColonnesModulesGardees(c.seuil, c.max, c.dates), c.colonnes) << c.seuil << " " << c.max;
    // The flags pile up on the same object, so the order of the checks matters. The last two
    // titles are read with both flags set, which shows that daily work takes precedence over
    // evaluation counts.
    TReglesModules r;
    r.TypeTotal = 18;
    EXPECT_EQ(TitreColonneResultat(r).toStdString(), "Résul.");
    EXPECT_EQ(TitreColonneDate(r).toStdString(), "Date");
    r.ComptageEvaluations = true;
    EXPECT_EQ(TitreColonneDate(r).toStdString(), "Tot. Eval.");
    r.TravailJournalier = true;
    EXPECT_EQ(TitreColonneDate(r).toStdString(), "TJ");
    EXPECT_EQ(TitreColonneResultat(r).toStdString(), "BILAN");
}

// The look of a module cell: later rules win, the threshold last.
TEST(SaisieModulesTest, CellColoursFollowTheResultTheTypeAndTheThreshold)
{
    // An invalid colour means the cell has none of its own. It prints as "-" because name() on an
    // invalid QColor gives "#000000", which could not be told from a real black.
    const auto nom = [](const QColor &c) -> std::string {
        return c.isValid() ? c.name().toStdString() : std::string("-");
    };
    const struct
    {
        Cadre cadre;
        const char *pourcentage;
        // Used when the cell is the odd one of its pair: with result 75 and daily work 30, that
        // cell is red for the 30. With result 40 and daily work 80, the result cell is red for the
        // 40.
        const char *travail;
        // True for the odd cell of a pair. A Type17 "NV" is bold and coloured in its result cell,
        // but the date cell beside it stays plain black.
        bool date;
        const char *texte;
        // Beyond the threshold, ground and text take the same grey, even over the yellow of a
        // Type18 "J". Type18 also paints "J" and "V" in the colour of their ground, so the letter
        // does not show.
        bool horsSeuil;
        const char *fond, *texteCouleur;
        bool gras;
    } cases[] = {
        {Cadre::Type8, "40", "", false, "40", false, "-", "#ff0000", false},
        {Cadre::Type8, "75", "", false, "75", false, "-", "#008000", false},
        {Cadre::Type8, "NC", "", false, "NC", false, "-", "#000000", false},
        {Cadre::Type8, "", "", false, "", false, "-", "#000000", false},
        {Cadre::Type15, "B", "", false, "B", false, "-", "#000000", false},
        {Cadre::Type15, "D", "", false, "D", false, "-", "#ff0000", false},
        {Cadre::Travail, "75", "30", true, "30", false, "-", "#ff0000", false},
        {Cadre::Travail, "40", "80", true, "80", false, "-", "#008000", false},
        {Cadre::Travail, "40", "80", false, "40", false, "-", "#ff0000", false},
        {Cadre::Lettres, "A", "", false, "A", false, "-", "#669c34", true},
        {Cadre::Lettres, "R", "", false, "R", false, "-", "#5353ff", true},
        {Cadre::Lettres, "NC", "", false, "NC", false, "-", "#000000", false},
        {Cadre::Type17, "NV", "", false, "NV", false, "-", "#f42611", true},
        {Cadre::Type17, "ECV", "", false, "ECV", false, "-", "#575757", true},
        {Cadre::Type17, "NV", "", true, "5 mar 24", false, "-", "#000000", false},
        {Cadre::Type18, "J", "", false, "J", false, "#ffff00", "#ffff00", false},
        {Cadre::Type18, "V", "", false, "V", false, "#00b050", "#00b050", false},
        {Cadre::Type18, "NC", "", false, "NC", false, "#ffffff", "#000000", false},
        {Cadre::Type18, "J", "", false, "J", true, "#efefef", "#efefef", false},
        {Cadre::Type8, "", "", false, "", true, "#efefef", "#efefef", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1 %2 '%3'").arg(int(c.cadre)).arg(c.pourcentage, c.texte).toStdString());
        TBulletinEleveMatiereModule m;
        m.POURCENTAGE = QString::fromUtf8(c.pourcentage);
        m.TRAVAIL_JOURNALIER = QString::fromUtf8(c.travail);
        const TApparenceModule a =
            ApparenceCelluleModule(ReglesDe(c.cadre), &m, c.date, QString::fromUtf8(c.texte), c.horsSeuil);
        EXPECT_EQ(nom(a.Fond), c.fond);
        EXPECT_EQ(nom(a.Texte), c.texteCouleur);
        EXPECT_EQ(a.Gras, c.gras);
    }
    EXPECT_EQ(nom(CouleurTendance(QStringLiteral("C"))), "#f8930f");
    // As a tendency "R" has no colour, although the same letter has one as a letter-code result
    // above.
    EXPECT_EQ(nom(CouleurTendance(QStringLiteral("R"))), "-");
}

TEST(SaisieModulesTest, ProgressShowsWholePercentagesFromZeroToAHundred)
{
    // A single item leaves no range to measure, so the text is empty instead of a percentage.
    EXPECT_EQ(PourcentageOutilsModules(0, 1).toStdString(), "");
    QStringList quatre;
    // Positions run from 0 to the total minus one, and the values fit a division by that last
    // position: 1 of 4 gives 100 / 3, cut to 33, then 66, and the last gives 100.
    for (int i = 0; i < 4; ++i)
        quatre << PourcentageOutilsModules(i, 4);
    EXPECT_EQ(quatre.join(QLatin1Char('|')).toStdString(), "0 %|33 %|66 %|100 %");
    EXPECT_EQ(PourcentageOutilsModules(599, 600).toStdString(), "100 %");
}

// The evaluation area's choice of panel, the integrated-test layouts, the
// checks of a typed value and the colour lookups.

#include "reportcard/GrilleEvaluations.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Runs tables of plain values through the functions behind the evaluation area: the panel a pupil
// gets, the size of each integrated-test layout, the fate of a typed value and the colour of a
// code. A typed value goes through three calls in order: ValideSaisieEpreuve turns a row and a
// text into a TSaisieEpreuve, AppliqueSaisieEpreuve writes that to a TEpreuveIntegree, and
// ValeurChampEpreuve reads the field back as text. Row numbers tie the parts together, since the
// position of a label in a layout's list is also the row number given to the validation.
const char *NomVue(TVueEvaluation v)
{
    // There is no default branch, so a panel added to the enum must be added here too. Two
    // unlisted panels would both read "?" and compare as equal in the test below.
    switch (v) {
    case TVueEvaluation::PlanApprentissage:
        return "PlanApprentissage";
    case TVueEvaluation::Masquee:
        return "Masquee";
    case TVueEvaluation::UnitesQualification:
        return "UnitesQualification";
    case TVueEvaluation::MomentsCompetences:
        return "MomentsCompetences";
    case TVueEvaluation::EpreuvesAnciennes:
        return "EpreuvesAnciennes";
    case TVueEvaluation::EpreuvesNouvelles:
        return "EpreuvesNouvelles";
    case TVueEvaluation::GrilleSeule:
        return "GrilleSeule";
    }
    return "?";
}

} // namespace

// The rows also fix which rule wins. A teacher looking at a second-year pupil of type 6 still gets
// the learning plan, so that rule comes before the one hiding the area from teachers. With model
// 320 the 3/5/2016 pupil gets MomentsCompetences, where model 300 leaves him GrilleSeule, so the
// model beats the year.
TEST(GrilleEvaluations, ViewChoice)
{
    using V = TVueEvaluation;
    struct Cas
    {
        // The rows are filled by position, and four neighbouring ints can be swapped without a
        // compile error. Keep the order level, type, year, model.
        int niveau, type, annee, modele;
        bool professeur;
        V attendue;
    };
    // Model 300 belongs to neither family.
    const Cas cas[] = {
        // Not qualifying: the first degree gets its learning plan, others nothing.
        {1, 6, 2024, 300, false, V::PlanApprentissage},
        {2, 6, 2024, 300, true, V::PlanApprentissage},
        {3, 2, 2024, 300, false, V::Masquee}, // professional from 4th year only
        {4, 1, 2024, 300, false, V::Masquee}, // general
        {4, 4, 2024, 300, false, V::Masquee}, // technical of transition
        {2, 5, 2024, 300, false, V::PlanApprentissage},
        // Qualifying, the teacher view hides the area.
        {5, 3, 2024, 300, true, V::Masquee},
        // The families of models go first.
        {5, 3, 2024, 352, false, V::UnitesQualification},
        {5, 3, 2024, 67, false, V::MomentsCompetences},
        {3, 5, 2016, 320, false, V::MomentsCompetences},
        // A 5th technical-qualification pupil: older in 2016, newer from 2017.
        {5, 3, 2016, 300, false, V::EpreuvesAnciennes},
        {5, 3, 2017, 300, false, V::EpreuvesNouvelles},
        {5, 3, 2018, 300, false, V::EpreuvesNouvelles},
        // 4th and 6th years keep the older layout in 2017.
        {4, 2, 2017, 300, false, V::EpreuvesAnciennes},
        {6, 2, 2017, 300, false, V::EpreuvesAnciennes},
        {4, 2, 2018, 300, false, V::EpreuvesNouvelles},
        {6, 2, 2018, 300, false, V::EpreuvesNouvelles},
        {4, 2, 2016, 300, false, V::GrilleSeule},
        {7, 3, 2015, 300, false, V::EpreuvesAnciennes},
        {7, 3, 2020, 300, false, V::EpreuvesNouvelles},
        {3, 5, 2020, 300, false, V::EpreuvesNouvelles},
        {3, 5, 2016, 300, false, V::GrilleSeule},
        // Without a card the older layout never shows; the newer one does.
        {5, 3, 2016, 0, false, V::GrilleSeule},
        {6, 2, 2017, 0, false, V::GrilleSeule},
        {5, 3, 2020, 0, false, V::EpreuvesNouvelles},
    };
    for (const Cas &c : cas) {
        // Names the failing row in the output, for example "5/3/2017/300", because the assertion
        // in the loop has the same text for each row.
        SCOPED_TRACE(std::to_string(c.niveau) + "/" + std::to_string(c.type) + "/" + std::to_string(c.annee) +
                     "/" + std::to_string(c.modele) + (c.professeur ? " prof" : ""));
        const V v = ChoixVueEvaluation({c.niveau, c.type, c.annee, c.modele, c.professeur});
        // EXPECT_STREQ compares the characters, not the pointers, and a failure prints the two
        // panel names instead of enum numbers.
        EXPECT_STREQ(NomVue(v), NomVue(c.attendue));
    }
}

TEST(GrilleEvaluations, LayoutColumnsAndRows)
{
    // Both arguments count: model 329 takes the sixth year from 9 columns to 11 but leaves the
    // fifth at 9. The seventh year is checked here with model 329 alone.
    EXPECT_EQ(ColonnesEpreuvesAnciennes(5, 300), 9);
    EXPECT_EQ(ColonnesEpreuvesAnciennes(6, 300), 9);
    EXPECT_EQ(ColonnesEpreuvesAnciennes(6, 329), 11);
    EXPECT_EQ(ColonnesEpreuvesAnciennes(5, 329), 9);
    EXPECT_EQ(ColonnesEpreuvesAnciennes(7, 329), 10);
    EXPECT_EQ(ColonnesEpreuvesNouvelles(7), 5);
    EXPECT_EQ(ColonnesEpreuvesNouvelles(5), 9);
    // The order matters as much as the wording. The result is the last label, so it is row 5 here
    // and row 4 in the newer layout, and the typed-value table below uses these numbers.
    EXPECT_EQ(LignesEpreuvesAnciennes(),
              (QStringList{QStringLiteral("Production ou prestation"), QStringLiteral("Dossier écrit"),
                           QStringLiteral("Epreuve orale"), QStringLiteral("Stage(s)"),
                           QStringLiteral("Divers (CDC, CTA, épreuves sectorielles, ...)"),
                           QStringLiteral("Résultat")}));
    EXPECT_EQ(LignesEpreuvesNouvelles(),
              (QStringList{QStringLiteral("Prestation"), QStringLiteral("Production"),
                           QStringLiteral("Dossier écrit"), QStringLiteral("Epreuve orale"),
                           QStringLiteral("Résultat")}));
    EXPECT_EQ(LibelleTypeEvaluation(kEpreuveFormative), QStringLiteral("formative"));
    EXPECT_EQ(LibelleTypeEvaluation(kEpreuveCertificative), QStringLiteral("certificative"));
    // This kind has no label. QString() also matches an empty string that is not null, since Qt
    // compares the two as equal.
    EXPECT_EQ(LibelleTypeEvaluation(kEpreuveUAA), QString());
    // The flag picks the pair of letters, R and E for the older layout, O and N for the newer. A
    // result of -1 gives an empty text instead of a letter.
    EXPECT_EQ(TexteResultatEpreuve(false, 1), QStringLiteral("R"));
    EXPECT_EQ(TexteResultatEpreuve(false, 0), QStringLiteral("E"));
    EXPECT_EQ(TexteResultatEpreuve(true, 1), QStringLiteral("O"));
    EXPECT_EQ(TexteResultatEpreuve(true, 0), QStringLiteral("N"));
    EXPECT_EQ(TexteResultatEpreuve(true, -1), QString());
}

// Each typed value against its row: what is stored, or the message.
TEST(GrilleEvaluations, TypedValuesAndTheirMessages)
{
    const QString tbbsi = QStringLiteral("Les valeurs autorisées sont : TB - B - S - I");
    const QString re = QStringLiteral("Les valeurs autorisées sont : R(éussite) ou E(chec)");
    const QString croix = QStringLiteral("Les valeurs autorisées sont : X (une croix)");
    const QString on = QStringLiteral("Les valeurs autorisées sont : O(ui) ou N(on)");
    struct Cas
    {
        bool nouvelle;
        int ligne;
        const char *tape;
        bool acceptee;
        const char *stocke; // field value after the edit (result as its letter)
        // An empty message goes with each accepted row. A refused row must give the exact list of
        // values allowed for its kind of field.
        QString message;
    };
    // Accepted text is trimmed and put in capitals before it is stored: " s " becomes "S" and "tb"
    // becomes "TB". An empty text is accepted as well and clears the field.
    const Cas cas[] = {
        {false, 0, "b", true, "B", {}}, {false, 0, "tb", true, "TB", {}},  {false, 3, " s ", true, "S", {}},
        {false, 4, "I", true, "I", {}}, {false, 1, "X", false, "", tbbsi}, {false, 2, "A", false, "", tbbsi},
        {false, 0, "", true, "", {}},   {false, 5, "r", true, "R", {}},    {false, 5, "E", true, "E", {}},
        {false, 5, "O", false, "", re}, {false, 5, "", true, "", {}},      {true, 0, "x", true, "X", {}},
        {true, 3, "X", true, "X", {}},  {true, 1, "TB", false, "", croix}, {true, 4, "o", true, "O", {}},
        {true, 4, "n", true, "N", {}},  {true, 4, "R", false, "", on},     {true, 4, "", true, "", {}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nouvelle ? "newer " : "older ") + std::to_string(c.ligne) + " '" + c.tape +
                     "'");
        const TSaisieEpreuve s = ValideSaisieEpreuve(c.nouvelle, c.ligne, QString::fromUtf8(c.tape));
        EXPECT_EQ(s.Acceptee, c.acceptee);
        EXPECT_EQ(s.Message, c.message);
        // The record starts with a known content, result 1 and "old" in the other fields, so that
        // a refused entry can be told from one that cleared or replaced the field.
        TEpreuveIntegree r;
        r.Resultat = 1;
        r.CoteProduction = r.CoteDossier = r.CoteOrale = r.CoteStage = r.CoteDivers = r.CotePrestation =
            QStringLiteral("old");
        // Applied on purpose even when the entry was refused, because the function itself has to
        // leave the record alone in that case. Typing "O" in older row 5 keeps result 1, which
        // reads back as "R".
        AppliqueSaisieEpreuve(r, s, c.nouvelle);
        if (c.acceptee)
            EXPECT_EQ(ValeurChampEpreuve(r, s.Champ, c.nouvelle), QString::fromUtf8(c.stocke));
        else
            EXPECT_EQ(ValeurChampEpreuve(r, s.Champ, c.nouvelle), s.Champ == TChampEpreuve::Resultat
                                                                      ? TexteResultatEpreuve(c.nouvelle, 1)
                                                                      : QStringLiteral("old"));
    }
    // Rows map to their own field in each layout; nothing else changes.
    const TChampEpreuve anciens[] = {TChampEpreuve::Production, TChampEpreuve::Dossier,
                                     TChampEpreuve::Orale,      TChampEpreuve::Stage,
                                     TChampEpreuve::Divers,     TChampEpreuve::Resultat};
    const TChampEpreuve nouveaux[] = {TChampEpreuve::Prestation, TChampEpreuve::Production,
                                      TChampEpreuve::Dossier, TChampEpreuve::Orale, TChampEpreuve::Resultat};
    // Only the target field is checked here, so an empty text will do. The index is streamed to
    // show which row failed, as these loops have no trace.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ValideSaisieEpreuve(false, i, {}).Champ, anciens[i]) << i;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ValideSaisieEpreuve(true, i, {}).Champ, nouveaux[i]) << i;
    TEpreuveIntegree r;
    AppliqueSaisieEpreuve(r, ValideSaisieEpreuve(true, 0, QStringLiteral("x")), true);
    EXPECT_EQ(r.CotePrestation, QStringLiteral("X"));
    // Row 0 is Production in the older layout and Prestation in the newer. A mix-up of the two
    // would put the cross in this field.
    EXPECT_TRUE(r.CoteProduction.isEmpty());
    // Emptying the result stores none (-1, NULL in the table).
    r.Resultat = 1;
    AppliqueSaisieEpreuve(r, ValideSaisieEpreuve(true, 4, QString()), true);
    EXPECT_EQ(r.Resultat, -1);
    // Rows outside the layout are refused without a message.
    EXPECT_FALSE(ValideSaisieEpreuve(true, 5, QStringLiteral("X")).Acceptee);
    // Row 5 just above is the result in the older layout but lies past the newer one's last row,
    // 4. Here the row is below zero, which must be refused too.
    EXPECT_FALSE(ValideSaisieEpreuve(false, -1, QStringLiteral("B")).Acceptee);
    EXPECT_EQ(MessageEpreuveSansDefinition(),
              QStringLiteral("Veuillez définir les matières concernée par cette évaluation."));
}

TEST(GrilleEvaluations, ColourLookups)
{
    // The QColor constructor used here takes 0xRRGGBB and ignores the alpha bits, so these
    // six-digit values are opaque colours.
    EXPECT_EQ(CouleurAppreciation(QStringLiteral("TB")), QColor(0xB7FFB1));
    EXPECT_EQ(CouleurAppreciation(QStringLiteral("B")), QColor(0xE1FFB1));
    EXPECT_EQ(CouleurAppreciation(QStringLiteral("S")), QColor(0xFDFFB1));
    EXPECT_EQ(CouleurAppreciation(QStringLiteral("F")), QColor(0xFEE8B2));
    EXPECT_EQ(CouleurAppreciation(QStringLiteral("I")), QColor(0xFFB5B0));
    // The lookup is sensitive to case, so "tb" falls back to white. Typed values are put in
    // capitals before they are stored, which keeps them within the codes known here.
    EXPECT_EQ(CouleurAppreciation(QStringLiteral("tb")), QColor(Qt::white));
    EXPECT_EQ(CouleurAppreciation(QString()), QColor(Qt::white));

    struct Cas
    {
        const char *code;
        // The background for the light and for the full variant. Some codes, such as "j", use one
        // colour for both.
        QRgb clair, fonce;
    };
    const Cas cas[] = {{"V", 0x8BE8B3, 0x00B050}, {"j", 0xFFFF00, 0xFFFF00}, {"O", 0xFFC000, 0xFFC000},
                       {"B", 0x8DD5EF, 0x00B0F0}, {"a", 0xAEAAAA, 0xAEAAAA}, {"nc", 0xFFFFFF, 0xFFFFFF}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.code);
        const QString code = QString::fromLatin1(c.code);
        EXPECT_EQ(CouleurFondCodeModule(code, true), QColor(c.clair));
        EXPECT_EQ(CouleurFondCodeModule(code, false), QColor(c.fonce));
        // In the light variant the text has the same colour as the background: "V" gives 0x8BE8B3
        // for both. In the full variant the text is black.
        EXPECT_EQ(CouleurTexteCodeModule(code, true), QColor(c.clair));
        EXPECT_EQ(CouleurTexteCodeModule(code, false), QColor(Qt::black));
    }
    // An unknown code gets white for text and background in both variants. "VV" shows that the
    // whole code is compared, not just its first letter.
    for (const char *hors : {"X", "", "VV"}) {
        SCOPED_TRACE(hors);
        for (bool clair : {true, false}) {
            EXPECT_EQ(CouleurFondCodeModule(QString::fromLatin1(hors), clair), QColor(Qt::white));
            EXPECT_EQ(CouleurTexteCodeModule(QString::fromLatin1(hors), clair), QColor(Qt::white));
        }
    }
}

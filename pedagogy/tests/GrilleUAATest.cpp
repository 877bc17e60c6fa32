// The qualifying units' grid: the model table (a later line wins), the entry
// rules of answers, dates and company grades, and the stored rows.

#include "pedagogy/GrilleUAA.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "internships/Class_EvaluationsStages.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "pedagogy/tests/FixtureGrilleUAA.h"

#include <gtest/gtest.h>

using namespace FixtureGrilleUAA;

// Checks the lookup from a model number to the heading, the answer line, the entry mode and the
// company flag. Mode 1 goes with O and N, mode 2 with A and NA, mode 0 with no units at all.
TEST(GrilleUAATable, ChaqueModeleDonneSonEnteteSesReponsesEtSonMode)
{
    // Texts are compared exactly, so the spacing counts: the UAA models of mode 2 expect "A / NA",
    // the EAC ones "A/NA". The company flag does not depend on the mode: 511 has units without it,
    // 514 units with it, 526 the flag without units. Unlisted numbers such as 0 give empty texts
    // and mode 0.
    const struct
    {
        int modele;
        const char16_t *entete;
        const char16_t *ligne;
        int mode;
        bool entreprise;
    } cas[] = {
        {511, u"UAA N°", u"O - N", 1, false},
        {514, u"UAA N°", u"O - N", 1, true},
        {521, u"UAA N°", u"O - N", 1, false},
        {524, u"UAA N°", u"O - N", 1, true},
        {339, u"UAA N°", u"O - N", 1, false},
        // Listed on the first two lines: the second wins.
        {527, u"UQ N°", u"O - N", 1, false},
        {528, u"UQ N°", u"O - N", 1, true},
        {1004, u"UAA N°", u"A / NA", 2, false},
        {1007, u"UAA N°", u"A / NA", 2, false},
        {1009, u"UAA N°", u"A / NA", 2, false},
        {510, u"EAC N°", u"A/NA", 2, false},
        {513, u"EAC N°", u"A/NA", 2, true},
        {520, u"EAC N°", u"A/NA", 2, false},
        {523, u"EAC N°", u"A/NA", 2, true},
        {1003, u"EAC N°", u"A/NA", 2, false},
        {1006, u"EAC N°", u"A/NA", 2, false},
        {1010, u"EAC N°", u"A/NA", 2, false},
        // No units: the panel is hidden; 526 has the company evaluation alone.
        {526, u"", u"", 0, true},
        {320, u"", u"", 0, false},
        {0, u"", u"", 0, false},
        {1005, u"", u"", 0, false},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(std::to_string(k.modele));
        const GrilleUAA::TModeleGrille g = GrilleUAA::ModeleGrille(k.modele);
        EXPECT_EQ(g.Entete, QString::fromUtf16(k.entete));
        EXPECT_EQ(g.LigneReponses, QString::fromUtf16(k.ligne));
        EXPECT_EQ(g.Mode, k.mode);
        // Visibility has no column of its own in the table because it must follow from the mode: 0
        // hides the panel, 1 and 2 show it.
        EXPECT_EQ(g.Visible(), k.mode != 0);
        EXPECT_EQ(GrilleUAA::EvaluationEntreprise(k.modele), k.entreprise);
    }
}

// Both validators return the text to store, trimmed and in capitals, or no value when the entry is
// refused. An empty string is an accepted entry, so callers must tell it apart from a missing
// value.
TEST(GrilleUAARegles, ReponsesEtCotesEntrepriseAdmises)
{
    // The admitted letters depend on the mode: "NA" is refused in mode 1 and kept in mode 2, "O"
    // the other way round. The whole word "oui" is refused although the message shows O(ui), and
    // three blanks are trimmed to an accepted empty answer.
    const struct
    {
        int mode;
        const char *texte;
        const char *attendu; // null: refused
    } reponses[] = {{1, "o", "O"},     {1, " N ", "N"},    {1, "", ""},         {1, "   ", ""},
                    {1, "A", nullptr}, {1, "NA", nullptr}, {1, "oui", nullptr}, {2, "a", "A"},
                    {2, "na", "NA"},   {2, "O", nullptr},  {2, "N", nullptr},   {2, "", ""}};
    for (const auto &r : reponses) {
        SCOPED_TRACE(std::to_string(r.mode) + " " + r.texte);
        const std::optional<QString> v = GrilleUAA::ValideReponse(r.mode, QString::fromLatin1(r.texte));
        // Stops the test if acceptance and expectation differ, so that below, a value that is
        // present has an expected text to be compared with.
        ASSERT_EQ(v.has_value(), r.attendu != nullptr);
        if (v)
            EXPECT_EQ(*v, QString::fromLatin1(r.attendu));
    }
    // The five grades are TB, B, S, F and I. "T" and "TBB" are refused, so the match is on the
    // whole text and not on its beginning, and "A", valid as a unit answer in mode 2, is no
    // company grade.
    const struct
    {
        const char *texte;
        const char *attendu;
    } cotes[] = {{"tb", "TB"}, {"b", "B"},     {" s", "S"},      {"F", "F"},    {"i", "I"},
                 {"", ""},     {"A", nullptr}, {"TBB", nullptr}, {"T", nullptr}};
    for (const auto &c : cotes) {
        SCOPED_TRACE(c.texte);
        const std::optional<QString> v = GrilleUAA::ValideCoteEntreprise(QString::fromLatin1(c.texte));
        ASSERT_EQ(v.has_value(), c.attendu != nullptr);
        if (v)
            EXPECT_EQ(*v, QString::fromLatin1(c.attendu));
    }
    EXPECT_EQ(GrilleUAA::MessageReponses(1), QStringLiteral("Les valeurs autorisées sont : O(ui) - N(on)"));
    EXPECT_EQ(GrilleUAA::MessageReponses(2),
              QStringLiteral("Les valeurs autorisées sont : A (Acquis) - NA (Non Acquis)"));
}

// ValideDate returns the reason for a refusal and hands the date back through its last argument. A
// date needs the successful answer of its mode, O in mode 1 or A in mode 2; any other answer gives
// SansReponse, even when the date itself is good.
TEST(GrilleUAARegles, DatesDobtention)
{
    // The last day allowed, itself included: 30/06/2025 is kept and 01/07/2025 is refused as
    // Incorrecte, with the same code as a text that is no date.
    const TDateTime fin = MakeDate(30, 6, 2025);
    const struct
    {
        int mode;
        const char *reponse;
        const char *texte;
        GrilleUAA::TRefusDate refus;
        int jour, mois, annee; // the date kept; 0: none
    } cas[] = {
        {1, "O", "15/05/2025", GrilleUAA::TRefusDate::Aucun, 15, 5, 2025},
        {1, "O", "30/06/2025", GrilleUAA::TRefusDate::Aucun, 30, 6, 2025},
        {1, "O", "01/07/2025", GrilleUAA::TRefusDate::Incorrecte, 0, 0, 0},
        {1, "O", "32/01/2025", GrilleUAA::TRefusDate::Incorrecte, 0, 0, 0},
        {1, "O", "demain", GrilleUAA::TRefusDate::Incorrecte, 0, 0, 0},
        {1, "N", "15/05/2025", GrilleUAA::TRefusDate::SansReponse, 0, 0, 0},
        {1, "", "15/05/2025", GrilleUAA::TRefusDate::SansReponse, 0, 0, 0},
        {1, "A", "15/05/2025", GrilleUAA::TRefusDate::SansReponse, 0, 0, 0},
        {2, "A", "15/05/2025", GrilleUAA::TRefusDate::Aucun, 15, 5, 2025},
        {2, "NA", "15/05/2025", GrilleUAA::TRefusDate::SansReponse, 0, 0, 0},
        {2, "O", "15/05/2025", GrilleUAA::TRefusDate::SansReponse, 0, 0, 0},
        // A blank date clears, whatever the answer.
        {1, "N", "  ", GrilleUAA::TRefusDate::Aucun, 0, 0, 0},
    };
    for (const auto &k : cas) {
        SCOPED_TRACE(std::string(k.reponse) + " " + k.texte);
        // A start value that none of the cases expects, so that a date left alone can be told from
        // one that was cleared or replaced.
        TDateTime date = MakeDate(1, 1, 2000);
        EXPECT_EQ(GrilleUAA::ValideDate(k.mode, QString::fromLatin1(k.reponse), QString::fromLatin1(k.texte),
                                        fin, date),
                  k.refus);
        // Three outcomes: a refusal leaves the caller's date as it was, a blank text sets it to 0,
        // and an accepted text sets the day read. The blank case passes with the answer "N", so
        // blankness has to be decided before the answer is looked at.
        if (k.refus != GrilleUAA::TRefusDate::Aucun)
            EXPECT_EQ(date, MakeDate(1, 1, 2000));
        else if (k.jour == 0)
            EXPECT_EQ(date.Value(), 0);
        else
            EXPECT_EQ(date, MakeDate(k.jour, k.mois, k.annee));
    }
    EXPECT_EQ(GrilleUAA::MessageDateSansReponse(1),
              QStringLiteral("Une date d'obtention n'est possible que si l'élève a obtenu une UUA.\r\n"
                             "Veuillez introduire dans la ligne supérieure si l'élève a obtenu son UUA"));
    // Fixes the closing line of the message, line break included, and leaves its beginning open.
    EXPECT_TRUE(GrilleUAA::MessageDateIncorrecte().endsWith(
        QStringLiteral("- le format de date est le suivant : JJ/MM/AAAA\r\n")));
}

TEST(GrilleUAARegles, CriteresDeLentreprise)
{
    const QStringList l = GrilleUAA::LibellesCriteres();
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l.at(2), QStringLiteral("Aptitude générale de travail"));
    const int criteres[] = {1, 2, 0, 3, 4, 5, 6, 7};
    for (int ligne = 1; ligne <= 8; ++ligne) {
        SCOPED_TRACE(ligne);
        EXPECT_EQ(GrilleUAA::CritereLigne(ligne), criteres[ligne - 1]);
        // The way back is checked for real criteria alone, since 0 stands for no criterion and has
        // no line to return to.
        if (criteres[ligne - 1])
            EXPECT_EQ(GrilleUAA::LigneCritere(criteres[ligne - 1]), ligne);
    }
    // Lines outside 1 to 8 give 0 as well, so a caller cannot tell them from the heading.
    EXPECT_EQ(GrilleUAA::CritereLigne(0), 0);
    EXPECT_EQ(GrilleUAA::CritereLigne(9), 0);
}

using GrilleUAAStockee = GrilleUAAFixture;

// ModeleEleve must find the model number through the pupil's stored card: three models are set in
// turn, then the cards are removed and the answer has to be 0.
TEST_F(GrilleUAAStockee, LeModeleVientDeLaCarteDeLeleve)
{
    for (int m : {527, 1004, 320}) {
        SCOPED_TRACE(m);
        // The returned pointer is only checked; the assertions go through the fixture's own eleve,
        // which this call sets.
        ASSERT_NE(EleveAvecModele(m), nullptr);
        EXPECT_EQ(GrilleUAA::ModeleEleve(*eleve), m);
    }
    // A pupil without a card has no grid.
    Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE_MATIERE"), {});
    // The rows per subject and per period go first, the card itself last.
    Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE_PERIODE"), {});
    Execute(QStringLiteral("DELETE FROM BULLETIN_ELEVE"), {});
    // Model 527 is asked for again, yet 0 is expected, so the number has to come from the card.
    // The pupil must still load, as eleve is dereferenced next.
    EleveAvecModele(527);
    EXPECT_EQ(GrilleUAA::ModeleEleve(*eleve), 0);
}

// Each entry updates the unit's single row of this year; last year's rows
// show under this year's until the unit has a row this year.
TEST_F(GrilleUAAStockee, EnregistrementsEtAnneePrecedente)
{
    // Three rows of last year are laid down for units 1 to 3, then unit 2 alone gets entries this
    // year. That leaves units covered by last year only, one covered by both years, and others by
    // neither.
    ASSERT_NE(EleveAvecModele(339), nullptr);
    InsereUnitePrecedente(900001, 1, QStringLiteral("O"), QStringLiteral(""), QDate(2024, 5, 20));
    InsereUnitePrecedente(900002, 2, QStringLiteral("N"), QStringLiteral("O"), QDate(2024, 6, 1));
    InsereUnitePrecedente(900003, 3, QStringLiteral("O"), QString(), QDate());

    // The flag picks the answer: true writes the second, false the first. The three calls touch
    // different fields of one row and keep what the others wrote, which ends as N, O, 03/03/2025.
    GrilleUAA::EnregistreReponse(*eleve, 2, true, QStringLiteral("O"));
    GrilleUAA::EnregistreDate(*eleve, 2, MakeDate(3, 3, 2025));
    GrilleUAA::EnregistreReponse(*eleve, 2, false, QStringLiteral("N"));
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", "03/03/2025"}));
    // Three rows of last year plus one of this year: a call that inserted instead of updating
    // would raise the count.
    EXPECT_EQ(CompteUnites(), 4);
    // An empty TDateTime clears the stored date and leaves both answers in place.
    GrilleUAA::EnregistreDate(*eleve, 2, TDateTime());
    EXPECT_EQ(Unite(kAnneeUAA, 2), (QStringList{"N", "O", ""}));
    GrilleUAA::EnregistreDate(*eleve, 2, MakeDate(4, 3, 2025));

    // Read again from the database.
    EleveAvecModele(339);
    // The pupil was loaded again just before, so the cells show what was stored and not what the
    // entries left in memory.
    const auto c = GrilleUAA::Cellules(eleve->GetEvaluationsQualifications(),
                                       eleve->GetEvaluationsQualificationsPrecedentes());
    // Unit n takes columns 2(n-1) and 2(n-1)+1, so unit 2 has columns 2 and 3. The date stands
    // beside the successful answer: unit 1 shows it in column 0, unit 2 in column 3. This year's
    // row replaces last year's as a whole, hence 04/03/2025 and not 01/06/2024 in column 3.
    // Columns 6 and 13 belong to units without a row.
    const struct
    {
        int colonne;
        const char *reponse;
        const char *date;
        int annee; // of the row shown; 0: none
    } attendu[] = {
        {0, "O", "20/05/2024", kAnneeUAA - 1},
        {1, "", "", kAnneeUAA - 1},
        {2, "N", "", kAnneeUAA},
        {3, "O", "04/03/2025", kAnneeUAA},
        {4, "O", "", kAnneeUAA - 1},
        {5, "", "", kAnneeUAA - 1},
        {6, "", "", 0},
        {13, "", "", 0},
    };
    for (const auto &a : attendu) {
        SCOPED_TRACE(a.colonne);
        EXPECT_EQ(c[a.colonne].Reponse, QString::fromLatin1(a.reponse));
        EXPECT_EQ(c[a.colonne].Date, QString::fromLatin1(a.date));
        if (a.annee == 0)
            EXPECT_EQ(c[a.colonne].Ligne, nullptr);
        else
            ASSERT_NE(c[a.colonne].Ligne, nullptr) << a.colonne;
        // Skips the columns where no row is expected, whose Ligne is null.
        if (c[a.colonne].Ligne)
            EXPECT_EQ(c[a.colonne].Ligne->ANNEE_SCOLAIRE, a.annee);
    }
    // Without last year's list, only this year's unit 2.
    const auto seule = GrilleUAA::Cellules(eleve->GetEvaluationsQualifications(), nullptr);
    // A null second list is accepted. Unit 1 has a row last year only, so its cell is now empty.
    EXPECT_EQ(seule[0].Ligne, nullptr);
    EXPECT_EQ(seule[3].Reponse, QStringLiteral("O"));
}

// A company grade is identified by pupil, period and criterion. Entering TB and then F for period
// 2, criterion 5 must rewrite one row, so the four calls of this test leave two rows.
TEST_F(GrilleUAAStockee, CotesDeLentrepriseUneLigneParPeriodeEtCritere)
{
    ASSERT_NE(EleveAvecModele(513), nullptr);
    GrilleUAA::EnregistreCoteEntreprise(*eleve, 2, 5, QStringLiteral("TB"));
    GrilleUAA::EnregistreCoteEntreprise(*eleve, 2, 5, QStringLiteral("F"));
    GrilleUAA::EnregistreCoteEntreprise(*eleve, 4, 1, QStringLiteral("I"));
    EXPECT_EQ(CoteEntreprise(2, 5), QVariant(QStringLiteral("F")));
    EXPECT_EQ(CoteEntreprise(4, 1), QVariant(QStringLiteral("I")));
    // Emptied, the row stays with an empty grade.
    GrilleUAA::EnregistreCoteEntreprise(*eleve, 4, 1, QString());
    EXPECT_EQ(CoteEntreprise(4, 1).toString(), QString());
    // An invalid QVariant also gives an empty string, so the line above would pass without a row;
    // isValid is what shows that the row is still there.
    EXPECT_TRUE(CoteEntreprise(4, 1).isValid());
    EXPECT_EQ(
        Ligne(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_STAGE WHERE ELEVE_ID = ?"), {premier.eleveId})
            .value(0)
            .toInt(),
        2);
}

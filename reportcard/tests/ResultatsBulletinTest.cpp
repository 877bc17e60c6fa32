/*
 * Checks the text and status helpers behind a report card against literal tables. Each table pairs
 * the inputs with the exact text, flag or status wanted, and a loop feeds the rows to one or two
 * helpers. SCOPED_TRACE names the row, and EXPECT_EQ lets the following rows run after a mismatch.
 * The tests share no state, so rows can be added or reordered freely.
 */
#include "reportcard/CommentairesBulletin.h"
#include "reportcard/ResultatsBulletin.h"

#include <gtest/gtest.h>

#include <QDate>
#include <string>

namespace {

struct CasIdentite
{
    const char *sexe;
    int niveau;
    const char *age;
};

TEST(ResultatsBulletin, EnteteAjouteLaNaissanceJusquAuDeuxiemeNiveau)
{
    const TDateTime naissance = TDateTime::FromDate(QDate(2011, 3, 7));
    // Levels 2 and 3 sit on either side of the limit: 2 still shows the birth date, 3 shows the
    // age alone. "G" at level 0 gives "né", like "M".
    const CasIdentite cas[] = {
        {"F", 1, "13 ans (née le 07/03/2011)"},
        {"M", 2, "13 ans (né le 07/03/2011)"},
        {"G", 0, "13 ans (né le 07/03/2011)"},
        {"F", 3, "13 ans"},
        {"M", 6, "13 ans"},
    };
    for (const CasIdentite &c : cas) {
        SCOPED_TRACE(std::string(c.sexe) + std::to_string(c.niveau));
        const TIdentiteTextes t = TextesIdentite(QStringLiteral("DUPONT"), QStringLiteral("Léa"),
                                                 QStringLiteral("1re A"), 13, c.niveau,
                                                 QString::fromLatin1(c.sexe), naissance);
        EXPECT_EQ(t.Nom, QStringLiteral("DUPONT Léa"));
        EXPECT_EQ(t.Classe, QStringLiteral("1re A"));
        // The expected age holds an accented letter in UTF-8, which fromLatin1 would turn into two
        // characters.
        EXPECT_EQ(t.Age, QString::fromUtf8(c.age));
    }
}

struct CasPourcentage
{
    float pourcentage;
    bool echec70;
    const char *texte;
    const char *avertissement;
};

TEST(ResultatsBulletin, PourcentageAnnuelEtAvertissementDesHeures)
{
    // The warning needs both the flag and at least 50: 50.0 with the flag gives it, 49.9 with the
    // flag does not, nor does 62.5 without it. One decimal is kept at most, so 71.234 shows 71,2
    // and 50.0 shows 50.
    const CasPourcentage cas[] = {
        {62.5F, false, "Pourcentage Annuel : 62,5%", ""},
        {50.0F, true, "Pourcentage Annuel : 50%", "Echec dans plus de 70% des heures"},
        {49.9F, true, "Pourcentage Annuel : 49,9%", ""},
        {71.234F, true, "Pourcentage Annuel : 71,2%", "Echec dans plus de 70% des heures"},
        {100.0F, false, "Pourcentage Annuel : 100%", ""},
    };
    for (const CasPourcentage &c : cas) {
        SCOPED_TRACE(c.texte);
        EXPECT_EQ(TextePourcentageAnnuel(c.pourcentage), QString::fromUtf8(c.texte));
        EXPECT_EQ(TexteAvertissementHeures(c.pourcentage, c.echec70), QString::fromUtf8(c.avertissement));
    }
}

TEST(ResultatsBulletin, PourcentageDeuxDecimalesAvecVirgule)
{
    EXPECT_EQ(TextePourcentageDeuxDecimales(62.5), QStringLiteral("62,50 %"));
    // 7.125 is exact in binary, so this is a true tie: it must go up to 7,13, where rounding to
    // even would give 7,12.
    EXPECT_EQ(TextePourcentageDeuxDecimales(7.125), QStringLiteral("7,13 %"));
    EXPECT_EQ(TextePourcentageDeuxDecimales(0), QStringLiteral("0,00 %"));
}

struct CasDecision
{
    int code;
    int annee;
    bool restrictionConseil;
    bool aob;
    bool ajourne;
};

TEST(ResultatsBulletin, AffichageDesEntreesSelonLaDecision)
{
    // For code 2 the year decides: 2015 gives the restriction, 2016 the other panel.
    const CasDecision cas[] = {
        {2, 2015, true, false, false}, {2, 2016, false, true, false}, {3, 2020, false, false, true},
        {30, 2010, false, false, true}, {1, 2015, false, false, false}, {24, 2020, false, false, false},
    };
    for (const CasDecision &c : cas) {
        SCOPED_TRACE(std::to_string(c.code) + "/" + std::to_string(c.annee));
        const TAffichageDecision a = AffichageDecision(c.code, c.annee);
        EXPECT_EQ(a.RestrictionConseil, c.restrictionConseil);
        EXPECT_EQ(a.PanneauAOB, c.aob);
        EXPECT_EQ(a.Ajourne, c.ajourne);
    }
}

struct CasStatut
{
    const char *cote;
    bool echec;
    bool sousSoixante;
    TStatutCarte attendu;
};

TEST(CommentairesBulletin, StatutDesCartesParCote)
{
    // The flags settle the numbers: "8" fails through echec, "11" is weak through sousSoixante.
    // "F" fails with both flags false.
    const CasStatut cas[] = {
        {"", false, false, StatutAucun},    {"NC", false, false, StatutAucun}, {"nc", false, false, StatutAucun},
        {"TB", false, false, StatutReussi}, {"B", false, false, StatutReussi}, {"S", false, false, StatutFaible},
        {"F", false, false, StatutEchec},   {"I", true, false, StatutEchec},   {"ABS", false, false, StatutAucun},
        {"8", true, false, StatutEchec},    {"11", false, true, StatutFaible}, {"12", false, false, StatutReussi},
        {"12,5", false, false, StatutReussi},
    };
    for (const CasStatut &c : cas) {
        SCOPED_TRACE(c.cote);
        EXPECT_EQ(StatutCote(QString::fromUtf8(c.cote), c.echec, c.sousSoixante), c.attendu);
    }
}

} // namespace

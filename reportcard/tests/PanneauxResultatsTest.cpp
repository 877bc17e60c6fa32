/*
 * Checks which result panels are shown for a class, from tables of situations with their expected
 * answers. Each row fills a new TSituationPanneaux, and the functions called return plain values
 * without a database. The first test covers the attestation panel alone, the second the full set
 * of visibility flags.
 */
#include "reportcard/PanneauxResultats.h"

#include <gtest/gtest.h>

namespace {

struct CasAttestation
{
    const char *code;
    int annee;
    int niveau;
    bool article45;
    int modele;
    bool attendu;
};

// Rows come in pairs around a limit. "1 C" changes between 2007 and 2008, "R DQ 5 P" between 2022
// and 2023, "R DQ 6 TQ" between 2024 and 2025, while "R DQ 4 P" goes the other way, shown in 2021
// and hidden in 2022. For "4 TQ" article45 alone makes the difference, and model 352 counts in
// year 6 but not in year 5.
TEST(PanneauxResultats, AttestationParClasseEtAnnee)
{
    const CasAttestation cas[] = {
        {"1 C", 2007, 1, false, 1, false},
        {"1 C", 2008, 1, false, 1, true},
        {"1 D4 2 P", 2010, 1, false, 1, false},
        {"1 D4 2 P", 2030, 2, false, 1, false},
        {"4 TQ", 2015, 4, false, 1, false},
        {"4 TQ", 2015, 4, true, 1, true},
        {"R DQ 4 P", 2021, 4, false, 1, true},
        {"R DQ 4 P", 2022, 4, false, 1, false},
        {"1 DQ 4 TQ", 2022, 4, false, 1, false},
        {"R DQ 5 P", 2022, 5, false, 1, false},
        {"R DQ 5 P", 2023, 5, false, 1, true},
        {"R DQ 6 TQ", 2024, 6, false, 1, false},
        {"R DQ 6 TQ", 2025, 6, false, 1, true},
        {"6 TQ", 2015, 6, false, 352, true},
        {"5 TQ", 2015, 5, false, 352, false},
        {"7 P", 2015, 7, false, 812, true},
    };
    for (const CasAttestation &c : cas) {
        SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.annee));
        TSituationPanneaux s;
        s.classeCode = QString::fromUtf8(c.code);
        s.anneeScolaire = c.annee;
        s.niveauClasse = c.niveau;
        s.article45 = c.article45;
        s.modele = c.modele;
        s.deliberation = true;
        EXPECT_EQ(PanneauAttestationVisible(s), c.attendu);
        // The same situation outside deliberation must hide the panel, whatever the row expects.
        s.deliberation = false;
        EXPECT_FALSE(PanneauAttestationVisible(s));
    }
}

struct CasPanneaux
{
    const char *nom;
    int modele;
    int typeTotal;
    bool deliberation;
    bool sciences;
    bool histoire;
    // Filled by position in the table, so the order of the members of TPanneauxVisibles must not
    // change without the rows.
    TPanneauxVisibles attendu;
};

// Neighbouring rows isolate one input: model 100 differs from the row before it only by the model,
// and loses the last flag.
TEST(PanneauxResultats, PanneauxParModeleEtMode)
{
    // A class code without attestation so that the decision row shows in deliberation.
    const CasPanneaux cas[] = {
        {"ordinaire, ensembles (type 2)", 1, 2, false, true, true, {true, true, false, false, false, false, false}},
        {"ordinaire, type 6 modèle 33", 33, 6, false, false, false, {true, true, false, false, false, false, false}},
        {"ordinaire, type 6 autre modèle", 34, 6, false, true, true, {false, false, false, false, false, false, false}},
        {"délibération, sciences et histoire", 1, 1, true, true, true, {false, true, true, false, false, true, true}},
        {"délibération, sans matières", 1, 1, true, false, false, {false, false, false, false, false, true, true}},
        {"délibération, modèle 100", 100, 1, true, false, false, {false, false, false, false, false, true, false}},
        {"délibération, spécialisé 339", 339, 1, true, false, false, {false, false, false, false, true, false, false}},
        {"délibération, spécialisé 11", 11, 1, true, false, true, {false, false, true, false, true, false, false}},
        {"délibération, spécialisé 1000", 1000, 2, true, false, false, {true, true, false, false, true, false, false}},
    };
    for (const CasPanneaux &c : cas) {
        SCOPED_TRACE(c.nom);
        TSituationPanneaux s;
        // Class, year and level stay fixed, so differences between rows come from the model, total
        // type, mode and subjects.
        s.classeCode = QStringLiteral("1 D4 2 P");
        s.anneeScolaire = 2020;
        s.niveauClasse = 1;
        s.modele = c.modele;
        s.typeTotal = c.typeTotal;
        s.deliberation = c.deliberation;
        s.matiereSciences = c.sciences;
        s.matiereHistoireGeo = c.histoire;
        const TPanneauxVisibles v = PanneauxVisibles(s);
        // Compared one by one, so a failure names the panel concerned.
        EXPECT_EQ(v.moyennesEnsembles, c.attendu.moyennesEnsembles);
        EXPECT_EQ(v.moyenneSciences, c.attendu.moyenneSciences);
        EXPECT_EQ(v.moyenneHistoireGeo, c.attendu.moyenneHistoireGeo);
        EXPECT_EQ(v.resultat1Degre, c.attendu.resultat1Degre);
        EXPECT_EQ(v.specialise, c.attendu.specialise);
        EXPECT_EQ(v.resultat, c.attendu.resultat);
        EXPECT_EQ(v.pourcentageAnnuel, c.attendu.pourcentageAnnuel);
    }
}

} // namespace

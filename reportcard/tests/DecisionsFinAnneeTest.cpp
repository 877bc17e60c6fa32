// The year-end decision's logic: the decisions a pupil's class offers, the
// annexes of a decision, the forms-sections, restriction and orientation
// texts, the decision page's template and the qualification texts.

#include "reportcard/DecisionsFinAnnee.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "internships/CatalogueAttestationsFictif.h"
#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Decodes the literals as UTF-8, which their accents need; the short name keeps the tables
// readable.
QString T(const char *s)
{
    return QString::fromUtf8(s);
}

// Offers the tests one made-up attestation catalogue, loaded for 2024. Rows about 2015 or 2022 use
// the same catalogue and change only the years in their context, so a difference between such rows
// comes from the decision rules and not from the data.
class DecisionsFinAnnee : public ::testing::Test
{
protected:
    DecisionsFinAnnee()
    {
        // The schema is registered before the data module is created, and the catalogue is filled
        // before TAttestations is built for it.
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        RemplitCatalogueAttestationsFictif(*DataModule1->DBItm);
        attestations = std::make_unique<TAttestations>(2024);
    }

    std::unique_ptr<TestDataModule> env;
    // Declared after env, so it is destroyed first, while the data module still exists.
    std::unique_ptr<TAttestations> attestations;
};

// A pupil's situation, copied field by field into a TDecContexteBoutons, followed by what
// DecisionsPermises must answer: the code used, the decisions and whether the C.E.B. has to be
// asked for.
struct CasBoutons
{
    const char *nom;
    const char *code;
    int niveau, type;
    const char *source;
    // The two years are separate inputs. The R DQ 5 P rows keep annee at 2024 and move
    // anneeScolaire from 2022 to 2023, which is enough to remove decision 3.
    int annee, anneeScolaire, session;
    int ceb; // -1: no C.E.B. row
    QDate naissance;
    // False for a class shown without a pupil. The differentiated class then offers nothing and
    // does not ask for a C.E.B., whereas the same class with a pupil asks for it.
    bool affiche;
    const char *codeLu; // the code the attestations are read by
    // Compared in order, so Liste() has to give the codes from the lowest to the highest.
    QList<int> decisions;
    // Goes with an empty list: for a differentiated pupil with no C.E.B. row, no decision is
    // offered until that result is known.
    bool demandeCeb;
};

TEST_F(DecisionsFinAnnee, LesDecisionsOffertesParClasseSourceAnneeSessionEtCEB)
{
    const char *siel = "Siel (ordinaire)";
    const QDate nait14(2011, 6, 1); // 14 on 31 December 2025
    // Reaches 13 on 31 December 2025 itself, the latest birthday that still gives that age on that
    // day.
    const QDate nait13(2012, 12, 31);
    // Decision 3, the postponement, belongs to the first session: the 1 D2 3 TQ rows go from {1,
    // 2, 3, 4, 24} to {1, 2, 4, 24} in the second. It needs no attestation of the class, as "3TQ"
    // kept by SIEL still offers {3}. Some classes lack it even in session 1, such as the DFP and
    // the differentiated ones.
    const CasBoutons cas[] = {
        {"ordinaire, 1re session",
         "1 D2 3 TQ",
         3,
         3,
         siel,
         2024,
         2024,
         1,
         -1,
         {},
         true,
         "1 D2 3 TQ",
         {1, 2, 3, 4, 24},
         false},
        {"ordinaire, 2e session",
         "1 D2 3 TQ",
         3,
         3,
         siel,
         2024,
         2024,
         2,
         -1,
         {},
         true,
         "1 D2 3 TQ",
         {1, 2, 4, 24},
         false},
        {"code de l'école, source QUIO",
         "3TQ",
         3,
         3,
         "QUIO",
         2024,
         2024,
         1,
         -1,
         {},
         true,
         "1 D2 3 TQ",
         {1, 2, 3, 4, 24},
         false},
        {"code de l'école gardé par SIEL",
         "3TQ",
         3,
         3,
         "Siel (spécialisé)",
         2024,
         2024,
         1,
         -1,
         {},
         true,
         "3TQ",
         {3},
         false},
        {"sans attestation", "1 D2 3 TT", 3, 4, siel, 2024, 2024, 2, -1, {}, true, "1 D2 3 TT", {}, false},
        {"R DQ 5 P en 2022",
         "R DQ 5 P",
         5,
         2,
         siel,
         2024,
         2022,
         1,
         -1,
         {},
         true,
         "R DQ 5 P",
         {1, 3, 4},
         false},
        {"R DQ 5 P après 2022",
         "R DQ 5 P",
         5,
         2,
         siel,
         2024,
         2023,
         1,
         -1,
         {},
         true,
         "R DQ 5 P",
         {1, 4},
         false},
        {"DFP", "1 D3 DFP 7", 7, 2, siel, 2024, 2024, 1, -1, {}, true, "1 D3 DFP 7", {1, 27}, false},
        {"neuf décisions, 2e session",
         "1 DQ 4 P",
         4,
         2,
         siel,
         2024,
         2024,
         2,
         -1,
         {},
         true,
         "1 DQ 4 P",
         {1, 2, 4, 10, 13, 15, 16, 24, 25},
         false},
        {"neuf décisions et l'ajournement",
         "1 DQ 4 P",
         4,
         2,
         siel,
         2024,
         2024,
         1,
         -1,
         {},
         true,
         "1 DQ 4 P",
         {1, 2, 3, 4, 10, 13, 15, 16, 24, 25},
         false},
        {"différencié sans CEB", "1 D1 1D", 1, 8, siel, 2024, 2024, 1, -1, nait14, true, "1 D1 1D", {}, true},
        {"différencié, CEB après analyse, 14 ans",
         "1 D1 1D",
         1,
         8,
         siel,
         2024,
         2024,
         1,
         17,
         nait14,
         true,
         "1 D1 1D",
         {9, 16},
         false},
        {"différencié, CEB obtenu, 13 ans",
         "1 D1 1D",
         1,
         8,
         siel,
         2024,
         2024,
         1,
         1,
         nait13,
         true,
         "1 D1 1D",
         {8},
         false},
        {"différencié, CEB refusé, 14 ans",
         "1 D1 1D",
         1,
         8,
         siel,
         2024,
         2024,
         1,
         4,
         nait14,
         true,
         "1 D1 1D",
         {22},
         false},
        {"différencié, classe sans élève",
         "1 D1 1D",
         1,
         8,
         siel,
         2024,
         2024,
         1,
         -1,
         {},
         false,
         "1 D1 1D",
         {},
         false},
        {"SIGES, le dernier code trouvé",
         "1BIS 2L",
         1,
         6,
         "SIGES",
         2024,
         2024,
         1,
         -1,
         {},
         true,
         "1 D1 1C",
         {11},
         false},
        {"SIGES 1L", "1L A", 1, 6, "SIGES", 2024, 2024, 2, -1, {}, true, "1 D1 1C", {7}, false},
        {"QUIO avant 2016", "1D11S", 1, 7, "QUIO", 2015, 2015, 2, -1, {}, true, "", {5, 6}, false},
        {"QUIO avant 2016, 2e année",
         "1D12D",
         2,
         7,
         "QUIO",
         2015,
         2015,
         2,
         -1,
         {},
         true,
         "1 D1 2S",
         {12},
         false},
        {"QUIO depuis 2016", "1D11S", 1, 7, "QUIO", 2016, 2016, 2, -1, {}, true, "", {}, false},
        {"toute source avant 2016", "1 2BIS", 2, 7, siel, 2015, 2015, 2, -1, {}, true, "1 2BIS", {13}, false},
        {"toute source depuis 2016", "1 2BIS", 2, 7, siel, 2016, 2016, 2, -1, {}, true, "1 2BIS", {}, false},
    };
    for (const CasBoutons &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TDecContexteBoutons ctx;
        ctx.CodeClasse = T(c.code);
        ctx.NiveauClasse = c.niveau;
        ctx.TypeEnseignement = c.type;
        // The source decides whether the school's own code is replaced before the catalogue is
        // searched. "3TQ" is read as "1 D2 3 TQ" with QUIO but stays "3TQ" with SIEL, where it
        // finds no attestation; with SIGES, "1L A" is read as "1 D1 1C".
        ctx.SourceDonnees = T(c.source);
        ctx.Annee = c.annee;
        // The older codes stop at 2016: "1D11S" from QUIO offers {5, 6} in 2015 and nothing in
        // 2016, and "1 2BIS" goes from {13} to nothing in the same way.
        ctx.AnneeScolaire = c.anneeScolaire;
        ctx.Session = c.session;
        // In the differentiated class this result and the age choose the decisions: 17 at 14 years
        // gives {9, 16}, 1 at 13 gives {8} and 4 at 14 gives {22}. -1 means that there is no
        // result, which is not the same as a refusal.
        ctx.ResultatCEB = c.ceb;
        // Rows without a birth date hold an invalid QDate, which becomes an empty TDateTime
        // instead of being converted.
        ctx.Naissance = c.naissance.isValid() ? TDateTime::FromDate(c.naissance) : TDateTime();
        ctx.EleveAffiche = c.affiche;
        const TDecBoutons b = DecisionsPermises(ctx, *attestations);
        EXPECT_EQ(b.DemandeCEB, c.demandeCeb);
        EXPECT_EQ(b.CodeClasse, T(c.codeLu));
        EXPECT_EQ(b.Liste(), c.decisions);
    }
}

TEST_F(DecisionsFinAnnee, UnBoutonSansAttestationDeLaSessionEstInactif)
{
    const QString code = QStringLiteral("1 DQ 4 P");
    struct Cas
    {
        int decision, session;
        bool actif;
    };
    // Being offered and being active are two questions. The table above lists 16 for this class in
    // session 1, yet its button is inactive there and active in session 2. Decision 3 is active in
    // both sessions, and 26, which this class is not offered, is inactive.
    const Cas cas[] = {{1, 1, true}, {16, 1, false}, {16, 2, true},
                       {3, 1, true}, {3, 2, true},   {26, 1, false}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.decision) + "/" + std::to_string(c.session));
        EXPECT_EQ(DecisionActive(*attestations, code, c.decision, c.session), c.actif);
    }
}

TEST_F(DecisionsFinAnnee, LesAnnexesDUneDecision)
{
    // Fixes what the rows do not vary: both years at 2024 and a birth date that makes the pupil 14
    // at the end of 2025. Session and EleveAffiche keep their defaults.
    const auto ctx = [](const char *code, int niveau, int type, const char *source, int ceb) {
        TDecContexteBoutons c;
        c.CodeClasse = T(code);
        c.NiveauClasse = niveau;
        c.TypeEnseignement = type;
        c.SourceDonnees = T(source);
        c.Annee = c.AnneeScolaire = 2024;
        c.ResultatCEB = ceb;
        c.Naissance = TDateTime::FromDate(QDate(2011, 6, 1));
        return c;
    };
    struct Cas
    {
        const char *nom;
        TDecContexteBoutons contexte;
        int decision;
        QStringList annexes;
    };
    // No decision (0) and the postponement (3) lead to no annex. An attestation without a number
    // still gives a line with a fixed text. For 1 D1 1D, decision 16 also depends on the C.E.B.:
    // result 1 gives Annexe 4bis and result 4 gives nothing.
    const Cas cas[] = {
        {"aucune décision", ctx("1 D2 3 TQ", 3, 3, "QUIO", -1), 0, {}},
        {"ajournement", ctx("1 D2 3 TQ", 3, 3, "QUIO", -1), 3, {}},
        {"AOB", ctx("1 D2 3 TQ", 3, 3, "QUIO", -1), 2, {T("Annexe 11")}},
        {"sans numéro", ctx("3TQ", 3, 3, "QUIO", -1), 24, {T("Aucune attestation spécifique")}},
        {"par âge et CEB", ctx("1 D1 1D", 1, 8, "QUIO", 1), 16, {T("Annexe 4bis")}},
        {"par âge sans CEB", ctx("1 D1 1D", 1, 8, "QUIO", 4), 16, {}},
        {"code remplacé SIGES", ctx("1BIS", 1, 6, "SIGES", -1), 6, {T("Annexe 2bis")}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        QStringList textes;
        for (const auto &l : AttestationsDecision(c.contexte, *attestations, c.decision)) {
            textes << l.first;
            // ASSERT ends the test here, before the next line would follow a null pointer.
            ASSERT_NE(l.second, nullptr);
            // The lines must belong to the decision asked for, not merely to the class.
            EXPECT_EQ(l.second->TYPE_RESULTAT, c.decision);
        }
        EXPECT_EQ(textes, c.annexes);
    }
}

TEST(DecisionsTextes, LesFormesSections)
{
    struct Cas
    {
        QList<int> formes;
        // Form-section n is bit n, so bit 0 stays unused: 1 and 4 give 2 + 16 = 0b10010.
        int bits;
        const char *texte;
        // The other names among the six. With no bit set it lists all six, with the six bits set
        // it is empty.
        const char *exclues;
    };
    const Cas cas[] = {
        {{},
         0,
         "",
         "Général de transition, Technique de transition, Artistique de transition, Technique de "
         "qualification, "
         "Artistique de qualification, Professionnel de qualification"},
        {{1, 4},
         0b10010,
         "Général de transition, Technique de qualification",
         "Technique de transition, Artistique de transition, Artistique de qualification, Professionnel de "
         "qualification"},
        {{1, 2, 3, 4, 5, 6},
         0b1111110,
         "Général de transition, Technique de transition, Artistique de transition, Technique de "
         "qualification, "
         "Artistique de qualification, Professionnel de qualification",
         ""},
        {{6},
         0b1000000,
         "Professionnel de qualification",
         "Général de transition, Technique de transition, Artistique de transition, Technique de "
         "qualification, "
         "Artistique de qualification"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::to_string(c.bits));
        // The two conversions must undo each other, and the list comes back in ascending order.
        EXPECT_EQ(BitsFormesSections(c.formes), c.bits);
        EXPECT_EQ(FormesSectionsDesBits(c.bits), c.formes);
        EXPECT_EQ(TexteFormesSections(c.bits), T(c.texte));
        EXPECT_EQ(TexteFormesSectionsExclues(c.bits), T(c.exclues));
    }
    // Bit 0 and bits past 6 stand for no form-section.
    EXPECT_TRUE(FormesSectionsDesBits(0b10000001).isEmpty());
    // The combo's item k is form-section k + 1.
    EXPECT_EQ(BitsFormesSectionsCoches({true, false, false, true}), 0b10010);
    // Item 6 would be form-section 7, which does not exist, so its tick is ignored and only 1 << 6
    // from item 5 remains.
    EXPECT_EQ(BitsFormesSectionsCoches({false, false, false, false, false, true, true}), 0b1000000);
    // Names exist for 1 to 6; the numbers just outside give an empty string and not a read beyond
    // the list.
    EXPECT_EQ(NomFormeSection(0), QString());
    EXPECT_EQ(NomFormeSection(7), QString());
}

// Five entries read in two ways, as restrictions and as orientations, each on a single line and on
// several. The two readings differ in how they treat "Toutes".
struct CasTexte
{
    const char *nom;
    // Gaps are allowed: entries with no form-section are skipped and the others keep their order.
    TRestriction entrees[5];
    const char *restrictions;       // single line
    // Here "\r\n" ends every line, the last one included, while the single line puts ", " between
    // the entries only.
    const char *restrictionsLignes; // multiline
    const char *orientations;
    const char *orientationsLignes;
};

TEST(DecisionsTextes, LesRestrictionsEtOrientationsSurUneOuPlusieursLignes)
{
    // An entry is printed with its form-section in brackets, and a branch with form-section 0,
    // like Chimie, is left out. As a restriction, "Toutes" shows the form-section alone, "Général
    // de transition"; as an orientation it keeps its word, "Toutes (Général de transition)". With
    // form-section 0 it still takes a line among the multiline restrictions, but none among the
    // orientations.
    const CasTexte cas[] = {
        {"une branche",
         {{T("Mathématique"), 4}, {}, {}, {}, {}},
         "Mathématique (Technique de qualification)",
         "Mathématique (Technique de qualification)\r\n",
         "Mathématique (Technique de qualification)",
         "Mathématique (Technique de qualification)\r\n"},
        {"Toutes sans forme-section", {{T("Toutes"), 0}, {}, {}, {}, {}}, "", "\r\n", "", ""},
        {"Toutes, branches, sans forme-section",
         {{T("Toutes"), 1}, {T("Latin"), 2}, {T(""), 0}, {T("Chimie"), 0}, {T("Dessin"), 3}},
         "Général de transition, Latin (Technique de transition), Dessin (Artistique de transition)",
         "Général de transition\r\nLatin (Technique de transition)\r\nDessin (Artistique de transition)\r\n",
         "Toutes (Général de transition), Latin (Technique de transition), Dessin (Artistique de transition)",
         "Toutes (Général de transition)\r\nLatin (Technique de transition)\r\nDessin (Artistique de "
         "transition)\r\n"},
        {"rien", {{T("Chimie"), 0}, {}, {}, {}, {}}, "", "", "", ""},
        {"la dernière",
         {{}, {}, {}, {}, {T("Electricité"), 6}},
         "Electricité (Professionnel de qualification)",
         "Electricité (Professionnel de qualification)\r\n",
         "Electricité (Professionnel de qualification)",
         "Electricité (Professionnel de qualification)\r\n"},
    };
    for (const CasTexte &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        EXPECT_EQ(TexteRestrictions(c.entrees, false), T(c.restrictions));
        EXPECT_EQ(TexteRestrictions(c.entrees, true), T(c.restrictionsLignes));
        EXPECT_EQ(TexteOrientations(c.entrees, false), T(c.orientations));
        EXPECT_EQ(TexteOrientations(c.entrees, true), T(c.orientationsLignes));
        // The same read from a study row: restrictions in RESTRICTIONn,
        // orientations in CONSEILn.
        tEtudeEleve etude;
        for (int i = 0; i < 5; ++i) {
            etude.RESTRICTION_N[i] = c.entrees[i].Texte;
            etude.RESTRICTION_N_FORMESECTION[i] = c.entrees[i].FormeSection;
            // The orientations are filled from the other end, so a reader that mixed up the two
            // groups of columns would put the entries in the wrong slots.
            etude.CONSEIL_N[4 - i] = c.entrees[i].Texte;
            etude.CONSEIL_N_FORMESECTION[4 - i] = c.entrees[i].FormeSection;
        }
        EXPECT_EQ(TexteRestrictions(etude, false), T(c.restrictions));
        TRestriction restrictions[5], orientations[5];
        // Fills both arrays in one call, slot for slot with the study's columns.
        ChargeRestrictions(etude, restrictions, orientations);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(restrictions[i].Texte, c.entrees[i].Texte);
            // 4 - i undoes the reversed filling above.
            EXPECT_EQ(orientations[4 - i].FormeSection, c.entrees[i].FormeSection);
        }
    }
    // Orientations in reverse order give their lines in reverse order.
    tEtudeEleve etude;
    // Slots 0 and 3 are filled, so the text has to step over the empty ones between them without
    // leaving a stray separator.
    etude.CONSEIL_N[0] = T("Mécanique");
    etude.CONSEIL_N_FORMESECTION[0] = 4;
    etude.CONSEIL_N[3] = T("Cuisine");
    etude.CONSEIL_N_FORMESECTION[3] = 6;
    EXPECT_EQ(TexteOrientations(etude, false),
              T("Mécanique (Technique de qualification), Cuisine (Professionnel de qualification)"));
}

// A class and the page template it must get. The same class code comes back under different rules
// when the year, the type or a flag changes.
struct CasModele
{
    // Not passed to the code under test; it goes into the trace, to tell which rule a failing row
    // was written for.
    int regle; // the rule that decides
    const char *code;
    int niveau, type, annee;
    bool peq, art45, commun;
    const char *modele;
};

TEST(DecisionsTextes, LeModeleDeLaPageDeDecision)
{
    // QSettings is kept between runs. A value of 5678 left there would match the school code used
    // below and could send the R D2 P 45 row to Decision2eDegre.
    QSettings().remove(QStringLiteral("Deploiement/EcoleDecisionArticle45"));
    // Several DQ rows stand on either side of a year limit. 1 DQ 4 P goes from Decision2eDegre in
    // 2021 to Decision4eCPU in 2022, and R DQ 5 TQ changes between 2022 and 2023. R DQ 6 P and 1
    // DQ 6 TQ exchange their pages between 2024 and 2025. Moving a year in such a row changes the
    // rule it tests.
    const CasModele cas[] = {
        {1, "1 D1 1C", 1, 6, 2024, false, false, false, "Decision1DegreCommun"},
        {2, "1 D1 2S", 2, 7, 2024, false, false, false, "Decision2Complementaire"},
        {3, "1 D1 1D", 1, 8, 2024, false, false, false, "Decision1DegreDifferencie"},
        {3, "1 D1 2DS", 2, 9, 2024, false, false, false, "Decision1DegreDifferencie"},
        {4, "1 D2 3 SDO", 3, 8, 2024, false, false, false, "Decision3SDO"},
        {5, "1 D2 3 G", 3, 1, 2024, false, false, false, "Decision2eDegre"},
        {5, "1 D2 4 TQ", 4, 3, 2024, true, false, false, "Decision2eDegre"},
        {6, "1 D3 5 G", 5, 1, 2024, false, false, false, "Decision3eDegre"},
        {6, "1 D3 7 TQ", 7, 3, 2024, false, false, false, "Decision3eDegre"},
        {7, "1 D3 5 TQ", 5, 3, 2024, false, false, false, "Decision5eQualifiante"},
        {8, "1 D3 6 P", 6, 2, 2024, false, false, false, "Decision6eQualifianteAvecQualif"},
        {9, "1 D3 5 P", 5, 2, 2024, true, false, false, "Decision5ePEQ"},
        {10, "1 D3 7 P", 7, 2, 2024, true, false, false, "Decision7ePEQ"},
        {11, "1 D3 6 TQ", 6, 3, 2024, true, false, false, "Decision6ePEQ"},
        {12, "1 D3 7B P", 7, 2, 2024, true, false, true, "Decision7eQualifianteAvecQualif"},
        {13, "R D3 5 P", 5, 5, 2024, false, true, false, "DecisionArticle45"},
        {13, "R D2 3 P", 3, 5, 2024, true, true, false, "DecisionArticle45"},
        {14, "R D3 5 P", 5, 5, 2024, false, false, false, "Decision5eQualifiante"},
        {9, "R D3 5 P", 5, 5, 2024, true, false, false, "Decision5ePEQ"},
        {15, "R D3 6 P", 6, 5, 2024, false, false, false, "Decision6eQualifianteAvecQualif"},
        {16, "R D2 P 45", 4, 2, 2024, false, false, false, "DecisionArticle45"},
        {16, "R D3 P 45", 6, 2, 2024, true, false, false, "DecisionArticle45"},
        {5, "1 DQ 4 P", 4, 2, 2021, false, false, false, "Decision2eDegre"},
        {18, "1 DQ 4 P", 4, 2, 2022, false, false, false, "Decision4eCPU"},
        {18, "R DQ 4 P", 4, 5, 2024, false, true, false, "Decision4eCPU"},
        {19, "1 DQ 4C TQ", 4, 3, 2022, false, false, false, "Decision4ePEQCompl"},
        {7, "R DQ 5 TQ", 5, 3, 2022, false, false, false, "Decision5eQualifiante"},
        {20, "R DQ 5 TQ", 5, 3, 2023, false, false, false, "Decision5ePEQ"},
        {21, "R DQ 6 P", 6, 2, 2025, false, false, false, "Decision6ePEQ"},
        {8, "R DQ 6 P", 6, 2, 2024, false, false, false, "Decision6eQualifianteAvecQualif"},
        {21, "1 DQ 6 TQ", 6, 3, 2024, false, false, false, "Decision6ePEQ"},
        {8, "1 DQ 6 TQ", 6, 3, 2025, false, false, false, "Decision6eQualifianteAvecQualif"},
        {22, "R D3 3 C P", 7, 2, 2024, true, false, true, "DecisionC3DCPU"},
        {23, "1 DQ C2D P", 3, 2, 2024, false, false, false, "DecisionC2DCPU"},
        {23, "1 DQ C2D TQ", 3, 3, 2024, false, false, false, "DecisionC2DCPU"},
        {24, "R D3 DFP 7", 7, 5, 2024, false, true, false, "Decision7eDFPC"},
        {25, "1 DQ DFP 6", 6, 2, 2024, true, false, false, "Decision6eDFPC"},
        {26, "DASPA", 0, 0, 2024, false, false, false, "Bul6"},
        {26, "1 D1 1C", 1, 1, 2024, false, false, false, "Bul6"},
    };
    for (const CasModele &c : cas) {
        SCOPED_TRACE(std::to_string(c.regle) + " " + c.code + " " + std::to_string(c.annee));
        TDecEntreeModele e;
        e.CodeClasse = T(c.code);
        e.Niveau = c.niveau;
        e.TypeEnseignement = c.type;
        e.AnneeScolaire = c.annee;
        // Picks the PEQ pages in the years where one exists: 1 D3 5 P gets Decision5ePEQ with it,
        // while 1 D2 4 TQ stays on Decision2eDegre.
        e.ModelePEQ = c.peq;
        // Goes before the PEQ flag: R D2 3 P with both set gets DecisionArticle45. The DQ and DFP
        // codes ignore it, as R DQ 4 P keeps Decision4eCPU and R D3 DFP 7 keeps Decision7eDFPC.
        e.Article45 = c.art45;
        // Set next to the PEQ flag, it gives 1 D3 7B P the page Decision7eQualifianteAvecQualif,
        // where 1 D3 7 P with PEQ alone gets Decision7ePEQ.
        e.ModeleCommun = c.commun;
        // The code alone does not decide: 1 D1 1C of type 6 gets Decision1DegreCommun, but with
        // type 1 no rule fits and the general Bul6 is returned.
        EXPECT_EQ(NomReportDecision(e, QStringLiteral("5678")), T(c.modele));
        // The model-322 flag takes no part.
        e.Modele322 = true;
        EXPECT_EQ(NomReportDecision(e, QStringLiteral("5678")), T(c.modele));
        // A store without the template gives nothing.
        EXPECT_EQ(GetReportDecision(e, QString(), [&](const QString &n) { return n == T(c.modele); }),
                  T(c.modele));
        EXPECT_TRUE(GetReportDecision(e, QString(), [](const QString &) { return false; }).isEmpty());
        // A lookup that was not supplied counts as a store without the template, so the result is
        // empty and nothing is called.
        EXPECT_TRUE(GetReportDecision(e, QString(), {}).isEmpty());
    }
}

// Rule 17: the article-45 classes of the one configured school.
TEST(DecisionsTextes, LaPageDeDecisionDeLEcoleConfiguree)
{
    // The entry stays the same for the five rows; the setting and the school's code are what
    // varies.
    TDecEntreeModele e;
    e.CodeClasse = QStringLiteral("R D2 P 45");
    e.Niveau = 4;
    e.TypeEnseignement = 5;
    e.AnneeScolaire = 2024;
    struct Cas
    {
        const char *reglage; // nullptr: not set
        const char *fase;
        const char *modele;
    };
    // The class leaves the article-45 page when the configured code is the school's own. Blanks
    // around the setting are ignored, so " 5678 " matches 5678, and school 1234 keeps
    // DecisionArticle45.
    const Cas cas[] = {{nullptr, "5678", "DecisionArticle45"},
                       {"", "", "DecisionArticle45"},
                       {"5678", "5678", "Decision2eDegre"},
                       {" 5678 ", "5678", "Decision2eDegre"},
                       {"5678", "1234", "DecisionArticle45"}};
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.reglage ? c.reglage : "(rien)") + "/" + c.fase);
        // The rows share one persistent store, so "not set" has to remove the key; otherwise a
        // value stored earlier would still count.
        if (c.reglage)
            QSettings().setValue(QStringLiteral("Deploiement/EcoleDecisionArticle45"), T(c.reglage));
        else
            QSettings().remove(QStringLiteral("Deploiement/EcoleDecisionArticle45"));
        EXPECT_EQ(NomReportDecision(e, T(c.fase)), T(c.modele));
    }
    // Another class code of the same school keeps its own page.
    QSettings().setValue(QStringLiteral("Deploiement/EcoleDecisionArticle45"), QStringLiteral("5678"));
    e.CodeClasse = QStringLiteral("R D2 3 P");
    EXPECT_EQ(NomReportDecision(e, QStringLiteral("5678")), QStringLiteral("Decision2eDegre"));
    // The flag still leads to the article-45 page for this other code, even in the configured
    // school.
    e.Article45 = true;
    EXPECT_EQ(NomReportDecision(e, QStringLiteral("5678")), QStringLiteral("DecisionArticle45"));
    // Leaves no trace in the persistent settings for later tests and runs.
    QSettings().remove(QStringLiteral("Deploiement/EcoleDecisionArticle45"));
}

// A certificate and the profiles offered by the option, with the two texts expected. Profils is
// filled for a certificate not obtained and Qualifications for one obtained, so no row expects
// both.
struct CasQualif
{
    const char *nom;
    int type, resultat;
    // The position is the column number less one, so {"", "Cuisinier"} fills NOM_CQ2 alone; empty
    // names are left out of the text.
    QStringList noms; // NOM_CQ1..
    QStringList offerts;
    const char *profils;
    const char *qualifications;
};

TEST(DecisionsTextes, LesTextesDUnCertificatDeQualification)
{
    const QString grille = T("Grille officielle");
    const QString option = T("Option groupée");
    const QString a = T("Aide familial"), b = T("Auxiliaire");
    // With result 1 the names obtained come first, then the one profile offered. Failing both, the
    // text is the grid's label when there is no profile and the option's when there are several.
    // With result 4 the names are ignored: the offered profiles are joined by "; ", or the grid's
    // label stands in. Result 3 and certificate type 2 leave both texts empty.
    const CasQualif cas[] = {
        {"obtenu, seul NOM_CQ2", 4, 1, {T(""), T("Cuisinier")}, {a, b}, "", "Cuisinier"},
        {"obtenu, deux noms", 4, 1, {a, T(""), b}, {}, "", "Aide familial; Auxiliaire"},
        {"obtenu sans nom ni profil", 4, 1, {}, {}, "", "Grille officielle"},
        {"obtenu sans nom, un profil", 4, 1, {}, {b}, "", "Auxiliaire"},
        {"obtenu sans nom, deux profils", 4, 1, {}, {a, b}, "", "Option groupée"},
        {"pas obtenu, aucun profil", 4, 4, {a}, {}, "Grille officielle", ""},
        {"pas obtenu, un profil", 4, 4, {}, {a}, "Aide familial", ""},
        {"pas obtenu, deux profils", 4, 4, {}, {a, b}, "Aide familial; Auxiliaire", ""},
        {"ajourné", 4, 3, {a}, {a, b}, "", ""},
        {"autre certificat", 2, 1, {a}, {a, b}, "", ""},
    };
    for (const CasQualif &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TDiplome d;
        // Narrowed explicitly; the codes in the table run from 1 to 4 and fit in a byte.
        d.TYPE_CERTIFICAT = static_cast<std::uint8_t>(c.type);
        d.TYPE_RESULTAT = static_cast<std::uint8_t>(c.resultat);
        d.SetNomsCQ(c.noms);
        const TDecTextesQualification t = TexteQualificationsCertificat(d, c.offerts, grille, option);
        EXPECT_EQ(t.Profils, T(c.profils));
        EXPECT_EQ(t.Qualifications, T(c.qualifications));
    }
}

// On the fixture school: the year's catalogue and settings, the decisions
// of a general class, and the qualification texts of a pupil whose option
// offers no profile.
class DecisionsEcole : public ::testing::Test
{
protected:
    DecisionsEcole() : sauve(GlobalParams)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 24});
        // The catalogue is in place before TEcole is created, whose GetAttestations() has to find
        // it filled.
        RemplitCatalogueAttestationsFictif(*DataModule1->DBItm);
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~DecisionsEcole() override
    {
        // Releases the school while the data module still exists, then puts the globals back for
        // the next test.
        ecole.reset();
        GlobalParams = sauve;
    }

    TQuioGlobalParams sauve;
    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TEST_F(DecisionsEcole, LAnneeTientSonCatalogueEtSesReglages)
{
    TAttestations *a = ecole->GetAttestations();
    ASSERT_NE(a, nullptr);
    // A second request must return the same object: the year keeps its catalogue, and callers
    // neither rebuild nor delete it.
    EXPECT_EQ(ecole->GetAttestations(), a);
    EXPECT_EQ(a->AnneeScolaire, school.year);
    EXPECT_GT(a->Count(), 0);
    ASSERT_NE(ecole->GetParamDiplomes(), nullptr);
    EXPECT_EQ(ecole->GetParamDiplomes(), ecole->GetParamDiplomes());
    // A mask with one bit per certificate. For level 1 and type 8, the differentiated first year,
    // the C.E.B. bit must be the only one set.
    EXPECT_EQ(ecole->GetParamDiplomes()->GetTypesResultat(1, 8), 1u << CertificatCEB);
    ASSERT_NE(ecole->GetParamResultatDiplomes(), nullptr);
    EXPECT_TRUE(
        ecole->GetParamResultatDiplomes()->FindByType(CertificatCEB)->Accepte(ResultatObtenuApresAnalyse));

    // Every general secondary class from the third year has its decisions.
    int vues = 0;
    for (int id : school.studentIds) {
        TEleve *eleve = ecole->GetEleveById(id);
        if (!eleve || !eleve->Classe || eleve->Classe->TypeEnseignement != 1 || eleve->Classe->Niveau < 3)
            continue;
        const TClasse *classe = eleve->Classe;
        SCOPED_TRACE(classe->ClasseCode.toStdString());
        // Session, C.E.B. and birth date keep their defaults. Decision 3 is expected all the same,
        // so the default session has to offer the postponement.
        TDecContexteBoutons ctx;
        ctx.CodeClasse = classe->ClasseCode;
        ctx.NiveauClasse = classe->Niveau;
        ctx.TypeEnseignement = classe->TypeEnseignement;
        ctx.SourceDonnees = QStringLiteral("QUIO");
        ctx.Annee = ctx.AnneeScolaire = school.year;
        const TDecBoutons b = DecisionsPermises(ctx, *a);
        // Decision 2 is offered in levels 3 and 4 and disappears from level 5 on, while 1, 3 and 4
        // remain.
        const QList<int> attendues = classe->Niveau <= 4 ? QList<int>{1, 2, 3, 4} : QList<int>{1, 3, 4};
        EXPECT_EQ(b.Liste(), attendues);
        ++vues;
    }
    // Without this the test would pass when the filter had skipped all the pupils and no class was
    // checked.
    EXPECT_GT(vues, 0);
}

// A pupil whose option offers no qualification profile: the grid's official
// label stands for it; names obtained are printed as they are.
TEST_F(DecisionsEcole, LesTextesDeQualificationDUnEleveDeLEcole)
{
    TEleve *eleve = nullptr;
    // There is no break, so the last pupil of level 6 is the one kept.
    for (int id : school.studentIds)
        if (TEleve *e = ecole->GetEleveById(id); e && e->Classe && e->Classe->Niveau == 6)
            eleve = e;
    ASSERT_NE(eleve, nullptr);
    const QString grille = eleve->GetLibelleOfficielGrille();
    // With an empty label the comparisons below would also hold for a text that was never filled
    // in.
    ASSERT_FALSE(grille.isEmpty());
    TDiplome d;
    d.TYPE_CERTIFICAT = CertificatQualification;
    d.TYPE_RESULTAT = ResultatPasObtenu;
    EXPECT_EQ(TexteQualificationsCertificat(*ecole, *eleve, d).Profils, grille);
    // The same certificate, now obtained but without a name, moves the grid's label from Profils
    // to Qualifications.
    d.TYPE_RESULTAT = ResultatObtenu;
    EXPECT_EQ(TexteQualificationsCertificat(*ecole, *eleve, d).Qualifications, grille);
    d.SetNomsCQ({QStringLiteral("Cuisinier"), QStringLiteral("Boulanger")});
    EXPECT_EQ(TexteQualificationsCertificat(*ecole, *eleve, d).Qualifications,
              QStringLiteral("Cuisinier; Boulanger"));
    // Any names are still set in d, but type 2 is not the qualification certificate, so nothing is
    // printed.
    d.TYPE_CERTIFICAT = 2;
    EXPECT_TRUE(TexteQualificationsCertificat(*ecole, *eleve, d).Qualifications.isEmpty());
}

} // namespace

// The competence report card's deliberation rules without a window: the
// result page, the fixed buttons, the offered decisions and their annexes on
// a small catalogue, the forms-and-sections byte, the texts and the
// certificate rows.

#include "gradeentry/DecisionsCompetence.h"
#include "gradeentry/BulletinCompetence.h"
#include "gradeentry/CertificatsCompetence.h"

#include "internships/Class_Attestations.h"
#include "internships/Class_Diplomes.h"
#include "internships/InternshipsSchema.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/PanneauDecision.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSqlQuery>

#include <map>
#include <memory>
#include <string>

namespace {

// ------------------------------------------------------------ result page

struct CasPage
{
    // Labels the row: SCOPED_TRACE prints it with a failure, so a broken expectation names its
    // case instead of just a shared source line.
    const char *nom;
    bool deliberation;
    int annee;
    int niveau;
    const char *code;
    // Matters together with the code: with the flag set, "1 D2 4 P" gives Dynamique while "1 D4 2
    // P" still gives General.
    bool article45;
    TPageResultat page;
};

// Table-driven: each row fills one context and names the single page expected from
// ChooseResultPage. To add a rule, add a row on each side of its limit.
TEST(DecisionsCompetence, LaPageDeResultatParAnneeCodeEtArticle45)
{
    using P = TPageResultat;
    // Several rows form pairs that differ in one input, to pin a limit. "1 DQ 4 P" is Dynamique in
    // 2021 and General in 2022; "1 D3 7B P" is General in 2020 and Dynamique in 2021. The first
    // row differs from the second only by the deliberation flag, which by itself sends the page to
    // CommentaireTitulaire.
    const CasPage cas[] = {
        {"hors délibération", false, 2024, 1, "1 D1 1C", false, P::CommentaireTitulaire},
        {"premier degré", true, 2024, 1, "1 D1 1C", false, P::Dynamique},
        {"deuxième année", true, 2024, 2, "1 D1 2C", false, P::Dynamique},
        {"avant 2008", true, 2007, 1, "1 D1 1C", false, P::General},
        {"troisième générale", true, 2024, 3, "1 D2 3 G", false, P::General},
        {"code cité", true, 2024, 3, "1 D2 3 SDO", false, P::Dynamique},
        {"4e qualif. jusqu'en 2021", true, 2021, 4, "1 DQ 4 P", false, P::Dynamique},
        {"4e qualif. après 2021", true, 2022, 4, "1 DQ 4 P", false, P::General},
        {"article 45", true, 2024, 4, "1 D2 4 P", true, P::Dynamique},
        {"article 45 du 4e degré", true, 2024, 4, "1 D4 2 P", true, P::General},
        {"7B de 2021", true, 2021, 7, "1 D3 7B P", false, P::Dynamique},
        {"7B de 2020", true, 2020, 7, "1 D3 7B P", false, P::General},
    };
    for (const CasPage &c : cas) {
        SCOPED_TRACE(c.nom);
        // A new context for each row, so no field set by one case can leak into the next.
        TContextePageResultat p;
        p.Deliberation = c.deliberation;
        p.AnneeScolaire = c.annee;
        p.NiveauClasse = c.niveau;
        p.CodeClasse = QString::fromUtf8(c.code);
        p.Article45 = c.article45;
        EXPECT_EQ(ChooseResultPage(p), c.page);
    }
}

// ------------------------------------------------------------ fixed buttons

struct CasBoutons
{
    const char *nom;
    // Passed separately from niveauClasse; the two hold the same number in each row here.
    int niveau;
    int modele; // 0: no card
    int annee;
    const char *code;
    int niveauClasse;
    int typeEns;
    // Independent of modele as an input: the row with model 322 must also set this flag.
    bool modele322;
    int session;
    // "AOA AOB AOC Ajourné C3D Epreuve Rapport" visibility, then AOB enabled.
    const char *visibles;
    // Checked apart from visibility, because AOB can be shown yet disabled: "5e général" expects
    // "1111010" with false.
    bool aobActif;
};

// Packs the seven visibility flags into one string, so a single comparison covers them all and a
// failure shows the whole button row at once.
QString VisiblesTexte(const TBoutonsDecisionGenerale &b)
{
    QString s;
    // This order is the key to the expected strings in the table. Reordering the list would
    // silently change the meaning of each of them.
    for (bool v : {b.Aoa, b.Aob, b.Aoc, b.Ajourne, b.C3D, b.Epreuve, b.RapportCompetence})
        s += v ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

// Each row describes a class, a card model and a session, then checks both which fixed buttons
// show and whether AOB can be used.
TEST(DecisionsCompetence, LesBoutonsFixesParNiveauModeleAnneeEtModele322)
{
    // Compare neighbouring rows to see one rule at a time. For the fifth year in set A, 2024 gives
    // "1111010" and 2016 gives "1111000", so only Epreuve depends on that year. For the third
    // year, session 2 turns "1111000" into "1110000": Ajourné goes, AOB stays enabled.
    const CasBoutons cas[] = {
        {"sans bulletin", 6, 0, 2024, "1 D3 6 TQ", 6, 3, false, 1, "1111000", false},
        {"3e, ensemble A", 3, 320, 2024, "1 D2 3 TQ", 3, 3, false, 1, "1111000", true},
        // Step 5's "otherwise show AOB" brings it back after step 3.
        {"5e ensemble A depuis 2017", 5, 320, 2024, "1 D3 5 TQ", 5, 3, false, 1, "1111010", true},
        {"5e ensemble A en 2016", 5, 320, 2016, "1 D3 5 TQ", 5, 3, false, 1, "1111000", true},
        {"5e général", 5, 320, 2024, "1 D3 5 G", 5, 1, false, 1, "1111010", false},
        {"6e ensemble A: C3D", 6, 320, 2024, "1 D3 6 TQ", 6, 3, false, 1, "1001100", false},
        {"6e modèle 67", 6, 67, 2024, "1 D3 6 TQ", 6, 3, false, 1, "1101000", false},
        {"6e modèle 322", 6, 322, 2024, "1 D3 6 TQ", 6, 3, true, 1, "1011010", false},
        {"7e complémentaire", 7, 320, 2024, "1 D3 3C P", 7, 3, false, 1, "1100001", false},
        {"6e en 2019", 6, 320, 2019, "1 D3 6 TQ", 6, 3, false, 1, "1001100", false},
        {"4e degré", 4, 320, 2024, "1 D4 2 P", 4, 3, false, 1, "1111000", false},
        {"seconde session", 3, 320, 2024, "1 D2 3 TQ", 3, 3, false, 2, "1110000", true},
    };
    for (const CasBoutons &c : cas) {
        SCOPED_TRACE(c.nom);
        TContexteDecisionGenerale x;
        x.Niveau = c.niveau;
        // Derived from the model so the two cannot disagree: model 0 means no card, any other
        // number means there is one.
        x.Bulletin = c.modele != 0;
        x.Modele = c.modele;
        x.AnneeScolaire = c.annee;
        x.CodeClasse = QString::fromUtf8(c.code);
        x.NiveauClasse = c.niveauClasse;
        x.TypeEnseignement = c.typeEns;
        x.Modele322 = c.modele322;
        x.Session = c.session;
        const TBoutonsDecisionGenerale b = BoutonsDecisionGenerale(x);
        EXPECT_EQ(VisiblesTexte(b), QString::fromUtf8(c.visibles));
        EXPECT_EQ(b.AobActif, c.aobActif);
        // An invariant checked on each row on top of the expected string, so a new row with a
        // wrongly typed expectation still cannot let both buttons through.
        EXPECT_FALSE(b.C3D && b.Aob) << "C3D and AOB never show together";
    }
}

TEST(DecisionsCompetence, LeBoutonFixeCocheEtLesPanneauxAOBEtLaReserve)
{
    // Decision type on the left, fixed button code on the right. A type with its own button maps
    // to itself; 0 means that none is ticked, as for 5, 24 and 30.
    const std::map<int, int> attendus = {{0, 0},   {1, 1},   {2, 2},  {3, 3},   {4, 4}, {5, 0},
                                         {13, 13}, {23, 23}, {24, 0}, {26, 26}, {30, 0}};
    for (const auto &[type, bouton] : attendus)
        EXPECT_EQ(CodeBoutonFixe(type), bouton) << type;
    // The limit lies between 2015 and 2016: with the first argument true, 2015 gives the
    // restriction and advice panel, 2016 gives the AOB panel, and never both.
    EXPECT_TRUE(PanneauxAOB(true, 2015).RestrictionConseil);
    EXPECT_FALSE(PanneauxAOB(true, 2015).PanneauAOB);
    EXPECT_TRUE(PanneauxAOB(true, 2016).PanneauAOB);
    EXPECT_FALSE(PanneauxAOB(true, 2016).RestrictionConseil);
    EXPECT_FALSE(PanneauxAOB(false, 2024).PanneauAOB);
    // Scans the whole range 0 to 30 rather than just the three accepted types, so that a type
    // accepted by mistake, such as 3, is caught too.
    for (int t = 0; t <= 30; ++t)
        EXPECT_EQ(SousReserveCompetencePermise(t), t == 1 || t == 2 || t == 4) << t;
}

// ------------------------------------------------- offered decisions

class DecisionsDynamiquesCompetence : public ::testing::Test
{
protected:
    // Fills the ATTESTATIONS table with a small known catalogue. The order counts: the lambda
    // reaches the database through DataModule1, so env is created before the first query, and the
    // catalogue object comes after the last insert.
    DecisionsDynamiquesCompetence()
    {
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        // Captured by reference and raised on each insert, which gives the fifteen rows the
        // distinct ids 1 to 15.
        int id = 1;
        // The defaults of 0 keep ordinary rows short; only the rows with a session, an age range
        // or a certificate spell them out.
        const auto ajoute = [&](const char *code, int type, const char *annexe, int session = 0,
                                int ageMin = 0, int ageMax = 0, int certificat = 0) {
            QSqlQuery q(DataModule1->DBItm->Connection());
            q.prepare(
                QStringLiteral("INSERT INTO ATTESTATIONS (ATTESTATION_ID, CODECLASSE, TYPE_RESULTAT, "
                               "NUMERO_ANNEXE, SESSION, AGE_MIN, AGE_MAX, TYPE_CERTIFICAT, OPTIONS_TYPE) "
                               "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)"));
            // Values are bound by position, so this list must keep the order of the columns above.
            // OPTIONS_TYPE has no placeholder and is 1 in each row.
            for (const QVariant &v :
                 QVariantList{id++, QString::fromUtf8(code), type, QString::fromUtf8(annexe), session, ageMin,
                              ageMax, certificat})
                q.addBindValue(v);
            // ASSERT_TRUE returns from the enclosing function, which a constructor does not allow
            // but this void lambda does. A failed insert therefore leaves just the lambda; the
            // constructor goes on, and the test body is then not run.
            ASSERT_TRUE(q.exec());
        };
        // Starts from an empty table, so the ids cannot clash with rows already there and the
        // counts in the tests depend on the rows below alone.
        DataModule1->DBItm->Connection().exec(QStringLiteral("DELETE FROM ATTESTATIONS"));
        ajoute("1 D2 3 TQ", 1, "10");
        // Three rows of type 2 against one of type 1: the annex test relies on these counts of
        // three and one.
        ajoute("1 D2 3 TQ", 2, "11");
        ajoute("1 D2 3 TQ", 2, "12");
        ajoute("1 D2 3 TQ", 2, "13");
        // The one row bound to a session. It makes type 4 active in session 2 and inactive in
        // session 1.
        ajoute("1 D2 3 TQ", 4, "14", 2);
        ajoute("1 D2 3 TQ", 24, "15");
        ajoute("1 DQ 4 P", 1, "20");
        // From here to type 9 the codes are not class codes from the tests but the ones that other
        // class codes lead to, such as "2L" to G12 and "1D11D" to G11AD.
        ajoute("G11OC", 5, "30");
        ajoute("G11OB", 6, "31");
        ajoute("G12", 7, "32");
        ajoute("G13", 8, "33");
        ajoute("G11AD", 9, "34");
        // Three rows under one code, told apart by age and certificate. Types 17 and 22 share the
        // range 13 to 15 and differ by certificate 7 or 0; type 20 covers 16 to 18.
        ajoute("1 D1 2D", 17, "40", 0, 13, 15, 7);
        ajoute("1 D1 2D", 22, "41", 0, 13, 15, 0);
        ajoute("1 D1 2D", 20, "42", 0, 16, 18, 0);
        // Created last, so the full set of rows is in the table whenever it reads them.
        attestations = std::make_unique<TAttestations>(2024);
    }

    // Builds a context for 2024 with CEB result 0 and no birth date set. Tests that need another
    // year, age or CEB result change the returned copy.
    static TContexteDecisionsDynamiques Contexte(const char *code, int niveau = 3, int typeEns = 3,
                                                 int session = 1, const char *source = "Siel (ordinaire)")
    {
        TContexteDecisionsDynamiques c;
        c.CodeClasse = QString::fromUtf8(code);
        c.NiveauClasse = niveau;
        c.TypeEnseignement = typeEns;
        c.SourceDonnees = QString::fromUtf8(source);
        c.Annee = 2024;
        c.AnneeScolaire = 2024;
        c.Session = session;
        c.ResultatCEB = 0;
        return c;
    }

    // Declared before attestations because members are destroyed in reverse order: the catalogue
    // goes first, while the data module still exists.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TAttestations> attestations;
};

struct CasOfferts
{
    const char *nom;
    TContexteDecisionsDynamiques contexte;
    // Compared with Liste() as a list, so the order of the types counts as well as their presence.
    QList<int> types;
    bool demandeCEB;
};

// Two questions are tested apart: which types are offered for a context, and whether an offered
// type is active in a given session.
TEST_F(DecisionsDynamiquesCompetence, LesTypesOffertsParCodeSourceSessionEtAge)
{
    auto ceb = Contexte("1 D1 2D", 2, 8);
    // With -1 the CEB result has to be asked for first: DemandeCEB is expected and no decision is
    // offered.
    ceb.ResultatCEB = -1;
    // 14 years on 31 December 2025.
    auto age14 = Contexte("1 D1 2D", 2, 1);
    age14.Naissance = TDateTime::FromDate(QDate(2011, 6, 1));
    age14.ResultatCEB = 1;
    // Copied once the birth date is set, so the two 14-year-old cases differ by the CEB result
    // alone: 1 leads to type 17, 4 to type 22.
    auto age14SansCEB = age14;
    age14SansCEB.ResultatCEB = 4;
    auto age17 = age14;
    // 2025 - 2008 = 17 on the same 31 December, which falls in the range 16 to 18 and selects type
    // 20.
    age17.Naissance = TDateTime::FromDate(QDate(2008, 6, 1));
    age17.ResultatCEB = 0;
    // Type 3 appears in the first row although the catalogue holds no attestation for it; it is
    // added, and dropped again in session 2 or for "1 DQ 4 P". Under SIGES the text of the code
    // chooses the type: "2L 1BIS" matches two marks and ends on 7, not 6. The same "2BIS" from the
    // default source is kept as a code, finds no row and leaves 3 alone.
    const CasOfferts cas[] = {
        {"attestations du code et ajournement", Contexte("1 D2 3 TQ"), {1, 2, 3, 4, 24}, false},
        {"seconde session sans ajournement", Contexte("1 D2 3 TQ", 3, 3, 2), {1, 2, 4, 24}, false},
        {"code sans ajournement", Contexte("1 DQ 4 P", 4, 3), {1}, false},
        {"SIGES 1L", Contexte("1L A", 1, 1, 1, "SIGES"), {3, 6}, false},
        {"SIGES 1BIS puis 2L: le dernier gagne", Contexte("2L 1BIS", 1, 1, 1, "SIGES"), {3, 7}, false},
        {"SIGES 2BIS", Contexte("2BIS", 1, 1, 1, "SIGES"), {3, 8}, false},
        {"pas SIGES: code gardé", Contexte("2BIS", 1, 1, 1), {3}, false},
        {"invitation au CEB", ceb, {}, true},
        {"différencié 14 ans avec CEB", age14, {17}, false},
        {"différencié 14 ans sans CEB", age14SansCEB, {22}, false},
        {"différencié 17 ans", age17, {20}, false},
    };
    for (const CasOfferts &c : cas) {
        SCOPED_TRACE(c.nom);
        const TDecisionsDynamiques d = DecisionsDynamiques(c.contexte, *attestations);
        EXPECT_EQ(d.DemandeCEB, c.demandeCEB);
        EXPECT_EQ(d.Liste(), c.types);
    }
    // The AOC's attestation is of the second session only.
    EXPECT_FALSE(DecisionDynamiqueActive(*attestations, QStringLiteral("1 D2 3 TQ"), 4, 1));
    // Type 4 is offered in both sessions, yet active only here, in the session of its row.
    EXPECT_TRUE(DecisionDynamiqueActive(*attestations, QStringLiteral("1 D2 3 TQ"), 4, 2));
    EXPECT_TRUE(DecisionDynamiqueActive(*attestations, QStringLiteral("1 D2 3 TQ"), 3, 1));
    // Type 5 does have a row in the catalogue, but under G11OC, so it is inactive for this code.
    // Type 3 above is active without a row.
    EXPECT_FALSE(DecisionDynamiqueActive(*attestations, QStringLiteral("1 D2 3 TQ"), 5, 1));
    // Four a column.
    EXPECT_EQ(PlaceDecisionDynamique(0, 20).Haut, 5);
    // Fourth place in the first column: 5 + 3 × 27 = 86. The next index goes back to 5 and moves
    // right to 213.
    EXPECT_EQ(PlaceDecisionDynamique(3, 20).Haut, 86);
    EXPECT_EQ(PlaceDecisionDynamique(4, 20).Haut, 5);
    EXPECT_EQ(PlaceDecisionDynamique(4, 20).Gauche, 213);
}

// Follows a chosen type to its list of annexes, then checks from the length of such a list whether
// one is selected automatically.
TEST_F(DecisionsDynamiquesCompetence, LesAnnexesEtLaPreselection)
{
    // Keeps just the first half of each pair, the label the tests compare.
    const auto annexes = [&](const TContexteDecisionsDynamiques &c, int type) {
        QStringList l;
        for (const auto &e : AttestationsCompetence(c, *attestations, type))
            l << e.first;
        return l;
    };
    // Type 0 and type 3 both give an empty list, the latter because no row carries it.
    EXPECT_TRUE(annexes(Contexte("1 D2 3 TQ"), 0).isEmpty());
    EXPECT_TRUE(annexes(Contexte("1 D2 3 TQ"), 3).isEmpty());
    EXPECT_EQ(annexes(Contexte("1 D2 3 TQ"), 1), QStringList{QStringLiteral("Annexe 10")});
    // Annexes 11, 12 and 13. With three entries, the rule below leaves the choice open.
    EXPECT_EQ(annexes(Contexte("1 D2 3 TQ"), 2).size(), 3);
    // One or two entries preselect the first, three none.
    EXPECT_TRUE(SelectionAnnexeAutomatique(1));
    EXPECT_TRUE(SelectionAnnexeAutomatique(2));
    EXPECT_FALSE(SelectionAnnexeAutomatique(3));
    // A code that is not ordinary stands for the class's year and type,
    // unless the source is SIEL.
    auto autre = Contexte("3TQX", 3, 3, 1, "QUIO");
    // Year 3 and type 3 lead "3TQX" to the rows of "1 D2 3 TQ", hence annex 10. The next line
    // changes only the source and finds nothing.
    EXPECT_EQ(annexes(autre, 1), QStringList{QStringLiteral("Annexe 10")});
    EXPECT_TRUE(annexes(Contexte("3TQX", 3, 3, 1), 1).isEmpty());
    // The program's own codes before 2016.
    auto ancien = Contexte("1D11D", 1, 1, 1, "QUIO");
    // Only Annee is changed; AnneeScolaire stays at 2024, so it is Annee that decides between
    // 2015, where G11AD is found, and 2016, where it is not.
    ancien.Annee = 2015;
    EXPECT_EQ(annexes(ancien, 9), QStringList{QStringLiteral("Annexe 34")});
    ancien.Annee = 2016;
    EXPECT_TRUE(annexes(ancien, 9).isEmpty());
    // The same path from "2L" to G12 as in the offered types, so type 7 and its annex 32 agree.
    EXPECT_EQ(annexes(Contexte("2L", 1, 1, 1, "SIGES"), 7), QStringList{QStringLiteral("Annexe 32")});
}

// ------------------------------------------------------ forms-sections

TEST(DecisionsCompetence, LOctetDesFormesEtSectionsDansLesDeuxSens)
{
    const struct
    {
        // Box i, counted from 0, stands for bit i + 1: the first box is 2, the sixth is 64, and
        // all six give 126. Bit 0 stays unused.
        QList<bool> coches;
        int octet;
    } cas[] = {
        {{false, false, false, false, false, false}, 0},    {{true, false, false, false, false, false}, 2},
        {{false, false, false, false, false, true}, 64},    {{true, true, true, true, true, true}, 126},
        {{false, true, false, true, false, false}, 4 + 16},
    };
    // Each row is checked both ways, so the two functions must remain exact inverses for these
    // values.
    for (const auto &c : cas) {
        EXPECT_EQ(OctetFormesSections(c.coches), c.octet);
        EXPECT_EQ(CochesFormesSections(c.octet), c.coches);
    }
    // Bit 0 and bits above 6 name no form-section.
    EXPECT_EQ(CochesFormesSections(1 | 128), QList<bool>(6, false));
}

// ------------------------------------------------------------ texts

TEST(DecisionsCompetence, LesTextesDesRestrictionsEtDesOrientations)
{
    tEtudeEleve etude;
    // "Toutes" with a form-section restricts the whole form, so the text gives the form's name
    // alone, without brackets.
    etude.RESTRICTION_N[0] = QStringLiteral("Toutes");
    etude.RESTRICTION_N_FORMESECTION[0] = 1;
    etude.RESTRICTION_N[1] = QStringLiteral("Sciences");
    etude.RESTRICTION_N_FORMESECTION[1] = 4;
    // No form-section is set for this entry, and it is expected to be left out of the text.
    etude.RESTRICTION_N[2] = QStringLiteral("Sans forme");
    etude.CONSEIL_N[0] = QStringLiteral("Électricité");
    etude.CONSEIL_N_FORMESECTION[0] = 6;
    // Placed at index 3 after two unset entries; it is left out in the same way, so the
    // orientation text holds a single item.
    etude.CONSEIL_N[3] = QStringLiteral("Sans forme");
    EXPECT_EQ(RestrictionsText(etude, false),
              QStringLiteral("Général de transition, Sciences (Technique de qualification)"));
    // With true the items are separated by line breaks instead of commas. Splitting with
    // SkipEmptyParts compares the items without depending on a break at either end.
    EXPECT_EQ(RestrictionsText(etude, true).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("Général de transition"),
                           QStringLiteral("Sciences (Technique de qualification)")}));
    EXPECT_EQ(OrientationsText(etude, false), QStringLiteral("Électricité (Professionnel de qualification)"));
    EXPECT_TRUE(OrientationsText(tEtudeEleve{}, false).isEmpty());
}

TEST(DecisionsCompetence, LAgeLeStageEtLesCellules)
{
    const TDateTime naissance = TDateTime::FromDate(QDate(2012, 5, 3));
    // The birth date is added when the second argument is 1 or 2 and left out for 3; the sex
    // chooses between "née" and "né".
    EXPECT_EQ(TexteAgeEleve(12, 1, QStringLiteral("F"), naissance),
              QStringLiteral("12 ans (née le 03/05/2012)"));
    EXPECT_EQ(TexteAgeEleve(12, 2, QStringLiteral("M"), naissance),
              QStringLiteral("12 ans (né le 03/05/2012)"));
    EXPECT_EQ(TexteAgeEleve(15, 3, QStringLiteral("F"), naissance), QStringLiteral("15 ans"));
    EXPECT_EQ(ValeurStageNon(2), 0);
    EXPECT_EQ(ValeurStageNon(1), 2);
    EXPECT_EQ(ValeurStageNon(0), 2);
    // A total of 0 gives an empty cell, whereas 0 out of 3 is still written, since there is
    // something left to evaluate.
    EXPECT_EQ(TexteNombreEvaluations(0, 0), QString());
    EXPECT_EQ(TexteNombreEvaluations(2, 5), QStringLiteral("2 / 5"));
    EXPECT_EQ(TexteNombreEvaluations(0, 3), QStringLiteral("0 / 3"));
    // Only 1 to 4 have an icon. Empty text, a number beyond 4 and text that is no number all fall
    // back to 0.
    for (const auto &[valeur, icone] : std::map<QString, int>{{QString(), 0},
                                                              {QStringLiteral("1"), 1},
                                                              {QStringLiteral("4"), 4},
                                                              {QStringLiteral("5"), 0},
                                                              {QStringLiteral("x"), 0}})
        EXPECT_EQ(IconeEvaluationGlobale(valeur), icone) << valeur.toStdString();
    // The comment: the titular, in the open period only.
    EXPECT_TRUE(CommentaireTitulaireModifiable(false, false, 1, 0));
    // With the first argument true, the second must be true as well and the two numbers must be
    // equal and not 0. The case above, with false first, passes although 1 and 0 differ.
    EXPECT_TRUE(CommentaireTitulaireModifiable(true, true, 2, 2));
    EXPECT_FALSE(CommentaireTitulaireModifiable(true, true, 1, 2));
    EXPECT_FALSE(CommentaireTitulaireModifiable(true, false, 2, 2));
    EXPECT_FALSE(CommentaireTitulaireModifiable(true, true, 0, 0));
    const QList<QPair<TDateTime, TDateTime>> periodes = {
        {TDateTime::FromDate(QDate(2024, 9, 1)), TDateTime::FromDate(QDate(2024, 12, 20))},
        {TDateTime::FromDate(QDate(2025, 1, 6)), TDateTime::FromDate(QDate(2025, 6, 30))}};
    // The last day still belongs to its period. The result is an index from 0, and -1 for a day in
    // the gap between two periods.
    EXPECT_EQ(IndexPeriodeDuJour(periodes, TDateTime::FromDate(QDate(2024, 12, 20))), 0);
    EXPECT_EQ(IndexPeriodeDuJour(periodes, TDateTime::FromDate(QDate(2025, 1, 2))), -1);
    EXPECT_EQ(IndexPeriodeDuJour(periodes, TDateTime::FromDate(QDate(2025, 3, 2))), 1);
}

// ---------------------------------------------------------- certificates

TEST(DecisionsCompetence, LesLignesDeCertificats)
{
    TDiplome obtenu1;
    obtenu1.TYPE_RESULTAT = 1;
    obtenu1.TYPE_SESSION = 1;
    TDiplome ajourne1;
    ajourne1.TYPE_RESULTAT = 3;
    ajourne1.TYPE_SESSION = 1;
    const auto contexte = [&](quint32 types, bool art45, int typeEns, int session) {
        TContexteCertificatsCompetence c;
        c.TypesPermis = types;
        c.Article45 = art45;
        c.TypeEnseignement = typeEns;
        c.Session = session;
        // Allows results 1, 3 and 4 for any type, so the differences between rows come from the
        // diplomas and the session.
        c.ResultatPermis = [](int, int r) { return r == 1 || r == 3 || r == 4; };
        // Returns pointers to the two diplomas above, which outlive each context. This lambda
        // captures by reference, so it must not start using the parameters of contexte: they are
        // gone once that call returns.
        c.Diplome = [&](int type) -> const TDiplome * {
            return type == 4 ? &obtenu1 : type == 5 ? &ajourne1 : nullptr;
        };
        return c;
    };
    const auto types = [](const QList<TLigneCertificat> &l) {
        QList<int> t;
        for (const auto &x : l)
            t << x.Type;
        return t;
    };
    quint32 tous = 0;
    // Bit t allows type t, so this sets bits 1 to 15. The rows that still fail to appear below are
    // then held back by other rules than this mask.
    for (int t = 1; t <= 15; ++t)
        tous |= 1u << t;
    EXPECT_TRUE(LignesCertificatsCompetence(contexte(0, false, 3, 1)).isEmpty());
    // Four rows as the base case. Article 45 adds 9 and 10 to them; teaching type 5 removes 7;
    // both together drop 4 and 5 but keep 7.
    EXPECT_EQ(types(LignesCertificatsCompetence(contexte(tous, false, 3, 1))), (QList<int>{4, 5, 6, 7}));
    EXPECT_EQ(types(LignesCertificatsCompetence(contexte(tous, true, 3, 1))),
              (QList<int>{4, 5, 6, 7, 9, 10}));
    EXPECT_EQ(types(LignesCertificatsCompetence(contexte(tous, false, 5, 1))), (QList<int>{4, 5, 6}));
    EXPECT_EQ(types(LignesCertificatsCompetence(contexte(tous, true, 5, 1))), (QList<int>{6, 7, 9, 10}));

    // Session 2: "Ajourné" disabled; a first-session "Obtenu" alone shown.
    const QList<TLigneCertificat> s2 = LignesCertificatsCompetence(contexte(tous, false, 3, 2));
    // Stops here if the row count is wrong, because the indexes below would otherwise read outside
    // the list. Row 0 is type 4, row 1 is type 5.
    ASSERT_EQ(s2.size(), 4);
    for (const TBoutonCertificat &b : s2[0].Boutons) {
        // Type 4 was obtained in session 1, so result 1 is the one button left, and it is ticked.
        EXPECT_EQ(b.Visible, b.Resultat == 1) << b.Resultat;
        EXPECT_EQ(b.Coche, b.Resultat == 1);
    }
    for (const TBoutonCertificat &b : s2[1].Boutons) {
        EXPECT_TRUE(b.Visible);
        // Type 5 was adjourned in session 1: its buttons all stay visible, but result 3 can no
        // longer be chosen.
        EXPECT_EQ(b.Actif, b.Resultat != 3);
    }
    // The same diplomas seen from session 1: the adjourned row keeps its buttons both visible and
    // enabled, which shows that the session causes the difference.
    const QList<TLigneCertificat> s1 = LignesCertificatsCompetence(contexte(tous, false, 3, 1));
    for (const TBoutonCertificat &b : s1[1].Boutons)
        EXPECT_TRUE(b.Actif && b.Visible);
}

} // namespace

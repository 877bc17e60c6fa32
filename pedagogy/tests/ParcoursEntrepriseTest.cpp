/*
 * Exercises the rules, the storage and the upload of the PVE indicators that pupils are rated on.
 * The first tests call plain functions on hand-made lists. The next ones open a school through
 * ParcoursFixture, change attributions, ratings and the jury's decision, then read the tables back
 * by SQL. The last group drives TFileSynchroPVE against a fake engine: marking the indicators as
 * modified sets LMV_INDICA in PARAM and in GlobalParams, a request starts a job on another thread,
 * and the mark is cleared when both steps succeed and nothing was marked meanwhile.
 */
#include "pedagogy/ParcoursEntreprise.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/Clock.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "pedagogy/ThreadSynchro.h"
#include "pedagogy/tests/FauxMoteurPVE.h"
#include "pedagogy/tests/FixtureParcoursEntreprise.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace FixtureParcoursEntreprise;
namespace PE = ParcoursEntreprise;

namespace {

// Indicators of the tests' own, outside any list.
struct IndicateursPVE
{
    TUUAIndicateur a, b, c, d, e, propre1, propre2;
    // Gives the ids 101 to 107, so that no two indicators share one, and flags the last two as
    // custom. The lists in the tests hold addresses of these members, so the struct must outlive
    // them.
    IndicateursPVE()
    {
        int id = 100;
        for (TUUAIndicateur *i : {&a, &b, &c, &d, &e, &propre1, &propre2})
            i->Id = ++id;
        propre1.FLG_CUSTOM = propre2.FLG_CUSTOM = true;
    }
};

} // namespace

// A digit from 4 to 6 is not enough: "5 DQ 5" passes while "5G" and "DQ5" fail. The ending counts
// too, since "R D2 P 45" passes and "R D2 P 44" does not.
TEST(ParcoursEntrepriseRegles, EligibiliteParCodeDeClasse)
{
    const struct
    {
        const char *code;
        bool eligible;
    } cas[] = {{"4 DQ 4", true},   {"R DQ 4 B", true},  {"R D2 P 45", true}, {"5 DQ 5", true},
               {"1 R DQ 5", true}, {"R D3 P 45", true}, {"6 DQ 6", true},    {"R DQ 6", true},
               {"1 DFP 6", true},  {"3 DQ 3", false},   {"5G", false},       {"DQ5", false},
               {"", false},        {"R D2 P 44", false}};
    for (const auto &c : cas)
        EXPECT_EQ(PE::EstEligible(QString::fromUtf8(c.code)), c.eligible) << c.code;
}

TEST(ParcoursEntrepriseRegles, SaisieDesResultats)
{
    const struct
    {
        const char *tape;
        bool accepte;
        const char *garde;
    } cas[] = {{" 2 ", true, "2"},    {"1", true, "1"},   {"3", true, "3"},  {"", true, ""},
               {"   ", true, ""},     {"4", false, "4"},  {"0", false, "0"}, {"a", false, "a"},
               {"2.0", false, "2.0"}, {"12", false, "12"}};
    for (const auto &c : cas) {
        // ValideResultat may change its argument, so each case works on its own copy. Accepted
        // text comes back trimmed, " 2 " as "2" and blanks as an empty result; the refused texts
        // come back as typed.
        QString texte = QString::fromUtf8(c.tape);
        EXPECT_EQ(PE::ValideResultat(texte), c.accepte) << c.tape;
        EXPECT_EQ(texte, QString::fromUtf8(c.garde)) << c.tape;
    }
    EXPECT_EQ(PE::MessageValeursAutorisees(),
              QStringLiteral("Les valeurs autorisées sont :\n1 = en deçà de l'attendu\n2 = correspond à "
                             "l'attendu\n3 = au-delà de l'attendu"));
}

TEST(ParcoursEntrepriseRegles, RaisonsDeRefusDansLeurOrdre)
{
    IndicateursPVE i;
    const QString q = QStringLiteral("4"), c = QStringLiteral("5"), s = QStringLiteral("6");
    const QString tous = QStringLiteral("456"), fixe = PE::kTousLesAns;
    // The reasons rank as follows: more than four lines, more than one custom indicator, none in
    // the 4th year, then more than two in the 4th, 5th or 6th. The five-line case also lacks a 4th
    // year and has five in the 5th, which pins the first rank. The second case, 1 + 2 + 1 lines,
    // reaches the limit of four and passes.
    const struct
    {
        PE::TListeIndicateurs liste;
        const char *raison;
    } cas[] = {
        {{{q, &i.a}}, ""},
        {{{q, &i.a}, {c, &i.b}, {c, &i.c}, {s, &i.d}}, ""},
        // Five lines: the first reason, whatever else is wrong.
        {{{c, &i.a}, {c, &i.b}, {c, &i.c}, {c, &i.d}, {c, &i.e}},
         "Un maximum de 4 indicateurs peut être attribué."},
        {{{q, &i.propre1}, {c, &i.propre2}}, "Un seul indicateur personnalisé est autorisé."},
        // The all-years indicator counts for no year.
        {{{fixe, &i.a}, {c, &i.b}}, "Au moins un indicateur est obligatoire en 4e année."},
        {{{tous, &i.a}}, "Au moins un indicateur est obligatoire en 4e année."},
        {{{q, &i.a}, {q, &i.b}, {q, &i.c}}, "Un maximum de 2 indicateurs peuvent être choisi en 4e année."},
        {{{q, &i.a}, {c, &i.b}, {c, &i.c}, {c, &i.d}},
         "Un maximum de 2 indicateurs peuvent être choisi en 5e année."},
        {{{q, &i.a}, {s, &i.b}, {s, &i.c}, {s, &i.d}},
         "Un maximum de 2 indicateurs peuvent être choisi en 6e année."},
    };
    for (const auto &k : cas)
        EXPECT_EQ(PE::RaisonRefus(k.liste), QString::fromUtf8(k.raison)) << k.raison;

    // Criterion by criterion: the first refused one is named.
    std::array<PE::TListeIndicateurs, PE::kNbCriteres> listes;
    QString message;
    EXPECT_EQ(PE::ValideAttribution(listes, message), -1) << "nothing attributed is valid";
    EXPECT_TRUE(message.isEmpty());
    listes[0] = {{q, &i.a}};
    listes[1] = {{c, &i.b}};
    listes[2] = {{q, &i.c}, {q, &i.d}, {q, &i.e}};
    // The result is a zero-based index while the message counts from 1. Criteria 2 and 3 are both
    // wrong here, one without a 4th-year line and one with three of them; the lower index wins.
    EXPECT_EQ(PE::ValideAttribution(listes, message), 1);
    EXPECT_EQ(message,
              QStringLiteral("Pour le critère n°2 : Au moins un indicateur est obligatoire en 4e année."));
    listes[1].clear();
    EXPECT_EQ(PE::ValideAttribution(listes, message), 1)
        << "an empty criterion beside others lacks its 4th year";
    listes[1] = {{q, &i.b}};
    EXPECT_EQ(PE::ValideAttribution(listes, message), 2);
    EXPECT_EQ(
        message,
        QStringLiteral("Pour le critère n°3 : Un maximum de 2 indicateurs peuvent être choisi en 4e année."));
}

TEST(ParcoursEntrepriseRegles, AttributionsRetireesParIndicateurEtAnnee)
{
    IndicateursPVE i;
    const PE::TListeIndicateurs ouverture = {
        {QStringLiteral("4"), &i.a}, {QStringLiteral("5"), &i.b}, {QStringLiteral("456"), &i.c}};
    std::array<PE::TListeIndicateurs, PE::kNbCriteres> listes;
    listes[0] = {{QStringLiteral("4"), &i.a}, {QStringLiteral("6"), &i.b}};
    listes[2] = {{QStringLiteral("456"), &i.c}};
    // An attribution is a pair of indicator and year. The pairs of a and c are found again,
    // whichever criterion holds them. b moves from year 5 to 6, so its old pair is returned as
    // withdrawn and the new one is not mentioned.
    const PE::TListeIndicateurs retirees = PE::AttributionsRetirees(ouverture, listes);
    ASSERT_EQ(retirees.size(), 1);
    EXPECT_EQ(retirees.at(0).second, &i.b);
    EXPECT_EQ(retirees.at(0).first, QStringLiteral("5"));
    EXPECT_EQ(PE::AttributionsRetirees(ouverture, {}).size(), 3);
}

// The result is a zero-based index. On the dates up to 8 June 2024 the first period opens; from 9
// June on it is the last one, nb - 1: index 2 of three, 1 of two, and -1 when there is none.
TEST(ParcoursEntrepriseRegles, PeriodeAOuverture)
{
    const struct
    {
        QDate jour;
        int nb;
        int attendu;
    } cas[] = {{QDate(2024, 5, 2), 3, 0},  {QDate(2024, 6, 8), 3, 0}, {QDate(2024, 6, 9), 3, 2},
               {QDate(2024, 9, 15), 3, 2}, {QDate(2025, 3, 1), 3, 2}, {QDate(2025, 3, 1), 2, 1},
               {QDate(2025, 3, 1), 0, -1}};
    for (const auto &c : cas)
        EXPECT_EQ(PE::PeriodeInitiale(2024, TDateTime::FromDate(c.jour), c.nb), c.attendu)
            << c.jour.toString().toStdString() << ' ' << c.nb;
}

class ParcoursEntrepriseDb : public ParcoursFixture
{
};

TEST_F(ParcoursEntrepriseDb, AttributionChangeeEnUneTransaction)
{
    TEleve *eleve = Cinquieme();
    ASSERT_NE(eleve, nullptr);
    const tEtudeEleve etude = PE::EtudePVE(*eleve);
    EXPECT_EQ(etude.CODE_OPTION_GRP, kOptionPVE);
    TUUAsIndicateurs *ind = ecole->GetListeUAA()->GetIndicateurs();
    const QList<TUUACritere *> criteres = PE::CriteresGeneraux(*ecole);
    ASSERT_EQ(criteres.size(), 3);
    std::array<PE::TListeIndicateurs, PE::kNbCriteres> listes;
    PE::TListeIndicateurs ouverture;
    for (int c = 0; c < 3; ++c) {
        // The opening list keeps the stored attribution of the three criteria in one flat list.
        // Saving takes it beside the new lists, which no longer hold the withdrawn pairs.
        ecole->GetIndicateursPVE(etude, criteres.at(c), listes[c]);
        ouverture += listes[c];
    }
    ASSERT_EQ(ouverture.size(), 5);
    // Indicator 42 goes from year 6 to year 5, 21 is withdrawn, 22 comes.
    listes[2] = {{QStringLiteral("4"), ind->FindById(41)}, {QStringLiteral("5"), ind->FindById(42)}};
    listes[1] = {{QStringLiteral("4"), ind->FindById(22)}};
    PE::EnregistreAttribution(*ecole, etude, ouverture, listes);
    const QString sql = QStringLiteral(
        "SELECT ANNEE_ETUDE FROM EVALUATION_PVE_OBG WHERE TYPE_ETUDE = 'P' AND NUM_OPTION = '1234' AND "
        "INDICATEUR_ID = ?");
    EXPECT_EQ(ValeurPVE(sql, {42}).toInt(), 5);
    EXPECT_FALSE(ValeurPVE(sql, {21}).isValid());
    EXPECT_EQ(ValeurPVE(sql, {22}).toInt(), 4);
    EXPECT_EQ(ValeurPVE(sql, {3}).toInt(), 456);
    EXPECT_EQ(
        CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_OBG WHERE NUM_OPTION = '1234'")),
        5);

    // Everything withdrawn.
    ouverture.clear();
    // Read again, since the former opening list still names 21 and knows nothing of 22.
    for (int c = 0; c < 3; ++c) {
        ecole->GetIndicateursPVE(etude, criteres.at(c), listes[c]);
        ouverture += listes[c];
    }
    PE::SupprimeAttribution(*ecole, etude, ouverture);
    EXPECT_EQ(
        CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_OBG WHERE NUM_OPTION = '1234'")),
        0);
}

TEST_F(ParcoursEntrepriseDb, ResultatsEnregistresEtGraphiquesDeLaPeriodeTrois)
{
    TEleve *eleve = Sixieme();
    ASSERT_NE(eleve, nullptr);
    // The two numbers after the indicator are the period and the rater: 1 is the pupil, 2 the
    // school and 3 the company, as the three period-3 calls below show when compared with the
    // chart's fields.
    PE::EnregistreResultat(*ecole, *eleve, 11, 1, 2, QStringLiteral("3"));
    PE::TGraphiquesPVE g = PE::Graphiques(*ecole, *eleve);
    // Criterion 1: indicators 11 ("4") then 3 ("456"), the attribution
    // list's order.
    EXPECT_TRUE(g[0][0].Visible);
    EXPECT_TRUE(g[0][1].Visible);
    EXPECT_FALSE(g[0][2].Visible);
    EXPECT_EQ(g[0][0].Libelle, QStringLiteral("Téléphoner"));
    EXPECT_EQ(g[0][1].Libelle, QStringLiteral("Se présenter"));
    EXPECT_EQ(g[0][0].Ecole, 0) << "a period-1 rating is not the final one";
    EXPECT_TRUE(g[2][1].Visible);

    PE::EnregistreResultat(*ecole, *eleve, 11, 3, 1, QStringLiteral("1"));
    PE::EnregistreResultat(*ecole, *eleve, 11, 3, 2, QStringLiteral("2"));
    PE::EnregistreResultat(*ecole, *eleve, 11, 3, 3, QStringLiteral("3"));
    PE::EnregistreResultat(*ecole, *eleve, 41, 3, 1, QString());
    g = PE::Graphiques(*ecole, *eleve);
    EXPECT_EQ(g[0][0].Ecole, 2);
    EXPECT_EQ(g[0][0].Entreprise, 3);
    EXPECT_EQ(g[0][0].Eleve, 1);
    EXPECT_TRUE(g[2][0].Visible);
    EXPECT_EQ(g[2][0].Ecole + g[2][0].Entreprise + g[2][0].Eleve, 0) << "three empty results draw 0";

    // Stored under the reports' keys, the period's row updated in place.
    eleve->Cache.Release(TCacheEleve::EvaluationsPVE);
    const QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM EVALUATION_PVE_ELEVE WHERE ELEVE_ID = ? AND TYPE_ETUDE = 'P' AND NUM_OPTION = "
        "'1234' AND ANNEE_SCOLAIRE = ? AND INDICATEUR_ID = 11");
    // Two rows for four ratings: period 1 has one, and the three raters of period 3 share the
    // other.
    EXPECT_EQ(CompteLignesPVE(sql, {sixiemeId, kAnneePVE}), 2);
    const TEvaluationPVEEleve *e = PE::TrouveEvaluation(*eleve, 11, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->RESULTAT_ELEVE, QStringLiteral("1"));
    EXPECT_EQ(e->RESULTAT_ECOLE, QStringLiteral("2"));
    EXPECT_EQ(e->RESULTAT_ENTREPRISE, QStringLiteral("3"));
    EXPECT_GT(e->DATE_MODIF_ENTREPRISE.Value(), 40000.0);

    // Emptied: an empty result with a new time.
    const double avant = e->DATE_MODIF_ECOLE.Value();
    // More than a second, so that the new time is greater even where times are kept to the second.
    QThread::msleep(1100);
    PE::EnregistreResultat(*ecole, *eleve, 11, 3, 2, QString());
    eleve->Cache.Release(TCacheEleve::EvaluationsPVE);
    e = PE::TrouveEvaluation(*eleve, 11, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->RESULTAT_ECOLE.isEmpty());
    EXPECT_GT(e->DATE_MODIF_ECOLE.Value(), avant);
}

TEST_F(ParcoursEntrepriseDb, DecisionDuJury)
{
    TEleve *eleve = Sixieme();
    ASSERT_NE(eleve, nullptr);
    PE::EnregistreDecisionJury(*ecole, *eleve, {QStringLiteral("Stage"), QStringLiteral("Bien"), 3, 0});
    // The second decision for the same pupil and year replaces the first: the count stays 1 and
    // the oral result goes from 0 to 2.
    PE::EnregistreDecisionJury(*ecole, *eleve, {QStringLiteral("Stage 2"), QStringLiteral("Bien"), 3, 2});
    // In standard SQL one NULL makes the whole concatenation NULL, so the comparison also proves
    // that the three columns are filled.
    const QString sql = QStringLiteral(
        "SELECT SUJET_EVALUATION || '|' || TYPE_RESULTAT_PROD_ECRIT || '|' || TYPE_RESULTAT_PROD_ORALE FROM "
        "EVALUATION_PVE_RESULTAT WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?");
    EXPECT_EQ(ValeurPVE(sql, {sixiemeId, kAnneePVE}).toString(), QStringLiteral("Stage 2|3|2"));
    EXPECT_EQ(
        CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_PVE_RESULTAT WHERE ELEVE_ID = ?"),
                        {sixiemeId}),
        1);
}

TEST_F(ParcoursEntrepriseDb, IndicateursModifiesEcritsDansParam)
{
    EXPECT_EQ(CompteLignesPVE(QStringLiteral("SELECT COUNT(*) FROM PARAM WHERE CODE_PARAM = 'LMV_INDICA'")),
              1)
        << "the row is seeded";
    PE::MarqueIndicateursModifies();
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
    EXPECT_TRUE(GlobalParams.LMV_INDICA);
}

// The upload job.

class EnvoiPVE : public ParcoursFixture
{
protected:
    EnvoiPVE()
    {
        // Both flags must be set for a job to enter the engine; RienAEnvoyerSansProjetNiChangement
        // turns them off in turn.
        SetParameter(QStringLiteral("PRJ_BULPVE"), QStringLiteral("2"));
        PE::MarqueIndicateursModifies();
    }
    ~EnvoiPVE() override
    {
        // The job has to end first, as a running one could still write LMV_INDICA after the reset,
        // or be at work while the base fixture is taken down. The two flags are global and would
        // otherwise carry over into the next test.
        file.Attend();
        GlobalParams.PRJ_BULPVE = false;
        GlobalParams.LMV_INDICA = false;
    }
    TFileSynchroPVE file{[this] { return InstantanePVE(*ecole); }};
};

TEST_F(EnvoiPVE, DeuxEtapesReussiesRemettentLeDrapeau)
{
    FauxMoteurPVE moteur;
    file.Demande();
    ASSERT_TRUE(AttendPVE([&] { return !file.Occupe(); }));
    EXPECT_EQ(moteur.Entrees, 1);
    EXPECT_EQ(moteur.Grilles, 1);
    EXPECT_TRUE(moteur.HorsFilPrincipal);
    EXPECT_TRUE(moteur.ConnexionOuverte);
    EXPECT_EQ(moteur.IndicateursRecus, QList<int>{11});
    EXPECT_EQ(moteur.GrillesRecues, QList<int>{5});
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("0"));
    EXPECT_FALSE(GlobalParams.LMV_INDICA);
}

TEST_F(EnvoiPVE, UneEtapeEchoueeLaisseLeDrapeau)
{
    // The first pass fails the indicators, the second the grid. Each pass has its own engine, so
    // Grilles starts afresh, but the queue is shared, and the mark left by the first pass is what
    // gives the second something to send.
    for (const bool indicateurs : {false, true}) {
        SCOPED_TRACE(indicateurs ? "grid fails" : "indicators fail");
        FauxMoteurPVE moteur;
        moteur.ReussitIndicateurs = indicateurs;
        moteur.ReussitGrille = !indicateurs;
        file.Demande();
        ASSERT_TRUE(AttendPVE([&] { return !file.Occupe(); }));
        EXPECT_EQ(moteur.Grilles, 1) << "the second step runs after a failed first";
        EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
        EXPECT_TRUE(GlobalParams.LMV_INDICA);
    }
}

// Indicators to send and no engine: no job, the mark kept for the upload that
// follows once an engine is there.
TEST_F(EnvoiPVE, SansMoteurAucunJobEtLeDrapeauReste)
{
    EXPECT_EQ(file.Demande(), TFileSynchroPVE::TDemande::SansMoteur);
    EXPECT_EQ(file.NbJobs(), 0);
    EXPECT_FALSE(file.Occupe());
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
    EXPECT_TRUE(GlobalParams.LMV_INDICA);

    // Making the fake is what installs an engine: the same request that returned SansMoteur above
    // now starts a job.
    FauxMoteurPVE moteur;
    EXPECT_EQ(file.Demande(), TFileSynchroPVE::TDemande::Demarre);
    ASSERT_TRUE(AttendPVE([&] { return !file.Occupe(); }));
    EXPECT_EQ(moteur.Entrees, 1);
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("0"));
}

TEST_F(EnvoiPVE, RienAEnvoyerSansProjetNiChangement)
{
    FauxMoteurPVE moteur;
    GlobalParams.PRJ_BULPVE = false;
    file.Demande();
    ASSERT_TRUE(AttendPVE([&] { return !file.Occupe(); }));
    GlobalParams.PRJ_BULPVE = true;
    GlobalParams.LMV_INDICA = false;
    file.Demande();
    ASSERT_TRUE(AttendPVE([&] { return !file.Occupe(); }));
    // Both requests did start a job; each found one of the two flags off and ended without
    // entering the engine.
    EXPECT_EQ(file.NbJobs(), 2);
    EXPECT_EQ(moteur.Entrees, 0);

    // A job cancelled before it starts does nothing and still ends.
    GlobalParams.LMV_INDICA = true;
    // Built and started without the queue, so that Annule can be set before the thread begins.
    TThreadSynchro job({true, true, {}, DataModule1->DBItm->Profile(), DataModule1->DBItm->LoginUser()});
    job.Annule = true;
    job.start();
    // wait() returns once the thread has ended, so the job's flags are read below with nothing
    // writing them.
    job.wait();
    EXPECT_TRUE(job.Termine);
    EXPECT_FALSE(job.Envoye);
    EXPECT_EQ(moteur.Entrees, 0);
}

TEST_F(EnvoiPVE, UnSeulJobAlaFoisEtUnSeulEnAttente)
{
    // With true the fake holds the job inside until Libere, which keeps the first upload running
    // while the requests below arrive.
    FauxMoteurPVE moteur(true);
    file.Demande();
    // Without this wait the marks below could be set before the job reached the engine, and the
    // test would not show that they came during an upload.
    ASSERT_TRUE(moteur.AttendEntrees(1));
    // Three more attributions while it runs: one more upload waits.
    for (int i = 0; i < 3; ++i) {
        PE::MarqueIndicateursModifies();
        file.Demande();
    }
    EXPECT_TRUE(file.Occupe());
    EXPECT_TRUE(file.EnAttente());
    // The waiting upload is not counted until it starts, so four requests give 1 here and 2 at the
    // end.
    EXPECT_EQ(file.NbJobs(), 1);
    moteur.Libere();
    ASSERT_TRUE(AttendPVE([&] { return !file.Occupe(); }));
    EXPECT_EQ(file.NbJobs(), 2);
    EXPECT_EQ(moteur.Entrees, 2);
    EXPECT_EQ(moteur.MaxActifs, 1) << "never two jobs in the engine";
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("0"));
    EXPECT_FALSE(GlobalParams.LMV_INDICA);
}

TEST_F(EnvoiPVE, UneAttributionPendantLEnvoiNEstPasPerdue)
{
    // The first upload succeeds and writes "0"; the attribution made during
    // it must stay marked, so that the second upload, which fails, leaves "1".
    FauxMoteurPVE moteur(true);
    moteur.ReponsesGrille = {true, false};
    file.Demande();
    ASSERT_TRUE(moteur.AttendEntrees(1));
    // The mark is written while the first job is in the engine. If that job's "0" simply replaced
    // it, the second upload could find nothing to send and Entrees would stay at 1.
    PE::MarqueIndicateursModifies();
    file.Demande();
    moteur.Libere();
    // Attend covers the waiting upload as well as the running one: Occupe is false right after it
    // and both have entered the engine.
    file.Attend();
    EXPECT_FALSE(file.Occupe());
    EXPECT_EQ(moteur.Entrees, 2);
    EXPECT_EQ(ParamPVE(QStringLiteral("LMV_INDICA")), QStringLiteral("1"));
    EXPECT_TRUE(GlobalParams.LMV_INDICA);
}

// What the decision panels show, without a window: the run-time buttons on
// the fictitious catalogue, the fixed row by model, level and year, and the
// states of the attestation inputs.

#include "reportcard/PanneauDecision.h"

#include "internships/CatalogueAttestationsFictif.h"
#include "internships/Class_Attestations.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/TypesDecision.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Gives the tests a database filled with the fictitious catalogue and the attestations of 2024
// read from it. The tests that need no database use the PanneauDecisionSansBase suite instead.
class PanneauDecision : public ::testing::Test
{
protected:
    PanneauDecision()
    {
        // The order is fixed: the schema is registered before the database is built, and the
        // catalogue is filled before the attestations are created. Holding env by pointer allows
        // the first step to run ahead of it.
        RegisterInternshipsSchema();
        env = std::make_unique<TestDataModule>();
        RemplitCatalogueAttestationsFictif(*DataModule1->DBItm);
        attestations = std::make_unique<TAttestations>(2024);
    }

    // Varies only what the button cases vary: class code, level, type of teaching and session. The
    // source and both years are held constant, so a difference between two cases comes from those
    // four.
    TDecBoutons Permis(const char *code, int niveau, int type, int session) const
    {
        TDecContexteBoutons c;
        c.CodeClasse = QString::fromUtf8(code);
        c.NiveauClasse = niveau;
        c.TypeEnseignement = type;
        c.SourceDonnees = QStringLiteral("Siel (ordinaire)");
        c.Annee = 2024;
        c.AnneeScolaire = 2024;
        c.Session = session;
        return DecisionsPermises(c, *attestations);
    }

    // Declared first, hence destroyed last: the attestations go while the database still exists.
    std::unique_ptr<TestDataModule> env;
    std::unique_ptr<TAttestations> attestations;
};

// One row gives the class and session, then the expected panel. codes and gauches run in display
// order and match index by index; inactifs lists those of the codes that are shown but greyed.
struct CasBoutonsPanneau
{
    const char *nom;
    const char *code;
    int niveau, type, session;
    QList<int> codes;
    QList<int> inactifs;
    QList<int> gauches;
    int largeur;
};

TEST_F(PanneauDecision, LesBoutonsEnColonnesDeQuatreEtLeursEtats)
{
    constexpr int h = 20;
    // A column holds four buttons and lies 210 to the right of the one before: 10, 220, 430. The
    // width is the last column's left plus 210, so nine or ten buttons give 640, five give 430,
    // exactly four give 220, and none gives 0.
    const CasBoutonsPanneau cas[] = {
        // Nine decisions: columns of four, four and one.
        {"neuf en 2e session",
         "1 DQ 4 P",
         4,
         2,
         2,
         {1, 2, 4, 10, 13, 15, 16, 24, 25},
         {},
         {10, 10, 10, 10, 220, 220, 220, 220, 430},
         640},
        // The first session adds the ajournement; the CEFA orientation is
        // attested only in September.
        {"dix en 1re session",
         "1 DQ 4 P",
         4,
         2,
         1,
         {1, 2, 3, 4, 10, 13, 15, 16, 24, 25},
         {16},
         {10, 10, 10, 10, 220, 220, 220, 220, 430, 430},
         640},
        // The AOB is attested in June only, the ARéO in September only, the
        // competence report no longer after 2020.
        {"juin", "1 D2 3 TQ", 3, 3, 1, {1, 2, 3, 4, 24}, {24}, {10, 10, 10, 10, 220}, 430},
        {"septembre", "1 D2 3 TQ", 3, 3, 2, {1, 2, 4, 24}, {2}, {10, 10, 10, 10}, 220},
        // No attestation and no ajournement for that code: an empty panel.
        {"aucune", "1 DQ 5 P", 5, 2, 1, {}, {}, {}, 0},
    };
    for (const CasBoutonsPanneau &c : cas) {
        SCOPED_TRACE(c.nom);
        // Two steps: the permitted decisions are worked out from the class, then turned into
        // placed buttons. The session is passed to both, and the two values must agree.
        const QList<TBoutonDecision> b =
            BoutonsDecision(Permis(c.code, c.niveau, c.type, c.session), *attestations, c.session, h);
        QList<int> codes, inactifs, gauches;
        for (const TBoutonDecision &d : b) {
            codes << d.Code;
            gauches << d.Gauche;
            // A disabled button still takes its place in the column; it is not skipped when the
            // positions are computed.
            if (!d.Actif)
                inactifs << d.Code;
        }
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(inactifs, c.inactifs);
        EXPECT_EQ(gauches, c.gauches);
        EXPECT_EQ(LargeurBoutonsDecision(b), c.largeur);
        for (int i = 0; i < b.size(); ++i) {
            // With h = 20 the step is 27, so the rows of a column start at 10, 37, 64 and 91, and
            // the fifth button is back at 10.
            EXPECT_EQ(b[i].Haut, (h + 7) * (i % 4) + 10) << i;
            EXPECT_EQ(b[i].Libelle, LibelleDecision(b[i].Code));
            EXPECT_EQ(b[i].Couleur, CouleurDecisionWindows(b[i].Code));
        }
    }
}

TEST_F(PanneauDecision, LeCEBDemandeNeDonneAucunBouton)
{
    // The same context serves twice. The first result is taken before ResultatCEB is set, while
    // the certificate is still being asked for; the second comes after the answer and the birth
    // date are filled in.
    TDecContexteBoutons c;
    c.CodeClasse = QStringLiteral("1 D1 1D");
    c.NiveauClasse = 1;
    c.TypeEnseignement = 8;
    c.SourceDonnees = QStringLiteral("Siel (ordinaire)");
    c.Annee = c.AnneeScolaire = 2024;
    const TDecBoutons sans = DecisionsPermises(c, *attestations);
    // Makes sure that the empty panel below comes from the pending question, not from a class
    // without any decision.
    ASSERT_TRUE(sans.DemandeCEB);
    EXPECT_TRUE(BoutonsDecision(sans, *attestations, 1, 20).isEmpty());
    // With the C.E.B. obtained at 14: the rows of certificate type 7 for 14.
    c.ResultatCEB = 17;
    c.Naissance = TDateTime::FromDate(QDate(2011, 6, 1));
    QList<int> codes;
    for (const TBoutonDecision &d :
         BoutonsDecision(DecisionsPermises(c, *attestations), *attestations, 1, 20))
        codes << d.Code;
    EXPECT_EQ(codes, (QList<int>{9, 16}));
    // The index counts from 0 down the columns: index 5 is the second button of the second column,
    // so x = 10 + 210 = 220 and y = 10 + 27 = 37.
    EXPECT_EQ(PositionBoutonDecision(0, 20), QPoint(10, 10));
    EXPECT_EQ(PositionBoutonDecision(5, 20), QPoint(220, 37));
}

// Inputs of the fixed row and what it must show. visibles holds one character per control, 1 when
// shown, in the order listed beside it. The three last flags are separate from visibility.
struct CasLigneFixe
{
    const char *nom;
    int modele;
    const char *code;
    int niveauEtude, niveauClasse, type;
    bool m322;
    int annee, session;
    // Visible: AOA, AOB, AOC, Ajourné, C3D, Epreuve, Rapport Comp.
    const char *visibles;
    bool aobActif, c3dAGauche, premierDegre;
};

TEST(PanneauDecisionSansBase, LaLigneFixeParModeleNiveauEtAnnee)
{
    // Several neighbouring rows differ by one input and mark where a rule changes: 2007 and 2008
    // for the first degree, the three sixth years with model 322, defined by it or without it.
    // Reading "1010010" by position gives AOA, AOC and Epreuve. AobActif may be true while the AOB
    // is hidden, as in the fifth year TQ.
    const CasLigneFixe cas[] = {
        {"sans bulletin", 0, "1 D2 3 G", 3, 3, 1, false, 2024, 1, "1111000", true, false, false},
        {"modèle ordinaire", 1000, "1 D2 3 G", 6, 3, 1, false, 2024, 1, "1111000", true, false, false},
        {"3e complémentaire", 320, "1 D3 3C P", 3, 3, 2, false, 2024, 1, "1000001", true, false, false},
        {"5e année", 320, "1 D3 5 G", 5, 5, 1, false, 2024, 1, "1010010", false, false, false},
        {"5e technique de qualification", 320, "1 D3 5 TQ", 5, 5, 3, false, 2024, 1, "1010010", true, false,
         false},
        {"6e avec le modèle 322", 322, "1 D3 6 G", 6, 6, 1, false, 2024, 1, "1000010", false, false, false},
        {"6e définie par le 322", 320, "1 D3 6 G", 6, 6, 1, true, 2024, 1, "1000010", false, false, false},
        {"6e sans le 322", 320, "1 D3 6 G", 6, 6, 1, false, 2024, 1, "1001100", false, false, false},
        {"7e", 504, "1 D3 7 P", 7, 7, 2, false, 2024, 1, "1001100", false, false, false},
        {"modèle 67 hors règle", 67, "1 D3 6 G", 6, 6, 1, false, 2024, 1, "1111000", false, false, false},
        {"C3D à la place de l'AOA en 2019", 67, "1 D3 6 P", 6, 6, 2, false, 2019, 1, "1011100", false, true,
         false},
        {"C3D déjà là en 2020", 320, "R D3 6 P", 6, 6, 2, false, 2020, 1, "1001100", false, false, false},
        {"pas en 2021", 67, "1 D3 6 P", 6, 6, 2, false, 2021, 1, "1111000", false, false, false},
        {"1er degré avant 2008", 0, "G12", 2, 2, 1, false, 2007, 1, "1111000", true, false, true},
        {"1er degré en 2008", 0, "G12", 2, 2, 1, false, 2008, 1, "1111000", true, false, false},
        {"AOB fermée au 4e degré", 0, "1 D4 1 P", 1, 1, 2, false, 2024, 1, "1111000", false, false, false},
        {"seconde session", 0, "1 D2 3 G", 3, 3, 1, false, 2024, 2, "1110000", true, false, false},
    };
    for (const CasLigneFixe &c : cas) {
        SCOPED_TRACE(c.nom);
        TContexteLigneFixe x;
        x.Modele = c.modele;
        x.CodeClasse = QString::fromUtf8(c.code);
        x.NiveauEtude = c.niveauEtude;
        x.NiveauClasse = c.niveauClasse;
        x.TypeEnseignement = c.type;
        // True on either ground, the card's own model or the flag. The row with model 322 leaves
        // its flag false and relies on this.
        x.Modele322 = c.m322 || c.modele == 322;
        x.AnneeScolaire = c.annee;
        x.Session = c.session;
        const TLigneFixe l = LigneFixeDecision(x);
        // The order must stay that of the visibles strings; swapping two entries here would
        // compare one control with another's expectation.
        const bool vus[] = {l.Aoa, l.Aob, l.Aoc, l.Ajourne, l.C3D, l.Epreuve, l.RapportCompetence};
        QString visibles;
        for (bool v : vus)
            visibles += v ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(visibles.toStdString(), std::string(c.visibles));
        EXPECT_EQ(l.AobActif, c.aobActif);
        EXPECT_EQ(l.C3DALaPlaceAoa, c.c3dAGauche);
        EXPECT_EQ(l.PremierDegre, c.premierDegre);
    }
}

TEST(PanneauDecisionSansBase, LesEntreesDeLAOBEtLaColonneDesAjournementsSuiventLaDecision)
{
    // For decision 2 the year decides which input is used: the council's restriction in 2015, the
    // AOB panel in 2016, never both in these rows. Decisions 3 and 30 open the ajournement column,
    // and 0, no decision, opens nothing.
    const struct
    {
        int code, annee;
        bool restrictionConseil, panneauAOB, ajrn;
    } cas[] = {{2, 2015, true, false, false}, {2, 2016, false, true, false},  {1, 2015, false, false, false},
               {3, 2024, false, false, true}, {30, 2024, false, false, true}, {0, 2024, false, false, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.code) + " en " + std::to_string(c.annee));
        // Only the class, the year and the decision are set; the other fields keep their defaults
        // because the three flags checked here are expected to follow the decision.
        TContexteLigneFixe x;
        x.CodeClasse = QStringLiteral("1 D2 3 G");
        x.AnneeScolaire = c.annee;
        x.TypeResultat = c.code;
        const TLigneFixe l = LigneFixeDecision(x);
        EXPECT_EQ(l.RestrictionConseil, c.restrictionConseil);
        EXPECT_EQ(l.PanneauAOB, c.panneauAOB);
        EXPECT_EQ(l.Ajrn, c.ajrn);
    }
}

TEST(PanneauDecisionSansBase, SousReserveEtCodesFixes)
{
    QList<int> reserve, fixes;
    // Runs from 0 to one past DecisionMax, so both ends outside the decisions are tried as well. A
    // new code accepted by either function shows up as an extra entry in its list.
    for (int code = 0; code <= DecisionMax + 1; ++code) {
        if (SousReservePermise(code))
            reserve << code;
        if (EstCodeFixe(code))
            fixes << code;
    }
    EXPECT_EQ(reserve, (QList<int>{1, 2, 4, 13}));
    EXPECT_EQ(fixes, (QList<int>{1, 2, 3, 4, 5, 6, 7, 13, 23, 26}));
}

TEST(PanneauDecisionSansBase, EtatsDesEntreesDeLAttestation)
{
    // Restrictions go with decision 2 and orientations with 24, both on top of the combo. Codes 3
    // and 30 differ here, though both open the ajournement column in the test above: 30 has a
    // combo, 3 has none.
    const struct
    {
        int code;
        bool combo, restrictions, orientations;
    } cas[] = {{0, false, false, false}, {3, false, false, false}, {1, true, false, false},
               {2, true, true, false},   {24, true, false, true},  {30, true, false, false}};
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.code));
        const TEtatAttestation e = EtatAttestationDecision(c.code);
        EXPECT_EQ(e.Combo, c.combo);
        EXPECT_EQ(e.Restrictions, c.restrictions);
        EXPECT_EQ(e.Orientations, c.orientations);
    }
    // One attestation is altered step by step, so the order of these lines matters. A null pointer
    // is accepted and means nothing to show.
    TAttestation a;
    EXPECT_FALSE(InformationAttestation(nullptr));
    EXPECT_FALSE(FormesSectionsAttestation(nullptr));
    // Remarks made of spaces and line breaks alone count as no information.
    a.REMARQUES = QStringLiteral("  \r\n");
    EXPECT_FALSE(InformationAttestation(&a));
    a.REMARQUES = QStringLiteral(" Voir la circulaire ");
    EXPECT_TRUE(InformationAttestation(&a));
    a.OPTIONS_TYPE = 2;
    EXPECT_FALSE(FormesSectionsAttestation(&a));
    a.OPTIONS_TYPE = 1;
    EXPECT_TRUE(FormesSectionsAttestation(&a));
    EXPECT_FALSE(SelectionAnnexeAutomatique(0));
    EXPECT_TRUE(SelectionAnnexeAutomatique(1));
    EXPECT_TRUE(SelectionAnnexeAutomatique(2));
    EXPECT_FALSE(SelectionAnnexeAutomatique(3));
}

TEST(PanneauDecisionSansBase, RestrictionsCiteesEtMiseEnPage)
{
    // The names are recognised inside free text and returned as codes, here two of them from one
    // sentence. Text without a known name, such as "Latin" below, gives an empty list rather than
    // an error.
    EXPECT_EQ(
        FormesSectionsCitees(QStringLiteral("Technique de qualification, Professionnel de qualification")),
        (QList<int>{4, 6}));
    EXPECT_EQ(FormesSectionsCitees(QStringLiteral("Général de transition")), (QList<int>{1}));
    EXPECT_TRUE(FormesSectionsCitees(QString()).isEmpty());
    EXPECT_TRUE(FormesSectionsCitees(QStringLiteral("Latin")).isEmpty());
    // A width of 600 stops at 468 instead of growing with the space, while 300 is too narrow for
    // that and gives 280, the 300 less 10 on either side.
    EXPECT_EQ(LargeurPanAOB(600, 10), 468);
    EXPECT_EQ(LargeurPanAOB(300, 10), 280);
    EXPECT_EQ(PositionInformationAttestation(QPoint(400, 300), 280, 130), QPoint(185, 190));
}

} // namespace

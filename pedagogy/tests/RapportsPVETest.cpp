// The company pathway reports' data: the PVE card and its pupils left out,
// the jury's end-of-pathway ticks, the portfolio's internships, profiles and
// indicators moved up over those without a final rating.

#include "pedagogy/RapportsPVE.h"

#include "internships/Class_Stages.h"
#include "model/evaluation/Class_EvaluationsPVE.h"
#include "pedagogy/tests/FixtureRapportsPVE.h"

#include <gtest/gtest.h>

using namespace FixtureRapportsPVE;
using namespace RapportsPVE;

namespace {

// Runs the report builders on pupils held in a test database: a test writes comments, ratings,
// jury decisions or internships as rows, builds the ratings reader, then asks for the PVE cards,
// the end-of-pathway nodes or the portfolio. The rows must be written before the reader is
// constructed, which is why a test that adds a row builds a new one. Results come back as nodes of
// name and value pairs, and the checks separate a value that is empty from one that was not set.
// Several tests repeat their checks for a pupil read alone and for pupils read together, as both
// ways must give the same report.
class RapportsPVETest : public RapportsPVEFixture
{
protected:
    // Same form as the list of pupils without comment: the name, then the class label in brackets,
    // as in "X (1G)". The pupil must have its class, which is dereferenced unchecked.
    QString NomAttendu(TEleve *e) { return e->GetNomPrenom() + " (" + e->Classe->GetLibelle() + ")"; }

    QList<TUUACritere *> Criteres()
    {
        QList<TUUACritere *> c;
        ecole->GetListeUAA()->GetCriteresGeneraux(c);
        return c;
    }

    // The ratings reader covers this one pupil and is destroyed on return, so what the callers
    // read from the returned portfolio must not depend on it.
    TPortfolioPVE Portfolio(TEleve *e)
    {
        const TEvaluationsPVERapport evaluations(kAnneeRpve, {e});
        return PortfolioPVE(*ecole, e, Criteres(), evaluations);
    }

    // The pupil's grid moved to another grouped option.
    void OptionGrille(TEleve *e, const QString &option)
    {
        ExecRpve(
            QStringLiteral("UPDATE GRILLE SET CODE_OPTION_GRP = :sOption WHERE CLASSE_CODE = :sClasse AND "
                           "GRILLE_CODE = :sGrille"),
            {{QStringLiteral("sOption"), option},
             {QStringLiteral("sClasse"), e->CLASSE_CODE},
             {QStringLiteral("sGrille"), e->GRILLE_CODE}});
        // The UPDATE goes straight to the database, around this table object. Left open, the table
        // could go on serving the option it had read before.
        DataModule1->TBLGRILLE.Close();
    }
};

// Needed because Valeur alone can't tell an empty value from a missing one: for a pupil without
// jury decision, Valeur("SujetRapport") is empty and this function returns false.
bool PoseRpve(const TNoeudRapport &n, const QString &nom)
{
    for (const auto &v : n.Valeurs)
        if (v.first == nom)
            return true;
    return false;
}

} // namespace

TEST_F(RapportsPVETest, TheRatingsAreKeyedByTheClassFormAndTheGridOption)
{
    TEleve *e = pve[0];
    EXPECT_EQ(FormePVE(e), QStringLiteral("P"));
    EXPECT_EQ(OptionPVE(e), QStringLiteral("1234"));
    // Surrounding blanks are dropped before the conversion, and text that isn't a whole number
    // counts as 0 instead of failing: "1,5" gives 0, neither 1 nor 1.5.
    const struct
    {
        const char *texte;
        double valeur;
    } valeurs[] = {{"3", 3}, {" 2 ", 2}, {"", 0}, {"a", 0}, {"1,5", 0}};
    for (const auto &v : valeurs)
        EXPECT_EQ(ValeurResultatPVE(QString::fromUtf8(v.texte)), v.valeur) << v.texte;
    TEvaluationPVEEleve row;
    // A missing row is accepted and means no result, so callers need no null test of their own.
    EXPECT_FALSE(HasResultatsPVE(nullptr));
    row.RESULTAT_ECOLE = QStringLiteral("  ");
    EXPECT_FALSE(HasResultatsPVE(&row));
    // Presence depends on text that isn't blank, not on a valid number. A row can therefore have
    // results and still count as 0 once converted.
    row.RESULTAT_ENTREPRISE = QStringLiteral("x");
    EXPECT_TRUE(HasResultatsPVE(&row));
}

TEST_F(RapportsPVETest, TwelvePupilsWithoutPeriodCommentAreListedAndNotPrinted)
{
    const QList<TEleve *> douze = pve.mid(0, 12);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "un élève à la fois" : "lus ensemble");
        // On the first turn the reader knows just the first pupil while the cards are asked for
        // twelve. The outcome must not depend on who was read ahead.
        const TEvaluationsPVERapport evaluations(kAnneeRpve, i == 0 ? QList<TEleve *>{douze[0]} : douze);
        const TBulletinsPVE b = BulletinsPVE(*ecole, douze, 2, evaluations);
        EXPECT_TRUE(b.Eleves.isEmpty());
        ASSERT_EQ(b.SansCommentaire.size(), 12);
        for (int k = 0; k < 12; ++k)
            EXPECT_EQ(b.SansCommentaire[k], NomAttendu(douze[k]));
        const QString texte = AvertissementSansCommentaire(b.SansCommentaire);
        const QStringList lignes = texte.split(QLatin1Char('\n'));
        // Three heading lines (the rule, a blank line, the introduction), ten names at most, then
        // one summary line for the rest: 12 - 10 = 2 pupils, 14 lines in all.
        ASSERT_EQ(lignes.size(), 3 + 10 + 1);
        EXPECT_EQ(lignes[0],
                  QStringLiteral("Un commentaire de période est obligatoire pour les évaluations PVE."));
        EXPECT_EQ(lignes[1], QString());
        EXPECT_EQ(lignes[2], QStringLiteral("Les bulletins des élèves suivants n'ont pas été imprimés :"));
        EXPECT_EQ(lignes.mid(3, 10), b.SansCommentaire.mid(0, 10));
        EXPECT_EQ(lignes.last(), QStringLiteral("plus 2 élève(s)"));
    }
    // A pupil without card counts as one without comment.
    TEleve *sansBulletin = pve.last();
    // With fifteen pupils or more, the last one has index 14 at least and can't be one of the
    // twelve used above.
    ASSERT_GE(pve.size(), 15);
    const TEvaluationsPVERapport une(kAnneeRpve, {sansBulletin});
    EXPECT_EQ(BulletinsPVE(*ecole, {sansBulletin}, 0, une).SansCommentaire,
              QStringList{NomAttendu(sansBulletin)});
    // Blanks are no comment; ten names need no summary line.
    CommentaireRpve(douze[0]->ELEVE_ID, 2, QStringLiteral("   "));
    // Built again after the blank comment was written, so that the reader can see that row.
    const TEvaluationsPVERapport evaluations(kAnneeRpve, douze);
    EXPECT_EQ(BulletinsPVE(*ecole, douze.mid(0, 1), 2, evaluations).SansCommentaire.size(), 1);
    const QStringList dix(10, QStringLiteral("X (1G)"));
    EXPECT_FALSE(AvertissementSansCommentaire(dix).contains(QStringLiteral("plus")));
    // The limit counts entries, not distinct names: ten identical ones plus "Y" make eleven, which
    // leaves one for the summary line.
    EXPECT_TRUE(AvertissementSansCommentaire(dix + QStringList{QStringLiteral("Y")})
                    .endsWith(QStringLiteral("\nplus 1 élève(s)")));
    // An empty list gives an empty text, without the heading lines, so a caller can test the text
    // itself to know whether there is something to warn about.
    EXPECT_EQ(AvertissementSansCommentaire({}), QString());
}

TEST_F(RapportsPVETest, ThePVECardCarriesTheIndicatorsOfEachCriterionAndThePeriodsRatings)
{
    TEleve *a = pve[0];
    TEleve *b = pve[1];
    TEleve *sans = pve[2];
    // Comments and BulletinsPVE count periods from 0, ratings from 1. Index 1 here and period 2 in
    // the NoteRpve calls below are thus the same period, printed as "2e période".
    CommentaireRpve(a->ELEVE_ID, 1, QStringLiteral("Bonne période"));
    CommentaireRpve(b->ELEVE_ID, 1, QStringLiteral("Période correcte"));
    CommentaireRpve(a->ELEVE_ID, 2, QStringLiteral("Autre période"));
    // The three ratings are given in the order pupil, school, company. They come out further down
    // as ELC1IND2 = 1, ECC1IND2 = 2 and ENC1IND2 = 3.
    NoteRpve(a->ELEVE_ID, 2, kRpveInd14, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
    // A rating of the following period, on an indicator that has none in the chosen one: ELC1IND1
    // must stay unset.
    NoteRpve(a->ELEVE_ID, 3, kRpveInd11, QStringLiteral("3"), QStringLiteral("3"), QStringLiteral("3"));
    // Right period but stored under option 9999, whereas the pupil's grid has 1234. The row must
    // be ignored, so ELC3IND1 stays unset.
    NoteRpve(a->ELEVE_ID, 2, kRpveInd31, QStringLiteral("2"), QString(), QStringLiteral("1"),
             QStringLiteral("9999"));
    NoteRpve(b->ELEVE_ID, 2, kRpveInd21, QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("2"));
    // The second list puts a pupil without comment between the two others, to show that leaving
    // one out neither shifts nor mixes the values of those who follow.
    for (const QList<TEleve *> &eleves : {QList<TEleve *>{a}, QList<TEleve *>{a, sans, b}}) {
        SCOPED_TRACE(eleves.size());
        const TEvaluationsPVERapport evaluations(kAnneeRpve, eleves);
        const TBulletinsPVE r = BulletinsPVE(*ecole, eleves, 1, evaluations);
        // Three pupils give two cards, as the one without comment goes to the other list. The
        // assertion also protects the access to r.Eleves[1] below.
        ASSERT_EQ(r.Eleves.size(), eleves.size() == 1 ? 1 : 2);
        EXPECT_EQ(r.EleveIds.first(), a->ELEVE_ID);
        const TNoeudRapport &n = r.Eleves.first();
        EXPECT_EQ(n.Valeur("NOMELEVE"), a->GetNomMajuscule());
        EXPECT_EQ(n.Valeur("PRENOMELEVE"), a->PRENOM);
        EXPECT_EQ(n.Valeur("ANNEESCOLAIRE"), QStringLiteral("2024 - 2025"));
        EXPECT_EQ(n.Valeur("LibellePeriode"), QStringLiteral("2e période"));
        EXPECT_EQ(n.Valeur("Classe"), a->Classe->GetLibelle());
        EXPECT_EQ(n.Valeur("CommentairePVE"), QStringLiteral("Bonne période"));
        EXPECT_EQ(n.Valeur("NomCritere3"), QStringLiteral("Etre en entreprise"));
        // Criterion 1 in the order of the years' texts: 4, 456, 5, 6.
        const char *attendus[][3] = {{"C1IND1", "Se présenter", "4"},
                                     {"C1IND2", "Argumenter", "456"},
                                     {"C1IND3", "Ecouter", "5"},
                                     {"C1IND4", "Rendre compte", "6"},
                                     {"C2IND1", "Respecter les consignes", "6"},
                                     {"C3IND2", "Utiliser les outils numériques", "6"}};
        // The years sort as text, so "456" comes before "5"; as a number it would come last.
        // Indicator 14, the one for years 456, therefore takes second place in criterion 1.
        for (const auto &att : attendus) {
            EXPECT_EQ(n.Valeur(att[0]), QString::fromUtf8(att[1])) << att[0];
            // The year's value name is the indicator's name with AN in front: C1IND2 goes with
            // ANC1IND2.
            EXPECT_EQ(n.Valeur(QStringLiteral("AN") + att[0]), QString::fromLatin1(att[2])) << att[0];
        }
        // The chosen period's row only, and only of the pupil's option.
        EXPECT_EQ(n.Valeur("ELC1IND2"), QStringLiteral("1"));
        EXPECT_EQ(n.Valeur("ECC1IND2"), QStringLiteral("2"));
        EXPECT_EQ(n.Valeur("ENC1IND2"), QStringLiteral("3"));
        EXPECT_FALSE(PoseRpve(n, "ELC1IND1"));
        EXPECT_FALSE(PoseRpve(n, "ELC3IND1"));
        // Criterion 1 has four indicators, and a place beyond the last is left unset instead of
        // being filled with an empty text.
        EXPECT_FALSE(PoseRpve(n, "C1IND5"));
        if (eleves.size() > 1) {
            EXPECT_EQ(r.SansCommentaire, QStringList{NomAttendu(sans)});
            // The second card belongs to b, third in the list given, because the pupil before it
            // was left out.
            EXPECT_EQ(r.Eleves[1].Valeur("ECC2IND1"), QStringLiteral("2"));
        }
    }
    // The third period is "3e période" also for a 6th-year pupil.
    const TEvaluationsPVERapport evaluations(kAnneeRpve, {a});
    EXPECT_EQ(BulletinsPVE(*ecole, {a}, 2, evaluations).Eleves.first().Valeur("LibellePeriode"),
              QStringLiteral("3e période"));
    // A period index of -1 gives no card, even for a pupil who has comments.
    EXPECT_TRUE(BulletinsPVE(*ecole, {a}, -1, evaluations).Eleves.isEmpty());
}

TEST_F(RapportsPVETest, APupilWhoseCriterionHasNoIndicatorIsSilentlyLeftOutOfThePVECard)
{
    // These two links are the indicators of criterion 3, which is left with none while the other
    // criteria keep theirs.
    ExecSql(QStringLiteral("DELETE FROM EVALUATION_PVE_OBG WHERE INDICATEUR_ID IN (31, 32)"));
    // With a comment present, its absence can't be the reason why the pupil has no card.
    CommentaireRpve(pve[0]->ELEVE_ID, 0, QStringLiteral("Commentaire"));
    const TEvaluationsPVERapport evaluations(kAnneeRpve, {pve[0]});
    const TBulletinsPVE r = BulletinsPVE(*ecole, {pve[0]}, 0, evaluations);
    EXPECT_TRUE(r.Eleves.isEmpty());
    // The pupil is in neither list, so the warning text built from this one won't mention the
    // case.
    EXPECT_TRUE(r.SansCommentaire.isEmpty());
}

TEST_F(RapportsPVETest, TheEndOfPathwayTicksFollowTheJurysDecision)
{
    TEleve *avec = pve[0];
    TEleve *sans = pve[1];
    // The two numbers are the written and the oral result: 1 ticks ProdEcritDeca and 3 ticks
    // ProdOraleAuDela.
    DecisionRpve(avec->ELEVE_ID, 1, 3, QStringLiteral("Service en salle"), QStringLiteral("Très bon oral"));
    const QList<TNoeudRapport> noeuds = FinsDeParcours(*ecole, {avec, sans});
    ASSERT_EQ(noeuds.size(), 2);
    // A tick is set to "0" when it doesn't apply, also for the pupil without decision, whereas the
    // subject and the comment are then not set at all. Valeur gives an empty text for those, hence
    // the separate PoseRpve checks after the loop.
    const struct
    {
        const char *nom;
        const char *avec;
        const char *sans;
    } cases[] = {{"ProdEcritDeca", "1", "0"},
                 {"ProdEcritConforme", "0", "0"},
                 {"ProdEcritAuDela", "0", "0"},
                 {"ProdOraleDeca", "0", "0"},
                 {"ProdOraleConforme", "0", "0"},
                 {"ProdOraleAuDela", "1", "0"},
                 {"SujetRapport", "Service en salle", ""},
                 {"CommentaireJury", "Très bon oral", ""}};
    for (const auto &c : cases) {
        EXPECT_EQ(noeuds[0].Valeur(c.nom), QString::fromUtf8(c.avec)) << c.nom;
        EXPECT_EQ(noeuds[1].Valeur(c.nom), QString::fromUtf8(c.sans)) << c.nom;
    }
    EXPECT_FALSE(PoseRpve(noeuds[1], "SujetRapport"));
    EXPECT_FALSE(PoseRpve(noeuds[1], "CommentaireJury"));
    EXPECT_EQ(noeuds[1].Valeur("Option"), sans->GetLibelleOfficielEtude());
    const auto variables = VariablesEcolePVE(*ecole);
    // Stops the test before variables[4] is read from a shorter list.
    ASSERT_EQ(variables.size(), 5);
    EXPECT_EQ(variables[4].first, QStringLiteral("DateFinAnnee"));
    EXPECT_TRUE(variables[4].second.endsWith(QStringLiteral(" 2025"))) << variables[4].second.toStdString();
}

TEST_F(RapportsPVETest, ThePortfolioListsTheRunningInternshipsOrSaysTheyWereDoneLawfully)
{
    TEleve *avec = pve[0];
    TEleve *rompu = pve[1];
    // The second argument designates the employer: 1 is the "Brasserie du Parc" and 2 the "Hôtel
    // des Ardennes". The optional last date is the day the internship was broken off.
    StageRpve(avec->ELEVE_ID, 1, QStringLiteral("2024-09-02"), QStringLiteral("2024-12-20"));
    StageRpve(avec->ELEVE_ID, 2, QStringLiteral("2025-02-03"), QStringLiteral("2025-05-30"));
    StageRpve(avec->ELEVE_ID, 3, QStringLiteral("2025-01-06"), QStringLiteral("2025-01-31"),
              QStringLiteral("2025-01-15"));
    StageRpve(avec->ELEVE_ID, 99, QStringLiteral("2025-06-02"), QStringLiteral("2025-06-20")); // no employer
    // This pupil's one internship was broken off, so nothing is left to list and the general
    // sentence takes its place, as for a pupil without any internship.
    StageRpve(rompu->ELEVE_ID, 1, QStringLiteral("2024-10-01"), QStringLiteral("2024-11-30"),
              QStringLiteral("2024-10-15"));
    const QString fallback = QStringLiteral("Stages effectués conformément à la législation en vigueur.");
    // Each expected entry is the text and its dates joined by a bar. The latest start comes first,
    // and the general sentence has no dates, so it ends with the bar.
    const struct
    {
        TEleve *eleve;
        QStringList stages;
    } cases[] = {
        {avec,
         {"Hôtel des Ardennes|du 3 février 2025 au 30 mai 2025",
          "Brasserie du Parc|du 2 septembre 2024 au 20 décembre 2024"}},
        {rompu, {fallback + "|"}},
        {pve[2], {fallback + "|"}},
    };
    for (int preload = 0; preload < 2; ++preload)
        for (const auto &c : cases) {
            SCOPED_TRACE(c.eleve->ELEVE_ID);
            // The first turn lets the portfolio read what it needs, the second reads ahead for
            // three pupils. The call is repeated for each case because a case ends by releasing
            // its pupil.
            if (preload)
                PrechargePVE({avec, rompu, pve[2]}, rpPortfolio, 2);
            QStringList lus;
            for (const TNoeudRapport &s : Portfolio(c.eleve).Eleve.Enfants)
                lus << s.Valeur("Stage") + "|" + s.Valeur("StageDate");
            EXPECT_EQ(lus, c.stages);
            LibereElevePVE(c.eleve, nullptr);
        }
    TStages *stages = avec->GetStages();
    // Three of the four rows: the one whose employer doesn't exist is already missing here, while
    // the broken-off one is still present. The portfolio is what leaves that one out.
    ASSERT_EQ(stages->Count(), 3);
    // Latest start first: February 2025 at 0, January 2025 at 1, September 2024 at 2. The
    // broken-off internship is thus in the middle.
    EXPECT_EQ(stages->GetItem(1)->GetDateRuptureTexte(), QStringLiteral("15/01/2025"));
    EXPECT_TRUE(stages->GetItem(0)->GetDateRuptureTexte().isEmpty());
}

TEST_F(RapportsPVETest, ThePortfolioNamesTheProfilesOnlyWhenThereAreSeveral)
{
    const struct
    {
        const char *option;
        const char *libelle; // empty: the study's official label
        QStringList profils;
    } cases[] = {
        {"1234", "Restauration", {"CQ Commis de cuisine", "CQ Cuisinier de collectivité"}},
        {"5678", "Vente", {}},
        {"4321", "", {}},
    };
    TEleve *e = pve[0];
    // Written once, before the option changes. The subject must show up under each of the three
    // options, so the decision doesn't depend on the grid's option.
    DecisionRpve(e->ELEVE_ID, 2, 2, QStringLiteral("Le service"), QString());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.option);
        // Each turn overwrites the option left by the one before, for the same pupil object; the
        // portfolio has to follow the new value.
        OptionGrille(e, QString::fromLatin1(c.option));
        const TPortfolioPVE p = Portfolio(e);
        EXPECT_EQ(p.Eleve.Valeur("Option"),
                  *c.libelle ? QString::fromUtf8(c.libelle) : e->GetLibelleOfficielEtude());
        QStringList profils;
        // Counts up from 1 and stops at the first name that isn't set, so a gap in the numbering
        // would shorten the list and fail the comparison.
        for (int i = 1; PoseRpve(p.Eleve, QStringLiteral("ProfilFormation") + QString::number(i)); ++i)
            profils << p.Eleve.Valeur(QStringLiteral("ProfilFormation") + QString::number(i));
        EXPECT_EQ(profils, c.profils);
        EXPECT_FALSE(PoseRpve(p.Eleve, "ProfilFormation0"));
        EXPECT_EQ(p.Eleve.Valeur("SujetRapport"), QStringLiteral("Le service"));
    }
    EXPECT_FALSE(PoseRpve(Portfolio(pve[1]).Eleve, "SujetRapport"));
}

TEST_F(RapportsPVETest, ThePortfolioListsTheEvaluatedUnitsReadAlsoAheadForSeveralPupils)
{
    ExecSql(
        QStringLiteral("UPDATE LISTE_UAA SET LIBELLE_UAA = 'Préparer les légumes', PROFIL_FORMATION = 'CUI' "
                       "WHERE LISTE_UAA_ID = 2"));
    // The third pupil has a row too, with another result, and the second has none. When the three
    // are read ahead together, each row must still reach its own pupil.
    ExecSql(QStringLiteral("INSERT INTO ELEVE_UAA (ELEVE_UAA_ID, ELEVE_ID, LISTE_UAA_ID, ANNEE_VALIDATION, "
                           "PERIODE, RESULTAT, ANNEE_SCOLAIRE) VALUES (1, %1, 2, 6, 1, 'V', 2024), "
                           "(2, %2, 2, 6, 1, 'NV', 2024)")
                .arg(pve[0]->ELEVE_ID)
                .arg(pve[2]->ELEVE_ID));
    // The number printed is not LISTE_UAA_ID, which is 2 here. Each unit ends with its own line
    // break.
    const QString attendu = QStringLiteral("UAA 1 CUI : Préparer les légumes\r\n");
    for (int preload = 0; preload < 2; ++preload) {
        SCOPED_TRACE(preload);
        if (preload)
            PrechargePVE(pve.mid(0, 3), rpPortfolio, 2);
        // The texts are copied out before the pupils are released below.
        const QString lus[] = {Portfolio(pve[0]).Eleve.Valeur("ListeUAAEvaluee"),
                               Portfolio(pve[1]).Eleve.Valeur("ListeUAAEvaluee")};
        EXPECT_EQ(lus[0], attendu);
        EXPECT_EQ(lus[1], QString());
        for (TEleve *e : pve.mid(0, 3))
            LibereElevePVE(e, nullptr);
    }
}

TEST_F(RapportsPVETest, IndicatorsWithoutFinalRatingsLeaveNoGapAmongThePortfolioCharts)
{
    TEleve *e = pve[0];
    const int id = e->ELEVE_ID;
    // Criterion 1 in order 11, 14, 12, 13: 11 has no row, 14 only blanks.
    NoteRpve(id, 3, kRpveInd14, QString(), QStringLiteral(" "), QString());
    // Pupil 2, school 3, company 1. With nothing usable for indicators 11 and 14 before it, this
    // third indicator moves up to place 1 of its criterion.
    NoteRpve(id, 3, kRpveInd12, QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("1"));
    // "x" isn't blank, so the indicator is kept, but it converts to 0. The chart shows school 1
    // and 0 for the other two.
    NoteRpve(id, 3, kRpveInd13, QStringLiteral("x"), QStringLiteral("1"), QString());
    NoteRpve(id, 1, kRpveInd21, QStringLiteral("3"), QStringLiteral("3"),
             QStringLiteral("3")); // not period 3
    // Indicator 31 has no final row, so 32 moves from place 2 to place 1 of criterion 3. One
    // rating out of three is enough to keep it.
    NoteRpve(id, 3, kRpveInd32, QStringLiteral("3"), QString(), QString());
    for (const QList<TEleve *> &lus : {QList<TEleve *>{e}, pve.mid(0, 3)}) {
        SCOPED_TRACE(lus.size());
        const TEvaluationsPVERapport evaluations(kAnneeRpve, lus);
        const TPortfolioPVE p = PortfolioPVE(*ecole, e, Criteres(), evaluations);
        const struct
        {
            int n, k;
            const char *libelle;
            bool visible;
            double ecole, entreprise, eleve;
        } cases[] = {
            {1, 1, "Ecouter", true, 3, 1, 2}, {1, 2, "Rendre compte", true, 1, 0, 0},
            {1, 3, "", false, 0, 0, 0},       {1, 4, "", false, 0, 0, 0},
            {2, 1, "", false, 0, 0, 0},       {3, 1, "Utiliser les outils numériques", true, 0, 0, 3},
            {3, 2, "", false, 0, 0, 0},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(NomCritereIndicateur(c.n, c.k).toStdString());
            EXPECT_EQ(p.Eleve.Valeur(NomCritereIndicateur(c.n, c.k)), QString::fromUtf8(c.libelle));
            // The charts form one flat list with four places for each criterion: criterion 3,
            // place 1 is at (3 - 1) * 4 + 1 - 1 = 8. Unused places exist but are hidden, with
            // zeros.
            const TGraphiquePVE &g = p.Graphiques[(c.n - 1) * 4 + c.k - 1];
            EXPECT_EQ(g.Visible, c.visible);
            EXPECT_EQ(g.Ecole, c.ecole);
            EXPECT_EQ(g.Entreprise, c.entreprise);
            EXPECT_EQ(g.Eleve, c.eleve);
        }
    }
}

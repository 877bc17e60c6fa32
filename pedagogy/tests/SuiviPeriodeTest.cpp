// The three-column arrangement, the grouped lines, the period lists read
// for a pupil and the full PIA printout's records.

#include "model/student/Class_InfosElevesAnnees.h"
#include "pedagogy/ArrangementPanneaux.h"
#include "pedagogy/PIAFull.h"
#include "pedagogy/tests/FixtureSuiviPeriode.h"

#include <gtest/gtest.h>

using namespace FixtureSuiviPer;
using namespace PIAFull;

namespace {

// One set of pressed buttons with the place expected for the three columns. Left and width are
// given for hidden columns too, since the arrangement fills them in whether or not the column
// shows.
struct CasArrangement
{
    const char *nom;
    std::array<bool, 3> boutons;
    std::array<int, 3> left;
    std::array<int, 3> width;
};

// What remains after both margins and 20 for the gaps, 962, is shared among the visible columns:
// 962 for one, 481 for two, 320 for three with the remainder dropped. A visible column 1 is
// followed by a gap of 11, a visible column 2 by one of 10.
TEST(ArrangementPanneaux, PlacesTheColumnsOfTheButtonsDown)
{
    // Window 1000 wide, margins 9, so (1000 - 9 - 9 - 20) / n.
    const CasArrangement cas[] = {
        {"all three", {true, true, true}, {9, 9 + 320 + 11, 9 + 331 + 330}, {320, 320, 320}},
        {"only 2", {false, true, false}, {9, 9, 9 + 962 + 10}, {962, 962, 962}},
        {"1 and 3", {true, false, true}, {9, 9 + 481 + 11, 9 + 481 + 11}, {481, 481, 481}},
        {"2 and 3", {false, true, true}, {9, 9, 9 + 481 + 10}, {481, 481, 481}},
        {"none: widths kept", {false, false, false}, {9, 9, 9}, {111, 112, 113}},
    };
    for (const CasArrangement &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        TCadrePanneaux cadre;
        cadre.LargeurFenetre = 1000;
        cadre.HauteurFenetre = 600;
        cadre.LargeurMargeGauche = 9;
        cadre.BordDroitMargeGauche = 9;
        cadre.LargeurPanneauDroit = 9;
        cadre.BasBarreHaut = 41;
        cadre.HauteurMargeBas = 9;
        cadre.Boutons = c.boutons;
        // 111, 112 and 113 are the widths before the call. They differ, so the last case shows
        // each column keeping its own.
        const auto p = ArrangePanneaux(cadre, {111, 112, 113});
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(p[i].Visible, c.boutons[i]) << i;
            EXPECT_EQ(p[i].Width, c.width[i]) << i;
            // The top is one below the bar, 41 + 1, and the height is 551 in each case, hidden
            // columns included.
            EXPECT_EQ(p[i].Top, 42) << i;
            EXPECT_EQ(p[i].Height, 600 - 9 - 40) << i;
            EXPECT_EQ(p[i].Left, c.left[i]) << i;
        }
    }
}

// An item is a group name followed by its texts, separated by semicolons. A heading is written
// again only when the group differs from the item just before, so A, B, A gives three headings.
TEST(ArrangementPanneaux, GroupedLinesShowAGroupOnceAndSkipBlankTexts)
{
    // The case with an empty group first pins the start of the list: its heading must come out
    // although the name is empty, and only once for the two items.
    struct Cas
    {
        const char *nom;
        QStringList items;
        QStringList attendu; // "G:" group, "-:" bullet
    } cas[] = {
        {"one group", {"Lire;a;b;", "Lire;c;;"}, {"G:Lire", "-:a", "-:b", "-:c"}},
        {"blank texts", {"Lire; ;;"}, {"G:Lire"}},
        {"group changes back", {"A;x;", "B;y;", "A;z;"}, {"G:A", "-:x", "G:B", "-:y", "G:A", "-:z"}},
        {"empty group first", {";x;", ";y;"}, {"G:", "-:x", "-:y"}},
        {"missing fields", {"Seul"}, {"G:Seul"}},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(std::string(c.nom));
        QStringList obtenu;
        for (const TLigneGroupee &l : LignesGroupees(c.items))
            obtenu << (l.Groupe ? QStringLiteral("G:") : QStringLiteral("-:")) + l.Texte;
        EXPECT_EQ(obtenu, c.attendu);
    }
}

// A tag is the section's base, 0, 10 or 20, plus the period from 1 to 3, so projects in period 2
// give 12. The same tag leads to the field in the record and to the name of its column.
TEST(PIAFullRegles, MemoTagsWriteTheirColumn)
{
    TInfoEleveAnnee info;
    const struct
    {
        TSection section;
        int periode, tag;
        QString TInfoEleveAnnee::*colonne;
        const char *nom;
    } cas[] = {{Indicateurs, 1, 1, &TInfoEleveAnnee::INDICATEUR_P1, "INDICATEUR_P1"},
               {Indicateurs, 3, 3, &TInfoEleveAnnee::INDICATEUR_P3, "INDICATEUR_P3"},
               {Projets, 2, 12, &TInfoEleveAnnee::PROJET_ATTENTE_P2, "PROJET_ATTENTE_P2"},
               {Difficultes, 1, 21, &TInfoEleveAnnee::DIFFICULTES_P1, "DIFFICULTES_P1"},
               {Difficultes, 3, 23, &TInfoEleveAnnee::DIFFICULTES_P3, "DIFFICULTES_P3"}};
    for (const auto &c : cas) {
        EXPECT_EQ(TagMemo(c.section, c.periode), c.tag);
        // Comparing addresses shows that the pointer leads into info itself, so a write through it
        // lands in the right field. Equal texts would not prove that.
        EXPECT_EQ(ColonneMemo(info, c.tag), &(info.*c.colonne));
        EXPECT_EQ(NomColonneMemo(c.tag), QString::fromLatin1(c.nom));
    }
    // Observations have no memo, hence tag 0, which the loop below expects to lead to no column.
    EXPECT_EQ(TagMemo(Observations, 1), 0);
    // These tags lie outside the valid ranges 1 to 3, 11 to 13 and 21 to 23, and must give a null
    // pointer.
    for (int tag : {0, 4, 10, 14, 24, 31})
        EXPECT_EQ(ColonneMemo(info, tag), nullptr) << tag;
    EXPECT_EQ(TexteMemo(nullptr, 1), QString());
}

// NoeudPeriode builds a tree: the pupil at the root, one child per section that has something to
// print, and under each section its lines as records of named fields.
TEST(PIAFullRegles, PrintRecordsHoldOnlySectionsWithContent)
{
    TDonneesPeriode d;
    d.Nom = QStringLiteral("DUPONT Jean");
    d.Classe = QStringLiteral("1A");
    // Two spaces count as no content, so the needs section must be absent from the list checked
    // below.
    d.Besoins = QStringLiteral("  ");
    d.Competences = {{1, QStringLiteral("Français"), QStringLiteral(" Lire "), {}, {}},
                     {1, QStringLiteral("Français"), QStringLiteral("Écrire"), {}, {}},
                     {2, QStringLiteral("Math"), QStringLiteral("Calculer"), {}, {}}};
    d.Projet = QStringLiteral("Devenir pilote");
    // The commitments' single subject is the one that closed the competences:
    // it still heads them.
    d.Engagements = {
        {2, QStringLiteral("Math"), QStringLiteral("Calculer"), QStringLiteral("Je refais"),
         QStringLiteral(" ")},
        {2, QStringLiteral("Math"), QStringLiteral("Calculer"), QString(), QStringLiteral("Je demande")},
        {2, QStringLiteral("Math"), QStringLiteral("Mesurer"), QStringLiteral("J'estime"), QString()}};
    // Calculer comes twice in a row in the commitments and must be printed once, with the bullets
    // of both rows beneath it. Blank and null texts give no line.
    const TNoeudDocument n = NoeudPeriode(d, 2);
    EXPECT_EQ(n.Texte, d.Nom);
    EXPECT_EQ(n.Champ(QStringLiteral("Nom")), d.Nom);
    EXPECT_EQ(n.Champ(QStringLiteral("Classe")), QStringLiteral("1A"));
    QStringList sections;
    for (const TNoeudDocument &s : n.Enfants)
        sections << s.Texte;
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Compétences"), QStringLiteral("Projets"),
                                     QStringLiteral("Engagements")}));
    // Joins the fields of each line with a bar, so names, values and order are compared at once.
    auto lignes = [](const TNoeudDocument &s) {
        QStringList l;
        for (const TNoeudDocument &e : s.Enfants)
            l << e.Champs.join(QLatin1Char('|'));
        return l;
    };
    EXPECT_EQ(n.Enfants[0].Champ(QStringLiteral("NomPeriode")), QStringLiteral("Période 2"));
    // Five records for three rows: a subject heading comes only when the subject changes, then one
    // line per skill. The spaces around Lire are trimmed.
    EXPECT_EQ(
        lignes(n.Enfants[0]),
        (QStringList{QStringLiteral("TitreRubrique=Français"), QStringLiteral("SousDetailRubrique=- Lire"),
                     QStringLiteral("SousDetailRubrique=- Écrire"), QStringLiteral("TitreRubrique=Math"),
                     QStringLiteral("SousDetailRubrique=- Calculer")}));
    EXPECT_EQ(lignes(n.Enfants[1]), QStringList{QStringLiteral("DetailRubriqueSimple=Devenir pilote")});
    EXPECT_EQ(lignes(n.Enfants[2]), (QStringList{QStringLiteral("TitreRubrique=Math"),
                                                 QStringLiteral("DetailRubriqueSimple=Calculer"),
                                                 QStringLiteral("SousDetailRubrique=- Je refais"),
                                                 QStringLiteral("SousDetailRubrique=- Je demande"),
                                                 QStringLiteral("DetailRubriqueSimple=Mesurer"),
                                                 QStringLiteral("SousDetailRubrique=- J'estime")}));

    TDonneesPeriode vide;
    vide.Nom = QStringLiteral("X");
    vide.Besoins = QStringLiteral("Dyslexie");
    vide.Observations = {{1, QStringLiteral("Français"), QStringLiteral("Bien"), {}, {}}};
    vide.Actions = {QStringLiteral("Étude dirigée")};
    const TNoeudDocument m = NoeudPeriode(vide, 1);
    // Fatal on a mismatch, because the lines below index the three sections.
    ASSERT_EQ(m.Enfants.size(), 3);
    EXPECT_EQ(m.Enfants[0].Champ(QStringLiteral("NomRubrique")), QStringLiteral("Besoins spécifiques"));
    // The needs section gives no period name, unlike the competences above, which carry Période 2.
    EXPECT_EQ(m.Enfants[0].Champ(QStringLiteral("NomPeriode")), QString());
    // An observation puts subject and text on one line, joined by a colon, instead of a heading
    // with lines under it.
    EXPECT_EQ(lignes(m.Enfants[1]), QStringList{QStringLiteral("DetailRubrique=Français : Bien|Puce=•")});
    EXPECT_EQ(lignes(m.Enfants[2]), QStringList{QStringLiteral("DetailRubrique=Étude dirigée|Puce=•")});
}

TEST(PIAFullRegles, CompetencesGroupBySubjectWithTheirCount)
{
    const QList<TLigneSuiviPeriode> l{
        {1, QStringLiteral("Français"), QStringLiteral("a"), {}, {}},
        {1, QStringLiteral("Français"), QStringLiteral("b"), {}, {}},
        {1, QStringLiteral("Français"), QStringLiteral("c"), {}, {}},
        {2, QStringLiteral("Math"), QStringLiteral("d"), QStringLiteral("e1"), {}}};
    const QList<TGroupeMatiere> g = GroupeParMatiere(l);
    ASSERT_EQ(g.size(), 2);
    EXPECT_EQ(g[0].Titre, QStringLiteral("Français (3)"));
    EXPECT_EQ(g[1].Titre, QStringLiteral("Math (1)"));
    // The item is the skill and its two commitments, each closed by a semicolon, so the empty
    // second one still leaves its separator. This is the shape LignesGroupees takes in, as with
    // "Lire;c;;" above.
    EXPECT_EQ(ItemsEngagements(g[1]), QStringList{QStringLiteral("d;e1;;")});
    EXPECT_TRUE(GroupeParMatiere({}).isEmpty());
}

// Prepares the data of one pupil in steps, anew for each test. The school is opened twice: the
// first one serves to enter the evaluations and to supply a teacher for the councils, the second
// is the one the tests read.
class SuiviPeriode : public ::testing::Test
{
protected:
    SuiviPeriode()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        BuildSchoolFixture({.students = 12, .year = kAnneeFenPIA});
        premier = BulletinsBuilder::PremierEleveGeneral(kAnneeFenPIA);
        InserePIA(premier);
        ecole = OuvreEcolePIA();
        EvaluePIA(*ecole, premier);
        CompleteEvaluations(*ecole, premier.eleveId);
        const TProfesseur *professeur = ecole->GetProfesseurs()->GetItem(0);
        // The name is copied now because the teacher was obtained from the school replaced below.
        nomProfesseur = professeur->GetDisplayName();
        InsereConseils(premier.eleveId, professeur->Id);
        // Opened again so that the pupil comes from a school loaded after the councils were
        // inserted.
        ecole = OuvreEcolePIA();
        eleve = ecole->GetEleveById(premier.eleveId);
    }
    // Declared before ecole and so destroyed after it, as members go in reverse order: the school
    // is released while the data module still exists.
    std::unique_ptr<TestDataModule> env;
    BulletinsBuilder::EleveGrille premier;
    std::unique_ptr<TEcole> ecole;
    QString nomProfesseur;
    // Not owned, and tied to ecole: a test that replaces the school must fetch the pupil again.
    TEleve *eleve = nullptr;
};

TEST_F(SuiviPeriode, ObservationsAndActionsOfThePeriodsCouncils)
{
    ASSERT_NE(eleve, nullptr);
    QStringList obs;
    for (const TLigneSuiviPeriode &l : eleve->GetObservationsPeriode(1))
        obs << l.Matiere + QLatin1Char('=') + l.Texte;
    // The unknown subject is skipped, the other year and period left out.
    EXPECT_EQ(obs, (QStringList{QStringLiteral("Français=Lit <i>trop</i> vite"),
                                QStringLiteral("Mathématique=Progresse")}));
    ASSERT_EQ(eleve->GetObservationsPeriode(2).size(), 1);
    EXPECT_TRUE(eleve->GetObservationsPeriode(3).isEmpty());
    // Period 4 does not exist on the three-period card.
    ExecSql(QStringLiteral("UPDATE CONSEIL_CLASSE SET PERIODE_BULLETIN = 4 WHERE CONSEIL_CLASSE_ID = 9703"));
    // The update above gives the council period 4, so the lists must be empty because of the
    // period itself, not for want of a row.
    EXPECT_TRUE(eleve->GetObservationsPeriode(4).isEmpty());
    EXPECT_TRUE(eleve->GetActionsPeriode(4).isEmpty());

    // The order is part of the check. The last entry ends with the teacher's name kept by the
    // fixture.
    EXPECT_EQ(eleve->GetActionsPeriode(1),
              (QStringList{QStringLiteral("Étude dirigée"), QStringLiteral("Rendez-vous avec le CPMS"),
                           QStringLiteral("Remédiation en Mathématique"),
                           QStringLiteral("Tutorat avec ") + nomProfesseur}));
    EXPECT_TRUE(eleve->GetActionsPeriode(2).isEmpty());
}

TEST_F(SuiviPeriode, CompetencesToWorkAndCommitmentsBySubject)
{
    QStringList competences;
    for (const TLigneSuiviPeriode &l : eleve->GetCompetencesATravailler(1))
        competences << QString::number(l.MatiereId) + QLatin1Char(':') + l.Matiere + QLatin1Char(':') +
                           l.Texte;
    // Three rows in French and one in mathematics. Only the prefix of the French ones is compared,
    // so their order among themselves is left open.
    ASSERT_EQ(competences.size(), 4);
    // Ordered by subject: French (9601) first.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(competences[i].startsWith(QStringLiteral("9601:Français:")))
            << competences[i].toStdString();
    EXPECT_EQ(competences[3], QStringLiteral("9602:Mathématique:Calculer"));
    EXPECT_EQ(GroupeParMatiere(eleve->GetCompetencesATravailler(1))[0].Titre, QStringLiteral("Français (3)"));
    EXPECT_EQ(eleve->GetCompetencesATravailler(2).size(), 1);
    EXPECT_TRUE(eleve->GetCompetencesATravailler(3).isEmpty());

    const QList<TLigneSuiviPeriode> e1 = eleve->GetEngagementsPeriode(1);
    ASSERT_EQ(e1.size(), 2);
    // Texte holds the skill, Texte2 and Texte3 the two commitments. Angle brackets and ampersands
    // come back as plain characters, not escaped.
    EXPECT_EQ(e1[0].Texte, QStringLiteral("Comprendre <un> texte & le dire"));
    EXPECT_EQ(e1[0].Texte2, QStringLiteral("Je lis chaque soir"));
    EXPECT_EQ(e1[0].Texte3, QStringLiteral("Je pose des questions"));
    EXPECT_EQ(e1[1].Matiere, QStringLiteral("Mathématique"));
    // Trimmed, so an empty text and one made of spaces both pass; the printout drops either kind.
    EXPECT_EQ(e1[1].Texte3.trimmed(), QString());
    const QList<TLigneSuiviPeriode> e2 = eleve->GetEngagementsPeriode(2);
    ASSERT_EQ(e2.size(), 1);
    EXPECT_EQ(e2[0].Texte2, QStringLiteral("Je relis <b>deux</b> fois & je corrige"));
}

TEST_F(SuiviPeriode, PrintDataOfAPupilReadsTheYearlyRecord)
{
    // One row holds an indicator for period 1 and difficulties for period 2, so each can be seen
    // to stay out of the other period.
    ExecSql(QStringLiteral(
                "INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, INDICATEUR_P1, DIFFICULTES_P2) "
                "VALUES (%1, %2, 'Lit seul', 'Fatigue')")
                .arg(premier.eleveId)
                .arg(kAnneeFenPIA));
    // The school is loaded after the insert, and the pupil is fetched again because the old
    // pointer went with the school just replaced.
    ecole = OuvreEcolePIA();
    eleve = ecole->GetEleveById(premier.eleveId);
    const TDonneesPeriode d1 = LitDonneesPeriode(*eleve, *ecole, 1);
    EXPECT_EQ(d1.Indicateur, QStringLiteral("Lit seul"));
    EXPECT_EQ(d1.Difficultes, QString());
    EXPECT_EQ(d1.Observations.size(), 2);
    EXPECT_EQ(d1.Actions.size(), 4);
    const TDonneesPeriode d2 = LitDonneesPeriode(*eleve, *ecole, 2);
    EXPECT_EQ(d2.Difficultes, QStringLiteral("Fatigue"));
    QStringList sections;
    for (const TNoeudDocument &s : NoeudPeriode(d2, 2).Enfants)
        sections << s.Texte;
    // Period 2 has no actions and no indicator, so those sections are missing, while the four
    // others keep their printing order.
    EXPECT_EQ(sections, (QStringList{QStringLiteral("Observation"), QStringLiteral("Compétences"),
                                     QStringLiteral("Difficultés"), QStringLiteral("Engagements")}));
}

} // namespace

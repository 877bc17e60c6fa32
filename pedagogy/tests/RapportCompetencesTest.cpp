// The competence report without its window: headers, filters and heading
// pruning, totals and the edits.

#include "pedagogy/RapportCompetences.h"

#include "core/Database.h"
#include "core/base/Messages.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_ClassesBulletins.h"
#include "model/evaluation/Class_Competences.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/BulletinsBuilder.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace BulletinsBuilder;

namespace {

constexpr int kAnneeRapport = 2024;
// The same number serves as subject id and as class subject id, so Ligne, which looks up by class
// subject, and Stockee, which filters on MATIERE_ID, can share one constant.
constexpr int kFrancaisRapport = 9401;
constexpr int kMathRapport = 9402;
constexpr int kDessinRapport = 9403; // no competence: no node

class RapportCompetencesTest : public ::testing::Test
{
protected:
    RapportCompetencesTest()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 8, .year = kAnneeRapport});
        const EleveGrille premier = PremierEleveGeneral(kAnneeRapport);
        eleveId = premier.eleveId;
        InsereMatiere({kFrancaisRapport, QStringLiteral("Français")});
        InsereMatiere({kMathRapport, QStringLiteral("Mathématique")});
        InsereMatiere({kDessinRapport, QStringLiteral("Dessin")});
        InsereMatieresClasse(premier.classe, premier.grille, kAnneeRapport,
                             {{kFrancaisRapport, kFrancaisRapport, 1},
                              {kMathRapport, kMathRapport, 2},
                              {kDessinRapport, kDessinRapport, 3}});
        InsereModele({320, QStringLiteral("Secondaire"), 5, TroisPeriodes(kAnneeRapport)});
        // A parent of 0 is written as NULL, a top-level entry. French nests two deep: 1 holds 1.1,
        // 1.2 and the heading 1.3, which holds 1.3.1 alone, so whether 1.3 is pruned depends on
        // that single child. Mathematics has one competence and no heading.
        const struct
        {
            int id;
            const char *numero;
            const char *libelle;
            int parent;
            bool titre;
        } competences[] = {
            {100, "1", "Lire", 0, true},
            {101, "1.1", "Comprendre", 100, false},
            {102, "1.2", "Résumer", 100, false},
            {110, "1.3", "Oral", 100, true},
            {111, "1.3.1", "Ecouter", 110, false},
            {120, "2", "Ecrire", 0, true},
            {121, "2.1", "Orthographe", 120, false},
            {201, "1", "Calculer", 0, false},
        };
        int pos = 0;
        for (const auto &c : competences) {
            // The text goes into LIBELLE2 while LIBELLE gets a dot, so the labels checked later,
            // such as "1.1 Comprendre", show that the number and LIBELLE2 are what the tree
            // displays.
            ExecSql(
                QStringLiteral("INSERT INTO COMPETENCES (COMPETENCE_ID, FAMILLE, NUMERO, LIBELLE2, LIBELLE, "
                               "PARENT_COMPETENCE_ID, FLG_TITRE) VALUES (%1, 'F', '%2', '%3', '.', %4, %5)")
                    .arg(c.id)
                    .arg(QString::fromLatin1(c.numero), QString::fromUtf8(c.libelle))
                    .arg(c.parent > 0 ? QString::number(c.parent) : QStringLiteral("NULL"))
                    .arg(c.titre ? QStringLiteral("1") : QStringLiteral("NULL")));
            // Ids from 200 up belong to mathematics, the others to French. pos runs on over both
            // subjects and keeps the order of the table above.
            ExecSql(QStringLiteral("INSERT INTO MATIERES_CLASSES_COMPETENCES (MATIERESCLASSECOMPETENCE_ID, "
                                   "COMPETENCE_ID, MATIERESCLASSE_ID, POS) VALUES (%1, %2, %3, %4)")
                        .arg(5000 + c.id)
                        .arg(c.id)
                        .arg(c.id >= 200 ? kMathRapport : kFrancaisRapport)
                        .arg(++pos));
        }
        TBulletinEleve *b = Carte(premier.classe, premier.grille);
        // 101 acquired in period 1 then not in period 2: its year result
        // stays "A"; 102 being acquired; 111 not acquired; 121 never.
        const struct
        {
            int competence;
            int periode;
            const char *evaluation;
        } evaluations[] = {{101, 1, "A"}, {101, 2, "NA"}, {102, 1, "CA"}, {111, 1, "NA"}};
        // Carte returns a newly created card unlinked, so it is linked here, before the ratings
        // are set.
        PanneauPIA::LieCompetences(b, ecole.get());
        for (const auto &e : evaluations) {
            TBulletinEleveMatiereCompetences *l = Ligne(b, e.periode, kFrancaisRapport)->GetCompetences();
            l->SetEvaluation(ecole->GetCompetences()->FindById(e.competence),
                             QString::fromLatin1(e.evaluation));
            EXPECT_TRUE(l->Save());
        }
        bulletinId = b->Id;
    }

    // With a class and grid, defines the class's reports from model 320 and creates the pupil's
    // card; without them, opens the stored card and links it. Either way the school is rebuilt, so
    // cards, lines and competences got earlier must not be used afterwards.
    TBulletinEleve *Carte(const QString &classe = {}, const QString &grille = {})
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeRapport, QString(), false, TDateTime(),
                                         std::nullopt, false);
        eleve = ecole->GetEleveById(eleveId);
        if (!classe.isEmpty()) {
            TClassesBulletins *definitions = ecole->GetClassesBulletins();
            definitions->CreeDepuisModele(classe, grille, ecole->GetModelesBulletins()->FindById(320));
            EXPECT_TRUE(definitions->Save());
            return eleve->CreeBulletin();
        }
        TBulletinEleve *b = eleve->GetBulletin();
        PanneauPIA::LieCompetences(b, ecole.get());
        return b;
    }

    static TBulletinEleveMatiere *Ligne(TBulletinEleve *b, int periode, int matiereClasse)
    {
        return b->GetPeriodes()->FindPeriode(periode)->GetMatieres()->GetByMatiereClasseId(matiereClasse);
    }

    // Lists the ids in tree order, so a comparison checks the order as well as the presence.
    static QString Ids(const PanneauPIA::TNoeudMatiere &m)
    {
        QStringList l;
        for (const PanneauPIA::TNoeudCompetence &n : m.Competences)
            l << QString::number(n.Competence->Id);
        return l.join(QLatin1Char(','));
    }

    // Asks the table, for French, and not the card in memory. "<null>" stands for a missing row as
    // well as for a row without evaluation, which isNull does not tell apart.
    QString Stockee(int periode, int competence) const
    {
        const QVariant v = FirstValue(
            QStringLiteral("SELECT EVALUATION FROM BULLETIN_ELEVE_MATIERE_COMPET WHERE BULLETIN_ID = %1 AND "
                           "PERIODE_NUM = %2 AND MATIERE_ID = %3 AND COMPETENCE_ID = %4")
                .arg(bulletinId)
                .arg(periode)
                .arg(kFrancaisRapport)
                .arg(competence));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    std::unique_ptr<TestDataModule> env;
    ScriptedMessageResponder inattendues;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    TEleve *eleve = nullptr;
    int eleveId = 0;
    int bulletinId = 0;
};

TEST_F(RapportCompetencesTest, HeadersFiltersAndHeadingPruning)
{
    TBulletinEleve *b = Carte();
    const QStringList entetes = RapportCompetences::EnTetes(b);
    ASSERT_EQ(entetes.size(), 4);
    EXPECT_EQ(entetes.mid(0, 3), PanneauPIA::LibellesPeriodes(b));
    EXPECT_FALSE(entetes.at(0).isEmpty());
    EXPECT_EQ(entetes.at(3), QStringLiteral("Totaux"));
    // Without a card there are no period names; three empty headers keep the columns in place.
    EXPECT_EQ(RapportCompetences::EnTetes(nullptr), (QStringList{{}, {}, {}, QStringLiteral("Totaux")}));

    const struct
    {
        // Shown are, in order, acquired, being acquired, not acquired and not evaluated, judged by
        // the year result: 101 "A", 102 "CA", 111 "NA", 121 and 201 none. With the first flag
        // alone, 101 stays and keeps heading 100, while 110 goes with 111 and 120 with 121. With
        // just the last flag off, 121 goes but its heading 120 stays.
        bool a, ca, na, ne;
        const char *francais;
        const char *math;
    } cas[] = {
        {true, true, true, true, "100,101,102,110,111,120,121", "201"},
        // Only the acquired ones: headings left empty go, 1.3 and 2 with them.
        {true, false, false, false, "100,101", ""},
        {false, true, true, true, "100,102,110,111,120,121", "201"},
        // The not-evaluated button alone prunes nothing.
        {true, true, true, false, "100,101,102,110,111,120", ""},
        {false, false, false, true, "120,121", "201"},
        {false, false, false, false, "", ""},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.ca) + std::to_string(c.na) +
                     std::to_string(c.ne));
        const QList<PanneauPIA::TNoeudMatiere> arbre = RapportCompetences::Arbre(b, {c.a, c.ca, c.na, c.ne});
        // Drawing has no competence: never a node.
        ASSERT_EQ(arbre.size(), 2);
        EXPECT_EQ(arbre.at(0).Libelle, QStringLiteral("Français"));
        EXPECT_EQ(arbre.at(1).Libelle, QStringLiteral("Mathématique"));
        // A subject remains a node even when the filter empties it: the last case still yields
        // two, both without competences.
        EXPECT_EQ(Ids(arbre.at(0)), QString::fromLatin1(c.francais));
        EXPECT_EQ(Ids(arbre.at(1)), QString::fromLatin1(c.math));
        // Totals count year results, whatever the filters: 101 counts as
        // acquired although period 2 says "NA".
        EXPECT_EQ(arbre.at(0).Acquis, 1);
        EXPECT_EQ(arbre.at(0).EnCours, 1);
        EXPECT_EQ(arbre.at(0).NonAcquis, 1);
        EXPECT_EQ(arbre.at(1).Acquis + arbre.at(1).EnCours + arbre.at(1).NonAcquis, 0);
    }

    // Empty braces leave the filter at its defaults, which let the five nodes checked below
    // through.
    const PanneauPIA::TNoeudMatiere francais = RapportCompetences::Arbre(b, {}).at(0);
    // marques holds one number per period: 0 for none, 1 for "A", 2 for "CA" and 3 for "NA", so
    // 101 gives 1, 3, 0. A heading has no marks but a background, darker for the top-level 1 than
    // for the nested 1.3; an ordinary competence keeps an invalid colour.
    const struct
    {
        int index;
        const char *texte;
        QList<int> marques;
        QColor fond;
    } noeuds[] = {
        {0, "1 Lire", {0, 0, 0}, QColor(166, 166, 166)}, {1, "1.1 Comprendre", {1, 3, 0}, QColor()},
        {2, "1.2 Résumer", {2, 0, 0}, QColor()},         {3, "1.3 Oral", {0, 0, 0}, QColor(217, 217, 217)},
        {4, "1.3.1 Ecouter", {3, 0, 0}, QColor()},
    };
    for (const auto &n : noeuds) {
        SCOPED_TRACE(n.index);
        const PanneauPIA::TNoeudCompetence &noeud = francais.Competences.at(n.index);
        EXPECT_EQ(noeud.Texte, QString::fromUtf8(n.texte));
        EXPECT_EQ(noeud.Marques, n.marques);
        EXPECT_EQ(noeud.Fond, n.fond);
    }
}

TEST_F(RapportCompetencesTest, AcquiredIsRefusedLaterWhileDeleteClearsAndTheRightComesFirst)
{
    TBulletinEleve *b = Carte();
    // The line tells Pose the subject, while the period comes from the column: this period-1 line
    // also serves to edit periods 2 and 3 below.
    TBulletinEleveMatiere *ligne = Ligne(b, 1, kFrancaisRapport);
    TCompetences *catalogue = ecole->GetCompetences();
    TCompetence *comprendre = catalogue->FindById(101);
    TCompetence *resumer = catalogue->FindById(102);
    int demandes = 0;
    bool accorde = true;
    const auto droit = [&] {
        ++demandes;
        return accorde;
    };
    using PanneauPIA::TAction;
    using PanneauPIA::TIssue;
    // Column 1 + 3 * period index + level - 1: period 2's "CA" is column 5.
    {
        ScriptedMessageResponder boites({MessageAnswer::Ok, MessageAnswer::Ok});
        // Column 5 gives (5 - 1) / 3 = 1, the second period, and (5 - 1) % 3 + 1 = 2, "CA". 101 is
        // acquired since period 1, so the click and the space key are both refused, each using up
        // one scripted answer.
        EXPECT_EQ(RapportCompetences::Pose(b, ligne, comprendre, 5, TAction::Clic, droit),
                  TIssue::DejaAcquise);
        EXPECT_EQ(RapportCompetences::Pose(b, ligne, comprendre, 5, TAction::Espace, droit),
                  TIssue::DejaAcquise);
        ASSERT_EQ(boites.Shown().size(), 2);
        EXPECT_EQ(boites.Shown().at(0).text, QStringLiteral("Cette compétence est déjà acquise !"));
    }
    EXPECT_EQ(Stockee(2, 101), QStringLiteral("NA"));
    // Clearing takes the period from the column and ignores the level: column 4 is the "A" of
    // period 2, yet the stored "NA" goes. It is allowed although 101 was acquired earlier.
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, comprendre, 4, TAction::Effacer, droit), TIssue::Posee);
    EXPECT_NE(Stockee(2, 101), QStringLiteral("NA"));

    // The same code again: nothing saved; another one: stored at once.
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, resumer, 2, TAction::Clic, droit), TIssue::Inchangee);
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, resumer, 9, TAction::Clic, droit), TIssue::Posee);
    EXPECT_EQ(Stockee(3, 102), QStringLiteral("NA"));
    int a = 0, ca = 0, na = 0;
    // 102 went from "CA" in period 1 to "NA" in period 3 and now counts by the later one; with 111
    // that makes two not acquired and none in progress. 101 still counts as acquired.
    RapportCompetences::Totaux(ligne, a, ca, na);
    EXPECT_EQ((QList<int>{a, ca, na}), (QList<int>{1, 0, 2}));

    // A refused right changes nothing.
    accorde = false;
    const int avant = demandes;
    // Columns 8 and 7 belong to period 3, where "NA" was just stored, so a change made in spite of
    // the refusal would show in Stockee.
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, resumer, 8, TAction::Clic, droit), TIssue::Refusee);
    EXPECT_EQ(demandes, avant + 1);
    EXPECT_EQ(Stockee(3, 102), QStringLiteral("NA"));
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, resumer, 7, TAction::Effacer, droit), TIssue::Refusee);
    EXPECT_EQ(Stockee(3, 102), QStringLiteral("NA"));

    // Headings and the totals' columns are not edited, and nothing is asked.
    accorde = true;
    const int avantTitre = demandes;
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, catalogue->FindById(100), 1, TAction::Clic, droit),
              TIssue::Inchangee);
    // Three periods of three levels fill columns 1 to 9, so 10 is the first one past them. Neither
    // this call nor the one on heading 100 reaches droit, and the counter stands still.
    EXPECT_EQ(RapportCompetences::Pose(b, ligne, resumer, 10, TAction::Clic, droit), TIssue::Inchangee);
    EXPECT_EQ(demandes, avantTitre);

    // What was stored is what a new reading shows.
    b = Carte();
    // The former ligne, comprendre and resumer belong to the school that Carte has just replaced;
    // from here on the test reads the new tree.
    const PanneauPIA::TNoeudMatiere francais = RapportCompetences::Arbre(b, {}).at(0);
    EXPECT_EQ(francais.Competences.at(1).Marques, (QList<int>{1, 0, 0}));
    EXPECT_EQ(francais.Competences.at(2).Marques, (QList<int>{2, 0, 3}));
    EXPECT_EQ(francais.NonAcquis, 2);
}

} // namespace

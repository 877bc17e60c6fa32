/*
 * Checks the predefined comments a teacher ticks on a pupil's subject line: the texts shown, the
 * panel's position, the grouping by category and the immediate storage of each tick. The first two
 * tests call plain functions and need no database. The others share a fixture that builds a demo
 * school, adds comments to it and loads a TEcole from the database on request. Ticks go through
 * the loaded model, then are checked both by SQL and on a freshly loaded school, so a tick held in
 * memory alone would fail.
 */
#include "gradeentry/CommentairesPredefinis.h"

#include "core/GlobalRecords.h"
#include "gradeentry/ModulesProfesseur.h"
#include "gradeentry/tests/EspaceProfesseurFixture.h"
#include "model/evaluation/Class_BulletinEleveMatiereDetails.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_Commentaires.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace CommentairesPredefinis;
using namespace espacefixture;

namespace {

TEST(CommentairesPredefinisTextes, CountsOfTheCellAndOfTheCategories)
{
    // Zero gives an empty cell and a bare category name, 1 takes the singular and 2 or more the
    // plural. A category's count is set off by two spaces, as in "Travail  (2)".
    const struct
    {
        int nombre;
        const char *cellule;
        const char *categorie;
    } cas[] = {
        {0, "", "Travail"},
        {1, "1 commentaire", "Travail  (1)"},
        {2, "2 commentaires", "Travail  (2)"},
        {12, "12 commentaires", "Travail  (12)"},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.nombre));
        EXPECT_EQ(TexteNombreCommentaires(c.nombre), QString::fromUtf8(c.cellule));
        EXPECT_EQ(TexteCategorie(QStringLiteral("Travail"), c.nombre), QString::fromUtf8(c.categorie));
    }
    TCommentaire c;
    c.Numero = QStringLiteral("12");
    c.Libelle = QStringLiteral("Bon travail");
    EXPECT_EQ(TexteCommentaire(c), QStringLiteral("12. Bon travail"));
}

TEST(CommentairesPredefinisTextes, ThePanelStaysSixtyPixelsAboveTheBottom)
{
    // For a panel 489 wide and 381 high, x is the cell's left - 489 + 200 and y is the cell's top
    // + 26, unless the panel would then end below height - 60. With a height of 900 the limit is
    // 840: a top of 433 gives 459 + 381 = 840 and stays, while 434 would give 841 and is brought
    // back to 459.
    const QSize panneau(489, 381);
    const struct
    {
        QRect cellule;
        int hauteur;
        QPoint attendu;
    } cas[] = {
        // Under the cell: 26 pixels lower, its right part 200 pixels past the cell's left.
        {QRect(700, 100, 110, 20), 900, QPoint(700 - 489 + 200, 126)},
        // Bottom exactly at the limit: left where it is.
        {QRect(700, 433, 110, 20), 900, QPoint(411, 459)},
        // Near the bottom: moved up to end 60 pixels above the edge.
        {QRect(700, 434, 110, 20), 900, QPoint(411, 900 - 381 - 60)},
        {QRect(500, 780, 110, 20), 900, QPoint(211, 459)},
    };
    for (const auto &c : cas) {
        SCOPED_TRACE(std::to_string(c.cellule.top()));
        EXPECT_EQ(PositionPanneau(c.cellule, panneau, c.hauteur), c.attendu);
    }
}

// Fixture for the tests that need a database. The constructor fills the tables but loads no
// school, so a test must call Relit() before it uses Ligne() or Commentaire().
class CommentairesPredefinisBase : public ::testing::Test
{
protected:
    CommentairesPredefinisBase()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        fixture = ConstruitEcoleEspace();
        // The school year is a global shared by the tests of the process, so its value is kept
        // here and put back by the destructor.
        anneeAvant = GlobalParams.ANNEE;
        GlobalParams.ANNEE = kAnneeEspace;
        // Read in this order: comments before their category, one outside any.
        const struct
        {
            int id;
            const char *numero;
            const char *libelle;
            int type;
            int parent;
        } lignes[] = {
            {12, "10", "Soigne ses devoirs", 1, 11}, {10, "2", "Attitude", 0, 0},
            {13, "2", "Travaille en classe", 1, 11}, {14, "1", "Respecte les autres", 1, 10},
            {15, "5", "Hors catégorie", 1, 0},       {11, "1", "Travail", 0, 0},
            {16, "1", "Bon travail", 1, 11},
        };
        // Categories have type 0 and parent 0; comments have type 1 and their category's
        // identifier as parent. Comment 15 is of type 1 with parent 0, which puts it outside the
        // categories.
        for (const auto &l : lignes)
            ExecEspace(QStringLiteral("INSERT INTO COMMENTAIRES (COMMENTAIRE_ID, NUMERO, LIBELLE, CONSEIL, "
                                      "TYPE_COMMENTAIRE, PARENT_ID) VALUES (?, ?, ?, ?, ?, ?)"),
                       {l.id, QString::fromUtf8(l.numero), QString::fromUtf8(l.libelle), QString(), l.type,
                        l.parent});
    }
    ~CommentairesPredefinisBase() override
    {
        // The school is destroyed while the global year is still the fixture's, and before the
        // data module goes.
        ecole.reset();
        GlobalParams.ANNEE = anneeAvant;
    }
    // The check sits here and not in the constructor because a fatal gtest assertion returns from
    // its function, which a constructor does not allow. A failure here also keeps the test body
    // from running.
    void SetUp() override { ASSERT_FALSE(fixture.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Loads the school again from the database. The former school is destroyed first, so pointers
    // obtained from it, such as a line or a comment, must be fetched again after each call.
    void Relit()
    {
        ecole.reset();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    // Gives the pupil's line for the fixture's first subject in the first period, or null when the
    // pupil, the period or the subject is not found.
    TBulletinEleveMatiere *Ligne(int eleveId)
    {
        TEleve *e = ecole->GetEleveById(eleveId);
        TBulletinElevePeriode *p = e ? ModulesProfesseur::PremierePeriode(e->GetBulletin()) : nullptr;
        TMatiere *m = ecole->GetMatieres()->FindById(fixture.school.subjectIds.at(0));
        return p && m ? p->GetMatieres()->GetByMatiere(m->Id) : nullptr;
    }
    TCommentaire *Commentaire(int id) { return ecole->GetCommentaires()->FindById(id); }
    // Reads the stored ticks by SQL, past the model in memory. Sorting by identifier makes the
    // result independent of the order of ticking.
    QList<int> Stockes(int eleveId)
    {
        return IdsEspace(
            QStringLiteral("SELECT c.COMMENTAIREID FROM BULLETIN_ELEVE_MATIERE_COMMENT c JOIN "
                           "BULLETIN_ELEVE b ON b.BULLETINID = c.BULLETINID WHERE b.ELEVEID = ? AND "
                           "b.ANNEESCOLAIRE = ? ORDER BY c.COMMENTAIREID"),
            {eleveId, kAnneeEspace});
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleEspace fixture;
    std::unique_ptr<TEcole> ecole;
    int anneeAvant = 0;
};

TEST_F(CommentairesPredefinisBase, CommentsAreListedByCategoryAndNumber)
{
    Relit();
    QStringList vus;
    // Numbers must be compared as numbers: as text, "10" would come before "2". The group without
    // category comes first, then Travail (number 1) before Attitude (number 2), although Attitude
    // has the smaller identifier.
    for (const TGroupe &g : CommentairesParCategorie(*ecole->GetCommentaires())) {
        QStringList enfants;
        for (const TCommentaire *c : g.Commentaires)
            enfants << TexteCommentaire(*c);
        vus << (g.Categorie ? g.Categorie->Libelle : QStringLiteral("-")) + QStringLiteral(": ") +
                   enfants.join(QStringLiteral(", "));
    }
    EXPECT_EQ(vus,
              (QStringList{
                  QStringLiteral("-: 5. Hors catégorie"),
                  QStringLiteral("Travail: 1. Bon travail, 2. Travaille en classe, 10. Soigne ses devoirs"),
                  QStringLiteral("Attitude: 1. Respecte les autres")}));
}

TEST_F(CommentairesPredefinisBase, TicksAreSavedAtOnceOneRowPerCommentOfTheLine)
{
    const int eleve = fixture.elevesA.at(0);
    const int autre = fixture.elevesA.at(1);
    Relit();
    TBulletinEleveMatiere *ligne = Ligne(eleve);
    ASSERT_NE(ligne, nullptr);
    // No save call follows the ticks: CocheCommentaire itself must write the rows that Stockes()
    // finds.
    CocheCommentaire(ligne, Commentaire(16), true);
    CocheCommentaire(ligne, Commentaire(13), true);
    CocheCommentaire(ligne, Commentaire(13), true); // ticked twice: still one row
    EXPECT_EQ(Stockes(eleve), (QList<int>{13, 16}));
    EXPECT_EQ(TexteNombreCommentaires(ligne->GetCommentaires()->Count()), QStringLiteral("2 commentaires"));
    EXPECT_TRUE(Stockes(autre).isEmpty());

    // Read again, the line holds them; another pupil's line holds none.
    Relit();
    // The previous pointer belonged to the school that Relit() has just destroyed.
    ligne = Ligne(eleve);
    ASSERT_NE(ligne, nullptr);
    EXPECT_TRUE(EstChoisi(ligne, Commentaire(16)));
    EXPECT_TRUE(EstChoisi(ligne, Commentaire(13)));
    EXPECT_FALSE(EstChoisi(ligne, Commentaire(12)));
    EXPECT_FALSE(EstChoisi(Ligne(autre), Commentaire(16)));

    CocheCommentaire(ligne, Commentaire(16), false);
    CocheCommentaire(ligne, Commentaire(12), false); // never ticked: nothing happens
    EXPECT_EQ(Stockes(eleve), (QList<int>{13}));
    CocheCommentaire(ligne, Commentaire(13), false);
    EXPECT_TRUE(Stockes(eleve).isEmpty());
    // With the last tick removed the count is zero, and the cell's text becomes empty again
    // instead of showing "0".
    EXPECT_EQ(TexteNombreCommentaires(ligne->GetCommentaires()->Count()), QString());
}

} // namespace

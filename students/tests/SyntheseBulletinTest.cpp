/*
 * Checks the report-card summary of one pupil and the panel text made from it. SyntheseBulletinDb
 * builds a demo school with report cards; each test then edits the rows by SQL, loads a TEcole,
 * and passes the pupil through SyntheseBulletinEleve and PanneauBulletin. The edits come before
 * the TEcole is created, so the school reads the changed rows. One test follows exact marks to the
 * printed percentages, the other checks that no figures appear when the grid's definition or the
 * pupil's card is absent.
 */
#include "students/SyntheseDirection.h"

#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fixture school with its report cards: four class subjects per grid,
// three periods of 20 points.
struct SyntheseBulletinDb
{
    SyntheseBulletinDb()
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({.students = 12});
        // The report cards are written in one explicit transaction, and the commit ends it before
        // a test starts its own statements.
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
    }

    // The class subjects of the pupil's grid in their order.
    QList<int> Cours(int eleveId) const
    {
        // The pupil's enrolment in the fixture year gives a class and a grid, and the subjects
        // must match both as well as the year. The order by POS matters: the caller pairs the
        // result by index with its table of marks.
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral(
            "SELECT M.MATIERESCLASSEID FROM MATIERES_CLASSES M, ETUDES E WHERE E.ELEVE_ID = :iEleve AND "
            "E.ANNEE_SCOLAIRE = :iAnnee AND M.CODEETUDE = E.CLASSE_CODE AND M.CODEGRILLE = E.GRILLE_CODE AND "
            "M.ANNEESCOLAIRE = :iAnnee ORDER BY M.POS"));
        q.ParamByName(QStringLiteral("iEleve")).SetAsInteger(eleveId);
        q.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(school.year);
        QList<int> cours;
        for (q.Open(); !q.Eof(); q.Next())
            cours << q.Fields(0).AsInteger();
        return cours;
    }

    // The first pupil of a secondary class other than `autreQue`'s.
    int EleveSecondaire(int autreQue = 0, int niId = 0) const
    {
        // With the default 0 the inner select finds no pupil, COALESCE turns its null into an
        // empty text and no class is ruled out. niId excludes one more pupil by id. The %G of the
        // LIKE pattern is left alone by arg(), whose markers need a digit. The callers assert an
        // id above 0, because MIN over no rows gives no id.
        return FirstValue(QStringLiteral("SELECT MIN(ELEVE_ID) FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                                         "CLASSE_CODE LIKE '%G' AND ELEVE_ID <> %3 AND CLASSE_CODE <> "
                                         "COALESCE((SELECT CLASSE_CODE FROM ETUDES WHERE ELEVE_ID = %2), '')")
                              .arg(school.year)
                              .arg(autreQue)
                              .arg(niId))
            .toInt();
    }

    std::unique_ptr<TestDataModule> env;
    SchoolFixtureResult school;
};

// Totals over the two graded periods: 11, 31, 17 and 25 out of 40; the
// first and third subjects fail and come first, in red.
TEST(SyntheseBulletin, PanneauDUnBulletinReel)
{
    SyntheseBulletinDb db;
    const int eleveId = db.EleveSecondaire();
    ASSERT_GT(eleveId, 0);
    const QList<int> cours = db.Cours(eleveId);
    ASSERT_EQ(cours.size(), 4);
    const struct
    {
        const char *libelle;
        // Marks of periods 1 and 2, each out of 20. Algèbre gets 6 + 5 = 11 of 40, so 27.5%;
        // Histoire 31 of 40, so 77.5%; Chimie 17 of 40, so 42.5%; the last subject 25 of 40, so
        // 62.5%.
        const char *p1, *p2;
    } lignes[] = {
        {"Algèbre", "6", "5"}, {"Histoire", "15", "16"}, {"Chimie", "9", "8"}, {"Dessin & art", "12", "13"}};
    for (int i = 0; i < 4; ++i) {
        // The label belongs to the subject itself, so the update goes from the class subject to
        // its MATIERES row. Labels differ between the four rows, which lets the expected text show
        // the order.
        ExecSql(QStringLiteral(
                    "UPDATE MATIERES SET LIBELLE_OFFICIEL = '%1' WHERE MATIEREID = (SELECT MATIEREID FROM "
                    "MATIERES_CLASSES WHERE MATIERESCLASSEID = %2)")
                    .arg(QString::fromUtf8(lignes[i].libelle))
                    .arg(cours[i]));
        // Only two of the three periods get marks here, which is why each subject counts out of 40
        // and not out of 60.
        for (int p = 1; p <= 2; ++p)
            ExecSql(QStringLiteral(
                        "UPDATE BULLETIN_ELEVE_MATIERE SET COTE = '%1' WHERE MATIEREID = %2 AND PERIODE_NUM "
                        "= %3 AND BULLETINID = (SELECT BULLETINID FROM BULLETIN_ELEVE WHERE ELEVEID = %4)")
                        .arg(QLatin1String(p == 1 ? lignes[i].p1 : lignes[i].p2))
                        .arg(cours[i])
                        .arg(p)
                        .arg(eleveId));
    }
    TEcole ecole(QStringLiteral("0"), db.school.year, QString(), false, TDateTime(), std::nullopt, false);
    TEleve *eleve = ecole.GetEleveById(eleveId);
    ASSERT_TRUE(eleve);
    const std::optional<TSyntheseBulletin> synthese = SyntheseBulletinEleve(*eleve);
    ASSERT_TRUE(synthese.has_value());
    const TPanneauSynthese panneau = PanneauBulletin(synthese);
    // 84 points out of 160.
    EXPECT_EQ(panneau.Titre, QStringLiteral("Bulletin   -   Moyenne : 52.5%"));
    // Failing subjects come first and in red, and each group keeps the order of the grid: Algèbre
    // before Chimie, then Histoire before the drawing course. The ampersand of the last label must
    // come out escaped, since the text is markup.
    EXPECT_EQ(panneau.Texte, QStringLiteral("<FONT face=\"Tahoma\">"
                                            "Algèbre : <FONT color=\"#FF0000\" > <B>27.50%</B> </FONT><BR>"
                                            "Chimie : <FONT color=\"#FF0000\" > <B>42.50%</B> </FONT><BR>"
                                            "Histoire : <B>77.50%</B> </FONT><BR>"
                                            "Dessin &amp; art : <B>62.50%</B> </FONT><BR>"));
}

// A grid without report-card definition, or a pupil without card: no figures.
TEST(SyntheseBulletin, AucunBulletinSansModeleNiCarte)
{
    SyntheseBulletinDb db;
    const int sansModele = db.EleveSecondaire();
    // Taken from another class than sansModele's, so that deleting that class's report-card
    // definition leaves this pupil's own in place and only his card is absent.
    const int sansCarte = db.EleveSecondaire(sansModele);
    // Also outside the first class, and not the second pupil himself, though he may share that
    // pupil's class.
    const int avecCarte = db.EleveSecondaire(sansModele, sansCarte);
    ASSERT_GT(sansModele, 0);
    ASSERT_GT(sansCarte, 0);
    ASSERT_GT(avecCarte, 0);
    // The single arg() fills both %1 markers, so class and grid come from the same pupil.
    ExecSql(
        QStringLiteral("DELETE FROM BULLETIN_CLASSE WHERE CODEETUDE = (SELECT CLASSE_CODE FROM ETUDES WHERE "
                       "ELEVE_ID = %1) AND CODEGRILLE = (SELECT GRILLE_CODE FROM ETUDES WHERE ELEVE_ID = %1)")
            .arg(sansModele));
    ExecSql(QStringLiteral("DELETE FROM BULLETIN_ELEVE WHERE ELEVEID = %1").arg(sansCarte));
    TEcole ecole(QStringLiteral("0"), db.school.year, QString(), false, TDateTime(), std::nullopt, false);
    // Both causes must give the same result: no summary, and a panel with the bare title and no
    // average.
    for (const int id : {sansModele, sansCarte}) {
        SCOPED_TRACE(id);
        TEleve *eleve = ecole.GetEleveById(id);
        ASSERT_TRUE(eleve);
        const std::optional<TSyntheseBulletin> synthese = SyntheseBulletinEleve(*eleve);
        EXPECT_FALSE(synthese.has_value());
        const TPanneauSynthese panneau = PanneauBulletin(synthese);
        EXPECT_EQ(panneau.Titre, QStringLiteral("Bulletin"));
        EXPECT_TRUE(panneau.Texte.isEmpty());
    }
    // Another pupil still has his figures.
    TEleve *autre = ecole.GetEleveById(avecCarte);
    ASSERT_TRUE(autre);
    // Serves as the control: without it, a summary that never returned figures would pass the loop
    // above.
    EXPECT_TRUE(SyntheseBulletinEleve(*autre).has_value());
}

} // namespace

/*
 * Checks how points and competence levels are entered for evaluations, first through plain
 * functions and then against a school built in a test database. The table-driven tests touch no
 * database: they pin the reading of typed points, their scaling to a period's total and the lock
 * on periods. The fixture class then prepares schemas, clock, database and school, in that order,
 * and its tests write through the functions under test and read the result back by SQL. A TEcole
 * object plays one workstation, so two of them over the same database show how concurrent entries
 * meet.
 */
#include "gradeentry/EvaluationsCompetences.h"

#include "core/Database.h"
#include "core/base/Clock.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "model/evaluation/Class_BulletinElevePeriodes.h"
#include "model/evaluation/Class_BulletinsEleves.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>

using namespace competencesfixture;

namespace {

// Each row gives what is typed, whether it is accepted, the text to store and the warning, with a
// maximum of 20. Accepted text is trimmed and its point becomes a comma, but letters keep their
// case, so "NC" and "nc" are both stored as typed.
TEST(PointsCompetences, TypedPointsFollowTheRule)
{
    const QString incorrecte = kMessageCoteIncorrecte;
    const QString bornes = QStringLiteral("La cote introduite doit être comprise entre 0 et 20");
    struct Cas
    {
        const char *saisie;
        bool accepte;
        const char *stocke;
        QString avertissement;
    };
    // A number outside the range and a text that is no valid mark get different warnings: "20,01"
    // and "-1" name the bounds, while "1e3" and "12,5,3" are incorrect. "12345678,50" also counts
    // as incorrect, not as out of range, although it exceeds 20. Both bounds are included, and an
    // empty entry is accepted, which lets a mark be cleared.
    const Cas cas[] = {
        {"12.5", true, "12,5", {}},   {"12,5", true, "12,5", {}},  {" 15 ", true, "15", {}},
        {"nc", true, "nc", {}},       {"NC", true, "NC", {}},      {"a", true, "a", {}},
        {"0", true, "0", {}},         {"20", true, "20", {}},      {"", true, "", {}},
        {"21", false, "", bornes},    {"20,01", false, "", bornes}, {"-1", false, "", bornes},
        {"abc", false, "", incorrecte}, {"12,5,3", false, "", incorrecte}, {"1e3", false, "", incorrecte},
        {"N C", false, "", incorrecte}, {"12345678,50", false, "", incorrecte},
    };
    for (const Cas &c : cas) {
        // Names the typed text in a failure, since all the rows share the same expectation lines.
        SCOPED_TRACE(std::string("saisie: ") + c.saisie);
        const TSaisiePoints r = VerifiePoints(QString::fromUtf8(c.saisie), 20);
        EXPECT_EQ(r.Accepte, c.accepte);
        // A refused entry must hand back no text, so that a caller cannot store it by mistake.
        EXPECT_EQ(r.Texte, c.accepte ? QString::fromUtf8(c.stocke) : QString());
        EXPECT_EQ(r.Avertissement, c.avertissement);
    }
    EXPECT_EQ(incorrecte, QStringLiteral("La cote introduite est incorrecte !\nVous pouvez indiquer NC pour Non Coté"));
}

// The arguments are the period's total, the points obtained and the points possible. 20 points out
// of 30 on a total of 20 give 20 × 20 ÷ 30 = 13,33. A whole result is written without decimals,
// another one with two, hence "7,50".
TEST(PointsCompetences, PeriodFigureOfPoints)
{
    EXPECT_EQ(PointsRamenes(20, 15, 20), QStringLiteral("15"));
    EXPECT_EQ(PointsRamenes(20, 20, 30), QStringLiteral("13,33"));
    EXPECT_EQ(PointsRamenes(10, 7.5, 10), QStringLiteral("7,50"));
    // With no points possible there is nothing to divide by, and the figure is blank instead of 0.
    EXPECT_EQ(PointsRamenes(20, 0, 0), QString());
}

// Outside administrative mode, writing needs an open period that is also the one displayed. The
// row with 0 for both matters: equality alone would allow it, yet 0 means that no period is open.
TEST(VerrouCompetences, LockRule)
{
    struct Cas
    {
        bool administratif;
        int ouverte, affichee;
        bool permis;
    };
    const Cas cas[] = {
        {false, 2, 2, true},  // teacher on the open period
        {false, 2, 1, false}, // teacher on another period
        {false, 0, 0, false}, // no open period
        {false, 0, 3, false},
        {true, 2, 1, true}, // administrative mode: every period
        {true, 0, 3, true},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(testing::Message() << c.administratif << ' ' << c.ouverte << ' ' << c.affichee);
        EXPECT_EQ((TVerrouCompetences{c.administratif, c.ouverte, c.affichee}.Permis()), c.permis);
    }
}

// The school is rebuilt for each test, because the tests change locks, evaluations and results in
// the database.
class EvaluationsCompetences : public ::testing::Test
{
protected:
    EvaluationsCompetences()
    {
        // Both schemas are registered before TestDataModule is created, and the school is built
        // last because its SQL runs on the connection reached through DataModule1. The fixed date
        // is 10 February of the year after kAnneeEspace, so results don't depend on the day of the
        // run.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        c = ConstruitEcoleCompetences();
    }
    // The fixed clock is global and would otherwise leak into the tests that follow.
    ~EvaluationsCompetences() override { Clock::Reset(); }

    // The check sits here because a fatal assertion cannot be used in a constructor. Without a
    // second class the school builder returns early, before it assigns the teachers their
    // subjects.
    void SetUp() override { ASSERT_FALSE(c.espace.classeB.isEmpty()) << "the fixture lacks two full classes"; }

    // Gives a separate view of the same school year. Tests call it again when they need a second
    // workstation or a reading that owes nothing to objects already in memory.
    std::unique_ptr<TEcole> Annee() const
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    // Returns the first column of the first row as an integer, or -1 when there is no row. A
    // missing row is thus told apart from a COUNT(*) of 0.
    static int Compte(const QString &sql, const QVariantList &valeurs)
    {
        const QList<int> r = IdsEspace(sql, valeurs);
        return r.isEmpty() ? -1 : r.first();
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleCompetences c;
};

TEST_F(EvaluationsCompetences, OpenPeriodIsThePupilsOwnModelsReadAgainBeforeAWrite)
{
    auto ecole = Annee();
    TEleve *eleve = ecole->GetEleveById(c.espace.elevesA.at(0));
    ASSERT_NE(eleve, nullptr);
    EXPECT_EQ(ModeleEleve(*eleve), kModeleCompetences);
    // Model 320 lies outside 500-550 and still gives its own open period.
    EXPECT_EQ(PeriodeOuverteEleve(*eleve), kPeriodeOuverteCompetences);
    // With period 2 open, a teacher may write there and not in period 1; the third argument of the
    // call is the displayed period, and administrative mode lifts the limit.
    EXPECT_TRUE(EcriturePermise(*eleve, false, 2));
    EXPECT_FALSE(EcriturePermise(*eleve, false, 1));
    EXPECT_TRUE(EcriturePermise(*eleve, true, 1));

    // Another workstation moves the lock to period 3.
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = CASE WHEN PERIODENUM = 3 THEN '1' "
                              "ELSE '0' END WHERE MODELEID = ?"),
               {kModeleCompetences});
    // The pupil object is the one loaded before the update. A lock remembered from the first
    // reading would still allow period 2 here, so the permission has to come from the database at
    // the time of the call.
    EXPECT_FALSE(EcriturePermise(*eleve, false, 2));
    EXPECT_TRUE(EcriturePermise(*eleve, false, 3));
    ExecEspace(QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = '0' WHERE MODELEID = ?"),
               {kModeleCompetences});
    EXPECT_EQ(PeriodeOuverteEleve(*eleve), 0);
    // Once every period of the model is closed the open period is 0, and a displayed period of 0
    // must not pass as a match.
    EXPECT_FALSE(EcriturePermise(*eleve, false, 0));
    EXPECT_TRUE(EcriturePermise(*eleve, true, 0));
}

TEST_F(EvaluationsCompetences, ALevelReplacesTheOtherLevelsAndDeleteRemovesIt)
{
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationCompetences, 0,
                                                 {c.competences[0], c.competences[1]});
    auto ecole = Annee();
    TEleve *eleve = ecole->GetEleveById(c.espace.elevesA.at(0));
    // The second call on the same competence replaces its level, and the third shows that another
    // competence of the same evaluation is left alone. All three share one result row for the
    // pupil.
    AppliqueNiveau(*eleve, eval, c.competences[0], kNiveauMaitrise);
    AppliqueNiveau(*eleve, eval, c.competences[0], kNiveauEnVoie);
    AppliqueNiveau(*eleve, eval, c.competences[1], kNiveauNonAcquis);
    // The placeholder %1 takes the selected expression, so one join serves both the number of
    // level rows and the level itself.
    const QString niveaux = QStringLiteral(
        "SELECT %1 FROM EVALUATION_ELEVE_COMPETENCE n JOIN EVALUATION_ELEVE r ON r.EVALUATION_ELEVE_ID = "
        "n.EVALUATION_ELEVE_ID WHERE r.ELEVE_ID = ? AND r.EVALUATION_MATIERE_ID = ? AND n.COMPETENCE_MATIERE_ID = ?");
    const QVariantList c0{eleve->ELEVE_ID, eval, c.competences[0]};
    EXPECT_EQ(Compte(niveaux.arg(QStringLiteral("COUNT(*)")), c0), 1);
    EXPECT_EQ(Compte(niveaux.arg(QStringLiteral("n.RESULTAT")), c0), kNiveauEnVoie);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE WHERE ELEVE_ID = ? AND "
                                    "EVALUATION_MATIERE_ID = ?"),
                     {eleve->ELEVE_ID, eval}),
              1);
    // The points of the result made by the click stay empty.
    EXPECT_EQ(IdsEspace(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE WHERE ELEVE_ID = ? AND POINTS "
                                       "IS NOT NULL AND POINTS <> ''"),
                        {eleve->ELEVE_ID})
                  .value(0),
              0);

    EXPECT_TRUE(RetireNiveau(*eleve, eval, c.competences[0]));
    // The return value tells whether a level was removed, so repeating the call gives false
    // without an error.
    EXPECT_FALSE(RetireNiveau(*eleve, eval, c.competences[0]));
    EXPECT_EQ(Compte(niveaux.arg(QStringLiteral("COUNT(*)")), c0), 0);
    EXPECT_EQ(NiveauEleve(*eleve, eval, c.competences[1]), kNiveauNonAcquis);
    // What another workstation reads.
    auto autre = Annee();
    // A newly loaded year proves that the level was stored and not merely kept in the first
    // object.
    EXPECT_EQ(NiveauEleve(*autre->GetEleveById(eleve->ELEVE_ID), eval, c.competences[1]), kNiveauNonAcquis);
}

TEST_F(EvaluationsCompetences, TwoWorkstationsCreatingOnePupilsResultShareTheRow)
{
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 20,
                                                 {c.competences[0], c.competences[1]});
    auto poste1 = Annee();
    auto poste2 = Annee();
    TEleve *e1 = poste1->GetEleveById(c.espace.elevesA.at(0));
    TEleve *e2 = poste2->GetEleveById(c.espace.elevesA.at(0));
    // Both read the pupil's results before either writes.
    ASSERT_EQ(e1->GetEvaluations()->FindByEvaluation(eval), nullptr);
    // These two lookups are part of the scenario, not just checks: each workstation now believes
    // that no result exists. The second one must still find the row the first creates instead of
    // inserting another.
    ASSERT_EQ(e2->GetEvaluations()->FindByEvaluation(eval), nullptr);

    AppliqueNiveau(*e1, eval, c.competences[0], kNiveauMaitrise);
    EXPECT_NO_THROW(AppliqueNiveau(*e2, eval, c.competences[0], kNiveauAcquis));
    EXPECT_NO_THROW(EnregistrePoints(*e2, eval, QStringLiteral("12,5")));
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE WHERE ELEVE_ID = ? AND "
                                    "EVALUATION_MATIERE_ID = ?"),
                     {e1->ELEVE_ID, eval}),
              1);
    // The last writer wins: the second workstation's level replaces the first one's on the shared
    // row.
    EXPECT_EQ(Compte(QStringLiteral("SELECT n.RESULTAT FROM EVALUATION_ELEVE_COMPETENCE n JOIN EVALUATION_ELEVE r "
                                    "ON r.EVALUATION_ELEVE_ID = n.EVALUATION_ELEVE_ID WHERE r.ELEVE_ID = ? AND "
                                    "n.COMPETENCE_MATIERE_ID = ?"),
                     {e1->ELEVE_ID, c.competences[0]}),
              kNiveauAcquis);
    // The points are read as text by a query of their own, because IdsEspace converts to integers
    // and would turn "12,5" into 0.
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("SELECT POINTS FROM EVALUATION_ELEVE WHERE ELEVE_ID = ? AND EVALUATION_MATIERE_ID = ?"));
    q.addBindValue(e1->ELEVE_ID);
    q.addBindValue(eval);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("12,5"));
}

TEST_F(EvaluationsCompetences, DetailFiguresOverTheTeachersEvaluationsWithPoints)
{
    const int ressources = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationRessources, 20, {});
    // This evaluation will be marked "nc", which removes its maximum of 10 as well as its points.
    // Were the maximum kept, the figure would be 20 × 20 ÷ 40 = 10.
    const int nc = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationRessources, 10, {});
    const int mixte = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 10,
                                                  {c.competences[0], c.competences[1]});
    // Another teacher's and another period's points do not count.
    const int autreProf = AjouteEvaluationCompetences(c, c.espace.profB, 2, kEvaluationRessources, 10, {});
    // Counting this mark and the other teacher's, 1 on 10 each, would pull the figure down to 20 ×
    // 22 ÷ 50 = 8,80.
    const int autrePeriode = AjouteEvaluationCompetences(c, c.espace.profA, 1, kEvaluationRessources, 10, {});
    auto ecole = Annee();
    TEleve *eleve = ecole->GetEleveById(c.espace.elevesA.at(0));
    EnregistrePoints(*eleve, ressources, QStringLiteral("15"));
    EnregistrePoints(*eleve, nc, QStringLiteral("nc"));
    EnregistrePoints(*eleve, mixte, QStringLiteral("5"));
    EnregistrePoints(*eleve, autreProf, QStringLiteral("1"));
    EnregistrePoints(*eleve, autrePeriode, QStringLiteral("1"));
    AppliqueNiveau(*eleve, mixte, c.competences[0], kNiveauMaitrise);
    AppliqueNiveau(*eleve, mixte, c.competences[1], kNiveauNonAcquis);

    TEvaluationsMatiereProf evaluations(kAnneeEspace, c.espace.profA);
    TMatiere *matiere = ecole->GetMatieres()->FindById(c.matiere);
    ASSERT_NE(matiere, nullptr);
    TBulletinElevePeriode *periode = eleve->GetBulletin()->GetPeriodes()->FindPeriode(2);
    ASSERT_NE(periode, nullptr);
    TBulletinEleveMatiere *ligne = periode->GetMatieres()->GetByMatiereClasse(matiere);
    ASSERT_NE(ligne, nullptr);
    // Set in memory and not saved: the detail takes this mark from the line it is handed.
    ligne->COTE_3 = QStringLiteral("3");
    const TDetailCompetences d =
        DetailCompetences(*eleve, evaluations, c.espace.profA, 2, c.matiere, ligne, 20);
    EXPECT_EQ(d.Points, QStringLiteral("13,33")); // 20 × (15 + 5) ÷ (20 + 10)
    EXPECT_EQ(d.CoteTotale, QStringLiteral("20"));
    // One counter per level, from kNiveauMaitrise in the first place to kNiveauNonAcquis in the
    // last.
    EXPECT_EQ(d.Niveaux, (std::array<int, 4>{1, 0, 0, 1}));
    EXPECT_EQ(d.Cote3, 3);
}

TEST_F(EvaluationsCompetences, CompetenceRowsOncePerCompetenceSortedByText)
{
    // The competences are given out of order, and C01 belongs to both evaluations: four links must
    // yield three rows.
    const int e1 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationCompetences, 0,
                                               {c.competences[2], c.competences[0]});
    const int e2 = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 10,
                                               {c.competences[0], c.competences[1]});
    TEvaluationsMatiereProf evaluations(kAnneeEspace, c.espace.profA);
    TCompetencesMatieresReduite toutes(c.matiere, false);
    const QList<TLigneCompetence> lignes =
        LignesCompetences({evaluations.FindById(e1), evaluations.FindById(e2)}, &toutes);
    ASSERT_EQ(lignes.size(), 3);
    // The number comes before the label, and the line break stored inside the label becomes a
    // space so that the text fits on one row.
    EXPECT_EQ(lignes[0].Texte, QStringLiteral("C01 Compétence numéro 1"));
    EXPECT_EQ(lignes[1].CompetenceMatiereId, c.competences[1]);
    EXPECT_EQ(lignes[2].CompetenceMatiereId, c.competences[2]);
    // A competence missing from the subject's list shows its identifier.
    TCompetencesMatieresReduite autre(c.espace.school.subjectIds.at(1), false);
    const QList<TLigneCompetence> nues = LignesCompetences({evaluations.FindById(e1)}, &autre);
    ASSERT_EQ(nues.size(), 2);
    // Either position is accepted, because rows sorted by text can put identifiers in another
    // order than their numbers, such as "10" before "9".
    EXPECT_TRUE(nues[0].Texte == QString::number(c.competences[0]) ||
                nues[1].Texte == QString::number(c.competences[0]));
}

} // namespace

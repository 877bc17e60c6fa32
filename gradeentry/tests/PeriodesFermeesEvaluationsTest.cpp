// The competence evaluation workspace's writes of a period closed for
// teachers, refused by the logic to a teacher and made in the
// administrative mode (an office user's session), the lock read again at
// the write.

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/tests/DroitsUtilisateurs.h"
#include "gradeentry/AjoutEvaluation.h"
#include "gradeentry/EvaluationsCompetences.h"
#include "gradeentry/tests/EvaluationsCompetencesFixture.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace periodesfermeesevaluations {

using namespace competencesfixture;

// Each test gets its own instance, so a period closed or an evaluation deleted in one test does
// not carry over into the next. The helpers share the database behind env and the identifiers kept
// in c. Tests write through the evaluation functions under a session and then count rows in SQL,
// so the check does not depend on the objects that made the write.
class PeriodesFermeesEvaluations : public ::testing::Test
{
protected:
    PeriodesFermeesEvaluations()
    {
        // The order matters: the schemas are registered and the date fixed before the data module
        // is created, and the school is built last, because its rows need a database to go into.
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        // 10 February falls in the second calendar year of the school year that starts in
        // kAnneeEspace, so that year is under way whatever day the tests run.
        Clock::SetFixed(TDateTime::FromDate(QDate(kAnneeEspace + 1, 2, 10)));
        env = std::make_unique<TestDataModule>();
        c = ConstruitEcoleCompetences(2);
    }
    // The fixed date is static state that outlives the fixture. Without the reset, later tests in
    // the same process would run on it.
    ~PeriodesFermeesEvaluations() override { Clock::Reset(); }

    void SetUp() override
    {
        // The assertion sits here because a fatal one cannot be used in a constructor; failing in
        // SetUp also keeps the test body from running.
        ASSERT_FALSE(c.espace.classeB.isEmpty()) << "the fixture lacks two full classes";
    }

    // The teacher carries the identifier of profA, the one under whom the tests create their
    // evaluations, so a refusal comes from the period and not from someone else's evaluation.
    TUser Professeur() const
    {
        TUser u;
        u.NomUtilisateur = QStringLiteral("Professeur A");
        u.SessionOuverte = true;
        u.ProfesseurId = c.espace.profA;
        return u;
    }

    // The one period of the model open for teachers, 0: none.
    static void Ouvre(int periode)
    {
        // One statement rewrites each period of the model, so opening one closes the others:
        // Ouvre(3) sets period 3 to '1' and period 2 to '0'. With 0 no row matches and they all
        // close.
        ExecEspace(
            QStringLiteral("UPDATE BULLETIN_MODELE_PERIODE SET OUVERT = CASE WHEN PERIODENUM = ? THEN '1' "
                           "ELSE '0' END WHERE MODELEID = ?"),
            {periode, kModeleCompetences});
    }

    // The caller owns the year. Pupils obtained from it are raw pointers that the tests do not
    // delete, so it has to stay in scope while they are used.
    static std::unique_ptr<TEcole> Annee()
    {
        return std::make_unique<TEcole>(QStringLiteral("0"), kAnneeEspace, QString(), false, TDateTime(),
                                        std::nullopt, false);
    }

    static int Compte(const QString &sql, const QVariantList &valeurs)
    {
        // The count is the first value of the single row; value(0) gives 0 on an empty list
        // instead of failing.
        return IdsEspace(sql, valeurs).value(0);
    }

    // What the write raised: empty when it wrote.
    static QString Refus(const std::function<void()> &ecrit)
    {
        // Only the locked-period exception becomes text. Another exception goes through and fails
        // the test, so it cannot pass for a refusal. An empty result just means nothing was
        // thrown, which is why the callers also count rows.
        try {
            ecrit();
        } catch (const EPeriodeVerrouillee &e) {
            return e.Message();
        }
        return QString();
    }

    std::unique_ptr<TestDataModule> env;
    TEcoleCompetences c;
};

// The window showed its period open; it may have been closed since.
TEST_F(PeriodesFermeesEvaluations, APupilsResultsOfAClosedPeriodAreRefusedToATeacherOnly)
{
    // An evaluation with period 0 covers the whole year and is accepted even with each period
    // closed. In the third case period 3 is open but the evaluation belongs to period 2: what
    // counts is the evaluation's own period, not that some period is open.
    const struct
    {
        const char *nom;
        bool professeur;
        int periodeEvaluation;
        int ouverte; // at the write
        bool refuse;
    } cas[] = {
        {"professeur, période ouverte", true, 2, 2, false},
        {"professeur, période fermée depuis", true, 2, 0, true},
        {"professeur, une autre période ouverte depuis", true, 2, 3, true},
        {"professeur, évaluation de toute l'année", true, 0, 0, false},
        {"mode administratif, période fermée", false, 2, 0, false},
    };
    // The %1 takes the selected expression, and the text ends inside its WHERE clause so that a
    // caller can append a condition such as the one on POINTS.
    const QString resultat = QStringLiteral("SELECT %1 FROM EVALUATION_ELEVE WHERE ELEVE_ID = ? AND "
                                            "EVALUATION_MATIERE_ID = ?");
    const QString niveau = QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE_COMPETENCE n JOIN "
                                          "EVALUATION_ELEVE r ON r.EVALUATION_ELEVE_ID = "
                                          "n.EVALUATION_ELEVE_ID WHERE r.ELEVE_ID = ? AND "
                                          "r.EVALUATION_MATIERE_ID = ? AND n.COMPETENCE_MATIERE_ID = ? "
                                          "AND n.RESULTAT = ?");
    const int eleveId = c.espace.elevesA.at(0);
    for (const auto &k : cas) {
        SCOPED_TRACE(k.nom);
        // Reopened for each case, since the previous one may have left it closed, and done before
        // the teacher's session starts so that the preparation is not refused.
        Ouvre(kPeriodeOuverteCompetences);
        const int eval = AjouteEvaluationCompetences(c, c.espace.profA, k.periodeEvaluation, kEvaluationMixte,
                                                     20, c.competences);
        // A level given while the period was open, for the teacher to remove.
        auto ecole = Annee();
        // The pupil is loaded while the period is still open, so a lock state remembered from this
        // moment would wrongly let the writes below through.
        TEleve *eleve = ecole->GetEleveById(eleveId);
        ASSERT_NE(eleve, nullptr);
        AppliqueNiveau(*eleve, eval, c.competences[1], kNiveauAcquis);
        Ouvre(k.ouverte);
        // Declared inside the loop, the session ends with its case, before the next one prepares
        // its data.
        SessionDroits session(k.professeur ? Professeur() : UtilisateurTousDroits());
        const QString attendu = k.refuse ? kMessagePeriodeAfficheeVerrouillee : QString();

        EXPECT_EQ(Refus([&] { EnregistrePoints(*eleve, eval, QStringLiteral("12")); }), attendu);
        EXPECT_EQ(Compte(resultat.arg(QStringLiteral("COUNT(*)")) + QStringLiteral(" AND POINTS = '12'"),
                         {eleveId, eval}),
                  k.refuse ? 0 : 1);
        EXPECT_EQ(Refus([&] { AppliqueNiveau(*eleve, eval, c.competences[0], kNiveauMaitrise); }), attendu);
        EXPECT_EQ(Compte(niveau, {eleveId, eval, c.competences[0], kNiveauMaitrise}), k.refuse ? 0 : 1);
        EXPECT_EQ(Refus([&] { RetireNiveau(*eleve, eval, c.competences[1]); }), attendu);
        // The expectation is reversed here: a refused removal keeps the row (1), an accepted one
        // deletes it (0).
        EXPECT_EQ(Compte(niveau, {eleveId, eval, c.competences[1], kNiveauAcquis}), k.refuse ? 1 : 0);
        // A refused removal leaves the level shown.
        EXPECT_EQ(NiveauEleve(*eleve, eval, c.competences[1]), k.refuse ? kNiveauAcquis : kNiveauAucun);
        // One result row in both outcomes: the level given beforehand created it, the accepted
        // writes reuse it, and removing a level does not remove it.
        EXPECT_EQ(Compte(resultat.arg(QStringLiteral("COUNT(*)")), {eleveId, eval}), 1);
    }
    // The comparisons above use the constant itself, so only this line pins the wording.
    EXPECT_EQ(kMessagePeriodeAfficheeVerrouillee, QStringLiteral("La période affichée est verrouillée."));
}

// The evaluations themselves: a teacher defines none in a closed period and
// deletes none there with its results; the administrative mode does both.
TEST_F(PeriodesFermeesEvaluations, ATeachersEvaluationsOfAClosedPeriodAreRefusedToHimOnly)
{
    Ouvre(kPeriodeOuverteCompetences);
    const struct
    {
        const char *nom;
        bool professeur;
        int periode;
        bool refuse;
    } cas[] = {
        {"professeur, période ouverte", true, 2, false},
        {"professeur, période fermée", true, 3, true},
        {"professeur, toute l'année", true, 0, false},
        {"mode administratif, période fermée", false, 3, false},
    };
    // The counter gives each case its own label, and the counts below select by label, so they do
    // not see evaluations of earlier cases.
    int n = 0;
    for (const auto &k : cas) {
        SCOPED_TRACE(k.nom);
        const QString libelle = QStringLiteral("Évaluation %1").arg(++n);
        SessionDroits session(k.professeur ? Professeur() : UtilisateurTousDroits());
        EXPECT_EQ(Refus([&] {
                      AjouteEvaluationCompetences(c, c.espace.profA, k.periode, kEvaluationCompetences, 0,
                                                  c.competences, libelle);
                  }),
                  k.refuse ? kMessagePeriodeAfficheeVerrouillee : QString());
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE WHERE LIBELLE = ?"), {libelle}),
            k.refuse ? 0 : 1);
        EXPECT_EQ(Compte(QStringLiteral(
                             "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE m JOIN EVALUATION_MATIERE "
                             "e ON e.EVALUATION_MATIERE_ID = m.EVALUATION_MATIERE_ID WHERE e.LIBELLE = ?"),
                         {libelle}),
                  k.refuse ? 0 : int(c.competences.size()));
    }

    // An evaluation with its results, its period closed since.
    const int eval = AjouteEvaluationCompetences(c, c.espace.profA, 2, kEvaluationMixte, 20, c.competences,
                                                 QStringLiteral("Bilan"));
    RemplitResultats(c.espace.elevesA, {eval}, c.competences, QStringLiteral("15"));
    // Closed only once the evaluation and its results exist; the sessions of the loop above have
    // ended by then.
    Ouvre(0);
    // The teacher must come first: his refusal leaves the evaluation in place for the
    // administrative mode to delete. In the other order the second pass would find nothing.
    for (const bool professeur : {true, false}) {
        SCOPED_TRACE(professeur ? "professeur" : "mode administratif");
        // Loaded again on each pass, so the second pass also shows that the refused deletion left
        // the evaluation in the database.
        TEvaluationsMatiereProf liste(kAnneeEspace, c.espace.profA);
        TEvaluationMatiere *bilan = liste.FindById(eval);
        ASSERT_NE(bilan, nullptr);
        SessionDroits session(professeur ? Professeur() : UtilisateurTousDroits());
        EXPECT_EQ(Refus([&] { SupprimeEvaluation(liste, bilan); }),
                  professeur ? kMessagePeriodeAfficheeVerrouillee : QString());
        EXPECT_EQ(liste.FindById(eval) != nullptr, professeur);
        // There is one result row for each pupil of the class; a refusal keeps them all and a
        // deletion takes them along with the evaluation.
        EXPECT_EQ(
            Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_ELEVE WHERE EVALUATION_MATIERE_ID = ?"),
                   {eval}),
            professeur ? int(c.espace.elevesA.size()) : 0);
    }
}

} // namespace periodesfermeesevaluations

/*
 * Tests the per-pupil lists of competence results and qualification evaluations against a test
 * database. Rows are either inserted by plain SQL and read through the model classes, or added
 * through the lists, saved and checked by SQL. That way a fault shared by a class's reading and
 * writing code does not go unseen. Most checks end by loading the data afresh, so they judge what
 * was stored and not what was still in memory.
 */
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_CompetencesEleve.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Two pupils: the lists under test belong to 71, while 72 supplies data that must be left out or
// overridden.
constexpr int kCompEleve = 71;
constexpr int kCompAutreEleve = 72;

// GoogleTest builds a new fixture for each test, so each one gets its own data module and
// registers the schema again.
class CompetencesEleve : public ::testing::Test
{
protected:
    CompetencesEleve()
    {
        // The schema is registered first so that it is already known when the data module's
        // constructor runs.
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    std::unique_ptr<TestDataModule> env;
};

// Writes one row directly, with an id chosen by the caller, so that tests can name the rows they
// expect without relying on the model's own saving.
void CompInsere(int id, int eleve, int annee, int matiere, int competence, int periode, const char *resultat)
{
    TQueryInternal q;
    q.SQL().Add(
        QStringLiteral("INSERT INTO COMPETENCE_ELEVE (COMPETENCE_ELEVE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                       "MATIERE_ID, COMPETENCE_GENERALE_ID, PERIODE_NUM, RESULTAT) VALUES (:id, :eleve, "
                       ":annee, :matiere, :competence, :periode, :resultat)"));
    q.ParamByName(QStringLiteral("id")).SetAsInteger(id);
    q.ParamByName(QStringLiteral("eleve")).SetAsInteger(eleve);
    q.ParamByName(QStringLiteral("annee")).SetAsInteger(annee);
    q.ParamByName(QStringLiteral("matiere")).SetAsInteger(matiere);
    q.ParamByName(QStringLiteral("competence")).SetAsInteger(competence);
    q.ParamByName(QStringLiteral("periode")).SetAsInteger(periode);
    q.ParamByName(QStringLiteral("resultat")).SetAsString(QString::fromLatin1(resultat));
    q.ExecSQL();
}

// Keeps the order of the list, so a comparison with "600,602" checks the order as well as the
// content. An empty list gives an empty string.
QString CompIds(const QList<TCompetenceEleve *> &liste)
{
    QStringList ids;
    for (const TCompetenceEleve *c : liste)
        ids << QString::number(c->Id);
    return ids.join(QLatin1Char(','));
}

} // namespace

TEST_F(CompetencesEleve, EveryYearIsReadAndEachRowKeepsItsOwnYear)
{
    CompInsere(500, kCompEleve, 2024, 5, 10, 1, "2");
    // Stored with an empty result, which the test later replaces by "1".
    CompInsere(501, kCompEleve, 2025, 5, 10, 4, "");
    // Same subject, competence and period as 501 but another pupil: the count of 2 below proves it
    // is filtered out.
    CompInsere(502, kCompAutreEleve, 2025, 5, 10, 4, "1");
    TEleve eleve(2025);
    eleve.ELEVE_ID = kCompEleve;
    TCompetencesEleve *liste = eleve.GetCompetencesEleve();
    // A second call must hand back the same list, or changes made through one pointer would be
    // missed through another.
    EXPECT_EQ(eleve.GetCompetencesEleve(), liste);
    ASSERT_EQ(liste->Count(), 2);

    // A result of the year before changed now, one of the year, a new one.
    liste->Find(5, 10, 1)->RESULTAT = QStringLiteral("3");
    // The object is already in the list. Adding it again after the change must not create a second
    // row: two rows read plus one new one must give 3 after the reload.
    liste->Add(liste->Find(5, 10, 1));
    liste->Find(5, 10, 4)->RESULTAT = QStringLiteral("1");
    liste->Add(liste->Find(5, 10, 4));
    // Pupil, year and result are left unset: the list has to supply the first two, and the result
    // must reach the database as NULL.
    auto *nouveau = new TCompetenceEleve;
    nouveau->MATIERE_ID = 6;
    nouveau->COMPETENCE_GENERALE_ID = 11;
    nouveau->PERIODE_NUM = 5;
    liste->Add(nouveau);
    ASSERT_TRUE(liste->Save());
    EXPECT_EQ(nouveau->ANNEE_SCOLAIRE, 2025);

    const struct
    {
        int id;
        int annee;
        const char *resultat; // null: stored NULL
    } attendus[] = {{500, 2024, "3"}, {501, 2025, "1"}, {502, 2025, "1"}, {nouveau->Id, 2025, nullptr}};
    for (const auto &a : attendus) {
        SCOPED_TRACE(std::to_string(a.id));
        EXPECT_EQ(FirstValue(QStringLiteral("SELECT ANNEE_SCOLAIRE FROM COMPETENCE_ELEVE WHERE "
                                            "COMPETENCE_ELEVE_ID = %1")
                                 .arg(a.id))
                      .toInt(),
                  a.annee);
        const QVariant resultat = FirstValue(
            QStringLiteral("SELECT RESULTAT FROM COMPETENCE_ELEVE WHERE COMPETENCE_ELEVE_ID = %1").arg(a.id));
        // NULL is tested with isNull, since toString would give an empty string for both NULL and
        // an empty result.
        if (a.resultat)
            EXPECT_EQ(resultat.toString(), QString::fromLatin1(a.resultat));
        else
            EXPECT_TRUE(resultat.isNull());
    }
    EXPECT_EQ(
        FirstValue(QStringLiteral("SELECT ELEVE_ID FROM COMPETENCE_ELEVE WHERE COMPETENCE_ELEVE_ID = %1")
                       .arg(nouveau->Id))
            .toInt(),
        kCompEleve);

    // Read again: the changes are there, each in its year.
    eleve.ReleaseCompetencesEleve();
    TCompetencesEleve *relue = eleve.GetCompetencesEleve();
    ASSERT_EQ(relue->Count(), 3);
    ASSERT_NE(relue->Find(5, 10, 1), nullptr);
    EXPECT_EQ(relue->Find(5, 10, 1)->ANNEE_SCOLAIRE, 2024);
    EXPECT_EQ(relue->Find(5, 10, 1)->RESULTAT, QStringLiteral("3"));
}

TEST_F(CompetencesEleve, FindAndTheSubjectPeriodListTellThePeriodsApart)
{
    // Each of the next three rows differs from this one in a single key part: period, competence,
    // then subject. A search ignoring one part could therefore return the wrong row.
    CompInsere(600, kCompEleve, 2025, 5, 10, 1, "1");
    CompInsere(601, kCompEleve, 2025, 5, 10, 2, "2");
    CompInsere(602, kCompEleve, 2025, 5, 11, 1, "3");
    CompInsere(603, kCompEleve, 2025, 6, 10, 1, "4");
    TCompetencesEleve liste(kCompEleve, 2025);
    const struct
    {
        int matiere;
        int competence;
        int periode;
        // The misses include 5/11/2, whose subject, competence and period all occur, but never
        // together in one row.
        int attendu; // 0: none
    } recherches[] = {{5, 10, 1, 600}, {5, 10, 2, 601}, {5, 11, 1, 602}, {6, 10, 1, 603},
                      {5, 10, 3, 0},   {5, 11, 2, 0},   {7, 10, 1, 0}};
    for (const auto &r : recherches) {
        SCOPED_TRACE(std::to_string(r.matiere) + "/" + std::to_string(r.competence) + "/" +
                     std::to_string(r.periode));
        const TCompetenceEleve *c = liste.Find(r.matiere, r.competence, r.periode);
        // A null pointer becomes 0, which cannot be confused with the inserted ids 600 to 603.
        EXPECT_EQ(c ? c->Id : 0, r.attendu);
    }
    const struct
    {
        int matiere;
        int periode;
        const char *ids;
    } listes[] = {{5, 1, "600,602"}, {5, 2, "601"}, {6, 1, "603"}, {6, 2, ""}};
    // Starts with an item already in it to prove that the call replaces the content. If it
    // appended, the first case would give three ids instead of "600,602", and the last, which
    // expects none, would still hold earlier ones.
    QList<TCompetenceEleve *> resultat{liste.GetItem(0)};
    for (const auto &l : listes) {
        SCOPED_TRACE(std::to_string(l.matiere) + "/" + std::to_string(l.periode));
        const int n = liste.ListeParMatierePeriode(l.matiere, l.periode, resultat);
        EXPECT_EQ(CompIds(resultat), QString::fromLatin1(l.ids));
        EXPECT_EQ(n, resultat.size());
    }
}

TEST_F(CompetencesEleve, QualificationEvaluationsTakeTheListsStudentAndYearAndAMissingDateIsNull)
{
    const TDateTime obtenue = TDateTime::EncodeDate(2026, 6, 12);
    {
        // The pupil and its lists live only in this block, so the checks after it rest on the
        // database alone.
        TEleve eleve(2025);
        eleve.ELEVE_ID = kCompEleve;
        TEvaluationsQualifications *annee = eleve.GetEvaluationsQualifications();
        TEvaluationsQualifications *precedente = eleve.GetEvaluationsQualificationsPrecedentes();
        EXPECT_EQ(annee->Annee, 2025);
        // The previous list is for the pupil's year minus one: 2025 gives 2024.
        EXPECT_EQ(precedente->Annee, 2024);
        EXPECT_EQ(eleve.GetEvaluationsQualifications(), annee);
        const struct
        {
            TEvaluationsQualifications *liste;
            int numero;
            TDateTime date;
        } ajouts[] = {{annee, 1, obtenue}, {annee, 2, TDateTime()}, {precedente, 1, TDateTime()}};
        for (const auto &a : ajouts) {
            // Built for another pupil and year: the list's win.
            auto *e = new TEvaluationQualification;
            e->ELEVE_ID = kCompAutreEleve;
            e->ANNEE_SCOLAIRE = 1999;
            e->EVALUATION_NUM = a.numero;
            e->COTE = QStringLiteral("O");
            e->DATE_OBTENTION = a.date;
            a.liste->Add(e);
            EXPECT_EQ(e->ELEVE_ID, kCompEleve);
            // Saving after each addition means the second save of the 2025 list runs with an item
            // already stored. The total of 3 rows below shows that it is not inserted twice.
            ASSERT_TRUE(a.liste->Save());
        }
    }
    const struct
    {
        int annee;
        int numero;
        bool dateNulle;
    } lignes[] = {{2025, 1, false}, {2025, 2, true}, {2024, 1, true}};
    for (const auto &l : lignes) {
        SCOPED_TRACE(std::to_string(l.annee) + "/" + std::to_string(l.numero));
        // Counts only rows without a date, so evaluation 1 of 2025 must give 0. A missing row
        // would give 0 too, which the total count and the reload below rule out.
        EXPECT_EQ(FirstValue(
                      QStringLiteral("SELECT COUNT(*) FROM EVALUATION_QUALIFICATION WHERE ELEVE_ID = %1 AND "
                                     "ANNEE_SCOLAIRE = %2 AND EVALUATION_NUM = %3 AND DATE_OBTENTION IS NULL")
                          .arg(kCompEleve)
                          .arg(l.annee)
                          .arg(l.numero))
                      .toInt(),
                  l.dateNulle ? 1 : 0);
    }
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_QUALIFICATION")).toInt(), 3);
    TEvaluationsQualifications relue(kCompEleve, 2025);
    // The 2024 evaluation must not appear: unlike the competence list, this one holds a single
    // year.
    ASSERT_EQ(relue.Count(), 2);
    ASSERT_NE(relue.FindByNum(1), nullptr);
    ASSERT_NE(relue.FindByNum(2), nullptr);
    EXPECT_EQ(relue.FindByNum(3), nullptr);
    EXPECT_EQ(relue.FindByNum(1)->DATE_OBTENTION, obtenue);
    // The NULL date comes back as a zero date, the same state as the default TDateTime that was
    // saved.
    EXPECT_TRUE(relue.FindByNum(2)->DATE_OBTENTION.IsZero());
    EXPECT_EQ(relue.FindByNum(2)->ANNEE_SCOLAIRE, 2025);
    EXPECT_EQ(relue.FindByNum(2)->COTE, QStringLiteral("O"));
}

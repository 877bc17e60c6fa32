/*
 * Checks the evaluation lists against a real test database: numbering, selection by period and
 * kind, the competences attached to an evaluation, and saves that succeed or fail as a whole. The
 * tests write rows through one list, then read them through another or count them with plain SQL,
 * so that what is checked is what reached the tables. Changes follow one path throughout: Add or
 * Delete makes them pending on a list, and Save writes them. For the failure cases a trigger is
 * put on one table, Save is expected to throw, and the trigger is dropped before the same Save is
 * tried again.
 */
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "model/evaluation/Class_CompetencesMatieres.h"
#include "model/evaluation/Class_EvaluationsEleve.h"
#include "model/evaluation/Class_EvaluationsMatiere.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/evaluation/tests/EvaluationsBuilder.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>

using namespace EvaluationsBuilder;

namespace {

constexpr int kEvAnnee = 2025;
constexpr int kEvProfA = 7;
constexpr int kEvProfB = 8;
constexpr int kEvMaths = 100;
constexpr int kEvSciences = 101;

// GoogleTest builds this fixture anew for each test, so the schema registration and the data
// module are repeated every time. The registration comes before the module is created.
class EvaluationsMatiere : public ::testing::Test
{
protected:
    EvaluationsMatiere()
    {
        RegisterEvaluationSchema();
        env = std::make_unique<TestDataModule>();
    }

    // Suits COUNT queries: a null or non-numeric value converts to 0, so a zero alone does not
    // tell an empty table from a missing value.
    static int Compte(const QString &sql) { return FirstValue(sql).toInt(); }

    std::unique_ptr<TestDataModule> env;
};

// Keeps the order of the list, so comparing the text checks order as well as content. Each pointer
// is dereferenced, hence a null entry must not remain in the list.
QString EvIds(const QList<TEvaluationMatiere *> &liste)
{
    QStringList ids;
    for (const TEvaluationMatiere *e : liste)
        ids << QString::number(e->Id);
    return ids.join(QLatin1Char(','));
}

// Builds an unsaved evaluation on the heap for the caller to hand to a list's Add; no test here
// deletes it afterwards. A numero of 0, the default, asks Add to choose the number, while any
// other value is meant to stay.
TEvaluationMatiere *EvNouvelle(int prof, int periode, const char *classe, const char *sousClasse, int matiere,
                               int numero = 0)
{
    auto *e = new TEvaluationMatiere;
    e->ProfesseurId = prof;
    e->PeriodeNum = periode;
    e->ClasseCode = QString::fromUtf8(classe);
    e->SousClasse = QString::fromUtf8(sousClasse);
    e->MatiereId = matiere;
    e->EvaluationNum = numero;
    return e;
}

} // namespace

// The number is the highest one under the same teacher, period, class, sub-class and subject, plus
// one, and starts at 1 when there is none. Number 2 is added after 3 on purpose: following the
// last one added would give 3, following the highest gives 4.
TEST_F(EvaluationsMatiere, ANewEvaluationFollowsTheHighestNumberOfItsTeacherPeriodClassAndSubject)
{
    {
        TEvaluationsMatiere liste(kEvAnnee);
        // Numbers 1, 3 and 2 of teacher A, and neighbours that differ in one
        // part of the key each.
        for (const auto &[prof, periode, classe, sous, matiere, numero] :
             {std::tuple{kEvProfA, 1, "3 A", "A", kEvMaths, 1},
              std::tuple{kEvProfA, 1, "3 A", "A", kEvMaths, 3},
              std::tuple{kEvProfA, 1, "3 A", "A", kEvMaths, 2},
              std::tuple{kEvProfB, 1, "3 A", "A", kEvMaths, 9},
              std::tuple{kEvProfA, 2, "3 A", "A", kEvMaths, 6},
              std::tuple{kEvProfA, 1, "3 A", "B", kEvMaths, 8},
              std::tuple{kEvProfA, 1, "3 B", "A", kEvMaths, 11},
              std::tuple{kEvProfA, 1, "3 A", "A", kEvSciences, 5}})
            liste.Add(EvNouvelle(prof, periode, classe, sous, matiere, numero));
        // The writing list goes out of scope right after this save, so the cases below depend only
        // on the stored rows.
        ASSERT_TRUE(liste.Save());
    }
    // Each expected number comes from one saved neighbour: teacher B holds 9, so 10 follows;
    // sub-class B holds 8, so 9 follows; class "3 a" matches no row, so it starts at 1 although "3
    // A" has reached 3. In the last case the given 2 is kept even though a saved evaluation
    // already has it.
    const struct
    {
        const char *name;
        int prof;
        int periode;
        const char *classe;
        const char *sousClasse;
        int matiere;
        int numeroDonne;
        int attendu;
    } cases[] = {
        {"after 1, 3 and 2", kEvProfA, 1, "3 A", "A", kEvMaths, 0, 4},
        {"another teacher's own numbers", kEvProfB, 1, "3 A", "A", kEvMaths, 0, 10},
        {"a teacher without evaluation there", 99, 1, "3 A", "A", kEvMaths, 0, 1},
        {"another period", kEvProfA, 2, "3 A", "A", kEvMaths, 0, 7},
        {"period 0 has none", kEvProfA, 0, "3 A", "A", kEvMaths, 0, 1},
        {"another sub-class", kEvProfA, 1, "3 A", "B", kEvMaths, 0, 9},
        {"another class", kEvProfA, 1, "3 B", "A", kEvMaths, 0, 12},
        {"class code compared exactly", kEvProfA, 1, "3 a", "A", kEvMaths, 0, 1},
        {"another subject", kEvProfA, 1, "3 A", "A", kEvSciences, 0, 6},
        {"a number given stays", kEvProfA, 1, "3 A", "A", kEvMaths, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both lists are created afresh for each case and never saved, so an evaluation added in
        // one case cannot raise the number expected in the next, nor the one expected from the
        // second list.
        TEvaluationsMatiere annee(kEvAnnee);
        TEvaluationsMatiereProf prof(kEvAnnee, c.prof);
        // The casts give both elements the same base pointer type, which the braced list needs.
        // The list of the whole year and the list of one teacher must number alike.
        for (TEvaluationsMatiere *liste :
             {static_cast<TEvaluationsMatiere *>(&annee), static_cast<TEvaluationsMatiere *>(&prof)}) {
            TEvaluationMatiere *e =
                EvNouvelle(c.prof, c.periode, c.classe, c.sousClasse, c.matiere, c.numeroDonne);
            EXPECT_EQ(liste->Add(e), e);
            EXPECT_EQ(e->EvaluationNum, c.attendu);
            EXPECT_EQ(e->State, osNew);
            // Added again, it keeps its number.
            liste->Add(e);
            EXPECT_EQ(e->EvaluationNum, c.attendu);
        }
    }
}

// The period asked for is matched exactly, except by the competence list, which also takes
// evaluations by competences stored under period 0. Mixed evaluations count both as competences
// and as points; those by resources count only as points.
TEST_F(EvaluationsMatiere, ListsByKindTakePeriodZeroOnlyForTheCompetences)
{
    TEvaluationsMatiere ecrite(kEvAnnee);
    // Returns the identifier of the evaluation written, which the expected lists are built from.
    // No Save is called here, yet the lists opened below read these rows from the database.
    const auto ajoute = [&](int periode, std::uint8_t type, int max, int prof, int matiere = kEvMaths,
                            const char *sous = "A") {
        return AjouteEvaluation(ecrite, QStringLiteral("3 A"), QString::fromUtf8(sous),
                                {matiere, periode, type, max, prof, {}});
    };
    const int e1 = ajoute(1, kEvaluationCompetences, 0, kEvProfA);
    const int e2 = ajoute(1, kEvaluationRessources, 20, kEvProfB);
    const int e3 = ajoute(1, kEvaluationMixte, 10, kEvProfA);
    const int e4 = ajoute(0, kEvaluationCompetences, 0, kEvProfB);
    const int e5 = ajoute(0, kEvaluationRessources, 50, kEvProfA);
    const int e6 = ajoute(2, kEvaluationMixte, 15, kEvProfA);
    // These two differ from e3 only in subject or sub-class, apart from their maximum of 40. If
    // either leaked into period 1, the sum of maxima would be 70 instead of 30.
    ajoute(1, kEvaluationMixte, 40, kEvProfA, kEvSciences);
    ajoute(1, kEvaluationMixte, 40, kEvProfA, kEvMaths, "B");
    const auto ids = [](std::initializer_list<int> l) {
        QStringList out;
        for (int id : l)
            out << QString::number(id);
        return out;
    };
    // For period 1, e2 is missing from the competences because it has resources only, and e4 joins
    // them from period 0. The points are e2 and e3, so the sum is 20 + 10 = 30. e5 also has period
    // 0 but is by resources, so it shows up only when period 0 itself is asked for.
    const struct
    {
        int periode;
        QStringList duProfA;
        QStringList competences;
        QStringList tous;
        QStringList points;
        int sommeMax;
    } cases[] = {
        {1, ids({e1, e3}), ids({e1, e3, e4}), ids({e1, e2, e3}), ids({e2, e3}), 30},
        {2, ids({e6}), ids({e4, e6}), ids({e6}), ids({e6}), 15},
        // Only an evaluation by competences, of period 0.
        {3, {}, ids({e4}), {}, {}, 0},
        {0, ids({e5}), ids({e4}), ids({e4, e5}), ids({e5}), 50},
    };
    // The class's list reads its rows with the codes bound.
    TEvaluationsMatiereEleve classe(kEvAnnee, QStringLiteral("3 A"), QStringLiteral("A"));
    // Eight evaluations were written; the one of sub-class B is left out, while the one in the
    // other subject stays, since this list is not limited to a subject.
    ASSERT_EQ(classe.Count(), 7);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.periode));
        // The list starts with a null entry to prove that the call empties it first. A leftover
        // entry would be dereferenced in EvIds.
        QList<TEvaluationMatiere *> liste{nullptr};
        EXPECT_EQ(classe.ListeEvaluations(c.periode, kEvMaths, QStringLiteral("3 A"), QStringLiteral("A"),
                                          kEvProfA, liste),
                  c.duProfA.size());
        EXPECT_EQ(EvIds(liste), c.duProfA.join(QLatin1Char(',')));
        liste = {nullptr};
        EXPECT_EQ(classe.ListeEvaluationsCompetences(c.periode, kEvMaths, QStringLiteral("3 A"),
                                                     QStringLiteral("A"), liste),
                  c.competences.size());
        EXPECT_EQ(EvIds(liste), c.competences.join(QLatin1Char(',')));
        // The same check for the text lists: "avant" must be gone after the call, otherwise the
        // comparison with the expected identifiers fails.
        QStringList texte{QStringLiteral("avant")};
        EXPECT_EQ(classe.ListeIdsEvaluations(c.periode, kEvMaths, QStringLiteral("3 A"), QStringLiteral("A"),
                                             texte),
                  c.tous.size());
        EXPECT_EQ(texte, c.tous);
        texte = {QStringLiteral("avant")};
        // Unlike the three calls above, this one returns the sum of the maxima and not the number
        // of identifiers it puts in the list.
        EXPECT_EQ(classe.ListeIdsEvaluationsPoints(c.periode, kEvMaths, QStringLiteral("3 A"),
                                                   QStringLiteral("A"), texte),
                  c.sommeMax);
        EXPECT_EQ(texte, c.points);
    }
    TEvaluationsMatiereEleve autreSousClasse(kEvAnnee, QStringLiteral("3 A"), QStringLiteral("B"));
    EXPECT_EQ(autreSousClasse.Count(), 1);
    // Teacher B has e2 and e4, whatever their period. The following year has no rows, so its list
    // is empty.
    EXPECT_EQ(TEvaluationsMatiereProf(kEvAnnee, kEvProfB).Count(), 2);
    EXPECT_EQ(TEvaluationsMatiere(kEvAnnee + 1).Count(), 0);
}

// One evaluation goes through all the steps in turn, so each row of the table expects the state
// left by the rows before it; inserting or moving a step changes the later ones. Nothing is saved
// here.
TEST_F(EvaluationsMatiere, CompetencesAreAddedRemovedAndTestedByTheirIdentifier)
{
    TCompetenceMatiere c1, c2, c3;
    c1.Id = 501;
    c2.Id = 502;
    c3.Id = 503;
    enum class Op { Ajoute, Retire, Nul };
    const struct
    {
        const char *name;
        Op op;
        const TCompetenceMatiere *competence;
        // The entry count and the listed identifiers can differ: after 501, 502 and 501 again
        // there are three entries, but the text lists 501 once. Removing 501 then drops both of
        // its entries, from 3 to 1.
        const char *liste; // ListeCompetences without clearing, from "9"
        int entrees;
        bool a1, a2, a3;
    } etapes[] = {
        {"a new evaluation has none", Op::Nul, nullptr, "9", 0, false, false, false},
        {"first", Op::Ajoute, &c1, "9,501", 1, true, false, false},
        {"second", Op::Ajoute, &c2, "9,501,502", 2, true, true, false},
        {"the first again: a second entry", Op::Ajoute, &c1, "9,501,502", 3, true, true, false},
        {"null adds nothing", Op::Ajoute, nullptr, "9,501,502", 3, true, true, false},
        {"absent: nothing changes", Op::Retire, &c3, "9,501,502", 3, true, true, false},
        {"every entry of the first goes", Op::Retire, &c1, "9,502", 1, false, true, false},
        {"third", Op::Ajoute, &c3, "9,502,503", 2, false, true, true},
    };
    TEvaluationMatiere e;
    for (const auto &etape : etapes) {
        SCOPED_TRACE(etape.name);
        if (etape.op == Op::Ajoute)
            e.AddCompetence(etape.competence);
        else if (etape.op == Op::Retire)
            e.RemoveCompetence(etape.competence);
        // The "9" stands for content already in the caller's list. With false the identifiers are
        // appended after it; with true, further down, it has to disappear.
        QStringList liste{QStringLiteral("9")};
        e.ListeCompetences(liste, false);
        EXPECT_EQ(liste.join(QLatin1Char(',')), QString::fromUtf8(etape.liste));
        // GetCompetences may return null when nothing was ever added, which counts as zero entries
        // here.
        EXPECT_EQ(e.GetCompetences() ? e.GetCompetences()->Count() : 0, etape.entrees);
        EXPECT_EQ(e.HasCompetence(&c1), etape.a1);
        EXPECT_EQ(e.HasCompetence(&c2), etape.a2);
        EXPECT_EQ(e.HasCompetence(&c3), etape.a3);
        EXPECT_FALSE(e.HasCompetence(nullptr));
        e.ListeCompetences(liste, true);
        EXPECT_FALSE(liste.contains(QStringLiteral("9")));
    }
}

// The competence rows carry the identifier of their evaluation, which a new evaluation gets only
// while it is being saved. An earlier evaluation with competence 601 is there to show that its row
// is neither taken over nor removed.
TEST_F(EvaluationsMatiere, ANewEvaluationSavesItsCompetencesUnderItsNewIdentifier)
{
    const int premiere = [] {
        TEvaluationsMatiere liste(kEvAnnee);
        return AjouteEvaluation(liste, QStringLiteral("3 A"), QString(),
                                {kEvMaths, 1, kEvaluationCompetences, 0, kEvProfA, {601}});
    }();
    ASSERT_GT(premiere, 0);
    TEvaluationsMatiereProf liste(kEvAnnee, kEvProfA);
    auto *e = EvNouvelle(kEvProfA, 1, "3 A", "", kEvMaths);
    for (int id : {501, 502, 503}) {
        // This object is destroyed at the end of each pass, well before Save, so the evaluation
        // has to take what it needs during AddCompetence and may not rely on the pointer later.
        TCompetenceMatiere c;
        c.Id = id;
        e->AddCompetence(&c);
    }
    liste.Add(e);
    ASSERT_TRUE(liste.Save());
    ASSERT_GT(e->Id, premiere);
    // The first evaluation has the same teacher, period, class and subject and already holds
    // number 1.
    EXPECT_EQ(e->EvaluationNum, 2);
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID "
                         "= %1")
                         .arg(e->Id)),
              3);
    // Three rows for the new evaluation and one, 601, for the first.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE")), 4);
    // Both evaluations were given an empty sub-class, one from a null QString and one from an
    // empty text. Either way the column must hold a value and not SQL NULL.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE WHERE ANNEE_SCOLAIRE = %1 AND "
                                    "DATE_MODIF IS NOT NULL AND SOUS_CLASSE IS NOT NULL")
                         .arg(kEvAnnee)),
              2);

    // Read again: the competences, then one removed and saved.
    TEvaluationsMatiereEleve relue(kEvAnnee, QStringLiteral("3 A"), QString());
    TEvaluationMatiere *lue = relue.FindById(e->Id);
    ASSERT_TRUE(lue);
    QStringList competences;
    lue->ListeCompetences(competences, true);
    EXPECT_EQ(competences,
              (QStringList{QStringLiteral("501"), QStringLiteral("502"), QStringLiteral("503")}));
    TCompetenceMatiere c2;
    c2.Id = 502;
    lue->RemoveCompetence(&c2);
    // Adding an evaluation that is already in the list is how these tests make its change pending
    // for Save.
    relue.Add(lue);
    ASSERT_TRUE(relue.Save());
    // 501 and 503 remain, which gives 2. The total of 3 just below adds 601 of the first
    // evaluation, and together the two counts show that the row for 502 is gone.
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID "
                         "= %1 AND COMPETENCE_MATIERE_ID <> 502")
                         .arg(e->Id)),
              2);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE")), 3);
}

namespace {

// A statement that fails on every deletion from (or insert into) the table.
void InstallePanne(const char *table, const char *quand = "DELETE")
{
    TDatabase *db = DataModule1->DBItm;
    const QString t = QString::fromLatin1(table);
    const QString q = QString::fromLatin1(quand);
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL) {
        // PostgreSQL triggers need a separate function. It is created with OR REPLACE because
        // RetirePanne drops only the trigger, so the function may still be there from an earlier
        // fault.
        db->Execute(
            QStringLiteral("CREATE OR REPLACE FUNCTION panne_evaluation() RETURNS trigger LANGUAGE plpgsql "
                           "AS $$ BEGIN RAISE EXCEPTION 'panne simulée'; END $$"));
        db->Execute(QStringLiteral("CREATE TRIGGER panne_evaluation BEFORE %1 ON %2 FOR EACH ROW EXECUTE "
                                   "FUNCTION panne_evaluation()")
                        .arg(q, t));
    } else {
        // SQLite holds the trigger body in the statement itself. RAISE(ABORT) undoes only the
        // failing statement and leaves the transaction open, so undoing the earlier statements is
        // left to Save.
        db->Execute(
            QStringLiteral("CREATE TRIGGER panne_evaluation BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, "
                           "'panne simulée'); END")
                .arg(q, t));
    }
}

// The trigger name is fixed, so a fault must be removed before the next is installed. PostgreSQL
// needs the table name to drop a trigger, SQLite does not.
void RetirePanne(const char *table)
{
    TDatabase *db = DataModule1->DBItm;
    if (db->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        db->Execute(QStringLiteral("DROP TRIGGER panne_evaluation ON %1").arg(QString::fromLatin1(table)));
    else
        db->Execute(QStringLiteral("DROP TRIGGER panne_evaluation"));
}

// Rows of each table that belong to the evaluation, then to the rest.
QString EvEtat(int evaluationId)
{
    QStringList out;
    // Gives eight numbers, two per table. A level row is tied to its evaluation only through the
    // result it belongs to, hence the join in the last query. The outer arg inserts the whole
    // condition, already completed with the identifier.
    for (const char *sql :
         {"SELECT COUNT(*) FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID %1",
          "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID %1",
          "SELECT COUNT(*) FROM EVALUATION_ELEVE WHERE EVALUATION_MATIERE_ID %1",
          "SELECT COUNT(*) FROM EVALUATION_ELEVE_COMPETENCE c JOIN EVALUATION_ELEVE r ON "
          "r.EVALUATION_ELEVE_ID = "
          "c.EVALUATION_ELEVE_ID WHERE r.EVALUATION_MATIERE_ID %1"})
        for (const QString &condition : {QStringLiteral("= %1"), QStringLiteral("<> %1")})
            out << FirstValue(QString::fromLatin1(sql).arg(condition.arg(evaluationId))).toString();
    return out.join(QLatin1Char(' '));
}

} // namespace

// Each of the four tables involved fails once, so that the deletion is interrupted at every one of
// its stages. After a failure the rows, the other pending change and the pending deletion must all
// be as they were before Save.
TEST_F(EvaluationsMatiere, DeletingAnEvaluationTakesItsCompetencesAndResultsAllOrNothing)
{
    const struct
    {
        const char *name;
        const char *tableEnPanne; // null: no fault
    } cases[] = {
        {"no fault", nullptr},
        {"the results' levels fail", "EVALUATION_ELEVE_COMPETENCE"},
        {"the results fail", "EVALUATION_ELEVE"},
        {"the competences fail", "EVALUATION_MATIERE_COMPETENCE"},
        {"the evaluation's own row fails", "EVALUATION_MATIERE"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from empty tables. The rows go in the order levels, results,
        // competences, evaluations, so that none is left pointing at a deleted parent along the
        // way.
        for (const char *table : {"EVALUATION_ELEVE_COMPETENCE", "EVALUATION_ELEVE",
                                  "EVALUATION_MATIERE_COMPETENCE", "EVALUATION_MATIERE"})
            ExecSql(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        int supprimee = 0;
        {
            TEvaluationsMatiere liste(kEvAnnee);
            supprimee = AjouteEvaluation(liste, QStringLiteral("3 A"), QStringLiteral("A"),
                                         {kEvMaths, 1, kEvaluationMixte, 20, kEvProfA, {501, 502}});
            const int gardee = AjouteEvaluation(liste, QStringLiteral("3 A"), QStringLiteral("A"),
                                                {kEvMaths, 1, kEvaluationMixte, 20, kEvProfA, {501}});
            for (int eleveId : {41, 42}) {
                TEleve eleve(kEvAnnee);
                eleve.ELEVE_ID = eleveId;
                AjouteResultat(eleve, supprimee, QStringLiteral("12"), {{501, 1}, {502, 4}});
                AjouteResultat(eleve, gardee, QStringLiteral("NC"), {{501, 2}});
            }
        }
        const QString avant = EvEtat(supprimee);
        // In pairs, deleted evaluation then kept one: 1 and 1 evaluation, 2 and 1 competences, 2
        // and 2 results for the two pupils, and 4 and 2 levels, since each pupil has two levels in
        // the first and one in the second.
        ASSERT_EQ(avant, QStringLiteral("1 1 2 1 2 2 4 2"));

        TEvaluationsMatiere liste(kEvAnnee);
        TEvaluationMatiere *e = liste.FindById(supprimee);
        ASSERT_TRUE(e);
        // A pending change of the kept evaluation rides in the same save.
        TEvaluationMatiere *autre = liste.GetItem(1);
        autre->Libelle = QStringLiteral("Renommée");
        liste.Add(autre);
        liste.Delete(e);
        // Installed only now, after the rows are written and the changes are pending, so that Save
        // is the first to meet the fault.
        if (c.tableEnPanne)
            InstallePanne(c.tableEnPanne);
        if (!c.tableEnPanne) {
            ASSERT_TRUE(liste.Save());
            // The first number of each pair drops to 0 and the second is the same as before:
            // nothing of the kept evaluation is lost.
            EXPECT_EQ(EvEtat(supprimee), QStringLiteral("0 1 0 1 0 2 0 2"));
            EXPECT_EQ(liste.Count(), 1);
            EXPECT_TRUE(liste.Deleted.isEmpty());
            continue;
        }
        EXPECT_THROW(liste.Save(), EDistributor);
        // On PostgreSQL a failed statement makes the open transaction refuse further commands, so
        // dropping the trigger here also needs Save to have ended its transaction.
        RetirePanne(c.tableEnPanne);
        EXPECT_EQ(EvEtat(supprimee), avant);
        // The renaming belonged to the same save, so the stored label must still be the old one
        // even though the object already carries the new one.
        EXPECT_EQ(FirstValue(QStringLiteral(
                                 "SELECT LIBELLE FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID = %1")
                                 .arg(autre->Id))
                      .toString(),
                  QStringLiteral("Évaluation 2"));
        // Still pending: once the fault is gone the same save goes through.
        ASSERT_EQ(liste.Deleted.size(), 1);
        EXPECT_EQ(autre->State, osModified);
        ASSERT_TRUE(liste.Save());
        EXPECT_EQ(EvEtat(supprimee), QStringLiteral("0 1 0 1 0 2 0 2"));
        EXPECT_EQ(FirstValue(QStringLiteral(
                                 "SELECT LIBELLE FROM EVALUATION_MATIERE WHERE EVALUATION_MATIERE_ID = %1")
                                 .arg(autre->Id))
                      .toString(),
                  QStringLiteral("Renommée"));
    }
}

// A failed save must restore the objects as well as the tables. If the evaluation kept an
// identifier whose row was rolled back, or a competence no longer counted as new, the second Save
// would not insert them.
TEST_F(EvaluationsMatiere, ANewEvaluationWhoseCompetencesFailIsNotWrittenAndSavesAgain)
{
    TEvaluationsMatiere liste(kEvAnnee);
    auto *e = EvNouvelle(kEvProfA, 1, "3 A", "A", kEvMaths);
    for (int id : {501, 502}) {
        TCompetenceMatiere c;
        c.Id = id;
        e->AddCompetence(&c);
    }
    liste.Add(e);
    InstallePanne("EVALUATION_MATIERE_COMPETENCE", "INSERT");
    EXPECT_THROW(liste.Save(), EDistributor);
    RetirePanne("EVALUATION_MATIERE_COMPETENCE");
    // -1 is the identifier of an object without a row, expected again for the evaluation and for
    // its competences.
    EXPECT_EQ(e->Id, -1);
    EXPECT_EQ(e->State, osNew);
    ASSERT_EQ(e->GetCompetences()->Count(), 2);
    EXPECT_EQ(e->GetCompetences()->GetItem(0)->Id, -1);
    EXPECT_EQ(e->GetCompetences()->GetItem(1)->State, osNew);
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE")), 0);

    // Nothing is added again before this call: the evaluation has to be still pending from the
    // failed attempt.
    ASSERT_TRUE(liste.Save());
    ASSERT_GT(e->Id, 0);
    EXPECT_EQ(Compte(QStringLiteral(
                         "SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE WHERE EVALUATION_MATIERE_ID "
                         "= %1")
                         .arg(e->Id)),
              2);
    // Without a condition this must give the same 2, so the failed attempt left no rows under
    // another identifier.
    EXPECT_EQ(Compte(QStringLiteral("SELECT COUNT(*) FROM EVALUATION_MATIERE_COMPETENCE")), 2);
}

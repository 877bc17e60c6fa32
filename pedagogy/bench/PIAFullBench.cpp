// Printing one period of the full PIA for a school's pupils against reading
// the same lists with bare prepared QSqlQuery statements.
//
// BM_ImpressionPIAPeriode/n: n pupils with report cards, each with two class
// councils of period 1 (two observations, three remediations), four PIA
// competences evaluated "NA" in period 1 with a commitment on two, a
// learning-support record and a yearly record:
// - plain: for each pupil, the observations, the remediations with their
//   type, the competences, the commitments and the learning-support needs
//   (five prepared forward-only selects, bound per pupil), the year's records
//   once, all in one transaction;
// - ours (the "Time" column): the print's data trees (LitDonneesPeriode and
//   NoeudPeriode for each pupil), the preview left out.
// Both sides must count the same lines (counters "lines_plain", "lines_ours").
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Measured on a shared machine (load 16): SQLite 143-167 ms beside 102-107 ms
// plain, ratio 1.3-1.6; PostgreSQL 129 ms beside 122 ms, ratio 1.05. Ordering
// the councils by date made SQLite walk the year-and-date index over every
// council of the year (ratio 5.6).
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/PIAFull.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <memory>

namespace {

// The fixture, the inserted rows, the selects and the TEcole must agree on this year, or the reads
// find nothing.
constexpr int kYearFull = 2024;

// Turns the false returned by exec into an exception, so a failed insert stops the setup instead
// of leaving fewer rows to compare.
void RunFull(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The database both sides read. The constructor fills it with a fixed pattern for each student id,
// and the line check in BM_ImpressionPIAPeriode depends on that pattern: changing the number of
// rows, subjects or repeated types here means changing the expected difference there.
struct BenchEnvFull
{
    explicit BenchEnvFull(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kYearFull});
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        // One transaction around the whole fill: sixteen rows are inserted per pupil below, 8,000
        // for 500 pupils, and separate commits would make the setup slow.
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery q(conn);
        q.prepare(QStringLiteral("INSERT INTO COMPETENCES_PIA (COMPETENCE_PIA_ID, FAMILLE, NUMERO, LIBELLE) "
                                 "VALUES (?, 'F', '', ?)"));
        // Identifiers 1 to 4 are given by hand because the evaluations below refer to them through
        // their own loop counter.
        for (int c = 1; c <= 4; ++c) {
            q.bindValue(0, c);
            q.bindValue(1, QStringLiteral("Compétence %1").arg(c));
            RunFull(q);
        }
        q.prepare(QStringLiteral("INSERT INTO TYPE_REMEDIATION (TYPE_REMEDIATION_ID, LIBELLE, TYPE_CHAMPS) "
                                 "VALUES (?, ?, ?)"));
        for (int t = 1; t <= 3; ++t) {
            q.bindValue(0, t);
            q.bindValue(1, QStringLiteral("Remédiation %1").arg(t));
            // Types 1, 2 and 3 get TYPE_CHAMPS 0, 1 and 2, so the three values are all present
            // among a pupil's remediations.
            q.bindValue(2, t == 2 ? 1 : t == 3 ? 2 : 0);
            RunFull(q);
        }
        QSqlQuery conseil(conn), suivi(conn), remediation(conn), eval(conn), engagement(conn), info(conn),
            annee(conn);
        conseil.prepare(
            QStringLiteral("INSERT INTO CONSEIL_CLASSE (CONSEIL_CLASSE_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
                           "PERIODE_BULLETIN) VALUES (?, ?, ?, 1)"));
        suivi.prepare(
            QStringLiteral("INSERT INTO SUIVI_SCOLAIRE (SUIVI_SCOLAIRE_ID, CONSEIL_CLASSE_ID, MATIERE_ID, "
                           "OBSERVATION) VALUES (?, ?, ?, ?)"));
        remediation.prepare(QStringLiteral("INSERT INTO REMEDIATION (REMEDIATION_ID, CONSEIL_CLASSE_ID, "
                                           "TYPE_REMEDIATION_ID, MATIERE_ID, TEXTE) VALUES (?, ?, ?, ?, ?)"));
        eval.prepare(QStringLiteral("INSERT INTO EVALUATION_COMPETENCE_PIA (EVALUATION_COMPETENCE_PIA_ID, "
                                    "ELEVE_ID, ANNEE_SCOLAIRE, PERIODE_NUM, MATIERE_ID, COMPETENCE_ID, "
                                    "EVALUATION) VALUES (?, ?, ?, 1, ?, ?, 'NA')"));
        engagement.prepare(
            QStringLiteral("INSERT INTO ENGAGEMENTS_ELEVE (ENGAGEMENTS_ELEVE_ID, ELEVE_ID, "
                           "ANNEE_SCOLAIRE, EVALUATION_COMPETENCE_PIA_ID, ENGAGEMENT1, ENGAGEMENT2) "
                           "VALUES (?, ?, ?, ?, ?, ?)"));
        info.prepare(QStringLiteral("INSERT INTO INFO_APPRENTISSAGE (INFO_APPRENTISSAGE_ID, ELEVE_ID, "
                                    "BESOINS_SPECIFIQUES) VALUES (?, ?, ?)"));
        annee.prepare(QStringLiteral("INSERT INTO INFO_ELEVE_ANNEE (ELEVE_ID, ANNEE_SCOLAIRE, INDICATEUR_P1, "
                                     "PROJET_ATTENTE_P1) VALUES (?, ?, ?, ?)"));
        // Two different subjects are needed: the check expects two subject titles per group, and a
        // single subject would give one.
        const int m1 = school.subjectIds.value(0), m2 = school.subjectIds.value(1);
        // One counter numbers the rows of all the tables below except INFO_ELEVE_ANNEE, which is
        // inserted without an identifier. A pupil takes 15 numbers: the first has councils 700001
        // and 700006 and ends with the learning-support record 700015.
        int id = 700000;
        for (int eleve : std::as_const(school.studentIds)) {
            for (int c = 0; c < 2; ++c) {
                // Kept apart because id moves on with the first child row, while the observation
                // and the remediations must all point to this council.
                const int conseilId = ++id;
                conseil.bindValue(0, conseilId);
                conseil.bindValue(1, eleve);
                conseil.bindValue(2, kYearFull);
                RunFull(conseil);
                suivi.bindValue(0, ++id);
                suivi.bindValue(1, conseilId);
                suivi.bindValue(2, c == 0 ? m1 : m2);
                suivi.bindValue(3, QStringLiteral("Observation %1 de %2").arg(c).arg(eleve));
                RunFull(suivi);
                // The first council gets types 1, 2 and 3, the second type 1 again, with the same
                // subject and text. That makes four rows for three types, and the repeated one is
                // what the check subtracts per pupil.
                for (int t = 1; t <= 3; ++t)
                    if (c == 0 || t == 1) {
                        remediation.bindValue(0, ++id);
                        remediation.bindValue(1, conseilId);
                        remediation.bindValue(2, t);
                        remediation.bindValue(3, m2);
                        remediation.bindValue(4, QStringLiteral("texte %1").arg(eleve));
                        RunFull(remediation);
                    }
            }
            for (int c = 1; c <= 4; ++c) {
                const int evalId = ++id;
                eval.bindValue(0, evalId);
                eval.bindValue(1, eleve);
                eval.bindValue(2, kYearFull);
                // Competences 1 and 2 go to the first subject, 3 and 4 to the second, so both
                // subjects have lines to group.
                eval.bindValue(3, c <= 2 ? m1 : m2);
                eval.bindValue(4, c);
                RunFull(eval);
                // Competences 2 and 4 get a commitment, which puts one in each subject. Both texts
                // are filled, so the plain side counts three lines for it.
                if (c % 2 == 0) {
                    engagement.bindValue(0, ++id);
                    engagement.bindValue(1, eleve);
                    engagement.bindValue(2, kYearFull);
                    engagement.bindValue(3, evalId);
                    engagement.bindValue(4, QStringLiteral("Je m'engage"));
                    engagement.bindValue(5, QStringLiteral("Je relis"));
                    RunFull(engagement);
                }
            }
            info.bindValue(0, ++id);
            info.bindValue(1, eleve);
            info.bindValue(2, QStringLiteral("Besoins de %1").arg(eleve));
            RunFull(info);
            // DIFFICULTES_P1 is not given a value; the two texts set here are the two lines
            // counted for the yearly record.
            annee.bindValue(0, eleve);
            annee.bindValue(1, kYearFull);
            annee.bindValue(2, QStringLiteral("Indicateur"));
            annee.bindValue(3, QStringLiteral("Projet"));
            RunFull(annee);
        }
        db.Commit();
    }
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvFull, TdmComposant> g_full;

// Counts the grandchildren of the node: the sections themselves and anything nested deeper are
// left out. Sections holding 2, 3 and 0 children give 5, and a node without sections gives 0.
int CompteLignes(const TNoeudDocument &n)
{
    int total = 0;
    for (const TNoeudDocument &s : n.Enfants)
        total += int(s.Enfants.size());
    return total;
}

// Prepares the plain statements and the pupil list once, runs both sides once to compare their
// line counts, and goes on to the timed rounds only if the counts agree. The same TEcole and
// pupils serve the check and the rounds.
void BM_ImpressionPIAPeriode(benchmark::State &state)
{
    const BenchEnvFull &env = g_full.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kYearFull, QString(), false, TDateTime(), std::nullopt, false);
    QList<TEleve *> eleves;
    // Pupils that are not found or have left are dropped here, although the setup wrote rows for
    // them too. Both sides walk this list, so their counts stay comparable.
    for (int id : env.school.studentIds)
        if (TEleve *e = ecole.GetEleveById(id); e && !e->FlgSortie)
            eleves << e;

    QSqlDatabase &conn = db.Connection();
    QSqlQuery obs(conn), rem(conn), comp(conn), eng(conn), besoins(conn), annees(conn);
    // Qt wants forward-only set before the query is prepared; it spares the driver from caching
    // rows that are read once.
    for (QSqlQuery *q : {&obs, &rem, &comp, &eng, &besoins, &annees})
        q->setForwardOnly(true);
    // This select and the next three take pupil, year and period in that order, which lets
    // litPlain bind them in one loop.
    obs.prepare(
        QStringLiteral("SELECT S.MATIERE_ID, S.OBSERVATION FROM CONSEIL_CLASSE C, SUIVI_SCOLAIRE S WHERE "
                       "S.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID AND C.ELEVE_ID = ? AND "
                       "C.ANNEE_SCOLAIRE = ? AND C.PERIODE_BULLETIN = ?"));
    rem.prepare(
        QStringLiteral("SELECT T.LIBELLE, T.TYPE_CHAMPS, R.TEXTE, R.MATIERE_ID FROM CONSEIL_CLASSE C, "
                       "REMEDIATION R, TYPE_REMEDIATION T WHERE R.CONSEIL_CLASSE_ID = C.CONSEIL_CLASSE_ID "
                       "AND T.TYPE_REMEDIATION_ID = R.TYPE_REMEDIATION_ID AND C.ELEVE_ID = ? AND "
                       "C.ANNEE_SCOLAIRE = ? AND C.PERIODE_BULLETIN = ?"));
    comp.prepare(
        QStringLiteral("SELECT E.MATIERE_ID, C.LIBELLE FROM EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C "
                       "WHERE C.COMPETENCE_PIA_ID = E.COMPETENCE_ID AND E.ELEVE_ID = ? AND "
                       "E.ANNEE_SCOLAIRE = ? AND E.PERIODE_NUM = ? AND E.EVALUATION = 'NA' "
                       "ORDER BY E.MATIERE_ID"));
    // The inner join on ENGAGEMENTS_ELEVE leaves out competences without a commitment: two rows a
    // pupil here, against four for comp.
    eng.prepare(
        QStringLiteral("SELECT E.MATIERE_ID, C.LIBELLE, G.ENGAGEMENT1, G.ENGAGEMENT2 FROM "
                       "EVALUATION_COMPETENCE_PIA E, COMPETENCES_PIA C, ENGAGEMENTS_ELEVE G WHERE "
                       "C.COMPETENCE_PIA_ID = E.COMPETENCE_ID AND G.EVALUATION_COMPETENCE_PIA_ID = "
                       "E.EVALUATION_COMPETENCE_PIA_ID AND E.ELEVE_ID = ? AND E.ANNEE_SCOLAIRE = ? AND "
                       "E.PERIODE_NUM = ? AND E.EVALUATION = 'NA' ORDER BY E.MATIERE_ID"));
    besoins.prepare(QStringLiteral("SELECT BESOINS_SPECIFIQUES FROM INFO_APPRENTISSAGE WHERE ELEVE_ID = ? "
                                   "ORDER BY INFO_APPRENTISSAGE_ID"));
    annees.prepare(QStringLiteral("SELECT ELEVE_ID, INDICATEUR_P1, PROJET_ATTENTE_P1, DIFFICULTES_P1 FROM "
                                  "INFO_ELEVE_ANNEE WHERE ANNEE_SCOLAIRE = ?"));
    // Returns the number of lines a print would need. A pupil of the fixture gives 2 observations,
    // 4 remediations, 4 competences, 2 commitments of 3 lines, 1 need and 2 yearly lines, 19 in
    // all.
    auto litPlain = [&] {
        int lignes = 0;
        db.StartTransaction();
        annees.bindValue(0, kYearFull);
        RunFull(annees);
        QHash<int, QString> textes;
        // The year's records are read in one pass and looked up by pupil afterwards. A NULL column
        // reads as an empty string, so a record with no text leaves an empty entry.
        while (annees.next())
            textes.insert(annees.value(0).toInt(), annees.value(1).toString() + annees.value(2).toString() +
                                                       annees.value(3).toString());
        annees.finish();
        for (TEleve *e : std::as_const(eleves)) {
            for (QSqlQuery *q : {&obs, &rem, &comp, &eng}) {
                q->bindValue(0, e->ELEVE_ID);
                q->bindValue(1, kYearFull);
                q->bindValue(2, 1);
                RunFull(*q);
                while (q->next()) {
                    benchmark::DoNotOptimize(q->value(1).toString());
                    // A commitment row counts two lines, plus a third when ENGAGEMENT2 is filled;
                    // a row of the other selects counts one.
                    lignes += q == &eng ? 2 + (q->value(3).toString().isEmpty() ? 0 : 1) : 1;
                }
                // Releases the result set so that the statement can be bound again for the next
                // pupil and holds no cursor open at the commit.
                q->finish();
            }
            besoins.bindValue(0, e->ELEVE_ID);
            RunFull(besoins);
            // Only the first record by identifier is looked at, and a text made of blanks adds no
            // line.
            if (besoins.next() && !besoins.value(0).toString().trimmed().isEmpty())
                ++lignes;
            besoins.finish();
            // Two lines as soon as one of the texts is filled; a pupil without a record gets the
            // empty default and adds none.
            lignes += textes.value(e->ELEVE_ID).isEmpty() ? 0 : 2;
        }
        db.Commit();
        return lignes;
    };
    auto ours = [&] {
        int lignes = 0;
        for (TEleve *e : std::as_const(eleves)) {
            // Reads and builds period 1, the period bound on the plain side. The tree is dropped
            // after counting, so one pupil's document is held at a time.
            const TNoeudDocument n = PIAFull::NoeudPeriode(PIAFull::LitDonneesPeriode(*e, ecole, 1), 1);
            lignes += CompteLignes(n);
        }
        return lignes;
    };

    // Checked once: the same lines on both sides (a subject title a group of
    // competences and of commitments on ours, counted apart).
    int plainLignes = 0, ourLignes = 0;
    // A failing statement in this first run is reported as a skipped benchmark with its message,
    // instead of ending the program.
    try {
        plainLignes = litPlain();
        ourLignes = ours();
    } catch (const Exception &e) {
        state.SkipWithError(e.Message().toStdString().c_str());
        return;
    }
    // Ours adds per pupil two subject titles in each of the competences and
    // commitments, and prints one line per remediation type kept once.
    const int titres = 4 * int(eleves.size());
    // With 19 plain lines a pupil, ours must give 19 + 4 - 1 = 22: for 500 pupils, 9,500 against
    // 11,000. The test for zero is needed because an empty pupil list would satisfy the equality
    // with 0 on both sides.
    if (plainLignes == 0 || ourLignes != plainLignes + titres - int(eleves.size())) {
        state.SkipWithError(QStringLiteral("the two sides do not see the same lines (%1 / %2)")
                                .arg(plainLignes)
                                .arg(ourLignes)
                                .toStdString()
                                .c_str());
        return;
    }
    state.counters["lines_plain"] = plainLignes;
    state.counters["lines_ours"] = ourLignes;

    // The number of pupils is passed as the amount of work, not the number of lines, since the two
    // sides differ in lines. DoNotOptimize keeps the compiler from discarding results nobody uses.
    RunPlainBesideOurs(
        state, int64_t(eleves.size()), [&] { benchmark::DoNotOptimize(litPlain()); },
        [&] { benchmark::DoNotOptimize(ours()); });
}

// Manual time makes the benchmark report the durations handed to it rather than the whole loop,
// which also contains the plain side.
BENCHMARK(BM_ImpressionPIAPeriode)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The callback empties the cache explicitly, so the database need not wait for the destruction
    // of globals after main.
    return RunBenchmarksMain(argc, argv, [] { g_full.Reset(); });
}

// What the year counters of every pupil cost on the demo school (one class
// per 25 pupils) with a school year of absences (DemoAbsences.h): one pupil
// in four marked about once a week. Each round runs the plain side, then ours:
//
// - ours: the registers released, every pupil's register widened once over
//   the year (PrechargeAbsences, as the report loops do), then each pupil's
//   six year counters (unjustified and absent half-days with the initial
//   ones, counted excuses and the yearly limit, late arrivals and the
//   unjustified ones);
// - plain: one prepared statement of the driver, in one transaction, reading
//   the same rows (the year's marks with their justification's model and
//   validity, and the initial absences), each value taken out.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 3 times the plain side. A wrong total (late
// arrivals of ours against the rows) reports an error and fails the run.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "absences/DemoAbsences.h"
#include "absences/bench/AbsencesBench.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeCompteurs = 2024;
constexpr int kElevesParClasse = 25;

struct CompteursBenchEnv
{
    explicit CompteursBenchEnv(int eleves) : base(eleves, eleves / kElevesParClasse, kAnneeCompteurs)
    {
        const SchoolFixtureResult &school = base.school;
        // Initial absences for one pupil in ten.
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral("UPDATE INFO_ELEVE SET ABSENCE_INIT = ? WHERE ELEVE_ID = ?"));
        for (int i = 0; i < school.studentIds.size(); i += 10) {
            q.bindValue(0, 1 + i % 3);
            q.bindValue(1, school.studentIds[i]);
            q.exec();
        }
        db->Commit();
        SettlePlainReads(*db);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeCompteurs, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id))
                eleves_.append(e);
    }
    ~CompteursBenchEnv() { ecole.reset(); }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves_;
};

TBenchEnvCache<CompteursBenchEnv, TdmComposant> g_compteurs;
bool g_compteursFaux = false;

// The plain read: the year's marks with their model's type, code and
// validity, and the initial absences; returns the late arrivals seen.
int PlainCompteurs(TDateTime debut, TDateTime fin)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    ExecPlainMarks(q, debut, fin);
    int retards = 0;
    qint64 somme = 0;
    while (q.next()) {
        for (int i = 0; i < 12; ++i)
            somme += q.value(i).toString().size();
        retards += q.value(3).toInt() == kRetard ? 1 : 0;
    }
    QSqlQuery init(db->Connection());
    init.setForwardOnly(true);
    init.prepare(
        QStringLiteral("SELECT ELEVE_ID, ABSENCE_INIT FROM INFO_ELEVE WHERE ABSENCE_INIT IS NOT NULL"));
    if (!init.exec())
        throw Exception(init.lastError().text());
    while (init.next())
        somme += init.value(1).toInt();
    db->Commit();
    benchmark::DoNotOptimize(somme);
    return retards;
}

void BM_CompteursAnnee(benchmark::State &state)
{
    CompteursBenchEnv &env = g_compteurs.Get(int(state.range(0)));
    const TDateTime debut = env.ecole->GetDateDebutAnnee(), fin = env.ecole->GetDateFinAnnee();
    std::vector<double> plain, ours;
    int retardsPlain = 0, retardsOurs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        retardsPlain = PlainCompteurs(debut, fin);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        env.ecole->ReleaseAbsencesEleves();
        PrechargeAbsences(env.eleves_, debut, fin);
        retardsOurs = 0;
        int somme = 0;
        for (TEleve *e : env.eleves_) {
            somme += e->CountUnjustifiedHalfDays() + e->CountAbsentHalfDays() +
                     e->CountHalfDaysJustifiedType1() + e->CountUnjustifiedLateArrivals() +
                     (e->IsBelowMaxDemiJours() ? 1 : 0);
            retardsOurs += e->CountLateArrivals();
        }
        benchmark::DoNotOptimize(somme);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
    }
    if (retardsOurs != retardsPlain || retardsOurs == 0) {
        g_compteursFaux = true;
        state.SkipWithError("the registers' late arrivals are not the year's rows");
        return;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
}

BENCHMARK(BM_CompteursAnnee)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompteursAnnee)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_compteurs.Reset(); });
    return g_compteursFaux ? 1 : rc;
}

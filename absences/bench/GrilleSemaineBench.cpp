// What filling the week grid of one class costs on the large demo school (40
// pupils a class) with a school year of absences (DemoAbsences.h). Each round
// runs the plain side, then ours, on the week of the demo's month:
//
// - ours: the class's registers released, then the week's rows of the class
//   as the grid shows them (LignesSemaine: every register widened over the
//   week in one statement, then the ten half-day codes of each pupil);
// - plain: one prepared statement of the driver, in one transaction, reading
//   the same rows (the class's marks of the week with their justification),
//   each value taken out.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 3 times the plain side. A class whose week
// shows no code while its rows exist reports an error and fails the run.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "absences/DemoAbsences.h"
#include "absences/GrilleAbsences.h"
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

constexpr int kAnneeSemaine = 2024;
constexpr int kElevesClasse = 40;

struct SemaineBenchEnv
{
    explicit SemaineBenchEnv(int eleves) : base(eleves, eleves / kElevesClasse, kAnneeSemaine)
    {
        SettlePlainReads(*DataModule1->DBItm);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeSemaine, QString(), false, TDateTime(),
                                         std::nullopt, false);
        semaine = DatesSemaine(DebutMoisDemoAbsences(kAnneeSemaine) + 7);
        // The class closest to 40 pupils.
        for (int i = 0; i < ecole->NbClasses(); ++i) {
            TClasse *c = ecole->GetClasse(i);
            if (classe.isEmpty() ||
                std::abs(c->NbEleves() - kElevesClasse) < std::abs(classe.size() - kElevesClasse)) {
                classe.clear();
                for (int k = 0; k < c->NbEleves(); ++k)
                    classe << c->GetEleve(k);
            }
        }
    }
    ~SemaineBenchEnv() { ecole.reset(); }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
    std::array<TDateTime, 5> semaine{};
    QList<TEleve *> classe;
};

TBenchEnvCache<SemaineBenchEnv, TdmComposant> g_semaine;
bool g_semaineFausse = false;

// The plain read of the class's week; returns the rows read.
int PlainSemaine(const QList<TEleve *> &classe, TDateTime lundi, TDateTime vendredi)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    ExecPlainMarks(q, lundi, vendredi);
    QSet<int> ids;
    for (const TEleve *e : classe)
        ids.insert(e->ELEVE_ID);
    int lignes = 0;
    qint64 somme = 0;
    while (q.next()) {
        if (!ids.contains(q.value(0).toInt()))
            continue;
        for (int i = 0; i < 12; ++i)
            somme += q.value(i).toString().size();
        ++lignes;
    }
    db->Commit();
    benchmark::DoNotOptimize(somme);
    return lignes;
}

void BM_GrilleSemaine(benchmark::State &state)
{
    SemaineBenchEnv &env = g_semaine.Get(int(state.range(0)));
    std::vector<double> plain, ours;
    int lignesPlain = 0, codes = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lignesPlain = PlainSemaine(env.classe, env.semaine[0], env.semaine[4]);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        for (TEleve *e : env.classe)
            e->ReleaseAbsences();
        t.restart();
        const std::vector<TLigneSemaine> lignes = LignesSemaine(env.classe, env.semaine);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        codes = 0;
        for (const TLigneSemaine &l : lignes)
            for (const TCelluleSemaine &c : l)
                codes += c.texte.isEmpty() ? 0 : 1;
    }
    if (lignesPlain > 0 && codes == 0) {
        g_semaineFausse = true;
        state.SkipWithError("the week grid shows none of the class's rows");
        return;
    }
    state.SetItemsProcessed(state.iterations() * env.classe.size());
    state.counters["pupils"] = double(env.classe.size());
    state.counters["rows"] = lignesPlain;
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
}

BENCHMARK(BM_GrilleSemaine)->Arg(400)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrilleSemaine)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_semaine.Reset(); });
    return g_semaineFausse ? 1 : rc;
}

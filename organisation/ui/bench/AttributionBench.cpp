// What opening the subject attribution wizard costs, on a school of 300 or
// 3,000 pupils (one class per 25 pupils).
//
// - BM_EcoleParGrille/n: making the year grouped by course grid, alone: the
//   floor of the opening, which makes that year for itself.
// - BM_OuvertureAssistant/n: the wizard made and opened on the main
//   window's year (made outside the timed part): its own year, the subject,
//   teacher and staff lists, the pages filled.
//
// The wizard should cost at most twice the year alone: compare the "Time"
// columns of the same size. A round whose wizard shows no course grid, or
// whose year holds no class, reports an error instead of a figure. SQLite,
// or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/AttributionEtat.h"
#include "organisation/ui/Frm_Attribution.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAttributionBenchYear = 2024;

std::unique_ptr<TEcole> AnneeAttribution(bool parGrille)
{
    return std::make_unique<TEcole>(QStringLiteral("0"), kAttributionBenchYear, QString(), parGrille, TDateTime(),
                                    std::nullopt, false);
}

struct AttributionBenchEnv
{
    explicit AttributionBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAttributionBenchYear});
        GlobalParams.ANNEE = kAttributionBenchYear;
        principale = AnneeAttribution(false);
    }
    ~AttributionBenchEnv()
    {
        principale.reset();
        module.reset();
    }
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> principale;
};

TBenchEnvCache<AttributionBenchEnv, TdmComposant> g_attribution;

void BM_EcoleParGrille(benchmark::State &state)
{
    g_attribution.Get(int(state.range(0)));
    int classes = 0;
    for (auto _ : state) {
        std::unique_ptr<TEcole> ecole = AnneeAttribution(true);
        classes = ecole->NbClasses();
        state.PauseTiming();
        ecole.reset();
        state.ResumeTiming();
    }
    if (classes == 0)
        state.SkipWithError("the year holds no class");
}

void BM_OuvertureAssistant(benchmark::State &state)
{
    AttributionBenchEnv &env = g_attribution.Get(int(state.range(0)));
    qsizetype grilles = 0;
    for (auto _ : state) {
        auto wizard = std::make_unique<TFrmAttribution>();
        wizard->InitForSchool(env.principale.get(), false);
        wizard->AnneeScolaire = kAttributionBenchYear;
        wizard->FormShow();
        grilles = wizard->Etat().Grilles.size();
        state.PauseTiming();
        wizard.reset();
        state.ResumeTiming();
    }
    if (grilles == 0)
        state.SkipWithError("the wizard shows no course grid");
}

BENCHMARK(BM_EcoleParGrille)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureAssistant)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcoleParGrille)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OuvertureAssistant)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_attribution.Reset(); });
}

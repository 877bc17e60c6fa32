// What finding a pupil by national number costs: the index of a school of
// 10,000 pupils built and searched 1,000 times, beside the one SELECT that
// reads the numbers.
//
// - BM_SelectNiss/n: the SELECT of the index (pupils with a study row,
//   grouped by number) run and read through a plain prepared query: the
//   floor of the work.
// - BM_IndexEtRecherches/n/found: TEcole::ChargeListeNiss then 1,000
//   ChercheEleveParNiss of numbers written with points and hyphens; `found`
//   of them name a pupil (each found pupil is loaded, as the wizard does),
//   the others no one.
//
// The index and its searches should cost at most twice the SELECT: compare
// BM_IndexEtRecherches/n/0 with BM_SelectNiss/n. A round whose index does
// not hold every number, or whose searches do not find the pupils they
// should, reports an error instead of a figure. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/EcritureEleves.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeNiss = 2024;
constexpr int kRecherches = 1000;

// A national number of eleven digits made from the pupil's identifier.
QString NissBench(int eleveId)
{
    return QStringLiteral("%1").arg(eleveId, 11, 10, QLatin1Char('0'));
}

// The same number as people type it: "yy.mm.dd-nnn.cc".
QString NissBenchTape(const QString &niss)
{
    return niss.mid(0, 2) + QLatin1Char('.') + niss.mid(2, 2) + QLatin1Char('.') + niss.mid(4, 2) +
           QLatin1Char('-') + niss.mid(6, 3) + QLatin1Char('.') + niss.mid(9, 2);
}

struct NissBenchEnv
{
    explicit NissBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        // At most 390 sub-classes.
        school = BuildSchoolFixture({eleves, eleves / 26, kAnneeNiss});
        GlobalParams.ANNEE = kAnneeNiss;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            QSqlQuery maj(db->Connection());
            if (!maj.prepare(QStringLiteral("UPDATE ELEVES SET NISS = ? WHERE ELEVE_ID = ?")))
                throw Exception(maj.lastError().text());
            for (int id : school.studentIds) {
                maj.addBindValue(NissBench(id));
                maj.addBindValue(id);
                if (!maj.exec())
                    throw Exception(maj.lastError().text());
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeNiss, QString(), false, TDateTime(), std::nullopt,
                                         false);
    }
    ~NissBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
};

TBenchEnvCache<NissBenchEnv, TdmComposant> g_niss;

NissBenchEnv &NissEnv(int eleves)
{
    return g_niss.Get(eleves);
}

const QString kSelectNiss = QStringLiteral(
    "SELECT ELEVES.NISS, MAX(ELEVES.ELEVE_ID) FROM ELEVES, ETUDES WHERE ELEVES.NISS IS NOT NULL AND ELEVES.NISS <> ? "
    "AND ELEVES.ELEVE_ID = ETUDES.ELEVE_ID GROUP BY ELEVES.NISS");

void BM_SelectNiss(benchmark::State &state)
{
    NissBenchEnv &env = NissEnv(int(state.range(0)));
    int lignes = 0;
    for (auto _ : state) {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.setForwardOnly(true);
        if (!q.prepare(kSelectNiss)) {
            state.SkipWithError(q.lastError().text().toStdString().c_str());
            return;
        }
        q.addBindValue(QStringLiteral(""));
        if (!q.exec()) {
            state.SkipWithError(q.lastError().text().toStdString().c_str());
            return;
        }
        lignes = 0;
        while (q.next()) {
            benchmark::DoNotOptimize(q.value(0).toString());
            benchmark::DoNotOptimize(q.value(1).toInt());
            ++lignes;
        }
    }
    if (lignes != env.school.studentIds.size())
        state.SkipWithError(QStringLiteral("the SELECT read %1 numbers for %2 pupils")
                                .arg(lignes)
                                .arg(env.school.studentIds.size())
                                .toStdString()
                                .c_str());
}

void BM_IndexEtRecherches(benchmark::State &state)
{
    NissBenchEnv &env = NissEnv(int(state.range(0)));
    const int trouves = int(state.range(1));
    const QList<int> &ids = env.school.studentIds;
    // Spread over the school; the numbers not found are above every pupil's.
    QStringList recherches;
    QList<int> attendus;
    for (int i = 0; i < kRecherches; ++i) {
        const bool trouve = i < trouves;
        const int id = trouve ? ids[(i * 7919) % ids.size()] : 90000000 + i;
        recherches << NissBenchTape(NissBench(id));
        attendus << (trouve ? id : 0);
    }
    bool juste = true;
    for (auto _ : state) {
        QStringList niss, idsIndex;
        env.ecole->ChargeListeNiss(niss, idsIndex);
        for (int i = 0; i < kRecherches; ++i) {
            TEleveTrouve eleve;
            env.ecole->ChercheEleveParNiss(recherches[i], niss, idsIndex, eleve);
            juste = juste && eleve.ELEVE_ID == attendus[i];
        }
        juste = juste && niss.size() == ids.size();
    }
    state.SetItemsProcessed(state.iterations() * kRecherches);
    if (!juste)
        state.SkipWithError("the index did not find exactly the pupils of the numbers searched");
}

BENCHMARK(BM_SelectNiss)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexEtRecherches)->Args({1000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectNiss)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexEtRecherches)->Args({10000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexEtRecherches)->Args({10000, 1000})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_niss.Reset(); });
}

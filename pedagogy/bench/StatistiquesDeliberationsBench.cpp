// The deliberation statistics of a large school against computing the same
// percentages from a bare prepared QSqlQuery.
//
// BM_StatistiquesDeliberations/n: the fixture school of n pupils with its
// report cards (four class subjects a grid, three periods of 20 points, the
// first two graded):
// - plain: the year's graded lines with their period maximum (one prepared
//   forward-only select in one transaction), then, by hand, each present
//   secondary pupil's annual percentage (the mean of his subjects' total /
//   maximum) and his failed subjects;
// - ours (the "Time" column): TEcole::GetElevesDeliberation for the range
//   0 to 65 %, which reads every card again (256 pupils at a time) and
//   releases it.
// Both sides must list as many pupils ("listed_plain", "listed_ours") and
// count as many failures.
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The aim is 3x. Measured on a shared machine (load 12-14), 3,000 pupils:
// SQLite 53-56 ms beside 21 ms plain, ratio 2.5-2.6; PostgreSQL 97-104 ms
// beside 38-44 ms, ratio 2.3-2.6 (3.0 while the cards were read by blocks of
// 256 pupils of any kind rather than 256 counted ones).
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
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <cmath>
#include <memory>

namespace {

constexpr int kAnneeSd = 2024;

struct BenchEnvSd
{
    explicit BenchEnvSd(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAnneeSd});
        DataModule1->DBItm->StartTransaction();
        AddReportCards(school);
        DataModule1->DBItm->Commit();
    }
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvSd, TdmComposant> g_sd;

struct TotalSd
{
    double total = 0;
    double maximum = 0;
};

void BM_StatistiquesDeliberations(benchmark::State &state)
{
    const BenchEnvSd &env = g_sd.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kAnneeSd, QString(), false, TDateTime(), std::nullopt, false);
    QSet<int> presents;
    for (int c = 0; c < ecole.NbClasses(); ++c)
        for (int i = 0; i < ecole.GetClasse(c)->NbEleves(); ++i)
            if (TEleve *e = ecole.GetClasse(c)->GetEleve(i); !e->FlgSortie && !e->IsClasseFondamental())
                presents.insert(e->ELEVE_ID);

    QSqlQuery plain(db.Connection());
    plain.setForwardOnly(true);
    plain.prepare(QStringLiteral(
        "SELECT BE.ELEVEID, BEM.MATIEREID, BEM.COTE, BCP.COTE_TOTAL FROM BULLETIN_ELEVE BE "
        "JOIN BULLETIN_ELEVE_MATIERE BEM ON BEM.BULLETINID = BE.BULLETINID "
        "JOIN BULLETIN_CLASSE_PERIODE BCP ON BCP.BULLETINCLASSEID = BE.BULLETINCLASSEID AND "
        "BCP.PERIODENUM = BEM.PERIODE_NUM WHERE BE.ANNEESCOLAIRE = ? AND BEM.COTE IS NOT NULL"));
    // The pupils of [0, 65 %) by hand.
    auto litPlain = [&] {
        QHash<int, QHash<int, TotalSd>> parEleve;
        db.StartTransaction();
        plain.bindValue(0, kAnneeSd);
        if (!plain.exec())
            throw Exception(plain.lastError().text());
        while (plain.next()) {
            const int eleve = plain.value(0).toInt();
            if (!presents.contains(eleve))
                continue;
            bool ok = false;
            const double cote =
                plain.value(2).toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
            if (!ok)
                continue;
            TotalSd &t = parEleve[eleve][plain.value(1).toInt()];
            t.total += cote;
            t.maximum += plain.value(3).toDouble();
        }
        plain.finish();
        db.Commit();
        int listes = 0;
        int echecs = 0;
        for (auto e = parEleve.cbegin(); e != parEleve.cend(); ++e) {
            double somme = 0;
            int n = 0;
            for (const TotalSd &t : e.value())
                if (t.maximum != 0) {
                    somme += t.total / t.maximum * 100;
                    ++n;
                    echecs += 2 * t.total < t.maximum;
                }
            const double p = n ? std::round(somme / n * 10) / 10 : 0;
            listes += p > 0 && p < 65;
        }
        return listes * 1000000 + echecs;
    };
    auto ours = [&] {
        QList<QPair<QString, TEleve *>> resultat;
        ecole.GetElevesDeliberation({}, resultat, 0, 65, -1);
        int echecs = 0;
        for (const auto &[ligne, eleve] : std::as_const(ecole.ResultatsDeliberation))
            echecs += ligne.section(QLatin1Char(';'), 1).toInt();
        return int(resultat.size()) * 1000000 + echecs;
    };

    // Checked once: both sides list the same number of pupils and count the
    // same failures.
    const int aPlain = litPlain();
    const int aOurs = ours();
    state.counters["listed_plain"] = aPlain / 1000000;
    state.counters["listed_ours"] = aOurs / 1000000;
    if (aPlain != aOurs || aPlain == 0) {
        state.SkipWithError("the two sides do not list the same pupils");
        return;
    }
    RunPlainBesideOurs(
        state, presents.size(), [&] { benchmark::DoNotOptimize(litPlain()); },
        [&] { benchmark::DoNotOptimize(ours()); });
}

BENCHMARK(BM_StatistiquesDeliberations)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_sd.Reset(); });
}

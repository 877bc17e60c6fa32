// What the staff clocking recap costs on a year of n clocking pairs (200
// members, one or two pairs a day, a few open): no widgets, the window's
// work on its rows.
//
// - BM_RecapPlain/n: the same rows and columns of the year read with a plain
//   prepared query, the dates kept as the driver gives them: the floor of
//   the work.
// - BM_RecapPointeuse/n: the year's collection loaded, then for every pair
//   the day total as the recap shows it (the member's worked time of that
//   day, formatted), open pairs left without.
//
// The recap should cost at most twice the plain query: compare the "Time"
// columns of the same size. A round whose totals differ from those computed
// from the plain rows reports an error instead of a figure. SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "core/base/TDateTime.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/Class_PersonnelPointeuse.h"
#include "organisation/OrganisationSchema.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeRecap = 2024;
constexpr int kMembresRecap = 200;

QSqlQuery PrepareRecap(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

void ExecRecap(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The shown rows' day totals in seconds, added, and the count of rows
// without a total: what a round must give again.
struct RecapEmpreinte
{
    qint64 secondes = 0;
    int sansTotal = 0;
    bool operator==(const RecapEmpreinte &) const = default;
};

struct RecapBenchEnv
{
    explicit RecapBenchEnv(int lignes)
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
        module = std::make_unique<TestDataModule>();
        TDatabase *db = DataModule1->DBItm;
        const double premier = TDateTime::EncodeDate(2024, 9, 2).Value();
        // (member, day) -> the day's worked seconds, for the expected totals.
        QHash<QPair<int, int>, qint64> parJour;
        struct Ligne
        {
            int membre, jour;
            double debut, fin;
        };
        std::vector<Ligne> ecrites;
        db->StartTransaction();
        try {
            // Through the program's own parameters, so that the dates are stored
            // as the time clock stores them.
            TQueryInternal ins;
            ins.SQL().Add(QStringLiteral(
                "INSERT INTO PERSONNEL_POINTEUSSE (PERSONNEL_POINTEUSE_ID, PERSONNEL_ID, DATE_POINTAGE, "
                "TIME_DEBUT, "
                "TIME_FIN, ANNEE_SCOLAIRE) VALUES (:iId, :iPersonnel, :dJour, :dDebut, :dFin, :iAnnee)"));
            int id = 0;
            for (int jour = 0; id < lignes; ++jour) {
                for (int m = 1; m <= kMembresRecap && id < lignes; ++m) {
                    // Every third member clocks twice a day; every 97th pair stays open.
                    const int paires = m % 3 == 0 ? 2 : 1;
                    for (int k = 0; k < paires && id < lignes; ++k) {
                        const double j = premier + jour;
                        const double debut = j + (7 * 60 + m % 60 + k * 300) / 1440.0;
                        const bool ouverte = (id + 1) % 97 == 0;
                        const double fin = ouverte ? 0 : debut + (3 * 60 + (m * 7 + jour) % 240) / 1440.0;
                        ++id;
                        ins.ParamByName(QStringLiteral("iId")).SetAsInteger(id);
                        ins.ParamByName(QStringLiteral("iPersonnel")).SetAsInteger(m);
                        ins.ParamByName(QStringLiteral("dJour")).SetAsDateTime(TDateTime(j));
                        ins.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(TDateTime(debut));
                        if (ouverte)
                            ins.ParamByName(QStringLiteral("dFin")).Clear();
                        else
                            ins.ParamByName(QStringLiteral("dFin")).SetAsDateTime(TDateTime(fin));
                        ins.ParamByName(QStringLiteral("iAnnee")).SetAsInteger(kAnneeRecap);
                        ins.ExecSQL();
                        ecrites.push_back({m, jour, debut, fin});
                        if (!ouverte)
                            parJour[{m, jour}] += std::llround((fin - debut) * 86400.0);
                    }
                }
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        for (const Ligne &l : ecrites) {
            if (l.fin == 0)
                ++attendu.sansTotal;
            else
                attendu.secondes += parJour.value({l.membre, l.jour});
        }
        nombre = int(ecrites.size());
    }

    std::unique_ptr<TestDataModule> module;
    RecapEmpreinte attendu;
    int nombre = 0;
};

TBenchEnvCache<RecapBenchEnv, TdmComposant> g_recap;

// "hh:mm:ss" back to seconds.
qint64 RecapSecondes(const QString &texte)
{
    const QStringList p = texte.split(QLatin1Char(':'));
    return p.size() == 3 ? p[0].toLongLong() * 3600 + p[1].toLongLong() * 60 + p[2].toLongLong() : -1;
}

void BM_RecapPlain(benchmark::State &state)
{
    RecapBenchEnv &env = g_recap.Get(int(state.range(0)));
    bool juste = true;
    struct Brut
    {
        int id, membre;
        QVariant jour, debut, fin; // as the driver gives them
        int annee;
    };
    for (auto _ : state) {
        QSqlQuery q = PrepareRecap(
            QStringLiteral("SELECT PERSONNEL_POINTEUSE_ID, PERSONNEL_ID, DATE_POINTAGE, TIME_DEBUT, "
                           "TIME_FIN, ANNEE_SCOLAIRE "
                           "FROM PERSONNEL_POINTEUSSE "
                           "WHERE ANNEE_SCOLAIRE = ? ORDER BY DATE_POINTAGE, PERSONNEL_POINTEUSE_ID"));
        q.setForwardOnly(true);
        q.addBindValue(kAnneeRecap);
        ExecRecap(q);
        std::vector<Brut> lignes;
        lignes.reserve(env.nombre);
        while (q.next())
            lignes.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2), q.value(3), q.value(4),
                              q.value(5).toInt()});
        benchmark::DoNotOptimize(lignes.data());
        juste = juste && int(lignes.size()) == env.nombre;
    }
    state.SetItemsProcessed(state.iterations() * env.nombre);
    if (!juste)
        state.SkipWithError("the plain query did not read every row");
}

void BM_RecapPointeuse(benchmark::State &state)
{
    RecapBenchEnv &env = g_recap.Get(int(state.range(0)));
    bool juste = true;
    for (auto _ : state) {
        TPersonnelsPointeuses pointages(kAnneeRecap);
        RecapEmpreinte e;
        for (int i = 0; i < pointages.Count(); ++i) {
            const TPersonnelPointeuse *p = pointages.GetItem(i);
            if (!p->IsCounted()) {
                ++e.sansTotal;
                continue;
            }
            e.secondes += RecapSecondes(FormatDureeTravail(
                pointages.SumWorkedTime(p->PERSONNEL_ID, p->DATE_POINTAGE, p->DATE_POINTAGE)));
        }
        state.PauseTiming();
        juste = juste && pointages.Count() == env.nombre && e == env.attendu;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * env.nombre);
    if (!juste)
        state.SkipWithError("the recap's day totals differ from the plain rows'");
}

BENCHMARK(BM_RecapPlain)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecapPointeuse)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecapPlain)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_RecapPointeuse)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_recap.Reset(); });
}

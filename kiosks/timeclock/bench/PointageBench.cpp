// What a card costs at the staff time clock, from the code read to its
// message, with 20,000 clocking rows in the year.
//
// BM_Pointage/scans: one round is that many cards, each timed alone, the
// plain side's for another member just before ours, the clock ten seconds
// further at each card so that members arrive and leave in turn.
// - ours: TControleurPointeuse::Scan (the member found by his matricule,
//   his open pair of the day read, the pair written through the collection);
// - plain: prepared QSqlQuery, in one transaction: the member by his
//   matricule, his open pair of the day, then the counter drawn and the row
//   inserted, or the row's departure updated.
// Counters: "median_ms" and "p99_ms" of our cards, "plain_median_ms" and
// "ratio" (our median / the plain median). A card that finds nobody or an
// outcome that differs from the plain side's reports an error instead of a
// figure. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/timeclock/ControleurPointeuse.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/OrganisationSchema.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kPointBenchAnnee = 2024;
constexpr int kPointBenchLignes = 20000;

double PointBenchCentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

void PointBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

QString PointBenchIso(TDateTime d)
{
    return d.ToIsoText();
}

struct PointBenchEnv
{
    explicit PointBenchEnv(int)
    {
        RegisterDemoSchema();
        RegisterOrganisationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kPointBenchAnnee});
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM PERSONNEL_POINTEUSSE"));
        PointBenchExec(q);
        q.prepare(QStringLiteral("UPDATE PERSONNEL SET MATRICULE = ? WHERE PERSONNEL_ID = ?"));
        for (int id : std::as_const(school.staffIds)) {
            q.addBindValue(QStringLiteral("PB %1").arg(id));
            q.addBindValue(id);
            PointBenchExec(q);
        }
        // The year's pairs before today: every member, every day from
        // September until 20,000 rows, two pairs a day.
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral("INSERT INTO PERSONNEL_POINTEUSSE (PERSONNEL_POINTEUSE_ID, PERSONNEL_ID, "
                                   "DATE_POINTAGE, TIME_DEBUT, TIME_FIN, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, ?, ?)"));
        int id = 0;
        TDateTime jour = TDateTime::EncodeDate(2024, 9, 2);
        while (id < kPointBenchLignes) {
            for (int personnel : std::as_const(school.staffIds)) {
                for (int paire = 0; paire < 2 && id < kPointBenchLignes; ++paire) {
                    ins.addBindValue(++id);
                    ins.addBindValue(personnel);
                    ins.addBindValue(PointBenchIso(jour));
                    ins.addBindValue(PointBenchIso(jour + (8 + paire * 5) / 24.0));
                    ins.addBindValue(PointBenchIso(jour + (12 + paire * 5) / 24.0));
                    ins.addBindValue(kPointBenchAnnee);
                    PointBenchExec(ins);
                }
            }
            jour = jour + 1;
        }
        q.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = ? WHERE TABLE_NAME = 'PERSONNEL_POINTEUSE'"));
        q.addBindValue(id);
        PointBenchExec(q);
        db.commit();
        moment = TDateTime::EncodeDateTime(2025, 1, 15, 7, 0, 0);
        horloge = std::make_unique<TControleurPointeuse>(kPointBenchAnnee, false);
    }
    ~PointBenchEnv() { Clock::Reset(); }

    // The plain side's card: 1 an arrival, 2 a departure, 0 nobody.
    int CarteNue(const QString &code, TDateTime maintenant)
    {
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        QString cherche = code;
        cherche.remove(QLatin1Char(' '));
        q.prepare(QStringLiteral("SELECT PERSONNEL_ID FROM PERSONNEL WHERE REPLACE(MATRICULE, ' ', '') = ? "
                                 "ORDER BY NOM, PRENOM, PERSONNEL_ID"));
        q.addBindValue(cherche.trimmed());
        PointBenchExec(q);
        const int personnel = q.next() ? q.value(0).toInt() : 0;
        if (personnel == 0) {
            db.commit();
            return 0;
        }
        const TDateTime jour = DateOnly(maintenant);
        q.prepare(QStringLiteral("SELECT PERSONNEL_POINTEUSE_ID, TIME_DEBUT, TIME_FIN FROM PERSONNEL_POINTEUSSE "
                                 "WHERE ANNEE_SCOLAIRE = ? AND PERSONNEL_ID = ? AND DATE_POINTAGE >= ? "
                                 "AND DATE_POINTAGE < ? ORDER BY DATE_POINTAGE, PERSONNEL_POINTEUSE_ID"));
        q.addBindValue(kPointBenchAnnee);
        q.addBindValue(personnel);
        q.addBindValue(PointBenchIso(jour));
        q.addBindValue(PointBenchIso(jour + 1));
        PointBenchExec(q);
        int ouverte = 0;
        while (q.next())
            if (!q.value(1).isNull() && q.value(2).isNull() && ouverte == 0)
                ouverte = q.value(0).toInt();
        int issue;
        if (ouverte) {
            q.prepare(QStringLiteral("UPDATE PERSONNEL_POINTEUSSE SET TIME_FIN = ? WHERE PERSONNEL_POINTEUSE_ID = ?"));
            q.addBindValue(PointBenchIso(maintenant));
            q.addBindValue(ouverte);
            PointBenchExec(q);
            issue = 2;
        } else {
            q.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'PERSONNEL_POINTEUSE'"));
            PointBenchExec(q);
            q.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'PERSONNEL_POINTEUSE'"));
            PointBenchExec(q);
            const int id = q.next() ? q.value(0).toInt() : 0;
            q.prepare(QStringLiteral("INSERT INTO PERSONNEL_POINTEUSSE (PERSONNEL_POINTEUSE_ID, PERSONNEL_ID, "
                                     "DATE_POINTAGE, TIME_DEBUT, TIME_FIN, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, NULL, ?)"));
            q.addBindValue(id);
            q.addBindValue(personnel);
            q.addBindValue(PointBenchIso(jour));
            q.addBindValue(PointBenchIso(maintenant));
            q.addBindValue(kPointBenchAnnee);
            PointBenchExec(q);
            issue = 1;
        }
        db.commit();
        return issue;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TControleurPointeuse> horloge;
    TDateTime moment;
};

TBenchEnvCache<PointBenchEnv, TdmComposant> g_point;
bool g_pointFaux = false;

void BM_Pointage(benchmark::State &state)
{
    PointBenchEnv &env = g_point.Get(0);
    const QList<int> &staff = env.school.staffIds;
    const int moitie = int(staff.size()) / 2;
    std::vector<double> nos, nus;
    bool faux = false;
    for (auto _ : state) {
        double tour = 0;
        for (int i = 0; i < state.range(0); ++i) {
            // Ours serve the first half of the staff, the plain side the
            // second, member by member in turn.
            const int k = i % moitie;
            env.moment = env.moment + 10.0 / 86400;
            Clock::SetFixed(env.moment);
            QElapsedTimer t;
            t.start();
            const int nue = env.CarteNue(QStringLiteral("PB %1").arg(staff[moitie + k]), env.moment);
            nus.push_back(t.nsecsElapsed() / 1e9);
            const QString code = QStringLiteral("PB%1").arg(staff[k]);
            t.restart();
            const TControleurPointeuse::TResultat r = env.horloge->Scan(code);
            nos.push_back(t.nsecsElapsed() / 1e9);
            tour += nos.back();
            const int notre = r.Etat == TControleurPointeuse::TEtat::Arrivee ? 1
                              : r.Etat == TControleurPointeuse::TEtat::Depart ? 2
                                                                             : 0;
            faux = faux || notre == 0 || notre != nue;
        }
        state.SetIterationTime(tour);
    }
    state.SetItemsProcessed(int64_t(nos.size()));
    state.counters["median_ms"] = BenchMedian(nos) * 1e3;
    state.counters["p99_ms"] = PointBenchCentile(nos, 0.99) * 1e3;
    state.counters["plain_median_ms"] = BenchMedian(nus) * 1e3;
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
    if (faux) {
        g_pointFaux = true;
        state.SkipWithError("a card found nobody or ended otherwise than the plain side's");
    }
}

BENCHMARK(BM_Pointage)->Arg(100)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Pointage)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_point.Reset(); });
    return g_pointFaux ? 1 : rc;
}

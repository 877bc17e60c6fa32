// What the school-wide list of planned sanction days costs over a school
// year of the demo school: one pupil in three with a fact every other month,
// each fact sanctioned and planned over two days. Each round runs the plain
// side, then ours:
//
// - ours: TDisciplineEcole2 over the year, carried-out days included (the
//   rows, and each day's position among its fact's days);
// - plain: prepared statements of the driver, in one transaction, reading
//   the same rows (the year's days with their sanction and fact, and every
//   day of those facts), each value taken out and the positions counted.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 2 times the plain side. A wrong row count
// reports an error and fails the run. The database is SQLite, or PostgreSQL
// when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineEcole.h"
#include "discipline/DisciplineSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeDiscipline = 2024;
constexpr int kElevesParClasseDisc = 25;

QString BenchJour(TDateTime d)
{
    return d.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

struct DisciplineBenchEnv
{
    explicit DisciplineBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterDisciplineSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / kElevesParClasseDisc, kAnneeDiscipline});
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery fait(db->Connection());
        fait.prepare(QStringLiteral("INSERT INTO FAIT_DISCIPLINE (FAIT_ID, ELEVE_ID, DATE_FAIT, RESUME_FAIT, "
                                    "NOM_PROFESSEUR, AGRAVATION) VALUES (?, ?, ?, 'Fait', 'M. Prof', '0')"));
        QSqlQuery sanction(db->Connection());
        sanction.prepare(
            QStringLiteral("INSERT INTO SANCTION_DISCIPLINE (SANCTION_ID, FAIT_ID, TYPE, REALISE, "
                           "AGRAV_LVL, DATECOURIER) VALUES (?, ?, 'Retenue 2H', '1', 0, ?)"));
        QSqlQuery seance(db->Connection());
        seance.prepare(
            QStringLiteral("INSERT INTO SANCTION_PLANIFICATION (SANCTION_PLANIFICATION_ID, SANCTION_ID, "
                           "DATESANCTION, HEURE_DEBUT, HEURE_FIN, REALISE) VALUES (?, ?, ?, "
                           "'1899-12-30 13:00:00', '1899-12-30 15:00:00', ?)"));
        int id = 0, idSeance = 0;
        const TDateTime debut = TDateTime::EncodeDate(kAnneeDiscipline, 9, 2);
        for (int i = 0; i < school.studentIds.size(); i += 3)
            for (int m = 0; m < 5; ++m) {
                ++id;
                const TDateTime jour = debut + (m * 60 + i % 40);
                fait.bindValue(0, id);
                fait.bindValue(1, school.studentIds[i]);
                fait.bindValue(2, BenchJour(jour));
                fait.exec();
                sanction.bindValue(0, id);
                sanction.bindValue(1, id);
                sanction.bindValue(2, BenchJour(jour + 1));
                sanction.exec();
                for (int s = 0; s < 2; ++s) {
                    seance.bindValue(0, ++idSeance);
                    seance.bindValue(1, id);
                    seance.bindValue(2, BenchJour(jour + 3 + 7 * s));
                    seance.bindValue(3, s == 0 && m < 3 ? QStringLiteral("1") : QStringLiteral("0"));
                    seance.exec();
                }
            }
        db->Commit();
        seances = idSeance;
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    int seances = 0;
};

TBenchEnvCache<DisciplineBenchEnv, TdmComposant> g_discipline;
bool g_disciplineFaux = false;

double DisciplineMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The plain reads; returns the rows of the period.
int PlainSeances(TDateTime debut, TDateTime fin)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery toutes(db->Connection());
    toutes.setForwardOnly(true);
    toutes.prepare(QStringLiteral(
        "SELECT S.FAIT_ID, P.DATESANCTION FROM SANCTION_PLANIFICATION P, SANCTION_DISCIPLINE S "
        "WHERE S.SANCTION_ID = P.SANCTION_ID AND S.FAIT_ID IN (SELECT DISTINCT F.FAIT_ID FROM "
        "SANCTION_PLANIFICATION P, SANCTION_DISCIPLINE S, FAIT_DISCIPLINE F WHERE P.DATESANCTION >= ? "
        "AND P.DATESANCTION < ? AND S.SANCTION_ID = P.SANCTION_ID AND F.FAIT_ID = S.FAIT_ID) "
        "ORDER BY P.DATESANCTION, P.SANCTION_PLANIFICATION_ID"));
    toutes.bindValue(0, BenchJour(debut));
    toutes.bindValue(1, BenchJour(fin + 1));
    if (!toutes.exec())
        throw Exception(toutes.lastError().text());
    QHash<int, QList<QString>> jours;
    while (toutes.next())
        jours[toutes.value(0).toInt()] << toutes.value(1).toString();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT DISTINCT F.ELEVE_ID, F.FAIT_ID AS SQLFAIT_ID, P.DATESANCTION, P.HEURE_DEBUT, P.HEURE_FIN, "
        "S.TYPE, "
        "F.NOM_PROFESSEUR, S.DATECOURIER, F.AGRAVATION, P.REALISE, P.SANCTION_PLANIFICATION_ID "
        "FROM SANCTION_PLANIFICATION P, SANCTION_DISCIPLINE S, FAIT_DISCIPLINE F WHERE P.DATESANCTION >= ? "
        "AND P.DATESANCTION < ? AND S.SANCTION_ID = P.SANCTION_ID AND F.FAIT_ID = S.FAIT_ID "
        "ORDER BY P.DATESANCTION, F.ELEVE_ID, P.SANCTION_PLANIFICATION_ID"));
    q.bindValue(0, BenchJour(debut));
    q.bindValue(1, BenchJour(fin + 1));
    if (!q.exec())
        throw Exception(q.lastError().text());
    int lignes = 0;
    qint64 somme = 0;
    while (q.next()) {
        ++lignes;
        for (int i = 0; i < 11; ++i)
            somme += q.value(i).toString().size();
        somme += jours.value(q.value(1).toInt()).indexOf(q.value(2).toString());
    }
    db->Commit();
    benchmark::DoNotOptimize(somme);
    return lignes;
}

void BM_DisciplineEcole(benchmark::State &state)
{
    DisciplineBenchEnv &env = g_discipline.Get(int(state.range(0)));
    const TDateTime debut = TDateTime::EncodeDate(kAnneeDiscipline, 8, 26);
    const TDateTime fin = TDateTime::EncodeDate(kAnneeDiscipline + 1, 7, 4);
    std::vector<double> plain, ours;
    int lignesPlain = 0, lignesOurs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lignesPlain = PlainSeances(debut, fin);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        TDisciplineEcole2 liste(true, debut, fin, false);
        int somme = 0;
        for (int i = 0; i < liste.Count(); ++i)
            somme += liste.GetItem(i)->RangSeance;
        benchmark::DoNotOptimize(somme);
        lignesOurs = liste.Count();
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
    }
    if (lignesOurs != lignesPlain || lignesOurs != env.seances) {
        g_disciplineFaux = true;
        state.SkipWithError("the list's rows are not the year's planned days");
        return;
    }
    state.SetItemsProcessed(state.iterations() * lignesOurs);
    state.counters["ratio"] = DisciplineMediane(ours) / DisciplineMediane(plain);
    state.counters["plain_ms"] = DisciplineMediane(plain) * 1e3;
}

BENCHMARK(BM_DisciplineEcole)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DisciplineEcole)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_discipline.Reset(); });
    return g_disciplineFaux ? 1 : rc;
}

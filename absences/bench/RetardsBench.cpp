// What the late-arrivals list of a school year costs on the demo school (one
// class per 25 pupils) with a school year of absences (DemoAbsences.h). Each
// round runs the plain side, then ours:
//
// - ours: the detail (TRetard::GetListeRetards with the pupils' names,
//   classes and phones, then the rows of pupils at school counted) and the
//   totals (GetTotauxInjustifies, the pupils found with their phones), over
//   the year;
// - plain: the same three statements prepared on the driver in one
//   transaction (the late rows with their validity in the list's order, the
//   addresses' phones for each view, the unjustified counts per
//   pupil), each value taken out.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 3 times the plain side. Different row counts
// report an error and fail the run. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/Retards.h"
#include "absences/bench/AbsencesBench.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeRetards = 2024;
constexpr int kElevesParClasseRetards = 25;

struct RetardsBenchEnv
{
    explicit RetardsBenchEnv(int eleves) : base(eleves, eleves / kElevesParClasseRetards, kAnneeRetards)
    {
        SettlePlainReads(*DataModule1->DBItm);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeRetards, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }
    ~RetardsBenchEnv() { ecole.reset(); }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
};

TBenchEnvCache<RetardsBenchEnv, TdmComposant> g_retards;
bool g_retardsFaux = false;

QString JourSqlRetards(TDateTime d)
{
    return d.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

void ExecRetards(QSqlQuery &q, const QString &sql, TDateTime debut, TDateTime fin)
{
    q.setForwardOnly(true);
    q.prepare(sql);
    q.bindValue(0, JourSqlRetards(debut));
    q.bindValue(1, JourSqlRetards(fin + 1.0));
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The late rows of the year and the pupils' counts; returns the rows seen.
int PlainRetards(TDateTime debut, TDateTime fin, int &totaux)
{
    const QString late = QStringLiteral(" FROM ABSENCES A WHERE A.TYPE_ABSENCE = 2 AND A.DATE_ABS >= ? AND "
                                        "A.DATE_ABS < ?");
    const QString injustifie = ConditionRetardInjustifie(QStringLiteral("A"));
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    qint64 somme = 0;
    int lignes = 0;
    {
        QSqlQuery q(db->Connection());
        ExecRetards(q,
                    QStringLiteral("SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.HEURE_RETARD, CASE WHEN ") +
                        injustifie + QStringLiteral(" THEN 0 ELSE 1 END") + late +
                        QStringLiteral(" ORDER BY A.DATE_ABS, CASE WHEN A.HEURE_RETARD IS NULL THEN 0 ELSE 1 "
                                       "END, A.HEURE_RETARD, A.HEURE, A.ELEVE_ID"),
                    debut, fin);
        while (q.next()) {
            for (int i = 0; i < 5; ++i)
                somme += q.value(i).toString().size();
            ++lignes;
        }
    }
    // The phones, for the detail and again for the totals.
    for (int fois = 0; fois < 2; ++fois) {
        QSqlQuery q(db->Connection());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral(
                "SELECT AD.ELEVE_ID, AD.TEL_DOMICILE, AD.RESPONSABLE2_TELEPHONE1 FROM ADRESSE AD")))
            throw Exception(q.lastError().text());
        while (q.next())
            somme += q.value(0).toInt() + q.value(1).toString().size() + q.value(2).toString().size();
    }
    {
        QSqlQuery q(db->Connection());
        ExecRetards(q,
                    QStringLiteral("SELECT A.ELEVE_ID, COUNT(*)") + late + QStringLiteral(" AND ") +
                        injustifie + QStringLiteral(" GROUP BY A.ELEVE_ID ORDER BY A.ELEVE_ID"),
                    debut, fin);
        totaux = 0;
        while (q.next()) {
            somme += q.value(1).toInt();
            ++totaux;
        }
    }
    db->Commit();
    benchmark::DoNotOptimize(somme);
    return lignes;
}

void BM_ListeRetardsAnnee(benchmark::State &state)
{
    RetardsBenchEnv &env = g_retards.Get(int(state.range(0)));
    const TDateTime debut = env.ecole->GetDateDebutAnnee(), fin = env.ecole->GetDateFinAnnee();
    std::vector<double> plain, ours;
    int lignesPlain = 0, totauxPlain = 0, lignesOurs = 0, totauxOurs = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lignesPlain = PlainRetards(debut, fin, totauxPlain);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        TRetard retard(env.ecole.get());
        const TDetailRetards d = ChargeDetailRetards(retard, debut, fin, false, false);
        std::vector<TTotalRetard> totaux;
        totauxOurs = retard.GetTotauxInjustifies(totaux, debut, fin);
        benchmark::DoNotOptimize(totaux.data());
        benchmark::DoNotOptimize(d.Lignes.data());
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        // The rows of every pupil the year knows, left ones included, as the plain side reads them.
        const std::vector<TLigneRetard> *lignes = retard.GetListeRetards(debut, fin);
        lignesOurs = lignes ? int(lignes->size()) : 0;
    }
    if (lignesOurs != lignesPlain || totauxOurs != totauxPlain || lignesOurs == 0) {
        g_retardsFaux = true;
        const std::string detail = std::to_string(lignesOurs) + '/' + std::to_string(lignesPlain) + ' ' +
                                   std::to_string(totauxOurs) + '/' + std::to_string(totauxPlain);
        state.SkipWithError(("the list's rows are not the year's late arrivals " + detail).c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * lignesOurs);
    state.counters["rows"] = lignesOurs;
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
}

BENCHMARK(BM_ListeRetardsAnnee)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListeRetardsAnnee)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_retards.Reset(); });
    return g_retardsFaux ? 1 : rc;
}

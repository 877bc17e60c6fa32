// What filling the week grid of one class costs with a school year of
// absences (DemoAbsences.h), on a school of 400 and of 3,000 pupils (classes
// of about 31; the class taken has 33 and 32): the class is the same size in
// both, so both sides should cost the same on either school. Each round runs the plain side, then ours,
// on the week of the demo's month:
//
// - ours: the class's registers released, then the week's rows of the class
//   as the grid shows them (LignesSemaine: the class's registers widened
//   over the week in one statement bound to their pupils, then the ten
//   half-day codes of each pupil);
// - plain: one prepared statement of the driver, in one transaction, reading
//   the same rows (the class's marks of the week, by their pupils'
//   identifiers, with their justification), each value taken out.
//
// Finding: the grid used to preload through the statement of the printed
// registers, bound to the week's dates only, beside every pupil's initial
// absences: it read and skipped the whole school's week. Ours was 0.54 ms at
// 400 pupils and 4.11 ms at 3,000 on SQLite (5.3x and 23x), 2.0 and 9.5 ms
// on PostgreSQL (1.4x and 13x). Bound to the class's pupils (one statement
// on the key's index) and leaving the initial absences to the pupil whose
// summary asks for them, it is 0.13 and 0.14 ms on SQLite (1.3x both),
// 0.9 and 1.0 ms on PostgreSQL (0.8x and 1.6x: the plain side's generic plan
// of 33 places varies with the school, ours does not). The plain statement
// is prepared once, as ours stays prepared.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 3 times the plain side, and flat from the
// small school to the large one. A class whose week shows no code while its
// rows exist reports an error and fails the run.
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
constexpr int kElevesClasse = 31;

struct SemaineBenchEnv
{
    explicit SemaineBenchEnv(int eleves) : base(eleves, eleves / kElevesClasse, kAnneeSemaine)
    {
        SettlePlainReads(*DataModule1->DBItm);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeSemaine, QString(), false, TDateTime(),
                                         std::nullopt, false);
        semaine = DatesSemaine(DebutMoisDemoAbsences(kAnneeSemaine) + 7);
        // The class closest to 31 pupils.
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
    ~SemaineBenchEnv()
    {
        plain.reset();
        ecole.reset();
    }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
    std::array<TDateTime, 5> semaine{};
    QList<TEleve *> classe;
    std::unique_ptr<QSqlQuery> plain;
};

TBenchEnvCache<SemaineBenchEnv, TdmComposant> g_semaine;
bool g_semaineFausse = false;

// The plain read of the class's week, prepared once as a program keeps its
// statements; returns the rows read.
int PlainSemaine(SemaineBenchEnv &env, TDateTime lundi, TDateTime vendredi)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    if (!env.plain) {
        QString places;
        for (qsizetype i = 0; i < env.classe.size(); ++i)
            places += i ? QStringLiteral(",?") : QStringLiteral("?");
        env.plain = std::make_unique<QSqlQuery>(db->Connection());
        env.plain->setForwardOnly(true);
        env.plain->prepare(
            QStringLiteral("SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.TYPE_ABSENCE, A.HEURE_RETARD, A.PROF_ID, "
                           "A.CODE_USER, A.JUSTIF_ID, J.JUSTIF_ID, J.TYPE_JUSTIF_ID, J.JUSTIF_NUM, J.USER_CODE, "
                           "J.REMARQUES FROM ABSENCES A LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                           "WHERE A.ELEVE_ID IN (") +
            places +
            QStringLiteral(") AND A.DATE_ABS >= ? AND A.DATE_ABS < ? ORDER BY A.ELEVE_ID, A.DATE_ABS, A.HEURE"));
    }
    QSqlQuery &q = *env.plain;
    int n = 0;
    for (const TEleve *e : env.classe)
        q.bindValue(n++, e->ELEVE_ID);
    q.bindValue(n++, lundi.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    q.bindValue(n, (vendredi + 1.0).ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
    if (!q.exec())
        throw Exception(q.lastError().text());
    int lignes = 0;
    qint64 somme = 0;
    while (q.next()) {
        for (int i = 0; i < 13; ++i)
            somme += q.value(i).toString().size();
        ++lignes;
    }
    q.finish();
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
        lignesPlain = PlainSemaine(env, env.semaine[0], env.semaine[4]);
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

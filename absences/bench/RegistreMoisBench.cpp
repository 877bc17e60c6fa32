// The month codes of the general register for every pupil of a school of
// 120 classes, beside the plain driver fetching the same month of rows.
//
// - BM_RegistreMois/n: n pupils with October's absences; ours reads the rows
//   of the month in one statement for all the registers (PrechargeAbsences)
//   and fills each pupil's month (FillRegisterMonth); the plain side runs one
//   prepared QSqlQuery over the same rows in one transaction and reads every
//   column. Counters: ratio (ours / plain, medians of the rounds), plain_ms,
//   and the processor time of each side, which shows the growth with the
//   school. The result is checked once: every absent half-day written gets
//   its code. SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT
//   and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "absences/bench/AbsencesBench.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "model/school/Class_Conge.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <ctime>

#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include <memory>
#include <vector>

namespace {

constexpr int kYear = 2024;
constexpr int kClasses = 120;

struct RegistreBenchEnv
{
    explicit RegistreBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, kClasses, kYear});
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 10, 0, 0));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id))
                eleves << e;
        Write();
    }
    ~RegistreBenchEnv()
    {
        ecole.reset();
        Clock::Reset();
    }

    // A morning or an afternoon of three periods on one school day in ten,
    // justified by a certificate one time in three.
    void Write()
    {
        const int certificat = SaveCertificateModel();
        TConges *conges = ecole->GetConges();
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        QSqlQuery justif(db.Connection()), row(db.Connection());
        justif.prepare(
            QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, VALIDE) "
                           "VALUES (?, ?, ?, 1)"));
        row.prepare(
            QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) "
                           "VALUES (?, ?, ?, 1, ?)"));
        auto run = [&db](QSqlQuery &q) {
            if (!q.exec()) {
                db.Rollback();
                throw Exception(q.lastError().text());
            }
        };
        QRandomGenerator random(20241001);
        int justifId = 0;
        for (const TEleve *e : eleves)
            for (int day = 1; day <= 31; ++day) {
                const TDateTime date = TDateTime::EncodeDate(kYear, 10, day);
                if (date.ToDate().dayOfWeek() > 5 || conges->IsJourNonScolaire(date) ||
                    random.bounded(10u) != 0)
                    continue;
                QVariant j(QMetaType::fromType<int>());
                if (random.bounded(3u) == 0) {
                    justif.bindValue(0, ++justifId);
                    justif.bindValue(1, certificat);
                    justif.bindValue(2, justifId % 100);
                    run(justif);
                    j = justifId;
                }
                const int first = random.bounded(2u) ? 1 : 6;
                for (int p = first; p < first + 3; ++p) {
                    row.bindValue(0, e->ELEVE_ID);
                    row.bindValue(1, date.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                    row.bindValue(2, p);
                    row.bindValue(3, j);
                    run(row);
                }
                ++demiJours;
            }
        db.Commit();
        if (db.Profile().kind == SqlDialect::Kind::PostgreSQL)
            db.Execute(QStringLiteral("ANALYZE"));
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> eleves;
    int demiJours = 0; // absent half-days written
};

TBenchEnvCache<RegistreBenchEnv, TdmComposant> g_registre;
bool g_registreFaux = false;

double RegistreCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

const TDateTime kPremier = TDateTime::EncodeDate(kYear, 10, 1);
const TDateTime kDernier = TDateTime::EncodeDate(kYear, 10, 31);

// Ours: the registers released, read in one statement, each month filled;
// the number of absent half-day codes.
int RegistreOurs(RegistreBenchEnv &env)
{
    for (TEleve *e : env.eleves)
        e->ReleaseAbsences();
    PrechargeAbsences(env.eleves, kPremier, kDernier);
    TConges &conges = *env.ecole->GetConges();
    const TDateTime now = Clock::Now();
    int codes = 0;
    TGrilleMoisAbsences g;
    for (TEleve *e : env.eleves) {
        e->GetAbsences()->FillRegisterMonth(e->InfoRegistre, GlobalParams.MERCRED_PM, kPremier, kDernier, now,
                                            conges, g);
        for (int d = 1; d <= 31; ++d)
            for (const QString *c : {&g.CodeMatin[size_t(d)], &g.CodeApresMidi[size_t(d)]})
                codes += (*c == QLatin1String("O") || *c == QLatin1String("M")) ? 1 : 0;
    }
    return codes;
}

// Plain: the same rows with their justification, every column read.
qint64 RegistrePlain()
{
    TDatabase &db = *DataModule1->DBItm;
    db.StartTransaction();
    QSqlQuery q(db.Connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.TYPE_ABSENCE, A.HEURE_RETARD, A.PROF_ID, "
                       "A.CODE_USER, A.JUSTIF_ID, J.JUSTIF_ID, J.TYPE_JUSTIF_ID, J.JUSTIF_NUM, J.USER_CODE, "
                       "J.REMARQUES FROM ABSENCES A LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
                       "WHERE A.DATE_ABS >= ? AND A.DATE_ABS < ? ORDER BY A.ELEVE_ID, A.DATE_ABS, A.HEURE"));
    q.bindValue(0, QStringLiteral("2024-10-01 00:00:00"));
    q.bindValue(1, QStringLiteral("2024-11-01 00:00:00"));
    if (!q.exec()) {
        db.Rollback();
        throw Exception(q.lastError().text());
    }
    qint64 somme = 0;
    while (q.next())
        for (int i = 0; i < 13; ++i)
            somme += q.value(i).isNull() ? 0 : 1;
    db.Commit();
    return somme;
}

void BM_RegistreMois(benchmark::State &state)
{
    RegistreBenchEnv &env = g_registre.Get(int(state.range(0)));
    if (RegistreOurs(env) != env.demiJours) {
        g_registreFaux = true;
        state.SkipWithError("an absent half-day written has no code");
        return;
    }
    std::vector<double> tempsPlain, tempsOurs, cpuPlain, cpuOurs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double cpu = RegistreCpu();
        benchmark::DoNotOptimize(RegistrePlain());
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        cpuPlain.push_back(RegistreCpu() - cpu);
        t.restart();
        cpu = RegistreCpu();
        benchmark::DoNotOptimize(RegistreOurs(env));
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        cpuOurs.push_back(RegistreCpu() - cpu);
        state.SetIterationTime(tempsOurs.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = BenchMedian(tempsOurs) / BenchMedian(tempsPlain);
    state.counters["plain_ms"] = BenchMedian(tempsPlain) * 1e3;
    state.counters["ours_cpu_ms"] = BenchMedian(cpuOurs) * 1e3;
    state.counters["plain_cpu_ms"] = BenchMedian(cpuPlain) * 1e3;
    state.counters["half_days"] = env.demiJours;
}

BENCHMARK(BM_RegistreMois)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistreMois)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegistreMois)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_registre.Reset(); });
    return g_registreFaux ? 1 : rc;
}

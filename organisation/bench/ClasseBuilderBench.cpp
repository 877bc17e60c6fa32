// What composing next year's classes costs: a study year of n pupils of the
// coming year (provisional rows, none placed), m of them moved into class A.
//
// - BM_PlacementPlain/n/m: one prepared UPDATE of the class letter per pupil,
//   in one transaction, the rows known beforehand: the floor of the work.
// - BM_CompositionClasses/n/m: choosing the study year (checking whether the
//   year's rows changed, gathering the pupils, the classes and the counts)
//   and moving the m pupils, on a next-year school and a builder made
//   outside the timed part, as the window makes them when it opens (which
//   reads the year's rows once).
//
// The builder should cost at most three times the plain statements: compare
// the "Time" columns of the same size. Each round starts from no pupil
// placed (outside the timed part); a round that did not leave exactly m
// pupils in class A, with the counts of the class following, reports an
// error instead of a figure. SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "organisation/CompositionClasses.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeBuilder = 2024;
const QString kCodeBuilder = QStringLiteral("ZB");

QSqlQuery PrepareBuilder(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    return q;
}

void ExecBuilderBench(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

int CompteBuilder(const QString &sql)
{
    QSqlQuery q = PrepareBuilder(sql);
    ExecBuilderBench(q);
    return q.next() ? q.value(0).toInt() : -1;
}

// The school of kAnneeBuilder and, for every pupil, a provisional row of the
// year after in the study year "ZB" (two grids).
struct BuilderBenchEnv
{
    explicit BuilderBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, 0, kAnneeBuilder});
        GlobalParams.ANNEE = kAnneeBuilder;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            QSqlQuery classe = PrepareBuilder(QStringLiteral(
                "INSERT INTO CLASSE (CLASSE_CODE, DEGRE, ANNEE, NIVEAU, TYPE_ENSEIGNEMENT) VALUES (?, ?, ?, ?, 0)"));
            classe.addBindValue(kCodeBuilder);
            classe.addBindValue(QStringLiteral("2e degré"));
            classe.addBindValue(QStringLiteral("3"));
            classe.addBindValue(QStringLiteral("3"));
            ExecBuilderBench(classe);
            QSqlQuery grille = PrepareBuilder(QStringLiteral("INSERT INTO GRILLE (CLASSE_CODE, GRILLE_CODE) VALUES (?, ?)"));
            for (const char *g : {"G1", "G2"}) {
                grille.addBindValue(kCodeBuilder);
                grille.addBindValue(QString::fromLatin1(g));
                ExecBuilderBench(grille);
            }
            QSqlQuery etude = PrepareBuilder(QStringLiteral(
                "INSERT INTO ETUDES (ETUDE_ID, ELEVE_ID, ANNEE_SCOLAIRE, CLASSE_CODE, GRILLE_CODE, CODE_RELIGION, "
                "CODE_LANGUE, CODE_LANGUE_2, CODE_IMPLANTATION, TEMPORAIRE, DATE_SORTIE, DATE_MAJ) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'A', 'O', ?, ?)"));
            const QDateTime maj = QDateTime(QDate(kAnneeBuilder + 1, 5, 1), QTime(10, 0));
            for (int i = 0; i < school.studentIds.size(); ++i) {
                etude.addBindValue(5000000 + i);
                etude.addBindValue(school.studentIds[i]);
                etude.addBindValue(kAnneeBuilder + 1);
                etude.addBindValue(kCodeBuilder);
                etude.addBindValue(i % 3 ? QStringLiteral("G1") : QStringLiteral("G2"));
                etude.addBindValue(i % 2 ? QStringLiteral("M") : QStringLiteral("R"));
                etude.addBindValue(QStringLiteral("N"));
                etude.addBindValue(i % 4 ? QVariant(QStringLiteral("A")) : QVariant());
                etude.addBindValue(QDateTime(QDate(kAnneeBuilder + 3, 6, 30), QTime(0, 0)));
                etude.addBindValue(maj);
                ExecBuilderBench(etude);
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        prochaine = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeBuilder + 1, QString(), false, TDateTime(),
                                             std::nullopt, false);
    }

    // No pupil placed, as the rounds start.
    void Retablit()
    {
        QSqlQuery q = PrepareBuilder(QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = NULL WHERE ANNEE_SCOLAIRE = ?"));
        q.addBindValue(kAnneeBuilder + 1);
        ExecBuilderBench(q);
    }

    int Places() const
    {
        return CompteBuilder(QStringLiteral("SELECT COUNT(*) FROM ETUDES WHERE SOUS_CLASSE = 'A' AND CLASSE_CODE = 'ZB'"));
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> prochaine;
};

TBenchEnvCache<BuilderBenchEnv, TdmComposant> g_builder;

void BM_PlacementPlain(benchmark::State &state)
{
    BuilderBenchEnv &env = g_builder.Get(int(state.range(0)));
    const int nombre = int(state.range(1));
    bool juste = true;
    for (auto _ : state) {
        state.PauseTiming();
        env.Retablit();
        state.ResumeTiming();
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        try {
            QSqlQuery q = PrepareBuilder(
                QStringLiteral("UPDATE ETUDES SET SOUS_CLASSE = ?, DATE_MAJ = ? WHERE ETUDE_ID = ?"));
            const QDateTime maj = QDateTime::currentDateTime();
            for (int i = 0; i < nombre; ++i) {
                q.addBindValue(QStringLiteral("A"));
                q.addBindValue(maj);
                q.addBindValue(5000000 + i);
                ExecBuilderBench(q);
            }
        } catch (...) {
            db->Rollback();
            throw;
        }
        db->Commit();
        state.PauseTiming();
        juste = juste && env.Places() == nombre;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nombre);
    env.Retablit();
    if (!juste)
        state.SkipWithError("the plain statements did not place one row per pupil");
}

void BM_CompositionClasses(benchmark::State &state)
{
    BuilderBenchEnv &env = g_builder.Get(int(state.range(0)));
    const int nombre = int(state.range(1));
    bool juste = true;
    for (auto _ : state) {
        state.PauseTiming();
        env.Retablit();
        TCompositionClasses composition(*env.prochaine);
        state.ResumeTiming();
        composition.ChoisitAnnee(kCodeBuilder);
        composition.CreeClasses(20);
        QList<int> ids;
        for (int i = 0; i < nombre && i < composition.Eleves().size(); ++i)
            ids << composition.Eleves()[i].EleveId;
        composition.Place(ids, QStringLiteral("A"));
        state.PauseTiming();
        const TComptesComposition comptes = composition.ComptesClasse(QStringLiteral("A"));
        int grilles = 0;
        for (int n : comptes.Grilles)
            grilles += n;
        juste = juste && composition.Eleves().size() == env.school.studentIds.size() && env.Places() == nombre &&
                grilles == nombre;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * nombre);
    env.Retablit();
    if (!juste)
        state.SkipWithError("the builder did not place the pupils or its counts did not follow");
}

BENCHMARK(BM_PlacementPlain)->Args({60, 10})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CompositionClasses)->Args({60, 10})->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlacementPlain)->Args({600, 100})->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CompositionClasses)->Args({600, 100})->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_builder.Reset(); });
}

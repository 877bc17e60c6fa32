// Applying a grid's ten qualifying test definitions to its pupils against
// inserting the same rows with bare prepared statements.
//
// BM_AppliqueEpreuves/n: n present pupils in one grid, ten definitions with a
// date, a type and two subjects each, no pupil holding a test yet:
// - plain: the same 10 tests and 20 subject rows a pupil, inserted by two
//   prepared INSERTs in one transaction (identifiers given by hand);
// - ours (the "Time" column): EnregistreEpreuvesQualification, which reads
//   each pupil's tests, checks that nothing holding a result would go, and
//   brings them in line through TEleve::MetAJourLesEpreuves in one
//   transaction.
// Between rounds, untimed, the rows are deleted (and vacuumed away on
// PostgreSQL) and the pupils' lists released. Both sides must leave the same
// number of rows ("rows_plain", "rows_ours"). Counters "ratio" (ours /
// plain, medians of the rounds) and "plain_ms". The aim is 3x.
// Measured on a shared machine (load 15-55, so rounds vary by half; medians
// of three repetitions), 3,000 pupils, 89,910 rows: SQLite ratio 2.3 (0.75
// to 1.9 s beside 0.28 to 0.8 s plain, as the load went; 2.5 with 300
// pupils, median of eight); PostgreSQL ratio 2.0 (11.3 s beside 5.6 s). Where the time goes
// (callgrind, SQLite, 300 pupils): nearly half in the driver's statements,
// which the plain side runs as well (Qt's positional bind alone formats a
// name per value); then each pupil's read of its tests and the open of its
// first test's subject list (the others borrow its columns), and the dataset
// layer's work per row (row buffer, generated parameters, identifiers).
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/evaluation/Class_EpreuvesIntegrees.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/EpreuvesQualification.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"

#include <memory>
#include <vector>

namespace {

constexpr int kYearEq = 2025;
// The grid every pupil is put in: the first secondary grid of the school.
QString kClasseEq;
QString kGrilleEq;

void RunEq(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

void ExecEq(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.exec(sql))
        throw Exception(q.lastError().text());
}

int CountEq(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    if (!q.exec(sql) || !q.next())
        throw Exception(q.lastError().text());
    return q.value(0).toInt();
}

struct BenchEnvEq
{
    explicit BenchEnvEq(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kYearEq});
        // Every pupil of the year in the one grid.
        {
            QSqlQuery q(DataModule1->DBItm->Connection());
            if (!q.exec(QStringLiteral(
                            "SELECT CLASSE_CODE, GRILLE_CODE FROM ETUDES WHERE ANNEE_SCOLAIRE = %1 AND "
                            "CLASSE_CODE LIKE '%G' ORDER BY CLASSE_CODE, GRILLE_CODE")
                            .arg(kYearEq)) ||
                !q.next())
                throw Exception(q.lastError().text());
            kClasseEq = q.value(0).toString();
            kGrilleEq = q.value(1).toString();
        }
        ExecEq(QStringLiteral(
                   "UPDATE ETUDES SET CLASSE_CODE = '%1', GRILLE_CODE = '%2' WHERE ANNEE_SCOLAIRE = %3")
                   .arg(kClasseEq, kGrilleEq)
                   .arg(kYearEq));
        TEcole ecole(QStringLiteral("0"), kYearEq, QString(), true, TDateTime(), std::nullopt, false);
        TEpreuvesIntegreesClasse definitions(kClasseEq, kGrilleEq, kYearEq);
        for (int n = 1; n <= kMaxEpreuvesQualification; ++n) {
            auto *d = new TEpreuveIntegreeClasse;
            d->NumEpreuve = n;
            d->TypeEvaluation = 1 + n % 3;
            d->DateEpreuve = TDateTime::EncodeDateTime(kYearEq + 1, 3, n, 0, 0, 0, 0);
            for (int m : {0, 1})
                d->AddMatiere(ecole.GetMatieres()->FindById(school.subjectIds.at((n + m) % 6)));
            definitions.Add(d);
            for (int m : {0, 1})
                matieres.push_back({n, school.subjectIds.at((n + m) % 6), d->TypeEvaluation, d->DateEpreuve});
        }
        definitions.Save();
    }

    struct Ligne
    {
        int num, matiere, type;
        TDateTime date;
    };
    std::vector<Ligne> matieres; // two a definition, in order
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvEq, TdmComposant> g_eq;

void VideEq()
{
    ExecEq(QStringLiteral("DELETE FROM EPREUVE_ELEVE_MATIERE_COMP"));
    ExecEq(QStringLiteral("DELETE FROM EPREUVE_ELEVE_MATIERE"));
    ExecEq(QStringLiteral("DELETE FROM EPREUVE_ELEVE"));
    // The server keeps the deleted rows until a vacuum: without it each round
    // would read its pupils' tests through the dead rows of all the rounds
    // before, and the rounds would not be alike.
    if (DataModule1->DBItm->Dialect().DialectKind() == SqlDialect::Kind::PostgreSQL)
        ExecEq(QStringLiteral(
            "VACUUM ANALYZE EPREUVE_ELEVE, EPREUVE_ELEVE_MATIERE, EPREUVE_ELEVE_MATIERE_COMP"));
}

void BM_AppliqueEpreuves(benchmark::State &state)
{
    const BenchEnvEq &env = g_eq.Get(static_cast<int>(state.range(0)));
    TDatabase &db = *DataModule1->DBItm;
    TEcole ecole(QStringLiteral("0"), kYearEq, QString(), true, TDateTime(), std::nullopt, false);
    TGrille *grille = ecole.Grilles->GetOrCreateGrille(kClasseEq, kGrilleEq);
    grille->GetEpreuvesIntegreesClasse();
    const QList<TEleve *> eleves = ElevesDeLaGrille(ecole, *grille);

    QSqlQuery epreuve(db.Connection());
    epreuve.prepare(
        QStringLiteral("INSERT INTO EPREUVE_ELEVE (EPREUVE_ELEVE_ID, ELEVE_ID, EPREUVE_NUM, "
                       "DATE_EPREUVE, TYPE_EPREUVE, CODE_ETUDE, CODE_GRILLE) VALUES (?, ?, ?, ?, ?, ?, "
                       "?)"));
    QSqlQuery matiere(db.Connection());
    matiere.prepare(QStringLiteral("INSERT INTO EPREUVE_ELEVE_MATIERE (EPREUVE_ELEVE_MATIERE_ID, "
                                   "EPREUVE_ELEVE_ID, MATIERE_ID) VALUES (?, ?, ?)"));
    auto plain = [&] {
        db.StartTransaction();
        int id = 1000000;
        int idMatiere = 3000000;
        for (TEleve *e : eleves) {
            for (size_t i = 0; i < env.matieres.size(); i += 2) {
                const BenchEnvEq::Ligne &l = env.matieres[i];
                epreuve.bindValue(0, ++id);
                epreuve.bindValue(1, e->ELEVE_ID);
                epreuve.bindValue(2, QString::number(l.num));
                epreuve.bindValue(3, l.date.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                epreuve.bindValue(4, l.type);
                epreuve.bindValue(5, kClasseEq);
                epreuve.bindValue(6, kGrilleEq);
                RunEq(epreuve);
                for (size_t m = i; m < i + 2; ++m) {
                    matiere.bindValue(0, ++idMatiere);
                    matiere.bindValue(1, id);
                    matiere.bindValue(2, env.matieres[m].matiere);
                    RunEq(matiere);
                }
            }
        }
        db.Commit();
    };
    auto ours = [&] { EnregistreEpreuvesQualification(ecole, *grille, true); };
    auto remiseAZero = [&] {
        VideEq();
        for (TEleve *e : eleves)
            e->ReleaseEpreuves();
    };
    const QString lignes =
        QStringLiteral("SELECT (SELECT COUNT(*) FROM EPREUVE_ELEVE) + (SELECT COUNT(*) FROM "
                       "EPREUVE_ELEVE_MATIERE)");

    remiseAZero();
    plain();
    const int rowsPlain = CountEq(lignes);
    remiseAZero();
    ours();
    const int rowsOurs = CountEq(lignes);
    if (rowsPlain == 0 || rowsPlain != rowsOurs) {
        state.SkipWithError("the two sides do not write the same rows");
        return;
    }
    state.counters["rows_plain"] = rowsPlain;
    state.counters["rows_ours"] = rowsOurs;

    std::vector<double> ourTimes, plainTimes;
    for (auto _ : state) {
        state.PauseTiming();
        remiseAZero();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        plain();
        plainTimes.push_back(t.nsecsElapsed() / 1e9);
        remiseAZero();
        t.restart();
        ours();
        ourTimes.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(ourTimes.back());
    }
    state.SetItemsProcessed(state.iterations() * rowsOurs);
    state.counters["ratio"] = BenchMedian(ourTimes) / BenchMedian(plainTimes);
    state.counters["plain_ms"] = BenchMedian(plainTimes) * 1e3;
}

BENCHMARK(BM_AppliqueEpreuves)->Arg(3000)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_eq.Reset(); });
}

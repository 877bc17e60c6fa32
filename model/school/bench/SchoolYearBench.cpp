// The cost of loading a school year (TEcole) against reading the same rows
// with a bare QSqlQuery, for schools of 1,000, 3,000 and 9,000 pupils (one
// class per 25 pupils) built with the demo school fixture.
//
// BM_SchoolYear/n times, round after round, both sides on the same database:
// - plain: the year's student query prepared and run forward-only, each
//   row's 39 values converted by hand into a row record;
// - ours (the "Time" column): a whole TEcole of the year: the same query, the
//   pupils' de-duplication and order, the classes and pupil objects, the
//   teachers, sites and sub-classes, and the organisation query.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms", and
// the heap bytes held per pupil once loaded: "bytes_per_pupil" by the school
// year, "plain_bytes_per_pupil" by the plain rows.
//
// Creating the year should cost at most twice the bare read and grow
// linearly with the school. The result is checked once outside the timed
// rounds; a wrong one reports an error instead of a figure. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "tests/support/main/BenchMain.h"
#include <memory>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;

// One school at a time: a new size replaces the database of the previous one.
struct BenchEnv
{
    explicit BenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
    }
    int students;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnv, TdmComposant> g_schoolYear;

// The plain way: the same select, values converted by hand.
std::vector<TListeEleveRow> BareRead(QSqlDatabase &conn)
{
    const QString sql = TEcole::LignesListeEleves(false, QStringLiteral("0")).join(QLatin1Char('\n'));
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw Exception(q.lastError().text());
    q.bindValue(QStringLiteral(":iAnneeScolaire"), kYear);
    if (!q.exec())
        throw Exception(q.lastError().text());
    std::vector<TListeEleveRow> rows;
    while (q.next()) {
        TListeEleveRow r;
        r.CLASSE_CODE = q.value(0).toString();
        r.SOUS_CLASSE = q.value(1).toString();
        r.GRILLE_CODE = q.value(2).toString();
        r.ANNEE = q.value(3).toString();
        r.NIVEAU = q.value(4).toString();
        r.TYPE_ENSEIGNEMENT = q.value(5).toInt();
        r.NOM = q.value(6).toString();
        r.PRENOM = q.value(7).toString();
        r.NAISSANCE_DATE = BenchStoredDate(q.value(8));
        r.ELEVE_ID = q.value(9).toInt();
        r.DESCRIPTIF = q.value(10).toString();
        r.LIBELLE_OFFICIEL = q.value(11).toString();
        r.CODE_IMPLANTATION = q.value(12).toString();
        r.CTI_ID = q.value(13).toString();
        r.SEXE_TYPE = q.value(14).toString();
        r.LIEU_NAISSANCE = q.value(15).toString();
        r.CODE_PAYS_NAIS = q.value(16).toString();
        r.CODE_NATIONALITE = q.value(17).toString();
        r.NISS = q.value(18).toString();
        r.TELEPHONE = q.value(19).toString();
        r.DATE_SORTIE = BenchStoredDate(q.value(20));
        r.DATE_LIBRE = BenchStoredDate(q.value(21));
        r.TEMPORAIRE = q.value(22).toString();
        r.SECTION = q.value(23).toInt();
        r.MATRICULE = q.value(24).toString();
        r.NIVEAU_C3D = q.value(25).toInt();
        r.CODE_CARTE = q.value(26).toString();
        r.MATRICULE_QUIO = q.value(27).toString();
        r.CLASSE_CODE_DASPA = q.value(28).toString();
        r.GRILLE_CODE_DASPA = q.value(29).toString();
        r.SOUS_CLASSE_DASPA = q.value(30).toString();
        r.CODE_IMPLANTATION_DASPA = q.value(31).toString();
        r.DATE_INTEGRATION = BenchStoredDate(q.value(32));
        r.TYPE = q.value(33).toString();
        r.FORME = q.value(34).toString();
        r.PHASE_SP = q.value(35).toString();
        r.MATURITE = q.value(36).toString();
        r.CODE_INTEXT = q.value(37).toString();
        r.FLG_DFPC_6TQ = q.value(38).toInt();
        rows.push_back(std::move(r));
    }
    return rows;
}

// Heap bytes in use (main arena and mapped blocks): the benchmark is one thread.
double HeapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

std::unique_ptr<TEcole> LoadYear()
{
    return std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                    false);
}

void BM_SchoolYear(benchmark::State &state)
{
    const BenchEnv &env = g_schoolYear.Get(static_cast<int>(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();

    // One row per pupil: the class changer's closed row is not selected.
    bool ok = static_cast<int>(BareRead(conn).size()) == env.students;
    {
        const std::unique_ptr<TEcole> ecole = LoadYear();
        ok = ok && ecole->NbEleves == env.students && ecole->NbClasses() == env.school.classes;
        for (int id : env.school.studentIds)
            ok = ok && ecole->GetEleveById(id) && ecole->GetEleveById(id)->ELEVE_ID == id;
    }
    if (!ok) {
        state.SkipWithError("the school year does not hold the school's pupils and classes");
        return;
    }
    double plainBytes = 0;
    {
        const double before = HeapInUse();
        const std::vector<TListeEleveRow> rows = BareRead(conn);
        plainBytes = HeapInUse() - before;
    }
    double ourBytes = 0;
    {
        const double before = HeapInUse();
        const std::unique_ptr<TEcole> ecole = LoadYear();
        ourBytes = HeapInUse() - before;
    }

    RunPlainBesideOurs(
        state, env.students,
        [&] {
            std::vector<TListeEleveRow> rows = BareRead(conn);
            benchmark::DoNotOptimize(rows.size());
        },
        [] {
            const std::unique_ptr<TEcole> ecole = LoadYear();
            benchmark::DoNotOptimize(ecole->NbEleves);
        });
    state.counters["bytes_per_pupil"] = ourBytes / env.students;
    state.counters["plain_bytes_per_pupil"] = plainBytes / env.students;
}

BENCHMARK(BM_SchoolYear)->Arg(1000)->Arg(3000)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_schoolYear.Reset(); });
}

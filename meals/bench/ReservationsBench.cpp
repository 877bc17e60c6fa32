// What the platform's reservations and the devices' scans cost the school
// year, on the demo school (one class per 25 pupils).
//
// Each round runs the plain side, then ours (the "Time" column); counters
// "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// - BM_ImportReservations/pupils/rows: ours imports the reservations as the
//   platform's text into an empty collection of the year: read, checked
//   against the stored and the held reservations, priced, saved with
//   identifiers drawn from the counter, in one transaction. Plain: the rows
//   the import writes, inserted with one prepared statement in one
//   transaction, identifiers given.
// - BM_RecordScans/pupils/scans: one scan per pupil in a row, each checked
//   for a meal of the day and saved on its own, as the devices bring them.
//   Plain: for each scan, the pupil's meal rows of the year read and
//   searched, then the row inserted in its own transaction.
//
// The import should cost at most five times the plain insert. The meal
// rows are deleted between the sides, outside the timing. Each benchmark checks its rows once and
// reports an error instead of a figure when they are wrong. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;

struct MealsBenchEnv
{
    explicit MealsBenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        // The import takes the days of the current and the next school year only.
        Clock::SetFixed(TDateTime::EncodeDateTime(kYear, 9, 1, 8, 0, 0));
        GlobalParams.FLG_TARIF = true;
        GlobalParams.REGL_TARIF = 1;
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QStringLiteral("Repas chaud");
        t->TYPE_REPAS = kTypeRepasRepas;
        t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
        t->TARIF_1 = Currency::FromString(QStringLiteral("2.75"));
        t->TARIF_2 = Currency::FromString(QStringLiteral("3.10"));
        t->TARIF_3 = Currency::FromString(QStringLiteral("3.60"));
        types.Add(t);
        types.Save();
        typeId = t->Id;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                present << e;
    }
    ~MealsBenchEnv()
    {
        ecole.reset();
        Clock::Reset();
    }

    // Reservations spread over the pupils, then over school days from
    // 2 September on (weekdays only).
    struct Row
    {
        int eleveId;
        TDateTime day;
        int idLmv;
    };
    std::vector<Row> Rows(int count) const
    {
        std::vector<Row> rows;
        rows.reserve(size_t(count));
        TDateTime day = TDateTime::EncodeDate(kYear, 9, 2);
        for (int i = 0; i < count; ++i) {
            if (i > 0 && i % present.size() == 0) {
                day = day + 1;
                while (day.ToDate().dayOfWeek() > 5)
                    day = day + 1;
            }
            rows.push_back({present[i % present.size()]->ELEVE_ID, day, i + 1});
        }
        return rows;
    }

    QString Text(const std::vector<Row> &rows) const
    {
        QString text = QStringLiteral("id_eleve;date_repas;type_repas_id;date_insert;statut;id");
        for (const Row &r : rows)
            text += QStringLiteral("\r\n%1;%2;%3;2024-08-30 20:15:00;1;%4")
                        .arg(r.eleveId)
                        .arg(r.day.ToDate().toString(QStringLiteral("yyyy-MM-dd")))
                        .arg(typeId)
                        .arg(r.idLmv);
        return text;
    }

    static void DeleteMeals() { DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_ELEVE")); }

    static int CountMeals()
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE"));
        return q.next() ? q.value(0).toInt() : -1;
    }

    int students;
    int typeId = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> present;
};

TBenchEnvCache<MealsBenchEnv, TdmComposant> g_meals;

MealsBenchEnv &MealsEnv(int students)
{
    return g_meals.Get(students);
}

// The import's columns, values as it writes them.
void BareInsert(const MealsBenchEnv &env, const std::vector<MealsBenchEnv::Row> &rows, int firstId)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.prepare(QStringLiteral(
        "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, COUT, FLG_REPAS_PRIS, "
        "FLG_RESERVATION, FLG_FACTURER, ANNEE_SCOLAIRE, DATE_RESERVATION, DATE_ENREGISTREMENT, CODE_USER, "
        "IMPORTER_PAR, MACHINE_RESERVATION, VERSION_QUIO, ID_LMV) VALUES (?, ?, ?, ?, ?, 0, 1, 0, ?, ?, ?, "
        "'LMV', 'BENCH', 'poste', '2025.2.0.0', ?)"));
    const QDateTime insert(QDate(2024, 8, 30), QTime(20, 15));
    int id = firstId;
    for (const MealsBenchEnv::Row &r : rows) {
        q.bindValue(0, id++);
        q.bindValue(1, QDateTime(r.day.ToDate(), QTime(0, 0)));
        q.bindValue(2, env.typeId);
        q.bindValue(3, r.eleveId);
        q.bindValue(4, 3.10);
        q.bindValue(5, kYear);
        q.bindValue(6, insert);
        q.bindValue(7, QDateTime::currentDateTime());
        q.bindValue(8, r.idLmv);
        if (!q.exec()) {
            db->Rollback();
            throw Exception(q.lastError().text());
        }
    }
    db->Commit();
}

// The medians of the rounds: one round is the plain side then ours.
double ReservationsMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void ReservationsCompteurs(benchmark::State &state, const std::vector<double> &ours,
                           const std::vector<double> &plain)
{
    state.counters["ratio"] = ReservationsMediane(ours) / ReservationsMediane(plain);
    state.counters["plain_ms"] = ReservationsMediane(plain) * 1e3;
}

double ReservationsSecondes(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

void BM_ImportReservations(benchmark::State &state)
{
    MealsBenchEnv &env = MealsEnv(int(state.range(0)));
    const std::vector<MealsBenchEnv::Row> rows = env.Rows(int(state.range(1)));
    const QString text = env.Text(rows);
    int skipped = -1, plainRows = -1;
    std::vector<double> ours, plain;
    for (auto _ : state) {
        env.DeleteMeals();
        QElapsedTimer t;
        t.start();
        BareInsert(env, rows, 1);
        plain.push_back(ReservationsSecondes(t));
        plainRows = MealsBenchEnv::CountMeals();
        env.DeleteMeals();
        TRepasEleves meals(kYear, false);
        t.restart();
        skipped = env.ecole->ImporteReservationsRepasLmv(text, 0, env.ecole->GetTypesRepas(), &meals);
        ours.push_back(ReservationsSecondes(t));
        state.SetIterationTime(ours.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(1));
    ReservationsCompteurs(state, ours, plain);
    if (plainRows != int(rows.size()))
        state.SkipWithError("the bare insert did not write every row");
    else if (skipped != 0 || MealsBenchEnv::CountMeals() != int(rows.size()))
        state.SkipWithError("the import did not write one row per reservation");
    env.DeleteMeals();
}

// The plain way of the devices' scans: for each, the person's meal rows of
// the year read and searched for one of the day and type, then the row
// inserted in a transaction of its own, identifiers given.
int PlainScans(const MealsBenchEnv &env, int scans, TDateTime day)
{
    TDatabase *db = DataModule1->DBItm;
    QSqlQuery lecture(db->Connection()), ecriture(db->Connection());
    lecture.setForwardOnly(true);
    lecture.prepare(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID = ? "
                                   "ORDER BY DATE_REPAS, REPAS_TYPE_ID, REPAS_ELEVE_ID"));
    ecriture.prepare(QStringLiteral(
        "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, PERSONNEL_ID, BORNE_ID, "
        "TYPE_REPAS_PRIS, DATE_REPAS_PRIS, COUT, FLG_FACTURER, FLG_REPAS_PRIS, FLG_RESERVATION, ANNEE_SCOLAIRE) "
        "VALUES (?, ?, ?, ?, 0, 3, 2, ?, ?, 0, 0, 0, ?)"));
    int recorded = 0;
    for (int i = 0; i < scans; ++i) {
        const int eleveId = env.present[i % env.present.size()]->ELEVE_ID;
        const QDate jour = (day + double(i / env.present.size())).ToDate();
        db->StartTransaction();
        lecture.bindValue(0, kYear);
        lecture.bindValue(1, eleveId);
        if (!lecture.exec()) {
            db->Rollback();
            throw Exception(lecture.lastError().text());
        }
        const int colDate = lecture.record().indexOf(QStringLiteral("DATE_REPAS"));
        const int colType = lecture.record().indexOf(QStringLiteral("REPAS_TYPE_ID"));
        bool doublon = false;
        while (lecture.next())
            doublon = doublon || (lecture.value(colType).toInt() == env.typeId &&
                                  lecture.value(colDate).toDateTime().date() == jour);
        lecture.finish();
        if (!doublon) {
            ecriture.bindValue(0, i + 1);
            ecriture.bindValue(1, QDateTime(jour, QTime(0, 0)));
            ecriture.bindValue(2, env.typeId);
            ecriture.bindValue(3, eleveId);
            ecriture.bindValue(4, QDateTime::currentDateTime());
            ecriture.bindValue(5, QStringLiteral("3.5000"));
            ecriture.bindValue(6, kYear);
            if (!ecriture.exec()) {
                db->Rollback();
                throw Exception(ecriture.lastError().text());
            }
            ++recorded;
        }
        db->Commit();
    }
    return recorded;
}

void BM_RecordScans(benchmark::State &state)
{
    MealsBenchEnv &env = MealsEnv(int(state.range(0)));
    const int scans = int(state.range(1));
    const TDateTime day = TDateTime::EncodeDate(kYear, 10, 8);
    int recorded = 0, plainRecorded = 0;
    std::vector<double> ours, plain;
    for (auto _ : state) {
        env.DeleteMeals();
        QElapsedTimer t;
        t.start();
        plainRecorded = PlainScans(env, scans, day);
        plain.push_back(ReservationsSecondes(t));
        env.DeleteMeals();
        recorded = 0;
        t.restart();
        for (int i = 0; i < scans; ++i)
            recorded += env.ecole->EnregistreRepasScan(env.present[i % env.present.size()], env.typeId,
                                                      day + double(i / env.present.size()), 3)
                            ? 1
                            : 0;
        ours.push_back(ReservationsSecondes(t));
        state.SetIterationTime(ours.back());
    }
    state.SetItemsProcessed(state.iterations() * scans);
    ReservationsCompteurs(state, ours, plain);
    if (plainRecorded != scans)
        state.SkipWithError("the plain scans did not record every scan");
    else if (recorded != scans || MealsBenchEnv::CountMeals() != scans)
        state.SkipWithError("a scan was not recorded");
    env.DeleteMeals();
}

// The figures of one size one after the other, so that each school is built once.
BENCHMARK(BM_ImportReservations)->Args({300, 1000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordScans)->Args({300, 300})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportReservations)->Args({1000, 3000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordScans)->Args({1000, 1000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportReservations)->Args({3000, 10000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordScans)->Args({3000, 3000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportReservations)->Args({9000, 30000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordScans)->Args({9000, 9000})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_meals.Reset(); });
}

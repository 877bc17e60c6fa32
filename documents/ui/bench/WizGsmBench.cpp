// What the absence SMS wizard's list costs beside one bare read of the day's
// absences, for schools of 300 and 3,000 pupils (one class per 25 pupils)
// built with the demo school fixture. On the day, one pupil in twelve is
// absent for one to eight periods (a quarter of them justified) and one in
// forty late at one period.
//
// - BM_BareDayQuery/n: the day's rows of ABSENCES with their justification,
//   run with a forward-only QSqlQuery, every value read as text.
// - BM_WizGsmList/n: the wizard's list of the absences at hours 1 to 8, as
//   page 3 builds it: the day read for the whole school, the year's pupils
//   walked with the progress window, the rows made.
//
// The list should cost at most three times the bare read: compare the
// "Time" columns of the same size. The list benchmark checks its rows once
// outside the timed loop and reports an error instead of a figure when they
// are wrong. The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "documents/ui/Wiz_Gsm.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>
#include <set>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;
const QString kJour = QStringLiteral("2024-10-07 00:00:00");
const QString kLendemain = QStringLiteral("2024-10-08 00:00:00");

void GsmBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// One school at a time: a new size replaces the database of the previous one.
struct GsmBenchEnv
{
    explicit GsmBenchEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        WriteDay();
        wizard = std::make_unique<TWizGsm>();
        wizard->Init(ecole.get(), nullptr, nullptr);
        wizard->SetDate(TDateTime::EncodeDate(2024, 10, 7));
        for (int h = 1; h <= 8; ++h)
            wizard->cbHeures.at(h - 1)->click();
    }
    ~GsmBenchEnv()
    {
        wizard.reset();
        ecole.reset();
    }

    // The day's marks, and the pupils the list must hold.
    void WriteDay()
    {
        QSqlDatabase &conn = DataModule1->DBItm->Connection();
        conn.transaction();
        QSqlQuery justif(conn);
        justif.prepare(
            QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, "
                           "VALIDE) VALUES (?, 19, 0, 'SECR', 1)"));
        QSqlQuery mark(conn);
        mark.prepare(
            QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID) "
                           "VALUES (?, ?, ?, ?, ?)"));
        int justifId = 900000;
        int n = 0;
        for (int c = 0; c < ecole->NbClasses(); ++c)
            for (int s = 0; s < ecole->GetClasse(c)->NbEleves(); ++s, ++n) {
                TEleve *e = ecole->GetClasse(c)->GetEleve(s);
                const bool absent = n % 12 == 5, late = n % 40 == 7;
                if (!absent && !late)
                    continue;
                const bool justified = absent && n % 48 == 5;
                QVariant jid{QMetaType(QMetaType::Int)};
                if (justified) {
                    justif.addBindValue(++justifId);
                    GsmBenchExec(justif);
                    jid = justifId;
                }
                const int periods = absent ? 1 + n % 8 : 1;
                for (int p = 1; p <= periods; ++p) {
                    mark.addBindValue(e->ELEVE_ID);
                    mark.addBindValue(kJour);
                    mark.addBindValue(p);
                    mark.addBindValue(absent ? 1 : 2);
                    mark.addBindValue(jid);
                    GsmBenchExec(mark);
                }
                if (absent && !justified && !e->FlgSortie && !e->GetAdresse().TEL_SMS.trimmed().isEmpty())
                    expected.insert(e->ELEVE_ID);
            }
        conn.commit();
    }

    int students;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TWizGsm> wizard;
    std::set<int> expected;
};

TBenchEnvCache<GsmBenchEnv, TdmComposant> g_gsm;

GsmBenchEnv &GsmEnv(int students)
{
    return g_gsm.Get(students);
}

int BareDayRead(QSqlDatabase &conn)
{
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT A.ELEVE_ID, A.DATE_ABS, A.HEURE, A.TYPE_ABSENCE, A.HEURE_RETARD, A.PROF_ID, A.CODE_USER, "
        "A.JUSTIF_ID, J.JUSTIF_ID AS JUSTIF_TROUVE, J.TYPE_JUSTIF_ID, J.JUSTIF_NUM, J.USER_CODE, J.REMARQUES "
        "FROM ABSENCES A LEFT JOIN JUSTIFICATIFS J ON J.JUSTIF_ID = A.JUSTIF_ID "
        "WHERE A.DATE_ABS >= ? AND A.DATE_ABS < ?"));
    q.addBindValue(kJour);
    q.addBindValue(kLendemain);
    GsmBenchExec(q);
    const int columns = q.record().count();
    int rows = 0;
    QStringList values;
    while (q.next()) {
        for (int c = 0; c < columns; ++c)
            values << q.value(c).toString();
        ++rows;
    }
    benchmark::DoNotOptimize(values.size());
    return rows;
}

void BM_BareDayQuery(benchmark::State &state)
{
    GsmBenchEnv &env = GsmEnv(int(state.range(0)));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    for (auto _ : state)
        benchmark::DoNotOptimize(BareDayRead(conn));
    const int rows = BareDayRead(conn);
    if (rows == 0)
        state.SkipWithError("the bare read finds no absence on the day");
    state.counters["rows"] = rows;
    state.SetItemsProcessed(state.iterations() * env.students);
}

void BM_WizGsmList(benchmark::State &state)
{
    GsmBenchEnv &env = GsmEnv(int(state.range(0)));
    for (auto _ : state) {
        env.wizard->FillStudentList();
        benchmark::DoNotOptimize(env.wizard->ListView1->topLevelItemCount());
    }
    state.SetItemsProcessed(state.iterations() * env.students);

    env.wizard->FillStudentList();
    std::set<int> listed;
    for (int i = 0; i < env.wizard->ListView1->topLevelItemCount(); ++i)
        listed.insert(TWizGsm::RowStudent(env.wizard->ListView1->topLevelItem(i))->ELEVE_ID);
    if (listed != env.expected || listed.empty())
        state.SkipWithError("the list does not hold the pupils absent without justification");
    state.counters["listed"] = double(listed.size());
}

// Both figures of one size one after the other, so that each school is built once.
BENCHMARK(BM_BareDayQuery)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WizGsmList)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareDayQuery)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WizGsmList)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_gsm.Reset(); });
}

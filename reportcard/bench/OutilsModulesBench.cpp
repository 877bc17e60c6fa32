// The NC tool over every pupil of one report-card model, against the same
// work done bare.
//
// BM_AjoutNC/n, n pupils all on the secondary model, four subjects a card,
// the third period blank before each side's round:
// - plain: in one transaction, a prepared SELECT of the period's lines of
//   the pupils' cards (key and grade) run for each 32 pupils, then one
//   prepared UPDATE ... SET COTE = 'NC' bound per blank line;
// - ours (the "Time" column): ExecuteOutilModules over the model's pupils,
//   the cards of 32 pupils read together, their blank lines set and saved in
//   one transaction, then released.
// Counters: "ratio" (ours / plain, medians of the rounds; aim at most 3),
// "plain_ms", "lines" (lines written per round), and the processor time of
// each side's thread, "cpu_ms" and "plain_cpu_ms" (medians).
//
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/ReportCardsFixture.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "reportcard/OutilsModules.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/main/BenchMain.h"

namespace {

constexpr int kAnneeOutils = 2024;
constexpr int kModeleOutils = 320;
constexpr int kPeriodeVide = 3;

void ExecOutils(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct OutilsEnv
{
    explicit OutilsEnv(int students) : students(students)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / 25, kAnneeOutils});
        TDatabase &db = *DataModule1->DBItm;
        db.StartTransaction();
        AddReportCards(school);
        QSqlQuery q(db.Connection());
        q.prepare(QStringLiteral("UPDATE BULLETIN_CLASSE SET MODELEID = ? WHERE ANNEESCOLAIRE = ?"));
        q.bindValue(0, kModeleOutils);
        q.bindValue(1, kAnneeOutils);
        ExecOutils(q);
        db.Commit();
    }
    int students;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

std::unique_ptr<OutilsEnv> g_outils;

OutilsEnv &EnvOutils(int students)
{
    if (!g_outils || g_outils->students != students) {
        g_outils.reset();
        g_outils = std::make_unique<OutilsEnv>(students);
    }
    return *g_outils;
}

// The period blank again for the next side.
void VidePeriode(QSqlDatabase &conn)
{
    QSqlQuery q(conn);
    q.prepare(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = NULL WHERE PERIODE_NUM = ?"));
    q.bindValue(0, kPeriodeVide);
    ExecOutils(q);
}

int LignesNC(QSqlDatabase &conn)
{
    QSqlQuery q(conn);
    q.prepare(
        QStringLiteral("SELECT COUNT(*) FROM BULLETIN_ELEVE_MATIERE WHERE PERIODE_NUM = ? AND COTE = 'NC'"));
    q.bindValue(0, kPeriodeVide);
    ExecOutils(q);
    return q.next() ? q.value(0).toInt() : -1;
}

void BM_AjoutNC(benchmark::State &state)
{
    EnvOutils(static_cast<int>(state.range(0)));
    Clock::SetFixed(TDateTime::EncodeDateTime(kAnneeOutils + 1, 5, 20, 10, 0, 0));
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    TEcole ecole(QStringLiteral("0"), kAnneeOutils, QString(), false, TDateTime(), std::nullopt, false);
    TModeleBulletin *modele = nullptr;
    for (const auto &m : ModelesOutilsModules(&ecole))
        if (m.second->Id == kModeleOutils)
            modele = m.second;
    const TModeleBulletinPeriode *periode = modele ? modele->GetPeriodes()->FindByNum(kPeriodeVide) : nullptr;
    const QList<TEleve *> eleves = ElevesOutilsModules(&ecole, modele);
    if (!periode || eleves.size() < state.range(0) * 9 / 10) {
        state.SkipWithError("the model's pupils are not found");
        Clock::Reset();
        return;
    }

    // The period's lines of the pupils' cards, as a bare reader finds them:
    // one prepared SELECT for each 32 pupils, as the tool reads them.
    constexpr int kParLecture = 32;
    QString places;
    for (int i = 0; i < kParLecture; ++i)
        places += i ? QStringLiteral(", ?") : QStringLiteral("?");
    QSqlQuery lecture(conn);
    lecture.setForwardOnly(true);
    lecture.prepare(
        QStringLiteral("SELECT bem.BULLETINID, bem.MATIEREID, bem.COTE FROM BULLETIN_ELEVE_MATIERE bem "
                       "JOIN BULLETIN_ELEVE be ON be.BULLETINID = bem.BULLETINID WHERE "
                       "be.ANNEESCOLAIRE = ? AND bem.PERIODE_NUM = ? AND be.ELEVEID IN (") +
        places + QLatin1Char(')'));
    QSqlQuery miseAJour(conn);
    miseAJour.prepare(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ? WHERE BULLETINID = ? AND "
                                     "PERIODE_NUM = ? AND MATIEREID = ?"));
    // The bare round: the lines read, the blank ones set; the lines written.
    const auto nu = [&] {
        DataModule1->DBItm->StartTransaction();
        std::vector<std::pair<int, int>> vides;
        for (qsizetype debut = 0; debut < eleves.size(); debut += kParLecture) {
            lecture.bindValue(0, kAnneeOutils);
            lecture.bindValue(1, kPeriodeVide);
            for (int i = 0; i < kParLecture; ++i)
                lecture.bindValue(2 + i, debut + i < eleves.size() ? eleves.at(debut + i)->ELEVE_ID : -1);
            ExecOutils(lecture);
            while (lecture.next())
                if (lecture.value(2).toString().trimmed().isEmpty())
                    vides.emplace_back(lecture.value(0).toInt(), lecture.value(1).toInt());
            lecture.finish();
        }
        for (const auto &[bulletin, matiere] : vides) {
            miseAJour.bindValue(0, QStringLiteral("NC"));
            miseAJour.bindValue(1, bulletin);
            miseAJour.bindValue(2, kPeriodeVide);
            miseAJour.bindValue(3, matiere);
            ExecOutils(miseAJour);
        }
        DataModule1->DBItm->Commit();
        return int(vides.size());
    };

    // Checked once: both sides write the same lines.
    VidePeriode(conn);
    const int parNu = nu();
    const int lignes = LignesNC(conn);
    VidePeriode(conn);
    const TResultatOutilModules essai =
        ExecuteOutilModules(TOutilModules::AjoutNC, eleves, periode, false, nullptr);
    const int parNous = LignesNC(conn);
    if (!essai.NonTraites.isEmpty() || parNous != lignes || parNu != lignes || lignes == 0) {
        const std::string message = QStringLiteral("the tool does not write every blank line of the period "
                                                   "(plain %1, stored %2, ours %3; %4)")
                                        .arg(parNu)
                                        .arg(lignes)
                                        .arg(parNous)
                                        .arg(essai.NonTraites.value(0))
                                        .toStdString();
        state.SkipWithError(message.c_str());
        Clock::Reset();
        return;
    }

    std::vector<double> nous, nus, cnous, cnus;
    // The thread's processor time beside the wall time: on a shared machine
    // the wall time of the longer side suffers more from preemption.
    const auto cpu = []() -> double {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    };
    for (auto _ : state) {
        VidePeriode(conn);
        QElapsedTimer t;
        t.start();
        double c0 = cpu();
        benchmark::DoNotOptimize(nu());
        cnus.push_back(cpu() - c0);
        nus.push_back(t.nsecsElapsed() / 1e9);

        VidePeriode(conn);
        t.restart();
        c0 = cpu();
        const TResultatOutilModules r =
            ExecuteOutilModules(TOutilModules::AjoutNC, eleves, periode, false, nullptr);
        cnous.push_back(cpu() - c0);
        nous.push_back(t.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(r.Traites);
        state.SetIterationTime(nous.back());
    }
    state.SetItemsProcessed(state.iterations() * eleves.size());
    state.counters["ratio"] = BenchMedian(nous) / BenchMedian(nus);
    state.counters["plain_ms"] = BenchMedian(nus) * 1e3;
    state.counters["lines"] = double(lignes);
    state.counters["cpu_ms"] = BenchMedian(cnous) * 1e3;
    state.counters["plain_cpu_ms"] = BenchMedian(cnus) * 1e3;
    Clock::Reset();
}

BENCHMARK(BM_AjoutNC)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_outils.reset(); });
}

// The NC tool over every pupil of one report-card model, against the same
// UPDATE statements run bare.
//
// BM_AjoutNC/n, n pupils all on the secondary model, four subjects a card,
// the third period blank before each side's round:
// - plain: one prepared UPDATE ... SET COTE = 'NC' bound per blank line (the
//   lines' keys known beforehand), in one transaction;
// - ours (the "Time" column): ExecuteOutilModules over the model's pupils,
//   each card read (32 at a time), its blank lines set and saved in its own
//   transaction, then released.
// Counters: "ratio" (ours / plain, medians of the rounds; aim at most 3),
// "plain_ms", "lines" (lines written per round), "plain_per_card_ms" (the
// same statements with a transaction a card, as the tool commits) and
// "ratio_per_card" (ours / that).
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
#include <memory>
#include <tuple>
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

    // The lines the tool writes: every line of the pupils' cards in the period.
    std::vector<std::tuple<int, int, int>> cles;
    {
        QStringList ids;
        for (const TEleve *e : eleves)
            ids << QString::number(e->ELEVE_ID);
        QSqlQuery q(conn);
        q.prepare(QStringLiteral(
                      "SELECT bem.BULLETINID, bem.PERIODE_NUM, bem.MATIEREID FROM BULLETIN_ELEVE_MATIERE "
                      "bem JOIN BULLETIN_ELEVE be ON be.BULLETINID = bem.BULLETINID WHERE "
                      "bem.PERIODE_NUM = ? AND be.ANNEESCOLAIRE = ? AND be.ELEVEID IN (") +
                  ids.join(QLatin1Char(',')) + QLatin1Char(')'));
        q.bindValue(0, kPeriodeVide);
        q.bindValue(1, kAnneeOutils);
        ExecOutils(q);
        while (q.next())
            cles.emplace_back(q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt());
    }
    QSqlQuery miseAJour(conn);
    miseAJour.prepare(QStringLiteral("UPDATE BULLETIN_ELEVE_MATIERE SET COTE = ? WHERE BULLETINID = ? AND "
                                     "PERIODE_NUM = ? AND MATIEREID = ?"));

    // Checked once: both sides write the same lines.
    VidePeriode(conn);
    const TResultatOutilModules essai =
        ExecuteOutilModules(TOutilModules::AjoutNC, eleves, periode, false, nullptr);
    const int parNous = LignesNC(conn);
    if (!essai.NonTraites.isEmpty() || parNous != int(cles.size()) || cles.empty()) {
        state.SkipWithError("the tool does not write every blank line of the period");
        Clock::Reset();
        return;
    }

    // The same statements with one transaction a card, as the tool commits.
    const auto nuParCarte = [&] {
        int courant = -1;
        for (const auto &[bulletin, num, matiere] : cles) {
            if (bulletin != courant) {
                if (courant != -1)
                    DataModule1->DBItm->Commit();
                DataModule1->DBItm->StartTransaction();
                courant = bulletin;
            }
            miseAJour.bindValue(0, QStringLiteral("NC"));
            miseAJour.bindValue(1, bulletin);
            miseAJour.bindValue(2, num);
            miseAJour.bindValue(3, matiere);
            ExecOutils(miseAJour);
        }
        DataModule1->DBItm->Commit();
    };

    std::vector<double> nous, nu, nuCartes;
    for (auto _ : state) {
        VidePeriode(conn);
        {
            QElapsedTimer c;
            c.start();
            nuParCarte();
            nuCartes.push_back(c.nsecsElapsed() / 1e9);
        }
        VidePeriode(conn);
        QElapsedTimer t;
        t.start();
        DataModule1->DBItm->StartTransaction();
        for (const auto &[bulletin, num, matiere] : cles) {
            miseAJour.bindValue(0, QStringLiteral("NC"));
            miseAJour.bindValue(1, bulletin);
            miseAJour.bindValue(2, num);
            miseAJour.bindValue(3, matiere);
            ExecOutils(miseAJour);
        }
        DataModule1->DBItm->Commit();
        nu.push_back(t.nsecsElapsed() / 1e9);

        VidePeriode(conn);
        t.restart();
        const TResultatOutilModules r =
            ExecuteOutilModules(TOutilModules::AjoutNC, eleves, periode, false, nullptr);
        nous.push_back(t.nsecsElapsed() / 1e9);
        benchmark::DoNotOptimize(r.Traites);
        state.SetIterationTime(nous.back());
    }
    state.SetItemsProcessed(state.iterations() * eleves.size());
    state.counters["ratio"] = BenchMedian(nous) / BenchMedian(nu);
    state.counters["plain_ms"] = BenchMedian(nu) * 1e3;
    state.counters["lines"] = double(cles.size());
    state.counters["plain_per_card_ms"] = BenchMedian(nuCartes) * 1e3;
    state.counters["ratio_per_card"] = BenchMedian(nous) / BenchMedian(nuCartes);
    Clock::Reset();
}

BENCHMARK(BM_AjoutNC)->Arg(600)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_outils.reset(); });
}

// What taking in the teachers' presences costs on the large demo school
// (3,000 pupils, 120 classes), every register empty before each side.
//
// BM_IntegrePresences/records: each round runs the two other sides, then ours.
// - plain: the same rows (a presence's justification, then the entry),
//   already in memory, inserted by two prepared statements of the driver in
//   one transaction, the justification counter moved once;
// - registers: the same entries applied through the pupils' registers
//   (TAbsences::AddAbsence, the presence model for a presence), pupil after
//   pupil, without a file;
// - ours (the "Time" column): IntegrePresences on the platform's presences
//   file holding those entries (reading, the pupil and teacher look-ups, the
//   rules of each status, the result lines, the archive).
// Counters (medians of the rounds): "ratio" (ours / plain), "ratio_registers"
// (ours / registers), "plain_ms", "registers_ms" and "us_per_record" (ours),
// for the linearity from 10,000 records. Every side must leave one row per
// entry; the run fails otherwise. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "absences/Class_Absences.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "discipline/DisciplineSchema.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"
#include "platformsync/AbsencesPlateforme.h"
#include "platformsync/PlatformSyncSchema.h"
#include "platformsync/SynchronisationAutomatique.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

// Times the same generated presences going into the database by three routes and compares the
// medians. PresBenchEntrees builds the list once per run; the plain inserts, the registers and the
// platform file all draw on it, so the three sides have the same work to leave behind. They also
// share one database and one cached PresBenchEnv, which is why PresBenchVide must run before each
// side and stay outside the measured time. PresBenchLignes then counts what the side left. A wrong
// count stops the run and raises g_presencesFaux, which main turns into a failing exit code.
constexpr int kPresBenchAnnee = 2024;

// One generated entry, read by all three sides. Statut holds the platform's code, not the value
// stored in TYPE_ABSENCE: both database sides map 1 to kPresent, 2 to kRetard and anything else to
// kAbsent.
struct PresBenchEntree
{
    int Eleve;
    TDateTime Jour;
    int Periode;
    int Statut;
};

// The school days the entries fall on: no Wednesday, no holiday.
std::vector<TDateTime> PresBenchJours()
{
    std::vector<TDateTime> jours;
    // Month and day pairs, all put in the calendar year kPresBenchAnnee. That works because they
    // fall in September and October; a day from January on would belong to the next calendar year.
    // The twelve days, times eight periods, give 96 entries per pupil.
    for (const auto &[m, j] : std::vector<std::pair<int, int>>{
             {9, 30}, {10, 1}, {10, 3}, {10, 4}, {10, 7}, {10, 8}, {10, 10}, {10, 11}, {10, 14}, {10, 15}, {10, 17},
             {10, 18}})
        jours.push_back(TDateTime::EncodeDate(kPresBenchAnnee, m, j));
    return jours;
}

// The demo school, its open model and the synchronisation engine, built once and used again by
// each run. The rows of ABSENCES and the school model are renewed between sides; the pupils,
// teachers and parameters stay.
struct PresBenchEnv
{
    explicit PresBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        RegisterDisciplineSchema();
        RegisterPlatformSyncSchema();
        module = std::make_unique<TestDataModule>();
        // One class for 25 pupils, so 3,000 pupils give 120 classes.
        school = BuildSchoolFixture({eleves, eleves / 25, kPresBenchAnnee});
        // Eight periods a day, to agree with the periods 1 to 8 that PresBenchEntrees generates.
        // The parameter is set and loaded before Ouvre builds the school model.
        DataModule1->SetParameter(QStringLiteral("TOTPERIODE"), QStringLiteral("8"));
        DataModule1->LoadParameters();
        Ouvre();
        moteur = std::make_unique<TFrmSynchronisationAutomatique>();
        moteur->InitParamAnnee(kPresBenchAnnee, false);
    }
    ~PresBenchEnv()
    {
        // The engine goes first, then the school, both while the data module still stands. The
        // members' declaration order gives the same sequence, so keep module declared before the
        // other two.
        moteur.reset();
        ecole.reset();
    }
    void Ouvre()
    {
        // Replaces the whole school model, so nothing a former side loaded into the pupils'
        // registers is carried over. The new model is built before the old one is destroyed.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kPresBenchAnnee, QString(), false, TDateTime(),
                                         std::nullopt, false);
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TFrmSynchronisationAutomatique> moteur;
};

TBenchEnvCache<PresBenchEnv, TdmComposant> g_presences;
// Raised beside each SkipWithError, so that main can fail the process whatever code the benchmark
// runner returns.
bool g_presencesFaux = false;

// `n` entries, a pupil's twelve days of eight periods after another's.
std::vector<PresBenchEntree> PresBenchEntrees(const SchoolFixtureResult &school, int n)
{
    // The outer loop takes a new pupil as long as entries are wanted, and the inner condition cuts
    // the last pupil short: 10,000 entries use 104 full pupils and 16 entries of the 105th. The
    // school must hold at least n / 96 pupils, rounded up, or the index runs past the list.
    const std::vector<TDateTime> jours = PresBenchJours();
    std::vector<PresBenchEntree> out;
    for (int i = 0; int(out.size()) < n; ++i) {
        const int eleve = school.studentIds.at(i);
        for (const TDateTime &j : jours)
            for (int p = 1; p <= 8 && int(out.size()) < n; ++p)
                out.push_back({eleve, j, p, p % 4 == 0 ? 2 : (p % 3 == 0 ? 3 : 1)});
    }
    return out;
}

QByteArray PresBenchFichier(const std::vector<PresBenchEntree> &entrees, int prof)
{
    // The root element announces the number of records, and each record names the same teacher in
    // id_login. The text is built once per run, before any timer starts.
    QByteArray x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<presences record_count=\"" +
                   QByteArray::number(qsizetype(entrees.size())) + "\">\n";
    for (const PresBenchEntree &e : entrees)
        x += "<presence eleve=\"" + QByteArray::number(e.Eleve) + "\" periode=\"" + QByteArray::number(e.Periode) +
             "\" statut=\"" + QByteArray::number(e.Statut) + "\" date=\"" +
             e.Jour.ToDate().toString(Qt::ISODate).toLatin1() + "\" id_login=\"" + QByteArray::number(prof) +
             "\"/>\n";
    return x + "</presences>\n";
}

void PresBenchVide(PresBenchEnv &env)
{
    // Justifications are removed for a single model, and those of other models stay. The counter
    // of JUSTIFICATIFS is not wound back, so the next side goes on with higher identifiers.
    for (const char *sql : {"DELETE FROM ABSENCES", "DELETE FROM ABSENCE_SUPPRIMEE",
                            "DELETE FROM JUSTIFICATIFS WHERE TYPE_JUSTIF_ID = 19"}) {
        TQuery q(DataModule1->DBItm);
        q.SQL().Add(QString::fromLatin1(sql));
        q.ExecSQL();
    }
    // Emptying the tables is not enough: a model already in memory could still hold the entries
    // just deleted.
    env.Ouvre();
}

int PresBenchLignes()
{
    // The table was emptied before the side ran, so the total is that side's own rows.
    TQuery q(DataModule1->DBItm);
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT COUNT(*) FROM ABSENCES"));
    q.Open();
    return q.Fields(0).AsInteger();
}

void PresBenchExec(QSqlQuery &q)
{
    // QSqlQuery reports a failure only through its return value. Throwing keeps a refused insert
    // from being timed as if it had worked.
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// The plain side: the rows the registers write, by the driver.
void PresBenchPlain(PresBenchEnv &env, const std::vector<PresBenchEntree> &entrees, int prof)
{
    // The presence model and the user code, the first ten characters of the teacher's name, are
    // found the same way as in PresBenchNu, so both sides store the same values.
    const int present = env.ecole->GetModeleJustificatifs()->GetDefault()->Id;
    const QString code = env.ecole->GetProfesseurs()->FindById(prof)->GetFullName().left(10);
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery c(db->Connection());
    c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'JUSTIFICATIFS'"));
    PresBenchExec(c);
    // The counter holds the last identifier used, hence the increment before each use. From 40,
    // the first justification takes 41, and 5,000 presences bring the counter to 5,040.
    int id = c.next() ? c.value(0).toInt() : 0;
    QSqlQuery j(db->Connection());
    j.prepare(
        QStringLiteral("INSERT INTO JUSTIFICATIFS (JUSTIF_ID, TYPE_JUSTIF_ID, JUSTIF_NUM, USER_CODE, VALIDE) "
                       "VALUES (?, ?, 0, ?, 1)"));
    QSqlQuery a(db->Connection());
    a.prepare(QStringLiteral(
        "INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, PROF_ID, "
        "CODE_USER, HEURE_RETARD, FLG_LMV, DATE_MODIF) VALUES (?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?)"));
    const QString maintenant = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (const PresBenchEntree &e : entrees) {
        // A typed but null value, bound as NULL. It stays so for late arrivals and absences; only
        // a presence replaces it with its new justification's identifier.
        QVariant justif{QMetaType(QMetaType::Int)};
        if (e.Statut == 1) {
            j.bindValue(0, ++id);
            j.bindValue(1, present);
            j.bindValue(2, code);
            PresBenchExec(j);
            justif = id;
        }
        a.bindValue(0, e.Eleve);
        a.bindValue(1, QString(e.Jour.ToDate().toString(Qt::ISODate) + QStringLiteral(" 00:00:00")));
        a.bindValue(2, e.Periode);
        a.bindValue(3, e.Statut == 1 ? kPresent : (e.Statut == 2 ? kRetard : kAbsent));
        a.bindValue(4, justif);
        a.bindValue(5, prof);
        a.bindValue(6, code);
        a.bindValue(7, maintenant);
        PresBenchExec(a);
    }
    // One update after all the inserts, inside the same transaction, so the counter and the rows
    // are committed together.
    QSqlQuery m(db->Connection());
    m.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = ? WHERE TABLE_NAME = 'JUSTIFICATIFS'"));
    m.bindValue(0, id);
    PresBenchExec(m);
    db->Commit();
}

// The registers' side: each entry recorded in its pupil's register.
void PresBenchNu(PresBenchEnv &env, const std::vector<PresBenchEntree> &entrees, int prof)
{
    TModeleJustificatif *present = env.ecole->GetModeleJustificatifs()->GetDefault();
    const QString code = env.ecole->GetProfesseurs()->FindById(prof)->GetFullName().left(10);
    // Entries come grouped by pupil, so each register is taken once and released when the next
    // pupil begins. Interleaved pupils would release and take registers again at each change, and
    // the time would no longer compare.
    TEleve *precedent = nullptr;
    for (const PresBenchEntree &e : entrees) {
        TEleve *eleve = env.ecole->GetEleveById(e.Eleve);
        if (precedent && precedent != eleve)
            precedent->ReleaseAbsences();
        precedent = eleve;
        TAbsences *registre = eleve->GetAbsences();
        const int type = e.Statut == 1 ? kPresent : (e.Statut == 2 ? kRetard : kAbsent);
        TJustificatifAbsence *j = e.Statut == 1 ? registre->NewJustificatif(present, 0, QString(), code) : nullptr;
        // The same day is given as start and end, with one period, so each call records a single
        // entry. The justification is null unless the pupil is present.
        registre->AddAbsence(kSelPeriode, e.Periode, e.Jour, e.Jour, type, j, TDateTime(), prof);
    }
    // The loop releases a register only when another pupil follows, so the last one is released
    // here. With no entries there is nothing to release.
    if (precedent)
        precedent->ReleaseAbsences();
}

void BM_IntegrePresences(benchmark::State &state)
{
    // The school keeps 3,000 pupils whatever the argument; only the number of entries varies. The
    // cost per record is thus compared on the same school.
    PresBenchEnv &env = g_presences.Get(3000);
    const int n = int(state.range(0));
    const int prof = env.school.teacherIds.at(0);
    const std::vector<PresBenchEntree> entrees = PresBenchEntrees(env.school, n);
    const QByteArray fichier = PresBenchFichier(entrees, prof);
    const QString chemin = g_presences.File(QStringLiteral("presences.xml"));
    std::vector<double> notres, nus, plains;
    for (auto _ : state) {
        PresBenchVide(env);
        QElapsedTimer t;
        t.start();
        PresBenchPlain(env, entrees, prof);
        // The elapsed time is taken before the rows are counted, so the check does not weigh on
        // the side's time.
        plains.push_back(t.nsecsElapsed() / 1e9);
        if (PresBenchLignes() != n) {
            g_presencesFaux = true;
            state.SkipWithError("the plain side did not leave one row per entry");
            return;
        }
        PresBenchVide(env);
        t.restart();
        PresBenchNu(env, entrees, prof);
        nus.push_back(t.nsecsElapsed() / 1e9);
        if (PresBenchLignes() != n) {
            g_presencesFaux = true;
            state.SkipWithError("the registers did not leave one row per entry");
            return;
        }
        PresBenchVide(env);
        // The file is written again in each round, before the timer restarts, so only its intake
        // is measured.
        QFile f(chemin);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(fichier);
        f.close();
        QStringList lignes;
        t.restart();
        IntegrePresences(*env.moteur, *env.ecole, chemin, lignes);
        notres.push_back(t.nsecsElapsed() / 1e9);
        // The benchmarks use manual time, so this is the duration shown in the "Time" column; the
        // two other sides appear only through the counters.
        state.SetIterationTime(notres.back());
        // Beyond the rows, the intake must give one result line per entry, which catches a record
        // that was stored without being reported or the reverse.
        if (PresBenchLignes() != n || lignes.size() != n) {
            g_presencesFaux = true;
            state.SkipWithError("the presences file did not leave one row per entry");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["ratio"] = BenchMedian(notres) / BenchMedian(plains);
    state.counters["ratio_registers"] = BenchMedian(notres) / BenchMedian(nus);
    state.counters["plain_ms"] = BenchMedian(plains) * 1e3;
    state.counters["registers_ms"] = BenchMedian(nus) * 1e3;
    // Seconds to microseconds, shared among the entries: 0.5 s for 10,000 entries gives 50.
    state.counters["us_per_record"] = BenchMedian(notres) * 1e6 / n;
}

// One iteration, so one round of the three sides per run. Manual time is required for
// SetIterationTime to count.
BENCHMARK(BM_IntegrePresences)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrePresences)->Arg(20000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntegrePresences)->Arg(30000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
// With 500 entries only six pupils are touched, so costs that do not depend on the number of
// records weigh much more on each one than in the larger runs.
BENCHMARK(BM_IntegrePresences)->Arg(500)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_presences.Reset(); });
    // A wrong row count wins over the runner's own code, so a run with bad data cannot end as a
    // success.
    return g_presencesFaux ? 1 : rc;
}

// What the year's meal balances and the tablets' full student lines cost on
// the demo school (one class per 25 pupils) with a month of meals: every
// present pupil eats each weekday of September and has paid once; one
// pupil in two has a photo. Each round runs the plain side, then ours:
//
// - BM_SoldesRepas/pupils: ours is the year's balance pass; the plain side
//   runs, with prepared statements of the driver in one transaction, the
//   sums per person of the year's payments and meals (with the outside
//   body's parts) and keeps them per person.
// - BM_LignesTabletteCompletes/pupils: ours is the full tablet lines of both
//   sites; the plain side reads, per site, the same rows (photos, study
//   rows, the site's meal sums, address rows, automatic exit kinds) and
//   takes each value out.
//
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms", and
// the thread's processor time of each side ("ours_cpu_ms", "plain_cpu_ms");
// the "Time" column is ours. Each should stay within twice the plain side
// and grow linearly: 9,000 pupils within 3.3 times 3,000. Each benchmark
// checks every balance against the one the month's data give and reports
// an error instead of a figure when one is wrong; the run then fails.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/NumberRoutines.h"
#include "demo/SchoolFixture.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariantList>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;

struct LignesBenchEnv
{
    explicit LignesBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        GlobalParams.FLG_TARIF = false;
        TTypesRepas types;
        auto *t = new TTypeRepas;
        t->LIBELLE = QStringLiteral("Repas chaud");
        t->TYPE_REPAS = kTypeRepasRepas;
        t->MONTANT = Currency::FromString(QStringLiteral("3.10"));
        types.Add(t);
        types.Save();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        QList<TEleve *> present;
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                present << e;
        Write(present, t->Id);
    }
    ~LignesBenchEnv() { ecole.reset(); }

    // A month of meals (costs 2.75 or 3.10 by pupil), one payment each, a
    // photo for one pupil in two; the expected balances beside.
    void Write(const QList<TEleve *> &present, int typeId)
    {
        QList<QDate> days;
        for (QDate d(kYear, 9, 2); d.month() == 9; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days << d;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), paiement(db->Connection()), photo(db->Connection());
        repas.prepare(QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                                     "PERSONNEL_ID, COUT, FLG_REPAS_PRIS, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, 0, ?, 1, ?)"));
        paiement.prepare(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, "
                                        "MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, ANNEE_SCOLAIRE) "
                                        "VALUES (?, ?, 0, ?, 1, ?, ?)"));
        photo.prepare(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, DATE_MODIF) VALUES (?, ?)"));
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int repasId = 1;
        for (int i = 0; i < present.size(); ++i) {
            const int id = present[i]->ELEVE_ID;
            const Currency cout = Currency::FromString(i % 2 ? QStringLiteral("2.75") : QStringLiteral("3.10"));
            const Currency paye = Currency::FromInt(40 + i % 50);
            for (const QDate &d : days) {
                repas.bindValue(0, repasId++);
                repas.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                repas.bindValue(2, typeId);
                repas.bindValue(3, id);
                repas.bindValue(4, cout.ToSqlText());
                repas.bindValue(5, kYear);
                run(repas);
            }
            paiement.bindValue(0, i + 1);
            paiement.bindValue(1, id);
            paiement.bindValue(2, paye.ToSqlText());
            paiement.bindValue(3, QStringLiteral("2024-08-30 09:00:00"));
            paiement.bindValue(4, kYear);
            run(paiement);
            if (i % 2 == 0) {
                photo.bindValue(0, id);
                photo.bindValue(1, QDateTime(QDate(kYear, 9, 1 + i % 28), QTime(8, 30, i % 60))
                                          .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                run(photo);
            }
            attendus.insert(id, paye - cout * days.size());
        }
        db->Commit();
        // A school's server analyses the tables it fills by itself, a minute
        // or so later; the month written a moment ago may have no statistics
        // yet, and then the planner takes the year's meals for a few dozen
        // rows: one study-row probe per meal and a sort spilled to disk. Both
        // sides read after this one. SQLite analyses nothing by itself: its
        // file stays as a school's is.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL) {
            db->Execute(QStringLiteral("ANALYZE"));
            // Past 8 MB of meals (between 3,000 and 9,000 pupils) the planner
            // adds a parallel worker to the site's sums; on the two measuring
            // cores, shared with this process, the worker waits for a core and
            // the figure jumps with the switch rather than with the rows. Both
            // sides use this session.
            db->Execute(QStringLiteral("SET max_parallel_workers_per_gather = 0"));
        }
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QHash<int, Currency> attendus; // ELEVE_ID -> balance
};

TBenchEnvCache<LignesBenchEnv, TdmComposant> g_lignes;

// A wrong result fails the run (the smoke test), a slow one never does.
bool g_resultatFaux = false;

void LignesBenchErreur(benchmark::State &state, const char *message)
{
    g_resultatFaux = true;
    state.SkipWithError(message);
}

LignesBenchEnv &LignesEnv(int students)
{
    return g_lignes.Get(students);
}

// The medians of the rounds: one round is the plain side then ours.
double LignesMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The thread's processor time: on a shared machine it moves less than the
// wall clock, so it tells the growth with the school (SQLite works in the
// thread; a server's work is not in it).
double LignesCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

template <class Plain, class Ours>
void LignesRounds(benchmark::State &state, Plain plain, Ours ours)
{
    std::vector<double> tempsPlain, tempsOurs, cpuPlain, cpuOurs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double cpu = LignesCpu();
        plain();
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        cpuPlain.push_back(LignesCpu() - cpu);
        t.restart();
        cpu = LignesCpu();
        ours();
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        cpuOurs.push_back(LignesCpu() - cpu);
        state.SetIterationTime(tempsOurs.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = LignesMediane(tempsOurs) / LignesMediane(tempsPlain);
    state.counters["plain_ms"] = LignesMediane(tempsPlain) * 1e3;
    state.counters["ours_cpu_ms"] = LignesMediane(cpuOurs) * 1e3;
    state.counters["plain_cpu_ms"] = LignesMediane(cpuPlain) * 1e3;
}

// A prepared statement of the plain driver, run forward-only.
QSqlQuery &LignesExec(QSqlQuery &q, const QString &sql, const QVariantList &valeurs)
{
    q.setForwardOnly(true);
    q.prepare(sql);
    for (int i = 0; i < valeurs.size(); ++i)
        q.bindValue(i, valeurs[i]);
    if (!q.exec())
        throw Exception(q.lastError().text());
    return q;
}

// The plain balances: what each person paid and ate in the year, with the
// outside body's parts, summed per person by the server in one transaction.
struct TPlainSolde
{
    qint64 paye = 0, payeOrganisme = 0, consomme = 0, consommeOrganisme = 0;
};

struct TPlainSoldes
{
    QHash<int, TPlainSolde> eleves, personnels;
};

const char *const kPlainConsommeOrganisme = "SUM(CASE WHEN FLG_FACTURER = 1 AND REPAS_TYPE_ID IN (SELECT "
                                            "REPAS_TYPE_ID FROM REPAS_TYPE WHERE FLG_CPAS = 1) THEN COUT END)";

qint64 LignesMontant(const QVariant &v)
{
    return v.isNull() ? 0 : Currency::FromVariant(v).Raw();
}

TPlainSoldes PlainSoldes()
{
    TPlainSoldes r;
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    LignesExec(q,
               QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(MONTANT), SUM(CASE WHEN FLG_CPAS = 1 THEN "
                              "MONTANT END) FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? "
                              "GROUP BY ELEVE_ID, PERSONNEL_ID"),
               {kYear});
    while (q.next()) {
        TPlainSolde &s = q.value(0).toInt() != 0 ? r.eleves[q.value(0).toInt()] : r.personnels[q.value(1).toInt()];
        s.paye += LignesMontant(q.value(2));
        s.payeOrganisme += LignesMontant(q.value(3));
    }
    LignesExec(q,
               QStringLiteral("SELECT ELEVE_ID, PERSONNEL_ID, SUM(COUT), ") +
                   QLatin1String(kPlainConsommeOrganisme) +
                   QStringLiteral(" FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? GROUP BY ELEVE_ID, PERSONNEL_ID"),
               {kYear});
    while (q.next()) {
        TPlainSolde &s = q.value(0).toInt() != 0 ? r.eleves[q.value(0).toInt()] : r.personnels[q.value(1).toInt()];
        s.consomme += LignesMontant(q.value(2));
        s.consommeOrganisme += LignesMontant(q.value(3));
    }
    db->Commit();
    return r;
}

// The plain read of what the full lines of one site show: the study rows
// and photos of the year, the site's pupils' meal sums, address rows and
// automatic exit kinds, each row's values taken out.
int PlainLignesSite(const QString &site)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    int valeurs = 0;
    auto lit = [&q, &valeurs] {
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                valeurs += q.value(i).toString().isEmpty() ? 0 : 1;
    };
    const QString duSite = QStringLiteral(
        " IN (SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND CODE_IMPLANTATION = ?)");
    LignesExec(q,
               QStringLiteral("SELECT P.ELEVE_ID, P.DATE_MODIF FROM PHOTO_ELEVE P WHERE EXISTS (SELECT 1 FROM "
                              "ETUDES E WHERE E.ELEVE_ID = P.ELEVE_ID AND E.DATE_SORTIE IS NULL AND "
                              "E.ANNEE_SCOLAIRE = ?) ORDER BY P.ELEVE_ID"),
               {kYear});
    lit();
    LignesExec(q,
               QStringLiteral("SELECT ELEVE_ID, CODE_IMPLANTATION, CODE_INTEXT FROM ETUDES WHERE ANNEE_SCOLAIRE = ? "
                              "ORDER BY ELEVE_ID"),
               {kYear});
    lit();
    LignesExec(q,
               QStringLiteral("SELECT ELEVE_ID, SUM(MONTANT), SUM(CASE WHEN FLG_CPAS = 1 THEN MONTANT END) FROM "
                              "REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID") +
                   duSite + QStringLiteral(" GROUP BY ELEVE_ID"),
               {kYear, kYear, site});
    lit();
    LignesExec(q,
               QStringLiteral("SELECT ELEVE_ID, SUM(COUT), ") + QLatin1String(kPlainConsommeOrganisme) +
                   QStringLiteral(" FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID") + duSite +
                   QStringLiteral(" GROUP BY ELEVE_ID"),
               {kYear, kYear, site});
    lit();
    LignesExec(q,
               QStringLiteral("SELECT ELEVE_ID, TEL_BUREAU, CODE_POSTAL2, LOCALITE, ADRESSE, NUMERO, NOM_RESP, "
                              "PRENOM_RESP, RESPONSABLE2_CODE_POSTAL, RESPONSABLE2_LOCALITE, RESPONSABLE2_ADRESSE, "
                              "RESPONSABLE2_NUMERO, RESPONSABLE2_NOM, RESPONSABLE2_PRENOM, "
                              "FLG_RESPONSABLE2_SMS_TEL1, RESPONSABLE2_TELEPHONE1, FLG_RESPONSABLE2_SMS_TEL2, "
                              "RESPONSABLE2_TELEPHONE2, FLG_RESPONSABLE2_SMS_TEL3, RESPONSABLE2_TELEPHONE3 "
                              "FROM ADRESSE WHERE ELEVE_ID") +
                   duSite,
               {kYear, site});
    lit();
    LignesExec(q, QStringLiteral("SELECT ELEVE_ID, TYPE_SORTIE_AUTO FROM INFO_ELEVE WHERE ELEVE_ID") + duSite,
               {kYear, site});
    lit();
    db->Commit();
    return valeurs;
}

void BM_SoldesRepas(benchmark::State &state)
{
    LignesBenchEnv &env = LignesEnv(int(state.range(0)));
    TPlainSoldes plain = PlainSoldes();
    for (auto it = env.attendus.cbegin(); it != env.attendus.cend(); ++it) {
        const TPlainSolde s = plain.eleves.value(it.key());
        if (Currency::FromRaw(s.paye - s.consomme) != it.value()) {
            LignesBenchErreur(state, "the plain sums do not give the month's balances");
            return;
        }
    }
    LignesRounds(
        state, [&plain] { plain = PlainSoldes(); },
        [&env] {
            // Each round starts from balances known to be wrong.
            for (auto it = env.attendus.cbegin(); it != env.attendus.cend(); ++it)
                env.ecole->GetEleveById(it.key())->SoldeRepasCache = Currency::FromInt(-999);
            env.ecole->ChargeSoldesRepas();
        });
    for (auto it = env.attendus.cbegin(); it != env.attendus.cend(); ++it)
        if (env.ecole->GetEleveById(it.key())->SoldeRepasCache != it.value()) {
            LignesBenchErreur(state, "a pupil's cached balance is not the month's");
            return;
        }
}

void BM_LignesTabletteCompletes(benchmark::State &state)
{
    LignesBenchEnv &env = LignesEnv(int(state.range(0)));
    TEleveLines secondaire, fondamental;
    int valeurs = 0;
    LignesRounds(
        state,
        [&env, &valeurs] {
            valeurs = PlainLignesSite(env.school.secondarySite) + PlainLignesSite(env.school.fundamentalSite);
        },
        [&env, &secondaire, &fondamental] {
            env.ecole->GetLignesTabletteCompletes(env.school.secondarySite, secondaire);
            env.ecole->GetLignesTabletteCompletes(env.school.fundamentalSite, fondamental);
        });
    if (valeurs < env.attendus.size() * 4) {
        LignesBenchErreur(state, "the plain read missed the sites' rows");
        return;
    }
    int vus = 0;
    for (const TEleveLines *lignes : {&secondaire, &fondamental})
        for (const auto &[ligne, e] : *lignes) {
            const QStringList champs = ligne.split(QLatin1Char(';'));
            if (champs.size() != 28 || champs[7] != FloatToStr(env.attendus.value(e->ELEVE_ID).ToDouble())) {
                LignesBenchErreur(state, "a line does not hold 27 fields and the pupil's balance");
                return;
            }
            vus += env.attendus.contains(e->ELEVE_ID) ? 1 : 0;
        }
    if (vus != env.attendus.size())
        LignesBenchErreur(state, "a present pupil has no line");
}

// The figures of one size one after the other, so that each school is built once.
BENCHMARK(BM_SoldesRepas)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesRepas)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesRepas)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesRepas)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_lignes.Reset(); });
    return g_resultatFaux ? 1 : rc;
}

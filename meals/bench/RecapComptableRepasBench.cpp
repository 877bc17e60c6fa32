// What the meal accounting recap costs over a whole school year on the demo
// school (one class per 25 pupils): every present pupil paid ten times from
// September to June (cash, transfer, kiosk and a transfer from another
// account in turn, one refund), every staff member five times, and one bank
// line in five pupils is in the year, half of them booked to a pupil.
//
// BM_RecapComptableRepas/pupils: each round runs the plain side, then ours.
// - plain: the bare grouped query, by person and type, of the year's
//   payments of the period (a prepared statement of the driver in one
//   transaction, the rows read);
// - ours (the "Time" column): RefreshRecapComptableRepas over the same
//   period: payers, their sums, the bank lines booked to nobody and the
//   money booked on another year.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms" and
// "us_per_pupil" (ours), to compare the two sizes. The check compares the
// pupils' grand total with the data and reports an error instead of a
// figure when it is wrong. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
#include "meals/MealsSchema.h"
#include "meals/RecapsRepas.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/SqlDialect.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kRcrBenchYear = 2024;
constexpr int kRcrBenchPupilsPerClass = 25;

Currency RcrBenchCentimes(int c)
{
    return Currency::FromRaw(std::int64_t(c) * 100);
}

QString RcrBenchJour(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

struct RecapComptableRepasBenchEnv
{
    explicit RecapComptableRepasBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kRcrBenchPupilsPerClass, kRcrBenchYear});
        GlobalParams.FLG_LIMITA = false;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kRcrBenchYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                eleves << id;
        Write();
        lignes = std::make_unique<TExtraits>(kRcrBenchYear);
        ecole->GetPersonnels();
    }
    ~RecapComptableRepasBenchEnv() { ecole.reset(); }

    void Write()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery paiement(db->Connection()), ligne(db->Connection());
        paiement.prepare(QStringLiteral(
            "INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, PERSONNEL_ID, MONTANT, TYPE_PAIEMENT, "
            "DATE_PAIEMENT, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, FLG_CPAS, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "EXTRAIT_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"));
        ligne.prepare(QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                                     "ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, ?)"));
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int paiementId = 0, ligneId = 0;
        auto ajoute = [&](int eleve, int personnel, int centimes, int type, const QDate &jour, bool remb,
                          int extrait) {
            paiement.bindValue(0, ++paiementId);
            paiement.bindValue(1, eleve);
            paiement.bindValue(2, personnel);
            paiement.bindValue(3, RcrBenchCentimes(centimes).ToSqlText());
            paiement.bindValue(4, type);
            paiement.bindValue(5, RcrBenchJour(jour));
            paiement.bindValue(6, kRcrBenchYear);
            paiement.bindValue(7, remb ? 1 : 0);
            const bool lie = type == 5;
            paiement.bindValue(8, lie ? paiementId + 100000000 : 0);
            paiement.bindValue(9, lie ? paiementId + 200000000 : 0);
            paiement.bindValue(10, extrait);
            run(paiement);
        };
        const int types[] = {0, 1, 4, 5};
        int n = 0;
        for (int id : eleves) {
            for (int m = 0; m < 10; ++m) {
                const int type = types[m % 4];
                ajoute(id, 0, 2000, type, QDate(kRcrBenchYear, 9, 5).addMonths(m), false, 0);
                attendu += RcrBenchCentimes(2000);
            }
            ajoute(id, 0, -500, 0, QDate(kRcrBenchYear, 12, 10), true, 0);
            if (++n % 5 == 0) {
                const QDate jour = QDate(kRcrBenchYear, 10, 1).addDays(n % 200);
                ligne.bindValue(0, ++ligneId);
                ligne.bindValue(1, QStringLiteral("Donneur %1").arg(n));
                ligne.bindValue(2, RcrBenchJour(jour));
                ligne.bindValue(3, RcrBenchCentimes(3000).ToSqlText());
                ligne.bindValue(4, kRcrBenchYear);
                run(ligne);
                if (n % 10 == 0) {
                    ajoute(id, 0, 3000, 1, jour, false, ligneId);
                    attendu += RcrBenchCentimes(3000);
                }
            }
        }
        for (int id : school.staffIds)
            for (int m = 0; m < 5; ++m)
                ajoute(0, id, 1500, types[m % 3], QDate(kRcrBenchYear, 9, 20).addMonths(m * 2), false, 0);
        db->Commit();
        // A school's server analyses the tables it fills by itself, a minute
        // or so later; without statistics the planner takes the year's
        // payments for one row and probes the period's bank lines once a
        // payment. Both sides read after this. SQLite analyses nothing.
        if (db->Profile().kind == SqlDialect::Kind::PostgreSQL)
            db->Execute(QStringLiteral("ANALYZE"));
        nbPaiements = paiementId;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TExtraits> lignes;
    QList<int> eleves;
    Currency attendu; // the pupils' grand total
    int nbPaiements = 0;
};

TBenchEnvCache<RecapComptableRepasBenchEnv, TdmComposant> g_recapsRepas;

bool g_recapRepasFaux = false;

double RcrBenchMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Rows of the bare grouped query and the sum of their amounts.
std::pair<int, qint64> RecapComptableRepasPlain(const QDate &debut, const QDate &apres)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral(
        "SELECT ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT, SUM(MONTANT) FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = ? "
        "AND DATE_PAIEMENT >= ? AND DATE_PAIEMENT < ? AND FLG_REMBOURSEMENT = 0 AND TYPE_PAIEMENT IN (0, 1, 4, 5) "
        "GROUP BY ELEVE_ID, PERSONNEL_ID, TYPE_PAIEMENT"));
    q.bindValue(0, kRcrBenchYear);
    q.bindValue(1, RcrBenchJour(debut));
    q.bindValue(2, RcrBenchJour(apres));
    q.exec();
    int n = 0;
    qint64 total = 0;
    while (q.next()) {
        benchmark::DoNotOptimize(q.value(0).toInt() + q.value(1).toInt() + q.value(2).toInt());
        total += Currency::FromVariant(q.value(3)).Raw();
        ++n;
    }
    db->Commit();
    return {n, total};
}

void BM_RecapComptableRepas(benchmark::State &state)
{
    RecapComptableRepasBenchEnv &env = g_recapsRepas.Get(int(state.range(0)));
    const QDate debut(kRcrBenchYear, 9, 1), fin(kRcrBenchYear + 1, 8, 31);
    std::vector<double> tempsPlain, tempsOurs;
    std::pair<int, qint64> plain;
    TRecapComptableRepas recap;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain = RecapComptableRepasPlain(debut, fin.addDays(1));
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        t.restart();
        recap = RefreshRecapComptableRepas(*env.ecole, *env.lignes, TDateTime::FromDate(debut),
                                           TDateTime::FromDate(fin), QString(), true);
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(tempsOurs.back());
    }
    state.counters["ratio"] = RcrBenchMediane(tempsOurs) / RcrBenchMediane(tempsPlain);
    state.counters["plain_ms"] = RcrBenchMediane(tempsPlain) * 1e3;
    state.counters["us_per_pupil"] = RcrBenchMediane(tempsOurs) * 1e6 / double(env.eleves.size());
    const TSectionRecapComptableRepas *eleves = recap.Section(TSectionRecapRepas::Eleves);
    if (!eleves || eleves->Totaux.Total != env.attendu || eleves->Lignes.size() != env.eleves.size()) {
        g_recapRepasFaux = true;
        state.SkipWithError("the pupils' rows or total are not the ones the data give");
        return;
    }
    if (plain.first == 0 || recap.NonAttribue.IsZero()) {
        g_recapRepasFaux = true;
        state.SkipWithError("the plain side read nothing or no bank line is left unbooked");
    }
}

BENCHMARK(BM_RecapComptableRepas)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecapComptableRepas)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_recapsRepas.Reset(); });
    return g_recapRepasFaux ? 1 : rc;
}

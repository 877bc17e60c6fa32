// What the meal invoices of a month cost on the demo school (one class per
// 25 pupils): every present pupil eats each weekday of September to
// November; one pupil in two has paid September, one in three owes a
// legacy amount, one in five has a credit.
//
// BM_FactureRepas/pupils: each round runs the plain side, then ours.
// - plain: the presences, monthly payments and legacy rows of the year,
//   read by prepared statements of the driver in one transaction and added
//   up per pupil;
// - ours (the "Time" column): the November invoice of every present pupil,
//   the year's presences, payments and legacy rows read afresh.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares every pupil's total, on both sides, with the one the
// data give and reports an error instead of a figure when one is wrong; the
// run then fails. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/FeesSchema.h"
#include "meals/FactureRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;
constexpr int kMoisFacture = 11;

Currency FactureBenchCentimes(int c)
{
    return Currency::FromRaw(std::int64_t(c) * 100);
}

struct FactureBenchEnv
{
    explicit FactureBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        GlobalParams.PRIX_REPAS = FactureBenchCentimes(310);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kYear, QString(), false, TDateTime(), std::nullopt,
                                         false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                present << e;
        Write();
    }
    ~FactureBenchEnv() { ecole.reset(); }

    void Write()
    {
        QList<QDate> days;
        for (QDate d(kYear, 9, 2); d.month() <= kMoisFacture; d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days << d;
        int parMois[13] = {};
        for (const QDate &d : days)
            ++parMois[d.month()];
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), paiement(db->Connection()), frais(db->Connection());
        repas.prepare(QStringLiteral("INSERT INTO PRESENCES_REPAS (ELEVE_ID, DATE_MIDI, TYPE_REPAS) VALUES (?, ?, 1)"));
        paiement.prepare(QStringLiteral("INSERT INTO PAIEMENTS (PAIEMENT_ID, ELEVE_ID, MOIS, MONTANT_VERSE, "
                                        "ANNEE_SCOLAIRE, MONTANT) VALUES (?, ?, 9, ?, ?, 0)"));
        frais.prepare(QStringLiteral("INSERT INTO FRAIS_ELEVE_OLD (FRAIS_ELEVE_ID, REMARQUE, MONTANT_VERSE, "
                                     "MONTANT_DU, ELEVE_ID, ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, ?, ?)"));
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        const Currency prix = GlobalParams.PRIX_REPAS;
        int paiementId = 0, fraisId = 0;
        for (int i = 0; i < present.size(); ++i) {
            const int id = present[i]->ELEVE_ID;
            for (const QDate &d : days) {
                repas.bindValue(0, id);
                repas.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                run(repas);
            }
            Currency total = prix * (parMois[9] + parMois[10] + parMois[11]);
            if (i % 2 == 0) {
                paiement.bindValue(0, ++paiementId);
                paiement.bindValue(1, id);
                paiement.bindValue(2, (prix * parMois[9]).ToSqlText());
                paiement.bindValue(3, kYear);
                run(paiement);
                total -= prix * parMois[9];
            }
            auto ajoute = [&](const QString &remarque, Currency du, Currency verse) {
                frais.bindValue(0, ++fraisId);
                frais.bindValue(1, remarque);
                frais.bindValue(2, verse.ToSqlText());
                frais.bindValue(3, du.ToSqlText());
                frais.bindValue(4, id);
                frais.bindValue(5, kYear);
                run(frais);
            };
            if (i % 3 == 0) {
                ajoute(QStringLiteral("Excursion"), FactureBenchCentimes(1200), FactureBenchCentimes(200));
                total += FactureBenchCentimes(1000);
            }
            if (i % 5 == 0) {
                ajoute(QStringLiteral("Avance"), FactureBenchCentimes(-500), Currency());
                total -= FactureBenchCentimes(500);
            }
            attendus.insert(id, total);
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> present;
    QHash<int, Currency> attendus; // ELEVE_ID -> the November invoice's total
};

TBenchEnvCache<FactureBenchEnv, TdmComposant> g_factures;

// A wrong result fails the run (the smoke test), a slow one never does.
bool g_factureFausse = false;

void FactureBenchErreur(benchmark::State &state, const char *message)
{
    g_factureFausse = true;
    state.SkipWithError(message);
}

// The medians of the rounds: one round is the plain side then ours.
double FactureMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The plain side: the presences, monthly payments and legacy rows of the
// year, read by prepared statements of the driver in one transaction and
// added up per pupil (ten-thousandths).
QHash<int, qint64> FacturePlain()
{
    QHash<int, qint64> totaux;
    const qint64 prix = GlobalParams.PRIX_REPAS.Raw();
    QHash<int, int> payes; // ELEVE_ID -> bits of the paid months
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT ELEVE_ID, MOIS FROM PAIEMENTS WHERE ANNEE_SCOLAIRE = ?"));
    q.bindValue(0, kYear);
    q.exec();
    while (q.next())
        payes[q.value(0).toInt()] |= 1 << q.value(1).toInt();
    // Every presence of the table lies in the year.
    q.prepare(QStringLiteral("SELECT ELEVE_ID, DATE_MIDI FROM PRESENCES_REPAS"));
    q.exec();
    while (q.next()) {
        const int id = q.value(0).toInt();
        const int mois = q.value(1).toDateTime().date().month();
        if (mois <= kMoisFacture && mois >= 9 && !(payes.value(id) & (1 << mois)))
            totaux[id] += prix;
    }
    q.prepare(QStringLiteral("SELECT ELEVE_ID, MONTANT_DU, MONTANT_VERSE FROM FRAIS_ELEVE_OLD "
                             "WHERE ANNEE_SCOLAIRE = ?"));
    q.bindValue(0, kYear);
    q.exec();
    while (q.next()) {
        const qint64 du = Currency::FromVariant(q.value(1)).Raw(), verse = Currency::FromVariant(q.value(2)).Raw();
        if (du > verse)
            totaux[q.value(0).toInt()] += du - verse;
        if (du < 0)
            totaux[q.value(0).toInt()] += du;
    }
    db->Commit();
    return totaux;
}

void BM_FactureRepas(benchmark::State &state)
{
    FactureBenchEnv &env = g_factures.Get(int(state.range(0)));
    QHash<int, qint64> plain;
    QHash<int, Currency> totaux;
    std::vector<double> tempsPlain, tempsOurs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain = FacturePlain();
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        // Ours reads the year's presences, payments and legacy rows afresh.
        totaux.clear();
        env.ecole->Cache(TCacheEcole::PresencesRepas).Release();
        env.ecole->Cache(TCacheEcole::Paiements).Release();
        for (TEleve *e : env.present)
            e->FreeFraisEleve();
        t.restart();
        for (TEleve *e : env.present)
            totaux.insert(e->ELEVE_ID, CalculeFactureRepas(*env.ecole, *e, kMoisFacture).TotalGeneral());
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(tempsOurs.back());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ratio"] = FactureMediane(tempsOurs) / FactureMediane(tempsPlain);
    state.counters["plain_ms"] = FactureMediane(tempsPlain) * 1e3;
    for (auto it = env.attendus.cbegin(); it != env.attendus.cend(); ++it) {
        if (plain.value(it.key()) != it.value().Raw()) {
            FactureBenchErreur(state, "the plain rows do not give the invoices' totals");
            return;
        }
        if (totaux.value(it.key()) != it.value()) {
            FactureBenchErreur(state, "an invoice's total is not the one the data give");
            return;
        }
    }
}

BENCHMARK(BM_FactureRepas)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactureRepas)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactureRepas)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactureRepas)->Arg(9000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_factures.Reset(); });
    return g_factureFausse ? 1 : rc;
}

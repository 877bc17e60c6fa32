// What showing the meal account costs when the secretary selects 200 pupils
// in turn on the demo school (one class per 25 pupils): each of the 200
// pupils ate every weekday from September to June and paid ten times; the
// platform is off.
//
// BM_CompteRepas/pupils: each round runs the plain side, then ours.
// - plain: for each pupil, his meal rows of the year (every column) and the
//   sum of their cost, read by prepared statements of the driver;
// - ours (the "Time" column): for each pupil, his meals collection, the
//   account's tree and the balance, as the window builds them at a
//   selection. The year's payments are loaded once, before, for both sides
//   (the window shares the year's collection).
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares every pupil's meal rows and balance with the data and
// reports an error instead of a figure when one is wrong. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/FeesSchema.h"
#include "meals/Class_RepasEleves.h"
#include "meals/Class_RepasPaiements.h"
#include "meals/Class_TypesRepas.h"
#include "meals/CompteRepas.h"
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
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kCptBenchYear = 2024;
constexpr int kCptBenchPupilsPerClass = 25;
constexpr int kCptBenchSelected = 200;

Currency CptBenchCentimes(int c)
{
    return Currency::FromRaw(std::int64_t(c) * 100);
}

struct CompteRepasBenchEnv
{
    explicit CompteRepasBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kCptBenchPupilsPerClass, kCptBenchYear});
        {
            TTypesRepas types;
            auto *t = new TTypeRepas;
            t->LIBELLE = QStringLiteral("Repas chaud");
            t->TYPE_REPAS = kTypeRepasRepas;
            t->MONTANT = CptBenchCentimes(350);
            types.Add(t);
            types.Save();
            typeId = t->Id;
        }
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCptBenchYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie && choisis.size() < kCptBenchSelected)
                choisis << e;
        Write();
        ecole->GetRepasPaiements();
    }
    ~CompteRepasBenchEnv() { ecole.reset(); }

    void Write()
    {
        QList<QDate> days;
        for (QDate d(kCptBenchYear, 9, 2); d <= QDate(kCptBenchYear + 1, 6, 30); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days << d;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), paiement(db->Connection());
        repas.prepare(
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                           "COUT, FLG_REPAS_PRIS, PERSONNEL_ID, FLG_FACTURER, FLG_RESERVATION, "
                           "ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, ?, 1, 0, 0, 0, ?)"));
        paiement.prepare(QStringLiteral("INSERT INTO REPAS_PAIEMENT (REPAS_PAIEMENT_ID, ELEVE_ID, MONTANT, "
                                        "TYPE_PAIEMENT, DATE_PAIEMENT, PERSONNEL_ID, ANNEE_SCOLAIRE, "
                                        "FLG_REMBOURSEMENT, FLG_CPAS) VALUES (?, ?, ?, 0, ?, 0, ?, 0, 0)"));
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int repasId = 0, paiementId = 0;
        const Currency cout = CptBenchCentimes(350);
        for (TEleve *e : choisis) {
            for (const QDate &d : days) {
                repas.bindValue(0, ++repasId);
                repas.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                repas.bindValue(2, typeId);
                repas.bindValue(3, e->ELEVE_ID);
                repas.bindValue(4, cout.ToSqlText());
                repas.bindValue(5, kCptBenchYear);
                run(repas);
            }
            for (int m = 0; m < 10; ++m) {
                paiement.bindValue(0, ++paiementId);
                paiement.bindValue(1, e->ELEVE_ID);
                paiement.bindValue(2, CptBenchCentimes(7000).ToSqlText());
                paiement.bindValue(
                    3,
                    QDate(kCptBenchYear, 9, 1).addMonths(m).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                paiement.bindValue(4, kCptBenchYear);
                run(paiement);
            }
        }
        db->Commit();
        nbRepas = int(days.size());
        solde = CptBenchCentimes(70000) - cout * nbRepas;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QList<TEleve *> choisis;
    int typeId = 0;
    int nbRepas = 0;
    Currency solde;
};

TBenchEnvCache<CompteRepasBenchEnv, TdmComposant> g_comptesRepas;

bool g_compteRepasFaux = false;

double CptBenchMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Per pupil: rows read and the sum of their cost.
QHash<int, QPair<int, qint64>> CompteRepasPlain(const QList<TEleve *> &eleves)
{
    QHash<int, QPair<int, qint64>> lu;
    TDatabase *db = DataModule1->DBItm;
    QSqlQuery rows(db->Connection()), somme(db->Connection());
    rows.setForwardOnly(true);
    somme.setForwardOnly(true);
    rows.prepare(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID = ?"));
    somme.prepare(
        QStringLiteral("SELECT SUM(COUT) FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND ELEVE_ID = ?"));
    for (TEleve *e : eleves) {
        rows.bindValue(0, kCptBenchYear);
        rows.bindValue(1, e->ELEVE_ID);
        rows.exec();
        int n = 0;
        const int colonnes = rows.record().count();
        while (rows.next()) {
            for (int c = 0; c < colonnes; ++c)
                benchmark::DoNotOptimize(rows.value(c));
            ++n;
        }
        somme.bindValue(0, kCptBenchYear);
        somme.bindValue(1, e->ELEVE_ID);
        somme.exec();
        qint64 total = 0;
        if (somme.next())
            total = Currency::FromVariant(somme.value(0)).Raw();
        lu.insert(e->ELEVE_ID, {n, total});
    }
    return lu;
}

void BM_CompteRepas(benchmark::State &state)
{
    CompteRepasBenchEnv &env = g_comptesRepas.Get(int(state.range(0)));
    TRepasPaiements &paiements = *env.ecole->GetRepasPaiements();
    TTypesRepas *types = env.ecole->GetTypesRepas();
    QHash<int, QPair<int, qint64>> plain;
    QHash<int, QPair<int, Currency>> ours;
    std::vector<double> tempsPlain, tempsOurs;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain = CompteRepasPlain(env.choisis);
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        ours.clear();
        t.restart();
        for (TEleve *e : env.choisis) {
            TRepasElevesReduit repas(kCptBenchYear, e->ELEVE_ID, true, false);
            const TArbreCompteRepas arbre = ConstruitArbreCompteRepas(paiements, repas, types, e->ELEVE_ID);
            int n = 0;
            if (const TLigneCompteRepas *commandes = arbre.Section(kSectionCommandesRepas))
                for (const TLigneCompteRepas &mois : commandes->Enfants)
                    n += int(mois.Enfants.size());
            ours.insert(e->ELEVE_ID, {n, SoldesCompteRepas(*e).Balance});
        }
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(tempsOurs.back());
    }
    state.SetItemsProcessed(state.iterations() * env.choisis.size());
    state.counters["ratio"] = CptBenchMediane(tempsOurs) / CptBenchMediane(tempsPlain);
    state.counters["plain_ms"] = CptBenchMediane(tempsPlain) * 1e3;
    for (TEleve *e : env.choisis) {
        if (plain.value(e->ELEVE_ID).first != env.nbRepas || ours.value(e->ELEVE_ID).first != env.nbRepas) {
            g_compteRepasFaux = true;
            state.SkipWithError("a pupil's meal rows are not the ones written");
            return;
        }
        if (ours.value(e->ELEVE_ID).second != env.solde) {
            g_compteRepasFaux = true;
            state.SkipWithError("a pupil's balance is not the one the data give");
            return;
        }
    }
}

BENCHMARK(BM_CompteRepas)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompteRepas)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_comptesRepas.Reset(); });
    return g_compteRepasFaux ? 1 : rc;
}

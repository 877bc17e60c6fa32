// What the counter sales window's list costs: the counter customer's sales
// of a school year (n rows over the year, three meal types at two prices
// each, four cashiers), summed for the whole year with the cashier detail.
//
// BM_AchatsDirects/sales: each round runs the plain side, then ours.
// - plain: the same grouped select (type, price, cashier; count and sum) by
//   one prepared forward-only QSqlQuery with bound values, read into plain
//   records;
// - ours (the "Time" column): TAchatsDirects::Calcule, which also names the
//   types and the cashiers and lays out the groups.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Both sides' grand totals and counts are checked against the rows written;
// a difference reports an error and the run fails. The database is SQLite,
// or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/AchatDirectStat.h"
#include "kiosks/KiosksSchema.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeAchatsBench = 2024;

struct AchatsBenchEnv
{
    explicit AchatsBenchEnv(int ventes) : nombre(ventes)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({60, 0, kAnneeAchatsBench});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 6, 30, 16, 0, 0, 0));
        {
            TTypesRepas types;
            for (const char *libelle : {"Repas chaud", "Sandwich", "Potage"}) {
                auto *t = new TTypeRepas;
                t->LIBELLE = QString::fromUtf8(libelle);
                t->TYPE_REPAS = kTypeRepasRepas;
                t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
                types.Add(t);
                typeIds << 0;
            }
            types.Save();
            for (int i = 0; i < types.Count(); ++i)
                typeIds[i] = types.GetItem(i)->Id;
        }
        client = school.directPurchaseStaffId;
        for (int id : school.staffIds)
            if (id != school.archivedStaffId && id != client && caissiers.size() < 4)
                caissiers << id;
        // n sales, a day of the year each in turn, prices 2,50 or 3,00 by turn.
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery ins(db);
        ins.prepare(
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, ACHAT_BY_ID, "
                           "REPAS_TYPE_ID, DATE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, "
                           "ANNEE_SCOLAIRE) VALUES (?, 0, ?, ?, ?, ?, ?, 1, 1, ?)"));
        const QDate debut(2024, 9, 1);
        for (int i = 0; i < nombre; ++i) {
            const Currency prix =
                Currency::FromString(i % 2 ? QStringLiteral("3.00") : QStringLiteral("2.50"));
            ins.addBindValue(500000 + i);
            ins.addBindValue(client);
            ins.addBindValue(caissiers[i % caissiers.size()]);
            ins.addBindValue(typeIds[(i / 2) % typeIds.size()]);
            ins.addBindValue(debut.addDays(i % 300).toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
            ins.addBindValue(prix.ToDouble());
            ins.addBindValue(kAnneeAchatsBench);
            if (!ins.exec())
                throw Exception(ins.lastError().text());
            total += prix;
        }
        db.commit();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeAchatsBench, QString(), false,
                                         TDateTime(), std::nullopt, false);
        achats = std::make_unique<TAchatsDirects>(*ecole);
        filtre.Debut = TDateTime::EncodeDate(2024, 9, 1);
        filtre.Fin = TDateTime::EncodeDate(2025, 8, 31);
        filtre.Detail = true;
    }
    ~AchatsBenchEnv() { Clock::Reset(); }

    int nombre;
    int client = 0;
    QList<int> typeIds;
    QList<int> caissiers;
    Currency total;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    std::unique_ptr<TAchatsDirects> achats;
    TFiltreAchatDirect filtre;
};

TBenchEnvCache<AchatsBenchEnv, TdmComposant> g_achats;
bool g_achatsFaux = false;

struct AchatsPlainSomme
{
    int type, caissier, nombre;
    double prix, total;
};

// The plain side: the same grouped query, bound, read as it comes.
std::vector<AchatsPlainSomme> AchatsPlain(const AchatsBenchEnv &env)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT REPAS_TYPE_ID, COUT, ACHAT_BY_ID, COUNT(*), SUM(COUT) FROM REPAS_ELEVE "
                       "WHERE ANNEE_SCOLAIRE = ? AND PERSONNEL_ID = ? AND DATE_REPAS >= ? AND DATE_REPAS < ? "
                       "GROUP BY REPAS_TYPE_ID, COUT, ACHAT_BY_ID"));
    q.addBindValue(kAnneeAchatsBench);
    q.addBindValue(env.client);
    q.addBindValue(QStringLiteral("2024-09-01 00:00:00"));
    q.addBindValue(QStringLiteral("2025-09-01 00:00:00"));
    if (!q.exec())
        throw Exception(q.lastError().text());
    std::vector<AchatsPlainSomme> sommes;
    while (q.next())
        sommes.push_back({q.value(0).toInt(), q.value(2).toInt(), q.value(3).toInt(), q.value(1).toDouble(),
                          q.value(4).toDouble()});
    return sommes;
}

void BM_AchatsDirects(benchmark::State &state)
{
    AchatsBenchEnv &env = g_achats.Get(int(state.range(0)));
    std::vector<AchatsPlainSomme> plain;
    TStatAchatDirect nous;
    RunPlainBesideOurs(
        state, state.range(0), [&] { plain = AchatsPlain(env); },
        [&] { nous = env.achats->Calcule(env.filtre); });
    int plainNombre = 0;
    double plainTotal = 0;
    for (const AchatsPlainSomme &s : plain) {
        plainNombre += s.nombre;
        plainTotal += s.total;
    }
    int nosNombre = 0;
    for (const TGroupeAchatDirect &g : nous.Groupes)
        nosNombre += g.Quantite;
    if (plainNombre != env.nombre || Currency::FromDouble(plainTotal) != env.total) {
        g_achatsFaux = true;
        state.SkipWithError("the plain side did not count every sale");
    } else if (nosNombre != env.nombre || nous.TotalGeneral != env.total || nous.Groupes.size() != 6) {
        g_achatsFaux = true;
        state.SkipWithError("the statistics did not count every sale once");
    }
}

BENCHMARK(BM_AchatsDirects)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AchatsDirects)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_achats.Reset(); });
    return g_achatsFaux ? 1 : rc;
}

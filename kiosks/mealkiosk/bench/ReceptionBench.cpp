// What reading one person's reservations of today costs at the collection
// counter (mode 2), among the pupils of the school, each with a month of
// meals and two reservations of today (one with a supplement).
//
// BM_ReservationsDuJour/pupils: one round reads the reservations of every
// pupil once, each read timed alone, the plain side's read of the same pupil
// just before ours.
// - ours: LitReservationsDuJour (one bound statement, each row's text built
//   from the catalogue already loaded);
// - plain: a prepared QSqlQuery of the same columns and rows, each row's
//   label and supplement label looked up in a hash of the catalogue.
// Counters: "median_ms" of our reads, "plain_median_ms", "ratio" (our median
// / the plain median). A read that does not find the pupil's two rows
// reports an error instead of a figure and the run fails. SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/mealkiosk/ReceptionBorne.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRecBenchAnnee = 2024;
const QString kRecBenchJour = QStringLiteral("2025-01-15 00:00:00");

void RecBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

int RecBenchType(const char *libelle, int typeRepas, int typeSupplement)
{
    TTypesRepas types;
    auto *t = new TTypeRepas;
    t->LIBELLE = QString::fromUtf8(libelle);
    t->TYPE_REPAS = std::uint8_t(typeRepas);
    t->TYPE_SUPPLEMENT = std::uint8_t(typeSupplement);
    t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
    t->FLG_RESTO = t->FLG_EXTERNE = t->FLG_INTERNE = t->FLG_FACTURER = t->FLG_PERSONNEL = true;
    types.Add(t);
    types.Save();
    return t->Id;
}

struct RecBenchEnv
{
    explicit RecBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kRecBenchAnnee});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 0, 0, 0));
        GlobalParams.ANNEE = kRecBenchAnnee;
        repas = RecBenchType("Repas chaud", kTypeRepasRepas, 0);
        sandwich = RecBenchType("Sandwich", kTypeRepasSandwich, 0);
        sauce = RecBenchType("Sauce", kTypeRepasSandwich, 2);
        Lignes();
        types = std::make_unique<TTypesRepas>();
        for (int id : {repas, sandwich, sauce})
            if (const TTypeRepas *t = types->FindById(id))
                libelles.insert(id, t->LIBELLE);
        nue = std::make_unique<QSqlQuery>(DataModule1->DBItm->Connection());
        nue->setForwardOnly(true);
        nue->prepare(QStringLiteral(
            "SELECT REPAS_ELEVE_ID, REPAS_TYPE_ID, FLG_REPAS_PRIS, CODE_RANGEE, NUMERO, TYPE_SUPPLEMENT_1, "
            "TYPE_SUPPLEMENT_2, TYPE_SUPPLEMENT_3, TYPE_SUPPLEMENT_4, TYPE_SUPPLEMENT_5, TYPE_SUPPLEMENT_6, "
            "TYPE_SUPPLEMENT_7, TYPE_SUPPLEMENT_8, TYPE_SUPPLEMENT_9, TYPE_SUPPLEMENT_10 FROM REPAS_ELEVE "
            "WHERE ELEVE_ID = ? AND DATE_REPAS = ? AND FLG_RESERVATION = 1 ORDER BY REPAS_ELEVE_ID"));
    }
    ~RecBenchEnv()
    {
        nue.reset();
        Clock::Reset();
    }

    // A meal a school day for every pupil from 16 December to 14 January,
    // then today's two reservations, the sandwich with its sauce.
    void Lignes()
    {
        QStringList jours;
        for (QDate d(2024, 12, 16); d <= QDate(2025, 1, 14); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                jours << d.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery c(db);
        const int total = int(school.studentIds.size() * (jours.size() + 2));
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        c.addBindValue(total);
        RecBenchExec(c);
        c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        RecBenchExec(c);
        int id = (c.next() ? c.value(0).toInt() : 0) - total;
        QSqlQuery ins(db);
        ins.prepare(
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                           "DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, "
                           "FLG_FACTURER, ANNEE_SCOLAIRE, CODE_RANGEE, NUMERO, TYPE_SUPPLEMENT_1) VALUES (?, ?, 0, "
                           "?, ?, '1899-12-30 12:00:00', 3.5, ?, 1, 1, 0, ?, 'B', ?, ?)"));
        auto ligne = [&](int eleve, int type, const QString &jour, int pris, int numero, int supplement) {
            ins.addBindValue(++id);
            ins.addBindValue(eleve);
            ins.addBindValue(type);
            ins.addBindValue(jour);
            ins.addBindValue(pris);
            ins.addBindValue(kRecBenchAnnee);
            ins.addBindValue(numero);
            ins.addBindValue(supplement);
            RecBenchExec(ins);
        };
        int numero = 0;
        for (int eleve : std::as_const(school.studentIds)) {
            for (const QString &jour : std::as_const(jours))
                ligne(eleve, repas, jour, 1, 0, 0);
            ligne(eleve, repas, kRecBenchJour, 0, ++numero, 0);
            ligne(eleve, sandwich, kRecBenchJour, 0, ++numero, sauce);
        }
        db.commit();
    }

    // The plain read: the same rows, their labels from the catalogue.
    int Nue(int eleve)
    {
        nue->addBindValue(eleve);
        nue->addBindValue(kRecBenchJour);
        RecBenchExec(*nue);
        int n = 0;
        while (nue->next()) {
            QString texte = libelles.value(nue->value(1).toInt());
            if (const int sup = nue->value(5).toInt())
                texte += QStringLiteral(" + ") + libelles.value(sup);
            benchmark::DoNotOptimize(nue->value(0).toInt());
            benchmark::DoNotOptimize(nue->value(2).toInt());
            benchmark::DoNotOptimize(nue->value(3).toString() + QString::number(nue->value(4).toInt()));
            benchmark::DoNotOptimize(texte);
            ++n;
        }
        return n;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    int repas = 0, sandwich = 0, sauce = 0;
    std::unique_ptr<TTypesRepas> types;
    QHash<int, QString> libelles;
    std::unique_ptr<QSqlQuery> nue;
};

TBenchEnvCache<RecBenchEnv, TdmComposant> g_reception;
bool g_receptionFaux = false;

void BM_ReservationsDuJour(benchmark::State &state)
{
    RecBenchEnv &env = g_reception.Get(int(state.range(0)));
    std::vector<double> nos, nus;
    bool faux = false;
    for (auto _ : state) {
        double tour = 0;
        for (int eleve : std::as_const(env.school.studentIds)) {
            QElapsedTimer t;
            t.start();
            const int nues = env.Nue(eleve);
            nus.push_back(t.nsecsElapsed() / 1e9);
            t.restart();
            const QList<TReservationDuJour> liste =
                LitReservationsDuJour(eleve, true, Clock::Today(), false, *env.types);
            nos.push_back(t.nsecsElapsed() / 1e9);
            tour += nos.back();
            faux = faux || nues != 2 || liste.size() != 2 || liste.at(1).Texte != QStringLiteral("Sandwich + Sauce");
        }
        state.SetIterationTime(tour);
    }
    state.SetItemsProcessed(int64_t(nos.size()));
    state.counters["median_ms"] = BenchMedian(nos) * 1e3;
    state.counters["plain_median_ms"] = BenchMedian(nus) * 1e3;
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
    if (faux || nos.empty()) {
        g_receptionFaux = true;
        state.SkipWithError("a pupil's two reservations of today were not read");
    }
}

BENCHMARK(BM_ReservationsDuJour)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReservationsDuJour)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_reception.Reset(); });
    return g_receptionFaux ? 1 : rc;
}

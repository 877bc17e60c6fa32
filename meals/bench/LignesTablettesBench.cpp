// What the year's meal balances and the tablets' full student lines cost on
// the demo school (one class per 25 pupils) with a month of meals: every
// present pupil eats each weekday of September and has paid once; one
// pupil in two has a photo.
//
// - BM_BareRows/pupils: the rows both read (meals, payments, addresses,
//   photos), fetched by plain queries and summed per pupil.
// - BM_ChargeSoldesRepas/pupils: the year's balance pass.
// - BM_LignesTabletteCompletes/pupils: the full tablet lines of both sites.
//
// Each should stay within three times the bare rows of its size, and grow
// linearly from 1,000 to 3,000 pupils: compare the "Time" columns. Each
// benchmark checks every balance against the one the month's data give and
// reports an error instead of a figure when one is wrong; the run then fails.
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
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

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

void BM_BareRows(benchmark::State &state)
{
    LignesBenchEnv &env = LignesEnv(int(state.range(0)));
    QHash<int, double> sommes;
    int adresses = 0, photos = 0;
    for (auto _ : state) {
        sommes.clear();
        adresses = photos = 0;
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ELEVE_ID, COUT FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ?"));
        q.bindValue(0, kYear);
        q.exec();
        while (q.next())
            sommes[q.value(0).toInt()] -= q.value(1).toDouble();
        q.prepare(QStringLiteral("SELECT ELEVE_ID, MONTANT FROM REPAS_PAIEMENT WHERE ANNEE_SCOLAIRE = ?"));
        q.bindValue(0, kYear);
        q.exec();
        while (q.next())
            sommes[q.value(0).toInt()] += q.value(1).toDouble();
        q.exec(QStringLiteral("SELECT * FROM ADRESSE"));
        while (q.next())
            ++adresses;
        q.exec(QStringLiteral("SELECT ELEVE_ID, DATE_MODIF FROM PHOTO_ELEVE"));
        while (q.next())
            ++photos;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    for (auto it = env.attendus.cbegin(); it != env.attendus.cend(); ++it)
        if (Currency::FromDouble(sommes.value(it.key())) != it.value()) {
            LignesBenchErreur(state, "the bare rows do not give the month's balances");
            return;
        }
    if (adresses == 0 || photos == 0)
        LignesBenchErreur(state, "the bare rows read no address or no photo");
}

void BM_ChargeSoldesRepas(benchmark::State &state)
{
    LignesBenchEnv &env = LignesEnv(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        for (auto it = env.attendus.cbegin(); it != env.attendus.cend(); ++it)
            env.ecole->GetEleveById(it.key())->SoldeRepasCache = Currency::FromInt(-999);
        state.ResumeTiming();
        env.ecole->ChargeSoldesRepas();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
    for (auto _ : state) {
        env.ecole->GetLignesTabletteCompletes(env.school.secondarySite, secondaire);
        env.ecole->GetLignesTabletteCompletes(env.school.fundamentalSite, fondamental);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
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
BENCHMARK(BM_BareRows)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeSoldesRepas)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRows)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeSoldesRepas)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareRows)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChargeSoldesRepas)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LignesTabletteCompletes)->Arg(3000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_lignes.Reset(); });
    return g_resultatFaux ? 1 : rc;
}

// What the orders overview's refresh costs over a month: every present pupil
// of the demo school ate every weekday of January 2025, a quarter of the rows
// are reservations still to serve, and a pupil in ten was absent a morning
// of each week; the platform is off.
//
// BM_CommandeRepas/pupils: each round runs the plain side, then ours.
// - plain: the month's meal rows (every column) and the absence rows of the
//   month, read by prepared statements of the driver in one transaction;
// - ours (the "Time" column): the period's collection, the five meal groups,
//   the reservation list with the absence texts and the class list, as the
//   window builds them at a refresh.
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// The check compares the rows counted and listed with the data written and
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
#include "meals/Class_TypesRepas.h"
#include "meals/CommandeRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kCmdBenchYear = 2024;
constexpr int kCmdBenchPupilsPerClass = 25;

struct CommandeRepasBenchEnv
{
    explicit CommandeRepasBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kCmdBenchPupilsPerClass, kCmdBenchYear});
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.ABS_AM_FIN = 4;
        GlobalParams.ABS_PM_DEB = 5;
        {
            TTypesRepas types;
            auto *t = new TTypeRepas;
            t->LIBELLE = QStringLiteral("Repas chaud");
            t->TYPE_REPAS = kTypeRepasRepas;
            t->MONTANT = Currency::FromRaw(35000);
            types.Add(t);
            types.Save();
            typeId = t->Id;
        }
        auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCmdBenchYear, QString(), false, TDateTime(),
                                              std::nullopt, false);
        for (int id : school.studentIds)
            if (TEleve *e = ecole->GetEleveById(id); e && !e->FlgSortie)
                eleves << id;
        Write();
    }

    void Write()
    {
        QList<QDate> days;
        for (QDate d(2025, 1, 1); d <= QDate(2025, 1, 31); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                days << d;
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery repas(db->Connection()), absence(db->Connection());
        repas.prepare(
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, DATE_REPAS, REPAS_TYPE_ID, ELEVE_ID, "
                           "COUT, FLG_REPAS_PRIS, PERSONNEL_ID, FLG_FACTURER, FLG_RESERVATION, "
                           "ANNEE_SCOLAIRE) VALUES (?, ?, ?, ?, ?, ?, 0, 0, ?, ?)"));
        absence.prepare(QStringLiteral(
            "INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE) VALUES (?, ?, ?, 1)"));
        auto run = [db](QSqlQuery &q) {
            if (!q.exec()) {
                db->Rollback();
                throw Exception(q.lastError().text());
            }
        };
        int repasId = 0;
        for (int i = 0; i < eleves.size(); ++i) {
            const bool reserve = i % 4 == 0;
            for (const QDate &d : days) {
                repas.bindValue(0, ++repasId);
                repas.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                repas.bindValue(2, typeId);
                repas.bindValue(3, eleves[i]);
                repas.bindValue(4, Currency::FromRaw(35000).ToSqlText());
                repas.bindValue(5, reserve ? 0 : 1);
                repas.bindValue(6, reserve ? 1 : 0);
                repas.bindValue(7, kCmdBenchYear);
                run(repas);
                if (reserve)
                    ++reservations;
                if (i % 10 == 0 && d.dayOfWeek() == 2)
                    for (int p = 1; p <= 4; ++p) {
                        absence.bindValue(0, eleves[i]);
                        absence.bindValue(1, d.toString(QStringLiteral("yyyy-MM-dd 00:00:00")));
                        absence.bindValue(2, p);
                        run(absence);
                    }
            }
        }
        db->Commit();
        lignes = repasId;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QList<int> eleves;
    int typeId = 0;
    int lignes = 0;
    int reservations = 0;
};

TBenchEnvCache<CommandeRepasBenchEnv, TdmComposant> g_commandesRepas;

bool g_commandeRepasFaux = false;

double CmdBenchMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

const TDateTime kCmdBenchDebut = TDateTime::EncodeDate(2025, 1, 1);
const TDateTime kCmdBenchFin = TDateTime::EncodeDate(2025, 1, 31);

// The meal rows and the absence rows of the month.
int CommandeRepasPlain()
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery rows(db->Connection()), absences(db->Connection());
    rows.setForwardOnly(true);
    absences.setForwardOnly(true);
    rows.prepare(QStringLiteral(
        "SELECT * FROM REPAS_ELEVE WHERE ANNEE_SCOLAIRE = ? AND DATE_REPAS >= ? AND DATE_REPAS <= ?"));
    absences.prepare(QStringLiteral("SELECT * FROM ABSENCES WHERE DATE_ABS >= ? AND DATE_ABS <= ?"));
    rows.bindValue(0, kCmdBenchYear);
    rows.bindValue(1, QStringLiteral("2025-01-01 00:00:00"));
    rows.bindValue(2, QStringLiteral("2025-01-31 00:00:00"));
    rows.exec();
    int n = 0;
    const int colonnes = rows.record().count();
    while (rows.next()) {
        for (int c = 0; c < colonnes; ++c)
            benchmark::DoNotOptimize(rows.value(c));
        ++n;
    }
    absences.bindValue(0, QStringLiteral("2025-01-01 00:00:00"));
    absences.bindValue(1, QStringLiteral("2025-01-31 00:00:00"));
    absences.exec();
    const int colonnesAbs = absences.record().count();
    while (absences.next())
        for (int c = 0; c < colonnesAbs; ++c)
            benchmark::DoNotOptimize(absences.value(c));
    db->Commit();
    return n;
}

void BM_CommandeRepas(benchmark::State &state)
{
    CommandeRepasBenchEnv &env = g_commandesRepas.Get(int(state.range(0)));
    std::vector<double> tempsPlain, tempsOurs;
    int lusPlain = 0, comptes = 0, listees = 0, classees = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        lusPlain = CommandeRepasPlain();
        tempsPlain.push_back(double(t.nsecsElapsed()) / 1e9);
        // The year as the main window holds it: loaded once, its registers read again at each refresh.
        auto ecole = std::make_unique<TEcole>(QStringLiteral("0"), kCmdBenchYear, QString(), false, TDateTime(),
                                              std::nullopt, false);
        TTypesRepas *types = ecole->GetTypesRepas();
        t.restart();
        TRepasEleveByDate repas(kCmdBenchYear, kCmdBenchDebut, kCmdBenchFin, false);
        const TGroupesCommandeRepas groupes =
            ConstruitGroupesRepas(*ecole, repas, *types, TFiltreCommandeRepas::Tous(kCmdBenchDebut, kCmdBenchFin));
        const TListeReservationsRepas liste =
            ConstruitListeReservations(*ecole, repas, *types, kCmdBenchDebut, kCmdBenchFin, {});
        const QList<TEntreeClasseRepas> classes =
            ConstruitListeClassesRepas(*ecole, repas, *types, kCmdBenchDebut, kCmdBenchFin);
        tempsOurs.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(tempsOurs.back());
        comptes = 0;
        for (const TGroupeLignesCommande &g : groupes.Groupes)
            for (const TLigneGroupeCommande &l : g.Lignes)
                comptes += l.Quantite;
        listees = liste.Count();
        classees = 0;
        for (const TEntreeClasseRepas &c : classes)
            classees += int(c.Repas.size());
        benchmark::DoNotOptimize(liste);
    }
    state.SetItemsProcessed(state.iterations() * env.lignes);
    state.counters["ratio"] = CmdBenchMediane(tempsOurs) / CmdBenchMediane(tempsPlain);
    state.counters["plain_ms"] = CmdBenchMediane(tempsPlain) * 1e3;
    if (lusPlain != env.lignes || comptes != env.lignes || listees != env.reservations ||
        classees != env.reservations) {
        g_commandeRepasFaux = true;
        state.SkipWithError("the rows counted or listed are not the ones written");
    }
}

// Several rounds even at 3,000 pupils: the first one reads a cold database.
BENCHMARK(BM_CommandeRepas)->Arg(1000)->UseManualTime()->MinTime(2.0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandeRepas)->Arg(3000)->UseManualTime()->MinTime(4.0)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_commandesRepas.Reset(); });
    return g_commandeRepasFaux ? 1 : rc;
}

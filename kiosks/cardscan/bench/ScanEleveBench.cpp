// What one scan at the card-scan kiosk costs, from the code read to the
// result on the home screen (mode 0: the kiosk's meal recorded at once),
// among the pupils of the school, each with a month of meals.
//
// BM_ScanEnLigne/pupils and BM_ScanHorsLigne/pupils: one round is a scan for
// a third of the pupils (1,000 of 3,000), each scan timed alone, the plain
// side's scan of another pupil just before ours. Between rounds the day's
// rows and movement file are emptied (untimed).
// - online, ours: TControleurScan::HandleScan (the meal types read again,
//   the person's meals, live balance, already-ordered test, day-file line,
//   row in the money lock); plain: prepared QSqlQuery lookup of the
//   card's pupil, read of that pupil's rows of the year, and the same meal
//   row inserted with its identifier drawn, in one transaction;
// - offline, ours: the same scan on a kiosk started from its table files;
//   plain: the pupil's row read from the table file with the SQLite driver
//   and the movement line appended and synced.
// Counters: "median_ms" and "p99_ms" of our scans, "plain_median_ms",
// "ratio" (our median / the plain median). A scan not recorded reports an
// error instead of a figure and the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/TextRoutines.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/cardscan/ControleurScan.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TFileTable.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kCardScanBenchAnnee = 2024;
const QString kCardScanBenchJour = QStringLiteral("2025-01-15 00:00:00");
const QString kCardScanBenchConnexion = QStringLiteral("cardscan-bench-cache");

double CardScanBenchCentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

void CardScanBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct CardScanBenchEnv
{
    explicit CardScanBenchEnv(int eleves) : nombre(eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kCardScanBenchAnnee});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 0, 0, 0));
        GlobalParams.ANNEE = kCardScanBenchAnnee;
        GlobalParams.FLG_TARIF = false;
        GlobalParams.REPA_LIMIT = -100000;
        GlobalParams.CODE_BORNE = 0;
        GlobalParams.BORNE_EXTE = GlobalParams.BORNE_INTE = GlobalParams.BORNE_FACT =
            GlobalParams.BORNE_PERS = 1;
        {
            TTypesRepas types;
            auto *t = new TTypeRepas;
            t->LIBELLE = QStringLiteral("Repas chaud");
            t->TYPE_REPAS = kTypeRepasRepas;
            t->MONTANT = Currency::FromString(QStringLiteral("3.50"));
            t->FLG_RESTO = t->FLG_EXTERNE = t->FLG_INTERNE = t->FLG_FACTURER = t->FLG_PERSONNEL = true;
            types.Add(t);
            types.Save();
            typeId = t->Id;
        }
        UnMois();
        dossier = std::make_unique<QTemporaryDir>();
        KioskIniFile ini(dossier->path() + QStringLiteral("/ParametreRepas.ini"));
        ini.WriteString(QStringLiteral("Mode"), QStringLiteral("0"));
        ini.WriteInteger(QStringLiteral("TypeRepas"), typeId);
        ini.WriteString(QStringLiteral("LibelleRepas"), QStringLiteral("Repas chaud"));
        ini.Save();
        enLigne = std::make_unique<TControleurScan>(dossier->path());
        if (!enLigne->Start(false))
            throw Exception(enLigne->StartMessage());
        const TFileTable &t = enLigne->Cache().Eleves();
        for (int r = 0; r < t.RecordCount(); ++r)
            if (const QString m = t.AsString(r, QStringLiteral("MATRICULE")); !m.isEmpty())
                codes << m;
        cartes = std::min<int>(int(codes.size()) / 2, nombre / 3);
        ligneNue = dossier->path() + QStringLiteral("/nu.csv");
    }
    ~CardScanBenchEnv()
    {
        horsLigne.reset();
        enLigne.reset();
        if (QSqlDatabase::contains(kCardScanBenchConnexion)) {
            QSqlDatabase::database(kCardScanBenchConnexion).close();
            QSqlDatabase::removeDatabase(kCardScanBenchConnexion);
        }
        Clock::Reset();
    }

    // A meal a school day for every pupil, from 16 December to 14 January.
    void UnMois()
    {
        QStringList jours;
        for (QDate d(2024, 12, 16); d <= QDate(2025, 1, 14); d = d.addDays(1))
            if (d.dayOfWeek() <= 5)
                jours << d.toString(Qt::ISODate) + QStringLiteral(" 00:00:00");
        QSqlDatabase db = DataModule1->DBItm->Connection();
        db.transaction();
        QSqlQuery c(db);
        const int total = int(school.studentIds.size() * jours.size());
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + ? WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        c.addBindValue(total);
        CardScanBenchExec(c);
        c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        CardScanBenchExec(c);
        int id = (c.next() ? c.value(0).toInt() : 0) - total;
        QSqlQuery ins(db);
        ins.prepare(
            QStringLiteral("INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
                           "DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, "
                           "FLG_FACTURER, ANNEE_SCOLAIRE) VALUES (?, ?, 0, ?, ?, '1899-12-30 12:00:00', 3.5, "
                           "1, 1, 1, 0, ?)"));
        for (int eleve : std::as_const(school.studentIds))
            for (const QString &jour : std::as_const(jours)) {
                ins.addBindValue(++id);
                ins.addBindValue(eleve);
                ins.addBindValue(typeId);
                ins.addBindValue(jour);
                ins.addBindValue(kCardScanBenchAnnee);
                CardScanBenchExec(ins);
            }
        db.commit();
    }

    TControleurScan &HorsLigne()
    {
        if (!horsLigne) {
            horsLigne = std::make_unique<TControleurScan>(dossier->path());
            if (!horsLigne->Start(true))
                throw Exception(horsLigne->StartMessage());
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kCardScanBenchConnexion);
            db.setDatabaseName(dossier->path() + QLatin1Char('/') + QLatin1String(TCacheScan::FichierEleves));
            if (!db.open())
                throw Exception(db.lastError().text());
        }
        return *horsLigne;
    }

    // The day as it was before the round.
    void Remet()
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("DELETE FROM REPAS_ELEVE WHERE DATE_REPAS = ?"));
        q.addBindValue(kCardScanBenchJour);
        CardScanBenchExec(q);
        QFile::remove(enLigne->Journal().MovementFilePath(Clock::Today()));
        QFile::remove(ligneNue);
    }

    int LignesDuJour() const
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE DATE_REPAS = ?"));
        q.addBindValue(kCardScanBenchJour);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The plain scan online: the pupil, his rows, the row of his meal.
    void CardScanNuEnLigne(const QString &code)
    {
        QSqlDatabase db = DataModule1->DBItm->Connection();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = ?"));
        q.addBindValue(code);
        CardScanBenchExec(q);
        const int eleve = q.next() ? q.value(0).toInt() : 0;
        q.prepare(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"));
        q.addBindValue(eleve);
        q.addBindValue(kCardScanBenchAnnee);
        CardScanBenchExec(q);
        int lignes = 0;
        while (q.next())
            ++lignes;
        benchmark::DoNotOptimize(lignes);
        db.transaction();
        QSqlQuery c(db);
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        CardScanBenchExec(c);
        c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        CardScanBenchExec(c);
        const int id = c.next() ? c.value(0).toInt() : 0;
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral(
            "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
            "DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, "
            "FLG_FACTURER, ANNEE_SCOLAIRE, DATE_REPAS_PRIS, DATE_ENREGISTREMENT, MACHINE_PRIS, "
            "VERSION_QUIO, BORNE_ID) VALUES (?, ?, 0, ?, ?, '1899-12-30 12:00:00', 3.5, 1, 1, "
            "0, 0, ?, '2025-01-15 12:00:00', '2025-01-15 12:00:00', 'BORNE-BENCH', '1.0', 0)"));
        ins.addBindValue(id);
        ins.addBindValue(eleve);
        ins.addBindValue(typeId);
        ins.addBindValue(kCardScanBenchJour);
        ins.addBindValue(kCardScanBenchAnnee);
        if (!ins.exec()) {
            db.rollback();
            throw Exception(ins.lastError().text());
        }
        db.commit();
    }

    // The plain scan offline: the pupil's row of the cache file, the line appended and synced.
    void CardScanNuHorsLigne(const QString &code)
    {
        QSqlQuery q(QSqlDatabase::database(kCardScanBenchConnexion));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT C0, C8 FROM ROWS WHERE C4 = ?"));
        q.addBindValue(code);
        CardScanBenchExec(q);
        if (!q.next())
            throw Exception(QStringLiteral("élève absent du fichier de la borne"));
        QFile f(ligneNue);
        if (!f.open(QIODevice::Append))
            throw Exception(f.errorString());
        f.write(QStringLiteral("%1;%2;15/01/2025;12:00:00\r\n").arg(code).arg(typeId).toLatin1());
        f.flush();
        ::fsync(f.handle());
        f.close();
    }

    int nombre;
    int typeId = 0;
    int cartes = 0;
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<QTemporaryDir> dossier;
    std::unique_ptr<TControleurScan> enLigne;
    std::unique_ptr<TControleurScan> horsLigne;
    QStringList codes;
    QString ligneNue;
};

TBenchEnvCache<CardScanBenchEnv, TdmComposant> g_cardScan;
bool g_cardScanFaux = false;

void CardScanBench(benchmark::State &state, bool horsLigne)
{
    CardScanBenchEnv &env = g_cardScan.Get(int(state.range(0)));
    TControleurScan &borne = horsLigne ? env.HorsLigne() : *env.enLigne;
    std::vector<double> nos, nus;
    bool faux = false;
    for (auto _ : state) {
        env.Remet();
        double tour = 0;
        for (int i = 0; i < env.cartes; ++i) {
            QElapsedTimer t;
            t.start();
            if (horsLigne)
                env.CardScanNuHorsLigne(env.codes[env.cartes + i]);
            else
                env.CardScanNuEnLigne(env.codes[env.cartes + i]);
            nus.push_back(t.nsecsElapsed() / 1e9);
            t.restart();
            const TIssueScan issue = borne.HandleScan(env.codes[i]);
            const bool montre = borne.Resultat().Visible;
            nos.push_back(t.nsecsElapsed() / 1e9);
            tour += nos.back();
            faux = faux || issue != TIssueScan::Enregistre || !montre;
        }
        state.SetIterationTime(tour);
        if (!horsLigne && env.LignesDuJour() != 2 * env.cartes)
            faux = true;
    }
    state.SetItemsProcessed(int64_t(nos.size()));
    state.counters["median_ms"] = BenchMedian(nos) * 1e3;
    state.counters["p99_ms"] = CardScanBenchCentile(nos, 0.99) * 1e3;
    state.counters["plain_median_ms"] = BenchMedian(nus) * 1e3;
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
    if (faux || borne.Offline() != horsLigne) {
        g_cardScanFaux = true;
        state.SkipWithError("a scan was not recorded as the kiosk's meal");
    }
}

void BM_ScanEnLigne(benchmark::State &state)
{
    CardScanBench(state, false);
}

void BM_ScanHorsLigne(benchmark::State &state)
{
    CardScanBench(state, true);
}

BENCHMARK(BM_ScanEnLigne)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanHorsLigne)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEnLigne)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanHorsLigne)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_cardScan.Reset(); });
    return g_cardScanFaux ? 1 : rc;
}

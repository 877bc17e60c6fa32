// What one card read at the card-scan kiosk costs on its screen, from the
// code handed over by the card reader to the result drawn on the home screen
// (mode 0: the kiosk's meal recorded at once), among the pupils of the
// school, each with a month of meals.
//
// BM_EcranEnLigne/pupils and BM_EcranHorsLigne/pupils: one round is a card
// for a third of the pupils (1,000 of 3,000), each timed alone, the plain
// side's scan of another pupil just before ours. Between rounds the day's
// rows and day file are emptied (untimed).
// - online, ours: the window's reader handing the code over (what Enter
//   does), the controller's scan (meal types read again, the person's
//   meals, balance, day-file line, row saved in the money lock) and the home
//   screen's labels and photo drawn; plain: prepared QSqlQuery lookup of the
//   card's pupil, read of that pupil's rows of the year, and the same meal
//   row inserted with its identifier drawn, in one transaction;
// - offline, ours: the same on a window started from its files; plain: the
//   pupil's row read from the table file with the SQLite driver and the
//   line appended and synced.
// Counters: "median_ms" and "p99_ms" of our scans, "plain_median_ms",
// "ratio" (our median / the plain median). A card not served reports an
// error instead of a figure and the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/cardscan/ui/Frm_ScanEleve.h"
#include "kiosks/ui/LecteurCarte.h"
#include "meals/Class_TypesRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platform/TFileTable.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kEcranBenchAnnee = 2024;
const QString kEcranBenchJour = QStringLiteral("2025-01-15 00:00:00");
const QString kEcranBenchConnexion = QStringLiteral("ecran-bench-fichier");

double EcranBenchCentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[std::min(v.size() - 1, size_t(double(v.size()) * p))];
}

void EcranBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct EcranBenchEnv
{
    explicit EcranBenchEnv(int eleves) : nombre(eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kEcranBenchAnnee});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 0, 0, 0));
        GlobalParams.ANNEE = kEcranBenchAnnee;
        GlobalParams.FLG_TARIF = false;
        DataModule1->SetParameter(QStringLiteral("REPA_LIMIT"), QStringLiteral("-100000"));
        DataModule1->SetParameter(QStringLiteral("CODE_BORNE"), QStringLiteral("0"));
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
        enLigne = Ouvre(false);
        const TFileTable &t = enLigne->Controleur().Cache().Eleves();
        for (int r = 0; r < t.RecordCount(); ++r)
            if (const QString m = t.AsString(r, QStringLiteral("MATRICULE")); !m.isEmpty())
                codes << m;
        cartes = std::min<int>(int(codes.size()) / 2, nombre / 3);
        ligneNue = dossier->path() + QStringLiteral("/nu.csv");
    }
    ~EcranBenchEnv()
    {
        horsLigne.reset();
        enLigne.reset();
        if (QSqlDatabase::contains(kEcranBenchConnexion)) {
            QSqlDatabase::database(kEcranBenchConnexion).close();
            QSqlDatabase::removeDatabase(kEcranBenchConnexion);
        }
        Clock::Reset();
    }

    std::unique_ptr<TFrmScanEleve> Ouvre(bool offline)
    {
        auto w = std::make_unique<TFrmScanEleve>(dossier->path());
        w->Controleur().Ini().Poste = {QStringLiteral("00-AA-BB-CC-DD-EF"), QStringLiteral("cantine"),
                                       QStringLiteral("BORNE-SCAN-BENCH"), QStringLiteral("1.0")};
        w->resize(1280, 800);
        w->show();
        if (!w->StartKiosk(offline))
            throw Exception(w->StartMessage());
        // The result stays: the timers are not what is measured.
        w->Timer1->setInterval(3600000);
        return w;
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
        EcranBenchExec(c);
        c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        EcranBenchExec(c);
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
                ins.addBindValue(kEcranBenchAnnee);
                EcranBenchExec(ins);
            }
        db.commit();
    }

    TFrmScanEleve &HorsLigne()
    {
        if (!horsLigne) {
            horsLigne = Ouvre(true);
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kEcranBenchConnexion);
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
        q.addBindValue(kEcranBenchJour);
        EcranBenchExec(q);
        QFile::remove(enLigne->Controleur().Journal().MovementFilePath(Clock::Today()));
        QFile::remove(ligneNue);
    }

    int LignesDuJour() const
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM REPAS_ELEVE WHERE DATE_REPAS = ?"));
        q.addBindValue(kEcranBenchJour);
        q.exec();
        return q.next() ? q.value(0).toInt() : -1;
    }

    // The plain scan online: the pupil, his rows, the row of his meal.
    void ScanNuEnLigne(const QString &code)
    {
        QSqlDatabase db = DataModule1->DBItm->Connection();
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT ELEVE_ID FROM ELEVES WHERE MATRICULE = ?"));
        q.addBindValue(code);
        EcranBenchExec(q);
        const int eleve = q.next() ? q.value(0).toInt() : 0;
        q.prepare(QStringLiteral("SELECT * FROM REPAS_ELEVE WHERE ELEVE_ID = ? AND ANNEE_SCOLAIRE = ?"));
        q.addBindValue(eleve);
        q.addBindValue(kEcranBenchAnnee);
        EcranBenchExec(q);
        int lignes = 0;
        while (q.next())
            ++lignes;
        benchmark::DoNotOptimize(lignes);
        db.transaction();
        QSqlQuery c(db);
        c.prepare(QStringLiteral("UPDATE COUNTERS SET VALUE = VALUE + 1 WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        EcranBenchExec(c);
        c.prepare(QStringLiteral("SELECT VALUE FROM COUNTERS WHERE TABLE_NAME = 'REPAS_ELEVE'"));
        EcranBenchExec(c);
        const int id = c.next() ? c.value(0).toInt() : 0;
        QSqlQuery ins(db);
        ins.prepare(QStringLiteral(
            "INSERT INTO REPAS_ELEVE (REPAS_ELEVE_ID, ELEVE_ID, PERSONNEL_ID, REPAS_TYPE_ID, "
            "DATE_REPAS, HEURE_REPAS, COUT, FLG_REPAS_PRIS, TYPE_REPAS_PRIS, FLG_RESERVATION, "
            "FLG_FACTURER, ANNEE_SCOLAIRE, DATE_REPAS_PRIS, MACHINE_PRIS, VERSION_QUIO, BORNE_ID) "
            "VALUES (?, ?, 0, ?, ?, '1899-12-30 12:00:00', 3.5, 1, 1, 0, 0, ?, '2025-01-15 12:00:00', "
            "'BORNE-SCAN-BENCH', '1.0', 0)"));
        ins.addBindValue(id);
        ins.addBindValue(eleve);
        ins.addBindValue(typeId);
        ins.addBindValue(kEcranBenchJour);
        ins.addBindValue(kEcranBenchAnnee);
        if (!ins.exec()) {
            db.rollback();
            throw Exception(ins.lastError().text());
        }
        db.commit();
    }

    // The plain scan offline: the pupil's row of the table file, the line appended.
    void ScanNuHorsLigne(const QString &code)
    {
        QSqlQuery q(QSqlDatabase::database(kEcranBenchConnexion));
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT C0, C8 FROM ROWS WHERE C4 = ?"));
        q.addBindValue(code);
        EcranBenchExec(q);
        if (!q.next())
            throw Exception(QStringLiteral("élève absent du fichier"));
        QFile f(ligneNue);
        if (!f.open(QIODevice::Append))
            throw Exception(f.errorString());
        f.write(QStringLiteral("%1;%2;15/01/2025;12:00:00\r\n").arg(code).arg(typeId).toLatin1());
        // Synced, as the day file's line is.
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
    std::unique_ptr<TFrmScanEleve> enLigne;
    std::unique_ptr<TFrmScanEleve> horsLigne;
    QStringList codes;
    QString ligneNue;
};

TBenchEnvCache<EcranBenchEnv, TdmComposant> g_ecran;
bool g_ecranFaux = false;

void EcranBench(benchmark::State &state, bool horsLigne)
{
    EcranBenchEnv &env = g_ecran.Get(int(state.range(0)));
    TFrmScanEleve &borne = horsLigne ? env.HorsLigne() : *env.enLigne;
    std::vector<double> nos, nus;
    bool faux = false;
    for (auto _ : state) {
        env.Remet();
        double tour = 0;
        for (int i = 0; i < env.cartes; ++i) {
            QElapsedTimer t;
            t.start();
            if (horsLigne)
                env.ScanNuHorsLigne(env.codes[env.cartes + i]);
            else
                env.ScanNuEnLigne(env.codes[env.cartes + i]);
            nus.push_back(t.nsecsElapsed() / 1e9);
            t.restart();
            borne.Lecteur().Submit(env.codes[i]);
            const bool montre = borne.imgValidation->isVisible() && !borne.lblNom->text().isEmpty();
            nos.push_back(t.nsecsElapsed() / 1e9);
            tour += nos.back();
            faux = faux || !montre || borne.Screen() != 0;
        }
        state.SetIterationTime(tour);
        if (!horsLigne && env.LignesDuJour() != 2 * env.cartes)
            faux = true;
    }
    state.SetItemsProcessed(int64_t(nos.size()));
    state.counters["median_ms"] = BenchMedian(nos) * 1e3;
    state.counters["p99_ms"] = EcranBenchCentile(nos, 0.99) * 1e3;
    state.counters["plain_median_ms"] = BenchMedian(nus) * 1e3;
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
    if (faux || borne.Controleur().Offline() != horsLigne) {
        g_ecranFaux = true;
        state.SkipWithError("a card was not served to the home screen");
    }
}

void BM_EcranEnLigne(benchmark::State &state)
{
    EcranBench(state, false);
}

void BM_EcranHorsLigne(benchmark::State &state)
{
    EcranBench(state, true);
}

BENCHMARK(BM_EcranEnLigne)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcranHorsLigne)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcranEnLigne)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EcranHorsLigne)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QApplication>(argc, argv, [] { g_ecran.Reset(); });
    return g_ecranFaux ? 1 : rc;
}

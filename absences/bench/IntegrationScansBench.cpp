// What reading and integrating a scan file of 10,000 lines costs on the large
// demo school (3,000 pupils, a school year of absences). Each round runs the
// plain side, then ours, each from the same empty days:
//
// - ours: LoadScanFile of the file, then TIntegrationScans::IntegrateScans
//   (late arrivals, absences of the scan's period, entries of today);
// - plain: the same ABSENCES and ENTREE_SORTIE rows inserted by two prepared
//   statements on the driver in one transaction.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms"; the
// "Time" column is ours. Within 5 times the plain side. Different row counts
// report an error and fail the run. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "absences/IntegrationScans.h"
#include "absences/ScanFichier.h"
#include "absences/bench/AbsencesBench.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kAnneeScans = 2024;
constexpr int kLignesScans = 10000; // at most four lines a pupil: 2,500 pupils or more
// Two school days of May, emptied once; "today" is the second one.
const TDateTime kJourScans1 = TDateTime::EncodeDate(2025, 5, 13);
const TDateTime kJourScans2 = TDateTime::EncodeDate(2025, 5, 14);

struct ScanPlain
{
    int eleveId;
    TDateTime jour;
    int periode;
    int type; // 1 absent, 2 late, -1 entry
    TDateTime heure;
};

QString JourSqlScans(TDateTime d)
{
    return d.ToDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

struct ScansBenchEnv
{
    explicit ScansBenchEnv(int eleves) : base(eleves, eleves / 25, kAnneeScans)
    {
        Clock::SetFixed(kJourScans2 + 0.5);
        GlobalParams.TOTPERIODE = 8;
        GlobalParams.SCANALLPER = false;
        Vide();
        SettlePlainReads(*DataModule1->DBItm);
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeScans, QString(), false, TDateTime(),
                                         std::nullopt, false);
        TPeriodeCours periodes;
        QStringList lignes;
        // Per pupil: a late arrival and an absence at another period of the
        // first day, an entry today; then late arrivals of the second day.
        for (int k = 0; k < kLignesScans; ++k) {
            const int i = k % eleves;
            const int tour = k / eleves;
            TEleve *e = ecole->GetEleveById(base.school.studentIds.at(i));
            const int periode = tour == 1 ? 1 + (i + 4) % 8 : 1 + i % 8;
            const QTime debut = QTime::fromString(periodes.Heures.at(periode - 1), QStringLiteral("hh:mm"));
            const QTime t = debut.addSecs(5 * 60);
            const TDateTime jour = tour == 3 ? kJourScans2 : kJourScans1;
            const char *code = tour == 1 ? "50" : tour == 2 ? "40" : "20";
            lignes << QStringLiteral("%1;%2;%3;%4")
                          .arg(QLatin1String(code), jour.ToDate().toString(QStringLiteral("yyyyMMdd")),
                               e->GetMatricule(), t.toString(QStringLiteral("hh:mm")));
            plain.push_back({e->ELEVE_ID, tour == 2 ? kJourScans2 : jour, periode,
                             tour == 1 ? 1 : tour == 2 ? -1 : 2, TDateTime::FromTime(t)});
        }
        fichier = dir.filePath(QStringLiteral("scans.txt"));
        QFile f(fichier);
        f.open(QIODevice::WriteOnly);
        f.write(lignes.join(QStringLiteral("\r\n")).toUtf8());
    }
    ~ScansBenchEnv()
    {
        ecole.reset();
        Clock::Reset();
    }

    // The bench's days hold no rows.
    static void Vide()
    {
        TDatabase *db = DataModule1->DBItm;
        for (const char *sql : {"DELETE FROM ABSENCES WHERE DATE_ABS >= ? AND DATE_ABS < ?",
                                "DELETE FROM ENTREE_SORTIE WHERE DATE_JOUR >= ? AND DATE_JOUR < ?"}) {
            QSqlQuery q(db->Connection());
            q.prepare(QLatin1String(sql));
            q.bindValue(0, JourSqlScans(kJourScans1));
            q.bindValue(1, JourSqlScans(kJourScans2 + 1.0));
            if (!q.exec())
                throw Exception(q.lastError().text());
        }
    }
    static int Compte()
    {
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(QStringLiteral("SELECT (SELECT COUNT(*) FROM ABSENCES WHERE DATE_ABS >= ? AND DATE_ABS < ?) + "
                                 "(SELECT COUNT(*) FROM ENTREE_SORTIE WHERE DATE_JOUR >= ? AND DATE_JOUR < ?)"));
        for (int i : {0, 2}) {
            q.bindValue(i, JourSqlScans(kJourScans1));
            q.bindValue(i + 1, JourSqlScans(kJourScans2 + 1.0));
        }
        if (!q.exec() || !q.next())
            throw Exception(q.lastError().text());
        return q.value(0).toInt();
    }

    TAbsencesBenchSchool base;
    std::unique_ptr<TEcole> ecole;
    std::vector<ScanPlain> plain;
    QTemporaryDir dir;
    QString fichier;
};

TBenchEnvCache<ScansBenchEnv, TdmComposant> g_scans;
bool g_scansFaux = false;

void PlainScans(const std::vector<ScanPlain> &lignes)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery abs(db->Connection());
    abs.prepare(QStringLiteral("INSERT INTO ABSENCES (ELEVE_ID, DATE_ABS, HEURE, TYPE_ABSENCE, JUSTIF_ID, PROF_ID, "
                               "CODE_USER, HEURE_RETARD, FLG_LMV, DATE_MODIF) VALUES (?, ?, ?, ?, NULL, NULL, ?, ?, "
                               "NULL, NULL)"));
    QSqlQuery ent(db->Connection());
    ent.prepare(QStringLiteral("INSERT INTO ENTREE_SORTIE (ELEVE_ID, DATE_JOUR, HEURE_ENTREE) VALUES (?, ?, ?)"));
    for (const ScanPlain &l : lignes) {
        const QString heure =
            QStringLiteral("1899-12-30 ") + l.heure.ToTime().toString(QStringLiteral("hh:mm:ss"));
        if (l.type < 0) {
            ent.bindValue(0, l.eleveId);
            ent.bindValue(1, JourSqlScans(l.jour));
            ent.bindValue(2, heure);
            if (!ent.exec())
                throw Exception(ent.lastError().text());
            continue;
        }
        abs.bindValue(0, l.eleveId);
        abs.bindValue(1, JourSqlScans(l.jour));
        abs.bindValue(2, l.periode);
        abs.bindValue(3, l.type);
        abs.bindValue(4, QStringLiteral("SECR"));
        abs.bindValue(5, l.type == 2 ? QVariant(heure) : QVariant());
        if (!abs.exec())
            throw Exception(abs.lastError().text());
    }
    db->Commit();
}

void BM_IntegrationScans(benchmark::State &state)
{
    ScansBenchEnv &env = g_scans.Get(int(state.range(0)));
    ScriptedMessageResponder aucuneBoite;
    std::vector<double> plain, ours;
    int lignesPlain = 0, lignesOurs = 0;
    for (auto _ : state) {
        ScansBenchEnv::Vide();
        QElapsedTimer t;
        t.start();
        PlainScans(env.plain);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        lignesPlain = ScansBenchEnv::Compte();
        ScansBenchEnv::Vide();
        env.ecole->ReleaseAbsencesEleves();
        t.restart();
        std::vector<TLigneScan> rows;
        bool inconnu = false;
        LoadScanFile(env.ecole.get(), env.fichier, rows, false, inconnu);
        TIntegrationScans integration(env.ecole.get(), QStringLiteral("SECR"));
        const bool complet = integration.IntegrateScans(rows);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        lignesOurs = complet ? ScansBenchEnv::Compte() : -1;
    }
    if (lignesOurs != lignesPlain || lignesOurs != kLignesScans) {
        g_scansFaux = true;
        state.SkipWithError(("the integration did not write the scans' rows " + std::to_string(lignesOurs) + '/' +
                             std::to_string(lignesPlain))
                                .c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * kLignesScans);
    state.counters["ratio"] = BenchMedian(ours) / BenchMedian(plain);
    state.counters["plain_ms"] = BenchMedian(plain) * 1e3;
}

BENCHMARK(BM_IntegrationScans)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_scans.Reset(); });
    return g_scansFaux ? 1 : rc;
}

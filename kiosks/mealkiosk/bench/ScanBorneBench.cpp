// What one scan at the meal kiosk costs, from the code read to the result
// on the home page (mode 0: the kiosk's meal recorded at once), among the
// pupils of the school, each with a month of meals.
//
// BM_ScanEnLigne/pupils and BM_ScanHorsLigne/pupils: one round is a scan for
// a third of the pupils (1,000 of 3,000), each scan timed alone, the plain
// side's scan of another pupil just before ours. Between rounds the day's
// rows and movement file are emptied (untimed).
// - online, ours: TControleurBorneRepas::HandleScan (reload flags, the
//   person's meals, balance, already-ordered test, journal line, numbers
//   and row in the money lock); plain: prepared QSqlQuery lookup of the
//   card's pupil, read of that pupil's rows of the year, and the same meal
//   row inserted with its identifier drawn, in one transaction;
// - offline, ours: the same scan on a kiosk started from its cache files;
//   plain: the pupil's row read from the cache file with the SQLite driver
//   and the movement line appended and synced.
// Counters: "median_ms" and "p99_ms" of our scans, "plain_median_ms",
// "ratio" (our median / the plain median). A scan not recorded reports an
// error instead of a figure and the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "kiosks/CacheBorne.h"
#include "kiosks/bench/ScanBench.h"
#include "kiosks/mealkiosk/ControleurBorneRepas.h"

namespace {

struct ScanBenchEnv : TScanBenchControleurs<TControleurBorneRepas>
{
    explicit ScanBenchEnv(int eleves)
        : TScanBenchControleurs(eleves,
                                {.machine = QStringLiteral("BORNE-BENCH"),
                                 .reservation = true,
                                 .fichierEleves = QLatin1String(TCacheBorne::FichierEleves)},
                                [](TControleurBorneRepas &borne) {
                                    borne.Ini().Poste = {
                                        QStringLiteral("00-AA-BB-CC-DD-EE"), QStringLiteral("cantine"),
                                        QStringLiteral("BORNE-BENCH"), QStringLiteral("1.0")};
                                })
    {
    }

    bool Servi(TControleurBorneRepas &borne, const QString &code) override
    {
        return borne.HandleScan(code) == TIssueScan::Enregistre && borne.ResultatAccueil().Visible;
    }
};

} // namespace

int main(int argc, char **argv)
{
    return RunScanBenchmarks<ScanBenchEnv>(argc, argv, "BM_ScanEnLigne", "BM_ScanHorsLigne",
                                           "a scan was not recorded as the kiosk's meal");
}

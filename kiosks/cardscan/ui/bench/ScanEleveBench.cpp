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

#include "core/base/Clock.h"
#include "kiosks/bench/ScanBench.h"
#include "kiosks/cardscan/CacheScan.h"
#include "kiosks/cardscan/ui/Frm_ScanEleve.h"
#include "kiosks/ui/LecteurCarte.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <memory>

namespace {

struct EcranBenchEnv : TScanBenchEnv
{
    explicit EcranBenchEnv(int eleves)
        : TScanBenchEnv(eleves, {.parametresEnBase = true,
                                 .machine = QStringLiteral("BORNE-SCAN-BENCH"),
                                 .dateEnregistrement = false,
                                 .fichierEleves = QLatin1String(TCacheScan::FichierEleves)})
    {
        enLigne = Ouvre(false);
        RetientCartes(enLigne->Controleur().Cache().Eleves());
    }

    std::unique_ptr<TFrmScanEleve> Ouvre(bool offline)
    {
        auto w = std::make_unique<TFrmScanEleve>(Dossier());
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

    void DemarreHorsLigne() override { horsLigne = Ouvre(true); }

    TFrmScanEleve &Borne(bool offline) const { return offline ? *horsLigne : *enLigne; }

    bool Scan(bool offline, const QString &code) override
    {
        TFrmScanEleve &borne = Borne(offline);
        borne.Lecteur().Submit(code);
        return borne.imgValidation->isVisible() && !borne.lblNom->text().isEmpty() && borne.Screen() == 0;
    }

    bool EstHorsLigne(bool offline) const override { return Borne(offline).Controleur().Offline(); }

    QString FichierMouvements() const override
    {
        return enLigne->Controleur().Journal().MovementFilePath(Clock::Today());
    }

    std::unique_ptr<TFrmScanEleve> enLigne;
    std::unique_ptr<TFrmScanEleve> horsLigne;
};

} // namespace

int main(int argc, char **argv)
{
    return RunScanBenchmarks<EcranBenchEnv, QApplication>(argc, argv, "BM_EcranEnLigne", "BM_EcranHorsLigne",
                                                          "a card was not served to the home screen");
}

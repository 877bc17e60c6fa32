#pragma once

// What the kiosks' card benchmarks share: the school with its meal rows, the
// plain driver's side of a scan, the rounds of cards with their figures, and
// the main of the scan benchmarks.

#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QSqlQuery;
class QTemporaryDir;
class TFileTable;
class TestDataModule;

void KioskBenchExec(QSqlQuery &q);
double KioskBenchCentile(std::vector<double> v, double p);

// A fresh test database with the tables of the meals and the kiosks, and the
// fixture school of `eleves` pupils (25 a class) in `annee`.
struct TKioskBenchSchool
{
    TKioskBenchSchool(int eleves, int annee);
    ~TKioskBenchSchool();

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

// One meal row of `typeId` for each pupil every weekday from `du` to `au`,
// the identifiers drawn from COUNTERS in one block, in one transaction.
// `insertion` binds the identifier, the pupil, the type, the day and the year.
void InsereRepasJours(const QList<int> &eleves, QDate du, QDate au, int typeId, int annee,
                      const QString &insertion);

// Items, then "median_ms" and "p99_ms" of ours, "plain_median_ms" and
// "ratio" (our median / the plain median).
void ReportCardCounters(benchmark::State &state, const std::vector<double> &nos,
                        const std::vector<double> &nus);

// Where the benchmarks of a mode-0 kiosk differ.
struct TScanBenchReglages
{
    // The limit and the kiosk code written as the database's parameters
    // (all of them read again), else set in memory with the buyers' flags.
    bool parametresEnBase = false;
    // The plain side's meal row, as the kiosk writes it.
    QString machine;
    bool reservation = false;
    bool dateEnregistrement = true;
    // The pupils' table file of the kiosk's folder.
    QString fichierEleves;
};

// A school of pupils each with a month of meals (16 December to 14 January),
// one hot meal type, a mode-0 settings file, and at 15 January noon a round
// of cards for a third of the pupils: each scan timed alone, the plain
// side's scan of another pupil just before ours. The kiosks are the
// subclass's; it starts the online one and hands over its pupils' table.
class TScanBenchEnv
{
public:
    TScanBenchEnv(int eleves, TScanBenchReglages reglages);
    virtual ~TScanBenchEnv();

    // Rounds on the online or the offline kiosk, with their counters; false
    // when a card was not served as the kiosk should, a day's row is missing
    // or the kiosk was not in the mode asked.
    bool Mesure(benchmark::State &state, bool horsLigne);

protected:
    static constexpr int kAnnee = 2024;

    QString Dossier() const;
    // The codes of the cards, from the kiosk's own table of pupils.
    void RetientCartes(const TFileTable &eleves);

    virtual void DemarreHorsLigne() = 0;
    // Ours: one card, true when served as the benchmark expects.
    virtual bool Scan(bool horsLigne, const QString &code) = 0;
    virtual bool EstHorsLigne(bool horsLigne) const = 0;
    // The online kiosk's movement file of the day.
    virtual QString FichierMouvements() const = 0;

private:
    void UnMois();
    void OuvreHorsLigne();
    void Remet();
    int LignesDuJour() const;
    void ScanNuEnLigne(const QString &code);
    void ScanNuHorsLigne(const QString &code);

    TScanBenchReglages m_reglages;
    int m_nombre;
    int m_typeId = 0;
    int m_cartes = 0;
    bool m_horsLigne = false;
    TKioskBenchSchool m_ecole;
    std::unique_ptr<QTemporaryDir> m_dossier;
    QString m_insertionNue;
    QStringList m_codes;
    QString m_ligneNue;
};

// The benchmark of a kiosk controller (`Start`, `StartMessage`, `Cache`,
// `Journal`, `HandleScan`, `Offline`): the online kiosk, handed to
// `prepare` before its start, and the offline one, started for the first
// offline round.
template <class Controleur> class TScanBenchControleurs : public TScanBenchEnv
{
protected:
    TScanBenchControleurs(int eleves, TScanBenchReglages reglages,
                          const std::function<void(Controleur &)> &prepare = {})
        : TScanBenchEnv(eleves, std::move(reglages))
    {
        m_enLigne = Demarre(false, prepare);
        RetientCartes(m_enLigne->Cache().Eleves());
    }

    // Ours: the scan of `code`, true when recorded and its result shown.
    virtual bool Servi(Controleur &borne, const QString &code) = 0;

private:
    std::unique_ptr<Controleur> Demarre(bool offline, const std::function<void(Controleur &)> &prepare = {})
    {
        auto borne = std::make_unique<Controleur>(Dossier());
        if (prepare)
            prepare(*borne);
        if (!borne->Start(offline))
            throw Exception(borne->StartMessage());
        return borne;
    }
    Controleur &Borne(bool offline) const { return offline ? *m_horsLigne : *m_enLigne; }

    void DemarreHorsLigne() override { m_horsLigne = Demarre(true); }
    bool Scan(bool offline, const QString &code) override { return Servi(Borne(offline), code); }
    bool EstHorsLigne(bool offline) const override { return Borne(offline).Offline(); }
    QString FichierMouvements() const override
    {
        return m_enLigne->Journal().MovementFilePath(Clock::Today());
    }

    std::unique_ptr<Controleur> m_enLigne;
    std::unique_ptr<Controleur> m_horsLigne;
};

// The main of a scan benchmark on `Env`: `enLigne` and `horsLigne`, one round
// each on 300 then on 3,000 pupils. A round whose cards were not served
// reports `erreur` instead of its figures, and the run fails.
template <class Env, class Application = QGuiApplication>
int RunScanBenchmarks(int argc, char **argv, const char *enLigne, const char *horsLigne, const char *erreur)
{
    TBenchEnvCache<Env, TdmComposant> envs;
    bool faux = false;
    const auto mesure = [&](benchmark::State &state, bool offline) {
        if (!envs.Get(int(state.range(0))).Mesure(state, offline)) {
            faux = true;
            state.SkipWithError(erreur);
        }
    };
    for (int eleves : {300, 3000})
        for (bool offline : {false, true})
            benchmark::RegisterBenchmark(offline ? horsLigne : enLigne, mesure, offline)
                ->Arg(eleves)
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    const int rc = RunBenchmarksMain<Application>(argc, argv, [&] { envs.Reset(); });
    return faux ? 1 : rc;
}

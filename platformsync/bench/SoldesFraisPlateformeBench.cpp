// What the platform's fee-balance file costs on the demo school with the
// demo fees and, per pupil, four movements (cash, transfer, reduction, an
// online payment on no fee) and for one pupil in five a refund.
//
// BM_SoldesFraisPlateforme/pupils: each round runs the plain side, then ours.
// - plain: the rows the balances are computed from (the year's FRAIS,
//   FRAIS_ITEM, FRAIS_ITEM_ELEVE, FRAIS_ELEVE and FRAIS_PAIEMENT), one
//   prepared statement of the driver per table in one transaction, each
//   value taken out;
// - ours (the "Time" column): the year's pupils' fee rows, item rows and
//   movements loaded again (the fees and items stay as the year holds
//   them), then EcritSoldesFrais into the platform file writer.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms" and
// "us_par_eleve" (ours per pupil, flat when the cost is linear). Ours
// should stay within three times the plain side. The check wants one
// record per pupil's fee row of the year. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/DemoFrais.h"
#include "fees/FeesSchema.h"
#include "fees/bench/AnneeFraisBare.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "platformsync/FichierPlateforme.h"
#include "platformsync/SoldesPlateforme.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kAnneeSfp = 2024;

void SfpExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct SfpEnv
{
    explicit SfpEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, kAnneeSfp});
        frais = BuildDemoFrais(kAnneeSfp, school.studentIds);
        EcritMouvements();
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kAnneeSfp, QString(), false, TDateTime(),
                                         std::nullopt, false);
        QSqlQuery q(DataModule1->DBItm->Connection());
        q.prepare(
            QStringLiteral("SELECT COUNT(*) FROM FRAIS_ELEVE WHERE FRAIS_ID IN (SELECT FRAIS_ID FROM FRAIS "
                           "WHERE ANNEE_SCOLAIRE = ?) AND DATE_SUPP IS NULL"));
        q.bindValue(0, kAnneeSfp);
        SfpExec(q);
        q.next();
        lignes = q.value(0).toInt();
    }
    ~SfpEnv() { ecole.reset(); }

    void EcritMouvements()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral(
            "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, "
            "FRAIS_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT, ANNEE_SCOLAIRE2, ANNEE_SCOLAIRE3, FLG_REPORT_QUIO, REPORT_ID) VALUES "
            "(?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0)"));
        int id = 1;
        const auto ecrit = [&](int eleve, int fraisId, Currency montant, int type, bool remboursement) {
            q.bindValue(0, id++);
            q.bindValue(1, eleve);
            q.bindValue(2, montant.ToSqlText());
            q.bindValue(3, type);
            q.bindValue(4, QStringLiteral("2024-10-%1 00:00:00").arg(1 + id % 28, 2, 10, QLatin1Char('0')));
            q.bindValue(5, fraisId);
            q.bindValue(6, kAnneeSfp);
            q.bindValue(7, remboursement ? 1 : 0);
            SfpExec(q);
        };
        for (int i = 0; i < school.studentIds.size(); ++i) {
            const int e = school.studentIds[i];
            ecrit(e, frais.simpleId, Currency::FromRaw(100000 + i % 7 * 2500), kPaiementFraisLiquide, false);
            ecrit(e, frais.composeId, Currency::FromInt(60 + i % 40), kPaiementFraisVirement, false);
            ecrit(e, frais.composeId, Currency::FromInt(5), kPaiementFraisReduction, false);
            ecrit(e, 0, Currency::FromRaw(123456), kPaiementFraisEnLigne, false);
            if (i % 5 == 0)
                ecrit(e, frais.simpleId, Currency::FromInt(-3), kPaiementFraisLiquide, true);
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    TDemoFraisResult frais;
    std::unique_ptr<TEcole> ecole;
    int lignes = 0;
};

struct SfpPartage
{
};

TBenchEnvCache<SfpEnv, SfpPartage> g_sfp;
bool g_sfpFaux = false;

void BM_SoldesFraisPlateforme(benchmark::State &state)
{
    SfpEnv &env = g_sfp.Get(int(state.range(0)));
    QTemporaryDir dossier;
    const QString chemin = dossier.filePath(QStringLiteral("frais_eleve.xml"));
    qint64 valeurs = 0;
    int enregistrements = 0;
    RunPlainBesideOurs(
        state, state.range(0), [&valeurs] { valeurs = AnneeFraisBare(kAnneeSfp, false).valeurs; },
        [&] {
            env.ecole->ReleasePaiementsFrais();
            env.ecole->ReleaseFraisItemsEleves();
            TFichierPlateforme f(chemin, QStringLiteral("Frais"));
            EcritSoldesFrais(f, *env.ecole);
            enregistrements = f.NombreEnregistrements();
            f.Termine();
        });
    QFile lu(chemin);
    lu.open(QIODevice::ReadOnly);
    const int ecrits = int(lu.readAll().count("<id_frais>"));
    if (valeurs == 0 || enregistrements < env.lignes || ecrits != enregistrements) {
        g_sfpFaux = true;
        state.SkipWithError("the balance file does not hold every pupil's fee row");
        return;
    }
    state.counters["us_par_eleve"] = benchmark::Counter(
        double(state.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["enregistrements"] = enregistrements;
}

BENCHMARK(BM_SoldesFraisPlateforme)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesFraisPlateforme)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesFraisPlateforme)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_sfp.Reset(); });
    return g_sfpFaux ? 1 : rc;
}

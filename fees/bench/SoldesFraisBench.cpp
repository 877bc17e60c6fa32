// What loading a year's fee collections and every pupil's fee balance costs
// on the demo school (one class per 25 pupils) with the demo fees and, per
// pupil, a cash payment, a bank transfer, a reduction, an online payment on
// no fee, and for one pupil in five a refund. Each round runs the plain side,
// then ours:
//
// - plain: with prepared statements of the driver in one transaction, the
//   same rows of FRAIS, FRAIS_ITEM, FRAIS_ITEM_ELEVE, FRAIS_ELEVE and
//   FRAIS_PAIEMENT, each value taken out;
// - ours (the "Time" column): TAllFrais, TFraisItems, TFraisItemsEleves,
//   TFraisEleves2 and TPaiementsEleves created for the year, then
//   ComptesFrais (every pupil's balance).
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the plain side and grow linearly
// from 1,000 to 3,000 pupils. Each run checks a sample of balances against
// the pupil's own per-fee sum and reports an error when one differs (the
// suite's smoke run keeps that check). The first pupil has the demo's
// deposit refund fee, attributed flagged as refunded with no movement yet:
// its -50,00 belongs in his balance as on his account row.
//
// Measured, five repetitions, medians, 8 cores shared with other helpers'
// benchmarks (load 3-5): SQLite 1.71x at 300 pupils, 1.85x at 1,000, 1.87x
// at 3,000 (29 ms, then 87 ms: linear); PostgreSQL 1.23x, 1.54x, 1.70x.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/FeesSchema.h"
#include "fees/SoldesFrais.h"
#include "fees/bench/AnneeFraisBare.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kYear = 2024;
constexpr int kPupilsPerClass = 25;

void SoldesBenchRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct SoldesBenchEnv
{
    explicit SoldesBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kPupilsPerClass, kYear});
        frais = BuildDemoFrais(kYear, school.studentIds);
        Write();
    }

    void Write()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral(
            "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
            "DATE_PAIEMENT, FRAIS_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID, "
            "PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT, ANNEE_SCOLAIRE2, "
            "ANNEE_SCOLAIRE3, FLG_REPORT_QUIO, REPORT_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, "
            "0, 0, 0, 0, 0)"));
        int id = 1;
        auto ecrit = [&](int eleve, int fraisId, Currency montant, int type, bool remboursement) {
            q.bindValue(0, id++);
            q.bindValue(1, eleve);
            q.bindValue(2, montant.ToSqlText());
            q.bindValue(3, type);
            q.bindValue(4, QStringLiteral("2024-10-%1 00:00:00").arg(1 + id % 28, 2, 10, QLatin1Char('0')));
            q.bindValue(5, fraisId);
            q.bindValue(6, kYear);
            q.bindValue(7, remboursement ? 1 : 0);
            SoldesBenchRun(q);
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
        movements = id - 1;
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    TDemoFraisResult frais;
    int movements = 0;
};

struct SoldesBenchShared
{
};

TBenchEnvCache<SoldesBenchEnv, SoldesBenchShared> g_soldes;
bool g_soldesFaux = false;

void SoldesBenchErreur(benchmark::State &state, const char *message)
{
    g_soldesFaux = true;
    state.SkipWithError(message);
}

void BM_SoldesFrais(benchmark::State &state)
{
    SoldesBenchEnv &env = g_soldes.Get(int(state.range(0)));
    QHash<int, TCompteFrais> comptes;
    qint64 valeurs = 0;
    std::unique_ptr<TAllFrais> fees;
    std::unique_ptr<TFraisItems> items;
    std::unique_ptr<TFraisItemsEleves> lignesItems;
    std::unique_ptr<TFraisEleves2> lignes;
    std::unique_ptr<TPaiementsEleves> paiements;
    RunPlainBesideOurs(
        state, env.school.studentIds.size(), [&valeurs] { valeurs = AnneeFraisBare(kYear, false).valeurs; },
        [&] {
            paiements.reset();
            lignes.reset();
            lignesItems.reset();
            items.reset();
            fees.reset();
            fees = std::make_unique<TAllFrais>(kYear);
            items = std::make_unique<TFraisItems>(fees.get());
            lignesItems = std::make_unique<TFraisItemsEleves>(items.get());
            lignes = std::make_unique<TFraisEleves2>(kYear);
            paiements = std::make_unique<TPaiementsEleves>(kYear);
            comptes = ComptesFrais({*fees, *items, *lignesItems, *lignes, *paiements});
        });
    if (paiements->Count() < env.movements || valeurs == 0) {
        SoldesBenchErreur(state, "a side missed the year's movements");
        return;
    }
    // A sample of pupils: the balance is the per-fee sum.
    for (int i = 0; i < env.school.studentIds.size(); i += 97) {
        const int e = env.school.studentIds[i];
        Currency parFrais = paiements->TotalPaid(0, e);
        QStringList ids;
        lignes->ListFeeIdsOfPupil(e, ids);
        QStringList adaptatifs;
        lignesItems->ListFeesOfPupil(adaptatifs, e, true);
        for (const QString &a : adaptatifs)
            if (!ids.contains(a))
                ids << a;
        // Money on a fee he has no row of stays on his account as it is.
        QSet<int> autres;
        for (int m = 0; m < paiements->Count(); ++m)
            if (const TPaiementEleve *p = paiements->GetItem(m);
                p->ELEVE_ID == e && p->FRAIS_ID != 0 && !ids.contains(QString::number(p->FRAIS_ID)))
                autres.insert(p->FRAIS_ID);
        for (int autre : autres)
            parFrais += paiements->TotalPaid(autre, e);
        for (const QString &id : ids) {
            const TFrais *f = fees->FindById(id.toInt());
            if (f->IsEmptyFee())
                continue;
            parFrais +=
                paiements->Balance(*f, e, *fees) - lignesItems->TotalAmount(f->Id, e, f->TYPE_ADAPTATIF);
        }
        if (comptes.value(e).Solde != parFrais) {
            SoldesBenchErreur(state, "a pupil's balance is not his per-fee sum");
            return;
        }
    }
}

BENCHMARK(BM_SoldesFrais)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesFrais)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SoldesFrais)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_soldes.Reset(); });
    return g_soldesFaux ? 1 : rc;
}

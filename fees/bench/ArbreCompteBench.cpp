// Showing 200 pupils' fee accounts one after another, as the secretariat
// clicks through the main tree, on the large demo school (3,000 pupils) with
// the demo fees and movements and, per pupil, a cash payment, a bank
// transfer, a reduction, an online payment on no fee and for one pupil in
// five a refund. The accounts are built from the year's collections, which
// the school year loads once for its windows; that load is the only reading
// of the database, so it is timed with them. Each round runs the plain side,
// then ours:
//
// - plain: the same rows the collections select (the year's FRAIS,
//   FRAIS_ITEM, FRAIS_ITEM_ELEVE, FRAIS_ELEVE and FRAIS_PAIEMENT), one
//   prepared statement of the driver per table in one transaction, each
//   value taken out;
// - ours (the "Time" column): TAllFrais, TFraisItems, TFraisItemsEleves,
//   TFraisEleves2 and TPaiementsEleves created for the year, then per
//   pupil BuildAccountRows and the descending sort on "Tri" (the rows,
//   amounts, totals of the account window).
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the plain side. Each run checks that
// both sides saw the same movements of each pupil.
//
// Measured, five repetitions, medians, 8 cores shared with other helpers'
// benchmarks (load 3-5): SQLite 1.83x at 3,000 pupils (87 ms against 48),
// 2.06x at 300; PostgreSQL 1.76x and 1.36x. Nearly all of ours is the
// collections' load (fees_bench measures the same load alone at 1.7-1.9x);
// the 200 accounts add about 2.6 ms. The plain side used to read each
// pupil's rows with three statements of its own (600 round trips against
// none of ours) and came out thirteen times slower than ours.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/ArbreCompte.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DemoFrais.h"
#include "fees/DemoPaiementsFrais.h"
#include "fees/FeesSchema.h"
#include "fees/bench/AnneeFraisBare.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kArbreAnnee = 2024;
constexpr int kArbreParClasse = 25;
constexpr int kArbreComptes = 200;

void ArbreBenchRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

struct ArbreBenchEnv
{
    explicit ArbreBenchEnv(int students)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({students, students / kArbreParClasse, kArbreAnnee});
        frais = BuildDemoFrais(kArbreAnnee, school.studentIds);
        BuildDemoPaiementsFrais(frais);
        Write();
        // Pupils spread over the school.
        const int pas = std::max<int>(1, int(school.studentIds.size()) / kArbreComptes);
        for (int i = 0; i < school.studentIds.size() && eleves.size() < kArbreComptes; i += pas)
            eleves << school.studentIds[i];
    }

    void Write()
    {
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.exec(QStringLiteral("SELECT MAX(FRAIS_PAIEMENT_ID) FROM FRAIS_PAIEMENT"));
        int id = q.next() ? q.value(0).toInt() + 1 : 1;
        q.prepare(QStringLiteral(
            "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
            "DATE_PAIEMENT, FRAIS_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID, "
            "PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, MODULE_TYPE_TRANSFERT, ANNEE_SCOLAIRE2, "
            "ANNEE_SCOLAIRE3, FLG_REPORT_QUIO, REPORT_ID) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 0, "
            "0, 0, 0, 0, 0)"));
        auto ecrit = [&](int eleve, int fraisId, Currency montant, int type, bool remboursement) {
            q.bindValue(0, id++);
            q.bindValue(1, eleve);
            q.bindValue(2, montant.ToSqlText());
            q.bindValue(3, type);
            q.bindValue(4, QStringLiteral("2024-10-%1 00:00:00").arg(1 + id % 28, 2, 10, QLatin1Char('0')));
            q.bindValue(5, fraisId);
            q.bindValue(6, kArbreAnnee);
            q.bindValue(7, remboursement ? 1 : 0);
            ArbreBenchRun(q);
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
    QList<int> eleves;
};

struct ArbreBenchShared
{
};

TBenchEnvCache<ArbreBenchEnv, ArbreBenchShared> g_arbre;
bool g_arbreFaux = false;

void BM_ArbreCompte(benchmark::State &state)
{
    ArbreBenchEnv &env = g_arbre.Get(int(state.range(0)));
    TAnneeFraisBare plain;
    qint64 lignesMontrees = 0;
    std::unique_ptr<TAllFrais> fees;
    std::unique_ptr<TFraisItems> items;
    std::unique_ptr<TFraisItemsEleves> lignesItems;
    std::unique_ptr<TFraisEleves2> lignes;
    std::unique_ptr<TPaiementsEleves> paiements;
    RunPlainBesideOurs(
        state, env.eleves.size(), [&] { plain = AnneeFraisBare(kArbreAnnee, true); },
        [&] {
            paiements.reset();
            lignes.reset();
            lignesItems.reset();
            items.reset();
            fees.reset();
            fees = std::make_unique<TAllFrais>(kArbreAnnee);
            items = std::make_unique<TFraisItems>(fees.get());
            lignesItems = std::make_unique<TFraisItemsEleves>(items.get());
            lignes = std::make_unique<TFraisEleves2>(kArbreAnnee);
            paiements = std::make_unique<TPaiementsEleves>(kArbreAnnee);
            const TCollectionsFrais c{*fees, *items, *lignesItems, *lignes, *paiements};
            for (int e : env.eleves) {
                TAccountView v = BuildAccountRows({c, e}, OtherPaymentsLabel(false));
                SortAccountByTri(v);
                lignesMontrees += v.Rows.size();
            }
        });
    if (plain.valeurs == 0 || lignesMontrees == 0) {
        g_arbreFaux = true;
        state.SkipWithError("a side read nothing");
        return;
    }
    for (int e : env.eleves)
        if (plain.mouvements.value(e) != paiements->RowsOfPupil(e).size()) {
            g_arbreFaux = true;
            state.SkipWithError("the two sides saw different movements of a pupil");
            return;
        }
}

BENCHMARK(BM_ArbreCompte)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArbreCompte)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_arbre.Reset(); });
    return g_arbreFaux ? 1 : rc;
}

// Showing 200 pupils' fee accounts one after another, as the secretariat
// clicks through the main tree, on the large demo school (3,000 pupils) with
// the demo fees and movements and, per pupil, a cash payment, a bank
// transfer, a reduction, an online payment on no fee and for one pupil in
// five a refund. The year's collections are loaded beforehand, as the school
// year holds them for its windows. Each round runs the plain side, then ours:
//
// - plain: in one transaction, per pupil, prepared statements of the driver
//   reading his fee rows with their fees, his item rows and his movements of
//   the year, each value taken out;
// - ours (the "Time" column): per pupil, BuildAccountRows and the descending
//   sort on "Tri" (the rows, amounts, totals of the account window).
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the plain side. Each run checks that
// both sides saw the same movements of each pupil.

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
        fees = std::make_unique<TAllFrais>(kArbreAnnee);
        items = std::make_unique<TFraisItems>(fees.get());
        lignesItems = std::make_unique<TFraisItemsEleves>(items.get());
        lignes = std::make_unique<TFraisEleves2>(kArbreAnnee);
        paiements = std::make_unique<TPaiementsEleves>(kArbreAnnee);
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
    std::unique_ptr<TAllFrais> fees;
    std::unique_ptr<TFraisItems> items;
    std::unique_ptr<TFraisItemsEleves> lignesItems;
    std::unique_ptr<TFraisEleves2> lignes;
    std::unique_ptr<TPaiementsEleves> paiements;
};

struct ArbreBenchShared
{
};

TBenchEnvCache<ArbreBenchEnv, ArbreBenchShared> g_arbre;
bool g_arbreFaux = false;

// Every value of the rows, taken out as a bare reader would; the number of
// rows.
int ArbreBenchValeurs(QSqlQuery &q, qint64 &valeurs)
{
    const int colonnes = q.record().count();
    int rows = 0;
    while (q.next()) {
        ++rows;
        for (int c = 0; c < colonnes; ++c)
            valeurs += q.value(c).isNull() ? 0 : 1;
    }
    return rows;
}

// Per pupil, the number of his movements read.
QHash<int, int> ArbrePlain(const QList<int> &eleves, qint64 &valeurs)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery fraisEleve(db->Connection()), items(db->Connection()), paiements(db->Connection());
    for (QSqlQuery *q : {&fraisEleve, &items, &paiements})
        q->setForwardOnly(true);
    fraisEleve.prepare(QStringLiteral(
        "SELECT FE.*, F.* FROM FRAIS_ELEVE FE JOIN FRAIS F ON F.FRAIS_ID = FE.FRAIS_ID WHERE FE.ELEVE_ID = ? "
        "AND (F.ANNEE_SCOLAIRE = ? OR F.ANNEE_SCOLAIRE2 = ? OR F.ANNEE_SCOLAIRE3 = ?) ORDER BY "
        "FE.FRAIS_ELEVE_ID"));
    items.prepare(QStringLiteral(
        "SELECT IE.*, I.*, F.* FROM FRAIS_ITEM_ELEVE IE JOIN FRAIS_ITEM I ON I.FRAIS_ITEM_ID = "
        "IE.FRAIS_ITEM_ID "
        "JOIN FRAIS F ON F.FRAIS_ID = I.FRAIS_PARENT_ID WHERE IE.ELEVE_ID = ? AND (F.ANNEE_SCOLAIRE = ? OR "
        "F.ANNEE_SCOLAIRE2 = ? OR F.ANNEE_SCOLAIRE3 = ?) ORDER BY IE.FRAIS_ITEM_ELEVE_ID"));
    paiements.prepare(QStringLiteral(
        "SELECT * FROM FRAIS_PAIEMENT WHERE ELEVE_ID = ? AND (ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? OR "
        "ANNEE_SCOLAIRE3 = ? OR ANNEE_SCOLAIRE2 = ? OR ANNEE_SCOLAIRE3 = ?) ORDER BY FRAIS_PAIEMENT_ID"));
    QHash<int, int> mouvements;
    for (int e : eleves) {
        for (QSqlQuery *q : {&fraisEleve, &items}) {
            q->bindValue(0, e);
            for (int i = 1; i <= 3; ++i)
                q->bindValue(i, kArbreAnnee);
            ArbreBenchRun(*q);
            ArbreBenchValeurs(*q, valeurs);
        }
        paiements.bindValue(0, e);
        for (int i = 1; i <= 3; ++i)
            paiements.bindValue(i, kArbreAnnee);
        paiements.bindValue(4, kArbreAnnee + 1);
        paiements.bindValue(5, kArbreAnnee + 2);
        ArbreBenchRun(paiements);
        mouvements[e] = ArbreBenchValeurs(paiements, valeurs);
    }
    db->Commit();
    return mouvements;
}

void BM_ArbreCompte(benchmark::State &state)
{
    ArbreBenchEnv &env = g_arbre.Get(int(state.range(0)));
    const TCollectionsFrais c{*env.fees, *env.items, *env.lignesItems, *env.lignes, *env.paiements};
    QHash<int, int> mouvements;
    qint64 valeurs = 0;
    qint64 lignesMontrees = 0;
    RunPlainBesideOurs(
        state, env.eleves.size(), [&] { mouvements = ArbrePlain(env.eleves, valeurs); },
        [&] {
            for (int e : env.eleves) {
                TAccountView v = BuildAccountRows({c, e}, OtherPaymentsLabel(false));
                SortAccountByTri(v);
                lignesMontrees += v.Rows.size();
            }
        });
    if (valeurs == 0 || lignesMontrees == 0) {
        g_arbreFaux = true;
        state.SkipWithError("a side read nothing");
        return;
    }
    for (int e : env.eleves)
        if (mouvements.value(e) != env.paiements->RowsOfPupil(e).size()) {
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

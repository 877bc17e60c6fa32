// What a deposit refund of 500 pupils costs (RefundDeposits: a refund fee,
// its pupil row and its payment each, 1,500 rows in one transaction, the
// identifiers drawn inside it) beside a bare insert of the same rows
// (prepared statements of the driver, one transaction): the rows a first,
// untimed refund stored, read back with every column it filled, inserted
// again under new identifiers. The year's collections are loaded before the
// timing; the rows each round adds are deleted after it. The 500 refunds go
// to 500 pupils who each paid the deposit: a pupil is refunded once, and no
// more than he paid.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within five times the plain side. The database is
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/RemboursementsCautions.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

constexpr int kRcYear = 2024;
constexpr int kRcEleves = 500;
bool g_rcFaux = false;

void RcRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

void RcExec(const QString &sql)
{
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(sql);
    RcRun(q);
}

struct RcEnv
{
    RcEnv()
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({kRcEleves, 0, kRcYear});
        CurrentUser.SessionOuverte = false;
        TAllFrais frais(kRcYear);
        auto *f = new TFrais;
        f->LIBELLE = QStringLiteral("Caution casier");
        f->MONTANT = Currency::FromInt(20);
        f->ANNEE_SCOLAIRE = kRcYear;
        f->TYPE_COMPTABILISATION = kComptabilisationCaution;
        frais.Add(f);
        frais.Save();
        cautionId = f->Id;
        // Each pupil's payment of the deposit, under identifiers of their own.
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(QStringLiteral("INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, "
                                 "DATE_PAIEMENT, FRAIS_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT) "
                                 "VALUES (?, ?, 20, ?, '2024-09-15 00:00:00', ?, ?, 0)"));
        for (int i = 0; i < int(school.studentIds.size()); ++i) {
            q.bindValue(0, 9000000 + i);
            q.bindValue(1, school.studentIds[i]);
            q.bindValue(2, kPaiementFraisVirement);
            q.bindValue(3, cautionId);
            q.bindValue(4, kRcYear);
            RcRun(q);
        }
        db->Commit();
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    int cautionId = 0;
};

std::unique_ptr<RcEnv> g_rcEnv;

// The rows of a table matching `where`, with the columns that hold a value
// in one of them.
struct RcTable
{
    QString table, cle;
    QStringList colonnes;
    std::vector<QVariantList> rangees;
    int colonneCle = -1, colonneFrais = -1;
};

RcTable RcLit(const QString &table, const QString &cle, const QString &where)
{
    RcTable t{table, cle, {}, {}, -1, -1};
    QSqlQuery q(DataModule1->DBItm->Connection());
    q.prepare(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where +
              QStringLiteral(" ORDER BY ") + cle);
    RcRun(q);
    const QSqlRecord r = q.record();
    std::vector<QVariantList> toutes;
    std::vector<bool> remplie(size_t(r.count()), false);
    while (q.next()) {
        QVariantList v;
        for (int i = 0; i < r.count(); ++i) {
            v << q.value(i);
            if (!q.value(i).isNull())
                remplie[size_t(i)] = true;
        }
        toutes.push_back(v);
    }
    QList<int> gardees;
    for (int i = 0; i < r.count(); ++i)
        if (remplie[size_t(i)]) {
            gardees << i;
            t.colonnes << r.fieldName(i).toUpper();
        }
    for (const QVariantList &v : toutes) {
        QVariantList g;
        for (int i : gardees)
            g << v[i];
        t.rangees.push_back(g);
    }
    t.colonneCle = int(t.colonnes.indexOf(cle));
    t.colonneFrais = int(t.colonnes.indexOf(QStringLiteral("FRAIS_ID")));
    return t;
}

const QString kRcRemboursements = QStringLiteral("FRAIS_ID IN (SELECT FRAIS_ID FROM FRAIS WHERE CAUTION_ID = %1)");

void RcNettoie(int cautionId)
{
    RcExec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT WHERE ") + kRcRemboursements.arg(cautionId));
    RcExec(QStringLiteral("DELETE FROM FRAIS_ELEVE WHERE ") + kRcRemboursements.arg(cautionId));
    RcExec(QStringLiteral("DELETE FROM FRAIS WHERE CAUTION_ID = %1").arg(cautionId));
}

// The three tables' rows as ours wrote them, under identifiers from `premier`.
int RcPlain(const std::vector<RcTable> &tables, int premier)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    int n = 0;
    std::vector<std::unique_ptr<QSqlQuery>> requetes;
    for (const RcTable &t : tables) {
        auto q = std::make_unique<QSqlQuery>(db->Connection());
        q->prepare(QStringLiteral("INSERT INTO ") + t.table + QStringLiteral(" (") + t.colonnes.join(u", ") +
                   QStringLiteral(") VALUES (") + QStringList(t.colonnes.size(), QStringLiteral("?")).join(u", ") +
                   QLatin1Char(')'));
        requetes.push_back(std::move(q));
    }
    const size_t lignes = tables[0].rangees.size();
    for (size_t i = 0; i < lignes; ++i) {
        const int frais = premier + int(i);
        for (size_t k = 0; k < tables.size(); ++k) {
            const RcTable &t = tables[k];
            const QVariantList &v = t.rangees[i];
            for (int c = 0; c < v.size(); ++c)
                requetes[k]->bindValue(c, c == t.colonneCle ? QVariant(premier + int(i) + int(k) * 1000000)
                                          : c == t.colonneFrais ? QVariant(frais)
                                                                : v[c]);
            RcRun(*requetes[k]);
            ++n;
        }
    }
    db->Commit();
    return n;
}

int RcOurs(const RcEnv &env, TEcole &ecole, int eleves)
{
    QList<int> ids;
    for (int i = 0; i < eleves; ++i)
        ids << env.school.studentIds[i];
    const TFrais *caution = ecole.GetAllFrais()->FindById(env.cautionId);
    TRemboursementCaution r{Currency::FromInt(20), kPaiementFraisVirement, TDateTime::EncodeDate(2025, 6, 30),
                            QStringLiteral("fin d'année")};
    RefundDeposits(ecole, *caution, ids, r);
    return ecole.GetPaiementsEleves()->Count();
}

std::unique_ptr<TEcole> RcAnnee()
{
    auto e = std::make_unique<TEcole>(QStringLiteral("0"), kRcYear, QString(), false, TDateTime(), std::nullopt,
                                      false);
    e->GetAllFrais();
    e->GetFraisEleves();
    e->GetPaiementsEleves();
    return e;
}

void BM_RembourseCautions(benchmark::State &state)
{
    if (!g_rcEnv)
        g_rcEnv = std::make_unique<RcEnv>();
    RcEnv &env = *g_rcEnv;
    const int eleves = int(state.range(0));
    const QString cles = kRcRemboursements.arg(env.cautionId);
    // Once, untimed: what ours stores, for the bare side to insert.
    {
        std::unique_ptr<TEcole> e = RcAnnee();
        RcOurs(env, *e, eleves);
    }
    const std::vector<RcTable> tables{
        RcLit(QStringLiteral("FRAIS"), QStringLiteral("FRAIS_ID"), QStringLiteral("CAUTION_ID = %1").arg(env.cautionId)),
        RcLit(QStringLiteral("FRAIS_ELEVE"), QStringLiteral("FRAIS_ELEVE_ID"), cles),
        RcLit(QStringLiteral("FRAIS_PAIEMENT"), QStringLiteral("FRAIS_PAIEMENT_ID"), cles)};
    RcNettoie(env.cautionId);
    for (const RcTable &t : tables)
        if (int(t.rangees.size()) != eleves || t.colonneCle < 0 || t.colonneFrais < 0) {
            g_rcFaux = true;
            state.SkipWithError("the first refund did not write its rows");
            return;
        }
    std::vector<double> ourTimes, plainTimes;
    int plain = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        plain = RcPlain(tables, 5000000);
        plainTimes.push_back(double(t.nsecsElapsed()) / 1e6);
        RcExec(QStringLiteral("DELETE FROM FRAIS_PAIEMENT WHERE FRAIS_ID >= 5000000"));
        RcExec(QStringLiteral("DELETE FROM FRAIS_ELEVE WHERE FRAIS_ID >= 5000000"));
        RcExec(QStringLiteral("DELETE FROM FRAIS WHERE FRAIS_ID >= 5000000"));
        std::unique_ptr<TEcole> e = RcAnnee();
        t.restart();
        RcOurs(env, *e, eleves);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        ourTimes.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        e.reset();
        RcNettoie(env.cautionId);
    }
    state.counters["plain_ms"] = BenchMedian(plainTimes);
    state.counters["ratio"] = BenchMedian(ourTimes) / std::max(BenchMedian(plainTimes), 1e-9);
    state.SetItemsProcessed(int64_t(state.iterations()) * eleves * 3);
    if (plain != eleves * 3) {
        g_rcFaux = true;
        state.SkipWithError("the bare side did not write every row");
    }
}

BENCHMARK(BM_RembourseCautions)->Arg(kRcEleves)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_rcEnv.reset(); });
    return g_rcFaux ? 1 : rc;
}

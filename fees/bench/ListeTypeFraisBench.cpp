// The fee types list's figures and a fee's detail on a large school with 40
// fees charged to every pupil, each pupil paying each fee (one in ten a
// reduction, one in twenty a refund kept withheld). Each round runs the
// plain side, then ours:
//
// - plain: the per-fee sums asked of the database with prepared statements
//   of the driver in one transaction (pupils charged, collected, reduced,
//   refunded, withheld), then, for the detail, each charged pupil's paid
//   sum of one fee;
// - ours (the "Time" column): LignesListeTypeFrais over the year's loaded
//   collections (what RefreshList shows), or LignesDetailFrais of the fee.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within three times the plain side. Each run checks the
// pupils charged and the collected sum of every fee against the plain side.
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/FeesSchema.h"
#include "fees/ListeTypeFrais.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The school, the fees, the payments and both sides' queries use this one year. Payments are
// written with it, and the three year placeholders of LtfPlain are bound to it.
constexpr int kLtfYear = 2024;
// This is both the number of fees the environment creates and the number of lines
// BM_ListeTypeFrais expects back.
constexpr int kLtfFees = 40;

// Turns a failed statement into an exception, so a refused insert or select stops the run instead
// of leaving figures built on missing rows.
void LtfRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// Builds the data in dependency order: schemas, data module, school, fees, then the charge and
// payment rows that need the pupil and fee ids, and last the loaded year that our side reads.
struct LtfEnv
{
    explicit LtfEnv(int students)
    {
        RegisterDemoSchema();
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        // The second figure is the number of classes at 25 pupils each: 300 pupils give 12
        // classes, 3,000 give 120.
        school = BuildSchoolFixture({students, students / 25, kLtfYear});
        {
            // This collection only serves to store the fees and lives no longer than the block;
            // the benchmarks read the fees through ecole, which is created afterwards.
            TAllFrais frais(kLtfYear);
            for (int f = 0; f < kLtfFees; ++f) {
                auto *x = new TFrais;
                x->LIBELLE = QStringLiteral("Frais %1").arg(f + 1, 2, 10, QLatin1Char('0'));
                x->MONTANT = Currency::FromInt(10 + f);
                x->ANNEE_SCOLAIRE = kLtfYear;
                frais.Add(x);
            }
            if (!frais.Save())
                throw Exception(QStringLiteral("fees not saved"));
            // The ids are collected after Save has succeeded, because the charge and payment rows
            // below refer to the stored fees.
            for (int f = 0; f < frais.Count(); ++f)
                feeIds << frais.GetItem(f)->Id;
        }
        // One transaction holds all the inserts. With 3,000 pupils that is 120,000 charges and
        // 138,000 payments (120,000 plain, 12,000 reductions, 6,000 refunds), too many to commit
        // one by one.
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery r(db->Connection());
        r.prepare(
            QStringLiteral("INSERT INTO FRAIS_ELEVE (FRAIS_ELEVE_ID, ELEVE_ID, FRAIS_ID, FLG_A_REMBOURSER, "
                           "FLG_REMBOURSER) VALUES (?, ?, ?, 0, ?)"));
        QSqlQuery p(db->Connection());
        p.prepare(QStringLiteral(
            "INSERT INTO FRAIS_PAIEMENT (FRAIS_PAIEMENT_ID, ELEVE_ID, MONTANT, TYPE_PAIEMENT, DATE_PAIEMENT, "
            "FRAIS_ID, ANNEE_SCOLAIRE, FLG_REMBOURSEMENT, EXTRAIT_ID, PARENT_PAIEMENT_ID, TRANSFERT_LIER_ID, "
            "MODULE_TYPE_TRANSFERT, ANNEE_SCOLAIRE2, ANNEE_SCOLAIRE3, FLG_REPORT_QUIO, REPORT_ID) VALUES "
            "(?, ?, ?, ?, '2024-10-02 00:00:00', ?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0)"));
        int rowId = 1, payId = 1;
        // Writes one payment. The date is a literal in the statement and takes no placeholder, so
        // position 4 is the fee and not the date. payId runs across all kinds of payment, which
        // keeps the ids unique.
        auto paie = [&](int eleve, int fraisId, Currency montant, int type, bool remboursement) {
            p.bindValue(0, payId++);
            p.bindValue(1, eleve);
            p.bindValue(2, montant.ToSqlText());
            p.bindValue(3, type);
            p.bindValue(4, fraisId);
            p.bindValue(5, kLtfYear);
            p.bindValue(6, remboursement ? 1 : 0);
            LtfRun(p);
        };
        for (int i = 0; i < school.studentIds.size(); ++i) {
            const int e = school.studentIds[i];
            for (int f = 0; f < feeIds.size(); ++f) {
                // Multiples of 20 are also multiples of 10, so a refunded pair gets three
                // payments. With i + f = 20 they are 5 paid, a reduction of 2 and a refund of -3,
                // and its charge row carries FLG_REMBOURSER = 1.
                const bool rembourse = (i + f) % 20 == 0;
                r.bindValue(0, rowId++);
                r.bindValue(1, e);
                r.bindValue(2, feeIds[f]);
                r.bindValue(3, rembourse ? 1 : 0);
                LtfRun(r);
                // The amount runs from 5 to 14, so for one fee ten consecutive pupils pay 95
                // together.
                paie(e, feeIds[f], Currency::FromInt(5 + (i + f) % 10), kPaiementFraisVirement, false);
                if ((i + f) % 10 == 0)
                    paie(e, feeIds[f], Currency::FromInt(2), kPaiementFraisReduction, false);
                if (rembourse)
                    paie(e, feeIds[f], Currency::FromInt(-3), kPaiementFraisVirement, true);
            }
        }
        db->Commit();
        // Created after the commit, so that the collections loaded below hold the rows just
        // written.
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), kLtfYear, QString(), false, TDateTime(),
                                         std::nullopt, false);
        // The window's year has its collections loaded before any refresh.
        ecole->GetAllFrais();
        ecole->GetFraisItemsEleves();
        ecole->GetFraisEleves();
        ecole->GetPaiementsEleves();
    }

    // Members are destroyed in reverse order, so ecole goes before the data module it was loaded
    // through. Keep module first.
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    QList<int> feeIds;
    std::unique_ptr<TEcole> ecole;
};

// Empty because the environments share nothing; it only fills the second type parameter of the
// cache.
struct LtfShared
{
};

TBenchEnvCache<LtfEnv, LtfShared> g_ltf;
// Set when a check fails and not cleared again, so one bad run decides the exit code of the
// program.
bool g_ltfFaux = false;

// Sums keyed by fee id. A fee without matching rows gets no entry, and value(id) then returns a
// default value for the comparison.
struct LtfSommes
{
    QHash<int, int> eleves;
    QHash<int, Currency> percu, reduction, rembourse, retenue;
};

// The list's sums, each asked of the database per fee.
LtfSommes LtfPlain()
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    LtfSommes s;
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    // A fee belongs to the year when one of its three year columns names it. The three
    // placeholders are what lit binds, so each statement must contain this text exactly once and
    // no other placeholder.
    const QString annee =
        QStringLiteral("(SELECT FRAIS_ID FROM FRAIS WHERE ANNEE_SCOLAIRE = ? OR ANNEE_SCOLAIRE2 = ? "
                       "OR ANNEE_SCOLAIRE3 = ?)");
    // Runs one statement and calls ligne for each row. The callbacks read the current row of the
    // shared q, so they must not run or prepare anything on it.
    auto lit = [&](const QString &sql, const std::function<void()> &ligne) {
        q.prepare(sql);
        for (int i = 0; i < 3; ++i)
            q.bindValue(i, kLtfYear);
        LtfRun(q);
        while (q.next())
            ligne();
    };
    // COALESCE makes a null flag count as 0; a bare comparison with null would drop that pupil
    // from the count.
    lit(QStringLiteral(
            "SELECT FRAIS_ID, COUNT(*) FROM FRAIS_ELEVE WHERE COALESCE(FLG_A_REMBOURSER, 0) <> 1 AND "
            "FRAIS_ID IN ") +
            annee + QStringLiteral(" GROUP BY FRAIS_ID"),
        [&] { s.eleves[q.value(0).toInt()] = q.value(1).toInt(); });
    // Refunds are left out by their flag. NOT EXISTS also drops payments of pupils whose charge
    // has FLG_A_REMBOURSER = 1, while a payment without a charge row still counts.
    lit(QStringLiteral("SELECT p.FRAIS_ID, SUM(p.MONTANT) FROM FRAIS_PAIEMENT p WHERE p.FRAIS_ID IN ") +
            annee +
            QStringLiteral(
                " AND p.TYPE_PAIEMENT <> 3 AND p.TYPE_PAIEMENT <> 6 AND COALESCE(p.FLG_REMBOURSEMENT, 0) "
                "<> 1 AND NOT EXISTS (SELECT 1 FROM FRAIS_ELEVE e WHERE e.FRAIS_ID = p.FRAIS_ID AND "
                "e.ELEVE_ID = p.ELEVE_ID AND e.FLG_A_REMBOURSER = 1) GROUP BY p.FRAIS_ID"),
        [&] { s.percu[q.value(0).toInt()] = Currency::FromVariant(q.value(1)); });
    lit(QStringLiteral(
            "SELECT FRAIS_ID, SUM(MONTANT) FROM FRAIS_PAIEMENT WHERE TYPE_PAIEMENT = 3 AND FRAIS_ID IN ") +
            annee + QStringLiteral(" GROUP BY FRAIS_ID"),
        [&] { s.reduction[q.value(0).toInt()] = Currency::FromVariant(q.value(1)); });
    // Refunds are stored as negative amounts and negated here, so a refund of -3 adds 3.
    lit(QStringLiteral(
            "SELECT FRAIS_ID, SUM(MONTANT) FROM FRAIS_PAIEMENT WHERE FLG_REMBOURSEMENT = 1 AND MONTANT < 0 "
            "AND TYPE_PAIEMENT <> 6 AND FRAIS_ID IN ") +
            annee + QStringLiteral(" GROUP BY FRAIS_ID"),
        [&] { s.rembourse[q.value(0).toInt()] = -Currency::FromVariant(q.value(1)); });
    // The join would count a refund once per matching charge row; the environment writes one
    // charge per pupil and fee, so nothing is doubled.
    lit(QStringLiteral(
            "SELECT e.FRAIS_ID, SUM(p.MONTANT) FROM FRAIS_ELEVE e JOIN FRAIS_PAIEMENT p ON p.FRAIS_ID = "
            "e.FRAIS_ID AND p.ELEVE_ID = e.ELEVE_ID WHERE e.FLG_REMBOURSER = 1 AND p.FLG_REMBOURSEMENT = 1 "
            "AND p.MONTANT < 0 AND p.TYPE_PAIEMENT <> 6 AND e.FRAIS_ID IN ") +
            annee + QStringLiteral(" GROUP BY e.FRAIS_ID"),
        [&] { s.retenue[q.value(0).toInt()] = -Currency::FromVariant(q.value(1)); });
    db->Commit();
    return s;
}

// One fee's pupils with what each paid, as the detail shows them.
qint64 LtfPlainDetail(int fraisId)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    q.prepare(
        QStringLiteral("SELECT e.ELEVE_ID, (SELECT SUM(p.MONTANT) FROM FRAIS_PAIEMENT p WHERE p.FRAIS_ID = "
                       "e.FRAIS_ID AND p.ELEVE_ID = e.ELEVE_ID AND p.TYPE_PAIEMENT <> 6) FROM FRAIS_ELEVE e "
                       "WHERE e.FRAIS_ID = ? AND COALESCE(e.FLG_A_REMBOURSER, 0) <> 1"));
    q.bindValue(0, fraisId);
    LtfRun(q);
    qint64 n = 0;
    // The inner sum is null for a pupil without a counted payment, who is then not counted. Each
    // pupil here has paid each fee, so the result equals the number of pupils charged.
    while (q.next())
        n += q.value(1).isNull() ? 0 : 1;
    db->Commit();
    return n;
}

void BM_ListeTypeFrais(benchmark::State &state)
{
    LtfEnv &env = g_ltf.Get(int(state.range(0)));
    TCategoriesFrais categories;
    LtfSommes plain;
    std::vector<TLigneListeFrais> lignes;
    RunPlainBesideOurs(
        state, env.feeIds.size(), [&] { plain = LtfPlain(); },
        [&] { lignes = LignesListeTypeFrais(*env.ecole, categories, false); });
    // Checked first because the loop below only visits the lines returned and would not notice an
    // absent fee.
    if (int(lignes.size()) != kLtfFees) {
        g_ltfFaux = true;
        state.SkipWithError("the list misses fees");
        return;
    }
    for (const TLigneListeFrais &l : lignes) {
        const int id = l.Frais->Id;
        if (l.Chiffres.NbEleves != plain.eleves.value(id) || l.Chiffres.Percu != plain.percu.value(id) ||
            l.Chiffres.Reduction != plain.reduction.value(id) ||
            l.Chiffres.Rembourse != plain.rembourse.value(id) ||
            l.Chiffres.Retenue != plain.retenue.value(id)) {
            g_ltfFaux = true;
            state.SkipWithError("a fee's figures differ from the plain sums");
            return;
        }
    }
}

void BM_DetailFrais(benchmark::State &state)
{
    LtfEnv &env = g_ltf.Get(int(state.range(0)));
    // Both sides use the fee through this pointer, so the id must be among the loaded fees; index
    // 7 lies within the 40 created.
    TFrais *frais = env.ecole->GetAllFrais()->GetFraisById(env.feeIds.value(7));
    qint64 plain = 0;
    std::vector<TLigneDetailFrais> lignes;
    RunPlainBesideOurs(
        state, env.school.studentIds.size(), [&] { plain = LtfPlainDetail(frais->Id); },
        [&] { lignes = LignesDetailFrais(*env.ecole, *frais); });
    if (qint64(lignes.size()) != plain) {
        g_ltfFaux = true;
        state.SkipWithError("the detail misses pupils");
    }
}

// Both benchmarks of one size are registered together, so they ask the cache for the same
// environment in succession.
BENCHMARK(BM_ListeTypeFrais)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailFrais)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListeTypeFrais)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetailFrais)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_ltf.Reset(); });
    // A failed check gives exit code 1 even when the benchmark run itself reports success.
    return g_ltfFaux ? 1 : rc;
}

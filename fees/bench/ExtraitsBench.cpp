// What the duplicate search of a bank statement import costs: a year of n
// stored lines (and n / 4 of the year before), a file of n lines of which
// half are already stored (some with their communication framed by six plus
// signs, some of the year before). Each round runs the plain side, then ours:
//
// - plain: one prepared statement of the driver in one transaction reading
//   the rows of EXTRAITS of both years, only the columns the search compares,
//   each value taken out into a plain record, then a hash of payer, date,
//   amount and payer account and the communication and reference tests for
//   every line of the file;
// - ours (the "Time" column): TExtraits of the year, then FindSame and, when
//   it finds nothing, FindSameInPreviousYear (which loads the year before
//   once) for every line of the file.
//
// Counters: "ratio" (ours / plain, medians of the rounds) and "plain_ms".
// Ours should stay within three times the plain side and grow linearly from
// 1,000 to 4,000 lines (a walk of the year per line would grow sixteenfold).
// Each run checks that both sides found the same duplicates as the file holds.
//
// Measured, five repetitions, medians, 8 cores shared with other helpers'
// benchmarks (load 3-5): SQLite 1.02x at 1,000 lines, 1.05x at 4,000;
// PostgreSQL 1.10x and 1.12x. Ours reads every column of both years with two
// statements, yet stays level with the plain side: perf puts half of the
// plain side in QSqlQuery::next (QSqlCachedResult making a QVariant of each
// value), where our dataset layer reads the SQLite row directly. The plain
// side used to read each year apart with thirteen columns and was slower
// than ours (0.88x).
// The database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST,
// QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "fees/Class_Extraits.h"
#include "fees/FeesSchema.h"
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
#include <vector>

namespace {

constexpr int kExtraitsYear = 2024;

void ExtraitsBenchRun(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

TExtrait ExtraitsBenchLigne(int i, int annee)
{
    TExtrait l;
    l.DONNEUR_ORDRE = QStringLiteral("Famille %1").arg(i % 700);
    l.DATE_VIREMENT = TDateTime::EncodeDate(annee, 9, 1) + (i % 300);
    l.MONTANT = Currency::FromRaw(100000 + (i % 37) * 2500);
    l.COMMUNICATION = QStringLiteral("+++%1/%2/%3+++")
                          .arg(i % 1000, 3, 10, QLatin1Char('0'))
                          .arg(i, 4, 10, QLatin1Char('0'))
                          .arg(annee);
    l.NUM_CPT_DONNEUR = QStringLiteral("BE%1").arg(i % 700, 14, 10, QLatin1Char('0'));
    l.TRANSACTION_REF = i % 3 == 0 ? QString() : QStringLiteral("TX%1").arg(i);
    l.NUM_COMPTE = QStringLiteral("BE00 ECOLE");
    return l;
}

struct ExtraitsBenchEnv
{
    explicit ExtraitsBenchEnv(int lines)
    {
        RegisterFeesSchema();
        module = std::make_unique<TestDataModule>();
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        QSqlQuery q(db->Connection());
        q.prepare(
            QStringLiteral("INSERT INTO EXTRAITS (EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, "
                           "COMMUNICATION, NUM_CPT_DONNEUR, TRANSACTION_REF, ANNEE_SCOLAIRE, NUM_COMPTE) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        int id = 1;
        auto ecrit = [&](const TExtrait &l, int annee) {
            q.bindValue(0, id++);
            q.bindValue(1, l.DONNEUR_ORDRE);
            q.bindValue(2, l.DATE_VIREMENT.ToDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            q.bindValue(3, l.MONTANT.ToSqlText());
            q.bindValue(4, l.COMMUNICATION);
            q.bindValue(5, l.NUM_CPT_DONNEUR);
            q.bindValue(6, l.TRANSACTION_REF.isNull() ? QStringLiteral("") : l.TRANSACTION_REF);
            q.bindValue(7, annee);
            q.bindValue(8, l.NUM_COMPTE);
            ExtraitsBenchRun(q);
        };
        for (int i = 0; i < lines; ++i)
            ecrit(ExtraitsBenchLigne(i, kExtraitsYear), kExtraitsYear);
        for (int i = 0; i < lines / 4; ++i)
            ecrit(ExtraitsBenchLigne(i, kExtraitsYear - 1), kExtraitsYear - 1);
        db->Commit();
        // Half of the file stored already: every other line of the year, one
        // in five of them in the six-plus form; the previous year's lines.
        for (int i = 0; i < lines; ++i) {
            if (i % 2 == 0 && i / 2 < lines / 4) {
                file.push_back(ExtraitsBenchLigne(i / 2, kExtraitsYear - 1));
            } else if (i % 2 == 0) {
                TExtrait l = ExtraitsBenchLigne(i, kExtraitsYear);
                if (i % 5 == 0)
                    l.COMMUNICATION.replace(QStringLiteral("+++"), QStringLiteral("++++++"));
                file.push_back(l);
            } else {
                TExtrait l = ExtraitsBenchLigne(i, kExtraitsYear);
                l.DONNEUR_ORDRE += QStringLiteral(" bis");
                file.push_back(l);
            }
        }
        expected = (lines + 1) / 2;
    }

    std::unique_ptr<TestDataModule> module;
    std::vector<TExtrait> file;
    int expected = 0;
};

struct ExtraitsBenchShared
{
};

TBenchEnvCache<ExtraitsBenchEnv, ExtraitsBenchShared> g_extraits;
bool g_extraitsFaux = false;

struct ExtraitsBenchRow
{
    int id = 0;
    QString payer, communication, account, reference;
    TDateTime date;
    Currency amount;
};

struct ExtraitsBenchKey
{
    QString payer, account;
    double date = 0;
    qint64 amount = 0;
    friend bool operator==(const ExtraitsBenchKey &a, const ExtraitsBenchKey &b)
    {
        return a.date == b.date && a.amount == b.amount && a.payer == b.payer && a.account == b.account;
    }
    friend size_t qHash(const ExtraitsBenchKey &k, size_t seed = 0)
    {
        return qHashMulti(seed, k.payer, k.account, k.date, k.amount);
    }
};

struct ExtraitsBenchYear
{
    std::vector<ExtraitsBenchRow> rows;
    QHash<ExtraitsBenchKey, QList<int>> byKey;

    void Ajoute(QSqlQuery &q)
    {
        ExtraitsBenchRow r;
        r.id = q.value(0).toInt();
        r.payer = q.value(1).toString();
        r.date = BenchStoredDate(q.value(2));
        r.amount = Currency::FromVariant(q.value(3));
        r.communication = q.value(4).toString();
        r.account = q.value(5).toString();
        r.reference = q.value(6).toString();
        byKey[{r.payer.toUpper(), r.account.toUpper(), r.date.Value(), r.amount.Raw()}].append(
            int(rows.size()));
        rows.push_back(std::move(r));
    }
    bool Finds(const TExtrait &l) const
    {
        const auto it = byKey.constFind({l.DONNEUR_ORDRE.toUpper(), l.NUM_CPT_DONNEUR.toUpper(),
                                         l.DATE_VIREMENT.Value(), l.MONTANT.Raw()});
        if (it == byKey.cend())
            return false;
        const QString brute = l.COMMUNICATION.toUpper();
        const QString normalisee =
            QString(l.COMMUNICATION).replace(QStringLiteral("++++++"), QStringLiteral("+++")).toUpper();
        const QString ref = l.TRANSACTION_REF.trimmed();
        for (int i : *it) {
            const ExtraitsBenchRow &r = rows[i];
            const QString c = r.communication.toUpper();
            const QString autre = r.reference.trimmed();
            if ((c == normalisee || c == brute) && (ref.isEmpty() || autre.isEmpty() || ref == autre))
                return true;
        }
        return false;
    }
};

int ExtraitsPlain(const std::vector<TExtrait> &file)
{
    TDatabase *db = DataModule1->DBItm;
    db->StartTransaction();
    QSqlQuery q(db->Connection());
    q.setForwardOnly(true);
    // Both years in one statement, only the columns the search compares.
    q.prepare(QStringLiteral("SELECT EXTRAIT_ID, DONNEUR_ORDRE, DATE_VIREMENT, MONTANT, COMMUNICATION, "
                             "NUM_CPT_DONNEUR, TRANSACTION_REF, ANNEE_SCOLAIRE FROM EXTRAITS WHERE "
                             "ANNEE_SCOLAIRE IN (?, ?) ORDER BY EXTRAIT_ID"));
    q.bindValue(0, kExtraitsYear);
    q.bindValue(1, kExtraitsYear - 1);
    ExtraitsBenchRun(q);
    ExtraitsBenchYear annee, precedente;
    while (q.next())
        (q.value(7).toInt() == kExtraitsYear ? annee : precedente).Ajoute(q);
    db->Commit();
    int trouvees = 0;
    for (const TExtrait &l : file)
        if (annee.Finds(l) || precedente.Finds(l))
            ++trouvees;
    return trouvees;
}

void BM_DoublonsExtraits(benchmark::State &state)
{
    ExtraitsBenchEnv &env = g_extraits.Get(int(state.range(0)));
    int plain = 0, ours = 0;
    std::unique_ptr<TExtraits> lignes;
    RunPlainBesideOurs(
        state, int64_t(env.file.size()), [&] { plain = ExtraitsPlain(env.file); },
        [&] {
            lignes.reset();
            lignes = std::make_unique<TExtraits>(kExtraitsYear);
            ours = 0;
            for (const TExtrait &l : env.file)
                if (lignes->FindSame(l) || lignes->FindSameInPreviousYear(l))
                    ++ours;
        });
    if (plain != env.expected || ours != env.expected) {
        g_extraitsFaux = true;
        state.SkipWithError("a side did not find the file's duplicates");
    }
}

BENCHMARK(BM_DoublonsExtraits)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoublonsExtraits)->Arg(4000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_extraits.Reset(); });
    return g_extraitsFaux ? 1 : rc;
}

// Two figures about the business collections (TDistributor), on a table of
// 10,000 rows (integer key, text, integer, money and date columns):
//
// - BM_CollectionLoad against BM_PlainQSqlQueryRead: the same rows and
//   columns read into the same item objects, through the collection and
//   through a bare forward-only QSqlQuery. The collection should stay within
//   twice the time of the plain read: compare their "Time" columns.
// - BM_CollectionSave1 and BM_CollectionSave100: one Save() of 1 or 100
//   changed items of a collection that stays loaded. A save should cost one
//   locate and one post per changed item, so Save100 should be about 100
//   times the per-item part of Save1 and neither should carry the price of a
//   load; the "opens" counter is how many times the collection's query read
//   the table again per save (0 when a save costs no reload).
//
// Every benchmark checks its result once outside the timed loop (row count,
// column values, the rows written) and reports an error instead of a figure
// when it is wrong. The database is SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server.

#include "core/CoreSchema.h"
#include "core/Database.h"
#include "core/TBaseClasse.h"
#include "platform/Schema.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QGuiApplication>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include <memory>

namespace {

constexpr int kRows = 10000;

const QString kSelect = QStringLiteral("SELECT BENCH_ID, NOM, PRENOM, VILLE, QUANTITE, RANG, MONTANT, SOLDE, "
                                       "DATE_DEBUT, DATE_FIN FROM BENCH_ROWS ORDER BY BENCH_ID");

class TBenchRow : public TBaseObject
{
public:
    QString Nom, Prenom, Ville;
    int Quantite = 0;
    int Rang = 0;
    Currency Montant, Solde;
    TDateTime DateDebut, DateFin;
};

bool SameRow(const TBenchRow &a, const TBenchRow &b)
{
    return a.Id == b.Id && a.Nom == b.Nom && a.Prenom == b.Prenom && a.Ville == b.Ville &&
           a.Quantite == b.Quantite && a.Rang == b.Rang && a.Montant == b.Montant && a.Solde == b.Solde &&
           a.DateDebut == b.DateDebut && a.DateFin == b.DateFin;
}

class TBenchRows : public TDistributor
{
public:
    TBenchRows()
    {
        KeyField = QStringLiteral("BENCH_ID");
        CounterName = QStringLiteral("BENCH_ROWS");
        Load();
    }
    TBenchRow *Row(int i) const { return static_cast<TBenchRow *>(Items[i]); }

protected:
    void SetSQL() override { SelectSQL = kSelect; }

    // Written as the collections of the program are: fields by name.
    void LoadItems() override
    {
        Query->First();
        while (!Query->Eof()) {
            auto *r = new TBenchRow;
            r->Id = Query->FieldByName(QStringLiteral("BENCH_ID")).AsInteger();
            r->Nom = Query->FieldByName(QStringLiteral("NOM")).AsString();
            r->Prenom = Query->FieldByName(QStringLiteral("PRENOM")).AsString();
            r->Ville = Query->FieldByName(QStringLiteral("VILLE")).AsString();
            r->Quantite = Query->FieldByName(QStringLiteral("QUANTITE")).AsInteger();
            r->Rang = Query->FieldByName(QStringLiteral("RANG")).AsInteger();
            r->Montant = Query->FieldByName(QStringLiteral("MONTANT")).AsCurrency();
            r->Solde = Query->FieldByName(QStringLiteral("SOLDE")).AsCurrency();
            r->DateDebut = Query->FieldByName(QStringLiteral("DATE_DEBUT")).AsDateTime();
            r->DateFin = Query->FieldByName(QStringLiteral("DATE_FIN")).AsDateTime();
            Items.append(r);
            Query->Next();
        }
    }

    void WriteItem(int index) override
    {
        const TBenchRow *r = Row(index);
        Query->FieldByName(QStringLiteral("NOM")).SetAsString(r->Nom);
        Query->FieldByName(QStringLiteral("PRENOM")).SetAsString(r->Prenom);
        Query->FieldByName(QStringLiteral("VILLE")).SetAsString(r->Ville);
        Query->FieldByName(QStringLiteral("QUANTITE")).SetAsInteger(r->Quantite);
        Query->FieldByName(QStringLiteral("RANG")).SetAsInteger(r->Rang);
        Query->FieldByName(QStringLiteral("MONTANT")).SetAsCurrency(r->Montant);
        Query->FieldByName(QStringLiteral("SOLDE")).SetAsCurrency(r->Solde);
        Query->FieldByName(QStringLiteral("DATE_DEBUT")).SetAsDateTime(r->DateDebut);
        Query->FieldByName(QStringLiteral("DATE_FIN")).SetAsDateTime(r->DateFin);
    }
};

void RegisterBenchTable()
{
    // The modules are built in the order of registration: the counters first.
    RegisterCoreSchema();
    SchemaModule m;
    m.name = QStringLiteral("collection-bench");
    m.tables.push_back({QStringLiteral("BENCH_ROWS"),
                        {Int(QStringLiteral("BENCH_ID"), true), Text(QStringLiteral("NOM"), 40),
                         Text(QStringLiteral("PRENOM"), 40), Text(QStringLiteral("VILLE"), 40),
                         Int(QStringLiteral("QUANTITE")), Int(QStringLiteral("RANG")), Money(QStringLiteral("MONTANT")),
                         Money(QStringLiteral("SOLDE")), DateTime(QStringLiteral("DATE_DEBUT")),
                         DateTime(QStringLiteral("DATE_FIN"))},
                        {QStringLiteral("BENCH_ID")},
                        {}});
    m.seed = [](TDatabase &db) { EnsureCounterRow(db, QStringLiteral("BENCH_ROWS")); };
    Schema::Register(std::move(m));
}

TBenchRow Generated(int i)
{
    static const char *const villes[] = {"Namur", "Liège", "Mons", "Arlon", "Wavre", "Bruxelles", "Tournai"};
    TBenchRow r;
    r.Id = i;
    r.Nom = QStringLiteral("Élève-%1").arg(i, 5, 10, QLatin1Char('0'));
    r.Prenom = QStringLiteral("Prénom %1").arg(i % 313);
    r.Ville = QString::fromUtf8(villes[i % 7]);
    r.Quantite = i % 97;
    r.Rang = kRows - i;
    r.Montant = Currency::FromRaw(static_cast<std::int64_t>(i) * 12345 % 100000000);
    r.Solde = Currency::FromRaw(-static_cast<std::int64_t>(i) * 77);
    r.DateDebut = TDateTime::EncodeDate(2000 + i % 25, 1 + i % 12, 1 + i % 28);
    r.DateFin = TDateTime::EncodeDateTime(2010 + i % 15, 1 + i % 12, 1 + i % 28, i % 24, i % 60, i % 59);
    return r;
}

// The database, filled once for the whole run.
struct BenchEnv
{
    BenchEnv()
    {
        RegisterBenchTable();
        module = std::make_unique<TestDataModule>();
        TDatabase *db = DataModule1->DBItm;
        db->StartTransaction();
        TQuery ins(db);
        ins.SQL().Add(QStringLiteral("INSERT INTO BENCH_ROWS (BENCH_ID, NOM, PRENOM, VILLE, QUANTITE, RANG, MONTANT, "
                                     "SOLDE, DATE_DEBUT, DATE_FIN) VALUES (:iId, :sNom, :sPrenom, :sVille, "
                                     ":iQuantite, :iRang, :cMontant, :cSolde, :dDebut, :dFin)"));
        for (int i = 1; i <= kRows; ++i) {
            const TBenchRow r = Generated(i);
            ins.ParamByName(QStringLiteral("iId")).SetAsInteger(r.Id);
            ins.ParamByName(QStringLiteral("sNom")).SetAsString(r.Nom);
            ins.ParamByName(QStringLiteral("sPrenom")).SetAsString(r.Prenom);
            ins.ParamByName(QStringLiteral("sVille")).SetAsString(r.Ville);
            ins.ParamByName(QStringLiteral("iQuantite")).SetAsInteger(r.Quantite);
            ins.ParamByName(QStringLiteral("iRang")).SetAsInteger(r.Rang);
            ins.ParamByName(QStringLiteral("cMontant")).SetAsCurrency(r.Montant);
            ins.ParamByName(QStringLiteral("cSolde")).SetAsCurrency(r.Solde);
            ins.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(r.DateDebut);
            ins.ParamByName(QStringLiteral("dFin")).SetAsDateTime(r.DateFin);
            ins.ExecSQL();
        }
        db->Commit();
    }
    std::unique_ptr<TestDataModule> module;
};

std::unique_ptr<BenchEnv> g_env;

void RequireEnv()
{
    if (!g_env)
        g_env = std::make_unique<BenchEnv>();
}

// The plain way: a forward-only QSqlQuery, values converted by hand.
QList<TBaseObject *> PlainRead(QSqlDatabase &conn)
{
    QList<TBaseObject *> items;
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    if (!q.exec(kSelect))
        throw Exception(q.lastError().text());
    // Qt's ISO readers: the quickest plain way from the stored text to a date.
    const auto date = [](const QVariant &v) {
        if (v.typeId() != QMetaType::QString)
            return TDateTime::FromDateTime(v.toDateTime());
        const QString s = v.toString();
        return TDateTime::FromDateTime(QDateTime(QDate::fromString(QStringView(s).left(10), Qt::ISODate),
                                                 QTime::fromString(QStringView(s).mid(11), Qt::ISODate), Qt::UTC));
    };
    while (q.next()) {
        auto *r = new TBenchRow;
        r->Id = q.value(0).toInt();
        r->Nom = q.value(1).toString();
        r->Prenom = q.value(2).toString();
        r->Ville = q.value(3).toString();
        r->Quantite = q.value(4).toInt();
        r->Rang = q.value(5).toInt();
        r->Montant = Currency::FromVariant(q.value(6));
        r->Solde = Currency::FromVariant(q.value(7));
        r->DateDebut = date(q.value(8));
        r->DateFin = date(q.value(9));
        items.append(r);
    }
    return items;
}

void BM_PlainQSqlQueryRead(benchmark::State &state)
{
    RequireEnv();
    QSqlDatabase &conn = DataModule1->DBItm->Connection();
    for (auto _ : state) {
        QList<TBaseObject *> items = PlainRead(conn);
        benchmark::DoNotOptimize(items.size());
        qDeleteAll(items);
    }
    state.SetItemsProcessed(state.iterations() * kRows);

    // Every column but the quantity, which the saves change, as written.
    QList<TBaseObject *> items = PlainRead(conn);
    bool ok = items.size() == kRows;
    for (int i = 0; ok && i < kRows; ++i) {
        TBenchRow read = *static_cast<TBenchRow *>(items[i]);
        TBenchRow want = Generated(i + 1);
        want.Quantite = read.Quantite;
        ok = SameRow(read, want);
    }
    qDeleteAll(items);
    if (!ok)
        state.SkipWithError("the plain read does not return the rows written");
}
BENCHMARK(BM_PlainQSqlQueryRead)->Unit(benchmark::kMillisecond);

void BM_CollectionLoad(benchmark::State &state)
{
    RequireEnv();
    for (auto _ : state) {
        TBenchRows rows;
        benchmark::DoNotOptimize(rows.Count());
    }
    state.SetItemsProcessed(state.iterations() * kRows);

    TBenchRows rows;
    QList<TBaseObject *> plain = PlainRead(DataModule1->DBItm->Connection());
    bool ok = rows.Count() == kRows && plain.size() == kRows;
    for (int i = 0; ok && i < kRows; ++i)
        ok = SameRow(*rows.Row(i), *static_cast<TBenchRow *>(plain[i]));
    qDeleteAll(plain);
    if (!ok)
        state.SkipWithError("the collection does not hold the same values as the plain read");
}
BENCHMARK(BM_CollectionLoad)->Unit(benchmark::kMillisecond);

// One save of `changed` items spread over the whole table, so that finding
// their rows is not helped by their place.
void SaveChanged(benchmark::State &state, int changed)
{
    RequireEnv();
    TBenchRows rows;
    int opens = 0;
    rows.Query->AfterOpen = [&opens](TQuery &) { ++opens; };
    const int stride = kRows / changed;
    int shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shift = (shift + 37) % stride;
        for (int k = 0; k < changed; ++k) {
            TBenchRow *r = rows.Row(k * stride + shift);
            r->Quantite += 1;
            rows.Add(r);
        }
        state.ResumeTiming();
        rows.Save();
    }
    state.SetItemsProcessed(state.iterations() * changed);
    state.counters["opens"] = benchmark::Counter(opens, benchmark::Counter::kAvgIterations);

    // The last save's rows hold the items' values, and nothing is pending.
    QSqlQuery q(DataModule1->DBItm->Connection());
    bool ok = rows.Count() == kRows && !rows.IsModified() &&
              q.prepare(QStringLiteral("SELECT QUANTITE FROM BENCH_ROWS WHERE BENCH_ID = ?"));
    for (int k = 0; ok && k < changed; ++k) {
        const TBenchRow *r = rows.Row(k * stride + shift);
        q.addBindValue(r->Id);
        ok = q.exec() && q.next() && q.value(0).toInt() == r->Quantite;
        q.finish();
    }
    if (!ok)
        state.SkipWithError("the saved rows do not hold the items' values");
}

void BM_CollectionSave1(benchmark::State &state)
{
    SaveChanged(state, 1);
}
BENCHMARK(BM_CollectionSave1)->Unit(benchmark::kMillisecond);

void BM_CollectionSave100(benchmark::State &state)
{
    SaveChanged(state, 100);
}
BENCHMARK(BM_CollectionSave100)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_env.reset(); });
}

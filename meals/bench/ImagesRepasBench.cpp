// What importing the meal icon archive costs: an archive of 300 pictures of
// 100 by 100 pixels ("Repas1.png" to "Repas300.png", deflated as the maker's
// archive is), held in memory.
//
// BM_ImagesRepas/300: each round runs the plain side, then ours, the table
// emptied before each side, outside the timing.
// - plain: the bare way of the same work: libzip alone opens the archive
//   from memory and reads every entry's bytes, and one prepared QSqlQuery
//   inserts the 300 rows (identifier, number, bytes) in one transaction, on
//   the same thread;
// - ours (the "Time" column): `TRepasImageDistributor::ImportArchive` on a
//   new collection: the archive's directory checked, its entries read,
//   each picture checked as a PNG, the rows and their bytes written in one
//   transaction.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms" and
// "read_ms" (libzip's reading alone, for the record).
// The check compares the stored bytes with the archive's and reports an
// error instead of a figure when one differs. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

#include "core/Database.h"
#include "meals/ImagesRepas.h"
#include "meals/MealsSchema.h"
#include "platform/TDatabase.h"
#include "platform/office/DocxPackage.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <zip.h>

namespace {

bool g_imagesRepasFaux = false;
struct ImagesRepasBenchEnv;
std::unique_ptr<ImagesRepasBenchEnv> g_imagesRepasEnv;

// A picture with some detail, as an icon has: a gradient and a few shapes.
QByteArray ImagesBenchPng(int n)
{
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QLinearGradient g(0, 0, 100, 100);
    g.setColorAt(0, QColor::fromHsv((n * 37) % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv((n * 71) % 360, 160, 120));
    p.setBrush(g);
    p.setPen(QPen(Qt::black, 3));
    p.drawEllipse(8, 8, 84, 84);
    p.drawText(QRect(0, 0, 100, 100), Qt::AlignCenter, QString::number(n));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct ImagesRepasBenchEnv
{
    explicit ImagesRepasBenchEnv(int count)
    {
        RegisterMealsSchema();
        module = std::make_unique<TestDataModule>();
        TZipPackage package;
        for (int n = 1; n <= count; ++n) {
            const QByteArray png = ImagesBenchPng(n);
            package.Parts.emplace_back(QStringLiteral("Repas%1.png").arg(n), png);
            attendus.append(png);
        }
        zip = WriteZipPackage(package);
    }
    std::unique_ptr<TestDataModule> module;
    QByteArray zip;
    QList<QByteArray> attendus;
};

// The archive's entries by libzip alone; each entry's name and bytes go to
// `garde` when given.
qint64 ImagesBenchLibzip(const QByteArray &zip, const std::function<void(const char *, QByteArray)> &garde = {})
{
    zip_error_t err;
    zip_error_init(&err);
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &err);
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY, &err);
    zip_error_fini(&err);
    qint64 total = 0;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_index(archive, zip_uint64_t(i), 0, &st);
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(archive, zip_uint64_t(i), 0);
        const zip_int64_t n = zip_fread(f, bytes.data(), st.size);
        zip_fclose(f);
        total += n;
        if (garde)
            garde(st.name, std::move(bytes));
    }
    zip_discard(archive);
    return total;
}

// The same archive stored the bare way: read by libzip, the rows inserted
// by one prepared statement in one transaction.
qint64 ImagesBenchBrut(const QByteArray &zip)
{
    TDatabase &db = *DataModule1->DBItm;
    QSqlQuery q(db.Connection());
    q.prepare(QStringLiteral("INSERT INTO REPAS_IMAGE (REPAS_IMAGE_ID, NUMERO, CATEGORIE_TYPE, IMAGE_PNG, VERSION) "
                             "VALUES (?, ?, 0, ?, 1)"));
    db.StartTransaction();
    int id = 0;
    const qint64 lus = ImagesBenchLibzip(zip, [&](const char *nom, QByteArray bytes) {
        // "RepasN.png"
        const int numero = QByteArray(nom).mid(5).chopped(4).toInt();
        q.bindValue(0, ++id);
        q.bindValue(1, numero);
        q.bindValue(2, bytes);
        if (!q.exec())
            id = -1000000;
    });
    db.Commit();
    return id > 0 ? lus : -1;
}

void BM_ImagesRepas(benchmark::State &state)
{
    if (!g_imagesRepasEnv)
        g_imagesRepasEnv = std::make_unique<ImagesRepasBenchEnv>(int(state.range(0)));
    ImagesRepasBenchEnv *env = g_imagesRepasEnv.get();
    std::vector<double> tempsOurs, tempsPlain;
    qint64 lus = 0;
    std::vector<double> tempsLecture;
    for (auto _ : state) {
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_IMAGE"));
        QElapsedTimer t;
        t.start();
        lus = ImagesBenchLibzip(env->zip);
        benchmark::DoNotOptimize(lus);
        tempsLecture.push_back(t.nsecsElapsed() / 1e9);
        t.restart();
        const qint64 brut = ImagesBenchBrut(env->zip);
        tempsPlain.push_back(t.nsecsElapsed() / 1e9);
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM REPAS_IMAGE"));
        if (brut != lus) {
            g_imagesRepasFaux = true;
            state.SkipWithError("the bare side did not store every picture");
            return;
        }
        t.restart();
        TRepasImageDistributor images;
        const int stockees = images.ImportArchive(env->zip);
        tempsOurs.push_back(t.nsecsElapsed() / 1e9);
        state.SetIterationTime(tempsOurs.back());
        if (stockees != env->attendus.size()) {
            g_imagesRepasFaux = true;
            state.SkipWithError("not every picture was stored");
            return;
        }
    }
    state.counters["read_ms"] = BenchMedian(tempsLecture) * 1e3;
    state.SetItemsProcessed(state.iterations() * env->attendus.size());
    state.counters["ratio"] = BenchMedian(tempsOurs) / BenchMedian(tempsPlain);
    state.counters["plain_ms"] = BenchMedian(tempsPlain) * 1e3;

    QSqlQuery q(DataModule1->DBItm->Connection());
    q.exec(QStringLiteral("SELECT NUMERO, IMAGE_PNG FROM REPAS_IMAGE"));
    int verifiees = 0;
    while (q.next()) {
        const int n = q.value(0).toInt();
        if (n < 1 || n > env->attendus.size() || q.value(1).toByteArray() != env->attendus[n - 1]) {
            g_imagesRepasFaux = true;
            state.SkipWithError("a stored picture is not the archive's");
            return;
        }
        ++verifiees;
    }
    qint64 attendu = 0;
    for (const QByteArray &b : env->attendus)
        attendu += b.size();
    if (verifiees != env->attendus.size() || lus != attendu) {
        g_imagesRepasFaux = true;
        state.SkipWithError("the pictures read are not the archive's");
    }
}

BENCHMARK(BM_ImagesRepas)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_imagesRepasEnv.reset(); });
    return g_imagesRepasFaux ? 1 : rc;
}

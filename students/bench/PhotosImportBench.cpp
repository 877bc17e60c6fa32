// What the automatic photo import costs: n picture files (600 × 800 JPEGs
// named by matricule) imported into the n pupils of a school, beside
// decoding, resampling to 108 × 144 and encoding the same files with QImage
// alone, without any database.
//
// - BM_QImageSeul/n: QImage(file), smooth scaling, JPEG of quality 80 into
//   memory: the floor of the work.
// - BM_ImportePhotos/n: ImportePhotosDossier on a year object made outside
//   the timed part, each photo stored as its own write.
//
// The import should stay within 1.5 times the QImage figure of the same
// size. Each round starts without photos (deleted outside the timed part);
// a round that did not store one photo per file reports an error. The
// database is SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT
// and QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "demo/SchoolFixture.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "students/PhotosEleves.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct PhotosBenchEnv
{
    explicit PhotosBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves, eleves / 25, 0});
        GlobalParams.ANNEE = school.year;
        ecole = std::make_unique<TEcole>(QStringLiteral("0"), school.year, QString(), false, TDateTime(),
                                         std::nullopt, false);
        for (int n = 1; TEleve *e = ecole->GetEleveByNum(n); ++n) {
            if (e->GetMatricule().isEmpty())
                continue;
            // A portrait whose shades differ from pupil to pupil, so that
            // the encoder has real work.
            QImage image(600, 800, QImage::Format_RGB32);
            for (int y = 0; y < image.height(); ++y) {
                auto *ligne = reinterpret_cast<QRgb *>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x)
                    ligne[x] = qRgb((x + n) & 255, (y * 3 + n) & 255, ((x ^ y) + n * 7) & 255);
            }
            const QString nom = QStringLiteral("IMG_%1_").arg(n) + e->GetMatricule() + QStringLiteral(".jpg");
            image.save(dossier.filePath(nom), "JPG", 90);
            fichiers << nom;
        }
    }
    ~PhotosBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTemporaryDir dossier;
    QStringList fichiers;
};

TBenchEnvCache<PhotosBenchEnv, TdmComposant> g_photos;

void BM_QImageSeul(benchmark::State &state)
{
    PhotosBenchEnv &env = g_photos.Get(int(state.range(0)));
    for (auto _ : state) {
        qint64 octets = 0;
        for (const QString &nom : env.fichiers) {
            const QImage image(env.dossier.filePath(nom));
            const QImage petite = image.scaled(108, 144, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QByteArray jpeg;
            QBuffer b(&jpeg);
            b.open(QIODevice::WriteOnly);
            petite.save(&b, "JPG", 80);
            octets += jpeg.size();
        }
        benchmark::DoNotOptimize(octets);
    }
    state.counters["fichiers"] = double(env.fichiers.size());
}

void BM_ImportePhotos(benchmark::State &state)
{
    PhotosBenchEnv &env = g_photos.Get(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM PHOTO_ELEVE"));
        state.ResumeTiming();
        const TResultatImportPhotos r = ImportePhotosDossier(*env.ecole, env.dossier.path(), env.fichiers, 0);
        if (r.Introduites != env.fichiers.size()) {
            state.SkipWithError("une photo par fichier attendue");
            break;
        }
    }
    state.counters["fichiers"] = double(env.fichiers.size());
}

BENCHMARK(BM_QImageSeul)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportePhotos)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_QImageSeul)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportePhotos)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_photos.Reset(); });
}

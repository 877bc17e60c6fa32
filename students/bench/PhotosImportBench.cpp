// What the automatic photo import costs: n picture files (600 × 800 JPEGs
// named by matricule) imported into the n pupils of a school, beside the
// plain way of the same work.
//
// BM_ImportePhotos/n: each round runs the plain side, then ours.
// - plain: each file decoded by QImageReader at the size the import decodes
//   (216 × 288, the decoder's own reduction), scaled smoothly to 108 × 144,
//   encoded as JPEG of quality 80, and stored as its own write (the pupil's
//   row looked for, then inserted, in one transaction), with prepared
//   statements of the driver;
// - ours (the "Time" column): ImportePhotosDossier on a year object made
//   outside the timed part, each photo stored as its own write.
// Counters: "ratio" (ours / plain, medians of the rounds), "plain_ms".
//
// The import should stay within 1.5 times the plain side. Each side starts
// without photos (deleted outside the timed part); a side that did not
// store one photo per file reports an error. The database is SQLite, or
// PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER
// name a server.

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
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <vector>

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
            ids << e->ELEVE_ID;
        }
    }
    ~PhotosBenchEnv() { ecole.reset(); }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<TEcole> ecole;
    QTemporaryDir dossier;
    QStringList fichiers;
    QList<int> ids; // the pupil of each file
};

TBenchEnvCache<PhotosBenchEnv, TdmComposant> g_photos;

double PhotosMediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void PhotosEfface()
{
    DataModule1->DBItm->Execute(QStringLiteral("DELETE FROM PHOTO_ELEVE"));
}

// The plain way: each file decoded by QImageReader at the size the import
// decodes (twice the photo, the decoder's own reduction), scaled smoothly to
// the photo, encoded as JPEG of the same quality, then stored as its own
// write: the pupil's row looked for and inserted, in one transaction.
int PhotosPlain(const PhotosBenchEnv &env)
{
    TDatabase *db = DataModule1->DBItm;
    QSqlQuery compte(db->Connection()), ajout(db->Connection());
    compte.prepare(QStringLiteral("SELECT COUNT(*) FROM PHOTO_ELEVE WHERE ELEVE_ID = ?"));
    ajout.prepare(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, FLG_SYNCHRONISE, DATE_MODIF) "
                                 "VALUES (?, ?, 1, ?)"));
    const QSize photo(kLargeurPhotoEleve, kHauteurPhotoEleve);
    int ecrites = 0;
    for (int i = 0; i < env.fichiers.size(); ++i) {
        QImageReader lecteur(env.dossier.filePath(env.fichiers[i]));
        lecteur.setScaledSize(photo * 2);
        const QImage petite =
            lecteur.read().scaled(photo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(
                QImage::Format_RGB32);
        QByteArray jpeg;
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        petite.save(&b, "JPG", kQualitePhotoEleve);
        db->StartTransaction();
        compte.bindValue(0, env.ids[i]);
        compte.exec();
        const bool existe = compte.next() && compte.value(0).toInt() > 0;
        compte.finish();
        if (!existe) {
            ajout.bindValue(0, env.ids[i]);
            ajout.bindValue(1, jpeg);
            ajout.bindValue(2, QDateTime::currentDateTime());
            ecrites += ajout.exec() ? 1 : 0;
        }
        db->Commit();
    }
    return ecrites;
}

// Each round: the plain side, then ours (the "Time" column), each starting
// without photos (deleted outside the timed part).
void BM_ImportePhotos(benchmark::State &state)
{
    PhotosBenchEnv &env = g_photos.Get(int(state.range(0)));
    std::vector<double> ours, plain;
    for (auto _ : state) {
        PhotosEfface();
        QElapsedTimer t;
        t.start();
        const int ecrites = PhotosPlain(env);
        plain.push_back(double(t.nsecsElapsed()) / 1e9);
        PhotosEfface();
        t.restart();
        const TResultatImportPhotos r = ImportePhotosDossier(*env.ecole, env.dossier.path(), env.fichiers, 0);
        ours.push_back(double(t.nsecsElapsed()) / 1e9);
        state.SetIterationTime(ours.back());
        if (ecrites != env.fichiers.size()) {
            state.SkipWithError("le côté simple doit écrire une photo par fichier");
            break;
        }
        if (r.Introduites != env.fichiers.size()) {
            state.SkipWithError("une photo par fichier attendue");
            break;
        }
    }
    state.counters["fichiers"] = double(env.fichiers.size());
    state.counters["ratio"] = PhotosMediane(ours) / PhotosMediane(plain);
    state.counters["plain_ms"] = PhotosMediane(plain) * 1e3;
}

BENCHMARK(BM_ImportePhotos)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ImportePhotos)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_photos.Reset(); });
}

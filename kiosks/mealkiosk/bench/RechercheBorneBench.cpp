// What the pupil photo page of the meal kiosk's search costs: a class's page
// of 21 from the cache, every pupil with a JPEG photo (kept as PNG in the
// cache).
//
// BM_PagePhotos/pupils: one round touches every secondary class once, each
// page timed alone, the plain side's page of the same class just before ours.
// - ours: TControleurBorneRepas::ClassButtonClick (the class's rows of the
//   cache's pupil table, their records, their photos found and decoded);
// - plain: a prepared QSqlQuery over the cache file with the SQLite driver
//   reading the same 21 rows (the record's fields and the photo) and
//   QImage::loadFromData on each photo.
// Counters: "median_ms" of our pages, "plain_median_ms", "ratio" (our median
// / the plain median). A page without its 21 photos reports an error
// instead of a figure and the run fails. SQLite, or PostgreSQL when
// QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and QUIO_TEST_PGUSER name a server (the
// database only builds the cache; the page reads the cache alone).

#include "absences/AbsencesSchema.h"
#include "childcare/ChildcareSchema.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "demo/SchoolFixture.h"
#include "kiosks/KiosksSchema.h"
#include "kiosks/mealkiosk/ControleurBorneRepas.h"
#include "meals/MealsSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "platform/TDatabase.h"
#include "tests/support/datamodule/TestDataModule.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int kRchBenchAnnee = 2024;
const QString kRchBenchConnexion = QStringLiteral("recherche-bench-cache");

void RchBenchExec(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

QByteArray RchBenchJpeg(int n)
{
    QImage image(120, 150, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((n * 37) % 360, 80, 220));
    QPainter p(&image);
    p.setBrush(QColor(240, 200, 170));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(30, 25, 60, 75));
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return jpeg;
}

struct RchBenchEnv
{
    explicit RchBenchEnv(int eleves)
    {
        RegisterDemoSchema();
        RegisterAbsencesSchema();
        RegisterChildcareSchema();
        RegisterMealsSchema();
        RegisterKiosksSchema();
        module = std::make_unique<TestDataModule>();
        // 25 pupils a class: each first page holds 21.
        school = BuildSchoolFixture({eleves, eleves / 25, kRchBenchAnnee});
        Clock::SetFixed(TDateTime::EncodeDateTime(2025, 1, 15, 12, 0, 0, 0));
        GlobalParams.ANNEE = kRchBenchAnnee;
        GlobalParams.CODE_BORNE = 0;
        {
            QSqlDatabase db = DataModule1->DBItm->Connection();
            db.transaction();
            QSqlQuery ins(db);
            ins.prepare(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO, DATE_MODIF) VALUES (?, ?, "
                                       "'2024-09-02 00:00:00')"));
            int n = 0;
            for (int id : std::as_const(school.studentIds)) {
                ins.addBindValue(id);
                ins.addBindValue(RchBenchJpeg(++n));
                RchBenchExec(ins);
            }
            db.commit();
        }
        dossier = std::make_unique<QTemporaryDir>();
        KioskIniFile ini(dossier->path() + QStringLiteral("/ParametreRepas.ini"));
        ini.WriteString(QStringLiteral("Mode"), QStringLiteral("1"));
        ini.Save();
        borne = std::make_unique<TControleurBorneRepas>(dossier->path());
        borne->Ini().Poste = {QStringLiteral("00-AA-BB-CC-DD-EF"), QStringLiteral("cantine"),
                              QStringLiteral("BORNE-BENCH"), QStringLiteral("1.0")};
        if (!borne->Start(false))
            throw Exception(borne->StartMessage());
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kRchBenchConnexion);
        db.setDatabaseName(dossier->path() + QLatin1Char('/') + QLatin1String(TCacheBorne::FichierEleves));
        if (!db.open())
            throw Exception(db.lastError().text());
        nue = std::make_unique<QSqlQuery>(db);
        nue->setForwardOnly(true);
        // ID, NOM, PRENOM, CLASSE, MATRICULE, PHOTO, then INTERNE to TYPE_ELEVE.
        nue->prepare(
            QStringLiteral("SELECT C0, C1, C2, C3, C4, C5, C7, C8, C9, C10, C11 FROM ROWS WHERE C6 = ? "
                           "ORDER BY rowid LIMIT 21"));
    }
    ~RchBenchEnv()
    {
        nue.reset();
        borne.reset();
        if (QSqlDatabase::contains(kRchBenchConnexion)) {
            QSqlDatabase::database(kRchBenchConnexion).close();
            QSqlDatabase::removeDatabase(kRchBenchConnexion);
        }
        Clock::Reset();
    }

    // The plain page: the rows and their decoded photos.
    int PageNue(const QString &cle)
    {
        nue->addBindValue(cle);
        RchBenchExec(*nue);
        int photos = 0;
        while (nue->next()) {
            benchmark::DoNotOptimize(nue->value(1).toString());
            QImage photo;
            if (photo.loadFromData(nue->value(5).toByteArray()))
                ++photos;
        }
        return photos;
    }

    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
    std::unique_ptr<QTemporaryDir> dossier;
    std::unique_ptr<TControleurBorneRepas> borne;
    std::unique_ptr<QSqlQuery> nue;
};

TBenchEnvCache<RchBenchEnv, TdmComposant> g_recherche;
bool g_rechercheFaux = false;

void BM_PagePhotos(benchmark::State &state)
{
    RchBenchEnv &env = g_recherche.Get(int(state.range(0)));
    TControleurBorneRepas &borne = *env.borne;
    std::vector<double> nos, nus;
    bool faux = false;
    for (auto _ : state) {
        double tour = 0;
        borne.ChooseLevel(1);
        for (int annee = 1; annee <= 7; ++annee) {
            borne.YearButtonClick(annee);
            const QList<TBoutonRecherche> classes = borne.Recherche().Classes;
            for (int i = 0; i < classes.size(); ++i) {
                QElapsedTimer t;
                t.start();
                const int photosNues = env.PageNue(classes.at(i).Hint);
                nus.push_back(t.nsecsElapsed() / 1e9);
                t.restart();
                borne.ClassButtonClick(i);
                nos.push_back(t.nsecsElapsed() / 1e9);
                tour += nos.back();
                int photos = 0;
                for (const TPhotoRecherche &p : borne.Recherche().Photos)
                    photos += p.Photo.isNull() ? 0 : 1;
                faux = faux || photos != photosNues || photos != kRecherchePhotosParPage;
                borne.PreviousFromStudent();
            }
        }
        state.SetIterationTime(tour);
    }
    state.SetItemsProcessed(int64_t(nos.size()));
    state.counters["median_ms"] = BenchMedian(nos) * 1e3;
    state.counters["plain_median_ms"] = BenchMedian(nus) * 1e3;
    state.counters["ratio"] = BenchMedian(nos) / BenchMedian(nus);
    if (faux || nos.empty()) {
        g_rechercheFaux = true;
        state.SkipWithError("a class's page did not show its 21 photos");
    }
}

BENCHMARK(BM_PagePhotos)->Arg(300)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagePhotos)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain(argc, argv, [] { g_recherche.Reset(); });
    return g_rechercheFaux ? 1 : rc;
}

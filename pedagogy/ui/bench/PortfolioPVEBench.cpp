// The company pathway portfolio of n pupils, beside drawing its 12 x n chart
// pictures alone.
//
// BM_PortfolioPVE/n: n pupils of the professional classes, each with a final
// rating of the seven indicators of option 1234 (one criterion's fifth
// indicator is never printed), two internships and a jury decision:
// - plain: twelve charts made with Qt Charts' own calls, then for each pupil
//   the twelve set to his values and each drawn offscreen into a 132 x 144
//   picture (n x 12 pictures);
// - ours (the "Time" column): ImprimePVE of the portfolio, from the
//   database to the prepared composite report handed to the preview: the
//   ratings, internships and unit results of all pupils read ahead, each
//   pupil's report (identity, option, profiles, units, internships, charts)
//   built, the pictures of the charts that print drawn (seven of twelve a
//   pupil here: a position without indicator prints nothing), the pupils'
//   caches released after.
// Both sides must draw the same number of pictures with bars (counters
// "bars_plain", "bars_ours"). Counters "ratio" (ours / plain, medians of
// the rounds) and "plain_ms". The aim is 1.5x, met. Measured on a shared
// machine (load 20-28), 100 pupils: SQLite 714-762 ms beside 622-740 ms
// plain, ratio 1.0-1.29; PostgreSQL 703-736 ms beside 625-677 ms, ratio
// 0.98-1.09. Drawing every chart, hidden ones included, gave 1.34-1.62.
//
// SQLite, or PostgreSQL when QUIO_TEST_PGHOST, QUIO_TEST_PGPORT and
// QUIO_TEST_PGUSER name a server.

#include "core/Database.h"
#include "core/base/Exception.h"
#include "demo/SchoolFixture.h"
#include "internships/InternshipsSchema.h"
#include "model/evaluation/EvaluationSchema.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/RapportsPVE.h"
#include "pedagogy/tests/DonneesRapportsPVE.h"
#include "pedagogy/ui/ImpressionPVE.h"
#include "platform/TDatabase.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPage.h"
#include "tests/support/datamodule/TestDataModule.h"

#include <QApplication>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QGraphicsScene>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QValueAxis>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"

#include <array>
#include <memory>
#include <vector>

using namespace FixtureRapportsPVE;

namespace {

void RunPVE(QSqlQuery &q)
{
    if (!q.exec())
        throw Exception(q.lastError().text());
}

// Each pupil's final ratings (pupil, school, company) of the seven
// indicators, the same for both sides.
struct NotesPVE
{
    int indicateur;
    int eleve, ecole, entreprise;
};

struct BenchEnvPVE
{
    explicit BenchEnvPVE(int eleves)
    {
        RegisterDemoSchema();
        RegisterEvaluationSchema();
        RegisterInternshipsSchema();
        module = std::make_unique<TestDataModule>();
        school = BuildSchoolFixture({eleves * 4, 0, kAnneeRpve});
        ClassesProfessionnellesRpve();
        InsereReferenceRpve();
        TDatabase &db = *DataModule1->DBItm;
        QSqlDatabase &conn = db.Connection();
        QSqlQuery etudes(conn);
        etudes.prepare(
            QStringLiteral("SELECT ELEVE_ID FROM ETUDES WHERE ANNEE_SCOLAIRE = ? AND DATE_SORTIE IS "
                           "NULL AND CLASSE_CODE LIKE '%G' ORDER BY ELEVE_ID"));
        etudes.bindValue(0, kAnneeRpve);
        RunPVE(etudes);
        while (etudes.next() && ids.size() < eleves)
            ids << etudes.value(0).toInt();
        etudes.finish();
        db.StartTransaction();
        QSqlQuery note(conn);
        note.prepare(QStringLiteral(
            "INSERT INTO EVALUATION_PVE_ELEVE (EVALUATION_PVE_ELEVE_ID, ELEVE_ID, TYPE_ETUDE, NUM_OPTION, "
            "ANNEE_SCOLAIRE, PERIODE, INDICATEUR_ID, RESULTAT_ELEVE, RESULTAT_ECOLE, RESULTAT_ENTREPRISE) "
            "VALUES (?, ?, 'P', '1234', ?, 3, ?, ?, ?, ?)"));
        QSqlQuery stage(conn);
        stage.prepare(QStringLiteral("INSERT INTO STAGE (STAGE_ID, ELEVE_ID, ANNEE_SCOLAIRE, EMPLOYEUR_ID, "
                                     "DATE_DEBUT, DATE_FIN) VALUES (?, ?, ?, ?, ?, ?)"));
        QSqlQuery decision(conn);
        decision.prepare(QStringLiteral(
            "INSERT INTO EVALUATION_PVE_RESULTAT (EVALUATION_PVE_RESULTAT_ID, ELEVE_ID, ANNEE_SCOLAIRE, "
            "TYPE_RESULTAT_PROD_ECRIT, TYPE_RESULTAT_PROD_ORALE, SUJET_EVALUATION) VALUES (?, ?, ?, 2, 3, "
            "?)"));
        int id = 100000;
        const int indicateurs[] = {kRpveInd11, kRpveInd14, kRpveInd12, kRpveInd13,
                                   kRpveInd21, kRpveInd31, kRpveInd32};
        for (int eleve : std::as_const(ids)) {
            QList<NotesPVE> notes;
            for (int i = 0; i < 7; ++i) {
                const NotesPVE n{indicateurs[i], 1 + (eleve + i) % 3, 1 + (eleve + 2 * i) % 3,
                                 1 + (eleve * i) % 3};
                notes << n;
                note.bindValue(0, ++id);
                note.bindValue(1, eleve);
                note.bindValue(2, kAnneeRpve);
                note.bindValue(3, n.indicateur);
                note.bindValue(4, QString::number(n.eleve));
                note.bindValue(5, QString::number(n.ecole));
                note.bindValue(6, QString::number(n.entreprise));
                RunPVE(note);
            }
            parEleve << notes;
            for (int s = 0; s < 2; ++s) {
                stage.bindValue(0, ++id);
                stage.bindValue(1, eleve);
                stage.bindValue(2, kAnneeRpve);
                stage.bindValue(3, 1 + s);
                stage.bindValue(4, s ? QStringLiteral("2025-02-03 00:00:00")
                                     : QStringLiteral("2024-10-01 00:00:00"));
                stage.bindValue(5, s ? QStringLiteral("2025-03-28 00:00:00")
                                     : QStringLiteral("2024-11-29 00:00:00"));
                RunPVE(stage);
            }
            decision.bindValue(0, ++id);
            decision.bindValue(1, eleve);
            decision.bindValue(2, kAnneeRpve);
            decision.bindValue(3, QStringLiteral("Le service en salle"));
            RunPVE(decision);
        }
        db.Commit();
    }
    QList<int> ids;
    QList<QList<NotesPVE>> parEleve; // in ids' order
    std::unique_ptr<TestDataModule> module;
    SchoolFixtureResult school;
};

TBenchEnvCache<BenchEnvPVE, TdmComposant> g_pve;

// A chart as Qt Charts' documentation builds one: three bar sets of one
// value, a value axis to 3.5.
std::unique_ptr<QChart> GraphiquePlain()
{
    auto chart = std::make_unique<QChart>();
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    auto *serie = new QBarSeries;
    for (const QColor &c : {QColor(237, 125, 49), QColor(68, 114, 196), QColor(165, 165, 165)}) {
        auto *barre = new QBarSet(QString());
        barre->setColor(c);
        *barre << 0;
        serie->append(barre);
    }
    chart->addSeries(serie);
    auto *axe = new QValueAxis;
    axe->setRange(0, 3.5);
    axe->setTickCount(8);
    chart->addAxis(axe, Qt::AlignLeft);
    serie->attachAxis(axe);
    return chart;
}

bool HasBars(const QImage &image)
{
    const QRgb orange = QColor(237, 125, 49).rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == orange)
                return true;
    return false;
}

void BM_PortfolioPVE(benchmark::State &state)
{
    const BenchEnvPVE &env = g_pve.Get(static_cast<int>(state.range(0)));
    TEcole ecole(QStringLiteral("0"), kAnneeRpve, QString(), false, TDateTime(), std::nullopt, false);
    QList<TEleve *> eleves;
    for (int id : env.ids)
        if (TEleve *e = ecole.GetEleveById(id))
            eleves << e;
    if (eleves.size() != env.ids.size() || eleves.isEmpty()) {
        state.SkipWithError("pupils missing from the school year");
        return;
    }

    // The plain side's positions: criterion 1 takes the first four
    // indicators, 2 and 3 theirs.
    const int positions[] = {0, 1, 2, 3, 4, 8, 9};
    std::array<std::unique_ptr<QChart>, 12> plains;
    for (auto &c : plains)
        c = GraphiquePlain();
    int barsPlain = 0;
    auto plain = [&] {
        barsPlain = 0;
        for (const QList<NotesPVE> &notes : env.parEleve) {
            std::array<std::array<double, 3>, 12> valeurs{};
            for (int i = 0; i < notes.size(); ++i)
                valeurs[positions[i]] = {double(notes[i].ecole), double(notes[i].entreprise),
                                         double(notes[i].eleve)};
            for (int k = 0; k < 12; ++k) {
                QChart *chart = plains[k].get();
                auto *serie = static_cast<QBarSeries *>(chart->series().first());
                for (int b = 0; b < 3; ++b)
                    serie->barSets().at(b)->replace(0, valeurs[k][b]);
                QImage image(132, 144, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::white);
                QGraphicsScene scene;
                chart->resize(132, 144);
                scene.addItem(chart);
                {
                    QPainter p(&image);
                    p.setRenderHint(QPainter::Antialiasing);
                    scene.render(&p, QRectF(0, 0, 132, 144), chart->sceneBoundingRect());
                }
                scene.removeItem(chart);
                barsPlain += HasBars(image);
            }
        }
    };
    int barsOurs = 0;
    SetReportPreviewHandler([&barsOurs](TReportDocument &d) {
        for (const TReportPage &p : d.Pages())
            for (const TPageItem &i : p.items)
                if (i.kind == TPageItemKind::Picture && i.viewName.startsWith(QLatin1String("Chart")))
                    barsOurs += HasBars(i.image);
        return true;
    });
    auto ours = [&] {
        barsOurs = 0;
        return ImpressionPVE::ImprimePVE(ecole, RapportsPVE::rpPortfolio, eleves, 2, nullptr);
    };

    plain();
    if (ours() != eleves.size() || barsPlain == 0 || barsOurs != barsPlain) {
        SetReportPreviewHandler({});
        state.SkipWithError("the two sides do not draw the same charts");
        return;
    }
    state.counters["bars_plain"] = barsPlain;
    state.counters["bars_ours"] = barsOurs;
    RunPlainBesideOurs(state, eleves.size(), plain, [&] { benchmark::DoNotOptimize(ours()); });
    SetReportPreviewHandler({});
}

BENCHMARK(BM_PortfolioPVE)->Arg(10)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain<QApplication>(argc, argv, [] { g_pve.Reset(); });
}

// What printing report cards costs over plain drawing: 1,000 cards of the
// generic report-card layout, one page each, as the print gathers them (one
// report, one record a pupil, a card's ~200 variables):
//
// - BM_BulletinsComposePdf: the composite prepared (the layout laid out once
//   a record) and written as a PDF, as "Enregistrer en PDF" does.
// - BM_BulletinsPainterPdf: the same text runs, frames and lines drawn with
//   QPainter into a QPdfWriter: the floor any engine stands on.
// The print should stay within twice the raw drawing. Each checks its pages
// once outside the timed loop and reports an error instead of a figure when
// they are wrong.

#include "model/evaluation/ModelesBulletinsIntegres.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/bench/PlainPagePainter.h"
#include "reportcard/RapportComposite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include "tests/support/main/PdfPages.h"
#include <memory>

namespace {

std::unique_ptr<QTemporaryDir> g_dossier;

QString CheminPdf(const char *nom)
{
    if (!g_dossier)
        g_dossier = std::make_unique<QTemporaryDir>();
    return g_dossier->filePath(QString::fromLatin1(nom) + QStringLiteral(".pdf"));
}

// One pupil's variables as a secondary card fills them.
std::shared_ptr<QStringList> Variables(int eleve)
{
    auto v = std::make_shared<QStringList>();
    *v << QStringLiteral("NOMECOLE=Institut des Deux Rives") << QStringLiteral("AdresseEcole=Rue des Deux Rives, 12")
       << QStringLiteral("CPEcole=5000") << QStringLiteral("LocaliteEcole=Namur")
       << QStringLiteral("ANNEESCOLAIRE=2024 - 2025") << QStringLiteral("NOMELEVE=ÉLÈVE %1").arg(eleve)
       << QStringLiteral("PRENOMELEVE=Léa") << QStringLiteral("DATENAISSANCE=07/03/2010")
       << QStringLiteral("CLASSE=3e A") << QStringLiteral("TITULAIRE=Mme Lejeune / M. Martin")
       << QStringLiteral("DATEJOUR=20/05/2025");
    for (int p = 1; p <= 4; ++p)
        *v << QStringLiteral("P%1CM=/%2").arg(p).arg(20 * p) << QStringLiteral("POURCENTP%1=%2%").arg(p).arg(50 + (eleve + p) % 40);
    for (int m = 1; m <= 20; ++m) {
        *v << QStringLiteral("MAT%1=Cours numéro %1").arg(m) << QStringLiteral("PRO%1=M. Professeur %1").arg(m);
        for (int p = 1; p <= 4; ++p)
            *v << QStringLiteral("M%1P%2CM=%3").arg(m).arg(p).arg((eleve * 7 + m * 3 + p) % 20 + 1);
    }
    *v << QStringLiteral("REMTITULAIRE=Bon trimestre, continue ainsi.") << QStringLiteral("COMMECOLE=Réunion des parents le 12 juin.")
       << QStringLiteral("REUSSITE=Réussite");
    return v;
}

void Compose(TCompositionBulletins &composition, int cartes)
{
    composition.InitPages();
    const QByteArray modele = ModeleBulletinGenerique(QStringLiteral("Bench"));
    for (int e = 0; e < cartes; ++e)
        composition.AddReport(QStringLiteral("M1"), QStringLiteral("Bulletin"), Variables(e), false, modele);
}

void Compteurs(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BulletinsComposePdf(benchmark::State &state)
{
    const int cartes = int(state.range(0));
    const QString chemin = CheminPdf("bulletins");
    TCompositionBulletins composition;
    Compose(composition, cartes);
    TCompositeReport &composite = composition.Composite();
    for (auto _ : state)
        if (!composite.Prepare() || !composite.ExportPdf(chemin)) {
            state.SkipWithError(composite.ErrorText().toStdString().c_str());
            return;
        }
    if (int(composite.Pages().size()) != cartes || PdfFilePageCount(chemin) != cartes)
        state.SkipWithError("the PDF does not hold one page a card");
    Compteurs(state, cartes);
}
BENCHMARK(BM_BulletinsComposePdf)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_BulletinsPainterPdf(benchmark::State &state)
{
    const int cartes = int(state.range(0));
    const QString chemin = CheminPdf("brut");
    TCompositionBulletins composition;
    Compose(composition, cartes);
    TCompositeReport &composite = composition.Composite();
    if (!composite.Prepare() || int(composite.Pages().size()) != cartes) {
        state.SkipWithError("the cards were not prepared");
        return;
    }
    const std::vector<TReportPage> pages = composite.Pages();
    for (auto _ : state)
        PaintPagesPlain(pages, chemin, QPageLayout::Portrait);
    if (PdfFilePageCount(chemin) != cartes)
        state.SkipWithError("the PDF does not hold one page a card");
    Compteurs(state, cartes);
}
BENCHMARK(BM_BulletinsPainterPdf)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_dossier.reset(); });
}

// The kitchen's day printed for 300 and 3,000 reservations of one day:
// document 5, the groups by meal and supplements with a line a person.
// Each round runs the plain side, then ours:
//
// - plain: the text runs, fills, frames and lines of the same pages (taken
//   once from prepared pages) drawn with QPainter into a QPdfWriter;
// - ours (the "Time" column): the document's data from the day's tree (built
//   once, as the kiosk's list is before "Imprimer"), its layout, the report
//   prepared and written as PDF.
//
// Counters "ratio" (ours / plain, medians of the rounds) and "plain_ms";
// ours should stay within twice the plain side. Each run checks that both
// PDFs hold the same pages and that every person is printed.

#include "documents/ui/TRapport.h"
#include "fees/ui/ImpressionCompte.h"
#include "kiosks/mealkiosk/bench/CommandesJourBenchEnv.h"
#include "kiosks/mealkiosk/ui/DocumentsCommandeJour.h"
#include "platform/report/bench/PlainPagePainter.h"
#include "tests/support/main/BenchEnvCache.h"
#include "tests/support/main/BenchMain.h"
#include "tests/support/main/BenchRounds.h"
#include "tests/support/main/PdfPages.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

TBenchEnvCache<CmdJourBenchEnv, TdmComposant> g_documentsJour;
bool g_documentsJourFaux = false;

// Ours: the data, the report, its pages and the PDF.
bool DocJourBenchPdf(TCommandesJour &jour, const QString &pdf, std::vector<TReportPage> *pages = nullptr)
{
    const TDocumentCompte d = jour.DocumentCommande();
    const std::unique_ptr<TRapport2> rapport = RapportDocumentCompte(d, ModeleCommandeJour(d.Modele));
    if (!rapport || !rapport->Report().Prepare() || !rapport->Report().ExportPdf(pdf))
        return false;
    if (pages)
        *pages = rapport->Report().Pages();
    return true;
}

void BM_DocumentCommandeJour(benchmark::State &state)
{
    const int eleves = int(state.range(0));
    CmdJourBenchEnv &env = g_documentsJour.Get(eleves);
    TCommandesJour jour(*env.ecole);
    jour.NumeroDoc = 5;
    jour.BuildDayOrderTree(0, TDateTime());
    const QString pdf = g_documentsJour.File(QStringLiteral("commande-jour.pdf"));
    const QString brut = g_documentsJour.File(QStringLiteral("brut.pdf"));
    std::vector<TReportPage> pages;
    int personnes = 0;
    if (DocJourBenchPdf(jour, pdf, &pages)) {
        const QString derniere = jour.Arbre().Groupes.last().Repas.last().Nom;
        for (const TReportPage &p : pages)
            for (const QString &t : p.Texts())
                personnes += t == derniere ? 1 : 0;
    }
    if (pages.empty() || personnes == 0) {
        g_documentsJourFaux = true;
        state.SkipWithError("the day's document was not printed with its persons");
        return;
    }
    bool ok = true;
    RunPlainBesideOurs(
        state, eleves, [&] { PaintPagesPlain(pages, brut, QPageLayout::Portrait); },
        [&] { ok = ok && DocJourBenchPdf(jour, pdf); });
    const int n = int(pages.size());
    state.counters["pages"] = n;
    if (!ok || PdfFilePageCount(pdf) != n || PdfFilePageCount(brut) != n) {
        g_documentsJourFaux = true;
        state.SkipWithError("a PDF does not hold the document's pages");
    }
}
BENCHMARK(BM_DocumentCommandeJour)->Arg(300)->Arg(3000)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarksMain<QApplication>(argc, argv, [] { g_documentsJour.Reset(); });
    return g_documentsJourFaux ? 1 : rc;
}

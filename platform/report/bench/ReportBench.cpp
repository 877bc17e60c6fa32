// What the report engine costs over plain drawing, on a class list of 250,
// 500 and 1,000 A4 pages (a page header "Liste ... page n / total" and 47
// lines of four columns a page):
//
// - BM_ReportPreparePdf: prepare the list (two passes, for TOTALPAGES) and
//   write it as a PDF, as a window's "Enregistrer en PDF" does.
// - BM_RawPainterPdf: the same text runs (same texts, fonts, rectangles and
//   alignments, taken from the prepared pages) drawn with QPainter::drawText
//   into a QPdfWriter: the floor any report engine stands on.
// The engine should stay within twice the raw drawing: compare their
// "Time" columns. Both should grow linearly with the pages: the BigO lines
// give the fitted per-page cost and the RMS line how far from linear.
// BM_ReportPrepare and BM_ReportPdfOfPrepared split the engine's figure into
// its two steps.
//
// Every benchmark checks its result once outside the timed loop (pages
// prepared, pages in the PDF) and reports an error instead of a figure when
// it is wrong.

#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPainter.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "tests/support/main/BenchMain.h"
#include "tests/support/main/PdfPages.h"
#include <memory>

namespace {

constexpr int kLinesPerPage = 47;

const QByteArray kListTemplate = R"({"name": "liste", "pages": [{"paper": "A4", "margins": 36, "bands": [
    {"type": "pageHeader", "height": 40, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 684, "height": 30, "font": {"size": 12, "bold": true},
         "text": "Liste des élèves - page [PAGE#] / [TOTALPAGES]"}]},
    {"type": "masterData", "dataset": "Eleves", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 200, "height": 20, "text": "[Nom]"},
        {"type": "memo", "x": 200, "y": 0, "width": 200, "height": 20, "text": "[Prenom]"},
        {"type": "memo", "x": 400, "y": 0, "width": 120, "height": 20, "text": "[Classe]"},
        {"type": "memo", "x": 520, "y": 0, "width": 164, "height": 20, "text": "[Naissance]", "align": "right"}]}]}]})";

std::unique_ptr<QTemporaryDir> g_dir;

QString BenchPdfPath(const char *name)
{
    if (!g_dir)
        g_dir = std::make_unique<QTemporaryDir>();
    return g_dir->filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
}

// The list of `pages` pages, its values computed from the record number.
class BenchList : public TReport
{
public:
    explicit BenchList(int pages)
    {
        LoadFromBytes(kListTemplate, QStringLiteral("liste"));
        SetTitle(QStringLiteral("Liste des élèves"));
        TReportUserDataset &pupils = AddDataset(QStringLiteral("Eleves"));
        pupils.SetRecordCount(pages * kLinesPerPage);
        OnGetValue = [&pupils](const QString &name, TReportValue &value) {
            const int r = pupils.RecNo();
            if (name == QLatin1String("Nom"))
                value.Set(QStringLiteral("ÉLÈVE %1").arg(r + 1));
            else if (name == QLatin1String("Prenom"))
                value.Set(r % 2 ? QStringLiteral("Jean-Baptiste") : QStringLiteral("Léa"));
            else if (name == QLatin1String("Classe"))
                value.Set(QStringLiteral("%1e %2").arg(6 - r % 4).arg(QChar(u'A' + r % 5)));
            else if (name == QLatin1String("Naissance"))
                value.Set(QStringLiteral("%1/%2/2013").arg(r % 28 + 1, 2, 10, QLatin1Char('0')).arg(r % 12 + 1, 2, 10, QLatin1Char('0')));
        };
    }
};

void SetPageCounters(benchmark::State &state, int pages)
{
    state.SetComplexityN(pages);
    state.counters["pages"] = pages;
    // Seconds per page, shown in ms.
    state.counters["per_page"] =
        benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ReportPreparePdf(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = BenchPdfPath("moteur");
    BenchList report(pages);
    for (auto _ : state) {
        if (!report.Prepare() || !report.ExportPdf(path)) {
            state.SkipWithError(report.ErrorText().toStdString().c_str());
            return;
        }
    }
    if (int(report.Pages().size()) != pages || PdfFilePageCount(path) != pages)
        state.SkipWithError("the PDF does not hold the list's pages");
    SetPageCounters(state, pages);
}
BENCHMARK(BM_ReportPreparePdf)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_RawPainterPdf(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = BenchPdfPath("brut");
    BenchList report(pages);
    if (!report.Prepare() || int(report.Pages().size()) != pages) {
        state.SkipWithError("the list was not prepared");
        return;
    }
    struct Run
    {
        QRectF rect;
        QFont font;
        int flags;
        QColor colour;
        QString text;
    };
    std::vector<std::vector<Run>> runs;
    for (const TReportPage &page : report.Pages()) {
        runs.emplace_back();
        for (const TPageItem &item : page.items)
            if (item.kind == TPageItemKind::Text)
                runs.back().push_back({item.rect, item.font, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                                       item.colour, item.text});
    }
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setTitle(report.JobTitle());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const double sx = writer.logicalDpiX() / unitsPerInch, sy = writer.logicalDpiY() / unitsPerInch;
        QPainter painter(&writer);
        for (size_t p = 0; p < runs.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const Run &run : runs[p]) {
                painter.setFont(run.font);
                painter.setPen(run.colour);
                painter.drawText(QRectF(run.rect.x() * sx, run.rect.y() * sy, run.rect.width() * sx,
                                        run.rect.height() * sy),
                                 run.flags, run.text);
            }
        }
    }
    if (PdfFilePageCount(path) != pages)
        state.SkipWithError("the PDF does not hold the list's pages");
    SetPageCounters(state, pages);
}
BENCHMARK(BM_RawPainterPdf)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_ReportPrepare(benchmark::State &state)
{
    const int pages = int(state.range(0));
    BenchList report(pages);
    for (auto _ : state)
        if (!report.Prepare()) {
            state.SkipWithError(report.ErrorText().toStdString().c_str());
            return;
        }
    if (int(report.Pages().size()) != pages)
        state.SkipWithError("the list was not prepared");
    SetPageCounters(state, pages);
}
BENCHMARK(BM_ReportPrepare)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReportPdfOfPrepared(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = BenchPdfPath("prepare");
    BenchList report(pages);
    if (!report.Prepare()) {
        state.SkipWithError(report.ErrorText().toStdString().c_str());
        return;
    }
    for (auto _ : state)
        if (!report.ExportPdf(path)) {
            state.SkipWithError(report.ErrorText().toStdString().c_str());
            return;
        }
    if (PdfFilePageCount(path) != pages)
        state.SkipWithError("the PDF does not hold the list's pages");
    SetPageCounters(state, pages);
}
BENCHMARK(BM_ReportPdfOfPrepared)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_dir.reset(); });
}

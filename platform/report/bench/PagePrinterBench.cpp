// What the page printer costs over plain drawing, on a register-like table
// of 250 and 1,000 A4 pages: a title line and 18 rows of 8 cells a page,
// with the grid on, one and a half line spacing.
//
// - BM_PagePrinterPdf: compose the pages on the page printer and write them
//   as a PDF through the report painter.
// - BM_RawPainterRegisterPdf: the same text runs and cell frames, taken from
//   the composed pages, drawn with QPainter (drawText, drawRect) into a
//   QPdfWriter: the floor any page printer stands on.
// The page printer should stay within twice the raw drawing: compare their
// "Time" columns. BM_PagePrinterCompose gives the composing alone.
//
// Every benchmark checks its result once outside the timed loop and reports
// an error instead of a figure when it is wrong.

#include "platform/report/PagePrinter.h"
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

constexpr int kRowsPerPage = 18;

std::unique_ptr<QTemporaryDir> g_registerDir;

QString RegisterPdfPath(const char *name)
{
    if (!g_registerDir)
        g_registerDir = std::make_unique<QTemporaryDir>();
    return g_registerDir->filePath(QString::fromLatin1(name) + QStringLiteral(".pdf"));
}

// The register: per page a centred title, then 18 grid rows of a pupil's
// name and seven counts.
void ComposeRegister(TPagePrinter &prn, int pages)
{
    prn.SetTitle(QStringLiteral("Récapitulatif des absences"));
    prn.SetLineSpacing(lsSingleAndAHalf);
    prn.SetDefaultFont(QFont(QStringLiteral("Arial"), 8));
    prn.SetTableFormat(QStringLiteral("<2,5|^0,6|^0,6|^0,6|^0,6|^0,6|^0,6|^0,9"));
    prn.SetTableGrid(true);
    prn.BeginDoc();
    for (int p = 0; p < pages; ++p) {
        if (p > 0)
            prn.NewPage();
        prn.WriteLine(QStringLiteral("RAPPORT RECAPITULATIF DES ABSENCES"), TPrnAlign::Center);
        for (int r = 0; r < kRowsPerPage; ++r) {
            const int n = p * kRowsPerPage + r;
            prn.WriteTableLine(QStringLiteral("ÉLÈVE %1 %2|%3|%4|%5|%6|%7|%8|%9")
                                   .arg(n + 1)
                                   .arg(n % 2 ? QStringLiteral("Jean-Baptiste") : QStringLiteral("Léa"))
                                   .arg(n % 7)
                                   .arg(n % 5)
                                   .arg(n % 3)
                                   .arg(n % 11)
                                   .arg(n % 13)
                                   .arg(n % 4)
                                   .arg(n % 17 + n % 5));
        }
    }
    prn.EndDoc();
}

void SetRegisterCounters(benchmark::State &state, int pages)
{
    state.counters["pages"] = pages;
    state.counters["per_page"] = benchmark::Counter(pages, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}

void BM_PagePrinterPdf(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = RegisterPdfPath("imprimante");
    TPagePrinter prn;
    for (auto _ : state) {
        ComposeRegister(prn, pages);
        if (!prn.ExportPdf(path)) {
            state.SkipWithError(prn.ErrorText().toStdString().c_str());
            return;
        }
    }
    if (prn.PageCount() != pages || PdfFilePageCount(path) != pages)
        state.SkipWithError("the PDF does not hold the register's pages");
    SetRegisterCounters(state, pages);
}
BENCHMARK(BM_PagePrinterPdf)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_RawPainterRegisterPdf(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString path = RegisterPdfPath("brut");
    TPagePrinter prn;
    ComposeRegister(prn, pages);
    if (prn.PageCount() != pages) {
        state.SkipWithError("the register was not composed");
        return;
    }
    const std::vector<TReportPage> &composed = prn.Pages();
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    for (auto _ : state) {
        QPdfWriter writer(path);
        writer.setTitle(prn.JobTitle());
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const double sx = writer.logicalDpiX() / unitsPerInch, sy = writer.logicalDpiY() / unitsPerInch;
        QPainter painter(&writer);
        for (size_t p = 0; p < composed.size(); ++p) {
            if (p > 0)
                writer.newPage();
            for (const TPageItem &item : composed[p].items) {
                const QRectF rect(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx,
                                  item.rect.height() * sy);
                if (item.kind == TPageItemKind::Text) {
                    painter.setFont(item.font);
                    painter.setPen(item.colour);
                    painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                                     item.text);
                } else if (item.kind == TPageItemKind::Rect) {
                    painter.setPen(QPen(item.colour, item.penWidth * sx));
                    painter.drawRect(rect);
                }
            }
        }
    }
    if (PdfFilePageCount(path) != pages)
        state.SkipWithError("the PDF does not hold the register's pages");
    SetRegisterCounters(state, pages);
}
BENCHMARK(BM_RawPainterRegisterPdf)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PagePrinterCompose(benchmark::State &state)
{
    const int pages = int(state.range(0));
    TPagePrinter prn;
    for (auto _ : state)
        ComposeRegister(prn, pages);
    if (prn.PageCount() != pages)
        state.SkipWithError("the register was not composed");
    SetRegisterCounters(state, pages);
}
BENCHMARK(BM_PagePrinterCompose)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarksMain(argc, argv, [] { g_registerDir.reset(); });
}

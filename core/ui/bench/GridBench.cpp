// Grid routines on a QTableWidget of 10,000 rows and 5 columns (a name key
// with accents and mixed case, often repeated, and four other cells):
//
// - BM_SortGridByColumn against BM_PlainSort: the grid sorted by its key
//   column (ties by the full row, whole rows moved with their cells'
//   objects) and a std::sort of the same key texts with the same French
//   collation. The grid sort should stay within twice the plain sort.
// - BM_PasteIntoGrid: the 10,000 lines of 5 TAB-separated values pasted
//   from the first cell, against the same plain sort, within twice as well;
//   BM_PlainSplit splits the same text into its cells, for scale.
// - BM_RewriteEveryCell: each cell's text set from the cell below, the
//   floor of any grid sort that rewrites its rows; the grid sort's figure
//   less this one is what the sort itself costs.
//
// Each benchmark checks its result once and reports an error instead of a
// figure when it is wrong.

#include "core/base/Collation.h"
#include "core/ui/ListRoutines.h"
#include "tests/support/main/PrivateEnvironment.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QTableWidget>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 5;

const QStringList &KeyTexts()
{
    static const QStringList texts = [] {
        static const char16_t *const names[] = {u"Élodie", u"eric", u"Émile", u"Zoé", u"andré", u"Ève", u"Noël",
                                                u"Gaëlle", u"françois", u"Œdipe", u"Chloé", u"bérénice"};
        QRandomGenerator random(20);
        QStringList keys;
        for (int r = 0; r < kRows; ++r)
            keys << QString::fromUtf16(names[random.bounded(12)]) + u' '
                    + QString::number(random.bounded(kRows / 4));
        return keys;
    }();
    return texts;
}

void FillGrid(QTableWidget &grid)
{
    grid.clear();
    grid.setColumnCount(kColumns);
    grid.setRowCount(kRows);
    const QStringList &keys = KeyTexts();
    for (int r = 0; r < kRows; ++r) {
        grid.setItem(r, 0, new QTableWidgetItem(QString::number(r)));
        SetCellObject(&grid, r, 0, &keys.at(r));
        grid.setItem(r, 1, new QTableWidgetItem(keys.at(r)));
        for (int c = 2; c < kColumns; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QStringLiteral("valeur %1").arg(r * c % 97)));
    }
}

QString PasteText()
{
    QString text;
    const QStringList &keys = KeyTexts();
    for (int r = 0; r < kRows; ++r)
        text += keys.at(r) + u'\t' + QString::number(r) + u"\tb\tc\td\r\n";
    return text;
}

// The grid's benchmarks fill a grid before each run, which leaves the cache
// cold; so does this one, for a fair comparison.
void BM_PlainSort(benchmark::State &state)
{
    QTableWidget grid;
    for (auto _ : state) {
        state.PauseTiming();
        FillGrid(grid);
        QStringList texts;
        for (const QString &text : KeyTexts())
            texts << QString(text.data(), text.size());
        state.ResumeTiming();
        std::sort(texts.begin(), texts.end(), [](const QString &a, const QString &b) {
            return CompareTextLocale(a, b, Qt::CaseInsensitive) < 0;
        });
        benchmark::DoNotOptimize(texts.data());
    }
}
BENCHMARK(BM_PlainSort)->Unit(benchmark::kMillisecond);

void BM_SortGridByColumn(benchmark::State &state)
{
    QTableWidget grid;
    for (auto _ : state) {
        state.PauseTiming();
        FillGrid(grid);
        state.ResumeTiming();
        SortGridByColumn(&grid, 1);
    }
    for (int r = 1; r < kRows; ++r) {
        if (CompareTextLocale(grid.item(r - 1, 1)->text(), grid.item(r, 1)->text(), Qt::CaseInsensitive) > 0
            || CellObject(&grid, r, 0) != &KeyTexts().at(grid.item(r, 0)->text().toInt())) {
            state.SkipWithError("grid not sorted, or a row's object left behind");
            return;
        }
    }
}
BENCHMARK(BM_SortGridByColumn)->Unit(benchmark::kMillisecond);

// Every cell's text replaced by the text of the cell below it: what any sort
// that rewrites the rows of a grid pays, without sorting.
void BM_RewriteEveryCell(benchmark::State &state)
{
    QTableWidget grid;
    for (auto _ : state) {
        state.PauseTiming();
        FillGrid(grid);
        state.ResumeTiming();
        for (int r = 0; r + 1 < kRows; ++r)
            for (int c = 0; c < kColumns; ++c)
                grid.item(r, c)->setText(grid.item(r + 1, c)->text());
    }
    if (grid.item(0, 0)->text() != u"1")
        state.SkipWithError("rows not rewritten");
}
BENCHMARK(BM_RewriteEveryCell)->Unit(benchmark::kMillisecond);

void BM_PasteIntoGrid(benchmark::State &state)
{
    const QString text = PasteText();
    QTableWidget grid;
    grid.setColumnCount(kColumns);
    grid.setRowCount(kRows);
    for (auto _ : state) {
        // Into empty cells: a paste of the texts already there changes nothing.
        state.PauseTiming();
        grid.clearContents();
        grid.setCurrentCell(0, 0);
        state.ResumeTiming();
        PasteTextIntoGrid(&grid, text);
    }
    if (grid.item(kRows - 1, 0)->text() != KeyTexts().last() || grid.item(kRows - 1, 4)->text() != u"d")
        state.SkipWithError("last pasted row wrong");
}
BENCHMARK(BM_PasteIntoGrid)->Unit(benchmark::kMillisecond);

void BM_PlainSplit(benchmark::State &state)
{
    const QString text = PasteText();
    for (auto _ : state) {
        qsizetype cells = 0;
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            cells += line.split(u'\t').size();
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    PrivateEnvironment env;
    QApplication app(argc, argv);
    env.AfterApplication();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Grid routines on a string grid of 10,000 rows and 5 columns (a name key
// with accents and mixed case, often repeated, and four other cells):
//
// - BM_SortGridByColumn against BM_PlainSort: the grid sorted by its key
//   column (ties by the full row, whole rows moved with their cells'
//   objects) and a std::sort of the same key texts with the same French
//   collation. The grid sort should stay within twice the plain sort.
// - BM_PasteIntoGrid against BM_PlainSplit: the 10,000 lines of 5
//   TAB-separated values pasted from the first cell, and the same text split
//   into its lines and cells kept in a plain table of rows. The paste should
//   stay within twice the plain split.
//
// Each benchmark checks its result once and reports an error instead of a
// figure when it is wrong.

#include "core/base/Collation.h"
#include "core/ui/ListRoutines.h"
#include "core/ui/StringGrid.h"
#include "tests/support/main/BenchMain.h"

#include <QApplication>
#include <QRandomGenerator>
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
        for (int r = 0; r < kRows; ++r) {
            // Drawn one by one: the order of operands is the compiler's.
            const int number = random.bounded(kRows / 4);
            keys << QString::fromUtf16(names[random.bounded(12)]) + u' ' + QString::number(number);
        }
        return keys;
    }();
    return texts;
}

void FillGrid(TStringGrid &grid)
{
    grid.setRowCount(0);
    grid.setColumnCount(kColumns);
    grid.setRowCount(kRows);
    const QStringList &keys = KeyTexts();
    for (int r = 0; r < kRows; ++r) {
        grid.setCellText(r, 0, QString::number(r));
        SetCellObject(&grid, r, 0, &keys.at(r));
        grid.setCellText(r, 1, keys.at(r));
        for (int c = 2; c < kColumns; ++c)
            grid.setCellText(r, c, QStringLiteral("valeur %1").arg(r * c % 97));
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
    TStringGrid grid;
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
    TStringGrid grid;
    for (auto _ : state) {
        state.PauseTiming();
        FillGrid(grid);
        state.ResumeTiming();
        SortGridByColumn(&grid, 1);
    }
    for (int r = 1; r < kRows; ++r) {
        if (CompareTextLocale(grid.cellText(r - 1, 1), grid.cellText(r, 1), Qt::CaseInsensitive) > 0
            || CellObject(&grid, r, 0) != &KeyTexts().at(grid.cellText(r, 0).toInt())) {
            state.SkipWithError("grid not sorted, or a row's object left behind");
            return;
        }
    }
}
BENCHMARK(BM_SortGridByColumn)->Unit(benchmark::kMillisecond);

void BM_PasteIntoGrid(benchmark::State &state)
{
    const QString text = PasteText();
    TStringGrid grid;
    grid.setColumnCount(kColumns);
    grid.setRowCount(kRows);
    for (auto _ : state) {
        // Into empty cells: a paste of the texts already there changes nothing.
        state.PauseTiming();
        grid.clearCells();
        grid.setCurrentCell(0, 0);
        state.ResumeTiming();
        PasteTextIntoGrid(&grid, text);
    }
    if (grid.cellText(kRows - 1, 0) != KeyTexts().last() || grid.cellText(kRows - 1, 4) != u"d")
        state.SkipWithError("last pasted row wrong");
}
BENCHMARK(BM_PasteIntoGrid)->Unit(benchmark::kMillisecond);

void BM_PlainSplit(benchmark::State &state)
{
    const QString text = PasteText();
    QList<QStringList> rows;
    for (auto _ : state) {
        rows.clear();
        for (const QString &line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
            rows.append(line.split(u'\t'));
        benchmark::DoNotOptimize(rows.data());
    }
    if (rows.size() != kRows || rows.last().value(0) != KeyTexts().last() || rows.last().value(4) != u"d")
        state.SkipWithError("last split row wrong");
}
BENCHMARK(BM_PlainSplit)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) { return RunBenchmarksMain<QApplication>(argc, argv); }

/*
 * Exercises a string grid from outside: a test builds its own grid, writes through its setters,
 * then reads back through its getters, its Qt model, the signals it sends or the pixels of a
 * grabbed widget. The pixel tests show the grid first and compare exact colours. Callbacks for
 * attributes, images and commits are installed on the grid, which calls them while it paints,
 * answers a getter or closes an editor. No state passes from one test to another, so they run in
 * any order.
 */
#include "core/ui/StringGrid.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include <string>
#include <utility>

namespace {

TEST(StringGridTest, CellsKeepTheirLooksAndFlagsAndShrinkWithTheGrid)
{
    // Rows come first, then columns: valid cells run from (0, 0) to (1, 2), so row 2 used further
    // down is the first one outside.
    TStringGrid grid(2, 3);
    EXPECT_TRUE(grid.cellFlags(1, 2) & Qt::ItemIsEditable);
    grid.setCellText(1, 2, QStringLiteral("x"));
    grid.setCellData(1, 2, Qt::ForegroundRole, QColor(Qt::red));
    // This replaces the whole set of flags, so the default ItemIsEditable goes away; the equality
    // check below would fail if it were merely added to.
    grid.setCellFlags(1, 2, Qt::ItemIsEnabled);
    // Editing through the view's model writes the cell.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 1), QStringLiteral("tapé"), Qt::EditRole));
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("tapé"));
    EXPECT_EQ(grid.cellFlags(1, 2), Qt::ItemIsEnabled);
    EXPECT_EQ(grid.cellData(1, 2, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Outside the grid: nothing read, nothing written.
    grid.setCellText(2, 0, QStringLiteral("hors"));
    // The row count checked next shows that the write was dropped and did not make the grid grow.
    EXPECT_EQ(grid.cellText(2, 0), QString());
    EXPECT_EQ(grid.rowCount(), 2);

    grid.setHeaderTexts({QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Classe")});
    // Narrowing to two columns must really discard column 2: its text, its colour and its title.
    // If the storage were only hidden, "x", red and "Classe" would come back when the grid widens
    // to three again, while "Prénom" in column 1 has to survive.
    grid.setColumnCount(2);
    grid.setColumnCount(3);
    EXPECT_EQ(grid.cellText(1, 2), QString());
    EXPECT_EQ(grid.cellData(1, 2, Qt::ForegroundRole), QVariant());
    EXPECT_EQ(grid.headerText(2), QString());
    EXPECT_EQ(grid.headerText(1), QStringLiteral("Prénom"));
}

TEST(StringGridTest, PermutingRowsMovesTheSelectionAndCurrentCellWithThem)
{
    TStringGrid grid(4, 2);
    for (int r = 0; r < 4; ++r)
        grid.setCellText(r, 0, QString::number(r));
    grid.setCurrentCell(1, 1);
    // The selection sits in another row than the current cell, so that the two are followed
    // separately through the move.
    grid.selectRange(3, 0, 3, 0);
    // The whole permutation has to be announced as a single layout change, not row by row.
    QSignalSpy layouts(grid.model(), &QAbstractItemModel::layoutChanged);
    // Entry i names the old row that goes to row i. With {3, 1, 0, 2}, old row 3 goes to 0, 1
    // stays, 0 goes to 2 and 2 goes to 3. The selection therefore moves from row 3 to row 0, and
    // the current cell stays at (1, 1).
    grid.permuteRows({3, 1, 0, 2});
    EXPECT_EQ(layouts.size(), 1);
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("3"));
    EXPECT_EQ(grid.cellText(3, 0), QStringLiteral("2"));
    EXPECT_EQ(grid.currentRow(), 1);
    EXPECT_EQ(grid.currentColumn(), 1);
    EXPECT_TRUE(grid.selectionModel()->isSelected(grid.model()->index(0, 0)));
    EXPECT_FALSE(grid.selectionModel()->isSelected(grid.model()->index(3, 0)));
    // Not a permutation of every row: left as it was.
    grid.permuteRows({0, 1});
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("3"));
}

} // namespace

namespace {

// Reads one pixel in image coordinates. These match widget coordinates only while the grab has one
// image pixel per widget pixel.
QColor PixelAt(const QImage &image, int x, int y)
{
    return image.pixelColor(x, y);
}

// A grid of four columns: the fixed one, two under a period heading, one
// under the totals.
struct GrilleBandes
{
    // Three rows and no column, so that the columns added by the constructor are numbered 0 to 3
    // in the order of the calls.
    TStringGrid grid{3, 0};
    // Heading numbers as returned by addHeading. Until then they hold -1, the value the grid gives
    // for no heading.
    int periode = -1;
    int totaux = -1;

    GrilleBandes()
    {
        grid.resize(400, 200);
        grid.addColumn(QStringLiteral(""), QStringLiteral(""), 80);
        grid.addColumn(QStringLiteral("COTE"), QStringLiteral("Cote"), 60);
        grid.addColumn(QStringLiteral("COMP"), QStringLiteral("Comp"), 60);
        grid.addColumn(QStringLiteral("TOTAL"), QStringLiteral("Total"), 60);
        periode = grid.addHeading(QStringLiteral("Noël"), QColor(204, 204, 255));
        // This heading is not raised, and its key "TOT" differs from its caption, which lets a
        // test tell a search by key from a search by caption.
        totaux = grid.addHeading(QStringLiteral("TOTAUX"), QColor(0, 160, 0), false, QStringLiteral("TOT"));
        // Column 0 is left unattached on purpose of the checks that expect -1 for it; columns 1
        // and 2 share one heading and column 3 has its own.
        grid.attachColumn(1, periode);
        grid.attachColumn(2, periode);
        grid.attachColumn(3, totaux);
        grid.setColumnTitleColour(1, QColor(250, 10, 10));
        grid.setColumnTitleColour(2, QColor(10, 10, 250));
    }
};

TEST(StringGridTest, ColumnsAreFoundByKindAndHeadingsSpanTheirColumns)
{
    GrilleBandes g;
    EXPECT_EQ(g.grid.columnCount(), 4);
    EXPECT_EQ(g.grid.findColumn(QStringLiteral("COMP")), 2);
    // The second argument is the column where the search starts: "COTE" is in column 1, so a
    // search from 2 misses it.
    EXPECT_EQ(g.grid.findColumn(QStringLiteral("COTE"), 2), -1);
    EXPECT_EQ(g.grid.headerText(3), QStringLiteral("Total"));
    EXPECT_EQ(g.grid.columnWidth(1), 60);
    EXPECT_EQ(g.grid.headingColumns(g.periode), (QList<int>{1, 2}));
    EXPECT_EQ(g.grid.headingOfColumn(0), -1);
    EXPECT_EQ(g.grid.findHeading(QStringLiteral("TOT")), g.totaux);
    EXPECT_EQ(g.grid.headingCaption(g.totaux), QStringLiteral("TOTAUX"));
    EXPECT_FALSE(g.grid.isHeadingRaised(g.totaux));

    TStringGrid plain(3, 4);
    // The plain grid has no heading and so gives the height of one title line; a band above the
    // titles needs at least as much again.
    EXPECT_GE(g.grid.horizontalHeader()->sizeHint().height(), 2 * plain.horizontalHeader()->sizeHint().height());

    // Rebuilt from nothing: no column, no heading, no kind left behind.
    g.grid.clearColumns();
    EXPECT_EQ(g.grid.columnCount(), 0);
    EXPECT_EQ(g.grid.headingCount(), 0);
    EXPECT_EQ(g.grid.findHeading(QStringLiteral("TOT")), -1);
    // Numbering starts again at 0, and a column added with only a kind has an empty title.
    const int c = g.grid.addColumn(QStringLiteral("COTE"));
    EXPECT_EQ(c, 0);
    EXPECT_EQ(g.grid.headingOfColumn(c), -1);
    EXPECT_EQ(g.grid.headerText(c), QString());
}

TEST(StringGridTest, HeadingBandsAreDrawnInTheirColourAboveTheColumnTitles)
{
    GrilleBandes g;
    // A known height makes the sampled rows predictable: y = 4 lies in the band's upper half, y =
    // 51 in the titles' lower half.
    g.grid.horizontalHeader()->setFixedHeight(56);
    g.grid.show();
    const QImage header = g.grid.horizontalHeader()->grab().toImage();
    // The rows sampled below assume 56 image pixels, so the test stops here if the grab has
    // another height.
    ASSERT_EQ(header.height(), 56);
    const struct
    {
        int column;
        QColor band;  // invalid: no band over the column
        // Invalid when the column was given no title colour; its title line is then only required
        // to differ from the band.
        QColor title;
    } cases[] = {
        {1, QColor(204, 204, 255), QColor(250, 10, 10)},
        {2, QColor(204, 204, 255), QColor(10, 10, 250)},
        {3, QColor(0, 160, 0), QColor()},
    };
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.column));
        // The colours are compared exactly, so the point is taken 4 pixels inside the section to
        // miss its border.
        const int x = g.grid.horizontalHeader()->sectionViewportPosition(t.column) + 4;
        EXPECT_EQ(PixelAt(header, x, 4), t.band);
        if (t.title.isValid())
            EXPECT_EQ(PixelAt(header, x, 56 - 5), t.title);
        else
            EXPECT_NE(PixelAt(header, x, 56 - 5), t.band);
    }
}

TEST(StringGridTest, CellAttributesComeFromTheColumnTheCellAndTheCallbackInThatOrder)
{
    TStringGrid grid(3, 3);
    grid.setColumnBackground(1, Qt::yellow);
    grid.setColumnReadOnly(2, true);
    grid.setCellData(0, 1, Qt::BackgroundRole, QColor(Qt::cyan));
    // The callback receives attributes already filled from the column and the cell, and what it
    // leaves alone stays. At (2, 2) the column says read-only and the callback turns that back to
    // false, so the cell is editable.
    grid.setCellAttributesCallback([](int row, int column, TCellAttributes &a) {
        if (row == 2 && column == 1) {
            a.background = QColor(255, 102, 125);
            a.font.setBold(true);
            a.readOnly = true;
        }
        if (row == 2 && column == 2)
            a.readOnly = false;
    });
    const struct
    {
        int row, column;
        QColor background;
        bool bold, editable;
    } cases[] = {
        {1, 1, QColor(Qt::yellow), false, true}, // the column's
        {0, 1, QColor(Qt::cyan), false, true},   // the cell's own
        {2, 1, QColor(255, 102, 125), true, false}, // the callback's
        {1, 2, QColor(), false, false},          // a read-only column
        {2, 2, QColor(), false, true},           // opened by the callback
    };
    grid.resize(300, 200);
    grid.show();
    // The viewport is grabbed, not the whole grid, because visualRect gives viewport coordinates;
    // the headers would shift every position.
    const QImage image = grid.viewport()->grab().toImage();
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.row) + "," + std::to_string(t.column));
        const TCellAttributes a = grid.cellAttributes(t.row, t.column);
        EXPECT_EQ(a.background, t.background);
        EXPECT_EQ(a.font.bold(), t.bold);
        EXPECT_EQ(bool(grid.cellFlags(t.row, t.column) & Qt::ItemIsEditable), t.editable);
        // No background was set for the cells of column 2, so there is no exact colour to look for
        // in the image.
        if (t.background.isValid()) {
            const QRect cell = grid.visualRect(grid.model()->index(t.row, t.column));
            EXPECT_EQ(PixelAt(image, cell.left() + 3, cell.top() + 3), t.background);
        }
    }
    // A read-only cell opens no editor.
    grid.edit(grid.model()->index(2, 1));
    // Only the callback makes (2, 1) read-only, so this also shows that editing heeds the
    // callback. The search goes through nested children and would find an editor placed in the
    // viewport.
    EXPECT_EQ(grid.findChild<QLineEdit *>(), nullptr);
}

TEST(StringGridTest, CellImagesAreDrawnCentredAndTheCallbackWins)
{
    TStringGrid grid(2, 2);
    grid.resize(300, 200);
    QPixmap rouge(16, 16);
    rouge.fill(Qt::red);
    QPixmap vert(16, 16);
    vert.fill(Qt::green);
    grid.setCellImage(0, 1, QIcon(rouge));
    // This cell gets the same red image as (0, 1), so that a green pixel there can only come from
    // the callback.
    grid.setCellImage(1, 1, QIcon(rouge));
    grid.setCellText(0, 1, QStringLiteral("caché"));
    // A null icon from the callback means no opinion: the cell's own image is used, as for (0, 1).
    grid.setCellImageCallback([&vert](int row, int column) { return row == 1 && column == 1 ? QIcon(vert) : QIcon(); });
    EXPECT_FALSE(grid.cellImage(0, 1).isNull());
    EXPECT_TRUE(grid.cellImage(0, 0).isNull());
    grid.show();
    const QImage image = grid.viewport()->grab().toImage();
    const struct
    {
        int row, column;
        QColor centre;
    } cases[] = {{0, 1, QColor(Qt::red)}, {1, 1, QColor(Qt::green)}};
    for (const auto &t : cases) {
        SCOPED_TRACE(std::to_string(t.row));
        const QRect cell = grid.visualRect(grid.model()->index(t.row, t.column));
        // The centre pixel has the icon's colour only if the 16-pixel image is centred, and at (0,
        // 1) only if the text does not cover it.
        EXPECT_EQ(PixelAt(image, cell.center().x(), cell.center().y()), t.centre);
    }
    // A null icon takes the stored image away.
    grid.setCellImage(0, 1, QIcon());
    EXPECT_TRUE(grid.cellImage(0, 1).isNull());
}

TEST(StringGridTest, ClosingTheEditorHandsTheValueToTheCommitWhichMayRefuseOrChangeIt)
{
    TStringGrid grid(2, 2);
    grid.resize(300, 200);
    grid.setCellText(1, 1, QStringLiteral("12"));
    QList<std::pair<int, int>> cells;
    // The text comes by reference, so the handler can change what gets stored. Returning false
    // keeps the grid from storing it, and whatever the handler wrote itself, here "remis",
    // remains.
    grid.setCommitHandler([&](int row, int column, QString &text) {
        cells << std::make_pair(row, column);
        if (text == QStringLiteral("x")) {
            grid.setCellText(row, column, QStringLiteral("remis"));
            return false;
        }
        text = text.toUpper();
        return true;
    });
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // The order matters for the last case: the cell still holds "remis", so an empty text must
    // really be stored to pass.
    const struct
    {
        const char *typed;
        const char *kept;
    } cases[] = {{"nc", "NC"}, {"x", "remis"}, {"", ""}};
    for (const auto &t : cases) {
        SCOPED_TRACE(t.typed);
        // Emptied so that each case counts its own commits. Exactly one is expected, which also
        // shows that setCellText inside the handler does not call it again.
        cells.clear();
        const QModelIndex at = grid.model()->index(1, 1);
        grid.setCurrentCell(1, 1);
        grid.edit(at);
        auto *editor = grid.findChild<QLineEdit *>();
        ASSERT_NE(editor, nullptr);
        editor->setText(QString::fromUtf8(t.typed));
        QTest::keyClick(editor, Qt::Key_Return);
        // The delegate commits in a queued call, then frees the editor later.
        QCoreApplication::processEvents();
        // Deferred deletions can stay pending after processEvents, so they are sent explicitly.
        // Otherwise the next case could find this old editor instead of its own.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(grid.findChild<QLineEdit *>(), nullptr);
        EXPECT_EQ(cells, (QList<std::pair<int, int>>{{1, 1}}));
        EXPECT_EQ(grid.cellText(1, 1), QString::fromUtf8(t.kept));
    }
    // Without a handler the typed text is kept as it is.
    grid.setCommitHandler({});
    EXPECT_TRUE(grid.commitCellText(0, 0, QStringLiteral("abc")));
    EXPECT_EQ(grid.cellText(0, 0), QStringLiteral("abc"));
    // Row 5 does not exist, so the commit reports failure.
    EXPECT_FALSE(grid.commitCellText(5, 0, QStringLiteral("abc")));
}

} // namespace

namespace {

TEST(StringGridTest, AnUpdateTellsTheViewsOnceAtItsEnd)
{
    TStringGrid grid(3, 1);
    grid.resize(400, 200);
    grid.show();
    // The spies are set up after show, so that they count only what the update sends.
    QSignalSpy cells(grid.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy titles(grid.model(), &QAbstractItemModel::headerDataChanged);
    const int hauteur = grid.horizontalHeader()->height();
    grid.beginUpdate();
    grid.beginUpdate(); // nested: only the outer end counts
    const int bande = grid.addHeading(QStringLiteral("Noël"), QColor(204, 204, 255));
    for (int c = 0; c < 40; ++c) {
        // The grid starts with one column, so these are numbered 1 to 40 and column 40 holds "39".
        const int colonne = grid.addColumn(QStringLiteral("COTE"), QString::number(c), 35);
        grid.attachColumn(colonne, bande);
        grid.setCellText(0, colonne, QString::number(c));
        grid.setCellData(1, colonne, Qt::UserRole, c);
    }
    grid.endUpdate();
    // Two begins and one end leave one update open, and the signals stay held back.
    EXPECT_TRUE(grid.isUpdating());
    EXPECT_EQ(cells.size(), 0);
    EXPECT_EQ(titles.size(), 0);
    grid.endUpdate();
    EXPECT_FALSE(grid.isUpdating());
    ASSERT_EQ(cells.size(), 1);
    // Argument 1 of dataChanged is the bottom right cell: with 3 rows and 1 + 40 columns, that is
    // (2, 40).
    EXPECT_EQ(cells.first().at(1).value<QModelIndex>(), grid.model()->index(2, 40));
    EXPECT_EQ(titles.size(), 1);
    // Everything written meanwhile is there, and the header grew for the band.
    EXPECT_EQ(grid.cellText(0, 40), QStringLiteral("39"));
    EXPECT_EQ(grid.cellData(1, 40, Qt::UserRole).toInt(), 39);
    EXPECT_EQ(grid.headerText(40), QStringLiteral("39"));
    EXPECT_EQ(grid.horizontalHeader()->count(), 41);
    EXPECT_GE(grid.horizontalHeader()->height(), 2 * hauteur);
    // An unbalanced end does nothing.
    grid.endUpdate();
    EXPECT_FALSE(grid.isUpdating());
    grid.setCellText(0, 0, QStringLiteral("x"));
    // One signal from the update and one from this write: the surplus end did not upset the count
    // of open updates.
    EXPECT_EQ(cells.size(), 2);
}

} // namespace

#include "core/ui/StringGrid.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

TEST(StringGridTest, CellsKeepTheirLooksAndFlagsAndShrinkWithTheGrid)
{
    TStringGrid grid(2, 3);
    EXPECT_TRUE(grid.cellFlags(1, 2) & Qt::ItemIsEditable);
    grid.setCellText(1, 2, QStringLiteral("x"));
    grid.setCellData(1, 2, Qt::ForegroundRole, QColor(Qt::red));
    grid.setCellFlags(1, 2, Qt::ItemIsEnabled);
    // Editing through the view's model writes the cell.
    EXPECT_TRUE(grid.model()->setData(grid.model()->index(0, 1), QStringLiteral("tapé"), Qt::EditRole));
    EXPECT_EQ(grid.cellText(0, 1), QStringLiteral("tapé"));
    EXPECT_EQ(grid.cellFlags(1, 2), Qt::ItemIsEnabled);
    EXPECT_EQ(grid.cellData(1, 2, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Outside the grid: nothing read, nothing written.
    grid.setCellText(2, 0, QStringLiteral("hors"));
    EXPECT_EQ(grid.cellText(2, 0), QString());
    EXPECT_EQ(grid.rowCount(), 2);

    grid.setHeaderTexts({QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Classe")});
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
    grid.selectRange(3, 0, 3, 0);
    QSignalSpy layouts(grid.model(), &QAbstractItemModel::layoutChanged);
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

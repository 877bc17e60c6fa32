/*
 * Checks a tree grid whose columns are one label column followed by blocks of level columns,
 * together with its grouped header and the delegate that draws and edits levels. BuildLevelGrid
 * lays out the columns for several tests; others work on the header or the delegate directly.
 * Painting is checked by grabbing a shown widget and looking for red pixels, with red given only
 * to the part under test.
 */
#include "core/ui/TreeGrid.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPixmap>
#include <QStandardItemModel>

#include <memory>
#include <string>

namespace {

// The order counts: the tests name the levels "1" to "7", and level n has the title at n - 1, so
// level "4" is "EC-".
const QStringList kLevelTitles = {QStringLiteral("A"),   QStringLiteral("EC+"), QStringLiteral("EC"),
                                  QStringLiteral("EC-"), QStringLiteral("NA"),  QStringLiteral("CM"),
                                  QStringLiteral("/")};

// A plain square, so that a pixel taken inside the drawn picture shows the colour whatever its
// exact position.
QIcon SolidPicture(const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    return QIcon(pixmap);
}

// A margin is allowed around pure red for blending. White fails although its red is 255, because
// its green and blue are too high.
bool IsRedDominant(const QColor &c)
{
    return c.red() > 180 && c.green() < 130 && c.blue() < 130;
}

// A grid of one label column and `blocks` blocks of the seven level columns.
void BuildLevelGrid(TTreeGrid &grid, int blocks)
{
    // Clearing first lets the same grid be rebuilt with another number of blocks.
    grid.clearColumns();
    grid.setLabelColumn(QStringLiteral("Compétences"), 150);
    for (int b = 0; b < blocks; ++b)
        grid.addLevelBlock(QStringLiteral("P%1").arg(b + 1), kLevelTitles, 24);
}

TEST(LevelTreeGridTest, LevelColumnsAndBlocksFollowTheRebuilds)
{
    TTreeGrid grid;
    struct Case
    {
        int blocks;
        int columns;
    };
    // The column count is 1 + 7 * blocks, so 4 blocks give 29. One grid goes through all the
    // cases, shrinking, growing and ending empty, so that anything left from a former layout
    // shows.
    for (const Case &c : {Case{4, 29}, Case{1, 8}, Case{2, 15}, Case{0, 1}}) {
        SCOPED_TRACE(std::to_string(c.blocks));
        BuildLevelGrid(grid, c.blocks);
        TGroupedHeader *header = grid.groupedHeader();
        ASSERT_EQ(grid.columnCount(), c.columns);
        ASSERT_EQ(header->blockCount(), c.blocks);
        EXPECT_EQ(header->blockOfColumn(0), -1);
        for (int b = 0; b < c.blocks; ++b) {
            // Column 0 is the label, so block b starts at 1 + 7 * b: block 2 covers columns 15 to
            // 21.
            EXPECT_EQ(header->blockFirstColumn(b), 1 + 7 * b);
            EXPECT_EQ(header->blockColumnCount(b), 7);
            // Seven columns of 24 pixels.
            EXPECT_EQ(header->blockWidth(b), 168);
            EXPECT_EQ(header->blockCaption(b), QStringLiteral("P%1").arg(b + 1));
            EXPECT_EQ(grid.levelColumn(b, 3), 1 + 7 * b + 3);
            // Level positions run from 0 to 6. Position 7 must give -1 and not slip into the first
            // column of the next block.
            EXPECT_EQ(grid.levelColumn(b, 7), -1);
            EXPECT_EQ(header->blockOfColumn(1 + 7 * b + 6), b);
            EXPECT_EQ(grid.headerItem()->text(1 + 7 * b + 2), QStringLiteral("EC"));
            EXPECT_EQ(grid.itemDelegateForColumn(1 + 7 * b), grid.levelDelegate());
            EXPECT_EQ(header->sectionResizeMode(1 + 7 * b), QHeaderView::Fixed);
        }
        // This is one past the last column, and it belongs to no block.
        EXPECT_EQ(header->blockOfColumn(c.columns), -1);
        EXPECT_EQ(grid.itemDelegateForColumn(0), nullptr);
        EXPECT_EQ(grid.columnWidth(0), 150);
    }
}

TEST(LevelTreeGridTest, HeaderDoublesWithBlocksAndPaintsTheBandOverTheBlockOnly)
{
    TTreeGrid grid;
    grid.resize(400, 200);
    BuildLevelGrid(grid, 0);
    const int plain = grid.groupedHeader()->sizeHint().height();
    // The label column is now 100 wide; the pixel positions further down are counted from that
    // width.
    grid.setLabelColumn(QStringLiteral("Compétences"), 100);
    // addLevelBlock gives the block's number, which levelColumn turns into the column of its first
    // level.
    const int first = grid.levelColumn(grid.addLevelBlock(QStringLiteral("Période"), kLevelTitles, 24), 0);
    ASSERT_EQ(first, 1);
    // Only the block goes; its seven columns stay, so a coloured block can be laid over them
    // again.
    grid.groupedHeader()->clearBlocks();
    EXPECT_EQ(grid.groupedHeader()->sizeHint().height(), plain);
    // Coloured this time, so that the band shows in the pixels.
    grid.groupedHeader()->addBlock(QStringLiteral("Période"), first, 7, QColor(255, 0, 0));
    TGroupedHeader *header = grid.groupedHeader();
    EXPECT_EQ(header->sizeHint().height(), 2 * plain);
    grid.show();
    QApplication::processEvents();
    const QImage image = header->grab().toImage();
    // With two lines of equal height, a quarter of the way down is the middle of the band and
    // three quarters is the middle of the titles.
    const int bandY = header->height() / 4;
    const int titleY = header->height() * 3 / 4;
    // Band across the block (its first and last column), not over column 0
    // nor under the band in the titles' line.
    EXPECT_TRUE(IsRedDominant(image.pixelColor(100 + 12, bandY)));
    // Level columns are 24 wide after a label of 100: x = 112 is the middle of the first one and x
    // = 256 the middle of the seventh.
    EXPECT_TRUE(IsRedDominant(image.pixelColor(100 + 6 * 24 + 12, bandY)));
    EXPECT_FALSE(IsRedDominant(image.pixelColor(50, bandY)));
    EXPECT_FALSE(IsRedDominant(image.pixelColor(100 + 12, titleY)));
    header->setBlockCaption(0, QStringLiteral("1er trimestre"));
    EXPECT_EQ(header->blockCaption(0), QStringLiteral("1er trimestre"));
}

TEST(LevelTreeGridTest, AddingABlockTakesItsColumnsFromTheBlocksThatHeldThem)
{
    TGroupedHeader header;
    QStandardItemModel model(1, 20);
    header.setModel(&model);
    const int a = header.addBlock(QStringLiteral("a"), 1, 7);
    const int b = header.addBlock(QStringLiteral("b"), 8, 7);
    // A column belongs to one block at most. Before this call a holds 1 to 7 and b holds 8 to 14;
    // c then takes 5 to 10, leaving 1 to 4 for a and 11 to 14 for b, four columns each.
    const int c = header.addBlock(QStringLiteral("c"), 5, 6); // 5..10
    EXPECT_EQ(header.blockFirstColumn(a), 1);
    EXPECT_EQ(header.blockColumnCount(a), 4);
    EXPECT_EQ(header.blockFirstColumn(b), 11);
    EXPECT_EQ(header.blockColumnCount(b), 4);
    for (int column = 5; column <= 10; ++column)
        EXPECT_EQ(header.blockOfColumn(column), c);
    EXPECT_EQ(header.blockOfColumn(4), a);
    EXPECT_EQ(header.blockOfColumn(11), b);
    // 9 is a column inside c but not a block number, so there is no caption.
    EXPECT_EQ(header.blockCaption(9), QString());
}

TEST(LevelTreeGridTest, DelegateDrawsTheNamedLevelsPictureAndNothingForOtherValues)
{
    TTreeGrid grid;
    grid.resize(500, 200);
    BuildLevelGrid(grid, 1);
    TLevelPictureDelegate *levels = grid.levelDelegate();
    // Level 4 alone is red and the others are blue, so a red pixel can only be the picture of
    // level 4.
    for (int n = 1; n <= 7; ++n)
        levels->setLevel(QString::number(n), n == 4 ? SolidPicture(Qt::red) : SolidPicture(Qt::blue),
                         kLevelTitles[n - 1]);
    auto *item = new QTreeWidgetItem(&grid);
    item->setText(0, QStringLiteral("Lire"));
    for (int n = 1; n <= 7; ++n)
        item->setText(grid.levelColumn(0, n - 1), n == 4 ? QStringLiteral("4") : QStringLiteral("0"));
    // A value naming a level in another column is drawn there as well.
    item->setText(grid.levelColumn(0, 6), QStringLiteral("4"));
    grid.show();
    QApplication::processEvents();
    const QImage image = grid.viewport()->grab().toImage();
    const QRect row = grid.visualItemRect(item);
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(std::to_string(n));
        const int x = grid.columnViewportPosition(grid.levelColumn(0, n - 1)) + 12;
        // The picture follows the value, not the column: the fourth and the seventh column both
        // hold "4", and the rest hold "0", which names no level.
        const bool red = n == 4 || n == 7;
        EXPECT_EQ(IsRedDominant(image.pixelColor(x, row.center().y())), red);
    }
    EXPECT_TRUE(levels->isLevel(QStringLiteral("4")));
    EXPECT_FALSE(levels->isLevel(QStringLiteral("0")));
    EXPECT_FALSE(levels->isLevel(QString()));
    EXPECT_EQ(levels->levelMark(QStringLiteral("4")), QStringLiteral("EC-"));
    // Given again, a level keeps its place.
    levels->setLevel(QStringLiteral("1"), QIcon(), QStringLiteral("A!"));
    EXPECT_EQ(levels->levels().first(), QStringLiteral("1"));
    // The new picture and mark replaced the old ones; the level was not added an eighth time.
    EXPECT_EQ(levels->levels().size(), 7);
    EXPECT_TRUE(levels->levelPicture(QStringLiteral("1")).isNull());
}

TEST(LevelTreeGridTest, EditorListsTheLevelsAndWritesTheLevelOrTheNoLevelValue)
{
    TTreeGrid grid;
    BuildLevelGrid(grid, 1);
    TLevelPictureDelegate *levels = grid.levelDelegate();
    for (int n = 1; n <= 7; ++n)
        levels->setLevel(QString::number(n), SolidPicture(Qt::green), kLevelTitles[n - 1]);
    auto *item = new QTreeWidgetItem(&grid);
    // Items of a tree widget are not editable by default.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    const int column = grid.levelColumn(0, 2);
    struct Case
    {
        QString stored;
        int pick; // -1: keep what the editor shows
        int shown;
        QString written;
    };
    // Row 0 of the list stands for no level, and rows 1 to 7 are the levels, so here a row equals
    // its level's name. The unknown "inconnu" shows as row 0, and saving without a choice turns it
    // into "0".
    const Case cases[] = {
        {QStringLiteral("3"), -1, 3, QStringLiteral("3")},
        {QStringLiteral("0"), -1, 0, QStringLiteral("0")},
        {QStringLiteral("inconnu"), -1, 0, QStringLiteral("0")},
        {QStringLiteral("0"), 5, 0, QStringLiteral("5")},
        {QStringLiteral("6"), 0, 6, QStringLiteral("0")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        item->setText(column, c.stored);
        const QModelIndex index = grid.model()->index(0, column);
        // The editor is a child of the viewport, but the pointer deletes it at the end of each
        // pass, which also takes it off its parent.
        std::unique_ptr<QWidget> editor(levels->createEditor(grid.viewport(), QStyleOptionViewItem(), index));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        ASSERT_NE(combo, nullptr);
        // The entry for no level and the seven levels.
        ASSERT_EQ(combo->count(), 8);
        EXPECT_EQ(combo->itemText(4), QStringLiteral("EC-"));
        levels->setEditorData(combo, index);
        EXPECT_EQ(combo->currentIndex(), c.shown);
        if (c.pick >= 0)
            combo->setCurrentIndex(c.pick);
        levels->setModelData(combo, grid.model(), index);
        EXPECT_EQ(item->text(column), c.written);
    }
    // The cell still holds "0" from the last case, so the change to the new value is visible.
    levels->setNoLevelValue(QString());
    std::unique_ptr<QWidget> editor(
        levels->createEditor(grid.viewport(), QStyleOptionViewItem(), grid.model()->index(0, column)));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    combo->setCurrentIndex(0);
    levels->setModelData(combo, grid.model(), grid.model()->index(0, column));
    EXPECT_EQ(item->text(column), QString());
}

} // namespace

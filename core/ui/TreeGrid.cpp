/*
 * Draws and edits tree cells whose text names a level, and lays a captioned band over groups of
 * header columns. The tree grid creates one grouped header and one level delegate, and the
 * delegate is shared by every level column. Adding a block first grows the column count, then sets
 * up each new column's title, delegate and width, and last registers the range with the header. At
 * paint time the delegate looks a cell's text up in its level list, while the header looks a
 * column up in its block list. Blocks refer to columns by logical index, so clearing the columns
 * clears the blocks too.
 */
#include "core/ui/TreeGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyleOptionViewItem>
#include <algorithm>

// ---------------------------------------------------------------------------
// TLevelPictureDelegate

TLevelPictureDelegate::TLevelPictureDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void TLevelPictureDelegate::setLevel(const QString &value, const QIcon &picture, const QString &mark)
{
    // Values stay unique in the list, so the linear lookup in FindLevel has at most one match.
    for (Level &level : m_levels) {
        if (level.value == value) {
            level.picture = picture;
            level.mark = mark;
            return;
        }
    }
    m_levels.push_back({value, picture, mark});
}

void TLevelPictureDelegate::clearLevels()
{
    m_levels.clear();
}

QStringList TLevelPictureDelegate::levels() const
{
    QStringList values;
    for (const Level &level : m_levels)
        values << level.value;
    return values;
}

// The pointer refers into m_levels, so it is good only until the next setLevel or clearLevels. An
// empty text returns null before the search, so an empty cell shows no level.
const TLevelPictureDelegate::Level *TLevelPictureDelegate::FindLevel(const QString &value) const
{
    if (value.isEmpty())
        return nullptr;
    for (const Level &level : m_levels) {
        if (level.value == value)
            return &level;
    }
    return nullptr;
}

bool TLevelPictureDelegate::isLevel(const QString &value) const
{
    return FindLevel(value) != nullptr;
}

QIcon TLevelPictureDelegate::levelPicture(const QString &value) const
{
    const Level *level = FindLevel(value);
    return level ? level->picture : QIcon();
}

QString TLevelPictureDelegate::levelMark(const QString &value) const
{
    const Level *level = FindLevel(value);
    return level ? level->mark : QString();
}

void TLevelPictureDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    // The text has to be read before it is cleared below, because it is the key to the level.
    const QString value = cell.text;
    // The cell's own text is never drawn: background and selection only.
    cell.text.clear();
    cell.icon = QIcon();
    cell.features &= ~(QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration);
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);

    const Level *level = FindLevel(value);
    if (!level)
        return;
    painter->save();
    painter->setClipRect(option.rect);
    if (!level->picture.isNull()) {
        // One pixel is left free on each side, and the side never drops below 1. With a picture
        // size of 16, a cell of 20 by 14 gives min(16, 18, 12) = 12.
        const int side =
            std::max(1, std::min({m_pictureSize, option.rect.width() - 2, option.rect.height() - 2}));
        QRect target(0, 0, side, side);
        target.moveCenter(option.rect.center());
        level->picture.paint(painter, target, Qt::AlignCenter,
                             (option.state & QStyle::State_Enabled) ? QIcon::Normal : QIcon::Disabled);
    } else {
        const bool selected = option.state & QStyle::State_Selected;
        painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, level->mark);
    }
    painter->restore();
}

QSize TLevelPictureDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The two extra pixels match the margin that paint takes off, so a row of this height shows
    // the picture at its full size.
    size.setHeight(std::max(size.height(), m_pictureSize + 2));
    return size;
}

QWidget *TLevelPictureDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &) const
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("cmbLevel"));
    // Row 0 stands for "no level" and carries m_noLevel as its data; the levels follow from row 1
    // in list order. setEditorData and setModelData both rely on this layout.
    combo->addItem(QString(), m_noLevel);
    for (const Level &level : m_levels)
        combo->addItem(level.picture, level.mark, level.value);
    return combo;
}

void TLevelPictureDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const int found = combo->findData(index.data(Qt::EditRole).toString());
    // findData gives -1 for a text that is in no row, and that also selects row 0. Committing the
    // editor then replaces such a text with m_noLevel.
    combo->setCurrentIndex(found > 0 ? found : 0);
}

void TLevelPictureDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    // The row's data is written, not the mark it shows, since the data is the value paint looks
    // up.
    model->setData(index, combo->currentData().toString(), Qt::EditRole);
}

// ---------------------------------------------------------------------------
// TGroupedHeader

TGroupedHeader::TGroupedHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {}

int TGroupedHeader::addBlock(const QString &caption, int first, int count, const QColor &colour)
{
    first = std::max(first, 0);
    count = std::max(count, 0);
    // A column is in one block at most: the new block takes its columns from
    // the blocks that held them.
    for (Block &block : m_blocks) {
        // Ends are exclusive. If a block holds columns 5 to 8 and the new one takes 3 to 6, end is
        // 9 and the old block becomes first 7, count 2. If a block holds 1 to 7 and the new one
        // starts at 5, the old one keeps 1 to 4, count 4.
        const int end = block.first + block.count;
        if (block.first >= first + count || end <= first)
            continue;
        if (block.first >= first) {
            block.count = std::max(0, end - (first + count));
            block.first = first + count;
        } else {
            block.count = first - block.first;
        }
    }
    // A block left with no columns stays in the list with count 0, so indices handed out earlier
    // keep their meaning.
    m_blocks.push_back({caption, first, count, colour});
    BlocksChanged();
    return int(m_blocks.size()) - 1;
}

void TGroupedHeader::clearBlocks()
{
    m_blocks.clear();
    BlocksChanged();
}

QString TGroupedHeader::blockCaption(int block) const
{
    return block >= 0 && block < blockCount() ? m_blocks[size_t(block)].caption : QString();
}

void TGroupedHeader::setBlockCaption(int block, const QString &caption)
{
    if (block < 0 || block >= blockCount())
        return;
    m_blocks[size_t(block)].caption = caption;
    // A new caption leaves the header's height alone, so a repaint is enough and BlocksChanged is
    // not needed.
    viewport()->update();
}

int TGroupedHeader::blockFirstColumn(int block) const
{
    return block >= 0 && block < blockCount() ? m_blocks[size_t(block)].first : -1;
}

int TGroupedHeader::blockColumnCount(int block) const
{
    return block >= 0 && block < blockCount() ? m_blocks[size_t(block)].count : 0;
}

int TGroupedHeader::blockOfColumn(int column) const
{
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        const Block &block = m_blocks[b];
        if (column >= block.first && column < block.first + block.count)
            return int(b);
    }
    return -1;
}

int TGroupedHeader::blockWidth(int block) const
{
    int width = 0;
    const int first = blockFirstColumn(block);
    // An unknown block gives first = -1, so the loop doesn't run and the width is 0. The bound by
    // count() covers a block that reaches past the header's last section.
    for (int c = first; c >= 0 && c < first + blockColumnCount(block) && c < count(); ++c) {
        if (!isSectionHidden(c))
            width += sectionSize(c);
    }
    return width;
}

QSize TGroupedHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (!m_blocks.empty())
        size.setHeight(size.height() * 2);
    return size;
}

// Called when blocks are added or cleared, because sizeHint depends on whether any block exists.
void TGroupedHeader::BlocksChanged()
{
    updateGeometry();
    if (auto *view = qobject_cast<QAbstractItemView *>(parentWidget()))
        view->updateGeometry();
    viewport()->update();
}

void TGroupedHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    const int block = blockOfColumn(logicalIndex);
    if (block < 0) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    const Block &band = m_blocks[size_t(block)];
    QRect bandRect = rect;
    bandRect.setHeight(rect.height() / 2);
    QRect titleRect = rect;
    // QRect's bottom is inclusive, so the title starts one pixel lower. A section 41 high from top
    // 0 gives a band of rows 0 to 19 and a title of rows 20 to 40.
    titleRect.setTop(bandRect.bottom() + 1);

    // The band is one header section over the block's visible run, each
    // column painting its own part of it.
    int left = rect.left();
    int right = rect.right();
    for (int c = band.first; c < band.first + band.count && c < count(); ++c) {
        if (isSectionHidden(c))
            continue;
        const int x = sectionViewportPosition(c);
        left = std::min(left, x);
        // The -1 turns the width into an inclusive right edge: three visible sections of 20 from x
        // = 100 give left 100 and right 159.
        right = std::max(right, x + sectionSize(c) - 1);
    }
    painter->save();
    // Every column of the block draws the same full-width band and the clip keeps only its own
    // slice, so the centred caption joins up across sections even when one of them is repainted
    // alone.
    painter->setClipRect(bandRect);
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = QRect(QPoint(left, bandRect.top()), QPoint(right, bandRect.bottom()));
    option.text = band.caption;
    option.textAlignment = Qt::AlignCenter;
    option.position = QStyleOptionHeader::Middle;
    if (band.colour.isValid())
        option.palette.setColor(QPalette::Button, band.colour);
    style()->drawControl(QStyle::CE_Header, &option, painter, this);
    painter->restore();

    painter->save();
    QHeaderView::paintSection(painter, titleRect, logicalIndex);
    painter->restore();
}

// ---------------------------------------------------------------------------
// TTreeGrid

TTreeGrid::TTreeGrid(QWidget *parent)
    : QTreeWidget(parent), m_header(new TGroupedHeader(this)), m_levels(new TLevelPictureDelegate(this))
{
    setHeader(m_header);
    m_header->setStretchLastSection(false);
    // Level columns are narrower than the style's minimum section.
    m_header->setMinimumSectionSize(8);
    // A block's band runs from its leftmost to its rightmost section, so its columns must stay
    // side by side on screen.
    m_header->setSectionsMovable(false);
    m_header->setDefaultAlignment(Qt::AlignCenter);
}

void TTreeGrid::clearColumns()
{
    clear();
    m_header->clearBlocks();
    // Delegates are set per column index, so they are taken off while columnCount() still covers
    // them; otherwise a column added later at the same index could inherit one.
    for (int c = 0; c < columnCount(); ++c)
        setItemDelegateForColumn(c, nullptr);
    setColumnCount(0);
}

void TTreeGrid::setLabelColumn(const QString &title, int width)
{
    if (columnCount() < 1)
        setColumnCount(1);
    headerItem()->setText(0, title);
    setColumnWidth(0, width);
    // The label column can be dragged to another width by the user, unlike the fixed columns added
    // after it.
    m_header->setSectionResizeMode(0, QHeaderView::Interactive);
}

int TTreeGrid::addLevelBlock(const QString &caption, const QStringList &titles, int columnWidth)
{
    // Column 0 is kept for the labels even when the grid has no columns yet. From an empty grid,
    // seven titles take columns 1 to 7 and the next block starts at 8.
    const int first = std::max(columnCount(), 1);
    setColumnCount(first + int(titles.size()));
    for (int i = 0; i < titles.size(); ++i) {
        const int column = first + i;
        headerItem()->setText(column, titles[i]);
        headerItem()->setTextAlignment(column, Qt::AlignCenter);
        setItemDelegateForColumn(column, m_levels);
        m_header->setSectionResizeMode(column, QHeaderView::Fixed);
        setColumnWidth(column, columnWidth);
    }
    return m_header->addBlock(caption, first, int(titles.size()));
}

int TTreeGrid::addColumn(const QString &title, int width, bool levels)
{
    const int column = std::max(columnCount(), 1);
    setColumnCount(column + 1);
    headerItem()->setText(column, title);
    headerItem()->setTextAlignment(column, Qt::AlignCenter);
    // A null delegate makes the column use the view's ordinary one, so its text is drawn as it is.
    setItemDelegateForColumn(column, levels ? m_levels : nullptr);
    m_header->setSectionResizeMode(column, QHeaderView::Fixed);
    setColumnWidth(column, width);
    return column;
}

int TTreeGrid::levelColumn(int block, int index) const
{
    // An unknown block has a column count of 0, so this test rejects it as well. For a block of
    // seven from column 8, index 2 gives 10 and index 7 gives -1.
    if (index < 0 || index >= m_header->blockColumnCount(block))
        return -1;
    return m_header->blockFirstColumn(block) + index;
}

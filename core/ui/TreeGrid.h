#pragma once

#include <QColor>
#include <QHeaderView>
#include <QIcon>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <vector>

// Draws the cells of level columns: a cell whose text names a level shows the
// level's picture (or its mark when the level has none), centred; any other
// text ("0", empty) shows nothing. The picture set is the caller's: a level is
// named by the value its cells hold. An editable cell is edited through a list
// of the levels with their pictures, headed by "no level".
class TLevelPictureDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TLevelPictureDelegate(QObject *parent = nullptr);

    // A level given again keeps its place and takes the new picture and mark.
    void setLevel(const QString &value, const QIcon &picture, const QString &mark = {});
    void clearLevels();
    QStringList levels() const; // in the order given
    bool isLevel(const QString &value) const;
    QIcon levelPicture(const QString &value) const;
    QString levelMark(const QString &value) const;

    // What an editor writes when no level is picked ("0" unless told).
    QString noLevelValue() const { return m_noLevel; }
    void setNoLevelValue(const QString &value) { m_noLevel = value; }

    // Side of the square a picture is drawn in (shrunk to fit the cell).
    int pictureSize() const { return m_pictureSize; }
    void setPictureSize(int size) { m_pictureSize = size; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    struct Level
    {
        QString value;
        QIcon picture;
        QString mark;
    };
    const Level *FindLevel(const QString &value) const;

    std::vector<Level> m_levels;
    QString m_noLevel = QStringLiteral("0");
    int m_pictureSize = 16;
};

// A horizontal header whose columns may be gathered into blocks: a block's
// caption is drawn on a band over its columns' titles (a period over its
// seven level columns); a column outside every block has its title over the
// whole height. The header takes two lines while a block exists.
class TGroupedHeader : public QHeaderView
{
    Q_OBJECT
public:
    explicit TGroupedHeader(QWidget *parent = nullptr);

    // A block over `count` consecutive logical columns from `first`; a column
    // already in a block leaves it. Returns the block's index.
    int addBlock(const QString &caption, int first, int count, const QColor &colour = {});
    void clearBlocks();
    int blockCount() const { return int(m_blocks.size()); }
    QString blockCaption(int block) const;
    void setBlockCaption(int block, const QString &caption);
    int blockFirstColumn(int block) const;
    int blockColumnCount(int block) const;
    // -1 when the column is in no block.
    int blockOfColumn(int column) const;
    // The sum of the block's visible sections.
    int blockWidth(int block) const;

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    struct Block
    {
        QString caption;
        int first = 0;
        int count = 0;
        QColor colour;
    };
    void BlocksChanged();

    std::vector<Block> m_blocks;
};

// The house's tree grid: a QTreeWidget whose header is a grouped header and
// whose level columns are drawn through a level picture delegate. Column 0
// holds the tree's labels; blocks of level columns follow it.
class TTreeGrid : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TTreeGrid(QWidget *parent = nullptr);

    TGroupedHeader *groupedHeader() const { return m_header; }
    TLevelPictureDelegate *levelDelegate() const { return m_levels; }

    // Every item, column and block gone.
    void clearColumns();
    // Column 0, the labels' column, with its title and width.
    void setLabelColumn(const QString &title, int width);
    // A block of level columns after the last column: one column per title,
    // `columnWidth` wide, fixed, centred, drawn through the level delegate;
    // the block's band takes `caption`. Returns the block's index.
    int addLevelBlock(const QString &caption, const QStringList &titles, int columnWidth);
    // The column of the `index`-th level of a block; -1 outside it.
    int levelColumn(int block, int index) const;
    // One fixed, centred column after the last one, drawn through the level
    // delegate when `levels`; returns its index. A block mixing level and
    // text columns is then laid on the grouped header by the caller.
    int addColumn(const QString &title, int width, bool levels);

private:
    TGroupedHeader *m_header;
    TLevelPictureDelegate *m_levels;
};

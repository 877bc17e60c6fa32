#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QItemSelection>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class TStringGridModel;
class TStringGridHeader;

// How one cell is drawn and whether it takes a typed value. The grid fills it
// from the column's defaults and the cell's own roles, then hands it to the
// attributes callback, which may change any of it.
struct TCellAttributes
{
    QColor background; // invalid: the view's base
    QColor foreground; // invalid: the view's text
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool raised = false; // drawn as a raised button
    bool readOnly = false;
};

// A grid of texts. Each cell holds its text, its object (Qt::UserRole) and
// whatever look it was given (colours, font, alignment, flags); a row is kept
// whole, so reordering rows moves them at once, every cell with its own.
// The fixed header row is the horizontal header: data row 1 is grid row 0.
class TStringGrid : public QTableView
{
    Q_OBJECT
public:
    explicit TStringGrid(QWidget *parent = nullptr);
    TStringGrid(int rows, int columns, QWidget *parent = nullptr);
    ~TStringGrid() override;

    int rowCount() const;
    int columnCount() const;
    void setRowCount(int rows);
    void setColumnCount(int columns);

    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString &text);
    QVariant cellData(int row, int column, int role) const;
    void setCellData(int row, int column, int role, const QVariant &value);
    // Cells are selectable, enabled and editable unless given other flags.
    Qt::ItemFlags cellFlags(int row, int column) const;
    void setCellFlags(int row, int column, Qt::ItemFlags flags);

    QString headerText(int column) const;
    void setHeaderText(int column, const QString &text);
    void setHeaderTexts(const QStringList &texts);
    void clearHeader();
    // Every cell emptied (texts, objects, looks); sizes and header kept.
    void clearCells();

    int currentRow() const;
    int currentColumn() const;
    void setCurrentCell(int row, int column,
                        QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect);
    void selectRange(int top, int left, int bottom, int right);
    QItemSelection selectedRanges() const;

    // Row order[k] becomes row k (order is a permutation of every row); the
    // selection and current cell follow their rows.
    void permuteRows(const std::vector<int> &order);
    // The same for the cells of one column alone.
    void permuteColumn(int column, const std::vector<int> &order);

    // Writes without telling the views, for a block written at once: the
    // writer calls cellsChanged over the block afterwards.
    void setCellTextQuietly(int row, int column, const QString &text);
    void cellsChanged(int top, int left, int bottom, int right);

    // Between beginUpdate and endUpdate (nested pairs count) the grid is laid
    // out and the views told once, at the end: building many columns and
    // cells stays linear.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updating > 0; }

    // Columns carry a kind name; code finds a column by its kind, never by
    // its position. A column added takes the given title and width.
    int addColumn(const QString &kind, const QString &title = {}, int width = -1);
    QString columnKind(int column) const;
    void setColumnKind(int column, const QString &kind);
    // The first column of that kind at or after `from`; -1 when none.
    int findColumn(const QString &kind, int from = 0) const;
    QList<int> columnsOfKind(const QString &kind) const;

    // Defaults of a column's cells (the cells' own roles and the attributes
    // callback come after them). A read-only column takes no typed value.
    bool isColumnReadOnly(int column) const;
    void setColumnReadOnly(int column, bool readOnly);
    void setColumnBackground(int column, const QColor &colour);
    void setColumnForeground(int column, const QColor &colour);
    void setColumnAlignment(int column, Qt::Alignment alignment);
    void setColumnBold(int column, bool bold);
    // The look of the column's title in the header.
    void setColumnTitleColour(int column, const QColor &colour);
    void setColumnTitleRaised(int column, bool raised);
    void setColumnTitleAlignment(int column, Qt::Alignment alignment);
    void setColumnTitleForeground(int column, const QColor &colour);

    // Heading bands: a caption drawn above the titles of the columns attached
    // to it, which need not be next to each other. The header grows to two
    // lines while a heading exists. A heading's name finds it again.
    int addHeading(const QString &caption, const QColor &colour = {}, bool raised = true,
                   const QString &name = {});
    int headingCount() const;
    QString headingCaption(int heading) const;
    QColor headingColour(int heading) const;
    bool isHeadingRaised(int heading) const;
    int findHeading(const QString &name) const;
    void attachColumn(int column, int heading);
    // -1 when the column has no heading.
    int headingOfColumn(int column) const;
    QList<int> headingColumns(int heading) const;
    // Every heading and every column gone, with the cells and their kinds.
    void clearColumns();

    // The attributes of a cell as drawn and as asked for when editing.
    using CellAttributesFn = std::function<void(int row, int column, TCellAttributes &attributes)>;
    void setCellAttributesCallback(CellAttributesFn callback);
    TCellAttributes cellAttributes(int row, int column) const;

    // Pictures drawn centred in the cell, in place of its text: the cell's own
    // (setCellImage) unless the callback gives one.
    using CellImageFn = std::function<QIcon(int row, int column)>;
    void setCellImageCallback(CellImageFn callback);
    void setCellImage(int row, int column, const QIcon &image);
    QIcon cellImage(int row, int column) const;

    // Drawn over a cell once it is painted (a mark in a corner and the like).
    using CellOverlayFn = std::function<void(QPainter &painter, const QRect &rect, int row, int column)>;
    void setCellOverlayCallback(CellOverlayFn callback);

    // Called when an editor closes with a typed value: `text` may be changed
    // (it is what the cell keeps); false refuses it and the cell keeps the
    // text it had before the edit. Without a handler every value is kept.
    using CommitFn = std::function<bool(int row, int column, QString &text)>;
    void setCommitHandler(CommitFn handler);
    // What an editor's close does with `text`; true when the cell took it.
    bool commitCellText(int row, int column, const QString &text);

protected:
    void updateGeometries() override;

private:
    friend class TStringGridModel;
    friend class TStringGridHeader;
    friend class TStringGridDelegate;
    struct Column;
    struct Heading;
    Column *WritableColumn(int column);
    const Column *ColumnAt(int column) const;
    void HeadingsChanged();
    bool IsCellReadOnly(int row, int column, Qt::ItemFlags stored) const;

    TStringGridModel *m_model;
    TStringGridHeader *m_header;
    std::vector<Column> m_columns;
    std::vector<Heading> m_headings;
    CellAttributesFn m_attributes;
    CellImageFn m_images;
    CellOverlayFn m_overlay;
    CommitFn m_commit;
    int m_updating = 0;
    bool m_geometriesPending = false;
};

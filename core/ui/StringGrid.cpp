/*
 * A table view over its own sparse model, with per-column settings and optional heading bands
 * above the titles. Cell texts, roles and flags live in the model; column settings live in the
 * grid's m_columns, which setColumnCount keeps as long as the model is wide. To paint a cell the
 * delegate asks the grid, which layers column, cell and callback into one set of attributes; the
 * header reads columns and headings directly. A line editor's text returns through commitCellText,
 * where a handler can refuse it. Between beginUpdate and endUpdate cell changes are stored
 * silently and announced together at the end.
 */
#include "core/ui/StringGrid.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <qdrawutil.h>
#include <algorithm>
#include <utility>

namespace {

// Where a cell keeps flags it was given; no view asks for this role.
constexpr int kFlagsRole = Qt::UserRole + 0x5147;

// What a cell has until setCellFlags stores something else for it, so untouched cells need no
// entry.
constexpr Qt::ItemFlags kDefaultFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;

struct Cell
{
    QString text;
    std::vector<std::pair<int, QVariant>> roles; // besides the text, rarely more than two

    // The pointer leads into the roles vector and holds only until a role is added or removed.
    const QVariant *Find(int role) const
    {
        for (const auto &entry : roles)
            if (entry.first == role)
                return &entry.second;
        return nullptr;
    }
};

// Rows hold the cells written so far; the ones past a row's end are empty.
using Row = std::vector<Cell>;

} // namespace

class TStringGridModel : public QAbstractTableModel
{
public:
    explicit TStringGridModel(TStringGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    // Null has two meanings here: the position is outside the table, or the cell was never
    // written. In a grid of 5 columns whose row holds 2 cells, column 3 is valid but gives null,
    // which callers treat as an empty cell.
    const Cell *CellAt(int row, int column) const
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_columns)
            return nullptr;
        const Row &cells = m_rows[size_t(row)];
        return size_t(column) < cells.size() ? &cells[size_t(column)] : nullptr;
    }

    // Lengthens a short row up to the wanted column: writing column 3 of a row with 2 cells leaves
    // it with 4. Null means only that the position is outside the table. Growing may move the
    // row's cells, so a Cell pointer taken from the same row earlier must not be used afterwards.
    Cell *WritableCell(int row, int column)
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_columns)
            return nullptr;
        Row &cells = m_rows[size_t(row)];
        if (cells.size() <= size_t(column))
            cells.resize(size_t(column) + 1);
        return &cells[size_t(column)];
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        const Cell *cell = CellAt(index.row(), index.column());
        if (!cell)
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return cell->text;
        const QVariant *value = cell->Find(role);
        return value ? *value : QVariant();
    }

    // While the grid is updating, cells change without a word; the views hear
    // of them all at once at the end.
    bool quiet = false;

    // The one place where single cells are written. It returns false, with nothing changed, for a
    // position outside the table; notify asks for dataChanged, which the quiet flag still
    // suppresses.
    bool SetCellData(int row, int column, int role, const QVariant &value, bool notify)
    {
        notify = notify && !quiet;
        Cell *cell = WritableCell(row, column);
        if (!cell)
            return false;
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            cell->text = value.toString();
        } else {
            auto it = std::find_if(cell->roles.begin(), cell->roles.end(),
                                   [role](const auto &entry) { return entry.first == role; });
            // An invalid value removes the role rather than storing it, so data() again reports
            // nothing and the column's own setting shows through in cellAttributes.
            if (!value.isValid()) {
                if (it != cell->roles.end())
                    cell->roles.erase(it);
            } else if (it != cell->roles.end()) {
                it->second = value;
            } else {
                cell->roles.emplace_back(role, value);
            }
        }
        if (notify) {
            // Sent without a list of roles, which tells the views that any role may have changed.
            const QModelIndex at = index(row, column);
            Q_EMIT dataChanged(at, at);
        }
        return true;
    }

    // Writes straight into the cell; the commit handler is not asked on this way.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        return index.isValid() && SetCellData(index.row(), index.column(), role, value, true);
    }

    // The flags the view acts on: the stored ones, less ItemIsEditable when the grid calls the
    // cell read-only. The stored flags themselves stay as they were, so lifting a column's
    // read-only state makes its cells editable again.
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const Qt::ItemFlags stored = StoredFlags(index.row(), index.column());
        return m_grid->IsCellReadOnly(index.row(), index.column(), stored) ? stored & ~Qt::ItemIsEditable : stored;
    }

    // The flags as given, before column and callback have their say. cellAttributes must read
    // these and not flags(), since flags() asks IsCellReadOnly, which calls cellAttributes when a
    // callback is set, and the two would call each other without end.
    Qt::ItemFlags StoredFlags(int row, int column) const
    {
        const Cell *cell = CellAt(row, column);
        const QVariant *flags = cell ? cell->Find(kFlagsRole) : nullptr;
        return flags ? Qt::ItemFlags(flags->toInt()) : kDefaultFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // m_header may be shorter than the table. A column without a title answers with an empty
        // text here, since the base class would give its number instead.
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns)
            return size_t(section) < m_header.size() ? m_header[size_t(section)] : QString();
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    void SetHeaderText(int column, const QString &text)
    {
        if (column < 0 || column >= m_columns)
            return;
        if (m_header.size() <= size_t(column))
            m_header.resize(size_t(column) + 1);
        m_header[size_t(column)] = text;
        if (!quiet)
            Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }

    void ClearHeader()
    {
        m_header.clear();
        if (m_columns > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    }

    // Drops texts, roles and stored flags alike; the number of rows stays, as each row just
    // becomes an empty vector.
    void ClearCells()
    {
        for (Row &cells : m_rows)
            cells.clear();
        if (!m_rows.empty() && m_columns > 0)
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_columns - 1));
    }

    // Goes from 3 rows to 5 by inserting rows 3 to 4 at the end, and back by removing the same
    // two; a negative count is taken as 0. The begin and end calls ignore the quiet flag, because
    // the views must follow every change of size as it happens.
    void SetRowCount(int rows)
    {
        rows = std::max(rows, 0);
        const int now = int(m_rows.size());
        if (rows > now) {
            beginInsertRows({}, now, rows - 1);
            m_rows.resize(size_t(rows));
            endInsertRows();
        } else if (rows < now) {
            beginRemoveRows({}, rows, now - 1);
            m_rows.resize(size_t(rows));
            endRemoveRows();
        }
    }

    void SetColumnCount(int columns)
    {
        columns = std::max(columns, 0);
        if (columns > m_columns) {
            beginInsertColumns({}, m_columns, columns - 1);
            // New columns need no work on the rows, since cells past a row's end already read as
            // empty.
            m_columns = columns;
            endInsertColumns();
        } else if (columns < m_columns) {
            beginRemoveColumns({}, columns, m_columns - 1);
            m_columns = columns;
            // Rows and titles are cut as well; otherwise old cells would reappear when the table
            // is widened again.
            for (Row &cells : m_rows)
                if (cells.size() > size_t(columns))
                    cells.resize(size_t(columns));
            if (m_header.size() > size_t(columns))
                m_header.resize(size_t(columns));
            endRemoveColumns();
        }
    }

    // Puts old row order[k] at row k. With order {2, 0, 1} old row 2 comes first, and newRow
    // becomes {1, 2, 0}, the way back from old row to new. Each row must occur exactly once,
    // because rows are moved out and a repeated one would arrive empty; only the length is checked
    // here.
    void Permute(const std::vector<int> &order)
    {
        if (order.size() != m_rows.size())
            return;
        // This must come before persistentIndexList is read: the selection model and the views
        // save what they need as persistent indexes in answer to it.
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::vector<Row> sorted(m_rows.size());
        std::vector<int> newRow(m_rows.size());
        for (size_t k = 0; k < order.size(); ++k) {
            sorted[k] = std::move(m_rows[size_t(order[k])]);
            newRow[size_t(order[k])] = int(k);
        }
        m_rows = std::move(sorted);
        // Only the indexes the views hold (current cell, selection) are moved,
        // not one per cell.
        const QModelIndexList from = persistentIndexList();
        QModelIndexList to;
        to.reserve(from.size());
        for (const QModelIndex &at : from)
            to << index(newRow[size_t(at.row())], at.column());
        // Takes current cell and selection along with their rows; without it they would stay at
        // the old positions over other data.
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    // Reorders the cells of one column and leaves the rest of each row alone, so current cell and
    // selection stay where they are. As in Permute, order[k] names the old row whose cell goes to
    // row k.
    void PermuteColumn(int column, const std::vector<int> &order)
    {
        if (order.size() != m_rows.size() || column < 0 || column >= m_columns || order.empty())
            return;
        // All cells are first moved out, so that writing one back cannot overwrite another still
        // to be read.
        std::vector<Cell> cells(order.size());
        for (size_t r = 0; r < order.size(); ++r)
            cells[r] = std::move(*WritableCell(int(r), column));
        for (size_t k = 0; k < order.size(); ++k)
            *WritableCell(int(k), column) = std::move(cells[size_t(order[k])]);
        Q_EMIT dataChanged(index(0, column), index(int(order.size()) - 1, column));
    }

private:
    TStringGrid *m_grid;
    std::vector<Row> m_rows;
    // May be shorter than m_columns; the missing titles are empty.
    std::vector<QString> m_header;
    // The true width of the table, which a row's cell count can be below but not above.
    int m_columns = 0;
};

// The settings of one column. An invalid colour means none was set, and the next layer's or the
// palette's is used.
struct TStringGrid::Column
{
    QString kind;
    bool readOnly = false;
    bool bold = false;
    QColor background;
    QColor foreground;
    // Left empty, it keeps the default alignment of TCellAttributes.
    std::optional<Qt::Alignment> alignment;
    QColor titleColour;
    QColor titleForeground;
    bool titleRaised = false;
    Qt::Alignment titleAlignment = Qt::AlignCenter;
    // Index into the grid's m_headings, or -1 for a column under no band.
    int heading = -1;
};

struct TStringGrid::Heading
{
    QString caption;
    QColor colour;
    bool raised = true;
    QString name;
};

namespace {

void DrawRaised(QPainter *painter, const QRect &rect, const QPalette &palette)
{
    qDrawShadePanel(painter, rect, palette, false, 1);
}

} // namespace

// Titles in a second line under the heading bands; a band's caption is drawn
// over the run of neighbouring sections that share its heading, each section
// painting its own part of it.
class TStringGridHeader : public QHeaderView
{
public:
    explicit TStringGridHeader(TStringGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

    QSize sizeHint() const override
    {
        // A header of fixed height need not measure every section's title.
        if (minimumHeight() == maximumHeight() && maximumHeight() < QWIDGETSIZE_MAX)
            return QSize(defaultSectionSize(), maximumHeight());
        QSize size = QHeaderView::sizeHint();
        // The bands take the upper half and the titles the lower, hence twice the plain height.
        if (!m_grid->m_headings.empty())
            size.setHeight(size.height() * 2);
        return size;
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int section) const override
    {
        const TStringGrid::Column *column = m_grid->ColumnAt(section);
        // Plain headers keep the style's own drawing. The painting below replaces it entirely and
        // draws no sort arrow, hover or pressed look.
        if (m_grid->m_headings.empty() && (!column || !column->titleColour.isValid())) {
            QHeaderView::paintSection(painter, rect, section);
            return;
        }
        painter->save();
        painter->setClipRect(rect);
        QRect title = rect;
        const int heading = column ? column->heading : -1;
        if (heading >= 0) {
            const TStringGrid::Heading &band = m_grid->m_headings[size_t(heading)];
            QRect bandRect = rect;
            // In a section 41 pixels high the band gets the upper 20 and the title, starting one
            // below the band's bottom, the other 21.
            bandRect.setHeight(rect.height() / 2);
            title.setTop(bandRect.bottom() + 1);
            // The band is one raised panel over the whole run of the heading,
            // each section painting its own part of it.
            int first = visualIndex(section);
            int last = first;
            // The run is followed in visual order, as the user may have moved sections, while
            // columns are looked up by logical index. A hidden section ends the run, because
            // SameHeading refuses it.
            while (first > 0 && SameHeading(logicalIndex(first - 1), heading))
                --first;
            while (last + 1 < count() && SameHeading(logicalIndex(last + 1), heading))
                ++last;
            // Neighbours 60, 80 and 40 wide that start at 100 give left 100 and right 280, a span
            // of 180. Every section of the run computes the same span, so their parts fit
            // together.
            const int left = sectionViewportPosition(logicalIndex(first));
            const int right = sectionViewportPosition(logicalIndex(last)) + sectionSize(logicalIndex(last));
            const QRect span(left, bandRect.top(), right - left, bandRect.height());
            // The caption is centred on the whole span and may reach over several sections; the
            // clip lets each one paint only its own slice.
            painter->setClipRect(bandRect);
            painter->fillRect(span, band.colour.isValid() ? band.colour : palette().button().color());
            if (band.raised)
                DrawRaised(painter, span, palette());
            painter->setPen(palette().buttonText().color());
            painter->drawText(span, Qt::AlignCenter, band.caption);
            painter->setClipRect(rect);
        }
        const QColor fill = column && column->titleColour.isValid() ? column->titleColour : palette().button().color();
        painter->fillRect(title, fill);
        // A title with its own colour is flat unless raised was asked for; without one it gets the
        // usual raised look.
        if (!column || column->titleRaised || !column->titleColour.isValid())
            DrawRaised(painter, title, palette());
        const QColor pen = column && column->titleForeground.isValid() ? column->titleForeground
                                                                        : palette().buttonText().color();
        painter->setPen(pen);
        painter->drawText(title.adjusted(2, 0, -2, 0),
                          int(column ? column->titleAlignment : Qt::AlignCenter) | Qt::TextSingleLine,
                          model()->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    bool SameHeading(int logical, int heading) const
    {
        if (isSectionHidden(logical))
            return false;
        const TStringGrid::Column *column = m_grid->ColumnAt(logical);
        return column && column->heading == heading;
    }

    TStringGrid *m_grid;
};

// Draws a cell with the attributes the grid decides, its picture centred,
// and hands a closing editor's text to the grid's commit.
class TStringGridDelegate : public QStyledItemDelegate
{
public:
    explicit TStringGridDelegate(TStringGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // A copy, since the option passed in is const; initStyleOption fills it from the model, so
        // the changes below must follow it.
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Computed anew for each cell painted, so a slow attributes callback slows down scrolling.
        const TCellAttributes attributes = m_grid->cellAttributes(index.row(), index.column());
        const QIcon image = m_grid->cellImage(index.row(), index.column());
        // The picture is drawn centred below, never as a decoration.
        opt.features &= ~QStyleOptionViewItem::HasDecoration;
        opt.icon = QIcon();
        // A picture takes the place of the text; the style then draws only background, selection
        // and focus.
        if (!image.isNull()) {
            opt.text.clear();
            opt.features &= ~QStyleOptionViewItem::HasDisplay;
        }
        if (attributes.background.isValid())
            opt.backgroundBrush = attributes.background;
        opt.font = attributes.font;
        opt.displayAlignment = attributes.alignment;
        if (attributes.foreground.isValid()) {
            opt.palette.setColor(QPalette::Text, attributes.foreground);
            opt.palette.setColor(QPalette::HighlightedText, opt.palette.color(QPalette::HighlightedText));
        }
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // The order decides what covers what: the style's item first, then the raised edge, the
        // picture, and the overlay callback on top of them all.
        if (attributes.raised)
            DrawRaised(painter, opt.rect, opt.palette);
        if (!image.isNull()) {
            const QSize size = opt.decorationSize.isValid() ? opt.decorationSize : QSize(16, 16);
            QRect target(QPoint(), size);
            target.moveCenter(opt.rect.center());
            image.paint(painter, target);
        }
        if (m_grid->m_overlay)
            m_grid->m_overlay(*painter, opt.rect, index.row(), index.column());
    }

    // Text from a line edit goes to commitCellText, where the handler may refuse it; the cell then
    // keeps its content although the editor closes. Any other kind of editor writes through the
    // model's setData and passes the handler by.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            m_grid->commitCellText(index.row(), index.column(), line->text());
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    TStringGrid *m_grid;
};

TStringGrid::TStringGrid(QWidget *parent) : TStringGrid(0, 0, parent) {}

// Model, header and delegate get the grid as parent and are deleted with it. The sizes are set
// before the model is attached, so the view meets the finished table instead of a series of
// insertions.
TStringGrid::TStringGrid(int rows, int columns, QWidget *parent)
    : QTableView(parent), m_model(new TStringGridModel(this)), m_header(new TStringGridHeader(this))
{
    m_model->SetColumnCount(columns);
    m_columns.resize(size_t(columns));
    m_model->SetRowCount(rows);
    m_header->setSectionsClickable(true);
    m_header->setHighlightSections(true);
    setHorizontalHeader(m_header);
    setModel(m_model);
    setItemDelegate(new TStringGridDelegate(this));
}

// Defined here because the members hold Column and Heading objects, which are complete types only
// in this file.
TStringGrid::~TStringGrid() = default;

int TStringGrid::rowCount() const { return m_model->rowCount(); }
int TStringGrid::columnCount() const { return m_model->columnCount(); }
void TStringGrid::setRowCount(int rows) { m_model->SetRowCount(rows); }

void TStringGrid::setColumnCount(int columns)
{
    // While the views answer the model's signals, m_columns still has its old length; ColumnAt
    // then gives null for a new column and its callers use defaults.
    m_model->SetColumnCount(columns);
    // Takes the model's own count, which is never negative, so that both stay equally long.
    m_columns.resize(size_t(m_model->columnCount()));
}

QString TStringGrid::cellText(int row, int column) const
{
    const Cell *cell = m_model->CellAt(row, column);
    return cell ? cell->text : QString();
}

void TStringGrid::setCellText(int row, int column, const QString &text)
{
    m_model->SetCellData(row, column, Qt::DisplayRole, text, true);
}

// Nothing is repainted until the caller reports the area through cellsChanged, which saves a
// signal per cell when many are written.
void TStringGrid::setCellTextQuietly(int row, int column, const QString &text)
{
    m_model->SetCellData(row, column, Qt::DisplayRole, text, false);
}

// All four bounds are inclusive and must lie inside the grid.
void TStringGrid::cellsChanged(int top, int left, int bottom, int right)
{
    Q_EMIT m_model->dataChanged(m_model->index(top, left), m_model->index(bottom, right));
}

QVariant TStringGrid::cellData(int row, int column, int role) const
{
    return m_model->data(m_model->index(row, column), role);
}

void TStringGrid::setCellData(int row, int column, int role, const QVariant &value)
{
    m_model->SetCellData(row, column, role, value, true);
}

Qt::ItemFlags TStringGrid::cellFlags(int row, int column) const { return m_model->flags(m_model->index(row, column)); }

// Replaces the stored flags. cellFlags returns the effective ones, so writing its result back
// would make a column's read-only state permanent in the cell.
void TStringGrid::setCellFlags(int row, int column, Qt::ItemFlags flags)
{
    m_model->SetCellData(row, column, kFlagsRole, int(flags), true);
}

QString TStringGrid::headerText(int column) const
{
    return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TStringGrid::setHeaderText(int column, const QString &text) { m_model->SetHeaderText(column, text); }

// Widens the grid when there are more texts than columns but never narrows it; columns past the
// end of the list keep their titles.
void TStringGrid::setHeaderTexts(const QStringList &texts)
{
    if (texts.size() > columnCount())
        setColumnCount(int(texts.size()));
    for (int c = 0; c < texts.size(); ++c)
        m_model->SetHeaderText(c, texts.at(c));
}

void TStringGrid::clearHeader() { m_model->ClearHeader(); }
void TStringGrid::clearCells() { m_model->ClearCells(); }

// Gives -1 when no cell is current, as an invalid index has row and column -1.
int TStringGrid::currentRow() const { return currentIndex().row(); }
int TStringGrid::currentColumn() const { return currentIndex().column(); }

void TStringGrid::setCurrentCell(int row, int column, QItemSelectionModel::SelectionFlags flags)
{
    selectionModel()->setCurrentIndex(m_model->index(row, column), flags);
}

// Adds the block to what is already selected; the earlier selection is not cleared.
void TStringGrid::selectRange(int top, int left, int bottom, int right)
{
    selectionModel()->select(QItemSelection(m_model->index(top, left), m_model->index(bottom, right)),
                             QItemSelectionModel::Select);
}

QItemSelection TStringGrid::selectedRanges() const { return selectionModel()->selection(); }

void TStringGrid::permuteRows(const std::vector<int> &order) { m_model->Permute(order); }

void TStringGrid::permuteColumn(int column, const std::vector<int> &order) { m_model->PermuteColumn(column, order); }

// Null for an unknown column, which makes the setters below ignore it silently.
TStringGrid::Column *TStringGrid::WritableColumn(int column)
{
    return column >= 0 && size_t(column) < m_columns.size() ? &m_columns[size_t(column)] : nullptr;
}

const TStringGrid::Column *TStringGrid::ColumnAt(int column) const
{
    return column >= 0 && size_t(column) < m_columns.size() ? &m_columns[size_t(column)] : nullptr;
}

void TStringGrid::HeadingsChanged()
{
    // The header's height follows whether bands exist.
    m_header->updateGeometry();
    // Makes the view ask for the header's sizeHint again; during an update this only marks the
    // work as pending.
    updateGeometries();
    m_header->viewport()->update();
}

// Appends a column and returns its index. The width has to be given at the end, once the section
// exists; a negative one keeps the header's default.
int TStringGrid::addColumn(const QString &kind, const QString &title, int width)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    m_columns[size_t(column)].kind = kind;
    m_model->SetHeaderText(column, title);
    if (width >= 0)
        setColumnWidth(column, width);
    return column;
}

QString TStringGrid::columnKind(int column) const
{
    const Column *c = ColumnAt(column);
    return c ? c->kind : QString();
}

void TStringGrid::setColumnKind(int column, const QString &kind)
{
    if (Column *c = WritableColumn(column))
        c->kind = kind;
}

// Starting at `from` allows stepping through repeated kinds: with the kinds a, b, a, a search for
// a from 1 gives 2, and one from 3 gives -1.
int TStringGrid::findColumn(const QString &kind, int from) const
{
    for (size_t c = size_t(std::max(from, 0)); c < m_columns.size(); ++c)
        if (m_columns[c].kind == kind)
            return int(c);
    return -1;
}

QList<int> TStringGrid::columnsOfKind(const QString &kind) const
{
    QList<int> columns;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].kind == kind)
            columns << int(c);
    return columns;
}

bool TStringGrid::isColumnReadOnly(int column) const
{
    const Column *c = ColumnAt(column);
    return c && c->readOnly;
}

void TStringGrid::setColumnReadOnly(int column, bool readOnly)
{
    if (Column *c = WritableColumn(column))
        c->readOnly = readOnly;
}

void TStringGrid::setColumnBackground(int column, const QColor &colour)
{
    if (Column *c = WritableColumn(column)) {
        c->background = colour;
        viewport()->update();
    }
}

void TStringGrid::setColumnForeground(int column, const QColor &colour)
{
    if (Column *c = WritableColumn(column)) {
        c->foreground = colour;
        viewport()->update();
    }
}

void TStringGrid::setColumnAlignment(int column, Qt::Alignment alignment)
{
    if (Column *c = WritableColumn(column))
        c->alignment = alignment;
}

void TStringGrid::setColumnBold(int column, bool bold)
{
    if (Column *c = WritableColumn(column))
        c->bold = bold;
}

void TStringGrid::setColumnTitleColour(int column, const QColor &colour)
{
    if (Column *c = WritableColumn(column)) {
        c->titleColour = colour;
        m_header->viewport()->update();
    }
}

void TStringGrid::setColumnTitleRaised(int column, bool raised)
{
    if (Column *c = WritableColumn(column))
        c->titleRaised = raised;
}

void TStringGrid::setColumnTitleAlignment(int column, Qt::Alignment alignment)
{
    if (Column *c = WritableColumn(column))
        c->titleAlignment = alignment;
}

void TStringGrid::setColumnTitleForeground(int column, const QColor &colour)
{
    if (Column *c = WritableColumn(column))
        c->titleForeground = colour;
}

int TStringGrid::addHeading(const QString &caption, const QColor &colour, bool raised, const QString &name)
{
    m_headings.push_back({caption, colour, raised, name});
    // Only the first heading changes the header's height; later ones show once a column is
    // attached to them.
    if (m_headings.size() == 1)
        HeadingsChanged();
    // This index is what attachColumn expects. It stays valid until clearColumns, as single
    // headings are not removed.
    return int(m_headings.size()) - 1;
}

int TStringGrid::headingCount() const { return int(m_headings.size()); }

QString TStringGrid::headingCaption(int heading) const
{
    return heading >= 0 && size_t(heading) < m_headings.size() ? m_headings[size_t(heading)].caption : QString();
}

QColor TStringGrid::headingColour(int heading) const
{
    return heading >= 0 && size_t(heading) < m_headings.size() ? m_headings[size_t(heading)].colour : QColor();
}

bool TStringGrid::isHeadingRaised(int heading) const
{
    return heading >= 0 && size_t(heading) < m_headings.size() && m_headings[size_t(heading)].raised;
}

int TStringGrid::findHeading(const QString &name) const
{
    for (size_t h = 0; h < m_headings.size(); ++h)
        if (m_headings[h].name == name)
            return int(h);
    return -1;
}

void TStringGrid::attachColumn(int column, int heading)
{
    // An unknown heading detaches the column. Because just valid indexes or -1 are stored,
    // paintSection can index m_headings without checking the upper bound.
    if (Column *c = WritableColumn(column))
        c->heading = heading >= 0 && size_t(heading) < m_headings.size() ? heading : -1;
    m_header->viewport()->update();
}

int TStringGrid::headingOfColumn(int column) const
{
    const Column *c = ColumnAt(column);
    return c ? c->heading : -1;
}

QList<int> TStringGrid::headingColumns(int heading) const
{
    QList<int> columns;
    // Without this, -1 would match all the columns that are under no band.
    if (heading < 0)
        return columns;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].heading == heading)
            columns << int(c);
    return columns;
}

// Removes columns, titles and headings but keeps the number of rows, so columns added afterwards
// start out with empty cells in the same rows.
void TStringGrid::clearColumns()
{
    // Done while the sections still exist; after setColumnCount(0) there is nothing left to show
    // again.
    for (int c = 0; c < columnCount(); ++c)
        setColumnHidden(c, false);
    m_model->ClearCells();
    setColumnCount(0);
    m_columns.clear();
    m_model->ClearHeader();
    // Dropped after the columns, so that no column is left with the index of a heading that is
    // gone.
    m_headings.clear();
    HeadingsChanged();
}

void TStringGrid::setCellAttributesCallback(CellAttributesFn callback)
{
    m_attributes = std::move(callback);
    viewport()->update();
}

// Builds the look of a cell in layers, each overriding the one before: the grid's font, the
// column's settings, the cell's own roles, then the callback. A grey column with a yellow
// BackgroundRole in one cell gives yellow there, unless the callback changes it again.
TCellAttributes TStringGrid::cellAttributes(int row, int column) const
{
    TCellAttributes attributes;
    attributes.font = font();
    if (const Column *c = ColumnAt(column)) {
        attributes.readOnly = c->readOnly;
        attributes.background = c->background;
        attributes.foreground = c->foreground;
        if (c->alignment)
            attributes.alignment = *c->alignment;
        // Sets bold either way, so a bold grid font turns normal in a column not marked bold.
        attributes.font.setBold(c->bold);
    }
    const QModelIndex at = m_model->index(row, column);
    // The role may hold a brush or a plain colour; of a brush only the colour is used, not its
    // pattern.
    if (const QVariant v = m_model->data(at, Qt::BackgroundRole); v.isValid())
        attributes.background = v.canConvert<QBrush>() ? v.value<QBrush>().color() : v.value<QColor>();
    if (const QVariant v = m_model->data(at, Qt::ForegroundRole); v.isValid())
        attributes.foreground = v.canConvert<QBrush>() ? v.value<QBrush>().color() : v.value<QColor>();
    // Replaces the whole font, including the column's bold.
    if (const QVariant v = m_model->data(at, Qt::FontRole); v.isValid())
        attributes.font = v.value<QFont>();
    if (const QVariant v = m_model->data(at, Qt::TextAlignmentRole); v.isValid())
        attributes.alignment = Qt::Alignment(v.toInt());
    // Stored flags can only add the read-only state; an editable cell does not lift that of its
    // column.
    if (!(m_model->StoredFlags(row, column) & Qt::ItemIsEditable))
        attributes.readOnly = true;
    if (m_attributes)
        m_attributes(row, column, attributes);
    return attributes;
}

// Calls may be nested, and only the outermost pair switches the notices off and on. Changes in the
// number of rows or columns are still announced at once.
void TStringGrid::beginUpdate()
{
    if (m_updating++ == 0)
        m_model->quiet = true;
}

void TStringGrid::endUpdate()
{
    // With two calls of beginUpdate the first endUpdate lowers the count from 2 to 1 and leaves;
    // the second reaches 0 and goes on. A call without a matching beginUpdate does nothing.
    if (m_updating == 0 || --m_updating > 0)
        return;
    // Has to be reset before the rest, and m_updating is 0 by now, so updateGeometries below
    // really runs instead of being put off again.
    m_model->quiet = false;
    if (m_geometriesPending) {
        m_geometriesPending = false;
        updateGeometries();
    }
    // Nobody kept track of which cells changed, so the whole grid is reported; an empty one has no
    // corner cells to name.
    if (rowCount() > 0 && columnCount() > 0)
        cellsChanged(0, 0, rowCount() - 1, columnCount() - 1);
    if (columnCount() > 0)
        Q_EMIT m_model->headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    m_header->viewport()->update();
    viewport()->update();
}

void TStringGrid::updateGeometries()
{
    // Each column added would measure the whole header again.
    if (m_updating > 0) {
        // However many requests arrive, one flag remembers them and endUpdate does the layout
        // once.
        m_geometriesPending = true;
        return;
    }
    QTableView::updateGeometries();
}

// Called by the model's flags(), which passes the stored flags along to spare a second lookup.
// Without a callback the result equals cellAttributes().readOnly, so a change to the read-only
// rules must be made in both places.
bool TStringGrid::IsCellReadOnly(int row, int column, Qt::ItemFlags stored) const
{
    // Only a callback needs the whole look; plain grids answer from the column.
    if (m_attributes)
        return cellAttributes(row, column).readOnly;
    return !(stored & Qt::ItemIsEditable) || isColumnReadOnly(column);
}

void TStringGrid::setCellOverlayCallback(CellOverlayFn callback)
{
    m_overlay = std::move(callback);
    viewport()->update();
}

void TStringGrid::setCellImageCallback(CellImageFn callback)
{
    m_images = std::move(callback);
    viewport()->update();
}

void TStringGrid::setCellImage(int row, int column, const QIcon &image)
{
    // A null icon becomes an invalid variant, which removes the stored picture, and the cell shows
    // its text again.
    m_model->SetCellData(row, column, Qt::DecorationRole, image.isNull() ? QVariant() : QVariant(image), true);
}

// The callback's picture wins; a null icon from it means no opinion, and the one stored in the
// cell is used. If that is missing too, the result is null and the delegate draws the text.
QIcon TStringGrid::cellImage(int row, int column) const
{
    if (m_images) {
        QIcon image = m_images(row, column);
        if (!image.isNull())
            return image;
    }
    return m_model->data(m_model->index(row, column), Qt::DecorationRole).value<QIcon>();
}

void TStringGrid::setCommitHandler(CommitFn handler) { m_commit = std::move(handler); }

// Returns true when the text was taken over, false when the position is outside the grid or the
// handler refused. Without a handler any text is accepted.
bool TStringGrid::commitCellText(int row, int column, const QString &text)
{
    // Checked first, so the handler is not called for a cell that does not exist.
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return false;
    // The handler gets this copy, and what it holds afterwards is stored, not the text as typed.
    QString kept = text;
    if (m_commit && !m_commit(row, column, kept)) {
        // Whatever the handler wrote meanwhile stays; the typed text never
        // reaches the cell.
        return false;
    }
    setCellText(row, column, kept);
    return true;
}

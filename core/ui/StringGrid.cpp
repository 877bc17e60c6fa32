#include "core/ui/StringGrid.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <algorithm>
#include <utility>

namespace {

// Where a cell keeps flags it was given; no view asks for this role.
constexpr int kFlagsRole = Qt::UserRole + 0x5147;

constexpr Qt::ItemFlags kDefaultFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;

struct Cell
{
    QString text;
    std::vector<std::pair<int, QVariant>> roles; // besides the text, rarely more than two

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
    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columns; }

    const Cell *CellAt(int row, int column) const
    {
        if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= m_columns)
            return nullptr;
        const Row &cells = m_rows[size_t(row)];
        return size_t(column) < cells.size() ? &cells[size_t(column)] : nullptr;
    }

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

    bool SetCellData(int row, int column, int role, const QVariant &value, bool notify)
    {
        Cell *cell = WritableCell(row, column);
        if (!cell)
            return false;
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            cell->text = value.toString();
        } else {
            auto it = std::find_if(cell->roles.begin(), cell->roles.end(),
                                   [role](const auto &entry) { return entry.first == role; });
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
            const QModelIndex at = index(row, column);
            Q_EMIT dataChanged(at, at);
        }
        return true;
    }

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        return index.isValid() && SetCellData(index.row(), index.column(), role, value, true);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const Cell *cell = CellAt(index.row(), index.column());
        const QVariant *flags = cell ? cell->Find(kFlagsRole) : nullptr;
        return flags ? Qt::ItemFlags(flags->toInt()) : kDefaultFlags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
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
        Q_EMIT headerDataChanged(Qt::Horizontal, column, column);
    }

    void ClearHeader()
    {
        m_header.clear();
        if (m_columns > 0)
            Q_EMIT headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
    }

    void ClearCells()
    {
        for (Row &cells : m_rows)
            cells.clear();
        if (!m_rows.empty() && m_columns > 0)
            Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, m_columns - 1));
    }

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
            m_columns = columns;
            endInsertColumns();
        } else if (columns < m_columns) {
            beginRemoveColumns({}, columns, m_columns - 1);
            m_columns = columns;
            for (Row &cells : m_rows)
                if (cells.size() > size_t(columns))
                    cells.resize(size_t(columns));
            if (m_header.size() > size_t(columns))
                m_header.resize(size_t(columns));
            endRemoveColumns();
        }
    }

    void Permute(const std::vector<int> &order)
    {
        if (order.size() != m_rows.size())
            return;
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
        changePersistentIndexList(from, to);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    void PermuteColumn(int column, const std::vector<int> &order)
    {
        if (order.size() != m_rows.size() || column < 0 || column >= m_columns || order.empty())
            return;
        std::vector<Cell> cells(order.size());
        for (size_t r = 0; r < order.size(); ++r)
            cells[r] = std::move(*WritableCell(int(r), column));
        for (size_t k = 0; k < order.size(); ++k)
            *WritableCell(int(k), column) = std::move(cells[size_t(order[k])]);
        Q_EMIT dataChanged(index(0, column), index(int(order.size()) - 1, column));
    }

private:
    std::vector<Row> m_rows;
    std::vector<QString> m_header;
    int m_columns = 0;
};

TStringGrid::TStringGrid(QWidget *parent) : TStringGrid(0, 0, parent) {}

TStringGrid::TStringGrid(int rows, int columns, QWidget *parent)
    : QTableView(parent), m_model(new TStringGridModel(this))
{
    m_model->SetColumnCount(columns);
    m_model->SetRowCount(rows);
    setModel(m_model);
}

TStringGrid::~TStringGrid() = default;

int TStringGrid::rowCount() const { return m_model->rowCount(); }
int TStringGrid::columnCount() const { return m_model->columnCount(); }
void TStringGrid::setRowCount(int rows) { m_model->SetRowCount(rows); }
void TStringGrid::setColumnCount(int columns) { m_model->SetColumnCount(columns); }

QString TStringGrid::cellText(int row, int column) const
{
    const Cell *cell = m_model->CellAt(row, column);
    return cell ? cell->text : QString();
}

void TStringGrid::setCellText(int row, int column, const QString &text)
{
    m_model->SetCellData(row, column, Qt::DisplayRole, text, true);
}

void TStringGrid::setCellTextQuietly(int row, int column, const QString &text)
{
    m_model->SetCellData(row, column, Qt::DisplayRole, text, false);
}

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

void TStringGrid::setCellFlags(int row, int column, Qt::ItemFlags flags)
{
    m_model->SetCellData(row, column, kFlagsRole, int(flags), true);
}

QString TStringGrid::headerText(int column) const
{
    return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void TStringGrid::setHeaderText(int column, const QString &text) { m_model->SetHeaderText(column, text); }

void TStringGrid::setHeaderTexts(const QStringList &texts)
{
    if (texts.size() > columnCount())
        setColumnCount(int(texts.size()));
    for (int c = 0; c < texts.size(); ++c)
        m_model->SetHeaderText(c, texts.at(c));
}

void TStringGrid::clearHeader() { m_model->ClearHeader(); }
void TStringGrid::clearCells() { m_model->ClearCells(); }

int TStringGrid::currentRow() const { return currentIndex().row(); }
int TStringGrid::currentColumn() const { return currentIndex().column(); }

void TStringGrid::setCurrentCell(int row, int column, QItemSelectionModel::SelectionFlags flags)
{
    selectionModel()->setCurrentIndex(m_model->index(row, column), flags);
}

void TStringGrid::selectRange(int top, int left, int bottom, int right)
{
    selectionModel()->select(QItemSelection(m_model->index(top, left), m_model->index(bottom, right)),
                             QItemSelectionModel::Select);
}

QItemSelection TStringGrid::selectedRanges() const { return selectionModel()->selection(); }

void TStringGrid::permuteRows(const std::vector<int> &order) { m_model->Permute(order); }

void TStringGrid::permuteColumn(int column, const std::vector<int> &order) { m_model->PermuteColumn(column, order); }

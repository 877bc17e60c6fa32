#pragma once

#include <QItemSelection>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <vector>

class TStringGridModel;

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

private:
    TStringGridModel *m_model;
};

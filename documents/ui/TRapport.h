#pragma once

#include "documents/ReportFields.h"
#include "platform/report/ReportEngine.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPersistentModelIndex>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>
#include <vector>

// Imported widths are the controls' pixels, at the 96 dpi the windows are
// drawn at; the engine and the templates place columns in report units.
double RapportUnitsFromPixels(int pixels);

class QTreeWidget;
class QTreeWidgetItem;

// The report builders over a tree widget that the caller fills (records as
// in ReportTreeItems.h): TRapport, TRapport2 (its own hidden tree) and
// TRapportListe. They give the report engine four datasets that walk the
// tree in pre-order and answer its value, column, band and picture requests.
//
// Datasets: "MasterDataSet" (top-level items), "DetailDataSet" (children),
// "SubDetailDataSet" (grandchildren), "ColumnDataSet" (imported columns),
// followed by the number of a numbered builder.
//
// Values ([Name] in a template), in this order:
// - DATE, TIME, LINE#, LINETHROUGH#, COLUMN#, CURRENT#, PAGE#, TOTALPAGES
//   and names beginning "My" are the engine's;
// - a report variable ("NomRapport" is the report's name);
// - after a column import: COLREF, COL, COLWIDTH, COLREFWIDTH, COLTITLE,
//   COLREFTITLE and the marks COLIsNumber<j>; nothing else. A cell beginning
//   with a back-quote prints without it and puts the next row on a new page;
// - otherwise the field of the current record, then of its relatives:
//   a master's first child and that child's first child; a detail's parent
//   and first child; a sub-detail's parent and grandparent.
//
// The builder records its walk (TReportWalk, record = the current item's
// pre-order position) when Walk().SetEnabled(true).
class TRapportBase
{
public:
    virtual ~TRapportBase();
    TRapportBase(const TRapportBase &) = delete;
    TRapportBase &operator=(const TRapportBase &) = delete;

    const QString &Name() const { return m_name; }
    QTreeWidget *Tree() const { return m_tree; }
    TReport &Report() { return m_report; }
    TReportWalk &Walk() { return m_walk; }

    bool ShowReport() { return m_report.ShowReport(); }
    bool Print() { return m_report.Print(); }

    // An empty value removes the variable: the name is then read from the data.
    void SetVariable(const QString &name, const QString &value);
    void SetVariables(const QStringList &lines);
    const QStringList &Variables() const { return m_variables; }
    // The logo of the picture view "MyLogo"; a null image is ignored.
    void SetPicture(const QImage &logo);

    // Column imports: the data tree is replaced by one top-level record a row
    // ("COL0" = the row's text, "COL<j>" = column j's cell) and the builder
    // answers the column names. A list view and a tree grid are tree widgets
    // with several columns; a list view's rows are its top-level items, a
    // tree grid's all its items in pre-order. The second list view is not
    // used. The tree grid's omitted column (when above 0) is not printed.
    void SetColumnsFromListView(const QTreeWidget *view);
    void SetColumnsFromListViews(const QTreeWidget *first, const QTreeWidget *second);
    void SetColumnsFromTreeGrid(const QTreeWidget *grid, int omittedColumn);

    bool ColumnsMode() const { return m_columnsMode; }
    // Printed columns, the reference column (0) included. Widths are the
    // control's pixels; the engine gets them in report units (at 96 dpi).
    int ColumnCount() const { return int(m_columns.size()); }
    int ColumnWidth(int column) const;
    QString ColumnTitle(int column) const;

    // Replaces the data tree's content with the first three levels of
    // `source` (texts and fields copied).
    void CopyTree(const QTreeWidget *source);
    bool IsEmpty() const;

    // The pre-order position of the record being printed.
    int Cursor() const { return m_cursor; }

protected:
    enum class Kind {
        Rapport,   // lookups never fail; rich texts, photos, charts
        Liste,     // lookups outside the tree stop the preparation; signature, numeric marks
        Second,    // a TRapportListe beside another: values and column widths only
    };
    TRapportBase(Kind kind, const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree,
                 const QString &datasetSuffix, bool numberBands);

    void ImportTreeGrid(const QTreeWidget *grid, int omittedColumn, bool tickedOnly);
    virtual void EnterRect(TReportView &view);
    [[noreturn]] void Fail(const QString &message) const;
    // The item being printed; null past the last record.
    QTreeWidgetItem *CurrentItem() const { return m_current; }

    QImage m_logo;
    Kind m_kind;

private:
    void ResetWalk();
    void RebuildOrder();
    void SetCurrent(QTreeWidgetItem *item);
    void MasterFirst();
    void MasterNext();
    void DetailFirst();
    void DetailNext();
    void SubDetailFirst();
    void SubDetailNext();
    QString ResolveValue(const QString &name);
    QString ColumnValue(const QString &name);
    QString TreeValue(const QString &name);
    void BeginImport();
    void SetColumnCount();

    struct Column
    {
        int source = 0;              // the control's column
        int width = 0;
        QString title;
    };

    QString m_name;
    QTreeWidget *m_tree;
    TReport m_report;
    TReportUserDataset *m_master, *m_detail, *m_subDetail, *m_column;
    QStringList m_variables;
    // Folded name -> first line of m_variables: every field of every page
    // asks for its value, and the transfer forms bring a hundred variables.
    QHash<QString, int> m_variableIndex;
    bool m_variableIndexValid = false;

    QList<QTreeWidgetItem *> m_order;        // the tree in pre-order, per preparation
    QHash<QTreeWidgetItem *, int> m_position;
    QTreeWidgetItem *m_masterItem = nullptr;
    QTreeWidgetItem *m_detailItem = nullptr;
    QTreeWidgetItem *m_current = nullptr;
    int m_cursor = 0;

    bool m_columnsMode = false;
    bool m_pageBreakPending = false;
    // Records printed by each band since the first page, and the current
    // band's count: the line number the shading follows.
    QHash<QString, int> m_lignesBande;
    int m_ligneBande = 0;
    std::vector<Column> m_columns;
    int m_currentWidth = 0;

    TReportWalk m_walk;
};

// The builder over the caller's tree (not owned; it must outlive the
// builder), with rich texts, photos and charts.
class TRapport : public TRapportBase
{
public:
    TRapport(const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree);
    // Datasets numbered n, and the template's first-page bands "MasterData1",
    // "DetailData1", "SubdetailData1" and "CrossData1" set to them: several
    // builders of one window never share a dataset name.
    static std::unique_ptr<TRapport> CreateNumbered(const QString &reportName, const QByteArray &templateJson,
                                                    QTreeWidget *tree, int number);

    // Rich text n of rich-text views named "MyRTF<n>" (n from 0, in the
    // order added).
    int AddRtfStream(const QByteArray &rtf);
    // Photos of picture views whose name contains "MyPic"; a null image
    // clears the view.
    int AddPhoto(const QImage &photo);
    // Chart k (1 to 12): picture r of list k goes into the view "Chart<k>"
    // while record r prints. Returns the index in list k, -1 for a bad k.
    int AddChart(int k, const QImage &picture);

    // Ticked rows only (the check box of column 0).
    void SetColumnsFromTreeGridChecked(const QTreeWidget *grid, int omittedColumn);

    // Sorts every level by text.
    bool SortTree();
    // Deletes the details without children, then the masters without
    // children (so a master whose details were all empty goes too).
    void RemoveEmptyNodes();
    void RemoveEmptyNodesOfLevel(int level);

protected:
    TRapport(const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree, int number);
    void EnterRect(TReportView &view) override;

private:
    QVector<QByteArray> m_rtf;
    QVector<QImage> m_photos;
    QVector<QImage> m_charts[12];
};

class TRapport2;

// One record of a TRapport2. It stands for its tree item as long as that
// item lives: once the item is deleted (DeleteNode of a parent, a pruning,
// an import or CopyTree) the node is invalid and its calls do nothing.
class TRapportNode
{
public:
    bool IsValid() const;
    QTreeWidgetItem *Item() const;   // null when invalid
    // Sets a field (an empty value removes it); false when invalid.
    bool SetVariable(const QString &name, const QString &value);
    QString Value(const QString &name) const;

private:
    friend class TRapport2;
    TRapportNode(QTreeWidget *tree, QTreeWidgetItem *item);
    QTreeWidget *m_tree;
    QPersistentModelIndex m_index;
};

// Holds TRapport2's hidden tree, so that it exists before the builder.
struct TRapport2Tree
{
    TRapport2Tree();
    ~TRapport2Tree();
    std::unique_ptr<QTreeWidget> hiddenTree;
};

// A TRapport over a hidden tree of its own, filled through AddNode.
class TRapport2 : private TRapport2Tree, public TRapport
{
public:
    TRapport2(const QString &reportName, const QByteArray &templateJson);
    static std::unique_ptr<TRapport2> CreateNumbered(const QString &reportName, const QByteArray &templateJson,
                                                     int number);
    ~TRapport2() override;

    // A new record, last child of `parent` (last top-level record when
    // null); owned by the builder. Null when the parent is invalid or not
    // this builder's.
    TRapportNode *AddNode(TRapportNode *parent, const QString &text);
    // Deletes a record of this builder (its item and subtree) and frees the
    // node; any other node is left alone. False when it did nothing.
    bool DeleteNode(TRapportNode *node);
    int NodeCount() const { return int(m_nodes.size()); }

private:
    TRapport2(const QString &reportName, const QByteArray &templateJson, int number);
    std::vector<std::unique_ptr<TRapportNode>> m_nodes;
};

/*
 * Feeds a report engine from a tree of records. TRapportBase binds datasets to the tree: their
 * first and next events move a current item, and the engine's request for a value goes to
 * ResolveValue, which looks in the variables, then in the imported columns or the tree around the
 * current item. The import methods replace the tree's content with rows read from another widget.
 * TRapport adds rich texts, photos and charts, picked by view name and record position; TRapport2
 * owns a hidden tree filled through nodes. Positions are recomputed at the start of each pass, so
 * the tree may change between preparations but not during one.
 */
#include "documents/ui/TRapport.h"

#include "core/base/Exception.h"
#include "core/base/NumberRoutines.h"
#include "documents/ui/ReportTreeItems.h"

#include <QColor>
#include <QHeaderView>
#include <QTreeWidget>

namespace {

// A true answer makes OnGetValue return without touching the value, which leaves the name to the
// engine. The comparison is case-sensitive: "DATE" is the engine's, "Date" is looked up in the
// report's own data.
bool RapportLeavesToEngine(const QString &name)
{
    static const QStringList engineNames = {
        QStringLiteral("DATE"),    QStringLiteral("TIME"),     QStringLiteral("LINE#"),
        QStringLiteral("LINETHROUGH#"), QStringLiteral("COLUMN#"), QStringLiteral("CURRENT#"),
        QStringLiteral("PAGE#"),   QStringLiteral("TOTALPAGES")};
    return name.startsWith(QLatin1String("My")) || engineNames.contains(name);
}

QString RapportColumnEntryName(int column)
{
    return QStringLiteral("COL") + QString::number(column);
}

// A record read from a control before the data tree is cleared (the control
// may be the data tree itself).
struct RapportRow
{
    QString text;
    QStringList fields;
    int level = 0;
};

// Rebuilds the levels from a flat pre-order list: each row goes under the last row of the level
// above. A row whose parent level is absent is dropped, and so is anything deeper than 2.
void AddRapportRows(const QList<RapportRow> &rows, QTreeWidget *tree)
{
    QTreeWidgetItem *master = nullptr, *detail = nullptr;
    for (const RapportRow &row : rows) {
        switch (row.level) {
        case 0:
            master = AddReportItem(tree, nullptr, row.text, row.fields);
            // A new master forgets the former detail; otherwise a level 2 row right after it would
            // be attached under the previous master.
            detail = nullptr;
            break;
        case 1:
            if (master)
                detail = AddReportItem(tree, master, row.text, row.fields);
            break;
        case 2:
            if (detail)
                AddReportItem(tree, detail, row.text, row.fields);
            break;
        default:
            break;
        }
    }
}

// Notes the item's row at each level up to the root, then walks the model down again. The second
// child of the third top-level item has the path {2, 1}. A null item, or one that is not in the
// tree, gives an invalid index.
QModelIndex RapportIndexOfItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    QList<int> rows;
    for (QTreeWidgetItem *i = item; i; i = i->parent())
        rows.prepend(i->parent() ? i->parent()->indexOfChild(i) : tree->indexOfTopLevelItem(i));
    QModelIndex index;
    for (int row : rows) {
        if (row < 0)
            return QModelIndex();
        index = tree->model()->index(row, 0, index);
    }
    return index;
}

// The reverse of RapportIndexOfItem: the rows are collected from the index upwards, then followed
// down from the top-level item. A row that does not exist gives null, which ends the walk.
QTreeWidgetItem *RapportItemOfIndex(QTreeWidget *tree, const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    QList<int> rows;
    for (QModelIndex i = index; i.isValid(); i = i.parent())
        rows.prepend(i.row());
    QTreeWidgetItem *item = tree->topLevelItem(rows.first());
    for (int k = 1; item && k < rows.size(); ++k)
        item = item->child(rows.at(k));
    return item;
}

} // namespace

// Takes 96 pixels to the inch of 25.4 mm: a column 192 pixels wide becomes 50.8 mm, times
// kReportUnitsPerMm.
double RapportUnitsFromPixels(int pixels)
{
    return pixels * 25.4 / 96 * kReportUnitsPerMm;
}

// ---------------------------------------------------------------- TRapportBase

TRapportBase::TRapportBase(Kind kind, const QString &reportName, const QByteArray &templateJson,
                           QTreeWidget *tree, const QString &datasetSuffix, bool numberBands)
    : m_kind(kind), m_name(reportName), m_tree(tree), m_report(reportName)
{
    SetVariable(QStringLiteral("NomRapport"), reportName);
    m_master = &m_report.AddDataset(QStringLiteral("MasterDataSet") + datasetSuffix);
    m_detail = &m_report.AddDataset(QStringLiteral("DetailDataSet") + datasetSuffix);
    m_subDetail = &m_report.AddDataset(QStringLiteral("SubDetailDataSet") + datasetSuffix);
    m_column = &m_report.AddDataset(QStringLiteral("ColumnDataSet") + datasetSuffix);
    // The engine moves the datasets; these handlers keep m_masterItem, m_detailItem and m_current
    // in step and set how many records each level has.
    m_master->OnFirst = [this] { MasterFirst(); };
    m_master->OnNext = [this] { MasterNext(); };
    m_detail->OnFirst = [this] { DetailFirst(); };
    m_detail->OnNext = [this] { DetailNext(); };
    m_subDetail->OnFirst = [this] { SubDetailFirst(); };
    m_subDetail->OnNext = [this] { SubDetailNext(); };

    m_report.OnGetValue = [this](const QString &name, TReportValue &value) {
        if (RapportLeavesToEngine(name))
            return;
        // Reading a value can have an effect: a column text that starts with a backquote loses it
        // and sets m_pageBreakPending.
        QString text = ResolveValue(name);
        value.Set(text);
        if (m_report.IsFinalPass())
            m_walk.Answer(name, text);
    };
    m_report.OnPrintColumn = [this](int column, double &width) {
        if (column < 0 || column >= int(m_columns.size()))
            Fail(QStringLiteral("Le rapport « %1 » demande la largeur de la colonne %2, mais il n'a que %3 "
                                "colonnes importées.")
                     .arg(m_name)
                     .arg(column)
                     .arg(m_columns.size()));
        // COLWIDTH stays the control's width, as the templates print it.
        m_currentWidth = m_columns[column].width;
        width = RapportUnitsFromPixels(m_currentWidth);
    };
    m_report.OnBeginBand = [this](TReportBandState &band) {
        // A second builder of a window neither breaks pages nor fills pictures.
        if (m_kind != Kind::Second && m_pageBreakPending && band.kind == TBandKind::MasterData) {
            // The break asked for by a text falls before the next master band, and the flag is
            // cleared so that a single break follows.
            band.forceNewPage = true;
            m_pageBreakPending = false;
        }
        // Lines are counted separately for each band name, and hidden bands do not count, so the
        // shading in EnterRect alternates over the visible ones.
        if (band.visible)
            m_ligneBande = ++m_lignesBande[band.name];
        if (band.visible && m_report.IsFinalPass())
            m_walk.BeginBand(band.band, ReportBandLabel(band.name, band.kind), m_cursor);
    };
    m_report.OnEnterRect = [this](TReportView &view) {
        if (m_report.IsFinalPass())
            m_walk.EnterView(view);
        if (m_kind != Kind::Second)
            EnterRect(view);
    };
    // Each pass (and each new preparation) starts from the first record: the
    // title and page header print before the master dataset is opened.
    m_report.OnBeginPage = [this](int page) {
        if (page == 0)
            ResetWalk();
    };

    m_report.LoadFromBytes(templateJson, reportName);
    // A numbered report's datasets carry the number in their names, "MasterDataSet2" for number 2.
    // The four known bands of the first page are therefore pointed at this report's own datasets,
    // whatever the template names; a band the template lacks is passed over.
    if (numberBands && m_report.HasTemplate() && !m_report.Template().pages.isEmpty()) {
        TReportPageTemplate &first = m_report.Template().pages.first();
        const struct { const char *band; TReportUserDataset *dataset; } links[] = {
            {"MasterData1", m_master}, {"DetailData1", m_detail},
            {"SubdetailData1", m_subDetail}, {"CrossData1", m_column}};
        for (const auto &link : links)
            if (TReportBand *band = first.FindBand(QString::fromLatin1(link.band)))
                band->dataset = link.dataset->Name();
    }
}

TRapportBase::~TRapportBase() = default;

void TRapportBase::Fail(const QString &message) const
{
    // Callers count on this not returning: TreeValue goes on to use m_current after the null check
    // that ends here.
    throw Exception(message);
}

void TRapportBase::SetVariable(const QString &name, const QString &value)
{
    SetReportField(m_variables, name, value);
    m_variableIndexValid = false;
}

void TRapportBase::SetVariables(const QStringList &lines)
{
    for (const QString &line : lines) {
        // Only the first "=" separates: "A=b=c" sets A to "b=c". A line without one is passed on
        // as a name with an empty value.
        int equal = line.indexOf(QLatin1Char('='));
        if (equal < 0)
            SetVariable(line, QString());
        else
            SetVariable(line.left(equal), line.mid(equal + 1));
    }
}

void TRapportBase::SetPicture(const QImage &logo)
{
    // A null image is ignored, so a logo set earlier stays.
    if (!logo.isNull())
        m_logo = logo;
}

int TRapportBase::ColumnWidth(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[column].width : 0;
}

QString TRapportBase::ColumnTitle(int column) const
{
    return column >= 0 && column < int(m_columns.size()) ? m_columns[column].title : QString();
}

bool TRapportBase::IsEmpty() const
{
    return !m_tree || m_tree->topLevelItemCount() == 0;
}

// ---- walk

void TRapportBase::RebuildOrder()
{
    // m_position gives an item's pre-order position without searching m_order. Both hold plain
    // item pointers, so they are rebuilt before each walk, as the tree may have changed.
    m_order = ReportItemsPreOrder(m_tree);
    m_position.clear();
    m_position.reserve(m_order.size());
    for (int i = 0; i < m_order.size(); ++i)
        m_position.insert(m_order.at(i), i);
}

void TRapportBase::SetCurrent(QTreeWidgetItem *item)
{
    m_current = item;
    // The position past the last item stands for "no record"; the photo and chart lookups of
    // TRapport compare it with the size of their lists.
    m_cursor = item ? m_position.value(item, int(m_order.size())) : int(m_order.size());
}

void TRapportBase::SetColumnCount()
{
    // Column 0 is the row header, printed through COLREF, so it is not a record: 5 columns give 4.
    // The max keeps an empty list at 0.
    if (m_columnsMode)
        m_column->SetRecordCount(std::max(0, int(m_columns.size()) - 1));
}

void TRapportBase::ResetWalk()
{
    RebuildOrder();
    m_pageBreakPending = false;
    m_lignesBande.clear();
    m_ligneBande = 0;
    m_masterItem = m_detailItem = nullptr;
    SetCurrent(m_order.isEmpty() ? nullptr : m_order.first());
    SetColumnCount();
}

// The datasets follow the tree by their record numbers, so that each band
// prints its own level's item whatever bands the template has.
void TRapportBase::MasterFirst()
{
    RebuildOrder();
    const int count = m_tree ? m_tree->topLevelItemCount() : 0;
    m_master->SetRecordCount(count);
    m_detail->SetRecordCount(0);
    SetColumnCount();
    m_masterItem = count > 0 ? m_tree->topLevelItem(0) : nullptr;
    m_detailItem = nullptr;
    SetCurrent(m_masterItem);
}

void TRapportBase::MasterNext()
{
    m_detail->SetRecordCount(0);
    // RecNo is the new record's number here and serves as the top-level row. Past the last one the
    // current item becomes null, a case TreeValue treats apart.
    const int r = m_master->RecNo();
    m_masterItem = m_tree && r < m_tree->topLevelItemCount() ? m_tree->topLevelItem(r) : nullptr;
    m_detailItem = nullptr;
    SetCurrent(m_masterItem);
}

void TRapportBase::DetailFirst()
{
    m_detail->SetRecordCount(0);
    m_subDetail->SetRecordCount(0);
    m_detailItem = nullptr;
    // A master without children stays the current item, so what prints next still reads its
    // fields.
    if (m_masterItem && m_masterItem->childCount() > 0) {
        m_detail->SetRecordCount(m_masterItem->childCount());
        m_detailItem = m_masterItem->child(0);
        SetCurrent(m_detailItem);
    }
}

void TRapportBase::DetailNext()
{
    m_subDetail->SetRecordCount(0);
    // At the end nothing moves: bands printed right after the details still read the last one.
    if (!m_detail->Eof() && m_masterItem) {
        m_detailItem = m_masterItem->child(m_detail->RecNo());
        SetCurrent(m_detailItem);
    }
}

void TRapportBase::SubDetailFirst()
{
    m_subDetail->SetRecordCount(0);
    if (m_detailItem && m_detailItem->childCount() > 0) {
        m_subDetail->SetRecordCount(m_detailItem->childCount());
        SetCurrent(m_detailItem->child(0));
    }
}

void TRapportBase::SubDetailNext()
{
    if (!m_subDetail->Eof() && m_detailItem)
        SetCurrent(m_detailItem->child(m_subDetail->RecNo()));
}

// ---- values

QString TRapportBase::ResolveValue(const QString &name)
{
    // The index is keyed by case-folded name and built on the first request after a change, so
    // "nomrapport" finds NomRapport. A variable found there hides a record field of the same name.
    if (!m_variableIndexValid) {
        m_variableIndex.clear();
        // The first line of a name wins, as in the list's own search.
        for (int i = m_variables.size() - 1; i >= 0; --i) {
            const QString &line = m_variables.at(i);
            const int equal = line.indexOf(QLatin1Char('='));
            m_variableIndex.insert((equal < 0 ? line : line.left(equal)).toCaseFolded(), i);
        }
        m_variableIndexValid = true;
    }
    const auto found = m_variableIndex.constFind(name.toCaseFolded());
    if (found != m_variableIndex.constEnd()) {
        const QString &line = m_variables.at(*found);
        const int equal = line.indexOf(QLatin1Char('='));
        return equal < 0 ? QString() : line.mid(equal + 1);
    }
    if (m_columnsMode)
        return ColumnValue(name);
    return TreeValue(name);
}

QString TRapportBase::ColumnValue(const QString &name)
{
    const QStringList fields = ReportItemFields(m_current);
    const int r = m_column->RecNo();
    // Columns are addressed by their place in m_columns, cells by their column in the source. With
    // column 2 of 5 omitted, the sources are 0, 1, 3 and 4, and entry(2) reads COL3.
    auto entry = [&](int column) {
        if (column < 0 || column >= int(m_columns.size()))
            return QString();
        return ReportFieldValue(fields, RapportColumnEntryName(m_columns[column].source));
    };
    auto breaking = [&](QString text) {
        if (text.startsWith(QLatin1Char('`'))) {
            text.remove(0, 1);
            m_pageBreakPending = true;
        }
        return text;
    };
    if (name == QLatin1String("COLREF"))
        return breaking(entry(0));
    if (name == QLatin1String("COL"))
        return breaking(entry(r + 1));
    if (name == QLatin1String("COLWIDTH"))
        return QString::number(m_currentWidth);
    if (name == QLatin1String("COLREFWIDTH"))
        return QString::number(ColumnWidth(0));
    if (name == QLatin1String("COLTITLE"))
        return ColumnTitle(r + 1);
    if (name == QLatin1String("COLREFTITLE"))
        return ColumnTitle(0);
    if (name.startsWith(QLatin1String("COLIsNumber")))
        return ReportFieldValue(fields, name);
    return QString();
}

QString TRapportBase::TreeValue(const QString &name)
{
    // No current item means that the masters are finished or the tree is empty. Kind::Rapport then
    // prints a blank; the other kinds stop with an error whose position is one past the end, 6 of
    // 5 for five items.
    if (!m_current) {
        if (m_kind == Kind::Rapport)
            return QStringLiteral(" ");
        Fail(QStringLiteral("Le rapport « %1 » demande le champ « %2 » en dehors de ses enregistrements "
                            "(position %3 sur %4).")
                 .arg(m_name, name)
                 .arg(m_cursor + 1)
                 .arg(m_order.size()));
    }
    auto field = [&](const QTreeWidgetItem *item) {
        return item ? ReportFieldValue(ReportItemFields(item), name) : QString();
    };
    QString value = field(m_current);
    if (!value.isEmpty())
        return value;
    const QTreeWidgetItem *parent = m_current->parent();
    const QTreeWidgetItem *firstChild = m_current->childCount() > 0 ? m_current->child(0) : nullptr;
    // A field the item lacks is looked for nearby, so that a band can print a value held one or
    // two levels away: a master looks down its first children, a detail tries its parent and then
    // its first child, a sub-detail goes up. An empty field counts as a missing one.
    switch (ReportItemLevel(m_current)) {
    case 0:
        value = field(firstChild);
        if (value.isEmpty() && firstChild && firstChild->childCount() > 0)
            value = field(firstChild->child(0));
        break;
    case 1:
        value = field(parent);
        if (value.isEmpty())
            value = field(firstChild);
        break;
    case 2:
        value = field(parent);
        if (value.isEmpty())
            value = field(parent->parent());
        break;
    default:
        break;
    }
    return value;
}

void TRapportBase::EnterRect(TReportView &view)
{
    if (!m_logo.isNull() && view.kind == TViewKind::Picture && view.name == QLatin1String("MyLogo"))
        view.picture = m_logo;
    // List reports shade their band's odd lines light grey (15790320), the
    // even ones white: their views named "Ombre...".
    if (view.name.startsWith(QLatin1String("Ombre")))
        view.fill = m_ligneBande % 2 == 1 ? QColor(0xF0, 0xF0, 0xF0) : QColor(Qt::white);
}

// ---- imports

void TRapportBase::BeginImport()
{
    // From here on ResolveValue uses ColumnValue instead of TreeValue, and SetColumnCount takes
    // effect.
    m_columnsMode = true;
    m_columns.clear();
    m_currentWidth = 0;
}

void TRapportBase::SetColumnsFromListView(const QTreeWidget *view)
{
    if (!view)
        return;
    BeginImport();
    const int columns = view->columnCount();
    for (int i = 0; i < columns; ++i)
        m_columns.push_back({i, view->columnWidth(i), view->headerItem()->text(i)});
    QList<RapportRow> rows;
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = view->topLevelItem(r);
        RapportRow row{item->text(0), {}, 0};
        AddReportField(row.fields, RapportColumnEntryName(0), item->text(0));
        // A row with fewer cells than columns leaves the missing ones out.
        for (int j = 1; j < columns && j < item->columnCount(); ++j) {
            const QString text = item->text(j);
            AddReportField(row.fields, RapportColumnEntryName(j), text);
            // A field such as "COLIsNumber3", set to 1, marks a cell that holds a number;
            // ColumnValue hands it to the template as it is. Reports of Kind::Rapport do not get
            // it.
            if (m_kind != Kind::Rapport && !text.isEmpty() && IsFloat(text))
                AddReportField(row.fields, QStringLiteral("COLIsNumber") + QString::number(j),
                               QStringLiteral("1"));
        }
        rows.push_back(row);
    }
    m_tree->clear();
    AddRapportRows(rows, m_tree);
    SetColumnCount();
}

void TRapportBase::SetColumnsFromListViews(const QTreeWidget *first, const QTreeWidget *)
{
    SetColumnsFromListView(first);
}

void TRapportBase::SetColumnsFromTreeGrid(const QTreeWidget *grid, int omittedColumn)
{
    ImportTreeGrid(grid, omittedColumn, false);
}

void TRapportBase::ImportTreeGrid(const QTreeWidget *grid, int omittedColumn, bool tickedOnly)
{
    if (!grid)
        return;
    BeginImport();
    const int columns = grid->columnCount();
    // Column 0 is the rows' header: it is never left out.
    for (int i = 0; i < columns; ++i)
        if (i == 0 || i != omittedColumn)
            m_columns.push_back({i, grid->columnWidth(i), grid->headerItem()->text(i)});
    QList<RapportRow> rows;
    // The grid's nesting is flattened: each row kept becomes a master whatever its depth. A ticked
    // row is kept even under an unticked parent, as each one is tested by itself.
    for (const QTreeWidgetItem *item : ReportItemsPreOrder(grid)) {
        if (tickedOnly && item->checkState(0) != Qt::Checked)
            continue;
        RapportRow row{item->text(0), {}, 0};
        // Every cell, the omitted one too; an empty cell prints as a blank.
        for (int j = 0; j < columns; ++j) {
            QString text = item->text(j);
            AddReportField(row.fields, RapportColumnEntryName(j), text.isEmpty() ? QStringLiteral(" ") : text);
        }
        rows.push_back(row);
    }
    m_tree->clear();
    AddRapportRows(rows, m_tree);
    SetColumnCount();
}

void TRapportBase::CopyTree(const QTreeWidget *source)
{
    if (!source)
        return;
    QList<RapportRow> rows;
    for (QTreeWidgetItem *item : ReportItemsPreOrder(source)) {
        int level = ReportItemLevel(item);
        // Items below level 2 are left out: there is no dataset to print them.
        if (level <= 2)
            rows.push_back({item->text(0), ReportItemFields(item), level});
    }
    m_tree->clear();
    AddRapportRows(rows, m_tree);
}

// ---------------------------------------------------------------- TRapport

TRapport::TRapport(const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree)
    : TRapport(reportName, templateJson, tree, 0)
{
}

// A number above 0 becomes the suffix of the dataset names and asks for the bands to be tied to
// them; 0 leaves both the names and the template as they are.
TRapport::TRapport(const QString &reportName, const QByteArray &templateJson, QTreeWidget *tree, int number)
    : TRapportBase(Kind::Rapport, reportName, templateJson, tree, number > 0 ? QString::number(number) : QString(),
                   number > 0)
{
}

std::unique_ptr<TRapport> TRapport::CreateNumbered(const QString &reportName, const QByteArray &templateJson,
                                                   QTreeWidget *tree, int number)
{
    return std::unique_ptr<TRapport>(new TRapport(reportName, templateJson, tree, std::max(1, number)));
}

int TRapport::AddRtfStream(const QByteArray &rtf)
{
    // The returned index is the number the view's name must carry: the first text goes to
    // "MyRTF0".
    m_rtf.push_back(rtf);
    return int(m_rtf.size()) - 1;
}

int TRapport::AddPhoto(const QImage &photo)
{
    // Photos are matched by position, the first with the first detail record, so they must be
    // added in the tree's pre-order.
    m_photos.push_back(photo);
    return int(m_photos.size()) - 1;
}

int TRapport::AddChart(int k, const QImage &picture)
{
    // k is the number in the view's name, "Chart1" to "Chart12"; others are refused with -1.
    if (k < 1 || k > 12)
        return -1;
    m_charts[k - 1].push_back(picture);
    return int(m_charts[k - 1].size()) - 1;
}

void TRapport::SetColumnsFromTreeGridChecked(const QTreeWidget *grid, int omittedColumn)
{
    ImportTreeGrid(grid, omittedColumn, true);
}

bool TRapport::SortTree()
{
    if (!Tree())
        return false;
    // Sorting compares texts, at each level: "10" comes before "2". Photos and charts go by
    // position, so the tree has to be sorted before they are added in its order.
    Tree()->sortItems(0, Qt::AscendingOrder);
    return true;
}

void TRapport::RemoveEmptyNodesOfLevel(int level)
{
    const QList<QTreeWidgetItem *> items = ReportItemsPreOrder(Tree());
    // From the last: a childless item has no descendant in the list to lose.
    for (auto it = items.crbegin(); it != items.crend(); ++it)
        if (ReportItemLevel(*it) == level && (*it)->childCount() == 0)
            delete *it;
}

void TRapport::RemoveEmptyNodes()
{
    // Details go first, so that a master losing its last one is removed by the second call. In a
    // tree of two levels every detail is childless, and this empties the tree.
    RemoveEmptyNodesOfLevel(1);
    RemoveEmptyNodesOfLevel(0);
}

void TRapport::EnterRect(TReportView &view)
{
    TRapportBase::EnterRect(view);
    const int c = Cursor();
    if (!m_rtf.isEmpty() && view.kind == TViewKind::RichText && view.name.contains(QLatin1String("MyRTF"))) {
        bool ok = false;
        int n = view.name.mid(5).toInt(&ok, 10);
        if (!ok)
            Fail(QStringLiteral("Il n'y a pas de numéro attribué au memo MyRTF"));
        if (n < 0 || n >= m_rtf.size())
            Fail(QStringLiteral("Le memo « %1 » du rapport « %2 » demande le texte enrichi n° %3, mais le "
                                "rapport n'en a que %4.")
                     .arg(view.name, Name())
                     .arg(n)
                     .arg(m_rtf.size()));
        view.richText = m_rtf.at(n);
    }
    if (!m_photos.isEmpty() && view.kind == TViewKind::Picture && view.name.contains(QLatin1String("MyPic"))) {
        // The photos follow the detail records: a detail's index is its
        // position less its parent's rank (the parents' own positions).
        int index = c;
        QTreeWidgetItem *current = CurrentItem();
        if (current && current->parent()) {
            QTreeWidgetItem *parent = current->parent();
            int rank = parent->parent() ? parent->parent()->indexOfChild(parent)
                                        : Tree()->indexOfTopLevelItem(parent);
            // Takes off one position for each master up to this detail's own. With two masters of
            // two details, the first detail of the second stands at 4, its parent's rank is 1, and
            // 4 - 2 gives photo 2. This holds for a tree of masters and details; sub-details would
            // be counted as well.
            index = c - (rank + 1);
        }
        if (index < 0 || index >= m_photos.size())
            Fail(QStringLiteral("La vue « %1 » du rapport « %2 » demande la photo n° %3, mais le rapport "
                                "n'en a que %4.")
                     .arg(view.name, Name())
                     .arg(index)
                     .arg(m_photos.size()));
        view.picture = m_photos.at(index);
    }
    for (int k = 1; k <= 12; ++k) {
        const QVector<QImage> &charts = m_charts[k - 1];
        // Charts go by the record's pre-order position. A record beyond the list gets an empty
        // image, unlike the photos, where it stops the report.
        if (!charts.isEmpty() && view.kind == TViewKind::Picture &&
            view.name == QStringLiteral("Chart") + QString::number(k))
            view.picture = c < charts.size() ? charts.at(c) : QImage();
    }
}

// ---------------------------------------------------------------- TRapport2

TRapportNode::TRapportNode(QTreeWidget *tree, QTreeWidgetItem *item)
    : m_tree(tree), m_index(RapportIndexOfItem(tree, item))
{
}

bool TRapportNode::IsValid() const
{
    return m_index.isValid();
}

QTreeWidgetItem *TRapportNode::Item() const
{
    return RapportItemOfIndex(m_tree, m_index);
}

bool TRapportNode::SetVariable(const QString &name, const QString &value)
{
    QTreeWidgetItem *item = Item();
    if (!item)
        return false;
    SetReportItemField(item, name, value);
    return true;
}

QString TRapportNode::Value(const QString &name) const
{
    return ReportFieldValue(ReportItemFields(Item()), name);
}

TRapport2Tree::TRapport2Tree() : hiddenTree(std::make_unique<QTreeWidget>())
{
    hiddenTree->setColumnCount(1);
    hiddenTree->setHeaderHidden(true);
}

TRapport2Tree::~TRapport2Tree() = default;

TRapport2::TRapport2(const QString &reportName, const QByteArray &templateJson)
    : TRapport2(reportName, templateJson, 0)
{
}

// TRapport receives hiddenTree.get(), so the tree must exist first: held in the base TRapport2Tree
// it does, whereas a member of this class would be built after TRapport.
TRapport2::TRapport2(const QString &reportName, const QByteArray &templateJson, int number)
    : TRapport2Tree(), TRapport(reportName, templateJson, hiddenTree.get(), number)
{
}

TRapport2::~TRapport2()
{
    // The nodes hold indexes into the hidden tree's model, so they go while the tree still exists.
    m_nodes.clear();
}

std::unique_ptr<TRapport2> TRapport2::CreateNumbered(const QString &reportName, const QByteArray &templateJson,
                                                     int number)
{
    return std::unique_ptr<TRapport2>(new TRapport2(reportName, templateJson, std::max(1, number)));
}

TRapportNode *TRapport2::AddNode(TRapportNode *parent, const QString &text)
{
    QTreeWidgetItem *parentItem = nullptr;
    if (parent) {
        // The pointer is sought among this report's nodes before it is used, so a node already
        // deleted, or another report's, is turned down with null rather than read.
        bool ours = std::any_of(m_nodes.begin(), m_nodes.end(),
                                [parent](const std::unique_ptr<TRapportNode> &n) { return n.get() == parent; });
        parentItem = ours ? parent->Item() : nullptr;
        if (!parentItem)
            return nullptr;
    }
    QTreeWidgetItem *item = AddReportItem(hiddenTree.get(), parentItem, text);
    // Each node is allocated apart, so the pointers given out stay valid while m_nodes grows.
    m_nodes.push_back(std::unique_ptr<TRapportNode>(new TRapportNode(hiddenTree.get(), item)));
    return m_nodes.back().get();
}

bool TRapport2::DeleteNode(TRapportNode *node)
{
    auto it = std::find_if(m_nodes.begin(), m_nodes.end(),
                           [node](const std::unique_ptr<TRapportNode> &n) { return n.get() == node; });
    if (!node || it == m_nodes.end())
        return false;
    delete node->Item();
    m_nodes.erase(it);
    return true;
}

/*
 * Lays out a report template and its datasets as pages of positioned items, then hands them to the
 * preview, the print handler, a paint device or a PDF file. TReport::Prepare creates an Engine for
 * a pass; it sorts a page template's bands into chains, walks the datasets, and lays out each
 * band's views from the band's top before placing them at the page cursor. When the total page
 * count is wanted, a first pass lays out everything without keeping items, and the second prints
 * with that count. Engine errors are thrown and become the failed document's message in Prepare.
 */
#include "platform/report/ReportEngine.h"

#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/ReportPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <cmath>
#include <deque>
#include <limits>
#include <list>
#include <map>

// ---------------------------------------------------------------- datasets

void TReportUserDataset::First()
{
    // The counter is set before the callback, so OnFirst already runs with the record number at 0.
    // PrintData calls First again for every parent record, which gives a detail dataset's handler
    // its chance to restart for the current master.
    m_recNo = 0;
    if (OnFirst)
        OnFirst();
}

void TReportUserDataset::Next()
{
    ++m_recNo;
    if (OnNext)
        OnNext();
}

bool TReportUserDataset::Eof() const
{
    // The answer by count is handed to the callback as the default, so a handler that leaves it
    // alone keeps it. With a count of 3, record numbers 0 to 2 are data and 3 is the end.
    if (OnCheckEof) {
        bool eof = m_recNo >= m_count;
        OnCheckEof(eof);
        return eof;
    }
    return m_recNo >= m_count;
}

// ---------------------------------------------------------------- output

namespace {

// A static inside the function is built on first use, so a handler can be installed even while
// other globals are still being constructed.
TReportOutputHandler &PreviewHandlerSlot()
{
    static TReportOutputHandler handler;
    return handler;
}

TReportOutputHandler &PrintHandlerSlot()
{
    static TReportOutputHandler handler;
    return handler;
}

} // namespace

// One handler is held at a time, and a new one replaces it. With an empty one, ShowReport still
// prepares the pages, then shows an error and returns false.
void SetReportPreviewHandler(TReportOutputHandler handler)
{
    PreviewHandlerSlot() = std::move(handler);
}

void SetReportPrintHandler(TReportOutputHandler handler)
{
    PrintHandlerSlot() = std::move(handler);
}

TReportDocument::~TReportDocument() = default;

// A title made of blanks counts as no title, but a real one is returned with its blanks untouched.
QString TReportDocument::JobTitle() const
{
    return m_title.trimmed().isEmpty() ? QStringLiteral("Document Quio") : m_title;
}

// SetPages and Fail are the two ways a preparation ends, and they keep the state consistent: pages
// with no error and m_prepared true, or a message with no pages and m_prepared false.
void TReportDocument::SetPages(std::vector<TReportPage> pages)
{
    m_pages = std::move(pages);
    m_error.clear();
    m_prepared = true;
}

void TReportDocument::Fail(const QString &message)
{
    m_pages.clear();
    m_prepared = false;
    m_error = message;
}

// Prepares afresh at every call, so the preview reflects the current data, whereas PrintTo and
// ExportPdf reuse pages that are already prepared. Errors are shown to the user here; those two
// leave the message in m_error for the caller.
bool TReportDocument::ShowReport()
{
    if (!Prepare()) {
        ShowError(m_error);
        return false;
    }
    const TReportOutputHandler &handler = PreviewHandlerSlot();
    if (!handler) {
        ShowError(QStringLiteral("L'aperçu avant impression n'est pas disponible."));
        return false;
    }
    return handler(*this);
}

bool TReportDocument::Print()
{
    if (!Prepare()) {
        ShowError(m_error);
        return false;
    }
    const TReportOutputHandler &handler = PrintHandlerSlot();
    if (!handler) {
        ShowError(QStringLiteral("L'impression n'est pas disponible."));
        return false;
    }
    return handler(*this);
}

// Reusing prepared pages means that what is painted is what was previewed. MarkPrinted comes last,
// so that a failed print does not count as printed.
bool TReportDocument::PrintTo(QPagedPaintDevice &device)
{
    if (!m_prepared && !Prepare())
        return false;
    if (!PaintReportPages(device, m_pages)) {
        m_error = QStringLiteral("L'impression de « %1 » a échoué.").arg(JobTitle());
        return false;
    }
    MarkPrinted();
    return true;
}

bool TReportDocument::ExportPdf(const QString &path)
{
    if (!m_prepared && !Prepare())
        return false;
    QString error;
    if (!WriteReportPdf(m_pages, path, JobTitle(), &error)) {
        m_error = error;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- composite

TCompositeReport::TCompositeReport(const QString &title)
{
    SetTitle(title);
}

// The bare pointer is kept, so a report must outlive the composite. A null is ignored, and a
// report added twice prints twice.
void TCompositeReport::Add(TReport *report)
{
    if (report)
        m_reports.push_back(report);
}

// The reports are prepared in the order they were added and their pages copied end to end. The
// first failure ends the whole document with that report's own message, and the pages gathered so
// far are dropped. PAGE# restarts at 1 in each part, because every report expands its texts with
// its own engine.
bool TCompositeReport::Prepare()
{
    std::vector<TReportPage> pages;
    for (TReport *report : m_reports) {
        if (!report->Prepare()) {
            Fail(report->ErrorText());
            return false;
        }
        pages.insert(pages.end(), report->Pages().begin(), report->Pages().end());
    }
    if (pages.empty()) {
        Fail(QStringLiteral("Le document « %1 » ne contient aucune page.").arg(JobTitle()));
        return false;
    }
    SetPages(std::move(pages));
    return true;
}

// The parts are marked as well as the composite, since it is their content that was printed.
void TCompositeReport::MarkPrinted()
{
    TReportDocument::MarkPrinted();
    for (TReport *report : m_reports)
        report->MarkPrinted();
}

// ---------------------------------------------------------------- engine

namespace {

// Text is measured on an image of 4 pixels a report unit, so that line
// breaks and heights do not depend on the screen.
constexpr double kMeasurePixelsPerUnit = 4;
constexpr double kMemoPadding = 2;          // units, inside a memo's frame
// These three limits turn a run that would not end into an error message: too many pages, a
// dataset whose Eof stays false, and child bands that name one another in a circle.
constexpr int kMaxReportPages = 50000;
constexpr int kMaxBandRecords = 5000000;
constexpr int kMaxChildDepth = 32;

// One pixel is enough, as the image serves for its resolution and nothing is painted on it. Pixels
// a unit times units a millimetre times 1000 gives the dots a metre. What is measured on it must
// be divided by kMeasurePixelsPerUnit to come back to report units.
QPaintDevice *MeasureDevice()
{
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        int dotsPerMeter = int(std::lround(kMeasurePixelsPerUnit * kReportUnitsPerMm * 1000));
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &image;
}

// `lines` and `paragraphEnds` run in parallel, one entry a line, and must be filled together:
// justification reads both at the same index.
struct TextLines
{
    QStringList lines;
    QList<bool> paragraphEnds;       // the line ends its paragraph
    double lineHeight = 0;
    bool cutLine = false;            // a line without word wrap lost its end
    bool wrapped = false;            // a paragraph was broken over lines
};

// The height starts at the band's template height and can only grow as views are laid out.
// PrintBand relies on this to break the page before laying out a band that is already too tall in
// the template.
struct LaidBand
{
    std::vector<TPageItem> items;   // x on the page, y from the band's top
    double height = 0;
};

// A data band with its header, its footer and the data bands nested in it. The children point to
// elements of Engine::chains, so that container must not move them. `printed` is not restarted for
// each parent record, and feeds LINETHROUGH#.
struct DataChain
{
    const TReportBand *data = nullptr;
    const TReportBand *header = nullptr;
    const TReportBand *footer = nullptr;
    std::vector<DataChain *> children;
    int printed = 0;                 // records printed over the whole run
};

struct RecordContext
{
    int line = 0;
    int lineThrough = 0;
    int current = 0;
};

// Decides whether a counting pass is needed. The name is searched without its brackets, so that it
// is found inside a nested name too; a text that merely contains the word costs an extra pass and
// nothing else.
bool MentionsTotalPages(const TReportTemplate &t)
{
    static const QString name = QStringLiteral("TOTALPAGES");
    for (const TReportPageTemplate &page : t.pages)
        for (const TReportBand &band : page.bands)
            for (const TReportView &view : band.views)
                if (view.text.contains(name) || view.alignWhen.test.contains(name) ||
                    view.richText.contains("TOTALPAGES"))
                    return true;
    return false;
}

// The level of the data band that a band hangs from.
QString ParentLevelLabel(TBandKind kind)
{
    // The wording is used in the error for a band with no parent. Sub-detail data hangs from a
    // detail band, while its own header and footer hang from the sub-detail band itself.
    switch (kind) {
    case TBandKind::SubDetailData:
    case TBandKind::DetailHeader:
    case TBandKind::DetailFooter:
        return QStringLiteral("détail");
    case TBandKind::SubDetailHeader:
    case TBandKind::SubDetailFooter:
        return QStringLiteral("sous-détail");
    default:
        return QStringLiteral("maître");
    }
}

} // namespace

// The whole state of one pass. Prepare builds a new one for every pass, so nothing has to be reset
// between them, and an exception can leave any of it half changed because the engine is then
// discarded.
struct TReport::Engine
{
    TReport &report;
    bool finalPass = true;
    int totalPages = 0;

    // A deque: pages are appended often and never copied on the way.
    std::deque<TReportPage> pages;
    // Counted from 0, and -1 until the first page starts. PAGE# uses this one, so numbering goes
    // on across page templates, while pageInTemplate decides what belongs to a first page.
    int pageIndex = -1;              // over the whole report
    int pageInTemplate = -1;         // over the current page template
    const TReportPageTemplate *pageTemplate = nullptr;
    // Page y where the next body band goes. limitY is the y it must not pass: the bottom margin,
    // less the footer's height when this page has one.
    double cursorY = 0;
    double limitY = 0;
    // True once a body band is on the page; a title and a page header do not count. A page break
    // is made only when this is true, otherwise a band too tall for an empty page would start new
    // pages without end.
    bool pageHasBody = false;
    bool pageOpen = false;

    const TReportBand *title = nullptr, *pageHeader = nullptr, *pageFooter = nullptr,
                      *summary = nullptr, *column = nullptr;
    // A list, because masters and DataChain::children keep pointers to its elements while more are
    // added; a vector would move them as it grows.
    std::list<DataChain> chains;
    std::vector<DataChain *> masters;

    // A stack with one entry for each data band being printed, the innermost last. Special values
    // read the last one.
    std::vector<RecordContext> contexts;
    int columnNumber = 1;
    int childDepth = 0;

    // Columns that do not fit across the page: the report is laid out once
    // per slice of them, down then over. A slice's end is found by the first
    // band that prints columns, and every band of the slice keeps it.
    struct ColumnSlice
    {
        int first = 0;               // record of its first column
        int end = -1;                // record past its last column; -1 not known yet
        bool last = true;            // no column after it
    } slice;

    // Per Layout of a band: the heights of its rows of equalHeight views
    // (by their y in the band, hundredths) and how far the views listed so
    // far push the ones under them (their template bottom, the shift).
    std::map<qint64, double> rowHeights;
    // Set when two equalHeight views of one row came out at different heights, which makes Layout
    // run a second time.
    bool rowGrew = false;
    std::vector<std::pair<double, double>> shifts;

    // Last measured font, measured again only when it changes.
    QFont metricsFont;
    // A pointer or reference to these metrics is good until another font is measured, since the
    // object is then rebuilt in place.
    std::optional<QFontMetricsF> metrics;

    explicit Engine(TReport &r) : report(r) {}

    QString TemplateName() const { return report.m_template.name; }

    // Marked as not returning, so callers can go on after a failed check without a return of their
    // own, as orphan's callers do.
    [[noreturn]] void Error(const QString &message) const { throw Exception(message); }

    // ---- band structure of a page template
    void Organise(const TReportPageTemplate &page)
    {
        // Builds the chains from the order of the bands in the template: a header waits for the
        // next data band of its level, and a footer goes to the last one. MasterHeader,
        // MasterData, DetailData, MasterFooter gives one master with header and footer, and one
        // child.
        title = pageHeader = pageFooter = summary = column = nullptr;
        chains.clear();
        masters.clear();
        DataChain *lastMaster = nullptr, *lastDetail = nullptr, *lastSub = nullptr;
        const TReportBand *pendingHeader[3] = {nullptr, nullptr, nullptr};
        auto orphan = [&](const TReportBand &band) {
            Error(QStringLiteral("Modèle de rapport « %1 » : la bande « %2 » n'a pas de bande %3 "
                                 "de données à laquelle se rattacher.")
                      .arg(TemplateName(), band.name, ParentLevelLabel(band.kind)));
        };
        auto addFooter = [&](DataChain *chain, const TReportBand &band) {
            if (!chain)
                orphan(band);
            // A later footer of the same level replaces an earlier one, unlike titles and page
            // headers, where the first is kept.
            chain->footer = &band;
        };
        auto addData = [&](int level, const TReportBand &band) -> DataChain * {
            // The header is handed over and then cleared, so that a second data band of the level
            // does not print it again and the check at the end finds the unused ones.
            chains.push_back(DataChain{&band, pendingHeader[level], nullptr, {}, 0});
            pendingHeader[level] = nullptr;
            return &chains.back();
        };
        for (const TReportBand &band : page.bands) {
            switch (band.kind) {
            case TBandKind::Title: if (!title) title = &band; break;
            case TBandKind::PageHeader: if (!pageHeader) pageHeader = &band; break;
            case TBandKind::PageFooter: if (!pageFooter) pageFooter = &band; break;
            case TBandKind::Summary: if (!summary) summary = &band; break;
            case TBandKind::Column: if (!column) column = &band; break;
            // Child bands have no place in the chains; PrintChild finds them by the name their
            // parent gives.
            case TBandKind::Child: break;
            case TBandKind::MasterHeader: pendingHeader[0] = &band; break;
            case TBandKind::DetailHeader: pendingHeader[1] = &band; break;
            case TBandKind::SubDetailHeader: pendingHeader[2] = &band; break;
            case TBandKind::MasterData:
                lastMaster = addData(0, band);
                masters.push_back(lastMaster);
                // A new master closes the previous one's levels. Without this, a detail footer or
                // sub-detail band placed after it would attach to the earlier master's detail.
                lastDetail = lastSub = nullptr;
                break;
            case TBandKind::DetailData:
                if (!lastMaster)
                    orphan(band);
                lastDetail = addData(1, band);
                lastMaster->children.push_back(lastDetail);
                lastSub = nullptr;
                break;
            case TBandKind::SubDetailData:
                if (!lastDetail)
                    orphan(band);
                lastSub = addData(2, band);
                lastDetail->children.push_back(lastSub);
                break;
            case TBandKind::MasterFooter: addFooter(lastMaster, band); break;
            case TBandKind::DetailFooter: addFooter(lastDetail, band); break;
            case TBandKind::SubDetailFooter: addFooter(lastSub, band); break;
            }
        }
        // A header still waiting at the end had no data band after it and would silently not
        // print, so the template is refused.
        for (const TReportBand *header : pendingHeader)
            if (header)
                orphan(*header);
    }

    // ---- one pass
    void Run()
    {
        // Lays out each page template from start to end, once for every slice of columns. With 10
        // columns of which 4 fit across, the slices are records 0 to 3, 4 to 7 and 8 to 9, and the
        // rows are repeated for each.
        const TReportTemplate &t = report.m_template;
        for (const TReportPageTemplate &page : t.pages) {
            pageTemplate = &page;
            Organise(page);
            slice = ColumnSlice();
            while (true) {
                // Each slice starts as the first did, so that its pages
                // hold the same rows as theirs.
                pageInTemplate = -1;
                for (DataChain &chain : chains)
                    chain.printed = 0;
                // Started before any data, so a template whose datasets are all empty still gives
                // one page with its title, headers and summary.
                StartPage();
                for (DataChain *master : masters)
                    PrintData(*master);
                if (summary)
                    PrintBand(*summary);
                // Closes the page here rather than leaving it to the next StartPage, which would
                // draw the footer with the next template's settings and the page count of the next
                // slice.
                FinishPage();
                if (slice.last)
                    break;
                // The next slice begins at the record that did not fit. Its end is unknown and it
                // is taken for the last until LayoutColumns finds otherwise.
                slice = ColumnSlice{slice.end, -1, true};
            }
        }
    }

    bool FooterOnThisPage() const
    {
        // StartPage reserves the footer's room and FinishPage draws it by this same test, so both
        // must see the same pageInTemplate.
        return pageFooter && (pageInTemplate > 0 || pageFooter->onFirstPage);
    }

    void StartPage()
    {
        // Closes the page before, so its footer is drawn while pages.back() and pageIndex still
        // refer to it.
        if (pageOpen)
            FinishPage();
        if (int(pages.size()) >= kMaxReportPages)
            Error(QStringLiteral("Le rapport « %1 » dépasse %2 pages : la préparation est arrêtée.")
                      .arg(TemplateName())
                      .arg(kMaxReportPages));
        ++pageIndex;
        ++pageInTemplate;
        TReportPage page;
        page.pageSize = pageTemplate->pageSize;
        page.orientation = pageTemplate->orientation;
        page.size = pageTemplate->SizeInUnits();
        // A page usually holds about as many items as the one before, so their room is taken at
        // once. The counting pass stores no items and has nothing to reserve.
        if (finalPass && !pages.empty())
            page.items.reserve(pages.back().items.size());
        pages.push_back(std::move(page));
        pageOpen = true;
        pageHasBody = false;
        cursorY = pageTemplate->margins.top();
        // With a page 2970 high, a bottom margin of 100 and a footer of 150, body bands may go
        // down to 2720. The footer counts for its template height.
        limitY = pages.back().size.height() - pageTemplate->margins.bottom();
        if (FooterOnThisPage())
            limitY -= pageFooter->height;
        // Called once the page exists and its index is set, but before the title and header are
        // laid out, so a handler can prepare the values they show.
        if (report.OnBeginPage)
            report.OnBeginPage(pageIndex);
        // As pageInTemplate restarts with each slice, the title is printed again on the first page
        // of every slice, above the page header.
        if (pageInTemplate == 0 && title)
            PrintFixed(*title, std::nullopt);
        if (pageHeader && (pageInTemplate > 0 || pageHeader->onFirstPage))
            PrintFixed(*pageHeader, std::nullopt);
    }

    void FinishPage()
    {
        // The footer goes in after everything else on the page, and is therefore painted over it.
        pageOpen = false;
        if (FooterOnThisPage()) {
            double bottom = pages.back().size.height() - pageTemplate->margins.bottom();
            PrintFixed(*pageFooter, bottom);
        }
    }

    // Title, page header (flowing from the top) and page footer (ending at
    // `bottom`): never moved to another page.
    void PrintFixed(const TReportBand &band, std::optional<double> bottom)
    {
        // A requested page break is ignored here and pageHasBody is left alone, so a page holding
        // just these bands still counts as empty for the first body band.
        TReportBandState state = BeginBand(band);
        if (!state.visible)
            return;
        LaidBand laid = Layout(band);
        // A footer that grew rises from the bottom margin instead of running below it. It does not
        // move the cursor.
        double y = bottom ? *bottom - laid.height : cursorY;
        Place(laid, y);
        if (!bottom)
            cursorY = y + laid.height;
    }

    TReportBandState BeginBand(const TReportBand &band)
    {
        // The state is filled again from the template at each printing, so what a handler changes
        // in it, such as visibility or a forced page, lasts for that printing alone.
        TReportBandState state{&band, band.kind, band.name, band.visible, band.forceNewPage};
        if (report.OnBeginBand)
            report.OnBeginBand(state);
        return state;
    }

    // Prints one run of a data band: its records, with the nested bands after each, between the
    // header and the footer. A band that names no dataset prints once. A name that matches no
    // dataset is an error, not an empty run.
    void PrintData(DataChain &chain)
    {
        const TReportBand &band = *chain.data;
        TReportUserDataset *dataset = nullptr;
        if (!band.dataset.isEmpty()) {
            dataset = report.FindDataset(band.dataset);
            if (!dataset)
                Error(QStringLiteral("Modèle de rapport « %1 » : la source de données « %2 » de la "
                                     "bande « %3 » est introuvable.")
                          .arg(TemplateName(), band.dataset, band.name));
        }
        int line = 0;
        // Without a dataset the run ends after one line; with one, its own Eof decides.
        auto atEnd = [&] { return dataset ? dataset->Eof() : line >= 1; };
        if (dataset)
            dataset->First();
        while (!atEnd()) {
            if (line >= kMaxBandRecords)
                Error(QStringLiteral("La source de données « %1 » du rapport « %2 » ne s'arrête pas "
                                     "(plus de %3 enregistrements).")
                          .arg(band.dataset, TemplateName())
                          .arg(kMaxBandRecords));
            // The header waits for a first record, so an empty dataset prints neither header nor
            // footer. It is printed before this level's counters are pushed, and the footer after
            // they are removed, so both see the line numbers of the enclosing record.
            if (line == 0 && chain.header)
                PrintBand(*chain.header);
            ++line;
            ++chain.printed;
            // Pushed before the band is printed so its texts can read them. Nested bands push
            // their own on top, and these are in force again when they return.
            contexts.push_back({line, chain.printed, dataset ? dataset->RecNo() + 1 : line});
            PrintBand(band);
            for (DataChain *child : chain.children)
                PrintData(*child);
            contexts.pop_back();
            if (dataset)
                dataset->Next();
            else
                break;
        }
        if (line > 0 && chain.footer)
            PrintBand(*chain.footer);
    }

    // Decides where a body band goes: on what is left of the page, on a new page, or over several.
    // The checks run from the cheapest to the dearest, and a hidden band ends here without its
    // child.
    void PrintBand(const TReportBand &band)
    {
        TReportBandState state = BeginBand(band);
        if (!state.visible)
            return;
        // A line whose value is blank leaves no caption and no gap.
        if (!band.printWhen.isEmpty() && Expand(band.printWhen).trimmed().isEmpty()) {
            // The child is still printed, since a blank value drops this line but not the lines
            // chained after it.
            PrintChild(band);
            return;
        }
        // On a page without body bands a forced break has nothing to do, and making it would leave
        // a blank page.
        if (state.forceNewPage && pageHasBody)
            StartPage();
        // The template height is a lower limit of the laid out one, so this break can be made
        // without a layout that would be thrown away.
        if (pageHasBody && band.height > limitY - cursorY)
            StartPage();
        LaidBand laid = Layout(band);
        // Catches a band that grew. With 120 units left and a template height of 80, a band laid
        // out at 200 passes the first test and breaks here. Value and view handlers then run twice
        // for it, so they must not count their calls.
        if (pageHasBody && laid.height > limitY - cursorY) {
            // Laid out again on its new page, for its page numbers.
            StartPage();
            laid = Layout(band);
        }
        // Still too tall on a page with no body before it: another page would not help, so the
        // band is split.
        if (laid.height > limitY - cursorY)
            PlaceSplit(laid);
        else {
            Place(laid, cursorY);
            cursorY += laid.height;
        }
        pageHasBody = true;
        PrintChild(band);
    }

    // Children recurse through PrintBand, so a child may have its own child and breaks pages like
    // any other band. The depth goes up before the call and down after it; the 33rd nested level
    // is reported as a loop.
    void PrintChild(const TReportBand &band)
    {
        if (!band.child.isEmpty()) {
            const TReportBand *child = pageTemplate->FindBand(band.child);
            if (!child)
                Error(QStringLiteral("Modèle de rapport « %1 » : la bande enfant « %2 » nommée par la "
                                     "bande « %3 » est introuvable.")
                          .arg(TemplateName(), band.child, band.name));
            if (++childDepth > kMaxChildDepth)
                Error(QStringLiteral("Modèle de rapport « %1 » : les bandes enfants de « %2 » forment "
                                     "une boucle.")
                          .arg(TemplateName(), band.name));
            PrintBand(*child);
            --childDepth;
        }
    }

    // Moves the items from band to page coordinates. The counting pass keeps none, but PrintBand
    // advances the cursor in both passes, so pages break by the same rules.
    void Place(const LaidBand &laid, double y)
    {
        if (!finalPass)
            return;
        std::vector<TPageItem> &items = pages.back().items;
        for (TPageItem item : laid.items) {
            item.rect.translate(0, y);
            item.line.translate(0, y);
            items.push_back(std::move(item));
        }
    }

    // A band taller than a whole page: its lines flow over as many pages as
    // they need. Frames and fills go on every page the band covers, each
    // page's piece from the top of the band's part there to the page's end
    // (to the band's end on its last page); a horizontal line stays where
    // its y falls, or tops the next part when that is past the page's end.
    void PlaceSplit(LaidBand laid)
    {
        // Items are visited from the top down to find the breaks. The sort is stable because a
        // fill and the text over it may share the same top, and the fill must stay first to be
        // painted underneath.
        std::stable_sort(laid.items.begin(), laid.items.end(),
                         [](const TPageItem &a, const TPageItem &b) {
                             return TopOf(a) < TopOf(b);
                         });
        // Stands for a part that has no upper or lower bound yet: the first part takes whatever
        // lies above the band's top, and the last takes all that remains.
        constexpr double kFar = std::numeric_limits<double>::max();
        struct Part
        {
            double from;             // band y where the part starts
            double to;               // band y where the page's room ends
            double shift;            // band y to page y
        };
        // A part goes to its page before the next page starts, so that the
        // page's footer is still drawn last.
        auto emit = [&](const Part &part, const std::optional<Part> &previous, double next) {
            // `next` is the band y where the following part starts. It can be less than part.to,
            // the end of the page's room, since a break falls at the top of the first item that
            // does not fit.
            if (!finalPass)
                return;
            std::vector<TPageItem> &items = pages.back().items;
            auto put = [&](TPageItem item) {
                item.rect.translate(0, part.shift);
                item.line.translate(0, part.shift);
                items.push_back(std::move(item));
            };
            for (const TPageItem &item : laid.items) {
                const double top = TopOf(item);
                // Text, pictures and barcodes are kept whole and go to the part that holds their
                // top, even if that leaves space at the end of the page.
                if (IsMovable(item)) {
                    if (top >= part.from && top < next)
                        put(item);
                } else if (item.kind == TPageItemKind::Line &&
                           std::abs(item.line.y1() - item.line.y2()) < 0.01) {
                    // A horizontal line has no height to cut. It prints here when it lies inside
                    // the part's room; otherwise the next part draws it at its top, so the edge of
                    // a row is not lost between two pages.
                    if (top >= part.from && top < next && top <= part.to + 0.01)
                        put(item);
                    else if (previous && top >= previous->from && top < part.from &&
                             top > previous->to + 0.01) {
                        TPageItem moved = item;
                        moved.line.translate(0, part.from - top);
                        moved.rect.translate(0, part.from - top);
                        put(std::move(moved));
                    }
                } else {
                    // Rectangles and other lines are cut to the overlap of their own extent and
                    // the page's room. A fill from 0 to 1000 on a part from 600 to 1200 gives a
                    // piece from 600 to 1000.
                    const double from = std::max(part.from, top);
                    const double to = std::min(part.to, BottomOf(item));
                    if (to <= from)
                        continue;
                    TPageItem piece = item;
                    if (item.kind == TPageItemKind::Rect) {
                        piece.rect = QRectF(item.rect.left(), from, item.rect.width(), to - from);
                    } else {
                        piece.line = LinePiece(item.line, from, to);
                        piece.rect = QRectF(piece.line.p1(), piece.line.p2()).normalized();
                    }
                    put(std::move(piece));
                }
            }
        };
        Part part{-kFar, kFar, cursorY};
        std::optional<Part> previous;
        double breakTop = 0;
        for (const TPageItem &item : laid.items) {
            const double top = TopOf(item);
            // An item no lower than the last break has already been given a new page. Skipping it
            // keeps the items of one line together and stops an item taller than a page from
            // breaking again and again.
            if (!IsMovable(item) || item.rect.bottom() + part.shift <= limitY + 0.01 || top <= breakTop)
                continue;
            part.to = limitY - part.shift;
            emit(part, previous, top);
            previous = part;
            StartPage();
            // StartPage has just cleared it, but the rest of the band is about to fill this page.
            pageHasBody = true;
            part = Part{top, kFar, cursorY - top};
            breakTop = top;
        }
        part.to = limitY - part.shift;
        emit(part, previous, kFar);
        // The bottom is capped because an item taller than the page may run past the limit, and
        // the cursor must not follow it there.
        cursorY = std::min(limitY, part.shift + laid.height);
    }

    static bool IsMovable(const TPageItem &item)
    {
        return item.kind == TPageItemKind::Text || item.kind == TPageItemKind::Picture ||
               item.kind == TPageItemKind::Barcode;
    }

    // The part of a slanting or upright line between two heights.
    static QLineF LinePiece(const QLineF &line, double from, double to)
    {
        // The divisor is not zero, as PlaceSplit sends lines here only when their ends differ in
        // height by at least 0.01. From (0, 0) to (100, 200), the piece between 50 and 100 runs
        // from (25, 50) to (50, 100).
        auto at = [&](double y) {
            double t = (y - line.y1()) / (line.y2() - line.y1());
            return line.pointAt(std::clamp(t, 0.0, 1.0));
        };
        // The piece keeps the direction of the line, so a line drawn upwards starts from its lower
        // end.
        const bool down = line.y2() >= line.y1();
        QPointF a = at(down ? std::max(from, line.y1()) : std::min(to, line.y1()));
        QPointF b = at(down ? std::min(to, line.y2()) : std::max(from, line.y2()));
        return QLineF(a, b);
    }

    static double BottomOf(const TPageItem &item)
    {
        // A line may be drawn upwards, so its lower end is whichever y is greater; its rectangle
        // is not used.
        if (item.kind == TPageItemKind::Line)
            return std::max(item.line.y1(), item.line.y2());
        return item.rect.bottom();
    }

    static double TopOf(const TPageItem &item)
    {
        if (item.kind == TPageItemKind::Line)
            return std::min(item.line.y1(), item.line.y2());
        return item.rect.top();
    }

    // ---- layout of one band
    LaidBand Layout(const TReportBand &band)
    {
        // Cleared here and not in LayoutViews, because the heights must survive from the first run
        // to the second. Two equalHeight views of one row that come out at 40 and 65 are both
        // given 65 the second time.
        rowHeights.clear();
        rowGrew = false;
        LaidBand laid = LayoutViews(band);
        if (rowGrew) {
            // Again, each row's views at the height of its tallest.
            rowGrew = false;
            laid = LayoutViews(band);
        }
        return laid;
    }

    LaidBand LayoutViews(const TReportBand &band)
    {
        shifts.clear();
        LaidBand laid;
        laid.height = band.height;
        // A view is repeated for every column when it lies inside the column band's width, moved
        // when it starts right of it, and left in place otherwise. A column band itself is laid
        // out plainly.
        const TReportBand *col = band.kind == TBandKind::Column ? nullptr : column;
        std::vector<const TReportView *> inColumn, rightOfColumn;
        for (const TReportView &view : band.views) {
            if (col && view.rect.left() >= col->left - 0.01 &&
                view.rect.right() <= col->left + col->width + 0.01)
                inColumn.push_back(&view);
            else if (col && view.rect.left() >= col->left + col->width - 0.01)
                rightOfColumn.push_back(&view);
            else
                LayoutView(view, 0, laid);
        }
        if (inColumn.empty()) {
            // A band without columns has nothing to move aside.
            for (const TReportView *view : rightOfColumn)
                LayoutView(*view, 0, laid);
            return laid;
        }
        // Views right of the columns move by the width they added, never
        // past the printable right edge. A data band's close the table: they
        // print after the last slice's columns (the slices keep their room).
        // A title's, page header's or footer's are labels of every page: they
        // print on every slice.
        const double added = LayoutColumns(*col, inColumn, laid) - col->width;
        const bool everyPage = band.kind == TBandKind::Title || band.kind == TBandKind::PageHeader ||
                               band.kind == TBandKind::PageFooter;
        const QMarginsF &margins = pageTemplate->margins;
        // Views are placed from the left margin, so the right edge is compared with the width
        // between margins. With 300 units added, a printable width of 1900 and a view ending at
        // 1700, the view moves by 200. Columns narrower than the template move nothing to the
        // left.
        const double printable = pageTemplate->SizeInUnits().width() - margins.left() - margins.right();
        for (const TReportView *view : rightOfColumn)
            if (everyPage || slice.last)
                LayoutView(*view, std::max(0.0, std::min(added, printable - view->rect.right())), laid);
        return laid;
    }

    // How far the data bands' views reach right of the column band.
    double TrailingWidth(const TReportBand &col) const
    {
        // Taken over the whole page template and not just the band being laid out, so that every
        // band finds the same room and breaks the columns at the same record. A column ending at
        // 400 and a view reaching 550 give 150.
        double width = 0;
        for (const TReportBand &band : pageTemplate->bands) {
            if (band.kind == TBandKind::Column || band.kind == TBandKind::Title ||
                band.kind == TBandKind::PageHeader || band.kind == TBandKind::PageFooter)
                continue;
            for (const TReportView &view : band.views)
                if (view.rect.left() >= col.left + col.width - 0.01)
                    width = std::max(width, view.rect.right() - (col.left + col.width));
        }
        return width;
    }

    // Lays out the current slice's columns of a band; returns their width.
    double LayoutColumns(const TReportBand &col, const std::vector<const TReportView *> &inColumn,
                         LaidBand &laid)
    {
        // The dataset is read from its first record for every band that prints columns, so its
        // First must be repeatable within one report.
        TReportUserDataset *dataset = report.FindDataset(col.dataset);
        if (!dataset)
            Error(QStringLiteral("Modèle de rapport « %1 » : la source de données « %2 » de la "
                                 "bande de colonnes « %3 » est introuvable.")
                      .arg(TemplateName(), col.dataset, col.name));
        // The first band laid out in a slice finds where it ends; the bands after it follow that
        // end without testing the room again, which keeps headings and rows on the same columns.
        const bool sliceKnown = slice.end >= 0;
        const QMarginsF &margins = pageTemplate->margins;
        // What the data bands put right of the columns needs its room on
        // the last slice: every slice keeps it.
        const double room = pageTemplate->SizeInUnits().width() - margins.left() - margins.right() - col.left -
                            TrailingWidth(col);
        double offset = 0;
        int record = 0;
        dataset->First();
        for (; !dataset->Eof(); dataset->Next(), ++record) {
            if (record >= kMaxBandRecords)
                Error(QStringLiteral("La source de données « %1 » du rapport « %2 » ne s'arrête "
                                     "pas.")
                          .arg(col.dataset, TemplateName()));
            // Earlier slices hold these columns. They are passed over before OnPrintColumn is
            // called, so the handler hears of the current slice's columns only.
            if (record < slice.first)
                continue;
            if (sliceKnown && record >= slice.end)
                break;
            const int k = record + 1;
            double width = col.width;
            // The handler receives the template's width and may change it, and what it sets is
            // used for both the fit and the next column's position.
            if (report.OnPrintColumn)
                report.OnPrintColumn(k, width);
            // The slice's first column is accepted whatever its width. Without that, a column
            // wider than the room would give empty slices without end.
            const bool alone = record == slice.first;
            // With a room of 500 and columns of 150, the fourth would end at 600: the slice ends
            // at record 3, and the next one starts there.
            if (!sliceKnown && !alone && offset + width > room + 0.01) {
                slice.end = record;
                slice.last = false;
                break;
            }
            // A column wider than the page prints alone, cut at the margin.
            if (alone && room > 0)
                width = std::min(width, room);
            // Set before the views are laid out, because COLUMN# is read while their texts are
            // expanded. It counts over the whole dataset, not within the slice.
            columnNumber = k;
            for (const TReportView *view : inColumn) {
                // The width is changed on a copy, so the template is intact for the next column.
                TReportView shifted = *view;
                double scale = col.width > 0 ? width / col.width : 1;
                // A view spanning the whole column follows the column's width.
                if (qFuzzyCompare(view->rect.width(), col.width))
                    shifted.rect.setWidth(view->rect.width() * scale);
                LayoutView(shifted, offset, laid);
            }
            offset += width;
        }
        // The dataset ended before the room did, so no slice follows. An empty dataset also ends
        // here, with an end of 0, and the report is laid out once.
        if (!sliceKnown && slice.end < 0) {
            slice.end = record;
            slice.last = true;
        }
        // Back to its initial value, so a text outside the columns does not show the number of the
        // last one.
        columnNumber = 1;
        return offset;
    }

    void LayoutView(const TReportView &source, double dx, LaidBand &laid)
    {
        // Works on a copy, so what OnEnterRect changes, such as the text or the visibility, holds
        // for this printing alone.
        TReportView view = source;
        if (report.OnEnterRect)
            report.OnEnterRect(view);
        if (!view.visible)
            return;
        double dy = 0;
        // The largest shift is taken, not the sum, because a recorded shift includes the one its
        // view had received. A view ending at 20 that grows by 30 records 30; one below it, ending
        // at 40 and growing by 10, records 40. Views must be listed after those that push them.
        for (const auto &[bottom, shift] : shifts)
            if (view.rect.top() >= bottom - 0.01)
                dy = std::max(dy, shift);
        QRectF rect = view.rect.translated(pageTemplate->margins.left() + dx, dy);
        // A whole number of hundredths, so views whose tops differ by a rounding error share a
        // row.
        const qint64 row = qRound64(view.rect.top() * 100);
        if (view.equalHeight)
            if (auto it = rowHeights.find(row); it != rowHeights.end() && it->second > rect.height())
                rect.setHeight(it->second);
        const double templateHeight = rect.height();
        std::vector<TPageItem> &items = laid.items;
        switch (view.kind) {
        case TViewKind::Memo:
            // The layout may increase the height of `rect`, and the frame, the row height and the
            // band's height below use the new value. False means a hidden memo, which leaves no
            // frame and adds no height.
            if (!LayoutMemo(view, rect, items))
                return;
            break;
        case TViewKind::RichText:
            if (!LayoutRichText(view, rect, items))
                return;
            break;
        case TViewKind::Picture:
            AddFill(view, rect, items);
            if (!view.picture.isNull()) {
                QRectF target = rect;
                if (view.keepAspect) {
                    // A picture of 400 by 200 in a square of 100 becomes 100 by 50, centred in the
                    // view.
                    QSizeF size = QSizeF(view.picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
                    target = QRectF(QPointF(), size);
                    target.moveCenter(rect.center());
                }
                TPageItem item = NewItem(TPageItemKind::Picture, view, target);
                item.image = view.picture;
                items.push_back(std::move(item));
            }
            break;
        case TViewKind::Barcode: {
            QString data = Expand(view.text);
            if (view.hideWhenEmpty && data.trimmed().isEmpty())
                return;
            AddFill(view, rect, items);
            TPageItem item = NewItem(TPageItemKind::Barcode, view, rect);
            item.barcode = TReportBarcodeData{view.symbology, data, view.rotation, view.showText,
                                              view.colour};
            item.font = ReportFont(view.font);
            items.push_back(std::move(item));
            break;
        }
        case TViewKind::Line: {
            TPageItem item = NewItem(TPageItemKind::Line, view, rect);
            item.line = QLineF(rect.topLeft(), rect.bottomRight());
            item.penWidth = view.lineWidth;
            items.push_back(std::move(item));
            // An unmoved line or rectangle does not enlarge the band even if it reaches past its
            // bottom; one pushed down by a growing view does, so that the next band stays clear of
            // it.
            if (dy > 0)
                laid.height = std::max(laid.height, rect.bottom());
            return;
        }
        case TViewKind::Rectangle: {
            TPageItem item = NewItem(TPageItemKind::Rect, view, rect);
            item.penWidth = view.lineWidth;
            item.fill = view.fill;
            items.push_back(std::move(item));
            if (dy > 0)
                laid.height = std::max(laid.height, rect.bottom());
            return;
        }
        }
        // Added after the content and with the final rectangle, so the frame is painted on top and
        // follows a view that grew.
        AddFrame(view, rect, items);
        laid.height = std::max(laid.height, rect.bottom());
        if (view.equalHeight) {
            // The first view of the row records its height. A later one that differs asks for the
            // second run, and the greater height is kept for it.
            auto [it, first] = rowHeights.try_emplace(row, rect.height());
            if (!first && std::abs(it->second - rect.height()) > 0.01)
                rowGrew = true;
            it->second = std::max(it->second, rect.height());
        }
        if (view.shiftBelow && rect.height() > templateHeight + 0.01)
            shifts.emplace_back(view.rect.bottom(), dy + rect.height() - templateHeight);
    }

    static TPageItem NewItem(TPageItemKind kind, const TReportView &view, const QRectF &rect)
    {
        TPageItem item;
        item.kind = kind;
        item.rect = rect;
        item.colour = view.colour;
        item.viewName = view.name;
        return item;
    }

    // Callers add the fill before the content, because items are kept in painting order. A view
    // with no valid fill colour adds nothing.
    static void AddFill(const TReportView &view, const QRectF &rect, std::vector<TPageItem> &items)
    {
        if (!view.fill.isValid())
            return;
        TPageItem item = NewItem(TPageItemKind::Rect, view, rect);
        item.fill = view.fill;
        items.push_back(std::move(item));
    }

    // The frame is made of separate lines so that PlaceSplit can cut the upright sides at a page
    // break while the top and bottom stay whole.
    static void AddFrame(const TReportView &view, const QRectF &r, std::vector<TPageItem> &items)
    {
        const TReportFrame &f = view.frame;
        auto side = [&](bool on, QPointF a, QPointF b) {
            if (!on)
                return;
            TPageItem item = NewItem(TPageItemKind::Line, view, QRectF(a, b).normalized());
            item.line = QLineF(a, b);
            item.penWidth = f.width;
            item.colour = f.colour;
            items.push_back(std::move(item));
        };
        side(f.top, r.topLeft(), r.topRight());
        side(f.bottom, r.bottomLeft(), r.bottomRight());
        side(f.left, r.topLeft(), r.bottomLeft());
        side(f.right, r.topRight(), r.bottomRight());
    }

    // Returns false when the memo is hidden.
    bool LayoutMemo(const TReportView &view, QRectF &rect, std::vector<TPageItem> &items)
    {
        QString text = Expand(view.text);
        if (view.hideWhenEmpty && text.trimmed().isEmpty())
            return false;
        Qt::Alignment align = view.alignment;
        // The expanded test is itself looked up as a name: "COLIsNumber[COLUMN#]" on column 3 asks
        // for "COLIsNumber3". The answer "1" replaces the horizontal alignment and keeps the
        // vertical one.
        if (!view.alignWhen.test.isEmpty() &&
            report.ResolveValue(Expand(view.alignWhen.test)) == QLatin1String("1"))
            align = (align & Qt::AlignVertical_Mask) | view.alignWhen.align;
        // The pass that only counts pages needs the heights, not the lines.
        if (!finalPass && !view.stretch)
            return true;
        QFont font = ReportFont(view.font);
        double innerWidth = std::max(0.0, rect.width() - 2 * kMemoPadding);
        TextLines lines = BreakText(text, font, view.wordWrap, innerWidth);
        // A stretching memo takes the lines it needs, but a word broken
        // over two is cut all the same.
        const double height = view.stretch ? std::numeric_limits<double>::max() : rect.height();
        if (view.minFontSize > 0 && IsCut(lines, text, font, view.wordWrap, innerWidth, height)) {
            // Smaller rather than cut: half a point at a time, down to the
            // view's minimum, where what still does not fit is cut.
            const double smallest = std::min(font.pointSizeF(), view.minFontSize);
            // From 10 points with a minimum of 8.25, the sizes tried are 9.5, 9, 8.5 and 8.25: the
            // small margin in the test lets the last step land on the minimum itself. A font
            // already at or under the minimum is left as it is.
            for (double size = font.pointSizeF() - 0.5; size > smallest - 0.5 + 1e-9; size -= 0.5) {
                font.setPointSizeF(std::max(size, smallest));
                lines = BreakText(text, font, view.wordWrap, innerWidth);
                if (!IsCut(lines, text, font, view.wordWrap, innerWidth, height))
                    break;
            }
        }
        double textHeight = lines.lines.size() * lines.lineHeight + 2 * kMemoPadding;
        if (view.stretch && textHeight > rect.height())
            rect.setHeight(textHeight);
        int fitting = lines.lines.size();
        if (!view.stretch && lines.lineHeight > 0) {
            // A height of 64 less twice the padding of 2 leaves 60, which is 3 lines of 20. The
            // small addition keeps a result just under 3 from rounding down to 2, and one line
            // prints even if the view is too low for it.
            int room = int(std::floor((rect.height() - 2 * kMemoPadding) / lines.lineHeight + 1e-6));
            fitting = std::clamp(room, std::min<int>(1, lines.lines.size()), int(lines.lines.size()));
        }
        double used = fitting * lines.lineHeight;
        double room = rect.height() - 2 * kMemoPadding;
        double y = rect.top() + kMemoPadding;
        // The space left is never taken as negative, so a text taller than its view starts at the
        // top padding whatever its alignment.
        if (align & Qt::AlignVCenter)
            y += std::max(0.0, (room - used) / 2);
        else if (align & Qt::AlignBottom)
            y += std::max(0.0, room - used);
        Qt::Alignment horizontal = align & Qt::AlignHorizontal_Mask;
        const bool justify = horizontal == Qt::AlignJustify;
        if (justify || !horizontal)
            horizontal = Qt::AlignLeft;
        AddFill(view, rect, items);
        for (int i = 0; i < fitting; ++i) {
            // A blank line takes its height without producing an item.
            if (lines.lines[i].isEmpty()) {
                y += lines.lineHeight;
                continue;
            }
            const QRectF lineRect(rect.left() + kMemoPadding, y, innerWidth, lines.lineHeight);
            // The last line of a paragraph is not stretched, and a line of one word cannot be;
            // both go on as left-aligned text.
            if (justify && !lines.paragraphEnds[i] &&
                AddJustifiedLine(view, font, lines.lines[i], lineRect, items)) {
                y += lines.lineHeight;
                continue;
            }
            TPageItem item = NewItem(TPageItemKind::Text, view, lineRect);
            item.text = lines.lines[i];
            item.font = font;
            item.alignment = horizontal | Qt::AlignTop;
            items.push_back(std::move(item));
            y += lines.lineHeight;
        }
        return true;
    }

    // One text run a word, the gaps widened so that the line fills its
    // rectangle: the same on every device, as the words' places are set
    // here. False for a line of one word, printed as it is.
    bool AddJustifiedLine(const TReportView &view, const QFont &font, const QString &line, const QRectF &rect,
                          std::vector<TPageItem> &items)
    {
        static const QRegularExpression spaces(QStringLiteral("\\s+"));
        const QStringList words = line.split(spaces, Qt::SkipEmptyParts);
        if (words.size() < 2)
            return false;
        const QFontMetricsF &fm = MetricsOf(font);
        QList<double> widths;
        double total = 0;
        for (const QString &word : words) {
            widths << fm.horizontalAdvance(word) / kMeasurePixelsPerUnit;
            total += widths.back();
        }
        // With a width of 200 and three words totalling 140, each of the two gaps is 30. The
        // blanks of the text itself are not measured.
        const double gap = (rect.width() - total) / double(words.size() - 1);
        double x = rect.left();
        for (qsizetype w = 0; w < words.size(); ++w) {
            // The last word is set from the right edge, free of rounding.
            if (w == words.size() - 1)
                x = rect.right() - widths[w];
            TPageItem item =
                NewItem(TPageItemKind::Text, view, QRectF(x, rect.top(), widths[w], rect.height()));
            item.text = words[w];
            item.font = font;
            item.alignment = Qt::AlignLeft | Qt::AlignTop;
            items.push_back(std::move(item));
            x += widths[w] + gap;
        }
        return true;
    }

    // The returned reference points into the cache, so it must not be used after asking for
    // another font.
    const QFontMetricsF &MetricsOf(const QFont &font)
    {
        if (!metrics || !(font == metricsFont)) {
            metricsFont = font;
            metrics.emplace(font, MeasureDevice());
        }
        return *metrics;
    }

    // Whether lines would be dropped or cut: more lines than the height holds
    // (one always prints), a line cut at the width, a word broken.
    bool IsCut(const TextLines &lines, const QString &text, const QFont &font, bool wrap, double width,
               double height)
    {
        // Decides whether LayoutMemo must try a smaller font. A stretching memo passes the
        // greatest double as its height, which rules out the test on the number of lines.
        if (lines.cutLine)
            return true;
        if (lines.lineHeight > 0 && height < std::numeric_limits<double>::max()) {
            const int room = int(std::floor((height - 2 * kMemoPadding) / lines.lineHeight + 1e-6));
            if (lines.lines.size() > std::max(1, room))
                return true;
        }
        // A word can be broken only where a paragraph was wrapped, so the words are measured just
        // in that case.
        if (!wrap || !lines.wrapped)
            return false;
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        const QFontMetricsF &fm = MetricsOf(font);
        const double widthPx = width * kMeasurePixelsPerUnit;
        for (const QString &word : text.split(blanks, Qt::SkipEmptyParts))
            if (fm.horizontalAdvance(word) > widthPx)
                return true;
        return false;
    }

    // Splits a text into printable lines, measured in the pixels of the measure device. An empty
    // text gives one empty line, so a stretching memo keeps at least a line's height.
    TextLines BreakText(const QString &text, const QFont &font, bool wrap, double width)
    {
        TextLines result;
        const QFontMetricsF &fm = MetricsOf(font);
        result.lineHeight = fm.lineSpacing() / kMeasurePixelsPerUnit;
        const double widthPx = width * kMeasurePixelsPerUnit;
        QString normalised = text;
        // The pair is replaced first; otherwise its two characters would count as two line breaks.
        normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList paragraphs = normalised.split(QLatin1Char('\n'));
        for (const QString &paragraph : paragraphs) {
            // A paragraph that fits is taken whole, trailing blanks included, without the cost of
            // a text layout.
            if (fm.horizontalAdvance(paragraph) <= widthPx) {
                result.lines << paragraph;
                result.paragraphEnds << true;
                continue;
            }
            if (!wrap) {
                result.lines << FittingStart(paragraph, fm, widthPx);
                result.paragraphEnds << true;
                result.cutLine = true;
                continue;
            }
            result.wrapped = true;
            QTextLayout layout(paragraph, font, MeasureDevice());
            QTextOption option;
            // Breaks between words where possible and inside a word that is wider than the line by
            // itself. IsCut looks for such words afterwards.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(widthPx);
                QString part = paragraph.mid(line.textStart(), line.textLength());
                // The blank at a break would otherwise push right-aligned and centred lines off
                // their place.
                while (!part.isEmpty() && part.back().isSpace())
                    part.chop(1);
                result.lines << part;
                result.paragraphEnds << false;
            }
            layout.endLayout();
            // The lines were added as unfinished, since the last is known only here. There is at
            // least one, as an empty paragraph does not get this far.
            result.paragraphEnds.back() = true;
        }
        return result;
    }

    // The longest start of `text` that fits in `widthPx`, cut between
    // characters (never inside one), its trailing blanks dropped.
    static QString FittingStart(const QString &text, const QFontMetricsF &fm, double widthPx)
    {
        QList<qsizetype> cuts;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype cut = finder.toNextBoundary(); cut > 0; cut = finder.toNextBoundary())
            cuts << cut;
        // Halves the range until low is the number of cuts that fit. If 3 of 5 fit, low ends at 3
        // and the text is taken up to cuts[2]; if none fits, the result is empty.
        qsizetype low = 0, high = cuts.size();    // cuts[0, low) fit
        while (low < high) {
            const qsizetype middle = (low + high) / 2;
            if (fm.horizontalAdvance(text.left(cuts[middle])) <= widthPx)
                low = middle + 1;
            else
                high = middle;
        }
        QString start = low > 0 ? text.left(cuts[low - 1]) : QString();
        while (!start.isEmpty() && start.back().isSpace())
            start.chop(1);
        return start;
    }

    // Replaces every [Name] of the document, keeping each name's format.
    void ExpandDocument(QTextDocument &document)
    {
        static const QRegularExpression expression(QStringLiteral("\\[([^\\[\\]]+)\\]"));
        QTextCursor cursor(&document);
        while (true) {
            // The search goes on from the end of the inserted value, so brackets inside a value
            // are left as text and the loop comes to an end.
            cursor = document.find(expression, cursor);
            if (cursor.isNull())
                break;
            QString name = cursor.selectedText();
            name = name.mid(1, name.size() - 2);
            cursor.insertText(report.ResolveValue(name));
        }
    }

    bool LayoutRichText(const TReportView &view, QRectF &rect, std::vector<TPageItem> &items)
    {
        QTextDocument document;
        document.setDefaultFont(ReportFont(view.font));
        // Set before the text is loaded, so that fonts and table lengths are laid out at the
        // measuring resolution from the start.
        document.documentLayout()->setPaintDevice(MeasureDevice());
        if (!LoadRichText(view.richText, document))
            Error(QStringLiteral("Modèle de rapport « %1 » : le texte enrichi de la vue « %2 » est "
                                 "illisible.")
                      .arg(TemplateName(), view.name));
        ExpandDocument(document);
        // After the names are replaced, so the fonts of the inserted values are mapped too.
        MapReportDocumentFonts(document);
        if (view.hideWhenEmpty && document.toPlainText().trimmed().isEmpty())
            return false;
        if (!finalPass && !view.stretch)
            return true;
        // The margin and the width must be set before the size is read, because the height depends
        // on both. The padding is added by hand, as for a memo.
        document.setDocumentMargin(0);
        double innerWidth = std::max(0.0, rect.width() - 2 * kMemoPadding);
        document.setTextWidth(innerWidth * kMeasurePixelsPerUnit);
        double height = document.size().height() / kMeasurePixelsPerUnit + 2 * kMemoPadding;
        if (view.stretch && height > rect.height())
            rect.setHeight(height);
        AddFill(view, rect, items);
        const QPointF origin(rect.left() + kMemoPadding, rect.top() + kMemoPadding);
        QAbstractTextDocumentLayout *layout = document.documentLayout();
        AddTableBorders(*document.rootFrame(), *layout, view, origin,
                        view.stretch ? std::numeric_limits<double>::max() : rect.bottom(), items);
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            QTextLayout *textLayout = block.layout();
            if (!textLayout)
                continue;
            QPointF blockOrigin = layout->blockBoundingRect(block).topLeft();
            for (int i = 0; i < textLayout->lineCount(); ++i) {
                QTextLine line = textLayout->lineAt(i);
                double lineTop = (blockOrigin.y() + line.y()) / kMeasurePixelsPerUnit;
                double lineHeight = line.height() / kMeasurePixelsPerUnit;
                // Stops at the first line that passes the bottom of a fixed view. The sum is 0
                // just for the document's very first line, which prints even when the view is too
                // low for it.
                if (!view.stretch && origin.y() + lineTop + lineHeight > rect.bottom() + 0.01 &&
                    i + lineTop > 0)
                    break;
                int lineStart = block.position() + line.textStart();
                int lineEnd = lineStart + line.textLength();
                // A line is cut into runs of one format each, which become separate items. A line
                // over positions 10 to 30 and a fragment over 20 to 40 give the run 20 to 30.
                for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                    QTextFragment fragment = it.fragment();
                    int from = std::max(lineStart, fragment.position());
                    int to = std::min(lineEnd, fragment.position() + fragment.length());
                    if (from >= to)
                        continue;
                    QString text = block.text().mid(from - block.position(), to - from);
                    text.replace(QChar::LineSeparator, QLatin1Char(' '));
                    // Blanks are dropped at the end of the line alone; those between two runs
                    // belong to the spacing.
                    while (!text.isEmpty() && text.back().isSpace() && to == lineEnd)
                        text.chop(1);
                    if (text.trimmed().isEmpty())
                        continue;
                    // Layout positions count from the start of the block, while fragments count
                    // from the start of the document, hence the subtraction.
                    double x1 = (blockOrigin.x() + line.cursorToX(from - block.position())) /
                                kMeasurePixelsPerUnit;
                    double x2 = (blockOrigin.x() + line.cursorToX(to - block.position())) /
                                kMeasurePixelsPerUnit;
                    QTextCharFormat format = fragment.charFormat();
                    TPageItem item = NewItem(
                        TPageItemKind::Text, view,
                        QRectF(origin.x() + x1, origin.y() + lineTop, std::max(0.0, x2 - x1), lineHeight));
                    item.text = text;
                    item.font = ReportFont(format.font().resolve(document.defaultFont()));
                    // Text without a colour of its own takes the view's.
                    item.colour = format.foreground().style() == Qt::NoBrush ? view.colour
                                                                             : format.foreground().color();
                    item.alignment = Qt::AlignLeft | Qt::AlignTop;
                    items.push_back(std::move(item));
                }
            }
        }
        return true;
    }

    // How many measuring pixels a length of a text format (table borders,
    // spacings, paddings) takes once laid out on the measure device.
    static double FormatLengthScale()
    {
        // Measured rather than computed: a table with no border, margin or spacing and a cell
        // padding of 100 puts its content at 100 times the scale. It is done once, as the measure
        // device does not change.
        static const double scale = [] {
            QTextDocument probe;
            probe.documentLayout()->setPaintDevice(MeasureDevice());
            probe.setDocumentMargin(0);
            QTextTableFormat format;
            format.setBorder(0);
            format.setMargin(0);
            format.setCellSpacing(0);
            format.setCellPadding(100);
            QTextCursor cursor(&probe);
            QTextTable *table = cursor.insertTable(1, 1, format);
            QTextBlock block = table->cellAt(0, 0).firstCursorPosition().block();
            return probe.documentLayout()->blockBoundingRect(block).left() / 100;
        }();
        return scale;
    }

    // The borders of the document's tables, as their layout placed them:
    // each cell's outline and the table's, drawn inside their edges. Qt does
    // not publish a cell's rectangle: it is found from the cells' contents,
    // which start one padding and one border inside it.
    void AddTableBorders(const QTextFrame &frame, QAbstractTextDocumentLayout &layout,
                         const TReportView &view, const QPointF &origin, double clipBottom,
                         std::vector<TPageItem> &items)
    {
        // Goes down into every child frame, tables included, so a table inside a cell gets its
        // borders too, after those of the table around it.
        for (QTextFrame *child : frame.childFrames()) {
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                AddTableBorder(*table, layout, view, origin, clipBottom, items);
            AddTableBorders(*child, layout, view, origin, clipBottom, items);
        }
    }

    void AddTableBorder(const QTextTable &table, QAbstractTextDocumentLayout &layout, const TReportView &view,
                        const QPointF &origin, double clipBottom, std::vector<TPageItem> &items)
    {
        const QTextTableFormat format = table.format();
        if (format.border() <= 0 || format.borderStyle() == QTextFrameFormat::BorderStyle_None ||
            table.rows() == 0 || table.columns() == 0)
            return;
        const double scale = FormatLengthScale();
        const double border = format.border() * scale;
        const double spacing = format.cellSpacing() * scale;
        // The distance from the outline of the outer cells to the outer edge of the table.
        const double outer = spacing + border + format.padding() * scale;
        // NaN marks an edge that no cell has given yet. It passes through the arithmetic, so an
        // outline that depends on such an edge can be recognised and left out.
        constexpr double unknown = std::numeric_limits<double>::quiet_NaN();
        // Cell outlines: the left and top edges of the columns and rows
        // from the cells that start there, the right and bottom ones from
        // the next column or row, the last from the cells that end there.
        QList<double> left(table.columns(), unknown), right(table.columns(), unknown);
        QList<double> top(table.rows(), unknown), bottom(table.rows(), unknown);
        auto lower = [](double &edge, double value) {
            edge = std::isnan(edge) ? value : std::min(edge, value);
        };
        auto higher = [](double &edge, double value) {
            edge = std::isnan(edge) ? value : std::max(edge, value);
        };
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                // A merged cell is returned for every row and column it covers, and is handled
                // once, at its own corner.
                if (cell.row() != r || cell.column() != c)
                    continue;
                // A cell's own padding, else the table's.
                const QTextCharFormat cellFormat = cell.format();
                auto inset = [&](QTextFormat::Property padding) {
                    return (cellFormat.hasProperty(padding) ? cellFormat.doubleProperty(padding)
                                                            : format.cellPadding()) *
                               scale +
                           border;
                };
                const QRectF first = layout.blockBoundingRect(cell.firstCursorPosition().block());
                const QRectF last = layout.blockBoundingRect(cell.lastCursorPosition().block());
                lower(left[c], first.left() - inset(QTextFormat::TableCellLeftPadding));
                lower(top[r], first.top() - inset(QTextFormat::TableCellTopPadding));
                // A span gives its right and bottom edges to the last column and row it covers,
                // not to those where it starts.
                higher(right[c + cell.columnSpan() - 1],
                       first.right() + inset(QTextFormat::TableCellRightPadding));
                higher(bottom[r + cell.rowSpan() - 1],
                       last.bottom() + inset(QTextFormat::TableCellBottomPadding));
            }
        // The start of the next column is a better measure than the content's end, so it replaces
        // the one found above wherever it is known.
        for (int c = 0; c + 1 < table.columns(); ++c)
            if (!std::isnan(left[c + 1]))
                right[c] = left[c + 1] - spacing;
        for (int r = 0; r + 1 < table.rows(); ++r)
            if (!std::isnan(top[r + 1]))
                bottom[r] = top[r + 1] - spacing;

        const QColor colour =
            format.borderBrush().style() == Qt::NoBrush ? view.colour : format.borderBrush().color();
        const double width = border / kMeasurePixelsPerUnit;
        auto outline = [&](QRectF box) {
            if (std::isnan(box.left()) || std::isnan(box.right()) || std::isnan(box.top()) ||
                std::isnan(box.bottom()))
                return;
            // The box is reduced by half a line width on every side, since a line is centred on
            // its path and the border must stay inside the edge.
            box = QRectF(origin + box.topLeft() / kMeasurePixelsPerUnit, box.size() / kMeasurePixelsPerUnit)
                      .adjusted(width / 2, width / 2, -width / 2, -width / 2);
            auto side = [&](QPointF a, QPointF b) {
                // A line wholly below the view's bottom is dropped, and an upright one that
                // crosses it is shortened. Each call gives the upper end first, which this
                // clipping depends on.
                if (a.y() > clipBottom + 0.01)
                    return;
                if (b.y() > clipBottom)
                    b.setY(clipBottom);
                TPageItem item = NewItem(TPageItemKind::Line, view, QRectF(a, b).normalized());
                item.line = QLineF(a, b);
                item.penWidth = width;
                item.colour = colour;
                items.push_back(std::move(item));
            };
            side(box.topLeft(), box.topRight());
            side(box.bottomLeft(), box.bottomRight());
            side(box.topLeft(), box.bottomLeft());
            side(box.topRight(), box.bottomRight());
        };
        outline(QRectF(QPointF(left.front() - outer, top.front() - outer),
                       QPointF(right.back() + outer, bottom.back() + outer)));
        for (int r = 0; r < table.rows(); ++r)
            for (int c = 0; c < table.columns(); ++c) {
                const QTextTableCell cell = table.cellAt(r, c);
                if (cell.row() == r && cell.column() == c)
                    outline(QRectF(QPointF(left[c], top[r]), QPointF(right[c + cell.columnSpan() - 1],
                                                                   bottom[r + cell.rowSpan() - 1])));
            }
    }

    // Replaces each [Name]; a name holding brackets is expanded first
    // ("[COLIsNumber[COLUMN#]]"). Unclosed brackets and "[]" stay as text.
    QString Expand(const QString &text)
    {
        if (!text.contains(QLatin1Char('[')))
            return text;
        QString result;
        result.reserve(text.size());
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype open = text.indexOf(QLatin1Char('['), i);
            if (open < 0) {
                result += QStringView(text).mid(i);
                break;
            }
            result += QStringView(text).mid(i, open - i);
            qsizetype close = -1;
            int depth = 0;
            // Counts the depth to find the bracket that closes the first one. In "x[A[B]]y" it is
            // at position 6, so the name is "A[B]", which becomes A followed by the value of B
            // before it is looked up.
            for (qsizetype j = open; j < text.size(); ++j) {
                if (text[j] == QLatin1Char('['))
                    ++depth;
                else if (text[j] == QLatin1Char(']') && --depth == 0) {
                    close = j;
                    break;
                }
            }
            // With no closing bracket, the whole rest is kept as text, even complete names inside
            // it: "[a [B]" stays unchanged.
            if (close < 0) {
                result += QStringView(text).mid(open);
                break;
            }
            QString name = text.mid(open + 1, close - open - 1);
            if (name.isEmpty())
                result += QLatin1String("[]");
            else
                result += report.ResolveValue(name.contains(QLatin1Char('[')) ? Expand(name) : name);
            // Goes on after the closing bracket, so a value that contains brackets is not expanded
            // in its turn.
            i = close + 1;
        }
        return result;
    }

    QString SpecialValue(const QString &name) const
    {
        // Outside data bands the counters are 0. Names must match exactly, and an unknown one
        // gives an empty text.
        const RecordContext context = contexts.empty() ? RecordContext{} : contexts.back();
        if (name == QLatin1String("PAGE#"))
            return QString::number(pageIndex + 1);
        // During the counting pass this is 0, as the total is not known yet.
        if (name == QLatin1String("TOTALPAGES"))
            return QString::number(totalPages);
        if (name == QLatin1String("DATE"))
            return FormatDateShort(Clock::Now());
        if (name == QLatin1String("TIME"))
            return FormatTimeShort(Clock::Now());
        if (name == QLatin1String("LINE#"))
            return QString::number(context.line);
        if (name == QLatin1String("LINETHROUGH#"))
            return QString::number(context.lineThrough);
        if (name == QLatin1String("CURRENT#"))
            return QString::number(context.current);
        if (name == QLatin1String("COLUMN#"))
            return QString::number(columnNumber);
        return QString();
    }
};

// ---------------------------------------------------------------- report

TReport::TReport(const QString &title)
{
    SetTitle(title);
}

TReport::~TReport() = default;

// A failed load drops the previous template, so the report cannot print an old one by mistake. The
// error is kept, and Prepare gives it as the reason.
bool TReport::LoadFromBytes(const QByteArray &json, const QString &templateName)
{
    TReportTemplate t;
    QString error;
    if (!ReadReportTemplate(json, templateName, t, &error)) {
        m_loaded = false;
        m_template = TReportTemplate();
        m_template.name = templateName;
        m_loadError = error;
        return false;
    }
    SetTemplate(std::move(t));
    return true;
}

bool TReport::LoadFromFile(const QString &path)
{
    TReportTemplate t;
    QString error;
    if (!ReadReportTemplateFile(path, t, &error)) {
        m_loaded = false;
        m_template = TReportTemplate();
        m_loadError = error;
        return false;
    }
    SetTemplate(std::move(t));
    return true;
}

void TReport::SetTemplate(TReportTemplate reportTemplate)
{
    m_template = std::move(reportTemplate);
    m_loaded = true;
    m_loadError.clear();
    // A title already given to the report wins over the template's.
    if (Title().isEmpty() && !m_template.title.isEmpty())
        SetTitle(m_template.title);
}

TReportUserDataset &TReport::AddDataset(const QString &name)
{
    // Each dataset is allocated by itself, so the returned reference stays good when more are
    // added.
    m_datasets.push_back(std::make_unique<TReportUserDataset>(name));
    return *m_datasets.back();
}

TReportUserDataset *TReport::FindDataset(const QString &name) const
{
    // Names are not checked for duplicates on adding; the first one added is found.
    for (const auto &dataset : m_datasets)
        if (dataset->Name() == name)
            return dataset.get();
    return nullptr;
}

int TReport::CurrentPageIndex() const
{
    return m_engine ? m_engine->pageIndex : 0;
}

int TReport::TotalPages() const
{
    // While pages are being prepared, this is the count from the pass before, and 0 if there was
    // none. Afterwards it is the number of pages held.
    if (m_engine)
        return m_engine->totalPages;
    return int(m_pages.size());
}

bool TReport::IsFinalPass() const
{
    return !m_engine || m_engine->finalPass;
}

// The handler is asked first, so it can replace even a built-in name such as PAGE#. The built-in
// values exist only while an engine is running; otherwise a name left untouched gives an empty
// text.
QString TReport::ResolveValue(const QString &name)
{
    TReportValue value;
    if (OnGetValue)
        OnGetValue(name, value);
    if (!value.IsUntouched())
        return value.Text();
    return m_engine ? m_engine->SpecialValue(name) : QString();
}

bool TReport::Prepare()
{
    if (!m_loaded) {
        Fail(m_loadError.isEmpty()
                 ? QStringLiteral("Le rapport « %1 » n'a pas de modèle.").arg(JobTitle())
                 : m_loadError);
        return false;
    }
    if (m_template.pages.isEmpty()) {
        Fail(QStringLiteral("Le modèle de rapport « %1 » n'a aucune page.").arg(m_template.name));
        return false;
    }
    // A report that does not use the total, and does not ask for two passes, is laid out once.
    const bool twoPasses = m_template.doublePass || MentionsTotalPages(m_template);
    std::vector<TReportPage> pages;
    try {
        int total = 0;
        for (int pass = twoPasses ? 0 : 1; pass < 2; ++pass) {
            // The engine is stored in the member so that handlers can ask for the page index, the
            // total and the pass. They run in both passes, and IsFinalPass tells them which.
            m_engine = std::make_unique<Engine>(*this);
            m_engine->finalPass = pass == 1;
            m_engine->totalPages = total;
            m_engine->Run();
            // The pages are counted even when their items were not kept, and the next pass shows
            // this number for TOTALPAGES.
            total = int(m_engine->pages.size());
        }
        // The pages are moved out of the engine before it is destroyed on the next line.
        pages.assign(std::make_move_iterator(m_engine->pages.begin()),
                     std::make_move_iterator(m_engine->pages.end()));
        m_engine.reset();
    } catch (const Exception &e) {
        // The engine is dropped on failure as well, otherwise the report would go on answering as
        // if a pass were running.
        m_engine.reset();
        Fail(e.Message());
        return false;
    } catch (const std::exception &e) {
        m_engine.reset();
        Fail(QStringLiteral("La préparation du rapport « %1 » a échoué : %2")
                 .arg(m_template.name, QString::fromLocal8Bit(e.what())));
        return false;
    }
    SetPages(std::move(pages));
    return true;
}

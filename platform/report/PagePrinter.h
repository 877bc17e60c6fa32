#pragma once

#include "core/base/Exception.h"
#include "platform/report/ReportEngine.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPoint>
#include <QSizeF>
#include <functional>
#include <optional>
#include <vector>

// The page printer: letters, registers and cards are composed on it line by
// line into the report engine's page model (ReportPage.h), so the preview,
// the printer and PDF show the same pages.
//
// Units: margins are always in inches; positions, widths and table widths
// follow `MeasureUnit`. Positions are measured from the printable area's
// top-left corner (inside the margins). The canvas works in device pixels
// of a fixed 600 dpi device from the paper's top-left corner (so a page
// composes the same on every printer), or in tenths of a millimetre with y
// upwards once switched to that mapping.

enum TPrnLineSpacing { lsSingle, lsSingleAndAHalf, lsDouble };
enum TPrnMeasureUnit { muInches, muMillimeters };
enum TPrnOrientation { poPortrait, poLandscape };
enum class TPrnAlign { Left, Center, Right };
enum class TPrnZoomMode { Percent, PageWidth, WholePage };

// A table format or a table row that cannot be read: never guessed.
class ETableFormatError : public Exception
{
public:
    using Exception::Exception;
};

struct TPrnTableColumn
{
    TPrnAlign align = TPrnAlign::Left;
    double width = 0; // in the measure unit
};

// "<1,1|^3|>0,5": one column a "|"-separated item, an alignment ("<" left,
// "^" centred, ">" right) then a positive width with the decimal comma.
// False with a French message naming the format and the faulty column.
bool ParseTableFormat(const QString &format, std::vector<TPrnTableColumn> &columns, QString *error);

class TPagePrinter;

// The canvas of the page being composed. Starts each page with the
// printer's default font, the pixel mapping and the pen at (0, 0).
class TPrnCanvas
{
public:
    QFont &Font() { return m_font; }
    void SetFont(const QFont &font) { m_font = font; }
    QColor FontColour = Qt::black;
    QColor PenColour = Qt::black;
    int PenWidth = 1; // logical units of the mapping

    // A height in logical units of the mapping: positive, the cell height
    // (ascent + descent); negative, the character height.
    void SetFontHeight(int height);

    QPoint PenPos() const { return m_pen; }
    void MoveTo(int x, int y) { m_pen = QPoint(x, y); }
    void LineTo(int x, int y);
    // Top-left corner of the text at (x, y). What would run past the
    // printable right edge, or past `maxWidth` logical units when given, is
    // left out.
    void TextOut(int x, int y, const QString &text, int maxWidth = 0);
    // The room TextOut leaves a text starting at `x`: up to the printable
    // area's right edge, in logical units of the mapping.
    double RoomToRightEdge(int x) const;
    // The width of `text` in the current font, in logical units.
    double TextWidth(const QString &text) const;
    void Rectangle(int x1, int y1, int x2, int y2);
    void StretchDraw(int x1, int y1, int x2, int y2, const QImage &image);

    void SetTenthMillimetreMapping() { m_tenths = true; }
    void SetPixelMapping() { m_tenths = false; }
    bool IsTenthMillimetreMapping() const { return m_tenths; }

private:
    friend class TPagePrinter;
    explicit TPrnCanvas(TPagePrinter &printer) : m_printer(printer) {}
    QPointF ToUnits(int x, int y) const;
    double LengthToUnits(int length) const;
    void Reset(const QFont &font);

    TPagePrinter &m_printer;
    QFont m_font;
    QPoint m_pen;
    bool m_tenths = false;
};

class TPagePrinter : public TReportDocument
{
public:
    static constexpr int kPixelsPerInch = 600;

    TPagePrinter();
    ~TPagePrinter() override;
    TPagePrinter(const TPagePrinter &) = delete;
    TPagePrinter &operator=(const TPagePrinter &) = delete;

    // Properties.
    int Copies() const { return m_copies; }
    void SetCopies(int copies) { m_copies = std::max(1, copies); }
    double MarginLeft() const { return m_marginLeft; }
    double MarginTop() const { return m_marginTop; }
    double MarginRight() const { return m_marginRight; }
    double MarginBottom() const { return m_marginBottom; }
    void SetMarginLeft(double inches) { m_marginLeft = inches; }
    void SetMarginTop(double inches) { m_marginTop = inches; }
    void SetMarginRight(double inches) { m_marginRight = inches; }
    void SetMarginBottom(double inches) { m_marginBottom = inches; }
    TPrnLineSpacing LineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(TPrnLineSpacing spacing) { m_lineSpacing = spacing; }
    TPrnMeasureUnit MeasureUnit() const { return m_unit; }
    void SetMeasureUnit(TPrnMeasureUnit unit) { m_unit = unit; }
    // Orientation and paper apply from the next page started.
    TPrnOrientation Orientation() const { return m_orientation; }
    void SetOrientation(TPrnOrientation orientation) { m_orientation = orientation; }
    const QPageSize &PaperSize() const { return m_paper; }
    void SetPaperSize(const QPageSize &paper) { m_paper = paper; }
    // The font each page's canvas starts with.
    const QFont &DefaultFont() const { return m_defaultFont; }
    void SetDefaultFont(const QFont &font) { m_defaultFont = font; }
    TPrnAlign Alignment() const { return m_alignment; }
    void SetAlignment(TPrnAlign alignment) { m_alignment = alignment; }
    const QString &TableFormat() const { return m_tableFormat; }
    // Raises ETableFormatError (and keeps the previous format) when unreadable.
    void SetTableFormat(const QString &format);
    const std::vector<TPrnTableColumn> &TableColumns() const { return m_columns; }
    bool TableGrid() const { return m_tableGrid; }
    void SetTableGrid(bool grid) { m_tableGrid = grid; }

    // Called with the page number each time a page starts, the first one
    // included; pages a handler itself breaks do not call it again.
    std::function<void(TPagePrinter &printer, int page)> OnNewPage;

    // Document.
    void BeginDoc(); // clears the pages, starts page 1
    void EndDoc();   // the first page becomes the current one
    bool IsComposing() const { return m_composing; }
    // Changes each time the pages are begun again or cleared: work kept for
    // some pages knows by it whether they are still the ones held.
    int DocumentNumber() const { return m_documentNumber; }
    void Clear();
    void NewPage();

    // Writes (outside BeginDoc/EndDoc they raise an Exception).
    void WriteLine(const QString &text); // current alignment
    void WriteLine(const QString &text, TPrnAlign alignment);
    void Write(const QString &text); // no line feed
    // At (x, y) of the printable area, aligned inside `width` (0: the text's
    // own width); a text wider than `width`, or than what is left to the
    // printable right edge, wraps under itself. The pen moves to the line
    // under it. No page break.
    void WriteAt(double x, double y, const QString &text, TPrnAlign alignment = TPrnAlign::Left,
                 double width = 0);
    void PrevLine();
    // Cells separated by "|", laid out by the table format; a cell wraps
    // inside its column. More cells than columns raise ETableFormatError.
    // A row that does not fit in what is left of the page starts the next
    // one; a row taller than a page goes on over pages by lines.
    void WriteTableLine(const QString &row);
    // The same with the cells given apart: free text may hold "|".
    void WriteTableRow(const QStringList &cells);

    // Measures, in the measure unit unless named otherwise.
    double LineHeight() const;
    double TextWidth(const QString &text) const;
    double PrintableWidth() const;
    double PrintableHeight() const;
    double CurrentX() const; // pen, from the printable area's corner
    double CurrentY() const;
    int LinesOnPage() const { return m_linesOnPage; }
    int UnitsToPixels(double length) const;
    double PixelsToUnits(int pixels) const;
    // The canvas pixel of a point of the printable area.
    int PixelX(double x) const;
    int PixelY(double y) const;
    // The printer's unprintable edge: none, pages are drawn edge to edge.
    double PhysicalOffsetX() const { return 0; }
    double PhysicalOffsetY() const { return 0; }

    // Navigation (pages from 1).
    int CurrentPage() const { return m_currentPage; }
    int PageCount() const { return int(m_pages.size()); }
    bool GoToPage(int page);

    // Zoom: a percentage, or fitted to the page's width or to the whole page.
    int ZoomPercent() const { return m_zoomPercent; }
    void SetZoomPercent(int percent);
    TPrnZoomMode ZoomMode() const { return m_zoomMode; }
    void ZoomToPageWidth() { m_zoomMode = TPrnZoomMode::PageWidth; }
    void ZoomToWholePage() { m_zoomMode = TPrnZoomMode::WholePage; }
    // Screen pixels per paper pixel at `dpi` for a viewport of that size.
    double ZoomFactor(const QSizeF &viewport, double dpi) const;

    // Hands the pages to the installed print handler, once per copy.
    bool PrintAll();

    TPrnCanvas &Canvas() { return m_canvas; }

    // The pages are what was composed: nothing to prepare.
    bool Prepare() override;

private:
    friend class TPrnCanvas;
    double ToReport(double length) const; // measure unit -> report units
    double FromReport(double units) const;
    double LeftEdge() const;
    double TopEdge() const;
    double BottomEdge() const;
    double SpacedLineHeight(const QFont &font) const;
    // Metrics of the last font asked: a page uses few fonts in a row.
    const QFontMetricsF &Metrics(const QFont &font) const;
    // The font a text in `font` prints in (ReportFonts.h).
    const QFont &MappedFont(const QFont &font) const;
    void RequireComposing() const;
    TReportPage &Page();
    void AddText(const QRectF &rect, const QString &text, TPrnAlign alignment);
    void FitLine(double height);

    TPrnCanvas m_canvas;
    int m_copies = 1;
    double m_marginLeft = 0.25, m_marginTop = 0.5, m_marginRight = 0.25, m_marginBottom = 0.5;
    TPrnLineSpacing m_lineSpacing = lsSingle;
    TPrnMeasureUnit m_unit = muInches;
    TPrnOrientation m_orientation = poPortrait;
    QPageSize m_paper = QPageSize(QPageSize::A4);
    QFont m_defaultFont;
    TPrnAlign m_alignment = TPrnAlign::Left;
    QString m_tableFormat;
    std::vector<TPrnTableColumn> m_columns;
    bool m_tableGrid = false;
    bool m_composing = false;
    int m_documentNumber = 0;
    bool m_inNewPage = false;
    int m_currentPage = 0;
    int m_linesOnPage = 0;
    int m_zoomPercent = 100;
    TPrnZoomMode m_zoomMode = TPrnZoomMode::Percent;
    double m_penX = 0, m_penY = 0; // report units from the paper's corner
    double m_lastLineHeight = 0;
    mutable QFont m_metricsFont;
    mutable QFont m_mappedFont;
    mutable std::optional<QFontMetricsF> m_metrics;
};

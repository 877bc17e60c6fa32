/*
 * Composes documents as pages of positioned items held in memory, in report units, ready to be
 * previewed or printed. BeginDoc opens the first page; lines, positioned texts and table rows are
 * then added to the last page, with a new page begun when a line or row does not fit, until
 * EndDoc. The canvas adds to the same page but takes pixels or tenths of a millimetre from the
 * paper's corner, while the printer's own methods take inches or millimetres from the margins.
 * Both share the canvas's font and one cached set of font metrics.
 */
#include "platform/report/PagePrinter.h"

#include "core/base/NumberRoutines.h"
#include "platform/report/ReportFonts.h"

#include <QFontMetricsF>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The other sizes derive from this one, so a length becomes report units by one multiplication. At
// 600 pixels an inch, a pixel is 25.4 / 600, about 0.042 mm.
constexpr double kPrnReportUnitsPerInch = 25.4 * kReportUnitsPerMm;
constexpr double kPrnReportUnitsPerPixel = kPrnReportUnitsPerInch / TPagePrinter::kPixelsPerInch;
constexpr double kPrnReportUnitsPerTenthMm = kReportUnitsPerMm / 10;
constexpr double kPrnReportUnitsPerPoint = kPrnReportUnitsPerInch / 72;
// Room between a table cell's edge and its text, and the grid's pen.
constexpr double kPrnCellPadding = 0.05 * kPrnReportUnitsPerInch;
constexpr double kPrnGridPen = 0.5 * kPrnReportUnitsPerPoint;

// Text is measured on a 600 dpi image, the canvas's device, so breaks and
// heights do not depend on the screen or the printer.
QPaintDevice *PagePrinterMeasureDevice()
{
    // Built at the first call and kept for the whole run, because the cached metrics and the text
    // layouts are given a pointer to it.
    static QImage image = [] {
        QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
        // QImage takes its resolution in dots per metre: 600 / 0.0254 is 23622.05, rounded to
        // 23622.
        const int dotsPerMeter = int(std::lround(TPagePrinter::kPixelsPerInch / 0.0254));
        i.setDotsPerMeterX(dotsPerMeter);
        i.setDotsPerMeterY(dotsPerMeter);
        return i;
    }();
    return &image;
}

// Appends `text` broken at word boundaries to `lines`, inside a word only
// when it is wider than the whole line.
void PagePrinterWrapParagraph(const QString &text, const QFont &font, double widthPx, QStringList &lines)
{
    QTextLayout layout(text, font, PagePrinterMeasureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width must be set before the line's text range is read, as it decides where the line
        // ends. The minimum of one pixel covers a column narrower than its own padding.
        line.setLineWidth(std::max(widthPx, 1.0));
        QString part = text.mid(line.textStart(), line.textLength());
        // Spaces left at the break would count in the width and push centred or right-aligned text
        // out of place.
        while (!part.isEmpty() && part.back().isSpace())
            part.chop(1);
        lines << part;
    }
    layout.endLayout();
}

// Lines of `text` no wider than `width` (report units); line breaks in the
// text start new lines.
QStringList PagePrinterBreakLines(const QString &text, const QFont &font, const QFontMetricsF &metrics,
                                  double width)
{
    const double widthPx = width / kPrnReportUnitsPerPixel;
    QStringList lines;
    QString normalised = text;
    // The pair must be replaced before the lone carriage return. In the other order "a\r\nb" would
    // give an empty line between a and b.
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    normalised.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Empty paragraphs are kept, so an empty text gives one empty line and WriteLine still moves
    // down. A paragraph that fits is taken as it is, trailing spaces included, without the cost of
    // a layout.
    for (const QString &paragraph : normalised.split(QLatin1Char('\n')))
        if (metrics.horizontalAdvance(paragraph) <= widthPx)
            lines << paragraph;
        else
            PagePrinterWrapParagraph(paragraph, font, widthPx, lines);
    return lines;
}

Qt::Alignment PagePrinterQtAlign(TPrnAlign alignment)
{
    switch (alignment) {
    case TPrnAlign::Center:
        return Qt::AlignHCenter | Qt::AlignTop;
    case TPrnAlign::Right:
        return Qt::AlignRight | Qt::AlignTop;
    case TPrnAlign::Left:
        break;
    }
    return Qt::AlignLeft | Qt::AlignTop;
}

} // namespace

// Reads a format such as "<2,5|^3|>1": three columns, left, centred and right, 2.5, 3 and 1 wide.
// The widths stay in the caller's unit and are converted when a row is written. `columns` is
// replaced only after the whole format has been read, so a failure leaves it as it was; `error`
// may be null.
bool ParseTableFormat(const QString &format, std::vector<TPrnTableColumn> &columns, QString *error)
{
    auto fail = [&](int column, const QString &why) {
        if (error)
            *error = QStringLiteral("Le format de tableau « %1 » est illisible : colonne %2, %3")
                         .arg(format, QString::number(column), why);
        return false;
    };
    std::vector<TPrnTableColumn> parsed;
    const QStringList items = format.split(QLatin1Char('|'));
    for (int i = 0; i < items.size(); ++i) {
        const QString item = items.at(i).trimmed();
        // This test also protects the reading of the first character below. An empty format splits
        // into one empty item, so it is refused as column 1.
        if (item.isEmpty())
            return fail(i + 1, QStringLiteral("elle est vide."));
        TPrnTableColumn column;
        switch (item.at(0).unicode()) {
        case u'<':
            column.align = TPrnAlign::Left;
            break;
        case u'^':
            column.align = TPrnAlign::Center;
            break;
        case u'>':
            column.align = TPrnAlign::Right;
            break;
        default:
            return fail(
                i + 1,
                QStringLiteral("l'alignement « %1 » n'est pas « < », « ^ » ou « > ».").arg(item.at(0)));
        }
        const QString width = item.mid(1);
        if (!TryStrToFloat(width, column.width))
            return fail(
                i + 1,
                QStringLiteral("la largeur « %1 » n'est pas un nombre (virgule décimale).").arg(width));
        // Written as a negation so that a NaN, for which every comparison is false, is refused
        // along with zero and negative widths.
        if (!(column.width > 0) || !std::isfinite(column.width))
            return fail(i + 1, QStringLiteral("la largeur « %1 » n'est pas positive.").arg(width));
        parsed.push_back(column);
    }
    columns = std::move(parsed);
    return true;
}

// ---------------------------------------------------------------- canvas

void TPrnCanvas::Reset(const QFont &font)
{
    // NewPage calls this for each page, so a font, colour, pen width or tenths mode set on one
    // page does not carry over to the next.
    m_font = font;
    m_pen = QPoint();
    m_tenths = false;
    FontColour = Qt::black;
    PenColour = Qt::black;
    PenWidth = 1;
}

// The origin is the paper's corner, not the margin. In tenths of a millimetre y grows upwards, so
// positions down the page are negative: (100, -200) is 10 mm from the left and 20 mm from the top.
// In pixels y grows downwards.
QPointF TPrnCanvas::ToUnits(int x, int y) const
{
    if (m_tenths)
        return QPointF(x * kPrnReportUnitsPerTenthMm, -y * kPrnReportUnitsPerTenthMm);
    return QPointF(x * kPrnReportUnitsPerPixel, y * kPrnReportUnitsPerPixel);
}

// The sign is dropped, because font heights use it to choose a meaning and not a direction.
double TPrnCanvas::LengthToUnits(int length) const
{
    return std::abs(length) * (m_tenths ? kPrnReportUnitsPerTenthMm : kPrnReportUnitsPerPixel);
}

// A negative height is the character height and converts directly: -50 pixels at 600 an inch is 50
// / 600 x 72 = 6 points. A positive one is the height of the whole cell. Zero keeps the current
// size.
void TPrnCanvas::SetFontHeight(int height)
{
    if (height == 0)
        return;
    const double units = LengthToUnits(height);
    if (height < 0) {
        m_font.setPointSizeF(units / kPrnReportUnitsPerPoint);
        return;
    }
    // A cell height: scale a known size by its measured ascent + descent.
    QFont probe = m_font;
    // Height grows in proportion to size. If the cell measures 944 pixels at 100 points, a wanted
    // height of 472 gives 50 points.
    probe.setPointSizeF(100);
    const double cell = m_printer.Metrics(probe).height() * kPrnReportUnitsPerPixel;
    if (cell > 0)
        m_font.setPointSizeF(100 * units / cell);
}

void TPrnCanvas::LineTo(int x, int y)
{
    TPageItem item;
    item.kind = TPageItemKind::Line;
    // The pen is stored in the caller's coordinates and converted only here. The end of this line
    // becomes the start of the next, so successive calls draw a connected path.
    item.line = QLineF(ToUnits(m_pen.x(), m_pen.y()), ToUnits(x, y));
    item.penWidth = LengthToUnits(PenWidth);
    item.colour = PenColour;
    m_printer.Page().items.push_back(std::move(item));
    m_pen = QPoint(x, y);
}

void TPrnCanvas::TextOut(int x, int y, const QString &text, int maxWidth)
{
    // This refers to the printer's single cache entry. It stays valid here because the later calls
    // ask for the same font; asking for another one would rebuild it.
    const QFontMetricsF &metrics = m_printer.Metrics(m_font);
    const QPointF at = ToUnits(x, y);
    // Never past the printable area's right edge, nor past `maxWidth`: the
    // characters that do not fit are left out rather than drawn off the
    // paper or over the next card.
    double room = RoomToRightEdge(x) * LengthToUnits(1);
    // A `maxWidth` of zero or less sets no limit of its own, which leaves the right edge as the
    // only one.
    if (maxWidth > 0)
        room = std::min(room, LengthToUnits(maxWidth));
    QString shown = text;
    double width = metrics.horizontalAdvance(shown) * kPrnReportUnitsPerPixel;
    // The small tolerance keeps a text that fits exactly from losing its last character to
    // floating-point rounding.
    if (width > room + 1e-9) {
        // The cut falls between graphemes, so an accent is not parted from its letter, nor a
        // surrogate pair split. Each prefix is measured from the start of the text; the finder
        // returns -1 at the end, which stops the loop.
        QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
        qsizetype fits = 0;
        for (qsizetype end = graphemes.toNextBoundary(); end > 0; end = graphemes.toNextBoundary()) {
            if (metrics.horizontalAdvance(text.left(end)) * kPrnReportUnitsPerPixel > room + 1e-9)
                break;
            fits = end;
        }
        shown = text.left(fits);
        width = metrics.horizontalAdvance(shown) * kPrnReportUnitsPerPixel;
    }
    // Reached with an empty text, and also when x lies so far right that not even one character
    // fits. No item is added then.
    if (shown.isEmpty())
        return;
    TPageItem item;
    item.kind = TPageItemKind::Text;
    item.font = m_printer.MappedFont(m_font);
    item.colour = FontColour;
    item.text = shown;
    item.rect = QRectF(at, QSizeF(width, metrics.height() * kPrnReportUnitsPerPixel));
    item.alignment = Qt::AlignLeft | Qt::AlignTop;
    m_printer.Page().items.push_back(std::move(item));
}

double TPrnCanvas::RoomToRightEdge(int x) const
{
    // The result is in the canvas's current unit, pixels or tenths, and is negative when x is
    // already past the right edge.
    const double units =
        m_printer.LeftEdge() + m_printer.ToReport(m_printer.PrintableWidth()) - ToUnits(x, 0).x();
    return units / LengthToUnits(1);
}

double TPrnCanvas::TextWidth(const QString &text) const
{
    const double units = m_printer.Metrics(m_font).horizontalAdvance(text) * kPrnReportUnitsPerPixel;
    return units / (m_tenths ? kPrnReportUnitsPerTenthMm : kPrnReportUnitsPerPixel);
}

void TPrnCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    TPageItem item;
    item.kind = TPageItemKind::Rect;
    // The corners may be given in either order. Normalising matters most in tenths, where the
    // lower corner has the smaller y.
    item.rect = QRectF(ToUnits(x1, y1), ToUnits(x2, y2)).normalized();
    item.penWidth = LengthToUnits(PenWidth);
    item.colour = PenColour;
    m_printer.Page().items.push_back(std::move(item));
}

void TPrnCanvas::StretchDraw(int x1, int y1, int x2, int y2, const QImage &image)
{
    TPageItem item;
    item.kind = TPageItemKind::Picture;
    item.rect = QRectF(ToUnits(x1, y1), ToUnits(x2, y2)).normalized();
    item.image = image;
    m_printer.Page().items.push_back(std::move(item));
}

// ---------------------------------------------------------------- printer

TPagePrinter::TPagePrinter() : m_canvas(*this)
{
    m_defaultFont = QFont(QStringLiteral("Courier New"), 10);
    m_canvas.Reset(m_defaultFont);
}

TPagePrinter::~TPagePrinter() = default;

// Keeps the metrics of one font, keyed by the font asked for and not by the one ReportFont gives
// back. The mapped font and its metrics are rebuilt together. A reference returned here or by
// MappedFont describes the right font only until a different font is asked for.
const QFontMetricsF &TPagePrinter::Metrics(const QFont &font) const
{
    if (!m_metrics || !(font == m_metricsFont)) {
        m_metricsFont = font;
        m_mappedFont = ReportFont(font);
        m_metrics.emplace(m_mappedFont, PagePrinterMeasureDevice());
    }
    return *m_metrics;
}

const QFont &TPagePrinter::MappedFont(const QFont &font) const
{
    // Called for its effect: it brings the mapped font up to date before it is returned.
    Metrics(font);
    return m_mappedFont;
}

double TPagePrinter::ToReport(double length) const
{
    // Applies to lengths in the caller's unit. The margins do not pass through here, as they are
    // kept in inches whichever unit is chosen.
    return length * (m_unit == muInches ? kPrnReportUnitsPerInch : kReportUnitsPerMm);
}

double TPagePrinter::FromReport(double units) const
{
    return units / (m_unit == muInches ? kPrnReportUnitsPerInch : kReportUnitsPerMm);
}

double TPagePrinter::LeftEdge() const
{
    return m_marginLeft * kPrnReportUnitsPerInch;
}

double TPagePrinter::TopEdge() const
{
    return m_marginTop * kPrnReportUnitsPerInch;
}

double TPagePrinter::BottomEdge() const
{
    // An open page keeps the size it was begun with, so a later change of paper does not move its
    // bottom edge.
    const double height = m_pages.empty() ? m_paper.size(QPageSize::Millimeter).height() * kReportUnitsPerMm
                                          : m_pages.back().size.height();
    return height - m_marginBottom * kPrnReportUnitsPerInch;
}

double TPagePrinter::SpacedLineHeight(const QFont &font) const
{
    // The spacing factor widens the step from line to line, not the box of the text, so the extra
    // room falls below each line.
    const double factor = m_lineSpacing == lsSingleAndAHalf ? 1.5 : m_lineSpacing == lsDouble ? 2.0 : 1.0;
    return Metrics(font).lineSpacing() * kPrnReportUnitsPerPixel * factor;
}

void TPagePrinter::RequireComposing() const
{
    if (!m_composing || m_pages.empty())
        throw Exception(QStringLiteral("Aucun document n'est commencé sur l'imprimante de pages."));
}

TReportPage &TPagePrinter::Page()
{
    RequireComposing();
    // Writing goes to the last page, whatever page GoToPage has selected for viewing.
    return m_pages.back();
}

void TPagePrinter::SetTableFormat(const QString &format)
{
    // The format is parsed into a local list first, so a bad one throws and leaves the former
    // format and its columns in use.
    std::vector<TPrnTableColumn> columns;
    QString error;
    if (!ParseTableFormat(format, columns, &error))
        throw ETableFormatError(error);
    m_tableFormat = format;
    m_columns = std::move(columns);
}

void TPagePrinter::BeginDoc()
{
    ++m_documentNumber;
    m_pages.clear();
    m_error.clear();
    // Must be set before NewPage, which refuses to work outside a document.
    m_composing = true;
    m_prepared = true;
    m_currentPage = 0;
    NewPage();
}

void TPagePrinter::EndDoc()
{
    m_composing = false;
    // The pages stay available; the current page returns to the first one for viewing, or to 0
    // when there is none. Writing after this throws.
    m_currentPage = m_pages.empty() ? 0 : 1;
}

void TPagePrinter::Clear()
{
    ++m_documentNumber;
    m_pages.clear();
    m_composing = false;
    m_prepared = false;
    m_currentPage = 0;
    m_linesOnPage = 0;
}

void TPagePrinter::NewPage()
{
    // During BeginDoc there is no page yet, which RequireComposing would refuse. It is therefore
    // called only when no document is open, where it is certain to throw.
    if (!m_composing)
        RequireComposing();
    TReportPage page;
    page.pageSize = m_paper;
    page.orientation = m_orientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape;
    QSizeF mm = m_paper.size(QPageSize::Millimeter);
    // The paper's size is given upright, so landscape swaps the sides: A4 goes from 210 x 297 to
    // 297 x 210 mm.
    if (m_orientation == poLandscape)
        mm.transpose();
    page.size = mm * kReportUnitsPerMm;
    m_pages.push_back(std::move(page));
    m_currentPage = int(m_pages.size());
    m_penX = LeftEdge();
    m_penY = TopEdge();
    m_lastLineHeight = 0;
    m_linesOnPage = 0;
    m_canvas.Reset(m_defaultFont);
    // The handler runs once the page is added and the pen is at the top margin, so a header it
    // writes lands on this page and the body goes on below it. The flag stops a header that itself
    // overflows from calling the handler again without end.
    if (OnNewPage && !m_inNewPage) {
        m_inNewPage = true;
        try {
            OnNewPage(*this, m_currentPage);
        } catch (...) {
            // Without this reset, an exception from one header would silence the handler for the
            // pages that follow.
            m_inNewPage = false;
            throw;
        }
        m_inNewPage = false;
    }
}

// A line of `height` that would cross the bottom margin goes to a new page,
// unless nothing was written on this one yet (it would not fit anywhere).
void TPagePrinter::FitLine(double height)
{
    RequireComposing();
    if (m_penY + height > BottomEdge() + 1e-9 && m_penY > TopEdge() + 1e-9)
        NewPage();
}

void TPagePrinter::AddText(const QRectF &rect, const QString &text, TPrnAlign alignment)
{
    // An empty line needs no item; the callers move the pen themselves, so it still takes up its
    // height.
    if (text.isEmpty())
        return;
    TPageItem item;
    item.kind = TPageItemKind::Text;
    item.rect = rect;
    item.text = text;
    item.font = MappedFont(m_canvas.m_font);
    item.colour = m_canvas.FontColour;
    item.alignment = PagePrinterQtAlign(alignment);
    Page().items.push_back(std::move(item));
}

void TPagePrinter::WriteLine(const QString &text)
{
    WriteLine(text, m_alignment);
}

void TPagePrinter::WriteLine(const QString &text, TPrnAlign alignment)
{
    RequireComposing();
    const QFont &font = m_canvas.m_font;
    // The item gets the full printable width, which is what centring and right alignment refer to.
    // The minimum covers margins that leave no room.
    const double width = std::max(ToReport(PrintableWidth()), 1.0);
    const double height = SpacedLineHeight(font);
    const double lineHeight = Metrics(font).lineSpacing() * kPrnReportUnitsPerPixel;
    for (const QString &line : PagePrinterBreakLines(text, MappedFont(font), Metrics(font), width)) {
        // Checked line by line, so a long text may start on one page and end on another.
        FitLine(height);
        AddText(QRectF(LeftEdge(), m_penY, width, lineHeight), line, alignment);
        m_penY += height;
        // Remembered for PrevLine, which thus goes back by one broken line and not by the whole
        // text.
        m_lastLineHeight = height;
        ++m_linesOnPage;
    }
    m_penX = LeftEdge();
}

void TPagePrinter::Write(const QString &text)
{
    RequireComposing();
    const QFont &font = m_canvas.m_font;
    // This comes before the pen is read below, since a new page moves it back to the left margin.
    FitLine(SpacedLineHeight(font));
    const double width = Metrics(font).horizontalAdvance(text) * kPrnReportUnitsPerPixel;
    AddText(QRectF(m_penX, m_penY, width, Metrics(font).lineSpacing() * kPrnReportUnitsPerPixel), text,
            TPrnAlign::Left);
    // Only the horizontal pen moves, so the next Write goes on directly after this text.
    m_penX += width;
}

void TPagePrinter::WriteAt(double x, double y, const QString &text, TPrnAlign alignment, double width)
{
    RequireComposing();
    const QFont &font = m_canvas.m_font;
    // Positions count from the margins. There is no page break here: the text stays on the current
    // page whatever y is.
    const double left = LeftEdge() + ToReport(x);
    const double lineHeight = Metrics(font).lineSpacing() * kPrnReportUnitsPerPixel;
    const double spaced = SpacedLineHeight(font);
    // A text wider than what it was given, or than what is left to the
    // printable area's right edge, goes on under itself rather than off the
    // paper.
    const double rightEdge = LeftEdge() + ToReport(PrintableWidth());
    // Given a width, the text is aligned inside it. Without one, each line's box is as wide as its
    // text, so the alignment has nothing to act on.
    const double room = width > 0 ? ToReport(width) : std::max(rightEdge - left, 1.0);
    const double natural = Metrics(font).horizontalAdvance(text) * kPrnReportUnitsPerPixel;
    const QStringList lines = natural <= room + 1e-9 && !text.contains(QLatin1Char('\n'))
                                  ? QStringList{text}
                                  : PagePrinterBreakLines(text, MappedFont(font), Metrics(font), room);
    double top = TopEdge() + ToReport(y);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const double w = width > 0 ? room
                                   : Metrics(font).horizontalAdvance(lines.at(i)) * kPrnReportUnitsPerPixel;
        AddText(QRectF(left, top, w, lineHeight), lines.at(i), alignment);
        // `top` stays on the last line, so the pen ends one spaced line under it. Three lines from
        // 0 with a step h start at 0, h and 2h, and the pen goes to 3h.
        if (i + 1 < lines.size())
            top += spaced;
    }
    m_lastLineHeight = spaced;
    m_penY = top + spaced;
    m_penX = LeftEdge();
    ++m_linesOnPage;
}

void TPagePrinter::PrevLine()
{
    RequireComposing();
    // Does not rise above the top margin. On a page just begun the last height is 0, so the pen
    // stays where it is.
    m_penY = std::max(TopEdge(), m_penY - m_lastLineHeight);
    m_penX = LeftEdge();
    if (m_linesOnPage > 0)
        --m_linesOnPage;
}

void TPagePrinter::WriteTableLine(const QString &row)
{
    // A bar inside a cell would be taken as a separator; such a cell has to go through
    // WriteTableRow.
    WriteTableRow(row.split(QLatin1Char('|')));
}

void TPagePrinter::WriteTableRow(const QStringList &cells)
{
    RequireComposing();
    // Both checks come before anything is drawn, so a refused row leaves the page untouched. Fewer
    // cells than columns is accepted, and the remaining ones are blank.
    if (m_columns.empty())
        throw ETableFormatError(QStringLiteral("Aucun format de tableau n'est défini pour la ligne « %1 ».")
                                    .arg(cells.join(QLatin1Char('|'))));
    if (cells.size() > qsizetype(m_columns.size()))
        throw ETableFormatError(
            QStringLiteral("La ligne de tableau « %1 » compte %2 cellules pour les %3 colonnes du "
                           "format « %4 ».")
                .arg(cells.join(QLatin1Char('|')), QString::number(cells.size()),
                     QString::number(m_columns.size()), m_tableFormat));
    const QFont &font = m_canvas.m_font;
    const double height = SpacedLineHeight(font);
    const double textHeight = Metrics(font).lineSpacing() * kPrnReportUnitsPerPixel;
    std::vector<QStringList> lines(m_columns.size());
    // At least one line, so a row of empty cells still has a height and its frames.
    int rowLines = 1;
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const QString cell = c < size_t(cells.size()) ? cells.at(qsizetype(c)) : QString();
        // The padding is taken off on both sides, 0.05 inch each: a column one inch wide leaves
        // 0.9 inch for text.
        if (!cell.isEmpty())
            lines[c] = PagePrinterBreakLines(cell, MappedFont(font), Metrics(font),
                                             ToReport(m_columns[c].width) - 2 * kPrnCellPadding);
        rowLines = std::max(rowLines, int(lines[c].size()));
    }
    // The row moves whole to the next page when it fits there; a row taller
    // than a page goes on over the next pages by lines, each part framed.
    FitLine(rowLines * height);
    int from = 0;
    bool fresh = false; // a page just begun: a line goes on it whatever its header left
    while (from < rowLines) {
        // Whole lines that still fit above the bottom margin. For a row of 50 lines on an empty
        // page that holds 40, the first turn writes 40 and the second, on a new page, the last 10.
        // The tolerance keeps an exact fit from being rounded down.
        int count = int(std::floor((BottomEdge() - m_penY) / height + 1e-9));
        // When the header of a page just begun leaves no room, another page would be no better.
        // `fresh` then lets one line through and so keeps the loop from adding pages for ever.
        if (count < 1 && !fresh && m_penY > TopEdge() + 1e-9) {
            NewPage();
            fresh = true;
            continue;
        }
        fresh = false;
        // The loop's condition guarantees that at least one line remains, so the upper bound is
        // not below the lower one.
        count = std::clamp(count, 1, rowLines - from);
        const double partHeight = count * height;
        double x = LeftEdge();
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const double w = ToReport(m_columns[c].width);
            // `k` counts lines of the whole row, and `k - from` gives the place within this part.
            // A cell with fewer lines simply stops earlier.
            for (int k = from; k < std::min(from + count, int(lines[c].size())); ++k)
                AddText(QRectF(x + kPrnCellPadding, m_penY + (k - from) * height, w - 2 * kPrnCellPadding,
                               textHeight),
                        lines[c].at(k), m_columns[c].align);
            // The frame takes the height of the part and not of the cell's own text, so short and
            // empty cells line up with the tallest.
            if (m_tableGrid) {
                TPageItem frame;
                frame.kind = TPageItemKind::Rect;
                frame.rect = QRectF(x, m_penY, w, partHeight);
                frame.penWidth = kPrnGridPen;
                frame.colour = Qt::black;
                Page().items.push_back(std::move(frame));
            }
            x += w;
        }
        m_penY += partHeight;
        // After a row split over pages, PrevLine goes back over the part on the current page only.
        m_lastLineHeight = partHeight;
        m_linesOnPage += count;
        from += count;
        if (from < rowLines) {
            NewPage();
            fresh = true;
        }
    }
    m_penX = LeftEdge();
}

double TPagePrinter::LineHeight() const
{
    return FromReport(SpacedLineHeight(m_canvas.m_font));
}

double TPagePrinter::TextWidth(const QString &text) const
{
    return FromReport(Metrics(m_canvas.m_font).horizontalAdvance(text) * kPrnReportUnitsPerPixel);
}

double TPagePrinter::PrintableWidth() const
{
    // A page's stored size is already turned for landscape, while the bare paper size is not,
    // hence the swap below only when there is no page. On A4 with margins of one inch this gives
    // 8.27 - 2 = 6.27 inches.
    QSizeF mm =
        m_pages.empty() ? m_paper.size(QPageSize::Millimeter) : m_pages.back().size / kReportUnitsPerMm;
    if (m_pages.empty() && m_orientation == poLandscape)
        mm.transpose();
    return FromReport(mm.width() * kReportUnitsPerMm -
                      (m_marginLeft + m_marginRight) * kPrnReportUnitsPerInch);
}

double TPagePrinter::PrintableHeight() const
{
    QSizeF mm =
        m_pages.empty() ? m_paper.size(QPageSize::Millimeter) : m_pages.back().size / kReportUnitsPerMm;
    if (m_pages.empty() && m_orientation == poLandscape)
        mm.transpose();
    return FromReport(mm.height() * kReportUnitsPerMm -
                      (m_marginTop + m_marginBottom) * kPrnReportUnitsPerInch);
}

double TPagePrinter::CurrentX() const
{
    // Measured from the margin, the same origin as the x of WriteAt, so the value can be passed
    // back to it.
    return FromReport(m_penX - LeftEdge());
}

double TPagePrinter::CurrentY() const
{
    return FromReport(m_penY - TopEdge());
}

int TPagePrinter::UnitsToPixels(double length) const
{
    // Converts a length, without the margin; PixelX and PixelY convert positions.
    return int(std::lround(ToReport(length) / kPrnReportUnitsPerPixel));
}

double TPagePrinter::PixelsToUnits(int pixels) const
{
    return FromReport(pixels * kPrnReportUnitsPerPixel);
}

int TPagePrinter::PixelX(double x) const
{
    // The margin is added because the canvas counts from the paper's corner. At 600 pixels an inch
    // with a left margin of half an inch, x = 1 inch becomes pixel 900.
    return int(std::lround((LeftEdge() + ToReport(x)) / kPrnReportUnitsPerPixel));
}

int TPagePrinter::PixelY(double y) const
{
    return int(std::lround((TopEdge() + ToReport(y)) / kPrnReportUnitsPerPixel));
}

bool TPagePrinter::GoToPage(int page)
{
    // Pages count from 1. A number out of range changes nothing, and a valid one changes only the
    // page being viewed, not where text is written.
    if (page < 1 || page > PageCount())
        return false;
    m_currentPage = page;
    return true;
}

void TPagePrinter::SetZoomPercent(int percent)
{
    // Setting a percentage also leaves the page-width or whole-page mode, so the zoom no longer
    // follows the window.
    m_zoomPercent = std::clamp(percent, 1, 1000);
    m_zoomMode = TPrnZoomMode::Percent;
}

double TPagePrinter::ZoomFactor(const QSizeF &viewport, double dpi) const
{
    if (m_zoomMode == TPrnZoomMode::Percent)
        return m_zoomPercent / 100.0;
    const TReportPage *page =
        m_currentPage >= 1 && m_currentPage <= PageCount() ? &m_pages[size_t(m_currentPage - 1)] : nullptr;
    QSizeF size = page ? page->size : m_paper.size(QPageSize::Millimeter) * kReportUnitsPerMm;
    if (!page && m_orientation == poLandscape)
        size.transpose();
    // The page's size on screen at 100 %. An A4 page at 96 dpi is about 794 pixels wide, so a
    // viewport of 397 gives a factor of 0.5.
    const double width = size.width() / kPrnReportUnitsPerInch * dpi;
    const double height = size.height() / kPrnReportUnitsPerInch * dpi;
    if (width <= 0 || height <= 0)
        return 1;
    const double across = viewport.width() / width;
    // Showing a whole page takes the smaller of the two ratios, so that neither side goes past the
    // viewport.
    return m_zoomMode == TPrnZoomMode::PageWidth ? across : std::min(across, viewport.height() / height);
}

bool TPagePrinter::PrintAll()
{
    // The copies are separate runs of Print, and the first one that fails stops those after it.
    for (int copy = 0; copy < m_copies; ++copy)
        if (!Print())
            return false;
    return true;
}

bool TPagePrinter::Prepare()
{
    // The pages were composed while writing, so there is nothing to lay out here: it is enough
    // that one exists. Success also clears an earlier error.
    if (m_pages.empty()) {
        Fail(QStringLiteral("Aucune page n'a été composée."));
        return false;
    }
    m_prepared = true;
    m_error.clear();
    return true;
}

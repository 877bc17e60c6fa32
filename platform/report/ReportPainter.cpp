/*
 * Draws prepared pages item by item through a QPainter. WriteReportPdf opens a save file and a PDF
 * writer for PaintReportPages, which sets each page's layout and calls DrawReportPage; that scales
 * report units to device pixels and hands bar codes to the installed drawer. The drawer and the
 * rich-text loader sit in two process-wide slots that start with defaults and that the setters
 * replace, so a replacement must be set while no other thread is drawing or loading.
 */
#include "platform/report/ReportPainter.h"

#include "platform/barcode/TBarcode2.h"
#include "platform/report/ReportFonts.h"
#include "platform/report/ReportTemplate.h"
#include "platform/rtf/RtfReader.h"

#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

// The bars fill the rectangle (turned by the rotation, counter-clockwise);
// the data is printed under them when asked. A code the symbology cannot
// encode draws nothing, as TBarcode does.
void DrawReportBarcodeWithTBarcode(QPainter &painter, const QRectF &rect, const TReportBarcodeData &code)
{
    std::optional<TBarcodeType> type = ReportBarcodeType(code.symbology);
    if (!type || rect.isEmpty())
        return;
    TBarcode barcode;
    barcode.SetTyp(*type);
    barcode.SetText(code.data);
    barcode.SetModul(1);
    barcode.SetHeight(100);
    barcode.SetColor(Qt::transparent);
    barcode.SetColorBar(code.colour);
    barcode.SetShowText(bcoNone);
    int width = 0;
    // A code that cannot be encoded shows up here as an exception. Leaving before the first save()
    // keeps the painter's state stack balanced.
    try {
        width = barcode.GetWidth();
    } catch (const EBarcodeError &) {
        return;
    }
    if (width <= 0)
        return;
    // A quarter turn swaps the sides, so the code is laid out in an unturned box of swapped size.
    // For a 200 by 50 rectangle at 90 degrees the box is 50 by 200; the text strip takes 50 of the
    // height and the bars 150.
    const bool across = code.rotation == 90 || code.rotation == 270;
    const QSizeF local = across ? QSizeF(rect.height(), rect.width()) : rect.size();
    const double textHeight = code.showText ? local.height() * 0.25 : 0;
    painter.save();
    // The origin goes to the centre, turns, then moves back by half the local box, so the turned
    // box covers the rectangle exactly. QPainter turns clockwise for positive angles, hence the
    // minus sign.
    painter.translate(rect.center());
    painter.rotate(-code.rotation);
    painter.translate(-local.width() / 2, -local.height() / 2);
    // The bars come out `width` wide and 100 high and are stretched to the box. This inner save
    // keeps the stretch off the text printed below them.
    painter.save();
    painter.scale(local.width() / width, (local.height() - textHeight) / 100.0);
    barcode.DrawBarcode(painter);
    painter.restore();
    if (code.showText) {
        QFont font = ReportFont(painter.font());
        // setPixelSize needs a value above zero, and a very flat code would round down to 0.
        font.setPixelSize(std::max(1, int(textHeight * 0.8)));
        painter.setFont(font);
        painter.setPen(code.colour);
        painter.drawText(QRectF(0, local.height() - textHeight, local.width(), textHeight),
                         Qt::AlignCenter | Qt::TextDontClip, barcode.Text());
    }
    painter.restore();
}

TReportBarcodeDrawer &BarcodeDrawerSlot()
{
    static TReportBarcodeDrawer drawer = &DrawReportBarcodeWithTBarcode;
    return drawer;
}

bool LoadRichTextAsRtfHtmlOrPlain(const QByteArray &bytes, QTextDocument &document)
{
    // Leading white space is skipped for the test alone; the RTF reader receives the bytes
    // unchanged.
    if (bytes.trimmed().startsWith("{\\rtf"))
        return ReadRtf(bytes, document);
    QString text = QString::fromUtf8(bytes);
    if (Qt::mightBeRichText(text))
        document.setHtml(text);
    else
        document.setPlainText(text);
    return true;
}

TRichTextLoader &RichTextLoaderSlot()
{
    static TRichTextLoader loader = &LoadRichTextAsRtfHtmlOrPlain;
    return loader;
}

// Report units per inch: 3.6 units a millimetre.
constexpr double kUnitsPerInch = 25.4 * kReportUnitsPerMm;

} // namespace

std::optional<TBarcodeType> ReportBarcodeType(const QString &symbology)
{
    // Relies on the type values running from 0 to kBarcodeTypeCount - 1, so a new type has to be
    // counted there to be found or listed.
    for (int i = 0; i < kBarcodeTypeCount; ++i)
        if (TBarcode::TypText(TBarcodeType(i)).compare(symbology, Qt::CaseInsensitive) == 0)
            return TBarcodeType(i);
    return std::nullopt;
}

QStringList ReportBarcodeSymbologies()
{
    QStringList names;
    for (int i = 0; i < kBarcodeTypeCount; ++i)
        names << TBarcode::TypText(TBarcodeType(i));
    return names;
}

void SetReportBarcodeDrawer(TReportBarcodeDrawer drawer)
{
    BarcodeDrawerSlot() = drawer ? std::move(drawer) : TReportBarcodeDrawer(&DrawReportBarcodeWithTBarcode);
}

void SetRichTextLoader(TRichTextLoader loader)
{
    RichTextLoaderSlot() = loader ? std::move(loader) : TRichTextLoader(&LoadRichTextAsRtfHtmlOrPlain);
}

bool LoadRichText(const QByteArray &bytes, QTextDocument &document)
{
    return RichTextLoaderSlot()(bytes, document);
}

void DrawReportPage(QPainter &painter, const TReportPage &page)
{
    // Fonts keep their point sizes, which the device scales by itself;
    // geometry is mapped from units to device pixels here.
    const double sx = painter.device()->logicalDpiX() / kUnitsPerInch;
    // The axes are scaled apart, since a device may have unequal resolutions. With 91.44 units an
    // inch, 1200 dpi gives about 13.12 pixels a unit.
    const double sy = painter.device()->logicalDpiY() / kUnitsPerInch;
    auto map = [&](const QRectF &r) {
        return QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy);
    };
    painter.save();
    for (const TPageItem &item : page.items) {
        switch (item.kind) {
        case TPageItemKind::Text:
            painter.setFont(ReportFont(item.font));
            painter.setPen(item.colour);
            painter.drawText(map(item.rect), int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                             item.text);
            break;
        case TPageItemKind::Picture:
            painter.drawImage(map(item.rect), item.image);
            break;
        case TPageItemKind::Line:
            // Pen widths follow the horizontal scale. A width of 0 gives Qt's cosmetic pen, one
            // device pixel wide, whereas for a rectangle 0 means no outline.
            painter.setPen(QPen(item.colour, item.penWidth * sx, Qt::SolidLine, Qt::FlatCap));
            painter.drawLine(QLineF(item.line.x1() * sx, item.line.y1() * sy, item.line.x2() * sx,
                                    item.line.y2() * sy));
            break;
        case TPageItemKind::Rect:
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            if (item.penWidth > 0)
                painter.setPen(QPen(item.colour, item.penWidth * sx));
            else
                painter.setPen(Qt::NoPen);
            painter.drawRect(map(item.rect));
            painter.setBrush(Qt::NoBrush);
            break;
        case TPageItemKind::Barcode:
            if (const TReportBarcodeDrawer &drawer = BarcodeDrawerSlot()) {
                // A drawer may change the transform, font or pen; this pair of save and restore
                // keeps that from the items that follow.
                painter.save();
                drawer(painter, map(item.rect), item.barcode);
                painter.restore();
            } else {
                painter.setFont(ReportFont(item.font));
                painter.setPen(item.colour);
                painter.drawText(map(item.rect), Qt::AlignCenter | Qt::TextDontClip, item.barcode.data);
            }
            break;
        }
    }
    painter.restore();
}

namespace {

QPageLayout ReportPageLayout(const TReportPage &page)
{
    QPageLayout layout(page.pageSize, page.orientation, QMarginsF(0, 0, 0, 0));
    // Full-page mode puts the painter's origin at the paper's corner, where the page model counts
    // from, and not at the printable area's.
    layout.setMode(QPageLayout::FullPageMode);
    return layout;
}

} // namespace

bool PaintReportPages(QPagedPaintDevice &device, const std::vector<TReportPage> &pages)
{
    if (pages.empty())
        return false;
    // The layout must be in place before begin(), which opens the first page.
    device.setPageLayout(ReportPageLayout(pages.front()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // A new layout takes effect on the next page opened, so it is set before newPage().
            device.setPageLayout(ReportPageLayout(pages[i]));
            if (!device.newPage()) {
                painter.end();
                return false;
            }
        }
        DrawReportPage(painter, pages[i]);
    }
    return painter.end();
}

bool WriteReportPdf(const std::vector<TReportPage> &pages, const QString &path, const QString &title,
                    QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("Le fichier PDF « %1 » n'a pas pu être écrit : %2").arg(path, why);
        return false;
    };
    if (pages.empty())
        return fail(QStringLiteral("le rapport n'a aucune page."));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    {
        // The writer lives in its own block so that it has finished with the file before commit()
        // runs.
        QPdfWriter writer(&file);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Quio"));
        if (!PaintReportPages(writer, pages)) {
            // Drops the temporary file, so a file already at `path` stays as it was.
            file.cancelWriting();
            return fail(QStringLiteral("le dessin des pages a échoué."));
        }
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

#pragma once

#include "platform/barcode/TBarcode2.h"
#include "platform/report/ReportPage.h"

#include <QByteArray>
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

// Draws one prepared page with `painter`, the page's top-left corner at the
// painter's origin, one report unit mapped to the device's resolution (a
// transform the caller set, e.g. the preview's zoom, applies on top).
void DrawReportPage(QPainter &painter, const TReportPage &page);

// Draws the pages on a paged device (printer, PDF writer), one device page
// per page, each with its own size and orientation and no margins. False
// when the device refused to start or to take a page.
bool PaintReportPages(QPagedPaintDevice &device, const std::vector<TReportPage> &pages);

// Writes the pages as a PDF titled `title`, atomically (the file is replaced
// only once complete). False with a French message in `error`.
bool WriteReportPdf(const std::vector<TReportPage> &pages, const QString &path,
                    const QString &title, QString *error);

// Bar codes are drawn by a drawer; `rect` is in the painter's coordinates.
// The default draws with TBarcode (symbology = one of TBarcode's type texts,
// case ignored: "EAN13", "Code128B", "Code39"...); a code it cannot encode
// draws nothing. Tests may set their own; null restores the default.
using TReportBarcodeDrawer =
    std::function<void(QPainter &painter, const QRectF &rect, const TReportBarcodeData &code)>;
void SetReportBarcodeDrawer(TReportBarcodeDrawer drawer);
// TBarcode's type of a symbology name, if it names one; and all the names.
std::optional<TBarcodeType> ReportBarcodeType(const QString &symbology);
QStringList ReportBarcodeSymbologies();

// Rich-text views load their bytes through this loader. The default reads
// RTF (bytes beginning "{\rtf") with the RTF reader, else HTML when the
// bytes look like it, else plain UTF-8 text. Null restores the default.
// Returns false when it cannot read.
using TRichTextLoader = std::function<bool(const QByteArray &bytes, QTextDocument &document)>;
void SetRichTextLoader(TRichTextLoader loader);
bool LoadRichText(const QByteArray &bytes, QTextDocument &document);

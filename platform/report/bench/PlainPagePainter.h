/*
 * Draws prepared pages straight through QPainter, scaling each item's rectangle or line from
 * report units to the PDF's device units. Items are painted in list order, so later ones cover
 * earlier ones.
 */
#pragma once

// The bare side of the benchmarks that print prepared pages: their text
// runs, fills, frames and lines drawn with QPainter into a QPdfWriter, one
// A4 page of `orientation` a prepared page.

#include "platform/report/ReportPage.h"
#include "platform/report/ReportTemplate.h"

#include <QPainter>
#include <QPdfWriter>
#include <vector>

inline void PaintPagesPlain(const std::vector<TReportPage> &pages, const QString &path,
                            QPageLayout::Orientation orientation)
{
    // 25.4 * 3.6 = 91.44 units an inch; at 1200 dpi a unit is about 13.12 device units.
    const double unitsPerInch = 25.4 * kReportUnitsPerMm;
    QPdfWriter writer(path);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF()));
    const double sx = writer.logicalDpiX() / unitsPerInch, sy = writer.logicalDpiY() / unitsPerInch;
    // Declared after the writer, so destroyed first: painting ends while the device still exists.
    QPainter painter(&writer);
    for (size_t p = 0; p < pages.size(); ++p) {
        // The writer's first page is already open; a break before it would leave a blank page.
        if (p > 0)
            writer.newPage();
        for (const TPageItem &item : pages[p].items) {
            const QRectF rect(item.rect.x() * sx, item.rect.y() * sy, item.rect.width() * sx,
                              item.rect.height() * sy);
            switch (item.kind) {
            case TPageItemKind::Text:
                // Font sizes in points are resolved against the writer's resolution, so only the
                // rectangle is scaled.
                painter.setFont(item.font);
                painter.setPen(item.colour);
                painter.drawText(rect, int(item.alignment) | Qt::TextSingleLine | Qt::TextDontClip,
                                 item.text);
                break;
            case TPageItemKind::Rect:
                if (item.fill.isValid())
                    painter.fillRect(rect, item.fill);
                // Qt draws a zero-width pen as a thin line, so a fill without outline must skip
                // this.
                if (item.penWidth > 0) {
                    painter.setPen(QPen(item.colour, item.penWidth * sx));
                    painter.drawRect(rect);
                }
                break;
            case TPageItemKind::Line:
                painter.setPen(QPen(item.colour, item.penWidth * sx));
                painter.drawLine(QLineF(item.line.x1() * sx, item.line.y1() * sy, item.line.x2() * sx,
                                        item.line.y2() * sy));
                break;
            default:
                break;
            }
        }
    }
}

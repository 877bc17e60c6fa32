#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <vector>

// The page model: what preparing a report gives, one display list a page,
// in report units (1 mm = 3.6 units) from the paper's top-left corner. One
// painter (ReportPainter.h) draws it to the preview, a printer or a PDF.

struct TReportBarcodeData
{
    QString symbology;
    QString data;
    int rotation = 0;                // 0, 90, 180, 270
    bool showText = true;
    QColor colour = Qt::black;
};

enum class TPageItemKind {
    Text,      // one line of text in `rect`, `alignment` inside it
    Picture,   // `image` drawn into `rect` (already fitted)
    Line,      // `line`, `penWidth`, `colour`
    Rect,      // `rect` outlined with `penWidth`/`colour` (0: no outline), filled with `fill`
    Barcode,   // `barcode` drawn into `rect` by the registered drawer
};

struct TPageItem
{
    TPageItemKind kind = TPageItemKind::Text;
    QRectF rect;
    QString text;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    QColor colour = Qt::black;
    QColor fill;
    double penWidth = 0;
    QLineF line;
    QImage image;
    TReportBarcodeData barcode;
    QString viewName;                // the view it comes from
};

struct TReportPage
{
    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QSizeF size;                     // units, oriented
    std::vector<TPageItem> items;    // in drawing order

    // The texts of the page's text runs, in order (tests and tools).
    QStringList Texts() const;
    // The first text run whose text is `text`, or null.
    const TPageItem *FindText(const QString &text) const;
};

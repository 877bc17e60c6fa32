/*
 * Builds the small JSON templates, tree items and plain images that the report builder tests feed
 * in, and reads back what a prepared document holds. Memos, pictures and rich texts are strings
 * that go into a band's list of views, and bands go into a page template. The texts are inserted
 * as they stand, so a quote or backslash must already be escaped for JSON.
 */
#pragma once

#include "core/base/tests/TestCases.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"

#include <QImage>
#include <QTreeWidget>

#include <gtest/gtest.h>

// Small templates for the builders: a 400 x 300 page with margins of 10.

// A memo of height 20 at x, of that width.
inline QString RapportMemo(const QString &text, double x = 0, double width = 200, const QString &name = QString(),
                           const QString &extra = QString())
{
    // The text and the extra fields go in with one call, so a "%" followed by a digit in the text
    // is not taken for the next placeholder. The extra is raw JSON without its leading comma, such
    // as "align": "right".
    return QStringLiteral(R"({"type": "memo", "name": "%1", "x": %2, "y": 0, "width": %3, "height": 20, "text": "%4"%5})")
        .arg(name)
        .arg(x)
        .arg(width)
        .arg(text, extra.isEmpty() ? QString() : QStringLiteral(", ") + extra);
}

inline QString RapportPicture(const QString &name, double x = 300)
{
    return QStringLiteral(R"({"type": "picture", "name": "%1", "x": %2, "y": 0, "width": 20, "height": 20})")
        .arg(name)
        .arg(x);
}

inline QString RapportRich(const QString &name)
{
    return QStringLiteral(R"({"type": "richText", "name": "%1", "x": 200, "y": 0, "width": 150, "height": 20})")
        .arg(name);
}

inline QString RapportBand(const QString &type, const QString &name, const QString &dataset,
                           const QStringList &views, const QString &extra = QString())
{
    // An empty dataset makes a band without records of its own, such as a page header or a
    // summary. The extra fields land before the views.
    return QStringLiteral(R"({"type": "%1", "name": "%2", "dataset": "%3", "height": 20%4, "views": [%5]})")
        .arg(type, name, dataset, extra.isEmpty() ? QString() : QStringLiteral(", ") + extra,
             views.join(QStringLiteral(", ")));
}

inline QByteArray RapportTemplate(const QStringList &bands, double height = 300)
{
    return QStringLiteral(R"({"pages": [{"width": 400, "height": %1, "margins": 10, "bands": [%2]}]})")
        .arg(height)
        .arg(bands.join(QStringLiteral(", ")))
        .toUtf8();
}

// An item with "Nom=<text>" and the given fields.
inline QTreeWidgetItem *RapportItem(QTreeWidget &tree, QTreeWidgetItem *parent, const QString &text,
                                    QStringList fields = QStringList())
{
    // "Nom" goes first, so "M1" with "Classe=1A" gives the fields Nom=M1, Classe=1A in that order.
    // The list is taken by value, and the caller's own stays as it was.
    fields.prepend(QStringLiteral("Nom=") + text);
    return AddReportItem(&tree, parent, text, fields);
}

inline QImage RapportImage(Qt::GlobalColor colour)
{
    // One colour all over, so a single pixel is enough to recognise the image once it is drawn.
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// The colour of each picture drawn from the view `viewName`, in page order.
inline QList<QRgb> RapportPictures(const TReportDocument &document, const QString &viewName)
{
    // Views that drew no picture leave no entry, so the length of the list also tells how many
    // were drawn.
    QList<QRgb> colours;
    for (const TReportPage &page : document.Pages())
        for (const TPageItem &item : page.items)
            if (item.kind == TPageItemKind::Picture && item.viewName == viewName)
                colours << item.image.pixel(0, 0);
    return colours;
}

inline QList<QStringList> RapportPageTexts(const TReportDocument &document)
{
    QList<QStringList> pages;
    for (const TReportPage &page : document.Pages())
        pages << page.Texts();
    return pages;
}

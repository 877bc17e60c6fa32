/*
 * Picks the text items out of a prepared page's display list, passing over pictures, lines,
 * rectangles and bar codes, in drawing order.
 */
#include "platform/report/ReportPage.h"

QStringList TReportPage::Texts() const
{
    QStringList texts;
    for (const TPageItem &item : items)
        if (item.kind == TPageItemKind::Text)
            texts << item.text;
    return texts;
}

const TPageItem *TReportPage::FindText(const QString &text) const
{
    for (const TPageItem &item : items)
        if (item.kind == TPageItemKind::Text && item.text == text)
            return &item;
    return nullptr;
}

#pragma once

// Checks of a printed document's pages: the text each page shows, what
// leaves the 10 mm margins, and a list's heading repeated on every page.

#include "documents/tests/PrintableArea.h"
#include "platform/report/ReportPage.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <vector>

namespace pagesdocument {

// A page's text runs joined, blanks folded, so that a wrapped value reads whole.
inline QString TextePage(const TReportPage &page)
{
    QStringList runs;
    for (const TPageItem &item : page.items)
        if (item.kind == TPageItemKind::Text)
            runs << item.text;
    return runs.join(QLatin1Char(' ')).simplified();
}

inline QString TexteDocument(const std::vector<TReportPage> &pages)
{
    QString tout;
    for (const TReportPage &page : pages)
        tout += TextePage(page) + QLatin1Char(' ');
    return tout;
}

inline QStringList HorsMarges(const std::vector<TReportPage> &pages)
{
    return TextsOutside(pages, [](const TReportPage &page) {
        return QRectF(36, 36, page.size.width() - 72, page.size.height() - 72);
    });
}

// Every page of a list: its heading (`entete`: title, school line...), the
// column titles (a narrow column's title wraps, so read without blanks) and
// "Page n / total"; a field left unexpanded fails too.
inline void AttendListe(const std::vector<TReportPage> &pages, const QStringList &entete,
                        const QStringList &colonnes)
{
    const QRegularExpression blancs(QStringLiteral("\\s"));
    for (size_t p = 0; p < pages.size(); ++p) {
        const QString texte = TextePage(pages[p]);
        for (const QString &attendu :
             entete + QStringList{QStringLiteral("Page %1 / %2").arg(p + 1).arg(pages.size())})
            EXPECT_TRUE(texte.contains(attendu))
                << "page " << p + 1 << " : " << attendu.toStdString() << "\n" << texte.toStdString();
        const QString serre = QString(texte).remove(blancs);
        for (const QString &titre : colonnes)
            EXPECT_TRUE(serre.contains(QString(titre).remove(blancs)))
                << "page " << p + 1 << " : " << titre.toStdString() << "\n" << texte.toStdString();
        EXPECT_FALSE(texte.contains(QLatin1Char('['))) << texte.toStdString();
    }
    EXPECT_TRUE(HorsMarges(pages).isEmpty()) << HorsMarges(pages).join(QLatin1Char('\n')).toStdString();
}

} // namespace pagesdocument

#pragma once

#include "platform/report/ReportPage.h"
#include "platform/report/ReportTemplate.h"
#include "tests/support/main/DecoyFonts.h"

#include <QCoreApplication>
#include <QProcessEnvironment>
#include <QRectF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

// The text runs of `pages` that leave the rectangle `area` gives for a page
// (report units), described for a failure message; empty when none does.
template <class Area>
QStringList TextsOutside(const std::vector<TReportPage> &pages, Area area)
{
    constexpr double kTolerance = 0.05;
    QStringList outside;
    for (size_t p = 0; p < pages.size(); ++p) {
        const QRectF inside = area(pages[p]).adjusted(-kTolerance, -kTolerance, kTolerance, kTolerance);
        for (const TPageItem &item : pages[p].items)
            if (item.kind == TPageItemKind::Text && !inside.contains(item.rect))
                outside << QStringLiteral("page %1 « %2 » (%3, %4 - %5, %6)")
                               .arg(p + 1)
                               .arg(item.text)
                               .arg(item.rect.left(), 0, 'f', 1)
                               .arg(item.rect.top(), 0, 'f', 1)
                               .arg(item.rect.right(), 0, 'f', 1)
                               .arg(item.rect.bottom(), 0, 'f', 1);
    }
    return outside;
}

// The page less margins given in inches.
inline auto PrintableArea(double left, double top, double right, double bottom)
{
    constexpr double kUnitsPerInch = 25.4 * kReportUnitsPerMm;
    return [=](const TReportPage &page) {
        return QRectF(QPointF(left * kUnitsPerInch, top * kUnitsPerInch),
                      QPointF(page.size.width() - right * kUnitsPerInch, page.size.height() - bottom * kUnitsPerInch));
    };
}

// Runs this test executable's tests matching `filter` again in a process
// whose home holds a decoy "Arial" (a font of other metrics where the
// system's fontconfig looks): they must pass there too, so that a document
// pages the same whatever fonts the machine has.
inline void ExpectSameUnderDecoyFonts(const QString &filter, int tests)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    for (const char *folder : {".fonts", ".local/share/fonts"}) {
        QString why;
        ASSERT_TRUE(WriteDecoyArial(home.filePath(QLatin1String(folder) + QStringLiteral("/ArialDecoy.ttf")), why))
            << why.toStdString();
    }
    const FontProgramRun run =
        RunFontProgram(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter},
                       WithHome(QProcessEnvironment::systemEnvironment(), home.path()), 300000);
    ASSERT_TRUE(run.ok) << run.why.toStdString() << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("[  PASSED  ] %1 test").arg(tests))) << run.out.toStdString();
}

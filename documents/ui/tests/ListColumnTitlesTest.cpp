/*
 * Prepares a list report in four variants and checks that long column titles are printed complete
 * in narrow columns. One builder takes its columns from a tree widget's header, the other
 * describes them through a document layout; both hand back a prepared-to-run report together with
 * the objects it depends on. The test then looks at the first page twice: as positioned items,
 * where texts are matched to grey cells by coordinates, and as text extracted from the exported
 * PDF.
 */
#include "documents/DocumentLayout.h"
#include "documents/tests/PdfText.h"
#include "documents/ui/Frm_Rapport2.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "platform/report/ReportEngine.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

const QStringList kLongTitles = {QStringLiteral("N°"), QStringLiteral("Date de naissance"),
                                 QStringLiteral("Code postal"), QStringLiteral("Établissement précédent"),
                                 QStringLiteral("Nationalité")};

// A title wrapped over two lines loses the space at the break: "Date de" and "naissance" join to
// "Date denaissance". Removing the spaces on both sides of a comparison gives "Datedenaissance"
// each time, so the place of the break does not matter.
QString Folded(QString text)
{
    return text.remove(QLatin1Char(' '));
}

// The raw report pointer refers to something inside the TRapportListe held in keep, so it is valid
// only while this struct lives. shared_ptr<void> lets one vector own objects of different types
// and still delete each correctly.
struct TitlesDocument
{
    std::vector<std::shared_ptr<void>> keep;
    TReport *report = nullptr;
};

// A list view with those titles and widths (pixels), two rows.
std::shared_ptr<QTreeWidget> TitlesView(const QList<int> &widths)
{
    auto vue = std::make_shared<QTreeWidget>();
    vue->setColumnCount(int(kLongTitles.size()));
    vue->setHeaderLabels(kLongTitles);
    for (int i = 0; i < widths.size(); ++i)
        vue->setColumnWidth(i, widths[i]);
    for (int r = 1; r <= 2; ++r) {
        QStringList cells;
        // Values name column then row, so "v1-2" is the second column of the second row.
        for (int c = 0; c < kLongTitles.size(); ++c)
            cells << QStringLiteral("v%1-%2").arg(c).arg(r);
        vue->addTopLevelItem(new QTreeWidgetItem(cells));
    }
    return vue;
}

TitlesDocument ListReport(bool landscape)
{
    TitlesDocument d;
    // Too narrow for the longer titles on one line, which forces the wrapping under test. The
    // first width, 40, is also passed to the report model below.
    auto vue = TitlesView({40, 70, 60, 80, 64});
    auto arbre = std::make_shared<QTreeWidget>();
    auto rapport = std::make_shared<TRapportListe>(QStringLiteral("Liste"),
                                                   ModeleListeRapport(landscape, vue->columnWidth(0)), arbre.get());
    rapport->SetVariable(QStringLiteral("NomEcole"), QStringLiteral("École"));
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), QStringLiteral("2025 - 2026"));
    rapport->SetColumnsFromListView(vue.get());
    // The report receives vue and arbre as raw pointers, so both are kept alive with it.
    d.keep = {vue, arbre, rapport};
    d.report = &rapport->Report();
    return d;
}

TitlesDocument LayoutList(bool landscape)
{
    TitlesDocument d;
    TDocumentLayout layout(QStringLiteral("EssaiTitres"), QStringLiteral("Liste"), landscape);
    TLetterhead head;
    head.Nom = QStringLiteral("[NomEcole]");
    head.Logo = false;
    layout.List(head, QStringLiteral("Année scolaire [AnneeScolaire]"));
    QList<TLayoutColumn> columns;
    // Column c shows the placeholder "[Vc]", and the rows below fill a field of the same name
    // without brackets: "[V3]" prints "v3-2" on the second row. The two names must stay in step.
    for (int c = 0; c < kLongTitles.size(); ++c)
        columns << TLayoutColumn{kLongTitles[c], QStringLiteral("[V%1]").arg(c), c == 0 ? 8.0 : 16.0};
    layout.Table(QString(), QString(), QStringLiteral("MasterDataSet"), columns, 7);
    auto arbre = std::make_shared<QTreeWidget>();
    for (int r = 1; r <= 2; ++r) {
        QTreeWidgetItem *row = AddReportItem(arbre.get(), nullptr, QStringLiteral("Ligne %1").arg(r));
        for (int c = 0; c < kLongTitles.size(); ++c)
            SetReportItemField(row, QStringLiteral("V%1").arg(c), QStringLiteral("v%1-%2").arg(c).arg(r));
    }
    auto rapport = std::make_shared<TRapportListe>(QStringLiteral("Liste"), layout.Json(), arbre.get());
    rapport->SetVariable(QStringLiteral("NomEcole"), QStringLiteral("École"));
    rapport->SetVariable(QStringLiteral("AnneeScolaire"), QStringLiteral("2025 - 2026"));
    d.keep = {arbre, rapport};
    d.report = &rapport->Report();
    return d;
}

} // namespace

// The lists' column titles print whole, each inside its grey cell, in
// portrait and landscape: on the page model and read back from the PDF.
TEST(ListColumnTitles, EachTitlePrintsWholeInsideItsCell)
{
    // Builders are stored rather than finished reports, so each report is made, checked and
    // released within its own turn of the loop.
    const struct
    {
        const char *what;
        std::function<TitlesDocument()> make;
    } cases[] = {
        {"list report, portrait", [] { return ListReport(false); }},
        {"list report, landscape", [] { return ListReport(true); }},
        {"layout list, portrait", [] { return LayoutList(false); }},
        {"layout list, landscape", [] { return LayoutList(true); }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TitlesDocument d = c.make();
        ASSERT_TRUE(d.report->Prepare()) << d.report->ErrorText().toStdString();
        ASSERT_FALSE(d.report->Pages().empty());
        const TReportPage &page = d.report->Pages().front();
        // The title cells: the grey fills of the page header.
        QStringList read;
        // -1 means no cell seen yet; from the second cell on, its bottom is compared with the
        // previous one.
        double bottom = -1;
        for (const TPageItem &cell : page.items) {
            if (cell.kind != TPageItemKind::Rect || cell.fill != QColor(QStringLiteral("#e6e6e6")))
                continue;
            if (bottom >= 0)
                EXPECT_NEAR(cell.rect.bottom(), bottom, 0.01) << "one row, one height";
            bottom = cell.rect.bottom();
            QStringList lines;
            for (const TPageItem &run : page.items) {
                // A text belongs to the cell containing its top left corner. The right and bottom
                // edges are excluded, so a text starting exactly on a shared border counts for the
                // next cell. The 0.01 absorbs rounding.
                if (run.kind != TPageItemKind::Text || run.rect.left() < cell.rect.left() - 0.01 ||
                    run.rect.left() >= cell.rect.right() || run.rect.top() < cell.rect.top() - 0.01 ||
                    run.rect.top() >= cell.rect.bottom())
                    continue;
                lines << run.text;
                // The corner test above says nothing about where the text ends, so its lower edge
                // is checked here. The minimum size keeps a title from passing because it was
                // shrunk until unreadable.
                EXPECT_LE(run.rect.bottom(), cell.rect.bottom() + 0.01) << run.text.toStdString();
                EXPECT_GE(run.font.pointSizeF(), 6) << run.text.toStdString();
            }
            read << Folded(lines.join(QString()));
        }
        QStringList expected;
        for (const QString &title : kLongTitles)
            expected << Folded(title);
        // Comparing whole lists also catches a missing cell, an extra grey one or a changed order.
        EXPECT_EQ(read, expected);

        const QString pdf = dir.filePath(QStringLiteral("titres.pdf"));
        ASSERT_TRUE(d.report->ExportPdf(pdf)) << d.report->ErrorText().toStdString();
        const QList<QStringList> pdfPages = pdftext::FilePageTexts(pdf);
        ASSERT_FALSE(pdfPages.isEmpty());
        // The page holds other text besides the titles, hence a search for each title instead of
        // an equality.
        const QString printed = Folded(pdfPages.front().join(QString()));
        for (const QString &title : kLongTitles)
            EXPECT_TRUE(printed.contains(Folded(title))) << title.toStdString();
    }
}

/*
 * Prints prepared lists straight to a PDF printer and reads the file's raw bytes to check the page
 * count, the job title and the size of the first and last page. The report used has two page
 * templates of different sizes, so a page printed on the wrong paper shows. A second test makes
 * the preparation fail and expects no file.
 */
#include "core/base/tests/TestCases.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ui/ReportPrinting.h"
#include "tests/support/main/PdfPages.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// A list of `records` rows of 20 units on pages that hold 9 of them.
class ListReport : public TReport
{
public:
    // The first template has 200 - 2 x 10 = 180 units for rows of 20, so 9 a page, and the summary
    // adds a landscape A4 page. 3 records give 1 + 1 = 2 pages, 20 give 3 + 1 = 4.
    explicit ListReport(int records, const QString &title)
    {
        SetTitle(title);
        LoadFromBytes(R"({"pages": [{"width": 300, "height": 200, "margins": 10, "bands": [
            {"type": "masterData", "dataset": "Lignes", "height": 20, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "[LINE#]"}]}]},
            {"paper": "A4", "orientation": "landscape", "bands": [
            {"type": "summary", "height": 20, "views": [
                {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "fin"}]}]}]})",
                      "liste");
        AddDataset("Lignes").SetRecordCount(records);
    }
};

// A file that cannot be opened reads as empty, which the page count then reports.
QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(ReportPrinting, PdfPrinterGetsEveryPageTheTitleAndSetsThePrintedFlag)
{
    QTemporaryDir dir;
    const struct { int records; QString title; int pages; QString job; } cases[] = {
        {3, "", 2, "Document Quio"},
        {20, "Liste de classe", 4, "Liste de classe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.records);
        ListReport report(c.records, c.title);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        QString path = dir.filePath(QStringLiteral("impression%1.pdf").arg(c.records));
        printer.setOutputFileName(path);
        EXPECT_FALSE(report.Printed());
        ASSERT_TRUE(PrintReportOnPrinter(report, printer)) << report.ErrorText().toStdString();
        EXPECT_TRUE(report.Printed());
        EXPECT_EQ(printer.docName(), c.job);
        QByteArray bytes = ReadAll(path);
        // Latin-1 maps each byte to one character, so binary parts of the PDF cannot upset the
        // search.
        QString pdf = QString::fromLatin1(bytes);
        EXPECT_EQ(PdfPageCount(bytes), c.pages);
        // The job title, as the PDF's title in UTF-16.
        QByteArray title("/Title (\xfe\xff");
        // High byte first, as the mark FE FF says. Nothing is escaped, so the titles in the table
        // must hold no parenthesis or backslash.
        for (QChar ch : c.job)
            title += char(ch.unicode() >> 8), title += char(ch.unicode() & 0xff);
        title += ')';
        EXPECT_TRUE(bytes.contains(title)) << "title missing";
        // Pages keep their own sizes: 300 x 200 units, then the landscape A4 summary.
        QRegularExpression box("/MediaBox \\[0 0 (\\d+)(?:\\.0+)? (\\d+)(?:\\.0+)?\\]");
        QStringList boxes;
        for (auto it = box.globalMatch(pdf); it.hasNext();) {
            QRegularExpressionMatch m = it.next();
            boxes << m.captured(1) + "x" + m.captured(2);
        }
        ASSERT_EQ(boxes.size(), c.pages);
        // 300 x 200 report units come out as 236 x 157 points, the fractions dropped by the
        // pattern.
        EXPECT_EQ(boxes.first(), "236x157");
        EXPECT_EQ(boxes.last(), "842x595");
    }
}

TEST(ReportPrinting, AFailedPreparationPrintsNothing)
{
    QTemporaryDir dir;
    TReport report;
    report.LoadFromBytes("{", "cassé");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("rien.pdf"));
    EXPECT_FALSE(PrintReportOnPrinter(report, printer));
    EXPECT_FALSE(report.Printed());
    EXPECT_FALSE(QFile::exists(dir.filePath("rien.pdf")));
    EXPECT_EQ(report.ErrorText(), "Le modèle de rapport « cassé » est illisible : JSON incorrect à la position 1.");
}

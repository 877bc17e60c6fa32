/*
 * Follows reports to their outputs: PDF files, a paged print device, an installed print handler
 * and a painted image. Most tests let the engine lay out a small template, while the default
 * barcode and the font tests fill a TReportPage by hand and go straight to drawing. The print
 * handler and the barcode drawer are settings shared by the whole process, so a test that installs
 * one puts nullptr back once it has been used.
 */
#include "platform/report/ReportPainter.h"
#include "platform/report/tests/ReportFixture.h"
#include "tests/support/main/PdfPages.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

const char *kRows = R"(
    {"type": "masterData", "dataset": "Eleves", "height": 20, "views": [
        {"type": "memo", "x": 0, "y": 0, "width": 100, "height": 20, "text": "[Nom]"}]})";

QStringList Names(int count)
{
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << QStringLiteral("N%1").arg(i);
    return values;
}

} // namespace

TEST(ReportOutput, PdfHasThePagesOfTheReport)
{
    QTemporaryDir dir;
    // Seven rows fit on a page, so 3 records need one page and 15 need 7 + 7 + 1.
    const struct { int records; int pages; } cases[] = {{3, 1}, {15, 3}};
    for (const auto &c : cases) {
        RecordsReport report(SmallPageTemplate(kRows));
        report.AddTable("Eleves", "Nom", Names(c.records));
        QString path = dir.filePath(QStringLiteral("liste%1.pdf").arg(c.records));
        // Prepare() is not called first: the export lays the report out itself.
        ASSERT_TRUE(report.ExportPdf(path)) << report.ErrorText().toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_EQ(PdfPageCount(pdf), c.pages);
        // Exporting is not printing.
        EXPECT_FALSE(report.Printed());
    }
}

TEST(ReportOutput, PdfToAFolderThatDoesNotExistLeavesNothing)
{
    QTemporaryDir dir;
    RecordsReport report(SmallPageTemplate(kRows));
    report.AddTable("Eleves", "Nom", Names(2));
    QString path = dir.filePath("absent/liste.pdf");
    EXPECT_FALSE(report.ExportPdf(path));
    // The reason after the colon depends on the system, so the start of the message is compared,
    // up to and including the full path.
    EXPECT_TRUE(report.ErrorText().startsWith("Le fichier PDF « " + path + " » n'a pas pu être écrit : "))
        << report.ErrorText().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(ReportOutput, ExistingPdfIsReplacedOnlyWhenComplete)
{
    QTemporaryDir dir;
    QString path = dir.filePath("liste.pdf");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ancien");
    old.close();
    // A failing preparation keeps the old file.
    TReport broken;
    // A lone brace is incomplete JSON. The result of the load is ignored because the failure must
    // come out again in ExportPdf, before the existing file is replaced.
    broken.LoadFromBytes("{", "cassé");
    EXPECT_FALSE(broken.ExportPdf(path));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "ancien");
    old.close();
    RecordsReport report(SmallPageTemplate(kRows));
    report.AddTable("Eleves", "Nom", Names(1));
    ASSERT_TRUE(report.ExportPdf(path));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(PdfPageCount(old.readAll()), 1);
}

TEST(ReportOutput, CompositeReportJoinsReportsAndMarksThemPrinted)
{
    RecordsReport first(SmallPageTemplate(kRows), "premier");
    // Eight records are one more than a page holds, which gives this report two pages and the
    // joined document three.
    first.AddTable("Eleves", "Nom", Names(8));
    RecordsReport second(SmallPageTemplate(kRows), "second");
    second.AddTable("Eleves", "Nom", {"Zoé"});
    TCompositeReport composite;
    // The composite works on the reports themselves, not on copies: their flags are read below and
    // the second one is reloaded after it was added. They are declared before the composite and so
    // outlive it.
    composite.Add(&first);
    composite.Add(&second);
    EXPECT_EQ(composite.JobTitle(), "Document Quio");
    EXPECT_FALSE(first.Printed() || second.Printed() || composite.Printed());
    ASSERT_TRUE(composite.Prepare()) << composite.ErrorText().toStdString();
    // Page numbers stay each report's own.
    QList<QStringList> pages = PageTexts(composite);
    ASSERT_EQ(pages.size(), 3);
    EXPECT_EQ(pages[0].last(), "Page 1/2");
    EXPECT_EQ(pages[1].last(), "Page 2/2");
    EXPECT_EQ(pages[2], (QStringList{"Liste", "Zoé", "Page 1/1"}));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // A QPdfWriter is a paged device like a printer. Unlike ExportPdf, PrintTo sets the printed
    // flag, here on the composite and on both of its members.
    ASSERT_TRUE(composite.PrintTo(writer));
    EXPECT_TRUE(composite.Printed());
    EXPECT_TRUE(first.Printed());
    EXPECT_TRUE(second.Printed());
    EXPECT_EQ(PdfPageCount(buffer.data()), 3);

    // A report that fails stops the whole document.
    second.LoadFromBytes("[]", "second");
    // An array is valid JSON but not the object a template needs. The load error surfaces through
    // the composite, which also gives up the pages of the first report although that one is still
    // valid.
    EXPECT_FALSE(composite.Prepare());
    EXPECT_EQ(composite.ErrorText(), "Le modèle de rapport « second » est illisible : un objet JSON est attendu.");
    EXPECT_TRUE(composite.Pages().empty());
}

TEST(ReportOutput, JobTitleAndPrintedFlagThroughTheHandlers)
{
    // A title made of spaces counts as no title.
    const struct { QString title; QString job; } cases[] = {
        {"", "Document Quio"}, {"  ", "Document Quio"}, {"Liste de classe", "Liste de classe"}};
    for (const auto &c : cases) {
        RecordsReport report(SmallPageTemplate(kRows));
        report.SetTitle(c.title);
        report.AddTable("Eleves", "Nom", Names(2));
        EXPECT_EQ(report.JobTitle(), c.job);
        QString jobSeen;
        int pagesSeen = 0;
        SetReportPrintHandler([&](TReportDocument &document) {
            jobSeen = document.JobTitle();
            pagesSeen = int(document.Pages().size());
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setTitle(document.JobTitle());
            return document.PrintTo(writer);
        });
        EXPECT_FALSE(report.Printed());
        EXPECT_TRUE(report.Print());
        // The handler captures this iteration's locals by reference, so it has to go before they
        // do.
        SetReportPrintHandler(nullptr);
        EXPECT_EQ(jobSeen, c.job);
        EXPECT_EQ(pagesSeen, 1);
        EXPECT_TRUE(report.Printed());
    }
    // A template's title names an untitled report.
    TReport titled;
    titled.LoadFromBytes(R"({"title": "Absences", "pages": [{}]})", "t");
    EXPECT_EQ(titled.JobTitle(), "Absences");
}

TEST(ReportOutput, PainterDrawsTheDisplayList)
{
    // No margins are given, so the views keep their own coordinates on the page, and the band has
    // no dataset, so it prints once.
    RecordsReport report(R"({"pages": [{"width": 100, "height": 50, "bands": [
        {"type": "masterData", "height": 50, "views": [
            {"type": "rectangle", "x": 0, "y": 0, "width": 50, "height": 50, "fill": "#ff0000", "lineWidth": 0},
            {"type": "barcode", "x": 50, "y": 0, "width": 50, "height": 50, "text": "123"}]}]}]})");
    ASSERT_TRUE(report.Prepare()) << report.ErrorText().toStdString();
    QRectF barcodeRect;
    QString barcodeData;
    // The drawer gets its rectangle in device pixels: the barcode's left edge at unit 50 arrives
    // as 138.9.
    SetReportBarcodeDrawer([&](QPainter &painter, const QRectF &rect, const TReportBarcodeData &code) {
        barcodeRect = rect;
        barcodeData = code.data;
        painter.fillRect(rect, Qt::black);
    });
    // 254 dpi: 250/90 pixels a unit.
    QImage image(278, 139, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000);
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        DrawReportPage(painter, report.Pages()[0]);
    }
    SetReportBarcodeDrawer(nullptr);
    EXPECT_EQ(barcodeData, "123");
    // At 2.78 pixels a unit the 100 x 50 page covers 277.8 x 138.9 pixels, hence the 278 x 139
    // image.
    const double scale = 250.0 / 90;
    EXPECT_NEAR(barcodeRect.left(), 50 * scale, 1e-9);
    EXPECT_NEAR(barcodeRect.width(), 50 * scale, 1e-9);
    EXPECT_NEAR(barcodeRect.height(), 50 * scale, 1e-9);
    // The two views meet at x = 138.9. The samples keep a few pixels away from that edge, where
    // rounding could change the colour.
    EXPECT_EQ(image.pixelColor(130, 70), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(148, 70), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(270, 130), QColor(Qt::black));
}

TEST(ReportOutput, DefaultBarcodeDrawerFillsItsRectangle)
{
    const struct { const char *data; int rotation; bool drawn; } cases[] = {
        {"5412345678908", 0, true},
        {"5412345678908", 90, true},
        {"54123A", 0, false},  // not numeric: nothing drawn
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.data);
        TReportPage page;
        page.size = QSizeF(100, 100);
        TPageItem item;
        item.kind = TPageItemKind::Barcode;
        // The rectangle leaves room on all four sides, so bars that overflow it, above all when
        // turned by 90 degrees, show up as dark pixels outside.
        item.rect = QRectF(20, 30, 60, 40);
        item.barcode = TReportBarcodeData{"EAN13", c.data, c.rotation, false, Qt::black};
        page.items.push_back(item);
        QImage image(200, 200, QImage::Format_RGB32);  // 2 pixels a unit
        image.setDotsPerMeterX(7200);
        image.setDotsPerMeterY(7200);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            DrawReportPage(painter, page);
        }
        // logicalDpiX() is a whole number: 7200 dots a metre is 182.88 dpi and reads as 183, so
        // the scale is 2.001 and not exactly 2. The expected rectangle has to use the same rounded
        // value as the device.
        const double scale = image.logicalDpiX() / 91.44;
        QRectF inside(20 * scale, 30 * scale, 60 * scale, 40 * scale);
        int darkInside = 0, darkOutside = 0;
        // Pixels are tested at their centres, against a rectangle widened by one pixel each way,
        // so that rounding at the edges does not count as an overflow.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    (inside.adjusted(-1, -1, 1, 1).contains(QPointF(x + 0.5, y + 0.5)) ? darkInside : darkOutside)++;
        // When a code is drawn, more than a fifth of its rectangle must be dark, about 1,900 of
        // 9,600 pixels, so a few stray bars would not pass.
        EXPECT_EQ(darkOutside, 0);
        if (c.drawn)
            EXPECT_GT(darkInside, int(inside.width() * inside.height() / 5));
        else
            EXPECT_EQ(darkInside, 0);
    }
}

// The PDF carries the fonts it prints in: the twins of the families the
// page names, embedded, so that any reader shows the same glyphs.
TEST(ReportOutput, PdfEmbedsTheFontsItPrintsIn)
{
    TReportPage page;
    page.size = QSizeF(210, 297) * kReportUnitsPerMm;
    const char *families[] = {"Arial", "Times New Roman", "Courier New", "Tahoma"};
    double y = 20;
    for (const char *family : families) {
        TPageItem item;
        item.kind = TPageItemKind::Text;
        item.rect = QRectF(20, y, 400, 20);
        item.text = QStringLiteral("Récapitulatif des absences");
        // The item keeps the family as asked for; the change to the twin has to happen on the way
        // to the file.
        item.font = QFont(QString::fromLatin1(family), 12);
        page.items.push_back(item);
        y += 30;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("polices.pdf"));
    QString error;
    ASSERT_TRUE(WriteReportPdf({page}, path, QStringLiteral("Polices"), &error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    // PDF stores an embedded TrueType program under /FontFile2. Four of them for four families
    // show that no two families ended up in the same font.
    EXPECT_EQ(pdf.count("/FontFile2"), 4);
    // The name of a subset font starts with six capitals and a plus sign, as in
    // "ABCDEF+LiberationSans". The search runs over the raw bytes, so it needs the font
    // dictionaries outside compressed streams.
    for (const char *name : {"LiberationSans", "LiberationSerif", "LiberationMono", "WineTahoma"})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/FontName /[A-Z]{6}\\+%1").arg(QLatin1String(name)))
                        .match(QString::fromLatin1(pdf))
                        .hasMatch())
            << name;
}
